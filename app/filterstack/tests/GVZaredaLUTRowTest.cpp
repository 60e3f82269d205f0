// The look-up-table row of the filter palette over a table folder of the test: the listed tables,
// previews while the menu is open without undo steps, one step for a choice, a table from elsewhere
// and the reveal button.

#include "ZaredaPaletteTestSupport.h"

#include "filterstack/GVZaredaAttributePullDownPresetInputKeyController.h"
#include "foundation/KLFileUtilities.h"
#include "foundation/KLFolders.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace filterstacktest;
using namespace zaredatest;

namespace {

using LUTRow = GVZaredaAttributePullDownPresetInputKeyController;

// The smallest useful table: size 2 means 2 * 2 * 2 = 8 lines, with red changing fastest. The
// first line maps black to 1 1 1 and the last maps white to 0 0 0, so the table inverts the
// colours.
const QByteArray kCube = "LUT_3D_SIZE 2\n1 1 1\n0 1 1\n1 0 1\n0 0 1\n1 1 0\n0 1 0\n1 0 0\n0 0 0\n";

// The row's folder list and its reveal action are replaced by functions of the fixture, so the
// tests see only tables they wrote themselves and open no file manager.
struct ZaredaLUTRowTest : ZaredaPaletteTest {
    // Only `tables` is given to the row as a folder. A table in `elsewhere` can be reached by its
    // URL alone.
    QTemporaryDir tables, elsewhere;
    QStringList revealed;

    void SetUp() override {
        ZaredaPaletteTest::SetUp();
        write(tables.filePath(QStringLiteral("Warm.cube")));
        // Its title differs from Warm.cube only in case, so the two must stay separate items. The
        // content is the same table text as in the others.
        write(tables.filePath(QStringLiteral("warm.png")));
        write(tables.filePath(QStringLiteral(".hidden.cube")));
        write(tables.filePath(QStringLiteral("Cool.cube")));
        ASSERT_TRUE(QDir(tables.path()).mkdir(QStringLiteral("Film")));
        write(tables.filePath(QStringLiteral("Film/Kodak.cube")));
        write(elsewhere.filePath(QStringLiteral("Mine.cube")));
        // Both functions are static and capture this fixture, so TearDown has to replace them
        // before it is destroyed. They are set before any test adds the filter.
        LUTRow::setLUTFolderProvider([this] { return QStringList{tables.path()}; });
        LUTRow::setRevealer([this](const QString &path) { revealed << path; });
    }
    void TearDown() override {
        LUTRow::setLUTFolderProvider({});
        LUTRow::setRevealer({});
        ZaredaPaletteTest::TearDown();
    }
    // ASSERT_TRUE can only be used in a function that returns void, so a failure ends this helper
    // and not the test that called it.
    static void write(const QString &path) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(kCube);
    }
    LUTRow *lutRow() { return input<LUTRow>(0, QStringLiteral("inputLUTDataBookmarkURL")); }
    QByteArray stored() {
        return row(0)->filter()->valueForKey(QStringLiteral("inputLUTDataBookmarkURL")).toByteArray();
    }
    // Looked up by title on every call and not kept, since the items of the menu can change with
    // the chosen table.
    ns::MenuItem *item(const QString &title) {
        return lutRow()->popUpButton()->popUpMenu()->itemWithTitle(title);
    }
    // The filter stores bookmark data, not a path, so the expected value is built in the same form
    // and compared byte for byte.
    QByteArray bookmark(const QString &path) { return GVBookmarkDataFromURL(QUrl::fromLocalFile(path)); }
};

TEST_F(ZaredaLUTRowTest, TheTablesOfTheFoldersAreListedByName) {
    add(QStringLiteral("GVLUTFilter"));
    ASSERT_TRUE(lutRow());
    QStringList titles;
    for (ns::MenuItem *i : lutRow()->popUpButton()->popUpMenu()->items())
        titles << (i->isSeparatorItem() ? QStringLiteral("-") : i->title());
    // Titles come without their extension, the subfolder is sorted in among the tables, and the
    // hidden file is missing.
    EXPECT_EQ(titles, (QStringList{"Select LUT", "Cool", "Film", "Warm", "warm", "-", "Other…"}));
    ASSERT_TRUE(item(QStringLiteral("Film"))->submenu());
    EXPECT_EQ(item(QStringLiteral("Film"))->submenu()->itemAtIndex(0)->title(), QStringLiteral("Kodak"));
    // With no table chosen the button shows the title of the first item.
    EXPECT_EQ(lutRow()->popUpButton()->title(), QStringLiteral("Select LUT"));
}

TEST_F(ZaredaLUTRowTest, HighlightingPreviewsWithoutUndoAndClosingRestores) {
    add(QStringLiteral("GVLUTFilter"));
    ns::Menu *menu = lutRow()->popUpButton()->popUpMenu();
    // A table is chosen before the menu opens, so there is a definite value for closing to
    // restore.
    lutRow()->assignURLToAttribute(QUrl::fromLocalFile(tables.filePath(QStringLiteral("Cool.cube"))));
    endEvent();
    const QByteArray cool = stored();
    const int steps = undo()->undoCount();
    // The test plays the part of the menu and calls its notifications by hand, in the order open,
    // highlight, close.
    lutRow()->menuWillOpen(menu);
    for (const char *title : {"Warm", "warm"}) {
        lutRow()->menuWillHighlightItem(menu, item(QString::fromUtf8(title)));
        // A preview really writes to the filter's stored value, so undo has to be kept out of it
        // and closing has to put the old value back.
        EXPECT_NE(stored(), cool) << title;
    }
    EXPECT_EQ(stored(), bookmark(tables.filePath(QStringLiteral("warm.png"))));
    // The menu keeps its items while open.
    EXPECT_EQ(lutRow()->menuIsOpen(), 1u);
    lutRow()->menuDidClose(menu);
    endEvent();
    EXPECT_EQ(stored(), cool);
    EXPECT_EQ(undo()->undoCount(), steps);

    // A choice after previews is one step from the table chosen before.
    lutRow()->menuWillOpen(menu);
    lutRow()->menuWillHighlightItem(menu, item(QStringLiteral("warm")));
    lutRow()->menuWillHighlightItem(menu, item(QStringLiteral("Warm")));
    // The menu closes before the chosen item triggers. The choice therefore starts from the
    // restored Cool table, and one undo leads back to Cool and not to a preview.
    lutRow()->menuDidClose(menu);
    item(QStringLiteral("Warm"))->trigger();
    endEvent();
    EXPECT_EQ(stored(), bookmark(tables.filePath(QStringLiteral("Warm.cube"))));
    EXPECT_EQ(undo()->undoCount(), steps + 1);
    EXPECT_EQ(lutRow()->popUpButton()->selectedItem(), item(QStringLiteral("Warm")));
    undo()->undo();
    EXPECT_EQ(stored(), cool);
    EXPECT_EQ(lutRow()->popUpButton()->selectedItem(), item(QStringLiteral("Cool")));
}

TEST_F(ZaredaLUTRowTest, ATableFromElsewhereHasAnItemUntilAnotherIsChosen) {
    add(QStringLiteral("GVLUTFilter"));
    lutRow()->assignURLToAttribute(QUrl::fromLocalFile(elsewhere.filePath(QStringLiteral("Mine.cube"))));
    endEvent();
    // A table from outside the folders is listed under its full file name, with the extension.
    ASSERT_TRUE(item(QStringLiteral("Mine.cube")));
    EXPECT_EQ(lutRow()->popUpButton()->selectedItem(), item(QStringLiteral("Mine.cube")));
    item(QStringLiteral("Cool"))->trigger();
    endEvent();
    EXPECT_FALSE(item(QStringLiteral("Mine.cube")));
    // Something that is no file changes nothing.
    lutRow()->assignURLToAttribute(QStringLiteral("Cool"));
    EXPECT_EQ(stored(), bookmark(tables.filePath(QStringLiteral("Cool.cube"))));
}

TEST_F(ZaredaLUTRowTest, TheRevealButtonShowsTheTableOrTheUsersFolder) {
    add(QStringLiteral("GVLUTFilter"));
    // No table is chosen yet, so the button falls back to the LUTs folder in the application's
    // support folder.
    lutRow()->revealInFinderAction();
    ASSERT_EQ(revealed.size(), 1);
    EXPECT_EQ(revealed[0], KLApplicationSupportSubfolder(QStringLiteral("LUTs")));
    lutRow()->assignURLToAttribute(QUrl::fromLocalFile(tables.filePath(QStringLiteral("Cool.cube"))));
    endEvent();
    lutRow()->revealInFinderAction();
    ASSERT_EQ(revealed.size(), 2);
    // With a table chosen, the file itself is revealed, by its absolute path.
    EXPECT_EQ(revealed[1], QFileInfo(tables.filePath(QStringLiteral("Cool.cube"))).absoluteFilePath());
}

} // namespace
