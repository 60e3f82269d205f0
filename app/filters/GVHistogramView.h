#pragma once

#include "ci/CIImage.h"

#include <QWidget>
#include <array>
#include <optional>
#include <vector>

// The histogram of an image as a small view: 256 bins per colour channel (8-bit values, not
// premultiplied), drawn as three gradient-filled channel areas under a soft shadow with their common
// area in light grey, scaled so that the tallest of bins 0 … 252 reaches the top (the end bins of a
// large white or black area are cut there). The view keeps its input image, moved to the origin when
// its extent starts elsewhere; nil empties it. Counting happens when the image or the fidelity
// changes; without high fidelity an image larger than 512 on a side is counted reduced. With the
// preference "CIHistogram" the platform's area histogram counts instead, one bin per point of the
// view's width, scaled to its area maximum without the end bins. Main thread.
class GVHistogramView : public QWidget {
    Q_OBJECT
public:
    static constexpr double kCornerRadius = 5;
    explicit GVHistogramView(QWidget *parent = nullptr);

    ci::CIImagePtr inputImage() const { return inputImage_; }
    // The same object again does nothing; otherwise stored (moved to the origin) and redrawn.
    void setInputImage(const ci::CIImagePtr &image);
    bool hasInputImage() const { return inputImage_ != nullptr; }
    bool highFidelityHistogram() const { return highFidelity_; }
    // Does not redraw by itself; the next image (or redraw) counts with the new setting.
    void setHighFidelityHistogram(bool highFidelity);

    // The share of pixels per value of a channel (0 red, 1 green, 2 blue); empty without an image.
    const std::vector<float> &bins(int channel) const;
    bool isEmpty() const { return bins(0).empty(); }
    // The count that reaches the top of the view: the largest red, green or blue share among bins
    // 0 … 252, or 1 when that is below 1e-5.
    double verticalMaximum() const;
    // How many times the view has counted an image (tests).
    int countingPasses() const { return countingPasses_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void count() const;
    ci::CIImagePtr inputImage_;
    // The image as given (held, so that the identity test never meets a reused address).
    ci::CIImagePtr source_;
    bool highFidelity_ = false;
    mutable bool dirty_ = false;
    mutable int countingPasses_ = 0;
    mutable std::array<std::vector<float>, 3> bins_;
    // The area maximum of the platform road (preference "CIHistogram"); none on the own road.
    mutable std::optional<double> areaMaximum_;
};
