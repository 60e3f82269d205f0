/*
 * Tests loading, choosing and following themes by writing small theme folders to disk and reading
 * the outcome back through GVUI. GVUI keeps its state statically, so the fixture gives it a
 * temporary defaults store and empties the user themes folder before and after each test. Theme
 * files have to be on disk before loadAvailableThemes runs; the watcher test instead lets the
 * running program find a new folder. The appearance test works on the standard defaults, so it
 * removes its own key.
 */
#include "foundation/GVLog.h"
#include "foundation/GVTheme.h"
#include "foundation/KLColorView.h"
#include "ns/NotificationCenter.h"
#include "ns/UserDefaults.h"
#include "shell/GVAppDelegate.h"
#include "shell/GVApplication.h"
#include "shell/GVUI.h"
#include "shell/KLColorView+Themes.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// A failed ASSERT returns from this helper only, so the calling test carries on without the file.
void writeTheme(const QString &folder, const QByteArray &plist) {
    QDir().mkpath(folder);
    QFile file(folder + "/UI.plist");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(plist);
}

// Wraps key and value pairs in one property list dictionary; an empty body still gives a
// well-formed list, which the watcher test uses.
QByteArray plistWith(const QByteArray &body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" + body +
           "</dict></plist>\n";
}

struct ThemeFixture : ::testing::Test {
    // Declared before defaults and so destroyed after it, which keeps the folder in place for as
    // long as the store exists.
    QTemporaryDir dir;
    std::unique_ptr<ns::UserDefaults> defaults;
    void SetUp() override {
        QDir(GVUI::userThemesFolder()).removeRecursively();
        defaults = std::make_unique<ns::UserDefaults>(dir.filePath("d.ini"));
        GVAppDelegate::setupDefaults(*defaults);
        // GVUI gets a raw pointer while the fixture keeps ownership, so TearDown has to take it
        // back before defaults is destroyed.
        GVUI::setUserDefaults(defaults.get());
    }
    void TearDown() override {
        QDir(GVUI::userThemesFolder()).removeRecursively();
        GVUI::setUserDefaults(nullptr);
    }
};

} // namespace

TEST_F(ThemeFixture, AThemeOverridesOnlyWhatItNamesAndItsPrefsPassTheRule) {
    const QString path = GVUI::userThemesFolder() + "/Red.orviatheme";
    writeTheme(path,
               plistWith("<key>Colors</key><dict><key>controlAccentColor</key><string>#ff0000</string></dict>"
                         "<key>Prefs</key><dict><key>canvasLayout</key><integer>1</integer>"
                         "<key>klNewsURL</key><string>http://elsewhere</string></dict>"));
    defaults->setObject(path, "themePath");
    GVUI::loadAvailableThemes();
    const auto theme = GVUI::currentTheme();
    const auto system = GVUI::systemTheme();
    EXPECT_EQ(theme->themePath, path);
    EXPECT_EQ(theme->controlAccentColor, QColor(255, 0, 0));
    // The file names a single colour, so the values from here on must fall back to the system
    // theme.
    EXPECT_EQ(theme->windowBackgroundColorDark, system->windowBackgroundColorDark);
    EXPECT_EQ(theme->canvasGutterColor, system->canvasGutterColor);
    EXPECT_EQ(theme->toolPaletteCornerRadius, system->toolPaletteCornerRadius);
    EXPECT_EQ(defaults->integerForKey("canvasLayout"), 1);
    EXPECT_FALSE(defaults->objectForKey("klNewsURL").isValid());
    // Applied again at every rebuild.
    defaults->setInteger(0, "canvasLayout");
    GVUI::loadAvailableThemes();
    EXPECT_EQ(defaults->integerForKey("canvasLayout"), 1);
}

TEST_F(ThemeFixture, TwoThemesOfTheSameNameAreBothListedAndThePathPicksOne) {
    QTemporaryDir resources;
    // Themes under this folder count as shipped ones, which lets the same file name exist in both
    // places.
    qputenv("ORVIA_RESOURCES", QFile::encodeName(resources.path()));
    const QString user = GVUI::userThemesFolder() + "/Same.orviatheme";
    const QString shipped = resources.filePath("Themes/Same.orviatheme");
    writeTheme(
        user,
        plistWith("<key>Colors</key><dict><key>controlAccentColor</key><string>#00ff00</string></dict>"));
    writeTheme(
        shipped,
        plistWith("<key>Colors</key><dict><key>controlAccentColor</key><string>#0000ff</string></dict>"));
    defaults->setObject(shipped, "themePath");
    GVUI::loadAvailableThemes();
    // The variable belongs to the whole process; left set, it would point later tests at a folder
    // that is deleted when this test ends.
    qunsetenv("ORVIA_RESOURCES");
    // The system theme and the two named Same: neither hides the other.
    EXPECT_EQ(GVUI::availableThemes().size(), 3u);
    EXPECT_EQ(GVUI::currentTheme()->themePath, shipped);
    EXPECT_EQ(GVUI::currentTheme()->controlAccentColor, QColor(0, 0, 255));
    GVUI::setCurrentTheme(GVUI::themeWithPath(user));
    EXPECT_EQ(GVControlAccentColor(), GVCurrentThemeProvider().controlAccentColor());
    GVUI::setCurrentTheme(GVUI::systemTheme());
    // Choosing the system theme clears the stored path instead of storing one.
    EXPECT_FALSE(defaults->objectForKey("themePath").isValid());
}

TEST_F(ThemeFixture, AThemeAddedWhileRunningIsListedAfterTheWatcherReports) {
    GVUI::installAtLaunch(*defaults);
    const size_t before = GVUI::availableThemes().size();
    writeTheme(GVUI::userThemesFolder() + "/Later.orviatheme", plistWith(""));
    // Waits at most 60 times 50 ms, or 3 seconds, and stops as soon as the count changes. qWait
    // keeps the event loop running, so a report that arrives as an event can be handled.
    for (int i = 0; i < 60 && GVUI::availableThemes().size() == before; ++i)
        QTest::qWait(50);
    EXPECT_EQ(GVUI::availableThemes().size(), before + 1);
}

TEST_F(ThemeFixture, DarkAquaMakesTheInterfaceDarkAndTheTemplateCacheFollowsTheAppearance) {
    GVUI::installAtLaunch(*defaults);
    auto *app = GVApplication::sharedApplication();
    ASSERT_NE(app, nullptr);
    ns::UserDefaults::standardUserDefaults().setObject(QString("aqua"), "mojaveAppearance");
    app->updateMojaveAppearance();
    EXPECT_FALSE(KLIsDarkMode());
    QImage base(16, 16, QImage::Format_ARGB32_Premultiplied);
    base.fill(Qt::black);
    // Copies of a QImage that share pixels have the same cacheKey, so equal keys show that the
    // second call returned the cached image and did not draw a new one.
    const QImage light1 = GVSelectedTemplateImageWithBaseImage(base, 2);
    const QImage light2 = GVSelectedTemplateImageWithBaseImage(base, 2);
    EXPECT_EQ(light1.cacheKey(), light2.cacheKey());
    ns::UserDefaults::standardUserDefaults().setObject(QString("darkAqua"), "mojaveAppearance");
    app->updateMojaveAppearance();
    EXPECT_TRUE(KLIsDarkMode());
    // The arguments are the same as before; an image cached for the light appearance must not be
    // returned in the dark one.
    EXPECT_NE(GVSelectedTemplateImageWithBaseImage(base, 2).cacheKey(), light1.cacheKey());
    ns::UserDefaults::standardUserDefaults().removeObjectForKey("mojaveAppearance");
    app->updateMojaveAppearance();
    EXPECT_FALSE(KLIsDarkMode()); // the offscreen desktop is light
}

TEST_F(ThemeFixture, ThemeFollowingViewsTakeTheNewColoursWhenTheThemeChanges) {
    const QString path = GVUI::userThemesFolder() + "/Blue.orviatheme";
    writeTheme(path,
               plistWith("<key>Colors</key><dict><key>windowBackgroundColor</key><string>#0000ff</string>"
                         "<key>windowBackgroundColorDark</key><string>rgb(0, 0, 128)</string></dict>"));
    GVUI::loadAvailableThemes();
    KLColorView view;
    registerBackgroundColorThemeChanges(&view);
    // Registering already applies the current theme, before any change is announced.
    EXPECT_EQ(view.backgroundColor, GVUI::systemTheme()->windowBackgroundColor);
    GVUI::setCurrentTheme(GVUI::themeWithPath(path));
    EXPECT_EQ(view.backgroundColor, QColor(0, 0, 255));
    EXPECT_EQ(view.backgroundColorDark, QColor(0, 0, 128));
    KLColorView other;
    QStringList log;
    // The handler writes to the local log, so the earlier handler must be back before log goes out
    // of scope.
    auto previous = GVSetLogConsoleHandler([&](const QString &text, bool) { log << text; });
    registerThemeChangeForKey(&other, "noSuchColor");
    GVSetLogConsoleHandler(previous);
    EXPECT_EQ(log.size(), 1);
    GVUI::setCurrentTheme(GVUI::systemTheme());
}
