// The one registration call of the graphic classes this folder holds. Later graphic classes (bezier
// shapes and "Line", arrows, stars, polygons, text graphics, processor prototypes) join here.

#include "graphics/GVBoxedShape.h"
#include "graphics/GVGraphic.h"
#include "graphics/GVShapeImage.h"

void GVRegisterGraphicClasses() {
    GVRegisterGraphicClass(QStringLiteral("Rectangle"), [] { return std::make_shared<GVRectangle>(); });
    GVRegisterGraphicClass(QStringLiteral("Circle"), [] { return std::make_shared<GVCircle>(); });
    GVRegisterGraphicClass(QStringLiteral("BoxedShape"), [] { return std::make_shared<GVBoxedShape>(); });
    GVRegisterGraphicClass(QStringLiteral("ShapeImage"), [] { return std::make_shared<GVShapeImage>(); });
}
