/*
 * Runs the option palettes of the flood fill and gradient tools, whose blend modes and gradient
 * type live in the user defaults. In the gradient palette, edits in the preview reach the selected
 * shape graphics through the delegate methods, while setGradientConfig() works the other way and
 * pushes a given gradient into the preview, the type buttons and, if asked, the graphics. Graphics
 * receive their own copies, so they do not share one configuration. What loadView() binds,
 * observes or points back to the controller, jettison() must release before the base class tears
 * down.
 */
#include "tools/GVFillPaletteViewControllers.h"

#include "document/GVDocument.h"
#include "filters/GVGradientConfig.h"
#include "foundation/KLLocalizedString.h"
#include "layers/GVGroupLayer.h"
#include "layers/GVLayer.h"
#include "ns/Binding.h"
#include "ns/ColorPanel.h"
#include "ns/PopUpButton.h"
#include "ns/UserDefaults.h"
#include "window/GVBlendModeMenus.h"
#include "window/GVToolPaletteController.h"
#include "window/GVWindowServices.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// The type buttons, setGradientConfig() and the hook at the end of the file share this key, so the
// preference is where they agree on the type.
const QString kGradientType = QStringLiteral("gradientType");

// Adds a vertical layout if the root has none. The cast is unchecked, so a root that comes with a
// layout must have a QVBoxLayout.
QVBoxLayout *rootLayout(QWidget *root) {
    if (!root->layout()) {
        auto *layout = new QVBoxLayout(root);
        layout->setContentsMargins(6, 6, 6, 6);
    }
    return static_cast<QVBoxLayout *>(root->layout());
}

// The blend-mode row: a label and the pop-up filled with the options, bound to the preference.
ns::PopUpButton *blendModeRow(QWidget *root, const QVariantMap &options, const QString &key) {
    auto *row = new QHBoxLayout;
    auto *label = new QLabel(KLLocalizedString("Blend Mode:"), root);
    label->setObjectName(QStringLiteral("blendModeLabel"));
    auto *button = new ns::PopUpButton(root);
    // Without focus, a click on the pop-up does not take the keyboard away from the view being
    // worked in.
    button->setFocusPolicy(Qt::NoFocus);
    // The items must be in place before the binding below, which selects one of them by its tag.
    GVLoadCompositingModesToButton(button, options);
    // Bound to the preference: the pop-up shows its tag and writes the chosen one back.
    ns::bind(button, QStringLiteral("selectedTag"),
             &ns::UserDefaultsController::sharedUserDefaultsController(), QStringLiteral("values.") + key);
    row->addWidget(label);
    row->addWidget(button, 1);
    rootLayout(root)->addLayout(row);
    return button;
}

// A copy of the gradient for a graphic of the size: its points across the graphic's bounds.
std::shared_ptr<GVGradientConfig> spanned(const GVGradientConfig &config, QSizeF size) {
    // The caller's gradient stays unchanged; the points are set on the copy.
    auto copy = config.copy();
    // Type 0 runs from the left edge to the right, other types from the centre outwards. For a 200
    // × 100 graphic that is (0, 0) to (200, 0), or centre (100, 50) with radius 100; half the
    // width is used even when the graphic is taller than wide.
    if (copy->gradientType() != 0) {
        copy->setStartPoint(QPointF(size.width() / 2, size.height() / 2));
        copy->setRadius(size.width() / 2);
    } else {
        copy->setStartPoint(QPointF(0, 0));
        copy->setEndPoint(QPointF(size.width(), 0));
    }
    return copy;
}

// The scroll area of the preset grid: the grid lays its swatches out again for every new width.
class PresetScrollArea : public QScrollArea {
public:
    using QScrollArea::QScrollArea;

protected:
    void resizeEvent(QResizeEvent *event) override {
        // The base class goes first, so the scroll area has its new geometry when the swatches are
        // laid out.
        QScrollArea::resizeEvent(event);
        // A resize can arrive before the grid has been set as the widget; the cast then gives null
        // and nothing is laid out.
        if (auto *grid = qobject_cast<GVGradientPresetGridView *>(widget())) grid->loadSwatches();
    }
};

// The presets' area shows two rows of swatches and scrolls for more.
constexpr int kPresetAreaHeight = 2 * GVGradientPresetGridView::kCell + 4;

// Without a document or a current shape layer the result is empty, so the loops over it need no
// check of their own.
GVSelectedGraphics selectedGraphicsOfCurrentShapeLayer(const std::shared_ptr<GVDocument> &document) {
    auto shape = document ? document->currentShapeLayer() : nullptr;
    return shape ? GVWindowServices::shared().selectedGraphics(*shape) : GVSelectedGraphics{};
}

} // namespace

// ---- Flood fill ----

GVFloodFillPaletteViewController::GVFloodFillPaletteViewController(QObject *parent)
    : GVPaletteViewController(parent) {}

void GVFloodFillPaletteViewController::loadView() {
    GVPaletteViewController::loadView();
    QWidget *root = view();
    blendModePopupButton_ = blendModeRow(root,
                                         {{QStringLiteral("useBitmapModes"), true},
                                          {QStringLiteral("showPassThrough"), false},
                                          {QStringLiteral("showCopy"), true},
                                          {QStringLiteral("showCopyOpaqueOnly"), true},
                                          {QStringLiteral("isBrush"), false},
                                          {QStringLiteral("showIcons"), true}},
                                         QStringLiteral("floodFillBlendMode"));
    rootLayout(root)->addStretch();
}

void GVFloodFillPaletteViewController::jettison() {
    // The binding is undone while the button still exists. The pointer is null if the view was
    // never loaded.
    if (blendModePopupButton_) ns::unbind(blendModePopupButton_, QStringLiteral("selectedTag"));
    GVPaletteViewController::jettison();
}

// ---- Gradient ----

GVGradientPaletteViewController::GVGradientPaletteViewController(QObject *parent)
    : GVPaletteViewController(parent) {}

void GVGradientPaletteViewController::loadView() {
    GVPaletteViewController::loadView();
    QWidget *root = view();
    QVBoxLayout *layout = rootLayout(root);

    auto *types = new QHBoxLayout;
    gradientLinearButton_ = new QPushButton(KLLocalizedString("Linear"), root);
    gradientRadialButton_ = new QPushButton(KLLocalizedString("Radial"), root);
    // setGradientTypeAction() reads this property and stores it as the preference, so the numbers
    // must match those tested in showType().
    gradientLinearButton_->setProperty("tag", 0);
    gradientRadialButton_->setProperty("tag", 1);
    for (QPushButton *button : {gradientLinearButton_.data(), gradientRadialButton_.data()}) {
        // The buttons form no exclusive group; showType() sets both after a click. That also
        // checks the active button again when the user clicks it and Qt has just unchecked it.
        button->setCheckable(true);
        button->setFocusPolicy(Qt::NoFocus);
        connect(button, &QPushButton::clicked, this, [this, button] { setGradientTypeAction(button); });
        types->addWidget(button);
    }
    types->addStretch();
    layout->addLayout(types);
    // Must follow the creation of the buttons, because showType() passes over those that are still
    // null.
    showType(ns::UserDefaults::standardUserDefaults().integerForKey(kGradientType));

    gradientPreview_ = new GVGradientPreview(root);
    gradientPreview_->setObjectName(QStringLiteral("gradientPreview"));
    gradientPreview_->setGradientPreviewDelegate(this);
    layout->addWidget(gradientPreview_);
    const QVariant stored =
        ns::UserDefaults::standardUserDefaults().objectForKey(QStringLiteral("lastGradientConfig"));
    // Something other than a dictionary, such as a missing value on first use, leaves the preview
    // with the gradient it starts with.
    if (stored.typeId() == QMetaType::QVariantMap)
        gradientPreview_->setGradientConfig(
            GVGradientConfig::gradientConfigWithDictionary(stored.toMap(), nullptr));

    // The user's presets, below the editor; its context menu adds the edited gradient to them.
    auto *presets = new QLabel(KLLocalizedString("Presets:"), root);
    presets->setObjectName(QStringLiteral("gradientPresetsLabel"));
    layout->addWidget(presets);
    gradientPresetScrollArea_ = new PresetScrollArea(root);
    gradientPresetScrollArea_->setObjectName(QStringLiteral("gradientPresetScrollArea"));
    gradientPresetScrollArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    gradientPresetScrollArea_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    gradientPresetScrollArea_->setFrameShape(QFrame::NoFrame);
    gradientPresetScrollArea_->setFixedHeight(kPresetAreaHeight);
    gradientPresetGridView_ = new GVGradientPresetGridView;
    gradientPresetGridView_->setPaletteViewController(this);
    // The grid is created without a parent; setWidget() hands it to the scroll area, which then
    // owns it.
    gradientPresetScrollArea_->setWidget(gradientPresetGridView_);
    // Called once the grid has its controller and sits in the scroll area; later widths are
    // handled by the area's resize event.
    gradientPresetGridView_->loadSwatches();
    gradientPreview_->setGradientPresetGridView(gradientPresetGridView_);
    layout->addWidget(gradientPresetScrollArea_);

    gradientBlendModeButton_ = blendModeRow(root,
                                            {{QStringLiteral("useBitmapModes"), true},
                                             {QStringLiteral("showPassThrough"), false},
                                             {QStringLiteral("showCopy"), true},
                                             {QStringLiteral("isBrush"), false},
                                             {QStringLiteral("showIcons"), true}},
                                            QStringLiteral("gradientBlendMode"));
    layout->addStretch();

    auto &center = ns::NotificationCenter::defaultCenter();
    QPointer<GVGradientPaletteViewController> self(this);
    // Each of these can change which layer is current or what kind it is, and the blend mode's
    // enabled state depends on that.
    for (const QString &name :
         {GVLayerChangeNotification, GVDocumentActiveLayerChangedNotification, GVDocumentDidOpenNotification})
        observers_.emplace_back(center,
                                center.addObserver(this, name, nullptr, [self](const ns::Notification &) {
                                    if (self) self->validateBlendButton();
                                }));
    // Sets the first state, since no notification needs to follow the loading.
    validateBlendButton();
}

void GVGradientPaletteViewController::jettison() {
    if (gradientBlendModeButton_) ns::unbind(gradientBlendModeButton_, QStringLiteral("selectedTag"));
    observers_.clear();
    // Must run before the base teardown, because it needs paletteController() to find out whether
    // the preview still receives colours. A null preview is accepted.
    gradientPreviewResignColorReceiver(gradientPreview_);
    // The preview and the grid hold plain links back to this controller; clearing them keeps a
    // widget that lives longer from calling it.
    if (gradientPreview_) gradientPreview_->setGradientPreviewDelegate(nullptr);
    if (gradientPresetGridView_) gradientPresetGridView_->setPaletteViewController(nullptr);
    GVPaletteViewController::jettison();
}

// A value other than 0 or 1 leaves both buttons unchecked.
void GVGradientPaletteViewController::showType(qint64 type) {
    if (gradientLinearButton_) gradientLinearButton_->setChecked(type == 0);
    if (gradientRadialButton_) gradientRadialButton_->setChecked(type == 1);
}

// Writes the preference and the buttons but not the preview's configuration. Whoever needs the
// type in a configuration has to take it from the preference, as the hook at the end of the file
// does.
void GVGradientPaletteViewController::setGradientTypeAction(QPushButton *sender) {
    const qint64 tag = sender ? sender->property("tag").toLongLong() : 0;
    ns::UserDefaults::standardUserDefaults().setInteger(tag, kGradientType);
    showType(tag);
}

void GVGradientPaletteViewController::swapGradientType() {
    // A stored type other than 0 switches to linear, so an unexpected value also ends in a valid
    // state.
    if (ns::UserDefaults::standardUserDefaults().integerForKey(kGradientType) != 0)
        setGradientTypeAction(gradientLinearButton_);
    else
        setGradientTypeAction(gradientRadialButton_);
}

// Hands on what the preview returns, without a copy of its own. flipGradient() and the hook below
// copy it before they change anything.
std::shared_ptr<GVGradientConfig> GVGradientPaletteViewController::gradientConfig() const {
    return gradientPreview_ ? gradientPreview_->gradientConfig() : nullptr;
}

void GVGradientPaletteViewController::setGradientConfig(const std::shared_ptr<GVGradientConfig> &config,
                                                        bool shouldApplyToShapes) {
    if (!config) return;
    // Asking for the view loads it, and that creates the preview used on the next line; without
    // this a palette not yet shown would have none.
    if (!isViewLoaded()) view();
    gradientPreview_->setGradientConfig(config);
    showType(config->gradientType());
    // The type is stored too, because the preference overrides the type in the configuration that
    // the hook below gives out.
    ns::UserDefaults::standardUserDefaults().setInteger(config->gradientType(), kGradientType);
    if (!shouldApplyToShapes) return;
    // Each graphic gets a copy whose points are set for its own size. The unrotated bounds are
    // used, so a turned graphic is not measured by its larger outer box.
    for (const auto &graphic : selectedGraphicsOfCurrentShapeLayer(currentDocument()))
        graphic->setGradientConfig(spanned(*config, graphic->unrotatedBounds().size()));
}

void GVGradientPaletteViewController::gradientPreviewDidChangeWithGradientConfig(
    const std::shared_ptr<GVGradientConfig> &config) {
    if (!config) return;
    for (const auto &graphic : selectedGraphicsOfCurrentShapeLayer(currentDocument())) {
        auto copy = config->copy();
        // An edit in the preview changes the look of the gradient but not its place: a graphic
        // that already has one keeps its start, end and radius.
        if (auto own = graphic->gradientConfig()) {
            copy->setStartPoint(own->startPoint());
            copy->setEndPoint(own->endPoint());
            copy->setRadius(own->radius());
        } else {
            const QSizeF size = graphic->unrotatedBounds().size();
            // A graphic without a gradient gets one across its width, from (0, 0) to (200, 0) for
            // a width of 200.
            copy->setStartPoint(QPointF(0, 0));
            copy->setEndPoint(QPointF(size.width(), 0));
        }
        graphic->setGradientConfig(copy);
    }
}

// Without a palette controller the front colour falls back to black; the back and fill colours
// below fall back to white.
cg::Color GVGradientPaletteViewController::gradientPreviewFrontColor() const {
    GVToolPaletteController *pc = paletteController();
    return pc ? pc->frontColor() : cg::Color::gray(0, 1);
}

cg::Color GVGradientPaletteViewController::gradientPreviewBackColor() const {
    GVToolPaletteController *pc = paletteController();
    return pc ? pc->backColor() : cg::Color::gray(1, 1);
}

cg::Color GVGradientPaletteViewController::gradientPreviewFillColor() const {
    GVToolPaletteController *pc = paletteController();
    return pc ? pc->fillColor() : cg::Color::gray(1, 1);
}

cg::ColorSpaceRef GVGradientPaletteViewController::gradientPreviewDocumentColorSpace() const {
    auto document = currentDocument();
    return document ? document->colorSpace() : nullptr;
}

GVColorPickerController *
GVGradientPaletteViewController::gradientPreviewShowColorPicker(GVGradientPreview *view,
                                                                const cg::Color &color, QMouseEvent *event) {
    GVToolPaletteController *pc = paletteController();
    return pc ? pc->showColorPickerForView(view, 3, color, event) : nullptr;
}

void GVGradientPaletteViewController::gradientPreviewShowColorPanel(GVGradientPreview *view,
                                                                    const cg::Color &color) {
    // The preview becomes the receiver before the panel gets its colour and comes forward, so the
    // preview is already the target when the panel opens. The panel opens even without a palette
    // controller.
    if (GVToolPaletteController *pc = paletteController()) pc->setFocusedColorReceiver(view);
    ns::ColorPanel *panel = ns::ColorPanel::sharedColorPanel();
    panel->setColor(color.toQColor());
    panel->orderFront();
}

void GVGradientPaletteViewController::gradientPreviewResignColorReceiver(GVGradientPreview *view) {
    GVToolPaletteController *pc = paletteController();
    // The receiver is cleared only while it is still this preview, so a view that took over in the
    // meantime keeps its claim.
    if (pc && view && pc->focusedColorReceiver() == view) pc->setFocusedColorReceiver(nullptr);
}

void GVGradientPaletteViewController::flipGradient() {
    auto current = gradientConfig();
    if (!current) return;
    auto flipped = current->copy();
    auto colors = flipped->colors();
    std::reverse(colors.begin(), colors.end());
    flipped->setColors(colors);
    // This path gives the selected graphics points that span their bounds again, unlike an edit in
    // the preview, which keeps the points they have.
    setGradientConfig(flipped, true);
}

void GVGradientPaletteViewController::validateBlendButton() {
    if (!gradientBlendModeButton_) return;
    auto document = currentDocument();
    // Stays enabled without a document, so the preference can still be set; with one, it needs a
    // current bitmap layer or mask.
    gradientBlendModeButton_->setEnabled(!document || document->currentBitmapLayerOrMask() != nullptr);
}

void GVRegisterFillPaletteClasses() {
    GVPaletteViewController::registerPaletteClass(QStringLiteral("GVFloodFillPaletteViewController"),
                                                  [] { return new GVFloodFillPaletteViewController; });
    GVPaletteViewController::registerPaletteClass(QStringLiteral("GVGradientPaletteViewController"),
                                                  [] { return new GVGradientPaletteViewController; });
    // Lets other code ask a palette for its gradient without knowing this class. A palette of
    // another kind, or one without a preview, gives null.
    GVWindowServices::shared().gradientPaletteConfig =
        [](GVPaletteViewController &palette) -> std::shared_ptr<GVGradientConfig> {
        auto *gradient = qobject_cast<GVGradientPaletteViewController *>(&palette);
        auto config = gradient ? gradient->gradientConfig() : nullptr;
        if (!config) return nullptr;
        // The receiver gets its own copy, so neither the type set below nor later changes reach
        // the preview.
        auto copy = config->copy();
        // The type buttons change the preference and not the preview's configuration, so the type
        // is filled in here; without this line a click on "Radial" would not show in the result.
        copy->setGradientType(ns::UserDefaults::standardUserDefaults().integerForKey(kGradientType));
        return copy;
    };
}
