// The paint brush's option palette, laid out in code and bound to the designer's paint brush.

#include "brushes/GVBrushPaletteViewController.h"
#include "window/GVWindowServices.h"

#include "brushes/GVBrushDesignerController.h"
#include "document/GVDocument.h"
#include "foundation/KLLocalizedString.h"
#include "layers/GVLayer.h"
#include "ns/Binding.h"
#include "ns/Menu.h"
#include "ns/PopUpButton.h"
#include "ns/Slider.h"
#include "ns/ValueTransformer.h"
#include "shell/GVAppDelegate.h"
#include "window/GVBlendModeMenus.h"
#include "window/GVToolPaletteController.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The composite mode that updateButtonStatesForSelectedTool() compares with the current brush's; a
// match disables the layer opacity slider and field.
constexpr int kEraseMode = 23;

// Builds a key path that starts at the designer, not at a brush: path("spacing") gives
// "paintBrush.spacing". The name must match a property of the brush exactly, since it is plain
// text that the compiler cannot check.
QString path(const char *property) {
    return QStringLiteral("paintBrush.") + QLatin1String(property);
}

// Makes a whole-number field of fixed width, so the number column of the grid lines up. A caller
// that needs fractions raises the decimals afterwards, as the size field does.
QDoubleSpinBox *field(QWidget *parent, double minimum, double maximum, const QString &suffix) {
    auto *box = new QDoubleSpinBox(parent);
    box->setRange(minimum, maximum);
    box->setDecimals(0);
    box->setSuffix(suffix);
    // Without this, typing 120 would report 1, then 12, then 120, and the bound brush would take
    // each of them. The value is now reported once the entry is finished.
    box->setKeyboardTracking(false);
    box->setFixedWidth(78);
    return box;
}

ns::Slider *slider(QWidget *parent, double minimum, double maximum) {
    auto *control = new ns::Slider(parent);
    control->setOrientation(Qt::Horizontal);
    control->setMinValue(minimum);
    control->setMaxValue(maximum);
    control->setContinuous(true);
    control->setMinimumWidth(120);
    return control;
}

// Options shared by the plain value bindings in loadView(). The size slider needs a transformer as
// well and builds its own set there.
ns::BindingOptions editable() {
    ns::BindingOptions options;
    options.conditionallySetsEnabled = true;
    return options;
}

} // namespace

// No control exists yet: loadView() makes them. Until then the control pointers are null, which is
// why the methods that can be called from outside test them first.
GVBrushPaletteViewController::GVBrushPaletteViewController(QObject *parent)
    : GVPaletteViewController(parent) {
    setWantsLiquidGlassMetrics(true);
}

GVBrushPaletteViewController::~GVBrushPaletteViewController() {
    // A jettisoned controller has already released its bindings, so they are released here only if
    // jettison() was never called. The null test covers a view that was never loaded and controls
    // already destroyed with their parent, since a QPointer clears itself.
    if (!isJettisoned()) {
        for (QObject *control : boundControls())
            if (control) ns::unbind(control, ns::ValueBinding);
    }
    // Harmless after jettison() or without a loaded view: disconnecting a dead or empty connection
    // does nothing.
    disconnect(brushConnection_);
}

// The controls whose value loadView() binds, walked by both the destructor and jettison() to
// unbind them. A control given a new value binding has to be added here too, or that binding is
// never released. The blend pop-up is absent because it is synchronised by hand.
QList<QObject *> GVBrushPaletteViewController::boundControls() const {
    return {brushSizeSlider_,          brushSizeTextField_,
            brushSoftnessTextField_,   brushSoftnessSlider_,
            brushFlowTextField_,       brushFlowSlider_,
            brushSpacingTextField_,    brushSpacingSlider_,
            brushScratchPadTextField_, brushScratchPadOpacitySlider_,
            pressureWidthCheckbox_,    pressureOpacityCheckbox_,
            velocityWidthCheckbox_,    velocityAmtSlider_,
            velocityAmtTextField_};
}

// Runs in a fixed order: the widgets are built, then bound to the designer, then the signal and
// the notifications are hooked up, and last the menu and blend mode are filled in. The later steps
// use widgets made by the earlier ones. The base class goes first because view() supplies the
// parent for them.
void GVBrushPaletteViewController::loadView() {
    GVPaletteViewController::loadView();
    QWidget *root = view();
    auto *layout = new QVBoxLayout(root);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(4);

    // The preset pull-down and the tile of the current brush.
    auto *top = new QHBoxLayout;
    brushPickerButton_ = new QToolButton(root);
    brushPickerButton_->setPopupMode(QToolButton::InstantPopup);
    brushPickerButton_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    brushPickerButton_->setMinimumWidth(150);
    brushPickerButton_->setObjectName(QStringLiteral("brushPickerButton"));
    // The tile: the paint brush's sample stroke; a click pops up the presets, Ctrl-click the designer.
    currentBrushView_ = new GVBrushPickerButton(root);
    currentBrushView_->setFixedSize(125, 32);
    currentBrushView_->setBrushDesignerSelector(QStringLiteral("paintBrush"));
    currentBrushView_->setPaletteController(paletteController());
    top->addWidget(brushPickerButton_, 1);
    top->addWidget(currentBrushView_);
    layout->addLayout(top);

    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(6);
    int row = 0;
    // The row counter is captured by reference, so the order of the calls is the order on screen:
    // the first call fills row 0 with label, slider and field, the next fills row 1.
    auto addRow = [&](const QString &title, ns::Slider *control, QDoubleSpinBox *box) {
        grid->addWidget(new QLabel(title, root), row, 0);
        grid->addWidget(control, row, 1);
        grid->addWidget(box, row, 2);
        ++row;
    };
    // The size slider works on the compressed scale of the exponential transformer (5000 px is 351).
    brushSizeSlider_ = new GVBrushSizeSlider(root);
    brushSizeSlider_->setMinValue(1);
    brushSizeSlider_->setMaxValue(351);
    brushSizeSlider_->setMinimumWidth(120);
    // The outline while dragging is drawn at the zoom of the canvas the brush paints on.
    brushSizeSlider_->cursorScaleForBrushSizeSlider = [this] {
        // Looked up on each call instead of being stored, because the current canvas can change
        // while the palette stays open. With no palette or canvas the outline is drawn at scale
        // 1.0.
        GVToolPaletteController *palette = paletteController();
        GVPaletteCanvas *canvas = palette ? palette->currentCanvas() : nullptr;
        return canvas ? canvas->scale() : 1.0;
    };
    brushSizeTextField_ = field(root, 0.01, 5000, QStringLiteral(" px"));
    // Replaces the whole-number setting from field(), so that a size such as 12.5 px can be shown
    // and typed.
    brushSizeTextField_->setDecimals(1);
    addRow(KLLocalizedString("Size:"), brushSizeSlider_, brushSizeTextField_);
    brushSoftnessSlider_ = slider(root, 0, 100);
    brushSoftnessTextField_ = field(root, 0, 100, QStringLiteral("%"));
    addRow(KLLocalizedString("Softness:"), brushSoftnessSlider_, brushSoftnessTextField_);
    brushFlowSlider_ = slider(root, 0, 100);
    brushFlowTextField_ = field(root, 0, 100, QStringLiteral("%"));
    addRow(KLLocalizedString("Flow:"), brushFlowSlider_, brushFlowTextField_);
    // The slider covers only the range 0 to 200, while the field takes up to 1000. A spacing of
    // 350%, for example, has to be typed.
    brushSpacingSlider_ = slider(root, 0, 200);
    brushSpacingTextField_ = field(root, 0, 1000, QStringLiteral("%"));
    addRow(KLLocalizedString("Spacing:"), brushSpacingSlider_, brushSpacingTextField_);
    brushScratchPadOpacitySlider_ = slider(root, 0, 100);
    brushScratchPadTextField_ = field(root, 0, 100, QStringLiteral("%"));
    addRow(KLLocalizedString("Layer opacity:"), brushScratchPadOpacitySlider_, brushScratchPadTextField_);
    layout->addLayout(grid);

    pressureWidthCheckbox_ = new QCheckBox(KLLocalizedString("Pressure changes size"), root);
    pressureOpacityCheckbox_ = new QCheckBox(KLLocalizedString("Pressure changes opacity"), root);
    velocityWidthCheckbox_ = new QCheckBox(KLLocalizedString("Speed thins the stroke"), root);
    layout->addWidget(pressureWidthCheckbox_);
    layout->addWidget(pressureOpacityCheckbox_);
    layout->addWidget(velocityWidthCheckbox_);
    auto *velocityRow = new QHBoxLayout;
    velocityAmtLabel_ = new QLabel(KLLocalizedString("Amount:"), root);
    velocityAmtSlider_ = slider(root, 0, 100);
    // No suffix here: the percent sign is a separate label, which updateVelocityControls() greys
    // out together with the field.
    velocityAmtTextField_ = field(root, 0, 100, {});
    velocityAmtPercLabel_ = new QLabel(QStringLiteral("%"), root);
    velocityRow->addWidget(velocityAmtLabel_);
    velocityRow->addWidget(velocityAmtSlider_, 1);
    velocityRow->addWidget(velocityAmtTextField_);
    velocityRow->addWidget(velocityAmtPercLabel_);
    layout->addLayout(velocityRow);

    auto *bottom = new QHBoxLayout;
    brushBlendingPopUpButton_ = new ns::PopUpButton(root);
    GVLoadCompositingModesToButton(brushBlendingPopUpButton_, {{QStringLiteral("isBrush"), true},
                                                               {QStringLiteral("useBitmapModes"), true},
                                                               {QStringLiteral("showIcons"), true},
                                                               {QStringLiteral("showCopy"), false},
                                                               {QStringLiteral("showPassThrough"), false}});
    openBrushDesignerButton_ = new QPushButton(KLLocalizedString("Brush Designer…"), root);
    bottom->addWidget(new QLabel(KLLocalizedString("Blend:"), root));
    bottom->addWidget(brushBlendingPopUpButton_, 1);
    bottom->addWidget(openBrushDesignerButton_);
    layout->addLayout(bottom);
    layout->addStretch();

    // Bindings to the designer's paint brush.
    GVBrushDesignerController *designer = GVBrushDesignerController::sharedBrushDesigner();
    // Only the slider goes through the transformer. The size field is bound to the same property
    // without it and so works in pixels; the two stay in step through the brush and never address
    // each other. The slider's 1 to 351 range must therefore stay on the transformer's scale.
    ns::BindingOptions scaled;
    scaled.valueTransformerName = QStringLiteral("KLExponentialTransformer");
    scaled.validatesImmediately = true;
    scaled.conditionallySetsEnabled = true;
    ns::bind(brushSizeSlider_, ns::ValueBinding, designer, path("brushSize"), scaled);
    ns::bind(brushSizeTextField_, ns::ValueBinding, designer, path("brushSize"), editable());
    ns::bind(brushSoftnessTextField_, ns::ValueBinding, designer, path("softness"), editable());
    ns::bind(brushSoftnessSlider_, ns::ValueBinding, designer, path("softness"), editable());
    // Softness is off while the brush stamps an image.
    ns::BindingOptions negated;
    // Turns "has an image" into "enabled": a true property gives false and switches both softness
    // controls off.
    negated.valueTransformerName = ns::NegateBooleanTransformerName;
    // The casts give the braced list a single element type; two different QPointer types would not
    // deduce one. These are bindings of the enabled state, separate from the value bindings on the
    // same controls, so jettison() releases them in a loop of their own.
    for (QObject *control :
         {static_cast<QObject *>(brushSoftnessTextField_), static_cast<QObject *>(brushSoftnessSlider_)})
        ns::bind(control, ns::EnabledBinding, designer, path("hasOriginalBrushKVCHack"), negated);
    ns::bind(brushFlowTextField_, ns::ValueBinding, designer, path("opacity"), editable());
    ns::bind(brushFlowSlider_, ns::ValueBinding, designer, path("opacity"), editable());
    ns::bind(brushSpacingTextField_, ns::ValueBinding, designer, path("spacing"), editable());
    ns::bind(brushSpacingSlider_, ns::ValueBinding, designer, path("spacing"), editable());
    ns::bind(brushScratchPadTextField_, ns::ValueBinding, designer, path("layerBlendOpacity"), editable());
    ns::bind(brushScratchPadOpacitySlider_, ns::ValueBinding, designer, path("layerBlendOpacity"),
             editable());
    ns::bind(pressureWidthCheckbox_, ns::ValueBinding, designer, path("pressureCausesWidth"), editable());
    ns::bind(pressureOpacityCheckbox_, ns::ValueBinding, designer, path("pressureCausesOpacity"), editable());
    ns::bind(velocityWidthCheckbox_, ns::ValueBinding, designer, path("velocityCausesWidth"), editable());
    ns::bind(velocityAmtSlider_, ns::ValueBinding, designer, path("velocityThinStrength"));
    ns::bind(velocityAmtTextField_, ns::ValueBinding, designer, path("velocityThinStrength"), editable());

    // What bindings cannot say: softness is off while the brush stamps an image, the velocity amount
    // only counts with velocity width on, and the tile and the blend mode follow the brush.
    GVBrushStatePtr paint = designer->paintBrush();
    // The connection is kept so that jettison() can cut it while the controller still exists; the
    // lambda uses its controls.
    brushConnection_ = connect(paint.get(), &GVBrushState::brushChanged, this, [this] {
        updateVelocityControls();
        updateBrushTile();
    });
    // The signal reports only later changes, so the starting state is set by hand.
    updateVelocityControls();
    updateBrushTile();

    auto &center = ns::NotificationCenter::defaultCenter();
    // The scoped observers tie each registration to this vector; clearing it in jettison() ends
    // them.
    observers_.emplace_back(
        center, center.addObserver(this, GVBrushDesignerController::BrushDidChangeNotification, nullptr,
                                   [this](const ns::Notification &) { updateBrushMenu(); }));
    // Three things can change what the blend pop-up should show: an attribute of a brush, another
    // active layer, and a switch between a layer and its mask.
    for (const QString &name : {GVBrushState::AttributeDidChangeNotification,
                                QStringLiteral("GVDocumentActiveLayerChangedNotification"),
                                GVLayerMaskSelectionChangedNotification})
        observers_.emplace_back(
            center,
            center.addObserver(this, name, nullptr, [this](const ns::Notification &) { updateBlendMode(); }));
    // The pop-up has no binding. This carries the user's choice to the brush, and
    // updateBlendMode() carries the brush's mode back.
    connect(brushBlendingPopUpButton_, &ns::PopUpButton::activated, this,
            [this] { compositePopUpDidChangeAction(); });
    connect(openBrushDesignerButton_, &QPushButton::clicked, this, [] {
        // The application supplies this hook; while it is unset, the button does nothing.
        if (GVAppDelegate::hooks().showBrushDesigner) GVAppDelegate::hooks().showBrushDesigner();
    });
    // Presets are loaded only if the designer has none yet, and before updateBrushMenu(), which
    // takes its menu from the designer.
    if (designer->brushInfo().isEmpty()) designer->loadBrushes();
    updateBrushMenu();
    updateBlendMode();
}

// Enables the amount slider, its field and both labels together, following the brush's velocity
// width switch. Without a paint brush they are disabled.
void GVBrushPaletteViewController::updateVelocityControls() {
    GVBrushStatePtr paint = GVBrushDesignerController::sharedBrushDesigner()->paintBrush();
    const bool velocity = paint && paint->velocityCausesWidth();
    for (QWidget *control : std::initializer_list<QWidget *>{velocityAmtSlider_, velocityAmtTextField_,
                                                             velocityAmtLabel_, velocityAmtPercLabel_})
        if (control) control->setEnabled(velocity);
}

// The preview is renewed before the repaint is requested, since the tile draws the brush's sample
// stroke. The button title is set here too, so a new brush name shows without rebuilding the menu.
void GVBrushPaletteViewController::updateBrushTile() {
    if (!currentBrushView_) return;
    GVBrushStatePtr paint = GVBrushDesignerController::sharedBrushDesigner()->paintBrush();
    if (paint) paint->updateWidePreview();
    // The palette controller may not have been known when loadView() ran, so a tile without one
    // gets another try here and in updateButtonStatesForSelectedTool().
    if (!currentBrushView_->paletteController()) currentBrushView_->setPaletteController(paletteController());
    currentBrushView_->update();
    if (brushPickerButton_ && paint) brushPickerButton_->setText(paint->brushName());
}

// Replaces the whole pull-down. The menu received is adopted by the button and the previous one is
// deleted, so brushMenuForSelector() has to hand out a new menu on each call.
void GVBrushPaletteViewController::updateBrushMenu() {
    if (!brushPickerButton_) return;
    GVBrushDesignerController *designer = GVBrushDesignerController::sharedBrushDesigner();
    ns::Menu *menu = designer->brushMenuForSelector(QStringLiteral("paintBrush"));
    const QString name = designer->paintBrush() ? designer->paintBrush()->brushName() : QString();
    // A disabled first row that carries the current brush's name as a heading; it cannot be
    // picked.
    ns::MenuItem *title = menu->insertItemWithTitle(name, {}, {}, 0);
    title->setEnabled(false);
    QMenu *old = brushPickerButton_->menu();
    // A QToolButton does not own its menu, so the button is made its parent. The flags are passed
    // along because setParent() with a parent alone would strip the pop-up window type and turn
    // the menu into an embedded child.
    menu->setParent(brushPickerButton_, menu->windowFlags());
    brushPickerButton_->setMenu(menu);
    brushPickerButton_->setText(name);
    // Deferred, because the rebuild may have been set off from the old menu, whose code could
    // still be running.
    if (old) old->deleteLater();
}

// Shows the brush's mode without writing to it. If the brush has mode 5, a selected mask makes the
// pop-up show tag 0 and disables it, while the brush keeps 5; back on a layer the pop-up shows 5
// again. With no document it counts as not being on a mask.
void GVBrushPaletteViewController::updateBlendMode() {
    if (!brushBlendingPopUpButton_) return;
    GVBrushStatePtr paint = GVBrushDesignerController::sharedBrushDesigner()->paintBrush();
    // A mask (a layer's, or the quick mask's) takes only grey: the stroke paints in Normal there.
    const auto document = currentDocument();
    const auto layer = document ? document->currentLayerOrMask() : nullptr;
    const bool mask = layer && layer->isMask();
    if (mask)
        brushBlendingPopUpButton_->selectItemWithTag(0);
    else if (paint)
        brushBlendingPopUpButton_->selectItemWithTag(paint->compositeMode());
    brushBlendingPopUpButton_->setEnabled(!mask);
    // The layer opacity controls depend on the brush's mode as well, so they are brought up to
    // date in the same pass.
    updateButtonStatesForSelectedTool();
}

// The item tags are the composite mode numbers themselves, the same ones updateBlendMode() selects
// by, so no mapping is needed.
void GVBrushPaletteViewController::compositePopUpDidChangeAction() {
    GVBrushStatePtr paint = GVBrushDesignerController::sharedBrushDesigner()->paintBrush();
    if (paint && brushBlendingPopUpButton_)
        paint->setCompositeMode(int(brushBlendingPopUpButton_->selectedTag()));
}

void GVBrushPaletteViewController::updateButtonStatesForSelectedTool() {
    if (currentBrushView_ && !currentBrushView_->paletteController())
        currentBrushView_->setPaletteController(paletteController());
    GVBrushDesignerController *designer = GVBrushDesignerController::sharedBrushDesigner();
    // Must come before the test below: it makes designer->brush() the brush of the selected tool,
    // which need not be the paint brush. It also means that calling this method, or
    // updateBlendMode(), can change the designer's current brush.
    designer->switchBrushToCurrentlySelectedTool();
    // Having no current brush counts as not erasing, which leaves the layer opacity controls
    // enabled.
    const bool erase = designer->brush() && designer->brush()->compositeMode() == kEraseMode;
    if (brushScratchPadTextField_) brushScratchPadTextField_->setEnabled(!erase);
    if (brushScratchPadOpacitySlider_) brushScratchPadOpacitySlider_->setEnabled(!erase);
}

void GVBrushPaletteViewController::updateKeyAppearance(double alpha) {
    GVPaletteViewController::updateKeyAppearance(alpha);
    for (QWidget *widget : std::initializer_list<QWidget *>{openBrushDesignerButton_, currentBrushView_})
        if (widget) widget->setWindowOpacity(alpha);
}

// Cuts the ties to the shared designer and the notification center before the base class does its
// part, so that no brush change or notification reaches a palette being taken down. The null tests
// allow a call before the view was loaded.
void GVBrushPaletteViewController::jettison() {
    for (QObject *control : boundControls())
        if (control) ns::unbind(control, ns::ValueBinding);
    for (QObject *control :
         {static_cast<QObject *>(brushSoftnessTextField_), static_cast<QObject *>(brushSoftnessSlider_)})
        if (control) ns::unbind(control, ns::EnabledBinding);
    disconnect(brushConnection_);
    observers_.clear();
    if (currentBrushView_) currentBrushView_->jettison();
    GVPaletteViewController::jettison();
}

// Has to run before a palette is requested by this name. The factory makes the controller without
// a parent, so its caller has to see to the lifetime.
void GVRegisterBrushPaletteClasses() {
    GVPaletteViewController::registerPaletteClass(QStringLiteral("GVBrushPaletteViewController"),
                                                  [] { return new GVBrushPaletteViewController; });
}
