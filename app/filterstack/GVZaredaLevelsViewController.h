#pragma once

#include "filters/GVHistogramView.h"
#include "filters/GVLevelsSlider.h"
#include "filterstack/GVZaredaFilterViewController.h"
#include "window/KLPaletteNumberTextField.h"

#include <QPointer>
#include <QPushButton>
#include <vector>

class QPushButton;

// The levels filter's row in the filter palette, in place of the generic rows: a histogram of the
// filter's own output, the input slider (black, gamma, white), the output slider (black, white), a
// field for each of the five values and Auto Levels. Every change goes through the working layer as
// one undoable change; undo, redo, reset, scripts and Auto Levels come back through the value
// observations of the five inputs. Main thread.
class GVZaredaLevelsViewController : public GVZaredaFilterViewController, public GVLevelsSliderDelegate {
    Q_OBJECT
    friend class GVZaredaFilterViewController;

public:
    static std::shared_ptr<GVZaredaFilterViewController>
    filterViewControllerWithFilter(const std::shared_ptr<GVZaredaFilter> &filter,
                                   GVZaredaViewController *palette);
    ~GVZaredaLevelsViewController() override;

    GVHistogramView *histogramView() const { return histogramView_; }
    GVLevelsSlider *levelsSlider() const { return levelsSlider_; }
    GVLevelsSlider *outLevelsSlider() const { return outLevelsSlider_; }
    GVPaletteNumberTextField *blackField() const { return blackField_; }
    GVPaletteNumberTextField *gammaField() const { return gammaField_; }
    GVPaletteNumberTextField *whiteField() const { return whiteField_; }
    GVPaletteNumberTextField *outBlackField() const { return outBlackField_; }
    GVPaletteNumberTextField *outWhiteField() const { return outWhiteField_; }
    QPushButton *autoLevelsButton() const { return autoLevelsButton_; }
    double inBlack() const { return inBlack_; }
    double inWhite() const { return inWhite_; }
    double inGamma() const { return inGamma_; }
    double outBlack() const { return outBlack_; }
    double outWhite() const { return outWhite_; }
    bool waitingForUpdate() const { return waitingForUpdate_; }
    ci::CIImagePtr histogramUpdateImage() const { return histogramUpdateImage_; }

    void matchValuesToFilter();
    void updateFieldValues();
    void updateSliderValues();
    // The action of the five fields: commits the field's value.
    Q_INVOKABLE void fieldDidUpdate(QObject *field);
    void levelsSliderDidChange(GVLevelsSlider *slider, int tag) override;
    void resetFilter() override;
    void cleanup() override;
    // The chain's latest rendering of the entry: queued for the histogram (one update per turn).
    void outputImageDidChange(const ci::CIImagePtr &image, double scale) override;
    void updateHistogramWithImage(const ci::CIImagePtr &image);
    // Auto Levels from the button: on the image the chain hands the filter; nothing without one.
    Q_INVOKABLE void performAutoLevelsAction(QObject *sender = nullptr);
    // Black and white points from the image, gamma 0.5, output 0 to 1: one undo step.
    void performAutoLevelsWithImage(const ci::CIImagePtr &image);

protected:
    using GVZaredaFilterViewController::GVZaredaFilterViewController;
    void layoutRows() override;

private:
    void commit(double value, const QString &key);
    ci::CIImagePtr croppedToCanvas(const ci::CIImagePtr &image) const;

    QPointer<GVHistogramView> histogramView_;
    QPointer<GVLevelsSlider> levelsSlider_;
    QPointer<GVLevelsSlider> outLevelsSlider_;
    QPointer<GVPaletteNumberTextField> blackField_, gammaField_, whiteField_, outWhiteField_, outBlackField_;
    QPointer<QPushButton> autoLevelsButton_;
    std::vector<quint64> filterObserverTokens_;
    double inBlack_ = 0, inWhite_ = 1, inGamma_ = 0.5, outBlack_ = 0, outWhite_ = 1;
    bool waitingForUpdate_ = false;
    // The editor is moving the handles to the stored values: their reports are not commits.
    bool updatingSliders_ = false;
    ci::CIImagePtr histogramUpdateImage_;
};
