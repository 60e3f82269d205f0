#pragma once

#include "cg/BitmapContext.h"

#include <functional>

// Brackets of drawing code that cannot forget their restore, the calling thread's current drawing
// context, drawing clipped to a mask image, and colours set from colour objects.

using KLDrawingBlock = std::function<void()>;

// Saves the context's graphics state, runs the block, restores the state.
void KLCGContextHoldGState(const cg::ContextRef &context, const KLDrawingBlock &block);
// Saves the current context's graphics state (when there is one), runs the block, restores it.
void KLNSContextHoldGState(const KLDrawingBlock &block);
// The calling thread's current drawing context (a bitmap, the canvas overlay or a PDF page); null
// when there is none.
cg::ContextRef GVCurrentCGContext();
// Makes a context current on the calling thread until the matching pop.
void KLPushCurrentCGContext(cg::ContextRef context);
void KLPopCurrentCGContext();

// Runs the block with ctx current. With a mask image, the block's drawing goes into a transparency
// layer bounded by layerBounds that first receives the mask image in maskRect and then the block's
// drawing in the source-in blend mode, so that the drawing survives only where the mask has
// coverage, weighted by its alpha.
void KLDrawNSInContextAndClipToMaskUsingBounds(const cg::ContextRef &context, const cg::ImageRef &maskImage,
                                               const KLDrawingBlock &block, const QRectF &maskRect,
                                               const QRectF &layerBounds);

// Sets the stroke (stroke true) or fill colour; a null context logs and changes nothing.
void GVContextSetColor(const cg::ContextRef &context, const cg::Color &color, bool stroke);
void GVContextSetFillColor(const cg::ContextRef &context, const cg::Color &color);
void GVContextSetStrokeColor(const cg::ContextRef &context, const cg::Color &color);
