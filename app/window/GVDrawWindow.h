#pragma once

#include "ns/Responder.h"

#include <QMainWindow>
#include <QPointer>
#include <QRectF>

class GVPaletteCanvas;
class GVWindowController;

// The window of every document window: a QMainWindow with the application's menu bar, the toolbar
// area, the content view (tool picker, canvas and inspector panes) and the bottom bar. It takes two
// shortcuts before normal dispatch (Command-Return sends commandEnter: to whoever takes it;
// Command-Shift-S asks the document for Save As), disables Undo and Redo while the canvas holds undo
// back, lets its controller veto the frame constraint, and never groups into tabs. Command is Ctrl,
// Option Alt, Control Meta, read live. Main thread.
class GVDrawWindow : public QMainWindow, public ns::Responder {
    Q_OBJECT
public:
    explicit GVDrawWindow(GVWindowController *controller);
    ~GVDrawWindow() override;

    GVWindowController *windowController() const { return controller_; }
    GVPaletteCanvas *canvas() const;

    // Menu validation of the window: false for "undo:" and "redo:" while the canvas holds undo back;
    // true otherwise (the rest is the application's).
    bool validateMenuItem(const QString &action) const;
    // The proposed rectangle unless the controller vetoes the constraint; then the rectangle as given.
    QRectF constrainFrameRect(const QRectF &rect) const;
    // While the canvas holds undo back the window takes Undo and Redo itself, and disables them.
    bool respondsToAction(const QString &action) const override;
    bool performAction(const QString &action, QObject *sender) override;
    bool validateMenuItem(ns::MenuItem *item) override;
    // Windows here never form tabs: every window answers its own identifier.
    static bool shouldHideTabs() { return true; }
    QString tabbingIdentifier() const;
    // After the window was restored at launch: with "maxWindowOnOpen" it covers its whole screen.
    void didRestoreState();

    // Handles the window's own shortcuts for a key press aimed at the window; true when taken (the
    // event then goes no further). Public for the application-wide key hook and tests.
    bool handleKeyPress(const QKeyEvent *event);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    QPointer<GVWindowController> controller_;
};

// True while a combo-slider pop-up was the key window when a document window last dispatched an
// event: the canvas takes the first click that dismisses such a pop-up.
extern bool GVToolPaletteControllerWasKeyWindow;
