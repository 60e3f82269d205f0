/*
 * Bundles one arrow, one polygon and one star into a single graphic, and walks them in shapes()
 * order for lookup, saving and loading. Lookup stops at the first shape that answers, while in the
 * merged property list a later shape replaces an earlier one's value.
 */
#include "graphics/GVMockGraphic.h"

GVMockGraphic::GVMockGraphic()
    : arrowShape_(std::make_shared<GVArrowShape>()), polygonShape_(std::make_shared<GVPolygonShape>()),
      starShape_(std::make_shared<GVStarShape>()) {}

GVGraphicPtr GVMockGraphic::copy() const {
    auto c = std::make_shared<GVMockGraphic>();
    copyBaseInto(*c);
    // The constructor gave c default shapes; each is replaced by a copy, so changing one graphic's
    // settings leaves the other's alone.
    c->arrowShape_ = std::static_pointer_cast<GVArrowShape>(arrowShape_->copy());
    c->polygonShape_ = std::static_pointer_cast<GVPolygonShape>(polygonShape_->copy());
    c->starShape_ = std::static_pointer_cast<GVStarShape>(starShape_->copy());
    return c;
}

bool GVMockGraphic::respondsTo(const QString &name) const {
    return forwardingTarget(name) != nullptr || GVGraphic::respondsTo(name);
}

const GVGraphic *GVMockGraphic::forwardingTarget(const QString &name) const {
    // The returned raw pointer outlives the temporary vector because the members still own the
    // shapes.
    for (const GVGraphicPtr &shape : shapes())
        if (shape->respondsTo(name)) return shape.get();
    return nullptr;
}

QVariantMap GVMockGraphic::propertyListRepresentation() const {
    QVariantMap merged;
    // Inserting a map overwrites shared keys, so the order of merging decides which value stays.
    for (const GVGraphicPtr &shape : shapes())
        merged.insert(shape->propertyListRepresentation());
    merged.insert(GVGraphic::propertyListRepresentation());
    // An arrow leaves out the classic style (0) as its default; the style graphic starts its arrow
    // bendable, so it always states the style or a classic choice would not come back.
    merged.insert(QStringLiteral("ShapeStyle"), qint64(arrowShape_->arrowShapeStyle()));
    return merged;
}

bool GVMockGraphic::loadPropertyListRepresentation(const QVariantMap &dictionary,
                                                   const std::shared_ptr<GVDocumentInterface> &document,
                                                   ns::Error *error) {
    GVGraphic::loadPropertyListRepresentation(dictionary, document, error);
    // Shapes receive nullptr, so only the base load can fill the caller's error.
    for (const GVGraphicPtr &shape : shapes())
        shape->loadPropertyListRepresentation(dictionary, document, nullptr);
    return true;
}
