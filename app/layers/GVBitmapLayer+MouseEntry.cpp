// A press on a bitmap layer: the tool the palette has selected decides which operation runs. The
// operations of this folder (move, paint bucket, gradient, instant alpha) are called directly; the
// painting brushes, repair and generative fill are registered by their subsystems at start-up and a
// tag without a registered operation does nothing. Every operation tracks the mouse until its release.

#include "foundation/GVAlertPanels.h"
#include "foundation/GVGeometry.h"
#include "foundation/KLLocalizedString.h"
#include "layers/GVBitmapLayer.h"
#include "layers/GVBitmapLayerTools.h"
#include "layers/GVDocumentInterface.h"
#include "layers/GVLayerCanvasServices.h"
#include "ns/Dispatch.h"

#include <algorithm>
#include <map>
#include <mutex>

namespace {

// Tool tags of the palette.
constexpr int kMoveTool = 16;
constexpr int kPaintBucketTool = 12;
constexpr int kGradientTool = 14;
constexpr int kInstantAlphaTool = 32;
// The painting tools of the brush engine (brush, eraser, smudge, dodge, burn, blur, sharpen, red eye,
// clone, pencil): they run only while the preference "velocityBrush" is on.
constexpr int kBrushEngineTools[] = {26, 15, 27, 28, 29, 37, 38, 36, 30, 17};

std::mutex entriesMutex;
std::map<int, GVBitmapLayer::ToolEntry> &toolEntries() {
    static std::map<int, GVBitmapLayer::ToolEntry> entries;
    return entries;
}

} // namespace

void GVBitmapLayer::registerToolEntry(int tag, ToolEntry entry) {
    std::lock_guard lock(entriesMutex);
    if (entry)
        toolEntries()[tag] = std::move(entry);
    else
        toolEntries().erase(tag);
}

GVBitmapLayer::ToolEntry GVBitmapLayer::toolEntryForTag(int tag) {
    std::lock_guard lock(entriesMutex);
    const auto found = toolEntries().find(tag);
    return found == toolEntries().end() ? ToolEntry() : found->second;
}

QPointF GVBitmapLayer::flooredLayerPointFromEvent(const ns::Event &event,
                                                  const GVLayerCanvasServices &services) const {
    return flooredLayerPointFromCanvasPoint(services.canvasPointForEvent(event));
}

void GVBitmapLayer::mouseDown(const ns::Event &event, GVLayerCanvasServices &tools) {
    if (checkIfLockedAndStopIfUnlockDeclined()) return;
    const int tag = tools.selectedToolTag();
    const quint64 flags = event.modifierFlags();
    const bool command = flags & ns::Event::CommandKeyMask;
    const bool option = flags & ns::Event::OptionKeyMask;

    if (tag == kMoveTool && event.clickCount() == 2 &&
        GVBitmapLayerTools::boolPreference(QStringLiteral("doubleClickTransformsBitmapSelections"), true)) {
        tools.transformSelection(2);
        return;
    }
    if (tag == kMoveTool || (command && !option)) {
        beginMovingImageWithMouse(event, tools);
        return;
    }
    switch (tag) {
    case kPaintBucketTool:
        placeFloatImageAndDestroyCache(true);
        // The layer grows to cover the canvas first, so that the fill can reach every visible pixel.
        commitDelta();
        floodFillAtPoint(flooredLayerPointFromEvent(event, tools), &event);
        return;
    case kGradientTool:
        makeGradientWithEvent(event, tools);
        return;
    case kInstantAlphaTool:
        beginInstantAlphaWithEvent(event, tools);
        return;
    default:
        break;
    }
    if (std::find(std::begin(kBrushEngineTools), std::end(kBrushEngineTools), tag) !=
            std::end(kBrushEngineTools) &&
        !GVBitmapLayerTools::boolPreference(QStringLiteral("velocityBrush"), true))
        return;
    if (ToolEntry entry = toolEntryForTag(tag)) entry(*this, event, tools);
}

bool GVBitmapLayer::warnAboutMultipleLayersSelected(const QString &message) {
    auto document = this->document();
    if (!document || document->selectedLayerIDs().size() < 2) return true;
    GVRunAlertPanel(KLLocalizedString("Multiple layers selected"), message, KLLocalizedString("OK"));
    return false;
}

void GVBitmapLayer::brushingMachineDidFinishBrushingWithUpdateRect(const QRectF &canvasRect) {
    const std::weak_ptr<GVLayer> weak = weak_from_this();
    ns::dispatchAsyncMainInline([weak, canvasRect] {
        if (auto layer = weak.lock()) layer->setCanvasNeedsDisplayInRect(canvasRect);
    });
}

void GVBitmapLayer::commitToolResult(const ci::CIImagePtr &result, const QRectF &changed,
                                     const QString &name) {
    const QPointF origin = translateCanvasPointToLayerPoint(QPointF(0, 0));
    const QRectF dirty = GVIntegralRect(changed).intersected(bounds());
    if (dirty.isEmpty()) return;
    drawableAccumulator()->setImage(result->imageByTranslating(origin.x(), origin.y()), dirty);
    // Named before the commit: the commit's undo step is the one the name belongs to.
    setActionName(name);
    commitFrameOfDrawableAccumulator(dirty, name);
}
