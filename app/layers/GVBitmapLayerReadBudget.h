#pragma once

// The pixel memory that reading bitmap layer rows on the calling thread may still take. The group
// reading a document opens a scope with what is left of the document's budget around each layer's
// read; a frame needing more is not decoded: the layer only takes the stored size, so that the group
// refuses the document. Outside any scope the whole budget (GVDocumentMemoryBudget) applies, and a
// frame beyond it leaves the layer damaged.
class GVBitmapLayerReadBudget {
public:
    explicit GVBitmapLayerReadBudget(double bytes);
    ~GVBitmapLayerReadBudget();
    GVBitmapLayerReadBudget(const GVBitmapLayerReadBudget &) = delete;
    GVBitmapLayerReadBudget &operator=(const GVBitmapLayerReadBudget &) = delete;

    // The bytes left in the innermost scope of this thread; 0 outside every scope.
    static double remaining();

private:
    double previous_;
};
