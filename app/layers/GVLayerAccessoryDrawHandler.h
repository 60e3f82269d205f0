#pragma once

#include "ci/CIImage.h"

class GVLayer;

// The on-canvas operation that draws a layer while it runs (a crop, a transform, an offset): the
// layer asks it for the image to show in place of its pixels, passes its linked mask through it,
// and the selection mask draws through its image transform. The canvas's accessories implement it;
// the layer holds it weakly, so an operation that ends stops drawing. Main thread.
class GVLayerAccessoryDrawHandler {
public:
    virtual ~GVLayerAccessoryDrawHandler() = default;
    // While YES the layer shows imageForLayerPreview instead of its pixels.
    virtual bool providesLayerPreview() const { return false; }
    // The image the layer shows (canvas coordinates); none lets the layer show its own image.
    virtual ci::CIImagePtr imageForLayerPreview(GVLayer &) { return nullptr; }
    // The layer's linked, enabled mask image as the operation shows it.
    virtual ci::CIImagePtr transformMaskForLayerPreview(const ci::CIImagePtr &mask, GVLayer &) {
        return mask;
    }
    // An image as the operation transforms it (the selection mask draws through it).
    virtual ci::CIImagePtr transformImage(const ci::CIImagePtr &image) { return image; }
};
