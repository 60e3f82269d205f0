// PSD conversion of a group: its own record with the common attributes, and its children converted
// one by one (records list children top first; the group lists them bottom first).

#include "foundation/GVLog.h"
#include "layers/GVBitmapLayer.h"
#include "layers/GVDocumentInterface.h"
#include "layers/GVGroupLayer.h"
#include "layers/GVLayerFactories.h"
#include "layers/GVPSDLayerRecord.h"

bool GVGroupLayer::loadPSDLayer(const GVPSDLayerRecord &record) {
    // The base group only takes the children of the document's root record.
    if (!isBaseGroup()) GVLayer::loadPSDLayer(record);
    if (!record.isGroup()) {
        GVLog(QStringLiteral("Error loading PSD Layer: %1").arg(record.layerName()));
        return true;
    }
    const auto children = record.sublayerRecords();
    const QSizeF canvas = document() ? document()->canvasBounds().size() : QSizeF();
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        const auto &child = *it;
        if (!child) continue;
        std::shared_ptr<GVLayer> layer;
        if (child->isGroup()) {
            layer = GVGroupLayer::layerWithSize(QSizeF(), document());
        } else if (const GVLayerFactory shapes =
                       child->isText() ? GVLayerFactoryForType(GVShapeLayerRowType) : GVLayerFactory()) {
            // A text record becomes a shape layer holding its text (the shape layer reads the record).
            layer = shapes(canvas, document());
        }
        if (!layer) {
            // Other records (and text records while no shape layer is registered) come in as the pixels
            // the file holds for them.
            const QSizeF size = child->frame().size();
            layer = GVBitmapLayer::layerWithSize(size.width() >= 1 && size.height() >= 1 ? size : canvas,
                                                 document());
        }
        addLayer(layer);
        layer->loadPSDLayer(*child);
    }
    return true;
}

std::shared_ptr<GVPSDLayerRecord> GVGroupLayer::psdLayerForPSD(GVPSDDocumentRecord &psd) {
    auto record = GVLayer::psdLayerForPSD(psd);
    if (!record) return nullptr;
    record->setIsGroup(true);
    for (auto it = layers().rbegin(); it != layers().rend(); ++it) {
        if (!*it) continue;
        if (auto child = (*it)->psdLayerForPSD(psd)) record->addLayerToGroup(child);
    }
    return record;
}
