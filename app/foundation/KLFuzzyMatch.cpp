/*
 * Decides whether a pattern's bytes occur in order in a candidate and finds a high-scoring
 * placement for them. The public entry points reduce both texts to NUL-terminated bytes and start
 * one recursive search. Each call places bytes greedily, and at each hit first lets a nested call
 * try the same pattern byte further on. Complete placements are scored from their positions, and
 * the better one travels back up through the caller's buffer.
 */
#include "foundation/KLFuzzyMatch.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace {

// The cast matters where char is signed: UTF-8 bytes above 127 would be negative, which tolower
// does not accept.
int lowered(char c) {
    return std::tolower(static_cast<unsigned char>(c));
}

// Needs at least one match, as it reads matches[0]. Example: "fb" in "foo_bar" matches at 0 and 4,
// giving 100 - 5 unmatched + 15 first letter + 30 separator = 140.
int32_t scoreOfMatches(const char *strBegin, const uint16_t *matches, int count) {
    int32_t score = 100;
    // Both values are negative, so max caps the penalty: a first match at 2 costs 10, one at 5
    // costs 15 instead of 25.
    const int leading =
        std::max(KLFuzzyLeadingLetterPenalty * int(matches[0]), KLFuzzyMaxLeadingLetterPenalty);
    score += leading;
    const int unmatched = int(std::strlen(strBegin)) - count;
    score += KLFuzzyUnmatchedLetterPenalty * unmatched;
    for (int i = 0; i < count; ++i) {
        const int index = matches[i];
        if (i > 0 && index == matches[i - 1] + 1) score += KLFuzzySequentialBonus;
        if (index > 0) {
            const unsigned char neighbour = static_cast<unsigned char>(strBegin[index - 1]);
            const unsigned char current = static_cast<unsigned char>(strBegin[index]);
            if (std::islower(neighbour) && std::isupper(current)) score += KLFuzzyCamelBonus;
            if (neighbour == '_' || neighbour == ' ') score += KLFuzzySeparatorBonus;
        } else {
            score += KLFuzzyFirstLetterBonus;
        }
    }
    return score;
}

} // namespace

bool kl_fuzzy_match_recursive(const char *pattern, const char *str, int32_t &outScore, const char *strBegin,
                              const uint16_t *srcMatches, uint16_t *matches, int nextMatch,
                              int &recursionCount) {
    // The count is shared by the whole search. Once it is used up, nested attempts fail but the
    // loops already running go on greedily, so the limit costs alternatives and not the match
    // itself.
    if (recursionCount++ >= KLFuzzyMaxRecursionCalls) return false;
    if (*pattern == '\0' || *str == '\0') return false;

    bool recursiveMatch = false;
    uint16_t bestRecursiveMatches[KLFuzzyMaxMatches];
    int32_t bestRecursiveScore = 0;
    bool firstMatch = true;

    while (*pattern != '\0' && *str != '\0') {
        if (lowered(*pattern) == lowered(*str)) {
            if (nextMatch >= KLFuzzyMaxMatches) return false;
            // The caller's earlier positions are copied before the nested call below, which reads
            // this buffer as its own source.
            if (firstMatch && srcMatches) {
                std::memcpy(matches, srcMatches, size_t(nextMatch) * sizeof(uint16_t));
                firstMatch = false;
            }
            uint16_t recursiveMatches[KLFuzzyMaxMatches];
            int32_t recursiveScore = 0;
            // Tries leaving this candidate byte unused. For "b" in "abc_b" the greedy place 1
            // scores 91, while the later place 4 scores 111 through the separator bonus.
            if (kl_fuzzy_match_recursive(pattern, str + 1, recursiveScore, strBegin, matches,
                                         recursiveMatches, nextMatch, recursionCount)) {
                if (!recursiveMatch || recursiveScore > bestRecursiveScore) {
                    std::memcpy(bestRecursiveMatches, recursiveMatches, sizeof(bestRecursiveMatches));
                    bestRecursiveScore = recursiveScore;
                }
                recursiveMatch = true;
            }
            matches[nextMatch++] = uint16_t(str - strBegin);
            ++pattern;
        }
        ++str;
    }

    const bool matched = *pattern == '\0';
    if (matched) outScore = scoreOfMatches(strBegin, matches, nextMatch);
    // The comparison is strict, so on a tie the greedy, earlier positions stay.
    if (recursiveMatch && (!matched || bestRecursiveScore > outScore)) {
        std::memcpy(matches, bestRecursiveMatches, sizeof(bestRecursiveMatches));
        outScore = bestRecursiveScore;
        return true;
    }
    return matched;
}

bool KLFuzzyMatchUTF8(const char *pattern, const char *candidate, int32_t *score) {
    if (!pattern || !candidate) return false;
    int recursionCount = 0;
    uint16_t matches[KLFuzzyMaxMatches];
    int32_t found = 0;
    if (!kl_fuzzy_match_recursive(pattern, candidate, found, candidate, nullptr, matches, 0, recursionCount))
        return false;
    if (score) *score = found;
    return true;
}

// Null strings are turned away here, empty ones in the recursive step. The byte arrays are named
// locals because the pointers passed on must outlive the call.
bool KLFuzzyMatch(const QString &pattern, const QString &candidate, int32_t *score) {
    if (pattern.isNull() || candidate.isNull()) return false;
    const QByteArray p = pattern.toUtf8();
    const QByteArray c = candidate.toUtf8();
    return KLFuzzyMatchUTF8(p.constData(), c.constData(), score);
}
