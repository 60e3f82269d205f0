#pragma once

#include <QAbstractScrollArea>
#include <QPointer>
#include <QSplitter>
#include <QTimer>

// What a scroll view tells its resize delegate (each call optional: the defaults do nothing).
class GVScrollViewResizeDelegate {
public:
    virtual ~GVScrollViewResizeDelegate() = default;
    virtual void updateRulerPositions() {}
    virtual void viewDidScroll() {}
    virtual void scrollViewDidSetFrame() {}
    virtual void scrollViewWillStartLiveResize() {}
    virtual void scrollViewDidEndLiveResize() {}
    // Only the canvas's scroll view: around a frame change outside a live resize.
    virtual void saveLastKnownCanvasCenterPointRelativeToWindow() {}
    virtual void moveLastKnownCanvasCenterPointRelativeToWindowBack() {}
};

// The clip view: the scroll view's viewport. It keeps no state; the scroll view holds the origin.
class GVCanvasClipView : public QWidget {
    Q_OBJECT
public:
    explicit GVCanvasClipView(QWidget *parent = nullptr);
};

// The scroll view of the canvas. Its document view is far larger than any widget can be, so the
// document view's size is virtual (setDocumentSize, in points) and the clip origin — the visible
// rectangle's lower-left corner in the document view's y-up points — is the scroll bars' position.
// The document view widget itself fills the viewport. Rulers take their place as viewport margins.
// Resize events come in bursts while the user drags the window's edge: the first one of a burst starts
// a live resize, 0.25 s without one ends it. Main thread.
class GVCanvasScrollView : public QAbstractScrollArea {
    Q_OBJECT
public:
    // Legacy scrollers always take their space; overlay scrollers take none (and are hidden here).
    enum class ScrollerStyle { Legacy, Overlay };

    explicit GVCanvasScrollView(QWidget *parent = nullptr);
    ~GVCanvasScrollView() override;

    // The document view fills the viewport; the scroll view owns it. Null detaches it (not deleted).
    void setDocumentView(QWidget *view);
    QWidget *documentView() const { return documentView_; }
    void setResizeDelegate(GVScrollViewResizeDelegate *delegate) { resizeDelegate_ = delegate; }
    GVScrollViewResizeDelegate *resizeDelegate() const { return resizeDelegate_; }

    // The document view's size in points; the clip origin stays within it.
    void setDocumentSize(QSizeF size);
    QSizeF documentSize() const { return documentSize_; }
    // The lower-left corner of the visible rectangle in document view points (y up).
    QPointF clipOrigin() const { return clipOrigin_; }
    // Scrolls the clip view to the point (kept inside the document view); tells the delegate.
    void scrollClipViewToPoint(QPointF origin);
    // (clip origin, viewport size): the part of the document view that shows.
    QRectF documentVisibleRect() const;
    // The viewport's size in points.
    QSizeF contentSize() const;
    // The colour of the canvas area behind the document view: the canvas background colour of the
    // current appearance. The palette's Window colour is left to the scroll bars' corner, which
    // matches the window's controls.
    QColor backgroundColor() const;

    void setScrollerStyle(ScrollerStyle style);
    ScrollerStyle scrollerStyle() const { return scrollerStyle_; }
    // The scrollers' thickness when they take space, else 0.
    double verticalScrollerWidth() const;
    double horizontalScrollerHeight() const;
    bool hasHorizontalScroller() const { return true; }

    // Rulers: shown ones take rulerThickness() points along the top and left edges.
    bool rulersVisible() const { return rulersVisible_; }
    void setRulersVisible(bool visible);
    static double rulerThickness() { return 16; }
    double horizontalRulerHeight() const { return rulersVisible_ ? rulerThickness() : 0; }
    double verticalRulerWidth() const { return rulersVisible_ ? rulerThickness() : 0; }

    bool inLiveResize() const { return inLiveResize_; }
    // Ends a live resize at once (tests, and a window about to close).
    void endLiveResizeNow();

signals:
    void clipViewDidScroll();

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void wheelEvent(QWheelEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool viewportEvent(QEvent *event) override;

private:
    void syncScrollBars();
    void updateFrameColor();
    void reflectScrolledClipView();
    void layoutDocumentView();
    QPointF clampedOrigin(QPointF origin) const;

    QPointer<QWidget> documentView_;
    GVScrollViewResizeDelegate *resizeDelegate_ = nullptr;
    QSizeF documentSize_;
    QPointF clipOrigin_;
    ScrollerStyle scrollerStyle_ = ScrollerStyle::Legacy;
    bool rulersVisible_ = false;
    bool inLiveResize_ = false;
    bool startingLiveResize_ = false;
    bool syncing_ = false;
    bool forwardingWheel_ = false;
    QTimer liveResizeTimer_;
};

// The split view around the canvas: a 1-point divider when the panes sit side by side. In the
// classic window layout ("canvasLayout" 0) a divider between side-by-side panes stops 32 points above
// the bottom, leaving the window's bottom bar undivided.
class GVSplitView : public QSplitter {
    Q_OBJECT
public:
    explicit GVSplitView(Qt::Orientation orientation, QWidget *parent = nullptr);
    // The part of a divider that is drawn, in the divider's own coordinates.
    QRect dividerDrawingRect(const QRect &dividerRect) const;

protected:
    QSplitterHandle *createHandle() override;
};
