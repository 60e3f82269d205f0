/*
 * Registers two callbacks through which filters reach the layer model: one gathers a state from
 * the calling thread's current drawing context and its document, the other stores a filter-chain
 * snapshot in that context. Both look the context up when called, so they answer for whichever
 * thread and drawing is asking.
 */
#include "layers/GVFilterDrawingContextProvider.h"

#include "ci/CIContext.h"
#include "filters/GVFilterDrawingContext.h"
#include "foundation/GVBitmapContext.h"
#include "layers/GVBitmapLayer.h"
#include "layers/GVDocumentInterface.h"
#include "layers/GVDrawingContext.h"

void GVInstallFilterDrawingContextService() {
    GVFilterDrawingContextService::install([] {
        GVFilterDrawingContextState state;
        const std::shared_ptr<GVDrawingContext> context = GVDrawingContext::currentContext();
        if (!context) return state;
        state.hasDrawingContext = true;
        state.filterChainSnapshot = context->currentZaredaSnapshotImage();
        state.unfilteredImage = context->currentZaredaInputImage();
        state.compositingScale = context->currentCompositingScale();
        if (const std::shared_ptr<GVLayer> layer = context->currentCompositingLayer()) {
            // Held weakly so that a kept state does not keep the layer alive; the mask is looked
            // up when the function is called, not here.
            const std::weak_ptr<GVLayer> weak = layer;
            state.compositingLayerMaskImage = [weak]() -> ci::CIImagePtr {
                const std::shared_ptr<GVLayer> l = weak.lock();
                return l && l->mask() ? l->mask()->CIImage() : nullptr;
            };
        }
        const std::shared_ptr<GVDocumentInterface> document = context->currentDocument();
        // The cast also gives null for a null document, so hasDocument is set only when the
        // document offers the bitmap services.
        if (const auto *bitmap = dynamic_cast<const GVBitmapLayerDocument *>(document.get())) {
            state.hasDocument = true;
            state.documentColorSpace = bitmap->colorSpace();
            // Preview options replace the context options as a whole: a preview without a working
            // space leaves documentWorkingColorSpace unset.
            const QVariantMap preview = bitmap->previewColorProfileOptions();
            const QVariant working = (preview.isEmpty() ? bitmap->contextOptions() : preview)
                                         .value(ci::kCIContextWorkingColorSpace);
            if (working.canConvert<cg::ColorSpaceRef>())
                state.documentWorkingColorSpace = working.value<cg::ColorSpaceRef>();
            state.canvasBounds = document->canvasBounds();
            state.documentFormat = GVCIFormatForGVDocumentBitDepthMode(bitmap->bitDepthMode());
        }
        return state;
    });
    GVFilterDrawingContextService::installSnapshotStore([](const ci::CIImagePtr &image) {
        if (const std::shared_ptr<GVDrawingContext> context = GVDrawingContext::currentContext())
            context->setCurrentZaredaSnapshotImage(image);
    });
}
