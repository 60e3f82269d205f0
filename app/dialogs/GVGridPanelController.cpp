/*
 * Runs the grid sheet, from building its controls to taking them down. The spacing slider reaches
 * the document through a key-value adapter and a binding, while the pop-up, the colour well and
 * the check boxes call the document's setters from their own signals. refreshing_ keeps values
 * loaded into those controls from being written back as edits. A slider drag is bracketed by an
 * undo group that opens on press and closes on release. closeSheet ends the sheet's life: it
 * closes an open group, cuts the binding and the adapter, ends the sheet and lets go of the
 * document, in that order.
 */
#include "dialogs/GVGridPanelController.h"

#include "dialogs/GVDialogSupport.h"
#include "foundation/GVOpenObjects.h"
#include "ns/NotificationCenter.h"
#include "ns/Sheet.h"
#include "ns/UndoManager.h"
#include "ns/ValueTransformer.h"
#include "shell/KLColorView+Themes.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <cmath>

namespace {

// Opens the drag's undo group at the press and closes it at the release of the slider.
class DragFilter : public QObject {
public:
    DragFilter(GVGridPanelController *controller, QObject *parent)
        : QObject(parent), controller_(controller) {}
    bool eventFilter(QObject *, QEvent *event) override {
        // The filter sees the press before the slider does, so the group is already open when the
        // drag makes its first change. The button is not checked; any of them opens and closes the
        // group.
        if (event->type() == QEvent::MouseButtonPress)
            controller_->sliderPressed();
        else if (event->type() == QEvent::MouseButtonRelease)
            controller_->sliderReleased();
        // False lets the event go on to the slider, which still has to move its knob.
        return false;
    }

private:
    GVGridPanelController *controller_;
};

} // namespace

GVGridPanelController::GVGridPanelController(GVDocument &document) : doc_(document.sharedDocument()) {
    // The spacing as a key the slider's binding reads and writes; the document reports its changes.
    docAdapter_ = new ns::KeyValueAdapter(this);
    // The adapter's functions hold the document weakly, so they do not prolong its life beyond
    // doc_. Once it is gone, reading gives an empty QVariant and writing answers false.
    std::weak_ptr<GVDocument> weak = doc_;
    docAdapter_->addKey(
        QStringLiteral("gridSpacing"),
        [weak]() -> QVariant {
            auto document = weak.lock();
            return document ? QVariant(double(document->gridSpacing())) : QVariant();
        },
        [weak](const QVariant &value) {
            auto document = weak.lock();
            bool ok = false;
            const double spacing = value.toDouble(&ok);
            // A value that is not a finite number is refused and the spacing stays as it was.
            if (!document || !ok || !std::isfinite(spacing)) return false;
            // Spacing is a whole number of at least 1: 7.6 becomes 8, and 0.2 rounds to 0 and is
            // raised to 1.
            const auto whole = std::max<qint64>(1, qint64(std::llround(spacing)));
            // Slider steps that round to the current spacing do not reach the undoable setter, so
            // they leave nothing to undo.
            if (whole != document->gridSpacing()) document->setGridSpacing(whole);
            return true;
        });
    docAdapter_->observeNotificationForKey(QStringLiteral("gridSpacing"),
                                           GVDocumentDidChangeGridSpacingNotification, &document);
}

GVGridPanelController *GVGridPanelController::showGridPanelControllerWithDocument(GVDocument &document) {
    auto *controller = new GVGridPanelController(document);
    // The first function tells whether the sheet is still open, the second closes it from outside.
    // Both capture the bare controller pointer, so they are valid only as long as the controller
    // lives.
    GVBeginDocumentSheet(
        controller, controller->window(), document, [controller] { return !controller->finished_; },
        [controller] { controller->closeSheet(); });
    return controller;
}

QWidget *GVGridPanelController::loadWindow() {
    auto *window = new GVSheetWindow(QStringLiteral("GridPanel"));
    window->onCancel = [this] { closeSheet(); };
    window->setWindowTitle(tr("Grid"));
    window->setAutoFillBackground(true);
    QPalette palette = window->palette();
    palette.setColor(QPalette::Window, GVToolsBackgroundLightColor());
    window->setPalette(palette);

    spacingSlider_ = new ns::Slider(window);
    spacingSlider_->setMinValue(1);
    spacingSlider_->setMaxValue(510);
    spacingSlider_->setMinimumWidth(220);
    spacingSlider_->setContinuous(true);
    // The slider is the filter's parent, so the filter is deleted together with it.
    spacingSlider_->installEventFilter(new DragFilter(this, spacingSlider_));
    // The slider follows the spacing however it changes, and sets it while the sheet is open.
    ns::BindingOptions options;
    // The transformer stands between the slider's position and the spacing, so 1 to 510 is the
    // range of positions and must not be read as the range of spacings.
    options.valueTransformerName = QStringLiteral("KLExponentialTransformer");
    options.conditionallySetsEnabled = true;
    options.validatesImmediately = true;
    ns::bind(spacingSlider_, ns::ValueBinding, this, QStringLiteral("doc.gridSpacing"), options);

    blendModeButton_ = new ns::PopUpButton(window);
    const std::pair<const char *, int> modes[] = {
        {"Normal", 0},     {"Multiply", 1},   {"Screen", 2},      {"Overlay", 3},
        {"Darken", 4},     {"Lighten", 5},    {"Color Dodge", 6}, {"Color Burn", 7},
        {"Soft Light", 8}, {"Hard Light", 9}, {"Difference", 10}, {"Exclusion", 11},
    };
    // The tag, not the row, is what the document stores as its blend mode. Rows may be reordered,
    // but a changed tag would alter what existing grids select.
    for (const auto &[title, tag] : modes)
        blendModeButton_->addItemWithTitle(tr(title))->setTag(tag);
    connect(blendModeButton_, &ns::PopUpButton::activated, this,
            [this] { blendModeDidChange(blendModeButton_); });

    colorWell_ = new ns::ColorWell(window);
    // The comparison drops a signal that brings the colour the document already has, so it makes
    // no undo step.
    connect(colorWell_, &ns::ColorWell::colorChanged, this, [this] {
        if (!refreshing_ && doc_ && colorWell_->color() != doc_->gridColor())
            doc_->setGridColor(colorWell_->color());
    });
    // Makes one check box tied to one bool setter of the document. toggled is also emitted when
    // setChecked changes the state from code, which is why the refreshing_ test is needed here.
    auto makeCheck = [this, window](const QString &title, void (GVDocument::*setter)(bool)) {
        auto *box = new QCheckBox(title, window);
        connect(box, &QCheckBox::toggled, this, [this, setter](bool on) {
            if (!refreshing_ && doc_) (doc_.get()->*setter)(on);
        });
        return box;
    };
    showsGridCheckbox_ = makeCheck(tr("Show grid"), &GVDocument::setShowsGrid);
    drawsDotsCheckbox_ = makeCheck(tr("Draw dots"), &GVDocument::setGridDrawsDots);
    scalesGridCheckbox_ = makeCheck(tr("Scale with zoom"), &GVDocument::setScalesGrid);
    snapsToGridCheckbox_ = makeCheck(tr("Snap to grid"), &GVDocument::setSnapsToGrid);

    closeButton_ = new QPushButton(tr("Close"), window);
    closeButton_->setDefault(true);
    connect(closeButton_, &QPushButton::clicked, this, [this] { closeSheet(closeButton_); });

    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(tr("Spacing:"), window), 0, 0, Qt::AlignRight);
    grid->addWidget(spacingSlider_, 0, 1);
    grid->addWidget(new QLabel(tr("Blend mode:"), window), 1, 0, Qt::AlignRight);
    grid->addWidget(blendModeButton_, 1, 1, Qt::AlignLeft);
    grid->addWidget(new QLabel(tr("Color:"), window), 2, 0, Qt::AlignRight);
    grid->addWidget(colorWell_, 2, 1, Qt::AlignLeft);
    grid->addWidget(showsGridCheckbox_, 3, 1);
    grid->addWidget(drawsDotsCheckbox_, 4, 1);
    grid->addWidget(scalesGridCheckbox_, 5, 1);
    grid->addWidget(snapsToGridCheckbox_, 6, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(closeButton_);
    auto *layout = new QVBoxLayout(window);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    return window;
}

void GVGridPanelController::awakeFromNib() {
    refreshControls();
}

// Copies the document's grid settings into the controls. The spacing is left out because the
// binding supplies it. Before the window is loaded the controls do not exist, hence the early
// return.
void GVGridPanelController::refreshControls() {
    if (!doc_ || !isWindowLoaded()) return;
    refreshing_ = true;
    blendModeButton_->selectItemWithTag(doc_->gridBlendMode());
    colorWell_->setColor(doc_->gridColor());
    showsGridCheckbox_->setChecked(doc_->showsGrid());
    drawsDotsCheckbox_->setChecked(doc_->gridDrawsDots());
    scalesGridCheckbox_->setChecked(doc_->scalesGrid());
    snapsToGridCheckbox_->setChecked(doc_->snapsToGrid());
    refreshing_ = false;
}

void GVGridPanelController::sliderMoved(double position) {
    if (!spacingSlider_ || finished_) return;
    // position is in slider units, before the transformer. The signal then carries the value read
    // back from the slider, not the argument.
    spacingSlider_->setDoubleValue(position);
    emit spacingSlider_->userChangedValue(spacingSlider_->doubleValue());
}

void GVGridPanelController::sliderPressed() {
    // A second press while a group is open, such as another mouse button, must not open a nested
    // group, because the first release closes just one.
    if (!doc_ || dragGroupOpen_) return;
    doc_->undoManager()->beginUndoGrouping();
    dragGroupOpen_ = true;
}

void GVGridPanelController::sliderReleased() {
    if (!dragGroupOpen_) return;
    // Cleared before the group is ended, so that a release without a matching press, or a repeated
    // one, cannot end a group this sheet did not open.
    dragGroupOpen_ = false;
    if (doc_) doc_->undoManager()->endUndoGrouping();
}

// Ignores the sender and reads the pop-up itself. Choosing the mode already in use changes
// nothing.
void GVGridPanelController::blendModeDidChange(QObject *) {
    if (!doc_ || refreshing_ || !blendModeButton_) return;
    const int mode = int(blendModeButton_->selectedTag());
    if (mode != doc_->gridBlendMode()) doc_->setGridBlendMode(mode);
}

void GVGridPanelController::closeSheet(QObject *) {
    if (finished_) return;
    // Set before the teardown, so that a second call arriving while the sheet is being ended
    // returns at once.
    finished_ = true;
    // Closing in the middle of a drag would leave the undo group open. This has to come before
    // doc_ is reset, since the undo manager is reached through it.
    sliderReleased();
    ns::NotificationCenter::defaultCenter().removeObserver(this);
    // The slider is unbound before the adapter loses its keys, so the binding does not outlive the
    // key it refers to.
    if (spacingSlider_) ns::unbind(spacingSlider_, ns::ValueBinding);
    if (docAdapter_) docAdapter_->removeAllKeys();
    if (isWindowLoaded()) {
        QWidget *window = this->window();
        // An active well stays tied to the shared colour panel, so it is deactivated before the
        // window goes. The search covers direct children only, which is where loadWindow puts the
        // well.
        for (auto *well : window->findChildren<ns::ColorWell *>(Qt::FindDirectChildrenOnly))
            if (well->isActive()) well->deactivate();
        // A window that is not attached as a sheet has no session to end and is just hidden.
        if (ns::sheetParent(window))
            ns::endSheet(window, ns::ModalResponseStop);
        else
            window->hide();
    }
    doc_.reset();
    // Comes last because leaving the open-object list may give up what keeps the controller alive;
    // no member is used after it.
    GVRemoveOpenObject(static_cast<QObject *>(this));
}
