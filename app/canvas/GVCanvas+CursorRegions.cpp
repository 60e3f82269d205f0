// Cursor regions: rectangles or paths of the canvas (canvas coordinates) with a cursor and, for some,
// a click block that takes a press in them before anything else, enter and exit blocks run as the
// pointer crosses them, or their own hit test. The regions are rebuilt from the scrollers and
// palettes over the canvas, the accessory, the selection, the guides, the current layer and the
// option palette whenever the canvas's state changes; never in the middle of a press (then once the
// press is over). The first region holding the point gives the cursor; the first with a click block
// takes the press.

#include "canvas/GVCanvas.h"

#include "canvas/GVCanvasAccessory.h"
#include "canvas/GVCanvasGuideMove.h"
#include "canvas/GVCanvasInteraction.h"
#include "canvas/GVCanvasSurface.h"
#include "canvas/GVCanvasToolCursors.h"
#include "canvas/GVCanvasToolOperations.h"
#include "canvas/GVCanvasWindowInterface.h"
#include "canvas/GVSurfaceRuler.h"
#include "document/GVCanvasGuide.h"
#include "document/GVDocument.h"
#include "layers/GVSelectionMask.h"

#include "ns/Application.h"

#include <QCursor>
#include <QGuiApplication>
#include <QPainter>
#include <QPointer>
#include <QTimer>

// Takes a rectangle already in canvas coordinates and stores it unrounded. Regions are only ever
// appended and the first one holding the point wins, so the order of the add calls is the order of
// precedence.
void GVCanvas::addCanvasCursorRect(const QRectF &rect, const ns::CursorPtr &cursor, CursorRectBlock block) {
    CursorRegion region;
    region.rect = rect;
    region.cursor = cursor;
    region.block = std::move(block);
    interaction().cursorRegions.push_back(std::move(region));
}

void GVCanvas::addCanvasCursorRegion(const QPainterPath &path, const ns::CursorPtr &cursor,
                                     CursorRectBlock click, CursorRectBlock enter, CursorRectBlock exit) {
    // The reference points into the region vector, and a later add may move its elements, so the
    // blocks are filled in at once and the reference is not kept.
    CursorRegion &region = addCanvasCursorPath(path, cursor, std::move(click));
    region.enterBlock = std::move(enter);
    region.exitBlock = std::move(exit);
}

void GVCanvas::addCanvasCursorPathWithContains(const QPainterPath &path, const ns::CursorPtr &cursor,
                                               std::function<bool(QPointF)> contains) {
    CursorRegion &region = addCanvasCursorPath(path, cursor, nullptr);
    // An empty function is not wrapped, since calling it would throw. The region then falls back
    // to its path test. With a function, the path only gives the bounds and the outline drawn by
    // drawCursorRects().
    if (contains)
        region.containsPointBlock = [contains = std::move(contains)](GVLayerCanvasServices &,
                                                                     const QVariantMap &, QPointF point) {
            return contains(point);
        };
}

// Rebuilds a stale list on demand, which is why a const getter casts the const away. During a
// press or while regions are suppressed it returns the old list, so callers may see regions from
// before the latest change.
const std::vector<GVCanvas::CursorRegion> &GVCanvas::cursorRegions() const {
    GVCanvasInteraction &state = interaction();
    if (state.cursorRegionsStale && !state.suppressCursorRects && !inMouseDown_)
        const_cast<GVCanvas *>(this)->resetCursorRects();
    return state.cursorRegions;
}

void GVCanvas::resetCursorRects() {
    GVCanvasInteraction &state = interaction();
    if (state.suppressCursorRects || inMouseDown_) {
        // Rebuilt when the press is over.
        state.cursorRegionsStale = true;
        // Besides the stale mark, this asks for a full updateCursors() once
        // setSuppressCursorUpdates() brings its count back to zero.
        state.rerunUpdateCursors = true;
        return;
    }
    // The outlines drawn on the surface would otherwise stay at the regions' old places.
    if (ns::UserDefaults::standardUserDefaults().boolForKey(QStringLiteral("drawCursorRects")))
        setSurfaceNeedsDisplay();
    discardCursorRects();
    // Cleared before any region is added, so code that calls cursorRegions() during the build gets
    // the list so far and does not start a second rebuild.
    state.cursorRegionsStale = false;
    // The scrollers under the pointer and the palettes over the canvas keep the arrow in every state.
    addScrollerAndPaletteCursorRegions();
    if (auto accessory = state.accessory) {
        // While an accessory runs only its regions join them; the cursor follows at the end of the
        // current event (nothing when the canvas is gone by then).
        accessory->resetCursorRectsInCanvas(this);
        QPointer<GVCanvas> self(this);
        auto atEnd = [self] {
            if (self) self->setCurrentCursorForEvent(nullptr);
        };
        if (auto *app = ns::Application::sharedApplication())
            app->addBlockToExecuteAtEndOfEvent(atEnd);
        else
            QTimer::singleShot(0, this, atEnd);
        return;
    }
    // While an action is being performed, only the scroller and palette regions above remain.
    if (state.performingAction.lock()) return;
    addFloatingWindowCursorRegions();
    auto document = this->document();
    const int tool = selectedToolTag();
    // The selection adds its regions only for these tags and 16, and not while a poly selection is
    // in progress.
    const bool selectingTool = tool == 10 || tool == 13 || tool == 19 || tool == 21 || tool == 24;
    if (document && hasSelection() && selectionMaskLayer_ && (tool == 16 || selectingTool) &&
        !toolOperations().inPolySelection(this))
        selectionMaskLayer_->resetCursorRectsInCanvas(*this);
    // The modifiers come from the keyboard, as a rebuild often has no event at hand. The cursor is
    // chosen here but added last: its rectangle spans the whole visible canvas and would hide
    // every region added after it.
    const GVToolCursor toolCursor =
        toolCursorForModifiers(ns::Event::modifierFlagsForQt(QGuiApplication::queryKeyboardModifiers()));
    // Guides go in ahead of the layer, so where a guide's strip crosses a layer's region the guide
    // gets both the cursor and the press.
    addGuideCursorRegions();
    if (document && !inQuickMask_)
        if (auto layer = document->currentLayerOrMask(); layer && layer->visible())
            layer->resetCursorRectsInCanvas(*this);
    // The option palette shown adds its own regions.
    if (window_) window_->resetCursorRectsInCanvas(this);
    // The measuring rulers' handles, bodies and delete buttons.
    if (rulerController_) rulerController_->resetCursorRectsInCanvas(this);
    // The tool's cursor covers the rest of the visible canvas.
    if (toolCursor.kind != GVToolCursor::None) addCursorRect(visibleRect(), toolCursor.cursor());
}

void GVCanvas::discardCursorRects() {
    GVCanvasInteraction &state = interaction();
    state.cursorRegions.clear();
    // The generation tells setCurrentCursorForEvent() that the list was replaced while it was
    // walking its copy.
    ++state.cursorRegionsGeneration;
}

// A non-empty path is used and the rectangle ignored; an empty path means the rectangle is the
// region. The returned reference is good only until the next region is added, as the vector may
// then move.
GVCanvas::CursorRegion &GVCanvas::addViewCursorPath(const QPainterPath &path, const QRectF &rect,
                                                    const ns::CursorPtr &cursor, CursorRectBlock block) {
    CursorRegion region;
    region.cursor = cursor;
    region.block = std::move(block);
    if (!path.isEmpty()) {
        // View points (y up) to canvas coordinates: off the gutter, by the backing scale over the zoom.
        QTransform toCanvas;
        // QTransform's scale() and translate() put each new step before the earlier ones, so a
        // point is moved off the gutter first and then scaled. With a gutter of 20, a retinaScale_
        // of 2 and a zoom of 4, view 120 becomes 100 and then canvas 50.
        toCanvas.scale(retinaScale_ / scale_, retinaScale_ / scale_);
        toCanvas.translate(-gutter_.x(), -gutter_.y());
        region.path = toCanvas.map(path);
        region.rect = region.path.boundingRect();
    } else {
        // The conversion rounds outwards, so a rectangle region can be up to a pixel or so larger
        // than asked, while a mapped path keeps its exact shape.
        region.rect = translateViewRectToCanvas(rect);
    }
    auto &regions = interaction().cursorRegions;
    regions.push_back(std::move(region));
    return regions.back();
}

GVCanvas::CursorRegion &GVCanvas::addViewCursorRect(const QRectF &rect, const ns::CursorPtr &cursor,
                                                    CursorRectBlock block) {
    return addViewCursorPath(QPainterPath(), rect, cursor, std::move(block));
}

GVCanvas::CursorRegion &GVCanvas::addCanvasCursorPath(const QPainterPath &path, const ns::CursorPtr &cursor,
                                                      CursorRectBlock block) {
    CursorRegion region;
    region.path = path;
    region.rect = path.boundingRect();
    region.cursor = cursor;
    region.block = std::move(block);
    auto &regions = interaction().cursorRegions;
    regions.push_back(std::move(region));
    return regions.back();
}

GVCanvas::CursorRegion &GVCanvas::addCanvasCursorRectForBezierPoint(QPointF point,
                                                                    const ns::CursorPtr &cursor,
                                                                    CursorRectBlock block) {
    // 14 points on screen around the point, whatever the zoom.
    const QPointF view(std::floor(point.x() * scale_ / retinaScale_) + gutter_.x(),
                       std::floor(point.y() * scale_ / retinaScale_) + gutter_.y());
    // The square is fixed in view points and then converted outwards. With no gutter, a zoom of 4
    // and a retinaScale_ of 1, canvas x 10 is view 40, the square runs from 33 to 47, and the
    // region covers canvas 8 to 12.
    return addViewCursorRect(QRectF(view.x() - 7, view.y() - 7, 14, 14), cursor, std::move(block));
}

// Adds enter and exit blocks to the square around a point. If the region added last is that same
// square and has no such blocks yet, it receives them. A second region behind it would never be
// entered, because only the first region holding the point is.
void GVCanvas::addCanvasTrackingRectForBezierPoint(QPointF point, int, TrackingBlock entered,
                                                   TrackingBlock exited, const QVariantMap &userInfo) {
    auto &regions = interaction().cursorRegions;
    const QPointF view(std::floor(point.x() * scale_ / retinaScale_) + gutter_.x(),
                       std::floor(point.y() * scale_ / retinaScale_) + gutter_.y());
    // Built with the same arithmetic as addCanvasCursorRectForBezierPoint(), so the comparison
    // below recognises a square added for the same point.
    const QRectF square = translateViewRectToCanvas(QRectF(view.x() - 7, view.y() - 7, 14, 14));
    CursorRegion *region = !regions.empty() && regions.back().path.isEmpty() &&
                                   regions.back().rect == square && !regions.back().enterBlock &&
                                   !regions.back().exitBlock
                               ? &regions.back()
                               : &addCanvasCursorRectForBezierPoint(point, nullptr, {});
    // The caller's userInfo is captured by value and handed to the block in place of the event's
    // own information.
    if (entered)
        region->enterBlock = [entered, userInfo](GVLayerCanvasServices &, const QVariantMap &) {
            entered(userInfo);
        };
    if (exited)
        region->exitBlock = [exited, userInfo](GVLayerCanvasServices &, const QVariantMap &) {
            exited(userInfo);
        };
}

void GVCanvas::addCursorRect(const QRectF &viewRect, const ns::CursorPtr &cursor) {
    addViewCursorRect(viewRect, cursor, {});
}

// The region's own hit test comes first, then its path, then its rectangle. A path is tested by
// its filled inside, so a point within an open curve's implied closing line counts as well.
bool GVCanvas::cursorRegionContainsPoint(const CursorRegion &region, QPointF canvasPoint,
                                         const GVEventPtr &event) {
    if (region.containsPointBlock)
        return region.containsPointBlock(*this, regionEventInfo(event, canvasPoint), canvasPoint);
    if (!region.path.isEmpty()) return region.path.contains(canvasPoint);
    return region.rect.contains(canvasPoint);
}

QVariantMap GVCanvas::regionEventInfo(const GVEventPtr &event, QPointF canvasPoint) const {
    QVariantMap info;
    info.insert(QStringLiteral("canvasLocation"), canvasPoint);
    // Without an event the modifiers are those held on the keyboard now and the click count is 0,
    // so a block can tell a pointer move from a press.
    info.insert(QStringLiteral("modifierFlags"),
                event ? modifierFlagsNow(*event)
                      : ns::Event::modifierFlagsForQt(QGuiApplication::queryKeyboardModifiers()));
    info.insert(QStringLiteral("clickCount"), event ? event->clickCount() : 0);
    return info;
}

QPointF GVCanvas::currentMousePointInView() const {
    return viewPointFromWidgetPoint(QPointF(mapFromGlobal(QCursor::pos())));
}

// Strokes each region's outline on the overlay and draws its cursor's picture at the corner.
// Returns false when there are no regions and nothing was drawn.
bool GVCanvas::drawCursorRects(GVCanvasSurface &surface) {
    const auto &regions = interaction().cursorRegions;
    if (regions.empty()) return false;
    // The overlay draws canvas coordinates times the zoom.
    cg::Context &context = surface.CGContext();
    context.saveGState();
    QColor green(0, 255, 0);
    green.setAlphaF(0.5);
    context.setStrokeColor(cg::Color::fromQColor(green));
    context.setLineWidth(4 * 0.5);
    QTransform toOverlay;
    toOverlay.scale(scale_, scale_);
    for (const CursorRegion &region : regions) {
        QPainterPath area = region.path;
        if (area.isEmpty()) area.addRect(region.rect);
        const QPainterPath shown = toOverlay.map(area);
        context.strokePath(shown);
        if (region.cursor) {
            // Only cursors made from a picture have a pixmap. A stock shape such as the arrow
            // gives a null image and shows just its outline.
            const QImage image = region.cursor->qcursor().pixmap().toImage();
            if (!image.isNull()) {
                const QRectF at(shown.boundingRect().topLeft(), QSizeF(image.size()));
                context.drawImage(at, cg::Image::createFromQImage(image));
            }
        }
    }
    context.restoreGState();
    return true;
}

// Gives the press to the first region that has a click block and holds the point, and returns true
// when one took it. Regions without a block are passed over, even when they supply the cursor
// there.
bool GVCanvas::executeCursorRectForEvent(const GVEventPtr &event) {
    if (!event) return false;
    GVCanvasInteraction &state = interaction();
    // A press needs up-to-date regions, but resetCursorRects() only marks the list stale while
    // either flag is set. Both are lifted for this one rebuild and then put back as they were.
    if (state.cursorRegionsStale) {
        const bool suppressed = state.suppressCursorRects;
        const bool down = inMouseDown_;
        state.suppressCursorRects = false;
        inMouseDown_ = false;
        resetCursorRects();
        state.suppressCursorRects = suppressed;
        inMouseDown_ = down;
    }
    const QPointF location = canvasLocationFromGVEvent(*event);
    // A copy: the block may rebuild the regions.
    const auto regions = state.cursorRegions;
    for (const CursorRegion &region : regions) {
        // A region without a click block does not stop the walk.
        if (!region.block || !cursorRegionContainsPoint(region, location, event)) continue;
        const QVariantMap info = regionEventInfo(event, location);
        // Lets the block reach the event itself, which the info map does not carry; the guide
        // block starts its drag with it. It is set only while the block runs.
        state.regionEvent = event;
        region.block(*this, info);
        state.regionEvent.reset();
        // The block may have changed what the regions are built from, so they are rebuilt at the
        // next chance and the cursor is brought up to date with them.
        state.cursorRegionsStale = true;
        state.rerunUpdateCursors = true;
        return true;
    }
    return false;
}

void GVCanvas::setSuppressCursorUpdates(bool flag) {
    GVCanvasInteraction &state = interaction();
    // A count and not a flag, so nested suppressions pair up: two calls with true need two with
    // false. It is held at zero because a surplus false would leave -1, and the next true would
    // then suppress nothing.
    state.suppressCursorUpdates += flag ? 1 : -1;
    if (state.suppressCursorUpdates < 0) state.suppressCursorUpdates = 0;
    if (state.suppressCursorUpdates == 0 && state.rerunUpdateCursors) {
        // Cleared before the call, since updateCursors() can set it again when a press is still
        // going on.
        state.rerunUpdateCursors = false;
        updateCursors();
    }
}

// However many calls arrive while updates are suppressed, they leave one flag and so lead to a
// single update afterwards.
void GVCanvas::updateCursors() {
    GVCanvasInteraction &state = interaction();
    if (state.suppressCursorUpdates > 0) {
        state.rerunUpdateCursors = true;
        return;
    }
    resetCursorRects();
    if (window_) window_->updateToolAvailabilityForCanvas(this);
    setCurrentCursorForEvent(nullptr);
}

void GVCanvas::setCurrentCursorForEvent(const GVEventPtr &event) {
    GVCanvasInteraction &state = interaction();
    // A canvas whose window is not the main one leaves the cursor alone.
    if (window_ && !window_->isMainWindow()) return;
    if (state.suppressCursorRects) return;
    if (event && event->systemEvent() && event->systemEvent()->window() &&
        event->systemEvent()->window() != window())
        return;
    const QPointF location = event ? canvasLocationFromGVEvent(*event) : canvasLocationWithoutEvent();
    // Has to come before the list and its generation are copied below; a rebuild after that would
    // make every later write-back be dropped.
    cursorRegions(); // rebuilt when stale
    const QVariantMap info = regionEventInfo(event, location);
    // Regions before the match and after it are left; the match is entered. A copy of the list is
    // walked (a block may rebuild it); the enter state is written back to the regions still there.
    auto regions = state.cursorRegions;
    const quint64 generation = state.cursorRegionsGeneration;
    auto markEntered = [&](size_t index, bool entered) {
        // After a rebuild the same index may belong to a different region, so the state is written
        // only while the generation still matches.
        if (state.cursorRegionsGeneration == generation && index < state.cursorRegions.size())
            state.cursorRegions[index].inEnterBlock = entered;
    };
    const CursorRegion *match = nullptr;
    for (size_t i = 0; i < regions.size(); ++i) {
        CursorRegion &region = regions[i];
        if (!match && cursorRegionContainsPoint(region, location, event)) {
            match = &region;
            if (region.enterBlock && !region.inEnterBlock) {
                region.inEnterBlock = true;
                // Marked before the block runs, so a block that leads back into this method does
                // not enter the region a second time.
                markEntered(i, true);
                region.enterBlock(*this, info);
            }
            continue;
        }
        // Exits follow list order. Moving from the first region to the third runs the first's exit
        // and then the third's enter; moving back enters the first before the third is left.
        // Blocks should not count on the exit coming first.
        if (region.inEnterBlock) {
            region.inEnterBlock = false;
            markEntered(i, false);
            if (region.exitBlock) region.exitBlock(*this, info);
        }
    }
    // The match points into the local copy, so it stays valid even if a block rebuilt the list. A
    // matching region without a cursor also unsets the canvas's own, and no later region is asked.
    if (match && match->cursor)
        setCursor(match->cursor->qcursor());
    else
        unsetCursor();
}

void GVCanvas::addGuideCursorRegions() {
    auto document = this->document();
    if (!document || !document->showGuides() || document->lockGuides() || selectedToolTag() != 16) return;
    // Read once per rebuild and captured by the block, so a press copies the guide exactly when
    // the copy cursor was the one offered.
    const bool option = QGuiApplication::queryKeyboardModifiers() & Qt::AltModifier;
    const QRectF visible = visibleRect();
    // The regions can outlast the document or a guide. Weak pointers avoid keeping either alive,
    // and a press on a guide that is gone does nothing.
    std::weak_ptr<GVDocument> weakDocument = document;
    for (const auto &guide : document->guides()) {
        const QPointF at =
            translateCanvasPointToView(QPointF(double(guide->location()), double(guide->location())));
        // The strip is 8 view points across with the line in its middle, so a guide is as easy to
        // grab at any zoom. Clipping drops guides that are scrolled out of view.
        QRectF strip = guide->isVertical() ? QRectF(at.x() - 4, visible.y(), 8, visible.height())
                                           : QRectF(visible.x(), at.y() - 4, visible.width(), 8);
        strip = strip.intersected(visible);
        if (strip.width() <= 0 || strip.height() <= 0) continue;
        const Qt::CursorShape shape = option                ? Qt::DragCopyCursor
                                      : guide->isVertical() ? Qt::SizeHorCursor
                                                            : Qt::SizeVerCursor;
        std::weak_ptr<GVCanvasGuide> weakGuide = guide;
        QPointer<GVCanvas> self(this);
        CursorRegion &region = addViewCursorRect(
            strip, std::make_shared<ns::Cursor>(QCursor(shape)),
            [weakDocument, weakGuide, self, option](GVLayerCanvasServices &, const QVariantMap &) {
                auto document = weakDocument.lock();
                auto guide = weakGuide.lock();
                if (!document || !guide || !self) return;
                // Set by executeCursorRectForEvent() for the length of this call; the copy taken
                // here keeps the event alive through the move.
                auto event = self->interaction().regionEvent;
                if (option) {
                    // The original stays where it is: the copy joins the document at the same
                    // location and is the one that moves.
                    auto copy = GVCanvasGuide::guideAtLocation(guide->location(), guide->isVertical());
                    document->addGuide(copy);
                    GVCanvasGuideBeginMovingWithEvent(copy, event, self);
                } else {
                    GVCanvasGuideBeginMovingWithEvent(guide, event, self);
                }
            });
        // The tag is how cursorIsActiveForAGuide() picks out guide regions. It is set through the
        // returned reference before anything else is added.
        region.tag = 1;
        region.name = QStringLiteral("guide");
    }
}

// Looks at every guide region and not just the first region under the pointer, so it can be true
// where a palette or another region ahead of the guide decides the cursor.
bool GVCanvas::cursorIsActiveForAGuide(const GVEventPtr &event) const {
    const QPointF location = event ? canvasLocationFromGVEvent(*event) : canvasLocationWithoutEvent();
    for (const CursorRegion &region : cursorRegions())
        if (region.tag == 1 &&
            const_cast<GVCanvas *>(this)->cursorRegionContainsPoint(region, location, event))
            return true;
    return false;
}
