#pragma once

#include "database/KLDatabase.h"
#include "database/KLResultSet.h"
#include "ns/Log.h"

#include <QDir>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <mutex>

// Collects the lines logged while it exists, in place of standard error.
class LogCapture {
public:
    LogCapture() {
        previous_ = ns::setLogSink([this](const QString &line) {
            std::lock_guard lock(mutex_);
            lines_.append(line);
        });
    }
    ~LogCapture() { ns::setLogSink(previous_); }

    QStringList lines() const {
        std::lock_guard lock(mutex_);
        return lines_;
    }
    bool contains(const QString &text) const { return count(text) > 0; }
    // The number of lines that contain the text.
    int count(const QString &text) const {
        int n = 0;
        for (const QString &line : lines())
            if (line.contains(text)) ++n;
        return n;
    }
    void clear() {
        std::lock_guard lock(mutex_);
        lines_.clear();
    }

private:
    ns::LogSink previous_;
    mutable std::mutex mutex_;
    QStringList lines_;
};

// A folder of the test's own temporary folder that is removed after the test.
class DatabaseTest : public ::testing::Test {
protected:
    QString pathFor(const QString &name) const { return folder_.filePath(name); }

    // An open in-memory connection.
    static std::shared_ptr<KLDatabase> memoryDatabase() {
        auto db = KLDatabase::database();
        EXPECT_TRUE(db->open());
        return db;
    }

    QTemporaryDir folder_{QDir::tempPath() + "/kldb-XXXXXX"};
};
