// The reader of the old typed-stream archive. The stream is a header ("streamtyped", little endian),
// then typed values: a type text (shared, introduced once and referred to by number afterwards)
// followed by one value per type character. Objects and class descriptions share one table of back
// references, type texts and class names another. The reader knows the contents of a fixed list of
// classes and refuses every other one: a class name in the data only ever selects one of these
// readers, never creates anything.

#include "ns/KeyedArchive.h"

#include <QHash>
#include <QSet>
#include <cmath>
#include <cstring>

namespace ns {

const QString TypedStream::ErrorDomain = QStringLiteral("OrviaTypedStreamErrorDomain");

namespace {

// These tags are head bytes read as signed values: the byte 0x81 reads as -127 and says that a
// two-byte integer follows. The code tells a tag from a small number purely by this value, so a
// head must be tested against the tags before it is used as a number or reference.
constexpr int kTagInt16 = -127;
constexpr int kTagInt32 = -126;
constexpr int kTagFloat = -125;
constexpr int kTagNew = -124;
constexpr int kTagNil = -123;
constexpr int kTagEndOfObject = -122;
// References are stored as index - 110, so the byte 0x92 (-110) is entry 0 and 0x93 is entry 1.
// One byte reaches index 237 (127 + 110); a higher index comes behind an integer tag and is
// decoded by integerFrom().
constexpr int kReferenceBase = -110;

using Kind = ArchivedClassKind;

// Reads the stream front to back. The first problem is kept and ends the reading: every reader
// answers an empty value once failed() is true, and every loop stops.
class Reader {
public:
    Reader(const QByteArray &data, const ArchiveReadLimits &limits) : data_(data), limits_(limits) {}

    // The steps run without checks in between, because a failure is sticky: expectType() and
    // readObject() do nothing once the header was refused. A nil root gives an invalid value with
    // failed() still false, and unarchivedRootObject() turns that into an error.
    QVariant readRoot() {
        readHeader();
        expectType("@");
        const QVariant value = readObject(0);
        return failed() ? QVariant() : value;
    }
    bool failed() const { return !problem_.isNull(); }
    const Error &problem() const { return problem_; }

private:
    // An entry of the shared object table: a class (its name) or an object (its value once read).
    struct Entry {
        // Classes enter the table with done already true. An object enters with done false before
        // its contents are read, and the flag lets readObject() recognise a reference to an object
        // that is still being read.
        bool isClass = false;
        QByteArray className;
        bool done = false;
        QVariant value;
    };

    // Later calls leave the first problem in place, so callers may report a follow-up error
    // without testing failed() first. Moving pos_ to the end makes byte() and bytes() find no more
    // data.
    void failWith(int code, const char *text) {
        if (!failed()) problem_ = Error(TypedStream::ErrorDomain, code, QString::fromLatin1(text));
        pos_ = data_.size(); // nothing more is read
    }
    void corrupt(const char *text) { failWith(TypedStream::CorruptError, text); }

    // The next byte as a signed value; 0 past the end (after recording the problem).
    int byte() {
        if (pos_ >= data_.size()) {
            corrupt("The typed stream is truncated.");
            return 0;
        }
        // The cast fixes the sign, since plain char is unsigned on some platforms; there 0x84
        // would read as 132 and never equal kTagNew (-124).
        return static_cast<signed char>(data_[pos_++]);
    }
    QByteArray bytes(qint64 count) {
        if (failed()) return {};
        // The count is compared with the bytes left before it is narrowed or added to pos_, so a
        // huge count cannot overflow the position. Negative counts are refused here too, which is
        // why callers can write bytes(integer()) directly.
        if (count < 0 || count > data_.size() - pos_) {
            corrupt("The typed stream is truncated.");
            return {};
        }
        const QByteArray out = data_.mid(pos_, qsizetype(count));
        pos_ += qsizetype(count);
        return out;
    }
    qint64 littleEndian(int size) {
        const QByteArray raw = bytes(size);
        if (raw.size() != size) return 0;
        quint64 v = 0;
        // Goes from the last byte to the first, so the result does not depend on the machine's
        // byte order: 2C 01 gives 0x01, then 0x012C = 300. The casts below restore the sign for
        // the width read, so FF FF becomes -1.
        for (int i = size - 1; i >= 0; --i)
            v = (v << 8) | quint8(raw[i]);
        if (size == 2) return qint16(v);
        if (size == 4) return qint32(v);
        return qint64(v);
    }
    // An integer whose first byte has been read.
    qint64 integerFrom(int head) {
        // A head that is not one of the two integer tags is itself the number. The tags for new,
        // nil and end are not recognised here, so a reader for which they have a meaning tests
        // them before calling.
        if (head == kTagInt16) return littleEndian(2);
        if (head == kTagInt32) return littleEndian(4);
        return head;
    }
    qint64 integer() { return integerFrom(byte()); }
    double real(bool isDouble) {
        const int head = byte();
        // A real may be stored as a plain integer, with no float tag: the byte 05 gives 5.0. The
        // raw bits follow only after kTagFloat, and then isDouble must match the type character,
        // because it decides whether eight or four bytes are consumed.
        if (head != kTagFloat) return double(integerFrom(head));
        if (isDouble) {
            const qint64 raw = littleEndian(8);
            double d;
            std::memcpy(&d, &raw, sizeof d);
            return d;
        }
        const qint32 raw = qint32(littleEndian(4));
        float f;
        std::memcpy(&f, &raw, sizeof f);
        return f;
    }

    // A shared text: new (introduced here) or a back reference.
    QByteArray sharedString() {
        const int head = byte();
        if (failed()) return {};
        if (head == kTagNil) {
            corrupt("A text of the typed stream is missing.");
            return {};
        }
        if (head == kTagNew) {
            // A new text is a length and its bytes, and takes the next number in strings_. Texts
            // are not compared with earlier ones: the same text introduced twice takes two
            // numbers, and merging them would shift later references.
            const QByteArray text = bytes(integer());
            if (failed()) return {};
            if (strings_.size() >= limits_.maximumObjects) {
                failWith(TypedStream::LimitError, "The typed stream holds too many texts.");
                return {};
            }
            strings_ << text;
            return text;
        }
        // The head -110 gives index 0. A stray tag gives a negative index, for example -122 + 110
        // = -12 for the end tag, and is refused by the range test.
        const qint64 index = integerFrom(head) - kReferenceBase;
        if (failed() || index < 0 || index >= strings_.size()) {
            corrupt("A text reference lies outside the table.");
            return {};
        }
        return strings_[qsizetype(index)];
    }

    void readHeader() {
        // Reads the number 4, the length 11 and eleven characters, the same 13 bytes
        // isTypedStream() compares. The text is taken with bytes() and not sharedString(), so it
        // gets no number and the first type text is entry 0 of strings_.
        if (integer() != 4)
            return failWith(TypedStream::NotATypedStreamError, "The data is not a typed stream.");
        const qint64 length = integer();
        if (length != 11 || bytes(11) != "streamtyped")
            return failWith(TypedStream::NotATypedStreamError,
                            "The data is not a little-endian typed stream.");
        // The value is not used, but it must be consumed so that the next read starts at the
        // root's type text.
        integer(); // the writing system's version
    }

    bool expectType(const char *type) {
        if (failed()) return false;
        // Consumes one whole type text and compares it in full: "ffff" does not satisfy an
        // expected "f". The value itself is left for the caller to read next.
        if (sharedString() == QByteArray(type)) return true;
        corrupt("A value of the typed stream has an unexpected type.");
        return false;
    }

    // A class description: new (name, version, superclass), nil or a back reference; answers the name.
    QByteArray readClass(int depth) {
        if (failed()) return {};
        // Counts the superclass chain, starting from 0 for each object, apart from the nesting
        // depth of objects. It bounds the recursion below.
        if (depth > limits_.maximumDepth) {
            failWith(TypedStream::LimitError, "The class chain is too long.");
            return {};
        }
        const int head = byte();
        if (failed() || head == kTagNil) return {};
        if (head == kTagNew) {
            const QByteArray name = sharedString();
            integer(); // class version
            // The class takes its number before its superclass is read. For a first object with a
            // new class and a new superclass, the object is entry 0, the class 1 and the
            // superclass 2; another order would make later references hit the wrong entry.
            if (!addEntry(Entry{true, name, true, {}})) return {};
            // The returned name is dropped: the call moves past the chain, which ends at nil or at
            // a reference, and puts new superclasses in the table. The reader is picked by the
            // object's own class name alone.
            readClass(depth + 1); // superclass chain
            return failed() ? QByteArray() : name;
        }
        const Entry *entry = entryAt(integerFrom(head));
        if (!entry) return {};
        // Classes and objects share one numbering, so a number inside the table can still point at
        // the wrong sort of entry. readObject() makes the opposite test.
        if (!entry->isClass) {
            corrupt("A class reference names an object.");
            return {};
        }
        return entry->className;
    }

    bool addEntry(Entry entry) {
        if (entries_.size() >= limits_.maximumObjects) {
            failWith(TypedStream::LimitError, "The typed stream holds too many objects.");
            return false;
        }
        // The position in entries_ is the reference number, so entries must be added in stream
        // order and never removed or reordered.
        entries_.push_back(std::move(entry));
        return true;
    }
    const Entry *entryAt(qint64 reference) {
        const qint64 index = reference - kReferenceBase;
        if (failed() || index < 0 || index >= entries_.size()) {
            corrupt("A reference lies outside the object table.");
            return nullptr;
        }
        // The pointer goes into entries_ and may dangle after the next addEntry(). Callers copy
        // what they need from it before reading any further.
        return &entries_[qsizetype(index)];
    }

    QVariant readObject(int depth) {
        if (failed()) return {};
        if (depth > limits_.maximumDepth) {
            failWith(TypedStream::LimitError, "The typed stream is nested too deeply.");
            return {};
        }
        // Counts each call, nil and back references included, so a stream that repeats one small
        // object many times also meets the limit. The size test in addEntry() covers new objects
        // and classes only.
        if (++visited_ > limits_.maximumObjects) {
            failWith(TypedStream::LimitError, "The typed stream holds too many objects.");
            return {};
        }
        const int head = byte();
        if (failed() || head == kTagNil) return {};
        if (head != kTagNew) {
            const Entry *entry = entryAt(integerFrom(head));
            if (!entry) return {};
            if (entry->isClass) {
                corrupt("An object reference names a class.");
                return {};
            }
            // Only a finished object can be handed out. An array that is entry 0 and has the byte
            // 0x92 as an element refers to itself while its list is still incomplete, and is
            // refused here.
            if (!entry->done) {
                corrupt("An object of the typed stream contains itself.");
                return {};
            }
            return entry->value;
        }
        if (!addEntry(Entry{})) return {};
        // The number is reserved before the class and contents are read, as both add entries of
        // their own. An index is kept instead of a pointer because those additions may move the
        // list's storage.
        const qsizetype index = entries_.size() - 1;
        const QByteArray className = readClass(0);
        if (failed()) return {};
        // Class names are bytes; Latin-1 maps each byte to one character, so only the exact bytes
        // of a known name match it.
        const std::optional<Kind> known = archivedClassKind(QString::fromLatin1(className), limits_);
        if (!known) {
            failWith(TypedStream::ClassNotAllowedError,
                     "The typed stream holds an object of a class not allowed.");
            return {};
        }
        const QVariant value = readContents(*known, depth);
        if (failed()) return {};
        // Each contents reader must stop exactly before the end tag, which is consumed here. A
        // reader that takes too little or too much is noticed at this point, before the value is
        // marked done and becomes available to references.
        if (byte() != kTagEndOfObject) {
            corrupt("An object of the typed stream does not end where expected.");
            return {};
        }
        entries_[index].done = true;
        entries_[index].value = value;
        return value;
    }

    qint64 count() {
        // Consumes the type text "i" and the number, and leaves pos_ at the first element. The
        // check below means that a count of 1000 with 40 bytes left fails at once instead of
        // starting a long loop.
        if (!expectType("i")) return 0;
        const qint64 n = integer();
        // Every element takes at least one byte: a count beyond the data left is damage.
        if (failed() || n < 0 || n > data_.size() - pos_) {
            corrupt("A count of the typed stream is out of range.");
            return 0;
        }
        return n;
    }

    QVariant readContents(Kind kind, int depth) {
        // Some kinds have a fixed layout, checked with expectType(); others are walked through
        // Values, which accepts values grouped differently into type texts. Both leave the end tag
        // for readObject().
        switch (kind) {
        case Kind::String:
            if (!expectType("+")) return {};
            return QString::fromUtf8(bytes(integer()));
        case Kind::Number: {
            if (!expectType("*")) return {};
            // A number names its type twice: the type "*" with a shared text such as "i" as its
            // value, then "i" again as the type of the number itself, then the number. Integer
            // types of all widths end up as qint64.
            const QByteArray type = sharedString();
            if (type.size() != 1 || !expectType(type.constData())) {
                corrupt("A number of the typed stream has an unknown type.");
                return {};
            }
            switch (type[0]) {
            case 'c':
            case 'C':
            case 's':
            case 'S':
            case 'i':
            case 'I':
            case 'l':
            case 'L':
            case 'q':
            case 'Q':
                return integer();
            case 'f':
                return real(false);
            case 'd':
                return real(true);
            default:
                corrupt("A number of the typed stream has an unknown type.");
                return {};
            }
        }
        case Kind::Data: {
            if (!expectType("i")) return {};
            const qint64 length = integer();
            if (failed() || length < 0 || length > data_.size() - pos_) {
                corrupt("A data length is out of range.");
                return {};
            }
            // The length is stated twice and must agree: a length of 5 must be followed by the
            // type "[5c]" and then five bytes.
            if (!expectType(QByteArray("[" + QByteArray::number(length) + "c]").constData())) return {};
            return bytes(length);
        }
        case Kind::Array: {
            const qint64 n = count();
            QVariantList list;
            for (qint64 i = 0; i < n && !failed(); ++i) {
                if (!expectType("@")) break;
                const QVariant element = readObject(depth + 1);
                // An invalid QVariant stands for nil, so nil elements are refused and a list that
                // is returned holds valid values only.
                if (!element.isValid()) corrupt("An array of the typed stream holds nil.");
                list << element;
            }
            return failed() ? QVariant() : QVariant(list);
        }
        case Kind::Dictionary: {
            const qint64 n = count();
            QVariantMap map;
            for (qint64 i = 0; i < n && !failed(); ++i) {
                if (!expectType("@")) break;
                const QVariant key = readObject(depth + 1);
                if (!expectType("@")) break;
                const QVariant value = readObject(depth + 1);
                if (key.metaType().id() != QMetaType::QString || !value.isValid())
                    corrupt("A dictionary of the typed stream holds a key that is no text, or nil.");
                // A key that occurs twice keeps the later value, and the map is ordered by key, so
                // the stream's order of pairs is lost.
                map.insert(key.toString(), value);
            }
            return failed() ? QVariant() : QVariant(map);
        }
        case Kind::Color: {
            if (!expectType("c")) return {};
            const qint64 space = integer();
            ArchivedColor color;
            // Spaces 1 and 2 are RGB with four components, 3 and 4 are white with two; the odd
            // ones are the calibrated ones. Components are kept in stream order, and the type text
            // covers them all at once ("ffff" or "ff").
            color.calibrated = space == 1 || space == 3;
            int components = 0;
            if (space == 1 || space == 2) {
                color.model = ArchivedColor::Model::RGB;
                if (!expectType("ffff")) return {};
                components = 4;
            } else if (space == 3 || space == 4) {
                color.model = ArchivedColor::Model::White;
                if (!expectType("ff")) return {};
                components = 2;
            } else {
                failWith(TypedStream::ClassNotAllowedError, "A colour of an unknown kind.");
                return {};
            }
            for (int i = 0; i < components; ++i)
                color.components.push_back(real(false));
            // The raw bits of a float can spell an infinity or NaN, so the components are tested
            // before the colour is handed out.
            for (double c : color.components)
                if (!std::isfinite(c)) corrupt("A colour component is no number.");
            return failed() ? QVariant() : QVariant::fromValue(color);
        }
        case Kind::Path:
            return readPath();
        case Kind::Image:
        case Kind::BitmapImageRep:
            return readPicture(depth);
        case Kind::AttributedString:
            return readAttributedString(depth);
        case Kind::Font:
            return readFont(depth);
        case Kind::URL:
            return readURL(depth);
        case Kind::ParagraphStyle: {
            // Its layout of values is not known: they are walked (objects read under the same
            // restrictions) and the text keeps a default paragraph style.
            Values values(*this);
            // The values are read and dropped, not jumped over, because the texts, classes and
            // objects among them take numbers that later references count on.
            for (QByteArray type = values.next(); !type.isEmpty() && !failed(); type = values.next())
                readValue(type, depth);
            // The empty map is a valid QVariant on purpose: an invalid one would count as nil, and
            // the attribute dictionary holding this style would be refused.
            return failed() ? QVariant() : QVariant(QVariantMap());
        }
        }
        return {};
    }

    // The values of one object, one at a time across their type texts: each call answers the type of
    // the next value (one character, or a whole byte array "[Nc]"), empty at the end of the object.
    // Structures are flattened into their fields.
    class Values {
    public:
        // Keeps its place in the current type text between calls, so one instance must serve a
        // whole object. The caller has to read each value before asking for the next type, since
        // next() may look for a new type text at the stream's position.
        explicit Values(Reader &reader) : r_(reader) {}
        QByteArray next() {
            while (!r_.failed()) {
                while (at_ < types_.size() && (types_[at_] == '}' || types_[at_] == '{')) {
                    if (types_[at_] == '{') {
                        // Jumps from the brace past the field list's equals sign: "{P=ff}" yields
                        // "f", "f", and the closing brace is skipped. Without an equals sign at_
                        // stays on the brace, and the test below refuses the text.
                        const qsizetype equals = types_.indexOf('=', at_);
                        if (equals < 0) break;
                        at_ = equals;
                    }
                    ++at_;
                }
                if (at_ < types_.size()) {
                    if (types_[at_] == '{') break; // a structure without its field list
                    if (types_[at_] != '[') return QByteArray(1, types_[at_++]);
                    const qsizetype close = types_.indexOf(']', at_);
                    if (close < 0) break;
                    const QByteArray token = types_.mid(at_, close + 1 - at_);
                    at_ = close + 1;
                    return token;
                }
                if (r_.pos_ >= r_.data_.size()) {
                    r_.corrupt("The typed stream is truncated.");
                    return {};
                }
                // The end tag is looked at but not consumed, as readObject() expects to read it.
                // This is tested only when the current type text is used up.
                if (static_cast<signed char>(r_.data_[r_.pos_]) == kTagEndOfObject) return {};
                types_ = r_.sharedString();
                at_ = 0;
                // An empty type text is refused, because an empty answer already means the end of
                // the object.
                if (types_.isEmpty()) break;
            }
            r_.corrupt("An object of the typed stream holds a value of an unknown type.");
            return {};
        }
        // The next value when it is of one of the types; a damaged stream otherwise.
        QByteArray expect(const char *types) {
            const QByteArray type = next();
            if (r_.failed()) return {};
            // The end of the object and a byte array such as "[12c]" both fail the size test, so a
            // missing value is reported as an unexpected type.
            if (type.size() != 1 || !QByteArrayView(types).contains(type[0])) {
                r_.corrupt("A value of the typed stream has an unexpected type.");
                return {};
            }
            return type;
        }

    private:
        Reader &r_;
        QByteArray types_;
        qsizetype at_ = 0;
    };

    static bool isIntegerType(char c) { return QByteArrayView("cCsSiIlLqQB").contains(c); }

    // One value of the type `type` (as Values answers it): integers as qint64, reals as double,
    // objects as read, shared texts and byte arrays as bytes.
    QVariant readValue(const QByteArray &type, int depth) {
        if (failed() || type.isEmpty()) return {};
        const char c = type[0];
        if (isIntegerType(c)) return integer();
        if (c == 'f' || c == 'd') return real(c == 'd');
        if (c == '@') return readObject(depth + 1);
        if (c == '*' || c == '%') return sharedString();
        if (c == '[' && type.endsWith("c]")) {
            bool ok = false;
            // Cuts the number out of the token: "[12c]" has five characters, so mid(1, 2) gives
            // "12". With no digits the conversion fails and the type is refused.
            const qint64 n = type.mid(1, type.size() - 3).toLongLong(&ok);
            if (ok) return bytes(n);
        }
        corrupt("An object of the typed stream holds a value of an unknown type.");
        return {};
    }

    // A URL: whether a base follows, the base, then the relative text.
    QVariant readURL(int depth) {
        Values values(*this);
        const bool hasBase = readValue(values.expect("cC"), depth).toLongLong() != 0;
        ArchivedURL url;
        if (hasBase) {
            // The base is a complete URL object that may have a base of its own, so the recursion
            // is bounded by the depth limit. A nil base is accepted and leaves baseString empty.
            const QVariant base = readValue(values.expect("@"), depth);
            if (base.metaType() == QMetaType::fromType<ArchivedURL>())
                url.baseString = base.value<ArchivedURL>().url().toString();
            else if (base.isValid())
                corrupt("A URL's base is no URL.");
        }
        const QVariant relative = readValue(values.expect("@"), depth);
        if (!failed() && relative.typeId() != QMetaType::QString) corrupt("A URL holds no text.");
        url.relativeString = relative.toString();
        return failed() ? QVariant() : QVariant::fromValue(url);
    }

    // An attributed string: the characters, then runs of (length, dictionary number) covering them.
    QVariant readAttributedString(int depth) {
        Values values(*this);
        const QVariant characters = readValue(values.expect("@"), depth);
        if (failed()) return {};
        if (characters.typeId() != QMetaType::QString) {
            corrupt("An attributed string holds no characters.");
            return {};
        }
        ArchivedAttributedString text;
        text.string = characters.toString();
        QVariantList dictionaries;
        const auto appendNumber = [&text](quint64 v) {
            do {
                // Writes seven bits per byte, lowest first, with the high bit set while more
                // follow: 300 becomes AC 02. The do-while makes 0 take one byte instead of none.
                text.runTable.append(char((v & 0x7f) | (v > 0x7f ? 0x80 : 0)));
                v >>= 7;
            } while (v);
        };
        qint64 covered = 0;
        // Runs carry no count of their own; reading stops when they cover the string, measured in
        // QString's UTF-16 units. Since a length must be positive, each pass advances, and an
        // empty string reads no run at all.
        while (covered < text.string.size() && !failed()) {
            const qint64 length = readValue(values.expect("iIlL"), depth).toLongLong();
            const qint64 number = readValue(values.expect("iIlL"), depth).toLongLong();
            if (failed()) break;
            if (length <= 0 || length > text.string.size() - covered || number < 0 ||
                number > dictionaries.size()) {
                corrupt("An attribute run of the typed stream is out of range.");
                break;
            }
            // A number equal to the dictionaries known so far introduces the next one, whose
            // contents follow; a smaller number reuses an earlier one. For five characters, the
            // runs (3, 0) with a dictionary and then (2, 0) share dictionary 0, while a first run
            // with number 1 is refused.
            if (number == dictionaries.size()) {
                const QVariant attributes = readValue(values.expect("@"), depth);
                if (failed()) break;
                if (attributes.typeId() != QMetaType::QVariantMap) {
                    corrupt("An attributed string's attributes are not a dictionary.");
                    break;
                }
                dictionaries << attributes;
            }
            appendNumber(quint64(length));
            appendNumber(quint64(number));
            covered += length;
        }
        if (failed()) return {};
        if (!text.string.isEmpty()) text.attributes = dictionaries;
        return QVariant::fromValue(text);
    }

    // A font: its name and size; what follows (its flags) is passed over.
    QVariant readFont(int depth) {
        Values values(*this);
        const QVariant name = readValue(values.expect("@*%"), depth);
        const QVariant size = readValue(values.expect("fd"), depth);
        if (failed()) return {};
        ArchivedFont font;
        // The name may come as a string object or as a shared text; the latter arrives as bytes
        // and is decoded as UTF-8. Anything else, nil included, is refused below.
        font.name =
            name.typeId() == QMetaType::QByteArray ? QString::fromUtf8(name.toByteArray()) : name.toString();
        font.size = size.toDouble();
        if (name.typeId() != QMetaType::QString && name.typeId() != QMetaType::QByteArray)
            corrupt("A font of the typed stream has no name.");
        else if (!std::isfinite(font.size))
            corrupt("A font size is no number.");
        // The flags have to be consumed to reach the end tag. Only integers and reals are accepted
        // here, so no object is read from this part.
        for (QByteArray type = values.next(); !type.isEmpty() && !failed(); type = values.next())
            if (!isIntegerType(type[0]) && type != "f" && type != "d")
                corrupt("A font of the typed stream holds a value of an unexpected type.");
            else
                readValue(type, depth);
        return failed() ? QVariant() : QVariant::fromValue(font);
    }

    // The encoded picture inside a value read from a picture's contents; empty when it holds none.
    static QByteArray pictureBytesOf(const QVariant &value) {
        if (value.metaType() == QMetaType::fromType<ArchivedImage>())
            return value.value<ArchivedImage>().data;
        if (value.typeId() == QMetaType::QByteArray) return value.toByteArray();
        // Returns the first non-empty picture in list order, looking into nested lists. The
        // recursion cannot go deeper than the lists readObject() built under the depth limit.
        if (value.typeId() == QMetaType::QVariantList)
            for (const QVariant &element : value.toList())
                if (QByteArray bytes = pictureBytesOf(element); !bytes.isEmpty()) return bytes;
        return {};
    }

    // A picture or one of its representations: its values walked, the first bytes found kept. Shared
    // texts are names, not pictures.
    QVariant readPicture(int depth) {
        Values values(*this);
        ArchivedImage image;
        // The walk goes on after a picture was found, because the end tag must be reached and
        // later objects must take their numbers. When no bytes turn up, the result is a valid
        // image with empty data.
        for (QByteArray type = values.next(); !type.isEmpty() && !failed(); type = values.next()) {
            const QVariant value = readValue(type, depth);
            if (image.data.isEmpty() && type[0] != '*' && type[0] != '%') image.data = pictureBytesOf(value);
        }
        return failed() ? QVariant() : QVariant::fromValue(image);
    }

    // A path: the element count, the elements (kind and points), then the simple values up to the
    // end of the object, passed over.
    QVariant readPath() {
        const qint64 n = count();
        ArchivedPath path;
        for (qint64 i = 0; i < n && !failed(); ++i) {
            const QByteArray type = sharedString();
            // An element's type is "c" for its kind and then one "f" per coordinate, so "cffffff"
            // has six floats, or three points. The count must be even, and all characters after
            // the first must be "f".
            const qsizetype floats = type.size() - 1;
            if (failed() || type.isEmpty() || type[0] != 'c' || floats % 2 != 0 ||
                type.count('f') != floats) {
                corrupt("A path element of the typed stream has an unexpected type.");
                break;
            }
            const qint64 kind = integer();
            // Kinds 0 and 1 take one point, 2 takes three and 3 none. Any other kind gives -1,
            // which no type text can match, so the cast to ArchivedPath::Kind below sees 0 to 3
            // only.
            const qsizetype expected = kind == 0 || kind == 1 ? 1 : kind == 2 ? 3 : kind == 3 ? 0 : -1;
            if (failed() || expected != floats / 2) {
                corrupt("A path element of the typed stream is of an unknown kind.");
                break;
            }
            ArchivedPath::Element element;
            element.kind = ArchivedPath::Kind(kind);
            for (qsizetype p = 0; p < expected && !failed(); ++p) {
                // The two initialisers run in order, so x is read before y. As two arguments of
                // one call their order would be unspecified and the coordinates could be swapped.
                const double x = real(false), y = real(false);
                if (!std::isfinite(x) || !std::isfinite(y)) corrupt("A path point is no number.");
                element.points.emplace_back(x, y);
            }
            path.elements.push_back(std::move(element));
        }
        skipSimpleValuesToEndOfObject();
        return failed() ? QVariant() : QVariant::fromValue(path);
    }

    void skipSimpleValuesToEndOfObject() {
        while (!failed()) {
            if (pos_ >= data_.size()) return corrupt("The typed stream is truncated.");
            // Peeks at the end tag and leaves it for readObject(), as Values does. Unlike Values,
            // this loop takes plain integers and reals only and refuses structures, arrays, texts
            // and objects.
            if (static_cast<signed char>(data_[pos_]) == kTagEndOfObject) return;
            const QByteArray type = sharedString();
            for (char c : type) {
                if (failed()) return;
                if (QByteArrayView("cCsSiIlLqQB").contains(c))
                    integer();
                else if (c == 'f' || c == 'd')
                    real(c == 'd');
                else
                    return corrupt("An object of the typed stream holds a value of an unknown type.");
            }
        }
    }

    // A reference, not a copy: the caller's bytes must outlive the Reader and stay unchanged while
    // it reads.
    const QByteArray &data_;
    ArchiveReadLimits limits_;
    qsizetype pos_ = 0;
    QList<QByteArray> strings_;
    QList<Entry> entries_;
    int visited_ = 0;
    Error problem_;
};

} // namespace

bool TypedStream::isTypedStream(const QByteArray &data) {
    // The explicit length covers the two leading bytes and eleven letters. A match says nothing
    // about what follows, so the Reader still checks the rest as it goes.
    return data.startsWith(QByteArray("\x04\x0bstreamtyped", 13));
}

QVariant TypedStream::unarchivedRootObject(const QByteArray &data, const ArchiveReadLimits &limits,
                                           Error *error) {
    if (!isTypedStream(data)) {
        fail(error, Error(ErrorDomain, NotATypedStreamError, "The data is not a typed stream."));
        return {};
    }
    Reader reader(data, limits);
    const QVariant value = reader.readRoot();
    if (reader.failed()) {
        fail(error, reader.problem());
        return {};
    }
    // Reading went well but the root was nil. Reporting it as an error means that an invalid
    // result comes with an error in this case as well.
    if (!value.isValid()) fail(error, Error(ErrorDomain, CorruptError, "The typed stream holds nil."));
    return value;
}

} // namespace ns
