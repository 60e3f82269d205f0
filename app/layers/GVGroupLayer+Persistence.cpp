#include "database/KLDatabase.h"
#include "database/KLResultSet.h"
#include "foundation/GVLog.h"
#include "foundation/KLFileUtilities.h"
#include "layers/GVBitmapLayer.h"
#include "layers/GVDocumentInterface.h"
#include "layers/GVGroupLayer.h"
#include "layers/GVMaskLayer.h"
#include "ns/Error.h"

namespace {

const QString shapeLayerUTI = QStringLiteral("com.kestrelloom.orvia.shapelayer");
const QString savePointName = QStringLiteral("GVGroupLayerWrite");

// Stands for a row this build cannot make a layer of (an unknown type, or a kind whose class is not
// part of it): it sits in the tree with the row's identifier, type and name, and leaves its row and
// attributes in the file as they are.
class GVStoredRowLayer : public GVLayer {
public:
    QString className() const override { return QStringLiteral("GVUnknownLayer"); }
    void writeToDatabase(KLDatabase &) override {}
};

QVariant nullable(const QString &text) {
    return text.isNull() ? QVariant::fromValue(nullptr) : QVariant(text);
}

struct StoredRow {
    QString id, uti, name;
};

bool failWith(ns::Error *error, KLDatabase &database) {
    if (error) *error = database.lastError();
    return false;
}

} // namespace

// ---- Writing ----------------------------------------------------------------------------------------

void GVGroupLayer::collectWriteState(std::vector<std::function<void()>> &restore) {
    auto remember = [&restore](const std::shared_ptr<GVLayer> &layer) {
        restore.push_back(
            [layer, dirty = layer->dirty(), sequence = layer->sequence(), parent = layer->parentLayerId()] {
                layer->setDirty(dirty);
                layer->setSequence(sequence);
                layer->setParentLayerId(parent);
            });
    };
    remember(shared_from_this());
    for (const auto &layer : allLayers()) {
        remember(layer);
        if (layer->mask()) remember(layer->mask());
    }
}

bool GVGroupLayer::writeToDatabase(KLDatabase &database, ns::Error *error) {
    std::vector<std::function<void()>> restore;
    collectWriteState(restore);
    if (!database.startSavePointWithName(savePointName, error)) return false;
    if (writeWalk(database) && database.releaseSavePointWithName(savePointName, error)) return true;

    // Nothing of a failed walk stays in the file, and every layer stays as it was: dirty layers are
    // written again by the next save.
    if (error && error->isNull()) *error = database.lastError();
    const ns::Error failure = error ? *error : database.lastError();
    database.rollbackToSavePointWithName(savePointName);
    database.releaseSavePointWithName(savePointName);
    for (const auto &step : restore)
        step();
    GVLog(QStringLiteral("Could not save the layers of %1: %2").arg(layerName(), failure.description()));
    return false;
}

void GVGroupLayer::writeToDatabase(KLDatabase &database) {
    writeToDatabase(database, nullptr);
}

bool GVGroupLayer::writeWalk(KLDatabase &database) {
    if (!isBaseGroup_) {
        GVLayer::writeToDatabase(database);
        if (database.hadError()) return false;
        if (dirty()) {
            if (!database.executeUpdate(QStringLiteral("delete from layers where id = ?"), layerId()))
                return false;
            if (!database.executeUpdate(
                    QStringLiteral("insert into layers (id, parent_id, uti, name) values (?,?,?,?)"),
                    layerId(), nullable(parentLayerId()), GVGroupLayerUTI, layerName()))
                return false;
            if (!database.executeUpdate(
                    QStringLiteral("delete from layer_attributes where id = ? and name = ?"), layerId(),
                    GVGroupLayerIsExpandedTag))
                return false;
            if (!database.executeUpdate(
                    QStringLiteral("insert into layer_attributes (id, name, value) values (?, ?, ?)"),
                    layerId(), GVGroupLayerIsExpandedTag, qint64(isExpanded_ ? 1 : 0)))
                return false;
        }
    }
    // A copy of the list: writing must not see the list change under it.
    const auto children = layers_;
    qint64 position = 0;
    for (const auto &child : children) {
        child->setParentLayerId(isBaseGroup_ ? QString() : layerId());
        // Groups are always walked, so that dirty layers deeper down are reached.
        if (auto group = std::dynamic_pointer_cast<GVGroupLayer>(child)) {
            if (!group->writeWalk(database)) return false;
        } else if (child->dirty()) {
            child->writeToDatabase(database);
            if (database.hadError()) return false;
        }
        child->setDirty(false);
        if (!database.executeUpdate(QStringLiteral("update layers set sequence = ? where id = ?"), position,
                                    child->layerId()))
            return false;
        child->setSequence(quint64(position));
        if (const auto &mask = child->mask()) {
            mask->setParentLayerId(QStringLiteral("mask-") + child->layerId());
            mask->writeToDatabase(database);
            if (database.hadError()) return false;
            mask->setDirty(false);
        }
        ++position;
    }
    return true;
}

// ---- Reading ----------------------------------------------------------------------------------------

void GVGroupLayer::readFromDatabase(KLDatabase &database) {
    ns::Error error;
    if (!readFromDatabase(database, &error))
        GVLog(QStringLiteral("Could not read the layers of %1: %2").arg(layerName(), error.description()));
}

bool GVGroupLayer::readFromDatabase(KLDatabase &database, ns::Error *error) {
    if (!isBaseGroup_) {
        GVLayer::readFromDatabase(database);
        isExpanded_ = boolForAttribute(GVGroupLayerIsExpandedTag, database);
    }
    return readChildren(database, error);
}

bool GVGroupLayer::readChildren(KLDatabase &database, ns::Error *error) {
    std::shared_ptr<KLResultSet> rows =
        isBaseGroup_
            ? database.executeQuery(QStringLiteral(
                  "select id, sequence, uti, name from layers where parent_id is null order by sequence asc"))
            : database.executeQuery(QStringLiteral("select id, sequence, uti, name from layers where "
                                                   "parent_id = ? order by sequence asc"),
                                    layerId());
    if (!rows) return failWith(error, database);
    // Collected first: the children's own reads run their statements on the same connection.
    std::vector<StoredRow> stored;
    while (rows->next()) {
        StoredRow row{rows->stringForColumnIndex(0), rows->stringForColumnIndex(2),
                      rows->stringForColumnIndex(3)};
        if (row.name.isNull()) row.name = QStringLiteral("");
        stored.push_back(row);
    }
    rows->close();

    const auto document = this->document();
    const QSizeF canvasSize = document ? document->canvasBounds().size() : QSizeF();
    for (const StoredRow &row : stored) {
        std::shared_ptr<GVLayer> layer;
        if (row.uti == GVGroupLayerUTI) {
            layer = GVGroupLayer::layerWithSize(QSizeF(), document);
        } else if (row.uti != shapeLayerUTI && KLTypeConformsTo(row.uti, QStringLiteral("public.image"))) {
            layer = GVBitmapLayer::layerWithSize(canvasSize, document);
        } else {
            if (row.uti != shapeLayerUTI)
                GVLog(QStringLiteral("I don't know the UTI type '%1'").arg(row.uti));
            layer = std::make_shared<GVStoredRowLayer>();
            layer->setDocument(document);
        }
        layer->setLayerId(row.id);
        layer->setUti(row.uti);
        layer->setLayerName(row.name);
        if (auto group = std::dynamic_pointer_cast<GVGroupLayer>(layer)) {
            if (!group->readFromDatabase(database, error)) return false;
        } else {
            layer->readFromDatabase(database);
        }
        layer->setParentLayerId(isBaseGroup_ ? QString() : layerId());
        layer->setDirty(false);
        layers_.push_back(layer);
    }

    for (const auto &child : layers_) {
        const QString maskParent = QStringLiteral("mask-") + child->layerId();
        auto maskRows = database.executeQuery(
            QStringLiteral("select id, uti, name from layers where parent_id = ? order by sequence asc"),
            maskParent);
        if (!maskRows) return failWith(error, database);
        // Only the first mask row of a host is used.
        StoredRow row;
        if (maskRows->next())
            row = {maskRows->stringForColumnIndex(0), maskRows->stringForColumnIndex(1),
                   maskRows->stringForColumnIndex(2)};
        maskRows->close();
        if (row.id.isNull()) continue;
        auto mask = GVMaskLayer::layerWithSize(canvasSize, document);
        mask->setLayerId(row.id);
        // The stored type tells the decoder what the pixel data is.
        if (!row.uti.isNull()) mask->setUti(row.uti);
        mask->setLayerName(row.name.isNull() ? QStringLiteral("") : row.name);
        mask->setParentLayerId(maskParent);
        mask->readFromDatabase(database);
        mask->setDirty(false);
        // With its parent identifier set and its dirty flag clear, the host takes it as the stored
        // mask: no undo step and no change to save.
        child->setMask(mask);
    }
    return true;
}
