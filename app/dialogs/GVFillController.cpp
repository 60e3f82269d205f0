#include "dialogs/GVFillController.h"

#include "cg/Color.h"
#include "ci/CIColor.h"
#include "ci/CIFilter.h"
#include "dialogs/GVDialogSupport.h"
#include "document/GVImageHelpers.h"
#include "filters/GVBlendMode.h"
#include "foundation/GVCIImageAdditions.h"
#include "foundation/GVLog.h"
#include "foundation/KLFileUtilities.h"
#include "foundation/KLLocalizedString.h"
#include "layers/GVBitmapLayer.h"
#include "layers/GVLayerCanvasServices.h"
#include "layers/GVSelectionMask.h"
#include "ns/NotificationCenter.h"
#include "ns/Pasteboard.h"
#include "ns/Sheet.h"
#include "ns/UserDefaults.h"
#include "ns/Window.h"
#include "window/GVBlendModeMenus.h"
#include "window/GVToolPaletteController.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QTransform>
#include <QVBoxLayout>
#include <QWindow>
#include <cmath>

namespace {

const QString LastOptionKey = QStringLiteral("fillControllerLastSelectedOption");
const QString LastOpacityKey = QStringLiteral("fillControllerLastOpacity");
const QString LastBlendModeKey = QStringLiteral("fillControllerLastBlendMode");
const QString LastCustomColorKey = QStringLiteral("lastFillCustomColor");

const QString UpdateSelectedColorAction = QStringLiteral("updateSelectedColorAction:");
const QString UseImageAction = QStringLiteral("useImageAction:");

ns::UserDefaults &prefs() {
    return ns::UserDefaults::standardUserDefaults();
}

GVFillController::ColorPickerHook &pickerHook() {
    static GVFillController::ColorPickerHook hook;
    return hook;
}

GVLayerCanvasServices *canvasServicesOf(const std::shared_ptr<GVDocument> &document) {
    return document ? dynamic_cast<GVLayerCanvasServices *>(document->canvas().get()) : nullptr;
}

const QMimeData *clipboard() {
    return ns::Pasteboard::generalPasteboard().mimeData();
}

} // namespace

void GVFillController::setColorPickerHook(ColorPickerHook hook) {
    pickerHook() = std::move(hook);
}

GVFillController::GVFillController(GVDocument &document, std::shared_ptr<GVBitmapLayer> layer)
    : document_(document.sharedDocument()), layer_(std::move(layer)) {
    // Every preview is blended over the layer as it was when the window opened.
    originalImage_ = layer_->CIImage();
}

GVFillController *GVFillController::prepare(GVDocument &document) {
    auto layer = std::dynamic_pointer_cast<GVBitmapLayer>(document.currentBitmapLayerOrMask());
    if (!layer) return nullptr;
    // A fill changes pixels like any other edit: a locked layer stays as it is unless unlocked.
    if (layer->checkIfLockedAndStopIfUnlockDeclined()) return nullptr;
    auto *controller = new GVFillController(document, layer);
    QWidget *window = controller->window();
    window->setWindowTitle(controller->windowTitleForDocumentDisplayName(document.displayName()));
    ns::NotificationCenter::defaultCenter().addObserver(
        controller, GVDocumentWillCloseNotification, &document,
        [guarded = QPointer<GVFillController>(controller)](const ns::Notification &) {
            if (guarded) guarded->cancelAction();
        });
    controller->centerWindow();
    return controller;
}

void GVFillController::fillControllerForDocument(GVDocument &document) {
    GVFillController *controller = prepare(document);
    if (!controller) return;
    QPointer<GVFillController> guarded(controller);
    ns::Application::runModalForWindow(controller->window());
    // Closing the window any other way than OK or Cancel (the loop ended under it) still drops the
    // preview.
    if (guarded && !guarded->finished_) guarded->cancelAction();
}

GVFillController *GVFillController::beginFillControllerForDocument(GVDocument &document) {
    GVFillController *controller = prepare(document);
    if (!controller) return nullptr;
    controller->session_ = ns::Application::beginModalSessionForWindow(controller->window());
    return controller;
}

void GVFillController::centerWindow() {
    QWidget *window = this->window();
    window->adjustSize();
    QRectF area;
    if (auto document = doc())
        if (QWidget *owner = GVWindowForSheet(*document); owner && owner->isVisible())
            area = owner->frameGeometry();
    if (area.isEmpty()) area = ns::screenVisibleFrame(window);
    if (area.isEmpty()) return;
    const QSize size = window->size();
    window->move(int(area.center().x() - size.width() / 2.0), int(area.center().y() - size.height() / 2.0));
}

QString GVFillController::windowTitleForDocumentDisplayName(const QString &) {
    return KLLocalizedString("Fill");
}

QWidget *GVFillController::loadWindow() {
    auto *window = new GVSheetWindow(QStringLiteral("GVFillController"));
    window->onCancel = [this] { cancelAction(); };
    window->setWindowTitle(KLLocalizedString("Fill"));

    usePopUp_ = new ns::PopUpButton(window);
    usePopUp_->setObjectName(QStringLiteral("usePopUp"));
    const std::pair<const char *, int> options[] = {
        {"Custom Color", CustomColor},
        {"Front Color", FrontColor},
        {"Back Color", BackColor},
        {"Clipboard Image", ClipboardImage},
        {"Black", Black},
        {"50% Gray", Grey},
        {"White", White},
    };
    for (const auto &[title, tag] : options) {
        ns::MenuItem *item = usePopUp_->addItemWithTitle(KLLocalizedString(title));
        item->setTag(tag);
        item->setTarget(this);
        item->setActionName(tag == ClipboardImage ? UseImageAction : UpdateSelectedColorAction);
    }
    // The pop-up selects the chosen item after its action ran: a clipboard item that gave no image
    // goes back to the option in use, so that the menu shows what the preview and OK use.
    connect(usePopUp_, &ns::PopUpButton::activated, this, [this] {
        if (usePopUp_->selectedTag() != lastGoodOption_) usePopUp_->selectItemWithTag(lastGoodOption_);
    });

    frontColorWell_ = new GVZaredaColorWell(window);
    frontColorWell_->setObjectName(QStringLiteral("frontColorWell"));

    opactiySlider_ = new ns::Slider(window);
    opactiySlider_->setObjectName(QStringLiteral("opactiySlider"));
    opactiySlider_->setMinimumWidth(180);
    opactiyPercentage_ = new QLabel(window);
    opactiyPercentage_->setMinimumWidth(40);
    opactiyPercentage_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    blendPopUp_ = new ns::PopUpButton(window);
    blendPopUp_->setObjectName(QStringLiteral("blendPopUp"));

    okButton_ = new QPushButton(KLLocalizedString("OK"), window);
    okButton_->setObjectName(QStringLiteral("okButton"));
    okButton_->setDefault(true);
    connect(okButton_, &QPushButton::clicked, this, [this] { commitFillAction(okButton_); });
    cancelButton_ = new QPushButton(KLLocalizedString("Cancel"), window);
    cancelButton_->setObjectName(QStringLiteral("cancelButton"));
    connect(cancelButton_, &QPushButton::clicked, this, [this] { cancelAction(cancelButton_); });

    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(KLLocalizedString("Use:"), window), 0, 0, Qt::AlignRight);
    auto *useRow = new QHBoxLayout;
    useRow->addWidget(usePopUp_);
    useRow->addWidget(frontColorWell_);
    useRow->addStretch();
    grid->addLayout(useRow, 0, 1, 1, 2);
    grid->addWidget(new QLabel(KLLocalizedString("Opacity:"), window), 1, 0, Qt::AlignRight);
    grid->addWidget(opactiySlider_, 1, 1);
    grid->addWidget(opactiyPercentage_, 1, 2);
    grid->addWidget(new QLabel(KLLocalizedString("Mode:"), window), 2, 0, Qt::AlignRight);
    grid->addWidget(blendPopUp_, 2, 1, 1, 2, Qt::AlignLeft);
    auto *buttons = GVSheetButtonRow(cancelButton_, okButton_);
    auto *layout = new QVBoxLayout(window);
    layout->addLayout(grid);
    layout->addSpacing(8);
    layout->addLayout(buttons);
    return window;
}

void GVFillController::awakeFromNib() {
    settingUp_ = true;
    usePopUp_->selectItemWithTag(CustomColor);
    updateSelectedColorAction();

    opactiySlider_->setMinValue(0);
    opactiySlider_->setMaxValue(1);
    opactiySlider_->setDoubleValue(1);
    opactiySlider_->setContinuous(true);
    opactiySlider_->setTarget(this);
    opactiySlider_->setAction(QStringLiteral("opacityChangeAction:"));
    const double storedOpacity = prefs().doubleForKey(LastOpacityKey);
    if (storedOpacity > 0) opactiySlider_->setDoubleValue(storedOpacity);
    opacityChangeAction();

    GVLoadCompositingModesToButton(blendPopUp_, {{QStringLiteral("isBrush"), false},
                                                 {QStringLiteral("showCopy"), false},
                                                 {QStringLiteral("showIcons"), true},
                                                 {QStringLiteral("showPassThrough"), false},
                                                 {QStringLiteral("useBitmapModes"), true}});
    if (!blendPopUp_->selectItemWithTag(prefs().integerForKey(LastBlendModeKey)))
        blendPopUp_->selectItemWithTag(0);
    connect(blendPopUp_, &ns::PopUpButton::activated, this, [this] { blendModeChangeAction(blendPopUp_); });

    QColor wellColor(Qt::white);
    if (auto document = doc()) {
        if (GVToolPaletteController *palette = GVPaletteControllerForDocument(*document))
            wellColor = palette->fillColor().toQColor();
        else if (GVLayerCanvasServices *canvas = canvasServicesOf(document))
            wellColor = canvas->paletteFillColor();
    }
    const QVariant archived =
        GVUnarchiveDataOfClasses(prefs().dataForKey(LastCustomColorKey), {QMetaType::fromType<cg::Color>()});
    if (archived.canConvert<cg::Color>()) wellColor = archived.value<cg::Color>().toQColor();
    frontColorWell_->setColor(wellColor);
    frontColorWell_->setTarget(this);
    frontColorWell_->setAction(QStringLiteral("colorDidChange:"));
    frontColorWell_->setZaredaDelegate(this);

    const qint64 storedOption = prefs().integerForKey(LastOptionKey);
    if (storedOption == ClipboardImage) {
        if (GVHasImageOnPasteboard(clipboard())) {
            usePopUp_->selectItemWithTag(ClipboardImage);
            useImageAction();
        } else {
            usePopUp_->selectItemWithTag(CustomColor);
            updateSelectedColorAction();
        }
    } else {
        if (!usePopUp_->selectItemWithTag(storedOption)) usePopUp_->selectItemWithTag(CustomColor);
        updateSelectedColorAction();
    }
    settingUp_ = false;
    updatePreview();
}

void GVFillController::selectUseItemFromSender(QObject *sender) {
    auto *item = qobject_cast<ns::MenuItem *>(sender);
    if (item && usePopUp_ && usePopUp_->popUpMenu()->items().contains(item)) usePopUp_->selectItem(item);
}

void GVFillController::updateColorWellState() {
    if (!frontColorWell_) return;
    frontColorWell_->setHidden(false);
    frontColorWell_->setEnabled(usePopUp_ && usePopUp_->selectedTag() == CustomColor);
    if (!frontColorWell_->isEnabled() && frontColorWell_->isActive()) frontColorWell_->deactivate();
}

void GVFillController::updateSelectedColorAction(QObject *sender) {
    selectUseItemFromSender(sender);
    if (!usePopUp_) return;
    lastGoodOption_ = usePopUp_->selectedTag();
    updateColorWellState();
    updatePreview();
}

void GVFillController::useImageAction(QObject *sender) {
    selectUseItemFromSender(sender);
    cg::ImageRef image = GVCreateImageFromPasteboard(clipboard());
    if (!image) {
        GVLog(QStringLiteral("%1:%2").arg(QStringLiteral("useImageAction:")).arg(__LINE__));
        GVLog(QStringLiteral("Could not create image from clipboard!"));
        // The option in use stays in use, and the pop-up says so.
        if (usePopUp_) usePopUp_->selectItemWithTag(lastGoodOption_);
        return;
    }
    patternImage_ = ci::CIImage::imageWithCGImage(image);
    lastGoodOption_ = ClipboardImage;
    updateColorWellState();
    updatePreview();
}

float GVFillController::opacityValue() const {
    const double value = opactiySlider_ ? opactiySlider_->doubleValue() : 1.0;
    // Whole percents; the small allowance keeps values such as 0.29 (28.999… times 100) at 29.
    return float(std::floor(value * 100 + 1e-6) / 100);
}

void GVFillController::opacityChangeAction(QObject *) {
    if (opactiyPercentage_)
        opactiyPercentage_->setText(QString::asprintf("%d%%", int(std::lround(opacityValue() * 100))));
    updatePreview();
}

void GVFillController::blendModeChangeAction(QObject *) {
    updatePreview();
}

void GVFillController::colorDidChange(QObject *) {
    if (frontColorWell_) {
        const QColor color = frontColorWell_->color();
        if (color.isValid() && color.alphaF() < 1 && opactiySlider_) {
            opactiySlider_->setDoubleValue(color.alphaF());
            opacityChangeAction();
        }
    }
    updatePreview();
}

bool GVFillController::zaredaColorWell(GVZaredaColorWell *well, QMouseEvent *event) {
    if (!well) return false;
    // Ctrl (the Command key here) opens the shared colour panel as a plain well does; the panel is
    // made transient for this window first, so that it takes input while the window runs modally.
    if (event && (event->modifiers() & Qt::ControlModifier)) {
        if (well->isActive()) return false;
        attachColorPanel();
        well->activate();
        return true;
    }
    const ColorPickerHook hook = pickerHook();
    if (!hook) {
        // No picker of the application's own: the shared panel, usable while the window is modal.
        if (well->isActive()) return false;
        attachColorPanel();
        well->activate();
        return true;
    }
    QPointer<GVFillController> guarded(this);
    QPointer<GVZaredaColorWell> guardedWell(well);
    return hook(well, 2, well->color(), event, [guarded, guardedWell](const QColor &color) {
        if (!guarded || !guardedWell) return;
        guardedWell->setColor(color);
        guarded->colorDidChange(guardedWell);
    });
}

void GVFillController::attachColorPanel() {
    QWidget *panel = ns::ColorPanel::sharedColorPanel()->window();
    if (!panel || !isWindowLoaded()) return;
    QWidget *window = this->window();
    window->winId();
    panel->winId();
    if (!panel->windowHandle() || panel->windowHandle()->transientParent() == window->windowHandle()) return;
    // Whether a window may take input during a modal session is settled when it is shown.
    const bool visible = panel->isVisible();
    if (visible) panel->hide();
    panel->windowHandle()->setTransientParent(window->windowHandle());
    if (visible) panel->show();
}

bool GVFillController::validateMenuItem(ns::MenuItem *item) {
    if (item && item->actionName() == UseImageAction) return GVHasImageOnPasteboard(clipboard());
    return true;
}

QColor GVFillController::colorToUse() const {
    const qint64 option = usePopUp_ ? usePopUp_->selectedTag() : qint64(CustomColor);
    auto document = doc();
    GVToolPaletteController *palette = document ? GVPaletteControllerForDocument(*document) : nullptr;
    GVLayerCanvasServices *canvas = canvasServicesOf(document);
    auto front = [&] {
        if (palette) return palette->strokeColor().toQColor();
        return canvas ? canvas->paletteStrokeColor() : QColor(Qt::black);
    };
    auto back = [&] {
        if (palette) return palette->fillColor().toQColor();
        return canvas ? canvas->paletteFillColor() : QColor(Qt::white);
    };
    switch (option) {
    case CustomColor:
        return frontColorWell_ ? frontColorWell_->color() : QColor(Qt::white);
    case FrontColor:
        return front();
    case BackColor:
    case ClipboardImage:
        return back();
    case Black:
        return QColor::fromRgbF(0, 0, 0, 1);
    case Grey:
        return QColor::fromRgbF(0.5f, 0.5f, 0.5f, 1);
    case White:
        return QColor::fromRgbF(1, 1, 1, 1);
    default:
        return frontColorWell_ ? frontColorWell_->color() : QColor(Qt::white);
    }
}

void GVFillController::updatePreview() {
    if (settingUp_ || finished_ || !layer_ || !originalImage_ || !usePopUp_) return;
    auto document = doc();
    if (!document) return;
    const float opacity = opacityValue();

    ci::CIImagePtr fill;
    if (usePopUp_->selectedTag() == ClipboardImage && patternImage_) {
        const ci::CIImagePtr tiled = patternImage_->imageByApplyingFilter(
            QStringLiteral("CIAffineTile"), {{ci::kCIInputTransformKey, QVariant::fromValue(QTransform())}});
        fill = imageWithOpacity(tiled, opacity);
    } else {
        const QColor color = colorToUse().toRgb();
        fill = ci::CIImage::imageWithColor(ci::CIColor(color.redF(), color.greenF(), color.blueF(), opacity));
    }

    const int blendMode = blendPopUp_ ? int(blendPopUp_->selectedTag()) : 0;
    ci::CIFilterPtr blend = GVCIFilterForCGBlendMode(blendMode);
    blend->setValue(QVariant::fromValue(fill), ci::kCIInputImageKey);
    blend->setValue(QVariant::fromValue(originalImage_), ci::kCIInputBackgroundImageKey);
    const ci::CIImagePtr blended = blend->outputImage();
    if (!blended) return;

    const QRectF area = layer_->unionWithCanvasFrame();
    ci::CIImagePtr preview;
    QRectF dirty = area;
    GVLayerCanvasServices *canvas = canvasServicesOf(document);
    // The selection limits the fill unless the selection mask itself is being painted (quick mask).
    const bool restrict =
        canvas && !canvas->inQuickMask() && (canvas->shouldRestrictToSelection() || canvas->hasSelection());
    std::shared_ptr<GVSelectionMask> selection = restrict ? canvas->selectionMaskLayerIfExists() : nullptr;
    ci::CIImagePtr mask = selection ? selection->CIImageForMasking() : nullptr;
    if (mask) {
        preview = blended
                      ->imageByApplyingFilter(
                          QStringLiteral("CIBlendWithMask"),
                          {{ci::kCIInputBackgroundImageKey, QVariant::fromValue(originalImage_)},
                           {ci::kCIInputMaskImageKey, QVariant::fromValue(mask)}})
                      ->imageByCroppingToRect(area);
        dirty = canvas->selectionBounds();
        if (dirty.isEmpty()) dirty = area;
    } else {
        preview = blended->imageByCroppingToRect(area);
    }
    layer_->setPreviewCIImageCanvasDirtyRect(preview, dirty);
}

void GVFillController::commitFillAction(QObject *) {
    if (finished_) return;
    auto document = doc();
    const qint64 option = usePopUp_ ? usePopUp_->selectedTag() : qint64(CustomColor);
    const double opacity = opactiySlider_ ? opactiySlider_->doubleValue() : 1.0;
    const qint64 blendMode = blendPopUp_ ? blendPopUp_->selectedTag() : 0;
    if (option == CustomColor && frontColorWell_)
        prefs().setObject(
            GVArchiveObject(QVariant::fromValue(cg::Color::fromQColor(frontColorWell_->color()))),
            LastCustomColorKey);
    if (layer_ && document) {
        if (!layer_->previewCIImage()) updatePreview();
        if (ci::CIImagePtr preview = layer_->previewCIImage()) {
            // Rendered in the document's working space before it replaces the pixels it is computed
            // from.
            const ci::CIImagePtr image =
                document->commitPixelsOfImage(preview->imageByCroppingToRect(layer_->unionWithCanvasFrame()));
            layer_->setCIImage(image);
            document->setUndoActionName(KLLocalizedString("Fill"));
        }
    }
    cancelAction();
    prefs().setObject(option, LastOptionKey);
    prefs().setObject(float(opacity), LastOpacityKey);
    prefs().setObject(blendMode, LastBlendModeKey);
}

void GVFillController::cancelAction(QObject *) {
    if (finished_) return;
    finished_ = true;
    if (layer_) layer_->setPreviewCIImage(nullptr);
    ns::NotificationCenter::defaultCenter().removeObserver(this);
    if (frontColorWell_ && frontColorWell_->isActive()) frontColorWell_->deactivate();
    if (ns::ColorPanel::sharedColorPanelExists() && isWindowLoaded())
        if (QWidget *panel = ns::ColorPanel::sharedColorPanel()->window();
            panel && panel->windowHandle() &&
            panel->windowHandle()->transientParent() == window()->windowHandle())
            panel->windowHandle()->setTransientParent(nullptr);
    if (isWindowLoaded()) window()->hide();
    ns::Application::stopModalWithCode(ns::ModalResponseOK);
    if (session_) {
        ns::Application::endModalSession(session_);
        session_ = nullptr;
    }
    deleteLater();
}
