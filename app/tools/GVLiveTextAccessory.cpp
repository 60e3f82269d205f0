// Live text: the recognition behind its sheet, the dimmed overlay with the found lines cut out, the
// picks by click and by rubber band, and the copy of the picked lines. The recognition reads a copy of
// the flattened picture on a background queue; its lines reach the main thread, which alone touches
// the lists, and are dropped when the accessory has gone meanwhile.

#include "tools/GVLiveTextAccessory.h"

#include "canvas/GVCanvas.h"
#include "canvas/GVCanvasInteraction.h"
#include "canvas/GVCanvasSurface.h"
#include "canvas/GVCursorBubble.h"
#include "document/GVDocument.h"
#include "document/GVProgressSheet.h"
#include "foundation/GVGeometry.h"
#include "foundation/KLGlobalColors.h"
#include "foundation/KLLocalizedString.h"
#include "layers/GVTextRecognizer.h"
#include "ns/Dispatch.h"
#include "ns/Pasteboard.h"
#include "ns/UserDefaults.h"

#include <QApplication>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <algorithm>

namespace {

// QRectF::intersects reports no overlap for a rectangle of zero width or height, so a flat one is
// given a hundredth of a pixel before the hit test. The origin stays: a 120 × 0 rectangle becomes
// 120 × 0.01, and larger sides pass unchanged.
QRectF atLeastOneHundredth(const QRectF &r) {
    return QRectF(r.x(), r.y(), std::max(r.width(), 0.01), std::max(r.height(), 0.01));
}

// Compares the pointers, not the contents, so two lines with the same text count as different
// blocks.
bool contains(const std::vector<GVLiveTextBlockPtr> &list, const GVLiveTextBlockPtr &block) {
    return std::find(list.begin(), list.end(), block) != list.end();
}

} // namespace

std::shared_ptr<GVLiveTextAccessory> GVLiveTextAccessory::initWithLayer(const std::shared_ptr<GVLayer> &layer,
                                                                        GVCanvas *canvas) {
    std::shared_ptr<GVLiveTextAccessory> accessory(new GVLiveTextAccessory);
    // The qualified name is needed because this static function hides the base's method of the
    // same name.
    accessory->GVCanvasAccessoryBase::initWithLayer(layer, canvas);
    accessory->setProvidesLayerPreview(false);
    accessory->setUsesUndo(false);
    return accessory;
}

GVLiveTextAccessory::~GVLiveTextAccessory() = default;

QString GVLiveTextAccessory::localizedName() const {
    return KLLocalizedString("Live Text");
}

// Asking has a side effect: the accessory is cancelled on the spot, hence the const_cast in a
// const query.
bool GVLiveTextAccessory::canUseTool(qint64) const {
    // Choosing another tool ends live text; the answer lets the switch go ahead.
    const_cast<GVLiveTextAccessory *>(this)->cancelOperationWithSender(nullptr);
    return false;
}

// Puts no question to the user: the operation is cancelled at once and the answer is the same for
// every sender.
unsigned GVLiveTextAccessory::askToCancelOrCommitOperationWithSender(const void *sender) {
    cancelOperationWithSender(sender);
    return 2;
}

// Recognition starts here rather than at creation, after the base has done its part, because the
// results are drawn and reported through the canvas.
void GVLiveTextAccessory::wasPutInCanvas(GVCanvas *canvas) {
    GVCanvasAccessoryBase::wasPutInCanvas(canvas);
    setupBitmapExtraction();
}

// ---- Recognition ----

void GVLiveTextAccessory::setupBitmapExtraction() {
    foundTextBlocks_.clear();
    recognitionFinished_ = false;
    auto document = this->document();
    if (!document) return;
    // The picture is taken before the background work starts, so the recognition never has to
    // reach into the document.
    cg::ImageRef picture = document->newCGImage();
    std::shared_ptr<GVProgressSheet> sheet = document->newProgressSheet();
    if (sheet) {
        sheet->setLabel(KLLocalizedString("Finding text…"));
        sheet->beginSheetProgressInDocument(*document);
    }
    // A weak reference, so a recognition still running neither keeps the accessory alive nor
    // releases it on the background queue.
    std::weak_ptr<GVCanvasAccessory> weak = weak_from_this();
    ns::dispatchBackground([picture, sheet, weak] {
        // A recognition error looks like no text.
        std::vector<GVLiveTextBlockPtr> blocks;
        for (const GVRecognizedTextLine &line : GVRecognizeTextLines(picture, nullptr))
            blocks.push_back(std::make_shared<GVLiveTextBlock>(GVLiveTextBlock{line.string, line.bounds}));
        // The block is mutable so that the list can be moved on to setFoundTextBlocks instead of
        // copied.
        ns::dispatchAsyncMain([blocks = std::move(blocks), sheet, weak]() mutable {
            // The sheet closes before the accessory is checked; otherwise it would stay open when
            // the accessory is gone or cancelled.
            if (sheet) sheet->closeSheetOrWindow();
            auto self = std::static_pointer_cast<GVLiveTextAccessory>(weak.lock());
            if (!self || self->alreadyCalledCancel()) return;
            self->setFoundTextBlocks(std::move(blocks));
        });
    });
}

void GVLiveTextAccessory::setFoundTextBlocks(std::vector<GVLiveTextBlockPtr> blocks) {
    foundTextBlocks_ = std::move(blocks);
    // Set even when there is no canvas or no text, so an empty list after the recognition can be
    // told from one still being awaited.
    recognitionFinished_ = true;
    GVCanvas *view = canvas();
    if (!view) return;
    if (foundTextBlocks_.empty()) view->showNotificationWithString(KLLocalizedString("No text found."), 3);
    view->setSurfaceNeedsDisplay();
    // The cursor regions are built one per found block, so those made before the list arrived have
    // to be replaced.
    view->discardCursorRects();
    view->updateCursors();
}

// ---- Drawing ----

bool GVLiveTextAccessory::drawRect(const QRectF &, GVCanvasSurface &surface, GVCanvas *view) {
    if (!view) return false;
    const double s = view->scale();
    cg::Context &context = surface.CGContext();
    context.saveGState();
    surface.setBlendMode(cg::BlendMode::Normal);
    // The picture is dimmed, not the surface around it.
    auto document = this->document();
    const QRectF picture = document ? KLScaleRect(document->canvasBounds(), s) : surface.extent();
    context.setFillColor(cg::Color::rgb(0, 0, 0, 0.4));
    context.fillRect(picture.intersected(surface.extent()));
    const QColor highlight = QApplication::palette().color(QPalette::Highlight);
    for (const GVLiveTextBlockPtr &block : foundTextBlocks_) {
        // Blocks are kept in canvas pixels and drawn in surface pixels, with 2 surface pixels of
        // air on each side. At scale 2 a block at (10, 20) of 100 × 12 becomes (20, 40) of 200 ×
        // 24, then (18, 38) of 204 × 28.
        const QRectF r = GVIntegralRect(KLScaleRect(block->bounds, s).adjusted(-2, -2, 2, 2));
        QPainterPath shape;
        shape.addRoundedRect(r, 5, 5);
        // Clear erases the dimming inside the shape, so this must come after the dark fill. Normal
        // has to be back before the stroke, or the outline would be erased too.
        surface.setBlendMode(cg::BlendMode::Clear);
        context.fillPath(shape);
        surface.setBlendMode(cg::BlendMode::Normal);
        // Lines under the moving rubber band get the same outline as lines already picked, so the
        // user sees the outcome before letting go.
        if (contains(selectedTextBlocks_, block) || contains(selectingTextBlocks_, block)) {
            context.setStrokeColor(
                cg::Color::rgb(highlight.redF(), highlight.greenF(), highlight.blueF(), 1));
            context.setLineWidth(2 * view->retinaScale());
            context.strokePath(shape);
        }
    }
    // isNull holds only when both sides are zero, so a band dragged exactly sideways or upwards is
    // still drawn.
    if (!rubberbandRect_.isNull()) {
        const QRectF r = GVIntegralRect(KLScaleRect(rubberbandRect_, s));
        const QColor outline = GVStrokeColor();
        context.setFillColor(cg::Color::rgb(outline.redF(), outline.greenF(), outline.blueF(), 0.1));
        context.fillRect(r);
        context.setStrokeColor(cg::Color::rgb(outline.redF(), outline.greenF(), outline.blueF(), 1));
        context.setLineWidth(1);
        context.strokeRect(r);
    }
    context.restoreGState();
    return true;
}

void GVLiveTextAccessory::redrawBlock(const GVLiveTextBlockPtr &block) {
    // The outline lies outside the block's bounds, so redrawing the bounds alone would leave
    // traces of it.
    if (canvas() && block) canvas()->setSurfaceNeedsDisplayInCanvasRect(block->bounds.adjusted(-4, -4, 4, 4));
}

void GVLiveTextAccessory::redrawRubberband(const QRectF &rect) {
    if (canvas() && !rect.isNull())
        canvas()->setSurfaceNeedsDisplayInCanvasRect(GVIntegralRect(rect).adjusted(-2, -2, 2, 2));
}

// ---- Picking ----

namespace {

// The cross hair over a found block: with the bubble "Copy" above it unless the cursor tooltips are
// off. The bubble needs an image to sit on, so the cross hair is drawn (black over a white halo, 17
// points, hot spot in the middle) rather than the system's shape.
ns::CursorPtr copyCursor(double backingScale) {
    if (ns::UserDefaults::standardUserDefaults().boolForKey(QStringLiteral("hideCursorTooltips")))
        return std::make_shared<const ns::Cursor>(QCursor(Qt::CrossCursor));
    QPixmap cross(17, 17);
    cross.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the pixmap is handed to the cursor.
        QPainter painter(&cross);
        // White goes first at width 3, then black at width 1 over it, which leaves one pixel of
        // white on either side of each line.
        for (const auto &[colour, width] :
             {std::pair{QColor(Qt::white), 3}, std::pair{QColor(Qt::black), 1}}) {
            painter.setPen(QPen(colour, width));
            painter.drawLine(8, 1, 8, 15);
            painter.drawLine(1, 8, 15, 8);
        }
    }
    const auto plain = std::make_shared<const ns::Cursor>(cross, QPoint(8, 8));
    const ns::CursorPtr bubbled = GVCursorWithBubbleText(plain, KLLocalizedString("Copy"), backingScale);
    return bubbled ? bubbled : plain;
}

} // namespace

void GVLiveTextAccessory::resetCursorRectsInCanvas(GVCanvas *view) {
    GVCanvasAccessoryBase::resetCursorRectsInCanvas(view);
    if (!view || alreadyCalledCancel()) return;
    std::weak_ptr<GVCanvasAccessory> weak = weak_from_this();
    const ns::CursorPtr cursor = copyCursor(view->backingScaleFactor());
    for (const GVLiveTextBlockPtr &block : foundTextBlocks_) {
        // The canvas keeps the callback, so it holds both accessory and block weakly and does
        // nothing once either has gone.
        std::weak_ptr<GVLiveTextBlock> weakBlock = block;
        view->addCanvasCursorRect(
            block->bounds, cursor, [weak, weakBlock](GVLayerCanvasServices &, const QVariantMap &) {
                auto self = std::static_pointer_cast<GVLiveTextAccessory>(weak.lock());
                auto picked = weakBlock.lock();
                if (!self || !picked || !self->canvas()) return;
                const GVEventPtr event = self->canvas()->interaction().regionEvent;
                // Without an event the flags are 0, which counts as a plain click.
                self->pickBlock(picked, event ? self->canvas()->modifierFlagsNow(*event) : 0);
            });
    }
}

// A plain click replaces the selection, Shift adds to it and Command toggles. With A and B picked,
// Command on B leaves A, Shift on B changes nothing, and a plain click on B leaves B alone.
void GVLiveTextAccessory::pickBlock(const GVLiveTextBlockPtr &block, quint64 flags) {
    const bool shift = flags & ns::Event::ShiftKeyMask, command = flags & ns::Event::CommandKeyMask;
    // Has to precede the search below, since clearing the list would invalidate the iterator.
    if (!shift && !command) clearSelectedBlocks();
    const auto at = std::find(selectedTextBlocks_.begin(), selectedTextBlocks_.end(), block);
    if (command && at != selectedTextBlocks_.end())
        selectedTextBlocks_.erase(at);
    else if (at == selectedTextBlocks_.end())
        selectedTextBlocks_.push_back(block);
    redrawBlock(block);
    copySelectedBlocks();
}

void GVLiveTextAccessory::mouseDown(const GVEventPtr &event, GVCanvas *view) {
    if (!event || !view) return;
    // The loop below handles events while this method is still running; the extra reference keeps
    // the accessory alive until it returns, even if it is removed meanwhile.
    std::shared_ptr<GVCanvasAccessory> hold = shared_from_this();
    const QPointF p0 = view->canvasLocationFromGVEvent(*event);
    const quint64 flags = view->modifierFlagsNow(*event);
    // With Shift or Command the earlier picks stay and the band adds to them. Without either, a
    // click on empty picture deselects everything.
    if (!(flags & (ns::Event::ShiftKeyMask | ns::Event::CommandKeyMask))) clearSelectedBlocks();
    QPointer<GVCanvas> guard(view);
    const quint64 loop =
        ns::Event::maskForType(ns::Event::LeftMouseDragged) | ns::Event::maskForType(ns::Event::LeftMouseUp);
    while (guard) {
        QPointF point;
        const GVEventPtr next = guard->nextEventMatchingMask(loop, &point, 0);
        if (!next) break;
        const QRectF q = GVRectFromPoints(p0, point);
        if (q != rubberbandRect_) {
            // Both the old and the new area are redrawn, so a shrinking band leaves nothing
            // behind.
            redrawRubberband(rubberbandRect_);
            rubberbandRect_ = q;
            redrawRubberband(rubberbandRect_);
            provisionSelectBlocksInRect(q);
        }
        // Tested after the band is updated, so the point of release still counts.
        if (next->type() == ns::Event::LeftMouseUp) break;
    }
    // Provisional picks become firm only now. The check keeps a line that was already picked from
    // being listed, and so copied, twice.
    for (const GVLiveTextBlockPtr &block : selectingTextBlocks_)
        if (!contains(selectedTextBlocks_, block)) selectedTextBlocks_.push_back(block);
    selectingTextBlocks_.clear();
    // Must come before the reset, which discards the area to be redrawn.
    redrawRubberband(rubberbandRect_);
    rubberbandRect_ = QRectF();
    copySelectedBlocks();
}

// The provisional list is rebuilt on every change of the band, so lines it no longer covers drop
// out again.
void GVLiveTextAccessory::provisionSelectBlocksInRect(const QRectF &rect) {
    for (const GVLiveTextBlockPtr &block : selectingTextBlocks_)
        redrawBlock(block);
    selectingTextBlocks_.clear();
    // A click without movement, or a band with no width or no height, picks nothing.
    if (rect.width() <= 0 || rect.height() <= 0) return;
    // A rectangle touching a line only at its edge still picks it.
    const QRectF q = atLeastOneHundredth(rect);
    for (const GVLiveTextBlockPtr &block : foundTextBlocks_)
        if (atLeastOneHundredth(block->bounds).intersects(q)) {
            selectingTextBlocks_.push_back(block);
            redrawBlock(block);
        }
}

void GVLiveTextAccessory::clearSelectedBlocks() {
    if (selectedTextBlocks_.empty()) return;
    // Walks the found blocks, which include the picked ones, so every outline about to vanish is
    // redrawn.
    for (const GVLiveTextBlockPtr &block : foundTextBlocks_)
        redrawBlock(block);
    selectedTextBlocks_.clear();
}

void GVLiveTextAccessory::copySelectedBlocks() {
    // Sorting a copy leaves the selection in the order of picking. The sort is stable, so lines
    // with equal y keep that order: picks at y 120, 300 and 300 come out as the two at 300 in
    // picking order, then the one at 120.
    std::vector<GVLiveTextBlockPtr> ordered = selectedTextBlocks_;
    // The top of the picture first (the greater y).
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const GVLiveTextBlockPtr &a, const GVLiveTextBlockPtr &b) {
                         return a->bounds.y() > b->bounds.y();
                     });
    QStringList lines;
    for (const GVLiveTextBlockPtr &block : ordered)
        lines << block->string;
    const QString text = lines.join(QLatin1Char('\n'));
    // With nothing picked, for instance after Command removed the last line, the clipboard keeps
    // its contents and no notice appears.
    if (text.isEmpty()) return;
    ns::Pasteboard &pasteboard = ns::Pasteboard::generalPasteboard();
    const QString type = QStringLiteral("public.utf8-plain-text");
    // The type is declared before the string is set for it, the order known from AppKit's
    // pasteboard.
    pasteboard.declareTypes({type});
    pasteboard.setString(text, type);
    if (canvas()) canvas()->showNotificationWithString(KLLocalizedString("Text copied to the clipboard"), 2);
}
