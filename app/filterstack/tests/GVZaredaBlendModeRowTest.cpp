// The blend-mode menu row: the tool palette's modes by number, a live preview of each highlighted
// mode without undo, the mode from before back when the menu closes without a choice, and a choice
// as one change.

#include "ZaredaPaletteTestSupport.h"

using namespace filterstacktest;
using namespace zaredatest;

namespace {

using BlendRow = GVZaredaAttributeBlendModePopupViewController;
const QString kMode = QStringLiteral("inputMode");

struct ZaredaBlendModeRowTest : ZaredaPaletteTest {
    void SetUp() override {
        ZaredaPaletteTest::SetUp();
        if (!ci::CIFilter::filterWithName(QStringLiteral("GVTestBlendInput")))
            defineFilter(QStringLiteral("GVTestBlendInput"),
                         {{kMode, QVariantMap{{ci::kCIAttributeClass, QStringLiteral("NSNumber")},
                                              {ci::kCIAttributeDisplayName, QStringLiteral("Mode")},
                                              {ci::kCIAttributeDefault, 0},
                                              {QStringLiteral("GVUsesBlendMenu"), true}}}});
    }
    qint64 stored() { return row(0)->filter()->valueForKey(kMode).toLongLong(); }
    ns::MenuItem *item(BlendRow *r, const QString &title) {
        return r->popUpButton()->popUpMenu()->itemWithTitle(title);
    }
};

} // namespace

TEST_F(ZaredaBlendModeRowTest, HighlightingPreviewsWithoutUndoClosingRestoresAndAChoiceIsOneStep) {
    add(QStringLiteral("GVTestBlendInput"));
    auto *r = input<BlendRow>(0, kMode);
    ASSERT_TRUE(r);
    ns::Menu *menu = r->popUpButton()->popUpMenu();
    ASSERT_TRUE(item(r, QStringLiteral("Screen")));
    EXPECT_EQ(item(r, QStringLiteral("Screen"))->tag(), 2);
    EXPECT_EQ(item(r, QStringLiteral("Linear Burn"))->tag(), 26);
    EXPECT_EQ(r->popUpButton()->selectedItem(), item(r, QStringLiteral("Normal")));
    const int steps = undo()->undoCount();

    // Highlighting shows each mode at once, without a step; Escape (a close without a choice)
    // puts Normal back.
    r->menuWillOpen(menu);
    r->menuWillHighlightItem(menu, item(r, QStringLiteral("Screen")));
    EXPECT_EQ(stored(), 2);
    r->menuWillHighlightItem(menu, item(r, QStringLiteral("Multiply")));
    EXPECT_EQ(stored(), 1);
    r->menuDidClose(menu);
    endEvent();
    EXPECT_EQ(stored(), 0);
    EXPECT_EQ(undo()->undoCount(), steps);

    // A choice after previews: one step from Normal, and Undo brings Normal back.
    r->menuWillOpen(menu);
    r->menuWillHighlightItem(menu, item(r, QStringLiteral("Multiply")));
    r->menuWillHighlightItem(menu, item(r, QStringLiteral("Screen")));
    r->menuDidClose(menu);
    r->popUpButton()->selectItem(item(r, QStringLiteral("Screen")));
    r->optionDidChangeAction();
    endEvent();
    EXPECT_EQ(stored(), 2);
    EXPECT_EQ(undo()->undoCount(), steps + 1);
    undo()->undo();
    endEvent();
    EXPECT_EQ(stored(), 0);
    EXPECT_EQ(r->popUpButton()->selectedItem(), item(r, QStringLiteral("Normal")))
        << "the row follows the undo";
}
