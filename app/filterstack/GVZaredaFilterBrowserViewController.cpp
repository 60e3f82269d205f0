// The add-filter browser: the offered filters by category, a search over their names, descriptions
// and tags, a live preview of the selected filter on the opening layer, and adding it at row 0.

#include "filterstack/GVZaredaFilterBrowserViewController.h"
#include "filterstack/GVZaredaFilter.h"
#include "filterstack/GVZaredaViewController.h"

#include "ci/CIFilter.h"
#include "document/GVDocument.h"
#include "foundation/KLLocalizedString.h"
#include "layers/GVLayer.h"
#include "ns/Popover.h"

#include <QCollator>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QSet>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// Holding the provider in a function-local static means it is constructed on first use, so it can
// be installed during another file's static initialisation. An empty function stands for "none
// installed".
GVZaredaFilterBrowserViewController::OfferedFilterTableProvider &tableProvider() {
    static GVZaredaFilterBrowserViewController::OfferedFilterTableProvider provider;
    return provider;
}

// Strict "less than" in the sense `std::stable_sort` needs: titles that compare equal, such as
// "Blur" and "blur", are not less either way and so keep their table order. The collator is built
// once and shared by the category and filter sorts.
bool localisedLess(const QString &a, const QString &b) {
    static const QCollator collator = [] {
        QCollator c;
        c.setCaseSensitivity(Qt::CaseInsensitive);
        return c;
    }();
    return collator.compare(a, b) < 0;
}

// Makes a throwaway filter just to read its attributes. A name the registry does not know gives an
// empty string, which `loadFilterList` takes as "no description".
QString descriptionForFilterName(const QString &name) {
    ci::CIFilterPtr filter = ci::CIFilter::filterWithName(name);
    return filter ? filter->attributes().value(ci::kCIAttributeDescription).toString() : QString();
}

} // namespace

void GVZaredaFilterBrowserViewController::setOfferedFilterTableProvider(OfferedFilterTableProvider provider) {
    tableProvider() = std::move(provider);
}

bool GVZaredaFilterBrowserViewController::hasOfferedFilterTableProvider() {
    return bool(tableProvider());
}

// The provider is asked anew on each call and nothing is cached here, so a table installed later
// shows up at the next `loadFilterList`.
GVZaredaOfferedFilterTable GVZaredaFilterBrowserViewController::offeredFilterTable() {
    return tableProvider() ? tableProvider()() : GVZaredaOfferedFilterTable();
}

std::unique_ptr<GVZaredaFilterBrowserViewController>
GVZaredaFilterBrowserViewController::zaredaFilterBrowserForMVC(GVZaredaViewController *palette) {
    // The constructor is private, which rules out `std::make_unique`; hence the plain `new` inside
    // this static member.
    std::unique_ptr<GVZaredaFilterBrowserViewController> browser(
        new GVZaredaFilterBrowserViewController(palette));
    browser->view();
    return browser;
}

GVZaredaFilterBrowserViewController::GVZaredaFilterBrowserViewController(GVZaredaViewController *palette)
    : zaredaViewController_(palette) {}

// The view may outlive the controller when it sits inside another widget, so the field must first
// stop pointing at this object as its delegate. The view is deleted here only while it has no
// parent, because a Qt parent deletes its children itself. `isViewLoaded()` is tested before
// `view()` so that destruction does not ask for a view that was never loaded.
GVZaredaFilterBrowserViewController::~GVZaredaFilterBrowserViewController() {
    if (filterSearchField_) filterSearchField_->setDelegate(nullptr);
    if (QWidget *v = isViewLoaded() ? view() : nullptr; v && !v->parent()) delete v;
}

void GVZaredaFilterBrowserViewController::loadView() {
    auto *root = new QWidget;
    root->setMinimumSize(440, 320);
    auto *column = new QVBoxLayout(root);
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(8);

    filterSearchField_ = new ns::TextField(root);
    filterSearchField_->setPlaceholderString(KLLocalizedString("Search"));
    filterSearchField_->setClearButtonEnabled(true);
    // Two routes bring keys here: the delegate receives editing commands in `control`, while the
    // event filter catches plain Left and Right and turns them into the same kind of command.
    filterSearchField_->setDelegate(this);
    filterSearchField_->installEventFilter(this);
    column->addWidget(filterSearchField_);

    auto *columns = new QHBoxLayout;
    columns->setSpacing(1);
    categoryColumn_ = new QListWidget(root);
    filterColumn_ = new QListWidget(root);
    for (QListWidget *list : {categoryColumn_.data(), filterColumn_.data()}) {
        list->setSelectionMode(QAbstractItemView::SingleSelection);
        list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        columns->addWidget(list, 1);
    }
    column->addLayout(columns, 1);

    description_ = new QLabel(root);
    description_->setWordWrap(false);
    column->addWidget(description_);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    cancelButton_ = new QPushButton(KLLocalizedString("Cancel"), root);
    okButton_ = new QPushButton(KLLocalizedString("Add"), root);
    okButton_->setDefault(true);
    buttons->addWidget(cancelButton_);
    buttons->addWidget(okButton_);
    column->addLayout(buttons);
    setView(root);

    // The list has to be loaded before column zero is filled, since that column is a row-by-row
    // image of `browserFilterList_`.
    loadFilterList();
    reloadColumnZero();
    clearFilterBrowserDescription();
    okButton_->setEnabled(false);

    // `itemClicked` comes from the mouse only, not from `setCurrentRow`. Code that moves the
    // selection through `selectRow` therefore has to call `browserAction` itself. The filter
    // column is refilled first, so the action sees the new category with no filter chosen.
    connect(categoryColumn_, &QListWidget::itemClicked, this, [this] {
        if (!searching_) reloadFilterColumn();
        browserAction();
    });
    connect(filterColumn_, &QListWidget::itemClicked, this, [this] { browserAction(); });
    // Column zero holds filters only while searching; otherwise it holds categories, and a double
    // click on one has nothing to add.
    connect(categoryColumn_, &QListWidget::itemDoubleClicked, this, [this] {
        if (searching_) browserDoubleAction();
    });
    connect(filterColumn_, &QListWidget::itemDoubleClicked, this, [this] { browserDoubleAction(); });
    connect(filterSearchField_, &QLineEdit::textChanged, this, [this] { searchForTermAction(); });
    connect(okButton_, &QPushButton::clicked, this, [this] { addSelectedFilterAction(); });
    connect(cancelButton_, &QPushButton::clicked, this, [this] { closeNewFilterSheetAction(); });
}

// Builds the browsing list and the search index in one pass, so both offer the same filters under
// the same titles. Both are started afresh, which makes a repeated call replace the old content
// instead of adding to it.
void GVZaredaFilterBrowserViewController::loadFilterList() {
    filterIndex_ = std::make_unique<KLActionIndex>();
    filterIndex_->setupIndex();
    browserFilterList_.clear();
    // Shared by all categories: a filter offered in two of them is kept only in the one that sorts
    // first, and is indexed once.
    QSet<QString> listed;
    GVZaredaOfferedFilterTable table = offeredFilterTable();
    std::stable_sort(table.begin(), table.end(),
                     [](const auto &a, const auto &b) { return localisedLess(a.first, b.first); });
    // `pairs` is a reference into the local copy of the table, so sorting it in place does not
    // touch the provider's data.
    for (auto &[category, pairs] : table) {
        CategoryRecord record{category, {}};
        std::stable_sort(pairs.begin(), pairs.end(),
                         [](const auto &a, const auto &b) { return localisedLess(a.second, b.second); });
        for (const auto &[filterName, menuTitle] : pairs) {
            if (listed.contains(filterName)) continue;
            listed.insert(filterName);
            QString display = menuTitle;
            // Drops the one-character ellipsis of a menu title: "Blur…" is listed and indexed as
            // "Blur".
            if (display.endsWith(QChar(0x2026))) display.chop(1);
            record.filters.append({display, filterName});
            QString term = display;
            const QString description = descriptionForFilterName(filterName);
            if (!description.isEmpty()) {
                term = QStringLiteral("%1 : %2").arg(display, description);
                // Adds the British spelling to the searchable text only, so that typing "colour"
                // also finds a filter described with "color". The title shown stays as it is.
                if (term.contains(QLatin1String("color"), Qt::CaseInsensitive))
                    term += QStringLiteral(" colour");
                if (term.contains(QLatin1String("gray"), Qt::CaseInsensitive))
                    term += QStringLiteral(" grey");
            }
            // A name the registry cannot make is still listed and indexed by its title; it merely
            // has no tags to add.
            if (ci::CIFilterPtr filter = ci::CIFilter::filterWithName(filterName)) {
                const QStringList tags =
                    filter->attributes().value(QStringLiteral("GVFilterTags")).toStringList();
                if (!tags.isEmpty()) term += tags.join(QLatin1Char(','));
            }
            // The filter name travels with the entry as its represented object, from which
            // `filterForSelectedBrowserIndex` recreates the filter when a result is selected.
            filterIndex_->addSearchString(term, display, filterName);
        }
        // Appended even if all its filters were already listed elsewhere, so row n of the category
        // column remains element n of `browserFilterList_`.
        browserFilterList_.append(record);
    }
}

// Fills column zero from the results or from the categories, in list order, because the row number
// is later used as the index into that same list. Refilling drops the selection in both columns,
// so callers must set `searching_` and `filterResults_` beforehand and refresh the description and
// the Add button afterwards.
void GVZaredaFilterBrowserViewController::reloadColumnZero() {
    if (!categoryColumn_) return;
    categoryColumn_->clear();
    if (searching_) {
        for (const KLActionIndexEntry &entry : filterResults_)
            categoryColumn_->addItem(entry.title);
        filterColumn_->clear();
        filterColumn_->hide();
    } else {
        for (const CategoryRecord &record : browserFilterList_)
            categoryColumn_->addItem(record.name);
        filterColumn_->clear();
        filterColumn_->show();
    }
}

void GVZaredaFilterBrowserViewController::reloadFilterColumn() {
    if (!filterColumn_) return;
    filterColumn_->clear();
    const int category = categoryColumn_->currentRow();
    // The column stays empty during a search or without a current category; Qt reports a missing
    // current row as -1.
    if (searching_ || category < 0 || category >= browserFilterList_.size()) return;
    for (const FilterRecord &record : browserFilterList_[category].filters)
        filterColumn_->addItem(record.name);
}

int GVZaredaFilterBrowserViewController::selectedColumn() const {
    if (!searching_ && filterColumn_ && !filterColumn_->selectedItems().isEmpty()) return 1;
    return 0;
}

void GVZaredaFilterBrowserViewController::selectRow(int column, int row) {
    QListWidget *list = column == 0 ? categoryColumn_.data() : filterColumn_.data();
    if (!list) return;
    // A row outside the list clears the selection. This also covers asking for row 0 of an empty
    // column. The current row is reset as well, since in Qt it is separate from the selection and
    // would otherwise linger.
    if (row < 0 || row >= list->count()) {
        list->clearSelection();
        list->setCurrentRow(-1);
    } else {
        list->setCurrentRow(row);
    }
    if (column == 0 && !searching_) reloadFilterColumn();
}

// Makes a new filter on each call, so two calls for the same row give separate objects. The row is
// checked against the list it indexes, and a selection is required besides a current row, because
// a current row can remain after its selection was cleared.
std::shared_ptr<GVZaredaFilter> GVZaredaFilterBrowserViewController::filterForSelectedBrowserIndex() const {
    QString name;
    if (searching_) {
        const int row = categoryColumn_ && !categoryColumn_->selectedItems().isEmpty()
                            ? categoryColumn_->currentRow()
                            : -1;
        if (row < 0 || row >= filterResults_.size()) return nullptr;
        name = filterResults_[row].representedObject.toString();
    } else {
        const int category = categoryColumn_ ? categoryColumn_->currentRow() : -1;
        const int row =
            filterColumn_ && !filterColumn_->selectedItems().isEmpty() ? filterColumn_->currentRow() : -1;
        if (category < 0 || category >= browserFilterList_.size() || row < 0 ||
            row >= browserFilterList_[category].filters.size())
            return nullptr;
        name = browserFilterList_[category].filters[row].filterName;
    }
    std::shared_ptr<GVZaredaFilter> filter = GVZaredaFilter::imageFilterWithName(name);
    // The palette's defaults go on after the filter's own, which `imageFilterWithName` has already
    // set.
    if (filter && zaredaViewController_) zaredaViewController_->applyZaredaDefaultsToFilter(*filter);
    return filter;
}

std::shared_ptr<GVLayer> GVZaredaFilterBrowserViewController::openingLayer() const {
    return zaredaViewController_ ? zaredaViewController_->openingLayerForFilterBrowser() : nullptr;
}

void GVZaredaFilterBrowserViewController::removePreview() {
    // Redraws only if a preview was really set, so calling this repeatedly costs nothing.
    if (auto layer = openingLayer(); layer && layer->zaredaPreviewFilter()) {
        layer->setZaredaPreviewFilter(nullptr);
        layer->setNeedsDisplayInCanvas();
    }
}

// Brings the Add button, the preview and the description in line with the selection. With a filter
// selected, the opening layer is selected in its document and shows the filter as a preview;
// otherwise the preview is taken away and the prompt returns.
void GVZaredaFilterBrowserViewController::browserAction(QObject *) {
    std::shared_ptr<GVZaredaFilter> filter = filterForSelectedBrowserIndex();
    if (okButton_) okButton_->setEnabled(bool(filter));
    auto layer = openingLayer();
    if (filter) {
        if (layer)
            if (auto document = std::dynamic_pointer_cast<GVDocument>(layer->document()))
                document->selectLayer(layer);
        if (layer) {
            layer->setZaredaPreviewFilter(filter);
            layer->setNeedsDisplayInCanvas();
        }
        setFilterBrowserDescriptionText(descriptionForFilterName(filter->name()));
        return;
    }
    removePreview();
    clearFilterBrowserDescription();
    // A category is chosen but no filter yet, so the eye is led to the next column.
    if (selectedColumn() == 0 && !searching_ && categoryColumn_ &&
        !categoryColumn_->selectedItems().isEmpty())
        flashFilterScrollers();
}

void GVZaredaFilterBrowserViewController::flashFilterScrollers() {
    ++scrollerFlashCount_;
    if (!filterColumn_) return;
    // Shows the column's scroll bar for a moment, so that the eye goes to the filter column.
    QPointer<QListWidget> list = filterColumn_;
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Passing the list as context cancels the timer if the list is destroyed before the 700 ms are
    // over.
    QTimer::singleShot(700, list, [list] {
        if (list) list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    });
}

void GVZaredaFilterBrowserViewController::browserDoubleAction(QObject *sender) {
    addSelectedFilterAction(sender);
}

void GVZaredaFilterBrowserViewController::addSelectedFilterAction(QObject *) {
    auto layer = openingLayer();
    std::shared_ptr<GVZaredaFilter> filter;
    // The previewed object itself is added when there is one, so the chain receives exactly what
    // was on show. It must be fetched before `removePreview`, which takes it off the layer; the
    // local shared pointer keeps it alive.
    if (layer) filter = std::dynamic_pointer_cast<GVZaredaFilter>(layer->zaredaPreviewFilter());
    if (!filter) filter = filterForSelectedBrowserIndex();
    removePreview();
    // With nothing to add, the browser stays open.
    if (!filter) return;
    if (layer) {
        if (auto document = std::dynamic_pointer_cast<GVDocument>(layer->document()))
            document->selectLayer(layer);
        layer->setShowStyleChain(true);
        // The layer refuses a locked layer that stays locked; the palette still reloads and the
        // browser still closes.
        layer->insertStyleChainFilter(filter, 0);
    }
    if (zaredaViewController_) zaredaViewController_->reloadStyleChain();
    closeNewFilterSheetAction();
}

void GVZaredaFilterBrowserViewController::closeNewFilterSheetAction(QObject *) {
    removePreview();
    QPointer<ns::Popover> popover = containingPopover_;
    // The member is emptied before `close()`, so a second call, even one made while the popover is
    // closing, finds nothing left to close.
    containingPopover_ = nullptr;
    if (popover) popover->close();
}

void GVZaredaFilterBrowserViewController::cancelOperation(QObject *) {
    auto layer = zaredaViewController_ ? zaredaViewController_->workingLayer() : nullptr;
    if (layer) {
        layer->setZaredaPreviewFilter(nullptr);
        layer->setNeedsDisplayInCanvas();
    }
}

// Runs on each change of the text. Text that is empty after trimming ends the search and brings
// the categories back. The reload drops the selection, so the preview, the description and the Add
// button are reset with it.
void GVZaredaFilterBrowserViewController::searchForTermAction(QObject *) {
    filterResults_.clear();
    searching_ = false;
    const QString text = filterSearchField_ ? filterSearchField_->text().trimmed() : QString();
    if (!text.isEmpty() && filterIndex_) {
        // The text reaches the index as a bound parameter; the index escapes its wildcards.
        filterResults_ = filterIndex_->actionsForTerm(text);
        searching_ = true;
    }
    reloadColumnZero();
    removePreview();
    clearFilterBrowserDescription();
    if (okButton_) okButton_->setEnabled(false);
}

void GVZaredaFilterBrowserViewController::clearSearchResults() {
    filterResults_.clear();
    searching_ = false;
    if (filterSearchField_) {
        // Without the blocker, clearing the field would emit `textChanged` and run
        // `searchForTermAction` in the middle of this reset.
        const QSignalBlocker block(filterSearchField_);
        filterSearchField_->clear();
    }
    clearFilterBrowserDescription();
    reloadColumnZero();
    if (okButton_) okButton_->setEnabled(false);
}

void GVZaredaFilterBrowserViewController::clearFilterBrowserDescription() {
    if (!description_) return;
    description_->setText(KLLocalizedString("Select a filter from the list above."));
    description_->setAlignment(Qt::AlignCenter);
    // Disabling the label draws the prompt greyed, which sets it apart from a real description.
    description_->setEnabled(false);
    description_->setToolTip(QString());
}

void GVZaredaFilterBrowserViewController::setFilterBrowserDescriptionText(const QString &text) {
    if (!description_) return;
    description_->setText(text);
    // The label does not wrap, so a long description may be cut off; the tooltip carries the full
    // text.
    description_->setToolTip(text);
    description_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    description_->setEnabled(true);
}

bool GVZaredaFilterBrowserViewController::eventFilter(QObject *watched, QEvent *event) {
    // The event's type first: the filter also sees the events the field sends while it is being
    // destroyed, when reading it through its text-field pointer would name an object that no longer is
    // one.
    if (event->type() == QEvent::KeyPress && watched == filterSearchField_.data()) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Qt can report arrow keys with the keypad modifier, on macOS for instance, so that flag
        // is ignored. Arrows with Shift, Control or the like pass on to the field for editing its
        // text.
        const bool plain = (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
        if (plain && key->key() == Qt::Key_Left)
            return control(filterSearchField_, filterSearchField_, QStringLiteral("moveLeft:"));
        if (plain && key->key() == Qt::Key_Right)
            return control(filterSearchField_, filterSearchField_, QStringLiteral("moveRight:"));
    }
    return ns::ViewController::eventFilter(watched, event);
}

// Returning true marks the command as handled here; false leaves it to the field. Selection
// commands end in `browserAction`, so moving by keyboard updates the preview just as a click does.
bool GVZaredaFilterBrowserViewController::control(ns::TextField *, QLineEdit *, const QString &command) {
    if (command == QLatin1String("moveDown:") || command == QLatin1String("moveUp:")) {
        const int column = selectedColumn();
        QListWidget *list = column == 0 ? categoryColumn_.data() : filterColumn_.data();
        if (!list) return true;
        const bool none = list->selectedItems().isEmpty();
        // Starting from -1, Down without a selection lands on row 0. During a search, Up without a
        // selection starts from the number of results: with 5 of them it lands on row 4, the last.
        int row = none ? -1 : list->currentRow();
        if (command == QLatin1String("moveDown:"))
            ++row;
        else
            row = (none ? int(filterResults_.size()) : row) - 1;
        // Stops at the ends instead of wrapping: in a list of 3, Down from row 2 gives 3, which is
        // rejected, and the selection stays put.
        if (row >= 0 && row < list->count()) selectRow(column, row);
        browserAction();
        return true;
    }
    if (command == QLatin1String("moveRight:")) {
        // During a search there is no second column to move to, yet the command still counts as
        // handled.
        if (selectedColumn() != 1 && !searching_) {
            selectRow(1, 0);
            browserAction();
        }
        return true;
    }
    if (command == QLatin1String("moveLeft:")) {
        if (selectedColumn() != 0 && filterColumn_) {
            // Clearing only the filter column leaves the category current, so its filters remain
            // listed and Right can go back to them.
            filterColumn_->clearSelection();
            filterColumn_->setCurrentRow(-1);
            browserAction();
        }
        return true;
    }
    if (command == QLatin1String("insertNewline:")) {
        addSelectedFilterAction();
        return true;
    }
    if (command == QLatin1String("cancelOperation:")) {
        // Works in two steps: the first cancel empties a search field that holds text, and the
        // next one closes the browser.
        if (filterSearchField_ && !filterSearchField_->text().isEmpty())
            clearSearchResults();
        else
            closeNewFilterSheetAction();
        return true;
    }
    return false;
}
