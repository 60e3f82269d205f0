#pragma once

#include <functional>

class GVLayer;
namespace ns {
class Pasteboard;
}

// Copying, pasting and merging the graphics of shape layers. The shape layer lives in a folder above this
// one, which installs the two operations with its registration call; without them the document copies and
// pastes no graphics (and logs that it cannot).
struct GVShapeGraphicsPasteboard {
    // Writes the shape layer's graphics (the selected ones, or all); false when nothing was written.
    std::function<bool(GVLayer &layer, ns::Pasteboard &pasteboard)> copy;
    // Inserts the pasteboard's graphics into the shape layer; false when it held none.
    std::function<bool(GVLayer &layer, const ns::Pasteboard &pasteboard)> paste;
    // Places the PDF files the pasteboard's file URLs name into the shape layer as images; false when
    // none was placed.
    std::function<bool(GVLayer &layer, const ns::Pasteboard &pasteboard)> pastePDFFiles;
    // Merges another shape layer into the shape layer: the other's processors flattened into its
    // graphics, which move in front of the layer's own in their order (undoable); false when either is
    // no shape layer or the layer is locked and stays so.
    std::function<bool(GVLayer &layer, GVLayer &other)> mergeShapeLayer;
    // Appends the processor chain on the pasteboard ("orvia.layerProcessList") to the shape layer;
    // false when the layer is no shape layer or the chain held no processor it could make.
    std::function<bool(GVLayer &layer, const ns::Pasteboard &pasteboard)> pasteProcessors;
};
void GVSetShapeGraphicsPasteboard(GVShapeGraphicsPasteboard operations);
const GVShapeGraphicsPasteboard &GVInstalledShapeGraphicsPasteboard();
