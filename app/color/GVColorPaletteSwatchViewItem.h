#pragma once

#include "cg/Color.h"

#include <QPointer>
#include <QString>

class GVColorSwatchView;
class QWidget;

// The grid's item of one swatch: its colour, an identifier of its own (two items are equal when
// their identifiers are) and its view.
class GVColorPaletteSwatchViewItem {
public:
    explicit GVColorPaletteSwatchViewItem(QWidget *grid);
    ~GVColorPaletteSwatchViewItem();

    cg::Color color() const { return color_; }
    QString uniqueID() const { return uniqueID_; }
    GVColorSwatchView *view() const { return view_; }
    // Stores the colour (none for an index outside the list) and shows it.
    void applyColor(const cg::Color &color);
    // A swatch being moved shows clear until it lands.
    void setMoving(bool moving);

    bool operator==(const GVColorPaletteSwatchViewItem &other) const { return uniqueID_ == other.uniqueID_; }

private:
    cg::Color color_;
    QString uniqueID_;
    QPointer<GVColorSwatchView> view_;
};
