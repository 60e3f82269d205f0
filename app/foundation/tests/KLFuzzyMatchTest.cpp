/*
 * Checks fuzzy scoring of a pattern against a title, the building of query patterns from a search
 * term, and the index that joins the two. The index finds entries through their search strings,
 * then orders them by the fuzzy score of the title, highest first, with equal scores in title
 * order. A title that doesn't match the term scores 0, so entries found only by their description
 * come last. The scoring cases spell out the weights on which the later ordering tests rest.
 */
#include "foundation/KLFuzzyMatch.h"
#include "foundation/KLActionIndex.h"
#include "foundation/KLSearchTerms.h"

#include <gtest/gtest.h>

namespace {

// One row of the score table. The name becomes part of the test's name, so it has to be unique and
// made of letters and digits. INT_MIN as the score asks only for a match.
struct MatchCase {
    const char *name;
    QString pattern;
    QString candidate;
    bool matches;
    int score; // checked when matching and not INT_MIN
};

class FuzzyMatchTable : public ::testing::TestWithParam<MatchCase> {};

TEST_P(FuzzyMatchTable, MatchesAndScores) {
    const MatchCase &c = GetParam();
    // No row expects this number, so a score written on a failed match is noticed.
    int32_t score = 12345;
    EXPECT_EQ(KLFuzzyMatch(c.pattern, c.candidate, &score), c.matches);
    if (c.matches && c.score != INT_MIN) EXPECT_EQ(score, c.score);
    if (!c.matches) EXPECT_EQ(score, 12345) << "the score is written only on a match";
}

// The a lies at index 301, past what one byte can hold, with the space right before it.
const QString longCandidate = QString(300, QLatin1Char('x')) + QStringLiteral(" ab");

INSTANTIATE_TEST_SUITE_P(
    Cases, FuzzyMatchTable,
    ::testing::Values(
        // 100 + 15 (first letter) + 15 (sequential).
        MatchCase{"Exact", "ab", "ab", true, 130},
        // 100 - 5 (one leading letter) - 1 (one unmatched) + 15 (sequential).
        MatchCase{"OneLeadingLetter", "ab", "xab", true, 109},
        MatchCase{"InitialsOfWords", "gb", "Gaussian Blur", true, INT_MIN},
        MatchCase{"OutOfOrder", "bg", "Gaussian Blur", false, 0},
        MatchCase{"PatternLongerThanCandidate", "abc", "ab", false, 0},
        MatchCase{"EmptyPattern", "", "ab", false, 0}, MatchCase{"EmptyCandidate", "ab", "", false, 0},
        MatchCase{"NullPattern", QString(), "ab", false, 0},
        // Leading penalty capped at -15, 301 unmatched, separator bonus at position 301, sequential:
        // 100 - 15 - 301 + 30 + 15. With positions kept in one byte the bonus was looked up at 45 and
        // lost (-201).
        MatchCase{"SeparatorBonusBeyondByte", "ab", longCandidate, true, -171},
        // Camel case: g first (+15), B after the lower-case a (+30), one letter unmatched.
        MatchCase{"CamelCaseBonus", "gb", "gaB", true, 100 - 1 + 15 + 30},
        // ASCII letters fold; other bytes only match themselves.
        MatchCase{"AsciiFolds", "AB", "ab", true, 130}, MatchCase{"NonAsciiDoesNotFold", "É", "é", false, 0},
        MatchCase{"NonAsciiMatchesItself", "é", "é", true, INT_MIN}),
    [](const ::testing::TestParamInfo<MatchCase> &info) { return std::string(info.param.name); });

// Both titles have 9 letters and leave 7 unmatched. N and L in "New Layer" earn the first-letter
// and separator bonuses, 100 + 15 + 30 - 7 = 138, while the best way through "Nonlinear" gets 100
// + 15 - 7 = 108.
TEST(FuzzyMatch, SeparatorBonusBeatsAnEarlierLooseMatch) {
    int32_t spaced = 0, loose = 0;
    ASSERT_TRUE(KLFuzzyMatch("nl", "New Layer", &spaced));
    ASSERT_TRUE(KLFuzzyMatch("nl", "Nonlinear", &loose));
    EXPECT_GT(spaced, loose);
}

TEST(FuzzyMatch, TheTenthCallOfOneMatchFails) {
    uint16_t matches[KLFuzzyMaxMatches];
    int32_t score = 0;
    // Presetting the counter reaches the limit with a single call, without having to build a
    // pattern that recurses that deep.
    int calls = KLFuzzyMaxRecursionCalls - 1; // the ninth call still works
    EXPECT_TRUE(kl_fuzzy_match_recursive("a", "a", score, "a", nullptr, matches, 0, calls));
    calls = KLFuzzyMaxRecursionCalls; // the tenth does not
    EXPECT_FALSE(kl_fuzzy_match_recursive("a", "a", score, "a", nullptr, matches, 0, calls));
    // A pattern with many choices still answers within the limit.
    int32_t many = 0;
    EXPECT_TRUE(KLFuzzyMatch("aaaa", QString(200, QLatin1Char('a')), &many));
}

// The candidate has enough letters in both cases, so only the length of the pattern decides: 256
// positions fit and 257 don't.
TEST(FuzzyMatch, MoreThan256MatchesFail) {
    const QString pattern(257, QLatin1Char('a'));
    int32_t score = 0;
    EXPECT_FALSE(KLFuzzyMatch(pattern, QString(300, QLatin1Char('a')), &score));
    EXPECT_TRUE(KLFuzzyMatch(QString(256, QLatin1Char('a')), QString(300, QLatin1Char('a')), &score));
}

// In the initials pattern a wildcard goes before each character that isn't a lower-case letter,
// and one more goes at the end. Capitals can thus start separate words, as in "%G%B%", while
// "blur%" stays tied to the start of the text. The near expression quotes each letter by itself,
// so the word NEAR is searched for as four letters and not read as an operator. A term without
// usable letters gives an empty expression.
TEST(SearchTerms, LikePatternsAndNearExpressions) {
    struct Case {
        QString term, contains, initials, near;
    };
    const Case cases[] = {
        {"GB", "%GB%", "%G%B%", R"(NEAR("G" "B", 10))"},
        {"blur", "%blur%", "blur%", R"(NEAR("b" "l" "u" "r", 10))"},
        {"new Layer", "%new Layer%", "new% %Layer%", R"(NEAR("n" "e" "w" "L" "a" "y" "e" "r", 10))"},
        // Quotes, brackets and apostrophes are no query syntax: the characters that make no token
        // are left out, the rest quoted.
        {"it's", "%it's%", "it%'s%", R"(NEAR("i" "t" "s", 10))"},
        {"a\"b", "%a\"b%", "a%\"b%", R"(NEAR("a" "b", 10))"},
        {"(x", "%(x%", "%(x%", R"(NEAR("x", 10))"},
        {"NEAR", "%NEAR%", "%N%E%A%R%", R"(NEAR("N" "E" "A" "R", 10))"},
        {"((", "%((%", "%(%(%", ""},
    };
    for (const Case &c : cases) {
        const KLLikePatterns patterns = KLLikePatternsForTerm(c.term);
        EXPECT_EQ(patterns.contains, c.contains) << c.term.toStdString();
        EXPECT_EQ(patterns.initials, c.initials) << c.term.toStdString();
        EXPECT_EQ(KLNearMatchExpressionForTerm(c.term), c.near) << c.term.toStdString();
    }
    // A composed character stays one character.
    EXPECT_EQ(KLComposedCharacters(QStringLiteral("e\u0301x")).size(), 2);
}

TEST(ActionIndex, DescriptionMatchesComeAfterTitleMatchesWithScoreZero) {
    KLActionIndex index;
    index.addSearchString("Gaussian Blur soften detail", "Gaussian Blur", 1);
    index.addSearchString("Box Blur average", "Box Blur", 2);
    index.addSearchString("Noise Reduction soften grain", "Noise Reduction", 3);
    index.addSearchString("Sharpen crisp detail", "Sharpen", 4);
    // The word occurs only in the search strings, so both entries are found there while their
    // titles earn no score.
    const QList<KLActionIndexEntry> found = index.actionsForTerm("soften");
    ASSERT_EQ(found.size(), 2);
    for (const KLActionIndexEntry &entry : found)
        EXPECT_EQ(entry.fuzzyScore, 0) << entry.title.toStdString();
    // Equal scores: case-insensitive title order.
    EXPECT_EQ(found[0].title, "Gaussian Blur");
    EXPECT_EQ(found[1].title, "Noise Reduction");
    EXPECT_EQ(found[0].representedObject.toInt(), 1);

    const QList<KLActionIndexEntry> blur = index.actionsForTerm("blur");
    ASSERT_EQ(blur.size(), 2);
    // Here the titles match too. In both, the letters before "Blur" reach the cap on the leading
    // penalty, so 4 unmatched letters against 9 decide the order.
    EXPECT_GT(blur[0].fuzzyScore, 0);
    EXPECT_EQ(blur[0].title, "Box Blur"); // fewer unmatched letters
}

// No title contains an x, so all three score 0 and only the title order is left. A case-sensitive
// sort would also put Alpha first, but the entries are added with zeta in front, so insertion
// order would fail.
TEST(ActionIndex, EqualScoresInCaseInsensitiveTitleOrder) {
    KLActionIndex index;
    index.addSearchString("zeta x", "zeta", {});
    index.addSearchString("Alpha x", "Alpha", {});
    index.addSearchString("beta x", "beta", {});
    QStringList titles;
    for (const KLActionIndexEntry &entry : index.actionsForTerm("x"))
        titles << entry.title;
    EXPECT_EQ(titles, (QStringList{"Alpha", "beta", "zeta"}));
}

TEST(ActionIndex, CapitalsFindByInitials) {
    KLActionIndex index;
    index.addSearchString("Gaussian Blur", "Gaussian Blur", {});
    index.addSearchString("Sharpen", "Sharpen", {});
    // The capitals become "%G%B%", which finds both word starts even though the letters "GB" never
    // stand side by side in the title.
    const QList<KLActionIndexEntry> found = index.actionsForTerm("GB");
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found[0].title, "Gaussian Blur");
    EXPECT_GT(found[0].fuzzyScore, 0);
}

// Entries are told apart by more than their text, so a second one with the same strings doesn't
// replace the first.
TEST(ActionIndex, TwoItemsWithTheSameTermAreBothFound) {
    KLActionIndex index;
    index.addSearchString("Blur", "Blur", QStringLiteral("first"));
    index.addSearchString("Blur", "Blur", QStringLiteral("second"));
    const QList<KLActionIndexEntry> found = index.actionsForTerm("Blur");
    ASSERT_EQ(found.size(), 2);
    QStringList objects{found[0].representedObject.toString(), found[1].representedObject.toString()};
    // Nothing fixes the order of two entries with equal score and title, so the objects are sorted
    // before comparing.
    objects.sort();
    EXPECT_EQ(objects, (QStringList{"first", "second"}));
    EXPECT_EQ(index.fuzzyActionsForTitle("bl").size(), 2);
    EXPECT_TRUE(index.fuzzyActionsForTitle("zz").isEmpty());
}

} // namespace
