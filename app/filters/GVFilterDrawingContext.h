#pragma once

#include "cg/ColorSpace.h"
#include "ci/CIFormat.h"
#include "ci/CIImage.h"

#include <functional>

// What the filters read of the calling thread's drawing context. The drawing context lives in the
// layer model, above the filters: the layer model installs a provider at start-up
// (GVInstallFilterDrawingContextService) and the filters ask through here. Without a provider, or
// outside any drawing, nothing is known. Thread-safe: the provider reads the calling thread's state.
struct GVFilterDrawingContextState {
    // False outside any drawing (no context pushed on the calling thread).
    bool hasDrawingContext = false;
    // The document of the drawing, when it has one: its colour space and pixel format.
    bool hasDocument = false;
    cg::ColorSpaceRef documentColorSpace;
    ci::CIFormat documentFormat = ci::CIFormat::RGBA8;
    // The document's working colour space (its colour-profile preview's when one is shown), or null.
    cg::ColorSpaceRef documentWorkingColorSpace;
    // The filter chain's last stored snapshot, or null when none was stored.
    ci::CIImagePtr filterChainSnapshot;
    // The unfiltered image of the layer whose filter chain is rendering, or null.
    ci::CIImagePtr unfilteredImage;
    // The scale the layers are composited at (1 at full size; 0 when unset).
    double compositingScale = 0;
    // The document's canvas bounds (empty without a document).
    QRectF canvasBounds;
    // The mask image of the layer being composited, asked for only when needed (null function
    // without such a layer; the function answers null when the layer has no mask).
    std::function<ci::CIImagePtr()> compositingLayerMaskImage;
};

class GVFilterDrawingContextService {
public:
    using Provider = std::function<GVFilterDrawingContextState()>;
    // Stores an image as the calling thread's filter-chain snapshot.
    using SnapshotStore = std::function<void(const ci::CIImagePtr &image)>;

    // Installs the provider (an empty function removes it).
    static void install(Provider provider);
    // Installs the snapshot store (an empty function removes it).
    static void installSnapshotStore(SnapshotStore store);
    // Stores the snapshot in the calling thread's drawing context; false when there is no store or no
    // drawing context. The context holds the image weakly: the filter chain that made it keeps it.
    static bool setFilterChainSnapshot(const ci::CIImagePtr &image);
    static GVFilterDrawingContextState current();

    // The document's colour space, else the default colour space (GVCreateDefaultColorSpace).
    static cg::ColorSpaceRef documentColorSpace();
    // The document's pixel format, else 8-bit RGBA.
    static ci::CIFormat documentFormat();
    // The document's working colour space, else generic linear RGB.
    static cg::ColorSpaceRef documentWorkingColorSpace();
};
