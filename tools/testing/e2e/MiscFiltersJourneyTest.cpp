// A person finds "Custom Filter" and "Histogram" in the add-filter browser (the "Misc" category) and
// adds them: their rows show, the picture is unchanged (an identity kernel, a histogram), and the saved
// document keeps both filters.
#include "Journey.h"
#include "OrviaFile.h"

#include <QRegularExpression>

namespace {

constexpr double photoRatio = 4.0 / 3.0;

class MiscFiltersJourney : public Journey {};

TEST_F(MiscFiltersJourney, CustomFilterAndHistogramAreAddedFromTheBrowserAndSaved) {
    const QString name = QStringLiteral("pier.jpg");
    const QString photo = writeCameraJpeg(name, QSize(1600, 1200), 5);
    // The 5 given to writeCameraJpeg is repeated here and in photoQuarters below; all three must
    // agree, or the search is for a different photo from the one written.
    ASSERT_TRUE(launchWithPhoto(photo, 5, photoRatio, 0.1));
    const X11Display::Window window =
        session().windowTitled(QStringLiteral("^") + QRegularExpression::escape(name));
    ASSERT_NE(window.id, 0u);
    const QRect place = e2e::findPhoto(session().grabScreen(), window.geometry, e2e::photoQuarters(5)).bounds;
    ASSERT_FALSE(place.isEmpty());
    // A quarter of the way in from the left and the top is the middle of the top left quarter, so
    // the sample keeps clear of its borders. A photo shown at (100, 50), 800 × 600 big, gives the
    // point (300, 200) and a sample starting at (290, 190).
    const QPoint quarter(place.x() + place.width() / 4, place.y() + place.height() / 4);
    const QRect sample(quarter - QPoint(10, 10), QSize(20, 20));
    const QColor photoColour = settledColour(sample);
    chooseColorInvert();
    QColor inverted;
    ASSERT_TRUE(waitForSample(
        sample, [&](const QColor &c) { return !near(c, photoColour, 40); }, &inverted))
        << session().screenshot(QStringLiteral("no-invert")).toStdString();
    // The wait ends at the first colour far enough from the photo's, which may still be changing,
    // so the reference is taken again once settled.
    inverted = settledColour(sample);

    const QPoint topRight = window.geometry.topRight();
    ASSERT_TRUE(addThroughTheBrowser(topRight, QStringLiteral("custom"), sample))
        << session().screenshot(QStringLiteral("no-browser")).toStdString();
    ASSERT_TRUE(addThroughTheBrowser(topRight, QStringLiteral("histogram"), sample))
        << session().screenshot(QStringLiteral("no-browser-2")).toStdString();
    session().screenshot(QStringLiteral("misc-filters-added"));
    EXPECT_TRUE(near(settledColour(sample), inverted, 16))
        << "the identity kernel and the histogram change nothing";

    const QString saved = session().filePath(QStringLiteral("pier.orvia"));
    ASSERT_TRUE(saveAs(saved));
    // A missing layer or attribute comes back as empty bytes, so both checks below fail then.
    const QByteArray styles =
        OrviaFile::layerAttribute(saved, QStringLiteral("pier"), QStringLiteral("orvia.layerStylesList"));
    EXPECT_TRUE(styles.contains("GVConvolutionFilter")) << styles.left(400).toStdString();
    EXPECT_TRUE(styles.contains("GVHistogramZaredaFilter")) << styles.left(400).toStdString();
}

} // namespace
