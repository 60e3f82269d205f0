/*
 * Opens a colour picker in a popover, builds its widgets and keeps them all showing one colour.
 * Edits from fields, sliders, swatches, the picker views and the eyedropper end in
 * unifyWidgetsWithColor, which converts to the picker's colour space, refreshes the widgets and
 * runs the colour action. Input mode, wheel style, segment count and size live in the user
 * defaults and are read back when the view loads. The popover owns the controller, and closing it
 * first drops the action and then deletes both.
 */
#include "color/GVColorPickerController.h"

#include "color/GVColorPickerCollectionView.h"
#include "color/GVColorPickerColorSlider.h"
#include "color/GVColorPickerDragableBigSwatch.h"
#include "color/GVColorPickerResizeWidget.h"
#include "color/GVDuoColorWell.h"
#include "document/GVActionContext.h"
#include "foundation/GVColorSpace.h"
#include "foundation/GVLog.h"
#include "foundation/GVNamedResources.h"
#include "foundation/KLColorAdditions.h"
#include "foundation/KLFloatFormatter.h"
#include "ns/UserDefaults.h"

#include <QApplication>
#include <QClipboard>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QParallelAnimationGroup>
#include <QPointer>
#include <QPropertyAnimation>
#include <QResizeEvent>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace {

// Tolerance within which an alpha counts as 1 and two channels count as equal.
constexpr double kFloatEpsilon = 1.1920928955078125e-07;
const QString kInputModeKey = QStringLiteral("GVColorPickerInputMode");
const QString kSegmentKey = QStringLiteral("lastHueSegmentCount");
const QString kHueModeKey = QStringLiteral("lastHueModeIsHS");
const QString kSizeKey = QStringLiteral("lastColorPickerSize");
// Must stay in ascending order: the code that looks for the next count takes the first candidate
// larger than the present one.
const int kSegmentCandidates[] = {18, 36, 72};

// Every controller made, for visibleColorPicker; entries go null when controllers go away.
std::vector<QPointer<GVColorPickerController>> &allPickers() {
    static std::vector<QPointer<GVColorPickerController>> list;
    return list;
}

ns::UserDefaults &defaults() {
    return ns::UserDefaults::standardUserDefaults();
}

// The colour in the space, else in sRGB; invalid when it converts into neither.
cg::Color convertedColor(const cg::Color &color, const cg::ColorSpaceRef &space) {
    if (!color.isValid()) return {};
    if (space) {
        const cg::Color c = color.convertedTo(space);
        // Callers read four components without checking, so a result with another number of them,
        // as from a space that is not RGB, falls through to sRGB.
        if (c.isValid() && c.numberOfComponents() == 4) return c;
    }
    const cg::Color s = color.convertedTo(cg::ColorSpace::sRGB());
    return s.isValid() && s.numberOfComponents() == 4 ? s : cg::Color();
}

// Tags ride on the actions of the options menu.
QAction *taggedAction(QMenu *menu, const QString &title, const QString &kind, int tag) {
    QAction *action = menu->addAction(title);
    action->setData(tag);
    // The kind says which group the tag belongs to, since the same numbers occur in several
    // groups. The triggered handler and validateMenu both tell actions apart by this pair.
    action->setProperty("gvKind", kind);
    return action;
}

// The named image on the button (its text stays as the fallback and for the accessibility name).
void setButtonImage(QToolButton *button, const QString &name) {
    if (!button) return;
    const QPixmap image = GVImageNamed(name);
    button->setIcon(image.isNull() ? QIcon() : QIcon(image));
    button->setIconSize(QSize(20, 20));
    // Without an image the button shows its text, so a missing resource still leaves something to
    // click.
    button->setToolButtonStyle(image.isNull() ? Qt::ToolButtonTextOnly : Qt::ToolButtonIconOnly);
    button->setProperty("gvImageName", name);
}

// The root view: keeps the resize handle in its lower-right corner and tells the picker its size.
class PickerRootView : public QWidget {
public:
    std::function<void()> resized;

protected:
    void resizeEvent(QResizeEvent *event) override {
        QWidget::resizeEvent(event);
        if (resized) resized();
    }
};

// The square that holds the hue view and the square view inside it.
class HueContainer : public QWidget {
public:
    std::function<void()> resized;

protected:
    void resizeEvent(QResizeEvent *event) override {
        QWidget::resizeEvent(event);
        if (resized) resized();
    }
};

} // namespace

GVColorPickerHooks &GVColorPickerHooks::shared() {
    static GVColorPickerHooks hooks;
    return hooks;
}

// ---- Opening ----

GVColorPickerController *GVColorPickerController::showPickerOnView(QWidget *view,
                                                                   const cg::Color &startingColor,
                                                                   const cg::ColorSpaceRef &profile,
                                                                   unsigned bitsPerComponent, QMouseEvent *) {
    cg::ColorSpaceRef space = profile ? profile : cg::ColorSpace::sRGB();
    // The sliders and fields cover only 0 to 1, so an extended space is replaced by its
    // non-extended form before the colour is converted.
    if (space->isExtended()) space = cg::ColorSpace::createNonExtended(space);
    const cg::Color start = convertedColor(startingColor, space);
    // Tested before anything is allocated, so an inconvertible colour returns null with nothing to
    // clean up.
    if (!start.isValid()) return nullptr;
    auto *popover = new ns::Popover;
    auto *controller = new GVColorPickerController;
    // The popover becomes the owner, so deleting it in popoverDidClose takes the controller along;
    // the returned pointer is not the caller's to delete.
    controller->setParent(popover);
    controller->popover_ = popover;
    // Profile, depth and colour have to be set before the view is loaded, because viewDidLoad
    // hands them to the picker views.
    controller->setColorProfile(space);
    controller->setBitsPerComponent(bitsPerComponent);
    controller->setColor(start);
    controller->setOpeningView(view);
    controller->setPopoverCanDetatch(true);
    controller->setInvokedFromDuoWell(qobject_cast<GVDuoColorWell *>(view) != nullptr);
    // Off while the picker is set up and first shown, so it appears at once; it is turned on again
    // below for later changes.
    popover->setAnimates(false);
    popover->setContentViewController(controller);
    popover->setDelegate(controller);
    controller->view();
    if (view) popover->showRelativeToRect(QRectF(), view, ns::RectEdge::MaxX);
    popover->setAnimates(true);
    // The keyboard goes to the hexadecimal field, its text selected, so typing a colour replaces it.
    if (controller->hexColorField_) {
        controller->hexColorField_->setFocus(Qt::PopupFocusReason);
        controller->hexColorField_->selectAll();
    }
    if (controller->resizeWidget_) controller->resizeWidget_->setPopover(popover);
    return controller;
}

GVColorPickerController *GVColorPickerController::visibleColorPicker() {
    // Gives the first picker still alive in order of creation, skipping entries whose controller
    // is gone.
    for (const QPointer<GVColorPickerController> &picker : allPickers())
        if (picker) return picker;
    return nullptr;
}

GVColorPickerController::GVColorPickerController() {
    auto &list = allPickers();
    // Clears out the entries of deleted controllers whenever a new one is made, which keeps the
    // list from growing over a session.
    std::erase_if(list, [](const QPointer<GVColorPickerController> &p) { return p.isNull(); });
    list.emplace_back(this);
    cs_ = cg::ColorSpace::sRGB();
    // The title of the window a detached picker becomes.
    setTitle(tr("Colors"));
}

GVColorPickerController::~GVColorPickerController() {
    GVColorPickerHooks &hooks = GVColorPickerHooks::shared();
    // Gives up the role of colour receiver, so that a sample taken later is not sent to a deleted
    // controller.
    if (hooks.resignColorReceiver && openingView_) hooks.resignColorReceiver(openingView_, this);
}

void GVColorPickerController::setColorProfile(const cg::ColorSpaceRef &space) {
    // Refusing null leaves the sRGB space from the constructor in force. The call only stores the
    // space; the picker views receive it in viewDidLoad.
    if (!space || space == cs_) return;
    cs_ = space;
}

unsigned GVColorPickerController::colorPickerInputMode() const {
    const qint64 mode = defaults().integerForKey(kInputModeKey);
    // A stored number outside 0 to 2 counts as mode 0, the 0 to 255 range.
    return mode >= 0 && mode <= 2 ? unsigned(mode) : 0;
}

void GVColorPickerController::setShouldDisableAlpha(bool flag) {
    // Besides hiding the widgets, the flag makes calculatedColor return its base colour without
    // applying the alpha slider.
    shouldDisableAlpha_ = flag;
    for (QWidget *w : {static_cast<QWidget *>(alphaSlider_), static_cast<QWidget *>(aColorField_),
                       static_cast<QWidget *>(alphaLabel_)})
        if (w) w->setHidden(flag);
}

cg::Color GVColorPickerController::calculatedColor() const {
    // The square is the source even in the disc style, where it is hidden, because
    // unifyWidgetsWithColor keeps it up to date. Before it has a valid colour, c_ stands in. The
    // alpha comes from the slider.
    cg::Color base = svPicker_ ? svPicker_->currentColor() : cg::Color();
    if (!base.isValid()) base = c_;
    if (!base.isValid()) return {};
    if (shouldDisableAlpha_ || !alphaSlider_) return base;
    return base.withAlpha(alphaSlider_->doubleValue());
}

// ---- Views ----

void GVColorPickerController::loadView() {
    auto *root = new PickerRootView;
    root->setObjectName(QStringLiteral("GVColorPickerController"));
    buildViews(root);
    // Set after buildViews, so the widgets it moves exist. At the medium size of 320 by 560 the
    // wheel's height is min(300, 336) = 300; the lower bound of 120 matches the container's
    // minimum.
    root->resized = [this] {
        // The wheel takes the full inner width (at most three fifths of the height); the swatches
        // take what is left below the sliders.
        if (huePicker_ && huePicker_->parentWidget() && view())
            huePicker_->parentWidget()->setFixedHeight(
                std::max(120, std::min(view()->width() - 20, int(view()->height() * 0.6))));
        if (resizeWidget_ && view())
            resizeWidget_->move(view()->width() - resizeWidget_->width(),
                                view()->height() - resizeWidget_->height());
        if (resizeWidget_) resizeWidget_->raise();
    };
    setView(root);
}

void GVColorPickerController::buildViews(QWidget *root) {
    auto *column = new QVBoxLayout(root);
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(6);

    auto *hueContainer = new HueContainer;
    hueContainer->setObjectName(QStringLiteral("hueContainer"));
    hueContainer->setMinimumSize(120, 120);
    hueContainer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // The two views are siblings in the container, not nested. sizeDidChange puts the square over
    // the middle of the hue view and raises it.
    huePicker_ = new GVColorPickerView(hueContainer);
    huePicker_->setObjectName(QStringLiteral("huePicker"));
    svPicker_ = new GVColorPickerView(hueContainer);
    svPicker_->setObjectName(QStringLiteral("svPicker"));
    huePicker_->setColorChangeDelegate(this);
    svPicker_->setColorChangeDelegate(this);
    hueContainer->resized = [this] { layoutPickerViews(); };
    column->addWidget(hueContainer, 5);

    // The sample, the hexadecimal field and the buttons.
    auto *tools = new QHBoxLayout;
    tools->setSpacing(4);
    ddColorWell_ = new GVColorPickerDragableBigSwatch;
    ddColorWell_->setFixedSize(28, 28);
    ddColorWell_->setToolTip(tr("Drag the color to a swatch or a well"));
    tools->addWidget(ddColorWell_);
    hexColorField_ = new QLineEdit;
    hexColorField_->setObjectName(QStringLiteral("hexColorField"));
    hexColorField_->setToolTip(tr("Hexadecimal color or color name"));
    tools->addWidget(hexColorField_, 1);
    // Buttons appear in the order of the calls. The symbol given as text is what shows when
    // setButtonImage finds no image.
    const auto button = [&](const QString &name, const QString &text, const QString &tip) {
        auto *b = new QToolButton;
        b->setObjectName(name);
        b->setText(text);
        b->setToolTip(tip);
        b->setAutoRaise(true);
        tools->addWidget(b);
        return b;
    };
    segmentsButton_ = button(QStringLiteral("segmentsButton"), QStringLiteral("◔"), tr("Hue Segments"));
    colorWheelTypeButton_ =
        button(QStringLiteral("colorWheelTypeButton"), QStringLiteral("◐"), tr("Wheel Style"));
    eyedropperButton_ =
        button(QStringLiteral("eyedropperButton"), QStringLiteral("⊙"), tr("Pick a Color from the Canvas"));
    optionsButton_ = button(QStringLiteral("optionsButton"), QStringLiteral("⋯"), tr("Options"));
    column->addLayout(tools);

    // The sliders with their fields.
    rgbaSlidersContainerView_ = new QWidget;
    rgbaSlidersContainerView_->setObjectName(QStringLiteral("rgbaSlidersContainerView"));
    auto *rows = new QVBoxLayout(rgbaSlidersContainerView_);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(2);
    const auto row = [&](QVBoxLayout *into, const QString &label, GVColorPickerColorSlider *&slider,
                         QLineEdit *&field, QLabel **labelOut) {
        auto *line = new QHBoxLayout;
        line->setSpacing(4);
        auto *l = new QLabel(label);
        l->setFixedWidth(12);
        line->addWidget(l);
        slider = new GVColorPickerColorSlider;
        line->addWidget(slider, 1);
        field = new QLineEdit;
        field->setFixedWidth(52);
        field->setAlignment(Qt::AlignRight);
        field->setStyleSheet(QStringLiteral("QLineEdit { background: white; color: black; }"));
        line->addWidget(field);
        into->addLayout(line);
        if (labelOut) *labelOut = l;
    };
    // The order red, green, blue, alpha is shared with the colour components, the formatters and
    // fieldValue, where value follows as index 4. Changing it in one place would pair fields with
    // the wrong channel.
    QPointer<GVColorPickerColorSlider> *sliders[] = {&redSlider_, &greenSlider_, &blueSlider_, &alphaSlider_};
    QPointer<QLineEdit> *fields[] = {&rColorField_, &gColorField_, &bColorField_, &aColorField_};
    const QString labels[] = {QStringLiteral("R"), QStringLiteral("G"), QStringLiteral("B"),
                              QStringLiteral("A")};
    const QString names[] = {QStringLiteral("red"), QStringLiteral("green"), QStringLiteral("blue"),
                             QStringLiteral("alpha")};
    for (int i = 0; i < 4; ++i) {
        GVColorPickerColorSlider *s = nullptr;
        QLineEdit *f = nullptr;
        QLabel *l = nullptr;
        row(rows, labels[i], s, f, &l);
        s->setObjectName(names[i] + QStringLiteral("Slider"));
        // The first letter of the name gives rColorField, gColorField and so on, in line with
        // vColorField below.
        f->setObjectName(names[i].left(1) + QStringLiteral("ColorField"));
        *sliders[i] = s;
        *fields[i] = f;
        if (i == 3) alphaLabel_ = l;
    }
    column->addWidget(rgbaSlidersContainerView_);
    valueSliderContainerView_ = new QWidget;
    valueSliderContainerView_->setObjectName(QStringLiteral("valueSliderContainerView"));
    auto *valueRows = new QVBoxLayout(valueSliderContainerView_);
    valueRows->setContentsMargins(0, 0, 0, 0);
    {
        GVColorPickerColorSlider *s = nullptr;
        QLineEdit *f = nullptr;
        row(valueRows, QStringLiteral("V"), s, f, nullptr);
        s->setObjectName(QStringLiteral("valueSlider"));
        f->setObjectName(QStringLiteral("vColorField"));
        valueSlider_ = s;
        vColorField_ = f;
    }
    column->addWidget(valueSliderContainerView_);
    // Hidden until updateColorWheelStyle asks for it, which viewDidLoad does right away when the
    // stored style is the disc.
    valueSliderContainerView_->hide();

    // The swatches.
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("swatchScrollView"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setMinimumHeight(28);
    collectionView_ = new GVColorPickerCollectionView(this);
    collectionView_->setObjectName(QStringLiteral("collectionView"));
    // The scroll area takes ownership of the grid, which was made without a parent.
    scroll->setWidget(collectionView_);
    column->addWidget(scroll, 2);

    resizeWidget_ = new GVColorPickerResizeWidget(root);
    resizeWidget_->setResizeDelegate(this);

    // The options menu.
    configOptionsMenu_ = new QMenu(root);
    // The tags carry meaning: a range tag is the input mode stored in the defaults, a size tag
    // goes to sizeForTag and a copy tag to textForCopyTag.
    QMenu *ranges = configOptionsMenu_->addMenu(tr("Number Range"));
    taggedAction(ranges, tr("0 – 255"), QStringLiteral("range"), 0)->setCheckable(true);
    taggedAction(ranges, tr("Percent"), QStringLiteral("range"), 1)->setCheckable(true);
    taggedAction(ranges, tr("0.0 – 1.0"), QStringLiteral("range"), 2)->setCheckable(true);
    QMenu *sizes = configOptionsMenu_->addMenu(tr("Size"));
    taggedAction(sizes, tr("Small"), QStringLiteral("size"), 0)->setCheckable(true);
    taggedAction(sizes, tr("Medium"), QStringLiteral("size"), 1)->setCheckable(true);
    taggedAction(sizes, tr("Large"), QStringLiteral("size"), 2)->setCheckable(true);
    QMenu *copies = configOptionsMenu_->addMenu(tr("Copy"));
    taggedAction(copies, tr("CSS rgba()"), QStringLiteral("copy"), 1);
    taggedAction(copies, tr("Color Initializer"), QStringLiteral("copy"), 2);
    taggedAction(copies, tr("Color Message"), QStringLiteral("copy"), 3);
    taggedAction(copies, tr("Hexadecimal"), QStringLiteral("copy"), 4);
    configOptionsMenu_->addSeparator();
    taggedAction(configOptionsMenu_, tr("Color Profile…"), QStringLiteral("profile"), 0);
    connect(configOptionsMenu_, &QMenu::aboutToShow, this, [this] { validateMenu(); });
    // One connection serves the submenus too, since their actions are also reported by the menu
    // that contains them.
    connect(configOptionsMenu_, &QMenu::triggered, this, [this](QAction *action) {
        const QString kind = action->property("gvKind").toString();
        const int tag = action->data().toInt();
        if (kind == QLatin1String("range"))
            toggleUsePercentagesAction(action);
        else if (kind == QLatin1String("size"))
            changeSizeAction(tag);
        else if (kind == QLatin1String("copy"))
            copyColorAction(tag);
        else if (kind == QLatin1String("profile"))
            bringUpColorProfilePicker();
    });
}

void GVColorPickerController::layoutPickerViews() {
    QWidget *container = huePicker_ ? huePicker_->parentWidget() : nullptr;
    if (!container) return;
    const int side = std::min(container->width(), container->height());
    // The hue view is the largest centred square. A container of 300 by 260 gives a side of 260 at
    // x = 20, y = 0.
    huePicker_->setGeometry((container->width() - side) / 2, (container->height() - side) / 2, side, side);
    sizeDidChange();
}

void GVColorPickerController::viewDidLoad() {
    // 1. The hue view, its segments and the wheel style.
    huePicker_->setColorProfile(cs_);
    huePicker_->selectHueFromColor(c_);
    // A negative stored number becomes 0 before the cast, which would otherwise turn it into a
    // huge count.
    segmentCount_ = unsigned(std::max<qint64>(0, defaults().integerForKey(kSegmentKey)));
    huePicker_->setVisibleSegments(segmentCount_);
    useHSColorWheel_ = defaults().boolForKey(kHueModeKey);
    // Not animated, since the picker is opening and should appear with the row already in place or
    // absent.
    updateColorWheelStyle(false);
    updateHueButtons();
    // 2. The square view.
    svPicker_->setPickrMode(GVColorPickerView::SaturationBrightnessBox);
    svPicker_->setColorProfile(cs_);
    svPicker_->selectHueFromColor(c_);
    // 3. and 4. Fields and sliders.
    // A field acts when the user edited it: leaving it (as when the picker closes) changes nothing.
    const auto whenEdited = [](QLineEdit *field, std::function<void()> act) {
        return [field, act = std::move(act)] {
            if (!field->isModified()) return;
            // Cleared before acting, so Return followed by the loss of focus applies the edit
            // once. Text set by code also counts as unmodified in a QLineEdit.
            field->setModified(false);
            act();
        };
    };
    for (QLineEdit *field :
         {rColorField_.data(), gColorField_.data(), bColorField_.data(), aColorField_.data()})
        connect(field, &QLineEdit::editingFinished, this,
                whenEdited(field, [this, field] { colorFieldDidChange(field); }));
    connect(vColorField_, &QLineEdit::editingFinished, this,
            whenEdited(vColorField_, [this] { valueFieldDidChange(); }));
    connect(hexColorField_, &QLineEdit::editingFinished, this,
            whenEdited(hexColorField_, [this] { hexFieldDidChange(); }));
    // The formatters must exist before the colour is unified below, because a field without one is
    // left without text.
    updateFieldFormatters();
    for (GVColorPickerColorSlider *slider :
         {redSlider_.data(), greenSlider_.data(), blueSlider_.data(), alphaSlider_.data()})
        connect(slider, &GVColorPickerColorSlider::userChangedValue, this,
                [this, slider] { colorSliderDidChange(slider); });
    connect(valueSlider_, &GVColorPickerColorSlider::userChangedValue, this,
            [this] { valueSliderDidChange(); });
    // 5. Fixed tracks and handle colours.
    alphaSlider_->setStartColor(cg::Color::gray(0, 0), cg::Color::gray(0, 1), 1);
    // Later colour changes move only this slider's value, so its track from black to white is set
    // just here. The alpha track is replaced with every colour.
    valueSlider_->setStartColor(cg::Color::gray(0, 1), cg::Color::gray(1, 1), 1);
    redSlider_->setHandleColor(cg::Color::rgb(1, 0.7, 0.7));
    greenSlider_->setHandleColor(cg::Color::rgb(0.7, 1, 0.7));
    blueSlider_->setHandleColor(cg::Color::rgb(0.7, 0.7, 1));
    // 6. Buttons.
    connect(segmentsButton_, &QToolButton::clicked, this, [this] { toggleSegmentsAction(); });
    connect(colorWheelTypeButton_, &QToolButton::clicked, this, [this] { toggleColorWheelStyleAction(); });
    connect(eyedropperButton_, &QToolButton::clicked, this, [this] { selectColor(); });
    connect(optionsButton_, &QToolButton::clicked, this, [this] {
        configOptionsMenu_->popup(optionsButton_->mapToGlobal(QPoint(0, optionsButton_->height())));
    });
    if (resizeWidget_) resizeWidget_->setPopover(popover_);
    // 7. The colour everywhere, then the swatches.
    unifyWidgetsWithColor(c_, nullptr);
    setupCollectionView();
    // 8. The size.
    const QVariant stored = defaults().objectForKey(kSizeKey);
    // Without a stored size the medium one is used. The call also places the picker views and
    // writes the size back.
    changeSizeAction(stored.isValid() ? int(stored.toLongLong()) : 1);
    // 9. Depth and drawing surfaces.
    for (GVColorPickerView *v : {huePicker_.data(), svPicker_.data()}) {
        v->setBitsPerComponent(bpc_);
        v->setupGLMTKView();
    }
}

// ---- Unification ----

std::vector<double> GVColorPickerController::componentsOf(const cg::Color &color) const {
    const cg::Color c = convertedColor(color, cs_);
    // Opaque black stands in for a colour that cannot be converted, so callers can index all four
    // components.
    if (!c.isValid()) return {0, 0, 0, 1};
    return c.components();
}

double GVColorPickerController::fieldScale() const {
    // The factor between a component and its field: 0.5 reads as 127.5 before rounding, as 50, or
    // as 0.5. It has to match the maxima set in updateFieldFormatters, as the fields divide by it
    // when read.
    switch (colorPickerInputMode()) {
    case 1:
        return 100;
    case 2:
        return 1;
    default:
        return 255;
    }
}

void GVColorPickerController::unifyWidgetsWithColor(const cg::Color &input, QObject *sender) {
    // Setting texts and values below does not set off the edit handlers again: field texts set by
    // code do not count as edits, and setDoubleValue emits no user change. This is why updating
    // the widgets from one of their own handlers does not loop. An unusable colour leaves all
    // widgets alone and runs no action.
    const cg::Color color = convertedColor(input, cs_);
    if (!color.isValid()) return;
    const auto &k = color.components();
    const double r = k[0], g = k[1], b = k[2], a = k[3];
    double brightness = 0;
    klGetHueSaturationBrightnessAlpha(color, nullptr, nullptr, &brightness, nullptr);
    const double scale = fieldScale();
    const auto show = [&](QLineEdit *field, double v, size_t formatter) {
        // Index 4 is the brightness field, which has a formatter of its own after the four
        // channels.
        if (!field || formatter >= formatters_.size()) return;
        field->setText(formatters_[formatter]->stringForObjectValue(double(float(v * scale))));
    };
    show(rColorField_, r, 0);
    show(gColorField_, g, 1);
    show(bColorField_, b, 2);
    show(aColorField_, a, 3);
    show(vColorField_, brightness, 4);
    // Alpha digits are added to the text only when the colour is not opaque within the tolerance.
    if (hexColorField_)
        hexColorField_->setText(QStringLiteral("#") +
                                hexValueUsingProfile(color, cs_, std::abs(a - 1) > kFloatEpsilon));
    const auto rgb = [&](double rr, double gg, double bb, double aa = 1) {
        return klColorWithColorSpace(cs_, rr, gg, bb, aa);
    };
    // Each track varies its own channel and holds the other two at the current colour. For (0.2,
    // 0.4, 0.6) the red track runs from (0, 0.4, 0.6) to (1, 0.4, 0.6) with the handle at 0.2, so
    // one change redraws the other tracks as well.
    if (redSlider_) redSlider_->setStartColor(rgb(0, g, b), rgb(1, g, b), r);
    if (greenSlider_) greenSlider_->setStartColor(rgb(r, 0, b), rgb(r, 1, b), g);
    if (blueSlider_) blueSlider_->setStartColor(rgb(r, g, 0), rgb(r, g, 1), b);
    if (alphaSlider_) alphaSlider_->setStartColor(rgb(r, g, b, 0), rgb(r, g, b, 1), a);
    if (valueSlider_) valueSlider_->setDoubleValue(brightness);
    // Black and white have no hue: the square keeps the one the hue view shows.
    const auto near = [](double v, double t) { return std::abs(v - t) <= 1e-6; };
    const bool hueless = (near(r, 0) && near(g, 0) && near(b, 0)) || (near(r, 1) && near(g, 1) && near(b, 1));
    // Has to be settled before the hue view gets the new colour further down, which could replace
    // the very hue to be kept. If that view has no valid colour at all, the new colour is used
    // after all.
    cg::Color hueSource = color;
    if (hueless && huePicker_) {
        hueSource =
            huePicker_->currentColor().isValid() ? huePicker_->currentColor() : huePicker_->startColor();
        if (!hueSource.isValid()) hueSource = color;
    }
    // A view that sent the change is skipped, so that rounding in the conversion does not move its
    // marker under the pointer.
    if (huePicker_ && sender != huePicker_) huePicker_->selectHueFromColor(color);
    if (svPicker_ && sender != svPicker_) {
        // Hue and the other two parts may come from different colours: for black the square keeps
        // the old hue while its marker goes to black.
        svPicker_->selectHueFromColor(hueSource);
        svPicker_->selectSaturationAndBrightnessFromColor(color);
    }
    if (ddColorWell_) ddColorWell_->setColor(color);
    callAction(color);
}

void GVColorPickerController::callAction(const cg::Color &color) {
    if (!colorChangeAction_) return;
    // The action reads from the context whether the colour applies to text, which is so for a
    // picker opened from a duo well. The push and the pop below must stay paired around the call.
    GVActionContext::push()->setShouldApplyColorChangeToText(invokedFromDuoWell_);
    // A copy: the action may replace itself.
    const ColorChangeAction action = colorChangeAction_;
    action(this, color);
    GVActionContext::pop();
}

// ---- Picker views ----

void GVColorPickerController::colorPickerDidChangeColor(GVColorPickerView *view, const cg::Color &picked) {
    if (!colorChangeAction_) return;
    cg::Color color = picked;
    // On the ring a pick settles only the hue. The square takes it over, and the colour is then
    // read from the square with its own saturation and brightness and the slider's alpha. On the
    // disc or in the square the picked colour is used as it comes.
    if (view == huePicker_ && huePicker_->pickrMode() == GVColorPickerView::HueRing) {
        svPicker_->selectHueFromColor(picked);
        color = calculatedColor();
    }
    if (!color.isValid()) return;
    GVActionContext::push()->setShouldApplyColorChangeToText(invokedFromDuoWell_);
    const ColorChangeAction action = colorChangeAction_;
    action(this, color);
    unifyWidgetsWithColor(color, view);
    GVActionContext::pop();
}

bool GVColorPickerController::colorPickerDidDoubleClickWithEvent(GVColorPickerView *, QMouseEvent *) {
    // Goes through performClose, so popoverShouldClose can still keep the picker open during
    // sampling.
    if (popover_) popover_->performClose();
    return true;
}

bool GVColorPickerController::colorSwatchViewDidDoubleClick() {
    if (popover_) popover_->performClose();
    return true;
}

// ---- Fields and sliders ----

double GVColorPickerController::fieldValue(QLineEdit *field) const {
    // The index selects the formatter made in updateFieldFormatters; a field that is none of the
    // four channels counts as the value field.
    const int index = field == rColorField_   ? 0
                      : field == gColorField_ ? 1
                      : field == bColorField_ ? 2
                      : field == aColorField_ ? 3
                                              : 4;
    QVariant value;
    QString error;
    if (size_t(index) < formatters_.size() &&
        formatters_[size_t(index)]->getObjectValue(&value, field->text(), &error))
        return value.toDouble();
    bool ok = false;
    // Second attempt for text the formatter refused: a percent sign is dropped, the number is read
    // with a decimal point and limited to the field's range. Text that is no number at all gives
    // 0.
    const double v = QLocale::c().toDouble(field->text().remove(QLatin1Char('%')).trimmed(), &ok);
    return ok ? std::clamp(v, 0.0, fieldScale()) : 0;
}

void GVColorPickerController::hexFieldDidChange() {
    QString text = hexColorField_->text().trimmed();
    while (text.startsWith(QLatin1Char('#')))
        text.remove(0, 1);
    // Names are tried before digits. The replacement passes the same digit test, so it has to come
    // without a number sign.
    const QString named = hexColorForCSSName(text);
    if (!named.isEmpty()) text = named;
    // Only hexadecimal digits make a colour: a typo must not become some other colour.
    const bool digitsOnly = !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar ch) {
        return (ch >= u'0' && ch <= u'9') || (ch >= u'a' && ch <= u'f') || (ch >= u'A' && ch <= u'F');
    });
    const cg::Color color = digitsOnly ? klColorWithHex(text, cs_) : cg::Color();
    if (!color.isValid()) {
        // Neither a name nor hexadecimal: the colour stays as it was and shows again.
        const cg::Color current = calculatedColor();
        const cg::Color shown = convertedColor(current, cs_);
        if (shown.isValid())
            hexColorField_->setText(
                QStringLiteral("#") +
                hexValueUsingProfile(shown, cs_, std::abs(shown.alpha() - 1) > kFloatEpsilon));
        // Only the text is restored; no widget changes and the colour action does not run.
        return;
    }
    unifyWidgetsWithColor(color, hexColorField_);
}

void GVColorPickerController::colorFieldDidChange(QObject *sender) {
    std::vector<double> k =
        componentsOf(svPicker_->currentColor().isValid() ? svPicker_->currentColor() : c_);
    // The alpha slider is the authority on alpha, so the square's own alpha is overwritten before
    // one component is replaced by the field.
    if (alphaSlider_ && k.size() == 4) k[3] = alphaSlider_->doubleValue();
    auto *field = qobject_cast<QLineEdit *>(sender);
    // Brings the number back to 0 to 1: 50 typed in percent mode becomes 0.5, and the other three
    // components stay as they were.
    const double v = field ? fieldValue(field) / fieldScale() : 0;
    if (sender == rColorField_)
        k[0] = v;
    else if (sender == gColorField_)
        k[1] = v;
    else if (sender == bColorField_)
        k[2] = v;
    else if (sender == aColorField_)
        k[3] = v;
    unifyWidgetsWithColor(klColorWithColorSpace(cs_, k[0], k[1], k[2], k[3]), sender);
}

void GVColorPickerController::valueFieldDidChange() {
    // The hue view supplies hue and saturation and recomputes its colour for the new value, so the
    // value must be set before currentColor is read.
    huePicker_->setValue(fieldValue(vColorField_) / fieldScale());
    const double alpha = alphaSlider_ ? alphaSlider_->doubleValue() : 1;
    unifyWidgetsWithColor(huePicker_->currentColor().withAlpha(alpha), vColorField_);
}

void GVColorPickerController::valueSliderDidChange() {
    huePicker_->setValue(valueSlider_->doubleValue());
    const double alpha = alphaSlider_ ? alphaSlider_->doubleValue() : 1;
    // The alpha is put back from its slider, as the value change concerns only the three colour
    // channels.
    unifyWidgetsWithColor(huePicker_->currentColor().withAlpha(alpha), valueSlider_);
}

void GVColorPickerController::colorSliderDidChange(QObject *sender) {
    // Starts from the present colour and replaces one component. A null sender replaces none,
    // which toggleUsePercentagesAction uses to write all fields again in a new number range.
    std::vector<double> k = componentsOf(calculatedColor());
    auto *slider = qobject_cast<GVColorPickerColorSlider *>(sender);
    const double v = slider ? slider->doubleValue() : 0;
    // The test for null matters: a null sender would otherwise equal a slider pointer that is
    // itself null and set that channel to 0.
    if (sender && sender == redSlider_)
        k[0] = v;
    else if (sender && sender == greenSlider_)
        k[1] = v;
    else if (sender && sender == blueSlider_)
        k[2] = v;
    else if (sender && sender == alphaSlider_)
        k[3] = v;
    unifyWidgetsWithColor(klColorWithColorSpace(cs_, k[0], k[1], k[2], k[3]), sender);
}

void GVColorPickerController::updateFieldFormatters() {
    const unsigned mode = colorPickerInputMode();
    formatters_.clear();
    // Five formatters in the order red, green, blue, alpha, value, all with the same range. They
    // are made anew on each mode change.
    for (int i = 0; i < 5; ++i) {
        auto f = std::make_shared<KLFloatFormatter>();
        if (mode == 1) {
            f->setMinimum(0);
            f->setMaximum(100);
            f->numberOfDecimalPlaces = 0;
            f->shouldTrimZeros = true;
            f->shouldShowPercentSymbol = true;
        } else if (mode == 2) {
            f->setMinimum(0.0);
            f->setMaximum(1.0);
            f->numberOfDecimalPlaces = 3;
            f->shouldTrimZeros = false;
        } else {
            f->setMinimum(0);
            f->setMaximum(255);
            f->numberOfDecimalPlaces = 0;
            f->shouldTrimZeros = true;
        }
        formatters_.push_back(f);
    }
}

void GVColorPickerController::toggleUsePercentagesAction(QObject *sender) {
    auto *item = qobject_cast<QAction *>(sender);
    if (!item) {
        QApplication::beep();
        GVLog(QStringLiteral("%1:%2").arg(QLatin1String(Q_FUNC_INFO)).arg(__LINE__));
        return;
    }
    // Stored first, because updateFieldFormatters and fieldScale both read the mode from the
    // defaults. The last call then shows the unchanged colour in the new range.
    defaults().setInteger(item->data().toInt(), kInputModeKey);
    updateFieldFormatters();
    colorSliderDidChange(nullptr);
}

// ---- Hue segments and wheel style ----

void GVColorPickerController::toggleSegmentsAction() {
    // Cycles through 0, 18, 36 and 72. At 72 no candidate is larger, so next stays 0 and the
    // segments are switched off.
    unsigned next = 0;
    for (int candidate : kSegmentCandidates)
        if (unsigned(candidate) > segmentCount_) {
            next = unsigned(candidate);
            break;
        }
    segmentCount_ = next;
    huePicker_->setVisibleSegments(segmentCount_);
    defaults().setInteger(segmentCount_, kSegmentKey);
    updateHueButtons();
}

void GVColorPickerController::updateHueButtons() {
    // The image is named after the count the next click will give, not the present one: with 18
    // segments it is the one for 36, with 72 the one for 0. The search must match
    // toggleSegmentsAction.
    int next = 0;
    for (int candidate : kSegmentCandidates)
        if (unsigned(candidate) > segmentCount_) {
            next = candidate;
            break;
        }
    segmentsImageName_ = QStringLiteral("color_hue_segment_%1").arg(next);
    setButtonImage(segmentsButton_, segmentsImageName_);
}

void GVColorPickerController::toggleColorWheelStyleAction() {
    useHSColorWheel_ = !useHSColorWheel_;
    // Reads the flag just flipped, so the order of these two lines matters.
    updateColorWheelStyle(true);
    defaults().setBool(useHSColorWheel_, kHueModeKey);
}

void GVColorPickerController::updateColorWheelStyle(bool animate) {
    // The disc takes over hue and saturation, which leaves brightness to the value row. With the
    // ring, the square covers saturation and brightness and the row is not needed.
    if (useHSColorWheel_) {
        svPicker_->hide();
        huePicker_->setPickrMode(GVColorPickerView::HueSaturationDisc);
        addValueSlider(animate);
        wheelImageName_ = QStringLiteral("color_wheel_box");
    } else {
        svPicker_->show();
        huePicker_->setPickrMode(GVColorPickerView::HueRing);
        removeValueSlider(animate);
        wheelImageName_ = QStringLiteral("color_wheel");
    }
    setButtonImage(colorWheelTypeButton_, wheelImageName_);
}

void GVColorPickerController::addValueSlider(bool animate) {
    QWidget *row = valueSliderContainerView_;
    if (!row) return;
    // Already there (and not on its way out): nothing to do.
    if (row->isVisibleTo(view()) && !valueRowAnimation_) return;
    if (!animate) {
        if (QAbstractAnimation *running = valueRowAnimation_) {
            valueRowAnimation_ = nullptr;
            running->stop();
            running->deleteLater();
        }
        // An interrupted slide can leave the row squeezed and half transparent, so limit and
        // opacity are both put back before it shows.
        row->setMaximumHeight(QWIDGETSIZE_MAX);
        if (valueRowOpacity_) {
            valueRowOpacity_->setOpacity(1);
            valueRowOpacity_->setEnabled(false);
        }
        row->show();
        return;
    }
    animateValueRow(true);
}

void GVColorPickerController::removeValueSlider(bool animate) {
    QWidget *row = valueSliderContainerView_;
    // Asks whether the row would show if the root did, so the answer is right even before the
    // picker is on screen.
    if (!row || !row->isVisibleTo(view())) return;
    if (!animate) {
        if (QAbstractAnimation *running = valueRowAnimation_) {
            valueRowAnimation_ = nullptr;
            running->stop();
            running->deleteLater();
        }
        row->hide();
        // Lifts a height limit left by a stopped slide, so the hidden row is not squeezed when it
        // is shown again.
        row->setMaximumHeight(QWIDGETSIZE_MAX);
        return;
    }
    animateValueRow(false);
}

void GVColorPickerController::animateValueRow(bool in) {
    QWidget *row = valueSliderContainerView_;
    if (!valueRowOpacity_) {
        // Made once and kept for later slides; the row owns it.
        valueRowOpacity_ = new QGraphicsOpacityEffect(row);
        valueRowOpacity_->setOpacity(1);
        row->setGraphicsEffect(valueRowOpacity_);
    }
    // A change of direction mid-way starts from where the row is now.
    double fromOpacity = valueRowOpacity_->opacity();
    int fromHeight = row->height();
    if (valueRowAnimation_) {
        QAbstractAnimation *running = valueRowAnimation_;
        valueRowAnimation_ = nullptr;
        running->stop();
        running->deleteLater();
    } else if (in) {
        // A row coming in from hidden starts at nothing, whatever height and opacity it had when
        // last shown.
        fromOpacity = 0;
        fromHeight = 0;
    }
    // The full height comes from the layout's hint, because the row's present height may be cut
    // short by a slide.
    const int fullHeight =
        std::max(1, row->layout() ? row->layout()->sizeHint().height() : row->sizeHint().height());
    // Limit and opacity are set before the row is shown, otherwise it could flash at full size for
    // a moment.
    row->setMaximumHeight(fromHeight);
    valueRowOpacity_->setOpacity(fromOpacity);
    valueRowOpacity_->setEnabled(true);
    row->show();
    auto *group = new QParallelAnimationGroup(this);
    auto *fade = new QPropertyAnimation(valueRowOpacity_, "opacity", group);
    fade->setDuration(ValueRowFadeMilliseconds);
    fade->setStartValue(fromOpacity);
    fade->setEndValue(in ? 1.0 : 0.0);
    auto *grow = new QPropertyAnimation(row, "maximumHeight", group);
    grow->setDuration(ValueRowFadeMilliseconds);
    grow->setEasingCurve(QEasingCurve::InOutQuad);
    grow->setStartValue(fromHeight);
    grow->setEndValue(in ? fullHeight : 0);
    group->addAnimation(fade);
    group->addAnimation(grow);
    valueRowAnimation_ = group;
    QPointer<QWidget> guardedRow(row);
    connect(group, &QAbstractAnimation::finished, this, [this, group, guardedRow, in] {
        // Reversing the slide installs another group, which this one must not clear from the
        // member when it ends.
        if (valueRowAnimation_ == group) valueRowAnimation_ = nullptr;
        group->deleteLater();
        if (!guardedRow) return;
        // The limit was only needed for the slide; without lifting it the row could not grow with
        // its content later.
        guardedRow->setMaximumHeight(QWIDGETSIZE_MAX);
        if (!in) guardedRow->hide();
        // At full opacity the row draws directly again (the effect draws through a picture).
        if (in && valueRowOpacity_) valueRowOpacity_->setEnabled(false);
    });
    group->start();
}

// ---- Sizes ----

QSize GVColorPickerController::sizeForTag(int tag) {
    // Gives 240 by 420, 320 by 560 and 400 by 700. Any tag other than 0 and 2 counts as medium, so
    // an odd stored number still yields a usable size.
    const double scale = tag == 0 ? 0.75 : tag == 2 ? 1.25 : 1.0;
    return {int(std::floor(320 * scale)), int(std::floor(560 * scale))};
}

void GVColorPickerController::changeSizeAction(int tag) {
    const QSize size = sizeForTag(tag);
    if (popover_) {
        // The popover's own setting is saved and put back, as this also runs during opening, when
        // animation is off on purpose.
        const bool animates = popover_->animates();
        popover_->setAnimates(false);
        popover_->setContentSize(size);
        popover_->setAnimates(animates);
    } else {
        view()->setFixedSize(size);
    }
    view()->setFixedSize(size);
    huePicker_->setControllerSize(tag);
    svPicker_->setControllerSize(tag);
    // Makes the layout take effect now, so layoutPickerViews measures the container at its new
    // size and not the old one.
    if (QLayout *layout = view()->layout()) layout->activate();
    layoutPickerViews();
    defaults().setInteger(tag, kSizeKey);
}

void GVColorPickerController::sizeDidChange() {
    if (!huePicker_ || !svPicker_) return;
    const QRect hue = huePicker_->geometry();
    // The square has half the side of the hue view and the same centre: at 300 it is 150 wide and
    // starts 75 in from the left and the top.
    const int side = int(std::floor(std::min(hue.width(), hue.height()) * 0.5));
    svPicker_->setGeometry(hue.x() + (hue.width() - side) / 2, hue.y() + (hue.height() - side) / 2, side,
                           side);
    svPicker_->raise();
    huePicker_->viewDidChangeBackingProperties();
    svPicker_->viewDidChangeBackingProperties();
}

void GVColorPickerController::fsdebug() {
    if (!popover_) return;
    const QSizeF size = popover_->contentSize();
    const QSize minimum = minimumContentSize();
    // Takes 100 off the width and 40 off the height, stopping at the minimum content size.
    popover_->setContentSize(QSizeF(std::max<double>(minimum.width(), size.width() - 100),
                                    std::max<double>(minimum.height(), size.height() - 40)));
    sizeDidChange();
}

void GVColorPickerController::validateMenu() {
    if (!configOptionsMenu_) return;
    // A std::function, because the visitor calls itself for each submenu. Actions of kind copy
    // match no branch and stay as they are.
    const std::function<void(QMenu *)> visit = [&](QMenu *menu) {
        for (QAction *action : menu->actions()) {
            if (action->menu()) {
                visit(action->menu());
                continue;
            }
            const QString kind = action->property("gvKind").toString();
            const int tag = action->data().toInt();
            if (kind == QLatin1String("range"))
                action->setChecked(unsigned(tag) == colorPickerInputMode());
            else if (kind == QLatin1String("size"))
                action->setChecked(huePicker_ && tag == huePicker_->controllerSize());
            else if (kind == QLatin1String("profile")) {
                GVColorPickerHooks &hooks = GVColorPickerHooks::shared();
                // The profile entry can be used only when the hook is installed, the opening view
                // still exists and the hook reports a document for it.
                action->setEnabled(hooks.hasDocument && openingView_ && hooks.hasDocument(openingView_));
                const QString name = cs_ ? GVNameForColorSpace(cs_) : QString();
                action->setText(QStringLiteral("  %1").arg(name.isEmpty() ? tr("Unknown") : name));
            }
        }
    };
    visit(configOptionsMenu_);
}

// ---- Copy, profile, eyedropper ----

QString GVColorPickerController::textForCopyTag(int tag) const {
    const cg::Color color = calculatedColor();
    if (!color.isValid() || color.numberOfComponents() != 4) return {};
    const auto &k = color.components();
    const double r = k[0], g = k[1], b = k[2], a = k[3];
    // Prints six decimals, so 0.5 becomes 0.500000.
    const auto f = [](double v) { return QString::asprintf("%f", v); };
    switch (tag) {
    case 1:
        // Channels are rounded to whole numbers and alpha stays a fraction. A half goes to the
        // even neighbour in the default rounding mode: 0.5 * 255 = 127.5 gives 128.
        return QString::asprintf("rgba(%d, %d, %d, %f)", int(std::nearbyint(r * 255)),
                                 int(std::nearbyint(g * 255)), int(std::nearbyint(b * 255)), a);
    case 2:
        return QStringLiteral("NSColor(red: %1, green: %2, blue: %3, alpha: %4)").arg(f(r), f(g), f(b), f(a));
    case 3:
        // Three equal channels are written in the shorter white form, with red standing for all of
        // them.
        if (std::abs(r - g) <= kFloatEpsilon && std::abs(g - b) <= kFloatEpsilon)
            return QStringLiteral("[NSColor colorWithWhite:%1 alpha:%2]").arg(f(r), f(a));
        return QStringLiteral("[NSColor colorWithRed:%1 green:%2 blue:%3 alpha:%4]")
            .arg(f(r), f(g), f(b), f(a));
    case 4:
        return QStringLiteral("#") + hexValueUsingProfile(color, cs_, a < 1);
    default:
        return {};
    }
}

void GVColorPickerController::copyColorAction(int tag) {
    const QString text = textForCopyTag(tag);
    // An unknown tag or an invalid colour gives no text, and the clipboard then keeps what it had.
    if (text.isEmpty()) return;
    auto *data = new QMimeData;
    data->setData(QStringLiteral("text/plain;charset=utf-8"), text.toUtf8());
    data->setText(text);
    // The clipboard takes ownership of the data.
    QApplication::clipboard()->setMimeData(data);
}

void GVColorPickerController::bringUpColorProfilePicker() {
    GVColorPickerHooks &hooks = GVColorPickerHooks::shared();
    if (hooks.showColorProfileSheet && openingView_) hooks.showColorProfileSheet(openingView_);
}

void GVColorPickerController::selectColor() {
    GVColorPickerHooks &hooks = GVColorPickerHooks::shared();
    if (!hooks.selectColor || !openingView_) return;
    // The clicks that sample a colour must not close the picker: a transient popover would close at
    // the first one, so the picker detaches into its window first.
    if (popover_ && popoverCanDetatch_ && !popover_->isDetached()) {
        // The window it becomes leaves the keyboard where it is: the loupe ends when the focus
        // moves to another window, and the sampling clicks belong to the document window.
        if (QWidget *window = popover_->popupWindow()) window->setAttribute(Qt::WA_ShowWithoutActivating);
        // The attribute above is set before this call, since it has an effect only on a window
        // that is yet to be shown.
        popover_->detach();
    }
    hooks.selectColor(openingView_, this);
}

void GVColorPickerController::changeColor(const cg::Color &color) {
    const cg::Color converted = convertedColor(color, cs_);
    // No sender is named, so both picker views follow the sampled colour.
    if (converted.isValid()) unifyWidgetsWithColor(converted, nullptr);
    GVColorPickerHooks &hooks = GVColorPickerHooks::shared();
    // Runs even when the colour could not be converted, so the picker stops being the receiver
    // after a single delivery.
    if (hooks.resignColorReceiver && openingView_) hooks.resignColorReceiver(openingView_, this);
}

// ---- Popover ----

bool GVColorPickerController::popoverShouldClose() const {
    GVColorPickerHooks &hooks = GVColorPickerHooks::shared();
    // While the loupe samples, the picker refuses to close. With no hook installed nothing counts
    // as sampling and closing is allowed.
    return !(hooks.loupeIsSampling && hooks.loupeIsSampling());
}

void GVColorPickerController::popoverDidClose(ns::Popover *popover) {
    // A notice from another popover is ignored, as acting on it would delete a popover this
    // controller does not belong to.
    if (!popover || popover != popover_) return;
    // A closed picker changes nothing more (its fields lose the keyboard while it goes away), and
    // the popover, which holds the controller, goes once the closing has been handled.
    colorChangeAction_ = nullptr;
    // A colour the eyedropper samples after the picker closed goes to the tool palette's active well.
    GVColorPickerHooks &hooks = GVColorPickerHooks::shared();
    if (hooks.resignColorReceiver && openingView_) hooks.resignColorReceiver(openingView_, this);
    popover->deleteLater();
}
