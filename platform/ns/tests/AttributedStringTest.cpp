/*
 * Exercises attributed strings and the text storage, often through one sample text,
 * "redgreenblue", whose three colour runs start at 0, 3 and 8. Checks look at the text, the run
 * lengths and the effective ranges, since edits have to keep the runs covering the text. Later
 * tests cover copies that stay unchanged while their source is edited, also when read on another
 * thread, and the storage's gathering of edits into one notification.
 */
#include "ns/AttributedString.h"
#include "ns/NotificationCenter.h"
#include "ns/ParagraphStyle.h"
#include "ns/TextStorage.h"

#include <QColor>
#include <gtest/gtest.h>
#include <thread>

using namespace ns;

namespace {

AttributeDictionary colour(Qt::GlobalColor c) {
    return {{ForegroundColorAttributeName, QColor(c)}};
}

// "red" + "green" + "blue" in those colours.
MutableAttributedString threeRuns() {
    MutableAttributedString s;
    s.appendAttributedString(AttributedString("red", colour(Qt::red)));
    s.appendAttributedString(AttributedString("green", colour(Qt::green)));
    s.appendAttributedString(AttributedString("blue", colour(Qt::blue)));
    return s;
}

std::vector<qsizetype> runLengths(const AttributedString &s) {
    std::vector<qsizetype> lengths;
    for (const auto &run : s.runs())
        lengths.push_back(run.length);
    return lengths;
}

} // namespace

TEST(AttributedString, RunsCoverTheTextAndMergeEqualNeighbours) {
    MutableAttributedString s = threeRuns();
    EXPECT_EQ(s.string(), "redgreenblue");
    EXPECT_EQ(runLengths(s), (std::vector<qsizetype>{3, 5, 4}));
    // Green turns red, so positions 0 to 7 carry equal attributes and the runs of 3 and 5 become
    // one of 8.
    s.addAttribute(ForegroundColorAttributeName, QColor(Qt::red), makeRange(3, 5));
    EXPECT_EQ(runLengths(s), (std::vector<qsizetype>{8, 4}));
    Range effective;
    EXPECT_EQ(s.attributesAtIndex(5, &effective).value(ForegroundColorAttributeName).value<QColor>(),
              QColor(Qt::red));
    EXPECT_EQ(effective, makeRange(0, 8));
    // An index past the end gives no attributes and an empty range at the text's end, 12, not at
    // the index asked for.
    EXPECT_TRUE(s.attributesAtIndex(99, &effective).isEmpty());
    EXPECT_EQ(effective, makeRange(12, 0));
}

TEST(AttributedString, AttributeEffectiveRangeSpansRunsWithTheSameValue) {
    MutableAttributedString s = threeRuns();
    // Kern covers all three colour runs. The range for a single attribute ignores the colour
    // borders, and absence counts as a value too: the missing baseline offset also spans all 12
    // characters.
    s.addAttribute(KernAttributeName, 2.0, makeRange(0, 12));
    Range effective;
    EXPECT_EQ(s.attribute(KernAttributeName, 4, &effective).toDouble(), 2.0);
    EXPECT_EQ(effective, makeRange(0, 12));
    EXPECT_FALSE(s.attribute(BaselineOffsetAttributeName, 4, &effective).isValid());
    EXPECT_EQ(effective, makeRange(0, 12));
}

TEST(AttributedString, ReplacingCharactersTakesTheAttributesOfTheReplacedText) {
    struct Case {
        const char *name;
        Range range;
        const char *text;
        const char *expected;
        Qt::GlobalColor colourOfFirstNew;
    };
    // New text takes the attributes found at the start of the replaced range. For an insertion at
    // 3 that is the green run starting there, not the red before it; at the end, 12, the last run
    // serves. Removing 9 characters from 1 leaves "r" and "ue"; a length of 50 from 10 is cut to
    // the 2 characters left.
    const Case cases[] = {
        {"inside a run", makeRange(4, 2), "XY", "redgXYenblue", Qt::green},
        {"insertion at a run start", makeRange(3, 0), "Z", "redZgreenblue", Qt::green},
        {"append at the end", makeRange(12, 0), "!", "redgreenblue!", Qt::blue},
        {"across runs", makeRange(1, 9), "-", "r-ue", Qt::red},
        {"past the end is clamped", makeRange(10, 50), "?", "redgreenbl?", Qt::blue},
    };
    for (const Case &c : cases) {
        MutableAttributedString s = threeRuns();
        s.replaceCharactersInRange(c.range, QString::fromLatin1(c.text));
        EXPECT_EQ(s.string(), c.expected) << c.name;
        const qsizetype at = qsizetype(std::min<quint64>(c.range.location, 10));
        EXPECT_EQ(s.attributeValue<QColor>(ForegroundColorAttributeName, at), QColor(c.colourOfFirstNew))
            << c.name;
        qsizetype total = 0;
        for (const auto &run : s.runs())
            total += run.length;
        EXPECT_EQ(total, s.length()) << c.name;
    }
    // An empty string has no attributes to hand on, so the new text gets none.
    MutableAttributedString empty;
    empty.replaceCharactersInRange(makeRange(0, 0), "abc");
    EXPECT_EQ(empty.string(), "abc");
    EXPECT_TRUE(empty.attributesAtIndex(0).isEmpty());
}

TEST(AttributedString, SubstringsEqualityAndUnknownAttributes) {
    MutableAttributedString s = threeRuns();
    s.addAttribute("GVSomethingOfOurOwn", QVariantList{1, "two"}, makeRange(0, 2));
    const AttributedString sub = s.attributedSubstringFromRange(makeRange(1, 4));
    EXPECT_EQ(sub.string(), "edgr");
    // The custom attribute ends before 2 and red before 3, so the 4 characters from 1 split into
    // "e", "d" and "gr".
    EXPECT_EQ(runLengths(sub), (std::vector<qsizetype>{1, 1, 2}));
    EXPECT_EQ(sub.attribute("GVSomethingOfOurOwn", 0).toList(), (QVariantList{1, "two"}));
    MutableAttributedString again = threeRuns();
    EXPECT_NE(again, s);
    again.addAttribute("GVSomethingOfOurOwn", QVariantList{1, "two"}, makeRange(0, 2));
    EXPECT_EQ(again, s);
    ParagraphStyle style;
    style.alignment = TextAlignment::Center;
    again.addAttribute(ParagraphStyleAttributeName, QVariant::fromValue(style), makeRange(0, 12));
    EXPECT_NE(again, s);
    s.addAttribute(ParagraphStyleAttributeName, QVariant::fromValue(style), makeRange(0, 12));
    EXPECT_EQ(again, s);
}

TEST(AttributedString, EnumeratesStretchesOfOneValue) {
    MutableAttributedString s = threeRuns();
    s.addAttribute(KernAttributeName, 1.0, makeRange(2, 4));
    std::vector<std::pair<double, Range>> seen;
    // Kern lies on positions 2 to 5 and the walk covers 1 to 10, which gives stretches of 1, 4 and
    // 5 characters. The colour borders at 3 and 8 cause no cut. Stretches without kern are
    // reported too, with an invalid value recorded here as -1.
    s.enumerateAttribute(KernAttributeName, makeRange(1, 10), [&](const QVariant &v, Range r, bool *) {
        seen.emplace_back(v.isValid() ? v.toDouble() : -1.0, r);
    });
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0], std::make_pair(-1.0, makeRange(1, 1)));
    EXPECT_EQ(seen[1], std::make_pair(1.0, makeRange(2, 4)));
    EXPECT_EQ(seen[2], std::make_pair(-1.0, makeRange(6, 5)));
    int calls = 0;
    // Setting stop on the first call ends the walk, though five stretches of differing attributes
    // lie in the range.
    s.enumerateAttributes(makeRange(0, 12), [&](const AttributeDictionary &, Range, bool *stop) {
        ++calls;
        *stop = true;
    });
    EXPECT_EQ(calls, 1);
}

TEST(AttributedString, CopiesAreSnapshotsThatEditsNeverChange) {
    MutableAttributedString s = threeRuns();
    const AttributedString snapshot = s;
    s.replaceCharactersInRange(makeRange(0, 3), "R");
    s.addAttribute(KernAttributeName, 3.0, makeRange(0, 1));
    EXPECT_EQ(snapshot.string(), "redgreenblue");
    EXPECT_FALSE(snapshot.attribute(KernAttributeName, 0).isValid());
    EXPECT_EQ(s.string(), "Rgreenblue");
}

TEST(AttributedString, SnapshotsReadOnAnotherThreadWhileTheMainThreadEdits) {
    TextStorage storage("0123456789");
    std::atomic<bool> done{false};
    std::atomic<int> bad{0};
    std::vector<AttributedString> published(1, storage.snapshot());
    std::mutex lock;
    std::thread reader([&] {
        while (!done) {
            AttributedString mine;
            {
                std::lock_guard<std::mutex> guard(lock);
                // Only the copy is made under the lock. The runs are read after its release, while
                // the main thread may be editing the storage the snapshot came from.
                mine = published.back();
            }
            qsizetype total = 0;
            for (const auto &run : mine.runs())
                total += run.length;
            if (total != mine.length()) ++bad;
        }
    });
    for (int i = 0; i < 2000; ++i) {
        storage.replaceCharactersInRange(makeRange(i % 7, 2), QString::number(i));
        storage.addAttribute(KernAttributeName, double(i), makeRange(0, 3));
        std::lock_guard<std::mutex> guard(lock);
        published.back() = storage.snapshot();
    }
    // The reader loops until this is set, so it has to come before join(), and the count is final
    // once the thread has ended.
    done = true;
    reader.join();
    EXPECT_EQ(bad, 0);
}

TEST(TextStorage, GathersEditsBetweenBeginAndEndAndPostsOnce) {
    TextStorage storage("hello world");
    std::vector<std::tuple<unsigned, Range, qsizetype>> heard;
    auto token = NotificationCenter::defaultCenter().addObserverForName(
        TextStorage::DidProcessEditingNotification, &storage, [&](const Notification &n) {
            auto *s = n.objectAs<TextStorage>();
            heard.emplace_back(s->editedMask(), s->editedRange(), s->changeInLength());
        });
    storage.beginEditing();
    // The text grows by 7 - 5 = 2 and positions 0 to 6 are edited; the attribute on 8 to 10 then
    // widens the range to location 0, length 11.
    storage.replaceCharactersInRange(makeRange(0, 5), "goodbye");
    storage.addAttribute(KernAttributeName, 1.0, makeRange(8, 3));
    storage.beginEditing();
    // This closes only the inner pair, so nothing is posted until the outer endEditing().
    storage.endEditing();
    EXPECT_TRUE(heard.empty());
    storage.endEditing();
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(std::get<0>(heard[0]), unsigned(TextStorageEditedCharacters | TextStorageEditedAttributes));
    EXPECT_EQ(std::get<1>(heard[0]), makeRange(0, 11));
    EXPECT_EQ(std::get<2>(heard[0]), 2);
    // Outside a pair an edit posts at once, with mask, range and length change started afresh.
    storage.addAttribute(KernAttributeName, 2.0, makeRange(1, 1));
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(std::get<0>(heard[1]), unsigned(TextStorageEditedAttributes));
    EXPECT_EQ(std::get<1>(heard[1]), makeRange(1, 1));
    EXPECT_EQ(std::get<2>(heard[1]), 0);
    // The handler refers to local variables and is registered with the shared centre, so it has to
    // go before they do.
    NotificationCenter::defaultCenter().removeObserver(token);
}
