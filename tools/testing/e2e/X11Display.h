#pragma once

#include <QImage>
#include <QList>
#include <QRect>
#include <QString>
#include <cstdint>

struct xcb_connection_t;

// A client's view of an X display, as a person sees it: the top-level windows the window manager
// lists, their titles and frames, the focused window, the screen's pixels, and the requests a taskbar
// or title bar sends (maximise, close).
class X11Display {
public:
    struct Window {
        uint32_t id = 0;
        QString title;
        qint64 pid = 0;
        // The client area in screen coordinates (without the window manager's frame).
        QRect geometry;
        bool isDialog = false;
        bool isMaximized = false;
        bool isHidden = false;
    };

    explicit X11Display(const QString &display);
    ~X11Display();
    X11Display(const X11Display &) = delete;
    X11Display &operator=(const X11Display &) = delete;

    bool isConnected() const { return connection_ != nullptr; }
    QSize screenSize() const { return screenSize_; }

    // Whether a window manager that follows the desktop conventions runs on the display.
    bool hasWindowManager();
    // The managed top-level windows in stacking order, bottom first.
    QList<Window> windows();
    // Where the shown popups are (menus, tooltips, the lists of combo boxes): the windows on the screen
    // that pass the window manager by, in stacking order, bottom first.
    QList<QRect> popups();
    // The window with keyboard focus as the window manager reports it (0 when none).
    uint32_t activeWindow();
    // Whether the X server sends typed keys to the window or one of its children: the window manager
    // marks a window active a moment before the server moves the keyboard focus to it.
    bool hasInputFocus(uint32_t window);
    // The whole screen.
    QImage grabScreen();
    // The part of the screen a window covers (its client area).
    QImage grabWindow(const Window &window);

    // What a title bar's buttons ask the window manager for.
    void requestMaximize(uint32_t window);
    void requestRestore(uint32_t window);
    // What a drag of the window's edges asks for: the client area at this place and size.
    void requestMoveResize(uint32_t window, const QRect &geometry);
    void requestClose(uint32_t window);
    void requestActivate(uint32_t window);

private:
    uint32_t atom(const char *name);
    QByteArray property(uint32_t window, uint32_t property, uint32_t type, int maxLongs = 4096);
    QList<uint32_t> cardinalList(uint32_t window, const char *name, uint32_t type);
    void sendRootMessage(uint32_t window, const char *messageType, const uint32_t (&data)[5]);

    xcb_connection_t *connection_ = nullptr;
    uint32_t root_ = 0;
    QSize screenSize_;
};
