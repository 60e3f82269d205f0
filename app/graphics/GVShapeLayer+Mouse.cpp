// The mouse on a shape layer: a creation tool drags out a graphic of its class, the other tools
// select graphics by click or rubber band and move the selection with the drag. Every loop here ends
// the change transactions it opened, whichever way it ends.

#include "graphics/GVShapeLayer.h"

#include "foundation/GVRotation.h"
#include "foundation/KLLocalizedString.h"
#include "graphics/GVArrowShape.h"
#include "graphics/GVBezierShape.h"
#include "graphics/GVBoxedShape.h"
#include "graphics/GVFreehandBezierShape.h"
#include "graphics/GVMockGraphic.h"
#include "graphics/GVShapePaletteInterface.h"
#include "graphics/GVSimpleLineShape.h"
#include "graphics/GVStarShape.h"
#include "layers/GVBitmapLayer.h"
#include "layers/GVDocumentInterface.h"
#include "layers/GVLayerCanvasServices.h"
#include "layers/GVSnapShapeInterface.h"
#include "ns/Event.h"
#include "ns/NotificationCenter.h"
#include "ns/UndoManager.h"
#include "ns/UserDefaults.h"

#include <algorithm>
#include <cmath>

namespace {

// These numbers are compared with canvas.selectedToolTag(). graphicMakerForTool() turns the
// creation tools among them into graphic classes, and mouseDown() and
// selectAndTrackMouseWithEvent() branch on the others. canUseTool() repeats the same tags as plain
// numbers, so a tag changed or added here has to be changed there as well, or the layer will
// refuse the tool.
constexpr int kOvalTool = 1;
constexpr int kRectangleTool = 2;
constexpr int kLineTool = 4;
constexpr int kArrowTool = 18;
constexpr int kFreehandTool = 41;
constexpr int kStarTool = 33;
constexpr int kPolygonTool = 46;
constexpr int kFloodFillTool = 12;
constexpr int kGradientTool = 14;
constexpr int kMoveTool = 16;
constexpr int kTextTool = 20;
constexpr int kCircleTextTool = 39;
constexpr int kPathTextTool = 42;
constexpr int kPenTool = 31;
constexpr int kAnchorSelectTool = 34;

// The tracking loops wait for these two event types. The release has to be in the mask, since it
// is what ends a loop. beginMovingGraphics() adds modifier changes to it.
constexpr quint64 kDragOrUp =
    ns::Event::maskForType(ns::Event::LeftMouseDragged) | ns::Event::maskForType(ns::Event::LeftMouseUp);

// On unless turned off (the program registers YES; a bare library run has no registration).
bool keepsObjectsSelectedAfterDraw() {
    const QVariant value =
        ns::UserDefaults::standardUserDefaults().objectForKey(QStringLiteral("keepObjectsSelectedAfterDraw"));
    // An invalid variant converts to false, so a missing value must be tested first to count as
    // on.
    return !value.isValid() || value.toBool();
}

// A static inside a function is built at the first call, so a maker can be installed at any moment
// of start-up. Until then the maker tests false, which convertShapeUnderPressToBezierText() checks
// before calling it.
GVShapeLayer::PathTextMaker &pathTextMaker() {
    static GVShapeLayer::PathTextMaker maker;
    return maker;
}

// This compares the pointers one by one, so identity and order both count: {A, B} differs from {B,
// A}, and a graphic differs from its copy.
bool sameGraphics(const std::vector<GVGraphicPtr> &a, const std::vector<GVGraphicPtr> &b) {
    return a == b;
}

// Command-Option drag: the selected graphics (and the palette's style graphic, gradient aside) take
// the look of each graphic the pointer crosses; the last one crossed wins. The setters record their
// own steps.
void copyAttributesFromGraphicsUnderPointer(GVShapeLayer &layer, const ns::Event &event,
                                            GVLayerCanvasServices &canvas) {
    GVShapePaletteInterface *palette = GVShapePaletteInterface::forDocument(layer.document().get());
    // The press gives the first point, so a Command-Option click without a drag already takes the
    // look of the graphic under it. Later points are written by the tracking call below.
    QPointF point = canvas.canvasPointForEvent(event);
    for (;;) {
        if (const GVGraphicPtr source = layer.graphicUnderPoint(point, false)) {
            for (const GVGraphicPtr &graphic : layer.selectedGraphics())
                if (graphic != source) graphic->takeValuesFromGraphic(source.get(), false);
            if (palette) {
                if (const auto &placeholder = palette->placeholderGraphic())
                    placeholder->takeValuesFromGraphic(source.get(), true);
                palette->updateShapeSelectionInfo();
                palette->setStrokeColor(source->strokeColor(), false);
                palette->setFillColor(source->fillColor(), false);
            }
        }
        // The release returns before its own point is looked at, so the last drag position decides
        // which look stays.
        std::optional<ns::Event> next = canvas.nextTrackingEventMatchingMask(kDragOrUp, &point, 0);
        if (!next || next->type() == ns::Event::LeftMouseUp) return;
    }
}

} // namespace

// This accepts more tags than graphicMakerForTool() maps to a class. Tags 3 and 24 pass here, get
// no maker there and so act as selection tools in mouseDown(), while 15 and 17 are refused.
bool GVShapeLayer::canUseTool(int tag) {
    return (tag >= 1 && tag <= 4) || (tag >= 10 && tag <= 14) || tag == 16 || (tag >= 18 && tag <= 22) ||
           tag == 24 || tag == 30 || tag == 31 || (tag >= 33 && tag <= 35) || tag == 39 || tag == 41 ||
           tag == 42 || tag == 46;
}

// The answer is a function and not a graphic, so asking costs nothing. mouseDown() asks once and
// uses an empty answer to tell the other tools from the creation tools, both for its Command test
// and for the drawing branch.
std::function<GVGraphicPtr()> GVShapeLayer::graphicMakerForTool(int tag) {
    switch (tag) {
    case kOvalTool:
        return [] { return std::make_shared<GVCircle>(); };
    case kRectangleTool:
        return [] { return std::make_shared<GVRectangle>(); };
    case kStarTool:
        return [] { return std::make_shared<GVStarShape>(); };
    case kPolygonTool:
        return [] { return std::make_shared<GVPolygonShape>(); };
    case kCircleTextTool:
        // The circle text lives above this folder: made through the class registry when registered.
        if (auto factory = GVGraphicFactoryForStoredName(QStringLiteral("CircleText"))) return factory;
        // With no class registered the tool has no maker, so a press that does not hit an editable
        // text goes on to ordinary selection.
        return nullptr;
    case kLineTool:
        return [] { return std::make_shared<GVSimpleLineShape>(); };
    case kArrowTool:
        return [] { return std::make_shared<GVArrowShape>(); };
    case kFreehandTool:
        return [] { return std::make_shared<GVFreehandBezierShape>(); };
    case kPenTool:
        return [] { return std::make_shared<GVBezierShape>(); };
    default:
        return nullptr;
    }
}

// The branches form a priority list: the first one that claims the press returns. Processed
// shapes, knobs, the look-copying drag, the lock question, the anchor preview, a pen path and
// in-place editing all come before the selected tool is considered. A new branch must be placed
// with that order in mind, or it will take presses that belong to an earlier one.
void GVShapeLayer::mouseDown(const ns::Event &event, GVLayerCanvasServices &canvas) {
    // While processors are at work the shapes shown are not the graphics: nothing is edited.
    if (shapesAreBeingProcessed()) {
        trackAndWarnForProcessedShapes(event, canvas);
        return;
    }
    // A press on a knob, a rotation zone or a rotation handle of the selection starts that drag (the
    // canvas's cursor regions send it there first; a press that reaches the layer directly too). While
    // a graphic is edited in place only the handles of its own kind count (a text on a circle keeps its
    // editing while its radius is dragged).
    {
        const QPointF location = canvas.canvasPointForEvent(event);
        // The regions are tried in the order knobRegions() lists them and the first one containing
        // the point wins, which settles the case of overlapping knobs.
        for (const KnobRegion &region : knobRegions(canvas))
            if ((!editingGraphic_ || region.kind == KnobRegion::Handle) && region.rect.contains(location)) {
                runKnobRegion(region, location, event.modifierFlags(), canvas, event.clickCount());
                ns::NotificationCenter::defaultCenter().postNotificationName(
                    GVLayerChangeNotification, static_cast<const GVLayer *>(this));
                return;
            }
    }
    const quint64 modifiers = event.modifierFlags();
    // Both keys together are taken here. The Option duplicate in selectAndTrackMouseWithEvent() is
    // therefore reached from this method with Option but without Command.
    if ((modifiers & ns::Event::CommandKeyMask) && (modifiers & ns::Event::OptionKeyMask)) {
        copyAttributesFromGraphicsUnderPointer(*this, event, canvas);
        return;
    }
    if (checkIfLockedAndStopIfUnlockDeclined()) return;
    if (insertAnchorAtAddAnchorPreview(canvas)) return;
    // The pen path being drawn takes every click until its extension ends.
    if (const auto path = extendedPath()) {
        path->penMouseDown(event, canvas);
        ns::NotificationCenter::defaultCenter().postNotificationName(GVLayerChangeNotification,
                                                                     static_cast<const GVLayer *>(this));
        return;
    }
    // The graphic edited in place takes the presses it wants (a click on a glyph of a text on a circle
    // or a path moves the caret); any other press ends the editing.
    if (editingGraphic_) {
        // This local pointer keeps the graphic alive through its own mouseDown(), even if handling
        // the press ends the editing and clears editingGraphic_.
        const GVGraphicPtr editing = editingGraphic_;
        if (editing->mouseDown(event, canvas)) return;
        // The declined press is not used up: after the editing has ended the same event goes on to
        // the tool branches below.
        endEditing();
    }
    const int tool = canvas.selectedToolTag();
    const bool command = event.modifierFlags() & ns::Event::CommandKeyMask;
    const auto make = graphicMakerForTool(tool);
    // Command lends a creation tool, the gradient tool and the path text tool the selection
    // behaviour for one press. The plain text tool has no maker and is not named here, so it keeps
    // its own meaning with Command held.
    if (command && (make || tool == kGradientTool || tool == kPathTextTool)) {
        selectAndTrackMouseWithEvent(event, canvas);
        return;
    }
    if (tool == kTextTool || tool == kCircleTextTool || tool == kPathTextTool) {
        // A click with any text tool on a text graphic edits it.
        const QPointF location = canvas.canvasPointForEvent(event);
        const GVGraphicPtr hit = graphicUnderPoint(location, false);
        // A locked text, or a press that is not the first click of a series, does not start
        // editing and is left to the code below.
        if (event.clickCount() == 1 && hit && hit->isTextArea() && !hit->isLocked()) {
            clearSelection();
            selectGraphic(hit);
            hit->beginEditingWithEvent(event, &canvas);
            ns::NotificationCenter::defaultCenter().postNotificationName(GVLayerChangeNotification,
                                                                         static_cast<const GVLayer *>(this));
            return;
        }
        if (tool == kPathTextTool) {
            // The shape showing where the text would start becomes the text, starting there.
            const auto previewed = previewShape();
            if (previewed && previewed->highlightType() == 2 && previewed == selectedGraphic()) {
                // The start is read before clearPreview() runs, so it does not depend on what that
                // call leaves of the highlight.
                const QPointF start = previewed->highlightLocation();
                clearPreview(canvas);
                convertShapeUnderPressToBezierText(previewed, start, canvas);
                return;
            }
            convertShapeUnderPressToBezierText(hit, location, canvas);
            return;
        }
    }
    // The gradient, anchor and flood fill tools return before the double-click conversion below,
    // so a second click with them is one more press of the tool.
    if (tool == kGradientTool) {
        beginGradientEditWithEvent(event, canvas);
        return;
    }
    if (tool == kAnchorSelectTool) {
        beginSelectingBezierAnchorsWithEvent(event, canvas);
        ns::NotificationCenter::defaultCenter().postNotificationName(GVLayerChangeNotification,
                                                                     static_cast<const GVLayer *>(this));
        return;
    }
    if (tool == kFloodFillTool) {
        // The graphic under the click takes the palette's fill colour (its own step).
        const GVGraphicPtr hit = graphicUnderPoint(canvas.canvasPointForEvent(event), false);
        if (hit && !hit->isLocked())
            hit->setFillColor(cg::Color::fromQColor(canvas.paletteFillColor()));
        else
            canvas.showNotificationWithString(KLLocalizedString("Click on a shape for flood fill."), 2);
        return;
    }
    // A second click on a shape converts it for anchor editing.
    if (handleMultipleClickWithEvent(event, canvas)) return;
    if (make) {
        // A drawn graphic is content that must be saved, so its undo step may not be one the undo
        // manager treats as discardable.
        if (ns::UndoManager *undo = undoManager()) undo->setActionIsDiscardable(false);
        clearSelection();
        // The callback lets the new graphic track the drag itself through createWithEvent(). The
        // result can be null when nothing came of the drag, which is why each step below tests it
        // first.
        const GVGraphicPtr made =
            createGraphic(make, [&](GVGraphic &graphic) { return graphic.createWithEvent(event, canvas); });
        // A new pen path stays selected: it goes on being extended.
        if (made && !keepsObjectsSelectedAfterDraw() && tool != kPenTool) clearSelection();
        // A new text graphic (text on a circle) is typed into at once.
        if (made && made->isTextArea() && isGraphicSelected(*made))
            made->beginEditingWithEvent(ns::Event(), &canvas);
        // The frame drawn on the overlay while the graphic was being sized goes.
        if (made) canvas.setSurfaceNeedsDisplayInCanvasRect(made->drawingBounds().adjusted(-9, -9, 9, 9));
        ns::NotificationCenter::defaultCenter().postNotificationName(GVLayerChangeNotification,
                                                                     static_cast<const GVLayer *>(this));
        return;
    }
    // This is reached by the tools that claimed nothing above, among them the move tool. A press
    // here selects, drags or opens a rubber band.
    selectAndTrackMouseWithEvent(event, canvas);
    ns::NotificationCenter::defaultCenter().postNotificationName(GVLayerChangeNotification,
                                                                 static_cast<const GVLayer *>(this));
}

// A double click toggles the processor palette. A press on a shown shape warns at once. Any other
// press warns if it turns into a drag, so a plain click on empty canvas stays silent.
void GVShapeLayer::trackAndWarnForProcessedShapes(const ns::Event &event, GVLayerCanvasServices &canvas) {
    const QString warning = KLLocalizedString("Apply (or hide) your processors to interact with shapes");
    if (event.clickCount() == 2)
        if (GVShapePaletteInterface *palette = GVShapePaletteInterface::forDocument(document().get()))
            palette->toggleShapeProcessorPalette();
    // The press that activated the layer skips the hit test, so choosing a layer by clicking its
    // shapes gives no warning. With activation number 57, press 57 is skipped and press 58 is
    // tested. Number 0 does not count as the activating press.
    if (event.eventNumber() == 0 || event.eventNumber() != activateEventNumber()) {
        const QPointF location = canvas.canvasPointForEvent(event);
        // The results are tested and not graphics_, since a processor may show shapes where no
        // graphic of the layer lies.
        const std::vector<GVGraphicPtr> shown = processedShapes();
        if (std::any_of(shown.begin(), shown.end(), [&](const GVGraphicPtr &shape) {
                return shape && shape->pointInGraphic(location);
            })) {
            canvas.showNotificationWithString(warning, 2);
            return;
        }
    }
    QPointF ignored;
    // One event is enough to tell a click from a drag, so there is no loop here.
    const std::optional<ns::Event> next = canvas.nextTrackingEventMatchingMask(kDragOrUp, &ignored, 0);
    if (next && next->type() == ns::Event::LeftMouseDragged) canvas.showNotificationWithString(warning, 2);
}

// The text class is reached through an installed function, so this code does not depend on it. The
// leading :: picks the function at the top of the file. The plain name would find the member
// below, whose const reference cannot be assigned to.
void GVShapeLayer::setPathTextMaker(PathTextMaker maker) {
    ::pathTextMaker() = std::move(maker);
}

const GVShapeLayer::PathTextMaker &GVShapeLayer::pathTextMaker() {
    // Without the :: this would call itself without end.
    return ::pathTextMaker();
}

void GVShapeLayer::convertShapeUnderPressToBezierText(const GVGraphicPtr &hit, QPointF click,
                                                      GVLayerCanvasServices &canvas) {
    const GVGraphicPtr shape =
        hit && hit->graphicType() != 42 && !hit->isLocked() ? bezierShapeFromGraphic(hit) : nullptr;
    // The text is made before anything is touched. With no hit, a locked shape, no maker or a
    // maker that answers null, the user gets the message and the selection and the graphics stay
    // as they were.
    const GVGraphicPtr text = shape && pathTextMaker() ? pathTextMaker()(shape, click) : nullptr;
    if (!text) {
        canvas.showNotificationWithString(KLLocalizedString("The Path Text tool must be used on a shape"), 2);
        return;
    }
    if (ns::UndoManager *undo = undoManager()) undo->setActionIsDiscardable(false);
    clearSelection();
    // The graphic standing in the layer is hit, so that is the one replaced. The Bezier shape made
    // from it served as input for the text.
    replaceGraphic(hit, text);
    if (auto *doc = document().get()) doc->setUndoActionName(KLLocalizedString("Convert to Path Text"));
    text->beginEditingWithEvent(ns::Event(), &canvas);
}

// This settles the selection first and then hands the drag to beginMovingGraphics(). A plain press
// on an unselected graphic selects it alone. On a selected one it keeps the whole selection, so
// that several graphics can be dragged together. Shift adds an unselected graphic or takes a
// selected one out.
void GVShapeLayer::selectAndTrackMouseWithEvent(const ns::Event &event, GVLayerCanvasServices &canvas) {
    const quint64 flags = event.modifierFlags();
    const bool command = flags & ns::Event::CommandKeyMask;
    const bool shift = flags & ns::Event::ShiftKeyMask;
    bool extend = command || shift;
    const QPointF location = canvas.canvasPointForEvent(event);
    GVGraphicPtr hit = graphicUnderPoint(location, !command);
    // A locked graphic counts as empty canvas, so a press on it starts a rubber band.
    if (hit && hit->isLocked()) hit.reset();
    // Command alone extends the selection with the move tool. Under any other tool it replaces the
    // selection for now, and the code after the drag may bring the old one back. Command with
    // Shift extends whatever the tool.
    if (command && !shift) extend = canvas.selectedToolTag() == kMoveTool;
    const bool wasSelected = hit && isGraphicSelected(*hit);
    std::vector<GVGraphicPtr> previous;
    if (!extend && !wasSelected) {
        previous = selectedGraphics_;
        clearSelection();
    }
    if (!hit) {
        makeRubberbandSelectWithEvent(event, canvas);
        return;
    }
    if (extend && wasSelected) {
        deselectGraphic(hit.get());
        // The rest of the gesture is taken and dropped, so a drag that began on a graphic just
        // taken out of the selection moves nothing.
        for (;;) {
            QPointF ignored;
            std::optional<ns::Event> next = canvas.nextTrackingEventMatchingMask(kDragOrUp, &ignored, 0);
            if (!next || next->type() == ns::Event::LeftMouseUp) return;
        }
    }
    selectGraphic(hit);
    if (flags & ns::Event::OptionKeyMask) {
        // Option duplicates: each copy stands directly in front of its source and is what moves.
        const std::vector<GVGraphicPtr> sources = selectedGraphics_;
        clearSelection();
        for (const GVGraphicPtr &source : sources) {
            // The index is looked up for each source because every insertion shifts the graphics
            // behind it. A copy put at its source's index pushes the source back: with the source
            // at 2, the copy gets 2 and the source 3. A source that is not in the list has its
            // copy put at 0, the front.
            const std::ptrdiff_t at = indexOfGraphic(source.get());
            GVGraphicPtr copy = source->copy();
            insertGraphic(copy, at < 0 ? 0 : size_t(at));
            selectGraphic(copy);
        }
    }
    const bool moved = beginMovingGraphics(selectedGraphics_, event, canvas);
    // A Command click that did not become a drag adds to the earlier selection. With {A, B}
    // selected and a drawing tool active, a Command click on C first leaves {C} and ends here with
    // {A, B, C}. Had the mouse moved C, the selection would stay {C}.
    if (command && !moved && !previous.empty()) {
        clearSelection();
        appendGraphicsToSelection(previous);
        selectGraphic(hit);
    }
}

// With Shift the earlier selection is saved and added back after each change of the band. Without
// it the selection is cleared before the drag starts.
void GVShapeLayer::makeRubberbandSelectWithEvent(const ns::Event &event, GVLayerCanvasServices &canvas) {
    std::vector<GVGraphicPtr> kept;
    if (event.modifierFlags() & ns::Event::ShiftKeyMask)
        kept = selectedGraphics_;
    else
        clearSelection();
    trackRubberband(canvas.canvasPointForEvent(event), kept, canvas,
                    [this](const QRectF &band) { selectObjectsInRect(band); });
}

// What the band selects is left to the select function, which runs once for each change of the
// rectangle. Since it may replace the selection, the kept graphics are added again after it.
void GVShapeLayer::trackRubberband(QPointF start, const std::vector<GVGraphicPtr> &kept,
                                   GVLayerCanvasServices &canvas,
                                   const std::function<void(const QRectF &)> &select) {
    // The area is widened to whole pixels and then by 2 more, so that the outline on the edge is
    // redrawn too. A band from 10.4 to 20.2 is redrawn from 8 to 23.
    auto invalidate = [&](const QRectF &band) {
        canvas.setSurfaceNeedsDisplayInCanvasRect(band.toAlignedRect().adjusted(-2, -2, 2, 2));
    };
    for (;;) {
        QPointF point;
        std::optional<ns::Event> next = canvas.nextTrackingEventMatchingMask(kDragOrUp, &point, 0);
        if (!next) break;
        // A drag up or to the left would give a negative size. From (50, 50) to (20, 30) the
        // normalised band starts at (20, 30) and is 30 wide and 20 high.
        const QRectF band = QRectF(start, point).normalized();
        // The old and the new band are both redrawn, or traces of the old outline would stay. A
        // click without a drag gets here as well: its band of zero size differs from the empty
        // default rectangle unless it lies at the origin, and selectObjectsInRect() treats it as a
        // click.
        if (band != rubberbandRect_) {
            invalidate(rubberbandRect_);
            rubberbandRect_ = band;
            invalidate(band);
            select(band);
            if (!kept.empty()) appendGraphicsToSelection(kept);
        }
        // The release is tested after its point has been used, so the band reaches to where the
        // button went up.
        if (next->type() == ns::Event::LeftMouseUp) break;
    }
    if (!rubberbandRect_.isNull()) invalidate(rubberbandRect_);
    rubberbandRect_ = QRectF();
}

void GVShapeLayer::selectObjectsInRect(const QRectF &rect) {
    std::vector<GVGraphicPtr> found;
    if (rect.width() > 0 && rect.height() > 0)
        for (const GVGraphicPtr &graphic : graphics_)
            if (graphic->intersectsWithRect(rect)) found.push_back(graphic);
    // A band under one unit both ways counts as a click and takes the graphic under its corner. A
    // band of 0.5 by 0.5 passes the test above as well, hence the search for a duplicate.
    if (rect.width() < 1 && rect.height() < 1)
        if (GVGraphicPtr under = graphicUnderPoint(rect.topLeft(), false))
            if (std::find(found.begin(), found.end(), under) == found.end()) found.push_back(under);
    // This runs for each change of the band, so an unchanged result leaves the selection alone
    // instead of clearing and rebuilding it.
    if (sameGraphics(found, selectedGraphics_)) return;
    clearSelectionLight();
    for (const GVGraphicPtr &graphic : found)
        selectGraphic(graphic);
}

bool GVShapeLayer::graphicsShouldSnap(const std::vector<GVGraphicPtr> &graphics) {
    return std::any_of(graphics.begin(), graphics.end(),
                       [](const GVGraphicPtr &graphic) { return graphic->snapToPixels(); });
}

// This runs the drag to its end and answers whether a drag step moved the graphics. Each step
// passes the whole offset since the press: a press at 100 with drags at 103 and 110 passes 3 and
// then 10. It relies on moveBy() counting from the place held when the change transaction began.
bool GVShapeLayer::beginMovingGraphics(const std::vector<GVGraphicPtr> &graphics, const ns::Event &event,
                                       GVLayerCanvasServices &canvas) {
    if (graphics.empty()) return false;
    const QRectF span = rotatedBoundsForGraphics(graphics);
    const bool snapPixels = graphicsShouldSnap(graphics);
    // A single graphic is left to snap by itself through the second argument of moveBy(). Several
    // share one rounded offset instead, since snapping each alone would change the distances
    // between them.
    bool perGraphic = snapPixels && graphics.size() < 2;
    const bool floorDelta = snapPixels && graphics.size() >= 2;
    bool noSnap = canvas.shouldDisableSnapping();
    std::shared_ptr<GVSnapShapeInterface> snapShape = canvas.snapShape();
    const QPointF pressed = canvas.canvasPointForEvent(event);
    // Modifier changes are awaited too, so that pressing Control in mid-drag is noticed while the
    // mouse rests.
    const quint64 mask = kDragOrUp | ns::Event::maskForType(ns::Event::FlagsChanged);
    // A linked mask moves with the layer's graphics when all of them move.
    const auto linkedMask = this->mask() && maskIsLinked() && graphics.size() == graphics_.size()
                                ? std::dynamic_pointer_cast<GVBitmapLayer>(this->mask())
                                : nullptr;
    const QPointF maskOffset = linkedMask ? linkedMask->drawDelta() : QPointF();
    QPointF lastDelta;
    const bool rulers = canvas.rulersVisible();
    if (rulers) canvas.beginEchoingMoveToRulers(span);
    canvas.bubbleWindowWithCanvasLocationOverCursor(span.topLeft());
    bool moved = false;
    for (;;) {
        QPointF point;
        std::optional<ns::Event> next = canvas.nextTrackingEventMatchingMask(mask, &point, 0);
        if (!next || next->type() == ns::Event::LeftMouseUp) break;
        const quint64 flags = next->modifierFlags();
        const bool control = flags & ns::Event::ControlKeyMask;
        if (next->type() == ns::Event::FlagsChanged) {
            // The platform's Control key (Meta here) inverts pixel snapping and holds shape snapping off.
            perGraphic = control ? !snapPixels : snapPixels;
            noSnap = control;
            if (control && snapShape) canvas.cleanupInCanvas(*snapShape);
            // Nothing moves on a modifier change; the new setting works from the next drag event
            // on.
            continue;
        }
        // The transactions open at the first drag event and not at the press, so a plain click
        // leaves no change behind.
        if (!moved) {
            for (const GVGraphicPtr &graphic : graphics) {
                graphic->beginChangeTransaction();
                graphic->resetFocusedPoints();
            }
        }
        if (ns::UndoManager *undo = undoManager()) undo->setActionIsDiscardable(false);
        const bool shift = flags & ns::Event::ShiftKeyMask;
        // Shift ties the pointer to a line through the press point. Shape snapping is skipped
        // below in that case, because it could pull the graphics off the line.
        if (shift) point = GVSnapLine(pressed, point);
        QPointF delta = point - pressed;
        QRectF snapped;
        QPointF shown = span.topLeft() + delta;
        if (!shift && !noSnap && snapShape &&
            canvas.snapRect(*snapShape, QRectF(span.topLeft() + delta, span.size()), &snapped)) {
            // The offset is rebuilt from the snapped rectangle. With the span at 40 and an offset
            // of 7.4, a snap from 47.4 to 50 makes the offset 10.
            delta = snapped.topLeft() - span.topLeft();
            shown = snapped.topLeft();
        }
        // Rounding comes after snapping so that it has the last word: (3.7, -1.2) becomes (3, -2).
        if (floorDelta) delta = QPointF(std::floor(delta.x()), std::floor(delta.y()));
        for (const GVGraphicPtr &graphic : graphics) {
            // The old place is measured before the move and the new one after it. Without
            // redrawing both, an image of the graphic would stay behind.
            const QRectF before = graphic->drawingBounds().adjusted(-9, -9, 9, 9);
            graphic->moveBy(delta, !perGraphic);
            const QRectF after = graphic->drawingBounds().adjusted(-9, -9, 9, 9);
            setCanvasNeedsDisplayInRect(before);
            setCanvasNeedsDisplayInRect(after);
            // The selection frame and knobs on the overlay follow the graphic.
            canvas.setSurfaceNeedsDisplayInCanvasRect(before);
            canvas.setSurfaceNeedsDisplayInCanvasRect(after);
        }
        if (linkedMask) {
            // The steps move the mask unrecorded; the one step recorded is made at the end.
            ns::UndoManager *undo = undoManager();
            if (undo) undo->disableUndoRegistration();
            linkedMask->setDrawDelta(maskOffset + delta);
            if (undo) undo->enableUndoRegistration();
        }
        lastDelta = delta;
        updateSelectionRect();
        const QRectF moving(span.topLeft() + delta, span.size());
        if (rulers) canvas.continueEchoingMoveToRulers(moving);
        if (graphics.size() == 1 && graphics.front()->isRadiusAndLocationShape())
            shown = graphics.front()->location();
        canvas.bubbleWindowWithCanvasLocationOverCursor(shown);
        moved = true;
    }
    // A release and a tracking call that returns no event both lead here, so the bubble, the ruler
    // marks and the snap guides are taken down either way.
    canvas.hideBubbleWindow();
    if (rulers) canvas.stopEchoingMoveToRulers();
    if (snapShape) canvas.cleanupInCanvas(*snapShape);
    if (linkedMask && moved) {
        ns::UndoManager *undo = undoManager();
        if (undo) undo->disableUndoRegistration();
        // The mask goes back to its start unrecorded, so that the recorded call below covers the
        // whole way. With a start of 5 and a last offset of 12, the step runs from 5 to 17 and not
        // from the last drag position.
        linkedMask->setDrawDelta(maskOffset);
        if (undo) undo->enableUndoRegistration();
        linkedMask->setDrawDelta(maskOffset + lastDelta);
    }
    if (moved) {
        // The flag that guarded the opening of the transactions guards this too, so the commits
        // match them one to one.
        for (const GVGraphicPtr &graphic : graphics)
            graphic->commitChangeTransaction();
        updateSelectionRect();
        if (auto doc = document()) doc->setUndoActionName(KLLocalizedString("Move"));
    }
    canvas.updateCursors();
    return moved;
}
