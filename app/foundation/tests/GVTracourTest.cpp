/*
 * Checks the event trace from its database file to the text it gives back. Most tests open a
 * database in a temporary folder through openEventDatabase, which drops old lines, and pass the
 * resulting queue to trace and lastEvents. The switch test instead works on process-wide state:
 * setup reads the preference into GVTracourShouldTrace. Writes sent to the background pool have to
 * be waited for before the trace is read or its file looked for.
 */
#include "foundation/GVTracour.h"

#include "database/KLDatabase.h"
#include "database/KLDatabaseQueue.h"
#include "ns/Dispatch.h"
#include "ns/UserDefaults.h"

#include <QDateTime>
#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Each test gets its own fixture object and so its own folder, which is deleted with it. The
// database file does not exist until a test makes it.
class GVTracourTest : public ::testing::Test {
protected:
    QString tracePath() const { return folder_.filePath("Trace Events.db"); }
    QTemporaryDir folder_{QDir::tempPath() + "/trace-XXXXXX"};
};

// Writes lines with given ages (seconds before now) into a trace file made the way the trace makes it.
void writeLines(const QString &path, const QList<std::pair<qint64, QString>> &lines) {
    auto db = KLDatabase::databaseWithPath(path);
    ASSERT_TRUE(db->open());
    ASSERT_TRUE(db->executeUpdate("create table if not exists events ( eventTime double, value text)"));
    // One transaction covers all rows, so a thousand lines cost a single commit.
    ASSERT_TRUE(db->beginTransaction());
    // The clock is read once, so the spacing between the lines is exactly the difference of their
    // ages.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (const auto &[age, text] : lines)
        ASSERT_TRUE(db->executeUpdate("insert into events values (?, ?)", now.addSecs(-age), text));
    ASSERT_TRUE(db->commit());
}

} // namespace

TEST_F(GVTracourTest, OpeningDropsLinesOlderThanThreeDays) {
    const qint64 day = 24 * 3600;
    // The ages lie a day to either side of the three-day limit, so the time the test itself takes
    // cannot change the outcome.
    writeLines(tracePath(), {{2 * day, "two days old"}, {4 * day, "four days old"}, {60, "a minute old"}});
    auto queue = GVTracour::openEventDatabase(tracePath());
    ASSERT_TRUE(queue);
    const QString events = GVTracour::lastEvents(10, queue);
    EXPECT_TRUE(events.contains(", two days old\n"));
    EXPECT_TRUE(events.contains(", a minute old\n"));
    EXPECT_FALSE(events.contains("four days old"));
    EXPECT_EQ(events.count('\n'), 2);
}

TEST_F(GVTracourTest, LastEventsNewestFirst) {
    QList<std::pair<qint64, QString>> lines;
    for (int i = 0; i < 1000; ++i)
        lines.append({1000 - i, QStringLiteral("line %1").arg(i)});
    writeLines(tracePath(), lines);
    auto queue = GVTracour::openEventDatabase(tracePath());
    ASSERT_TRUE(queue);

    const QStringList events = GVTracour::lastEvents(300, queue).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(events.size(), 300);
    const QRegularExpression form(R"(^(\d+\.\d{6}), (line \d+)$)");
    // The start value lies above any real time, so the first line passes the comparison.
    double previous = 1e300;
    for (int i = 0; i < events.size(); ++i) {
        const auto match = form.match(events[i]);
        ASSERT_TRUE(match.hasMatch()) << events[i].toStdString();
        EXPECT_EQ(match.captured(2), QStringLiteral("line %1").arg(999 - i));
        const double time = match.captured(1).toDouble();
        EXPECT_LT(time, previous);
        previous = time;
    }
}

TEST_F(GVTracourTest, TraceWritesInTheBackground) {
    auto queue = GVTracour::openEventDatabase(tracePath());
    ASSERT_TRUE(queue);
    EXPECT_EQ(GVTracour::lastEvents(5, queue), "");
    // Whole seconds are rounded down, so this bound cannot be later than the first event even when
    // both fall in the same second.
    const qint64 before = QDateTime::currentSecsSinceEpoch();
    for (int i = 0; i < 8; ++i)
        ns::dispatchBackground([queue, i] { GVTracour::trace(QStringLiteral("event %1").arg(i), queue); });
    // Without this wait the read could come before some of the eight writes. Pool threads may also
    // finish in any order, so the lines are checked by their form and not by their number.
    ns::backgroundPool()->waitForDone();
    const QStringList events = GVTracour::lastEvents(100, queue).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(events.size(), 8);
    for (const QString &line : events) {
        const double time = line.section(", ", 0, 0).toDouble();
        EXPECT_GE(time, double(before));
        EXPECT_TRUE(line.section(", ", 1).startsWith("event "));
    }
}

TEST_F(GVTracourTest, SwitchFollowsThePreference) {
    auto &defaults = ns::UserDefaults::standardUserDefaults();
    defaults.setBool(false, "traceEvents");
    // Each change of the preference here is followed by setup, which carries it into the switch.
    GVTracour::setup();
    EXPECT_FALSE(GVTracourShouldTrace);
    // With the switch off, tracef neither formats nor writes: the trace is never opened.
    GVTracour::tracef("never %1", 1);
    ns::backgroundPool()->waitForDone();
    EXPECT_FALSE(QFile::exists(GVTracour::eventDatabasePath()));

    defaults.setBool(true, "traceEvents");
    GVTracour::setup();
    EXPECT_TRUE(GVTracourShouldTrace);
    // With the key gone the switch goes off, so tracing is off by default.
    defaults.removeObjectForKey("traceEvents");
    GVTracour::setup();
    EXPECT_FALSE(GVTracourShouldTrace);
}

TEST(GVTracour, CodeTextHelpers) {
    EXPECT_EQ(GVTracour::stringForNSMakePoint({1, 2.5}), "NSMakePoint(1.0000, 2.5000)");
    EXPECT_EQ(GVTracour::stringFromColor(QColor::fromRgbF(1, 0.5, 0, 0.25)),
              "[NSColor colorWithCalibratedRed:1.0000 green:0.5000 blue:0.0000 alpha:0.2500]");
}

TEST(GVTracour, MissingFolderMakesNoTrace) {
    // The missing folder is not created, and the open gives null. The lines below show that such a
    // null queue can be passed on: reading gives an empty text and writing does nothing.
    EXPECT_EQ(GVTracour::openEventDatabase(QDir::tempPath() + "/no/such/folder/Trace Events.db"), nullptr);
    EXPECT_EQ(GVTracour::lastEvents(10, nullptr), "");
    GVTracour::trace("nowhere", nullptr);
}
