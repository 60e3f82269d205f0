/*
 * Runs Xvfb as a child process for the object's lifetime: the constructor blocks until the server
 * reports its display number, and the destructor stops it.
 */
#include "XvfbServer.h"

#include <QElapsedTimer>

XvfbServer::XvfbServer(QSize screenSize) : process_(std::make_unique<QProcess>()) {
    // The server writes the display number it chose to its standard output.
    process_->start(QStringLiteral("Xvfb"),
                    {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                     QStringLiteral("0"),
                     QStringLiteral("%1x%2x24").arg(screenSize.width()).arg(screenSize.height()),
                     QStringLiteral("-noreset"), QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    if (!process_->waitForStarted(5000)) return;
    QElapsedTimer timer;
    timer.start();
    QByteArray out;
    // The number may arrive in pieces, so output is gathered up to the newline: "99\n" becomes
    // ":99". A server that exits early ends the wait before the 10 seconds are up.
    while (!out.contains('\n') && timer.elapsed() < 10000 && process_->state() == QProcess::Running) {
        process_->waitForReadyRead(200);
        out += process_->readAllStandardOutput();
    }
    if (!out.trimmed().isEmpty()) display_ = QStringLiteral(":") + QString::fromLatin1(out.trimmed());
}

XvfbServer::~XvfbServer() {
    if (process_->state() != QProcess::NotRunning) {
        process_->terminate();
        if (!process_->waitForFinished(5000)) process_->kill();
    }
}
