// The main() of every test binary: a QApplication on the offscreen platform, so that tests can use
// the event loop, widgets and the clipboard without a display, and a private home of XDG folders and
// temporary folder for this process, so that no test touches the user's own settings or data.
#include <QApplication>
#include <QDir>
#include <gtest/gtest.h>
#include <unistd.h>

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

    QApplication app(argc, argv);
    QCoreApplication::setApplicationName("OrviaTests");
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    QDir(home).removeRecursively();
    return result;
}
