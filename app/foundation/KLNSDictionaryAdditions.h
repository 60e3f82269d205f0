#pragma once

#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <cstdio>

// Lookups, ordering, copying, merging and a difference report on dictionaries (QVariantMap). An
// invalid QVariant stands for nil.

// The value for the key, or defaultValue when there is none.
QVariant objectForKey(const QVariantMap &map, const QString &key, const QVariant &withDefault);
// All keys, respectively all values (by their descriptions), sorted case-insensitively.
QStringList orderedStringKeys(const QVariantMap &map);
QVariantList orderedStringValues(const QVariantMap &map);
// A copy with nested containers copied (QVariant containers are values: a plain copy).
QVariantMap klDeepMutableCopy(const QVariantMap &map);
// Sets the value unless it is nil.
void setObjectIfNotNil(QVariantMap &map, const QVariant &value, const QString &forKey);
// Merges other into map: nil values are skipped; where both values are dictionaries they are merged
// recursively; otherwise other's value replaces map's.
void klRecursiveAddEntriesFromDictionary(QVariantMap &map, const QVariantMap &other);

// True when the two are equal; otherwise false after printing the difference report to out
// ("NSDictionary comparison failed", the counts, the differences and "dictionary differences: n").
// other = nullptr is "nil".
bool kl_isEqualToDictionaryAndPrintDiffToStdout(const QVariantMap &map, const QVariantMap *other,
                                                FILE *out = stdout);

// The keys in the report's order: case-insensitive, with runs of digits compared by value (item2
// before item10).
QStringList KLDictionaryDiffSortedKeys(const QVariantMap &map);
// key when path is empty, else path + "." + key.
QString KLDictionaryDiffPathByAppendingKey(const QString &path, const QString &key);
// Prints one line per difference between a and b below path (missing from other, value differs with
// both values, missing from self; nested dictionaries are followed, other values compared whole) and
// answers the number of differences.
qsizetype KLDictionaryDiffPrintDifferences(const QVariantMap &a, const QVariantMap &b, const QString &path,
                                           FILE *out = stdout);
