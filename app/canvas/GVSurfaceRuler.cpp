#include "canvas/GVSurfaceRuler.h"

#include "database/KLDatabase.h"
#include "database/KLResultSet.h"
#include "foundation/GVLog.h"
#include "ns/Error.h"
#include "ns/PropertyList.h"
#include "ns/UndoManager.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QTransform>
#include <cmath>

const QString GVSurfaceRulerController::attributeName = QStringLiteral("orvia.surfaceRulers");

namespace {

QString pointString(QPointF p) {
    return QStringLiteral("{%1, %2}").arg(QString::number(p.x(), 'g', 17), QString::number(p.y(), 'g', 17));
}

std::optional<QPointF> pointFromString(const QString &text) {
    static const QRegularExpression form(
        QStringLiteral("^\\s*\\{\\s*([-+0-9.eE]+)\\s*,\\s*([-+0-9.eE]+)\\s*\\}\\s*$"));
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch()) return std::nullopt;
    bool okX = false, okY = false;
    const double x = QLocale::c().toDouble(match.captured(1), &okX);
    const double y = QLocale::c().toDouble(match.captured(2), &okY);
    if (!okX || !okY || !std::isfinite(x) || !std::isfinite(y)) return std::nullopt;
    return QPointF(x, y);
}

} // namespace

double GVSurfaceRuler::length() const {
    const QPointF d = endPoint - startPoint;
    return double(std::sqrt(float(d.x() * d.x() + d.y() * d.y())));
}

double GVSurfaceRuler::angle() const {
    return std::atan2(endPoint.y() - startPoint.y(), endPoint.x() - startPoint.x()) * 180 / M_PI;
}

QVariantMap GVSurfaceRuler::dictionaryRepresentation() const {
    return {{QStringLiteral("sp"), pointString(startPoint)}, {QStringLiteral("ep"), pointString(endPoint)}};
}

std::shared_ptr<GVSurfaceRuler> GVSurfaceRuler::rulerWithDictionary(const QVariantMap &dictionary) {
    const auto start = pointFromString(dictionary.value(QStringLiteral("sp")).toString());
    const auto end = pointFromString(dictionary.value(QStringLiteral("ep")).toString());
    if (!start || !end) return nullptr;
    return std::make_shared<GVSurfaceRuler>(*start, *end);
}

GVRulerTickPlan GVRulerTickPlan::plan(int unit, double resolution, double s, double length) {
    GVRulerTickPlan result;
    double major = 100, medium = 20, minor = 5;
    if (unit == 1) {
        major = resolution;
        medium = major / 8;
        minor = major / 16;
    } else if (unit == 2) {
        major = resolution / 2.54;
        medium = major / 5;
        minor = major / 10;
    }
    const double L = std::floor(length);
    const double n = minor * s, m = medium * s, M = major * s;
    if (n > 2)
        for (double x = std::floor(n); x < L; x += n)
            result.ticks.push_back({std::rint(x), 0});
    if (m > 4)
        for (double x = std::floor(m); x < L; x += m)
            result.ticks.push_back({std::rint(x), 1});
    if (M > 0)
        for (double x = M; x < L; x += M)
            result.ticks.push_back({std::rint(x), 2});

    const bool mediumLabels = m > 60;
    const double step = mediumLabels ? m : M;
    if (step <= 0) return result;
    long k = 1;
    for (double x = std::floor(step); x < L; x += step, ++k) {
        const double r = std::fmod(x, M);
        const bool atMajor = r < 2 || M - r < 2;
        if (atMajor) {
            const long units = std::lround(x / M);
            QString text = QString::number(unit == 0 || (unit != 1 && unit != 2) ? units * 100 : units);
            if (unit == 1) text += QLatin1Char('"');
            result.labels.push_back({x, text, true});
        } else if (mediumLabels) {
            QString text;
            if (unit == 1)
                text = QStringLiteral("%1/8").arg(k % 8);
            else if (unit == 2)
                text = QStringLiteral(".%1").arg((k % 5) * 2);
            else
                text = QString::number(k * 20);
            result.labels.push_back({x, text, false});
        }
    }
    return result;
}

void GVSurfaceRulerController::insertRuler(const std::shared_ptr<GVSurfaceRuler> &ruler, qsizetype index) {
    if (!ruler) return;
    index = std::clamp<qsizetype>(index, 0, rulers_.size());
    rulers_.insert(index, ruler);
    if (undoManager_)
        undoManager_->registerUndoWithTarget(static_cast<const void *>(this),
                                             [this, index] { removeRulerAtIndex(index); });
}

void GVSurfaceRulerController::removeRulerAtIndex(qsizetype index) {
    if (index < 0 || index >= rulers_.size()) return;
    const auto ruler = rulers_.takeAt(index);
    if (undoManager_)
        undoManager_->registerUndoWithTarget(static_cast<const void *>(this),
                                             [this, ruler, index] { insertRuler(ruler, index); });
}

std::shared_ptr<GVSurfaceRuler> GVSurfaceRulerController::rulerUnderCanvasLocation(QPointF point,
                                                                                   double scale) const {
    const double half = GVSurfaceRuler::rulerHalfWidth / std::max(scale, 1e-6);
    for (auto it = rulers_.crbegin(); it != rulers_.crend(); ++it) {
        const auto &ruler = *it;
        QTransform toRuler;
        toRuler.rotate(-ruler->angle());
        toRuler.translate(-ruler->startPoint.x(), -ruler->startPoint.y());
        const QPointF p = toRuler.map(point);
        if (p.x() >= 0 && p.x() <= ruler->length() && std::abs(p.y()) <= half) return ruler;
    }
    return nullptr;
}

bool GVSurfaceRulerController::writeToDatabase(KLDatabase &database, ns::Error *error) const {
    QByteArray data;
    if (!rulers_.isEmpty()) {
        QVariantList list;
        for (const auto &ruler : rulers_)
            list.append(ruler->dictionaryRepresentation());
        ns::Error serialiseError;
        data = ns::PropertyList::dataWithPropertyList(QVariantMap{{QStringLiteral("rulers"), list}},
                                                      ns::PropertyList::Format::XML, &serialiseError);
        if (data.isEmpty()) {
            GVLog(QStringLiteral("Could not serialize rulers: %1").arg(serialiseError.description()));
            if (error) *error = serialiseError;
            return false;
        }
    }
    // The old row goes only when the new one is in.
    const bool ownTransaction = !database.inTransaction();
    if (ownTransaction && !database.beginTransaction()) {
        if (error) *error = ns::Error(QStringLiteral("KLDatabase"), 1, database.lastErrorMessage());
        return false;
    }
    bool ok =
        database.executeUpdate(QStringLiteral("delete from image_attributes where name = ?"), attributeName);
    if (ok && !data.isEmpty())
        ok = database.executeUpdate(QStringLiteral("insert into image_attributes (name, value) values (?,?)"),
                                    attributeName, data);
    if (!ok) {
        const QString message = database.lastErrorMessage();
        if (ownTransaction) database.rollback();
        GVLog(QStringLiteral("Could not write rulers: %1").arg(message));
        if (error) *error = ns::Error(QStringLiteral("KLDatabase"), 1, message);
        return false;
    }
    return !ownTransaction || database.commit();
}

void GVSurfaceRulerController::readFromDatabase(KLDatabase &database) {
    rulers_.clear();
    auto results = database.executeQuery(QStringLiteral("select value from image_attributes where name = ?"),
                                         attributeName);
    if (!results || !results->next()) return;
    const QByteArray data = results->dataForColumnIndex(0);
    results->close();
    ns::Error error;
    const QVariant root = ns::PropertyList::propertyListWithData(data, nullptr, &error);
    if (!root.isValid()) {
        GVLog(QStringLiteral("Error reading property list for attribute '%1'").arg(attributeName));
        GVLog(error.description());
        return;
    }
    for (const QVariant &entry : root.toMap().value(QStringLiteral("rulers")).toList())
        if (auto ruler = GVSurfaceRuler::rulerWithDictionary(entry.toMap())) rulers_.append(ruler);
}

void GVSurfaceRulerController::drawRulers(QPainter &painter, double s, int unit, double resolution) const {
    const double h = GVSurfaceRuler::rulerHalfWidth;
    for (const auto &ruler : rulers_) {
        const double L = std::floor(ruler->length() * s);
        painter.save();
        painter.translate(ruler->startPoint * s);
        painter.rotate(ruler->angle());
        const QRectF band(0, -h, L, 2 * h);
        painter.fillRect(band, QColor(236, 236, 236));
        painter.setPen(QPen(Qt::black, 2));
        painter.drawRect(band);
        painter.setClipRect(band);
        const GVRulerTickPlan plan = GVRulerTickPlan::plan(unit, resolution, s, L);
        for (const auto &tick : plan.ticks) {
            static const double heights[] = {10, 18, 24}, widths[] = {1, 1.5, 2};
            painter.fillRect(
                QRectF(tick.x + 0.5, h - heights[tick.kind] - 0.5, widths[tick.kind], heights[tick.kind]),
                tick.kind == 2 ? Qt::black : Qt::gray);
        }
        for (const auto &label : plan.labels) {
            QFont font = painter.font();
            font.setPixelSize(label.major ? 18 : 14);
            font.setBold(label.major);
            painter.setFont(font);
            const double w = QFontMetricsF(font).tightBoundingRect(label.text).width();
            painter.setPen(label.major ? Qt::black : Qt::gray);
            painter.drawText(QPointF(std::ceil(label.x - w / 2), (label.major ? 2 : 6) + 12), label.text);
        }
        painter.restore();
    }
}
