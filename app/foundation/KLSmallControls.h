#pragma once

#include "ns/Button.h"
#include "ns/PopUpButton.h"
#include "ns/TextField.h"

#include <QTextBrowser>
#include <QWidget>

// A borderless, see-through window that can become the active window and is moved by dragging its
// background. Whatever style it is asked for, it has no title bar. Main thread.
class KLTransparentWindow : public QWidget {
    Q_OBJECT
public:
    // Window styles a caller may ask for; all are ignored.
    enum StyleMask : quint64 { Borderless = 0, Titled = 1 << 0, Closable = 1 << 1, Resizable = 1 << 3 };

    KLTransparentWindow(const QRect &contentRect, quint64 styleMask, QWidget *parent = nullptr);
    bool canBecomeKeyWindow() const { return true; }
    bool isMovableByWindowBackground() const { return true; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    bool dragging_ = false;
    QPointF dragStart_;
};

// The text-field cell that centres one line of text vertically in a taller field. Editing starts
// where the text is drawn: the rectangle is centred once, not again by the editing machinery. With
// `topAlign` it is the plain cell.
class KLVerticallyCenteredTextFieldCell : public ns::TextFieldCell {
public:
    bool topAlign = false;
    QRectF drawingRectForBounds(const QRectF &bounds) const override;
    QRectF editWithFrame(const QRectF &frame) override;
    QRectF selectWithFrame(const QRectF &frame) override;

private:
    QRectF startEditing(const QRectF &frame);
    bool isEditingOrSelecting_ = false;
};

// A pop-up button that shows its title without the selected item's image: the title takes the place
// where the image would stand (its width + 4 further left). The open menu keeps the images.
class KLNoImageAtRestPopUpButton : public ns::PopUpButton {
    Q_OBJECT
public:
    using ns::PopUpButton::PopUpButton;
    // The platform's title rectangle for the bounds.
    QRectF titleRectForBounds(const QRectF &bounds) const;
    // Where the title is drawn.
    QRectF drawnTitleRect() const;

protected:
    void paintEvent(QPaintEvent *event) override;
};

// The HTML view of the news and what's-new windows. The page itself never scrolls: the wheel goes to
// the views around it, and is dropped while Alt is held.
class GVNonScrollingWebView : public QTextBrowser {
    Q_OBJECT
public:
    using QTextBrowser::QTextBrowser;

protected:
    void wheelEvent(QWheelEvent *event) override;
};

// A round close button that shows only a dark cross at rest; hovering adds a grey disc (darker while
// pressed) and turns the cross white.
class GVCloseButton : public ns::Button {
    Q_OBJECT
public:
    explicit GVCloseButton(QWidget *parent = nullptr);
    bool mouseInside() const { return mouseInside_; }
    bool mouseDown() const { return mouseDown_; }
    void mouseEntered();
    void mouseExited();

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    bool mouseInside_ = false;
    bool mouseDown_ = false;
};
