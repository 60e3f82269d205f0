/*
 * Connects an interactive curves view to the curves data of an image filter, and feeds that view a
 * histogram image taken from the filter's output. Edits arrive through curvesDidUpdate, are
 * encoded and written through the working layer; outside changes travel back through an observer
 * and a delayed refresh. The isChanging checks on the way back keep a drag from being overwritten
 * by its own commits. Histogram images take a separate path: outputImageDidChange keeps the newest
 * one and a timer hands it on.
 */
#include "filterstack/GVZaredaCurvesViewController.h"
#include "filterstack/GVZaredaViewController.h"

#include "ci/CIFilter.h"
#include "ci/CIFilterObservation.h"
#include "ci/CIRect.h"
#include "filters/GVCurvesFilter.h"
#include "foundation/KLDispatch.h"
#include "layers/GVDocumentInterface.h"
#include "layers/GVLayer.h"
#include "ns/Clock.h"
#include "ns/UndoManager.h"

#include <QHBoxLayout>
#include <QThread>
#include <QVBoxLayout>

namespace {
const QString kCurvesData = QStringLiteral("inputCurvesData");
} // namespace

std::shared_ptr<GVZaredaFilterViewController>
GVZaredaCurvesViewController::filterViewControllerWithFilter(const std::shared_ptr<GVZaredaFilter> &filter,
                                                             GVZaredaViewController *palette) {
    return makeEditor<GVZaredaCurvesViewController>(filter, palette);
}

GVZaredaCurvesViewController::~GVZaredaCurvesViewController() {
    GVZaredaCurvesViewController::cleanup();
}

void GVZaredaCurvesViewController::layoutRows() {
    auto *content = new QWidget(rowsView());
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(12, 4, 12, 4);
    column->setSpacing(4);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    GVCurvesViewChannelButton *channel[4];
    for (auto *&b : channel) {
        b = new GVCurvesViewChannelButton(content);
        buttons->addWidget(b);
    }
    buttons->addStretch();
    column->addLayout(buttons);
    curvesView_ = new GVCurvesView(content);
    curvesView_->setFixedSize(256, 256);
    column->addWidget(curvesView_, 0, Qt::AlignHCenter);
    content->setFixedHeight(content->sizeHint().height());
    curvesView_->setChannelButtons(channel[0], channel[1], channel[2], channel[3]);
    placeRow(content);

    const ci::CIFilterPtr cifilter = filter()->cifilter();
    if (cifilter) {
        const QVariant data = cifilter->valueForKey(kCurvesData);
        // Null data means that nothing is stored yet, so the view keeps the curves it starts with.
        if (data.isValid() && !data.toByteArray().isNull())
            curvesView_->setRGBCurves(GVCurvesFilter::curvesArrayForData(data.toByteArray()), false);
    }
    // The delegate is set after the stored curves are loaded, so loading them cannot come back
    // through curvesDidUpdate as an edit.
    curvesView_->setDelegate(this);
    if (!cifilter) return;
    QPointer<GVZaredaCurvesViewController> self(this);
    filterObserverTokens_.push_back(
        ci::addValueObserverForKey(*cifilter, kCurvesData, [self](ci::CIFilter &, const QString &) {
            if (!self || !self->curvesView_ || self->curvesView_->isChanging()) return;
            // One pending refresh per editor: a later change replaces it.
            KLCoalesceDispatchOnMainThreadAfterNextLoopWithKey(
                [self] {
                    if (self) self->refreshFromFilter();
                },
                KLCoalesceKey(self.data()));
        }));
}

void GVZaredaCurvesViewController::refreshFromFilter() {
    const ci::CIFilterPtr cifilter = filter()->cifilter();
    // The drag is checked again because it may have begun between the observer's call and this
    // delayed one.
    if (!cifilter || !curvesView_ || curvesView_->isChanging()) return;
    const QList<KLBezierPathRef> curves =
        GVCurvesFilter::curvesArrayForData(cifilter->valueForKey(kCurvesData).toByteArray());
    curvesView_->setRGBCurves(curves, false);
}

void GVZaredaCurvesViewController::cleanup() {
    for (quint64 token : filterObserverTokens_)
        ci::removeValueObserver(token);
    filterObserverTokens_.clear();
    // Clearing the delegate keeps the view from calling into an editor that is being taken down.
    if (curvesView_) curvesView_->setDelegate(nullptr);
    GVZaredaFilterViewController::cleanup();
}

void GVZaredaCurvesViewController::curvesDidUpdate(GVCurvesView *view) {
    auto layer = workingLayer();
    if (!layer || !view) return;
    const QByteArray data = GVCurvesFilter::dataForCurvesArray(view->rgbCurves());
    // Curves that cannot be encoded are not written, so the last stored data stays in place.
    if (data.isNull()) return;
    layer->setStyleChainValue(QVariant(data), kCurvesData, filter());
}

void GVZaredaCurvesViewController::resetFilter() {
    // The reset and the identity curves it commits are one step.
    auto layer = workingLayer();
    // Without a layer or an undo manager the reset still runs, only without the grouping.
    ns::UndoManager *manager = layer ? layer->undoManager() : nullptr;
    if (manager) manager->beginUndoGrouping();
    GVZaredaFilterViewController::resetFilter();
    if (curvesView_) curvesView_->resetCurves();
    if (manager) manager->endUndoGrouping();
}

void GVZaredaCurvesViewController::outputImageDidChange(const ci::CIImagePtr &image, double) {
    // Renders may report from another thread, while the members and the timer below belong to the
    // main one. The call is repeated there with the image kept alive by the lambda; the scale is
    // passed as 1 because it is not used.
    if (QThread::currentThread() != thread()) {
        QPointer<GVZaredaCurvesViewController> self(this);
        KLDispatchAsyncOnMainThread([self, image] {
            if (self) self->outputImageDidChange(image, 1);
        });
        return;
    }
    // The image is stored before the waiting check so that the newest one wins. With renders at 0,
    // 0.05 and 0.15 seconds, one timer fires at about 0.2 and uses the third.
    histogramUpdateImage_ = image;
    if (waitingForUpdate_) return;
    waitingForUpdate_ = true;
    QPointer<GVZaredaCurvesViewController> self(this);
    ns::AnimationClock::schedule(0.2, 0, [self] {
        if (!self) return;
        // An image without bounds cannot be counted into a histogram, so it is cut to the canvas
        // first.
        if (self->histogramUpdateImage_ && ci::CIRectIsInfinite(self->histogramUpdateImage_->extent()))
            if (auto layer = self->workingLayer())
                if (auto document = layer->document())
                    self->histogramUpdateImage_ =
                        self->histogramUpdateImage_->imageByCroppingToRect(document->canvasBounds());
        // The cached histogram belongs to an earlier image. Dropping it lets the view build a new
        // one from imageForHistogram.
        if (self->curvesView_) self->curvesView_->setHistogramCache(nullptr);
        self->waitingForUpdate_ = false;
    });
}
