#pragma once

#include "canvas/GVCIMTKView.h"
#include "canvas/GVCanvas.h"
#include "cg/ColorSpace.h"
#include "ci/CIContext.h"
#include "ci/CIFilter.h"
#include "ci/CIImage.h"
#include "ns/NotificationCenter.h"

#include <QPointer>
#include <QWidget>
#include <memory>
#include <vector>

class GVImageAccumulator;
class GVMicroCanvasPaletteView;

// Told after every blit of the navigator's miniature into its 8-bit accumulator.
class GVMicroCanvasPaletteViewBlitDelegate {
public:
    virtual ~GVMicroCanvasPaletteViewBlitDelegate() = default;
    virtual void
    microCanvasPaletteView(GVMicroCanvasPaletteView *view,
                           const std::shared_ptr<GVImageAccumulator> &didBlitImageToAccumulator) = 0;
};

// The navigator: the whole image of the mirrored canvas's document as large as fits, with a
// black-and-white frame around the part the canvas shows. A click outside the frame recentres the
// canvas there; a drag scrolls it. The miniature is rendered once per change of the document's
// pixels into an 8-bit accumulator; every other frame (scrolling, zooming) reuses it. Draws through
// its GVCIMTKView on request only. Geometry in backing pixels, y up, unless noted. Main thread.
class GVMicroCanvasPaletteView : public QWidget, public GVCIMTKViewDrawDelegate {
    Q_OBJECT
public:
    explicit GVMicroCanvasPaletteView(QWidget *parent = nullptr);
    ~GVMicroCanvasPaletteView() override;

    GVCanvas *canvas() const { return canvas_; }
    void setMirrorCanvas(GVCanvas *canvas);
    GVCIMTKView *metalView() const { return metalView_; }
    void setupRenderingView();

    // backing size ÷ canvas size, the smaller of the two sides; 1 without a document.
    double scale() const;
    // The miniature's rectangle: the canvas bounds × scale, centred, whole pixels.
    QRectF miniatureRect() const;
    // The part the canvas shows, in view points (y up), cut to the miniature.
    QRectF currentPortFrame() const;
    double hiDPI() const;

    void changeColorProfile(const cg::ColorSpaceRef &space);
    void canvasDidChangeViewNotification();
    void canvasDidChangeBitsNotification(const ns::Notification &note);
    void canvasDidChange();
    void setNeedsDisplay();
    void viewDidChangeBackingProperties();

    GVMicroCanvasPaletteViewBlitDelegate *blitDelegate() const { return blitDelegate_; }
    void setBlitDelegate(GVMicroCanvasPaletteViewBlitDelegate *delegate) { blitDelegate_ = delegate; }
    std::shared_ptr<GVImageAccumulator> blitAccumulator() const { return blitAccumulator_; }
    ci::CIImagePtr blitImageForHistogram() const { return blitImageForHistogram_; }
    // 0 idle, 1 while a navigation drag is tracked.
    quint64 changeState() const { return changeState_; }
    // How often the miniature was rendered (not reused): for tests and the benchmark.
    quint64 renderCount() const { return renderCount_; }
    // The last frame drawn (backing pixels, rows top first).
    const QImage &lastFrame() const;
    bool acceptsFirstMouse() const { return true; }

    void drawInGVCIMTKView(GVCIMTKView *view, const QRectF &updateRect) override;
    void resetCursorRects();

    // The navigation drag, one event at a time: press (from mouseDown), drag moves, and the release
    // of the mouse or of a key, which ends it. The press, move and release handlers feed it; a tracking
    // loop can feed it the same events.
    void beginTrackingNavigationChangeWithEvent(QPointF globalPosition);
    // False once the event ended the drag.
    bool trackNavigationEvent(QEvent *event);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void mouseDown(QMouseEvent *event);
    void endTracking();
    ci::CIContextPtr drawingContext();
    ci::CIImagePtr compositeImage(double scale) const;
    ci::CIImagePtr placeholderImage() const;

    QPointer<GVCanvas> canvas_;
    QPointer<GVCIMTKView> metalView_;
    std::vector<ns::ScopedObserver> observers_;
    cg::ColorSpaceRef screenColorSpace_;
    cg::ColorSpaceRef metalColorSpace_;
    ci::CIContextPtr ownContext_;
    quint64 changeState_ = 0;
    quint64 renderCount_ = 0;
    std::shared_ptr<GVImageAccumulator> blitAccumulator_;
    GVMicroCanvasPaletteViewBlitDelegate *blitDelegate_ = nullptr;
    ci::CIImagePtr blitImageForHistogram_;
    ci::CIFilterPtr backgroundCheckerFilter_;
    QPointF lastGlobal_;
    double lastHiDPI_ = 0;
};
