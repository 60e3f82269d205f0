// The canvas as a drop target: colours fill the current bitmap layer's selection, gradients are drawn
// across it, image files become layers (brush sets open instead), and images and layers dragged from
// elsewhere become a layer directly above the current one. Promised files and the old picture type
// have no counterpart here and are left out of the orders.
#include "canvas/GVCanvas.h"
#include "canvas/GVCanvasWindowInterface.h"
#include "document/GVDocument.h"
#include "document/GVDocumentController.h"
#include "filters/GVGradientConfig.h"
#include "layers/GVBitmapLayer.h"
#include "layers/GVGroupLayer.h"
#include "layers/GVSelectionMask.h"
#include "ns/Pasteboard.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <cmath>

namespace {

const QString kColorType = QStringLiteral("com.apple.cocoa.pasteboard.color");
const QString kFileURLType = QStringLiteral("public.file-url");
const QString kTIFFType = QStringLiteral("public.tiff");
const QString kSessionIdsType = QStringLiteral("com.kestrelloom.orvia.sessionids");
const QString kShapeLayerType = QStringLiteral("GVShapeLayer");
// TIFF is listed here as well as on its own in the drop order. The second mention does no harm
// there, because the earlier position decides.
const QStringList kImageTypes = {QStringLiteral("public.png"), QStringLiteral("public.jpeg"), kTIFFType,
                                 QStringLiteral("org.webmproject.webp"),
                                 QStringLiteral("com.compuserve.gif")};

// Floor rounds towards negative infinity, so (-0.5, 3.7) becomes (-1, 3). A point just left of or
// above the canvas therefore stays outside it instead of slipping onto pixel 0.
QPointF floored(QPointF p) {
    return QPointF(std::floor(p.x()), std::floor(p.y()));
}

} // namespace

// One set of hooks serves every canvas in the process. It is built on the first call and returned
// by mutable reference, so callers can install their own functions. Only openDocument is filled in
// here, which is why the code below tests each hook before calling it.
GVCanvas::DropHooks &GVCanvas::dropHooks() {
    static DropHooks hooks = [] {
        DropHooks made;
        made.openDocument = [](const QString &path) {
            GVDocumentController::gvshared().klOpenDocAtURL(path);
        };
        return made;
    }();
    return hooks;
}

// Qt delivers drag events only to widgets that accept drops. Nothing is filtered by type here;
// dragOperationForPasteboard does that for each event.
void GVCanvas::registerForDraggedTypes() {
    setAcceptDrops(true);
}

// The order matters when a drag offers several types: one with both a colour and a file URL counts
// as a colour. Image types are missing on purpose of the lookup's caller, which checks them
// separately as a fallback.
QString GVCanvas::firstDragType(const ns::Pasteboard &pasteboard) {
    return pasteboard.availableTypeFromArray(
        {kColorType, kFileURLType, GVLayerSessionIdPasteboardTypeUTI, kSessionIdsType, kUTTypeOrviaGradient});
}

// This order differs from the one used while dragging. Layer ids come first, so a layer that also
// carries picture data is still handled as a layer, and a file URL beats PNG or JPEG data offered
// beside it.
QString GVCanvas::firstDropType(const ns::Pasteboard &pasteboard) {
    QStringList order = {GVLayerSessionIdPasteboardTypeUTI,
                         kShapeLayerType,
                         kColorType,
                         kSessionIdsType,
                         kFileURLType,
                         kTIFFType,
                         kUTTypeOrviaGradient};
    order += kImageTypes;
    return pasteboard.availableTypeFromArray(order);
}

// Answers whether a drop at this point would be taken, without changing anything. Colours and
// gradients need a target, either a current bitmap layer or a graphic under the point, while files
// and layers are taken anywhere on the canvas.
bool GVCanvas::dragOperationForPasteboard(const ns::Pasteboard &pasteboard, QPointF canvasPoint) const {
    const QString type = firstDragType(pasteboard);
    if (type == kColorType || type == kUTTypeOrviaGradient) {
        const auto document = this->document();
        const auto layer = document ? document->currentLayer() : nullptr;
        if (layer && layer->isBitmap()) return true;
        if (dropHooks().graphicUnderPoint &&
            dropHooks().graphicUnderPoint(const_cast<GVCanvas *>(this), floored(canvasPoint)))
            return true;
    } else if (type == kFileURLType || type == GVLayerSessionIdPasteboardTypeUTI || type == kSessionIdsType) {
        return true;
    }
    // Also reached by a colour or gradient that found no target, so such a drag is still accepted
    // if it offers one of the image types.
    return !pasteboard.availableTypeFromArray(kImageTypes).isEmpty();
}

// Carries out the drop. The first matching type alone picks the branch, and fromLayer tells that
// the drag came from an item view, which changes how an inserted image is placed.
void GVCanvas::concludeDrop(const ns::Pasteboard &pasteboard, QPointF canvasPoint, bool fromLayer) {
    const auto document = this->document();
    if (!document) return;
    const QString type = firstDropType(pasteboard);
    if (type.isEmpty()) return;
    const QPointF point = floored(canvasPoint);
    // Colours and gradients keep the selection because a fill is confined to it. Any other drop
    // brings in new content, so the selection is cleared before a layer is added.
    if (type != kColorType && type != kUTTypeOrviaGradient && hasSelection())
        if (const auto mask = selectionMaskLayerIfExists()) {
            mask->clearSelection();
            setHasSelection(false);
        }
    const auto current = document->currentLayer();
    // The cast gives null both when there is no current layer and when it is of another kind, so
    // the later tests of bitmap cover both cases.
    auto bitmap = std::dynamic_pointer_cast<GVBitmapLayer>(current);
    // The shape graphic under the point takes colours and gradients (not on a locked layer whose
    // unlocking is declined).
    std::shared_ptr<void> graphic;
    if ((type == kColorType || type == kUTTypeOrviaGradient) && dropHooks().graphicUnderPoint)
        graphic = dropHooks().graphicUnderPoint(this, point);
    if (graphic && current && current->checkIfLockedAndStopIfUnlockDeclined()) graphic.reset();

    if (type == kColorType) {
        // Missing or unusable colour data ends up as an invalid QColor, which the isValid tests
        // below turn into a drop without effect.
        const QVariant value = pasteboard.mimeData() ? pasteboard.mimeData()->colorData() : QVariant();
        const QColor color = value.value<QColor>();
        if (graphic && color.isValid() && dropHooks().setGraphicColor) {
            // The active colour well decides whether the stroke or the fill is set, and the undo
            // name follows the same choice. Without the hook the fill is used.
            const bool stroke = dropHooks().strokeIsActiveColorWell && dropHooks().strokeIsActiveColorWell();
            dropHooks().setGraphicColor(graphic, color, stroke);
            document->setUndoActionName(stroke ? tr("Set Stroke Color") : tr("Set Fill Color"));
            update();
            return;
        }
        if (!bitmap || !color.isValid()) return;
        bitmap->fillSelectionWithColor(color);
        document->setUndoActionName(tr("Layer Fill"));
    } else if (type == kUTTypeOrviaGradient) {
        // Data that is not a map becomes an empty one. A missing gradientType then reads as 0 and
        // takes the first branch.
        const QVariantMap gradient = pasteboard.propertyListForType(kUTTypeOrviaGradient).toMap();
        if (graphic && dropHooks().setGraphicGradient && dropHooks().graphicBounds) {
            // The points are relative to the graphic's own bounds, not to the canvas. For a
            // graphic of 200 by 100, type 0 runs from (0, 0) to (200, 0); other types get (100,
            // 50) for both points and 100 as the last value.
            const QRectF bounds = dropHooks().graphicBounds(graphic);
            const double w = bounds.width(), h = bounds.height();
            if (gradient.value(QStringLiteral("gradientType")).toInt() == 0)
                dropHooks().setGraphicGradient(graphic, gradient, QPointF(0, 0), QPointF(w, 0), 0);
            else
                dropHooks().setGraphicGradient(graphic, gradient, QPointF(w / 2, h / 2),
                                               QPointF(w / 2, h / 2), w / 2);
            update();
            return;
        }
        if (!bitmap || !dropHooks().drawGradient) return;
        // On a canvas of 801 by 601 the middle is 300, so type 0 runs from (0, 300) to (801, 300).
        // Other types start at the centre (400, 300), end at (0, 300) and pass 400 as the last
        // value.
        const QRectF bounds = document->canvasBounds();
        const double middle = std::floor(bounds.height() / 2);
        if (gradient.value(QStringLiteral("gradientType")).toInt() == 0) {
            dropHooks().drawGradient(this, gradient, QPointF(0, middle), QPointF(bounds.width(), middle), 0);
        } else {
            const QPointF centre(std::floor(bounds.width() / 2), middle);
            dropHooks().drawGradient(this, gradient, centre, QPointF(0, middle),
                                     std::floor(bounds.width() / 2));
        }
    } else if (type == kFileURLType) {
        const QList<QUrl> urls = pasteboard.mimeData() ? pasteboard.mimeData()->urls() : QList<QUrl>();
        std::shared_ptr<GVBitmapLayer> last;
        for (const QUrl &url : urls) {
            if (!url.isLocalFile()) continue;
            // For "/sets/Ink.ABR" the last section is "ABR", which matches. Without a dot, section
            // returns the whole string, hence the extra test that the path contains one.
            const QString path = url.toLocalFile();
            // Brush sets open as documents: the extension "abr" in any case.
            if (path.section(QLatin1Char('.'), -1).compare(QLatin1String("abr"), Qt::CaseInsensitive) == 0 &&
                path.contains(QLatin1Char('.'))) {
                if (dropHooks().openDocument) dropHooks().openDocument(path);
                continue;
            }
            // The size is read again for each file, so several files are added one after another
            // at the end of the base group, in the order of their URLs.
            const auto base = document->baseGroup();
            if (auto layer = base->insertLayerWithImagePath(path, base->layers().size())) last = layer;
        }
        // Only the last layer that was really inserted is selected. If no file gave a layer, the
        // selection of layers stays as it was.
        if (last) document->setSelectedLayerId(last->layerId());
    } else if (type == kShapeLayerType) {
        // A new shape layer with the dragged graphics, selected.
        if (!window_) return;
        if (auto layer = window_->addNewShapeLayer()) {
            if (dropHooks().pasteGraphics) dropHooks().pasteGraphics(layer, pasteboard);
            window_->selectLayer(layer);
        }
    } else {
        std::shared_ptr<GVGroupLayer> group = current ? current->parentGroup() : document->baseGroup();
        if (!group) group = document->baseGroup();
        // The end of the group is the default and holds when there is no current layer. Otherwise
        // the index is one past the current layer: at position 1 of 3 it becomes 2.
        size_t index = group->layers().size();
        for (size_t i = 0; current && i < group->layers().size(); ++i)
            if (group->layers()[i] == current) index = i + 1;
        if (auto layer = group->insertImageFromPasteboard(pasteboard, index, point, !fromLayer)) {
            // Image data is placed with its corner on the point: centre it when asked.
            if (!fromLayer && type != GVLayerSessionIdPasteboardTypeUTI && type != kSessionIdsType) {
                // A frame of 101 by 60 with its corner at (200, 100) moves by (-50, -30) to (150,
                // 70). Flooring keeps the offset whole. A layer whose corner is not on the point
                // was placed some other way and is left there.
                const QRectF frame = layer->opaqueFrame();
                if (frame.topLeft() == point)
                    layer->moveByOffset(
                        -QPointF(std::floor(frame.width() / 2), std::floor(frame.height() / 2)));
            }
            document->setSelectedLayerId(layer->layerId());
        }
    }
    update();
}

// The event's data is wrapped in a pasteboard of its own, so the same type lookup serves drags and
// drops.
void GVCanvas::dragEnterEvent(QDragEnterEvent *event) {
    auto pasteboard = ns::Pasteboard::pasteboardWithUniqueName();
    pasteboard->setMimeData(event->mimeData());
    const QPointF point = translateViewPointToCanvasf(viewPointFromWidgetPoint(event->position()));
    if (dragOperationForPasteboard(*pasteboard, point)) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

// The answer is worked out afresh on each move, because a colour may be over a graphic at one
// point and over nothing at the next.
void GVCanvas::dragMoveEvent(QDragMoveEvent *event) {
    dragEnterEvent(static_cast<QDragEnterEvent *>(event));
}

void GVCanvas::dropEvent(QDropEvent *event) {
    auto pasteboard = ns::Pasteboard::pasteboardWithUniqueName();
    pasteboard->setMimeData(event->mimeData());
    // A layer dragged from a layers list lands where its image was released.
    const bool fromLayer = event->source() && event->source()->inherits("QAbstractItemView");
    const QPointF point = translateViewPointToCanvasf(viewPointFromWidgetPoint(event->position()));
    // Reporting a copy tells the source that its data was not moved away, so it has no reason to
    // delete the original.
    event->setDropAction(Qt::CopyAction);
    event->accept();
    concludeDrop(*pasteboard, point, fromLayer);
}
