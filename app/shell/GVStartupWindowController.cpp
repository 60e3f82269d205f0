// The splash window: shown on request, faded out after a second and gone two seconds later.
#include "shell/GVStartupWindowController.h"

#include "foundation/GVNamedResources.h"
#include "foundation/GVOpenObjects.h"
#include "ns/Animation.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QTimer>

namespace {

// Divides the two delays and the fade's length. The setter keeps it above zero, so the divisions
// need no check.
double timeScale = 1;

// The result is cut to whole milliseconds: 1 second at a scale of 10 gives 100, at a scale of 3 it
// gives 333.
int scaledMilliseconds(double seconds) {
    return int(seconds * 1000 / timeScale);
}

// The artwork on a clear background: the window shows only what the picture paints.
class SplashView : public QWidget {
public:
    SplashView() {
        setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                       Qt::WindowDoesNotAcceptFocus);
        setAttribute(Qt::WA_TranslucentBackground);
        setAttribute(Qt::WA_ShowWithoutActivating);
        setWindowTitle(QStringLiteral("Orvia"));
        artwork_ = GVImageNamed(QStringLiteral("splash"));
        resize(artwork_.isNull() ? QSize(360, 240) : artwork_.deviceIndependentSize().toSize());
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        // Source mode replaces the pixels under the fill. With the usual source-over mode a
        // transparent fill would change nothing and old content would stay.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(rect(), Qt::transparent);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        if (!artwork_.isNull()) painter.drawPixmap(rect(), artwork_);
    }

private:
    QPixmap artwork_;
};

} // namespace

void GVStartupWindowController::setTimeScaleForTesting(double factor) {
    timeScale = factor > 0 ? factor : 1;
}

GVStartupWindowController::GVStartupWindowController() = default;

GVStartupWindowController *GVStartupWindowController::splash() {
    auto *controller = new GVStartupWindowController;
    // The list owns the controller from here on, which is why the caller gets a plain pointer and
    // must not delete it.
    GVAddOpenObject(controller);
    controller->windowDidLoad();
    return controller;
}

void GVStartupWindowController::windowDidLoad() {
    auto *view = new SplashView;
    window_ = view;
    // Without a primary screen the window keeps its default position and is still shown.
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect frame = view->frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        view->move(frame.topLeft());
    }
    view->show();
    view->raise();
    QTimer::singleShot(scaledMilliseconds(1), this, [this] { fadeOut(); });
}

void GVStartupWindowController::fadeOut() {
    if (window_) {
        QPointer<QWidget> window = window_;
        ns::AnimationContext::runAnimationGroup([&](ns::AnimationContext &context) {
            context.duration = 0.25 / timeScale;
            ns::animator::setAlphaValue(window, 0);
        });
    }
    // Counted from the start of the fade, not its end, and scheduled even if the window is already
    // gone, so that the controller still leaves the list. At normal speed the fade ends at 1.25 s
    // and this fires at 3 s.
    QTimer::singleShot(scaledMilliseconds(2), this, [this] { finish(); });
}

void GVStartupWindowController::finish() {
    if (QWidget *window = window_) {
        window->hide();
        window->deleteLater();
    }
    window_ = nullptr;
    // Must stay the last statement: leaving the list can delete this controller, so no member may
    // be touched afterwards.
    GVRemoveOpenObject(this);
}
