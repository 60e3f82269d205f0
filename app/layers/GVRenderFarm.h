#pragma once

#include "ci/CIFilter.h"
#include "ci/CIImage.h"
#include "ns/NotificationCenter.h"

#include <QRectF>
#include <memory>
#include <mutex>
#include <unordered_map>

class GVCanvasInterface;
class GVCanvasZoomFilter;
class GVDocumentInterface;
class GVLayer;
class GVRFComposite;

// Composites a document's layer tree for the screen through a tree of nodes (GVRFComposite) that cuts
// the stack into runs cached separately: the run below the active layer, the active layer alone, the
// run above it, and a node for every group that composites on its own. While the user works on the
// active layer only the nodes on its way to the root are composited again.
//
// The canvas owns the farm of its document, replaces it when the compositing changes and passes its
// dirty rectangles on. The tree is built on the first request for the screen image and never rebuilt
// in place. Each layer of the tree is linked (weakly) to the node that holds it; the farm listens to
// the layers' change announcements and invalidates that node in the changed rectangle.
//
// Made with renderFarmForDocument; used on the main thread.
class GVRenderFarm : public std::enable_shared_from_this<GVRenderFarm> {
public:
    static std::shared_ptr<GVRenderFarm>
    renderFarmForDocument(const std::shared_ptr<GVDocumentInterface> &document);
    ~GVRenderFarm();
    GVRenderFarm(const GVRenderFarm &) = delete;
    GVRenderFarm &operator=(const GVRenderFarm &) = delete;

    // Builds the tree from the document's base group, then compacts it and links layers to nodes.
    void build();
    // The composite of the whole tree at the scale (the display scale is not used), cached.
    ci::CIImagePtr screenImageAtScale(double scale, double retinaScale);
    ci::CIImagePtr compositeImage() { return screenImageAtScale(1, 1); }
    // Drops the screen image and the root's cached image.
    void clearCaches();
    // Drops the screen image; the rectangle itself is not used.
    void setCanvasNeedsDisplayInRect(const QRectF &rect);
    // Above 1 the nearest-neighbour zoom; below 1, unless the layers were scaled already, a uniform
    // scale; otherwise the image unchanged.
    ci::CIImagePtr scaleImageForScreen(const ci::CIImagePtr &image, bool imageScaledAtLayers, double scale);
    std::shared_ptr<GVCanvasInterface> canvas() const;
    void printTree();
    // Shows the composite over the canvas bounds in the debug image viewer.
    void test();

    // The node that holds the layer (or, for a group, its sub-composite node); none when not in the tree.
    std::shared_ptr<GVRFComposite> compositorForLayer(const GVLayer *layer) const;
    void setCompositorForLayer(const GVLayer *layer, const std::shared_ptr<GVRFComposite> &node);

    // ---- Accessors ----
    double lastScale() const { return lastScale_; }
    bool pastActiveLayer() const { return pastActiveLayer_; }
    void setPastActiveLayer(bool flag) { pastActiveLayer_ = flag; }
    std::shared_ptr<GVDocumentInterface> document() const { return document_.lock(); }
    std::shared_ptr<GVRFComposite> currentCompositor() const { return currentCompositor_.lock(); }
    void setCurrentCompositor(const std::shared_ptr<GVRFComposite> &node) { currentCompositor_ = node; }
    ci::CIFilterPtr backgroundCheckerFilter() const;
    void setBackgroundCheckerFilter(const ci::CIFilterPtr &filter);
    ci::CIFilterPtr backgroundCompFilter() const;
    void setBackgroundCompFilter(const ci::CIFilterPtr &filter);
    std::shared_ptr<GVCanvasZoomFilter> pixelZoomer() const;
    void setPixelZoomer(const std::shared_ptr<GVCanvasZoomFilter> &filter);
    ci::CIImagePtr screenImageCache() const;
    void setScreenImageCache(const ci::CIImagePtr &image);
    std::shared_ptr<GVRFComposite> baseComposite() const;
    void setBaseComposite(const std::shared_ptr<GVRFComposite> &node);
    std::shared_ptr<GVRFComposite> headComposite() const;
    void setHeadComposite(const std::shared_ptr<GVRFComposite> &node);
    std::shared_ptr<GVLayer> activeLayer() const { return activeLayer_.lock(); }
    void setActiveLayer(const std::shared_ptr<GVLayer> &layer) { activeLayer_ = layer; }

private:
    GVRenderFarm() = default;
    void layerDidChange(const GVLayer *layer);

    double lastScale_ = 0;
    bool pastActiveLayer_ = false;
    std::weak_ptr<GVDocumentInterface> document_;
    std::weak_ptr<GVRFComposite> currentCompositor_;
    // The atomic properties share one lock.
    mutable std::mutex propertyMutex_;
    ci::CIFilterPtr backgroundCheckerFilter_;
    ci::CIFilterPtr backgroundCompFilter_;
    std::shared_ptr<GVCanvasZoomFilter> pixelZoomer_;
    ci::CIImagePtr screenImageCache_;
    std::shared_ptr<GVRFComposite> baseComposite_;
    std::shared_ptr<GVRFComposite> headComposite_;
    std::weak_ptr<GVLayer> activeLayer_;
    std::unordered_map<const GVLayer *, std::weak_ptr<GVRFComposite>> compositors_;
    ns::ObserverToken changeObserver_;
};
