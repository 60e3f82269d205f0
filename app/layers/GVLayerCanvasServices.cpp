// The few defaults of the layers' service interfaces that need code: the bell, the shared Core Image
// context, and the filter window's remembered chain.

#include "layers/GVLayerCanvasServices.h"

#include "foundation/GVCoreImageHelpers.h"
#include "foundation/GVGeometry.h"
#include "foundation/GVUnits.h"
#include "foundation/NSCursorAdditions.h"
#include "layers/GVBitmapLayer.h"

#include <QApplication>
#include <mutex>

void GVLayerCanvasServices::beep() {
    QApplication::beep();
}

QString GVLayerCanvasServices::formatedStringForPixelsToUnit(long pixels) const {
    return GVFormatedStringForPixelsToUnit2(pixels, 0, 72);
}

// The corner helper answers first, and only a knob it has no cursor for reaches the last line.
// There 4 and 5 get the horizontal cursor and every other number the vertical one. Both cursors
// are built once and shared by later calls.
ns::CursorPtr GVLayerCanvasServices::cursorForKnob(int knob, QPointF, const QRectF &) const {
    if (ns::CursorPtr corner = gv_resizeCursorForKnob(knob)) return corner;
    static const ns::CursorPtr horizontal = std::make_shared<ns::Cursor>(QCursor(Qt::SizeHorCursor));
    static const ns::CursorPtr vertical = std::make_shared<ns::Cursor>(QCursor(Qt::SizeVerCursor));
    return knob == 4 || knob == 5 ? horizontal : vertical;
}

void GVLayerCanvasServices::drawHandle(cg::Context &context, QPointF point) const {
    // A white square with a dark edge, 8 screen points wide at the density of the screen.
    const QRectF square = GVHandleRectForPointWithScale(point, retinaScale());
    // Saving and restoring the state keeps the colours and line width set here from leaking into
    // the caller's later drawing.
    context.saveGState();
    context.setFillColor(cg::Color::gray(1, 1));
    context.fillRect(square);
    context.setStrokeColor(cg::Color::gray(0.2, 1));
    context.setLineWidth(1);
    context.strokeRect(square);
    context.restoreGState();
}

ci::CIContextPtr GVBitmapLayerDocument::metalContext() const {
    return GVSharedCIContext();
}

namespace {

// Guards both the hook and the reader below; each is read or replaced only while it is held.
std::mutex hookMutex;
GVLayer::LastAppliedFilterChainHook &lastAppliedHook() {
    static GVLayer::LastAppliedFilterChainHook hook;
    return hook;
}

} // namespace

void GVLayer::setLastAppliedFilterChainHook(LastAppliedFilterChainHook hook) {
    std::lock_guard lock(hookMutex);
    lastAppliedHook() = std::move(hook);
}

// The hook is copied under the lock and run after it is released, so a hook that installs another
// one does not deadlock on the non-recursive mutex. A hook replaced at that moment may still run
// once more.
void GVLayer::setLastAppliedFilterChain(const GVLayerFilterChain &chain) {
    LastAppliedFilterChainHook hook;
    {
        std::lock_guard lock(hookMutex);
        hook = lastAppliedHook();
    }
    if (hook) hook(chain);
}

namespace {
GVLayer::LastAppliedFilterChainReader &lastAppliedReader() {
    static GVLayer::LastAppliedFilterChainReader reader;
    return reader;
}
} // namespace

void GVLayer::setLastAppliedFilterChainReader(LastAppliedFilterChainReader reader) {
    std::lock_guard lock(hookMutex);
    lastAppliedReader() = std::move(reader);
}

// Copies the reader out as above. The result is empty both when no reader is installed and when
// the reader itself has nothing to give.
std::optional<QVariantList> GVLayer::lastAppliedFilterChain() {
    LastAppliedFilterChainReader reader;
    {
        std::lock_guard lock(hookMutex);
        reader = lastAppliedReader();
    }
    return reader ? reader() : std::nullopt;
}

QRectF GVLayerCanvasServices::handleRectForPoint(QPointF point) const {
    return GVHandleRectForPointWithScale(point, retinaScale());
}

// Ignores all but the context and the point. The call is virtual, so a canvas that overrides
// drawHandle changes this drawing too.
void GVLayerCanvasServices::drawHandleOfType(cg::Context &context, QPointF point, bool, int, double, double,
                                             double) const {
    drawHandle(context, point);
}
