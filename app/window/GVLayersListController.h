#pragma once

#include "ns/NotificationCenter.h"
#include "window/GVLayersListOutlineView.h"

#include <QAbstractItemModel>
#include <QPointer>
#include <QStyledItemDelegate>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

class GVDocument;
class GVGroupLayer;
class GVLayer;
class GVLayersListController;
class GVToolPaletteController;
class QPushButton;
class QAbstractSlider;
class GVLayerCommands;
namespace ns {
class Menu;
}

// The layers list's model: it answers straight from the document's layer tree and keeps no copy of
// it. The top-level rows are the base group's layers; a group's rows are its layers; child i of a
// group of n layers is its layer at array index n − 1 − i, so the top of the stack is the first row
// at every level. An index's internal pointer is its layer. Masks have no rows (they show in their
// host's row). Main thread.
class GVLayersListModel : public QAbstractItemModel {
    Q_OBJECT
public:
    explicit GVLayersListModel(GVLayersListController *controller);

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &index) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool hasChildren(const QModelIndex &parent = {}) const override;
    // Drag and drop through the controller (GVLayersListController+DragAndDrop.cpp).
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    bool canDropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                         const QModelIndex &parent) const override;
    bool dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                      const QModelIndex &parent) override;
    Qt::DropActions supportedDropActions() const override { return Qt::CopyAction | Qt::MoveAction; }
    Qt::DropActions supportedDragActions() const override { return Qt::CopyAction | Qt::MoveAction; }

    // The layer of an index; none for the invisible root.
    std::shared_ptr<GVLayer> layerForIndex(const QModelIndex &index) const;
    // The index of a layer's row (a mask: none; a layer outside the listed document: none).
    QModelIndex indexForLayer(const GVLayer *layer) const;
    // The index of a layer handed out as a row and still alive in its group; none otherwise. Only
    // compares pointers: the outline asks it for layers it listed, which may have gone since.
    QModelIndex indexForListedLayer(const GVLayer *layer) const;
    // The base group listed since the last reload.
    std::shared_ptr<GVGroupLayer> listedBaseGroup() const { return root_.lock(); }
    // The group of a parent index (the base group for the root); none without a document.
    std::shared_ptr<GVGroupLayer> groupForIndex(const QModelIndex &parent) const;

    // Incremental changes: the layer has joined its group (insertion) or is about to leave it
    // (removal, finished by layerWasRemoved). False when its place cannot be found: the caller
    // reloads everything.
    bool layerWasAdded(GVLayer *layer);
    bool layerWillBeRemoved(GVLayer *layer);
    void layerWasRemoved(GVLayer *layer);
    void reload();
    // True between the announcement of an insertion or removal and its end: the selection model's
    // adjustments then are not the user's.
    bool isChangingRows() const { return changingRows_; }

private:
    // The group whose layers hold the layer, from the cache filled as rows are handed out, else by
    // searching the tree.
    std::shared_ptr<GVGroupLayer> parentOf(const GVLayer *layer) const;
    QModelIndex indexInGroup(const std::shared_ptr<GVGroupLayer> &group, const GVLayer *layer) const;

    GVLayersListController *controller_;
    // Every layer handed out as a row: its group and itself, so that an index answers without searching
    // the tree. Entries go when their layer's row is removed and at every reload.
    struct Entry {
        std::weak_ptr<GVGroupLayer> parent;
        std::weak_ptr<GVLayer> layer;
    };
    mutable std::unordered_map<const GVLayer *, Entry> parents_;
    // Taken at every reload, so that handing out an index asks neither the preferences nor the
    // palette: Qt calls index() once for every persistent index (the open groups, the selection)
    // that a row insertion moves. Whether the list hides its rows and the base group it lists.
    bool hidden_ = false;
    mutable std::weak_ptr<GVGroupLayer> root_;
    GVLayer *pendingRemoval_ = nullptr;
    bool changingRows_ = false;
};

// The row delegate: each row is drawn and clicked through its layer's row controller
// (GVLayersListCellViewController); the name is edited in a GVLayerListTextField.
class GVLayersListRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit GVLayersListRowDelegate(GVLayersListController *controller);
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
    bool eventFilter(QObject *object, QEvent *event) override;

private:
    GVLayersListController *controller_;
};

// The data source and delegate of the layers outline: it lists the layer tree of the palette's
// current document, follows layers being added and removed one row at a time, mirrors the selection
// both ways, remembers open groups in the groups themselves and drives renaming from the keyboard.
// Main thread.
class GVLayersListController : public QObject {
    Q_OBJECT
public:
    // A new controller driving the outline for the palette (set-up included).
    static GVLayersListController *layersListControllerWithOutline(GVLayersListOutlineView *outline,
                                                                   GVToolPaletteController *palette);
    // A controller listing the document the provider answers (no palette: tests, the floating palette).
    static GVLayersListController *
    layersListControllerWithOutline(GVLayersListOutlineView *outline,
                                    std::function<std::shared_ptr<GVDocument>()> documentProvider);
    ~GVLayersListController() override;

    GVLayersListOutlineView *layersOutline() const { return outline_; }
    GVLayersListModel *model() const { return model_; }
    GVToolPaletteController *paletteController() const;
    std::shared_ptr<GVDocument> currentDocument() const;
    // The list of the floating palette lists layers while "floatInspectors" is on; the lists in the
    // document windows then have no rows.
    bool servesFloatingPalette() const { return servesFloatingPalette_; }
    void setServesFloatingPalette(bool flag) { servesFloatingPalette_ = flag; }
    bool shouldHideLayers() const;

    // ---- Refreshing ----
    void frontWindowChanged();
    void reloadEverything() { frontWindowChanged(); }
    void viewDidChangeEffectiveAppearance();

    // ---- Selection ----
    void selectLayers(const std::vector<std::shared_ptr<GVLayer>> &layers);
    void selectLayer(const std::shared_ptr<GVLayer> &layer) { selectLayers({layer}); }
    std::shared_ptr<GVLayer> selectedLayer() const;
    std::shared_ptr<GVLayer> clickedLayer() const;
    std::shared_ptr<GVLayer> lastLayer() const;
    std::vector<std::shared_ptr<GVLayer>> selectedRowLayers() const;
    std::shared_ptr<GVLayer> layerAtRow(int row) const;

    // ---- Editing and groups ----
    void beingEditingOfSelectedLayerName();
    void editRow(int row);
    void expandAllLayerGroups();
    void collapseAllLayerGroups();
    void expandOrCollapseItemRecursively(const QModelIndex &item, bool expand);
    bool ignoreMakingCanvasKeyWindowHackJustOnce() const { return ignoreKeyWindowHack_; }
    // The keys of a name being edited (Return, Tab, Shift-Tab, Escape); true when handled here.
    bool doCommandBySelector(const QString &command);
    // A name edit ends: the document window gets the keyboard back, unless Tab moves the edit on.
    void textShouldEndEditing();
    // The outline's hook before Select All: the canvas selects all instead (true).
    bool gvOutlineViewDoCommandBySelector(const QString &command);
    // The document window is ordered front and made key (tests count the calls).
    std::function<void()> makeDocumentWindowKey;

    // ---- Row heights ----
    int rowHeight() const;

    // ---- Commands (GVLayersListController+Commands.cpp) ----
    // The layer commands acting on this list's document and rows (the add and delete buttons, the
    // context menu).
    GVLayerCommands *layerCommands();
    // The list's context menu: the layer commands and the lock and visibility toggles, each item
    // validated and titled before the menu shows.
    ns::Menu *layerTableMenu();
    // Runs a command by its action name; false for an unknown one.
    bool performLayerCommand(const QString &action);

    // ---- Drag and drop (GVLayersListController+DragAndDrop.cpp) ----
    enum class DropOperation { None, Copy, Move, Generic };
    // The data of the dragged rows: each row's writer (the layer's PNG, identifier, name and a file
    // URL of the PNG written into a private folder), and the identifiers of every row in row order
    // when several are dragged.
    QMimeData *mimeDataForLayers(const std::vector<std::shared_ptr<GVLayer>> &layers) const;
    // What a drop onto the item (none: between top-level rows) at the child index would do; Alt and
    // Shift are read live.
    DropOperation validateDrop(const QMimeData *data, const std::shared_ptr<GVLayer> &item,
                               int childIndex) const;
    // Performs the drop; false when nothing was taken.
    bool acceptDrop(const QMimeData *data, const std::shared_ptr<GVLayer> &item, int childIndex);
    // A drag that started in the list ended: the selection stored at the drop comes back.
    void draggingSessionEnded();
    // A layer (the first identifier) dropped on a layer's row becomes that layer's mask.
    void handleLayerMaskInjectToLayer(const std::shared_ptr<GVLayer> &target, const QStringList &sessionIds);
    // The layer of a session identifier in any open document (masks included); none when stale.
    std::shared_ptr<GVLayer> layerForSessionId(const QString &sessionId) const;
    // Opens dropped files as documents when no document is open (installed by the window; tests count).
    std::function<void(const QString &path)> openDocumentAtPath;

private:
    GVLayersListController(GVLayersListOutlineView *outline, GVToolPaletteController *palette,
                           std::function<std::shared_ptr<GVDocument>()> provider);
    void setupStuff();
    void layerAdded(GVLayer *layer);
    void layerWillBeRemoved(GVLayer *layer);
    void layerRemoved(GVLayer *layer);
    void selectionDidChange();
    void itemCollapsed(const QModelIndex &index);
    bool layerBelongsToCurrentDocument(const GVLayer *layer) const;

    QPointer<GVLayersListOutlineView> outline_;
    GVLayersListModel *model_ = nullptr;
    GVLayersListRowDelegate *delegate_ = nullptr;
    // The palette (a GVToolPaletteController) when the list serves one.
    QPointer<QObject> palette_;
    std::function<std::shared_ptr<GVDocument>()> provider_;
    bool servesFloatingPalette_ = false;
    bool ignoreKeyWindowHack_ = false;
    bool settingSelection_ = false;
    bool reloading_ = false;
    std::vector<ns::ScopedObserver> observers_;
    mutable std::vector<std::shared_ptr<class GVLayerPromiseProvider>> dragProviders_;
    std::unique_ptr<class GVLayerCommandsHost> commandsHost_;
    GVLayerCommands *commands_ = nullptr;
    QPointer<ns::Menu> tableMenu_;
};

// ---- The tool palette's layers area ----
// Puts a new outline into the container (which takes it in a layout of its own) and makes its
// controller for the palette.
GVLayersListController *GVLayersListPlugIntoContainer(QWidget *container, GVToolPaletteController *palette);
// The outline's rows in display order, and the selected row indexes.
std::vector<std::shared_ptr<GVLayer>> GVLayersListRows(const GVLayersListController &controller);
std::vector<int> GVLayersListSelectedRows(const GVLayersListController &controller);
// The layers area's add and delete buttons send the list's layer commands (the add button reads the
// modifier keys) and take layers dragged onto them.
void GVLayersListConnectLayerButtons(GVLayersListController *list, QPushButton *add, QPushButton *remove);
// The layers area's opacity slider (0 to 100) sets whole percents on the selected layers.
void GVLayersListConnectOpacitySlider(GVLayersListController *list, QAbstractSlider *slider);
