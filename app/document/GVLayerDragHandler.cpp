// Dragging a layer out of a document, from the canvas or from the layers list. There are no file
// promises here: the PNG a file manager receives is written when the drag starts into a private
// temporary folder and offered as a file URL. File names come from layer names, so they are made a
// single, unique file name, and every write failure reaches the caller.

#include "document/GVLayerDragHandler.h"

#include "ci/CIContext.h"
#include "document/GVDocument.h"
#include "document/GVImageHelpers.h"
#include "foundation/GVLog.h"
#include "foundation/KLLocalizedString.h"
#include "io/ImageProperties.h"
#include "layers/GVBitmapLayer.h"
#include "layers/GVCanvasInterface.h"
#include "layers/GVGroupLayer.h"
#include "layers/GVLayerCanvasServices.h"
#include "ns/Error.h"
#include "ns/Pasteboard.h"

#include <QDir>
#include <QDrag>
#include <QFileInfo>
#include <QMimeData>
#include <QPainter>
#include <QPixmap>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QWidget>
#include <cmath>

const QString GVLayerDragDeltaPasteboardTypeUTI =
    QStringLiteral("com.kestrelloom.orvia.bitmaplayer.dragcanvasdelta");

namespace {

const QString pngType = QStringLiteral("public.png");
const QString fileURLType = QStringLiteral("public.file-url");
const QString stringType = QStringLiteral("public.utf8-plain-text");
// Spelled like GVLayerSessionIdPasteboardType in GVImageHelpers.h; the two must stay equal, or the
// pasteboard functions there no longer recognise a dragged layer.
const QString sessionIdType = QStringLiteral("com.kestrelloom.orvia.sessionid");

// 17 significant digits let a double survive the trip through text unchanged; (12.5, -3) gives
// "{12.5, -3}".
QString pointString(QPointF point) {
    return QStringLiteral("{%1, %2}").arg(point.x(), 0, 'g', 17).arg(point.y(), 0, 'g', 17);
}

// A layer without a document, or whose document does not offer the bitmap-layer services, counts
// as having no selection, because the cast then gives null.
bool canvasHasSelection(const GVLayer &layer) {
    auto *services = dynamic_cast<GVBitmapLayerDocument *>(layer.document().get());
    return services && services->canvasSelectionMaskImage();
}

// Only bitmap layers give PNG data here. For other kinds the result is empty, callers leave the
// type without data, and the picture travels as the written file alone.
QByteArray pngDataOfLayer(GVLayer &layer) {
    if (auto *bitmap = dynamic_cast<GVBitmapLayer *>(&layer)) return bitmap->layerDataForUTI(pngType);
    return {};
}

// The layer's picture with its filters, as a file shows it.
cg::ImageRef renderedLayer(GVLayer &layer) {
    return layer.newCGImageRefWithOptions({{GVLayerShouldApplyLayerFiltersKey, true}});
}

// The folder and its contents are deleted when the returned object is destroyed, so its owner must
// keep it for as long as a drop target may read the file. The owner's execute bit is needed to
// reach files inside it.
std::unique_ptr<QTemporaryDir> privateFolder() {
    auto folder = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/orvia-drag-XXXXXX"));
    if (!folder->isValid()) return nullptr;
    QFile::setPermissions(folder->path(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return folder;
}

} // namespace

// Splits the name at slashes and backslashes, drops unusable parts and joins the rest with "_":
// "Photos/../Sky" with "png" becomes "Photos_Sky.png", or "Photos_Sky 2.png" if that name is taken
// in the folder.
QString GVLayerDragFileName(const QString &layerName, const QString &extension, const QString &folder) {
    QStringList parts;
    for (const QString &part :
         layerName.split(QRegularExpression(QStringLiteral("[/\\\\]")), Qt::SkipEmptyParts)) {
        QString clean = part;
        // NULs go before the comparison, so two dots with a NUL between them are still recognised
        // as a parent reference.
        clean.remove(QChar(0));
        if (clean == QLatin1String(".") || clean == QLatin1String("..") || clean.trimmed().isEmpty())
            continue;
        parts << clean;
    }
    QString base = parts.join(QLatin1Char('_'));
    // A name of dots alone would hide the file or name a folder.
    while (base.startsWith(QLatin1Char('.')))
        base.remove(0, 1);
    // Reached with nothing left for an empty name, but also for "...", which passes the part check
    // above and then loses all its dots.
    if (base.trimmed().isEmpty()) base = KLLocalizedString("Background");
    QString name = base + QLatin1Char('.') + extension;
    // Without a folder there is nothing to compare against, so the name is cleaned but not made
    // unique.
    if (folder.isEmpty()) return name;
    const QDir dir(folder);
    for (int number = 2; dir.exists(name); ++number)
        name = QStringLiteral("%1 %2.%3").arg(base).arg(number).arg(extension);
    return name;
}

// ---- GVLayerDragHandler ----

GVLayerDragHandler::GVLayerDragHandler() = default;
// Defined here, where QTemporaryDir is a complete type; the header only forward-declares it, and
// the unique_ptr member cannot be destroyed there.
GVLayerDragHandler::~GVLayerDragHandler() = default;

QPointF GVLayerDragHandler::bitmapCanvasDelta() const {
    std::lock_guard guard(deltaMutex_);
    return bitmapCanvasDelta_;
}

// The handler is held by this function alone. exec blocks until the drag is over, so the handler
// and the temporary file it owns last exactly through the drag.
void GVLayerDragHandler::startDragWithLayer(const std::shared_ptr<GVLayer> &layer, QWidget *canvas,
                                            QPointF canvasPoint) {
    auto handler = std::make_shared<GVLayerDragHandler>();
    if (!handler->runWithLayer(layer, canvasPoint) || !canvas) return;
    auto *drag = new QDrag(canvas);
    // QDrag takes ownership of the mime data, so it is not deleted here.
    drag->setMimeData(ns::Pasteboard::dragPasteboard().newMimeDataCopy());
    if (!handler->dragImage().isNull()) drag->setPixmap(QPixmap::fromImage(handler->dragImage()));
    drag->exec(Qt::CopyAction);
    // Must come after exec: it removes the file that the drag's URL points to.
    handler->draggingSessionEnded();
}

// The order matters: the grab offset and the file have to be ready before the final loop, because
// provideDataForType answers from them.
bool GVLayerDragHandler::runWithLayer(const std::shared_ptr<GVLayer> &layer, QPointF canvasPoint) {
    if (!layer) return false;
    // Held weakly: the drag does not keep the layer alive, and later steps lock the pointer again
    // and cope with a layer that is gone.
    layer_ = layer;
    types_ = QStringList{pngType, fileURLType, sessionIdType};
    if (layer->isShape()) types_ << GVShapeLayerUTI;
    auto bitmap = std::dynamic_pointer_cast<GVBitmapLayer>(layer);
    if (bitmap) types_ << GVLayerDragDeltaPasteboardTypeUTI;
    if (canvasHasSelection(*layer)) types_.removeAll(sessionIdType);

    // Where the drag begins: a bitmap layer keeps the pointer's offset from its origin.
    if (bitmap) {
        // With the layer's origin at (40, 30) and the pointer at (100, 50) the delta is (60, 20),
        // and the drag origin comes back as (40, 30).
        const QPointF origin = bitmap->translateLayerPointToCanvasPoint(QPointF(0, 0));
        std::lock_guard guard(deltaMutex_);
        bitmapCanvasDelta_ = canvasPoint - origin;
        dragOrigin_ = canvasPoint - bitmapCanvasDelta_;
    } else {
        dragOrigin_ = QPointF(0, 0);
    }

    // The drag image: the layer alone at 0.6 opacity, scaled with the zoom up to 2.
    auto view = layer->canvas();
    // A layer without a canvas counts as zoom 1. A zoom of 3 is capped at 2, while 0.5 stays 0.5.
    const double zoom = view ? view->scale() : 1.0;
    dragImageScale_ = zoom > 2 ? 2.0 : double(float(zoom));
    cg::ImageRef picture = renderedLayer(*layer);
    if (picture) {
        const QImage source = picture->toQImage();
        // At least one pixel each way: 10 pixels at zoom 0.02 would round to 0, and an image of
        // zero size is null and cannot be painted on.
        const QSize size(std::max(1, int(std::lround(source.width() * dragImageScale_))),
                         std::max(1, int(std::lround(source.height() * dragImageScale_))));
        dragImage_ = QImage(size, QImage::Format_RGBA8888_Premultiplied);
        // A new QImage holds uninitialised pixels, which would show through the translucent
        // picture without this fill.
        dragImage_.fill(Qt::transparent);
        QPainter painter(&dragImage_);
        painter.setOpacity(0.6);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRect(QPoint(0, 0), size), source);
    }

    writePromisedFile();
    ns::Pasteboard &pasteboard = ns::Pasteboard::dragPasteboard();
    pasteboard.declareTypes(types_);
    for (const QString &type : types_) {
        const QByteArray data = provideDataForType(type);
        // Empty data is not set, so a type such as the shape layer's is declared without content
        // and serves as a marker only.
        if (!data.isEmpty()) pasteboard.setData(data, type);
    }
    return true;
}

// The path is cleared first and set again only after a successful write, so an empty path means
// there is no file to offer.
void GVLayerDragHandler::writePromisedFile() {
    promisedFilePath_.clear();
    auto layer = layer_.lock();
    if (!layer) return;
    // Assigning a new folder also deletes the one from an earlier run, with its file.
    folder_ = privateFolder();
    if (!folder_) {
        GVLog(QStringLiteral("Could not make a temporary folder for the dragged layer"));
        return;
    }
    cg::ImageRef image = renderedLayer(*layer);
    const QString path =
        folder_->filePath(GVLayerDragFileName(layer->layerName(), QStringLiteral("png"), folder_->path()));
    if (image && GVWriteCGImageToFileWithUTI(image, path, pngType))
        promisedFilePath_ = path;
    else
        GVLog(QStringLiteral("Could not write the dragged layer to %1").arg(path));
}

QByteArray GVLayerDragHandler::provideDataForType(const QString &type) {
    auto layer = layer_.lock();
    if (!layer) {
        GVLog(QStringLiteral("Could not find the layer"));
        return {};
    }
    if (type == pngType) return pngDataOfLayer(*layer);
    if (type == fileURLType)
        return promisedFilePath_.isEmpty() ? QByteArray()
                                           : QUrl::fromLocalFile(promisedFilePath_).toEncoded() + "\r\n";
    if (type == sessionIdType) return layer->sessionId().toUtf8();
    if (type == GVLayerDragDeltaPasteboardTypeUTI) return pointString(bitmapCanvasDelta()).toUtf8();
    // A known type without data of its own; returning here keeps it from being logged as unknown.
    if (type == GVShapeLayerUTI) return {};
    GVLog(QStringLiteral("Unknown type: %1").arg(type));
    return {};
}

void GVLayerDragHandler::draggingSessionEnded() {
    ns::Pasteboard::dragPasteboard().clearContents();
    folder_.reset();
    // Cleared together with the folder, so that promisedFilePath() does not name a deleted file.
    promisedFilePath_.clear();
}

// ---- GVLayerPromiseProvider ----

std::shared_ptr<GVLayerPromiseProvider>
GVLayerPromiseProvider::providerWithLayer(const std::shared_ptr<GVLayer> &layer) {
    auto provider = std::make_shared<GVLayerPromiseProvider>();
    provider->layer_ = layer;
    return provider;
}

GVLayerPromiseProvider::~GVLayerPromiseProvider() = default;

QString GVLayerPromiseProvider::fileNameForType(const QString &) const {
    auto layer = layer_.lock();
    return GVLayerDragFileName(layer ? layer->layerName() : QString(), QStringLiteral("png"), QString());
}

// The URL supplies only the folder and the base name; the extension is always png. "Sky.v2.tiff"
// is written as "Sky.v2.png", or "Sky.v2 2.png" when that exists, so a caller that needs the real
// location must read writtenPath.
bool GVLayerPromiseProvider::writePromiseToURL(const QUrl &url, QString *writtenPath, ns::Error *error) {
    auto layer = layer_.lock();
    if (!layer) {
        GVLog(QStringLiteral("Could not find the layer"));
        if (error)
            *error =
                ns::Error(QStringLiteral("GVLayerDragErrorDomain"), 1, QStringLiteral("The layer is gone."));
        return false;
    }
    const QFileInfo target(url.toLocalFile());
    const QString folder = target.absolutePath();
    const QString path =
        QDir(folder).filePath(GVLayerDragFileName(target.completeBaseName(), QStringLiteral("png"), folder));
    auto document = std::dynamic_pointer_cast<GVDocument>(layer->document());
    // The horizontal resolution serves both directions: 299.4 is written as 300. A layer outside a
    // GVDocument gets 72.
    const double dpi = std::ceil(document ? document->dpi().width() : 72.0);
    cg::ImageRef image = renderedLayer(*layer);
    if (!image || !GVWriteCGImageToFileWithUTIAndOptions(
                      image, path, pngType, {{io::kPropertyDPIWidth, dpi}, {io::kPropertyDPIHeight, dpi}})) {
        // A null image skips the write through the short-circuit above, so testing the image again
        // tells the two failures apart.
        const QString reason = image ? QStringLiteral("The file \"%1\" could not be written.").arg(path)
                                     : QStringLiteral("The layer gave no image.");
        GVLog(reason);
        if (error) *error = ns::Error(QStringLiteral("GVLayerDragErrorDomain"), 2, reason);
        return false;
    }
    if (writtenPath) *writtenPath = path;
    return true;
}

// Answers only for the identifier and the name. The other two types in writableTypesForPasteboard,
// the picture and the file, get an invalid QVariant here and are supplied by newMimeData.
QVariant GVLayerPromiseProvider::pasteboardPropertyListForType(const QString &type) const {
    auto layer = layer_.lock();
    if (!layer) return {};
    if (type == sessionIdType) return layer->sessionId();
    if (type == stringType) return layer->layerName();
    return {};
}

QStringList GVLayerPromiseProvider::writableTypesForPasteboard() const {
    return {pngType, fileURLType, sessionIdType, stringType};
}

// Gives an empty object, not null, when the layer is gone. The provider owns the temporary folder,
// so it must outlive the drag, and a further call deletes the file of the previous one.
QMimeData *GVLayerPromiseProvider::newMimeData() {
    auto *data = new QMimeData;
    auto layer = layer_.lock();
    if (!layer) return data;
    if (QByteArray png = pngDataOfLayer(*layer); !png.isEmpty())
        data->setData(QStringLiteral("image/png"), png);
    data->setData(ns::Pasteboard::mimeTypeForType(sessionIdType), layer->sessionId().toUtf8());
    data->setText(layer->layerName());
    folder_ = privateFolder();
    QString written;
    // The URL is built from the path reported back, not the one asked for, and is left out when
    // the write fails; the other data still goes with the drag.
    if (folder_ &&
        writePromiseToURL(QUrl::fromLocalFile(folder_->filePath(fileNameForType(pngType))), &written))
        data->setUrls({QUrl::fromLocalFile(written)});
    return data;
}
