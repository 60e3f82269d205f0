#pragma once

#include "canvas/GVCIMTKView.h"
#include "cg/Color.h"
#include "ci/CIContext.h"
#include "layers/GVImageAccumulator.h"

#include <QPointF>
#include <QPointer>
#include <QWidget>
#include <optional>

class GVColorPickerView;
class QMouseEvent;

// What a picker view tells the picker controller.
class GVColorPickerViewDelegate {
public:
    virtual ~GVColorPickerViewDelegate() = default;
    // Every press and drag, after currentColor was set (the colour may be invalid).
    virtual void colorPickerDidChangeColor(GVColorPickerView *view, const cg::Color &color) = 0;
    // A double click; true means it is consumed and nothing is picked.
    virtual bool colorPickerDidDoubleClickWithEvent(GVColorPickerView *view, QMouseEvent *event) = 0;
};

// The drawing and picking surface of the colour picker. Mode 0 shows a ring of hues (the centre dark
// grey behind the square view), mode 1 the saturation and brightness square of one hue, mode 2 a hue
// and saturation disc at one value. Each renders its generator (GVColorWheelFilter,
// GVColorBoxFilter, GVColorWheelFilterHSV) into a colour buffer and draws the marker into an overlay
// buffer, both in the view's backing pixels (points times the backing scale, origin at the lower
// left, y up); a raster GVCIMTKView shows the overlay over the colours. A press and drag picks the
// pixel of the colour buffer under the clamped mouse position, so the colour handed on is the colour
// shown. The generator renders only after a change of hue, value, mode, segments, colour space, size
// or backing scale, never once per frame. Main thread.
class GVColorPickerView : public QWidget, public GVCIMTKViewDrawDelegate {
    Q_OBJECT
public:
    enum Mode { HueRing = 0, SaturationBrightnessBox = 1, HueSaturationDisc = 2 };

    explicit GVColorPickerView(QWidget *parent = nullptr);
    ~GVColorPickerView() override;

    int pickrMode() const { return pickrMode_; }
    void setPickrMode(int mode);
    // 0 small, 1 medium, 2 large: the marker radius and how far the ring's marker sits in.
    int controllerSize() const { return controllerSize_; }
    void setControllerSize(int size) { controllerSize_ = size; }
    double markerRadius() const;
    double sampleOffset() const;
    // 32 float, 16 half float, anything else 8 bits; used when the buffers are next made.
    unsigned bitsPerComponent() const { return bitsPerComponent_; }
    void setBitsPerComponent(unsigned bits) { bitsPerComponent_ = bits; }
    const cg::ColorSpaceRef &colorProfile() const { return cs_; }
    void setColorProfile(const cg::ColorSpaceRef &space);

    GVColorPickerViewDelegate *colorChangeDelegate() const { return delegate_; }
    void setColorChangeDelegate(GVColorPickerViewDelegate *delegate) { delegate_ = delegate; }

    cg::Color currentColor() const { return currentColor_; }
    cg::Color startColor() const { return startColor_; }
    double hueAngle() const { return hueAngle_; }
    double value() const { return value_; }
    unsigned hueSegments() const { return hueSegments_; }
    QPointF lastSampleLocation() const { return lastSampleLocation_; }
    bool hasSampleLocation() const { return hasSampleLocation_; }
    bool colorAccNeedRedraw() const { return colorAccNeedRedraw_; }
    bool surfaceIsDirty() const { return surfaceIsDirty_; }

    // The hue (and in mode 1 the current colour) from a colour.
    void selectHueFromColor(const cg::Color &color);
    // Mode 1: the colour becomes current and the marker follows its saturation and brightness.
    void selectSaturationAndBrightnessFromColor(const cg::Color &color);
    // The brightness of the disc; the current colour takes it.
    void setValue(double value);
    void setVisibleSegments(unsigned segments);

    // Builds the display view (the raster rendering view) over the whole view.
    void setupGLMTKView();
    GVCIMTKView *metalView() const { return metalView_; }
    // Drops both buffers (made again at the new size) after a change of size or backing scale.
    void viewDidChangeBackingProperties();
    // The backing scale: the window's device pixel ratio unless set (tests).
    double backingScale() const;
    void setBackingScale(double scale);

    // The colour buffer, rendered from the generator when marked; the overlay buffer, redrawn when
    // dirty. Null when the view has no size.
    GVImageAccumulator::Ptr colorAccumulator();
    GVImageAccumulator::Ptr surfaceAccumulator();
    // How often the generator has rendered into the colour buffer.
    int generatorRenderCount() const { return generatorRenders_; }
    // The whole frame (overlay over colours over the view's background) into the display view's image.
    void drawFrame();
    // The last frame; empty before the first.
    const QImage &lastFrame() const;

    // Picks at a point of the view (widget coordinates, y down): what a press or a drag does.
    // `press` applies the ring's test of the press distance. False when nothing was picked.
    bool pickAtPoint(QPointF point, bool press);

    void drawInGVCIMTKView(GVCIMTKView *view, const QRectF &updateRect) override;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QRectF backingBounds() const;
    void updateSampleLocationInSurfaceAccumulator();
    void requestDisplay();
    void pickSample(QPointF backingPoint);
    // Marks the whole overlay for drawing again (anything but the marker changed).
    void setSurfaceDirty();
    // The marker's bounds in the overlay (backing pixels, y up), its strokes and their soft edge
    // included; empty when this mode draws no marker now.
    QRectF markerBounds() const;
    std::optional<QPointF> markerCentre() const;

    int pickrMode_ = 0;
    int controllerSize_ = 1;
    unsigned bitsPerComponent_ = 8;
    cg::ColorSpaceRef cs_;
    GVColorPickerViewDelegate *delegate_ = nullptr;
    cg::Color currentColor_;
    cg::Color startColor_;
    double hueAngle_ = 0;
    double value_ = 1;
    unsigned hueSegments_ = 0;
    // The segment count the colour buffer was rendered with.
    unsigned renderedSegments_ = 0;
    QPointF lastSampleLocation_;
    bool hasSampleLocation_ = false;
    GVImageAccumulator::Ptr acc_;
    GVImageAccumulator::Ptr sAcc_;
    bool colorAccNeedRedraw_ = false;
    bool surfaceIsDirty_ = false;
    // Since the overlay was last drawn only the marker has moved: only the old and the new marker's
    // area are drawn again (a drag step on the ring redraws a few hundred pixels, not the whole ring).
    bool markerMoveOnly_ = false;
    // Where the marker was drawn last (backing pixels, y up); empty without one.
    QRectF drawnMarker_;
    // The overlay pixels (image rows, top first) changed since the last frame; none: all of them.
    std::optional<QRect> pendingOverlayChange_;
    // What the frame image showed after the last frame: its cache key, the colour buffer's render and
    // the background colour. While all three still hold, a frame after a marker move composes only
    // the changed overlay rectangle.
    qint64 frameKey_ = 0;
    int frameRenders_ = -1;
    QRgb frameBackground_ = 0;
    bool tracking_ = false;
    double backingScaleOverride_ = 0;
    int generatorRenders_ = 0;
    QPointer<GVCIMTKView> metalView_;
    ci::CIContextPtr metalContext_;
};
