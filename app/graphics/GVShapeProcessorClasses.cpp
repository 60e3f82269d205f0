// The one registration call of the processor classes this folder holds: the registry by class name,
// the object runtime with each class's input keys as key-value properties (scripts and editors take
// the same road), and the prototype graphic. Later processor files add their own calls here.

#include "ci/CIVector.h"
#include "graphics/GVShapeDistributeProcessor.h"
#include "graphics/GVShapeDuplicatorProcessor.h"
#include "graphics/GVShapeGeometryProcessors.h"
#include "graphics/GVShapeProcessor.h"
#include "graphics/GVShapeProcessorRegistry.h"
#include "ns/ObjectRuntime.h"

#include <mutex>

namespace {

// Inputs cross to scripts as plain values: vectors as their "[x y]" text.
ns::Id plainValue(const QVariant &value) {
    if (value.metaType() == QMetaType::fromType<ci::CIVector>())
        return ns::Id::fromValue(value.value<ci::CIVector>().stringRepresentation());
    return ns::Id::fromValue(value);
}

template <class T> void registerWithRuntime(const QString &name) {
    ns::Class &cls = ns::ObjectRuntime::shared().registerClass<T>(name, QStringLiteral("GVShapeProcessor"));
    const T probe;
    for (const QString &key : probe.inputKeys()) {
        ns::Property property;
        property.get = [key](const ns::Id &self) {
            const auto processor = self.as<T>();
            return processor ? plainValue(processor->valueForKey(key)) : ns::Id();
        };
        property.set = [key](const ns::Id &self, const ns::Id &value) {
            if (const auto processor = self.as<T>()) processor->setValueForKey(value.value(), key);
        };
        cls.addProperty(key, std::move(property));
    }
}

} // namespace

void GVRegisterShapeProcessors() {
    GVRegisterGeometryShapeProcessors();
    GVRegisterDistributeShapeProcessors();
    GVRegisterDuplicatorShapeProcessor();
    static std::once_flag runtimeOnce;
    std::call_once(runtimeOnce, [] {
        ns::ObjectRuntime::shared().registerClass<GVShapeProcessor>(QStringLiteral("GVShapeProcessor"));
        registerWithRuntime<GVShapeTranslateProcessor>(QStringLiteral("GVShapeTranslateProcessor"));
        registerWithRuntime<GVShapeAttributeProcessor>(QStringLiteral("GVShapeAttributeProcessor"));
        registerWithRuntime<GVShapeScaleProcessor>(QStringLiteral("GVShapeScaleProcessor"));
        registerWithRuntime<GVShapeFlipProcessor>(QStringLiteral("GVShapeFlipProcessor"));
        registerWithRuntime<GVShapeOrderProcessor>(QStringLiteral("GVShapeOrderProcessor"));
        registerWithRuntime<GVShapeOrderFlipProcessor>(QStringLiteral("GVShapeOrderFlipProcessor"));
        registerWithRuntime<GVShapeHorizontileDistributeProcessor>(
            QStringLiteral("GVShapeHorizontileDistributeProcessor"));
        registerWithRuntime<GVShapeVerticalDistributeProcessor>(
            QStringLiteral("GVShapeVerticalDistributeProcessor"));
        registerWithRuntime<GVShapeDuplicatorProcessor>(QStringLiteral("GVShapeDuplicatorProcessor"));
    });
}
