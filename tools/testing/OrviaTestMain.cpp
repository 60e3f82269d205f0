// The main() of every test binary: a QApplication on the offscreen platform, so that tests can use
// the event loop, widgets and the clipboard without a display, and a private home of XDG folders and
// temporary folder for this process, so that no test touches the user's own settings or data. The
// committed test fonts are registered before any test runs, so that text is laid out in the same faces
// whatever fonts the machine has.
#include "TestFonts.h"

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <gtest/gtest.h>
#include <memory>
#include <unistd.h>

// A test binary that needs its own application class defines this function (its definition wins over
// this weak declaration); otherwise a plain QApplication is made.
QApplication *orviaMakeTestApplication(int &argc, char **argv) __attribute__((weak));
// A test binary that talks to the session bus defines this variable as true: the tests then run on a
// private bus of their own, started here and stopped at the end.
extern const bool orviaTestUsesPrivateSessionBus __attribute__((weak));
// A test binary whose tests run the program as a person would (the journeys) defines this variable as
// true: fontconfig then keeps the machine's fonts as they are, for the program it starts.
extern const bool orviaTestKeepsMachineFonts __attribute__((weak));

namespace {

// Starts a private session bus and points DBUS_SESSION_BUS_ADDRESS at it.
std::unique_ptr<QProcess> startPrivateSessionBus() {
    auto bus = std::make_unique<QProcess>();
    bus->start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                               QStringLiteral("--print-address=1")});
    if (!bus->waitForStarted(5000) || !bus->waitForReadyRead(5000)) {
        qWarning("could not start a private session bus");
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        return nullptr;
    }
    const QByteArray address = bus->readLine().trimmed();
    qputenv("DBUS_SESSION_BUS_ADDRESS", address);
    return bus;
}

} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");

    const QString home = QStringLiteral(ORVIA_TEST_HOME "/%1").arg(getpid());
    QDir(home).removeRecursively();
    const std::pair<const char *, const char *> folders[] = {{"HOME", ""},
                                                             {"XDG_CONFIG_HOME", "/config"},
                                                             {"XDG_DATA_HOME", "/data"},
                                                             {"XDG_CACHE_HOME", "/cache"},
                                                             {"XDG_RUNTIME_DIR", "/runtime"},
                                                             {"TMPDIR", "/tmp"}};
    for (const auto &[variable, sub] : folders) {
        const QString dir = home + QString::fromLatin1(sub);
        QDir().mkpath(dir);
        qputenv(variable, QFile::encodeName(dir));
    }
    QFile::setPermissions(home + "/runtime",
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    if (!(&orviaTestKeepsMachineFonts && orviaTestKeepsMachineFonts)) orviaHideMachineCopiesOfTestFonts(home);

    std::unique_ptr<QProcess> bus;
    if (&orviaTestUsesPrivateSessionBus && orviaTestUsesPrivateSessionBus) bus = startPrivateSessionBus();

    std::unique_ptr<QApplication> app(orviaMakeTestApplication ? orviaMakeTestApplication(argc, argv)
                                                               : new QApplication(argc, argv));
    QCoreApplication::setApplicationName("OrviaTests");
    orviaRegisterTestFonts();
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    app.reset();
    if (bus) {
        bus->terminate();
        bus->waitForFinished(2000);
    }
    QDir(home).removeRecursively();
    return result;
}
