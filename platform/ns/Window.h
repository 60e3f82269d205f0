#pragma once

#include <QRectF>
#include <QSizeF>
#include <functional>

class QWidget;

namespace ns {

// Window services the system's windows offer and Qt's do not, as free functions on a top-level
// widget. Rectangles are Qt's global geometry (origin at the top left of the virtual desktop, y down);
// the content rectangle of a QMainWindow is its central widget's area. Main thread.

// The frame (window plus title bar and borders, as the window manager reports them) of a content
// rectangle: the menu bar, tool bars and status bar of a QMainWindow are added, then the frame
// margins Qt reports for the window (none before it is first shown).
QRectF frameRectForContentRect(const QWidget *window, const QRectF &contentRect);
QRectF contentRectForFrameRect(const QWidget *window, const QRectF &frameRect);

// The smallest frame size the user may give the window.
QSizeF minSize(const QWidget *window);
void setMinSize(QWidget *window, QSizeF size);

// Moves and sizes the window's frame; display and animate are accepted and animate is ignored (the
// window manager animates nothing on request).
void setFrame(QWidget *window, const QRectF &frameRect, bool display, bool animate);
QRectF windowFrame(const QWidget *window);
// Whether a window manager puts frames around top-level windows: not on the platforms that show no
// windows (offscreen, minimal), where a window's frame is its geometry from the start.
bool windowManagerFramesWindows();

// The screen the window is on (the primary screen for a window not yet placed): its whole frame, and
// its visible frame (without panels and docks: Qt's available geometry). Zero without screens.
QRectF screenFrame(const QWidget *window);
QRectF screenVisibleFrame(const QWidget *window);
// Tests replace the screen: the whole and the visible frame and the backing scale; an empty
// function restores the real screens.
struct ScreenOverride {
    QRectF frame;
    QRectF visibleFrame;
    double backingScale = 1;
};
void setScreenOverrideForTesting(std::function<ScreenOverride()> screen);
double backingScaleFactor(const QWidget *window);

// The zoom button: asks the delegate function for the standard frame (given the screen's visible
// frame as the default) and sets it. Without a delegate the visible frame is used.
using StandardFrameDelegate = std::function<QRectF(QWidget *window, QRectF defaultFrame)>;
void setStandardFrameDelegate(QWidget *window, StandardFrameDelegate delegate);
void zoom(QWidget *window);

// The window's depth limit: recorded only (the canvas renders in software whatever it says).
enum WindowDepth { Depth24BitRGB = 520, Depth64BitRGB = 528, Depth128BitRGB = 544 };
void setDepthLimit(QWidget *window, int depth);
int depthLimit(const QWidget *window);
void setDynamicDepthLimit(QWidget *window, bool flag);
bool hasDynamicDepthLimit(const QWidget *window);

// The tabbing mode (0 automatic, 1 preferred, 2 disallowed): recorded only; desktops here have no
// window tabs, so windows never group.
void setTabbingMode(QWidget *window, int mode);
int tabbingMode(const QWidget *window);

} // namespace ns
