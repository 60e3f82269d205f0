/*
 * Ties one grid swatch to its child view. The colour is kept apart from what the view shows, so a
 * move can blank the view and later restore it, even after the view is gone.
 */
#include "color/GVColorPaletteSwatchViewItem.h"

#include "color/GVColorSwatchView.h"

#include <QUuid>

GVColorPaletteSwatchViewItem::GVColorPaletteSwatchViewItem(QWidget *grid)
    : uniqueID_(QUuid::createUuid().toString(QUuid::WithoutBraces)), view_(new GVColorSwatchView(grid)) {
    view_->setController(this);
    view_->show();
}

GVColorPaletteSwatchViewItem::~GVColorPaletteSwatchViewItem() {
    delete view_.data();
}

void GVColorPaletteSwatchViewItem::applyColor(const cg::Color &color) {
    color_ = color;
    if (view_) view_->setColor(color);
}

void GVColorPaletteSwatchViewItem::setMoving(bool moving) {
    if (view_) view_->setColor(moving ? cg::Color::clear() : color_);
}
