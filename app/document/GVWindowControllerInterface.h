#pragma once

// What a document asks of the window that shows it: the window controller of the document window
// implements it and sets itself on the document, as the canvas does. A document without a window
// has none and answers every question from its own stored state.
class GVWindowControllerInterface {
public:
    virtual ~GVWindowControllerInterface() = default;
};
