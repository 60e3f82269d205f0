/*
 * Turns ruler state into screen marks and ruler presses into guides or unit changes. Setters and
 * pointer updates store a rectangle or marker position and request repaints, and the drawing
 * override later paints from those fields over the base ruler's marks. Left presses are wrapped as
 * canvas events and passed to mouseDown, while context menu events go straight to the units menu.
 * The chosen unit is held through GVDocument's static setting, so it isn't kept per ruler.
 */
#include "canvas/GVCanvasBorderRuler.h"

#include "canvas/GVCanvas.h"
#include "canvas/GVCanvasGuideMove.h"
#include "document/GVCanvasGuide.h"
#include "document/GVDocument.h"
#include "foundation/GVUnits.h"
#include "ns/EventTracker.h"
#include "ns/NotificationCenter.h"
#include "ns/UserDefaults.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>

GVCanvasBorderRuler::GVCanvasBorderRuler(Orientation orientation, GVCanvas *canvas, QWidget *parent)
    : ns::RulerView(orientation, parent), canvas_(canvas) {}

// The name carries the document's address and the resolution, so documents, or one document at two
// resolutions, don't share a registered unit.
QString GVCanvasBorderRuler::inchesUnitName(const GVDocument *document, double dpi) {
    return QString::asprintf("Inches-%p-%f(dpi)", static_cast<const void *>(document), dpi);
}

QString GVCanvasBorderRuler::centimetersUnitName(const GVDocument *document, double dpi) {
    return QString::asprintf("Centimeters-%p-%f(dpi)", static_cast<const void *>(document), dpi);
}

QString GVCanvasBorderRuler::registerUnits(double s, double r, const GVDocument *document, double d) {
    // A zero or negative backing scale counts as 1, which keeps the divisions below finite.
    if (r <= 0) r = 1;
    registerUnit(pixelsUnitName(), QStringLiteral("px"), s / r, {s < 2 ? 10.0f : 5.0f}, {0.01f});
    registerUnit(inchesUnitName(document, d), QStringLiteral("in"), s * d / r, {2.0f}, {0.5f});
    // At 72 dpi, zoom 2 and backing scale 2, a centimetre comes to 72 / 2.54 * 2 / 2, about 28.35,
    // and an inch to 72.
    registerUnit(centimetersUnitName(document, d), QStringLiteral("cm"), d / 2.54 * s / r, {2.0f},
                 {0.5f, 0.2f});
    switch (GVDocument::rulerUnit()) {
    case 2:
        return centimetersUnitName(document, d);
    case 1:
        return inchesUnitName(document, d);
    default:
        return pixelsUnitName();
    }
}

bool GVCanvasBorderRuler::isFlipped() const {
    return orientation() == Vertical &&
           ns::UserDefaults::standardUserDefaults().boolForKey(QStringLiteral("flippedYAxisPenPosition"));
}

void GVCanvasBorderRuler::setFloatsRightABit(double width) {
    if (orientation() == Vertical) originalPreVFloatSpacingWidth_ = width;
}

void GVCanvasBorderRuler::mousePressEvent(QMouseEvent *qevent) {
    qevent->accept();
    if (qevent->button() != Qt::LeftButton) return;
    mouseDown(std::make_shared<GVEvent>(ns::Event::fromQt(qevent, this)));
}

void GVCanvasBorderRuler::contextMenuEvent(QContextMenuEvent *event) {
    showUnitsMenu(event->globalPos());
}

void GVCanvasBorderRuler::showUnitsMenu(QPoint globalPosition) {
    QMenu menu;
    const qint64 current = GVDocument::rulerUnit();
    const char *names[] = {"Pixels", "Inches", "Centimeters"};
    for (int tag = 0; tag < 3; ++tag) {
        QAction *item = menu.addAction(QString::fromLatin1(names[tag]));
        item->setCheckable(true);
        // The tag is the value stored as the ruler unit, so the order of the names must match the
        // cases in registerUnits.
        item->setChecked(tag == current);
        QObject::connect(item, &QAction::triggered, [tag] {
            // Posted before the unit is stored, so observers called during the post still read the
            // old one.
            ns::NotificationCenter::defaultCenter().postNotificationName(
                GVCanvasBorderRulerUnitsWillChangeNotification, nullptr);
            GVDocument::setRulerUnit(tag);
        });
    }
    menu.exec(globalPosition);
}

void GVCanvasBorderRuler::mouseDown(const GVEventPtr &event) {
    if (!canvas_ || !event) return;
    const quint64 flags = event->modifierFlags();
    if (flags & ns::Event::ControlKeyMask) {
        showUnitsMenu(QCursor::pos());
        return;
    }
    auto document = canvas_->document();
    if (!document) return;
    QPointF location = canvas_->canvasLocationFromGVEvent(*event);
    // Floor rounds negative positions down too: -0.3 becomes -1, where the integer cast below
    // alone would give 0.
    location = QPointF(std::floor(location.x()), std::floor(location.y()));
    const bool shift = flags & ns::Event::ShiftKeyMask;
    GVEventPtr next = canvas_->nextGVEventMatchingMask(68);
    if (next->type() != ns::Event::LeftMouseDragged) return;
    // The top ruler gives a horizontal guide, the left one a vertical guide; Shift swaps them.
    const bool vertical = (orientation() == Vertical) != shift;
    auto guide = GVCanvasGuide::guideAtLocation(qint64(vertical ? location.x() : location.y()), vertical);
    // The guide joins the document before tracking starts, and tracking gets the original press,
    // not the drag event.
    document->addGuide(guide);
    GVCanvasGuideBeginMovingWithEvent(guide, event, canvas_);
}

// The event is ignored and the position comes from the global cursor, which is why updateLocation
// can pass null. The old marker's strip must be invalidated before markerPoint_ is overwritten.
void GVCanvasBorderRuler::updateLocationWithEvent(const GVEventPtr &) {
    const QPointF local = QPointF(mapFromGlobal(QCursor::pos()));
    const QPointF marker(std::floor(local.x()), std::floor(local.y()));
    if (orientation() == Horizontal) {
        update(QRectF(markerPoint_.x() - 2, 0, 4, 20).toAlignedRect());
        update(QRectF(marker.x() - 2, 0, 4, 20).toAlignedRect());
    } else {
        update(QRectF(0, markerPoint_.y() - 2, width(), 4).toAlignedRect());
        update(QRectF(0, marker.y() - 2, width(), 4).toAlignedRect());
    }
    markerPoint_ = marker;
}

// Only the extent along the ruler matters: on the top ruler, x 30 and width 40 give a band from 30
// to 70 over the full height. The old band is invalidated first, so an empty rectangle erases it.
void GVCanvasBorderRuler::setMovingObjectsBounds(const QRectF &m) {
    if (drawMovingBounds_.width() > 0) update(drawMovingBounds_.toAlignedRect());
    drawMovingBounds_ = orientation() == Horizontal ? QRectF(m.x(), 0, m.width(), height())
                                                    : QRectF(0, m.y(), width(), m.height());
    movingObjectsBounds_ = m;
    update(drawMovingBounds_.toAlignedRect());
}

void GVCanvasBorderRuler::drawHashMarksAndLabelsInRect(QPainter &painter, const QRectF &rect) {
    ns::RulerView::drawHashMarksAndLabelsInRect(painter, rect);
    // Tests the rectangle as passed in, not the stretched band, so zero width or height hides the
    // band on either ruler.
    if (!movingObjectsBounds_.isEmpty()) {
        QColor band = palette().highlight().color();
        band.setAlphaF(0.32f);
        painter.fillRect(drawMovingBounds_, band);
    }
    if (!suppressMouseLocation_) {
        painter.setPen(palette().text().color());
        if (orientation() == Horizontal)
            painter.drawLine(QPointF(markerPoint_.x(), height() - 20), QPointF(markerPoint_.x(), height()));
        else
            painter.drawLine(QPointF(0, markerPoint_.y()), QPointF(20, markerPoint_.y()));
    }
}
