// Printing: the document's print information (undoable, saved with it) and the print operation that
// puts the document's PDF picture on the page, shrunk to fit the imageable area but never enlarged.

#include "document/GVDocument.h"
#include "document/GVPrintInfo.h"
#include "foundation/GVAlertPanels.h"
#include "foundation/KLLocalizedString.h"
#include "ns/UndoManager.h"
#include "ns/UserDefaults.h"

#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <algorithm>
#include <cmath>
#include <mutex>
#include <poppler-document.h>
#include <poppler-global.h>
#include <poppler-page-renderer.h>
#include <poppler-page.h>

namespace {

const QString kOrviaErrorDomain = QStringLiteral("Orvia");
constexpr long long kPrintingErrorCode = 3;
// The finest raster of the picture sent to a printer, and its largest area.
constexpr double kMaxRasterDotsPerPoint = 600.0 / 72.0;
// At four bytes per pixel this limit comes to about 480 MB for one raster.
constexpr double kMaxRasterPixels = 120e6;

std::unique_ptr<GVPrintOperation> printingFailure(ns::Error *error, const char *message) {
    // The caller may pass no error object. The null answer lets printOperationWithSettings report
    // and leave in a single return statement.
    if (error) *error = ns::Error(kOrviaErrorDomain, kPrintingErrorCode, KLLocalizedString(message));
    return nullptr;
}

QVariantMap marginsList(const QMarginsF &m) {
    // The four keys must stay the same as those marginsFromList reads.
    return {{QStringLiteral("left"), m.left()},
            {QStringLiteral("top"), m.top()},
            {QStringLiteral("right"), m.right()},
            {QStringLiteral("bottom"), m.bottom()}};
}

QMarginsF marginsFromList(const QVariant &value, const QMarginsF &fallback) {
    const QVariantMap m = value.toMap();
    // The fallback serves only when the whole entry is missing or empty. In a list that names just
    // some edges, the others read as 0.
    if (m.isEmpty()) return fallback;
    return QMarginsF(m.value(QStringLiteral("left")).toDouble(), m.value(QStringLiteral("top")).toDouble(),
                     m.value(QStringLiteral("right")).toDouble(),
                     m.value(QStringLiteral("bottom")).toDouble());
}

} // namespace

// ---- Print information --------------------------------------------------------------------------------

QRectF GVPrintInfo::imageablePageBounds() const {
    // On each edge the larger of the chosen margin and the printer's own margin counts; they are
    // not added. With margins of 0 and hardware margins of 18, a sheet 595 points wide leaves 559.
    // Margins wider than the sheet give a size of 0, never a negative one.
    const double left = std::max(margins.left(), hardwareMargins.left());
    const double top = std::max(margins.top(), hardwareMargins.top());
    const double right = std::max(margins.right(), hardwareMargins.right());
    const double bottom = std::max(margins.bottom(), hardwareMargins.bottom());
    return QRectF(left, top, std::max(0.0, paperSize.width() - left - right),
                  std::max(0.0, paperSize.height() - top - bottom));
}

void GVPrintInfo::setUpDefaultValues() {
    // The negated comparisons also catch NaN, which a plain test for zero or less would let
    // through. One bad side replaces both, so the sheet keeps sensible proportions; 595 by 842
    // points is A4.
    if (!(paperSize.width() > 0) || !(paperSize.height() > 0)) paperSize = QSizeF(595, 842);
    if (!(scalingFactor > 0) || !std::isfinite(scalingFactor)) scalingFactor = 1;
}

QVariantMap GVPrintInfo::propertyList() const {
    // This list serves both saving and comparing. A new field has to be added here and in
    // fromPropertyList, or it will be lost on saving and ignored by the equality operator.
    return {{QStringLiteral("paperWidth"), paperSize.width()},
            {QStringLiteral("paperHeight"), paperSize.height()},
            {QStringLiteral("margins"), marginsList(margins)},
            {QStringLiteral("hardwareMargins"), marginsList(hardwareMargins)},
            {QStringLiteral("horizontallyCentered"), horizontallyCentered},
            {QStringLiteral("verticallyCentered"), verticallyCentered},
            {QStringLiteral("scalingFactor"), scalingFactor},
            {QStringLiteral("dictionary"), dictionary}};
}

GVPrintInfo GVPrintInfo::fromPropertyList(const QVariantMap &list) {
    GVPrintInfo info;
    // Absent entries keep the defaults of a fresh GVPrintInfo. The two centring flags are the
    // exception: absent, they read as false whatever the default is.
    info.paperSize = QSizeF(list.value(QStringLiteral("paperWidth"), info.paperSize.width()).toDouble(),
                            list.value(QStringLiteral("paperHeight"), info.paperSize.height()).toDouble());
    info.margins = marginsFromList(list.value(QStringLiteral("margins")), info.margins);
    info.hardwareMargins =
        marginsFromList(list.value(QStringLiteral("hardwareMargins")), info.hardwareMargins);
    info.horizontallyCentered = list.value(QStringLiteral("horizontallyCentered")).toBool();
    info.verticallyCentered = list.value(QStringLiteral("verticallyCentered")).toBool();
    info.scalingFactor = list.value(QStringLiteral("scalingFactor"), 1.0).toDouble();
    info.dictionary = list.value(QStringLiteral("dictionary")).toMap();
    // The repair runs after all entries are read, so a stored size or scale that is zero, negative
    // or not a number does not reach the printing arithmetic.
    info.setUpDefaultValues();
    return info;
}

bool GVPrintInfo::operator==(const GVPrintInfo &other) const {
    return propertyList() == other.propertyList();
}

// ---- Print operation ----------------------------------------------------------------------------------

struct GVPrintOperation::Pdf {
    // Members are destroyed in reverse order, so the page goes before the document it was created
    // from. Keep them in this order.
    std::unique_ptr<poppler::document> document;
    std::unique_ptr<poppler::page> page;
};

GVPrintOperation::GVPrintOperation(GVPrintInfo info, QByteArray pdf, QSizeF imageSize)
    : info_(std::move(info)), pdf_(std::move(pdf)), imageSize_(imageSize),
      document_(std::make_unique<Pdf>()) {
    // The load reads the member, since the parameter has been moved from by now. Poppler works on
    // these bytes in place, so pdf_ has to stay alive and unchanged as long as the document does.
    document_->document.reset(poppler::document::load_from_raw_data(pdf_.constData(), int(pdf_.size())));
    // A file that is unreadable, locked or without pages leaves the page null. The constructor
    // reports nothing; isValid is how callers find out.
    if (document_->document && !document_->document->is_locked() && document_->document->pages() > 0)
        document_->page.reset(document_->document->create_page(0));
}

// The destructor is defined here because Pdf is a complete type only in this file.
GVPrintOperation::~GVPrintOperation() = default;

bool GVPrintOperation::isValid() const {
    return document_->page != nullptr;
}

QRectF GVPrintOperation::imageRectOnPage() const {
    const QRectF area = info_.imageablePageBounds();
    const QSizeF size = imageSize_ * info_.scalingFactor;
    // Centring is relative to the imageable area, not the sheet, and everything is in points. In
    // an area of 595 by 842 at the origin, a picture of 400 by 300 lands at 97.5, 271. A picture
    // larger than the area sticks out equally on both sides.
    const double x = info_.horizontallyCentered ? area.x() + (area.width() - size.width()) / 2 : area.x();
    const double y = info_.verticallyCentered ? area.y() + (area.height() - size.height()) / 2 : area.y();
    return QRectF(QPointF(x, y), size);
}

void GVPrintOperation::drawPage(QPainter &painter, double pointsToDevice) const {
    if (!isValid() || !(pointsToDevice > 0)) return;
    const QRectF target = imageRectOnPage();
    if (target.isEmpty()) return;
    // The picture fills the image rectangle on both axes independently, rasterised no finer than the
    // device needs.
    double dots = std::min(pointsToDevice, kMaxRasterDotsPerPoint);
    const double area = target.width() * target.height() * dots * dots;
    // Pixels grow with the square of the density, hence the root. A target of 1190 by 1684 points
    // at 600 dpi would need about 139 million pixels; the factor of about 0.93 brings it to the
    // limit, at roughly 557 dpi.
    if (area > kMaxRasterPixels) dots *= std::sqrt(kMaxRasterPixels / area);
    // At least one pixel is kept on each axis, so a very thin picture does not round away to an
    // empty raster.
    const int width = std::max(1, int(std::lround(target.width() * dots)));
    const int height = std::max(1, int(std::lround(target.height() * dots)));
    const poppler::rectf page = document_->page->page_rect(poppler::crop_box);
    if (page.width() <= 0 || page.height() <= 0) return;
    // The lock is static and so shared by all print operations: one page is rendered at a time in
    // the whole process. It is held until the drawing below is done.
    static std::mutex renderLock;
    std::lock_guard lock(renderLock);
    poppler::page_renderer renderer;
    renderer.set_render_hints(poppler::page_renderer::antialiasing |
                              poppler::page_renderer::text_antialiasing);
    renderer.set_image_format(poppler::image::format_argb32);
    // The paper is opaque white, so transparent parts of the picture come out white.
    renderer.set_paper_color(0xffffffff);
    // Each axis gets its own resolution, chosen so that the crop box exactly fills the raster. A
    // page 612 points wide on 2550 pixels gives 72 * 2550 / 612 = 300 dpi. One shared value would
    // leave a strip or cut an edge when rounding or proportions differ.
    const poppler::image raster = renderer.render_page(document_->page.get(), 72.0 * width / page.width(),
                                                       72.0 * height / page.height(), 0, 0, width, height);
    if (!raster.is_valid()) return;
    // The QImage borrows the raster's memory without copying it, so the raster has to outlive it.
    // The row length is passed because rows may be padded.
    const QImage image(reinterpret_cast<const uchar *>(raster.const_data()), raster.width(), raster.height(),
                       raster.bytes_per_row(), QImage::Format_ARGB32);
    // The target is computed from points, not from raster pixels, so the printed size stays the
    // same when the density was lowered above; the painter stretches the raster.
    const QRectF device(target.x() * pointsToDevice, target.y() * pointsToDevice,
                        target.width() * pointsToDevice, target.height() * pointsToDevice);
    painter.drawImage(device, image);
}

bool GVPrintOperation::printOnPrinter(QPrinter &printer, ns::Error *error) const {
    if (!isValid()) return ns::fail(error, ns::Error(kOrviaErrorDomain, kPrintingErrorCode));
    // Full page mode puts the painter's origin at the corner of the sheet. The margins are already
    // part of imageRectOnPage, and would count twice if the printer shifted the origin as well.
    printer.setFullPage(true);
    printer.setPageLayout(QPageLayout(
        QPageSize(info_.paperSize, QPageSize::Point),
        info_.paperSize.width() > info_.paperSize.height() ? QPageLayout::Landscape : QPageLayout::Portrait,
        QMarginsF(0, 0, 0, 0), QPageLayout::Point));
    QPainter painter;
    if (!painter.begin(&printer))
        return ns::fail(error, ns::Error(kOrviaErrorDomain, kPrintingErrorCode,
                                         KLLocalizedString("Orvia could not create the print operation.")));
    // The printer's resolution is in dots per inch and a point is 1/72 inch, so 600 dpi gives
    // about 8.33 device dots per point.
    drawPage(painter, double(printer.resolution()) / 72.0);
    return painter.end();
}

bool GVPrintOperation::runModal(QWidget *parent) {
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, parent);
    // The page setup is part of the dialog.
    dialog.setOption(QAbstractPrintDialog::PrintShowPageSize, true);
    // Cancelling answers false without a message, while a failed print shows its own alert first.
    // The answer alone does not tell the two apart.
    if (dialog.exec() != QDialog::Accepted) return false;
    ns::Error error;
    if (printOnPrinter(printer, &error)) return true;
    GVRunAlertPanel(KLLocalizedString("The document could not be printed."), error.description());
    return false;
}

// ---- The document's side -------------------------------------------------------------------------------

const GVPrintInfo &GVDocument::printInfo() const {
    // A document that never had print information set shares this one default object, so callers
    // get a valid reference without anything being stored in the document.
    static const GVPrintInfo standard;
    return printInfo_ ? *printInfo_ : standard;
}

void GVDocument::setPrintInfo(const GVPrintInfo &info) {
    // The old value is copied, because printInfo returns a reference into the object that is
    // replaced below. Undo calls this same method, which registers the opposite step in turn, and
    // that is what makes redo work.
    const GVPrintInfo old = printInfo();
    if (ns::UndoManager *manager = undoManager())
        manager->registerUndoWithTarget(sharedDocument(),
                                        [old](GVDocument &document) { document.setPrintInfo(old); });
    printInfo_ = std::make_shared<GVPrintInfo>(info);
    setUndoActionName(KLLocalizedString("Change Print Info"));
}

std::unique_ptr<GVPrintOperation> GVDocument::printOperationWithSettings(const QVariantMap &settings,
                                                                         ns::Error *error) {
    const QSizeF resolution = dpi();
    // Both values are divisors below. The negated test also refuses NaN.
    if (!(resolution.width() > 0.5) || !(resolution.height() > 0.5))
        return printingFailure(error, "The image resolution is invalid and cannot be used for printing.");
    const QByteArray pdf = PDFRepresentationWithOptions({});
    if (pdf.isEmpty()) return printingFailure(error, "Orvia could not create the image for printing.");

    // From here on a copy is changed, so the settings of one print job neither alter the
    // document's print information nor register an undo step.
    GVPrintInfo info = printInfo();
    // Pixels become points by way of the resolution: 2480 pixels at 300 dpi are 595.2 points.
    const QSizeF imageSize(canvasSize_.width() * 72.0 / resolution.width(),
                           canvasSize_.height() * 72.0 / resolution.height());
    if (ns::UserDefaults::standardUserDefaults().boolForKey(QStringLiteral("printingUsesImageSize")))
        info.paperSize = imageSize;
    // A setting replaces a dictionary entry of the same name in the document's information.
    for (auto it = settings.begin(); it != settings.end(); ++it)
        info.dictionary.insert(it.key(), it.value());
    // The document's own margins and centring flags do not apply to this job. The hardware margins
    // are kept and still limit the imageable area.
    info.margins = QMarginsF(0, 0, 0, 0);
    info.horizontallyCentered = true;
    info.verticallyCentered = true;
    info.setUpDefaultValues();
    const QString scalingKey = QStringLiteral("scalingFactor");
    if (settings.contains(scalingKey)) {
        const double given = settings.value(scalingKey).toDouble();
        // A scale given by the caller is taken as it is, even if the picture then overflows the
        // page. An unusable one is ignored and the document's factor stays, without fitting.
        if (given > 0 && std::isfinite(given)) info.scalingFactor = given;
    } else {
        // Shrunk to fit the page, never enlarged.
        const QRectF page = info.imageablePageBounds();
        // The tighter axis decides. A picture of 1190 by 842 points in an area of 595 by 842 gives
        // 0.5 and 1, so it prints at 0.5. A stored factor of 0.3 is already smaller and stays. An
        // area with no room gives 0, which is not used as a scale.
        const double fit = std::min(page.width() / imageSize.width(), page.height() / imageSize.height());
        if (fit > 0 && info.scalingFactor > fit) info.scalingFactor = fit;
    }
    auto operation = std::make_unique<GVPrintOperation>(std::move(info), pdf, imageSize);
    if (!operation->isValid())
        return printingFailure(error, "Orvia could not read the image prepared for printing.");
    return operation;
}

void GVDocument::printDocument() {
    ns::Error error;
    auto operation = printOperationWithSettings({}, &error);
    if (!operation) {
        GVRunAlertPanel(KLLocalizedString("The document could not be printed."), error.description());
        return;
    }
    // The answer needs no handling here, since runModal shows its own alert when printing fails.
    operation->runModal(nullptr);
}
