#include "filterstack/GVToneEditorsRegistration.h"

#include "filters/GVConvolutionFilter.h"
#include "filters/GVCurvesFilter.h"
#include "filters/GVLevelsZaredaFilter.h"
#include "filterstack/GVZaredaAttributeHistogramViewController.h"
#include "filterstack/GVZaredaConvolutionViewController.h"
#include "filterstack/GVZaredaCurvesViewController.h"
#include "filterstack/GVZaredaLevelsViewController.h"
#include "filterstack/GVZaredaViewController.h"

#include "document/GVDocument.h"
#include "document/GVDocumentActions.h"
#include "layers/GVLayer.h"
#include "window/GVFilterCommands.h"
#include "window/GVWindowController.h"
#include "window/GVWindowMenuCommands.h"

namespace {

// The cast is done on a pointer, so a filter of another class gives null instead of throwing. A
// subclass of the levels filter matches too.
bool isLevels(const ci::CIFilter &f) {
    return dynamic_cast<const GVLevelsZaredaFilter *>(&f) != nullptr;
}
bool isCurves(const ci::CIFilter &f) {
    return dynamic_cast<const GVCurvesFilter *>(&f) != nullptr;
}
bool isConvolution(const ci::CIFilter &f) {
    return dynamic_cast<const GVConvolutionFilter *>(&f) != nullptr;
}

// The document's window menu commands; none for a document without a window.
GVWindowMenuCommands *menuCommandsOf(GVDocument &document) {
    // The cast gives null both when the document has no window controller and when its controller
    // is of another class, so either case takes the windowless path.
    auto controller = std::dynamic_pointer_cast<GVWindowController>(document.windowController());
    return controller ? controller->findChild<GVWindowMenuCommands *>() : nullptr;
}

// The Filter menu's path for a document without a window: the palettes that show the document
// follow its current layer again.
class WindowlessFilterHost : public GVFilterCommandsHost {
public:
    explicit WindowlessFilterHost(std::shared_ptr<GVDocument> document) : document_(std::move(document)) {}
    std::shared_ptr<GVDocument> filterDocument() const override { return document_; }
    std::shared_ptr<GVLayer> layerListClickedOrCurrentRow() const override {
        return document_ ? document_->currentLayer() : nullptr;
    }
    // Both arguments are ignored: the palettes are matched by document, and each one found
    // rebuilds its chain from its own state.
    void showLayerFiltersForLayer(const std::shared_ptr<GVLayer> &, bool) override {
        for (GVZaredaViewController *palette : GVZaredaViewController::livePalettes())
            if (palette->currentDocument() == document_) palette->reloadStyleChain();
    }

private:
    std::shared_ptr<GVDocument> document_;
};

} // namespace

void GVRegisterToneEditorClasses() {
    GVZaredaFilterViewController::registerEditorClass(
        &isLevels, &GVZaredaLevelsViewController::filterViewControllerWithFilter);
    GVZaredaFilterViewController::registerEditorClass(
        &isCurves, &GVZaredaCurvesViewController::filterViewControllerWithFilter);
    GVZaredaFilterViewController::registerEditorClass(
        &isConvolution, &GVZaredaConvolutionViewController::filterViewControllerWithFilter);
    GVRegisterZaredaHistogramRowClass();

    auto &hooks = GVDocumentActionHooks::shared();
    hooks.showFilterEditor = [](GVDocument &document, const QString &name) {
        if (GVWindowMenuCommands *commands = menuCommandsOf(document)) {
            commands->filterCommands().zaredaFilterSelected(name);
            return;
        }
        // The host lives on the stack and the command object holds its address, which is enough
        // because the command object is a temporary gone by the end of the next statement.
        WindowlessFilterHost host(document.sharedDocument());
        GVFilterCommands(&host).zaredaFilterSelected(name);
    };
    hooks.setLevelsAutomatically = [](GVDocument &document, const ci::CIImagePtr &image) {
        const std::shared_ptr<GVDocument> shown = document.sharedDocument();
        for (GVZaredaViewController *palette : GVZaredaViewController::livePalettes()) {
            // The empty check must come before front() below, which is undefined on an empty list.
            if (palette->currentDocument() != shown || palette->filterControllers().empty()) continue;
            auto *levels =
                dynamic_cast<GVZaredaLevelsViewController *>(palette->filterControllers().front().get());
            if (!levels) continue;
            levels->performAutoLevelsWithImage(image);
            // Stops at the first palette that qualifies, so two palettes on one document do not
            // both apply levels. False tells the caller that no levels editor was found.
            return true;
        }
        return false;
    };
}
