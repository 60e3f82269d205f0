// The add-filter browser over a fake table of offered filters: the two columns, the search over
// names, descriptions and initials, the keys of the search field, the preview on the opening layer
// and adding at row 0.

#include "ZaredaPaletteTestSupport.h"

#include "ci/CIColor.h"
#include "filterstack/GVZaredaFilterBrowserViewController.h"
#include "ns/Popover.h"
#include "window/GVToolPaletteController.h"

#include <QListWidget>

using namespace filterstacktest;
using namespace zaredatest;

namespace {

// Registers a filter with an image input, a description and optional colour inputs.
void defineDescribedFilter(const QString &name, const QString &description, bool colours = false) {
    QVariantMap attributes{
        {ci::kCIAttributeFilterName, name},
        {ci::kCIAttributeFilterDisplayName, name},
        {ci::kCIAttributeDescription, description},
        {ci::kCIInputImageKey, QVariantMap{{ci::kCIAttributeClass, QStringLiteral("CIImage")}}}};
    // A QVariantMap sorts its keys, so the order of the inputs is kept in this separate list.
    QStringList keys{ci::kCIInputImageKey};
    if (colours)
        for (const QString &key : {QStringLiteral("inputColor0"), QStringLiteral("inputColor1")}) {
            keys << key;
            // The default is a middle gray, so a tool colour that reaches the filter can be told
            // from an untouched input.
            attributes[key] =
                QVariantMap{{ci::kCIAttributeClass, QStringLiteral("CIColor")},
                            {ci::kCIAttributeDefault, QVariant::fromValue(ci::CIColor(0.5, 0.5, 0.5, 1))}};
        }
    // The factory runs after this function has returned, so it captures the attributes and keys by
    // value. Each call makes a new filter.
    ci::CIFilter::registerFilterName(
        name, [attributes, keys] { return std::make_shared<InputsFilter>(attributes, keys); });
}

struct ZaredaBrowserTest : ZaredaPaletteTest {
    // Belongs to the palette. It is fetched again whenever a test calls showAddNewFilterBrowser(),
    // so that it refers to the browser now open.
    GVZaredaFilterBrowserViewController *browser = nullptr;

    void SetUp() override {
        // The base class sets up the palette and the layer first. The filters and the table must
        // then be in place before the browser opens at the end, because it lists what the table
        // offers.
        ZaredaPaletteTest::SetUp();
        defineDescribedFilter(QStringLiteral("GVTestTint"), QStringLiteral("Tints the Color of the image."));
        defineDescribedFilter(QStringLiteral("GVTestMono"), QStringLiteral("Makes the image gray."));
        defineDescribedFilter(QStringLiteral("GVTestDuotone"), QStringLiteral("Two colours."), true);
        // Categories are given out of order; one filter is offered twice and one category is empty.
        GVZaredaFilterBrowserViewController::setOfferedFilterTableProvider([] {
            return GVZaredaOfferedFilterTable{
                {QStringLiteral("Stylize"),
                 {{QStringLiteral("GVTestDuotone"), QStringLiteral("Duotone…")},
                  {QStringLiteral("CIGaussianBlur"), QStringLiteral("Gaussian Blur…")}}},
                {QStringLiteral("color"),
                 {{QStringLiteral("GVTestTint"), QStringLiteral("Tint…")},
                  {QStringLiteral("GVTestMono"), QStringLiteral("Mono…")}}},
                {QStringLiteral("Empty"), {}},
                {QStringLiteral("Blur"),
                 {{QStringLiteral("CIGaussianBlur"), QStringLiteral("Gaussian Blur…")}}},
            };
        });
        palette->showAddNewFilterBrowser();
        browser = palette->bvc();
        ASSERT_TRUE(browser);
    }
    void TearDown() override {
        // The provider is static and would otherwise offer this table to other tests in the
        // process.
        GVZaredaFilterBrowserViewController::setOfferedFilterTableProvider({});
        ZaredaPaletteTest::TearDown();
    }
    void search(const QString &text) { browser->filterSearchField()->setText(text); }
    // Sends a key command of the search field under its selector name, such as "moveUp:", and
    // returns whether the browser handled it. The search field stands in for both the control and
    // its text editor.
    bool command(const QString &name) {
        return browser->control(browser->filterSearchField(), browser->filterSearchField(), name);
    }
    QStringList titles(QListWidget *list) {
        QStringList out;
        for (int i = 0; i < list->count(); ++i)
            out << list->item(i)->text();
        return out;
    }
    // Returns an empty name when the layer has no preview filter, since the cast of a null pointer
    // gives null. Tests use this to see that a preview was taken away.
    QString previewName() {
        auto preview = layer->zaredaPreviewFilter();
        auto *filter = dynamic_cast<GVZaredaFilter *>(preview.get());
        return filter ? filter->name() : QString();
    }
};

TEST_F(ZaredaBrowserTest, CategoriesAreSortedAndAFilterOfferedTwiceIsListedUnderTheFirst) {
    // "color" stands between "Blur" and "Empty", so case is ignored in sorting. A plain comparison
    // of character codes would put it last.
    EXPECT_EQ(titles(browser->categoryColumn()),
              (QStringList{QStringLiteral("Blur"), QStringLiteral("color"), QStringLiteral("Empty"),
                           QStringLiteral("Stylize")}));
    ASSERT_EQ(browser->browserFilterList().size(), 4);
    // The table gives Stylize first and Blur last, yet Blur keeps the Gaussian blur. Repeated
    // filters are therefore dropped after the categories are sorted, not in table order.
    EXPECT_EQ(browser->browserFilterList()[0].filters.size(), 1);
    // Stylize keeps only the filter not listed before; titles lose their ellipsis and are sorted.
    ASSERT_EQ(browser->browserFilterList()[3].filters.size(), 1);
    EXPECT_EQ(browser->browserFilterList()[3].filters[0].name, QStringLiteral("Duotone"));
    // The arguments are the column and then the row, so this picks "color" among the categories
    // and fills the second column with its filters.
    browser->selectRow(0, 1);
    EXPECT_EQ(titles(browser->filterColumn()), (QStringList{QStringLiteral("Mono"), QStringLiteral("Tint")}));
}

TEST_F(ZaredaBrowserTest, SearchFindsInitialsAndBritishSpellingsOfTheDescription) {
    struct Case {
        const char *text;
        const char *found;
    };
    // "GB" matches the initials of Gaussian Blur. "colour" has to find "Color" in the description
    // of Tint, and "grey" has to find "gray" in that of Mono. "gray" checks that the spelling used
    // in the description still works.
    const Case cases[] = {{"GB", "Gaussian Blur"}, {"colour", "Tint"}, {"grey", "Mono"}, {"gray", "Mono"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        search(QString::fromUtf8(c.text));
        ASSERT_TRUE(browser->isSearching());
        // Results replace the categories in the first column. The test looks for one title and not
        // for an exact list, because "colour" also occurs in the description of Duotone.
        EXPECT_TRUE(titles(browser->categoryColumn()).contains(QString::fromUtf8(c.found)));
        EXPECT_TRUE(browser->filterColumn()->isHidden());
    }
    // An empty (blank) search shows the two columns again.
    search(QStringLiteral("  "));
    EXPECT_FALSE(browser->isSearching());
    EXPECT_EQ(browser->categoryColumn()->count(), 4);
}

TEST_F(ZaredaBrowserTest, UpWithASearchAndNoSelectionPreviewsTheLastResult) {
    search(QStringLiteral("i"));
    const auto results = browser->filterResults();
    // With a single result, the first and the last would be the same and the test would prove
    // nothing.
    ASSERT_GE(results.size(), 2);
    EXPECT_TRUE(command(QStringLiteral("moveUp:")));
    EXPECT_EQ(browser->categoryColumn()->currentRow(), results.size() - 1);
    // A result's representedObject is the filter's registered name and not its displayed title, so
    // it can be compared with the previewed filter directly.
    EXPECT_EQ(previewName(), results.last().representedObject.toString());
    EXPECT_TRUE(browser->filterBrowserOKButton()->isEnabled());
    // The preview is not part of the chain.
    EXPECT_TRUE(layer->styleChain().empty());
}

TEST_F(ZaredaBrowserTest, EscapeClearsTheSearchThenClosesAndRemovesThePreview) {
    ns::Popover *popover = palette->addFilterPopover();
    ASSERT_TRUE(popover && popover->isShown());
    search(QStringLiteral("Tint"));
    // With nothing selected, Down takes the first result, and selecting it puts the preview on the
    // layer.
    EXPECT_TRUE(command(QStringLiteral("moveDown:")));
    EXPECT_EQ(previewName(), QStringLiteral("GVTestTint"));
    EXPECT_TRUE(command(QStringLiteral("cancelOperation:")));
    EXPECT_FALSE(browser->isSearching());
    EXPECT_TRUE(browser->filterSearchField()->text().isEmpty());
    EXPECT_FALSE(browser->filterColumn()->isHidden());
    EXPECT_TRUE(popover->isShown());
    EXPECT_TRUE(command(QStringLiteral("cancelOperation:")));
    // Closing hides the popover without deleting it, so the pointer taken at the start can still
    // be asked.
    EXPECT_FALSE(popover->isShown());
    EXPECT_TRUE(previewName().isEmpty());
    EXPECT_TRUE(layer->styleChain().empty());
}

TEST_F(ZaredaBrowserTest, ACategoryWithoutAFilterDisablesAddAndFlashesTheFilterColumn) {
    // Row 2 is the category "Empty", which has no filters to select.
    browser->selectRow(0, 2);
    // selectRow() only sets the selection. The action is what a click would send, and it updates
    // the button, the description and the preview.
    browser->browserAction();
    EXPECT_FALSE(browser->filterBrowserOKButton()->isEnabled());
    EXPECT_EQ(browser->scrollerFlashCount(), 1);
    EXPECT_TRUE(previewName().isEmpty());
    EXPECT_EQ(browser->filterBrowserDescription()->text(),
              QStringLiteral("Select a filter from the list above."));
    // Return without a filter does nothing and the popover stays open.
    EXPECT_TRUE(command(QStringLiteral("insertNewline:")));
    EXPECT_TRUE(palette->addFilterPopover()->isShown());
    EXPECT_TRUE(layer->styleChain().empty());
    // Right selects the first filter of the category, Left goes back to the categories.
    browser->selectRow(0, 1);
    // The filters of "color" are sorted as Mono, Tint, so the first one is Mono although the table
    // lists Tint first.
    EXPECT_TRUE(command(QStringLiteral("moveRight:")));
    EXPECT_EQ(previewName(), QStringLiteral("GVTestMono"));
    EXPECT_EQ(browser->filterBrowserDescription()->text(), QStringLiteral("Makes the image gray."));
    EXPECT_TRUE(command(QStringLiteral("moveLeft:")));
    EXPECT_EQ(browser->selectedColumn(), 0);
    // With the selection back on a category no filter is chosen, so the preview has to go.
    EXPECT_TRUE(previewName().isEmpty());
}

TEST_F(ZaredaBrowserTest, ReturnAndDoubleClickAddAtRowZeroAndClose) {
    // With one filter already in the chain, row 0 and the end are different places, so the checks
    // below can tell inserting from appending.
    add(QStringLiteral("CIColorInvert"));
    palette->showAddNewFilterBrowser();
    browser = palette->bvc();
    browser->selectRow(0, 0);
    browser->selectRow(1, 0);
    browser->browserAction();
    // Counted while the preview is already showing, so the difference is the adding alone, which
    // must be one step.
    const int steps = undo()->undoCount();
    EXPECT_TRUE(command(QStringLiteral("insertNewline:")));
    endEvent();
    ASSERT_EQ(layer->styleChain().size(), 2u);
    EXPECT_EQ(row(0)->filter()->name(), QStringLiteral("CIGaussianBlur"));
    EXPECT_EQ(undo()->undoCount(), steps + 1);
    EXPECT_FALSE(palette->addFilterPopover()->isShown());
    EXPECT_TRUE(previewName().isEmpty());

    palette->showAddNewFilterBrowser();
    browser = palette->bvc();
    search(QStringLiteral("Mono"));
    // During a search the first column holds the results, so row 0 of column 0 is the filter Mono
    // itself and not a category.
    browser->selectRow(0, 0);
    browser->browserDoubleAction();
    endEvent();
    ASSERT_EQ(layer->styleChain().size(), 3u);
    EXPECT_EQ(row(0)->filter()->name(), QStringLiteral("GVTestMono"));
    EXPECT_FALSE(palette->addFilterPopover()->isShown());
}

TEST_F(ZaredaBrowserTest, ALockedLayerGetsNothingAndTheBrowserStillCloses) {
    search(QStringLiteral("Tint"));
    command(QStringLiteral("moveDown:"));
    // The layer is locked only after the preview is on it, so the lock meets the adding and not
    // the preview.
    layer->setLocked(true);
    command(QStringLiteral("insertNewline:"));
    endEvent();
    EXPECT_TRUE(layer->styleChain().empty());
    EXPECT_FALSE(palette->addFilterPopover()->isShown());
    EXPECT_TRUE(previewName().isEmpty());
    layer->setLocked(false);
}

TEST_F(ZaredaBrowserTest, TheToolColoursReachThePreviewAndTheAddedFilter) {
    cg::Color front = cg::Color::fromQColor(Qt::red), back = cg::Color::fromQColor(Qt::blue);
    // The source captures front and back by reference, so assigning to them later changes what the
    // palette reads.
    palette->setToolColorSource([&](bool isFront) { return isFront ? front : back; });
    search(QStringLiteral("Duotone"));
    command(QStringLiteral("moveDown:"));
    auto preview = std::dynamic_pointer_cast<GVZaredaFilter>(layer->zaredaPreviewFilter());
    ASSERT_TRUE(preview);
    auto colour = [&](const QString &key) { return preview->valueForKey(key).value<ci::CIColor>(); };
    // The input's default is 0.5, so a red of 1 can only have come from the front colour.
    EXPECT_NEAR(colour(QStringLiteral("inputColor0")).red(), 1, 1e-3);
    EXPECT_NEAR(colour(QStringLiteral("inputColor1")).blue(), 1, 1e-3);
    // A new front colour changes "inputColor0" only; a new back colour "inputColor1" only.
    front = cg::Color::fromQColor(Qt::green);
    // Assigning to front tells nobody. The notification is what makes the palette read the source
    // again and update the preview.
    ns::NotificationCenter::defaultCenter().postNotificationName(GVStrokeColorDidChangeNotification, nullptr);
    EXPECT_NEAR(colour(QStringLiteral("inputColor0")).green(), 1, 1e-3);
    EXPECT_NEAR(colour(QStringLiteral("inputColor1")).blue(), 1, 1e-3);
    command(QStringLiteral("insertNewline:"));
    endEvent();
    ASSERT_EQ(layer->styleChain().size(), 1u);
    // The added filter is the previewed one, with the colour it got meanwhile.
    EXPECT_EQ(layer->styleChain().front().get(), preview.get());
}

} // namespace
