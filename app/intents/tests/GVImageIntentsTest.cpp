// The intents that change images, each on small files: what they do to the document and the file
// they save, and the checks that stop a run before any file is opened.

#include "IntentTestSupport.h"
#include "document/GVImageHelpers.h"
#include "intents/GVCropImage.h"
#include "intents/GVFlipImage.h"
#include "intents/GVResizeImage.h"
#include "intents/GVRotateImage.h"
#include "intents/GVTrimImage.h"
#include "intents/GVUndoIntent.h"
#include "layers/GVGroupLayer.h"
#include "ns/UndoManager.h"

#include <gtest/gtest.h>

namespace {

using RT = GVResizeTypeAppEnum;
using RA = GVResizeAlgorithmAppEnum;

// Shared by the resize tests below. It adds only a builder for the intent; the test folder, the
// open documents and the checks on saved files come from IntentTest.
class ResizeTest : public IntentTest {
protected:
    // Fills in every resize value in one call, so a table row can give all of them and show which
    // one the chosen type reads. The algorithm is not set here and keeps the intent's own default.
    static GVResizeImage resizeIntent(const QString &file, std::optional<RT> type,
                                      std::optional<qint64> width, std::optional<qint64> height,
                                      std::optional<qint64> percentage, std::optional<qint64> longestEdge) {
        GVResizeImage intent;
        intent.inputImages = {file};
        intent.inputResizeType = type;
        intent.inputWidth = width;
        intent.inputHeight = height;
        intent.inputPercentage = percentage;
        intent.inputLongestEdge = longestEdge;
        return intent;
    }
};

// The checks have to run before the file is opened: every case expects an open count of 0, and the
// file still has its 40 × 30 pixels at the end.
TEST_F(ResizeTest, AFailedCheckNamesTheValuesAndOpensNothing) {
    const QString file = writePNG(QStringLiteral("a.png"), QSize(40, 30), Qt::red);
    struct Case {
        std::optional<RT> type;
        std::optional<qint64> width, height, percentage, longestEdge;
        const char *message;
    };
    // In each row the values that the chosen type does not use would pass on their own, so the
    // message can only come from the chosen type's check. One bad side is enough to refuse a size:
    // 0 × 1080 fails although 1080 is fine. A missing value is read as 0, so no width and a height
    // of 5 gives "0 × 5".
    const Case cases[] = {
        {RT::resizePercentage, 10, 10, 0, 10, "A percentage of 0.0 is invalid."},
        {RT::resizePercentage, 10, 10, -5, 10, "A percentage of -5.0 is invalid."},
        {RT::resizeLongestEdge, 10, 10, 10, -5, "A longest edge of -5 is invalid."},
        {RT::resizeLongestEdge, 10, 10, 10, std::nullopt, "A longest edge of 0 is invalid."},
        {RT::resizeSize, 0, 1080, 10, 10, "A size of 0 × 1080 is invalid."},
        {RT::resizeSize, std::nullopt, 5, 10, 10, "A size of 0 × 5 is invalid."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message);
        GVResizeImage intent = resizeIntent(file, c.type, c.width, c.height, c.percentage, c.longestEdge);
        const GVIntentResult result = intent.perform();
        // An ASSERT, because the next line reads result.error, which has to be there.
        ASSERT_FALSE(result.succeeded());
        // The expected texts contain "×", which is not ASCII, so they are decoded as UTF-8.
        EXPECT_EQ(result.error->localizedText(), QStringLiteral("Error: ") + QString::fromUtf8(c.message));
        EXPECT_EQ(openCount(), 0u) << "nothing opened";
    }
    EXPECT_EQ(savedSize(file), QSize(40, 30));
}

// Runs each resize type on a file of its own and compares three things: the canvas of the document
// left open, the size of the saved file and the name of the undo step.
TEST_F(ResizeTest, EachTypeScalesAsAskedAndSavesWithTheUndoName) {
    struct Case {
        const char *name;
        QSize size;
        std::optional<RT> type;
        qint64 width, height, percentage, longestEdge;
        QSize expected;
    };
    // The longest edge sets the scale for both sides: 300 × 200 with 108 gives 108 / 300 = 0.36,
    // and 200 × 0.36 = 72. The tall row is the same picture on its side, so it shows that the
    // longer side is looked for and not always the width. In the first row a percentage or longest
    // edge of 1 would give a far smaller image if it were read. Without a type the run succeeds
    // and the size stays.
    const Case cases[] = {
        {"size", QSize(40, 30), RT::resizeSize, 20, 10, 1, 1, QSize(20, 10)},
        {"percentage", QSize(40, 30), RT::resizePercentage, 0, 0, 50, 0, QSize(20, 15)},
        // Only the selected type is checked: a width of 0 does not matter here.
        {"wide", QSize(300, 200), RT::resizeLongestEdge, 0, 0, 0, 108, QSize(108, 72)},
        {"tall", QSize(200, 300), RT::resizeLongestEdge, 0, 0, 0, 108, QSize(72, 108)},
        {"square", QSize(200, 200), RT::resizeLongestEdge, 0, 0, 0, 50, QSize(50, 50)},
        {"none", QSize(40, 30), std::nullopt, 0, 0, 0, 0, QSize(40, 30)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = writePNG(QString::fromLatin1(c.name) + QStringLiteral(".png"), c.size, Qt::blue);
        // The row's plain numbers become set optionals here, so a 0 in this table is a given value
        // of 0 and not a missing one.
        GVResizeImage intent = resizeIntent(file, c.type, c.width, c.height, c.percentage, c.longestEdge);
        const GVIntentResult result = intent.perform();
        ASSERT_TRUE(result.succeeded());
        EXPECT_EQ(result.files, QStringList{file});
        const auto document = openDocument(file);
        ASSERT_TRUE(document);
        EXPECT_EQ(document->canvasBounds().size().toSize(), c.expected);
        EXPECT_EQ(savedSize(file), c.expected) << "saved in place";
        // Events get a turn before the name of the undo step is read. The row without a type is
        // left out, since no resize step is expected of it.
        spinEvents(10);
        if (c.type) EXPECT_EQ(document->undoManager()->undoActionName(), QStringLiteral("Resize"));
    }
}

// The codes are what the document receives, so they must stay tied to these algorithms whatever
// the order of the enum. No algorithm gives 2, the same as lanczos. Raw values are matched by
// exact case, so "Lanczos" finds nothing, and the text shown to the user is separate from the raw
// value.
TEST(GVResizeImage, AlgorithmsMapToTheDocumentsCodes) {
    EXPECT_EQ(GVResizeImage::algorithmCode(RA::lanczos), 2);
    EXPECT_EQ(GVResizeImage::algorithmCode(RA::nearestNeighbor), 3);
    EXPECT_EQ(GVResizeImage::algorithmCode(RA::simpleAffine), 1);
    EXPECT_EQ(GVResizeImage::algorithmCode(RA::bicubic), 4);
    EXPECT_EQ(GVResizeImage::algorithmCode(RA::superResolution), 5);
    EXPECT_EQ(GVResizeImage::algorithmCode(std::nullopt), 2);
    EXPECT_EQ(GVResizeImage::resizeAlgorithms().fromRawValue(QStringLiteral("nearestNeighbor")),
              RA::nearestNeighbor);
    EXPECT_FALSE(GVResizeImage::resizeAlgorithms().fromRawValue(QStringLiteral("Lanczos")));
    EXPECT_EQ(GVResizeImage::resizeAlgorithms().displayString(RA::superResolution),
              QStringLiteral("Super Resolution (@4x)"));
}

TEST_F(ResizeTest, NearestNeighbourKeepsHardEdgesThatLanczosSoftens) {
    // Two columns, red and blue, doubled: nearest neighbour gives no colour in between.
    for (const auto &[algorithm, hard] :
         {std::pair{RA::nearestNeighbor, true}, std::pair{RA::lanczos, false}}) {
        // The algorithm's number goes into the file name, so the second run starts from a fresh 4
        // × 2 image and not from the document the first run left open and enlarged.
        const QString file = writePNG(QStringLiteral("edge%1.png").arg(int(algorithm)), QSize(4, 2), Qt::red,
                                      QRect(2, 0, 2, 2), Qt::blue);
        GVResizeImage intent;
        intent.inputImages = {file};
        intent.inputResizeType = RT::resizePercentage;
        intent.inputPercentage = 400;
        intent.inputResizeAlgorithm = algorithm;
        ASSERT_TRUE(intent.perform().succeeded());
        const QImage saved(file);
        ASSERT_EQ(saved.size(), QSize(16, 8));
        // At 400 percent the 4 × 2 image becomes 16 × 8 and each source column becomes four. Red
        // source column 1 covers 4 to 7 and blue column 2 covers 8 to 11, so column 7 lies right
        // at the edge. Nearest neighbour leaves it pure, while lanczos mixes in some of the other
        // side.
        const QColor nearEdge = saved.pixelColor(7, 4);
        // Either pure colour counts, so the test depends on softness alone and not on which side
        // of the edge the pixel falls.
        const bool pure = nearEdge == QColor(Qt::red) || nearEdge == QColor(Qt::blue);
        EXPECT_EQ(pure, hard) << nearEdge.name().toStdString();
    }
}

// The first image has a red 30 × 40 block on a clear ground and is cut down to the block. The
// second has a white border, but white is opaque, so a trim by transparent pixels finds nothing to
// cut and the size stays 100 × 80.
TEST_F(IntentTest, TrimCropsToWhatTheTypeFinds) {
    const QString clear =
        writePNG(QStringLiteral("clear.png"), QSize(100, 80), QColor(), QRect(10, 20, 30, 40), Qt::red);
    const QString border =
        writePNG(QStringLiteral("border.png"), QSize(100, 80), Qt::white, QRect(10, 10, 80, 60), Qt::blue);
    for (const auto &[file, expected] :
         {std::pair{clear, QSize(30, 40)}, std::pair{border, QSize(100, 80)}}) {
        SCOPED_TRACE(file.toStdString());
        GVTrimImage intent;
        intent.inputImages = {file};
        intent.inputTrimType = GVTrimTypeAppEnum::transparentPixels;
        ASSERT_TRUE(intent.perform().succeeded());
        EXPECT_EQ(openDocument(file)->canvasBounds().size().toSize(), expected);
        EXPECT_EQ(savedSize(file), expected);
    }
}

TEST_F(IntentTest, TrimByEdgeColorCutsAUniformBorderOfALayeredImage) {
    // With two visible layers the document trims the composite to what differs from its edge colour.
    const QString file =
        writePNG(QStringLiteral("layered.png"), QSize(100, 80), Qt::white, QRect(10, 10, 80, 60), Qt::blue);
    // The dot is white like the border, so wherever it lies it cannot widen the area that differs
    // from the edge colour. The result stays the blue block: 100 - 2 × 10 = 80 by 80 - 2 × 10 =
    // 60.
    const QString dot = writePNG(QStringLiteral("dot.png"), QSize(2, 2), Qt::white);
    // The document is opened before the intent runs so that a second layer can be added to it. The
    // intent then has to work on this open document, as the file on disk has no such layer.
    const auto document = GVDocumentController::gvshared().klOpenDocAtURL(file);
    ASSERT_TRUE(document);
    document->baseGroup()->insertCGImage(GVCreateImageFromFilePath(dot),
                                         document->baseGroup()->layers().size(), QStringLiteral("dot"));
    // Set up before perform, so that an alert raised during the run is answered with "Save".
    AlertAnswers answers({QStringLiteral("Save")});
    GVTrimImage intent;
    intent.inputImages = {file};
    intent.inputTrimType = GVTrimTypeAppEnum::edgeColor;
    ASSERT_TRUE(intent.perform().succeeded());
    EXPECT_EQ(document->canvasBounds().size().toSize(), QSize(80, 60));
}

TEST_F(IntentTest, TrimWithoutATypeOpensButNeitherChangesNorSaves) {
    const QString file =
        writePNG(QStringLiteral("clear.png"), QSize(100, 80), QColor(), QRect(10, 20, 30, 40), Qt::red);
    const QDateTime before = modified(file);
    // Time has to pass between reading the modification time and the run. Otherwise a rewrite
    // could carry the same time and go unnoticed.
    spinEvents(20);
    GVTrimImage intent;
    intent.inputImages = {file};
    intent.inputTrimType = std::nullopt;
    const GVIntentResult result = intent.perform();
    EXPECT_EQ(result.files, QStringList{file});
    ASSERT_TRUE(openDocument(file));
    EXPECT_EQ(openDocument(file)->canvasBounds().size().toSize(), QSize(100, 80));
    EXPECT_EQ(modified(file), before);
}

// The rectangle is worked out from the canvas size and the inputs alone, so no file or document is
// needed here.
TEST(GVCropImage, TheRectangleOfEveryPosition) {
    using P = GVCropPositionTypeAppEnum;
    struct Case {
        std::optional<P> position;
        QSizeF canvas;
        qint64 x, y, w, h;
        QRectF expected;
    };
    // The y axis points up: a 20 high cut at the top of an 80 high canvas starts at 60. Named
    // positions ignore x and y. Half units round down: (100 - 51) / 2 = 24.5 gives 24, and a width
    // of 101 gives -0.5 and so -1. For custom, 0 × 0 at the origin means the whole canvas, a
    // negative x or y is added to the side (50 + 10 = 60), and a height of -20 on 300 gives 320.
    // Without a position the numbers pass through unchanged.
    const Case cases[] = {
        {P::center, {1000, 800}, 0, 0, 400, 400, {300, 200, 400, 400}},
        {P::center, {100, 100}, 0, 0, 101, 10, {-1, 45, 101, 10}},
        {P::center, {100, 100}, 0, 0, 51, 10, {24, 45, 51, 10}},
        {P::topLeft, {100, 80}, 5, 5, 30, 20, {0, 60, 30, 20}},
        {P::topRight, {100, 80}, 5, 5, 30, 20, {70, 60, 30, 20}},
        {P::bottomLeft, {100, 80}, 5, 5, 30, 20, {0, 0, 30, 20}},
        {P::bottomRight, {100, 80}, 5, 5, 30, 20, {70, 0, 30, 20}},
        {P::centerLeft, {100, 80}, 5, 5, 30, 21, {0, 29, 30, 21}},
        {P::centerTop, {100, 80}, 5, 5, 31, 20, {34, 60, 31, 20}},
        {P::centerRight, {100, 80}, 5, 5, 30, 20, {70, 30, 30, 20}},
        {P::centerBottom, {100, 80}, 5, 5, 30, 20, {35, 0, 30, 20}},
        {P::custom, {100, 80}, 0, 0, 0, 0, {0, 0, 100, 80}},
        {P::custom, {100, 80}, -10, 5, 50, 20, {-10, 5, 60, 20}},
        {P::custom, {100, 300}, 5, 5, 30, -20, {5, 5, 30, 320}},
        {P::custom, {100, 300}, 5, -5, 30, 10, {5, -5, 30, 15}},
        {std::nullopt, {100, 80}, -10, 5, 0, 20, {-10, 5, 0, 20}},
    };
    for (const Case &c : cases) {
        GVCropImage intent;
        intent.inputPosition = c.position;
        intent.inputX = c.x;
        intent.inputY = c.y;
        intent.inputWidth = c.w;
        intent.inputHeight = c.h;
        EXPECT_EQ(intent.cropRectForCanvas(c.canvas), c.expected)
            << (c.position ? GVCropPositionTypes().rawValue(*c.position).toStdString() : "none");
    }
    // Raw values must match in case, and the shown name may order its words differently from the
    // raw one: centerTop is shown as "Top Center".
    EXPECT_FALSE(GVCropPositionTypes().fromRawValue(QStringLiteral("Center")));
    EXPECT_EQ(GVCropPositionTypes().fromRawValue(QStringLiteral("center")), P::center);
    EXPECT_EQ(GVCropPositionTypes().displayString(P::centerTop), QStringLiteral("Top Center"));
}

TEST_F(IntentTest, CropCutsTheCanvasAndSavesAndATooSmallRectangleChangesNothing) {
    // Red at the top left (y down in the file): topLeft 30 × 20 keeps only red.
    const QString file =
        writePNG(QStringLiteral("c.png"), QSize(100, 80), Qt::blue, QRect(0, 0, 30, 20), Qt::red);
    GVCropImage intent;
    intent.inputImages = {file};
    intent.inputPosition = GVCropPositionTypeAppEnum::topLeft;
    intent.inputWidth = 30;
    intent.inputHeight = 20;
    ASSERT_TRUE(intent.perform().succeeded());
    const QImage saved(file);
    ASSERT_EQ(saved.size(), QSize(30, 20));
    // Checking two opposite corners proves where the cut was made. The rectangle starts at y = 60
    // counted upwards, which is row 0 of the file; a cut taken at the bottom left would be blue.
    EXPECT_EQ(saved.pixelColor(0, 0), QColor(Qt::red));
    EXPECT_EQ(saved.pixelColor(29, 19), QColor(Qt::red));

    // The second run works on the image already cut to 30 × 20. At a centred position a width of 0
    // stays 0 and does not stand for the full canvas as it can with custom.
    intent.inputPosition = GVCropPositionTypeAppEnum::center;
    intent.inputWidth = 0;
    EXPECT_TRUE(intent.perform().succeeded()) << "refused by the document, no error";
    EXPECT_EQ(savedSize(file), QSize(30, 20));
}

TEST_F(IntentTest, RotateTurnsTheCanvasToTheBoundsOfTheTurnedCanvas) {
    struct Case {
        QSize size;
        double degrees;
        QSize expected;
    };
    // The new canvas is the box around the turned one. A quarter turn either way swaps the sides,
    // and 45 degrees on 100 × 100 gives the diagonal, 100 × √2 = 141.4, rounded to 141. Turns of 0
    // and 360 degrees must leave the size exact.
    const Case cases[] = {
        {{400, 300}, 90, {300, 400}},  {{400, 300}, -90, {300, 400}}, {{400, 300}, 180, {400, 300}},
        {{400, 300}, 360, {400, 300}}, {{100, 100}, 45, {141, 141}},  {{40, 30}, 0, {40, 30}},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.degrees);
        // Each case gets a new file name, so no turn is added to the one before.
        const QString file = writePNG(QStringLiteral("r%1.png").arg(n++), c.size, Qt::green);
        GVRotateImage intent;
        intent.inputImages = {file};
        intent.inputDegrees = c.degrees;
        ASSERT_TRUE(intent.perform().succeeded());
        EXPECT_EQ(openDocument(file)->canvasBounds().size().toSize(), c.expected);
        EXPECT_EQ(savedSize(file), c.expected);
    }
}

TEST_F(IntentTest, RotateClockwiseMovesTheTopLeftCornerToTheTopRight) {
    const QString file =
        writePNG(QStringLiteral("corner.png"), QSize(40, 20), Qt::blue, QRect(0, 0, 10, 10), Qt::red);
    GVRotateImage intent;
    intent.inputImages = {file};
    intent.inputDegrees = 90;
    ASSERT_TRUE(intent.perform().succeeded());
    const QImage saved(file);
    ASSERT_EQ(saved.size(), QSize(20, 40));
    // Clockwise, a pixel (x, y) of the 40 × 20 image moves to (19 - y, x), so the red block lands
    // in columns 10 to 19 and rows 0 to 9. Turned the other way it would sit in rows 30 to 39, and
    // this pixel would be blue.
    EXPECT_EQ(saved.pixelColor(15, 4), QColor(Qt::red));
    EXPECT_EQ(saved.pixelColor(4, 4), QColor(Qt::blue));
}

TEST_F(IntentTest, FlipMirrorsTheImageAndNamesTheStep) {
    struct Case {
        std::optional<FlipDirectionAppEnum> direction;
        QPoint redAfter;
        const char *undoName;
    };
    // Horizontal sends x to 39 - x, so red columns 0 to 9 become 30 to 39. Vertical sends y to 19
    // - y, so red rows 0 to 9 become 10 to 19. No direction counts as horizontal, down to the name
    // of the undo step.
    const Case cases[] = {
        {FlipDirectionAppEnum::horizontal, {35, 2}, "Horizontal Flip"},
        {std::nullopt, {35, 2}, "Horizontal Flip"},
        {FlipDirectionAppEnum::vertical, {2, 15}, "Vertical Flip"},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.undoName);
        const QString file = writePNG(QStringLiteral("f%1.png").arg(n++), QSize(40, 20), Qt::blue,
                                      QRect(0, 0, 10, 10), Qt::red);
        GVFlipImage intent;
        intent.inputImages = {file};
        intent.inputFlipDirection = c.direction;
        ASSERT_TRUE(intent.perform().succeeded());
        const QImage saved(file);
        EXPECT_EQ(saved.pixelColor(c.redAfter), QColor(Qt::red));
        // The old corner must have turned blue. Red at the new place alone would not show that the
        // block moved.
        EXPECT_EQ(saved.pixelColor(2, 2), QColor(Qt::blue));
        spinEvents(10);
        EXPECT_EQ(openDocument(file)->undoManager()->undoActionName(), QString::fromLatin1(c.undoName));
    }
}

// The same undo intent runs twice on one file: first with no history, then after a flip. The flip
// leaves its document open, and that document holds the step which the second run takes back and
// saves.
TEST_F(IntentTest, UndoTakesBackTheLastStepOfAnOpenImageAndLeavesAFreshOneAlone) {
    const QString fresh =
        writePNG(QStringLiteral("fresh.png"), QSize(40, 20), Qt::blue, QRect(0, 0, 10, 10), Qt::red);
    const QDateTime before = modified(fresh);
    GVUndoIntent undo;
    undo.inputImages = {fresh};
    EXPECT_EQ(undo.perform().files, QStringList{fresh});
    EXPECT_EQ(modified(fresh), before) << "no history: not rewritten";

    GVFlipImage flip;
    flip.inputImages = {fresh};
    flip.inputFlipDirection = FlipDirectionAppEnum::horizontal;
    ASSERT_TRUE(flip.perform().succeeded());
    // Makes sure that the flip reached the file. Without this the checks after the undo would also
    // pass on a file that was never changed.
    ASSERT_EQ(QImage(fresh).pixelColor(35, 2), QColor(Qt::red));
    ASSERT_TRUE(undo.perform().succeeded());
    EXPECT_EQ(QImage(fresh).pixelColor(2, 2), QColor(Qt::red)) << "the flip undone on disk";
    EXPECT_EQ(QImage(fresh).pixelColor(35, 2), QColor(Qt::blue));
}

} // namespace
