// The shape layer's everyday commands over its selected graphics: the stacking order, deletion,
// duplication, nudging with the arrow keys and the clipboard, with the menu validation of each.

#include "document/GVImageHelpers.h"
#include "document/GVNativeFormat.h"
#include "foundation/GVGeometry.h"
#include "foundation/GVLog.h"
#include "foundation/KLEventAdditions.h"
#include "foundation/KLLocalizedString.h"
#include "graphics/GVBezierShape.h"
#include "graphics/GVShapeImage.h"
#include "graphics/GVShapeLayer.h"
#include "graphics/GVShapePaletteInterface.h"
#include "layers/GVDocumentInterface.h"
#include "layers/GVGroupLayer.h"
#include "layers/GVLayerCanvasServices.h"
#include "layers/GVLayerInsertionServices.h"
#include "ns/Error.h"
#include "ns/Event.h"
#include "ns/Pasteboard.h"
#include "ns/PropertyList.h"
#include "ns/UserDefaults.h"

#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QStringList>
#include <QUrl>
#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

namespace {

// copyGraphicsToPasteboard first declares these types and then fills them, so both places have to
// use the same strings.
const QString pngType = QStringLiteral("public.png");
const QString tiffType = QStringLiteral("public.tiff");
const QString pdfType = QStringLiteral("com.adobe.pdf");
const QString plainTextType = QStringLiteral("public.utf8-plain-text");

// The key codes of the arrows (left, right, down, up).
constexpr quint16 leftArrowKey = 123, rightArrowKey = 124, downArrowKey = 125, upArrowKey = 126;

// Called after the change it names. Without a document the name is dropped and the change stands.
void nameStep(GVShapeLayer &layer, const char *name) {
    if (auto document = layer.document()) document->setUndoActionName(KLLocalizedString(name));
}

// For commands that arrive without an event of their own. The keys held now and the modifiers of
// the canvas's current event are joined, so a key reported by either source counts; without a
// canvas the held Shift and Option keys alone are read.
quint64 currentModifierFlags(const GVShapeLayer &layer) {
    quint64 flags = 0;
    if (KLEventAdditions::shiftKeyDown()) flags |= ns::Event::ShiftKeyMask;
    if (KLEventAdditions::optionKeyDown()) flags |= ns::Event::OptionKeyMask;
    if (const GVLayerCanvasServices *canvas = layer.canvasServices())
        flags |= ns::Event::modifierFlagsForQt(canvas->currentEventModifierFlags());
    return flags;
}

// The step of the text spacing commands: 10 with Shift, else 1.
double textStep(const GVShapeLayer &layer) {
    return (currentModifierFlags(layer) & ns::Event::ShiftKeyMask) ? 10 : 1;
}

// The layer's own commands by action name, each with the smallest selection it acts on.
struct Command {
    // Takes the layer as an argument because the one table serves every shape layer.
    std::function<void(GVShapeLayer &)> perform;
    // Compared with the selection count in validateMenuItem; performCanvasAction runs the command
    // without looking at it. 0 keeps a command available with nothing selected.
    size_t needs;
};

// An entry here is enough for a command to be validated, answered and performed, since
// validateMenuItem, respondsToCanvasAction and performCanvasAction all look it up by name. The
// table is built on the first call and shared afterwards.
const std::map<QString, Command> &commands() {
    // In the distribute entries the first argument is the axis (0 horizontal, 1 vertical) and the
    // second what is spaced: -1 the bounds, 0 the low edge, 1 the centre, 2 the high edge. As y
    // grows upwards, the top edge is 2 and the bottom edge 0.
    static const std::map<QString, Command> table = {
        {QStringLiteral("bringToFront:"), {[](GVShapeLayer &l) { l.bringToFront(); }, 1}},
        {QStringLiteral("bringForward:"), {[](GVShapeLayer &l) { l.bringForward(); }, 1}},
        {QStringLiteral("sendBackwards:"), {[](GVShapeLayer &l) { l.sendBackwards(); }, 1}},
        {QStringLiteral("sendToBack:"), {[](GVShapeLayer &l) { l.sendToBack(); }, 1}},
        {QStringLiteral("duplicateSelectedShapes:"),
         {[](GVShapeLayer &l) { l.duplicateSelectedShapes(); }, 1}},
        {QStringLiteral("horizontalDistributeBounds:"),
         {[](GVShapeLayer &l) { l.distributeSelectedGraphics(0, -1); }, 3}},
        {QStringLiteral("horizontalDistributeByCenter:"),
         {[](GVShapeLayer &l) { l.distributeSelectedGraphics(0, 1); }, 3}},
        {QStringLiteral("horizontalDistributeByLeftEdge:"),
         {[](GVShapeLayer &l) { l.distributeSelectedGraphics(0, 0); }, 3}},
        {QStringLiteral("horizontalDistributeByRightEdge:"),
         {[](GVShapeLayer &l) { l.distributeSelectedGraphics(0, 2); }, 3}},
        {QStringLiteral("verticalDistributeBounds:"),
         {[](GVShapeLayer &l) { l.distributeSelectedGraphics(1, -1); }, 3}},
        {QStringLiteral("verticalDistributeByCenter:"),
         {[](GVShapeLayer &l) { l.distributeSelectedGraphics(1, 1); }, 3}},
        {QStringLiteral("verticalDistributeByTopEdge:"),
         {[](GVShapeLayer &l) { l.distributeSelectedGraphics(1, 2); }, 3}},
        {QStringLiteral("verticalDistributeByBottomEdge:"),
         {[](GVShapeLayer &l) { l.distributeSelectedGraphics(1, 0); }, 3}},
        {QStringLiteral("alignLeftEdges:"), {[](GVShapeLayer &l) { l.alignLeftEdges(); }, 2}},
        {QStringLiteral("alignRightEdges:"), {[](GVShapeLayer &l) { l.alignRightEdges(); }, 2}},
        {QStringLiteral("alignTopEdges:"), {[](GVShapeLayer &l) { l.alignTopEdges(); }, 2}},
        {QStringLiteral("alignBottomEdges:"), {[](GVShapeLayer &l) { l.alignBottomEdges(); }, 2}},
        {QStringLiteral("alignHorizontalCenters:"), {[](GVShapeLayer &l) { l.alignHorizontalCenters(); }, 2}},
        {QStringLiteral("alignVerticalCenters:"), {[](GVShapeLayer &l) { l.alignVerticalCenters(); }, 2}},
        {QStringLiteral("makeSameWidth:"), {[](GVShapeLayer &l) { l.makeSameWidth(); }, 2}},
        {QStringLiteral("makeSameHeight:"), {[](GVShapeLayer &l) { l.makeSameHeight(); }, 2}},
        {QStringLiteral("makeNaturalSize:"), {[](GVShapeLayer &l) { l.makeNaturalSize(); }, 1}},
        {QStringLiteral("addRulersAtShapeMidpoints:"),
         {[](GVShapeLayer &l) { l.addRulersAtShapeMidpoints(); }, 1}},
        {QStringLiteral("applyBorderAroundCanvas:"),
         {[](GVShapeLayer &l) { l.applyBorderAroundCanvas(); }, 0}},
        {QStringLiteral("unionSelectedShapesAction:"),
         {[](GVShapeLayer &l) { l.unionSelectedShapesAction(); }, 2}},
        {QStringLiteral("intersectSelectedShapesAction:"),
         {[](GVShapeLayer &l) { l.intersectSelectedShapesAction(); }, 2}},
        {QStringLiteral("differenceSelectedShapesAction:"),
         {[](GVShapeLayer &l) { l.differenceSelectedShapesAction(); }, 2}},
        {QStringLiteral("divideSelectedShapesAction:"),
         {[](GVShapeLayer &l) { l.divideSelectedShapesAction(); }, 2}},
        {QStringLiteral("xorSelectedShapesAction:"),
         {[](GVShapeLayer &l) { l.xorSelectedShapesAction(); }, 2}},
        {QStringLiteral("convertSelectedShapeToBezier:"),
         {[](GVShapeLayer &l) { l.convertSelectedShapeToBezier(); }, 1}},
        {QStringLiteral("convertSelectedShapeToBezierText:"),
         {[](GVShapeLayer &l) { l.convertSelectedShapeToBezierText(); }, 1}},
        {QStringLiteral("reversePathsForSelectedShapes:"),
         {[](GVShapeLayer &l) { l.reversePathsForSelectedShapes(); }, 1}},
        {QStringLiteral("simplifyPathsForSelectedShapes:"),
         {[](GVShapeLayer &l) { l.simplifyPathsForSelectedShapes(); }, 1}},
        {QStringLiteral("smoothPathsForSelectedShapes:"),
         {[](GVShapeLayer &l) { l.smoothPathsForSelectedShapes(); }, 1}},
        {QStringLiteral("outlinePathsForSelectedShapes:"),
         {[](GVShapeLayer &l) { l.outlinePathsForSelectedShapes(); }, 1}},
        {QStringLiteral("closePathAction:"), {[](GVShapeLayer &l) { l.closePathAction(); }, 1}},
        {QStringLiteral("addAnchorsAction:"), {[](GVShapeLayer &l) { l.addAnchorsAction(); }, 1}},
        {QStringLiteral("openPathAction:"), {[](GVShapeLayer &l) { l.openPathAction(); }, 1}},
        // The anchor commands of bezier shapes.
        {QStringLiteral("beginExtendingSelectedBezierPath:"),
         {[](GVShapeLayer &l) { l.beginExtendingSelectedBezierPath(); }, 1}},
        {QStringLiteral("deleteSelectedBezierSegments:"),
         {[](GVShapeLayer &l) { l.deleteSelectedBezierSegments(); }, 1}},
        {QStringLiteral("resetAllBezierAnchors:"), {[](GVShapeLayer &l) { l.resetAllBezierAnchors(); }, 1}},
        {QStringLiteral("pixelAlignAllBezierAnchors:"),
         {[](GVShapeLayer &l) { l.pixelAlignAllBezierAnchors(); }, 1}},
        {QStringLiteral("halfPixelAlignAllBezierAnchors:"),
         {[](GVShapeLayer &l) { l.halfPixelAlignAllBezierAnchors(); }, 1}},
        {QStringLiteral("clearSelectedAnchors:"), {[](GVShapeLayer &l) { l.clearAllSelectedAnchors(); }, 0}},
        {QStringLiteral("expandSelectedPaths:"), {[](GVShapeLayer &l) { l.expandSelectedPaths(); }, 1}},
        {QStringLiteral("underline:"), {[](GVShapeLayer &l) { l.underline(); }, 1}},
        {QStringLiteral("showQuickProcessPanel:"), {[](GVShapeLayer &l) { l.showQuickProcessPanel(); }, 0}},
        {QStringLiteral("toggleCircleBoxedText:"), {[](GVShapeLayer &l) { l.toggleCircleBoxedText(); }, 1}},
        {QStringLiteral("toggleCircleTextInverted:"),
         {[](GVShapeLayer &l) { l.toggleCircleTextInverted(); }, 1}},
        // Text spacing of the selected text graphics: steps of 10 with Shift, else 1.
        {QStringLiteral("tightenKerning:"),
         {[](GVShapeLayer &l) { l.adjustKerningForSelectedGraphicsInDirection(-textStep(l)); }, 1}},
        {QStringLiteral("loosenKerning:"),
         {[](GVShapeLayer &l) { l.adjustKerningForSelectedGraphicsInDirection(textStep(l)); }, 1}},
        {QStringLiteral("tightenLeading:"),
         {[](GVShapeLayer &l) { l.adjustLeadingForSelectedGraphicsInDirection(-textStep(l)); }, 1}},
        {QStringLiteral("loosenLeading:"),
         {[](GVShapeLayer &l) { l.adjustLeadingForSelectedGraphicsInDirection(textStep(l)); }, 1}},
        {QStringLiteral("raiseBaseline:"),
         {[](GVShapeLayer &l) { l.adjustBaselineForSelectedGraphicsInDirection(textStep(l)); }, 1}},
        {QStringLiteral("lowerBaseline:"),
         {[](GVShapeLayer &l) { l.adjustBaselineForSelectedGraphicsInDirection(-textStep(l)); }, 1}},
        {QStringLiteral("turnOffKerning:"),
         {[](GVShapeLayer &l) { l.removeKerningOfSelectedGraphics(); }, 1}},
        {QStringLiteral("useStandardKerning:"),
         {[](GVShapeLayer &l) { l.removeKerningOfSelectedGraphics(); }, 1}},
        {QStringLiteral("changeFont:"), {[](GVShapeLayer &l) { l.changeFont(); }, 1}},
    };
    return table;
}

// One converter for all shape layers, empty until setTextFontConverter installs one; changeFont
// tests for that before calling it.
GVShapeLayer::TextFontConverter &textFontConverter() {
    static GVShapeLayer::TextFontConverter converter;
    return converter;
}

} // namespace

// ---- Text styles ----

void GVShapeLayer::setTextFontConverter(TextFontConverter converter) {
    // Replaces the converter of every shape layer at once. Passing an empty one turns changeFont
    // into a command that does nothing.
    textFontConverter() = std::move(converter);
}

// The converter does the work on each selected text graphic and is told whether that graphic is
// the one being edited in place. Its result decides whether the graphic reports a change, so a
// text it leaves alone triggers nothing.
void GVShapeLayer::changeFont() {
    if (checkIfLockedAndStopIfUnlockDeclined() || !textFontConverter()) return;
    for (const GVGraphicPtr &graphic : selectedGraphics())
        if (graphic && graphic->isTextArea() && textFontConverter()(*graphic, graphic == editingGraphic_))
            graphic->didChange();
}

// Each text toggles on its own, so a selection of mixed texts is not brought to one common state
// here. The step is named once, and not at all when no text reported a change.
void GVShapeLayer::underline() {
    if (checkIfLockedAndStopIfUnlockDeclined()) return;
    bool changed = false;
    for (const GVGraphicPtr &graphic : selectedGraphics())
        if (graphic && graphic->isTextArea() && graphic->toggleWholeTextUnderline()) changed = true;
    if (changed) nameStep(*this, "Underline");
}

// ---- Text spacing ----

namespace {

// Each selected text graphic changed inside its own transaction; one named step when any changed.
void stepSelectedTexts(GVShapeLayer &layer, const std::function<void(GVGraphic &)> &step, const char *name) {
    if (layer.checkIfLockedAndStopIfUnlockDeclined()) return;
    // Stays false when the selection holds no text graphic, so that a command without effect does
    // not rename the last undo step.
    bool changed = false;
    for (const GVGraphicPtr &graphic : layer.selectedGraphics()) {
        // Other graphics are passed over, which lets the spacing commands work on a mixed
        // selection.
        if (!graphic || !graphic->isTextArea()) continue;
        graphic->beginChangeTransaction();
        step(*graphic);
        graphic->commitChangeTransaction();
        changed = true;
    }
    if (changed) nameStep(layer, name);
}

} // namespace

// A positive amount loosens and a negative one tightens: tightenKerning: with Shift held arrives
// here as -10.
void GVShapeLayer::adjustKerningForSelectedGraphicsInDirection(double amount) {
    stepSelectedTexts(
        *this, [amount](GVGraphic &g) { g.stepKerningBy(amount); }, "Kerning");
}

// A positive amount moves the lines apart, a negative one brings them together.
void GVShapeLayer::adjustLeadingForSelectedGraphicsInDirection(double amount) {
    stepSelectedTexts(
        *this, [amount](GVGraphic &g) { g.stepLeadingBy(amount); }, "Line Spacing");
}

// A positive amount raises the text and a negative one lowers it.
void GVShapeLayer::adjustBaselineForSelectedGraphicsInDirection(double amount) {
    stepSelectedTexts(
        *this, [amount](GVGraphic &g) { g.stepBaselineBy(amount); }, "Baseline");
}

// Serves both turnOffKerning: and useStandardKerning:, and takes the same step name as an
// adjustment of the kerning.
void GVShapeLayer::removeKerningOfSelectedGraphics() {
    stepSelectedTexts(
        *this, [](GVGraphic &g) { g.removeKerning(); }, "Kerning");
}

// ---- Stacking order ----

void GVShapeLayer::bringToFront() {
    if (checkIfLockedAndStopIfUnlockDeclined()) return;
    // Index 0 of the layer's list is the front, and the selection comes in that same order. With B
    // and D selected in A, B, C, D, moving D and then B to 0 gives B, D, A, C; the other way round
    // they would swap.
    const auto ordered = orderedSelectedGraphics();
    if (ordered.empty()) return;
    // Back-most first, each to the front: they end in front in their previous order.
    for (auto it = ordered.rbegin(); it != ordered.rend(); ++it)
        moveGraphic(*it, 0);
    nameStep(*this, "Bring to Front");
}

void GVShapeLayer::bringForward() {
    if (checkIfLockedAndStopIfUnlockDeclined()) return;
    // The front-most selected graphic has to move first. With B and C selected in A, B, C, B goes
    // to 0 and C to 1, giving B, C, A. If C went first, B would then step back over it and the
    // order would end as it began.
    const auto ordered = orderedSelectedGraphics();
    if (ordered.empty()) return;
    for (const auto &graphic : ordered) {
        const std::ptrdiff_t index = indexOfGraphic(graphic.get());
        // At 0 the graphic is already in front, and a negative index means that it isn't in this
        // layer; neither moves.
        if (index > 0) moveGraphic(graphic, size_t(index - 1));
    }
    nameStep(*this, "Bring Forward");
}

void GVShapeLayer::sendBackwards() {
    if (checkIfLockedAndStopIfUnlockDeclined()) return;
    // The mirror image of bringForward, so the back-most goes first. With A and B selected in A,
    // B, C, B moves behind C and then A does, giving C, A, B; with A first, B would step back over
    // it and nothing would change.
    const auto ordered = orderedSelectedGraphics();
    if (ordered.empty()) return;
    for (auto it = ordered.rbegin(); it != ordered.rend(); ++it) {
        // Looked up anew for each graphic, because the moves before it may have shifted its place.
        // In a layer of three, index 1 moves to 3, the end of the list, while index 2 is the back
        // already and would need 4, so it stays.
        const std::ptrdiff_t index = indexOfGraphic(it->get());
        // The target counts places before the removal: two further is one place back.
        if (index >= 0 && size_t(index) + 2 <= graphics_.size()) moveGraphic(*it, size_t(index) + 2);
    }
    nameStep(*this, "Send Backward");
}

void GVShapeLayer::sendToBack() {
    if (checkIfLockedAndStopIfUnlockDeclined()) return;
    // Front-most first, each to the end of the list: with A and C selected in A, B, C, D the
    // result is B, D, A, C, the two still in their order. The count does not change as graphics
    // move, so it remains the place past the last one.
    const auto ordered = orderedSelectedGraphics();
    if (ordered.empty()) return;
    for (const auto &graphic : ordered)
        moveGraphic(graphic, graphics_.size());
    nameStep(*this, "Send To Back");
}

// ---- Deleting and duplicating ----

void GVShapeLayer::deleteAction() {
    if (checkIfLockedAndStopIfUnlockDeclined()) return;
    // A layer without canvas services gets tool -1, which matches no tool below, so the command
    // goes on to the selected anchors or the whole shapes.
    const GVLayerCanvasServices *services = canvasServices();
    const int tool = services ? services->selectedToolTag() : -1;
    // With the anchor tool the selected anchors go (whole shapes when every anchor is selected).
    if (tool == 34 && countOfSelectedAnchors() > 0) {
        // The anchor tool's branch looks at the anchors of the layer as a whole, so it comes
        // before the test for a single selected shape, and it returns so that no shape is deleted
        // after it.
        deleteSelectedAnchors();
        return;
    }
    // One bezier shape with some of its anchors selected loses those anchors (with Option, the
    // segments into them, the runs becoming shapes of their own).
    if (selectedGraphics_.size() == 1)
        if (auto shape = std::dynamic_pointer_cast<GVBezierShape>(selectedGraphics_.front());
            shape && shape->countOfSelectedAnchors() > 0 && !shape->allAnchorsAreSelected()) {
            // The keyboard's present state and the canvas's current event are both read, so Option
            // counts whichever of them reports it.
            const quint64 flags = ns::Event::modifierFlagsForQt(
                QGuiApplication::queryKeyboardModifiers() |
                (services ? services->currentEventModifierFlags() : Qt::KeyboardModifiers()));
            if (flags & ns::Event::OptionKeyMask) {
                // The segments go first, and expandSelectedPaths then separates the runs that are
                // left; in the other order there would be no gaps to split at.
                shape->deleteSelectedSegments();
                expandSelectedPaths();
            } else {
                shape->deleteSelectedAnchors();
            }
            // Fewer anchors can mean smaller bounds, so the selection rectangle is worked out
            // again.
            updateSelectionRect();
            nameStep(*this, "Delete Anchor");
            return;
        }
    // Reached with several graphics selected, with a graphic that isn't a bezier shape, and with a
    // bezier shape that has none or all of its anchors selected: the whole graphics go.
    deleteShapesAndShouldCullLayer(true);
}

// With nothing selected this empties the layer. The question about a locked layer belongs to the
// caller, as in deleteAction. With cull false the layer itself stays, even when its last text box
// goes.
void GVShapeLayer::deleteShapesAndShouldCullLayer(bool cull) {
    // A list of its own, because removeGraphic changes the lists it is filled from while the loop
    // below runs.
    const std::vector<GVGraphicPtr> targets = selectedGraphics_.empty() ? graphics_ : selectedGraphics();
    if (targets.empty()) return;
    // Decided before anything is removed, as both counts are different afterwards.
    const bool loneText =
        selectedGraphics_.size() == 1 && graphics_.size() == 1 && graphics_.front()->isTextArea();
    // Text editing ends while its graphic is still in the layer, so no editor is left open on a
    // removed one.
    if (editingGraphic_ && std::find(targets.begin(), targets.end(), editingGraphic_) != targets.end())
        endEditing();
    for (const auto &graphic : targets)
        removeGraphic(graphic);
    // The removed graphics may not stay selected, and the selection rectangle is derived from the
    // selection, so it follows.
    clearSelectionLight();
    updateSelectionRect();
    nameStep(*this, "Delete");
    // Deleting the only text box of a layer deletes the layer, unless it is its group's only layer.
    if (cull && loneText)
        if (const auto group = parentGroup(); group && group->layers().size() > 1)
            group->removeLayer(shared_from_this());
}

void GVShapeLayer::duplicateSelectedShapes() {
    if (checkIfLockedAndStopIfUnlockDeclined()) return;
    // Copied before the selection is cleared, since the loop needs the sources and the selection
    // is to hold the copies alone.
    const std::vector<GVGraphicPtr> sources = selectedGraphics();
    if (sources.empty()) return;
    clearSelection();
    auto document = this->document();
    // Without a document the layer's own frame stands in for the canvas.
    const double canvasWidth = document ? document->canvasBounds().width() : frame().width();
    for (const auto &source : sources) {
        const std::ptrdiff_t index = indexOfGraphic(source.get());
        GVGraphicPtr copy = source->copy();
        // A source that can't be copied, or that is not in this layer, is skipped and the others
        // are still duplicated.
        if (!copy || index < 0) continue;
        // Moves within a change transaction count from the committed place: one move of the sum.
        QPointF offset(10, -10);
        // The place is tried on a rectangle first and the offset corrected before the copy moves.
        // A graphic 5 high at y 0 would end at -10 to -5, so its vertical offset returns to 0 and
        // the copy goes only sideways.
        const QRectF moved = copy->bounds().translated(offset);
        // A copy that left the canvas below (or past its right edge) comes back on that axis.
        if (moved.y() + moved.height() < 1) offset.ry() += 10;
        // On a canvas 800 wide a graphic at x 795 would start at 805, so its horizontal offset
        // returns to 0.
        if (moved.x() > canvasWidth) offset.rx() -= 10;
        copy->beginChangeTransaction();
        copy->moveBy(offset);
        // The copy takes its source's index and pushes the source one place back, so it lies
        // directly in front of it. The index is looked up for each source because earlier copies
        // have shifted the list.
        insertGraphic(copy, size_t(index));
        selectGraphic(copy);
        copy->commitChangeTransaction();
    }
    nameStep(*this, "Duplicate");
}

// ---- Nudging ----

double GVShapeLayer::nudgeAmountForModifiers(quint64 modifierFlags) {
    const bool shift = modifierFlags & ns::Event::ShiftKeyMask;
    const bool option = modifierFlags & ns::Event::OptionKeyMask;
    // Tested before Shift alone, which would give 10 for the pair. Option by itself changes
    // nothing here and gives 1.
    if (shift && option) return 0.5;
    return shift ? 10 : 1;
}

void GVShapeLayer::moveDirection(QPointF offset) {
    if (checkIfLockedAndStopIfUnlockDeclined()) return;
    // The whole layer is what moves when several layers are selected, whatever is selected within
    // it, so that the layers keep their places relative to each other.
    std::vector<GVGraphicPtr> graphics = graphics_;
    auto document = this->document();
    if (!document || document->selectedLayerIDs().size() <= 1) {
        // With one layer selected, or no document, an empty selection means everything. The
        // graphics become selected and stay so after the move.
        if (selectedGraphics_.empty()) selectAll();
        graphics = selectedGraphics();
    }
    moveGraphicsByPoint(graphics, offset);
}

void GVShapeLayer::moveGraphicsByPoint(const std::vector<GVGraphicPtr> &graphics, QPointF offset) {
    // Asked here as well for callers that don't come through moveDirection.
    if (checkIfLockedAndStopIfUnlockDeclined()) return;
    if (graphics.empty()) return;
    // Taken before the move: the area the graphics leave is needed at the end and can't be worked
    // out from their new places.
    const QRectF before = drawingBoundsForGraphics(graphics);
    // The old places are marked for redrawing before anything moves, and the new ones after the
    // commits below; with just one of the two passes the graphics would leave traces or not
    // appear.
    for (const auto &graphic : graphics) {
        invalidateGraphic(*graphic);
        invalidateGraphicSurface(*graphic);
        graphic->beginChangeTransaction();
    }
    // The earlier value is put back afterwards instead of false, so a caller that had already
    // suppressed the notifications keeps them suppressed. The layer then reports one change for
    // the whole move, not one for each graphic.
    const bool suppressed = suppressChangeNotifications_;
    suppressChangeNotifications_ = true;
    for (const auto &graphic : graphics)
        graphic->moveBy(offset, true);
    // Named while the transactions are still open, before the commits.
    nameStep(*this, "Nudge");
    for (const auto &graphic : graphics)
        graphic->commitChangeTransaction();
    suppressChangeNotifications_ = suppressed;
    // Compared by count: three graphics of three take the layer's mask along, two of three leave
    // it where it is. In a layer with one graphic, nudging that graphic moves the mask too.
    const bool movesMask = graphics.size() == graphics_.size();
    if (movesMask) nudgeMaskBy(offset);
    // Waits for the commits, so that the rectangle is built from the final places.
    updateSelectionRect();
    for (const auto &graphic : graphics) {
        invalidateGraphic(*graphic);
        invalidateGraphicSurface(*graphic);
    }
    // The layer changed where the graphics were and where they are now; only a moved mask changes it
    // everywhere. (Drawing the whole layer again after each arrow key took a second with 10 000
    // graphics.)
    if (movesMask)
        didChange();
    else
        didChangeInRect(GVUnionRect(before, drawingBoundsForGraphics(graphics)));
}

// The four direction methods have no event to read, so they take the modifiers held at the moment
// of the call; keyDownInCanvasWithEvent goes to moveDirection itself with the flags of its event.
void GVShapeLayer::moveLeft() {
    moveDirection(QPointF(-nudgeAmountForModifiers(currentModifierFlags(*this)), 0));
}

void GVShapeLayer::moveRight() {
    moveDirection(QPointF(nudgeAmountForModifiers(currentModifierFlags(*this)), 0));
}

// Up is a positive offset, because y grows upwards on the canvas.
void GVShapeLayer::moveUp() {
    moveDirection(QPointF(0, nudgeAmountForModifiers(currentModifierFlags(*this))));
}

void GVShapeLayer::moveDown() {
    moveDirection(QPointF(0, -nudgeAmountForModifiers(currentModifierFlags(*this))));
}

// True means that the key is used up, even if it had no effect; false hands it on. The order of
// the tests is the order of precedence: the pen path, anchor stepping, graphic selection, Return,
// then the arrows for text spacing and for moving.
bool GVShapeLayer::keyDownInCanvasWithEvent(const ns::Event &event) {
    const quint16 key = event.keyCode();
    // The pen path being drawn takes its keys first (Return, Escape, the arrows).
    if (const auto path = extendedPath())
        if (GVLayerCanvasServices *services = canvasServices())
            if (path->penKeyDown(event, *services)) return true;
    // "," and "." step the anchor selection with the pen and anchor tools.
    const QString characters = event.charactersIgnoringModifiers();
    // With another tool, or without a selected bezier shape, these keys match nothing further down
    // and are handed on.
    if (characters == QLatin1String(",") || characters == QLatin1String(".")) {
        const GVLayerCanvasServices *services = canvasServices();
        const int tool = services ? services->selectedToolTag() : -1;
        if ((tool == 31 || tool == 34) && !selectedBezierShapes().empty()) {
            // Shift is read from the event's flags, since the characters compared here leave the
            // modifiers out.
            const bool extend = event.modifierFlags() & ns::Event::ShiftKeyMask;
            if (characters == QLatin1String(","))
                selectPreviousAnchor(extend);
            else
                selectNextAnchor(extend);
            return true;
        }
    }
    // Back tab selects the next graphic; Return starts editing the one selected text box in place.
    if (characters == QString(QChar(0x19))) {
        selectNextGraphic();
        return true;
    }
    if (characters == QLatin1String("\r")) {
        if (selectedGraphics_.size() == 1 && selectedGraphic()->isTextArea()) {
            // True although editing was declined: otherwise the same Return would be handed on
            // after the user has answered the question.
            if (checkIfLockedAndStopIfUnlockDeclined()) return true;
            startEditingGraphic(selectedGraphic(), event);
            return true;
        }
        // Over anything else Return opens the quick-process panel (when one can open).
        return showQuickProcessPanel();
    }
    // The four codes run from 123 to 126 without a gap, so a range test covers them.
    const bool arrow = key >= leftArrowKey && key <= upArrowKey;
    if (!arrow) return false;
    // A locked layer consumes only the keys it would act on; the others go on to the canvas.
    if (checkIfLockedAndStopIfUnlockDeclined()) return true;
    // Alt-arrows on a selected text box step its spacing instead of moving it.
    const quint64 flags = event.modifierFlags();
    if (const GVGraphicPtr text = selectedGraphic();
        text && text->isTextArea() && (flags & ns::Event::OptionKeyMask)) {
        // Left and right step the kerning by 1, or by 10 with Shift. For up and down Shift picks
        // the property as well: without it they change the line spacing by 1, with it the baseline
        // by 10.
        const bool shift = flags & ns::Event::ShiftKeyMask;
        const double step = shift ? 10 : 1;
        switch (key) {
        case leftArrowKey:
            adjustKerningForSelectedGraphicsInDirection(-step);
            break;
        case rightArrowKey:
            adjustKerningForSelectedGraphicsInDirection(step);
            break;
        // Up with Shift raises the baseline; without Shift it brings the lines closer together,
        // hence the opposite signs.
        case upArrowKey:
            if (shift)
                adjustBaselineForSelectedGraphicsInDirection(step);
            else
                adjustLeadingForSelectedGraphicsInDirection(-step);
            break;
        // The range test above leaves the down arrow as the only key for this case.
        default:
            if (shift)
                adjustBaselineForSelectedGraphicsInDirection(-step);
            else
                adjustLeadingForSelectedGraphicsInDirection(step);
            break;
        }
        return true;
    }
    // The event's own flags decide the distance: 1, 10 with Shift, 0.5 with Shift and Option.
    const double amount = nudgeAmountForModifiers(flags);
    switch (key) {
    case leftArrowKey:
        moveDirection(QPointF(-amount, 0));
        break;
    case rightArrowKey:
        moveDirection(QPointF(amount, 0));
        break;
    case downArrowKey:
        moveDirection(QPointF(0, -amount));
        break;
    // Here the remaining key is the up arrow.
    default:
        moveDirection(QPointF(0, amount));
        break;
    }
    return true;
}

// ---- The clipboard ----

bool GVShapeLayer::copyGraphicsToPasteboard(ns::Pasteboard &pasteboard) {
    // Remembered for the pictures further down: with a selection they are cropped to the graphics,
    // without one they cover the canvas. It keeps its value for a layer with processors, though
    // the selection doesn't choose that layer's graphics.
    const bool withSelection = !selectedGraphics_.empty();
    // A layer with processors copies what it shows: the processed shapes of all its graphics, whatever
    // the selection (copies of its graphics would paste as something else).
    const bool processed = !processingChain_.empty();
    // All three sources run from front to back, the order that the text form below reverses and
    // that pasting restores.
    const std::vector<GVGraphicPtr> graphics = processed       ? processShapes(graphics_)
                                               : withSelection ? orderedSelectedGraphics()
                                                               : graphics_;
    // Returns before anything is declared, so copying from an empty layer leaves the clipboard's
    // contents alone.
    if (graphics.empty()) return false;

    ns::Error error;
    const QByteArray list = ns::PropertyList::dataWithPropertyList(
        propertyListRepresentationForGraphics(graphics), ns::PropertyList::Format::Binary, &error);
    // Not a reason to stop: the pictures and the text are still copied, just without the layer's
    // own type.
    if (list.isEmpty()) {
        // Declaring the type without data would make a later paste fail without a word.
        beep();
        GVLog(QStringLiteral("error: %1").arg(error.description()));
    }
    // Processed shapes count as the whole layer whatever their number, as they were made from all
    // its graphics. Otherwise a selection of every graphic is the same as no selection.
    const bool wholeLayer = processed || graphics.size() == graphics_.size();
    const bool skipPDF = ns::UserDefaults::standardUserDefaults().boolForKey(QStringLiteral("skipPDFCopy"));
    // Each condition that adds a type here comes back below where its data is set. Both have to
    // change together, or a type would be promised without data or data set under a type never
    // declared.
    QStringList types;
    if (!list.isEmpty()) types << GVShapeLayerPasteboardType;
    types << pngType << tiffType;
    if (wholeLayer) types << GVLayerSessionIdPasteboardType;
    if (!skipPDF) types << pdfType;
    // The graphics as SVG for other programs, once the SVG writer is installed.
    const QString svg = svgRepresentationOfGraphics(graphics);
    if (!svg.isEmpty()) types << svgPasteboardType();
    // The text form: the SVG, or with Alt held the graphics' drawing code, back to front.
    QString text = svg;
    if (currentModifierFlags(*this) & ns::Event::OptionKeyMask) {
        QString code;
        for (auto it = graphics.rbegin(); it != graphics.rend(); ++it)
            (*it)->writeCodeToString(code);
        if (!code.isEmpty()) text = code;
    }
    if (!text.isEmpty()) types << plainTextType;
    // The whole list is declared in one call before any data is set.
    pasteboard.declareTypes(types);
    if (!svg.isEmpty()) pasteboard.setData(svg.toUtf8(), svgPasteboardType());
    if (!text.isEmpty()) pasteboard.setString(text, plainTextType);
    if (!list.isEmpty()) pasteboard.setData(list, GVShapeLayerPasteboardType);
    if (wholeLayer) pasteboard.setString(sessionId(), GVLayerSessionIdPasteboardType);

    auto document = this->document();
    // Without a selection the picture has the size of the canvas, so the graphics keep their
    // margins in it; with one, or without a document, it is cropped to what the graphics draw.
    const QRectF bounds =
        withSelection || !document ? drawingBoundsForGraphics(graphics) : document->canvasBounds();
    pasteboard.setData(TIFFRepresentationForGraphics(graphics, bounds, true), tiffType);
    pasteboard.setData(imageDataForGraphics(graphics, pngType, bounds, true), pngType);
    // A selection is written without a given rectangle, while a whole layer uses the bounds worked
    // out above.
    if (!skipPDF)
        pasteboard.setData(withSelection ? PDFRepresentationForGraphics(graphics)
                                         : PDFRepresentationForGraphics(graphics, bounds),
                           pdfType);
    return true;
}

// The result is dropped, so an empty layer makes this do nothing without a word.
void GVShapeLayer::copyAction() {
    copyGraphicsToPasteboard(ns::Pasteboard::generalPasteboard());
}

// False means that the layer is locked and stays so, or that the clipboard has neither of the two
// shape layer types; nothing has been changed then.
bool GVShapeLayer::pasteGraphicsFromPasteboard(const ns::Pasteboard &pasteboard) {
    if (checkIfLockedAndStopIfUnlockDeclined()) return false;
    const QString type = pasteboard.availableTypeFromArray({GVShapeLayerUTI, GVShapeLayerPasteboardType});
    if (type.isEmpty()) return false;
    // A missing key gives an empty list here instead of an error, and the blocks below are then
    // skipped.
    const QVariantList list =
        shapeLayerDictionaryFromData(pasteboard.dataForType(type)).value(GVGraphicsListKey).toList();
    // A lone text box pasted over graphics gets a shape layer of its own, named after its text (boxes
    // keep their text under "RTFD", older ones under "Text"); this layer stays as it is.
    if (list.size() == 1 && !graphics_.empty()) {
        const QVariantMap box = list.front().toMap();
        GVShapePaletteInterface *palette = GVShapePaletteInterface::forDocument(document().get());
        // Without a palette, or when it doesn't give back a different shape layer, the box is
        // pasted into this layer like anything else.
        if ((box.contains(QStringLiteral("Text")) || box.contains(QStringLiteral("RTFD"))) && palette)
            if (auto made = std::dynamic_pointer_cast<GVShapeLayer>(palette->addShapeLayer());
                made && made.get() != this) {
                made->pasteGraphicsFromPasteboard(pasteboard);
                // The first graphic with more than white space in its text names the layer; if
                // there is none, the name stays as it was made.
                for (const GVGraphicPtr &graphic : made->graphics())
                    if (const QString text = graphic->textString(); !text.trimmed().isEmpty()) {
                        made->setLayerName(text);
                        break;
                    }
                return true;
            }
    }
    if (!list.isEmpty()) {
        // The earlier selection goes first, so that the pasted graphics alone are selected at the
        // end.
        clearSelection();
        auto document = this->document();
        // Collected before they are inserted, because the decision to move them depends on the
        // bounds of all of them together.
        std::vector<GVGraphicPtr> pasted;
        QRectF united;
        for (const GVGraphicPtr &graphic : graphicsFromList(list, QStringLiteral("pasteFromPasteboard:"))) {
            united = pasted.empty() ? graphic->bounds() : united.united(graphic->bounds());
            pasted.push_back(graphic);
        }
        // Graphics wholly outside the canvas come to its centre; the others keep their place, so a
        // copy pasted into its own document lands exactly on its source.
        QPointF offset;
        if (document && !pasted.empty()) {
            // One offset serves the whole group, so the graphics keep their distances. On a canvas
            // of 800 by 600 a group at (900, 100), 100 by 50, has its centre at (950, 125) and
            // moves by (-550, 175) to the canvas centre (400, 300).
            const QRectF canvas = document->canvasBounds();
            const bool outside = united.x() + united.width() < 0 ||
                                 united.y() > canvas.y() + canvas.height() ||
                                 united.y() + united.height() < 0 || united.x() > canvas.x() + canvas.width();
            if (outside) offset = canvas.center() - united.center();
        }
        // Compared with a small tolerance, as the centres are computed numbers; an offset of
        // practically nothing opens no transaction.
        const bool moves = std::abs(offset.x()) > 9e-9 || std::abs(offset.y()) > 9e-9;
        // Each one goes in at the front, so the list is walked from its end: for A, B first B and
        // then A goes to 0, which leaves A before B as in the list.
        for (auto it = pasted.rbegin(); it != pasted.rend(); ++it) {
            if (moves) {
                (*it)->beginChangeTransaction();
                (*it)->moveBy(offset);
                (*it)->commitChangeTransaction();
            }
            insertGraphic(*it, 0);
            // Selected after it is inserted, once the layer holds it.
            selectGraphic(*it);
        }
    }
    nameStep(*this, "Paste");
    return true;
}

// Places each PDF file on the clipboard as an image graphic. Files that can't be used are passed
// over one by one; false means that none was left, and then neither the selection nor the undo
// name has changed.
bool GVShapeLayer::pastePDFFilesFromPasteboard(const ns::Pasteboard &pasteboard) {
    if (checkIfLockedAndStopIfUnlockDeclined()) return false;
    // A clipboard without MIME data counts as one without files.
    const QMimeData *data = pasteboard.mimeData();
    const QList<QUrl> urls = data ? data->urls() : QList<QUrl>();
    // The function that draws a PDF is installed from elsewhere and may be absent; every file then
    // counts as one without an image.
    const auto &render = GVLayerInsertion().imageFromPDFData;
    const bool white =
        ns::UserDefaults::standardUserDefaults().boolForKey(QStringLiteral("whitePDFBackground"));
    std::vector<GVGraphicPtr> placed;
    for (const QUrl &url : urls) {
        // A URL that isn't a local file gives an empty path, which fails the ending test. That
        // test minds the case, so a name ending in ".PDF" is passed over too.
        const QString path = url.isLocalFile() ? url.toLocalFile() : QString();
        if (!path.endsWith(QLatin1String(".pdf"))) continue;
        QFile file(path);
        // A file that won't open, an absent renderer and a failed rendering all end as a null
        // image, which the next test logs before going on to the next file.
        const cg::ImageRef image =
            file.open(QIODevice::ReadOnly) && render ? render(file.readAll(), white) : cg::ImageRef();
        if (!image) {
            GVLog(QStringLiteral("Could not make an image out of %1").arg(path));
            continue;
        }
        auto graphic = std::make_shared<GVShapeImage>();
        // Placed with its lower-left corner at the origin, one canvas unit for each pixel of the
        // image.
        graphic->setBounds(QRectF(0, 0, image->width(), image->height()));
        graphic->setImage(image);
        placed.push_back(graphic);
    }
    // Tested before the selection is cleared, so a failed paste leaves it alone.
    if (placed.empty()) return false;
    clearSelection();
    // Walked from the end for the same reason as in pasteGraphicsFromPasteboard: the first file
    // ends in front.
    for (auto it = placed.rbegin(); it != placed.rend(); ++it) {
        insertGraphic(*it, 0);
        selectGraphic(*it);
    }
    nameStep(*this, "Paste");
    return true;
}

// Handles copied graphics alone; PDF files go through pastePDFFilesFromPasteboard, which isn't
// tried here.
void GVShapeLayer::pasteAction() {
    pasteGraphicsFromPasteboard(ns::Pasteboard::generalPasteboard());
}

// ---- Menu validation and tools ----

bool GVShapeLayer::validateMenuItem(const QString &action) {
    // These tests come before the table because they are stricter than its counts or concern
    // actions it doesn't hold. Rotation is refused here so that the base class is not asked about
    // it.
    if (action == QLatin1String("rotateRight:") || action == QLatin1String("rotateLeft:")) return false;
    // Needs a selection in the menu, although deleteShapesAndShouldCullLayer would take an empty
    // one to mean every graphic.
    if (action == QLatin1String("delete:") || action == QLatin1String("cut:"))
        return !selectedGraphics_.empty();
    // The table lists this command with a need of 0, which would enable it at all times.
    if (action == QLatin1String("showQuickProcessPanel:")) return canShowQuickProcessPanel();
    if (action == QLatin1String("toggleCircleBoxedText:")) return canToggleCircleBoxedText();
    if (action == QLatin1String("toggleCircleTextInverted:"))
        return selectedGraphic() && selectedGraphic()->isTextOnCircle();
    if (action == QLatin1String("textStyleAction:"))
        return selectedGraphic() && selectedGraphic()->isTextArea();
    // Dividing cuts exactly two graphics apart along each other's outline.
    if (action == QLatin1String("divideSelectedShapesAction:")) return selectedGraphics_.size() == 2;
    // A text on a path is already one.
    if (action == QLatin1String("convertSelectedShapeToBezierText:"))
        return std::any_of(selectedGraphics_.begin(), selectedGraphics_.end(),
                           [](const GVGraphicPtr &g) { return g->graphicType() != 42; });
    // At least the needed number, so three selected graphics still allow an alignment, which needs
    // two.
    if (const auto it = commands().find(action); it != commands().end())
        return selectedGraphics_.size() >= it->second.needs;
    return GVLayer::validateMenuItem(action);
}

// For the table's commands, answering means being enabled right now: with one graphic selected the
// layer does not respond to alignLeftEdges:. Other actions are left to the base class.
bool GVShapeLayer::respondsToCanvasAction(const QString &action) {
    if (commands().count(action) != 0) return validateMenuItem(action);
    return GVLayer::respondsToCanvasAction(action);
}

// Runs a command without validating it again, so each one has to cope with a selection smaller
// than its need, as the stacking commands do by returning on an empty one. A name in the table
// takes precedence over the base class.
void GVShapeLayer::performCanvasAction(const QString &action) {
    if (const auto it = commands().find(action); it != commands().end()) {
        it->second.perform(*this);
        return;
    }
    GVLayer::performCanvasAction(action);
}
