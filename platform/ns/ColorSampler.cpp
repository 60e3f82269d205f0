/*
 * Asks the desktop portal for a screen colour and falls back to a click into a screen grab when
 * the portal is absent or refuses the call. Each request is an object that owns itself: it is
 * created for one call, waits for a D-Bus signal or the picker's callback, and deletes itself in
 * finish(). Every outcome goes through finish(), whose finished_ flag lets the first one through
 * and drops the rest.
 */
#include "ns/ColorSampler.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QUuid>
#include <QWidget>

namespace ns {

namespace {

const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kScreenshotInterface = QStringLiteral("org.freedesktop.portal.Screenshot");

// The full-screen grab the user clicks into.
class GrabPicker : public QWidget {
public:
    GrabPicker(QImage grab, std::function<void(std::optional<QColor>)> done)
        : grab_(std::move(grab)), done_(std::move(done)) {
        setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        setAttribute(Qt::WA_DeleteOnClose);
        setCursor(Qt::CrossCursor);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.drawImage(rect(), grab_);
    }
    void mousePressEvent(QMouseEvent *event) override {
        // The grab may have more pixels than the widget has points: with a grab 3840 wide in a
        // widget 1920 wide the scale is 2, and a click at x = 100 reads pixel 200. The lower bound
        // of 1 avoids dividing by zero.
        const QPointF scale(double(grab_.width()) / std::max(1, width()),
                            double(grab_.height()) / std::max(1, height()));
        const QPoint pixel(int(event->position().x() * scale.x()), int(event->position().y() * scale.y()));
        finish(grab_.rect().contains(pixel) ? std::optional<QColor>(grab_.pixelColor(pixel)) : std::nullopt);
    }
    void keyPressEvent(QKeyEvent *event) override {
        if (event->key() == Qt::Key_Escape) finish(std::nullopt);
    }

private:
    void finish(std::optional<QColor> color) {
        if (done_) {
            // Moved out and cleared before the call, so that finishing again from inside the
            // callback cannot report a second colour.
            auto done = std::move(done_);
            done_ = nullptr;
            done(color);
        }
        close();
    }
    QImage grab_;
    std::function<void(std::optional<QColor>)> done_;
};

} // namespace

ColorSampler::ColorSampler(Handler handler) : handler_(std::move(handler)) {}

std::optional<QColor> ColorSampler::colorFromPortalResults(const QVariantMap &results) {
    const QVariant value = results.value(QStringLiteral("color"));
    if (!value.isValid()) return std::nullopt;
    double r = 0, g = 0, b = 0;
    // A D-Bus structure arrives still packed as a QDBusArgument and has to be read in order; a
    // plain list of three numbers is accepted as well.
    if (value.canConvert<QDBusArgument>()) {
        const QDBusArgument argument = value.value<QDBusArgument>();
        argument.beginStructure();
        argument >> r >> g >> b;
        argument.endStructure();
    } else {
        const QVariantList list = value.toList();
        if (list.size() != 3) return std::nullopt;
        r = list[0].toDouble();
        g = list[1].toDouble();
        b = list[2].toDouble();
    }
    // Written as a negated range test so that NaN, which fails every comparison, is rejected along
    // with values such as 1.2.
    if (!(r >= 0 && r <= 1 && g >= 0 && g <= 1 && b >= 0 && b <= 1)) return std::nullopt;
    return QColor::fromRgbF(float(r), float(g), float(b));
}

void ColorSampler::showSamplerWithSelectionHandler(Handler handler) {
    auto *sampler = new ColorSampler(std::move(handler));
    QDBusConnection bus = QDBusConnection::sessionBus();
    const bool portal =
        bus.isConnected() && bus.interface() && bus.interface()->isServiceRegistered(kPortalService);
    if (!portal) {
        sampler->pickFromScreenGrab();
        return;
    }
    // The Id128 form has no dashes or braces, which an object path would not allow.
    const QString token = QStringLiteral("orvia") + QUuid::createUuid().toString(QUuid::Id128);
    // The answer comes as the Response signal of the request object the call names.
    const QString sender = bus.baseService().mid(1).replace(QLatin1Char('.'), QLatin1Char('_'));
    const QString requestPath =
        QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token);
    // Connected before the call is sent, so that a quick answer is not missed. For the bus name
    // ":1.42" the path ends in "1_42/" and the token.
    bus.connect(kPortalService, requestPath, QStringLiteral("org.freedesktop.portal.Request"),
                QStringLiteral("Response"), sampler, SLOT(portalResponse(uint, QVariantMap)));
    QDBusMessage call = QDBusMessage::createMethodCall(kPortalService, kPortalPath, kScreenshotInterface,
                                                       QStringLiteral("PickColor"));
    // The token makes the portal use the request path already listened to.
    call << QString() << QVariantMap{{QStringLiteral("handle_token"), token}};
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), sampler);
    // A successful reply only means that the request was accepted; the colour comes later through
    // portalResponse().
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, sampler,
                     [sampler](QDBusPendingCallWatcher *w) {
                         w->deleteLater();
                         // The portal refused the call: the grab picker instead.
                         if (w->isError() && !sampler->finished_) sampler->pickFromScreenGrab();
                     });
}

void ColorSampler::portalResponse(uint response, const QVariantMap &results) {
    // Any response code but 0 means that no colour was picked, so the results are not read.
    finish(response == 0 ? colorFromPortalResults(results) : std::nullopt);
}

void ColorSampler::pickFromScreenGrab() {
    QScreen *screen = QGuiApplication::primaryScreen();
    // Taken before the picker is shown, so that the picker is not in its own picture. Without a
    // screen the image is null, and the check below also covers the later use of screen.
    const QImage grab = screen ? screen->grabWindow(0).toImage() : QImage();
    if (grab.isNull()) {
        finish(std::nullopt);
        return;
    }
    // The picker is a window of its own and not a child of the sampler, so its callback checks
    // that the sampler still exists.
    QPointer<ColorSampler> self(this);
    auto *picker = new GrabPicker(grab, [self](std::optional<QColor> color) {
        if (self) self->finish(color);
    });
    picker->setGeometry(screen->geometry());
    picker->show();
    picker->activateWindow();
}

// Deletion is deferred because this can run inside a signal delivered to the sampler. When there
// is neither a portal nor a grab, the handler runs before showSamplerWithSelectionHandler()
// returns.
void ColorSampler::finish(std::optional<QColor> color) {
    if (finished_) return;
    finished_ = true;
    if (handler_) handler_(color);
    deleteLater();
}

} // namespace ns
