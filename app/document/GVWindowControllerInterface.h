#pragma once

// What a document asks of the window that shows it: the window controller of the document window
// implements it and sets itself on the document, as the canvas does. A document without a window
// has none and answers every question from its own stored state.
class GVWindowControllerInterface {
public:
    virtual ~GVWindowControllerInterface() = default;

    // ---- Document settings: resolution, depth and colour displays ----
    // The palettes show the document's facts again (resolution, profile, depth).
    virtual void documentUpdate() {}
    // The window's display of the bit depth follows the document's.
    virtual void updateDepthDisplay() {}
};
