#pragma once

#include "cg/BitmapContext.h"
#include "ci/CIContext.h"
#include "ci/CIImage.h"
#include "layers/GVCanvasSurfaceInterface.h"
#include "layers/GVImageAccumulator.h"

#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <functional>
#include <memory>

class GVCanvas;

// The overlay bitmap of the canvas: the size of the visible canvas area in backing pixels, plain
// memory, 8-bit premultiplied with alpha first (32-bit little-endian words, the layout of Qt's
// premultiplied ARGB32), reached as a y-up bitmap context. Selection outlines, guides, handles and
// tool decorations are drawn into it; every frame composites it over the screen image. It grows with
// the window and never shrinks; its bitmap is made lazily. Main thread.
class GVCanvasSurface : public GVCanvasSurfaceInterface {
public:
    static std::unique_ptr<GVCanvasSurface> surfaceWithSize(QSizeF size, const cg::ColorSpaceRef &colorSpace,
                                                            bool io = false);

    // ---- GVCanvasSurfaceInterface ----
    cg::Context &CGContext() override;
    QSizeF size() const override { return size_; }
    cg::ColorSpaceRef colorSpace() const override { return colorSpace_; }

    void setColorSpace(const cg::ColorSpaceRef &colorSpace);
    void setupContext();
    void createContext();
    // True when the surface grew (the bitmap is made again on the next drawing).
    bool reshapeToSize(QSizeF size);
    // The platform locked shared GPU memory here; plain memory needs no lock.
    void lock() {}
    void unlock() {}
    void saveState();
    void restoreState();
    void setBlendMode(cg::BlendMode mode);
    void clear();
    // Clears a rectangle of surface pixels (y up).
    void clearRect(const QRectF &rect);
    QRectF intersectRect(const QRectF &rect) const { return rect.intersected(extent()); }
    QRectF extent() const { return QRectF(QPointF(0, 0), size_); }
    // Clears the rectangle and runs the block with the surface's context current (and clipped to
    // the rectangle); the block answers whether it drew.
    bool drawSCTMRect(const QRectF &rect, const std::function<bool(cg::BitmapContext &)> &block);
    cg::ImageRef CGImage() const;
    // The surface's pixels, cut to drawnBounds(): outside them every pixel is clear, so that a frame
    // compositing the overlay reads and blends only where something was drawn.
    ci::CIImagePtr CIImage();
    // Surface pixels (y up) outside which the surface is clear: the union of the pixels drawSCTMRect
    // left painted and of the rectangles rendered into since it was last cleared; all of it after
    // drawing through CGContext() outside drawSCTMRect, whose reach is not known.
    QRectF drawnBounds() const { return drawnBounds_; }
    void discardCaches() { lastImage_.reset(); }
    ci::CIContextPtr cicontext() const;
    void setCIContext(const ci::CIContextPtr &context) { cicontext_ = context; }
    // Composites the image (scaled canvas coordinates) over the surface's content in the rectangle.
    void compositeImage(const ci::CIImagePtr &image, const QRectF &dirtyRect);
    // Renders the image into the surface pixels of the rectangle, replacing them.
    void setImageIgnoringTranslation(const ci::CIImagePtr &image, const QRectF &dirtyRect);
    // A Qt image over the bitmap memory (no copy; valid until the next drawing); null before any.
    QImage qImage() const;

    const cg::BitmapContextRef &context() const { return context_; }
    bool isClear() const { return isClear_; }
    void setIsClear(bool clear) {
        isClear_ = clear;
        drawnBounds_ = clear ? QRectF() : extent();
    }
    std::weak_ptr<GVImageAccumulatorContextProvider> contextProvider() const { return contextProvider_; }
    void setContextProvider(const std::weak_ptr<GVImageAccumulatorContextProvider> &provider) {
        contextProvider_ = provider;
    }
    QPointF frameCanvasOffset() const { return frameCanvasOffset_; }
    void setFrameCanvasOffset(QPointF offset) { frameCanvasOffset_ = offset; }
    int clearCacheCount() const { return clearCacheCount_; }
    void setClearCacheCount(int count) { clearCacheCount_ = count; }
    bool ioSurfaceBacked() const { return false; }

private:
    GVCanvasSurface() = default;
    // The smallest rectangle of whole surface pixels holding every pixel of `rect` that is not clear.
    QRectF paintedBoundsIn(const QRectF &rect) const;
    QSizeF size_;
    cg::ColorSpaceRef colorSpace_;
    cg::BitmapContextRef context_;
    ci::CIContextPtr cicontext_;
    ci::CIImagePtr lastImage_;
    std::weak_ptr<GVImageAccumulatorContextProvider> contextProvider_;
    bool isClear_ = true;
    QRectF drawnBounds_;
    int drawing_ = 0;
    QPointF frameCanvasOffset_;
    int clearCacheCount_ = 0;
};

// A drawing handler on the overlay, for a while or until removed. Its canvas update rectangle is
// marked for overlay redraw when it is added or removed and after every pass in which it drew.
class GVCanvasSurfaceOrnament : public std::enable_shared_from_this<GVCanvasSurfaceOrnament> {
public:
    virtual ~GVCanvasSurfaceOrnament() = default;
    using DrawingHandler = std::function<bool(const QRectF &rect, GVCanvas *canvas, GVCanvasSurface &surface,
                                              GVCanvasSurfaceOrnament &)>;
    static std::shared_ptr<GVCanvasSurfaceOrnament> ornamentWithDrawingHandler(DrawingHandler handler);
    // Added to the canvas at once; removed after `seconds`, and the canvas then redraws.
    static std::shared_ptr<GVCanvasSurfaceOrnament>
    autoAddOrnamentWithDrawingHandler(DrawingHandler handler, double seconds, GVCanvas *canvas);
    bool drawRect(const QRectF &rect, GVCanvasSurface &surface, GVCanvas *canvas);

    QRectF canvasUpdateRect() const { return canvasUpdateRect_; }
    void setCanvasUpdateRect(const QRectF &rect) { canvasUpdateRect_ = rect; }
    QRectF drewRect() const { return drewRect_; }
    void setDrewRect(const QRectF &rect) { drewRect_ = rect; }
    double fps() const { return fps_; }
    void setFps(double fps) { fps_ = fps; }
    double t() const { return t_; }
    void setT(double t) { t_ = t; }
    GVCanvas *canvas() const;
    void setCanvas(GVCanvas *canvas);
    const DrawingHandler &drawingHandler() const { return handler_; }
    void setDrawingHandler(DrawingHandler handler) { handler_ = std::move(handler); }

private:
    DrawingHandler handler_;
    QRectF canvasUpdateRect_;
    QRectF drewRect_;
    double fps_ = 0, t_ = 0;
    std::weak_ptr<GVCanvas> canvas_;
};
