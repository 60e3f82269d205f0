#pragma once

#include "cg/BitmapContext.h"
#include "cg/ColorSpace.h"
#include "ci/CIImage.h"
#include "ci/CIVector.h"
#include "document/GVDataMergeControllerInterface.h"
#include "layers/GVBitmapLayer.h"
#include "layers/GVDocumentInterface.h"
#include "ns/Dispatch.h"

#include <QColor>
#include <QColorSpace>
#include <QPointF>
#include <QPointer>
#include <QSizeF>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>
#include <functional>
#include <map>
#include <memory>
#include <optional>

class GVCanvasGuide;
class GVDocumentViewState;
struct GVPrintInfo;
class GVPrintOperation;
class GVPSDDocumentRecord;
class GVProgressSheet;
class GVCanvasInterface;
class GVSnapShapeInterface;
class KLMeasurementFormatter;
class GVForwardMessageLayer;
class GVSelectionMask;
class GVWindowControllerInterface;
class GVGroupLayer;
class GVLayer;
class GVUndoManager;
class KLDatabase;
class QTimer;
namespace ns {
class Pasteboard;
}
namespace ns {
class MenuItem;
}
class QWidget;

extern const QString GVDocumentDidOpenNotification;
extern const QString GVDocumentWillCloseNotification;
extern const QString GVDocumentDidChangeGridSpacingNotification;
extern const QString GVDocumentImageMetaDataDidChangeNotification;
extern const QString GVDocumentGPSImageMetaDataDidChangeNotification;
extern const QString GVDocumentDidChangeSizeNotification;          // object: the document
extern const QString GVCropActionEndedNotification;                // object: the document
extern const QString GVCanvasResizeBottomLayerFillBackgroundColor; // canvas-size option: a QColor

// The image document: canvas size, resolution, bit depth and colour space, the layer tree under its
// base group, grid and snapping switches, metadata and undo (a GVUndoManager, the naming of undo
// steps, and the undo package into which pixel snapshots spill on a repeating timer).
//
// Made with create(); used on the main thread. The document owns its base group, which owns the
// layers; the layers hold the document until it closes. Its bitmap layers take their pixel depth,
// colour space and rendering options from it, and their undo snapshots are GVImages of its undo
// package (GVDocument+BitmapLayers.cpp).
class GVDocument : public GVDocumentInterface, public GVBitmapLayerDocument {
public:
    // A new, empty document (no layers yet).
    static std::shared_ptr<GVDocument> create();
    ~GVDocument() override;

    std::shared_ptr<GVDocument> sharedDocument() {
        return std::static_pointer_cast<GVDocument>(shared_from_this());
    }

    // ---- Window (the model's part: the window itself is made by the window controller) ----
    // Gives the base group the document, posts GVDocumentDidOpenNotification, starts naming undo
    // steps from setUndoActionName, removes every undo action and ends the opening state. With a
    // window controller factory installed it first makes the window controller, and at the end
    // tells it that the document opened.
    void makeWindowControllers();
    void setCanvas(const std::shared_ptr<GVCanvasInterface> &canvas) { canvas_ = canvas; }
    // The window controller showing the document; none without a window.
    void setWindowController(const std::shared_ptr<GVWindowControllerInterface> &controller) {
        windowController_ = controller;
    }
    std::shared_ptr<GVWindowControllerInterface> windowController() const { return windowController_.lock(); }

    // Closes the document once: detaches the layers, stops the undo timer, waits for the undo writes
    // and removes the undo package, posts GVDocumentWillCloseNotification and drops the undo manager.
    void close() override;

    // The types edited in place and saved back in their own type: the native type and every type that
    // conforms to JPEG, JPEG 2000, TIFF, PNG, HEIC, GIF, BMP or ICO.
    static bool isNativeType(const QString &type);

    // ---- GVDocumentInterface ----
    std::shared_ptr<GVGroupLayer> baseGroup() const override { return baseGroup_; }
    QRectF canvasBounds() const override { return QRectF(QPointF(0, 0), canvasSize_); }
    void setUndoActionName(const QString &name) override { undoActionName_ = name; }
    // The identifiers of the selected layers (GVDocument+LayerSelection.cpp).
    QStringList selectedLayerIDs() const override;
    bool saveLayerCompositeImage() const override { return saveLayerCompositeImage_; }
    QByteArray saveableDataForImageComposite(const cg::ImageRef &image) override;
    QStringList &layersToDeleteOnDatabaseSave() override { return layersToDeleteOnDatabaseSave_; }
    std::shared_ptr<GVCanvasInterface> canvas() const override { return canvas_.lock(); }

    // ---- Layer selection (GVDocument+LayerSelection.cpp) ----
    // The selected layers answer from the layers list while the palette shows this document, else from
    // the stored identifier list (a background document, scripts); the top-most layer when the list is
    // empty. Empty when the base group holds no layers.
    std::vector<std::shared_ptr<GVLayer>> selectedLayers();
    // Replaces the stored list (layers or identifiers) and tells the layers whose selected state
    // changed: first the unselected ones in old order, then the newly selected in new order.
    void storeLayers(const std::vector<std::shared_ptr<GVLayer>> &layers);
    void storeLayers(const QStringList &layerIds);
    void storeSelectedLayers();
    void restoreSelectedLayers();
    void selectLayers(const std::vector<std::shared_ptr<GVLayer>> &layers);
    void selectLayer(const std::shared_ptr<GVLayer> &layer);
    void setSelectedLayerIds(const QStringList &layerIds);
    // A null identifier is ignored.
    void setSelectedLayerId(const QString &layerId);
    void selectLayerFromContextMenuAction(const QString &representedLayerId);
    // The selected layers without those inside a selected group; a selected mask stands for its host.
    std::vector<std::shared_ptr<GVLayer>> selectedLayersForHierarchicalInvoking();
    // A proxy over the selected layers (an empty one when there are none).
    std::shared_ptr<GVForwardMessageLayer> selectedLayersForward();
    // A proxy over selectedLayersForHierarchicalInvoking; none when that list is empty.
    std::shared_ptr<GVForwardMessageLayer> selectedLayersForHierarchicalInvokingForward();
    std::shared_ptr<GVLayer> activateLayer(const std::shared_ptr<GVLayer> &layer);
    std::shared_ptr<GVLayer> currentLayer();
    std::shared_ptr<GVLayer> currentLayerOrMask();
    std::shared_ptr<GVLayer> currentBitmapLayerOrMask();
    std::shared_ptr<GVLayer> currentBitmapLayer();
    std::shared_ptr<GVLayer> currentShapeLayer();
    std::shared_ptr<GVGroupLayer> currentGroupLayer();
    std::shared_ptr<GVLayer> layerForLayerId(const QString &layerId) const;
    std::shared_ptr<GVLayer> firstLayerWithName(const QString &name) const;
    std::shared_ptr<GVLayer> firstLayerNamed(const QString &name) const;
    // The palette controller shows this document's layers.
    bool isPaletteCurrentDocument() const;

    // ---- The canvas selection (GVDocument+CanvasSelection.cpp) ----
    // Answered from the canvas's selection mask: its masking image and bounds while it selects
    // anything, none otherwise.
    ci::CIImagePtr canvasSelectionMaskImage() const override;
    QRectF canvasSelectionBounds() const override;
    // The canvas's selection mask, made on demand; none without a canvas.
    std::shared_ptr<GVSelectionMask> canvasSelectionMask() const;
    // Reads the stored selection row into the canvas's mask (window making); an empty stored
    // selection is logged and cleared.
    void readCanvasSelectionFromDatabase(KLDatabase &database);
    // Replaces the selection row: deleted, then written again while the canvas has a selection.
    void writeCanvasSelectionToDatabase(KLDatabase &database);
    // The closing document's link from the canvas's selection mask is dropped.
    void detachCanvasSelection();

    // ---- Undo ----
    GVUndoManager *gvUndoManager();
    // The pending name of the undo step being recorded; null when none.
    const QString &undoActionName() const { return undoActionName_; }
    // Names the step only when no name is pending.
    void setUndoActionNameSecondary(const QString &name);
    void removeAllUndoActions();
    void undoToBeginning();
    void redoToEnd();
    // The interval of the undo timer in milliseconds: the preference "undoWriteFrequencySec" (10
    // when unset), at least 2 seconds.
    int undoWriteInterval() const;
    // Posts GVImageWriteToDatabaseNotification with the document (every undo-timer tick).
    void sendUndoWriteNotifications();
    const std::shared_ptr<ns::SerialQueue> &undoWriteQueue() const { return undoWriteQueue_; }
    // The undo package folder, created on first use in the user's private temporary folder (mode
    // 0700): ".../com.kestrelloom.Orvia/Orvia-<uuid>.undopkg".
    QString undoBundlePath();
    const QString &theUndoPackage() const { return theUndoPackage_; }
    // Shows the undo package folder in the file browser; nothing before the package exists.
    void alertUndoDatabaseSizeAction();
    // A snapshot's file could not be read back: logs it and clears the undo history, because the
    // steps around it can no longer be undone faithfully.
    void undoSnapshotCouldNotBeRead(const QString &path);

    // ---- Canvas and image settings ----
    QSizeF canvasSize() const { return canvasSize_; }
    // Recomputes the render options, which depend on the size.
    void setCanvasSize(QSizeF size) {
        canvasSize_ = size;
        updateRenderOptions();
    }
    // 0 8 bits per component, 1 16-bit half float, 2 32-bit float.
    int bitDepthMode() const override { return bitDepthMode_ == 1 || bitDepthMode_ == 2 ? bitDepthMode_ : 0; }
    int bitsPerComponent() const { return bitDepthMode_ == 1 ? 16 : bitDepthMode_ == 2 ? 32 : 8; }
    int bitsPerPixel() const { return bitsPerComponent() * 4; }
    cg::ColorSpaceRef colorSpace() const override { return colorSpace_; }
    const cg::ColorSpaceRef &originalColorProfile() const { return originalColorProfile_; }
    void setOriginalColorProfile(const cg::ColorSpaceRef &space) { originalColorProfile_ = space; }
    const QString &workingColorSpaceName() const { return workingColorSpaceName_; }
    bool enableExtendedDynamicRange() const { return enableExtendedDynamicRange_; }

    // ---- Colour space, profile changes, EDR and bit depth (GVDocument+Color.cpp) ----
    // Stores the space (undoable, unnamed) unless equal to the current one; with
    // "convertAppleWideColorSharingProfileToDP3" on, that profile is stored as Display P3. Rebuilds
    // the canvas's drawing context, drops the profile name from the metadata and announces the change.
    void setColorSpace(const cg::ColorSpaceRef &space);
    // The document's profile in the form Qt's colour controls take: a QColorSpace made from the
    // profile's ICC data; an invalid QColorSpace when the document has no profile.
    QColorSpace nsColorSpace() const;
    // setColorSpace with a space made from the ICC data of a Qt colour space; an invalid (or
    // unreadable) one stores none.
    void setNSColorSpace(const QColorSpace &space);
    // Converts the pixels so that colours keep their look, or keeps the values and re-tags them; one
    // undo step restores space and pixels.
    void matchToColorSpace(const cg::ColorSpaceRef &space) { changeColorSpace(space, true); }
    void assignToColorSpace(const cg::ColorSpaceRef &space) { changeColorSpace(space, false); }
    void changeColorSpace(const cg::ColorSpaceRef &space, bool shouldMatch);
    // The retired entry point: logs that assign or match is meant and changes nothing.
    void changeColorSpace(const cg::ColorSpaceRef &space);
    // A pending change shown by the layers and the canvas without changing anything; an empty map ends
    // the preview. Keys: the output colour space option, "kestrelloom.shouldMatchColorProfile",
    // optionally "kestrelloom.workingColorSpaceName".
    void setPreviewColorProfileChanges(const QVariantMap &changes);
    // Makes the pending change real (one undo group) and ends the preview.
    void commitPreviewColorProfileChanges();
    // Undoable ("Pixel Processing Profile Change"); names outside the table leave pixels unmanaged.
    void setWorkingColorSpaceName(const QString &name);
    void setWorkingColorSpaceToGeneric() { setWorkingColorSpaceName(QStringLiteral("genericRGB")); }
    // Honoured only while the preference "enableEDR" is on; logged and ignored otherwise.
    void setEnableExtendedDynamicRange(bool flag);
    // Converts every bitmap layer (undoable with its old pixels); 8 bits switch EDR off first.
    void setBitDepthMode(int mode);
    // Tags 16 and 32 select half and full float, any other 8 bits.
    void setBitDepthAction(int senderTag);
    // 32, 64 or 128; any other value is logged and ignored.
    void setBitsPerPixel(qint64 bits);
    int numberOfComponents() const { return 4; }
    ci::CIFormat ciFormat() const;
    // The Core Image objects of the document are made anew (the context of its renders).
    void rebuildMetal();

    // The layers of the base group, bottom first.
    std::vector<std::shared_ptr<GVLayer>> layers() const;

    // ---- Bitmap layer services (GVDocument+BitmapLayers.cpp) ----
    // ---- Render options and pixel buffers (GVDocument+RenderOptions.cpp) ----
    // Pixel buffers live in surface memory while "pixelBacking86" is "io" (its default) and the canvas
    // fits the surface limits; plain memory otherwise.
    bool useIOSurface() const override { return useIOSurface_; }
    // Rendering is always in software here: no GPU view, device or queue.
    bool useMetalView() const { return false; }
    // Recomputes useIOSurface (at creation and after every depth change).
    void updateRenderOptions();
    // The document's Core Image context (the software renderer), made on first use with the context
    // options minus the output space and the context name followed by " Canvas".
    ci::CIContextPtr metalContext() const override;
    // A pixel buffer of the canvas bounds in the document's format, space and options.
    std::shared_ptr<GVImageAccumulator> makeAcc() const;
    // The transparent 1 × 1 backdrop, made once for the document's life.
    ci::CIImagePtr emptyBaseImage() const override;
    // The image rendered into a buffer of its extent; an image of infinite or empty extent is logged
    // and returned unchanged.
    ci::CIImagePtr commitPixelsOfImage(const ci::CIImagePtr &image) const;
    // The square buffer of layer thumbnails: 32 × the palette's scale factor on a side; none for 0.
    std::shared_ptr<GVImageAccumulator> thumbnailAccumulator() const;
    // Output colour space: the document's; working colour space after workingColorSpaceName
    // ("genericRGBLinear", "genericRGB", "document"; any other name switches colour management of the
    // working space off); the preferences "documentkCIContextWorkingColorSpace" and
    // "documentkCIContextOutputColorSpace" override them; "kCIContextName" is the file's name.
    QVariantMap contextOptions() const override;
    QVariantMap previewColorProfileOptions() const override { return previewColorProfileChanges_; }
    // GVImages registered with the document: pixel snapshots spill into the undo package at the next
    // tick of the undo timer and are read back when an undo or redo needs them.
    GVBitmapSnapshotPtr undoSnapshot(const cg::ImageRef &image, const QRectF &frame) override;
    GVBitmapSnapshotPtr undoSnapshot(const ci::CIImagePtr &image) override;
    // Tells the user once per opening: a line in the log window, and an alert when the application
    // has windows (shown after the reading ends, never in its middle).
    void layerCouldNotBeRead(const GVLayer &layer, const QString &reason) override;
    // The same telling, once per opening, of layers whose pixel data ended early.
    void layerPixelDataWasShort(const GVBitmapLayer &layer) override;
    cg::ImageRef takeDecodedRowImage(const QString &layerId) override;

    // ---- Grid, guides, snapping and resolution (GVDocument+Settings.cpp) ----
    // Every setter but setShowsGridNoUndo and toggleDisableSnapping registers undo; the table of undo
    // names and redraws is the setters' own.
    bool showsGrid() const { return showsGrid_; }
    void setShowsGrid(bool flag);
    void setShowsGridNoUndo(bool flag);
    void toggleShowGrid();
    bool gridDrawsDots() const { return gridDrawsDots_; }
    void setGridDrawsDots(bool flag);
    bool scalesGrid() const { return scalesGrid_; }
    void setScalesGrid(bool flag);
    int gridBlendMode() const { return gridBlendMode_; }
    void setGridBlendMode(int mode);
    qint64 gridSpacing() const { return gridSpacing_; }
    // Stores at least 1 and posts GVDocumentDidChangeGridSpacingNotification.
    void setGridSpacing(qint64 spacing);
    // A grey of white 0.2 at alpha 0.5 while none was set; only a set colour is saved.
    QColor gridColor() const { return gridColor_.value_or(QColor::fromRgbF(0.2f, 0.2f, 0.2f, 0.5f)); }
    const std::optional<QColor> &storedGridColor() const { return gridColor_; }
    void setGridColor(std::optional<QColor> color);
    void showGridSheet();
    // The menu item's state: on switches snapping to the grid off, off switches it on.
    void toggleSnapsToGridMenuAction(bool senderStateOn);
    void showsGridMenuAction() {}

    bool snapsToGrid() const { return snapsToGrid_; }
    void setSnapsToGrid(bool flag);
    bool snapsToGuides() const { return snapsToGuides_; }
    void setSnapsToGuides(bool flag);
    bool snapsToDocumentBounds() const { return snapsToCanvasBounds_; }
    void setSnapsToDocumentBounds(bool flag);
    bool snapsToCanvasBounds() const { return snapsToCanvasBounds_; }
    void setSnapsToCanvasBounds(bool flag) { setSnapsToDocumentBounds(flag); }
    bool snapsToLayerBounds() const { return snapsToLayerBounds_; }
    void setSnapsToLayerBounds(bool flag);
    bool snapsToShapes() const { return snapsToShapes_; }
    void setSnapsToShapes(bool flag);
    bool snapsToSelection() const { return snapsToSelection_; }
    void setSnapsToSelection(bool flag);
    bool snapsToCanvasRulers() const { return snapsToCanvasRulers_; }
    void setSnapsToCanvasRulers(bool flag);
    void toggleSnapToGuides() { setSnapsToGuides(!snapsToGuides_); }
    void toggleSnapToCanvasBounds() { setSnapsToDocumentBounds(!snapsToCanvasBounds_); }
    void toggleSnapToLayers() { setSnapsToLayerBounds(!snapsToLayerBounds_); }
    void toggleSnapToShapes() { setSnapsToShapes(!snapsToShapes_); }
    void toggleSnapToSelection() { setSnapsToSelection(!snapsToSelection_); }
    void toggleSnapToCanvasRulers() { setSnapsToCanvasRulers(!snapsToCanvasRulers_); }
    // The temporary switch that turns every snapping off: not undoable, not saved; every code path
    // that snaps asks it.
    bool shouldDisableSnapping() const { return disableSnapping_; }
    void toggleDisableSnapping();
    // A new snapping object of the canvas for one drag, set to the switches (a hidden grid never
    // snaps); none without a canvas, and callers then skip snapping.
    std::shared_ptr<GVSnapShapeInterface> snapShape() const;

    // Guides, in the order they were added.
    const std::vector<std::shared_ptr<GVCanvasGuide>> &guides() const { return guides_; }
    void addGuide(const std::shared_ptr<GVCanvasGuide> &guide);
    std::shared_ptr<GVCanvasGuide> addGuideAtLocation(qint64 location, bool isVertical);
    void removeGuide(const std::shared_ptr<GVCanvasGuide> &guide);
    // Removes every guide in one undo step.
    void removeGuidesAction();
    // The guide a context menu item carries; anything else is ignored.
    void removeGuideAction(const QVariant &representedObject);
    // Opens the new-guide sheet at the point of a represented "{x, y}" text, else at the origin.
    void addGuideAction(const QVariant &representedObject);
    bool showGuides() const { return showGuides_; }
    void setShowGuides(bool flag);
    void toggleGuidesAction() { setShowGuides(!showGuides_); }
    bool lockGuides() const { return lockGuides_; }
    void setLockGuides(bool flag);
    void lockGuidesAction() { setLockGuides(!lockGuides_); }
    // The first guide, in list order, less than slop image pixels from the point across its line.
    std::shared_ptr<GVCanvasGuide> guideUnderLocation(QPointF point, double slop = 3) const;

    QSizeF dpi() const { return dpi_; }
    // Nothing when unchanged; otherwise undoable, posts GVCanvasBorderRulerUnitsDidChangeNotification
    // and refreshes the palettes.
    void setDpi(QSizeF dpi);
    double DPI() const { return dpi_.width(); }
    void setDPI(double value) { setDpi(QSizeF(value, value)); }
    // The application's ruler unit ("rulerUnitsTag": 0 pixels, 1 inches, 2 centimetres).
    static qint64 rulerUnit();
    static void setRulerUnit(qint64 unit);
    // A new formatter of the horizontal resolution and the ruler unit.
    std::shared_ptr<KLMeasurementFormatter> measurementFormatter() const;
    // "canvasWidth" and "canvasHeight" truncated to whole numbers; a few settings by their names;
    // invalid for any other key.
    QVariant valueForKey(const QString &key) const;

    // The sheets the settings open; installed by the windows that show them, nothing until then.
    using SheetHook = std::function<void(GVDocument &document, QPointF start)>;
    static void setShowGridSheetHook(SheetHook hook);
    static void setNewGuideSheetHook(SheetHook hook);

    // ---- Image metadata (GVDocument+Metadata.cpp) ----
    // The metadata in the image property form (top-level keys and "{Exif}", "{TIFF}", ... groups).
    // A copy: changing it leaves the document as it was.
    QVariantMap exifDictionary() const { return exifDictionary_; }
    // Replaces the metadata with no undo and no notification (readers and imports).
    void setExifDictionary(const QVariantMap &dictionary) { exifDictionary_ = dictionary; }
    // Replaces the metadata as one undoable step.
    void setImageMetaDictionary(const QVariantMap &dictionary);
    void resetImageMetaDictionary() { setImageMetaDictionary(QVariantMap()); }
    // Makes the groups of a dotted key path ("{Exif}.LensModel") that are missing.
    void setupExifDictionaryForKeyPath(const QString &keyPath);
    // The undoable edit of one field; an invalid value, an empty text or an empty list removes it.
    // Posts GVDocumentImageMetaDataDidChangeNotification with "keyPath" and "value".
    void setExifValue(const QVariant &value, const QString &keyPath);
    QVariant exifValueForKeyPath(const QString &keyPath) const;
    // Replaces the "{GPS}" group (an empty map removes it) as one undoable step.
    void setGPSDict(const QVariantMap &gps);
    // A "{GPS}" group of the position with today's date and time stamps in UTC.
    void setGPSLocation(double latitude, double longitude);
    // What a written image embeds: the metadata with the resolution, the creator in the TIFF and PNG
    // software entries (none with "skipCreatorMetaDataOnSave") and no TIFF tile sizes.
    QVariantMap exifPropertiesForSaving() const override;
    // The metadata window is installed by its window; nothing until then.
    using MetaWindowHook = std::function<void(GVDocument &document)>;
    static void setShowExifWindowHook(MetaWindowHook hook);
    static void setReloadExifWindowHook(MetaWindowHook hook);
    void showExifWindow();

    // ---- File and state ----
    const std::shared_ptr<KLDatabase> &storeDb() const { return storeDb_; }
    void setStoreDb(std::shared_ptr<KLDatabase> database) { storeDb_ = std::move(database); }
    bool isSqliteStore() const { return isSqliteStore_; }
    void setIsSqliteStore(bool flag) { isSqliteStore_ = flag; }
    bool loadedOrviaLegacyFormat() const { return loadedOrviaLegacyFormat_; }
    void setLoadedOrviaLegacyFormat(bool flag) { loadedOrviaLegacyFormat_ = flag; }
    bool vacuumNextSave() const { return vacuumNextSave_; }
    void setVacuumNextSave(bool flag) { vacuumNextSave_ = flag; }
    bool shownFormatLayerProblemError() const { return shownFormatLayerProblemError_; }
    void setShownFormatLayerProblemError(bool flag) { shownFormatLayerProblemError_ = flag; }
    quint64 orviaFileFormatVersion() const { return orviaFileFormatVersion_; }
    void setOrviaFileFormatVersion(quint64 version) { orviaFileFormatVersion_ = version; }
    qint64 majorVersionOfOrviaFileUgradedFrom() const { return majorVersionOfOrviaFileUgradedFrom_; }
    void setMajorVersionOfOrviaFileUgradedFrom(qint64 version) {
        majorVersionOfOrviaFileUgradedFrom_ = version;
    }
    bool hasHadSuccessfulSave() const { return hasHadSuccessfulSave_; }
    void setHasHadSuccessfulSave(bool flag) { hasHadSuccessfulSave_ = flag; }
    quint64 currentSavingOperationTypeKL() const { return currentSavingOperationTypeKL_; }
    void setCurrentSavingOperationTypeKL(quint64 type) { currentSavingOperationTypeKL_ = type; }
    // Every layer stores its own composite; changing it marks every layer dirty.
    void setSaveLayerCompositeImage(bool flag);
    int drawMode() const { return drawMode_; }
    void setDrawMode(int mode) { drawMode_ = mode; }
    bool isClosing() const { return isClosing_; }
    bool isOpening() const { return isOpening_; }
    const QString &sessionUUID() const { return sessionUUID_; }
    void setSessionUUID(const QString &uuid) { sessionUUID_ = uuid; }
    // The session identifier as the layers ask for it (pasteboard provenance).
    QString documentSessionUUID() const override { return sessionUUID_; }
    QStringList &lastSelectedLayerIds() { return lastSelectedLayerIds_; }
    const QVariantMap &previewColorProfileChanges() const { return previewColorProfileChanges_; }
    const QString &proposedSaveFileName() const { return proposedSaveFileName_; }
    void setProposedSaveFileName(const QString &name) { proposedSaveFileName_ = name; }
    const QUrl &proposedSaveDirectoryURL() const { return proposedSaveDirectoryURL_; }
    void setProposedSaveDirectoryURL(const QUrl &url) { proposedSaveDirectoryURL_ = url; }
    const QUrl &lastExportedDirectoryURL() const { return lastExportedDirectoryURL_; }
    void setLastExportedDirectoryURL(const QUrl &url) { lastExportedDirectoryURL_ = url; }
    const QString &proposedSaveUTI() const { return proposedSaveUTI_; }
    void setProposedSaveUTI(const QString &uti) { proposedSaveUTI_ = uti; }
    QVariant temporaryDataForKey(const QString &key) const { return tempDataDict_.value(key); }
    void setTemporaryData(const QVariant &value, const QString &key) { tempDataDict_.insert(key, value); }

    // ---- Native file: reading and writing (GVDocument+NativeFormat.cpp, +NativeSave.cpp,
    // +NativeLoad.cpp, +Reading.cpp) ----
    // The native type and its older display name.
    static bool isOrviaType(const QString &type);
    // Makes storeDb an open handle on the file, creating the three tables in a new file. Keeps an open
    // handle on the same file. The journal is always kept on disk. A database of another program (one
    // with tables but none of ours) is refused untouched, with a log line.
    bool setupDBAtURL(const QString &path);
    QString stringForAttribute(const QString &key) const;
    bool boolForAttribute(const QString &key) const;
    int intForAttribute(const QString &key) const;
    double floatForAttribute(const QString &key) const;
    QByteArray dataForAttribute(const QString &key) const;
    bool attributeExists(const QString &key) const;
    // False (and *value NO) when the key has no row.
    bool hasBool(bool *value, const QString &key) const;
    // The key's data read as a plain property list; invalid when absent or unreadable.
    QVariant propertyListForAttribute(const QString &key) const;
    // Deletes the key's row, then stores the value when it is valid. False when the database refused.
    bool setAttribute(const QString &key, const QVariant &value);
    bool setAttributePropertyList(const QString &key, const QVariant &propertyList);

    // ns::Document: saving, reading and reverting.
    bool writeToFile(const QString &path, const QString &type, SaveOperationType operation,
                     const QString &originalPath, ns::Error *error) override;
    // A document saved under its own name or a new one is a recent document, as one opened is.
    void didSave(SaveOperationType operation, bool succeeded) override;
    // Reads by type; a file handed over for editing (in a hand-off folder, with a save-back target,
    // see GVPhotosEditNewGetSaveFormatForURLAndName) that was read is then saved as its target at the
    // next turn of the main loop.
    bool readFromFile(const QString &path, const QString &type, ns::Error *error) override;
    // The reading of readFromFile without the hand-off.
    bool readFromFileByType(const QString &path, const QString &type, ns::Error *error);
    // Whether the path lies in a folder through which files are handed over for editing.
    static bool isInHandOffFolder(const QString &path);
    bool revertToContentsOfFile(const QString &path, const QString &type,
                                ns::Error *error = nullptr) override;
    // Saves the native form to the path; a new file is written beside the target and renamed over it
    // only once complete, the document's own file is updated in place in one transaction.
    bool gvwriteOrviaFileToURL(const QString &path, SaveOperationType operation, ns::Error *error);
    // The database writer proper (one transaction). False leaves the file as it was.
    bool writeOrviaDataToSQLiteURL(const QString &path, ns::Error *error = nullptr);
    void cullOrphanedLayersFromOrviaDatabase();
    // Both fill the error (when given) with what is the matter when the file cannot be read: a damaged
    // or foreign file, a missing canvas size, a picture beyond the memory budget.
    bool loadOrviaDocumentFromDatabaseAtURL(const QString &path, ns::Error *error = nullptr);
    bool loadOrviaDocument(const QByteArray &data, ns::Error *error = nullptr);
    // The error a failed statement of a save shows the user, naming the cause (a full disk, a file in
    // use by another program, ...).
    static ns::Error saveFailureError(const ns::Error &failure);
    // How long an in-place save waits for another program's lock on the file before failing.
    double saveBusyTimeout() const { return saveBusyTimeout_; }
    void setSaveBusyTimeout(double seconds) { saveBusyTimeout_ = seconds; }
    bool readFromData(const QByteArray &data, const QString &type, ns::Error *error);
    // The flat data of a type (PNG, JPEG, TIFF, ...); empty when it cannot be made. The options are
    // those of the save panel's accessory in use (quality, TIFF compression, ...), else none.
    QByteArray dataOfType(const QString &type, ns::Error *error = nullptr);
    // Guides in their stored form: dictionaries {"isVertical": bool, "location": integer}. Setting
    // them replaces the guides without undo.
    QVariantList guideDictionaries() const;
    void setGuideDictionaries(const QVariantList &guides);
    // Replaces the image encoder of the native file's image data (tests force failures with it);
    // a null function restores the standard encoder.
    using CompositeEncoder = std::function<QByteArray(const cg::ImageRef &image, const QString &type,
                                                      const QVariantMap &properties)>;
    static void setCompositeEncoderForTesting(CompositeEncoder encoder);
    // The encoder a test installed, or null.
    static CompositeEncoder compositeEncoderForTesting();
    // The type the composite and the other image data of the file are stored as (PNG, or TIFF by the
    // preference or for float depths); read on the main thread.
    QString compositeDataType() const;
    // Image data of the file in a type: PNG at the fast setting, TIFF with LZW; through the encoder a
    // test installed. Safe on any thread.
    // `layerRow`: a layer's row, which an opaque picture may store without its alpha channel.
    static QByteArray encodeImageDataForFile(const cg::ImageRef &image, const QString &type,
                                             bool layerRow = false);

    // ---- The native file's pixel data, encoded and decoded in parallel (GVDocument+NativeEncoding.cpp) ----
    // The composite and thumbnail of a save; invalid values store nothing (the rows are deleted).
    struct EncodedImages {
        QVariant composite;
        QVariant thumbnail;
    };
    // The encodings of one save, running on the background pool.
    class NativeSaveEncodings;
    // Starts encoding on the background pool the row of every layer and mask that the save writes
    // with pixels, in the order the tree's walk writes them, then the composite and the thumbnail,
    // and hands each layer its pending row data: the save's statements run while the encodings do,
    // each row's waiting only for its own. The one-pass flattening runs on the pool after the rows;
    // the general composite is rendered here first. Null (with the error) when that fails.
    std::shared_ptr<NativeSaveEncodings> startNativeFileEncodings(ns::Error *error);
    // Waits for the composite and the thumbnail; false (with the message) when either failed.
    bool takeEncodedImages(NativeSaveEncodings &encodings, EncodedImages *images, QString *failure);
    // Drops the encodings no thread has started and waits for the running ones; the layers keep no
    // pending row data. Every save that started encodings calls it before it returns.
    void endNativeFileEncodings(NativeSaveEncodings &encodings);
    // Drops the pending row data of every layer and mask.
    void dropEncodedRowData();
    // Decodes the pixel rows of the open database on the background pool, to be handed to the layers
    // as they read themselves (takeDecodedRowImage); rows of other kinds are left to their layers.
    void decodeRowsAhead();
    // Seconds spent in each step of the last native save and opening (benchmarks report them).
    struct NativeFileTimings {
        double flatten = 0; // the composite for the file
        double encode = 0;  // rows, composite and thumbnail: from the start to the last one finished
        double write = 0;   // the statements of the transaction (they overlap the encodings)
        double commit = 0;
        double vacuum = 0;
        double decode = 0; // the rows, when opening
        double build = 0;  // the layer tree, when opening
    };
    const NativeFileTimings &nativeFileTimings() const { return nativeFileTimings_; }

    // ---- Import of other formats (GVDocument+Import.cpp) ----
    // False with the decoder's reason in the error when the data does not decode.
    bool loadBitmapDocument(const QByteArray &data, ns::Error *error = nullptr);
    bool loadWebPDocument(const QByteArray &data);
    bool loadPSDDocument(const QByteArray &data, const QString &path, ns::Error *error);
    bool loadFlatPSDDocument(const QByteArray &data);
    bool loadPDFDocument(const QByteArray &data);
    bool loadPDFDocument(const QByteArray &data, int pageNumber, double resolution, const QColor &background);

    // ---- Flattened composites (GVDocument+Flattening.cpp) ----
    // The base group's visible layers composited in canvas space; an empty image with the canvas
    // extent when nothing draws.
    ci::CIImagePtr unflattenedCIImage();
    // A new bitmap context of the canvas size, in the document's depth and colour space, holding the
    // composite over the colour (an invalid colour: no background).
    cg::BitmapContextRef newContextRefUsingVisibleLayersIncludeShape(bool includeShape,
                                                                     const QColor &background);
    cg::BitmapContextRef newContextRefUsingVisibleLayersIncludeShape(bool includeShape, bool whiteBackground);
    cg::BitmapContextRef newContextRefUsingVisibleLayers();
    ci::CIImagePtr CIImage();
    cg::ImageRef newCGImage();
    // The composite made in one tiled pass (8-bit documents whose layers allow it, see
    // GVGroupLayer::newFusedFlattenedImage8); null when the general composite must be rendered.
    cg::ImageRef fusedFlattenedImage();
    // The same composite prepared here and made by the function answered, on any thread, while no
    // layer changes (GVGroupLayer::fusedFlattening8); null when the general composite must be rendered.
    std::function<cg::ImageRef()> fusedFlattening();
    // Renders the rectangle of the image in the document's pixel format and colour space.
    cg::ImageRef createCGImageFromCIImage(const ci::CIImagePtr &image, const QRectF &rect) const;
    // Encoded data of a flat type; options "CMYK" (the CMYK composite) and "Compression" (TIFF).
    QByteArray bitmapUsingType(const QString &type, const QVariantMap &options);
    QByteArray BMPRepresentation();
    // The thumbnail size the native file uses for a canvas (only meaningful above 256 pixels).
    static QSize thumbnailSizeForCanvas(QSizeF canvas);

    // ---- Paste (GVDocument+Paste.cpp) ----
    // Pastes the general pasteboard and selects the layer made.
    void paste();
    // The same without the rich text of the general pasteboard's first item.
    void pasteAsPlainText();
    // Decides from the pasteboard's types what the paste makes: copies of layers, an image layer, a
    // colour fill, layer styles; in quick mask the image goes into the selection. Answers the layer made
    // or filled, or none.
    std::shared_ptr<GVLayer> pasteReturningLayer(const ns::Pasteboard &pasteboard);
    // The older entry point: logs once that it is retired, then pastes the general pasteboard.
    std::shared_ptr<GVLayer> pasteReturningLayer();
    // Pastes the general pasteboard as a layer centred on the selection and masked by it (an unlinked
    // mask), then clears the selection. Nothing without a selection.
    void pasteInto();
    // Blends the pasteboard's image onto the selection mask (quick-mask paste).
    void pasteToSelectionFromPasteboard(const ns::Pasteboard &pasteboard);
    // The merged visible picture to the general pasteboard (GVPasteboardHelper).
    void copyMerged();
    // Copies the selected layers to the general pasteboard (GVPasteboardHelper).
    void copyLayers();

    // ---- Duplicate and new from selection (GVDocument+Duplicate.cpp) ----
    // A new untitled document holding copies of everything (settings, guides, metadata, layers with
    // new identifiers), marked as changed, without a window; none (logged, beep) on failure.
    std::shared_ptr<GVDocument> copy();
    // The copy registered with the document controller and given its window.
    std::shared_ptr<GVDocument> duplicateImage();
    QString defaultDraftName() const;
    // A copy of the layer named "Copy of <name>" right above it.
    std::shared_ptr<GVLayer> duplicateThisLayer(const std::shared_ptr<GVLayer> &layer);
    // Duplicates the layers list's clicked row, else the current layer, else every selected layer, and
    // selects the copies; answers the copy of a single layer.
    std::shared_ptr<GVLayer> duplicateLayer();
    // A new document of the current layer's selected pixels, at this document's resolution.
    std::shared_ptr<GVDocument> makeUntitledImageFromSelection();
    // A new canvas-sized bitmap layer above the current one holding its selected pixels in place; with
    // cut they also go to the general pasteboard and are cleared from the source.
    std::shared_ptr<GVBitmapLayer> newBitmapLayerFromSelectionShouldCut(bool cut);
    // A new shape layer (made by the window) holding copies of the current shape layer's selected
    // graphics where they were; with cut they leave the source. None without a shape layer or window.
    std::shared_ptr<GVLayer> newShapeLayerFromSelectionShouldCut(bool cut);
    void newLayerFromSelection();
    void newLayerFromSelectionWithCut();
    // A new document of this canvas size holding copies of the selected layers (a group once).
    std::shared_ptr<GVDocument> newImageFromSelectedLayers();
    // A new transparent bitmap layer of the size at the index of the current layer's group, named
    // "Bitmap Layer <first free number>", one "Add Layer" step.
    std::shared_ptr<GVBitmapLayer> addNewLayerAtIndex(size_t index, QSizeF size);
    // ---- Save and folder panels (GVDocument+SavePanel.cpp) ----
    // What a save or folder panel is asked and what it answers. The panel is a non-native
    // QFileDialog (so that an accessory fits); tests and scripts replace the runner.
    struct SavePanelRequest {
        QString title;
        QString prompt;
        QString directory;
        QString proposedName;
        QStringList nameFilters;
        QString defaultSuffix;
        bool chooseDirectory = false;
        // An accessory check box ("Always export when saving"); no box when the title is empty.
        QString checkBoxTitle;
        bool checkBoxState = false;
        // Filled in by the panel.
        QString selectedNameFilter;
        // The type identifiers the panel allows (set by the save-options accessory; "public.folder"
        // alone for an export, whose name may carry any extension).
        QStringList allowedTypes;
        // The save-options accessory shown under the dialog (owned by its controller, not the dialog).
        QPointer<QWidget> accessoryView;
        // Called by the running dialog's owner once the dialog has hidden.
        std::function<void()> didBecomeInvisible;
        // Set by the accessory: called by the running dialog as the name is typed (the name as it
        // reads, which a format change it causes leaves as typed).
        std::function<void(const QString &name)> nameDidChange;
        // Set while a real dialog runs: applies nameFilters, selectedNameFilter and defaultSuffix to it
        // again (the accessory calls it after a format change).
        std::function<void()> allowedTypesDidChange;
    };
    // Runs the panel; answers the chosen path, empty when the user cancelled.
    using SavePanelRunner = std::function<QString(SavePanelRequest &request)>;
    static void setSavePanelRunner(SavePanelRunner runner);
    // Runs the installed runner, else the file dialog; afterwards the request's didBecomeInvisible.
    static QString runSavePanel(SavePanelRequest &request);
    // The non-native file dialog with the request's check box and accessory.
    static QString runFileDialog(SavePanelRequest &request);

    // The save-options accessory of a panel: the chosen type and the options for writing. The
    // export subsystem installs its own through setSaveOptionsControllerFactory; until then a basic
    // one offers the types the image writers know as name filters and the options
    // {"applyLayerFilters": YES, "applyMask": YES}.
    class SaveOptionsController {
    public:
        virtual ~SaveOptionsController() = default;
        virtual QString selectedFormatType() const = 0;
        virtual void setSelectedFormatType(const QString &type) = 0;
        virtual QVariantMap orviaBitmapOptions() const = 0;
        virtual void setIsForExport(bool flag) = 0;
        virtual bool isForExport() const = 0;
        // Rebuilds the list of formats; options: "includePDF".
        virtual void rebuildFormats(const QVariantMap &options) = 0;
        // Puts its formats into the panel and reads the choice back after it ran.
        virtual void commitToPanel(SavePanelRequest &request) = 0;
        virtual void panelDidRun(const SavePanelRequest &request) = 0;
    };
    using SaveOptionsControllerFactory =
        std::function<std::shared_ptr<SaveOptionsController>(GVDocument &document, SavePanelRequest &panel)>;
    static void setSaveOptionsControllerFactory(SaveOptionsControllerFactory factory);
    static std::shared_ptr<SaveOptionsController> saveOptionsControllerForDocument(GVDocument &document,
                                                                                   SavePanelRequest &panel);
    const std::shared_ptr<SaveOptionsController> &currentSaveController() const {
        return currentSaveController_;
    }
    void setCurrentSaveController(std::shared_ptr<SaveOptionsController> controller) {
        currentSaveController_ = std::move(controller);
    }
    const QString &lastFileTypeFromSaveController() const { return lastFileTypeFromSaveController_; }
    // Save and Save As: prepareSavePanel(panel, false, nullptr).
    bool prepareSavePanel(SavePanelRequest &panel) { return prepareSavePanel(panel, false, nullptr); }
    // Starts the panel in the proposed folder, or the folder of "defaultSavePath" when that is an
    // existing folder; proposes the name; installs the save-options accessory.
    bool prepareSavePanel(SavePanelRequest &panel, bool forExport, const std::shared_ptr<GVLayer> &layer);
    bool shouldRunSavePanelWithAccessoryView() const { return false; }
    QString fileTypeFromLastRunSavePanel() const;
    // The accessory's format changed: a save panel remembers it (observers of
    // "fileTypeFromLastRunSavePanel" are told); an export panel leaves it alone.
    void saveOptionsControllerPanelDidChangeFormat(SaveOptionsController &controller);
    void saveOptionsControllerPanelDidBecomeInvisible(SaveOptionsController &) {
        currentSaveController_.reset();
    }
    // Flat types lose the layers; "orvia", "psd", the native type and PSD are layered. An empty type
    // asks about the document's own file type.
    bool isFlatFileType(const QString &type = QString()) const;
    // The "Your layers will be lost" alert; false for Cancel.
    bool shouldContinueAfterLayersWarning();
    // Opens the export window through the export subsystem's hook; nothing until one is installed.
    void exportAction() { exportForWeb(); }
    void exportForWeb();
    using WebExportHook = std::function<std::shared_ptr<void>(GVDocument &document)>;
    static void setWebExportHook(WebExportHook hook);
    std::shared_ptr<void> exportForWebViaTestScript();
    // The file handed to sharing services: a PNG of the picture in the folder of the undo package,
    // named after the document ("<stem>.png"), else the proposed name, else "Share Service N.png".
    // Removed when the document closes. Empty when it cannot be written.
    QStringList sharingItems();
    // The process-wide count of share files so far (tests reset it).
    static int &shareFileCounter();
    void removeSharedFiles();

    // ---- Layer export (GVDocument+LayerExport.cpp) ----
    void layerExportAction();
    void exportAllLayersAction();
    // Every layer as PNG into the folder, masks as files of their own.
    void exportAllLayersToFolder(const QString &folder);
    // The layers of the group, depth first, each as "<name>.<extension>" (and "<name> mask.<extension>"
    // when "applyMask" is off); names are unique within one run ("Name 2.png") and never leave the
    // folder. Failures are logged and the run goes on. Answers the number of files written.
    int exportLayersInGroup(const std::shared_ptr<GVGroupLayer> &group, const QString &type,
                            const QString &folder, const QVariantMap &options);
    QString fileNameExtensionForType(const QString &type, SaveOperationType operation) const;
    bool fileNameExtensionWasHiddenInLastRunSavePanel() const { return false; }

    // ---- Document export with encoder options (GVDocument+Export.cpp) ----
    cg::BitmapContextRef newCMKYContextRefUsingVisibleLayers();
    // The base group's mixed PDF ("dpi" in the options, else the document's resolution).
    QByteArray PDFRepresentationWithOptions(const QVariantMap &options);
    bool writePDFToURL(const QString &path, ns::Error *error = nullptr);
    // One image per visible bitmap or shape layer (its groups not consulted) in a GIF, PNG or TIFF
    // container; "@compositetop" layers are no frames, the last is drawn over every frame. Options:
    // "fps" (the delay of every frame in seconds), "props", "addMatte" and "matteColor".
    QByteArray multiPageImageRepresentation(const QString &containerType, const QVariantMap &options);
    QByteArray multipageTIFFRepresentationWithOptions(const QVariantMap &options);
    QByteArray animatedGifRepresentationWithOptions(const QVariantMap &options);
    QByteArray animatedPNGRepresentationWithOptions(const QVariantMap &options);
    // Script entries: the top-level layers as an endless GIF (0.02 s a frame, no filters) and the
    // composite as TIFF.
    void writeAnimatedGIFToPath(const QString &path);
    void writeTestCompositeToPath(const QString &path);
    // Layered PSD at 8 bits per channel (deeper documents are reduced, with a log line).
    QByteArray layeredPSDRepresentation();
    bool writePSDToURL(const QString &path, ns::Error *error = nullptr);
    // Asked before saving a deeper document as PSD (suppressible); false for Cancel.
    bool shouldContinueAfterPSDDepthWarning();
    // The visible layers as SVG through the installed writer (the SVG folder above installs it);
    // without one an error saying SVG cannot be written yet. writeSVGToURL writes beside the target
    // and renames, so a failure leaves the old file.
    QByteArray SVGRepresentation(ns::Error *error = nullptr);
    bool writeSVGToURL(const QString &path, ns::Error *error = nullptr);
    using SVGWriter = std::function<QByteArray(GVDocument &document)>;
    static void setSVGWriter(SVGWriter writer);
    // The data of the types the document builds itself; empty for flat types.
    QByteArray dataForImageEncoder(const QString &type, const QVariantMap &options);
    static QString massageUTIToValidType(const QString &type);
    // The extension an export panel proposes ("jpg" and "tif" with "shortExtensions").
    static QString exportFileExtensionForType(const QString &type);
    static QString supportAddress();
    void exportWithEncoderAction(const QVariant &representedObject);
    void askToExportWithEncoderOptions(const QVariantMap &options);
    // Encodes and writes in the background; a failure is shown as "Could Not Export" and leaves no
    // file, a cancelled export writes nothing. The completion runs on the main thread.
    using ExportCompletion = std::function<void(bool ok, const ns::Error &error)>;
    void writeToURL(const QString &path, const QVariantMap &options, ExportCompletion completion);

    // ---- Smart-layer export (GVDocument+SmartExport.cpp) ----
    void smartLayerExportToDirectoryURL(const QString &folder);
    // The folder command: asks for a folder, remembers it when "Always export when saving" is on.
    void smartLayerExportAction();
    const QString &smartExportFolder() const { return smartExportFolder_; }
    // Remembers the folder (empty forgets it); `confirmed` when chosen on this machine.
    void setSmartExportFolder(const QString &folder, bool confirmed);
    // After a successful save: exports into the remembered folder, once the user has confirmed a
    // folder that came from the file.
    void smartExportAfterSave();

    // ---- Data merge (GVDocument+DataMerge.cpp) ----
    // The document's controller; none until a CSV file was chosen or a native file carrying one opened.
    std::shared_ptr<GVDataMergeControllerInterface> dataMergeController() const {
        return dataMergeController_;
    }
    // Makes the controller when there is none (through the installed maker) and gives it the data;
    // answers the controller (none without a maker, and then the data is kept for the next save).
    std::shared_ptr<GVDataMergeControllerInterface> makeMergeControllerWithURLData(const QByteArray &data);
    // Opens the export window in data-merge mode (the document hook `dataMergeExport`).
    void dataMergeExportAction();
    // The merge for scripts: every row of the text (after the header) is applied as text columns to the
    // document's text boxes; a row with a "Merchant" value is written as "<Merchant>.png" into the
    // folder (one safe file name; an empty one becomes "Untitled", a repeated one gets " 2", " 3").
    // A row whose field count differs from the header's is logged and skipped. The document keeps the
    // last row's values. Answers the number of files written.
    int parseCSVString(const QString &csv, const QString &outputFolder);
    static void setDataMergeControllerMaker(GVDataMergeControllerMaker maker);

    // ---- User coordinates and automation (GVDocument+Automation.cpp) ----
    QRectF convertRectToUserCoordinates(const QRectF &rect) const;
    QRectF convertRectToInternalCoordinates(const QRectF &rect) const {
        return convertRectToUserCoordinates(rect);
    }
    QPointF convertPointToUserCoordinates(QPointF point) const;
    QPointF convertPointToInternalCoordinates(QPointF point) const {
        return convertPointToUserCoordinates(point);
    }
    std::shared_ptr<const ci::CIVector>
    convertVectorToUserCoordinates(const std::shared_ptr<const ci::CIVector> &vector) const;
    std::shared_ptr<const ci::CIVector>
    convertVectorToInternalCoordinates(const std::shared_ptr<const ci::CIVector> &vector) const {
        return convertVectorToUserCoordinates(vector);
    }
    double convertYOffsetToUserCoordinates(double offset) const;
    double convertYOffsetToInternalCoordinates(double offset) const {
        return convertYOffsetToUserCoordinates(offset);
    }
    // Scales the longer side to the length (a square by its width).
    void scaleImageToSizeAutomator(double pixels);
    // The workflow's scale command: "scaleAmount" with "scaleTag" 0 (longest side), 1 (percent),
    // 2 (width) or 3 (height); any other tag is logged.
    void scaleAutomatorCommand(const QVariantMap &options);
    // Applies a saved filter preset to the current layer; "Preset Not Found" when there is none.
    void automatorCallFilterPreset(const QString &name);
    // The filter palette applies the named preset to the current layer; false when it knows none.
    using FilterPresetHook = std::function<bool(GVDocument &document, const QString &name)>;
    static void setFilterPresetLookupHook(FilterPresetHook hook);
    // Writes the image into a folder: "folderPath" (or "bookmarkData", a stored path record),
    // "fileName" (one name: no separators, not "." or ".."), "uti" (PNG), "compressionQuality",
    // "CMYK", "closeWhenFinished" (closes only a document without unsaved changes). False with the
    // error when refused or when writing fails.
    bool exportAutomator(const QVariantMap &options, ns::Error *error = nullptr);

    // ---- Layer arrangement and merging (GVDocument+Arrangement.cpp) ----
    // Every command that changes the tree leaves the undo steps of the group operations it uses, so one
    // undo restores the former tree. Locked layers refuse with a canvas message of kind 3.
    // The selected layers rendered over each other (bottom of the list first) onto the empty base image,
    // cropped to the canvas, in a buffer of the document's format; through the canvas selection unless
    // ignoreSelection. None when nothing is selected.
    std::shared_ptr<GVImageAccumulator> accumulatorOfSelectedLayersIgnoreSelection(bool ignoreSelection);
    // The composite of the selected layers as an image of the canvas bounds (copy merged); none when
    // nothing is selected.
    cg::ImageRef newCGImageOfSelectedLayersIgnoreSelection(bool ignoreSelection);
    // The selected layers become one canvas-sized bitmap layer named after the highest, at its place.
    void mergeSelectedLayers();
    // Selected shape layers are pasted into the lowest of them.
    void mergeSelectedLayersAsShapes();
    // The current (or the layers list's clicked) layer is merged into the one below it; a layer below
    // that cannot take it (the paste is refused) keeps both layers.
    void mergeCurrentLayerDown();
    void bringLayerToFront();
    // The sender, when it is a layer, is moved instead of the first selected row's layer.
    void bringLayerForward(const std::shared_ptr<GVLayer> &sender = nullptr);
    void sendLayerBackward();
    void sendLayerToBack();
    // A bitmap layer of the image at the bottom of the base group; an empty document takes its size.
    std::shared_ptr<GVBitmapLayer> addNewLayerWithImage(const cg::ImageRef &image);
    bool canMergeVisibleLayers() const;
    // The index in the base group of the current layer's top-level ancestor.
    size_t baseIndexOfSelectedLayer();
    void stampVisibleLayers();
    void mergeVisibleLayers();
    void flattenImage();
    // Writes "<description> <text>" to the event trace while tracing is on.
    void trace(const QString &text) const;
    // What the commands use of the canvas: end its on-canvas operation, show a message, beep, and let
    // the palette controller select a layer (the stored selection without a canvas).
    void askCanvasToCommitCurrentAccessory();
    void showCanvasNotification(const QString &text, int kind) const;
    void beep() const;
    void paletteSelectLayer(const std::shared_ptr<GVLayer> &layer);

    // ---- Canvas size, crop and trim (GVDocument+CanvasSize.cpp) ----
    // Canvas coordinates are y-up: "top" is the larger y. Every size change registers its undo step
    // ("Canvas Resize", "Crop"), so one undo restores the canvas, the layers' places and the guides.
    // The size rounded to whole pixels (ties to even) around an anchor (the knob numbering: 1 top left,
    // 2 top centre, 3 top right, 4 middle left, 0 and 10 middle centre, 5 middle right, 6 bottom left,
    // 7 bottom centre, 8 bottom right; 9, negative and larger values move nothing). Layers, the
    // selection and (when asked) the guides shift with the anchor; the option
    // GVCanvasResizeBottomLayerFillBackgroundColor (a QColor) fills the new margins of a bitmap bottom
    // layer beneath its pixels. A size equal to the current one or with a side below 1 does nothing.
    // (setCanvasSize(QSizeF) above only stores a size, for readers and new documents.)
    void setCanvasSize(QSizeF size, int anchor, bool shouldMoveGuides = true,
                       const QVariantMap &options = {});
    void setCanvasSizeWithoutDisturbingLayers(QSizeF size) { setCanvasSize(size, -1); }
    // The layer shift of an anchor for a size change of (dw, dh) whole pixels.
    static QPointF layerShiftForAnchor(int anchor, qint64 dw, qint64 dh);
    // Ends the active on-canvas operation and opens the canvas-size sheet (installed by the dialogs).
    void resizeCanvas();
    using DocumentSheetHook = std::function<void(GVDocument &document)>;
    static void setResizeCanvasSheetHook(DocumentSheetHook hook);
    // Resizes at anchor 6; with changeDrawDelta the content keeps its distance from the top edge.
    void resizeDocumentToSize(QSizeF size, bool changeDrawDelta);
    void resizeImageToSize(QSizeF size) { resizeDocumentToSize(size, true); }
    // Crops to the rectangle made integral (covering it); guides, selection and layers follow. An
    // empty or sub-pixel rectangle logs "Invalid crop rect: …" and beeps.
    void cropToRect(const QRectF &rect);
    // Crops to the crop tool's frame (the tool commits itself) or to the selection within the canvas.
    void cropImage();
    void beginCroppingWithRect(const QRectF &rect);
    // The crop tool's start: crops at once with a selection from the menu or an active crop tool,
    // otherwise places a crop frame on the selection, the content's trim bounds or the default frame.
    void placeAutoCropOnCanvas(bool senderIsMenuItem = false);
    void perspectiveCropAction();
    void beginSmartLayerExportSetupAction();
    // The canvas inset by 16.5 % of each dimension on each side, made integral.
    static QRectF defaultCropFrame(const QRectF &canvas);
    // The layers' trimmable frame at tolerance 0 within the canvas; zero when nothing is there.
    QRectF trimBounds();
    // Some top-level layer reaches beyond the canvas; the rectangle (when given) is widened to hold
    // every top-level layer's expansion frame.
    bool canExpandLayersOutRect(QRectF *rect);
    // Grows the canvas to hold every layer and moves everything so the union starts at the origin.
    void expandCanvasToLayers();
    void trimToTransparentEdges();
    void trimOutSelection();
    void trimToInnerOpaqueEdges();
    void trimToEdges();
    // The scripting layer sets this around its commands on the current thread: commands then show no
    // modal alerts ("No Transparent Edges").
    static void setInScriptCommand(bool flag);
    static bool inScriptCommand();
    // Sheets closed with the document (held weakly); closed by canCloseDocument before it answers.
    void addAutoCloseSheetOnQuit(QWidget *window);
    void closeAutoCloseSheets();

    // ---- Closing with unsaved changes (GVDocument+Closing.cpp) ----
    enum class SaveChangesAnswer { Save, DontSave, Cancel };
    // The question asked before an edited document closes: "Do you want to save the changes made to
    // the document “<name>”?" with Save, Don't Save and Cancel (a KLAlert, so tests answer it with an
    // automatic responder; unattended, it answers Cancel).
    SaveChangesAnswer askToSaveChanges();
    // Whether the document may close now: its registered sheets are closed first; an edited document
    // then asks. Save saves (an untitled one through the save panel) and answers whether that
    // worked, a failure being shown to the user; Don't Save answers true; Cancel false.
    bool canCloseDocument();
    // Save As through the save panel: the path chosen and the type of its extension (else the type
    // the panel's format list chose). False with the error when writing failed, false without one
    // when the panel was cancelled.
    bool saveDocumentAsWithPanel(ns::Error *error = nullptr);
    // Saves to the document's own file, or through the save panel when it has none; a failure is shown
    // in an alert. True when the document was written.
    bool saveDocumentOrAskWhere();
    // The Save command on a document with a file: the on-canvas operation in progress is committed;
    // a document of several layers about to be written to a flat type asks first ("Your layers will
    // be lost"), once per document, unless that warning was turned off or a script drives the save.
    // False when the user cancelled (`cancelled` set) or the write failed (with the error).
    bool saveDocumentCommand(ns::Error *error = nullptr, bool *cancelled = nullptr);

    // ---- Image scaling and rotation (GVDocument+Scaling.cpp) ----
    // Resize algorithms: 0 the preference "resizeAlgorithm", 1 simple affine, 2 Lanczos, 3 nearest
    // neighbour, 4 bicubic, 5 super resolution (only inside the super-resolution job).
    static constexpr int GVImageResizeAlgorithmSuperRes_v1 = 5;
    // Scales every layer, the selection and the guides to the size ("Resize"); the current size does
    // nothing and registers nothing.
    void scaleCanvasToSize(QSizeF size, int algorithm = 0);
    void scaleImageToSize(QSizeF size) { scaleCanvasToSize(size, 0); }
    // Both sides times the fraction, rounded up; algorithm 5 runs the super-resolution job inline.
    void scaleImageWithPercentage(double fraction, int algorithm = 0);
    // Proportional scaling to one side (the side floored, the other rounded up); below 1 is logged.
    void scaleImageToWidth(double width, int algorithm = 0);
    void scaleImageToHeight(double height, int algorithm = 0);
    // The super-resolution job: refuses to shrink (logged), turns into the model download without a
    // model, otherwise prepares every bitmap and mask layer's upscaled image (on a background queue
    // when async), one progress step per tile, and then on the main thread sets the resolution and
    // scales with algorithm 5. A cancelled job changes nothing.
    void superResScaleCanvasToSize(QSizeF size, double dpi, bool async = true);
    // The progress sheet of document jobs; the dialogs install the maker of theirs. Without one the
    // job keeps its progress in a sheet that shows nothing.
    using ProgressSheetMaker = std::function<std::shared_ptr<GVProgressSheet>(GVDocument &document)>;
    static void setProgressSheetMaker(ProgressSheetMaker maker);
    // A new sheet from the installed maker (one that shows nothing without it).
    std::shared_ptr<GVProgressSheet> newProgressSheet();
    // Ends the active on-canvas operation and opens the image-size sheet (installed by the dialogs).
    void scaleImage();
    static void setScaleImageSheetHook(DocumentSheetHook hook);
    // What the image-size sheet hands back when it closes.
    struct ImageSizeResult {
        int returnCode = 0; // 0 cancelled
        bool ignoreResample = false;
        int resizeAlgorithm = 0;
        double pixelWidth = 0;
        double pixelHeight = 0;
        double dpi = 72;
    };
    void imageSizeControllerDidFinish(const ImageSizeResult &result);
    // Quarter turns: 1 counter-clockwise (left), -1 clockwise (right); guides turn with the image.
    void rotateImageDirection(int direction);
    void rotateImageRight() { rotateImageDirection(-1); }
    void rotateImageLeft() { rotateImageDirection(1); }
    // A positive angle (degrees) turns the image clockwise; with resizeCanvas the canvas grows to hold
    // the turned canvas.
    void rotateImageWithAngle(double degrees, bool resizeCanvas);
    // Installs the free-rotate tool (logged when the tool is not available).
    void performFreeRotate();
    void flipCanvasHorizontalAction();
    void flipCanvasVerticalAction();
    // With Command held the canvas fits the window; otherwise it shows at scale 1.
    void zoomToFit(bool commandKeyHeld);
    // The image the running super-resolution job prepared for the layer.
    ci::CIImagePtr superResolutionImageForLayer(const GVBitmapLayer &layer) const override;

    // ---- Align and distribute (GVDocument+Align.cpp) ----
    // The selected layers (hierarchically: not those inside a selected group) move by whole pixels so
    // that their opaque frames line up; y is up, so "top" is the larger y. A locked layer whose unlock
    // is declined stops a command before any layer moves. Each move is its own undo step in one group.
    void alignLayerLeftEdgesX(qint64 x);
    void alignLayerLeftEdgesToCanvas() { alignLayerLeftEdgesX(0); }
    void alignLayerLeftEdges();
    void alignLayerRightEdgesX(qint64 x);
    void alignLayerRightEdgesToCanvas() { alignLayerRightEdgesX(qint64(canvasSize_.width())); }
    void alignLayerRightEdges();
    void alignLayerTopEdgesY(qint64 y);
    void alignLayerTopEdgesToCanvas() { alignLayerTopEdgesY(qint64(canvasSize_.height())); }
    void alignLayerTopEdges();
    void alignLayerBottomEdgesY(qint64 y);
    void alignLayerBottomEdgesToCanvas() { alignLayerBottomEdgesY(0); }
    void alignLayerBottomEdges();
    void alignLayerHorizontalCenters();
    void alignLayerVerticalCenters();
    // Centres evenly spaced between the outer two; with fewer than three layers the canvas corners
    // stand in as the outer two ("Less than three layers selected, using canvas bounds").
    void alignLayerHorizontalDistributeCenter();
    void alignLayerVerticalDistributeCenter();

    // ---- Menu validation and document actions (GVDocument+MenuValidation.cpp, +MenuActions.cpp,
    // +Printing.cpp, +Restoration.cpp) ----
    // Enables (and titles or checks) the item of an action the document knows; any other action is
    // enabled when the document performs it.
    bool validateMenuItem(ns::MenuItem *item);
    // Whether the document validates the action itself, and whether it performs it.
    static bool validatesMenuAction(const QString &action);
    static bool performsMenuAction(const QString &action);
    // Performs one of the document's menu commands (the sender's tag and state where they matter);
    // false for an action the document does not perform.
    bool performMenuAction(const QString &action, ns::MenuItem *sender = nullptr);
    // The layer validation talks about: the layers list's clicked row, else the current layer.
    std::shared_ptr<GVLayer> menuTargetLayer();
    // The canvas view as the commands see it (defaults without a canvas).
    std::shared_ptr<GVDocumentViewState> viewState() const;
    // Draw mode 0 → 2 → 1 → 0, then everything redraws and the window names the mode.
    void toggleViewShapeOutlines();
    void toggleMarchingAntsSelection();
    void toggleLayerStylesVisibleAction();
    void commitAllLayerStylesAction();
    void showLevels();
    void showCurves();
    void adjustColorsAction();
    void performAutoLevels();
    // One undo step "Auto Enhance Layer" on the current bitmap layer.
    void autoEnhanceLayerAction();
    // Straightens the current bitmap layer's horizon; "Nothing found to auto-level." without one.
    void autoLevelLayerAction();
    void newLayerFromCameraAction();
    void showColorProfileSheetAction();
    void fillAction();
    void openNewViewAction();
    void openAddLayerAction();
    // The chosen files as new layers, in order; answers the last layer made.
    std::shared_ptr<GVLayer> addLayersWithImagePaths(const QStringList &paths);
    // A bitmap layer of the image file above the current layer ("Add Layer"); none when unreadable.
    std::shared_ptr<GVLayer> addLayerWithImagePath(const QString &path);
    void immediateSave();
    // "<GVDocument p="0x…" name="file.orvia" sessionUUID="…">".
    QString description() const;
    void printLayerTree();
    void removeTemporaryDataForKey(const QString &key) { tempDataDict_.remove(key); }
    const GVPrintInfo &printInfo() const;
    // Undoable ("Change Print Info").
    void setPrintInfo(const GVPrintInfo &info);
    // The operation printing the document's picture; none (and an error of domain "Orvia", code 3)
    // when the resolution is unusable or the picture cannot be made or read.
    std::unique_ptr<GVPrintOperation> printOperationWithSettings(const QVariantMap &settings,
                                                                 ns::Error *error = nullptr);
    void printDocument();
    // Window restoration: "lastScale", "rulersVisible", "visibleRect", "shouldKeepScaleToFit"; empty
    // for a document without a file that does not autosave in place.
    QVariantMap encodeRestorableState() const;
    void restoreState(const QVariantMap &state);
    bool restoredScale() const { return restoredScale_; }

    GVDocument(const GVDocument &) = delete;
    GVDocument &operator=(const GVDocument &) = delete;

protected:
    GVDocument();
    // The initialiser's steps after the object exists (the base group needs the shared pointer).
    void init();

private:
    void setupUndoDatabase();
    // Layer arrangement (GVDocument+Arrangement.cpp): an undo step that lets the palette select the layer
    // again; the item of the layers list's first selected row; a move out of the layer's group into
    // another at an index, through addAndSelectLayer.
    void registerUndoSelectingLayer(const std::shared_ptr<GVLayer> &layer);
    std::shared_ptr<GVLayer> firstSelectedRowLayer(int *row = nullptr) const;
    // Alignment (GVDocument+Align.cpp): the layers acted on, or none when an unlock was declined.
    std::optional<std::vector<std::shared_ptr<GVLayer>>> layersToAlign();
    void alignCenters(bool horizontal);
    void distributeCenters(bool horizontal);
    void moveLayerTo(const std::shared_ptr<GVLayer> &layer, const std::shared_ptr<GVGroupLayer> &group,
                     size_t index);
    // Adds the guide at a place in the list (undoing a removal); addGuide appends.
    void insertGuide(const std::shared_ptr<GVCanvasGuide> &guide, size_t index);
    void undoManagerWillCloseGroup();

    QStringList layersToDeleteOnDatabaseSave_;
    QSizeF canvasSize_;
    bool shownFormatLayerProblemError_ = false;
    bool toldLayerCouldNotBeRead_ = false;
    bool toldLayerPixelDataWasShort_ = false;
    double saveBusyTimeout_ = 5.0;
    bool toldTreeWasRepaired_ = false;
    std::unique_ptr<QTimer> undoWriteTimer_;
    std::shared_ptr<KLDatabase> storeDb_;
    bool showsGrid_ = false;
    bool gridDrawsDots_ = false;
    bool scalesGrid_ = true;
    bool showGuides_ = true;
    bool lockGuides_ = false;
    bool snapsToGrid_ = false;
    bool snapsToGuides_ = false;
    bool snapsToCanvasBounds_ = false;
    bool snapsToLayerBounds_ = false;
    bool snapsToShapes_ = false;
    bool snapsToSelection_ = false;
    bool snapsToCanvasRulers_ = false;
    bool disableSnapping_ = false;
    bool enableExtendedDynamicRange_ = false;
    int bitDepthMode_ = 0;
    int gridBlendMode_ = 0;
    qint64 gridSpacing_ = 20;
    std::optional<QColor> gridColor_;
    QSizeF dpi_{72, 72};
    cg::ColorSpaceRef colorSpace_;
    cg::ColorSpaceRef originalColorProfile_;
    QString workingColorSpaceName_;
    bool isSqliteStore_ = false;
    bool loadedOrviaLegacyFormat_ = false;
    bool vacuumNextSave_ = true;
    // Rows decoded ahead while a file is read: layer identifier → image of its first row.
    std::map<QString, cg::ImageRef> decodedRows_;
    NativeFileTimings nativeFileTimings_;
    QStringList lastSelectedLayerIds_;
    std::shared_ptr<GVGroupLayer> baseGroup_;
    quint64 orviaFileFormatVersion_ = 0;
    bool hasHadSuccessfulSave_ = false;
    std::shared_ptr<ns::SerialQueue> undoWriteQueue_;
    QVariantMap exifDictionary_;
    QVariantMap previewColorProfileChanges_;
    bool isClosing_ = false;
    bool isOpening_ = true;
    bool saveLayerCompositeImage_ = false;
    int drawMode_ = 0;
    QString sessionUUID_;
    QString proposedSaveFileName_;
    QUrl proposedSaveDirectoryURL_;
    QUrl lastExportedDirectoryURL_;
    QString proposedSaveUTI_;
    std::shared_ptr<SaveOptionsController> currentSaveController_;
    // The accessory's options of the Save As being written (the panel has gone by then).
    std::optional<QVariantMap> saveOptionsInUse_;
    QString lastFileTypeFromSaveController_;
    QStringList sharedFiles_;
    QString smartExportFolder_;
    std::shared_ptr<GVDataMergeControllerInterface> dataMergeController_;
    // A CSV reference read from the file while no controller could be made; written back on save.
    QByteArray pendingDataMergeURLData_;
    bool smartExportFolderConfirmed_ = false;
    std::shared_ptr<GVPSDDocumentRecord> layeredPSDDocument(ns::Error *error);
    QString undoActionName_;
    qint64 majorVersionOfOrviaFileUgradedFrom_ = 0;
    quint64 currentSavingOperationTypeKL_ = ~quint64(0);
    QString theUndoPackage_;
    QVariantMap tempDataDict_;
    std::weak_ptr<GVCanvasInterface> canvas_;
    std::weak_ptr<GVWindowControllerInterface> windowController_;
    // The window controller the factory made for this document; dropped when the document closes.
    std::shared_ptr<GVWindowControllerInterface> ownedWindowController_;
    ns::ObserverToken undoGroupObserver_;

    // Native file state (GVDocument+Native*.cpp).
    bool adoptContentsOf(GVDocument &other);
    bool writeTreeToDatabase(KLDatabase &database);
    bool readTreeFromDatabase(KLDatabase &database, ns::Error *error);
    // Tells the user once that reading moved layers whose place in the tree was broken.
    void treeWasRepaired(int repairedRows);
    std::vector<std::shared_ptr<GVCanvasGuide>> guides_;
    bool useIOSurface_ = false;
    mutable ci::CIContextPtr mtlContext_;
    mutable ci::CIImagePtr emptyBaseImage_;
    std::vector<QPointer<QObject>> autoCloseSheetWindows_;
    // Menu actions and printing.
    bool restoredScale_ = false;
    std::shared_ptr<GVPrintInfo> printInfo_;
};
