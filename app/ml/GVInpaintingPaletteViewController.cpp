/*
 * Builds a tool palette of two rows and keeps their values in the user defaults. The size slider
 * and the number field are bound to one shared key path, whereas the blend pop-up reads its
 * default once while the view loads and writes it back through its own action. Loading the view
 * creates the controls and the bindings, and jettison() undoes the bindings before the base class
 * takes its turn. The registration supplies a factory, so the palette can be made from its class
 * name.
 */
#include "ml/GVInpaintingPaletteViewController.h"

#include "brushes/GVBrushWidgets.h"
#include "foundation/KLLocalizedString.h"
#include "ns/Binding.h"
#include "ns/PopUpButton.h"
#include "ns/UserDefaults.h"
#include "window/GVBlendModeMenus.h"
#include "window/GVToolPaletteController.h"
#include "window/GVWindowServices.h"

#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// The shared defaults controller reaches a default through the prefix "values."; the blend key
// below goes straight to the defaults and so has none.
const QString sizeKeyPath = QStringLiteral("values.repairBrushSize");
const QString compositeModeKey = QStringLiteral("repairBrushCompositeMode");

} // namespace

GVInpaintingPaletteViewController::GVInpaintingPaletteViewController() {
    setWantsLiquidGlassMetrics(true);
}

void GVInpaintingPaletteViewController::loadView() {
    GVPaletteViewController::loadView();
    QWidget *root = view();
    auto *layout = new QVBoxLayout(root);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(4);

    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(KLLocalizedString("Size:"), root));
    brushSizeSlider_ = new GVBrushSizeSlider(root);
    brushSizeSlider_->setObjectName(QStringLiteral("brushSizeSlider"));
    brushSizeSlider_->setMinValue(1);
    brushSizeSlider_->setMaxValue(351);
    brushSizeSlider_->setMinimumWidth(120);
    // The scale is looked up at each call instead of being stored, so a change of canvas or zoom
    // is followed; without a palette or a canvas it counts as 1.0.
    brushSizeSlider_->cursorScaleForBrushSizeSlider = [this] {
        GVToolPaletteController *palette = paletteController();
        GVPaletteCanvas *canvas = palette ? palette->currentCanvas() : nullptr;
        return canvas ? canvas->scale() : 1.0;
    };
    row->addWidget(brushSizeSlider_, 1);
    brushSizeTextField_ = new QDoubleSpinBox(root);
    brushSizeTextField_->setObjectName(QStringLiteral("brushSizeTextField"));
    brushSizeTextField_->setRange(1, 5000);
    // With zero decimals the spin box rounds to whole pixels, so 20.4 appears as 20.
    brushSizeTextField_->setDecimals(0);
    brushSizeTextField_->setSuffix(QStringLiteral(" px"));
    row->addWidget(brushSizeTextField_);
    layout->addLayout(row);

    auto &values = ns::UserDefaultsController::sharedUserDefaultsController();
    ns::BindingOptions scaled;
    scaled.valueTransformerName = QStringLiteral("KLExponentialTransformer");
    scaled.conditionallySetsEnabled = true;
    scaled.validatesImmediately = true;
    ns::bind(brushSizeSlider_, ns::ValueBinding, &values, sizeKeyPath, scaled);
    ns::bind(brushSizeTextField_, ns::ValueBinding, &values, sizeKeyPath);

    auto *blend = new QHBoxLayout;
    blend->addWidget(new QLabel(KLLocalizedString("Blend:"), root));
    brushBlendingPopUpButton_ = new ns::PopUpButton(root);
    brushBlendingPopUpButton_->setObjectName(QStringLiteral("brushBlendingPopUpButton"));
    GVLoadCompositingModesToButton(brushBlendingPopUpButton_, {{QStringLiteral("useBitmapModes"), true},
                                                               {QStringLiteral("isBrush"), true},
                                                               {QStringLiteral("showIcons"), true},
                                                               {QStringLiteral("showCopy"), false},
                                                               {QStringLiteral("showPassThrough"), false}});
    ns::UserDefaults &defaults = ns::UserDefaults::standardUserDefaults();
    // Without a stored choice the pop-up shows the normal mode (tag 0), which the brushes then use.
    brushBlendingPopUpButton_->selectItemWithTag(defaults.integerForKey(compositeModeKey));
    // Connected only after the stored mode has been selected, so that this first selection cannot
    // reach the action and write a default the user never chose.
    connect(brushBlendingPopUpButton_, &ns::PopUpButton::selectionChanged, this,
            &GVInpaintingPaletteViewController::compositePopUpDidChangeAction);
    blend->addWidget(brushBlendingPopUpButton_, 1);
    layout->addLayout(blend);
    layout->addStretch();
}

void GVInpaintingPaletteViewController::compositePopUpDidChangeAction() {
    if (!brushBlendingPopUpButton_) return;
    ns::UserDefaults::standardUserDefaults().setInteger(brushBlendingPopUpButton_->selectedTag(),
                                                        compositeModeKey);
}

void GVInpaintingPaletteViewController::jettison() {
    // The controls are null when the view was never loaded, hence the check below; the pop-up has
    // no binding to undo.
    for (QObject *control :
         {static_cast<QObject *>(brushSizeSlider_), static_cast<QObject *>(brushSizeTextField_)})
        if (control) ns::unbind(control, ns::ValueBinding);
    GVPaletteViewController::jettison();
}

void GVInpaintingPaletteViewController::registerPaletteClass() {
    GVPaletteViewController::registerPaletteClass(QStringLiteral("GVInpaintingPaletteViewController"),
                                                  [] { return new GVInpaintingPaletteViewController; });
}
