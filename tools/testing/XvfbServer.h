#pragma once

#include <QProcess>
#include <QSize>
#include <QString>
#include <memory>

// A private X server (Xvfb, no window manager) for the tests that need X11: the window list, screen
// capture and global hot keys. display() is empty when the server could not start.
class XvfbServer {
public:
    explicit XvfbServer(QSize screenSize = QSize(640, 480));
    ~XvfbServer();
    XvfbServer(const XvfbServer &) = delete;
    XvfbServer &operator=(const XvfbServer &) = delete;
    // ":N".
    const QString &display() const { return display_; }

private:
    std::unique_ptr<QProcess> process_;
    QString display_;
};
