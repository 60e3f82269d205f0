/*
 * Exercises what the delegate watches for by itself: fresh crash reports, the time to ask for a
 * review, an executable that was moved while running, and fill timings. Each test gets its own
 * preference store and folders through the fixture. The open feedback windows, command hooks,
 * alert responder, review counter and remembered executable path are process-wide, so tests
 * compare against earlier values or put things back.
 */
#include "document/GVDocumentController.h"
#include "foundation/KLAlert.h"
#include "ns/UserDefaults.h"
#include "shell/GVAppDelegate.h"
#include "shell/GVFeedbackWindowController.h"
#include "shell/KLReviewRequester.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Members are built in the order declared: the folder, the store inside it, then the delegate on
// that store. setupDefaults runs only in the constructor body, after the delegate exists.
struct DiagnosticsFixture : ::testing::Test {
    QTemporaryDir folder;
    QTemporaryDir reports;
    ns::UserDefaults defaults{folder.filePath("prefs.ini")};
    GVAppDelegate delegate{defaults};
    DiagnosticsFixture() { GVAppDelegate::setupDefaults(defaults); }
    // Open windows and hooks belong to the process and not to the fixture. A window left over
    // would spoil the next test's window count, and a hook may refer to locals of a test that has
    // ended.
    ~DiagnosticsFixture() override {
        for (auto *window : GVFeedbackWindowController::openControllers())
            delete window;
        GVAppDelegate::commandHooks() = {};
    }
    QString report(const QString &name, const QByteArray &text, qint64 ageSeconds) {
        const QString path = reports.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        // Flushed before the time is set, because text written out later would move the
        // modification time back to now.
        file.flush();
        EXPECT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(-ageSeconds),
                                     QFileDevice::FileModificationTime));
        return path;
    }
};

TEST_F(DiagnosticsFixture, NewCrashReportsAreOfferedOnceAndOldOrForeignOnesNever) {
    // Twenty days, 1,728,000 seconds, is too old to be offered. The next report is only an hour
    // old but carries another program's name.
    report("Orvia_old.crash", "old", 20 * 86400);
    report("Other_app.crash", "other", 3600);
    const QString yesterday = report("Orvia_y.crash", "YESTERDAY REPORT", 86400);
    const QString dashed = report("Orvia-d.crash", "DASHED", 86400);
    QStringList found = delegate.pathsToCrashReportFile(reports.path());
    // Sorting makes the result independent of the order of listing. The hyphen sorts before the
    // underscore, so the dashed name comes first.
    found.sort();
    EXPECT_EQ(found, (QStringList{dashed, yesterday}));
    // The check was recorded: the next launch finds nothing new, even when reset to 20 days ago only.
    EXPECT_TRUE(delegate.pathsToCrashReportFile(reports.path()).isEmpty());

    // Forgetting the recorded check makes the same reports new again, so that
    // checkForPreviousCrash has something to show.
    defaults.removeObjectForKey("lastCrashReportCheck");
    delegate.checkForPreviousCrash(reports.path());
    ASSERT_EQ(GVFeedbackWindowController::openControllers().size(), 1);
    GVFeedbackWindowController *window = GVFeedbackWindowController::openControllers().first();
    EXPECT_TRUE(window->text().contains("YESTERDAY REPORT"));
    EXPECT_TRUE(window->text().contains("Crash report information, please don't delete:\n\n"));
    EXPECT_EQ(defaults.stringForKey("feedbackTitle"), "Orvia Crash Report");
    // The previous call recorded its check, so this one finds nothing and opens no second window.
    delegate.checkForPreviousCrash(reports.path());
    EXPECT_EQ(GVFeedbackWindowController::openControllers().size(), 1);
}

TEST_F(DiagnosticsFixture, TheFifteenthCountedLaunchAsksForAReviewOnce) {
    defaults.setBool(true, "askForReview");
    defaults.setObject(13, "reviewCheckCount");
    // The request counter covers the whole process, so only the difference from this value means
    // anything.
    const int before = KLReviewRequester::requestCount();
    delegate.checkForAReview(); // 13 → 14
    delegate.checkForAReview(); // finds 14: asks
    delegate.checkForAReview();
    // The request may come some time after the call that causes it, so the test waits up to four
    // seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return KLReviewRequester::requestCount() == before + 1; }, 4000));
    // Each of the three calls counted once, 13 → 14 → 15 → 16, including the one that asked.
    EXPECT_EQ(defaults.integerForKey("reviewCheckCount"), 16);
    QTest::qWait(50);
    EXPECT_EQ(KLReviewRequester::requestCount(), before + 1);
    // With the switch off the call does not even count, so the value stays at 16.
    defaults.setBool(false, "askForReview");
    delegate.checkForAReview();
    EXPECT_EQ(defaults.integerForKey("reviewCheckCount"), 16);
}

TEST_F(DiagnosticsFixture, AMovedProgramIsReportedAtEveryActivationUntilQuit) {
    const QString program = folder.filePath("orvia");
    // An empty file is enough, since only its presence at the remembered path matters here. The
    // temporary QFile closes at the end of the statement.
    QFile(program).open(QIODevice::WriteOnly);
    GVAppDelegate::setExecutablePathAtLaunch(program);
    QStringList alerts;
    // The responder captures this by reference, so assigning another button later changes the
    // reply to the next alert.
    int answer = KLAlert::SecondButtonReturn;
    auto previous = KLAlert::setAutomaticResponder([&](const KLAlert::Request &request) {
        alerts << request.messageText;
        return KLAlert::Response{answer};
    });
    int quits = 0;
    // Counts quit requests in place of ending the test process.
    GVAppDelegate::commandHooks().terminate = [&] { ++quits; };
    delegate.applicationDidBecomeActive();
    EXPECT_TRUE(alerts.isEmpty());
    QFile::rename(program, folder.filePath("renamed"));
    delegate.applicationDidBecomeActive();
    delegate.applicationDidBecomeActive();
    // Two activations give two alerts: declining to quit does not silence the warning.
    ASSERT_EQ(alerts.size(), 2);
    EXPECT_TRUE(alerts[0].endsWith("has been moved or renamed"));
    EXPECT_EQ(quits, 0);
    answer = KLAlert::FirstButtonReturn;
    delegate.applicationDidBecomeActive();
    EXPECT_EQ(quits, 1);
    KLAlert::setAutomaticResponder(previous);
    // The remembered path is process-wide and points into a folder about to be deleted, so the
    // real one is put back.
    GVAppDelegate::setExecutablePathAtLaunch(QCoreApplication::applicationFilePath());
}

TEST_F(DiagnosticsFixture, FillBenchmarkDividesBySmallestAndRestoresTheSettings) {
    // One setting gets an explicit value and the other has its stored value removed, so restoring
    // is checked for both situations.
    defaults.setObject("metal", "renderer86");
    defaults.removeObjectForKey("pixelBacking86");
    const QVariant backingBefore = defaults.objectForKey("pixelBacking86");
    const size_t openBefore = GVDocumentController::gvshared().documents().size();
    const QString table = delegate.runFillBenchmark({64, 96});
    EXPECT_EQ(GVDocumentController::gvshared().documents().size(), openBefore)
        << "the timed documents do not stay open";
    // Two sizes give four timing lines and two ratio lines. The smallest time divided by itself
    // gives the 1.00x expected below.
    EXPECT_EQ(table.count(" seconds\n"), 4);
    EXPECT_EQ(table.count("x)\n"), 2);
    EXPECT_TRUE(table.contains("0.0MP sw/cg"));
    EXPECT_TRUE(table.contains("(1.00x)"));
    EXPECT_TRUE(table.contains("SW + IO: "));
    EXPECT_EQ(defaults.stringForKey("renderer86"), "metal");
    EXPECT_EQ(defaults.objectForKey("pixelBacking86"), backingBefore);
}

} // namespace
