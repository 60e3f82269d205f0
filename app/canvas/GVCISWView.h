#pragma once

#include "ci/CIContext.h"

#include <QImage>
#include <QRegion>
#include <QVariantMap>
#include <QWidget>
#include <vector>

class GVCISWView;

// The object a rendering view asks for each frame.
class GVCISWViewDrawDelegate {
public:
    virtual ~GVCISWViewDrawDelegate() = default;
    // Draw the update rectangle (the view's points, y up from its lower-left corner) into the
    // view's frame image; false when nothing was drawn (the image keeps its previous pixels).
    virtual bool drawInCISWView(GVCISWView *view, const QRectF &updateRect) = 0;
    // The same for several update rectangles of one frame (disjoint; the view's points, y up), so
    // that a change in two places draws those two places rather than everything between them. By
    // default their bounding rectangle is drawn.
    virtual bool drawInCISWView(GVCISWView *view, const std::vector<QRectF> &updateRects);
};

// The raster rendering view: a widget that keeps the last frame in an image of its size at the
// window's device pixel ratio (8-bit premultiplied, sRGB, the window's colour space). Its paint event
// asks the draw delegate to draw the update rectangle into that image and then shows it; a frame the
// delegate skips shows the previous pixels. Mouse events pass through to the view below. Main thread.
class GVCISWView : public QWidget {
    Q_OBJECT
public:
    explicit GVCISWView(QWidget *parent = nullptr);

    void setDrawDelegate(GVCISWViewDrawDelegate *delegate) { drawDelegate_ = delegate; }
    GVCISWViewDrawDelegate *drawDelegate() const { return drawDelegate_; }
    // The image engine's context of the view (made from the context options on first use).
    ci::CIContextPtr context();
    QVariantMap contextOptions() const { return contextOptions_; }
    void setContextOptions(const QVariantMap &options);
    // The frame image: the view's size × devicePixelRatio, pixel (0, 0) its top-left corner.
    QImage &frameImage();
    double devicePixelRatioOfFrame() const { return backingScale_; }
    // The backing scale the frame image is made at (the canvas's retinaScale).
    void setBackingScale(double scale) { backingScale_ = scale > 0 ? scale : 1; }
    // Marks a rectangle of the view's points (y up) for the next frame.
    void setNeedsDisplayInRect(const QRectF &rect);
    // Draws the update rectangle now (without a paint event); what the paint event does first. While
    // the frame image is blank the whole view is asked for, whatever the rectangle.
    bool drawNow(const QRectF &updateRect);
    // The same for an update region of the widget's coordinates (y down, as Qt's paint events give
    // it): its rectangles are drawn one by one when they cover clearly less than their bounding
    // rectangle, otherwise the bounding rectangle is.
    bool drawNow(const QRegion &region);
    // The area marked since the last frame (the widget's coordinates, y down); what the next paint
    // event draws.
    const QRegion &pendingRegion() const { return pending_; }
    // True from the moment the frame image is made (first show, every resize, a new pixel ratio) until
    // the delegate has drawn a frame into it: its pixels are no picture yet.
    bool frameIsBlank() const { return frameIsBlank_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    GVCISWViewDrawDelegate *drawDelegate_ = nullptr;
    ci::CIContextPtr context_;
    QVariantMap contextOptions_;
    QImage frame_;
    QRegion pending_;
    bool frameIsBlank_ = true;
    double backingScale_ = 1;
};
