#pragma once

#include "filters/GVCurvesView.h"
#include "filterstack/GVZaredaFilterViewController.h"

#include <QPointer>
#include <vector>

// The curves filter's row in the filter palette: the curves view with its four channel buttons over
// a histogram of the filter's own output. The view's curves are committed into "inputCurvesData"
// through the working layer; changes of that input from elsewhere (undo, redo, scripts) come back
// coalesced to one per turn and never while the user drags in the view. The histogram follows the
// renders at most once per 0.2 seconds (the interface clock). Main thread.
class GVZaredaCurvesViewController : public GVZaredaFilterViewController, public GVCurvesViewDelegate {
    Q_OBJECT
    friend class GVZaredaFilterViewController;

public:
    static std::shared_ptr<GVZaredaFilterViewController>
    filterViewControllerWithFilter(const std::shared_ptr<GVZaredaFilter> &filter,
                                   GVZaredaViewController *palette);
    ~GVZaredaCurvesViewController() override;

    GVCurvesView *curvesView() const { return curvesView_; }
    bool waitingForUpdate() const { return waitingForUpdate_; }
    ci::CIImagePtr histogramUpdateImage() const { return histogramUpdateImage_; }
    size_t observationCount() const { return filterObserverTokens_.size(); }

    void curvesDidUpdate(GVCurvesView *view) override;
    ci::CIImagePtr imageForHistogram() override { return histogramUpdateImage_; }
    void outputImageDidChange(const ci::CIImagePtr &image, double scale) override;
    void resetFilter() override;
    void cleanup() override;

protected:
    using GVZaredaFilterViewController::GVZaredaFilterViewController;
    void layoutRows() override;

private:
    void refreshFromFilter();
    QPointer<GVCurvesView> curvesView_;
    std::vector<quint64> filterObserverTokens_;
    bool waitingForUpdate_ = false;
    ci::CIImagePtr histogramUpdateImage_;
};
