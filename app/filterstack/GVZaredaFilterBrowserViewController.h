#pragma once

#include "foundation/KLActionIndex.h"
#include "ns/Popover.h"
#include "ns/TextField.h"
#include "ns/ViewController.h"

#include <QLabel>
#include <QList>
#include <QListWidget>
#include <QPair>
#include <QPointer>
#include <QPushButton>
#include <QString>
#include <functional>
#include <memory>

class GVLayer;
class GVZaredaFilter;
class GVZaredaViewController;
class QLabel;
class QListWidget;
class QPushButton;
namespace ns {
class Popover;
}

// The table of offered filters: category title → (image-filter name, menu title) pairs. The plug-in
// manager installs its table; until one is installed the browser offers none.
using GVZaredaOfferedFilterTable = QList<QPair<QString, QList<QPair<QString, QString>>>>;

// The add-filter browser: the popover of the filter palette's add button. Two columns, categories
// then filters, become one column of results while a search is active; the selected filter is
// previewed on the layer for which the browser was opened and added at the top of its chain.
// Main thread.
class GVZaredaFilterBrowserViewController : public ns::ViewController, public ns::TextFieldDelegate {
    Q_OBJECT
public:
    // The source of the offered-filter table (installed by the plug-in manager; tests install a fake).
    using OfferedFilterTableProvider = std::function<GVZaredaOfferedFilterTable()>;
    static void setOfferedFilterTableProvider(OfferedFilterTableProvider provider);
    static bool hasOfferedFilterTableProvider();
    static GVZaredaOfferedFilterTable offeredFilterTable();

    // A new browser for the palette (its opening layer is the one previewed and changed).
    static std::unique_ptr<GVZaredaFilterBrowserViewController>
    zaredaFilterBrowserForMVC(GVZaredaViewController *palette);
    ~GVZaredaFilterBrowserViewController() override;

    GVZaredaViewController *zaredaViewController() const { return zaredaViewController_; }
    ns::Popover *containingPopover() const { return containingPopover_; }
    void setContainingPopover(ns::Popover *popover) { containingPopover_ = popover; }

    struct FilterRecord {
        QString name;
        QString filterName;
    };
    struct CategoryRecord {
        QString name;
        QList<FilterRecord> filters;
    };
    const QList<CategoryRecord> &browserFilterList() const { return browserFilterList_; }
    // The found entries; none while no search is active.
    bool isSearching() const { return searching_; }
    const QList<KLActionIndexEntry> &filterResults() const { return filterResults_; }

    QListWidget *categoryColumn() const { return categoryColumn_; }
    QListWidget *filterColumn() const { return filterColumn_; }
    ns::TextField *filterSearchField() const { return filterSearchField_; }
    QPushButton *filterBrowserOKButton() const { return okButton_; }
    QPushButton *filterBrowserCancelButton() const { return cancelButton_; }
    QLabel *filterBrowserDescription() const { return description_; }
    // How often the filter column's scroll bars were flashed (a category chosen, no filter yet).
    int scrollerFlashCount() const { return scrollerFlashCount_; }
    // The column with the keyboard's attention: 1 when the filter column has a selection, else 0.
    int selectedColumn() const;

    void loadFilterList();
    // A new filter with the canvas defaults for the selection; none when nothing makes one.
    std::shared_ptr<GVZaredaFilter> filterForSelectedBrowserIndex() const;
    Q_INVOKABLE void browserAction(QObject *sender = nullptr);
    Q_INVOKABLE void browserDoubleAction(QObject *sender = nullptr);
    Q_INVOKABLE void addSelectedFilterAction(QObject *sender = nullptr);
    Q_INVOKABLE void closeNewFilterSheetAction(QObject *sender = nullptr);
    Q_INVOKABLE void cancelOperation(QObject *sender = nullptr);
    Q_INVOKABLE void searchForTermAction(QObject *sender = nullptr);
    void clearSearchResults();
    void clearFilterBrowserDescription();
    void setFilterBrowserDescriptionText(const QString &text);
    // Selects a row of a column as a click would (without running browserAction).
    void selectRow(int column, int row);

    // ---- ns::TextFieldDelegate (keys typed in the search field) ----
    bool control(ns::TextField *control, QLineEdit *textView, const QString &doCommandBySelector) override;
    using ns::TextFieldDelegate::control;

protected:
    void loadView() override;
    // Left and Right in the search field move between the columns (the field has no commands of
    // its own for them).
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit GVZaredaFilterBrowserViewController(GVZaredaViewController *palette);
    std::shared_ptr<GVLayer> openingLayer() const;
    void removePreview();
    void reloadColumnZero();
    void reloadFilterColumn();
    void flashFilterScrollers();

    QPointer<GVZaredaViewController> zaredaViewController_;
    QPointer<ns::Popover> containingPopover_;
    std::unique_ptr<KLActionIndex> filterIndex_;
    QList<CategoryRecord> browserFilterList_;
    QList<KLActionIndexEntry> filterResults_;
    bool searching_ = false;
    int scrollerFlashCount_ = 0;
    QPointer<QListWidget> categoryColumn_;
    QPointer<QListWidget> filterColumn_;
    QPointer<ns::TextField> filterSearchField_;
    QPointer<QPushButton> okButton_;
    QPointer<QPushButton> cancelButton_;
    QPointer<QLabel> description_;
};
