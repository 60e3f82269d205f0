#pragma once

// Registers the editors of the tone filters (levels, curves, convolution) with the per-filter editor's
// choice by filter class, the histogram row by name, and installs the document's Levels, Curves and
// Auto Levels commands: the filter goes to row 0 of the current layer's chain through the Filter menu's
// path, and Auto Levels runs on the palette's first editor when that is a levels editor. Start-up and
// tests.
void GVRegisterToneEditorClasses();
