/*
 * Stores and restores a shape layer. The graphics travel as a list of dictionaries inside the
 * layer's row, while the processing chain, its prototype graphic and the processing switch travel
 * as attributes beside it. Reading loads the graphics, upgrades them by the document's format
 * version, then restores the processing state; writing builds it all again from the live layer.
 * Bytes that could not be understood on reading are held in unreadableData_ and
 * unreadProcessList_, and a later write puts them back in place of rebuilt data. The PSD functions
 * hand out a rendered image of the layer and turn PSD engine text into a text area graphic.
 */
#include "database/KLDatabase.h"
#include "database/KLResultSet.h"
#include "document/GVDocument.h"
#include "document/GVNativeFormat.h"
#include "foundation/GVLog.h"
#include "graphics/GVProcessorPrototypeShape.h"
#include "graphics/GVShapeLayer.h"
#include "layers/GVBitmapLayer.h"
#include "layers/GVPSDLayerRecord.h"
#include "ns/AttributedString.h"
#include "ns/Error.h"
#include "ns/Font.h"
#include "ns/PropertyList.h"

#include <cmath>

// These strings are part of the stored format: the first is a key inside the layer's dictionary,
// the three tags name attributes. With a changed string, values in existing files would no longer
// be found.
const QString GVGraphicsListKey = QStringLiteral("GraphicsList");
const QString GVLayerProcessListTag = QStringLiteral("orvia.layerProcessList");
const QString GVLayerProcessPrototypeTag = QStringLiteral("orvia.layerProcessPrototypeGraphic");
const QString GVLayerProcessVisibleTag = QStringLiteral("orvia.layerProcessVisible");

QVariantMap GVShapeLayer::propertyListRepresentation() const {
    return propertyListRepresentationForGraphics(graphics_);
}

// The graphics are a parameter, so a dictionary with this layer's own properties can be made for a
// list other than graphics_. List order is kept here and again on loading, so the order of the
// graphics survives a round trip.
QVariantMap
GVShapeLayer::propertyListRepresentationForGraphics(const std::vector<GVGraphicPtr> &graphics) const {
    QVariantMap dictionary = GVLayer::propertyListRepresentation();
    QVariantList list;
    for (const auto &graphic : graphics)
        list.append(graphic->propertyListRepresentation());
    dictionary.insert(GVGraphicsListKey, list);
    return dictionary;
}

// Appends to graphics_ and does not clear it first, so graphics already in the layer stay ahead of
// the loaded ones and pass through the same upgrades.
bool GVShapeLayer::loadPropertyListRepresentation(const QVariantMap &dictionary) {
    GVLayer::loadPropertyListRepresentation(dictionary);
    const auto doc = document();
    for (const GVGraphicPtr &graphic : graphicsFromList(dictionary.value(GVGraphicsListKey).toList(),
                                                        QStringLiteral("loadPropertyListRepresentation:"))) {
        graphics_.push_back(graphic);
        attach(graphic);
    }
    sharedGraphics_.reset();
    const auto *document = dynamic_cast<const GVDocument *>(doc.get());
    // A document that was not read from a file (a new one, a paste target) answers 0: its graphics
    // are current.
    quint64 version = document ? document->orviaFileFormatVersion() : 0;
    if (version == 0) version = GVOrviaFileVersion;
    // The upgrades build on each other and must stay in this order. A version 2 file goes through
    // both loops, a version 3 file only through the second, and a later one through neither. Every
    // graphic finishes the first upgrade before the second begins.
    if (version <= 2)
        for (const auto &graphic : graphics_)
            graphic->ovv1to2Upgrade(this);
    if (version <= 3)
        for (const auto &graphic : graphics_)
            graphic->ovv2to3Upgrade(this);
    // Comes after the upgrades, so the area to clear is taken from frame() with the graphics in
    // their final state.
    appendToClearCacheRect(frame());
    return true;
}

// Builds graphics without adding them to the layer. An entry that fails is left out and the rest
// still load, so the result can be shorter than the list but keeps its order. The caller string is
// used only in the failure report.
std::vector<GVGraphicPtr> GVShapeLayer::graphicsFromList(const QVariantList &list,
                                                         const QString &caller) const {
    const auto doc = document();
    std::vector<GVGraphicPtr> graphics;
    for (const QVariant &entry : list) {
        const QVariantMap graphicDictionary = entry.toMap();
        ns::Error error;
        GVGraphicPtr graphic =
            GVGraphic::graphicWithPropertyListRepresentation(graphicDictionary, doc, &error);
        if (graphic) {
            graphics.push_back(graphic);
        } else if (error.code() != 2) {
            // Code 2 is an empty path, which is dropped without a word.
            GVGraphicReportFailedPListCreation(doc, graphicDictionary, caller);
        }
    }
    return graphics;
}

// Gives an empty map when the data cannot be parsed and also when its root is not a dictionary.
// Only the first case is logged, so an empty result alone does not tell a caller what happened.
QVariantMap GVShapeLayer::shapeLayerDictionaryFromData(const QByteArray &data) {
    ns::Error error;
    const QVariant parsed = ns::PropertyList::propertyListWithData(data, nullptr, &error);
    if (!parsed.isValid()) GVLog(QStringLiteral("error: %1").arg(error.description()));
    return parsed.toMap();
}

void GVShapeLayer::writeToDatabase(KLDatabase &database) {
    GVLayer::writeToDatabase(database);
    // Null means the row was readable and must be built anew. Otherwise the bytes kept by
    // readFromDatabase are written, and the whole block below is skipped, so it does not touch the
    // processing attributes either.
    QByteArray data = unreadableData_;
    if (data.isNull()) {
        ns::Error error;
        data = ns::PropertyList::dataWithPropertyList(propertyListRepresentation(),
                                                      ns::PropertyList::Format::Binary, &error);
        if (data.isEmpty()) {
            GVLog(QStringLiteral("Error making property list for shape layer: %1").arg(error.description()));
            const QString message = QStringLiteral("The shape layer \"%1\" could not be saved: %2")
                                        .arg(layerName(), error.description());
            database.noteFailure(ns::Error(QStringLiteral("Orvia"), 11, message,
                                           {{ns::Error::LocalizedDescriptionKey, message}}));
            // Returns before the delete further down, so a failed serialization does not make this
            // method remove the shapes row it was about to replace.
            return;
        }
        // The chain as its list archive (none for an empty chain), the prototype as a binary
        // property list when there is one, and the processing switch.
        const QByteArray list = !unreadProcessList_.isEmpty()
                                    ? unreadProcessList_
                                    : GVShapeProcessor::serializedDataFromProcessList(processingChain_);
        // When unreadProcessList_ holds bytes they go out instead of the serialized chain, so
        // entries that did not load outlive the save.
        setAttribute(GVLayerProcessListTag, list.isEmpty() ? QVariant() : QVariant(list), database);
        if (const auto prototype = processPrototypeGraphic()) {
            const QByteArray prototypeData = ns::PropertyList::dataWithPropertyList(
                prototype->propertyListRepresentation(), ns::PropertyList::Format::Binary);
            if (!prototypeData.isEmpty()) setAttribute(GVLayerProcessPrototypeTag, prototypeData, database);
        }
        setAttribute(GVLayerProcessVisibleTag, qint64(enableProcessing_ ? 1 : 0), database);
    }
    // The delete makes room for the insert, so saving the same layer again replaces its row and
    // does not add a second one under the same id. A layer without a parent gets a database null
    // as parent_id.
    database.executeUpdate(QStringLiteral("delete from layers where id = ?"), layerId());
    database.executeUpdate(
        QStringLiteral("insert into layers (id, parent_id, uti, name, data) values (?,?,?,?,?)"), layerId(),
        parentLayerId().isNull() ? KLNullValue() : QVariant(parentLayerId()), GVShapeLayerUTI, layerName(),
        data);
}

// The order matters: the base layer comes first, then the shapes, then the processing state, and
// the dirty flag is cleared at the very end. Shapes that cannot be read do not stop the attributes
// from being read.
void GVShapeLayer::readFromDatabase(KLDatabase &database) {
    GVLayer::readFromDatabase(database);
    auto rows = database.executeQuery(QStringLiteral("select data from layers where id = ?"), layerId());
    if (rows && rows->next()) {
        const QByteArray data = rows->dataForColumnIndex(0);
        // Closed as soon as the bytes are out, before the attribute lookups below use the same
        // database.
        rows->close();
        ns::Error error;
        const QVariant parsed = ns::PropertyList::propertyListWithData(data, nullptr, &error);
        // The type of the root is tested, not just whether parsing worked: a valid property list
        // that is an array or a string also counts as unreadable.
        if (parsed.typeId() == QMetaType::QVariantMap) {
            loadPropertyListRepresentation(parsed.toMap());
        } else {
            // Kept as it is: the layer opens empty and locked, and saves write these bytes back.
            beep();
            GVLog(QStringLiteral("Could not load the shape layer info: %1").arg(error.description()));
            GVLog(QStringLiteral("The shape layer \"%1\" could not be read and is kept unchanged.")
                      .arg(layerName()));
            // The kept value must not be null even if the column was, because writeToDatabase
            // takes a null unreadableData_ as a readable layer and would write a newly built
            // dictionary over the row.
            unreadableData_ = data.isNull() ? QByteArray("") : data;
            // Canvas updates are held back while the lock is set. The push and the pop must stay
            // balanced.
            pushShouldHaltCanvasUpdates();
            setLocked(true);
            popShouldHaltCanvasUpdates();
            // The user is told, once per opening, as of a bitmap layer that could not be read.
            if (auto *reader = dynamic_cast<GVBitmapLayerDocument *>(document().get()))
                reader->layerCouldNotBeRead(*this, QStringLiteral("unreadable shapes"));
        }
    } else if (rows) {
        rows->close();
    }
    // Opening is no edit: the chain, the prototype and the switch are set without undo steps.
    const QByteArray list = dataForAttribute(GVLayerProcessListTag, database);
    if (!list.isEmpty()) {
        // lock() gives null when no shared pointer owns the layer, where shared_from_this() would
        // throw.
        const auto self = std::static_pointer_cast<GVShapeLayer>(weak_from_this().lock());
        // The old processors are cut loose before the chain is replaced, so one that is still held
        // elsewhere does not keep pointing at this layer.
        for (const GVShapeProcessorPtr &processor : processingChain_)
            processor->setLayer(nullptr);
        processingChain_ = GVShapeProcessor::processListFromData(list, self);
        // Entries this build cannot read are not thrown away by merely opening and saving.
        const QVariant parsed = ns::PropertyList::propertyListWithData(list);
        unreadProcessList_.clear();
        // The counts show whether every entry was built. With three entries stored and two
        // processors made, the raw list is kept for the next save; with three and three it stays
        // empty and the live chain is serialized.
        if (parsed.typeId() != QMetaType::QVariantList ||
            parsed.toList().size() != qsizetype(processingChain_.size()))
            unreadProcessList_ = list;
    }
    const QByteArray prototypeData = dataForAttribute(GVLayerProcessPrototypeTag, database);
    if (!prototypeData.isEmpty()) {
        const QVariantMap dictionary = ns::PropertyList::propertyListWithData(prototypeData).toMap();
        ns::Error error;
        const auto doc = document();
        // The cast makes any other kind of graphic count as a failure, which is then reported like
        // a dictionary that gave no graphic at all.
        auto prototype = std::dynamic_pointer_cast<GVProcessorPrototypeShape>(
            GVGraphic::graphicWithPropertyListRepresentation(dictionary, doc, &error));
        if (prototype) {
            // A free style carrier: it registers no undo and marks nothing.
            prototype->setDocument(nullptr);
            prototype->setLayer(this);
            setProcessPrototypeGraphic(prototype);
        } else {
            GVGraphicReportFailedPListCreation(
                doc, dictionary,
                QStringLiteral("GVProcessorPrototypeShape graphicWithPropertyListRepresentation:"));
        }
    }
    // Without a stored value enableProcessing_ keeps what it had, so a missing attribute is not
    // read as off.
    if (attributeExists(GVLayerProcessVisibleTag, database))
        enableProcessing_ = boolForAttribute(GVLayerProcessVisibleTag, database);
    // Must stay last, because the steps above change the layer and opening it should not leave it
    // marked as edited.
    setDirty(false);
}

std::shared_ptr<GVPSDLayerRecord> GVShapeLayer::psdLayerForPSD(GVPSDDocumentRecord &psd) {
    auto record = GVLayer::psdLayerForPSD(psd);
    if (!record) return nullptr;
    // The PSD record gets pixels, not shapes. Layer filters are asked for, while the mask option
    // that the mixed PDF drawing also passes is not.
    record->setImage(newCGImageRefWithOptions({{GVLayerShouldApplyLayerFiltersKey, true}}));
    record->setFrame(frame());
    return record;
}

// ---- PSD text records -----------------------------------------------------------------------------

ns::AttributedString GVShapeLayer::textOfPSDEngineData(const QVariantMap &engine) {
    // Missing keys need no checks on the way down, since a failed lookup turns into an empty map,
    // list or string. An empty result means there is no text, and loadPSDLayer relies on that.
    const QVariantMap engineDict = engine.value(QStringLiteral("EngineDict")).toMap();
    const QString text =
        engineDict.value(QStringLiteral("Editor")).toMap().value(QStringLiteral("Text")).toString();
    if (text.isEmpty()) return ns::AttributedString();
    if (!engine.contains(QStringLiteral("ResourceDict"))) return ns::AttributedString(text);
    const QVariantList fontSet =
        engine.value(QStringLiteral("ResourceDict")).toMap().value(QStringLiteral("FontSet")).toList();
    // One font and one size serve the whole text: the first entry of FontSet and the first run of
    // RunArray.
    const QString name =
        fontSet.isEmpty() ? QString() : fontSet.front().toMap().value(QStringLiteral("Name")).toString();
    const QVariantList runs =
        engineDict.value(QStringLiteral("StyleRun")).toMap().value(QStringLiteral("RunArray")).toList();
    const QVariantMap sheet = runs.isEmpty() ? QVariantMap()
                                             : runs.front()
                                                   .toMap()
                                                   .value(QStringLiteral("StyleSheet"))
                                                   .toMap()
                                                   .value(QStringLiteral("StyleSheetData"))
                                                   .toMap();
    bool sized = false;
    // Read by way of a string, so a size stored as a number and one stored as text both convert. A
    // missing key gives an empty string, which leaves sized false.
    double size = sheet.value(QStringLiteral("FontSize")).toString().toDouble(&sized);
    // A size that is missing, not a number or out of reason is the default 12.
    if (!sized || !std::isfinite(size) || size <= 0 || size > 10000) size = 12;
    // Falls back in steps: the named font, then the user font at the same size, then text with no
    // font attribute.
    ns::Font font = name.isEmpty() ? ns::Font() : ns::Font::fontWithName(name, size);
    if (font.isNull()) font = ns::Font::userFontOfSize(size);
    if (font.isNull()) return ns::AttributedString(text);
    return ns::AttributedString(text, {{ns::FontAttributeName, QVariant::fromValue(font)}});
}

// Returns true on every path: a record without text is an ordinary layer, and a text area that
// cannot be made is only logged.
bool GVShapeLayer::loadPSDLayer(const GVPSDLayerRecord &record) {
    GVLayer::loadPSDLayer(record);
    const ns::AttributedString text = textOfPSDEngineData(record.textEngineProperties());
    if (text.isEmpty()) return true;
    const auto make = GVGraphicFactoryForStoredName(QStringLiteral("TextArea"));
    GVGraphicPtr area = make ? make() : nullptr;
    if (!area) {
        GVLog(QStringLiteral("The PSD text layer '%1' has no text area to go into").arg(record.layerName()));
        return true;
    }
    // The area gets its document, bounds and text before it goes into the layer, so it is complete
    // when insertGraphic sees it.
    area->setDocument(document());
    area->setBounds(record.frame());
    area->setTextContents(QVariant::fromValue(text));
    insertGraphic(area, 0);
    return true;
}
