// The zoom strip of the extra canvas view: its controls, their layout and the label's editing.
#include "window/GVZoomSliderGroupView.h"
#include "window/GVScaleLabelEditing.h"
#include "window/GVWindowImages.h"

#include "canvas/KLCICanvas.h"
#include "foundation/GVTheme.h"
#include "foundation/KLEventAdditions.h"
#include "ns/Binding.h"
#include "ns/ValueTransformer.h"
#include "ns/View.h"

#include <QResizeEvent>
#include <cmath>

// Lays out and drives a compact strip of step buttons, slider and editable percentage label for
// one canvas, and supplies the slider binding that other zoom controls share. bindToCanvas
// connects the strip: the slider goes to a key path of an owner object, the label directly to the
// canvas's scaleFactor, and the buttons call the canvas themselves. Editing the label suspends its
// binding until scaleLabelValueChange restores it. Without a KLCICanvas the buttons do nothing and
// the label gets no binding.
void GVZoomSliderBinding::bind(QObject *slider, QObject *owner, const QString &keyPath) {
    // The options below refer to the transformer by name, so it must be registered before the
    // bind; the lookup avoids registering it again.
    if (!ns::ValueTransformer::valueTransformerForName(QStringLiteral("GVCanvasSliderScaleTransformer")))
        KLRegisterCanvasSliderScaleTransformers();
    ns::BindingOptions options;
    options.valueTransformerName = QStringLiteral("GVCanvasSliderScaleTransformer");
    options.conditionallySetsEnabled = true;
    options.validatesImmediately = true;
    ns::bind(slider, ns::ValueBinding, owner, keyPath, options);
}

GVZoomSliderGroupView::GVZoomSliderGroupView(QWidget *parent) : KLColorView(parent) {
    setCornerRadius(4);
    setupSubviews();
}

// Both bindings point at objects outside the strip, so they are released here, as far as the
// controls still exist.
GVZoomSliderGroupView::~GVZoomSliderGroupView() {
    if (scaleSlider_) ns::unbind(scaleSlider_, ns::ValueBinding);
    if (scaleLabel_) ns::unbind(scaleLabel_, ns::ValueBinding);
}

void GVZoomSliderGroupView::setupSubviews() {
    // Button images are requested at 18 by 18 points for the screen's pixel ratio at creation
    // time.
    const double scale = devicePixelRatioF();
    auto makeButton = [&](const QString &image, const QString &action) {
        auto *button = new GVPaletteHighlightButton(this);
        button->setFixedSize(18, 18);
        button->setBordered(false);
        button->setImage(GVWindowImageNamed(image, QSize(18, 18), scale));
        button->setTarget(this);
        button->setAction(action);
        return button;
    };
    scaleDownButton_ =
        makeButton(QStringLiteral("template.canvaszoomout"), QStringLiteral("scaleDownAStep:"));
    scaleSlider_ = new GVDoubleActionSlider(this);
    scaleSlider_->setOrientation(Qt::Horizontal);
    scaleSlider_->setControlSize(ns::Slider::ControlSize::Mini);
    scaleSlider_->setContinuous(true);
    scaleSlider_->setTickMarkPosition(ns::Slider::TickMarkPosition::Above);
    // Only the height of 20 lasts; layout() works out the width anew each time.
    scaleSlider_->resize(80, 20);
    scaleUpButton_ = makeButton(QStringLiteral("template.canvaszoomin"), QStringLiteral("scaleUpAStep:"));
    QFont buttonFont = scaleUpButton_->font();
    buttonFont.setPointSizeF(10);
    scaleUpButton_->setFont(buttonFont);

    scaleLabel_ = new GVActionLabel(this);
    // The width of 49 is fixed on purpose for layout(), which subtracts it from the slider's room.
    scaleLabel_->resize(49, 14);
    scaleLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont labelFont = scaleLabel_->font();
    labelFont.setPointSizeF(11);
    scaleLabel_->setFont(labelFont);
    GVScaleLabelEditing::setUpLabel(scaleLabel_, this);
    // Shown until bindLabel ties the label to a canvas.
    scaleLabel_->setStringValue(QStringLiteral("100%"));

    scaleSlider_->setAltIncrementValue(0.2);
    GVScaleLabelEditing::setUpSlider(scaleSlider_, this);
    scaleSlider_->setMouseDownDelegate(this);
    viewDidChangeEffectiveAppearance();
    // Must come last, as layout() reads the size of all four controls.
    layout();
}

void GVZoomSliderGroupView::setDrawScaleLabelLeftOfSlider(bool left) {
    drawScaleLabelLeftOfSlider_ = left;
    layout();
}

// Places the controls in a row by hand and gives the slider what is left. At 200 by 24 the slider
// gets 200 - 49 - 18 - 18 = 115. With the label on the right the controls start at 0 (minus), 18
// (slider), 133 (plus) and 151 (label); with it on the left, at 0 (label), 49, 67 and 182.
void GVZoomSliderGroupView::layout() {
    const double W = width(), H = height();
    const auto place = [&](QWidget *control, double x) {
        const double w = control->width(), h = control->height();
        // Centred vertically and rounded down to whole units: a label 14 high in a strip of 24
        // sits at 5, a button 18 high at 3.
        ns::setFrame(control, QRectF(std::floor(x), std::floor((H - h) / 2), w, h));
    };
    double x = 0;
    if (drawScaleLabelLeftOfSlider_) {
        place(scaleLabel_, 0);
        scaleLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        x = scaleLabel_->width();
    }
    place(scaleDownButton_, x);
    x += scaleDownButton_->width();
    const double sliderWidth =
        std::max(0.0, W - scaleLabel_->width() - scaleUpButton_->width() - scaleDownButton_->width());
    // Resized before it is placed, because place() keeps the control's present size and the next x
    // is taken from its width.
    scaleSlider_->resize(int(sliderWidth), scaleSlider_->height());
    place(scaleSlider_, x);
    x += scaleSlider_->width();
    place(scaleUpButton_, x);
    if (!drawScaleLabelLeftOfSlider_) {
        place(scaleLabel_, x + scaleUpButton_->width());
        scaleLabel_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }
}

void GVZoomSliderGroupView::resizeEvent(QResizeEvent *event) {
    KLColorView::resizeEvent(event);
    // No Qt layout manages the children, so each change of size has to place them again.
    layout();
}

void GVZoomSliderGroupView::viewDidChangeEffectiveAppearance() {
    const float white = KLIsDarkMode() ? 0.17f : 0.83f;
    backgroundColor = QColor::fromRgbF(white, white, white, 1);
    // The grey already suits the current mode, so both colours get the same value and the base
    // class may use either.
    backgroundColorDark = backgroundColor;
    update();
}

// Null when the canvas was never set, has been destroyed or is of another class; callers test for
// it.
KLCICanvas *GVZoomSliderGroupView::CICanvas() const {
    return qobject_cast<KLCICanvas *>(canvas_.data());
}

void GVZoomSliderGroupView::bindLabel() {
    if (KLCICanvas *canvas = CICanvas()) {
        ns::BindingOptions options;
        options.validatesImmediately = true;
        ns::bind(scaleLabel_, ns::ValueBinding, canvas, QStringLiteral("scaleFactor"), options);
    }
}

void GVZoomSliderGroupView::bindToCanvas(QWidget *canvas, QObject *owner, const QString &keyPath) {
    // Stored first, because bindLabel finds its canvas through it.
    canvas_ = canvas;
    ns::unbind(scaleSlider_, ns::ValueBinding);
    GVZoomSliderBinding::bind(scaleSlider_, owner, keyPath);
    bindLabel();
}

void GVZoomSliderGroupView::unbindFromCanvas() {
    ns::unbind(scaleSlider_, ns::ValueBinding);
}

void GVZoomSliderGroupView::scaleUpAStep(QObject *) {
    if (KLCICanvas *canvas = CICanvas()) canvas->scaleUpAStep();
}

void GVZoomSliderGroupView::scaleDownAStep(QObject *) {
    if (KLCICanvas *canvas = CICanvas()) canvas->scaleDownAStep();
}

void GVZoomSliderGroupView::scaleToActualSize(QObject *) {
    // At 100 % already the view centres the image instead.
    if (KLCICanvas *canvas = CICanvas()) canvas->scaleToTag(1);
}

void GVZoomSliderGroupView::beginEditingScaleField(QObject *) {
    if (KLEventAdditions::onlyCommandKeyDown()) {
        scaleToActualSize();
        return;
    }
    // Otherwise a scale change during editing would overwrite the text being typed. The Command
    // shortcut above returns earlier and leaves the binding in place.
    ns::unbind(scaleLabel_, ns::ValueBinding);
    KLCICanvas *canvas = CICanvas();
    GVScaleLabelEditing::beginEditing(scaleLabel_, this,
                                      GVScaleLabelEditing::makeFormatter<GVFloatFormatter>(),
                                      canvas ? canvas->scale() : 1.0);
    // Tab leads from the label back to the canvas.
    if (canvas) QWidget::setTabOrder(scaleLabel_, canvas);
}

void GVZoomSliderGroupView::scaleLabelValueChange(QObject *) {
    // Ends the editing whether or not a canvas is left; the result is empty when there is no scale
    // to apply.
    const std::optional<double> scale = GVScaleLabelEditing::endEditing(scaleLabel_, this);
    if (KLCICanvas *canvas = CICanvas()) {
        canvas->setFocus(Qt::OtherFocusReason);
        if (scale) canvas->setScale(*scale);
        canvas->setFocus(Qt::OtherFocusReason);
    }
    // Takes back the binding dropped in beginEditingScaleField, so the label shows the canvas's
    // scale again, even after an entry that gave none.
    bindLabel();
}

// The strip is the slider's mouse delegate only to pass the start and end of a drag on; without a
// delegate of its own both are dropped.
void GVZoomSliderGroupView::doubleActionSliderDidStartMouseDown(KLDoubleActionSlider *slider) {
    if (delegate_) delegate_->doubleActionSliderDidStartMouseDown(slider);
}

void GVZoomSliderGroupView::doubleActionSliderWillEndMouseDown(KLDoubleActionSlider *slider) {
    if (delegate_) delegate_->doubleActionSliderWillEndMouseDown(slider);
}
