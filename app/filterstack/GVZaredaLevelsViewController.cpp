// The levels editor. The five values live in the filter; the editor keeps a copy for its fields and
// sliders and refreshes it from every observed change, so a commit that finds the value unchanged
// (a slider reporting a value the editor just gave it) adds no undo step.

#include "filterstack/GVZaredaLevelsViewController.h"
#include "filterstack/GVAutoLevelPoints.h"
#include "filterstack/GVZaredaViewController.h"

#include "ci/CIFilter.h"
#include "ci/CIFilterObservation.h"
#include "ci/CIRect.h"
#include "filters/GVHistogramView.h"
#include "foundation/KLDispatch.h"
#include "foundation/KLFloatFormatter.h"
#include "foundation/KLLocalizedString.h"
#include "layers/GVDocumentInterface.h"
#include "layers/GVLayer.h"
#include "ns/UndoManager.h"
#include "window/KLPaletteNumberTextField.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

namespace {
// Reading, observing and committing a value all use the same constant, so the three stay in step
// when a key changes.
const QString kInBlack = QStringLiteral("inputInBlack");
const QString kInWhite = QStringLiteral("inputInWhite");
const QString kInGamma = QStringLiteral("inputInGamma");
const QString kOutBlack = QStringLiteral("inputOutBlack");
const QString kOutWhite = QStringLiteral("inputOutWhite");
constexpr int kHistogramHeight = 72;
} // namespace

std::shared_ptr<GVZaredaFilterViewController>
GVZaredaLevelsViewController::filterViewControllerWithFilter(const std::shared_ptr<GVZaredaFilter> &filter,
                                                             GVZaredaViewController *palette) {
    // makeEditor constructs the object first and calls layout() afterwards, because a virtual call
    // from the base constructor would not reach this class's layoutRows(). A null filter gives a
    // null editor.
    return makeEditor<GVZaredaLevelsViewController>(filter, palette);
}

// Once the base destructor runs, this class's override can no longer be reached, so the observers
// and delegates are released here. The qualified name states that dynamic dispatch is not wanted.
GVZaredaLevelsViewController::~GVZaredaLevelsViewController() {
    GVZaredaLevelsViewController::cleanup();
}

// Builds the widgets, fills them from the filter and only then connects delegates and observers,
// so that the initial values are not taken for user input. Qt parentage owns the widgets; the
// QPointer members turn null when the widgets are deleted.
void GVZaredaLevelsViewController::layoutRows() {
    auto *content = new QWidget(rowsView());
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(12, 4, 12, 4);
    column->setSpacing(3);
    histogramView_ = new GVHistogramView(content);
    histogramView_->setFixedHeight(kHistogramHeight);
    column->addWidget(histogramView_);
    levelsSlider_ = new GVLevelsSlider(content);
    levelsSlider_->setFixedHeight(GVLevelsSliderWidget::kSize);
    column->addWidget(levelsSlider_);

    auto makeField = [content](const QString &tip) {
        auto *field = new GVPaletteNumberTextField(content);
        field->setFixedWidth(56);
        field->setAlignment(Qt::AlignCenter);
        field->setToolTip(tip);
        return field;
    };
    blackField_ = makeField(KLLocalizedString("In Black"));
    gammaField_ = makeField(KLLocalizedString("Gamma"));
    whiteField_ = makeField(KLLocalizedString("In White"));
    auto *inputs = new QHBoxLayout;
    inputs->addWidget(blackField_);
    inputs->addStretch();
    inputs->addWidget(gammaField_);
    inputs->addStretch();
    inputs->addWidget(whiteField_);
    column->addLayout(inputs);

    auto *outTitle = new QLabel(KLLocalizedString("Output Levels:"), content);
    column->addWidget(outTitle);
    outLevelsSlider_ = new GVLevelsSlider(content);
    outLevelsSlider_->setFixedHeight(GVLevelsSliderWidget::kSize + 7);
    column->addWidget(outLevelsSlider_);
    outBlackField_ = makeField(KLLocalizedString("Out Black"));
    outWhiteField_ = makeField(KLLocalizedString("Out White"));
    autoLevelsButton_ = new QPushButton(KLLocalizedString("Auto"), content);
    auto *outputs = new QHBoxLayout;
    outputs->addWidget(outBlackField_);
    outputs->addStretch();
    outputs->addWidget(autoLevelsButton_);
    outputs->addStretch();
    outputs->addWidget(outWhiteField_);
    column->addLayout(outputs);
    // placeRow() adds this height to the row's total, so it is fixed only after all children are
    // in the layout. A widget added later would have to share the height measured here.
    content->setFixedHeight(content->sizeHint().height());
    placeRow(content);

    // Set-up: the fields in the order black, white, gamma, output white, output black. Every field
    // stays within 0 … 1 (a negative black or white point is no level).
    for (GVPaletteNumberTextField *field : {blackField_.data(), whiteField_.data(), gammaField_.data(),
                                            outWhiteField_.data(), outBlackField_.data()}) {
        field->stepSizeMultiplier = 0.01;
        field->maxFloat = 1.0;
        field->minFloat = 0.0;
        auto formatter = std::make_shared<KLFloatFormatter>();
        formatter->numberOfDecimalPlaces = 3;
        formatter->setMinimum(0.0);
        formatter->setMaximum(1.0);
        field->setFormatter(formatter);
        field->setTarget(this);
        // The action is given as text, so the compiler does not notice when fieldDidUpdate is
        // renamed; this string has to change with it.
        field->setAction(QStringLiteral("fieldDidUpdate:"));
    }
    // Set up before the delegates are attached below, so handle reports caused by the set-up do
    // not reach this editor.
    outLevelsSlider_->setupForOutValues();
    matchValuesToFilter();
    updateFieldValues();
    updateSliderValues();
    levelsSlider_->setDelegate(this);
    outLevelsSlider_->setDelegate(this);
    autoLevelsButton_->setToolTip(KLLocalizedString("Auto Levels"));
    connect(autoLevelsButton_, &QPushButton::clicked, this, [this] { performAutoLevelsAction(); });

    if (ci::CIFilterPtr cifilter = filter()->cifilter()) {
        QPointer<GVZaredaLevelsViewController> self(this);
        // Whichever of the five inputs changes, the callback rereads all five and refreshes the
        // fields and sliders together. The tokens are kept so that cleanup() can end the
        // observations.
        for (const QString &key : {kInWhite, kInBlack, kInGamma, kOutWhite, kOutBlack})
            filterObserverTokens_.push_back(
                ci::addValueObserverForKey(*cifilter, key, [self](ci::CIFilter &, const QString &) {
                    if (!self) return;
                    self->matchValuesToFilter();
                    self->updateFieldValues();
                    self->updateSliderValues();
                }));
    }
    // A layer that has not been drawn yet draws once, so that the chain hands over an image.
    QPointer<GVZaredaLevelsViewController> weak(this);
    // The check is put off so that an image arriving in the meantime spares the layer a redraw.
    // The editor or its histogram may be gone by then, hence the two tests before hasInputImage().
    KLDispatchOnMainThreadAfterNextLoop([weak] {
        if (!weak || !weak->histogramView_ || weak->histogramView_->hasInputImage()) return;
        if (auto layer = weak->workingLayer()) layer->setNeedsDisplayInCanvas();
    });
}

// May run more than once, for example explicitly and then from the destructor: the token list is
// emptied after the removal, so a second pass does not remove a token again.
void GVZaredaLevelsViewController::cleanup() {
    for (quint64 token : filterObserverTokens_)
        ci::removeValueObserver(token);
    filterObserverTokens_.clear();
    // A slider that outlives the editor is left without a delegate instead of with a pointer to a
    // destroyed one.
    if (levelsSlider_) levelsSlider_->setDelegate(nullptr);
    if (outLevelsSlider_) outLevelsSlider_->setDelegate(nullptr);
    GVZaredaFilterViewController::cleanup();
}

// Refreshes the editor's copies from the filter, which holds the real values. Without an image
// filter the previous copies stay. Values pass through float, so a stored 0.1 comes back as
// roughly 0.1000000015; compare them with that in mind.
void GVZaredaLevelsViewController::matchValuesToFilter() {
    const ci::CIFilterPtr cifilter = filter()->cifilter();
    if (!cifilter) return;
    inBlack_ = cifilter->valueForKey(kInBlack).toFloat();
    inWhite_ = cifilter->valueForKey(kInWhite).toFloat();
    inGamma_ = cifilter->valueForKey(kInGamma).toFloat();
    outBlack_ = cifilter->valueForKey(kOutBlack).toFloat();
    outWhite_ = cifilter->valueForKey(kOutWhite).toFloat();
}

// Observer callbacks can arrive while the widgets are being torn down, so each field is tested
// before use.
void GVZaredaLevelsViewController::updateFieldValues() {
    if (blackField_) blackField_->setDoubleValue(inBlack_);
    if (gammaField_) gammaField_->setDoubleValue(inGamma_);
    if (whiteField_) whiteField_->setDoubleValue(inWhite_);
    if (outBlackField_) outBlackField_->setDoubleValue(outBlack_);
    if (outWhiteField_) outWhiteField_->setDoubleValue(outWhite_);
}

void GVZaredaLevelsViewController::updateSliderValues() {
    // The handles report these values back; they are the stored ones, so nothing is committed (a
    // gamma typed below the dragged floor of 0.01 stays as typed).
    const bool wasUpdating = std::exchange(updatingSliders_, true);
    // The setters below work from one snapshot, so a member that changes during these calls cannot
    // mix old and new values.
    const double black = inBlack_, white = inWhite_, gamma = inGamma_, outBlack = outBlack_,
                 outWhite = outWhite_;
    if (levelsSlider_) {
        levelsSlider_->setBlackValue(black);
        levelsSlider_->setWhiteValue(white);
        levelsSlider_->setGammaValue(gamma);
    }
    if (outLevelsSlider_) {
        outLevelsSlider_->setBlackValue(outBlack);
        outLevelsSlider_->setWhiteValue(outWhite);
    }
    // Restores the earlier state rather than false: a nested call must not lift the guard while an
    // outer call is still moving handles.
    updatingSliders_ = wasUpdating;
}

// The single way this editor writes to the filter. Going through the layer is what makes a change
// undoable; without a working layer nothing is written.
void GVZaredaLevelsViewController::commit(double value, const QString &key) {
    if (auto layer = workingLayer()) layer->setStyleChainValue(QVariant(value), key, filter());
}

void GVZaredaLevelsViewController::fieldDidUpdate(QObject *sender) {
    auto *field = qobject_cast<GVPaletteNumberTextField *>(sender);
    QString key;
    double value = 0;
    // The null test matters: a sender of another type casts to null, and a deleted field's
    // QPointer is null as well, so a bare comparison would match and dereference null.
    if (field && field == blackField_) {
        value = inBlack_ = field->floatValue();
        key = kInBlack;
    } else if (field && field == whiteField_) {
        value = inWhite_ = field->floatValue();
        key = kInWhite;
    } else if (field && field == gammaField_) {
        // The field accepts 0, but gamma is kept above it: a typed 0 is committed as 0.001, while
        // 0.005 goes through unchanged.
        value = inGamma_ = std::max(double(field->floatValue()), 0.001);
        key = kInGamma;
    } else if (field && field == outBlackField_) {
        value = outBlack_ = field->floatValue();
        key = kOutBlack;
    } else if (field && field == outWhiteField_) {
        value = outWhite_ = field->floatValue();
        key = kOutWhite;
    } else {
        // An unknown sender commits nothing; the sliders are just put back to the current copies.
        updateSliderValues();
        return;
    }
    commit(value, key);
    updateSliderValues();
}

void GVZaredaLevelsViewController::levelsSliderDidChange(GVLevelsSlider *slider, int tag) {
    // Without this return, showing a stored gamma of 0.005 would come back as a report, be raised
    // to 0.01 below and be committed as a change the user did not make.
    if (updatingSliders_) return;
    QString key;
    double value = 0;
    // The tag names the handle: 0 is black, 1 gamma and 2 white. The slider has to be compared
    // too, since both sliders use tags 0 and 2.
    if (slider && slider == levelsSlider_ && tag == 0) {
        value = inBlack_ = slider->blackValue();
        key = kInBlack;
    } else if (slider && slider == levelsSlider_ && tag == 1) {
        // Dragging has a higher floor than typing: a handle at 0.004 commits 0.01, whereas the
        // field would keep 0.004.
        value = inGamma_ = std::max(slider->gammaValue(), 0.01);
        key = kInGamma;
    } else if (slider && slider == levelsSlider_ && tag == 2) {
        value = inWhite_ = slider->whiteValue();
        key = kInWhite;
    } else if (slider && slider == outLevelsSlider_ && tag == 0) {
        value = outBlack_ = slider->blackValue();
        key = kOutBlack;
    } else if (slider && slider == outLevelsSlider_ && tag == 2) {
        value = outWhite_ = slider->whiteValue();
        key = kOutWhite;
    } else {
        // Reached for instance by tag 1 from the output slider, which has no gamma input to write
        // to.
        updateFieldValues();
        return;
    }
    commit(value, key);
    updateFieldValues();
}

// The copies are reread explicitly after the base reset, so the display does not depend on an
// observer having fired.
void GVZaredaLevelsViewController::resetFilter() {
    GVZaredaFilterViewController::resetFilter();
    matchValuesToFilter();
    updateFieldValues();
    updateSliderValues();
}

// Only an image of infinite extent is cropped, to the canvas bounds; a finite one is returned as
// it is, even when larger than the canvas. Null stays null, and without a document an infinite
// image stays infinite.
ci::CIImagePtr GVZaredaLevelsViewController::croppedToCanvas(const ci::CIImagePtr &image) const {
    if (!image || !ci::CIRectIsInfinite(image->extent())) return image;
    auto layer = workingLayer();
    auto document = layer ? layer->document() : nullptr;
    return document ? image->imageByCroppingToRect(document->canvasBounds()) : image;
}

void GVZaredaLevelsViewController::outputImageDidChange(const ci::CIImagePtr &image, double) {
    if (QThread::currentThread() != thread()) {
        // Renders off the main thread hand their image over; the editor lives on the main thread.
        QPointer<GVZaredaLevelsViewController> self(this);
        // The block holds its own reference to the image, which therefore lives until the main
        // thread has taken it.
        KLDispatchAsyncOnMainThread([self, image] {
            if (self) self->updateHistogramWithImage(image);
        });
        return;
    }
    updateHistogramWithImage(image);
}

// Merges bursts of renderings: if A, B and C arrive before the queued block runs, A queues it, B
// and C merely replace the stored image, and the histogram receives C once. A null image leaves
// the current histogram in place.
void GVZaredaLevelsViewController::updateHistogramWithImage(const ci::CIImagePtr &image) {
    if (!image) return;
    histogramUpdateImage_ = image;
    if (waitingForUpdate_) return;
    waitingForUpdate_ = true;
    QPointer<GVZaredaLevelsViewController> self(this);
    KLDispatchOnMainThreadAfterNextLoop([self] {
        if (!self) return;
        if (self->histogramView_)
            self->histogramView_->setInputImage(self->croppedToCanvas(self->histogramUpdateImage_));
        // Cleared even when the histogram is gone; left set, it would keep later images from being
        // queued.
        self->waitingForUpdate_ = false;
    });
}

// Measures the filter's input, not the output shown in the histogram, so the current levels do not
// influence the result and a second press does not build on the first.
void GVZaredaLevelsViewController::performAutoLevelsAction(QObject *) {
    const ci::CIFilterPtr cifilter = filter()->cifilter();
    const ci::CIImagePtr image =
        cifilter ? cifilter->valueForKey(ci::kCIInputImageKey).value<ci::CIImagePtr>() : nullptr;
    if (image) performAutoLevelsWithImage(image);
}

void GVZaredaLevelsViewController::performAutoLevelsWithImage(const ci::CIImagePtr &input) {
    const ci::CIImagePtr image = croppedToCanvas(input);
    if (!image) return;
    // The point is a pair of levels, not a position: x is the black point and y the white point. A
    // result of (0.1, 0.8) commits black 0.1, white 0.8, gamma 0.5 and output 0 to 1.
    const QPointF points = GVAutoLevelPointsForCIImage(image);
    auto layer = workingLayer();
    if (!layer) return;
    // One step for the five commits, as they come from one user action.
    ns::UndoManager *manager = layer->undoManager();
    // Begin and end must stay paired, so the early returns come before this line and none may be
    // added between the commits. Without an undo manager the commits still run, ungrouped.
    if (manager) manager->beginUndoGrouping();
    // These commits do not touch the editor's copies; the value observers bring the new values
    // back to the fields and sliders.
    commit(points.x(), kInBlack);
    commit(points.y(), kInWhite);
    commit(0.5, kInGamma);
    commit(0.0, kOutBlack);
    commit(1.0, kOutWhite);
    if (manager) manager->endUndoGrouping();
}
