/*
 * Replays a stored dictionary as graphics: loading keeps the dictionary, and each draw builds,
 * loads, paints and discards one graphic per usable entry, so no graphic outlives its turn in the
 * loop.
 */
#include "OVShapeLayer.h"

#include "OVGraphic.h"

void OVShapeLayer::loadPropertyListRepresentation(const QVariantMap &dictionary) {
    OVLayer::loadPropertyListRepresentation(dictionary);
    properties_ = dictionary;
}

void OVShapeLayer::drawInContext(cg::Context &context) {
    context.saveGState();
    const bool layered = beginCompositing(context, true);
    const QVariant list = properties_.value(QStringLiteral("GraphicsList"));
    if (list.typeId() == QMetaType::QVariantList) {
        const QVariantList graphics = list.toList();
        // The first entry ends on top.
        for (auto it = graphics.crbegin(); it != graphics.crend(); ++it) {
            // An entry that is no dictionary is passed over, and the others still draw.
            if (it->typeId() != QMetaType::QVariantMap) continue;
            const QVariantMap dictionary = it->toMap();
            std::unique_ptr<OVGraphic> graphic = OVGraphic::graphicForClass(
                OVPropertyList::string(dictionary, OVClassKey).value_or(QString()));
            if (!graphic) continue;
            graphic->loadPropertyListRepresentation(dictionary);
            graphic->draw(context);
        }
    }
    // The transparency layer, if one was begun, has to end before the state saved around it is
    // restored.
    if (layered) context.endTransparencyLayer();
    context.restoreGState();
}
