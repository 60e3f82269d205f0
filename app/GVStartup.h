#pragma once

// The registrations the program makes at start-up, before any document opens:
// - the own image filters (so that filters are found by name: masks, greyscale, stored filter chains) and
//   the blend-mode filters of the one blend-mode table, for every helper that blends by mode number;
// - the cycling global colour as the colour of the selection's marching ants;
// - the coders that turn a layer's stored filter chain into filter objects and back, and the drawing-
//   context service through which filters read the document's colour space and pixel format;
// - the value transformers that bindings find by name;
// - the SVG path-data coder of the path model;
// - the PSD reader and writer behind the document's PSD entry;
// - the graphic classes that stored vector graphics are made from.
// Safe to call more than once; main thread.
void GVRegisterAtStartup();
