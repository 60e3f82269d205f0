#pragma once

#include <functional>
#include <memory>

class GVLayer;

// The row of a layer in the layers list, as the layer model sees it. The document window folder
// implements it (its row controller) and installs the maker at start-up; the layer makes its row on
// the first request and keeps it, so a row survives reloads and switches between documents. Without
// an installed maker a layer has no row. Main thread.
class GVLayerListCellInterface {
public:
    virtual ~GVLayerListCellInterface() = default;
    // The layer changed: the row refreshes its controls.
    virtual void layerDidChange() {}
};

using GVLayerListCellFactory = std::function<std::shared_ptr<GVLayerListCellInterface>(GVLayer &layer)>;
void GVSetLayerListCellFactory(GVLayerListCellFactory factory);
