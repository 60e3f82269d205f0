/*
 * Turns one page of a PDF, from a file or from bytes in memory, into a new untitled image document
 * by way of a preview window. The bytes are parsed before any window is built, and what poppler
 * cannot use is tried as an ordinary image instead. Page and background changes run through
 * loadPage, which stores the page's crop box, renders the preview and refreshes the buttons and
 * the size label. The current page number lives only in the page field, while resolution and
 * background are members that the controls mirror. commit rasterises through the new document, and
 * both it and cancelling end in closeDown.
 */
#include "dialogs/GVPDFReaderController.h"

#include "cg/Color.h"
#include "dialogs/GVDialogSupport.h"
#include "document/GVDocument.h"
#include "document/GVDocumentController.h"
#include "document/GVImageHelpers.h"
#include "document/GVWindowControllerInterface.h"
#include "foundation/GVAlertPanels.h"
#include "foundation/GVGeometry.h"
#include "foundation/GVLog.h"
#include "foundation/GVOpenObjects.h"
#include "foundation/KLAlert.h"
#include "foundation/KLFileUtilities.h"
#include "foundation/KLLocalizedString.h"
#include "foundation/KLNSMenuAdditions.h"
#include "io/ImageSource.h"
#include "ns/Formatter.h"
#include "ns/UserDefaults.h"

#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <mutex>
#include <poppler-document.h>
#include <poppler-global.h>
#include <poppler-page-renderer.h>
#include <poppler-page.h>

namespace {

// The three settings are read in the constructor and written only by commit, so a cancelled window
// leaves them as they were.
const QString ResolutionKey = QStringLiteral("lastPDFOpenResolution");
const QString BackgroundColorKey = QStringLiteral("lastPDFOpenBackgroundColor");
const QString AddBackgroundColorKey = QStringLiteral("lastPDFOpenAddBackgroundColor");
const QString NativeType = QStringLiteral("com.kestrelloom.orvia");

// The longer side of the page preview on screen, in pixels.
constexpr double kPreviewSide = 420;
// The largest resolution the field accepts.
constexpr qint64 kMaximumResolution = 10000;

ns::UserDefaults &defaults() {
    return ns::UserDefaults::standardUserDefaults();
}

void quietPoppler() {
    // Poppler's own complaints about damaged files go nowhere; failures are reported by the window.
    static std::once_flag quiet;
    // Poppler keeps one error function for the whole process, so setting it once serves every
    // later reader.
    std::call_once(quiet,
                   [] { poppler::set_debug_error_function([](const std::string &, void *) {}, nullptr); });
}

// The data as an ordinary image: the first image of an image source, else whatever Qt's readers make
// of it.
cg::ImageRef imageFromData(const QByteArray &data) {
    if (io::ImageSourceRef source = io::ImageSource::createWithData(data))
        if (cg::ImageRef image = source->createImageAtIndex(0)) return image;
    // Reached when no image source can be made and also when one is made but yields no first
    // image. Null means neither way worked.
    const QImage image = QImage::fromData(data);
    return image.isNull() ? nullptr : GVCreateImageFromNSImage(image);
}

} // namespace

GVPDFReaderController::GVPDFReaderController(const QByteArray &data, const QString &path)
    : filePath_(path), pdfData_(data) {
    const qint64 resolution = defaults().integerForKey(ResolutionKey);
    // A stored value of zero or below gives 72, which is one pixel per PDF point.
    resolution_ = resolution > 0 ? resolution : 72;
    const QVariant color = GVUnarchiveDataOfClasses(defaults().dataForKey(BackgroundColorKey),
                                                    {QMetaType::fromType<cg::Color>()});
    // Anything that does not unarchive to a colour becomes white. The validity test after it
    // catches a value that converts but still gives an invalid QColor, because commit uses an
    // invalid colour to mean no background.
    backgroundColor_ =
        color.canConvert<cg::Color>() ? color.value<cg::Color>().toQColor() : QColor(Qt::white);
    if (!backgroundColor_.isValid()) backgroundColor_ = Qt::white;
    addBackgroundColor_ = defaults().boolForKey(AddBackgroundColorKey);
}

// Defined here because the header only forward-declares poppler::document, and the unique_ptr
// needs the complete type to delete it.
GVPDFReaderController::~GVPDFReaderController() = default;

// Fills pdfRef_ and the page count, and has to succeed before the window is built, since
// awakeFromNib takes the page field's maximum from that count. pdfData_ must stay unchanged
// afterwards; it is declared before pdfRef_, so on destruction the poppler document goes first and
// its bytes after it.
bool GVPDFReaderController::parse() {
    quietPoppler();
    if (!filePath_.isEmpty()) {
        QFile file(filePath_);
        // The file's contents replace the bytes passed in; if the file cannot be opened, those
        // bytes are parsed instead.
        if (file.open(QIODevice::ReadOnly)) pdfData_ = file.readAll();
    }
    // Poppler reads from the held bytes for as long as the document lives.
    pdfRef_.reset(poppler::document::load_from_raw_data(pdfData_.constData(), int(pdfData_.size())));
    // A PDF that needs a password loads but stays locked, so it is turned away just like damaged
    // data or a document with no pages.
    if (!pdfRef_ || pdfRef_->is_locked() || pdfRef_->pages() < 1) {
        pdfRef_.reset();
        return false;
    }
    numberOfPDFPages_ = pdfRef_->pages();
    return true;
}

GVPDFReaderController *GVPDFReaderController::openReaderControllerWithData(const QByteArray &data,
                                                                           const QString &path) {
    auto *controller = new GVPDFReaderController(data, path);
    if (!controller->parse()) {
        // Deleted directly, because the controller joins the open-object list only once its window
        // is up.
        delete controller;
        if (cg::ImageRef image = imageFromData(data)) {
            GVDocumentController::gvshared().makeUntitledDocumentWithCGImage(image);
            return nullptr;
        }
        // Neither a PDF nor an image: say so rather than silently doing nothing.
        GVLog(QStringLiteral("Could not read PDF"));
        KLAlert alert;
        alert.setMessageText(
            path.isEmpty()
                ? KLLocalizedString("The clipboard’s PDF could not be opened.")
                : KLLocalizedString("The file “%1” could not be opened.").arg(QFileInfo(path).fileName()));
        alert.setInformativeText(
            KLLocalizedString("It is not a PDF or image that Orvia can read. It may be damaged."));
        alert.runModal();
        return nullptr;
    }
    QWidget *window = controller->window();
    // The size has to be settled before centring, which works from half the width and height: a
    // 500 x 700 window around the centre point (960, 540) gets its corner at (710, 190).
    window->adjustSize();
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect available = screen->availableGeometry();
        window->move(available.center() - QPoint(window->width() / 2, window->height() / 2));
    }
    // Runs before the window is shown, so it appears with its preview in place. It also enables or
    // disables the page field through updateButtons, and the choice of focus below depends on
    // that.
    controller->loadPage(1);
    window->show();
    window->raise();
    window->activateWindow();
    // The page field when there are pages to choose, else the resolution.
    if (controller->pageTextField_->isEnabled())
        controller->pageTextField_->setFocus();
    else
        controller->resolutionField_->setFocus();
    // The list keeps the controller alive from here on. closeDown removes it with the same cast to
    // QObject, so both calls name the same pointer.
    GVAddOpenObject(static_cast<QObject *>(controller));
    return controller;
}

// Builds the widgets and their connections only; awakeFromNib puts in the values. The controls are
// held in QPointers, which become null when a widget is destroyed, hence the null tests in methods
// that may run without a window.
QWidget *GVPDFReaderController::loadWindow() {
    auto *window = new GVSheetWindow(QStringLiteral("GVPDFReaderController"));
    window->onCancel = [this] { cancelOperation(); };
    // Closing must not delete the widget, because the controller still reaches its window and
    // controls through pointers afterwards.
    window->setAttribute(Qt::WA_DeleteOnClose, false);

    previewView_ = new QLabel(window);
    previewView_->setObjectName(QStringLiteral("previewView"));
    previewView_->setAlignment(Qt::AlignCenter);
    previewView_->setMinimumSize(int(kPreviewSide), int(kPreviewSide));
    previewView_->setFrameShape(QFrame::StyledPanel);

    previousPageButton_ = new QPushButton(QStringLiteral("◀"), window);
    previousPageButton_->setObjectName(QStringLiteral("previousPageButton"));
    previousPageButton_->setToolTip(tr("Previous Page"));
    // In a dialog an auto-default button takes over Return when it has the focus; switching that
    // off leaves Return to the Open button.
    previousPageButton_->setAutoDefault(false);
    connect(previousPageButton_, &QPushButton::clicked, this,
            [this] { previousPageAction(previousPageButton_); });
    nextPageButton_ = new QPushButton(QStringLiteral("▶"), window);
    nextPageButton_->setObjectName(QStringLiteral("nextPageButton"));
    nextPageButton_->setToolTip(tr("Next Page"));
    nextPageButton_->setAutoDefault(false);
    connect(nextPageButton_, &QPushButton::clicked, this, [this] { nextPageAction(nextPageButton_); });

    pageTextField_ = new ns::TextField(window);
    pageTextField_->setObjectName(QStringLiteral("pageTextField"));
    pageTextField_->setMaximumWidth(60);
    pageTextField_->setAlignment(Qt::AlignRight);
    pageTextField_->setTarget(this);
    // The action is given by name, so changePageNumber has to stay invokable under exactly this
    // name; the compiler does not check the string.
    pageTextField_->setAction(QStringLiteral("changePageNumber:"));
    pageTextField_->setDelegate(this);

    resolutionField_ = new ns::TextField(window);
    resolutionField_->setObjectName(QStringLiteral("resolutionField"));
    resolutionField_->setMaximumWidth(70);
    resolutionField_->setAlignment(Qt::AlignRight);
    resolutionField_->setDelegate(this);
    auto resolutionFormatter = std::make_shared<ns::NumberFormatter>();
    resolutionFormatter->setMinimum(1);
    resolutionFormatter->setMaximum(kMaximumResolution);
    resolutionFormatter->setAllowsFloats(false);
    resolutionField_->setFormatter(resolutionFormatter);
    // Every edit of the field changes the resolution and the size it gives.
    connect(resolutionField_, &QLineEdit::textEdited, this, [this](const QString &text) {
        // textEdited fires for typing but not for text set by code. Each acceptable step counts,
        // so typing 300 passes through 3, 30 and 300 and updates the size label each time. Empty
        // or out-of-range text is ignored and the last good resolution stays.
        bool ok = false;
        const qint64 value = text.trimmed().toLongLong(&ok);
        if (ok && value >= 1 && value <= kMaximumResolution) setResolution(value);
    });
    connect(resolutionField_, &QLineEdit::editingFinished, this, [this] {
        // Brings the field back in line with the resolution in force: if it was 300 and the field
        // was cleared, 300 is shown again.
        if (!refreshing_ && resolutionField_) resolutionField_->setIntegerValue(resolution_);
    });

    dpiAndPixelLabel_ = new QLabel(window);
    dpiAndPixelLabel_->setObjectName(QStringLiteral("dpiAndPixelLabel"));

    backgroundCheckbox_ = new QCheckBox(tr("Background color:"), window);
    backgroundCheckbox_->setObjectName(QStringLiteral("backgroundCheckbox"));
    // toggled fires for setChecked from code as well. setAddBackgroundColor relies on that to
    // store the value and redraw, while awakeFromNib holds it off with refreshing_.
    connect(backgroundCheckbox_, &QCheckBox::toggled, this, [this](bool on) {
        if (refreshing_) return;
        addBackgroundColor_ = on;
        backgroundColorSettingChangeAction(backgroundCheckbox_);
    });
    colorWell_ = new ns::ColorWell(window);
    colorWell_->setObjectName(QStringLiteral("colorWell"));
    connect(colorWell_, &ns::ColorWell::colorChanged, this, [this] {
        // The same guard as for the checkbox: the initial colour set by awakeFromNib must not
        // count as a change by the user.
        if (refreshing_ || !colorWell_) return;
        backgroundColor_ = colorWell_->color();
        backgroundColorSettingChangeAction(colorWell_);
    });

    cancelButton_ = new QPushButton(tr("Cancel"), window);
    cancelButton_->setAutoDefault(false);
    connect(cancelButton_, &QPushButton::clicked, this, [this] { cancelOperation(cancelButton_); });
    openButton_ = new QPushButton(tr("Open"), window);
    openButton_->setDefault(true);
    connect(openButton_, &QPushButton::clicked, this, [this] { commitOperation(openButton_); });

    auto *pages = new QHBoxLayout;
    pages->addStretch();
    pages->addWidget(previousPageButton_);
    pages->addWidget(new QLabel(tr("Page:"), window));
    pages->addWidget(pageTextField_);
    pages->addWidget(nextPageButton_);
    pages->addStretch();

    auto *settings = new QGridLayout;
    settings->addWidget(new QLabel(tr("Resolution:"), window), 0, 0, Qt::AlignRight);
    auto *resolutionRow = new QHBoxLayout;
    resolutionRow->addWidget(resolutionField_);
    resolutionRow->addWidget(dpiAndPixelLabel_);
    resolutionRow->addStretch();
    settings->addLayout(resolutionRow, 0, 1);
    auto *backgroundRow = new QHBoxLayout;
    backgroundRow->addWidget(backgroundCheckbox_);
    backgroundRow->addWidget(colorWell_);
    backgroundRow->addStretch();
    settings->addLayout(backgroundRow, 1, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cancelButton_);
    buttons->addWidget(openButton_);

    auto *layout = new QVBoxLayout(window);
    layout->addWidget(previewView_, 1);
    layout->addLayout(pages);
    layout->addLayout(settings);
    layout->addLayout(buttons);
    return window;
}

void GVPDFReaderController::awakeFromNib() {
    QWidget *window = this->window();
    // Clipboard data has no file name to show.
    window->setWindowTitle(ns::escapedWindowTitle(
        filePath_.isEmpty() ? KLLocalizedString("Open Clipboard PDF")
                            : KLLocalizedString("Open %1").arg(QFileInfo(filePath_).fileName())));
    auto pageFormatter = std::make_shared<ns::NumberFormatter>();
    pageFormatter->setMinimum(1);
    pageFormatter->setMaximum(std::max(1, numberOfPDFPages_));
    pageFormatter->setAllowsFloats(false);
    pageTextField_->setFormatter(pageFormatter);
    // Must be set before anything asks for the current page, since currentPageNumber reads this
    // field.
    pageTextField_->setIntegerValue(1);
    // Without the flag, setting the checkbox and the colour well would run their handlers and load
    // the page while the window is still being set up.
    refreshing_ = true;
    resolutionField_->setIntegerValue(resolution_);
    backgroundCheckbox_->setChecked(addBackgroundColor_);
    colorWell_->setColor(backgroundColor_);
    refreshing_ = false;
    KLLocalizeObject(window);
}

// The field is the only record of the page shown. Before the window exists the answer is 1.
int GVPDFReaderController::currentPageNumber() const {
    return pageTextField_ ? pageTextField_->intValue() : 1;
}

// Every page or background change comes through here. An unacceptable number returns before
// anything is touched, so the preview, bounds and buttons keep describing the page loaded before.
void GVPDFReaderController::loadPage(int pageNumber) {
    if (pageNumber < 1 || pageNumber > numberOfPDFPages_) {
        GVLog(QStringLiteral("Page number out of range: %1 (of %2)").arg(pageNumber).arg(numberOfPDFPages_));
        return;
    }
    // Asking for the window loads it if need be, so the fields used below exist.
    window();
    // Comes before the rendering, because renderPreview and updateButtons read the page number
    // back from this field.
    pageTextField_->setIntegerValue(pageNumber);
    // Poppler counts pages from 0, the window from 1.
    std::unique_ptr<poppler::page> page(pdfRef_->create_page(pageNumber - 1));
    if (page) {
        // The crop box is in points, 72 to the inch; the preview scale and the final pixel size
        // are both worked out from it.
        const poppler::rectf box = page->page_rect(poppler::crop_box);
        currentPageBounds_ = QRectF(box.x(), box.y(), box.width(), box.height());
    } else {
        // Empty bounds make renderPreview leave the preview blank.
        currentPageBounds_ = QRectF();
    }
    renderPreview();
    updateButtons();
    updateDimensionsLabel();
}

// Renders the page given by the page field and currentPageBounds_, so both must be up to date. The
// old preview is dropped first, and any failure leaves a blank label rather than another page's
// picture.
void GVPDFReaderController::renderPreview() {
    preview_ = QImage();
    const int pageNumber = currentPageNumber();
    std::unique_ptr<poppler::page> page(pdfRef_ && pageNumber >= 1 && pageNumber <= numberOfPDFPages_
                                            ? pdfRef_->create_page(pageNumber - 1)
                                            : nullptr);
    if (page && !currentPageBounds_.isEmpty()) {
        // Fits the longer side to the preview: a 612 x 792 page gets a scale of 420 / 792, about
        // 0.53, and becomes 325 x 420 pixels. The lower limit of 1 keeps a very narrow page from
        // rounding to nothing.
        const double scale = kPreviewSide / std::max(currentPageBounds_.width(), currentPageBounds_.height());
        const int width = std::max(1, int(std::lround(currentPageBounds_.width() * scale)));
        const int height = std::max(1, int(std::lround(currentPageBounds_.height() * scale)));
        poppler::page_renderer renderer;
        renderer.set_render_hints(poppler::page_renderer::antialiasing |
                                  poppler::page_renderer::text_antialiasing);
        // Has to match the QImage format used for the result below, as the bytes are taken over
        // without conversion.
        renderer.set_image_format(poppler::image::format_argb32);
        // The paper is the background colour when it is on, else white: the window shows the page as
        // a sheet either way.
        const QColor paper = addBackgroundColor_ ? backgroundColor_ : QColor(Qt::white);
        renderer.set_paper_color(paper.rgba());
        // A scale of 1 corresponds to 72 DPI, so the example page is rendered at about 38 DPI. The
        // chosen resolution plays no part in the preview.
        const poppler::image rendered =
            renderer.render_page(page.get(), 72.0 * scale, 72.0 * scale, 0, 0, width, height);
        if (rendered.is_valid()) {
            // This QImage only wraps the memory of the rendered image, which ends with this block;
            // the deep copy is what lets preview_ outlive it.
            const QImage view(reinterpret_cast<const uchar *>(rendered.const_data()), rendered.width(),
                              rendered.height(), rendered.bytes_per_row(), QImage::Format_ARGB32);
            preview_ = view.copy();
        }
    }
    if (previewView_) previewView_->setPixmap(preview_.isNull() ? QPixmap() : QPixmap::fromImage(preview_));
}

void GVPDFReaderController::changePageNumber(QObject *) {
    loadPage(currentPageNumber());
}

void GVPDFReaderController::nextPageAction(QObject *) {
    // On the last page the number falls outside the range and loadPage ignores it, so paging does
    // not wrap round.
    loadPage(currentPageNumber() + 1);
}

void GVPDFReaderController::previousPageAction(QObject *) {
    loadPage(currentPageNumber() - 1);
}

void GVPDFReaderController::backgroundColorSettingChangeAction(QObject *) {
    // The background is the paper colour used in rendering, so showing a change means rendering
    // the page again.
    loadPage(currentPageNumber());
}

void GVPDFReaderController::updateButtons() {
    // The buttons exist only once the window is loaded.
    if (!isWindowLoaded()) return;
    const bool several = numberOfPDFPages_ > 1;
    const int current = currentPageNumber();
    // On page 1 of 3, next and the page field are enabled and previous is not; with a single page
    // all three are disabled.
    nextPageButton_->setEnabled(several && current < numberOfPDFPages_);
    previousPageButton_->setEnabled(several && current > 1);
    pageTextField_->setEnabled(several);
}

QSize GVPDFReaderController::pixelSize() const {
    // Points become pixels by the factor resolution / 72: at 144 DPI a 612 x 792 page at the
    // origin gives 1224 x 1584.
    const QRectF pixels = GVIntegralRect(KLScaleRect(currentPageBounds_, double(resolution_) / 72.0));
    return QSize(int(std::lround(pixels.width())), int(std::lround(pixels.height())));
}

void GVPDFReaderController::updateDimensionsLabel() {
    if (!dpiAndPixelLabel_) return;
    const QSize size = pixelSize();
    dpiAndPixelLabel_->setText(KLLocalizedString("DPI, %1 x %2 pixels").arg(size.width()).arg(size.height()));
}

// Forces the value into 1 to 10000, so 20000 becomes 10000, and updates the size label. The
// preview is left alone, since its size does not depend on the resolution.
void GVPDFReaderController::setResolution(qint64 resolution) {
    resolution_ = std::clamp<qint64>(resolution, 1, kMaximumResolution);
    // While the field has the focus its text is not rewritten, or the user's typing would be
    // replaced under the cursor.
    if (resolutionField_ && !resolutionField_->hasFocus() &&
        resolutionField_->integerValue() != resolution_) {
        refreshing_ = true;
        resolutionField_->setIntegerValue(resolution_);
        refreshing_ = false;
    }
    updateDimensionsLabel();
}

void GVPDFReaderController::setAddBackgroundColor(bool add) {
    // With a window the change goes through the checkbox, whose handler stores the value and
    // redraws. The other branch serves when there is no checkbox or it already agrees, and a value
    // already in force does nothing.
    if (backgroundCheckbox_ && backgroundCheckbox_->isChecked() != add)
        backgroundCheckbox_->setChecked(add);
    else if (addBackgroundColor_ != add) {
        addBackgroundColor_ = add;
        backgroundColorSettingChangeAction();
    }
}

void GVPDFReaderController::setBackgroundColor(const QColor &color) {
    // Refusing invalid colours keeps backgroundColor_ usable at all times.
    if (!color.isValid()) return;
    // As with the checkbox, storing and redrawing are left to the well's colorChanged handler when
    // the well shows a different colour.
    if (colorWell_ && colorWell_->color() != color)
        colorWell_->setColor(color);
    else if (backgroundColor_ != color) {
        backgroundColor_ = color;
        backgroundColorSettingChangeAction();
    }
}

void GVPDFReaderController::commitOperation(QObject *) {
    commit();
}

std::shared_ptr<GVDocument> GVPDFReaderController::commit() {
    // Once the window has closed, a further call makes no second document.
    if (closed_) return nullptr;
    // A resolution still being typed counts.
    if (resolutionField_ && resolutionField_->hasFocus()) {
        bool ok = false;
        const qint64 typed = resolutionField_->text().trimmed().toLongLong(&ok);
        // Unlike the handler for typing, which ignores numbers out of range, this clamps them: a
        // typed 0 becomes 1.
        if (ok) setResolution(typed);
    }
    const QSize size = pixelSize();
    // Both sides are widened to 64 bits before multiplying, as 50000 x 50000 is already more than
    // a 32-bit int holds. Asking before anything is stored or made means a refusal changes no
    // settings.
    if (!GVShouldContinueWithMakingImageWithPixelCount(std::uint64_t(std::max(0, size.width())) *
                                                       std::uint64_t(std::max(0, size.height()))))
        return nullptr;
    // Stored before the document is made, so the choices are remembered even if a later step
    // fails.
    defaults().setObject(GVArchiveObject(QVariant::fromValue(cg::Color::fromQColor(backgroundColor_))),
                         BackgroundColorKey);
    defaults().setInteger(resolution_, ResolutionKey);
    defaults().setBool(addBackgroundColor_, AddBackgroundColorKey);

    GVDocumentController &controller = GVDocumentController::gvshared();
    ns::Error error;
    auto document = controller.makeUntitledDocumentOfType(NativeType, &error);
    if (!document) {
        GVLog(error.description());
        GVRunAlertPanel(KLLocalizedString("Sorry"),
                        error.isNull() ? KLLocalizedString("The new image could not be made.")
                                       : error.localizedDescription());
        return nullptr;
    }
    // A separate variable, because pdfData_ must not change while pdfRef_ reads from it. With a
    // path the file is read afresh, and a file that can no longer be opened gives empty data.
    QByteArray data = pdfData_;
    if (!filePath_.isEmpty()) {
        QFile file(filePath_);
        data = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // An invalid QColor stands for no background.
    if (!document->loadPDFDocument(data, currentPageNumber(), double(resolution_),
                                   addBackgroundColor_ ? backgroundColor_ : QColor())) {
        GVLog(QStringLiteral("Could not read PDF"));
        // The document has not been added to the document controller yet, so closing it is enough.
        // This window stays open with its settings.
        document->close();
        return nullptr;
    }
    // Only the last extension is dropped, so "plan.v2.pdf" proposes "plan.v2". Clipboard data has
    // no name to propose.
    if (!filePath_.isEmpty()) document->setProposedSaveFileName(QFileInfo(filePath_).completeBaseName());
    // Loading the page must not be left as a step the user can undo; the document is then marked
    // changed because it has never been saved.
    document->removeAllUndoActions();
    document->updateChangeCount(ns::Document::ChangeType::ChangeDone);
    document->makeWindowControllers();
    // Making the window clears the undo again; the new image stays changed.
    if (!document->isDocumentEdited()) document->updateChangeCount(ns::Document::ChangeType::ChangeDone);
    if (auto windowController = document->windowController()) windowController->showWindow();
    controller.addDocument(document);
    // Comes last because it lets the controller go; the return below uses only a local variable.
    closeDown();
    return document;
}

bool GVPDFReaderController::control(ns::TextField *control, QLineEdit *, const QString &command) {
    // Only the cancel command is taken over; false leaves every other command to the field's
    // normal handling.
    if (command != QLatin1String("cancelOperation:")) return false;
    if (control) control->abortEditing();
    cancelOperation(control);
    return true;
}

void GVPDFReaderController::cancelOperation(QObject *) {
    closeDown();
}

void GVPDFReaderController::closeDown() {
    if (closed_) return;
    // Set before the steps below, so a call that comes back here while the window is being hidden
    // ends at the test above.
    closed_ = true;
    // Asking for window() would load it, so a window that was never loaded is left alone.
    if (isWindowLoaded()) {
        if (colorWell_ && colorWell_->isActive()) colorWell_->deactivate();
        window()->hide();
    }
    // The list was what kept the controller alive, so no member may be used after this call.
    GVRemoveOpenObject(static_cast<QObject *>(this));
}
