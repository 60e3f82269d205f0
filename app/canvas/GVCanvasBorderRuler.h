#pragma once

#include "canvas/GVEvent.h"
#include "ns/RulerView.h"

#include <QPointF>
#include <QPointer>
#include <QRectF>

class GVCanvas;
class GVDocument;

// The ruler along the canvas's top or left edge: the pixel, inch or centimetre unit at the canvas's
// zoom, the pointer marker, the band of objects being moved, and guides dragged out of it.
class GVCanvasBorderRuler : public ns::RulerView {
public:
    GVCanvasBorderRuler(Orientation orientation, GVCanvas *canvas, QWidget *parent = nullptr);

    // Registers the three units for the zoom scale, the backing scale and the document's resolution
    // (72 without a document) and answers the name of the unit in force ("rulerUnitsTag").
    static QString registerUnits(double scale, double retinaScale, const GVDocument *document, double dpi);
    static QString pixelsUnitName() { return QStringLiteral("Pixels"); }
    static QString inchesUnitName(const GVDocument *document, double dpi);
    static QString centimetersUnitName(const GVDocument *document, double dpi);

    GVCanvas *canvas() const { return canvas_; }
    bool isFlipped() const override;
    double requiredThickness() const override { return ruleThickness() + originalPreVFloatSpacingWidth_; }
    void setClientView(QWidget *) override {}

    // A press: with Control the units menu; otherwise a drag makes a guide (Shift: the other
    // orientation) that then follows the mouse; a click makes none.
    void mouseDown(const GVEventPtr &event);
    void updateLocationWithEvent(const GVEventPtr &event);
    void updateLocation() { updateLocationWithEvent(nullptr); }
    void setMovingObjectsBounds(const QRectF &rect);
    QRectF movingObjectsBounds() const { return movingObjectsBounds_; }
    QRectF drawMovingBounds() const { return drawMovingBounds_; }
    bool suppressMouseLocation() const { return suppressMouseLocation_; }
    void setSuppressMouseLocation(bool flag) { suppressMouseLocation_ = flag; }
    double originalPreVFloatSpacingWidth() const { return originalPreVFloatSpacingWidth_; }
    void setFloatsRightABit(double width);
    QPointF markerPoint() const { return markerPoint_; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void drawHashMarksAndLabelsInRect(QPainter &painter, const QRectF &rect) override;

private:
    void showUnitsMenu(QPoint globalPosition);

    QPointer<GVCanvas> canvas_;
    QPointF markerPoint_;
    bool suppressMouseLocation_ = false;
    double originalPreVFloatSpacingWidth_ = 0;
    QRectF movingObjectsBounds_;
    QRectF drawMovingBounds_;
};
