/*
 * Checks that a replacement log sink receives lines until the sink that setLogSink returned is put
 * back.
 */
#include "ns/Log.h"

#include <QStringList>
#include <gtest/gtest.h>

TEST(Log, SinkCapturesLinesAndCanBeRemoved) {
    QStringList lines;
    auto previous = ns::setLogSink([&](const QString &line) { lines << line; });
    ns::log("first");
    ns::log("second");
    ns::setLogSink(previous);
    ns::log("to standard error");
    EXPECT_EQ(lines, QStringList({"first", "second"}));
}
