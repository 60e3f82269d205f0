// Draws the tool and selection cursor images of the canvas at build time, so that the repository holds
// their recipe rather than binary files. Usage:
//   orvia_draw_tool_cursor_images <output folder> <name>...
// Writes <name>.png (20 × 20 points) for every name given: the tool's sign in black over a white halo
// and, for the selection modes, a "+" (add), "−" (subtract) or "×" (intersect) in the lower right
// corner. Shapes only (no text), so that no font or display is needed. The hot spots are the
// canvas's (it names them with the image).
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QString>
#include <cstdio>

namespace {

bool starts(const QString &name, const char *prefix) {
    return name.startsWith(QLatin1String(prefix));
}

bool ends(const QString &name, const char *suffix) {
    return name.endsWith(QLatin1String(suffix));
}

// The tool's sign; false for a name this program does not know.
bool drawToolSign(QPainter &p, const QString &name) {
    const QRectF box(2, 2, 10, 10);
    // The hot spot's cross hair of the marquee cursors (rectangle, rounded rectangle, ellipse).
    auto crossAt = [&](QPointF c) {
        p.drawLine(c - QPointF(4, 0), c + QPointF(4, 0));
        p.drawLine(c - QPointF(0, 4), c + QPointF(0, 4));
    };
    if (starts(name, "mselectcursor")) {
        p.drawRect(QRectF(6, 1, 10, 8));
        crossAt(QPointF(6, ends(name, "cursor") ? 12 : 11));
    } else if (starts(name, "moselectcursor")) {
        p.drawRoundedRect(QRectF(8, 1, 10, 8), 3, 3);
        crossAt(QPointF(8, ends(name, "cursor") ? 13 : 14));
    } else if (starts(name, "oselectcursor")) {
        p.drawEllipse(QRectF(9, 1, 10, 8));
        crossAt(QPointF(9, 12));
    } else if (starts(name, "cursor-lasso")) {
        QPainterPath path;
        path.moveTo(6, 12);
        path.cubicTo(0, 2, 16, 0, 15, 7);
        path.cubicTo(14, 11, 7, 9, 6, 13);
        p.drawPath(path);
    } else if (starts(name, "cursor-wand")) {
        p.drawLine(QPointF(7, 7), QPointF(16, 16));
        p.drawLine(QPointF(7, 1), QPointF(7, 4));
        p.drawLine(QPointF(1, 7), QPointF(4, 7));
        p.drawLine(QPointF(10, 7), QPointF(13, 7));
        p.drawLine(QPointF(7, 10), QPointF(7, 12));
    } else if (starts(name, "cursor-polyselect")) {
        p.drawPolyline(QPolygonF({QPointF(7, 14), QPointF(2, 4), QPointF(9, 2), QPointF(15, 9)}));
        if (ends(name, "close")) p.drawEllipse(QRectF(5, 12, 4, 4));
    } else if (name == QLatin1String("tol-paintbucket")) {
        p.drawPolygon(QPolygonF({QPointF(3, 8), QPointF(9, 2), QPointF(15, 8), QPointF(9, 14)}));
        p.drawLine(QPointF(3, 8), QPointF(3, 16));
    } else if (name == QLatin1String("cursor-bezier")) {
        p.drawPolygon(
            QPolygonF({QPointF(6, 0), QPointF(10, 9), QPointF(9, 13), QPointF(3, 13), QPointF(2, 9)}));
        p.drawLine(QPointF(6, 0), QPointF(6, 7));
    } else if (name == QLatin1String("cursor-text-add") || name == QLatin1String("cursor-path-text")) {
        p.drawLine(QPointF(4, 2), QPointF(4, 16));
        p.drawLine(QPointF(2, 2), QPointF(6, 2));
        p.drawLine(QPointF(2, 16), QPointF(6, 16));
        p.drawLine(QPointF(2, 9), QPointF(6, 9));
        if (ends(name, "path-text")) {
            QPainterPath wave;
            wave.moveTo(8, 16);
            wave.cubicTo(11, 11, 14, 19, 18, 13);
            p.drawPath(wave);
        }
    } else if (name == QLatin1String("cursor-crop")) {
        p.drawLine(QPointF(4, 0), QPointF(4, 12));
        p.drawLine(QPointF(4, 12), QPointF(16, 12));
        p.drawLine(QPointF(0, 4), QPointF(12, 4));
        p.drawLine(QPointF(12, 4), QPointF(12, 16));
    } else if (name == QLatin1String("cursor-ruler")) {
        p.drawLine(QPointF(6, 0), QPointF(6, 12));
        p.drawLine(QPointF(0, 6), QPointF(12, 6));
        p.drawRect(QRectF(9, 9, 9, 4));
    } else {
        return false;
    }
    // The selection mode's sign in the lower right corner.
    const QPointF c(16, 16);
    if (ends(name, "-add")) {
        p.drawLine(c - QPointF(2.5, 0), c + QPointF(2.5, 0));
        p.drawLine(c - QPointF(0, 2.5), c + QPointF(0, 2.5));
    } else if (ends(name, "-intersect")) {
        p.drawLine(c - QPointF(2, 2), c + QPointF(2, 2));
        p.drawLine(c - QPointF(2, -2), c + QPointF(2, -2));
    } else if (ends(name, "-subtract")) {
        p.drawLine(c - QPointF(2.5, 0), c + QPointF(2.5, 0));
    }
    return true;
}

} // namespace

int main(int argc, char **argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <output folder> <name>...\n", argv[0]);
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(folder);
    for (int i = 2; i < argc; ++i) {
        const QString name = QString::fromLocal8Bit(argv[i]);
        QImage image(20, 20, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing);
            p.setBrush(Qt::NoBrush);
            // A white halo under a black line keeps the sign readable on every image.
            p.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            if (!drawToolSign(p, name)) {
                std::fprintf(stderr, "no drawing for %s\n", argv[i]);
                return 1;
            }
            p.setPen(QPen(Qt::black, 1.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            drawToolSign(p, name);
        }
        if (!image.save(folder + "/" + name + ".png")) {
            std::fprintf(stderr, "cannot write %s\n", argv[i]);
            return 1;
        }
    }
    return 0;
}
