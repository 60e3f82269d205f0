// The processor palette: header, count line, rows (last processor on top), empty notice; the add and
// settings menus, the handles' fade, flattening, and the drags that reorder and copy processors. Every
// chain change is one of the layer's undoable operations; the palette keeps no chain of its own.

#include "window/GVMViewController.h"

#include "canvas/GVCanvas.h"
#include "ci/CIVector.h"
#include "document/GVDocument.h"
#include "foundation/KLBlockAnimation.h"
#include "foundation/KLDispatch.h"
#include "foundation/KLLocalizedString.h"
#include "graphics/GVShapeLayer.h"
#include "graphics/GVShapeProcessorRegistry.h"
#include "layers/GVDocumentInterface.h"
#include "layers/GVGroupLayer.h"
#include "layers/GVLayerCanvasServices.h"
#include "ns/Menu.h"
#include "ns/Pasteboard.h"
#include "shell/GVMainMenu.h"
#include "window/GVLayersListCellViewController.h"
#include "window/GVMContainerView.h"
#include "window/GVToolPaletteController.h"
#include "window/GVWindowImages.h"

#include <QApplication>
#include <QCheckBox>
#include <QCursor>
#include <QDrag>
#include <QDragEnterEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>
#include <map>

namespace {

// The provider lives in a function's static, so it is constructed at the first call, whatever
// order the program's files are initialized in. Until setProcessMenuProvider is called it is an
// empty function; showShapeProcessorMenuAction tests for that before calling it.
GVMViewController::ProcessMenuProvider &processMenuProvider() {
    static GVMViewController::ProcessMenuProvider provider;
    return provider;
}

// The stand-in row: the processor's name and its enable switch, a field for each number input, a
// switch for each boolean input and an x and a y field for each vector input (an offset), until the
// editors register theirs.
class GVMProcessorStandInRow : public GVPaletteViewController, public GVMProcessorRow {
public:
    void loadProcessor(const GVShapeProcessorPtr &processor) override {
        processor_ = processor;
        // Called for its effect: title_, toggle_ and fields_ are created in loadView, so the view
        // has to exist before the lines below use them.
        view();
        // The processor keeps a pointer to this row from here on.
        // GVMViewController::removeProcessors takes it back before the row goes, provided that it
        // still points to this row.
        processor->setAttributesViewController(this);
        title_->setText(processor->localizedName());
        // One control, or one pair, for each input slot in the processor's own order. A slot of
        // some type other than number, vector or boolean gets no control.
        for (const GVShapeProcessor::InputSlot &slot : processor->inputSlots()) {
            const QString name = processor->localizedNameForInputKey(slot.key);
            if (slot.type == GVShapeProcessor::InputType::Number) {
                fields_->addRow(name, numberField(slot.key, name, {}));
            } else if (slot.type == GVShapeProcessor::InputType::Vector) {
                // Both fields of the pair carry the same input key as their object name and differ
                // in their component property alone. updateControls and the commit in numberField
                // tell x from y by it.
                auto *pair = new QWidget(view());
                auto *layout = new QHBoxLayout(pair);
                layout->setContentsMargins(0, 0, 0, 0);
                layout->addWidget(numberField(slot.key, name + QStringLiteral(" X"), QStringLiteral("x")));
                layout->addWidget(numberField(slot.key, name + QStringLiteral(" Y"), QStringLiteral("y")));
                fields_->addRow(name, pair);
            } else if (slot.type == GVShapeProcessor::InputType::Boolean) {
                auto *toggle = new QCheckBox(name, view());
                // The object name carries the input key, which updateControls uses to look the
                // value up again.
                toggle->setObjectName(slot.key);
                fields_->addRow(toggle);
                // `clicked` reports the user's clicks and not setChecked, so updateControls can
                // set the box without writing the value back to the layer. The key is copied into
                // the lambda because `slot` is gone once the loop moves on.
                QObject::connect(toggle, &QCheckBox::clicked, toggle, [this, key = slot.key](bool checked) {
                    if (const auto layer = processor_ ? processor_->layer() : nullptr)
                        layer->setProcessValue(checked, key, processor_);
                });
            }
        }
        // Undo, redo and scripts change inputs too: the fields follow every change of the chain.
        auto &center = ns::NotificationCenter::defaultCenter();
        // Drops the earlier subscription before the new one is made, so that loading a processor
        // again does not leave two observers running updateControls.
        observers_.clear();
        // The null sender means changes of any layer arrive here. That does no harm to the values,
        // since updateControls reads them back from this row's own processor. The lambda holds a
        // plain `this`, so the observer has to stay a member that ends with the row.
        observers_.emplace_back(
            center, center.addObserverForName(GVLayerProcessDidChangeNotification, nullptr,
                                              [this](const ns::Notification &) { updateControls(); }));
        updateControls();
    }
    GVShapeProcessorPtr processor() const override { return processor_; }
    void setViewEnabled(bool enabled, bool enableToggle) override {
        // Makes sure the view is loaded, since title_ and toggle_ are null before that.
        view();
        title_->setEnabled(enabled);
        toggle_->setEnabled(enableToggle);
        // findChildren searches the whole tree below the view, so it also reaches the x and y
        // fields that sit inside a pair widget.
        for (QLineEdit *field : view()->findChildren<QLineEdit *>())
            field->setEnabled(enabled);
        // The enable switch is a QCheckBox in the same tree. It is left out here because it has
        // just been given its own flag, which may differ from that of the inputs.
        for (QCheckBox *input : view()->findChildren<QCheckBox *>())
            if (input != toggle_) input->setEnabled(enabled);
    }
    void updateControls() override {
        if (processor_ && toggle_) toggle_->setChecked(processor_->isEnabled());
        if (!processor_ || !view()) return;
        for (QLineEdit *field : view()->findChildren<QLineEdit *>()) {
            // A field the user is typing in keeps its text; without this, a change arriving from
            // elsewhere would wipe a half-typed number. setText clears the modified mark, so a
            // field that merely has the focus still follows the chain.
            if (field->hasFocus() && field->isModified()) continue;
            // Empty for a number input, whose field never had the property set; "x" or "y" for a
            // field of a vector input.
            const QString component = field->property(componentProperty).toString();
            const QPointF point =
                component.isEmpty() ? QPointF() : processor_->pointForKey(field->objectName());
            // A number input reads its value directly; a vector's field takes its own half of the
            // point. With the point (3, 5), the "x" field shows 3 and the "y" field shows 5.
            const double value = component.isEmpty() ? processor_->valueForKey(field->objectName()).toDouble()
                                 : component == QLatin1String("x") ? point.x()
                                                                   : point.y();
            // Eight significant digits: 1234567.891 is shown as 1234567.9. The text is written
            // with the default locale, the same one numberField parses with, so a decimal comma or
            // a digit separator is read back as it was written.
            field->setText(QLocale().toString(value, 'g', 8));
        }
        // The enable switch is passed over because it has no input key as its object name; its
        // state was set from isEnabled at the top.
        for (QCheckBox *input : view()->findChildren<QCheckBox *>())
            if (input != toggle_) input->setChecked(processor_->boolForKey(input->objectName()));
    }
    // The title stands for the controls as a whole, since setViewEnabled gives it the same flag as
    // the fields and boxes. The answer is false before the view is loaded.
    bool controlsEnabled() const override { return title_ && title_->isEnabled(); }
    bool enableToggleEnabled() const override { return toggle_ && toggle_->isEnabled(); }

protected:
    void loadView() override {
        auto *root = new QWidget;
        auto *column = new QVBoxLayout(root);
        column->setContentsMargins(8, 4, 8, 4);
        auto *layout = new QHBoxLayout;
        layout->setContentsMargins(0, 0, 0, 0);
        toggle_ = new QCheckBox(root);
        title_ = new QLabel(root);
        layout->addWidget(toggle_);
        layout->addWidget(title_, 1);
        column->addLayout(layout);
        fields_ = new QFormLayout;
        fields_->setContentsMargins(24, 0, 0, 0);
        column->addLayout(fields_);
        root->setMinimumHeight(28);
        setView(root);
        // Writes through the layer rather than to the processor, so that the change is one of the
        // layer's undoable operations. It does nothing when the processor no longer has a layer.
        QObject::connect(toggle_, &QCheckBox::clicked, root, [this](bool checked) {
            if (!processor_) return;
            if (auto layer = processor_->layer()) layer->setProcessorEnabled(checked, processor_);
        });
    }

private:
    // The name of a dynamic property on the line edits. numberField sets it and updateControls
    // reads it, so both have to use this constant.
    static constexpr const char *componentProperty = "vectorComponent";

    // A field for a number input, or for the "x" or "y" component of a vector input: a typed number
    // becomes one named undo step; text that is no number shows the value again.
    QLineEdit *numberField(const QString &key, const QString &accessibleName, const QString &component) {
        auto *field = new QLineEdit(view());
        field->setObjectName(key);
        field->setAccessibleName(accessibleName);
        if (!component.isEmpty()) field->setProperty(componentProperty, component);
        // editingFinished comes on Return and when the field loses the focus, not on each
        // keystroke. The field is the connection's context, so the connection ends with it; the
        // key and the component are copied because the parameters are references.
        QObject::connect(field, &QLineEdit::editingFinished, field, [this, field, key, component] {
            bool ok = false;
            const double value = QLocale().toDouble(field->text().trimmed(), &ok);
            const auto layer = processor_ ? processor_->layer() : nullptr;
            // The locale's parser can accept words such as "inf" and "nan" with ok set to true, so
            // the test for a finite value is needed as well. Neither those nor text such as "abc"
            // gets as far as the layer.
            if (!ok || !std::isfinite(value) || !layer) return updateControls();
            if (component.isEmpty()) return layer->setProcessValue(value, key, processor_);
            // A vector input is stored as a whole, so the current point is read first and one
            // component replaced. With (3, 5) stored and 8 typed in the "y" field, (3, 8) is
            // written; starting from an empty point would lose the x.
            QPointF point = processor_->pointForKey(key);
            (component == QLatin1String("x") ? point.rx() : point.ry()) = value;
            layer->setProcessValue(QVariant::fromValue(ci::CIVector::vectorWithPoint(point)), key,
                                   processor_);
        });
        return field;
    }

    GVShapeProcessorPtr processor_;
    // Guarded pointers, since these widgets belong to the view's tree and not to this controller.
    // They turn null when the view is deleted, which updateControls and the two getters test for.
    QPointer<QCheckBox> toggle_;
    QPointer<QLabel> title_;
    QFormLayout *fields_ = nullptr;
    std::vector<ns::ScopedObserver> observers_;
};

// The rows' container: starts row drags and takes drops between rows, showing the gap.
class RowsView : public GVMContainerView {
public:
    RowsView(GVMViewController *palette, QWidget *parent) : GVMContainerView(parent), palette_(palette) {
        setAcceptDrops(true);
    }

protected:
    int rowAt(int y) const {
        // Goes by the rows in the palette's own table and not by child widgets, because rows that
        // were just removed remain children until their deferred deletion runs.
        for (int row = 0; row < palette_->numberOfRows(); ++row) {
            QWidget *view = palette_->rowController(row) ? palette_->rowController(row)->view() : nullptr;
            // The point is given an x just inside the row, so that the height alone decides. The
            // result is -1 in the empty space below the last row.
            if (view && view->geometry().contains(QPoint(view->x() + 1, y))) return row;
        }
        return -1;
    }
    // The gap above which a drop at y lands: above the row under the pointer when in its upper half.
    int gapAt(int y) const {
        for (int row = 0; row < palette_->numberOfRows(); ++row) {
            QWidget *view = palette_->rowController(row) ? palette_->rowController(row)->view() : nullptr;
            // With two rows 28 high, the centres lie at 13 and 41: y = 10 gives gap 0, y = 20
            // gives gap 1, and y = 50 falls through to gap 2, below the last row. There is thus
            // one gap more than there are rows.
            if (view && y < view->geometry().center().y()) return row;
        }
        return palette_->numberOfRows();
    }
    void mousePressEvent(QMouseEvent *event) override {
        // Remembers the row for mouseMoveEvent, which begins the drag. Presses on a row's bare
        // background or its title come up to this container, since those widgets ignore them;
        // presses on the fields and buttons do not.
        pressRow_ = rowAt(int(event->position().y()));
        pressPoint_ = event->position().toPoint();
        GVMContainerView::mousePressEvent(event);
    }
    void mouseMoveEvent(QMouseEvent *event) override {
        // Without a row under the press, or once the drag has begun, pressRow_ is -1 and moves are
        // ignored.
        if (pressRow_ < 0 || !(event->buttons() & Qt::LeftButton)) return;
        if ((event->position().toPoint() - pressPoint_).manhattanLength() < QApplication::startDragDistance())
            return;
        // Whether the drag copies or moves is read here for canDragRow and for the action offered.
        // The drop reads the key again, so the state at the moment of the drop decides what
        // acceptDrop does.
        const bool option = event->modifiers() & Qt::AltModifier;
        if (!palette_->canDragRow(pressRow_, option)) return;
        auto *drag = new QDrag(this);
        auto *data = new QMimeData;
        // The payload is the row number as decimal text, which dropEvent parses. It means
        // something only for this table of rows as it stands during the drag.
        data->setData(ns::Pasteboard::mimeTypeForType(GVProcessFilterDragType),
                      QByteArray::number(qlonglong(pressRow_)));
        drag->setMimeData(data);
        const int row = pressRow_;
        // Cleared before exec, which runs its own event loop: a move event arriving in it or after
        // it must not start a second drag from the same press.
        pressRow_ = -1;
        // Does not return until the drag ends. A drop on this container runs inside the call and
        // rebuilds the rows, so the drag's source is the container, which stays, and not the row,
        // which is replaced.
        drag->exec(option ? Qt::CopyAction : Qt::MoveAction);
        (void)row;
        // Covers a drag that was cancelled while over the rows, so that no gap line stays behind.
        palette_->setDropGap(-1);
    }
    void dragEnterEvent(QDragEnterEvent *event) override {
        // Qt sends moves and drops only for a drag that was accepted on entering, so this test
        // keeps other kinds of data out of the two handlers below.
        if (event->mimeData()->hasFormat(ns::Pasteboard::mimeTypeForType(GVProcessFilterDragType)))
            event->acceptProposedAction();
    }
    void dragMoveEvent(QDragMoveEvent *event) override {
        const bool option = event->modifiers() & Qt::AltModifier;
        const Qt::DropAction action =
            palette_->validateDrop(gapAt(int(event->position().y())), false, option);
        palette_->setDropGap(gapAt(int(event->position().y())));
        // The action follows the Option key during the drag, so it is set explicitly instead of
        // taking the proposed one.
        event->setDropAction(action);
        event->accept();
    }
    void dragLeaveEvent(QDragLeaveEvent *) override { palette_->setDropGap(-1); }
    void dropEvent(QDropEvent *event) override {
        const QByteArray data =
            event->mimeData()->data(ns::Pasteboard::mimeTypeForType(GVProcessFilterDragType));
        bool ok = false;
        const int dragged = data.toInt(&ok);
        // Worked out before acceptDrop, which rebuilds the rows and so changes the geometry that
        // gapAt measures.
        const int gap = gapAt(int(event->position().y()));
        palette_->setDropGap(-1);
        // Missing or unreadable data gives an empty or non-numeric text, for which toInt clears
        // ok. A number out of range is turned down later, by acceptDrop.
        if (!ok) return;
        if (palette_->acceptDrop(dragged, gap, event->modifiers() & Qt::AltModifier))
            event->acceptProposedAction();
    }
    void paintEvent(QPaintEvent *event) override {
        GVMContainerView::paintEvent(event);
        const int gap = palette_->dropGap();
        if (gap < 0) return;
        int y = 0;
        // The line goes at the top edge of the row below the gap. The last gap has no such row, so
        // it uses the bottom edge of the row above it instead.
        if (gap < palette_->numberOfRows()) {
            if (QWidget *view = palette_->rowController(gap) ? palette_->rowController(gap)->view() : nullptr)
                y = view->y();
        } else if (palette_->numberOfRows() > 0) {
            if (QWidget *view =
                    palette_->rowController(gap - 1) ? palette_->rowController(gap - 1)->view() : nullptr)
                y = view->geometry().bottom();
        }
        QPainter painter(this);
        // palette() is the widget's set of colours here, unlike palette_, the controller that owns
        // the rows.
        painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
        painter.drawLine(4, y, width() - 4, y);
    }

private:
    GVMViewController *palette_;
    int pressRow_ = -1;
    QPoint pressPoint_;
};

QToolButton *headerButton(QWidget *parent, const QString &text, const QString &tip) {
    auto *button = new QToolButton(parent);
    button->setText(text);
    button->setToolTip(tip);
    button->setAutoRaise(true);
    return button;
}

} // namespace

GVMViewController::GVMViewController(QObject *parent) : GVPaletteViewController(parent) {}

GVMViewController::~GVMViewController() {
    observers_.clear();
}

namespace {
std::map<const void *, QPointer<GVMViewController>> &palettesByDocument();
} // namespace

void GVMViewController::setProcessMenuProvider(ProcessMenuProvider provider) {
    processMenuProvider() = std::move(provider);
}

// ---- The view ---------------------------------------------------------------------------------------

void GVMViewController::loadView() {
    // The base class makes the root widget that view() returns on the next line; everything below
    // is built into it.
    GVPaletteViewController::loadView();
    QWidget *root = view();
    auto *layout = new QVBoxLayout(root);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    headerView_ = new QWidget(root);
    auto *header = new QHBoxLayout(headerView_);
    header->setContentsMargins(6, 4, 6, 4);
    addButton_ = headerButton(headerView_, QStringLiteral("+"), KLLocalizedString("Add a shape processor"));
    cogButton_ = headerButton(headerView_, QStringLiteral("\u2699"), KLLocalizedString("Processor settings"));
    toggleHUDButton_ = headerButton(headerView_, QString(), KLLocalizedString("Show or hide the handles"));
    applyButton_ =
        headerButton(headerView_, KLLocalizedString("Apply"), KLLocalizedString("Flatten Shape Processors"));
    header->addWidget(addButton_);
    header->addWidget(cogButton_);
    header->addStretch(1);
    header->addWidget(toggleHUDButton_);
    header->addWidget(applyButton_);
    layout->addWidget(headerView_);

    processCountLabel_ = new QLabel(root);
    processCountLabel_->setContentsMargins(8, 2, 8, 2);
    layout->addWidget(processCountLabel_);
    processCountSeparator_ = new QWidget(root);
    processCountSeparator_->setFixedHeight(1);
    processCountSeparator_->setAutoFillBackground(true);
    processCountSeparator_->setBackgroundRole(QPalette::Mid);
    processCountSeparator_->hide();
    layout->addWidget(processCountSeparator_);

    scrollArea_ = new QScrollArea(root);
    scrollArea_->setWidgetResizable(true);
    scrollArea_->setFrameShape(QFrame::NoFrame);
    // The container is made once and kept. rebuildViews replaces the rows inside it, so a drag
    // that started from it can outlast a rebuild.
    rowsView_ = new RowsView(this, scrollArea_);
    rowsLayout_ = new QVBoxLayout(rowsView_);
    rowsLayout_->setContentsMargins(0, 0, 0, 0);
    rowsLayout_->setSpacing(0);
    // The stretch takes the spare height, so that few rows stay packed at the top. It has to
    // remain behind the rows, which is why placeRows inserts and does not append.
    rowsLayout_->addStretch(1);
    scrollArea_->setWidget(rowsView_);
    layout->addWidget(scrollArea_, 1);

    // Takes the same place as the scroll area, with the same stretch factor;
    // showEmptyNotificationIfNeeded shows one and hides the other.
    needToAddFiltersView_ = new QLabel(
        KLLocalizedString("Add a shape processor with the + button to change the shapes of this layer "
                          "without changing the shapes themselves."),
        root);
    static_cast<QLabel *>(needToAddFiltersView_.data())->setWordWrap(true);
    static_cast<QLabel *>(needToAddFiltersView_.data())->setAlignment(Qt::AlignCenter);
    needToAddFiltersView_->setContentsMargins(12, 12, 12, 12);
    layout->addWidget(needToAddFiltersView_, 1);

    // Left empty here and filled by showShapeProcessorMenuAction when it is first wanted.
    processorListMenu_ = new QMenu(root);
    cogMenu_ = new QMenu(root);
    toggleProcessingAction_ = cogMenu_->addAction(KLLocalizedString("Disable Processors"));
    copyProcessorsAction_ = cogMenu_->addAction(KLLocalizedString("Copy Processors"));
    QObject::connect(toggleProcessingAction_, &QAction::triggered, this,
                     [this] { toggleLayerProcessorsVisibilityAction(); });
    QObject::connect(copyProcessorsAction_, &QAction::triggered, this,
                     [this] { copyLayerProcessorsAction(); });
    // The chain can be switched elsewhere, for example from the layers list, so the title is
    // worked out each time the menu opens.
    QObject::connect(cogMenu_, &QMenu::aboutToShow, this,
                     [this] { toggleProcessingAction_->setText(processingToggleTitle()); });

    // The add and settings buttons act on the press, as menus open.
    QObject::connect(addButton_, &QToolButton::pressed, this, [this] { showShapeProcessorMenuAction(); });
    QObject::connect(cogButton_, &QToolButton::pressed, this,
                     [this] { showShapeProcessorConfigMenuAction(); });
    QObject::connect(toggleHUDButton_, &QToolButton::clicked, this, [this] { toggleShapeProcessorHud(); });
    QObject::connect(applyButton_, &QToolButton::clicked, this, [this] { commitOperation(); });

    processCountLabel_->clear();
    // Comes after the widgets are made, because the handlers go straight to them. The rebuild that
    // follows then fills in the state of the current layer.
    observe();
    rebuildViews();
}

void GVMViewController::observe() {
    // Starts from an empty list, so that calling this again replaces the subscriptions instead of
    // doubling them.
    observers_.clear();
    auto &center = ns::NotificationCenter::defaultCenter();
    // The handlers hold a guarded pointer and not `this`: the delayed recount below can come due
    // after the palette has been deleted.
    QPointer<GVMViewController> self(this);
    auto add = [&](const QString &name, std::function<void(const ns::Notification &)> handler) {
        observers_.emplace_back(center, center.addObserverForName(name, nullptr, std::move(handler)));
    };
    add(GVDocumentActiveLayerChangedNotification, [self](const ns::Notification &) {
        if (self) self->layerDidChange();
    });
    // A different number of processors needs different rows, so this rebuilds, but just for the
    // layer on show. The sender is compared by address with the working layer.
    add(GVLayerProcessCountDidChangeNotification, [self](const ns::Notification &n) {
        if (self && self->workingLayer() && n.object() == self->workingLayer().get()) self->rebuildViews();
    });
    add(GVLayerProcessDidChangeNotification, [self](const ns::Notification &) {
        if (!self) return;
        // Dragging a handle or a value can post this many times in a row, and each count asks the
        // layer for its processed shapes. Coalescing under one key turns a burst into a single
        // recount shortly afterwards.
        KLCoalesceIn(
            [self] {
                if (self) self->updateProcCount();
            },
            QStringLiteral("GVMViewController.updateProcCount"), 0.1);
    });
    add(GVLayerLockDidToggleNotification, [self](const ns::Notification &) {
        if (self) self->rebuildViews();
    });
    // Switching a processor on or off leaves the set of rows as it is, so updating the enabled
    // states is enough.
    add(GVLayerProcessEnableDidChangeNotification, [self](const ns::Notification &) {
        if (self) self->validateButtons();
    });
}

void GVMViewController::jettison() {
    // The observers go first, so that no notification sets off a rebuild while the view is being
    // taken down. The animation is stopped for the same reason: its block redraws the overlay.
    observers_.clear();
    if (hudAnimation_) hudAnimation_->stopAnimation();
    GVPaletteViewController::jettison();
}

// ---- Rebuilding -------------------------------------------------------------------------------------

std::shared_ptr<GVShapeLayer> GVMViewController::currentShapeLayer() const {
    // Null without a document, without a current layer, or when the current layer is not a shape
    // layer.
    const auto document = currentDocument();
    return document ? std::dynamic_pointer_cast<GVShapeLayer>(document->currentLayer()) : nullptr;
}

namespace {

// The palette that shows each document's chain, for the processors' handles.
std::map<const void *, QPointer<GVMViewController>> &palettesByDocument() {
    // The key is an address that is compared and never followed. The guarded pointer becomes null
    // when a palette is deleted, which lookups treat like a document without a palette.
    static std::map<const void *, QPointer<GVMViewController>> palettes;
    return palettes;
}

} // namespace

void GVMViewController::displayForLayer(const std::shared_ptr<GVShapeLayer> &layer) {
    closing_ = false;
    // The given layer stays the working layer only while the document's current layer is no shape
    // layer; otherwise rebuildViews puts the current one in its place.
    workingLayer_ = layer;
    rebuildViews();
}

void GVMViewController::layerDidChange() {
    closing_ = false;
    // May become null, unlike in rebuildViews, which keeps the old layer in that case. So choosing
    // a layer without shapes empties the palette, while a later notification does not change what
    // displayForLayer chose.
    workingLayer_ = currentShapeLayer();
    rebuildViews();
}

void GVMViewController::rebuildViews() {
    if (!view()) return;
    if (auto current = currentShapeLayer()) workingLayer_ = current;
    ++rebuildCount_;
    // The old rows let go of their processors before new rows are built for the same ones; see the
    // test in removeProcessors.
    removeProcessors();
    const auto layer = workingLayer();
    // The palette that was rebuilt last for a document answers for the handles on its canvas,
    // through the functions set in GVRegisterProcessorPaletteClasses.
    if (layer && layer->document()) palettesByDocument()[layer->document().get()] = this;
    // A copy of the chain, so that the rows, the buttons and the empty notice below all go by the
    // same state even if the layer's chain is changed meanwhile.
    const std::vector<GVShapeProcessorPtr> chain =
        layer ? layer->processors() : std::vector<GVShapeProcessorPtr>();
    // Built backwards, since the last processor is shown on top: a chain A, B, C gives the rows C,
    // B, A. processorForRow and acceptDrop rely on this order.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        buildUIForProcessor(*it);
    placeRows();
    applyButton_->setEnabled(!chain.empty());
    toggleHUDButton_->setEnabled(!chain.empty());
    redisplayOverlay();
    updateProcCount();
    showEmptyNotificationIfNeeded(chain);
    // Has to come last. It needs the finished rows to set their states, and it replaces the
    // enabled states set above with ones that also take the lock and visibility into account.
    validateButtons();
}

void GVMViewController::buildUIForProcessor(const GVShapeProcessorPtr &processor) {
    GVPaletteViewController *row = GVPaletteViewController::paletteViewControllerWithDocument(
        GVMProcessorViewControllerClassName, currentDocument());
    // The palette becomes the row's owner, so a row that was never removed is deleted along with
    // it.
    row->setParent(this);
    row->setPaletteController(paletteController());
    // The registry hands out the general controller type. A registered class that does not
    // implement GVMProcessorRow is still listed, but no processor is loaded into it.
    if (auto *editor = dynamic_cast<GVMProcessorRow *>(row)) {
        editor->loadProcessor(processor);
        // The table is empty just for the first row built, which is the top one and has nothing
        // above it to be separated from. The test therefore has to come before the push_back
        // below.
        if (viewControllers_.empty()) editor->hideSepBar();
        editor->updateControls();
    }
    // Added whether or not it is an editor, so that row numbers keep matching positions in the
    // chain.
    viewControllers_.push_back(row);
}

void GVMViewController::placeRows() {
    if (!rowsLayout_) return;
    // Inserting from position 0 upwards keeps the stretch, and any removed rows still waiting for
    // deletion, behind the new rows.
    for (size_t i = 0; i < viewControllers_.size(); ++i)
        if (viewControllers_[i]) rowsLayout_->insertWidget(int(i), viewControllers_[i]->view());
    rowsView_->update();
}

void GVMViewController::removeProcessors() {
    for (const QPointer<GVPaletteViewController> &row : viewControllers_) {
        if (!row) continue;
        // Clears the processor's pointer only if it still names this row. Another row may have
        // loaded the same processor since, and its registration must stay.
        if (auto *editor = dynamic_cast<GVMProcessorRow *>(row.data()))
            if (editor->processor() && editor->processor()->attributesViewController() == row.data())
                editor->processor()->setAttributesViewController(nullptr);
        if (QWidget *rowView = row->view()) {
            // Hidden at once because deletion is put off: a rebuild can be set off from a signal
            // of a control in this very row, and deleting the sender in the middle of its signal
            // would crash.
            rowView->hide();
            rowView->deleteLater();
        }
        row->deleteLater();
    }
    viewControllers_.clear();
}

void GVMViewController::updateProcCount() {
    if (!processCountLabel_) return;
    const auto layer = workingLayer();
    const qsizetype n = layer ? qsizetype(layer->processedShapes().size()) : 0;
    // A layer with an empty chain can have shapes too, but none of them is processed, so the line
    // shows nothing then.
    if (n > 0 && layer && !layer->processors().empty()) {
        // The number is put in after the text has been looked up, so that a translation can place
        // it anywhere in the sentence.
        processCountLabel_->setText(
            KLLocalizedString("%ld shapes processed").replace(QStringLiteral("%ld"), QString::number(n)));
        processCountSeparator_->show();
    } else {
        processCountLabel_->clear();
        processCountSeparator_->hide();
    }
}

void GVMViewController::showEmptyNotificationIfNeeded(const std::vector<GVShapeProcessorPtr> &chain) {
    if (!needToAddFiltersView_ || !scrollArea_) return;
    needToAddFiltersView_->setVisible(chain.empty());
    scrollArea_->setVisible(!chain.empty());
}

void GVMViewController::validateButtons() {
    if (!addButton_) return;
    const auto layer = workingLayer();
    if (!layer) {
        // Without a layer the four header buttons go off. There are no rows to update then, so the
        // rest is skipped.
        for (QToolButton *button :
             {applyButton_.data(), toggleHUDButton_.data(), addButton_.data(), cogButton_.data()})
            button->setEnabled(false);
        return;
    }
    const bool locked = layer->isLocked();
    const bool visible = layer->visible();
    applyButton_->setEnabled(!locked && visible);
    toggleHUDButton_->setEnabled(!locked && visible);
    // The settings button pays no heed to the lock, unlike the other three: on a locked, visible
    // layer the processors can still be copied.
    cogButton_->setEnabled(visible);
    addButton_->setEnabled(!locked && visible);
    hudImageName_ =
        hideHUD_ ? QStringLiteral("template.canvas.disabledhud") : QStringLiteral("template.canvas.hud");
    // An empty chain has nothing to flatten and no handles, whatever the lock and visibility say.
    // The icon goes back to the normal one even if the handles are switched off.
    if (layer->processors().empty()) {
        applyButton_->setEnabled(false);
        toggleHUDButton_->setEnabled(false);
        hudImageName_ = QStringLiteral("template.canvas.hud");
    }
    toggleHUDButton_->setIcon(QIcon(QPixmap::fromImage(GVWindowImageNamed(hudImageName_, QSize(18, 18), 2))));
    const bool processing = layer->enableProcessingChain();
    for (const QPointer<GVPaletteViewController> &row : viewControllers_) {
        auto *editor = dynamic_cast<GVMProcessorRow *>(row.data());
        if (!editor || !editor->processor()) continue;
        const bool enabled = editor->processor()->isEnabled();
        // The controls work only on an unlocked layer with its chain running and the processor on.
        // The switch is greyed in just one case: the processor is on while the layer is locked or
        // the chain is off. With the chain running, unlocked and the processor off, the fields are
        // grey and the switch is live.
        editor->setViewEnabled(!locked && processing && enabled, (!locked && processing) || !enabled);
    }
}

void GVMViewController::redisplayOverlay() {
    const auto layer = workingLayer();
    GVLayerCanvasServices *canvas = layer ? layer->canvasServices() : nullptr;
    // Marks the whole canvas, as handles may be drawn anywhere on it. Nothing happens for a layer
    // that is on no canvas.
    if (canvas)
        canvas->setSurfaceNeedsDisplayInCanvasRect(layer->document() ? layer->document()->canvasBounds()
                                                                     : QRectF());
}

// ---- Actions ----------------------------------------------------------------------------------------

void GVMViewController::showShapeProcessorMenuAction() {
    if (!processorListMenu_) return;
    // Filled on a press that finds it empty and reused as it stands after that.
    if (processorListMenu_->isEmpty()) {
        // Both a missing provider and one that returns no menu lead to the plain list of
        // registered classes further down.
        QMenu *process = processMenuProvider() ? processMenuProvider()() : nullptr;
        if (process) {
            // The processors and the separators of the Process menu, in order.
            for (QAction *item : process->actions()) {
                if (item->isSeparator()) {
                    processorListMenu_->addSeparator();
                    continue;
                }
                const auto *menuItem = qobject_cast<ns::MenuItem *>(item);
                // The class name is the menu item's represented object if it has one, otherwise
                // the action's data. The visible text is not used, as it may be translated.
                const QString name = menuItem && menuItem->representedObject().isValid()
                                         ? menuItem->representedObject().toString()
                                         : item->data().toString();
                // Leaves out entries of the Process menu that name no processor class, such as
                // ordinary commands.
                if (!GVShapeProcessorRegistry::shared().hasClass(name)) continue;
                // A new action and not the original: triggering it runs the handler below, on this
                // palette's layer, and not whatever the main menu's item is connected to.
                QAction *copy = processorListMenu_->addAction(item->text());
                copy->setData(name);
            }
        } else {
            // Without the plug-in manager's menu, every registered processor class.
            for (const QString &name : GVShapeProcessorRegistry::shared().classNames()) {
                QAction *item = processorListMenu_->addAction(
                    GVShapeProcessorRegistry::shared().localizedNameForFilterName(name));
                item->setData(name);
            }
        }
        // One connection serves the whole menu, with the class name travelling in the action's
        // data. The layer is looked up at the time of the choice, so the menu stays valid when the
        // working layer changes.
        QObject::connect(processorListMenu_, &QMenu::triggered, this, [this](QAction *item) {
            if (const auto layer = workingLayer()) layer->callProcessFilter(item->data().toString());
        });
    }
    processorListMenu_->popup(QCursor::pos());
}

void GVMViewController::showShapeProcessorConfigMenuAction() {
    if (!cogMenu_) return;
    toggleProcessingAction_->setText(processingToggleTitle());
    cogMenu_->popup(QCursor::pos());
}

QString GVMViewController::processingToggleTitle() const {
    const auto layer = workingLayer();
    // The title names what a click would do, not the present state. Without a layer it reads
    // "Disable Processors".
    return KLLocalizedString(layer && !layer->enableProcessingChain() ? "Enable Processors"
                                                                      : "Disable Processors");
}

void GVMViewController::copyLayerProcessorsAction() {
    if (const auto layer = workingLayer())
        layer->copyShapeProcessorsToPasteboard(ns::Pasteboard::generalPasteboard());
}

void GVMViewController::toggleLayerProcessorsVisibilityAction() {
    if (const auto layer = workingLayer()) layer->setEnableProcessingChain(!layer->enableProcessingChain());
    if (toggleProcessingAction_) toggleProcessingAction_->setText(processingToggleTitle());
}

void GVMViewController::commitOperation() {
    if (const auto layer = workingLayer()) layer->commitProcess();
}

void GVMViewController::toggleShapeProcessorHud() {
    const bool wasHidden = hideHUD_;
    hideHUD_ = !hideHUD_;
    // Set before the redraw below. Handles that are coming back start at 0, or they would flash at
    // full strength before the fade; when they are being hidden the step goes to 1 and no fade
    // runs.
    hudAnimationStep_ = wasHidden && !hideHUD_ ? 0 : 1;
    redisplayOverlay();
    if (const auto layer = workingLayer())
        if (GVLayerCanvasServices *canvas = layer->canvasServices()) canvas->updateCursors();
    // Chooses the button's icon from hideHUD_, so it has to follow the change of that flag.
    validateButtons();
    if (!hideHUD_) {
        // Made at the first showing and used again for later ones.
        if (!hudAnimation_) hudAnimation_ = std::make_unique<KLSimpleBlockAnimation>();
        hudAnimation_->setDuration(0.25);
        hudAnimation_->setAnimationCurve(ns::Animation::Curve::EaseInOut);
        hudAnimation_->setFrameRate(60);
        // The fade runs alongside the event loop, so the palette and the canvas respond during it.
        // The block therefore checks that the palette still exists at each step.
        hudAnimation_->setAnimationBlockingMode(ns::Animation::BlockingMode::Nonblocking);
        QPointer<GVMViewController> self(this);
        hudAnimation_->animateWithBlock([self](float progress, KLSimpleBlockAnimation *) {
            if (!self) return;
            self->hudAnimationStep_ = progress;
            self->redisplayOverlay();
        });
    }
}

void GVMViewController::closeUp() {
    // The observers go first, so that nothing caused by the steps below can rebuild the rows that
    // are being removed.
    observers_.clear();
    closing_ = true;
    if (const auto layer = workingLayer()) layer->setNeedsDisplayInCanvas();
    redisplayOverlay();
    removeProcessors();
}

// ---- Rows and drags ---------------------------------------------------------------------------------

QWidget *GVMViewController::rowsView() const {
    return rowsView_.data();
}

GVPaletteViewController *GVMViewController::rowController(int row) const {
    // Null for a row out of range and also for a row whose controller has been deleted.
    return row >= 0 && row < numberOfRows() ? viewControllers_[size_t(row)].data() : nullptr;
}

GVShapeProcessorPtr GVMViewController::processorForRow(int row) const {
    const auto layer = workingLayer();
    if (!layer) return nullptr;
    const int n = int(layer->processors().size());
    // Turns a row from the top into a position in the chain: with three processors, row 0 is
    // position 2 and row 2 is position 0. An out-of-range row gives a position outside the chain
    // and so null.
    const int index = n - 1 - row;
    return index >= 0 && index < n ? layer->processors()[size_t(index)] : nullptr;
}

int GVMViewController::heightOfRow(int row) const {
    GVPaletteViewController *controller = rowController(row);
    return controller && controller->view() ? controller->view()->height() : 0;
}

bool GVMViewController::canDragRow(int row, bool option) const {
    if (row < 0 || row >= numberOfRows()) return false;
    // Moving needs a second row to move past, while a copy can be made of a single one.
    return option || numberOfRows() >= 2;
}

Qt::DropAction GVMViewController::validateDrop(int, bool ontoRow, bool option) const {
    // Drops count between rows only. The gap itself plays no part here; acceptDrop checks its
    // range.
    if (ontoRow) return Qt::IgnoreAction;
    return option ? Qt::CopyAction : Qt::MoveAction;
}

bool GVMViewController::acceptDrop(int b, int a, bool option) {
    const auto layer = workingLayer();
    if (!layer) return false;
    const int n = int(layer->processors().size());
    const GVShapeProcessorPtr dragged = processorForRow(b);
    // A gap may equal n, the place below the last row, which is why this allows one more than
    // processorForRow does.
    if (!dragged || a < 0 || a > n) return false;
    if (option) {
        // Gaps count from the top and the chain from the bottom, so gap 0 inserts at n, the end of
        // the chain, and gap n inserts at 0, its start.
        if (GVShapeProcessorPtr copy = dragged->copy()) layer->insertProcessor(copy, size_t(n - a));
    } else {
        // Once the dragged row is taken out, the gaps below it move up by one, so a gap past the
        // row counts one less.
        const int below = b < a ? 1 : 0;
        // Dropping a row on the gap just above or just below itself changes nothing. For row 1
        // these are gaps 1 and 2. It is reported as a success but leaves the chain, and so the
        // undo history, untouched.
        if (a - below == b) return true;
        layer->removeProcessor(dragged);
        // The chain has n - 1 processors by now. With A, B, C shown as C, B, A, dragging row 0 to
        // gap 2 gives below = 1 and position 3 - 1 - 2 + 1 = 1: the chain becomes A, C, B, shown
        // as B, C, A.
        layer->insertProcessor(dragged, size_t(n - 1 - a + below));
    }
    rebuildViews();
    return true;
}

void GVMViewController::setDropGap(int gap) {
    // Drag moves arrive in a steady stream, mostly within the same gap, so the rows are repainted
    // only when the gap changes. -1 means no gap.
    if (dropGap_ == gap) return;
    dropGap_ = gap;
    if (rowsView_) rowsView_->update();
}

QVariantMap GVMViewController::propertyListRepresentation() const {
    // Listed in chain order, first processor first, which is the reverse of the rows on screen.
    // Without a layer the list is empty.
    QVariantList processors;
    if (const auto layer = workingLayer())
        for (const GVShapeProcessorPtr &processor : layer->processors())
            processors.append(processor->propertyListRepresentation());
    return {{QStringLiteral("processors"), processors}};
}

// ---- Registration -------------------------------------------------------------------------------------

void GVRegisterProcessorPaletteClasses() {
    // The add menu copies the main menu's Process menu.
    GVMViewController::setProcessMenuProvider(
        []() -> QMenu * { return GVMainMenu::submenuNamed(QStringLiteral("processMenu")); });
    GVPaletteViewController::registerPaletteClass(QStringLiteral("GVMViewController"),
                                                  [] { return new GVMViewController; });
    if (!GVPaletteViewController::hasPaletteClass(GVMProcessorViewControllerClassName))
        GVPaletteViewController::registerPaletteClass(GVMProcessorViewControllerClassName,
                                                      [] { return new GVMProcessorStandInRow; });
    // The layers list's processor button shows the palette; its count and switch are the chain's.
    GVLayersListCellViewController::setShowShapeProcessorHandler([](const std::shared_ptr<GVLayer> &layer) {
        auto *controller = layer ? dynamic_cast<GVToolPaletteController *>(
                                       GVShapePaletteInterface::forDocument(layer->document().get()))
                                 : nullptr;
        // Nothing is shown when the document has no palette interface or when it is some other
        // kind of controller; the cast gives null in both cases.
        if (controller) controller->showShapeProcessorForLayer(layer);
    });
    // Three functions in order: the number of processors, whether the chain is on, and switching
    // it. Layers without shapes report 0 and off, and ignore the switch.
    GVLayersListCellViewController::setProcessingChain(
        {[](const GVLayer &layer) {
             const auto *shapes = dynamic_cast<const GVShapeLayer *>(&layer);
             return shapes ? int(shapes->processors().size()) : 0;
         },
         [](const GVLayer &layer) {
             const auto *shapes = dynamic_cast<const GVShapeLayer *>(&layer);
             return shapes && shapes->enableProcessingChain();
         },
         [](GVLayer &layer, bool flag) {
             if (auto *shapes = dynamic_cast<GVShapeLayer *>(&layer)) shapes->setEnableProcessingChain(flag);
         }});
    // The processors' handles follow the processor palette showing their document's chain.
    auto paletteOf = [](const GVDocumentInterface *document) -> GVMViewController * {
        // Uses find and not the subscript operator, which would add an empty entry for each
        // document asked about.
        const auto found = palettesByDocument().find(document);
        return found == palettesByDocument().end() ? nullptr : found->second.data();
    };
    // The lookup is captured by value, since these functions are kept long after this one has
    // returned. A document without a palette has its handles shown, at the full step of 1.
    GVSetShapeProcessorHUD({[paletteOf](const GVDocumentInterface *document) {
                                GVMViewController *palette = paletteOf(document);
                                return palette && palette->hideHUD();
                            },
                            [paletteOf](const GVDocumentInterface *document) {
                                GVMViewController *palette = paletteOf(document);
                                return palette ? palette->hudAnimationStep() : 1.0;
                            }});
    // The canvas's processing commands and their menu items ask the shape layer and its chain.
    GVCanvas::ProcessingHooks &canvas = GVCanvas::processingHooks();
    canvas.selectedGraphicCount = [](GVLayer &layer) {
        const auto *shapes = dynamic_cast<const GVShapeLayer *>(&layer);
        // Other kinds of layer can say only whether something is selected, so their count is 1 or
        // 0.
        if (!shapes) return layer.hasSelectedGraphic() ? 1 : 0;
        return int(shapes->selectedGraphics().size());
    };
    canvas.allGraphicsSelected = [](GVLayer &layer) {
        const auto *shapes = dynamic_cast<const GVShapeLayer *>(&layer);
        // The test for an empty layer is needed because 0 selected of 0 graphics would otherwise
        // count as everything selected.
        return shapes && !shapes->graphics().empty() &&
               shapes->selectedGraphics().size() == shapes->graphics().size();
    };
    canvas.someSelectedGraphicHasNaturalSize = [](GVLayer &layer) {
        const auto *shapes = dynamic_cast<const GVShapeLayer *>(&layer);
        if (!shapes) return false;
        const auto selected = shapes->selectedGraphics();
        return std::any_of(selected.begin(), selected.end(),
                           [](const GVGraphicPtr &graphic) { return graphic->hasNaturalSize(); });
    };
    canvas.applyTextStyleFile = [](GVLayer &layer, const QString &path) {
        if (auto *shapes = dynamic_cast<GVShapeLayer *>(&layer)) shapes->textStyleAction(path);
    };
    canvas.menuItemTitle = [](GVLayer &layer, const QString &action) {
        const auto *shapes = dynamic_cast<const GVShapeLayer *>(&layer);
        return shapes ? shapes->menuItemTitle(action) : QString();
    };
    canvas.menuItemState = [](GVLayer &layer, const QString &action) {
        const auto *shapes = dynamic_cast<const GVShapeLayer *>(&layer);
        // -1 is the answer for a layer that is not a shape layer and so has no state to give.
        return shapes ? shapes->menuItemState(action) : -1;
    };
    canvas.validateProcessorItem = [](const QVariant &processor, ns::MenuItem *, GVLayer &layer) {
        // The same check on the class name as the add menu makes, with the added condition that
        // the layer can hold a chain at all.
        return dynamic_cast<GVShapeLayer *>(&layer) &&
               GVShapeProcessorRegistry::shared().hasClass(processor.toString());
    };
    canvas.applyProcessor = [](GVLayer &layer, const QVariant &processor) {
        if (auto *shapes = dynamic_cast<GVShapeLayer *>(&layer))
            shapes->callProcessFilter(processor.toString());
    };
    canvas.showProcessorPalette = [](GVLayer &layer) {
        auto *controller = dynamic_cast<GVToolPaletteController *>(
            GVShapePaletteInterface::forDocument(layer.document().get()));
        // Turns the reference back into a shared pointer, which requires that the layer is already
        // owned by one.
        if (controller) controller->showShapeProcessorForLayer(layer.shared_from_this());
    };
    canvas.endGraphicEditing = [](GVLayer &layer) {
        if (auto *shapes = dynamic_cast<GVShapeLayer *>(&layer)) shapes->endEditing();
    };
}
