#pragma once

#include "ns/Event.h"

#include <functional>
#include <memory>

class GVCanvas;
class GVLayer;

// The text tool's presses, installed by the text graphics' registration call (app/text is above this
// folder). `press` is asked first: it takes presses on the text being edited (caret, selection), ends
// that editing when the press is elsewhere, and starts editing a text area hit on the current shape
// layer; it answers whether it took the press. `create` makes a new text on a shape layer the canvas
// chose for it. Without them the presses go to the layer as every tool's do.
struct GVCanvasTextToolHooks {
    std::function<bool(GVCanvas &, const std::shared_ptr<GVLayer> &current, const ns::Event &)> press;
    std::function<void(GVCanvas &, const std::shared_ptr<GVLayer> &layer, const ns::Event &)> create;
};
void GVSetCanvasTextToolHooks(GVCanvasTextToolHooks hooks);
const GVCanvasTextToolHooks &GVCanvasTextToolHooksInstalled();
