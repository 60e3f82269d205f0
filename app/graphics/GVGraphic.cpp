// The graphic model: the undoable setters, change notification, change transactions, the graphic
// dictionary, the metadata list, copying and style transfer. Every setter that changes something
// registers its exact inverse, so undo restores the old value and redo the new one; a setter given
// the value it already holds registers nothing.

#include "graphics/GVGraphic.h"

#include "bezier/KLBezierPath.h"
#include "filters/GVGradientConfig.h"
#include "foundation/GVLog.h"
#include "foundation/GVRotation.h"
#include "foundation/KLLocalizedString.h"
#include "layers/GVDocumentInterface.h"
#include "layers/GVLayerCanvasServices.h"
#include "ns/NotificationCenter.h"
#include "ns/UndoManager.h"

#include <cmath>

namespace {

// A typical setter compares, registers a closure that calls the same setter with the old value,
// stores, and calls didChange. That call redraws through the layer, passes the news to a compound
// parent and drops cached bounds. Between beginChangeTransaction and commitChangeTransaction,
// geometry goes to direct fields without undo; the commit then sends what differs through the
// ordinary setters. Those setters write to the direct field while the transaction flag is set, so
// the commit clears it first.
constexpr double kTolerance = 1e-6;

// A NaN counts as no difference, because comparisons with it are false; setters that rely on this
// test ignore one.
bool differs(double a, double b) {
    return std::fabs(a - b) > kTolerance;
}

// The remainder of division by 360 with the argument's sign; within 2^-23 of ±360 it is 0.
double normalisedAngle(double angle) {
    // fmod keeps the sign: 370 becomes 10 and -370 becomes -10. A result within rounding distance
    // of a full turn would otherwise be kept as almost 360 instead of 0.
    double r = std::fmod(angle, 360.0);
    const double epsilon = std::ldexp(1.0, -23);
    if (std::fabs(r - 360.0) <= epsilon || std::fabs(r + 360.0) <= epsilon) r = 0;
    return r;
}

} // namespace

// What the setters leave on a graphic without document or layer: a 1 × 1 box, black fill, white stroke.
GVGraphic::GVGraphic() : bounds_(0, 0, 1, 1) {
    static const cg::Color black = cg::Color::gray(0, 1), white = cg::Color::gray(1, 1);
    fillColor_ = black;
    strokeColor_ = white;
}

GVGraphic::~GVGraphic() = default;

GVLayerCanvasServices *GVGraphic::canvas() const {
    return layer_ ? layer_->canvasServices() : nullptr;
}

cg::ColorSpaceRef GVGraphic::documentColorSpace() const {
    const auto doc = document();
    return doc ? doc->colorSpace() : nullptr;
}

QString GVGraphic::description() const {
    const QRectF b = bounds();
    return QStringLiteral("<GV%1: %2> {{%3, %4}, {%5, %6}}")
        .arg(className())
        .arg(quintptr(this), 0, 16)
        .arg(b.x())
        .arg(b.y())
        .arg(b.width())
        .arg(b.height());
}

// ---- Undo ----

bool GVGraphic::canRegisterUndo() const {
    const auto doc = document();
    return doc && doc->undoManager() && !weak_from_this().expired();
}

// The closure receives the graphic as an argument and need not capture it. When it runs, it calls
// a setter, which registers the opposite change in turn; that is how redo comes about. Without an
// action name the undo title is left alone.
void GVGraphic::registerUndoFunction(std::function<void(GVGraphic &)> inverse, const char *actionName) {
    const auto doc = document();
    ns::UndoManager *manager = doc ? doc->undoManager() : nullptr;
    std::shared_ptr<GVGraphic> self = weak_from_this().lock();
    if (!manager || !self) return; // a graphic not owned by a shared pointer cannot be an undo target
    manager->registerUndoWithTarget(self, [inverse = std::move(inverse)](GVGraphic &g) { inverse(g); });
    if (actionName) doc->setUndoActionName(KLLocalizedString(actionName));
}

// ---- Change notification ----

void GVGraphic::didChange() {
    // Setters call it before and after the change: the kept bounds go either way (also without a
    // layer, whose graphic may join one later).
    forgetDrawingBounds();
    if (!layer_ || isChanging_) return;
    // Guards against re-entry: the parent or an observer may come back to this method while it is
    // still running, and that inner call ends at the test above.
    isChanging_ = true;
    layer_->invalidateGraphic(*this);
    if (auto parent = compoundParentGraphic()) parent->didChange();
    // Suppression stops only the notification; the redraw request, the parent's update and the
    // clearing of caches still take place.
    if (!layer_->graphicsShouldSuppressChangeNotifications())
        ns::NotificationCenter::defaultCenter().postNotificationName(GVGraphicDidChangeNotification, this);
    clearCaches();
    // An observer may have measured the bounds during the notification. On the call made before a
    // change those are the old bounds, and they must not survive it.
    forgetDrawingBounds();
    isChanging_ = false;
}

// Metadata is not painted, so a notification is enough and nothing is invalidated.
void GVGraphic::metaPropertyDidChange() {
    if (!layer_ || layer_->graphicsShouldSuppressChangeNotifications()) return;
    ns::NotificationCenter::defaultCenter().postNotificationName(GVGraphicMetaPropertyDidChangeNotification,
                                                                 this);
}

// A compound parent's caches depend on its parts, so the clearing continues up the chain of
// parents.
void GVGraphic::clearCaches() {
    forgetDrawingBounds();
    if (auto parent = compoundParentGraphic()) parent->clearCaches();
}

// ---- Geometry values ----

QRectF GVGraphic::bounds() const {
    return inChangeTransaction_ ? directBounds_ : bounds_;
}

// In a transaction only the working box changes, without undo or redraw. Otherwise didChange runs
// twice: first while the old box still stands, so that its area is redrawn, then with the new one.
// Qt compares rectangles with a small tolerance, so rounding noise does not create an undo step.
void GVGraphic::setBounds(const QRectF &rect) {
    if (inChangeTransaction_) {
        if (directBounds_ == rect) return;
        directBounds_ = rect;
        resetRotatedBoundsCache();
        return;
    }
    if (bounds_ == rect) return;
    const QRectF old = bounds_;
    registerUndo([old](GVGraphic &g) { g.setBounds(old); });
    didChange();
    bounds_ = rect;
    resetRotatedBoundsCache();
    didChange();
}

// moveLeft shifts the whole box and keeps its width, unlike setLeft, which would stretch it.
void GVGraphic::setXPosition(double x) {
    QRectF b = bounds();
    b.moveLeft(x);
    setBounds(b);
}

void GVGraphic::setYPosition(double y) {
    QRectF b = bounds();
    b.moveTop(y);
    setBounds(b);
}

void GVGraphic::setWidth(double width) {
    QRectF b = bounds();
    b.setWidth(width);
    setBounds(b);
}

void GVGraphic::setHeight(double height) {
    QRectF b = bounds();
    b.setHeight(height);
    setBounds(b);
}

// The stored angle lies strictly between -360 and 360. In a transaction only directAngle_ changes,
// and the undo step is left to the commit.
void GVGraphic::setAngle(double angle) {
    const double current = inChangeTransaction_ ? directAngle_ : angle_;
    if (!differs(angle, current)) return;
    const double value = normalisedAngle(angle);
    didChange();
    if (inChangeTransaction_) {
        directAngle_ = value;
    } else {
        const double old = angle_;
        registerUndo([old](GVGraphic &g) { g.setAngle(old); }, "Rotate");
        angle_ = value;
    }
    resetRotatedBoundsCache();
    if (auto services = canvas()) services->updateCursorRects();
    if (!inChangeTransaction_) didChange();
}

// Half the diagonal of the current box, so 6 by 8 gives 5. The value that setRadius stores is not
// read here.
double GVGraphic::radius() const {
    const QRectF b = bounds();
    return std::hypot(b.width(), b.height()) / 2.0;
}

// In a transaction the value goes straight into the working field, without comparison, undo or
// notification.
void GVGraphic::setRadius(double value) {
    if (inChangeTransaction_) {
        directRadius_ = value;
        return;
    }
    if (!differs(value, radius_)) return;
    const double old = radius_;
    registerUndo([old](GVGraphic &g) { g.setRadius(old); });
    didChange();
    radius_ = value;
    didChange();
}

void GVGraphic::setLocation(QPointF point) {
    if (inChangeTransaction_) {
        directLocation_ = point;
        return;
    }
    if (point == location_) return;
    const QPointF old = location_;
    registerUndo([old](GVGraphic &g) { g.setLocation(old); });
    didChange();
    location_ = point;
    didChange();
}

// ---- Style ----

cg::Color GVGraphic::fillColor() const {
    // An unset colour shows as opaque black here and as opaque white for strokes. The field itself
    // stays empty, so undo and copies preserve the unset state.
    return fillColor_.value_or(cg::Color::gray(0, 1));
}
cg::Color GVGraphic::strokeColor() const {
    return strokeColor_.value_or(cg::Color::gray(1, 1));
}
cg::Color GVGraphic::textFillColor() const {
    return textFillColor_.value_or(cg::Color::gray(0, 1));
}
cg::Color GVGraphic::textStrokeColor() const {
    return textStrokeColor_.value_or(cg::Color::gray(1, 1));
}

void GVGraphic::setFillColor(const std::optional<cg::Color> &color) {
    // A fill colour always replaces the gradient, even the colour already set.
    setGradientConfig(nullptr);
    if (fillColor_ == color) return;
    const auto old = fillColor_;
    // Registered after the gradient's own inverse. Undo runs backwards, so the old colour returns
    // first and the gradient last; in the other order setFillColor would clear the gradient just
    // restored.
    registerUndo([old](GVGraphic &g) { g.setFillColor(old); }, "Set Fill Color");
    fillColor_ = color;
    didChange();
}

// The fill stays inside the outline, so the painted area is the same before and after, and one
// notification is enough.
void GVGraphic::setDrawsFill(bool flag) {
    if (drawsFill_ == flag) return;
    registerUndo([old = drawsFill_](GVGraphic &g) { g.setDrawsFill(old); }, "Draw Fill");
    drawsFill_ = flag;
    didChange();
}

void GVGraphic::setStrokeColor(const std::optional<cg::Color> &color) {
    if (strokeColor_ == color) return;
    const auto old = strokeColor_;
    registerUndo([old](GVGraphic &g) { g.setStrokeColor(old); }, "Set Stroke Color");
    strokeColor_ = color;
    didChange();
}

void GVGraphic::setDrawsStroke(bool flag) {
    if (drawsStroke_ == flag) return;
    registerUndo([old = drawsStroke_](GVGraphic &g) { g.setDrawsStroke(old); }, "Draw Stroke");
    // The stroke reaches beyond the box, so switching it off leaves paint outside the new area;
    // this call has the larger old area redrawn.
    didChange();
    drawsStroke_ = flag;
    didChange();
}

void GVGraphic::setStrokeWidth(double width) {
    // Infinite, NaN and negative widths all become 0, which drawPath treats as no stroke.
    width = std::isfinite(width) ? std::max(0.0, width) : 0.0;
    if (!differs(width, strokeWidth_)) return;
    registerUndo([old = strokeWidth_](GVGraphic &g) { g.setStrokeWidth(old); }, "Set Stroke Width");
    didChange();
    strokeWidth_ = width;
    // The working width follows along. If it kept the old value during a transaction, the commit
    // would see a difference and write the old width back.
    directStrokeWidth_ = strokeWidth_;
    didChange();
}

void GVGraphic::setTextStroke(double width) {
    width = std::max(0.0, width);
    if (!differs(width, textStroke_)) return;
    registerUndo([old = textStroke_](GVGraphic &g) { g.setTextStroke(old); });
    didChange();
    textStroke_ = width;
    didChange();
}

void GVGraphic::setTextDrawsFill(bool flag) {
    if (textDrawsFill_ == flag) return;
    registerUndo([old = textDrawsFill_](GVGraphic &g) { g.setTextDrawsFill(old); }, "Draw Text Fill");
    textDrawsFill_ = flag;
    didChange();
}

void GVGraphic::setTextDrawsStroke(bool flag) {
    if (textDrawsStroke_ == flag) return;
    registerUndo([old = textDrawsStroke_](GVGraphic &g) { g.setTextDrawsStroke(old); }, "Draw Text Stroke");
    textDrawsStroke_ = flag;
    didChange();
}

void GVGraphic::setTextFillColor(const std::optional<cg::Color> &color) {
    // Here the comparison comes first, so setting the same text colour again keeps the gradient,
    // whereas setFillColor drops it in that case.
    if (textFillColor_ == color) return;
    setGradientConfig(nullptr);
    const auto old = textFillColor_;
    registerUndo([old](GVGraphic &g) { g.setTextFillColor(old); }, "Set Text Fill Color");
    textFillColor_ = color;
    didChange();
}

void GVGraphic::setTextStrokeColor(const std::optional<cg::Color> &color) {
    if (textStrokeColor_ == color) return;
    const auto old = textStrokeColor_;
    registerUndo([old](GVGraphic &g) { g.setTextStrokeColor(old); }, "Set Text Stroke Color");
    textStrokeColor_ = color;
    didChange();
}

// The setters of plain integer and boolean style values share one pattern: compare, register the
// inverse, store, notify (with didChange before as well where the old area must be redrawn).
#define GV_PLAIN_SETTER(Setter, Field, Type, Before)                                                         \
    void GVGraphic::Setter(Type value) {                                                                     \
        if (Field == value) return;                                                                          \
        registerUndo([old = Field](GVGraphic &g) { g.Setter(old); });                                        \
        if (Before) didChange();                                                                             \
        Field = value;                                                                                       \
        didChange();                                                                                         \
    }

// Values are stored as given, without a range check; the drawing code chooses a default for a
// join, cap or blend mode it does not know.
GV_PLAIN_SETTER(setLineJoinStyle, lineJoinStyle_, int, true)
GV_PLAIN_SETTER(setLineCapStyle, lineCapStyle_, int, true)
GV_PLAIN_SETTER(setStrokeAlignStyle, strokeAlignStyle_, int, true)
// An arrow's solid stroke reaches further than a dashed one: the old area is redrawn too.
GV_PLAIN_SETTER(setStrokeStyle, strokeStyle_, int, true)
GV_PLAIN_SETTER(setBlendMode, blendMode_, int, false)
GV_PLAIN_SETTER(setShouldAntiAlias, antiAlias_, bool, false)
GV_PLAIN_SETTER(setShouldSubPixelAntiAlias, subPixelAntiAlias_, bool, false)
GV_PLAIN_SETTER(setSnapToPixels, snapToPixel_, bool, false)
GV_PLAIN_SETTER(setUseSuperellipseCornerRadius, useSuperellipse_, bool, false)
#undef GV_PLAIN_SETTER

void GVGraphic::setCustomStrokeStyleDash(double dash) {
    // Dash and gap take effect only with stroke style 3, and only when both are non-zero.
    if (!differs(dash, customDash_)) return;
    registerUndo([old = customDash_](GVGraphic &g) { g.setCustomStrokeStyleDash(old); });
    customDash_ = dash;
    didChange();
}

void GVGraphic::setCustomStrokeStyleGap(double gap) {
    if (!differs(gap, customGap_)) return;
    registerUndo([old = customGap_](GVGraphic &g) { g.setCustomStrokeStyleGap(old); });
    customGap_ = gap;
    didChange();
}

void GVGraphic::setHasShadow(bool flag) {
    if (hasShadow_ == flag) return;
    registerUndo([old = hasShadow_](GVGraphic &g) { g.setHasShadow(old); });
    // Only a visible shadow leaves an old area larger than the new one. When it is being switched
    // on, the later call already covers both.
    if (hasShadow_) didChange();
    hasShadow_ = flag;
    didChange();
}

// The committed and working offsets are set together, so a commit that follows finds no difference
// and does not bring the old offset back.
void GVGraphic::setShadowOffset(QSizeF offset) {
    if (offset == shadowOffset_) return;
    registerUndo([old = shadowOffset_](GVGraphic &g) { g.setShadowOffset(old); });
    didChange();
    shadowOffset_ = offset;
    directShadowOffset_ = offset;
    didChange();
}

// Reads as 0 without a shadow, whatever is stored. Code that has to preserve the stored radius,
// such as copying, reads the field instead.
double GVGraphic::shadowBlurRadius() const {
    if (!hasShadow_) return 0;
    return inChangeTransaction_ ? directShadowBlurRadius_ : shadowBlurRadius_;
}

void GVGraphic::setShadowBlurRadius(double value) {
    // Compares with the field, not the getter, so a radius can be stored and undone while the
    // shadow is off.
    if (!differs(value, shadowBlurRadius_)) return;
    registerUndo([old = shadowBlurRadius_](GVGraphic &g) { g.setShadowBlurRadius(old); });
    didChange();
    shadowBlurRadius_ = value;
    directShadowBlurRadius_ = value;
    didChange();
}

void GVGraphic::setShadowColor(const std::optional<cg::Color> &color) {
    if (shadowColor_ == color) return;
    const auto old = shadowColor_;
    registerUndo([old](GVGraphic &g) { g.setShadowColor(old); });
    shadowColor_ = color;
    didChange();
}

// Black at one third opacity, used by the drawing code when no shadow colour is set.
cg::Color GVGraphic::defaultShadowColor() {
    return cg::Color::gray(0, 1.0 / 3.0);
}

void GVGraphic::setHasCornerRadius(bool flag) {
    if (hasCornerRadius_ == flag) return;
    // Corners switched on without a radius get one of 10. setCornerRadius calls back into this
    // method with the radius already stored, so the inner call skips this line and sets the flag
    // itself.
    if (flag && cornerRadius_ <= kTolerance) setCornerRadius(10);
    if (hasCornerRadius_ == flag) return; // the radius setter already turned it on
    registerUndo([old = hasCornerRadius_](GVGraphic &g) { g.setHasCornerRadius(old); });
    hasCornerRadius_ = flag;
    didChange();
}

void GVGraphic::setCornerRadius(double value) {
    if (!differs(value, cornerRadius_)) return;
    registerUndo([old = cornerRadius_](GVGraphic &g) { g.setCornerRadius(old); });
    cornerRadius_ = value;
    directCornerRadius_ = value;
    didChange();
    // The radius drives the flag: a positive one turns the corners on, zero turns them off. A
    // caller that wants another flag has to set it afterwards, as the commit and the style
    // transfer do.
    setHasCornerRadius(value > 0);
}

// During a transaction the working gradient is returned only if one has been made; until then the
// committed one still applies.
std::shared_ptr<GVGradientConfig> GVGraphic::gradientConfig() const {
    if (inChangeTransaction_ && directGradientConfig_) return directGradientConfig_;
    return gradientConfig_;
}

void GVGraphic::setGradientConfig(const std::shared_ptr<GVGradientConfig> &gradient) {
    // Compares the objects, not their contents. A gradient edited in place and passed again
    // changes nothing here, so callers edit a copy.
    if (gradient == gradientConfig_) return;
    const auto old = gradientConfig_;
    registerUndo([old](GVGraphic &g) { g.setGradientConfig(old); }, "Gradient");
    gradientConfig_ = gradient;
    didChange();
    // A gradient given to a selected graphic updates the selection as well; removing one does not.
    if (gradient && layer_ && layer_->isGraphicSelected(*this)) layer_->updateShapeSelectionBounds(false);
}

void GVGraphic::setShader(const QString &shader) {
    if (shader == shader_) return;
    registerUndo([old = shader_](GVGraphic &g) { g.setShader(old); });
    shader_ = shader;
    didChange();
}

// ---- Graphic dictionary ----

void GVGraphic::setGraphicDictionaryObject(const QVariant &object, const QString &key) {
    if (!object.isValid()) {
        GVLog(QStringLiteral("nil object given for setGraphicDictionaryObject:forKey:"));
        return;
    }
    if (key.isNull()) {
        GVLog(QStringLiteral("nil key given for setGraphicDictionaryObject:forKey:"));
        return;
    }
    const auto it = graphicDictionary_.constFind(key);
    if (it == graphicDictionary_.constEnd()) {
        registerUndo([key](GVGraphic &g) { g.removeObjectForGraphicDictionaryKey(key); });
    } else if (it.value() != object) {
        registerUndo([key, old = it.value()](GVGraphic &g) { g.setGraphicDictionaryObject(old, key); });
    }
    graphicDictionary_.insert(key, object);
    didChange();
}

QVariant GVGraphic::objectForGraphicDictionaryKey(const QString &key) const {
    if (key.isNull()) {
        GVLog(QStringLiteral("nil key given for objectForGraphicDictionaryKey:"));
        return {};
    }
    return graphicDictionary_.value(key);
}

// The old value is copied into the closure before the entry goes, because the iterator is no
// longer valid afterwards. Removing an unknown key registers no undo but still notifies.
void GVGraphic::removeObjectForGraphicDictionaryKey(const QString &key) {
    if (key.isNull()) {
        GVLog(QStringLiteral("nil key given for removeObjectForGraphicDictionaryKey:"));
        return;
    }
    const auto it = graphicDictionary_.constFind(key);
    if (it != graphicDictionary_.constEnd())
        registerUndo([key, old = it.value()](GVGraphic &g) { g.setGraphicDictionaryObject(old, key); });
    graphicDictionary_.remove(key);
    didChange();
}

// ---- Metadata list ----

void GVGraphic::setMetadataIdentifier(const QString &identifier) {
    if (identifier == metadataIdentifier_) return;
    registerUndo([old = metadataIdentifier_](GVGraphic &g) { g.setMetadataIdentifier(old); });
    metadataIdentifier_ = identifier;
    metaPropertyDidChange();
}

QStringList GVGraphic::metadataKeys() const {
    QStringList keys;
    for (const auto &entry : metadata_)
        keys << entry.first;
    return keys;
}

// A missing key gives an invalid QVariant, the same value that setMetadataValue takes as a request
// to remove.
QVariant GVGraphic::metadataValueForKey(const QString &key) const {
    for (const auto &entry : metadata_)
        if (entry.first == key) return entry.second;
    return {};
}

// Renames the entry in place, so its position and value stay. The inverse addresses it by index,
// which still fits at undo time because later changes to the list have been undone by then.
void GVGraphic::setMetadataKey(const QString &key, int index) {
    if (key.isNull()) {
        GVLog(QStringLiteral("%1:%2 null key").arg(QLatin1String(__func__)).arg(__LINE__));
        return;
    }
    if (index < 0 || index >= int(metadata_.size())) {
        GVLog(QStringLiteral("%1:%2 index %3 out of range")
                  .arg(QLatin1String(__func__))
                  .arg(__LINE__)
                  .arg(index));
        return;
    }
    const QString old = metadata_[size_t(index)].first;
    if (old == key) return;
    // Keys stay unique: renaming onto another entry's key drops that entry.
    for (size_t i = 0; i < metadata_.size(); ++i) {
        // A name held by another entry is refused with a log line, and both entries stay as they
        // were. Lookups return the first match, so a second entry with the same key could not be
        // reached.
        if (int(i) != index && metadata_[i].first == key) {
            GVLog(QStringLiteral("%1:%2 key %3 already used")
                      .arg(QLatin1String(__func__))
                      .arg(__LINE__)
                      .arg(key));
            return;
        }
    }
    registerUndo([old, index](GVGraphic &g) { g.setMetadataKey(old, index); });
    metadata_[size_t(index)].first = key;
    metaPropertyDidChange();
}

// One method adds, replaces, moves and removes: an invalid value removes the entry, and a negative
// index means no position was asked for. Its inverse is the same call with the old value and old
// index. For a key that did not exist the old value is invalid, so undo removes it.
void GVGraphic::setMetadataValue(const QVariant &value, const QString &key, int index) {
    if (key.isNull()) {
        GVLog(QStringLiteral("%1:%2 null value for key").arg(QLatin1String(__func__)).arg(__LINE__));
        return;
    }
    int oldIndex = -1;
    QVariant oldValue;
    for (size_t i = 0; i < metadata_.size(); ++i) {
        if (metadata_[i].first == key) {
            oldIndex = int(i);
            oldValue = metadata_[i].second;
            break;
        }
    }
    // An existing key keeps its place unless an index is given; the same value at the same place
    // changes nothing.
    if (oldIndex >= 0 && value.isValid() && (index < 0 || index == oldIndex)) {
        if (oldValue == value) return;
        // The old index goes with the inverse and matches the entry's place, so undo takes this
        // same branch and does not move it.
        registerUndo(
            [oldValue, key, oldIndex](GVGraphic &g) { g.setMetadataValue(oldValue, key, oldIndex); });
        metadata_[size_t(oldIndex)].second = value;
        metaPropertyDidChange();
        return;
    }
    // Removing a key that is not there changes nothing and leaves no undo step.
    if (oldIndex < 0 && !value.isValid()) return;
    registerUndo([oldValue, key, oldIndex](GVGraphic &g) { g.setMetadataValue(oldValue, key, oldIndex); });
    // The entry leaves before the new one goes in, so the index counts in the shortened list. With
    // keys a, b, c, setting a at index 2 gives b, c and then inserts at the end: b, c, a. Undo
    // with index 0 restores a, b, c.
    if (oldIndex >= 0) metadata_.erase(metadata_.begin() + oldIndex);
    if (value.isValid()) {
        // A negative index, or one past the end, appends.
        const size_t at = index < 0 || size_t(index) > metadata_.size() ? metadata_.size() : size_t(index);
        metadata_.insert(metadata_.begin() + ptrdiff_t(at), {key, value});
    }
    metaPropertyDidChange();
}

void GVGraphic::removeMetadataEntryAtIndex(int index) {
    if (index < 0 || index >= int(metadata_.size())) return;
    // The key passed here is a reference into the entry being erased. That works because the undo
    // closure copies it first, and with an invalid value it is not read after the erase.
    setMetadataValue(QVariant(), metadata_[size_t(index)].first);
}

// ---- Change transactions ----

void GVGraphic::beginChangeTransaction() {
    if (inChangeTransaction_) return;
    directBounds_ = bounds_;
    directAngle_ = angle_;
    directStrokeWidth_ = strokeWidth_;
    directCornerRadius_ = cornerRadius_;
    directShadowOffset_ = shadowOffset_;
    directShadowBlurRadius_ = shadowBlurRadius_;
    // Taken while the committed values are still in force, so this is the centre from before the
    // change.
    changingAngleRotationCenter_ = rotationCenter();
    inChangeTransaction_ = true;
    forgetDrawingBounds();
}

// Each value that differs goes through its own setter and registers its own undo. While commits
// are disabled the transaction simply stays open, keeping its working values.
void GVGraphic::commitChangeTransaction() {
    if (isDisablingCommitTransactions() || !inChangeTransaction_) return;
    // The point the graphic turned about while the box was resized: the centre captured at the
    // beginning for the kinds that keep it (the box then moves so that the turned shape stays where
    // it was shown), the live box's own centre for the kinds that turn about it (the box stays).
    const QPointF turnedAbout = rotationCenter();
    // Cleared before any setter runs, because setBounds and setAngle would otherwise write to the
    // working fields again. The turning point above is read first, since it may depend on the
    // working box.
    inChangeTransaction_ = false;
    forgetDrawingBounds();
    if (changingBounds_ && differs(directAngle_, 0)) {
        // Finds where the turned shape was shown and centres the unrotated box there. A box
        // resized to (0, 0, 140, 50) and turned 180 degrees about (50, 25) covers x from -40 to
        // 100; its centre is at 30, so the box moves to x -40.
        const QRectF rotated =
            GVBoundsForRotatedRectAroundPointWithAngle(directBounds_, turnedAbout, directAngle_);
        const QPointF centre = rotated.center();
        directBounds_.moveTo(centre.x() - directBounds_.width() / 2, centre.y() - directBounds_.height() / 2);
    }
    changingBounds_ = false;
    if (directBounds_ != bounds_) setBounds(directBounds_);
    if (differs(directAngle_, angle_)) setAngle(directAngle_);
    if (differs(directStrokeWidth_, strokeWidth_)) setStrokeWidth(directStrokeWidth_);
    if (differs(directCornerRadius_, cornerRadius_)) {
        // setCornerRadius switches the corners on for a positive radius. The earlier state is put
        // back, so scaling a graphic with its corners off leaves them off.
        const bool hadCorners = hasCornerRadius_;
        setCornerRadius(directCornerRadius_);
        if (directCornerRadius_ > 0) setHasCornerRadius(hadCorners);
    }
    if (differs(directShadowBlurRadius_, shadowBlurRadius_)) setShadowBlurRadius(directShadowBlurRadius_);
    if (directShadowOffset_ != shadowOffset_) setShadowOffset(directShadowOffset_);
    if (directGradientConfig_) {
        const auto gradient = directGradientConfig_;
        // Emptied before the setter notifies, because drawPath prefers a working gradient even
        // outside a transaction and would go on painting it in place of later ones.
        directGradientConfig_.reset();
        setGradientConfig(gradient);
    }
}

// The committed values were not touched by the working ones, so leaving the transaction is enough
// to restore them. The gradient is dropped explicitly because drawPath looks at it without
// checking the flag, and the rotated box because it may describe the working state.
void GVGraphic::rollbackTransaction() {
    if (!inChangeTransaction_) return;
    inChangeTransaction_ = false;
    changingBounds_ = false;
    directGradientConfig_.reset();
    resetRotatedBoundsCache();
}

// Clearing the flag first lets beginChangeTransaction copy the committed values again; with it
// set, that call would return at once.
void GVGraphic::resetChangeTransaction() {
    inChangeTransaction_ = false;
    beginChangeTransaction();
}

// Inside an open transaction the change simply joins it and leaves the commit to whoever opened
// it. Nested calls therefore end in a single commit.
void GVGraphic::changeInTransaction(const std::function<void()> &change) {
    const bool opened = !inChangeTransaction_;
    if (opened) beginChangeTransaction();
    change();
    if (opened) commitChangeTransaction();
}

// ---- Copy and style transfer ----

GVGraphicPtr GVGraphic::copy() const {
    auto result = std::make_shared<GVGraphic>();
    copyBaseInto(*result);
    return result;
}

// The values stored straight into the new graphic, as the setters would leave them on it (the values
// they compare with a tolerance, normalise or keep in pairs included) but without their undo closures
// and notifications, which a graphic without document or layer never uses. The setters that
// subclasses override (bounds aside: only the image's, which drops a cache a new graphic lacks) are
// still called, at the same point in the sequence, so their own work happens as before.
void GVGraphic::copyBaseInto(GVGraphic &c) const {
    // Does what the tolerance-based setters do: a difference below 1e-6 is skipped, and a working
    // twin, where given, is kept equal to its field.
    const auto store = [](double &field, double value, double *mirror = nullptr) {
        if (!differs(value, field)) return;
        field = value;
        if (mirror) *mirror = value;
    };
    // The current box, so a copy made during a drag shows the graphic where the user sees it.
    const QRectF box = bounds();
    if (c.inChangeTransaction_) {
        c.setBounds(box);
    } else if (c.bounds_ != box) {
        c.bounds_ = box;
        c.resetRotatedBoundsCache();
    }
    // A fill colour always replaces the gradient.
    c.gradientConfig_.reset();
    c.fillColor_ = fillColor_;
    c.drawsFill_ = drawsFill_;
    c.strokeColor_ = strokeColor_;
    c.setStrokeWidth(strokeWidth());
    c.drawsStroke_ = drawsStroke_;
    c.textDrawsStroke_ = textDrawsStroke_;
    c.textDrawsFill_ = textDrawsFill_;
    c.setTextFillColor(textFillColor_);
    c.textStrokeColor_ = textStrokeColor_;
    // The working angle during a drag, so that the drawing pass's snapshot turns with it.
    c.setAngle(inChangeTransaction_ ? directAngle_ : angle_);
    c.blendMode_ = blendMode_;
    // setCornerRadius then setHasCornerRadius: a new radius turns the corners on when positive, off
    // otherwise, and corners turned on without a radius get one of 10.
    const auto setHasCorners = [&c](bool flag) {
        if (c.hasCornerRadius_ == flag) return;
        // The inner test reproduces setHasCornerRadius: corners turned on without a radius receive
        // 10.
        if (flag && c.cornerRadius_ <= kTolerance) {
            c.cornerRadius_ = c.directCornerRadius_ = 10;
            c.hasCornerRadius_ = true;
        }
        c.hasCornerRadius_ = flag;
    };
    if (differs(cornerRadius_, c.cornerRadius_)) {
        c.cornerRadius_ = c.directCornerRadius_ = cornerRadius_;
        setHasCorners(cornerRadius_ > 0);
    }
    // Applied after the radius, which has just set the flag by its own rule. A source with radius
    // 8 and its corners off thus gives a copy with 8 stored and the corners off.
    setHasCorners(hasCornerRadius_);
    c.useSuperellipse_ = useSuperellipse_;
    c.strokeStyle_ = strokeStyle_;
    store(c.customDash_, customDash_);
    store(c.customGap_, customGap_);
    const QSizeF offset = shadowOffset();
    if (offset != c.shadowOffset_) c.shadowOffset_ = c.directShadowOffset_ = offset;
    c.shadowColor_ = shadowColor_;
    // Copies the field, since the getter would return 0 for a source whose shadow is off and its
    // stored radius would be lost.
    store(c.shadowBlurRadius_, shadowBlurRadius_, &c.directShadowBlurRadius_);
    c.hasShadow_ = hasShadow_;
    c.antiAlias_ = antiAlias_;
    c.subPixelAntiAlias_ = subPixelAntiAlias_;
    c.lineJoinStyle_ = lineJoinStyle_;
    c.lineCapStyle_ = lineCapStyle_;
    c.strokeAlignStyle_ = strokeAlignStyle_;
    c.snapToPixel_ = snapToPixel_;
    c.metadata_ = metadata_;
    c.metadataIdentifier_ = metadataIdentifier_;
    c.graphicDictionary_ = graphicDictionary_;
    // Comes last because setTextFillColor clears the gradient when the colour differs.
    if (gradientConfig_) c.setGradientConfig(gradientConfig_->copy());
}

// Takes over style only; box, angle and metadata stay. The values pass through the setters, so
// each real change can be undone, and the order counts because some setters alter other values
// too.
void GVGraphic::takeValuesFromGraphic(const GVGraphic *other, bool excludeGradient) {
    if (!other) return;
    setBlendMode(other->blendMode_);
    setShadowBlurRadius(other->shadowBlurRadius_);
    setHasShadow(other->hasShadow_);
    setShadowColor(other->shadowColor_);
    setShadowOffset(other->shadowOffset());
    setStrokeWidth(other->strokeWidth());
    setDrawsStroke(other->drawsStroke());
    setDrawsFill(other->drawsFill());
    setCornerRadius(other->cornerRadius_);
    // Follows setCornerRadius, which may have changed the flag, so that the source's own setting
    // prevails.
    setHasCornerRadius(other->hasCornerRadius_);
    setStrokeStyle(other->strokeStyle_);
    setStrokeAlignStyle(other->strokeAlignStyle_);
    setCustomStrokeStyleDash(other->customDash_);
    setCustomStrokeStyleGap(other->customGap_);
    setFillColor(other->fillColor_);
    setStrokeColor(other->strokeColor_);
    setTextStroke(other->textStroke_);
    setTextStrokeColor(other->textStrokeColor_);
    setTextDrawsStroke(other->textDrawsStroke_);
    setTextFillColor(other->textFillColor_);
    setTextDrawsFill(other->textDrawsFill_);
    setShouldAntiAlias(other->antiAlias_);
    setShouldSubPixelAntiAlias(other->subPixelAntiAlias_);
    setSnapToPixels(other->snapToPixel_);
    // Must follow both fill colours, since their setters remove gradients. For the same reason
    // this graphic's earlier gradient is gone even when the source's is excluded.
    if (!excludeGradient && other->gradientConfig_) setGradientConfig(other->gradientConfig_->copy());
    // An invisible result gets a visible stroke, then a fill.
    if (strokeWidth() <= 0 && !drawsFill()) {
        setStrokeWidth(1);
        setDrawsStroke(true);
    }
    // Reached with both off when the source has a stroke width but draws neither: width 3 with
    // stroke and fill off ends up filled. If the step above has just switched the stroke on, this
    // does nothing.
    if (!drawsStroke() && !drawsFill()) setDrawsFill(true);
    setLineJoinStyle(other->lineJoinStyle_);
    setLineCapStyle(other->lineCapStyle_);
}

// A graphic without an outline gives an empty path, so callers need not test for null.
std::shared_ptr<KLBezierPath> GVGraphic::klBezierPath() const {
    const auto path = bezierPath();
    return path ? KLBezierPath::KLBezierPathWithPath(*path) : KLBezierPath::bezierPath();
}
