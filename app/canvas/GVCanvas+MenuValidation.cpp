// The canvas's menu validation: the selection, transform and processing commands enabled, disabled
// and retitled with the running accessory in mind, and the commands that delete everything of a layer
// and apply a shape processor to the selected graphics. What shape layers, processors and the
// segmentation model answer comes through ProcessingHooks; until their folders install them the
// answers are neutral (no graphics, no processors, no model).

#include "canvas/GVCanvas.h"

#include "canvas/GVCanvasAccessory.h"
#include "document/GVDocument.h"
#include "foundation/GVNamedResources.h"
#include "layers/GVGroupLayer.h"
#include "layers/GVLayer.h"
#include "ns/Menu.h"

#include <QIcon>
#include <set>

namespace {

// Without the hook a layer counts as having one selected graphic at most. Commands that need two
// or three, such as aligning and distributing, then stay disabled, while delete: still works with
// the fallback answer of 1.
int selectedGraphicCount(GVLayer &layer) {
    if (auto &count = GVCanvas::processingHooks().selectedGraphicCount) return count(layer);
    return layer.hasSelectedGraphic() ? 1 : 0;
}

// Looks through all layers under the base group, not just the current one, and stops at the first
// with a selected graphic.
bool anyLayerHasGraphicSelection(GVDocument &document) {
    if (!document.baseGroup()) return false;
    for (const auto &layer : document.baseGroup()->allLayers())
        if (layer && layer->hasSelectedGraphic()) return true;
    return false;
}

} // namespace

// One set of hooks serves all canvases. It is returned by reference so installers can assign to
// it, and being a function-local static it exists from the first call, however early that comes.
GVCanvas::ProcessingHooks &GVCanvas::processingHooks() {
    static ProcessingHooks hooks;
    return hooks;
}

// Returns whether the item is enabled, and may change its title, state or image on the way, even
// when the answer is false. The order matters: a running accessory can refuse first, then the
// hooks set title and state, then the first matching action decides, and the current layer is
// asked last.
bool GVCanvas::validateMenuItem(ns::MenuItem *item) {
    if (!item) return false;
    const QString action = item->actionName();
    auto document = this->document();
    const auto current = document ? document->currentLayer() : nullptr;
    const auto accessory = currentAccessory();
    const bool selection = hasSelection();
    auto is = [&action](const char *name) { return action == QLatin1String(name); };

    // While an accessory runs the selection commands wait for it (Select All stays for the crop).
    if (accessory) {
        // This must come before the set below, which contains selectAll: and would refuse it.
        if (accessory->isCropAccessory() && is("selectAll:")) return true;
        static const std::set<QString> waiting = {QStringLiteral("makeNewLayerFromSubjectAction:"),
                                                  QStringLiteral("clearSelection:"),
                                                  QStringLiteral("toggleHideSelection:"),
                                                  QStringLiteral("selectSubjectFromCurrentBitmapLayer:"),
                                                  QStringLiteral("maskSubject:"),
                                                  QStringLiteral("makeSelectionFromLayer:"),
                                                  QStringLiteral("convertSelectionToShape:"),
                                                  QStringLiteral("strokeSelection:"),
                                                  QStringLiteral("invertSelection:"),
                                                  QStringLiteral("selectAll:"),
                                                  QStringLiteral("constrainSelection:"),
                                                  QStringLiteral("toggleQuickMask:")};
        // Leaving here skips the retitling further down, so a waiting item keeps the title it had
        // before the accessory started.
        if (waiting.count(action)) return false;
    }

    // The current layer decides what it implements; everything else is enabled.
    auto defaultRule = [&]() {
        // A layer that doesn't respond to the action has no say in it, so the item stays enabled,
        // as it does without a current layer.
        if (current && current->respondsToCanvasAction(action)) return current->validateMenuItem(action);
        return true;
    };
    const bool bitmap = current && current->isBitmap();
    // An empty string from the hook leaves the title alone. A branch below that sets its own title
    // runs later and wins.
    if (const auto &title = processingHooks().menuItemTitle; title && current)
        if (const QString named = title(*current, action); !named.isEmpty()) item->setTitle(named);
    // A negative answer means no opinion, while 0 is a real state and is written to the item.
    if (const auto &state = processingHooks().menuItemState; state && current)
        if (const int mark = state(*current, action); mark >= 0) item->setState(mark);

    if (is("callProcessFilter:")) {
        const QVariant processor = item->representedObject();
        auto &hooks = processingHooks();
        // Shape creators are enabled without a shape layer, because callProcessFilter can have one
        // made. Other processors need a current shape layer and a validator hook that agrees.
        if (hooks.isShapeCreatorProcessor && hooks.isShapeCreatorProcessor(processor)) return true;
        auto shape = document ? document->currentShapeLayer() : nullptr;
        return shape && hooks.validateProcessorItem && hooks.validateProcessorItem(processor, item, *shape);
    }
    if (is("textStyleAction:")) return current && current->isShape() && current->validateMenuItem(action);
    if (is("beginLayerOffset:")) return !accessory && bitmap;
    if (is("toggleQuickMask:")) {
        item->setTitle(inQuickMask() ? tr("Exit Quick Mask") : tr("Quick Mask"));
        return true;
    }
    if (is("convertSelectionToShape:") || is("strokeSelection:")) return selection;
    // The tag picks the variant: 1 is perspective, 2 is scale and rotate, and others get the plain
    // rule. While a variant's own accessory runs, its item turns into the Apply command and stays
    // available; with a different accessory running it is disabled.
    if (is("transformSelection:")) {
        const auto hook = scaleAndRotateAccessoryHook();
        const bool scaleAndRotate = accessory && hook && hook(this);
        // The scale and rotate accessory is excluded explicitly, so that one running accessory
        // can't turn both items into Apply.
        const bool keystone = accessory && accessory->isTransformAccessory() && !scaleAndRotate;
        if (item->tag() == 1) {
            item->setTitle(keystone ? tr("Apply Perspective Transform") : tr("Perspective Transform"));
            return (!accessory || keystone) && bitmap;
        }
        if (item->tag() == 2) {
            item->setTitle(scaleAndRotate ? tr("Apply Scale and Rotate") : tr("Scale and Rotate"));
            // Groups are accepted here, unlike for the perspective transform, which needs a bitmap
            // layer.
            return (!accessory || scaleAndRotate) && current && (current->isBitmap() || current->isGroup());
        }
        return !accessory && bitmap;
    }
    if (is("makeNaturalSize:")) {
        auto &hook = processingHooks().someSelectedGraphicHasNaturalSize;
        return current && hook && hook(*current);
    }
    if (is("delete:") || is("bringToFront:") || is("sendToBack:") || is("cut:")) {
        // On a bitmap layer these commands work on the canvas selection, on other layers on the
        // selected graphics, so each kind has its own test.
        if (bitmap) return selection;
        return current && selectedGraphicCount(*current) > 0;
    }
    static const std::set<QString> arranging = {
        QStringLiteral("alignLeftEdges:"),         QStringLiteral("alignRightEdges:"),
        QStringLiteral("alignTopEdges:"),          QStringLiteral("alignBottomEdges:"),
        QStringLiteral("alignHorizontalCenters:"), QStringLiteral("alignVerticalCenters:"),
        QStringLiteral("makeSameWidth:"),          QStringLiteral("makeSameHeight:")};
    // Aligning and matching sizes need a second graphic to relate to: with one selected the count
    // is 1 and the item is disabled.
    if (arranging.count(action)) return current && selectedGraphicCount(*current) >= 2;
    static const std::set<QString> distributing = {
        QStringLiteral("horizontalDistributeBounds:"),     QStringLiteral("horizontalDistributeByCenter:"),
        QStringLiteral("horizontalDistributeByLeftEdge:"), QStringLiteral("horizontalDistributeByRightEdge:"),
        QStringLiteral("verticalDistributeBounds:"),       QStringLiteral("verticalDistributeByCenter:"),
        QStringLiteral("verticalDistributeByTopEdge:"),    QStringLiteral("verticalDistributeByBottomEdge:")};
    if (distributing.count(action)) return current && selectedGraphicCount(*current) >= 3;
    if (is("invertSelection:")) {
        auto shape = document ? document->currentShapeLayer() : nullptr;
        return (shape && selectedGraphicCount(*shape) > 0) || selection || inQuickMask();
    }
    if (is("clearSelection:")) {
        // A selected graphic in a layer that isn't current is enough to enable the command, as is
        // a canvas selection.
        if ((document && anyLayerHasGraphicSelection(*document)) || selection) return true;
        return current && selectedGraphicCount(*current) > 0 ? defaultRule() : false;
    }
    if (is("toggleHideSelection:")) {
        item->setTitle(hideSelection() ? tr("Show Selection") : tr("Hide Selection"));
        // The conditional binds more loosely than ||, so even with a canvas selection the default
        // rule still has the last word; with nothing selected the answer is false.
        return selection || (current && selectedGraphicCount(*current) > 0) ? defaultRule() : false;
    }
    if (is("toggleRuler:")) {
        item->setTitle(rulersVisible() ? tr("Hide Rulers") : tr("Show Rulers"));
        return defaultRule();
    }
    if (is("makeSelectionFromLayer:")) {
        // The mode is read from the keyboard flags and the palette at validation time, so the
        // title names the mode in force at that moment.
        switch (selectionModeFromKeyboardFlagsAndPalette()) {
        case 1:
            item->setTitle(tr("Add to Selection Using Layer"));
            break;
        case 2:
            item->setTitle(tr("Subtract from Selection Using Layer"));
            break;
        case 3:
            item->setTitle(tr("Make Intersect Selection Using Layer"));
            break;
        default:
            item->setTitle(tr("Make Selection from Layer"));
            break;
        }
        return defaultRule();
    }
    if (is("reselectAction:")) return lastSelection() != nullptr;
    if (is("rotateRight:")) {
        // The selection changes only the wording; whether the item is enabled comes from the
        // default rule.
        item->setTitle(selection ? tr("Rotate Selection 90° Clockwise") : tr("Rotate Layer 90° Clockwise"));
        return defaultRule();
    }
    if (is("rotateLeft:")) {
        item->setTitle(selection ? tr("Rotate Selection 90° Counterclockwise")
                                 : tr("Rotate Layer 90° Counterclockwise"));
        return defaultRule();
    }
    if (is("toggleVSync:")) {
        item->setState(displaySyncEnabled() ? ns::MenuItem::OnState : ns::MenuItem::OffState);
        return defaultRule();
    }
    if (is("makeNewLayerFromSubjectAction:") || is("selectSubjectFromCurrentBitmapLayer:") ||
        is("maskSubject:")) {
        auto &model = processingHooks().hasImageSegmentModel;
        // The download badge tells that the model is fetched on first use.
        item->setImage(model && model() ? QIcon()
                                        : QIcon(GVImageNamed(QStringLiteral("arrow-down-circle-fill"))));
        // A missing model changes only the badge. The item stays enabled on a bitmap layer, and
        // without the hook the model counts as missing.
        return bitmap;
    }
    return defaultRule();
}

// Works on the mask when that is what is being edited, otherwise on the layer. Everything is
// selected first because the delete follows the selection. The editing hook then gets the current
// layer itself, not the mask.
void GVCanvas::deleteAll(QObject *) {
    auto document = this->document();
    auto layer = document ? document->currentLayerOrMask() : nullptr;
    if (!layer) return;
    layer->selectAll();
    layer->deleteAction();
    if (auto current = document->currentLayer())
        if (auto &end = processingHooks().endGraphicEditing) end(*current);
}

// Picks the layer a processor will change. With 2 of 5 graphics selected, the hook makes a new
// layer from those 2 and the processor leaves the rest alone; with none or all 5 selected the
// current shape layer is used as it is. If the hook is absent or returns null, the current shape
// layer is used too.
std::shared_ptr<GVLayer> GVCanvas::getShapeLayerForProcessing() {
    auto document = this->document();
    if (!document) return nullptr;
    auto &hooks = processingHooks();
    auto shape = document->currentShapeLayer();
    if (shape && selectedGraphicCount(*shape) > 0 &&
        !(hooks.allGraphicsSelected && hooks.allGraphicsSelected(*shape)))
        if (hooks.newShapeLayerFromSelectionShouldCut)
            if (auto made = hooks.newShapeLayerFromSelectionShouldCut(*document)) shape = made;
    // With no shape layer to work on, one is added and selected, so it becomes the target of later
    // commands. The result is still null if the hook is missing or fails.
    if (!shape && hooks.addNewShapeLayer) {
        shape = hooks.addNewShapeLayer(*document);
        if (shape) document->selectLayer(shape);
    }
    return shape;
}

// The sender may be a menu item or any other object carrying a representedObject property. A null
// sender gives an empty path, which is still passed to the hook.
void GVCanvas::textStyleAction(QObject *sender) {
    auto *item = qobject_cast<ns::MenuItem *>(sender);
    const QString path =
        (item ? item->representedObject() : (sender ? sender->property("representedObject") : QVariant()))
            .toString();
    auto document = this->document();
    auto current = document ? document->currentLayer() : nullptr;
    if (current && processingHooks().applyTextStyleFile) processingHooks().applyTextStyleFile(*current, path);
}

void GVCanvas::callProcessFilter(QObject *sender) {
    auto *item = qobject_cast<ns::MenuItem *>(sender);
    const QVariant processor =
        item ? item->representedObject() : (sender ? sender->property("representedObject") : QVariant());
    // This can add or split a layer, so it runs only once the command is carried out, not during
    // validation. The processor is applied before the palette is shown for the same layer.
    auto shape = getShapeLayerForProcessing();
    if (!shape) return;
    auto &hooks = processingHooks();
    if (hooks.applyProcessor) hooks.applyProcessor(*shape, processor);
    if (hooks.showProcessorPalette) hooks.showProcessorPalette(*shape);
}
