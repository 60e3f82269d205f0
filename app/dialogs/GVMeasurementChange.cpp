/*
 * Holds one width and height under a unit code and converts them between pixels, inches,
 * centimetres and percent of an original size. Inches and centimetres meet pixels through dpi(),
 * which brings both resolution units to pixels per inch, while percent goes through the original
 * pixel size. A unit change reads the old values under the old tag and stores the new tag last.
 * changeWidth and changeHeight carry a locked proportion to the other side and then, with
 * resampling off, work out the resolution again.
 */
#include "dialogs/GVMeasurementChange.h"

#include <cmath>
#include <stdexcept>

namespace {

// nearbyint follows the current rounding mode, by default ties to even: 2.5 gives 2 and 3.5 gives
// 4.
double roundEven(double value) {
    return std::nearbyint(value);
}

// Casting a NaN, a negative or a too large double to an unsigned integer is undefined, so both
// ends are caught first. The negated test sends NaN to 0 together with zero and negatives; 1.8e19,
// a little under 2^64, already gives the maximum.
std::uint64_t toCount(double value) {
    if (!(value > 0)) return 0;
    if (value >= 1.8e19) return UINT64_MAX;
    return static_cast<std::uint64_t>(value);
}

} // namespace

GVMeasurementChange GVMeasurementChange::measurementWithWidth(double width, double height,
                                                              unsigned long measurementTag, double resolution,
                                                              unsigned long resolutionTag) {
    GVMeasurementChange change;
    change.width_ = width;
    change.height_ = height;
    change.measurementTag_ = measurementTag;
    change.resolution_ = resolution;
    change.resolutionTag_ = resolutionTag;
    change.shouldResample_ = true;
    // Percent and the locked proportions need a pixel size to refer to. With another unit the
    // original size stays 0 × 0 until setOriginalPixelDimensions gives one.
    if (measurementTag == GVMeasurementPixels) {
        change.originalPixelDimensions_ = {toCount(roundEven(width)), toCount(roundEven(height))};
        change.aspectRatio_ = width / height;
    }
    return change;
}

// 100 per centimetre gives 254. A tag other than the per-centimetre one is taken as per inch.
double GVMeasurementChange::dpi() const {
    return resolutionTag_ == GVResolutionPerCentimeter ? resolution_ * 2.54 : resolution_;
}

void GVMeasurementChange::changeMeasurementTag(unsigned long tag) {
    if (tag == measurementTag_) return;
    unsigned long from = measurementTag_;
    // Percent is worked out from whole pixels: 1754 of 3508 gives 50. Neither original side may be
    // zero here.
    if (tag == GVMeasurementPercent) {
        const GVPixelDimensions pixels = pixelDimensions();
        width_ = double(pixels.width) / double(originalPixelDimensions_.width) * 100;
        height_ = double(pixels.height) / double(originalPixelDimensions_.height) * 100;
        measurementTag_ = tag;
        return;
    }
    // Leaving percent, the size first becomes whole pixels, and the code below goes on as if
    // pixels had been the old unit. pixelDimensions() reads measurementTag_, which must still say
    // percent at this point.
    if (from == GVMeasurementPercent) {
        const GVPixelDimensions pixels = pixelDimensions();
        width_ = double(pixels.width);
        height_ = double(pixels.height);
        from = GVMeasurementPixels;
    }
    const double ppi = pixelsPerInch(), ppcm = pixelsPerCentimeter();
    if (from == GVMeasurementPixels) {
        if (tag == GVMeasurementInches) {
            width_ /= ppi;
            height_ /= ppi;
        } else if (tag == GVMeasurementCentimeters) {
            width_ /= ppcm;
            height_ /= ppcm;
        }
    } else if (from == GVMeasurementInches) {
        if (tag == GVMeasurementPixels) {
            width_ *= ppi;
            height_ *= ppi;
        } else if (tag == GVMeasurementCentimeters) {
            width_ *= 2.54;
            height_ *= 2.54;
        }
    } else if (from == GVMeasurementCentimeters) {
        if (tag == GVMeasurementPixels) {
            // Rounded, so that a size which came from pixels returns to its whole number: 29.7 cm
            // at 300 per inch is 3507.87 and becomes 3508.
            width_ = roundEven(width_ * ppcm);
            height_ = roundEven(height_ * ppcm);
        } else if (tag == GVMeasurementInches) {
            width_ /= 2.54;
            height_ /= 2.54;
        }
    }
    measurementTag_ = tag;
}

void GVMeasurementChange::changeResolutionTag(unsigned long tag) {
    if (tag == resolutionTag_) return;
    // 300 per inch becomes 118.11 per centimetre, so dpi() and the pixel count stay as they were.
    resolution_ = tag == GVResolutionPerCentimeter ? resolution_ / 2.54 : resolution_ * 2.54;
    resolutionTag_ = tag;
}

void GVMeasurementChange::changeResolution(double resolution, bool shouldResample) {
    if ((!shouldResample || !shouldResample_) &&
        (measurementTag_ == GVMeasurementInches || measurementTag_ == GVMeasurementCentimeters)) {
        // Pixels are size times resolution, so the size takes the inverse ratio: 10 inches at 300
        // become 5 inches at 600, still 3000 pixels. Both resolutions are in the current
        // resolution unit, and the new one must not be zero.
        const double factor = resolution_ / resolution;
        width_ *= factor;
        height_ *= factor;
    }
    resolution_ = resolution;
}

// Spreads the original pixel width over the present physical width: 3000 pixels on 5 inches give
// 600 per inch. Pixel and percent sizes leave the resolution alone.
void GVMeasurementChange::updateResolutionForResampleFlag() {
    if (shouldResample_) return;
    if (measurementTag_ != GVMeasurementInches && measurementTag_ != GVMeasurementCentimeters) return;
    const double inches = measurementTag_ == GVMeasurementCentimeters ? width_ / 2.54 : width_;
    double resolution = double(originalPixelDimensions_.width) / inches;
    if (resolutionTag_ == GVResolutionPerCentimeter) resolution /= 2.54;
    // With inches the result becomes a whole number, halves going away from zero: 3508 / 11.693 is
    // about 300.008 and gives 300. The constant is the largest double below 0.5, so that a value
    // just under a half is not pushed up.
    if (measurementTag_ == GVMeasurementInches)
        resolution = std::trunc(resolution + std::copysign(0.49999999999999994, resolution));
    resolution_ = resolution;
}

void GVMeasurementChange::changeWidth(double width, bool shouldKeepAspect) {
    // The height is worked out while width_ still holds the old value: 1000 × 500 with a new width
    // of 800 gives 400. Taking the original size as reference keeps repeated edits from adding up
    // errors. In percent both sides take the same number.
    if (shouldKeepAspect || keepsOriginalAspectRatio_) {
        const double referenceWidth =
            keepsOriginalAspectRatio_ ? double(originalPixelDimensions_.width) : width_;
        const double referenceHeight =
            keepsOriginalAspectRatio_ ? double(originalPixelDimensions_.height) : height_;
        height_ =
            measurementTag_ == GVMeasurementPercent ? width : referenceHeight * (width / referenceWidth);
    }
    width_ = width;
    updateResolutionForResampleFlag();
}

void GVMeasurementChange::changeHeight(double height, bool shouldKeepAspect) {
    // Mirrors changeWidth: width_ is scaled before height_ is overwritten, and the resolution
    // comes last because it reads the new width.
    if (shouldKeepAspect || keepsOriginalAspectRatio_) {
        const double referenceWidth =
            keepsOriginalAspectRatio_ ? double(originalPixelDimensions_.width) : width_;
        const double referenceHeight =
            keepsOriginalAspectRatio_ ? double(originalPixelDimensions_.height) : height_;
        width_ = measurementTag_ == GVMeasurementPercent ? height : height / referenceHeight * referenceWidth;
    }
    height_ = height;
    updateResolutionForResampleFlag();
}

void GVMeasurementChange::changeWidthWithPixels(std::uint64_t pixels, bool shouldKeepAspect) {
    changeWidth(pixelToUnit(pixels, true), shouldKeepAspect);
}

void GVMeasurementChange::changeHeightWithPixels(std::uint64_t pixels, bool shouldKeepAspect) {
    changeHeight(pixelToUnit(pixels, false), shouldKeepAspect);
}

double GVMeasurementChange::width() const {
    return measurementTag_ == GVMeasurementPixels ? roundEven(width_) : width_;
}

double GVMeasurementChange::height() const {
    return measurementTag_ == GVMeasurementPixels ? roundEven(height_) : height_;
}

// Sets the height alone; unlike changeHeightWithPixels it touches neither the width nor the
// resolution.
void GVMeasurementChange::setPixelHeight(std::uint64_t pixels) {
    switch (measurementTag_) {
    case GVMeasurementPercent:
        height_ = double(pixels) / double(originalPixelDimensions_.height) * 100;
        break;
    case GVMeasurementInches:
        height_ = double(pixels) / pixelsPerInch();
        break;
    case GVMeasurementCentimeters:
        height_ = double(pixels) / pixelsPerCentimeter();
        break;
    default:
        height_ = double(pixels);
    }
}

std::uint64_t GVMeasurementChange::unitToPixel(double value, bool isWidth) const {
    switch (measurementTag_) {
    case GVMeasurementInches:
        return toCount(roundEven(value * pixelsPerInch()));
    case GVMeasurementCentimeters:
        return toCount(roundEven(value * pixelsPerCentimeter()));
    case GVMeasurementPercent: {
        const double original =
            double(isWidth ? originalPixelDimensions_.width : originalPixelDimensions_.height);
        // Percent cuts the fraction off: 50 percent of 3507 is 1753.5 and gives 1753, where
        // rounding to even would give 1754.
        return toCount(std::trunc(original * value / 100));
    }
    default:
        return toCount(roundEven(value));
    }
}

double GVMeasurementChange::pixelToUnit(std::uint64_t pixels, bool isWidth) const {
    switch (measurementTag_) {
    case GVMeasurementPixels:
        return double(pixels);
    case GVMeasurementInches:
        return double(pixels) / pixelsPerInch();
    case GVMeasurementCentimeters:
        return double(pixels) / pixelsPerInch() * 2.54;
    case GVMeasurementPercent:
        return double(pixels) /
               double(isWidth ? originalPixelDimensions_.width : originalPixelDimensions_.height) * 100;
    default:
        return -1;
    }
}

GVPixelDimensions GVMeasurementChange::pixelDimensions() const {
    return {unitToPixel(width_, true), unitToPixel(height_, false)};
}

void GVMeasurementChange::changeKeepsOriginalAspectRatio(bool flag) {
    if (flag == keepsOriginalAspectRatio_) return;
    keepsOriginalAspectRatio_ = flag;
    if (!flag) return;
    // Locking keeps the width and fits the height to it: an original of 3508 × 4961 at 1754 pixels
    // wide gives 2480.5, cut to 2480, which setPixelHeight stores in the current unit. Unlocking
    // leaves both values alone.
    const double pixelWidth = double(pixelDimensions().width);
    setPixelHeight(toCount(std::trunc(double(originalPixelDimensions_.height) *
                                      (pixelWidth / double(originalPixelDimensions_.width)))));
}

QString GVMeasurementChange::description() const {
    const GVPixelDimensions pixels = pixelDimensions();
    return QString::asprintf("<GVMeasurementChange %p %.3f x %.3f %.3f ", static_cast<const void *>(this),
                             width_, height_, resolution_) +
           (resolutionTag_ == GVResolutionPerCentimeter ? QStringLiteral("DPC") : QStringLiteral("DPI")) +
           QStringLiteral(" %1 × %2").arg(pixels.width).arg(pixels.height);
}

namespace {

// The negated comparison also makes a NaN result fail.
void expectNear(double found, double expected, double tolerance = 0.01) {
    if (!(std::fabs(found - expected) <= tolerance))
        throw std::logic_error(QString::asprintf("Got %f", found).toStdString());
}

void expectPixels(std::uint64_t found, std::uint64_t expected) {
    if (found != expected) throw std::logic_error(QString::asprintf("Got %ld", long(found)).toStdString());
}

} // namespace

void GVMeasurementChange::testUnitConversions() {
    // A3 at 300 pixels per inch, through centimetres and back.
    auto change = measurementWithWidth(3508, 4961, GVMeasurementPixels, 300, GVResolutionPerInch);
    change.changeMeasurementTag(GVMeasurementCentimeters);
    expectNear(change.width(), 29.70);
    expectNear(change.height(), 42.00);
    change.changeMeasurementTag(GVMeasurementPixels);
    expectPixels(change.pixelDimensions().width, 3508);
    expectPixels(change.pixelDimensions().height, 4961);
    // The tag change turns 300 into 118.11, then setResolution puts 100 in its place without
    // scaling the size, so 3508 pixels measure 35.08 cm.
    change.changeResolutionTag(GVResolutionPerCentimeter);
    change.setResolution(100);
    change.changeMeasurementTag(GVMeasurementCentimeters);
    expectNear(change.width(), 35.08);
    expectNear(change.height(), 49.61);

    auto inches = measurementWithWidth(3508, 4961, GVMeasurementPixels, 300, GVResolutionPerInch);
    inches.changeMeasurementTag(GVMeasurementInches);
    expectNear(inches.width(), 11.693, 0.001);
    expectNear(inches.height(), 16.537, 0.001);

    auto letter = measurementWithWidth(8.5, 11, GVMeasurementInches, 300, GVResolutionPerInch);
    expectPixels(letter.pixelDimensions().width, 2550);
    expectPixels(letter.pixelDimensions().height, 3300);
    // 100 per centimetre is 254 per inch, so 8.5 inches make 2159 pixels.
    auto legal = measurementWithWidth(8.5, 14, GVMeasurementInches, 100, GVResolutionPerCentimeter);
    expectPixels(legal.pixelDimensions().width, 2159);
    expectPixels(legal.pixelDimensions().height, 3556);
    legal.changeMeasurementTag(GVMeasurementCentimeters);
    expectNear(legal.width(), 21.59);
    expectNear(legal.height(), 35.56);

    auto a3 = measurementWithWidth(29.7, 42, GVMeasurementCentimeters, 300, GVResolutionPerInch);
    expectPixels(a3.pixelDimensions().width, 3508);
    expectPixels(a3.pixelDimensions().height, 4961);
    auto a3cm = measurementWithWidth(29.7, 42, GVMeasurementCentimeters, 100, GVResolutionPerCentimeter);
    expectPixels(a3cm.pixelDimensions().width, 2970);
    expectPixels(a3cm.pixelDimensions().height, 4200);
    auto odd = measurementWithWidth(23.7, 12.4, GVMeasurementCentimeters, 100, GVResolutionPerCentimeter);
    odd.changeMeasurementTag(GVMeasurementInches);
    expectNear(odd.width(), 9.331, 0.001);
    expectNear(odd.height(), 4.882, 0.001);
}
