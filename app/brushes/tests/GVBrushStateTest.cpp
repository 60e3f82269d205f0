// The brush definition: the mask it builds, the setters' clamps and tolerances, the copy and the
// preset file form.

#include "brushes/GVBrushState.h"
#include "ns/NotificationCenter.h"
#include "ns/PropertyList.h"
#include "ns/UserDefaults.h"

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>

namespace {

// The mask's alpha at the pixel `offset` pixels right of the centre, on the row just below it.
double alongRadius(const cg::ImageRef &mask, int offset) {
    // Premultiplying changes only the colour channels, so the alpha read here is the mask's own
    // coverage. For a 40 pixel mask the true centre lies at 20.0, on the edge between two pixels,
    // so pixel 20 + offset has its middle offset + 0.5 to the right and 0.5 below. The callers
    // measure their radius with hypot for that reason.
    const QImage image = mask->toQImage(QImage::Format_RGBA8888_Premultiplied);
    const int centre = image.width() / 2;
    return qAlpha(image.pixel(centre + offset, image.height() / 2)) / 255.0;
}

// Counts only the notifications that this one brush posts before change() returns. Anything posted
// later, from an event loop for instance, would not be included.
int notificationsDuring(GVBrushState &brush, const std::function<void()> &change) {
    int count = 0;
    const ns::ObserverToken token = ns::NotificationCenter::defaultCenter().addObserverForName(
        GVBrushState::AttributeDidChangeNotification, &brush,
        [&count](const ns::Notification &) { ++count; });
    change();
    // The observer's block holds a reference to the local count, so it has to be gone before this
    // function returns.
    ns::NotificationCenter::defaultCenter().removeObserver(token);
    return count;
}

} // namespace

// The expected profile is flat up to radius 15 and falls linearly to nothing at 20. At offset 17,
// d is about 17.51 and the alpha (20 - 17.51) / 5, about 0.50. The tolerance is a single step of
// an 8-bit alpha.
TEST(GVBrushState, TheNewBrushMaskIsASoftDiscOfForty) {
    auto brush = GVBrushState::brush();
    const cg::ImageRef mask = brush->brushMask();
    ASSERT_TRUE(mask);
    EXPECT_EQ(mask->width(), 40u);
    EXPECT_EQ(mask->height(), 40u);
    for (int offset = 0; offset < 20; ++offset) {
        const double d = std::hypot(offset + 0.5, 0.5);
        const double expected = d <= 15 ? 1 : std::max(0.0, (20 - d) / 5);
        EXPECT_NEAR(alongRadius(mask, offset), expected, 1.0 / 255) << "radius " << d;
    }
    // Asking again with no change in between has to give back the image already built, not an
    // equal new one.
    EXPECT_EQ(brush->brushMask(), mask) << "cached";
}

TEST(GVBrushState, SoftnessSetsWhereTheFadeBegins) {
    struct Case {
        double softness;
        // The fade begins at 20 * (1 - softness / 100), so softness 50 gives 10 and 100 gives 0.
        // For softness 0 the value is 19.9 instead of 20, which keeps a fade 0.1 wide and the
        // divisor below above zero. The outermost sample, at radius 19.51, is then still fully
        // opaque.
        double innerRadius;
    } cases[] = {{0, 19.9}, {100, 0}, {50, 10}};
    for (const Case &c : cases) {
        auto brush = GVBrushState::brush();
        brush->setSoftness(c.softness);
        const cg::ImageRef mask = brush->brushMask();
        for (int offset = 0; offset < 20; ++offset) {
            // The sampled pixel's centre lies half a pixel below the centre row.
            const double d = std::hypot(offset + 0.5, 0.5);
            // With softness 100 even the first sample is not quite opaque: d is about 0.71, so (20
            // - 0.71) / 20 gives about 0.96.
            const double expected = d <= c.innerRadius ? 1 : std::max(0.0, (20 - d) / (20 - c.innerRadius));
            EXPECT_NEAR(alongRadius(mask, offset), expected, 1.0 / 255)
                << "softness " << c.softness << " radius " << d;
        }
    }
}

TEST(GVBrushState, ATinyBrushKeepsAMaskOfOnePixelAndSkipsSquish) {
    auto brush = GVBrushState::brush();
    brush->setBrushSize(0.5);
    // Squishing by half would leave less than a pixel in one direction. The mask is expected to
    // stay one by one, so a brush this small still has something to paint with.
    brush->setBrushSquish(50);
    const cg::ImageRef mask = brush->brushMask();
    ASSERT_TRUE(mask);
    EXPECT_EQ(mask->width(), 1u);
    EXPECT_EQ(mask->height(), 1u);
}

TEST(GVBrushState, SettersClampAndIgnoreTinyChanges) {
    auto brush = GVBrushState::brush();
    // Each setter is given a value outside its range and has to store the nearest limit instead of
    // refusing the call: 99 at the top for the squish, 0.001 and 0.01 at the bottom for spacing
    // and size.
    brush->setBrushSquish(150);
    EXPECT_EQ(brush->brushSquish(), 99);
    brush->setSpacing(0);
    EXPECT_EQ(brush->spacing(), 0.001);
    brush->setBrushSize(0);
    EXPECT_EQ(brush->brushSize(), 0.01);
    // Puts the size at exactly 40, so the next two lines measure their change from a known value:
    // 5e-7 counts as no change and posts nothing, while a whole pixel posts once.
    brush->setBrushSize(40);
    EXPECT_EQ(notificationsDuring(*brush, [&] { brush->setBrushSize(40 + 5e-7); }), 0);
    EXPECT_EQ(notificationsDuring(*brush, [&] { brush->setBrushSize(41); }), 1);
    brush->setHaltUpdates(true);
    // Going from 41 to 42 is far beyond the tolerance, so the silence here comes from the halt
    // flag alone.
    EXPECT_EQ(notificationsDuring(*brush, [&] { brush->setBrushSize(42); }), 0);
}

TEST(GVBrushState, ACopyPassesThroughSinglePrecision) {
    auto brush = GVBrushState::brush();
    brush->setBrushSize(13.3);
    brush->setBrushToolTag(27);
    brush->setVelocityThinStrength(33.3);
    auto copy = brush->copy();
    // 13.3 has no exact binary form. The nearest float, widened back to double, is
    // 13.300000190734863, which shows that the copy carries the size as a float.
    EXPECT_EQ(copy->brushSize(), 13.300000190734863);
    // Not every number is narrowed: this one comes through the copy as the same double. Moving it
    // to a float would make the exact comparison fail.
    EXPECT_EQ(copy->velocityThinStrength(), 33.3);
    EXPECT_EQ(copy->brushToolTag(), 27);
}

TEST(GVBrushState, TheSquareEraserIsAHardSquareEvenWithAnImage) {
    ns::UserDefaults &defaults = ns::UserDefaults::standardUserDefaults();
    defaults.setBool(true, QStringLiteral("squareEraser"));
    auto brush = GVBrushState::brush();
    brush->setBrushToolTag(15);
    brush->setBrushSize(10);
    QImage picture(8, 8, QImage::Format_RGBA8888);
    picture.fill(Qt::black);
    // The picture is 8 pixels wide and the brush size 10, so the width checked below also shows
    // that the mask takes its size from the brush and not from the image.
    brush->setOriginalBrushImage(cg::Image::createFromQImage(picture));
    const QImage mask = brush->brushMask()->toQImage(QImage::Format_RGBA8888_Premultiplied);
    // The preference is shared by the whole process. It is removed once the mask exists and before
    // the first assertion that can leave the test early, so it does not reach later tests.
    defaults.removeObjectForKey(QStringLiteral("squareEraser"));
    ASSERT_EQ(mask.width(), 10);
    // The corners matter most here, since a round mask would leave them transparent.
    for (int y = 0; y < mask.height(); ++y)
        for (int x = 0; x < mask.width(); ++x)
            ASSERT_EQ(qAlpha(mask.pixel(x, y)), 255) << x << "," << y;
}

// ---- the preset file ----

TEST(GVBrushPresetFile, MissingKeysTakeTheirDefaultsAndClampsApply) {
    auto onlyName = GVBrushState::brushWithDictionary({{"brushName", "Pen"}});
    EXPECT_EQ(onlyName->brushName(), "Pen");
    EXPECT_EQ(onlyName->brushSize(), 40);
    EXPECT_EQ(onlyName->softness(), 25);
    EXPECT_EQ(onlyName->spacing(), 10);
    EXPECT_TRUE(onlyName->colorize());
    EXPECT_TRUE(onlyName->accumulativeDabs());
    EXPECT_EQ(onlyName->compositeMode(), 0);
    // Values read from a dictionary end up within the same limits as those given to the setters.
    auto clamped = GVBrushState::brushWithDictionary({{"brushSquish", 150.0}, {"spacing", 0.0}});
    EXPECT_EQ(clamped->brushSquish(), 99);
    EXPECT_EQ(clamped->spacing(), 0.001);
    // Read as a full double. A detour through float would give a slightly different number and
    // fail the exact comparison.
    auto precise = GVBrushState::brushWithDictionary({{"velocityThinStrength", 33.3}});
    EXPECT_EQ(precise->velocityThinStrength(), 33.3);
}

TEST(GVBrushPresetFile, ABrushWithoutNameOrCategoryWritesNeither) {
    auto brush = GVBrushState::brushWithDictionary({});
    // The name has to be a null string, not merely an empty one. In both cases below the key is
    // then left out of the dictionary altogether.
    EXPECT_TRUE(brush->brushName().isNull());
    const QVariantMap d = brush->dictionaryRep();
    EXPECT_FALSE(d.contains("brushName"));
    EXPECT_FALSE(d.contains("category"));
    EXPECT_EQ(d.value("version").toString(), "3");
    // Reading a dictionary without them clears both.
    auto named = GVBrushState::brush();
    // The category is set first so that a loader which merely skipped missing keys would leave
    // "Mine" behind and fail the check.
    named->setBrushCategory("Mine");
    named->loadDictionaryRep({});
    EXPECT_TRUE(named->brushName().isNull());
    EXPECT_TRUE(named->brushCategory().isNull());
}

TEST(GVBrushPresetFile, AnOutsideReaderSeesThePropertyListTypes) {
    const QString python = QStandardPaths::findExecutable("python3");
    if (python.isEmpty()) GTEST_SKIP() << "python3 is not installed";
    QTemporaryDir dir;
    const QString path = dir.filePath("Pen.ovbrush");
    auto brush = GVBrushState::brush();
    // A size that float cannot hold exactly makes the precision of the written number visible in
    // the output.
    brush->setBrushSize(13.3);
    ASSERT_TRUE(brush->writeToPath(path));
    QProcess process;
    process.start(python, {"-c",
                           "import plistlib,sys\n"
                           "d=plistlib.load(open(sys.argv[1],'rb'))\n"
                           "print(type(d['brushSize']).__name__, type(d['colorize']).__name__,"
                           " type(d['compositeMode']).__name__, d['version'], repr(d['brushSize']))",
                           path});
    ASSERT_TRUE(process.waitForFinished(30000));
    // Python's repr prints the shortest digits that give the same double, so a size stored at full
    // precision would show as 13.3. The type names tell a real boolean from an integer 1. The
    // trimming removes the newline that print adds.
    EXPECT_EQ(QString::fromUtf8(process.readAllStandardOutput()).trimmed(),
              "float bool int 3 13.300000190734863");
}

TEST(GVBrushPresetFile, OversizedFilesAndWrongTypesAreHandled) {
    QTemporaryDir dir;
    const QString big = dir.filePath("big.ovbrush");
    {
        QFile file(big);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Sets the length to 100 MiB without writing any content, well over the 64 MiB limit. The
        // block closes the file before it is read.
        ASSERT_TRUE(file.resize(100ll * 1024 * 1024));
    }
    QString reason;
    EXPECT_FALSE(GVBrushState::brushWithPath(big, &reason));
    EXPECT_EQ(reason, "the file is larger than 64 MiB");

    const QString typed = dir.filePath("typed.ovbrush");
    // The file itself is a valid property list, and only the types of its values are unexpected. A
    // word or an array where a number belongs falls back to that key's default, and the rest of
    // the brush still loads.
    ASSERT_TRUE(ns::PropertyList::writePropertyList(
        QVariantMap{
            {"brushName", "Odd"}, {"brushSize", "huge"}, {"softness", QVariantList{1, 2}}, {"opacity", "50"}},
        typed, ns::PropertyList::Format::XML));
    auto brush = GVBrushState::brushWithPath(typed);
    ASSERT_TRUE(brush);
    EXPECT_EQ(brush->brushSize(), 40);
    EXPECT_EQ(brush->softness(), 25);
    EXPECT_EQ(brush->opacity(), 50) << "a numeric string is read as its number";
    EXPECT_EQ(brush->settingsPath(), typed);

    const QString damaged = dir.filePath("damaged.ovbrush");
    {
        QFile file(damaged);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The dictionary is never closed, so the list cannot be parsed. The result has to be no
        // brush at all rather than one made of defaults.
        file.write("<?xml version=\"1.0\"?><plist><dict><key>brushSize</key>");
    }
    EXPECT_FALSE(GVBrushState::brushWithPath(damaged));
}

TEST(GVBrushPresetFile, TheBrushImageSurvivesTheFile) {
    QImage picture(12, 12, QImage::Format_RGBA8888);
    picture.fill(Qt::white);
    for (int i = 0; i < 12; ++i)
        picture.setPixel(i, i, qRgb(0, 0, 0));
    auto brush = GVBrushState::brush();
    brush->setOriginalBrushImage(cg::Image::createFromQImage(picture));
    // The round trip goes through the dictionary alone, without a file on disk, so the image has
    // to be part of what dictionaryRep returns.
    auto copy = GVBrushState::brushWithDictionary(brush->dictionaryRep());
    ASSERT_TRUE(copy->originalBrushImage());
    EXPECT_EQ(copy->originalBrushImage()->width(), 12u);
    // Image data that does not decode clears the image.
    auto broken = GVBrushState::brushWithDictionary({{"originalBrushImage", QByteArray("not a png")}});
    // Only the image is dropped. The brush itself is still created, which is why it can be
    // dereferenced here.
    EXPECT_FALSE(broken->originalBrushImage());
}

TEST(GVBrushState, TheWidePreviewPaintsTheSampleStrokeAndIsKept) {
    auto brush = GVBrushState::brush();
    brush->setBrushSize(8);
    const cg::ImageRef preview = brush->retinaWidePreviewForScale(1);
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->width(), 200u);
    EXPECT_EQ(preview->height(), 32u);
    const QImage image = preview->toQImage(QImage::Format_RGBA8888_Premultiplied);
    // Counts pixels that are more than half opaque, which leaves out the faint outer edge of the
    // soft stroke.
    int painted = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 128) ++painted;
    EXPECT_GT(painted, 200) << "the stroke shows";
    EXPECT_EQ(qAlpha(image.pixel(2, 2)), 0) << "transparent around it";
    EXPECT_EQ(brush->retinaWidePreviewForScale(1), preview) << "kept";
    EXPECT_NE(brush->retinaWidePreviewForScale(2), preview) << "another scale";
    brush->setSoftness(50);
    EXPECT_NE(brush->retinaWidePreviewForScale(2), preview);
}

TEST(GVBrushState, TheWidePreviewDrawsRoundDabsOfAHardBrush) {
    // Dabs three diameters apart: the first one stands alone at the left. A round dab's outermost
    // column is much shorter than its middle one; a square dab's columns all have its height.
    auto brush = GVBrushState::brush();
    brush->setBrushSize(16);
    brush->setSoftness(0);
    brush->setSpacing(300);
    const cg::ImageRef preview = brush->retinaWidePreviewForScale(1);
    ASSERT_TRUE(preview);
    const QImage image = preview->toQImage(QImage::Format_RGBA8888_Premultiplied);
    // One entry per column, holding how many of its pixels are more than half opaque. This turns
    // the shape of a dab into a row of heights.
    std::vector<int> heights(size_t(image.width()), 0);
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y)
            if (qAlpha(image.pixel(x, y)) > 128) ++heights[size_t(x)];
    int first = 0;
    while (first < image.width() && heights[size_t(first)] == 0)
        ++first;
    ASSERT_LT(first, image.width()) << "the stroke shows";
    int tallest = 0;
    // Stops at the first empty column, so only the first dab is measured. The wide spacing is what
    // guarantees that gap.
    for (int x = first; x < image.width() && heights[size_t(x)] > 0; ++x)
        tallest = std::max(tallest, heights[size_t(x)]);
    ASSERT_GE(tallest, 6);
    // With a tallest column of 16 the first one must stay below 8. A square dab would have 16 in
    // both and fail. The minimum of 6 above keeps this comparison from resting on one or two
    // pixels.
    EXPECT_LT(heights[size_t(first)], tallest / 2) << "the first dab is round, not square";
}
