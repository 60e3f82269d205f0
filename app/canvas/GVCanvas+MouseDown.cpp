// The mouse-down road: every press on the canvas passes here. The press is offered in a fixed order
// to the cursor regions, the active accessory, the canvas's own actions, the modifier gestures, the
// text and shape editing, the clone source, the selection loops and finally a layer; the operation
// that takes it runs its own tracking loop inside this call and returns at the mouse-up.

#include "canvas/GVCanvas.h"
#include "canvas/GVSurfaceRuler.h"

#include "canvas/GVAction.h"
#include "canvas/GVCanvasAccessory.h"
#include "canvas/GVCanvasInteraction.h"
#include "canvas/GVCanvasTextToolHooks.h"
#include "canvas/GVCanvasToolOperations.h"
#include "canvas/GVCanvasWindowInterface.h"
#include "document/GVActionContext.h"
#include "document/GVDocument.h"
#include "foundation/KLAnimationContext.h"
#include "layers/GVDrawingContext.h"
#include "layers/GVGroupLayer.h"
#include "layers/GVSelectionMask.h"
#include "ns/EventTracker.h"
#include "ns/NotificationCenter.h"
#include "ns/UserDefaults.h"

#include <QCursor>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QTabletEvent>
#include <cmath>

namespace {

bool pref(const QString &key) {
    return ns::UserDefaults::standardUserDefaults().boolForKey(key);
}

bool tagIn(int tag, std::initializer_list<int> tags) {
    return std::find(tags.begin(), tags.end(), tag) != tags.end();
}

// Tools 15, 17 and 26 stand in this list and in kColorGrabTools. mouseDownR tests this one first,
// so Option+Control on them resizes the brush and Option without Control or Command picks a
// colour.
const std::initializer_list<int> kBrushResizeTools = {15, 17, 26, 27, 28, 29, 30, 36, 37, 38};
const std::initializer_list<int> kColorGrabTools = {12, 14, 15, 17, 26};
// These tools get a notice when the current shape layer can't use them. Other tools the shape
// can't use get a new layer for the press instead.
const std::initializer_list<int> kShapeRefusedTools = {15, 27, 28, 29, 30, 32, 36, 37, 38};
const std::initializer_list<int> kShapeCreatingTools = {1, 2, 4, 18, 20, 31, 33, 39, 41, 46};

// Built on first use. It is handed out by reference so that setSharedToolOperations can replace
// the pointer itself.
std::shared_ptr<GVCanvasToolOperations> &sharedToolOperations() {
    static std::shared_ptr<GVCanvasToolOperations> operations = std::make_shared<GVCanvasToolOperations>();
    return operations;
}

} // namespace

// ---- Collaborators ----

void GVCanvas::setSharedToolOperations(const std::shared_ptr<GVCanvasToolOperations> &operations) {
    // Null puts a fresh default object in place, so the shared pointer is not left empty and
    // toolOperations() can dereference it without a test.
    sharedToolOperations() = operations ? operations : std::make_shared<GVCanvasToolOperations>();
}

void GVCanvas::setToolOperations(const std::shared_ptr<GVCanvasToolOperations> &operations) {
    // Null takes the canvas's own operations away, and toolOperations() then falls back to the
    // shared ones.
    interaction().toolOperations = operations;
}

// The local copy of the pointer ends with the call, so the reference lasts only as long as the
// operations stay installed. mouseDownR holds it through a whole tracking loop, so don't replace
// them during a press.
GVCanvasToolOperations &GVCanvas::toolOperations() const {
    if (auto own = interaction().toolOperations) return *own;
    return *sharedToolOperations();
}

// The two sources are united: a key released since the event still counts, and so does one pressed
// since.
quint64 GVCanvas::modifierFlagsNow(const GVEvent &event) const {
    quint64 flags = event.modifierFlags();
    // The keys held now count as well (the event may be a synthetic one without flags).
    flags |= ns::Event::modifierFlagsForQt(QGuiApplication::queryKeyboardModifiers());
    return flags;
}

// An event that carries no system event gets one built from its canvas location, taken from canvas
// to view to widget to window. The y axis is flipped on the way: in a window 600 high, a point 150
// below the top becomes y 450. A type of 0 turns into a left mouse-down, and a pressure of zero or
// less into 1.0.
ns::Event GVCanvas::systemEventFor(const GVEvent &event) const {
    if (event.systemEvent()) return *event.systemEvent();
    const QPointF view = translateCanvasPointToView(event.canvasLocation().value_or(QPointF()));
    const QPointF widget = widgetPointFromViewPoint(view);
    const QPointF inWindow = QPointF(mapTo(window(), widget));
    return ns::Event::mouseEvent(event.type() ? event.type() : ns::Event::LeftMouseDown,
                                 QPointF(inWindow.x(), window()->height() - inWindow.y()),
                                 event.modifierFlags(), 0, window(), 1,
                                 event.gvPressure() > 0 ? event.gvPressure() : 1.0);
}

// ---- Qt's mouse events ----

void GVCanvas::mousePressEvent(QMouseEvent *qevent) {
    // The right button is accepted here but starts nothing. Buttons other than left and right go
    // to otherMouseDown.
    auto event = std::make_shared<GVEvent>(ns::Event::fromQt(qevent, this));
    qevent->accept();
    if (qevent->button() == Qt::LeftButton)
        mouseDown(event);
    else if (qevent->button() != Qt::RightButton)
        otherMouseDown(event);
}

// Qt turns a tablet event that was ignored into a mouse event. Accepting the left press therefore
// keeps mousePressEvent from seeing the same press twice, while moves and releases are left to
// come through as mouse events.
void GVCanvas::tabletEvent(QTabletEvent *qevent) {
    if (qevent->type() != QEvent::TabletPress || qevent->button() != Qt::LeftButton) {
        qevent->ignore();
        return;
    }
    qevent->accept();
    mouseDown(std::make_shared<GVEvent>(ns::Event::fromQt(qevent, this)));
}

// ---- The road ----

void GVCanvas::mouseDown(const GVEventPtr &event) {
    // mouseDownR returns from many places, so the set-up and the cleanup of a press live here
    // around it. Whatever it sets or pushes for the time of the press is undone after the call,
    // and the contexts are popped in the reverse order of their pushing.
    GVCanvasInteraction &state = interaction();
    KLAnimationContext::queue();
    state.suppressCursorRects = true;
    auto document = this->document();
    auto drawing = GVDrawingContext::push();
    drawing->setCurrentDocument(document);
    auto actionContext = GVActionContext::push();
    // mouseDownR reaches this context again through GVActionContext::currentContext() when a
    // selection tool works with a shape layer.
    actionContext->setIsInMouseDown(true);
    if (window_) window_->mouseDownInCanvas(event, this);

    pressBeingHandled_ = event;
    setInMouseDown(true);
    // Blocks until the operation that took the press has finished its tracking, so everything
    // below happens after the gesture.
    mouseDownR(event);
    setInMouseDown(false);
    pressBeingHandled_.reset();

    GVActionContext::pop();
    GVDrawingContext::pop();
    cleanupQueuedEvents();
    cleanupSnapGuides();
    state.suppressCursorRects = false;
    // The blocks are moved out before they run. One that calls dispatchAfterMouseDown again adds
    // to the emptied list, not to the one being walked, and waits for the end of the next
    // mouse-down. Both contexts of this press are already popped when they run.
    auto blocks = std::move(state.mouseUpDispatches);
    state.mouseUpDispatches.clear();
    for (auto &block : blocks)
        block();
    KLAnimationContext::run(0);
    if (state.rerunUpdateCursors) {
        // Cleared before the call, so that a request raised inside updateCursors stays set.
        state.rerunUpdateCursors = false;
        updateCursors();
    }
    setCurrentCursorForEvent(event);
    if (window_) window_->makeCanvasFirstResponder(this);
}

// Action 7 is the hand scroll, whatever tool is selected. This way bypasses mouseDown, so no
// contexts are pushed, and blocks queued meanwhile wait for the next left press.
void GVCanvas::otherMouseDown(const GVEventPtr &event) {
    performAction(actionWithEvent(event, 7));
}

void GVCanvas::dispatchAfterMouseDown(std::function<void()> block) {
    // An empty function is dropped here because calling it later would throw.
    if (block) interaction().mouseUpDispatches.push_back(std::move(block));
}

// A chain of tests in which the first match takes the press and returns, so the order of the
// blocks is their precedence. A test may rely on the ones above having failed; moving a block
// changes which gesture wins.
void GVCanvas::mouseDownR(const GVEventPtr &event) {
    GVCanvasInteraction &state = interaction();
    cleanupSnapGuides();
    dropEventSnapShape();
    if (executeCursorRectForEvent(event)) {
        cleanupSnapGuides();
        return;
    }
    const quint64 flags = modifierFlagsNow(*event);
    const bool command = flags & ns::Event::CommandKeyMask;
    const bool shift = flags & ns::Event::ShiftKeyMask;
    const bool option = flags & ns::Event::OptionKeyMask;
    const bool control = flags & ns::Event::ControlKeyMask;
    const int tool = selectedToolTag();
    GVCanvasToolOperations &operations = toolOperations();

    if (auto accessory = state.accessory; accessory && accessory->acceptsMouseDownInCanvas(this)) {
        accessory->mouseDown(event, this);
        return;
    }
    // Handled ahead of the document test below, so the ruler action starts without a document too.
    if (tool == 45) {
        performAction(actionWithEvent(event, 9));
        return;
    }
    auto document = this->document();
    if (!document) return;
    // Shift with tool 12 outside the canvas bounds sets the background to the window's fill
    // colour, or to black without a window. Inside the bounds the press goes on down the chain.
    if (tool == 12 && shift) {
        const QPointF p = canvasLocationFromGVEvent(*event);
        // Floor gives the pixel that holds the point: 12.7 becomes 12, and -0.3 becomes -1, which
        // lies outside the canvas. Truncation would turn -0.3 into 0 and count it as inside.
        const QPointF floored(std::floor(p.x()), std::floor(p.y()));
        if (!document->canvasBounds().contains(floored)) {
            setBackgroundColor(window_ ? window_->fillColor() : QColor(0, 0, 0));
            return;
        }
    }
    const auto selected = document->selectedLayersForHierarchicalInvoking();
    const auto current = document->currentLayerOrMask();
    auto clickThrough = layerToClickThroughUnderPointFromEvent(event);
    const QPointF location = canvasLocationFromGVEvent(*event);
    const QPointF floored(std::floor(location.x()), std::floor(location.y()));
    // A graphic of the current shape layer under the pointer wins over the layer that the hit
    // search found, so the press doesn't leave the shape being worked on. With highlighting on,
    // the highlighted layer is taken instead.
    if (auto shape = document->currentShapeLayer(); shape && shape != clickThrough && shape == current &&
                                                    shape->visible() &&
                                                    shape->hasGraphicUnderPoint(location)) {
        auto highlighted = highlightGraphicLayer();
        clickThrough = highlightGraphic() && highlighted ? highlighted : shape;
    }
    // A hit on a member of the selected group counts as a hit on the group. Otherwise the
    // auto-select step further down would see another layer than the current one and select the
    // member.
    if (current && current->isGroup() && tool == 16 && clickThrough &&
        current->asGroup()->containsLayer(clickThrough.get()))
        clickThrough = current;
    // With a mask as the current layer the hit is the mask too, which keeps auto-select from
    // leaving it.
    if (current && current->isMask()) clickThrough = current;

    // Tested ahead of the actions and gestures below, so a hidden layer stops these as well,
    // unless currentToolCanBeUsedOnInvisibleLayer lets the tool through.
    if (current && !current->isVisibleIncludingParentGroups() &&
        !currentToolCanBeUsedOnInvisibleLayer(current)) {
        layerInvisibleAltert();
        return;
    }
    if (current && current->isGroup() && window_ && window_->selectedToolTagIsBitmapTool()) {
        showNotificationWithString(
            QStringLiteral("Sorry, but I can't draw or erase on the selected group layer."), 2);
        return;
    }
    // Comes before the tool's own action, so Command+Control drags the layer out even while a zoom
    // or crop tool is selected.
    if (command && control && !option) {
        startDragAndDropForEvent(event);
        return;
    }
    if (auto action = makeActionWithEvent(event)) {
        performAction(action);
        return;
    }
    // Must stay ahead of the colour grab, whose test doesn't look at Control. With tool 15,
    // Option+Control ends here and Option alone goes on to the grab; tool 12 isn't in this list,
    // so it grabs in both cases.
    if (option && control && tagIn(tool, kBrushResizeTools)) {
        resizeBrushByMouseDelta(event, command);
        return;
    }
    if (option && !command && tagIn(tool, kColorGrabTools)) {
        grabTheCurrentColorUnderMouseInSelectedLayer(event);
        return;
    }
    // False means that the text tool left the press alone. It then goes on to the shape editing
    // and, further down, to the creation of a text layer.
    if (tool == 20 && textToolMouseDown(event, current)) return;
    // A press on a selected graphic or one of its knobs belongs to the shape layer. Placed before
    // the shape creation, it lets a drawing tool adjust an existing graphic instead of starting a
    // new layer.
    if (current && current->isShape() && current->visible() && current->hasSelectedGraphic() &&
        current->canUseTool(tool) &&
        (current->hasKnobOfSelectedGraphicUnderPoint(floored) || current->hasGraphicUnderPoint(floored))) {
        current->mouseDown(systemEventFor(*event), *this);
        return;
    }
    if (tool == 30) {
        // True when Option is held and none of the other three keys; further bits in the flags
        // don't matter.
        const bool onlyOption =
            (flags & (ns::Event::ShiftKeyMask | ns::Event::ControlKeyMask | ns::Event::OptionKeyMask |
                      ns::Event::CommandKeyMask)) == ns::Event::OptionKeyMask;
        // The press falls through to the layer only when a source is set, the current layer is a
        // bitmap and Option isn't the only key. So Option alone sets a new source, a plain press
        // with no source yet sets one as well, and a plain press after that reaches the bitmap
        // layer.
        if (!(operations.cloneSourceHasSourceLayer() && !onlyOption && current && current->isBitmap())) {
            operations.setupCloneSourceLocationWithEvent(this, event, current);
            return;
        }
    }
    if (tool == 47) return;
    if (current && current->isShape() && !current->canUseTool(tool)) {
        if (tagIn(tool, kShapeRefusedTools)) {
            showNotificationWithString(QStringLiteral("Shape layers can't use this tool."), 2);
            return;
        }
        // The new layer is selected before it gets the press, so this same drag already works on
        // it. When no layer can be added the press ends here.
        if (auto layer = window_ ? window_->addNewLayer() : nullptr) {
            window_->selectLayer(layer);
            layer->mouseDown(systemEventFor(*event), *this);
        }
        return;
    }
    // Only a press inside the selection moves or transforms its pixels. One outside it goes on, so
    // with tool 16 it can still move or select layers.
    if (hasSelection() && current && current->isBitmap() && (command || tool == 16) && selectionMaskLayer() &&
        selectionMaskLayer()->hitTestCanvasPoint(location)) {
        if (event->clickCount() == 2 && pref(QStringLiteral("doubleClickTransformsBitmapSelections")))
            operations.transformSelection(this);
        else
            operations.beginMovingSelectedPixelsWithMouse(this, event);
        return;
    }
    if (tagIn(tool, {10, 13, 19, 21, 24})) {
        auto shape = document->currentShapeLayer();
        if (shape && !shape->processingChainIsEmpty()) {
            showNotificationWithString(
                QStringLiteral("Apply (or hide) your processors to interact with shapes"), 2);
            return;
        }
        // A plain press inside the selection, in mode 0, moves the selection outline. Shift,
        // Option or another mode means the press is meant for a new selection gesture, even when
        // it starts inside the old one.
        const int mode = window_ ? window_->selectionMode() : 0;
        if (hasSelection() && !option && !shift && mode == 0 && selectionMaskLayer() &&
            selectionMaskLayer()->hitTestCanvasPoint(location)) {
            operations.beginMovingMarqueWithMouse(this, event);
            return;
        }
        // With a current shape layer the context needs an action of general type 1 before the
        // selection loop starts. An action that is already there is kept and only marked;
        // otherwise one named 13 is made.
        if (shape) {
            auto context = GVActionContext::currentContext();
            if (context) {
                auto action = context->currentAction();
                if (!action) {
                    action = GVAction::actionForCanvas(this, 13);
                    context->setCurrentAction(action);
                }
                action->setActionGeneralType(1);
            }
        }
        switch (tool) {
        case 10:
            operations.beginMakingBoxSelectionWithEvent(this, event, false);
            break;
        case 19:
            operations.beginMakingBoxSelectionWithEvent(this, event, true);
            break;
        case 13:
            operations.beginFreeSelectionWithEvent(this, event);
            break;
        case 21:
            operations.beginMagicWandSelectionWithEvent(this, event);
            break;
        case 24:
            operations.beginPolySelectionWithEvent(this, event);
            break;
        }
        // The selection loop has ended by now, so observers see its outcome. The notification goes
        // out even when the press changed nothing.
        updateCursors();
        ns::NotificationCenter::defaultCenter().postNotificationName(GVCanvasSelectionDidChangeNotification,
                                                                     nullptr);
        return;
    }
    const bool createsShape = selectedToolShouldCreateShapeLayer();
    // The preference makes a new layer for each press that gets this far, with Command held or
    // not. Without it, a new layer is made when the current one isn't a shape and Command is up,
    // or when the current shape has processors. A shape layer without processors takes the press
    // itself.
    if (pref(QStringLiteral("alwaysCreateNewShapeLayersForShapes")) && createsShape) {
        createShapeLayerForPress(event, tool);
        return;
    }
    if (createsShape && current && !current->isShape() && !command) {
        createShapeLayerForPress(event, tool);
        return;
    }
    if (createsShape && current && current->isShape() && !current->processingChainIsEmpty()) {
        createShapeLayerForPress(event, tool);
        return;
    }
    // Comes before the auto-select, so dragging two or more selected layers moves them together
    // even when the press lands on another layer.
    if (tool == 16 && selected.size() >= 2) {
        operations.beginMovingLayers(this, selected, event);
        return;
    }
    if (tool == 16 && clickThrough && clickThrough != current && shouldAutoSelectLayer()) {
        // With this preference, a highlighted graphic of the current shape layer keeps that layer
        // selected although another one was hit.
        if (pref(QStringLiteral("checkSelectedShapeLayerFirst")) && current && current->isShape() &&
            highlightGraphic() && highlightGraphicLayer() == current)
            clickThrough = current;
        // The pixel selection survives a change to a bitmap layer only.
        if (hasSelection() && !clickThrough->isBitmap()) clearSelection();
        if (window_) window_->selectLayer(clickThrough);
        setSurfaceNeedsDisplay();
        clickThrough->mouseDown(systemEventFor(*event), *this);
        clearHighlightGraphic();
        return;
    }
    // The notice doesn't end the press; the layer below still gets it.
    if (tool == 42 && current && !current->isShape())
        showNotificationWithString(QStringLiteral("The Path Text tool can only be used on shape layers."), 2);
    if (current) current->mouseDown(systemEventFor(*event), *this);
}

namespace {
// Both hooks live in one static object. Callers test a hook before using it, since none need be
// installed.
GVCanvasTextToolHooks &textToolHooks() {
    static GVCanvasTextToolHooks hooks;
    return hooks;
}
} // namespace

void GVSetCanvasTextToolHooks(GVCanvasTextToolHooks hooks) {
    // Replaces the whole set; nothing of an earlier one is merged in.
    textToolHooks() = std::move(hooks);
}

const GVCanvasTextToolHooks &GVCanvasTextToolHooksInstalled() {
    return textToolHooks();
}

// A text-tool press on a shape layer: to the text tool's hook when installed, else to the layer.
static void sendTextToolPressToLayer(GVCanvas &canvas, const std::shared_ptr<GVLayer> &layer,
                                     const GVEventPtr &event) {
    if (textToolHooks().create && layer->isShape())
        textToolHooks().create(canvas, layer, canvas.systemEventFor(*event));
    else
        layer->mouseDown(canvas.systemEventFor(*event), canvas);
}

// Returns true when the press is used up and false to let mouseDownR go on with it. The installed
// press hook is asked first and can take the press before any rule below applies.
bool GVCanvas::textToolMouseDown(const GVEventPtr &event, const std::shared_ptr<GVLayer> &current) {
    auto document = this->document();
    if (textToolHooks().press && textToolHooks().press(*this, current, systemEventFor(*event))) return true;
    // A press while a text area is being edited ends the editing.
    if (current && current->isShape() && current->editingGraphicIsTextAreaWithEditor()) {
        // This press does nothing else; new text needs another press.
        current->endEditing();
        return true;
    }
    // A press on a layer holding just a text area edits that text.
    auto clickThrough = layerToClickThroughUnderPointFromEvent(event);
    if (clickThrough && clickThrough->isShape() && clickThrough->holdsOnlyATextArea()) {
        if (current && current->isShape() && current->hasEditingGraphic()) {
            current->endEditing();
            // A text layer left without graphics goes.
            if (current->graphicCount() == 0)
                if (auto parent = current->parentGroup()) parent->removeLayer(current);
        }
        clearSelection();
        if (window_) window_->selectLayer(clickThrough);
        clickThrough->mouseDown(systemEventFor(*event), *this);
        return true;
    }
    // False leads to two outcomes in mouseDownR. When the current layer isn't a shape,
    // createShapeLayerForPress makes a text layer, unless Command is held; when it is one and
    // newTextLayers is off, the existing shape layer normally gets the press.
    if (!current || !current->isShape() || !pref(QStringLiteral("newTextLayers"))) return false;
    auto layer = document ? document->currentLayer() : nullptr;
    if (!layer) return false;
    const QPointF p = canvasLocationFromGVEvent(*event);
    // Inside a selected text area the press goes on to the shape editing.
    if (layer->selectedTextAreaContainsPoint(QPointF(std::floor(p.x()), std::floor(p.y())))) return false;
    if (layer->hasEditingGraphic()) layer->endEditing();
    clearSelection();
    // An empty shape layer takes the text itself, so no second one is added beside it.
    if (layer->graphicCount() == 0) {
        sendTextToolPressToLayer(*this, layer, event);
        return true;
    }
    // Every new text gets a layer of its own.
    if (auto text = window_ ? window_->addNewShapeLayer() : nullptr) {
        text->setLayerName(QStringLiteral("Text"));
        window_->selectLayer(text);
        sendTextToolPressToLayer(*this, text, event);
    }
    // True even when no layer could be added, so the press isn't offered to the shape editing
    // after the selection was cleared.
    return true;
}

// The selection is cleared even if no layer can be added, in which case the press is dropped. The
// layer is named and selected before the press reaches it, as its mouseDown runs the drag.
void GVCanvas::createShapeLayerForPress(const GVEventPtr &event, int tool) {
    clearSelection();
    auto layer = window_ ? window_->addNewShapeLayer() : nullptr;
    if (!layer) return;
    layer->setLayerName(tool == 20 ? QStringLiteral("Text") : QStringLiteral("Shape Layer"));
    window_->selectLayer(layer);
    if (tool == 20)
        sendTextToolPressToLayer(*this, layer, event);
    else
        layer->mouseDown(systemEventFor(*event), *this);
}

// ---- Actions ----

GVActionPtr GVCanvas::actionWithEvent(const GVEventPtr &event, int name) {
    auto action = GVAction::actionForCanvas(this, name);
    action->setStartingEvent(event);
    return action;
}

// Turns the tool into an action name, and null tells mouseDownR to go on. Tool 11, for example,
// gives action 4 with scrubbyZoom on and 3 with it off.
GVActionPtr GVCanvas::makeActionWithEvent(const GVEventPtr &event) {
    switch (selectedToolTag()) {
    case 11:
        return actionWithEvent(event, pref(QStringLiteral("scrubbyZoom")) ? 4 : 3);
    case 23:
        return actionWithEvent(event, 5);
    case 44:
        return actionWithEvent(event, 6);
    case 22:
        return actionWithEvent(event, 7);
    default:
        return nullptr;
    }
}

void GVCanvas::performAction(const GVActionPtr &action) {
    if (!action) return;
    GVCanvasInteraction &state = interaction();
    // Set before the operation starts, so performingAction() answers during its tracking loop. The
    // state holds the action weakly; the caller's pointer keeps it alive until this method
    // returns.
    state.performingAction = action;
    GVCanvasToolOperations &operations = toolOperations();
    switch (action->actionName()) {
    case 3:
        operations.beginZoomSelectionWithAction(action);
        break;
    case 4:
        operations.beginScrubbyZoomWithAction(action);
        break;
    case 5:
        operations.beginCroppingWithAction(action);
        break;
    case 6:
        operations.beginPerspectiveCroppingWithAction(action);
        break;
    case 7:
        operations.beginHandScrollWithAction(action);
        break;
    case 8:
        operations.beginToggleSelectedLayerFiltersVisibilityWithAction(action);
        break;
    case 9:
        // The measuring ruler tool: a new ruler at the press.
        rulerController().beginRulerPlacementOrModificationWithAction(action, this);
        break;
    default:
        break;
    }
    // Reached by unknown action names too, so the cursor regions are rebuilt after each action.
    state.performingAction.reset();
    resetCursorRects();
}

GVActionPtr GVCanvas::performingAction() const {
    // Null when no action runs or when its last owner has let it go.
    return interaction().performingAction.lock();
}

// ---- Layers and tools ----

std::shared_ptr<GVLayer> GVCanvas::layerToClickThroughUnderPointFromEvent(const GVEventPtr &event) {
    auto document = this->document();
    if (!document || !event) return nullptr;
    const auto &layers = document->baseGroup()->layers();
    // A lone layer is returned without testing the point, its visibility or its lock, so a press
    // beside its content still reaches it. Its mask is returned instead while that is the current
    // one.
    if (layers.size() == 1) {
        auto layer = layers.front();
        if (layer->mask() && document->currentLayerOrMask() == layer->mask()) return layer->mask();
        return layer;
    }
    return document->baseGroup()->firstVisibleAndUnlockedLayerUnderCanvasPoint(
        canvasLocationFromGVEvent(*event));
}

bool GVCanvas::currentToolCanBeUsedOnInvisibleLayer(const std::shared_ptr<GVLayer> &layer) const {
    const int tool = selectedToolTag();
    if (tagIn(tool, {11, 16, 23, 44})) return true;
    // Six of these eight tools are in kShapeCreatingTools, so on a bitmap layer they normally put
    // their result on a new shape layer and not on the hidden one.
    return layer && layer->isBitmap() && tagIn(tool, {1, 2, 3, 4, 20, 31, 39, 42});
}

bool GVCanvas::selectedToolShouldCreateShapeLayer() const {
    return tagIn(selectedToolTag(), kShapeCreatingTools);
}

void GVCanvas::startDragAndDropForEvent(const GVEventPtr &event) {
    auto document = this->document();
    if (!document || !document->currentLayer()) return;
    toolOperations().startDragWithLayer(this, document->currentLayer(), event);
}

void GVCanvas::cleanupQueuedEvents() {
    // Drops matching events that piled up during the tracking loop, so that they aren't delivered
    // after the press as new input.
    ns::EventTracker::shared().discardEventsMatchingMask(window(), 8);
}

// ---- The two small loops ----

void GVCanvas::grabTheCurrentColorUnderMouseInSelectedLayer(const GVEventPtr &start) {
    auto document = this->document();
    auto layer = document ? document->currentLayer() : nullptr;
    if (!layer) return;
    GVEventPtr event = start;
    // Sets the active colour at the press and again at each drag event, but not at the mouse-up. A
    // point without a colour gives full transparency.
    for (;;) {
        const QPointF p = canvasLocationFromGVEvent(*event);
        const auto color = layer->colorAtCanvasPoint(QPointF(std::floor(p.x()), std::floor(p.y())));
        if (window_) window_->setActiveColor(color.value_or(QColor(0, 0, 0, 0)));
        if (!event->systemEvent()) return; // a synthetic event samples once
        event = nextGVEventMatchingMask(68);
        if (event->type() == ns::Event::LeftMouseUp) return;
    }
}

// Only sideways movement counts. Tool 17 keeps its size in the pixelBrushSize default, the other
// tools keep theirs in the tool operations; each step is written back at once so that
// updateCursors can show it.
void GVCanvas::resizeBrushByMouseDelta(const GVEventPtr &start, bool) {
    ns::UserDefaults &defaults = ns::UserDefaults::standardUserDefaults();
    const bool pencil = selectedToolTag() == 17;
    const QPoint startPointer = QCursor::pos();
    double size =
        pencil ? defaults.doubleForKey(QStringLiteral("pixelBrushSize")) : toolOperations().brushSize();
    QPointF last = start->systemEvent() ? start->systemEvent()->locationInWindow() : QPointF();
    bool hidden = false;
    for (;;) {
        GVEventPtr event = nextGVEventMatchingMask(68);
        if (event->type() == ns::Event::LeftMouseUp) break;
        // Hidden at the first drag event, so a click without movement leaves the pointer visible.
        // The flag keeps hide and unhide paired.
        if (!hidden) {
            ns::Cursor::hide();
            hidden = true;
        }
        const QPointF at = event->systemEvent() ? event->systemEvent()->locationInWindow() : last;
        const double deltaX = at.x() - last.x();
        last = at;
        // Dividing by the zoom ties the change to canvas pixels: 20 points to the right at zoom 2
        // add 10. The lower limit applies at each step, so after a drag far past it the size grows
        // again as soon as the pointer turns back.
        size = std::max(0.01, size + deltaX / scale_);
        if (pencil)
            defaults.setDouble(float(size), QStringLiteral("pixelBrushSize"));
        else
            toolOperations().setBrushSize(size);
        updateCursors();
    }
    // The pointer goes back where the drag began; Wayland lets no program move it.
    if (QGuiApplication::platformName() != QLatin1String("wayland")) QCursor::setPos(startPointer);
    if (hidden) ns::Cursor::unhide();
}
