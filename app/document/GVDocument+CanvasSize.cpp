// The document's control of the canvas rectangle: the canvas size around nine anchors (layers,
// selection and guides follow; the new margins of the bottom layer may be filled), cropping, the
// entry points of the crop tools, growing the canvas to the layers, and the four trims. Each size
// change registers its own undo step, and the layers and guides register theirs, so one undo puts
// everything back. A refused command (a size that rounds to the current one, an empty crop) changes
// nothing.

#include "document/GVDocument.h"
#include "document/GVDocumentScriptingServices.h"

#include "document/GVCanvasGuide.h"
#include "document/GVUndoManager.h"
#include "document/GVWindowControllerInterface.h"
#include "filters/GVDestinationOutFilter.h"
#include "foundation/GVAlertPanels.h"
#include "foundation/GVGeometry.h"
#include "foundation/GVLog.h"
#include "foundation/GVPixelScan.h"
#include "foundation/GVTracour.h"
#include "foundation/KLLocalizedString.h"
#include "foundation/KLOpaqueInnerBounds.h"
#include "foundation/KLPixelTrim.h"
#include "layers/GVBitmapLayer.h"
#include "layers/GVBitmapLayerEditing.h"
#include "layers/GVGroupLayer.h"
#include "layers/GVLayerCanvasServices.h"
#include "layers/GVSelectionMask.h"
#include "ns/Geometry.h"
#include "ns/NotificationCenter.h"
#include "ns/UserDefaults.h"

#include <QWidget>

const QString GVDocumentDidChangeSizeNotification = QStringLiteral("GVDocumentDidChangeSizeNotification");
const QString GVCropActionEndedNotification = QStringLiteral("GVCropActionEndedNotification");
// Key in the options of setCanvasSize for a QColor. Without the key, or with an invalid colour,
// the new margins are not filled.
const QString GVCanvasResizeBottomLayerFillBackgroundColor =
    QStringLiteral("GVCanvasResizeBottomLayerFillBackgroundColor");

namespace {

// The hook lives inside the function and is built on first use, so installing it does not depend
// on the order in which static objects are set up.
GVDocument::DocumentSheetHook &resizeCanvasSheetHook() {
    static GVDocument::DocumentSheetHook hook;
    return hook;
}

// One flag for each thread: a script command running on one thread does not silence the alerts of
// another.
thread_local bool inScriptCommandFlag = false;

GVLayerCanvasServices *servicesOf(const GVDocument &document) {
    return dynamic_cast<GVLayerCanvasServices *>(document.canvas().get());
}

// Compares all four numbers, unlike QRectF::isNull(), which looks at the size only. A rectangle at
// (5, 5) without any size is not zero here.
bool isZero(const QRectF &rect) {
    return rect.x() == 0 && rect.y() == 0 && rect.width() == 0 && rect.height() == 0;
}

QString sizeText(QSizeF size) {
    return QStringLiteral("{%1, %2}").arg(size.width()).arg(size.height());
}

QString rectText(const QRectF &rect) {
    return QStringLiteral("{{%1, %2}, {%3, %4}}")
        .arg(rect.x())
        .arg(rect.y())
        .arg(rect.width())
        .arg(rect.height());
}

} // namespace

// ---- Canvas size ---------------------------------------------------------------------------------

QPointF GVDocument::layerShiftForAnchor(int anchor, qint64 dw, qint64 dh) {
    // Halves truncate toward zero, as integer division does.
    const qint64 hw = dw / 2, hh = dh / 2;
    // Across, anchors 1, 4 and 6 move nothing, 2, 0, 10 and 7 half the width change, 3, 5 and 8
    // all of it. Down the list, 1 to 3 take the whole height change, 4, 0, 10 and 5 half, 6 to 8
    // none. Going from 100 by 100 to 110 by 120, anchor 3 gives (10, 20) and anchor 5 gives (10,
    // 10). An odd change of 5 halves to 2, and -5 to -2.
    switch (anchor) {
    case 1:
        return QPointF(0, double(dh));
    case 2:
        return QPointF(double(hw), double(dh));
    case 3:
        return QPointF(double(dw), double(dh));
    case 4:
        return QPointF(0, double(hh));
    case 0:
    case 10:
        return QPointF(double(hw), double(hh));
    case 5:
        return QPointF(double(dw), double(hh));
    case 6:
        return QPointF(0, 0);
    case 7:
        return QPointF(double(hw), 0);
    case 8:
        return QPointF(double(dw), 0);
    default:
        return QPointF(0, 0);
    }
}

void GVDocument::setCanvasSize(QSizeF requested, int anchor, bool shouldMoveGuides,
                               const QVariantMap &options) {
    const QSizeF size = GVNearByIntSize(requested);
    if (size == canvasSize_) return;
    trace(QStringLiteral("setCanvasSize:%1 withAnchor:%2").arg(sizeText(size)).arg(anchor));
    if (size.width() < 1 || size.height() < 1) return;

    const QSizeF oldSize = canvasSize_;
    // Shrinking gives negative changes, so the contents move the other way: from 800 by 600 to 700
    // by 650 with anchor 2 the shift is (-50, 50).
    const qint64 dw = qint64(size.width() - oldSize.width());
    const qint64 dh = qint64(size.height() - oldSize.height());
    const QPointF shift = layerShiftForAnchor(anchor, dw, dh);

    GVUndoManager *undo = gvUndoManager();
    if (undo) {
        // The step runs this same method with the old size, and by doing so registers the opposite
        // step for redo. It passes no fill colour, so undo and redo do not paint margins again.
        undo->registerUndoWithTarget(sharedDocument(),
                                     [oldSize, anchor, shouldMoveGuides](GVDocument &document) {
                                         document.setCanvasSize(oldSize, anchor, shouldMoveGuides);
                                     });
        setUndoActionName(KLLocalizedString("Canvas Resize"));
    }
    GVLayerCanvasServices *services = servicesOf(*this);
    const bool replaying = undo && (undo->isUndoing() || undo->isRedoing());
    // A negative anchor changes the rectangle and leaves layers, selection and guides at their
    // coordinates.
    if (anchor >= 0 && !shift.isNull() && !replaying) {
        // On undo and redo the layers' and guides' own steps put them back.
        baseGroup_->offsetLayersByPoint(shift);
        // The selection follows through its draw delta; its mask pixels are not redrawn here.
        if (services && services->hasSelection())
            if (auto mask = services->selectionMaskLayerIfExists())
                mask->setDrawDelta(mask->drawDelta() + shift);
        if (shouldMoveGuides) {
            // A vertical guide is placed by its x and a horizontal one by its y, so each takes
            // just that part of the shift.
            for (const auto &guide : guides_)
                guide->setLocation(guide->location() + qint64(guide->isVertical() ? shift.x() : shift.y()));
            if (services) services->rulerOffsetBy(shift);
        }
    }
    // This overload takes the size alone and does not come back here. From this point canvasSize_
    // is the new size, which is why the fill below works with the saved oldSize.
    setCanvasSize(size);

    const QColor fill = options.value(GVCanvasResizeBottomLayerFillBackgroundColor).value<QColor>();
    if (fill.isValid() && !baseGroup_->layers().empty())
        if (auto bottom = std::dynamic_pointer_cast<GVBitmapLayer>(baseGroup_->layers().front());
            bottom && !bottom->isMask()) {
            // The layer's pending offset is settled first, because the margins are built in canvas
            // coordinates and have to line up with its image.
            bottom->commitDelta();
            const QColor rgb = fill.toRgb();
            const ci::CIImagePtr colour =
                ci::CIImage::imageWithColor(ci::CIColor(rgb.redF(), rgb.greenF(), rgb.blueF(), rgb.alphaF()))
                    ->imageByCroppingToRect(bottom->unionWithCanvasFrame());
            // Where the old canvas now lies the colour is cut away: it shows in the new margins only.
            const QRectF oldCanvas(shift.x(), shift.y(), oldSize.width(), oldSize.height());
            // Destination-out keeps the background image only where the input image is
            // transparent. For a canvas 100 wide grown to 140 around the centre, the shift is 20,
            // so the cut covers x from 20 to 120 and the colour stays in 0 to 20 and 120 to 140.
            auto cut = GVDestinationOutFilter::filterWithName();
            cut->setValue(QVariant::fromValue(colour), ci::kCIInputBackgroundImageKey);
            cut->setValue(
                QVariant::fromValue(
                    ci::CIImage::imageWithColor(ci::CIColor(0, 0, 0, 1))->imageByCroppingToRect(oldCanvas)),
                ci::kCIInputImageKey);
            ci::CIImagePtr margins = cut->outputImage();
            if (margins) {
                bitmap_editing::DocumentContextScope scope(sharedDocument());
                const ci::CIImagePtr own = bottom->CIImage();
                // The layer's own pixels lie over the margins, so anything it already had outside
                // the old canvas stays visible. A layer without an image receives the margins
                // alone.
                bottom->setCIImage(own ? own->imageByCompositingOverImage(margins) : margins);
            }
        }

    // From here on the steps also run during undo and redo, where the shift was skipped: canvas,
    // size label and layers must still learn of the new size.
    if (services) services->canvasDidResize();
    if (auto controller = windowController()) controller->updateCanvasSizeLabel();
    setVacuumNextSave(true);
    ns::NotificationCenter::defaultCenter().postNotificationName(GVDocumentDidChangeSizeNotification, this);
    for (const auto &layer : baseGroup_->allLayers())
        layer->didChange();
}

// An empty hook takes the sheet away again; resizeCanvas() then only logs.
void GVDocument::setResizeCanvasSheetHook(DocumentSheetHook hook) {
    resizeCanvasSheetHook() = std::move(hook);
}

void GVDocument::resizeCanvas() {
    // An accessory still being edited is committed first, so the sheet starts from the canvas as
    // it will stand.
    askCanvasToCommitCurrentAccessory();
    if (resizeCanvasSheetHook())
        resizeCanvasSheetHook()(*this);
    else
        GVLog(QStringLiteral("The canvas size sheet is not available."));
}

// Anchor 6 shifts nothing, so the layers move only if changeDrawDelta asks for it, and then by the
// whole height change: 50 when going from 600 to 650. Guides and selection stay put. The old
// height has to be read before the size is set.
void GVDocument::resizeDocumentToSize(QSizeF size, bool changeDrawDelta) {
    const double oldHeight = canvasSize_.height();
    setCanvasSize(size, 6);
    if (changeDrawDelta)
        baseGroup_->offsetLayersByPoint(QPointF(0, double(qint64(size.height())) - oldHeight));
    baseGroup_->canvasDidResize();
    if (auto controller = windowController()) controller->updateCanvasSizeLabel();
    setVacuumNextSave(true);
}

// ---- Crop ----------------------------------------------------------------------------------------

void GVDocument::cropToRect(const QRectF &requested) {
    const QRectF rect = GVIntegralRect(requested);
    trace(QStringLiteral("cropToRect:%1").arg(rectText(rect)));
    // Tested before the first change, so a refused crop leaves guides, selection and layers as
    // they were.
    if (rect.width() < 1 || rect.height() < 1) {
        GVLog(QStringLiteral("Invalid crop rect: %1").arg(rectText(rect)));
        beep();
        return;
    }
    // The crop's origin becomes the canvas origin, so guides move back by it: with a crop at x 30,
    // a vertical guide at 100 goes to 70. The resize below uses anchor 6 and would not move them.
    for (const auto &guide : guides_)
        guide->setLocation(guide->location() - qint64(guide->isVertical() ? rect.x() : rect.y()));
    GVLayerCanvasServices *services = servicesOf(*this);
    if (services && services->hasSelection()) services->clearSelection();
    if (GVUndoManager *undo = gvUndoManager()) undo->setActionIsDiscardable(false);
    // The layers are cropped while the rectangle still refers to the old canvas, so this must come
    // before the resize.
    baseGroup_->cropToRect(rect);
    if (services)
        if (auto mask = services->selectionMaskLayerIfExists()) mask->cropToRect(rect);
    // Anchor 6 adds no second shift to what was just cropped. When the rectangle has the size of
    // the canvas this call returns at once, yet the layers have been cropped all the same;
    // trimToEdges() relies on that.
    setCanvasSize(rect.size(), 6);
    setVacuumNextSave(true);
    // Set after the resize, which has named the action "Canvas Resize".
    setUndoActionName(KLLocalizedString("Crop"));
    ns::NotificationCenter::defaultCenter().postNotificationName(GVCropActionEndedNotification, this);
    if (auto controller = windowController()) controller->documentUpdate();
}

void GVDocument::cropImage() {
    if (auto controller = windowController()) controller->showWindow();
    GVLayerCanvasServices *services = servicesOf(*this);
    if (!services) return;
    const bool crop = services->accessoryIsCrop();
    if (!services->hasSelection() && !crop) return;
    QRectF rect = crop ? services->cropAccessoryFrame() : QRectF();
    // Clipping to the canvas keeps a selection that hangs over the edge from enlarging the image.
    // The bounds are read here because cropToRect() clears the selection.
    if (isZero(rect)) rect = services->selectionBounds().intersected(canvasBounds());
    if (crop) {
        services->commitCropAccessory();
    } else {
        cropToRect(rect);
        ns::UserDefaults::standardUserDefaults().setObject(ns::stringFromRect(rect),
                                                           QStringLiteral("lastCropBounds"));
    }
    services->removeCropAccessory();
}

// The selection is dropped as the tool starts, so a caller that wants its bounds as the frame must
// read them first, as placeAutoCropOnCanvas() does.
void GVDocument::beginCroppingWithRect(const QRectF &rect) {
    GVLayerCanvasServices *services = servicesOf(*this);
    if (!services) return;
    if (services->hasSelection()) services->clearSelection();
    if (!services->beginCroppingWithFrame(rect)) GVLog(QStringLiteral("The crop tool is not available."));
}

QRectF GVDocument::defaultCropFrame(const QRectF &canvas) {
    // Taking 16.5 percent off each side leaves the middle 67 percent, then rounded outward to
    // whole pixels. On a 10 by 10 canvas the edges 1.65 and 8.35 become 1 and 9, a frame 8 wide.
    const double dx = canvas.width() * 0.165, dy = canvas.height() * 0.165;
    return QRectF(canvas.adjusted(dx, dy, -dx, -dy).toAlignedRect());
}

QRectF GVDocument::trimBounds() {
    const QRectF frame = baseGroup_->trimableFrameWithTolerance(0).intersected(canvasBounds());
    // An empty frame is turned into the all-zero rectangle because callers test with isZero(),
    // which an empty frame at another origin would not pass.
    return frame.isEmpty() ? QRectF() : frame;
}

void GVDocument::placeAutoCropOnCanvas(bool senderIsMenuItem) {
    GVLayerCanvasServices *services = servicesOf(*this);
    const bool selection = services && services->hasSelection();
    // The menu command crops to an existing selection at once, and any sender confirms a crop
    // already in progress. Otherwise the crop tool is only opened, with a frame to adjust.
    if ((senderIsMenuItem && selection) || (services && services->accessoryIsCrop())) return cropImage();
    QRectF frame;
    if (selection) {
        frame = services->selectionBounds();
    } else {
        frame = trimBounds();
        // A frame equal to the canvas would trim nothing, so the tool then starts from the default
        // inset frame.
        if (isZero(frame) || frame == canvasBounds() || frame.x() < 0 || frame.y() < 0)
            frame = defaultCropFrame(canvasBounds());
    }
    beginCroppingWithRect(frame);
    showCanvasNotification(QStringLiteral("Auto-Crop"), 0);
}

void GVDocument::perspectiveCropAction() {
    GVLayerCanvasServices *services = servicesOf(*this);
    if (!services) return;
    if (services->hasSelection()) services->clearSelection();
    if (!services->beginPerspectiveCropWithFrame(defaultCropFrame(canvasBounds())))
        GVLog(QStringLiteral("The perspective crop tool is not available."));
}

void GVDocument::beginSmartLayerExportSetupAction() {
    GVLayerCanvasServices *services = servicesOf(*this);
    if (!services) return;
    // The selection is cleared before the current layer is looked up, so it goes even when there
    // is no layer to set up.
    if (services->hasSelection()) services->clearSelection();
    auto layer = currentLayer();
    if (!layer) return;
    selectLayer(layer);
    // The layer is marked for export before the accessory loads its settings; other keys it already
    // holds (a name, a frame) stay.
    if (!layer->smartLayerExportSettings().contains(QStringLiteral("export"))) {
        QVariantMap settings = layer->smartLayerExportSettings();
        settings.insert(QStringLiteral("export"), 1);
        layer->setSmartLayerExportSettings(settings);
    }
    if (!services->beginSmartLayerExportSetupForLayer(layer))
        GVLog(QStringLiteral("The smart layer export tool is not available."));
}

// ---- Growing the canvas to the layers ------------------------------------------------------------

bool GVDocument::canExpandLayersOutRect(QRectF *rect) {
    // The rectangle is both input and output: the frames are joined to what the caller put in, so
    // starting from the canvas bounds it can only grow. On a 100 by 100 canvas, a 50 by 50 layer
    // at (-20, 10) makes it 120 by 100 at (-20, 0). With null only the answer is wanted.
    bitmap_editing::DocumentContextScope scope(sharedDocument());
    bool beyond = false;
    const QSizeF canvas = canvasSize_;
    for (const auto &layer : baseGroup_->layers()) {
        const QRectF frame = layer->expansionFrame();
        // Touching an edge is not beyond it; a frame has to cross one.
        if (frame.x() < 0 || frame.y() < 0 || frame.right() > canvas.width() ||
            frame.bottom() > canvas.height())
            beyond = true;
        if (rect) *rect = GVUnionRect(*rect, frame);
    }
    return beyond;
}

void GVDocument::expandCanvasToLayers() {
    QRectF rect = canvasBounds();
    if (!canExpandLayersOutRect(&rect)) return;
    setCanvasSize(rect.size(), 6);
    // The canvas grew from its origin, so the contents are moved until the leftmost and
    // lowest-valued edges land on zero. With the rectangle at (-20, 0) the offset is (20, 0),
    // applied alike to layers, style centres and selection so that they stay together.
    const QPointF offset = -rect.topLeft();
    baseGroup_->moveByOffset(offset);
    baseGroup_->moveStyleChainCentersByDeltaR(offset);
    if (GVLayerCanvasServices *services = servicesOf(*this); services && services->hasSelection())
        services->nudgeMarqueByDelta(offset);
}

// ---- Trims ---------------------------------------------------------------------------------------

void GVDocument::trimToTransparentEdges() {
    const QRectF frame = baseGroup_->opaqueFrame();
    if (isZero(frame)) return;
    cropToRect(frame);
}

void GVDocument::trimOutSelection() {
    GVLayerCanvasServices *services = servicesOf(*this);
    if (!services || !services->hasSelection()) return;
    const QRectF selection = services->selectionBounds();
    baseGroup_->trimOutFrame(selection);
    QRectF rect = canvasBounds();
    // A selection as wide as the canvas takes out a horizontal band, any other a vertical one.
    // From 800 by 600, a selection of 800 by 100 leaves 800 by 500, and one of 50 by 600 leaves
    // 750 by 600.
    if (selection.width() >= rect.width())
        rect.setHeight(rect.height() - selection.height());
    else
        rect.setWidth(rect.width() - selection.width());
    cropToRect(rect);
}

void GVDocument::trimToInnerOpaqueEdges() {
    const cg::BitmapContextRef context = newContextRefUsingVisibleLayers();
    if (!context) return;
    const QRectF opaque = GVOpaqueBoundsForBitmapContext2(context);
    QRectF inner;
    // The scan has to match the sample format of the bitmap: mode 1 uses the 16F variant, mode 2
    // the 32F one, and other modes the plain one. Each narrows the opaque bounds found above.
    switch (bitDepthMode()) {
    case 1:
        inner = KLOpaqueInnerBoundsForBitmapContext16F(context, opaque);
        break;
    case 2:
        inner = KLOpaqueInnerBoundsForBitmapContext32F(context, opaque);
        break;
    default:
        inner = KLOpaqueInnerBoundsForBitmapContext(context, opaque);
        break;
    }
    if (inner.width() <= 0 || inner.height() <= 0) return;
    cropToRect(inner);
}

void GVDocument::trimToEdges() {
    QRectF rect;
    // A single visible layer gives its trimmable frame without being rendered here. Otherwise the
    // visible layers are drawn together and trimmed against the pixel value found at the edge, or
    // a default value if there is none.
    if (baseGroup_->countOfVisibleLayers() == 1) {
        rect = trimBounds();
    } else {
        const cg::BitmapContextRef context = newContextRefUsingVisibleLayers();
        if (!context) return;
        const KLPixelValue edge = GVEdgePixelInBitmapContext(context).value_or(KLPixelValue());
        rect = GVTrimBoundsForBitmapContextUsingPixelBoundedByWH(
            context, edge, 0, size_t(canvasSize_.width()), size_t(canvasSize_.height()));
    }
    if (!isZero(rect) && rect != canvasBounds()) return cropToRect(rect);
    // Nothing can be trimmed inside the canvas, but some layer reaches past it. Cropping to the
    // canvas's own bounds cuts off that overhang and leaves the size alone.
    if (rect == canvasBounds() && canExpandLayersOutRect(nullptr)) {
        cropToRect(canvasBounds());
        showCanvasNotification(QStringLiteral("Layers trimmed to canvas bounds"), 2);
        return;
    }
    const auto &testContext = GVDocumentScriptingServices::shared().testContextIsCurrent;
    // Scripts and tests go on without the alert, since nobody may be there to answer it.
    if (inScriptCommand() || (testContext && testContext())) return;
    const QString message = KLLocalizedString("No Transparent Edges");
    const QString information = KLLocalizedString("There are no transparent edges in this image to trim to. "
                                                  "It is already fit and trim as much as it can be.");
    GVRunAlertPanel(message, information);
}

// A plain flag, not a count: setting it to false ends the state however often it was set to true.
void GVDocument::setInScriptCommand(bool flag) {
    inScriptCommandFlag = flag;
}

bool GVDocument::inScriptCommand() {
    return inScriptCommandFlag;
}

// ---- Sheets closed with the document -------------------------------------------------------------

void GVDocument::addAutoCloseSheetOnQuit(QWidget *window) {
    if (window) autoCloseSheetWindows_.emplace_back(window);
}

// canCloseDocument() calls this before it asks about saving, so the sheets are gone even if the
// user then cancels. Entries that no longer point to a widget are passed over, and the emptied
// list makes a second call do nothing.
void GVDocument::closeAutoCloseSheets() {
    for (const auto &window : autoCloseSheetWindows_)
        if (auto *widget = qobject_cast<QWidget *>(window.data())) widget->close();
    autoCloseSheetWindows_.clear();
}
