// The text recogniser over a committed picture of "HELLO" above "WORLD" in 48-pixel black capitals on
// white (tests/data/hello-world.png, 360 × 240; the capitals' tops at 50 and 150 pixels from the top).

#include "layers/GVTextRecognizer.h"
#include "layers/GVBitmapLayer.h"
#include "ns/Error.h"

#include <QImage>
#include <gtest/gtest.h>

namespace {

// EXPECT_FALSE is used because gtest's ASSERT macros need a void function; a picture that fails to
// load is reported here and the conversion still runs.
cg::ImageRef fixture() {
    QImage image(QStringLiteral(ORVIA_TEST_DATA_DIR "/hello-world.png"));
    EXPECT_FALSE(image.isNull());
    return cg::Image::createFromQImage(image.convertToFormat(QImage::Format_RGBA8888_Premultiplied),
                                       cg::ColorSpace::sRGB());
}

} // namespace

TEST(GVTextRecognizer, LinesComeInReadingOrderWithBoxesYUp) {
    ns::Error error;
    const auto lines = GVRecognizeTextLines(fixture(), &error);
    EXPECT_TRUE(error.domain().isEmpty());
    // An assertion that stops the test, since the lines below index both elements.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].string, QStringLiteral("HELLO"));
    EXPECT_EQ(lines[1].string, QStringLiteral("WORLD"));
    // y up: the first line's box lies higher than the second's.
    EXPECT_GT(lines[0].bounds.y(), lines[1].bounds.bottom());
    // In y-up coordinates QRectF's bottom(), y plus height, is the upper edge: 50 rows down in a
    // picture 240 high gives 190.
    EXPECT_NEAR(lines[0].bounds.bottom(), 240 - 50, 6) << "HELLO's top, 50 pixels below the picture's top";
    // Here y() is the lower edge: the baseline lies 185 rows down, 35 below the capitals' tops at
    // 150, which gives 55.
    EXPECT_NEAR(lines[1].bounds.y(), 240 - 185, 6) << "WORLD's baseline";
    for (const auto &line : lines) {
        EXPECT_NEAR(line.bounds.x(), 40, 6);
        EXPECT_GT(line.bounds.width(), 100);
    }
}

TEST(GVTextRecognizer, NoImageIsAFailureABlankPageIsNoText) {
    ns::Error error;
    EXPECT_TRUE(GVRecognizeTextLines(nullptr, &error).empty());
    EXPECT_EQ(error.domain(), GVTextRecognitionErrorDomain);
    EXPECT_EQ(error.code(), static_cast<long long>(GVTextRecognitionError::NoImage));

    QImage blank(200, 100, QImage::Format_RGBA8888_Premultiplied);
    blank.fill(Qt::white);
    // A fresh error, so that the NoImage failure recorded above cannot reach the check on the
    // blank page.
    ns::Error none;
    EXPECT_TRUE(
        GVRecognizeTextLines(cg::Image::createFromQImage(blank, cg::ColorSpace::sRGB()), &none).empty());
    EXPECT_TRUE(none.domain().isEmpty()) << "no text is not a failure";
}

TEST(GVTextRecognizer, MissingLanguageDataIsReportedAsSuch) {
    GVSetTextRecognitionDataPath(QStringLiteral("/nonexistent-language-data"));
    ns::Error error;
    EXPECT_TRUE(GVRecognizeTextLines(fixture(), &error).empty());
    // The path is not tied to one call, so it is put back before the test ends; otherwise later
    // tests in the same process would run with the missing directory.
    GVSetTextRecognitionDataPath(QString());
    EXPECT_EQ(error.code(), static_cast<long long>(GVTextRecognitionError::EngineUnavailable));
}
