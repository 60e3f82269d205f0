/*
 * Answers a document's composited image from a tree of nodes and renders only when no cached image
 * is left. The first request builds the tree; later ones get the cache until a layer's change or a
 * new scale drops it. A change notification leads through compositors_ to the layer's node, where
 * invalidation starts; it climbs to the root and comes back here as clearCaches. The farm owns the
 * tree through its base node, while the current node and the layer links are weak.
 */
#include "layers/GVRenderFarm.h"

#include "filters/GVCanvasZoomFilter.h"
#include "foundation/GVDebug.h"
#include "layers/GVDocumentInterface.h"
#include "layers/GVGroupLayer.h"
#include "layers/GVLayer.h"
#include "layers/GVRFComposite.h"
#include "ns/UserDefaults.h"

#include <QTransform>
#include <cmath>

std::shared_ptr<GVRenderFarm>
GVRenderFarm::renderFarmForDocument(const std::shared_ptr<GVDocumentInterface> &document) {
    std::shared_ptr<GVRenderFarm> farm(new GVRenderFarm());
    farm->document_ = document;
    // The observer holds the farm weakly: a strong pointer in the callback would keep the farm
    // alive, and the destructor that removes the observer would not run.
    std::weak_ptr<GVRenderFarm> weakFarm = farm;
    farm->changeObserver_ = ns::NotificationCenter::defaultCenter().addObserverForName(
        GVLayerChangeNotification, nullptr, [weakFarm](const ns::Notification &notification) {
            if (auto farm = weakFarm.lock())
                farm->layerDidChange(static_cast<const GVLayer *>(notification.object()));
        });
    if (document) farm->setCanvasNeedsDisplayInRect(document->canvasBounds());
    return farm;
}

GVRenderFarm::~GVRenderFarm() {
    ns::NotificationCenter::defaultCenter().removeObserver(changeObserver_);
}

void GVRenderFarm::build() {
    pastActiveLayer_ = false;
    compositors_.clear();
    auto root = GVRFComposite::compositeWithRenderFarm(shared_from_this(), nullptr);
    root->setIsBase(true);
    setBaseComposite(root);
    setCurrentCompositor(root);
    auto document = this->document();
    if (auto base = document ? document->baseGroup() : nullptr) base->addToCompositorInRenderer(*this);
    // Compacting first means that layers are linked to nodes that remain in the tree. It may drop
    // the empty node that was current, in which case currentCompositor answers none after the
    // build.
    root->compact();
    root->assignCompositors();
}

ci::CIImagePtr GVRenderFarm::screenImageAtScale(double scale, double) {
    if (!baseComposite()) build();
    if (std::abs(scale - lastScale_) > 1e-6) clearCaches();
    lastScale_ = scale;
    if (!screenImageCache()) {
        const bool scaleAtLayers =
            ns::UserDefaults::standardUserDefaults().boolForKey(QStringLiteral("scaleAtLayersForDisplay"));
        // With the preference on, scale 0.5 renders the layers at 0.5 and scale 2 renders them at
        // 1; with it off they are rendered at 1. While this value stays the same, a zoom change
        // lets the nodes below the root reuse their images.
        const double layerScale = !scaleAtLayers || scale > 1 ? 1.0 : scale;
        // A node that meets a new scale calls clearCaches during this rendering. That does no harm
        // to the new image, which is stored only after the rendering returns.
        if (auto root = baseComposite())
            setScreenImageCache(root->CIImageForScreenByBlendingOntoImage(nullptr, layerScale));
    }
    return screenImageCache();
}

void GVRenderFarm::clearCaches() {
    setScreenImageCache(nullptr);
    // Only the root's image is dropped. The nodes below keep theirs, so the next request mostly
    // blends cached images again.
    if (auto root = baseComposite()) root->clearCaches();
}

void GVRenderFarm::setCanvasNeedsDisplayInRect(const QRectF &) {
    setScreenImageCache(nullptr);
}

ci::CIImagePtr GVRenderFarm::scaleImageForScreen(const ci::CIImagePtr &image, bool imageScaledAtLayers,
                                                 double scale) {
    if (!image) return image;
    if (scale > 1) {
        auto zoomer = pixelZoomer();
        if (!zoomer) {
            zoomer = std::make_shared<GVCanvasZoomFilter>();
            setPixelZoomer(zoomer);
        }
        zoomer->setValue(scale, ci::kCIInputScaleKey);
        zoomer->setValue(QVariant::fromValue(image), ci::kCIInputImageKey);
        ci::CIImagePtr output = zoomer->outputImage();
        return output ? output : image;
    }
    // Scaling here as well as at the layers would apply the factor twice: 0.5 would show as 0.25.
    if (scale < 1 && !imageScaledAtLayers)
        return image->imageByApplyingTransform(QTransform::fromScale(scale, scale));
    return image;
}

std::shared_ptr<GVCanvasInterface> GVRenderFarm::canvas() const {
    auto document = this->document();
    return document ? document->canvas() : nullptr;
}

void GVRenderFarm::printTree() {
    if (auto root = baseComposite()) root->printDescriptionAtLevel(0);
}

void GVRenderFarm::test() {
    auto document = this->document();
    // This renders at scale 1 and records it as the last scale, so a following request at another
    // scale clears the caches again.
    ci::CIImagePtr image = compositeImage();
    if (image && document) image = image->imageByCroppingToRect(document->canvasBounds());
    GVViewCIImage(image, nullptr, QStringLiteral("rf test"));
}

std::shared_ptr<GVRFComposite> GVRenderFarm::compositorForLayer(const GVLayer *layer) const {
    auto found = compositors_.find(layer);
    // The link does not keep its node alive; once the node is gone the answer is none, as for an
    // unknown layer.
    return found == compositors_.end() ? nullptr : found->second.lock();
}

void GVRenderFarm::setCompositorForLayer(const GVLayer *layer, const std::shared_ptr<GVRFComposite> &node) {
    compositors_[layer] = node;
}

// Layers without a link, such as those added after the build, are ignored here.
void GVRenderFarm::layerDidChange(const GVLayer *layer) {
    auto node = compositorForLayer(layer);
    if (!node) return;
    // A change of a rectangle names it; a change of the whole layer may also have moved it, so the
    // whole canvas is redrawn.
    QRectF rect = layer->changeRect();
    // An empty rectangle stands for the whole layer: a change of 0 by 0 on an 800 by 600 canvas
    // marks all 800 by 600. The layer's frame serves only when the document is gone.
    if (rect.width() <= 0 || rect.height() <= 0) {
        auto document = this->document();
        rect = document ? document->canvasBounds() : layer->frame();
    }
    node->setNeedsDisplayInRect(rect);
}

// ---- Atomic properties ------------------------------------------------------------------------------

ci::CIFilterPtr GVRenderFarm::backgroundCheckerFilter() const {
    std::lock_guard guard(propertyMutex_);
    return backgroundCheckerFilter_;
}
void GVRenderFarm::setBackgroundCheckerFilter(const ci::CIFilterPtr &filter) {
    std::lock_guard guard(propertyMutex_);
    backgroundCheckerFilter_ = filter;
}
ci::CIFilterPtr GVRenderFarm::backgroundCompFilter() const {
    std::lock_guard guard(propertyMutex_);
    return backgroundCompFilter_;
}
void GVRenderFarm::setBackgroundCompFilter(const ci::CIFilterPtr &filter) {
    std::lock_guard guard(propertyMutex_);
    backgroundCompFilter_ = filter;
}
std::shared_ptr<GVCanvasZoomFilter> GVRenderFarm::pixelZoomer() const {
    std::lock_guard guard(propertyMutex_);
    return pixelZoomer_;
}
void GVRenderFarm::setPixelZoomer(const std::shared_ptr<GVCanvasZoomFilter> &filter) {
    std::lock_guard guard(propertyMutex_);
    pixelZoomer_ = filter;
}
ci::CIImagePtr GVRenderFarm::screenImageCache() const {
    std::lock_guard guard(propertyMutex_);
    return screenImageCache_;
}
void GVRenderFarm::setScreenImageCache(const ci::CIImagePtr &image) {
    // The lock is not recursive, and the old image is released while it is held, so nothing run by
    // that release may call these accessors.
    std::lock_guard guard(propertyMutex_);
    screenImageCache_ = image;
}
std::shared_ptr<GVRFComposite> GVRenderFarm::baseComposite() const {
    std::lock_guard guard(propertyMutex_);
    return baseComposite_;
}
void GVRenderFarm::setBaseComposite(const std::shared_ptr<GVRFComposite> &node) {
    // Replacing the base node gives up the farm's hold on the old tree, whose nodes hang from that
    // root.
    std::lock_guard guard(propertyMutex_);
    baseComposite_ = node;
}
std::shared_ptr<GVRFComposite> GVRenderFarm::headComposite() const {
    std::lock_guard guard(propertyMutex_);
    return headComposite_;
}
void GVRenderFarm::setHeadComposite(const std::shared_ptr<GVRFComposite> &node) {
    std::lock_guard guard(propertyMutex_);
    headComposite_ = node;
}
