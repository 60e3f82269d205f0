// The main() of every test binary: a QApplication on the offscreen platform, so that tests can use
// the event loop, widgets and the clipboard without a display, and a private temporary folder.
#include <QApplication>
#include <QDir>
#include <gtest/gtest.h>

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    for (const char *var : {"TMPDIR", "XDG_RUNTIME_DIR", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"}) {
        const QByteArray dir = qgetenv(var);
        if (!dir.isEmpty())
            QDir().mkpath(QString::fromLocal8Bit(dir));
    }
    if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        QFile::setPermissions(QString::fromLocal8Bit(qgetenv("XDG_RUNTIME_DIR")),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName("OrviaTests");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
