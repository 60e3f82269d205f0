// Cursor regions: rectangles of the canvas (canvas coordinates) with a cursor and, for some, a click
// block that takes a press in them before anything else. The regions are rebuilt from the accessory,
// the guides and the current layer whenever the canvas's state changes; never in the middle of a
// press (then once the press is over).

#include "canvas/GVCanvas.h"

#include "canvas/GVCanvasAccessory.h"
#include "canvas/GVCanvasGuideMove.h"
#include "canvas/GVCanvasInteraction.h"
#include "canvas/GVCanvasToolCursors.h"
#include "canvas/GVCanvasToolOperations.h"
#include "canvas/GVCanvasWindowInterface.h"
#include "canvas/GVSurfaceRuler.h"
#include "document/GVCanvasGuide.h"
#include "document/GVDocument.h"
#include "layers/GVSelectionMask.h"

#include <QCursor>
#include <QGuiApplication>
#include <QPointer>

void GVCanvas::addCanvasCursorRect(const QRectF &rect, const ns::CursorPtr &cursor, CursorRectBlock block) {
    interaction().cursorRegions.push_back(CursorRegion{rect, cursor, std::move(block)});
}

void GVCanvas::addCanvasCursorPath(const QPainterPath &path, const ns::CursorPtr &cursor,
                                   CursorRectBlock block) {
    CursorRegion region{path.boundingRect(), cursor, std::move(block)};
    region.path = path;
    interaction().cursorRegions.push_back(std::move(region));
}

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
        state.rerunUpdateCursors = true;
        return;
    }
    state.cursorRegions.clear();
    state.cursorRegionsStale = false;
    if (auto accessory = state.accessory) {
        // While an accessory runs it alone has regions on the canvas.
        accessory->resetCursorRectsInCanvas(this);
        return;
    }
    if (state.performingAction.lock()) return;
    auto document = this->document();
    const int tool = selectedToolTag();
    const bool selectingTool = tool == 10 || tool == 13 || tool == 19 || tool == 21 || tool == 24;
    if (document && hasSelection() && selectionMaskLayer_ && (tool == 16 || selectingTool) &&
        !toolOperations().inPolySelection(this))
        selectionMaskLayer_->resetCursorRectsInCanvas(*this);
    const GVToolCursor toolCursor =
        toolCursorForModifiers(ns::Event::modifierFlagsForQt(QGuiApplication::queryKeyboardModifiers()));
    addGuideCursorRegions();
    if (document && !inQuickMask_)
        if (auto layer = document->currentLayerOrMask(); layer && layer->visible())
            layer->resetCursorRectsInCanvas(*this);
    // The measuring rulers' handles, bodies and delete buttons.
    if (rulerController_) rulerController_->resetCursorRectsInCanvas(this);
    // The tool's cursor covers the rest of the visible canvas.
    if (toolCursor.kind != GVToolCursor::None)
        state.cursorRegions.push_back(
            CursorRegion{translateViewRectToCanvas(visibleRect()), toolCursor.cursor(), {}, 0});
}

bool GVCanvas::executeCursorRectForEvent(const GVEventPtr &event) {
    if (!event) return false;
    GVCanvasInteraction &state = interaction();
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
        if (!region.block || !region.contains(location)) continue;
        QVariantMap info;
        info.insert(QStringLiteral("canvasLocation"), location);
        info.insert(QStringLiteral("modifierFlags"), modifierFlagsNow(*event));
        info.insert(QStringLiteral("clickCount"), event->clickCount());
        state.regionEvent = event;
        region.block(*this, info);
        state.regionEvent.reset();
        state.cursorRegionsStale = true;
        state.rerunUpdateCursors = true;
        return true;
    }
    return false;
}

void GVCanvas::setSuppressCursorUpdates(bool flag) {
    GVCanvasInteraction &state = interaction();
    state.suppressCursorUpdates += flag ? 1 : -1;
    if (state.suppressCursorUpdates < 0) state.suppressCursorUpdates = 0;
    if (state.suppressCursorUpdates == 0 && state.rerunUpdateCursors) {
        state.rerunUpdateCursors = false;
        updateCursors();
    }
}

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
    const QPointF location = event ? canvasLocationFromGVEvent(*event) : canvasLocationWithoutEvent();
    for (const CursorRegion &region : cursorRegions())
        if (region.cursor && region.contains(location)) {
            setCursor(region.cursor->qcursor());
            return;
        }
    unsetCursor();
}

void GVCanvas::addGuideCursorRegions() {
    auto document = this->document();
    if (!document || !document->showGuides() || document->lockGuides() || selectedToolTag() != 16) return;
    const bool option = QGuiApplication::queryKeyboardModifiers() & Qt::AltModifier;
    const QRectF visible = visibleRect();
    std::weak_ptr<GVDocument> weakDocument = document;
    for (const auto &guide : document->guides()) {
        const QPointF at =
            translateCanvasPointToView(QPointF(double(guide->location()), double(guide->location())));
        QRectF strip = guide->isVertical() ? QRectF(at.x() - 4, visible.y(), 8, visible.height())
                                           : QRectF(visible.x(), at.y() - 4, visible.width(), 8);
        strip = strip.intersected(visible);
        if (strip.width() <= 0 || strip.height() <= 0) continue;
        const Qt::CursorShape shape = option                ? Qt::DragCopyCursor
                                      : guide->isVertical() ? Qt::SizeHorCursor
                                                            : Qt::SizeVerCursor;
        std::weak_ptr<GVCanvasGuide> weakGuide = guide;
        QPointer<GVCanvas> self(this);
        addCanvasCursorRect(
            translateViewRectToCanvas(strip), std::make_shared<ns::Cursor>(QCursor(shape)),
            [weakDocument, weakGuide, self, option](GVLayerCanvasServices &, const QVariantMap &) {
                auto document = weakDocument.lock();
                auto guide = weakGuide.lock();
                if (!document || !guide || !self) return;
                auto event = self->interaction().regionEvent;
                if (option) {
                    auto copy = GVCanvasGuide::guideAtLocation(guide->location(), guide->isVertical());
                    document->addGuide(copy);
                    GVCanvasGuideBeginMovingWithEvent(copy, event, self);
                } else {
                    GVCanvasGuideBeginMovingWithEvent(guide, event, self);
                }
            });
        interaction().cursorRegions.back().tag = 1;
    }
}

bool GVCanvas::cursorIsActiveForAGuide(const GVEventPtr &event) const {
    const QPointF location = event ? canvasLocationFromGVEvent(*event) : canvasLocationWithoutEvent();
    for (const CursorRegion &region : cursorRegions())
        if (region.tag == 1 && region.contains(location)) return true;
    return false;
}
