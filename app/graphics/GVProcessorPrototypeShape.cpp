/*
 * Copies through the base class alone, since the shape adds no fields.
 */
#include "graphics/GVProcessorPrototypeShape.h"

GVGraphicPtr GVProcessorPrototypeShape::copy() const {
    auto made = std::make_shared<GVProcessorPrototypeShape>();
    copyBaseInto(*made);
    return made;
}
