#pragma once

#include "cg/Context.h"

#include <QColor>
#include <QRectF>
#include <QWidget>
#include <vector>

// Fills the union of the rectangles (user space) with the context's fill colour and blend mode, the
// pixels equal to those of one path of them, in vertical strips cut at whole pixels so that the
// rasteriser never meets hundreds of edges on one row. Answers the number of fills made.
int GVFillRectsInStrips(cg::Context &context, const std::vector<QRectF> &rects);

// The document's grid drawn into the overlay, as lines or as dots. Rectangles are in surface pixels
// (y up); the offsets move the grid's origin (the canvas passes the zoomed canvas height + 1 as the y
// offset when rows count from the top edge). A spacing below 1 counts as 1.
void GVDrawGridWithSettingsInRect(cg::Context &context, const QColor &color, int blendMode, bool dots,
                                  float spacing, double xOffset, double yOffset, float scale,
                                  double retinaScale, const QRectF &rect);
// Lines one pixel wide every spacing × scale pixels; none when that step is below 2. Answers the
// number of line rectangles filled.
int GVDrawGridWithSettingsInRect2(cg::Context &context, const QColor &color, int blendMode, float spacing,
                                  double xOffset, double yOffset, float scale, const QRectF &rect);
// Squares of 2 × dotSize pixels at every crossing; none when the step is below 4 dot sizes. Answers
// the number of dots filled.
int GVDrawDottedGridGridWithSettingsInRect(cg::Context &context, const QColor &color, float spacing,
                                           double xOffset, double yOffset, float scale, double dotSize,
                                           const QRectF &rect);

// The panel that hangs at the top centre of the canvas area and shows one controller's view.
class GVCanvasNotchView : public QWidget {
    Q_OBJECT
public:
    explicit GVCanvasNotchView(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// The rounded, shadowed plate behind controls floating over the canvas.
class GVCanvasControlBackgroundView : public QWidget {
    Q_OBJECT
public:
    explicit GVCanvasControlBackgroundView(QWidget *parent = nullptr);
    void setDefaults();
    bool shouldDraw() const { return shouldDraw_; }
    void setShouldDraw(bool flag);
    double drawOpacity() const { return drawOpacity_; }
    void setDrawOpacity(double opacity);
    double cornerRadius() const { return cornerRadius_; }
    void setCornerRadius(double radius);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool shouldDraw_ = true;
    double drawOpacity_ = 1;
    double cornerRadius_ = 6;
};
