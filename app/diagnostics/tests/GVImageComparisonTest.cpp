// The image comparison's verdicts, messages, log lines and the files it leaves on screen, for the
// edge cases of tolerance, alpha, depth, size, colour space and unreadable files.

#include "diagnostics/GVImageComparison.h"
#include "diagnostics/GVApplicationDiagnostics.h"
#include "diagnostics/tests/GVDiagnosticsTestSupport.h"

#include <QFile>

namespace {

// Compares a file with itself, so there is no difference at the strictest settings: tolerance 0
// with profiles matched.
TEST(GVImageComparison, IdenticalFilesAreEqualWithNothingLoggedOrOpened) {
    DiagnosticsRecorder r;
    const QString a = r.write("a.png", solidImage(8, 6, QColor(10, 200, 30)));
    LogCapture log;
    // The preset text shows that the message is written on failure only: after a success it must
    // still read "untouched".
    QString message = QStringLiteral("untouched");
    EXPECT_TRUE(GVImagesEqualAtPathsWithTolerance(a, a, 0, true, &message));
    EXPECT_EQ(message, QStringLiteral("untouched"));
    EXPECT_TRUE(log.lines.isEmpty()) << log.lines.join('\n').toStdString();
    EXPECT_TRUE(r.opened.isEmpty());
    EXPECT_EQ(r.beeps, 0);
}

// One pixel of B is changed by `delta` in one channel; the table says whether the tolerance lets
// it pass.
TEST(GVImageComparison, AChannelDifferenceEqualToTheTolerancePassesAndOneMoreFails) {
    struct Case {
        const char *name;
        int delta;
        int tolerance;
        bool equal;
    } cases[] = {
        {"no tolerance, no difference", 0, 0, true},      {"difference 1 at tolerance 0", 1, 0, false},
        {"equal to the tolerance", 5, 5, true},           {"one beyond the tolerance", 6, 5, false},
        {"tolerance 255 takes anything", 255, 255, true},
    };
    // Each case gets its own recorder and with it a new private folder, so the same two file names
    // can be used again.
    for (const Case &c : cases) {
        DiagnosticsRecorder r;
        QImage base = solidImage(4, 3, QColor(0, 100, 250));
        QImage changed = base;
        // Red starts at 0 in the base picture, so the difference is exactly `delta` and the whole
        // range up to 255 fits. The tolerance is inclusive: 5 at tolerance 5 passes, 6 does not.
        changed.setPixelColor(2, 1, QColor(c.delta, 100, 250));
        const QString a = r.write("a.png", base), b = r.write("b.png", changed);
        EXPECT_EQ(GVImagesEqualAtPathsWithTolerance(a, b, c.tolerance, true), c.equal) << c.name;
    }
}

// Follows one differing pixel through everything a failure leaves behind: the message, the log
// lines for the channels, the files opened and the comparison requested.
TEST(GVImageComparison, APixelDifferenceIsReportedFromTheBottomRowAndLeavesTheEvidence) {
    DiagnosticsRecorder r;
    QImage base = solidImage(6, 5, QColor(0, 0, 0));
    QImage changed = base;
    // Qt's row 0 is the top row: y counts from the bottom, so it is y = height − 1 = 4.
    changed.setPixelColor(3, 0, QColor(9, 0, 0));
    const QString a = r.write("a.png", base), b = r.write("b.png", changed);
    LogCapture log;
    QString message;
    EXPECT_FALSE(GVImagesEqualAtPathsWithTolerance(a, b, 0, true, &message));
    EXPECT_EQ(message, QStringLiteral("different pixel at: 3,4 (tolerance 0)"));
    // A channel's line gives the value in the first file, the value in the second, their
    // difference and a mark that is 1 where they differ: red goes from 0 to 9, while alpha is 255
    // in both and gets 0.
    EXPECT_TRUE(log.contains(QStringLiteral("R: 0 9 (9 diff) 1")));
    EXPECT_TRUE(log.contains(QStringLiteral("A: 255 255 (0 diff) 0")));
    // The logged command names the second file first, so running it would copy that file over the
    // first one. The order matters: swapped, it would overwrite the result with the reference.
    EXPECT_TRUE(log.contains(QStringLiteral("cp %1 %2").arg(b, a)));
    EXPECT_EQ(r.opened, (QStringList{a, b}));
    ASSERT_EQ(r.comparisons.size(), 1);
    EXPECT_EQ(r.comparisons.first(), std::make_pair(a, b));
}

// With a single row, top and bottom are the same and y is 1 − 1 − 0 = 0. Blue differs by 2 at
// tolerance 1, just enough to fail, and the message must name the tolerance that was asked for.
TEST(GVImageComparison, ADifferenceInTheBottomLeftPixelOfOneRowIsAtTheOrigin) {
    DiagnosticsRecorder r;
    QImage base = solidImage(5, 1, QColor(50, 50, 50));
    QImage changed = base;
    changed.setPixelColor(0, 0, QColor(50, 50, 52));
    QString message;
    EXPECT_FALSE(GVImagesEqualAtPathsWithTolerance(r.write("a.png", base), r.write("b.png", changed), 1, true,
                                                   &message));
    EXPECT_EQ(message, QStringLiteral("different pixel at: 0,0 (tolerance 1)"));
}

// The colours are equal and alpha drops from 255 to 128, a difference of 127, so alpha alone has
// to fail the comparison.
TEST(GVImageComparison, AnAlphaOnlyDifferenceMarksOnlyTheAlphaLine) {
    DiagnosticsRecorder r;
    // Black, so that premultiplying leaves the colour bytes at 0 whatever the alpha.
    QImage base = solidImage(3, 3, QColor(0, 0, 0, 255));
    QImage changed = base;
    changed.setPixelColor(1, 1, QColor(0, 0, 0, 128));
    LogCapture log;
    EXPECT_FALSE(
        GVImagesEqualAtPathsWithTolerance(r.write("a.png", base), r.write("b.png", changed), 0, true));
    EXPECT_TRUE(log.contains(QStringLiteral("A: 255 128 (127 diff) 1")));
    for (const char *channel : {"R: 0 0 (0 diff) 0", "G: 0 0 (0 diff) 0", "B: 0 0 (0 diff) 0"})
        EXPECT_TRUE(log.contains(QLatin1String(channel))) << channel;
}

// Both pictures have 200 pixels of the same red, so a check of the pixel count or of the bytes
// alone could not tell them apart; width and height have to be compared. Tolerance 255 does not
// excuse a wrong size.
TEST(GVImageComparison, DifferentSizesFailWithoutOpeningAnything) {
    DiagnosticsRecorder r;
    const QString a = r.write("a.png", solidImage(10, 20, Qt::red));
    const QString b = r.write("b.png", solidImage(20, 10, Qt::red));
    LogCapture log;
    QString message;
    EXPECT_FALSE(GVImagesEqualAtPathsWithTolerance(a, b, 255, true, &message));
    EXPECT_EQ(message, QStringLiteral("The dimensions are wrong"));
    EXPECT_TRUE(log.contains(QStringLiteral("The dimensions are wrong!")));
    // The log gives each file's bounds as a rectangle, origin first and then width and height,
    // after the file's path.
    EXPECT_TRUE(log.contains(QStringLiteral("%1: {{0, 0}, {10, 20}}").arg(a)));
    EXPECT_TRUE(log.contains(QStringLiteral("%1: {{0, 0}, {20, 10}}").arg(b)));
    EXPECT_TRUE(r.opened.isEmpty());
    EXPECT_TRUE(r.comparisons.isEmpty());
}

// Tolerance 255 would let any 8-bit channel difference pass, yet 16 against 8 bits still fails.
// Unlike a wrong size, this failure opens both files, but it requests no side-by-side comparison.
TEST(GVImageComparison, DifferentBitDepthsFailWhateverTheToleranceAndOpenBoth) {
    DiagnosticsRecorder r;
    const QString a = r.write("a.png", solidImage(4, 4, Qt::blue, QImage::Format_RGBA64));
    const QString b = r.write("b.png", solidImage(4, 4, Qt::blue));
    QString message;
    EXPECT_FALSE(GVImagesEqualAtPathsWithTolerance(a, b, 255, false, &message));
    EXPECT_EQ(message, QStringLiteral("Bit depths are off: 16 vs 8"));
    EXPECT_EQ(r.opened, (QStringList{a, b}));
    EXPECT_TRUE(r.comparisons.isEmpty());
}

// The same pixel values are written twice, once as sRGB and once as Display P3. The pair passes
// while profiles are ignored and fails as soon as they must match.
TEST(GVImageComparison, ColourSpacesCountOnlyWhenProfilesMustMatch) {
    DiagnosticsRecorder r;
    const QImage picture = solidImage(4, 4, QColor(200, 40, 40));
    const QString a = r.write("srgb.png", picture, cg::ColorSpace::sRGB());
    const QString b = r.write("p3.png", picture, cg::ColorSpace::displayP3());
    // Neither is converted: both spaces have three components, so the bytes are compared as stored.
    EXPECT_TRUE(GVImagesEqualAtPathsWithTolerance(a, b, 0, false));
    QString message;
    LogCapture log;
    EXPECT_FALSE(GVImagesEqualAtPathsWithTolerance(a, b, 0, true, &message));
    EXPECT_TRUE(message.startsWith(QStringLiteral("Color spaces are off: "))) << message.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("COLOR SPACES ARE OFF!")));
    // The recorder has been collecting since the start of the test, so a list of exactly one pair
    // also shows that the passing call above opened nothing.
    EXPECT_EQ(r.opened, (QStringList{a, b}));
}

// Both files are grey in each call: first one file against itself, then against a copy with one
// darker pixel. Together they show that grey input is accepted and that its differences are still
// found.
TEST(GVImageComparison, AGreyImageIsComparedWithItsRGBTwinAfterConversion) {
    DiagnosticsRecorder r;
    QImage grey(4, 2, QImage::Format_Grayscale8);
    grey.fill(QColor(128, 128, 128));
    const QString a = r.write("grey.png", grey, cg::ColorSpace::genericGrayGamma22());
    EXPECT_TRUE(GVImagesEqualAtPathsWithTolerance(a, a, 0, true));
    QImage darker = grey;
    // Qt row 0 of a picture two rows high is y = 2 − 1 − 0 = 1, so the message names 0,1.
    darker.setPixelColor(0, 0, QColor(100, 100, 100));
    QString message;
    EXPECT_FALSE(GVImagesEqualAtPathsWithTolerance(
        a, r.write("darker.png", darker, cg::ColorSpace::genericGrayGamma22()), 0, true, &message));
    EXPECT_EQ(message, QStringLiteral("different pixel at: 0,1 (tolerance 0)"));
}

// Covers three ways a file can fail to give an image: it does not exist, it has no bytes, or its
// bytes are not a picture. The faulty file stands on either side of the comparison.
TEST(GVImageComparison, MissingEmptyAndUndecodableFilesAreInvalidData) {
    DiagnosticsRecorder r;
    const QString good = r.write("good.png", solidImage(2, 2, Qt::green));
    const QString empty = r.path("empty.png");
    // Opening for writing creates the file with no content, and the temporary QFile closes it at
    // the end of the statement.
    QFile(empty).open(QIODevice::WriteOnly);
    const QString text = r.path("text.png");
    {
        // The inner scope closes the file, which writes out QFile's buffer. Without it the
        // comparison could find an empty file and repeat the previous case.
        QFile file(text);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not an image at all");
    }
    const QString missing = r.path("missing.png");
    // `line` is the log text, where "a" or "b" tells which side could not be read; `message` is
    // the same text without that letter.
    struct Case {
        QString a, b, line, message;
    } cases[] = {
        {missing, good, "a Invalid data for " + missing, "Invalid data for " + missing},
        {good, empty, "b Invalid data for " + empty, "Invalid data for " + empty},
        {text, good, "a Invalid data for " + text, "Invalid data for " + text},
    };
    for (const Case &c : cases) {
        LogCapture log;
        QString message;
        EXPECT_FALSE(GVImagesEqualAtPathsWithTolerance(c.a, c.b, 0, true, &message)) << c.line.toStdString();
        EXPECT_EQ(message, c.message);
        EXPECT_TRUE(log.contains(c.line)) << c.line.toStdString();
    }
    // One beep for each of the three cases. The count is taken before the extra compare() call
    // below, so that call cannot change it.
    EXPECT_EQ(r.beeps, 3);
    EXPECT_TRUE(r.opened.isEmpty());
    EXPECT_FALSE(GVApplicationDiagnostics::compare(missing, good, 0)) << "the plain form answers false only";
}

// Sets the two application-level forms side by side: compareImageAtPath answers a null string for
// a pass and the failure's text otherwise, while compare answers only true or false.
TEST(GVImageComparison, TheApplicationsCompareAnswersNothingForEqualFilesAndTheFailureOtherwise) {
    DiagnosticsRecorder r;
    QImage base = solidImage(8, 8, Qt::white);
    QImage changed = base;
    // 8 − 1 − 4 is Qt row 3, which is y = 4 counted from the bottom. Red falls from 255 to 250, so
    // a tolerance of 5 accepts the pair and 4 rejects it.
    changed.setPixelColor(3, 8 - 1 - 4, QColor(250, 255, 255));
    const QString a = r.write("a.png", base), b = r.write("b.png", changed);
    EXPECT_TRUE(GVApplicationDiagnostics::compareImageAtPath(a, a).isNull());
    EXPECT_EQ(r.beeps, 0);
    EXPECT_EQ(GVApplicationDiagnostics::compareImageAtPath(a, b),
              QStringLiteral("Compare test fail: different pixel at: 3,4 (tolerance 0)"));
    // The passing call before added no beep, so this one belongs to the failure.
    EXPECT_EQ(r.beeps, 1);
    EXPECT_TRUE(GVApplicationDiagnostics::compareImageAtPath(a, b, 5).isNull());
    EXPECT_TRUE(GVApplicationDiagnostics::compare(a, b, 5));
    EXPECT_FALSE(GVApplicationDiagnostics::compare(a, b, 4));
}

} // namespace
