#pragma once

#include <QString>
#include <cstdint>

// The fuzzy matcher of the command bar and the filter search index: every byte of the pattern must
// occur in the candidate in order; the score rewards matches at the start, after a separator, at a
// lower-to-upper case step and right after the previous match, and punishes letters before the first
// match and letters not matched. Bytes are compared after the C library's tolower, so only ASCII
// letters fold. Positions are 16-bit, so the bonuses of long titles land at their real places; at most
// 256 matches and nine working calls per top-level match, and the matcher allocates nothing.
// Any thread.

inline constexpr int KLFuzzySequentialBonus = 15;      // the match follows the previous one
inline constexpr int KLFuzzySeparatorBonus = 30;       // after "_" or a blank
inline constexpr int KLFuzzyCamelBonus = 30;           // a capital after a lower-case letter
inline constexpr int KLFuzzyFirstLetterBonus = 15;     // the first byte of the candidate
inline constexpr int KLFuzzyLeadingLetterPenalty = -5; // per byte before the first match
inline constexpr int KLFuzzyMaxLeadingLetterPenalty = -15;
inline constexpr int KLFuzzyUnmatchedLetterPenalty = -1; // per byte not matched
inline constexpr int KLFuzzyMaxMatches = 256;
// Calls that do work in one top-level match; the next one fails.
inline constexpr int KLFuzzyMaxRecursionCalls = 9;

// Whether the pattern matches the candidate (their UTF-8 bytes); the score is written only on a
// match. False when either is null or empty, or the pattern is longer than the candidate.
bool KLFuzzyMatch(const QString &pattern, const QString &candidate, int32_t *score);
// The same over NUL-terminated UTF-8 bytes.
bool KLFuzzyMatchUTF8(const char *pattern, const char *candidate, int32_t *score);

// One step of the match: the pattern from `pattern` on against the candidate from `str` on (the
// candidate starting at `strBegin`); `srcMatches` holds the `nextMatch` positions matched so far by
// the caller (null at the top), `matches` receives this call's positions (256 entries).
// `recursionCount` is shared by every call of one match.
bool kl_fuzzy_match_recursive(const char *pattern, const char *str, int32_t &outScore, const char *strBegin,
                              const uint16_t *srcMatches, uint16_t *matches, int nextMatch,
                              int &recursionCount);
