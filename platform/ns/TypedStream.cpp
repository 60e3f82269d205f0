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

constexpr int kTagInt16 = -127;
constexpr int kTagInt32 = -126;
constexpr int kTagFloat = -125;
constexpr int kTagNew = -124;
constexpr int kTagNil = -123;
constexpr int kTagEndOfObject = -122;
constexpr int kReferenceBase = -110;

struct Failure {
    int code;
    const char *text;
};

enum class Kind { String, Number, Data, Array, Dictionary, Color };

const QHash<QByteArray, Kind> &knownClasses() {
    static const QHash<QByteArray, Kind> table{{"NSString", Kind::String},
                                               {"NSMutableString", Kind::String},
                                               {"NSNumber", Kind::Number},
                                               {"NSData", Kind::Data},
                                               {"NSMutableData", Kind::Data},
                                               {"NSArray", Kind::Array},
                                               {"NSMutableArray", Kind::Array},
                                               {"NSDictionary", Kind::Dictionary},
                                               {"NSMutableDictionary", Kind::Dictionary},
                                               {"NSColor", Kind::Color}};
    return table;
}

class Reader {
public:
    Reader(const QByteArray &data, const ArchiveReadLimits &limits) : data_(data), limits_(limits) {}

    QVariant readRoot() {
        readHeader();
        expectType("@");
        return readObject(0);
    }

private:
    // An entry of the shared object table: a class (its name) or an object (its value once read).
    struct Entry {
        bool isClass = false;
        QByteArray className;
        bool done = false;
        QVariant value;
    };

    [[noreturn]] void failWith(int code, const char *text) { throw Failure{code, text}; }
    [[noreturn]] void corrupt(const char *text) { failWith(TypedStream::CorruptError, text); }

    int byte() {
        if (pos_ >= data_.size()) corrupt("The typed stream is truncated.");
        return static_cast<signed char>(data_[pos_++]);
    }
    int peek() {
        if (pos_ >= data_.size()) corrupt("The typed stream is truncated.");
        return static_cast<signed char>(data_[pos_]);
    }
    QByteArray bytes(qint64 count) {
        if (count < 0 || count > data_.size() - pos_) corrupt("The typed stream is truncated.");
        const QByteArray out = data_.mid(pos_, qsizetype(count));
        pos_ += qsizetype(count);
        return out;
    }
    qint64 littleEndian(int size) {
        const QByteArray raw = bytes(size);
        quint64 v = 0;
        for (int i = size - 1; i >= 0; --i)
            v = (v << 8) | quint8(raw[i]);
        if (size == 2) return qint16(v);
        if (size == 4) return qint32(v);
        return qint64(v);
    }
    // An integer whose first byte has been read.
    qint64 integerFrom(int head) {
        if (head == kTagInt16) return littleEndian(2);
        if (head == kTagInt32) return littleEndian(4);
        return head;
    }
    qint64 integer() { return integerFrom(byte()); }
    double real(bool isDouble) {
        const int head = byte();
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

    // A shared text: new (introduced here), nil or a back reference.
    QByteArray sharedString(bool allowNil = false) {
        const int head = byte();
        if (head == kTagNil) {
            if (!allowNil) corrupt("A text of the typed stream is missing.");
            return {};
        }
        if (head == kTagNew) {
            const qint64 length = integer();
            const QByteArray text = bytes(length);
            if (strings_.size() >= limits_.maximumObjects)
                failWith(TypedStream::LimitError, "The typed stream holds too many texts.");
            strings_ << text;
            return text;
        }
        const qint64 index = integerFrom(head) - kReferenceBase;
        if (index < 0 || index >= strings_.size()) corrupt("A text reference lies outside the table.");
        return strings_[qsizetype(index)];
    }

    void readHeader() {
        if (integer() != 4) failWith(TypedStream::NotATypedStreamError, "The data is not a typed stream.");
        const qint64 length = integer();
        if (length != 11 || bytes(11) != "streamtyped")
            failWith(TypedStream::NotATypedStreamError, "The data is not a little-endian typed stream.");
        integer(); // the writing system's version
    }

    void expectType(const char *type) {
        if (sharedString() != QByteArray(type))
            corrupt("A value of the typed stream has an unexpected type.");
    }

    // A class description: new (name, version, superclass), nil or a back reference; answers the name.
    QByteArray readClass(int depth) {
        if (depth > limits_.maximumDepth) failWith(TypedStream::LimitError, "The class chain is too long.");
        const int head = byte();
        if (head == kTagNil) return {};
        if (head == kTagNew) {
            const QByteArray name = sharedString();
            integer(); // class version
            addEntry(Entry{true, name, true, {}});
            readClass(depth + 1); // superclass chain
            return name;
        }
        const Entry &entry = entryAt(integerFrom(head));
        if (!entry.isClass) corrupt("A class reference names an object.");
        return entry.className;
    }

    qsizetype addEntry(Entry entry) {
        if (entries_.size() >= limits_.maximumObjects)
            failWith(TypedStream::LimitError, "The typed stream holds too many objects.");
        entries_.push_back(std::move(entry));
        return entries_.size() - 1;
    }
    const Entry &entryAt(qint64 reference) {
        const qint64 index = reference - kReferenceBase;
        if (index < 0 || index >= entries_.size()) corrupt("A reference lies outside the object table.");
        return entries_[qsizetype(index)];
    }

    QVariant readObject(int depth) {
        if (depth > limits_.maximumDepth)
            failWith(TypedStream::LimitError, "The typed stream is nested too deeply.");
        if (++visited_ > limits_.maximumObjects)
            failWith(TypedStream::LimitError, "The typed stream holds too many objects.");
        const int head = byte();
        if (head == kTagNil) return {};
        if (head != kTagNew) {
            const Entry &entry = entryAt(integerFrom(head));
            if (entry.isClass) corrupt("An object reference names a class.");
            if (!entry.done)
                failWith(TypedStream::CorruptError, "An object of the typed stream contains itself.");
            return entry.value;
        }
        const qsizetype index = addEntry(Entry{});
        const QByteArray className = readClass(0);
        const auto known = knownClasses().find(className);
        if (known == knownClasses().end() || (known.value() == Kind::Color && !limits_.admitColors))
            failWith(TypedStream::ClassNotAllowedError,
                     "The typed stream holds an object of a class not allowed.");
        const QVariant value = readContents(known.value(), depth);
        if (byte() != kTagEndOfObject) corrupt("An object of the typed stream does not end where expected.");
        entries_[index].done = true;
        entries_[index].value = value;
        return value;
    }

    qint64 count() {
        expectType("i");
        const qint64 n = integer();
        // Every element takes at least one byte: a count beyond the data left is damage.
        if (n < 0 || n > data_.size() - pos_) corrupt("A count of the typed stream is out of range.");
        return n;
    }

    QVariant readContents(Kind kind, int depth) {
        switch (kind) {
        case Kind::String: {
            expectType("+");
            return QString::fromUtf8(bytes(integer()));
        }
        case Kind::Number: {
            expectType("*");
            const QByteArray type = sharedString();
            if (type.size() != 1) corrupt("A number of the typed stream has an unknown type.");
            expectType(type.constData());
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
            }
        }
        case Kind::Data: {
            expectType("i");
            const qint64 length = integer();
            if (length < 0 || length > data_.size() - pos_) corrupt("A data length is out of range.");
            expectType(QByteArray("[" + QByteArray::number(length) + "c]").constData());
            return bytes(length);
        }
        case Kind::Array: {
            const qint64 n = count();
            QVariantList list;
            for (qint64 i = 0; i < n; ++i) {
                expectType("@");
                const QVariant element = readObject(depth + 1);
                if (!element.isValid()) corrupt("An array of the typed stream holds nil.");
                list << element;
            }
            return list;
        }
        case Kind::Dictionary: {
            const qint64 n = count();
            QVariantMap map;
            for (qint64 i = 0; i < n; ++i) {
                expectType("@");
                const QVariant key = readObject(depth + 1);
                expectType("@");
                const QVariant value = readObject(depth + 1);
                if (key.metaType().id() != QMetaType::QString || !value.isValid())
                    corrupt("A dictionary of the typed stream holds a key that is no text, or nil.");
                map.insert(key.toString(), value);
            }
            return map;
        }
        case Kind::Color: {
            expectType("c");
            const qint64 space = integer();
            ArchivedColor color;
            color.calibrated = space == 1 || space == 3;
            if (space == 1 || space == 2) {
                color.model = ArchivedColor::Model::RGB;
                expectType("ffff");
                for (int i = 0; i < 4; ++i)
                    color.components.push_back(real(false));
            } else if (space == 3 || space == 4) {
                color.model = ArchivedColor::Model::White;
                expectType("ff");
                for (int i = 0; i < 2; ++i)
                    color.components.push_back(real(false));
            } else {
                failWith(TypedStream::ClassNotAllowedError, "A colour of an unknown kind.");
            }
            for (double c : color.components)
                if (!std::isfinite(c)) corrupt("A colour component is no number.");
            return QVariant::fromValue(color);
        }
        }
        return {};
    }

    const QByteArray &data_;
    ArchiveReadLimits limits_;
    qsizetype pos_ = 0;
    QList<QByteArray> strings_;
    QList<Entry> entries_;
    int visited_ = 0;
};

} // namespace

bool TypedStream::isTypedStream(const QByteArray &data) {
    return data.startsWith(QByteArray("\x04\x0bstreamtyped", 13));
}

QVariant TypedStream::unarchivedRootObject(const QByteArray &data, const ArchiveReadLimits &limits,
                                           Error *error) {
    if (!isTypedStream(data)) {
        fail(error, Error(ErrorDomain, NotATypedStreamError, "The data is not a typed stream."));
        return {};
    }
    try {
        Reader reader(data, limits);
        QVariant value = reader.readRoot();
        if (!value.isValid()) fail(error, Error(ErrorDomain, CorruptError, "The typed stream holds nil."));
        return value;
    } catch (const Failure &failure) {
        fail(error, Error(ErrorDomain, failure.code, QString::fromLatin1(failure.text)));
        return {};
    }
}

} // namespace ns
