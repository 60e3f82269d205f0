#include "shell/KLABTableView.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QStyledItemDelegate>

namespace {

// The row's own text colour (the model's foreground), in the selected row too.
class KLABRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        const QVariant foreground = index.data(Qt::ForegroundRole);
        if (foreground.canConvert<QColor>()) {
            const QColor color = foreground.value<QColor>();
            option->palette.setColor(QPalette::Text, color);
            option->palette.setColor(QPalette::HighlightedText, color);
        }
    }
};

} // namespace

KLABTableView::KLABTableView(QWidget *parent) : QTableView(parent) {
    setObjectName(QStringLiteral("KLABTableView"));
    setItemDelegate(new KLABRowDelegate(this));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFocusPolicy(Qt::NoFocus);
    setShowGrid(false);
    setWordWrap(false);
    horizontalHeader()->hide();
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(22);
    horizontalHeader()->setStretchLastSection(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

int KLABTableView::selectedRow() const {
    if (!selectionModel()) return -1;
    const QModelIndexList rows = selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void KLABTableView::selectRow(int row) {
    QTableView::selectRow(row);
}

QColor KLABTableView::textColorForRow(int row) const {
    if (!model()) return {};
    const QVariant color = model()->index(row, 0).data(Qt::ForegroundRole);
    return color.value<QColor>();
}
