// Copying a document's layers and merged picture, and making a new document from the clipboard.
// Everything written goes to the pasteboard the caller gave (a private pasteboard stays private). A
// clipboard address is fetched only after the user agreed, within a time and size limit, and only
// image data is accepted from it; every failure there is reported as "Could not open URL".

#include "document/GVPasteboardHelper.h"
#include "document/GVShapeGraphicsPasteboard.h"

#include "ci/CIImage.h"
#include "document/GVDocument.h"
#include "document/GVDocumentController.h"
#include "document/GVDocumentScripting.h"
#include "document/GVImageHelpers.h"
#include "document/GVMiscDocument.h"
#include "document/GVNativeFormat.h"
#include "document/GVWindowControllerInterface.h"
#include "foundation/GVGeometry.h"
#include "foundation/GVImageConversions.h"
#include "foundation/GVLog.h"
#include "foundation/GVOpenObjects.h"
#include "foundation/KLLocalizedString.h"
#include "foundation/KLSystemInformation.h"
#include "io/ImageProperties.h"
#include "layers/GVGroupLayer.h"
#include "layers/GVImageAccumulator.h"
#include "layers/GVLayerCanvasServices.h"
#include "layers/GVLayerFactories.h"
#include "layers/GVLayerInsertionServices.h"
#include "ns/Geometry.h"
#include "ns/Pasteboard.h"
#include "ns/UserDefaults.h"

#include <QApplication>
#include <QMimeData>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
#include <cmath>

// Type of a property list with one session identifier per copied layer. copyToPasteboard writes it
// when several layers are selected and all are shapes; documentFromGeneralPasteboard looks the
// live layers up from it.
const QString GVLayerSessionMultipleIdsPasteboardTypeUTI = QStringLiteral("com.kestrelloom.orvia.sessionids");

namespace {

const QString pngType = QStringLiteral("public.png");
const QString tiffType = QStringLiteral("public.tiff");
const QString pdfType = QStringLiteral("com.adobe.pdf");
const QString plainTextType = QStringLiteral("public.utf8-plain-text");
const QString orviaType = QStringLiteral("com.kestrelloom.orvia");

// Empty until setURLFetchConfirmation is called, and while it is empty no address is fetched. The
// static is built on first use, so the order in which other statics start does not matter.
GVPasteboardHelper::URLFetchConfirmation &fetchConfirmation() {
    static GVPasteboardHelper::URLFetchConfirmation confirmation;
    return confirmation;
}

std::function<void()> &installedBeep() {
    static std::function<void()> beep;
    return beep;
}

// An installed sound replaces the system one; installing an empty function brings
// QApplication::beep back.
void beep() {
    if (installedBeep())
        installedBeep()();
    else
        QApplication::beep();
}

// Receives the outcome of a fetch: the new document, or nullptr after a failure. It is needed
// because makeNewDocumentFromClipboard has already returned nullptr by the time the download ends.
GVPasteboardHelper::URLDocumentHandler &documentHandler() {
    static GVPasteboardHelper::URLDocumentHandler handler;
    return handler;
}

// The live layer with the session identifier in any open document.
std::shared_ptr<GVLayer> layerForSessionId(const QString &sessionId) {
    // An empty identifier names no layer. Documents that are closing or have no base group are
    // passed over, and the first match in the controller's order is the answer.
    if (sessionId.isEmpty()) return nullptr;
    for (const auto &document : GVDocumentController::gvshared().documents())
        if (document && !document->isClosing() && document->baseGroup())
            if (auto layer = document->baseGroup()->layerForSessionId(sessionId)) return layer;
    return nullptr;
}

// Whoever receives the document must close it: the file image reader below does so after taking
// the picture, and the insertion services offer closeHiddenDocument for it. After a failed load it
// is closed here, so nullptr leaves nothing to clean up.
std::shared_ptr<GVDocument> openHiddenNativeDocument(const QString &path) {
    auto document = GVDocument::create();
    document->setFileType(orviaType);
    ns::Error error;
    if (!document->initWithContentsOfFile(path, orviaType, &error)) {
        document->close();
        return nullptr;
    }
    return document;
}

// Renders the image, moved by minus the rectangle's origin, into a buffer of the rectangle's size.
cg::ImageRef renderRect(GVDocument &document, const ci::CIImagePtr &image, const QRectF &rect) {
    // The buffer begins at the origin, so the image has to be moved there: for the rectangle {100,
    // 50, 30, 20} it shifts by (-100, -50) and the 30 × 20 buffer catches just that part.
    auto buffer = GVImageAccumulator::initWithExtent(QRectF(QPointF(0, 0), rect.size()), document.ciFormat(),
                                                     document.colorSpace(), document.contextOptions());
    if (!buffer) return nullptr;
    buffer->setImage(image->imageByTranslating(-rect.x(), -rect.y()));
    return buffer->CGImage();
}

// Downloads the address's data and makes a document of it on the main thread.
void fetchImageDocument(const QUrl &url) {
    // One manager serves one fetch. Its parent is the application, which keeps it alive after this
    // function returns; the finished handler disposes of it and of the reply.
    auto *manager = new QNetworkAccessManager(qApp);
    QNetworkRequest request(url);
    request.setTransferTimeout(GVPasteboardHelper::URLFetchTimeoutMilliseconds);
    // A redirect from https down to http is refused and ends the fetch with an error. The timeout
    // above counts time without arriving bytes, so a slow but steady download goes on until the
    // size limit stops it.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply *reply = manager->get(request);
    // Holds its own copy of the address, since it runs after fetchImageDocument has returned. The
    // reason goes to the log only; the user sees the address.
    auto failed = [url](const QString &reason) {
        GVLog(QStringLiteral("Could not open URL %1: %2").arg(url.toString(), reason));
        GVSendUserNotification(KLLocalizedString("Could not open URL"), url.toString());
        if (documentHandler()) documentHandler()(nullptr);
    };
    // The total is -1 when the server announces no length, so the bytes received are tested as
    // well; an announced length over the limit stops the download at once. Aborting makes the
    // reply finish with an error, so the failure is reported once, in the handler below.
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64 total) {
        if (received > GVPasteboardHelper::URLFetchMaximumBytes ||
            total > GVPasteboardHelper::URLFetchMaximumBytes)
            reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::finished, manager, [reply, manager, failed]() {
        // Deletion is deferred because this code runs inside a signal of the reply, and the reply
        // is still read below.
        reply->deleteLater();
        manager->deleteLater();
        if (reply->error() != QNetworkReply::NoError) {
            failed(reply->errorString());
            return;
        }
        const QString contentType = reply->header(QNetworkRequest::ContentTypeHeader).toString();
        // Only the start of the type is compared, so parameters after it do no harm. An address
        // that names no type passes, and the decoding below decides.
        if (!contentType.isEmpty() && !contentType.startsWith(QLatin1String("image/"), Qt::CaseInsensitive)) {
            failed(QStringLiteral("the address gave %1, not an image").arg(contentType));
            return;
        }
        const QByteArray data = reply->readAll();
        // Tested again on the bytes actually held, before decoding, so that the limit does not
        // depend on when progress was last signalled.
        if (data.size() > GVPasteboardHelper::URLFetchMaximumBytes) {
            failed(QStringLiteral("the image is too large"));
            return;
        }
        // Only image data: a PDF or any other document is refused.
        cg::ImageRef image = GVCreateImageFromData(data);
        // Without an image there is no document either, so undecodable data and a document that
        // could not be made end in the same failure.
        auto document =
            image ? GVDocumentController::gvshared().makeUntitledDocumentWithCGImage(image) : nullptr;
        if (!document) {
            failed(QStringLiteral("the data is not an image"));
            return;
        }
        if (documentHandler()) documentHandler()(document);
    });
}

} // namespace

// Gives the layer code the functions it needs from the documents: finding a live layer, decoding
// images, opening native files and selecting. The table is handed over whole, so a function
// installed earlier is lost unless it is copied into the new table first.
void GVInstallClipboardServices() {
    GVLayerInsertionServices services;
    services.layerForSessionId = layerForSessionId;
    services.imageFromFilePath = [](const QString &path) { return GVCreateImageFromFilePath(path); };
    services.imageFromDataRotating = [](const QByteArray &data, const QString &type,
                                        QVariantMap *properties) {
        return GVCreateImageFromDataGettingPropertiesAndRotatingCorrectly(data, properties, type);
    };
    services.imageFromData = [](const QByteArray &data) { return GVCreateImageFromData(data); };
    // Page 1 is drawn on white when asked for, otherwise with an invalid colour as the background.
    services.imageFromPDFData = [](const QByteArray &data, bool white) {
        return GVCreateCGImageFromPDFData(data, 1, 72, white ? QColor(Qt::white) : QColor());
    };
    services.imageFromPasteboard = [](const ns::Pasteboard &pasteboard) {
        return GVCreateImageFromPasteboard(pasteboard.mimeData());
    };
    services.openHiddenNativeDocument = [](const QString &path) -> std::shared_ptr<GVDocumentInterface> {
        return openHiddenNativeDocument(path);
    };
    services.closeHiddenDocument = [](const std::shared_ptr<GVDocumentInterface> &document) {
        if (document) document->close();
    };
    // A layer knows its document through an interface; the selection changes only when that is a
    // full GVDocument.
    services.selectLayer = [](const std::shared_ptr<GVLayer> &layer) {
        if (!layer) return;
        if (auto document = std::dynamic_pointer_cast<GVDocument>(layer->document()))
            document->selectLayer(layer);
    };
    // The shape layer's reader, installed by its own registration, stays.
    services.shapeGraphicsReader = GVLayerInsertion().shapeGraphicsReader;
    GVSetLayerInsertionServices(std::move(services));
    // The layer is looked up at each request, not held, so one that has gone or whose document is
    // closing gives nullptr. Its filters are applied to the picture.
    GVSetLayerImageProvider([](const QString &sessionId) -> cg::ImageRef {
        auto layer = layerForSessionId(sessionId);
        return layer ? layer->newCGImageRefWithOptions({{QStringLiteral("applyLayerFilters"), true}})
                     : nullptr;
    });
    // The image is taken before the document is closed. A file that did not open was already
    // closed by openHiddenNativeDocument.
    GVSetOrviaFileImageReader([](const QString &path) -> cg::ImageRef {
        auto document = openHiddenNativeDocument(path);
        if (!document) return nullptr;
        cg::ImageRef image = document->newCGImage();
        document->close();
        return image;
    });
}

std::shared_ptr<GVPasteboardHelper>
GVPasteboardHelper::pasteboardHelperForDocument(const std::shared_ptr<GVDocument> &doc) {
    auto helper = std::make_shared<GVPasteboardHelper>();
    helper->setDoc(doc);
    return helper;
}

void GVPasteboardHelper::setURLFetchConfirmation(URLFetchConfirmation confirmation) {
    fetchConfirmation() = std::move(confirmation);
}

void GVPasteboardHelper::setURLDocumentHandler(URLDocumentHandler handler) {
    documentHandler() = std::move(handler);
}

void GVPasteboardHelper::setBeep(std::function<void()> sound) {
    installedBeep() = std::move(sound);
}

// A single selected layer writes its own formats. Any other selection, including an empty one, is
// written as one merged TIFF; several shape layers add their session identifiers, from which a new
// document can be filled with copies of the live layers.
void GVPasteboardHelper::copyToPasteboard(ns::Pasteboard &pasteboard) {
    if (!doc_) return;
    const auto layers = doc_->selectedLayers();
    if (layers.size() == 1) {
        // The layer writes itself, to this pasteboard.
        const auto &layer = layers.front();
        // A layer that fits none of these branches, such as a shape while no copy function is
        // installed, leaves the pasteboard as it was.
        if (auto bitmap = std::dynamic_pointer_cast<GVBitmapLayer>(layer))
            bitmap->copyToPasteboard(pasteboard);
        else if (auto group = std::dynamic_pointer_cast<GVGroupLayer>(layer))
            group->copyToPasteboard(pasteboard);
        else if (const auto &shapes = GVInstalledShapeGraphicsPasteboard(); layer->isShape() && shapes.copy)
            shapes.copy(*layer, pasteboard);
        return;
    }
    QStringList identifiers;
    // all_of is true for an empty range, so the list is tested first; otherwise an empty selection
    // would count as all shapes and put an empty identifier list on the pasteboard.
    const bool allShapes = !layers.empty() && std::all_of(layers.begin(), layers.end(),
                                                          [](const auto &l) { return l->isShape(); });
    if (allShapes)
        for (const auto &layer : layers)
            identifiers << layer->sessionId();
    // The selected layers merged, through the selection when there is one; a selection's image is
    // trimmed to its visible pixels.
    const bool selection = doc_->canvasSelectionMaskImage() != nullptr;
    auto merged = doc_->accumulatorOfSelectedLayersIgnoreSelection(false);
    cg::ImageRef image;
    if (merged) image = selection ? merged->createCGImageFullCopyTrimmed() : merged->CGImage();
    const QByteArray tiff = image ? GVImageDataFromImageRefWithType(image, tiffType, {}) : QByteArray();
    QStringList types{tiffType};
    // The same flag governs the declared type here and the property list set below, so the
    // identifier type is never declared without its contents.
    if (allShapes) types << GVLayerSessionMultipleIdsPasteboardTypeUTI;
    pasteboard.declareTypes(types);
    pasteboard.setData(tiff, tiffType);
    if (allShapes) pasteboard.setPropertyList(identifiers, GVLayerSessionMultipleIdsPasteboardTypeUTI);
}

// Draws the visible layers, then narrows the picture to the selection's bounds or, without a
// selection, to the crop frame. The pasteboard is first touched after the last check, so a false
// answer leaves its old contents in place.
bool GVPasteboardHelper::copyMergedToPasteboard(ns::Pasteboard &pasteboard) {
    if (!doc_) return false;
    cg::BitmapContextRef context = doc_->newContextRefUsingVisibleLayersIncludeShape(true, QColor());
    cg::ImageRef image = context ? context->createImage() : nullptr;
    if (!image) {
        GVLog(QStringLiteral("Could not make the merged image to copy"));
        return false;
    }
    // A canvas that is missing or does not offer these services gives an empty crop frame, and the
    // picture then stays whole.
    auto *canvas = dynamic_cast<GVLayerCanvasServices *>(doc_->canvas().get());
    if (ci::CIImagePtr selection = doc_->canvasSelectionMaskImage()) {
        // Only the pixels inside the selection stay (the mask is white where selected).
        ci::CIImagePtr composite = ci::CIImage::imageWithCGImage(image);
        // The filter keeps the composite where the mask is white and takes the empty base image
        // where it is black. This cuts out an irregular selection; renderRect alone could only
        // reduce the picture to a rectangle.
        ci::CIImagePtr inside = composite->imageByApplyingFilter(
            QStringLiteral("CIBlendWithMask"),
            {{ci::kCIInputBackgroundImageKey, QVariant::fromValue(doc_->emptyBaseImage())},
             {ci::kCIInputMaskImageKey, QVariant::fromValue(selection)}});
        image = renderRect(*doc_, inside, doc_->canvasSelectionBounds());
    } else if (const QRectF crop = canvas ? canvas->cropAccessoryFrame() : QRectF(); !crop.isEmpty()) {
        image = renderRect(*doc_, ci::CIImage::imageWithCGImage(image)->imageByCroppingToRect(crop), crop);
    }
    if (!image) return false;
    const QVariantMap metadata = doc_->exifPropertiesForSaving();
    const QByteArray tiff = GVImageDataFromImageRefWithType(image, tiffType, metadata);
    // Clipboard data is short-lived: the PNG favours speed over size.
    QVariantMap pngOptions = metadata;
    // Set on a copy of the metadata after the TIFF has been encoded, so the flag reaches the PNG
    // only.
    pngOptions.insert(io::kDestinationFastEncoding, true);
    const QByteArray png = GVImageDataFromImageRefWithType(image, pngType, pngOptions);
    pasteboard.declareTypes({pngType, tiffType});
    pasteboard.setData(png, pngType);
    pasteboard.setData(tiff, tiffType);
    return true;
}

namespace {

// The union of the "Bounds" of every graphic of the copied property list and {0, 0, 1, 1}, in whole
// pixels: the canvas that holds them all from the origin.
QSizeF canvasSizeForCopiedGraphics(const ns::Pasteboard &pasteboard) {
    // Starting from the unit square keeps the result at least 1 × 1 and the origin inside the
    // union, even when no graphic has usable bounds.
    QRectF all(0, 0, 1, 1);
    // The shape layer's dictionary with its "GraphicsList", or (older writers) the list itself.
    const QVariant copied = pasteboard.propertyListForType(GVShapeLayerPasteboardType);
    // The stored type is compared because toList() on a dictionary would give an empty list and
    // lose the graphics.
    const QVariantList graphics = copied.metaType() == QMetaType::fromType<QVariantMap>()
                                      ? copied.toMap().value(QStringLiteral("GraphicsList")).toList()
                                      : copied.toList();
    for (const QVariant &graphic : graphics) {
        const QRectF bounds = ns::rectFromString(graphic.toMap().value(QStringLiteral("Bounds")).toString());
        // isValid() asks for a width and height above zero, so a graphic with no height, such as a
        // level line, does not widen the canvas. One infinite or NaN value would spoil the whole
        // union.
        if (bounds.isValid() && std::isfinite(bounds.x()) && std::isfinite(bounds.y()) &&
            std::isfinite(bounds.width()) && std::isfinite(bounds.height()))
            all = all.united(bounds);
    }
    const QRectF integral = GVIntegralRect(all);
    // The far edges count, not the width and height: {10, 20, 30, 40} gives 40 × 60, and {-20, 0,
    // 50, 10} gives 30 × 10 because the part left of the origin adds nothing.
    return QSizeF(integral.x() + integral.width(), integral.y() + integral.height());
}

} // namespace

// Makes an untitled document, sizes it for the copied graphics, adds a shape layer and pastes into
// it, then drops the layer the document came with and fits the canvas.
std::shared_ptr<GVDocument> GVPasteboardHelper::makeNewDocumentFromShapeGraphics(ns::Pasteboard &pasteboard) {
    const GVShapeGraphicsPasteboard &operations = GVInstalledShapeGraphicsPasteboard();
    const GVLayerFactory factory = GVLayerFactoryForType(GVShapeLayerUTI);
    // Tested before the document is made, so that a missing function leaves no empty document
    // behind.
    if (!operations.paste || !factory) {
        beep();
        return nullptr;
    }
    const QSizeF imageSize = GVSizeOfImageOnPasteboard(pasteboard.mimeData());
    auto document = GVDocumentController::gvshared().makeUntitledDocumentWithSize(
        imageSize.width() > 0 && imageSize.height() > 0 ? imageSize : QSizeF(1600, 900));
    if (!document) return nullptr;
    const QSizeF canvas = canvasSizeForCopiedGraphics(pasteboard);
    // Graphics reaching beyond the limit, for example to 200000, leave the starting size in place
    // instead of asking for such a canvas.
    if (canvas.width() >= 1 && canvas.height() >= 1 && canvas.width() <= GVOrviaMaximumCanvasDimension &&
        canvas.height() <= GVOrviaMaximumCanvasDimension)
        document->setCanvasSize(canvas);
    // The shape layer as the window makes one, else straight from the factory on top.
    std::shared_ptr<GVLayer> layer;
    // A document may have no window controller, or its controller may make no layer; both cases
    // fall through to the factory.
    if (auto controller = document->windowController()) layer = controller->addNewShapeLayer();
    if (!layer) {
        layer = factory(document->canvasSize(), document->sharedDocument());
        // The number of layers, used as the index, is the place above the last one. If the layer
        // cannot be made or added, the untitled document is returned as it stands.
        if (!layer || !document->baseGroup()->addLayer(layer, document->baseGroup()->layers().size()))
            return document;
    }
    operations.paste(*layer, pasteboard);
    // The layer the untitled document was made with goes; the canvas fits the graphics.
    const auto &layers = document->baseGroup()->layers();
    // Both tests protect the new layer: it must not be removed when it is the only one or lies at
    // the bottom.
    if (layers.size() > 1 && layers.front() != layer) document->baseGroup()->removeLayerAtIndex(0);
    document->selectLayer(layer);
    GVDocumentScripting::trimQuietly(*document);
    document->expandCanvasToLayers();
    // Done last, so that none of the steps of building the document can be undone by the user.
    document->removeAllUndoActions();
    return document;
}

namespace {

// What makeNewDocumentFromClipboard makes, before its window is shown.
std::shared_ptr<GVDocument> documentFromGeneralPasteboard() {
    // Tries the kinds in order: shape graphics, live layers, the PDF import window, TIFF or PDF
    // data, any other image Qt can read, and an https address. A null answer is not always a
    // failure, since the import window or a download may carry on with the contents.
    ns::Pasteboard &pasteboard = ns::Pasteboard::generalPasteboard();
    GVDocumentController &controller = GVDocumentController::gvshared();

    const QString first = pasteboard.availableTypeFromArray(
        {GVShapeLayerPasteboardType, GVLayerSessionMultipleIdsPasteboardTypeUTI});
    if (first == GVShapeLayerPasteboardType)
        return GVPasteboardHelper::makeNewDocumentFromShapeGraphics(pasteboard);

    // Copies of live layers, in a document like their source.
    const QString layersType = pasteboard.availableTypeFromArray(
        {GVLayerSessionIdPasteboardType, GVLayerSessionMultipleIdsPasteboardTypeUTI});
    if (!layersType.isEmpty()) {
        // The single type holds one identifier as text, the multiple type a list of them; both
        // become a list here.
        const QStringList identifiers = layersType == GVLayerSessionIdPasteboardType
                                            ? QStringList{pasteboard.stringForType(layersType)}
                                            : pasteboard.propertyListForType(layersType).toStringList();
        std::vector<std::shared_ptr<GVLayer>> sources;
        for (const QString &identifier : identifiers)
            if (auto layer = layerForSessionId(identifier)) sources.push_back(layer);
        // Every identifier must still lead to a layer. If one of three copied layers has since
        // been deleted, two sources face three identifiers and the clipboard's picture is used
        // instead of an incomplete copy.
        if (!sources.empty() && sources.size() == size_t(identifiers.size())) {
            // The first layer's document lends its canvas size, resolution and Exif data, even if
            // the other layers belong elsewhere.
            auto source = std::dynamic_pointer_cast<GVDocument>(sources.front()->document());
            auto document = source ? controller.makeUntitledDocumentWithSize(source->canvasSize()) : nullptr;
            if (document) {
                // Noted before the insertion, because afterwards the front of the list may be one
                // of the pasted layers.
                auto placeholder = document->layers().empty() ? nullptr : document->layers().front();
                document->baseGroup()->insertImageFromPasteboard(pasteboard, 0, std::nullopt, false);
                if (placeholder) document->baseGroup()->removeLayer(placeholder);
                document->setDpi(source->dpi());
                document->setExifDictionary(source->exifDictionary());
                document->removeAllUndoActions();
                return document;
            }
        }
    }

    ns::UserDefaults &defaults = ns::UserDefaults::standardUserDefaults();
    // PDF data goes to the PDF import window when the user prefers it (and the window is installed).
    if (defaults.boolForKey(QStringLiteral("preferPDFCliboard")) && pasteboard.types().contains(pdfType))
        if (const auto &show = GVMiscDocument::services().showPDFImportWindow) {
            show(pasteboard.dataForType(pdfType), QString());
            return nullptr;
        }

    // An image: TIFF or PDF, the order and the resolution of PDFs set by a preference.
    const QString resolutionKey = QStringLiteral("newDocPDFClipboardResolution");
    // Stays -1 while the preference is unset: TIFF is then preferred and a PDF is drawn at 72.
    // Once it is set, PDF comes first and the value is at least 1.
    double resolution = -1;
    QString type;
    if (defaults.objectForKey(resolutionKey).isValid()) {
        type = pasteboard.availableTypeFromArray({pdfType, tiffType});
        resolution = std::max(1.0, defaults.doubleForKey(resolutionKey));
    } else {
        type = pasteboard.availableTypeFromArray({tiffType, pdfType});
    }
    cg::ImageRef image;
    double factor = 1;
    QVariantMap properties;
    if (type == pdfType) {
        // The page drawn scaled by resolution / 72 (the rasteriser itself goes no lower than 2 dpi).
        const double dpi = resolution > 0 ? resolution : 72;
        // At 144 each point becomes two pixels. Below 2 the page is drawn at 72 and then reduced:
        // at 1, a 612 × 792 page becomes 8.5 × 11, rounded up to 9 × 11 pixels.
        image = GVCreateCGImageFromPDFData(pasteboard.dataForType(pdfType), 1, dpi >= 2 ? dpi : 72, QColor());
        if (image && dpi < 2)
            image = GVCreateScaledCGImageToSize(image,
                                                std::max(1.0, std::ceil(double(image->width()) * dpi / 72)),
                                                std::max(1.0, std::ceil(double(image->height()) * dpi / 72)));
    }
    if (!image && type == tiffType) {
        // Only this branch fills the properties, so a PDF or a platform image brings no Exif data
        // to the new document.
        image = GVCreateImageFromDataWithHintGettingProperties(pasteboard.dataForType(tiffType), tiffType,
                                                               &properties);
        // The horizontal resolution sets the factor for both directions; 144 gives 2.
        if (properties.contains(io::kPropertyDPIWidth) && properties.contains(io::kPropertyDPIHeight))
            factor = properties.value(io::kPropertyDPIWidth).toDouble() / 72.0;
    }
    // Read even when there is an image, because the text then names its layer; without an image it
    // may be the address to fetch.
    const QString text = pasteboard.stringForType(plainTextType);
    if (!image) {
        const QMimeData *data = pasteboard.mimeData();
        if (data && data->hasImage()) {
            const QImage platformImage = qvariant_cast<QImage>(data->imageData());
            image = GVCreateImageFromNSImage(platformImage);
            if (!image) {
                beep();
                return nullptr;
            }
            // A picture with a pixel ratio of 2 thus gets 144 dpi below and keeps its size in
            // points.
            factor = platformImage.devicePixelRatio();
        } else if (GVShouldTryToReadClipboard() && text.startsWith(QLatin1String("https"))) {
            // Fetched only when the user agrees (Cancel is the default answer).
            const QUrl url(text.trimmed(), QUrl::StrictMode);
            // The prefix test also lets through text such as "httpsx:", so the parsed scheme is
            // compared exactly. Strict parsing rejects malformed text instead of mending it.
            if (url.isValid() && url.scheme() == QLatin1String("https") && fetchConfirmation() &&
                fetchConfirmation()(url))
                fetchImageDocument(url);
            // Returned at once, whether the user declined or the download has just begun; its
            // result goes to the document handler.
            return nullptr;
        } else {
            beep();
            return nullptr;
        }
    }
    auto document = controller.makeUntitledDocumentWithCGImage(image);
    if (!document) return nullptr;
    // A factor of zero, as from a TIFF whose resolution reads as 0, leaves the document's own
    // resolution alone.
    if (factor > 0.01) document->setDpi(QSizeF(factor * 72, factor * 72));
    // Set after the factor, so a resolution from the preference replaces the one found in the
    // image.
    if (resolution > 0) document->setDpi(QSizeF(resolution, resolution));
    if (!document->layers().empty())
        document->layers().front()->setLayerName(text.isEmpty() ? KLLocalizedString("Image from Clipboard")
                                                                : text);
    if (!properties.isEmpty()) document->setExifDictionary(properties);
    document->removeAllUndoActions();
    return document;
}

} // namespace

// Looks only at the types offered and decodes nothing, so true does not promise a document: copied
// identifiers may name layers that are gone. Plain text is not among the types, so an address
// alone does not count.
bool GVPasteboardHelper::canMakeNewDocumentFromClipboard() {
    const ns::Pasteboard &pasteboard = ns::Pasteboard::generalPasteboard();
    if (!pasteboard
             .availableTypeFromArray({GVShapeLayerPasteboardType, GVLayerSessionIdPasteboardType,
                                      GVLayerSessionMultipleIdsPasteboardTypeUTI, tiffType, pdfType})
             .isEmpty())
        return true;
    const QMimeData *data = pasteboard.mimeData();
    return data && data->hasImage();
}

std::shared_ptr<GVDocument> GVPasteboardHelper::makeNewDocumentFromClipboard() {
    // Only a document made right away gets its window here. One that arrives later from a download
    // is passed to the document handler.
    auto document = documentFromGeneralPasteboard();
    // The new image comes up in a window of its own.
    if (document)
        if (auto window = document->windowController()) window->showWindow();
    return document;
}
