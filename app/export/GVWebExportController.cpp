/*
 * Runs a window that encodes a document's visible picture in a chosen format and shows, saves,
 * copies or shares the result. Controls change settings on the main thread, and
 * updateImageWithCurrentSettings() gathers them into an option map for one background job. The job
 * encodes, decodes its own output and posts both to showResult(), which fills the preview, size
 * label and drag file. generation_, cancelledGeneration_ and shownGeneration_ tie results to
 * requests, and canSave() compares them before anything leaves the window. loadingViewSettings_
 * holds back encodes while controls are filled, and closed_ ends all work after cleanup().
 */
#include "export/GVWebExportController.h"

#include "canvas/KLScrollView.h"
#include "ci/CIImage.h"
#include "color/GVColorWell.h"
#include "dialogs/GVDataMergeController.h"
#include "document/GVDocument.h"
#include "document/GVImageHelpers.h"
#include "export/GVExportPDFView.h"
#include "foundation/GVAlertPanels.h"
#include "foundation/GVBitmapContext.h"
#include "foundation/GVLog.h"
#include "foundation/GVOpenObjects.h"
#include "foundation/GVPixelScan.h"
#include "foundation/GVProfile.h"
#include "foundation/KLAlert.h"
#include "foundation/KLBitmapContext.h"
#include "foundation/KLDoubleActionSlider.h"
#include "foundation/KLEventAdditions.h"
#include "foundation/KLFileUtilities.h"
#include "foundation/KLLocalizedString.h"
#include "foundation/KLPixelTrim.h"
#include "graphics/GVShapeLayer.h"
#include "io/ImageProperties.h"
#include "io/ImageTypes.h"
#include "layers/GVGroupLayer.h"
#include "layers/GVLayerFileServices.h"
#include "ns/Button.h"
#include "ns/Dispatch.h"
#include "ns/NotificationCenter.h"
#include "ns/Pasteboard.h"
#include "ns/Responder.h"
#include "ns/Toolbar.h"
#include "ns/TypeIdentifier.h"
#include "ns/UserDefaults.h"
#include "shell/GVApplication.h"
#include "svg/GVCGImageFromVectorflat.h"
#include "window/GVWorkflowRunner.h"
#include "window/KLFileNameItems.h"

#include <QApplication>
#include <QBuffer>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QDrag>
#include <QFileInfo>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QScreen>
#include <QSplitter>
#include <QStandardItemModel>
#include <QThread>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>

namespace {

// Room the window manager's frame and title bar take outside a window.
const QSize kWindowFrameAllowance(16, 56);

// These identifiers serve as item data in the format pop-up, so the comparisons on selectedUTI()
// further down match them as plain strings.
const QString kTypeTGA = QStringLiteral("com.truevision.tga-image");
const QString kTypeKTX = QStringLiteral("org.khronos.ktx");
const QString kTypeEXR = QStringLiteral("com.ilm.openexr-image");
const QString kTypeSVG = QStringLiteral("public.svg-image");
// A second value kept beside the default item data of a pop-up: the action of a preset item
// ("load", "remove", "save") or the file path of a profile item. The default data then stays free
// for the preset's name or the profile's index.
constexpr int kTagRole = Qt::UserRole + 1;
// A profile item's alternate (shown in its place while Alt is held as the list opens): its full path.
constexpr int kFullPathAlternateRole = Qt::UserRole + 7;
constexpr qint64 kLZWTag = 1819965216; // 'lzw '

// The test stand-in of the encoder, read by the jobs' threads: copied under the lock.
std::mutex &encodeHookMutex() {
    // A static inside a function is built on first use, and C++ makes that thread-safe, so a job's
    // thread may be the first to ask for it.
    static std::mutex mutex;
    return mutex;
}

// Hands out the bare reference. Callers must hold encodeHookMutex() while they read or write
// through it, as setEncodeHookForTesting() and encodeHook() do.
GVWebExportController::EncodeHook &encodeHookStorage() {
    static GVWebExportController::EncodeHook hook;
    return hook;
}

// Counts jobs from just before they are queued until they have posted their result, so a job still
// waiting for a thread is counted too. It is atomic because the main thread adds and the jobs'
// threads subtract.
std::atomic<int> &jobCount() {
    static std::atomic<int> count{0};
    return count;
}

// Returns a copy, so the lock is released before the hook is called. A long encode through the
// hook then blocks neither another job nor a test that sets a new one.
GVWebExportController::EncodeHook encodeHook() {
    std::lock_guard lock(encodeHookMutex());
    return encodeHookStorage();
}

// One row of the table in setupFormats(). A title of "-" stands for a separator, an empty type
// leaves the row out of the menu, and inDataMerge tells whether the row is offered in the data
// merge window.
struct Format {
    const char *title;
    QString type;
    bool inDataMerge;
};

// The document as the encoder's data provider for the layered, animated and vector types: the
// document's layers belong to the main thread, so the data is made there while the job waits.
class DocumentDataProvider : public KLImageEncodingDataProvider {
public:
    explicit DocumentDataProvider(std::weak_ptr<GVDocument> document) : document_(std::move(document)) {}
    // Type and options are read from the encoder on the job's thread, then the main thread makes
    // the data while the job blocks. The main thread must therefore never wait for a running job,
    // or the two would wait for each other. If the document is gone by then, the returned data is
    // empty.
    QByteArray dataForImageEncoder(KLImageEncoder &encoder) override {
        const QString type = encoder.uti();
        const QVariantMap options = encoder.options();
        QByteArray data;
        ns::dispatchSyncMain([&] {
            if (const auto document = document_.lock()) data = document->dataForImageEncoder(type, options);
        });
        return data;
    }

private:
    // Weak, so a job still running does not keep a closed document alive. It is locked only on the
    // main thread, for as long as the data is being made.
    std::weak_ptr<GVDocument> document_;
};

// Tells the window's size label the PNG refinement stage, through a weak reference to the label.
class StageDelegate : public KLImageEncoderProgressDelegate {
public:
    explicit StageDelegate(QPointer<QLabel> label) : label_(std::move(label)) {}
    // Called while the job encodes, so the text is only posted to the main thread and the encoder
    // goes on without waiting. A later stage simply replaces the text.
    void imageEncoderBeganStage(KLImageEncoder &, KLImageEncoderStage stage) override {
        QString text;
        if (stage == KLImageEncoderStage::Quantizing)
            text = KLLocalizedString("Spinning up cutting edge quantization routines.");
        else if (stage == KLImageEncoderStage::Crushing)
            text = KLLocalizedString("Please stand by while we crush your bits…");
        // Stages other than the two above have no text of their own and leave the label as it is.
        if (text.isEmpty()) return;
        QPointer<QLabel> label = label_;
        // The weak pointer is tested inside the posted block, on the thread that destroys widgets.
        // The label may be deleted between the posting and the run.
        ns::dispatchAsyncMain([label, text] {
            if (label) label->setText(text);
        });
    }

private:
    QPointer<QLabel> label_;
};

// Decides two things: whether the quality panel is shown, and whether
// updateImageWithCurrentSettings() leaves the compression quality in the encoder's options. A
// lossy format added to the menu has to be added here as well.
bool isLossyType(const QString &t) {
    return t == io::kTypeJPEG || t == kUTTypeKLMozJPEG || t == kUTTypeKLJPEG2000 || t == kUTTypeKLJPEGXL ||
           t == io::kTypeWebP || t == io::kTypeHEIC || t == kUTTypeKLAVIF;
}

// Both TIFF kinds share the 32-bit depth, the compression menu and the file extensions, so those
// rules ask here and not for one type.
bool isTIFFLike(const QString &t) {
    return t == io::kTypeTIFF || t == kUTTypeKLMultiPageTIFF;
}

// Vector output has no pixel size, profile or trim to choose, so updateOptionsAvailablity() turns
// those controls off, and updateSizeLabel() shows the file size without colour details.
bool isVectorLike(const QString &t) {
    return t == kTypeSVG || t == io::kTypePDF;
}

// The animated types take their frames from the layers. They need more than one layer to be
// enabled, offer a frame rate in place of a size, and are played in the preview once encoded.
bool isAnimated(const QString &t) {
    return t == kUTTypeKLAnimatedGIF || t == kUTTypeKLAnimatedPNG;
}

// Draws on a transparent 32 × 32 pixmap with the palette's text colour, so the callbacks give
// coordinates from 0 to 32. The colour is fixed when the icon is made; a later palette change does
// not reach an existing icon.
QIcon drawnIcon(const std::function<void(QPainter &)> &draw) {
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QApplication::palette().color(QPalette::WindowText), 2.5));
    painter.setBrush(Qt::NoBrush);
    draw(painter);
    return QIcon(pixmap);
}

// The picture shown after a failed or cancelled encode: a small sad face.
cg::ImageRef sadImage() {
    // Made once and shared afterwards. The drawing goes through PNG bytes because
    // GVCreateImageFromData() turns encoded data into the cg::ImageRef the preview needs.
    static cg::ImageRef image = [] {
        QImage picture(96, 96, QImage::Format_RGBA8888);
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(QColor(200, 200, 200));
        painter.setPen(QPen(QColor(60, 60, 60), 3));
        painter.drawRoundedRect(QRectF(8, 6, 80, 84), 10, 10);
        painter.drawLine(QPointF(28, 30), QPointF(38, 40));
        painter.drawLine(QPointF(38, 30), QPointF(28, 40));
        painter.drawLine(QPointF(58, 30), QPointF(68, 40));
        painter.drawLine(QPointF(68, 30), QPointF(58, 40));
        // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock. 180 *
        // 16 from 0 is therefore the upper half of the ellipse, which makes the mouth turn down.
        painter.drawArc(QRectF(30, 58, 36, 20), 0, 180 * 16);
        // The painter is ended before the picture is saved, so that all drawing is finished when
        // its pixels are read.
        painter.end();
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "PNG");
        return GVCreateImageFromData(png);
    }();
    return image;
}

// Shows each frame of the animated preview as the view's image A.
class PreviewFrames : public KLImageAnimatorCallbackDelegate {
public:
    explicit PreviewFrames(QPointer<KLImageDiffView> view) : view_(std::move(view)) {}
    void imageAnimatorDidProduceFrame(KLImageAnimatorCallback &, const ci::CIImagePtr &frame, size_t,
                                      double) override {
        // The view is held weakly because the animator may still deliver a frame after the preview
        // was destroyed.
        if (view_) view_->setImageA(frame);
    }

private:
    QPointer<KLImageDiffView> view_;
};

} // namespace

// ---- opening ----

GVWebExportController::GVWebExportController(const std::shared_ptr<GVDocument> &document, bool isDataMerge)
    : gvDocument_(document), isForDataMergeOnly_(isDataMerge) {
    // All three timers are single shot, and starting a running one begins its interval again.
    // retryTimer_ polls every 100 ms for the end of a running job; the other two wait until typing
    // or dragging has paused, 500 ms for the quality field and 200 ms for the palette slider.
    retryTimer_.setSingleShot(true);
    retryTimer_.setInterval(100);
    connect(&retryTimer_, &QTimer::timeout, this, [this] { updateImageWithCurrentSettings(); });
    compressionFieldTimer_.setSingleShot(true);
    compressionFieldTimer_.setInterval(500);
    connect(&compressionFieldTimer_, &QTimer::timeout, this, [this] { compressionFieldDidChange(); });
    paletteTimer_.setSingleShot(true);
    paletteTimer_.setInterval(200);
    connect(&paletteTimer_, &QTimer::timeout, this, [this] { restartEncode(); });
}

// Repeats the essential parts of cleanup() for a controller destroyed without its window closing.
// The job is only told to stop: it holds its own encoder and a weak pointer to this object, so it
// may finish later without touching the controller.
GVWebExportController::~GVWebExportController() {
    if (runningEncoder_) runningEncoder_->setCancelEncoding(true);
    cleanDragAndDropData();
    ns::NotificationCenter::defaultCenter().removeObserver(this);
}

int GVWebExportController::runningJobs() {
    return jobCount().load();
}

// Takes effect for jobs that have not yet reached their encode step, since each job copies the
// hook just before encoding. An empty hook brings back the real encoder.
void GVWebExportController::setEncodeHookForTesting(EncodeHook hook) {
    std::lock_guard lock(encodeHookMutex());
    encodeHookStorage() = std::move(hook);
}

GVWebExportController *
GVWebExportController::webExportForDocument(const std::shared_ptr<GVDocument> &document) {
    return webExportForDocument(document, false);
}

GVWebExportController *
GVWebExportController::webExportForDataMerge(const std::shared_ptr<GVDocument> &document) {
    return webExportForDocument(document, true);
}

// Makes and shows a new window on each call, and returns nullptr without a document.
GVWebExportController *
GVWebExportController::webExportForDocument(const std::shared_ptr<GVDocument> &document, bool isDataMerge) {
    if (!document) return nullptr;
    auto *controller = new GVWebExportController(document, isDataMerge);
    // Registered under its QObject address, and cleanup() removes it with the same cast. A pointer
    // to another base class of the same object can have a different address and would not match
    // the entry.
    GVAddOpenObject(static_cast<QObject *>(controller));
    // Must be set before window() is called: loadWindow() sizes the window from this bitmap, and
    // windowDidLoad() takes originalSize_ from it, with 1 × 1 when there is none.
    controller->bitmapContext_ = document->newContextRefUsingVisibleLayersIncludeShape(true, QColor());
    QWidget *window = controller->window();
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect available = screen->availableGeometry();
        // Centred with its frame: move() places the frame's corner, which the title bar lies below.
        const QSize framed = window->size() + kWindowFrameAllowance;
        // For example, a 1000 × 700 window on a 1920 × 1040 area counts as 1016 × 756 with its
        // frame and goes to x = 452, y = 142. A window larger than the area is kept at the area's
        // left or top edge, because a negative margin becomes 0.
        window->move(available.left() + std::max(0, (available.width() - framed.width()) / 2),
                     available.top() + std::max(0, (available.height() - framed.height()) / 2));
    }
    controller->showWindow();
    return controller;
}

// The name given here is the key that updateOptionsAvailablity() later lists and
// replaceOptionViews() looks up, so the two spellings must agree. The panel starts without a
// parent; loadWindow() puts all of them under optionsView_ once they are built.
QWidget *GVWebExportController::makePanel(const QString &name, const QString &title) {
    auto *panel = new QWidget;
    panel->setObjectName(name + QStringLiteral("Panel"));
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 6, 0, 6);
    layout->setSpacing(4);
    if (!title.isEmpty()) {
        auto *label = new QLabel(title, panel);
        QFont font = label->font();
        font.setBold(true);
        label->setFont(font);
        layout->addWidget(label);
    }
    panels_[name] = panel;
    return panel;
}

// Gives nullptr for a name no panel was made for, so callers test the result before using it.
QWidget *GVWebExportController::optionPanel(const QString &name) const {
    const auto found = panels_.find(name);
    return found == panels_.end() ? nullptr : found->second.data();
}

// Builds the widgets and their ranges, but leaves nearly all values and signal connections to
// windowDidLoad(). Only the paging buttons, the zoom controls and the toolbar are connected here.
// Setting ranges at this point therefore cannot start an encode.
QWidget *GVWebExportController::loadWindow() {
    auto *window = new QWidget(nullptr, Qt::Window);
    window->setObjectName(QStringLiteral("GVWebExportController"));
    window->setMinimumSize(720, 480);
    auto *outer = new QVBoxLayout(window);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // Toolbar: options, share, copy, actions; its items come from loadToolbar().
    windowToolbar_ = new ns::Toolbar(QStringLiteral("GVWindowControllerToolbar"), window);
    windowToolbar_->setObjectName(QStringLiteral("GVWindowControllerToolbar"));
    windowToolbar_->setToolButtonStyle(Qt::ToolButtonIconOnly);
    windowToolbar_->setIconSize(QSize(16, 16));
    outer->addWidget(windowToolbar_);

    auto *splitter = new QSplitter(Qt::Horizontal, window);
    outer->addWidget(splitter, 1);

    sidebar_ = new QWidget;
    sidebar_->setObjectName(QStringLiteral("sidebarOptionsView"));
    sidebar_->setFixedWidth(300);
    auto *side = new QVBoxLayout(sidebar_);
    side->setContentsMargins(10, 8, 10, 8);
    side->setSpacing(6);

    auto *formatRow = new QFormLayout;
    formatPopup_ = new QComboBox(sidebar_);
    formatPopup_->setObjectName(QStringLiteral("formatPopupButton"));
    formatRow->addRow(KLLocalizedString("Format:"), formatPopup_);
    presetPopup_ = new QComboBox(sidebar_);
    presetPopup_->setObjectName(QStringLiteral("presetPopupButton"));
    formatRow->addRow(KLLocalizedString("Preset:"), presetPopup_);
    side->addLayout(formatRow);

    optionsView_ = new QWidget(sidebar_);
    auto *optionsLayout = new QVBoxLayout(optionsView_);
    optionsLayout->setContentsMargins(0, 0, 0, 0);
    optionsLayout->setSpacing(0);
    side->addWidget(optionsView_);

    // Depth.
    QWidget *depth = makePanel(QStringLiteral("depth"), KLLocalizedString("Depth"));
    depthPopup_ = new QComboBox(depth);
    depthPopup_->setObjectName(QStringLiteral("depthPopup"));
    depth->layout()->addWidget(depthPopup_);
    // Resize.
    QWidget *resize = makePanel(QStringLiteral("resize"), KLLocalizedString("Size"));
    auto *resizeRow = new QHBoxLayout;
    scaleWidthField_ = new QSpinBox(resize);
    scaleHeightField_ = new QSpinBox(resize);
    for (QSpinBox *field : {scaleWidthField_.data(), scaleHeightField_.data()}) {
        // The lower bound of 1 keeps both sides usable as an image size and as divisors of a
        // ratio.
        field->setRange(1, 1000000);
        field->setSingleStep(1);
        // Without keyboard tracking the value is not reported for each typed digit. Typing 1200
        // would otherwise pass through 1, 12 and 120.
        field->setKeyboardTracking(false);
    }
    scaleWidthField_->setObjectName(QStringLiteral("scaleWidthField"));
    scaleHeightField_->setObjectName(QStringLiteral("scaleHeightField"));
    resizeRow->addWidget(new QLabel(KLLocalizedString("W:"), resize));
    resizeRow->addWidget(scaleWidthField_, 1);
    resizeRow->addWidget(new QLabel(KLLocalizedString("H:"), resize));
    resizeRow->addWidget(scaleHeightField_, 1);
    static_cast<QVBoxLayout *>(resize->layout())->addLayout(resizeRow);
    // Quality.
    QWidget *quality = makePanel(QStringLiteral("quality"), KLLocalizedString("Quality"));
    auto *qualityRow = new QHBoxLayout;
    compressionSlider_ = new QSlider(Qt::Horizontal, quality);
    compressionSlider_->setObjectName(QStringLiteral("compressionSlider"));
    compressionSlider_->setRange(0, 100);
    compressionSlider_->setToolTip(KLLocalizedString(
        "The quality / compression settings for the image.\nHold down the option key for live updates"));
    compressionTextField_ = new QSpinBox(quality);
    compressionTextField_->setObjectName(QStringLiteral("compressionTextField"));
    compressionTextField_->setRange(0, 100);
    compressionTextField_->setSuffix(QStringLiteral("%"));
    qualityRow->addWidget(compressionSlider_, 1);
    qualityRow->addWidget(compressionTextField_);
    static_cast<QVBoxLayout *>(quality->layout())->addLayout(qualityRow);
    progressiveButton_ = new QCheckBox(KLLocalizedString("Progressive"), quality);
    losslessButton_ = new QCheckBox(KLLocalizedString("Lossless"), quality);
    quality->layout()->addWidget(progressiveButton_);
    quality->layout()->addWidget(losslessButton_);
    // Palette (PNG).
    QWidget *palette = makePanel(QStringLiteral("palette"), KLLocalizedString("PNG Options"));
    crushPNGButton_ = new QCheckBox(KLLocalizedString("Optimize (crush)"), palette);
    indexPNGButton_ = new QCheckBox(KLLocalizedString("Reduce colors"), palette);
    ditherPNGButton_ = new QCheckBox(KLLocalizedString("Dither"), palette);
    auto *paletteRow = new QHBoxLayout;
    indexedPNGSlider_ = new QSlider(Qt::Horizontal, palette);
    // The slider holds a power of two, not a count: 1 stands for 2 colours, 4 for 16 and 8 for
    // 256. updateIndexedPNGUI() writes the resulting count beside it.
    indexedPNGSlider_->setRange(1, 8);
    indexedPNGSlider_->setTickPosition(QSlider::TicksBelow);
    indexedPNGSlider_->setTickInterval(1);
    indexedPNGSlider_->setPageStep(1);
    indexedPNGColorCountLabel_ = new QLabel(palette);
    indexedPNGColorCountLabel_->setMinimumWidth(40);
    paletteRow->addWidget(indexedPNGSlider_, 1);
    paletteRow->addWidget(indexedPNGColorCountLabel_);
    palette->layout()->addWidget(crushPNGButton_);
    palette->layout()->addWidget(indexPNGButton_);
    static_cast<QVBoxLayout *>(palette->layout())->addLayout(paletteRow);
    palette->layout()->addWidget(ditherPNGButton_);
    // PDF.
    QWidget *pdf = makePanel(QStringLiteral("pdf"), KLLocalizedString("PDF"));
    pdfDPIField_ = new QSpinBox(pdf);
    pdfDPIField_->setRange(1, 10000);
    pdfDPIField_->setSuffix(KLLocalizedString(" dpi"));
    pdfDPIField_->setKeyboardTracking(false);
    pdf->layout()->addWidget(pdfDPIField_);
    // Compression (TIFF, TGA).
    QWidget *compression = makePanel(QStringLiteral("compression"), KLLocalizedString("Compression"));
    tiffCompressionPopup_ = new QComboBox(compression);
    tiffCompressionPopup_->setObjectName(QStringLiteral("tiffCompressionPopupButton"));
    compression->layout()->addWidget(tiffCompressionPopup_);
    // Animation.
    QWidget *animation = makePanel(QStringLiteral("animation"), KLLocalizedString("Animation"));
    fpsPopup_ = new QComboBox(animation);
    useOriginalFPSCheckbox_ = new QCheckBox(KLLocalizedString("Use original frame rate"), animation);
    animation->layout()->addWidget(fpsPopup_);
    animation->layout()->addWidget(useOriginalFPSCheckbox_);
    // Data merge: the paging bar over the document's rows.
    QWidget *merge = makePanel(QStringLiteral("dataMerge"), KLLocalizedString("Data Merge"));
    auto *mergeRow = new QHBoxLayout;
    mergeRow->setSpacing(2);
    // The buttons get fixed object names because their texts are only arrow signs and could not
    // identify them.
    auto pagingButton = [merge, mergeRow](const QString &text, const QString &name) {
        auto *button = new QPushButton(text, merge);
        button->setObjectName(name);
        button->setFixedWidth(34);
        mergeRow->addWidget(button);
        return button;
    };
    dataMergeStartButton_ = pagingButton(QStringLiteral("|◀"), QStringLiteral("dataMergeStartButton"));
    dataMergePreviousButton_ = pagingButton(QStringLiteral("◀"), QStringLiteral("dataMergePreviousButton"));
    dataMergeNextButton_ = pagingButton(QStringLiteral("▶"), QStringLiteral("dataMergeNextButton"));
    dataMergeEndButton_ = pagingButton(QStringLiteral("▶|"), QStringLiteral("dataMergeEndButton"));
    dataMergePagingLabel_ = new QLabel(merge);
    dataMergePagingLabel_->setObjectName(QStringLiteral("dataMergePagingLabel"));
    mergeRow->addSpacing(6);
    mergeRow->addWidget(dataMergePagingLabel_, 1);
    static_cast<QVBoxLayout *>(merge->layout())->addLayout(mergeRow);
    connect(dataMergeStartButton_, &QPushButton::clicked, this, [this] { dmPageStart(); });
    connect(dataMergePreviousButton_, &QPushButton::clicked, this, [this] { dmPagePrevious(); });
    connect(dataMergeNextButton_, &QPushButton::clicked, this, [this] { dmPageNext(); });
    connect(dataMergeEndButton_, &QPushButton::clicked, this, [this] { dmPageEnd(); });
    // The panels get their owner here and stay hidden until updateOptionsAvailablity() picks those
    // that suit the format. Since they are never rebuilt, their controls keep their values while
    // out of sight, and the settings code can read them at any time.
    for (auto &[name, panel] : panels_) {
        panel->setParent(optionsView_);
        panel->hide();
    }

    // The options every image has.
    auto *every = new QWidget(sidebar_);
    auto *everyLayout = new QVBoxLayout(every);
    everyLayout->setContentsMargins(0, 6, 0, 0);
    everyLayout->setSpacing(3);
    profilePopup_ = new QComboBox(every);
    profilePopup_->setObjectName(QStringLiteral("colorProfilesPopupButton"));
    everyLayout->addWidget(new QLabel(KLLocalizedString("Color Profile:"), every));
    everyLayout->addWidget(profilePopup_);
    embedProfileButton_ = new QCheckBox(KLLocalizedString("Embed color profile"), every);
    matchToProfileButton_ = new QCheckBox(KLLocalizedString("Convert colors to profile"), every);
    trimButton_ = new QCheckBox(KLLocalizedString("Trim transparent or same-colored edges"), every);
    removeMetadataButton_ = new QCheckBox(KLLocalizedString("Remove metadata"), every);
    includeDPIButton_ = new QCheckBox(KLLocalizedString("Include resolution"), every);
    for (QCheckBox *box : {embedProfileButton_.data(), matchToProfileButton_.data(), trimButton_.data(),
                           removeMetadataButton_.data(), includeDPIButton_.data()})
        everyLayout->addWidget(box);
    auto *matteRow = new QHBoxLayout;
    matteColorButton_ = new QCheckBox(KLLocalizedString("Matte"), every);
    matteColorWell_ = new GVColorWell(every);
    matteColorWell_->setObjectName(QStringLiteral("matteColorWell"));
    matteColorWell_->setFixedSize(40, 20);
    matteRow->addWidget(matteColorButton_);
    matteRow->addWidget(matteColorWell_);
    matteRow->addStretch(1);
    everyLayout->addLayout(matteRow);
    side->addWidget(every);
    side->addStretch(1);

    auto *buttons = new QHBoxLayout;
    cancelButton_ = new QPushButton(KLLocalizedString("Cancel"), sidebar_);
    saveButton_ = new QPushButton(KLLocalizedString("Save…"), sidebar_);
    saveButton_->setObjectName(QStringLiteral("saveButton"));
    saveButton_->setDefault(true);
    buttons->addStretch(1);
    buttons->addWidget(cancelButton_);
    buttons->addWidget(saveButton_);
    side->addLayout(buttons);
    splitter->addWidget(sidebar_);

    // The preview, its mode pop-up and zoom.
    auto *previewArea = new QWidget;
    auto *previewLayout = new QVBoxLayout(previewArea);
    previewLayout->setContentsMargins(0, 0, 0, 0);
    previewLayout->setSpacing(2);
    exportPreviewScrollView_ = new KLScrollView(previewArea);
    exportPreviewView_ = new KLImageDiffView(exportPreviewScrollView_);
    previewLayout->addWidget(exportPreviewScrollView_, 1);
    // The PDF preview takes the bitmap preview's place while a PDF export is shown.
    pdfView_ = new GVExportPDFView(previewArea);
    pdfView_->hide();
    previewLayout->addWidget(pdfView_, 1);
    auto *bottom = new QHBoxLayout;
    bottom->setContentsMargins(6, 0, 6, 2);
    dragFileButton_ = new QToolButton(previewArea);
    dragFileButton_->setToolTip(KLLocalizedString("Drag the exported file"));
    dragFileButton_->setIcon(drawnIcon([](QPainter &p) {
        p.drawPolygon(
            QPolygonF({QPointF(8, 4), QPointF(20, 4), QPointF(26, 10), QPointF(26, 28), QPointF(8, 28)}));
        p.drawLine(QPointF(20, 4), QPointF(20, 10));
        p.drawLine(QPointF(20, 10), QPointF(26, 10));
    }));
    dragFileButton_->setAutoRaise(true);
    // The drag begins in eventFilter() on the mouse press, not through the button's clicked
    // signal, which would come only after the release.
    dragFileButton_->installEventFilter(this);
    previewPopup_ = new QComboBox(previewArea);
    previewPopup_->setObjectName(QStringLiteral("originalPreviewPopup"));
    sizeLabel_ = new QLabel(previewArea);
    sizeLabel_->setObjectName(QStringLiteral("sizeLabel"));
    sizeLabel_->setWordWrap(true);
    auto *zoomOut = new ns::Button(previewArea);
    zoomOut->setTitle(QStringLiteral("−"));
    zoomOut->setFocusPolicy(Qt::NoFocus);
    auto *zoomSlider = new GVDoubleActionSlider(previewArea);
    zoomSlider->setOrientation(Qt::Horizontal);
    zoomSlider->setFixedWidth(120);
    zoomSlider->setFocusPolicy(Qt::NoFocus);
    auto *zoomIn = new ns::Button(previewArea);
    zoomIn->setTitle(QStringLiteral("+"));
    zoomIn->setFocusPolicy(Qt::NoFocus);
    auto *zoomLabel = new QLabel(previewArea);
    zoomLabel->setMinimumWidth(44);
    bottom->addWidget(dragFileButton_);
    bottom->addWidget(previewPopup_);
    bottom->addWidget(sizeLabel_, 1);
    bottom->addWidget(zoomOut);
    bottom->addWidget(zoomSlider);
    bottom->addWidget(zoomIn);
    bottom->addWidget(zoomLabel);
    previewLayout->addLayout(bottom);
    splitter->addWidget(previewArea);
    // Extra width goes to the preview, as the sidebar has a fixed width of 300. The preview also
    // cannot be collapsed to nothing by the splitter.
    splitter->setStretchFactor(1, 1);
    splitter->setCollapsible(1, false);
    // The zoom buttons, slider and label act on the preview shown: the bitmap preview's canvas, or the
    // PDF preview while a PDF export is shown. The slider's position stands for the scale through
    // GVCanvasSliderScaleTransformer (−1 … 1 around 100 %).
    previewScaleLabel_ = zoomLabel;
    scaleSlider_ = zoomSlider;
    zoomSlider->setMinValue(-1);
    zoomSlider->setMaxValue(1);
    zoomSlider->setAltIncrementValue(0.2);
    zoomSlider->setContinuous(true);
    zoomSlider->setTarget(this);
    zoomSlider->setAction(QStringLiteral("scalePreviewSliderAction:"));
    zoomSlider->setDoubleClickAction(QStringLiteral("scaleToActualSize:"));
    zoomSlider->setMouseDownDelegate(exportPreviewView_);
    zoomSlider->setObjectName(QStringLiteral("previewScaleSlider"));
    zoomLabel->setObjectName(QStringLiteral("previewScaleLabel"));
    zoomIn->setObjectName(QStringLiteral("previewZoomInButton"));
    zoomOut->setObjectName(QStringLiteral("previewZoomOutButton"));
    // The local buttons zoomIn and zoomOut hide the methods of the same names, so the calls have
    // to go through this->.
    connect(zoomIn, &QAbstractButton::clicked, this, [this] { this->zoomIn(); });
    connect(zoomOut, &QAbstractButton::clicked, this, [this] { this->zoomOut(); });
    // Both previews report scale changes, but they share one slider and one label. Each handler
    // first asks whether its own preview is the one shown, or the hidden one would overwrite the
    // controls.
    connect(exportPreviewView_, &KLCICanvas::scaleChanged, this, [this](double scale) {
        if (bitmapPreviewIsActive()) followScaleWithSlider(scale);
    });
    connect(exportPreviewView_, &KLCICanvas::scaleFactorChanged, this, [this](const QString &text) {
        if (bitmapPreviewIsActive() && previewScaleLabel_) previewScaleLabel_->setText(text);
    });
    connect(pdfView_, &GVExportPDFView::scaleFactorChanged, this, [this](double factor) {
        if (!pdfPreviewIsActive()) return;
        followScaleWithSlider(factor);
        updateScaleLabel();
    });

    loadToolbar();

    // Large enough for the picture at 100 % where the screen allows.
    QSize size(bitmapContext_ ? int(bitmapContext_->width()) + 320 : 900,
               bitmapContext_ ? int(bitmapContext_->height()) + 90 : 600);
    // The window manager adds its frame and title bar outside the window: leave room for them, or the
    // buttons at the bottom end up below the screen's edge.
    if (QScreen *screen = QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableGeometry().size() - kWindowFrameAllowance);
    window->resize(size.expandedTo(window->minimumSize()));
    return window;
}

// ---- toolbar ----

void GVWebExportController::loadToolbar() {
    // Allows a repeated call: items from an earlier call are dropped first. One that has a parent
    // is left for that parent to delete; the weak pointers show those already gone.
    for (const QPointer<ns::ToolbarItem> &item : std::as_const(toolbarItems_))
        if (item && !item->parent()) delete item;
    toolbarItems_.clear();
    // Every item is navigational and bordered, its target the responder chain.
    auto plainItem = [this](ns::ToolbarItem *item, const QString &label, const QString &toolTip,
                            const QIcon &image, const QString &action) {
        item->setLabel(label);
        item->setPaletteLabel(label);
        item->setToolTip(toolTip);
        item->setImage(image);
        item->setActionName(action);
        item->setNavigational(true);
        item->setBordered(true);
        // Filed under the item's own identifier, the same string itemForItemIdentifier() is asked
        // for and validateToolbarItems() uses.
        toolbarItems_.insert(item->itemIdentifier(), item);
        return item;
    };
    plainItem(new ns::ToolbarItem(QStringLiteral("Options")), KLLocalizedString("Options"),
              KLLocalizedString("Toggle options visibility"), drawnIcon([](QPainter &p) {
                  p.drawRoundedRect(QRectF(4, 6, 24, 20), 3, 3);
                  p.drawLine(QPointF(12, 6), QPointF(12, 26));
              }),
              QStringLiteral("toggleOptionsVisible:"));
    plainItem(new ns::ToolbarItem(QStringLiteral("CopyClip")), KLLocalizedString("Clip"),
              KLLocalizedString("Copy to clipboard"), drawnIcon([](QPainter &p) {
                  p.drawRoundedRect(QRectF(7, 6, 18, 22), 2, 2);
                  p.drawRect(QRectF(12, 3, 8, 5));
              }),
              QStringLiteral("copyImageActionNotToBeConfusedWithTextFieldsIfTheyHaveFocus:"));

    // Sharing: the menu the document window's share button offers, applied to the drag file.
    auto *share = new ns::MenuToolbarItem(QStringLiteral("Share"));
    plainItem(share, KLLocalizedString("Share"), KLLocalizedString("Share your image"),
              drawnIcon([](QPainter &p) {
                  p.drawRect(QRectF(7, 13, 18, 15));
                  p.drawLine(QPointF(16, 3), QPointF(16, 19));
                  p.drawLine(QPointF(11, 8), QPointF(16, 3));
                  p.drawLine(QPointF(21, 8), QPointF(16, 3));
              }),
              QString());
    auto *shareMenu = new ns::Menu;
    shareMenu->setObjectName(QStringLiteral("shareMenu"));
    shareMenu->addAction(KLLocalizedString("Copy"), this, [this] { copy(); });
    shareMenu->addAction(KLLocalizedString("Show in File Manager"), this, [this] {
        // The path is asked for when the action is chosen, not when the menu is built, because
        // each encode replaces the drag file and a change of format also changes its name.
        const QStringList items = itemsForSharingServicePickerToolbarItem();
        if (!items.isEmpty())
            QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(items.front()).absolutePath()));
    });
    shareMenu->addAction(KLLocalizedString("Open With Default Application"), this, [this] {
        const QStringList items = itemsForSharingServicePickerToolbarItem();
        if (!items.isEmpty()) QDesktopServices::openUrl(QUrl::fromLocalFile(items.front()));
    });
    share->setMenu(shareMenu);
    share->setShowsIndicator(false);

    // The actions after export, filled each time the menu opens.
    auto *scripts = new ns::MenuToolbarItem(QStringLiteral("Scripts"));
    plainItem(scripts, KLLocalizedString("Scripts"),
              KLLocalizedString("Choose an Action to pass the exported image to."),
              drawnIcon([](QPainter &p) {
                  p.drawRoundedRect(QRectF(5, 5, 22, 22), 4, 4);
                  p.drawLine(QPointF(10, 12), QPointF(15, 16));
                  p.drawLine(QPointF(15, 16), QPointF(10, 20));
                  p.drawLine(QPointF(17, 21), QPointF(23, 21));
              }),
              QString());
    auto *scriptsMenu = new ns::Menu;
    scriptsMenu->setObjectName(QStringLiteral("scriptsMenu"));
    // The folder is read again at each opening, so actions added or removed meanwhile are shown.
    // The items are enabled by the state at that moment; runAction() tests it once more when one
    // is chosen.
    connect(scriptsMenu, &QMenu::aboutToShow, this, [this, scriptsMenu] {
        scriptsMenu->clear();
        const auto actions = loadActions();
        for (const auto &[name, path] : actions) {
            QAction *item = scriptsMenu->addAction(name);
            item->setEnabled(canSave());
            const QString actionPath = path;
            connect(item, &QAction::triggered, this, [this, actionPath] {
                // Alt is read at the moment of choosing. With it held, the action's file is shown
                // in the file manager and nothing is run.
                runAction(actionPath, QGuiApplication::queryKeyboardModifiers() & Qt::AltModifier);
            });
        }
        if (actions.isEmpty()) scriptsMenu->addAction(KLLocalizedString("No Actions"))->setEnabled(false);
    });
    scripts->setMenu(scriptsMenu);
    scripts->setShowsIndicator(false);

    // Set only now, because the toolbar gets its items through itemForItemIdentifier(), which
    // answers from toolbarItems_. The loop below can style the representations only once the items
    // are in the toolbar.
    windowToolbar_->setDelegate(this);
    // Shown icon only at the small size; the representations keep their item's identifier as name.
    for (ns::ToolbarItem *item : windowToolbar_->items())
        if (QWidget *shown = item->representation()) {
            shown->setObjectName(item->itemIdentifier());
            if (auto *button = qobject_cast<QToolButton *>(shown)) {
                button->setToolButtonStyle(Qt::ToolButtonIconOnly);
                button->setIconSize(QSize(16, 16));
            }
        }
    validateToolbarItems();
}

// An identifier with no entry, such as the flexible space in the default list, gives a null item.
ns::ToolbarItem *GVWebExportController::itemForItemIdentifier(ns::Toolbar *, const QString &identifier,
                                                              bool) {
    return toolbarItems_.value(identifier);
}

QStringList GVWebExportController::defaultItemIdentifiers(ns::Toolbar *) {
    return {QStringLiteral("Options"), QStringLiteral("Share"), QStringLiteral("CopyClip"),
            QStringLiteral("Scripts"), ns::Toolbar::FlexibleSpaceItemIdentifier};
}

QStringList GVWebExportController::allowedItemIdentifiers(ns::Toolbar *toolbar) {
    return defaultItemIdentifiers(toolbar);
}

ns::ToolbarItem *GVWebExportController::toolbarItemWithIdentifier(const QString &identifier) const {
    return toolbarItems_.value(identifier);
}

// Gives the path of the drag file, or an empty list while no current result can be handed on. The
// share menu's entries do nothing on an empty list.
QStringList GVWebExportController::itemsForSharingServicePickerToolbarItem() const {
    if (dragAndDropWriteLocation_.isEmpty() || !canSave()) return {};
    return {dragAndDropWriteLocation_};
}

// Called from setSaveEnabled(), so these items change together with the Save button and the drag
// button.
void GVWebExportController::validateToolbarItems() {
    // Sharing, copying and the actions hand on the shown result: off until the current one is shown.
    for (const char *identifier : {"Share", "CopyClip", "Scripts"})
        if (ns::ToolbarItem *item = toolbarItems_.value(QString::fromLatin1(identifier)))
            item->setEnabled(canSave());
}

void GVWebExportController::toggleOptionsVisible() {
    if (sidebar_) sidebar_->setVisible(!sidebar_->isVisible());
}

void GVWebExportController::copyImageActionNotToBeConfusedWithTextFieldsIfTheyHaveFocus() {
    copy();
}

// Fills the controls first, connects them second, and applies the last used settings third, all
// with loadingViewSettings_ on. The single encode at the end then sees the final state. Moving a
// step that sets values below the place where the flag is cleared would start encodes with half
// the settings.
void GVWebExportController::windowDidLoad() {
    loadingViewSettings_ = true;
    ns::UserDefaults &defaults = ns::UserDefaults::standardUserDefaults();
    setupFormats();
    loadPresets();
    fillPreviewPopup();

    // The matte colour: the last one used, else white.
    const QString matte = defaults.stringForKey(QStringLiteral("lastWebExportMatteColor"));
    if (QColor(matte).isValid()) matteColor_ = QColor(matte);
    matteColorWell_->setColor(matteColor_);

    sizeLabel_->clear();
    // originalSize_ is the untrimmed size and the base for the width and height ratio. The two
    // last values are what scaleValueChanged() compares with to detect an edit, so they must match
    // the fields from the start.
    originalSize_ = bitmapContext_ ? QSizeF(bitmapContext_->width(), bitmapContext_->height()) : QSizeF(1, 1);
    lastWidthScaledValue_ = qint64(originalSize_.width());
    lastHeightScaledValue_ = qint64(originalSize_.height());
    scaleWidthField_->setValue(int(lastWidthScaledValue_));
    scaleHeightField_->setValue(int(lastHeightScaledValue_));
    pdfDPIField_->setValue(int(gvDocument_->dpi().width()));
    exportPreviewView_->setDifferenceTolerance(differenceTolerance());
    exportPreviewView_->setImageA(crushingImage());
    exportPreviewView_->setImageDiffDelegate(this);
    bindScaleControlsToShownPreview();

    QString title = KLLocalizedString("Export");
    if (!gvDocument_->filePath().isEmpty())
        title += QStringLiteral(" ") + QFileInfo(gvDocument_->filePath()).fileName();
    window()->setWindowTitle(ns::escapedWindowTitle(title));

    // Starting values for a first export. Settings stored by an earlier export are loaded further
    // down and replace them where they hold a value.
    embedColorProfile_ = true;
    removeMetadata_ = true;
    includeDPI_ = false;
    embedProfileButton_->setChecked(true);
    removeMetadataButton_->setChecked(true);
    includeDPIButton_->setChecked(false);
    shouldCrushPNG_ = true;
    crushPNGButton_->setChecked(true);
    webExportCompression_ = 0.9f;
    compressionSlider_->setValue(90);
    compressionTextField_->setValue(90);
    updateIndexedPNGUI();
    updateDepthOptions();
    loadColorProfiles();

    // Wiring: every control restarts the encode through its own rule.
    connect(formatPopup_, &QComboBox::activated, this, [this](int) { formatPopupChanged(); });
    // The pop-up works as a menu: action and name are read first, then it returns to its title
    // item. The reading must come first, since the current item is reset and both saving and
    // removing a preset fill the list anew.
    connect(presetPopup_, &QComboBox::activated, this, [this](int index) {
        const QString action = presetPopup_->itemData(index, kTagRole).toString();
        const QString name = presetPopup_->itemData(index).toString();
        presetPopup_->setCurrentIndex(0);
        if (action == QLatin1String("load"))
            loadPresetWithName(name);
        else if (action == QLatin1String("remove"))
            removeWebExportPreset(name);
        else if (action == QLatin1String("save"))
            runPresetSheet();
    });
    // These pop-ups are connected through activated, which a combo box sends only for a choice by
    // the user. Code that calls setCurrentIndex() on them thus starts no encode.
    for (QComboBox *popup : {depthPopup_.data(), tiffCompressionPopup_.data(), fpsPopup_.data()})
        connect(popup, &QComboBox::activated, this, [this](int) { optionChanged(); });
    connect(profilePopup_, &QComboBox::activated, this, [this](int index) {
        if (profilePopup_->itemData(index, kFullPathAlternateRole).toBool())
            profileFullPathDidChange(index);
        else
            optionChanged();
    });
    // Alt held as the list opens shows the full paths in place of the names.
    profilePopup_->installEventFilter(this);
    connect(previewPopup_, &QComboBox::activated, this, [this](int index) {
        exportPreviewView_->setImageDrawMode(previewPopup_->itemData(index).toInt());
        imageDiffViewDidChangeDrawModeTo(exportPreviewView_, exportPreviewView_->imageDrawMode());
    });
    for (QCheckBox *box : {progressiveButton_.data(), losslessButton_.data(), matchToProfileButton_.data(),
                           useOriginalFPSCheckbox_.data(), matteColorButton_.data()})
        connect(box, &QCheckBox::clicked, this, [this](bool) { optionChanged(); });
    // These switches go through their setters because each has a field that the setter must keep
    // in step with the box. The boxes in the loop above have no such field and are read when the
    // options are gathered.
    connect(trimButton_, &QCheckBox::clicked, this, [this](bool on) { setTrimImage(on); });
    connect(embedProfileButton_, &QCheckBox::clicked, this, [this](bool on) { setEmbedColorProfile(on); });
    connect(removeMetadataButton_, &QCheckBox::clicked, this, [this](bool on) { setRemoveMetadata(on); });
    connect(includeDPIButton_, &QCheckBox::clicked, this, [this](bool on) { setIncludeDPI(on); });
    connect(crushPNGButton_, &QCheckBox::clicked, this, [this](bool on) { setShouldCrushPNG(on); });
    connect(indexPNGButton_, &QCheckBox::clicked, this, [this](bool on) { setShouldIndexPNGColor(on); });
    connect(ditherPNGButton_, &QCheckBox::clicked, this, [this](bool on) {
        shouldDitherIndexedPNGColor_ = on;
        restartEncode();
    });
    // The count label follows the slider at once, while the encode waits until the slider has
    // rested for 200 ms.
    connect(indexedPNGSlider_, &QSlider::valueChanged, this, [this](int value) {
        if (loadingViewSettings_) return;
        indexPNGColorPower_ = quint64(value);
        updateIndexedPNGUI();
        paletteTimer_.start();
    });
    // The slider encodes when released, or at once while Alt is held.
    connect(compressionSlider_, &QSlider::valueChanged, this, [this](int value) {
        if (loadingViewSettings_) return;
        setWebExportCompression(value / 100.0);
    });
    // The value itself was already stored by the handler above during the drag; the release only
    // starts the encode with it.
    connect(compressionSlider_, &QSlider::sliderReleased, this, [this] { restartEncode(); });
    connect(compressionTextField_, &QSpinBox::valueChanged, this, [this](int) {
        if (!loadingViewSettings_) compressionFieldTimer_.start();
    });
    // editingFinished comes on Return or when the field loses focus. Each field names itself, so
    // scaleValueChanged() knows which side was edited and which one has to follow.
    connect(scaleWidthField_, &QSpinBox::editingFinished, this,
            [this] { scaleValueChanged(scaleWidthField_); });
    connect(scaleHeightField_, &QSpinBox::editingFinished, this,
            [this] { scaleValueChanged(scaleHeightField_); });
    connect(pdfDPIField_, &QSpinBox::editingFinished, this, [this] {
        pdfDPI_ = quint64(pdfDPIField_->value());
        restartEncode();
    });
    // The matte colour well opens the colour picker; each colour picked is remembered and encoded.
    connect(matteColorWell_, &ns::ColorWell::colorChanged, this, [this] {
        if (loadingViewSettings_ || !matteColorWell_) return;
        const QColor picked = matteColorWell_->color();
        if (!picked.isValid() || picked == matteColor_) return;
        matteColor_ = picked;
        ns::UserDefaults::standardUserDefaults().setObject(matteColor_.name(),
                                                           QStringLiteral("lastWebExportMatteColor"));
        restartEncode();
    });
    connect(saveButton_, &QPushButton::clicked, this, [this] { saveDocument(); });
    // File > Save (Ctrl+S), Edit > Copy and the other menu commands reach this window's controller.
    ns::setWindowController(window(), this);
    formatPopup_->setFocus(Qt::OtherFocusReason);
    // Escape presses Cancel, as in every sheet of the program.
    cancelButton_->setShortcut(QKeySequence(Qt::Key_Escape));
    connect(cancelButton_, &QPushButton::clicked, this, [this] { cancelExport(); });

    ns::NotificationCenter::defaultCenter().addObserver(
        this, GVDocumentWillCloseNotification, gvDocument_.get(),
        [this](const ns::Notification &) { documentClosed(); });
    // A row of data merge shown in any document: every export window follows its own document.
    ns::NotificationCenter::defaultCenter().addObserver(
        this, GVDataMergeControllerDidPageNotification, nullptr,
        [this](const ns::Notification &) { dmCanvasImageUpdated(); });

    // Called before the stored settings are applied, because it fills the depth and other pop-ups
    // in which those settings are then looked up.
    updateOptionsAvailablity();
    const QVariantMap last = defaults.objectForKey(QStringLiteral("lastWebExportSettings")).toMap();
    // loadPresetDictionary() restores the loading flag to the value it found, which is still true
    // here. Its own request for an encode therefore does nothing, and the call at the end of this
    // method makes the only one.
    if (!last.isEmpty()) loadPresetDictionary(last);
    loadingViewSettings_ = false;
    setSaveEnabled();
    // Under the testing default the window opens without an encode, and a caller has to start one
    // itself.
    if (!defaults.boolForKey(QStringLiteral("GVIsTesting"))) updateImageWithCurrentSettings();
}

// Fills the menu in table order. AVIF has an empty type when the encoder cannot write it, and its
// row is then skipped. In a data merge window the rows marked false are missing, such as the
// animated, layered and vector types, since each merged row gives one flat picture.
void GVWebExportController::setupFormats() {
    const bool avif = KLImageEncoder::canEncodeAVIF();
    const std::vector<Format> formats = {
        {"PNG", io::kTypePNG, true},
        {"JPEG", io::kTypeJPEG, true},
        {"JPEG (MozJPEG)", kUTTypeKLMozJPEG, true},
        {"JPEG XL", kUTTypeKLJPEGXL, true},
        {"GIF", io::kTypeGIF, true},
        {"HEIC", io::kTypeHEIC, true},
        {"TIFF", io::kTypeTIFF, true},
        {"WebP", io::kTypeWebP, true},
        {"AVIF", avif ? kUTTypeKLAVIF : QString(), true},
        {"-", QString(), true},
        {"Animated GIF", kUTTypeKLAnimatedGIF, false},
        {"Animated PNG", kUTTypeKLAnimatedPNG, false},
        {"JPEG2000", kUTTypeKLJPEG2000, true},
        {"KTX", kTypeKTX, true},
        {"Microsoft BMP", io::kTypeBMP, false},
        {"OpenEXR", kTypeEXR, true},
        {"Photoshop (layered)", kUTTypeKLLayerdPhotoshop, false},
        {"Photoshop (single layer)", kUTTypeKLPhotoshopImage, false},
        {"PDF", io::kTypePDF, false},
        {"SVG", kTypeSVG, false},
        {"TIFF (layered)", kUTTypeKLMultiPageTIFF, false},
        {"TGA", kTypeTGA, true},
    };
    formatPopup_->clear();
    for (const Format &format : formats) {
        if (isForDataMergeOnly_ && !format.inDataMerge) continue;
        if (QLatin1String(format.title) == QLatin1String("-")) {
            formatPopup_->insertSeparator(formatPopup_->count());
            continue;
        }
        if (format.type.isEmpty()) continue;
        formatPopup_->addItem(KLLocalizedString(format.title), format.type);
    }
    // The animated formats need frames (layers); SVG needs a visible shape layer holding a graphic.
    const auto layers = gvDocument_->baseGroup()->allLayers();
    bool hasGraphic = false;
    for (const auto &layer : layers)
        if (auto shape = std::dynamic_pointer_cast<GVShapeLayer>(layer);
            shape && shape->visible() && !shape->graphics().empty())
            hasGraphic = true;
    // Unsuitable formats stay in the menu but disabled. Separators have no type and are left
    // alone.
    auto *model = qobject_cast<QStandardItemModel *>(formatPopup_->model());
    for (int i = 0; model && i < formatPopup_->count(); ++i) {
        const QString type = formatPopup_->itemData(i).toString();
        bool enabled = true;
        if (isAnimated(type)) enabled = layers.size() > 1;
        if (type == kTypeSVG) enabled = hasGraphic;
        if (QStandardItem *item = model->item(i)) {
            if (!type.isEmpty()) item->setEnabled(enabled);
        }
    }
}

// Qt marks a combo box separator with this accessible description, which tells it apart from an
// item whose text happens to be empty.
QStringList GVWebExportController::formatTitles() const {
    QStringList titles;
    for (int i = 0; i < formatPopup_->count(); ++i)
        titles << (formatPopup_->itemData(i, Qt::AccessibleDescriptionRole).toString() ==
                           QLatin1String("separator")
                       ? QStringLiteral("-")
                       : formatPopup_->itemText(i));
    return titles;
}

// False for a type not in the menu. If the model has no item to ask, the type counts as enabled.
bool GVWebExportController::isFormatEnabled(const QString &type) const {
    const int index = formatPopup_->findData(type);
    if (index < 0) return false;
    auto *model = qobject_cast<QStandardItemModel *>(formatPopup_->model());
    return !model || !model->item(index) || model->item(index)->isEnabled();
}

// Setting the index by code sends no activated signal, so the handler is called directly. Refuses
// types that are missing or disabled, and leaves the current format as it was.
bool GVWebExportController::chooseFormat(const QString &type) {
    const int index = formatPopup_->findData(type);
    if (index < 0 || !isFormatEnabled(type)) return false;
    formatPopup_->setCurrentIndex(index);
    formatPopupChanged();
    return true;
}

// Falls back to PNG when the pop-up is missing or its current item has no type, so callers can
// compare the result without testing for an empty string.
QString GVWebExportController::selectedUTI() const {
    const QString type = formatPopup_ ? formatPopup_->currentData().toString() : QString();
    return type.isEmpty() ? io::kTypePNG : type;
}

// Decides whether the depth panel is shown and whether a bit depth is put into the settings. Types
// not named here are encoded without that option.
bool GVWebExportController::selectedUTICanHaveGreaterThan8Depth() const {
    const QString t = selectedUTI();
    return isTIFFLike(t) || t == kUTTypeKLJPEG2000 || t == kUTTypeKLJPEGXL || t == kUTTypeKLAVIF ||
           t == io::kTypeHEIC || t == io::kTypePNG;
}

// Largest difference between two samples that still counts as equal, about one step of the
// document's depth: 1/255 ≈ 0.0039 for 8 bits. 32-bit samples have no such step and get a small
// fixed value. With an unknown depth only exact equality passes.
double GVWebExportController::differenceTolerance() const {
    const size_t bits = bitmapContext_ ? bitmapContext_->bitsPerComponent() : 8;
    if (bits == 8) return 1.0 / 255.0;
    if (bits == 16) return 1.0 / 65536.0;
    if (bits == 32) return 0.0001;
    return 0;
}

void GVWebExportController::fillPreviewPopup() {
    previewPopup_->clear();
    const struct {
        // The number is the view's draw mode, stored as item data. The connection in
        // windowDidLoad() passes it on unchanged, and pixelBoundsForCICanvas() treats 0 as the
        // exported picture.
        const char *title;
        int tag;
    } modes[] = {{"Preview", 0},
                 {"Original", 1},
                 {"Difference", 2},
                 {"Split Difference", 3},
                 {"Out of Gamut / sRGB Range", 5}};
    for (const auto &mode : modes)
        previewPopup_->addItem(KLLocalizedString(mode.title), mode.tag);
}

// The animation is stopped and the scaled SVG renderings are dropped, as they belong to the former
// format. A running encode is then cancelled, so the request that follows waits for it through the
// retry timer or starts at once.
void GVWebExportController::formatPopupChanged() {
    svgZoomCache_.clear();
    svgZoomCacheCost_ = 0;
    stopAnimator();
    loadColorProfiles();
    // The panels follow the format at once, also while an encode still runs.
    updateOptionsAvailablity();
    cancelBackgroundOperation();
    updateImageWithCurrentSettings();
}

// The common handler for controls without a rule of their own. While settings are being loaded it
// does nothing, as the loading code asks for one encode when it is finished.
void GVWebExportController::optionChanged() {
    if (loadingViewSettings_) return;
    restartEncode();
}

// Cancelling comes before asking. With a job running, the request below finds backgroundEncoding_
// still set and only arms the retry; marking the job first lets it end early, and showResult()
// discards what it made.
void GVWebExportController::restartEncode() {
    // The controls follow the change at once, also while an encode still runs.
    if (!loadingViewSettings_) updateOptionsAvailablity();
    cancelBackgroundOperation();
    updateImageWithCurrentSettings();
}

// ---- option rules ----

void GVWebExportController::updateOptionsAvailablity() {
    const QString t = selectedUTI();
    QStringList panels;
    // 1. Depth.
    if (selectedUTICanHaveGreaterThan8Depth()) {
        if (depthPopup_->count() <= 2) {
            depthPopup_->clear();
            for (int bits : {8, 16, 32})
                depthPopup_->addItem(KLLocalizedString(QStringLiteral("%1 Bits Per Channel").arg(bits)),
                                     bits);
            const int bits = bitmapContext_ ? int(bitmapContext_->bitsPerComponent()) : 8;
            // The document's own depth is preselected. A depth not in the list gives -1, which
            // becomes 0, the 8-bit item.
            depthPopup_->setCurrentIndex(std::max(0, depthPopup_->findData(bits)));
        }
        // Only the text changes: the item's data stays 16 for HEIC and AVIF too. Presets thus keep
        // one value, and for AVIF updateImageWithCurrentSettings() turns it into 10.
        const int middle = depthPopup_->findData(16);
        if (middle >= 0)
            depthPopup_->setItemText(middle, (t == io::kTypeHEIC || t == kUTTypeKLAVIF)
                                                 ? KLLocalizedString("10 Bits Per Channel")
                                                 : KLLocalizedString("16 Bits Per Channel"));
        // The 32-bit item is for TIFF only.
        if (auto *model = qobject_cast<QStandardItemModel *>(depthPopup_->model()))
            if (QStandardItem *item = model->item(depthPopup_->findData(32))) item->setEnabled(isTIFFLike(t));
        // Disabling an item does not deselect it. After a change from TIFF to PNG with 32 bits
        // chosen, the selection is therefore moved to 16.
        if (depthPopup_->currentData().toInt() == 32 && !isTIFFLike(t))
            depthPopup_->setCurrentIndex(depthPopup_->findData(16));
        panels << QStringLiteral("depth");
    }
    // 2. Quality group.
    progressiveButton_->setEnabled(false);
    losslessButton_->setEnabled(false);
    compressionSlider_->setEnabled(true);
    compressionTextField_->setEnabled(true);
    if (t == io::kTypeJPEG || t == kUTTypeKLMozJPEG || t == io::kTypeHEIC || t == kUTTypeKLJPEGXL ||
        t == io::kTypeWebP || t == kUTTypeKLAVIF) {
        progressiveButton_->setEnabled(t == io::kTypeJPEG || t == kUTTypeKLJPEGXL);
        losslessButton_->setEnabled(t == io::kTypeWebP || t == kUTTypeKLJPEGXL ||
                                    (t == kUTTypeKLAVIF && KLImageEncoder::canEncodeAVIFLossless()));
        // The quality value has no meaning while lossless is in effect. A disabled but still
        // checked box does not count, so after a change to plain JPEG the slider works again.
        if (losslessButton_->isEnabled() && losslessButton_->isChecked()) {
            compressionSlider_->setEnabled(false);
            compressionTextField_->setEnabled(false);
        }
    }
    // 3. Match to profile.
    const cg::ColorSpaceRef chosen = selectedColorSpace();
    // Converting colours only makes sense towards a profile other than the document's; the job
    // makes the same comparison before it converts.
    matchToProfileButton_->setEnabled(chosen && !cg::ColorSpace::equal(chosen, gvDocument_->colorSpace()));
    // 5. The switches every image has.
    const bool vectorOrGIF = isVectorLike(t) || t == kUTTypeKLAnimatedGIF;
    profilePopup_->setEnabled(!vectorOrGIF);
    embedProfileButton_->setEnabled(!(t == kUTTypeKLMozJPEG || vectorOrGIF));
    trimButton_->setEnabled(!(t == kUTTypeKLMultiPageTIFF || t == kUTTypeKLAnimatedPNG || vectorOrGIF));
    removeMetadataButton_->setEnabled(!vectorOrGIF);
    includeDPIButton_->setEnabled(!vectorOrGIF);
    // 6. HEIC with a profile that is not RGB always embeds it.
    if (t == io::kTypeHEIC && chosen && chosen->model() != cg::ColorSpaceModel::RGB) {
        // Set directly and not through setEmbedColorProfile(), which would restart the encode from
        // inside a method the encode calls.
        embedColorProfile_ = true;
        embedProfileButton_->setChecked(true);
        embedProfileButton_->setEnabled(false);
    }
    // 7. Compression menu.
    if (isTIFFLike(t) || t == kTypeTGA) {
        // Remembered before the list is filled, because the preselection below may happen only
        // once. On later calls it would undo the user's choice.
        const bool fresh = tiffCompressionPopup_->count() < 2;
        if (fresh) {
            tiffCompressionPopup_->clear();
            tiffCompressionPopup_->addItem(QStringLiteral("LZW"));
            tiffCompressionPopup_->addItem(KLLocalizedString("None"));
            tiffCompressionPopup_->addItem(QStringLiteral("PackBits / RLE"));
            tiffCompressionPopup_->setItemData(0, kLZWTag, kTagRole);
        }
        const bool tiff = isTIFFLike(t);
        // The three positions keep their meaning while the numbers behind them follow the format.
        // "PackBits / RLE" holds 32773 for TIFF and 1 for TGA, "None" holds 1 or 0. A position
        // chosen for TIFF thus stays valid when TGA is selected.
        tiffCompressionPopup_->setItemData(0, 5);
        tiffCompressionPopup_->setItemData(1, tiff ? 1 : 0);
        tiffCompressionPopup_->setItemData(2, tiff ? 32773 : 1);
        if (fresh && tiff) {
            // The first of three sources with a value wins: the compression recorded in the
            // document, the one used in the last export, then 5, the LZW item.
            QVariant wanted = gvDocument_->exifPropertiesForSaving()
                                  .value(io::kPropertyTIFFDictionary)
                                  .toMap()
                                  .value(io::kPropertyTIFFCompression);
            ns::UserDefaults &defaults = ns::UserDefaults::standardUserDefaults();
            if (!wanted.isValid())
                wanted = defaults.objectForKey(QStringLiteral("lastTIFFCompressionExportFormat"));
            if (!wanted.isValid()) wanted = 5;
            const int index = tiffCompressionPopup_->findData(wanted.toInt());
            if (index >= 0) tiffCompressionPopup_->setCurrentIndex(index);
        }
        // LZW is not offered for layered TIFF, and TGA has none.
        if (auto *model = qobject_cast<QStandardItemModel *>(tiffCompressionPopup_->model()))
            if (QStandardItem *item = model->item(0))
                item->setEnabled(t != kUTTypeKLMultiPageTIFF && t != kTypeTGA);
        // As with the depth, a disabled item can still be the current one, so the choice moves
        // from LZW to "None".
        if ((t == kTypeTGA || t == kUTTypeKLMultiPageTIFF) &&
            tiffCompressionPopup_->currentData().toInt() == 5)
            tiffCompressionPopup_->setCurrentIndex(1);
    }
    // 8. Frame rate.
    if (isAnimated(t)) {
        // An item's data is the time one frame is shown, in seconds: "10 FPS" holds 0.1 and "1
        // frame every 2 seconds" holds 2. Both kinds of item can thus be compared with a frame
        // delay directly.
        if (fpsPopup_->count() < 2) {
            fpsPopup_->clear();
            for (int fps : {45, 30, 24, 15, 10, 5, 1})
                fpsPopup_->addItem(KLLocalizedString("%1 FPS").arg(fps), 1.0 / fps);
            for (int seconds : {2, 3, 5, 10})
                fpsPopup_->addItem(KLLocalizedString("1 frame every %1 seconds").arg(seconds),
                                   double(seconds));
            double original = 0;
            // The first layer with a GIF delay decides for the whole animation, and the search
            // stops there. The unclamped delay is preferred where the layer has both. A delay of
            // 0.1 selects "10 FPS" in the loop below.
            gvDocument_->baseGroup()->enumerateLayersUsingBlock(
                [&](const std::shared_ptr<GVLayer> &layer, size_t, bool *stop) {
                    const QVariantMap gif =
                        layer->imageIOFrameProperties().value(io::kPropertyGIFDictionary).toMap();
                    const QVariant delay = gif.contains(io::kPropertyGIFUnclampedDelayTime)
                                               ? gif.value(io::kPropertyGIFUnclampedDelayTime)
                                               : gif.value(io::kPropertyGIFDelayTime);
                    if (delay.isValid()) {
                        original = delay.toDouble();
                        *stop = true;
                    }
                });
            // With no delay found there is no original rate to use, so the box is cleared and
            // disabled. loadPresetDictionary() tests that it is enabled before a preset may check
            // it.
            if (original <= 0) {
                useOriginalFPSCheckbox_->setEnabled(false);
                useOriginalFPSCheckbox_->setChecked(false);
            } else {
                for (int i = 0; i < fpsPopup_->count(); ++i)
                    if (std::abs(fpsPopup_->itemData(i).toDouble() - original) < 1e-6)
                        fpsPopup_->setCurrentIndex(i);
                useOriginalFPSCheckbox_->setEnabled(true);
                useOriginalFPSCheckbox_->setChecked(true);
            }
        }
        // The menu has no effect while the original rate is used, since
        // updateImageWithCurrentSettings() passes its value only when the box is unchecked.
        fpsPopup_->setEnabled(!useOriginalFPSCheckbox_->isChecked());
    }
    // 9. Panels.
    if (!(isAnimated(t) || isVectorLike(t) || t == kUTTypeKLLayerdPhotoshop || t == kUTTypeKLMultiPageTIFF) &&
        !isForDataMergeOnly_)
        panels << QStringLiteral("resize");
    // The order in which names are added is the order of the panels on screen. For a PNG that
    // gives depth, resize and palette, from top to bottom.
    if (isLossyType(t)) panels << QStringLiteral("quality");
    if (t == io::kTypePNG) panels << QStringLiteral("palette");
    if (t == io::kTypePDF) panels << QStringLiteral("pdf");
    if (isTIFFLike(t) || t == kTypeTGA) panels << QStringLiteral("compression");
    if (isAnimated(t)) panels << QStringLiteral("animation");
    const auto merge = dataMergeController();
    // The paging bar needs a window opened for data merge, a merge controller and data to merge.
    // Without all three the panel stays hidden.
    const bool paging = isForDataMergeOnly_ && merge && merge->hasMergableData();
    if (paging) panels << QStringLiteral("dataMerge");
    replaceOptionViews(panels);
    if (paging) {
        dmUpdateDataMergeUI();
        // The paging bar is one panel more: the window grows where its options would overlap.
        if (QWidget *w = window(); w && w->layout()) {
            // activate() makes the layout count the panels just exchanged; otherwise the minimum
            // height would still be that of the former set. The window only grows here and keeps
            // its width.
            w->layout()->activate();
            const int needed = w->layout()->totalMinimumSize().height();
            if (w->height() < needed) w->resize(w->width(), needed);
        }
    }
    // Last, because the depth pop-up depends on the format and on palette reduction together.
    updateDepthOptions();
}

// ---- data merge ----

std::shared_ptr<GVDataMergeController> GVWebExportController::dataMergeController() const {
    // Null when the document has no merge controller or one of another class, so callers test it.
    return std::dynamic_pointer_cast<GVDataMergeController>(gvDocument_->dataMergeController());
}

// The four paging methods move the row and refresh the buttons. They do not make the preview
// themselves: dmCanvasImageUpdated() does so when the paging notification observed in
// windowDidLoad() arrives.
void GVWebExportController::dmPageStart() {
    if (auto merge = dataMergeController()) merge->pageStart();
    dmUpdateDataMergeUI();
}

void GVWebExportController::dmPagePrevious() {
    if (auto merge = dataMergeController()) merge->pagePrevious();
    dmUpdateDataMergeUI();
}

void GVWebExportController::dmPageNext() {
    if (auto merge = dataMergeController()) merge->pageNext();
    dmUpdateDataMergeUI();
}

void GVWebExportController::dmPageEnd() {
    if (auto merge = dataMergeController()) merge->pageEnd();
    dmUpdateDataMergeUI();
}

// With 5 rows and the last one shown (index 4), the label reads "5 of 5 rows", and the forward
// buttons are off because 4 < 4 is false. With no rows all four buttons are off and the label is
// left unchanged.
void GVWebExportController::dmUpdateDataMergeUI() {
    auto merge = dataMergeController();
    if (!merge || !dataMergeNextButton_) return;
    // Loaded before the rows are counted, so that count and index refer to the current data.
    merge->loadDataMergeData();
    const qint64 n = qint64(merge->countOfRows()), i = merge->currentRowIndex();
    dataMergeNextButton_->setEnabled(n > 0 && i < n - 1);
    dataMergeEndButton_->setEnabled(n > 0 && i < n - 1);
    dataMergePreviousButton_->setEnabled(n > 0 && i > 0);
    dataMergeStartButton_->setEnabled(n > 0 && i > 0);
    if (n > 0) dataMergePagingLabel_->setText(KLLocalizedString("%1 of %2 rows").arg(i + 1).arg(n));
}

// Runs for a paging in any document, since the observer is not tied to one. Each window takes a
// fresh picture of its own document.
void GVWebExportController::dmCanvasImageUpdated() {
    if (closed_) return;
    // The document shows another row: the preview is made again from it.
    cancelBackgroundOperation();
    // -1 means not yet tested. The new row may differ in transparency, so the next job tests its
    // alpha again. The trimmed copy is dropped for the same reason: its edges belong to the old
    // row.
    hasAlphaState_ = -1;
    trimmedContext_.reset();
    bitmapContext_ = gvDocument_->newContextRefUsingVisibleLayersIncludeShape(true, QColor());
    if (trimImage_) {
        // setTrimImage() returns at once if the value does not change. Clearing the field first
        // makes it measure the edges of the new picture.
        trimImage_ = false;
        setTrimImage(true);
    }
    updateImageWithCurrentSettings();
}

// Takes every panel out of the layout and adds the named ones again in the given order, which is
// how their order can change between formats. Panels not named are hidden but kept. A name without
// a panel is passed over.
void GVWebExportController::replaceOptionViews(const QStringList &names) {
    auto *layout = static_cast<QVBoxLayout *>(optionsView_->layout());
    for (auto &[name, panel] : panels_) {
        if (!panel) continue;
        layout->removeWidget(panel);
        if (!names.contains(name)) panel->hide();
    }
    for (const QString &name : names)
        if (QWidget *panel = optionPanel(name)) {
            layout->addWidget(panel);
            panel->show();
        }
    shownPanels_ = names;
}

void GVWebExportController::updateDepthOptions() {
    // The depth has no effect on a PNG reduced to a palette, so its pop-up is off in that case.
    depthPopup_->setEnabled(!(isType(io::kTypePNG) && shouldIndexPNGColor_));
}

void GVWebExportController::updateIndexedPNGUI() {
    // A power of 0 is shown as 8, that is 256 colours, without changing the stored value. With
    // reduction on, a power of 3 gives 1 << 3 = 8 colours; with it off, the label shows 2²⁴.
    const quint64 power = indexPNGColorPower_ == 0 ? 8 : indexPNGColorPower_;
    indexedPNGColorCountLabel_->setText(shouldIndexPNGColor_ ? QString::number(qint64(1) << power)
                                                             : KLLocalizedString("2²⁴"));
    // Without the blocker, moving the slider here would run its handler, which writes the power
    // back and starts the palette timer.
    const QSignalBlocker block(indexedPNGSlider_);
    indexedPNGSlider_->setValue(int(power));
    indexedPNGSlider_->setEnabled(shouldIndexPNGColor_);
    ditherPNGButton_->setEnabled(shouldIndexPNGColor_);
}

// Builds the list in three groups: the document's own space, the standard profiles, then the other
// profiles that can be used for output. An item's data is an index into held, later profiles_, and
// separators have none. The earlier selection is found again by colour space, because indices can
// differ between two fillings.
void GVWebExportController::loadColorProfiles() {
    const QVariant remembered = profilePopup_->currentData();
    profilePopup_->clear();
    std::vector<GVProfile::Ref> held;
    // A missing profile is skipped. Otherwise the item gets the next index before the profile is
    // appended, so the item's data and the position in held stay equal.
    auto add = [&](const QString &title, const GVProfile::Ref &profile) {
        if (!profile) return;
        profilePopup_->addItem(title, QVariant::fromValue(int(held.size())));
        profilePopup_->setItemData(profilePopup_->count() - 1, profile->path(), kTagRole);
        held.push_back(profile);
    };
    const cg::ColorSpaceRef documentSpace = gvDocument_->colorSpace();
    if (documentSpace) {
        if (documentSpace->supportsOutput()) {
            const QString name = gvDocument_->filePath().isEmpty()
                                     ? KLLocalizedString("Document")
                                     : QFileInfo(gvDocument_->filePath()).completeBaseName();
            add(QStringLiteral("%1 (%2)").arg(documentSpace->localizedName(), name),
                GVProfile::profileWithColorSpaceRef(documentSpace));
            profilePopup_->insertSeparator(profilePopup_->count());
        } else {
            GVLog(QStringLiteral("Original color profile does not support output"));
        }
    }
    const std::vector<GVProfile::Ref> standard = {
        GVProfile::profileWithSRGB(), GVProfile::profileWithDisplayP3(),
        GVProfile::profileWithGenericGray2_2(), GVProfile::profileWithGenericCMYK()};
    for (const auto &profile : standard)
        if (profile) add(profile->name(), profile);
    bool separated = false;
    for (const auto &profile : GVProfile::arrayOfAllProfiles()) {
        const cg::ColorSpaceRef space = profile->colorspace();
        if (!space || !space->supportsOutput() || profile->description().isEmpty()) continue;
        // Profiles already shown above, as the document's space or as a standard one, are not
        // listed a second time.
        if (cg::ColorSpace::equal(space, documentSpace)) continue;
        bool isStandard = false;
        for (const auto &s : standard)
            if (s && s->isEqual(*profile)) isStandard = true;
        if (isStandard) continue;
        // The separator is added only before the first profile that is really listed, so the menu
        // never ends in an empty group.
        if (!separated) profilePopup_->insertSeparator(profilePopup_->count());
        separated = true;
        add(profile->name(), profile);
        profilePopup_->setItemData(profilePopup_->count() - 1, profile->path(), Qt::ToolTipRole);
        // Its alternate: the file's full path, holding the same profile.
        profilePopup_->addItem(profile->path(), QVariant::fromValue(int(held.size()) - 1));
        profilePopup_->setItemData(profilePopup_->count() - 1, profile->path(), kTagRole);
        profilePopup_->setItemData(profilePopup_->count() - 1, true, kFullPathAlternateRole);
    }
    showProfileAlternates(KLEventAdditions::optionKeyDown());
    profiles_ = held;
    // Selection: the remembered one, else the document's own space.
    cg::ColorSpaceRef wanted = documentSpace;
    // The remembered number is an index into the list of the previous filling, so it must be
    // looked up in previousProfiles_ and not in the new profiles_.
    if (remembered.isValid() && remembered.toInt() < int(previousProfiles_.size()))
        if (const auto &profile = previousProfiles_[size_t(remembered.toInt())])
            wanted = profile->colorspace();
    int selected = -1;
    for (int i = 0; i < profilePopup_->count() && selected < 0; ++i) {
        const QVariant index = profilePopup_->itemData(i);
        // Separators carry no data and cannot be selected as a profile.
        if (!index.isValid()) continue;
        const auto &profile = profiles_[size_t(index.toInt())];
        const cg::ColorSpaceRef space = profile->colorspace();
        if (!space) {
            GVLog(QStringLiteral("New color profile without a colorspace: %1").arg(profile->name()));
            continue;
        }
        if (cg::ColorSpace::equal(space, wanted)) selected = i;
    }
    // If nothing matches the wanted space, the first item is selected.
    profilePopup_->setCurrentIndex(std::max(0, selected));
    previousProfiles_ = profiles_;
}

// Reads the pop-up on the main thread and lets any other thread wait for that. Null when the
// current item has no index or the index lies outside profiles_.
GVProfile::Ref GVWebExportController::selectedProfile() const {
    GVProfile::Ref profile;
    auto read = [&] {
        if (!profilePopup_) return;
        const QVariant index = profilePopup_->currentData();
        if (index.isValid() && index.toInt() < int(profiles_.size()))
            profile = profiles_[size_t(index.toInt())];
    };
    ns::isMainThread() ? read() : ns::dispatchSyncMain(read);
    return profile;
}

cg::ColorSpaceRef GVWebExportController::selectedColorSpace() const {
    const GVProfile::Ref profile = selectedProfile();
    return profile ? profile->colorspace() : nullptr;
}

// Keeps the ratio when one side is edited. For a 1600 × 1200 picture a width of 800 gives
// round(800 / 1600 * 1200) = 600. Without shouldReload the fields and last values are brought up
// to date but no encode begins, which updateImageWithCurrentSettings() needs because it is about
// to start one itself.
void GVWebExportController::scaleValueChanged(QSpinBox *field, bool shouldReload) {
    const double w = scaleWidthField_->value(), h = scaleHeightField_->value();
    const bool changed = qint64(w) != lastWidthScaledValue_ || qint64(h) != lastHeightScaledValue_;
    // The question is about the picture that results: the edited side with the other one following
    // the ratio (the other field still shows the old value here).
    const QSizeF reference = trimImage_ && trimmedContext_
                                 ? QSizeF(double(trimmedContext_->width()), double(trimmedContext_->height()))
                                 : originalSize_;
    double resultingPixels = w * h;
    if (field == scaleWidthField_)
        resultingPixels = w * std::max(1.0, std::round(w / reference.width() * reference.height()));
    else if (field == scaleHeightField_)
        resultingPixels = h * std::max(1.0, std::round(reference.width() * (h / reference.height())));
    // The user is asked only when a side was really changed and the result has at least as many
    // pixels as the reference picture. On a refusal both fields return to the last accepted values
    // and nothing is encoded.
    if (field && resultingPixels >= reference.width() * reference.height() && changed &&
        !GVShouldContinueWithMakingImageWithPixelCount(std::uint64_t(resultingPixels))) {
        const QSignalBlocker a(scaleWidthField_), b(scaleHeightField_);
        scaleWidthField_->setValue(int(lastWidthScaledValue_));
        scaleHeightField_->setValue(int(lastHeightScaledValue_));
        return;
    }
    bool resized = false;
    if (field == scaleWidthField_ && qint64(w) != lastWidthScaledValue_) {
        // At least 1, so that an extreme ratio cannot round the other side to 0: with 2000 × 2, a
        // width of 100 would give 0.1.
        const double height = std::max(1.0, std::round(w / reference.width() * reference.height()));
        // The other field is written with its signals blocked, so the adjustment is not taken for
        // an edit by the user.
        const QSignalBlocker block(scaleHeightField_);
        scaleHeightField_->setValue(int(height));
        lastWidthScaledValue_ = qint64(w);
        lastHeightScaledValue_ = qint64(height);
        resized = true;
    } else if (field == scaleHeightField_ && qint64(h) != lastHeightScaledValue_) {
        const double width = std::max(1.0, std::round(reference.width() * (h / reference.height())));
        const QSignalBlocker block(scaleWidthField_);
        scaleWidthField_->setValue(int(width));
        lastWidthScaledValue_ = qint64(width);
        lastHeightScaledValue_ = qint64(h);
        resized = true;
    }
    if (resized) {
        if (shouldReload) {
            // The block waits in the list until a result has been shown, and the window may be
            // gone by then, hence the weak pointer.
            QPointer<GVWebExportController> self(this);
            postImageLoadActionBlocks_.push_back([self] {
                if (self && self->exportPreviewView_) self->exportPreviewView_->centerImage();
            });
            restartEncode();
        }
        return;
    }
    // Reached when neither side was treated as an edit. The values are still recorded as the base
    // for the next comparison.
    lastWidthScaledValue_ = qint64(w);
    lastHeightScaledValue_ = qint64(h);
}

// ---- switches ----

void GVWebExportController::setTrimImage(bool on) {
    if (trimImage_ == on) return;
    trimImage_ = on;
    if (trimButton_) trimButton_->setChecked(on);
    // The edges are measured once per picture: an existing trimmed copy is used again, and
    // dmCanvasImageUpdated() removes it when the picture changes.
    if (on && !trimmedContext_ && bitmapContext_) {
        // The part that differs from the edge colour; nothing to trim leaves the whole picture.
        const KLPixelValue edge = KLPixelValueForEdgeInBitmapContext(bitmapContext_).value_or(KLPixelValue());
        const QRectF bounds = KLTrimBoundsForBitmapContextUsingPixelBoundedByWH(
            bitmapContext_, edge, bitmapContext_->width(), bitmapContext_->height(), 0);
        if (bounds.width() > 0 && bounds.height() > 0)
            trimmedContext_ = GVCGBitmapContextCreateContextFromFrame(bitmapContext_, bounds);
    } else if (!on) {
        trimmedContext_.reset();
        lastWidthScaledValue_ = qint64(originalSize_.width());
        lastHeightScaledValue_ = qint64(originalSize_.height());
    }
    if (trimmedContext_) {
        lastWidthScaledValue_ = qint64(trimmedContext_->width());
        lastHeightScaledValue_ = qint64(trimmedContext_->height());
    }
    if (scaleWidthField_) {
        const QSignalBlocker a(scaleWidthField_), b(scaleHeightField_);
        scaleWidthField_->setValue(int(lastWidthScaledValue_));
        scaleHeightField_->setValue(int(lastHeightScaledValue_));
    }
    restartEncode();
}

// Like the two setters below, returns early when nothing changes. loadPresetDictionary() can
// therefore pass on unchanged values without cancelling a running encode.
void GVWebExportController::setEmbedColorProfile(bool on) {
    if (embedColorProfile_ == on) return;
    embedColorProfile_ = on;
    if (embedProfileButton_) embedProfileButton_->setChecked(on);
    restartEncode();
}

void GVWebExportController::setRemoveMetadata(bool on) {
    if (removeMetadata_ == on) return;
    removeMetadata_ = on;
    if (removeMetadataButton_) removeMetadataButton_->setChecked(on);
    restartEncode();
}

void GVWebExportController::setIncludeDPI(bool on) {
    if (includeDPI_ == on) return;
    includeDPI_ = on;
    if (includeDPIButton_) includeDPIButton_->setChecked(on);
    restartEncode();
}

// Also used to bring the controls in step with the field, so there is no early return. During an
// encode the request waits for the running job through the retry timer and does not cancel it.
void GVWebExportController::setShouldCrushPNG(bool on) {
    shouldCrushPNG_ = on;
    if (crushPNGButton_) crushPNGButton_->setChecked(on);
    updateIndexedPNGUI();
    updateDepthOptions();
    if (!loadingViewSettings_) updateImageWithCurrentSettings();
}

// Palette reduction changes three things at once: the count label, the slider with the dither box,
// and the depth pop-up. Both update methods are therefore called before the encode.
void GVWebExportController::setShouldIndexPNGColor(bool on) {
    shouldIndexPNGColor_ = on;
    if (indexPNGButton_) indexPNGButton_->setChecked(on);
    updateIndexedPNGUI();
    updateDepthOptions();
    if (!loadingViewSettings_) updateImageWithCurrentSettings();
}

// Only stores and shows the value. The caller asks for the encode, as loadPresetDictionary() does
// at its end.
void GVWebExportController::setIndexPNGColorPower(quint64 power) {
    indexPNGColorPower_ = power;
    updateIndexedPNGUI();
}

void GVWebExportController::setWebExportCompression(double value) {
    // The value is kept as a float, so 0.9 does not come back as exactly the same double. The
    // small tolerance treats the two as equal.
    if (std::abs(double(webExportCompression_) - value) < 1e-6) return;
    webExportCompression_ = float(value);
    if (compressionTextField_ && std::abs(compressionTextField_->value() - value * 100) > 0.1) {
        const QSignalBlocker block(compressionTextField_);
        compressionTextField_->setValue(int(std::lround(value * 100)));
    }
    if (compressionSlider_ && compressionSlider_->value() != int(std::lround(value * 100))) {
        const QSignalBlocker block(compressionSlider_);
        compressionSlider_->setValue(int(std::lround(value * 100)));
    }
    if (QGuiApplication::queryKeyboardModifiers() & Qt::AltModifier) restartEncode();
    if (!loadingViewSettings_)
        ns::UserDefaults::standardUserDefaults().setDouble(double(webExportCompression_),
                                                           QStringLiteral("lastWebExportCompression"));
}

// Runs half a second after the last change in the field. If the field already agrees with the
// stored quality, nothing is encoded again.
void GVWebExportController::compressionFieldDidChange() {
    const double value = compressionTextField_->value() / 100.0;
    if (std::abs(value - double(webExportCompression_)) < 1e-6) return;
    webExportCompression_ = float(value);
    const QSignalBlocker block(compressionSlider_);
    compressionSlider_->setValue(compressionTextField_->value());
    restartEncode();
}

// ---- the pipeline ----

void GVWebExportController::cancelBackgroundOperation() {
    if (runningEncoder_) runningEncoder_->setCancelEncoding(true);
    runningEncoder_.reset();
    // With no job running there is nothing to mark, and a finished result on screen keeps its
    // valid state.
    if (backgroundEncoding_) {
        cancelledGeneration_ = generation_;
        errorHappened_ = true;
        if (sizeLabel_) sizeLabel_->setText(KLLocalizedString("Canceling…"));
    }
    setSaveEnabled();
}

void GVWebExportController::storeCurrentSettingsForNextOpen() {
    QVariantMap settings = exportPresetForCurrentParameters();
    // With this default set, the profile's path is left out, and the next window starts with the
    // document's own profile.
    ns::UserDefaults &defaults = ns::UserDefaults::standardUserDefaults();
    if (defaults.boolForKey(QStringLiteral("forgetLastUsedExportColorProfile")))
        settings.remove(KLImageEncodeColorProfilePath);
    defaults.setObject(settings, QStringLiteral("lastWebExportSettings"));
}

// Starts at most one job at a time, in a fixed order: take the edited scale, store the settings,
// build the options, then hand copies to the background. The job reads no widget, so each value it
// needs must be captured before the dispatch.
void GVWebExportController::updateImageWithCurrentSettings() {
    if (loadingViewSettings_ || closed_) return;
    if (backgroundEncoding_) {
        // One retry, re-armed by every request, polled until the running job has completed.
        retryTimer_.start();
        return;
    }
    retryTimer_.stop();
    // The drag file belongs to the former result. It is removed at once so that it cannot be
    // handed on while the new one is made.
    cleanDragAndDropData();
    // A field that still has the focus has not reported the end of its edit. Its value is taken
    // now, without a reload, because a reload would call this method again.
    if (scaleWidthField_->hasFocus())
        scaleValueChanged(scaleWidthField_, false);
    else if (scaleHeightField_->hasFocus())
        scaleValueChanged(scaleHeightField_, false);
    saveButton_->setEnabled(false);
    const QString type = selectedUTI();
    storeCurrentSettingsForNextOpen();
    updateOptionsAvailablity();
    exportPreviewView_->setImageA(crushingImage());
    sizeLabel_->setText(KLLocalizedString("Encoding image…"));

    // Everything the job reads is taken here, on the main thread.
    QVariantMap options = exportPresetForCurrentParameters();
    options.insert(KLImageEncodeUTI, type);
    // The size from the preset is replaced by a fresh comparison with the picture really sent,
    // trimmed or not. One differing side is enough: widening 1000 × 2 to 1100 leaves the height at
    // 2, as 2.2 is rounded, and still needs scaling.
    options.remove(KLImageEncodeScaledWidth);
    options.remove(KLImageEncodeScaledHeight);
    // The window trims the picture itself (the scale fields follow the trimmed size), so the encoder
    // is given the picture to write and no trim of its own.
    const cg::BitmapContextRef source = trimImage_ && trimmedContext_ ? trimmedContext_ : bitmapContext_;
    options.remove(KLImageEncodeShouldTrim);
    const qint64 width = scaleWidthField_->value(), height = scaleHeightField_->value();
    if (source && (width != qint64(source->width()) || height != qint64(source->height()))) {
        options.insert(KLImageEncodeScaledWidth, width);
        options.insert(KLImageEncodeScaledHeight, height);
    }
    if (!selectedUTICanHaveGreaterThan8Depth()) options.remove(KLImageEncodeBitsPerComponent);
    // The depth menu offers 8, 16 or 32, but AVIF gets 8 or 10 here. A stored 16 becomes 10, and 8
    // stays 8.
    if (type == kUTTypeKLAVIF && options.contains(KLImageEncodeBitsPerComponent))
        options.insert(KLImageEncodeBitsPerComponent,
                       std::clamp<qint64>(
                           options.value(KLImageEncodeBitsPerComponent).toLongLong() <= 8 ? 8 : 10, 8, 10));
    // The preset always holds a quality. For a format without one it is removed, so the encoder is
    // not given a value the window does not show.
    if (!isLossyType(type)) options.remove(KLImageEncodeCompressionQuality);
    if (isTIFFLike(type) || type == kTypeTGA) {
        // TGA depends on this insertion, because exportPresetForCurrentParameters() adds the
        // compression for TIFF only.
        const QVariant compression = tiffCompressionPopup_->currentData();
        if (compression.isValid()) options.insert(KLImageEncodeTIFFCompressionAlgorithm, compression);
    }
    if (includeDPI_) options.insert(KLImageEncodeDPI, gvDocument_->dpi().width());
    if (isAnimated(type) || type == kUTTypeKLMultiPageTIFF) {
        // Despite the key's name the value is the pop-up's data, the seconds one frame is shown:
        // 0.1 for "10 FPS". It is left out when the original rate is to be kept.
        if (!useOriginalFPSCheckbox_->isChecked())
            options.insert(QStringLiteral("fps"), fpsPopup_->currentData());
        if (matteColorButton_->isChecked()) options.insert(QStringLiteral("addMatte"), true);
    }
    if (type == io::kTypePDF && pdfDPI_ > 0) options.insert(QStringLiteral("dpi"), pdfDPI_);
    const cg::ColorSpaceRef profile = selectedColorSpace();
    // Removing metadata means that the encoder starts from an empty property map, not that tags
    // are filtered one by one.
    QVariantMap properties = removeMetadata_ ? QVariantMap() : gvDocument_->exifPropertiesForSaving();
    // The TGA compression goes to the encoder in the properties as well as in the options, so it
    // is added even when the metadata was removed. Orientation 1 is the upright one of EXIF.
    if (type == kTypeTGA && options.contains(KLImageEncodeTIFFCompressionAlgorithm)) {
        properties.insert(io::kPropertyOrientation, 1);
        properties.insert(
            io::kPropertyTGADictionary,
            QVariantMap{{io::kPropertyTGACompression, options.value(KLImageEncodeTIFFCompressionAlgorithm)}});
    }
    cg::ImageRef image = source ? source->createImage() : nullptr;
    const qint16 alphaState = hasAlphaState_;
    const bool embed = embedColorProfile_;
    const bool match = matchToProfileButton_->isChecked();
    const cg::ColorSpaceRef documentSpace = gvDocument_->colorSpace();
    // Kept for saveDataMerge(), which writes the rows with exactly the options of the preview on
    // screen.
    lastEncoderOptions_ = options;

    // Each job gets its own number. Its result is accepted only while that number is the newest,
    // and Save opens only when the number shown is the newest too.
    const quint64 generation = ++generation_;
    errorHappened_ = false;
    backgroundEncoding_ = true;
    ++encodesStarted_;
    auto encoder = KLImageEncoder::encoderWithUTI(type);
    encoder->setOptions(options);
    encoder->setProperties(properties);
    // Everything is set on the encoder before the dispatch. Afterwards the job uses it, and the
    // main thread only sets its cancel flag.
    encoder->setCIContextProperties(gvDocument_->contextOptions());
    runningEncoder_ = encoder;
    // The job keeps both objects alive as well: it names them after the encode, and [=] captures
    // only names that are used in the lambda.
    auto provider = std::make_shared<DocumentDataProvider>(gvDocument_);
    auto stages = std::make_shared<StageDelegate>(sizeLabel_);
    encoder->setEncodingDataProvider(provider);
    encoder->setProgressDelegate(stages);
    QPointer<GVWebExportController> self(this);

    // Counted before the job is queued, so runningJobs() cannot read 0 while a job still waits for
    // a thread.
    ++jobCount();
    ns::dispatchBackground([=]() mutable {
        // Alpha, once per source picture.
        int alpha = alphaState;
        // A negative state means unknown, and the pixels are scanned. The answer goes back with
        // the result and is stored, so later encodes of the same picture skip the scan.
        if (alpha < 0 && image) alpha = GVCGImageHasAlphaPixels(image) ? 1 : 0;
        // An opaque picture is declared as such, so the file need not carry an alpha channel.
        // Animations are exempt, because the test saw only the flattened picture and single layers
        // may still be transparent.
        if (alpha == 0 && !isAnimated(type)) {
            QVariantMap props = encoder->properties();
            props.insert(io::kPropertyHasAlpha, false);
            encoder->setProperties(props);
        }
        // The chosen profile: converted or only tagged; without embedding, a device space.
        if (image && profile && !cg::ColorSpace::equal(profile, documentSpace)) {
            if (cg::ImageRef copy = match ? KLCreateCGImageWithMatchToColorSpace(image, profile)
                                          : KLCreateCGImageWithTaggedColorSpace(image, profile))
                image = copy;
        }
        // The device space is chosen by the number of components, 1 for gray, 4 for CMYK and RGB
        // for the rest, so it fits the samples. This must follow the conversion above, since that
        // can change the count, for instance from 3 to 4.
        if (image && !embed) {
            const size_t components = image->colorSpace() ? image->colorSpace()->numberOfComponents() : 3;
            const cg::ColorSpaceRef device = components == 1   ? cg::ColorSpace::deviceGray()
                                             : components == 4 ? cg::ColorSpace::deviceCMYK()
                                                               : cg::ColorSpace::deviceRGB();
            if (cg::ImageRef copy = KLCreateCGImageWithTaggedColorSpace(image, device)) image = copy;
        }
        QByteArray data;
        if (image) {
            // A test's hook takes the place of the encoder but gets the same prepared picture and
            // encoder object, so cancelling and decoding work as in a real run.
            const GVWebExportController::EncodeHook hook = encodeHook();
            data = hook ? hook(*encoder, image) : encoder->encodeImage(image);
        }
        // A cancelled encoder may still return bytes. They are cleared so that no partial file is
        // decoded or shown.
        if (encoder->cancelEncoding()) data.clear();
        // Decoded again here, off the main thread: the preview shows what the file holds.
        cg::ImageRef decoded;
        QVariantMap metadata;
        // A PDF is not decoded, so its image stays null. imageFinishedEncoding() recognises a PDF
        // by exactly that: no picture, but data present.
        if (!data.isEmpty() && type != io::kTypePDF) {
            if (type == kTypeSVG)
                decoded = GVCGImageFromVectorflat(data, 1);
            else
                decoded = GVCreateImageFromDataWithHintGettingProperties(data, QString(), &metadata);
        }
        (void)provider;
        (void)stages;
        // The result travels by value, and the controller is touched only on the main thread, if
        // it still exists there.
        ns::dispatchAsyncMain([self, generation, data, decoded, metadata, alpha, type] {
            if (self) self->showResult(generation, data, decoded, metadata, alpha, type);
        });
        // Subtracted after the result has been posted. A count of 0 therefore means that all
        // results are at least in the main thread's queue.
        --jobCount();
    });
}

// Ends a job on the main thread. It clears the running state first, then drops a cancelled result
// or stores the new one, writes the drag file, updates label and preview, and enables Save last.
void GVWebExportController::showResult(quint64 generation, const QByteArray &data, const cg::ImageRef &image,
                                       const QVariantMap &metadata, int alphaState, const QString &type) {
    // A result that arrives after the window has closed is ignored; cleanup() has already removed
    // what it would update.
    if (closed_ || !window()) return;
    if (generation != generation_) return;
    backgroundEncoding_ = false;
    runningEncoder_.reset();
    // A cancelled job's result (and its alpha test) is dropped; the retry starts the next one.
    if (generation == cancelledGeneration_) {
        // Nothing newer asked for: the window shows the failure (empty label, the failure picture).
        if (!retryTimer_.isActive()) {
            encodedImageData_.clear();
            reworkedImage_ = nullptr;
            reworkedMetaData_.clear();
            pdfData_.clear();
            svgData_.clear();
            updateSizeLabel();
            exportPreviewView_->setImageA(cancelImage());
            exportPreviewView_->setImageDrawMode(0);
        }
        setSaveEnabled();
        return;
    }
    // Stored only when the state was unknown. A picture without transparent pixels has nothing a
    // matte could fill, so the matte controls are turned off.
    if (hasAlphaState_ < 0 && alphaState >= 0) {
        hasAlphaState_ = qint16(alphaState);
        if (hasAlphaState_ == 0) {
            matteColorButton_->setEnabled(false);
            matteColorWell_->setEnabled(false);
        }
    }
    // All fields of the former result are replaced together, so bytes, picture and metadata come
    // from the same file. At most one of pdfData_ and svgData_ is filled, by the type the job was
    // started with, not by the current selection.
    encodedImageData_ = data;
    imageByteLength_ = data.size();
    reworkedImage_ = nullptr;
    reworkedMetaData_.clear();
    svgData_.clear();
    pdfData_.clear();
    if (type == io::kTypePDF)
        pdfData_ = data;
    else if (type == kTypeSVG)
        svgData_ = data;
    if (!data.isEmpty() && type != io::kTypePDF) {
        reworkedImage_ = image;
        reworkedMetaData_ = metadata;
    }
    // Written before Save and the toolbar are enabled below, because sharing and the actions need
    // the file's path and not just the bytes.
    writeDragAndDropData();
    shownGeneration_ = generation;
    ++resultsShown_;
    updateSizeLabel();
    imageFinishedEncoding();
    // The list is moved out before the blocks run, so one that asks for another encode can add a
    // new block without disturbing this loop.
    auto blocks = std::move(postImageLoadActionBlocks_);
    postImageLoadActionBlocks_.clear();
    for (const auto &block : blocks)
        block();
    setSaveEnabled();
}

// True only for a finished, non-empty result that matches the newest request and was not
// cancelled. Saving, dragging, sharing and running actions depend on this test; its parts change
// in showResult(), cancelBackgroundOperation() and updateImageWithCurrentSettings(), which then
// refresh the buttons.
bool GVWebExportController::canSave() const {
    return !backgroundEncoding_ && !encodedImageData_.isEmpty() && shownGeneration_ == generation_ &&
           cancelledGeneration_ != generation_;
}

void GVWebExportController::setSaveEnabled() {
    if (saveButton_) saveButton_->setEnabled(canSave());
    if (dragFileButton_) dragFileButton_->setEnabled(canSave());
    validateToolbarItems();
}

// An empty picture, shown while an encode runs so that the former result is not taken for the new
// one.
ci::CIImagePtr GVWebExportController::crushingImage() const {
    return ci::CIImage::emptyImage();
}

ci::CIImagePtr GVWebExportController::cancelImage() const {
    const cg::ImageRef image = sadImage();
    return image ? ci::CIImage::imageWithCGImage(image) : nullptr;
}

// Puts the stored result on screen in one of three ways: a decoded picture, a PDF in its own view,
// or the failure picture when neither exists. While a job is running it shows only the empty
// picture.
void GVWebExportController::imageFinishedEncoding() {
    if (backgroundEncoding_) {
        exportPreviewView_->setImageA(crushingImage());
        return;
    }
    const bool showsPDF = !reworkedImage_ && !pdfData_.isEmpty();
    if (pdfView_ && exportPreviewScrollView_) {
        // A switch is needed when the PDF view is hidden and a PDF is to be shown, or the reverse;
        // in both cases the two flags are equal. Only then must the zoom controls be bound to the
        // other preview.
        const bool switched = pdfView_->isHidden() == showsPDF;
        exportPreviewScrollView_->setVisible(!showsPDF);
        pdfView_->setVisible(showsPDF);
        if (switched) bindScaleControlsToShownPreview();
    }
    if (showsPDF && pdfView_) {
        pdfView_->setPDFData(pdfData_);
        // Fitted the first time; afterwards the user's zoom stays.
        if (!pdfHadInitialFit_) {
            pdfHadInitialFit_ = true;
            QPointer<GVExportPDFView> view = pdfView_;
            // Posted and not called directly, so the view just made visible can be laid out before
            // its fitting scale is computed.
            ns::dispatchAsyncMain([view] {
                if (view) view->setScaleFactor(view->scaleFactorForSizeToFit());
            });
        }
        updateScaleLabel();
    }
    if (reworkedImage_) {
        // A former animation must stop first, or its next frame would replace the new picture.
        stopAnimator();
        exportPreviewView_->setImageA(ci::CIImage::imageWithCGImage(reworkedImage_));
        // An animated export plays in the preview at the delays its file holds.
        if (isAnimated(selectedUTI())) {
            // The animator reads the encoded bytes, not the layers, so the preview plays the file
            // as written. The delegate is kept in a member for as long as the animator runs.
            animatorCallback_ = KLImageAnimatorCallback::initWithData(encodedImageData_);
            if (animatorCallback_) {
                animatorDelegate_ = std::make_shared<PreviewFrames>(exportPreviewView_);
                animatorCallback_->setDelegate(animatorDelegate_);
                animatorCallback_->start();
            }
        }
        // The deeper of document and export decides, so a 16-bit document compared with an 8-bit
        // export is handled at 16 bits.
        const size_t bits = std::max(bitmapContext_ ? bitmapContext_->bitsPerComponent() : 8,
                                     reworkedImage_->bitsPerComponent());
        exportPreviewView_->setBitsPerComponent(bits);
    } else if (!pdfData_.isEmpty()) {
        // A PDF keeps its bytes; the preview shows its first page.
        if (cg::ImageRef page = GVCreateCGImageFromPDFData(pdfData_, 1, 72, QColor()))
            exportPreviewView_->setImageA(ci::CIImage::imageWithCGImage(page));
    } else {
        exportPreviewView_->setImageA(cancelImage());
        exportPreviewView_->setImageDrawMode(0);
    }
    exportPreviewView_->centerImage();
    // The view is scaled down once per window. Later results leave the user's zoom alone.
    if (!hadInitialFitToScale_) {
        hadInitialFitToScale_ = true;
        QPointer<KLImageDiffView> view = exportPreviewView_;
        ns::dispatchAsyncMain([view] {
            if (view) view->scaleDownToFit();
        });
    }
}

// Safe to call when nothing is playing, and called by several paths for that reason. The animator
// is stopped before the delegate it reports to is released.
void GVWebExportController::stopAnimator() {
    if (animatorCallback_) animatorCallback_->stop();
    animatorCallback_.reset();
    animatorDelegate_.reset();
}

// Three outcomes: empty after a cancelled job, an error text when the encode gave no bytes,
// otherwise a description such as a size followed by " 42% of original. sRGB color profile, 8 bits
// per channel, 3 channels no alpha."
void GVWebExportController::updateSizeLabel() {
    if (!sizeLabel_) return;
    if (errorHappened_) {
        sizeLabel_->clear();
        sizeLabel_->setToolTip({});
        return;
    }
    if (encodedImageData_.isEmpty()) {
        sizeLabel_->setText(KLLocalizedString("Error encoding image."));
        return;
    }
    const QString size = KLLocalizedDescriptionForFileSizeInBytes(imageByteLength_);
    QString share;
    if (!gvDocument_->filePath().isEmpty()) {
        const QFileInfo file(gvDocument_->filePath());
        // The comparison needs an original file that exists and is not empty, which also avoids a
        // division by zero. 50,000 bytes against 120,000 give 41.67, rounded up to 42%.
        if (file.exists() && file.size() > 0) {
            const float percent = std::ceil(float(imageByteLength_) / float(file.size()) * 100.0f);
            share = KLLocalizedString(" %1% of original").arg(double(percent), 0, 'f', 0);
        }
    }
    const QString type = selectedUTI();
    QString text;
    if (isVectorLike(type)) {
        text = size + share;
    } else {
        const cg::ColorSpaceRef space = reworkedImage_ ? reworkedImage_->colorSpace() : nullptr;
        const QString profile = !reworkedImage_ ? QStringLiteral("<missing>")
                                : space         ? space->localizedName()
                                                : KLLocalizedString("Unknown");
        QString depth;
        // The depth recorded in the file comes first, because the decoded picture may hold its
        // samples in another size. The picture's own depth is used when the file names none.
        qint64 bits = reworkedMetaData_.value(io::kPropertyDepth).toLongLong();
        if (bits == 0 && reworkedImage_) bits = qint64(reworkedImage_->bitsPerComponent());
        if (bits != 0 && reworkedImage_) depth = KLLocalizedString(", %1 bits per channel").arg(bits);
        const qint64 components = space ? qint64(space->numberOfComponents()) : 0;
        const bool alpha = reworkedMetaData_.value(io::kPropertyHasAlpha).toBool();
        const QString channels = KLLocalizedString(", %1 channel%2 ")
                                     .arg(components)
                                     .arg(components >= 2 ? QStringLiteral("s") : QString()) +
                                 (alpha ? QStringLiteral("+alpha") : QStringLiteral("no alpha"));
        QString warning;
        // The hint appears when the exported space differs from the document's while no profile is
        // embedded, as a viewer then has no way to know the colours' meaning.
        if (space && !cg::ColorSpace::equal(space, gvDocument_->colorSpace()) &&
            !embedProfileButton_->isChecked())
            warning = QStringLiteral(" ") +
                      KLLocalizedString(
                          "For the image to display correctly, a color profile may need to be embedded.");
        text = QStringLiteral("%1%2. %3 color profile%4%5.%6")
                   .arg(size, share, profile, depth, channels, warning);
    }
    sizeLabel_->setText(text);
    sizeLabel_->setToolTip(text);
}

// The mode needs a decoded still picture in an RGB space other than sRGB. The space is first
// reduced to its non-extended form, so extended sRGB counts as sRGB and is refused too.
bool GVWebExportController::canShowOutOfGamut() const {
    const QString t = selectedUTI();
    if (backgroundEncoding_ || t == io::kTypePDF || isAnimated(t) || t == kTypeSVG || !reworkedImage_)
        return false;
    const cg::ColorSpaceRef space = reworkedImage_->colorSpace();
    return space && space->model() == cg::ColorSpaceModel::RGB &&
           !cg::ColorSpace::equal(cg::ColorSpace::createNonExtended(space), cg::ColorSpace::sRGB());
}

// ---- comparison view delegate ----

std::optional<QRectF> GVWebExportController::pixelBoundsForCICanvas(KLCICanvas *) {
    if (errorHappened_) {
        const ci::CIImagePtr image = cancelImage();
        return image ? image->extent() : QRectF();
    }
    const bool showExport = !previewPopup_ || previewPopup_->currentData().toInt() == 0;
    if (showExport && reworkedImage_)
        return QRectF(0, 0, double(reworkedImage_->width()), double(reworkedImage_->height()));
    return QRectF(QPointF(0, 0), originalSize_);
}

QVariantMap GVWebExportController::contextOptionsForCICanvas(KLCICanvas *) {
    return gvDocument_->contextOptions();
}

// Return and Enter save from the preview, where the window's default button may not receive the
// key. True marks the key as handled; other keys are left to the canvas.
bool GVWebExportController::interpretKeyDownEvent(QKeyEvent *event, KLCICanvas *) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        saveDocument();
        return true;
    }
    return false;
}

// Offers a sharper SVG picture for magnified views and returns nullptr when it has none. Scales up
// to 1, other formats and renderings above the cache limit are refused before any drawing is done.
ci::CIImagePtr GVWebExportController::scaleImage(const ci::CIImagePtr &, double scale, KLCICanvas *) {
    if (selectedUTI() != kTypeSVG || scale <= 1 || svgData_.isEmpty()) return nullptr;
    const QSizeF canvas = gvDocument_->canvasSize() * scale;
    // Four bytes per pixel: a 1000 × 800 canvas at scale 2 counts as 2000 * 1600 * 4 = 12,800,000
    // bytes.
    const qint64 cost = qint64(canvas.width()) * qint64(canvas.height()) * 4;
    if (cost > SVGZoomCacheCostLimit) return nullptr;
    const auto found = svgZoomCache_.find(scale);
    if (found != svgZoomCache_.end()) return found->second.image;
    // The rasteriser refuses the main thread: it runs on a pool thread while this one waits.
    cg::ImageRef rendered;
    const QByteArray data = svgData_;
    // The lambda may refer to local variables because wait() returns only after the thread has
    // ended, which also makes rendered readable here without a lock.
    QThread *thread =
        QThread::create([&] { rendered = GVCGImageFromVectorflat(data, long(std::ceil(scale))); });
    thread->start();
    thread->wait();
    delete thread;
    ++svgZoomRenderings_;
    if (!rendered) return nullptr;
    const ci::CIImagePtr image = ci::CIImage::imageWithCGImage(rendered);
    // Entries are dropped from the start of the map until the new one fits. Since a single
    // rendering above the limit was refused earlier, the loop always ends with enough room.
    while (svgZoomCacheCost_ + cost > SVGZoomCacheCostLimit && !svgZoomCache_.empty()) {
        svgZoomCacheCost_ -= svgZoomCache_.begin()->second.cost;
        svgZoomCache_.erase(svgZoomCache_.begin());
    }
    svgZoomCache_[scale] = {image, cost};
    svgZoomCacheCost_ += cost;
    return image;
}

// The out of gamut mode alone has a condition; a false answer keeps the view in its current mode.
bool GVWebExportController::imageDiffViewShouldChangeDrawModeTo(KLImageDiffView *, int mode) {
    return mode != KLImageDiffDrawModeOutOfGamut || canShowOutOfGamut();
}

// The mask and the original are made only when a mode change may need them, which spares each
// encode that work.
void GVWebExportController::imageDiffViewWillChangeDrawModeTo(KLImageDiffView *view, int mode) {
    if (mode == KLImageDiffDrawModeOutOfGamut && reworkedImage_) {
        if (cg::ImageRef mask = KLCreateCGImageWithOutOfGamutMaskFrom(reworkedImage_, cg::ColorSpace::sRGB()))
            view->setOutOfGamutImage(ci::CIImage::imageWithCGImage(mask));
    }
    if (!view->imageB() && bitmapContext_)
        view->setImageB(ci::CIImage::imageWithCGBitmapContext(bitmapContext_));
}

// Brings the pop-up in step when the view changed its mode by itself. Setting the index sends no
// activated signal, so the view is not asked to change again.
void GVWebExportController::imageDiffViewDidChangeDrawModeTo(KLImageDiffView *, int mode) {
    if (!previewPopup_) return;
    const int index = previewPopup_->findData(mode);
    if (index >= 0) previewPopup_->setCurrentIndex(index);
}

// ---- drag file ----

void GVWebExportController::writeDragAndDropData() {
    cleanDragAndDropData();
    if (encodedImageData_.isEmpty()) {
        if (sizeLabel_) sizeLabel_->setText(KLLocalizedString("Error encoding image."));
        return;
    }
    // The folder is made on first need and used again for later results. Only the owner may read,
    // write or enter it. If it cannot be made, the pointer is cleared so that the next result
    // tries again.
    if (!dragFolder_) {
        dragFolder_ =
            std::make_unique<QTemporaryDir>(QDir::temp().filePath(QStringLiteral("orvia-export-XXXXXX")));
        if (!dragFolder_->isValid()) {
            dragFolder_.reset();
            return;
        }
        QFile::setPermissions(dragFolder_->path(),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    const QString path = QDir(dragFolder_->path()).filePath(GVSafeFileName(fileName()));
    ns::Error error;
    if (GVWriteDataAtomically(encodedImageData_, path, &error))
        dragAndDropWriteLocation_ = path;
    else
        GVLog(error.description());
}

// May be called at any time: an empty location means there is no file to remove. The folder itself
// stays until cleanup().
void GVWebExportController::cleanDragAndDropData() {
    if (!dragAndDropWriteLocation_.isEmpty()) QFile::remove(dragAndDropWriteLocation_);
    dragAndDropWriteLocation_.clear();
}

// Each alternate follows directly after its normal item, so a look at the next row tells whether
// an item has one. One of the two is hidden and the other shown. Items without an alternate, such
// as the standard profiles, are always visible.
void GVWebExportController::showProfileAlternates(bool alternate) {
    auto *view = qobject_cast<QListView *>(profilePopup_ ? profilePopup_->view() : nullptr);
    if (!view) return;
    for (int i = 0; i < profilePopup_->count(); ++i) {
        const bool isAlternate = profilePopup_->itemData(i, kFullPathAlternateRole).toBool();
        const bool hasAlternate =
            i + 1 < profilePopup_->count() && profilePopup_->itemData(i + 1, kFullPathAlternateRole).toBool();
        if (isAlternate) view->setRowHidden(i, !alternate);
        if (hasAlternate) view->setRowHidden(i, alternate);
    }
}

// Lists what the menu would show with or without Alt. It switches the rows for the reading and
// then sets them back by the real state of the key.
QStringList GVWebExportController::profileMenuTitles(bool alternate) {
    showProfileAlternates(alternate);
    QStringList titles;
    auto *view = qobject_cast<QListView *>(profilePopup_->view());
    for (int i = 0; i < profilePopup_->count(); ++i) {
        if (view && view->isRowHidden(i)) continue;
        const QString text = profilePopup_->itemText(i);
        titles << (text.isEmpty() && !profilePopup_->itemData(i).isValid() ? QStringLiteral("-") : text);
    }
    showProfileAlternates(KLEventAdditions::optionKeyDown());
    return titles;
}

// Only the normal item is ever left selected, so the closed pop-up shows the profile's name and
// not its path. Both hold the same index, so the profile is the same.
void GVWebExportController::profileFullPathDidChange(int index) {
    // The alternate stands for the item before it: that one is selected, as a choice of it would be.
    const int item = index - 1;
    if (item < 0) return;
    profilePopup_->setCurrentIndex(item);
    optionChanged();
}

// Handles two widgets and passes the event on otherwise. For the profile pop-up the rows are
// switched just before the press opens the list, and the event still goes through.
bool GVWebExportController::eventFilter(QObject *watched, QEvent *event) {
    if (watched == profilePopup_ &&
        (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::KeyPress))
        showProfileAlternates(KLEventAdditions::optionKeyDown());
    if (watched == dragFileButton_ && event->type() == QEvent::MouseButtonPress && canSave() &&
        !dragAndDropWriteLocation_.isEmpty()) {
        // Qt deletes the drag object after the operation, and the drag owns its mime data. exec()
        // returns only when the drag has ended, and the press is then kept from the button. It is
        // a copy, so the file stays available for another drag.
        auto *drag = new QDrag(dragFileButton_);
        auto *mime = new QMimeData;
        mime->setUrls({QUrl::fromLocalFile(dragAndDropWriteLocation_)});
        drag->setMimeData(mime);
        drag->exec(Qt::CopyAction);
        return true;
    }
    return ns::WindowController::eventFilter(watched, event);
}

// ---- actions ----

QList<std::pair<QString, QString>> GVWebExportController::loadActions() const {
    QList<std::pair<QString, QString>> actions;
    const QDir folder(GVApplication::actionsFolder());
    for (const QFileInfo &file :
         folder.entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase)) {
        if (file.fileName().startsWith('.') || file.suffix() == QLatin1String("sprocketry")) continue;
        actions.append({file.completeBaseName(), file.absoluteFilePath()});
    }
    return actions;
}

// Returns the process only when an action was started, and nullptr after revealing the file or
// when no current result exists.
QProcess *GVWebExportController::runAction(const QString &actionPath, bool reveal) {
    if (reveal) {
        KLRevealInFileManager(QUrl::fromLocalFile(actionPath));
        return nullptr;
    }
    if (!canSave() || dragAndDropWriteLocation_.isEmpty()) return nullptr;
    return KLRunActionAtURLForImageURL(actionPath, dragAndDropWriteLocation_);
}

// ---- saving, copying ----

QStringList GVWebExportController::extensionsForSelectedImageType() const {
    const QString t = selectedUTI();
    const bool shortExtensions =
        ns::UserDefaults::standardUserDefaults().boolForKey(QStringLiteral("shortExtensions"));
    if (t == io::kTypePNG || t == kUTTypeKLAnimatedPNG) return {QStringLiteral("png")};
    if (t == io::kTypeGIF || t == kUTTypeKLAnimatedGIF) return {QStringLiteral("gif")};
    if (t == io::kTypeJPEG || t == kUTTypeKLMozJPEG)
        return shortExtensions ? QStringList{"jpg", "jpeg", "jpe"} : QStringList{"jpeg", "jpg", "jpe"};
    if (isTIFFLike(t)) return shortExtensions ? QStringList{"tif", "tiff"} : QStringList{"tiff", "tif"};
    if (t == kUTTypeKLJPEG2000) return {QStringLiteral("jp2")};
    if (t == kUTTypeKLJPEGXL) return {QStringLiteral("jxl")};
    if (t == kUTTypeKLAVIF) return {QStringLiteral("avif")};
    if (t == io::kTypeWebP) return {QStringLiteral("webp")};
    if (t == io::kTypeHEIC) return {QStringLiteral("heic")};
    if (t == kUTTypeKLPhotoshopImage || t == kUTTypeKLLayerdPhotoshop) return {QStringLiteral("psd")};
    if (t == io::kTypePDF) return {QStringLiteral("pdf")};
    if (t == kTypeSVG) return {QStringLiteral("svg")};
    if (t == kTypeTGA) return {QStringLiteral("tga")};
    if (t == kTypeKTX) return {QStringLiteral("ktx")};
    if (t == kTypeEXR) return {QStringLiteral("exr")};
    if (t == io::kTypeBMP) return {QStringLiteral("bmp")};
    return {};
}

// Takes the base name of the document's file, else the document's proposed name, else "Untitled".
// A document "photo.v2.png" exported as JPEG becomes "photo.v2.jpeg", because only the last suffix
// is cut.
QString GVWebExportController::fileName() const {
    QString name;
    if (!gvDocument_->filePath().isEmpty())
        name = QFileInfo(gvDocument_->filePath()).completeBaseName();
    else if (!gvDocument_->proposedSaveFileName().isEmpty())
        name = gvDocument_->proposedSaveFileName();
    else
        name = QStringLiteral("Untitled");
    const QStringList extensions = extensionsForSelectedImageType();
    return extensions.isEmpty() ? name : QStringLiteral("%1.%2").arg(name, extensions.first());
}

// Asks for a path, writes the bytes already shown without encoding again, and closes the window. A
// data merge window takes its own way and asks for a folder. Leaving the panel without a path
// changes nothing.
void GVWebExportController::saveDocument() {
    if (!canSave()) return;
    if (isForDataMergeOnly_) {
        saveDataMerge();
        return;
    }
    GVDocument::SavePanelRequest panel;
    panel.title = KLLocalizedString("Save Exported Image");
    panel.prompt = KLLocalizedString("Save");
    panel.proposedName = fileName();
    const QStringList extensions = extensionsForSelectedImageType();
    if (!extensions.isEmpty()) {
        panel.defaultSuffix = extensions.first();
        QStringList patterns;
        for (const QString &extension : extensions)
            patterns << QStringLiteral("*.") + extension;
        panel.nameFilters = {QStringLiteral("%1 (%2)").arg(formatPopup_->currentText(), patterns.join(' '))};
    }
    // The folder of the last export comes first, then the document's own folder unless a default
    // turns that off. A configured default folder that exists overrides both.
    if (gvDocument_->lastExportedDirectoryURL().isLocalFile())
        panel.directory = gvDocument_->lastExportedDirectoryURL().toLocalFile();
    else if (!gvDocument_->filePath().isEmpty() && !ns::UserDefaults::standardUserDefaults().boolForKey(
                                                       QStringLiteral("ignoreDocumentLocationOnExport")))
        panel.directory = QFileInfo(gvDocument_->filePath()).absolutePath();
    const QString defaultSave =
        ns::UserDefaults::standardUserDefaults().stringForKey(QStringLiteral("defaultSavePath"));
    if (!defaultSave.isEmpty() && QFileInfo(defaultSave).isDir()) panel.directory = defaultSave;
    const QString path = GVDocument::runSavePanel(panel);
    if (path.isEmpty()) return;
    storeCurrentSettingsForNextOpen();
    if (tiffCompressionPopup_->currentData().isValid())
        ns::UserDefaults::standardUserDefaults().setObject(tiffCompressionPopup_->currentData(),
                                                           QStringLiteral("lastTIFFCompressionExportFormat"));
    gvDocument_->setLastExportedDirectoryURL(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
    // If the write fails, the window stays open with its result, so the user can try another
    // place.
    if (!writeEncodedDataToPath(path)) return;
    cancelExport();
}

// Asks for a folder and hands the options of the shown preview to the merge controller, which
// writes the rows. Without a controller or a finished option set it does nothing.
void GVWebExportController::saveDataMerge() {
    auto controller = std::dynamic_pointer_cast<GVDataMergeController>(gvDocument_->dataMergeController());
    if (!controller || lastEncoderOptions_.isEmpty()) return;
    GVDocument::SavePanelRequest panel;
    panel.title = KLLocalizedString("Choose a Folder for the Merged Images");
    panel.prompt = KLLocalizedString("Export");
    panel.chooseDirectory = true;
    if (gvDocument_->lastExportedDirectoryURL().isLocalFile())
        panel.directory = gvDocument_->lastExportedDirectoryURL().toLocalFile();
    else if (!gvDocument_->filePath().isEmpty())
        panel.directory = QFileInfo(gvDocument_->filePath()).absolutePath();
    const QString folder = GVDocument::runSavePanel(panel);
    if (folder.isEmpty()) return;
    storeCurrentSettingsForNextOpen();
    gvDocument_->setLastExportedDirectoryURL(QUrl::fromLocalFile(folder));
    // The rows are written with the options of the preview shown; the window closes first, so that the
    // export's sheet comes on the document's window.
    QVariantMap options = lastEncoderOptions_;
    // A profile other than the document's is handed on, and so is the document's resolution.
    if (const cg::ColorSpaceRef profile = selectedColorSpace();
        profile && !cg::ColorSpace::equal(profile, gvDocument_->colorSpace()))
        options.insert(KLImageEncodeColorProfile, QVariant::fromValue(profile));
    options.insert(KLImageEncodeDPI, double(gvDocument_->dpi().width()));
    // Closing runs cleanup() and may end the controller's life, so the line after it uses only
    // local variables. The shared pointer keeps the merge controller alive.
    cancelExport();
    controller->batchExport(QUrl::fromLocalFile(folder), options);
}

// Writes atomically, so a failure does not leave a half-written file under the chosen name. True
// only when the data was written; empty data counts as a failure. The alert adds the system's
// reason when there is one.
bool GVWebExportController::writeEncodedDataToPath(const QString &path) {
    ns::Error error;
    if (!encodedImageData_.isEmpty() && GVWriteDataAtomically(encodedImageData_, path, &error)) return true;
    GVLog(QStringLiteral("Could not write to path: %1").arg(path));
    KLAlert alert;
    alert.setMessageText(KLLocalizedString("The file could not be saved."));
    alert.setInformativeText(
        error.localizedDescription().isEmpty()
            ? KLLocalizedString("Could not write to “%1”.").arg(path)
            : KLLocalizedString("Could not write to “%1”: %2").arg(path, error.localizedDescription()));
    alert.addButtonWithTitle(KLLocalizedString("OK"));
    alert.runModal();
    return false;
}

// The first use during an encode only stops that encode and leaves the window open. The encoder
// pointer is then cleared, so the next use closes the window.
void GVWebExportController::cancelExport() {
    if (runningEncoder_) {
        cancelBackgroundOperation();
        return;
    }
    if (window()) window()->close();
}

// Puts the encoded bytes on the clipboard under the type's MIME name, or under the identifier
// itself when none is known. SVG is offered as plain text too, so it can be pasted into a text
// editor.
void GVWebExportController::copy() {
    if (encodedImageData_.isEmpty()) return;
    const QString type = KLImageEncoder::massageUTIToValidType(selectedUTI());
    QString mime = ns::TypeIdentifier::preferredMIMEType(type);
    if (mime.isEmpty()) mime = type;
    ns::Pasteboard &pasteboard = ns::Pasteboard::generalPasteboard();
    QStringList types{mime};
    if (type == kTypeSVG) types << QStringLiteral("text/plain;charset=utf-8");
    // The types are declared before any data is set, and each declared type is then given its
    // data.
    pasteboard.declareTypes(types);
    pasteboard.setData(encodedImageData_, mime);
    if (type == kTypeSVG) pasteboard.setData(encodedImageData_, QStringLiteral("text/plain;charset=utf-8"));
}

// ---- closing ----

void GVWebExportController::documentClosed() {
    if (window()) window()->close();
}

void GVWebExportController::windowWillClose() {
    cleanup();
    ns::WindowController::windowWillClose();
}

// Runs once; the flag is set first, so that anything triggered by the steps below, such as a late
// request for an encode, is refused. Timers stop before the encoder is cancelled, and the
// preview's delegate is cleared because this object may not outlive the view.
void GVWebExportController::cleanup() {
    if (closed_) return;
    closed_ = true;
    retryTimer_.stop();
    compressionFieldTimer_.stop();
    paletteTimer_.stop();
    if (runningEncoder_) runningEncoder_->setCancelEncoding(true);
    runningEncoder_.reset();
    stopAnimator();
    if (exportPreviewView_) {
        exportPreviewView_->stopDiffAnimation();
        exportPreviewView_->setImageDiffDelegate(nullptr);
    }
    // The file is removed before its folder object is reset, and both before the controller leaves
    // the list of open objects.
    cleanDragAndDropData();
    dragFolder_.reset();
    ns::NotificationCenter::defaultCenter().removeObserver(this);
    GVRemoveOpenObject(static_cast<const void *>(static_cast<QObject *>(this)));
}

// ---- presets in the window ----

QVariantMap GVWebExportController::exportPresetForCurrentParameters() const {
    const QString t = selectedUTI();
    QVariantMap settings;
    settings.insert(KLImageEncodeUTI, t);
    settings.insert(KLImageEncodeMatteColorEnabled, matteColorButton_->isChecked());
    if (matteColorButton_->isChecked())
        settings.insert(KLImageEncodeMatteColorData, matteColor_.name().toUtf8());
    settings.insert(KLImageEncodeProgressiveEncoding, progressiveButton_->isChecked());
    settings.insert(KLImageEncodeLosslessEncoding, losslessButton_->isChecked());
    settings.insert(KLImageEncodeMatchProfileColors, matchToProfileButton_->isChecked());
    settings.insert(KLImageEncodeUseDocumentAnimatedFPS, useOriginalFPSCheckbox_->isChecked());
    settings.insert(KLImageEncodeAnimatedFPS, fpsPopup_->currentData().toDouble());
    settings.insert(KLImageEncodeShouldTrim, trimImage_);
    settings.insert(KLImageEncodeRemoveMetadata, removeMetadata_);
    settings.insert(KLImageEncodeShouldAssignDPI, includeDPI_);
    settings.insert(KLImageEncodeShouldEmbedProfile, embedColorProfile_);
    settings.insert(KLImageEncodeCompressionQuality, double(webExportCompression_));
    if (t == io::kTypePNG) {
        settings.insert(KLImageEncodePNGShouldCrush, shouldCrushPNG_);
        settings.insert(KLImageEncodePNGShouldIndex, shouldIndexPNGColor_);
        settings.insert(KLImageEncodePNGIndexColorPower, indexPNGColorPower_);
        settings.insert(KLImageEncodePNGShouldDitherIndexed, shouldDitherIndexedPNGColor_);
    }
    if (isTIFFLike(t) && tiffCompressionPopup_->currentData().isValid())
        settings.insert(KLImageEncodeTIFFCompressionAlgorithm,
                        tiffCompressionPopup_->currentData().toLongLong());
    if (t == io::kTypePDF) settings.insert(KLImageEncodePDFDPI, pdfDPI_);
    // The profile is remembered by its path, as its index in the list can change. A profile
    // without a path cannot be found again that way and is left out.
    if (const GVProfile::Ref profile = selectedProfile(); profile && !profile->path().isEmpty())
        settings.insert(KLImageEncodeColorProfilePath, profile->path());
    if (selectedUTICanHaveGreaterThan8Depth() && depthPopup_->currentData().isValid())
        settings.insert(KLImageEncodeBitsPerComponent, depthPopup_->currentData().toLongLong());
    // A scaling is a size other than the picture's own: the trimmed picture's while trimming (a
    // preset must not carry one picture's trimmed size as a scale for the next).
    const QSizeF own = trimImage_ && trimmedContext_
                           ? QSizeF(double(trimmedContext_->width()), double(trimmedContext_->height()))
                           : originalSize_;
    const double epsilon = 1.1920928955078125e-7;
    if (std::abs(scaleWidthField_->value() - own.width()) > epsilon &&
        std::abs(scaleHeightField_->value() - own.height()) > epsilon) {
        settings.insert(KLImageEncodeScaledWidth, quint64(scaleWidthField_->value()));
        settings.insert(KLImageEncodeScaledHeight, quint64(scaleHeightField_->value()));
    }
    return settings;
}

// Applies the keys that are present and leaves the other settings mostly as they are. The order
// matters: the format first, then the panels and pop-ups that depend on it, then the values looked
// up in them. One encode follows at the end, with everything in place.
void GVWebExportController::loadPresetDictionary(const QVariantMap &s) {
    if (s.isEmpty()) return;
    // The former value is kept, because this also runs inside windowDidLoad(), which is still
    // loading. Clearing the flag there would start an encode too early.
    const bool wasLoading = loadingViewSettings_;
    loadingViewSettings_ = true;
    if (s.contains(KLImageEncodeUTI)) {
        const int index = formatPopup_->findData(s.value(KLImageEncodeUTI).toString());
        // A format that is missing or disabled, such as an animated one for a document with a
        // single layer, leaves the current format selected. The other settings are still applied.
        if (index >= 0 && isFormatEnabled(s.value(KLImageEncodeUTI).toString())) {
            formatPopup_->setCurrentIndex(index);
            loadColorProfiles();
        }
    }
    // Fills the depth, compression and frame rate pop-ups for the new format; the lookups below
    // would find nothing in an empty one.
    updateOptionsAvailablity();
    if (s.contains(KLImageEncodeMatteColorEnabled))
        matteColorButton_->setChecked(s.value(KLImageEncodeMatteColorEnabled).toInt() != 0);
    // An absent or unreadable colour gives an invalid QColor, and the present matte colour stays.
    if (const QColor matte(QString::fromUtf8(s.value(KLImageEncodeMatteColorData).toByteArray()));
        matte.isValid()) {
        matteColor_ = matte;
        if (matteColorWell_) matteColorWell_->setColor(matte);
    }
    if (s.contains(KLImageEncodeProgressiveEncoding))
        progressiveButton_->setChecked(s.value(KLImageEncodeProgressiveEncoding).toInt() != 0);
    if (s.contains(KLImageEncodeLosslessEncoding))
        losslessButton_->setChecked(s.value(KLImageEncodeLosslessEncoding).toInt() != 0);
    if (s.contains(KLImageEncodeMatchProfileColors))
        matchToProfileButton_->setChecked(s.value(KLImageEncodeMatchProfileColors).toInt() != 0);
    // Checked only if the box is enabled, that is, if this document has a frame rate of its own to
    // follow.
    if (s.contains(KLImageEncodeUseDocumentAnimatedFPS) && useOriginalFPSCheckbox_->isEnabled())
        useOriginalFPSCheckbox_->setChecked(s.value(KLImageEncodeUseDocumentAnimatedFPS).toInt() != 0);
    if (s.contains(KLImageEncodeAnimatedFPS))
        for (int i = 0; i < fpsPopup_->count(); ++i)
            if (std::abs(fpsPopup_->itemData(i).toDouble() - s.value(KLImageEncodeAnimatedFPS).toDouble()) <
                1e-9)
                fpsPopup_->setCurrentIndex(i);
    // A missing key returns the current value, and the four setters that follow then see no change
    // and return at once.
    auto flag = [&](const QString &key, bool current) {
        return s.contains(key) ? s.value(key).toBool() : current;
    };
    setTrimImage(flag(KLImageEncodeShouldTrim, trimImage_));
    setRemoveMetadata(flag(KLImageEncodeRemoveMetadata, removeMetadata_));
    setIncludeDPI(flag(KLImageEncodeShouldAssignDPI, includeDPI_));
    setEmbedColorProfile(flag(KLImageEncodeShouldEmbedProfile, embedColorProfile_));
    if (s.contains(KLImageEncodeCompressionQuality))
        setWebExportCompression(s.value(KLImageEncodeCompressionQuality).toDouble());
    {
        // setWebExportCompression() leaves early when the quality is unchanged, so both controls
        // are set here once more to be sure they agree with the field.
        const QSignalBlocker a(compressionSlider_), b(compressionTextField_);
        compressionSlider_->setValue(int(std::lround(webExportCompression_ * 100)));
        compressionTextField_->setValue(int(std::lround(webExportCompression_ * 100)));
    }
    setShouldCrushPNG(flag(KLImageEncodePNGShouldCrush, shouldCrushPNG_));
    setShouldIndexPNGColor(flag(KLImageEncodePNGShouldIndex, shouldIndexPNGColor_));
    shouldDitherIndexedPNGColor_ = flag(KLImageEncodePNGShouldDitherIndexed, shouldDitherIndexedPNGColor_);
    ditherPNGButton_->setChecked(shouldDitherIndexedPNGColor_);
    if (s.contains(KLImageEncodePNGIndexColorPower))
        setIndexPNGColorPower(s.value(KLImageEncodePNGIndexColorPower).toULongLong());
    // The list may be empty or lack the number for this format; the selection then stays as it is.
    if (s.contains(KLImageEncodeTIFFCompressionAlgorithm)) {
        const int index =
            tiffCompressionPopup_->findData(s.value(KLImageEncodeTIFFCompressionAlgorithm).toInt());
        if (index >= 0) tiffCompressionPopup_->setCurrentIndex(index);
    }
    if (s.contains(KLImageEncodePDFDPI)) {
        pdfDPI_ = s.value(KLImageEncodePDFDPI).toULongLong();
        // A resolution of 0 is stored but not shown, as the field begins at 1.
        // updateImageWithCurrentSettings() passes the resolution on only when it is above 0.
        if (pdfDPI_ > 0) pdfDPIField_->setValue(int(pdfDPI_));
    }
    if (s.contains(KLImageEncodeColorProfilePath)) {
        const QString path = s.value(KLImageEncodeColorProfilePath).toString();
        // The first item with this path wins. The normal item stands before its alternate with the
        // same path, so the name is selected and not the path.
        for (int i = 0; i < profilePopup_->count(); ++i)
            if (profilePopup_->itemData(i).isValid() &&
                profilePopup_->itemData(i, kTagRole).toString() == path && !path.isEmpty()) {
                profilePopup_->setCurrentIndex(i);
                break;
            }
    }
    // A preset without a depth means 8 bits, not the depth that happens to be selected.
    const int bits =
        s.contains(KLImageEncodeBitsPerComponent) ? s.value(KLImageEncodeBitsPerComponent).toInt() : 8;
    if (const int index = depthPopup_->findData(bits); index >= 0) depthPopup_->setCurrentIndex(index);
    updateDepthOptions();
    updateOptionsAvailablity();
    // From here on requests count again, unless the caller is still loading. A running encode with
    // the old settings is cancelled before the new one is asked for.
    loadingViewSettings_ = wasLoading;
    cancelBackgroundOperation();
    updateImageWithCurrentSettings();
}

// An unknown name is only logged and changes nothing in the window.
void GVWebExportController::loadPresetWithName(const QString &name) {
    if (!containsPresetWithName(name)) {
        GVLog(QStringLiteral("Could not find web export preset for '%1'").arg(name));
        return;
    }
    loadPresetDictionary(presetSettingsWithName(name));
}

// Each preset gives two neighbouring rows with the same name as data, one to load and one to
// remove, and only one of them is visible. The first row is the title that the pop-up returns to
// after each choice.
void GVWebExportController::loadPresets() {
    presetPopup_->clear();
    presetPopup_->addItem(KLLocalizedString("Presets"));
    // Alt shows the remove items in place of the presets.
    const bool removing = QGuiApplication::queryKeyboardModifiers() & Qt::AltModifier;
    for (const QString &name : orderedWebExportPresetNames()) {
        presetPopup_->addItem(name, name);
        presetPopup_->setItemData(presetPopup_->count() - 1, QStringLiteral("load"), kTagRole);
        presetPopup_->addItem(KLLocalizedString("Remove Preset “%1”…").arg(name), name);
        presetPopup_->setItemData(presetPopup_->count() - 1, QStringLiteral("remove"), kTagRole);
    }
    presetPopup_->insertSeparator(presetPopup_->count());
    presetPopup_->addItem(KLLocalizedString("Save As Preset…"));
    presetPopup_->setItemData(presetPopup_->count() - 1, QStringLiteral("save"), kTagRole);
    // The remove items are the alternates: hidden unless Alt is held when the list opens.
    auto *view = qobject_cast<QListView *>(presetPopup_->view());
    for (int i = 0; view && i < presetPopup_->count(); ++i) {
        const QString action = presetPopup_->itemData(i, kTagRole).toString();
        if (action == QLatin1String("load")) view->setRowHidden(i, removing);
        if (action == QLatin1String("remove")) view->setRowHidden(i, !removing);
    }
}

// Starts at 1 to leave out the title row. With alternate set the load rows are skipped, without it
// the remove rows; a row with neither text nor action is the separator.
QStringList GVWebExportController::presetMenuTitles(bool alternate) const {
    QStringList titles;
    for (int i = 1; i < presetPopup_->count(); ++i) {
        const QString action = presetPopup_->itemData(i, kTagRole).toString();
        if (action == QLatin1String(alternate ? "load" : "remove")) continue;
        if (action.isEmpty() && presetPopup_->itemText(i).isEmpty())
            titles << QStringLiteral("-");
        else
            titles << presetPopup_->itemText(i);
    }
    return titles;
}

// Returns true only when the preset was written, which is what closes the sheet. Blanks around the
// name are cut before it is tested, so "  " counts as empty.
bool GVWebExportController::savePresetNamed(const QString &typed) {
    const QString name = typed.trimmed();
    if (name.isEmpty()) {
        GVRunAlertPanel(KLLocalizedString("Please Enter a Name"),
                        KLLocalizedString("You need to enter a name for the preset first."),
                        KLLocalizedString("OK"));
        return false;
    }
    if (containsPresetWithName(name)) {
        const int answer = GVRunAlertPanel(
            KLLocalizedString("Duplicate Name"),
            KLLocalizedString("An existing preset with the name “%1” already exists.").arg(name),
            KLLocalizedString("Replace"), KLLocalizedString("Cancel"));
        // 1 stands for the first button, here "Replace". Any other answer leaves the stored preset
        // untouched.
        if (answer != 1) return false;
    }
    // The whole set is read, changed and written back, so the other presets are kept and an equal
    // name is replaced.
    QVariantMap presets = mutableWebExportPresets();
    presets.insert(name, exportPresetForCurrentParameters());
    ns::Error error;
    const bool written = storeWebExportPresets(presets, &error);
    loadPresets();
    if (!written) {
        KLAlert alert;
        alert.setMessageText(KLLocalizedString("The preset could not be saved."));
        alert.setInformativeText(KLLocalizedString("Could not write to “%1”: %2")
                                     .arg(webExportPresetsPath(), error.localizedDescription()));
        alert.addButtonWithTitle(KLLocalizedString("OK"));
        alert.runModal();
        return false;
    }
    return true;
}

// Asks first, and only the answer 1, "Delete", goes on. The list is then filled again so that both
// rows of the preset disappear.
void GVWebExportController::removeWebExportPreset(const QString &name) {
    const int answer = GVRunAlertPanel(
        KLLocalizedString("Delete Preset?"),
        KLLocalizedString("Do you want to delete the preset “%1”? This action can not be undone.").arg(name),
        KLLocalizedString("Delete"), KLLocalizedString("Cancel"));
    if (answer != 1) return;
    QVariantMap presets = mutableWebExportPresets();
    presets.remove(name);
    storeWebExportPresets(presets);
    loadPresets();
}

// Opens without blocking, so this method returns while the sheet is still shown. The sheet deletes
// itself when it has finished, and the weak pointer covers a controller that is gone before Save
// is pressed.
void GVWebExportController::runPresetSheet() {
    auto *sheet = new QDialog(window());
    sheet->setObjectName(QStringLiteral("saveSheet"));
    sheet->setWindowTitle(KLLocalizedString("Save As Preset"));
    sheet->setWindowModality(Qt::WindowModal);
    sheet->setMinimumWidth(320);
    auto *layout = new QVBoxLayout(sheet);
    layout->addWidget(new QLabel(KLLocalizedString("Preset Name:"), sheet));
    auto *field = new QLineEdit(sheet);
    field->setObjectName(QStringLiteral("saveNameTextField"));
    layout->addWidget(field);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel, sheet);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::rejected, sheet, &QDialog::reject);
    QPointer<GVWebExportController> self(this);
    connect(buttons, &QDialogButtonBox::accepted, sheet, [self, sheet, field] {
        // Accepted only after the preset was saved. With an empty name or a refused replacement
        // the sheet stays open with the text still in it.
        if (self && self->savePresetNamed(field->text())) sheet->accept();
    });
    connect(sheet, &QDialog::finished, sheet, &QObject::deleteLater);
    field->setFocus();
    sheet->open();
}

// ---- Zoom ----

GVColorWell *GVWebExportController::matteColorWell() const {
    return matteColorWell_;
}

GVExportPDFView *GVWebExportController::pdfView() const {
    return pdfView_;
}

// isHidden() tells whether the view itself was hidden, whatever the state of the window.
// isVisible() would also be false before the window is on screen and would give the wrong answer
// during loading.
bool GVWebExportController::pdfPreviewIsActive() const {
    return pdfView_ && !pdfView_->isHidden();
}

// The opposite of the PDF test, so exactly one preview is active at any time and the zoom controls
// always have one target.
bool GVWebExportController::bitmapPreviewIsActive() const {
    return !pdfPreviewIsActive();
}

// The bitmap canvas has its own handling of tags. For the PDF the tag is the factor itself, so 2
// means 200 %, and 0 is ignored. Two tags alternate: 8 goes to 8, or to 35 if already there, and
// 50 goes to 0.5, or from there to 0.25.
void GVWebExportController::scaleToTag(int tag) {
    if (!pdfPreviewIsActive()) {
        if (exportPreviewView_) exportPreviewView_->scaleToTag(tag);
        return;
    }
    if (tag == 0) return;
    const double now = pdfView_->scaleFactor();
    double factor = tag;
    if (tag == 8)
        factor = std::abs(now - 8) <= 1e-6 ? 35 : 8;
    else if (tag == 50)
        factor = std::abs(now - 0.5) <= 1e-6 ? 0.25 : 0.5;
    pdfView_->setScaleFactor(factor);
    updateScaleLabel();
}

// The label update at the end has an effect for the PDF only; the bitmap canvas reports its new
// scale through its signals.
void GVWebExportController::zoomToFit() {
    if (pdfPreviewIsActive())
        pdfView_->setScaleFactor(pdfView_->scaleFactorForSizeToFit());
    else if (exportPreviewView_)
        exportPreviewView_->zoomToFit();
    updateScaleLabel();
}

// The canvas tells slider and label about the step itself, through the signals connected in
// loadWindow(). For the PDF the label is also set here.
void GVWebExportController::zoomIn() {
    if (pdfPreviewIsActive()) {
        pdfView_->zoomIn();
        pdfView_->setScaleFactor(pdfView_->scaleFactor());
        updateScaleLabel();
    } else if (exportPreviewView_) {
        exportPreviewView_->scaleUpAStep();
    }
}

void GVWebExportController::zoomOut() {
    if (pdfPreviewIsActive()) {
        pdfView_->zoomOut();
        pdfView_->setScaleFactor(pdfView_->scaleFactor());
        updateScaleLabel();
    } else if (exportPreviewView_) {
        exportPreviewView_->scaleDownAStep();
    }
}

// The way back from a slider position to a scale. Together with the method below it goes through
// one transformer, so a scale turned into a position returns as the same scale.
double GVWebExportController::previewScaleForSliderValue(double value) {
    return scaleTransformer()->reverseTransformedValue(value).toDouble();
}

double GVWebExportController::sliderValueForPreviewScale(double scale) {
    return scaleTransformer()->transformedValue(scale).toDouble();
}

// Registers the transformers on first use, so the slider works here even if no other window has
// registered them before.
std::shared_ptr<ns::ValueTransformer> GVWebExportController::scaleTransformer() {
    const QString name = QStringLiteral("GVCanvasSliderScaleTransformer");
    if (!ns::ValueTransformer::valueTransformerForName(name)) KLRegisterCanvasSliderScaleTransformers();
    return ns::ValueTransformer::valueTransformerForName(name);
}

// The slider's position is not the scale and has to be converted first. The preview shown then
// gets the scale.
void GVWebExportController::scalePreviewSliderAction() {
    if (!scaleSlider_) return;
    const double scale = previewScaleForSliderValue(scaleSlider_->doubleValue());
    if (pdfPreviewIsActive()) {
        pdfView_->setScaleFactor(scale);
        updateScaleLabel();
    } else if (exportPreviewView_) {
        exportPreviewView_->setScale(scale);
    }
}

// Ignores zero, negative and non-finite scales, which have no position on the slider.
void GVWebExportController::followScaleWithSlider(double scale) {
    // A write of the model: the slider sends no action back.
    if (scaleSlider_ && std::isfinite(scale) && scale > 0)
        scaleSlider_->setDoubleValue(sliderValueForPreviewScale(scale));
}

// Called when the window loads and whenever the bitmap and PDF previews change places. Both keep a
// zoom of their own, and the controls must show that of the one now visible.
void GVWebExportController::bindScaleControlsToShownPreview() {
    if (pdfPreviewIsActive()) {
        followScaleWithSlider(pdfView_->scaleFactor());
        updateScaleLabel();
    } else if (exportPreviewView_) {
        followScaleWithSlider(exportPreviewView_->scale());
        if (previewScaleLabel_) previewScaleLabel_->setText(exportPreviewView_->scaleFactor());
    }
}

// 0 is returned without a slider as well as at its middle position, which stands for 100 %.
double GVWebExportController::previewScaleSliderValue() const {
    return scaleSlider_ ? scaleSlider_->doubleValue() : 0;
}

GVDoubleActionSlider *GVWebExportController::previewScaleSlider() const {
    return scaleSlider_;
}

// Does nothing while the bitmap preview is shown, because the canvas supplies its own text. The
// percentage is rounded up, so 0.333 reads 34%. The small subtraction keeps rounding errors out:
// 1.1 * 100 is slightly more than 110 in floating point and would otherwise read 111%.
void GVWebExportController::updateScaleLabel() {
    if (!pdfPreviewIsActive() || !previewScaleLabel_) return;
    previewScaleLabel_->setText(
        QStringLiteral("%1%").arg(qint64(std::ceil(pdfView_->scaleFactor() * 100 - 1e-9))));
}

QString GVWebExportController::scaleLabelText() const {
    return previewScaleLabel_ ? previewScaleLabel_->text() : QString();
}
