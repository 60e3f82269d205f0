/*
 * Runs help searches against a small full-text database written for each test, and one search
 * against the index the program is built with. The fixture fills the file through its own
 * connection, closes it and then points the controller at it. That path is static, so the
 * destructor resets it, and the last test depends on this to reach the built index.
 */
#include "database/KLDatabase.h"
#include "shell/GVHelpController.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct HelpFixture : ::testing::Test {
    QTemporaryDir folder;
    GVHelpController *controller = GVHelpController::setupHelpIndex();
    HelpFixture() {
        const QString path = folder.filePath("HelpIndex.db");
        auto db = KLDatabase::databaseWithPath(path);
        EXPECT_TRUE(db->open());
        EXPECT_TRUE(db->executeUpdate("create virtual table data using fts5(subject, url, body)"));
        // The first two rows share subject and URL but differ in body, and "Brushes" has the word
        // only in its body. A search for "layers" thus matches three rows and must give two
        // entries.
        for (const auto &[subject, url, body] :
             std::vector<std::array<const char *, 3>>{{"Layers", "layers.html", "layers stack blend"},
                                                      {"Layers", "layers.html", "layers again"},
                                                      {"Brushes", "brushes.html", "paint with layers"},
                                                      {"Export", "export.html#smart", "smart export"}})
            EXPECT_TRUE(db->executeUpdate("insert into data values (?, ?, ?)", QString(subject), QString(url),
                                          QString(body)));
        db->close();
        GVHelpController::setHelpIndexPath(path);
    }
    ~HelpFixture() override { GVHelpController::setHelpIndexPath({}); }
    // The result is returned right after the call, so the callback has to run before
    // searchForItemsWithSearchString() returns, and exactly once even when nothing is found.
    QList<QVariantMap> search(const QString &text, int limit) {
        QList<QVariantMap> result;
        int calls = 0;
        controller->searchForItemsWithSearchString(text, limit, [&](const QList<QVariantMap> &items) {
            result = items;
            ++calls;
        });
        EXPECT_EQ(calls, 1);
        return result;
    }
};

TEST_F(HelpFixture, LimitsDistinctRowsAndBadSyntax) {
    const auto all = search("layers", 10);
    ASSERT_EQ(all.size(), 2); // the two "Layers" rows come back once
    EXPECT_EQ(search("layers", 1).size(), 1);
    EXPECT_TRUE(search("layers", 0).isEmpty());
    // An unbalanced quote is a syntax error for the full-text query; it has to end in an empty
    // list.
    EXPECT_TRUE(search("\"unbalanced AND (", 10).isEmpty());
    const auto smart = search("smart", 10);
    ASSERT_EQ(smart.size(), 1);
    EXPECT_EQ(smart[0].value("url"), "export.html#smart");
    EXPECT_EQ(controller->localizedTitlesForItem(smart[0]), QStringList{"Export"});
}

TEST_F(HelpFixture, MissingIndexGivesEmptyLists) {
    GVHelpController::setHelpIndexPath(folder.filePath("absent.db"));
    EXPECT_TRUE(search("layers", 10).isEmpty());
    // SQLite by default creates a database file that is missing, so this makes sure that a search
    // leaves none behind.
    EXPECT_FALSE(QFileInfo::exists(folder.filePath("absent.db")));
}

// Without the fixture, no path is set here. The page may stand anywhere among the ten results.
TEST(HelpIndex, TheBuiltIndexFindsTheShippedPages) {
    GVHelpController *controller = GVHelpController::setupHelpIndex();
    QList<QVariantMap> items;
    controller->searchForItemsWithSearchString("shortcuts", 10,
                                               [&](const QList<QVariantMap> &found) { items = found; });
    ASSERT_FALSE(items.isEmpty());
    bool found = false;
    for (const auto &item : items)
        found = found || item.value("url") == "keyboard_shortcuts.html";
    EXPECT_TRUE(found);
}

} // namespace
