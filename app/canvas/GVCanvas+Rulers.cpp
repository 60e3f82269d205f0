// The canvas's border rulers: units at the zoom, zero marks at the image's edges, the pointer marker,
// echoing moved objects, and showing or hiding them with the image kept in place.

#include "canvas/GVCanvas.h"

#include "canvas/GVCanvasBorderRuler.h"
#include "canvas/GVCanvasInteraction.h"
#include "canvas/GVCanvasWindowInterface.h"
#include "document/GVDocument.h"
#include "foundation/KLXAttributes.h"
#include "ns/UserDefaults.h"

namespace {
// Written by toggleRuler and read by restoreRulersVisibilityFromFile. With a different name, files
// that already carry the attribute would lose their setting.
const QString kRulersVisibleAttribute = QStringLiteral("com.kestrelloom.Orvia.rulersVisible");
} // namespace

// Null until layoutRulers has first run with a scroll view, so callers check the result.
GVCanvasBorderRuler *GVCanvas::horizontalRuler() const {
    return interaction().horizontalRuler;
}

GVCanvasBorderRuler *GVCanvas::verticalRuler() const {
    return interaction().verticalRuler;
}

bool GVCanvas::rulersVisible() const {
    return scrollView_ && scrollView_->rulersVisible();
}

void GVCanvas::layoutRulers() {
    GVCanvasInteraction &state = interaction();
    if (!scrollView_) return;
    // Both rulers are created together, so testing the horizontal one is enough. They are kept
    // when hidden and reused when shown again.
    if (!state.horizontalRuler) {
        state.horizontalRuler = new GVCanvasBorderRuler(ns::RulerView::Horizontal, this, scrollView_);
        state.verticalRuler = new GVCanvasBorderRuler(ns::RulerView::Vertical, this, scrollView_);
    }
    const bool shown = scrollView_->rulersVisible();
    const int t = int(GVCanvasScrollView::rulerThickness());
    // Visibility is set before the early return; otherwise hiding would leave the rulers on
    // screen.
    state.horizontalRuler->setVisible(shown);
    state.verticalRuler->setVisible(shown);
    if (!shown) return;
    // Each ruler starts one thickness in, leaving the corner square free. The max keeps the length
    // from going negative in a very small scroll view.
    state.horizontalRuler->setGeometry(t, 0, std::max(0, scrollView_->width() - t), t);
    state.verticalRuler->setGeometry(0, t, t, std::max(0, scrollView_->height() - t));
}

void GVCanvas::updateRulerScale() {
    auto document = this->document();
    const double dpi = document ? document->DPI() : 72;
    const QString unit = GVCanvasBorderRuler::registerUnits(scale_, retinaScale_, document.get(), dpi);
    // Called before the loop because it creates the rulers on first use; otherwise they would miss
    // the unit.
    layoutRulers();
    for (GVCanvasBorderRuler *ruler : {horizontalRuler(), verticalRuler()})
        if (ruler) {
            ruler->setMeasurementUnits(unit);
            ruler->updateLocation();
        }
    if (window_) window_->updateCanvasSizeLabel();
    updateRulerPositions();
}

void GVCanvas::updateRulerPositions() {
    if (!rulersVisible()) return;
    layoutRulers();
    GVCanvasBorderRuler *h = horizontalRuler();
    GVCanvasBorderRuler *v = verticalRuler();
    if (!h || !v) return;
    const QRectF visible = visibleRect();
    h->setOriginOffset(gutter_.x());
    h->setVisibleOffset(visible.x());
    // The flipped ruler measures from the other end, so its zero is offset by the image height
    // plus the gutter. The height is in backing pixels and is divided to get view units: 600
    // pixels at backing scale 2 with gutter 20 gives −321.
    if (v->isFlipped())
        v->setOriginOffset(-(scaledCanvasBoundsPX().height() / retinaScale_ + gutter_.y() + 1));
    else
        v->setOriginOffset(gutter_.y());
    v->setVisibleOffset(visible.y());
}

void GVCanvas::updateRulers() {
    if (!rulersVisible()) return;
    for (GVCanvasBorderRuler *ruler : {horizontalRuler(), verticalRuler()})
        if (ruler) ruler->updateLocation();
}

void GVCanvas::toggleRuler() {
    if (!scrollView_) return;
    // Must come before the rulers change, since showing or hiding them resizes the viewport and
    // moves its centre.
    saveLastKnownCanvasCenterPoint();
    const double thickness = GVCanvasScrollView::rulerThickness();
    // Signed change in ruler thickness, positive when the rulers appear. With thickness 20 and
    // scale 2 the saved centre moves by (5, −5); y is negative because canvas y runs upward.
    double a = 0;
    if (scrollView_->rulersVisible()) {
        scrollView_->setRulersVisible(false);
        layoutRulers();
        a = -thickness;
    } else {
        scrollView_->setRulersVisible(true);
        updateRulers();
        updateRulerScale();
        a = thickness;
    }
    auto document = this->document();
    // Only a saved file keeps the visibility; an untitled document writes nothing.
    if (document && !document->filePath().isEmpty())
        KLXAttributes::setAttributeString(scrollView_->rulersVisible() ? QStringLiteral("1")
                                                                       : QStringLiteral("0"),
                                          kRulersVisibleAttribute, document->filePath());
    fitToScrollView();
    // The viewport gave or took the rulers' thickness at its left and top edges, so its middle moved
    // by half of it: the saved centre moves with it and the image stays put on the screen.
    savedLastKnownCanvasCenterPoint_ += QPointF(a / 2 / scale_, -a / 2 / scale_);
    // Comes after fitToScrollView, so the centring has the last word on the scroll position.
    centerOnLastSavedCanvasCenterPoint();
}

void GVCanvas::restoreRulersVisibilityFromFile() {
    auto document = this->document();
    if (!document || document->filePath().isEmpty() || !scrollView_) return;
    const QString value = stringAttributeForKey(
        KLXAttributes::attributeKeysAndValuesForPath(document->filePath()), kRulersVisibleAttribute);
    // A file without the attribute keeps the current visibility; any stored value other than "1"
    // hides the rulers.
    if (value.isNull()) return;
    scrollView_->setRulersVisible(value == QLatin1String("1"));
    layoutRulers();
    if (scrollView_->rulersVisible()) updateRulerScale();
}

void GVCanvas::beginEchoingMoveToRulers(const QRectF &canvasRect) {
    // Starting needs no setup of its own: the first update already silences the pointer marker and
    // places the bounds.
    continueEchoingMoveToRulers(canvasRect);
}

void GVCanvas::continueEchoingMoveToRulers(const QRectF &canvasRect) {
    const QRectF view = translateCanvasRectToView(canvasRect);
    const QRectF visible = visibleRect();
    if (auto *h = horizontalRuler()) {
        h->setSuppressMouseLocation(true);
        // Subtracting the visible origin turns view coordinates into ruler coordinates, so the
        // band follows the scroll position.
        h->setMovingObjectsBounds(QRectF(view.x() - visible.x(), 0, view.width(), 0));
    }
    if (auto *v = verticalRuler()) {
        v->setSuppressMouseLocation(true);
        // View y runs upward and the ruler's downward, so the top is measured back from the
        // ruler's height: height 400 with the rectangle's upper edge 150 above the visible origin
        // gives 250.
        v->setMovingObjectsBounds(QRectF(0, v->height() - (view.bottom() - visible.y()), 0, view.height()));
    }
}

void GVCanvas::stopEchoingMoveToRulers() {
    for (GVCanvasBorderRuler *ruler : {horizontalRuler(), verticalRuler()})
        if (ruler) {
            // Undoes what continueEchoingMoveToRulers set; if it is not called when a move ends,
            // the pointer marker stays suppressed.
            ruler->setSuppressMouseLocation(false);
            ruler->setMovingObjectsBounds(QRectF());
        }
}
