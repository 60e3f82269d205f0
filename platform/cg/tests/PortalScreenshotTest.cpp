#include "cg/PortalScreenshot.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QImage>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

// A stand-in desktop portal: answers a screenshot request with a picture file (or a refusal).
class FakeScreenshotPortal : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Screenshot")
public:
    QString file;
    uint answer = 0;
    QVariantMap lastOptions;
public slots:
    QDBusObjectPath Screenshot(const QString &, const QVariantMap &options, const QDBusMessage &message) {
        lastOptions = options;
        QString sender = message.service().mid(1);
        sender.replace('.', '_');
        const QString path = QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2")
                                 .arg(sender, options.value("handle_token").toString());
        QTimer::singleShot(10, this, [this, path] {
            QDBusMessage signal =
                QDBusMessage::createSignal(path, "org.freedesktop.portal.Request", "Response");
            signal << answer << QVariantMap{{"uri", QUrl::fromLocalFile(file).toString()}};
            QDBusConnection::sessionBus().send(signal);
        });
        return QDBusObjectPath(path);
    }
};

} // namespace

TEST(PortalScreenshotDBus, ThePortalsPictureIsTheScreenshotAndARefusalIsAnError) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) GTEST_SKIP() << "no session bus";
    if (!bus.registerService("org.freedesktop.portal.Desktop")) GTEST_SKIP() << "a desktop portal runs";
    FakeScreenshotPortal portal;
    ASSERT_TRUE(
        bus.registerObject("/org/freedesktop/portal/desktop", &portal, QDBusConnection::ExportAllSlots));
    QTemporaryDir dir;
    portal.file = dir.filePath("shot.png");
    QImage picture(30, 20, QImage::Format_RGB32);
    picture.fill(QColor(10, 200, 30));
    ASSERT_TRUE(picture.save(portal.file));

    QString error;
    const QImage shot = cg::portalScreenshot(5000, &error);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    ASSERT_EQ(shot.size(), QSize(30, 20));
    EXPECT_EQ(QColor(shot.pixel(5, 5)), QColor(10, 200, 30));
    EXPECT_EQ(portal.lastOptions.value("interactive").toBool(), false);

    portal.answer = 1;
    EXPECT_TRUE(cg::portalScreenshot(5000, &error).isNull());
    EXPECT_EQ(error, "The screenshot was cancelled");
    bus.unregisterObject("/org/freedesktop/portal/desktop");
    bus.unregisterService("org.freedesktop.portal.Desktop");
}

#include "PortalScreenshotTest.moc"
