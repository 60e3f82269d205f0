#pragma once

#include <QRectF>
#include <memory>
#include <vector>

class GVDocumentInterface;
class GVLayer;
namespace ci {
class CIImage;
}

// The state of the drawing going on (what it is for, for which document, at which scale), carried
// down through layers, graphics and filters without passing it as an argument. Each thread has its
// own stack of contexts: a caller pushes (a copy of the current entry), sets fields on the entry it
// got, draws and pops on the same thread. Readers ask currentContext(), which is null when nothing was
// pushed on their thread; they then read every flag off, mode and format 0, no objects and a
// compositing scale of 0.
//
// The object fields are weak: a context never keeps a document, layer or image alive.
class GVDrawingContext {
public:
    GVDrawingContext() = default;
    GVDrawingContext(const GVDrawingContext &) = default;
    GVDrawingContext &operator=(const GVDrawingContext &) = default;

    // ---- The calling thread's stack ----
    // The stack, oldest first; its last entry is the current context.
    static std::vector<std::shared_ptr<GVDrawingContext>> &currentThreadStack();
    static std::shared_ptr<GVDrawingContext> currentContext();
    // Appends a copy of the current context (a fresh one when the stack is empty) and returns it.
    static std::shared_ptr<GVDrawingContext> push();
    // Removes the current context. Popping an empty stack is a programming error (std::logic_error).
    static void pop();

    // A new context with every field copied; the weak fields point at the same objects.
    std::shared_ptr<GVDrawingContext> copy() const { return std::make_shared<GVDrawingContext>(*this); }

    // ---- Fields ----
    bool ignoreDrawHandlers() const { return ignoreDrawHandlers_; }
    void setIgnoreDrawHandlers(bool flag) { ignoreDrawHandlers_ = flag; }
    bool drawingInCanvas() const { return drawingInCanvas_; }
    void setDrawingInCanvas(bool flag) { drawingInCanvas_ = flag; }
    bool shapeLayerFastBlend() const { return shapeLayerFastBlend_; }
    void setShapeLayerFastBlend(bool flag) { shapeLayerFastBlend_ = flag; }
    bool drawingInThumbnail() const { return drawingInThumbnail_; }
    void setDrawingInThumbnail(bool flag) { drawingInThumbnail_ = flag; }
    bool canDrawDirectToScreen() const { return canDrawDirectToScreen_; }
    void setCanDrawDirectToScreen(bool flag) { canDrawDirectToScreen_ = flag; }
    // Pixel commits change pixels without registering undo steps while set.
    bool ignoreUndo() const { return ignoreUndo_; }
    void setIgnoreUndo(bool flag) { ignoreUndo_ = flag; }
    bool forceSmartLayerExport() const { return forceSmartLayerExport_; }
    void setForceSmartLayerExport(bool flag) { forceSmartLayerExport_ = flag; }
    bool isConvertingShapeToBeizer() const { return isConvertingShapeToBeizer_; }
    void setIsConvertingShapeToBeizer(bool flag) { isConvertingShapeToBeizer_ = flag; }
    bool shapesShouldHideAnchors() const { return shapesShouldHideAnchors_; }
    void setShapesShouldHideAnchors(bool flag) { shapesShouldHideAnchors_ = flag; }
    // 0 raster drawing, 2 vectors into a PDF, 3 a mixed PDF with bitmap layers placed as images.
    int drawingMode() const { return drawingMode_; }
    void setDrawingMode(int mode) { drawingMode_ = mode; }
    int CIFormat() const { return CIFormat_; }
    void setCIFormat(int format) { CIFormat_ = format; }

    std::shared_ptr<const ci::CIImage> currentZaredaInputImage() const {
        return currentZaredaInputImage_.lock();
    }
    void setCurrentZaredaInputImage(const std::shared_ptr<const ci::CIImage> &image) {
        currentZaredaInputImage_ = image;
    }
    std::shared_ptr<const ci::CIImage> currentZaredaSnapshotImage() const {
        return currentZaredaSnapshotImage_.lock();
    }
    void setCurrentZaredaSnapshotImage(const std::shared_ptr<const ci::CIImage> &image) {
        currentZaredaSnapshotImage_ = image;
    }
    std::shared_ptr<GVDocumentInterface> currentDocument() const { return currentDocument_.lock(); }
    void setCurrentDocument(const std::shared_ptr<GVDocumentInterface> &document) {
        currentDocument_ = document;
    }
    std::shared_ptr<GVLayer> currentCompositingLayer() const { return currentCompositingLayer_.lock(); }
    void setCurrentCompositingLayer(const std::shared_ptr<GVLayer> &layer) {
        currentCompositingLayer_ = layer;
    }
    double currentCompositingScale() const { return currentCompositingScale_; }
    void setCurrentCompositingScale(double scale) { currentCompositingScale_ = scale; }
    const QRectF &canvasDrawRect() const { return canvasDrawRect_; }
    void setCanvasDrawRect(const QRectF &rect) { canvasDrawRect_ = rect; }

private:
    bool ignoreDrawHandlers_ = false;
    bool drawingInCanvas_ = false;
    bool shapeLayerFastBlend_ = false;
    bool drawingInThumbnail_ = false;
    bool canDrawDirectToScreen_ = false;
    bool ignoreUndo_ = false;
    bool forceSmartLayerExport_ = false;
    bool isConvertingShapeToBeizer_ = false;
    bool shapesShouldHideAnchors_ = false;
    int drawingMode_ = 0;
    int CIFormat_ = 0;
    std::weak_ptr<const ci::CIImage> currentZaredaInputImage_;
    std::weak_ptr<const ci::CIImage> currentZaredaSnapshotImage_;
    std::weak_ptr<GVDocumentInterface> currentDocument_;
    std::weak_ptr<GVLayer> currentCompositingLayer_;
    double currentCompositingScale_ = 1.0;
    QRectF canvasDrawRect_;
};
