// Snapping of one gesture: the targets, the point and rectangle requests against them, the grid, the
// highlight lines on the overlay and the feedback when the lines shown change.

#include "canvas/GVSnapShape.h"

#include "canvas/GVCanvas.h"
#include "document/GVCanvasGuide.h"
#include "document/GVDocument.h"
#include "foundation/KLAnimationContext.h"
#include "foundation/KLNSMenuAdditions.h"
#include "layers/GVGroupLayer.h"
#include "ns/UserDefaults.h"
#include "shell/KLColorView+Themes.h"

#include <cmath>

namespace {

bool preference(const QString &key) {
    return ns::UserDefaults::standardUserDefaults().boolForKey(key);
}

// Round half to even, as the line candidates of a rectangle request are rounded.
double roundEven(double value) {
    // Under the default rounding mode 2.5 gives 2 and 3.5 gives 4, where std::round would give 3
    // and 4.
    return std::nearbyint(value);
}

} // namespace

// ---- The highlight line ----

GVSnapHighlight::GVSnapHighlight() {
    setDrawingHandler([this](const QRectF &rect, GVCanvas *canvas, GVCanvasSurface &surface,
                             GVCanvasSurfaceOrnament &) { return drawRectInSurface(rect, surface, canvas); });
}

// Scales the canvas rectangle to surface units but keeps the thickness at 2 there, so the line
// looks equally thick at every zoom. At scale 2 a vertical line at x 10.3 with height 100 is drawn
// at x 20, 2 wide and 200 high. Once remove() has cleared the canvas, nothing is drawn.
bool GVSnapHighlight::drawRectInSurface(const QRectF &, GVCanvasSurface &surface, GVCanvas *) {
    GVCanvas *owner = canvas();
    if (!owner) return false;
    const double s = owner->scale();
    const QRectF r = snapRectInCanvasSpace_;
    QRectF line(std::floor(r.x() * s), std::floor(r.y() * s), 2, 2);
    if (isVertical_)
        line.setHeight(r.height() * s);
    else
        line.setWidth(r.width() * s);
    QColor color = GVGuideHighlightColor();
    // t() is the fade position: 0 is opaque, 1 fully transparent. The clamp keeps the alpha valid
    // if it leaves that range.
    color.setAlphaF(float(std::clamp(1.0 - t(), 0.0, 1.0)));
    cg::Context &context = surface.CGContext();
    context.setFillColor(cg::Color::fromQColor(color));
    context.fillRect(line);
    return true;
}

void GVSnapHighlight::fadeOutWithTime(double) {
    // A line that is already fading keeps its running animation; a second one would move t() from
    // two places at once.
    if (inAnimation_) return;
    inAnimation_ = true;
    // The block holds the line weakly, so a pending animation does not keep it alive; steps that
    // run after its release do nothing.
    std::weak_ptr<GVCanvasSurfaceOrnament> weak = shared_from_this();
    KLAnimationContext::addAnimationBlock(
        [weak](float progress, bool finished) {
            auto ornament = std::static_pointer_cast<GVSnapHighlight>(weak.lock());
            if (!ornament) return;
            // Squaring makes the fade start slowly: halfway through, t is 0.25 and the line still
            // has 75% opacity.
            ornament->setT(double(progress) * double(progress));
            if (GVCanvas *canvas = ornament->canvas())
                canvas->setSurfaceNeedsDisplayInCanvasRect(ornament->canvasUpdateRect());
            if (finished) {
                ornament->remove();
                ornament->inAnimation_ = false;
            }
        },
        0.15, 1);
}

void GVSnapHighlight::remove() {
    GVCanvas *owner = canvas();
    if (!owner) return;
    // Holds a reference for the rest of the method, because the canvas may drop the last one when
    // it removes the ornament and members are still used afterwards. A second call returns early,
    // since the canvas is null by then.
    auto self = shared_from_this();
    owner->removeSurfaceOrnament(self);
    owner->setSurfaceNeedsDisplayInCanvasRect(canvasUpdateRect());
    setCanvas(nullptr);
}

// ---- Tolerances ----

double GVSnapShape::pointTolerance(GVCanvas *canvas) const {
    // The fraction is cut off, so 4.9 becomes 4. Distances must be strictly below the tolerance,
    // so 0, as without a canvas, matches nothing.
    return canvas ? std::trunc(canvas->snapTolerance()) : 0;
}

double GVSnapShape::rectTolerance(GVCanvas *canvas) const {
    // Unlike a point, a rectangle still snaps at a tolerance of 0: anything below 2 becomes 1,
    // which accepts lines less than one unit away.
    const double t = pointTolerance(canvas);
    return t < 2 ? 1 : t;
}

// ---- Requests ----

bool GVSnapShape::snapPoint(QPointF point, GVCanvas *canvas) {
    // Objects come first, then the grid fills whichever axis is still open. An ignored axis counts
    // as found from the start, so it also makes the answer true. No feedback is given for points.
    snapRect(QRectF(), point, canvas, false);
    placeOnGrid(canvas, false);
    return foundVerticalLine_ || foundHorizontalLine_;
}

bool GVSnapShape::snapRect(const QRectF &rect, GVCanvas *canvas) {
    snapRect(rect, QPointF(), canvas, true);
    placeOnGrid(canvas, true);
    // Feedback has to wait until the grid has placed its lines, since it compares the lines on the
    // canvas. Clearing the hash when nothing snapped lets a return to the same line count as a
    // change again.
    const bool snapped = foundVerticalLine_ || foundHorizontalLine_;
    if (snapped)
        provideSnapFeedbackForCanvas(canvas);
    else
        lastSnapHash_.clear();
    return snapped;
}

bool GVSnapShape::snapRect(const QRectF &rect, QPointF point, GVCanvas *canvas, bool isRect) {
    // Marking an ignored axis as found makes all later steps skip it. The results start as copies
    // of the request, so an axis that does not snap keeps its input value.
    foundVerticalLine_ = ignoreVertical_;
    foundHorizontalLine_ = ignoreHorizontal_;
    snappingBounds_ = isRect;
    bounds_ = rect;
    snappedBounds_ = rect;
    snappedCanvasLocation_ = point;
    // Targets are gathered on the first request and reused while the flag stays set, so layers to
    // be ignored must be registered before that.
    if (!loadedShapeInfo_) loadShapeInfoInCanvas(canvas);
    if (isRect)
        snapRectToLoadedRects(canvas);
    else
        snapPointToLoadedRects(canvas);
    // Fades the line of an earlier request when no target holds this axis any more. With the grid
    // on, placeOnGrid may put a new line there right afterwards.
    if (!foundHorizontalLine_ && hOrnament_) {
        hOrnament_->fadeOut();
        hOrnament_.reset();
        if (canvas) canvas->commitSurfaceNeedsDisplay();
    }
    if (!foundVerticalLine_ && vOrnament_) {
        vOrnament_->fadeOut();
        vOrnament_.reset();
        if (canvas) canvas->commitSurfaceNeedsDisplay();
    }
    const bool snapped = foundVerticalLine_ || foundHorizontalLine_;
    if (snapped && canvas) canvas->commitSurfaceNeedsDisplay();
    return snapped;
}

// The order of insertion is the priority: a settled axis is never reconsidered, so the canvas
// bounds win over guides, then the selection, the rulers and last the layers, even if a later
// target is nearer.
void GVSnapShape::loadShapeInfoInCanvas(GVCanvas *canvas) {
    snapRects_.clear();
    auto document = canvas ? canvas->document() : nullptr;
    if (document) {
        if (snapToCanvasBounds()) snapRects_.push_back(document->canvasBounds());
        if (snapToGuides()) {
            // A guide becomes a rectangle of zero thickness across the visible part of the canvas,
            // so its two edges and its middle fall on the same location.
            const QRectF v = canvas->translateViewRectToCanvas(canvas->visibleRect());
            for (const auto &guide : document->guides()) {
                const double l = double(guide->location());
                if (guide->isVertical())
                    snapRects_.push_back(QRectF(l, v.y(), 0, v.height()));
                else
                    snapRects_.push_back(QRectF(v.x(), l, v.width(), 0));
            }
        }
        if (snapToSelection() && canvas->hasSelection()) snapRects_.push_back(canvas->selectionBounds());
        if (snapToCanvasRulers())
            for (const QRectF &frame : canvas->canvasRulerFrames())
                snapRects_.push_back(frame);
        addRectsInLayerGroup(document->baseGroup());
    }
    loadedShapeInfo_ = true;
}

void GVSnapShape::addRectsInLayerGroup(const std::shared_ptr<GVGroupLayer> &group) {
    if (!group) return;
    for (const auto &layer : group->layers()) {
        // Tested before descending, so a hidden or ignored group takes its whole subtree out of
        // the targets. Groups add no rectangle of their own.
        if (!layer || ignoreLayersForSnapping_.count(layer.get()) || !layer->visible()) continue;
        if (layer->isGroup())
            addRectsInLayerGroup(layer->asGroup());
        else
            layer->addRectsToSnapShape(*this);
    }
}

void GVSnapShape::ignoreLayerRectsForSnapping(const std::shared_ptr<GVLayer> &layer) {
    // Layers are matched by address, so the same layer object must be the one found in the
    // document's tree.
    if (layer) ignoreLayersForSnapping_.insert(layer.get());
}

void GVSnapShape::snapPointToLoadedRects(GVCanvas *canvas) {
    // Every target is compared with the requested point, while the result builds up in
    // snappedCanvasLocation_. The two axes may therefore be settled by different targets.
    const QPointF point = snappedCanvasLocation_;
    for (const QRectF &target : snapRects_) {
        if (foundVerticalLine_ && foundHorizontalLine_) break;
        snapPointToRect(point, target, canvas);
    }
}

void GVSnapShape::snapRectToLoadedRects(GVCanvas *canvas) {
    const QRectF rect = bounds_;
    for (const QRectF &target : snapRects_) {
        if (foundVerticalLine_ && foundHorizontalLine_) break;
        snapRectToRect(rect, target, canvas);
    }
}

void GVSnapShape::snapPointToRect(QPointF p, const QRectF &t, GVCanvas *canvas) {
    const double T = pointTolerance(canvas);
    bool vertical = false, horizontal = false;
    double vMin = 0, vMax = 0, hMin = 0, hMax = 0;
    // Tries the low edge, the high edge, then the floored middle, and takes the first within
    // tolerance, not the nearest. With T 5, a target from 100 to 106 and a value of 104, the
    // answer is 100, although 106 is closer.
    auto pick = [T](double value, double lo, double hi, double size, double *answer) {
        const double middle = std::floor(lo + size / 2);
        if (T > std::abs(lo - value))
            *answer = lo;
        else if (T > std::abs(hi - value))
            *answer = hi;
        else if (T > std::abs(middle - value))
            *answer = middle;
        else
            return false;
        return true;
    };
    if (!foundVerticalLine_) {
        double x = 0;
        if (pick(p.x(), t.left(), t.right(), t.width(), &x)) {
            snappedCanvasLocation_.setX(x);
            foundVerticalLine_ = vertical = true;
            // The line is stretched to reach from the target to the point, so the user sees what
            // it aligned with.
            const double y = snappedCanvasLocation_.y();
            vMin = std::min(t.top(), y);
            vMax = std::max(y, t.bottom());
        }
    }
    if (!foundHorizontalLine_) {
        double y = 0;
        if (pick(p.y(), t.top(), t.bottom(), t.height(), &y)) {
            snappedCanvasLocation_.setY(y);
            foundHorizontalLine_ = horizontal = true;
            const double x = snappedCanvasLocation_.x();
            hMin = std::min(t.left(), x);
            hMax = std::max(x, t.right());
        }
    }
    if (vertical)
        addSurfaceHighlightOrnamentInCanvas(canvas, snappedCanvasLocation_.x(), true, true, vMin, vMax);
    if (horizontal)
        addSurfaceHighlightOrnamentInCanvas(canvas, snappedCanvasLocation_.y(), false, true, hMin, hMax);
}

void GVSnapShape::snapRectToRect(const QRectF &r, const QRectF &t, GVCanvas *canvas) {
    const double T = rectTolerance(canvas);
    // One axis: the new origin for the first candidate line that snaps an edge or the middle.
    auto axis = [T](double rMin, double rSize, double tMin, double tSize, double *origin, double *line) {
        for (double c : {tMin, tMin + tSize / 2, tMin + tSize}) {
            const double g = roundEven(c);
            if (T > std::abs(g - rMin))
                *origin = g;
            else if (T > std::abs(g - (rMin + rSize / 2)))
                *origin = g - roundEven(rSize / 2);
            else if (T > std::abs(g - (rMin + rSize)))
                *origin = g - rSize;
            else
                continue;
            *line = g;
            return true;
        }
        return false;
    };
    bool vertical = false, horizontal = false;
    double vLine = 0, hLine = 0;
    if (!foundVerticalLine_) {
        double x = 0;
        if (axis(r.left(), r.width(), t.left(), t.width(), &x, &vLine)) {
            snappedBounds_.moveLeft(x);
            foundVerticalLine_ = vertical = true;
        }
    }
    if (!foundHorizontalLine_) {
        double y = 0;
        if (axis(r.top(), r.height(), t.top(), t.height(), &y, &hLine)) {
            snappedBounds_.moveTop(y);
            foundHorizontalLine_ = horizontal = true;
        }
    }
    // Lines are added only after both axes are done, because each one's span uses the rectangle's
    // final position on the other axis. Only targets thinner than 1, such as guides, ask for full
    // bounds.
    if (vertical)
        addSurfaceHighlightOrnamentInCanvas(canvas, vLine, true, t.width() < 1,
                                            std::min(t.top(), snappedBounds_.top()),
                                            std::max(snappedBounds_.y() + r.height(), t.bottom()));
    if (horizontal)
        addSurfaceHighlightOrnamentInCanvas(canvas, hLine, false, t.height() < 1,
                                            std::min(t.left(), snappedBounds_.left()),
                                            std::max(snappedBounds_.x() + r.width(), t.right()));
}

void GVSnapShape::placeOnGrid(GVCanvas *canvas, bool isRect) {
    // The grid only takes axes that no object claimed, and has no tolerance: an open axis is
    // always moved to it. A spacing of zero or less would break the division in G, so it turns the
    // grid off.
    if (!snapToGrid()) return;
    auto document = canvas ? canvas->document() : nullptr;
    if (!document || (foundVerticalLine_ && foundHorizontalLine_)) return;
    const double s = double(document->gridSpacing());
    if (s <= 0) return;
    // Nearest multiple of the spacing, halves going up: with spacing 10, 25 becomes 30 and -25
    // becomes -20.
    auto G = [s](double v) { return std::floor(v / s + 0.5) * s; };
    const bool flipped = preference(QStringLiteral("flippedYAxisPenPosition"));
    const double H = document->canvasSize().height();
    const QRectF canvasRect = document->canvasBounds();
    if (!isRect) {
        if (!foundHorizontalLine_) {
            // When flipped, the grid is counted from the canvas height downwards, which matters if
            // the height is no multiple of the spacing. With height 105, spacing 10 and y 52, the
            // distance 53 rounds to 50 and y becomes 55 instead of 50.
            const double y = flipped ? H - G(H - snappedCanvasLocation_.y()) : G(snappedCanvasLocation_.y());
            snappedCanvasLocation_.setY(y);
            foundHorizontalLine_ = true;
            addSurfaceHighlightOrnamentInCanvas(canvas, y, false, false, canvasRect.left(),
                                                canvasRect.right());
        }
        if (!foundVerticalLine_) {
            const double x = G(snappedCanvasLocation_.x());
            snappedCanvasLocation_.setX(x);
            foundVerticalLine_ = true;
            addSurfaceHighlightOrnamentInCanvas(canvas, x, true, false, canvasRect.top(),
                                                canvasRect.bottom());
        }
        return;
    }
    if (!foundHorizontalLine_) {
        const double height = snappedBounds_.height();
        // The edge nearer to the grid is moved and the size kept; a tie goes to the upper edge u.
        // With spacing 10, b 12 and height 27, u is 39 and only 1 away from 40, so the line is 40
        // and the new bottom 13.
        const double b = flipped ? H - snappedBounds_.top() - height : snappedBounds_.top();
        const double u = b + height;
        const double db = std::abs(b - G(b)), du = std::abs(u - G(u));
        // In the (possibly mirrored) space: the new bottom and the line.
        double newB = 0, line = 0;
        if (du > db) {
            newB = G(b);
            line = newB;
        } else {
            line = G(u);
            newB = line - height;
        }
        // Mirrors back. The rectangle's origin needs its height subtracted as well, since its
        // lower edge in mirrored space is the upper one on the canvas; the line is only reflected.
        const double minY = flipped ? H - newB - height : newB;
        const double lineY = flipped ? H - line : line;
        snappedBounds_.moveTop(minY);
        foundHorizontalLine_ = true;
        addSurfaceHighlightOrnamentInCanvas(canvas, lineY, false, false, canvasRect.left(),
                                            canvasRect.right());
    }
    if (!foundVerticalLine_) {
        const double width = snappedBounds_.width();
        const double l = snappedBounds_.left(), r = l + width;
        const double dl = std::abs(l - G(l)), dr = std::abs(r - G(r));
        double line = 0;
        // The same choice for left and right, except that a tie goes to the left edge here.
        if (dl > dr) {
            line = G(r);
            snappedBounds_.moveLeft(line - width);
        } else {
            line = G(l);
            snappedBounds_.moveLeft(line);
        }
        foundVerticalLine_ = true;
        addSurfaceHighlightOrnamentInCanvas(canvas, line, true, false, canvasRect.top(), canvasRect.bottom());
    }
}

// ---- Lines ----

QRectF GVSnapShape::highlightRectInCanvas(GVCanvas *canvas, double location, bool isVertical) const {
    auto document = canvas ? canvas->document() : nullptr;
    if (!document) return QRectF();
    const QRectF c = document->canvasBounds();
    return isVertical ? QRectF(location, 0, 2, c.height()) : QRectF(0, location, c.width(), 2);
}

void GVSnapShape::addSurfaceHighlightOrnamentInCanvas(GVCanvas *canvas, double location, bool isVertical,
                                                      bool fullBounds, double min, double max) {
    if (!canvas) return;
    QRectF r = highlightRectInCanvas(canvas, location, isVertical);
    if (fullBounds) {
        const double s = canvas->scale();
        const QRectF e = canvas->surfaceExtent();
        const QRectF extent(e.x() / s, e.y() / s, e.width() / s, e.height() / s);
        if (isVertical) {
            // setY moves the top edge and leaves the bottom where it is, which changes the height,
            // so the height must be set after it. The same holds for setX and the width, and for
            // the span below.
            r.setY(extent.y());
            r.setHeight(extent.height());
        } else {
            r.setX(extent.x());
            r.setWidth(extent.width());
        }
        // Also floors the line's own location, which a span given by the caller does not replace.
        r = QRectF(std::floor(r.x()), std::floor(r.y()), std::floor(r.width()), std::floor(r.height()));
    }
    // One line per orientation.
    const auto ornaments = canvas->ornaments();
    // Walks a local copy of the list, since removing ornaments changes the canvas's own. Lines of
    // this orientation that are still fading go too.
    for (const auto &ornament : ornaments)
        if (auto line = std::dynamic_pointer_cast<GVSnapHighlight>(ornament);
            line && line->isVertical() == isVertical)
            canvas->removeSurfaceOrnament(line);
    // A max equal to kNoSpan means the caller gave no span, and the line keeps the length set
    // above.
    const bool hasSpan = std::abs(max - kNoSpan) > 1.1920928955078125e-07;
    if (hasSpan) {
        if (isVertical) {
            r.setY(min);
            r.setHeight(max - min);
        } else {
            r.setX(min);
            r.setWidth(max - min);
        }
    }
    auto line = std::make_shared<GVSnapHighlight>();
    line->setSnapRectInCanvasSpace(r);
    line->setIsVertical(isVertical);
    line->setLocationInCanvas(location);
    line->setCanvas(canvas);
    line->setCanvasUpdateRect(r.adjusted(-1, -1, 1, 1));
    canvas->addSurfaceOrnament(line);
    // The slot remembers the current line of this orientation, so that a later request or the
    // cleanup can fade it.
    auto &slot = isVertical ? vOrnament_ : hOrnament_;
    if (slot) slot->fadeOutQuick();
    slot = line;
}

QString GVSnapShape::currentSnapHashInCanvas(GVCanvas *canvas) const {
    QString hash;
    if (!canvas) return hash;
    // Joins each line's location and orientation, such as "120v40h". The cast drops the fraction,
    // so a move from 120.2 to 120.9 does not count as a new line.
    for (const auto &ornament : canvas->ornaments())
        if (auto line = std::dynamic_pointer_cast<GVSnapHighlight>(ornament))
            hash +=
                QString::asprintf("%ld%c", long(line->locationInCanvas()), line->isVertical() ? 'v' : 'h');
    return hash;
}

void GVSnapShape::provideSnapFeedbackForCanvas(GVCanvas *canvas) {
    const QString hash = currentSnapHashInCanvas(canvas);
    // Dragging along the same lines stays quiet. The count rises with every change, whether or not
    // the tick sound is enabled.
    if (hash == lastSnapHash_) return;
    lastSnapHash_ = hash;
    ++feedbackCount_;
    // There is no haptic device here: "provideHapticFeedback" has nothing to drive.
    if (preference(QStringLiteral("tickSoundsWithSnap"))) GVPlayTick();
}

void GVSnapShape::clearOrnamentsInCanvas(GVCanvas *) {
    if (vOrnament_) vOrnament_->fadeOut();
    if (hOrnament_) hOrnament_->fadeOut();
}

void GVSnapShape::cleanupInCanvas(GVCanvas *canvas) {
    ignoreVertical_ = false;
    ignoreHorizontal_ = false;
    // The fade has to start before the slots are reset, since it reaches the lines through them.
    // The loaded targets and the ignored layers are left as they are.
    clearOrnamentsInCanvas(canvas);
    vOrnament_.reset();
    hOrnament_.reset();
    if (canvas) canvas->commitSurfaceNeedsDisplay();
}
