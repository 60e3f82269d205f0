/*
 * Converts between pairs and one-entry dictionaries; the empty check comes first because
 * firstKey() needs an entry.
 */
#include "foundation/KLKVPair.h"

KLKVPair KLKVPair::pairWithDictionaryRepresentation(const QVariantMap &dictionary) {
    if (dictionary.isEmpty()) return {};
    return {dictionary.firstKey(), dictionary.first()};
}

QVariantMap KLKVPair::dictionaryRepresentation() const {
    return {{key_, value_}};
}
