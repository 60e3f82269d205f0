/*
 * Gives document commands access to the canvas's view state through an adapter that forwards to
 * the canvas and keeps no state of its own. Installation registers a provider; asked about a
 * document, it wraps that document's canvas in a new adapter. The adapter shares ownership, so the
 * canvas lives at least as long as the adapter.
 */
#include "canvas/GVCanvasDocumentViewState.h"

#include "canvas/GVCanvas.h"
#include "canvas/GVCanvasToolOperations.h"
#include "document/GVDocument.h"
#include "document/GVDocumentActions.h"

namespace {

class CanvasViewState : public GVDocumentViewState {
public:
    explicit CanvasViewState(std::shared_ptr<GVCanvas> canvas) : canvas_(std::move(canvas)) {}

    bool hasActiveAccessory() const override { return canvas_->currentAccessory() != nullptr; }
    double zoomScale() const override { return canvas_->scale(); }
    void setZoomScale(double scale) override { canvas_->setScale(scale); }
    double scaleToFit() const override { return canvas_->scaleToFitSize(); }
    bool shouldKeepScaleToFit() const override { return canvas_->shouldKeepScaleToFit(); }
    void setShouldKeepScaleToFit(bool flag) override { canvas_->setShouldKeepScaleToFit(flag); }
    bool rulersVisible() const override { return canvas_->rulersVisible(); }
    // The canvas is driven by a toggle here, so asking for the state it already has must do
    // nothing.
    void setRulersVisible(bool visible) override {
        if (visible != canvas_->rulersVisible()) canvas_->toggleRuler();
    }
    QRectF visibleRect() const override { return canvas_->visibleRect(); }
    void centerImageInScrollView() override { canvas_->centerImageInScrollView(); }
    // Acts on the selection, whichever layer is passed; success means an accessory is active
    // afterwards.
    bool transformLayerToFitCanvas(const std::shared_ptr<GVLayer> &) override {
        canvas_->toolOperations().transformSelection(canvas_.get());
        return canvas_->currentAccessory() != nullptr;
    }

private:
    std::shared_ptr<GVCanvas> canvas_;
};

} // namespace

void GVCanvasInstallDocumentViewState() {
    GVDocumentActionHooks::shared().viewStateProvider =
        [](GVDocument &document) -> std::shared_ptr<GVDocumentViewState> {
        auto canvas = std::dynamic_pointer_cast<GVCanvas>(document.canvas());
        // Without a canvas of this type there is no view state to offer.
        if (!canvas) return nullptr;
        return std::make_shared<CanvasViewState>(std::move(canvas));
    };
}
