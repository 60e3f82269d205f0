// What scripts see of a layer: its bounds and origin as whole numbers, its blend mode by number or
// name, and the registration of these methods for the bridge.

#include "layers/GVLayerScripting.h"

#include "ae/AppleEvent.h"
#include "filters/GVBlendMode.h"
#include "foundation/GVLog.h"
#include "layers/GVBitmapLayer.h"
#include "layers/GVDocumentInterface.h"
#include "layers/GVLayer.h"
#include "layers/GVMaskLayer.h"
#include "ns/ObjectRuntime.h"

#include <mutex>

// Turns script calls into operations on a layer and layer values into plain lists, numbers and
// text. registerScriptMethods binds selector names to small wrappers that check for a null layer
// and then call the layer or the static helpers here. Bounds go first through the function
// returned by shapeBoundsProvider, a single shared slot handed out by reference so that other code
// can fill it; while it is empty, the layer's frame is used. scriptingRecordWithDescriptor stands
// apart and converts a script record into a key and value map.
std::function<std::optional<QList<int>>(const GVLayer &layer)> &GVLayerScripting::shapeBoundsProvider() {
    static std::function<std::optional<QList<int>>(const GVLayer &layer)> provider;
    return provider;
}

QList<int> GVLayerScripting::scriptingBounds(const GVLayer &layer) {
    if (shapeBoundsProvider())
        if (const auto bounds = shapeBoundsProvider()(layer)) return *bounds;
    const QRectF rect = layer.frame();
    return {int(rect.x()), int(rect.y()), int(rect.width()), int(rect.height())};
}

// Reads the frame directly, without asking the provider.
QList<int> GVLayerScripting::scriptingOrigin(const GVLayer &layer) {
    const QRectF rect = layer.frame();
    return {int(rect.x()), int(rect.y())};
}

// A layer that is not a bitmap, or a list that does not hold exactly two values, is logged and the
// layer stays where it was.
void GVLayerScripting::setScriptingOrigin(GVLayer &layer, const QVariantList &origin) {
    auto *bitmap = dynamic_cast<GVBitmapLayer *>(&layer);
    if (!bitmap || !layer.isBitmap()) {
        GVLog(QStringLiteral("Can't set the origin of non-bitmap layer %1").arg(layer.layerName()));
        return;
    }
    if (origin.size() != 2) {
        QStringList items;
        for (const QVariant &item : origin)
            items.append(item.toString());
        GVLog(QStringLiteral(
                  "setScriptingOrigin: need a two value array to set the origin (x,y), recieved (%1)")
                  .arg(items.join(QStringLiteral(", "))));
        return;
    }
    // Going through double lets numeric text with a fraction work: "12.7" becomes 12, where a
    // direct integer conversion would fail and give 0. Text that is no number also gives 0.
    bitmap->setDrawDelta(QPointF(int(origin[0].toDouble()), int(origin[1].toDouble())));
}

// A null name selects mode 0, Normal; any other string goes to the name lookup.
void GVLayerScripting::setBlendMode(GVLayer &layer, const QString &name) {
    layer.setCompositingMode(name.isNull() ? 0 : GVBlendModeForScriptingString(name));
}

// Reuses the present mask when it is a bitmap layer; otherwise a new one replaces it, sized to the
// canvas, or to the layer's frame when there is no document. The mask ends up enabled even if it
// was switched off before.
void GVLayerScripting::setLayerMaskImage(GVLayer &layer, const ci::CIImagePtr &image) {
    if (!image) {
        GVLog(QStringLiteral("Error: null image given for setLayerMaskImage."));
        return;
    }
    auto mask = std::dynamic_pointer_cast<GVBitmapLayer>(layer.mask());
    if (!mask) {
        const auto document = layer.document();
        const QSizeF size = document ? document->canvasBounds().size() : layer.frame().size();
        auto made = GVMaskLayer::layerWithSize(size, document);
        if (!made) return;
        layer.setMask(made);
        mask = made;
    }
    mask->setPixelBackedCIImage(image);
    layer.setMaskIsEnabled(true);
}

// The "usrf" list alternates keys and values, so ["size", 12, "bold", true] becomes size = "12"
// and bold = "true". A repeated key keeps its last value, and a final key without a value is
// dropped. Input that is not a record descriptor gives an empty map.
QVariantMap GVLayerScripting::scriptingRecordWithDescriptor(const QVariant &record) {
    ae::Descriptor descriptor;
    if (!ae::isDescriptor(record, &descriptor) || descriptor.type != QLatin1String("reco")) return {};
    const QVariantList fields = descriptor.value.toMap().value(QStringLiteral("usrf")).toList();
    QVariantMap dictionary;
    QString pendingKey;
    auto hasText = [](const QVariant &value) {
        switch (value.metaType().id()) {
        case QMetaType::QString:
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Double:
        case QMetaType::Float:
            return true;
        default:
            return false;
        }
    };
    for (const QVariant &item : fields) {
        if (!pendingKey.isEmpty() && hasText(item)) {
            // Numbers and booleans as text ("1", "2.5", "true"); consumers read numbers back.
            const QString text = item.metaType().id() == QMetaType::Bool
                                     ? (item.toBool() ? QStringLiteral("true") : QStringLiteral("false"))
                                     : item.toString();
            dictionary.insert(pendingKey, text);
            pendingKey.clear();
        } else if (!pendingKey.isEmpty()) {
            // Lists and records keep their descriptor form.
            dictionary.insert(pendingKey, item);
            pendingKey.clear();
        } else {
            // An empty pendingKey means that a key is expected, so an item with no text is passed
            // over and the next one is read as the key.
            pendingKey = item.toString();
        }
    }
    return dictionary;
}

// Later calls do nothing, and a concurrent call waits until the first has finished registering.
// With a null layer the getters return an empty value or 0 and the setters have no effect.
void GVLayerScripting::registerScriptMethods() {
    static std::once_flag once;
    std::call_once(once, [] {
        using Self = std::shared_ptr<GVLayer>;
        auto list = [](const QList<int> &numbers) {
            QVariantList out;
            for (int number : numbers)
                out.append(number);
            return out;
        };
        ns::ObjectRuntime::shared()
            .registerClass<GVLayer>(QStringLiteral("GVLayer"))
            .method("layerName", [](const Self &self) { return self ? self->layerName() : QString(); })
            .method("setLayerName:",
                    [](const Self &self, const QString &name) {
                        if (self) self->setLayerName(name);
                    })
            .method("scriptingBounds",
                    [list](const Self &self) { return self ? list(scriptingBounds(*self)) : QVariantList(); })
            .method("scriptingOrigin",
                    [list](const Self &self) { return self ? list(scriptingOrigin(*self)) : QVariantList(); })
            .method("setScriptingOrigin:",
                    [](const Self &self, const QVariantList &origin) {
                        if (self) setScriptingOrigin(*self, origin);
                    })
            .method("scriptingBlendMode",
                    [](const Self &self) { return qint64(self ? self->compositingMode() : 0); })
            .method("setScriptingBlendMode:",
                    [](const Self &self, qint64 mode) {
                        if (self) self->setCompositingMode(int(mode));
                    })
            .method("setBlendMode:",
                    [](const Self &self, const ns::Id &name) {
                        // Anything but a string is passed on as a null name, which resets the
                        // layer to Normal.
                        if (self) setBlendMode(*self, name.isString() ? name.value().toString() : QString());
                    })
            .method("setLayerMaskImage:", [](const Self &self, const ns::Id &image) {
                // A script's image object (the class "CIImage"), or an image a native caller passed.
                ci::CIImagePtr given = image.as<ci::CIImage>();
                if (!given) given = image.value().value<ci::CIImagePtr>();
                // An argument that holds no image arrives as null and is logged by
                // setLayerMaskImage, leaving the present mask alone.
                if (self) setLayerMaskImage(*self, given);
            });
    });
}
