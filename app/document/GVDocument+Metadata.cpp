// The document's image metadata: undoable field edits by dotted key path, the GPS position, and the
// properties every writer embeds (resolution and creator).

#include "document/GVDocument.h"
#include "document/GVImageMetaValues.h"
#include "io/ImageProperties.h"
#include "ns/NotificationCenter.h"
#include "ns/UndoManager.h"
#include "ns/UserDefaults.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QLocale>
#include <QTimeZone>
#include <cmath>
#include <mutex>

const QString GVDocumentImageMetaDataDidChangeNotification =
    QStringLiteral("GVDocumentImageMetaDataDidChangeNotification");
// Posted by setGPSDict after the general notification. A single GPS field changed through
// setExifValue posts the general one alone.
const QString GVDocumentGPSImageMetaDataDidChangeNotification =
    QStringLiteral("GVDocumentGPSImageMetaDataDidChangeNotification");

namespace {

// Guards both hook slots. It is held just long enough to copy or replace a hook.
std::mutex metaHookMutex;
// A static inside a function is made on first use, so a hook can be set during program start
// without depending on the order in which files are initialised.
GVDocument::MetaWindowHook &showHook() {
    static GVDocument::MetaWindowHook hook;
    return hook;
}
GVDocument::MetaWindowHook &reloadHook() {
    static GVDocument::MetaWindowHook hook;
    return hook;
}

// The hook is copied under the lock and called after its release. The mutex is not recursive, so a
// hook that sets another hook would deadlock if it ran while the lock was held. An unset hook does
// nothing.
void runHook(GVDocument::MetaWindowHook &slot, GVDocument &document) {
    GVDocument::MetaWindowHook hook;
    {
        std::lock_guard lock(metaHookMutex);
        hook = slot;
    }
    if (hook) hook(document);
}

// Cuts at the first dot: "a.b.c" gives "b.c", and a path without a dot is returned whole, trimmed.
QString fieldOfKeyPath(const QString &keyPath) {
    const qsizetype dot = keyPath.indexOf(QLatin1Char('.'));
    return (dot < 0 ? keyPath : keyPath.mid(dot + 1)).trimmed();
}

// Zero and false are real values and not empty. A map is not tested, so an empty map counts as a
// value as well.
bool isEmptyValue(const QVariant &value) {
    if (!value.isValid() || value.isNull()) return true;
    if (value.typeId() == QMetaType::QString) return value.toString().isEmpty();
    if (value.typeId() == QMetaType::QVariantList || value.typeId() == QMetaType::QStringList)
        return value.toList().isEmpty();
    return false;
}

QStringList componentsOf(const QString &keyPath) {
    return keyPath.split(QLatin1Char('.'));
}

// Sets (or with an invalid value removes) the value at the path; a component that holds no map
// ends the walk, as a key-value path would.
bool setAtPath(QVariantMap &map, const QStringList &path, qsizetype index, const QVariant &value) {
    const QString &key = path[index];
    if (index == path.size() - 1) {
        if (value.isValid())
            map.insert(key, value);
        else
            map.remove(key);
        return true;
    }
    // Missing containers are not made here, so a caller that adds a value has to run
    // setupExifDictionaryForKeyPath first.
    auto found = map.find(key);
    if (found == map.end() || found->typeId() != QMetaType::QVariantMap) return false;
    // A map taken out of a QVariant is a copy. The change is made in the copy and stored back on
    // the way up; when a deeper level fails, nothing is stored and the map stays as it was.
    QVariantMap child = found->toMap();
    if (!setAtPath(child, path, index + 1, value)) return false;
    *found = child;
    return true;
}

// The inverse gets the document as its argument, so it need not capture it. Without an undo
// manager the edit still happens but cannot be undone.
template <class F> void registerDocumentUndo(GVDocument &document, F &&inverse) {
    if (ns::UndoManager *manager = document.undoManager())
        manager->registerUndoWithTarget(document.sharedDocument(), std::forward<F>(inverse));
}

} // namespace

void GVDocument::setShowExifWindowHook(MetaWindowHook hook) {
    std::lock_guard lock(metaHookMutex);
    showHook() = std::move(hook);
}

void GVDocument::setReloadExifWindowHook(MetaWindowHook hook) {
    std::lock_guard lock(metaHookMutex);
    reloadHook() = std::move(hook);
}

void GVDocument::showExifWindow() {
    runHook(showHook(), *this);
}

void GVDocument::setImageMetaDictionary(const QVariantMap &dictionary) {
    // An equal dictionary leaves no undo step and does not reload the window.
    if (dictionary == exifDictionary_) return;
    const QVariantMap old = exifDictionary_;
    // The inverse calls this same setter, which registers the dictionary it replaces; that is how
    // an undo becomes redoable.
    registerDocumentUndo(*this, [old](GVDocument &document) { document.setImageMetaDictionary(old); });
    exifDictionary_ = dictionary;
    runHook(reloadHook(), *this);
}

void GVDocument::setupExifDictionaryForKeyPath(const QString &keyPath) {
    if (!keyPath.contains(QLatin1Char('.'))) return;
    QStringList containers = componentsOf(keyPath);
    // The last component names the value itself, so just the maps above it are prepared. For
    // "x.y.z" in an empty dictionary this gives x holding an empty map y.
    containers.removeLast();
    // Walks down making missing maps; a value of another kind keeps the walk at its level.
    std::function<void(QVariantMap &, qsizetype)> walk = [&](QVariantMap &map, qsizetype index) {
        if (index >= containers.size()) return;
        const QString &key = containers[index];
        auto found = map.find(key);
        if (found == map.end()) found = map.insert(key, QVariantMap());
        if (found->typeId() == QMetaType::QVariantMap) {
            QVariantMap child = found->toMap();
            walk(child, index + 1);
            // The child is a copy, so maps added deeper down would be lost without this insert.
            map.insert(key, child);
        } else {
            // The index still moves on, so the recursion ends. With x holding 5, the path "x.y.z"
            // keeps the 5 and makes y beside x.
            walk(map, index + 1);
        }
    };
    walk(exifDictionary_, 0);
}

QVariant GVDocument::exifValueForKeyPath(const QString &keyPath) const {
    QVariant current = exifDictionary_;
    for (const QString &key : componentsOf(keyPath)) {
        // A missing key yields an invalid value, which is no map either, so a path that breaks off
        // early ends here with an invalid result.
        if (current.typeId() != QMetaType::QVariantMap) return QVariant();
        current = current.toMap().value(key);
    }
    return current;
}

void GVDocument::setExifValue(const QVariant &value, const QString &keyPath) {
    const QVariant old = exifValueForKeyPath(keyPath);
    // Clearing a field that does not exist is no edit: no undo step and no notification.
    if (!old.isValid() && isEmptyValue(value)) return;
    // The comparison uses the converted value, so input that converts to what is already stored
    // changes nothing.
    const QVariant converted = GVImageMeta::massageValue(value, keyPath);
    if (old == converted) return;
    // An invalid old value records that the field was absent. The inverse hands the old value back
    // through this method, so it is converted once more on undo.
    registerDocumentUndo(*this,
                         [old, keyPath](GVDocument &document) { document.setExifValue(old, keyPath); });
    setUndoActionName(
        QStringLiteral("EXIF %1 change").arg(GVImageMeta::fixExifTitle(fieldOfKeyPath(keyPath)).trimmed()));
    // Decided after conversion, so input that converts to an empty value removes the field instead
    // of storing it.
    const bool remove = isEmptyValue(converted);
    if (remove) {
        setAtPath(exifDictionary_, componentsOf(keyPath), 0, QVariant());
    } else {
        // Has to come before the write, because setAtPath stops at a missing container.
        setupExifDictionaryForKeyPath(keyPath);
        setAtPath(exifDictionary_, componentsOf(keyPath), 0, converted);
    }
    ns::NotificationCenter::defaultCenter().postNotificationName(
        GVDocumentImageMetaDataDidChangeNotification, this,
        {{QStringLiteral("keyPath"), keyPath},
         {QStringLiteral("value"), remove ? QVariant::fromValue(nullptr) : converted}});
}

void GVDocument::setGPSDict(const QVariantMap &gps) {
    const QVariant current = exifDictionary_.value(io::kPropertyGPSDictionary);
    // An absent GPS dictionary equals an empty one, so clearing a position that was not set does
    // nothing.
    if (current.isValid() ? current.toMap() == gps : gps.isEmpty()) return;
    setUndoActionName(QStringLiteral("Set GPS Location"));
    // Empty when there was no position. Undoing then passes an empty map, which removes the
    // dictionary again instead of leaving an empty one behind.
    const QVariantMap old = current.toMap();
    registerDocumentUndo(*this, [old](GVDocument &document) { document.setGPSDict(old); });
    if (gps.isEmpty())
        exifDictionary_.remove(io::kPropertyGPSDictionary);
    else
        exifDictionary_.insert(io::kPropertyGPSDictionary, gps);
    runHook(reloadHook(), *this);
    auto &center = ns::NotificationCenter::defaultCenter();
    center.postNotificationName(GVDocumentImageMetaDataDidChangeNotification, this);
    center.postNotificationName(GVDocumentGPSImageMetaDataDidChangeNotification, this);
}

void GVDocument::setGPSLocation(double latitude, double longitude) {
    // The clock is read once, so the date and time stamps belong to the same moment even around
    // midnight.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // The C locale keeps digits and format independent of the user's language settings.
    const QLocale c = QLocale::c();
    // Six fractional digits of seconds: the clock gives milliseconds, the rest are zeros.
    const QString time = c.toString(now, QStringLiteral("HH:mm:ss.zzz")) + QStringLiteral("000");
    // The sign moves into the reference letter and the number is stored without it: -33.5, 151.25
    // becomes 33.5 S and 151.25 E. Zero counts as N and E.
    setGPSDict({{io::kPropertyGPSLatitude, std::abs(latitude)},
                {io::kPropertyGPSLatitudeRef, latitude >= 0 ? QStringLiteral("N") : QStringLiteral("S")},
                {io::kPropertyGPSLongitude, std::abs(longitude)},
                {io::kPropertyGPSLongitudeRef, longitude >= 0 ? QStringLiteral("E") : QStringLiteral("W")},
                {io::kPropertyGPSDateStamp, c.toString(now, QStringLiteral("yyyy:MM:dd"))},
                {io::kPropertyGPSTimeStamp, time}});
}

// Works on a copy, so the adjustments for writing do not reach the document's own dictionary or
// its undo history.
QVariantMap GVDocument::exifPropertiesForSaving() const {
    QVariantMap properties = exifDictionary_;
    // Whether the opened file had an alpha channel says nothing of the picture written now (a canvas
    // made larger has transparent margins): the writer decides it from the composite.
    properties.remove(io::kPropertyHasAlpha);
    // The document's current resolution replaces whatever the opened file said, here and in the
    // TIFF fields below, so the two agree.
    properties.insert(io::kPropertyDPIWidth, float(dpi_.width()));
    properties.insert(io::kPropertyDPIHeight, float(dpi_.height()));
    QVariantMap tiff = properties.value(io::kPropertyTIFFDictionary).toMap();
    tiff.insert(io::kPropertyTIFFXResolution, float(dpi_.width()));
    tiff.insert(io::kPropertyTIFFYResolution, float(dpi_.height()));
    // The tile sizes describe how the opened file was laid out, which need not hold for the file
    // being written.
    tiff.remove(io::kPropertyTIFFTileWidth);
    tiff.remove(io::kPropertyTIFFTileLength);
    QVariantMap png = properties.value(io::kPropertyPNGDictionary).toMap();
    if (ns::UserDefaults::standardUserDefaults().boolForKey(QStringLiteral("skipCreatorMetaDataOnSave"))) {
        // Skipping the creator also drops a software name that came in with the opened file.
        tiff.remove(io::kPropertyTIFFSoftware);
        png.remove(io::kPropertyPNGSoftware);
    } else {
        const QString creator =
            QStringLiteral("Kestrel Loom %1 %2")
                .arg(QCoreApplication::applicationName(), QCoreApplication::applicationVersion());
        tiff.insert(io::kPropertyTIFFSoftware, creator);
        png.insert(io::kPropertyPNGSoftware, creator);
    }
    // Both maps are copies and must be put back for the changes to count. They are inserted even
    // if the opened file had no such dictionary.
    properties.insert(io::kPropertyTIFFDictionary, tiff);
    properties.insert(io::kPropertyPNGDictionary, png);
    return properties;
}
