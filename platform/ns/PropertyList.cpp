/*
 * Converts property lists between bytes and QVariant trees, in the binary and the XML form.
 * Reading first scans the raw bytes for damage, NUL characters, cycles and excessive nesting, then
 * lets libplist parse them and turns its nodes into variants. Writing takes two paths: the binary
 * form is encoded here by BinaryWriter, while the XML form goes through libplist nodes. The
 * helpers report failure by a false, null or invalid result and a text in *problem, which the
 * public functions wrap in an Error. The file functions add opening, saving and the path to the
 * same conversions.
 */
#include "ns/PropertyList.h"

#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSaveFile>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <locale.h>
#include <memory>
#include <plist/plist.h>
#include <vector>

namespace ns {

const QString PropertyList::ErrorDomain = QStringLiteral("OrviaPropertyListErrorDomain");

namespace {

// Seconds between 1970-01-01 and 2001-01-01, the epoch of property-list dates.
constexpr qint64 ReferenceDateOffset = 978307200;

// plist_free releases a node together with its children, so a PlistPtr must hold only a root that
// no other container owns.
struct PlistFree {
    void operator()(plist_t node) const {
        if (node) plist_free(node);
    }
};
using PlistPtr = std::unique_ptr<void, PlistFree>;

Error readError(const QString &description) {
    return Error(PropertyList::ErrorDomain, PropertyList::ReadCorruptError, description);
}
Error writeError(const QString &description) {
    return Error(PropertyList::ErrorDomain, PropertyList::WriteInvalidError, description);
}

// libplist reads and writes the numbers of the XML form with the C library's functions, which follow
// the locale of the calling thread: the desktop's locale may use a decimal comma. Its calls run under
// the C locale for numbers on this thread only.
class CNumericLocale {
public:
    CNumericLocale() {
        // Made once and kept for the life of the process. If newlocale fails, previous_ stays null
        // and the thread's locale is left as it was.
        static const locale_t c = newlocale(LC_NUMERIC_MASK, "C", nullptr);
        if (c) previous_ = uselocale(c);
    }
    ~CNumericLocale() {
        if (previous_) uselocale(previous_);
    }
    // A copy would restore the previous locale a second time, perhaps in the middle of another
    // object's scope.
    CNumericLocale(const CNumericLocale &) = delete;
    CNumericLocale &operator=(const CNumericLocale &) = delete;

private:
    locale_t previous_ = nullptr;
};

// Strings with a NUL character cannot pass through libplist's C strings whole.
bool hasNul(const QString &text) {
    return text.contains(QChar(0));
}

// ---- Checks before parsing ------------------------------------------------------------------------

quint64 readBigEndian(const uchar *p, int size) {
    // The first byte is the most significant: 0x01 0x2C gives (1 << 8) | 44 = 300. Size may be at
    // most 8, or the upper bytes are shifted out, and the caller must have checked that the bytes
    // exist.
    quint64 v = 0;
    for (int i = 0; i < size; ++i)
        v = (v << 8) | p[i];
    return v;
}

// Walks the object table of a binary property list without building anything: every offset and
// reference must lie inside the data, containers must not contain themselves, nesting must stay within
// the limit, and the tree that shared references expand to must stay proportionate to the data.
bool checkBinary(const QByteArray &data, QString *problem) {
    const auto *bytes = reinterpret_cast<const uchar *>(data.constData());
    const quint64 size = quint64(data.size());
    // The smallest input has the 8-byte header and the 32-byte trailer. Checking this first keeps
    // size - 32 from wrapping below zero.
    if (size < 8 + 32) return *problem = "The binary property list is truncated.", false;
    const uchar *trailer = bytes + size - 32;
    const int offsetSize = trailer[6], refSize = trailer[7];
    const quint64 objectCount = readBigEndian(trailer + 8, 8);
    const quint64 topObject = readBigEndian(trailer + 16, 8);
    const quint64 tableOffset = readBigEndian(trailer + 24, 8);
    // The order of the tests matters: tableOffset is known to be below size - 32 before it is
    // subtracted, and offsetSize is not zero before the division. Dividing avoids the overflow
    // that objectCount * offsetSize could have. With 100 bytes, a table at 60 and 1-byte offsets,
    // at most 100 - 32 - 60 = 8 objects are accepted.
    if (offsetSize < 1 || offsetSize > 8 || refSize < 1 || refSize > 8 || objectCount == 0 ||
        topObject >= objectCount || tableOffset < 8 || tableOffset >= size - 32 ||
        objectCount > (size - 32 - tableOffset) / quint64(offsetSize))
        return *problem = "The trailer of the binary property list is damaged.", false;

    auto objectOffset = [&](quint64 index) {
        // The index must be below objectCount; the trailer check then guarantees that the entry
        // lies inside the table.
        return readBigEndian(bytes + tableOffset + index * offsetSize, offsetSize);
    };
    // The references of a container object; false when the object is damaged.
    // The references of a container object; false when the object is damaged. Strings are checked
    // too: libplist cannot hand out a string with a NUL character (it stops the process).
    auto children = [&](quint64 index, std::vector<quint64> &refs) -> bool {
        refs.clear();
        const quint64 offset = objectOffset(index);
        // Objects live between the 8-byte header and the offset table, so tableOffset is the end
        // that the length checks below measure against.
        if (offset < 8 || offset >= tableOffset) return false;
        const uchar marker = bytes[offset];
        // The high nibble is the type: 0x5 and 0x6 are ASCII and UTF-16 strings, 0xA is an array,
        // 0xC a set and 0xD a dictionary. The low nibble holds a short count.
        const int kind = marker >> 4;
        const bool container = kind == 0xA || kind == 0xC || kind == 0xD;
        if (!container && kind != 0x5 && kind != 0x6) return true; // another scalar
        quint64 count = marker & 0x0F, position = offset + 1;
        // A nibble of 0xF says that an integer object with the real count follows. For 5F 11 01 2C
        // the 0x11 means 1 << 1 = 2 length bytes, the count is 300, and position ends up 4 bytes
        // after the marker, at the first character.
        if (count == 0x0F) {
            if (position >= tableOffset || (bytes[position] >> 4) != 0x1) return false;
            const int lengthSize = 1 << (bytes[position] & 0x0F);
            if (lengthSize > 8 || position + 1 + lengthSize > tableOffset) return false;
            count = readBigEndian(bytes + position + 1, lengthSize);
            position += 1 + lengthSize;
        }
        // No object can have more elements than there are bytes before the table. Refusing larger
        // counts here keeps the doubling of count below from overflowing.
        if (count > tableOffset) return false;
        if (kind == 0x5 || kind == 0x6) {
            const quint64 unit = kind == 0x5 ? 1 : 2, length = count * unit;
            if (length > tableOffset - position) return false;
            for (quint64 i = 0; i < length; i += unit) {
                // A UTF-16 unit is NUL only when both its bytes are zero; 00 41 is the letter A
                // and passes.
                if (bytes[position + i] == 0 && (unit == 1 || bytes[position + i + 1] == 0)) return false;
            }
            return true;
        }
        // A dictionary stores all its key references and then all its value references, so three
        // entries take six references.
        const quint64 refCount = kind == 0xD ? count * 2 : count;
        // Tested before reserve(), so the memory asked for is bounded by the size of the data and
        // not by a count that the data merely claims.
        if (refCount > (tableOffset - position) / quint64(refSize)) return false;
        refs.reserve(refCount);
        for (quint64 i = 0; i < refCount; ++i) {
            const quint64 ref = readBigEndian(bytes + position + i * refSize, refSize);
            // The walk uses references as indexes into its vectors, so each must name an existing
            // object.
            if (ref >= objectCount) return false;
            refs.push_back(ref);
        }
        return true;
    };

    // Depth-first walk with memoised depth and expanded size per object.
    enum : uchar { Unvisited, InProgress, Done };
    // InProgress marks the objects on the path from the top to the current one, so meeting such an
    // object again means a cycle. Done marks finished objects, whose depth and expanded size are
    // reused when another container shares them.
    std::vector<uchar> state(objectCount, Unvisited);
    std::vector<int> depth(objectCount, 0);
    std::vector<quint64> expanded(objectCount, 0);
    // Bounds the tree that toVariant would build, where a shared object is repeated at each use.
    // Arrays that each refer twice to the next one grow as 1, 3, 7, 15 and so on, so a few dozen
    // small objects could become billions. A file of 1000 bytes may expand to 5024 objects.
    const quint64 expansionLimit = 4 * size + 1024;
    struct Frame {
        quint64 index;
        std::vector<quint64> refs;
        size_t next = 0;
    };
    // An explicit stack takes the place of recursion, so the nesting of the data does not use up
    // the call stack.
    std::vector<Frame> stack;
    stack.push_back({topObject, {}});
    if (!children(topObject, stack.back().refs))
        return *problem = "An object of the binary property list is damaged.", false;
    state[topObject] = InProgress;
    while (!stack.empty()) {
        // push_back may move the frames, so this reference is dead after it; the loop goes round
        // and takes a new one.
        Frame &frame = stack.back();
        if (frame.next < frame.refs.size()) {
            const quint64 child = frame.refs[frame.next++];
            if (state[child] == InProgress)
                return *problem = "The binary property list contains itself.", false;
            if (state[child] == Done) continue;
            // The stack's size equals the child's depth, as the top object has depth 0. A child
            // exactly at MaximumDepth is still accepted, which matches the test in toVariant.
            if (stack.size() > size_t(PropertyList::MaximumDepth))
                return *problem = "The property list is nested too deeply.", false;
            Frame next{child, {}};
            // The references are read before the frame is pushed, so a damaged child ends the walk
            // with its own message.
            if (!children(child, next.refs))
                return *problem = "An object of the binary property list is damaged.", false;
            state[child] = InProgress;
            stack.push_back(std::move(next));
            continue;
        }
        // All children are Done by now, so their depth and size are final. The object itself
        // counts as 1: an array of ten references to one number has size 11.
        int d = 0;
        quint64 total = 1;
        for (quint64 ref : frame.refs) {
            d = std::max(d, depth[ref]);
            total += expanded[ref];
            // Tested after each addition: both terms are at most the limit, so the sum cannot
            // overflow before it is refused.
            if (total > expansionLimit)
                return *problem = "The binary property list expands to too many objects.", false;
        }
        depth[frame.index] = frame.refs.empty() ? 0 : d + 1;
        expanded[frame.index] = total;
        state[frame.index] = Done;
        stack.pop_back();
    }
    // The test in the walk sees just the path on which an object was first met. A subtree finished
    // near the top and used again further down is skipped there, so the longest path is checked
    // here from the stored depths.
    if (depth[topObject] > PropertyList::MaximumDepth)
        return *problem = "The property list is nested too deeply.", false;
    return true;
}

// Counts the nesting of <array> and <dict> elements of XML text without parsing it further.
bool checkXMLDepth(const QByteArray &data, QString *problem) {
    // libplist cannot hand out a string with a NUL character (it stops the process).
    static const QRegularExpression nulReference(QStringLiteral("&#(0+|[xX]0+);"));
    // Latin-1 maps each byte to one character, so the pattern sees ASCII text unchanged whatever
    // the encoding of the rest. It matches references such as &#0; and &#x00;.
    if (data.contains('\0') || nulReference.match(QString::fromLatin1(data)).hasMatch())
        return *problem = "The property list holds a NUL character.", false;
    int depth = 0;
    qsizetype i = 0;
    const qsizetype n = data.size();
    while ((i = data.indexOf('<', i)) >= 0) {
        // Tags inside comments and CDATA sections are text, not elements, so both are jumped over
        // whole. One that never ends stops the scan, and the verdict on it is left to the parser.
        if (data.mid(i, 4) == "<!--") {
            const qsizetype end = data.indexOf("-->", i + 4);
            if (end < 0) break;
            i = end + 3;
            continue;
        }
        if (data.mid(i, 9) == "<![CDATA[") {
            const qsizetype end = data.indexOf("]]>", i + 9);
            if (end < 0) break;
            i = end + 3;
            continue;
        }
        const qsizetype close = data.indexOf('>', i);
        if (close < 0) break;
        const QByteArray tag = data.mid(i + 1, close - i - 1).trimmed();
        // An element such as <array/> opens and closes in one tag and leaves the depth alone;
        // counting it would add a level that no end tag takes away.
        const bool selfClosing = tag.endsWith('/');
        if (tag.startsWith("/array") || tag.startsWith("/dict")) {
            --depth;
        } else if (!selfClosing && (tag.startsWith("array") || tag.startsWith("dict"))) {
            // Counts the containers open at this point, so <array><dict> gives 2. This runs ahead
            // of libplist's parser, which gets the text only when the nesting is within the limit.
            if (++depth > PropertyList::MaximumDepth)
                return *problem = "The property list is nested too deeply.", false;
        }
        i = close + 1;
        if (i >= n) break;
    }
    return true;
}

// ---- libplist nodes → QVariant ---------------------------------------------------------------------

// libplist keeps every integer as 64 bits with a mark for values above the signed range that its
// interface does not show; the XML form of the node does.
bool isLargeUnsigned(plist_t node) {
    PlistPtr copy(plist_copy(node));
    CNumericLocale numbers;
    char *xml = nullptr;
    uint32_t length = 0;
    plist_to_xml(copy.get(), &xml, &length);
    // The same 64 bits can mean -1 or 18446744073709551615, and the minus sign in the XML text
    // tells which. If no XML comes back, the value counts as unsigned.
    const bool negative = xml && QByteArray(xml, length).contains("<integer>-");
    if (xml) plist_to_xml_free(xml);
    return !negative;
}

QVariant toVariant(plist_t node, int depth, QString *problem) {
    // An invalid QVariant is the failure sign through the whole recursion, which works because
    // each successful branch returns a valid one. The root is called with depth 0.
    if (depth > PropertyList::MaximumDepth)
        return *problem = "The property list is nested too deeply.", QVariant();
    switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
        uint8_t b = 0;
        plist_get_bool_val(node, &b);
        return bool(b);
    }
    case PLIST_UINT: {
        uint64_t u = 0;
        plist_get_uint_val(node, &u);
        // Values up to the signed maximum read the same either way, so the costly detour through
        // XML is made just for the ones above it.
        if (u > quint64(std::numeric_limits<qint64>::max()) && isLargeUnsigned(node))
            return QVariant(qulonglong(u));
        // The cast brings negative numbers back: with all 64 bits set the result is -1.
        return QVariant(qlonglong(u));
    }
    case PLIST_REAL: {
        double d = 0;
        plist_get_real_val(node, &d);
        return d;
    }
    case PLIST_STRING: {
        char *s = nullptr;
        plist_get_string_val(node, &s);
        // QString("") is empty but not null, so a missing string still gives valid text. The C
        // string belongs to the caller and is freed here after the copy.
        const QString text = s ? QString::fromUtf8(s) : QString("");
        if (s) free(s);
        return text;
    }
    case PLIST_DATA: {
        char *bytes = nullptr;
        uint64_t length = 0;
        plist_get_data_val(node, &bytes, &length);
        // QByteArray copies the bytes, so libplist's buffer can be freed right after.
        QByteArray data(bytes ? bytes : "", bytes ? qsizetype(length) : 0);
        if (bytes) free(bytes);
        return data;
    }
    case PLIST_DATE: {
        int32_t sec = 0, usec = 0;
        plist_get_date_val(node, &sec, &usec);
        // The seconds are widened to 64 bits before the offset is added, as the sum can exceed 32
        // bits. Microseconds are rounded to milliseconds: 0 s and 1500 us give 978307200000 + 2.
        const qint64 ms = (qint64(sec) + ReferenceDateOffset) * 1000 + qint64(std::llround(usec / 1000.0));
        return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
    }
    case PLIST_UID: {
        uint64_t uid = 0;
        plist_get_uid_val(node, &uid);
        return QVariant::fromValue(PropertyListUID{uid});
    }
    case PLIST_ARRAY: {
        QVariantList list;
        const uint32_t count = plist_array_get_size(node);
        list.reserve(count);
        for (uint32_t i = 0; i < count; ++i) {
            QVariant item = toVariant(plist_array_get_item(node, i), depth + 1, problem);
            // The nested call has already set *problem, so the failure is passed up without a new
            // text.
            if (!item.isValid()) return {};
            list.append(item);
        }
        return list;
    }
    case PLIST_DICT: {
        // The XML form writes a UID as a dictionary of the one key "CF$UID".
        if (plist_dict_get_size(node) == 1) {
            plist_t uid = plist_dict_get_item(node, "CF$UID");
            if (uid && plist_get_node_type(uid) == PLIST_UINT) {
                uint64_t value = 0;
                plist_get_uint_val(uid, &value);
                // A single CF$UID key whose value is not an integer falls through and is read as
                // an ordinary dictionary.
                return QVariant::fromValue(PropertyListUID{value});
            }
        }
        QVariantMap map;
        plist_dict_iter it = nullptr;
        plist_dict_new_iter(node, &it);
        for (;;) {
            char *key = nullptr;
            plist_t value = nullptr;
            plist_dict_next_item(node, it, &key, &value);
            // A null value marks the end of the iteration. The key is a separate allocation for
            // each entry, and the iterator must be freed on both ways out of the loop.
            if (!value) {
                if (key) free(key);
                break;
            }
            const QString name = QString::fromUtf8(key ? key : "");
            if (key) free(key);
            QVariant item = toVariant(value, depth + 1, problem);
            if (!item.isValid()) {
                free(it);
                return {};
            }
            // QVariantMap sorts by key, so the order of the entries in the file is not kept.
            map.insert(name, item);
        }
        free(it);
        return map;
    }
    default:
        return *problem = "The property list holds a value of an unknown kind.", QVariant();
    }
}

// ---- QVariant → libplist nodes ---------------------------------------------------------------------

plist_t largeUnsigned(quint64 value) {
    // The interface makes only signed 64-bit integers; the XML reader marks larger ones.
    const QByteArray xml = "<plist><integer>" + QByteArray::number(value) + "</integer></plist>";
    plist_t node = nullptr;
    CNumericLocale numbers;
    plist_from_xml(xml.constData(), uint32_t(xml.size()), &node);
    return node;
}

plist_t toNode(const QVariant &v, int depth, QString *problem) {
    // A null node is the failure sign here. A node that is returned belongs to the caller, who
    // either appends it to a container or holds it in a PlistPtr.
    if (depth > PropertyList::MaximumDepth)
        return *problem = "The property list is nested too deeply.", nullptr;
    // The type id of PropertyListUID is assigned at run time and cannot be a case label, so it is
    // tested ahead of the switch.
    if (v.userType() == qMetaTypeId<PropertyListUID>())
        return plist_new_uid(v.value<PropertyListUID>().value);
    switch (v.typeId()) {
    case QMetaType::Bool:
        return plist_new_bool(v.toBool());
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::Char:
    case QMetaType::SChar:
        return plist_new_uint(uint64_t(v.toLongLong()));
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
    case QMetaType::UChar: {
        const quint64 u = v.toULongLong();
        return u > quint64(std::numeric_limits<qint64>::max()) ? largeUnsigned(u) : plist_new_uint(u);
    }
    case QMetaType::Double:
    case QMetaType::Float:
        return plist_new_real(v.toDouble());
    case QMetaType::QString:
        if (hasNul(v.toString()))
            return *problem = "A string with a NUL character cannot be written.", nullptr;
        return plist_new_string(v.toString().toUtf8().constData());
    case QMetaType::QByteArray: {
        const QByteArray data = v.toByteArray();
        return plist_new_data(data.constData(), uint64_t(data.size()));
    }
    case QMetaType::QDateTime: {
        const QDateTime date = v.toDateTime();
        if (!date.isValid()) return *problem = "An invalid date cannot be written.", nullptr;
        const qint64 ms = date.toMSecsSinceEpoch() - ReferenceDateOffset * 1000;
        // Rounds towards the past, so that the fraction is never negative. For -1500 ms this gives
        // -(2499 / 1000) = -2 s, and the rest is -1500 + 2000 = 500 ms, passed on as 500000 us.
        const qint64 sec = ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
        // plist_new_date takes 32-bit seconds; without the test a distant date would wrap into a
        // wrong one.
        if (sec < std::numeric_limits<int32_t>::min() || sec > std::numeric_limits<int32_t>::max())
            return *problem = "A date is outside the range a property list can hold.", nullptr;
        return plist_new_date(int32_t(sec), int32_t((ms - sec * 1000) * 1000));
    }
    case QMetaType::QStringList:
    case QMetaType::QVariantList: {
        // The container stays in a PlistPtr until it is complete, so an early return frees it with
        // the children added so far. Once appended, a child belongs to the container.
        PlistPtr array(plist_new_array());
        for (const QVariant &item : v.toList()) {
            plist_t node = toNode(item, depth + 1, problem);
            if (!node) return nullptr;
            plist_array_append_item(array.get(), node);
        }
        return array.release();
    }
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash: {
        PlistPtr dict(plist_new_dict());
        const QVariantMap map = v.toMap();
        for (auto it = map.begin(); it != map.end(); ++it) {
            if (hasNul(it.key())) return *problem = "A key with a NUL character cannot be written.", nullptr;
            plist_t node = toNode(it.value(), depth + 1, problem);
            if (!node) return nullptr;
            plist_dict_set_item(dict.get(), it.key().toUtf8().constData(), node);
        }
        return dict.release();
    }
    default:
        *problem = QStringLiteral("A value of type %1 is not a property-list value.")
                       .arg(QString::fromLatin1(v.isValid() ? v.typeName() : "invalid"));
        return nullptr;
    }
}

// ---- QVariant → binary form ---------------------------------------------------------------------------
//
// The binary form is written here rather than by libplist: its writer shares equal data objects only
// when their nodes' addresses happen to fall together, so one value could be written in two forms and
// callers that compare archives by their bytes (caches, "unchanged" checks) saw a change that was not
// there. This writer shares every equal scalar (strings, numbers, data, dates, references) by content,
// in the order of a depth-first walk, so equal values always give equal bytes.

class BinaryWriter {
public:
    // Flattens the value into the object table; false with *problem set when it cannot be written.
    bool add(const QVariant &v, int depth, QString *problem, quint64 *index) {
        // The same limit applies as when reading, so nesting accepted here is also accepted by
        // checkBinary and toVariant.
        if (depth > PropertyList::MaximumDepth)
            return *problem = "The property list is nested too deeply.", false;
        if (v.userType() == qMetaTypeId<PropertyListUID>()) {
            const quint64 uid = v.value<PropertyListUID>().value;
            // The marker's low nibble holds the size less one: a UID of 300 needs 2 bytes and
            // becomes 81 01 2C.
            const int size = uid < 0x100 ? 1 : uid < 0x10000 ? 2 : uid < 0x100000000ull ? 4 : 8;
            QByteArray bytes(1, char(0x80 | (size - 1)));
            appendBigEndian(bytes, uid, size);
            return *index = scalar(bytes), true;
        }
        switch (v.typeId()) {
        case QMetaType::Bool:
            return *index = scalar(QByteArray(1, v.toBool() ? '\x09' : '\x08')), true;
        case QMetaType::Int:
        case QMetaType::Long:
        case QMetaType::LongLong:
        case QMetaType::Short:
        case QMetaType::Char:
        case QMetaType::SChar:
            return *index = scalar(integer(v.toLongLong())), true;
        case QMetaType::UInt:
        case QMetaType::ULong:
        case QMetaType::ULongLong:
        case QMetaType::UShort:
        case QMetaType::UChar: {
            const quint64 u = v.toULongLong();
            // Unsigned values in the signed range take the same encoding as signed ones, so a 5 of
            // either type becomes one shared object.
            if (u <= quint64(std::numeric_limits<qint64>::max()))
                return *index = scalar(integer(qint64(u))), true;
            // Above the signed range: the 16-byte form, whose upper half is zero.
            QByteArray bytes(1, '\x14');
            appendBigEndian(bytes, 0, 8);
            appendBigEndian(bytes, u, 8);
            return *index = scalar(bytes), true;
        }
        case QMetaType::Double:
        case QMetaType::Float:
            // A float is widened to a double first, so 1.5 of either type gives the same bytes and
            // one object.
            return *index = scalar(real('\x23', v.toDouble())), true;
        case QMetaType::QString: {
            const QString text = v.toString();
            if (hasNul(text)) return *problem = "A string with a NUL character cannot be written.", false;
            return *index = scalar(string(text)), true;
        }
        case QMetaType::QByteArray: {
            const QByteArray data = v.toByteArray();
            QByteArray bytes = marker(0x40, quint64(data.size()));
            bytes += data;
            return *index = scalar(bytes), true;
        }
        case QMetaType::QDateTime: {
            const QDateTime date = v.toDateTime();
            if (!date.isValid()) return *problem = "An invalid date cannot be written.", false;
            const qint64 ms = date.toMSecsSinceEpoch() - ReferenceDateOffset * 1000;
            // The whole seconds serve only the range test, which is the same as in toNode, so both
            // forms refuse the same dates. The value written keeps its milliseconds: 1500 ms is
            // stored as 1.5.
            const qint64 sec = ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
            if (sec < std::numeric_limits<int32_t>::min() || sec > std::numeric_limits<int32_t>::max())
                return *problem = "A date is outside the range a property list can hold.", false;
            return *index = scalar(real('\x33', double(ms) / 1000.0)), true;
        }
        case QMetaType::QStringList:
        case QMetaType::QVariantList: {
            // The slot is taken before the children are added, so a container comes ahead of them
            // and a top container has index 0. The code keeps the index and not a reference,
            // because adding children may move the elements of objects_.
            const quint64 self = container();
            std::vector<quint64> refs;
            for (const QVariant &item : v.toList()) {
                quint64 child = 0;
                if (!add(item, depth + 1, problem, &child)) return false;
                refs.push_back(child);
            }
            objects_[self].refs = std::move(refs);
            objects_[self].marker = 0xA0;
            return *index = self, true;
        }
        case QMetaType::QVariantMap:
        case QMetaType::QVariantHash: {
            const quint64 self = container();
            // toMap gives sorted keys for a QVariantHash too, so the hash's changing order cannot
            // reach the output.
            const QVariantMap map = v.toMap();
            std::vector<quint64> keys, values;
            for (auto it = map.begin(); it != map.end(); ++it) {
                if (hasNul(it.key()))
                    return *problem = "A key with a NUL character cannot be written.", false;
                // Keys go through the same table as other strings, so a key and a value with equal
                // text share one object.
                keys.push_back(scalar(string(it.key())));
                quint64 child = 0;
                if (!add(it.value(), depth + 1, problem, &child)) return false;
                values.push_back(child);
            }
            objects_[self].marker = 0xD0;
            // refs will hold keys and values together, twice the number of entries, so the entry
            // count is kept separately for the marker.
            objects_[self].count = keys.size();
            keys.insert(keys.end(), values.begin(), values.end());
            objects_[self].refs = std::move(keys);
            return *index = self, true;
        }
        default:
            *problem = QStringLiteral("A value of type %1 is not a property-list value.")
                           .arg(QString::fromLatin1(v.isValid() ? v.typeName() : "invalid"));
            return false;
        }
    }

    QByteArray data(quint64 top) const {
        const quint64 count = objects_.size();
        // The largest reference is count - 1, so a width that holds count is enough: 300 objects
        // need 2-byte references.
        const int refSize = bytesFor(count);
        QByteArray out("bplist00");
        std::vector<quint64> offsets;
        offsets.reserve(count);
        for (const Object &object : objects_) {
            // Offsets follow the order of objects_, so that entry i of the table is the object
            // that reference i names.
            offsets.push_back(quint64(out.size()));
            // A scalar's bytes already begin with its marker and are copied whole. Containers are
            // encoded only now, as the width of a reference depends on the final number of
            // objects.
            if (object.marker == 0) {
                out += object.bytes;
                continue;
            }
            const quint64 n = object.marker == 0xD0 ? object.count : object.refs.size();
            out += marker(object.marker, n);
            for (quint64 ref : object.refs)
                appendBigEndian(out, ref, refSize);
        }
        const quint64 tableOffset = quint64(out.size());
        // The table lies after all the objects, so a width that holds its own offset holds each of
        // theirs.
        const int offsetSize = bytesFor(tableOffset);
        for (quint64 offset : offsets)
            appendBigEndian(out, offset, offsetSize);
        // The 32-byte trailer: 6 zero bytes, the two widths, then three 8-byte numbers. The
        // positions must stay in step with those that checkBinary reads.
        out += QByteArray(6, '\0');
        out += char(offsetSize);
        out += char(refSize);
        appendBigEndian(out, count, 8);
        appendBigEndian(out, top, 8);
        appendBigEndian(out, tableOffset, 8);
        return out;
    }

private:
    struct Object {
        QByteArray bytes;  // a scalar's whole encoding
        quint8 marker = 0; // 0xA0 array or 0xD0 dictionary; 0 for a scalar
        quint64 count = 0; // a dictionary's number of entries
        // Indexes into objects_; for a dictionary all the keys and then the values in the same
        // order.
        std::vector<quint64> refs;
    };

    static int bytesFor(quint64 value) {
        return value < 0x100 ? 1 : value < 0x10000 ? 2 : value < 0x100000000ull ? 4 : 8;
    }
    static void appendBigEndian(QByteArray &out, quint64 value, int size) {
        for (int i = size - 1; i >= 0; --i)
            out += char((value >> (8 * i)) & 0xff);
    }
    // A type marker with its count: in the low nibble up to 14, else 0xF and an integer object.
    static QByteArray marker(quint8 type, quint64 count) {
        // An array of 14 gets the single byte AE. With 15 the count moves out to an integer
        // object, AF 10 0F, and with 300 it becomes AF 11 01 2C.
        if (count < 15) return QByteArray(1, char(type | count));
        return QByteArray(1, char(type | 0x0f)) + integer(qint64(count));
    }
    // Non-negative integers in the smallest of 1, 2, 4 or 8 bytes; negative ones in 8.
    static QByteArray integer(qint64 value) {
        // Shorter integers are read as unsigned, so a negative number needs all 8 bytes. 200
        // becomes 10 C8, and -1 becomes 13 followed by eight FF bytes.
        const int size = value < 0 ? 8 : bytesFor(quint64(value));
        // The low nibble is the power of two of the size: 0, 1, 2 or 3 for 1, 2, 4 or 8 bytes.
        QByteArray bytes(1, char(0x10 | (size == 1 ? 0 : size == 2 ? 1 : size == 4 ? 2 : 3)));
        appendBigEndian(bytes, quint64(value), size);
        return bytes;
    }
    static QByteArray real(char type, double value) {
        quint64 bits = 0;
        // memcpy takes over the bit pattern of the double unchanged, where a cast would convert
        // the number. 1.5 is written as 3F F8 and six zero bytes after the type.
        std::memcpy(&bits, &value, sizeof bits);
        QByteArray bytes(1, type);
        appendBigEndian(bytes, bits, 8);
        return bytes;
    }
    // ASCII text as bytes, anything else as UTF-16 big-endian code units.
    static QByteArray string(const QString &text) {
        bool ascii = true;
        for (QChar c : text)
            if (c.unicode() > 0x7f) ascii = false;
        if (ascii) return marker(0x50, quint64(text.size())) + text.toLatin1();
        // The count is in UTF-16 code units, not bytes or characters: a lone é is 61 00 E9, and a
        // character outside the basic plane counts as 2.
        QByteArray bytes = marker(0x60, quint64(text.size()));
        for (QChar c : text)
            appendBigEndian(bytes, c.unicode(), 2);
        return bytes;
    }

    quint64 scalar(const QByteArray &bytes) {
        // The key is the whole encoding with its marker, so values of different types never meet:
        // true is 09 while the integer 1 is 10 01. Containers do not come through here, so two
        // equal arrays are written twice.
        auto it = scalars_.find(bytes);
        if (it != scalars_.end()) return it.value();
        objects_.push_back(Object{bytes, 0, 0, {}});
        const quint64 index = objects_.size() - 1;
        scalars_.insert(bytes, index);
        return index;
    }
    quint64 container() {
        objects_.push_back(Object{});
        return objects_.size() - 1;
    }

    std::vector<Object> objects_;
    QHash<QByteArray, quint64> scalars_;
};

} // namespace

// Returns an invalid QVariant on failure. *format is set as soon as the form has been recognised
// and parsed, so it may be filled even when the conversion then fails.
QVariant PropertyList::propertyListWithData(const QByteArray &data, Format *format, Error *error) {
    if (data.isEmpty()) return fail(error, readError("The property list is empty.")), QVariant();
    // libplist takes the length as 32 bits, and the casts below would cut off a longer one.
    if (quint64(data.size()) >= std::numeric_limits<uint32_t>::max())
        return fail(error, readError("The property list is too large.")), QVariant();
    QString problem;
    PlistPtr root;
    if (data.startsWith("bplist")) {
        if (!data.startsWith("bplist00"))
            return fail(error, readError("This version of binary property list is not supported.")),
                   QVariant();
        // Must come before plist_from_bin, which then sees only data whose object table has been
        // walked.
        if (!checkBinary(data, &problem)) return fail(error, readError(problem)), QVariant();
        plist_t node = nullptr;
        plist_from_bin(data.constData(), uint32_t(data.size()), &node);
        root.reset(node);
        if (format) *format = Format::Binary;
    } else {
        // An XML declaration and a document type may come first, so the tag is looked for anywhere
        // and not just at the start.
        if (!data.contains("<plist"))
            return fail(error, readError("The data is not a property list.")), QVariant();
        if (!checkXMLDepth(data, &problem)) return fail(error, readError(problem)), QVariant();
        plist_t node = nullptr;
        {
            // The inner block limits the C locale to the parse and restores the thread's own one
            // before the conversion.
            CNumericLocale numbers;
            plist_from_xml(data.constData(), uint32_t(data.size()), &node);
        }
        root.reset(node);
        if (format) *format = Format::XML;
    }
    if (!root) return fail(error, readError("The property list is damaged.")), QVariant();
    QVariant value = toVariant(root.get(), 0, &problem);
    if (!value.isValid()) return fail(error, readError(problem)), QVariant();
    return value;
}

// An empty result means failure, and callers can rely on that: even the smallest binary list has a
// header, an object, a table entry and a trailer.
QByteArray PropertyList::dataWithPropertyList(const QVariant &propertyList, Format format, Error *error) {
    QString problem;
    if (format == Format::Binary) {
        BinaryWriter writer;
        quint64 top = 0;
        if (!writer.add(propertyList, 0, &problem, &top))
            return fail(error, writeError(problem)), QByteArray();
        return writer.data(top);
    }
    PlistPtr root(toNode(propertyList, 0, &problem));
    if (!root) return fail(error, writeError(problem)), QByteArray();
    char *bytes = nullptr;
    uint32_t length = 0;
    QByteArray data;
    {
        CNumericLocale numbers;
        plist_to_xml(root.get(), &bytes, &length);
        // The bytes are copied before libplist's buffer is released with its own function.
        if (bytes) data = QByteArray(bytes, length), plist_to_xml_free(bytes);
    }
    if (data.isEmpty())
        return fail(error, writeError("The property list could not be written.")), QByteArray();
    return data;
}

QVariant PropertyList::propertyListWithContentsOfFile(const QString &path, Format *format, Error *error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(error,
                    Error(ErrorDomain, FileReadError, file.errorString(), {{Error::FilePathKey, path}})),
               QVariant();
    const QByteArray data = file.readAll();
    QVariant value = propertyListWithData(data, format, error);
    // Errors of the parser know nothing of the file, so the path is added to them here; an open
    // failure above already carries it.
    if (!value.isValid() && error) error->setUserInfoValue(Error::FilePathKey, path);
    return value;
}

bool PropertyList::writePropertyList(const QVariant &propertyList, const QString &path, Format format,
                                     Error *error) {
    const QByteArray data = dataWithPropertyList(propertyList, format, error);
    // The data is complete before the file is touched, so a value that cannot be written leaves
    // the file alone. The error is already set.
    if (data.isEmpty()) return false;
    QSaveFile file(path);
    // QSaveFile writes to a temporary file and replaces the target only in commit(), so an earlier
    // file survives a failed or short write. Each step runs only if the one before it succeeded.
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit())
        return fail(error,
                    Error(ErrorDomain, FileWriteError, file.errorString(), {{Error::FilePathKey, path}}));
    return true;
}

} // namespace ns
