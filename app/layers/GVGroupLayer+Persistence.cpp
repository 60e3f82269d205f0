#include "database/KLDatabase.h"
#include "database/KLResultSet.h"
#include "foundation/GVLog.h"
#include "foundation/KLFileUtilities.h"
#include "layers/GVBitmapLayer.h"
#include "layers/GVBitmapLayerReadBudget.h"
#include "layers/GVDocumentInterface.h"
#include "layers/GVGroupLayer.h"
#include "layers/GVLayerFactories.h"
#include "layers/GVMaskLayer.h"
#include "ns/Error.h"

#include <QSet>
#include <algorithm>
#include <atomic>
#include <unistd.h>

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
    const bool failedBefore = database.firstFailure().has_value();
    if (writeWalk(database) && database.releaseSavePointWithName(savePointName, error)) return true;

    // Nothing of a failed walk stays in the file, and every layer stays as it was: dirty layers are
    // written again by the next save. The cause is the walk's first failed statement: statements a
    // layer ran after it may have gone through.
    if (error && error->isNull())
        *error = !failedBefore && database.firstFailure() ? *database.firstFailure() : database.lastError();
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

namespace {

// Writes one layer's rows: false when any of its statements failed, also one that later statements of
// the same layer went past (the last statement's result alone would hide it).
bool writeLayer(GVLayer &layer, KLDatabase &database) {
    const bool failedBefore = database.firstFailure().has_value();
    layer.writeToDatabase(database);
    return !database.hadError() && (failedBefore || !database.firstFailure());
}

} // namespace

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
        // The position is known before the row is written, so that a row inserted with it needs no
        // update afterwards.
        child->setSequence(quint64(position));
        // Groups are always walked, so that dirty layers deeper down are reached.
        if (auto group = std::dynamic_pointer_cast<GVGroupLayer>(child)) {
            if (!group->writeWalk(database)) return false;
        } else if (child->dirty() && !writeLayer(*child, database)) {
            return false;
        }
        child->setDirty(false);
        // Only a row whose position changed is updated: an update writes the whole row again, pixel
        // data included.
        if (!database.executeUpdate(
                QStringLiteral("update layers set sequence = ? where id = ? and sequence is not ?"), position,
                child->layerId(), position))
            return false;
        if (const auto &mask = child->mask()) {
            mask->setParentLayerId(QStringLiteral("mask-") + child->layerId());
            if (!writeLayer(*mask, database)) return false;
            mask->setDirty(false);
        }
        ++position;
    }
    return true;
}

// ---- Reading ----------------------------------------------------------------------------------------

namespace {

std::atomic<double> budgetOverride{0};

double machineBudget() {
    const long pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGESIZE);
    const double half = pages > 0 && pageSize > 0 ? double(pages) * double(pageSize) / 2 : 0;
    return std::clamp(half, double(1u << 30), GVBitmapLayerMaximumBytes);
}

} // namespace

double GVDocumentMemoryBudget() {
    const double override = budgetOverride.load();
    if (override > 0) return override;
    static const double machine = machineBudget();
    return machine;
}

void GVSetDocumentMemoryBudget(double bytes) {
    budgetOverride.store(std::max(0.0, bytes));
}

struct GVGroupLayer::ReadState {
    QSet<QString> read;     // identifiers of every layer made so far
    QSet<QString> repeated; // identifiers with more than one row
    int repaired = 0;       // rows skipped or moved to the base group
    double pixelBytes = 0;  // pixels of the layers read so far
};

void GVGroupLayer::readFromDatabase(KLDatabase &database) {
    ns::Error error;
    if (!readFromDatabase(database, &error))
        GVLog(QStringLiteral("Could not read the layers of %1: %2").arg(layerName(), error.description()));
}

bool GVGroupLayer::readFromDatabase(KLDatabase &database, ns::Error *error) {
    ReadState state;
    state.read.insert(layerId());
    bool ok = readTree(database, error, state, 0);
    if (ok && isBaseGroup_) ok = adoptUnreachedRows(database, error, state);
    // A layer with repeated rows is written again by the next save, which replaces all its rows by one.
    if (ok && !state.repeated.isEmpty())
        for (const auto &layer : allLayers())
            if (state.repeated.contains(layer->layerId())) layer->setDirty(true);
    repairedLayerCount_ = state.repaired;
    if (state.repaired)
        GVLog(QStringLiteral("Repaired the layer tree of %1: %2 rows were out of place")
                  .arg(layerName())
                  .arg(state.repaired));
    return ok;
}

bool GVGroupLayer::readTree(KLDatabase &database, ns::Error *error, ReadState &state, int depth) {
    if (!isBaseGroup_) {
        GVLayer::readFromDatabase(database);
        isExpanded_ = boolForAttribute(GVGroupLayerIsExpandedTag, database);
    }
    return readChildren(database, error, state, depth);
}

namespace {

// A layer for a row, by its type; the caller sets it up and reads it.
std::shared_ptr<GVLayer>
layerForRow(const StoredRow &row, const std::shared_ptr<GVDocumentInterface> &document, QSizeF canvasSize) {
    std::shared_ptr<GVLayer> layer;
    if (row.uti == GVGroupLayerUTI) {
        layer = GVGroupLayer::layerWithSize(QSizeF(), document);
    } else if (const GVLayerFactory factory = GVLayerFactoryForType(row.uti)) {
        layer = factory(canvasSize, document);
    } else if (row.uti != shapeLayerUTI && KLTypeConformsTo(row.uti, QStringLiteral("public.image"))) {
        layer = GVBitmapLayer::layerWithSize(canvasSize, document);
    }
    if (!layer) {
        if (row.uti != shapeLayerUTI) GVLog(QStringLiteral("I don't know the UTI type '%1'").arg(row.uti));
        layer = std::make_shared<GVStoredRowLayer>();
        layer->setDocument(document);
    }
    layer->setLayerId(row.id);
    layer->setUti(row.uti);
    layer->setLayerName(row.name);
    return layer;
}

// The bytes a read layer's pixels take.
double pixelBytesOf(const GVLayer &layer) {
    const auto *bitmap = dynamic_cast<const GVBitmapLayer *>(&layer);
    if (!bitmap) return 0;
    const int mode = bitmap->bitDepthMode();
    const QRectF bounds = layer.bounds();
    return bounds.width() * bounds.height() * (mode == 2 ? 16 : mode == 1 ? 8 : 4);
}

// Reads a layer that is not a group within what is left of the document's memory budget, so that a
// frame needing more is not decoded; then counts the pixels it took.
template <typename State> void readLayerWithinBudget(GVLayer &layer, KLDatabase &database, State &state) {
    {
        const GVBitmapLayerReadBudget budget(std::max(1.0, GVDocumentMemoryBudget() - state.pixelBytes));
        layer.readFromDatabase(database);
    }
    state.pixelBytes += pixelBytesOf(layer);
}

bool tooMuchMemory(ns::Error *error) {
    const QString message = QStringLiteral("The image needs more memory than a document may take (%1 GB).")
                                .arg(GVDocumentMemoryBudget() / double(1u << 30), 0, 'f', 1);
    if (error) *error = ns::Error(QStringLiteral("Orvia"), 10, message);
    GVLog(message);
    return false;
}

} // namespace

bool GVGroupLayer::readChildren(KLDatabase &database, ns::Error *error, ReadState &state, int depth) {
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
        // An identifier already read (a group listed under itself or under its own descendant, or a
        // repeated row) is not read again: that is what would loop.
        if (row.id.isNull() || state.read.contains(row.id)) {
            GVLog(QStringLiteral("Skipping the layer row %1 under %2: it is already part of the tree")
                      .arg(row.id, layerName()));
            ++state.repaired;
            if (!row.id.isNull()) state.repeated.insert(row.id);
            continue;
        }
        // Groups deeper than the limit are left for the base group to adopt.
        if (row.uti == GVGroupLayerUTI && depth + 1 > GVGroupLayerMaximumDepth) continue;
        state.read.insert(row.id);
        std::shared_ptr<GVLayer> layer = layerForRow(row, document, canvasSize);
        if (auto group = std::dynamic_pointer_cast<GVGroupLayer>(layer)) {
            if (!group->readTree(database, error, state, depth + 1)) return false;
        } else {
            readLayerWithinBudget(*layer, database, state);
            if (state.pixelBytes > GVDocumentMemoryBudget()) return tooMuchMemory(error);
        }
        layer->setParentLayerId(isBaseGroup_ ? QString() : layerId());
        layer->setDirty(false);
        std::lock_guard guard(layersMutex_);
        layers_.push_back(layer);
    }

    for (const auto &child : layers_)
        if (!readMaskOf(*child, database, error, state)) return false;
    return true;
}

bool GVGroupLayer::readMaskOf(GVLayer &child, KLDatabase &database, ns::Error *error, ReadState &state) {
    const QString maskParent = QStringLiteral("mask-") + child.layerId();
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
    if (row.id.isNull()) return true;
    const auto document = this->document();
    auto mask = GVMaskLayer::layerWithSize(document ? document->canvasBounds().size() : QSizeF(), document);
    mask->setLayerId(row.id);
    // The stored type tells the decoder what the pixel data is.
    if (!row.uti.isNull()) mask->setUti(row.uti);
    mask->setLayerName(row.name.isNull() ? QStringLiteral("") : row.name);
    mask->setParentLayerId(maskParent);
    readLayerWithinBudget(*mask, database, state);
    if (state.pixelBytes > GVDocumentMemoryBudget()) return tooMuchMemory(error);
    mask->setDirty(false);
    // With its parent identifier set and its dirty flag clear, the host takes it as the stored
    // mask: no undo step and no change to save.
    child.setMask(mask);
    return true;
}

bool GVGroupLayer::adoptUnreachedRows(KLDatabase &database, ns::Error *error, ReadState &state) {
    // Layer rows (neither masks nor the canvas selection) that the walk from the top did not reach:
    // their parent is missing, or their parent chain loops or runs too deep.
    auto rows = database.executeQuery(
        QStringLiteral("select id, uti, name from layers where parent_id is not null and "
                       "substr(parent_id, 1, 5) != 'mask-' and parent_id != 'document.canvasSelection' "
                       "order by rowid"));
    if (!rows) return failWith(error, database);
    std::vector<StoredRow> stored;
    while (rows->next()) {
        StoredRow row{rows->stringForColumnIndex(0), rows->stringForColumnIndex(1),
                      rows->stringForColumnIndex(2)};
        if (row.name.isNull()) row.name = QStringLiteral("");
        if (!row.id.isNull() && !state.read.contains(row.id)) stored.push_back(row);
    }
    rows->close();

    const size_t firstAdopted = layers_.size();
    for (const StoredRow &row : stored) {
        // A group adopted earlier in this loop may have read this row as its child.
        if (state.read.contains(row.id)) continue;
        GVLog(QStringLiteral("Attaching the layer %1 ('%2') to the top level: its parent is missing or "
                             "its parent chain loops")
                  .arg(row.id, row.name));
        ++state.repaired;
        state.read.insert(row.id);
        const auto document = this->document();
        std::shared_ptr<GVLayer> layer =
            layerForRow(row, document, document ? document->canvasBounds().size() : QSizeF());
        if (auto group = std::dynamic_pointer_cast<GVGroupLayer>(layer)) {
            if (!group->readTree(database, error, state, 1)) return false;
        } else {
            readLayerWithinBudget(*layer, database, state);
            if (state.pixelBytes > GVDocumentMemoryBudget()) return tooMuchMemory(error);
        }
        layer->setParentLayerId(QString());
        if (!readMaskOf(*layer, database, error, state)) return false;
        std::lock_guard guard(layersMutex_);
        layers_.push_back(layer);
    }
    // Their rows still name the old parent: the next save stores them where they now are.
    for (size_t i = firstAdopted; i < layers_.size(); ++i)
        layers_[i]->setDirty(true);
    return true;
}
