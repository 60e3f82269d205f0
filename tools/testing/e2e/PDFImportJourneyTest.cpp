// Opening a PDF: the import window shows the pages, the person picks a page and a resolution, and
// Open makes a new image of that page; Cancel opens nothing; a damaged PDF gives an alert.
#include "Journey.h"
#include "OrviaFile.h"

#include <QFile>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

namespace {

class PDFImportJourney : public Journey {
protected:
    // The start window opens next to the import window; once both are up, the import window gets
    // the keyboard (asked again when the start window took it meanwhile).
    bool focusImportWindow(const X11Display::Window &window) {
        session().waitForWindow(QStringLiteral("^Orvia$"), 5000);
        session().grabSettledScreen();
        return session().activate(window, 5000) || session().activate(window, 5000);
    }
    // A US Letter PDF of three pages; page N has a square of 200 points in its colour.
    QString writeThreePagePDF(const QString &name) {
        const QString path = session().filePath(name);
        QPdfWriter writer(path);
        writer.setPageSize(QPageSize(QPageSize::Letter));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        writer.setResolution(72);
        QPainter painter(&writer);
        const QColor colours[] = {QColor(0, 0, 255), QColor(0, 160, 0), QColor(220, 0, 0)};
        for (int page = 0; page < 3; ++page) {
            if (page > 0) writer.newPage();
            painter.fillRect(QRectF(206, 296, 200, 200), colours[page]);
        }
        painter.end();
        return path;
    }
};

TEST_F(PDFImportJourney, PickAPageAndAResolutionAndOpenIt) {
    const QString pdf = writeThreePagePDF(QStringLiteral("pages.pdf"));
    const X11Display::Window window = launchAndWaitForWindow({pdf}, QStringLiteral("^Open pages\\.pdf$"));
    ASSERT_NE(window.id, 0u) << "the PDF import window did not show";
    ASSERT_TRUE(focusImportWindow(window));
    // Page 1's blue square shows in the preview.
    EXPECT_FALSE(
        waitForSolidRect(QStringLiteral("^Open pages\\.pdf$"), QColor(0, 0, 255), QSize(60, 60)).isEmpty())
        << "the first page does not show";
    session().screenshot(QStringLiteral("import-window"));

    // The page field has the focus: the person types 3 and tabs out of it.
    session().key(QStringLiteral("ctrl+a"));
    session().type(QStringLiteral("3"));
    session().key(QStringLiteral("Tab"));
    EXPECT_FALSE(
        waitForSolidRect(QStringLiteral("^Open pages\\.pdf$"), QColor(220, 0, 0), QSize(60, 60)).isEmpty())
        << "typing 3 into the page field did not show page 3";
    session().screenshot(QStringLiteral("page-3"));

    // Tab went on to the resolution: 144 pixels per inch, and Return opens.
    session().key(QStringLiteral("ctrl+a"));
    session().type(QStringLiteral("144"));
    session().screenshot(QStringLiteral("page-3-at-144"));
    session().key(QStringLiteral("Return"));
    ASSERT_TRUE(session().waitForNoWindow(QStringLiteral("^Open pages\\.pdf$")))
        << "Open did not close the import window";
    // The new image shows page 3's red square.
    EXPECT_FALSE(waitForSolidRect(QStringLiteral("."), QColor(220, 0, 0), QSize(60, 60)).isEmpty())
        << "the new image does not show page 3";
    session().screenshot(QStringLiteral("opened"));
    // Saved, it is the page at 144 pixels per inch: twice US Letter's 612 × 792 points.
    const QString saved = session().filePath(QStringLiteral("page3.orvia"));
    ASSERT_TRUE(saveAs(saved));
    const OrviaFile file = OrviaFile::read(saved);
    ASSERT_TRUE(file.isValid) << file.error.toStdString();
    EXPECT_EQ(file.imageSize, QSize(1224, 1584));
}

TEST_F(PDFImportJourney, CancelOpensNothingAndADamagedPDFGivesAnAlert) {
    const QString pdf = writeThreePagePDF(QStringLiteral("pages.pdf"));
    const X11Display::Window window = launchAndWaitForWindow({pdf}, QStringLiteral("^Open pages\\.pdf$"));
    ASSERT_NE(window.id, 0u) << "the PDF import window did not show";
    ASSERT_TRUE(focusImportWindow(window));
    session().key(QStringLiteral("Escape"));
    ASSERT_TRUE(session().waitForNoWindow(QStringLiteral("^Open pages\\.pdf$")))
        << "Escape did not close the import window";
    EXPECT_TRUE(session().isRunning());
    for (const X11Display::Window &shown : session().windows())
        EXPECT_FALSE(shown.title.startsWith(QStringLiteral("Untitled")))
            << "Cancel opened " << shown.title.toStdString();

    QFile good(pdf);
    ASSERT_TRUE(good.open(QIODevice::ReadOnly));
    const QByteArray bytes = good.readAll();
    QFile damaged(session().filePath(QStringLiteral("damaged.pdf")));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write(bytes.left(48));
    damaged.close();
    ASSERT_TRUE(openFromFileManager({damaged.fileName()}));
    const X11Display::Window alert = waitForDialog();
    session().screenshot(QStringLiteral("damaged-alert"));
    ASSERT_NE(alert.id, 0u) << "a damaged PDF showed no alert";
    const QString text = alertText();
    EXPECT_TRUE(mentions(text, QStringLiteral("damaged.pdf"))) << text.toStdString();
    session().key(QStringLiteral("Return"));
    EXPECT_TRUE(waitForWindowGone(alert));
    EXPECT_TRUE(session().isRunning());
}

} // namespace
