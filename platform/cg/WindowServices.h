#pragma once

#include <QImage>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QString>
#include <functional>
#include <memory>

struct xcb_connection_t;
class QSocketNotifier;

namespace cg {

// One on-screen window as the window server describes it. Coordinates are global display
// coordinates with the origin at the top left, in pixels of the X screen.
struct WindowInfo {
    quint32 number = 0;   // the client window's id
    qint64 ownerPID = 0;  // _NET_WM_PID, 0 when the client does not say
    QString ownerName;    // the owner process's name, else the window's class
    QString name;         // _NET_WM_NAME, else WM_NAME
    QRect bounds;         // the window with its frame
    int layer = 0;        // 24 for docks and panels (the menu-bar level), else 0
    int sharingState = 1; // 1 when mapped and viewable (every listed window), 0 otherwise
};

// The window level of the menu bar and of docks and panels.
constexpr int kMenuBarWindowLayer = 24;

// The window list and screen capture of an X11 display, over its own xcb connection. On Wayland (no
// X display) `shared()` answers nullptr: there is no window list and no window capture there.
class WindowServer {
public:
    // The server of $DISPLAY; nullptr when it cannot be reached.
    static WindowServer *shared();
    // Connects to the named display (":99"); check isValid().
    explicit WindowServer(const QString &displayName);
    ~WindowServer();
    WindowServer(const WindowServer &) = delete;
    WindowServer &operator=(const WindowServer &) = delete;

    bool isValid() const { return connection_ != nullptr; }
    xcb_connection_t *connection() const { return connection_; }
    quint32 rootWindow() const { return root_; }
    QRect rootBounds() const;

    // The viewable windows, front to back: the window manager's stacking list, or the root window's
    // children in stacking order when no window manager runs.
    QList<WindowInfo> windowListCopyWindowInfo() const;
    // The image of one window (with its frame) placed in `rect` (display coordinates): the window's
    // own contents through the Composite extension where the server has it, else its visible part
    // of the screen. The rest of `rect` is transparent. Null when the window cannot be read.
    QImage createWindowImage(quint32 window, const QRect &rect) const;
    // The screen's contents under a display rectangle (every window in it); null when outside.
    QImage createImage(const QRect &rect) const;
    // The pointer's image and hot spot (XFixes) and the pointer's location. False when unavailable.
    bool cursorImage(QImage *image, QPoint *hotSpot, QPoint *location) const;
    // The pointer's location on the display.
    QPoint pointerLocation() const;
    bool hasComposite() const { return hasComposite_; }
    // Whether the list shows a named window of another process: what screen capture of other
    // programs needs (always possible on X11 once such a window exists).
    bool showsNamedWindowOfAnotherProcess() const;

private:
    quint32 topLevelAncestor(quint32 window) const;
    QImage readImage(quint32 drawable, const QRect &rect, int depth) const;

    xcb_connection_t *connection_ = nullptr;
    quint32 root_ = 0;
    bool hasComposite_ = false;
    bool hasXFixes_ = false;
};

// Platform modifier bits of a stored key combination ("modifiers": Command 256, Shift 512,
// Option 2048, Control 4096) as an X key state: Command is the Ctrl key, Option Alt (Mod1) and
// Control the Super key (Mod4), as the program's key events map them.
quint16 xModifierStateForComboModifiers(quint32 modifiers);
// The X key code of a platform virtual key code; 0 when none maps to it.
quint8 xKeyCodeForVirtualKeyCode(quint16 virtualKeyCode);

// A key grab on the root window that runs its action whenever the combination is pressed, whichever
// window has the focus. One grab per object; the grab ends with the object.
class GlobalHotKey : public QObject {
    Q_OBJECT
public:
    GlobalHotKey(WindowServer *server, quint16 virtualKeyCode, quint32 comboModifiers,
                 std::function<void()> action, QObject *parent = nullptr);
    ~GlobalHotKey() override;
    bool isRegistered() const { return registered_; }
    // Reads and handles the events waiting on the connection.
    void processEvents();

private:
    WindowServer *server_;
    quint8 keyCode_ = 0;
    quint16 state_ = 0;
    std::function<void()> action_;
    bool registered_ = false;
    QSocketNotifier *notifier_ = nullptr;
};

} // namespace cg
