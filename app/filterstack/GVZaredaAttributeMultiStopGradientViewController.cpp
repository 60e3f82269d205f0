// The multi-stop gradient row and the neutral-colour sampler of the filter palette.

#include "filterstack/GVZaredaAttributeMultiStopGradientViewController.h"
#include "filterstack/GVZaredaFilterViewController.h"
#include "filterstack/GVZaredaViewController.h"

#include "ci/CIColor.h"
#include "ci/CIFilter.h"
#include "ci/CIFilterObservation.h"
#include "color/GVColorPickerController.h"
#include "foundation/GVActionLabel.h"
#include "foundation/KLLocalizedString.h"
#include "layers/GVDocumentInterface.h"
#include "layers/GVLayer.h"
#include "ns/ColorPanel.h"
#include "window/GVToolPaletteController.h"
#include "window/GVWindowServices.h"

#include <QHBoxLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Follows the links from the row to its filter controller, the palette and the tool palette's
// controller. A missing link gives null, which the callers in both rows test for.
GVToolPaletteController *paletteControllerOf(const GVZaredaAttributeViewController &row) {
    GVZaredaViewController *palette =
        row.filterController() ? row.filterController()->zaredaViewController() : nullptr;
    return palette ? palette->paletteController() : nullptr;
}

// Null when the row has no layer or the layer has no document; the sampler then keeps the picked
// colour's own space.
cg::ColorSpaceRef documentSpaceOf(const GVZaredaAttributeViewController &row) {
    auto layer = row.workingLayer();
    return layer && layer->document() ? layer->document()->colorSpace() : nullptr;
}

} // namespace

// ---- Multi-stop gradient ----

GVZaredaAttributeMultiStopGradientViewController::~GVZaredaAttributeMultiStopGradientViewController() {
    cleanup();
}

GVToolPaletteController *GVZaredaAttributeMultiStopGradientViewController::paletteController() const {
    return paletteControllerOf(*this);
}

void GVZaredaAttributeMultiStopGradientViewController::loadView() {
    view_ = new QWidget;
    auto *column = new QVBoxLayout(view_);
    column->setContentsMargins(8, 1, 8, 1);
    column->setSpacing(0);
    auto *title = new GVActionLabel(view_);
    title->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    title->setContentsMargins(14, 0, 0, 0);
    attributeTitle_ = title;
    gradientPreview_ = new GVGradientPreview(view_);
    column->addWidget(title);
    column->addWidget(gradientPreview_);
    // The 22 pixels are the top and bottom margins of 1 each and 20 for the title, as the column
    // has no spacing.
    view_->setFixedHeight(GVGradientPreview::kPreferredHeight + 22);
    GVZaredaAttributeViewController::loadView();
    // The gradient inputs have no display name of their own.
    if (!attributeDictionary().contains(ci::kCIAttributeDisplayName))
        title->setText(KLLocalizedString("Gradient:"));

    gradientPreview_->setGradientPreviewDelegate(this);
    // The radial filter's row shows a radial swatch whatever the user's preference.
    gradientPreview_->setForcedGradientType(
        attributeDictionary().value(QStringLiteral("GVShouldDrawRadialGradient")).toBool() ? 1 : 0);
    auto filter = cifilter();
    // Settled once from the filter's attributes, so that refresh() and the observer touch this
    // input only on filters that have it.
    hasColorInterpolation_ =
        filter && filter->attributes().contains(QStringLiteral("inputColorInterpolation"));
    refresh();
    observeValue([this](const QVariant &) { refresh(); });
    if (filter && hasColorInterpolation_) {
        // The gradient can look different without its own value changing, so the interpolation
        // input needs a second observer. Its token belongs to this class and is removed in
        // cleanup().
        QPointer<GVZaredaAttributeMultiStopGradientViewController> self(this);
        interpolationToken_ = ci::addValueObserverForKey(*filter, QStringLiteral("inputColorInterpolation"),
                                                         [self](ci::CIFilter &, const QString &) {
                                                             if (self) self->refresh();
                                                         });
    }
}

// Zero stands for no observer, so resetting the token lets the destructor call this again after an
// earlier cleanup. Giving up the colour receiver keeps later picks from being sent to a preview
// whose row is finished.
void GVZaredaAttributeMultiStopGradientViewController::cleanup() {
    GVZaredaAttributeViewController::cleanup();
    if (interpolationToken_) ci::removeValueObserver(interpolationToken_);
    interpolationToken_ = 0;
    gradientPreviewResignColorReceiver(gradientPreview_);
}

// Turns the stored bytes into a gradient in the document's colour space and hands it to the
// preview. Empty or unreadable data returns early, which leaves the gradient shown before in
// place.
void GVZaredaAttributeMultiStopGradientViewController::refresh() {
    if (!gradientPreview_) return;
    const QVariant value = currentValue();
    const QByteArray data = value.toByteArray();
    if (data.isEmpty()) return;
    GVGradientConfigPtr config =
        GVGradientConfig::gradientConfigWithArchivedData(data, documentSpaceOf(*this));
    if (!config) return;
    // The filter's separate interpolation input takes precedence over whatever the archived
    // gradient carries, so it is applied after unpacking and before the preview sees the gradient.
    if (hasColorInterpolation_)
        if (auto filter = cifilter())
            config->setColorInterpolation(
                quint64(filter->valueForKey(QStringLiteral("inputColorInterpolation")).toLongLong()));
    gradientPreview_->setGradientConfig(config);
}

// Stores the edited gradient as archived bytes, the same form that refresh() unpacks. A null
// gradient is ignored and the stored one stays.
void GVZaredaAttributeMultiStopGradientViewController::gradientPreviewDidChangeWithGradientConfig(
    const GVGradientConfigPtr &config) {
    if (config) writeValue(config->archivedData());
}

// Without a palette controller the front colour falls back to opaque black (grey 0, alpha 1), and
// the back and fill colours below to opaque white (grey 1, alpha 1).
cg::Color GVZaredaAttributeMultiStopGradientViewController::gradientPreviewFrontColor() const {
    GVToolPaletteController *pc = paletteController();
    return pc ? pc->frontColor() : cg::Color::gray(0, 1);
}

cg::Color GVZaredaAttributeMultiStopGradientViewController::gradientPreviewBackColor() const {
    GVToolPaletteController *pc = paletteController();
    return pc ? pc->backColor() : cg::Color::gray(1, 1);
}

cg::Color GVZaredaAttributeMultiStopGradientViewController::gradientPreviewFillColor() const {
    GVToolPaletteController *pc = paletteController();
    return pc ? pc->fillColor() : cg::Color::gray(1, 1);
}

cg::ColorSpaceRef
GVZaredaAttributeMultiStopGradientViewController::gradientPreviewDocumentColorSpace() const {
    return documentSpaceOf(*this);
}

// Null when the row has no palette controller, in which case no picker opens.
GVColorPickerController *GVZaredaAttributeMultiStopGradientViewController::gradientPreviewShowColorPicker(
    GVGradientPreview *view, const cg::Color &color, QMouseEvent *event) {
    GVToolPaletteController *pc = paletteController();
    return pc ? pc->showColorPickerForView(view, 3, color, event) : nullptr;
}

void GVZaredaAttributeMultiStopGradientViewController::gradientPreviewShowColorPanel(GVGradientPreview *view,
                                                                                     const cg::Color &color) {
    // The preview becomes the receiver before the panel is given its colour, so a colour reported
    // from then on is meant for this preview and not for the receiver before it. The panel opens
    // even when there is no palette controller to set a receiver on.
    if (GVToolPaletteController *pc = paletteController()) pc->setFocusedColorReceiver(view);
    ns::ColorPanel *panel = ns::ColorPanel::sharedColorPanel();
    panel->setColor(color.toQColor());
    panel->orderFront();
}

// Lets go only while this view is still the receiver; if another one has taken over since, it
// keeps its place. A null view, as when the preview is already deleted, does nothing.
void GVZaredaAttributeMultiStopGradientViewController::gradientPreviewResignColorReceiver(
    GVGradientPreview *view) {
    GVToolPaletteController *pc = paletteController();
    if (pc && view && pc->focusedColorReceiver() == view) pc->setFocusedColorReceiver(nullptr);
}

// ---- Neutral-colour sampler ----

GVZaredaCanvasColorSamplerViewController::~GVZaredaCanvasColorSamplerViewController() {
    cleanup();
}

GVToolPaletteController *GVZaredaCanvasColorSamplerViewController::paletteController() const {
    return paletteControllerOf(*this);
}

// The row is just the button: no title label is made and attributeTitle_ is not set here.
void GVZaredaCanvasColorSamplerViewController::loadView() {
    view_ = new QWidget;
    auto *line = new QHBoxLayout(view_);
    line->setContentsMargins(0, 0, 0, 0);
    sampleColorButton_ = new QToolButton(view_);
    sampleColorButton_->setObjectName(QStringLiteral("template.colorsampler.pipe"));
    sampleColorButton_->setText(QStringLiteral("⌖"));
    sampleColorButton_->setToolTip(KLLocalizedString("Pick the neutral color on the canvas"));
    line->addWidget(sampleColorButton_);
    GVZaredaAttributeViewController::loadView();
    connect(sampleColorButton_, &QToolButton::clicked, this, [this] { showColorLoupe(); });
}

// If the row closes between the button press and the pick, it must stop being the receiver, or the
// pick would be aimed at a row that is done.
void GVZaredaCanvasColorSamplerViewController::cleanup() {
    GVZaredaAttributeViewController::cleanup();
    GVToolPaletteController *pc = paletteController();
    if (pc && pc->focusedColorReceiver() == this) pc->setFocusedColorReceiver(nullptr);
}

// Starts a pick: the canvas shows its colour picker and this row becomes the receiver, so the
// colour comes back through changeColor(). The row is made the receiver even when there is no
// current canvas.
void GVZaredaCanvasColorSamplerViewController::showColorLoupe(QObject *) {
    GVToolPaletteController *pc = paletteController();
    if (!pc) return;
    if (GVPaletteCanvas *canvas = pc->currentCanvas()) canvas->showColorPicker();
    pc->setFocusedColorReceiver(this);
}

void GVZaredaCanvasColorSamplerViewController::changeColor(const cg::Color &picked) {
    // Only the first colour after the button press reaches the input.
    GVToolPaletteController *pc = paletteController();
    // Done ahead of the tests below, so a colour that turns out to be unusable also ends the
    // sampling and the button has to be pressed again.
    if (pc && pc->focusedColorReceiver() == this) pc->setFocusedColorReceiver(nullptr);
    if (!picked.isValid()) return;
    cg::Color color = picked;
    // Four components are three colour values and alpha. If the document's space yields another
    // number, or the conversion fails, the colour stays as it was picked.
    if (const cg::ColorSpaceRef space = documentSpaceOf(*this)) {
        const cg::Color converted = color.convertedTo(space);
        if (converted.isValid() && converted.numberOfComponents() == 4) color = converted;
    }
    const auto &c = color.components();
    // The picked colour may itself lack four components when no conversion replaced it; nothing is
    // written then, and indexing up to c[3] below relies on this test.
    if (c.size() != 4) return;
    // The colour space goes along with the numbers, because they may be in the document's space or
    // in the picked colour's own.
    writeValue(QVariant::fromValue(ci::CIColor(c[0], c[1], c[2], c[3], color.colorSpace())));
}

// Both names are the ones the classes return from className(), and each factory passes the
// attributes and the input key on to the new row, which the caller then owns.
void GVRegisterZaredaGradientAndSamplerClasses() {
    GVZaredaAttributeViewController::registerClass(
        QStringLiteral("GVZaredaAttributeMultiStopGradientViewController"),
        [](const QVariantMap &a, const QString &k) {
            return std::unique_ptr<GVZaredaAttributeViewController>(
                new GVZaredaAttributeMultiStopGradientViewController(a, k));
        });
    GVZaredaAttributeViewController::registerClass(
        QStringLiteral("GVZaredaCanvasColorSamplerViewController"),
        [](const QVariantMap &a, const QString &k) {
            return std::unique_ptr<GVZaredaAttributeViewController>(
                new GVZaredaCanvasColorSamplerViewController(a, k));
        });
}
