#pragma once

#include "canvas/KLScrollView.h"
#include "ci/CIFilter.h"
#include "ci/CIImage.h"
#include "foundation/KLDoubleActionSlider.h"
#include "ns/ValueTransformer.h"

#include <QPointer>
#include <QWidget>
#include <optional>

class KLCICanvas;
namespace ns {
class Button;
}
class QLabel;

// The optional questions a zoomable image view asks its owner; each default answers nothing.
class KLCICanvasDelegate {
public:
    virtual ~KLCICanvasDelegate() = default;
    // The image bounds in pixels.
    virtual std::optional<QRectF> pixelBoundsForCICanvas(KLCICanvas *) { return std::nullopt; }
    // A custom scaled image; null falls back to the built-in scaling.
    virtual ci::CIImagePtr scaleImage(const ci::CIImagePtr &, double, KLCICanvas *) { return nullptr; }
    virtual QVariantMap contextOptionsForCICanvas(KLCICanvas *) { return {}; }
    virtual bool interpretKeyDownEvent(QKeyEvent *, KLCICanvas *) { return false; }
    virtual void CICanvasMouseDown(KLCICanvas *, QMouseEvent *) {}
};

// The rendering view of the image view: a raster widget covering exactly the visible rectangle. Its
// paint event hands the update rectangle to the draw delegate, which paints the frame.
class KLMetalCIView : public QWidget {
public:
    // Paints one frame of the view with the rectangle marked since the last frame (backing pixels).
    using DrawDelegate =
        std::function<void(KLMetalCIView *view, const QRectF &updateRect, QPainter &painter)>;

    explicit KLMetalCIView(QWidget *parent = nullptr);
    void setDrawDelegate(DrawDelegate delegate) { drawDelegate_ = std::move(delegate); }
    // Marks a rectangle (widget coordinates, made integral) for the next frame.
    void setNeedsDisplayInRect(const QRectF &rect);
    void setNeedsDisplay();
    // The marked rectangle; width −1 when nothing is marked.
    QRectF currentUpdateRect() const { return currentUpdateRect_; }
    void resetDisplayRect() { currentUpdateRect_ = QRectF(0, 0, -1, 0); }
    bool acceptsFirstMouse() const { return true; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    DrawDelegate drawDelegate_;
    QRectF currentUpdateRect_{0, 0, -1, 0};
};

// A small self-contained image viewer: one image, zoomed and scrolled inside a KLScrollView, over a
// checkerboard and a neutral backdrop. The view keeps a virtual frame in the scroll view (points, y
// up) and fills the scroll view's viewport; image coordinates are pixels of the image, y up. Main
// thread.
class KLCICanvas : public QWidget, public KLScrollViewDelegate, public KLDoubleActionSliderDelegate {
    Q_OBJECT
    Q_PROPERTY(double scale READ scale WRITE setScale NOTIFY scaleChanged)
    Q_PROPERTY(QString scaleFactor READ scaleFactor NOTIFY scaleFactorChanged)
public:
    // Makes the view the document view of the scroll view: scale 1, border on, label "100%".
    explicit KLCICanvas(KLScrollView *scrollView);
    ~KLCICanvas() override;

    KLScrollView *scrollView() const { return scrollView_; }
    void setDelegate(KLCICanvasDelegate *delegate) { delegate_ = delegate; }
    KLMetalCIView *metalView() const { return metalView_; }

    // ---- image
    void drawImage(const ci::CIImagePtr &image);
    virtual ci::CIImagePtr currentImage() const { return imageToDraw_; }
    void setColorProfile(const cg::ColorSpaceRef &space);
    virtual cg::ColorSpaceRef currentColorProfile() const;
    void setBitsPerComponent(quint64 bits) { bitsPerComponent_ = bits; }
    quint64 bitsPerComponent() const { return bitsPerComponent_; }
    void setGutterImage(const ci::CIImagePtr &image);
    void setDrawsBorder(bool draws);
    bool drawsBorder() const { return drawsBorder_; }
    void setHideImage(bool hide);
    bool hideImage() const { return hideImage_; }
    void setHasOverscroll(bool overscroll);
    bool hasOverscroll() const { return hasOverscroll_; }

    // ---- zoom
    double scale() const { return scale_; }
    QString scaleFactor() const { return scaleFactor_; }
    void setScale(double scale) { setScale(scale, true); }
    void setScale(double scale, bool changeGeometry);
    Q_INVOKABLE void zoomIn(QObject *sender = nullptr) { scaleUpAStep(sender); }
    Q_INVOKABLE void zoomOut(QObject *sender = nullptr) { scaleDownAStep(sender); }
    Q_INVOKABLE void scaleUpAStep(QObject *sender = nullptr);
    Q_INVOKABLE void scaleDownAStep(QObject *sender = nullptr);
    Q_INVOKABLE void zoomToFit(QObject *sender = nullptr) { scaleToFit(sender); }
    Q_INVOKABLE void scaleToFit(QObject *sender = nullptr);
    Q_INVOKABLE void scaleDownToFit(QObject *sender = nullptr);
    Q_INVOKABLE void scaleToActual(QObject *sender = nullptr) { takeScaleFrom(1.0); }
    void scaleToTag(qint64 tag);
    // The value becomes the scale; the image is centred when the value is the scale already.
    void takeScaleFrom(double value);
    double zoomToFitScale() const;

    // ---- scrolling
    void centerImage();
    void scrollCanvasToCenterPoint(const QPointF &imagePoint);
    void scrollCanvasPoint(const QPointF &imagePoint, const QPointF &toViewPoint);
    void scrollPointToUnderCursor(const QPointF &imagePoint);
    void scrollCanvasByDelta(const QPointF &imageDelta);
    void scrollViewByDelta(const QPointF &viewDelta);

    // ---- coordinates (view: points of the virtual frame, y up)
    QRectF canvasBoundsPX() const;
    QRectF frameRect() const { return frame_; }
    QPointF centerImageOffsetInPx() const { return centerImageOffsetInPx_; }
    QPointF translateViewPointToCanvas(const QPointF &viewPoint) const;
    QPointF translateCanvasPointToView(const QPointF &imagePoint) const;
    QRectF translateCanvasRectToView(const QRectF &imageRect) const;
    // A widget position (Qt coordinates of this widget) in view coordinates.
    QPointF viewPointFromWidget(const QPointF &widgetPoint) const;
    QPointF canvasLocationWithoutEvent() const;
    QPointF canvasLocationFromWidgetPoint(const QPointF &widgetPoint) const {
        return translateViewPointToCanvas(viewPointFromWidget(widgetPoint));
    }
    // Rounded to the nearest integers, ties to even.
    QPointF canvasLocationFromWidgetPointRounded(const QPointF &widgetPoint) const;
    QPointF lastCanvasCenteredPoint() const { return lastCanvasCenteredPoint_; }

    // ---- controls
    // The buttons step the scale; the slider (range −1 … 1) and the label follow "scale" and
    // "scaleFactor" through bindings; a double-action slider zooms about a fixed centre.
    void connectToZoomSlider(ns::Slider *slider, QLabel *label, ns::Button *zoomOutButton,
                             ns::Button *zoomInButton);
    void doubleActionSliderDidStartMouseDown(KLDoubleActionSlider *slider) override;
    void doubleActionSliderWillEndMouseDown(KLDoubleActionSlider *slider) override;
    void showNotificationWithString(const QString &text);

    // ---- scroll view
    void viewDidScroll() override { updateFrame(); }
    void scrollViewDidSetFrame(const QRectF &) override { updateFrame(); }
    void scrollViewWillStartLiveResize() override;
    void scrollViewDidEndLiveResize() override { updateFrame(); }

    // ---- input (the parts a subclass may replace)
    virtual bool mouseDownInCanvas(QMouseEvent *event);
    virtual bool mouseDownInCanvasShouldBeginScrolling(QMouseEvent *) { return !hideImage_; }
    virtual bool interpretKeyDownEvent(QKeyEvent *event);
    virtual bool interpretKeyUpEvent(QKeyEvent *event);
    virtual void resetCursorRects();
    char16_t currentCharDown() const { return currentCharDown_; }
    // The Option-wheel zoom: a vertical delta at a widget position.
    void zoomWithWheelDelta(double deltaY, const QPointF &widgetPoint);
    void magnifyBy(double magnification, const QPointF &widgetPoint);
    void smartMagnify(bool shiftAlone, const QPointF &widgetPoint);

    // ---- drawing
    void updateFrame();
    // Paints the visible rectangle into the painter (the rendering view's delegate call).
    void drawInKLMetalCIView(KLMetalCIView *view, const QRectF &updateRect, QPainter &painter);
    // The picture of the visible rectangle, in backing pixels with (0, 0) at its bottom-left.
    ci::CIImagePtr framePicture();
    ci::CIImagePtr scaleImageForScreen(const ci::CIImagePtr &image);
    virtual ci::CIImagePtr imageWillBlitToScreen(const ci::CIImagePtr &image);
    ci::CIImagePtr canvasGutterImage();
    ci::CIImagePtr canvasCheckeredBackground();
    void assignCanvasCheckerboardColorsToFilter(const ci::CIFilterPtr &filter) const;
    void updateCanvasBackdrop() { backgroundCheckerFilter_.reset(); }
    void setNeedsDisplay();

    // ---- backing
    double backingScale() const;
    void retinaScaleDidChange();
    void viewDidChangeEffectiveAppearance();

signals:
    void scaleChanged(double scale);
    void scaleFactorChanged(const QString &scaleFactor);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    bool event(QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void captureCurrentMouseLocationForMagnify(const QPointF &widgetPoint);
    void bringCapturedPointUnder(const QPointF &widgetPoint);
    void endHandScroll();

    KLScrollView *scrollView_ = nullptr;
    KLMetalCIView *metalView_ = nullptr;
    KLCICanvasDelegate *delegate_ = nullptr;
    bool drawsBorder_ = true;
    bool hasOverscroll_ = false;
    bool hideImage_ = false;
    char16_t currentCharDown_ = 0;
    double scale_ = 1;
    quint64 bitsPerComponent_ = 8;
    QString scaleFactor_ = QStringLiteral("100%");
    ci::CIImagePtr gutterImage_;
    mutable cg::ColorSpaceRef screenColorSpace_;
    cg::ColorSpaceRef contextColorProfile_;
    ci::CIFilterPtr backgroundCheckerFilter_;
    ci::CIImagePtr imageToDraw_;
    double lastMagnifyTime_ = 0;
    double lastRetinaScale_ = 0;
    QRectF frame_;
    QPointF centerImageOffsetInPx_;
    QPointF lastCanvasCenteredPoint_;
    QPointF smoothScaleToCenterPoint_;
    QPointF magnifyMouseCanvasLocation_;
    QPointF viewWillStartLiveResizeMidpoint_;
    bool inUpdateFrame_ = false;
    bool handScrolling_ = false;
    QPointF handScrollLast_;
};

// The scale steps: the next scale up or down from the current one, stopping at the fit scale on the
// way (then `stoppedAtFit` is set when given).
double KLNextCanvasScaleUp(bool *stoppedAtFit, double current, double fit);
double KLNextCanvasScaleDown(bool *stoppedAtFit, double current, double fit);
// The zoom label of a scale: ceil(scale × 100) in single precision, 1 below 0.01, as "n%".
QString KLCanvasScaleLabel(double scale);

// Between a scale and a zoom slider's position: k > 1 ↦ k^(1/8) − 1, else k − 1; back, x ≤ 0 ↦
// 1 + x, else (1 + x)^8. Registered as "KLCanvasSliderScaleTransformer" and
// "GVCanvasSliderScaleTransformer" by KLRegisterCanvasSliderScaleTransformers().
class KLCanvasSliderScaleTransformer : public ns::ValueTransformer {
public:
    QVariant transformedValue(const QVariant &value) const override;
    QVariant reverseTransformedValue(const QVariant &value) const override;
};
class GVCanvasSliderScaleTransformer : public KLCanvasSliderScaleTransformer {};
void KLRegisterCanvasSliderScaleTransformers();
