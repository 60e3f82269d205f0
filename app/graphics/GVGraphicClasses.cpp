// The one registration call of the graphic classes this folder holds. Later graphic classes (text
// graphics, processor prototypes) join here.

#include "graphics/GVArrowShape.h"
#include "graphics/GVBezierShape.h"
#include "graphics/GVBoxedShape.h"
#include "graphics/GVGraphic.h"
#include "graphics/GVMockGraphic.h"
#include "graphics/GVProcessorPrototypeShape.h"
#include "graphics/GVShapeImage.h"
#include "graphics/GVStarShape.h"

// Pairs each class-name string with a factory that default-constructs the matching graphic and
// hands it over in a shared_ptr. The lambdas capture nothing, so no instance exists until a
// factory is called, and each call yields a separate object. Names and types are not one to one:
// "BezierShape" and "Line" both produce a GVBezierShape.
void GVRegisterGraphicClasses() {
    GVRegisterGraphicClass(QStringLiteral("Rectangle"), [] { return std::make_shared<GVRectangle>(); });
    GVRegisterGraphicClass(QStringLiteral("Circle"), [] { return std::make_shared<GVCircle>(); });
    GVRegisterGraphicClass(QStringLiteral("BoxedShape"), [] { return std::make_shared<GVBoxedShape>(); });
    GVRegisterGraphicClass(QStringLiteral("ShapeImage"), [] { return std::make_shared<GVShapeImage>(); });
    // Legacy line graphics load as bezier shapes.
    GVRegisterGraphicClass(QStringLiteral("BezierShape"), [] { return std::make_shared<GVBezierShape>(); });
    GVRegisterGraphicClass(QStringLiteral("Line"), [] { return std::make_shared<GVBezierShape>(); });
    GVRegisterGraphicClass(QStringLiteral("ArrowShape"), [] { return std::make_shared<GVArrowShape>(); });
    GVRegisterGraphicClass(QStringLiteral("StarShape"), [] { return std::make_shared<GVStarShape>(); });
    GVRegisterGraphicClass(QStringLiteral("PolygonShape"), [] { return std::make_shared<GVPolygonShape>(); });
    // This string equals what GVMockGraphic::className() returns and what its property list
    // carries under "Class", so the two have to change together.
    GVRegisterGraphicClass(QStringLiteral("MockGraphic"), [] { return std::make_shared<GVMockGraphic>(); });
    GVRegisterGraphicClass(QStringLiteral("ProcessorPrototypeShape"),
                           [] { return std::make_shared<GVProcessorPrototypeShape>(); });
}
