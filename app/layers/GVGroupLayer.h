#pragma once

#include "cg/ColorSpace.h"
#include "ci/CIFormat.h"
#include "ci/CIImage.h"
#include "layers/GVLayer.h"

#include <QPointF>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

class GVBitmapLayer;
class GVRenderFarm;
namespace ns {
class Error;
class Pasteboard;
class Menu;
} // namespace ns

// Posted by groups around insertions and removals.
extern const QString GVLayerCountChangeNotification;           // object: the document
extern const QString GVLayerAddedNotification;                 // object: the layer
extern const QString GVLayerWillDeleteNotification;            // object: the layer
extern const QString GVLayerRemovedNotification;               // object: the layer
extern const QString GVDocumentActiveLayerChangedNotification; // object: the document

// The type identifier of a group's row.
extern const QString GVGroupLayerUTI; // "com.orvia.group"
// The attribute that stores whether the layers list shows the group opened.
extern const QString GVGroupLayerIsExpandedTag; // "groupIsExpanded"

// A group of layers, ordered bottom first (index 0 is the bottom of the stack). The document's root is
// a base group: its children have no parent identifier, and its change announcements and redraw
// requests end at the canvas. Changes of every child climb through the groups to the base group.
class GVGroupLayer : public GVLayer {
public:
    GVGroupLayer();
    ~GVGroupLayer() override;

    // A new empty group for the document (the size is ignored).
    static std::shared_ptr<GVGroupLayer> layerWithSize(QSizeF size,
                                                       const std::shared_ptr<GVDocumentInterface> &document);

    QString className() const override { return QStringLiteral("GVGroupLayer"); }
    int layerType() const override { return GroupLayerType; }

    bool isBaseGroup() const { return isBaseGroup_; }
    void setIsBaseGroup(bool flag) { isBaseGroup_ = flag; }
    // Whether the layers list shows the group opened; saved with the group, not copied.
    bool isExpanded() const { return isExpanded_; }
    void setIsExpanded(bool flag) { isExpanded_ = flag; }

    // ---- Children ----
    const std::vector<std::shared_ptr<GVLayer>> &layers() const { return layers_; }
    // A copy of the child list taken under the group's lock: what background readers (compositing for
    // thumbnails) use, since the main thread may be adding children meanwhile (a document being read).
    std::vector<std::shared_ptr<GVLayer>> childrenSnapshot() const;
    // Adds on top.
    void addLayer(const std::shared_ptr<GVLayer> &layer);
    // Inserts at the index (on top when the index is at or beyond the count), with an undo step named
    // "Add Layer". Refuses the group itself and any group that holds the receiver (false).
    bool addLayer(const std::shared_ptr<GVLayer> &layer, size_t index);
    // Removes the layer with an undo step that puts it back at its index; detaches it from the
    // document. False when the layer is not a child of this group.
    bool removeLayer(const std::shared_ptr<GVLayer> &layer);
    void removeLayerAtIndex(size_t index);
    void removeAllLayers();
    // Moves layers (given top first, as the layers list shows them) into this group at the list
    // position (counted top first): each leaves its current group, then all are inserted at one
    // position so that they keep their order.
    void addLayers(const std::vector<std::shared_ptr<GVLayer>> &layers, size_t outlineViewIndex);
    // A new layer of the canvas size named "Bitmap Layer", appended on top.
    std::shared_ptr<GVLayer> addBitmapLayer();
    // A new empty group named "Group Layer", appended on top.
    std::shared_ptr<GVGroupLayer> addGroupLayer();

    // ---- Searching the tree ----
    // True when the layer is a child of the group or of a group nested in it.
    bool containsLayer(const GVLayer *layer) const;
    // The group whose children hold the layer (a mask layer stands for its host), depth first.
    std::shared_ptr<GVGroupLayer> groupForLayer(const GVLayer *layer);
    // Every layer below the group at every depth, each group before its children; no masks.
    std::vector<std::shared_ptr<GVLayer>> allLayers() const;
    // Masks are not searched.
    std::shared_ptr<GVLayer> layerForLayerId(const QString &layerId);
    // A child whose session identifier matches, else its mask when the mask's does, else the match
    // inside a child group; bottom first.
    std::shared_ptr<GVLayer> layerForSessionId(const QString &sessionId);
    // The first layer below the group (pre-order, bottom first) with exactly that name.
    std::shared_ptr<GVLayer> firstLayerNamed(const QString &name) const;
    // A layer below the group whose name equals the text ignoring case.
    bool containsLayerNamed(const QString &name) const;
    // The first direct child with that name; else the same question put to the parent group, up to
    // the base group.
    std::shared_ptr<GVLayer> firstAncestorLayerNamed(const QString &name) const;
    // Every group that contains the layer, innermost first, ending with the receiver.
    std::vector<std::shared_ptr<GVGroupLayer>> groupsForLayer(const GVLayer *layer);
    // Calls the block for each element of allLayers() with its index; the block may set the stop flag.
    void enumerateLayersUsingBlock(const std::function<void(const std::shared_ptr<GVLayer> &layer,
                                                            size_t index, bool *stop)> &block) const;
    // Appends every layer below the group, each child before its descendants.
    void putAllLayersInThisHereArray(std::vector<std::shared_ptr<GVLayer>> &array) const;
    // Appends the visible layers below the group, a group's descendants before the group; visible
    // descendants of hidden groups are included.
    void putAllVisibleLayersInThisHereArray(std::vector<std::shared_ptr<GVLayer>> &array) const;
    // The child at the layers-list position (0 is the top child); none when out of range.
    std::shared_ptr<GVLayer> layerAtFlippedIndex(size_t index) const;
    // The first layer below the group whose active flag is set.
    std::shared_ptr<GVLayer> activeLayer() const;
    bool containsActiveLayer() const { return activeLayer() != nullptr; }
    // A layer below the group (groups included) with a non-empty filter chain.
    bool hasLayersWithFilters() const;
    // Layers below the group at every depth, a group counting as one plus its contents.
    size_t countOfSubLayers() const;
    // Layers below the group that are not groups, at every depth.
    size_t countOfNonGroupSubLayers() const;
    // Visible children, plus the visible contents of visible child groups.
    size_t countOfVisibleLayers() const;
    // Dirty layers below the group that are not groups.
    size_t countOfDirtyLayers() const;
    // A child group has a mix, or the visible children are not all the children.
    bool hasMixOfVisibleAndNonVisibleLayers() const;
    // Sets `dirty` on every child, recursing into groups.
    void markAllLayersAsDirty();
    // Makes the group and all its ancestors visible (or hidden).
    void setVisiblityForAllParentGroups(bool visible);

    // ---- Persistence (native file) ----
    // Writes the group's row and attribute when the group is dirty, then walks the children bottom
    // first: parent identifiers, the rows of dirty layers (and of every group, to reach deeper
    // changes), sequences and masks. The walk runs inside a savepoint: every statement is checked,
    // and at the first failure everything the walk wrote is rolled back, the layers keep their dirty
    // flags and sequences, and false is answered with the database's error.
    bool writeToDatabase(KLDatabase &database, ns::Error *error);
    // The layer-base entry point: the same walk, its failure logged only.
    void writeToDatabase(KLDatabase &database) override;
    // Reads the group's attributes (not for the base group), then makes, reads and appends its
    // children in stored order and attaches their masks. The caller made the group and set its
    // identifier, type and name. False, with the database's error, when a query fails.
    // The tree is read with every identifier at most once and at most GVGroupLayerMaximumDepth groups
    // deep: a row repeating an identifier already read is skipped, and a layer whose parent chain
    // loops, runs deeper or names a missing parent is attached to the base group (and marked dirty, so
    // that the next save stores it there). Pixels read are bounded by GVDocumentMemoryBudget().
    bool readFromDatabase(KLDatabase &database, ns::Error *error);
    void readFromDatabase(KLDatabase &database) override;
    // PSD conversion of the group and its subtree (GVGroupLayer+PSD.cpp); records list children top
    // first.
    bool loadPSDLayer(const GVPSDLayerRecord &record) override;
    std::shared_ptr<GVPSDLayerRecord> psdLayerForPSD(GVPSDDocumentRecord &psd) override;
    // How many rows the last read of this tree repaired (skipped or attached to the base group).
    int repairedLayerCount() const { return repairedLayerCount_; }

    // ---- Compositing ----
    // Whether the group composites its children on their own (a real blend mode outside the base
    // group, an enabled mask, shown filters, a preview filter or an opacity below 1) instead of letting
    // them blend straight onto what lies below (pass-through).
    bool needsSubComposite() const;
    // The group's file composite over the canvas rectangle as an 8-bit image in the space, made in one
    // pass over tiles: each tile takes every layer in turn (loaded into the working space, faded,
    // blended) while it stays in cache, and is converted out once. The results equal those of the
    // general composite. Only for trees of bitmap layers and groups whose file composite is their
    // pixels, opacity and a blend mode of the engine (imageForFusedFlattening), in sRGB; null
    // otherwise, and the caller renders the general composite. On the calling thread, using all cores.
    cg::ImageRef newFusedFlattenedImage8(const QRect &canvas, const cg::ColorSpaceRef &space);
    // The same pass, prepared on the calling thread (the tree is read here) and run later by the
    // function answered, on any thread, once or more, while no layer's pixels change: it reads only
    // the pixel memory it keeps. Null when the tree needs the general composite.
    using FusedFlattening = std::function<cg::ImageRef()>;
    FusedFlattening fusedFlattening8(const QRect &canvas, const cg::ColorSpaceRef &space);
    // The group's composite onto the background (none for nothing below): its visible children bottom
    // first, up to but not including the stop layer (only among the receiver's own children); as
    // pass-through onto the background, or as a sub-composite made into the group's own picture
    // (mask, filters, opacity) and blended with the group's blend mode.
    ci::CIImagePtr CIImageByBlendingOntoImage(const ci::CIImagePtr &background, double scale,
                                              bool isForScreen, const GVLayer *stopAtLayer);
    ci::CIImagePtr CIImageByBlendingOntoImage(const ci::CIImagePtr &background, double scale) override;
    ci::CIImagePtr CIImageForScreenByBlendingOntoImage(const ci::CIImagePtr &background,
                                                       double scale) override;
    ci::CIImagePtr CIImageByBlendingOntoImage(const ci::CIImagePtr &background, const GVLayer *stopAtLayer,
                                              double scale);
    // The group onto the document's empty base image at scale 1.
    ci::CIImagePtr CIImage() override;
    // The render farm's hooks: brackets the visible children with a sub-composite node when needed;
    // and the group's own mask, filters (no background) and opacity applied to a node's image.
    void addToCompositorInRenderer(GVRenderFarm &farm);
    ci::CIImagePtr postProcessImageForCompositor(const ci::CIImagePtr &image, double scale);
    // The image cut by the group's mask when the mask is enabled.
    ci::CIImagePtr maskImage(const ci::CIImagePtr &image, double scale);
    // The image through the group's filter chain. Applying filters belongs to the filter stack, which
    // installs the applier; without one the image is answered unchanged.
    ci::CIImagePtr CIImageWithLayerStylesAppliedFromCIImage(const ci::CIImagePtr &image,
                                                            const ci::CIImagePtr &background, double scale);
    using StyleChainApplier = std::function<ci::CIImagePtr(GVLayer &layer, const ci::CIImagePtr &image,
                                                           const ci::CIImagePtr &background, double scale)>;
    static void setStyleChainApplier(StyleChainApplier applier);
    // The filter being previewed live on the group, if any (set by the filter palette).
    bool hasPreviewFilter() const { return hasPreviewFilter_; }
    void setHasPreviewFilter(bool flag) { hasPreviewFilter_ = flag; }
    // The group flattened over the canvas bounds in the document's format (file variant; options are
    // ignored); also the per-layer composite a saved group carries.
    cg::ImageRef newCGImageRefWithOptions(const QVariantMap &options) override;
    // The group (screen variant) cut to the canvas selection and moved to the origin; the whole canvas
    // without a selection.
    cg::ImageRef newCGImageRefFromSelection();
    // Every non-group layer below the group has blend mode 0.
    bool canDrawDirectToScreen() const;
    // A group's thumbnail is the group icon, never a picture of its content: the thumbnail is drawn on
    // a background thread, where compositing the children would read a list the main thread changes.
    ci::CIImagePtr CIImageForThumbnail() override { return nullptr; }

    // Any layer's composite onto the background, for the layer kinds of this subsystem; a kind
    // without a picture of its own answers the background.
    static ci::CIImagePtr layerCIImageByBlendingOntoImage(GVLayer &layer, const ci::CIImagePtr &background,
                                                          double scale, bool isForScreen);
    // Any layer's render-farm hook: a group brackets its children, any other layer joins the farm's
    // current node.
    static void layerAddToCompositorInRenderer(GVLayer &layer, GVRenderFarm &farm);

    // What compositing needs of a document: the canvas, the pixel format, colour space and rendering
    // options of new buffers, and the transparent 1 × 1 base image. A document without the bitmap
    // services (or none) gives 8-bit RGBA in sRGB in plain memory.
    struct DocumentFacts {
        QRectF canvasBounds;
        ci::CIFormat format = ci::CIFormat::RGBA8;
        cg::ColorSpaceRef colorSpace;
        QVariantMap contextOptions;
        bool useSurface = false;
        ci::CIImagePtr emptyBaseImage;
    };
    static DocumentFacts documentFacts(const std::shared_ptr<GVDocumentInterface> &document);

    // ---- Frames, trimming and transforms ----
    // The canvas bounds, always.
    QRectF frame() const override;
    // The union of the visible children's opaque frames; the zero rectangle when none (the base group:
    // the canvas bounds).
    QRectF opaqueFrame() override;
    // The canvas bounds united with every child's union with the canvas.
    QRectF unionWithCanvasFrame() override;
    // The rectangle the group could be trimmed to.
    QRectF trimableFrameWithTolerance(int tolerance) override;
    QRectF trimableBounds() override { return trimableFrameWithTolerance(0); }
    // Every child trims the rectangle out of itself.
    void trimOutFrame(const QRectF &canvasRect) override;
    // Moves every layer below the group by the offset (linked masks with them) and the group's own
    // smart-export frame.
    void offsetLayersByPoint(QPointF offset);
    // YES, after the "Group Locked" alert, when the group is locked.
    bool alertIfLocked();

    // ---- Transforms passed down the tree (GVGroupLayer+Transforms.cpp) ----
    // The group's own mask, filters and export frame first where the layer base handles them, then
    // every child; flips and deletion of a locked group show the alert and change nothing.
    using GVLayer::rotate;
    using GVLayer::scaleXBy;
    void cropToRect(const QRectF &canvasRect) override;
    // Every child scales, and every child's mask with the same factors (super resolution, which has
    // no image for masks, becomes Lanczos for them).
    void scaleXBy(double x, double y, QSizeF target, int algorithm) override;
    void rotate(double angle, QPointF point, const QVariantMap &options) override;
    void canvasRotate(int direction) override;
    void rotateRight() override;
    void rotateLeft() override;
    void flipVertical() override;
    void flipHorizontal() override;
    void flipCanvasVertical() override;
    void flipCanvasHorizontal() override;
    void deleteAction() override;
    void trim() override;
    // Draws the part of the rectangle of every visible child into the surface; YES when any drew.
    bool drawSCTMRect(const QRectF &rect, GVCanvasSurfaceInterface &surface) override;
    // Every visible child, bottom first, draws what it shows outside the canvas.
    void drawOutsideCanvas(cg::Context &context, const QRectF &rect) override;

    // ---- Hit tests (GVGroupLayer+Transforms.cpp) ----
    // A visible child (not a group) is hit at the point, at any depth.
    bool hitTestCanvasPoint(QPointF canvasPoint) override;
    // Top first: the first visible child whose own hit test succeeds, else the match inside a child
    // group.
    std::shared_ptr<GVLayer> firstVisibleLayerUnderCanvasPoint(QPointF canvasPoint);
    // The same skipping locked children (a locked group hides its subtree); none outside the canvas.
    // A hit child whose mask is selected answers its mask.
    std::shared_ptr<GVLayer> firstVisibleAndUnlockedLayerUnderCanvasPoint(QPointF canvasPoint);

    // ---- Editing the group as a whole (GVGroupLayer+Editing.cpp) ----
    // Inserts with undo (addLayer), lets the palette controller select the layer (through the canvas)
    // and posts GVDocumentActiveLayerChangedNotification with the document. False when refused.
    bool addAndSelectLayer(const std::shared_ptr<GVLayer> &layer, size_t index);
    // Replaces the group at its place by one canvas-sized bitmap layer named like it, as undoable steps
    // of the parent group. A group compositing on its own is rendered with its mask and filters but
    // without its own fade and blend step, which the new layer takes over (its opacity and blend mode),
    // so the picture stays the same; a pass-through group is its children over transparency. An empty
    // group does nothing. Answers the new layer (none when nothing happened).
    std::shared_ptr<GVBitmapLayer> mergeLayers();
    // Every bitmap layer below the group commits its filter chain into its pixels (bottom first, nested
    // groups included); the chains of groups and shape layers stay.
    void flattenAllLayerFilters();
    // Every shape layer below the group is handed to the rasterizer hook (the window controller
    // installs it); without a hook nothing changes.
    void rasterizeShapeLayers();
    using RasterizeShapeLayerHook = std::function<void(const std::shared_ptr<GVLayer> &shapeLayer)>;
    static void setRasterizeShapeLayerHook(RasterizeShapeLayerHook hook);
    // Moves pass down to every child (the group has no position of its own).
    using GVLayer::moveByOffset;
    void moveByOffset(QPointF offset) override;
    void moveByDirectDelta(QPointF offset) override;
    void beginChangeTransaction() override;
    void commitChangeTransaction() override;
    void startBoundsManipulation() override;
    void stopBoundsManipulation() override;
    // The location inputs of the group's own filters, then of every child's (groups recurse).
    void moveStyleChainCentersByDeltaR(QPointF offset);
    // Nudges every child by 1 pixel, or 10 with Shift held (now, or in the canvas's current event);
    // canvas y grows upwards. A locked group shows its alert and moves nothing.
    void moveUp() override;
    void moveDown() override;
    void moveLeft() override;
    void moveRight() override;
    void nudgeByDirection(QPointF unit);
    // Every descendant gets the visibility (with undo), each child group's children before it; the
    // group itself last.
    void setVisibilityForSelfAndChildren(bool visible);
    // Keeps, restores or forgets the visibility of every descendant; layers added after the keeping
    // have none kept and stay as they are.
    void saveVisibiltiyToggleState();
    void restoreVisibiltiyToggleState();
    void deleteVisibiltiyToggleState();
    // The canvas selects its whole bounds; every child clears its selection.
    void selectAll() override;
    void clearSelection() override;
    // NO for "fillSelection:" and "clearSelection:".
    bool validateMenuItem(const QString &action) override;
    // The move tool's drag of the group (GVGroupLayer+MouseDown.cpp): every child follows the pointer,
    // the group's opaque frame snapping; a click without a drag selects the layer under the pointer.
    void mouseDown(const ns::Event &event, GVLayerCanvasServices &services) override;

    // ---- Overrides ----
    void setDocument(const std::shared_ptr<GVDocumentInterface> &document) override;
    void documentIsClosing() override;
    void didChange() override;
    void didChangeInRect(const QRectF &canvasRect) override;
    void setCanvasNeedsDisplayInRect(const QRectF &canvasRect) override;
    void setPreviewColorProfileChanges(const QVariantMap &changes) override;
    std::shared_ptr<GVLayer> copy() const override;

    // ==== Insertion from files, pasteboards and drags (GVGroupLayer+Insertion.cpp) ====
    // A new bitmap layer of the image (a bitmap image, else the lazy one) at the index of the receiver
    // (GVNotFoundIndex: just above the document's current layer), named (a null name: "Bitmap Layer
    // <top-level count + 1>"), inserted with undo and selected.
    std::shared_ptr<GVBitmapLayer> insertCGImage(const cg::ImageRef &image, const ci::CIImagePtr &lazy,
                                                 size_t index, const QString &name);
    std::shared_ptr<GVBitmapLayer> insertCGImage(const cg::ImageRef &image, size_t index,
                                                 const QString &name) {
        return insertCGImage(image, nullptr, index, name);
    }
    std::shared_ptr<GVBitmapLayer> insertCIImage(const ci::CIImagePtr &image, size_t index,
                                                 const QString &name) {
        return insertCGImage(nullptr, image, index, name);
    }
    // The image of a file as a new layer; none (logged) when the file gives no image.
    std::shared_ptr<GVBitmapLayer> insertImageWithPath(const QString &path, size_t index,
                                                       const QString &name);
    // The same, named after the file without its extension.
    std::shared_ptr<GVBitmapLayer> insertLayerWithImagePath(const QString &path, size_t index);
    // New layers from a pasteboard or a drop: copies of live layers named by session identifiers,
    // files (native documents give copies of their layers), or image data. The drop point is in canvas
    // coordinates (none for a paste; x < 0 for the layers list: centred on the canvas); with centring
    // the image's middle lands on it. Answers the last layer made, or none.
    std::shared_ptr<GVLayer> insertImageFromPasteboard(const ns::Pasteboard &pasteboard, size_t index,
                                                       std::optional<QPointF> dropPoint,
                                                       bool centerOnLocation);
    // Puts the group's flattened image (of the selection, else of the crop frame, else of the canvas)
    // on the pasteboard as TIFF with the document's metadata, and, without a selection, the group's
    // session identifier. False when no image can be made.
    bool copyToPasteboard(ns::Pasteboard &pasteboard);
    // Copies to the general pasteboard.
    void copyAction() override;
    // ---- Scripting, menus, PDF and smart export (GVGroupLayer+Export.cpp) ----
    // The children as scripts see them (index 0 is the bottom-most child).
    const std::vector<std::shared_ptr<GVLayer>> &scriptingLayers() const { return layers_; }
    // The direct children of the class or a subclass ("GVLayer", "GVBitmapLayer", ...), in order.
    std::vector<std::shared_ptr<GVLayer>> scriptingLayersOfClass(const QString &className) const;
    std::vector<std::shared_ptr<GVLayer>> scriptingBitmapLayers() const {
        return scriptingLayersOfClass(QStringLiteral("GVBitmapLayer"));
    }
    std::vector<std::shared_ptr<GVLayer>> scriptingGroupLayers() const {
        return scriptingLayersOfClass(QStringLiteral("GVGroupLayer"));
    }
    std::vector<std::shared_ptr<GVLayer>> scriptingShapeLayers() const {
        return scriptingLayersOfClass(QStringLiteral("GVShapeLayer"));
    }
    // The index is a position in the whole child list, whichever collection the script named.
    void insertInScriptingLayers(const std::shared_ptr<GVLayer> &layer, size_t index);
    void insertInScriptingBitmapLayers(const std::shared_ptr<GVLayer> &layer, size_t index) {
        insertInScriptingLayers(layer, index);
    }
    void insertInScriptingGroupLayers(const std::shared_ptr<GVLayer> &layer, size_t index) {
        insertInScriptingLayers(layer, index);
    }
    void insertInScriptingShapeLayers(const std::shared_ptr<GVLayer> &layer, size_t index) {
        insertInScriptingLayers(layer, index);
    }
    // The object of a script's make command: a plain layer is a canvas-sized bitmap layer of this
    // group's document; without a "layerName" property it is named "Layer created from AppleScript".
    // None for a class scripts cannot make here.
    std::shared_ptr<GVLayer> newScriptingObjectOfClass(QString className, const QString &key,
                                                       const QVariant &contents,
                                                       const QVariantMap &properties);
    // Where a script's image insertion lands: the index clamped to 0…child count, the top when none.
    size_t scriptingInsertionIndex(const QVariant &index) const;
    // Every child, bottom first, appends its drawing code.
    void writeCodeToString(QString &code) override;
    // One item per child, top first, titled with its name ("Unknown" without one), with the child's
    // identifier as represented object and "selectLayerFromContextMenuAction:" as action; a group's
    // item has a submenu of its own children.
    void addLayersToMenu(ns::Menu *menu);
    void replaceOccurrencesOfString(const QString &from, const QString &to) override;
    void setTextBoxContentsTo(const QString &text, const QString &metaID, const QString &format) override;
    void replaceImageFrameWithImage(const std::shared_ptr<const ci::CIImage> &image,
                                    const QString &metaID) override;
    QString description() const override;
    QString descriptionForSupportWithIndent(int indent) const override;
    // Writes the tree to standard output, one line per layer, children indented by a blank.
    void printTreeWithPrefix(const QString &prefix) const;
    // Whether the group can be written as a pure vector PDF: every visible child is a shape layer or
    // such a group, in normal mode, without a shown filter chain.
    bool layersCanExportAsCleanPDF() const;
    // A page of the canvas size in points with the group drawn as vectors.
    QByteArray PDFRepresentation();
    // A page of the canvas at the document's resolution (or "dpi"), bitmap layers as images; empty
    // for a resolution of 0.5 or less.
    QByteArray mixedPDFRepresentationWithOptions(const QVariantMap &options);
    // A clean group asked for PDF is written as vectors; anything else as a rendering of the layer.
    bool exportToURL(const QUrl &url, const QString &type, ns::Error *error,
                     const QVariantMap &options) override;
    // The opaque frame of an "@frame"/"@bounds" bottom child.
    bool getSmartExportFrame(QRectF *frame) override;
    // Exports the group, then every child; an "@frame"/"@bounds" bottom child is hidden meanwhile
    // without undo and gets its visibility back afterwards.
    void smartLayerExportToURLDirectory(const QString &directory) override;
    bool hasSmartLayers() const;
    std::shared_ptr<GVLayer> firstLayerWithSmartExportName(const QString &name);

private:
    QByteArray renderPDF(const QRectF &mediaBox, QSizeF scale, int drawingMode);
    void postDocumentNotification(const QString &name);

    bool writeWalk(KLDatabase &database);
    void collectWriteState(std::vector<std::function<void()>> &restore);
    struct ReadState;
    bool readTree(KLDatabase &database, ns::Error *error, ReadState &state, int depth);
    bool readChildren(KLDatabase &database, ns::Error *error, ReadState &state, int depth);
    bool readMaskOf(GVLayer &child, KLDatabase &database, ns::Error *error, ReadState &state);
    bool adoptUnreachedRows(KLDatabase &database, ns::Error *error, ReadState &state);
    ci::CIImagePtr emptyBaseImage() const;

    // Changed on the main thread only, always under layersMutex_; read without it there.
    std::vector<std::shared_ptr<GVLayer>> layers_;
    mutable std::mutex layersMutex_;
    bool isBaseGroup_ = false;
    bool isExpanded_ = false;
    bool hasPreviewFilter_ = false;
    int repairedLayerCount_ = 0;
    // The kept visibility of descendants (saveVisibiltiyToggleState), by layer.
    std::vector<std::pair<std::weak_ptr<GVLayer>, bool>> visibilityToggleState_;
};

// The deepest nesting of groups a file may give; deeper layers are attached to the base group.
constexpr int GVGroupLayerMaximumDepth = 128;
// The memory the pixels of one document read from a file may take: half the machine's memory,
// between 1 GiB and the largest bitmap. Files needing more are refused before their pixels are read.
double GVDocumentMemoryBudget();
// Overrides the budget (tests and fuzzing); 0 restores the machine's.
void GVSetDocumentMemoryBudget(double bytes);
