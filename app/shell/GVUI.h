#pragma once

#include <QColor>
#include <QString>
#include <QVariantMap>
#include <memory>
#include <vector>

namespace ns {
class UserDefaults;
}

// One theme of the interface colours and metrics: the built-in system theme, or a folder
// "<name>.orviatheme" whose "UI.plist" overrides any value ("Colors", CSS colour texts and numbers) and
// sets preferences ("Prefs", through the outside-preference rule). One theme is current; the
// application's theme provider (installed at launch) answers the controls' questions from it. The
// themes folder is "Themes" in the support folder, plus the shipped "Themes". Main thread.
class GVUI {
public:
    virtual ~GVUI() = default;
    QString themeName;
    QString themePath;
    QVariantMap themePrefs;
    QColor canvasGutterColor, canvasGutterColorDark;
    QColor windowBackgroundColor, windowBackgroundColorDark;
    QColor toolPaletteBackgroundColor, toolPaletteBackgroundColorDark;
    QColor toolPaletteBorderColor, toolPaletteBorderColorDark;
    QColor controlAccentColor;
    double toolbarGroupCornerRadius = 10, toolbarButtonCornerRadius = 10, toolPaletteCornerRadius = 10,
           toolPaletteBorderWidth = 1, miniInfoViewCornerRadius = 5;
    QColor toolPaletteWidgetBackgroundColorLight, toolPaletteWidgetBackgroundColorDark;

    // Values of the "Colors" dictionary over the defaults.
    void loadColors(const QVariantMap &colors);

    QColor windowBackgroundColorAD() const;
    QColor toolPaletteBackgroundColorAD() const;
    QColor toolPaletteBorderColorAD() const;
    QColor canvasGutterColorAD() const;
    QColor toolPaletteWidgetBackgroundColor() const;
    // A colour property by name ("windowBackgroundColor"); invalid for a name that is none.
    QColor colorForKey(const QString &key) const;

    static std::shared_ptr<GVUI> currentTheme();
    static void setCurrentTheme(const std::shared_ptr<GVUI> &theme);
    static const std::vector<std::shared_ptr<GVUI>> &availableThemes();
    static std::shared_ptr<GVUI> themeWithPath(const QString &path);
    static std::shared_ptr<GVUI> makeThemeWithPath(const QString &path);
    static std::shared_ptr<GVUI> systemTheme();
    static void loadAvailableThemes();
    static QString userThemesFolder();

    static QColor bakedWindowBackgroundColor();
    static QColor bakedWindowBackgroundColorDark();

    // Uses `defaults` for "themePath" and the themes' preferences, installs the theme provider and
    // starts watching the user's themes folder.
    static void installAtLaunch(ns::UserDefaults &defaults);
    // Tests: the defaults the themes use (not owned).
    static void setUserDefaults(ns::UserDefaults *defaults);
};

// The built-in system theme: a theme with every value at its default (GVUI::systemTheme makes it).
class GVSystemUI : public GVUI {};

// Posted (no object) when another theme became current.
inline const QString GVUIThemeDidChangeNotification = QStringLiteral("GVUIThemeDidChangeNotification");
