#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <vector>

class GVDocumentInterface;
class GVLayer;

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

    // ---- Layer selection: the layers list and the palette controller ----
    // The document whose layers the palette controller's layers list shows; none when it shows none.
    virtual std::shared_ptr<GVDocumentInterface> paletteCurrentDocument() const { return nullptr; }
    // The layers list's selected row indexes in row order, and the item of a row (none for a row
    // without one).
    virtual std::vector<int> layersListSelectedRows() const { return {}; }
    virtual std::shared_ptr<GVLayer> layersListItemAtRow(int) const { return nullptr; }
    // The row last clicked in the layers list; -1 when none.
    virtual int layersListClickedRow() const { return -1; }
    // The palette controller's selected layer: the item of the selected row (the row selected last
    // when several are), or the first of its current document's selected layers when no row is.
    virtual std::shared_ptr<GVLayer> paletteSelectedLayer() const { return nullptr; }
    // The layers list selects exactly these layers (a mask selects its host's row), expanding the
    // groups around them and scrolling the last row into view.
    virtual void selectLayersInLayersList(const std::vector<std::shared_ptr<GVLayer>> &) {}
    // The palette controller selects the layer with the identifier.
    virtual void selectLayerWithId(const QString &) {}

    // ---- Geometry commands ----
    // The window's display of the canvas size follows the document's.
    virtual void updateCanvasSizeLabel() {}
    // Brings the document's window to the front.
    virtual void showWindow() {}
    // A new shape layer as the layers list makes one (above the current layer, or on top inside a
    // current group, named with the first free number); none without the list.
    virtual std::shared_ptr<GVLayer> addNewShapeLayer() { return nullptr; }
    // Replaces a shape layer by a bitmap layer of its picture at its place, as Rasterize Shape Layer
    // does; none without the layers list.
    virtual std::shared_ptr<GVLayer> rasterizeThisShapeLayer(const std::shared_ptr<GVLayer> &) {
        return nullptr;
    }
    // ---- The document window ----
    // The document has made its window controller and opened: the window is placed and shown.
    virtual void documentDidMakeWindow() {}
    // The document closes: the window goes.
    virtual void documentWillClose() {}
};

// Makes the window controller of an opening document (the document window folder installs it at
// start-up); without one a document opens without a window.
using GVWindowControllerFactory =
    std::function<std::shared_ptr<GVWindowControllerInterface>(const std::shared_ptr<GVDocumentInterface> &)>;
void GVSetWindowControllerFactory(GVWindowControllerFactory factory);
const GVWindowControllerFactory &GVCurrentWindowControllerFactory();
