#pragma once

#include <QTableView>
#include <functional>

// The command bar's result list: a title column and the column "shortcut". A row whose entry would do
// nothing for the bar's responder is drawn in the palette's disabled text colour, in the selected
// row as well, so the greyed commands stay visible while selected. Single selection, never empty once
// made; nothing is editable. Main thread.
class KLABTableView : public QTableView {
    Q_OBJECT
public:
    explicit KLABTableView(QWidget *parent = nullptr);

    // The row that is selected, or -1.
    int selectedRow() const;
    void selectRow(int row);
    // The text colour the row is drawn in.
    QColor textColorForRow(int row) const;
};
