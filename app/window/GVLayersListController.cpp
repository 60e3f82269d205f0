// The layers list: the model over the layer tree, the outline and the controller that keeps the
// list and the document in step. Layers added and removed change one row each (no reset), so the
// cost of an insertion does not grow with the number of layers; a reload applies the open groups
// stored in the groups themselves.

#include "window/GVLayersListController.h"

#include "document/GVDocument.h"
#include "foundation/GVTheme.h"
#include "layers/GVGroupLayer.h"
#include "ns/Menu.h"
#include "ns/UserDefaults.h"
#include "shell/GVUI.h"
#include "window/GVLayerCommands.h"
#include "window/GVLayersListCellViewController.h"
#include "window/GVToolPaletteController.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QThreadPool>
#include <QTimer>
#include <QVBoxLayout>
#include <set>

namespace {

std::shared_ptr<GVLayersListCellViewController> cellOf(const std::shared_ptr<GVLayer> &layer) {
    if (!layer) return nullptr;
    return std::dynamic_pointer_cast<GVLayersListCellViewController>(layer->layerListCellViewController());
}

} // namespace

// ==== Model ====

GVLayersListModel::GVLayersListModel(GVLayersListController *controller)
    : QAbstractItemModel(controller), controller_(controller) {}

std::shared_ptr<GVGroupLayer> GVLayersListModel::groupForIndex(const QModelIndex &parent) const {
    auto document = controller_->currentDocument();
    if (!document) return nullptr;
    if (!parent.isValid()) return document->baseGroup();
    auto layer = layerForIndex(parent);
    return layer ? layer->asGroup() : nullptr;
}

std::shared_ptr<GVLayer> GVLayersListModel::layerForIndex(const QModelIndex &index) const {
    if (!index.isValid() || index.model() != this) return nullptr;
    auto *layer = static_cast<GVLayer *>(index.internalPointer());
    // Only layers handed out as rows (and not removed since) answer.
    if (auto it = parents_.find(layer); it != parents_.end()) return it->second.layer.lock();
    return nullptr;
}

std::shared_ptr<GVGroupLayer> GVLayersListModel::parentOf(const GVLayer *layer) const {
    if (auto it = parents_.find(layer); it != parents_.end())
        if (auto group = it->second.parent.lock()) return group;
    auto document = controller_->currentDocument();
    auto base = document ? document->baseGroup() : nullptr;
    if (!base) return nullptr;
    auto group = base->groupForLayer(layer);
    if (group)
        for (const auto &child : group->layers())
            if (child.get() == layer) parents_[layer] = Entry{group, child};
    return group;
}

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
    parents_[layer.get()] = Entry{group, layer};
    return createIndex(row, 0, layer.get());
}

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

QModelIndex GVLayersListModel::parent(const QModelIndex &index) const {
    if (!index.isValid()) return {};
    auto *layer = static_cast<GVLayer *>(index.internalPointer());
    auto group = parentOf(layer);
    if (!group || group->isBaseGroup()) return {};
    auto grandParent = parentOf(group.get());
    if (!grandParent) return {};
    return indexInGroup(grandParent, group.get());
}

QModelIndex GVLayersListModel::indexForLayer(const GVLayer *layer) const {
    if (!layer || layer->isMask()) return {};
    auto group = parentOf(layer);
    if (!group) return {};
    return indexInGroup(group, layer);
}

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

QVariant GVLayersListModel::data(const QModelIndex &index, int role) const {
    auto layer = layerForIndex(index);
    if (!layer) return {};
    if (role == Qt::DisplayRole || role == Qt::EditRole) return layer->layerName();
    if (role == Qt::SizeHintRole) return QSize(100, controller_->rowHeight());
    return {};
}

bool GVLayersListModel::setData(const QModelIndex &index, const QVariant &value, int role) {
    if (role != Qt::EditRole) return false;
    auto layer = layerForIndex(index);
    auto cell = cellOf(layer);
    if (!cell) return false;
    cell->layerNameDidChangeAction(value.toString());
    return true;
}

Qt::ItemFlags GVLayersListModel::flags(const QModelIndex &index) const {
    if (!index.isValid()) return Qt::ItemIsDropEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsDragEnabled |
           Qt::ItemIsDropEnabled;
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
    if (parent != base) {
        rowParent = indexForLayer(parent.get());
        if (!rowParent.isValid()) return false;
    }
    // The layer is already in its group: the view is told of the row it now has.
    const int row = int(n - 1 - i);
    changingRows_ = true;
    beginInsertRows(rowParent, row, row);
    endInsertRows();
    changingRows_ = false;
    return true;
}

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
    pendingRemoval_ = layer;
    return true;
}

void GVLayersListModel::layerWasRemoved(GVLayer *layer) {
    // Its row, if any, answers no more (also for a removal the list did not follow row by row).
    parents_.erase(layer);
    if (!pendingRemoval_ || pendingRemoval_ != layer) return;
    pendingRemoval_ = nullptr;
    endRemoveRows();
    changingRows_ = false;
}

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

// ==== Outline ====

GVLayersListOutlineView::GVLayersListOutlineView(QWidget *parent) : QTreeView(parent) {
    setObjectName(QStringLiteral("layersOutline"));
    setHeaderHidden(true);
    setFocusPolicy(Qt::NoFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFrameShape(QFrame::NoFrame);
    auto &center = ns::NotificationCenter::defaultCenter();
    QPointer<GVLayersListOutlineView> self(this);
    themeObserver_ =
        ns::ScopedObserver(center, center.addObserverForName(GVUIThemeDidChangeNotification, nullptr,
                                                             [self](const ns::Notification &) {
                                                                 if (self)
                                                                     self->viewDidChangeEffectiveAppearance();
                                                             }));
    GVLayersListCellViewController::registerOutline(this);
}

int GVLayersListOutlineView::numberOfRows() const {
    int count = 0;
    for (QModelIndex index = model() ? model()->index(0, 0) : QModelIndex(); index.isValid();
         index = indexBelow(index))
        ++count;
    return count;
}

QModelIndex GVLayersListOutlineView::indexForRow(int row) const {
    if (row < 0 || !model()) return {};
    QModelIndex index = model()->index(0, 0);
    for (int i = 0; i < row && index.isValid(); ++i)
        index = indexBelow(index);
    return index;
}

int GVLayersListOutlineView::rowForIndex(const QModelIndex &target) const {
    if (!target.isValid() || !model()) return -1;
    int row = 0;
    for (QModelIndex index = model()->index(0, 0); index.isValid(); index = indexBelow(index), ++row)
        if (index == target) return row;
    return -1;
}

std::vector<int> GVLayersListOutlineView::selectedRowIndexes() const {
    std::vector<int> rows;
    if (!selectionModel() || !model()) return rows;
    int row = 0;
    for (QModelIndex index = model()->index(0, 0); index.isValid(); index = indexBelow(index), ++row)
        if (selectionModel()->isSelected(index)) rows.push_back(row);
    return rows;
}

int GVLayersListOutlineView::selectedRow() const {
    if (!selectionModel()) return -1;
    const QModelIndex current = selectionModel()->currentIndex();
    if (current.isValid() && selectionModel()->isSelected(current)) return rowForIndex(current);
    const auto rows = selectedRowIndexes();
    return rows.empty() ? -1 : rows.back();
}

void GVLayersListOutlineView::selectRowIndexes(const std::vector<int> &rows, bool extend) {
    if (!selectionModel()) return;
    QItemSelection selection;
    QModelIndex last;
    int row = 0;
    const std::set<int> wanted(rows.begin(), rows.end());
    for (QModelIndex index = model()->index(0, 0); index.isValid(); index = indexBelow(index), ++row)
        if (wanted.count(row)) {
            selection.select(index, index);
            last = index;
        }
    const auto flags = extend ? QItemSelectionModel::Select : QItemSelectionModel::ClearAndSelect;
    selectionModel()->select(selection, flags);
    if (last.isValid()) selectionModel()->setCurrentIndex(last, QItemSelectionModel::NoUpdate);
}

void GVLayersListOutlineView::selectAll() {
    if (controller_ && controller_->gvOutlineViewDoCommandBySelector(QStringLiteral("selectAll:"))) return;
    QTreeView::selectAll();
}

void GVLayersListOutlineView::klSuperSelectAll() {
    QTreeView::selectAll();
}

void GVLayersListOutlineView::viewDidChangeEffectiveAppearance() {
    QPalette p = palette();
    p.setColor(QPalette::Base, GVUI::currentTheme() ? GVUI::currentTheme()->toolPaletteWidgetBackgroundColor()
                                                    : GVToolPaletteWidgetBackgroundColor());
    // The rows draw their own selection (drawRow): the style's highlight, which the tree view paints
    // over the indentation of a selected row, stays invisible.
    p.setColor(QPalette::Highlight, Qt::transparent);
    setPalette(p);
    viewport()->setAutoFillBackground(true);
    if (controller_) controller_->viewDidChangeEffectiveAppearance();
}

QRect GVLayersListOutlineView::frameOfOutlineCellAtRow(int row) const {
    const QModelIndex index = indexForRow(row);
    if (!index.isValid()) return {};
    const QRect item = visualRect(index);
    QRect frame(item.left() - indentation(), item.top(), indentation(), item.height());
    if (!frame.isEmpty() && frame.width() > 0) {
        const int d = std::min(3, frame.width());
        frame.adjust(d, 0, 0, 0);
    }
    return frame;
}

void GVLayersListOutlineView::scrollContentsBy(int dx, int dy) {
    // Never sideways, whatever the width of the rows.
    QTreeView::scrollContentsBy(0, dy);
    Q_UNUSED(dx);
    if (horizontalScrollBar()->value() != 0) horizontalScrollBar()->setValue(0);
}

void GVLayersListOutlineView::mousePressEvent(QMouseEvent *event) {
    lastClickCount_ = 1;
    const QModelIndex index = indexAt(event->position().toPoint());
    clickedRow_ = index.isValid() ? rowForIndex(index) : -1;
    if (index.isValid() && controller_ && event->button() == Qt::LeftButton) {
        auto layer = controller_->model()->layerForIndex(index);
        auto cell = cellOf(layer);
        const QRect rect = visualRect(index);
        if (cell && cell->mouseDown(event->position().toPoint() - rect.topLeft(), rect.size(), 1)) return;
    }
    QTreeView::mousePressEvent(event);
}

void GVLayersListOutlineView::mouseDoubleClickEvent(QMouseEvent *event) {
    lastClickCount_ = 2;
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid() && controller_) {
        auto layer = controller_->model()->layerForIndex(index);
        if (layer && layer->layerListCellViewControllerIfExists()) {
            auto cell = cellOf(layer);
            const QRect rect = visualRect(index);
            const QPoint local = event->position().toPoint() - rect.topLeft();
            const auto layout = cell->layoutElements(rect.size());
            if (layout.name.contains(local)) {
                edit(index);
                return;
            }
            if (layout.thumbnail.contains(local) ||
                (layout.showsMask && layout.maskThumbnail.contains(local))) {
                cell->thumbnailMouseDown(layout.maskThumbnail.contains(local), 2);
                return;
            }
            if (layout.eye.contains(local)) return;
        }
    }
    QTreeView::mouseDoubleClickEvent(event);
}

void GVLayersListOutlineView::contextMenuEvent(QContextMenuEvent *event) {
    const QModelIndex index = indexAt(event->pos());
    clickedRow_ = index.isValid() ? rowForIndex(index) : -1;
    // While the menu is open its commands act on the clicked row.
    if (controller_)
        if (ns::Menu *menu = controller_->layerTableMenu()) menu->exec(event->globalPos());
    clickedRow_ = -1;
}

void GVLayerListTableRowViewDrawSelection(QPainter &painter, const QRect &rowRect, bool previous, bool next,
                                          bool key) {
    const QRectF r = QRectF(rowRect).adjusted(1, 0, -1, 0);
    auto theme = GVUI::currentTheme();
    const double radius = theme ? theme->miniInfoViewCornerRadius : 5;
    QPainterPath clip;
    if (!previous && !next) {
        clip.addRoundedRect(r.adjusted(0, 1, 0, -1), radius, radius);
    } else if (!previous && next) {
        // Top corners rounded: a rounded rectangle whose lower half is squared off.
        const QRectF top = r.adjusted(0, 1, 0, 0);
        clip.addRoundedRect(top, radius, radius);
        clip.addRect(QRectF(top.left(), top.center().y(), top.width(), top.height() / 2));
    } else if (previous && !next) {
        const QRectF bottom = r.adjusted(0, 0, 0, -1);
        clip.addRoundedRect(bottom, radius, radius);
        clip.addRect(QRectF(bottom.left(), bottom.top(), bottom.width(), bottom.height() / 2));
    } else {
        clip.addRect(r);
    }
    clip.setFillRule(Qt::WindingFill);
    QColor base = key ? GVControlAccentColor() : GVControlUnsaturatedAccentColor();
    const QColor toward = KLIsDarkMode() ? QColor(Qt::black) : QColor(Qt::white);
    const float f = 0.68f;
    const QColor fill = QColor::fromRgbF(base.redF() + (toward.redF() - base.redF()) * f,
                                         base.greenF() + (toward.greenF() - base.greenF()) * f,
                                         base.blueF() + (toward.blueF() - base.blueF()) * f);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.fillPath(clip.simplified(), fill);
    painter.restore();
}

void GVLayersListOutlineView::drawRow(QPainter *painter, const QStyleOptionViewItem &option,
                                      const QModelIndex &index) const {
    QStyleOptionViewItem opt = option;
    if (selectionModel() && selectionModel()->isSelected(index)) {
        const bool previous = selectionModel()->isSelected(indexAbove(index));
        const bool next = selectionModel()->isSelected(indexBelow(index));
        const bool key = !window() || window()->isActiveWindow() ||
                         QApplication::platformName() == QLatin1String("offscreen");
        QRect rowRect(0, option.rect.top(), viewport()->width(), option.rect.height());
        GVLayerListTableRowViewDrawSelection(*painter, rowRect,
                                             index.isValid() && indexAbove(index).isValid() && previous,
                                             indexBelow(index).isValid() && next, key);
        // The row's own drawing knows it is selected; the style draws no highlight of its own.
        opt.state &= ~QStyle::State_Selected;
        opt.state |= QStyle::State_On;
    }
    QTreeView::drawRow(painter, opt, index);
}

void GVLayersListOutlineView::drawBranches(QPainter *painter, const QRect &rect,
                                           const QModelIndex &index) const {
    if (!model() || !model()->hasChildren(index)) return;
    const int size = 8;
    const QRect cell = QRect(rect.right() - indentation() + 1, rect.top(), indentation(), rect.height());
    const QPointF c(cell.center().x() + 1.5, cell.center().y());
    QPainterPath triangle;
    if (isExpanded(index)) {
        triangle.moveTo(c.x() - size / 2.0, c.y() - size / 4.0);
        triangle.lineTo(c.x() + size / 2.0, c.y() - size / 4.0);
        triangle.lineTo(c.x(), c.y() + size / 4.0);
    } else {
        triangle.moveTo(c.x() - size / 4.0, c.y() - size / 2.0);
        triangle.lineTo(c.x() + size / 4.0, c.y());
        triangle.lineTo(c.x() - size / 4.0, c.y() + size / 2.0);
    }
    triangle.closeSubpath();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->fillPath(triangle, KLIsDarkMode() ? QColor(Qt::lightGray) : QColor(Qt::darkGray));
    painter->restore();
}

// ==== Row delegate ====

GVLayersListRowDelegate::GVLayersListRowDelegate(GVLayersListController *controller)
    : QStyledItemDelegate(controller), controller_(controller) {}

void GVLayersListRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                    const QModelIndex &index) const {
    auto layer = controller_->model()->layerForIndex(index);
    auto cell = cellOf(layer);
    if (!cell) return;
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

QWidget *GVLayersListRowDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &,
                                               const QModelIndex &index) const {
    auto *field = new GVLayerListTextField(parent);
    field->setObjectName(QStringLiteral("layerNameField"));
    field->setFrame(false);
    if (auto cell = cellOf(controller_->model()->layerForIndex(index)))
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
    auto cell = cellOf(controller_->model()->layerForIndex(index));
    if (!cell) return;
    const auto layout = cell->layoutElements(option.rect.size());
    editor->setGeometry(layout.name.translated(option.rect.topLeft()));
}

bool GVLayersListRowDelegate::editorEvent(QEvent *event, QAbstractItemModel *model,
                                          const QStyleOptionViewItem &option, const QModelIndex &index) {
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

bool GVLayersListRowDelegate::eventFilter(QObject *object, QEvent *event) {
    auto *field = qobject_cast<QLineEdit *>(object);
    if (field && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        QString command;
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
            if (command == QLatin1String("insertNewline:")) {
                controller_->doCommandBySelector(command);
                emit commitData(field);
                emit closeEditor(field, QAbstractItemDelegate::NoHint);
                return true;
            }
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
    if (field && event->type() == QEvent::FocusOut) return false;
    return QStyledItemDelegate::eventFilter(object, event);
}

// ==== Controller ====

GVLayersListController::GVLayersListController(GVLayersListOutlineView *outline,
                                               GVToolPaletteController *palette,
                                               std::function<std::shared_ptr<GVDocument>()> provider)
    : QObject(outline), outline_(outline), palette_(palette), provider_(std::move(provider)) {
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

GVLayersListController *GVLayersListController::layersListControllerWithOutline(
    GVLayersListOutlineView *outline, std::function<std::shared_ptr<GVDocument>()> documentProvider) {
    auto *controller = new GVLayersListController(outline, nullptr, std::move(documentProvider));
    controller->setupStuff();
    return controller;
}

GVLayersListController::~GVLayersListController() {
    delete commands_;
    observers_.clear();
}

GVLayersListOutlineView::~GVLayersListOutlineView() {
    // Rows stop redrawing here before the widget goes (the list controller, a child, goes with it).
    GVLayersListCellViewController::unregisterOutline(this);
    controller_ = nullptr;
}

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
    o->setUniformRowHeights(true);
    o->setEditTriggers(QAbstractItemView::NoEditTriggers);
    o->setAnimated(false);
    o->setDragEnabled(true);
    o->setAcceptDrops(true);
    o->setDropIndicatorShown(true);
    o->setDragDropMode(QAbstractItemView::DragDrop);
    o->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    o->header()->setStretchLastSection(true);
    o->viewDidChangeEffectiveAppearance();

    connect(o->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (settingSelection_ || reloading_ || model_->isChangingRows()) return;
        // Rows redraw their selection-dependent icons.
        selectionDidChange();
    });
    connect(o, &QTreeView::expanded, this, [this](const QModelIndex &index) {
        if (reloading_) return;
        if (auto group = model_->layerForIndex(index) ? model_->layerForIndex(index)->asGroup() : nullptr)
            group->setIsExpanded(true);
    });
    connect(o, &QTreeView::collapsed, this, [this](const QModelIndex &index) { itemCollapsed(index); });

    auto &center = ns::NotificationCenter::defaultCenter();
    auto observe = [&](const QString &name, std::function<void(GVLayer *)> block) {
        observers_.emplace_back(center,
                                center.addObserverForName(name, nullptr, [block](const ns::Notification &n) {
                                    block(n.objectAs<GVLayer>());
                                }));
    };
    observe(GVLayerAddedNotification, [this](GVLayer *layer) { layerAdded(layer); });
    observe(GVLayerWillDeleteNotification, [this](GVLayer *layer) { layerWillBeRemoved(layer); });
    observe(GVLayerRemovedNotification, [this](GVLayer *layer) { layerRemoved(layer); });
    frontWindowChanged();
}

bool GVLayersListController::layerBelongsToCurrentDocument(const GVLayer *layer) const {
    auto document = currentDocument();
    return layer && document && layer->document().get() == static_cast<GVDocumentInterface *>(document.get());
}

void GVLayersListController::layerAdded(GVLayer *layer) {
    if (shouldHideLayers() || !outline_ || !layerBelongsToCurrentDocument(layer)) return;
    if (!model_->layerWasAdded(layer)) {
        frontWindowChanged();
        return;
    }
    if (auto group = layer->isGroup() ? static_cast<GVGroupLayer *>(layer) : nullptr;
        group && group->isExpanded()) {
        const QModelIndex index = model_->indexForLayer(layer);
        if (index.isValid()) outline_->expand(index);
    }
}

void GVLayersListController::layerWillBeRemoved(GVLayer *layer) {
    if (shouldHideLayers() || !outline_ || model_->rowCount() == 0 || !layerBelongsToCurrentDocument(layer))
        return;
    if (!model_->layerWillBeRemoved(layer)) frontWindowChanged();
}

void GVLayersListController::layerRemoved(GVLayer *layer) {
    model_->layerWasRemoved(layer);
    if (!outline_ || !outline_->selectionModel() || outline_->selectionModel()->hasSelection()) return;
    if (const int rows = model_->rowCount() > 0 ? outline_->numberOfRows() : 0; rows > 0) {
        // The row that moved into the removed layer's place, capped at the last row.
        const int row = std::min(std::max(0, outline_->clickedRow()), rows - 1);
        outline_->selectRowIndexes({row}, false);
    }
}

void GVLayersListController::applyExpansion(const std::shared_ptr<GVGroupLayer> &group) {
    for (const auto &layer : group->layers()) {
        auto child = layer->asGroup();
        if (!child) continue;
        if (child->isExpanded()) {
            const QModelIndex index = model_->indexForLayer(child.get());
            if (index.isValid()) outline_->expand(index);
        }
        applyExpansion(child);
    }
}

void GVLayersListController::frontWindowChanged() {
    if (!outline_) return;
    // A name being typed is committed first (a locked layer keeps its name).
    if (QWidget *editor = outline_->indexWidget(outline_->currentIndex()))
        if (auto *field = qobject_cast<QLineEdit *>(editor)) {
            if (auto layer = model_->layerForIndex(outline_->currentIndex()))
                if (auto cell = cellOf(layer)) cell->layerNameDidChangeAction(field->text());
            outline_->closePersistentEditor(outline_->currentIndex());
        }
    if (outline_->isEditing()) {
        QWidget *focus = QApplication::focusWidget();
        if (auto *field = qobject_cast<QLineEdit *>(focus); field && outline_->isAncestorOf(field)) {
            if (auto layer = model_->layerForIndex(outline_->currentIndex()))
                if (auto cell = cellOf(layer)) cell->layerNameDidChangeAction(field->text());
            field->clearFocus();
        }
    }
    reloading_ = true;
    std::vector<std::shared_ptr<GVLayer>> keep;
    auto document = currentDocument();
    model_->reload();
    if (document && document->baseGroup()) applyExpansion(document->baseGroup());
    reloading_ = false;
    if (document && !shouldHideLayers()) {
        // The document's stored selection shows again.
        settingSelection_ = true;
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

std::shared_ptr<GVLayer> GVLayersListController::clickedLayer() const {
    if (!outline_ || outline_->clickedRow() < 0 || outline_->selectedRowIndexes().size() != 1) return nullptr;
    return layerAtRow(outline_->clickedRow());
}

std::shared_ptr<GVLayer> GVLayersListController::lastLayer() const {
    if (!outline_) return nullptr;
    const int rows = outline_->numberOfRows();
    return rows > 0 ? layerAtRow(rows - 1) : nullptr;
}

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
    std::vector<int> rows;
    for (const auto &layer : layers) {
        if (!layer) continue;
        const int row = outline_->rowForIndex(model_->indexForLayer(layer->hostIfMask().get()));
        if (row >= 0) rows.push_back(row);
    }
    outline_->selectRowIndexes(rows, false);
    settingSelection_ = false;
    const int highest = rows.empty() ? 0 : *std::max_element(rows.begin(), rows.end());
    outline_->scrollTo(outline_->indexForRow(highest));
    ns::NotificationCenter::defaultCenter().postNotificationName(GVDocumentActiveLayerChangedNotification,
                                                                 doc.get());
}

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

void GVLayersListController::itemCollapsed(const QModelIndex &index) {
    if (reloading_) return;
    auto layer = model_->layerForIndex(index);
    auto group = layer ? layer->asGroup() : nullptr;
    if (!group) return;
    group->setIsExpanded(false);
    // The selected layer, hidden rows included (a collapse hides the rows inside).
    std::shared_ptr<GVLayer> selected;
    const QModelIndex current = outline_->selectionModel()->currentIndex();
    if (current.isValid() && outline_->selectionModel()->isSelected(current))
        selected = model_->layerForIndex(current);
    if (!selected)
        for (const QModelIndex &each : outline_->selectionModel()->selectedIndexes())
            if (auto layer = model_->layerForIndex(each)) selected = layer;
    if (!selected || selected == layer || !group->layerForLayerId(selected->layerId())) return;
    // The group is selected once the collapse has finished: a round trip through the pool.
    QPointer<GVLayersListController> self(this);
    std::weak_ptr<GVGroupLayer> weakGroup = group;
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
    if (!index.isValid()) return;
    outline_->setCurrentIndex(index);
    outline_->edit(index);
}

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
        int target = edited + (command == QLatin1String("insertTab:") ? 1 : -1);
        if (target >= rows) target = 0;
        if (target < 0) target = rows - 1;
        // Closing the old editor ends its edit; the flag keeps the document window from taking the keys.
        if (QWidget *focus = QApplication::focusWidget(); focus && outline_->isAncestorOf(focus)) {
            outline_->closePersistentEditor(outline_->currentIndex());
            QMetaObject::invokeMethod(
                outline_, "closeEditor", Qt::DirectConnection, Q_ARG(QWidget *, focus),
                Q_ARG(QAbstractItemDelegate::EndEditHint, QAbstractItemDelegate::NoHint));
        }
        textShouldEndEditing();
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
    QTimer::singleShot(0, this, [self] {
        if (self && self->makeDocumentWindowKey) self->makeDocumentWindowKey();
    });
}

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

void GVLayersListController::collapseAllLayerGroups() {
    for (int i = 0; i < model_->rowCount(); ++i)
        expandOrCollapseItemRecursively(model_->index(i, 0), false);
}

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
    return GVLayersListController::layersListControllerWithOutline(outline, palette);
}

std::vector<std::shared_ptr<GVLayer>> GVLayersListRows(const GVLayersListController &controller) {
    std::vector<std::shared_ptr<GVLayer>> rows;
    auto *outline = controller.layersOutline();
    if (!outline || !outline->model()) return rows;
    for (QModelIndex index = outline->model()->index(0, 0); index.isValid();
         index = outline->indexBelow(index))
        rows.push_back(controller.model()->layerForIndex(index));
    return rows;
}

std::vector<int> GVLayersListSelectedRows(const GVLayersListController &controller) {
    return controller.layersOutline() ? controller.layersOutline()->selectedRowIndexes() : std::vector<int>{};
}
