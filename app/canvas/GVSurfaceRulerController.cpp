// The measuring rulers' interaction on the canvas: placing a ruler with the ruler tool, dragging its
// ends (Shift holds the free end to 45°, Space moves the whole ruler), moving it whole through the
// canvas's frame move, its cursor regions, the notch read-out and its two buttons.

#include "canvas/GVSurfaceRuler.h"

#include "canvas/GVCanvas.h"
#include "canvas/GVCanvasInteraction.h"
#include "canvas/GVCanvasToolOperations.h"
#include "cg/Context.h"
#include "document/GVDocument.h"
#include "foundation/GVRotation.h"
#include "foundation/KLMeasurementFormatter.h"
#include "ns/Cursor.h"
#include "ns/Menu.h"
#include "ns/UndoManager.h"
#include "ns/UserDefaults.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTransform>
#include <algorithm>
#include <cmath>

namespace {

// A hardware key code, compared with the event's keyCode() in beginModifyingRule; it is not the
// character code of a space, which is 32.
constexpr quint16 kSpaceKeyCode = 49;

// QTransform puts each new operation in front of the earlier ones, so a point meets these calls
// from the last to the first: moved so that `about` is the origin, turned, moved back. About (10,
// 10) by 90 degrees, (20, 10) becomes (10, 0), then (0, 10), then (10, 20). Swapping the two
// translations would turn about a different point.
QTransform turnAbout(QPointF about, double degrees) {
    QTransform t;
    t.translate(about.x(), about.y());
    t.rotate(degrees);
    t.translate(-about.x(), -about.y());
    return t;
}

// Opens and closes one undo group around a drag, when there is an undo manager.
class UndoGroup {
public:
    // A null manager makes the whole object do nothing, so callers pass undoManager() unchecked.
    // The pointer is not owned, and the manager has to outlive the group.
    explicit UndoGroup(ns::UndoManager *undo) : undo_(undo) {
        if (undo_) undo_->beginUndoGrouping();
    }
    // Closing in the destructor pairs the begin with an end however the enclosing method is left,
    // including the early breaks out of a drag loop.
    ~UndoGroup() {
        if (undo_) undo_->endUndoGrouping();
    }
    // A copy would close the same group a second time.
    UndoGroup(const UndoGroup &) = delete;
    UndoGroup &operator=(const UndoGroup &) = delete;

private:
    ns::UndoManager *undo_;
};

// The press a cursor region's block runs for.
GVEventPtr pressIn(const QPointer<GVCanvas> &canvas) {
    // Read when the block runs, not when the region is registered, so it is the current press. The
    // result is null once the canvas is gone, and the methods that receive it accept a null event.
    return canvas ? canvas->interaction().regionEvent : GVEventPtr();
}

// The read-out's angle field. Its text starts with the measured-angle mark, a character few fonts
// have (the usual interface fonts do not, and no fallback font may have it either, which showed an
// empty box), so the mark is drawn here as lines in the text's colour and only the rest of the text,
// plain Latin characters and the degree sign, is handed to the font. The text itself stays whole for
// accessibility and copying.
class AngleReadoutLabel : public QLabel {
public:
    using QLabel::QLabel;

    // This has to stay the character that updateInfoUIForRuler puts first in the angle text. If
    // the two differ, textAfterMark finds no mark and the label paints and measures itself as a
    // plain QLabel.
    static constexpr char32_t kAngleMark = 0x299D;

    // Both hints replace only the width, since the base class measures the mark as a glyph of the
    // font while paintEvent gives it the width of markAdvance.
    QSize sizeHint() const override { return withMarkWidth(QLabel::sizeHint()); }
    QSize minimumSizeHint() const override { return withMarkWidth(QLabel::minimumSizeHint()); }

protected:
    void paintEvent(QPaintEvent *event) override {
        const QString rest = textAfterMark();
        // A null string means that the text does not start with the mark, as before the first
        // read-out is set; plain label painting then does the whole job.
        if (rest.isNull()) {
            QLabel::paintEvent(event);
            return;
        }
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setFont(font());
        const QFontMetricsF metrics(font());
        const QRectF area = contentsRect();
        // Centres the font's line height in the contents and goes down by the ascent. In an area
        // 20 high, a font with ascent 12 and height 16 gets its baseline 2 + 12 = 14 below the
        // top.
        const double baseline = area.top() + (area.height() - metrics.height()) / 2 + metrics.ascent();
        const double side = markSide(metrics);
        // Painting by hand bypasses QLabel's own choice of colour, so the disabled look has to be
        // picked here.
        const QColor colour =
            palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, foregroundRole());
        const double width = std::max(1.0, metrics.lineWidth());
        // Half the pen's width to the right, so that the upright stroke, which is centred on its
        // path, is not cut off at the left edge.
        const QPointF corner(area.left() + width / 2, baseline);
        // A right angle opening up and to the right, the arc that measures it and a dot inside.
        QPainterPath mark;
        mark.moveTo(corner + QPointF(0, -side));
        mark.lineTo(corner);
        mark.lineTo(corner + QPointF(side, 0));
        const double radius = side * 0.62;
        // Moving to the arc's own starting point first keeps arcTo from joining the arc to the end
        // of the previous line. Qt measures arc angles anticlockwise from three o'clock, so 0 to
        // 90 runs from the level arm to the upright one.
        mark.moveTo(corner + QPointF(radius, 0));
        mark.arcTo(QRectF(corner.x() - radius, corner.y() - radius, 2 * radius, 2 * radius), 0, 90);
        painter.setPen(QPen(colour, width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(mark);
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        const double dot = std::max(0.9, width * 0.9);
        painter.drawEllipse(corner + QPointF(side * 0.3, -side * 0.3), dot, dot);
        painter.setPen(colour);
        painter.drawText(QPointF(area.left() + markAdvance(metrics), baseline), rest);
    }

private:
    // The text after the mark, or a null string when the text does not start with it.
    QString textAfterMark() const {
        const QString shown = text();
        const QString mark = QString::fromUcs4(&kAngleMark, 1);
        return shown.startsWith(mark) ? shown.mid(mark.size()) : QString();
    }
    // Ties the mark to the height of the capitals: a cap height of 8.6 gives a side of 9 + 1 = 10.
    static double markSide(const QFontMetricsF &metrics) { return std::ceil(metrics.capHeight()) + 1; }
    // The distance from the left edge to the text: the mark's side, its stroke and a small gap.
    // With cap height 8.6 and line width 1 that is 10 + 1 + 2 = 13. Painting and the size hints
    // share it, so a change here keeps the two in step.
    static double markAdvance(const QFontMetricsF &metrics) {
        return markSide(metrics) + std::max(1.0, metrics.lineWidth()) + std::ceil(metrics.capHeight() * 0.15);
    }
    // Rounds up so that the last character is not clipped: an advance of 13 and a text 40.2 wide
    // give 54, before the contents margins and the label's margin on both sides are added. Text
    // without the mark keeps the base hint.
    QSize withMarkWidth(QSize hint) const {
        const QString rest = textAfterMark();
        if (rest.isNull()) return hint;
        const QFontMetricsF metrics(font());
        const QMargins margins = contentsMargins();
        const int width = int(std::ceil(markAdvance(metrics) + metrics.horizontalAdvance(rest))) +
                          margins.left() + margins.right() + 2 * margin();
        return QSize(width, hint.height());
    }
};

// The read-out's panel: a rounded rectangle in the window's colour. Painted here rather than by a
// style sheet, whose style keeps the colours the panel and its labels were first shown with when the
// application's palette turns to the other appearance.
class ReadOutPanel : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(palette().window());
        painter.drawRoundedRect(QRectF(rect()), 8, 8);
    }
};

} // namespace

GVSurfaceRulerController::GVSurfaceRulerController(std::shared_ptr<ns::UndoManager> undoManager)
    : ownUndo_(std::move(undoManager)) {}

GVSurfaceRulerController::~GVSurfaceRulerController() {
    // The notch content may have been handed back (no parent) by the canvas.
    if (view_ && !view_->parentWidget()) delete view_.data();
}

std::shared_ptr<GVSurfaceRulerController>
GVSurfaceRulerController::rulerControllerForCanvas(GVCanvas *canvas) {
    auto controller = std::make_shared<GVSurfaceRulerController>();
    controller->canvasObject_ = canvas;
    // Remembers that there was a canvas even after the weak pointer has gone null; undoManager()
    // needs to tell a lost canvas from one that was never set.
    controller->hasCanvas_ = canvas != nullptr;
    return controller;
}

GVCanvas *GVSurfaceRulerController::canvas() const {
    // The cast holds because only GVCanvas pointers are ever stored in canvasObject_. The result
    // is null once the canvas is destroyed, so callers check it each time.
    return static_cast<GVCanvas *>(canvasObject_.data());
}

ns::UndoManager *GVSurfaceRulerController::undoManager() const {
    // Once a canvas has been set and destroyed the answer is null, not ownUndo_. The controller's
    // own manager serves only when no canvas was set or the canvas has no document.
    if (hasCanvas_) {
        if (!canvas()) return nullptr;
        if (auto document = canvas()->document()) return document->undoManager();
    }
    return ownUndo_.get();
}

std::shared_ptr<KLMeasurementFormatter> GVSurfaceRulerController::measurementFormatter() const {
    if (canvas())
        if (auto document = canvas()->document())
            if (auto formatter = document->measurementFormatter()) return formatter;
    // A new formatter for each call, so settings changed on it do not last. Callers use the result
    // without a null check.
    auto formatter = KLMeasurementFormatter::formatterWithFormat(KLMeasurementFormatter::Pixels);
    formatter->setDpi(72);
    return formatter;
}

// Only queues the area; the canvas redraws after a commitSurfaceNeedsDisplay. Drags call this
// before and after changing the points, so that both the old and the new place are repainted by
// one commit.
void GVSurfaceRulerController::addRulerBoundsToPendingRedisplay(const GVSurfaceRuler &ruler) {
    if (canvas())
        canvas()->appendSurfaceNeedsDisplayInCanvasRect(ruler.updateBoundsForCanvas(canvas()->scale()));
}

void GVSurfaceRulerController::redisplayRuler(const GVSurfaceRuler &ruler) {
    if (!canvas()) return;
    canvas()->appendSurfaceNeedsDisplayInCanvasRect(ruler.updateBoundsForCanvas(canvas()->scale()));
    canvas()->commitSurfaceNeedsDisplay();
}

void GVSurfaceRulerController::removeAllRulers() {
    // Going from the end keeps the indexes still to be visited valid. It also suits undo, which
    // runs backwards: the ruler at 0 returns first, then 1, so each index fits the list when its
    // ruler is put back.
    for (qsizetype i = rulers_.size() - 1; i >= 0; --i)
        removeRulerAtIndex(i);
}

void GVSurfaceRulerController::deleteRulerFromMenuItem(QObject *menuItem) {
    auto *item = qobject_cast<ns::MenuItem *>(menuItem);
    if (!item) return;
    const auto ruler = item->representedObject().value<std::shared_ptr<GVSurfaceRuler>>();
    // The ruler may have been removed since the menu was built, in which case indexOf gives -1 and
    // nothing happens. An item carrying another type yields a null ruler, which is ignored too.
    const qsizetype index = rulers_.indexOf(ruler);
    if (ruler && index >= 0) removeRulerAtIndex(index);
}

// A null ruler simply deselects everything. The changed areas are queued but not committed here,
// and the selection is not registered for undo.
void GVSurfaceRulerController::selectRuler(const std::shared_ptr<GVSurfaceRuler> &ruler) {
    for (const auto &other : std::as_const(rulers_))
        if (other != ruler && other->isSelected) {
            other->isSelected = false;
            addRulerBoundsToPendingRedisplay(*other);
        }
    if (!ruler) return;
    ruler->isSelected = true;
    addRulerBoundsToPendingRedisplay(*ruler);
}

std::shared_ptr<GVSurfaceRuler> GVSurfaceRulerController::selectedRuler() const {
    for (const auto &ruler : rulers_)
        if (ruler->isSelected) return ruler;
    return nullptr;
}

void GVSurfaceRulerController::rotate(double degrees) {
    if (!canvas()) return;
    auto document = canvas()->document();
    if (!document) return;
    // The centre is taken from the document's bounds at the time of the call, so the result
    // depends on whether the canvas has already been resized. No undo group is opened here; a
    // caller that wants one step has to open it.
    const QTransform turn = turnAbout(document->canvasBounds().center(), degrees);
    for (const auto &ruler : std::as_const(rulers_)) {
        ruler->setStartPoint(turn.map(ruler->startPoint));
        ruler->setEndPoint(turn.map(ruler->endPoint));
    }
}

void GVSurfaceRulerController::offsetBy(QPointF offset) {
    for (const auto &ruler : std::as_const(rulers_)) {
        ruler->setStartPoint(ruler->startPoint + offset);
        ruler->setEndPoint(ruler->endPoint + offset);
    }
}

// ---- Read-out ----

QWidget *GVSurfaceRulerController::view() {
    // Built once and reused, but view_ is weak: if a parent widget has deleted the panel, the next
    // call builds a new one with new labels.
    if (view_) return view_;
    auto *view = new ReadOutPanel;
    view->setObjectName(nibName());
    auto *grid = new QGridLayout(view);
    grid->setContentsMargins(12, 6, 12, 6);
    grid->setHorizontalSpacing(14);
    grid->setVerticalSpacing(2);
    // Creates a plain label unless the caller brings its own, as the angle field does. The minimum
    // width keeps the columns from shrinking when the values are short.
    auto label = [view](const char *name, QLabel *field = nullptr) {
        if (!field) field = new QLabel(view);
        field->setObjectName(QString::fromLatin1(name));
        field->setMinimumWidth(90);
        return field;
    };
    xLabel_ = label("xLabel");
    yLabel_ = label("yLabel");
    widthLabel_ = label("widthLabel");
    heightLabel_ = label("heightLabel");
    lengthLabel_ = label("lengthLabel");
    angleLabel_ = label("angleLabel", new AngleReadoutLabel(view));
    grid->addWidget(xLabel_, 0, 0);
    grid->addWidget(widthLabel_, 0, 1);
    grid->addWidget(lengthLabel_, 0, 2);
    grid->addWidget(yLabel_, 1, 0);
    grid->addWidget(heightLabel_, 1, 1);
    grid->addWidget(angleLabel_, 1, 2);
    straightenButton_ = new QPushButton(tr("Straighten"), view);
    straightenButton_->setObjectName(QStringLiteral("straightenButton"));
    straightenButton_->setToolTip(tr("Rotate the image so that the ruler lies level"));
    setDPIButton_ = new QPushButton(tr("Drawing Scale…"), view);
    setDPIButton_->setObjectName(QStringLiteral("setDPIButton"));
    setDPIButton_->setToolTip(tr("Set the image's resolution from the ruler's real length"));
    // Stays disabled until updateInfoUIForRuler has seen a ruler, its unit and the installed hook.
    setDPIButton_->setEnabled(false);
    grid->addWidget(straightenButton_, 0, 3);
    grid->addWidget(setDPIButton_, 1, 3);
    // With `this` as the context Qt drops the connections when the controller goes, so a panel
    // that outlives it in some parent has buttons that do nothing.
    connect(straightenButton_, &QPushButton::clicked, this, [this] { straightenCanvasBasedOnRulerAction(); });
    connect(setDPIButton_, &QPushButton::clicked, this, [this] { assignDrawingScaleOnRulerAction(); });
    view->adjustSize();
    // Has to be set before the read-out is filled: updateInfoUIForRuler calls view() again and,
    // with view_ still null, would build another panel without end.
    view_ = view;
    if (auto ruler = selectedRuler()) updateInfoUIForRuler(ruler);
    return view;
}

void GVSurfaceRulerController::updateRulerUnits() {
    if (!rulers_.isEmpty() && canvas()) canvas()->setSurfaceNeedsDisplay();
    // Refreshing goes through view(), which would create the panel; the check keeps a mere change
    // of unit from building one that nobody has shown.
    if (xLabel_)
        if (auto ruler = selectedRuler()) updateInfoUIForRuler(ruler);
}

void GVSurfaceRulerController::updateInfoUIForRuler(const std::shared_ptr<GVSurfaceRuler> &ruler) {
    if (!ruler) return;
    view();
    const auto formatter = measurementFormatter();
    const QPointF s = ruler->startPoint, e = ruler->endPoint;
    // The casts cut the fraction off towards zero, so 12.9 reads as 12 and -3.7 as -3. Width and
    // height are cut after subtracting: from 10.6 to 20.2 the width is 9.6 and shows 9. Only the
    // length keeps its fraction.
    xLabel_->setText(QStringLiteral("X: %1").arg(formatter->pixelsToFormattedString(qint64(s.x()))));
    yLabel_->setText(QStringLiteral("Y: %1").arg(formatter->pixelsToFormattedString(qint64(s.y()))));
    widthLabel_->setText(
        QStringLiteral("W: %1").arg(formatter->pixelsToFormattedString(qint64(std::abs(e.x() - s.x())))));
    heightLabel_->setText(
        QStringLiteral("H: %1").arg(formatter->pixelsToFormattedString(qint64(std::abs(e.y() - s.y())))));
    lengthLabel_->setText(
        QStringLiteral("L: %1").arg(formatter->fractionalPixelsToFormattedString(ruler->length())));
    // Uses the signed direction, so what angle() gives as 270 is shown as -90.000.
    angleLabel_->setText(QStringLiteral("⦝: %1°").arg(ruler->readoutAngle(), 0, 'f', 3));
    const quint64 unit = formatter->measurementFormat();
    // The hook is looked at only here, so installing it later enables the button at the next
    // refresh. Format 3 counts here, although drawSCTMRect draws that format's ticks as pixels.
    setDPIButton_->setEnabled(bool(drawingScaleHook()) && (unit == 1 || unit == 2 || unit == 3));
}

void GVSurfaceRulerController::pushCanvasNotch() {
    if (!canvas()) return;
    QWidget *content = view();
    // Each drag calls this at its start; the comparison keeps the same panel from being pushed
    // again on top of itself.
    if (canvas()->currentNotchController() != content) canvas()->pushNotchController(content);
}

void GVSurfaceRulerController::straightenCanvasBasedOnRulerAction(QObject *) {
    auto ruler = selectedRuler();
    if (!ruler || !canvas()) return;
    if (auto document = canvas()->document()) document->rotateImageWithAngle(ruler->angle(), true);
}

GVSurfaceRulerController::DrawingScaleHook &GVSurfaceRulerController::drawingScaleHook() {
    // One hook for the whole process, shared by all controllers. It is returned by reference so
    // that it can be installed by assignment, and it is empty until then.
    static DrawingScaleHook hook;
    return hook;
}

QPointer<QObject> &GVSurfaceRulerController::drawingScaleMenuTarget() {
    static QPointer<QObject> target;
    return target;
}

void GVSurfaceRulerController::assignDrawingScaleOnRulerAction(QObject *) {
    auto ruler = selectedRuler();
    if (!ruler || !drawingScaleHook()) return;
    // Makes sure that the button used as the popover's anchor exists, since this can be called
    // before the panel was ever shown.
    view();
    drawingScaleHook()(setDPIButton_, canvas(), ruler);
}

// ---- Interaction ----

void GVSurfaceRulerController::beginRulerPlacementOrModificationWithAction(const GVActionPtr &action,
                                                                           GVCanvas *canvas) {
    if (!action || !canvas) return;
    // A controller without a living canvas adopts the one it is used on. This has to come before
    // pushCanvasNotch and undoManager(), which both depend on the stored canvas.
    if (!this->canvas()) {
        canvasObject_ = canvas;
        hasCanvas_ = true;
    }
    pushCanvasNotch();
    const GVEventPtr event = action->startingEvent();
    QPointF at;
    // Without a starting event the pointer's current place is used, rounded to whole canvas
    // pixels.
    if (event) {
        const GVCanvas::LocatedEvent located = canvas->locatedEvent(*event);
        at = canvas->canvasLocationFromEventn(&located);
    } else {
        at = canvas->canvasLocationWithoutEvent();
        at = QPointF(std::round(at.x()), std::round(at.y()));
    }
    auto ruler = std::make_shared<GVSurfaceRuler>(at, at);
    ruler->setCanvas(canvas);
    // Gives the ruler the controller's own manager, so that its point changes are registered on
    // the one grouped below when the canvas has no document.
    if (ownUndo_) ruler->setUndoManager(ownUndo_);
    // Placing and the first drag are one step.
    UndoGroup group(undoManager());
    addRuler(ruler);
    // `event` may be null here. The ruler starts with both ends at the press, and the drag moves
    // its end; the group opened by the drag nests inside this one.
    beginModifyingRule(ruler, false, canvas, event);
}

void GVSurfaceRulerController::beginModifyingRule(const std::shared_ptr<GVSurfaceRuler> &ruler,
                                                  bool isStartPoint, GVCanvas *canvas,
                                                  const GVEventPtr &event) {
    if (!ruler || !canvas) return;
    UndoGroup group(undoManager());
    // Set before selectRuler, because the bounds queued there cover the guide lines' span only
    // while the ruler is moving.
    ruler->isMoving = true;
    selectRuler(ruler);
    pushCanvasNotch();
    updateInfoUIForRuler(ruler);
    canvas->beginEchoingMoveToRulers(ruler->frame());
    bool shift = event && (event->modifierFlags() & ns::Event::ShiftKeyMask);
    int options = canvas->eventSnapOption();
    // Read once, so a change of the preference during a drag takes effect at the next one.
    if (ns::UserDefaults::standardUserDefaults().boolForKey(QStringLiteral("surfaceRulerShouldSnapToPixels")))
        options |= 8;

    std::shared_ptr<GVSurfaceRuler> spaceCopy;
    QPointF spacePoint;
    // The last place applied to the dragged end, after any snapping. It stands in for the pointer
    // when an event carries no location of its own.
    QPointF current = isStartPoint ? ruler->startPoint : ruler->endPoint;
    // Which end is being dragged now; it starts as isStartPoint and changes each time the ends are
    // swapped.
    bool S = isStartPoint;
    for (;;) {
        // Key presses are awaited until Space goes down, and key releases from then on until the
        // whole-ruler move ends.
        const quint64 keyMask =
            spaceCopy ? ns::Event::maskForType(ns::Event::KeyUp) : ns::Event::maskForType(ns::Event::KeyDown);
        const quint64 mask = ns::Event::maskForType(ns::Event::LeftMouseUp) |
                             ns::Event::maskForType(ns::Event::LeftMouseDragged) |
                             ns::Event::maskForType(ns::Event::FlagsChanged) | keyMask;
        QPointF p;
        const GVEventPtr next = canvas->nextEventMatchingMask(mask, &p, options);
        // No event ends the drag just as the mouse-up does. Both leave by break, not return, so
        // that the clean-up after the loop still runs.
        if (!next) break;
        const ns::Event::Type type = next->type();
        if (type == ns::Event::LeftMouseUp) break;
        if (type == ns::Event::KeyDown || type == ns::Event::KeyUp) {
            if (next->isARepeat()) continue;
            const bool space = next->keyCode() == kSpaceKeyCode;
            if (type == ns::Event::KeyDown && space) {
                if (!spaceCopy) {
                    // The copy fixes the ruler as it was when Space went down, and later positions
                    // are that copy plus the total offset, so rounding does not add up. With Space
                    // pressed at (100, 50) and the pointer now at (110, 55), both ends lie (10, 5)
                    // from their copies.
                    spaceCopy = ruler->copy();
                    spacePoint = current;
                }
            } else {
                // Any other key, or Space going up, ends the whole-ruler move.
                spaceCopy.reset();
            }
            continue;
        }
        if (type == ns::Event::FlagsChanged) {
            shift = next->modifierFlags() & ns::Event::ShiftKeyMask;
            // Pressing Shift thus snaps the end at once, without waiting for the mouse to move.
            // Releasing it leaves the end at the snapped place until the next drag event.
            p = current;
        } else {
            shift = next->modifierFlags() & ns::Event::ShiftKeyMask;
        }
        addRulerBoundsToPendingRedisplay(*ruler);
        if (spaceCopy) {
            const QPointF d = p - spacePoint;
            ruler->setStartPoint(spaceCopy->startPoint + d);
            ruler->setEndPoint(spaceCopy->endPoint + d);
        } else {
            // The line is snapped about the end that stays put, which is the opposite of the one
            // being dragged.
            if (shift) p = GVSnapLine(S ? ruler->endPoint : ruler->startPoint, p);
            if (S)
                ruler->setStartPoint(p);
            else
                ruler->setEndPoint(p);
            // The start stays the left end: past the other end the ends swap and the other one is
            // dragged from then on.
            if (ruler->isFlipped()) {
                // With the start at (100, 0) and the end dragged from (150, 0) to (80, 0), the
                // swap makes the start (80, 0) and the end (100, 0), and S turns true so that the
                // pointer keeps hold of the same physical end. An exactly vertical ruler is not
                // swapped.
                ruler->flip();
                S = !S;
            }
        }
        current = p;
        addRulerBoundsToPendingRedisplay(*ruler);
        canvas->commitSurfaceNeedsDisplay();
        canvas->continueEchoingMoveToRulers(ruler->frame());
        updateInfoUIForRuler(ruler);
    }
    ruler->isMoving = false;
    redisplayRuler(*ruler);
    canvas->updateCursors();
    canvas->stopEchoingMoveToRulers();
}

void GVSurfaceRulerController::beginMovingRuler(const std::shared_ptr<GVSurfaceRuler> &ruler,
                                                GVCanvas *canvas, const GVEventPtr &event) {
    if (!ruler || !canvas) return;
    UndoGroup group(undoManager());
    selectRuler(ruler);
    pushCanvasNotch();
    updateInfoUIForRuler(ruler);
    const QRectF startFrame = ruler->frame();
    canvas->beginEchoingMoveToRulers(startFrame);
    std::make_shared<ns::Cursor>(QCursor(Qt::ClosedHandCursor))->push();
    ruler->isMoving = true;
    // Fixed before tracking starts: each step is computed from these points and startFrame, not
    // from the previous step, so the ruler keeps its length and angle without drift.
    const QPointF startStart = ruler->startPoint, startEnd = ruler->endPoint;
    QPointF down = canvas->canvasLocationWithoutEvent();
    if (event) down = canvas->canvasLocationFromGVEvent(*event);
    const bool shift = event && (event->modifierFlags() & ns::Event::ShiftKeyMask);
    const GVFrameMoveEventSource source = GVCanvasFrameMoveEventSource(canvas);
    // The block captures local variables by reference, so it may run only while this call is in
    // progress.
    canvas->toolOperations().trackFrameMoveWithEvent(
        canvas, startFrame, down, shift, source, [&](const GVFrameMoveEvent &, const QRectF &frame) {
            // The frame's corner gives the offset for both ends: a frame that began at (10, 20)
            // and is now at (15, 18) moves them by (5, -2).
            const QPointF d = frame.topLeft() - startFrame.topLeft();
            addRulerBoundsToPendingRedisplay(*ruler);
            ruler->setStartPoint(startStart + d);
            ruler->setEndPoint(startEnd + d);
            addRulerBoundsToPendingRedisplay(*ruler);
            canvas->commitSurfaceNeedsDisplay();
            updateInfoUIForRuler(ruler);
            canvas->continueEchoingMoveToRulers(ruler->frame());
            return true;
        });
    ruler->isMoving = false;
    redisplayRuler(*ruler);
    canvas->updateCursors();
    canvas->stopEchoingMoveToRulers();
    // Matches the closed-hand push above; a return added between the two would leave that cursor
    // on the stack.
    ns::Cursor::pop();
}

void GVSurfaceRulerController::resetCursorRectsInCanvas(GVCanvas *canvas) {
    if (!canvas || rulers_.isEmpty()) return;
    // The lower limit keeps the divisions below finite at a zoom of zero. Sizes are divided by the
    // scale to stay constant on screen: the half width of 24 is 12 canvas pixels at scale 2 and 48
    // at 0.5.
    const double s = std::max(canvas->scale(), 1e-6);
    const double h = GVSurfaceRuler::rulerHalfWidth / s;
    const auto resize = std::make_shared<ns::Cursor>(QCursor(Qt::SizeHorCursor));
    const auto openHand = std::make_shared<ns::Cursor>(QCursor(Qt::OpenHandCursor));
    const auto disappearing = std::make_shared<ns::Cursor>(QCursor(Qt::ForbiddenCursor));
    QPointer<GVSurfaceRulerController> self(this);
    QPointer<GVCanvas> weakCanvas(canvas);
    // Drawing goes forward through the list, so walking it backwards registers the top-most ruler
    // first. Within a ruler the end handles are registered before the band they lie in.
    for (auto it = rulers_.crbegin(); it != rulers_.crend(); ++it) {
        // The blocks run later, so they hold the controller, canvas and ruler weakly and do
        // nothing when one of them is gone.
        const std::weak_ptr<GVSurfaceRuler> weak = *it;
        const GVSurfaceRuler &ruler = **it;
        const double a = ruler.angle();
        QPainterPath startHandle, endHandle;
        // The handles are laid out as if the ruler were level, then turned about their own end. At
        // scale 2 a start of (100, 50) gives x from 100 to 110 and y from 38 to 62 before turning;
        // the end handle reaches back from the end in the same way.
        startHandle.addRect(QRectF(ruler.startPoint.x(), ruler.startPoint.y() - h, 20 / s, 2 * h));
        endHandle.addRect(QRectF(ruler.endPoint.x() - 20 / s, ruler.endPoint.y() - h, 20 / s, 2 * h));
        auto drag = [self, weakCanvas, weak](bool isStart) {
            return [self, weakCanvas, weak, isStart](GVLayerCanvasServices &, const QVariantMap &) {
                if (self && weakCanvas)
                    if (auto r = weak.lock())
                        self->beginModifyingRule(r, isStart, weakCanvas, pressIn(weakCanvas));
            };
        };
        canvas->addCanvasCursorPath(turnAbout(ruler.startPoint, a).map(startHandle), resize, drag(true));
        canvas->addCanvasCursorPath(turnAbout(ruler.endPoint, a).map(endHandle), resize, drag(false));
        // Scale 1 leaves the points in canvas pixels, and the width factor 1 / s makes the band's
        // half width equal to h.
        canvas->addCanvasCursorPath(ruler.drawPathWithScale(1, 1 / s), openHand,
                                    [self, weakCanvas, weak](GVLayerCanvasServices &, const QVariantMap &) {
                                        if (self && weakCanvas)
                                            if (auto r = weak.lock())
                                                self->beginMovingRuler(r, weakCanvas, pressIn(weakCanvas));
                                    });
        if (ruler.isSelected) {
            // Worked out beside a level ruler and then turned with it; the square around the
            // centre itself stays upright. At scale 1 a level ruler starting at (100, 50) has the
            // centre (84, 65) and the button from (74, 55) to (94, 75).
            const QPointF centre =
                turnAbout(ruler.startPoint, a)
                    .map(QPointF(ruler.startPoint.x() - 16 / s, ruler.startPoint.y() + h / 2 + 3 / s));
            const QRectF button(centre.x() - 10 / s, centre.y() - 10 / s, 20 / s, 20 / s);
            canvas->addCanvasCursorRect(button, disappearing,
                                        [self, weak](GVLayerCanvasServices &, const QVariantMap &) {
                                            if (!self) return;
                                            if (auto r = weak.lock()) {
                                                // Looked up at the press, because the list may have
                                                // changed since the region was registered; a ruler
                                                // no longer in it is left alone.
                                                const qsizetype index = self->rulers_.indexOf(r);
                                                if (index >= 0) self->removeRulerAtIndex(index);
                                            }
                                        });
        }
    }
}

// ---- Drawing ----

bool GVSurfaceRulerController::drawSCTMRect(const QRectF &, cg::Context &context, GVCanvas *canvas) {
    if (rulers_.isEmpty() || !canvas) return false;
    const auto formatter = measurementFormatter();
    const quint64 format = formatter->measurementFormat();
    // Formats other than 1 and 2 are drawn with pixel ticks.
    const int unit = format == 1 || format == 2 ? int(format) : 0;
    // The saved state confines the half-unit shift to the rulers.
    context.saveGState();
    context.translateCTM(-0.5, -0.5);
    // Later rulers cover earlier ones. A resolution that is not positive is replaced by 72, so the
    // tick plan does not receive zero.
    for (const auto &ruler : std::as_const(rulers_))
        ruler->drawSCTMRect(context, canvas->scale(), unit, formatter->dpi() > 0 ? formatter->dpi() : 72,
                            canvas->darkAppearance(), canvas->retinaScale());
    context.restoreGState();
    return true;
}

void GVSurfaceRulerController::canvasDidChangeEffectiveAppearance(GVCanvas *canvas) {
    if (!canvas) return;
    // All areas are queued first and committed together, on the canvas passed in and not the
    // stored one.
    for (const auto &ruler : std::as_const(rulers_))
        canvas->appendSurfaceNeedsDisplayInCanvasRect(ruler->updateBoundsForCanvas(canvas->scale()));
    canvas->commitSurfaceNeedsDisplay();
}
