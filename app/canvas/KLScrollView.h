#pragma once

#include <QAbstractScrollArea>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QTimer>

// Told by a scroll view of scrolling, frame changes and live resizes.
class KLScrollViewDelegate {
public:
    virtual ~KLScrollViewDelegate() = default;
    virtual void viewDidScroll() {}
    virtual void scrollViewDidSetFrame(const QRectF &frame) { Q_UNUSED(frame); }
    virtual void scrollViewWillStartLiveResize() {}
    virtual void scrollViewDidEndLiveResize() {}
};

// A scroll view whose document view keeps a virtual frame (points, y up) instead of being a widget as
// large as its content: the scroll bars' position is the clip view's origin in the document's
// coordinates, and the viewport is the visible rectangle. The document widget fills the viewport.
// The scroll bars always take their space. A live resize starts with the first resize of a burst and
// ends 0.25 s after the last one. Main thread.
class KLScrollView : public QAbstractScrollArea {
public:
    explicit KLScrollView(QWidget *parent = nullptr);
    // Deletes the document view first, so that it never sees a half-destroyed scroll view.
    ~KLScrollView() override;

    // The widget filling the viewport, and who hears of scrolling and resizing (either may be null).
    void setDocumentView(QWidget *view);
    QWidget *documentView() const { return documentView_; }
    void setResizeDelegate(KLScrollViewDelegate *delegate) { delegate_ = delegate; }

    // The document view's frame (points, y up); the scroll bars follow it.
    QRectF documentFrame() const { return documentFrame_; }
    void setDocumentFrame(const QRectF &frame);
    // The visible part of the document: the clip origin and the viewport's size.
    QRectF documentVisibleRect() const;
    QPointF clipOrigin() const { return clipOrigin_; }
    // Moves the clip origin (kept inside the document frame) and tells the delegate.
    void scrollClipViewToPoint(const QPointF &origin);

    bool rulersVisible() const { return rulersVisible_; }
    void setRulersVisible(bool visible) { rulersVisible_ = visible; }
    bool hasScrollersShown() const;
    bool inLiveResize() const { return inLiveResize_; }

protected:
    void scrollContentsBy(int dx, int dy) override;
    void resizeEvent(QResizeEvent *event) override;
    bool viewportEvent(QEvent *event) override;

private:
    void updateScrollBars();
    void readScrollBars();

    QPointer<QWidget> documentView_;
    KLScrollViewDelegate *delegate_ = nullptr;
    QRectF documentFrame_;
    QPointF clipOrigin_;
    bool rulersVisible_ = false;
    bool inLiveResize_ = false;
    bool updatingBars_ = false;
    QTimer liveResizeEnd_;
};
