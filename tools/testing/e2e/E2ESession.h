#pragma once

#include "X11Display.h"
#include "XvfbServer.h"

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

// One journey's world: a private X server of 1920 × 1080 with a window manager, a private session bus,
// a home and XDG folders of its own, and the real `orvia` program started in it. The journey drives the
// program as a person does (keys and clicks through xdotool, the title bar's requests through the window
// manager) and looks at what a person sees: window titles, the screen's pixels and the files written.
//
// Everything a run leaves (the program's output, the files it wrote, screenshots of its key moments)
// stays in the build tree under e2e/<journey>/ for a look after the run.
class E2ESession {
public:
    explicit E2ESession(const QString &journeyName);
    ~E2ESession();
    E2ESession(const E2ESession &) = delete;
    E2ESession &operator=(const E2ESession &) = delete;

    // Empty when the world is ready; otherwise why it is not (no Xvfb, no window manager, ...).
    const QString &setupError() const { return setupError_; }

    // The journey's folders.
    QString filesDir() const { return root_.filePath("files"); }
    QString filePath(const QString &name) const { return QDir(filesDir()).filePath(name); }
    QString homeDir() const { return root_.filePath("home"); }

    // Starts the program with these arguments (files to open); false when it did not start.
    bool launch(const QStringList &arguments = {});
    // Runs a second copy of the program with these arguments, as a file manager does when a file is
    // opened while the program runs, and waits for it to end (it hands the files to the running copy).
    // When the running copy ended meanwhile, the second copy becomes the program; when none runs, the
    // program starts with the arguments.
    bool launchAgainAndWait(const QStringList &arguments, int timeoutMs = 30000);
    bool isRunning() const;
    // Waits for the program to end by itself.
    bool waitForExit(int timeoutMs);
    // Runs another program in the journey's world (its display, session bus and home), as a tool of
    // the desktop would, and waits for it: its standard output; `status` gets its exit status (-1 when
    // it did not start or end in time).
    QString runInWorld(const QString &program, const QStringList &arguments, int *status = nullptr,
                       int timeoutMs = 60000);
    // What the program wrote to its standard output and error so far.
    QString output();

    // The program's top-level windows (shown and not minimised), bottom first.
    QList<X11Display::Window> windows();
    // The first shown window whose title matches, or an empty window (id 0).
    X11Display::Window windowTitled(const QString &pattern);
    X11Display::Window activeWindow();
    // Waits until a window whose title matches `pattern` (a regular expression) shows, and answers it.
    X11Display::Window waitForWindow(const QString &pattern, int timeoutMs = 20000);
    // Waits until no window whose title matches shows.
    bool waitForNoWindow(const QString &pattern, int timeoutMs = 20000);
    // Waits until the active (focused) window's title matches, and answers it.
    X11Display::Window waitForActiveWindow(const QString &pattern, int timeoutMs = 20000);
    // Asks for keyboard focus on a window as a click on it does; waits until it has it (the window
    // manager marks it active and the server sends it the typed keys).
    bool activate(const X11Display::Window &window, int timeoutMs = 10000);

    // Keys in xdotool's names ("ctrl+n", "Return", "ctrl+shift+z"), to the focused window.
    void key(const QString &keys);
    // Holds a key down (a modifier such as "alt" while something else happens) or lets it go.
    void holdKey(const QString &key, bool down);
    // Text typed key by key into the focused window.
    void type(const QString &text);
    // A left click at a point of the screen.
    void click(QPoint screenPoint);
    // Moves the pointer to a point of the screen with no button down.
    void moveMouse(QPoint screenPoint);
    // Presses and releases a mouse button there `repeat` times: 3 is the right button, 4 and 5 turn
    // the wheel up and down a notch.
    void clickButton(QPoint screenPoint, int button, int repeat = 1);
    // Presses the left button at the first point, moves through the others in small steps and
    // releases at the last; `whileDown` runs before the release (a screenshot of the drag).
    void drag(const QList<QPoint> &screenPoints, const std::function<void()> &whileDown = {});
    // A left-button drag from one point of the screen to another, in steps as a hand moves.
    void drag(QPoint from, QPoint to, int steps = 12);
    // The text on the clipboard (an alert copies its text there on Ctrl+C).
    QString clipboardText();
    // The types the clipboard's owner offers (xclip's TARGETS) and its data of one type.
    QStringList clipboardTypes();
    QByteArray clipboardData(const QString &type);
    // Puts a file's bytes on the clipboard under one type, as another program would: an xclip of its
    // own keeps serving them until another program takes the clipboard. Answers whether they are offered.
    bool offerClipboardFile(const QString &path, const QString &type);

    X11Display &display() { return *x11_; }
    QImage grabScreen() { return x11_->grabScreen(); }
    // The screen once it stopped changing: two grabs 150 ms apart that are the same (a null image when
    // it kept changing).
    QImage grabSettledScreen();
    // Saves the screen as <nn>-<name>.png in the journey's screenshots folder; answers the path.
    QString screenshot(const QString &name);

    // Polls `condition` every 50 ms until it holds or `timeoutMs` passed.
    static bool waitUntil(const std::function<bool()> &condition, int timeoutMs);

private:
    QProcessEnvironment programEnvironment() const;
    bool startWindowManager();
    bool startSessionBus();

    QDir root_;
    QString screenshotsDir_;
    int screenshotNumber_ = 0;
    QString setupError_;
    std::unique_ptr<XvfbServer> xvfb_;
    std::unique_ptr<X11Display> x11_;
    std::unique_ptr<QProcess> windowManager_;
    std::unique_ptr<QProcess> bus_;
    QString busAddress_;
    std::unique_ptr<QProcess> program_;
    QByteArray programOutput_;
};
