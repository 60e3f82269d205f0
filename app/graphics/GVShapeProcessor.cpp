// The processor base: links, typed inputs under a lock, defaults, the undoable road for editors and
// handles, handle drawing and drags, and the property-list archive of one processor and of a list.
// Reading a list makes processors only through the registry, so a file names no other class.

#include "graphics/GVShapeProcessor.h"

#include "ci/CIFilter.h"
#include "ci/CIVector.h"
#include "foundation/GVLog.h"
#include "foundation/GVRotation.h"
#include "foundation/KLGlobalColors.h"
#include "graphics/GVShapeLayer.h"
#include "graphics/GVShapeProcessorRegistry.h"
#include "layers/GVLayerCanvasServices.h"
#include "ns/Event.h"
#include "ns/PropertyList.h"

#include <cmath>

using namespace ci;

GVShapeProcessor::~GVShapeProcessor() = default;

// The undo manager is the owning layer's, so a processor without a layer has none and callers must
// expect null.
ns::UndoManager *GVShapeProcessor::undoManager() const {
    const auto owner = layer();
    return owner ? owner->undoManager() : nullptr;
}

GVShapeWorkingSet GVShapeProcessor::processShapes(GVShapeWorkingSet shapes, const GVShapeProcessContext &) {
    return shapes;
}

// ---- Inputs -------------------------------------------------------------------------------------------

QStringList GVShapeProcessor::inputKeys() const {
    // Slot order is kept, and setDefaultsForCanvas writes its defaults in this same order.
    QStringList keys;
    for (const InputSlot &slot : inputSlots())
        keys.append(slot.key);
    return keys;
}

bool GVShapeProcessor::hasInputKey(const QString &key) const {
    for (const InputSlot &slot : inputSlots())
        if (slot.key == key) return true;
    return false;
}

QVariantMap GVShapeProcessor::filterLevelAttributes(const QString &displayName, const QString &description) {
    return {{kCIAttributeFilterDisplayName, displayName},
            {kCIAttributeFilterCategories, QVariantList()},
            {kCIAttributeDescription, description}};
}

// With no entries here, display names come out empty, defaults fall back to the stored value, and
// the slider checks see a span of 0, so they neither floor nor round.
QVariantMap GVShapeProcessor::attributes() const {
    return {};
}

QString GVShapeProcessor::localizedNameForInputKey(const QString &key) const {
    const QVariant entry = attributes().value(key);
    // The attributes mix filter-level entries, such as the display name string, with one map per
    // input; a key whose entry is no map gets an empty name.
    if (entry.typeId() != QMetaType::QVariantMap) return QString();
    return entry.toMap().value(kCIAttributeDisplayName).toString();
}

// Two results look alike and differ only in ok: an invalid value comes back invalid with ok true,
// which setValueForKey takes as a request to clear the input, while a value of the wrong type
// comes back invalid with ok false.
QVariant GVShapeProcessor::converted(const QVariant &value, InputType type, bool *ok) {
    *ok = true;
    if (!value.isValid()) return QVariant();
    switch (type) {
    case InputType::Number: {
        bool good = false;
        // Numeric text is accepted, so "12.5" is stored as 12.5, and a bool becomes 1 or 0; text
        // that does not parse is refused.
        const double number = value.toDouble(&good);
        if (!good && value.typeId() != QMetaType::Bool) break;
        return good ? number : (value.toBool() ? 1.0 : 0.0);
    }
    case InputType::Boolean:
        if (value.typeId() == QMetaType::Bool) return value;
        // Any non-zero number is true, so 0.5 gives true and the text "0" gives false; the text
        // "true" is no number and is refused.
        if (value.canConvert<double>()) {
            bool good = false;
            const double number = value.toDouble(&good);
            if (good) return number != 0;
        }
        break;
    case InputType::Vector:
        // The exact type check matters because canConvert alone would also accept types that
        // merely have a conversion; points and strings get their own conversions below.
        if (value.canConvert<ci::CIVector>() && value.metaType() == QMetaType::fromType<ci::CIVector>())
            return value;
        if (value.typeId() == QMetaType::QPointF)
            return QVariant::fromValue(ci::CIVector::vectorWithPoint(value.toPointF()));
        if (value.typeId() == QMetaType::QString)
            return QVariant::fromValue(ci::CIVector::vectorWithString(value.toString()));
        break;
    case InputType::Color:
        if (value.typeId() == QMetaType::QColor) return value;
        break;
    case InputType::String:
        if (value.typeId() == QMetaType::QString) return value;
        break;
    }
    *ok = false;
    return QVariant();
}

QVariant GVShapeProcessor::valueForKey(const QString &key) const {
    std::lock_guard guard(inputsLock_);
    return inputs_.value(key);
}

// An unknown key or a value that cannot be converted returns false and leaves the stored value as
// it was. Conversion happens before the lock is taken, so the lock covers only the change to the
// map.
bool GVShapeProcessor::setValueForKey(const QVariant &value, const QString &key) {
    for (const InputSlot &slot : inputSlots()) {
        if (slot.key != key) continue;
        bool ok = false;
        const QVariant stored = converted(value, slot.type, &ok);
        if (!ok) return false;
        std::lock_guard guard(inputsLock_);
        // Clearing removes the key instead of storing an invalid value, so the readers below give
        // 0, false or the origin for it.
        if (stored.isValid())
            inputs_.insert(key, stored);
        else
            inputs_.remove(key);
        return true;
    }
    return false;
}

double GVShapeProcessor::numberForKey(const QString &key) const {
    const QVariant value = valueForKey(key);
    return value.isValid() ? value.toDouble() : 0.0;
}

bool GVShapeProcessor::boolForKey(const QString &key) const {
    const QVariant value = valueForKey(key);
    return value.isValid() && value.toBool();
}

QPointF GVShapeProcessor::pointForKey(const QString &key) const {
    const QVariant value = valueForKey(key);
    // Points are stored as vectors by converted, so this one type check covers them; a missing
    // input or one of another type reads as the origin.
    if (value.metaType() == QMetaType::fromType<ci::CIVector>())
        return value.value<ci::CIVector>().pointValue();
    return QPointF();
}

QVariantMap GVShapeProcessor::inputValues() const {
    // The caller gets its own copy of the map and can walk it without the lock while another
    // thread changes the inputs.
    std::lock_guard guard(inputsLock_);
    return inputs_;
}

// ---- Defaults and the undoable road -------------------------------------------------------------------

void GVShapeProcessor::setDefaultsForCanvas(GVLayerCanvasServices *canvas) {
    const auto owner = layer();
    for (const QString &key : inputKeys()) {
        const QVariant value = defaultValueForKey(key, canvas);
        // Writing an invalid value would clear the input, so keys without a default are skipped
        // and keep what they hold.
        if (!value.isValid()) continue;
        // With a layer the default takes the layer's road; without one it is stored directly, so a
        // processor can be filled before it joins a layer. The layer's road needs
        // shared_from_this, so the processor must already be held by a shared_ptr, which rules out
        // a call from a constructor.
        if (owner)
            owner->setProcessValue(value, key, shared_from_this());
        else
            setValueForKey(value, key);
    }
}

QVariant GVShapeProcessor::defaultValueForKey(const QString &key) const {
    const QVariantMap entry = attributes().value(key).toMap();
    if (entry.contains(kCIAttributeDefault)) return entry.value(kCIAttributeDefault);
    // An input that declares no default answers its current value, so resetting it writes the same
    // value again.
    return valueForKey(key);
}

QVariant GVShapeProcessor::defaultValueForKey(const QString &key, GVLayerCanvasServices *) const {
    return defaultValueForKey(key);
}

// Without a layer this does nothing at all, unlike setDefaultsForCanvas, which then stores
// directly. The control settings are validated last, once the layer has been given the new value.
void GVShapeProcessor::setProcessValue(const QVariant &value, const QString &key) {
    const auto owner = layer();
    if (!owner) return;
    owner->setProcessValue(value, key, shared_from_this());
    validateControlSettings();
}

void GVShapeProcessor::resetProcessValueForKey(const QString &key) {
    const auto owner = layer();
    setProcessValue(defaultValueForKey(key, owner ? owner->canvasServices() : nullptr), key);
}

namespace {

// A missing limit reads as 0, so an entry with neither limit has a span of 0.
double sliderSpan(const QVariantMap &entry) {
    return entry.value(kCIAttributeSliderMax).toDouble() - entry.value(kCIAttributeSliderMin).toDouble();
}

} // namespace

// An explicit entry wins over the span. Otherwise a slider from 0 to 100 is floored, while one
// from 0 to 20 is not, since the span must exceed 20.
bool GVShapeProcessor::shouldFloorSlider(const QString &key) const {
    const QVariantMap entry = attributes().value(key).toMap();
    if (entry.contains(GVShouldFloorSliderKey)) return entry.value(GVShouldFloorSliderKey).toBool();
    return sliderSpan(entry) > 20;
}

// Flooring takes precedence, so the two are never both true. Without explicit entries a span of 10
// is rounded, and a span of 1 is neither rounded nor floored.
bool GVShapeProcessor::shouldRoundInput(const QString &key) const {
    if (shouldFloorSlider(key)) return false;
    const QVariantMap entry = attributes().value(key).toMap();
    if (entry.contains(GVShouldRoundInputKey)) return entry.value(GVShouldRoundInputKey).toBool();
    return sliderSpan(entry) > 2;
}

// ---- Handles ------------------------------------------------------------------------------------------

namespace {

// One state serves all processors and is built on first use, so drawing works before
// GVSetShapeProcessorHUD has been called.
GVShapeProcessorHUD &hudState() {
    static GVShapeProcessorHUD state;
    return state;
}

double hudStep(const GVShapeProcessor &processor) {
    const GVShapeProcessorHUD &hud = hudState();
    const auto layer = processor.layer();
    // The callback is optional, and without it the handles are drawn at full strength. It is
    // handed a null document when the processor has no layer, so an installed callback must cope
    // with that.
    return hud.animationStep ? hud.animationStep(layer ? layer->document().get() : nullptr) : 1.0;
}

} // namespace

void GVSetShapeProcessorHUD(GVShapeProcessorHUD hud) {
    hudState() = std::move(hud);
}

const GVShapeProcessorHUD &GVShapeProcessorHUDState() {
    return hudState();
}

bool GVShapeProcessor::drawRect(const QRectF &, cg::Context &, GVLayerCanvasServices &) {
    return false;
}

void GVShapeProcessor::drawHandleAtLocation(QPointF location, GVLayerCanvasServices &canvas,
                                            cg::Context &surface) const {
    const auto owner = layer();
    const double zoom = owner ? owner->canvasZoom() : 1.0;
    const double backing = canvas.backingScaleFactor();
    // Only the position follows the zoom; the sizes follow the backing scale, so a handle does not
    // grow as the user zooms in. At zoom 2 and backing 2, location (10, 20) is drawn around (20,
    // 40) with a dot of radius 6 and a ring of radius 8.
    const QPointF at(location.x() * zoom, location.y() * zoom);
    const double alpha = hudStep(*this);
    surface.saveGState();
    surface.setFillColor(cg::Color::fromQColor(GVHandlesColor()).withAlpha(alpha));
    const double inner = 3 * backing;
    surface.fillEllipseInRect(QRectF(at.x() - inner, at.y() - inner, 2 * inner, 2 * inner));
    const double outer = 4 * backing;
    QPainterPath ring;
    ring.addEllipse(QRectF(at.x() - outer, at.y() - outer, 2 * outer, 2 * outer));
    surface.setStrokeColor(cg::Color::rgb(1, 1, 1, alpha));
    surface.setLineWidth(1);
    surface.strokePath(ring);
    surface.restoreGState();
}

void GVShapeProcessor::drawHUDOvalAtLocation(QPointF location, double radius, GVLayerCanvasServices &,
                                             cg::Context &surface) const {
    const auto owner = layer();
    const double zoom = owner ? owner->canvasZoom() : 1.0;
    const QPointF at(location.x() * zoom, location.y() * zoom);
    // Here the radius follows the zoom too, because the oval shows a real extent on the canvas.
    const double scaled = radius * zoom;
    const double step = hudStep(*this);
    auto circle = [&](double r) {
        QPainterPath path;
        path.addEllipse(at, r, r);
        return path;
    };
    surface.saveGState();
    surface.setLineWidth(1);
    surface.setStrokeColor(cg::Color::fromQColor(GVHandlesColor()).withAlpha(0.7 * step));
    // The two strokes are 1 wide and lie half a unit either side of the radius, so they touch
    // without overlapping: a scaled radius of 100 gives circles at 99.5 and 100.5.
    surface.strokePath(circle(scaled - 0.5));
    surface.setStrokeColor(cg::Color::rgb(1, 1, 1, 0.6 * step));
    surface.strokePath(circle(scaled + 0.5));
    surface.restoreGState();
}

namespace {

// Both drags wait on these events. The mouse-up must be among them, since it is what normally ends
// their loops.
constexpr quint64 trackingMask = ns::Event::maskForType(ns::Event::LeftMouseUp) |
                                 ns::Event::maskForType(ns::Event::LeftMouseDragged) |
                                 ns::Event::maskForType(ns::Event::FlagsChanged);

void redisplayAfterDrag(GVShapeLayer *layer, GVLayerCanvasServices &canvas) {
    canvas.setSurfaceNeedsDisplayInCanvasRect(QRectF());
    if (layer) layer->setProcessChainNeedsDisplay();
}

} // namespace

// Runs its own event loop and returns on mouse-up or when no further event comes, so the caller is
// blocked for the whole drag. Every drag event writes the input through the layer and asks for
// redisplay.
void GVShapeProcessor::beginMovingPosition(const QString &key, const ns::Event &event,
                                           GVLayerCanvasServices &canvas) {
    const auto owner = layer();
    if (!owner) return;
    const QPointF start0 = pointForKey(key);
    bool shift = event.modifierFlags() & ns::Event::ShiftKeyMask;
    const QPointF pressed = canvas.canvasPointForEvent(event);
    const QPointF start(std::floor(pressed.x()), std::floor(pressed.y()));
    // Snapping is decided once at the press, so switching it during the drag has no effect until
    // the next one.
    const int options = canvas.shouldDisableSnapping() ? 0 : 4;
    for (;;) {
        QPointF point;
        std::optional<ns::Event> next = canvas.nextTrackingEventMatchingMask(trackingMask, &point, options);
        if (!next || next->type() == ns::Event::LeftMouseUp) return;
        if (next->type() == ns::Event::FlagsChanged) {
            // A Shift change only updates the flag; the position follows at the next drag event.
            shift = next->modifierFlags() & ns::Event::ShiftKeyMask;
            continue;
        }
        if (shift) point = GVSnapLine(start0, point);
        // The offset is measured from the press and added to the original position, so rounding
        // does not build up over many events. With the input at (50, 50) and a press at (52.6,
        // 51.2), floored to (52, 51), a pointer at (62, 56) stores (60, 55).
        const QPointF moved = start0 + (point - start);
        owner->setProcessValue(QVariant::fromValue(ci::CIVector::vectorWithPoint(moved)), key,
                               shared_from_this());
        redisplayAfterDrag(owner.get(), canvas);
    }
}

void GVShapeProcessor::beginMovingRadius(const QString &key, const ns::Event &,
                                         GVLayerCanvasServices &canvas) {
    const auto owner = layer();
    if (!owner) return;
    // The centre is read once, and an unset inputCenter counts as the origin. The radius is the
    // pointer's distance from it, whatever the radius was before: centre (10, 10) and pointer (13,
    // 14) store 5.
    const QPointF centre = pointForKey(QStringLiteral("inputCenter"));
    for (;;) {
        QPointF point;
        std::optional<ns::Event> next = canvas.nextTrackingEventMatchingMask(trackingMask, &point, 0);
        if (!next || next->type() == ns::Event::LeftMouseUp) return;
        owner->setProcessValue(GVDistanceBetweenPoints(centre, point), key, shared_from_this());
        redisplayAfterDrag(owner.get(), canvas);
    }
}

// ---- Archive ------------------------------------------------------------------------------------------

QVariantMap GVShapeProcessor::propertyListRepresentation() const {
    // The base writes no input values. The "class" entry is what processListFromData uses to
    // choose the factory, so it must match a registered name.
    return {{QStringLiteral("class"), className()}, {QStringLiteral("enabled"), isEnabled()}};
}

bool GVShapeProcessor::loadPropertyListRepresentation(const QVariantMap &dictionary) {
    // A dictionary without "enabled" loads as disabled, because a missing value reads as false.
    setEnabled(dictionary.value(QStringLiteral("enabled")).toBool());
    return true;
}

// The copy passes through the property list, so it carries just what the representation writes and
// the loader reads back. No layer is set on it here; the caller has to do that.
std::shared_ptr<GVShapeProcessor> GVShapeProcessor::copy() const {
    const QVariantMap dictionary = propertyListRepresentation();
    GVShapeProcessorPtr made = GVShapeProcessorRegistry::shared().make(className());
    if (!made) {
        GVLog(QStringLiteral("Could not find class for %1").arg(className()));
        return nullptr;
    }
    if (!made->loadPropertyListRepresentation(dictionary)) {
        GVLog(QStringLiteral("Could not copy the processor %1").arg(className()));
        GVLog(QString::fromUtf8(
            ns::PropertyList::dataWithPropertyList(dictionary, ns::PropertyList::Format::XML)));
        return nullptr;
    }
    return made;
}

std::shared_ptr<GVShapeProcessor> GVShapeProcessor::clone() const {
    GVShapeProcessorPtr made = GVShapeProcessorRegistry::shared().make(className());
    if (!made) return nullptr;
    made->setEnabled(isEnabled());
    {
        // The new processor's lock is held while inputValues takes this one's; they belong to
        // different objects, so the nesting does not block itself.
        std::lock_guard guard(made->inputsLock_);
        made->inputs_ = inputValues();
    }
    // Runs last and outside the lock, so it finds the enabled flag and inputs in place and may use
    // the new processor's locking accessors.
    copyStateInto(*made);
    return made;
}

QByteArray GVShapeProcessor::serializedDataFromProcessList(const std::vector<GVShapeProcessorPtr> &list) {
    // An empty list becomes empty data, which processListFromData reads back as an empty list.
    // Null entries are skipped, so a list of nothing but nulls still gives an archive, holding an
    // empty array.
    if (list.empty()) return QByteArray();
    QVariantList array;
    for (const GVShapeProcessorPtr &processor : list)
        if (processor) array.append(processor->propertyListRepresentation());
    ns::Error error;
    const QByteArray data =
        ns::PropertyList::dataWithPropertyList(array, ns::PropertyList::Format::XML, &error);
    if (data.isEmpty()) {
        GVLog(QStringLiteral("Could not create processListData: %1").arg(error.description()));
        return QByteArray();
    }
    return data;
}

// Data that is no array gives an empty list. A bad element is logged and skipped, and the
// remaining processors keep their order.
std::vector<GVShapeProcessorPtr>
GVShapeProcessor::processListFromData(const QByteArray &data, const std::shared_ptr<GVShapeLayer> &layer) {
    std::vector<GVShapeProcessorPtr> list;
    if (data.isEmpty()) return list;
    const QVariant parsed = ns::PropertyList::propertyListWithData(data);
    if (parsed.typeId() != QMetaType::QVariantList) return list;
    for (const QVariant &element : parsed.toList()) {
        const QVariantMap dictionary = element.toMap();
        const QString name = dictionary.value(QStringLiteral("class")).toString();
        if (element.typeId() != QMetaType::QVariantMap || name.isEmpty()) {
            GVLog(QStringLiteral("Missing class name in process dictionary: %1").arg(element.toString()));
            continue;
        }
        // The layer is set before the dictionary is loaded, so loading can already reach it.
        GVShapeProcessorPtr processor = processorWithLayer(name, layer);
        if (!processor) {
            GVLog(QStringLiteral("Could not find class for %1").arg(name));
            continue;
        }
        if (!processor->loadPropertyListRepresentation(dictionary)) {
            GVLog(QStringLiteral("Could not load property list for %1").arg(name));
            GVLog(QString::fromUtf8(
                ns::PropertyList::dataWithPropertyList(dictionary, ns::PropertyList::Format::XML)));
            continue;
        }
        list.push_back(processor);
    }
    return list;
}

GVShapeProcessorPtr GVShapeProcessor::processorWithLayer(const QString &className,
                                                         const std::shared_ptr<GVShapeLayer> &layer) {
    GVShapeProcessorPtr processor = GVShapeProcessorRegistry::shared().make(className);
    if (processor) processor->setLayer(layer);
    return processor;
}

// True as soon as there is something to work on: a selection, any graphic, or shapes left by
// earlier processing.
bool GVShapeProcessor::validateMenuItemForLayer(const GVShapeLayer &layer) {
    if (!layer.selectedGraphics().empty()) return true;
    if (!layer.graphics().empty()) return true;
    return !layer.processedShapes().empty();
}

// ---- The registry -------------------------------------------------------------------------------------

GVShapeProcessorRegistry &GVShapeProcessorRegistry::shared() {
    static GVShapeProcessorRegistry registry;
    return registry;
}

void GVShapeProcessorRegistry::registerProcessor(const QString &className, Factory factory) {
    std::lock_guard guard(lock_);
    for (Entry &entry : entries_)
        if (entry.name == className) {
            // Registering a name again replaces its factory in place, so names stay unique and
            // keep their position in classNames.
            entry.factory = std::move(factory);
            return;
        }
    entries_.push_back({className, std::move(factory)});
}

bool GVShapeProcessorRegistry::hasClass(const QString &className) const {
    std::lock_guard guard(lock_);
    for (const Entry &entry : entries_)
        if (entry.name == className) return true;
    return false;
}

GVShapeProcessorPtr GVShapeProcessorRegistry::make(const QString &className) const {
    // The factory is copied under the lock and called after its release, so a factory may use the
    // registry itself without waiting on a lock held here.
    Factory factory;
    {
        std::lock_guard guard(lock_);
        for (const Entry &entry : entries_)
            if (entry.name == className) factory = entry.factory;
    }
    return factory ? factory() : nullptr;
}

QString GVShapeProcessorRegistry::localizedNameForFilterName(const QString &className) const {
    // The name belongs to an instance, so one is made just to ask it and then dropped; an unknown
    // class gives an empty name.
    const GVShapeProcessorPtr made = make(className);
    return made ? made->localizedName() : QString();
}

QStringList GVShapeProcessorRegistry::classNames() const {
    std::lock_guard guard(lock_);
    QStringList names;
    for (const Entry &entry : entries_)
        names.append(entry.name);
    return names;
}
