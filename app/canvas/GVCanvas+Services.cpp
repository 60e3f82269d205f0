// Canvas services that rest on the display machinery: the flattened colour under a point, the
// warning about an invisible layer, automatic layer selection, the trim bounds, and the small
// answers about the rendering road.

#include "canvas/GVCanvas.h"

#include "canvas/GVCanvasWindowInterface.h"
#include "document/GVDocument.h"
#include "foundation/GVCoreImageHelpers.h"
#include "foundation/KLAlert.h"
#include "foundation/KLLocalizedString.h"
#include "layers/GVDrawingContext.h"
#include "layers/GVGroupLayer.h"

#include <QApplication>
#include <QCursor>
#include <cstdio>

// Answers questions about the canvas from its document, its window, the stored preferences and the
// live mouse and keyboard. The methods here stand apart from one another, except that the debug
// printer sends its lines through the log method. Without a document the colour and trim answers
// come back default-built. The colour sample blends the base group onto the document's empty image
// inside a pushed drawing context, while the invisible-layer warning is the one that leaves
// lasting changes: it can turn layers visible and store its own suppression.
cg::Color GVCanvas::compositeColorAtCanvasPoint(QPointF point) {
    auto document = this->document();
    if (!document) return cg::Color();
    ci::CIImagePtr image;
    {
        auto drawing = GVDrawingContext::push();
        drawing->setCurrentDocument(document);
        image = document->baseGroup()->CIImageForScreenByBlendingOntoImage(document->emptyBaseImage(), 1);
        GVDrawingContext::pop();
    }
    if (!image) image = document->emptyBaseImage();
    // Floor, not truncation, picks the pixel that contains the point, also left of or below zero:
    // (12.7, -0.5) gives pixel (12, -1).
    const QPointF pixel(std::floor(point.x()), std::floor(point.y()));
    // One pixel in the document's space, as floats so that deep documents keep their precision.
    float value[4] = {0, 0, 0, 0};
    // The image is shifted so that the wanted pixel lies at the origin, which lets the render
    // rectangle stay one by one: pixel (12, 3) is moved by (-12, -3).
    GVSharedCIContext()->render(image->imageByTranslating(-pixel.x(), -pixel.y()), value, sizeof value,
                                QRectF(0, 0, 1, 1), ci::CIFormat::RGBAf, document->colorSpace());
    const double alpha = value[3];
    // The rendered components are premultiplied, so they are divided by alpha: 0.25 at alpha 0.5
    // gives 0.5. Zero alpha yields 0 for each component instead of a division by zero.
    auto unpremultiplied = [alpha](float v) { return alpha > 0 ? double(v) / alpha : 0.0; };
    return cg::Color(document->colorSpace(), {unpremultiplied(value[0]), unpremultiplied(value[1]),
                                              unpremultiplied(value[2]), alpha});
}

// Returns true when the user chose to make the layer visible, so a caller can tell whether to
// carry on. The beep comes before the preference is read, so a suppressed warning still sounds,
// then answers false.
bool GVCanvas::layerInvisibleAltert() {
    QApplication::beep();
    ns::UserDefaults &defaults = ns::UserDefaults::standardUserDefaults();
    if (defaults.boolForKey(QStringLiteral("layerInvisibleAltert"))) return false;
    KLAlert alert;
    alert.setMessageText(KLLocalizedString("Selected Layer Not Visible"));
    alert.setInformativeText(
        KLLocalizedString("The layer you are trying to work with is not currently visible."));
    alert.setShowsSuppressionButton(true);
    alert.addButtonWithTitle(KLLocalizedString("OK"));
    alert.addButtonWithTitle(KLLocalizedString("Make Layer Visible"));
    const int response = alert.runModal();
    // The suppression is stored whichever button closed the alert.
    if (alert.suppressionButtonState()) defaults.setBool(true, QStringLiteral("layerInvisibleAltert"));
    if (response != KLAlert::SecondButtonReturn) return false;
    auto document = this->document();
    std::shared_ptr<GVLayer> layer = document ? document->currentLayer() : nullptr;
    // The layer and every group above it.
    for (auto node = layer; node; node = node->parentGroup())
        if (!node->visible()) node->setVisible(true);
    setCanvasNeedsDisplay();
    return true;
}

// The command key inverts the preference: with it on, holding the key turns automatic selection
// off, and with it off, holding the key turns it on. The live keyboard is combined with the flags
// of the event being delivered, so a synthetic event that carries the key counts as well.
bool GVCanvas::shouldAutoSelectLayer() const {
    const bool preference =
        ns::UserDefaults::standardUserDefaults().boolForKey(QStringLiteral("autoSelectLayers"));
    const bool command =
        (QApplication::keyboardModifiers() | currentEventModifierFlags()) & Qt::ControlModifier;
    return preference != command;
}

// The group's frame may reach beyond the canvas, so it is cut to the canvas bounds; with no
// overlap the result is an empty rectangle.
QRectF GVCanvas::trimBoundsWithTolerance(int tolerance) {
    auto document = this->document();
    if (!document) return QRectF();
    return document->baseGroup()->trimableFrameWithTolerance(tolerance).intersected(document->canvasBounds());
}

bool GVCanvas::mouseLocationIsOverAPalette() const {
    return window_ && window_->pointIsOverAPalette(QCursor::pos());
}

QString GVCanvas::renderInfo() const {
    auto document = this->document();
    const bool io = document && document->useIOSurface();
    // The middle part alone varies, giving Software/IO/CPU or Software/CG/CPU; a missing document
    // reads as CG.
    return QStringLiteral("%1/%2/%3")
        .arg(QStringLiteral("Software"), io ? QStringLiteral("IO") : QStringLiteral("CG"),
             QStringLiteral("CPU"));
}

QString GVCanvas::rendererName() const {
    return KLLocalizedString("Software");
}

void GVCanvas::drawLog(const QString &text) const {
    std::printf("dr:%lld evnt:%lld cnvs: %p %s\n", static_cast<long long>(drawEventCounter_), 0LL,
                static_cast<const void *>(this), text.toUtf8().constData());
    // Flushed at once so that the line appears in order even when the output goes to a pipe or
    // file, where it would be buffered.
    std::fflush(stdout);
}

void GVCanvas::printDebugInfo(const QString &title) const {
    std::printf("\n-------------- %s\n", title.toUtf8().constData());
    auto rect = [](const QRectF &r) {
        return QStringLiteral("{{%1, %2}, {%3, %4}}").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    };
    const QWidget *top = window();
    // A missing top window, like a missing rendering view below, prints as a zero rectangle, so
    // the dump can be made at any stage of the canvas's set-up.
    drawLog(QStringLiteral("[[self window] frame]: %1").arg(rect(top ? QRectF(top->geometry()) : QRectF())));
    drawLog(QStringLiteral("[self frame]: %1").arg(rect(frame_)));
    drawLog(
        QStringLiteral("[_swView frame]: %1").arg(rect(swView_ ? QRectF(swView_->geometry()) : QRectF())));
    drawLog(QStringLiteral("[[self enclosingScrollView] documentVisibleRect]: %1").arg(rect(visibleRect())));
    drawLog(QStringLiteral("_canvasGutterMarginInPts: {%1, %2}").arg(gutter_.x()).arg(gutter_.y()));
    drawLog(QStringLiteral("scaledCanvasBoundsPT: %1").arg(rect(scaledCanvasBoundsPT())));
    const QPointF center = canvasLocationInCenterOfScrollView();
    drawLog(QStringLiteral("center point: {%1, %2}").arg(center.x()).arg(center.y()));
}
