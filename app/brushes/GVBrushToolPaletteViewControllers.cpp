// The option palettes of the eraser, touch-up, blur and sharpen and red-eye tools.

#include "brushes/GVBrushToolPaletteViewControllers.h"
#include "window/GVWindowServices.h"

#include "brushes/GVBrushDesignerController.h"
#include "foundation/KLDispatch.h"
#include "foundation/KLLocalizedString.h"
#include "ns/Binding.h"
#include "ns/Menu.h"
#include "ns/UserDefaults.h"
#include "tools/GVCloneSource.h"
#include "window/GVBlendModeMenus.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

QDoubleSpinBox *field(QWidget *parent, double minimum, double maximum, const QString &suffix) {
    auto *box = new QDoubleSpinBox(parent);
    box->setRange(minimum, maximum);
    box->setDecimals(0);
    box->setSuffix(suffix);
    // The value is reported when the edit is finished, not at each key, so typing 120 does not
    // pass 1 and 12 on to the brush.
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

// The box has no state of its own to save: it is bound to the shared defaults controller under
// "values." plus the key, so ticking it writes the preference directly.
QCheckBox *preferenceBox(QWidget *parent, const QString &title, const QString &key) {
    auto *box = new QCheckBox(title, parent);
    ns::bind(box, ns::ValueBinding, &ns::UserDefaultsController::sharedUserDefaultsController(),
             QStringLiteral("values.") + key);
    return box;
}

} // namespace

// The two flags decide which rows loadView creates. Later code does not ask the flags again but
// tests the row's widget pointers.
GVBrushToolPaletteViewController::GVBrushToolPaletteViewController(QString amountTitle, bool hasSoftness,
                                                                   bool hasLayerOpacity)
    : amountTitle_(std::move(amountTitle)), hasSoftness_(hasSoftness), hasLayerOpacity_(hasLayerOpacity) {}

// Falls back to the stored preference when the palette has no controller to ask.
qint64 GVBrushToolPaletteViewController::selectedTool() const {
    if (GVToolPaletteController *controller = paletteController()) return controller->selectedToolTag();
    return ns::UserDefaults::standardUserDefaults().integerForKey(QStringLiteral("selectedToolTag"));
}

// Creates the controls but binds none of the brush ones. A subclass that extends this calls it
// first, adds its own controls, and only then calls updateButtonStatesForSelectedTool, which picks
// the brush and binds to it.
void GVBrushToolPaletteViewController::loadView() {
    GVPaletteViewController::loadView();
    QWidget *root = view();
    auto *layout = new QVBoxLayout(root);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(4);
    brushPickerPopupButton_ = new QToolButton(root);
    brushPickerPopupButton_->setPopupMode(QToolButton::InstantPopup);
    brushPickerPopupButton_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    brushPickerPopupButton_->setMinimumWidth(150);
    layout->addWidget(brushPickerPopupButton_, 0, Qt::AlignLeft);
    auto *grid = new QGridLayout;
    int row = 0;
    // Places one label, slider and field in the grid and moves on to the next row. The counter is
    // captured by reference, so optional rows that are skipped leave no gap.
    auto addRow = [&](const QString &title, ns::Slider *control, QDoubleSpinBox *box) {
        grid->addWidget(new QLabel(title, root), row, 0);
        grid->addWidget(control, row, 1);
        grid->addWidget(box, row, 2);
        ++row;
    };
    sizeSlider_ = new GVBrushSizeSlider(root);
    sizeSlider_->setMinValue(1);
    // These are slider positions, not pixels: bindTo attaches this slider through a value
    // transformer, while the field beside it shows the brush size itself and goes up to 5000.
    sizeSlider_->setMaxValue(351);
    sizeSlider_->setMinimumWidth(120);
    // The canvas is looked up on each call and not remembered, so the cursor follows the canvas
    // that is current at that moment. Without a palette controller or a canvas the scale is 1.
    sizeSlider_->cursorScaleForBrushSizeSlider = [this] {
        GVToolPaletteController *palette = paletteController();
        GVPaletteCanvas *canvas = palette ? palette->currentCanvas() : nullptr;
        return canvas ? canvas->scale() : 1.0;
    };
    sizeField_ = field(root, 0.01, 5000, QStringLiteral(" px"));
    // field() sets whole numbers, which suit percentages; sizes are shown to a tenth of a pixel.
    sizeField_->setDecimals(1);
    addRow(KLLocalizedString("Size:"), sizeSlider_, sizeField_);
    amountSlider_ = slider(root, 0, 100);
    amountField_ = field(root, 0, 100, QStringLiteral("%"));
    addRow(amountTitle_, amountSlider_, amountField_);
    if (hasSoftness_) {
        softnessSlider_ = slider(root, 0, 100);
        softnessField_ = field(root, 0, 100, QStringLiteral("%"));
        addRow(KLLocalizedString("Softness:"), softnessSlider_, softnessField_);
    }
    if (hasLayerOpacity_) {
        layerOpacitySlider_ = slider(root, 0, 100);
        layerOpacityField_ = field(root, 0, 100, QStringLiteral("%"));
        addRow(KLLocalizedString("Layer opacity:"), layerOpacitySlider_, layerOpacityField_);
    }
    layout->addLayout(grid);
    pressureCheckbox_ = new QCheckBox(KLLocalizedString("Pressure changes size"), root);
    layout->addWidget(pressureCheckbox_);
    hintTextLabel_ = new QLabel(root);
    hintTextLabel_->setWordWrap(true);
    // Starts hidden and takes no room; GVTouchupPaletteViewController shows it for the clone tool.
    hintTextLabel_->hide();
    layout->addWidget(hintTextLabel_);
    auto &center = ns::NotificationCenter::defaultCenter();
    // The callback captures this, so the registration is kept in observers_ and dropped in
    // jettison(). It can arrive before a brush is bound, which updateBrushMenu allows for.
    observers_.emplace_back(
        center, center.addObserver(this, GVBrushDesignerController::BrushDidChangeNotification, nullptr,
                                   [this](const ns::Notification &) { updateBrushMenu(); }));
    GVBrushDesignerController *designer = GVBrushDesignerController::sharedBrushDesigner();
    // The designer is shared by all the palettes, so the brushes are loaded only while its list is
    // still empty.
    if (designer->brushInfo().isEmpty()) designer->loadBrushes();
}

// Lists the controls that jettison() has to unbind. Entries for rows that were not created are
// null, so each one must be checked before use. A brush control newly bound in bindTo belongs here
// too.
QList<QObject *> GVBrushToolPaletteViewController::boundControls() const {
    return {sizeSlider_,    sizeField_,          amountSlider_,      amountField_,     softnessSlider_,
            softnessField_, layerOpacitySlider_, layerOpacityField_, pressureCheckbox_};
}

// Points all the controls at one brush of the shared designer. The selector is the first part of
// the key path: "eraseBrush" binds the size controls to "eraseBrush.brushSize". Asking for the
// brush already bound returns at once, so callers may repeat the call on every tool change.
void GVBrushToolPaletteViewController::bindTo(const QString &selector) {
    if (selector == selector_) return;
    selector_ = selector;
    GVBrushDesignerController *designer = GVBrushDesignerController::sharedBrushDesigner();
    const QString prefix = selector + QLatin1Char('.');
    // Only the size slider takes these options. The size field uses the plain ones, so both edit
    // the same brush property, one through the transformer and one directly.
    ns::BindingOptions scaled;
    scaled.valueTransformerName = QStringLiteral("KLExponentialTransformer");
    scaled.validatesImmediately = true;
    scaled.conditionallySetsEnabled = true;
    ns::BindingOptions plain;
    plain.conditionallySetsEnabled = true;
    ns::bind(sizeSlider_, ns::ValueBinding, designer, prefix + "brushSize", scaled);
    ns::bind(sizeField_, ns::ValueBinding, designer, prefix + "brushSize", plain);
    ns::bind(amountSlider_, ns::ValueBinding, designer, prefix + "opacity", plain);
    ns::bind(amountField_, ns::ValueBinding, designer, prefix + "opacity", plain);
    // Both widgets of a row are created together, so testing the field covers the slider as well.
    if (softnessField_) {
        ns::bind(softnessSlider_, ns::ValueBinding, designer, prefix + "softness", plain);
        ns::bind(softnessField_, ns::ValueBinding, designer, prefix + "softness", plain);
    }
    ns::bind(pressureCheckbox_, ns::ValueBinding, designer, prefix + "pressureCausesWidth", plain);
    if (layerOpacityField_) {
        if (selector == QLatin1String("cloneBrush")) {
            ns::bind(layerOpacitySlider_, ns::ValueBinding, designer, prefix + "layerBlendOpacity", plain);
            ns::bind(layerOpacityField_, ns::ValueBinding, designer, prefix + "layerBlendOpacity", plain);
        } else {
            // Only the clone brush uses this row. Without unbinding, the controls would stay tied
            // to cloneBrush after a switch to smudge, dodge or burn, and would go on showing and
            // editing that brush.
            ns::unbind(layerOpacitySlider_, ns::ValueBinding);
            ns::unbind(layerOpacityField_, ns::ValueBinding);
        }
    }
}

// The one place that brings the palette in line with the selected tool: binding first, then title,
// enabled states, the subclass's own changes and at last the brush menu, which reads the selector
// that bindTo has just set. It does nothing before loadView has made the controls.
void GVBrushToolPaletteViewController::updateButtonStatesForSelectedTool() {
    if (!sizeSlider_) return;
    const qint64 tag = selectedTool();
    const Target target = targetForTool(tag);
    // The size slider's tag is the tool it serves (the brush-size cursor reacts to its own tag only).
    sizeSlider_->setTag(tag);
    // A tool this palette does not know has no selector. The controls then stay on the brush they
    // had, and the title is not changed.
    if (target.selector) {
        bindTo(QLatin1String(target.selector));
        // The title may be null although the selector is set, as for the red-eye tool; the
        // controller's title is then left as it is.
        if (target.title)
            if (GVToolPaletteController *controller = paletteController())
                controller->setSelectedToolTitle(KLLocalizedString(target.title));
    }
    if (layerOpacityField_) {
        // selector_ alone is not enough: it still says "cloneBrush" after a change to a tool this
        // palette does not know, and the test of the target rules that case out.
        const bool clone = selector_ == QLatin1String("cloneBrush") && target.selector;
        layerOpacityField_->setEnabled(clone);
        layerOpacitySlider_->setEnabled(clone);
    }
    toolDidChange(tag);
    updateBrushMenu();
}

void GVBrushToolPaletteViewController::updateBrushMenu() {
    // There is nothing to show before the button exists or while no brush is bound.
    if (!brushPickerPopupButton_ || selector_.isEmpty()) return;
    GVBrushDesignerController *designer = GVBrushDesignerController::sharedBrushDesigner();
    ns::Menu *menu = designer->brushMenuForSelector(selector_);
    // The selector is also the name of a designer property. If that property is missing or holds
    // some other kind of object, the cast gives null and the button shows no name.
    auto *brush = qobject_cast<GVBrushState *>(designer->property(selector_.toUtf8()).value<QObject *>());
    const QString name = brush ? brush->brushName() : QString();
    // The current brush's name goes in as the first item, disabled, so it reads as a heading and
    // cannot be chosen.
    menu->insertItemWithTitle(name, {}, {}, 0)->setEnabled(false);
    QMenu *old = brushPickerPopupButton_->menu();
    // Setting the parent alone would reset the window flags, and the menu would stop being a
    // popup. The button now owns the menu and deletes it with itself.
    menu->setParent(brushPickerPopupButton_, menu->windowFlags());
    brushPickerPopupButton_->setMenu(menu);
    brushPickerPopupButton_->setText(name);
    // Deleted later, not at once, because this update may have been started by an action of the
    // old menu that is still running. The button already has its new menu by then.
    if (old) old->deleteLater();
}

void GVBrushToolPaletteViewController::jettison() {
    // The bindings and the observers are taken away before the base class does its part, so no
    // value or callback reaches the palette during the rest of the teardown.
    for (QObject *control : boundControls())
        if (control) ns::unbind(control, ns::ValueBinding);
    observers_.clear();
    GVPaletteViewController::jettison();
}

// ---- eraser and Instant Alpha ----

GVErasePaletteViewController::GVErasePaletteViewController()
    : GVBrushToolPaletteViewController(KLLocalizedString("Opacity:"), true, false) {}

void GVErasePaletteViewController::loadView() {
    GVBrushToolPaletteViewController::loadView();
    // The cast relies on the base loadView having installed a QVBoxLayout on the view. That is why
    // it must run first.
    auto *layout = static_cast<QVBoxLayout *>(view()->layout());
    instantAlphaContiguousButton_ =
        preferenceBox(view(), KLLocalizedString("Contiguous"), QStringLiteral("instantAlphaContiguous"));
    smoothInstantAlphaButton_ =
        preferenceBox(view(), KLLocalizedString("Smooth edges"), QStringLiteral("smoothInstantAlphaEdges"));
    layout->addWidget(instantAlphaContiguousButton_);
    layout->addWidget(smoothInstantAlphaButton_);
    layout->addStretch();
    // Done explicitly because the selected tool may be neither 15 nor 32 when the palette loads.
    // targetForTool then names no brush, and without this call the controls would stay unbound.
    bindTo(QStringLiteral("eraseBrush"));
    updateButtonStatesForSelectedTool();
}

// Both tools share eraseBrush, so switching between them changes the title and the enabled
// controls but binds nothing again. The empty result at the end has a null selector, which callers
// take as "not my tool".
GVBrushToolPaletteViewController::Target GVErasePaletteViewController::targetForTool(qint64 tag) const {
    if (tag == 32) return {"eraseBrush", "Instant Alpha"};
    if (tag == 15) return {"eraseBrush", "Erase"};
    return {};
}

// Swaps the two groups: with tag 32 the brush controls are disabled and the two Instant Alpha
// boxes enabled, with any other tag the reverse. The boxes are used unchecked, so loadView must
// create them before it calls updateButtonStatesForSelectedTool.
void GVErasePaletteViewController::toolDidChange(qint64 tag) {
    const bool instantAlpha = tag == 32;
    for (QWidget *control : std::initializer_list<QWidget *>{sizeSlider_, sizeField_, amountSlider_,
                                                             amountField_, softnessSlider_, softnessField_,
                                                             pressureCheckbox_, brushPickerPopupButton_})
        if (control) control->setEnabled(!instantAlpha);
    instantAlphaContiguousButton_->setEnabled(instantAlpha);
    smoothInstantAlphaButton_->setEnabled(instantAlpha);
}

// ---- smudge, dodge, burn and clone ----

GVTouchupPaletteViewController::GVTouchupPaletteViewController()
    : GVBrushToolPaletteViewController(KLLocalizedString("Opacity:"), true, true) {}

void GVTouchupPaletteViewController::loadView() {
    GVBrushToolPaletteViewController::loadView();
    auto *layout = static_cast<QVBoxLayout *>(view()->layout());
    hideCloneSourceButton_ = preferenceBox(view(), KLLocalizedString("Hide the clone source"),
                                           QStringLiteral("hideCloneSourceWidget"));
    layout->addWidget(hideCloneSourceButton_);
    layout->addStretch();
    // Comes after the checkbox is created, because this leads to toolDidChange, which uses
    // hideCloneSourceButton_ without a check.
    updateButtonStatesForSelectedTool();
    // A source defined on the canvas changes the clone hint (the clone accessory announces it as a
    // tool change of its document).
    auto &center = ns::NotificationCenter::defaultCenter();
    observers_.emplace_back(
        center, center.addObserverForName(
                    QStringLiteral("GVToolDidChangeNotification"), nullptr,
                    [self = QPointer<GVTouchupPaletteViewController>(this)](const ns::Notification &) {
                        // The weak pointer turns a late notification into a no-op once the palette
                        // is gone. Only toolDidChange is called, which refreshes the hint without
                        // binding again or rebuilding the brush menu.
                        if (self && self->hintTextLabel_) self->toolDidChange(self->selectedTool());
                    }));
}

// Each of the four tools has its own brush in the designer, so size, softness and opacity are kept
// separately for each and the controls are bound again on every switch.
GVBrushToolPaletteViewController::Target GVTouchupPaletteViewController::targetForTool(qint64 tag) const {
    switch (tag) {
    case 27:
        return {"smudgeBrush", "Smudge"};
    case 28:
        return {"dodgeBrush", "Dodge"};
    case 29:
        return {"burnBrush", "Burn"};
    case 30:
        return {"cloneBrush", "Clone"};
    default:
        return {};
    }
}

void GVTouchupPaletteViewController::toolDidChange(qint64 tag) {
    // The opacity row is usable only for the four tools listed above. With any other tag it is
    // greyed out while still showing the last brush.
    const bool known = targetForTool(tag).selector != nullptr;
    amountField_->setEnabled(known);
    amountSlider_->setEnabled(known);
    const bool clone = tag == 30;
    hintTextLabel_->setVisible(clone);
    hideCloneSourceButton_->setVisible(clone);
    // The text depends on whether a clone source layer has been set. It is chosen anew on each
    // call, so whatever changes the source has to lead back here for the hint to follow.
    if (clone)
        hintTextLabel_->setText(
            GVCloneSource::sharedCloneSource().sourceLayer()
                ? KLLocalizedString(
                      "Option click to define a new clone source, or begin drawing. Hold Shift to stamp.")
                : KLLocalizedString("Click to define a clone source"));
}

// ---- blur and sharpen, red eye ----

GVBlurSharpenPaletteViewController::GVBlurSharpenPaletteViewController()
    : GVBrushToolPaletteViewController(KLLocalizedString("Flow:"), false, false) {}

GVBrushToolPaletteViewController::Target GVBlurSharpenPaletteViewController::targetForTool(qint64 tag) const {
    if (tag == 37) return {"blurBrush", "Blur"};
    if (tag == 38) return {"sharpenBrush", "Sharpen"};
    return {};
}

GVRedEyePaletteViewController::GVRedEyePaletteViewController()
    : GVBrushToolPaletteViewController(KLLocalizedString("Intensity:"), false, false) {}

GVBrushToolPaletteViewController::Target GVRedEyePaletteViewController::targetForTool(qint64 tag) const {
    // Has a selector but no title, so the controls are bound to redEyeBrush and the title is left
    // to the controller.
    return tag == 36 ? Target{"redEyeBrush", nullptr} : Target{};
}

// ---- pencil ----

GVPencilPaletteViewController::GVPencilPaletteViewController() {
    setWantsLiquidGlassMetrics(true);
}

GVPencilPaletteViewController::~GVPencilPaletteViewController() {
    // Covers a palette destroyed without jettison(). Since jettison() clears the flag, the
    // observer is not removed twice.
    if (observing_) ns::UserDefaults::standardUserDefaults().removeObserver(brushSizeTok_);
}

// Unlike the other palettes, this one edits user preferences and not a brush of the designer.
// GVBrushState::pencilBrush() reads the same keys when it makes the pencil's brush, so a key
// renamed here must be renamed there too.
void GVPencilPaletteViewController::loadView() {
    GVPaletteViewController::loadView();
    QWidget *root = view();
    auto *layout = new QVBoxLayout(root);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(4);
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(KLLocalizedString("Size:"), root));
    // The pencil's outline is square (tag 2); the palette itself posts the change (below).
    sizeSlider_ = new GVBrushSizeSlider(root);
    sizeSlider_->setTag(2);
    sizeSlider_->setMinValue(1);
    sizeSlider_->setMaxValue(100);
    sizeSlider_->setMinimumWidth(120);
    // Switched off because the observer at the end of this method already posts for any change of
    // the size; with both, releasing the slider would announce it twice.
    sizeSlider_->postsAttributeChangeOnRelease = false;
    sizeSlider_->cursorScaleForBrushSizeSlider = [this] {
        GVToolPaletteController *palette = paletteController();
        GVPaletteCanvas *canvas = palette ? palette->currentCanvas() : nullptr;
        return canvas ? canvas->scale() : 1.0;
    };
    row->addWidget(sizeSlider_, 1);
    pencilSizeField_ = new QDoubleSpinBox(root);
    pencilSizeField_->setRange(1, 5000);
    pencilSizeField_->setDecimals(0);
    pencilSizeField_->setSuffix(QStringLiteral(" px"));
    row->addWidget(pencilSizeField_);
    layout->addLayout(row);
    auto &values = ns::UserDefaultsController::sharedUserDefaultsController();
    const QString size = QStringLiteral("values.pixelBrushSize");
    // Bound without a transformer, so here the slider's positions are pixels. It covers 1 to 100,
    // while the field accepts sizes up to 5000.
    ns::bind(sizeSlider_, ns::ValueBinding, &values, size);
    ns::BindingOptions immediate;
    immediate.validatesImmediately = true;
    ns::bind(pencilSizeField_, ns::ValueBinding, &values, size, immediate);
    auto *switches = new QHBoxLayout;
    switches->addWidget(
        preferenceBox(root, KLLocalizedString("Anti-alias"), QStringLiteral("antiAliasPencil")));
    switches->addWidget(
        preferenceBox(root, KLLocalizedString("Tablet Pressure"), QStringLiteral("pencilTabletPressure")));
    switches->addWidget(preferenceBox(root, KLLocalizedString("Round"), QStringLiteral("roundPencil")));
    layout->addLayout(switches);
    auto *blend = new QHBoxLayout;
    blend->addWidget(new QLabel(KLLocalizedString("Blend:"), root));
    blendModeButton_ = new ns::PopUpButton(root);
    GVLoadCompositingModesToButton(blendModeButton_, {{QStringLiteral("isBrush"), true},
                                                      {QStringLiteral("showCopy"), true},
                                                      {QStringLiteral("showIcons"), true},
                                                      {QStringLiteral("showPassThrough"), false},
                                                      {QStringLiteral("useBitmapModes"), true}});
    ns::UserDefaults &defaults = ns::UserDefaults::standardUserDefaults();
    // The stored mode is selected before the signal is connected, so showing it does not write the
    // preference back. The item's tag is the value stored, and pencilBrush() passes it to
    // setCompositeMode.
    blendModeButton_->selectItemWithTag(defaults.integerForKey(QStringLiteral("pencilCGBlendMode")));
    connect(blendModeButton_, &ns::PopUpButton::selectionChanged, this, [this] {
        ns::UserDefaults::standardUserDefaults().setInteger(blendModeButton_->selectedTag(),
                                                            QStringLiteral("pencilCGBlendMode"));
    });
    blend->addWidget(blendModeButton_, 1);
    layout->addLayout(blend);
    layout->addStretch();
    // Every change of the size, from the slider, the field or elsewhere: one notification for a
    // burst, 0.1 s after the last change.
    brushSizeTok_ =
        defaults.addObserverForKey(QStringLiteral("pixelBrushSize"), [](const QVariant &, const QVariant &) {
            // Neither lambda captures the palette, so a call still waiting when the palette goes
            // away touches nothing of it. The fixed key makes all the calls of a burst count as
            // one.
            KLCoalesceShort(
                [] {
                    // The sender is null because no brush object changed, only a preference.
                    // Observers of this notification must therefore cope with having no brush to
                    // look at.
                    ns::NotificationCenter::defaultCenter().postNotificationName(
                        GVBrushState::AttributeDidChangeNotification, nullptr);
                },
                KLCoalesceKey(QStringLiteral("random-4628D188-6D86-4FF7-AD5C-0BD94AB921C6")));
        });
    // Tells jettison() and the destructor that brushSizeTok_ holds a registration to remove.
    observing_ = true;
}

void GVPencilPaletteViewController::jettison() {
    if (observing_) ns::UserDefaults::standardUserDefaults().removeObserver(brushSizeTok_);
    // Cleared right after the removal, so that a second jettison() or the destructor leaves the
    // old token alone.
    observing_ = false;
    for (QObject *control : {static_cast<QObject *>(sizeSlider_), static_cast<QObject *>(pencilSizeField_)})
        if (control) ns::unbind(control, ns::ValueBinding);
    GVPaletteViewController::jettison();
}

// Registers a factory under each class name and builds no palette yet; every call of a factory
// returns a new object. The names are plain strings that the compiler does not check against the
// classes, so renaming a class means changing its string and whatever asks for it by name.
void GVRegisterBrushToolPaletteClasses() {
    GVPaletteViewController::registerPaletteClass(QStringLiteral("GVPencilPaletteViewController"),
                                                  [] { return new GVPencilPaletteViewController; });
    GVPaletteViewController::registerPaletteClass(QStringLiteral("GVErasePaletteViewController"),
                                                  [] { return new GVErasePaletteViewController; });
    GVPaletteViewController::registerPaletteClass(QStringLiteral("GVTouchupPaletteViewController"),
                                                  [] { return new GVTouchupPaletteViewController; });
    GVPaletteViewController::registerPaletteClass(QStringLiteral("GVBlurSharpenPaletteViewController"),
                                                  [] { return new GVBlurSharpenPaletteViewController; });
    GVPaletteViewController::registerPaletteClass(QStringLiteral("GVRedEyePaletteViewController"),
                                                  [] { return new GVRedEyePaletteViewController; });
}
