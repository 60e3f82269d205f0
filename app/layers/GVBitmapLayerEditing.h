#pragma once

// Helpers shared by the bitmap layer's editing files (not part of the layer's interface).

#include "layers/GVDocumentInterface.h"
#include "layers/GVDrawingContext.h"

#include <memory>

namespace bitmap_editing {

// Pushes a drawing context for the document and pops it when the scope ends, on every path.
class DocumentContextScope {
public:
    explicit DocumentContextScope(const std::shared_ptr<GVDocumentInterface> &document) {
        GVDrawingContext::push()->setCurrentDocument(document);
    }
    ~DocumentContextScope() { GVDrawingContext::pop(); }
    DocumentContextScope(const DocumentContextScope &) = delete;
    DocumentContextScope &operator=(const DocumentContextScope &) = delete;
};

} // namespace bitmap_editing
