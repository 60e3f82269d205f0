// The menu titles the shape layer gives its commands, and the text commands of the Shape menu: the
// boxed/circle text toggle and the text style files.

#include "graphics/GVShapeLayer.h"

#include "foundation/GVLog.h"
#include "foundation/KLLocalizedString.h"
#include "layers/GVDocumentInterface.h"
#include "ns/AttributedString.h"
#include "ns/RTF.h"

#include <QFile>

#include <algorithm>

namespace {

// Each name is used in two ways, compared with className() and passed to
// GVGraphicFactoryForStoredName, so it has to match both.
const QString TextAreaClass = QStringLiteral("TextArea");
const QString CircleTextClass = QStringLiteral("CircleText");

// The first selected text area (of any kind of text area) decides the toggle's direction.
GVGraphicPtr firstSelectedTextArea(const std::vector<GVGraphicPtr> &selected) {
    for (const GVGraphicPtr &graphic : selected)
        if (graphic->isTextArea()) return graphic;
    return nullptr;
}

// The static inside the function is created on first use, so an applier can be installed during
// static initialization. It is shared by all shape layers.
GVShapeLayer::TextStyleApplier &textStyleApplier() {
    static GVShapeLayer::TextStyleApplier applier;
    return applier;
}

} // namespace

void GVShapeLayer::setTextStyleApplier(TextStyleApplier applier) {
    textStyleApplier() = std::move(applier);
}

// The file and the selection are checked before the lock, so the user is not asked to unlock a
// layer for a style or a selection that cannot be used. Problems with the file beep; problems with
// the selection are only logged.
void GVShapeLayer::textStyleAction(const QString &path) {
    if (path.isEmpty()) {
        GVLog(QStringLiteral("Could not find the file '%1'").arg(path));
        beep();
        return;
    }
    QFile file(path);
    std::optional<ns::AttributedString> style;
    if (file.open(QIODevice::ReadOnly)) style = ns::RTF::read(file.readAll());
    if (!style) {
        GVLog(QStringLiteral("Could read the file '%1'").arg(path));
        beep();
        return;
    }
    if (style->length() == 0) {
        GVLog(QStringLiteral("The file '%1' seems to be empty").arg(path));
        beep();
        return;
    }
    const GVGraphicPtr text = selectedGraphic();
    if (!text || !text->isTextArea()) {
        GVLog(QStringLiteral("Selected object is not a text area class"));
        return;
    }
    if (text->textString().isEmpty()) {
        GVLog(QStringLiteral("Empty contents"));
        return;
    }
    if (checkIfLockedAndStopIfUnlockDeclined() || !textStyleApplier()) return;
    // The applier is also told whether this text is being edited right now. The undo step is named
    // only if it reports success.
    if (textStyleApplier()(*text, *style, editingGraphic_ == text))
        if (auto document = this->document()) document->setUndoActionName(KLLocalizedString("Text Style"));
}

QString GVShapeLayer::menuItemTitle(const QString &action) const {
    if (action == QLatin1String("pixelAlignAllBezierAnchors:"))
        return canPixelAlignSingleSelectedAnchor() ? KLLocalizedString("Align Selected Anchors to Pixel")
                                                   : KLLocalizedString("Align All Anchors to Pixels");
    if (action == QLatin1String("halfPixelAlignAllBezierAnchors:"))
        return canPixelAlignSingleSelectedAnchor() ? KLLocalizedString("Align Selected Anchors to Half Pixel")
                                                   : KLLocalizedString("Align All Anchors to Half Pixels");
    if (action == QLatin1String("toggleCircleBoxedText:")) {
        const GVGraphicPtr first = firstSelectedTextArea(selectedGraphics_);
        return first && first->className() == CircleTextClass ? KLLocalizedString("Convert To Boxed Text")
                                                              : KLLocalizedString("Convert to Circle Text");
    }
    // An empty title means the layer has none of its own for this action.
    return QString();
}

// Tests the two exact class names, which is narrower than isTextArea(): another kind of text area
// does not enable the command.
bool GVShapeLayer::canToggleCircleBoxedText() const {
    return std::any_of(selectedGraphics_.begin(), selectedGraphics_.end(), [](const GVGraphicPtr &graphic) {
        return graphic->className() == TextAreaClass || graphic->className() == CircleTextClass;
    });
}

// Each circle text is flipped on its own, so a selection with one inverted and one normal text
// ends with the two swapped, not alike. Without a circle text it returns before the lock question.
void GVShapeLayer::toggleCircleTextInverted() {
    const bool any = std::any_of(selectedGraphics_.begin(), selectedGraphics_.end(),
                                 [](const GVGraphicPtr &graphic) { return graphic->isTextOnCircle(); });
    if (!any || checkIfLockedAndStopIfUnlockDeclined()) return;
    const std::vector<GVGraphicPtr> selected = selectedGraphics_;
    for (const GVGraphicPtr &graphic : selected)
        if (graphic->isTextOnCircle()) graphic->setTextOnCircleInverted(!graphic->textOnCircleIsInverted());
    if (auto document = this->document())
        document->setUndoActionName(KLLocalizedString("Invert Circle Text"));
}

// 1 and 0 are on and off; -1 marks an action whose state this layer does not decide.
int GVShapeLayer::menuItemState(const QString &action) const {
    if (action == QLatin1String("toggleCircleTextInverted:")) {
        const GVGraphicPtr graphic = selectedGraphic();
        return graphic && graphic->isTextOnCircle() && graphic->textOnCircleIsInverted() ? 1 : 0;
    }
    return -1;
}

void GVShapeLayer::toggleCircleBoxedText() {
    const GVGraphicPtr first = firstSelectedTextArea(selectedGraphics_);
    if (!first || checkIfLockedAndStopIfUnlockDeclined()) return;
    // Decided once: circle texts become boxed ones, or boxed ones circle texts; the other kind stays.
    const bool toBoxed = first->className() == CircleTextClass;
    const QString from = toBoxed ? CircleTextClass : TextAreaClass;
    const auto make = GVGraphicFactoryForStoredName(toBoxed ? TextAreaClass : CircleTextClass);
    if (!make) return;
    // A copy is walked, because replaceGraphic works on the layer's graphics and could change the
    // selection during the loop.
    const std::vector<GVGraphicPtr> selected = selectedGraphics_;
    bool converted = false;
    for (const GVGraphicPtr &old : selected) {
        if (old->className() != from) continue;
        GVGraphicPtr made = make();
        if (!made) continue;
        // The old values are taken over first, so the geometry and text set below have the last
        // word.
        made->takeValuesFromGraphic(old.get(), false);
        const QRectF bounds = old->bounds();
        if (toBoxed) {
            made->setBounds(bounds);
        } else {
            // The circle keeps the box's center, and half the longer side becomes its radius: a
            // box of 200 by 80 gives a radius of 100.
            made->setLocation(bounds.center());
            made->setRadius(std::max(bounds.width(), bounds.height()) / 2);
        }
        made->setTextContents(old->textContents());
        replaceGraphic(old, made);
        converted = true;
    }
    // If nothing was replaced, no undo name is set, so an earlier step does not get this command's
    // title.
    if (converted)
        if (auto document = this->document())
            document->setUndoActionName(toBoxed ? KLLocalizedString("Convert To Boxed Text")
                                                : KLLocalizedString("Convert to Circle Text"));
}
