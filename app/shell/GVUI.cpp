/*
 * Finds the interface themes on disk, keeps one of them current and answers colour questions from
 * it. A scan builds the list from the system theme and the theme folders, picks the one whose path
 * is stored in the defaults and makes it current, which stores the path again and applies the
 * theme's preferences. The list, the current theme and the defaults in use are shared by the
 * static methods and filled on first demand. Launch must hand over the defaults before the first
 * scan, because the scan reads the stored path from them. Later changes in the user's folder start
 * a new scan, and a change of appearance replaces the theme provider.
 */
#include "shell/GVUI.h"

#include "foundation/GVLog.h"
#include "foundation/GVTheme.h"
#include "foundation/KLColorCSS.h"
#include "foundation/KLFolderWatcher.h"
#include "foundation/KLFolders.h"
#include "ns/NotificationCenter.h"
#include "ns/PropertyList.h"
#include "ns/UserDefaults.h"
#include "shell/GVApplication.h"
#include "shell/GVPreferenceRule.h"
#include "shell/GVShellInfo.h"

#include <QDir>
#include <QFileInfo>
#include <QTimer>
#include <QUrl>
#include <algorithm>

namespace {

// Not owned; while it is null the standard defaults are used.
ns::UserDefaults *themeDefaults = nullptr;
std::vector<std::shared_ptr<GVUI>> themes;
// Empty until the first choice. setCurrentTheme reads that emptiness as "nothing to announce yet".
std::shared_ptr<GVUI> current;
bool loaded = false;

ns::UserDefaults &defaults() {
    return themeDefaults ? *themeDefaults : ns::UserDefaults::standardUserDefaults();
}

QColor gray(double white) {
    return QColor::fromRgbF(float(white), float(white), float(white));
}
QColor rgb(double r, double g, double b) {
    return QColor::fromRgbF(float(r), float(g), float(b));
}

// Answers the controls from the current theme and the application's appearance.
class ThemeProvider : public GVThemeProvider {
public:
    bool isDarkMode() const override {
        // Without an application object the answer is light.
        if (auto *app = ns::Application::sharedApplication()) return app->effectiveAppearanceIsDark();
        return false;
    }
    QColor controlAccentColor() const override { return GVUI::currentTheme()->controlAccentColor; }
    QColor toolPaletteWidgetBackgroundColor() const override {
        return GVUI::currentTheme()->toolPaletteWidgetBackgroundColor();
    }
};

} // namespace

QColor GVUI::bakedWindowBackgroundColorDark() {
    return rgb(0.117647, 0.117647, 0.117647);
}

QColor GVUI::bakedWindowBackgroundColor() {
    // Read when a theme loads its colours, so the result is fixed in that theme.
    // canvasGutterColorAD, in contrast, reads the same preference at each call.
    if (defaults().integerForKey("canvasLayout") == 0) return gray(0.925);
    return gray(0.976471);
}

// Assigns all the colours and metrics, so a key missing from the dictionary gets its default and
// not the value the theme had before.
void GVUI::loadColors(const QVariantMap &colors) {
    // A missing key, an empty text and a text that gives no valid colour all end at the fallback,
    // so one bad entry does not spoil the rest of a theme.
    auto color = [&](const char *key, QColor fallback) {
        const QString text = colors.value(key).toString();
        if (!text.isEmpty()) {
            const cg::Color parsed = klColorFromCSSString(text);
            const QColor qcolor = parsed.toQColor();
            if (qcolor.isValid()) return qcolor;
        }
        return fallback;
    };
    // The flag tells a real 0 from a missing or unreadable number: "0" gives a radius of 0, "abc"
    // gives the fallback.
    auto metric = [&](const char *key, double fallback) {
        bool ok = false;
        const double value = colors.value(key).toDouble(&ok);
        return ok ? value : fallback;
    };
    canvasGutterColorDark = color("canvasGutterColorDark", rgb(0.11, 0.11, 0.11));
    canvasGutterColor = color("canvasGutterColor", rgb(0.98, 0.98, 0.98));
    windowBackgroundColorDark = color("windowBackgroundColorDark", bakedWindowBackgroundColorDark());
    windowBackgroundColor = color("windowBackgroundColor", bakedWindowBackgroundColor());
    toolPaletteBackgroundColorDark =
        color("toolPaletteBackgroundColorDark", bakedWindowBackgroundColorDark());
    toolPaletteBackgroundColor = color("toolPaletteBackgroundColor", bakedWindowBackgroundColor());
    toolPaletteBorderColor = color("toolPaletteBorderColor", gray(0.8));
    toolPaletteBorderColorDark = color("toolPaletteBorderColorDark", QColor::fromRgbF(1, 1, 1, 0.1f));
    // Asks the base provider on purpose. The installed ThemeProvider answers from the current
    // theme, which may be the very one being loaded, and asking it here could come back into this
    // load.
    controlAccentColor = color("controlAccentColor", GVThemeProvider().controlAccentColor());
    // The dictionary key has no "Light" at its end although the field has; colorForKey, in turn,
    // knows this colour by the field's name.
    toolPaletteWidgetBackgroundColorLight = color("toolPaletteWidgetBackgroundColor", gray(0.97));
    toolPaletteWidgetBackgroundColorDark = color("toolPaletteWidgetBackgroundColorDark", gray(0.12));
    toolbarGroupCornerRadius = metric("toolbarGroupCornerRadius", 10);
    toolbarButtonCornerRadius = metric("toolbarButtonCornerRadius", 10);
    toolPaletteCornerRadius = metric("toolPaletteCornerRadius", 10);
    toolPaletteBorderWidth = metric("toolPaletteBorderWidth", 1);
    miniInfoViewCornerRadius = metric("miniInfoViewCornerRadius", 5);
}

QColor GVUI::windowBackgroundColorAD() const {
    return KLIsDarkMode() ? windowBackgroundColorDark : windowBackgroundColor;
}
QColor GVUI::toolPaletteBackgroundColorAD() const {
    return KLIsDarkMode() ? toolPaletteBackgroundColorDark : toolPaletteBackgroundColor;
}
QColor GVUI::toolPaletteBorderColorAD() const {
    return KLIsDarkMode() ? toolPaletteBorderColorDark : toolPaletteBorderColor;
}
QColor GVUI::canvasGutterColorAD() const {
    if (KLIsDarkMode()) return canvasGutterColorDark;
    // In light mode layout 0 uses a fixed gray and passes over the theme's own gutter colour;
    // other layouts use the theme's.
    return defaults().integerForKey("canvasLayout") == 0 ? rgb(0.88, 0.88, 0.88) : canvasGutterColor;
}
QColor GVUI::toolPaletteWidgetBackgroundColor() const {
    return KLIsDarkMode() ? toolPaletteWidgetBackgroundColorDark : toolPaletteWidgetBackgroundColorLight;
}

QColor GVUI::colorForKey(const QString &key) const {
    // Pairs each name with the address of this theme's field, so the values are read at the time
    // of the call. A new colour property needs a row here to be found by name.
    const std::pair<const char *, const QColor *> table[] = {
        {"canvasGutterColor", &canvasGutterColor},
        {"canvasGutterColorDark", &canvasGutterColorDark},
        {"windowBackgroundColor", &windowBackgroundColor},
        {"windowBackgroundColorDark", &windowBackgroundColorDark},
        {"toolPaletteBackgroundColor", &toolPaletteBackgroundColor},
        {"toolPaletteBackgroundColorDark", &toolPaletteBackgroundColorDark},
        {"toolPaletteBorderColor", &toolPaletteBorderColor},
        {"toolPaletteBorderColorDark", &toolPaletteBorderColorDark},
        {"controlAccentColor", &controlAccentColor},
        {"toolPaletteWidgetBackgroundColorLight", &toolPaletteWidgetBackgroundColorLight},
        {"toolPaletteWidgetBackgroundColorDark", &toolPaletteWidgetBackgroundColorDark},
    };
    for (const auto &[name, value] : table)
        if (key == QLatin1String(name)) return *value;
    return {};
}

std::shared_ptr<GVUI> GVUI::systemTheme() {
    // Made once and shared from then on. Its path stays empty, and that is how setCurrentTheme and
    // themeWithPath recognise it.
    static const std::shared_ptr<GVUI> theme = [] {
        std::shared_ptr<GVUI> made = std::make_shared<GVSystemUI>();
        made->themeName = QObject::tr("System");
        made->loadColors({});
        return made;
    }();
    return theme;
}

// Gives null for a folder without "UI.plist" or with one that does not hold a dictionary.
// loadAvailableThemes leaves such folders out of the list.
std::shared_ptr<GVUI> GVUI::makeThemeWithPath(const QString &path) {
    const QString plist = QDir(path).filePath("UI.plist");
    if (!QFileInfo::exists(plist)) {
        GVLog(QStringLiteral("Invalid theme, missing %1").arg(plist));
        return nullptr;
    }
    const QVariant contents = ns::PropertyList::propertyListWithContentsOfFile(plist);
    if (contents.typeId() != QMetaType::QVariantMap) return nullptr;
    const QVariantMap map = contents.toMap();
    auto theme = std::make_shared<GVUI>();
    theme->loadColors(map.value("Colors").toMap());
    theme->themePrefs = map.value("Prefs").toMap();
    // Only the last suffix is dropped: "My.Night.orviatheme" is named "My.Night".
    theme->themeName = QFileInfo(path).completeBaseName();
    theme->themePath = path;
    return theme;
}

std::shared_ptr<GVUI> GVUI::currentTheme() {
    // The scan sets the current theme itself, through setCurrentTheme.
    if (!current) loadAvailableThemes();
    return current ? current : systemTheme();
}

// Ignores null, so a failed themeWithPath can be passed in without losing the current theme. The
// theme is current and its path stored before its preferences are applied and observers are told.
void GVUI::setCurrentTheme(const std::shared_ptr<GVUI> &theme) {
    if (!theme) return;
    const bool hadTheme = current != nullptr;
    current = theme;
    if (theme->themePath.isEmpty())
        defaults().removeObjectForKey("themePath");
    else
        defaults().setObject(theme->themePath, "themePath");
    // The results are not looked at: a preference the rule refuses does not keep the others from
    // being applied.
    for (auto it = theme->themePrefs.cbegin(); it != theme->themePrefs.cend(); ++it)
        GVApplyExternalPreference(defaults(), it.key(), it.value());
    // The first choice is silent. Later calls post even when the same theme is set again, as
    // happens after a rescan.
    if (hadTheme)
        ns::NotificationCenter::defaultCenter().postNotificationName(GVUIThemeDidChangeNotification);
}

// The reference is to the shared list itself, which a rescan replaces and setUserDefaults clears.
// Copy it before doing anything that may cause either.
const std::vector<std::shared_ptr<GVUI>> &GVUI::availableThemes() {
    if (!loaded) loadAvailableThemes();
    return themes;
}

std::shared_ptr<GVUI> GVUI::themeWithPath(const QString &path) {
    // An empty path finds the system theme, whose path is empty.
    for (const auto &theme : availableThemes())
        if (theme->themePath == path) return theme;
    return nullptr;
}

QString GVUI::userThemesFolder() {
    return KLApplicationSupportSubfolder("Themes");
}

void GVUI::loadAvailableThemes() {
    loaded = true;
    QStringList paths;
    for (const QString &folder : {userThemesFolder(), QDir(GVResourcesFolder()).filePath("Themes")})
        for (const QFileInfo &entry :
             QDir(folder).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
            paths << entry.absoluteFilePath();
    // Starting with the system theme means the list has an entry even when both folders are empty
    // or missing.
    std::vector<std::shared_ptr<GVUI>> list{systemTheme()};
    for (const QString &path : paths)
        if (path.endsWith(".orviatheme"))
            if (auto theme = makeThemeWithPath(path)) list.push_back(theme);
    // The stable sort keeps themes of equal name in the order they were found, the user's before
    // the shipped ones. Case does not count: "aurora" comes before "Night".
    std::stable_sort(list.begin(), list.end(), [](const auto &a, const auto &b) {
        return a->themeName.compare(b->themeName, Qt::CaseInsensitive) < 0;
    });
    themes = list;
    std::shared_ptr<GVUI> chosen = systemTheme();
    const QString stored = defaults().stringForKey("themePath");
    if (!stored.isEmpty()) {
        // Compared by path, because a rescan makes new theme objects and the old pointers match
        // none of them. If the path is not found the system theme is set, which also removes the
        // stored path.
        auto found =
            std::find_if(themes.begin(), themes.end(), [&](const auto &t) { return t->themePath == stored; });
        if (found != themes.end())
            chosen = *found;
        else
            GVLog(QStringLiteral("Could not find theme at path '%1'").arg(stored));
    }
    setCurrentTheme(chosen);
}

// Drops everything read with the old defaults. Nothing is scanned here; the next question for a
// theme does that, and its first choice posts no notification.
void GVUI::setUserDefaults(ns::UserDefaults *defaults) {
    themeDefaults = defaults;
    themes.clear();
    current.reset();
    loaded = false;
}

void GVUI::installAtLaunch(ns::UserDefaults &userDefaults) {
    themeDefaults = &userDefaults;
    GVInstallThemeProvider(std::make_shared<ThemeProvider>());
    loadAvailableThemes();
    static std::shared_ptr<KLFolderWatcher> watcher;
    // The timer and the watcher are made once, so a second call does not watch the folder twice.
    if (!watcher) {
        static QTimer coalesce;
        coalesce.setSingleShot(true);
        // Each change starts the 100 ms again, so a folder being copied causes one scan: changes
        // at 0, 40 and 80 ms lead to a scan at about 180 ms.
        coalesce.setInterval(100);
        QObject::connect(&coalesce, &QTimer::timeout, [] { loadAvailableThemes(); });
        watcher = KLFolderWatcher::folderWatcherForURL(
            QUrl::fromLocalFile(userThemesFolder()), [](const QUrl &, quint32) {
                // Queued, so the timer is started in its own thread whichever thread the watcher
                // calls from; a QTimer must not be started from another one.
                QMetaObject::invokeMethod(&coalesce, qOverload<>(&QTimer::start), Qt::QueuedConnection);
            });
    }
    if (auto *app = ns::Application::sharedApplication())
        QObject::connect(app, &ns::Application::effectiveAppearanceChanged, app, [] {
            GVInstallThemeProvider(std::make_shared<ThemeProvider>()); // empties the template cache
            // Posted after the new provider is in place, so observers that redraw at once already
            // get their answers from it.
            ns::NotificationCenter::defaultCenter().postNotificationName(GVColorUIDidChangeNotification);
        });
}
