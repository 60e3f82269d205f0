/*
 * Saves through the base class first, then updates the row matching this layer's id, storing a
 * null parent id as SQL NULL.
 */
#include "layers/GVUnknownLayer.h"

#include "database/KLDatabase.h"

void GVUnknownLayer::writeToDatabase(KLDatabase &database) {
    GVLayer::writeToDatabase(database);
    database.executeUpdate(QStringLiteral("update layers set parent_id = ?, name = ? where id = ?"),
                           parentLayerId().isNull() ? KLNullValue() : QVariant(parentLayerId()), layerName(),
                           layerId());
}
