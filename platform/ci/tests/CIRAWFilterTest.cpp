/*
 * Decodes small synthetic camera files and measures the pixels that come out. A RAWTestFile
 * describes the scene and the camera data, is written to a temporary folder and is opened by path
 * as a filter; one test writes plain text instead, to get the error. Most pixel checks compare
 * renderings of the same filter before and after a setting changes, so they rest on ratios and
 * order more than on exact values. Settings stay on the filter until they are set again, so the
 * order of the steps within a test matters, and several steps only put a value back.
 */
#include "RAWTestFiles.h"

#include "ci/CIRAWFilter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The mean of each channel over the centre of a 16-bit image, 0..1.
std::array<double, 3> centreMean(const cg::ImageRef &image) {
    const QImage pixels = image->toQImage(QImage::Format_RGBA64);
    std::array<double, 3> sum{};
    int count = 0;
    // The middle half in each direction is averaged, which leaves out the borders. For 64 × 48
    // pixels that is x 16..47 and y 12..35, 768 pixels.
    for (int y = pixels.height() / 4; y < pixels.height() * 3 / 4; ++y) {
        const auto *row = reinterpret_cast<const QRgba64 *>(pixels.constScanLine(y));
        for (int x = pixels.width() / 4; x < pixels.width() * 3 / 4; ++x, ++count) {
            sum[0] += row[x].red() / 65535.0;
            sum[1] += row[x].green() / 65535.0;
            sum[2] += row[x].blue() / 65535.0;
        }
    }
    // The divisor is at least 1, so an image without pixels gives zeros and not a division by
    // zero.
    for (double &channel : sum)
        channel /= std::max(1, count);
    return sum;
}

} // namespace

TEST(CIRAWFilter, ReadsTheFileAndItsCamera) {
    QTemporaryDir folder;
    const QString path = folder.filePath("raw.dng");
    RAWTestFile file;
    ASSERT_TRUE(file.write(path));
    ns::Error error;
    auto filter = ci::CIRAWFilter::filterWithImageURL(path, &error);
    ASSERT_TRUE(filter) << error.description().toStdString();
    EXPECT_EQ(filter->nativeSize(), QSize(64, 48));
    EXPECT_EQ(filter->bitsPerSample(), 14);
    EXPECT_EQ(filter->cameraMake(), "Kestrel");
    EXPECT_EQ(filter->cameraModel(), "Test Camera");
    EXPECT_FALSE(filter->isDetailSupported());
    EXPECT_FALSE(filter->isLocalToneMapSupported());
    EXPECT_FALSE(filter->isMoireReductionSupported());
    EXPECT_FALSE(filter->isLensCorrectionSupported());
    EXPECT_FALSE(ci::CIRAWFilter::decoderVersion().isEmpty());

    const cg::ImageRef image = filter->outputImage(16, &error);
    ASSERT_TRUE(image) << error.description().toStdString();
    EXPECT_EQ(image->width(), 64u);
    EXPECT_EQ(image->height(), 48u);
    EXPECT_EQ(image->bitsPerComponent(), 16u);
    // A neutral grey stays neutral at the as-shot white balance.
    const auto grey = centreMean(image);
    const double mean = (grey[0] + grey[1] + grey[2]) / 3;
    // The tolerance below is a share of the mean, so an all-black picture would count as neutral.
    // This check rules that out first.
    ASSERT_GT(mean, 0.01);
    for (double channel : grey)
        EXPECT_NEAR(channel, mean, mean * 0.01);

    // One stop more doubles the linear value.
    filter->setExposure(1);
    const auto brighter = centreMean(filter->outputImage(16));
    EXPECT_NEAR((brighter[0] + brighter[1] + brighter[2]) / 3, 2 * mean, 2 * mean * 0.03);

    // Bit depths and the scale factor after decoding.
    EXPECT_EQ(filter->outputImage(8)->bitsPerComponent(), 8u);
    EXPECT_EQ(filter->outputImage(32)->bitsPerComponent(), 32u);
    // Half of the 64 columns are left. The exposure of 1 is still set, but it has no bearing on
    // the size.
    filter->setScaleFactor(0.5);
    EXPECT_EQ(filter->outputImage(16)->width(), 32u);
}

// The two files differ only in the baseline exposure stored in them, and no setting is touched
// after opening. The doubled green mean therefore comes from the file's own value: a gain of 2 to
// the power of 1.
TEST(CIRAWFilter, BaselineExposureIsAGain) {
    QTemporaryDir folder;
    RAWTestFile plain, lifted;
    lifted.baselineExposure = 1;
    ASSERT_TRUE(plain.write(folder.filePath("plain.dng")));
    ASSERT_TRUE(lifted.write(folder.filePath("lifted.dng")));
    auto a = ci::CIRAWFilter::filterWithImageURL(folder.filePath("plain.dng"));
    auto b = ci::CIRAWFilter::filterWithImageURL(folder.filePath("lifted.dng"));
    ASSERT_TRUE(a && b);
    EXPECT_DOUBLE_EQ(b->baselineExposure(), 1);
    const double meanA = centreMean(a->outputImage(16))[1];
    const double meanB = centreMean(b->outputImage(16))[1];
    EXPECT_NEAR(meanB, 2 * meanA, 2 * meanA * 0.03);
}

TEST(CIRAWFilter, AFileTheDecoderCannotReadGivesAnError) {
    QTemporaryDir folder;
    const QString path = folder.filePath("x.dng");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("this is no camera file");
    // Closing writes out what QFile still holds in its buffer, so the decoder finds the whole text
    // on disk.
    file.close();
    ns::Error error;
    EXPECT_FALSE(ci::CIRAWFilter::filterWithImageURL(path, &error));
    // The message carries the file name alone, not the path of the temporary folder.
    EXPECT_EQ(error.description(), "The file “x.dng” could not be opened.");
}

namespace {

// Writes the file under a new name and opens it. The name contains the number of entries in the
// folder, which grows with each file written, so a second call on the same folder does not
// overwrite the first file. A failed write is recorded but does not stop the test, because ASSERT
// macros need a function returning void; callers assert on the returned filter. The folder belongs
// to the caller, which keeps the file on disk until the test ends.
std::shared_ptr<ci::CIRAWFilter> writtenFilter(QTemporaryDir &folder, const RAWTestFile &file) {
    const QString path = folder.filePath(QStringLiteral("f%1.dng").arg(QDir(folder.path()).count()));
    EXPECT_TRUE(file.write(path));
    return ci::CIRAWFilter::filterWithImageURL(path);
}

double greyOf(const std::array<double, 3> &rgb) {
    return (rgb[0] + rgb[1] + rgb[2]) / 3;
}

} // namespace

TEST(CIRAWFilter, AdjustmentsAreReadAndSetByNameWithinTheirRanges) {
    QTemporaryDir folder;
    auto filter = writtenFilter(folder, RAWTestFile());
    ASSERT_TRUE(filter);
    EXPECT_EQ(ci::CIRAWFilter::settingsPropertyNames().size(), 16);
    for (const QString &name : ci::CIRAWFilter::settingsPropertyNames())
        EXPECT_TRUE(filter->valueForKey(name).isValid()) << name.toStdString();
    EXPECT_FALSE(filter->valueForKey("inputImage").isValid());
    EXPECT_FALSE(filter->setValueForKey("inputImage", 1));
    // A value that is not a number is refused, unlike a number out of range, which is accepted and
    // clamped in the cases below. NaN has to be refused too: it compares false with both ends of a
    // range, so a clamp would let it through.
    EXPECT_FALSE(filter->setValueForKey("boostAmount", QStringLiteral("much")));
    EXPECT_FALSE(filter->setValueForKey("boostAmount", std::nan("")));
    const struct {
        const char *name;
        // The value passed in and the value read back. Where they differ, the setter has moved the
        // number to the nearest end of the range and still returned true: 7 becomes 1 for
        // boostAmount, and 100 becomes 2000 for neutralTemperature.
        double set, read;
    } cases[] = {{"boostAmount", 0.5, 0.5},    {"boostAmount", 7, 1},
                 {"neutralTint", -400, -150},  {"exposure", 2, 2},
                 {"baselineExposure", -9, -5}, {"shadowBias", 0.05, 0.05},
                 {"detailAmount", 2.5, 2.5},   {"neutralTemperature", 100, 2000}};
    for (const auto &row : cases) {
        EXPECT_TRUE(filter->setValueForKey(row.name, row.set)) << row.name;
        EXPECT_DOUBLE_EQ(filter->valueForKey(row.name).toDouble(), row.read) << row.name;
    }
    // The exposure of 2 was set by name in the loop, so the typed getter and the named access
    // share one value.
    EXPECT_DOUBLE_EQ(filter->exposure(), 2);
    EXPECT_TRUE(filter->setValueForKey("gamutMappingEnabled", false));
    EXPECT_EQ(filter->valueForKey("gamutMappingEnabled"), QVariant(false));
    // The older keys describe the ranges; the temperature starts at the as-shot light.
    const auto temperature = filter->attributesForKey(ci::kCIInputNeutralTemperatureKey);
    ASSERT_TRUE(temperature);
    // The slider's range has to lie within the full range. The 1 on each side lets the ends
    // coincide and allows for a difference of less than one unit.
    EXPECT_LT(temperature->minimum, temperature->sliderMinimum + 1);
    EXPECT_GT(temperature->maximum, temperature->sliderMaximum - 1);
    EXPECT_DOUBLE_EQ(temperature->defaultValue, filter->asShotTemperature());
    EXPECT_FALSE(temperature->description.isEmpty());
    EXPECT_FALSE(filter->attributesForKey("inputImage"));
}

TEST(CIRAWFilter, WhiteBalanceFollowsTheTemperatureAndTint) {
    QTemporaryDir folder;
    // Shot under a warm (tungsten-like) light: the camera read grey as orange.
    RAWTestFile tungsten;
    // Red is the strongest and blue the weakest, 1 to 0.12, which is how a grey card looks to the
    // camera under orange light.
    tungsten.asShotNeutral[0] = 1;
    tungsten.asShotNeutral[1] = 0.4f;
    tungsten.asShotNeutral[2] = 0.12f;
    auto filter = writtenFilter(folder, tungsten);
    ASSERT_TRUE(filter);
    // These bounds also support the steps below, which need 3000 K to be above the estimate and
    // 2000 K to be below it.
    EXPECT_GT(filter->asShotTemperature(), 2200);
    EXPECT_LT(filter->asShotTemperature(), 3000);
    EXPECT_DOUBLE_EQ(filter->neutralTemperature(), filter->asShotTemperature());
    // Grey stays neutral at the as-shot light.
    const auto shot = centreMean(filter->outputImage(16));
    for (double channel : shot)
        EXPECT_NEAR(channel, greyOf(shot), greyOf(shot) * 0.01);
    // 3000 K is above the as-shot light: the picture turns warm; a lower one turns it cool.
    ASSERT_TRUE(filter->setValueForKey("neutralTemperature", 3000));
    const auto warm = centreMean(filter->outputImage(16));
    EXPECT_GT(warm[0], warm[2] * 1.05);
    ASSERT_TRUE(filter->setValueForKey("neutralTemperature", 2000));
    const auto cool = centreMean(filter->outputImage(16));
    EXPECT_LT(cool[0], cool[2]);
    // More tint than the as-shot light's goes to magenta (less green than red and blue), less to green.
    ASSERT_TRUE(filter->setValueForKey("neutralTemperature", filter->asShotTemperature()));
    EXPECT_DOUBLE_EQ(filter->neutralTint(), filter->asShotTint());
    ASSERT_TRUE(filter->setValueForKey("neutralTint", filter->asShotTint() + 30));
    const auto magenta = centreMean(filter->outputImage(16));
    // Green has to be below both other channels. Comparing it with their mean would also accept a
    // picture that is merely red or blue.
    EXPECT_LT(magenta[1], std::min(magenta[0], magenta[2]));
    ASSERT_TRUE(filter->setValueForKey("neutralTint", filter->asShotTint() - 30));
    const auto green = centreMean(filter->outputImage(16));
    EXPECT_GT(green[1], std::max(green[0], green[2]));

    // A daylight-shade file (grey read as blue-green) is estimated far above tungsten.
    auto shade = writtenFilter(folder, RAWTestFile());
    ASSERT_TRUE(shade);
    EXPECT_GT(shade->asShotTemperature(), 6000);
}

TEST(CIRAWFilter, ToneAdjustmentsShapeTheValues) {
    QTemporaryDir folder;
    // Left to right: a ramp of greys from black to 0.9.
    RAWTestFile ramp;
    ramp.width = 128;
    ramp.height = 32;
    // Column x holds 0.9 * x / 127. The columns read below are therefore about 0.057 at 8, 0.184
    // at 26, 0.425 at 60 and 0.78 at 110.
    ramp.scene = [](int x, int) {
        const double v = 0.9 * x / 127.0;
        return std::array<double, 3>{v, v, v};
    };
    auto filter = writtenFilter(folder, ramp);
    ASSERT_TRUE(filter);
    // Renders the picture again on every call, so it reflects the settings of that moment. Row 8
    // serves for all, since the scene does not depend on y.
    auto valueAt = [&](int x) {
        const QImage image = filter->outputImage(16)->toQImage(QImage::Format_RGBA64);
        return reinterpret_cast<const QRgba64 *>(image.constScanLine(8))[x].green() / 65535.0;
    };
    // Taken before any adjustment; the later checks compare with these three values.
    const double dark = valueAt(8), middle = valueAt(26), bright = valueAt(110);
    // Black offset: the darkest values become black, the rest move down less than the offset.
    filter->setValueForKey("shadowBias", 0.1);
    // Column 8 holds about 0.057, less than the offset of 0.1, so it ends at black.
    EXPECT_NEAR(valueAt(8), 0, 0.002);
    EXPECT_GT(valueAt(110), bright - 0.1);
    EXPECT_GT(valueAt(110), valueAt(60));
    filter->setValueForKey("shadowBias", 0);
    // The tone curve brightens mid-grey; its shadow amount lifts the shadows further.
    filter->setValueForKey("boostAmount", 1);
    filter->setValueForKey("boostShadowAmount", 0);
    // Both are measured with the shadow amount at 0, so that the next change shows the effect of
    // that amount alone.
    const double boostedMiddle = valueAt(26), boostedDark = valueAt(8);
    EXPECT_GT(boostedMiddle, middle * 1.2);
    filter->setValueForKey("boostShadowAmount", 2);
    EXPECT_GT(valueAt(8), boostedDark * 1.1);
    // The shadow amount is still 2 here. With the boost at 0 it must have no effect, so mid-grey
    // returns to its first value.
    filter->setValueForKey("boostAmount", 0);
    EXPECT_NEAR(valueAt(26), middle, 0.002);
    // Contrast darkens the shadows and keeps the order of the values.
    filter->setValueForKey("contrastAmount", 1);
    EXPECT_LT(valueAt(8), dark);
    // Neighbouring columns differ by only about 0.007 in the scene, so a curve that went flat or
    // turned back here would fail.
    EXPECT_LT(valueAt(26), valueAt(27));
    EXPECT_GT(valueAt(120), valueAt(100));
}

TEST(CIRAWFilter, SharpeningOvershootsAnEdgeAndGamutMappingRollsOffHighlights) {
    QTemporaryDir folder;
    RAWTestFile edge;
    edge.width = 64;
    edge.height = 32;
    edge.scene = [](int x, int) {
        const double v = x < 32 ? 0.1 : 0.4;
        return std::array<double, 3>{v, v, v};
    };
    auto filter = writtenFilter(folder, edge);
    ASSERT_TRUE(filter);
    // The maximum of the row finds the overshoot whichever column it falls in, so the test does
    // not depend on the radius of the sharpening.
    auto rowMaximum = [&] {
        const QImage image = filter->outputImage(16)->toQImage(QImage::Format_RGBA64);
        double maximum = 0;
        const auto *row = reinterpret_cast<const QRgba64 *>(image.constScanLine(8));
        for (int x = 0; x < image.width(); ++x)
            maximum = std::max(maximum, row[x].green() / 65535.0);
        return maximum;
    };
    const double plain = rowMaximum();
    filter->setValueForKey("sharpnessAmount", 1);
    EXPECT_GT(rowMaximum(), plain * 1.05);
    // Sharpening goes off again, as its overshoot would raise the maxima measured next.
    filter->setValueForKey("sharpnessAmount", 0);

    // Two stops up: 0.4 → 1.6 is past white. Clipped without gamut mapping, rolled off below white
    // with it.
    filter->setExposure(2);
    filter->setValueForKey("gamutMappingEnabled", false);
    EXPECT_NEAR(rowMaximum(), 1, 0.001);
    filter->setValueForKey("gamutMappingEnabled", true);
    const double mapped = rowMaximum();
    EXPECT_LT(mapped, 1);
    EXPECT_GT(mapped, 0.9);
    // The 32-bit output keeps values above white as far as the extended dynamic range allows: none at
    // 0 (the standard range), up to 4 times white at 1, 16 times at 2; the integer outputs end at
    // white whatever the amount.
    const struct {
        double amount;
        double exposure;
        bool mapping;
        float lowest, highest;
    } ranges[] = {
        {0, 2, true, 0.9f, 1.0f},   {0, 2, false, 0.999f, 1.0f}, {1, 2, true, 1.5f, 1.7f},
        {1, 4, false, 3.99f, 4.0f}, {1, 4, true, 3.2f, 4.0f},    {2, 4, true, 6.0f, 6.8f},
    };
    // The bright half is 0.4, so an exposure of 2 gives 1.6 and one of 4 gives 6.4. At amount 1
    // the limit is 4: 1.6 passes almost unchanged, while 6.4 is clipped to 4 or, with mapping,
    // rolled off below it. At amount 2 the limit is 16, so 6.4 stays near 6.4. Each row sets all
    // three values and does not depend on the row before.
    for (const auto &row : ranges) {
        SCOPED_TRACE(testing::Message() << row.amount << " " << row.exposure << " " << row.mapping);
        filter->setValueForKey("extendedDynamicRangeAmount", row.amount);
        filter->setExposure(row.exposure);
        filter->setValueForKey("gamutMappingEnabled", row.mapping);
        const QImage wide = filter->outputImage(32)->toQImage(QImage::Format_RGBA32FPx4);
        // Four floats make a pixel, and + 1 picks green. Column 60 is in the bright half, 28
        // columns from the edge.
        const float value = reinterpret_cast<const float *>(wide.constScanLine(8))[60 * 4 + 1];
        EXPECT_GE(value, row.lowest);
        EXPECT_LE(value, row.highest);
    }
    filter->setValueForKey("extendedDynamicRangeAmount", 2);
    EXPECT_LE(rowMaximum(), 1);
}

TEST(CIRAWFilter, NoiseReductionSmoothsANoisyPatch) {
    QTemporaryDir folder;
    RAWTestFile noisy;
    noisy.scene = [](int x, int y) {
        // A hash of the position stands in for noise, so every run gets the same pattern. Unsigned
        // products wrap around without undefined behaviour. The values span 0.26 to just under
        // 0.34: h = 0 at (0, 0) gives 0.3 - 0.04 = 0.26.
        const unsigned h = unsigned(x) * 73856093u ^ unsigned(y) * 19349663u;
        const double v = 0.3 + 0.08 * (double(h % 1000) / 1000.0 - 0.5);
        return std::array<double, 3>{v, v, v};
    };
    auto filter = writtenFilter(folder, noisy);
    ASSERT_TRUE(filter);
    // The standard deviation of the green channel, leaving out a border of 8 pixels where a filter
    // would lack neighbours on one side.
    auto spread = [&] {
        const QImage image = filter->outputImage(16)->toQImage(QImage::Format_RGBA64);
        double sum = 0, square = 0;
        int count = 0;
        for (int y = 8; y < image.height() - 8; ++y)
            for (int x = 8; x < image.width() - 8; ++x, ++count) {
                const double v =
                    reinterpret_cast<const QRgba64 *>(image.constScanLine(y))[x].green() / 65535.0;
                sum += v;
                square += v * v;
            }
        const double mean = sum / count;
        // The variance is the mean of the squares less the square of the mean. On a nearly flat
        // patch rounding can take it slightly below zero, and the square root would then be NaN.
        return std::sqrt(std::max(0.0, square / count - mean * mean));
    };
    const double before = spread();
    filter->setValueForKey("luminanceNoiseReductionAmount", 1);
    EXPECT_LT(spread(), before * 0.9);
}
