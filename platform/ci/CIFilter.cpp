/*
 * Keeps a table of named filter factories, makes filters from it, and holds each filter's input
 * values and observers. A lookup first registers the built-in filters once, copies the factory out
 * under the registry lock, then runs it unlocked and applies the defaults. Input changes go into
 * values_ and are then announced through didChangeValueForKey; the typed readers turn the stored
 * QVariants into what a subclass's outputImage needs. The registry and the observer table have
 * separate mutexes, and neither is held while a factory or an observer block runs.
 */
#include "ci/CIFilter.h"
#include "ci/CIFilterObservation.h"

#include "ns/Log.h"

#include <QHash>
#include <algorithm>
#include <map>
#include <mutex>

namespace ci {

void CIRegisterBuiltinFilters();
void CIRegisterTileAndRandomFilters();
void CIRegisterKeystoneFilters();
void CIRegisterToneFilters();
void CIRegisterEffectFilters();
void CIRegisterShapeFilters();

namespace {

// Both tables are keyed by filter name and written together by registerFilterName, under the one
// mutex.
struct Registry {
    std::mutex mutex;
    QHash<QString, CIFilter::Factory> factories;
    QHash<QString, QVariantMap> attributes;
};

Registry &registry() {
    static Registry r;
    return r;
}

// Must run before the registry lock is taken: registration goes through registerFilterName, which
// locks the same non-recursive mutex. For its part registerFilterName must not call this, as that
// would re-enter the running call_once.
void ensureBuiltins() {
    static std::once_flag once;
    std::call_once(once, [] {
        CIRegisterBuiltinFilters();
        CIRegisterTileAndRandomFilters();
        CIRegisterKeystoneFilters();
        CIRegisterToneFilters();
        CIRegisterEffectFilters();
        CIRegisterShapeFilters();
    });
}

} // namespace

CIFilter::CIFilter(QVariantMap attributes, QStringList inputKeys)
    : attributes_(std::move(attributes)), inputKeys_(std::move(inputKeys)) {}

CIFilter::~CIFilter() {
    // Observers are keyed by address, so an entry left behind would attach itself to a later
    // filter allocated at the same place.
    forgetValueObservers(*this);
}

CIFilterPtr CIFilter::filterWithName(const QString &name) {
    ensureBuiltins();
    Factory factory;
    {
        auto &r = registry();
        std::lock_guard lock(r.mutex);
        auto it = r.factories.constFind(name);
        if (it == r.factories.constEnd()) return nullptr;
        // Copied so that the factory runs after the lock is released; it may then use the registry
        // itself, and a re-registration meanwhile cannot destroy it.
        factory = it.value();
    }
    CIFilterPtr filter = factory();
    // Done here rather than in the constructor, where a subclass's override of the virtual
    // setDefaults would not be reached.
    if (filter) filter->setDefaults();
    return filter;
}

CIFilterPtr CIFilter::filterWithName(const QString &name, const QVariantMap &parameters) {
    CIFilterPtr filter = filterWithName(name);
    if (!filter) return nullptr;
    // Values go through setValue, so an unknown key is logged and skipped, and a null value clears
    // the default just set.
    for (auto it = parameters.begin(); it != parameters.end(); ++it)
        filter->setValue(it.value(), it.key());
    return filter;
}

void CIFilter::registerFilterName(const QString &name, Factory factory) {
    if (name.isEmpty() || !factory) return;
    // The attributes are read once from a sample so that category queries need no instances.
    CIFilterPtr sample = factory();
    auto &r = registry();
    std::lock_guard lock(r.mutex);
    r.factories.insert(name, std::move(factory));
    // A factory that returns null is still registered, with an empty dictionary; such a name
    // matches only a query without categories.
    r.attributes.insert(name, sample ? sample->attributes() : QVariantMap());
}

// A filter must belong to every category given: asking for blur and built-in lists only filters
// with both. With an empty list nothing clears `all`, so every name is returned. The final sort is
// needed because QHash has no stable order.
QStringList CIFilter::filterNamesInCategories(const QStringList &categories) {
    ensureBuiltins();
    auto &r = registry();
    std::lock_guard lock(r.mutex);
    QStringList names;
    for (auto it = r.attributes.constBegin(); it != r.attributes.constEnd(); ++it) {
        const QStringList own = it.value().value(kCIAttributeFilterCategories).toStringList();
        bool all = true;
        for (const QString &c : categories)
            if (!own.contains(c)) all = false;
        if (all) names << it.key();
    }
    names.sort();
    return names;
}

QStringList CIFilter::filterNamesInCategory(const QString &category) {
    return filterNamesInCategories(category.isEmpty() ? QStringList() : QStringList{category});
}

QString CIFilter::localizedNameForFilterName(const QString &name) {
    ensureBuiltins();
    auto &r = registry();
    std::lock_guard lock(r.mutex);
    return r.attributes.value(name).value(kCIAttributeFilterDisplayName).toString();
}

// Writes values_ directly and announces each key in turn, so an observer of the first key still
// sees the old values of the later ones.
void CIFilter::setDefaults() {
    for (const QString &key : inputKeys_) {
        const QVariant d = attributes_.value(key).toMap().value(kCIAttributeDefault);
        // An input without a default, such as one made by imageInput, keeps its current value;
        // this is not a full reset.
        if (!d.isValid()) continue;
        values_.insert(key, d);
        didChangeValueForKey(*this, key);
    }
}

void CIFilter::setValue(const QVariant &value, const QString &key) {
    if (!inputKeys_.contains(key)) {
        ns::log(QStringLiteral("%1: no input named %2").arg(name(), key));
        return;
    }
    // Clearing an input does not bring its default back: readers then give their own fallback
    // until setDefaults or setValue stores a value again.
    if (!value.isValid() || value.isNull())
        values_.remove(key);
    else
        values_.insert(key, value);
    didChangeValueForKey(*this, key);
}

// The output image is built anew by each read of its key. A null image comes back as an invalid
// QVariant, not as one holding a null pointer.
QVariant CIFilter::valueForKey(const QString &key) const {
    if (key == kCIOutputImageKey) {
        CIImagePtr out = outputImage();
        return out ? QVariant::fromValue(out) : QVariant();
    }
    return values_.value(key);
}

CIImagePtr CIFilter::imageValue(const QString &key) const {
    const QVariant v = values_.value(key);
    return v.canConvert<CIImagePtr>() ? v.value<CIImagePtr>() : nullptr;
}

// The fallback serves missing and non-numeric values alike, while text that parses is accepted:
// "2.5" gives 2.5. A stored 0 is returned as 0, not replaced by the fallback.
double CIFilter::doubleValue(const QString &key, double fallback) const {
    const QVariant v = values_.value(key);
    bool ok = false;
    double d = v.toDouble(&ok);
    return ok ? d : fallback;
}

CIVector CIFilter::vectorValue(const QString &key) const {
    const QVariant v = values_.value(key);
    if (v.canConvert<CIVector>()) return v.value<CIVector>();
    // The type id test admits only a stored QRectF, not types that merely convert to one, such as
    // QRect.
    if (v.canConvert<QRectF>() && v.typeId() == QMetaType::QRectF)
        return CIVector::vectorWithRect(v.toRectF());
    if (v.typeId() == QMetaType::QPointF) return CIVector::vectorWithPoint(v.toPointF());
    return CIVector();
}

CIColor CIFilter::colorValue(const QString &key) const {
    const QVariant v = values_.value(key);
    return v.canConvert<CIColor>() ? v.value<CIColor>() : CIColor();
}

// Gives the identity transform when the key is unset or holds another type.
QTransform CIFilter::transformValue(const QString &key) const {
    const QVariant v = values_.value(key);
    return v.typeId() == QMetaType::QTransform ? v.value<QTransform>() : QTransform();
}

// Arguments left invalid or empty add no entry, which is how setDefaults tells that an input has
// no default. A number 0 is a valid QVariant, so a minimum or default of zero is kept.
QVariantMap CIFilterInputAttributes(const QString &className, const QString &type,
                                    const QVariant &defaultValue, const QVariant &minimum,
                                    const QVariant &maximum, const QVariant &sliderMinimum,
                                    const QVariant &sliderMaximum, const QVariant &identity,
                                    const QString &displayName) {
    QVariantMap m;
    m.insert(kCIAttributeClass, className);
    if (!type.isEmpty()) m.insert(kCIAttributeType, type);
    if (defaultValue.isValid()) m.insert(kCIAttributeDefault, defaultValue);
    if (minimum.isValid()) m.insert(kCIAttributeMin, minimum);
    if (maximum.isValid()) m.insert(kCIAttributeMax, maximum);
    if (sliderMinimum.isValid()) m.insert(kCIAttributeSliderMin, sliderMinimum);
    if (sliderMaximum.isValid()) m.insert(kCIAttributeSliderMax, sliderMaximum);
    if (identity.isValid()) m.insert(kCIAttributeIdentity, identity);
    if (!displayName.isEmpty()) m.insert(kCIAttributeDisplayName, displayName);
    return m;
}

} // namespace ci

namespace ci {

// ---- Value observation ----
// The observers live in a table beside the filters, keyed by the filter's address: a copy of a filter
// starts without any, and a filter's entry goes when the filter does.

namespace {

// The block is shared so that didChangeValueForKey can copy entries cheaply and keep a block alive
// while it runs, even if it removes itself.
struct KeyObserver {
    quint64 token;
    QString key;
    std::shared_ptr<ValueObserver> block;
};

// The two maps mirror each other: each token in a byFilter list has its entry in filterOfToken,
// and both change under the same lock. Tokens start at 1 because 0 means that nothing was added.
struct ObserverTable {
    std::mutex mutex;
    std::map<const CIFilter *, std::vector<KeyObserver>> byFilter;
    std::map<quint64, const CIFilter *> filterOfToken;
    quint64 nextToken = 1;
};

ObserverTable &observerTable() {
    // Never deleted, since a filter destroyed during static teardown still locks this mutex from
    // its destructor.
    static ObserverTable *table = new ObserverTable; // outlives every filter
    return *table;
}

} // namespace

quint64 addValueObserverForKey(CIFilter &filter, const QString &key, ValueObserver block) {
    if (!block) return 0;
    ObserverTable &t = observerTable();
    std::lock_guard lock(t.mutex);
    const quint64 token = t.nextToken++;
    t.byFilter[&filter].push_back({token, key, std::make_shared<ValueObserver>(std::move(block))});
    t.filterOfToken[token] = &filter;
    return token;
}

// Does nothing for 0, an already removed token, or one whose filter is gone.
void removeValueObserver(quint64 token) {
    ObserverTable &t = observerTable();
    std::lock_guard lock(t.mutex);
    const auto it = t.filterOfToken.find(token);
    if (it == t.filterOfToken.end()) return;
    const auto list = t.byFilter.find(it->second);
    if (list != t.byFilter.end()) {
        std::erase_if(list->second, [token](const KeyObserver &o) { return o.token == token; });
        if (list->second.empty()) t.byFilter.erase(list);
    }
    t.filterOfToken.erase(it);
}

size_t valueObserverCount(const CIFilter &filter) {
    ObserverTable &t = observerTable();
    std::lock_guard lock(t.mutex);
    const auto it = t.byFilter.find(&filter);
    return it == t.byFilter.end() ? 0 : it->second.size();
}

// Works on a copy of the matching observers, in the order they were added, because a block that
// adds or removes observers needs the mutex. An observer added during the delivery is not in the
// copy and first hears of the next change.
void didChangeValueForKey(CIFilter &filter, const QString &key) {
    ObserverTable &t = observerTable();
    std::vector<KeyObserver> observers;
    {
        std::lock_guard lock(t.mutex);
        const auto it = t.byFilter.find(&filter);
        if (it == t.byFilter.end()) return;
        for (const KeyObserver &o : it->second)
            if (o.key == key) observers.push_back(o);
    }
    // Blocks may add and remove observers; one removed meanwhile is not called.
    for (const KeyObserver &o : observers) {
        bool present = false;
        {
            // Locked again for each observer, only for the check, and released before the block is
            // called.
            std::lock_guard lock(t.mutex);
            present = t.filterOfToken.count(o.token) > 0;
        }
        if (present) (*o.block)(filter, key);
    }
}

void forgetValueObservers(const CIFilter &filter) {
    ObserverTable &t = observerTable();
    std::lock_guard lock(t.mutex);
    const auto it = t.byFilter.find(&filter);
    if (it == t.byFilter.end()) return;
    // The tokens go first, while the list naming them still exists; a later removeValueObserver
    // with one of them then finds nothing.
    for (const KeyObserver &o : it->second)
        t.filterOfToken.erase(o.token);
    t.byFilter.erase(it);
}

} // namespace ci
