#include "canvas/GVCursorBubble.h"

#include "canvas/KLPopMessageWindow.h"
#include "foundation/KLControlPaths.h"
#include "foundation/KLDrawContext.h"
#include "ns/UserDefaults.h"
#include "shell/GVApplication.h"

#include <QApplication>
#include <QBackingStore>
#include <QCursor>
#include <QFontMetricsF>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <cmath>

namespace {

QPointer<QWidget> gBubblePanel;
QLabel *gBubbleImageView = nullptr;

cg::Color cgColor(const QColor &c) {
    return cg::Color::fromQColor(c);
}

// A number as "%.0f" when whole (within 1e-6), else "%.2f" without trailing zeros.
QString bubbleNumber(double v) {
    if (std::fabs(v - std::floor(v)) <= 1e-6) return QString::asprintf("%.0f", v);
    QString s = QString::asprintf("%.2f", v);
    while (s.endsWith(QLatin1Char('0')))
        s.chop(1);
    // A value such as 1.001 would leave "1."; the point goes too.
    if (s.endsWith(QLatin1Char('.'))) s.chop(1);
    return s;
}

// Without a compositing manager the screen keeps the bubble's pixels where it was until the window
// beneath puts its own there again, which waits for the event loop, and a drag's tracking loop may
// handle many queued moves before that: the bubble showed at its old places too. The program's
// windows beneath put back at once what their backing stores hold under the area the bubble left
// (nothing is painted anew), and the bubble shows its new text.
void restoreAreaLeft(const QRect &left, const QRect &now) {
    const QRegion uncovered = QRegion(left) - QRegion(now);
    if (!uncovered.isEmpty()) {
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (top == gBubblePanel || !top->isVisible() || !top->windowHandle() || !top->backingStore())
                continue;
            const QRegion beneath = uncovered.translated(-top->mapToGlobal(QPoint(0, 0))) & top->rect();
            if (!beneath.isEmpty()) top->backingStore()->flush(beneath, top->windowHandle());
        }
    }
    gBubblePanel->repaint();
}

} // namespace

QPainterPath GVBubblePathWithRect(const QRectF &rect) {
    return KLBezierPathWithRoundRectInRect(rect.adjusted(4, 8, -4, -8), 8).toQPainterPath();
}

std::shared_ptr<KLDrawContext> GVImageBubbleText(const QString &text, const QVariantMap &options,
                                                 double scale) {
    const bool leftAlign = options.value(QStringLiteral("leftAlign")).toBool();
    const double textX = leftAlign ? 10 : 0;
    const Qt::Alignment alignment = (leftAlign ? Qt::AlignLeft : Qt::AlignHCenter) | Qt::AlignTop;
    const QFont font = GVBubbleFont();
    const QRectF textBounds = QFontMetricsF(font).boundingRect(QRectF(0, 0, 1e6, 1e6), alignment, text);
    const QSizeF size(std::ceil(textBounds.width()) + 30, std::ceil(textBounds.height()) + 24);

    auto context = KLDrawContext::drawContextWithSize(size, scale);
    if (!context) return nullptr;
    // The text, drawn with Qt's layout into a picture of the context's pixels (y-down), starting 8
    // points below the top.
    const QSize pixels(int(std::lround(size.width() * scale)), int(std::lround(size.height() * scale)));
    QImage textImage(pixels, QImage::Format_RGBA8888_Premultiplied);
    textImage.fill(Qt::transparent);
    textImage.setDevicePixelRatio(scale);
    {
        QPainter painter(&textImage);
        painter.setFont(font);
        painter.setPen(GVBubbleTextColor());
        painter.drawText(QRectF(textX, 8, size.width(), size.height()), alignment, text);
    }
    textImage.setDevicePixelRatio(1);
    const cg::ImageRef textPicture = cg::Image::createFromQImage(textImage);
    const QPainterPath path = GVBubblePathWithRect(QRectF(QPointF(0, 0), size)).translated(0.5, 3.5);
    context->drawInContextWithBlock([&](cg::BitmapContext &c) {
        c.setFillColor(cgColor(GVBubbleFillColor()));
        c.fillPath(path);
        c.setStrokeColor(cgColor(GVBubbleOutlineColor()));
        c.setLineWidth(1);
        c.strokePath(path);
        if (textPicture) c.drawImage(QRectF(QPointF(0, 0), size), textPicture);
    });
    return context;
}

ns::CursorPtr GVCursorWithBubbleText(const ns::CursorPtr &cursor, const QString &text, double scale) {
    if (!cursor) return nullptr;
    if (!(scale > 0)) scale = 1;
    const auto bubble = GVImageBubbleText(text, {}, scale);
    const QImage bubbleImage = bubble ? bubble->NSImage() : QImage();
    const double bw = bubbleImage.width(), bh = bubbleImage.height();

    // The cursor image at the scale: its size in points times the scale, in pixels.
    const QPixmap cursorPixmap = cursor->image();
    const QSizeF cursorPoints = cursorPixmap.deviceIndependentSize();
    const int cw = int(std::lround(cursorPoints.width() * scale)),
              ch = int(std::lround(cursorPoints.height() * scale));
    QImage cursorImage = cursorPixmap.toImage();
    if (cursorImage.size() != QSize(cw, ch) && cw > 0 && ch > 0)
        cursorImage = cursorImage.scaled(cw, ch, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    cursorImage.setDevicePixelRatio(1);

    int W = int(std::ceil(std::max<double>(cw, bw))), H = int(std::ceil(ch + bh));
    if (scale > 1) {
        if (W % 2) ++W;
        if (H % 2) ++H;
    }
    QImage canvas(W, H, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    const int cursorX = int(std::floor((W - cw) / 2.0));
    {
        QPainter painter(&canvas);
        // Rows count from the top here: the cursor sits on the bottom edge, the bubble right above it.
        painter.drawImage(QPoint(cursorX, H - ch), cursorImage);
        if (!bubbleImage.isNull())
            painter.drawImage(QPointF(std::max(0.0, std::floor((cw - bw) / 2)), H - ch - bh), bubbleImage);
    }
    const QPoint hot = cursor->hotSpot();
    const double hotX = hot.x() * scale + cursorX, hotY = hot.y() * scale + (H - ch);
    canvas.setDevicePixelRatio(scale);
    return std::make_shared<ns::Cursor>(
        QPixmap::fromImage(canvas), QPoint(int(std::lround(hotX / scale)), int(std::lround(hotY / scale))));
}

void GVBubleWindowWithTextAtScreenLocation(const QString &text, const QVariantMap &options, double scale,
                                           double screenX, double screenY) {
    if (GVIsRunningAutomatedTest ||
        ns::UserDefaults::standardUserDefaults().boolForKey(QStringLiteral("hideCursorTooltips")))
        return;
    if (!(scale > 0)) scale = 1;
    if (!gBubblePanel) {
        // Unmanaged, so that no frame of the window manager's takes the clicks under the bubble.
        auto *panel =
            new QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowTransparentForInput |
                                     Qt::WindowDoesNotAcceptFocus | Qt::WindowStaysOnTopHint |
                                     Qt::NoDropShadowWindowHint | Qt::X11BypassWindowManagerHint);
        panel->setAttribute(Qt::WA_TranslucentBackground);
        panel->setAttribute(Qt::WA_ShowWithoutActivating);
        panel->resize(100, 100);
        gBubbleImageView = new QLabel(panel);
        gBubbleImageView->setAttribute(Qt::WA_TransparentForMouseEvents);
        gBubblePanel = panel;
    }
    const auto bubble = GVImageBubbleText(text, options, scale);
    if (!bubble) return;
    QImage image = bubble->NSRetinaImage();
    const QSizeF points = QSizeF(image.size()) / scale;
    const QSize size(int(std::ceil(points.width())), int(std::ceil(points.height())));
    gBubbleImageView->setGeometry(0, 0, size.width(), size.height());
    gBubbleImageView->setPixmap(QPixmap::fromImage(image));
    const QRect before = gBubblePanel->isVisible() ? gBubblePanel->geometry() : QRect();
    // Its lower-left corner 10 points above the point.
    gBubblePanel->setGeometry(int(std::lround(screenX)), int(std::lround(screenY - 10 - size.height())),
                              size.width(), size.height());
    gBubblePanel->show();
    gBubblePanel->raise();
    if (before.isValid()) restoreAreaLeft(before, gBubblePanel->geometry());
}

void GVBubleWindowWithTextOverCursor(const QString &text, const QVariantMap &options, double scale) {
    const QPoint mouse = QCursor::pos();
    GVBubleWindowWithTextAtScreenLocation(text, options, scale, mouse.x(), mouse.y());
}

QString GVCanvasLocationBubbleText(int unit, double x, double y, double resolution) {
    if (unit == 1 && resolution > 0) {
        x /= resolution;
        y /= resolution;
    } else if (unit == 2 && resolution > 0) {
        x = x * 2.54 / resolution;
        y = y * 2.54 / resolution;
    }
    QString suffix;
    switch (unit) {
    case 0:
        suffix = QStringLiteral(" px");
        break;
    case 1:
        suffix = QStringLiteral("\"");
        break;
    case 2:
        suffix = QStringLiteral(" cm");
        break;
    default:
        break;
    }
    return bubbleNumber(x) + suffix + QStringLiteral(", ") + bubbleNumber(y) + suffix;
}

void GVBubleWindowWithCanvasLocationOverCursor(int unit, double x, double y, double scale,
                                               double resolution) {
    GVBubleWindowWithTextOverCursor(GVCanvasLocationBubbleText(unit, x, y, resolution), {}, scale);
}

void GVHideBubbleWindow() {
    if (!gBubblePanel) return;
    gBubblePanel->hide();
    delete gBubblePanel.data();
    gBubbleImageView = nullptr;
}

QWidget *GVBubbleWindow() {
    return gBubblePanel;
}
