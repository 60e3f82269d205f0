#include "ns/RulerView.h"

#include <QFontMetricsF>
#include <QMap>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace ns {

namespace {

QMap<QString, RulerView::Unit> &units() {
    static QMap<QString, RulerView::Unit> registered = [] {
        QMap<QString, RulerView::Unit> map;
        map.insert(QStringLiteral("Points"),
                   {QStringLiteral("Points"), QStringLiteral("pt"), 1, {2, 5}, {0.5, 0.2}});
        return map;
    }();
    return registered;
}

// Labels need this much room between them (points).
constexpr double kLabelSpacing = 40;
// Marks are never closer than this (points).
constexpr double kMarkSpacing = 5;

QString labelFor(double value) {
    if (std::abs(value - std::round(value)) < 1e-6) return QString::number(qint64(std::llround(value)));
    return QString::number(value, 'g', 4);
}

} // namespace

void RulerView::registerUnit(const QString &name, const QString &abbreviation, double pointsPerUnit,
                             const std::vector<float> &stepUpCycle, const std::vector<float> &stepDownCycle) {
    units().insert(name, Unit{name, abbreviation, pointsPerUnit, stepUpCycle, stepDownCycle});
}

std::optional<RulerView::Unit> RulerView::unitNamed(const QString &name) {
    auto it = units().constFind(name);
    if (it == units().constEnd()) return std::nullopt;
    return *it;
}

RulerView::RulerView(Orientation orientation, QWidget *parent) : QWidget(parent), orientation_(orientation) {
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void RulerView::setMeasurementUnits(const QString &name) {
    if (!units().contains(name)) return;
    units_ = name;
    update();
}

void RulerView::setOriginOffset(double offset) {
    originOffset_ = offset;
    update();
}

void RulerView::setVisibleOffset(double offset) {
    visibleOffset_ = offset;
    update();
}

double RulerView::clientCoordinateAtRulerPosition(double position) const {
    return visibleOffset_ + position;
}

double RulerView::valueAtClientCoordinate(double coordinate) const {
    const Unit unit = unitNamed(units_).value_or(Unit{units_, QString(), 1, {2}, {0.5}});
    const double along = isFlipped() ? -coordinate : coordinate;
    return (along - originOffset_) / (unit.pointsPerUnit > 0 ? unit.pointsPerUnit : 1);
}

std::vector<RulerView::Mark> RulerView::marksBetween(double from, double to) const {
    std::vector<Mark> marks;
    const Unit unit = unitNamed(units_).value_or(Unit{units_, QString(), 1, {2}, {0.5}});
    if (unit.pointsPerUnit <= 0 || to <= from) return marks;
    // The steps form one ladder: one unit, multiplied by the step-up cycle in turn above it and by the
    // step-down cycle in turn below it (pixels ×10: … 0.01, 1, 10, 100, …). Labels stand at the
    // smallest rung that leaves them room; the finer marks take the rungs below it, down to the
    // last whose marks stay 5 apart.
    const auto rung = [&unit](int n) {
        const std::vector<float> &cycle = n >= 0 ? unit.stepUpCycle : unit.stepDownCycle;
        double step = 1;
        for (int i = 0; i < std::abs(n); ++i)
            step *= double(cycle[size_t(i) % cycle.size()]);
        return step;
    };
    const int top = unit.stepUpCycle.empty() ? 0 : 64;
    const int bottom = unit.stepDownCycle.empty() ? 0 : -64;
    int label = 0;
    while (label < top && rung(label) * unit.pointsPerUnit < kLabelSpacing)
        ++label;
    if (label == 0)
        while (label > bottom && rung(label - 1) * unit.pointsPerUnit >= kLabelSpacing)
            --label;
    std::vector<double> steps = {rung(label)};
    for (int n = label - 1; n >= bottom && steps.size() < 4; --n) {
        const double finer = rung(n);
        // A rung that does not divide the one above evenly would put marks between its marks.
        const double parts = steps.back() / finer;
        if (finer * unit.pointsPerUnit < kMarkSpacing || std::abs(parts - std::round(parts)) > 1e-3) break;
        steps.push_back(finer);
    }
    const double finest = steps.back();
    // Values of the two ends (the flipped ruler counts the other way).
    const double v0 = valueAtClientCoordinate(clientCoordinateAtRulerPosition(from));
    const double v1 = valueAtClientCoordinate(clientCoordinateAtRulerPosition(to));
    const double lo = std::min(v0, v1), hi = std::max(v0, v1);
    const double perPoint = (v1 - v0) / (to - from);
    for (qint64 k = qint64(std::floor(lo / finest)); double(k) * finest <= hi && marks.size() < 10000; ++k) {
        const double value = double(k) * finest;
        int level = int(steps.size()) - 1;
        for (size_t s = 0; s < steps.size(); ++s) {
            const double q = value / steps[s];
            if (std::abs(q - std::round(q)) < 1e-6) {
                level = int(s);
                break;
            }
        }
        const double position = from + (value - v0) / perPoint;
        marks.push_back(Mark{position, level, level == 0 ? labelFor(value) : QString()});
    }
    return marks;
}

void RulerView::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    drawHashMarksAndLabelsInRect(painter, QRectF(rect()));
}

QFont RulerView::labelFont() const {
    // Small enough that a label runs across no more than two thirds of the ruler, beside the marks.
    const double thickness = ruleThickness();
    QFont font = this->font();
    int pixels = std::max(4, int(thickness * 0.6));
    font.setPixelSize(pixels);
    while (pixels > 4 && QFontMetricsF(font).height() > thickness * 2 / 3)
        font.setPixelSize(--pixels);
    return font;
}

void RulerView::drawHashMarksAndLabelsInRect(QPainter &painter, const QRectF &rect) {
    painter.fillRect(rect, palette().base());
    painter.setPen(palette().text().color());
    painter.setFont(labelFont());
    const QFontMetricsF metrics(painter.font());
    const double thickness = orientation_ == Horizontal ? height() : width();
    const double from = orientation_ == Horizontal ? rect.left() : 0;
    const double to = orientation_ == Horizontal ? rect.right() : length();
    for (const Mark &mark : marksBetween(from, to)) {
        const double tick = mark.level == 0 ? thickness * 0.6 : thickness * (0.35 - 0.08 * mark.level);
        // A label starts 2 points past its mark and runs along the ruler; one that would run past
        // either end is left out rather than shown cut (1000 read as 100 at the end of the ruler).
        const double advance = mark.label.isEmpty() ? 0 : metrics.horizontalAdvance(mark.label);
        const auto labelFits = [&](double start) { return start >= 0 && start + advance <= length(); };
        if (orientation_ == Horizontal) {
            painter.drawLine(QPointF(mark.position, thickness), QPointF(mark.position, thickness - tick));
            if (!mark.label.isEmpty() && labelFits(mark.position + 2))
                painter.drawText(QPointF(mark.position + 2, metrics.ascent()), mark.label);
        } else {
            // Positions count from the bottom edge.
            const double y = height() - mark.position;
            painter.drawLine(QPointF(thickness, y), QPointF(thickness - tick, y));
            if (mark.label.isEmpty() || !labelFits(mark.position + 2)) continue;
            // The label reads upwards from just above its mark, its tops against the outer edge, so
            // that a number of any length fits the ruler's width.
            painter.save();
            painter.translate(metrics.ascent(), y - 2);
            painter.rotate(-90);
            painter.drawText(QPointF(0, 0), mark.label);
            painter.restore();
        }
    }
}

} // namespace ns
