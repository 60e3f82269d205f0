/*
 * Shows two images in one window for comparison. The ways in, from URLs, data or open documents,
 * all end in imageDiffWithImageA(), which pads both images to their common bounds, registers the
 * controller as an open object and shows the window. loadWindow() builds the widgets and
 * windowDidLoad() connects them to the comparison view. The buttons, the segmented control and the
 * toolbar's menu share one action whose tag is the draw mode, and the view reports mode changes
 * back through the delegate. Closing the window detaches the view and ends the registration.
 */
#include "dialogs/GVImageDiffWindowController.h"

#include "document/GVDocument.h"
#include "document/GVDocumentController.h"
#include "document/GVImageHelpers.h"
#include "foundation/GVCIImageAdditions.h"
#include "foundation/GVLog.h"
#include "foundation/GVOpenObjects.h"
#include "foundation/KLDoubleActionSlider.h"
#include "foundation/KLLocalizedString.h"
#include "foundation/KLNSDictionaryAdditions.h"
#include "ns/Button.h"
#include "ns/Menu.h"
#include "ns/SegmentedControl.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMenu>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// Sent by the bottom buttons, the segmented control and the menu items alike; the sender's tag
// tells which mode is meant.
const QString kSetModeAction = QStringLiteral("setImageDrawModeAction:");

// The image over the union, the added area transparent; a missing image becomes all transparent.
ci::CIImagePtr paddedToUnion(const ci::CIImagePtr &image, const QRectF &bounds) {
    // Cropped to the union, the clear image has the same extent as the other side, so both can be
    // compared over one area.
    if (!image) return klClearImage()->imageByCroppingToRect(bounds);
    if (image->extent() == bounds) return image;
    return imageByReassigningExtent(image, bounds);
}

struct ModeSegment {
    const char *label;
    const char *toolTip;
};
// The position in this table is the segment's tag, and segments are selected by draw mode, so the
// order must follow the mode numbers 0 to 3. The bottom buttons repeat these numbers by hand and
// must change along with it. The texts are stored untranslated and localized where they are used.
constexpr ModeSegment kSegments[] = {
    {"A", "Image A ('a')"}, {"B", "Image B ('b')"}, {"Diff", "Difference ('d')"}, {"Split", "Split ('s')"}};

} // namespace

GVImageDiffWindowController::GVImageDiffWindowController() = default;

GVImageDiffWindowController::~GVImageDiffWindowController() {
    // The view holds a pointer to this controller and must not call it once it is gone.
    if (diffView_) diffView_->setImageDiffDelegate(nullptr);
}

// ---- opening ----

GVImageDiffWindowController *GVImageDiffWindowController::imageDiffWithURLA(const QUrl &urlA,
                                                                            const QUrl &urlB) {
    const cg::ImageRef a = GVCreateImageFromFileURL(urlA);
    // B is not read when A has failed, so the log below names A's URL in that case and B's
    // otherwise. Either failure opens no window.
    const cg::ImageRef b = a ? GVCreateImageFromFileURL(urlB) : nullptr;
    if (!a || !b) {
        GVLog(QStringLiteral("Can't read image at URL %1").arg((a ? urlB : urlA).toString()));
        return nullptr;
    }
    return imageDiffWithImageA(ci::CIImage::imageWithCGImage(a), ci::CIImage::imageWithCGImage(b));
}

GVImageDiffWindowController *GVImageDiffWindowController::imageDiffWithImageDataA(const QByteArray &dataA,
                                                                                  const QByteArray &dataB) {
    QVariantMap propertiesA, propertiesB;
    const cg::ImageRef a = GVCreateImageFromDataWithHintGettingProperties(dataA, {}, &propertiesA);
    const cg::ImageRef b = GVCreateImageFromDataWithHintGettingProperties(dataB, {}, &propertiesB);
    // An undecodable side would otherwise look the same as two equal images.
    if (!a) GVLog(QStringLiteral("Can't read image data A"));
    if (!b) GVLog(QStringLiteral("Can't read image data B"));
    // Called for its printed differences between the two sets of properties; the result isn't used
    // and the window opens either way.
    kl_isEqualToDictionaryAndPrintDiffToStdout(propertiesA, &propertiesB);
    QVariantMap optionsA{{ci::kCIImageProperties, propertiesA}},
        optionsB{{ci::kCIImageProperties, propertiesB}};
    // An undecodable side is passed on as null and shows as a fully transparent image, so the
    // window still opens with the other one.
    return imageDiffWithImageA(a ? ci::CIImage::imageWithCGImage(a, optionsA) : nullptr,
                               b ? ci::CIImage::imageWithCGImage(b, optionsB) : nullptr);
}

GVImageDiffWindowController *GVImageDiffWindowController::imageDiffWithImageA(const ci::CIImagePtr &a,
                                                                              const ci::CIImagePtr &b) {
    auto *controller = new GVImageDiffWindowController;
    const QRectF bounds = KLImageDiffUnionOfExtents(a, b);
    // The bounds and images are stored before window() is called, because loadWindow() sizes the
    // window from the bounds and windowDidLoad() hands the images to the view.
    controller->unionImageBounds_ = bounds;
    controller->imageA_ = paddedToUnion(a, bounds);
    controller->imageB_ = paddedToUnion(b, bounds);
    // Keeps the controller on record while its window is open; windowWillClose() takes it off
    // again.
    GVAddOpenObject(static_cast<QObject *>(controller));
    QWidget *window = controller->window();
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect available = screen->availableGeometry();
        // Centres the window with the size loadWindow() gave it: in an available area of 1920 x
        // 1040 at the origin the centre is (959, 519), so a 640 x 480 window goes to (639, 279).
        window->move(available.center() - QPoint(window->width() / 2, window->height() / 2));
    }
    controller->showWindow();
    // The mode's message was placed while the window was not on the screen yet: show it again over
    // the view where the window now stands.
    if (controller->diffView_) controller->diffView_->postCanvasNotificationForImageModeChange();
    return controller;
}

// ---- front documents ----

bool GVImageDiffWindowController::canCompareTwoFrontDocuments(
    const std::vector<std::shared_ptr<ns::Document>> &documents) {
    int images = 0;
    // Counts only GVDocument objects and stops at the second, the same rule by which
    // compareTwoFrontDocuments() picks its images.
    for (const auto &document : documents)
        if (std::dynamic_pointer_cast<GVDocument>(document) && ++images == 2) return true;
    return false;
}

GVImageDiffWindowController *GVImageDiffWindowController::compareTwoFrontDocuments(
    const std::vector<std::shared_ptr<ns::Document>> &documents) {
    if (documents.size() <= 1) {
        GVLog(QStringLiteral("Not enough open documents to compare with"));
        return nullptr;
    }
    std::vector<std::shared_ptr<GVDocument>> images;
    // Takes the first two image documents in list order, skipping other kinds: the first becomes
    // image A, the second image B.
    for (const auto &document : documents)
        if (auto image = std::dynamic_pointer_cast<GVDocument>(document)) {
            images.push_back(std::move(image));
            if (images.size() == 2) break;
        }
    if (images.size() < 2) return nullptr;
    return imageDiffWithImageA(images[0]->CIImage(), images[1]->CIImage());
}

namespace {
std::vector<std::shared_ptr<ns::Document>> openDocuments() {
    const auto &documents = GVDocumentController::gvshared().documents();
    // A copy with shared pointers, which keeps the documents alive while they are examined.
    return {documents.begin(), documents.end()};
}
} // namespace

GVImageDiffWindowController *GVImageDiffWindowController::compareTwoFrontWindows() {
    return compareTwoFrontDocuments(openDocuments());
}

bool GVImageDiffWindowController::canCompareTwoFrontWindows() {
    return canCompareTwoFrontDocuments(openDocuments());
}

QString GVImageDiffWindowController::compareTwoFrontWindowsTitle() {
    return KLLocalizedString("Compare Two Front Windows");
}

void GVImageDiffWindowController::installABHelpers(const CommandEntryAdder &add) {
    if (!add) return;
    // The second callback reports whether two image documents are open, so the entry's state
    // follows the same list the comparison will use.
    add(
        compareTwoFrontWindowsTitle(), [](QObject *) { compareTwoFrontWindows(); },
        [](QObject *) { return canCompareTwoFrontWindows(); });
}

// ---- window ----

ns::Button *GVImageDiffWindowController::makeModeButton(QWidget *parent, const QString &title, int tag,
                                                        const QString &toolTip) {
    auto *button = new ns::Button(parent);
    button->setTitle(title);
    button->setTag(tag);
    button->setToolTip(toolTip);
    // The target is set later, in windowDidLoad().
    button->setAction(kSetModeAction);
    // A click must not take the keyboard focus from the comparison view, which receives it in
    // windowDidLoad(); the tooltips name keys for the modes.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

QWidget *GVImageDiffWindowController::loadWindow() {
    auto *window = new QWidget(nullptr, Qt::Window);
    window->setObjectName(QStringLiteral("GVImageDiffWindowController"));
    window->setWindowTitle(KLLocalizedString("Image Comparison"));
    window->setMinimumSize(480, 360);
    auto *layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 6);
    layout->setSpacing(4);

    windowToolbar_ = new ns::Toolbar(ToolbarIdentifier, window);
    layout->addWidget(windowToolbar_);

    scrollView_ = new KLScrollView(window);
    diffView_ = new KLImageDiffView(scrollView_);
    layout->addWidget(scrollView_, 1);

    // Has no parent yet: loadToolbar() hands it to the toolbar item, and also gives the four
    // segments their labels and tags.
    toolbarPaletteSegmentedSwitcherView_ = new QWidget;
    auto *switcherLayout = new QHBoxLayout(toolbarPaletteSegmentedSwitcherView_);
    switcherLayout->setContentsMargins(0, 0, 0, 0);
    toolbarPaletteSegmentedControl_ = new ns::SegmentedControl(toolbarPaletteSegmentedSwitcherView_);
    toolbarPaletteSegmentedControl_->setSegmentCount(4);
    switcherLayout->addWidget(toolbarPaletteSegmentedControl_);

    auto *bottom = new QHBoxLayout;
    bottom->setContentsMargins(10, 0, 10, 0);
    bottom->setSpacing(6);
    drawImageAButton_ =
        makeModeButton(window, KLLocalizedString("A"), 0, KLLocalizedString(kSegments[0].toolTip));
    drawImageBButton_ =
        makeModeButton(window, KLLocalizedString("B"), 1, KLLocalizedString(kSegments[1].toolTip));
    drawImageDiffButton_ =
        makeModeButton(window, KLLocalizedString("Diff"), 2, KLLocalizedString(kSegments[2].toolTip));
    drawImageSplitButton_ =
        makeModeButton(window, KLLocalizedString("Split"), 3, KLLocalizedString(kSegments[3].toolTip));
    for (ns::Button *button : {drawImageAButton_.data(), drawImageBButton_.data(),
                               drawImageDiffButton_.data(), drawImageSplitButton_.data()})
        bottom->addWidget(button);
    bottom->addStretch(1);
    scaleOutButton_ = new ns::Button(window);
    scaleOutButton_->setTitle(QStringLiteral("−"));
    scaleOutButton_->setToolTip(KLLocalizedString("Zoom Out"));
    scaleOutButton_->setFocusPolicy(Qt::NoFocus);
    scaleSlider_ = new GVDoubleActionSlider(window);
    scaleSlider_->setOrientation(Qt::Horizontal);
    scaleSlider_->setFixedWidth(160);
    scaleSlider_->setFocusPolicy(Qt::NoFocus);
    scaleInButton_ = new ns::Button(window);
    scaleInButton_->setTitle(QStringLiteral("+"));
    scaleInButton_->setToolTip(KLLocalizedString("Zoom In"));
    scaleInButton_->setFocusPolicy(Qt::NoFocus);
    scaleTextField_ = new QLabel(window);
    scaleTextField_->setMinimumWidth(48);
    scaleTextField_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    bottom->addWidget(scaleOutButton_);
    bottom->addWidget(scaleSlider_);
    bottom->addWidget(scaleInButton_);
    bottom->addWidget(scaleTextField_);
    layout->addLayout(bottom);

    // Large enough for the images at 100 % where the screen allows.
    QSize size(int(std::ceil(unionImageBounds_.width())) + 40,
               int(std::ceil(unionImageBounds_.height())) + 120);
    // At most 85 % of the available screen: a union of 3000 x 2000 asks for 3040 x 2120, and an
    // area of 1920 x 1040 limits that to 1632 x 884.
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        const QSize room = screen->availableGeometry().size() * 0.85;
        size = size.boundedTo(room);
    }
    // The lower limit is applied last and so wins over the screen limit; a union of 100 x 100 asks
    // for 140 x 220 and gets 640 x 480.
    window->resize(size.expandedTo(QSize(640, 480)));
    return window;
}

void GVImageDiffWindowController::windowDidLoad() {
    // Set before the images arrive, so that a mode change reported while they load already finds
    // its delegate.
    diffView_->setImageDiffDelegate(this);
    diffView_->compareImageA(imageA_, imageB_);
    diffView_->connectToZoomSlider(scaleSlider_, scaleTextField_, scaleOutButton_, scaleInButton_);
    diffView_->setFocus(Qt::OtherFocusReason);
    // The buttons' actions reach the comparison view.
    for (ns::Button *button : {drawImageAButton_.data(), drawImageBButton_.data(),
                               drawImageDiffButton_.data(), drawImageSplitButton_.data()})
        button->setTarget(diffView_);
    loadToolbar();
    // Selects the segment of the current mode by hand. This has to follow loadToolbar(), since the
    // segments have no tags to be found by before it.
    imageDiffViewDidChangeDrawModeTo(diffView_, diffView_->imageDrawMode());
}

void GVImageDiffWindowController::windowWillClose() {
    if (diffView_) {
        // Stops the animation and detaches the view first, so that neither goes on working with a
        // controller that is being closed.
        diffView_->stopDiffAnimation();
        diffView_->setImageDiffDelegate(nullptr);
    }
    ns::WindowController::windowWillClose();
    // The cast to QObject yields the same address that was registered on opening; a plain cast of
    // this to void could differ with several base classes.
    GVRemoveOpenObject(static_cast<const void *>(static_cast<QObject *>(this)));
}

// ---- canvas and comparison delegate ----

std::optional<QRectF> GVImageDiffWindowController::pixelBoundsForCICanvas(KLCICanvas *) {
    // Both images already share the union's extent. The mode for both needs twice the width, so
    // 800 x 600 becomes 1600 x 600; the origin and height stay.
    QRectF bounds = unionImageBounds_;
    if (diffView_ && diffView_->imageDrawMode() == KLImageDiffDrawModeBoth)
        bounds.setWidth(bounds.width() * 2);
    return bounds;
}

void GVImageDiffWindowController::imageDiffViewDidChangeDrawModeTo(KLImageDiffView *, int mode) {
    // Keeps the segmented control in step when the mode was changed from elsewhere, such as a
    // bottom button.
    if (toolbarPaletteSegmentedControl_) toolbarPaletteSegmentedControl_->selectSegmentWithTag(mode);
}

// ---- toolbar ----

void GVImageDiffWindowController::loadToolbar() {
    toolbarItems_.clear();
    ns::SegmentedControl *segmented = toolbarPaletteSegmentedControl_;
    for (int i = 0; i < 4; ++i) {
        segmented->setLabel(KLLocalizedString(kSegments[i].label), i);
        segmented->setTag(i, i);
        segmented->setToolTip(KLLocalizedString(kSegments[i].toolTip), i);
    }
    segmented->setAction(kSetModeAction);
    segmented->setTarget(diffView_);

    auto *item = new ns::ToolbarItem(ImageViewOptionsIdentifier);
    const QString title = KLLocalizedString("Image View Options");
    item->setLabel(title);
    item->setPaletteLabel(title);
    item->setToolTip(title);
    item->setView(toolbarPaletteSegmentedSwitcherView_);
    // The same four modes as a menu, for use without the segmented control; showToolbarMenuForm()
    // opens its submenu on a right click.
    auto *menuForm = new ns::MenuItem(title);
    auto *submenu = new ns::Menu(title);
    for (int i = 0; i < 4; ++i) {
        ns::MenuItem *mode = submenu->addItemWithTitle(KLLocalizedString(kSegments[i].label), kSetModeAction);
        mode->setKeyEquivalent({});
        mode->setTag(i);
    }
    menuForm->setSubmenu(submenu);
    item->setMenuFormRepresentation(menuForm);
    toolbarItems_.insert(ImageViewOptionsIdentifier, item);

    windowToolbar_->setToolButtonStyle(Qt::ToolButtonIconOnly);
    windowToolbar_->setIconSize(QSize(16, 16));
    windowToolbar_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(windowToolbar_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &position) { showToolbarMenuForm(windowToolbar_->mapToGlobal(position)); });
    // Comes last: from here on the toolbar can ask for its items, and toolbarItems_ must be filled
    // by then.
    windowToolbar_->setDelegate(this);
}

void GVImageDiffWindowController::showToolbarMenuForm(const QPoint &globalPosition) {
    ns::ToolbarItem *item = toolbarItems_.value(ImageViewOptionsIdentifier);
    // An identifier that isn't in the map gives null, so each step down to the submenu is checked
    // before it is used.
    if (!item || !item->menuFormRepresentation() || !item->menuFormRepresentation()->submenu()) return;
    item->menuFormRepresentation()->submenu()->popup(globalPosition);
}

ns::ToolbarItem *GVImageDiffWindowController::itemForItemIdentifier(ns::Toolbar *, const QString &identifier,
                                                                    bool) {
    // Null for identifiers without an entry, such as the flexible space listed in
    // defaultItemIdentifiers().
    return toolbarItems_.value(identifier);
}

QStringList GVImageDiffWindowController::defaultItemIdentifiers(ns::Toolbar *) {
    // The flexible space in front pushes the view options to the far end of the toolbar.
    return {ns::Toolbar::FlexibleSpaceItemIdentifier, ImageViewOptionsIdentifier};
}
