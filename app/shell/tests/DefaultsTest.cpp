/*
 * Exercises how the preference store is prepared and corrected, how changes to it reach the
 * running program, how files of an older version are carried over, and how a relaunch waits for
 * the old process. The preference tests run setupDefaults on a store in a temporary folder and
 * build a delegate on it where one is needed. What the delegate derives lands in process-wide
 * variables such as GVIOSurfaceBatchDabsCount and GVColorUI, so those outlive the private store.
 * The last two tests work with real files and child processes in temporary folders.
 */
#include "cg/Color.h"
#include "foundation/GVTheme.h"
#include "foundation/KLFileUtilities.h"
#include "ns/NotificationCenter.h"
#include "ns/UserDefaults.h"
#include "shell/GVAppDelegate.h"
#include "shell/GVDefaults.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The folder is declared before the store whose file lies in it. Members are destroyed in reverse
// order, so the store goes while its folder still exists.
struct PrivateDefaults {
    QTemporaryDir dir;
    std::unique_ptr<ns::UserDefaults> defaults;
    PrivateDefaults() { defaults = std::make_unique<ns::UserDefaults>(dir.filePath("defaults.ini")); }
};

} // namespace

TEST(DefaultsTest, EveryKeyReadsItsRegisteredValueWithItsType) {
    PrivateDefaults p;
    GVAppDelegate::setupDefaults(*p.defaults);
    const QVariantMap table = GVRegisteredDefaultsTable();
    // 121 keys with "traceEvents" (registered only while tracing), and the scripts' time limit.
    EXPECT_EQ(table.size() + 1, 122);
    // The expected side passes through normalizedValue first, so the comparison is with the form
    // the store hands out and not with the raw table entry.
    for (auto it = table.cbegin(); it != table.cend(); ++it)
        EXPECT_EQ(p.defaults->objectForKey(it.key()), ns::UserDefaults::normalizedValue(it.value()))
            << it.key().toStdString();
    // Types are checked on their own because QVariant compares numbers by value: an int 1 equals a
    // double 1.0, so the loop above would not notice a changed numeric type.
    EXPECT_EQ(p.defaults->objectForKey("pixelBrushSize").typeId(), QMetaType::Double);
    EXPECT_EQ(p.defaults->objectForKey("showPixelGrid").typeId(), QMetaType::Bool);
    EXPECT_EQ(p.defaults->integerForKey("guideSnapTolerance"), 10);
    EXPECT_EQ(p.defaults->stringForKey("autosaveBehavior"), "orvia");
    // The colour is stored as archived data, so it has to be unarchived before its channels can be
    // read. The expected values have three decimals, hence the tolerance of 1e-3.
    const QVariant guides = GVUnarchiveDataOfClasses(p.defaults->dataForKey("guidesColor"));
    const QColor color = guides.value<cg::Color>().toQColor();
    EXPECT_NEAR(color.redF(), 0.259, 1e-3);
    EXPECT_NEAR(color.greenF(), 0.326, 1e-3);
    EXPECT_NEAR(color.blueF(), 0.409, 1e-3);
    EXPECT_FALSE(p.defaults->boolForKey("superComposite"));
    // The false read above could not be told from an absent key by itself; a valid object shows
    // that false really is registered.
    EXPECT_TRUE(p.defaults->objectForKey("superComposite").isValid());
    EXPECT_FALSE(p.defaults->objectForKey("canvasLayout").isValid());
    EXPECT_FALSE(p.defaults->objectForKey("traceEvents").isValid());
}

TEST(DefaultsTest, StoredValuesAreCorrectedOnce) {
    PrivateDefaults p;
    // The outdated values go in before setupDefaults, because the correction happens inside that
    // call.
    p.defaults->setBool(true, "fullContentViewAndTransparentToolbar");
    p.defaults->setObject(QString("{{0, 0}, {0, 0}}"), "mainWindowFrame");
    p.defaults->setBool(
        true, "NSWindowTabbingShoudShowTabBarKey-GVDrawWindow-GVWindowController-GVWindowController-VT-FS");
    GVAppDelegate::setupDefaults(*p.defaults);
    EXPECT_FALSE(p.defaults->objectForKey("fullContentViewAndTransparentToolbar").isValid());
    // The old switch was true, which turns into canvasLayout 1, and the old key itself is gone
    // afterwards.
    EXPECT_EQ(p.defaults->integerForKey("canvasLayout"), 1);
    // A stored frame of zero width and height is dropped rather than kept as a window size.
    EXPECT_FALSE(p.defaults->objectForKey("mainWindowFrame").isValid());
    EXPECT_FALSE(
        p.defaults
            ->objectForKey(
                "NSWindowTabbingShoudShowTabBarKey-GVDrawWindow-GVWindowController-GVWindowController-VT-FS")
            .isValid());

    // The counterpart, on a fresh store: a frame of 300 by 200 has a real size and survives
    // unchanged, down to its text.
    PrivateDefaults q;
    q.defaults->setObject(QString("{{10, 20}, {300, 200}}"), "mainWindowFrame");
    GVAppDelegate::setupDefaults(*q.defaults);
    EXPECT_EQ(q.defaults->stringForKey("mainWindowFrame"), "{{10, 20}, {300, 200}}");
}

TEST(DefaultsTest, TheBatchCountComesOnlyFromAnExplicitCountOfNineOrMore) {
    PrivateDefaults p;
    GVAppDelegate::setupDefaults(*p.defaults);
    GVAppDelegate delegate(*p.defaults);
    // The 16 comes first on purpose of the check: the following cases must bring the global back
    // from 16 to 8, so a value merely left alone would fail. The bools show that a plain on or off
    // is not taken as a count, and 4 is too small to be used.
    const std::pair<QVariant, int> cases[] = {
        {QVariant(16), 16}, {QVariant(true), 8}, {QVariant(false), 8}, {QVariant(4), 8}};
    for (const auto &[value, count] : cases) {
        // No observers are registered in this test, so the global follows the store only through
        // the explicit updateGlobalPreferences call below.
        p.defaults->setObject(value, "IOSurfaceBatchDabs");
        delegate.updateGlobalPreferences();
        EXPECT_EQ(GVIOSurfaceBatchDabsCount, count) << value.toString().toStdString();
    }
}

TEST(DefaultsTest, ObservedPreferencesPostTheirNotificationsAfterTheFlagChanged) {
    PrivateDefaults p;
    GVAppDelegate::setupDefaults(*p.defaults);
    GVAppDelegate delegate(*p.defaults);
    delegate.registerPreferenceObservers();
    auto &center = ns::NotificationCenter::defaultCenter();
    // Empty until the notification arrives, which keeps "never posted" apart from "posted while
    // the flag was false".
    std::optional<bool> flagWhenPosted;
    int rulerPosts = 0;
    // The callback samples GVColorUI at the moment of posting. If the post came before the flag
    // was updated, it would record the old value.
    auto colour = center.addObserverForName(GVColorUIDidChangeNotification, nullptr,
                                            [&](const ns::Notification &) { flagWhenPosted = GVColorUI; });
    auto ruler = center.addObserverForName("GVCanvasBorderRulerUnitsDidChangeNotification", nullptr,
                                           [&](const ns::Notification &) { ++rulerPosts; });
    const bool before = GVColorUI;
    ASSERT_TRUE(before);
    p.defaults->setBool(false, "colorPalette");
    p.defaults->setInteger(2, "rulerUnitsTag");
    // Runs the event loop for 50 ms, so notifications that are not delivered directly from the
    // setters arrive too.
    QTest::qWait(50);
    // Both callbacks refer to local variables, so they are removed before the ASSERT below, which
    // leaves the test when it fails.
    center.removeObserver(colour);
    center.removeObserver(ruler);
    ASSERT_TRUE(flagWhenPosted.has_value());
    // With colorPalette off the flag depends on the appearance: it stays true in dark mode and
    // becomes false in light mode.
    EXPECT_EQ(*flagWhenPosted, KLIsDarkMode());
    EXPECT_EQ(rulerPosts, 1);
}

TEST(MigrationTest, OnlyMissingCurrentFilesAreCopiedFromTheOlderVersion) {
    // Takes the file name from the real store, so the planted file has exactly the name the
    // copying looks for, while the folder is a temporary one.
    const QString current = QFileInfo(ns::UserDefaults::standardFilePath()).fileName();
    // The first four flags say which files are planted, the last two which current files must hold
    // the old text afterwards. The contents "old" and "new" tell a copied file from one left
    // alone.
    struct Case {
        const char *name;
        bool oldPrefs, oldRecents, newPrefs, newRecents;
        bool prefsCopied, recentsCopied;
    } cases[] = {
        {"only old files", true, true, false, false, true, true},
        {"both versions", true, true, true, true, false, false},
        {"only the old recent list", false, true, false, false, false, true},
    };
    for (const Case &c : cases) {
        QTemporaryDir dir;
        // ASSERT_TRUE needs a function returning void, and a failure leaves only this lambda. The
        // file closes at the lambda's end, so its text is on disk before GVCopyOldPrefs runs.
        auto write = [&](const QString &name, const QByteArray &text) {
            QFile file(dir.filePath(name));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(text);
        };
        if (c.oldPrefs) write("com.kestrelloom.Orvia7.ini", "old");
        if (c.oldRecents) write("com.kestrelloom.Orvia7.RecentDocuments.plist", "old");
        if (c.newPrefs) write(current, "new");
        if (c.newRecents) write("com.kestrelloom.Orvia.RecentDocuments.plist", "new");
        GVCopyOldPrefs(dir.path());
        // A missing file reads as empty, which differs from "old" and so counts as not copied.
        auto read = [&](const QString &name) {
            QFile file(dir.filePath(name));
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        };
        EXPECT_EQ(read(current) == "old", c.prefsCopied) << c.name;
        EXPECT_EQ(read("com.kestrelloom.Orvia.RecentDocuments.plist") == "old", c.recentsCopied) << c.name;
        // The older recent list must still be there if it was planted: it is copied, not moved.
        EXPECT_TRUE(QFile::exists(dir.filePath("com.kestrelloom.Orvia7.RecentDocuments.plist")) ==
                    c.oldRecents);
    }
}

TEST(RelaunchTest, TheProgramStartsOnlyAfterTheOldProcessEndedAndQuotesItsPath) {
    QTemporaryDir dir;
    // The space and the apostrophe both break an unquoted shell command, so this path works only
    // if it is quoted properly.
    const QString program = dir.filePath("it's here.sh");
    const QString marker = dir.filePath("started");
    {
        // The inner scope closes the file before it is run; a script still open for writing may be
        // incomplete or refuse to start.
        QFile file(program);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral("#!/bin/sh\ntouch '%1'\n").arg(marker).toUtf8());
    }
    QFile::setPermissions(program, QFile::permissions(program) | QFileDevice::ExeOwner);
    QProcess old;
    // Long enough that a loaded machine cannot end it before the check below.
    old.start("sleep", {"2"});
    ASSERT_TRUE(old.waitForStarted());
    // The process id must be read while the process runs, since QProcess returns 0 once it is not
    // running.
    const QString command = PKLRelaunchCommand(program, old.processId());
    // Inside single quotes an apostrophe is written by closing the quote, adding an escaped one
    // and reopening: it's becomes 'it'\''s'.
    EXPECT_TRUE(command.contains("'\\''"));
    QProcess::startDetached("/bin/sh", {"-c", command});
    // After 150 ms the two-second sleep is still running, so a marker here would mean the program
    // did not wait.
    QTest::qWait(150);
    EXPECT_FALSE(QFile::exists(marker));
    old.waitForFinished();
    // Polls for up to 200 × 50 ms, that is ten seconds, and stops as soon as the marker appears.
    for (int i = 0; i < 200 && !QFile::exists(marker); ++i)
        QTest::qWait(50);
    EXPECT_TRUE(QFile::exists(marker));
}
