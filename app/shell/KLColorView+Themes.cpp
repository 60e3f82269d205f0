#include "shell/KLColorView+Themes.h"

#include "foundation/GVLog.h"
#include "foundation/GVTheme.h"
#include "foundation/KLColorView.h"
#include "ns/NotificationCenter.h"
#include "shell/GVUI.h"

#include <QApplication>
#include <QPointer>

namespace {

QColor gray(double white, double alpha = 1) {
    return QColor::fromRgbF(float(white), float(white), float(white), float(alpha));
}

// The view's observation of theme changes, ended with the view (a child object).
class ThemeObservation : public QObject {
public:
    ThemeObservation(QObject *parent, ns::ObserverToken token) : QObject(parent), token_(token) {}
    ~ThemeObservation() override { ns::NotificationCenter::defaultCenter().removeObserver(token_); }

private:
    ns::ObserverToken token_;
};

} // namespace

void setDidChangeThemeHandler(KLColorView *view, std::function<void(KLColorView *)> handler) {
    view->didChangeApperanceHandler = handler;
    delete view->findChild<ThemeObservation *>(QString(), Qt::FindDirectChildrenOnly);
    QPointer<KLColorView> guarded(view);
    new ThemeObservation(view,
                         ns::NotificationCenter::defaultCenter().addObserverForName(
                             GVUIThemeDidChangeNotification, nullptr, [guarded](const ns::Notification &) {
                                 if (guarded) guarded->viewDidChangeEffectiveAppearance();
                             }));
    if (handler) handler(view);
}

void registerBackgroundColorThemeChanges(KLColorView *view) {
    setDidChangeThemeHandler(view, [](KLColorView *v) {
        const auto theme = GVUI::currentTheme();
        v->backgroundColorDark = theme->windowBackgroundColorDark;
        v->backgroundColor = theme->windowBackgroundColor;
        v->update();
    });
}

void registerThemeChangeForKey(KLColorView *view, const QString &key) {
    setDidChangeThemeHandler(view, [key](KLColorView *v) {
        const auto theme = GVUI::currentTheme();
        const QColor dark = theme->colorForKey(key + "Dark"), light = theme->colorForKey(key);
        if (!dark.isValid() || !light.isValid()) {
            GVLogUp(
                QStringLiteral("Exception getting a UI color for '%1': %2").arg(key, "no such theme colour"));
            return;
        }
        v->backgroundColorDark = dark;
        v->backgroundColor = light;
        v->update();
    });
}

QColor GVGuideHighlightColor() {
    return QColor(255, 204, 0);
}
QColor GVToolsWindowBackgroundColor() {
    const auto theme = GVUI::currentTheme();
    return KLIsDarkMode() ? theme->windowBackgroundColorDark : theme->windowBackgroundColor;
}
void GVToolsWindowBackgroundColorReset() {}
QColor GVToolsBackgroundColor() {
    static const QColor color = QApplication::palette().color(QPalette::Active, QPalette::Window);
    return color;
}
QColor GVCanvasLabelColor() {
    return QApplication::palette().color(QPalette::Active, QPalette::WindowText);
}
QColor GVToolsBackgroundLightColor() {
    return gray(0.97);
}
QColor GVToolsSepHighlightTopSepColor() {
    return KLIsDarkMode() ? gray(0.3) : gray(0.73, 0.5);
}
QColor GVToolPaletteButtonSelectedBackgroundColor() {
    return KLIsDarkMode() ? QColor(Qt::white) : GVControlAccentColor();
}
QColor GVPrimaryDarkColor() {
    return GVToolPaletteButtonSelectedBackgroundColor();
}
QColor GVStandardUnselectedGrayColor() {
    return KLIsDarkMode() ? QColor::fromRgbF(0.75f, 0.75f, 0.75f) : QColor::fromRgbF(0.22f, 0.22f, 0.22f);
}
