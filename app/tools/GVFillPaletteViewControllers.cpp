#include "tools/GVFillPaletteViewControllers.h"

#include "document/GVDocument.h"
#include "filters/GVGradientConfig.h"
#include "foundation/KLLocalizedString.h"
#include "layers/GVGroupLayer.h"
#include "layers/GVLayer.h"
#include "ns/Binding.h"
#include "ns/PopUpButton.h"
#include "ns/UserDefaults.h"
#include "window/GVBlendModeMenus.h"
#include "window/GVToolPaletteController.h"
#include "window/GVWindowServices.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {

const QString kGradientType = QStringLiteral("gradientType");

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
    button->setFocusPolicy(Qt::NoFocus);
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
    auto copy = config.copy();
    if (copy->gradientType() != 0) {
        copy->setStartPoint(QPointF(size.width() / 2, size.height() / 2));
        copy->setRadius(size.width() / 2);
    } else {
        copy->setStartPoint(QPointF(0, 0));
        copy->setEndPoint(QPointF(size.width(), 0));
    }
    return copy;
}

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
    if (blendModePopupButton_) ns::unbind(blendModePopupButton_, QStringLiteral("selectedTag"));
    GVPaletteViewController::jettison();
}

// ---- The gradient's swatch ----

GVGradientPaletteSwatch::GVGradientPaletteSwatch(QWidget *parent) : QWidget(parent) {
    setMinimumHeight(18);
}

void GVGradientPaletteSwatch::setGradientConfig(const std::shared_ptr<GVGradientConfig> &config) {
    config_ = config;
    update();
}

void GVGradientPaletteSwatch::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QLinearGradient fill(box.topLeft(), box.topRight());
    if (config_) {
        const auto colors = config_->colors();
        const auto locations = config_->locations();
        for (size_t i = 0; i < colors.size() && i < locations.size(); ++i)
            fill.setColorAt(std::clamp(locations[i], 0.0, 1.0), colors[i].toQColor());
    }
    painter.fillRect(box, config_ ? QBrush(fill) : palette().brush(QPalette::Base));
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawRect(box);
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
    gradientLinearButton_->setProperty("tag", 0);
    gradientRadialButton_->setProperty("tag", 1);
    for (QPushButton *button : {gradientLinearButton_.data(), gradientRadialButton_.data()}) {
        button->setCheckable(true);
        button->setFocusPolicy(Qt::NoFocus);
        connect(button, &QPushButton::clicked, this, [this, button] { setGradientTypeAction(button); });
        types->addWidget(button);
    }
    types->addStretch();
    layout->addLayout(types);
    showType(ns::UserDefaults::standardUserDefaults().integerForKey(kGradientType));

    gradientPreview_ = new GVGradientPaletteSwatch(root);
    layout->addWidget(gradientPreview_);
    const QVariant stored =
        ns::UserDefaults::standardUserDefaults().objectForKey(QStringLiteral("lastGradientConfig"));
    if (stored.typeId() == QMetaType::QVariantMap)
        gradientPreview_->setGradientConfig(
            GVGradientConfig::gradientConfigWithDictionary(stored.toMap(), nullptr));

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
    for (const QString &name :
         {GVLayerChangeNotification, GVDocumentActiveLayerChangedNotification, GVDocumentDidOpenNotification})
        observers_.emplace_back(center,
                                center.addObserver(this, name, nullptr, [self](const ns::Notification &) {
                                    if (self) self->validateBlendButton();
                                }));
    validateBlendButton();
}

void GVGradientPaletteViewController::jettison() {
    if (gradientBlendModeButton_) ns::unbind(gradientBlendModeButton_, QStringLiteral("selectedTag"));
    observers_.clear();
    GVPaletteViewController::jettison();
}

void GVGradientPaletteViewController::showType(qint64 type) {
    if (gradientLinearButton_) gradientLinearButton_->setChecked(type == 0);
    if (gradientRadialButton_) gradientRadialButton_->setChecked(type == 1);
}

void GVGradientPaletteViewController::setGradientTypeAction(QPushButton *sender) {
    const qint64 tag = sender ? sender->property("tag").toLongLong() : 0;
    ns::UserDefaults::standardUserDefaults().setInteger(tag, kGradientType);
    showType(tag);
}

void GVGradientPaletteViewController::swapGradientType() {
    if (ns::UserDefaults::standardUserDefaults().integerForKey(kGradientType) != 0)
        setGradientTypeAction(gradientLinearButton_);
    else
        setGradientTypeAction(gradientRadialButton_);
}

std::shared_ptr<GVGradientConfig> GVGradientPaletteViewController::gradientConfig() const {
    return gradientPreview_ ? gradientPreview_->gradientConfig() : nullptr;
}

void GVGradientPaletteViewController::setGradientConfig(const std::shared_ptr<GVGradientConfig> &config,
                                                        bool shouldApplyToShapes) {
    if (!config) return;
    if (!isViewLoaded()) view();
    gradientPreview_->setGradientConfig(config);
    showType(config->gradientType());
    ns::UserDefaults::standardUserDefaults().setInteger(config->gradientType(), kGradientType);
    if (!shouldApplyToShapes) return;
    for (const auto &graphic : selectedGraphicsOfCurrentShapeLayer(currentDocument()))
        graphic->setGradientConfig(spanned(*config, graphic->unrotatedBounds().size()));
}

void GVGradientPaletteViewController::gradientPreviewDidChangeWithGradientConfig(
    const std::shared_ptr<GVGradientConfig> &config) {
    if (!config) return;
    for (const auto &graphic : selectedGraphicsOfCurrentShapeLayer(currentDocument())) {
        auto copy = config->copy();
        if (auto own = graphic->gradientConfig()) {
            copy->setStartPoint(own->startPoint());
            copy->setEndPoint(own->endPoint());
            copy->setRadius(own->radius());
        } else {
            const QSizeF size = graphic->unrotatedBounds().size();
            copy->setStartPoint(QPointF(0, 0));
            copy->setEndPoint(QPointF(size.width(), 0));
        }
        graphic->setGradientConfig(copy);
    }
}

void GVGradientPaletteViewController::flipGradient() {
    auto current = gradientConfig();
    if (!current) return;
    auto flipped = current->copy();
    auto colors = flipped->colors();
    std::reverse(colors.begin(), colors.end());
    flipped->setColors(colors);
    setGradientConfig(flipped, true);
}

void GVGradientPaletteViewController::validateBlendButton() {
    if (!gradientBlendModeButton_) return;
    auto document = currentDocument();
    gradientBlendModeButton_->setEnabled(!document || document->currentBitmapLayerOrMask() != nullptr);
}

void GVRegisterFillPaletteClasses() {
    GVPaletteViewController::registerPaletteClass(QStringLiteral("GVFloodFillPaletteViewController"),
                                                  [] { return new GVFloodFillPaletteViewController; });
    GVPaletteViewController::registerPaletteClass(QStringLiteral("GVGradientPaletteViewController"),
                                                  [] { return new GVGradientPaletteViewController; });
    GVWindowServices::shared().gradientPaletteConfig =
        [](GVPaletteViewController &palette) -> std::shared_ptr<GVGradientConfig> {
        auto *gradient = qobject_cast<GVGradientPaletteViewController *>(&palette);
        auto config = gradient ? gradient->gradientConfig() : nullptr;
        if (!config) return nullptr;
        auto copy = config->copy();
        copy->setGradientType(ns::UserDefaults::standardUserDefaults().integerForKey(kGradientType));
        return copy;
    };
}
