// The keyed archive: writing of plain values and flat keyed objects, and a reader that turns a fixed
// list of classes into plain values. The reader follows object references itself (the property-list
// layer only sees a flat table), so every reference is checked here: in range, not back into an
// object still being decoded, within the nesting and object-count limits.

#include "ns/KeyedArchive.h"

#include "ns/Formatter.h"
#include "ns/PropertyList.h"

#include <QHash>
#include <QSet>
#include <QStringList>
#include <cmath>

namespace ns {

const QString KeyedArchive::ErrorDomain = QStringLiteral("OrviaKeyedArchiveErrorDomain");

// Decides which classes the reader may meet: an unknown name and a kind that the limits leave out
// both answer nothing. Strings, numbers, data, arrays, dictionaries and URLs need no permission
// from the limits.
std::optional<ArchivedClassKind> archivedClassKind(const QString &className,
                                                   const ArchiveReadLimits &limits) {
    using Kind = ArchivedClassKind;
    // Several names share a kind, so mutable and immutable forms decode to the same plain value. A
    // new name here is enough only if its stored form matches what Reader::decodeObject reads for
    // that kind.
    static const QHash<QString, Kind> table{{"NSString", Kind::String},
                                            {"NSMutableString", Kind::String},
                                            {"NSNumber", Kind::Number},
                                            {"NSData", Kind::Data},
                                            {"NSMutableData", Kind::Data},
                                            {"NSArray", Kind::Array},
                                            {"NSMutableArray", Kind::Array},
                                            {"NSDictionary", Kind::Dictionary},
                                            {"NSMutableDictionary", Kind::Dictionary},
                                            {"NSColor", Kind::Color},
                                            {"NSImage", Kind::Image},
                                            {"NSBitmapImageRep", Kind::BitmapImageRep},
                                            {"NSBezierPath", Kind::Path},
                                            {"GVBezierPath", Kind::Path},
                                            {"NSAttributedString", Kind::AttributedString},
                                            {"NSMutableAttributedString", Kind::AttributedString},
                                            {"NSFont", Kind::Font},
                                            {"NSParagraphStyle", Kind::ParagraphStyle},
                                            {"NSMutableParagraphStyle", Kind::ParagraphStyle},
                                            {"NSTextStorage", Kind::AttributedString},
                                            {"NSURL", Kind::URL}};
    const auto known = table.find(className);
    if (known == table.end() || (known.value() == Kind::Color && !limits.admitColors)) return std::nullopt;
    if ((known.value() == Kind::AttributedString || known.value() == Kind::Font ||
         known.value() == Kind::ParagraphStyle) &&
        !limits.admitText)
        return std::nullopt;
    if ((known.value() == Kind::Image || known.value() == Kind::BitmapImageRep) && !limits.admitImages)
        return std::nullopt;
    if (known.value() == Kind::Path && !limits.admitPaths) return std::nullopt;
    return known.value();
}

namespace {

const QString kArchiver = QStringLiteral("$archiver");
const QString kVersion = QStringLiteral("$version");
const QString kObjects = QStringLiteral("$objects");
const QString kTop = QStringLiteral("$top");
const QString kClass = QStringLiteral("$class");
const QString kClassName = QStringLiteral("$classname");
const QString kClasses = QStringLiteral("$classes");
const QString kNull = QStringLiteral("$null");

// Compares the exact type, so an integer that happens to equal an index is not taken for a
// reference.
bool isUID(const QVariant &v) {
    return v.metaType() == QMetaType::fromType<PropertyListUID>();
}
PropertyListUID uidOf(const QVariant &v) {
    return v.value<PropertyListUID>();
}

// ---- writing ----------------------------------------------------------------------------------------

class Writer {
public:
    // Index 0 is taken by the null marker before anything else is added. The reader treats a
    // reference to 0 as nil without looking at the entry, so real values must start at 1.
    Writer() { objects_ << kNull; }

    // Appends the value (and what it holds) to the object table and answers its reference; false when
    // the value is not archivable.
    bool add(const QVariant &value, PropertyListUID *uid, QString *problem, int depth = 0) {
        // Stops the recursion on deeply nested values. The root is at depth 0 and each list
        // element, map key or map value is one deeper than its holder.
        if (depth > PropertyList::MaximumDepth) return *problem = "The value is nested too deeply.", false;
        const int type = value.metaType().id();
        if (type == QMetaType::QString || type == QMetaType::QByteArray || ns::isNumber(value)) {
            QVariant stored = value;
            // Narrow numbers are widened to 64-bit integers or doubles, which hold each of their
            // values exactly.
            if (type == QMetaType::Int) stored = qint64(value.toInt());
            if (type == QMetaType::UInt) stored = qint64(value.toUInt());
            if (type == QMetaType::Float) stored = double(value.toFloat());
            if (type == QMetaType::QString && value.toString() == kNull) {
                // A string equal to the null marker goes in its object form, so it cannot read as nil.
                return addObject(QVariantMap{{"NS.string", value}}, "NSString", uid);
            }
            *uid = append(stored);
            return true;
        }
        if (type == QMetaType::QVariantList || type == QMetaType::QStringList) {
            QVariantList refs;
            // Elements are added before the array that refers to them. For ["a", "b"] in a new
            // writer, "a" gets index 1, "b" 2, the class entry 3 and the array itself 4.
            for (const QVariant &element : value.toList()) {
                PropertyListUID ref;
                // On failure the entries added so far stay in the table, so a writer that has
                // answered false must be dropped, as both callers do.
                if (!add(element, &ref, problem, depth + 1)) return false;
                refs << QVariant::fromValue(ref);
            }
            return addObject(QVariantMap{{"NS.objects", refs}}, "NSArray", uid);
        }
        if (type == QMetaType::QVariantMap) {
            const QVariantMap map = value.toMap();
            // Two parallel lists: the key at position i belongs to the value at position i. Keys
            // pass through add() as well, so a key equal to the null marker also gets its object
            // form.
            QVariantList keys, values;
            for (auto it = map.begin(); it != map.end(); ++it) {
                PropertyListUID k, v;
                if (!add(it.key(), &k, problem, depth + 1) || !add(it.value(), &v, problem, depth + 1))
                    return false;
                keys << QVariant::fromValue(k);
                values << QVariant::fromValue(v);
            }
            return addObject(QVariantMap{{"NS.keys", keys}, {"NS.objects", values}}, "NSDictionary", uid);
        }
        if (value.metaType() == QMetaType::fromType<ArchivedColor>()) {
            const ArchivedColor color = value.value<ArchivedColor>();
            const bool rgb = color.model == ArchivedColor::Model::RGB;
            // The last component is the alpha, so RGB needs four numbers and white two.
            if (color.components.size() != (rgb ? 4u : 2u))
                return *problem = "A colour has the wrong number of components.", false;
            QStringList numbers;
            // Seventeen significant digits are enough for a double to read back exactly, and
            // QString::number writes a point as the decimal sign in any locale.
            for (double c : color.components)
                numbers << QString::number(c, 'g', 17);
            QByteArray text = numbers.join(' ').toLatin1();
            // The text is stored with a closing zero byte, which decodeColor cuts off again.
            text.append('\0');
            // The number tells both model and calibration: 1 and 2 are RGB, 3 and 4 white, with
            // the calibrated one first in each pair. decodeColor reverses this, so the two must
            // change together.
            const int space = rgb ? (color.calibrated ? 1 : 2) : (color.calibrated ? 3 : 4);
            return addObject(QVariantMap{{"NSColorSpace", qint64(space)}, {rgb ? "NSRGB" : "NSWhite", text}},
                             "NSColor", uid);
        }
        *problem =
            QStringLiteral("A value of type %1 cannot be archived.")
                .arg(QString::fromLatin1(value.metaType().name() ? value.metaType().name() : "(none)"));
        return false;
    }

    // Wraps the object table and the given top entries in the archive's outer dictionary and
    // writes it in binary form. Call it last, since the table is copied as it stands. Empty data
    // is the sign of failure, with the property-list layer's message passed on in this class's own
    // domain.
    QByteArray finish(const QVariantMap &top, Error *error) {
        const QVariantMap archive{{kArchiver, QStringLiteral("NSKeyedArchiver")},
                                  {kVersion, qint64(100000)},
                                  {kObjects, objects_},
                                  {kTop, top}};
        Error plistError;
        const QByteArray data =
            PropertyList::dataWithPropertyList(archive, PropertyList::Format::Binary, &plistError);
        if (data.isEmpty())
            fail(error, Error(KeyedArchive::ErrorDomain, KeyedArchive::WriteError,
                              plistError.localizedDescription()));
        return data;
    }

private:
    // A reference is simply the position of the entry in the table, so entries must not be moved
    // or removed once added.
    PropertyListUID append(const QVariant &v) {
        objects_ << v;
        return PropertyListUID{quint64(objects_.size() - 1)};
    }
    // The class reference has to be known before the object is appended, because it is stored
    // within it. For the first object of a class this puts the class entry just before the object.
    bool addObject(QVariantMap object, const QString &className, PropertyListUID *uid) {
        object.insert(kClass, QVariant::fromValue(classRef(className)));
        *uid = append(object);
        return true;
    }
    // Gives one class entry for each name: three arrays in a value share a single "NSArray" entry.
    // Plain values have no such sharing, so equal strings are stored once for each use.
    PropertyListUID classRef(const QString &name) {
        auto it = classes_.find(name);
        if (it != classes_.end()) return it.value();
        const PropertyListUID ref = append(
            QVariantMap{{kClassName, name}, {kClasses, QVariantList{name, QStringLiteral("NSObject")}}});
        classes_.insert(name, ref);
        return ref;
    }

    // The table being built; an entry's position is its reference.
    QVariantList objects_;
    // Class names already in the table, with their references.
    QHash<QString, PropertyListUID> classes_;
};

// ---- reading ----------------------------------------------------------------------------------------

using Kind = ArchivedClassKind;

// Decodes objects on demand, starting from the references it is handed. One reader serves a whole
// archive, so its cache, its object count and its first problem span all calls to decode().
class Reader {
public:
    Reader(QVariantList objects, const ArchiveReadLimits &limits)
        : objects_(std::move(objects)), limits_(limits) {}

    // Decodes the object a reference names; an invalid QVariant (and problem_ set) on refusal. The
    // null object decodes as an invalid QVariant too, with *isNull set.
    QVariant decode(const QVariant &ref, int depth, bool *isNull = nullptr) {
        if (!isUID(ref))
            return refuse(KeyedArchive::BadReferenceError, "An object reference is not a reference.");
        // Compared as unsigned 64-bit before any narrowing, so a huge index cannot wrap round into
        // the table.
        const quint64 index = uidOf(ref).value;
        if (index >= quint64(objects_.size()))
            return refuse(KeyedArchive::BadReferenceError,
                          "An object reference lies outside the object table.");
        // A depth equal to the limit is still allowed.
        if (depth > limits_.maximumDepth)
            return refuse(KeyedArchive::LimitError, "The archive is nested too deeply.");
        // Counts references followed, not distinct objects: null and objects already decoded count
        // as well. With a limit of 3 the fourth visit is refused, so a small archive that names
        // one object over and over is stopped too.
        if (++visited_ > limits_.maximumObjects)
            return refuse(KeyedArchive::LimitError, "The archive holds too many objects.");
        // Sets the flag but never clears it, so the caller must start it as false. No problem is
        // recorded, which is how a caller without the flag can still tell null from a refusal.
        if (index == 0) {
            if (isNull) *isNull = true;
            return {};
        }
        // An object named from several places is decoded once and its value reused. Without this,
        // lists that name the next list twice would double the work at each level.
        if (auto it = done_.find(index); it != done_.end()) return it.value();
        // The object is still being decoded further up the call chain. If entry 5 is an array that
        // lists 5, the second visit ends here instead of recursing.
        if (inProgress_.contains(index))
            return refuse(KeyedArchive::BadReferenceError, "An object of the archive contains itself.");
        // The reference stays good through the recursion below because the table is not changed
        // after construction.
        const QVariant &entry = objects_.at(qsizetype(index));
        const int type = entry.metaType().id();
        QVariant result;
        if (type == QMetaType::QString || type == QMetaType::QByteArray || ns::isNumber(entry)) {
            result = entry;
        } else if (type == QMetaType::QVariantMap) {
            // Only dictionary entries can lead to other objects, so only they are marked. The mark
            // comes off after a failure as well, since decodeObject reports by its return value.
            inProgress_.insert(index);
            result = decodeObject(entry.toMap(), depth);
            inProgress_.remove(index);
        } else {
            return refuse(KeyedArchive::ClassNotAllowedError,
                          "An object of the archive has an unknown form.");
        }
        // Failures are not cached; the reason is already in problem_.
        if (!result.isValid()) return {};
        done_.insert(index, result);
        return result;
    }

    // Keeps the first problem only, which is the innermost cause. When an array contains itself,
    // the array above also complains of nil, but the caller is told of the cycle.
    QVariant refuse(int code, const char *text) {
        if (problem_.isNull()) problem_ = Error(KeyedArchive::ErrorDomain, code, QString::fromLatin1(text));
        return {};
    }
    // May be set even when decoding succeeded, as when one form of an image failed and another was
    // found. Test the decoded value first and ask for the problem only if it is invalid.
    const Error &problem() const { return problem_; }

private:
    QVariant decodeObject(const QVariantMap &object, int depth) {
        const QVariant classRef = object.value(kClass);
        // The class entry is read straight from the table and not through decode(), so its index
        // needs its own range check here.
        if (!isUID(classRef) || uidOf(classRef).value >= quint64(objects_.size()))
            return refuse(KeyedArchive::BadReferenceError, "An object names no class.");
        // An entry that is not a dictionary turns into an empty map, hence an empty class name,
        // which the lookup below refuses.
        const QVariantMap classInfo = objects_.at(qsizetype(uidOf(classRef).value)).toMap();
        // Only the class's own name counts. The list of superclasses is not consulted, so an
        // unknown subclass of an allowed class is refused.
        const QString name = classInfo.value(kClassName).toString();
        const std::optional<Kind> known = archivedClassKind(name, limits_);
        if (!known)
            return refuse(KeyedArchive::ClassNotAllowedError,
                          "The archive holds an object of a class not allowed.");
        switch (*known) {
        // The text may be a string or UTF-8 bytes; both give a QString.
        case Kind::String: {
            const QVariant s = object.value("NS.string");
            if (s.metaType().id() == QMetaType::QString) return s;
            if (s.metaType().id() == QMetaType::QByteArray) return QString::fromUtf8(s.toByteArray());
            return refuse(KeyedArchive::NotAnArchiveError, "A string object holds no text.");
        }
        case Kind::Number:
            // Numbers are normally stored as plain values; an object form is not known here.
            return refuse(KeyedArchive::NotAnArchiveError, "A number object has an unknown form.");
        // The bytes may lie in the object itself or be named by a reference. The result's type is
        // checked after following it, since it could lead to an object of another kind.
        case Kind::Data: {
            const QVariant d = object.value("NS.data");
            if (d.metaType().id() == QMetaType::QByteArray) return d;
            if (isUID(d)) {
                const QVariant inner = decode(d, depth + 1);
                if (inner.metaType().id() == QMetaType::QByteArray) return inner;
            }
            return refuse(KeyedArchive::NotAnArchiveError, "A data object holds no bytes.");
        }
        case Kind::Array: {
            const QVariant refs = object.value("NS.objects");
            if (refs.metaType().id() != QMetaType::QVariantList)
                return refuse(KeyedArchive::NotAnArchiveError, "An array object holds no object list.");
            QVariantList list;
            // One bad or null element refuses the whole array: a QVariantList could hold the gap
            // only as an invalid value, which means failure everywhere else in this reader.
            for (const QVariant &ref : refs.toList()) {
                const QVariant element = decode(ref, depth + 1);
                if (!element.isValid()) return refuse(KeyedArchive::NotAnArchiveError, "An array holds nil.");
                list << element;
            }
            return list;
        }
        case Kind::Dictionary: {
            const QVariant keys = object.value("NS.keys"), values = object.value("NS.objects");
            // The sizes must agree before the loop, which uses one index for both lists.
            if (keys.metaType().id() != QMetaType::QVariantList ||
                values.metaType().id() != QMetaType::QVariantList ||
                keys.toList().size() != values.toList().size())
                return refuse(KeyedArchive::NotAnArchiveError,
                              "A dictionary object's keys and values differ.");
            QVariantMap map;
            const QVariantList k = keys.toList(), v = values.toList();
            for (qsizetype i = 0; i < k.size(); ++i) {
                const QVariant key = decode(k[i], depth + 1);
                // The type test also catches a null or refused key, as an invalid value has no
                // string type.
                if (key.metaType().id() != QMetaType::QString)
                    return refuse(KeyedArchive::NotAnArchiveError, "A dictionary key is not a string.");
                const QVariant value = decode(v[i], depth + 1);
                if (!value.isValid())
                    return refuse(KeyedArchive::NotAnArchiveError, "A dictionary holds nil.");
                // When a key occurs twice, the later value replaces the earlier one.
                map.insert(key.toString(), value);
            }
            return map;
        }
        case Kind::Color:
            return decodeColor(object);
        case Kind::AttributedString: {
            ArchivedAttributedString text;
            const QVariant characters = decode(object.value("NSString"), depth + 1);
            if (characters.metaType().id() != QMetaType::QString)
                return refuse(KeyedArchive::NotAnArchiveError, "An attributed string holds no characters.");
            text.string = characters.toString();
            if (object.contains("NSAttributes")) {
                // The attributes are one dictionary for the whole text or a list of them for text
                // with several runs. The elements of a list are not checked here.
                text.attributes = decode(object.value("NSAttributes"), depth + 1);
                const int t = text.attributes.metaType().id();
                if (t != QMetaType::QVariantMap && t != QMetaType::QVariantList)
                    return refuse(KeyedArchive::NotAnArchiveError,
                                  "An attributed string's attributes are not a dictionary.");
            }
            if (object.contains("NSAttributeInfo")) {
                // The run table may be inline or behind a reference. It is handed on as raw bytes,
                // with no check that its runs fit the text.
                const QVariant info = isUID(object.value("NSAttributeInfo"))
                                          ? decode(object.value("NSAttributeInfo"), depth + 1)
                                          : object.value("NSAttributeInfo");
                if (info.metaType().id() != QMetaType::QByteArray)
                    return refuse(KeyedArchive::NotAnArchiveError,
                                  "An attributed string's run table is not data.");
                text.runTable = info.toByteArray();
            }
            return QVariant::fromValue(text);
        }
        case Kind::Font: {
            ArchivedFont font;
            const QVariant name = decode(object.value("NSName"), depth + 1);
            if (name.metaType().id() != QMetaType::QString)
                return refuse(KeyedArchive::NotAnArchiveError, "A font description has no name.");
            font.name = name.toString();
            // The size is stored inline; a missing or unreadable one becomes 0 and is not refused.
            font.size = object.value("NSSize").toDouble();
            return QVariant::fromValue(font);
        }
        case Kind::ParagraphStyle: {
            // Its numbers only (alignment, spacing, heights, indents); tab stops and the rest are left.
            QVariantMap numbers;
            for (auto it = object.begin(); it != object.end(); ++it)
                if (ns::isNumber(it.value())) numbers.insert(it.key(), it.value());
            return numbers;
        }
        case Kind::BitmapImageRep: {
            // The encoded pixels only; nothing of the representation is made.
            for (const char *key : {"NSTIFFRepresentation", "NSPNGRepresentation"}) {
                // The TIFF form is tried first and the PNG form only when that yields no bytes,
                // whether it is absent or failed to decode.
                const QVariant d = object.value(QString::fromLatin1(key));
                if (d.metaType().id() == QMetaType::QByteArray)
                    return QVariant::fromValue(ArchivedImage{d.toByteArray()});
                if (isUID(d)) {
                    const QVariant inner = decode(d, depth + 1);
                    if (inner.metaType().id() == QMetaType::QByteArray)
                        return QVariant::fromValue(ArchivedImage{inner.toByteArray()});
                }
            }
            return refuse(KeyedArchive::NotAnArchiveError, "An image representation holds no bitmap data.");
        }
        case Kind::Image: {
            // "NSReps": a list of [kind, representation] pairs; the first bitmap representation wins.
            const QVariant reps = object.value("NSReps");
            if (!isUID(reps))
                return refuse(KeyedArchive::NotAnArchiveError, "An image holds no representations.");
            // This decodes all the representations at once, and an array fails with any of its
            // elements. A representation of a class not allowed therefore refuses the image even
            // if a bitmap stands beside it.
            const QVariant list = decode(reps, depth + 1);
            for (const QVariant &entry : list.toList()) {
                const QVariantList pair = entry.toList();
                // An entry that is not a list is tried as a representation in its own right. In a
                // pair such as [0, representation], the number is passed over by the type test.
                for (const QVariant &part : pair.isEmpty() ? QVariantList{entry} : pair)
                    if (part.metaType() == QMetaType::fromType<ArchivedImage>()) return part;
            }
            return refuse(KeyedArchive::NotAnArchiveError, "An image holds no bitmap representation.");
        }
        // Refused even when the limits admit paths: they let the class name through
        // archivedClassKind, but no keyed form is decoded here.
        case Kind::Path:
            return refuse(KeyedArchive::ClassNotAllowedError, "A path of the keyed form is not read.");
        case Kind::URL: {
            ArchivedURL url;
            const QVariant relative = decode(object.value("NS.relative"), depth + 1);
            if (relative.metaType().id() != QMetaType::QString)
                return refuse(KeyedArchive::NotAnArchiveError, "A URL holds no text.");
            url.relativeString = relative.toString();
            if (object.contains("NS.base")) {
                // Tells a base stored as null, which means the URL has none, from one that failed
                // to decode or is of another kind, which refuses the URL.
                bool none = false;
                const QVariant base = decode(object.value("NS.base"), depth + 1, &none);
                // The base is a URL object itself, possibly with its own base; it is flattened to
                // text here.
                if (base.metaType() == QMetaType::fromType<ArchivedURL>())
                    url.baseString = base.value<ArchivedURL>().url().toString();
                else if (!none)
                    return refuse(KeyedArchive::NotAnArchiveError, "A URL's base is no URL.");
            }
            return QVariant::fromValue(url);
        }
        }
        return {};
    }

    QVariant decodeColor(const QVariantMap &object) {
        // A missing entry reads as 0, which is none of the four known kinds and is refused below.
        const qint64 space = object.value("NSColorSpace").toLongLong();
        ArchivedColor color;
        QByteArray text;
        if (space == 1 || space == 2) {
            color.model = ArchivedColor::Model::RGB;
            text = object.value("NSRGB").toByteArray();
        } else if (space == 3 || space == 4) {
            color.model = ArchivedColor::Model::White;
            text = object.value("NSWhite").toByteArray();
        } else {
            return refuse(KeyedArchive::ClassNotAllowedError, "A colour of an unknown kind.");
        }
        color.calibrated = space == 1 || space == 3;
        // Drops the closing zero byte and whatever follows it. Text without one is used whole.
        const int nul = text.indexOf('\0');
        if (nul >= 0) text.truncate(nul);
        const QList<QByteArray> parts = text.simplified().split(' ');
        // The number of components without alpha.
        const size_t needed = color.model == ArchivedColor::Model::RGB ? 3 : 1;
        for (const QByteArray &part : parts) {
            if (part.isEmpty()) continue;
            bool ok = false;
            const double v = part.toDouble(&ok);
            // The conversion accepts "nan" and "inf" as numbers, so finiteness is tested
            // separately.
            if (!ok || !std::isfinite(v))
                return refuse(KeyedArchive::NotAnArchiveError, "A colour component is no number.");
            color.components.push_back(v);
        }
        // A colour stored without alpha becomes opaque: "1 0 0" reads as 1, 0, 0, 1 and a white of
        // "0.5" as 0.5, 1. Two numbers for an RGB colour fit neither count and are refused.
        if (color.components.size() == needed) color.components.push_back(1.0);
        if (color.components.size() != needed + 1)
            return refuse(KeyedArchive::NotAnArchiveError, "A colour has the wrong number of components.");
        return QVariant::fromValue(color);
    }

    QVariantList objects_;
    ArchiveReadLimits limits_;
    // Finished values by table index; an index enters here only after it decoded successfully.
    QHash<quint64, QVariant> done_;
    // Indices on the current path from the root, used to detect cycles.
    QSet<quint64> inProgress_;
    int visited_ = 0;
    Error problem_;
};

// Checks the outer form shared by all the reading calls and hands out the object table and the top
// entries. The two outputs are written only on success. The archive's version number is not
// examined.
bool openArchive(const QByteArray &data, QVariantList *objects, QVariantMap *top, Error *error) {
    if (data.isEmpty())
        return fail(error,
                    Error(KeyedArchive::ErrorDomain, KeyedArchive::NotAnArchiveError, "The data is empty."));
    Error plistError;
    const QVariant plist = PropertyList::propertyListWithData(data, nullptr, &plistError);
    const QVariantMap root = plist.toMap();
    // A parse failure arrives here too, as a value that is not a dictionary. The message is then
    // the parser's own; data that parsed but has the wrong shape gets the general one.
    if (plist.metaType().id() != QMetaType::QVariantMap ||
        root.value(kArchiver).toString() != "NSKeyedArchiver" ||
        root.value(kObjects).metaType().id() != QMetaType::QVariantList ||
        root.value(kTop).metaType().id() != QMetaType::QVariantMap)
        return fail(error, Error(KeyedArchive::ErrorDomain, KeyedArchive::NotAnArchiveError,
                                 plistError.isNull() ? QStringLiteral("The data is not a keyed archive.")
                                                     : plistError.localizedDescription()));
    *objects = root.value(kObjects).toList();
    *top = root.value(kTop).toMap();
    return true;
}

} // namespace

QByteArray KeyedArchive::archivedDataWithRootObject(const QVariant &value, Error *error) {
    Writer writer;
    PropertyListUID root;
    QString problem;
    if (!writer.add(value, &root, &problem)) {
        fail(error, Error(ErrorDomain, WriteError, problem));
        return {};
    }
    // The single value goes under "root", the key that unarchivedRootObject looks up.
    return writer.finish(QVariantMap{{"root", QVariant::fromValue(root)}}, error);
}

QByteArray KeyedArchive::archivedDataWithTopLevelValues(const QVariantMap &values, Error *error) {
    // One writer serves all the values, so they share the object table and its class entries.
    Writer writer;
    QVariantMap top;
    for (auto it = values.begin(); it != values.end(); ++it) {
        const QVariant &v = it.value();
        // Numbers and bytes are stored directly in the top dictionary; other values go to the
        // object table and leave a reference. unarchivedTopLevelValues tells the two apart by the
        // same reference type.
        if (ns::isNumber(v) || v.metaType().id() == QMetaType::QByteArray) {
            QVariant stored = v;
            if (v.metaType().id() == QMetaType::Int || v.metaType().id() == QMetaType::UInt)
                stored = v.toLongLong();
            if (v.metaType().id() == QMetaType::Float) stored = v.toDouble();
            top.insert(it.key(), stored);
            continue;
        }
        PropertyListUID ref;
        QString problem;
        if (!writer.add(v, &ref, &problem)) {
            fail(error, Error(ErrorDomain, WriteError, problem));
            return {};
        }
        top.insert(it.key(), QVariant::fromValue(ref));
    }
    return writer.finish(top, error);
}

// Looks at the outer form only and decodes no object, so an archive accepted here can still be
// refused when it is read.
bool KeyedArchive::isKeyedArchive(const QByteArray &data) {
    QVariantList objects;
    QVariantMap top;
    return openArchive(data, &objects, &top, nullptr);
}

QVariant KeyedArchive::unarchivedRootObject(const QByteArray &data, const ArchiveReadLimits &limits,
                                            Error *error) {
    QVariantList objects;
    QVariantMap top;
    if (!openArchive(data, &objects, &top, error)) return {};
    Reader reader(std::move(objects), limits);
    // With no "root" key the lookup gives an invalid value, which decode() refuses as no
    // reference.
    const QVariant value = reader.decode(top.value("root"), 0);
    if (!value.isValid()) {
        // An invalid value with no problem recorded means that the root was the null object, so
        // this case needs its own message.
        fail(error, reader.problem().isNull()
                        ? Error(ErrorDomain, NotAnArchiveError, "The archive has no root object.")
                        : reader.problem());
        return {};
    }
    return value;
}

QVariantMap KeyedArchive::unarchivedTopLevelValues(const QByteArray &data, const ArchiveReadLimits &limits,
                                                   Error *error, bool *ok) {
    // Set to true only at the very end, so each early return reports failure. It is also what
    // tells a failure from an archive with nothing in it, since both give an empty map.
    if (ok) *ok = false;
    QVariantList objects;
    QVariantMap top;
    if (!openArchive(data, &objects, &top, error)) return {};
    Reader reader(std::move(objects), limits);
    QVariantMap values;
    for (auto it = top.begin(); it != top.end(); ++it) {
        // Inline values are handed on as the property list gave them; the class list and the
        // limits apply to references only.
        if (!isUID(it.value())) {
            values.insert(it.key(), it.value());
            continue;
        }
        // Declared afresh for each key because decode() only ever sets it. A null entry is left
        // out of the result and is no error.
        bool isNull = false;
        const QVariant value = reader.decode(it.value(), 0, &isNull);
        if (isNull) continue;
        // One refused value discards those already read, so the caller gets all of the archive or
        // nothing.
        if (!value.isValid()) {
            fail(error, reader.problem());
            return {};
        }
        values.insert(it.key(), value);
    }
    if (ok) *ok = true;
    return values;
}

} // namespace ns
