// The outline of the layers list: a table of the rows on screen kept in step with the model one
// insertion or removal at a time, uniform row heights, disclosure triangles for groups, the joined
// selection drawing of runs of rows, and the drop indicator.

#include "window/GVLayersListOutlineView.h"

#include "foundation/GVTheme.h"
#include "layers/GVGroupLayer.h"
#include "ns/Menu.h"
#include "shell/GVUI.h"
#include "window/GVLayersListCellViewController.h"
#include "window/GVLayersListController.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDragMoveEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <algorithm>
#include <set>

namespace {

// The model stores the layer itself as an index's internal pointer, so the cast gives the row's
// key without asking the model. Callers compare the pointer and do not read through it.
const GVLayer *layerKey(const QModelIndex &index) {
    return index.isValid() ? static_cast<const GVLayer *>(index.internalPointer()) : nullptr;
}

} // namespace

GVLayersListOutlineView::GVLayersListOutlineView(QWidget *parent) : QAbstractItemView(parent) {
    setObjectName(QStringLiteral("layersOutline"));
    setFocusPolicy(Qt::NoFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Offsets throughout this view are pixels: verticalOffset() hands out the scroll bar's value
    // as it stands and updateGeometries() sets the range in pixels. Scrolling per item would break
    // both.
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFrameShape(QFrame::NoFrame);
    auto &center = ns::NotificationCenter::defaultCenter();
    // The block holds a guarded pointer, so a notification delivered once the view has gone does
    // nothing.
    QPointer<GVLayersListOutlineView> self(this);
    themeObserver_ =
        ns::ScopedObserver(center, center.addObserverForName(GVUIThemeDidChangeNotification, nullptr,
                                                             [self](const ns::Notification &) {
                                                                 if (self)
                                                                     self->viewDidChangeEffectiveAppearance();
                                                             }));
    GVLayersListCellViewController::registerOutline(this);
}

GVLayersListOutlineView::~GVLayersListOutlineView() {
    // Rows stop redrawing here before the widget goes (the list controller, a child, goes with it).
    GVLayersListCellViewController::unregisterOutline(this);
    // The controller is destroyed later, with the other children. Clearing the pointer makes the
    // `if (controller_)` tests fail from here on, so nothing calls it during the teardown.
    controller_ = nullptr;
}

GVLayersListModel *GVLayersListOutlineView::layersModel() const {
    return qobject_cast<GVLayersListModel *>(model());
}

// Null covers an invalid index, a missing model and a layer that is no group alike. setExpanded()
// and toggleGroupAtRow() use that as their test for whether a row can open.
std::shared_ptr<GVGroupLayer> GVLayersListOutlineView::groupOf(const QModelIndex &index) const {
    auto *m = layersModel();
    auto layer = m ? m->layerForIndex(index) : nullptr;
    return layer ? layer->asGroup() : nullptr;
}

// ---- The table of rows ----

int GVLayersListOutlineView::rowOfLayer(const GVLayer *layer) const {
    if (!layer) return -1;
    // A scan of pointers: a few nanoseconds for a thousand rows, and nothing to keep up to date when
    // rows move.
    for (size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i].layer == layer) return int(i);
    return -1;
}

// Rows hold bare pointers, so the way back to an index goes through indexForListedLayer(), which
// answers none for a layer that has gone. A row outside the table also gives an invalid index;
// indexBelow() relies on this for the last row.
QModelIndex GVLayersListOutlineView::indexForRow(int row) const {
    auto *m = layersModel();
    if (!m || row < 0 || row >= int(rows_.size())) return {};
    return m->indexForListedLayer(rows_[size_t(row)].layer);
}

int GVLayersListOutlineView::rowForIndex(const QModelIndex &index) const {
    // An index of another model must be turned away before layerKey(), since its internal pointer
    // need not be a layer.
    if (!index.isValid() || index.model() != model()) return -1;
    return rowOfLayer(layerKey(index));
}

QModelIndex GVLayersListOutlineView::indexBelow(const QModelIndex &index) const {
    const int row = rowForIndex(index);
    return row < 0 ? QModelIndex() : indexForRow(row + 1);
}

// Adds the row and then, if its group is open, everything below it, so the output is in display
// order. The open state is copied into the row: from then on the table, not the group, says what
// is on screen, and the two must be changed together.
void GVLayersListOutlineView::appendRows(const QModelIndex &index, int depth, std::vector<Row> &out) const {
    if (!index.isValid()) return;
    auto group = groupOf(index);
    const bool open = group && group->isExpanded();
    out.push_back(Row{layerKey(index), depth, open});
    if (open) appendChildRows(index, depth + 1, out);
}

// Calls appendRows() for each child, which calls back here for open groups. Closed groups end the
// descent, so their contents take no place in the table.
void GVLayersListOutlineView::appendChildRows(const QModelIndex &parent, int depth,
                                              std::vector<Row> &out) const {
    QAbstractItemModel *m = model();
    const int count = m ? m->rowCount(parent) : 0;
    for (int i = 0; i < count; ++i)
        appendRows(m->index(i, 0, parent), depth, out);
}

// Finds the table position of a parent's child by walking from `from`, where `counted` children
// are already behind. Rows deeper than `depth` are passed without counting. With depths 0, 1, 2,
// 1, 0, from 1, depth 1 and child 1, the walk passes rows 1 and 2 and stops at 3. A child beyond
// the last gives the position just after the parent's rows, which is where an appended row
// belongs.
int GVLayersListOutlineView::childRowPosition(int from, int depth, int child, int counted) const {
    int position = from;
    const int n = int(rows_.size());
    while (position < n && rows_[size_t(position)].depth >= depth) {
        if (rows_[size_t(position)].depth == depth) {
            if (counted == child) break;
            ++counted;
        }
        ++position;
    }
    return position;
}

// One past the last row inside the given row's group: the first later row that is not deeper, or
// the end of the table. With depths 0, 1, 2, 1, 0, row 0 gives 4; a row with nothing under it
// gives row + 1.
int GVLayersListOutlineView::endOfRows(int row) const {
    const int depth = rows_[size_t(row)].depth;
    int end = row + 1;
    while (end < int(rows_.size()) && rows_[size_t(end)].depth > depth)
        ++end;
    return end;
}

// Tells whether the parent's children have places in the table, and at which depth. The root
// always does, with parentRow −1 so that its first child goes to parentRow + 1 = 0. For a closed
// group on screen the answer is false but parentRow is set, which rowsInserted() uses to redraw
// that row.
bool GVLayersListOutlineView::childRowsShown(const QModelIndex &parent, int &parentRow, int &depth) const {
    parentRow = -1;
    depth = 0;
    if (!parent.isValid()) return true;
    parentRow = rowForIndex(parent);
    if (parentRow < 0 || !rows_[size_t(parentRow)].open) return false;
    depth = rows_[size_t(parentRow)].depth + 1;
    return true;
}

// Needed after every change to the table's length: the scroll range depends on the number of rows,
// and the rows below the change have moved.
void GVLayersListOutlineView::rowsChanged() {
    updateGeometries();
    viewport()->update();
}

void GVLayersListOutlineView::reset() {
    QAbstractItemView::reset();
    rows_.clear();
    // Without a controller the height stays as it was. It is read before the geometry is worked
    // out, as the scroll range is the row count times this height.
    if (controller_) rowHeight_ = controller_->rowHeight();
    appendChildRows(QModelIndex(), 0, rows_);
    dropIndicatorRect_ = {};
    rowsChanged();
}

void GVLayersListOutlineView::rowsInserted(const QModelIndex &parent, int start, int end) {
    int parentRow = -1;
    int depth = 0;
    if (childRowsShown(parent, parentRow, depth)) {
        // The model already has the new children but the table does not, so counting `start` old
        // children in the table gives the place where the first new one goes. Rows of open groups
        // before it are stepped over.
        const int position = childRowPosition(parentRow + 1, depth, start);
        std::vector<Row> added;
        for (int i = start; i <= end; ++i)
            appendRows(model()->index(i, 0, parent), depth, added);
        rows_.insert(rows_.begin() + position, added.begin(), added.end());
        // Equal sizes mean the table was empty before the insertion, so the row height is taken
        // afresh for the first rows.
        if (rows_.size() == added.size() && controller_) rowHeight_ = controller_->rowHeight();
        rowsChanged();
    } else if (parentRow >= 0) {
        // A closed group's triangle may appear.
        viewport()->update(rowRect(parentRow));
    }
    // The base class comes after the table is updated, so whatever it asks about positions is
    // answered with the new rows in place.
    QAbstractItemView::rowsInserted(parent, start, end);
}

void GVLayersListOutlineView::rowsAboutToBeRemoved(const QModelIndex &parent, int start, int end) {
    int parentRow = -1;
    int depth = 0;
    if (childRowsShown(parent, parentRow, depth)) {
        const int first = childRowPosition(parentRow + 1, depth, start);
        // Goes on from `first` with `start` children counted, up to the child after the last one
        // leaving. Rows of open groups inside the removed children lie before that point and go
        // too. Removing child 1 alone from depths 0, 1, 1, 2, 1 under row 0 gives first 2 and last
        // 4.
        const int last = childRowPosition(first, depth, end + 1, start);
        // Rows after the gap move up by its length, and the clicked row moves with them: with rows
        // 2 and 3 going, a clicked row 5 becomes 3.
        if (clickedRow_ >= last)
            clickedRow_ -= last - first;
        else if (clickedRow_ >= first)
            clickedRow_ = first;
        rows_.erase(rows_.begin() + first, rows_.begin() + last);
        rowsChanged();
    }
    // The rows have left the table while the model still holds them, so rowForIndex() answers −1
    // for them during the base class's work.
    QAbstractItemView::rowsAboutToBeRemoved(parent, start, end);
}

// Opens or closes a group in three places that must agree: the group's own flag, the row's open
// flag and the rows below it. The signal comes last, when all three are settled, and only for a
// change. An index that is no group is ignored.
void GVLayersListOutlineView::setExpanded(const QModelIndex &index, bool expand) {
    auto group = groupOf(index);
    if (!group) return;
    const int row = rowForIndex(index);
    if (row < 0) {
        // Not on screen (inside a closed group): the group remembers, its rows show when it does.
        if (group->isExpanded() == expand) return;
        group->setIsExpanded(expand);
    } else {
        Row &r = rows_[size_t(row)];
        // The table is already right, but the group's flag may differ from it, so it is still set.
        // No rows move and no signal is sent.
        if (r.open == expand) {
            group->setIsExpanded(expand);
            return;
        }
        group->setIsExpanded(expand);
        if (expand) {
            // The new rows are gathered apart and inserted in one go. Insertion may move the
            // table's storage, so `r` must not be used after it; the code goes back to rows_[row]
            // instead.
            std::vector<Row> added;
            appendChildRows(index, r.depth + 1, added);
            rows_[size_t(row)].open = true;
            rows_.insert(rows_.begin() + row + 1, added.begin(), added.end());
        } else {
            // The end has to be found before the rows are erased. Closing row 0 with end 4 removes
            // rows 1 to 3, so a clicked row 4 becomes 1, and a clicked row inside the group
            // becomes the group's own.
            const int end = endOfRows(row);
            rows_.erase(rows_.begin() + row + 1, rows_.begin() + end);
            rows_[size_t(row)].open = false;
            if (clickedRow_ >= end)
                clickedRow_ -= end - row - 1;
            else if (clickedRow_ > row)
                clickedRow_ = row;
        }
        rowsChanged();
        // A name being edited further down has to follow its row to the new place.
        updateEditorGeometries();
    }
    if (expand)
        emit expanded(index);
    else
        emit collapsed(index);
}

// For a row on screen the table answers, since it is what the user sees. The group's own flag
// serves for rows hidden inside closed groups.
bool GVLayersListOutlineView::isExpanded(const QModelIndex &index) const {
    const int row = rowForIndex(index);
    if (row >= 0) return rows_[size_t(row)].open;
    auto group = groupOf(index);
    return group && group->isExpanded();
}

void GVLayersListOutlineView::setIndentation(int points) {
    // A negative width counts as 0. The triangle's column is then empty, so no click can fall in
    // it.
    indentation_ = std::max(0, points);
    viewport()->update();
    updateEditorGeometries();
}

bool GVLayersListOutlineView::toggleGroupAtRow(int row) {
    const QModelIndex index = indexForRow(row);
    // This test also guards the next line: a group is found only for a row inside the table. False
    // tells mousePressEvent() that the click was not used and can go on to the row.
    if (!groupOf(index)) return false;
    setExpanded(index, !rows_[size_t(row)].open);
    return true;
}

// ---- Geometry ----

int GVLayersListOutlineView::verticalOffset() const {
    return verticalScrollBar()->value();
}

// In viewport coordinates, across the full width. With 40-pixel rows and the list scrolled by 50,
// row 3 starts at 3 × 40 − 50 = 70. Rows scrolled out get a rectangle outside the viewport, not an
// empty one.
QRect GVLayersListOutlineView::rowRect(int row) const {
    return QRect(0, row * rowHeight_ - verticalOffset(), viewport()->width(), rowHeight_);
}

QRect GVLayersListOutlineView::visualRect(const QModelIndex &index) const {
    const int row = rowForIndex(index);
    if (row < 0) return {};
    // The disclosure column of the row's depth lies to the left of the item.
    const int left = (rows_[size_t(row)].depth + 1) * indentation_;
    const QRect r = rowRect(row);
    return QRect(left, r.top(), std::max(0, r.width() - left), r.height());
}

QModelIndex GVLayersListOutlineView::indexAt(const QPoint &point) const {
    // Integer division rounds towards zero, so at the top of the list a point just above the
    // viewport would otherwise hit row 0.
    if (rowHeight_ <= 0 || point.y() < 0) return {};
    const int row = (point.y() + verticalOffset()) / rowHeight_;
    return indexForRow(row);
}

// Works out a target offset and leaves the limits to the scroll bar, which clamps it to its range.
// With 40-pixel rows, 200 visible and offset 0, making row 10 visible gives 440 − 200 = 240, its
// bottom edge on the lower border; a row already in full view leaves the offset alone.
void GVLayersListOutlineView::scrollTo(const QModelIndex &index, ScrollHint hint) {
    const int row = rowForIndex(index);
    if (row < 0) return;
    const int top = row * rowHeight_;
    const int visible = viewport()->height();
    const int offset = verticalOffset();
    int target = offset;
    switch (hint) {
    case EnsureVisible:
        if (top < offset)
            target = top;
        else if (top + rowHeight_ > offset + visible)
            target = top + rowHeight_ - visible;
        break;
    case PositionAtTop:
        target = top;
        break;
    case PositionAtBottom:
        target = top + rowHeight_ - visible;
        break;
    case PositionAtCenter:
        target = top - (visible - rowHeight_) / 2;
        break;
    }
    verticalScrollBar()->setValue(target);
}

void GVLayersListOutlineView::updateGeometries() {
    const int total = int(rows_.size()) * rowHeight_;
    const int visible = viewport()->height();
    verticalScrollBar()->setSingleStep(std::max(1, rowHeight_ / 2));
    verticalScrollBar()->setPageStep(std::max(1, visible));
    // The range is what does not fit: 30 rows of 40 in a viewport of 500 give 0 to 700. A list
    // that fits gets 0 to 0 and cannot scroll.
    verticalScrollBar()->setRange(0, std::max(0, total - visible));
    horizontalScrollBar()->setRange(0, 0);
    QAbstractItemView::updateGeometries();
}

void GVLayersListOutlineView::scrollContentsBy(int dx, int dy) {
    // Never sideways, whatever the width of the rows. Scrolling the viewport moves the name field
    // being edited with its row.
    Q_UNUSED(dx);
    viewport()->scroll(0, dy);
}

QModelIndex GVLayersListOutlineView::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers) {
    const int count = int(rows_.size());
    if (count == 0) return {};
    // −1 when there is no current row or it lies inside a closed group. Up then starts from the
    // last row and Down from the first; for the other moves the clamp at the end brings the result
    // into the table.
    int row = rowForIndex(currentIndex());
    const int page = std::max(1, viewport()->height() / std::max(1, rowHeight_));
    switch (cursorAction) {
    case MoveUp:
    case MovePrevious:
        row = row < 0 ? count - 1 : row - 1;
        break;
    case MoveDown:
    case MoveNext:
        row = row < 0 ? 0 : row + 1;
        break;
    case MovePageUp:
        row -= page;
        break;
    case MovePageDown:
        row += page;
        break;
    case MoveHome:
        row = 0;
        break;
    case MoveEnd:
        row = count - 1;
        break;
    case MoveLeft:
        if (row >= 0 && rows_[size_t(row)].open) {
            // Closing removes rows below this one only, so `row` still names the same group
            // although `count` was read earlier.
            collapse(indexForRow(row));
        } else if (row >= 0) {
            // To the enclosing group's row.
            const int depth = rows_[size_t(row)].depth;
            // Walks up to the nearest row of smaller depth, which is the enclosing group since a
            // group's row comes before its contents. At depth 0 there is none and the row stays.
            while (row > 0 && rows_[size_t(row)].depth >= depth && depth > 0)
                --row;
        }
        break;
    case MoveRight:
        if (row >= 0) expand(indexForRow(row));
        break;
    }
    // The clamp stops moves at both ends instead of wrapping round: Up on row 0 stays there, and a
    // page down near the end lands on the last row.
    return indexForRow(std::clamp(row, 0, count - 1));
}

void GVLayersListOutlineView::setSelection(const QRect &rect, QItemSelectionModel::SelectionFlags command) {
    if (!selectionModel()) return;
    // A rectangle dragged upwards or to the left comes with its edges swapped; normalized() puts
    // them in order for the loop.
    const QRect r = rect.normalized();
    QItemSelection selection;
    const int count = int(rows_.size());
    if (rowHeight_ > 0 && count > 0) {
        const int top = (r.top() + verticalOffset()) / rowHeight_;
        const int bottom = (r.bottom() + verticalOffset()) / rowHeight_;
        // The bottom is tested in pixels because −5 / 40 is 0: a rectangle wholly above the list
        // would otherwise select row 0. When no row is met the selection is empty but still goes
        // to the selection model, so a clearing command clears.
        if (r.bottom() + verticalOffset() >= 0 && top < count)
            for (int row = std::max(0, top); row <= std::min(bottom, count - 1); ++row) {
                const QModelIndex index = indexForRow(row);
                if (index.isValid()) selection.select(index, index);
            }
    }
    selectionModel()->select(selection, command);
}

QRegion GVLayersListOutlineView::visualRegionForSelection(const QItemSelection &selection) const {
    // A selected run of rows is drawn as one block whose corners depend on its neighbours: the whole
    // visible list is redrawn (a few dozen rows at most).
    return selection.isEmpty() ? QRegion() : QRegion(viewport()->rect());
}

QModelIndexList GVLayersListOutlineView::selectedIndexes() const {
    QModelIndexList indexes = selectionModel() ? selectionModel()->selectedIndexes() : QModelIndexList();
    // In display order (what a drag of several rows carries); rows inside closed groups last.
    std::vector<std::pair<int, QModelIndex>> ordered;
    ordered.reserve(size_t(indexes.size()));
    for (const QModelIndex &index : std::as_const(indexes)) {
        const int row = rowForIndex(index);
        // Rows that are not on screen get the largest int as their key. The stable sort keeps
        // those in the order in which the selection model gave them.
        ordered.emplace_back(row < 0 ? std::numeric_limits<int>::max() : row, index);
    }
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    QModelIndexList result;
    for (const auto &each : ordered)
        result.append(each.second);
    return result;
}

// Ascending and without duplicates. Selected layers inside closed groups have no row and are left
// out, so this can be shorter than selectedIndexes().
std::vector<int> GVLayersListOutlineView::selectedRowIndexes() const {
    std::vector<int> rows;
    if (!selectionModel()) return rows;
    for (const QModelIndex &index : selectionModel()->selectedIndexes())
        if (const int row = rowForIndex(index); row >= 0) rows.push_back(row);
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

int GVLayersListOutlineView::selectedRow() const {
    if (!selectionModel()) return -1;
    const QModelIndex current = selectionModel()->currentIndex();
    // The current row is preferred but must itself be selected, since the current index can stay
    // on a row that has been deselected. Otherwise the lowest selected row on screen answers, or
    // −1.
    if (current.isValid() && selectionModel()->isSelected(current))
        if (const int row = rowForIndex(current); row >= 0) return row;
    const auto rows = selectedRowIndexes();
    return rows.empty() ? -1 : rows.back();
}

void GVLayersListOutlineView::selectRowIndexes(const std::vector<int> &rows, bool extend) {
    if (!selectionModel()) return;
    QItemSelection selection;
    QModelIndex last;
    // The set sorts the rows and drops repeats: {5, 2, 2} selects 2 and 5, and 5 becomes current.
    // Rows outside the table are skipped. An empty list clears the selection unless `extend` is
    // set.
    for (const int row : std::set<int>(rows.begin(), rows.end()))
        if (const QModelIndex index = indexForRow(row); index.isValid()) {
            selection.select(index, index);
            last = index;
        }
    const auto flags = extend ? QItemSelectionModel::Select : QItemSelectionModel::ClearAndSelect;
    selectionModel()->select(selection, flags);
    // NoUpdate moves the current index without touching the selection just made. selectedRow()
    // then answers this row.
    if (last.isValid()) selectionModel()->setCurrentIndex(last, QItemSelectionModel::NoUpdate);
}

void GVLayersListOutlineView::selectAll() {
    if (controller_ && controller_->gvOutlineViewDoCommandBySelector(QStringLiteral("selectAll:"))) return;
    klSuperSelectAll();
}

// Selects the rows in the table, so layers inside closed groups are not included. Modes that allow
// at most one row are left alone.
void GVLayersListOutlineView::klSuperSelectAll() {
    if (!selectionModel() || selectionMode() == NoSelection || selectionMode() == SingleSelection) return;
    QItemSelection selection;
    for (int row = 0; row < numberOfRows(); ++row)
        if (const QModelIndex index = indexForRow(row); index.isValid()) selection.select(index, index);
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

void GVLayersListOutlineView::changeEvent(QEvent *event) {
    QAbstractItemView::changeEvent(event);
    // The application's palette turned to the other appearance: the background set from the theme
    // would otherwise keep the earlier one's colour.
    if (event->type() == QEvent::PaletteChange && KLIsDarkMode() != backgroundForDarkAppearance_)
        viewDidChangeEffectiveAppearance();
}

void GVLayersListOutlineView::viewDidChangeEffectiveAppearance() {
    // Set before setPalette(), which brings a PaletteChange event back to changeEvent(). With the
    // flag already up to date the test there fails and the two do not call each other endlessly.
    backgroundForDarkAppearance_ = KLIsDarkMode();
    QPalette p = palette();
    p.setColor(QPalette::Base, GVUI::currentTheme() ? GVUI::currentTheme()->toolPaletteWidgetBackgroundColor()
                                                    : GVToolPaletteWidgetBackgroundColor());
    // The rows draw their own selection (drawRow): the style's highlight stays invisible.
    p.setColor(QPalette::Highlight, Qt::transparent);
    setPalette(p);
    viewport()->setAutoFillBackground(true);
    if (controller_) controller_->viewDidChangeEffectiveAppearance();
}

QRect GVLayersListOutlineView::frameOfOutlineCellAtRow(int row) const {
    const QModelIndex index = indexForRow(row);
    if (!index.isValid()) return {};
    const QRect item = visualRect(index);
    // The triangle's column, just left of the item: at depth 1 with an indentation of 16 it spans
    // 16 to 31. The inset below takes up to 3 pixels off its left side, or the whole width of a
    // narrower column.
    QRect frame(item.left() - indentation(), item.top(), indentation(), item.height());
    if (!frame.isEmpty() && frame.width() > 0) {
        const int d = std::min(3, frame.width());
        frame.adjust(d, 0, 0, 0);
    }
    return frame;
}

// ---- Mouse ----

void GVLayersListOutlineView::mousePressEvent(QMouseEvent *event) {
    // The press is offered in turn to the triangle, to the row's cell and to the base class. The
    // first to take it ends the handling, so a click used by the triangle or the cell does not
    // reach the base class and its selection handling.
    lastClickCount_ = 1;
    const QPoint point = event->position().toPoint();
    const QModelIndex index = indexAt(point);
    const int row = rowForIndex(index);
    clickedRow_ = row;
    if (index.isValid() && event->button() == Qt::LeftButton) {
        // The disclosure triangle opens and closes a group.
        const int depth = rows_[size_t(row)].depth;
        // The same column that drawBranches() draws in. In a row that is no group,
        // toggleGroupAtRow() answers false and the click goes on.
        if (point.x() >= depth * indentation_ && point.x() < (depth + 1) * indentation_ &&
            toggleGroupAtRow(row))
            return;
        if (controller_) {
            auto layer = controller_->model()->layerForIndex(index);
            auto cell = GVLayersListCellViewController::forLayer(layer);
            const QRect rect = visualRect(index);
            if (cell && cell->mouseDown(point - rect.topLeft(), rect.size(), 1)) return;
        }
    }
    QAbstractItemView::mousePressEvent(event);
}

void GVLayersListOutlineView::mouseDoubleClickEvent(QMouseEvent *event) {
    lastClickCount_ = 2;
    const QPoint point = event->position().toPoint();
    const QModelIndex index = indexAt(point);
    if (index.isValid() && controller_) {
        auto layer = controller_->model()->layerForIndex(index);
        // Looks for an existing cell first, so a double click does not go through forLayer() for a
        // layer that has none yet.
        if (layer && layer->layerListCellViewControllerIfExists()) {
            auto cell = GVLayersListCellViewController::forLayer(layer);
            const QRect rect = visualRect(index);
            const QPoint local = point - rect.topLeft();
            const auto layout = cell->layoutElements(rect.size());
            if (layout.name.contains(local)) {
                edit(index);
                return;
            }
            if (layout.thumbnail.contains(local) ||
                (layout.showsMask && layout.maskThumbnail.contains(local))) {
                cell->thumbnailMouseDown(layout.maskThumbnail.contains(local), 2);
                return;
            }
            // Ends here so that a double click on the eye of a group's row does not also open or
            // close the group below.
            if (layout.eye.contains(local)) return;
        }
    }
    // The row is looked up again after this call, as handling the double click may have changed
    // the table.
    QAbstractItemView::mouseDoubleClickEvent(event);
    // A double click elsewhere on a group's row opens or closes it.
    if (const int row = rowForIndex(index); row >= 0 && event->button() == Qt::LeftButton &&
                                            point.x() >= rows_[size_t(row)].depth * indentation_) {
        // A group without layers is left alone here, whereas a click in its triangle column does
        // toggle it.
        auto *m = model();
        if (m && m->rowCount(index) > 0) toggleGroupAtRow(row);
    }
}

void GVLayersListOutlineView::contextMenuEvent(QContextMenuEvent *event) {
    const QModelIndex index = indexAt(event->pos());
    clickedRow_ = rowForIndex(index);
    // While the menu is open its commands act on the clicked row.
    if (controller_)
        if (ns::Menu *menu = controller_->layerTableMenu()) menu->exec(event->globalPos());
    // From here no row counts as clicked.
    clickedRow_ = -1;
}

// ---- Dragging ----

void GVLayersListOutlineView::dragLeaveEvent(QDragLeaveEvent *event) {
    QAbstractItemView::dragLeaveEvent(event);
    dropIndicatorRect_ = {};
    viewport()->update();
}

void GVLayersListOutlineView::dropEvent(QDropEvent *event) {
    QAbstractItemView::dropEvent(event);
    dropIndicatorRect_ = {};
    viewport()->update();
}

// ---- Drawing ----

void GVLayerListTableRowViewDrawSelection(QPainter &painter, const QRect &rowRect, bool previous, bool next,
                                          bool key) {
    // Inset by a pixel on the left and right. The top and bottom are inset only at the ends of a
    // run, so the blocks of neighbouring selected rows meet without a gap.
    const QRectF r = QRectF(rowRect).adjusted(1, 0, -1, 0);
    auto theme = GVUI::currentTheme();
    const double radius = theme ? theme->miniInfoViewCornerRadius : 5;
    QPainterPath clip;
    if (!previous && !next) {
        clip.addRoundedRect(r.adjusted(0, 1, 0, -1), radius, radius);
    } else if (!previous && next) {
        // Top corners rounded: a rounded rectangle whose lower half is squared off.
        const QRectF top = r.adjusted(0, 1, 0, 0);
        clip.addRoundedRect(top, radius, radius);
        clip.addRect(QRectF(top.left(), top.center().y(), top.width(), top.height() / 2));
    } else if (previous && !next) {
        const QRectF bottom = r.adjusted(0, 0, 0, -1);
        clip.addRoundedRect(bottom, radius, radius);
        clip.addRect(QRectF(bottom.left(), bottom.top(), bottom.width(), bottom.height() / 2));
    } else {
        clip.addRect(r);
    }
    // The squared half overlaps the rounded rectangle. Under the default odd-even rule the overlap
    // would be left unpainted; the winding rule makes the two one shape.
    clip.setFillRule(Qt::WindingFill);
    QColor base = key ? GVControlAccentColor() : GVControlUnsaturatedAccentColor();
    const QColor toward = KLIsDarkMode() ? QColor(Qt::black) : QColor(Qt::white);
    // The key window's accent is blended 68 % towards black or white; the grey of an inactive window
    // only a fifth of the way, which keeps it apart from the list's own colour in both appearances
    // (at 68 % it came out as the dark list's very grey).
    const float f = key ? 0.68f : 0.2f;
    // Each channel moves the fraction `f` of its way to the target: towards white, 0.5 becomes
    // 0.84 for the key window and 0.6 for an inactive one.
    const QColor fill = QColor::fromRgbF(base.redF() + (toward.redF() - base.redF()) * f,
                                         base.greenF() + (toward.greenF() - base.greenF()) * f,
                                         base.blueF() + (toward.blueF() - base.blueF()) * f);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.fillPath(clip.simplified(), fill);
    painter.restore();
}

void GVLayersListOutlineView::paintEvent(QPaintEvent *event) {
    QPainter painter(viewport());
    const int count = int(rows_.size());
    if (count > 0 && rowHeight_ > 0) {
        const QRect area = event->rect();
        // Only rows touching the dirty area are drawn. With offset 50, 40-pixel rows and an area
        // from 0 to 99, these are rows 1 (50 / 40) to 3 (149 / 40).
        const int first = std::max(0, (area.top() + verticalOffset()) / rowHeight_);
        const int last = std::min(count - 1, (area.bottom() + verticalOffset()) / rowHeight_);
        QStyleOptionViewItem option;
        initViewItemOption(&option);
        for (int row = first; row <= last; ++row)
            drawRow(&painter, option, row);
    }
    if (showDropIndicator() && state() == DraggingState && !dropIndicatorRect_.isNull()) {
        QStyleOption opt;
        opt.initFrom(this);
        opt.rect = dropIndicatorRect_;
        style()->drawPrimitive(QStyle::PE_IndicatorItemViewItemDrop, &opt, &painter, this);
    }
}

void GVLayersListOutlineView::drawRow(QPainter *painter, const QStyleOptionViewItem &option, int row) const {
    const QModelIndex index = indexForRow(row);
    if (!index.isValid()) return;
    QStyleOptionViewItem opt = option;
    opt.rect = visualRect(index);
    opt.index = index;
    // The states are cleared for every row first, as the style would draw a highlight or focus
    // frame from them. A selected row gets State_On back below.
    opt.state &= ~(QStyle::State_Selected | QStyle::State_On | QStyle::State_HasFocus);
    auto *selection = selectionModel();
    if (selection && selection->isSelected(index)) {
        // Neighbours are those on screen, whatever their depth, so a selected group and its
        // selected first layer join into one block.
        const bool previous = row > 0 && selection->isSelected(indexForRow(row - 1));
        const bool next = row + 1 < int(rows_.size()) && selection->isSelected(indexForRow(row + 1));
        const bool key = !window() || window()->isActiveWindow() ||
                         QApplication::platformName() == QLatin1String("offscreen");
        GVLayerListTableRowViewDrawSelection(*painter, rowRect(row), previous, next, key);
        // The row's own drawing knows it is selected; the style draws no highlight of its own.
        opt.state |= QStyle::State_On;
    }
    // The strip left of the item is (depth + 1) × indentation wide. It is drawn after the
    // selection block, which spans the full row and would otherwise cover the triangle.
    drawBranches(painter, QRect(0, opt.rect.top(), opt.rect.left(), opt.rect.height()), row);
    if (QAbstractItemDelegate *delegate = itemDelegateForIndex(index)) delegate->paint(painter, opt, index);
}

void GVLayersListOutlineView::drawBranches(QPainter *painter, const QRect &rect, int row) const {
    const QModelIndex index = indexForRow(row);
    if (!model() || !model()->hasChildren(index)) return;
    const int size = 8;
    // The last indentation-wide part of the strip. right() is the last pixel inside the rectangle,
    // hence the + 1: a strip of 32 with an indentation of 16 gives a cell starting at 31 − 16 + 1
    // = 16.
    const QRect cell = QRect(rect.right() - indentation() + 1, rect.top(), indentation(), rect.height());
    const QPointF c(cell.center().x() + 1.5, cell.center().y());
    QPainterPath triangle;
    // Open points down, 8 wide and 4 high; closed points right, 4 wide and 8 high. Both are
    // centred on the same point, so the triangle seems to turn in place.
    if (rows_[size_t(row)].open) {
        triangle.moveTo(c.x() - size / 2.0, c.y() - size / 4.0);
        triangle.lineTo(c.x() + size / 2.0, c.y() - size / 4.0);
        triangle.lineTo(c.x(), c.y() + size / 4.0);
    } else {
        triangle.moveTo(c.x() - size / 4.0, c.y() - size / 2.0);
        triangle.lineTo(c.x() + size / 4.0, c.y());
        triangle.lineTo(c.x() - size / 4.0, c.y() + size / 2.0);
    }
    triangle.closeSubpath();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->fillPath(triangle, KLIsDarkMode() ? QColor(Qt::lightGray) : QColor(Qt::darkGray));
    painter->restore();
}
