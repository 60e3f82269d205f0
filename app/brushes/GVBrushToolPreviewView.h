#pragma once

#include "brushes/GVBrushState.h"
#include "brushes/KLVelocityBrushTarget.h"

#include <QImage>
#include <QWidget>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class GVBrushDesignerController;
class KLVelocityBrushWorker;
namespace ns {
class SerialQueue;
}

// The brush designer's scratch area: the user draws here with the shown brush to try it, and the
// last stroke is drawn again with the brush whenever the brush changes. It answers the stroke
// worker's questions of a layer, its canvas and its document itself: identity geometry in backing
// pixels (y up), one front buffer for the stroke being drawn, a background buffer with the earlier
// strokes (merged in at the start of each new stroke), sRGB, no selection and no undo. Frames are
// the front over the background, in the brush's blend mode and at its layer opacity, over the
// canvas checkerboard. In erase mode (the erase brush shown or the eraser chosen) the front starts
// opaque black and the strokes take it away. Accepts a dropped brush-set file (extension "abr"
// exactly): its last brush becomes the shown brush. Main thread, but for the replay, which runs on
// a thread of its own and reaches the buffers and the pending display area under a lock.
class GVBrushToolPreviewView : public QWidget, public KLVelocityBrushTarget {
    Q_OBJECT
public:
    explicit GVBrushToolPreviewView(GVBrushDesignerController *designer, QWidget *parent = nullptr);
    ~GVBrushToolPreviewView() override;

    // ---- what the designer asks ----
    // The colour of the next stroke.
    void setStrokeColor(const cg::Color &color) { strokeColor_ = color; }
    cg::Color strokeColor() const { return strokeColor_; }
    // Draws the recorded stroke again with the brush and colour on a thread of its own (a copy of the
    // brush: edits made meanwhile do not reach it); `finished` runs on the main thread afterwards
    // (also when there is nothing to draw). While it runs frames compose nothing new and clicks start
    // no stroke.
    void startReplay(const GVBrushStatePtr &brush, const cg::Color &color, std::function<void()> finished);
    // The replay itself, on the calling thread; `finished` runs on that thread.
    void updatePreviewWithVelocityBrush(const GVBrushStatePtr &brush, const cg::Color &color,
                                        const std::function<void()> &finished);
    bool isReplaying() const { return updatingVelocityPreview_.load() || replayRunning_.load(); }
    // Empties the area and forgets the recorded stroke (Ctrl-click).
    void deleteStrokes();
    // Ctrl+Z (the menu's Undo reaches it through the responder chain while the area has the
    // keyboard): the designer's status line says there is no undo here.
    Q_INVOKABLE void undo();
    bool isEraseMode() const;
    // Whether a stroke has been drawn and recorded since the area was last emptied.
    bool hasRecordedStroke() const;
    // The frame as it shows now (front over background over the checkerboard), top row first.
    QImage composedImage();
    double backingScale() const;
    // A file a drop would take: a local file whose extension is exactly "abr".
    static bool isBrushSetURL(const QUrl &url);
    // A dropped brush-set file: its last brush becomes the designer's shown brush. False, with
    // nothing changed, for a file that does not read or holds no brush.
    bool loadDroppedBrushSet(const QString &path);

    // ---- the stroke worker's layer, canvas and document ----
    GVImageAccumulator::Ptr drawableAccumulator() override;
    GVImageAccumulator::Ptr scratchAccumulator() override { return drawableAccumulator(); }
    QRectF bounds() const override;
    bool isBitmapLayer() const override { return false; }
    cg::Color paletteFillColor() const override { return cg::Color::rgb(0, 0, 0); }
    void setScrachPadOpactiy(double opacity) override { padOpacity_ = opacity; }
    void setDrawWithScrachPad(bool on) override { drawWithScrachPad_ = on; }
    void appendToNeedsDisplayLayerRect(const QRectF &rect) override;
    void commitNeedsDisplayInCanvas() override;
    QPointF canvasLocationFromEvent(const ns::Event &event) const override;
    std::optional<ns::Event> nextEventMatchingMask(quint64 mask, QPointF *canvasPoint) override;
    QPointF lastDrawDownPoint() const override;
    void setLastDrawDownPoint(QPointF point) override;
    std::shared_ptr<ns::SerialQueue> metalCommandQueue() override { return queue_; }
    cg::ColorSpaceRef colorSpace() const override { return cg::ColorSpace::sRGB(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    bool event(QEvent *event) override;

private:
    GVImageAccumulator::Ptr newImageAccumulator() const;
    // Makes the buffers that are missing (a new front is cleared, or black in erase mode).
    void ensureBuffers();
    void clearCanvas();
    void renderFrontToBackground();
    ci::CIImagePtr frontForDisplay(const ci::CIImagePtr &front) const;
    ci::CIImagePtr backgroundImage();
    // The buffers at a new size or backing scale, the old pixels kept at the bottom left.
    void resizeBuffers();
    void joinReplay();
    void replayInto(const GVBrushStatePtr &brush, const cg::Color &color, bool erase,
                    const std::function<void()> &finished);
    void backingScaleMayHaveChanged();

    GVBrushDesignerController *designer_;
    cg::Color strokeColor_ = cg::Color::rgb(0, 0, 0);
    mutable std::mutex buffersMutex_;
    GVImageAccumulator::Ptr front_;
    GVImageAccumulator::Ptr background_;
    double scale_ = 1;
    std::unique_ptr<KLVelocityBrushWorker> worker_;
    std::shared_ptr<ns::SerialQueue> queue_;
    std::atomic<bool> updatingVelocityPreview_{false};
    std::atomic<bool> replayRunning_{false};
    std::atomic<double> padOpacity_{1};
    std::atomic<bool> drawWithScrachPad_{false};
    std::mutex pendingMutex_;
    QRectF pending_;
    QPointF lastDrawDown_;
    // The mode the front was last made black or clear for.
    bool frontIsErase_ = false;
    std::thread replay_;
    ci::CIFilterPtr checker_;
    QImage lastImage_;
};
