// Editing the texts set along a curve (a circle or a path) on the canvas. Their editor stays hidden
// and never takes clicks in its own layout: a click picks the glyph whose outline is nearest it, the
// caret goes before that glyph (two clicks take its word, three the whole text), and a drag from
// there selects up to the glyph under the pointer. The box never follows the typing: the text runs
// along its curve. Main thread.

#include "text/GVTextArea.h"

#include "graphics/GVShapeLayer.h"
#include "layers/GVLayerCanvasServices.h"
#include "ns/Event.h"
#include "text/GVTextView.h"

#include <algorithm>

namespace {

constexpr quint64 kDragOrUp =
    ns::Event::maskForType(ns::Event::LeftMouseDragged) | ns::Event::maskForType(ns::Event::LeftMouseUp);

} // namespace

void GVTextArea::focusEditor() {
    QPointer<GVTextView> view = editor();
    if (!view) return;
    view->setFocus(Qt::OtherFocusReason);
    // The canvas takes the keyboard back when the press ends: the editor takes it again afterwards.
    QMetaObject::invokeMethod(
        view,
        [view] {
            if (view) view->setFocus(Qt::OtherFocusReason);
        },
        Qt::QueuedConnection);
}

void GVTextArea::curveEditorMouseDown(QPointF canvasPoint, int clickCount, bool extend) {
    GVTextView *view = editor();
    if (!view) return;
    const std::optional<qint64> glyph = editingGlyphNearPoint(canvasPoint);
    if (!glyph) return;
    ns::Range range = ns::makeRange(*glyph, 0);
    if (clickCount == 2) range = view->rangeForGranularity(*glyph, ns::SelectionGranularity::Word);
    const ns::Range current = view->selectedRange();
    if (extend && current.length > 0) {
        const qsizetype from = std::min(qsizetype(current.location), qsizetype(range.location));
        const qsizetype to = std::max(ns::rangeEnd(current), ns::rangeEnd(range));
        range = ns::makeRange(from, to - from);
    }
    curveSelectionAnchor_ = qsizetype(range.location);
    view->setSelectedRange(range);
    focusEditor();
}

void GVTextArea::curveEditorMouseDragged(QPointF canvasPoint) {
    GVTextView *view = editor();
    if (!view) return;
    const std::optional<qint64> glyph = editingGlyphNearPoint(canvasPoint);
    if (!glyph) return;
    // The glyph under the pointer is taken into the selection whichever side of the anchor it lies.
    const qsizetype at = qsizetype(*glyph);
    const qsizetype from = std::min(curveSelectionAnchor_, at);
    const qsizetype to = std::max(curveSelectionAnchor_, at + 1);
    view->setSelectedRange(ns::makeRange(from, to - from), ns::SelectionAffinity::Downstream, true);
}

bool GVTextArea::curveMouseDown(const ns::Event &event, GVLayerCanvasServices &canvas) {
    GVTextView *view = editor();
    if (!view) return false;
    const QPointF point = canvas.canvasPointForEvent(event);
    if (!drawingBounds().contains(point)) return false;
    if (event.clickCount() >= 3) {
        view->selectAll();
        focusEditor();
    } else {
        if (!editingGlyphNearPoint(point)) return false;
        curveEditorMouseDown(point, event.clickCount(), event.modifierFlags() & ns::Event::ShiftKeyMask);
    }
    for (;;) {
        QPointF at;
        std::optional<ns::Event> next = canvas.nextTrackingEventMatchingMask(kDragOrUp, &at, 0);
        if (!next || next->type() == ns::Event::LeftMouseUp) break;
        if (event.clickCount() < 3) curveEditorMouseDragged(at);
    }
    if (GVTextView *still = editor()) still->setSelectedRange(still->selectedRange());
    return true;
}

void GVTextArea::curveTextDidChange() {
    if (!editor()) return;
    drawInsertionPoint(true, insertionPointRect());
}

void GVTextArea::storeEditingState() {
    wasEditing_ = hasEditor();
    if (wasEditing_) wasEditingRange_ = editor()->selectedRange();
}

void GVTextArea::restoreEditingState() {
    if (!wasEditing_) return;
    wasEditing_ = false;
    if (!hasEditor()) {
        if (contents().isEmpty()) setNeedsToSetParagraphStyleProperties(true);
        auto *shapeLayer = dynamic_cast<GVShapeLayer *>(layer());
        if (!shapeLayer) return;
        shapeLayer->startEditingGraphic(shared_from_this(), ns::Event());
    }
    if (GVTextView *view = editor()) {
        view->setSelectedRange(wasEditingRange_);
        focusEditor();
    }
}
