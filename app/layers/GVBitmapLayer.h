#pragma once

#include "cg/BitmapContext.h"
#include "cg/Color.h"
#include "cg/ColorSpace.h"
#include "cg/Image.h"
#include "ci/CIContext.h"
#include "ci/CIFilter.h"
#include "ci/CIFormat.h"
#include "ci/CIImage.h"
#include "layers/GVImageAccumulator.h"
#include "layers/GVLayer.h"

#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QVariantMap>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

class GVBitmapLayer;
class KLDatabase;
class GVLayerCanvasServices;
class GVGradientConfig;
namespace ns {
class Error;
class Pasteboard;
} // namespace ns

// Attribute names of a bitmap layer's rows in the native file.
extern const QString GVBitmapLayerFrameTag;                         // "frame"
extern const QString GVBitmapLayerShouldApplyFiltersToSelectionTag; // "shouldApplyStyleChainToSelection"
// Keys of the legacy property-list form.
extern const QString GVBitmapLayerImageDataKey;           // "GVBitmapLayerImageDataKey"
extern const QString GVBitmapLayerCompressedImageDataKey; // "GVBitmapLayerCompressedImageDataKey"
extern const QString GVBitmapLayerSizeKey;                // "GVBitmapLayerSizeKey"
extern const QString GVBitmapLayerDrawDeltaKey;           // "GVBitmapLayerDrawDelta"
extern const QString GVBitmapLayerSaveFrameKey;           // "GVBitmapLayerSaveFrame"
// Image option keys of the layer pictures.
extern const QString GVLayerShouldApplyMaskKey; // "applyMask"
// Option of free rotation: turn the whole layer even when a selection exists.
extern const QString GVBitmapLayerShouldIgnoreSelectionOnRotateKey; // "ignoreSelectionOnRotate"
// Pasteboard types of a layer copy.
extern const QString GVBitmapLayerCopyFramePasteboardType; // "GVBitmapLayerCopyFramePasteboardType"
extern const QString GVLayerSessionIdPasteboardTypeUTI;    // "com.kestrelloom.orvia.sessionid"
extern const QString GVDocumentSessionIdPasteboardType;    // "GVDocumentSessionIdPasteboardType"

// The error domain of text recognition, and its codes.
extern const QString GVTextRecognitionErrorDomain; // "GVTextRecognitionErrorDomain"
enum class GVTextRecognitionError { EngineUnavailable = 1, NoImage = 2 };
// The folder holding the recognition engine's language data; an empty path restores the engine's own
// default. Tests point it elsewhere.
void GVSetTextRecognitionDataPath(const QString &path);

// The largest width or height a bitmap layer takes from a file (native rows and legacy dictionaries),
// and the largest pixel memory such a layer may need; larger sizes are refused before anything is
// allocated.
constexpr double GVBitmapLayerMaximumDimension = double(cg::kMaximumBitmapDimension);
constexpr double GVBitmapLayerMaximumBytes = double(cg::kMaximumBitmapBytes);

// The platform's text forms of rectangles and points, "{{x, y}, {w, h}}" and "{x, y}", written and
// read in the C locale; numbers that are missing read as 0.
QString GVBitmapLayerRectString(const QRectF &rect);
QRectF GVBitmapLayerRectFromString(const QString &text);
QPointF GVBitmapLayerPointFromString(const QString &text);

// YES when the preference "GVIsTesting" is set, or the calling thread's test entry "GVTesting" is
// (GVSetIsTestingOnCurrentThread). Code that behaves differently in test runs asks it.
bool GVIsTesting();
// Sets or removes the calling thread's "GVTesting" entry (the developer diagnostics' test context).
void GVSetIsTestingOnCurrentThread(bool testing);

// An undo snapshot of a bitmap layer's pixels: an image and the rectangle, in layer coordinates, that
// it covers. The document makes them (it may spill their pixels into its undo package); a layer
// outside a document keeps them in memory.
class GVBitmapSnapshot {
public:
    virtual ~GVBitmapSnapshot() = default;
    // The pixels; none when they cannot be read back.
    virtual cg::ImageRef CGImage() = 0;
    // The image placed at the frame's origin (a snapshot made from a recipe answers the recipe).
    virtual ci::CIImagePtr CIImage() = 0;
    virtual QRectF frame() const = 0;
    // YES when made from a Core Image recipe rather than from pixels.
    virtual bool createdWithCIImage() const = 0;
    // The undo identifier: the document's undo spill writes only snapshots without one, so a
    // snapshot marked "nowritefloat" (the floating pixels) always stays in memory.
    const QString &undoIdentifier() const { return undoIdentifier_; }
    void setUndoIdentifier(const QString &identifier) { undoIdentifier_ = identifier; }

    // Snapshots kept in memory, for layers without a document and documents without a spill.
    static std::shared_ptr<GVBitmapSnapshot> inMemory(const cg::ImageRef &image, const QRectF &frame);
    static std::shared_ptr<GVBitmapSnapshot> inMemory(const ci::CIImagePtr &image);

private:
    QString undoIdentifier_;
};
using GVBitmapSnapshotPtr = std::shared_ptr<GVBitmapSnapshot>;

// What a bitmap layer asks of its document beyond GVDocumentInterface: the pixel depth and colour
// space of new buffers, the rendering options, the undo snapshots, and the few canvas facts the
// layer's pictures depend on. The document implements it next to GVDocumentInterface; a layer whose
// document does not (or that has none) works with the defaults below: 8-bit RGBA in sRGB in plain
// memory, snapshots in memory, no selection and no tool.
class GVBitmapLayerDocument {
public:
    virtual ~GVBitmapLayerDocument() = default;

    // 0 8-bit RGBA, 1 16-bit half-float RGBA, 2 32-bit float RGBA.
    virtual int bitDepthMode() const = 0;
    virtual cg::ColorSpaceRef colorSpace() const = 0;
    // New pixel buffers live in shared surfaces.
    virtual bool useIOSurface() const { return false; }
    // The rendering-context options of new buffers (a fresh map each time).
    virtual QVariantMap contextOptions() const { return {}; }
    // The rendering options a colour-profile preview replaces them with; empty outside a preview.
    virtual QVariantMap previewColorProfileOptions() const { return {}; }
    // Supplies the rendering context of surface buffers; none lets each buffer make its own.
    virtual std::shared_ptr<GVImageAccumulatorContextProvider> accumulatorContextProvider() {
        return nullptr;
    }
    // A transparent 1 × 1 image at the origin.
    virtual ci::CIImagePtr emptyBaseImage() const;
    // Undo snapshots tied to the document's undo spill.
    virtual GVBitmapSnapshotPtr undoSnapshot(const cg::ImageRef &image, const QRectF &frame) {
        return GVBitmapSnapshot::inMemory(image, frame);
    }
    virtual GVBitmapSnapshotPtr undoSnapshot(const ci::CIImagePtr &image) {
        return GVBitmapSnapshot::inMemory(image);
    }

    // ---- canvas facts (the canvas and the selection mask answer them once they exist) ----
    // The selection as a mask image in canvas coordinates, white where selected; none without one.
    virtual ci::CIImagePtr canvasSelectionMaskImage() const { return nullptr; }
    // The selection's bounds in canvas coordinates; only read while a mask image exists.
    virtual QRectF canvasSelectionBounds() const { return {}; }
    // The canvas's shared scratch buffer of the canvas size; none without a canvas.
    virtual GVImageAccumulator::Ptr canvasSizedScratchAccumulator() { return nullptr; }
    // The tool palette's selected tool tag; -1 without a window.
    virtual int selectedToolTag() const { return -1; }
    // A stored layer could not be read; the document tells the user once per opening.
    virtual void layerCouldNotBeRead(const GVLayer &, const QString &) {}
    // A stored layer's pixel data ended early; the layer was read with the missing pixels transparent.
    // The document tells the user once per opening.
    virtual void layerPixelDataWasShort(const GVBitmapLayer &) {}
    // The image of a layer's stored row when the document decoded it ahead of reading the tree (in
    // parallel, see the document's reading): the first row of that identifier, the one the layer
    // reads. Handed out once; none otherwise, and the layer decodes the row's data itself.
    virtual cg::ImageRef takeDecodedRowImage(const QString &) { return nullptr; }
    // The image the running super-resolution job prepared for the layer (scaled, at the origin);
    // none when no such job runs.
    virtual ci::CIImagePtr superResolutionImageForLayer(const GVBitmapLayer &) const { return nullptr; }
    // The Core Image context for small renders (an average colour); the shared CPU context.
    virtual ci::CIContextPtr metalContext() const;
    // The document's session identifier (pasteboard provenance); empty when it has none.
    virtual QString documentSessionUUID() const { return {}; }
    // The metadata written with exported images.
    virtual QVariantMap exifPropertiesForSaving() const { return {}; }
};

// The pixel layer of a document: a rectangle of pixels placed on the canvas by its draw delta (the
// canvas position of its bottom-left pixel, whole pixels). Its pixels live in two buffers of the
// layer's size made on first use: the main buffer that tools draw into, and the committed copy that
// undo snapshots, saving and the layer's public pictures read. Until the first use they wait as a
// pending image.
//
// Every change of pixels is drawn into drawableAccumulator() and then committed
// (commitFrameOfDrawableAccumulator): the commit records the old pixels of the rectangle as one undo
// step, brings the committed copy level and announces the change.
//
// Layers are made with the factories (std::shared_ptr) and used on the main thread.
class GVBitmapLayer : public GVLayer {
public:
    GVBitmapLayer();
    ~GVBitmapLayer() override;

    // ---- Factories ----
    // A layer of the size without pixels (the first use makes a transparent buffer); registers no undo.
    static std::shared_ptr<GVBitmapLayer> layerWithSize(QSizeF size,
                                                        const std::shared_ptr<GVDocumentInterface> &document);
    // A layer holding the image (canvas coordinates): the image's extent origin plus drawDelta becomes
    // the layer's origin.
    static std::shared_ptr<GVBitmapLayer>
    layerWithCIImage(const ci::CIImagePtr &image, QPointF drawDelta,
                     const std::shared_ptr<GVDocumentInterface> &document);
    // A layer holding the image at drawDelta; colour images in another space are converted into the
    // document's, grey ones are taken as they are.
    static std::shared_ptr<GVBitmapLayer>
    layerWithImage(const cg::ImageRef &image, QPointF drawDelta,
                   const std::shared_ptr<GVDocumentInterface> &document);

    QString className() const override { return QStringLiteral("GVBitmapLayer"); }
    int layerType() const override { return BitmapLayerType; }

    // ---- Document facts ----
    // The document's bitmap services, or none (the defaults apply).
    GVBitmapLayerDocument *bitmapDocument() const;
    int bitDepthMode() const;
    // The pixel format of new buffers (the selection mask keeps 8-bit whatever the document's depth).
    virtual ci::CIFormat ciFormat() const;
    cg::ColorSpaceRef colorSpace() const;
    bool useIOSurface() const;
    QSizeF canvasSize() const;
    QRectF canvasBounds() const;
    ci::CIImagePtr emptyBaseImage() const;
    // Options used whenever a layer image is made from a bitmap image (preference
    // "bitmapLayerCIImageColorSpaceOption": "docColorSpace" or "nullColorSpace").
    QVariantMap CIImageOptions() const;
    // A mask is coverage, not colour: the stored value 128 covers 50 %, whatever the document's
    // colour space and working space. `coverageFromCIImage` takes a picture of this layer's pixels (in
    // the working space, as every layer image is) back to the values the pixels store, so that a
    // blend with a mask sees them unconverted; `CIImageFromCoverage` is its inverse, for writing
    // coverage (a selection, a file's mask channel) into the pixels so that they store it unchanged.
    // Both are exact inverses of the colour matching the layer's images go through.
    ci::CIImagePtr coverageFromCIImage(const ci::CIImagePtr &image) const;
    ci::CIImagePtr CIImageFromCoverage(const ci::CIImagePtr &coverage) const;
    // The colour space the layer's pixel images are matched from (none: used as they are).
    cg::ColorSpaceRef pixelColorSpace() const;

    // ---- Native file and legacy form ----
    void writeToDatabase(KLDatabase &database) override;
    void readFromDatabase(KLDatabase &database) override;
    bool loadPropertyListRepresentation(const QVariantMap &dictionary) override;
    // PSD conversion (GVBitmapLayer+PSD.cpp): pixels and position, with a drop shadow and a colour
    // overlay travelling as PSD effects and every other filter baked into the pixels.
    bool loadPSDLayer(const GVPSDLayerRecord &record) override;
    std::shared_ptr<GVPSDLayerRecord> psdLayerForPSD(GVPSDDocumentRecord &psd) override;
    // A bitmap layer has no property-list form of its own.
    QVariantMap propertyListRepresentation() const override { return {}; }
    // The main buffer's pixels, with floating pixels drawn in where they show.
    cg::ImageRef newSavableImageRef();
    // The same pixels without copying the main buffer when no floating pixels are drawn in: the image
    // shares the layer's memory, so it is for encoding at once, before anything draws again.
    cg::ImageRef savableImageSharingPixels();
    // Whether writing the layer's row stores pixel data: it was readable and is at least one pixel
    // wide and high.
    bool writesRowPixels() const;
    // The type identifier the row is written as: PNG, or TIFF when the preference asks for it or the
    // depth needs float samples.
    QString rowDataType() const;
    // The row data of an image in a type: PNG at the fast setting, TIFF with LZW; empty on failure.
    // Safe on any thread.
    static QByteArray encodeRowData(const cg::ImageRef &image, const QString &type);
    // The image of stored row data, the row's type identifier as hint; none when it does not decode.
    // Safe on any thread.
    static cg::ImageRef decodeRowData(const QByteArray &data, const QString &type);
    // Row data encoded for the save on the background pool (see the document's save): the next
    // writeToDatabase binds what `take` answers instead of encoding, and drops it. `take` waits for
    // the encoding when it still runs, and answers empty data when it failed (the row then stores no
    // pixels and the save gives up). An empty type drops it unused.
    void setPendingRowData(const QString &type, std::function<QByteArray()> take);
    bool hasEncodedRowData() const { return !encodedRowType_.isEmpty(); }
    // YES when the layer's stored row could not be read; such a layer keeps its stored row and frame
    // untouched on save until its pixels are changed.
    bool isDamaged() const { return damaged_; }

    // ---- Extent and buffers ----
    GVImageAccumulator::Ptr emptyAccumulatorWithExtent(const QRectF &extent, bool useSurface);
    // An accumulator over the bounds that takes over the image's memory (see GVImageAccumulator); nullptr
    // (the image left to the caller) when the image cannot be taken as it is.
    GVImageAccumulator::Ptr accumulatorTakingPixelsOfImage(cg::ImageRef &&image);
    cg::BitmapContextRef newContextOfSize(QSizeF size) const;
    void resizeContextToSize(QSizeF newSize, const GVBitmapSnapshotPtr &image, const QRectF &place);
    // Grows the layer to cover the canvas, keeping its pixels where they show.
    void commitDelta() override;
    // (draw delta, size) in canvas coordinates, with the committed position.
    QRectF frame() const override;
    QRectF unionWithCanvasFrame() override;
    QRectF intersectionWithCanvasFrame() override;
    QRectF expansionFrame() override;
    void canvasDidResize() override;
    void willChangeBitDepthModeTo(int mode) override;
    // Converts the buffers to the document's new depth (the document stores the mode first).
    void setBitDepthMode(int mode) override;

    // ---- Pixel commit and undo ----
    void willUseAccumulator();
    void commitCIImageToBackingContext() { willUseAccumulator(); }
    GVImageAccumulator::Ptr drawableAccumulator();
    void willUseUndoAccumulator();
    // The same once the running save has returned (on the main thread's next turn), unless a drawing
    // asks for the copy first: writing the file does not wait for copies of every layer.
    void willUseUndoAccumulatorAfterSaving();
    GVImageAccumulator::Ptr readOnlyAccumulator();
    // Retired: logs that the read-only accumulator replaces it and answers none.
    cg::BitmapContextRef readOnlyContext();
    bool hasAccumulator() const { return acc_ != nullptr; }
    bool hasUndoAccumulator() const { return undoAccumulator_ != nullptr; }
    void killContexts();
    virtual void commitFrameOfDrawableAccumulator(const QRectF &layerRect,
                                                  const QString &actionName = QString());
    void commitFrameOfDrawableAccumulator(const QRectF &layerRect, const ci::CIImagePtr &placeImage);
    GVBitmapSnapshotPtr undoImageFromFrame(const QRectF &layerRect);
    GVBitmapSnapshotPtr redoImageFromFrame(const QRectF &layerRect) { return undoImageFromFrame(layerRect); }
    cg::ImageRef newCGImageFromUndoContextWithFrame(const QRectF &layerRect);
    ci::CIImagePtr CIImageFromUndoContext();
    ci::CIImagePtr translatedCIImageFromUndoContext();
    ci::CIImagePtr CIImageFromUndoContextWithDrawDeltaApplied();
    ci::CIImagePtr CIImageFromUndoContextWithFrame(const QRectF &layerRect);
    // Undo of a commit; subclasses extend it after this behaviour.
    virtual void copyUndoImageToAcc(const GVBitmapSnapshotPtr &snapshot);
    // Redo of a commit.
    void drawAndCommitUndoImageToMain(const GVBitmapSnapshotPtr &snapshot);
    // Replaces the whole picture with the snapshot's (same size); its own inverse.
    void changeGVImage(const GVBitmapSnapshotPtr &snapshot);
    void replaceAccumulatorWithImage(const ci::CIImagePtr &image);
    void didChangeInRect(const QRectF &canvasRect) override;

    // ---- Drawable context for outside code ----
    // The main buffer's context lent to a plug-in or script. The main buffer's write lock is held
    // until the handle commits, or until the handle ends (the caller's scope closes), whichever comes
    // first: a caller that never commits gives the context back, with what it drew committed, when
    // its handle goes away. Move-only; release it on the thread that took it.
    class DrawableContext {
    public:
        DrawableContext() = default;
        DrawableContext(DrawableContext &&other) noexcept;
        DrawableContext &operator=(DrawableContext &&other) noexcept;
        DrawableContext(const DrawableContext &) = delete;
        DrawableContext &operator=(const DrawableContext &) = delete;
        ~DrawableContext();

        const cg::BitmapContextRef &context() const { return context_; }
        bool isCheckedOut() const;
        // Gives the context back and commits the rectangle (layer coordinates) when it meets the layer.
        void commitFrame(const QRectF &layerRect);

    private:
        friend class GVBitmapLayer;
        void giveBack();
        std::weak_ptr<GVBitmapLayer> layer_;
        cg::BitmapContextRef context_;
        uint64_t token_ = 0;
    };
    DrawableContext drawableContext();
    // Gives back the context checked out last and commits the rectangle when it meets the layer.
    void commitFrameOfDrawableContext(const QRectF &layerRect);
    bool drawableContextCheckedOutForPlugin() const { return drawableContextCheckedOut_; }
    void killDrawableContext();

    // ---- Scratch pad ----
    GVImageAccumulator::Ptr scratchAccumulator();
    bool drawWithScrachPad() const { return drawWithScrachPad_; }
    void setDrawWithScrachPad(bool flag) { drawWithScrachPad_ = flag; }
    double scrachPadOpactiy() const { return scrachPadOpactiy_; }
    void setScrachPadOpactiy(double opacity) { scrachPadOpactiy_ = opacity; }
    ci::CIFilterPtr scratchPadBlendFilter() const;
    void setScratchPadBlendFilter(const ci::CIFilterPtr &filter);
    ci::CIImagePtr applyScratchPadBlendings(const ci::CIImagePtr &layerImage);
    void updateWorkingColorSpace() override;

    // ---- Images (canvas coordinates unless named otherwise) ----
    ci::CIImagePtr CIImage() override;
    ci::CIImagePtr realtimeCIImage();
    ci::CIImagePtr CIImageFromAccumulator(const GVImageAccumulator::Ptr &accumulator);
    ci::CIImagePtr untrimmedCIImage();
    ci::CIImagePtr nontranslatedCIImage();
    ci::CIImagePtr CIImageWithFullCopy();
    ci::CIImagePtr CIImageWithNoFaults();
    ci::CIImagePtr CIImageWithSelectionCutOut();
    ci::CIImagePtr CIImageAtScale(double scale) override;
    ci::CIImagePtr imageForFusedFlattening() override;
    // The floating pixels at their frame, scaled, for the layer's thumbnail; none without them.
    ci::CIImagePtr extraImageForThumbnailAtScale(double scale) override;
    ci::CIImagePtr CIImageForScreenByBlendingOntoImage(const ci::CIImagePtr &background,
                                                       double scale) override;
    ci::CIImagePtr CIImageByBlendingOntoImage(const ci::CIImagePtr &background, double scale) override;
    ci::CIImagePtr previewCIImage() const { return previewCIImage_; }
    void setPreviewCIImage(const ci::CIImagePtr &image);
    void setPreviewCIImage(const ci::CIImagePtr &image, const QRectF &layerDirtyRect);
    void setPreviewCIImageCanvasDirtyRect(const ci::CIImagePtr &image, const QRectF &canvasDirtyRect);
    using PreviewBlock = std::function<ci::CIImagePtr(const ci::CIImagePtr &image, double scale)>;
    PreviewBlock previewBlock() const;
    void setPreviewBlock(PreviewBlock block);
    ci::CIImagePtr pixelBackedCIImage() const;
    void setPixelBackedCIImage(const ci::CIImagePtr &image);
    // The layer's pixels as a bitmap image: "applyLayerFilters" and "applyMask" are honoured only in so
    // far as the layer has no filters or mask to apply; the result starts at the draw delta.
    cg::ImageRef newCGImageRefWithOptions(const QVariantMap &options) override;

    // ---- Replacing the image ----
    void setCIImage(const ci::CIImagePtr &image);
    void setCIImage(const ci::CIImagePtr &image, bool usingUndo);
    void setCGImage(const cg::ImageRef &image);
    std::shared_ptr<GVLayer> copy() const override;
    void replaceImageFrameWithImage(const ci::CIImagePtr &image, const QString &metaID) override;
    void trimOutFrame(const QRectF &canvasRect) override;
    // The bounds of the pixels that are not transparent, in canvas coordinates; zero when none.
    QRectF opaqueFrame() override;

    // ---- Selection images and coordinates ----
    QPointF translateCanvasPointToLayerPoint(QPointF point) const;
    QPointF translateLayerPointToCanvasPoint(QPointF point) const;
    QRectF translateCanvasRectToLayerRect(const QRectF &rect) const;
    QRectF translateLayerRectToCanvasRect(const QRectF &rect) const;
    QPointF translateLayerPointToCanvasViewPoint(QPointF point) const;
    // A canvas point (as the canvas reads it from an event) in layer coordinates; floored.
    QPointF layerPointFromCanvasPoint(QPointF canvasPoint) const {
        return translateCanvasPointToLayerPoint(canvasPoint);
    }
    QPointF flooredLayerPointFromCanvasPoint(QPointF canvasPoint) const;
    void appendToNeedsDisplayLayerRect(const QRectF &layerRect);
    QRectF translatedCanvasSelectionRectForLayer();
    ci::CIImagePtr translatedSelectionMaskForLayer();
    cg::BitmapContextRef newContextRefFromSelectionWithOptions(const QVariantMap &options);
    cg::ImageRef newImageRefFromSelectionWithOptions(const QVariantMap &options);
    cg::ImageRef newImageRefFromSelectionShouldAttachLayerStyles(bool attach);
    ci::CIImagePtr newCIImageRefFromSelectionShouldAttachLayerStyles(bool attach);
    ci::CIImagePtr CIImageFromSelection();
    ci::CIImagePtr translatedCIImageFromSelection();
    // Selects the document's canvas bounds (not the layer's), replacing the selection.
    void selectAll() override;

    // ---- Position, change transactions, small operations ----
    QPointF drawDelta() const;
    virtual void setDrawDelta(QPointF delta);
    void setDrawDeltas(const QString &text);
    void setFrameOrigin(QPointF origin) { setDrawDelta(origin); }
    QPointF frameOrigin() const { return drawDelta_; }
    long xdelta() const override { return long(drawDelta_.x()); }
    long ydelta() const override { return long(drawDelta_.y()); }
    void beginChangeTransaction() override;
    void moveByDirectDelta(QPointF offset) override;
    void commitChangeTransaction() override;
    void setNeedsDisplayInRect(const QRectF &layerRect);
    bool isSelectionMask() const { return isSelectionMask_; }
    void setIsSelectionMask(bool flag) { isSelectionMask_ = flag; }
    const GVBitmapSnapshotPtr &floatImage() const { return floatImage_; }
    const QRectF &floatImageFrame() const { return floatImageFrame_; }
    // The canvas draws the layer's resize handles: Move tool, no selection, no mouse button down.
    bool shouldDrawResizeRects() const;
    QString description() const override;

    // ==== Drawing and exported images (GVBitmapLayer+Drawing.cpp) ====
    // In the vector-export drawing mode (3) draws the layer, filtered, masked and faded, as one
    // raster into the surface with its blend mode and answers YES; otherwise the base class's answer.
    bool drawSCTMRect(const QRectF &rect, GVCanvasSurfaceInterface &surface) override;
    // The committed pixels of a rectangle in layer coordinates (y up from the bottom-left pixel).
    cg::ImageRef newImageRefFromFrame(const QRectF &layerRect);
    // The layer's pixels without filters encoded as one image of the type; empty when it cannot be.
    QByteArray layerDataForUTI(const QString &type) override;
    // With the preference "drawBitmapFrame" on, a one-unit grey frame along the inside of the layer's
    // frame (its preview's extent while one shows) at the canvas's zoom, when the frame reaches past
    // the canvas and no accessory draws the layer.
    void drawOutsideCanvas(cg::Context &context, const QRectF &rect) override;
    void layerWasSelected() override;
    void layerWasUnselected() override;
    // The opaque frame as a snap rectangle.
    void addRectsToSnapShape(GVSnapShapeInterface &shape) override;

    // ==== Floating pixels and moving (GVBitmapLayer+Floating.cpp) ====
    // Both setters are undoable; the floating image is marked "nowritefloat".
    void setFloatImage(const GVBitmapSnapshotPtr &image);
    void setFloatImageFrame(const QRectF &canvasFrame);
    // Composites the floating pixels into the layer (one pixel undo step); with destroy they go away.
    void placeFloatImageAndDestroyCache(bool destroy);
    void canvasSelectionWillBeginMovingWithMouse() override;
    void canvasSelectionWillNudgeByOffset(QPointF offset) override;
    void canvasSelectionWillNudgeByOffset(QPointF offset, bool shouldCommitCurrentSelection);
    void canvasSelectionWillClear() override;
    void canvasSelectionDidClear() override {}
    void moveByOffset(QPointF offset) override { moveByOffset(offset, true); }
    void moveByOffset(QPointF offset, bool moveLinkedMask) override;
    void moveUp() override;
    void moveDown() override;
    void moveLeft() override;
    void moveRight() override;
    // Option (Alt) or Shift held, live or in the canvas's current synthetic event.
    bool optionKeyDownForCanvas() const;
    bool shiftKeyDownForCanvas() const;

    // ==== Transforms (GVBitmapLayer+Transforms.cpp) ====
    using GVLayer::rotate;
    using GVLayer::scaleXBy;
    // Algorithms: 0 the preference "resizeAlgorithm" (2 Lanczos when unset, 3 nearest neighbour),
    // 1 affine, 2 Lanczos, 3 nearest neighbour, 4 bicubic, 5 the super-resolution job's image.
    void scaleXBy(double x, double y, QSizeF target, int algorithm) override;
    void ciscaleXBy(double x, double y, QSizeF target, int algorithm);
    void cropToRect(const QRectF &canvasRect) override { cropToRect(canvasRect, true); }
    void cropToRect(const QRectF &canvasRect, bool shouldCropMask);
    void cropLayerToRect(const QRectF &canvasRect) override;
    // The Crop Layer command: to the crop accessory's frame, else deletes outside the selection.
    void cropBitmapLayer();
    void canvasRotate(int direction) override;
    void rotate(double degrees, QPointF point, const QVariantMap &options) override;
    void rotateRight() override;
    void rotateLeft() override;
    void flipIsVertical(bool vertical, bool isCanvasFlip);
    void flipVertical() override;
    void flipHorizontal() override;
    void flipCanvasVertical() override;
    void flipCanvasHorizontal() override;

    // ==== Fill and delete (GVBitmapLayer+Fill.cpp) ====
    void deleteAction() override { deleteAction(nullptr, false); }
    // The sender is whoever asked (the layer itself when it sends to itself); with Option held and
    // another sender the selection is filled instead.
    void deleteAction(const void *sender, bool shouldIgnoreFillShortcut);
    // False when the colour is not valid (nothing changes).
    bool fillWithColor(const QColor &color, bool shouldClipToSelection);
    bool fillSelectionWithColor(const QColor &color) { return fillWithColor(color, true); }
    using GVLayer::pasteColor;
    void pasteColor(const QColor &color) { fillSelectionWithColor(color); }
    void fillSelection() override { fillSelection(nullptr); }
    void fillSelection(const void *sender);
    void uiFillSelection();
    void fillSelectionWithAverageSelectedColor();

    // ==== Filters and whole-layer operations (GVBitmapLayer+Filters.cpp) ====
    // Writes a computed image: replacing the layer (canvas coordinates), or with clipping composited
    // over the selected rectangle (layer coordinates) through the selection mask.
    void applyCIImageFromFilter(const ci::CIImagePtr &image, bool shouldClipToSelection = false);
    // The named filter with the parameters, the layer's image as its input; false (logged) for an
    // unknown name or no output. An output of unusable extent changes nothing.
    bool applyCIFilterNamed(const QString &name, const QVariantMap &parameters = {});
    // The same with the output limited to the selection over the committed pixels; a beep on failure.
    bool callCIFilterWithName(const QString &name, const QVariantMap &keysAndValues = {});
    // The same, the selected pixels deleted first.
    bool testCallCIFilterWithName(const QString &name, const QVariantMap &keysAndValues = {});
    void invertImage();
    // Bakes the opacity into the pixels (opacity becomes 1); nothing within 0.000001 of 1.
    void commitLayerOpacity();
    // Bakes the mask into the pixels and removes it ("Apply Layer Mask").
    void commitLayerMaskAction();
    // Bakes the filter chain into the pixels over what lies below and removes it.
    void commitLayerStyleAction();
    void commitStyleChainToSelection() override;
    // YES when the filters that apply to the selection are flattened, or there are none to flatten.
    bool flattenSelectionFiltersAfterAsking();
    bool flattenFiltersAfterAsking();
    void askToFlattenGeneratorFilters();
    void setPreviewColorProfileChanges(const QVariantMap &changes) override;
    void commitPreviewColorProfileChanges() override;
    bool validateMenuItem(const QString &action) override;

    // ==== Trimming and opaque bounds (GVBitmapLayer+Trim.cpp) ====
    QRectF opaqueInnerFrame();
    QRectF trimableFrame() { return trimableFrameWithTolerance(0); }
    QRectF trimableFrameWithTolerance(int tolerance) override;
    QRectF trimableBounds() override { return trimableFrameWithTolerance(0); }
    // What the canvas could be trimmed to for this layer: its trimmable frame when it covers the
    // canvas, else the bounds of its pixels that differ from transparency (what the canvas shows
    // around it).
    QRectF canvasTrimableFrameWithTolerance(int tolerance);
    void trim() override;
    void trimToOpaqueFrame();
    void trimToInnerOpaqueFrame();
    quint64 countOfPixels() override;

    // ==== Hit testing and colour sampling (GVBitmapLayer+HitTest.cpp) ====
    bool hitTestCanvasPoint(QPointF canvasPoint) override;
    std::optional<QColor> colorAtCanvasPoint(QPointF canvasPoint) override;
    // The same pixel in the space the pixels are stored in, without the trip through sRGB (which is
    // not exact when the document has its own profile); none when no context could be made.
    std::optional<cg::Color> pixelColorAtCanvasPoint(QPointF canvasPoint);

    // ==== Copy and merge (GVBitmapLayer+Copy.cpp) ====
    // Copies to the general pasteboard.
    void copyAction() override;
    // Puts the layer's visible pixels (the selection's, or the crop box's) on the pasteboard as PNG
    // and TIFF with the canvas rectangle they came from and the session identifiers; false (a beep)
    // when no image can be made.
    bool copyToPasteboard(ns::Pasteboard &pasteboard);
    // Merges another layer down into this one: a bitmap layer (or shape) is blended in as one undo
    // step; any other kind beeps and changes nothing (false).
    using GVLayer::pasteLayerOnTop;
    bool pasteLayerOnTop(const std::shared_ptr<GVLayer> &other);
    void pasteOnLayer(const std::shared_ptr<GVLayer> &other);

    // ==== Clipboard replacement and text recognition (GVBitmapLayer+Text.cpp) ====
    // Replaces the layer's image with the image on the general pasteboard (at the canvas origin);
    // false, changing nothing, when the pasteboard holds no image.
    bool pasteAndReplace();
    // The text the recognition engine reads in the layer's own pixels (the selected part when the
    // canvas has a selection; filters and mask are not applied): the recognised lines, top first,
    // joined by "\n". A null string when no text was found, or when the engine failed; a failure
    // fills the error (GVTextRecognitionErrorDomain) while "no text" leaves it untouched. Runs on the
    // calling thread.
    QString bitmapToText(ns::Error *error = nullptr);
    // Puts the recognised text on the general pasteboard as plain text and tells the user on the
    // canvas; with no text (or a failure) the pasteboard is left as it was and the message says why.
    // Answers the text put on the pasteboard (null when none).
    QString copyBitmapTextToClipboardAsString();

    // ==== Script and test additions (GVBitmapLayer+Scripting.cpp) ====
    void setDrawDeltaX(double x, double y);
    std::optional<QColor> colorAtPoint(QPointF canvasPoint) { return colorAtCanvasPoint(canvasPoint); }
    void testFillRect(const QRectF &layerRect, const QColor &color);
    // YES when the main buffer and the committed copy hold the same pixels.
    bool testAccVsUndoImages();
    // Developer viewers: the main buffer's image ("acc image") and the committed copy's context.
    void viewAccImage();
    void viewUndoContext();
    // A placeholder among the test additions: it holds no test and does nothing.
    void maskTest() {}

    // ==== Moving the layer's pixels with the mouse (GVBitmapLayer+MoveDrag.cpp) ====
    // Runs the move drag from a press until the release; counts the moves made when asked.
    void beginMovingImageWithMouse(const ns::Event &event, GVLayerCanvasServices &services,
                                   int *moveCount = nullptr);

    // ==== Gradients dragged onto the layer (GVBitmapLayer+Gradient.cpp) ====
    // Runs the gradient drag from a press until the release and merges the gradient into the layer.
    void makeGradientWithEvent(const ns::Event &event, GVLayerCanvasServices &services);
    // Draws the gradient between two canvas points into the layer in one step and commits the layer's
    // bounds (the caller names the undo step); the gradient's own radius is kept.
    void addGradient(const GVGradientConfig &gradient, QPointF canvasStartPoint, QPointF canvasEndPoint);
    // Chooses the buffer the dragged gradient is drawn into: the main buffer for an opaque gradient
    // drawn normally without a selection, else a new transparent buffer of the layer's size.
    GVImageAccumulator::Ptr drawableAccumulatorForGradient();
    // Whether a gradient dragged onto the layer is clipped by the canvas selection: not on the
    // selection mask itself (the quick mask).
    bool gradientFollowsCanvasSelection() const;
    // Merges the gradient buffer into the layer within the rectangle (layer coordinates) and commits;
    // nothing when the rectangle misses the layer.
    void commitFrameOfGradentAccumulator(const QRectF &layerRect);
    // The gradient being dragged; none outside a drag.
    const std::shared_ptr<GVGradientConfig> &drawingGradientConfig() const { return drawingGradientConfig_; }
    // How the dragged gradient shows: on a layer's screen image it is clipped to the canvas selection
    // and blended by "gradientBlendMode"; on the quick mask (the selection itself) it is drawn
    // unclipped and laid over the mask.
    enum class LiveGradient { OnLayer, OnQuickMask };
    // The layer's screen image with the dragged gradient drawn live (the image itself outside a drag).
    // The gradient is drawn into the gradient buffer over the layer's bounds; when that buffer is the
    // main buffer its picture (moved by the draw offset) is the answer, else the buffer's picture
    // goes over the given image.
    ci::CIImagePtr imageWithLiveGradient(const ci::CIImagePtr &image,
                                         LiveGradient how = LiveGradient::OnLayer);
    // A gradient is being dragged onto the layer.
    bool hasLiveGradient() const { return gradientAccumulator_ && drawingGradientConfig_; }

    // ==== A press on the layer: the tool of the palette's tag (GVBitmapLayer+MouseEntry.cpp) ====
    // Runs the selected tool's operation until its release; a locked layer the user keeps locked and
    // tags without an operation do nothing.
    void mouseDown(const ns::Event &event, GVLayerCanvasServices &services) override;
    // False, after the alert "Multiple layers selected" with the message, when the document has two
    // or more selected layers; true without an alert otherwise.
    bool warnAboutMultipleLayersSelected(const QString &message);
    // The brush engine's report of the canvas rectangle its stamps changed. Any thread: the redraw
    // is asked for on the main thread.
    void brushingMachineDidFinishBrushingWithUpdateRect(const QRectF &canvasRect);
    // The operations other subsystems supply for tool tags (the painting brushes, repair, generative
    // fill), registered at start-up; a tag without one does nothing.
    using ToolEntry =
        std::function<void(GVBitmapLayer &layer, const ns::Event &event, GVLayerCanvasServices &services)>;
    static void registerToolEntry(int tag, ToolEntry entry);
    static ToolEntry toolEntryForTag(int tag);
    // The event's canvas point in layer pixels, floored.
    QPointF flooredLayerPointFromEvent(const ns::Event &event, const GVLayerCanvasServices &services) const;

    // ==== The paint bucket (GVBitmapLayer+FloodFill.cpp) ====
    // Fills the region of similar colour around the layer point (whole pixels) with the palette's
    // colour; with a real press the drag away from it raises the tolerance until the release. Without
    // an event, or with a synthetic one, one pass at the stored tolerance.
    void floodFillAtPoint(QPointF point, const ns::Event *usingEvent = nullptr);

    // ==== Instant alpha (GVBitmapLayer+InstantAlpha.cpp) ====
    // Clears the region of similar colour around the pressed pixel; the drag sets the tolerance.
    void beginInstantAlphaWithEvent(const ns::Event &event, GVLayerCanvasServices &services);

protected:
    // The document's bitmap services with the defaults filled in.
    GVBitmapLayerDocument &services() const;
    // Stores the position without undo or redraw (a subclass with a setter of its own).
    void storeDrawDelta(QPointF delta) { drawDelta_ = delta; }
    // The canvas's editing services; none without a window.
    GVLayerCanvasServices *canvasServices() const;

private:
    void refreshUndoAccumulatorInRect(const QRect &rect);
    void giveBackDrawableContext(uint64_t token, bool commitEverything);
    // The filter chain step of the layer's compositing (screen and plain forms), between the mask and
    // the opacity.
    ci::CIImagePtr layerStylesApplied(const ci::CIImagePtr &image, const ci::CIImagePtr &background,
                                      double scale);
    ci::CIImagePtr placedFloatImage() const;
    bool hasCanvasSelection() const;
    void setActionName(const QString &name);
    // Writes a tool's result image (canvas coordinates) over the changed canvas area as one undo step
    // with the name; nothing when the area misses the layer (GVBitmapLayer+MouseEntry.cpp).
    void commitToolResult(const ci::CIImagePtr &result, const QRectF &changed, const QString &name);
    bool stylesFloatingPixelsOnly() const;
    // The bounds of the pixels that differ from the border colour, or from transparency when
    // `transparentEdge` is set (GVBitmapLayer+Trim.cpp).
    QRectF trimableFrameAgainstEdge(int tolerance, bool transparentEdge);
    void markDamaged(const QString &reason, KLDatabase *database);

    ci::CIImagePtr previewCIImage_;
    // The pixels converted for the colour-profile preview, with the committed pixels and the target
    // they were made from, so that committing the same change takes them instead of converting again.
    struct ProfilePreview {
        cg::ImageRef source, converted;
        cg::ColorSpaceRef target;
        bool match = false;
    } profilePreview_;
    GVImageAccumulator::Ptr acc_;
    GVImageAccumulator::Ptr scratchAccumulator_;
    GVImageAccumulator::Ptr undoAccumulator_;
    GVImageAccumulator::Ptr hitTestAcc_;
    GVBitmapSnapshotPtr floatImage_;
    QRectF floatImageFrame_;
    bool isSelectionMask_ = false;
    QPointF drawDelta_;
    QPointF directDrawDelta_;
    GVImageAccumulator::Ptr gradientAccumulator_;
    std::shared_ptr<GVGradientConfig> drawingGradientConfig_;
    bool drawableContextCheckedOut_ = false;
    uint64_t drawableContextToken_ = 0;
    bool drawWithScrachPad_ = false;
    double scrachPadOpactiy_ = 1.0;
    ci::CIFilterPtr scratchPadBlendFilter_;
    ci::CIImagePtr pixelBackedCIImage_;
    // The scaled picture under the filter chain, its tiles rendered once and kept from frame to frame
    // while the unscaled picture and the scale stay the same: a drag of one of the chain's filters then
    // no longer shrinks the whole layer again for every frame. Replaced when either changes.
    struct ScaledChainInput {
        std::weak_ptr<const ci::CIImage> source;
        double scale = 0;
        ci::CIImagePtr image;
    } scaledChainInput_;
    // The scaled picture (cut to whole pixels) the chain reads, from the cache above when it applies.
    ci::CIImagePtr scaledChainInput(const ci::CIImagePtr &image, double scale);
    PreviewBlock previewBlock_;
    bool damaged_ = false;
    QString encodedRowType_;
    std::function<QByteArray()> takeEncodedRow_;
    // Guards the properties other threads may read: the pending image, the blend filter, the block.
    mutable std::mutex propertyMutex_;
};
