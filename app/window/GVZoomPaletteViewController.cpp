// The zoom tool's palette: slider, label, navigator, histogram and the scrubby-zoom option.
#include "window/GVZoomPaletteViewController.h"
#include "window/GVCanvasPaletteAdapter.h"
#include "window/GVScaleLabelEditing.h"
#include "window/GVToolPaletteController.h"
#include "window/GVZoomSliderGroupView.h"

#include "canvas/GVCanvas.h"
#include "canvas/KLCICanvas.h"
#include "document/GVDocument.h"
#include "foundation/GVTheme.h"
#include "foundation/KLDispatch.h"
#include "foundation/KLEventAdditions.h"
#include "foundation/KLLocalizedString.h"
#include "layers/GVImageAccumulator.h"
#include "layers/GVLayer.h"
#include "ns/Binding.h"
#include "ns/UserDefaults.h"

#include <QHBoxLayout>
#include <QVBoxLayout>
#include <cmath>

namespace {
// Builds a palette that shows and sets the current canvas's scale and feeds a histogram. loadView
// creates the widgets and the standing observers, and frontWindowChanged then ties them to
// whichever canvas is current, so it has to run again after each change of canvas. Scale travels
// both ways through the canvasScale property: the slider is bound to it, and the canvas's scale
// notification comes back through updateScaleNotification. The histogram view draws the
// navigator's blitted image, while histogramImage_ separately keeps the document's image and marks
// whether it is current. Deferred blocks hold a QPointer to the controller, which may be gone
// before they run.
const QString kGraphicDidChange = QStringLiteral("GVGraphicDidChange");

// Callers pass only the horizontal alignment; vertical centring is added here so that it survives
// each change of text.
void setLabelText(GVActionLabel *label, const QString &text, Qt::Alignment alignment) {
    label->setStringValue(text);
    label->setAlignment(alignment | Qt::AlignVCenter);
}
} // namespace

GVZoomPaletteViewController::GVZoomPaletteViewController(QObject *parent) : GVPaletteViewController(parent) {}

// The slider belongs to the view and may already be destroyed, in which case the QPointer is null
// and there is nothing to unbind.
GVZoomPaletteViewController::~GVZoomPaletteViewController() {
    if (scaleSlider_) ns::unbind(scaleSlider_, ns::ValueBinding);
}

// currentCanvas() may be null or a palette canvas of another kind; the cast gives null in both
// cases, so callers must check before using the real canvas.
GVCanvas *GVZoomPaletteViewController::currentGVCanvas() const {
    if (auto *adapter = dynamic_cast<GVCanvasPaletteAdapter *>(currentCanvas())) return adapter->canvas();
    return nullptr;
}

void GVZoomPaletteViewController::loadView() {
    GVPaletteViewController::loadView();
    QWidget *root = view();
    auto *layout = new QVBoxLayout(root);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(6);

    zoomGroupView_ = new QWidget(root);
    zoomGroupView_->setAutoFillBackground(true);
    auto *group = new QHBoxLayout(zoomGroupView_);
    group->setContentsMargins(4, 2, 4, 2);
    scaleSlider_ = new GVDoubleActionSlider(zoomGroupView_);
    scaleSlider_->setOrientation(Qt::Horizontal);
    scaleLabel_ = new GVActionLabel(zoomGroupView_);
    scaleLabel_->setFixedWidth(52);
    group->addWidget(scaleSlider_, 1);
    group->addWidget(scaleLabel_);
    layout->addWidget(zoomGroupView_);

    microView_ = new GVMicroCanvasPaletteView(root);
    microView_->setMinimumSize(180, 140);
    layout->addWidget(microView_, 1);
    histogramView_ = new GVHistogramView(root);
    histogramView_->setMinimumHeight(50);
    layout->addWidget(histogramView_);
    scrubZoomOption_ = new QCheckBox(KLLocalizedString("Scrubby Zoom"), root);
    // The check box has no handler in this class: its state lives in the user default
    // "scrubbyZoom", which the binding reads and writes.
    ns::bind(scrubZoomOption_, ns::ValueBinding, &ns::UserDefaultsController::sharedUserDefaultsController(),
             QStringLiteral("values.scrubbyZoom"));
    layout->addWidget(scrubZoomOption_);
    layout->addStretch();

    // 1. Pixel changes of any document mark the histogram stale.
    auto &center = ns::NotificationCenter::defaultCenter();
    // A null object subscribes to every sender, so documents in the background are heard too;
    // scheduleHistogramUpdate sorts out the ones that matter. The callbacks capture this, and the
    // scoped observers in observers_ end them.
    for (const QString &name : {GVLayerChangeNotification, GVLayerStyleDidChangeNotification,
                                kGraphicDidChange, GVDocumentDidChangeSizeNotification})
        observers_.emplace_back(center,
                                center.addObserver(this, name, nullptr, [this](const ns::Notification &note) {
                                    scheduleHistogramUpdate(note);
                                }));
    // 3. The label.
    GVScaleLabelEditing::setUpLabel(scaleLabel_, this);
    // 4. The navigator reports its blits here.
    microView_->setBlitDelegate(this);
    // 5. The slider.
    scaleSlider_->setAction({});
    GVScaleLabelEditing::setUpSlider(scaleSlider_, this);
    scaleSlider_->setMouseDownDelegate(this);
    // 6.
    scrubZoomOption_->setToolTip(
        KLLocalizedString("Zoom in and out smoothly by clicking and dragging left or right on the canvas"));
    // Colours and canvas state are applied once by hand, since no notification has arrived yet.
    // Both calls must stay last: frontWindowChanged checks only the slider before it uses the
    // label, navigator and histogram.
    viewDidChangeEffectiveAppearance(root);
    frontWindowChanged();
}

void GVZoomPaletteViewController::viewDidChangeEffectiveAppearance(QObject *) {
    // An appearance change can arrive before loadView has made the widgets.
    if (!scaleLabel_) return;
    const bool dark = KLIsDarkMode();
    // Grey levels from 0 to 1: light text at 0.8 on 0.17 in dark mode, dark text at 0.2 on 0.83
    // otherwise.
    const float text = dark ? 0.8f : 0.2f, background = dark ? 0.17f : 0.83f;
    scaleLabel_->setTextColor(QColor::fromRgbF(text, text, text));
    QPalette palette = zoomGroupView_->palette();
    palette.setColor(QPalette::Window, QColor::fromRgbF(background, background, background, 1));
    zoomGroupView_->setPalette(palette);
    if (microView_) microView_->setNeedsDisplay();
    if (histogramView_) histogramView_->update();
}

// Re-ties every control to the current canvas. It can be repeated at will, because the old binding
// and the old scale observer are dropped before new ones are made.
void GVZoomPaletteViewController::frontWindowChanged() {
    if (!scaleSlider_) return;
    // Two views of the same thing: canvas is the real widget for the navigator and the observer,
    // paletteCanvas the interface that gives scale and label text. The first can be null while the
    // second is not.
    GVCanvas *canvas = currentGVCanvas();
    GVPaletteCanvas *paletteCanvas = currentCanvas();
    microView_->setMirrorCanvas(canvas);
    microView_->setNeedsDisplay();
    if (canvas && canvas->document()) microView_->changeColorProfile(canvas->document()->colorSpace());
    scaleSlider_->setEnabled(paletteCanvas != nullptr);
    scaleLabel_->setEnabled(paletteCanvas != nullptr);
    if (!paletteCanvas) scaleSlider_->setDoubleValue(0);
    if (paletteCanvas)
        setLabelText(scaleLabel_, paletteCanvas->scaleFactor(), Qt::AlignRight);
    else
        setLabelText(scaleLabel_, QStringLiteral("…"), Qt::AlignHCenter);
    // A change of canvas emits no canvasScaleChanged, so a fresh binding is what ties the slider
    // to the new canvas's scale. Without a canvas the slider stays unbound.
    ns::unbind(scaleSlider_, ns::ValueBinding);
    if (paletteCanvas) GVZoomSliderBinding::bind(scaleSlider_, this, QStringLiteral("canvasScale"));

    // The label follows the canvas's scale: any canvas's with floating palettes, else its own.
    auto &center = ns::NotificationCenter::defaultCenter();
    const bool floating =
        ns::UserDefaults::standardUserDefaults().boolForKey(QStringLiteral("floatInspectors"));
    // Null means any sender, which suits floating palettes that serve several windows; otherwise
    // only this palette's own canvas is heard.
    const void *object = floating ? nullptr : static_cast<const void *>(canvas);
    scaleObserver_.reset();
    // With neither floating palettes nor a canvas no observer is made, since the null object would
    // then listen to every canvas.
    if (floating || canvas)
        scaleObserver_ = ns::ScopedObserver(
            center, center.addObserver(this, GVCanvasScaleDidChangeNotification, object,
                                       [this](const ns::Notification &) { updateScaleNotification(); }));
    if (!currentDocument()) loadNilDocumentInfo();
}

// Empties the controls when no document is current. Nothing is checked here, so the view must be
// loaded first.
void GVZoomPaletteViewController::loadNilDocumentInfo() {
    scaleSlider_->setDoubleValue(0);
    histogramView_->setInputImage(nullptr);
    microView_->setNeedsDisplay();
}

void GVZoomPaletteViewController::willLoadInPalette() {
    // Called for its side effect: the widgets used below exist only once the view has been loaded.
    view();
    updateHistogram();
    microView_->setNeedsDisplay();
    frontWindowChanged();
}

// Observers go first so that no notification reaches the palette while its slider and navigator
// are being detached; the base class does its own part last.
void GVZoomPaletteViewController::jettison() {
    observers_.clear();
    scaleObserver_.reset();
    if (scaleSlider_) ns::unbind(scaleSlider_, ns::ValueBinding);
    if (microView_) microView_->setMirrorCanvas(nullptr);
    GVPaletteViewController::jettison();
}

double GVZoomPaletteViewController::canvasScale() const {
    GVPaletteCanvas *canvas = currentCanvas();
    return canvas ? canvas->scale() : 1.0;
}

// Setter behind the slider's binding, also used to echo a scale that the canvas already has.
void GVZoomPaletteViewController::setCanvasScale(double scale) {
    GVPaletteCanvas *canvas = currentCanvas();
    // The tolerance stops an echo from setting the scale again: when updateScaleNotification
    // passes 2.0 for a canvas at 2.0, the difference is 0, setScale is skipped and only the signal
    // goes out.
    if (canvas && std::abs(canvas->scale() - scale) > 1e-6) canvas->setScale(scale);
    // Emitted even when nothing was set, with the value read back from the canvas rather than the
    // one asked for, so the slider shows the scale the canvas really took.
    emit canvasScaleChanged(canvasScale());
}

// The sender is ignored: with floating palettes it may be another canvas, so scale and text are
// read from the current one.
void GVZoomPaletteViewController::updateScaleNotification() {
    GVPaletteCanvas *canvas = currentCanvas();
    if (!canvas || !scaleLabel_) return;
    setCanvasScale(canvas->scale());
    setLabelText(scaleLabel_, canvas->scaleFactor(), Qt::AlignRight);
}

void GVZoomPaletteViewController::setScaleAction(QObject *sender) {
    if (auto *slider = qobject_cast<ns::Slider *>(sender)) setCanvasScale(slider->floatValue());
}

void GVZoomPaletteViewController::scaleToActualSize(QObject *) {
    if (GVPaletteCanvas *canvas = currentCanvas()) canvas->smoothScale(1);
}

void GVZoomPaletteViewController::beginEditingScaleField(QObject *) {
    if (!currentDocument()) return;
    // A click with only Command held is a shortcut to 100 % and starts no editing.
    if (KLEventAdditions::onlyCommandKeyDown()) {
        scaleToActualSize();
        return;
    }
    // Typed keys go to the active window, so a palette in an inactive one must be activated before
    // its label can be edited.
    if (QWidget *window = view()->window(); window && !window->isActiveWindow()) window->activateWindow();
    GVPaletteCanvas *canvas = currentCanvas();
    GVScaleLabelEditing::beginEditing(scaleLabel_, this,
                                      GVScaleLabelEditing::makeFormatter<KLFloatFormatter>(),
                                      canvas ? canvas->scale() : 1.0);
}

void GVZoomPaletteViewController::scaleLabelValueChange(QObject *) {
    // Editing is ended before the canvas is checked, so the label leaves its editing state even if
    // the canvas has gone meanwhile. An empty result leaves the scale alone.
    const std::optional<double> scale = GVScaleLabelEditing::endEditing(scaleLabel_, this);
    GVPaletteCanvas *canvas = currentCanvas();
    if (!canvas) return;
    if (scale) canvas->smoothScale(*scale);
    // Keyboard focus returns to the document, which only a real canvas widget can take.
    if (GVCanvas *real = currentGVCanvas()) {
        real->setFocus(Qt::OtherFocusReason);
        if (QWidget *window = real->window()) window->activateWindow();
    }
    // The typed text is replaced by the canvas's own wording, also when the entry gave no scale.
    setLabelText(scaleLabel_, canvas->scaleFactor(), Qt::AlignRight);
}

// Pairs with doubleActionSliderWillEndMouseDown: the centre point is kept from mouse down until
// release, so it spans all scale changes of one drag.
void GVZoomPaletteViewController::doubleActionSliderDidStartMouseDown(KLDoubleActionSlider *) {
    if (GVPaletteCanvas *canvas = currentCanvas()) canvas->rememberCenterPointForScaling();
}

void GVZoomPaletteViewController::doubleActionSliderWillEndMouseDown(KLDoubleActionSlider *) {
    if (GVPaletteCanvas *canvas = currentCanvas()) canvas->forgetCenterPointForScaling();
}

// ---- histogram

void GVZoomPaletteViewController::scheduleHistogramUpdate(const ns::Notification &note) {
    const std::shared_ptr<GVDocument> current = currentDocument();
    if (!current || !note.object()) return;
    const void *document = nullptr;
    // What the sender is depends on the name: the document itself for a size change, a layer for
    // the two layer notifications. The cast relies on that, so a new name with another sender type
    // needs its own branch. For the remaining name only the current document counts as sender.
    if (note.name() == GVDocumentDidChangeSizeNotification)
        document = note.object();
    else if (note.name() == GVLayerChangeNotification || note.name() == GVLayerStyleDidChangeNotification)
        document = static_cast<const GVLayer *>(note.object())->document().get();
    else if (note.object() == current.get())
        document = note.object();
    // Also drops a layer without a document, whose null pointer cannot equal the current document.
    if (document != static_cast<const void *>(current.get())) return;
    // Changes made during a drag are taken with the next notification after the release.
    if (KLEventAdditions::mouseIsDown()) return;
    // The reset must come before updateHistogram, which returns at once while an image is kept.
    histogramImage_.reset();
    if (histogramView_ && histogramView_->window()) updateHistogram();
}

// Fetches the document's image later, under a name that contains this pointer so that two palettes
// do not share one pending request. Without a document histogramImage_ stays null and the next
// call tries again.
void GVZoomPaletteViewController::updateHistogram() {
    if (histogramImage_) return;
    QPointer<GVZoomPaletteViewController> self(this);
    KLCoalesceIn(
        [self] {
            if (!self) return;
            if (const auto document = self->currentDocument()) self->histogramImage_ = document->CIImage();
        },
        QString::asprintf("updateHistogram-%p", static_cast<void *>(this)), 0.01);
}

void GVZoomPaletteViewController::microCanvasPaletteView(
    GVMicroCanvasPaletteView *, const std::shared_ptr<GVImageAccumulator> &accumulator) {
    QPointer<GVZoomPaletteViewController> self(this);
    // The copied shared pointer keeps the accumulator alive until the deferred block has read its
    // image.
    std::shared_ptr<GVImageAccumulator> kept = accumulator;
    KLCoalesceIn(
        [self, kept] {
            if (!self || !self->histogramView_) return;
            const auto &accumulator = kept;
            // The document is looked up when the block runs, not when the blit happened; if it was
            // closed in between, the histogram is cleared instead of showing old data.
            self->histogramView_->setInputImage(self->currentDocument() && accumulator ? accumulator->image()
                                                                                       : nullptr);
        },
        QString::asprintf("histogramBlit-%p", static_cast<void *>(this)), 0.01);
}

void GVRegisterZoomPaletteClasses() {
    // The slider's binding finds its transformer by name, so the transformers are registered along
    // with the class.
    KLRegisterCanvasSliderScaleTransformers();
    GVPaletteViewController::registerPaletteClass(QStringLiteral("GVZoomPaletteViewController"),
                                                  [] { return new GVZoomPaletteViewController; });
}
