#pragma once

#include "ns/NotificationCenter.h"

#include <QAbstractItemView>
#include <memory>
#include <vector>

class GVGroupLayer;
class GVLayer;
class GVLayersListController;
class GVLayersListModel;

// The outline of the layers list: rows 40 points high (30 without a document), 10 points of
// indentation per level, several rows selectable, never scrolled sideways, never holding keyboard
// focus itself (its rows' name fields do). A double click on a name edits it; Select All goes to the
// canvas. It draws the selection of a run of rows as one rounded block.
//
// The outline keeps its own table of the rows on screen (each a layer and its depth, open groups'
// rows below them) and opens and closes groups through their `isExpanded`, so that it needs no
// persistent index per open group: a row inserted or removed changes the table at one place, and
// its cost does not grow with the number of layers or open groups. Every row has the same height,
// so a row's place is its row number times the height. It lists a GVLayersListModel.
class GVLayersListOutlineView : public QAbstractItemView {
    Q_OBJECT
public:
    explicit GVLayersListOutlineView(QWidget *parent = nullptr);
    ~GVLayersListOutlineView() override;

    GVLayersListController *listController() const { return controller_; }
    void setListController(GVLayersListController *controller) { controller_ = controller; }
    int lastClickCount() const { return lastClickCount_; }
    // The clicked row (the row of the last mouse-down or context click); -1 when none.
    int clickedRow() const { return clickedRow_; }
    void setClickedRow(int row) { clickedRow_ = row; }
    bool isEditing() const { return state() == QAbstractItemView::EditingState; }

    // Rows in display order (open groups' rows below them), as the outline's row indexes count.
    int numberOfRows() const { return int(rows_.size()); }
    QModelIndex indexForRow(int row) const;
    // The row showing the index; -1 when it shows none (inside a closed group, or no index).
    int rowForIndex(const QModelIndex &index) const;
    std::vector<int> selectedRowIndexes() const;
    // The row selected last; -1 when none.
    int selectedRow() const;
    void selectRowIndexes(const std::vector<int> &rows, bool extend);
    QModelIndex indexAbove(const QModelIndex &index) const { return indexForRow(rowForIndex(index) - 1); }
    QModelIndex indexBelow(const QModelIndex &index) const;

    // Groups open and close here; the group keeps the state (`isExpanded`), so that it is saved with
    // the document and a group's rows open again when the group is listed again.
    void expand(const QModelIndex &index) { setExpanded(index, true); }
    void collapse(const QModelIndex &index) { setExpanded(index, false); }
    void setExpanded(const QModelIndex &index, bool expanded);
    bool isExpanded(const QModelIndex &index) const;
    int indentation() const { return indentation_; }
    void setIndentation(int points);
    int rowHeight() const { return rowHeight_; }

    // Select All goes to the canvas through the controller; klSuperSelectAll selects every row.
    void selectAll() override;
    void klSuperSelectAll();
    // Follows the theme's palette background and tells the controller; also when the palette changes
    // to the other appearance.
    void viewDidChangeEffectiveAppearance();

    // The frame of the row's disclosure triangle, moved 3 points right (and narrowed as much).
    QRect frameOfOutlineCellAtRow(int row) const;

    void reset() override;
    QRect visualRect(const QModelIndex &index) const override;
    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;
    QModelIndex indexAt(const QPoint &point) const override;

signals:
    void expanded(const QModelIndex &index);
    void collapsed(const QModelIndex &index);

protected:
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    int horizontalOffset() const override { return 0; }
    int verticalOffset() const override;
    bool isIndexHidden(const QModelIndex &) const override { return false; }
    void setSelection(const QRect &rect, QItemSelectionModel::SelectionFlags command) override;
    QRegion visualRegionForSelection(const QItemSelection &selection) const override;
    QModelIndexList selectedIndexes() const override;
    void rowsInserted(const QModelIndex &parent, int start, int end) override;
    void rowsAboutToBeRemoved(const QModelIndex &parent, int start, int end) override;
    void updateGeometries() override;
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void startDrag(Qt::DropActions supportedActions) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    struct Row {
        // The row's layer: a key into the model only, never followed here.
        const GVLayer *layer = nullptr;
        int depth = 0;
        // A group row whose rows are shown below it.
        bool open = false;
    };

    GVLayersListModel *layersModel() const;
    std::shared_ptr<GVGroupLayer> groupOf(const QModelIndex &index) const;
    int rowOfLayer(const GVLayer *layer) const;
    // The index's row and the index's children's rows (and theirs, in open groups), in display order.
    void appendRows(const QModelIndex &index, int depth, std::vector<Row> &out) const;
    void appendChildRows(const QModelIndex &parent, int depth, std::vector<Row> &out) const;
    // Where the rows of a parent's child number `child` begin: a walk from `from` (the first row
    // below the parent) over the rows at `depth` and deeper, counting the parent's children from
    // `counted`. The end of the parent's rows when it has fewer children.
    int childRowPosition(int from, int depth, int child, int counted = 0) const;
    // One past the last row of the row's group (the row itself for a layer).
    int endOfRows(int row) const;
    // The table's row of a parent index (-1 for the root) and its children's depth; false when the
    // parent's children are not on screen.
    bool childRowsShown(const QModelIndex &parent, int &parentRow, int &depth) const;
    QRect rowRect(int row) const;
    void drawRow(QPainter *painter, const QStyleOptionViewItem &option, int row) const;
    void drawBranches(QPainter *painter, const QRect &rect, int row) const;
    void rowsChanged();
    bool toggleGroupAtRow(int row);

    GVLayersListController *controller_ = nullptr;
    std::vector<Row> rows_;
    int indentation_ = 20;
    int rowHeight_ = 40;
    int lastClickCount_ = 0;
    int clickedRow_ = -1;
    QRect dropIndicatorRect_;
    ns::ScopedObserver themeObserver_;
    // The appearance the background was last chosen for: dark or light.
    bool backgroundForDarkAppearance_ = false;
};

// Draws a selected row's background (the selection of a run of rows joins into one rounded block):
// `previous` and `next` say whether the neighbouring rows are selected. Exposed for the row view's
// tests.
void GVLayerListTableRowViewDrawSelection(QPainter &painter, const QRect &rowRect, bool previous, bool next,
                                          bool key);
