#pragma once

#include "ci/CIImage.h"

#include <QWidget>
#include <array>
#include <vector>

// The histogram of an image as a small view: 256 bins per colour channel (8-bit values, not
// premultiplied), drawn as three translucent overlapping areas (red, green, blue) scaled to the
// tallest bin. The view keeps its input image, moved to the origin when its extent starts
// elsewhere; nil empties it. Main thread.
class GVHistogramView : public QWidget {
    Q_OBJECT
public:
    explicit GVHistogramView(QWidget *parent = nullptr);

    ci::CIImagePtr inputImage() const { return inputImage_; }
    void setInputImage(const ci::CIImagePtr &image);

    // The share of pixels per value of a channel (0 red, 1 green, 2 blue); empty without an image.
    const std::vector<float> &bins(int channel) const { return bins_.at(size_t(channel)); }
    bool isEmpty() const { return bins_[0].empty(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ci::CIImagePtr inputImage_;
    std::array<std::vector<float>, 3> bins_;
};
