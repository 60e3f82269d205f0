/*
 * Builds a tool palette with its tool buttons, colour wells, option area and layers area, and
 * keeps it in step with one document window. buildViews() makes the widgets, then awakeFromNib()
 * fills in the stored style, colours and tool and starts the observers. The selected tool lives in
 * the switcher; selectButtonWithCurrentTagAndLoadView() turns it into an option palette that
 * loadPaletteView() fades in. Tool colours pass through applyColor(), which reaches wells,
 * graphics and the other palettes. Documents and canvases are looked up through host_ when needed,
 * and jettison() saves the settings and cuts these ties before the controller goes.
 */
#include "window/GVToolPaletteController.h"

#include "graphics/GVShapeLayer.h"
#include "window/GVBlendModeMenus.h"
#include "window/GVLayerCommands.h"
#include "window/GVLayersListController.h"
#include "window/GVMViewController.h"

#include "canvas/GVCanvasAccessory.h"
#include "color/GVColorPickerController.h"
#include "color/GVColorWell.h"
#include "document/GVActionContext.h"
#include "document/GVDocument.h"
#include "foundation/GVColorSpace.h"
#include "foundation/GVComboSlider.h"
#include "foundation/GVLog.h"
#include "foundation/KLColorArchive.h"
#include "foundation/KLDispatch.h"
#include "foundation/KLEventAdditions.h"
#include "foundation/KLLocalizedString.h"
#include "graphics/GVMockGraphic.h"
#include "layers/GVGroupLayer.h"
#include "layers/GVLayer.h"
#include "ns/Clock.h"
#include "ns/ColorPanel.h"
#include "ns/Menu.h"
#include "ns/PopUpButton.h"
#include "ns/UserDefaults.h"
#include "ns/Window.h"
#include "window/GVPaletteViewController.h"
#include "window/GVShapePaletteViewController.h"
#include "window/GVToolPaletteButtonsView.h"
#include "window/GVToolSwitcherController.h"
#include "window/GVToolTags.h"
#include "window/GVWindowImages.h"

#include <QApplication>
#include <QClipboard>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QVBoxLayout>

const QString GVToolDidChangeNotification = QStringLiteral("GVToolDidChangeNotification");
const QString GVStrokeColorDidChangeNotification = QStringLiteral("GVStrokeColorDidChangeNotification");
const QString GVFillColorDidChangeNotification = QStringLiteral("GVFillColorDidChangeNotification");
const QString GVShapeSettingDidChangeNotification = QStringLiteral("GVShapeSettingDidChangeNotification");
const QString GVPaletteSynchronizedActionNotification =
    QStringLiteral("GVPaletteSynchronizedActionNotification");
const QString GVPaletteDetailViewDidChangeNotification =
    QStringLiteral("GVPaletteDetailViewDidChangeNotification");
const QString GVBrushAttributeDidChangeNotification = QStringLiteral("GVBrushAttributeDidChangeNotification");

namespace {

using Palette = GVToolPaletteController::Palette;
using namespace GVToolTag;

// YES from the start of a swap's cross-fade until its end; shared by every palette controller.
bool paletteViewLoadingPalette = false;

// The platform's default animation duration.
constexpr double SwapDuration = 0.25;

ns::UserDefaults &defaults() {
    return ns::UserDefaults::standardUserDefaults();
}

// Observers are matched by name, so these strings must be exactly the ones that documents and
// layers post.
const QString kLayerChange = QStringLiteral("GVLayerChangeNotification");
const QString kLayerCountChange = QStringLiteral("GVLayerCountChangeNotification");
const QString kActiveLayerChanged = QStringLiteral("GVDocumentActiveLayerChangedNotification");
const QString kLayerAttributeChange = QStringLiteral("GVLayerAttributeChangeNotification");
const QString kMetaDataChange = QStringLiteral("GVDocumentImageMetaDataDidChangeNotification");

// The blend modes of the pop-up, with separators (-1) between the families.
const std::vector<std::pair<const char *, int>> &blendModes() {
    // The number becomes the menu item's tag. blendModeChangeAction() writes it to the layer as it
    // stands, and updateLayerAttributes() finds the item by it: choosing "Multiply" sets mode 1,
    // and a layer in mode 1 selects "Multiply". The numbers must therefore stay the layers' own
    // mode values.
    static const std::vector<std::pair<const char *, int>> modes = {
        {"Normal", 0},        {nullptr, -1},      {"Darken", 4},      {"Multiply", 1},    {"Color Burn", 7},
        {"Linear Burn", 26},  {nullptr, -1},      {"Lighten", 5},     {"Screen", 2},      {"Color Dodge", 6},
        {"Linear Dodge", 27}, {nullptr, -1},      {"Overlay", 3},     {"Soft Light", 8},  {"Hard Light", 9},
        {"Hard Mix", 507},    {nullptr, -1},      {"Difference", 10}, {"Exclusion", 11},  {nullptr, -1},
        {"Hue", 12},          {"Saturation", 13}, {"Color", 14},      {"Luminosity", 15},
    };
    return modes;
}

QPushButton *imageButton(const QString &image, const QString &tip, QWidget *parent) {
    auto *button = new QPushButton(parent);
    button->setFlat(true);
    button->setIcon(QIcon(QPixmap::fromImage(GVWindowImageNamed(image, QSize(16, 16), 2))));
    button->setIconSize(QSize(16, 16));
    button->setToolTip(tip);
    button->setFixedSize(22, 22);
    // Clicked, never typed into: the keys stay with the canvas (the tools' letters among them).
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

// The flattened rows of the layers list: the layers top first, the contents of groups below their
// group.
void appendRows(const std::shared_ptr<GVGroupLayer> &group, std::vector<std::shared_ptr<GVLayer>> &rows) {
    // No base group, or a failed cast in the recursion below, simply adds no rows.
    if (!group) return;
    const auto &layers = group->layers();
    // Layers are stored bottom first, so the walk goes backwards. A base group holding A and,
    // above it, a group G with B and C gives the rows G, C, B, A.
    for (auto it = layers.rbegin(); it != layers.rend(); ++it) {
        rows.push_back(*it);
        if ((*it)->isGroup()) appendRows(std::dynamic_pointer_cast<GVGroupLayer>(*it), rows);
    }
}

QString frameText(const GVLayer &layer, double canvasHeight) {
    // A layer without a size of its own (a group) has an empty frame.
    const long width = std::max(0, layer.width()), height = std::max(0, layer.height());
    long y = layer.ydelta();
    // Measures from the bottom edge when the setting is on: in a canvas 100 high, a layer 30 high
    // at y 10 shows 100 - 30 - 10 = 60.
    if (defaults().boolForKey(QStringLiteral("flippedYAxisPenPosition")))
        y = long(canvasHeight - double(height) - layer.ydelta());
    return QStringLiteral("%1,%2 %3 × %4").arg(layer.xdelta()).arg(y).arg(width).arg(height);
}

QString byteCountText(quint64 bytes) {
    // 1024-based, one decimal, as the platform's file-size style.
    const char *units[] = {"bytes", "KB", "MB", "GB", "TB"};
    double value = double(bytes);
    int unit = 0;
    // 1536 becomes 1.5 and "KB"; below 1024 the exact count of bytes is shown. The division stops
    // at TB, so larger amounts just show a bigger number of TB.
    while (value >= 1024 && unit < 4) {
        value /= 1024;
        ++unit;
    }
    if (unit == 0) return QStringLiteral("%1 bytes").arg(bytes);
    return QStringLiteral("%1 %2").arg(QLocale().toString(value, 'f', 1), QLatin1String(units[unit]));
}

} // namespace

// ---- Class ----

QString GVToolPaletteController::paletteClassName(Palette palette) {
    // The names are the keys under which palette classes are looked up, so they must match the
    // registered ones. Without a default case the compiler can warn when a palette is added to the
    // enumeration but not here.
    switch (palette) {
    case Palette::Selection:
        return QStringLiteral("GVSelectionPaletteViewController");
    case Palette::Crop:
        return QStringLiteral("GVCropPaletteViewController");
    case Palette::FloodFill:
        return QStringLiteral("GVFloodFillPaletteViewController");
    case Palette::Brush:
        return QStringLiteral("GVBrushPaletteViewController");
    case Palette::Pencil:
        return QStringLiteral("GVPencilPaletteViewController");
    case Palette::Gradient:
        return QStringLiteral("GVGradientPaletteViewController");
    case Palette::Erase:
        return QStringLiteral("GVErasePaletteViewController");
    case Palette::Touchup:
        return QStringLiteral("GVTouchupPaletteViewController");
    case Palette::RedEye:
        return QStringLiteral("GVRedEyePaletteViewController");
    case Palette::BlurSharpen:
        return QStringLiteral("GVBlurSharpenPaletteViewController");
    case Palette::Shape:
        return QStringLiteral("GVShapePaletteViewController");
    case Palette::Zoom:
        return QStringLiteral("GVZoomPaletteViewController");
    case Palette::Inpaint:
        return QStringLiteral("GVInpaintingPaletteViewController");
    }
    return {};
}

QString GVToolPaletteController::paletteTitle(Palette palette) {
    // These are the palettes' general titles. A palette that serves several tools gets the tool's
    // own title afterwards, such as "Smudge" on the touchup palette.
    switch (palette) {
    case Palette::Selection:
        return KLLocalizedString("Select");
    case Palette::Crop:
        return KLLocalizedString("Crop");
    case Palette::FloodFill:
        return KLLocalizedString("Flood Fill");
    case Palette::Brush:
        return KLLocalizedString("Paint");
    case Palette::Pencil:
        return KLLocalizedString("Pencil");
    case Palette::Gradient:
        return KLLocalizedString("Gradient");
    case Palette::Erase:
        return KLLocalizedString("Erase");
    case Palette::Touchup:
        return KLLocalizedString("Touchup");
    case Palette::RedEye:
        return KLLocalizedString("Red Eye");
    case Palette::BlurSharpen:
        return KLLocalizedString("Blur and Sharpen");
    case Palette::Shape:
        return KLLocalizedString("Text and Shapes");
    case Palette::Zoom:
        return KLLocalizedString("Magnify");
    case Palette::Inpaint:
        return KLLocalizedString("Repair");
    }
    return {};
}

// True while a swap runs in whichever palette, as the flag is shared; it does not say which
// controller is loading.
bool GVToolPaletteController::paletteViewIsLoading() {
    return paletteViewLoadingPalette;
}

namespace {

// Every tool palette controller, for paletteControllerForView.
std::vector<QPointer<GVToolPaletteController>> &allPaletteControllers() {
    // Guarded pointers, so a destroyed controller reads null in the list instead of dangling.
    static std::vector<QPointer<GVToolPaletteController>> list;
    return list;
}

} // namespace

GVToolPaletteController::GVToolPaletteController() {
    switcher_ = std::make_unique<GVToolSwitcherController>(this);
    auto &list = allPaletteControllers();
    // Entries of destroyed controllers are dropped whenever a new one is made, which keeps the
    // list from growing as windows come and go.
    std::erase_if(list, [](const QPointer<GVToolPaletteController> &p) { return p.isNull(); });
    list.emplace_back(this);
}

static QPointer<GVToolPaletteController> &samplingPalette() {
    // The palette that last asked for a colour with selectColor(), held so that it reads null once
    // that palette is gone.
    static QPointer<GVToolPaletteController> palette;
    return palette;
}

GVToolPaletteController *GVToolPaletteController::samplingPaletteController() {
    return samplingPalette();
}

// Finds the palette by the window its colour well is in, so it works for the floating windows as
// well as for a palette placed in a document window. Jettisoned controllers are passed over, as
// their wells may still be in a window.
GVToolPaletteController *GVToolPaletteController::paletteControllerForView(const QWidget *view) {
    const QWidget *window = view ? view->window() : nullptr;
    if (!window) return nullptr;
    for (const QPointer<GVToolPaletteController> &pc : allPaletteControllers())
        if (pc && !pc->isJettisoned() && pc->colorWell_ && pc->colorWell_->window() == window) return pc;
    return nullptr;
}

GVToolPaletteController *
GVToolPaletteController::paletteControllerForDocument(const std::shared_ptr<GVDocument> &document) {
    auto *controller = new GVToolPaletteController;
    // Set before the views load, because palette() hands this document to the option palettes it
    // makes. The reference is weak: the palette does not keep a document open.
    controller->inWindowDocument_ = document;
    return controller;
}

GVToolPaletteController::~GVToolPaletteController() {
    // The settings are saved and the option palettes told to stop while the members are still
    // intact; an earlier jettison() is not repeated.
    if (!jettisoned_) jettison();
    ns::NotificationCenter::defaultCenter().removeObserver(this);
    // The holder has no parent, so nothing else frees it. The views parked in it go with it; for a
    // window that was never loaded the pointer is null.
    delete offstage_.data();
}

std::shared_ptr<GVDocument> GVToolPaletteController::currentDocument() const {
    // The palette's own document comes before the host's; the floating palette has none of its own
    // and follows host_. A document that is closing counts as no document, so late updates do not
    // touch it.
    if (auto doc = inWindowDocument_.lock(); doc && !doc->isClosing()) return doc;
    if (host_)
        if (auto doc = host_->hostDocument(); doc && !doc->isClosing()) return doc;
    return nullptr;
}

GVPaletteCanvas *GVToolPaletteController::currentCanvas() const {
    return host_ ? host_->hostCanvas() : nullptr;
}

void GVToolPaletteController::wasPlacedInCanvasWindowWithController(GVPaletteWindowHost *host) {
    host_ = host;
    // The palette follows its window's key state.
    connect(qApp, &QApplication::focusChanged, this, [this] {
        // The connection lasts until the controller is destroyed, which may be some time after
        // jettison(), so a jettisoned controller has to ignore the focus changes.
        if (jettisoned_) return;
        updateKeyAppearance();
        if (toolButtonsView_) toolButtonsView_->update();
    });
    // From now on the views live in the document window; the palette's own window goes away.
    if (QWidget *w = isWindowLoaded() ? window() : nullptr) {
        // The controller lets go of the window before it is deleted. The containers must have been
        // moved to the document window by now, since widgets still inside the old window are
        // deleted with it.
        setWindow(nullptr);
        w->deleteLater();
    }
}

// ---- Views ----

QWidget *GVToolPaletteController::loadWindow() {
    auto *w = new QWidget;
    w->setObjectName(QStringLiteral("GVToolPaletteController"));
    paletteWindow_ = w;
    // Made before buildViews(), which already puts the information view into it. It has no parent
    // and is not shown; it keeps the option views alive while they are off screen.
    offstage_ = new QWidget;
    buildViews();
    return w;
}

// Creates the widgets and connects them, without reading the stored settings; that is left to
// awakeFromNib(). The two containers start in the palette's own window and can be moved to another
// window later, so code elsewhere should go by the containers and not by their window.
void GVToolPaletteController::buildViews() {
    QWidget *w = paletteWindow_;
    // The tool buttons and the colour controls.
    toolButtonsContainerView_ = new QWidget(w);
    toolButtonsContainerView_->setObjectName(QStringLiteral("toolButtonsContainerView"));
    auto *buttonsLayout = new QVBoxLayout(toolButtonsContainerView_);
    buttonsLayout->setContentsMargins(2, 4, 2, 4);
    buttonsLayout->setSpacing(4);
    toolButtonsView_ = new GVToolPaletteButtonsView(toolButtonsContainerView_);
    toolButtonsView_->setObjectName(QStringLiteral("toolButtonsView"));
    toolButtonsView_->setPaletteController(this);
    // 13 rows of 36 make 468. layoutToolButtonsPalette() sets the height again once the canvas
    // layout setting is read.
    toolButtonsView_->setFixedHeight(13 * 36);
    buttonsLayout->addWidget(toolButtonsView_);
    auto *colorRow = new QWidget(toolButtonsContainerView_);
    auto *colorLayout = new QGridLayout(colorRow);
    colorLayout->setContentsMargins(0, 0, 0, 0);
    colorLayout->setSpacing(2);
    colorWell_ = new GVDuoColorWell(colorRow);
    colorWell_->setObjectName(QStringLiteral("colorWell"));
    colorWell_->setFixedSize(38, 38);
    colorWell_->setDelegate(this);
    miniColorWellSwap_ = new GVMiniDuoColorSwap(colorRow);
    miniColorWellSwap_->setColorWell(colorWell_);
    miniColorWellSwap_->setDelegate(this);
    // The well and its small companion know each other from here on, and both report to this
    // controller as their delegate.
    colorWell_->setMiniSwap(miniColorWellSwap_);
    resetColorsButton_ =
        imageButton(QStringLiteral("resetcolors-yinyang"), KLLocalizedString("Reset Colors"), colorRow);
    connect(resetColorsButton_, &QPushButton::clicked, this, [this] { resetColors(resetColorsButton_); });
    eyedropperButton_ =
        imageButton(QStringLiteral("palette_eyedropper"), KLLocalizedString("Pick Color"), colorRow);
    connect(eyedropperButton_, &QPushButton::clicked, this, [this] { selectColor(eyedropperButton_); });
    // The well spans both rows of the first column; the swap control is beside it, with the reset
    // and eyedropper buttons in the row below.
    colorLayout->addWidget(colorWell_, 0, 0, 2, 1);
    colorLayout->addWidget(miniColorWellSwap_, 0, 1);
    colorLayout->addWidget(resetColorsButton_, 1, 1);
    colorLayout->addWidget(eyedropperButton_, 1, 2);
    buttonsLayout->addWidget(colorRow);
    buttonsLayout->addStretch();

    // The inspector: the option area above the layers area, in a horizontal split.
    backgroundContainerView_ = new QWidget(w);
    backgroundContainerView_->setObjectName(QStringLiteral("backgroundContainerView"));
    auto *backgroundLayout = new QVBoxLayout(backgroundContainerView_);
    backgroundLayout->setContentsMargins(0, 0, 0, 0);

    toolControlViewController_ = new ns::ViewController(this);
    auto *toolControl = new QWidget;
    auto *toolControlLayout = new QVBoxLayout(toolControl);
    toolControlLayout->setContentsMargins(6, 6, 6, 0);
    selectedToolTitleField_ = new QLabel(toolControl);
    selectedToolTitleField_->setObjectName(QStringLiteral("selectedToolTitleField"));
    QFont titleFont = selectedToolTitleField_->font();
    titleFont.setBold(true);
    selectedToolTitleField_->setFont(titleFont);
    toolControlLayout->addWidget(selectedToolTitleField_);
    toolInspectorContainerView_ = new QWidget(toolControl);
    toolInspectorContainerView_->setObjectName(QStringLiteral("toolInspectorContainerView"));
    // The container has no layout, so the controller watches its resizes and fits the shown view
    // to it in eventFilter().
    toolInspectorContainerView_->installEventFilter(this);
    toolControlLayout->addWidget(toolInspectorContainerView_, 1);
    toolControlViewController_->setView(toolControl);

    // The image information view with its prototypes and copy button.
    zilchView_ = new QWidget(offstage_);
    zilchView_->setObjectName(QStringLiteral("zilchView"));
    // The two prototype labels are patterns: addZilchLabel() copies their positions, sizes and
    // alignment for each row, and clearInfoView() spares them. Changing them here changes the
    // whole table.
    zilchProtoLabel_ = new QLabel(zilchView_);
    zilchProtoLabel_->setGeometry(4, 6, 96, 16);
    zilchProtoLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    zilchProtoValue_ = new QLabel(zilchView_);
    zilchProtoValue_->setGeometry(104, 6, 150, 16);
    zilchCopyButton_ = new QPushButton(KLLocalizedString("Copy"), zilchView_);
    zilchCopyButton_->setFixedSize(60, 20);
    connect(zilchCopyButton_, &QPushButton::clicked, this,
            [this] { copyZilchLabelsToCliboardAction(zilchCopyButton_); });

    layerListContainerViewController_ = new ns::ViewController(this);
    auto *layerArea = new QWidget;
    auto *layerLayout = new QVBoxLayout(layerArea);
    layerLayout->setContentsMargins(6, 4, 6, 4);
    layersLabel_ = new QLabel(KLLocalizedString("Layers"), layerArea);
    layerLayout->addWidget(layersLabel_);
    auto *attributes = new QHBoxLayout;
    auto *opacityLabel = new QLabel(KLLocalizedString("Opacity"), layerArea);
    opacitySlider_ = new QSlider(Qt::Horizontal, layerArea);
    // Whole percent, while a layer keeps its opacity from 0 to 1, so values are multiplied by 100
    // on the way here.
    opacitySlider_->setRange(0, 100);
    compositingModePopUpButton_ = new ns::PopUpButton(layerArea);
    compositingModePopUpButton_->setObjectName(QStringLiteral("compositingModePopUpButton"));
    for (const auto &[name, mode] : blendModes()) {
        if (!name) {
            compositingModePopUpButton_->popUpMenu()->addItem(ns::MenuItem::separatorItem());
            continue;
        }
        compositingModePopUpButton_->addItemWithTitle(KLLocalizedString(name))->setTag(mode);
    }
    // The first item, "Normal", is chosen before the action is connected below, so this selection
    // cannot reach a layer.
    compositingModePopUpButton_->selectItemAtIndex(0);
    connect(compositingModePopUpButton_, &ns::PopUpButton::activated, this,
            [this] { blendModeChangeAction(compositingModePopUpButton_); });
    // Hovering the menu's items previews their modes on the selected layers.
    new GVBlendModeMenuPreview(compositingModePopUpButton_, [self = QPointer<GVToolPaletteController>(this)] {
        return self ? self->currentDocument() : nullptr;
    });
    attributes->addWidget(opacityLabel);
    attributes->addWidget(opacitySlider_, 1);
    attributes->addWidget(compositingModePopUpButton_);
    layerLayout->addLayout(attributes);
    // The layers list itself comes with the layers list's controller; its container waits for it.
    toolsPaletteLayerListContainerView_ = new QWidget(layerArea);
    toolsPaletteLayerListContainerView_->setObjectName(QStringLiteral("toolsPaletteLayerListContainerView"));
    layerLayout->addWidget(toolsPaletteLayerListContainerView_, 1);
    // The result may be null. Later methods test it and then work from the document's own layers
    // instead.
    layersListController_ = GVLayersListPlugIntoContainer(toolsPaletteLayerListContainerView_, this);
    auto *layerButtons = new QHBoxLayout;
    QPushButton *addLayerButton =
        imageButton(QStringLiteral("add"),
                    KLLocalizedString("Add New Bitmap Layer\n⌥ Click Duplicate Selected Layer\n⌘ Click New "
                                      "Group Layer\n⌘⌥ Click New Shape Layer"),
                    layerArea);
    QPushButton *removeLayerButton =
        imageButton(QStringLiteral("remove"), KLLocalizedString("Delete Selected Layers"), layerArea);
    // The add and remove buttons and the opacity slider are driven by the layers list's
    // controller; this class does not connect them itself.
    GVLayersListConnectLayerButtons(layersListController_, addLayerButton, removeLayerButton);
    GVLayersListConnectOpacitySlider(layersListController_, opacitySlider_);
    layerButtons->addWidget(addLayerButton);
    layerButtons->addWidget(removeLayerButton);
    layerButtons->addWidget(imageButton(QStringLiteral("toolbar.palette_switcher.filters"),
                                        KLLocalizedString("Show Layer Filters"), layerArea));
    layerButtons->addStretch();
    layerLayout->addLayout(layerButtons);
    layerListContainerViewController_->setView(layerArea);

    splitViewController_ = new ns::SplitViewController(this);
    // Not vertical means that the two parts lie one above the other, with the tool options on top
    // as the first item.
    splitViewController_->setVertical(false);
    auto *toolItem = ns::SplitViewItem::splitViewItemWithViewController(toolControlViewController_);
    toolItem->setMinimumThickness(300);
    auto *layersItem = ns::SplitViewItem::splitViewItemWithViewController(layerListContainerViewController_);
    layersItem->setMinimumThickness(200);
    splitViewController_->addSplitViewItem(toolItem);
    splitViewController_->addSplitViewItem(layersItem);
    splitViewController_->setDividerStyle(ns::SplitViewController::ThinDivider);
    backgroundLayout->addWidget(splitViewController_->view());
    // The option area takes most of the height at first, so that the information rows show whole.
    splitViewController_->splitView()->setStretchFactor(0, 3);
    splitViewController_->splitView()->setStretchFactor(1, 1);
    // Heights for the start only; afterwards the stretch factors share out added height three to
    // one, and the minimum thicknesses of 300 and 200 still hold.
    splitViewController_->splitView()->setSizes({420, 200});
    // The information view waits hidden in the holder until a tool without options of its own,
    // such as Move, brings it in.
    zilchView_->hide();
}

// The order matters. The placeholder graphic must be registered before the colours are loaded, so
// that it receives them; the observers start after that; woken_ is set before the first tool is
// selected, since selecting the tool loads an option palette through the normal path.
void GVToolPaletteController::awakeFromNib() {
    // Option palettes made at once when lazy loading is off.
    if (!defaults().boolForKey(QStringLiteral("lazyLoadPalettes")))
        for (int i = 0; i < PaletteCount; ++i)
            palette(Palette(i));
    // The placeholder graphic: the style carrier of new shapes.
    auto placeholder = std::make_shared<GVMockGraphic>();
    // The graphic is not drawn anywhere from here, so its bounds stay empty; the values that
    // follow are the style used when nothing was stored.
    placeholder->setBounds(QRectF());
    placeholder->setDrawsStroke(true);
    placeholder->setStrokeWidth(2);
    placeholder->setPointCount(5);
    placeholder->setSideCount(8);
    placeholder->setHasStartArrow(false);
    placeholder->setArrowShapeStyle(1);
    const QVariant last = defaults().objectForKey(QStringLiteral("lastGraphicSettings"));
    // Stored settings replace the values above. Something other than a map under this key is
    // ignored.
    if (last.metaType().id() == QMetaType::QVariantMap)
        placeholder->loadPropertyListRepresentation(last.toMap(), nullptr, nullptr);
    const QVariant strokeWidth = defaults().objectForKey(QStringLiteral("defaultStrokeWidth"));
    // Applied after the stored graphic settings, so this width wins over the one they contain. A
    // negative width becomes 0.
    if (strokeWidth.isValid()) placeholder->setStrokeWidth(std::max(0.0, strokeWidth.toDouble()));
    placeholderGraphic_ = placeholder;
    registerShapeChangeGraphic(placeholderGraphic_);
    loadColorsFromDefaults();
    swapInButtonsView();
    layoutToolButtonsPalette();
    observeNotifications();
    // Until now the guarded observers ignore what they receive, and jettison() saves nothing, so a
    // controller that was never set up cannot overwrite the stored settings with its empty state.
    woken_ = true;
    updateKeyAppearance();
    updateShapeSelectionBounds();
    qint64 start = defaults().integerForKey(QStringLiteral("selectedToolTag"));
    // A missing key reads as 0, so the first start selects the Move tool, as does a negative
    // stored value.
    if (start < 1) start = Move;
    setSelectedToolTag(start);
}

void GVToolPaletteController::loadColorsFromDefaults() {
    // Missing keys read as no colour without a word; damaged ones are logged by the reader.
    auto stored = [](const char *key) {
        const QByteArray data = defaults().dataForKey(QString::fromLatin1(key));
        return data.isEmpty() ? cg::Color() : gvColorFromArchivedData(data, nullptr);
    };
    cg::Color stroke = stored("strokeColor6");
    cg::Color fill = stored("fillColor6");
    // Each colour falls back on its own: white for the stroke and black for the fill, the same
    // pair that resetColors() uses.
    if (!stroke.isValid()) stroke = cg::Color::rgb(1, 1, 1);
    if (!fill.isValid()) fill = cg::Color::rgb(0, 0, 0);
    setStrokeColor(stroke);
    setFillColor(fill);
}

// All observers are registered for this controller, so the single removeObserver(this) in
// jettison() ends them together.
void GVToolPaletteController::observeNotifications() {
    auto &center = ns::NotificationCenter::defaultCenter();
    // Five notifications share this one handler. It only asks for a refresh, and
    // updateImageInfoView() merges requests that come close together.
    auto info = [this](const ns::Notification &) { updateImageInfoView(); };
    for (const QString &name : {GVDocumentDidChangeSizeNotification, kMetaDataChange, kLayerCountChange,
                                kLayerChange, kActiveLayerChanged})
        center.addObserver(this, name, nullptr, info);
    // The layers area follows its layer's opacity and blend mode however they change (an undo, a
    // script, the digit keys), once per turn of the event loop however many changes arrive.
    center.addObserver(this, kLayerAttributeChange, nullptr, [this](const ns::Notification &note) {
        if (!woken_ || jettisoned_ || layerAttributesRefreshPending_) return;
        const std::shared_ptr<GVLayer> layer = selectedLayer();
        // The notification counts when it comes from the selected layer or from that layer's mask;
        // changes to other layers do not touch the controls.
        if (!layer ||
            (note.object() != layer.get() && !(layer->mask() && note.object() == layer->mask().get())))
            return;
        // Set before the refresh is queued, so further changes in this turn return early. It is
        // cleared before the update runs, so that a change caused by the update can ask for a new
        // one.
        layerAttributesRefreshPending_ = true;
        QPointer<GVToolPaletteController> self(this);
        KLDispatchOnMainThreadAfterNextLoop([self] {
            if (!self) return;
            self->layerAttributesRefreshPending_ = false;
            // The controller can be jettisoned between the request and this turn of the event
            // loop, so the state is checked again.
            if (!self->jettisoned_) self->updateLayerAttributes();
        });
    });
    center.addObserver(this, GVPaletteSynchronizedActionNotification, nullptr,
                       [this](const ns::Notification &note) {
                           if (!woken_ || jettisoned_) return;
                           // The notification carries a pointer to the sender's function, which is
                           // called at once and must not be kept. The sender's own controller gets
                           // it too.
                           if (auto *block = note.objectAs<std::function<void(GVToolPaletteController *)>>())
                               (*block)(this);
                       });
    center.addObserver(this, QStringLiteral("NSApplicationWillTerminateNotification"), nullptr,
                       [this](const ns::Notification &) { saveCurrentSettings(); });
    // A colour chosen in the shared panel while no document window is key (the panel itself is)
    // reaches the palette here; with a document window key it comes through the responder chain.
    center.addObserver(this, ns::ColorPanelColorDidChangeNotification, nullptr,
                       [this](const ns::Notification &note) {
                           // The existence test comes first so that listening does not create the
                           // panel. Notifications from another object are ignored.
                           if (!ns::ColorPanel::sharedColorPanelExists() ||
                               note.object() != ns::ColorPanel::sharedColorPanel())
                               return;
                           QWidget *key = QApplication::activeWindow();
                           // The document window passes the colour along itself in this case, and
                           // handling it here as well would apply it twice.
                           if (key && key->inherits("GVDrawWindow")) return;
                           // Every palette observes the shared panel; only the one whose window is
                           // the main window, and which has a document, may take the colour.
                           if (!currentDocument() || !host_ || !host_->isMainWindow()) return;
                           changeColor(cg::Color::fromQColor(ns::ColorPanel::sharedColorPanel()->color()));
                       });
}

void GVToolPaletteController::swapInButtonsView() {
    if (!toolButtonsView_) return;
    toolButtonsView_->layoutButtons();
    toolButtonsView_->selectButtonWithTag(selectedToolTag());
}

void GVToolPaletteController::layoutToolButtonsPalette() {
    if (!toolButtonsContainerView_) return;
    // A missing key reads as 0, so whatever is not 1 means the classic layout.
    const bool classic = defaults().integerForKey(QStringLiteral("canvasLayout")) != 1;
    if (classic) {
        // A pane of the window's split: as tall as the window, so that the split (which takes the
        // smallest of its panes' largest heights) never leaves empty bands above and below the canvas.
        toolButtonsContainerView_->setFixedWidth(80);
        toolButtonsContainerView_->setMinimumHeight(580);
        toolButtonsContainerView_->setMaximumHeight(QWIDGETSIZE_MAX);
    } else {
        toolButtonsContainerView_->setFixedSize(76, 544);
    }
    // The buttons come out 13 * 36 = 468 high in the classic layout and 13 * 34 = 442 in the
    // other, which has to fit into its fixed height of 544.
    toolButtonsView_->setFixedHeight(13 * (classic ? 36 : 34));
}

// ---- Tool selection and option palettes ----

qint64 GVToolPaletteController::selectedToolTag() const {
    return switcher_->selectedToolTag();
}

void GVToolPaletteController::setSelectedToolTag(qint64 tag) {
    switcher_->selectToolWithTag(tag, currentDocument().get(), true);
}

// Null for a palette that has not been needed yet. Code that only refreshes palettes goes through
// here, so that it does not create them all.
GVPaletteViewController *GVToolPaletteController::paletteIfExists(Palette which) const {
    return palettes_[size_t(which)];
}

// Makes the palette on the first request and keeps it in its slot for the controller's life. The
// slot is taken by reference, so filling it fills the array. The palette controller is set before
// view() loads the view, so the view's setup can already use it.
GVPaletteViewController *GVToolPaletteController::palette(Palette which) {
    GVPaletteViewController *&slot = palettes_[size_t(which)];
    if (!slot) {
        slot = GVPaletteViewController::paletteViewControllerWithDocument(
            paletteClassName(which), inWindowDocument_.lock(), paletteTitle(which));
        slot->setParent(this);
        slot->setPaletteController(this);
        slot->view();
    }
    return slot;
}

// Null while no class is registered under this name, so callers must test the result. Once made,
// the palette is kept and reused.
GVPaletteViewController *GVToolPaletteController::zaredaViewController() {
    static const QString className = QStringLiteral("GVZaredaViewController");
    if (!zaredaViewController_ && GVPaletteViewController::hasPaletteClass(className)) {
        zaredaViewController_ =
            GVPaletteViewController::paletteViewControllerWithDocument(className, inWindowDocument_.lock());
        zaredaViewController_->setParent(this);
        zaredaViewController_->setPaletteController(this);
        zaredaViewController_->view();
    }
    return zaredaViewController_;
}

namespace {
const QString kTextPaletteClass = QStringLiteral("GVTextPaletteViewController");

// The text palette a palette embeds (the shape palette makes it as a child of its own).
GVPaletteViewController *embeddedTextPalette(GVPaletteViewController *palette) {
    if (!palette) return nullptr;
    // The search goes through all levels of children, so the text palette is found even when it is
    // not a direct child.
    for (auto *child : palette->findChildren<GVPaletteViewController *>())
        if (child->className() == kTextPaletteClass) return child;
    return nullptr;
}
} // namespace

// Prefers the text palette inside the shape palette, so that the controls exist once. Looking for
// it creates the shape palette if that class is registered; the separate text palette is made only
// when there is no embedded one.
GVPaletteViewController *GVToolPaletteController::textViewController() {
    if (GVPaletteViewController::hasPaletteClass(paletteClassName(Palette::Shape)))
        if (GVPaletteViewController *embedded = embeddedTextPalette(palette(Palette::Shape))) return embedded;
    if (!textViewController_ && GVPaletteViewController::hasPaletteClass(kTextPaletteClass)) {
        textViewController_ = GVPaletteViewController::paletteViewControllerWithDocument(
            kTextPaletteClass, inWindowDocument_.lock());
        textViewController_->setParent(this);
        textViewController_->setPaletteController(this);
        textViewController_->view();
        // Called by name, as the base class does not declare it, and after view(), because the
        // font controls have to be loaded by then.
        QMetaObject::invokeMethod(textViewController_, "setupFontStuff");
    }
    return textViewController_;
}

// The same preference as textViewController(), but nothing is created: null means that no text
// palette has been made so far.
GVPaletteViewController *GVToolPaletteController::textViewControllerIfExists() const {
    if (GVPaletteViewController *embedded = embeddedTextPalette(paletteIfExists(Palette::Shape)))
        return embedded;
    return textViewController_;
}

void GVToolPaletteController::showLayerFiltersForLayer(const std::shared_ptr<GVLayer> &) {
    GVPaletteViewController *filters = zaredaViewController();
    if (!filters) return;
    // Loading (or loading again) makes the palette follow the current layer.
    if (currentPalette_ == filters)
        filters->didLoadInPalette();
    else
        loadPaletteController(filters);
    // The title and the segment come after loading, because loadPaletteView() sets the header to
    // segment 0 or 2 by itself and would undo the 1 set here.
    setSelectedToolTitle(KLLocalizedString("Layer Filters"));
    if (host_) host_->setSelectedInspectorSegment(1);
}

void GVToolPaletteController::loadPalette(Palette which) {
    GVPaletteViewController *p = palette(which);
    loadPaletteController(p);
    setSelectedToolTitle(paletteTitle(which));
}

// Makes the option area match the selected tool. With loadView false nothing is swapped, but text
// editing still ends, the buttons inside existing palettes are updated and the stroke well is
// shown or hidden.
void GVToolPaletteController::selectButtonWithCurrentTagAndLoadView(bool loadView) {
    GVPaletteCanvas *canvas = currentCanvas();
    // An accessory at work in the canvas, if it has a palette, keeps the option area whatever tool
    // is selected; replacing its palette would end it.
    if (canvas && canvas->accessory() && canvas->accessory()->paletteView()) {
        updateCanvasAccessoryPalette();
        return;
    }
    auto document = currentDocument();
    const std::shared_ptr<GVLayer> layer = document ? document->currentLayer() : nullptr;
    const qint64 tag = selectedToolTag();
    // loadPalette() writes the palette's own title first and a given title then replaces it: Pan
    // loads the zoom palette, titled "Magnify", and ends up as "Pan".
    auto load = [&](Palette which, const QString &title = {}) {
        if (!loadView) return;
        loadPalette(which);
        if (!title.isEmpty()) setSelectedToolTitle(title);
    };
    bool showInfo = false;
    switch (tag) {
    case RectangularSelect:
    case FreeSelect:
    case EllipticalSelect:
    case MagicWandSelect:
    case PolygonalSelect:
        load(Palette::Selection);
        break;
    case Zoom:
        load(Palette::Zoom);
        break;
    case Pan:
        load(Palette::Zoom, KLLocalizedString("Pan"));
        break;
    case FloodFill:
        load(Palette::FloodFill);
        // State 0 is the fill well, so a colour chosen next is the one this tool paints with. The
        // pencil and the brushes do the same.
        if (colorWell_) colorWell_->setWellFocusState(0);
        break;
    case GVToolTag::Gradient:
        load(Palette::Gradient);
        break;
    case Eraser:
    case InstantAlpha:
        load(Palette::Erase);
        break;
    case Move:
        // The Move tool has no options, so the image information takes their place.
        if (loadView) {
            setSelectedToolTitle(KLLocalizedString("Move"));
            loadPaletteView(zilchView_);
        }
        break;
    case Pencil:
        load(Palette::Pencil);
        if (colorWell_) colorWell_->setWellFocusState(0);
        break;
    case Text:
    case CircleText:
    case PathText:
        // Until a shape palette is registered, the text tools show the text palette alone.
        if (loadView && !GVPaletteViewController::hasPaletteClass(paletteClassName(Palette::Shape)) &&
            textViewController()) {
            loadPaletteController(textViewController());
            setSelectedToolTitle(KLLocalizedString("Text"));
            break;
        }
        load(Palette::Shape);
        break;
    case Crop:
        load(Palette::Crop);
        break;
    case Paint:
    case DebugBrush:
    case VelocityBrush:
        load(Palette::Brush);
        if (colorWell_) colorWell_->setWellFocusState(0);
        break;
    case Smudge:
        load(Palette::Touchup, KLLocalizedString("Smudge"));
        break;
    case Dodge:
        load(Palette::Touchup, KLLocalizedString("Dodge"));
        break;
    case Burn:
        load(Palette::Touchup, KLLocalizedString("Burn"));
        break;
    case Clone:
        load(Palette::Touchup, KLLocalizedString("Clone"));
        break;
    case BezierPen:
    case BezierAnchorSelect:
    case ResetBezierControlPoints:
    case BezierFreehand:
        // These tools also mark the button for their tag here, which the shape tools below do not
        // do.
        if (toolButtonsView_) toolButtonsView_->selectButtonWithTag(tag);
        load(Palette::Shape);
        break;
    case OvalShape:
    case RectangleShape:
    case LineShape:
    case ArrowShape:
    case StarShape:
    case PolygonShape:
        load(Palette::Shape);
        break;
    case RedEye:
        load(Palette::RedEye, KLLocalizedString("Red Eye"));
        break;
    case BlurBrush:
        load(Palette::BlurSharpen, KLLocalizedString("Blur Brush"));
        break;
    case SharpenBrush:
        load(Palette::BlurSharpen, KLLocalizedString("Sharpen Brush"));
        break;
    case Repair:
    case SynthFill:
        load(Palette::Inpaint);
        break;
    // These tags leave the option area as it is; unlike an unknown tag in the default case, they
    // do not bring up the image information.
    case Reserved25:
    case OffsetOperation:
        break;
    default:
        showInfo = true;
        break;
    }
    // A shape layer ends its editing (a text being typed) whatever the new tool.
    auto &services = GVWindowServices::shared();
    if (layer && services.layerIsShapeLayer(*layer) && services.endEditingOfLayer)
        services.endEditingOfLayer(*layer);
    if (showInfo && loadView) loadPaletteView(zilchView_);
    // Each of these palettes serves several tools, so it may stay in place while the tool changes
    // and has to be told. Palettes not made yet read the tool when they are loaded.
    for (Palette which : {Palette::Selection, Palette::Erase, Palette::Touchup, Palette::Brush,
                          Palette::BlurSharpen, Palette::RedEye})
        if (auto *p = paletteIfExists(which)) p->updateButtonStatesForSelectedTool();
    // The stroke well is shown for vector tools only; the others work with one colour.
    if (colorWell_) colorWell_->setShowsStroke(GVToolTagIsVector(tag));
}

// Swaps palettes with the messages in a fixed order: both "will" calls before the view changes,
// both "did" calls after. Null empties the option area. currentPalette_ is set after
// loadPaletteView(), which clears it because it can also be given plain views that have no palette
// controller.
void GVToolPaletteController::loadPaletteController(GVPaletteViewController *p) {
    GVPaletteViewController *old = currentPalette_;
    if (old) old->willUnloadInPalette();
    if (p) p->willLoadInPalette();
    loadPaletteView(p ? p->view() : nullptr);
    currentPalette_ = p;
    if (old) old->didUnloadInPalette();
    if (p) p->didLoadInPalette();
}

QWidget *GVToolPaletteController::currentPaletteView() const {
    if (!toolInspectorContainerView_) return nullptr;
    // Direct children only: the shown views are children of the container, and their own controls
    // must not be counted.
    const auto children =
        toolInspectorContainerView_->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    // During a swap the outgoing view is still a child until its fade ends; the newest is the last.
    return children.isEmpty() ? nullptr : children.last();
}

// Swaps the view in the option area with a cross-fade. The outgoing view is parked in the hidden
// holder, not deleted, so that its controls keep their state. The container holds one view at rest
// and two during a fade; calls that come during a fade first clear away what the earlier one left.
void GVToolPaletteController::loadPaletteView(QWidget *view) {
    auto &center = ns::NotificationCenter::defaultCenter();
    QWidget *area = toolInspectorContainerView_;
    if (!area) return;
    center.postNotificationName(GVPaletteDetailViewWillChangeNotification);
    // Loading the view already shown changes nothing; loading one that is fading out (its tool chosen
    // again within the swap) swaps it back in, or the running fade would park it and leave the other.
    if (view && view->parentWidget() == area && view == currentPaletteView()) return;
    // Guarded because the fade below goes on after this method returns, and the old view could be
    // deleted in that time.
    QPointer<QWidget> old = currentPaletteView();
    // Replacing an accessory's palette ends the accessory.
    GVPaletteCanvas *canvas = currentCanvas();
    if (old && canvas && canvas->accessory() && canvas->accessory()->paletteView() == old)
        canvas->clearAccessory();
    currentPalette_ = nullptr;
    // The views leave for a hidden holder that keeps them alive for their next showing.
    auto park = [this](QWidget *v) {
        // Removing an effect also deletes it, so a fade still running for this view finds its
        // guarded pointer null and stops changing the opacity.
        if (!v) return;
        v->setGraphicsEffect(nullptr);
        v->hide();
        v->setParent(offstage_);
    };
    auto children = area->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    // Two views mean that an earlier fade has not ended. Both are parked, including the requested
    // view if it is the one fading out; it is put back in below. The old view is then no longer in
    // the area and gets no fade of its own.
    if (children.size() >= 2)
        for (QWidget *child : children)
            park(child);
    // An earlier swap still fading: only the newest view remains.
    if (paletteViewLoadingPalette)
        for (QWidget *child : area->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
            park(child);
    paletteViewLoadingPalette = true;
    if (view) {
        // Putting the view into the area makes it the last child, which is how
        // currentPaletteView() knows the newest one. Changing a widget's parent hides it, hence
        // the show() further down.
        view->setParent(area);
        view->setGeometry(QRect(QPoint(0, 0), area->size()));
        auto *fadeIn = new QGraphicsOpacityEffect(view);
        // Starts fully transparent, before show(), so that the new view does not flash up at full
        // strength over the old one.
        fadeIn->setOpacity(0);
        view->setGraphicsEffect(fadeIn);
        view->show();
        QGraphicsOpacityEffect *fadeOut = nullptr;
        if (old && old->parentWidget() == area) {
            fadeOut = new QGraphicsOpacityEffect(old);
            old->setGraphicsEffect(fadeOut);
        }
        const double start = ns::AnimationClock::now();
        QPointer<QWidget> incoming = view;
        QPointer<QGraphicsOpacityEffect> in(fadeIn), out(fadeOut);
        QPointer<GVToolPaletteController> self(this);
        // Only the newest swap finishes the option area; an older one that ends later leaves alone
        // the views a newer swap has shown since.
        const quint64 generation = ++swapGeneration_;
        // The timer's number is known only once schedule() has returned, but the callback needs it
        // to cancel itself. The shared value is filled in afterwards and outlives this call.
        auto id = std::make_shared<ns::AnimationClock::TimerId>(0);
        *id = ns::AnimationClock::schedule(0, 1.0 / 60, [=] {
            // The share of the 0.25 seconds that has passed, kept between 0 and 1: after 0.1
            // seconds t is 0.4, the new view is at 0.4 and the old one at 0.6. A late tick just
            // ends the fade.
            const double t = qBound(0.0, (ns::AnimationClock::now() - start) / SwapDuration, 1.0);
            if (in) in->setOpacity(t);
            if (out) out->setOpacity(1 - t);
            if (t < 1) return;
            ns::AnimationClock::cancel(*id);
            // Only this swap's own effect is removed; a newer swap may have given the view another
            // one in the meantime.
            if (incoming && in && incoming->graphicsEffect() == in) incoming->setGraphicsEffect(nullptr);
            // A swap of a palette that has gone leaves the flag to the swaps still running.
            if (!self || self->swapGeneration_ != generation) return;
            // The old view leaves the area only if it is still there and is not the view that was
            // brought in.
            if (old && old != incoming && old->parentWidget() == self->toolInspectorContainerView_) park(old);
            paletteViewLoadingPalette = false;
        });
    } else {
        // Counts as a swap too, so that an older fade ending later no longer tidies the area. With
        // nothing to fade in, the old view is parked at once.
        ++swapGeneration_;
        park(old);
        paletteViewLoadingPalette = false;
    }
    center.postNotificationName(GVPaletteDetailViewDidChangeNotification);
    matchHeaderButtonsToCurrentView();
}

std::vector<GVPaletteViewController *> GVToolPaletteController::paletteViewControllers() const {
    // Every palette that was made: the repair palette included, so that each one is jettisoned.
    std::vector<GVPaletteViewController *> list;
    for (Palette which : {Palette::Crop, Palette::FloodFill, Palette::Gradient, Palette::Brush,
                          Palette::Pencil, Palette::Selection, Palette::Erase, Palette::Touchup,
                          Palette::RedEye, Palette::BlurSharpen, Palette::Shape, Palette::Zoom})
        if (auto *p = paletteIfExists(which)) list.push_back(p);
    return list;
}

void GVToolPaletteController::setSelectedToolTitle(const QString &title) {
    if (selectedToolTitleField_) selectedToolTitleField_->setText(title);
}

QString GVToolPaletteController::selectedToolTitle() const {
    return selectedToolTitleField_ ? selectedToolTitleField_->text() : QString();
}

void GVToolPaletteController::refreshPalettes() {
    if (backgroundContainerView_) backgroundContainerView_->update();
    selectButtonWithCurrentTagAndLoadView(true);
}

// An accessory without a palette of its own leaves the option area alone. If its view is already
// shown, loadPaletteView() returns early, so repeated calls do no harm.
void GVToolPaletteController::updateCanvasAccessoryPalette() {
    GVPaletteCanvas *canvas = currentCanvas();
    GVCanvasAccessory *accessory = canvas ? canvas->accessory() : nullptr;
    if (!accessory) return;
    if (QWidget *view = accessory->paletteView()) loadPaletteView(view);
}

void GVToolPaletteController::matchHeaderButtonsToCurrentView() {
    if (!host_) return;
    GVPaletteCanvas *canvas = currentCanvas();
    // With an accessory at work, or with the option area hidden, no segment is selected, which is
    // what -1 stands for.
    if ((canvas && canvas->accessory()) || host_->toolInspectorIsHidden()) {
        host_->setSelectedInspectorSegment(-1);
        return;
    }
    // Segment 2 is the shape processors and 0 the tool options. Within a swap currentPalette_ is
    // still null, so 0 is chosen; methods that show another segment set it after loading.
    host_->setSelectedInspectorSegment(
        currentPalette_ && currentPalette_ == shapeProcessorViewController_ ? 2 : 0);
}

QString GVToolPaletteController::currentGraphicClass() const {
    return GVGraphicClassNameForToolTag(selectedToolTag());
}

// Only the first character counts: "brush" works like typing b. The result is the switcher's
// answer, and an empty string is logged and refused.
bool GVToolPaletteController::selectToolWithString(const QString &string) {
    if (string.isEmpty()) {
        GVLog(QStringLiteral("%1:%2 Empty string").arg(QLatin1String(Q_FUNC_INFO)).arg(__LINE__));
        return false;
    }
    return switcher_->selectToolWithCharacter(string.at(0).unicode(), currentDocument().get(), true);
}

// ---- Colours ----

cg::Color GVToolPaletteController::strokeColor() const {
    return colorWell_ ? colorWell_->strokeColor() : cg::Color();
}
cg::Color GVToolPaletteController::fillColor() const {
    return colorWell_ ? colorWell_->fillColor() : cg::Color();
}

void GVToolPaletteController::setStrokeColor(const cg::Color &color, bool apply) {
    applyColor(true, color, apply);
}
void GVToolPaletteController::setFillColor(const cg::Color &color, bool apply) {
    applyColor(false, color, apply);
}

// Sets one of the two tool colours everywhere it is kept. Listening graphics get it in each case;
// a valid colour also goes to the well, is announced, is applied to the selected graphics if
// asked, and is passed to the other palettes. An invalid colour means none and changes the
// listening graphics alone, so the wells keep their last real colour.
void GVToolPaletteController::applyColor(bool stroke, const cg::Color &color, bool apply) {
    auto context = GVActionContext::currentContext();
    // Text takes the colour as its text colour only when the current action context asks for it;
    // without a context it is treated like other shapes.
    const bool toText = context && context->shouldApplyColorChangeToText();
    // The listening graphics take every change, nil included.
    const std::optional<cg::Color> value = color.isValid() ? std::optional<cg::Color>(color) : std::nullopt;
    // The placeholder graphic is among these, which is how shapes drawn later get the present
    // colours.
    for (const auto &g : listeningGraphics_) {
        if ((g->isTextArea() || switcher_->selectedToolTagIsTextTool()) && toText) {
            if (stroke)
                g->setTextStrokeColor(value);
            else
                g->setTextFillColor(value);
        } else if (stroke) {
            g->setStrokeColor(value);
        } else {
            g->setFillColor(value);
        }
    }
    auto &center = ns::NotificationCenter::defaultCenter();
    if (color.isValid()) {
        if (colorWell_) {
            if (stroke)
                colorWell_->setStrokeColor(color);
            else
                colorWell_->setFillColor(color);
        }
        // The notification carries the address of the caller's colour, so receivers must read or
        // copy it during the call.
        center.postNotificationName(
            stroke ? GVStrokeColorDidChangeNotification : GVFillColorDidChangeNotification, &color);
        // Callers pass false when the colour was read from the selection or when they change the
        // graphics themselves, as updateShapeSelectionBounds() and resetColors() do. Applying it
        // then would copy the first graphic's colour onto all the others.
        if (apply) {
            std::shared_ptr<GVLayer> layer = selectedLayer();
            auto &services = GVWindowServices::shared();
            const GVSelectedGraphics graphics =
                layer ? services.selectedGraphics(*layer) : GVSelectedGraphics{};
            if (!graphics.empty() && layer->isLocked()) {
                // A locked layer keeps its graphics; the wells still change.
                layer->showLockedWarning();
            } else {
                bool noneDraws = true;
                // This pass must finish before the next one switches anything on. If no selected
                // graphic draws a stroke, choosing a stroke colour turns the stroke on for all of
                // them; if one of two does, the other keeps its stroke off.
                for (const auto &g : graphics)
                    if (stroke ? g->drawsStroke() : g->drawsFill()) noneDraws = false;
                for (const auto &g : graphics) {
                    if (g->isTextArea() && toText) {
                        if (stroke)
                            g->setTextStrokeColor(color);
                        else
                            g->setTextFillColor(color);
                        // A text area that took the colour as its text colour keeps its own stroke
                        // and fill settings.
                        continue;
                    }
                    if (stroke) {
                        g->setStrokeColor(color);
                        if (noneDraws) {
                            g->setDrawsStroke(true);
                            // A stroke that was off may have a width of 0 and would stay unseen: 0
                            // becomes 1, while 3 stays 3.
                            g->setStrokeWidth(std::max(1.0, g->strokeWidth()));
                        }
                    } else {
                        g->setFillColor(color);
                        if (noneDraws) g->setDrawsFill(true);
                    }
                }
            }
        }
        // The other palettes' wells follow (their wells only).
        postSynchronizedToolPaletteAction([source = this, stroke, color](GVToolPaletteController *pc) {
            // The sender receives its own message and has to leave it out. The others set their
            // wells directly and not through setStrokeColor(), which would send the message round
            // again.
            if (pc == source || !pc->colorWell_) return;
            if (stroke)
                pc->colorWell_->setStrokeColor(color);
            else
                pc->colorWell_->setFillColor(color);
        });
    }
    center.postNotificationName(GVShapeSettingDidChangeNotification);
    if (toolButtonsView_ && !stroke) toolButtonsView_->fillColorDidChange();
    // Asks for a delayed save, so a colour dragged through many values is not written to the
    // defaults each time.
    storeColorWellColors();
}

void GVToolPaletteController::makeFrontColorWellActive() {
    // Focus state 1 is the stroke well, in front, and 0 the fill well; setActiveColor() decides by
    // the same values.
    if (colorWell_) colorWell_->setWellFocusState(1);
}
void GVToolPaletteController::makeFillColorWellActive() {
    if (colorWell_) colorWell_->setWellFocusState(0);
}
void GVToolPaletteController::setActiveColorWell(int well) {
    if (colorWell_) colorWell_->setActiveColorWell(well);
}
bool GVToolPaletteController::strokeIsActiveColorWell() const {
    return colorWell_ && colorWell_->wellFocusState() == 1;
}

void GVToolPaletteController::setActiveColor(const cg::Color &color) {
    // While the shape palette's shadow well is the active well, the colour is the shadow's.
    if (GVShapePaletteViewController *shapes = shapeViewControllerIfExists())
        if (shapes->shapeShadowColorWell() && shapes->shapeShadowColorWell()->isActive())
            shapes->setShapeShadowColor(color);
    if (!colorWell_) return;
    // The well changes first, then the setter for the focused well carries the colour on to the
    // graphics and the other palettes.
    colorWell_->setActiveColor(color);
    if (colorWell_->wellFocusState() == 1)
        setStrokeColor(color);
    else
        setFillColor(color);
}

void GVToolPaletteController::swapColors(QObject *) {
    // Both colours are read before either is set, or the second would already be lost. A white
    // stroke with a black fill becomes a black stroke with a white fill.
    const cg::Color front = strokeColor();
    const cg::Color back = fillColor();
    // Within this context selected text swaps its text colours too. The pop after the two setters
    // must stay paired with this push, or later colour changes would go on reaching text.
    GVActionContext::push()->setShouldApplyColorChangeToText(true);
    setStrokeColor(back);
    setFillColor(front);
    GVActionContext::pop();
    auto &services = GVWindowServices::shared();
    // The open colour panel shows the active well's colour, which has just changed.
    if (services.panelVisible() && services.setColorPanelColor)
        services.setColorPanelColor(strokeIsActiveColorWell() ? strokeColor() : fillColor());
    showCanvasMessage(KLLocalizedString("Color Swap"));
}

void GVToolPaletteController::resetColors(QObject *) {
    // Applying is turned off because the loop below sets the graphics itself, including the text
    // colour and the fill switch, which applyColor() would handle differently.
    setStrokeColor(cg::Color::rgb(1, 1, 1), false);
    setFillColor(cg::Color::rgb(0, 0, 0), false);
    // Taken from the selected graphic, or from the placeholder if none is selected, and then given
    // to all selected graphics, so after a reset they agree on whether they are filled.
    const bool drawsFill = selectedGraphic() ? selectedGraphic()->drawsFill() : false;
    auto &services = GVWindowServices::shared();
    if (std::shared_ptr<GVLayer> layer = currentShapeLayer()) {
        const GVSelectedGraphics graphics = services.selectedGraphics(*layer);
        if (!graphics.empty() && layer->isLocked()) {
            layer->showLockedWarning();
        } else {
            for (const auto &g : graphics) {
                if (g->isTextArea()) g->setTextFillColor(cg::Color::rgb(0, 0, 0));
                g->setFillColor(cg::Color::rgb(0, 0, 0));
                g->setStrokeColor(cg::Color::rgb(1, 1, 1));
                g->setDrawsFill(drawsFill);
            }
        }
    }
    if (auto document = currentDocument()) document->setUndoActionName(KLLocalizedString("Reset Colors"));
    showCanvasMessage(KLLocalizedString("Reset Colors"));
}

void GVToolPaletteController::showCanvasMessage(const QString &text) {
    if (GVPaletteCanvas *canvas = currentCanvas()) canvas->showNotificationWithString(text, 2);
}

void GVToolPaletteController::saveCurrentColors() {
    // One level only: saving again replaces the pair, and restoring empties it, so a second
    // restore does nothing.
    savedFrontColor_ = frontColor();
    savedBackColor_ = backColor();
}

void GVToolPaletteController::restoreCurrentColors() {
    if (savedFrontColor_) setStrokeColor(*savedFrontColor_);
    if (savedBackColor_) setFillColor(*savedBackColor_);
    savedFrontColor_.reset();
    savedBackColor_.reset();
}

void GVToolPaletteController::storeColorWellColors() {
    QPointer<GVToolPaletteController> self(this);
    // The controller's address is part of the key, so two palettes do not cancel each other's
    // saves. The pointer is checked again because the controller can be gone half a second later.
    KLCoalesceIn(
        [self] {
            if (self) self->saveCurrentSettings();
        },
        QStringLiteral("%1-storeColorWellColors").arg(quintptr(this)), 0.5);
}

void GVToolPaletteController::setColorPanelColor(const cg::Color &) {
    auto &services = GVWindowServices::shared();
    if (!services.panelExists() || !services.setColorPanelColor || !colorWell_) return;
    // While this flag is up changeColor() returns at once, so a change reported back by the panel
    // during the call does not count as the user's choice.
    ignoreColorPanelChanges_ = true;
    services.setColorPanelColor(colorWell_->activeColor());
    ignoreColorPanelChanges_ = false;
}

// Uses the canvas's own colour picker in the normal case. With the Option key alone held down, or
// under a modal dialog, a colour is sampled from the screen, provided that service is there and
// the canvas picker is not already showing.
void GVToolPaletteController::selectColor(QObject *) {
    samplingPalette() = this;
    auto &services = GVWindowServices::shared();
    if (!KLEventAdditions::onlyOptionKeyDown() && !QApplication::activeModalWidget()) {
        if (GVPaletteCanvas *canvas = currentCanvas()) canvas->showColorPicker();
        return;
    }
    GVPaletteCanvas *canvas = currentCanvas();
    if (canvas && canvas->isShowingColorPicker()) return;
    if (!services.sampleScreenColor) return;
    QPointer<GVToolPaletteController> self(this);
    services.sampleScreenColor([self](const cg::Color &picked) {
        // An invalid colour means that nothing was picked. A real one is converted to the
        // document's colour space if there is one, and then follows the same path as a colour from
        // the panel.
        if (!self || !picked.isValid()) return;
        auto document = self->currentDocument();
        self->changeColor(document && document->colorSpace() ? picked.convertedTo(document->colorSpace())
                                                             : picked);
    });
}

// Entry point for colours from the panel, the responder chain and the screen sampler. A receiver
// that has the colour focus takes the colour alone; without one it is matched to the document and
// goes to the active well.
void GVToolPaletteController::changeColor(const cg::Color &color) {
    if (ignoreColorPanelChanges_) return;
    if (focusedColorReceiver_) {
        // Found by name at run time, so a receiver has to offer an invokable changeColor taking a
        // cg::Color. The direct connection makes it finish before this method returns.
        if (!QMetaObject::invokeMethod(focusedColorReceiver_, "changeColor", Qt::DirectConnection,
                                       Q_ARG(cg::Color, color)))
            GVLog(QStringLiteral("********** %1 does not respond to changeColor:")
                      .arg(QLatin1String(focusedColorReceiver_->metaObject()->className())));
        return;
    }
    setActiveColor(matchColor(color, currentDocument().get(), true));
}

// Converts a colour to the document's colour space, or to the default one without a document. With
// shouldChangeSystem the open panel is set to the converted colour as well, so that it shows what
// is really used.
cg::Color GVToolPaletteController::matchColor(const cg::Color &color, const GVDocument *document,
                                              bool shouldChangeSystem) {
    cg::ColorSpaceRef target =
        document && document->colorSpace() ? document->colorSpace() : GVCreateDefaultColorSpace();
    // Only colours of four components are converted; one with two, for example, comes back as it
    // was, and so does an invalid colour.
    if (!color.isValid() || color.numberOfComponents() != 4 || !target) return color;
    // Two separate objects can describe the same space, so they are compared by value when the
    // pointers differ.
    if (color.colorSpace() == target || (color.colorSpace() && *color.colorSpace() == *target)) return color;
    const cg::Color converted = color.convertedTo(target);
    auto &services = GVWindowServices::shared();
    // The panel is set in the next turn of the event loop, not while it may still be reporting the
    // change that led here.
    if (shouldChangeSystem && services.panelVisible() && services.setColorPanelColor)
        KLDispatchOnMainThreadAfterNextLoop([converted] {
            auto &s = GVWindowServices::shared();
            if (s.setColorPanelColor) s.setColorPanelColor(converted);
        });
    return converted;
}

void GVToolPaletteController::colorWellWillTrack(GVDuoColorWell *) {
    // A click in the wells gives up the colour focus, so the next changeColor() reaches the tool
    // colours again and not the former receiver.
    setFocusedColorReceiver(nullptr);
}

// Opens either the shared panel or a picker attached to the well. For the panel a well number of 2
// counts as 0, the fill; the attached picker gets the number unchanged.
void GVToolPaletteController::colorWellWantsPicker(GVDuoColorWell *well, int activeWell,
                                                   const cg::Color &color, bool useSystemPanel) {
    if (useSystemPanel) {
        // The shared panel edits the focused well; its colours come back as changeColor.
        setActiveColorWell(activeWell == 2 ? 0 : activeWell);
        auto &services = GVWindowServices::shared();
        if (services.showColorPanel) services.showColorPanel(color);
        return;
    }
    showColorPickerForView(well, activeWell, color);
}

void GVToolPaletteController::colorWellDidReceiveColor(GVDuoColorWell *well) {
    // The dropped colour is already in the well it landed on: the tool colours follow.
    if (!well) return;
    // Dropping a colour changes selected text as well, as swapColors() does. Both setters run
    // because the message does not say which of the two wells received the colour.
    GVActionContext::push()->setShouldApplyColorChangeToText(true);
    setStrokeColor(well->strokeColor());
    setFillColor(well->fillColor());
    GVActionContext::pop();
}

GVColorPickerController *GVToolPaletteController::showColorPickerForView(QWidget *view, int well,
                                                                         const cg::Color &color,
                                                                         QMouseEvent *event) {
    // One picker at a time: an open one is closed before the next is made, and the pointer is
    // cleared so that a failure below does not leave the old one in place.
    if (colorPicker_ && colorPicker_->popover()) colorPicker_->popover()->performClose();
    colorPicker_ = nullptr;
    setActiveColorWell(well);
    auto document = currentDocument();
    // Without a document the picker works in sRGB with 8 bits per component.
    const cg::ColorSpaceRef space =
        document && document->colorSpace() ? document->colorSpace() : cg::ColorSpace::sRGB();
    const unsigned bits = document ? unsigned(document->bitsPerComponent()) : 8;
    GVColorPickerController *picker =
        GVColorPickerController::showPickerOnView(view, color, space, bits, event);
    if (!picker) return nullptr;
    QPointer<GVToolPaletteController> self(this);
    picker->setColorChangeAction([self](GVColorPickerController *, const cg::Color &picked) {
        // Goes to the well that is active when the colour is picked, which is why the well was
        // made active before the picker opened.
        if (self) self->setActiveColor(picked);
    });
    colorPicker_ = picker;
    return picker;
}

GVColorPickerController *GVToolPaletteController::colorPicker() const {
    return colorPicker_;
}

void GVToolPaletteController::mouseDownInCanvas() {
    if (colorPicker_ && colorPicker_->popover()) colorPicker_->popover()->performClose();
}

// ---- Graphics ----

void GVToolPaletteController::registerShapeChangeGraphic(const GVGraphicPtr &graphic) {
    // The list keeps the graphic alive until it is unregistered. Registering twice makes it
    // receive every colour twice, while one unregister removes all its entries.
    listeningGraphics_.push_back(graphic);
}

void GVToolPaletteController::unregisterShapeChangeGraphic(const GVGraphicPtr &graphic) {
    std::erase(listeningGraphics_, graphic);
}

GVGraphicPtr GVToolPaletteController::selectedGraphic() const {
    // Falls back to the placeholder, so once the palette has been set up callers can read a style
    // even with nothing selected.
    return selectedGraphic_ ? selectedGraphic_ : placeholderGraphic_;
}

void GVToolPaletteController::setSelectedGraphic(const GVGraphicPtr &graphic) {
    selectedGraphic_ = graphic;
}

void GVToolPaletteController::newGraphicSelected(const GVGraphicPtr &graphic) {
    auto document = currentDocument();
    // A graphic that belongs to another document is ignored, or its selection would change this
    // window's wells. One without a document is accepted.
    if (graphic && document && graphic->document() &&
        graphic->document().get() != static_cast<GVDocumentInterface *>(document.get()))
        return;
    updateShapeSelectionBounds();
    if (graphic) {
        selectedGraphic_ = graphic;
        const qint64 tag = selectedToolTag();
        // Only the Move tool, the anchor tool or the Command key alone bring up the shape palette;
        // a drawing tool keeps its own options while graphics are selected.
        if (tag == Move || tag == BezierAnchorSelect || KLEventAdditions::onlyCommandKeyDown())
            loadPalette(Palette::Shape);
    } else {
        selectedGraphic_ = nullptr;
    }
}

// Shows the colours of the first selected graphic in the wells without applying them, so the rest
// of the selection stays as it is. Does nothing unless the selected layer is a shape layer with
// selected graphics.
void GVToolPaletteController::updateShapeSelectionBounds() {
    std::shared_ptr<GVLayer> layer = selectedLayer();
    auto &services = GVWindowServices::shared();
    if (!layer || !services.layerIsShapeLayer(*layer)) return;
    const GVSelectedGraphics graphics = services.selectedGraphics(*layer);
    if (graphics.empty()) return;
    const auto &g = graphics.front();
    // The text colours are shown only when a single text area is selected; a mixed selection shows
    // shape colours.
    const bool text = graphics.size() == 1 && g->isTextArea();
    setFillColor(text ? g->textFillColor() : g->fillColor(), false);
    setStrokeColor(text ? g->textStrokeColor() : g->strokeColor(), false);
    if (colorWell_) {
        colorWell_->forceShowingOfStroke();
        setColorPanelColor(colorWell_->activeColor());
    }
}

void GVToolPaletteController::updateShapeSelectionInfo() {
    newGraphicSelected(selectedGraphic_);
    if (GVShapePaletteViewController *shapes = shapeViewControllerIfExists())
        shapes->updateShapeSelectionInfo();
}

GVShapePaletteViewController *GVToolPaletteController::shapeViewControllerIfExists() const {
    return qobject_cast<GVShapePaletteViewController *>(paletteIfExists(Palette::Shape));
}

GVShapePaletteViewController *GVToolPaletteController::shapeViewController() {
    const bool made = paletteIfExists(Palette::Shape) != nullptr;
    auto *shapes = qobject_cast<GVShapePaletteViewController *>(palette(Palette::Shape));
    // A palette made by this very call has missed earlier selection changes, so it is filled in at
    // once; one that existed before has been following them.
    if (shapes && !made) shapes->updateShapeSelectionInfoNoDelay();
    return shapes;
}

void GVToolPaletteController::toggleShapeProcessorPalette() {
    if (currentPalette_ && currentPalette_ == shapeProcessorViewController_) {
        loadPalette(Palette::Shape);
        return;
    }
    showShapeProcessorForLayer(nullptr);
}

GVMViewController *GVToolPaletteController::shapeProcessorViewControllerIfExists() const {
    // The cast is sound because the member is assigned only in shapeProcessorViewController(),
    // after its type has been checked.
    return static_cast<GVMViewController *>(shapeProcessorViewController_.data());
}

GVMViewController *GVToolPaletteController::shapeProcessorViewController() {
    static const QString className = QStringLiteral("GVMViewController");
    if (!shapeProcessorViewController_ && GVPaletteViewController::hasPaletteClass(className)) {
        auto *made = dynamic_cast<GVMViewController *>(
            GVPaletteViewController::paletteViewControllerWithDocument(className, inWindowDocument_.lock()));
        if (!made) return nullptr;
        made->setParent(this);
        made->setPaletteController(this);
        made->view();
        shapeProcessorViewController_ = made;
    }
    return shapeProcessorViewControllerIfExists();
}

void GVToolPaletteController::showShapeProcessorForLayer(const std::shared_ptr<GVLayer> &layer) {
    GVMViewController *processors = shapeProcessorViewController();
    if (!processors) return;
    // If the processors are already shown they are only given the layer, without another fade.
    if (currentPalette_ != processors) loadPaletteController(processors);
    auto document = currentDocument();
    // A given layer comes before the document's current one. A layer that is not a shape layer
    // turns into null here, and the palette is then told to show none.
    auto shapes = std::dynamic_pointer_cast<GVShapeLayer>(layer      ? layer
                                                          : document ? document->currentLayer()
                                                                     : nullptr);
    processors->displayForLayer(shapes);
    setSelectedToolTitle(KLLocalizedString("Shape Processors"));
    // Must follow loadPaletteController(), whose swap sets segment 0 while currentPalette_ is
    // still null.
    if (host_) host_->setSelectedInspectorSegment(2);
}

std::shared_ptr<GVGradientConfig> GVToolPaletteController::gradientPaletteConfiguration() const {
    auto &services = GVWindowServices::shared();
    GVPaletteViewController *gradient = paletteIfExists(Palette::Gradient);
    // Null when the gradient palette has not been made or the service is not set; asking does not
    // create the palette.
    return gradient && services.gradientPaletteConfig ? services.gradientPaletteConfig(*gradient) : nullptr;
}

std::shared_ptr<GVLayer> GVToolPaletteController::addShapeLayer() {
    GVLayerCommands *commands = layersListController_ ? layersListController_->layerCommands() : nullptr;
    return commands ? commands->addNewShapeLayer() : nullptr;
}

void GVToolPaletteController::rasterizeShapeLayer() {
    if (GVLayerCommands *commands = layersListController_ ? layersListController_->layerCommands() : nullptr)
        commands->rasterizeShapeLayer();
}

// ---- Settings and synchronised actions ----

void GVToolPaletteController::saveCurrentSettings() {
    // The keys are the ones awakeFromNib() and loadColorsFromDefaults() read. The placeholder's
    // style is saved even without wells; the colours and the tool need the wells.
    auto &d = defaults();
    if (placeholderGraphic_)
        d.setObject(placeholderGraphic_->propertyListRepresentation(), QStringLiteral("lastGraphicSettings"));
    if (!colorWell_) return;
    d.setObject(gvArchiveDataShouldIncludeColorSpace(colorWell_->strokeColor(), true),
                QStringLiteral("strokeColor6"));
    d.setObject(gvArchiveDataShouldIncludeColorSpace(colorWell_->fillColor(), true),
                QStringLiteral("fillColor6"));
    d.setInteger(selectedToolTag(), QStringLiteral("selectedToolTag"));
}

// Runs the block for each palette that is awake and not jettisoned, the sender included, so blocks
// have to leave the sender out themselves. The address of a parameter is posted, which holds only
// because receivers call it during the post and do not store it.
void GVToolPaletteController::postSynchronizedToolPaletteAction(
    std::function<void(GVToolPaletteController *)> block) {
    ns::NotificationCenter::defaultCenter().postNotificationName(GVPaletteSynchronizedActionNotification,
                                                                 &block);
}

void GVToolPaletteController::documentUpdate() {
    updateLayerAttributes();
    updateImageInfoView();
    updateCanvasAccessoryPalette();
}

void GVToolPaletteController::updateLayerAttributes() {
    std::shared_ptr<GVLayer> layer = selectedLayer();
    if (layersListController_) {
        // The layers area shows the selected layer, or its mask when the mask is selected.
        GVLayersAreaAttributes::updateLayerAttributes(layer, opacitySlider_, nullptr,
                                                      compositingModePopUpButton_);
        return;
    }
    if (opacitySlider_) {
        // Without blocking, setting the slider would report a new value that could be written back
        // to the layer, rounded: 0.456 shows as 46 and would return as 0.46.
        const QSignalBlocker blocker(opacitySlider_);
        opacitySlider_->setValue(layer ? qRound(layer->opacity() * 100) : 100);
    }
    if (compositingModePopUpButton_ && layer)
        compositingModePopUpButton_->selectItemWithTag(layer->compositingMode());
}

void GVToolPaletteController::updateKeyAppearance() {
    // Full strength in the key window, and also without a host, as no window's state is known
    // then; half strength otherwise.
    const double alpha = !host_ || host_->windowIsKey() ? 1.0 : 0.5;
    for (QWidget *w : {static_cast<QWidget *>(eyedropperButton_), static_cast<QWidget *>(resetColorsButton_),
                       static_cast<QWidget *>(miniColorWellSwap_), static_cast<QWidget *>(colorWell_)}) {
        if (!w) continue;
        if (alpha >= 1) {
            w->setGraphicsEffect(nullptr);
        } else {
            // The widget owns its effect and deletes the earlier one when a new one is set, so
            // repeated calls do not pile up effects.
            auto *effect = new QGraphicsOpacityEffect(w);
            effect->setOpacity(alpha);
            w->setGraphicsEffect(effect);
        }
    }
    for (GVPaletteViewController *p : paletteViewControllers())
        p->updateKeyAppearance(alpha);
}

void GVToolPaletteController::updateToolAvailabilityForCanvas(GVPaletteCanvas *canvas) {
    if (toolButtonsView_) toolButtonsView_->updateEnabledButtonsFromCanvas(canvas);
}

// Takes the controller out of use without deleting it, and can be called twice. Settings are saved
// first, while the wells still hold their colours; host_ is cleared last, so palettes that are
// told to stop can still reach the canvas and document.
void GVToolPaletteController::jettison() {
    if (jettisoned_) return;
    if (woken_) saveCurrentSettings();
    // Every palette that was made leaves with the controller, the repair palette included, so that
    // none keeps observing after its palette is gone.
    for (GVPaletteViewController *p : palettes_)
        if (p) p->jettison();
    if (toolButtonsView_) toolButtonsView_->jettison();
    if (colorWell_) colorWell_->jettison();
    ns::NotificationCenter::defaultCenter().removeObserver(this);
    jettisoned_ = true;
    host_ = nullptr;
}

// ---- Layers ----

std::vector<std::shared_ptr<GVLayer>> GVToolPaletteController::layerRows() const {
    // The list's own rows are used when there is one; otherwise the document's layers are
    // flattened. The row numbers of layersListSelectedRows() refer to this same sequence.
    if (layersListController_) return GVLayersListRows(*layersListController_);
    std::vector<std::shared_ptr<GVLayer>> rows;
    if (auto document = currentDocument()) appendRows(document->baseGroup(), rows);
    return rows;
}

std::vector<int> GVToolPaletteController::layersListSelectedRows() const {
    if (layersListController_) return GVLayersListSelectedRows(*layersListController_);
    const auto rows = layerRows();
    std::vector<int> selected;
    // Going through the rows in order gives ascending numbers whatever order the layers were
    // selected in. A layer deleted since then no longer matches a row.
    for (size_t i = 0; i < rows.size(); ++i)
        for (const auto &weak : listSelection_)
            if (weak.lock() == rows[i]) {
                selected.push_back(int(i));
                break;
            }
    return selected;
}

void GVToolPaletteController::selectLayersInLayersList(const std::vector<std::shared_ptr<GVLayer>> &layers) {
    if (layersListController_) {
        layersListController_->selectLayers(layers);
        updateLayerAttributes();
        return;
    }
    // Kept as weak references, so the remembered selection does not keep removed layers alive.
    listSelection_.clear();
    for (const auto &layer : layers) {
        // A mask selects its host's row.
        std::shared_ptr<GVLayer> row =
            layer && layer->isMask() && layer->hostLayer() ? layer->hostLayer() : layer;
        if (row) listSelection_.push_back(row);
    }
    updateLayerAttributes();
}

std::shared_ptr<GVLayer> GVToolPaletteController::selectedLayer() const {
    const auto rows = layerRows();
    const auto selected = layersListSelectedRows();
    // With several rows selected the last one reported counts: for rows 1 and 4 that is row 4.
    // With no row selected, the document's first selected layer is used.
    if (!selected.empty()) return rows[size_t(selected.back())];
    auto document = currentDocument();
    if (!document) return nullptr;
    const auto layers = document->selectedLayers();
    return layers.empty() ? nullptr : layers.front();
}

void GVToolPaletteController::selectLayer(const std::shared_ptr<GVLayer> &layer) {
    auto document = currentDocument();
    // A layer of another document must not be selected by its id here, so the two documents are
    // compared by address before anything changes.
    if (!layer || !document || layer->document().get() != static_cast<GVDocumentInterface *>(document.get()))
        return;
    document->setSelectedLayerId(layer->layerId());
    ns::NotificationCenter::defaultCenter().postNotificationName(kActiveLayerChanged, document.get());
}

void GVToolPaletteController::selectLayerWithId(const QString &layerId) {
    auto document = currentDocument();
    if (!document || !document->baseGroup()) return;
    if (auto layer = document->layerForLayerId(layerId)) selectLayer(layer);
}

void GVToolPaletteController::selectLayerInDirection(int direction) {
    const auto rows = layerRows();
    const std::shared_ptr<GVLayer> selected = selectedLayer();
    auto it = std::find(rows.begin(), rows.end(), selected);
    if (!selected || it == rows.end()) {
        GVWindowServices::shared().systemBeep();
        return;
    }
    // Wraps round at both ends: with 5 rows, going -1 from row 0 gives 4, and going +1 from row 4
    // gives 0. A larger step past an end also lands on the opposite end instead of counting on.
    int n = int(it - rows.begin()) + direction;
    if (n < 0) n = int(rows.size()) - 1;
    if (n >= int(rows.size())) n = 0;
    selectLayer(rows[size_t(n)]);
}

std::shared_ptr<GVLayer> GVToolPaletteController::currentShapeLayer() const {
    std::shared_ptr<GVLayer> layer = selectedLayer();
    return layer && GVWindowServices::shared().layerIsShapeLayer(*layer) ? layer : nullptr;
}

void GVToolPaletteController::blendModeChangeAction(QObject *) {
    auto document = currentDocument();
    if (!document || !compositingModePopUpButton_ || !compositingModePopUpButton_->selectedItem()) return;
    // The item's tag is the mode itself, as set up in buildViews().
    const int mode = int(compositingModePopUpButton_->selectedItem()->tag());
    for (const auto &layer : document->selectedLayersForHierarchicalInvoking()) {
        // A locked layer shows its warning and is passed over; the other selected layers still
        // change.
        if (layer->isLocked()) {
            layer->showLockedWarning();
            continue;
        }
        layer->setCompositingMode(mode);
    }
}

// ---- Image information view ----

void GVToolPaletteController::updateImageInfoView() {
    QPointer<GVToolPaletteController> self(this);
    // Requests close together end in a single rebuild, since one edit can post several of the
    // observed notifications. The address in the key keeps the palettes apart.
    KLCoalesceIn(
        [self] {
            if (self) self->updateImageInfoViewNow();
        },
        QStringLiteral("%1-updateImageInfoView").arg(quintptr(this)), 0.05);
}

void GVToolPaletteController::clearInfoView() {
    if (!zilchView_) return;
    // Removes the rows of the last update but keeps the prototypes and the copy button. The rows
    // are hidden at once because deleteLater() frees them only later, and they would show beneath
    // the new ones.
    for (QWidget *child : zilchView_->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        if (child != zilchProtoLabel_ && child != zilchProtoValue_ && child != zilchCopyButton_) {
            child->hide();
            child->deleteLater();
        }
    // The next row starts at the height of the prototype again, and the copied text starts empty.
    currentZilchLabelPosition_ = zilchProtoLabel_->y();
    zilchCopyText_ = QString();
    zilchRows_.clear();
}

void GVToolPaletteController::addZilchLabel(const QString &label, const QString &value) {
    // Only a null string counts as missing; an empty one still gets its row.
    if (value.isNull()) {
        GVLog(QStringLiteral("Missing value for %1 label.").arg(label));
        return;
    }
    auto *labelField = new QLabel(label, zilchView_);
    // The row takes its place across from the prototype and its height down from the running
    // position: with rows 16 high and a gap of 4 they lie at 6, 26 and 46.
    labelField->setGeometry(zilchProtoLabel_->x(), currentZilchLabelPosition_, zilchProtoLabel_->width(),
                            zilchProtoLabel_->height());
    labelField->setAlignment(zilchProtoLabel_->alignment());
    labelField->show();
    auto *valueField = new QLabel(value, zilchView_);
    valueField->setGeometry(zilchProtoValue_->x(), currentZilchLabelPosition_, zilchProtoValue_->width(),
                            zilchProtoValue_->height());
    valueField->setTextInteractionFlags(Qt::TextSelectableByMouse);
    valueField->show();
    // Rows go down the view (Qt's y grows downwards).
    currentZilchLabelPosition_ += zilchProtoValue_->height() + 4;
    // Each row begins with a line break, so the collected text has one in front of its first line
    // too.
    zilchCopyText_ = QStringLiteral("%1\n%2 %3").arg(zilchCopyText_.value_or(QString()), label, value);
    zilchRows_.emplace_back(label, value);
}

std::vector<std::pair<QString, QString>> GVToolPaletteController::zilchRows() const {
    return zilchRows_;
}

void GVToolPaletteController::updateImageInfoViewNow() {
    if (!zilchView_) return;
    // The old rows go before the early return below, so closing the document leaves an empty view
    // and not the former document's values.
    clearInfoView();
    auto document = currentDocument();
    GVPaletteCanvas *canvas = currentCanvas();
    zilchCopyButton_->setVisible(document && canvas);
    if (!document || !canvas) return;
    auto tr = [](const char *text) { return KLLocalizedString(text); };
    const int bpp = document->bitsPerPixel();
    // Four channels share a pixel: 32 bits per pixel are shown as 8 per channel, and 64 as 16.
    addZilchLabel(tr("Depth:"), QStringLiteral("%1 bits/pixel, %2 bits/channel").arg(bpp).arg(bpp / 4));
    const auto base = document->baseGroup();
    addZilchLabel(tr("Layers:"), QString::number(base ? base->countOfSubLayers() : 0));
    addZilchLabel(tr("DPI:"), QString::number(long(document->DPI())));
    const qint64 unit = GVDocument::rulerUnit();
    const char *units[] = {"Pixels", "Inches", "Centimeters", "Millimeters"};
    // The unit is an index into the names above; a number outside 0 to 3 would read past them and
    // shows "Unknown" instead.
    addZilchLabel(tr("Measure:"), unit >= 0 && unit <= 3 ? tr(units[unit]) : tr("Unknown"));
    const QSizeF size = document->canvasSize();
    addZilchLabel(QStringLiteral("Canvas:"),
                  QStringLiteral("%1 x %2").arg(long(size.width())).arg(long(size.height())));
    if (auto layer = document->currentLayer()) {
        addZilchLabel(tr("Layer frame:"), frameText(*layer, size.height()));
        if (layer->mask()) addZilchLabel(tr("Mask frame:"), frameText(*layer->mask(), size.height()));
    }
    // The pixel areas of every bitmap layer (and its mask) below the base group.
    quint64 pixels = 0;
    // Groups have no pixels of their own to count; their contents come as separate rows.
    for (const auto &row : layerRows())
        if (!row->isGroup()) pixels += row->countOfPixels();
    addZilchLabel(tr("Pixels:"), QLocale().toString(qulonglong(pixels)));
    // Multiplied before the division by 8: 1,000,000 pixels at 32 bits are 4,000,000 bytes, shown
    // as 3.8 MB. This is worked out from the pixel counts, not measured.
    addZilchLabel(tr("Memory:"), byteCountText(pixels * quint64(bpp) / 8));
    // The space's name as users read it (a profile's description), never its internal identifier.
    const QString profile = document->colorSpace() ? document->colorSpace()->localizedName() : QString();
    addZilchLabel(tr("Profile:"), profile.isEmpty() ? tr("Unknown") : profile);
    // No GPU path here: the extended-dynamic-range rows and the GPU texture tier never apply.
    if (QWidget *w = host_ ? host_->hostWindow() : nullptr) {
        addZilchLabel(tr("Win bpp:"), QString::number(ns::depthLimit(w) == ns::Depth128BitRGB  ? 128
                                                      : ns::depthLimit(w) == ns::Depth64BitRGB ? 64
                                                                                               : 24));
        QScreen *screen = w->screen();
        // Rounded to a whole number, so a rate of 59.94 shows as 60fps.
        if (screen) addZilchLabel(tr("Refresh:"), QStringLiteral("%1fps").arg(qRound(screen->refreshRate())));
        addZilchLabel(tr("Retina:"), QStringLiteral("@%1x").arg(ns::backingScaleFactor(w)));
    }
    addZilchLabel(tr("Render:"), canvas->rendererName());
    // Placed below the last row, with its right edge in line with the labels: 4 + 96 - 60 puts it
    // at x 40.
    zilchCopyButton_->move(zilchProtoLabel_->x() + zilchProtoLabel_->width() - zilchCopyButton_->width(),
                           currentZilchLabelPosition_ + 4);
}

void GVToolPaletteController::copyZilchLabelsToCliboardAction(QObject *) {
    // Empty until the information view has been filled or cleared for the first time, and there is
    // nothing to copy before that.
    if (!zilchCopyText_) return;
    QString text = *zilchCopyText_;
    if (auto document = currentDocument(); document && document->baseGroup())
        text +=
            QStringLiteral("\nLayers:\n%1").arg(document->baseGroup()->descriptionForSupportWithIndent(0));
    auto *mime = new QMimeData;
    mime->setData(QStringLiteral("text/plain;charset=utf-8"), text.toUtf8());
    mime->setText(text);
    // The clipboard takes over the data object, so it is not deleted here.
    QApplication::clipboard()->setMimeData(mime);
    showCanvasMessage(KLLocalizedString("Copied to Clipboard"));
}

bool GVToolPaletteController::eventFilter(QObject *watched, QEvent *event) {
    // The shown view fills the option area.
    if (watched == toolInspectorContainerView_ && event->type() == QEvent::Resize)
        for (QWidget *child :
             toolInspectorContainerView_->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
            child->setGeometry(QRect(QPoint(0, 0), toolInspectorContainerView_->size()));
    // The event is only watched, not used up; the base class decides what happens to it next.
    return ns::WindowController::eventFilter(watched, event);
}
