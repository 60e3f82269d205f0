#pragma once

#include <QImage>
#include <QRectF>
#include <QWidget>
#include <memory>
#include <optional>
#include <vector>

class GVCIMTKView;

// The object a GVCIMTKView asks for each frame.
class GVCIMTKViewDrawDelegate {
public:
    virtual ~GVCIMTKViewDrawDelegate() = default;
    // Draw the update rectangle (the view's backing pixels, y up) into the view's frame image.
    virtual void drawInGVCIMTKView(GVCIMTKView *view, const QRectF &updateRect) = 0;
};

// What one drawable missed: the union of the update rectangles drawn into the other drawables since
// it was last drawn (width -1 when none).
class GVCIMTKViewTextureUpdate {
public:
    std::shared_ptr<const void> texture() const { return texture_.lock(); }
    void setTexture(const std::shared_ptr<const void> &texture) { texture_ = texture; }
    QRectF lastUpdateFrame() const { return lastUpdateFrame_; }
    void setLastUpdateFrame(const QRectF &frame) { lastUpdateFrame_ = frame; }
    void appendUpdateFrame(const QRectF &frame);
    void resetUpdateFrame() { lastUpdateFrame_ = QRectF(0, 0, -1, 0); }
    bool textureIsGone() const { return texture_.expired(); }

private:
    std::weak_ptr<const void> texture_;
    QRectF lastUpdateFrame_ = QRectF(0, 0, -1, 0);
};

// The rendering view other views (navigator, brush preview, colour picker) draw through: a raster
// widget that asks its draw delegate only for the rectangles marked since the last frame. It keeps the
// platform's per-drawable bookkeeping (a drawable seen for the first time is drawn whole; one that
// missed frames gets their rectangles too); Qt's single backing store is its one drawable. Main thread.
class GVCIMTKView : public QWidget {
    Q_OBJECT
public:
    explicit GVCIMTKView(QWidget *parent = nullptr);

    void setDrawDelegate(GVCIMTKViewDrawDelegate *delegate) { drawDelegate_ = delegate; }
    GVCIMTKViewDrawDelegate *drawDelegate() const { return drawDelegate_; }
    bool haltDelegateDrawCalls() const { return haltDelegateDrawCalls_; }
    void setHaltDelegateDrawCalls(bool halt) { haltDelegateDrawCalls_ = halt; }
    // First-click policy: 0 accepts only after a combo slider's pop-up had the keyboard, 2 refuses,
    // anything else accepts.
    quint64 CIMTKViewAcceptsFirstResponder() const { return firstClickPolicy_; }
    void setCIMTKViewAcceptsFirstResponder(quint64 policy) { firstClickPolicy_ = policy; }
    bool acceptsFirstMouse(bool comboSliderWindowWasKey) const;

    // Marks a rectangle of the view's points (y up), made integral.
    void setNeedsDisplayInRect(const QRectF &rect);
    QRectF currentUpdateRect() const { return currentUpdateRect_; }
    void resetDisplayRect() { currentUpdateRect_ = QRectF(0, 0, -1, 0); }
    // The rectangle that must be drawn into the drawable; a drawable seen for the first time gets
    // the whole bounds.
    QRectF updateRectForTexture(const std::shared_ptr<const void> &texture);
    const std::vector<GVCIMTKViewTextureUpdate> &textureLastUpateArray() const { return records_; }
    bool isOpaque() const { return true; }
    // The frame image (the view's size at its device pixel ratio).
    QImage &frameImage();
    // The drawing routine: asks the delegate for what the backing store misses; false when nothing.
    bool drawNow();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    GVCIMTKViewDrawDelegate *drawDelegate_ = nullptr;
    bool haltDelegateDrawCalls_ = false;
    quint64 firstClickPolicy_ = 0;
    QRectF currentUpdateRect_ = QRectF(0, 0, -1, 0);
    std::vector<GVCIMTKViewTextureUpdate> records_;
    std::shared_ptr<const void> backingStore_;
    QImage frame_;
};
