/*
 * Reads, sorts, merges and compares string-keyed variant maps. Merging and difference printing
 * both recurse where the two sides hold a map under the same key, and treat any other value as a
 * unit. The comparison asks KLIsEqual first and walks the maps only when that fails, building
 * dotted key paths on the way down and adding up the counts on the way back.
 */
#include "foundation/KLNSDictionaryAdditions.h"

#include "foundation/KLNSArrayAdditions.h"

#include <algorithm>

namespace {

// Tests the stored type exactly; a value merely convertible to a map does not count as a
// dictionary.
bool isDictionary(const QVariant &v) {
    return v.metaType().id() == QMetaType::QVariantMap;
}

// Case-insensitive comparison in which runs of digits compare by their value.
int naturalCompare(const QString &a, const QString &b) {
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i].isDigit() && b[j].isDigit()) {
            const qsizetype si = i, sj = j;
            while (i < a.size() && a[i].isDigit())
                ++i;
            while (j < b.size() && b[j].isDigit())
                ++j;
            QStringView da = QStringView(a).mid(si, i - si), db = QStringView(b).mid(sj, j - sj);
            // Leading zeros are dropped but one digit stays, so "000" compares as "0".
            while (da.size() > 1 && da.front() == u'0')
                da = da.mid(1);
            while (db.size() > 1 && db.front() == u'0')
                db = db.mid(1);
            // Without leading zeros the longer run is the larger number, so no conversion is
            // needed and no length can overflow: in item2 and item10 the runs have 1 and 2 digits,
            // giving -1.
            if (da.size() != db.size()) return da.size() < db.size() ? -1 : 1;
            if (const int c = da.compare(db); c != 0) return c < 0 ? -1 : 1;
            continue;
        }
        const QChar ca = a[i].toCaseFolded(), cb = b[j].toCaseFolded();
        if (ca != cb) return ca < cb ? -1 : 1;
        ++i;
        ++j;
    }
    // All compared parts were equal, so the text with something left over sorts last.
    if (i < a.size()) return 1;
    if (j < b.size()) return -1;
    return 0;
}

void printLine(FILE *out, const QString &line) {
    std::fprintf(out, "%s\n", line.toUtf8().constData());
}

} // namespace

QVariant objectForKey(const QVariantMap &map, const QString &key, const QVariant &withDefault) {
    const auto it = map.constFind(key);
    // A key stored with an invalid value is treated like an absent one.
    return it == map.cend() || !it->isValid() ? withDefault : *it;
}

QStringList orderedStringKeys(const QVariantMap &map) {
    QStringList keys = map.keys();
    // keys() is already in ascending order and the sort is stable, so keys differing only in case
    // keep that order: "B" before "b".
    std::stable_sort(keys.begin(), keys.end(), [](const QString &a, const QString &b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    return keys;
}

QVariantList orderedStringValues(const QVariantMap &map) {
    QVariantList values = map.values();
    std::stable_sort(values.begin(), values.end(), [](const QVariant &a, const QVariant &b) {
        return KLDescription(a).compare(KLDescription(b), Qt::CaseInsensitive) < 0;
    });
    return values;
}

QVariantMap klDeepMutableCopy(const QVariantMap &map) {
    // Qt shares the data between both maps until one of them is written to, so the copy itself is
    // cheap.
    return map;
}

void setObjectIfNotNil(QVariantMap &map, const QVariant &value, const QString &forKey) {
    if (value.isValid()) map.insert(forKey, value);
}

void klRecursiveAddEntriesFromDictionary(QVariantMap &map, const QVariantMap &other) {
    for (auto it = other.cbegin(); it != other.cend(); ++it) {
        if (!it->isValid()) continue;
        const auto mine = map.find(it.key());
        if (mine != map.end() && isDictionary(*mine) && isDictionary(*it)) {
            // toMap() gives a separate value, so the merged result must be stored back. Merging
            // {a: {y: 2}} into {a: {x: 1}} leaves {a: {x: 1, y: 2}}.
            QVariantMap merged = mine->toMap();
            klRecursiveAddEntriesFromDictionary(merged, it->toMap());
            *mine = merged;
        } else {
            map.insert(it.key(), *it);
        }
    }
}

bool kl_isEqualToDictionaryAndPrintDiffToStdout(const QVariantMap &map, const QVariantMap *other, FILE *out) {
    if (other && KLIsEqual(map, *other)) return true;
    printLine(out, QStringLiteral("NSDictionary comparison failed"));
    if (!other) {
        printLine(out, QStringLiteral("otherDictionary is nil"));
    } else {
        std::fprintf(out, "self count:  %llu\n", static_cast<unsigned long long>(map.size()));
        std::fprintf(out, "other count: %llu\n", static_cast<unsigned long long>(other->size()));
        // The empty path makes top-level keys appear without a leading dot.
        const qsizetype differences = KLDictionaryDiffPrintDifferences(map, *other, QString(), out);
        std::fprintf(out, "dictionary differences: %llu\n", static_cast<unsigned long long>(differences));
    }
    std::fflush(out);
    return false;
}

QStringList KLDictionaryDiffSortedKeys(const QVariantMap &map) {
    QStringList keys = map.keys();
    std::stable_sort(keys.begin(), keys.end(), [](const QString &a, const QString &b) {
        const int c = naturalCompare(a, b);
        // Names that compare as equal, such as "a01" and "a1", are ordered by plain comparison, so
        // the report's order is fully determined.
        return c != 0 ? c < 0 : a < b;
    });
    return keys;
}

QString KLDictionaryDiffPathByAppendingKey(const QString &path, const QString &key) {
    return path.isEmpty() ? key : path + QLatin1Char('.') + key;
}

qsizetype KLDictionaryDiffPrintDifferences(const QVariantMap &a, const QVariantMap &b, const QString &path,
                                           FILE *out) {
    qsizetype count = 0;
    for (const QString &key : KLDictionaryDiffSortedKeys(a)) {
        const QString p = KLDictionaryDiffPathByAppendingKey(path, key);
        // value() answers an invalid variant for an absent key, so a key that other holds with nil
        // is reported as missing.
        const QVariant mine = a.value(key), theirs = b.value(key);
        if (!theirs.isValid()) {
            printLine(out, QStringLiteral("missing from other: %1").arg(p));
            ++count;
        } else if (isDictionary(mine) && isDictionary(theirs)) {
            count += KLDictionaryDiffPrintDifferences(mine.toMap(), theirs.toMap(), p, out);
        } else if (!KLIsEqual(mine, theirs)) {
            printLine(out, QStringLiteral("value differs at %1:").arg(p));
            printLine(out, QStringLiteral("    self:  %1").arg(KLDescription(mine)));
            printLine(out, QStringLiteral("    other: %1").arg(KLDescription(theirs)));
            // The three printed lines count as one difference.
            ++count;
        }
    }
    // Keys with a value in a were handled above; this pass adds only those a lacks. For {n: {p:
    // 1}, x: 1} against {n: {p: 2}, z: 3} the lines name n.p, x and z, and the answer is 3.
    for (const QString &key : KLDictionaryDiffSortedKeys(b)) {
        if (a.value(key).isValid()) continue;
        printLine(out,
                  QStringLiteral("missing from self: %1").arg(KLDictionaryDiffPathByAppendingKey(path, key)));
        ++count;
    }
    return count;
}
