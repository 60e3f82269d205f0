/*
 * Describes, compares, searches, filters and enumerates variant arrays. Two notions of a match run
 * through it: KLIsEqual(), which compares numbers across types and containers by element, and a
 * caller's selector, where an answer of 0 is a match and no answer is not. The copying filters
 * duplicate the array and then use the in-place removals. The string searches rely on the order
 * cfStringSort() produces, so sort before searching.
 */
#include "foundation/KLNSArrayAdditions.h"

#include "ns/Dispatch.h"
#include "ns/Log.h"

#include <QObject>
#include <QRandomGenerator>
#include <algorithm>
#include <atomic>

QString KLDescription(const QVariant &value) {
    if (!value.isValid()) return QStringLiteral("(null)");
    switch (value.metaType().id()) {
    case QMetaType::QString:
        return value.toString();
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QMetaType::Double:
    case QMetaType::Float:
        return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        return QStringLiteral("{length = %1, bytes = 0x%2}")
            .arg(bytes.size())
            .arg(QString::fromLatin1(bytes.toHex()));
    }
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        QStringList parts;
        // Recurses, so nested containers are written out in full; a string list takes the same
        // path as a variant list.
        for (const QVariant &element : value.toList())
            parts << KLDescription(element);
        return QLatin1Char('(') + parts.join(QLatin1String(", ")) + QLatin1Char(')');
    }
    case QMetaType::QVariantMap: {
        const QVariantMap map = value.toMap();
        QString text = QStringLiteral("{");
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            text += it.key() + " = " + KLDescription(it.value()) + "; ";
        // Drops the space after the last entry: "{a = 1; " becomes "{a = 1;}". An empty dictionary
        // holds just the brace and must keep it.
        if (text.size() > 1) text.chop(1);
        return text + QLatin1Char('}');
    }
    default:
        break;
    }
    // Integers arrive here too. A type with no text form is shown by its type name.
    if (value.canConvert<QString>()) return value.toString();
    return QString::fromLatin1(value.typeName());
}

// Types outside this list, such as QChar, are not numbers here, so KLIsEqual() matches them only
// with their own type.
bool KLIsNumber(const QVariant &value) {
    switch (value.metaType().id()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

bool KLIsEqual(const QVariant &a, const QVariant &b) {
    // Must come before the type check, so that 1 equals 1.0 and true equals 1. NaN compares as
    // unordered and so equals nothing, itself included.
    if (KLIsNumber(a) && KLIsNumber(b)) return QVariant::compare(a, b) == QPartialOrdering::Equivalent;
    if (a.metaType() != b.metaType()) return false;
    switch (a.metaType().id()) {
    case QMetaType::QVariantList: {
        const QVariantList la = a.toList(), lb = b.toList();
        // Elements go through KLIsEqual again, so a list holding 1 equals a list holding 1.0;
        // lists of different lengths are unequal.
        return std::equal(la.cbegin(), la.cend(), lb.cbegin(), lb.cend(), KLIsEqual);
    }
    case QMetaType::QVariantMap: {
        const QVariantMap ma = a.toMap(), mb = b.toMap();
        if (ma.size() != mb.size()) return false;
        for (auto it = ma.cbegin(); it != ma.cend(); ++it) {
            // With equal sizes and unique keys, finding each key of one map in the other is
            // enough; no second pass is needed.
            const auto other = mb.constFind(it.key());
            if (other == mb.cend() || !KLIsEqual(*it, *other)) return false;
        }
        return true;
    }
    default:
        return a == b;
    }
}

KLSelector KLCompareSelector() {
    return [](const QVariant &receiver, const QVariant &argument) -> std::optional<long long> {
        const bool comparable = (KLIsNumber(receiver) && KLIsNumber(argument)) ||
                                (receiver.metaType().id() == QMetaType::QString &&
                                 argument.metaType().id() == QMetaType::QString);
        if (!comparable) return std::nullopt;
        const auto order = QVariant::compare(receiver, argument);
        // A NaN operand has no order; answering nothing keeps it from being taken for "the same".
        if (order == QPartialOrdering::Unordered) return std::nullopt;
        return order == QPartialOrdering::Less ? -1 : order == QPartialOrdering::Greater ? 1 : 0;
    };
}

namespace {
// The searched value is the receiver and the element the argument; swapping them changes the
// result for a one-sided selector. An empty selector makes std::function throw.
bool passesSelector(const QVariant &o, const QVariant &element, const KLSelector &selector) {
    const std::optional<long long> answer = selector(o, element);
    return answer.has_value() && *answer == 0;
}

// Going backwards, a removal shifts only elements already tested, so none is skipped. A value
// captured by the predicate must not be a reference into the array, because removals move its
// elements.
template <typename Predicate> void removeFromBack(QVariantList &array, Predicate matches) {
    for (qsizetype i = array.size() - 1; i >= 0; --i)
        if (matches(array[i])) array.removeAt(i);
}
} // namespace

void kl_addObjectIfNotNull(QVariantList &array, const QVariant &o) {
    if (o.isValid()) array.append(o);
}

void addObjectUniquely(QVariantList &array, const QVariant &o) {
    // Uses KLIsEqual(), so 1 is not added when true or 1.0 is present. Each call scans the array.
    if (o.isValid() && !containsObjectEqualTo(array, o)) array.append(o);
}

void cfStringSort(QStringList &array) {
    // The same operator< that lower_bound uses in klBinarySearch(); a locale-aware order here
    // would make searches miss entries.
    std::sort(array.begin(), array.end(), [](const QString &a, const QString &b) { return a < b; });
}

qsizetype klBinarySearch(const QStringList &array, const QString &s) {
    // Returns the first position not below s, from 0 up to the array's size; among duplicates that
    // is the first one.
    return std::lower_bound(array.cbegin(), array.cend(), s) - array.cbegin();
}

qsizetype zrMarkupSearch(const QStringList &array, const QString &s) {
    if (s.isEmpty() || s == QLatin1String(" ")) return -1;
    const qsizetype index = klBinarySearch(array, s);
    // The insertion index is not yet a hit. In "a", "c", searching "b" gives 1, where "c" stands,
    // and "d" gives 2, past the end; both answer -1.
    return index < array.size() && array[index] == s ? index : -1;
}

bool zrContainsKey(const QStringList &array, const QString &s) {
    return zrMarkupSearch(array, s) >= 0;
}

void removeObjectWithDescription(QVariantList &array, const QString &d) {
    for (qsizetype i = 0; i < array.size(); ++i) {
        if (KLDescription(array[i]) == d) {
            array.removeAt(i);
            // Stops at once, so the shifted indices after the removal don't matter.
            return;
        }
    }
}

void removeObjectsWithDescription(QVariantList &array, const QString &d) {
    removeFromBack(array, [&](const QVariant &e) { return KLDescription(e) == d; });
}

void klRemoveObjectsEqualTo(QVariantList &array, const QVariant &o) {
    removeFromBack(array, [&](const QVariant &e) { return KLIsEqual(o, e); });
}

void klRemoveObjectsEqualTo(QVariantList &array, const QVariant &o, const KLSelector &selector) {
    removeFromBack(array, [&](const QVariant &e) { return passesSelector(o, e, selector); });
}

void klShuffleContents(QVariantList &array) {
    const qsizetype count = array.size();
    for (qsizetype i = 0; i < count; ++i) {
        // The bound is exclusive and at least 1, since i stays below count. With three elements r
        // is 0 to 2, then 0 to 1, then 0; r = 0 leaves the element in place.
        const qsizetype r = static_cast<qsizetype>(QRandomGenerator::global()->bounded(quint64(count - i)));
        array.swapItemsAt(i, i + r);
    }
}

QVariantList klDeepMutableCopy(const QVariantList &array) {
    // Pointers held in the variants are copied as pointers, so both arrays refer to the same
    // objects.
    return array;
}

QVariantList klArrayByRemovingObjectsEqualTo(const QVariantList &array, const QVariant &o) {
    QVariantList copy = array;
    klRemoveObjectsEqualTo(copy, o);
    return copy;
}

QVariantList klArrayByRemovingObjectsEqualTo(const QVariantList &array, const QVariant &o,
                                             const KLSelector &selector) {
    QVariantList copy = array;
    klRemoveObjectsEqualTo(copy, o, selector);
    return copy;
}

QVariantList klArrayByRemovingInstancesOfObject(const QVariantList &array, const QVariant &o) {
    QVariantList copy = array;
    // The type check comes first because QVariant's == converts between number types and would
    // also remove 1.0 for 1.
    removeFromBack(copy, [&](const QVariant &e) { return e.metaType() == o.metaType() && e == o; });
    return copy;
}

bool containsObjectEqualTo(const QVariantList &array, const QVariant &o) {
    return std::any_of(array.cbegin(), array.cend(), [&](const QVariant &e) { return KLIsEqual(e, o); });
}

bool containsObjectEqualTo(const QVariantList &array, const QVariant &o, const KLSelector &selector) {
    return indexOfObjectEqualTo(array, o, selector) >= 0;
}

qsizetype indexOfObjectEqualTo(const QVariantList &array, const QVariant &o, const KLSelector &selector) {
    // Searches from the end: for 1 in the array 1, 2, 1 it answers 2, not 0.
    for (qsizetype i = array.size() - 1; i >= 0; --i)
        if (passesSelector(o, array[i], selector)) return i;
    return -1;
}

QVariant firstObjectOrNil(const QVariantList &array) {
    return array.isEmpty() ? QVariant() : array.first();
}

QVariant klFirstObjectPassingTest(const QVariantList &array, const KLTestBlock &block) {
    if (!block) return QVariant();
    for (qsizetype i = 0; i < array.size(); ++i) {
        bool stop = false;
        // The answer is checked before the stop flag, so an element that passes and also sets stop
        // is still returned.
        if (block(array[i], i, &stop)) return array[i];
        if (stop) break;
    }
    return QVariant();
}

qsizetype klCountOfObjectsPassingTest(const QVariantList &array, const KLTestBlock &block) {
    if (!block) return 0;
    qsizetype count = 0;
    for (qsizetype i = 0; i < array.size(); ++i) {
        bool stop = false;
        if (block(array[i], i, &stop)) ++count;
        if (stop) break;
    }
    return count;
}

// Left-out answers make the result shorter, so its indices need not line up with the input's. The
// handler must not be empty.
QVariantList mapWithHandler(const QVariantList &array,
                            const std::function<QVariant(const QVariant &)> &handler) {
    QVariantList mapped;
    mapped.reserve(array.size());
    for (const QVariant &element : array) {
        QVariant answer = handler(element);
        if (answer.isValid()) {
            mapped.append(std::move(answer));
        } else {
            ns::log(QStringLiteral("%1:%2 Unable to map %3")
                        .arg("mapWithHandler")
                        .arg(__LINE__)
                        .arg(KLDescription(element)));
        }
    }
    return mapped;
}

qsizetype countOfObjectsOfClass(const QVariantList &array, QMetaType type) {
    const bool objectType = type.flags().testFlag(QMetaType::PointerToQObject) && type.metaObject();
    return std::count_if(array.cbegin(), array.cend(), [&](const QVariant &v) {
        // An exact type match counts even when the pointer held is null; the subclass test below
        // needs a live object to ask for its class.
        if (v.metaType() == type) return true;
        if (!objectType || !v.metaType().flags().testFlag(QMetaType::PointerToQObject)) return false;
        // Looks at the object's own class, not the pointer type stored: a subclass object kept as
        // a plain QObject pointer is counted.
        const QObject *object = v.value<QObject *>();
        return object && object->metaObject()->inherits(type.metaObject());
    });
}

QVariant klRandomObject(const QVariantList &array) {
    // Also keeps the remainder below from dividing by 0.
    if (array.isEmpty()) return QVariant();
    return array[qsizetype(QRandomGenerator::global()->generate() % quint32(array.size()))];
}

QVariantList klReversedArray(const QVariantList &array) {
    return QVariantList(array.crbegin(), array.crend());
}

void klConcurrentEnumerateObjectsUsingBlock(const QVariantList &array, const KLEnumerationBlock &block) {
    // Shared by all the calls, while each call has its own stop flag. Relaxed ordering suffices
    // because the flag only skips work and guards no other data. The block may run on several
    // threads at once and must protect what it shares; calls already running when stop is set
    // still finish.
    std::atomic<bool> stopped{false};
    ns::dispatchApply(size_t(array.size()), [&](size_t i) {
        if (stopped.load(std::memory_order_relaxed)) return;
        bool stop = false;
        block(array[qsizetype(i)], qsizetype(i), &stop);
        if (stop) stopped.store(true, std::memory_order_relaxed);
    });
}

void klReverseEnumerateObjectsUsingBlock(const QVariantList &array, const KLEnumerationBlock &block) {
    for (qsizetype i = array.size() - 1; i >= 0; --i) {
        bool stop = false;
        block(array[i], i, &stop);
        if (stop) return;
    }
}

qsizetype length(const QVariantList &array) {
    return array.size();
}

qsizetype numberOfRowsInTableView(const QVariantList &array) {
    return array.size();
}

QVariant tableViewObjectValue(const QVariantList &array, qsizetype row) {
    // Rows outside the array, negative ones included, give nil rather than an out-of-range access.
    return row >= 0 && row < array.size() ? array[row] : QVariant();
}

void tableViewSetObjectValue(QVariantList &array, const QVariant &value, qsizetype row) {
    if (row < 0 || row >= array.size()) {
        ns::log(QStringLiteral("Trying to replace a value in a row that doesn't exist."));
        return;
    }
    // A nil value is stored as it is; the row is neither removed nor skipped.
    array[row] = value;
}
