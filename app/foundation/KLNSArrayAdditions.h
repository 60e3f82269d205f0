#pragma once

#include <QMetaType>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <functional>
#include <optional>

// Searching, filtering, copying and comparison on arrays (QVariantList; QStringList for the
// sorted-string operations). An invalid QVariant stands for nil.

// The one-line text of a value as reports and description lookups show it: strings as themselves,
// booleans as 1 or 0, numbers in the C locale (shortest round-trip form), data as
// "{length = n, bytes = 0x…}", arrays as "(a, b)", dictionaries as "{k = v; …}", nil as "(null)".
QString KLDescription(const QVariant &value);

// Equality as the collections use it: numbers (and booleans) equal numbers of the same value, arrays
// and dictionaries equal element by element, other values only values of the same type ("3" is not 3).
bool KLIsEqual(const QVariant &a, const QVariant &b);
// True for the number types (booleans included).
bool KLIsNumber(const QVariant &value);

// A two-argument message sent to `receiver` with `argument`, answering a number (0 meaning NO, nil or
// "the same"), or nullopt when `argument` does not respond to it.
using KLSelector =
    std::function<std::optional<long long>(const QVariant &receiver, const QVariant &argument)>;
// compare: numbers compare with numbers and strings with strings (−1, 0, 1); other pairs do not
// respond.
KLSelector KLCompareSelector();

// A test block: the element, its index and a stop flag the block may set.
using KLTestBlock = std::function<bool(const QVariant &element, qsizetype index, bool *stop)>;
using KLEnumerationBlock = std::function<void(const QVariant &element, qsizetype index, bool *stop)>;

// ---- Mutable arrays ----
// Appends o unless it is nil.
void kl_addObjectIfNotNull(QVariantList &array, const QVariant &o);
// Appends o unless it is nil or an equal value is already there.
void addObjectUniquely(QVariantList &array, const QVariant &o);
// Sorts by plain, case-sensitive comparison (UTF-16 code units).
void cfStringSort(QStringList &array);
// In an array sorted by cfStringSort, the index of s by binary search; −1 when absent and always −1
// for " " and "".
qsizetype zrMarkupSearch(const QStringList &array, const QString &s);
bool zrContainsKey(const QStringList &array, const QString &s);
// Removes the first element, from the front, whose description equals d.
void removeObjectWithDescription(QVariantList &array, const QString &d);
// Removes every element whose description equals d.
void removeObjectsWithDescription(QVariantList &array, const QString &d);
// Removes every element equal to o.
void klRemoveObjectsEqualTo(QVariantList &array, const QVariant &o);
// Removes every element that responds to the selector and for which o, sent it with the element,
// answers 0.
void klRemoveObjectsEqualTo(QVariantList &array, const QVariant &o, const KLSelector &selector);
// Shuffles in place: position i is exchanged with i + r, r uniform below the count from i on.
void klShuffleContents(QVariantList &array);

// ---- Arrays ----
// A copy in which nested arrays and dictionaries are copied too (QVariant containers are values, so
// this is a plain copy; kept for callers that say what they mean).
QVariantList klDeepMutableCopy(const QVariantList &array);
// In an array sorted by plain comparison, the index at which s is or would be inserted.
qsizetype klBinarySearch(const QStringList &array, const QString &s);
QVariantList klArrayByRemovingObjectsEqualTo(const QVariantList &array, const QVariant &o);
QVariantList klArrayByRemovingObjectsEqualTo(const QVariantList &array, const QVariant &o,
                                             const KLSelector &selector);
// A copy without the elements that are o itself: for object pointers the same object, for other
// values the same type and value (no cross-type matching as in KLIsEqual).
QVariantList klArrayByRemovingInstancesOfObject(const QVariantList &array, const QVariant &o);
bool containsObjectEqualTo(const QVariantList &array, const QVariant &o);
bool containsObjectEqualTo(const QVariantList &array, const QVariant &o, const KLSelector &selector);
// The highest index whose element passes the selector test; −1 when none.
qsizetype indexOfObjectEqualTo(const QVariantList &array, const QVariant &o, const KLSelector &selector);
QVariant firstObjectOrNil(const QVariantList &array);
// The first element the block passes; nil when none does or it sets stop before one does.
QVariant klFirstObjectPassingTest(const QVariantList &array, const KLTestBlock &block);
// How many elements the block passes; the element on which it sets stop is the last tested (and
// counted when it passed); 0 for an empty block.
qsizetype klCountOfObjectsPassingTest(const QVariantList &array, const KLTestBlock &block);
// The handler's answers in order; nil answers are left out and logged ("mapWithHandler:<line> Unable
// to map <element>").
QVariantList mapWithHandler(const QVariantList &array,
                            const std::function<QVariant(const QVariant &)> &handler);
// How many elements hold the type, or for QObject pointer types an object of that class or a subclass.
qsizetype countOfObjectsOfClass(const QVariantList &array, QMetaType type);
// A random element; nil for an empty array.
QVariant klRandomObject(const QVariantList &array);
QVariantList klReversedArray(const QVariantList &array);
// Runs the block for every element on the background pool and returns when all have run; once a
// block sets stop, elements not yet started are skipped.
void klConcurrentEnumerateObjectsUsingBlock(const QVariantList &array, const KLEnumerationBlock &block);
// Runs the block from the last element to the first until it sets stop.
void klReverseEnumerateObjectsUsingBlock(const QVariantList &array, const KLEnumerationBlock &block);
qsizetype length(const QVariantList &array);

// ---- Arrays as the data source of a simple table ----
qsizetype numberOfRowsInTableView(const QVariantList &array);
QVariant tableViewObjectValue(const QVariantList &array, qsizetype row);
// Replaces the element at row; a row outside the array changes nothing and logs "Trying to replace a
// value in a row that doesn't exist.".
void tableViewSetObjectValue(QVariantList &array, const QVariant &value, qsizetype row);
