/*
 * Models measuring rulers laid over the canvas: their geometry, hit testing, drawing, undo and
 * storage. A ruler is two end points in canvas units; the band, guides, angle, length and tick
 * marks are derived from them when needed, while the band's width stays fixed on the surface
 * whatever the scale. The controller keeps the ordered list, and its insert and remove steps
 * register each other as undo. Drawing asks a separate tick plan for positions and labels, then
 * paints them in a coordinate frame turned along the ruler. The list is saved as one XML property
 * list in a row of the document's database and read back from it.
 */
#include "canvas/GVSurfaceRuler.h"

#include "canvas/GVCanvas.h"
#include "cg/Color.h"
#include "cg/Context.h"
#include "database/KLDatabase.h"
#include "database/KLResultSet.h"
#include "document/GVDocument.h"
#include "foundation/GVLog.h"
#include "foundation/KLMeasurementFormatter.h"
#include "ns/Error.h"
#include "ns/PropertyList.h"
#include "ns/UndoManager.h"
#include "shell/GVUI.h"
#include "shell/KLColorView+Themes.h"

#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QTextLayout>
#include <QTransform>
#include <cmath>

// The row name shared by writing and reading; with a different value, rulers already saved under
// this one would no longer be found.
const QString GVSurfaceRulerController::attributeName = QStringLiteral("orvia.surfaceRulers");

namespace {

QString pointString(QPointF p) {
    // Seventeen significant digits bring a double back exactly, so saving and reading a ruler does
    // not shift its ends.
    return QStringLiteral("{%1, %2}").arg(QString::number(p.x(), 'g', 17), QString::number(p.y(), 'g', 17));
}

std::optional<QPointF> pointFromString(const QString &text) {
    // The pattern only limits which characters may appear. Text such as "{1-2, 3}" still matches
    // and is refused by the number conversion below, which uses the C locale so that the decimal
    // point does not depend on the user's settings.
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

QString GVSurfaceRulerPointString(QPointF point) {
    return pointString(point);
}

std::optional<QPointF> GVSurfaceRulerPointFromString(const QString &text) {
    return pointFromString(text);
}

void GVSurfaceRuler::setCanvas(GVCanvas *canvas) {
    canvasObject_ = canvas;
    // Kept apart from the pointer so that undoer() can tell a ruler that was given no canvas from
    // one whose canvas has gone.
    hasCanvas_ = canvas != nullptr;
}

GVCanvas *GVSurfaceRuler::canvas() const {
    return static_cast<GVCanvas *>(canvasObject_.data());
}

// A ruler on a canvas records into its document's undo manager. Once that canvas is gone the
// answer is null and changes go unrecorded; without a canvas, or with a canvas that has no
// document, the ruler's own manager is used, which may be null too.
ns::UndoManager *GVSurfaceRuler::undoer() const {
    if (hasCanvas_) {
        if (!canvas()) return nullptr;
        if (auto document = canvas()->document()) return document->undoManager();
    }
    return ownUndo_.get();
}

void GVSurfaceRuler::setStartPoint(QPointF point) {
    // QPointF compares with a tolerance, so a negligible move leaves no undo step behind.
    if (point == startPoint) return;
    if (ns::UndoManager *undo = undoer()) {
        std::weak_ptr<GVSurfaceRuler> weak = weak_from_this();
        const QPointF old = startPoint;
        // The step calls this same setter, which registers the opposite step in turn, and that is
        // what makes redo work. The weak pointer keeps the undo stack from holding the ruler
        // alive; if the ruler is gone the step does nothing.
        undo->registerUndoWithTarget(static_cast<const void *>(this), [weak, old] {
            if (auto ruler = weak.lock()) ruler->setStartPoint(old);
        });
    }
    startPoint = point;
    didChange();
}

void GVSurfaceRuler::setEndPoint(QPointF point) {
    if (point == endPoint) return;
    if (ns::UndoManager *undo = undoer()) {
        std::weak_ptr<GVSurfaceRuler> weak = weak_from_this();
        const QPointF old = endPoint;
        // Works as in setStartPoint(): undoing goes through the setter and so records its own
        // redo.
        undo->registerUndoWithTarget(static_cast<const void *>(this), [weak, old] {
            if (auto ruler = weak.lock()) ruler->setEndPoint(old);
        });
    }
    endPoint = point;
    didChange();
}

void GVSurfaceRuler::didChange() {
    if (canvas()) canvas()->setSurfaceNeedsDisplayInCanvasRect(updateBoundsForCanvas(canvas()->scale()));
}

double GVSurfaceRuler::length() const {
    const QPointF d = endPoint - startPoint;
    // The sum is narrowed to float before the root, so the result carries about seven significant
    // digits. Ends 3 and 4 units apart on the two axes give 5.
    return double(std::sqrt(float(d.x() * d.x() + d.y() * d.y())));
}

// Degrees from 0 up to but not including 360. From (0, 0) to (0, -10) atan2 gives -90, which
// becomes 270.
double GVSurfaceRuler::angle() const {
    if (startPoint == endPoint) return 0;
    double degrees = std::atan2(endPoint.y() - startPoint.y(), endPoint.x() - startPoint.x()) * 180 / M_PI;
    if (degrees < 0) degrees += 360;
    // A tiny negative angle plus 360 can round to exactly 360, which has to read as 0 to stay in
    // range.
    return degrees >= 360 ? 0 : degrees;
}

// Keeps the signed range of atan2, -180 to 180, so the line that angle() calls 270 reads -90 here.
double GVSurfaceRuler::readoutAngle() const {
    return std::atan2(endPoint.y() - startPoint.y(), endPoint.x() - startPoint.x()) * 180 / M_PI;
}

QRectF GVSurfaceRuler::frame() const {
    // Normalized because the end may lie left of or above the start, which would otherwise give a
    // negative width or height.
    return QRectF(startPoint, endPoint).normalized();
}

void GVSurfaceRuler::flip() {
    // Both ends are copied first, since the first setter overwrites the start. Between the two
    // calls the ends coincide and the ruler has no length.
    const QPointF start = startPoint, end = endPoint;
    setStartPoint(end);
    setEndPoint(start);
}

// The canvas rectangle to repaint for this ruler. While it is moving, the rectangle has to span
// the long guide lines as well, so it is built from the same 10000 units either side of the middle
// that guidePathWithScale() draws.
QRectF GVSurfaceRuler::updateBoundsForCanvas(double scale) const {
    QRectF bounds = frame();
    if (isMoving) {
        const QPointF mid = (startPoint + endPoint) / 2;
        QTransform turn;
        turn.translate(mid.x(), mid.y());
        turn.rotate(angle());
        turn.translate(-mid.x(), -mid.y());
        bounds = QRectF(turn.map(QPointF(-10000, mid.y())), turn.map(QPointF(10000, mid.y()))).normalized();
    }
    // The half width is in surface units, so it is divided by the scale to get canvas units: at
    // scale 0.5 it counts double, plus a margin of 10. The lower limit avoids dividing by zero.
    const double grow = std::ceil(rulerHalfWidth / std::max(scale, 1e-6)) + 10;
    return bounds.adjusted(-grow, -grow, grow, grow);
}

QPainterPath GVSurfaceRuler::drawPathWithScale(double s, double w) const {
    // The ends are scaled, the half width is not: the band keeps its width in the units drawn in.
    QTransform turn;
    // Only turned, not moved, because `up` is an offset across the ruler that is added to both
    // ends. A ruler from (0, 0) to (100, 0) at scale 2 gets corners at x 0 and 200, one half width
    // above and below the line.
    turn.rotate(angle());
    const QPointF up = turn.map(QPointF(0, rulerHalfWidth * w));
    const QPointF start = startPoint * s, end = endPoint * s;
    QPainterPath path;
    path.moveTo(start + up);
    path.lineTo(end + up);
    path.lineTo(end - up);
    path.lineTo(start - up);
    path.closeSubpath();
    return path;
}

// Two lines that prolong the long edges of the band, 10000 canvas units each way from its middle.
QPainterPath GVSurfaceRuler::guidePathWithScale(double s, double w) const {
    const QPointF mid = (startPoint + endPoint) / 2 * s;
    QTransform t;
    // QTransform applies the later call first: points are turned about the origin and then moved
    // to the middle. Swapping the two calls would swing the middle around the origin.
    t.translate(mid.x(), mid.y());
    t.rotate(angle());
    QPainterPath path;
    for (double side : {1.0, -1.0}) {
        const double y = side * rulerHalfWidth * w;
        path.moveTo(t.map(QPointF(-10000 * s, y)));
        path.lineTo(t.map(QPointF(10000 * s, y)));
    }
    return path;
}

std::shared_ptr<GVSurfaceRuler> GVSurfaceRuler::copy() const {
    // Only the ends are passed on. Canvas and undo manager are set when the copy is put into a
    // controller with insertRuler().
    return std::make_shared<GVSurfaceRuler>(startPoint, endPoint);
}

QVariantMap GVSurfaceRuler::dictionaryRepresentation() const {
    return {{QStringLiteral("sp"), pointString(startPoint)}, {QStringLiteral("ep"), pointString(endPoint)}};
}

QString GVSurfaceRuler::description() const {
    return QStringLiteral("<GVSurfaceRuler %1> %2 - %3")
        .arg(quintptr(this), 0, 16)
        .arg(pointString(startPoint), pointString(endPoint));
}

// Null when either end is missing or malformed; a missing key yields an empty string, which the
// point pattern refuses.
std::shared_ptr<GVSurfaceRuler> GVSurfaceRuler::rulerWithDictionary(const QVariantMap &dictionary) {
    const auto start = pointFromString(dictionary.value(QStringLiteral("sp")).toString());
    const auto end = pointFromString(dictionary.value(QStringLiteral("ep")).toString());
    if (!start || !end) return nullptr;
    return std::make_shared<GVSurfaceRuler>(*start, *end);
}

double GVSurfaceRuler::opticalWidthOfAttributedString(const QString &text, const QFont &font, long tag) {
    // One cache for the process: the labels repeat on every frame.
    static QHash<QString, double> cache;
    // The font is not part of the key, so each tag must stand for one font only. Reusing a tag
    // with another font would return the width measured for the first one.
    const QString key = QStringLiteral("%1-%2").arg(text).arg(tag);
    if (auto it = cache.constFind(key); it != cache.constEnd()) return *it;
    QTextLayout layout(text, font);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    double width = 0;
    if (line.isValid()) {
        line.setNumColumns(int(text.size()));
        width = line.naturalTextRect().width();
        // The width of the visible ink is preferred, so that labels centre on what is seen. Blank
        // text has no ink and keeps the layout width.
        const QRectF inked = QFontMetricsF(font).tightBoundingRect(text);
        if (inked.width() > 0) width = inked.width();
    }
    layout.endLayout();
    cache.insert(key, width);
    return width;
}
// Computes marks without drawing. `length` and the resulting positions are in drawn units, with
// the scale `s` already applied. Tick kinds are 0 for minor, 1 for medium and 2 for major. With
// unit 1 and resolution 144 the steps before scaling are 144, 18 and 9; with unit 2 and resolution
// 254 they are 100, 20 and 10.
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
    // Ticks closer than this would run together. At scale 0.3 in the default unit the minor step
    // is 1.5 and is dropped, while the medium step of 6 stays. The limits also keep a zero step
    // from looping forever. Rounding touches only the stored value, so the error does not add up
    // along the ruler.
    if (n > 2)
        for (double x = std::floor(n); x < L; x += n)
            result.ticks.push_back({std::rint(x), 0});
    if (m > 4)
        for (double x = std::floor(m); x < L; x += m)
            result.ticks.push_back({std::rint(x), 1});
    // Majors are added last, so that when drawn in order they cover shorter ticks at the same
    // place.
    if (M > 0)
        for (double x = M; x < L; x += M)
            result.ticks.push_back({std::rint(x), 2});

    // Medium steps are labelled only when they are more than 60 drawn units apart. In the default
    // unit, scale 4 gives 80 and labels every 20 units; scale 3 gives exactly 60 and labels only
    // the majors.
    const bool mediumLabels = m > 60;
    const double step = mediumLabels ? m : M;
    if (step <= 0) return result;
    long k = 1;
    for (double x = std::floor(step); x < L; x += step, ++k) {
        const double r = std::fmod(x, M);
        // The first position was floored, so later ones can fall just short of a multiple and the
        // test needs slack on both sides. At scale 3.33 the steps are 66.6 and 333; the fifth
        // label lands on 332.4, 0.6 below the major, and is labelled "100".
        const bool atMajor = r < 2 || M - r < 2;
        if (atMajor) {
            const long units = std::lround(x / M);
            QString text = QString::number(unit == 0 || (unit != 1 && unit != 2) ? units * 100 : units);
            if (unit == 1) text += QLatin1Char('"');
            result.labels.push_back({x, text, true});
        } else if (mediumLabels) {
            // `k` counts medium steps from 1. The seventh gives "7/8" in unit 1 and ".4" in unit 2
            // (7 % 5 is 2, doubled); the third gives "60" in the default unit.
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
    // Clamped before it is captured below, so undo removes the place actually used.
    index = std::clamp<qsizetype>(index, 0, rulers_.size());
    if (hasCanvas_) ruler->setCanvas(canvas());
    // Checked after the canvas is set: a ruler that already reaches an undo manager, through its
    // document or its own, keeps it.
    if (ownUndo_ && !ruler->undoer()) ruler->setUndoManager(ownUndo_);
    // The step holds a plain `this`, guarded by a weak reference to the controller's alive_ token.
    // It addresses the ruler by index, which is right as long as steps are undone in reverse
    // order.
    if (ns::UndoManager *undo = undoManager())
        undo->registerUndoWithTarget(static_cast<const void *>(this),
                                     [alive = std::weak_ptr<int>(alive_), this, index] {
                                         if (alive.lock()) removeRulerAtIndex(index);
                                     });
    rulers_.insert(index, ruler);
    redisplayRuler(*ruler);
    didChange();
    // The rulers' cursor regions follow the list.
    if (canvas()) canvas()->updateCursors();
}

void GVSurfaceRulerController::removeRulerAtIndex(qsizetype index) {
    if (index < 0 || index >= rulers_.size()) return;
    const auto ruler = rulers_.takeAt(index);
    redisplayRuler(*ruler);
    // The step owns the removed ruler, so undo puts back the same object and not a copy. Earlier
    // steps that moved its ends hold weak references to that object and go on working.
    if (ns::UndoManager *undo = undoManager())
        undo->registerUndoWithTarget(static_cast<const void *>(this),
                                     [alive = std::weak_ptr<int>(alive_), this, ruler, index] {
                                         if (alive.lock()) insertRuler(ruler, index);
                                     });
    didChange();
    // If no selected ruler is left and the controller's view is the one on show, that view is
    // taken down, as it has nothing to edit.
    if (!selectedRuler() && canvas() && view_ && canvas()->currentNotchController() == view_)
        canvas()->popNotchController();
    if (canvas()) canvas()->updateCursors();
}

std::shared_ptr<GVSurfaceRuler> GVSurfaceRulerController::rulerUnderCanvasLocation(QPointF point,
                                                                                   double scale) const {
    // The band has a fixed width on the surface, so the reach in canvas units grows as the scale
    // shrinks. The list is searched from its end, and the later ruler wins where two overlap.
    const double half = GVSurfaceRuler::rulerHalfWidth / std::max(scale, 1e-6);
    for (auto it = rulers_.crbegin(); it != rulers_.crend(); ++it) {
        const auto &ruler = *it;
        QTransform toRuler;
        // Moves the start to the origin, then turns the ruler onto the x axis. For a ruler from
        // (10, 10) to (10, 110), the point (10, 60) becomes (50, 0), which is inside the range 0
        // to 100.
        toRuler.rotate(-ruler->angle());
        toRuler.translate(-ruler->startPoint.x(), -ruler->startPoint.y());
        const QPointF p = toRuler.map(point);
        if (p.x() >= 0 && p.x() <= ruler->length() && std::abs(p.y()) <= half) return ruler;
    }
    return nullptr;
}

bool GVSurfaceRulerController::writeToDatabase(KLDatabase &database, ns::Error *error) const {
    // Stays empty when there are no rulers; the old row is then deleted and none inserted.
    // Serializing comes before any database change, so a failure here leaves the stored row as it
    // was.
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
    // The old row goes only when the new one is in: a transaction of its own, or a savepoint inside
    // the caller's (the document's save).
    const bool ownTransaction = !database.inTransaction();
    const QString savepoint = QStringLiteral("surfaceRulers");
    const bool begun =
        ownTransaction ? database.beginTransaction() : database.startSavePointWithName(savepoint);
    if (!begun) {
        if (error) *error = ns::Error(QStringLiteral("KLDatabase"), 1, database.lastErrorMessage());
        return false;
    }
    bool ok =
        database.executeUpdate(QStringLiteral("delete from image_attributes where name = ?"), attributeName);
    if (ok && !data.isEmpty())
        ok = database.executeUpdate(QStringLiteral("insert into image_attributes (name, value) values (?,?)"),
                                    attributeName, data);
    if (!ok) {
        // Read before rolling back, since further database calls may replace the last error.
        const QString message = database.lastErrorMessage();
        if (ownTransaction) {
            database.rollback();
        } else {
            database.rollbackToSavePointWithName(savepoint);
            // Rolling back to a savepoint leaves it open, so it has to be released too.
            database.releaseSavePointWithName(savepoint);
        }
        GVLog(QStringLiteral("Could not write rulers: %1").arg(message));
        if (error) *error = ns::Error(QStringLiteral("KLDatabase"), 1, message);
        return false;
    }
    return ownTransaction ? database.commit() : database.releaseSavePointWithName(savepoint);
}

// Replaces the list with the stored one. A missing or unreadable row leaves the list empty. Rulers
// are appended directly and not through insertRuler(), so loading creates no undo steps.
void GVSurfaceRulerController::readFromDatabase(KLDatabase &database) {
    rulers_.clear();
    if (canvas()) canvas()->setSurfaceNeedsDisplay();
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
    // An entry without two valid ends is skipped and the others are kept.
    for (const QVariant &entry : root.toMap().value(QStringLiteral("rulers")).toList())
        if (auto ruler = GVSurfaceRuler::rulerWithDictionary(entry.toMap())) {
            if (hasCanvas_) ruler->setCanvas(canvas());
            if (ownUndo_) ruler->setUndoManager(ownUndo_);
            rulers_.append(ruler);
        }
    if (canvas()) canvas()->updateCursors();
}

namespace {

// Text as filled glyph outlines in a y-up context, its origin (the baseline's left end) at `at`.
void fillText(cg::Context &context, const QString &text, const QFont &font, QPointF at) {
    QPainterPath glyphs;
    glyphs.addText(0, 0, font, text);
    QTransform place;
    place.translate(at.x(), at.y());
    // Qt builds glyph outlines with y pointing down; without the flip the text would stand on its
    // head in this context.
    place.scale(1, -1);
    context.fillPath(place.map(glyphs));
}

QFont labelFont(bool major) {
    QFont font;
    font.setPixelSize(major ? 18 : 14);
    font.setBold(major);
    return font;
}

cg::Color colorOf(const QColor &color) {
    return cg::Color::fromQColor(color);
}

// Falls back to fixed greys when there is no theme or its colour is invalid.
QColor rulerBackground(bool dark) {
    if (auto theme = GVUI::currentTheme()) {
        const QColor color = dark ? theme->toolPaletteBackgroundColorDark : theme->toolPaletteBackgroundColor;
        if (color.isValid()) return color;
    }
    return dark ? QColor(52, 52, 54) : QColor(236, 236, 236);
}

} // namespace

// Paints from back to front: guides while moving, the band, ticks and labels, the length box, then
// the delete button when selected. The scale is applied to the points and not to the context, so
// lines, ticks and text keep their size at any zoom.
void GVSurfaceRuler::drawSCTMRect(cg::Context &context, double s, int unit, double resolution, bool dark,
                                  double retinaScale) const {
    const double h = rulerHalfWidth;
    const QColor white95 = QColor::fromRgbF(0.95f, 0.95f, 0.95f);
    if (isMoving) {
        context.setStrokeColor(colorOf(GVGuideHighlightColor()));
        context.setLineWidth(1);
        context.strokePath(guidePathWithScale(s, 1));
    }
    const QPainterPath band = drawPathWithScale(s, 1);
    context.setFillColor(colorOf(rulerBackground(dark)));
    context.fillPath(band);
    context.setStrokeColor(colorOf(Qt::black));
    context.setLineWidth(2);
    context.strokePath(band);

    const double L = std::floor(length() * s);
    context.saveGState();
    // Cuts off ticks and labels at the band's edges. From here to the restore, x runs along the
    // ruler from its start and y across it, from -h to h.
    context.clipToPath(band);
    context.translateCTM(startPoint.x() * s, startPoint.y() * s);
    context.rotateCTM(angle() * M_PI / 180);
    const GVRulerTickPlan plan = GVRulerTickPlan::plan(unit, resolution, s, L);
    // The three tables are indexed by the tick's kind.
    static const double heights[] = {10, 18, 24}, widths[] = {1, 1.5, 2};
    const QColor tickColors[] = {dark ? Qt::white : Qt::lightGray, dark ? Qt::white : Qt::gray,
                                 dark ? Qt::white : Qt::black};
    for (const auto &tick : plan.ticks) {
        context.setFillColor(colorOf(tickColors[tick.kind]));
        // Ticks hang inward from the edge at y = h: a major one covers h - 24.5 to h - 0.5.
        context.fillRect(
            QRectF(tick.x + 0.5, h - heights[tick.kind] - 0.5, widths[tick.kind], heights[tick.kind]));
    }
    for (const auto &label : plan.labels) {
        const QFont font = labelFont(label.major);
        // Tags 1 and 2 stand for the two label fonts in the width cache, which does not look at
        // the font itself.
        const double w = opticalWidthOfAttributedString(label.text, font, label.major ? 2 : 1);
        context.setFillColor(colorOf(label.major ? (dark ? white95 : QColor(Qt::black))
                                                 : (dark ? white95 : QColor(Qt::gray))));
        const double y0 = label.major ? 2 : 6;
        fillText(context, label.text, font,
                 QPointF(std::ceil(label.x - w / 2) + 1 / std::max(retinaScale, 1.0), y0 - h));
    }

    // The length at the far end.
    QString lengthText;
    if (auto formatter =
            KLMeasurementFormatter::formatterWithFormat(quint64(unit == 1 || unit == 2 ? unit : 0))) {
        formatter->setDpi(resolution);
        // Takes the length in canvas units, so the readout does not change with the zoom.
        lengthText = formatter->fractionalPixelsToFormattedString(length());
    }
    const QFont large = labelFont(true);
    const double w = opticalWidthOfAttributedString(lengthText, large, 1234);
    QPainterPath box;
    // The box ends 5 units before the far end, with 10 units of padding beside the text. With L at
    // 300 and text 60 wide it spans 215 to 295 and the text starts at 225.
    box.addRoundedRect(QRectF(L - 15 - w - 10, -(h + 5) / 2, w + 20, h + 5), 5, 5);
    context.setFillColor(colorOf(rulerBackground(dark)));
    context.fillPath(box);
    context.setStrokeColor(colorOf(dark ? white95 : QColor(Qt::black)));
    context.setLineWidth(2);
    context.strokePath(box);
    context.setFillColor(colorOf(dark ? white95 : QColor(Qt::black)));
    fillText(context, lengthText, large, QPointF(L - 15 - w, -12 + 2));
    context.restoreGState();

    if (isSelected) {
        // The delete button beside the start.
        context.saveGState();
        // The restore above dropped the frame along with the clip, so the frame is set up again.
        // The button spans x from -28 to -4, before the ruler's start, and would be cut away by
        // the band's clip.
        context.translateCTM(startPoint.x() * s, startPoint.y() * s);
        context.rotateCTM(angle() * M_PI / 180);
        const QRectF button(-16 - 12, 3, 24, 24);
        context.setFillColor(colorOf(QColor(90, 90, 90)));
        context.fillEllipseInRect(button);
        context.setStrokeColor(colorOf(Qt::white));
        context.setLineWidth(2);
        QPainterPath cross;
        const QRectF inner = button.adjusted(8, 8, -8, -8);
        cross.moveTo(inner.topLeft());
        cross.lineTo(inner.bottomRight());
        cross.moveTo(inner.topRight());
        cross.lineTo(inner.bottomLeft());
        context.strokePath(cross);
        context.restoreGState();
    }
}
