#pragma once

#include "bezier/GVGraphicBase.h"
#include "cg/Image.h"
#include "layers/GVLayerAccessoryDrawHandler.h"
#include "layers/GVLayerFilterInterface.h"
#include "ns/Event.h"

#include <QByteArray>
#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QVariantMap>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class GVCanvasInterface;
class GVCanvasSurfaceInterface;
class GVLayerCanvasServices;
class GVSnapShapeInterface;
class GVDocumentInterface;
class GVGroupLayer;
class GVPSDDocumentRecord;
class GVPSDLayerRecord;
class KLDatabase;
class GVImageAccumulator;
class GVLayerListCellInterface;
class QMimeData;
class QUrl;
namespace cg {
class Path;
}
namespace ns {
class Error;
class Menu;
} // namespace ns
namespace ns {
class UndoManager;
}
namespace ci {
class CIImage;
}
namespace cg {
class BitmapContext;
class Context;
} // namespace cg

// Notification names of the layers (each is its own string value); the object is the layer.
extern const QString GVLayerChangeNotification;
extern const QString GVLayerAttributeChangeNotification;
extern const QString GVLayerVisibilityDidChangeNotification;
extern const QString GVLayerLockDidToggleNotification;
extern const QString GVLayerNameChangeNotification;

// Keys of the shared layer attributes in the native file's layer_attributes table.
extern const QString GVLayerVisibleTag;                      // "visible"
extern const QString GVLayerLockedTag;                       // "locked"
extern const QString GVLayerBlendModeTag;                    // "blendMode"
extern const QString GVLayerOpacityTag;                      // "opacity"
extern const QString GVLayerMaskLinkedTag;                   // "orvia.maskLinked"
extern const QString GVLayerMaskEnabledTag;                  // "orvia.maskEnabled"
extern const QString GVLayerStyleEnabledTag;                 // "orvia.layerStylesEnabled"
extern const QString GVLayerStyleChainSelectionBlendModeTag; // "orvia.styleChainSelectionBlendMode"
extern const QString GVLayerStyleListTag;                    // "orvia.layerStylesList"
extern const QString GVLayerSmartExportTag;                  // "orvia.smartLayerExportPropertyList"
extern const QString GVLayerCompositeTag;                    // "composite"
// Rendering option: make the layer's picture through its filter chain.
extern const QString GVLayerShouldApplyLayerFiltersKey; // "applyLayerFilters"
// The other rendering options of the layers' image makers.
extern const QString GVLayerBackgroundFillCIColorKey;    // "backgroundColor"
extern const QString GVLayerCompositeTopImageKey;        // "compositeTopImage"
extern const QString GVLayerShouldRenderAtCanvasSizeKey; // "renderCanvasSize"
// Notifications of the mask, the filter chain and the thumbnail; the object is the layer unless noted.
extern const QString GVLayerMaskSelectionChangedNotification;
extern const QString GVLayerMaskLinkedChangedNotification;
extern const QString GVLayerStyleDidChangeNotification;
extern const QString GVLayerStyleDisabledChangeNotification;
extern const QString GVLayerStyleFilterCountDidChangeNotification;
extern const QString GVLayerThumbnailChangeNotification;

// The base of every layer of an image document: visibility, lock, opacity, blend mode, mask, filter
// chain, identity, name and the link to the document; the shared attributes' rows in the native file;
// the setters with undo, the change announcements that climb to the base group, and the redraw
// requests that travel to the canvas.
//
// A layer holds its document strongly while it belongs to it; the document breaks that cycle when it
// closes (documentIsClosing travels down the tree) and a group drops the link of a layer it removes.
// A layer without a document is detached: it announces no changes and registers no undo.
// Layers are made with std::make_shared (or layerWithSize) and used on the main thread.
class GVLayer : public std::enable_shared_from_this<GVLayer> {
public:
    // Type codes, as layerType answers them.
    enum LayerType {
        BaseLayerType = 0,
        BitmapLayerType = 1,
        ShapeLayerType = 2,
        GroupLayerType = 3,
        LinkedLayerType = 4,
        MaskLayerType = 5
    };

    GVLayer();
    virtual ~GVLayer();
    GVLayer(const GVLayer &) = delete;
    GVLayer &operator=(const GVLayer &) = delete;

    // A new layer of this class, then setDocument. The base class ignores the size.
    static std::shared_ptr<GVLayer> layerWithSize(QSizeF size,
                                                  const std::shared_ptr<GVDocumentInterface> &document);

    // The class name written under "class" in the property-list form.
    virtual QString className() const { return QStringLiteral("GVLayer"); }

    // ---- Kind ----
    virtual int layerType() const { return BaseLayerType; }
    bool isBitmap() const { return layerType() == BitmapLayerType; }
    bool isShape() const { return layerType() == ShapeLayerType; }
    bool isGroup() const { return layerType() == GroupLayerType; }
    bool isLinked() const { return layerType() == LinkedLayerType; }
    bool isMask() const { return layerType() == MaskLayerType; }
    bool isBitmapOrMask() const { return isBitmap() || isMask(); }
    // The group by its type code; none otherwise.
    std::shared_ptr<GVGroupLayer> asGroup();
    // The host of a mask layer; the receiver otherwise.
    std::shared_ptr<GVLayer> hostIfMask();
    // A mask layer's host (the mask layer class answers it).
    virtual std::shared_ptr<GVLayer> hostLayer() const { return nullptr; }

    // ---- Document and tree ----
    const std::shared_ptr<GVDocumentInterface> &document() const { return document_; }
    // Stores the document and passes it on to the mask.
    virtual void setDocument(const std::shared_ptr<GVDocumentInterface> &document);
    // Detaches the layer from its closing document.
    virtual void documentIsClosing();
    // The group holding the layer, found from the document's base group; none when detached.
    std::shared_ptr<GVGroupLayer> parentGroup() const;
    // The index in the parent group (0 is the bottom); 0 without a parent.
    size_t indexInGroup() const;
    // Removes the layer from its parent group and returns it.
    std::shared_ptr<GVLayer> removeFromGroup();
    bool isSelected() const;
    ns::UndoManager *undoManager() const;
    std::shared_ptr<GVCanvasInterface> canvas() const;
    // Registers `inverse` with the document's undo manager, the layer as its target (held weakly).
    // Nothing when detached.
    void registerUndo(std::function<void(GVLayer &)> inverse);

    // ---- Identity ----
    const QString &layerId() const { return layerId_; }
    void setLayerId(const QString &layerId) { layerId_ = layerId; }
    const QString &parentLayerId() const { return parentLayerId_; }
    void setParentLayerId(const QString &parentLayerId) { parentLayerId_ = parentLayerId; }
    // The identifier of the layer's current state; renewed by every change announcement.
    const QString &sessionId() const { return sessionId_; }
    const QString &uti() const { return uti_; }
    void setUti(const QString &uti) { uti_ = uti; }
    quint64 sequence() const { return sequence_; }
    void setSequence(quint64 sequence) { sequence_ = sequence; }

    // ---- Attributes with undo ----
    bool visible() const { return visible_; }
    virtual void setVisible(bool visible);
    // Stores the flag only (the group's solo-visibility toggle).
    void setVisibleNoUndo(bool visible) { visible_ = visible; }
    bool locked() const { return locked_; }
    void setLocked(bool locked);
    float opacity() const { return opacity_; }
    // Values within 0.000001 of the current one change nothing. Not clamped.
    void setOpacity(float opacity);
    int compositingMode() const { return compositingMode_; }
    void setCompositingMode(int mode);
    const QString &layerName() const { return layerName_; }
    // Line breaks become blanks; a null string is ignored.
    void setLayerName(const QString &name);

    // ---- Plain attributes ----
    QSizeF size() const { return size_; }
    void setSize(QSizeF size) { size_ = size; }
    virtual QRectF bounds() const { return QRectF(QPointF(0, 0), size_); }
    virtual QRectF frame() const { return QRectF(QPointF(0, 0), size_); }
    bool maskIsSelected() const { return maskIsSelected_; }
    void setMaskIsSelected(bool flag);
    bool maskIsLinked() const { return maskIsLinked_; }
    void setMaskIsLinked(bool flag);
    // True only when a mask exists as well.
    bool maskIsEnabled() const { return maskIsEnabled_ && mask_; }
    bool maskIsEnabledFlag() const { return maskIsEnabled_; }
    void setMaskIsEnabled(bool flag);
    const std::shared_ptr<GVLayer> &mask() const { return mask_; }
    // Attaches (or with none removes) the mask, undoable; see GVLayer+Mask.cpp.
    void setMask(const std::shared_ptr<GVLayer> &mask);
    const GVLayerFilterChain &styleChain() const { return styleChain_; }
    // Replaces the chain (index 0 is applied last), undoable; see GVLayer+StyleChain.cpp.
    virtual void setStyleChain(GVLayerFilterChain chain);
    bool showStyleChain() const { return showStyleChain_; }
    // Switches the chain on or off, undoable.
    void setShowStyleChain(bool flag);
    bool shouldApplyStyleChainToSelection() const { return shouldApplyStyleChainToSelection_; }
    void setShouldApplyStyleChainToSelection(bool flag) { shouldApplyStyleChainToSelection_ = flag; }
    int styleChainSelectionBlendMode() const { return styleChainSelectionBlendMode_; }
    void setStyleChainSelectionBlendMode(int mode) { styleChainSelectionBlendMode_ = mode; }
    const QVariantMap &smartLayerExportSettings() const { return smartLayerExportSettings_; }
    // Nothing when equal; otherwise undoable, marks the layer changed (GVLayer+SmartExport.cpp).
    void setSmartLayerExportSettings(const QVariantMap &settings);
    const QVariantMap &previewColorProfileChanges() const { return previewColorProfileChanges_; }
    virtual void setPreviewColorProfileChanges(const QVariantMap &changes) {
        previewColorProfileChanges_ = changes;
    }
    // The cached thumbnail as it is (see thumbnail() for the one built on demand).
    const cg::ImageRef &thumbnail() const { return thumbnail_; }
    // Stores a thumbnail, or with none drops it and schedules a rebuild; see GVLayer+Thumbnail.cpp.
    virtual void setThumbnail(const cg::ImageRef &thumbnail);
    bool dirty() const { return dirty_; }
    void setDirty(bool dirty) { dirty_ = dirty; }
    bool active() const { return active_; }
    void setActive(bool active) { active_ = active; }
    bool wasActiveBeforeRemoval() const { return wasActiveBeforeRemoval_; }
    void setWasActiveBeforeRemoval(bool flag) { wasActiveBeforeRemoval_ = flag; }
    qint64 activateEventNumber() const { return activateEventNumber_; }
    void setActivateEventNumber(qint64 number) { activateEventNumber_ = number; }
    const QVariantMap &imageIOFrameProperties() const { return imageIOFrameProperties_; }
    void setImageIOFrameProperties(const QVariantMap &properties) { imageIOFrameProperties_ = properties; }

    // ---- Change announcement ----
    // Opacity, blend mode or lock changed: GVLayerAttributeChangeNotification, then didChange.
    void didAttributeChange();
    // Visibility, opacity or blend mode changed: the canvas rebuilds its compositing.
    void didCompositeChange();
    // The whole layer changed: new session identifier, GVLayerChangeNotification, the parent group
    // hears it, the layer is dirty, caches and thumbnail are dropped. Nothing when detached.
    virtual void didChange();
    // A canvas rectangle of the layer changed; observers of GVLayerChangeNotification read changeRect.
    virtual void didChangeInRect(const QRectF &canvasRect);
    const QRectF &changeRect() const { return changeRect_; }
    virtual void clearCaches() {}
    virtual void clearCachesInCanvasRect(const QRectF &) {}
    void updateChangeCount() { dirty_ = true; }

    // ---- Redraw requests ----
    // Grows the rectangle for the filter chain and the ornaments, then passes it up through the
    // parent groups to the canvas.
    virtual void setCanvasNeedsDisplayInRect(const QRectF &canvasRect);
    void setNeedsDisplayInCanvas() { setCanvasNeedsDisplayInRect(frame()); }
    // Collects rectangles (rounded out to whole pixels) for one redraw at the commit.
    void appendToNeedsDisplayInCanvasRect(const QRectF &canvasRect);
    void commitNeedsDisplayInCanvas();
    void commitNeedsDisplayInCanvasWithRect(const QRectF &canvasRect);
    void appendToNeedsDisplayInCanvasAndSurfaceRect(const QRectF &canvasRect);
    void commitNeedsDisplayInCanvasAndSurfaceWithRect(const QRectF &canvasRect);
    // The pending rectangle; a negative width means none.
    const QRectF &uncommitedCanvasUpdateRect() const { return uncommitedCanvasUpdateRect_; }
    virtual QRectF expandUpdateRectToCoverLayerStyles(const QRectF &rect) const;
    virtual QRectF expandUpdateRectForLayerOrnaments(const QRectF &rect) const { return rect; }
    const QRectF &lastCanvasUpdateRect() const { return lastCanvasUpdateRect_; }

    // ---- Batching ----
    virtual void beginChangeTransaction();
    virtual void commitChangeTransaction();
    bool inChangeTransaction() const { return inChangeTransaction_; }
    void pushShouldHaltCanvasUpdates() { ++shouldHaltCanvasUpdatesCount_; }
    void popShouldHaltCanvasUpdates() { --shouldHaltCanvasUpdatesCount_; }
    bool shouldHaltCanvasUpdates() const { return shouldHaltCanvasUpdatesCount_ > 0; }

    // ---- Hooks of the layer kinds ----
    // Ends text editing (shape layers).
    virtual void endEditing() {}
    // The layer's picture as a new image; the base class has none.
    virtual cg::ImageRef newCGImageRefWithOptions(const QVariantMap &options);
    // Draws the layer's part of the canvas rectangle into a surface outside the screen path (a
    // vector export's page, the canvas overlay); YES when anything drew. The base class draws nothing.
    virtual bool drawSCTMRect(const QRectF &, GVCanvasSurfaceInterface &) { return false; }
    // Draws what the layer shows outside the canvas (the outline of a layer reaching past it) into a
    // context whose origin is the canvas origin and whose unit is one screen pixel at the canvas's
    // zoom, y up; the canvas has clipped it to the area outside the canvas. The rectangle is the area
    // being drawn; the base class draws nothing.
    virtual void drawOutsideCanvas(cg::Context &, const QRectF &) {}
    // The on-canvas operation (an accessory) that draws the layer itself while it runs; the layer then
    // draws no outline of its own. Held weakly: an operation that ends stops drawing it.
    void setAccessoryDrawHandler(const std::shared_ptr<GVLayerAccessoryDrawHandler> &handler) {
        accessoryDrawHandler_ = handler;
    }
    std::shared_ptr<GVLayerAccessoryDrawHandler> accessoryDrawHandler() const {
        return accessoryDrawHandler_.lock();
    }
    bool hasAccessoryDrawHandler() const { return !accessoryDrawHandler_.expired(); }
    // Adds the rectangles others snap to during a drag; the base class adds none.
    virtual void addRectsToSnapShape(GVSnapShapeInterface &) {}
    // The filter window remembers the chain applied last (its "apply again"); the filter stack
    // installs the receiver, without which the chain is forgotten.
    using LastAppliedFilterChainHook = std::function<void(const GVLayerFilterChain &)>;
    static void setLastAppliedFilterChainHook(LastAppliedFilterChainHook hook);
    static void setLastAppliedFilterChain(const GVLayerFilterChain &chain);
    // The remembered chain in its stored form (filter dictionaries with "name"); none before a chain
    // was applied or without the filter stack's reader.
    using LastAppliedFilterChainReader = std::function<std::optional<QVariantList>()>;
    static void setLastAppliedFilterChainReader(LastAppliedFilterChainReader reader);
    static std::optional<QVariantList> lastAppliedFilterChain();

    // ---- Database ----
    QString stringForAttribute(const QString &name, KLDatabase &database) const;
    QByteArray dataForAttribute(const QString &name, KLDatabase &database) const;
    bool boolForAttribute(const QString &name, KLDatabase &database) const;
    int intForAttribute(const QString &name, KLDatabase &database) const;
    double floatForAttribute(const QString &name, KLDatabase &database) const;
    bool attributeExists(const QString &name, KLDatabase &database) const;
    // Replaces the attribute's row; an invalid value only removes it.
    void setAttribute(const QString &name, const QVariant &value, KLDatabase &database) const;
    // Writes the shared attributes when the layer is dirty.
    virtual void writeToDatabase(KLDatabase &database);
    // Reads the shared attributes; missing ones keep their defaults.
    virtual void readFromDatabase(KLDatabase &database);

    // ---- Property-list form (legacy documents) ----
    virtual QVariantMap propertyListRepresentation() const;
    // Applies "visible", "opacity", "layerName" and "compositingMode"; missing keys keep the layer's
    // values. Always true.
    virtual bool loadPropertyListRepresentation(const QVariantMap &dictionary);

    // ---- Copying ----
    // A detached copy with its own identifiers and the source's parent identifier.
    virtual std::shared_ptr<GVLayer> copy() const;

    // "<Class:address 'name'> (file) layerId".
    virtual QString description() const;

    // The coders of the filter chain's stored form (installed by the filter stack).
    static void setFilterChainCoders(GVLayerFilterChainCoders coders);
    static const GVLayerFilterChainCoders &installedFilterChainCoders();

    // ==== Geometry, transforms and default hooks (GVLayer+Geometry.cpp) ====
    // The size's width and height cut toward zero.
    int width() const { return int(size_.width()); }
    int height() const { return int(size_.height()); }
    virtual long xdelta() const { return 0; }
    virtual long ydelta() const { return 0; }
    // The document's canvas bounds (zero without a document).
    virtual QRectF unionWithCanvasFrame();
    virtual QRectF expansionFrame() { return unionWithCanvasFrame(); }
    virtual QRectF intersectionWithCanvasFrame() { return QRectF(); }
    // A layer kind without pixels has nothing opaque and nothing to trim.
    virtual QRectF opaqueFrame() { return QRectF(); }
    virtual QRectF trimableBounds() { return QRectF(); }
    virtual QRectF trimableFrameWithTolerance(int) { return QRectF(); }
    virtual QRectF opaqueBoundsWithLayerStyleExpansion();
    virtual void trim() {}
    // The colour under a canvas point; none in the base class.
    virtual std::optional<QColor> colorAtCanvasPoint(QPointF) { return std::nullopt; }
    virtual bool hitTestCanvasPoint(QPointF point);
    virtual void cropToRect(const QRectF &canvasRect);
    virtual void cropLayerToRect(const QRectF &rect);
    virtual void canvasRotate(int direction);
    void rotate(double angle);
    virtual void rotate(double angle, QPointF point, const QVariantMap &options) {}
    virtual void rotateRight() {}
    virtual void rotateLeft() {}
    virtual void flipVertical() {}
    virtual void flipHorizontal() {}
    virtual void flipCanvasVertical();
    virtual void flipCanvasHorizontal();
    void scaleXBy(double x, double y) { scaleXBy(x, y, QSizeF(), 0); }
    virtual void scaleXBy(double x, double y, QSizeF target, int algorithm);
    virtual void canvasWillResizeTo(QSizeF) {}
    virtual void canvasDidResize() {}
    virtual void moveByOffset(QPointF) {}
    virtual void moveByOffset(QPointF, bool moveLinkedMask) {}
    virtual void moveUp() {}
    virtual void moveDown() {}
    virtual void moveLeft() {}
    virtual void moveRight() {}
    virtual void commitDelta() {}
    virtual void moveByDirectDelta(QPointF offset);
    // Responder defaults: nothing handled, nothing done.
    virtual bool keyDownInCanvasWithEvent(const QVariantMap &) { return false; }
    // ---- Canvas events: the canvas's mouse-down road, hover and key road (nothing by default) ----
    // A press on the canvas that reached this layer; the layer runs its own tracking loop through
    // the canvas's services.
    virtual void mouseDown(const ns::Event &, GVLayerCanvasServices &) {}
    virtual void mouseMoved(const ns::Event &, GVLayerCanvasServices &) {}
    virtual void flagsChanged(const ns::Event &, GVLayerCanvasServices &) {}
    virtual bool keyDownInCanvasWithEvent(const ns::Event &) { return false; }
    virtual void resetCursorRectsInCanvas(GVLayerCanvasServices &) {}
    // The shape-layer questions of the roads; other layers have no graphics.
    virtual bool hasGraphicUnderPoint(QPointF) { return false; }
    virtual bool hasKnobOfSelectedGraphicUnderPoint(QPointF) { return false; }
    // Adds the layer's own items to the canvas's context menu opened at the canvas point (a shape
    // layer's "Edit %@" and "Select Shape"); none in the base.
    virtual void addToCanvasMenu(ns::Menu *, QPointF, GVLayerCanvasServices &) {}
    virtual bool hasSelectedGraphic() { return false; }
    virtual bool hasEditingGraphic() { return false; }
    virtual size_t graphicCount() { return 0; }
    virtual bool processingChainIsEmpty() { return true; }
    // The selection tools on a shape layer: the graphics the closed path (canvas coordinates)
    // touches become the selected ones, and the magic wand's click with its selection mode selects
    // graphics. Other layers have no graphics to select and do nothing.
    virtual void selectObjectsInPath(const cg::Path &) {}
    virtual void makeMagicWandSelectionWithEvent(const ns::Event &, int /*mode*/, GVLayerCanvasServices &) {}
    // ---- Shape-layer questions of the text tool, the tool cursors and the hover highlight ----
    // The selected graphic is a bezier shape or bezier text.
    virtual bool selectedGraphicIsBezier() { return false; }
    // The editing graphic is exactly a text area and its editor is open.
    virtual bool editingGraphicIsTextAreaWithEditor() { return false; }
    // The layer holds exactly one graphic, a text area.
    virtual bool holdsOnlyATextArea() { return false; }
    // A selected text area holds the canvas point.
    virtual bool selectedTextAreaContainsPoint(QPointF) { return false; }
    // The graphic under the canvas point (none on other layers), its bounds once rotated, and whether
    // the layer has processors.
    virtual std::shared_ptr<GVGraphicBase> graphicUnderPoint(QPointF) { return nullptr; }
    virtual QRectF rotatedBoundsOfGraphic(const GVGraphicBase &graphic) { return graphic.unrotatedBounds(); }
    virtual bool hasProcessors() { return false; }
    // Draws the highlight of the graphic into the overlay surface of the canvas.
    virtual void highlightGraphicOnSurface(const GVGraphicBase &, GVCanvasSurfaceInterface &) {}
    // The actions the canvas forwards to layers (by name, e.g. "flipHorizontal:"): whether the layer
    // answers one now, and performing it (GVLayer+CanvasActions.cpp).
    virtual bool respondsToCanvasAction(const QString &action);
    virtual void performCanvasAction(const QString &action);
    // Actions that higher folders supply (repair of the selection), registered at start-up: the
    // layers for which `applies` answers true respond to them.
    using CanvasAction = std::function<void(GVLayer &layer)>;
    static void registerCanvasAction(const QString &action, std::function<bool(const GVLayer &layer)> applies,
                                     CanvasAction perform);
    virtual void copyAction() {}
    virtual void deleteAction() {}
    virtual void pasteAction() {}
    virtual void pasteColor() {}
    // copyAction, then deleteAction, named "Cut".
    void cut();
    virtual void pasteLayerOnTop();
    virtual void selectAll() {}
    virtual void clearSelection() {}
    virtual void fillSelection() {}
    virtual void updateSelectionRect() {}
    void canvasSelectionDidMoveWithMouse() { didChange(); }
    virtual void canvasSelectionWillBeginMovingWithMouse() {}
    virtual void canvasSelectionWillNudgeByOffset(QPointF) {}
    virtual void canvasSelectionWillClear() {}
    virtual void canvasSelectionDidClear() {}
    virtual void commitPreviewColorProfileChanges() {}
    virtual void updateWorkingColorSpace() {}
    virtual bool validateMenuItem(const QString &) { return true; }
    virtual bool canUseTool(int) { return false; }
    virtual void layerWasSelected() {}
    virtual void layerWasUnselected() {}
    virtual void convertToMode(int) {}
    virtual void willChangeBitDepthModeTo(int) {}
    virtual void setBitDepthMode(int) {}
    virtual quint64 countOfPixels() { return 0; }
    virtual void commandEnter() {}
    virtual void replaceOccurrencesOfString(const QString &, const QString &) {}
    virtual void setTextBoxContentsTo(const QString &, const QString &, const QString &) {}
    virtual void replaceImageFrameWithImage(const std::shared_ptr<const ci::CIImage> &, const QString &) {}
    // The smart-layer export frame kept in smartLayerExportSettings under "frame" ("{{x, y}, {w, h}}").
    QRectF smartExportFrame() const;
    void setSmartExportFrame(const QRectF &frame);
    void offsetSmartLayerExportFrameBy(QPointF delta);
    void scaleSmartLayerExportFrameBy(double x, double y);
    // Replaces the frame by the bounding box of the frame turned by the angle (degrees) about the
    // canvas centre; nothing without a frame or for |angle| <= 1e-6.
    void rotateSmartLayerExportFrameBy(double angle);

    // ---- Smart-layer export (GVLayer+SmartExport.cpp) ----
    // Marked for export by its settings, or named like an image file (".png", ".jpg", ...).
    bool isSmartLayer() const;
    // A layer name that reads as an image file (".png", ".ico", ".jpeg", ".jpg", ".jxl", ".tiff",
    // ".tif", ".webp", ".gif"): such a layer is a smart layer by its name.
    static bool isSmartLayerName(const QString &name);
    // The scales to write: the settings' list plus the "@Nx" scale of the name; 1 when empty.
    QList<double> smartExportResolutions() const;
    // The legacy export frame (a group's "@frame"/"@bounds" child); false when there is none.
    virtual bool getSmartExportFrame(QRectF *) { return false; }
    // The nearest "@background" sibling of this layer or of one of its groups; none when absent.
    std::shared_ptr<GVLayer> smartExportBackgroundLayer() const;
    // The name with the file-name and layer-name tokens replaced, as one file name inside a folder.
    QString smartExportFileName(const QString &name) const;
    // Writes this layer's files into the folder (the name-based form when the settings do not mark it
    // for export); a group then asks its children. Failed writes are logged and skipped.
    virtual void smartLayerExportToURLDirectory(const QString &directory);
    void smartLayerExportToURLDirectoryLegacy(const QString &directory);

    // ---- The layer as data and files (GVLayer+LayerFiles.cpp) ----
    // Options: "uti" (the type), the lossy quality (over the preference "jpegCompression"), the TIFF
    // "Compression", and the rendering options of newCGImageRefWithOptions. Empty on failure.
    QByteArray bitmapWithOptions(const QVariantMap &options);
    // The layer flattened onto white in the generic CMYK space at the canvas size and document depth.
    cg::ImageRef newCMYKCGImageRef();
    // The layer without filters or mask written with the image properties.
    bool writeToFile(const QString &path, const QString &type, const QVariantMap &properties);
    // Writes the layer as a file of the type: the native type as a one-layer document, "CMYK" as a
    // CMYK picture over white, any other type (the flat-PDF type as PDF) encoded and written
    // atomically, the error filled when that write fails.
    virtual bool exportToURL(const QUrl &url, const QString &type, ns::Error *error,
                             const QVariantMap &options);
    // Encoded data of the layer with its filters; empty on failure.
    virtual QByteArray layerDataForUTI(const QString &type);
    QByteArray TIFFRepresentation();

    // ==== Mask (GVLayer+Mask.cpp) ====
    // Adds a white (or, with a selection, the selection's) canvas-sized mask, enabled and selected.
    void addMask();
    void nudgeMaskBy(QPointF offset);
    void toggleMaskDirectVisible();
    void cancelMaskDirectVisible();
    void ejectLayerMaskToParentGroup();
    void injectMaskFromLayer(const std::shared_ptr<GVLayer> &layer);

    // ==== Lock checks and services (GVLayer+Locks.cpp) ====
    // Locked itself, through its host (a mask) or through any group above it.
    bool isLocked() const;
    // YES when the caller must stop (locked, and the user did not unlock).
    bool checkIfLockedAndStopIfUnlockDeclined() {
        return checkIfLockedAndStopIfUnlockDeclinedShouldSuppress(false);
    }
    bool checkIfLockedAndStopIfUnlockDeclinedShouldSuppress(bool suppress);
    void showLockedWarning() { checkIfLockedAndStopIfUnlockDeclined(); }
    // The shared attributes from and to a PSD layer record (GVLayer+PSD.cpp): name, lock, visibility,
    // opacity, blend mode and mask. The layer kinds extend both with their content.
    virtual bool loadPSDLayer(const GVPSDLayerRecord &record);
    // A new record for the PSD document; none when the layer has nothing to write.
    virtual std::shared_ptr<GVPSDLayerRecord> psdLayerForPSD(GVPSDDocumentRecord &psd);
    // The chain on a clipboard: "orvia.layerStylesList" and a source-code text form.
    bool copyLayerStyleToPasteboard(QMimeData *pasteboard);
    void copyLayerStyle();
    bool readLayerStyleFromPasteboard(const QMimeData *pasteboard);
    virtual QString descriptionForSupportWithIndent(int indent) const;
    // The document made the layer its active layer, or stopped doing so. A kind of layer that hands
    // something to the palettes while it is active (the shape layer's processor style graphic) does
    // so here, then calls these.
    virtual void activate(qint64 currentEventNumber = 0, int currentEventType = 0);
    virtual void unactivate() { setActive(false); }

    // ==== Image and style-chain rendering (GVLayer+Rendering.cpp) ====
    // The source image; the base answers the document's empty base image.
    virtual std::shared_ptr<const ci::CIImage> CIImage();
    virtual std::shared_ptr<const ci::CIImage> CIImageAtScale(double scale);
    // The picture a flattening pass may blend straight from pixel memory: the layer's image at scale 1
    // when its file composite is exactly that image with its opacity applied, blended onto what lies
    // below with the filter of its blend mode in the blend-mode table (no mask, no shown filters, no
    // floating pixels). None when the layer needs its general rendering.
    virtual std::shared_ptr<const ci::CIImage> imageForFusedFlattening() { return nullptr; }
    std::shared_ptr<const ci::CIImage> maskImage(const std::shared_ptr<const ci::CIImage> &image,
                                                 double scale = 1);
    std::shared_ptr<const ci::CIImage>
    CIImageWithLayerStylesAppliedFromCIImage(const std::shared_ptr<const ci::CIImage> &image,
                                             const std::shared_ptr<const ci::CIImage> &background,
                                             double scale);
    std::shared_ptr<const ci::CIImage> CIImageWithLayerStylesAppliedFromCIImageMaskToSelection(
        const std::shared_ptr<const ci::CIImage> &image, const std::shared_ptr<const ci::CIImage> &background,
        double scale);
    virtual std::shared_ptr<const ci::CIImage>
    CIImageForScreenByBlendingOntoImage(const std::shared_ptr<const ci::CIImage> &background, double scale);
    virtual std::shared_ptr<const ci::CIImage>
    CIImageByBlendingOntoImage(const std::shared_ptr<const ci::CIImage> &background, double scale);
    std::shared_ptr<const ci::CIImage> renderedCIImage();
    std::shared_ptr<const ci::CIImage> CIImageForCompositorAtScale(double scale);
    bool canScaleBeforeStyleChainApplied() const;
    bool hasGeneratorInStyleChain() const;
    bool hasFilterWhichHatesCroppedImages() const;
    virtual bool containsFilterWithName(const QString &name) const;
    std::shared_ptr<const ci::CIImage> cropImage(const std::shared_ptr<const ci::CIImage> &image,
                                                 const QRectF &rect) const;
    std::shared_ptr<GVImageAccumulator> imageAccumulatorWithOptions(const QVariantMap &options);
    std::shared_ptr<cg::BitmapContext> newCGContextWithOptions(const QVariantMap &options);
    std::shared_ptr<cg::BitmapContext> newCGContextRenderedAtScale(double scale);
    QRectF frameWithLayerStyles();
    QRectF fancySplitFrame() { return opaqueBoundsWithLayerStyleExpansion(); }
    bool isVisibleIncludingParentGroups() const;
    virtual void startBoundsManipulation() {}
    virtual void stopBoundsManipulation() {}
    virtual void trimOutFrame(const QRectF &) {}
    virtual void writeCodeToString(QString &) {}
    virtual void commitStyleChainToSelection() {}
    // The document's transparent 1 × 1 image at the origin.
    std::shared_ptr<const ci::CIImage> emptyBaseImageOfDocument() const;

    // ==== Style chain (GVLayer+StyleChain.cpp) ====
    void loadStyleChainFromList(const QVariantList &list);
    void insertStyleChainFilter(const std::shared_ptr<GVLayerFilterInterface> &filter, size_t index);
    std::shared_ptr<GVLayerFilterInterface>
    insertStyleChainCIFilter(const std::shared_ptr<ci::CIFilter> &filter, size_t index);
    std::shared_ptr<GVLayerFilterInterface>
    addStyleChainCIFilter(const std::shared_ptr<ci::CIFilter> &filter);
    void removeFilterFromStyleChainAtIndex(size_t index);
    void removeFilterFromStyleChain(const std::shared_ptr<GVLayerFilterInterface> &filter);
    void setStyleChainFilterEnabled(bool enabled, const std::shared_ptr<GVLayerFilterInterface> &filter);
    void setStyleChainValue(const QVariant &value, const QString &key,
                            const std::shared_ptr<GVLayerFilterInterface> &filter);
    void setStyleChainShouldPreserveTransparency(bool flag,
                                                 const std::shared_ptr<GVLayerFilterInterface> &filter);
    void setStyleChainOverlayBlendMode(const QString &blendName,
                                       const std::shared_ptr<GVLayerFilterInterface> &filter, bool isPreview);
    void setStyleChainNeedsDisplay();
    void moveStyleChainLocationsByDelta(QPointF delta);
    std::shared_ptr<GVLayerFilterInterface> firstOverlayGeneratingZaredaFilter() const;
    const std::shared_ptr<GVLayerFilterInterface> &zaredaPreviewFilter() const {
        return zaredaPreviewFilter_;
    }
    void setZaredaPreviewFilter(const std::shared_ptr<GVLayerFilterInterface> &filter);
    void setShouldApplyStyleChainToSelectionWithUndo(bool flag);
    // Adds the named image filter at index 0 with the parameters, switching the chain on; logs and
    // returns none for an unknown name.
    std::shared_ptr<GVLayerFilterInterface> appendFilterWithName(const QString &name,
                                                                 const QVariantMap &parameters = {});

    // ==== The layers list's row (GVLayer+ListCell.cpp) ====
    // The row controller, made on the first request (none without an installed maker) and kept.
    std::shared_ptr<GVLayerListCellInterface> layerListCellViewController();
    const std::shared_ptr<GVLayerListCellInterface> &layerListCellViewControllerIfExists() const {
        return listCell_;
    }
    void resetLayerListCellViewController();
    // The row, when it exists, refreshes its controls (every change announcement calls it).
    void layerDidChangeInList();

    // ==== Thumbnails (GVLayer+Thumbnail.cpp) ====
    // The cached thumbnail, built first when there is none (none without a document or an image).
    virtual cg::ImageRef thumbnail();
    bool waitingToRebuildThumbnail() const { return waitingToRebuildThumbnail_; }
    void postThumbnailChangeNotification();
    void drawThumbnailInACC(const std::shared_ptr<GVImageAccumulator> &accumulator, double scale,
                            const QRectF &bounds);
    virtual std::shared_ptr<const ci::CIImage> CIImageForThumbnail() { return CIImage(); }
    virtual std::shared_ptr<const ci::CIImage> extraImageForThumbnailAtScale(double) { return nullptr; }
    virtual cg::ImageRef thumbnailLayersListSelected() { return thumbnail(); }
    // The thumbnail's size in points for a canvas size: at most 32 on the long side, at least 2.
    static QSizeF thumbnailPointSizeForCanvasSize(QSizeF canvasSize);
    // A new thumbnail picture (pixels: the point size times the palette's scale factor), not cached.
    cg::ImageRef newThumbnailImage();
    // What a thumbnail is built from, read on the main thread.
    struct ThumbnailInputs {
        // Weak: a scheduled rebuild never keeps a closing document alive.
        std::weak_ptr<GVDocumentInterface> document;
        std::shared_ptr<const ci::CIImage> probe;
        // The layer's thumbnail picture and its extra (floating) picture at the thumbnail's scale,
        // taken on the main thread: the background rebuild never reads the layer's buffers, which
        // the main thread may replace meanwhile.
        std::shared_ptr<const ci::CIImage> picture;
        std::shared_ptr<const ci::CIImage> extra;
        // The document's facts, so that the rebuild never holds the document (it would be the last
        // owner, and destroy it, off the main thread when the document closes meanwhile).
        QSizeF canvasSize;
        int depth = 0;
        cg::ColorSpaceRef colorSpace;
        QVariantMap contextOptions;
        bool dark = false;
        double factor = 1;
    };
    ThumbnailInputs thumbnailInputs();
    cg::ImageRef newThumbnailImage(const ThumbnailInputs &inputs);
    // The scale of the layer's picture inside its thumbnail; 0 when no thumbnail can be made.
    static double thumbnailDrawingScale(QSizeF canvasSize, double factor);

protected:
    void drawThumbnailImages(const std::shared_ptr<GVImageAccumulator> &accumulator, double scale,
                             const QRectF &bounds, std::shared_ptr<const ci::CIImage> image,
                             const std::shared_ptr<const ci::CIImage> &extra);
    // Copies the attributes a copy shares with its source into `copy` (made with init by the caller).
    void copyAttributesInto(GVLayer &copy) const;
    void postNotification(const QString &name);
    void renewSessionId();

private:
    std::weak_ptr<GVLayerAccessoryDrawHandler> accessoryDrawHandler_;
    bool visible_ = true;
    bool locked_ = false;
    bool maskIsSelected_ = false;
    bool maskIsLinked_ = true;
    bool maskIsEnabled_ = false;
    QSizeF size_;
    QRectF changeRect_;
    QRectF uncommitedCanvasUpdateRect_{0, 0, -1, 0};
    std::shared_ptr<GVDocumentInterface> document_;
    cg::ImageRef thumbnail_;
    float opacity_ = 1.0f;
    int compositingMode_ = 0;
    GVLayerFilterChain styleChain_;
    // The stored chain as read, kept while no coders are installed so that it is written back.
    QVariantList storedStyleList_;
    bool showStyleChain_ = false;
    bool shouldApplyStyleChainToSelection_ = false;
    std::shared_ptr<GVLayer> mask_;
    bool inChangeTransaction_ = false;
    int styleChainSelectionBlendMode_ = 0;
    QVariantMap previewColorProfileChanges_;
    QVariantMap smartLayerExportSettings_;
    qint64 activateEventNumber_ = 0;
    bool dirty_ = false;
    bool active_ = false;
    bool wasActiveBeforeRemoval_ = false;
    QString uti_;
    quint64 sequence_ = 0;
    QString layerId_;
    QString parentLayerId_;
    QString sessionId_;
    QString layerName_;
    QVariantMap imageIOFrameProperties_;
    int shouldHaltCanvasUpdatesCount_ = 0;
    QRectF lastCanvasUpdateRect_;
    std::shared_ptr<GVLayerFilterInterface> zaredaPreviewFilter_;
    std::atomic<bool> waitingToRebuildThumbnail_{false};
    std::shared_ptr<GVLayerListCellInterface> listCell_;
    mutable std::mutex thumbnailMutex_;
};
