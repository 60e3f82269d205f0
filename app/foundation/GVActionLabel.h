#pragma once

#include "ns/TextField.h"

#include <QCursor>
#include <QPointer>
#include <functional>
#include <optional>

// A live caption beside a palette field: a click (of the trigger count) sends its action, a double
// click its double action, a press-drag scrubs a value through the value-drag handler, and the caption
// of a titleless palette can drag its window. Works on the first click in an inactive window. The
// press-drag-release is handled as press, move and release with the phases of a tracking loop.
// Main thread.
class GVActionLabel : public ns::TextField {
    Q_OBJECT
public:
    // The label, the pointer's offset from the press (window coordinates, y up) and the phase: 0 at
    // the press (offset zero), 1 for each drag, 2 at the release.
    using ValueDragHandler = std::function<void(GVActionLabel *label, QPointF offset, int phase)>;

    explicit GVActionLabel(QWidget *parent = nullptr);

    // What loading from an interface file sets: a trigger count of 2.
    virtual void awakeFromNib() { clickCountToTrigger = 2; }

    // The click count of the press that sends the action; negative sends on every press.
    qint64 clickCountToTrigger = 0;
    // Sent instead of the action on a double click when the trigger count is 2.
    QString doubleAction;
    // Presses that do not trigger go to the parent widget.
    bool passesSingleClicks = false;
    // After the click handling, the press drags the window.
    bool mouseDownMovesWindow = false;

    ValueDragHandler valueDragHandler() const { return valueDragHandler_; }
    void setValueDragHandler(ValueDragHandler handler);
    // Unset means the left-right resize cursor.
    std::optional<QCursor> valueDragCursor() const { return valueDragCursor_; }
    void setValueDragCursor(std::optional<QCursor> cursor);
    QWidget *slideAlongControl() const { return slideAlongControl_; }
    void setSlideAlongControl(QWidget *control) { slideAlongControl_ = control; }

    bool acceptsFirstMouse() const { return true; }
    void resetCursorRects();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void mouseDown(QMouseEvent *event, int clickCount);
    void beginMovingWindowWithEvent(QMouseEvent *event);
    QPointF offsetFromPress(const QMouseEvent *event) const;

    ValueDragHandler valueDragHandler_;
    std::optional<QCursor> valueDragCursor_;
    QPointer<QWidget> slideAlongControl_;
    enum class Tracking { None, Scrub, MoveWindow } tracking_ = Tracking::None;
    QPointF pressGlobal_;
    QPointF lastOffset_;
    QPointF windowPrevious_;
};

// The caption triggered by a single click.
class GVSingleClickActionLabel : public GVActionLabel {
    Q_OBJECT
public:
    using GVActionLabel::GVActionLabel;
    void awakeFromNib() override { clickCountToTrigger = 1; }
};
