/*
 * Shows the histogram of the image reaching the filter and keeps the fidelity check box in step
 * with the filter's input. loadView() builds the widgets, hands the filter entry a Listener and
 * observes the fidelity key. Images then travel from the Listener, on whichever thread calls it,
 * to inputImageDidChange() on the main thread, which holds the latest one and passes it to the
 * view after a delay. A click on the check box goes the other way, as a change through the layer.
 * cleanup() ends the observation and releases the listener, and the destructor runs it again.
 */
#include "filterstack/GVZaredaAttributeHistogramViewController.h"
#include "filterstack/GVZaredaFilterViewController.h"

#include "ci/CIFilter.h"
#include "ci/CIFilterObservation.h"
#include "filters/GVHistogramView.h"
#include "foundation/KLDispatch.h"
#include "foundation/KLLocalizedString.h"
#include "layers/GVLayer.h"
#include "ns/Clock.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QThread>
#include <QVBoxLayout>

namespace {
const QString kHighFidelity = QStringLiteral("inputHighFidelity");
constexpr double kThrottleSeconds = 0.2;
} // namespace

// The entry links its input-image listener weakly; the row owns this forwarder, so the link lapses
// with the row.
class GVZaredaAttributeHistogramViewController::Listener : public GVZaredaInputImageListener {
public:
    explicit Listener(GVZaredaAttributeHistogramViewController *row) : row_(row) {}
    void inputImageDidChange(const ci::CIImagePtr &image) override {
        // The row is only touched on the main thread; a render elsewhere hands the image over.
        QPointer<GVZaredaAttributeHistogramViewController> row = row_;
        if (QThread::currentThread() == QCoreApplication::instance()->thread()) {
            if (row) row->inputImageDidChange(image);
            return;
        }
        // The row can be deleted before this block runs, so the pointer is tested inside it, on
        // the main thread.
        KLDispatchAsyncOnMainThread([row, image] {
            if (row) row->inputImageDidChange(image);
        });
    }

private:
    QPointer<GVZaredaAttributeHistogramViewController> row_;
};

GVZaredaAttributeHistogramViewController::~GVZaredaAttributeHistogramViewController() {
    GVZaredaAttributeHistogramViewController::cleanup();
}

// False without a filter, and also when the key holds no value, since an invalid QVariant converts
// to false.
bool GVZaredaAttributeHistogramViewController::highFidelity() const {
    const auto filter = cifilter();
    return filter && filter->valueForKey(kHighFidelity).toBool();
}

void GVZaredaAttributeHistogramViewController::loadView() {
    auto *row = new QWidget;
    row->setFixedHeight(96);
    auto *column = new QVBoxLayout(row);
    column->setContentsMargins(22, 2, 12, 2);
    column->setSpacing(2);
    auto *title = new GVActionLabel(row);
    title->setText(KLLocalizedString("Histogram:"));
    column->addWidget(title);
    histogramView_ = new GVHistogramView(row);
    histogramView_->setFixedHeight(64);
    column->addWidget(histogramView_);
    highFidelityCheckbox_ = new QCheckBox(KLLocalizedString("High fidelity"), row);
    column->addWidget(highFidelityCheckbox_);
    view_ = row;
    attributeTitle_ = title;
    // No attribute dictionary: the title keeps the layout's text (the base would write "Unknown:").

    auto entry = filterController() ? filterController()->filter() : nullptr;
    listener_ = std::make_shared<Listener>(this);
    if (entry) entry->setInputImageChangedDelegate(listener_);
    QPointer<GVZaredaAttributeHistogramViewController> self(this);
    // The check waits for a later loop so that an image already on its way can arrive first. If
    // the view still has none, a redraw of the layer is requested, since it is rendering that
    // brings the row its image.
    KLDispatchOnMainThreadAfterNextLoop([self] {
        if (!self || !self->histogramView_ || self->histogramView_->hasInputImage()) return;
        if (auto layer = self->workingLayer()) layer->setNeedsDisplayInCanvas();
    });
    highFidelityCheckbox_->setChecked(highFidelity());
    // clicked comes from the user alone and not from setChecked(), so the observer below can
    // update the box without writing the value back.
    connect(highFidelityCheckbox_, &QCheckBox::clicked, this, [this] { highFidelityButtonDidChange(); });
    if (auto filter = cifilter())
        fidelityTokens_.push_back(ci::addValueObserverForKey(
            *filter, kHighFidelity, [self](ci::CIFilter &observed, const QString &key) {
                if (self && self->highFidelityCheckbox_)
                    self->highFidelityCheckbox_->setChecked(observed.valueForKey(key).toBool());
            }));
}

// Can run twice, here and from the destructor: the token list is emptied after use, and resetting
// an empty listener does nothing.
void GVZaredaAttributeHistogramViewController::cleanup() {
    for (quint64 token : fidelityTokens_)
        ci::removeValueObserver(token);
    fidelityTokens_.clear();
    listener_.reset();
    GVZaredaAttributeViewController::cleanup();
}

void GVZaredaAttributeHistogramViewController::highFidelityButtonDidChange(QObject *) {
    auto layer = workingLayer();
    auto entry = filterController() ? filterController()->filter() : nullptr;
    if (!layer || !entry || !highFidelityCheckbox_) return;
    layer->setStyleChainValue(QVariant(highFidelityCheckbox_->isChecked() ? 1 : 0), kHighFidelity, entry);
}

// The first image starts a 0.2 second wait, and later ones only replace the stored image. With
// images at 0, 0.05 and 0.15 seconds, the view gets one update at 0.2 with the image from 0.15; an
// image at 0.25 starts a new wait.
void GVZaredaAttributeHistogramViewController::inputImageDidChange(const ci::CIImagePtr &image) {
    histogramUpdateImage_ = image;
    if (waitingForUpdate_) return;
    waitingForUpdate_ = true;
    QPointer<GVZaredaAttributeHistogramViewController> self(this);
    ns::AnimationClock::schedule(kThrottleSeconds, 0, [self] {
        if (!self) return;
        if (self->histogramView_) {
            // Fidelity is read now, not when the image arrived, so a switch made during the wait
            // already counts.
            self->histogramView_->setHighFidelityHistogram(self->highFidelity());
            self->histogramView_->setInputImage(self->histogramUpdateImage_);
            self->histogramView_->update();
            ++self->histogramUpdates_;
        }
        self->waitingForUpdate_ = false;
        self->histogramUpdateImage_.reset();
    });
}

void GVRegisterZaredaHistogramRowClass() {
    GVZaredaAttributeViewController::registerClass(
        QStringLiteral("GVZaredaAttributeHistogramViewController"),
        [](const QVariantMap &a, const QString &k) {
            return std::unique_ptr<GVZaredaAttributeViewController>(
                new GVZaredaAttributeHistogramViewController(a, k));
        });
}
