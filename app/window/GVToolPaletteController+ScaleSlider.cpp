// The zoom slider, percentage label and step buttons of the tool palette's bottom bar. The slider is
// bound to "inspectingWindowController.canvas.scale" through small bridge objects that read the
// inspected window's canvas each time, so that it follows whichever window the palette inspects.
#include "window/GVScaleLabelEditing.h"
#include "window/GVToolPaletteController.h"
#include "window/GVWindowImages.h"
#include "window/GVZoomSliderGroupView.h"

#include "canvas/GVCanvas.h"
#include "foundation/GVPaletteHighlightButton.h"
#include "foundation/KLEventAdditions.h"
#include "ns/Binding.h"

#include <QHBoxLayout>
#include <cmath>

namespace {

// "canvas.scale" of the inspected window: the scale of its canvas, notified on every scale change.
class GVInspectedCanvasScale : public QObject {
    Q_OBJECT
    Q_PROPERTY(double scale READ scale WRITE setScale NOTIFY scaleChanged)
public:
    // A child of the palette, so it needs no deletion of its own. The palette is held through a
    // guarded pointer, and canvas() copes with a null one.
    explicit GVInspectedCanvasScale(GVToolPaletteController *palette) : QObject(palette), palette_(palette) {
        auto &center = ns::NotificationCenter::defaultCenter();
        // The observer names no particular canvas: a scale change in another window also causes a
        // signal, but the value sent is read afresh from the inspected canvas.
        observer_ = ns::ScopedObserver(
            center, center.addObserver(this, GVCanvasScaleDidChangeNotification, nullptr,
                                       [this](const ns::Notification &) { emit scaleChanged(scale()); }));
    }
    GVPaletteCanvas *canvas() const {
        GVPaletteWindowHost *host = palette_ ? palette_->inspectingWindowController() : nullptr;
        return host ? host->hostCanvas() : nullptr;
    }
    // Reads as 1.0, which is 100%, while no window is inspected.
    double scale() const { return canvas() ? canvas()->scale() : 1.0; }
    void setScale(double scale) {
        // Values within 1e-6 of the present scale are not set again. Without this, a change would
        // be announced, written back by the bound slider, and announced once more.
        if (GVPaletteCanvas *c = canvas(); c && std::abs(c->scale() - scale) > 1e-6) c->setScale(scale);
        // Sent even when nothing was set, so the slider goes back to the scale the canvas really
        // has, or to 1.0 without a canvas.
        emit scaleChanged(this->scale());
    }

signals:
    void scaleChanged(double scale);

private:
    QPointer<GVToolPaletteController> palette_;
    ns::ScopedObserver observer_;
};

// The middle link of the binding's key path. The canvas property is constant because the object
// behind it stays the same for the palette's life; only what that object reads changes with the
// inspected window.
class GVInspectingWindowBridge : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject *canvas READ canvas CONSTANT)
public:
    explicit GVInspectingWindowBridge(GVToolPaletteController *palette)
        : QObject(palette), canvas_(new GVInspectedCanvasScale(palette)) {}
    QObject *canvas() const { return canvas_; }
    // Tells the bound slider to read the scale again.
    void refresh() { emit canvas_->scaleChanged(canvas_->scale()); }

private:
    GVInspectedCanvasScale *canvas_;
};

} // namespace

// Made at the first request and kept, so everything bound through the path shares one bridge. The
// palette owns it as its child.
QObject *GVToolPaletteController::inspectingWindowControllerObject() {
    if (!inspectingWindowBridge_) inspectingWindowBridge_ = new GVInspectingWindowBridge(this);
    return inspectingWindowBridge_;
}

// Can run more than once: the widgets are built the first time only, while the label, the binding,
// the actions and the observer are set up again on each call.
void GVToolPaletteController::setupScaleSlider() {
    if (!zoomSliderHoldingView_) {
        zoomSliderHoldingView_ = new QWidget(backgroundContainerView_);
        auto *row = new QHBoxLayout(zoomSliderHoldingView_);
        row->setContentsMargins(2, 0, 2, 0);
        row->setSpacing(2);
        auto button = [&](const QString &image) {
            auto *b = new GVPaletteHighlightButton(zoomSliderHoldingView_);
            b->setFixedSize(18, 18);
            b->setBordered(false);
            b->setImage(
                GVWindowImageNamed(image, QSize(18, 18), zoomSliderHoldingView_->devicePixelRatioF()));
            return b;
        };
        scaleDownButton_ = button(QStringLiteral("template.canvaszoomout"));
        scaleSlider_ = new GVDoubleActionSlider(zoomSliderHoldingView_);
        scaleSlider_->setOrientation(Qt::Horizontal);
        scaleSlider_->setControlSize(ns::Slider::ControlSize::Mini);
        scaleUpButton_ = button(QStringLiteral("template.canvaszoomin"));
        scaleLabel_ = new GVActionLabel(zoomSliderHoldingView_);
        scaleLabel_->setFixedWidth(48);
        row->addWidget(scaleDownButton_);
        // With a stretch of 1 the slider takes the spare width; the buttons stay 18 wide and the
        // label 48.
        row->addWidget(scaleSlider_, 1);
        row->addWidget(scaleUpButton_);
        row->addWidget(scaleLabel_);
    }
    GVScaleLabelEditing::setUpLabel(scaleLabel_, this);
    scaleLabel_->setStringValue(QStringLiteral("100%"));

    scaleSlider_->setAltIncrementValue(0.2);
    GVScaleLabelEditing::setUpSlider(scaleSlider_, this);
    // An earlier binding is dropped first, so that a repeated setup does not leave the slider
    // bound twice.
    ns::unbind(scaleSlider_, ns::ValueBinding);
    GVZoomSliderBinding::bind(scaleSlider_, this, QStringLiteral("inspectingWindowController.canvas.scale"));
    // The steps go up the responder chain to the document window's zoom steps.
    scaleDownButton_->setTarget(nullptr);
    scaleDownButton_->setAction(QStringLiteral("scaleDownAStep:"));
    scaleUpButton_->setTarget(nullptr);
    scaleUpButton_->setAction(QStringLiteral("scaleUpAStep:"));

    auto &center = ns::NotificationCenter::defaultCenter();
    // Assigning to the member replaces the observer of an earlier setup, so one change of scale
    // updates the label once.
    scaleLabelObserver_ = ns::ScopedObserver(
        center, center.addObserver(this, GVCanvasScaleDidChangeNotification, nullptr,
                                   [this](const ns::Notification &) { updateScaleNotification(); }));
}

void GVToolPaletteController::updateScaleNotification() {
    GVPaletteWindowHost *host = inspectingWindowController();
    // A label that is being edited is left alone, or a zoom arriving meanwhile would overwrite
    // what the user is typing.
    if (!host || !host->hostCanvas() || !scaleLabel_ || scaleLabel_->isEditable()) return;
    scaleLabel_->setStringValue(host->hostCanvas()->scaleFactor());
}

void GVToolPaletteController::scaleToActualSize(QObject *) {
    GVPaletteWindowHost *host = inspectingWindowController();
    if (currentDocument() && host && host->hostCanvas()) host->hostCanvas()->smoothScale(1);
}

void GVToolPaletteController::beginEditingScaleField(QObject *) {
    if (!currentDocument() || !scaleLabel_) return;
    // With the Command key alone held down, the click means 100% and no editing starts.
    if (KLEventAdditions::onlyCommandKeyDown()) {
        scaleToActualSize();
        return;
    }
    // The palette's window may be inactive, above all when it floats; it has to be active for the
    // typed digits to reach the label.
    if (QWidget *window = scaleLabel_->window(); window && !window->isActiveWindow())
        window->activateWindow();
    GVPaletteWindowHost *host = inspectingWindowController();
    const double scale = host && host->hostCanvas() ? host->hostCanvas()->scale() : 1.0;
    GVScaleLabelEditing::beginEditing(scaleLabel_, this,
                                      GVScaleLabelEditing::makeFormatter<KLFloatFormatter>(), scale);
}

void GVToolPaletteController::scaleLabelValueChange(QObject *) {
    // Editing ends before the canvas is looked up, so the label leaves its editing state even when
    // no window is inspected any more. An empty result means there is no new scale to apply.
    const std::optional<double> scale = GVScaleLabelEditing::endEditing(scaleLabel_, this);
    GVPaletteWindowHost *host = inspectingWindowController();
    GVPaletteCanvas *canvas = host ? host->hostCanvas() : nullptr;
    if (!canvas) return;
    if (scale) canvas->smoothScale(*scale);
    // The text is taken from the canvas and not from the input, so rejected input is replaced by
    // the scale in use.
    scaleLabel_->setStringValue(canvas->scaleFactor());
    // The keyboard goes back to the document window once the scale has been entered.
    if (host) host->makeKeyAndOrderFront();
    // Makes the bound slider read the scale again, also when the input changed nothing.
    if (inspectingWindowBridge_) static_cast<GVInspectingWindowBridge *>(inspectingWindowBridge_)->refresh();
}

#include "GVToolPaletteController+ScaleSlider.moc"
