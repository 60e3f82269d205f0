// The document's side of the canvas selection: the selection hooks of its bitmap layers answer from
// the canvas's selection mask, and the native file keeps the mask as one row under the parent
// "document.canvasSelection", replaced on every save and read back when the window is made.

#include "database/KLDatabase.h"
#include "database/KLResultSet.h"
#include "document/GVDocument.h"
#include "document/GVNativeFormat.h"
#include "foundation/GVLog.h"
#include "layers/GVLayerCanvasServices.h"
#include "layers/GVSelectionMask.h"

#include <QFileInfo>

namespace {

// The cast gives null when the document has no canvas, or one that does not offer these services,
// so each caller tests the result before using it.
GVLayerCanvasServices *selectionServices(const GVDocument &document) {
    return dynamic_cast<GVLayerCanvasServices *>(document.canvas().get());
}

} // namespace

std::shared_ptr<GVSelectionMask> GVDocument::canvasSelectionMask() const {
    GVLayerCanvasServices *services = selectionServices(*this);
    return services ? services->selectionMaskLayer() : nullptr;
}

// Null means there is nothing to mask with: no services, no mask, or bounds under one pixel either
// way. Bounds of 0.5 by 40 therefore count as no selection.
ci::CIImagePtr GVDocument::canvasSelectionMaskImage() const {
    GVLayerCanvasServices *services = selectionServices(*this);
    auto mask = services ? services->selectionMaskLayerIfExists() : nullptr;
    if (!mask) return nullptr;
    const QRectF bounds = mask->selectionBounds();
    if (bounds.width() < 1 || bounds.height() < 1) return nullptr;
    return mask->CIImageForMasking();
}

QRectF GVDocument::canvasSelectionBounds() const {
    GVLayerCanvasServices *services = selectionServices(*this);
    auto mask = services ? services->selectionMaskLayerIfExists() : nullptr;
    return mask ? mask->selectionBounds() : QRectF();
}

// A file without a stored row returns before the mask is asked for. If there are several rows, the
// first one returned is used.
void GVDocument::readCanvasSelectionFromDatabase(KLDatabase &database) {
    auto rows = database.executeQuery(QStringLiteral("select id from layers where parent_id = ?"),
                                      GVCanvasSelectionParentId);
    QString id;
    if (rows && rows->next()) id = rows->stringForColumnIndex(0);
    if (rows) rows->close();
    if (id.isEmpty()) return;
    auto mask = canvasSelectionMask();
    if (!mask) return;
    // The mask takes the stored row's id before it reads, so it loads under the identity it was
    // saved with.
    mask->setLayerId(id);
    mask->readFromDatabase(database);
    const QRectF bounds = mask->selectionBounds();
    if (bounds.width() < 1 || bounds.height() < 1) {
        GVLog(QStringLiteral("Informative: Orvia had a saved empty selection when opening up %1")
                  .arg(QFileInfo(filePath()).fileName()));
        // Both the canvas's selection and the mask just loaded are emptied, so no selection that
        // covers nothing stays behind.
        if (GVLayerCanvasServices *services = selectionServices(*this)) services->clearSelection();
        mask->clearSelection();
    }
}

// The old rows go first, whatever follows. With no selection now, the early returns below leave
// the file without a row, and the next opening finds none.
void GVDocument::writeCanvasSelectionToDatabase(KLDatabase &database) {
    auto rows = database.executeQuery(QStringLiteral("select id from layers where parent_id = ?"),
                                      GVCanvasSelectionParentId);
    // The ids are gathered and the result set closed before anything is deleted, so the table is
    // not changed while it is being read.
    QStringList stored;
    while (rows && rows->next())
        stored.append(rows->stringForColumnIndex(0));
    if (rows) rows->close();
    for (const QString &id : std::as_const(stored)) {
        database.executeUpdate(QStringLiteral("delete from layers where id = ?"), id);
        database.executeUpdate(QStringLiteral("delete from layer_attributes where id = ?"), id);
    }
    GVLayerCanvasServices *services = selectionServices(*this);
    auto mask = services ? services->selectionMaskLayerIfExists() : nullptr;
    if (!mask) return;
    const QRectF bounds = mask->selectionBounds();
    if (bounds.width() < 1 || bounds.height() < 1) return;
    // The stored row is gone by now, so the mask has to be written even if it has not changed
    // since the last save. The flag is raised for the write and dropped after it.
    mask->setDirty(true);
    mask->writeToDatabase(database);
    mask->setDirty(false);
}

void GVDocument::detachCanvasSelection() {
    GVLayerCanvasServices *services = selectionServices(*this);
    if (auto mask = services ? services->selectionMaskLayerIfExists() : nullptr) mask->documentIsClosing();
}
