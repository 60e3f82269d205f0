// The curves view. Curve units are the view's own points (y up from the bottom edge); the view is
// laid out 256 points square, so the curves' 0 … 255 square fills it.

#include "filters/GVCurvesView.h"

#include "filters/GVColorOnlyFilter.h"
#include "filters/GVCurvesFilter.h"
#include "filters/GVMonotoneFilter.h"
#include "filters/GVSimpleHistogramFilter.h"
#include "foundation/GVCIImageAdditions.h"
#include "foundation/GVTheme.h"
#include "foundation/KLNSViewAdditions.h"
#include "foundation/NSCursorAdditions.h"

#include "ci/CIColor.h"
#include "ci/CIContext.h"
#include "ci/CIVector.h"
#include "ns/EventTracker.h"
#include "ns/UndoManager.h"

#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace {
constexpr quint64 kDragMask =
    ns::Event::maskForType(ns::Event::LeftMouseDragged) | ns::Event::maskForType(ns::Event::LeftMouseUp);
constexpr double kHitRadius = 4;
constexpr double kRemovalDistance = 10;

// The view's points of a curve (y up) in Qt's painting space.
QPainterPath painted(const KLBezierPath &path, double height) {
    QTransform toQt;
    // QTransform applies the later call first, so a point is flipped and then moved down: with a
    // height of 256, y = 0 lands at 256 and y = 255 at 1.
    toQt.translate(0, height);
    toQt.scale(1, -1);
    return toQt.map(path.nspath().toQPainterPath());
}
} // namespace

// ---- Channel button ----

GVCurvesViewChannelButton::GVCurvesViewChannelButton(QWidget *parent) : QWidget(parent) {
    setFixedSize(20, 20);
}

// Changes only this button. Keeping a single button selected is the job of the view's
// channelButtonDidClick.
void GVCurvesViewChannelButton::setSelected(bool selected) {
    selected_ = selected;
    update();
}

void GVCurvesViewChannelButton::setColor(const QColor &color) {
    color_ = color;
    update();
}

void GVCurvesViewChannelButton::mousePressEvent(QMouseEvent *event) {
    event->accept();
    if (channelChangeDelegate_) channelChangeDelegate_->channelButtonDidClick(this);
}

void GVCurvesViewChannelButton::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // For the fixed width of 20 this gives 10, so the outer disc has radius 8 and the colour disc
    // on top has radius 5. The ring between them shows the selection.
    const double r = std::floor(width() / 2.0);
    const QPointF centre(width() / 2.0, height() / 2.0);
    const bool dark = KLIsDarkMode();
    p.setPen(dark ? QColor::fromRgbF(1, 1, 1, 0.5f) : QColor::fromRgbF(0, 0, 0, 0.5f));
    p.setBrush(selected_ ? GVControlAccentColor() : (dark ? QColor(Qt::black) : QColor(Qt::white)));
    p.drawEllipse(centre, r - 2, r - 2);
    p.setPen(QColor::fromRgbF(0, 0, 0, 0.5f));
    p.setBrush(color_);
    p.drawEllipse(centre, r - 5, r - 5);
}

// ---- View ----

GVCurvesView::GVCurvesView(QWidget *parent) : QWidget(parent) {
    // Gives all four paths an object before anything can paint or press. No delegate is set yet,
    // so nobody is notified.
    resetCurves();
}

GVCurvesView::~GVCurvesView() {
    delegate_ = nullptr;
}

void GVCurvesView::setChannelButtons(GVCurvesViewChannelButton *all, GVCurvesViewChannelButton *red,
                                     GVCurvesViewChannelButton *green, GVCurvesViewChannelButton *blue) {
    aChannelButton_ = all;
    rChannelButton_ = red;
    gChannelButton_ = green;
    bChannelButton_ = blue;
    const QColor colours[4] = {Qt::black, Qt::red, Qt::green, Qt::blue};
    GVCurvesViewChannelButton *buttons[4] = {all, red, green, blue};
    // Any of the buttons may be null. The first one starts selected, which puts the view in its
    // all-channels state.
    for (int i = 0; i < 4; ++i)
        if (buttons[i]) {
            buttons[i]->setChannelChangeDelegate(this);
            buttons[i]->setColor(colours[i]);
            buttons[i]->setSelected(i == 0);
        }
}

// Falls back to the all-channels button when none is selected. That pointer can itself be null, so
// callers compare against it only after a null check and otherwise treat the case as all channels.
GVCurvesViewChannelButton *GVCurvesView::selectedButton() const {
    for (GVCurvesViewChannelButton *b :
         {aChannelButton_.data(), rChannelButton_.data(), gChannelButton_.data(), bChannelButton_.data()})
        if (b && b->selected()) return b;
    return aChannelButton_;
}

void GVCurvesView::resetCurves() {
    independentRed_ = independentGreen_ = independentBlue_ = false;
    rgbPath_ = GVCurvesFilter::basePath();
    // Each channel needs its own object. The drag edits the working paths one by one, and removing
    // an anchor from a shared object would remove it once per channel.
    rPath_ = rgbPath_->copy();
    gPath_ = rgbPath_->copy();
    bPath_ = rgbPath_->copy();
    update();
    if (delegate_) delegate_->curvesDidUpdate(this);
}

QList<KLBezierPathRef> GVCurvesView::rgbCurves() const {
    return {rPath_, gPath_, bPath_};
}

void GVCurvesView::setRGBCurves(const QList<KLBezierPathRef> &curves, bool shouldNotifyDelegate) {
    // An incomplete list leaves the current curves as they are and does not notify the delegate.
    if (curves.size() < 3 || !curves[0] || !curves[1] || !curves[2]) return;
    const KLBezierPathRef &r = curves[0], &g = curves[1], &b = curves[2];
    rgbPath_ = GVCurvesFilter::basePath();
    independentRed_ = independentGreen_ = independentBlue_ = false;
    const bool rg = r->isEqualToPath(*g), gb = g->isEqualToPath(*b), rb = r->isEqualToPath(*b);
    if (rg && gb) {
        rgbPath_ = r->copy();
        rPath_ = r->copy();
        gPath_ = r->copy();
        bPath_ = r->copy();
    } else {
        rPath_ = r->copy();
        gPath_ = g->copy();
        bPath_ = b->copy();
        // When two channels match, they keep following the RGB curve and the third stands alone:
        // if green equals blue but red differs, red becomes independent and the RGB curve is a
        // copy of green.
        if (gb) independentRed_ = true, rgbPath_ = g->copy();
        if (rb) independentGreen_ = true, rgbPath_ = r->copy();
        if (rg) independentBlue_ = true, rgbPath_ = r->copy();
        if (!gb && !rb && !rg) independentRed_ = independentGreen_ = independentBlue_ = true;
    }
    update();
    if (shouldNotifyDelegate && delegate_) delegate_->curvesDidUpdate(this);
}

QList<KLBezierPathRef> GVCurvesView::workingPaths() const {
    GVCurvesViewChannelButton *selected = selectedButton();
    if (selected && selected == rChannelButton_) return {rPath_};
    if (selected && selected == gChannelButton_) return {gPath_};
    if (selected && selected == bChannelButton_) return {bPath_};
    // The RGB curve comes first because the drag takes its horizontal limits from the first path.
    // The followers must have the same anchors in the same order, since one index is applied to
    // all of them.
    QList<KLBezierPathRef> paths{rgbPath_};
    if (!independentRed_) paths << rPath_;
    if (!independentGreen_) paths << gPath_;
    if (!independentBlue_) paths << bPath_;
    return paths;
}

// Selects the clicked button and clears the others. The repaint is needed because the selection
// decides which curves are drawn and how the histogram is tinted.
void GVCurvesView::channelButtonDidClick(GVCurvesViewChannelButton *button) {
    for (GVCurvesViewChannelButton *b :
         {aChannelButton_.data(), rChannelButton_.data(), gChannelButton_.data(), bChannelButton_.data()})
        if (b) b->setSelected(b == button);
    update();
}

// The stored picture stays in use until this is called. Passing null makes the next paint build a
// new histogram from the delegate's image.
void GVCurvesView::setHistogramCache(const ci::CIImagePtr &image) {
    histogramCache_ = image;
    update();
}

QPointF GVCurvesView::unitsForWindowPoint(QPointF windowPoint) const {
    return klConvertPointFromWindow(this, windowPoint);
}

void GVCurvesView::mousePressEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton) return;
    event->accept();
    // The whole drag runs inside this call, so the handler returns only once the drag has ended.
    mouseDown(ns::Event::fromQt(event, this));
}

void GVCurvesView::mouseDown(const ns::Event &event) {
    // Stays true through the drag, so a delegate told of a change can tell from isChanging that
    // more may follow.
    isChanging_ = true;
    GVCurvesViewChannelButton *selected = selectedButton();
    KLBezierPathRef target = rgbPath_;
    if (selected && selected == rChannelButton_) target = rPath_, independentRed_ = true;
    if (selected && selected == gChannelButton_) target = gPath_, independentGreen_ = true;
    if (selected && selected == bChannelButton_) target = bPath_, independentBlue_ = true;
    const QPointF at = unitsForWindowPoint(event.locationInWindow());
    // An existing anchor within 4 points is taken first; only if there is none is a new one
    // inserted. A negative index from the insertion means the press started nothing, and the
    // method ends there.
    int64_t index = target->indexOfAnchorClosestToPoint(at, kHitRadius);
    if (index < 0) {
        index = target->insertAnchorAtPoint(at, -1, kHitRadius);
        if (index < 0) {
            isChanging_ = false;
            return;
        }
        update();
        // The new anchor exists only in the RGB curve so far. Copying that curve to the followers
        // gives them the same anchor at the same index, which the drag relies on.
        if (target == rgbPath_) {
            if (!independentRed_) rPath_ = rgbPath_->copy();
            if (!independentGreen_) gPath_ = rgbPath_->copy();
            if (!independentBlue_) bPath_ = rgbPath_->copy();
        }
    }
    // Events are handled while the drag runs and the view may be destroyed meanwhile, so the
    // member is written afterwards only if the view still exists.
    QPointer<GVCurvesView> self(this);
    beginMovingAnchor(index);
    if (self) isChanging_ = false;
}

void GVCurvesView::beginMovingAnchor(int64_t index) {
    const QList<KLBezierPathRef> paths = workingPaths();
    if (paths.isEmpty()) return;
    const KLBezierPathRef &first = paths.front();
    const int64_t last = int64_t(first->anchorCount()) - 1;
    if (index < 0 || index > last) return;
    // An inner anchor must stay at least one unit from its neighbours: between anchors at 0 and
    // 255 it can move from 1 to 254. The end anchors get limits of their own below.
    double lowX = index == 0 ? 0 : first->locationForAnchorAtIndex(uint64_t(index - 1)).x() + 1;
    double highX = index == last ? first->locationForAnchorAtIndex(uint64_t(index)).x()
                                 : first->locationForAnchorAtIndex(uint64_t(index + 1)).x() - 1;
    // The first anchor is held at x = 0 and a last anchor at 255 stays at 255, so both move only
    // vertically.
    if (index == 0) highX = 0;
    if (index == last) lowX = 255;
    const bool removable = index != 0 && index != last;
    // Everything the drag changes is one undo step: the event's group stays open until it ends.
    ns::UndoManager::EventTrackingScope tracking;
    // True while the removal cursor is pushed, so that each push is matched by one pop.
    bool armed = false;
    QPointer<GVCurvesView> self(this);
    for (;;) {
        // Waits at most ten seconds for a drag or release. Getting no event ends the drag just as
        // a release does.
        std::optional<ns::Event> event =
            ns::EventTracker::shared().nextEventMatchingMask(window(), kDragMask, QDeadlineTimer(10000));
        if (!self) {
            if (armed) ns::Cursor::pop();
            return;
        }
        if (!event || event->type() == ns::Event::LeftMouseUp) break;
        const QPointF mouse = unitsForWindowPoint(event->locationInWindow());
        // The upper limit is applied last and wins if the limits cross. With neighbours at 100 and
        // 101 the lower limit is 101 and the upper 100, and x becomes 100; std::clamp does not
        // allow such limits.
        const double x = std::min(std::max(mouse.x(), lowX), highX);
        const double y = std::clamp(mouse.y(), 0.0, 255.0);
        // Measures only how far the pointer has gone past the horizontal limit. With a limit of
        // 254, a pointer at 270 is 16 away and arms the removal, while moving back to 260 leaves 6
        // and disarms it.
        const double away = std::fabs(mouse.x() - x);
        if (removable && !armed && away > kRemovalDistance) {
            gv_disappearingItemCursor()->push();
            armed = true;
        } else if (armed && away <= kRemovalDistance) {
            ns::Cursor::pop();
            armed = false;
        }
        // One path after another; one redraw once all have moved.
        for (const KLBezierPathRef &path : paths) {
            path->moveAnchorAtIndex(index, QPointF(x, y), true);
            path->smoothOutForRamp();
        }
        if (delegate_) delegate_->curvesDidUpdate(this);
        if (!self) return;
        update();
    }
    // Removal waits for the end of the drag, so the anchor can still be rescued by moving back. It
    // is taken out of every working path to keep their indices aligned.
    if (armed) {
        ns::Cursor::pop();
        for (const KLBezierPathRef &path : paths) {
            path->removeAnchorAtIndex(uint64_t(index));
            path->smoothOutForRamp();
        }
        update();
        if (delegate_) delegate_->curvesDidUpdate(this);
    }
}

void GVCurvesView::drawHistogramInRect(QPainter &painter, const QRectF &rect) {
    if (!histogramCache_) {
        ci::CIImagePtr image = delegate_ ? delegate_->imageForHistogram() : nullptr;
        if (!image) return;
        const QRectF e = image->extent();
        // Moves the image's corner to the origin, so the scaling below, which works about the
        // origin, leaves it there.
        if (std::fabs(e.x()) > 1e-6 || std::fabs(e.y()) > 1e-6)
            image = image->imageByTranslating(-e.x(), -e.y());
        // Fewer pixels make the histogram cheaper: an image of 1000 by 500 shrinks to 300 by 150,
        // about 9 percent of the pixels.
        image = image->imageByApplyingTransform(QTransform::fromScale(0.3, 0.3));
        GVSimpleHistogramFilter histogram;
        histogram.setValue(QVariant::fromValue(image), ci::kCIInputImageKey);
        histogram.setValue(QVariant::fromValue(ci::CIVector::vectorWithX(256, 256)),
                           QStringLiteral("inputSize"));
        const ci::CIImagePtr picture = histogram.outputImage();
        if (!picture) return;
        // The flattened picture is stored before any tint is applied, so switching channel or
        // appearance reuses it and repeats only the steps below.
        histogramCache_ = imageByFlatteningWithFormat(picture, ci::CIFormat::RGBA8);
        if (!histogramCache_) return;
    }
    // The grey level of the tint, darker in dark mode. For a single channel it fills the two other
    // components, so red in dark mode is (1, 0.3, 0.3).
    const double v = KLIsDarkMode() ? 0.3 : 0.75;
    GVCurvesViewChannelButton *selected = selectedButton();
    ci::CIImagePtr image = histogramCache_;
    ci::CIColor tint(v, v, v, 1);
    if (selected && selected != aChannelButton_) {
        GVColorOnlyFilter only;
        only.redOnly = selected == rChannelButton_;
        only.greenOnly = selected == gChannelButton_;
        only.blueOnly = selected == bChannelButton_;
        only.setValue(QVariant::fromValue(histogramCache_), ci::kCIInputImageKey);
        image = only.outputImage();
        tint = only.redOnly     ? ci::CIColor(1, v, v, 1)
               : only.greenOnly ? ci::CIColor(v, 1, v, 1)
                                : ci::CIColor(v, v, 1, 1);
    }
    if (!image) return;
    GVMonotoneFilter monotone;
    monotone.setValue(QVariant::fromValue(image), ci::kCIInputImageKey);
    monotone.setValue(QVariant::fromValue(tint), QStringLiteral("inputColor"));
    const ci::CIImagePtr tinted = monotone.outputImage();
    if (!tinted) return;
    const QRectF from(0, 0, 256, 256);
    // The picture is rendered at the histogram's own size of 256 by 256 and stretched to the
    // target rectangle when drawn.
    QImage pixels(256, 256, QImage::Format_RGBA8888_Premultiplied);
    pixels.fill(Qt::transparent);
    ci::CIContext::context()->render(tinted, pixels.bits(), pixels.bytesPerLine(), from, ci::CIFormat::RGBA8,
                                     cg::ColorSpace::sRGB());
    painter.drawImage(rect, pixels);
}

void GVCurvesView::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool dark = KLIsDarkMode();
    const double W = width(), H = height();
    p.fillRect(rect(), GVCanvasBackgroundColor());
    // Drawn straight after the background so that the frame, grid and curves lie on top of it.
    drawHistogramInRect(p, QRectF(0, 0, W, H));

    p.setPen(QPen(dark ? QColor::fromRgbF(0.3f, 0.3f, 0.3f) : QColor::fromRgbF(0.7f, 0.7f, 0.7f), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(0.5, 0.5, W - 1, H - 1));
    for (double f : {0.25, 0.5, 0.75}) {
        // The half-point offset centres a line of width 1 on a pixel row or column: at a height of
        // 256 the first line is at 64 - 0.5 = 63.5.
        const double y = std::floor(H * f) - 0.5, x = std::floor(W * f) - 0.5;
        p.drawLine(QPointF(0, y), QPointF(W, y));
        p.drawLine(QPointF(x, 0), QPointF(x, H));
    }

    // Starts afresh on each paint; the stroke helper below adds a name for every curve it draws.
    drawnCurves_.clear();
    const QColor ink = dark ? QColor::fromRgbF(0.85f, 0.85f, 0.85f) : QColor(Qt::black);
    auto anchors = [&](const KLBezierPathRef &path) {
        p.setPen(QPen(ink, 1));
        p.setBrush(QColor::fromRgbF(0.83f, 0.83f, 0.83f));
        for (uint64_t i = 0; i < path->anchorCount(); ++i) {
            const QPointF a = path->locationForAnchorAtIndex(i);
            // Anchors are flipped by hand with the same rule as the curve outlines, so the dots
            // sit on the lines.
            p.drawEllipse(QPointF(a.x(), H - a.y()), 3, 3);
        }
        p.setBrush(Qt::NoBrush);
    };
    auto stroke = [&](const KLBezierPathRef &path, const QColor &colour, const QString &name) {
        p.strokePath(painted(*path, H), QPen(colour, 1));
        drawnCurves_ << name;
    };
    GVCurvesViewChannelButton *selected = selectedButton();
    if (selected && selected == rChannelButton_) {
        stroke(rPath_, Qt::red, QStringLiteral("red"));
        anchors(rPath_);
    } else if (selected && selected == gChannelButton_) {
        stroke(gPath_, Qt::green, QStringLiteral("green"));
        anchors(gPath_);
    } else if (selected && selected == bChannelButton_) {
        stroke(bPath_, Qt::blue, QStringLiteral("blue"));
        anchors(bPath_);
    } else {
        // With all channels shown, independent curves come first and the RGB curve with its
        // anchors goes on top. It is left out when all three channels are independent, as no
        // channel follows it then.
        if (independentRed_) stroke(rPath_, Qt::red, QStringLiteral("red"));
        if (independentGreen_) stroke(gPath_, Qt::green, QStringLiteral("green"));
        if (independentBlue_) stroke(bPath_, Qt::blue, QStringLiteral("blue"));
        if (!(independentRed_ && independentGreen_ && independentBlue_)) {
            stroke(rgbPath_, ink, QStringLiteral("rgb"));
            anchors(rgbPath_);
        }
    }
}
