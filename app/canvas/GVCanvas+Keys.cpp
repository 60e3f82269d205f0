// The canvas's key road and the actions it forwards to layers. A key travels to the zoom keys, the
// accessory, the erase-with-brush key, the tool switcher, quick mask, the canvas's own keys (pan,
// filters, delete, polygon selection, nudges), the selected layers and finally the window.

#include "canvas/GVCanvas.h"

#include "canvas/GVAction.h"
#include "canvas/GVCanvasAccessory.h"
#include "canvas/GVCanvasInteraction.h"
#include "canvas/GVCanvasToolOperations.h"
#include "canvas/GVCanvasWindowInterface.h"
#include "document/GVActionContext.h"
#include "document/GVDocument.h"
#include "foundation/KLNSMenuAdditions.h"
#include "layers/GVBitmapLayer.h"
#include "layers/GVGroupLayer.h"
#include "layers/GVSelectionMask.h"
#include "ns/Log.h"
#include "ns/UserDefaults.h"

#include <QApplication>
#include <QKeyEvent>

namespace {

bool eraseWithBrush = false;

bool isEraseWithBrushKey(quint16 keyCode, const QString &ch) {
    return (keyCode == 50 && ch == QStringLiteral("`")) || (keyCode == 10 && ch == QStringLiteral("/"));
}

quint64 deviceIndependent(quint64 flags) {
    return flags & ns::Event::DeviceIndependentFlagsMask;
}

// The actions the canvas relays to its layers (the layers' own commands and the flips). Pasting is
// the window's and never relayed.
const QStringList &forwardedActions() {
    static const QStringList actions = {
        QStringLiteral("flipHorizontal:"), QStringLiteral("flipVertical:"), QStringLiteral("rotateLeft:"),
        QStringLiteral("rotateRight:"),    QStringLiteral("copy:"),         QStringLiteral("cut:"),
        QStringLiteral("delete:"),         QStringLiteral("selectAll:"),    QStringLiteral("fillSelection:"),
        QStringLiteral("trim:"),           QStringLiteral("moveUp:"),       QStringLiteral("moveDown:"),
        QStringLiteral("moveLeft:"),       QStringLiteral("moveRight:"),    QStringLiteral("commandEnter:"),
    };
    return actions;
}

} // namespace

// The stacking and duplication of a shape layer's selected graphics, relayed as well.
const QStringList &GVCanvas::relayedShapeActions() {
    static const QStringList actions = {
        QStringLiteral("bringToFront:"),
        QStringLiteral("bringForward:"),
        QStringLiteral("sendBackwards:"),
        QStringLiteral("sendToBack:"),
        QStringLiteral("duplicateSelectedShapes:"),
        // A selected shape's outline turned into a text along it (Shape > Convert to Path Text).
        QStringLiteral("convertSelectedShapeToBezierText:"),
        // Aligning, sizing and combining the selection (the shape palette's buttons send them too).
        QStringLiteral("alignLeftEdges:"),
        QStringLiteral("alignRightEdges:"),
        QStringLiteral("alignTopEdges:"),
        QStringLiteral("alignBottomEdges:"),
        QStringLiteral("alignHorizontalCenters:"),
        QStringLiteral("alignVerticalCenters:"),
        QStringLiteral("makeSameWidth:"),
        QStringLiteral("makeSameHeight:"),
        QStringLiteral("makeNaturalSize:"),
        QStringLiteral("addRulersAtShapeMidpoints:"),
        QStringLiteral("applyBorderAroundCanvas:"),
        QStringLiteral("unionSelectedShapesAction:"),
        QStringLiteral("intersectSelectedShapesAction:"),
        QStringLiteral("differenceSelectedShapesAction:"),
        QStringLiteral("divideSelectedShapesAction:"),
        QStringLiteral("xorSelectedShapesAction:"),
        // Spacing the selection evenly (three graphics or more).
        QStringLiteral("horizontalDistributeBounds:"),
        QStringLiteral("horizontalDistributeByCenter:"),
        QStringLiteral("horizontalDistributeByLeftEdge:"),
        QStringLiteral("horizontalDistributeByRightEdge:"),
        QStringLiteral("verticalDistributeBounds:"),
        QStringLiteral("verticalDistributeByCenter:"),
        QStringLiteral("verticalDistributeByTopEdge:"),
        QStringLiteral("verticalDistributeByBottomEdge:"),
        // Underlining the selected text graphics (the text palette's underline button when no text
        // is edited in place).
        QStringLiteral("underline:"),
        // The quick-process panel over the current shape layer.
        QStringLiteral("showQuickProcessPanel:"),
        // The path and anchor commands of the Shape menu over the selected graphics.
        QStringLiteral("convertSelectedShapeToBezier:"),
        QStringLiteral("reversePathsForSelectedShapes:"),
        QStringLiteral("simplifyPathsForSelectedShapes:"),
        QStringLiteral("smoothPathsForSelectedShapes:"),
        QStringLiteral("outlinePathsForSelectedShapes:"),
        QStringLiteral("closePathAction:"),
        QStringLiteral("openPathAction:"),
        QStringLiteral("addAnchorsAction:"),
        QStringLiteral("resetAllBezierAnchors:"),
        QStringLiteral("pixelAlignAllBezierAnchors:"),
        QStringLiteral("halfPixelAlignAllBezierAnchors:"),
        QStringLiteral("toggleCircleBoxedText:"),
        QStringLiteral("toggleCircleTextInverted:"),
        // The font manager's trait and font requests over the selected text graphics.
        QStringLiteral("changeFont:"),
    };
    return actions;
}

namespace {

bool isForwarded(const QString &action) {
    // Repair and model fill of the selection, which the machine-learning folder registers on the layers.
    static const QStringList repairActions = {QStringLiteral("repairSelection:"),
                                              QStringLiteral("generativeFillSelection:")};
    return forwardedActions().contains(action) || GVCanvas::relayedShapeActions().contains(action) ||
           repairActions.contains(action);
}

} // namespace

bool GVCanvas::shouldEraseWithBrush() {
    return eraseWithBrush;
}

void GVCanvas::keyPressEvent(QKeyEvent *qevent) {
    auto event = std::make_shared<GVEvent>(ns::Event::fromQt(qevent, this));
    // A modifier key alone is a change of the modifier flags.
    if (event->type() == ns::Event::FlagsChanged) return flagsChanged(event);
    keyDown(event);
}

void GVCanvas::keyReleaseEvent(QKeyEvent *qevent) {
    auto event = std::make_shared<GVEvent>(ns::Event::fromQt(qevent, this));
    if (event->type() == ns::Event::FlagsChanged) return flagsChanged(event);
    keyUp(event);
}

void GVCanvas::keyDown(const GVEventPtr &event) {
    auto context = GVActionContext::push();
    context->setIsInKeyDown(true);
    keyDownR(event);
    GVActionContext::pop();
}

void GVCanvas::keyUp(const GVEventPtr &event) {
    if (isEraseWithBrushKey(event->keyCode(), event->characters())) eraseWithBrush = false;
}

void GVCanvas::keyDownR(const GVEventPtr &event) {
    const quint64 flags = event->modifierFlags();
    const quint16 kc = event->keyCode();
    const QString characters = event->charactersIgnoringModifiers().toLower();
    if (ns::UserDefaults::standardUserDefaults().boolForKey(QStringLiteral("printKeyPresses"))) {
        ns::log(QStringLiteral("[event modifierFlags]: %1").arg(flags));
        ns::log(QStringLiteral("[event characters]: '%1'").arg(event->characters()));
        ns::log(QStringLiteral("[event keyCode]: %1").arg(kc));
    }
    if (deviceIndependent(flags) == 0x880000) {
        if (kc == 106 || kc == 113) {
            const double step = scale_ < 1 ? 0.05 : 0.5;
            setScale(kc == 106 ? scale_ + step : scale_ - step);
            return;
        }
        if (kc == 105 || kc == 103) {
            rotateWithEvent(event);
            return;
        }
    }
    // The arrows carry no characters here; an accessory takes them all the same.
    if (characters.isEmpty() && kc >= 123 && kc <= 126)
        if (auto accessory = interaction().accessory; accessory && accessory->keyDown(event, this)) return;
    // The arrows nudge the selection: its pixels with the Move tool or Command, else its outline.
    if (characters.isEmpty() && kc >= 123 && kc <= 126 && hasSelection() && document()) {
        GVCanvasToolOperations &operations = toolOperations();
        const int tool = selectedToolTag();
        if ((tool == 16 || (flags & ns::Event::CommandKeyMask)) &&
            operations.nudgeSelectionWithEvent(this, event))
            return;
        if (tool != 16 && operations.nudgeMarqueWithEvent(this, event)) return;
    }
    // Without a canvas selection the arrows go to the selected layers (a shape layer nudges its graphics).
    if (characters.isEmpty() && kc >= 123 && kc <= 126 && !(flags & ns::Event::CommandKeyMask))
        if (auto document = this->document()) {
            bool taken = false;
            const ns::Event system = systemEventFor(*event);
            for (const auto &layer : document->selectedLayersForHierarchicalInvoking())
                taken = layer->keyDownInCanvasWithEvent(system) || taken;
            if (taken) return;
        }
    if (characters.isEmpty()) return;
    // The whole character: a key whose character lies beyond 8 bits is no digit, tab or escape.
    const QChar ch = characters.at(0);
    GVCanvasInteraction &state = interaction();
    if (auto accessory = state.accessory; accessory && accessory->keyDown(event, this)) return;
    if (isEraseWithBrushKey(kc, QString(ch))) {
        eraseWithBrush = true;
        return;
    }
    const bool command = flags & ns::Event::CommandKeyMask;
    const bool onlyCommand = deviceIndependent(flags) == ns::Event::CommandKeyMask;
    if (!command && window_ && window_->toolSwitcherKeyDown(event)) return;
    if (ch == QLatin1Char('q')) {
        toggleQuickMask();
        return;
    }
    auto document = this->document();
    if (!document) return;
    auto current = document->currentLayer();
    if (current && !current->visible()) {
        const bool allowed =
            QStringLiteral("bdgvxz \t").contains(ch) || kc == 48 || kc == 53 || (kc == 51 && onlyCommand);
        if (!allowed && !layerInvisibleAltert()) return;
    }
    GVCanvasToolOperations &operations = toolOperations();
    if (ch == QLatin1Char('\\')) {
        performAction(actionWithEvent(event, 8));
        return;
    }
    if (ch == QLatin1Char(' ')) {
        showNotificationWithString(QStringLiteral("Pan"), 2);
        performAction(actionWithEvent(event, 7));
        return;
    }
    if (kc == 117 || kc == 51) {
        const auto selected = document->selectedLayers();
        if (onlyCommand) {
            if (selected.size() == 1 && selected[0]->mask() &&
                document->currentLayerOrMask() == selected[0]->mask())
                selected[0]->setMask(nullptr);
            else if (window_)
                window_->removeSelectedLayers();
        } else {
            for (const auto &layer : document->selectedLayersForHierarchicalInvoking())
                layer->deleteAction();
        }
        return;
    }
    if (operations.inPolySelection(this)) {
        if (kc == 76 || kc == 36) {
            operations.commitPolySelection(this);
            return;
        }
        if (kc == 53 || ch == QLatin1Char('.')) {
            operations.clearPolySelection(this);
            checkAndClearSelectionIfEmpty();
            return;
        }
    }
    const int tool = selectedToolTag();
    if (hasSelection()) {
        if (kc == 76 || kc == 36) {
            auto layer = document->currentLayerOrMask();
            auto bitmap = layer ? std::dynamic_pointer_cast<GVBitmapLayer>(layer) : nullptr;
            if (bitmap && bitmap->floatImage()) {
                clearSelection();
                return;
            }
        }
        if ((tool == 16 || command) && operations.nudgeSelectionWithEvent(this, event)) return;
        if (tool != 16 && operations.nudgeMarqueWithEvent(this, event)) return;
    }
    if (kc == 36 && deviceIndependent(flags) == ns::Event::OptionKeyMask) {
        if (window_) window_->beginEditingNameForLayer(current);
        return;
    }
    if (!command) {
        bool taken = false;
        const ns::Event system = systemEventFor(*event);
        for (const auto &layer : document->selectedLayersForHierarchicalInvoking())
            taken = layer->keyDownInCanvasWithEvent(system) || taken;
        if (taken) return;
        if (window_ && window_->keyDownInCanvas(event, this)) return;
    }
    if (onlyCommand && event->characters().startsWith(QLatin1Char('=')) &&
        event->charactersIgnoringModifiers().startsWith(QLatin1Char(']'))) {
        if (ns::MenuItem *item = menuItemWithAction(QStringLiteral("zoomIn:"))) klPerformAction(item);
        return;
    }
    if (window_) window_->performKeyEquivalent(event);
}

void GVCanvas::rotateWithEvent(const GVEventPtr &event) {
    if (auto accessory = interaction().accessory) accessory->rotateWithEvent(event, this);
}

void GVCanvas::cancelOperation() {
    if (ns::UserDefaults::standardUserDefaults().boolForKey(QStringLiteral("escapeToMoveTool")) && window_)
        window_->selectToolWithTag(16);
}

void GVCanvas::insertText(const QString &) {
    QApplication::beep();
}

void GVCanvas::deleteForward(const GVEventPtr &) {
    auto document = this->document();
    if (auto layer = document ? document->currentLayerOrMask() : nullptr) layer->deleteAction();
}

// ---- Forwarding actions to layers ----

std::vector<std::shared_ptr<GVLayer>> GVCanvas::layersForForwardedAction() const {
    auto document = this->document();
    if (!document) return {};
    auto layers = document->selectedLayersForHierarchicalInvoking();
    if (layers.empty())
        if (auto current = document->currentLayer()) layers.push_back(current);
    return layers;
}

bool GVCanvas::relaysActionToLayers(const QString &action) const {
    if (!isForwarded(action)) return false;
    for (const auto &layer : layersForForwardedAction())
        if (layer->respondsToCanvasAction(action)) return true;
    return false;
}

bool GVCanvas::forwardActionToLayers(const QString &action) {
    bool handled = false;
    if (isForwarded(action)) {
        for (const auto &layer : layersForForwardedAction()) {
            if (layer->respondsToCanvasAction(action)) {
                layer->performCanvasAction(action);
                handled = true;
            } else {
                ns::log(
                    QStringLiteral("Error.  %1 does not respond to '%2'").arg(layer->layerName(), action));
            }
        }
    }
    if (!handled) {
        // Nothing understood it at the time of the call: a beep rather than a failure.
        QApplication::beep();
        return false;
    }
    // The selection flips with the pixels.
    if (hasSelection() &&
        (action == QLatin1String("flipHorizontal:") || action == QLatin1String("flipVertical:")))
        if (auto mask = selectionMaskLayer()) mask->performCanvasAction(action);
    return true;
}

bool GVCanvas::invokeStringSelectorForLayers(const QString &action) {
    return forwardActionToLayers(action);
}
