/*
 * Counts the colour values of an image into bins and paints them as overlapping areas. The setters
 * only mark the count as stale; the readers and the paint event call count, which does the work
 * once and keeps the result in mutable fields until the next change. Two ways of counting fill the
 * same bins, and areaMaximum_ is set by just one of them, which tells verticalMaximum where its
 * scale comes from.
 */
#include "filters/GVHistogramView.h"

#include "foundation/GVCoreImageHelpers.h"
#include "foundation/GVTheme.h"

#include "cg/BitmapContext.h"
#include "ci/CIContext.h"
#include "ci/CIFilter.h"
#include "ci/CIVector.h"
#include "ns/UserDefaults.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

GVHistogramView::GVHistogramView(QWidget *parent) : QWidget(parent) {}

void GVHistogramView::setInputImage(const ci::CIImagePtr &image) {
    // The comparison uses source_ because inputImage_ may be a moved copy, which would never equal
    // the object the caller passes again.
    if (image == source_) return;
    source_ = image;
    inputImage_ = image;
    if (image) {
        const QRectF e = image->extent();
        // An extent starting at (10, 20) is moved by (-10, -20); offsets up to 1e-6 count as zero
        // and spare the extra step.
        if (std::fabs(e.x()) > 1e-6 || std::fabs(e.y()) > 1e-6)
            inputImage_ = image->imageByTranslating(-e.x(), -e.y());
    }
    dirty_ = true;
    update();
}

void GVHistogramView::setHighFidelityHistogram(bool highFidelity) {
    if (highFidelity == highFidelity_) return;
    highFidelity_ = highFidelity;
    dirty_ = true;
}

namespace {

// The platform's area histogram of the image in `count` bins and the largest red, green or blue bin
// without the first and the last; false when the filters give nothing.
bool areaHistogram(const ci::CIImagePtr &image, int count, std::array<std::vector<float>, 3> &bins,
                   double &maximum) {
    const ci::CIFilterPtr histogram = ci::CIFilter::filterWithName(QStringLiteral("CIAreaHistogram"));
    const ci::CIFilterPtr area = ci::CIFilter::filterWithName(QStringLiteral("CIAreaMaximum"));
    // At least three bins are needed, since the maximum below is taken over count - 2 of them.
    if (!histogram || !area || count < 3) return false;
    const QRectF e = image->extent();
    histogram->setDefaults();
    histogram->setValue(QVariant::fromValue(image), ci::kCIInputImageKey);
    histogram->setValue(count, QStringLiteral("inputCount"));
    histogram->setValue(QVariant::fromValue(ci::CIVector::vectorWithX(e.x(), e.y(), e.width(), e.height())),
                        ci::kCIInputExtentKey);
    histogram->setValue(1.0, ci::kCIInputScaleKey);
    const ci::CIImagePtr row = histogram->outputImage();
    if (!row) return false;
    // The null colour spaces switch colour matching off: the row holds counts, which a conversion
    // would alter.
    const ci::CIContextPtr context = ci::CIContext::context(
        {{ci::kCIContextWorkingColorSpace, QVariant()}, {ci::kCIContextOutputColorSpace, QVariant()}});
    // Each bin is one RGBA pixel of four floats, 16 bytes, so 256 bins make a row of 4096 bytes.
    std::vector<float> values(size_t(count) * 4, 0.0f);
    context->render(row, values.data(), ptrdiff_t(count) * 16, QRectF(0, 0, count, 1), ci::CIFormat::RGBAf,
                    nullptr);
    // Alpha is skipped. The green value of bin 10, for example, is values[41].
    for (int c = 0; c < 3; ++c) {
        bins[size_t(c)].resize(size_t(count));
        for (int i = 0; i < count; ++i)
            bins[size_t(c)][size_t(i)] = values[size_t(i) * 4 + size_t(c)];
    }
    area->setDefaults();
    area->setValue(QVariant::fromValue(row), ci::kCIInputImageKey);
    // Starts at bin 1 and is count - 2 wide: with 256 bins it covers 1 to 254.
    area->setValue(QVariant::fromValue(ci::CIVector::vectorWithX(1, 0, count - 2, 1)), ci::kCIInputExtentKey);
    // The zeros stay when the filter gives no image; verticalMaximum then turns the maximum of 0
    // into 1.
    float largest[4] = {0, 0, 0, 0};
    if (const ci::CIImagePtr top = area->outputImage())
        context->render(top, largest, 16, QRectF(top->extent().topLeft(), QSizeF(1, 1)), ci::CIFormat::RGBAf,
                        nullptr);
    maximum = std::max({double(largest[0]), double(largest[1]), double(largest[2])});
    return true;
}

} // namespace

void GVHistogramView::count() const {
    if (!dirty_) return;
    // Cleared before the work, so a count that fails is not tried again at each repaint; the bins
    // then stay empty until the image or the fidelity changes.
    dirty_ = false;
    for (auto &channel : bins_)
        channel.clear();
    // Must be emptied too, or a maximum from the platform's histogram would go on scaling bins
    // counted the other way.
    areaMaximum_.reset();
    if (!inputImage_) return;
    ++countingPasses_;
    // The preference "CIHistogram" counts through the platform's area histogram, one bin per point of
    // the view's width.
    if (ns::UserDefaults::standardUserDefaults().boolForKey(QStringLiteral("CIHistogram"))) {
        double maximum = 0;
        // A view 300 points wide gets 300 bins. On failure the bins stay empty, and the other way
        // of counting is not tried.
        if (areaHistogram(inputImage_, std::clamp(width(), 3, 2048), bins_, maximum)) areaMaximum_ = maximum;
        return;
    }
    if (const cg::BitmapContextRef histogram =
            GVCGBitmapDataFloatContextHistogramFromCIImageCreate(inputImage_, highFidelity_)) {
        const auto *bins = reinterpret_cast<const float *>(histogram->constData());
        for (int c = 0; c < 3; ++c) {
            bins_[size_t(c)].resize(256);
            for (int v = 0; v < 256; ++v)
                bins_[size_t(c)][size_t(v)] = bins[v * 4 + c];
        }
    }
}

const std::vector<float> &GVHistogramView::bins(int channel) const {
    count();
    return bins_.at(size_t(channel));
}

double GVHistogramView::verticalMaximum() const {
    count();
    // Replacing a tiny maximum by 1 keeps the division in paintEvent away from zero.
    if (areaMaximum_) return *areaMaximum_ < 1e-5 ? 1.0 : *areaMaximum_;
    double m = 0;
    // The limit is the smaller of the bin count and 253, so empty channels are passed over.
    for (const auto &channel : bins_)
        for (size_t i = 0; i < std::min<size_t>(channel.size(), 253); ++i)
            m = std::max(m, double(channel[i]));
    return m < 1e-5 ? 1.0 : m;
}

void GVHistogramView::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double W = width(), H = height();
    QPainterPath rounded;
    rounded.addRoundedRect(QRectF(0, 0, W, H), kCornerRadius, kCornerRadius);
    p.fillPath(rounded, GVToolPaletteWidgetBackgroundColor());
    if (!inputImage_) return;
    count();
    // Without bins just the rounded background is painted. Leaving here is fine for the painter,
    // as save comes later.
    if (isEmpty()) return;

    // With a height of 100 and a maximum of 0.05 the scale is 2000. The tallest bin would reach
    // 100 and is cut to top, which is 98.
    const double s = H / verticalMaximum();
    p.save();
    p.setClipPath(rounded);
    const double top = H - 2, step = (W - 2) / 256.0;
    // Built y up from the bottom edge, then flipped into Qt's y-down space; all paths 1 point up.
    QPainterPath channel[3], common;
    for (auto *path : {&channel[0], &channel[1], &channel[2], &common})
        path->moveTo(0, 0);
    const size_t binCount = bins_[0].size();
    for (size_t i = 0; i < binCount; ++i) {
        const double x = double(i) * step;
        // Larger than any share, so the first channel always replaces it.
        double smallest = 1e300;
        for (int c = 0; c < 3; ++c) {
            const double v = bins_[size_t(c)][i];
            channel[c].lineTo(x, std::min(top, v * s));
            smallest = std::min(smallest, v);
        }
        // Follows the lowest of the three channels: shares of 0.02, 0.05 and 0.01 give 0.01, the
        // height that all three reach.
        common.lineTo(x, std::min(top, s * smallest));
    }
    // The scale acts on a point first, then the shift. With a height of 100, y = 10 becomes -10
    // and then 89.
    QTransform toQt;
    toQt.translate(0, H - 1);
    toQt.scale(1, -1);
    for (auto *path : {&channel[0], &channel[1], &channel[2], &common}) {
        // Drops to the baseline behind the last bin, so that the filled area closes along the
        // bottom. This has to happen before the mapping, while the baseline is still y = 0.
        path->lineTo(step * double(binCount), 0);
        *path = toQt.map(*path);
    }

    // The soft shadow: the areas' outline blurred a little, offset one point down, white 0.4 at 0.5.
    const QColor shadow = QColor::fromRgbF(0.4f, 0.4f, 0.4f, 0.5f);
    // All shadows are drawn before the first fill, otherwise the shadow of one channel would lie
    // on the area of another.
    for (int c = 0; c < 3; ++c)
        p.strokePath(channel[c].translated(0, 1), QPen(shadow, 3));
    const QColor pure[3] = {QColor::fromRgbF(1, 0, 0, 0.6f), QColor::fromRgbF(0, 1, 0, 0.6f),
                            QColor::fromRgbF(0, 0, 1, 0.6f)};
    const QColor deep[3] = {QColor::fromRgbF(0.8f, 0, 0, 0.6f), QColor::fromRgbF(0, 0.8f, 0, 0.6f),
                            QColor::fromRgbF(0, 0, 0.8f, 0.6f)};
    for (int c = 0; c < 3; ++c) {
        // The opaque grey covers what earlier channels painted here, so the translucent gradient
        // tints grey and not the colour beneath.
        p.fillPath(channel[c], QColor::fromRgbF(0.83f, 0.83f, 0.83f));
        // At −90 degrees: from the pure colour at the top to the deeper one at the bottom.
        QLinearGradient gradient(QPointF(0, 0), QPointF(0, H));
        gradient.setColorAt(0, pure[c]);
        gradient.setColorAt(1, deep[c]);
        p.fillPath(channel[c], gradient);
    }
    // Painted after all channel fills to cover them where they overlap, but before the outlines,
    // which stay visible on top.
    p.fillPath(common, QColor::fromRgbF(0.85f, 0.85f, 0.85f));
    p.strokePath(channel[0], QPen(QColor::fromRgbF(0.5f, 0, 0, 0.5f), 1));
    p.strokePath(channel[1], QPen(QColor::fromRgbF(0.7f, 1, 0.7f, 0.5f), 1));
    p.strokePath(channel[2], QPen(QColor::fromRgbF(0, 0, 0.4f, 0.5f), 1));
    const bool dark = KLIsDarkMode();
    // The clip is still set, so the outer half of these frame lines is cut off; restore has to
    // come after them.
    p.strokePath(rounded.translated(0, 0.5),
                 QPen(dark ? QColor::fromRgbF(1, 1, 1, 0.08f) : QColor::fromRgbF(1, 1, 1, 0.6f), 1));
    p.strokePath(rounded, QPen(dark ? QColor::fromRgbF(0, 0, 0, 0.6f) : QColor::fromRgbF(0, 0, 0, 0.25f), 1));
    p.restore();
}
