// The "Align & Combine" buttons (enabled by the size of the selection; their commands are the shape
// layer's, reached through the responder chain) and the "Metadata & Scripting" section: the
// identifier of every selected graphic and the ordered key and value list of the layer's first
// selected graphic in a two-column table. Every metadata edit asks a locked layer first.

#include "window/GVShapePaletteViewController.h"

#include "document/GVActionContext.h"
#include "foundation/KLLocalizedString.h"
#include "graphics/GVShapeLayer.h"
#include "ns/Button.h"
#include "ns/Responder.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QLineEdit>
#include <QStyledItemDelegate>
#include <QTableView>

// The rows of the metadata table: the keys of the layer's selected graphic, in order, with their
// values. An edit goes to the entry of the edited row.
class GVShapeMetadataModel : public QAbstractTableModel {
public:
    // The palette is the model's QObject parent and deletes it, so the plain back pointer is
    // enough.
    explicit GVShapeMetadataModel(GVShapePaletteViewController *palette)
        : QAbstractTableModel(palette), palette_(palette) {}

    // Looked up afresh on every call and never kept. The model therefore follows the selection by
    // itself, but the view learns of a change only through reload.
    GVGraphicPtr graphic() const {
        const auto layer = palette_->currentShapeLayer();
        return layer ? layer->selectedGraphic() : nullptr;
    }
    int rowCount(const QModelIndex &parent = {}) const override {
        // A valid parent means the children of a cell, which a flat table does not have.
        if (parent.isValid()) return 0;
        const GVGraphicPtr g = graphic();
        return g ? int(g->metadataKeys().size()) : 0;
    }
    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : 2; }
    QVariant data(const QModelIndex &index, int role) const override {
        if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
        const GVGraphicPtr g = graphic();
        if (!g) return {};
        const QStringList keys = g->metadataKeys();
        // The keys are read live, so a row the view still remembers may lie past the end of a
        // newly selected graphic's list.
        if (index.row() < 0 || index.row() >= keys.size()) return {};
        const QString &key = keys.at(index.row());
        // Display and editing share this text, so an editor opens with what the cell shows; a
        // value of another type appears as its string form.
        return index.column() == 0 ? QVariant(key) : QVariant(g->metadataValueForKey(key).toString());
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
        return section == 0 ? KLLocalizedString("Key") : KLLocalizedString("Value");
    }
    Qt::ItemFlags flags(const QModelIndex &index) const override {
        return QAbstractTableModel::flags(index) | Qt::ItemIsEditable;
    }
    // The model stores nothing itself. The palette checks the lock and the row and writes to the
    // graphic.
    bool setData(const QModelIndex &index, const QVariant &value, int role) override {
        if (role != Qt::EditRole || !index.isValid()) return false;
        palette_->metaKVTextFieldDidUpdate(index.row(), index.column(), value.toString());
        return true;
    }
    // Nothing happens between the two calls because no rows are cached. The reset makes the view
    // ask for everything again and drops its current row, which reloadMetadataTable notes
    // beforehand.
    void reload() {
        beginResetModel();
        endResetModel();
    }

private:
    GVShapePaletteViewController *palette_;
};

namespace {

// The cells: a borderless, vertically centred editor in the table label's font.
class GVShapeMetadataCellDelegate : public QStyledItemDelegate {
public:
    GVShapeMetadataCellDelegate(QFont font, QObject *parent) : QStyledItemDelegate(parent), font_(font) {
        setObjectName(QStringLiteral("MyCell"));
    }
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const override {
        auto *editor = new QLineEdit(parent);
        editor->setFrame(false);
        editor->setFont(font_);
        editor->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        return editor;
    }
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override {
        // The height matches the default section size that reloadMetadataTable gives the rows, so
        // change both together.
        return QSize(QStyledItemDelegate::sizeHint(option, index).width(), 22);
    }

private:
    QFont font_;
};

} // namespace

// ---- Align and combine ----

QString GVShapePaletteViewController::actionForAlignButton(const QObject *button) {
    // Buttons are matched by object name, so a name here must equal the one set on the button, odd
    // spellings included. A button without an entry yields an empty action, and alignButtonAction
    // then does nothing.
    static const std::pair<const char *, const char *> table[] = {
        {"leftAlignButton", "alignLeftEdges:"},
        {"rightAlignButton", "alignRightEdges:"},
        {"topAlignButton", "alignTopEdges:"},
        {"bottomAlignButton", "alignBottomEdges:"},
        {"horizontalAlignButton", "alignHorizontalCenters:"},
        {"verticalAlignButton", "alignVerticalCenters:"},
        {"horizontaleDistributeButton", "horizontalDistributeBounds:"},
        {"verticalDistributeButton", "verticalDistributeBounds:"},
        {"unionButton", "unionSelectedShapesAction:"},
        {"intersectButton", "intersectSelectedShapesAction:"},
        {"differenceButton", "differenceSelectedShapesAction:"},
        {"excludeButton", "xorSelectedShapesAction:"},
        {"divideButton", "divideSelectedShapesAction:"},
    };
    if (!button) return {};
    for (const auto &[name, action] : table)
        if (button->objectName() == QLatin1String(name)) return QString::fromLatin1(action);
    return {};
}

void GVShapePaletteViewController::alignButtonAction(QObject *sender) {
    const QString action = actionForAlignButton(sender);
    if (action.isEmpty()) return;
    // Through the chain of the palette's own window (the document window), whichever window is key.
    QWidget *window = isViewLoaded() ? view()->window() : nullptr;
    for (const ns::ResponderLink &link : ns::responderChain(window ? window : ns::keyWindow())) {
        // The palette passes over itself, so that the command goes on to another object in the
        // chain.
        if (link.object == this || !ns::linkRespondsToAction(link, action)) continue;
        // A link may be a responder, which performs the action itself, or a plain object, which
        // has it sent. The break below lets only the first match receive it, so one click runs one
        // command.
        if (link.responder)
            link.responder->performAction(action, sender);
        else
            ns::sendAction(action, link.object, sender);
        break;
    }
    // Runs even when nothing in the chain took the action.
    updateShapeSelectionInfo();
}

void GVShapePaletteViewController::updateAlignButtons(const GVGraphicPtr &representative) {
    // Without a graphic to show, the buttons keep their present state and tool tips.
    if (!representative) return;
    const size_t count = selection().size();
    static const std::pair<const char *, const char *> tips[] = {
        {"unionButton", "Union selected shapes"},
        {"differenceButton", "Difference selected shapes"},
        {"intersectButton", "Intersect selected shapes"},
        {"excludeButton", "Exclude selected shapes"},
        {"divideButton", "Divide selected shapes"},
        {"leftAlignButton", "Left align selected shapes"},
        {"topAlignButton", "Top align selected shapes"},
        {"bottomAlignButton", "Bottom align selected shapes"},
        {"rightAlignButton", "Right align selected shapes"},
        {"horizontalAlignButton", "Horizontal align selected shapes"},
        {"verticalAlignButton", "Vertical align selected shapes"},
        {"verticalDistributeButton", "Vertical distribute selected shapes"},
        {"horizontaleDistributeButton", "Horizontal distribute selected shapes"},
    };
    for (ns::Button *button : alignAndCombineButtons()) {
        if (!button) continue;
        const bool distribute = button == verticalDistributeButton_ || button == horizontaleDistributeButton_;
        // Aligning and combining need two graphics, distributing needs three, since there must be
        // one to place between the outer two. With exactly two selected, only the two distribute
        // buttons are off.
        button->setEnabled(distribute ? count > 2 : count > 1);
        for (const auto &[name, tip] : tips)
            if (button->objectName() == QLatin1String(name)) button->setToolTip(KLLocalizedString(tip));
    }
}

// ---- Metadata ----

void GVShapePaletteViewController::reloadMetadataTable() {
    if (!metaShapeVariableTable_) return;
    // The set-up runs once, on the first reload; later calls only refresh the rows.
    if (!metadataModel_) {
        metadataModel_ = new GVShapeMetadataModel(this);
        metaShapeVariableTable_->setModel(metadataModel_);
        // A view does not own its delegate, so the table is passed as the parent that deletes it.
        metaShapeVariableTable_->setItemDelegate(
            new GVShapeMetadataCellDelegate(metaShapeVariableTableLabel_->font(), metaShapeVariableTable_));
        metaShapeVariableTable_->setSelectionBehavior(QAbstractItemView::SelectRows);
        metaShapeVariableTable_->setSelectionMode(QAbstractItemView::SingleSelection);
        metaShapeVariableTable_->setShowGrid(true);
        metaShapeVariableTable_->verticalHeader()->hide();
        metaShapeVariableTable_->verticalHeader()->setDefaultSectionSize(22);
        metaShapeVariableTable_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Interactive);
        metaShapeVariableTable_->horizontalHeader()->setStretchLastSection(true);
        metaShapeVariableTable_->setEditTriggers(QAbstractItemView::DoubleClicked |
                                                 QAbstractItemView::EditKeyPressed |
                                                 QAbstractItemView::SelectedClicked);
    }
    // Read before the reset, which clears the current index. The row is then clamped: 4 in a list
    // now three long becomes 2, and -1 for no row becomes 0. An empty list is left out, as it has
    // no range to clamp to.
    const int row = metaShapeVariableTable_->currentIndex().row();
    metadataModel_->reload();
    // The table keeps a selected row while it has rows.
    if (metadataModel_->rowCount() > 0)
        metaShapeVariableTable_->selectRow(std::clamp(row, 0, metadataModel_->rowCount() - 1));
}

void GVShapePaletteViewController::updateMetaDataFields() {
    const std::vector<GVGraphicPtr> selected = selection();
    const bool any = !selected.empty();
    metaShapeIDField_->setEnabled(any);
    metaShapeVariableTable_->setEnabled(any);
    metaRemoveVariableButton_->setEnabled(any);
    metaAddVariableButton_->setEnabled(any);
    // An identifier being typed is not overwritten by a refresh that arrives in the middle of the
    // edit.
    if (!metaShapeIDField_->isEditing())
        metaShapeIDField_->setStringValue(any ? selected.front()->metadataIdentifier() : QString());
    reloadMetadataTable();
}

// All selected graphics receive the same identifier, while the table edits only one graphic's
// entries. Those that already have it are skipped and so record no change.
void GVShapePaletteViewController::metaIDChanged(QObject *) {
    const auto layer = currentShapeLayer();
    if (layer && layer->checkIfLockedAndStopIfUnlockDeclined()) return;
    const QString identifier = metaShapeIDField_->text();
    for (const GVGraphicPtr &g : selection())
        if (g->metadataIdentifier() != identifier) g->setMetadataIdentifier(identifier);
}

void GVShapePaletteViewController::addMetaVariableAction(QObject *) {
    const auto layer = currentShapeLayer();
    const GVGraphicPtr graphic = layer ? layer->selectedGraphic() : nullptr;
    // The call is true when the layer is locked and the user declines to unlock it. It comes after
    // the graphic test, so that nobody is asked when there is nothing to edit.
    if (!graphic || layer->checkIfLockedAndStopIfUnlockDeclined()) return;
    // The first free key of "NewKey", "NewKey (1)", "NewKey (2)" …: never one the graphic has.
    const QString base = QStringLiteral("NewKey");
    const QStringList keys = graphic->metadataKeys();
    // With "NewKey" and "NewKey (1)" present, the loop stops at "NewKey (2)".
    QString key = base;
    for (qint64 n = 1; keys.contains(key); ++n)
        key = QStringLiteral("%1 (%2)").arg(base).arg(n);
    graphic->setMetadataValue(KLLocalizedString("New Value"), key);
    reloadMetadataTable();
    // The rows must be reloaded before this, or the new entry would have no index. The last row is
    // taken as the new one and its key opened for editing, with the text selected so that typing
    // replaces it.
    const int last = metadataModel_->rowCount() - 1;
    if (last >= 0) {
        const QModelIndex index = metadataModel_->index(last, 0);
        metaShapeVariableTable_->setCurrentIndex(index);
        metaShapeVariableTable_->edit(index);
        if (auto *editor = qobject_cast<QLineEdit *>(metaShapeVariableTable_->indexWidget(index)))
            editor->selectAll();
    }
}

void GVShapePaletteViewController::removeMetaVariableAction(QObject *) {
    const auto layer = currentShapeLayer();
    const GVGraphicPtr graphic = layer ? layer->selectedGraphic() : nullptr;
    if (!graphic || layer->checkIfLockedAndStopIfUnlockDeclined()) return;
    const QModelIndex current = metaShapeVariableTable_->currentIndex();
    if (!current.isValid()) return;
    // Removal goes by position, and the reload keeps the row number: after removing row 1 of
    // three, the former row 2 is selected. After removing the last row, the one before it is.
    graphic->removeMetadataEntryAtIndex(current.row());
    reloadMetadataTable();
}

void GVShapePaletteViewController::metaKVTextFieldDidUpdate(int row, int column, const QString &text) {
    const auto layer = currentShapeLayer();
    const GVGraphicPtr graphic = layer ? layer->selectedGraphic() : nullptr;
    if (!graphic || layer->checkIfLockedAndStopIfUnlockDeclined()) return;
    const QStringList keys = graphic->metadataKeys();
    // The entry of the edited row, whichever row the table has selected.
    if (row < 0 || row >= keys.size()) return;
    // The flag marks the write below as a change of a shape property for code that asks the
    // current context. Push and pop must stay paired, so do not return between them.
    GVActionContext::push()->setIsChangingShapeProperty(true);
    if (column == 0) {
        // A rename to a key the graphic already has is dropped, which keeps the keys distinct; an
        // unchanged key causes no write. The row tells which entry to rename.
        if (text != keys.at(row) && !keys.contains(text)) graphic->setMetadataKey(text, row);
    } else {
        // The value goes to the key read from the edited row, since values are stored by key.
        graphic->setMetadataValue(text, keys.at(row));
    }
    GVActionContext::pop();
}
