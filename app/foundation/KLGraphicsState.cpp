/*
 * Runs drawing blocks between a save and a restore of graphics state and keeps a stack of current
 * contexts for each thread. Masked drawing combines both: it saves the state, makes the context
 * current, then composes the block's drawing with the mask in a layer.
 */
#include "foundation/KLGraphicsState.h"

#include "ns/Log.h"

#include <vector>

namespace {

// Being thread_local, a context pushed on one thread is not seen on another, and push and pop must
// happen on the same thread.
std::vector<cg::ContextRef> &currentStack() {
    thread_local std::vector<cg::ContextRef> stack;
    return stack;
}

// Makes a context current for the life of the object.
struct CurrentContextScope {
    explicit CurrentContextScope(cg::ContextRef context) { KLPushCurrentCGContext(std::move(context)); }
    ~CurrentContextScope() { KLPopCurrentCGContext(); }
    CurrentContextScope(const CurrentContextScope &) = delete;
    CurrentContextScope &operator=(const CurrentContextScope &) = delete;
};

} // namespace

void KLCGContextHoldGState(const cg::ContextRef &context, const KLDrawingBlock &block) {
    // Without a context the block still runs, just without the bracket.
    if (!context) {
        if (block) block();
        return;
    }
    context->saveGState();
    // The destructor restores the state even when the block throws. It holds a plain pointer, so
    // the caller's reference must last through the call.
    struct Restore {
        cg::Context *c;
        ~Restore() { c->restoreGState(); }
    } restore{context.get()};
    if (block) block();
}

void KLNSContextHoldGState(const KLDrawingBlock &block) {
    KLCGContextHoldGState(GVCurrentCGContext(), block);
}

cg::ContextRef GVCurrentCGContext() {
    const auto &stack = currentStack();
    return stack.empty() ? nullptr : stack.back();
}

void KLPushCurrentCGContext(cg::ContextRef context) {
    currentStack().push_back(std::move(context));
}

void KLPopCurrentCGContext() {
    // A pop without a matching push does nothing.
    if (!currentStack().empty()) currentStack().pop_back();
}

void KLDrawNSInContextAndClipToMaskUsingBounds(const cg::ContextRef &context, const cg::ImageRef &maskImage,
                                               const KLDrawingBlock &block, const QRectF &maskRect,
                                               const QRectF &layerBounds) {
    // Here the block does not run without a context, unlike in KLCGContextHoldGState.
    if (!context) return;
    KLCGContextHoldGState(context, [&] {
        // Pushed before the inner hold, which looks up the current context and so brackets this
        // same one.
        CurrentContextScope current(context);
        KLNSContextHoldGState([&] {
            if (!maskImage) {
                if (block) block();
                return;
            }
            // The layer keeps source-in working against the mask alone, not against what the
            // context already shows.
            context->beginTransparencyLayer(layerBounds);
            context->drawImage(maskRect, maskImage);
            // Set after the mask is drawn; in this mode the mask itself would find an empty layer
            // and leave nothing.
            context->setBlendMode(cg::BlendMode::SourceIn);
            if (block) block();
            context->endTransparencyLayer();
        });
    });
}

void GVContextSetColor(const cg::ContextRef &context, const cg::Color &color, bool stroke) {
    if (!context) {
        ns::log(QStringLiteral("No context passed in GVContextSetColor"));
        return;
    }
    if (stroke)
        context->setStrokeColor(color);
    else
        context->setFillColor(color);
}

// Goes through GVContextSetColor, so a null context is logged here as well.
void GVContextSetFillColor(const cg::ContextRef &context, const cg::Color &color) {
    GVContextSetColor(context, color, false);
}

void GVContextSetStrokeColor(const cg::ContextRef &context, const cg::Color &color) {
    GVContextSetColor(context, color, true);
}
