#pragma once

#include <QPointer>
#include <QPushButton>
#include <QWidget>

#include <QLabel>

// The root view of every option palette: forwards appearance changes to its palette delegate, and
// can swallow presses on its empty area. Main thread.
class GVToolPaletteView : public QWidget {
    Q_OBJECT
public:
    explicit GVToolPaletteView(QWidget *parent = nullptr);

    QLabel *paletteTitle() const { return paletteTitle_; }
    void setPaletteTitle(QLabel *title) { paletteTitle_ = title; }
    QObject *paletteDelegate() const { return paletteDelegate_; }
    void setPaletteDelegate(QObject *delegate) { paletteDelegate_ = delegate; }
    bool shouldSwallowMouseDown() const { return shouldSwallowMouseDown_; }
    void setShouldSwallowMouseDown(bool flag) { shouldSwallowMouseDown_ = flag; }

protected:
    void changeEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    QPointer<QLabel> paletteTitle_;
    QPointer<QObject> paletteDelegate_;
    bool shouldSwallowMouseDown_ = false;
};

// A section view inside a palette; no behaviour of its own.
class GVToolPaletteSubView : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
};

// A rounded container that shows one view at a time: switched at once, by a cross-fade or by a
// vertical slide. Main thread.
class GVToolPaletteSwipeView : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

    // Replaces the shown view at once.
    void setView(QWidget *view);
    // Cross-fade of 0.1 s; returns when it ends. Nothing when the view is shown already.
    void fadeInView(QWidget *view);
    // Slide of 0.1 s: direction 1 brings the view in from one height above, -1 from below; the old
    // view stays in the container out of sight.
    void slideView(QWidget *view, int direction);
    void showView(QWidget *view, int /*direction*/) { setView(view); }
    QWidget *currentFocusedView() const { return focused_; }
    QWidget *unretainedFocusedView() const { return focused_; }
    void setUnretainedFocusedView(QWidget *view) { focused_ = view; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPointer<QWidget> focused_;
};

// A tab-like button of a swipe view: the buttons of one parent behave as one choice, the chosen one
// drawn as a tab that opens to the right.
class GVToolPaletteSwipeViewButton : public QPushButton {
    Q_OBJECT
public:
    explicit GVToolPaletteSwipeViewButton(QWidget *parent = nullptr);
    bool isSelected() const { return selected_; }
    void setSelected(bool selected);
    // The tab outline: open on the right side.
    static QPainterPath outlinePathWithBounds(QRectF r, double radius);

protected:
    void paintEvent(QPaintEvent *event) override;
    void nextCheckState() override;

private:
    bool selected_ = false;
};
