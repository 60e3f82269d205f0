/*
 * Draws a fill disc inside a stroke ring, turns mouse and drop input on them into colour and focus
 * changes and delegate calls, and adds a small widget that previews the two colours swapped. Hits
 * are found by distance from the centre, compared with fillRadius() and strokeRadius. A press sets
 * the focus and starts the pulse, moves change the focus without saving it, and the release first
 * calls the delegate and then saves the focus to the user defaults. The ring animation feeds
 * fillRadius(), so drawing and hits change together.
 */
#include "color/GVDuoColorWell.h"

#include "color/GVColorDrag.h"
#include "color/GVColorWell.h"
#include "foundation/GVTheme.h"
#include "foundation/KLBlockAnimation.h"
#include "foundation/KLNSViewAdditions.h"
#include "ns/ColorPanel.h"
#include "ns/NotificationCenter.h"
#include "ns/UserDefaults.h"
#include "shell/KLColorView+Themes.h"

#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QHelpEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>
#include <cmath>

const QString GVColorWellFocusStateKey = QStringLiteral("colorWellFocusState");
const QString GVColorWellsShouldDeactivateNotification =
    QStringLiteral("GVColorWellsShouldDeactivateNotification");

namespace {

// Leaves the painter with no pen and with the disc's brush, so a caller that outlines something
// afterwards must set both again.
void fillDisc(QPainter &p, QPointF c, double r, const QColor &color) {
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawEllipse(c, r, r);
}

// The mask drops other flags such as the keypad's before comparing, so Alt alone passes while
// Shift+Alt does not.
bool onlyAlt(Qt::KeyboardModifiers m) {
    return (m & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) ==
           Qt::AltModifier;
}

} // namespace

GVDuoColorWell::GVDuoColorWell(QWidget *parent)
    : QWidget(parent), strokeColor_(cg::Color::rgb(1, 1, 1)), fillColor_(cg::Color::rgb(0, 0, 0)) {
    // Restored through setWellFocusState, which does not write the value back. A stored number
    // other than 1 or 2 gives the fill.
    const QVariant stored = ns::UserDefaults::standardUserDefaults().objectForKey(GVColorWellFocusStateKey);
    if (stored.isValid()) setWellFocusState(stored.toInt());
    setAcceptDrops(true);
    setMinimumSize(34, 34);
}

GVDuoColorWell::~GVDuoColorWell() {
    stopPulse();
    if (ringAnimation_) ringAnimation_->stopAnimation();
}

void GVDuoColorWell::setStrokeColor(const cg::Color &color) {
    strokeColor_ = color;
    update();
    // The mini control paints from this well's colours and keeps no copy, so it has to be
    // repainted with the well.
    if (miniSwap_) miniSwap_->update();
}

void GVDuoColorWell::setFillColor(const cg::Color &color) {
    fillColor_ = color;
    update();
    if (miniSwap_) miniSwap_->update();
}

// Changes the focus without storing or redrawing, which the caller must do if it wants either. An
// unknown state such as 7 becomes 0, the fill.
void GVDuoColorWell::setWellFocusState(int state) {
    wellFocusState_ = (state == StrokeWell || state == NoWell) ? state : FillWell;
}

void GVDuoColorWell::setActiveColorWell(int well) {
    setWellFocusState(well);
    // Stores the member and not the argument, so an unknown value reaches the defaults already
    // turned into the fill.
    ns::UserDefaults::standardUserDefaults().setInteger(wellFocusState_, GVColorWellFocusStateKey);
    update();
}

void GVDuoColorWell::swapActiveColorWell() {
    setActiveColorWell(wellFocusState_ == FillWell ? StrokeWell : FillWell);
}

// With neither well focused the colour goes to the fill, the same choice activeColor() makes when
// reading.
void GVDuoColorWell::setActiveColor(const cg::Color &color) {
    if (wellFocusState_ == StrokeWell)
        setStrokeColor(color);
    else
        setFillColor(color);
}

void GVDuoColorWell::showColorPickerForActiveWell() {
    // There is no event here to take modifiers from, so the system panel is not asked for. With no
    // focus the delegate gets 2 and the fill colour.
    if (delegate_) delegate_->colorWellWantsPicker(this, wellFocusState_, activeColor(), false);
}

double GVDuoColorWell::fillRadius() const {
    // While animating, the radius runs between 8 at t = 0 and 16 at t = 1, so t = 0.5 gives 12.
    // Presses and drops during the animation are tested against this moving edge.
    if (fillAnimationState_ != 0) return 8 * fillAnimationT_ + 8;
    return shouldDrawStroke_ ? 8 : strokeRadius - 0.5;
}

void GVDuoColorWell::forceShowingOfStroke() {
    setShouldDrawStroke(true);
    // Needed when the ring is already shown, since the setter then returns without redrawing.
    update();
}

// Hiding the ring also moves the focus to the fill and stores it, because a stroke that cannot be
// seen must not stay focused.
void GVDuoColorWell::setShouldDrawStroke(bool flag) {
    if (flag == shouldDrawStroke_) return;
    const bool running = fillAnimationState_ != 0;
    if (running) {
        // A change while the last one runs takes effect at once.
        if (ringAnimation_) ringAnimation_->stopAnimation();
        ringAnimation_.reset();
        // From here fillRadius() answers with the resting radius for the new flag, so the disc
        // jumps to its final size.
        fillAnimationState_ = 0;
        shouldDrawStroke_ = flag;
        if (!flag) setActiveColorWell(FillWell);
        update();
        if (miniSwap_) miniSwap_->update();
        return;
    }
    if (!flag) setActiveColorWell(FillWell);
    // The flag changes before the first tick, so while the ring is still shrinking away a press
    // anywhere already counts as the fill.
    shouldDrawStroke_ = flag;
    fillAnimationT_ = flag ? 0 : 1;
    fillAnimationState_ = flag ? 1 : 2;
    // The animation may tick after the widget is destroyed; the weak pointer turns such a tick
    // into a no-op.
    QPointer<GVDuoColorWell> self(this);
    ringAnimation_ = KLElasticInWithBlock(
        [self, flag](float v, bool finished) {
            if (!self) return;
            // Showing the ring runs t backwards: v = 0.25 gives t = 0.75 and radius 14 when
            // showing, but t = 0.25 and radius 10 when hiding.
            self->fillAnimationT_ = flag ? 1 - v : v;
            if (finished) {
                // Cleared before the update below, so the last paint uses the resting radius, for
                // instance 15.5 and not 16 once the ring is hidden.
                self->fillAnimationState_ = 0;
                self->ringAnimation_.reset();
            }
            self->update();
        },
        60, 0.3);
    update();
    if (miniSwap_) miniSwap_->update();
}

// There is no outer limit here: a point beyond the ring also answers with the stroke. event()
// checks the outer edge before it asks.
QString GVDuoColorWell::toolTipAtPoint(QPointF point) const {
    if (!shouldDrawStroke_ || distanceFromCenter(point) <= fillRadius()) return tr("Fill Color");
    return tr("Stroke Color");
}

// Cuts the ties to the owner. Later presses and drops still change the well but report to nobody.
void GVDuoColorWell::jettison() {
    delegate_ = nullptr;
    miniSwap_ = nullptr;
}

double GVDuoColorWell::distanceFromCenter(QPointF point) const {
    const QPointF d = point - midPoint();
    return std::hypot(d.x(), d.y());
}

void GVDuoColorWell::drawAlphaClipInRect(QPainter &p, const QRectF &rect, double radius, const QRectF &bounds,
                                         bool) {
    p.save();
    QPainterPath clip;
    // One point smaller than the disc painted over it, which keeps the checker from showing around
    // that disc's edge.
    clip.addEllipse(bounds.center(), radius - 1, radius - 1);
    p.setClipPath(clip, Qt::IntersectClip);
    const bool dark = KLIsDarkMode();
    p.fillRect(rect, dark ? GVToolsBackgroundColor() : QColor(Qt::white));
    const QColor checker = QColor::fromRgbF(dark ? 0.1f : 0.85f, dark ? 0.1f : 0.85f, dark ? 0.1f : 0.85f);
    bool rowStartsFilled = false;
    // Cells are counted from the origin and shifted by 2. The first row leaves x = 0 empty and
    // fills 3 to 8; the next starts filled at -2 to 3. What falls outside the circle is cut by the
    // clip.
    for (double y = 0; y < bounds.height(); y += 5) {
        bool filled = rowStartsFilled;
        for (double x = 0; x < bounds.width(); x += 5) {
            if (filled) p.fillRect(QRectF(x - 2, y - 2, 5, 5), checker);
            filled = !filled;
        }
        rowStartsFilled = !rowStartsFilled;
    }
    p.restore();
}

void GVDuoColorWell::paintEvent(QPaintEvent *event) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF c = midPoint();
    const double s = klHiDPIScale(this);
    const bool dark = KLIsDarkMode();
    const QColor primary = GVPrimaryDarkColor();
    // Moved down by one point, so just a thin crescent shows below the dark edge disc drawn next.
    fillDisc(p, c + QPointF(0, 1), strokeRadius + 1 / s, dark ? Qt::black : Qt::white);
    fillDisc(p, c, strokeRadius + 1 / s, primary);
    drawAlphaClipInRect(p, event->rect(), strokeRadius, rect(), false);
    QColor highlight = primary;
    highlight.setAlphaF(float(highlightAlphaValue_));
    // The animation state keeps the stroke painted while the ring is being hidden, although the
    // flag is already false.
    if (shouldDrawStroke_ || fillAnimationState_ != 0) {
        if (strokeColor_.isValid()) fillDisc(p, c, strokeRadius, strokeColor_.toQColor());
        // Painted before the fill, which then covers the middle and leaves the highlight on the
        // ring alone.
        if (highlightState_ == 2) fillDisc(p, c, strokeRadius, highlight);
    }
    const double fr = fillRadius();
    // A second checker covers the stroke under the fill; without it a translucent fill would show
    // the stroke colour through.
    drawAlphaClipInRect(p, event->rect(), fr, rect(), false);
    if (fillColor_.isValid()) fillDisc(p, c, fr, fillColor_.toQColor());
    if (highlightState_ == 1) fillDisc(p, c, fr, highlight);
    // While the shared colour panel is up, a ring shows which well takes its colours.
    if (ns::ColorPanel::sharedColorPanelExists() && ns::ColorPanel::sharedColorPanel()->isVisible()) {
        // fillDisc left a solid brush, which would fill the outline drawn below.
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(primary, 1));
        if (wellFocusState_ == FillWell)
            p.drawEllipse(c, fr, fr);
        else if (wellFocusState_ == StrokeWell)
            p.drawEllipse(c, 15.5, 15.5);
    }
}

void GVDuoColorWell::stopPulse() {
    if (pulse_) pulse_->cancel();
    pulse_.reset();
}

void GVDuoColorWell::mousePressEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton) return;
    const double d = distanceFromCenter(event->position());
    lastDistance_ = d;
    // An Alt press returns before tracking_ is set, so the release that follows opens no chooser
    // and leaves the focus alone.
    if (onlyAlt(event->modifiers()) && d <= strokeRadius) {
        const cg::Color dragged = (!shouldDrawStroke_ || d <= fillRadius()) ? fillColor_ : strokeColor_;
        GVStartColorDrag(dragged, this);
        return;
    }
    pressClickCount_ = 1;
    tracking_ = true;
    QPointer<GVDuoColorWell> self(this);
    pulse_ = KLEaseInAndOutTimerWithBlock(
        [self](float v, bool) {
            if (!self) return;
            self->highlightAlphaValue_ = 1 - v;
            self->update();
        },
        40, 2);
    ns::NotificationCenter::defaultCenter().postNotificationName(GVColorWellsShouldDeactivateNotification);
    if (delegate_) delegate_->colorWellWillTrack(this);
    // Decided from the keys held at the press and kept for the release, so letting go of a key in
    // between changes nothing.
    useSystemPanel_ = GVColorWell::shouldUseSystemColorPicker(event->modifiers());
    // With the ring shown, a press beyond radius 16 matches no branch and the earlier focus stays.
    if (!shouldDrawStroke_)
        setWellFocusState(FillWell);
    else if (d <= fillRadius())
        setWellFocusState(FillWell);
    else if (d <= strokeRadius)
        setWellFocusState(StrokeWell);
    // Highlight numbers are one above the focus numbers, since 0 has to mean no highlight: fill 0
    // becomes 1, stroke 1 becomes 2.
    highlightState_ = wellFocusState_ == FillWell ? 1 : wellFocusState_ == StrokeWell ? 2 : 0;
    highlightAlphaValue_ = 1;
    update();
}

// The focus follows the mouse without being stored; the release does that once.
void GVDuoColorWell::mouseMoveEvent(QMouseEvent *event) {
    if (!tracking_) return;
    const double d = distanceFromCenter(event->position());
    lastDistance_ = d;
    int highlight;
    if (!shouldDrawStroke_ || d <= fillRadius()) {
        setWellFocusState(FillWell);
        highlight = 1;
    } else if (d <= strokeRadius) {
        setWellFocusState(StrokeWell);
        highlight = 2;
    } else {
        setWellFocusState(NoWell);
        highlight = 0;
    }
    if (highlight != highlightState_) {
        highlightState_ = highlight;
        update();
    }
}

void GVDuoColorWell::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton || !tracking_) return;
    // Cleared before the delegate is called, so moves that arrive while a chooser opens are not
    // taken as part of this press.
    tracking_ = false;
    lastDistance_ = distanceFromCenter(event->position());
    if (pressClickCount_ == 1 && delegate_)
        delegate_->colorWellWantsPicker(this, wellFocusState_,
                                        wellFocusState_ == StrokeWell ? strokeColor_ : fillColor_,
                                        useSystemPanel_);
    stopPulse();
    highlightState_ = 0;
    // The focus follows where the mouse was let go. With the ring hidden the stroke cannot be seen,
    // so a release there never focuses it.
    const double d = lastDistance_;
    // With the ring hidden, a release at 15.7 misses the fill's 15.5 but still gives the fill
    // through the second test. Beyond 16 the stored focus is neither well.
    int focus = NoWell;
    if (d <= fillRadius())
        focus = FillWell;
    else if (d <= strokeRadius)
        focus = shouldDrawStroke_ ? StrokeWell : FillWell;
    setActiveColorWell(focus);
}

void GVDuoColorWell::dragEnterEvent(QDragEnterEvent *event) {
    if (GVMimeDataHasColor(event->mimeData())) event->acceptProposedAction();
}

void GVDuoColorWell::dragMoveEvent(QDragMoveEvent *event) {
    if (GVMimeDataHasColor(event->mimeData())) event->acceptProposedAction();
}

bool GVDuoColorWell::performDragOperation(const QMimeData *data, QPointF point) {
    const cg::Color color = GVColorFromMimeData(data);
    if (!color.isValid()) return false;
    // A drop in a corner beyond the ring counts as the stroke too. The colour is set before the
    // owner is told, so the owner can read it from the well.
    if (shouldDrawStroke_ && distanceFromCenter(point) > fillRadius())
        setStrokeColor(color);
    else
        setFillColor(color);
    if (delegate_) delegate_->colorWellDidReceiveColor(this);
    return true;
}

void GVDuoColorWell::dropEvent(QDropEvent *event) {
    if (performDragOperation(event->mimeData(), event->position()))
        event->acceptProposedAction();
    else
        event->ignore();
}

bool GVDuoColorWell::event(QEvent *event) {
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const double d = distanceFromCenter(help->pos());
        if (d <= (shouldDrawStroke_ ? strokeRadius : fillRadius()))
            QToolTip::showText(help->globalPos(), toolTipAtPoint(help->pos()), this);
        else
            QToolTip::hideText();
        // Reported as handled even outside the discs, so the base class does not show a tool tip
        // of its own.
        return true;
    }
    return QWidget::event(event);
}

// ---- GVMiniDuoColorSwap ----

GVMiniDuoColorSwap::GVMiniDuoColorSwap(QWidget *parent) : QWidget(parent) {
    // The lowest disc has radius 7 about a centre moved down to 9, so it ends exactly at 16.
    setFixedSize(16, 16);
    setToolTip(tr("Swap Colors"));
}

void GVMiniDuoColorSwap::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF c = QRectF(rect()).center();
    const double s = klHiDPIScale(this);
    // Without a well, or after it is destroyed, a white stroke and black fill stand in.
    const cg::Color stroke = well_ ? well_->strokeColor() : cg::Color::rgb(1, 1, 1);
    const cg::Color fill = well_ ? well_->fillColor() : cg::Color::rgb(0, 0, 0);
    const bool ring = !well_ || well_->shouldDrawStroke();
    fillDisc(p, c + QPointF(0, 1), 7, KLIsDarkMode() ? Qt::black : Qt::white);
    fillDisc(p, c, strokeRadius + 1 / s, GVPrimaryDarkColor());
    // The colours as they would be after a swap.
    fillDisc(p, c, strokeRadius, (ring ? fill : stroke).toQColor());
    // With the ring hidden the single disc above already shows the stroke colour, which is what
    // the fill would become.
    if (ring) fillDisc(p, c, fillRadius, stroke.toQColor());
}

void GVMiniDuoColorSwap::mousePressEvent(QMouseEvent *event) {
    // Accepting the press makes this widget receive the matching release and keeps the press from
    // the parent.
    event->accept();
}

void GVMiniDuoColorSwap::mouseReleaseEvent(QMouseEvent *event) {
    const QPointF d = event->position() - QRectF(rect()).center();
    // The release position alone decides, so dragging off the circle before letting go cancels the
    // swap.
    if (std::hypot(d.x(), d.y()) <= strokeRadius && delegate_) {
        delegate_->colorWellWantsSwap();
        update();
    }
}
