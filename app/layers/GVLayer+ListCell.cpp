// The layer's row in the layers list: made on the first request through the maker the document
// window installs, kept by the layer, dropped on request (when the palettes move between the window
// and the floating palette, the rows are made again for the list that now shows them).

#include "layers/GVLayer.h"
#include "layers/GVLayerListCellInterface.h"

namespace {
GVLayerListCellFactory &cellFactory() {
    static GVLayerListCellFactory factory;
    return factory;
}
} // namespace

void GVSetLayerListCellFactory(GVLayerListCellFactory factory) {
    cellFactory() = std::move(factory);
}

std::shared_ptr<GVLayerListCellInterface> GVLayer::layerListCellViewController() {
    if (!listCell_ && cellFactory()) listCell_ = cellFactory()(*this);
    return listCell_;
}

void GVLayer::resetLayerListCellViewController() {
    listCell_.reset();
}

void GVLayer::layerDidChangeInList() {
    if (listCell_) listCell_->layerDidChange();
}
