#pragma once

#include "ns/NotificationCenter.h"
#include "tools/GVCanvasAccessoryBase.h"

#include <QPointer>

class QCheckBox;
class QLineEdit;

// The free rotation of the whole image: while it runs the canvas shows a snapshot of the visible
// layers turned by the angle (degrees, counter-clockwise positive, kept in 0 up to 360) over the
// checkerboard, with the rotated frame, an optional grid and a hub in the middle. The arrows turn by
// 1° (10° with Shift), Alt with key codes 105 and 107 by ±10°, a drag around the centre follows the
// pointer; every change is an undo step and undoing past the first closes the operation. Return
// rotates the document ("Rotate"), growing the canvas when "resizeCanvasOnRotate" is on. Main thread.
class GVCanvasRotateAccesory : public GVCanvasAccessoryBase {
public:
    static std::shared_ptr<GVCanvasRotateAccesory> initWithCanvas(GVCanvas *canvas);
    ~GVCanvasRotateAccesory() override;

    double angle() const { return angle_; }
    void setAngle(double degrees);
    void moveAngleByAmount(double degrees) { setAngle(angle_ + degrees); }
    void moveLeft(bool shift) { moveAngleByAmount(shift ? -10 : -1); }
    void moveRight(bool shift) { moveAngleByAmount(shift ? 10 : 1); }
    void toggleShowGuidesPref();
    void toggleResizeCanvasPref();
    // The Show Grid menu item's title while the rotation runs.
    static QString showGridMenuTitle();
    void closeUp();
    void updateSurface();
    // The frame the preview shows (surface pixels): the rotated bounds with the resize on, else the
    // canvas bounds.
    QRectF previewFrame() const;

    QString localizedName() const override { return QStringLiteral("Rotate"); }
    bool canChangeToLayer(const std::shared_ptr<GVLayer> &) override { return true; }
    bool shouldDrawLayers() const override { return false; }
    QWidget *paletteView() const override;
    ci::CIImagePtr alterViewImage(const ci::CIImagePtr &image) override;
    bool sampledPreview(GVCanvasSampledPreview *preview) const override;
    bool drawRect(const QRectF &rect, GVCanvasSurface &surface, GVCanvas *canvas) override;
    bool keyDown(const GVEventPtr &event, GVCanvas *canvas) override;
    bool rotateWithEvent(const GVEventPtr &event, GVCanvas *canvas) override;
    void mouseDown(const GVEventPtr &event, GVCanvas *canvas) override;
    void resetCursorRectsInCanvas(GVCanvas *canvas) override;
    void commitOperationWithSender(const void *sender) override;
    void cancelOperationWithSender(const void *sender) override;
    unsigned askToCancelOrCommitOperationWithSender(const void *sender) override;

private:
    GVCanvasRotateAccesory() = default;
    void makePreviewImage();
    // Asks for the preview's area at the old and the current angle to be drawn again.
    void previewNeedsDisplay(double oldAngle);
    void showAngle();

    ci::CIImagePtr originalImage_;
    ci::CIImagePtr previewSource_;
    double angle_ = 0;
    QPointer<QWidget> paletteView_;
    QPointer<QLineEdit> angleField_;
    QPointer<QCheckBox> showGuidesButton_;
    QPointer<QCheckBox> resizeCanvasButton_;
    std::vector<ns::ScopedObserver> observers_;
};
