/*
 * Runs cg::portalScreenshot against a portal that lives in the test's own process and owns the
 * real portal's name and path on the session bus. The test sets the file and answer code, then
 * makes the call; the slot returns a request path at once, and a Response signal on that path
 * follows with the file's address. The returned image is then checked, as is which files remain on
 * disk. The bus name and object must be registered before the first call.
 */
#include "cg/PortalScreenshot.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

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
        // The sender's unique bus name becomes part of the path, without its colon and with dots
        // as underscores: ":1.42" with token "t" gives ".../request/1_42/t".
        QString sender = message.service().mid(1);
        sender.replace('.', '_');
        const QString path = QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2")
                                 .arg(sender, options.value("handle_token").toString());
        // Delayed so that the method's reply goes out before the signal. The file and answer are
        // read when the timer fires, not when the request arrives.
        QTimer::singleShot(10, this, [this, path] {
            QDBusMessage signal =
                QDBusMessage::createSignal(path, "org.freedesktop.portal.Request", "Response");
            // The address is sent even with a refusal, so only the code tells the two apart.
            signal << answer << QVariantMap{{"uri", QUrl::fromLocalFile(file).toString()}};
            QDBusConnection::sessionBus().send(signal);
        });
        return QDBusObjectPath(path);
    }
};

// A picture file of one colour at the path (its folder made first).
bool savePicture(const QString &path, QColor colour) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QImage picture(30, 20, QImage::Format_RGB32);
    picture.fill(colour);
    return picture.save(path);
}

} // namespace

TEST(PortalScreenshotDBus, ThePortalsPictureIsTheScreenshotAndARefusalIsAnError) {
    // The portal's file is removed after reading: the test must run in the private home of the test
    // main, never in the user's own.
    const passwd *user = getpwuid(getuid());
    // getpwuid gives the account's home whatever HOME says, while QDir::home() follows HOME, so
    // they differ only when HOME is redirected.
    ASSERT_TRUE(user &&
                QDir(QString::fromLocal8Bit(user->pw_dir)).canonicalPath() != QDir::home().canonicalPath())
        << "the tests must run with a private home";
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) GTEST_SKIP() << "no session bus";
    if (!bus.registerService("org.freedesktop.portal.Desktop")) GTEST_SKIP() << "a desktop portal runs";
    FakeScreenshotPortal portal;
    ASSERT_TRUE(
        bus.registerObject("/org/freedesktop/portal/desktop", &portal, QDBusConnection::ExportAllSlots));
    QTemporaryDir home(QDir::home().filePath("shots-XXXXXX"));
    // Beside the home, with a name that begins like the home's own.
    QTemporaryDir outside(QDir::homePath() + "-outside-XXXXXX");
    ASSERT_TRUE(home.isValid() && outside.isValid());
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    const QString elsewhere = outside.filePath("shot.png");
    ASSERT_TRUE(savePicture(elsewhere, QColor(10, 200, 30)));
    ASSERT_TRUE(QFile::link(elsewhere, home.filePath("link.png")));

    struct Case {
        const char *what;
        QString file;
        bool removed;
    };
    const Case cases[] = {
        {"in the pictures folder", pictures + "/Screenshot from the portal.png", true},
        {"elsewhere in the home", home.filePath("shot.png"), true},
        {"outside the user's folders", elsewhere, false},
        {"a link in the home to a picture outside", home.filePath("link.png"), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // exists() follows links, so only the first two cases are written here.
        if (!QFileInfo::exists(c.file)) {
            ASSERT_TRUE(savePicture(c.file, QColor(10, 200, 30)));
        }
        portal.file = c.file;
        QString error;
        const QImage shot = cg::portalScreenshot(5000, &error);
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        ASSERT_EQ(shot.size(), QSize(30, 20));
        EXPECT_EQ(QColor(shot.pixel(5, 5)), QColor(10, 200, 30));
        // A link whose target is gone also reports as not existing; the isSymLink test keeps it
        // from counting as removed.
        EXPECT_EQ(!QFileInfo(c.file).isSymLink() && !QFileInfo::exists(c.file), c.removed);
        EXPECT_TRUE(QFileInfo::exists(elsewhere)) << "nothing outside the user's folders is removed";
    }
    EXPECT_TRUE(QFileInfo(home.filePath("link.png")).isSymLink()) << "a link is neither followed nor removed";
    EXPECT_EQ(portal.lastOptions.value("interactive").toBool(), false);

    // The file is still the link from the last case, so the refusal carries an address that leads
    // to the outside picture.
    portal.answer = 1;
    QString error;
    EXPECT_TRUE(cg::portalScreenshot(5000, &error).isNull());
    EXPECT_EQ(error, "The screenshot was cancelled");
    EXPECT_TRUE(QFileInfo::exists(elsewhere)) << "a refused request reads and removes nothing";
    bus.unregisterObject("/org/freedesktop/portal/desktop");
    bus.unregisterService("org.freedesktop.portal.Desktop");
}

#include "PortalScreenshotTest.moc"
