#pragma once

// Registers the plotter brush engine with the script bridge: KLOrviaBrushTool, KLBrushPlotter,
// KLBrushSettings, the brushing widget classes and the bitmap layer's beginDumbBrushingWithEvent:,
// each method with its typed signature, and what a script needs to reach them on a real canvas (the
// front canvas and its current layer, its event queue, synthetic events, the designer's brushes).
// Nothing else of the engine is reachable. Idempotent; GVBrushesRegister() calls it.
void KLPlotterRegisterScriptClasses();
