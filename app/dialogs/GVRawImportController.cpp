#include "dialogs/GVRawImportController.h"

#include "cg/ColorSpace.h"
#include "dialogs/GVDialogSupport.h"
#include "document/GVDocument.h"
#include "document/GVDocumentController.h"
#include "document/GVWindowControllerInterface.h"
#include "foundation/GVLog.h"
#include "foundation/GVOpenObjects.h"
#include "foundation/KLAlert.h"
#include "foundation/KLEventAdditions.h"
#include "foundation/KLLocalizedString.h"
#include "foundation/KLNSMenuAdditions.h"
#include "layers/GVLayer.h"
#include "ns/Formatter.h"
#include "ns/Menu.h"
#include "ns/UserDefaults.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QScreen>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace {

// The longer side of the preview on screen, in pixels.
constexpr int kPreviewSide = 480;
// The smallest side the size fields accept.
constexpr int kMinimumSide = 5;

} // namespace

GVRawImportController::GVRawImportController(std::shared_ptr<ci::CIRAWFilter> filter)
    : filter_(std::move(filter)), targetSize_(filter_->nativeSize()) {}

GVRawImportController::~GVRawImportController() = default;

GVRawImportController *GVRawImportController::showRawImportControllerForFileAtURL(const QString &path) {
    ns::Error error;
    auto filter = ci::CIRAWFilter::filterWithImageURL(path, &error);
    if (filter && filter->nativeSize().isEmpty()) filter.reset();
    if (filter) {
        // A file the decoder recognises but cannot develop counts as unreadable too.
        filter->setDraftModeEnabled(!ns::UserDefaults::standardUserDefaults().boolForKey("disallowRAWDraft"));
        if (!filter->outputImage(8, &error)) filter.reset();
    }
    if (!filter) {
        KLAlert alert;
        alert.setMessageText(
            KLLocalizedString("The file “%1” could not be opened.").arg(QFileInfo(path).fileName()));
        alert.setInformativeText(KLLocalizedString("Orvia currently does not support this raw file format."));
        alert.addButtonWithTitle(KLLocalizedString("OK"));
        alert.runModal();
        return nullptr;
    }
    auto *controller = new GVRawImportController(std::move(filter));
    QWidget *window = controller->window();
    controller->updateImage();
    window->adjustSize();
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect available = screen->availableGeometry();
        window->move(available.center() - QPoint(window->width() / 2, window->height() / 2));
    }
    window->show();
    window->raise();
    window->activateWindow();
    GVAddOpenObject(static_cast<QObject *>(controller));
    return controller;
}

QWidget *GVRawImportController::loadWindow() {
    auto *window = new GVSheetWindow(QStringLiteral("GVRawImportController"));
    window->onCancel = [this] { cancel(); };

    previewView_ = new QLabel(window);
    previewView_->setObjectName(QStringLiteral("previewView"));
    previewView_->setAlignment(Qt::AlignCenter);
    previewView_->setMinimumSize(kPreviewSide, kPreviewSide * 2 / 3);
    previewView_->setFrameShape(QFrame::StyledPanel);
    cameraLabel_ = new QLabel(window);
    cameraLabel_->setObjectName(QStringLiteral("cameraLabel"));

    auto *grid = new QGridLayout;
    int row = 0;
    // Exposure: a reset button for its label, a slider and a field.
    auto *exposureReset = new QPushButton(tr("Exposure:"), window);
    exposureReset->setFlat(true);
    exposureReset->setToolTip(tr("The exposure adjustment in EV. Click to reset."));
    connect(exposureReset, &QPushButton::clicked, this,
            [this, exposureReset] { resetFilterKey(exposureReset); });
    exposureSlider_ = new ns::Slider(window);
    exposureSlider_->setObjectName(QStringLiteral("exposureSlider"));
    exposureSlider_->setMinValue(-5);
    exposureSlider_->setMaxValue(5);
    exposureSlider_->setContinuous(true);
    exposureSlider_->setMinimumWidth(220);
    connect(exposureSlider_, &ns::Slider::userChangedValue, this,
            [this](double value) { setExposure(value, exposureSlider_); });
    exposureField_ = new ns::TextField(window);
    exposureField_->setObjectName(QStringLiteral("exposureField"));
    exposureField_->setMaximumWidth(70);
    auto exposureFormatter = std::make_shared<ns::NumberFormatter>();
    exposureFormatter->setNumberStyle(ns::NumberFormatter::NumberStyle::Decimal);
    exposureFormatter->setMinimum(-5);
    exposureFormatter->setMaximum(5);
    exposureFormatter->setMaximumFractionDigits(2);
    exposureField_->setFormatter(exposureFormatter);
    connect(exposureField_, &QLineEdit::editingFinished, this, [this] {
        if (!refreshing_) setExposure(exposureField_->doubleValue(), exposureField_);
    });
    grid->addWidget(exposureReset, row, 0, Qt::AlignRight);
    grid->addWidget(exposureSlider_, row, 1);
    grid->addWidget(exposureField_, row, 2);
    ++row;
    grid->addWidget(new QLabel(tr("Baseline Exposure:"), window), row, 0, Qt::AlignRight);
    baselineLabel_ = new QLabel(window);
    grid->addWidget(baselineLabel_, row, 1, 1, 2);
    ++row;
    // What the decoder does not do: shown, and disabled.
    for (const char *title : {"Detail:", "Local Tone Map:", "Moiré Reduction:"}) {
        auto *label = new QLabel(tr(title), window);
        auto *slider = new ns::Slider(window);
        slider->setEnabled(false);
        label->setEnabled(false);
        grid->addWidget(label, row, 0, Qt::AlignRight);
        grid->addWidget(slider, row, 1);
        unsupported_ << slider;
        ++row;
    }
    auto *lens = new QCheckBox(tr("Lens Correction"), window);
    lens->setEnabled(false);
    unsupported_ << lens;
    grid->addWidget(lens, row++, 1);

    // Output size and depth.
    widthField_ = new ns::TextField(window);
    widthField_->setObjectName(QStringLiteral("widthField"));
    heightField_ = new ns::TextField(window);
    heightField_->setObjectName(QStringLiteral("heightField"));
    for (ns::TextField *field : {widthField_.data(), heightField_.data()}) {
        field->setMaximumWidth(80);
        auto formatter = std::make_shared<ns::NumberFormatter>();
        formatter->setAllowsFloats(false);
        formatter->setMinimum(1);
        field->setFormatter(formatter);
        connect(field, &QLineEdit::editingFinished, this, [this, field] { sizeDidChange(field); });
    }
    auto *sizeRow = new QHBoxLayout;
    sizeRow->addWidget(widthField_);
    sizeRow->addWidget(new QLabel(QStringLiteral("×"), window));
    sizeRow->addWidget(heightField_);
    sizeRow->addWidget(new QLabel(tr("pixels"), window));
    sizeRow->addStretch();
    grid->addWidget(new QLabel(tr("Size:"), window), row, 0, Qt::AlignRight);
    grid->addLayout(sizeRow, row++, 1, 1, 2);
    depthPopUp_ = new ns::PopUpButton(window);
    depthPopUp_->setObjectName(QStringLiteral("depthPopUp"));
    grid->addWidget(new QLabel(tr("Depth:"), window), row, 0, Qt::AlignRight);
    grid->addWidget(depthPopUp_, row++, 1, Qt::AlignLeft);

    cancelButton_ = new QPushButton(tr("Cancel"), window);
    connect(cancelButton_, &QPushButton::clicked, this, [this] { cancel(cancelButton_); });
    openButton_ = new QPushButton(tr("Open"), window);
    openButton_->setDefault(true);
    openButton_->setToolTip(tr("Hold Ctrl to keep this window open for another import."));
    connect(openButton_, &QPushButton::clicked, this, [this] { ok(openButton_); });
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cancelButton_);
    buttons->addWidget(openButton_);

    auto *side = new QVBoxLayout;
    side->addWidget(cameraLabel_);
    side->addLayout(grid);
    side->addStretch();
    side->addLayout(buttons);
    auto *layout = new QHBoxLayout(window);
    layout->addWidget(previewView_, 1);
    layout->addLayout(side);
    return window;
}

void GVRawImportController::awakeFromNib() {
    QWidget *window = this->window();
    window->setWindowTitle(QFileInfo(filter_->path()).fileName());
    const QString model = filter_->cameraModel().trimmed();
    const QString make = filter_->cameraMake().trimmed();
    cameraLabel_->setText(
        QStringLiteral("%1 %2").arg(model.isEmpty() ? QStringLiteral("<Unknown>") : model,
                                    make.isEmpty() ? QString() : QStringLiteral("(%1)").arg(make)));
    baselineLabel_->setText(QString::asprintf("%+.2f EV", filter_->baselineExposure()));
    refreshing_ = true;
    exposureSlider_->setDoubleValue(filter_->exposure());
    exposureField_->setDoubleValue(filter_->exposure());
    widthField_->setIntegerValue(targetSize_.width());
    heightField_->setIntegerValue(targetSize_.height());
    refreshing_ = false;
    loadBitDepth();
    KLLocalizeObject(window);
}

void GVRawImportController::loadBitDepth() {
    depthPopUp_->removeAllItems();
    depthPopUp_->addItemWithTitle(tr("8 Bits Per Channel"))->setTag(8);
    const int depth = filter_->bitsPerSample();
    if (depth > 8) {
        depthPopUp_->addItemWithTitle(tr("16 Bits Per Channel"))->setTag(16);
        depthPopUp_->addItemWithTitle(tr("32 Bits Per Channel"))->setTag(32);
        depthPopUp_->selectItemWithTag(depth > 16 ? 32 : 16);
    } else {
        depthPopUp_->selectItemWithTag(8);
    }
}

void GVRawImportController::setExposure(double ev, QObject *from) {
    if (!std::isfinite(ev)) return;
    ev = std::clamp(ev, -5.0, 5.0);
    filter_->setExposure(ev);
    refreshing_ = true;
    if (from != exposureSlider_) exposureSlider_->setDoubleValue(ev);
    if (from != exposureField_) exposureField_->setDoubleValue(ev);
    refreshing_ = false;
    updateImage();
}

void GVRawImportController::resetFilterKey(QObject *) {
    setExposure(0, nullptr);
}

void GVRawImportController::sizeDidChange(QObject *sender) {
    if (refreshing_) return;
    const QSize native = filter_->nativeSize();
    const double w0 = native.width(), h0 = native.height();
    int width = targetSize_.width(), height = targetSize_.height();
    if (sender == heightField_ && std::abs(heightField_->doubleValue() - height) > 0.000001) {
        height = std::max(kMinimumSide, int(heightField_->integerValue()));
        width = int(std::floor(w0 * height / h0));
    } else if (sender == widthField_ && std::abs(widthField_->doubleValue() - width) > 0.000001) {
        width = std::max(kMinimumSide, int(widthField_->integerValue()));
        height = int(std::floor(h0 * width / w0));
    } else {
        return;
    }
    targetSize_ = QSize(std::max(kMinimumSide, width), std::max(kMinimumSide, height));
    refreshing_ = true;
    widthField_->setIntegerValue(targetSize_.width());
    heightField_->setIntegerValue(targetSize_.height());
    refreshing_ = false;
    updateImage();
}

void GVRawImportController::updateImage() {
    const cg::ImageRef image = filter_->outputImage(8);
    if (!image) return;
    // Linear light shown in the screen's sRGB.
    QImage shown = image->toQImage(QImage::Format_RGB32, cg::ColorSpace::sRGB());
    preview_ = shown.scaled(kPreviewSide, kPreviewSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    if (previewView_) previewView_->setPixmap(QPixmap::fromImage(preview_));
}

void GVRawImportController::ok(QObject *) {
    openDocument(KLEventAdditions::commandKeyDown());
}

std::shared_ptr<GVDocument> GVRawImportController::openDocument(bool keepWindow) {
    if (closed_) return nullptr;
    const bool wasDraft = filter_->isDraftModeEnabled();
    const double wasScale = filter_->scaleFactor();
    const QSize native = filter_->nativeSize();
    filter_->setDraftModeEnabled(false);
    filter_->setScaleFactor(std::min(double(targetSize_.width()) / native.width(),
                                     double(targetSize_.height()) / native.height()));
    const int depth = int(depthPopUp_ ? depthPopUp_->selectedTag() : 16);
    cg::ImageRef image = filter_->outputImage(depth);
    filter_->setDraftModeEnabled(wasDraft);
    filter_->setScaleFactor(wasScale);
    if (image && (int(image->width()) != targetSize_.width() || int(image->height()) != targetSize_.height()))
        image = cg::Image::createWithImageInRect(
            image, QRectF(0, 0, std::min<int>(targetSize_.width(), int(image->width())),
                          std::min<int>(targetSize_.height(), int(image->height()))));
    // Without a profile to choose, 8- and 16-bit documents take sRGB (integer samples in linear light
    // band in the shadows); 32-bit ones keep extended linear light.
    if (image && depth != 32)
        image = cg::Image::createFromQImage(
            image->toQImage(depth == 8 ? QImage::Format_RGBA8888 : QImage::Format_RGBA64,
                            cg::ColorSpace::sRGB()),
            cg::ColorSpace::sRGB());
    if (!image) {
        GVLog(QStringLiteral("Could not create the raw image"));
        return nullptr;
    }
    auto document = GVDocumentController::gvshared().makeUntitledDocumentWithCGImage(image);
    if (!document) {
        GVLog(QStringLiteral("Could not create the raw image"));
        return nullptr;
    }
    const QFileInfo file(filter_->path());
    if (!document->layers().empty()) document->layers().front()->setLayerName(file.fileName());
    document->setExifDictionary(filter_->properties());
    document->setProposedSaveFileName(file.completeBaseName());
    document->setProposedSaveDirectoryURL(QUrl::fromLocalFile(file.absolutePath()));
    document->removeAllUndoActions();
    if (auto windowController = document->windowController()) windowController->showWindow();
    if (!keepWindow) closeDown();
    return document;
}

void GVRawImportController::cancel(QObject *) {
    closeDown();
}

void GVRawImportController::closeDown() {
    if (closed_) return;
    closed_ = true;
    if (isWindowLoaded()) window()->hide();
    GVRemoveOpenObject(static_cast<QObject *>(this));
}
