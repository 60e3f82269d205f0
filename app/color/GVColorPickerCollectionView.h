#pragma once

#include "color/GVColorSwatchFlowLayout.h"

#include <QAbstractAnimation>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <vector>

class GVColorPaletteSwatchViewItem;
class GVColorPickerController;

// The grid of saved swatches of the picker: its items laid out by a GVColorSwatchFlowLayout. A click
// selects a swatch (the picker takes its colour), a double click also closes the picker, a drag moves
// a swatch inside the grid or carries its colour out, colours dropped between swatches are added
// there (the swatches after the drop position slide aside while a drag hovers), and the context menu
// deletes one. The list itself belongs to the picker controller. Main thread.
class GVColorPickerCollectionView : public QWidget {
    Q_OBJECT
public:
    explicit GVColorPickerCollectionView(GVColorPickerController *controller, QWidget *parent = nullptr);
    ~GVColorPickerCollectionView() override;

    GVColorSwatchFlowLayout &layout() { return layout_; }
    // Rebuilds the items from the controller's swatches.
    void reloadData();
    int numberOfItems() const { return int(items_.size()); }
    GVColorPaletteSwatchViewItem *itemAtIndex(int index) const;
    int selectedIndex() const { return selected_; }
    // Selects without changing the picker's colour (-1: none).
    void selectItemAtIndex(int index);
    // Opening and closing the drop gap slide the items to their new places over 0.2 s (a gap asked
    // for while one slides starts from where the items are); without `animate` they jump there.
    void openDropGapAtIndex(long index, bool animate = true);
    void closeDropGap(bool animate = true);
    // Places the items by the layout at once (a running slide stops).
    void relayout();
    // The slide running now, or none.
    QAbstractAnimation *gapAnimation() const { return gapAnimation_; }
    static constexpr int GapAnimationMilliseconds = 200;

    QSize sizeHint() const override;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void animateToLayout();
    void stopGapAnimation();

    QPointer<GVColorPickerController> controller_;
    QPointer<QAbstractAnimation> gapAnimation_;
    GVColorSwatchFlowLayout layout_;
    std::vector<std::unique_ptr<GVColorPaletteSwatchViewItem>> items_;
    int selected_ = -1;
    int pressedIndex_ = -1;
    QPoint pressPoint_;
};
