#pragma once

// The registrations the program makes at start-up, before any document opens: the own image filters
// (so that filters are found by name: masks, greyscale, stored filter chains), the blend-mode filters
// of the one blend-mode table for every helper that blends by mode number, and the coders that turn a
// layer's stored filter chain into filter objects and back, and the value transformers that bindings
// find by name. Safe to call more than once; main thread.
void GVRegisterAtStartup();
