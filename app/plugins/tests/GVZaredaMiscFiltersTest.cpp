// "Custom Filter" and "Histogram" sit in the "Misc" category: the Filter menu and the add-filter
// browser offer them there (and nothing else of that category, which holds the program's own helper
// filters), and adding them shows their editors.

#include "filterstack/tests/ZaredaPaletteTestSupport.h"

#include "filterstack/GVZaredaConvolutionViewController.h"
#include "filterstack/GVZaredaFilterBrowserViewController.h"
#include "ns/Popover.h"
#include "plugins/GVPluginManager.h"

#include <QListWidget>

using namespace filterstacktest;
using namespace zaredatest;

TEST_F(ZaredaPaletteTest, CustomFilterAndHistogramAreOfferedUnderMiscAndShowTheirEditors) {
    const auto table = GVPluginManager::filterCategoryTable();
    QStringList misc, everywhere;
    for (const auto &[title, entries] : table)
        for (const auto &[name, menuTitle] : entries) {
            everywhere << name;
            if (title == QLatin1String("Misc")) misc << menuTitle;
        }
    EXPECT_EQ(misc, (QStringList{QStringLiteral("Custom Filter…"), QStringLiteral("Histogram…")}));
    // The category's helper filters stay out.
    EXPECT_FALSE(everywhere.contains(QStringLiteral("GVMTranslateFilter")));
    EXPECT_FALSE(everywhere.contains(QStringLiteral("GVMRecompositeLayerFilter")));

    // The browser, with the Filter menu's table, lists the category and its two filters.
    GVZaredaFilterBrowserViewController::setOfferedFilterTableProvider(&GVPluginManager::filterCategoryTable);
    palette->showAddNewFilterBrowser();
    endEvent();
    ASSERT_TRUE(palette->bvc());
    QListWidget *categories = palette->bvc()->categoryColumn();
    const QList<QListWidgetItem *> found = categories->findItems(QStringLiteral("Misc"), Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1);
    palette->bvc()->selectRow(0, categories->row(found.first()));
    endEvent();
    QStringList listed;
    for (int i = 0; i < palette->bvc()->filterColumn()->count(); ++i)
        listed << palette->bvc()->filterColumn()->item(i)->text();
    EXPECT_TRUE(listed.contains(QStringLiteral("Custom Filter"))) << listed.join(", ").toStdString();
    EXPECT_TRUE(listed.contains(QStringLiteral("Histogram"))) << listed.join(", ").toStdString();
    if (palette->addFilterPopover()) palette->addFilterPopover()->close();
    endEvent();

    add(QStringLiteral("GVConvolutionFilter"));
    EXPECT_TRUE(dynamic_cast<GVZaredaConvolutionViewController *>(row(0)));
    add(QStringLiteral("GVHistogramZaredaFilter"));
    ASSERT_TRUE(row(0));
    EXPECT_TRUE(row(0)->controllerForKey(QStringLiteral("gvhistogram")));
}
