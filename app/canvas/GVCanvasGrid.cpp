// The document's grid in the overlay, the canvas notch and the control backing plate.

#include "canvas/GVCanvasGrid.h"

#include "cg/BitmapContext.h"
#include "foundation/GVTheme.h"
#include "shell/GVUI.h"

#include <QGraphicsDropShadowEffect>
#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <vector>

namespace {

cg::BlendMode gridBlendMode(int mode) {
    return mode >= 0 && mode <= int(cg::BlendMode::PlusLighter) ? cg::BlendMode(mode) : cg::BlendMode::Normal;
}

} // namespace

// Fills the union of axis-aligned rectangles as one path of them would, in vertical strips cut at
// whole pixels: the toolkit's rasteriser keeps the edges of a scanline in a sorted list, so one path
// of hundreds of lines across the whole height costs the square of their number on every row (a
// second and more for a zoomed-out grid), while strips of a few lines each cost little. A rectangle
// cut at a whole device pixel covers every pixel as before (each pixel lies in one strip), so the
// pixels are those of the single path. Under a transform that is not a whole-pixel move the cuts
// would not fall on pixel edges: one path then.
int GVFillRectsInStrips(cg::Context &context, const std::vector<QRectF> &rects) {
    if (rects.empty()) return 0;
    const QTransform ctm = context.getCTM();
    // The blend modes that leave a pixel the fill does not cover as it was (the strips' working
    // regions overlap their neighbours by the antialiasing margin).
    const cg::BlendMode mode = context.blendMode();
    const bool keepsUncovered = mode <= cg::BlendMode::Luminosity || mode == cg::BlendMode::PlusLighter;
    const bool wholeMove = dynamic_cast<cg::BitmapContext *>(&context) && keepsUncovered &&
                           ctm.type() <= QTransform::TxTranslate && ctm.dx() == std::floor(ctm.dx());
    QRectF bounds = rects.front();
    for (const QRectF &r : rects)
        bounds |= r;
    // The most rectangles crossing one row (a running count over the rows they start and end on),
    // about eight of them (sixteen edges) to a strip.
    size_t strips = 1;
    if (wholeMove && rects.size() > 8 && std::isfinite(bounds.left()) && std::isfinite(bounds.right()) &&
        bounds.top() > -1e5 && bounds.bottom() < 1e5) {
        const double top = std::floor(bounds.top());
        std::vector<int> starts(size_t(std::ceil(bounds.bottom()) - top) + 1, 0);
        for (const QRectF &r : rects) {
            ++starts[size_t(std::floor(r.top()) - top)];
            --starts[size_t(std::ceil(r.bottom()) - top)];
        }
        int crossing = 0, most = 0;
        for (int change : starts)
            most = std::max(most, crossing += change);
        strips = size_t(std::max(1, most / 8));
    }
    const double first = std::floor(bounds.left()), last = std::ceil(bounds.right());
    const double width = std::max(1.0, std::ceil((last - first) / double(strips)));
    if (strips == 1 || !(last - first > width)) {
        context.beginPath();
        for (const QRectF &r : rects)
            context.addRect(r);
        context.fillPath();
        return 1;
    }
    int fills = 0;
    for (double x0 = first; x0 < last; x0 += width) {
        const double x1 = x0 + width;
        context.beginPath();
        for (const QRectF &r : rects) {
            const double a = std::max(r.left(), x0), b = std::min(r.right(), x1);
            if (b > a) context.addRect(QRectF(a, r.top(), b - a, r.height()));
        }
        if (context.isPathEmpty()) continue;
        context.fillPath();
        ++fills;
    }
    return fills;
}

void GVDrawGridWithSettingsInRect(cg::Context &context, const QColor &color, int blendMode, bool dots,
                                  float spacing, double xOffset, double yOffset, float scale,
                                  double retinaScale, const QRectF &rect) {
    spacing = std::max(1.0f, spacing);
    if (dots)
        GVDrawDottedGridGridWithSettingsInRect(context, color, spacing, xOffset, yOffset, scale, retinaScale,
                                               rect);
    else
        GVDrawGridWithSettingsInRect2(context, color, blendMode, spacing, xOffset, yOffset, scale, rect);
}

int GVDrawGridWithSettingsInRect2(cg::Context &context, const QColor &color, int blendMode, float spacing,
                                  double xOffset, double yOffset, float scale, const QRectF &rect) {
    const float t = spacing * scale;
    if (!(t >= 2)) return 0;
    std::vector<QRectF> rects;
    rects.reserve(size_t(rect.height() / t + rect.width() / t + 4));
    const long i0 = long(std::floor((rect.x() - xOffset) / t)),
               i1 = long(std::floor((rect.x() + rect.width() - xOffset) / t));
    for (long i = i0; i <= i1; ++i)
        rects.emplace_back(std::floor(double(i) * t + xOffset), std::floor(rect.y()), 1, rect.height());
    const long j0 = long(std::ceil((rect.y() - yOffset) / t)),
               j1 = long(std::ceil((rect.y() + rect.height() - yOffset) / t));
    for (long j = j0; j <= j1; ++j)
        rects.emplace_back(rect.x(), std::floor(double(j) * t + yOffset), rect.width(), 1);
    context.saveGState();
    context.clipToRect(rect);
    context.setBlendMode(gridBlendMode(blendMode));
    context.setFillColor(cg::Color::fromQColor(color));
    GVFillRectsInStrips(context, rects);
    context.restoreGState();
    return int(rects.size());
}

int GVDrawDottedGridGridWithSettingsInRect(cg::Context &context, const QColor &color, float spacing, double,
                                           double yOffset, float scale, double dotSize, const QRectF &rect) {
    const float t = spacing * scale;
    const double d = dotSize;
    if (4 * d > t) return 0;
    int count = 0;
    context.saveGState();
    context.clipToRect(rect);
    context.setFillColor(cg::Color::fromQColor(color));
    std::vector<QRectF> dots;
    const long j0 = long(std::ceil((rect.y() - yOffset) / t)),
               j1 = long(std::ceil((rect.y() + rect.height() - yOffset) / t));
    for (long j = j0; j <= j1; ++j) {
        const double y = std::floor(double(j) * t + yOffset);
        for (double x = std::floor(rect.x()); x < rect.x() + rect.width(); x += t) {
            dots.emplace_back(x - d, y - d, 2 * d, 2 * d);
            ++count;
        }
    }
    GVFillRectsInStrips(context, dots);
    context.restoreGState();
    return count;
}

// ---- Notch ----

GVCanvasNotchView::GVCanvasNotchView(QWidget *parent) : QWidget(parent) {
    setCursor(Qt::ArrowCursor);
    setAttribute(Qt::WA_TranslucentBackground);
}

void GVCanvasNotchView::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor color =
        GVUI::currentTheme() ? GVUI::currentTheme()->toolPaletteBackgroundColorAD() : QColor(236, 236, 236);
    color.setAlphaF(0.9f);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 10, 10);
    painter.fillPath(path, color);
}

// ---- Control backing plate ----

GVCanvasControlBackgroundView::GVCanvasControlBackgroundView(QWidget *parent) : QWidget(parent) {
    setDefaults();
}

void GVCanvasControlBackgroundView::setDefaults() {
    shouldDraw_ = true;
    drawOpacity_ = 1;
    cornerRadius_ = 6;
    setAttribute(Qt::WA_TranslucentBackground);
    auto *shadow = new QGraphicsDropShadowEffect(this);
    shadow->setColor(QColor::fromRgbF(0.5f, 0.5f, 0.5f, 0.1f));
    shadow->setBlurRadius(5);
    // y down here: the platform's (0, -3) is three points below.
    shadow->setOffset(0, 3);
    setGraphicsEffect(shadow);
}

void GVCanvasControlBackgroundView::setShouldDraw(bool flag) {
    shouldDraw_ = flag;
    update();
}

void GVCanvasControlBackgroundView::setDrawOpacity(double opacity) {
    if (std::abs(opacity - drawOpacity_) <= 1.0 / (1 << 23)) return;
    drawOpacity_ = opacity;
    setWindowOpacity(opacity);
    update();
}

void GVCanvasControlBackgroundView::setCornerRadius(double radius) {
    if (std::abs(radius - cornerRadius_) <= 1.0 / (1 << 23)) return;
    cornerRadius_ = radius;
    update();
}

void GVCanvasControlBackgroundView::paintEvent(QPaintEvent *) {
    if (!shouldDraw_) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor color =
        GVUI::currentTheme() ? GVUI::currentTheme()->windowBackgroundColorAD() : QColor(236, 236, 236);
    if (std::abs(drawOpacity_ - 1) > 1e-6) color.setAlphaF(float(drawOpacity_));
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), cornerRadius_, cornerRadius_);
    painter.fillPath(path, color);
}
