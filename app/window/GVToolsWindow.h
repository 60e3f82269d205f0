#pragma once

#include "window/GVFloatingPanel.h"

// The floating tools window: borderless, holding the tool buttons; it never becomes the active
// window, so a click on a tool leaves the document window active. It takes no restored state. Main
// thread.
class GVToolsWindow : public GVFloatingPanel {
    Q_OBJECT
public:
    explicit GVToolsWindow(const QRect &contentRect, QWidget *parent = nullptr);

    bool canBecomeKeyWindow() const override { return false; }
    QWidget *toolButtons() const { return toolButtons_; }
    // Takes the tool buttons view into the content view at (2, 0).
    void setToolButtons(QWidget *buttons);

private:
    QPointer<QWidget> toolButtons_;
};
