#pragma once

#include "window/GVFloatingPanel.h"

#include <functional>

class QSizeGrip;

// The floating palette's window: resizable, with its own title field and a resize grip, movable by
// its background; it may become the active window. Escape ends a text edit in it and never closes
// it; Ctrl-Delete with the layers list or the window itself focused removes the
// selected layers instead of reaching the list. Main thread.
class GVInspectorWindow : public GVFloatingPanel {
    Q_OBJECT
public:
    explicit GVInspectorWindow(QWidget *parent = nullptr);

    bool canBecomeKeyWindow() const override { return true; }
    // The palette's content goes here (below the title field, above the grip).
    QWidget *contentView() const { return contentView_; }
    // Removes the selected layers of the palette's current document.
    std::function<void()> removeSelectedLayers;
    // The pointer moved over the window: the canvas under the main window updates its cursors.
    std::function<void()> updateCanvasCursors;

    void cancelOperation();

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool handleKey(QKeyEvent *event);
    QPointer<QWidget> contentView_;
    QPointer<QSizeGrip> grip_;
};
