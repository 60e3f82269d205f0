// The layers list: the model over the layer tree, the outline and the controller that keeps the
// list and the document in step. Layers added and removed change one row each (no reset), so the
// cost of an insertion does not grow with the number of layers; a reload applies the open groups
// stored in the groups themselves.

#include "window/GVLayersListController.h"

#include "document/GVDocument.h"
#include "foundation/GVTheme.h"
#include "foundation/KLEventAdditions.h"
#include "layers/GVGroupLayer.h"
#include "ns/Menu.h"
#include "ns/UserDefaults.h"
#include "shell/GVUI.h"
#include "window/GVLayerCommands.h"
#include "window/GVLayersListCellViewController.h"
#include "window/GVToolPaletteController.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QThreadPool>
#include <QTimer>
#include <QVBoxLayout>
#include <set>

// ==== Model ====

GVLayersListModel::GVLayersListModel(GVLayersListController *controller)
    : QAbstractItemModel(controller), controller_(controller) {}

// An invalid index stands for the base group, which has no row of its own, so rowCount can ask
// about the top level and about an opened group in the same way. A null result means there is
// nothing to list under the index: no document, a row that answers no more, or a layer that is not
// a group.
std::shared_ptr<GVGroupLayer> GVLayersListModel::groupForIndex(const QModelIndex &parent) const {
    auto document = controller_->currentDocument();
    if (!document) return nullptr;
    if (!parent.isValid()) return document->baseGroup();
    auto layer = layerForIndex(parent);
    return layer ? layer->asGroup() : nullptr;
}

// The raw pointer kept in the index is only a key into parents_ and is not dereferenced here. An
// index that outlives its layer therefore gives null instead of reaching into freed memory, and
// the weak reference covers a layer that was destroyed while its entry was still in the map.
std::shared_ptr<GVLayer> GVLayersListModel::layerForIndex(const QModelIndex &index) const {
    if (!index.isValid() || index.model() != this) return nullptr;
    auto *layer = static_cast<GVLayer *>(index.internalPointer());
    // Only layers handed out as rows (and not removed since) answer.
    if (auto it = parents_.find(layer); it != parents_.end()) return it->second.layer.lock();
    return nullptr;
}

// The remembered parent is returned without checking that it still holds the layer, which is why
// layerWasRemoved must erase the entry before the layer can join another group. When nothing
// usable is remembered, the tree is searched and the result is stored, even though the method is
// const.
std::shared_ptr<GVGroupLayer> GVLayersListModel::parentOf(const GVLayer *layer) const {
    if (auto it = parents_.find(layer); it != parents_.end())
        if (auto group = it->second.parent.lock()) return group;
    auto document = controller_->currentDocument();
    auto base = document ? document->baseGroup() : nullptr;
    if (!base) return nullptr;
    // The search gives the group, but an entry also needs a shared reference to the layer itself,
    // and only the group's own list can supply one for a raw pointer.
    auto group = base->groupForLayer(layer);
    if (group)
        for (const auto &child : group->layers())
            if (child.get() == layer) parents_[layer] = Entry{group, child};
    return group;
}

// Top-level rows are read from root_, the tree last listed, while deeper rows come from the layer
// behind the parent index. Row 0 is the topmost layer, the last one in the group's list: with
// three layers, row 0 is layers()[2] and row 2 is layers()[0].
QModelIndex GVLayersListModel::index(int row, int column, const QModelIndex &parent) const {
    if (row < 0 || column != 0 || hidden_) return {};
    std::shared_ptr<GVGroupLayer> group;
    if (!parent.isValid()) {
        group = root_.lock();
    } else if (auto layer = layerForIndex(parent)) {
        group = layer->asGroup();
    }
    if (!group) return {};
    auto layer = group->layerAtFlippedIndex(size_t(row));
    if (!layer) return {};
    // Recording the layer is what makes the index usable: layerForIndex answers only for pointers
    // found in parents_.
    parents_[layer.get()] = Entry{group, layer};
    return createIndex(row, 0, layer.get());
}

// Converts a place in the group's list, stored bottom to top, into a row counted from the top. In
// a group of four, the layer at i = 3 gets row 0 and the one at i = 0 gets row 3. The scan is
// linear, and a layer that is not in the group gives an invalid index.
QModelIndex GVLayersListModel::indexInGroup(const std::shared_ptr<GVGroupLayer> &group,
                                            const GVLayer *layer) const {
    const auto &layers = group->layers();
    const size_t n = layers.size();
    for (size_t i = 0; i < n; ++i)
        if (layers[i].get() == layer) {
            parents_[layer] = Entry{group, layers[i]};
            return createIndex(int(n - 1 - i), 0, const_cast<GVLayer *>(layer));
        }
    return {};
}

// A layer held directly by the base group reports an invalid parent, which is how Qt marks a
// top-level row. For a deeper layer the parent is its group, and that group's row number has to be
// looked up in the grandparent, hence the two parentOf calls.
QModelIndex GVLayersListModel::parent(const QModelIndex &index) const {
    if (!index.isValid()) return {};
    auto *layer = static_cast<GVLayer *>(index.internalPointer());
    auto group = parentOf(layer);
    if (!group || group->isBaseGroup()) return {};
    auto grandParent = parentOf(group.get());
    if (!grandParent) return {};
    return indexInGroup(grandParent, group.get());
}

// Masks have no row, so they give an invalid index; callers that want the row of the masked layer
// pass hostIfMask first. The layer is dereferenced here, so it must still be alive.
QModelIndex GVLayersListModel::indexForLayer(const GVLayer *layer) const {
    if (!layer || layer->isMask()) return {};
    auto group = parentOf(layer);
    if (!group) return {};
    return indexInGroup(group, layer);
}

// Answers from parents_ alone, with no search of the tree and without dereferencing the pointer,
// so a layer that was never handed out as a row, or is gone, gives an invalid index.
QModelIndex GVLayersListModel::indexForListedLayer(const GVLayer *layer) const {
    const auto it = parents_.find(layer);
    if (it == parents_.end() || it->second.layer.expired()) return {};
    auto group = it->second.parent.lock();
    return group ? indexInGroup(group, layer) : QModelIndex();
}

// Only column 0 has children, as Qt expects of tree models. A hidden list reports no rows at any
// level, whatever the document holds.
int GVLayersListModel::rowCount(const QModelIndex &parent) const {
    if (parent.column() > 0 || hidden_) return 0;
    auto document = controller_->currentDocument();
    if (!document || document->isClosing()) return 0;
    // The document may have taken a new tree (a revert) since the last reload.
    if (!parent.isValid() && root_.lock() != document->baseGroup()) root_ = document->baseGroup();
    auto group = groupForIndex(parent);
    return group ? int(group->layers().size()) : 0;
}

int GVLayersListModel::columnCount(const QModelIndex &) const {
    return 1;
}

bool GVLayersListModel::hasChildren(const QModelIndex &parent) const {
    if (!parent.isValid()) return rowCount(parent) > 0;
    auto layer = layerForIndex(parent);
    // Every group can be opened, even an empty one.
    return layer && layer->isGroup() && controller_->currentDocument();
}

// Only the name and the size are served as data; the look of a row is drawn by its cell controller
// through the delegate, so no font, icon or colour role is answered.
QVariant GVLayersListModel::data(const QModelIndex &index, int role) const {
    auto layer = layerForIndex(index);
    if (!layer) return {};
    if (role == Qt::DisplayRole || role == Qt::EditRole) return layer->layerName();
    if (role == Qt::SizeHintRole) return QSize(100, controller_->rowHeight());
    return {};
}

// The new name is handed to the row's cell controller instead of being set on the layer here, the
// same route frontWindowChanged uses to commit a half-typed name. Roles other than EditRole, and
// rows without a cell, are refused with false.
bool GVLayersListModel::setData(const QModelIndex &index, const QVariant &value, int role) {
    if (role != Qt::EditRole) return false;
    auto layer = layerForIndex(index);
    auto cell = GVLayersListCellViewController::forLayer(layer);
    if (!cell) return false;
    cell->layerNameDidChangeAction(value.toString());
    return true;
}

Qt::ItemFlags GVLayersListModel::flags(const QModelIndex &index) const {
    // The invalid index is the space outside the rows; accepting drops there lets a layer be
    // dropped at the top level.
    if (!index.isValid()) return Qt::ItemIsDropEnabled;
    Qt::ItemFlags flags =
        Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsDragEnabled;
    // Rows take drops onto themselves only where a drop there means something: a group takes the
    // layers in, a layer with a mask (or any layer with Shift held) takes a new mask. Over any other
    // row the upper and lower halves mean above and below it, so that a dragged row moves wherever
    // it is let go rather than only over the thin band between two rows.
    const auto layer = layerForIndex(index);
    // Shift is read at the moment the view asks, so the answer for one row can change during a
    // single drag as the key goes down or up.
    if (layer && (layer->isGroup() || layer->mask() || KLEventAdditions::shiftKeyDown()))
        flags |= Qt::ItemIsDropEnabled;
    return flags;
}

// The group holding a layer that just joined it: the base group is looked at first, from the top
// (where new layers usually go), before the tree is searched.
static std::shared_ptr<GVGroupLayer> groupHoldingNewLayer(const std::shared_ptr<GVGroupLayer> &base,
                                                          const GVLayer *layer) {
    if (!base) return nullptr;
    const auto &layers = base->layers();
    for (auto it = layers.rbegin(); it != layers.rend(); ++it)
        if (it->get() == layer) return base;
    return base->groupForLayer(layer);
}

// Expects the layer to be in the tree already. False means the row could not be announced, because
// there is no document, the layer is not found, or its group has no index; the controller then
// falls back to a full reload.
bool GVLayersListModel::layerWasAdded(GVLayer *layer) {
    auto document = controller_->currentDocument();
    auto base = document ? document->baseGroup() : nullptr;
    auto parent = groupHoldingNewLayer(base, layer);
    if (!parent) return false;
    const auto &layers = parent->layers();
    const size_t n = layers.size();
    size_t i = 0;
    while (i < n && layers[i].get() != layer)
        ++i;
    if (i >= n) return false;
    parents_[layer] = Entry{parent, layers[i]};
    QModelIndex rowParent;
    // For the base group rowParent stays invalid, Qt's name for the top level. A nested group must
    // have an index of its own, or the view could not be told where the row belongs.
    if (parent != base) {
        rowParent = indexForLayer(parent.get());
        if (!rowParent.isValid()) return false;
    }
    // The layer is already in its group: the view is told of the row it now has.
    const int row = int(n - 1 - i);
    // The flag keeps the controller's selectionChanged handler quiet while the view rearranges
    // itself. The row follows the flipped order: a layer appended as the fifth of five has i = 4
    // and so row 5 - 1 - 4 = 0.
    changingRows_ = true;
    beginInsertRows(rowParent, row, row);
    endInsertRows();
    changingRows_ = false;
    return true;
}

// First half of a removal, to be called while the layer is still in its group, since its row can
// no longer be worked out afterwards. On true, beginRemoveRows has been left open and
// layerWasRemoved must follow for the same layer; on false nothing was opened and the caller
// reloads.
bool GVLayersListModel::layerWillBeRemoved(GVLayer *layer) {
    auto document = controller_->currentDocument();
    auto base = document ? document->baseGroup() : nullptr;
    auto parent = base ? base->groupForLayer(layer) : nullptr;
    if (!parent) return false;
    const QModelIndex index = indexInGroup(parent, layer);
    if (!index.isValid()) return false;
    QModelIndex rowParent;
    if (parent != base) {
        rowParent = indexForLayer(parent.get());
        if (!rowParent.isValid()) return false;
    }
    changingRows_ = true;
    beginRemoveRows(rowParent, index.row(), index.row());
    // Kept only to be compared in layerWasRemoved, which ends the removal for this layer and no
    // other.
    pendingRemoval_ = layer;
    return true;
}

void GVLayersListModel::layerWasRemoved(GVLayer *layer) {
    // Its row, if any, answers no more (also for a removal the list did not follow row by row).
    parents_.erase(layer);
    // endRemoveRows may run only against an open beginRemoveRows, so a removal that was not
    // announced, or one cancelled by a reload in between, stops here after its entry has been
    // erased.
    if (!pendingRemoval_ || pendingRemoval_ != layer) return;
    pendingRemoval_ = nullptr;
    // changingRows_ drops only after the rows have gone, so selection changes the view makes on
    // the way are not written to the document as if the user had made them.
    endRemoveRows();
    changingRows_ = false;
}

// Takes over the current tree and forgets every row handed out before: with parents_ empty, older
// indexes answer null until index() or a lookup records their layers again. Hiding is decided here
// and kept in hidden_, so a changed preference shows only at the next reload. A pending removal is
// dropped, so its later layerWasRemoved does not end a removal the reset has already swept away.
void GVLayersListModel::reload() {
    beginResetModel();
    hidden_ = controller_->shouldHideLayers();
    auto document = controller_->currentDocument();
    root_ = document ? document->baseGroup() : nullptr;
    parents_.clear();
    pendingRemoval_ = nullptr;
    changingRows_ = false;
    endResetModel();
}

// ==== Row delegate ====

GVLayersListRowDelegate::GVLayersListRowDelegate(GVLayersListController *controller)
    : QStyledItemDelegate(controller), controller_(controller) {}

void GVLayersListRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                    const QModelIndex &index) const {
    auto layer = controller_->model()->layerForIndex(index);
    auto cell = GVLayersListCellViewController::forLayer(layer);
    if (!cell) return;
    // The selected look follows State_On and not State_Selected, so whoever prepares the style
    // option has to set that flag for the row to be drawn as selected.
    const bool selected = option.state & QStyle::State_On;
    cell->paint(*painter, option.rect, selected, KLIsDarkMode());
}

QSize GVLayersListRowDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const {
    return QSize(100, controller_->rowHeight());
}

// The name field of a row: Return, Enter, Tab, Shift-Tab and Escape go through the controller.
class GVLayerListTextField : public QLineEdit {
public:
    using QLineEdit::QLineEdit;
};

// The field takes the font the cell uses for the name, so the text keeps its look when editing
// starts. The delegate filters the field's events itself, which is where the editing keys are
// caught; installEventFilter needs a non-const object, hence the cast.
QWidget *GVLayersListRowDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &,
                                               const QModelIndex &index) const {
    auto *field = new GVLayerListTextField(parent);
    field->setObjectName(QStringLiteral("layerNameField"));
    field->setFrame(false);
    if (auto cell = GVLayersListCellViewController::forLayer(controller_->model()->layerForIndex(index)))
        field->setFont(cell->nameFont(field->font()));
    field->installEventFilter(const_cast<GVLayersListRowDelegate *>(this));
    return field;
}

void GVLayersListRowDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const {
    auto *field = static_cast<QLineEdit *>(editor);
    field->setText(index.data(Qt::EditRole).toString());
    field->selectAll();
}

void GVLayersListRowDelegate::setModelData(QWidget *editor, QAbstractItemModel *model,
                                           const QModelIndex &index) const {
    model->setData(index, static_cast<QLineEdit *>(editor)->text(), Qt::EditRole);
}

void GVLayersListRowDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                                   const QModelIndex &index) const {
    auto cell = GVLayersListCellViewController::forLayer(controller_->model()->layerForIndex(index));
    if (!cell) return;
    // The cell lays out its elements relative to the row's own corner, and the field is a child
    // placed in viewport coordinates. A name at y = 10 in a row starting at y = 80 puts the field
    // at y = 90.
    const auto layout = cell->layoutElements(option.rect.size());
    editor->setGeometry(layout.name.translated(option.rect.topLeft()));
}

bool GVLayersListRowDelegate::editorEvent(QEvent *event, QAbstractItemModel *model,
                                          const QStyleOptionViewItem &option, const QModelIndex &index) {
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

// Turns the editing keys into command names and swallows them by returning true; otherwise the
// base class would apply its own handling of Return, Tab and Escape on top. Other keys, and events
// of objects that are not line edits, go on to the base class.
bool GVLayersListRowDelegate::eventFilter(QObject *object, QEvent *event) {
    auto *field = qobject_cast<QLineEdit *>(object);
    if (field && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        QString command;
        // Shift-Tab can arrive as Backtab or as Tab with the Shift modifier. Both forms are tested
        // before plain Tab, or the second would move the edit down instead of up.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            command = QStringLiteral("insertNewline:");
        else if (key->key() == Qt::Key_Backtab ||
                 (key->key() == Qt::Key_Tab && (key->modifiers() & Qt::ShiftModifier)))
            command = QStringLiteral("insertBacktab:");
        else if (key->key() == Qt::Key_Tab)
            command = QStringLiteral("insertTab:");
        else if (key->key() == Qt::Key_Escape)
            command = QStringLiteral("cancelOperation:");
        if (!command.isEmpty()) {
            // Return commits the name and then closes the field, in that order, because the commit
            // reads its text from the field. The controller is told first so that the document
            // window can take the keyboard back.
            if (command == QLatin1String("insertNewline:")) {
                controller_->doCommandBySelector(command);
                emit commitData(field);
                emit closeEditor(field, QAbstractItemDelegate::NoHint);
                return true;
            }
            // Escape closes without commitData, so the typed text never reaches the layer and the
            // old name stays.
            if (command == QLatin1String("cancelOperation:")) {
                emit closeEditor(field, QAbstractItemDelegate::RevertModelCache);
                return true;
            }
            // Tab and Shift-Tab: the name typed so far is kept, then the edit moves on.
            emit commitData(field);
            controller_->doCommandBySelector(command);
            return true;
        }
    }
    // The base class would commit and close the editor when it loses focus. Returning early leaves
    // the edit open, so it ends through the keys above or when the controller closes it.
    if (field && event->type() == QEvent::FocusOut) return false;
    return QStyledItemDelegate::eventFilter(object, event);
}

// ==== Controller ====

GVLayersListController::GVLayersListController(GVLayersListOutlineView *outline,
                                               GVToolPaletteController *palette,
                                               std::function<std::shared_ptr<GVDocument>()> provider)
    : QObject(outline), outline_(outline), palette_(palette), provider_(std::move(provider)) {
    // Ownership runs in a chain: the controller is a child of the outline, and the model and the
    // delegate are children of the controller, so destroying the outline frees them all.
    model_ = new GVLayersListModel(this);
    delegate_ = new GVLayersListRowDelegate(this);
}

GVLayersListController *
GVLayersListController::layersListControllerWithOutline(GVLayersListOutlineView *outline,
                                                        GVToolPaletteController *palette) {
    auto *controller = new GVLayersListController(outline, palette, nullptr);
    controller->setupStuff();
    return controller;
}

// A list without a palette gets its document from the provider; currentDocument asks the provider
// only when there is no palette. As with the other factory, the outline owns the returned
// controller.
GVLayersListController *GVLayersListController::layersListControllerWithOutline(
    GVLayersListOutlineView *outline, std::function<std::shared_ptr<GVDocument>()> documentProvider) {
    auto *controller = new GVLayersListController(outline, nullptr, std::move(documentProvider));
    controller->setupStuff();
    return controller;
}

GVLayersListController::~GVLayersListController() {
    delete commands_;
    // The notification blocks capture a bare this, so their registrations must not outlast the
    // controller.
    observers_.clear();
}

// A closing document counts as none, so callers need only one null test and the list empties
// before the document is torn down.
std::shared_ptr<GVDocument> GVLayersListController::currentDocument() const {
    std::shared_ptr<GVDocument> document;
    if (auto *palette = paletteController())
        document = palette->currentDocument();
    else if (provider_)
        document = provider_();
    if (document && document->isClosing()) return nullptr;
    return document;
}

GVToolPaletteController *GVLayersListController::paletteController() const {
    return static_cast<GVToolPaletteController *>(palette_.data());
}

// With floatInspectors off, every list shows its layers. With it on, a list is hidden unless
// servesFloatingPalette_ is set or its palette is the floating one, so a list built on a provider,
// having no palette, depends on the flag.
bool GVLayersListController::shouldHideLayers() const {
    if (!ns::UserDefaults::standardUserDefaults().boolForKey(QStringLiteral("floatInspectors"))) return false;
    // With floating palettes only the floating palette lists layers.
    GVToolPaletteController *palette = paletteController();
    return !servesFloatingPalette_ &&
           !(palette && palette == GVToolPaletteController::floatControllerIfExists());
}

int GVLayersListController::rowHeight() const {
    return currentDocument() ? 40 : 30;
}

void GVLayersListController::setupStuff() {
    GVLayersListOutlineView *o = outline_;
    o->setListController(this);
    o->setAlternatingRowColors(false);
    o->setSelectionMode(QAbstractItemView::ExtendedSelection);
    o->setSelectionBehavior(QAbstractItemView::SelectRows);
    o->setModel(model_);
    o->setItemDelegate(delegate_);
    o->setIndentation(10);
    // No click or key starts an edit by itself; the controller opens the name field explicitly
    // through editRow.
    o->setEditTriggers(QAbstractItemView::NoEditTriggers);
    o->setDragEnabled(true);
    o->setAcceptDrops(true);
    o->setDropIndicatorShown(true);
    o->setDragDropMode(QAbstractItemView::DragDrop);
    o->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    o->viewDidChangeEffectiveAppearance();

    // This has to come after setModel, which gives the view a new selection model; a connection
    // made earlier would not be attached to the one in use.
    connect(o->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        // Only the user's own changes pass. Selections restored by code, the clearing done by a
        // reload and the shifts caused by rows coming and going would otherwise overwrite the
        // document's stored selection.
        if (settingSelection_ || reloading_ || model_->isChangingRows()) return;
        // Rows redraw their selection-dependent icons.
        selectionDidChange();
    });
    connect(o, &GVLayersListOutlineView::collapsed, this,
            [this](const QModelIndex &index) { itemCollapsed(index); });

    auto &center = ns::NotificationCenter::defaultCenter();
    // Registering with a null object receives the notification for every sender, layers of other
    // documents included, so the added and will-delete handlers check the layer's document
    // themselves.
    auto observe = [&](const QString &name, std::function<void(GVLayer *)> block) {
        observers_.emplace_back(center,
                                center.addObserverForName(name, nullptr, [block](const ns::Notification &n) {
                                    block(n.objectAs<GVLayer>());
                                }));
    };
    observe(GVLayerAddedNotification, [this](GVLayer *layer) { layerAdded(layer); });
    observe(GVLayerWillDeleteNotification, [this](GVLayer *layer) { layerWillBeRemoved(layer); });
    observe(GVLayerRemovedNotification, [this](GVLayer *layer) { layerRemoved(layer); });
    // A revert gives the document a new layer tree, announced as a change of its layer count only.
    observers_.emplace_back(
        center,
        center.addObserverForName(GVLayerCountChangeNotification, nullptr, [this](const ns::Notification &n) {
            // Ordinary additions and removals leave the base group the same and are followed row
            // by row; only a listed base group that differs from the document's leads to a full
            // reload here.
            auto document = currentDocument();
            if (document && n.object() == document.get() && !shouldHideLayers() &&
                model_->listedBaseGroup() != document->baseGroup())
                frontWindowChanged();
        }));
    frontWindowChanged();
}

bool GVLayersListController::layerBelongsToCurrentDocument(const GVLayer *layer) const {
    auto document = currentDocument();
    // The layer knows its document through the interface type, so the document pointer is
    // converted to that base class before the two addresses are compared.
    return layer && document && layer->document().get() == static_cast<GVDocumentInterface *>(document.get());
}

void GVLayersListController::layerAdded(GVLayer *layer) {
    if (shouldHideLayers() || !outline_ || !layerBelongsToCurrentDocument(layer)) return;
    // The outline shows an added group open when its `isExpanded` says so.
    if (!model_->layerWasAdded(layer)) frontWindowChanged();
}

void GVLayersListController::layerWillBeRemoved(GVLayer *layer) {
    if (shouldHideLayers() || !outline_ || model_->rowCount() == 0 || !layerBelongsToCurrentDocument(layer))
        return;
    // A removal the model cannot follow by row reloads the list at once, while the layer is still
    // in the tree; layerRemoved then only erases its entry.
    if (!model_->layerWillBeRemoved(layer)) frontWindowChanged();
}

// Ends the removal in the model first, so the row count below no longer includes the removed
// layer. If other rows are still selected, the selection is left as it is.
void GVLayersListController::layerRemoved(GVLayer *layer) {
    model_->layerWasRemoved(layer);
    if (!outline_ || !outline_->selectionModel() || outline_->selectionModel()->hasSelection()) return;
    if (const int rows = model_->rowCount() > 0 ? outline_->numberOfRows() : 0; rows > 0) {
        // The row that moved into the removed layer's place, capped at the last row.
        const int row = std::min(std::max(0, outline_->clickedRow()), rows - 1);
        // With the clicked row at 3 and three rows left, row 2 is chosen; with no clicked row
        // (-1), row 0. No guard flag is set, so this selection goes through selectionDidChange and
        // is stored in the document.
        outline_->selectRowIndexes({row}, false);
    }
}

// Rebuilds the whole list in a fixed order: the open name edit is committed, the model is reset,
// and the document's selection is shown again. The commit must come first because the reload
// empties parents_, after which the current index no longer leads to its layer.
void GVLayersListController::frontWindowChanged() {
    if (!outline_) return;
    // A name being typed is committed first (a locked layer keeps its name).
    if (QWidget *editor = outline_->indexWidget(outline_->currentIndex()))
        if (auto *field = qobject_cast<QLineEdit *>(editor)) {
            if (auto layer = model_->layerForIndex(outline_->currentIndex()))
                if (auto cell = GVLayersListCellViewController::forLayer(layer))
                    cell->layerNameDidChangeAction(field->text());
            outline_->closePersistentEditor(outline_->currentIndex());
        }
    // An edit still open is sought through the keyboard focus; isAncestorOf keeps a line edit
    // elsewhere in the application from being taken for a layer name.
    if (outline_->isEditing()) {
        QWidget *focus = QApplication::focusWidget();
        if (auto *field = qobject_cast<QLineEdit *>(focus); field && outline_->isAncestorOf(field)) {
            if (auto layer = model_->layerForIndex(outline_->currentIndex()))
                if (auto cell = GVLayersListCellViewController::forLayer(layer))
                    cell->layerNameDidChangeAction(field->text());
            field->clearFocus();
        }
    }
    // While this is set, the selection and collapse handlers return early, so the reset neither
    // changes the stored selection nor moves it to a group.
    reloading_ = true;
    auto document = currentDocument();
    // The outline opens the groups whose `isExpanded` is set as it lists them again.
    model_->reload();
    reloading_ = false;
    if (document && !shouldHideLayers()) {
        // The document's stored selection shows again.
        settingSelection_ = true;
        // Stored ids whose layer is gone, or whose layer has no row, are skipped. In the fallback,
        // back() is the last layer of the base group, the one listed at row 0.
        std::vector<int> rows;
        QStringList ids = document->lastSelectedLayerIds();
        // A document that never stored a selection (just opened) has its top layer current: its row
        // shows selected, as the document reads it.
        if (ids.isEmpty() && document->baseGroup() && !document->baseGroup()->layers().empty())
            ids.append(document->baseGroup()->layers().back()->layerId());
        for (const QString &id : std::as_const(ids)) {
            auto layer = document->layerForLayerId(id);
            const int row = layer ? outline_->rowForIndex(model_->indexForLayer(layer.get())) : -1;
            if (row >= 0) rows.push_back(row);
        }
        outline_->selectRowIndexes(rows, false);
        settingSelection_ = false;
    }
}

// Thumbnails made under the earlier appearance are dropped for the layers of the whole tree, rows
// in closed groups included, before the visible rows are repainted.
void GVLayersListController::viewDidChangeEffectiveAppearance() {
    auto document = currentDocument();
    if (document && document->baseGroup())
        for (const auto &layer : document->baseGroup()->allLayers())
            layer->setThumbnail(nullptr);
    if (outline_) outline_->viewport()->update();
}

// ---- Selection ----

std::shared_ptr<GVLayer> GVLayersListController::layerAtRow(int row) const {
    return outline_ ? model_->layerForIndex(outline_->indexForRow(row)) : nullptr;
}

// Rows that no longer answer are left out, so the result can be shorter than the list of selected
// rows and its positions do not match row numbers.
std::vector<std::shared_ptr<GVLayer>> GVLayersListController::selectedRowLayers() const {
    std::vector<std::shared_ptr<GVLayer>> layers;
    if (!outline_) return layers;
    for (const int row : outline_->selectedRowIndexes())
        if (auto layer = layerAtRow(row)) layers.push_back(layer);
    return layers;
}

std::shared_ptr<GVLayer> GVLayersListController::selectedLayer() const {
    return outline_ ? layerAtRow(outline_->selectedRow()) : nullptr;
}

// Needs exactly one selected row, and returns the layer of the clicked row, even where the
// selected row is a different one.
std::shared_ptr<GVLayer> GVLayersListController::clickedLayer() const {
    if (!outline_ || outline_->clickedRow() < 0 || outline_->selectedRowIndexes().size() != 1) return nullptr;
    return layerAtRow(outline_->clickedRow());
}

std::shared_ptr<GVLayer> GVLayersListController::lastLayer() const {
    if (!outline_) return nullptr;
    const int rows = outline_->numberOfRows();
    return rows > 0 ? layerAtRow(rows - 1) : nullptr;
}

// Selects the rows of the given layers, opening the groups around them. Only the last layer is
// checked against the current document, so the others are expected to come from it too. Since
// settingSelection_ holds selectionDidChange back, the active-layer notification is posted here
// and storeLayers is not called.
void GVLayersListController::selectLayers(const std::vector<std::shared_ptr<GVLayer>> &layers) {
    auto doc = currentDocument();
    if (!doc || layers.empty() || !outline_ || !layers.back() ||
        layers.back()->document().get() != static_cast<GVDocumentInterface *>(doc.get()))
        return;
    // The present selection, masks standing for themselves when selected.
    std::set<const GVLayer *> present;
    bool allRows = true;
    for (const auto &layer : selectedRowLayers()) {
        if (!layer) {
            allRows = false;
            continue;
        }
        present.insert(layer->mask() && layer->maskIsSelected() ? layer->mask().get() : layer.get());
    }
    std::set<const GVLayer *> requested;
    for (const auto &layer : layers)
        if (layer) requested.insert(layer.get());
    // Comparing sets ignores order and repeats: a request for A, B, A matches a selection of A and
    // B. Returning here also spares observers a notification when nothing would change. A host
    // whose mask is selected is represented by the mask, so asking for the host itself still goes
    // through.
    if (allRows && !present.empty() && present == requested) return;

    auto base = doc->baseGroup();
    settingSelection_ = true;
    for (const auto &layer : layers) {
        if (!layer || !base) continue;
        auto groups = base->groupsForLayer(layer->hostIfMask().get());
        // Outermost first; the base group has no row.
        for (auto it = groups.rbegin(); it != groups.rend(); ++it) {
            if ((*it)->isBaseGroup()) continue;
            const QModelIndex index = model_->indexForLayer(it->get());
            if (index.isValid()) outline_->expand(index);
        }
    }
    // Rows are looked up only after every group has been opened, because each expansion pushes
    // down the rows below it: opening a group of three at row 0 moves the layer at row 1 to row 4.
    std::vector<int> rows;
    for (const auto &layer : layers) {
        if (!layer) continue;
        const int row = outline_->rowForIndex(model_->indexForLayer(layer->hostIfMask().get()));
        if (row >= 0) rows.push_back(row);
    }
    outline_->selectRowIndexes(rows, false);
    settingSelection_ = false;
    // This is the largest row number, the lowest place in the list: rows 2, 7 and 4 scroll to 7.
    // With no rows found it falls back to the top.
    const int highest = rows.empty() ? 0 : *std::max_element(rows.begin(), rows.end());
    outline_->scrollTo(outline_->indexForRow(highest));
    ns::NotificationCenter::defaultCenter().postNotificationName(GVDocumentActiveLayerChangedNotification,
                                                                 doc.get());
}

// An empty selection is not passed on, so the document keeps the layers it last stored when the
// user clears the list. The document's selected layers are read before storeLayers hands over the
// new ones, and only cells that already exist are told to update.
void GVLayersListController::selectionDidChange() {
    if (!outline_ || outline_->selectedRowIndexes().empty()) return;
    auto doc = currentDocument();
    if (!doc) return;
    for (const auto &layer : doc->selectedLayers())
        if (auto cell = std::dynamic_pointer_cast<GVLayersListCellViewController>(
                layer->layerListCellViewControllerIfExists()))
            cell->layerDidChange();
    doc->storeLayers(selectedRowLayers());
    ns::NotificationCenter::defaultCenter().postNotificationName(GVDocumentActiveLayerChangedNotification,
                                                                 doc.get());
}

// Moves the selection to the group when the selected layer lies inside it, so that the selection
// does not stay on a row that is no longer visible.
void GVLayersListController::itemCollapsed(const QModelIndex &index) {
    if (reloading_) return;
    auto layer = model_->layerForIndex(index);
    auto group = layer ? layer->asGroup() : nullptr;
    if (!group) return;
    // The selected layer, hidden rows included (a collapse hides the rows inside).
    std::shared_ptr<GVLayer> selected;
    // The current index is preferred if it is selected; otherwise the last selected index with a
    // layer wins, since the loop keeps overwriting.
    const QModelIndex current = outline_->selectionModel()->currentIndex();
    if (current.isValid() && outline_->selectionModel()->isSelected(current))
        selected = model_->layerForIndex(current);
    if (!selected)
        for (const QModelIndex &each : outline_->selectionModel()->selectedIndexes())
            if (auto layer = model_->layerForIndex(each)) selected = layer;
    // Nothing is done if no layer is selected, if the group itself is, or if the selected layer
    // lies outside the collapsed group.
    if (!selected || selected == layer || !group->layerForLayerId(selected->layerId())) return;
    // The group is selected once the collapse has finished: a round trip through the pool.
    QPointer<GVLayersListController> self(this);
    // The group may be deleted, or the controller destroyed, before the queued call runs, so
    // neither is kept alive and both are tested when it does.
    std::weak_ptr<GVGroupLayer> weakGroup = group;
    // The pool task does no work of its own; it queues the selection back to the application
    // object's thread, where it runs after the collapse has returned to the event loop.
    QThreadPool::globalInstance()->start([self, weakGroup] {
        QMetaObject::invokeMethod(
            qApp,
            [self, weakGroup] {
                if (auto g = weakGroup.lock(); self && g) self->selectLayer(g);
            },
            Qt::QueuedConnection);
    });
}

// ---- Editing ----

void GVLayersListController::beingEditingOfSelectedLayerName() {
    if (!outline_) return;
    const int row = outline_->selectedRow();
    if (row < 0) return;
    if (QWidget *w = outline_->window()) w->activateWindow();
    editRow(row);
}

void GVLayersListController::editRow(int row) {
    const QModelIndex index = outline_->indexForRow(row);
    if (!index.isValid() || !outline_->selectionModel()) return;
    // The callers have selected the row: it becomes current without the selection changing (the
    // view would otherwise read the keyboard's modifiers and could toggle the row off).
    outline_->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    outline_->edit(index);
}

// True means the command was dealt with here. Return gives false even though it has handed the
// keyboard to the document window, because ending the edit is left to the delegate.
bool GVLayersListController::doCommandBySelector(const QString &command) {
    if (!outline_) return false;
    if (command == QLatin1String("insertNewline:")) {
        ignoreKeyWindowHack_ = false;
        if (makeDocumentWindowKey) makeDocumentWindowKey();
        return false;
    }
    if (command == QLatin1String("insertTab:") || command == QLatin1String("insertBacktab:")) {
        ignoreKeyWindowHack_ = true;
        const int rows = outline_->numberOfRows();
        if (rows == 0) return true;
        const int edited = outline_->rowForIndex(outline_->currentIndex());
        // The move wraps at both ends: with five rows, Tab from row 4 gives 5 and so row 0, and
        // Shift-Tab from row 0 gives -1 and so row 4.
        int target = edited + (command == QLatin1String("insertTab:") ? 1 : -1);
        if (target >= rows) target = 0;
        if (target < 0) target = rows - 1;
        // Closing the old editor ends its edit; the flag keeps the document window from taking the keys.
        if (QWidget *focus = QApplication::focusWidget(); focus && outline_->isAncestorOf(focus)) {
            outline_->closePersistentEditor(outline_->currentIndex());
            // closeEditor is a protected slot of the view, so it is called by name. The direct
            // connection makes it finish before the next row's editor is opened.
            QMetaObject::invokeMethod(
                outline_, "closeEditor", Qt::DirectConnection, Q_ARG(QWidget *, focus),
                Q_ARG(QAbstractItemDelegate::EndEditHint, QAbstractItemDelegate::NoHint));
        }
        // Uses up the flag set at the start of this branch, so moving between rows keeps the
        // keyboard in the list while the next ordinary end of an edit hands it to the document
        // window again.
        textShouldEndEditing();
        // The row has to be selected before editRow, which makes it current without touching the
        // selection.
        outline_->selectRowIndexes({target}, false);
        editRow(target);
        return true;
    }
    if (command == QLatin1String("cancelOperation:")) return true;
    return false;
}

void GVLayersListController::textShouldEndEditing() {
    if (ignoreKeyWindowHack_) {
        ignoreKeyWindowHack_ = false;
        return;
    }
    QPointer<GVLayersListController> self(this);
    // The zero timer waits until the event that ended the edit has been processed before windows
    // change focus; by then the controller may be gone, hence the guarded pointer.
    QTimer::singleShot(0, this, [self] {
        if (self && self->makeDocumentWindowKey) self->makeDocumentWindowKey();
    });
}

// Select All in the list is passed to the palette's canvas instead of selecting rows. It is
// reported as taken even when there is no palette or canvas; other commands return false.
bool GVLayersListController::gvOutlineViewDoCommandBySelector(const QString &command) {
    if (command != QLatin1String("selectAll:")) return false;
    if (auto *palette = paletteController())
        if (GVPaletteCanvas *canvas = palette->currentCanvas())
            canvas->tryToPerform(QStringLiteral("selectAll"));
    return true;
}

void GVLayersListController::expandAllLayerGroups() {
    for (int i = 0; i < model_->rowCount(); ++i)
        expandOrCollapseItemRecursively(model_->index(i, 0), true);
}

// Collapsing a group around the selected layer can reach itemCollapsed, so the selection may move
// to a group as a result.
void GVLayersListController::collapseAllLayerGroups() {
    for (int i = 0; i < model_->rowCount(); ++i)
        expandOrCollapseItemRecursively(model_->index(i, 0), false);
}

// Walks the model and not the visible rows, so groups inside a closed group are reached too. After
// a recursive collapse, reopening the outer group therefore shows the inner ones closed. Layers
// that are not groups end the recursion.
void GVLayersListController::expandOrCollapseItemRecursively(const QModelIndex &item, bool expand) {
    if (!item.isValid() || !model_->hasChildren(item)) return;
    if (expand)
        outline_->expand(item);
    else
        outline_->collapse(item);
    for (int i = 0; i < model_->rowCount(item); ++i)
        expandOrCollapseItemRecursively(model_->index(i, 0, item), expand);
}

// ---- The tool palette's layers area ----

GVLayersListController *GVLayersListPlugIntoContainer(QWidget *container, GVToolPaletteController *palette) {
    auto *layout = new QVBoxLayout(container);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *outline = new GVLayersListOutlineView(container);
    layout->addWidget(outline);
    // The outline belongs to the container and the controller to the outline, so the returned
    // pointer is valid only as long as they live and must not be deleted separately.
    return GVLayersListController::layersListControllerWithOutline(outline, palette);
}

// A row without a layer leaves a null entry, so the position in the result always equals the row
// number, unlike in selectedRowLayers.
std::vector<std::shared_ptr<GVLayer>> GVLayersListRows(const GVLayersListController &controller) {
    std::vector<std::shared_ptr<GVLayer>> rows;
    auto *outline = controller.layersOutline();
    if (!outline || !outline->model()) return rows;
    for (int row = 0; row < outline->numberOfRows(); ++row)
        rows.push_back(controller.model()->layerForIndex(outline->indexForRow(row)));
    return rows;
}

std::vector<int> GVLayersListSelectedRows(const GVLayersListController &controller) {
    return controller.layersOutline() ? controller.layersOutline()->selectedRowIndexes() : std::vector<int>{};
}
