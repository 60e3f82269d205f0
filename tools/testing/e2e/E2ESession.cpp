/*
 * Builds an isolated desktop for one test run and drives the program in it from outside. The
 * constructor makes the folders, then starts the X server, the window manager and the session bus
 * in that order, and stops at the first failure with the reason in setupError_. Each process
 * started later takes its environment from programEnvironment(), which is what ties it to this
 * display, bus and home. Input and clipboard go through short-lived xdotool and xclip runs, while
 * window state and pixels come from the X11 connection. Waiting is done by polling with
 * waitUntil(), whose event processing also keeps the QProcess states current.
 */
#include "E2ESession.h"

#include <cmath>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QThread>

namespace {

// The built program and the folder every journey's run goes into, from the build.
const QString programPath = QStringLiteral(ORVIA_E2E_PROGRAM);
const QString runsDir = QStringLiteral(ORVIA_E2E_RUNS_DIR);

// Asks politely first so that the process can clean up, then forces it: at worst this takes 5 s
// for terminate() and 5 s more for kill(). A null pointer or a process that has ended is accepted,
// so the destructor can call it after a setup that stopped halfway.
void stopProcess(QProcess *process) {
    if (!process || process->state() == QProcess::NotRunning) return;
    process->terminate();
    if (!process->waitForFinished(5000)) {
        process->kill();
        process->waitForFinished(5000);
    }
}

// Runs a helper program to its end (xdotool, xclip); answers its standard output.
QByteArray runTool(const QString &program, const QStringList &arguments,
                   const QProcessEnvironment &environment, int timeoutMs = 10000) {
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    // False on a timeout and also when the tool could not be started; in both cases the caller
    // gets what was read until then, usually nothing.
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished(2000);
    }
    // The exit code is not passed on. A caller that must know whether the tool worked has to look
    // at its effect, as offerClipboardFile() does.
    return process.readAllStandardOutput();
}

} // namespace

// After an early return the later members stay null, which is why the queries below test x11_ and
// program_ before using them.
E2ESession::E2ESession(const QString &journeyName) {
    QDir(runsDir).mkpath(journeyName);
    root_ = QDir(QDir(runsDir).filePath(journeyName));
    // A clean start: nothing of an earlier run stays.
    root_.removeRecursively();
    for (const char *sub : {"home", "home/.config", "home/.local/share", "home/.cache", "runtime", "tmp",
                            "files", "screenshots"})
        root_.mkpath(QString::fromLatin1(sub));
    // XDG_RUNTIME_DIR points here, and programs that follow the XDG rules expect that folder to be
    // open to its owner alone.
    QFile::setPermissions(root_.filePath("runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    screenshotsDir_ = root_.filePath("screenshots");

    xvfb_ = std::make_unique<XvfbServer>(QSize(1920, 1080));
    if (xvfb_->display().isEmpty()) {
        setupError_ = QStringLiteral("Xvfb did not start");
        return;
    }
    x11_ = std::make_unique<X11Display>(xvfb_->display());
    if (!x11_->isConnected()) {
        setupError_ = QStringLiteral("could not connect to Xvfb on %1").arg(xvfb_->display());
        return;
    }
    // Needs x11_, because the start counts as done only when that connection sees the window
    // manager. The bus comes later, so openbox runs without a bus address.
    if (!startWindowManager()) {
        setupError_ = QStringLiteral("the window manager (openbox) did not start");
        return;
    }
    if (!startSessionBus()) setupError_ = QStringLiteral("the session bus (dbus-daemon) did not start");
}

// Takes the world down from the inside out: the program ends while its display, window manager and
// bus still exist, and the X11 connection closes before its server goes. The log is written after
// the program has stopped, so its last output is in it too.
E2ESession::~E2ESession() {
    if (program_) {
        stopProcess(program_.get());
        programOutput_ += program_->readAll();
        QFile log(root_.filePath("orvia.log"));
        if (log.open(QIODevice::WriteOnly)) log.write(programOutput_);
    }
    stopProcess(windowManager_.get());
    stopProcess(bus_.get());
    x11_.reset();
    xvfb_.reset();
}

QString E2ESession::runInWorld(const QString &program, const QStringList &arguments, int *status,
                               int timeoutMs) {
    QProcess process;
    process.setProcessEnvironment(programEnvironment());
    process.start(program, arguments);
    const bool ended = process.waitForStarted(10000) && process.waitForFinished(timeoutMs);
    if (!ended) process.kill();
    // Only a normal exit within the time limit gives the real code; a crash, a timeout or a failed
    // start gives -1, which no exit code from 0 to 255 can be mistaken for.
    if (status) *status = ended && process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// Built anew at each call, because the display and the bus address become known only during setup.
// Variables of the surrounding desktop are removed first: an inherited bus address would connect
// the program to the user's own session, and an inherited scale factor would shift the screen
// points the journeys click.
QProcessEnvironment E2ESession::programEnvironment() const {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The test process itself runs on Qt's offscreen platform; the program runs on the X server.
    for (const char *name : {"QT_QPA_PLATFORM", "QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS",
                             "WAYLAND_DISPLAY", "XAUTHORITY", "SESSION_MANAGER", "DBUS_SESSION_BUS_ADDRESS"})
        environment.remove(QString::fromLatin1(name));
    environment.insert("QT_QPA_PLATFORM", "xcb");
    if (xvfb_) environment.insert("DISPLAY", xvfb_->display());
    environment.insert("HOME", root_.filePath("home"));
    environment.insert("XDG_CONFIG_HOME", root_.filePath("home/.config"));
    environment.insert("XDG_DATA_HOME", root_.filePath("home/.local/share"));
    environment.insert("XDG_CACHE_HOME", root_.filePath("home/.cache"));
    environment.insert("XDG_RUNTIME_DIR", root_.filePath("runtime"));
    environment.insert("TMPDIR", root_.filePath("tmp"));
    environment.insert("NO_AT_BRIDGE", "1");
    if (!busAddress_.isEmpty()) environment.insert("DBUS_SESSION_BUS_ADDRESS", busAddress_);
    return environment;
}

bool E2ESession::startWindowManager() {
    windowManager_ = std::make_unique<QProcess>();
    windowManager_->setProcessEnvironment(programEnvironment());
    windowManager_->setProcessChannelMode(QProcess::MergedChannels);
    // Written straight to a file, so nobody has to drain a pipe while openbox runs.
    windowManager_->setStandardOutputFile(root_.filePath("openbox.log"));
    windowManager_->start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
    if (!windowManager_->waitForStarted(5000)) return false;
    // A started process does not yet manage windows, and activation requests and title bar actions
    // depend on it, so this waits until the display reports a manager.
    return waitUntil([this] { return x11_->hasWindowManager(); }, 15000);
}

bool E2ESession::startSessionBus() {
    bus_ = std::make_unique<QProcess>();
    bus_->setProcessEnvironment(programEnvironment());
    // --nofork keeps the daemon a child of this process, so that stopProcess() reaches it;
    // --print-address=1 sends the address to standard output, which is read below.
    bus_->start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                                QStringLiteral("--print-address=1")});
    if (!bus_->waitForStarted(5000)) return false;
    QByteArray line;
    // The address may arrive in pieces, so they are collected until a line end. A daemon that
    // quits early ends the wait at once instead of using up the 10 s.
    waitUntil(
        [&] {
            bus_->waitForReadyRead(50);
            line += bus_->readAllStandardOutput();
            return line.contains('\n') || bus_->state() != QProcess::Running;
        },
        10000);
    busAddress_ = QString::fromLatin1(line.trimmed());
    return !busAddress_.isEmpty();
}

// A copy started earlier is stopped first, and its output is kept ahead of a marker line. True
// means only that the process started; its window may show much later, so callers wait for that
// separately. Relative paths in the arguments resolve against the files folder.
bool E2ESession::launch(const QStringList &arguments) {
    if (program_) {
        stopProcess(program_.get());
        programOutput_ += program_->readAll() + "[program started again]\n";
    }
    program_ = std::make_unique<QProcess>();
    program_->setProcessEnvironment(programEnvironment());
    program_->setProcessChannelMode(QProcess::MergedChannels);
    program_->setWorkingDirectory(filesDir());
    program_->start(programPath, arguments);
    return program_->waitForStarted(10000);
}

bool E2ESession::launchAgainAndWait(const QStringList &arguments, int timeoutMs) {
    if (!isRunning()) return launch(arguments);
    auto second = std::make_unique<QProcess>();
    second->setProcessEnvironment(programEnvironment());
    second->setProcessChannelMode(QProcess::MergedChannels);
    second->setWorkingDirectory(filesDir());
    second->start(programPath, arguments);
    if (!second->waitForStarted(10000)) return false;
    // Either it hands the files over and ends, or, when the running copy was ending meanwhile (its
    // last window closed), it becomes the running copy itself and shows their windows.
    bool becameTheProgram = false;
    // The second copy's end is tested first: when both copies have ended, the call counts as a
    // handover and the exit code decides. Only a second copy that is still alive while the first
    // is gone takes over.
    const bool settled = waitUntil(
        [&] {
            if (second->state() == QProcess::NotRunning) return true;
            if (isRunning()) return false;
            becameTheProgram = true;
            return true;
        },
        timeoutMs);
    // The old copy's remaining output must be read before the move, which destroys its QProcess.
    // From here on windows(), isRunning() and the destructor deal with the new copy.
    if (becameTheProgram) {
        programOutput_ += program_->readAll() + "[program ended; the next copy runs on]\n";
        program_ = std::move(second);
        return true;
    }
    // Neither outcome came in time. The extra copy is ended here so that it cannot go on showing
    // windows in this world; the call then answers false.
    if (!settled) {
        second->kill();
        second->waitForFinished(2000);
    }
    programOutput_ += "[second copy] " + second->readAll();
    return settled && second->exitStatus() == QProcess::NormalExit && second->exitCode() == 0;
}

bool E2ESession::isRunning() const {
    return program_ && program_->state() == QProcess::Running;
}

// True at once when nothing was ever launched.
bool E2ESession::waitForExit(int timeoutMs) {
    if (!program_) return true;
    return waitUntil([this] { return program_->state() == QProcess::NotRunning; }, timeoutMs);
}

// readAll() empties the pipe, so what it gives is added to programOutput_; otherwise the
// destructor's log would lack everything asked for here.
QString E2ESession::output() {
    if (program_) programOutput_ += program_->readAll();
    return QString::fromLocal8Bit(programOutput_);
}

// Filtered by the process id of the launched program, so windows of other processes on this
// display, a second copy's among them, do not count.
QList<X11Display::Window> E2ESession::windows() {
    QList<X11Display::Window> shown;
    if (!x11_ || !program_) return shown;
    const qint64 pid = program_->processId();
    for (const X11Display::Window &window : x11_->windows())
        if (window.pid == pid && !window.isHidden) shown.append(window);
    return shown;
}

// The pattern is searched for anywhere in the title: "harbour" finds "harbour.orvia", while
// "^Image Size$" needs the whole title.
X11Display::Window E2ESession::windowTitled(const QString &pattern) {
    const QRegularExpression expression(pattern);
    for (const X11Display::Window &window : windows())
        if (expression.match(window.title).hasMatch()) return window;
    return {};
}

// Looked up among the program's own shown windows, so the answer is empty when another process has
// the active one.
X11Display::Window E2ESession::activeWindow() {
    const uint32_t id = x11_ ? x11_->activeWindow() : 0;
    for (const X11Display::Window &window : windows())
        if (window.id == id) return window;
    return {};
}

X11Display::Window E2ESession::waitForWindow(const QString &pattern, int timeoutMs) {
    X11Display::Window found;
    waitUntil(
        [&] {
            // Overwritten at each poll, so after a timeout it holds the empty window of the last
            // try.
            found = windowTitled(pattern);
            return found.id != 0;
        },
        timeoutMs);
    return found;
}

bool E2ESession::waitForNoWindow(const QString &pattern, int timeoutMs) {
    return waitUntil([&] { return windowTitled(pattern).id == 0; }, timeoutMs);
}

X11Display::Window E2ESession::waitForActiveWindow(const QString &pattern, int timeoutMs) {
    const QRegularExpression expression(pattern);
    X11Display::Window found;
    // On a timeout `found` still holds whichever window was active last, perhaps with another
    // title, so the result is tested again below before it is answered.
    waitUntil(
        [&] {
            found = activeWindow();
            return found.id != 0 && expression.match(found.title).hasMatch() && x11_ &&
                   x11_->hasInputFocus(found.id);
        },
        timeoutMs);
    // Typed keys go to the window only once it has the keyboard focus, not as soon as it is marked
    // active (on a busy machine keys typed in between reached the window below).
    return expression.match(found.title).hasMatch() && x11_ && x11_->hasInputFocus(found.id)
               ? found
               : X11Display::Window{};
}

bool E2ESession::activate(const X11Display::Window &window, int timeoutMs) {
    if (!x11_ || window.id == 0) return false;
    // Active by the window manager's mark and with the keyboard focus (the server moves it a moment
    // after the mark; keys typed in between reach the window that had it).
    const auto focused = [&] { return x11_->activeWindow() == window.id && x11_->hasInputFocus(window.id); };
    if (focused()) return true;
    // Asked for only when the mark is missing; a window already marked active just needs the wait
    // for the focus to follow.
    if (x11_->activeWindow() != window.id) x11_->requestActivate(window.id);
    return waitUntil(focused, timeoutMs);
}

// --clearmodifiers lifts modifiers that are down for the length of the keystroke, so a key held
// with holdKey() does not combine with these keys.
void E2ESession::key(const QString &keys) {
    runTool(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("--clearmodifiers"), keys},
            programEnvironment());
}

void E2ESession::holdKey(const QString &key, bool down) {
    runTool(QStringLiteral("xdotool"), {down ? QStringLiteral("keydown") : QStringLiteral("keyup"), key},
            programEnvironment());
}

// At 20 ms a character, a text of about 500 characters reaches runTool()'s default limit of 10 s
// and would be cut off there.
void E2ESession::type(const QString &text) {
    runTool(
        QStringLiteral("xdotool"),
        // "--" ends the options, so that a text starting with "-" ("-100") is typed too.
        {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), QStringLiteral("--"), text},
        programEnvironment());
}

void E2ESession::click(QPoint screenPoint) {
    runTool(QStringLiteral("xdotool"),
            {QStringLiteral("mousemove"), QString::number(screenPoint.x()), QString::number(screenPoint.y()),
             QStringLiteral("click"), QStringLiteral("1")},
            programEnvironment());
}

void E2ESession::moveMouse(QPoint screenPoint) {
    runTool(QStringLiteral("xdotool"),
            {QStringLiteral("mousemove"), QString::number(screenPoint.x()), QString::number(screenPoint.y())},
            programEnvironment());
}

// A `repeat` below 1 still gives one click.
void E2ESession::clickButton(QPoint screenPoint, int button, int repeat) {
    runTool(QStringLiteral("xdotool"),
            {QStringLiteral("mousemove"), QString::number(screenPoint.x()), QString::number(screenPoint.y()),
             QStringLiteral("click"), QStringLiteral("--repeat"), QString::number(std::max(1, repeat)),
             QStringLiteral("--delay"), QStringLiteral("20"), QString::number(button)},
            programEnvironment());
}

void E2ESession::drag(const QList<QPoint> &points, const std::function<void()> &whileDown) {
    if (points.isEmpty()) return;
    auto move = [&](QPoint p) {
        runTool(QStringLiteral("xdotool"),
                {QStringLiteral("mousemove"), QString::number(p.x()), QString::number(p.y())},
                programEnvironment());
    };
    move(points.front());
    runTool(QStringLiteral("xdotool"), {QStringLiteral("mousedown"), QStringLiteral("1")},
            programEnvironment());
    for (qsizetype i = 1; i < points.size(); ++i) {
        const QPoint from = points[i - 1], to = points[i];
        // About one step for each 12 pixels: from (0, 0) to (30, 40) is 50 pixels, so 50 / 12
        // gives 4 steps, through (8, 10), (15, 20) and (23, 30) to (30, 40). The last step lands
        // exactly on the point, and two equal points still get one move.
        const int steps = std::max(1, int(std::hypot(to.x() - from.x(), to.y() - from.y()) / 12));
        for (int step = 1; step <= steps; ++step)
            move(from + (to - from) * step / steps);
    }
    if (whileDown) whileDown();
    runTool(QStringLiteral("xdotool"), {QStringLiteral("mouseup"), QStringLiteral("1")},
            programEnvironment());
}

void E2ESession::drag(QPoint from, QPoint to, int steps) {
    // Made once for the whole drag, since nothing in it changes between the steps.
    const QProcessEnvironment environment = programEnvironment();
    auto run = [&](const QStringList &arguments) {
        runTool(QStringLiteral("xdotool"), arguments, environment);
    };
    run({QStringLiteral("mousemove"), QString::number(from.x()), QString::number(from.y())});
    run({QStringLiteral("mousedown"), QStringLiteral("1")});
    for (int step = 1; step <= steps; ++step) {
        const QPoint at = from + (to - from) * step / steps;
        run({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y())});
        QThread::msleep(30);
    }
    // Leaves the program a moment to handle the last move before the button goes up.
    QThread::msleep(100);
    run({QStringLiteral("mouseup"), QStringLiteral("1")});
}

QString E2ESession::clipboardText() {
    return QString::fromUtf8(
        runTool(QStringLiteral("xclip"),
                {QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard")},
                programEnvironment(), 5000));
}

QStringList E2ESession::clipboardTypes() {
    // xclip lists the targets one to a line; empty parts are skipped, so an empty clipboard gives
    // an empty list.
    const QString targets = QString::fromUtf8(clipboardData(QStringLiteral("TARGETS")));
    return targets.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// The bytes come back undecoded, as image types need. Nothing comes back when there is no owner or
// it does not offer the type.
QByteArray E2ESession::clipboardData(const QString &type) {
    return runTool(QStringLiteral("xclip"),
                   {QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard"),
                    QStringLiteral("-t"), type},
                   programEnvironment(), 5000);
}

bool E2ESession::offerClipboardFile(const QString &path, const QString &type) {
    QProcess xclip;
    xclip.setProcessEnvironment(programEnvironment());
    xclip.setProgram(QStringLiteral("xclip"));
    xclip.setArguments({QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-t"), type,
                        QStringLiteral("-i"), path});
    // The xclip that stays behind would otherwise keep the test's own output open, and whoever
    // reads that output would wait for its end.
    xclip.setStandardOutputFile(QProcess::nullDevice());
    xclip.setStandardErrorFile(QProcess::nullDevice());
    // Detached, because the data is served by xclip itself and a QProcess kills its child when it
    // goes out of scope. Being started is not yet owning the clipboard, hence the wait for the
    // type to be listed.
    if (!xclip.startDetached()) return false;
    return waitUntil([&] { return clipboardTypes().contains(type); }, 5000);
}

// Makes a single comparison and does not retry; a caller that wants to wait for a still screen has
// to call it repeatedly.
QImage E2ESession::grabSettledScreen() {
    const QImage first = grabScreen();
    QThread::msleep(150);
    const QImage second = grabScreen();
    return first == second ? second : QImage();
}

QString E2ESession::screenshot(const QString &name) {
    const QString path =
        QDir(screenshotsDir_)
            .filePath(QStringLiteral("%1-%2.png").arg(++screenshotNumber_, 2, 10, QChar('0')).arg(name));
    grabScreen().save(path);
    return path;
}

// The condition is tested before the clock, so it runs at least once even with a timeout of 0. Its
// own running time counts too, so a slow condition can overrun the limit.
bool E2ESession::waitUntil(const std::function<bool()> &condition, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        if (condition()) return true;
        if (timer.elapsed() > timeoutMs) return false;
        // QProcess notices output and the end of its child through the event loop; without this
        // call, conditions that poll state() could wait for a change that never shows.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(50);
    }
}
