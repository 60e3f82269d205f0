#pragma once

#include "filters/GVHistogramView.h"
#include "filterstack/GVZaredaAttributeViewController.h"
#include "filterstack/GVZaredaFilter.h"

#include <QCheckBox>
#include <QPointer>
#include <memory>
#include <vector>

// The histogram filter's row (the pseudo input key "gvhistogram"): the histogram of the image at the
// filter's place in the chain and the "High fidelity" switch of its hidden input. The row follows the
// entry's input images at most five times a second (the interface clock), with the latest image.
// Main thread.
class GVZaredaAttributeHistogramViewController : public GVZaredaAttributeViewController {
    Q_OBJECT
public:
    using GVZaredaAttributeViewController::GVZaredaAttributeViewController;
    ~GVZaredaAttributeHistogramViewController() override;
    QString className() const override { return QStringLiteral("GVZaredaAttributeHistogramViewController"); }

    void loadView() override;
    void cleanup() override;
    // The entry's new input image: queued, shown 0.2 seconds later.
    void inputImageDidChange(const ci::CIImagePtr &image);
    Q_INVOKABLE void highFidelityButtonDidChange(QObject *sender = nullptr);

    bool waitingForUpdate() const { return waitingForUpdate_; }
    GVHistogramView *histogramView() const { return histogramView_; }
    QCheckBox *highFidelityCheckbox() const { return highFidelityCheckbox_; }
    ci::CIImagePtr histogramUpdateImage() const { return histogramUpdateImage_; }
    // How many times the histogram was handed an image (tests).
    int histogramUpdates() const { return histogramUpdates_; }

private:
    class Listener;
    bool highFidelity() const;
    QPointer<GVHistogramView> histogramView_;
    QPointer<QCheckBox> highFidelityCheckbox_;
    ci::CIImagePtr histogramUpdateImage_;
    bool waitingForUpdate_ = false;
    int histogramUpdates_ = 0;
    std::shared_ptr<GVZaredaInputImageListener> listener_;
    std::vector<quint64> fidelityTokens_;
};

// Registers the row's class by name (the palette's start-up).
void GVRegisterZaredaHistogramRowClass();
