#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

// The splash: a frameless, translucent window above all others showing the splash artwork, centred on
// the screen. The controller keeps itself in the open-object list; after 1 s the window fades to
// alpha 0, after 2 s more it is hidden, the controller lets its window go and leaves the list (and is
// deleted). No launch step shows it; scripts and developers call splash(). Main thread.
class GVStartupWindowController : public QObject {
    Q_OBJECT
public:
    // Makes the controller, shows its window and starts the fade; the controller returned is owned by
    // the open-object list.
    static GVStartupWindowController *splash();

    // The window while it exists (none after the end).
    QWidget *window() const { return window_; }

    // Tests: every delay and the fade run this many times faster (1 restores real time).
    static void setTimeScaleForTesting(double factor);

private:
    GVStartupWindowController();
    void windowDidLoad();
    void fadeOut();
    void finish();

    QPointer<QWidget> window_;
};
