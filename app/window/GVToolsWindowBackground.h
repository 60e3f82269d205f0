#pragma once

#include "ns/NotificationCenter.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <vector>

class QMimeData;

// The rounded, themed backdrop behind the tool buttons: in the floating tools window always, behind
// the tool column inside a document window only in full screen (that window's controller answers
// through `inFullScreen`). A drag on it moves its window; drops go to the drag delegate, and without
// one they are refused. Main thread.
class GVToolsWindowBackground : public QWidget {
    Q_OBJECT
public:
    static constexpr double GVInspectorWindowEdgeRadius = 16;

    explicit GVToolsWindowBackground(QWidget *parent = nullptr);
    ~GVToolsWindowBackground() override;

    bool drawButtonSeparators() const { return drawButtonSeparators_; }
    void setDrawButtonSeparators(bool flag) {
        drawButtonSeparators_ = flag;
        update();
    }
    bool drawStraightCorners() const { return drawStraightCorners_; }
    void setDrawStraightCorners(bool flag) {
        drawStraightCorners_ = flag;
        update();
    }
    bool mouseDownCanMoveWindow() const { return true; }
    // Keeps the parent's size.
    void setFollowsParentSize(bool flag);

    // Inside a document window: whether that window is in full screen. Unset for a floating window.
    std::function<bool()> inFullScreen;

    // The drop hand-offs; without them a drag is refused.
    struct DragDelegate {
        std::function<bool(const QMimeData *)> draggingEntered;
        std::function<bool(const QMimeData *)> performDragOperation;
    };
    void setDragDelegate(DragDelegate delegate) { dragDelegate_ = std::move(delegate); }

    // Whether the backdrop is painted now.
    bool paintsBackdrop() const;
    // How often the view was redisplayed by its notices.
    int redisplays() const { return redisplays_; }

    static QColor toolsWindowBackgroundColor();
    static void toolsWindowBackgroundColorReset();

protected:
    void paintEvent(QPaintEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void redisplay();
    bool drawButtonSeparators_ = false;
    bool drawStraightCorners_ = false;
    bool followsParent_ = false;
    int redisplays_ = 0;
    DragDelegate dragDelegate_;
    std::vector<ns::ScopedObserver> observers_;
};
