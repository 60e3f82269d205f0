// One row of the filter palette: the editor of one chain entry, its header, input rows and blend row.

#include "filterstack/GVZaredaFilterViewController.h"
#include "filterstack/GVZaredaAttributeColorViewController.h"
#include "filterstack/GVZaredaViewController.h"

#include "ci/CIFilter.h"
#include "filters/GVBlendMode.h"
#include "filters/GVHistogramZaredaFilter.h"
#include "foundation/KLLocalizedString.h"
#include "layers/GVLayer.h"
#include "ns/Menu.h"
#include "ns/PopUpButton.h"
#include "ns/UndoManager.h"
#include "window/GVBlendModeMenus.h"
#include "window/GVToolPaletteController.h"

#include <QAbstractSlider>
#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Fixed height of the blend row; placeRow() picks it up from the widget and adds it to the row's
// total.
constexpr int kBlendRowHeight = 28;
// Used twice in layout(), as the margin of the column and in the fixed height of the view. The two
// have to agree or the rows are squeezed by the difference.
constexpr int kBottomMargin = 4;
} // namespace

// ---- Row views ----

void GVZaredaFilterView::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = rect();
    QPainterPath path;
    const double radius = 10;
    // Starts at the lower left and goes round clockwise. Just the two upper corners are curved,
    // with the corner itself as the control point; the lower edge stays square so that it meets
    // the next row without a gap.
    path.moveTo(r.left(), r.bottom());
    path.lineTo(r.left(), r.top() + radius);
    path.quadTo(r.topLeft(), QPointF(r.left() + radius, r.top()));
    path.lineTo(r.right() - radius, r.top());
    path.quadTo(r.topRight(), QPointF(r.right(), r.top() + radius));
    path.lineTo(r.right(), r.bottom());
    path.closeSubpath();
    p.fillPath(path, palette().color(QPalette::Window));
}

// Notes where a possible drag begins. A press of another button clears pressed_, so it cannot
// start one.
void GVZaredaFilterView::mousePressEvent(QMouseEvent *event) {
    pressed_ = event->button() == Qt::LeftButton;
    pressPosition_ = event->position().toPoint();
    event->accept();
}

void GVZaredaFilterView::mouseMoveEvent(QMouseEvent *event) {
    if (!pressed_ || !(event->buttons() & Qt::LeftButton)) return;
    // Counts the horizontal and vertical way together. With a start distance of 10, a move by (6,
    // 3) makes 9 and is ignored, while (6, 4) makes 10 and starts the drag.
    if ((event->position().toPoint() - pressPosition_).manhattanLength() < QApplication::startDragDistance())
        return;
    // Cleared before the call, so further moves during or after the gesture do not start it a
    // second time for the same press.
    pressed_ = false;
    if (dragGesture) dragGesture();
}

GVZaredaReorderDragWidget::GVZaredaReorderDragWidget(QWidget *parent) : QWidget(parent) {
    // The height of 11 is what the stripes in paintEvent() need: the last one lies at y = 10.
    setFixedSize(12, 11);
    setCursor(Qt::OpenHandCursor);
}

void GVZaredaReorderDragWidget::paintEvent(QPaintEvent *) {
    QPainter p(this);
    // The palette's window colour decides between the two looks, so the grip follows a change of
    // theme at its next painting.
    const bool dark = palette().color(QPalette::Window).lightnessF() < 0.5;
    const QColor light =
        QColor::fromRgbF(dark ? 0.025f : 0.975f, dark ? 0.025f : 0.975f, dark ? 0.025f : 0.975f);
    const QColor shadow = QColor::fromRgbF(dark ? 0.35f : 0.65f, dark ? 0.35f : 0.65f, dark ? 0.35f : 0.65f);
    // Four grooves, each a light line with a shadow line below it; rows 2, 5 and 8 between them
    // are left unpainted.
    for (int y : {0, 3, 6, 9})
        p.fillRect(QRect(0, y, width(), 1), light);
    for (int y : {1, 4, 7, 10})
        p.fillRect(QRect(0, y, width(), 1), shadow);
}

// ---- Editor ----

namespace {
std::vector<std::pair<GVZaredaFilterViewController::EditorTest, GVZaredaFilterViewController::EditorMaker>> &
editorClasses() {
    // Created at the first call, which lets editors register during static initialisation,
    // whatever the order in which that happens.
    static std::vector<
        std::pair<GVZaredaFilterViewController::EditorTest, GVZaredaFilterViewController::EditorMaker>>
        classes;
    return classes;
}
} // namespace

// The test function identifies an entry. Registering it again replaces the maker in place, so the
// entry keeps its rank in the search and the list does not grow.
void GVZaredaFilterViewController::registerEditorClass(EditorTest test, EditorMaker maker) {
    for (auto &entry : editorClasses())
        if (entry.first == test) {
            entry.second = std::move(maker);
            return;
        }
    editorClasses().emplace_back(test, std::move(maker));
}

// The first registered test that accepts the image filter decides the editor, so the order of
// registration counts when two tests match. An entry without an image filter, or one no test
// accepts, gets the plain editor; a null entry gets none.
std::shared_ptr<GVZaredaFilterViewController>
GVZaredaFilterViewController::filterViewControllerWithFilter(const std::shared_ptr<GVZaredaFilter> &filter,
                                                             GVZaredaViewController *palette) {
    if (!filter) return nullptr;
    if (const ci::CIFilterPtr cifilter = filter->cifilter())
        for (const auto &[test, maker] : editorClasses())
            if (test && maker && test(*cifilter)) return maker(filter, palette);
    return makeEditor<GVZaredaFilterViewController>(filter, palette);
}

// Asked of the palette at each call and not stored, so an action works on the layer that is
// current at that moment. Null without a palette.
std::shared_ptr<GVLayer> GVZaredaFilterViewController::workingLayer() const {
    return zaredaViewController_ ? zaredaViewController_->workingLayer() : nullptr;
}

// Stores the entry and the palette and builds no views; those come with layout(). The entry must
// not be null, as most methods here use it unchecked.
GVZaredaFilterViewController::GVZaredaFilterViewController(const std::shared_ptr<GVZaredaFilter> &filter,
                                                           GVZaredaViewController *palette)
    : filter_(filter), zaredaViewController_(palette) {}

GVZaredaFilterViewController::~GVZaredaFilterViewController() {
    cleanup();
    // Deletion waits for the event loop, because the editor may be released while one of the
    // view's own buttons is still delivering its click.
    if (view_) view_->deleteLater();
}

// Returns null when the key has no editor. The pointer still belongs to attributeControllers_ and
// dies in cleanup().
GVZaredaAttributeViewController *GVZaredaFilterViewController::controllerForKey(const QString &key) const {
    for (const auto &c : attributeControllers_)
        if (c->attributeKey() == key) return c.get();
    return nullptr;
}

// The first row has no line above it. The index is also what the drag gesture passes to the
// palette, so it has to be set again whenever the order of the chain changes.
void GVZaredaFilterViewController::setIndexInChain(qint64 index) {
    chainIdx_ = index;
    if (sepView_) sepView_->setVisible(index != 0);
}

// Picks the editor of one input from its attributes, from the most specific statement to the most
// general: the hidden flag, a class named outright, the attribute type, and last the attribute
// class. Null means that the input gets no row.
std::unique_ptr<GVZaredaAttributeViewController>
GVZaredaFilterViewController::controllerForInput(const QVariantMap &a, const QString &key) {
    using C = GVZaredaAttributeViewController;
    if (key == ci::kCIInputImageKey || key == QLatin1String("inputBackgroundCompositeImage")) return nullptr;
    if (a.value(QStringLiteral("GVHideController")).toBool()) return nullptr;
    const QString named = a.value(QStringLiteral("GVInputKeyControllerClassName")).toString();
    // A name that yields no controller is not an error; the choice goes on by type.
    if (!named.isEmpty())
        if (auto c = C::controllerForClassName(named, a, key)) return c;
    // Placed after the named class on purpose: these two keys get a row if their attributes name a
    // controller for them, and otherwise none.
    if (key == QLatin1String("inputRectangle") || key == QLatin1String("inputExtent")) return nullptr;
    const QString type = a.value(ci::kCIAttributeType).toString();
    const bool hasMenu =
        a.contains(QStringLiteral("GVMenuOptions")) || a.contains(QStringLiteral("GVMenuOptionsAndValues"));
    // The branches are tried in order and the first match wins. An integer with menu options
    // becomes a popup and one without them a scalar row; the blend menu and histogram tests are
    // reached just by inputs whose type matched nothing above.
    QString chosen;
    if (type == ci::kCIAttributeTypePosition || type == ci::kCIAttributeTypeOffset)
        chosen = QStringLiteral("GVZaredaAttributePositionViewController");
    else if (type == ci::kCIAttributeTypeDistance || type == ci::kCIAttributeTypeScalar)
        chosen = QStringLiteral("GVZaredaAttributeScalarViewController");
    else if (type == ci::kCIAttributeTypeAngle)
        chosen = QStringLiteral("GVZaredaAttributeAngleViewController");
    else if (type == QLatin1String("CIAttributeTypePosition3"))
        chosen = QStringLiteral("GVZaredaAttributePosition3ViewController");
    else if (type == ci::kCIAttributeTypeBoolean)
        chosen = QStringLiteral("GVZaredaAttributeBooleanViewController");
    else if (type == ci::kCIAttributeTypeInteger && hasMenu)
        chosen = QStringLiteral("GVZaredaAttributePopupViewController");
    else if (type == ci::kCIAttributeTypeInteger)
        chosen = QStringLiteral("GVZaredaAttributeScalarViewController");
    else if (a.value(QStringLiteral("GVUsesBlendMenu")).toBool())
        chosen = QStringLiteral("GVZaredaAttributeBlendModePopupViewController");
    else if (key == QLatin1String("gvhistogram"))
        chosen = QStringLiteral("GVZaredaAttributeHistogramViewController");
    // If the chosen class yields nothing, the attribute class below still gets its turn.
    if (!chosen.isEmpty())
        if (auto c = C::controllerForClassName(chosen, a, key)) return c;
    const QString cls = a.value(ci::kCIAttributeClass).toString();
    if (cls == QLatin1String("CIColor"))
        return C::controllerForClassName(QStringLiteral("GVZaredaAttributeColorViewController"), a, key);
    if (cls == QLatin1String("CIImage"))
        return C::controllerForClassName(QStringLiteral("GVZaredaAttributeImageViewController"), a, key);
    return nullptr;
}

// Creates the editor for one key, takes it into attributeControllers_ and puts its widget either
// into the header line or among the rows. Needs the header and rowsView_ from layout().
void GVZaredaFilterViewController::addControllerForInputKey(const QString &key) {
    ci::CIFilterPtr cifilter = filter_->cifilter();
    if (!cifilter) return;
    const QVariantMap attributes = cifilter->attributes().value(key).toMap();
    std::unique_ptr<GVZaredaAttributeViewController> editor = controllerForInput(attributes, key);
    if (!editor) return;
    // Taken before the new editor is added, or back() would be the new one itself. The pointer
    // survives the push_back(), as the vector moves the owners and not the editors.
    GVZaredaAttributeViewController *previous =
        attributeControllers_.empty() ? nullptr : attributeControllers_.back().get();
    GVZaredaAttributeViewController *e = editor.get();
    attributeControllers_.push_back(std::move(editor));
    // Comes before loadView() so that the editor already knows its filter controller while it
    // builds its view.
    e->setFilterController(this);
    e->loadView();
    if (QWidget *header = e->headerView()) {
        // Into the header line, left of the reset, delete and enable buttons.
        QWidget *line = nameLabel_ ? nameLabel_->parentWidget() : nullptr;
        auto *lineLayout = line ? qobject_cast<QHBoxLayout *>(line->layout()) : nullptr;
        if (lineLayout && resetButton_) {
            header->setParent(line);
            // Inserting at the reset button's place pushes the button to the right, so several
            // header editors stand in the order in which they were added.
            lineLayout->insertWidget(lineLayout->indexOf(resetButton_), header);
        } else {
            header->setParent(view_);
        }
        // An editor in the header line adds nothing to currentHeight_.
        return;
    }
    QWidget *row = e->view();
    if (!row) return;
    // Two position rows in succession are drawn closer together: a second row of 40 becomes 28.
    // The prefix also matches the three-component editor. It must happen before placeRow(), which
    // reads the height.
    if (previous && previous->className().startsWith(QLatin1String("GVZaredaAttributePosition")) &&
        e->className().startsWith(QLatin1String("GVZaredaAttributePosition")))
        row->setFixedHeight(row->height() - 12);
    placeRow(row);
}

void GVZaredaFilterViewController::placeRow(QWidget *row) {
    // A widget with a fixed or limited height reports it as its maximum; QWIDGETSIZE_MAX is Qt's
    // mark for no limit, and then the size hint is used.
    const int h = row->maximumHeight() < QWIDGETSIZE_MAX ? row->maximumHeight() : row->sizeHint().height();
    // layout() fixes the height of the whole view from this sum, so a row added to rowsView_ by
    // another way would not be counted.
    currentHeight_ += h;
    rowsView_->layout()->addWidget(row);
}

// Builds the view of the row: separator, header, input rows and blend row, then the connections.
// The header and rowsView_ have to exist before layoutRows(), and that has to finish before the
// height is fixed, as it adds up currentHeight_.
void GVZaredaFilterViewController::layout() {
    view_ = new GVZaredaFilterView;
    auto *column = new QVBoxLayout(view_);
    column->setContentsMargins(0, 0, 0, kBottomMargin);
    column->setSpacing(0);

    sepView_ = new QWidget(view_);
    sepView_->setFixedHeight(1);
    sepView_->setStyleSheet(QStringLiteral("background: rgba(128,128,128,90);"));
    column->addWidget(sepView_);

    auto *header = new QWidget(view_);
    // One less than the header height because the separator above takes the remaining pixel.
    header->setFixedHeight(int(kHeaderHeight) - 1);
    auto *line = new QHBoxLayout(header);
    line->setContentsMargins(6, 2, 6, 2);
    line->setSpacing(4);
    line->addWidget(new GVZaredaReorderDragWidget(header));
    nameLabel_ = new QLabel(header);
    QFont bold = nameLabel_->font();
    bold.setBold(true);
    bold.setPointSize(12);
    nameLabel_->setFont(bold);
    // A long name gives way to the buttons rather than widening the row.
    nameLabel_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    line->addWidget(nameLabel_, 1);
    resetButton_ = new QToolButton(header);
    resetButton_->setText(KLLocalizedString("Reset"));
    resetButton_->setToolTip(KLLocalizedString("Reset"));
    deleteButton_ = new QToolButton(header);
    deleteButton_->setText(QStringLiteral("✕"));
    deleteButton_->setToolTip(KLLocalizedString("Delete"));
    enableButton_ = new QToolButton(header);
    enableButton_->setCheckable(true);
    line->addWidget(resetButton_);
    line->addWidget(deleteButton_);
    line->addWidget(enableButton_);
    column->addWidget(header);

    rowsView_ = new QWidget(view_);
    auto *rows = new QVBoxLayout(rowsView_);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    column->addWidget(rowsView_);

    // Without an image filter the row still appears, under the name "Unknown" and without input
    // rows, so that it can be removed.
    ci::CIFilterPtr cifilter = filter_->cifilter();
    const QVariantMap attributes = cifilter ? cifilter->attributes() : QVariantMap();
    const QString name = attributes.value(ci::kCIAttributeFilterDisplayName).toString();
    nameLabel_->setText(name.isEmpty() ? KLLocalizedString("Unknown") : name);
    const QString description = attributes.value(ci::kCIAttributeDescription).toString();
    if (!description.isEmpty()) nameLabel_->setToolTip(description);

    layoutRows();
    // Takes up what is left of the fixed height, such as the pixel that a hidden separator gives
    // back.
    column->addStretch();
    view_->setFixedHeight(int(currentHeight_) + kBottomMargin);

    // The index is read when the drag begins and not here, so rows that were reordered in the
    // meantime report their present place.
    view_->dragGesture = [self = QPointer<GVZaredaFilterViewController>(this)] {
        if (self && self->zaredaViewController_)
            self->zaredaViewController_->beginDragForRow(int(self->chainIdx_));
    };
    connect(enableButton_, &QToolButton::clicked, this, [this] { toggleEnabledAction(); });
    connect(deleteButton_, &QToolButton::clicked, this, [this] { removeFilterAction(); });
    connect(resetButton_, &QToolButton::clicked, this, [this] { resetFilter(); });

    auto &center = ns::NotificationCenter::defaultCenter();
    QPointer<GVZaredaFilterViewController> self(this);
    // No particular layer is named, so a change to another layer's style also leads here; both
    // updates just read the filter again and cost little. They cover the blend row and the enable
    // button, not the input rows.
    styleObserver_ =
        ns::ScopedObserver(center, center.addObserverForName(GVLayerStyleDidChangeNotification, nullptr,
                                                             [self](const ns::Notification &) {
                                                                 if (!self) return;
                                                                 self->updateBlendModeAndOverlaySettings();
                                                                 self->updateEnabledButton();
                                                             }));
    updateEnabledButton();
}

// Rows follow the order of the filter's input keys, with the blend row last. A blendable entry
// gets its blend row even without an image filter.
void GVZaredaFilterViewController::layoutRows() {
    ci::CIFilterPtr cifilter = filter_->cifilter();
    if (cifilter) {
        for (const QString &key : cifilter->inputKeys())
            addControllerForInputKey(key);
        // The histogram filter's row shows the image at its place in the chain (and carries the
        // switch of its hidden fidelity input).
        if (dynamic_cast<GVHistogramZaredaFilter *>(cifilter.get()))
            addControllerForInputKey(QStringLiteral("gvhistogram"));
        // Has to wait until all the inputs have their editors, since it looks both colours up by
        // key.
        pairSwapButtons();
    }
    if (filter_->isBlendable()) setUpBlendModeRow();
}

void GVZaredaFilterViewController::pairSwapButtons() {
    // Two colours of one filter can be exchanged; the button sits on the row of the first-named key.
    const std::pair<const char *, const char *> pairs[] = {{"inputColor1", "inputColor0"},
                                                           {"inputColor2", "inputColor"}};
    for (const auto &[first, second] : pairs) {
        auto *a =
            dynamic_cast<GVZaredaAttributeColorViewController *>(controllerForKey(QLatin1String(first)));
        auto *b =
            dynamic_cast<GVZaredaAttributeColorViewController *>(controllerForKey(QLatin1String(second)));
        // A key without an editor, or with one of another kind, leaves a null here and the pair is
        // skipped. The first complete pair ends the search: inputColor0 and inputColor1 together
        // put the button on the row of inputColor1.
        if (!a || !b) continue;
        a->setupSwapBuddy(b);
        return;
    }
}

// Adds the popup of blend modes and the overlay box. The compositing filter's name stored in each
// item ties the menu to the filter: updateBlendModeAndOverlaySettings() searches by it and
// blendModeDidChangeAction() sends it to the layer.
void GVZaredaFilterViewController::setUpBlendModeRow() {
    blendModeView_ = new QWidget(rowsView_);
    blendModeView_->setFixedHeight(kBlendRowHeight);
    auto *line = new QHBoxLayout(blendModeView_);
    line->setContentsMargins(22, 1, 8, 1);
    line->setSpacing(6);
    auto *label = new QLabel(KLLocalizedString("Blend Mode:"), blendModeView_);
    label->setFixedWidth(104);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    blendPopupButton_ = new ns::PopUpButton(blendModeView_);
    overlayCheckbox_ = new QCheckBox(KLLocalizedString("Overlay"), blendModeView_);
    // The menu takes the room the palette has rather than the width of its longest mode's title.
    blendPopupButton_->setSizePolicy(QSizePolicy::Ignored, blendPopupButton_->sizePolicy().verticalPolicy());
    // The ignored width hint would let the popup shrink to nothing, so this is its lower limit.
    blendPopupButton_->setMinimumWidth(56);
    line->addWidget(label);
    line->addWidget(blendPopupButton_, 1);
    line->addWidget(overlayCheckbox_);

    GVLoadCompositingModesToButton(
        blendPopupButton_, {{QStringLiteral("showCopy"), true}, {QStringLiteral("useBitmapModes"), true}});
    // Every item names its own compositing filter; an item whose mode has none is left out rather
    // than shown as a mode it would not give.
    for (int i = blendPopupButton_->numberOfItems() - 1; i >= 0; --i) {
        ns::MenuItem *item = blendPopupButton_->itemAtIndex(i);
        if (!item || item->isSeparatorItem()) continue;
        // The item's tag carries the blend mode's number.
        ci::CIFilterPtr blend = GVCIFilterForCGBlendMode(int(item->tag()));
        if (blend)
            item->setRepresentedObject(blend->name());
        else
            blendPopupButton_->removeItemAtIndex(i);
    }
    placeRow(blendModeView_);
    // Selects the current mode before the signals are connected, so that filling in the row does
    // not set off an action.
    updateBlendModeAndOverlaySettings();
    connect(blendPopupButton_, &ns::PopUpButton::activated, this,
            [this](ns::MenuItem *) { blendModeDidChangeAction(); });
    connect(overlayCheckbox_, &QCheckBox::clicked, this, [this] { toggleOverlayAction(); });
}

// The observer goes first so that no style notification arrives while the editors are being taken
// down. The destructor calls this too; a second call finds an empty list and does nothing. view_
// itself stays until the destructor.
void GVZaredaFilterViewController::cleanup() {
    styleObserver_.reset();
    for (auto &c : attributeControllers_) {
        c->cleanup();
        // Taken out of its parent at once, so it leaves the row now, though the widget itself is
        // deleted later from the event loop.
        if (QWidget *v = c->view()) v->setParent(nullptr), v->deleteLater();
    }
    attributeControllers_.clear();
}

void GVZaredaFilterViewController::updateBlendModeAndOverlaySettings() {
    if (!filter_->isBlendable() || !blendPopupButton_) return;
    // setChecked() does not emit clicked(), so bringing the box up to date does not call
    // toggleOverlayAction().
    if (overlayCheckbox_) overlayCheckbox_->setChecked(filter_->preserveTransparency());
    QString name = filter_->blendFilterName();
    // An entry that names no blend filter is shown as plain source-over.
    if (name.isEmpty()) name = QStringLiteral("CISourceOverCompositing");
    const int index = blendPopupButton_->indexOfItemWithRepresentedObject(name);
    // A name that is not in the menu leaves the selection as it was.
    if (index >= 0) blendPopupButton_->selectItemAtIndex(index);
}

// Takes its state from the filter and not from the button. The button is checkable and flips
// itself at a click, so toggleEnabledAction() calls this even when nothing was changed, to put it
// back.
void GVZaredaFilterViewController::updateEnabledButton() {
    if (!enableButton_) return;
    enableButton_->setChecked(filter_->isEnabled());
    enableButton_->setText(filter_->isEnabled() ? QStringLiteral("◉") : QStringLiteral("○"));
    enableButton_->setToolTip(filter_->isEnabled() ? KLLocalizedString("Turn Off")
                                                   : KLLocalizedString("Turn On"));
}

void GVZaredaFilterViewController::toggleEnabledAction() {
    auto layer = zaredaViewController_ ? zaredaViewController_->workingLayer() : nullptr;
    // The lock check gives true when the layer is locked and the user declined to unlock it; the
    // filter then stays as it is.
    if (!layer || layer->checkIfLockedAndStopIfUnlockDeclined()) {
        updateEnabledButton();
        return;
    }
    // The new state is the opposite of the filter's own and not the button's, which has already
    // flipped.
    layer->setStyleChainFilterEnabled(!filter_->isEnabled(), filter_);
    updateEnabledButton();
}

void GVZaredaFilterViewController::removeFilterAction() {
    GVZaredaViewController *palette = zaredaViewController_;
    auto layer = palette ? palette->workingLayer() : nullptr;
    if (!layer) return;
    layer->removeFilterFromStyleChain(filter_);
    // Comes last, and through the local pointer, because the reload may release this editor; no
    // member is used after it.
    palette->reloadStyleChain();
}

void GVZaredaFilterViewController::resetFilter() {
    auto layer = zaredaViewController_ ? zaredaViewController_->workingLayer() : nullptr;
    if (!layer) return;
    // The defaults are worked out on a copy. The live filter keeps its old values until the layer
    // sets the new ones, so that the layer can compare them and record the change.
    auto copy = std::dynamic_pointer_cast<GVZaredaFilter>(filter_->copy());
    ci::CIFilterPtr cifilter = copy ? copy->cifilter() : nullptr;
    if (!cifilter) return;
    zaredaViewController_->applyZaredaDefaultsToFilter(*copy);
    // One step for the whole reset: the layer's setters skip inputs already at their default.
    ns::UndoManager *manager = layer->undoManager();
    if (manager) manager->beginUndoGrouping();
    // The input image is what the chain feeds in and not a setting, so it is left out. There is no
    // return between the begin and the end of the group, which keeps them paired.
    for (const QString &key : cifilter->inputKeys())
        if (key != ci::kCIInputImageKey) layer->setStyleChainValue(copy->valueForKey(key), key, filter_);
    if (manager) manager->endUndoGrouping();
}

void GVZaredaFilterViewController::blendModeDidChangeAction() {
    ns::MenuItem *item = blendPopupButton_ ? blendPopupButton_->selectedItem() : nullptr;
    auto layer = zaredaViewController_ ? zaredaViewController_->workingLayer() : nullptr;
    if (!item || !layer) return;
    const QString name = item->representedObject().toString();
    // An item without a compositing filter's name, such as a separator, changes nothing.
    if (name.isEmpty()) return;
    layer->setStyleChainOverlayBlendMode(name, filter_, false);
}

void GVZaredaFilterViewController::toggleOverlayAction() {
    auto layer = zaredaViewController_ ? zaredaViewController_->workingLayer() : nullptr;
    if (!layer || !filter_->isBlendable() || !overlayCheckbox_) return;
    // clicked() arrives after the box has changed, so isChecked() is already the wanted state.
    layer->setStyleChainShouldPreserveTransparency(overlayCheckbox_->isChecked(), filter_);
    filterDidChange(*filter_);
}

// Goes down the whole tree and switches the buttons, line edits and sliders one by one. The
// containers are not disabled themselves, as Qt would then disable all they hold, labels included,
// and setViewEnabled() could not bring single buttons back.
void GVZaredaFilterViewController::setControlsEnabled(bool enabled, QWidget *view) {
    if (!view) return;
    for (QObject *child : view->children()) {
        auto *w = qobject_cast<QWidget *>(child);
        // children() also lists objects that are not widgets, such as layouts.
        if (!w) continue;
        // Labels (and read-only captions) stay as they are.
        if (qobject_cast<QLabel *>(w)) continue;
        if (auto *edit = qobject_cast<QLineEdit *>(w); edit && edit->isReadOnly()) continue;
        if (qobject_cast<QAbstractButton *>(w) || qobject_cast<QLineEdit *>(w) ||
            qobject_cast<QAbstractSlider *>(w))
            w->setEnabled(enabled);
        setControlsEnabled(enabled, w);
    }
}

// The whole row is switched first and the two buttons are then enabled again, so the order
// matters. With enabled false and the exception set, the inputs are dimmed while the filter can
// still be turned on or deleted.
void GVZaredaFilterViewController::setViewEnabled(bool enabled, bool exceptEnableToggle) {
    setControlsEnabled(enabled, view_);
    if (exceptEnableToggle) {
        if (enableButton_) enableButton_->setEnabled(true);
        if (deleteButton_) deleteButton_->setEnabled(true);
    }
}

// The filter passed in is not looked at; the whole working layer is redrawn in the canvas, and
// without a layer nothing happens.
void GVZaredaFilterViewController::filterDidChange(GVZaredaFilter &) {
    auto layer = zaredaViewController_ ? zaredaViewController_->workingLayer() : nullptr;
    if (layer) layer->setNeedsDisplayInCanvas();
}
