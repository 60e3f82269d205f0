/*
 * Checks list and map helpers that work on QVariant values: searching, removing, mapping,
 * enumerating, describing, merging and comparing. Much of it fixes which notion of sameness a
 * helper uses, since values may match by text, by numeric comparison, by KLIsEqual or by object
 * identity. Helpers that report a problem do so through the log sink or a FILE stream, so the
 * tests capture those and compare whole lines.
 */
#include "foundation/KLNSArrayAdditions.h"
#include "foundation/KLNSDictionaryAdditions.h"

#include "ReportCapture.h"
#include "ns/Log.h"

#include <QMutex>
#include <QTimer>
#include <atomic>
#include <gtest/gtest.h>

namespace {
// Builds nested maps inline. A key given twice keeps its last value, because insert overwrites.
QVariantMap parseMap(std::initializer_list<std::pair<QString, QVariant>> entries) {
    QVariantMap map;
    for (const auto &[key, value] : entries)
        map.insert(key, value);
    return map;
}

// Captures logged lines for the lifetime of the object.
struct LogCapture {
    QStringList lines;
    // Guards lines while the sink appends, in case messages arrive from several threads. The tests
    // read lines without the lock, so they must do so after the logging calls have returned.
    QMutex mutex;
    ns::LogSink previous;
    LogCapture() {
        // The sink holds this, so the object must stay where it is while installed. The QMutex
        // member already rules out copying and moving.
        previous = ns::setLogSink([this](const QString &line) {
            QMutexLocker lock(&mutex);
            lines << line;
        });
    }
    ~LogCapture() { ns::setLogSink(previous); }
};
} // namespace

TEST(KLNSArrayAdditions, SortedStringSearch) {
    QStringList words = {"pear", "Apple", "fig", "apple", "kiwi"};
    cfStringSort(words);
    EXPECT_EQ(words, QStringList({"Apple", "apple", "fig", "kiwi", "pear"}));
    EXPECT_EQ(zrMarkupSearch(words, "fig"), 2);
    EXPECT_EQ(zrMarkupSearch(words, "Apple"), 0);
    EXPECT_EQ(zrMarkupSearch(words, "grape"), -1); // would fall between fig and kiwi
    EXPECT_EQ(zrMarkupSearch(words, "zzz"), -1);
    // A lone space is reported as -1 although it sits at index 0, so -1 does not prove that a
    // string is absent.
    EXPECT_EQ(zrMarkupSearch(QStringList({" ", "a"}), " "), -1);
    EXPECT_EQ(zrMarkupSearch(QStringList({"", "a"}), ""), -1);
    EXPECT_TRUE(zrContainsKey(words, "pear"));
    EXPECT_FALSE(zrContainsKey(words, "Pear"));
    // A missing word yields the index where it would be inserted: grape falls between fig at 2 and
    // kiwi at 3, giving 3, and zzz gives 5, the size of the list. Callers must check the bounds
    // and the element before treating the result as a match.
    EXPECT_EQ(klBinarySearch(words, "grape"), 3);
    EXPECT_EQ(klBinarySearch(words, "zzz"), 5);
    EXPECT_EQ(klBinarySearch(words, "fig"), 2);
}

TEST(KLNSArrayAdditions, AddingAndRemoving) {
    QVariantList a;
    kl_addObjectIfNotNull(a, QVariant());
    kl_addObjectIfNotNull(a, 1);
    addObjectUniquely(a, 1);
    addObjectUniquely(a, QVariant());
    addObjectUniquely(a, "x");
    EXPECT_EQ(a, QVariantList({1, "x"}));

    QVariantList d = {1, "1", 2.5, 1, "b"};
    // Matching goes by description, so the number 1 and the string "1" are the same here. The
    // singular form drops the first match only, which is the number at the front, and the plural
    // form then drops both that remain.
    removeObjectWithDescription(d, "1");
    EXPECT_EQ(d, QVariantList({"1", 2.5, 1, "b"}));
    removeObjectsWithDescription(d, "1");
    EXPECT_EQ(d, QVariantList({2.5, "b"}));

    QVariantList e = {3, "3", 4, 3};
    // Unlike removal by description, equality keeps the string "3" and removes both numbers.
    klRemoveObjectsEqualTo(e, 3);
    EXPECT_EQ(e.size(), 2);
    EXPECT_EQ(e[1], 4);
}

TEST(KLNSArrayAdditions, SelectorTests) {
    // compare: removes every number that compares as the same, leaving values that cannot compare.
    const QVariantList values = {2, 2.0, "2", QVariantList{2}, 3, QVariant(qlonglong(2)), "x"};
    const QVariantList kept = klArrayByRemovingObjectsEqualTo(values, 2, KLCompareSelector());
    EXPECT_EQ(kept, QVariantList({"2", QVariantList{2}, 3, "x"}));
    EXPECT_TRUE(containsObjectEqualTo(values, "x", KLCompareSelector()));
    EXPECT_FALSE(containsObjectEqualTo(values, 7, KLCompareSelector()));
    // The values at 0, 1 and 5 all compare as the same as 2, while the string and the nested list
    // do not.
    EXPECT_EQ(indexOfObjectEqualTo(values, 2, KLCompareSelector()), 5); // the highest index
    EXPECT_EQ(indexOfObjectEqualTo(values, 9, KLCompareSelector()), -1);
    EXPECT_TRUE(containsObjectEqualTo(values, "2"));
    EXPECT_EQ(klArrayByRemovingObjectsEqualTo(QVariantList({"a", "b", "a"}), "a"), QVariantList({"b"}));
}

TEST(KLNSArrayAdditions, BlocksAndMapping) {
    const QVariantList a = {1, 2, 3, 4, 5, 6};
    auto even = [](const QVariant &v, qsizetype, bool *) { return v.toInt() % 2 == 0; };
    EXPECT_EQ(klFirstObjectPassingTest(a, even), 2);
    // The block stops on the first element, which fails the test, so the search ends before it
    // reaches 4 and returns an invalid QVariant.
    EXPECT_FALSE(klFirstObjectPassingTest(a, [](const QVariant &v, qsizetype i, bool *stop) {
                     *stop = i == 0;
                     return v.toInt() > 3;
                 }).isValid());
    EXPECT_EQ(klCountOfObjectsPassingTest(a, even), 3);
    EXPECT_EQ(klCountOfObjectsPassingTest(a, {}), 0);
    // The element on which the block stops is counted when it passed.
    EXPECT_EQ(klCountOfObjectsPassingTest(a,
                                          [](const QVariant &v, qsizetype i, bool *stop) {
                                              *stop = i == 3;
                                              return v.toInt() % 2 == 0;
                                          }),
              2);

    LogCapture log;
    EXPECT_EQ(mapWithHandler(
                  a, [](const QVariant &v) { return v.toInt() > 4 ? QVariant(v.toInt() * 10) : QVariant(); }),
              QVariantList({50, 60}));
    EXPECT_TRUE(mapWithHandler({"p", "q"}, [](const QVariant &) { return QVariant(); }).isEmpty());
    ASSERT_EQ(log.lines.size(), 6);
    EXPECT_TRUE(log.lines[4].startsWith("mapWithHandler:")) << log.lines[4].toStdString();
    EXPECT_TRUE(log.lines[5].endsWith(" Unable to map q")) << log.lines[5].toStdString();
}

TEST(KLNSArrayAdditions, OrderAndRandomness) {
    const QVariantList a = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(klReversedArray(a), QVariantList({8, 7, 6, 5, 4, 3, 2, 1}));
    QVariantList shuffled = a;
    klShuffleContents(shuffled);
    QVariantList sorted = shuffled;
    // The shuffled order is random, so the test can only check that the same elements are still
    // there. Sorting them back must give the original list.
    std::sort(sorted.begin(), sorted.end(),
              [](const QVariant &x, const QVariant &y) { return x.toInt() < y.toInt(); });
    EXPECT_EQ(sorted, a);
    EXPECT_TRUE(a.contains(klRandomObject(a)));
    EXPECT_FALSE(klRandomObject({}).isValid());
    EXPECT_FALSE(firstObjectOrNil({}).isValid());
    EXPECT_EQ(firstObjectOrNil(a), 1);
    EXPECT_EQ(length(a), 8);

    QVariantList visited;
    // The element on which the block stops has already been visited, so 6 is part of the result.
    klReverseEnumerateObjectsUsingBlock(a, [&](const QVariant &v, qsizetype, bool *stop) {
        visited << v;
        *stop = v.toInt() == 6;
    });
    EXPECT_EQ(visited, QVariantList({8, 7, 6}));

    // The sum is atomic because the block may run on several threads at once. Reading it right
    // after the call also requires that the enumeration returns only when each element is done.
    std::atomic<int> sum{0};
    klConcurrentEnumerateObjectsUsingBlock(a,
                                           [&](const QVariant &v, qsizetype, bool *) { sum += v.toInt(); });
    EXPECT_EQ(sum.load(), 36);
}

TEST(KLNSArrayAdditions, CountOfClassFollowsInheritance) {
    QObject plain;
    QTimer timer;
    const QVariantList a = {QVariant::fromValue(&plain), QVariant::fromValue(&timer), 1, 2.0, 3};
    // The timer counts as a QObject because its class derives from it, but the plain object does
    // not count as a QTimer. The int count is 2, for 1 and 3, as 2.0 is stored as a double.
    EXPECT_EQ(countOfObjectsOfClass(a, QMetaType::fromType<QObject *>()), 2);
    EXPECT_EQ(countOfObjectsOfClass(a, QMetaType::fromType<QTimer *>()), 1);
    EXPECT_EQ(countOfObjectsOfClass(a, QMetaType::fromType<int>()), 2);

    QObject twin;
    const QVariantList b = {QVariant::fromValue(&plain), QVariant::fromValue(&twin), 2, 2.0};
    // Removal goes by identity, so a second QObject of the same class stays in the list.
    EXPECT_EQ(klArrayByRemovingInstancesOfObject(b, QVariant::fromValue(&plain)),
              QVariantList({QVariant::fromValue(&twin), 2, 2.0}));
    EXPECT_EQ(klArrayByRemovingInstancesOfObject(b, 2).size(), 3); // 2.0 is another value
}

TEST(KLNSArrayAdditions, TableDataSource) {
    QVariantList rows = {"a", "b"};
    EXPECT_EQ(numberOfRowsInTableView(rows), 2);
    EXPECT_EQ(tableViewObjectValue(rows, 1), "b");
    tableViewSetObjectValue(rows, "c", 1);
    EXPECT_EQ(rows, QVariantList({"a", "c"}));
    LogCapture log;
    // Row 2 equals the size of the list, one past the last row. The call must log and leave the
    // list alone instead of appending.
    tableViewSetObjectValue(rows, "d", 2);
    EXPECT_EQ(rows, QVariantList({"a", "c"}));
    EXPECT_EQ(log.lines, QStringList({"Trying to replace a value in a row that doesn't exist."}));
}

TEST(KLNSArrayAdditions, Descriptions) {
    EXPECT_EQ(KLDescription(QVariant()), "(null)");
    EXPECT_EQ(KLDescription(true), "1");
    EXPECT_EQ(KLDescription(0.1), "0.1");
    EXPECT_EQ(KLDescription(42), "42");
    EXPECT_EQ(KLDescription(QByteArray("ab")), "{length = 2, bytes = 0x6162}");
    EXPECT_EQ(KLDescription(QVariantList({1, "x"})), "(1, x)");
    EXPECT_EQ(KLDescription(parseMap({{"a", 1}, {"b", QVariantList{}}})), "{a = 1; b = ();}");
}

TEST(KLNSDictionaryAdditions, LookupsAndOrdering) {
    QVariantMap m = parseMap({{"b", "Beta"}, {"A", "alpha"}, {"c", "Gamma"}});
    EXPECT_EQ(objectForKey(m, "A", 5), "alpha");
    EXPECT_EQ(objectForKey(m, "z", 5), 5);
    EXPECT_EQ(orderedStringKeys(m), QStringList({"A", "b", "c"}));
    EXPECT_EQ(orderedStringValues(m), QVariantList({"alpha", "Beta", "Gamma"}));
    // A null value is not stored, so the key stays absent rather than mapping to null.
    setObjectIfNotNil(m, QVariant(), "z");
    EXPECT_FALSE(m.contains("z"));
    setObjectIfNotNil(m, 1, "z");
    EXPECT_EQ(m.value("z"), 1);
    // Keys sort without regard to case and with digit runs compared as numbers, so Item2 comes
    // between item1 and item10.
    EXPECT_EQ(KLDictionaryDiffSortedKeys(parseMap({{"item10", 0}, {"Item2", 0}, {"item1", 0}, {"b", 0}})),
              QStringList({"b", "item1", "Item2", "item10"}));
    EXPECT_EQ(KLDictionaryDiffPathByAppendingKey("", "k"), "k");
    EXPECT_EQ(KLDictionaryDiffPathByAppendingKey("a.b", "k"), "a.b.k");
}

TEST(KLNSDictionaryAdditions, RecursiveMerge) {
    QVariantMap mine = parseMap({{"a", parseMap({{"x", 1}, {"y", 2}})}, {"b", 3}});
    const QVariantMap other =
        parseMap({{"a", parseMap({{"y", 5}, {"z", 6}})}, {"b", parseMap({{"k", 1}})}, {"n", QVariant()}});
    // Maps found on both sides merge key by key: x stays, y becomes 5 and z is added. Where only
    // one side holds a map, as with b, the other value replaces the old one. The null under n is
    // not copied.
    klRecursiveAddEntriesFromDictionary(mine, other);
    EXPECT_EQ(mine, parseMap({{"a", parseMap({{"x", 1}, {"y", 5}, {"z", 6}})}, {"b", parseMap({{"k", 1}})}}));
}

TEST(KLNSDictionaryAdditions, DifferenceReport) {
    const QVariantMap a = parseMap({{"a", 1}, {"b", parseMap({{"c", 2}})}});
    const QVariantMap b = parseMap({{"b", parseMap({{"c", 3}})}, {"d", 4}});
    bool equal = true;
    // The verdict leaves the lambda through equal, because capturedLines returns only the printed
    // lines.
    const QStringList lines =
        capturedLines([&](FILE *out) { equal = kl_isEqualToDictionaryAndPrintDiffToStdout(a, &b, out); });
    EXPECT_FALSE(equal);
    // The three differences are a, b.c and d. The nested map b adds nothing to the count itself;
    // only the leaf inside it does, named by its dotted path.
    EXPECT_EQ(lines, QStringList({"NSDictionary comparison failed", "self count:  2", "other count: 2",
                                  "missing from other: a", "value differs at b.c:", "    self:  2",
                                  "    other: 3", "missing from self: d", "dictionary differences: 3"}));

    EXPECT_EQ(
        capturedLines([&](FILE *out) { equal = kl_isEqualToDictionaryAndPrintDiffToStdout(a, &a, out); }),
        QStringList());
    EXPECT_TRUE(equal);
    EXPECT_EQ(capturedLines([&](FILE *out) { kl_isEqualToDictionaryAndPrintDiffToStdout(a, nullptr, out); }),
              QStringList({"NSDictionary comparison failed", "otherDictionary is nil"}));
}

TEST(KLNSArrayAdditions, EqualityKeepsKindsApart) {
    // Numbers and booleans compare by value whatever their stored type, but a string never equals
    // a number and null does not equal 0. Lists and maps apply the same rules to their elements,
    // as the nested case below shows.
    EXPECT_TRUE(KLIsEqual(2, 2.0));
    EXPECT_TRUE(KLIsEqual(true, 1));
    EXPECT_FALSE(KLIsEqual(3, "3"));
    EXPECT_FALSE(KLIsEqual(QVariant(), 0));
    EXPECT_TRUE(
        KLIsEqual(QVariantList({1, parseMap({{"k", 2.0}})}), QVariantList({1.0, parseMap({{"k", 2}})})));
    EXPECT_FALSE(KLIsEqual(QVariantList({1}), QVariantList({1, 1})));
    EXPECT_FALSE(KLIsEqual(parseMap({{"k", "2"}}), parseMap({{"k", 2}})));
}
