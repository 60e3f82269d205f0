#pragma once

#include <QColor>
#include <QFont>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QWidget>

// What a view over which pop-up messages are placed may answer: the part of it that is free for
// content (the canvas leaves out its rulers and floating palettes), in the view's own widget
// coordinates. Views that do not answer it use their visible part.
class KLUsableViewRectProvider {
public:
    virtual ~KLUsableViewRectProvider() = default;
    virtual QRectF usableViewRectInWidget() const = 0;
};

// The colours and text of the message and cursor bubbles, for the current appearance.
QColor GVBubbleFillColor();
QColor GVBubbleOutlineColor();
QColor GVBubbleTextColor();
// The system font at 12 points.
QFont GVBubbleFont();

// Where a message goes over a view: the view's usable rectangle when it answers one, else the part of
// it its ancestors leave visible, in the view's widget coordinates.
QRectF KLPopMessageAreaInView(const QWidget *view);
// The top-left corner of a message window of the size over an area (both in global coordinates):
// centred horizontally, 40 points below the area's top.
QPoint KLPopMessageOrigin(const QRectF &globalArea, const QSize &windowSize);

// How long a canvas notification of a kind stays fully visible before it fades: 1.2 s for kinds 2
// and 3, 3.0 s for kind 4, 0.5 s for every other kind.
double GVPopMessageDelayForKind(int kind);

// The content of a message window: the bubble with the message, widened by up to 40 points as the
// animation step goes from 0 to 1. Not hit by the mouse: clicks go through to the window below.
class KLPopMessageWindowView : public QWidget {
    Q_OBJECT
public:
    explicit KLPopMessageWindowView(QWidget *parent = nullptr);

    QString message;
    double delay = 0;
    double animationStep = 0;
    QPointer<QWidget> placedAboveView;

    // The message's size with the bubble's font, each side rounded up (computed on the first call).
    QSizeF calculatedMessageSize();
    // The rectangle of the bubble, centred in the view (widget coordinates).
    QRectF bubbleRect();
    // Fades the window out over the duration, then removes it.
    void startFadeWithDuration(double seconds);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QSizeF messageSize_;
    bool sized_ = false;
};

// A short message in a bubble over a view, shown for a moment and faded out. A frameless tool window
// that takes no input, kept above its parent window; the parent owns it until it is removed.
class KLPopMessageWindow : public QWidget {
    Q_OBJECT
public:
    // Shows the message over the view (centred, 40 points below the top of its usable area) as a
    // child of the parent window; after `delay` seconds of the interface animation clock it fades
    // out over 0.2 s. Any earlier message of the parent is removed at once. The parent owns the
    // answered window, which deletes itself once removed: keep it in a QPointer.
    static KLPopMessageWindow *showPopMessage(const QString &message, QWidget *inWindow, QWidget *forView,
                                              double delay);

    // Hides the window, detaches it from its parent and deletes it later.
    void dismissIfVisible();
    // Places the window over its view again; nothing when the view or its window is gone.
    void centerInParent();

    KLPopMessageWindowView *messageView() const { return view_; }
    QWidget *viewToCenterOn() const { return viewToCenterOn_; }

private:
    explicit KLPopMessageWindow(QWidget *parent);
    KLPopMessageWindowView *view_ = nullptr;
    QPointer<QWidget> viewToCenterOn_;
};
