// The gradient the tool palette offers the gradient tool: the gradient palette's when it holds one,
// else a linear gradient of two stops, from the stroke colour to the fill colour.

#include "window/GVWindowController.h"

#include "document/GVDocument.h"
#include "filters/GVGradientConfig.h"
#include "window/GVToolPaletteController.h"

std::shared_ptr<GVGradientConfig> GVWindowController::gradientConfig() const {
    auto &services = GVWindowServices::shared();
    if (windowPaletteControllerIfExists_ && services.gradientPaletteConfig)
        if (GVPaletteViewController *palette =
                windowPaletteControllerIfExists_->paletteIfExists(GVToolPaletteController::Palette::Gradient))
            if (auto chosen = services.gradientPaletteConfig(*palette); chosen && !chosen->colors().empty()) {
                if (auto document = gvDocument()) chosen->setColorSpace(document->colorSpace());
                return chosen;
            }
    auto gradient = GVGradientConfig::gradientConfig();
    const cg::Color from = windowPaletteControllerIfExists_ ? windowPaletteControllerIfExists_->strokeColor()
                                                            : cg::Color::fromQColor(strokeColor());
    const cg::Color to = windowPaletteControllerIfExists_ ? windowPaletteControllerIfExists_->fillColor()
                                                          : cg::Color::fromQColor(fillColor());
    gradient->addColor(from, 0);
    gradient->addColor(to, 1);
    gradient->setGradientType(0);
    gradient->setRadius(1);
    if (auto document = gvDocument()) gradient->setColorSpace(document->colorSpace());
    return gradient;
}
