#pragma once

#include "cg/Color.h"

#include <QWidget>

class GVColorPaletteSwatchViewItem;

// One swatch of the grid: white, a black triangle over the lower-left half, then the colour, so that
// a translucent colour shows over half white and half black; a border of the colour blended half
// with black (light grey without a colour), width 1, corner radius 3. Presses go to the grid.
class GVColorSwatchView : public QWidget {
    Q_OBJECT
public:
    explicit GVColorSwatchView(QWidget *parent = nullptr);

    cg::Color color() const { return color_; }
    void setColor(const cg::Color &color);
    GVColorPaletteSwatchViewItem *controller() const { return controller_; }
    void setController(GVColorPaletteSwatchViewItem *item) { controller_ = item; }
    // The border colour of the current colour.
    QColor borderColor() const;

    // Draws a swatch of the colour into the rectangle (nothing without a colour but the border).
    static void drawSwatch(QPainter &painter, const QRectF &rect, const cg::Color &color);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    cg::Color color_;
    GVColorPaletteSwatchViewItem *controller_ = nullptr;
};
