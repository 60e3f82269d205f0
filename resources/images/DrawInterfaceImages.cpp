// Draws the interface images of the program (cursors, zoom icons) and its click sound at build time,
// so that the repository holds their recipe rather than binary files. Usage:
//   orvia_draw_interface_images <output folder>
// Writes <name>.png for every image and tick.wav. Shapes only (no text), so that no font or display
// is needed.
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QtEndian>
#include <cmath>
#include <cstdio>
#include <functional>

namespace {

// Black shape with a white outline, the look of the system's cursors.
void strokeAndFill(QPainter &p, const QPainterPath &path, QColor fill = Qt::black,
                   QColor outline = Qt::white) {
    p.setPen(QPen(outline, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawPath(path);
}

QPainterPath arrowPointer(double x, double y, double scale = 1) {
    QPainterPath path;
    const QPointF pts[] = {{0, 0}, {0, 15}, {4, 11}, {7, 17}, {9, 16}, {6, 10}, {11, 10}};
    path.moveTo(QPointF(x, y) + pts[0] * scale);
    for (int i = 1; i < 7; ++i)
        path.lineTo(QPointF(x, y) + pts[i] * scale);
    path.closeSubpath();
    return path;
}

// A straight double-headed arrow from a to b.
QPainterPath doubleArrow(QPointF a, QPointF b, double head = 4, double shaft = 1.2) {
    const QPointF d = b - a;
    const double length = std::hypot(d.x(), d.y());
    const QPointF u = d / length, n(-u.y(), u.x());
    QPainterPath path;
    path.moveTo(a);
    path.lineTo(a + u * head + n * head);
    path.lineTo(a + u * head + n * shaft);
    path.lineTo(b - u * head + n * shaft);
    path.lineTo(b - u * head + n * head);
    path.lineTo(b);
    path.lineTo(b - u * head - n * head);
    path.lineTo(b - u * head - n * shaft);
    path.lineTo(a + u * head - n * shaft);
    path.lineTo(a + u * head - n * head);
    path.closeSubpath();
    return path;
}

QPainterPath penNib(double x, double y) {
    QPainterPath path;
    path.moveTo(x, y);
    path.lineTo(x + 4, y + 9);
    path.lineTo(x + 3, y + 13);
    path.lineTo(x - 3, y + 13);
    path.lineTo(x - 4, y + 9);
    path.closeSubpath();
    return path;
}

QImage canvas(int w, int h) {
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

void joinIcon(QPainter &p, Qt::PenJoinStyle join) {
    p.setPen(QPen(Qt::black, 5, Qt::SolidLine, Qt::FlatCap, join));
    p.drawPolyline(QPolygonF({QPointF(4, 18), QPointF(4, 4), QPointF(18, 4)}));
}

void capIcon(QPainter &p, Qt::PenCapStyle cap) {
    p.setPen(QPen(Qt::black, 6, Qt::SolidLine, cap));
    p.drawLine(QPointF(3, 10), QPointF(13, 10));
    p.setPen(QPen(Qt::black, 1));
    p.drawLine(QPointF(13.5, 3), QPointF(13.5, 17));
}

void strokeAlignIcon(QPainter &p, int side) {
    const QRectF outline(5.5, 5.5, 9, 9);
    p.setPen(QPen(Qt::black, 4));
    p.setBrush(Qt::NoBrush);
    p.drawRect(outline.adjusted(-2.0 * side, -2.0 * side, 2.0 * side, 2.0 * side));
    p.setPen(QPen(Qt::black, 1, Qt::DotLine));
    p.drawRect(outline);
}

void arrowHeadIcon(QPainter &p, bool end) {
    p.setPen(QPen(Qt::black, 2));
    p.drawLine(QPointF(3, 10), QPointF(17, 10));
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    const double tip = end ? 18 : 2, back = end ? 11 : 9;
    p.drawPolygon(QPolygonF({QPointF(tip, 10), QPointF(back, 5), QPointF(back, 15)}));
}

// A guide at the left (0), centre (1) or right (2) with two bars lined up on it; turned for top,
// middle and bottom.
void alignIcon(QPainter &p, bool vertical, int where) {
    if (vertical) {
        p.translate(20, 0);
        p.rotate(90);
    }
    const double guide = where == 0 ? 3 : where == 1 ? 10 : 17;
    auto bar = [&](double width, double y) {
        const double x = where == 0 ? guide : where == 1 ? guide - width / 2 : guide - width;
        p.fillRect(QRectF(x, y, width, 4), Qt::black);
    };
    bar(12, 4);
    bar(7, 12);
    p.fillRect(QRectF(guide - 0.5, 1, 1, 18), Qt::black);
}

void distributeIcon(QPainter &p, bool vertical) {
    if (vertical) {
        p.translate(20, 0);
        p.rotate(90);
    }
    for (double x : {2.0, 8.5, 15.0})
        p.fillRect(QRectF(x, 4, 3, 12), Qt::black);
}

void combineIcon(QPainter &p, int operation) {
    QPainterPath square;
    square.addRect(QRectF(2, 2, 10, 10));
    QPainterPath circle;
    circle.addEllipse(QRectF(7, 7, 11, 11));
    QPainterPath filled;
    switch (operation) {
    case 0:
        filled = square.united(circle);
        break;
    case 1:
        filled = square.intersected(circle);
        break;
    case 2:
        filled = square.subtracted(circle);
        break;
    case 3:
        filled = square.united(circle).subtracted(square.intersected(circle));
        break;
    default:
        filled = square.subtracted(circle).united(circle.subtracted(square));
        break;
    }
    p.fillPath(filled, Qt::black);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(square);
    p.drawPath(circle);
}

struct Drawing {
    const char *name;
    int width, height;
    std::function<void(QPainter &)> draw;
};

void magnifier(QPainter &p, bool plus) {
    QPainterPath handle;
    handle.moveTo(15, 14);
    handle.lineTo(22, 21);
    p.setPen(QPen(Qt::white, 5, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(handle);
    p.setPen(QPen(Qt::black, 3, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(handle);
    p.setPen(QPen(Qt::white, 4));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(11, 11), 7, 7);
    p.setPen(QPen(Qt::black, 2));
    p.setBrush(QColor(255, 255, 255, 200));
    p.drawEllipse(QPointF(11, 11), 7, 7);
    p.setPen(QPen(Qt::black, 2, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(QPointF(7.5, 11), QPointF(14.5, 11));
    if (plus) p.drawLine(QPointF(11, 7.5), QPointF(11, 14.5));
}

// Four lines of text, long and short in turn, set left (0), centred (1), right (2) or justified (3).
void textLines(QPainter &p, int alignment) {
    for (int i = 0; i < 4; ++i) {
        const double width = (alignment == 3 || i % 2 == 0) ? 12 : 8;
        const double x = alignment == 1 ? 2 + (12 - width) / 2 : alignment == 2 ? 14 - width : 2;
        p.fillRect(QRectF(x, 2.5 + i * 3.2, width, 1.6), Qt::black);
    }
}

// A box outline with a filled bar at its top (0), middle (1) or bottom (2).
void verticalBar(QPainter &p, int place) {
    p.setPen(QPen(Qt::black, 1));
    p.drawRect(QRectF(2.5, 1.5, 11, 13));
    p.fillRect(QRectF(4.5, place == 0 ? 3.5 : place == 1 ? 7 : 10.5, 7, 2), Qt::black);
}

// The picker's hue ring in `segments` steps (0: continuous), about (10, 10), outer radius 9, inner 5.
void hueRing(QPainter &p, int segments, bool withSquare) {
    const int steps = segments > 0 ? segments : 90;
    const QPointF c(10, 10);
    for (int i = 0; i < steps; ++i) {
        const double a0 = 360.0 * i / steps, span = 360.0 / steps;
        QPainterPath wedge;
        wedge.moveTo(c);
        wedge.arcTo(QRectF(1, 1, 18, 18), a0, span + (segments > 0 ? 0 : 0.6));
        wedge.closeSubpath();
        QPainterPath hole;
        hole.addEllipse(c, 5, 5);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromHsvF((a0 + (segments > 0 ? span / 2 : 0)) / 360.0, 1, 1));
        p.drawPath(wedge.subtracted(hole));
    }
    if (segments > 0) {
        // Thin gaps between the steps show that the ring is divided.
        p.setPen(QPen(Qt::white, 0.6));
        for (int i = 0; i < steps; ++i) {
            const double a = 2 * M_PI * i / steps;
            p.drawLine(c + QPointF(5 * std::cos(a), -5 * std::sin(a)),
                       c + QPointF(9 * std::cos(a), -9 * std::sin(a)));
        }
    }
    if (withSquare) {
        QLinearGradient across(6.5, 0, 13.5, 0);
        across.setColorAt(0, Qt::white);
        across.setColorAt(1, Qt::red);
        p.fillRect(QRectF(6.5, 6.5, 7, 7), across);
        QLinearGradient down(0, 6.5, 0, 13.5);
        down.setColorAt(0, QColor(0, 0, 0, 0));
        down.setColorAt(1, Qt::black);
        p.fillRect(QRectF(6.5, 6.5, 7, 7), down);
    }
}

// The hue and saturation disc: hues around, white at the centre.
void hueDisc(QPainter &p) {
    QConicalGradient hues(QPointF(10, 10), 0);
    for (int i = 0; i <= 6; ++i)
        hues.setColorAt(i / 6.0, QColor::fromHsvF(std::fmod(i / 6.0, 1.0), 1, 1));
    p.setPen(Qt::NoPen);
    p.setBrush(hues);
    p.drawEllipse(QPointF(10, 10), 9, 9);
    QRadialGradient white(QPointF(10, 10), 9);
    white.setColorAt(0, Qt::white);
    white.setColorAt(1, QColor(255, 255, 255, 0));
    p.setBrush(white);
    p.drawEllipse(QPointF(10, 10), 9, 9);
}

const Drawing kDrawings[] = {
    // A filled disc with a downward arrow cut out: a download that has not happened yet (menu items
    // whose model is fetched on first use).
    {"arrow-down-circle-fill", 16, 16,
     [](QPainter &p) {
         QPainterPath disc;
         disc.addEllipse(QRectF(1, 1, 14, 14));
         QPainterPath arrow;
         arrow.moveTo(7, 4);
         arrow.lineTo(9, 4);
         arrow.lineTo(9, 8.5);
         arrow.lineTo(11.5, 8.5);
         arrow.lineTo(8, 12);
         arrow.lineTo(4.5, 8.5);
         arrow.lineTo(7, 8.5);
         arrow.closeSubpath();
         p.setPen(Qt::NoPen);
         p.setBrush(Qt::black);
         p.drawPath(disc.subtracted(arrow));
     }},
    {"cursor-move", 24, 24,
     [](QPainter &p) {
         strokeAndFill(p, arrowPointer(3, 2));
         QPainterPath cross = doubleArrow({11, 18}, {22, 18}, 3, 0.8);
         cross.addPath(doubleArrow({16.5, 12.5}, {16.5, 23}, 3, 0.8));
         strokeAndFill(p, cross.simplified());
     }},
    {"cursor-bezier-direct-select", 20, 22,
     [](QPainter &p) { strokeAndFill(p, arrowPointer(4, 4), Qt::white, Qt::black); }},
    {"cursor-move-knob", 22, 24,
     [](QPainter &p) {
         strokeAndFill(p, arrowPointer(4, 4));
         QPainterPath knob;
         knob.addRect(13, 16, 6, 6);
         strokeAndFill(p, knob, Qt::white, Qt::black);
     }},
    {"cursor-rotate", 22, 20,
     [](QPainter &p) {
         QPainterPath arc;
         arc.arcMoveTo(QRectF(3, 3, 14, 14), 200);
         arc.arcTo(QRectF(3, 3, 14, 14), 200, -220);
         p.setPen(QPen(Qt::white, 4, Qt::SolidLine, Qt::RoundCap));
         p.drawPath(arc);
         p.setPen(QPen(Qt::black, 2, Qt::SolidLine, Qt::RoundCap));
         p.drawPath(arc);
         QPainterPath heads;
         heads.addPolygon(QPolygonF({QPointF(0, 12), QPointF(7, 12), QPointF(3, 17)}));
         heads.addPolygon(QPolygonF({QPointF(14, 0), QPointF(18, 6), QPointF(11, 6)}));
         strokeAndFill(p, heads);
     }},
    {"cursor-convert-anchor", 22, 18,
     [](QPainter &p) {
         QPainterPath caret;
         caret.moveTo(3, 16);
         caret.lineTo(11, 8);
         caret.lineTo(19, 16);
         p.setPen(QPen(Qt::white, 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
         p.drawPath(caret);
         p.setPen(QPen(Qt::black, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
         p.drawPath(caret);
     }},
    {"cursor-bezier-close", 20, 20,
     [](QPainter &p) {
         strokeAndFill(p, penNib(6, 1));
         p.setPen(QPen(Qt::black, 1.5));
         p.setBrush(Qt::white);
         p.drawEllipse(QPointF(14, 15), 3, 3);
     }},
    {"cursor-bezier-add", 20, 20,
     [](QPainter &p) {
         strokeAndFill(p, penNib(6, 0));
         p.setPen(QPen(Qt::black, 1.5));
         p.drawLine(QPointF(11, 15), QPointF(18, 15));
         p.drawLine(QPointF(14.5, 11.5), QPointF(14.5, 18.5));
     }},
    {"cursor-tiny-brush", 17, 17,
     [](QPainter &p) {
         p.setPen(QPen(Qt::white, 3));
         p.setBrush(Qt::NoBrush);
         p.drawEllipse(QPointF(8.5, 8.5), 4, 4);
         p.setPen(QPen(Qt::black, 1));
         p.drawEllipse(QPointF(8.5, 8.5), 4, 4);
     }},
    {"cursor-nw-resize", 23, 23,
     [](QPainter &p) {
         strokeAndFill(p, doubleArrow({3, 3}, {20, 20}));
     }},
    {"cursor-ne-resize", 23, 23,
     [](QPainter &p) {
         strokeAndFill(p, doubleArrow({20, 3}, {3, 20}));
     }},
    {"cursor-se-resize", 23, 23,
     [](QPainter &p) {
         strokeAndFill(p, doubleArrow({20, 20}, {3, 3}));
     }},
    {"cursor-sw-resize", 23, 23,
     [](QPainter &p) {
         strokeAndFill(p, doubleArrow({3, 20}, {20, 3}));
     }},
    {"zoom-in-icon", 24, 24, [](QPainter &p) { magnifier(p, true); }},
    {"zoom-out-icon", 24, 24, [](QPainter &p) { magnifier(p, false); }},
    // The selection modes: a filled square (new); two overlapping squares joined (add), the second
    // cut out of the first (subtract), and only their overlap filled (intersect).
    {"selection-mode-normal", 20, 20, [](QPainter &p) { p.fillRect(QRectF(4, 4, 12, 12), Qt::black); }},
    {"selection-mode-add", 20, 20,
     [](QPainter &p) {
         p.fillRect(QRectF(2, 2, 10, 10), Qt::black);
         p.fillRect(QRectF(8, 8, 10, 10), Qt::black);
     }},
    {"selection-mode-subtract", 20, 20,
     [](QPainter &p) {
         QPainterPath first;
         first.addRect(QRectF(2, 2, 10, 10));
         QPainterPath second;
         second.addRect(QRectF(8, 8, 10, 10));
         p.fillPath(first.subtracted(second), Qt::black);
         p.setPen(QPen(Qt::black, 1));
         p.drawRect(QRectF(8.5, 8.5, 9, 9));
     }},
    {"selection-mode-intersect", 20, 20,
     [](QPainter &p) {
         p.setPen(QPen(Qt::black, 1));
         p.drawRect(QRectF(2.5, 2.5, 9, 9));
         p.drawRect(QRectF(8.5, 8.5, 9, 9));
         p.fillRect(QRectF(8, 8, 4, 4), Qt::black);
     }},
    // The shape palette's line styles (20 × 20 templates): a thick corner joined mitred, round and
    // bevelled; a thick bar capped butt, round and square past a thin guide; a stroke inside, on and
    // outside a thin outline.
    {"shape-join-miter", 20, 20, [](QPainter &p) { joinIcon(p, Qt::MiterJoin); }},
    {"shape-join-round", 20, 20, [](QPainter &p) { joinIcon(p, Qt::RoundJoin); }},
    {"shape-join-bevel", 20, 20, [](QPainter &p) { joinIcon(p, Qt::BevelJoin); }},
    {"shape-cap-butt", 20, 20, [](QPainter &p) { capIcon(p, Qt::FlatCap); }},
    {"shape-cap-round", 20, 20, [](QPainter &p) { capIcon(p, Qt::RoundCap); }},
    {"shape-cap-square", 20, 20, [](QPainter &p) { capIcon(p, Qt::SquareCap); }},
    {"shape-stroke-inside", 20, 20, [](QPainter &p) { strokeAlignIcon(p, -1); }},
    {"shape-stroke-center", 20, 20, [](QPainter &p) { strokeAlignIcon(p, 0); }},
    {"shape-stroke-outside", 20, 20, [](QPainter &p) { strokeAlignIcon(p, 1); }},
    // Arrow heads at the start (left) and at the end (right) of a line.
    {"shape-arrow-start", 20, 20, [](QPainter &p) { arrowHeadIcon(p, false); }},
    {"shape-arrow-end", 20, 20, [](QPainter &p) { arrowHeadIcon(p, true); }},
    // Aligning: two bars against a guide line at the edge or centre; distributing: three bars.
    {"shape-align-left", 20, 20, [](QPainter &p) { alignIcon(p, false, 0); }},
    {"shape-align-hcenter", 20, 20, [](QPainter &p) { alignIcon(p, false, 1); }},
    {"shape-align-right", 20, 20, [](QPainter &p) { alignIcon(p, false, 2); }},
    {"shape-align-top", 20, 20, [](QPainter &p) { alignIcon(p, true, 0); }},
    {"shape-align-vcenter", 20, 20, [](QPainter &p) { alignIcon(p, true, 1); }},
    {"shape-align-bottom", 20, 20, [](QPainter &p) { alignIcon(p, true, 2); }},
    {"shape-distribute-h", 20, 20, [](QPainter &p) { distributeIcon(p, false); }},
    {"shape-distribute-v", 20, 20, [](QPainter &p) { distributeIcon(p, true); }},
    // Combining a square and a circle: joined, their overlap, the circle cut out, everything but the
    // overlap, and both cut apart along each other's outline.
    {"shape-combine-union", 20, 20, [](QPainter &p) { combineIcon(p, 0); }},
    {"shape-combine-intersect", 20, 20, [](QPainter &p) { combineIcon(p, 1); }},
    {"shape-combine-difference", 20, 20, [](QPainter &p) { combineIcon(p, 2); }},
    {"shape-combine-exclude", 20, 20, [](QPainter &p) { combineIcon(p, 3); }},
    {"shape-combine-divide", 20, 20, [](QPainter &p) { combineIcon(p, 4); }},
    // The brush cannot paint here: a ring crossed by a diagonal bar, centred on (12, 12).
    {"crossout_icon", 24, 24,
     [](QPainter &p) {
         p.setBrush(Qt::NoBrush);
         p.setPen(QPen(Qt::white, 5, Qt::SolidLine, Qt::RoundCap));
         p.drawEllipse(QPointF(12, 12), 8, 8);
         p.drawLine(QPointF(6.5, 17.5), QPointF(17.5, 6.5));
         p.setPen(QPen(Qt::black, 2.5, Qt::SolidLine, Qt::RoundCap));
         p.drawEllipse(QPointF(12, 12), 8, 8);
         p.drawLine(QPointF(6.5, 17.5), QPointF(17.5, 6.5));
     }},
    // The splash: a rounded dark card with three overlapping translucent sheets, the program's
    // layers, fanned across a soft glow.
    {"splash", 360, 240,
     [](QPainter &p) {
         QPainterPath card;
         card.addRoundedRect(QRectF(4, 4, 352, 232), 22, 22);
         QLinearGradient back(0, 0, 0, 240);
         back.setColorAt(0, QColor(38, 44, 58));
         back.setColorAt(1, QColor(16, 18, 26));
         p.fillPath(card, back);
         QRadialGradient glow(QPointF(180, 120), 150);
         glow.setColorAt(0, QColor(120, 160, 255, 90));
         glow.setColorAt(1, QColor(120, 160, 255, 0));
         p.fillPath(card, glow);
         const QColor sheets[] = {QColor(255, 94, 98, 200), QColor(255, 196, 64, 200),
                                  QColor(72, 170, 255, 210)};
         for (int i = 0; i < 3; ++i) {
             p.save();
             p.translate(180 + (i - 1) * 34, 122 - (i - 1) * 18);
             p.rotate(-12 + i * 12);
             QPainterPath sheet;
             sheet.addRoundedRect(QRectF(-64, -44, 128, 88), 12, 12);
             p.setPen(QPen(QColor(255, 255, 255, 170), 2));
             p.setBrush(sheets[i]);
             p.drawPath(sheet);
             p.restore();
         }
         p.setPen(QPen(QColor(255, 255, 255, 60), 1.5));
         p.setBrush(Qt::NoBrush);
         p.drawPath(card);
     }},
    // The text palette's buttons, 16 × 16: bold (a heavy B), italic (a slanted stem), underline (a U
    // over a rule); the alignments as lines of text, the vertical alignments as a bar in the box.
    {"text-bold", 16, 16,
     [](QPainter &p) {
         QPainterPath b;
         b.addRect(QRectF(4, 2, 3, 12));
         b.addRoundedRect(QRectF(4, 2, 7.5, 6), 2.5, 2.5);
         b.addRoundedRect(QRectF(4, 7.5, 8.5, 6.5), 3, 3);
         b.setFillRule(Qt::WindingFill);
         QPainterPath holes;
         holes.addRect(QRectF(7, 4, 2.5, 2));
         holes.addRect(QRectF(7, 9.5, 3.5, 2.5));
         p.fillPath(b.simplified().subtracted(holes), Qt::black);
     }},
    {"text-italic", 16, 16,
     [](QPainter &p) {
         p.setPen(QPen(Qt::black, 2, Qt::SolidLine, Qt::FlatCap));
         p.drawLine(QPointF(9.5, 2.5), QPointF(6.5, 13.5));
         p.drawLine(QPointF(7, 2.5), QPointF(12, 2.5));
         p.drawLine(QPointF(4, 13.5), QPointF(9, 13.5));
     }},
    {"text-underline", 16, 16,
     [](QPainter &p) {
         p.setPen(QPen(Qt::black, 1.8));
         QPainterPath u;
         u.moveTo(4.5, 2);
         u.lineTo(4.5, 8);
         u.cubicTo(4.5, 12, 11.5, 12, 11.5, 8);
         u.lineTo(11.5, 2);
         p.drawPath(u);
         p.fillRect(QRectF(3, 13.5, 10, 1.5), Qt::black);
     }},
    {"text-align-left", 16, 16, [](QPainter &p) { textLines(p, 0); }},
    {"text-align-center", 16, 16, [](QPainter &p) { textLines(p, 1); }},
    {"text-align-right", 16, 16, [](QPainter &p) { textLines(p, 2); }},
    {"text-align-justified", 16, 16, [](QPainter &p) { textLines(p, 3); }},
    {"text-valign-top", 16, 16, [](QPainter &p) { verticalBar(p, 0); }},
    {"text-valign-middle", 16, 16, [](QPainter &p) { verticalBar(p, 1); }},
    {"text-valign-bottom", 16, 16, [](QPainter &p) { verticalBar(p, 2); }},
    // The colour picker's buttons: the segment count a click selects, and the wheel style a click
    // selects (the disc from the ring, the ring with its square from the disc).
    {"color_hue_segment_0", 20, 20, [](QPainter &p) { hueRing(p, 0, false); }},
    {"color_hue_segment_18", 20, 20, [](QPainter &p) { hueRing(p, 18, false); }},
    {"color_hue_segment_36", 20, 20, [](QPainter &p) { hueRing(p, 36, false); }},
    {"color_hue_segment_72", 20, 20, [](QPainter &p) { hueRing(p, 72, false); }},
    {"color_wheel", 20, 20, [](QPainter &p) { hueDisc(p); }},
    {"color_wheel_box", 20, 20, [](QPainter &p) { hueRing(p, 0, true); }},
};

// A short click: a 2.5 kHz tone with a fast exponential decay, 40 ms of 16-bit mono at 44.1 kHz.
QByteArray tickSound() {
    const int rate = 44100, samples = rate / 25;
    QByteArray pcm(samples * 2, '\0');
    for (int i = 0; i < samples; ++i) {
        const double t = double(i) / rate;
        const double v = std::sin(2 * M_PI * 2500 * t) * std::exp(-t * 150) * 0.6;
        qToLittleEndian<qint16>(qint16(std::lround(v * 32767)), pcm.data() + 2 * i);
    }
    QByteArray wav;
    auto u32 = [&](quint32 v) {
        char b[4];
        qToLittleEndian(v, b);
        wav.append(b, 4);
    };
    auto u16 = [&](quint16 v) {
        char b[2];
        qToLittleEndian(v, b);
        wav.append(b, 2);
    };
    wav.append("RIFF");
    u32(36 + pcm.size());
    wav.append("WAVEfmt ");
    u32(16);
    u16(1);
    u16(1);
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    wav.append("data");
    u32(pcm.size());
    wav.append(pcm);
    return wav;
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(folder);
    for (const Drawing &d : kDrawings) {
        QImage image = canvas(d.width, d.height);
        {
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing);
            d.draw(p);
        }
        if (!image.save(folder + "/" + d.name + ".png")) {
            std::fprintf(stderr, "cannot write %s\n", d.name);
            return 1;
        }
    }
    QFile wav(folder + "/tick.wav");
    if (!wav.open(QIODevice::WriteOnly) || wav.write(tickSound()) < 0) {
        std::fprintf(stderr, "cannot write tick.wav\n");
        return 1;
    }
    return 0;
}
