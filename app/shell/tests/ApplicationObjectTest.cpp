/*
 * These tests drive the shared application object and check what it hands on to the feedback
 * window, the document list, the user defaults, the about panel and the filter image cache. All of
 * these outlive a single test, so the tests put back the hooks, preferences and documents they
 * change. Delayed or deferred work is awaited with short event-loop waits. Where threads matter,
 * the test starts a real one, joins it and then compares its result on the main thread.
 */
#include "document/GVDocument.h"
#include "document/GVDocumentController.h"
#include "filters/GVFilterImageCache.h"
#include "foundation/GVLog.h"
#include "foundation/KLEventAdditions.h"
#include "foundation/KLMeasurementFormatter.h"
#include "io/ImageSource.h"
#include "ns/UserDefaults.h"
#include "shell/GVAppDelegate.h"
#include "shell/GVApplication.h"
#include "shell/GVFeedbackWindowController.h"
#include "shell/GVStartWindow.h"

#include <QKeyEvent>
#include <QPointer>
#include <QRegularExpression>
#include <QTest>
#include <QThread>
#include <QWidget>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

// Throws on the first press alone, so a second press can show that events still reach the widget
// after an exception.
class ThrowingWidget : public QWidget {
public:
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent *) override {
        if (++presses == 1) throw std::runtime_error("menu command failed");
    }
};

// The attribute is set before close(), because Qt reads it while closing. The deletion is
// deferred, so the wait afterwards lets the event loop carry it out and the next test doesn't
// start with leftover windows.
void closeFeedbackWindows() {
    for (auto *controller : GVFeedbackWindowController::openControllers()) {
        controller->setAttribute(Qt::WA_DeleteOnClose);
        controller->close();
    }
    QTest::qWait(10);
}

} // namespace

TEST(ApplicationObjectTest, AnExceptionInAHandlerOpensTheFeedbackWindowAndTheApplicationGoesOn) {
    auto *app = GVApplication::sharedApplication();
    ASSERT_NE(app, nullptr);
    QStringList logLines;
    // The handler writes to the local logLines by reference, so the previous one is put back
    // before this test returns.
    auto previous = GVSetLogConsoleHandler([&](const QString &text, bool) { logLines << text; });
    ThrowingWidget widget;
    widget.resize(40, 40);
    widget.show();
    QTest::mouseClick(&widget, Qt::LeftButton);
    EXPECT_TRUE(GVFeedbackWindowController::openControllers().isEmpty()); // only after 0.25 s
    // 400 ms outlasts the 0.25 s delay, and the wait runs the event loop in which the window can
    // open.
    QTest::qWait(400);
    GVSetLogConsoleHandler(previous);
    const auto controllers = GVFeedbackWindowController::openControllers();
    // Asserted rather than expected, since first() on an empty list would be invalid.
    ASSERT_EQ(controllers.size(), 1);
    const QString text = controllers.first()->text();
    EXPECT_TRUE(text.startsWith("\n\n\n---Please do no delete below this line---\n"));
    EXPECT_TRUE(text.contains("Thread: main"));
    EXPECT_TRUE(text.contains("menu command failed"));
    EXPECT_TRUE(controllers.first()->sendEnabled());
    EXPECT_TRUE(logLines.contains("Please restart Orvia after sending in the report."));
    // The press counter is now past 1, so this click doesn't throw: presses reaching 2 proves
    // delivery went on.
    QTest::mouseClick(&widget, Qt::LeftButton);
    EXPECT_EQ(widget.presses, 2);
    closeFeedbackWindows();
}

TEST(ApplicationObjectTest, TheFeedbackWindowWithoutAMessageShowsTheTemplateAndWaitsForText) {
    auto *controller = GVFeedbackWindowController::showFeedbackWindowControllerWithTitle("Feedback", {});
    EXPECT_TRUE(controller->text().startsWith("What I did:\n"));
    EXPECT_TRUE(controller->text().contains(GVFeedbackWindowController::machineLine()));
    EXPECT_FALSE(controller->sendEnabled());
    QTest::keyClick(controller, Qt::Key_Escape);
    EXPECT_TRUE(controller->isVisible());
    // A QPointer turns null when its object is destroyed, which tells deletion from mere hiding.
    // Here the test sets no attribute itself: the controller must already delete itself on close.
    QPointer<GVFeedbackWindowController> guarded(controller);
    controller->close(); // what Cancel does
    QTest::qWait(10);
    EXPECT_TRUE(guarded.isNull());
}

TEST(ApplicationObjectTest, APinnedDocumentIsTheCurrentDocumentOfItsThread) {
    auto *app = GVApplication::sharedApplication();
    auto front = GVDocumentController::gvshared().makeUntitledDocumentWithSize(QSizeF(8, 8));
    auto pinned = GVDocumentController::gvshared().makeUntitledDocumentWithSize(QSizeF(4, 4));
    // Whether or not making a document lists it, after these three calls front is listed and
    // pinned is not. The thread can therefore get pinned only through its own setting, not from
    // the document list.
    GVDocumentController::gvshared().removeDocument(pinned.get());
    GVDocumentController::gvshared().removeDocument(front.get());
    GVDocumentController::gvshared().addDocument(front);
    std::shared_ptr<GVDocument> seen;
    QThread *thread = QThread::create([&] {
        // The pin is set inside the thread because it belongs to the calling thread; the main
        // thread must still get front below. Joining the thread before reading seen orders the
        // write before the read.
        GVApplication::setThreadCurrentDocument(pinned);
        seen = app->currentDocument();
    });
    thread->start();
    thread->wait();
    delete thread;
    EXPECT_EQ(seen, pinned);
    EXPECT_EQ(app->currentDocument(), front);
    GVDocumentController::gvshared().removeDocument(front.get());
}

TEST(ApplicationObjectTest, TheCurrentMeasurementFormatterFollowsTheFrontDocument) {
    auto &defaults = ns::UserDefaults::standardUserDefaults();
    // An invalid QVariant means no unit was stored, in which case the end of the test removes the
    // key instead of writing a value.
    const QVariant previousUnit = defaults.objectForKey("rulerUnitsTag");
    for (const auto &open : GVDocumentController::gvshared().documents())
        GVDocumentController::gvshared().removeDocument(open.get());
    // No document: pixels at 72 dpi, whatever the unit preference says.
    defaults.setInteger(2, "rulerUnitsTag");
    auto alone = KLMeasurementFormatter::currentMeasurementFormatter();
    EXPECT_EQ(alone->pixelsToFormattedString(300), "300 px");
    EXPECT_EQ(alone->dpi(), 72);

    auto document = GVDocumentController::gvshared().makeUntitledDocumentWithSize(QSizeF(8, 8));
    GVDocumentController::gvshared().addDocument(document);
    // At 300 dpi, 300 pixels make one inch: 2.54 cm under unit tag 2, and 1" once the tag is 1.
    document->setDPI(300);
    EXPECT_EQ(KLMeasurementFormatter::currentMeasurementFormatter()->pixelsToFormattedString(300), "2.54 cm");
    // The unit is application-wide: changing it changes what the front document formats.
    defaults.setInteger(1, "rulerUnitsTag");
    EXPECT_EQ(KLMeasurementFormatter::currentMeasurementFormatter()->pixelsToFormattedString(300), "1\"");
    GVDocumentController::gvshared().removeDocument(document.get());
    // The unit tag is still 1 here, so the pixel text comes from having no document and not from
    // the preference.
    EXPECT_EQ(KLMeasurementFormatter::currentMeasurementFormatter()->pixelsToFormattedString(300), "300 px");
    if (previousUnit.isValid())
        defaults.setObject(previousUnit, "rulerUnitsTag");
    else
        defaults.removeObjectForKey("rulerUnitsTag");
}

TEST(ApplicationObjectTest, AboutWithAModifierOpensItsLinkAndWithoutShowsThePanel) {
    using E = KLEventAdditions;
    auto *app = GVApplication::sharedApplication();
    auto &defaults = ns::UserDefaults::standardUserDefaults();
    quint32 held = 0;
    // The provider reads held by reference, so assigning to held is enough to press or release
    // modifier keys for the next call.
    auto previousState = E::setStateProvider([&] { return E::InputState{held, 0, true}; });
    QList<QUrl> opened;
    auto &hooks = GVAppDelegate::commandHooks();
    auto previousOpen = hooks.openURL;
    hooks.openURL = [&](const QUrl &url) { opened << url; };
    // Only the second link is given a value, which lets the Alt case further down fall through to
    // the panel.
    defaults.setObject(QStringLiteral("https://example.org/two"), "aboutLink2");

    // Ctrl alone: the second link, and no panel.
    held = E::CommandKeyBit;
    app->orderFrontStandardAboutPanel();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.first(), QUrl("https://example.org/two"));
    EXPECT_EQ(GVApplication::aboutPanel(), nullptr);
    // Alt alone asks for the fourth link, which is not set: the panel shows.
    held = E::OptionKeyBit;
    GVStartWindow::openWelcomeWindow();
    app->orderFrontStandardAboutPanel();
    EXPECT_EQ(opened.size(), 1);
    ASSERT_NE(GVApplication::aboutPanel(), nullptr);
    GVApplication::aboutPanel()->close();
    // Closing deletes the panel later, from the event loop. Without this wait the next part could
    // find the old panel and pass without a new one being shown.
    QTest::qWait(10);
    // No keys: the start window closes and the panel shows.
    held = 0;
    GVStartWindow::openWelcomeWindow();
    ASSERT_NE(GVStartWindow::currentWindow(), nullptr);
    app->orderFrontStandardAboutPanel();
    // The start window may be gone or just hidden, depending on whether its deletion has run yet;
    // both count as closed.
    EXPECT_TRUE(GVStartWindow::currentWindow() == nullptr || !GVStartWindow::currentWindow()->isVisible());
    ASSERT_NE(GVApplication::aboutPanel(), nullptr);
    EXPECT_TRUE(GVApplication::aboutPanel()->isVisible());
    EXPECT_EQ(opened.size(), 1);
    GVApplication::aboutPanel()->close();
    QTest::qWait(10);
    EXPECT_EQ(GVApplication::aboutPanel(), nullptr);

    defaults.removeObjectForKey("aboutLink2");
    // The hook and the state provider refer to locals of this test, so both are put back before
    // those go out of scope.
    hooks.openURL = previousOpen;
    E::setStateProvider(previousState);
}

TEST(ApplicationObjectTest, TIFFDataOfAnOpenDocumentIsUncompressedAndFromAnyThread) {
    auto *app = GVApplication::sharedApplication();
    auto document = GVDocumentController::gvshared().makeUntitledDocumentWithSize(QSizeF(8, 6));
    GVDocumentController::gvshared().addDocument(document);
    document->setSessionUUID("tiff-test");
    const QByteArray direct = app->tiffDataForOpenDocumentWithUUID("tiff-test");
    ASSERT_FALSE(direct.isEmpty());
    // A TIFF file starts with its byte order: II for little-endian, MM for big-endian.
    EXPECT_TRUE(direct.startsWith("II*") || direct.startsWith("MM"));
    QByteArray fromThread;
    QThread *thread =
        QThread::create([&] { fromThread = app->tiffDataForOpenDocumentWithUUID("tiff-test", 5); });
    thread->start();
    // wait(5) returns false after 5 ms if the thread is still running. Handling events between the
    // tries lets the main thread serve work the export passes to it; one long wait would block
    // that.
    while (!thread->wait(5))
        QCoreApplication::processEvents();
    delete thread;
    // The two exports differ only where they stamp the time they were made.
    auto undated = [](QByteArray data) {
        static const QRegularExpression stamp(QStringLiteral("\\d{4}:\\d\\d:\\d\\d \\d\\d:\\d\\d:\\d\\d"));
        QString text = QString::fromLatin1(data);
        text.replace(stamp, QStringLiteral("0000:00:00 00:00:00"));
        return text.toLatin1();
    };
    EXPECT_EQ(undated(fromThread), undated(direct));
    EXPECT_TRUE(app->tiffDataForOpenDocumentWithUUID("missing").isEmpty());
    EXPECT_TRUE(app->tiffDataForOpenDocumentWithUUID("").isEmpty());
    GVDocumentController::gvshared().removeDocument(document.get());
}

TEST(ApplicationObjectTest, ThePicturesFolderIsMadeWhenMissing) {
    const QString folder = GVApplication::orviaPicturesFolder();
    EXPECT_TRUE(folder.endsWith("/Orvia"));
    // The getter itself has to create the folder, as nothing in this test does.
    EXPECT_TRUE(QFileInfo(folder).isDir());
}

TEST(ApplicationObjectTest, AnErrorReportedOnABackgroundThreadOpensTheWindowOnTheMainThread) {
    auto *app = GVApplication::sharedApplication();
    // Clears windows that earlier tests left open, so the count below starts from none.
    closeFeedbackWindows();
    QThread *thread = QThread::create([app] { app->reportSimpleError("background trouble"); });
    thread->start();
    // The thread has ended before the event loop runs again, so the report must not depend on its
    // thread still being alive.
    thread->wait();
    delete thread;
    QTest::qWait(400);
    int reports = 0;
    for (auto *controller : GVFeedbackWindowController::openControllers())
        reports += controller->text().contains("background trouble") ? 1 : 0;
    EXPECT_EQ(reports, 1);
    closeFeedbackWindows();
}

TEST(ApplicationObjectTest, TheFiltersKeepTheirImagesInTheApplicationsImageCache) {
    auto *app = GVApplication::sharedApplication();
    ASSERT_NE(app, nullptr);
    const ci::CIImagePtr image = ci::CIImage::emptyImage();
    GVFilterImageCache::setObject(image, QStringLiteral("test.noise"), 1024);
    // Stored through the filters' cache and read through the application's, the same pointer shows
    // both use one store. Emptying it from the application side must therefore empty the filters'
    // view too.
    EXPECT_EQ(app->imageCache().objectForKey(QStringLiteral("test.noise")), image);
    app->imageCache().removeAllObjects();
    EXPECT_EQ(GVFilterImageCache::objectForKey(QStringLiteral("test.noise")), nullptr);
}
