#pragma once

#include "foundation/GVTheme.h"
#include "foundation/KLEventAdditions.h"
#include "ns/Clock.h"

#include <QColor>
#include <QImage>
#include <QObject>
#include <QWidget>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace controlstest {

// Feeds the live modifier and button state the controls read.
struct LiveState {
    KLEventAdditions::StateProvider previous;
    KLEventAdditions::InputState state{0, 0, true};
    LiveState() {
        previous = KLEventAdditions::setStateProvider([this] { return state; });
    }
    ~LiveState() { KLEventAdditions::setStateProvider(std::move(previous)); }
};

// Animations and timers on manual time for the duration of a test.
struct ManualClock {
    ManualClock() { ns::AnimationClock::setManual(true); }
    ~ManualClock() { ns::AnimationClock::setManual(false); }
    void advance(double seconds) { ns::AnimationClock::advance(seconds); }
};

// The appearance the theme answers, and a fixed accent; the defaults come back at the end.
struct Appearance : GVThemeProvider {
    bool dark = false;
    bool isDarkMode() const override { return dark; }
    QColor controlAccentColor() const override { return QColor(0, 122, 255); }
};
struct AppearanceScope {
    std::shared_ptr<Appearance> appearance = std::make_shared<Appearance>();
    explicit AppearanceScope(bool dark = false) {
        appearance->dark = dark;
        GVInstallThemeProvider(appearance);
    }
    ~AppearanceScope() { GVInstallThemeProvider(nullptr); }
};

// The widget (and its children) painted on transparency at scale 1.
inline QImage render(QWidget *widget) {
    QImage image(widget->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    widget->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// Whether the pixel is the colour within a tolerance per channel (unpremultiplied); the message names
// the pixel and the channel that differs.
inline ::testing::AssertionResult pixelIs(const QImage &image, int x, int y, const QColor &expected,
                                          int tolerance = 3) {
    const QColor actual = image.pixelColor(x, y);
    const int d[4] = {actual.red() - expected.red(), actual.green() - expected.green(),
                      actual.blue() - expected.blue(), actual.alpha() - expected.alpha()};
    const char *names = "rgba";
    for (int i = 0; i < 4; ++i)
        if (std::abs(d[i]) > tolerance)
            return ::testing::AssertionFailure()
                   << "pixel (" << x << ", " << y << ") channel " << names[i] << " is off by " << d[i]
                   << ": got " << actual.name(QColor::HexArgb).toStdString() << ", expected "
                   << expected.name(QColor::HexArgb).toStdString();
    return ::testing::AssertionSuccess();
}

inline QColor white(double level, double alpha = 1) {
    return QColor::fromRgbF(level, level, level, alpha);
}

// A target that counts the actions it receives, by name.
class Receiver : public QObject {
    Q_OBJECT
public:
    int actions = 0;
    int doubleActions = 0;
    QObject *lastSender = nullptr;
    Q_INVOKABLE void act(QObject *sender) {
        ++actions;
        lastSender = sender;
    }
    Q_INVOKABLE void doubleAct(QObject *sender) {
        ++doubleActions;
        lastSender = sender;
    }
};

} // namespace controlstest
