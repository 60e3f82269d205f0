#pragma once

#include "ci/CIImage.h"

#include <QObject>
#include <QPointer>
#include <QSizeF>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class GVBitmapLayer;
class GVDocument;
class GVGroupLayer;
class GVLayer;
class GVLayersListController;
namespace ns {
class MenuItem;
}

// What the layer commands ask of the document window that carries them: the window controller
// implements it (tests use a fake).
class GVLayerCommandsHost {
public:
    virtual ~GVLayerCommandsHost() = default;
    virtual std::shared_ptr<GVDocument> commandDocument() const = 0;
    // The layers list of the window's palette; none before it exists.
    virtual GVLayersListController *commandLayersList() const { return nullptr; }
    // The canvas finishes its on-canvas operation before the tree changes; false when it refuses.
    virtual bool endCurrentAccessoryWidgetForAction(const QString & /*action*/) { return true; }
    // The list edits the layer's name.
    virtual void beginEditingNameForLayer(const std::shared_ptr<GVLayer> &) {}
    // The canvas takes the keyboard.
    virtual void makeCanvasFirstResponder() {}
    // The canvas scale (1 is 100 %) and whether the window is in full screen, for menu validation.
    virtual double canvasScale() const { return 1; }
    virtual bool isInFullScreen() const { return false; }
};

// Shape and text layers are made through this factory, which the window's registration call installs
// (GVInstallShapeLayerFactory); without it the shape commands do nothing (and "New Shape Layer" is
// disabled).
struct GVShapeLayerFactory {
    std::function<std::shared_ptr<GVLayer>(QSizeF size, const std::shared_ptr<GVDocument> &document)> make;
    // The layer's graphics drawn into an image of the bounds (canvas coordinates), transparent behind.
    std::function<cg::ImageRef(GVLayer &layer, const QRectF &bounds)> newImageForGraphics;
    // The layer commits its shape processors.
    std::function<void(GVLayer &layer)> commitProcess;
    static void install(GVShapeLayerFactory factory);
    static const GVShapeLayerFactory &installed();
    static bool isInstalled() { return bool(installed().make); }
};

// Installs the factory that makes real shape layers, the palette provider of shape layers and the
// window services about them (called by the window's registration call).
void GVInstallShapeLayerFactory();

// The layer commands of the document window: add, group, ungroup, rasterize, mask and delete layers,
// each leaving one named undo step. They act on the right-clicked row of the layers list when there
// is one, else on the document's selection and current layer. Main thread.
class GVLayerCommands : public QObject {
    Q_OBJECT
public:
    // Where a command came from: the add button reads the modifier keys, the menu does not.
    enum class Sender { Menu, Button };

    explicit GVLayerCommands(GVLayerCommandsHost *host, QObject *parent = nullptr);

    // The document duplicates the current, right-clicked or selected layers (the clipboard folder's
    // duplication); installed by the window.
    std::function<void()> duplicateLayer;

    // ---- Names ----
    // The template ("Bitmap Layer %ld") with the smallest n from the document's layer count + 1 that
    // no layer has (names compare ignoring case).
    static QString nameForNewLayer(const GVDocument &document, const QString &templ);

    // ---- Adding ----
    std::shared_ptr<GVLayer> addNewLayer(Sender sender = Sender::Menu);
    std::shared_ptr<GVBitmapLayer> addNewLayerAtIndex(size_t index);
    std::shared_ptr<GVBitmapLayer> addNewLayerAtIndex(size_t index, QSizeF size);
    std::shared_ptr<GVBitmapLayer> addNewLayerAtIndex(size_t index, std::shared_ptr<GVGroupLayer> group,
                                                      QSizeF size);
    std::shared_ptr<GVBitmapLayer> addNewLayerAtIndex(size_t index, std::shared_ptr<GVGroupLayer> group,
                                                      const ci::CIImagePtr &image);
    // For a locked target: the nearest enclosing group that is not locked (isLocked answers NO), and
    // in `index` the place directly above the child on the path down to the locked target.
    std::shared_ptr<GVGroupLayer> nextUnlockedGroupToAddLayerInto(const std::shared_ptr<GVGroupLayer> &group,
                                                                  size_t *index) const;
    std::shared_ptr<GVLayer> addNewShapeLayer();
    std::shared_ptr<GVLayer> addNewShapeLayerAtIndex(size_t index, bool isTextOnly);
    std::shared_ptr<GVGroupLayer> addNewGroupLayer();
    std::shared_ptr<GVGroupLayer> addNewGroupLayerAtIndex(size_t index);
    void ungroupSelectedLayers();

    // ---- Targets ----
    std::shared_ptr<GVLayer> layerListClickedOrCurrentRow() const;
    std::vector<std::shared_ptr<GVLayer>> layerListClickedOrCurrentRows() const;
    // The rasterize command's targets: the clicked shape layer alone when a row was clicked and one
    // layer is selected, else the selected shape layers.
    std::vector<std::shared_ptr<GVLayer>> rasterizeTargets() const;

    // ---- Rasterizing, masks, deleting ----
    void rasterizeShapeLayer();
    std::shared_ptr<GVBitmapLayer> rasterizeThisShapeLayer(const std::shared_ptr<GVLayer> &layer);
    // The document's current shape layer makes its processors permanent: the processed shapes
    // replace its graphics and the chain is emptied.
    void flattenShapeProcessorAction();
    void toggleLayerMaskAction();
    void toggleLayerMaskEnabledAction();
    void ejectLayerMaskAction();
    void removeSelectedLayers();
    // A layer (or mask) dropped on the delete button: removed like removeSelectedLayers removes one.
    void removeDroppedLayer(const std::shared_ptr<GVLayer> &layer);

    // ---- Menu validation (GVLayerCommands+Validation.cpp) ----
    // Enables the item and, for the layer commands, titles it after what the command acts on.
    bool validateMenuItem(ns::MenuItem *item);
    // The lock and visibility toggles: the right-clicked row alone when one layer is selected, else
    // every selected layer from the current layer's state.
    void toggleLockLayer();
    void toggleLayerVisibility();

private:
    std::shared_ptr<GVDocument> document() const { return host_->commandDocument(); }
    std::shared_ptr<GVLayer> clickedLayer() const;
    // Adds with the group's addAndSelectLayer, sending the layer up when the group is locked.
    bool placeLayer(const std::shared_ptr<GVLayer> &layer, std::shared_ptr<GVGroupLayer> group, size_t index);
    int clickedRow() const;
    size_t selectedRowCount() const;
    // The document keeps one layer: an empty document gets "Bitmap Layer 1".
    void ensureOneLayer();

    GVLayerCommandsHost *host_;
};
