// Drag and drop in the layers list: rows dragged within the list move (Alt copies), rows from another
// document's list arrive as copies, a row dropped on a layer's row with Shift (or onto a layer that
// has a mask) becomes that layer's mask, image files and image data become new layers, and files
// dropped while no document is open are opened. A drop that changes nothing answers NO. Alt and
// Shift are read live, so they may change during the drag.

#include "window/GVLayersListController.h"

#include "document/GVDocument.h"
#include "document/GVDocumentController.h"
#include "document/GVLayerDragHandler.h"
#include "foundation/GVLog.h"
#include "foundation/KLEventAdditions.h"
#include "foundation/KLLocalizedString.h"
#include "layers/GVGroupLayer.h"
#include "layers/GVLayerCanvasServices.h"
#include "layers/GVMaskLayer.h"
#include "ns/Pasteboard.h"

#include <QDrag>
#include <QDragMoveEvent>
#include <QMimeData>
#include <QUrl>
#include <QUuid>

namespace {

// The single type is read as one string and the list type as an array of ids. mimeDataForLayers
// adds the list when more than one layer is dragged, so a one-layer drag is recognised by the
// single type.
const QString kSessionIdType = QStringLiteral("com.kestrelloom.orvia.sessionid");
const QString kSessionIdsType = QStringLiteral("com.kestrelloom.orvia.sessionids");

QString newLayerId() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

// Shows nothing when there is no document or when its canvas does not implement
// GVLayerCanvasServices, so callers need not check for either.
void showCanvasMessage(const std::shared_ptr<GVDocument> &doc, const QString &text) {
    if (!doc) return;
    if (auto *services = dynamic_cast<GVLayerCanvasServices *>(doc->canvas().get()))
        services->showNotificationWithString(text, 2);
}

// The pasteboard view of a drop's data.
std::unique_ptr<ns::Pasteboard, void (*)(ns::Pasteboard *)> pasteboardFor(const QMimeData *data) {
    // The drag pasteboard is one shared object, so the returned pointer carries a deleter that
    // does nothing: letting it go must not destroy the pasteboard. The data is set only when it
    // differs from what the pasteboard already holds, because validation asks for this view again
    // and again during a drag.
    auto &drag = ns::Pasteboard::dragPasteboard();
    if (data && data != drag.mimeData()) drag.setMimeData(data);
    return {&drag, [](ns::Pasteboard *) {}};
}

QStringList sessionIdsFrom(const ns::Pasteboard &pasteboard) {
    // The list wins over the single id. Reading the single id first would reduce a drag of three
    // layers to one. Empty ids are dropped, and an empty result means that the drop carries no
    // layers.
    QStringList ids;
    const QVariant list = pasteboard.propertyListForType(kSessionIdsType);
    for (const QVariant &each : list.toList())
        if (!each.toString().isEmpty()) ids.append(each.toString());
    if (ids.isEmpty()) {
        const QString one = pasteboard.stringForType(kSessionIdType);
        if (!one.isEmpty()) ids.append(one);
    }
    return ids;
}

bool offersFilesOrImages(const ns::Pasteboard &pasteboard) {
    return !pasteboard
                .availableTypeFromArray({QStringLiteral("public.file-url"), QStringLiteral("public.tiff"),
                                         QStringLiteral("public.png")})
                .isEmpty();
}

} // namespace

// ==== Model side ====

QStringList GVLayersListModel::mimeTypes() const {
    // The view compares a drag's formats with these before it asks canDropMimeData, so a kind of
    // data that acceptDrop should handle must be listed here too.
    return {ns::Pasteboard::mimeTypeForType(kSessionIdType), ns::Pasteboard::mimeTypeForType(kSessionIdsType),
            QStringLiteral("text/uri-list"), QStringLiteral("image/png"), QStringLiteral("image/tiff")};
}

QMimeData *GVLayersListModel::mimeData(const QModelIndexList &indexes) const {
    std::vector<std::shared_ptr<GVLayer>> layers;
    for (const QModelIndex &index : indexes)
        if (auto layer = layerForIndex(index)) layers.push_back(layer);
    return controller_->mimeDataForLayers(layers);
}

bool GVLayersListModel::canDropMimeData(const QMimeData *data, Qt::DropAction, int row, int,
                                        const QModelIndex &parent) const {
    // A drop on empty space has no parent layer; validateDrop and acceptDrop then both fall back
    // to the document's base group.
    return controller_->validateDrop(data, layerForIndex(parent), row) !=
           GVLayersListController::DropOperation::None;
}

bool GVLayersListModel::dropMimeData(const QMimeData *data, Qt::DropAction, int row, int,
                                     const QModelIndex &parent) {
    return controller_->acceptDrop(data, layerForIndex(parent), row);
}

// ==== Outline side ====

void GVLayersListOutlineView::startDrag(Qt::DropActions supportedActions) {
    // The base call runs the whole drag and returns after the drop or the cancel. The clean-up
    // below therefore comes after acceptDrop, which still needs the pasteboard contents and the
    // providers.
    QAbstractItemView::startDrag(supportedActions);
    dropIndicatorRect_ = {};
    if (controller_) controller_->draggingSessionEnded();
}

void GVLayersListOutlineView::dragMoveEvent(QDragMoveEvent *event) {
    // The base class goes first: it asks the model whether the drop is possible and works out
    // dropIndicatorPosition, and both are read below.
    QAbstractItemView::dragMoveEvent(event);
    // Where the drop would go: a line between rows, the row of a layer dropped onto, or nothing.
    const QRect previous = dropIndicatorRect_;
    // Cleared first, so that a refused position or the empty viewport leaves no indicator behind
    // from the previous move.
    dropIndicatorRect_ = {};
    if (event->isAccepted()) {
        const QRect rect = visualRect(indexAt(event->position().toPoint()));
        switch (dropIndicatorPosition()) {
        case AboveItem:
            // A height of 0 marks a line between rows, the full row rectangle a drop onto the row.
            // For a row at y 40 that is 42 high, the line above is at 40 and the line below at 81,
            // since bottom() is top + height - 1.
            dropIndicatorRect_ = QRect(rect.left(), rect.top(), rect.width(), 0);
            break;
        case BelowItem:
            dropIndicatorRect_ = QRect(rect.left(), rect.bottom(), rect.width(), 0);
            break;
        case OnItem:
            dropIndicatorRect_ = rect;
            break;
        case OnViewport:
            break;
        }
    }
    if (dropIndicatorRect_ != previous) viewport()->update();
    if (!event->isAccepted() || !controller_) return;
    // The copy or move follows Alt as it is now.
    event->setDropAction(KLEventAdditions::optionKeyDown() ? Qt::CopyAction : Qt::MoveAction);
}

// ==== Controller ====

QMimeData *
GVLayersListController::mimeDataForLayers(const std::vector<std::shared_ptr<GVLayer>> &layers) const {
    // With no data the view starts no drag at all. Otherwise the caller owns the returned object.
    if (layers.empty()) return nullptr;
    auto provider = GVLayerPromiseProvider::providerWithLayer(layers.front());
    QMimeData *data = provider ? provider->newMimeData() : new QMimeData;
    // The provider's private folder (the written PNG) lasts until the drag ends.
    if (provider) dragProviders_.push_back(provider);
    // The provider describes the first layer alone; for several layers the ids of all of them, the
    // first included, are added in the given order. The scratch pasteboard encodes the list the
    // way sessionIdsFrom decodes it, and its bytes are copied into the drag's data before it is
    // released.
    if (layers.size() > 1) {
        QVariantList ids;
        for (const auto &layer : layers)
            ids.append(layer->sessionId());
        auto scratch = ns::Pasteboard::pasteboardWithUniqueName();
        scratch->setPropertyList(ids, kSessionIdsType);
        const QString mime = ns::Pasteboard::mimeTypeForType(kSessionIdsType);
        if (const QMimeData *written = scratch->mimeData()) data->setData(mime, written->data(mime));
        scratch->releaseGlobally();
    }
    return data;
}

std::shared_ptr<GVLayer> GVLayersListController::layerForSessionId(const QString &sessionId) const {
    if (sessionId.isEmpty()) return nullptr;
    // The current document is searched before the others, so its layer is the one found if an id
    // occurs in more than one document. It may then appear twice in this local list, which costs a
    // second search but does not change the result.
    std::vector<std::shared_ptr<GVDocument>> documents = GVDocumentController::gvshared().documents();
    if (auto current = currentDocument()) documents.insert(documents.begin(), current);
    for (const auto &doc : documents)
        if (doc && doc->baseGroup())
            if (auto layer = doc->baseGroup()->layerForSessionId(sessionId)) return layer;
    return nullptr;
}

GVLayersListController::DropOperation
GVLayersListController::validateDrop(const QMimeData *data, const std::shared_ptr<GVLayer> &item, int) const {
    auto doc = currentDocument();
    // Without a document the data is not examined here; acceptDrop decides by whether it can open
    // a file.
    if (!doc) return DropOperation::Generic;
    auto pasteboard = pasteboardFor(data);
    const bool option = KLEventAdditions::optionKeyDown();
    std::shared_ptr<GVLayer> target = item ? item : std::static_pointer_cast<GVLayer>(doc->baseGroup());
    if (!target) return DropOperation::None;
    // A layer that is not a group cannot take children, so the one possible drop on it is as a
    // mask.
    if (!target->isGroup()) {
        if (target->mask() || KLEventAdditions::shiftKeyDown())
            return option ? DropOperation::Copy : DropOperation::Move;
        return DropOperation::None;
    }
    if (target->isLocked()) {
        showCanvasMessage(doc, KLLocalizedString("Layer “%@” is locked or in a locked group.")
                                   .replace(QLatin1String("%@"), target->layerName()));
        return DropOperation::None;
    }
    const QStringList ids = sessionIdsFrom(*pasteboard);
    // Layer ids take precedence over file or image data in the same drag. One unsuitable layer
    // refuses the whole drop here, whereas acceptDrop passes over it and goes on with the rest.
    if (!ids.isEmpty()) {
        auto group = target->asGroup();
        for (const QString &id : ids) {
            auto dragged = layerForSessionId(id);
            if (!dragged) continue;
            // A group must not land in itself or in a group somewhere inside it, as the layer tree
            // would then contain a loop.
            if (dragged->layerId() == target->layerId()) return DropOperation::None;
            if (auto draggedGroup = dragged->asGroup();
                draggedGroup && draggedGroup->layerForLayerId(target->layerId()))
                return DropOperation::None;
            // The lock matters for a move within this document, which takes the layer from its
            // place. A copy, or a layer from another document, leaves the original where it is.
            if (!option && dragged->document().get() == static_cast<GVDocumentInterface *>(doc.get()) &&
                dragged->checkIfLockedAndStopIfUnlockDeclinedShouldSuppress(false))
                return DropOperation::None;
        }
        return option ? DropOperation::Copy : DropOperation::Move;
    }
    return offersFilesOrImages(*pasteboard) ? DropOperation::Copy : DropOperation::None;
}

bool GVLayersListController::acceptDrop(const QMimeData *data, const std::shared_ptr<GVLayer> &item,
                                        int childIndex) {
    auto pasteboard = pasteboardFor(data);
    const QStringList ids = sessionIdsFrom(*pasteboard);
    auto doc = currentDocument();
    if (!doc) {
        bool opened = false;
        const QMimeData *mime = pasteboard->mimeData();
        // A URL that is not a local file is skipped, and one that fails to open is logged without
        // stopping the others. With the openDocumentAtPath hook set, each path handed over counts
        // as opened.
        for (const QUrl &url : mime ? mime->urls() : QList<QUrl>{}) {
            if (!url.isLocalFile()) continue;
            if (openDocumentAtPath) {
                openDocumentAtPath(url.toLocalFile());
                opened = true;
                continue;
            }
            ns::Error error;
            if (!GVDocumentController::gvshared().klOpenDocAtURL(url.toLocalFile(), &error)) {
                GVLog(QStringLiteral("Error opening up %1").arg(url.toString()));
                GVLog(error.description());
            } else {
                opened = true;
            }
        }
        // Nothing changed answers NO.
        return opened;
    }
    std::shared_ptr<GVLayer> target = item ? item : std::static_pointer_cast<GVLayer>(doc->baseGroup());
    // Qt passes -1 when the drop is on a row itself and not between rows; it becomes 0, the first
    // position in the group.
    const int index = std::max(0, childIndex);
    if (!target) return false;
    if (!target->isGroup()) {
        // A mask has one source, so a drag of two or more layers onto an ordinary layer changes
        // nothing and answers false.
        if ((target->mask() || KLEventAdditions::shiftKeyDown()) && ids.size() == 1) {
            handleLayerMaskInjectToLayer(target, ids);
            return true;
        }
        return false;
    }
    // The state is checked again without a message, because validateDrop has already shown one.
    if (target->isLocked()) return false;
    auto group = target->asGroup();
    if (!ids.isEmpty()) {
        // Must come before the layers are rearranged; draggingSessionEnded restores the selection
        // of the current document once the drag is over.
        doc->storeSelectedLayers();
        const bool option = KLEventAdditions::optionKeyDown();
        // Becomes true as soon as one layer arrives as a copy, even without Alt when it comes from
        // another document, and chooses the undo name at the end.
        bool copied = option;
        std::vector<std::shared_ptr<GVLayer>> toAdd;
        for (const QString &id : ids) {
            auto layer = layerForSessionId(id);
            if (!layer) continue;
            const bool sameDocument =
                layer->document().get() == static_cast<GVDocumentInterface *>(doc.get());
            if (layer->layerId() == group->layerId()) continue;
            if (auto dragged = layer->asGroup(); dragged && dragged->layerForLayerId(group->layerId()))
                continue;
            // A mask dragged alone into a group becomes an ordinary bitmap layer. The bitmap is
            // made before the host gives up its mask, so a failed copy leaves the host as it was.
            // With Alt, or from another document, the host keeps its mask and the bitmap gets its
            // own id.
            if (ids.size() == 1 && layer->isMask()) {
                auto mask = std::static_pointer_cast<GVMaskLayer>(layer);
                auto host = mask->hostLayer();
                auto bitmap = mask->bitmapCopy();
                if (!bitmap) continue;
                if (option || !sameDocument) {
                    bitmap->setLayerId(newLayerId());
                    if (option)
                        bitmap->setLayerName(KLLocalizedString("Copy of %@")
                                                 .replace(QLatin1String("%@"), bitmap->layerName()));
                    copied = true;
                } else if (host) {
                    host->setMask(nullptr);
                    host->setMaskIsSelected(false);
                }
                bitmap->setDocument(doc);
                toAdd.push_back(bitmap);
                continue;
            }
            // A move hands over the layer object itself, with its id and name unchanged. A layer
            // that stays locked is left out and the others still move.
            if (sameDocument && !option) {
                if (layer->checkIfLockedAndStopIfUnlockDeclined()) continue;
                toAdd.push_back(layer);
                continue;
            }
            auto copy = layer->copy();
            if (!copy) continue;
            // The drop checks tell layers apart by id, so a copy needs one of its own. The name
            // changes with Alt alone: "Sky" becomes "Copy of Sky" in English, while a plain drag
            // from another document keeps "Sky".
            copy->setLayerId(newLayerId());
            if (option)
                copy->setLayerName(
                    KLLocalizedString("Copy of %@").replace(QLatin1String("%@"), layer->layerName()));
            copy->setDocument(doc);
            copied = true;
            toAdd.push_back(copy);
        }
        // Reached with nothing when every id was unknown, locked, failed to copy or would have
        // gone into itself; no undo name is set then.
        if (toAdd.empty()) return false;
        group->addLayers(toAdd, size_t(index));
        doc->setUndoActionName(copied ? KLLocalizedString("Copy Layer") : KLLocalizedString("Move Layer"));
        return true;
    }
    if (offersFilesOrImages(*pasteboard)) {
        // The position passed on is counted from the opposite end to the row index. With 5 layers,
        // row index 2 gives 3 and index 0 gives 5; an index beyond the count, such as 7, gives 0
        // and avoids the wrap-around of an unsigned subtraction.
        const size_t n = group->layers().size();
        const size_t at = n >= size_t(index) ? n - size_t(index) : 0;
        auto made = group->insertImageFromPasteboard(*pasteboard, at, QPointF(-1, -1), false);
        if (!made) return false;
        doc->setUndoActionName(KLLocalizedString("Add Layer"));
        return true;
    }
    return false;
}

void GVLayersListController::draggingSessionEnded() {
    // The providers go last, after the pasteboard has let go of the data they supplied.
    if (auto doc = currentDocument()) doc->restoreSelectedLayers();
    ns::Pasteboard::dragPasteboard().clearContents();
    dragProviders_.clear();
}

void GVLayersListController::handleLayerMaskInjectToLayer(const std::shared_ptr<GVLayer> &target,
                                                          const QStringList &sessionIds) {
    auto doc = currentDocument();
    if (!doc || !target || sessionIds.isEmpty() || !doc->baseGroup()) return;
    auto source = doc->baseGroup()->layerForSessionId(sessionIds.front());
    if (!source) return;
    if (target->isLocked()) {
        target->showLockedWarning();
        return;
    }
    // The mask is made while the source is still in the tree; a move takes the source out
    // afterwards.
    target->injectMaskFromLayer(source);
    QString message = KLLocalizedString("Layer copied to mask.");
    // With Alt the source stays. It also stays when a layer is dropped on its own row, since
    // removing it would take away the layer that has just received the mask.
    if (!KLEventAdditions::optionKeyDown() && source != target) {
        if (source->isMask()) {
            // A mask is detached through its host, an ordinary layer through its parent group. The
            // local pointer keeps the source alive meanwhile.
            if (auto host = source->hostLayer()) host->setMask(nullptr);
        } else if (auto parent = source->parentGroup()) {
            parent->removeLayer(source);
        }
        message = KLLocalizedString("Layer moved to mask.");
    }
    showCanvasMessage(doc, message);
}
