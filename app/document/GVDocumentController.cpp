/*
 * Decides from a type identifier how a file opens, turns images, sizes and raw bytes into untitled
 * documents, and keeps the lists of open documents and recent paths. The untitled makers that
 * start from a picture, a size or data all end in makeUntitledDocumentWithCGImage, which sets
 * colour space, depth and canvas before it adds the layer. Opening goes by documentClassForType:
 * one answer loads an image document here, another hands the file to a GVMiscDocument, and an
 * empty one ends in an error. A document enters the open list only after its setup or load has
 * succeeded.
 */
#include "document/GVDocumentController.h"

#include "ci/CIContext.h"
#include "document/GVDocument.h"
#include "document/GVDocumentActions.h"
#include "document/GVImageHelpers.h"
#include "document/GVMiscDocument.h"
#include "document/GVNativeFormat.h"
#include "foundation/GVLog.h"
#include "io/ImageSource.h"
#include "layers/GVBitmapLayer.h"
#include "layers/GVGroupLayer.h"
#include "ns/Error.h"
#include "ns/TypeIdentifier.h"
#include "ns/UserDefaults.h"

#include <QFileInfo>
#include <cmath>

GVDocumentController &GVDocumentController::gvshared() {
    static GVDocumentController controller;
    return controller;
}

// The order of the tests decides. Photoshop, SVG and icns types also conform to public.image, so
// the GVMiscDocument tests must come before the general image test or these files would open as
// plain pictures.
QString GVDocumentController::documentClassForType(const QString &type) const {
    auto conforms = [&](const char *super) {
        return ns::TypeIdentifier::conformsTo(type, QString::fromLatin1(super));
    };
    const QString misc = QStringLiteral("GVMiscDocument"), image = QStringLiteral("GVDocument");
    // A substring test, so any identifier containing "raw-image" matches, whatever it conforms to.
    if (type.contains(QStringLiteral("raw-image"))) return misc;
    if (conforms("com.adobe.photoshop-image") || conforms("public.svg-image") ||
        conforms("com.adobe.illustrator.ai-image") || conforms("com.apple.icns") ||
        conforms("public.directory") || conforms("com.netscape.javascript-source"))
        return misc;
    if (conforms("com.kestrelloom.orvia") || conforms("public.image")) return image;
    if (conforms("org.webmproject.webp") || type == QLatin1String("public.webp")) return image;
    // The declared types of the short-lived document: presets and brush sets are installed, PDF goes
    // to its import window, a desktop entry gives its application's icon.
    if (conforms("com.kestrelloom.orviabrush") || conforms("com.kestrelloom.orvialayerstyle") ||
        conforms("com.adobe.photoshop.brush") || conforms("com.adobe.pdf") ||
        conforms("org.freedesktop.desktop-entry"))
        return misc;
    // A type a loaded plug-in reads opens as an image document through the plug-in's reader.
    if (!GVDocumentActionHooks::shared().pluginType(type, false).type.isEmpty()) return image;
    // Callers read the empty string as "nothing opens this": typeForContentsOfURL goes on
    // searching and klOpenDocAtURL reports an error.
    return QString();
}

QString GVDocumentController::defaultType() const {
    const QString type = ns::UserDefaults::standardUserDefaults().stringForKey(QStringLiteral("defaultType"));
    return type.isEmpty() ? GVOrviaTypeIdentifier : type;
}

// Goes from the cheapest test to the dearest. The file's contents are read only when neither the
// extension nor a plug-in gives a type that opens.
QString GVDocumentController::typeForContentsOfURL(const QString &path, ns::Error *error) const {
    if (QFileInfo(path).isDir()) return ns::TypeIdentifier::typeOfFileAtPath(path);
    const QString byName = ns::TypeIdentifier::typeWithFilenameExtension(QFileInfo(path).suffix());
    // A known extension is not enough; some document class must also open its type. Otherwise the
    // search goes on, so a picture with a misleading extension can still be recognised by its
    // contents.
    if (!byName.isEmpty() && !documentClassForType(byName).isEmpty()) return byName;
    // An extension a plug-in's type claims.
    const GVPluginFileType plugin =
        GVDocumentActionHooks::shared().pluginTypeForExtension(QFileInfo(path).suffix(), false);
    if (!plugin.type.isEmpty()) return plugin.type;
    if (auto source = io::ImageSource::createWithPath(path, {}, error))
        if (!source->type().isEmpty() && !documentClassForType(source->type()).isEmpty())
            return source->type();
    // Nothing opens the file, but the extension's type, possibly empty, still goes back so that
    // klOpenDocAtURL can name it in its error text.
    return byName;
}

// Common start of new and opened documents. It neither makes a window nor calls addDocument;
// callers do that once the document is ready.
std::shared_ptr<GVDocument> GVDocumentController::makeDocumentForType(const QString &type) {
    auto document = GVDocument::create();
    document->setFileType(type);
    const int behavior = GVAutosaveBehavior();
    // The choice by type applies only outside tests. Under test, a nonzero behaviour turns
    // autosaving in place on for every type and zero turns it off.
    if (behavior != 0 && !GVIsTesting())
        document->setAutosavesInPlace(GVAutosavesType(type));
    else
        document->setAutosavesInPlace(behavior != 0);
    return document;
}

std::shared_ptr<GVDocument> GVDocumentController::makeUntitledDocumentOfType(const QString &type,
                                                                             ns::Error *error) {
    if (documentClassForType(type) != QLatin1String("GVDocument")) {
        if (error)
            *error = ns::Error(QStringLiteral("NSCocoaErrorDomain"), 256,
                               QStringLiteral("Orvia cannot make documents of the type “%1”.").arg(type));
        return nullptr;
    }
    return makeDocumentForType(type);
}

// Null for a null image, so callers can pass on the result of a failed render or decode unchecked
// and test only the document.
std::shared_ptr<GVDocument>
GVDocumentController::makeUntitledDocumentWithCGImage(const cg::ImageRef &source) {
    if (!source) return nullptr;
    cg::ImageRef image = source;
    auto document = makeDocumentForType(defaultType());
    cg::ColorSpaceRef space = image->colorSpace();
    // A 32-bit float picture keeps its extended range: its values above white (a developed RAW
    // file's highlights) and below black survive in the document's float layers. Integer depths
    // cannot hold them.
    const bool keepsRange = image->format().isFloat() && image->bitsPerComponent() >= 32;
    // Must run before the checks below, so that they judge the space the document will really get.
    // A 16-bit float image loses its extended space here; a 32-bit float one keeps it.
    if (space && space->isExtended() && !keepsRange) space = cg::ColorSpace::createNonExtended(space);
    // The document needs a three-component RGB space that can be written out. A grey image (one
    // component) or a CMYK one (four) becomes sRGB, as does an image without a space; a PQ space
    // becomes Display P3 instead.
    if (!space || space->numberOfComponents() != 3 || space->isPQBased() || !space->supportsOutput()) {
        const cg::ColorSpaceRef replacement =
            space && space->isPQBased() ? cg::ColorSpace::displayP3() : cg::ColorSpace::sRGB();
        GVLog(QStringLiteral(
                  "Converting image from %1 to %2 because the first doesn't support an output format.")
                  .arg(space ? space->localizedName() : QStringLiteral("(none)"),
                       replacement->localizedName()));
        space = replacement;
    }
    document->setColorSpace(space);
    // Images of less than 16 bits per component keep the depth the new document starts with.
    if (image->bitsPerComponent() >= 32)
        document->setBitDepthMode(2);
    else if (image->bitsPerComponent() >= 16)
        document->setBitDepthMode(1);
    document->setCanvasSize(QSizeF(image->width(), image->height()));
    auto layer = GVBitmapLayer::layerWithImage(image, QPointF(0, 0), document);
    layer->setLayerName(QStringLiteral("Background"));
    document->baseGroup()->addLayer(layer);
    document->makeWindowControllers();
    // Setup must not be undoable, or the first undo could take away the background layer. The
    // change is counted after the clearing, so the document starts out as changed with nothing to
    // undo.
    document->removeAllUndoActions();
    document->updateChangeCount(ns::Document::ChangeType::ChangeDone);
    addDocument(document);
    return document;
}

// Keeps the image's place on the canvas. An extent at (10, 20) of 100 by 50 gives a 100 by 50
// bitmap drawn at (10, 20) on a canvas of 110 by 70.
std::shared_ptr<GVDocument>
GVDocumentController::makeUntitledDocumentWithCIImage(const ci::CIImagePtr &image) {
    // The width limit also turns away images without bounds, which cannot be rendered to a bitmap.
    if (!image || image->extent().width() > cg::kMaximumBitmapDimension || image->extent().isEmpty())
        return nullptr;
    const QRectF extent = image->extent();
    const cg::ImageRef picture = ci::CIContext::context()->createCGImage(image, extent);
    auto document = makeUntitledDocumentWithCGImage(picture);
    if (!document) return nullptr;
    if (auto bitmap = std::dynamic_pointer_cast<GVBitmapLayer>(document->layers().front()))
        bitmap->setDrawDelta(extent.topLeft());
    document->setCanvasSize(
        QSizeF(std::ceil(extent.x() + extent.width()), std::ceil(extent.y() + extent.height())));
    // The layer's shift and the new canvas size come after the clearing inside
    // makeUntitledDocumentWithCGImage, so the undo list is cleared again.
    document->removeAllUndoActions();
    return document;
}

std::shared_ptr<GVDocument> GVDocumentController::makeUntitledDocumentWithSize(QSizeF size) {
    if (size.width() < 1 || size.height() < 1 || size.width() > cg::kMaximumBitmapDimension ||
        size.height() > cg::kMaximumBitmapDimension) {
        GVLog(QStringLiteral("Invalid size: %1, %2")
                  .arg(size.width(), 0, 'f', 6)
                  .arg(size.height(), 0, 'f', 6));
        return nullptr;
    }
    // The bitmap needs whole pixels, so a size of 100.5 by 50.2 renders 101 by 51; the canvas is
    // then set back to the exact size asked for.
    const QRectF rect(0, 0, std::ceil(size.width()), std::ceil(size.height()));
    // A colour image has no bounds of its own; the crop gives it the rectangle to render.
    const cg::ImageRef image = ci::CIContext::context()->createCGImage(
        ci::CIImage::imageWithColor(ci::CIColor(0, 0, 0, 0))->imageByCroppingToRect(rect), rect);
    auto document = makeUntitledDocumentWithCGImage(image);
    if (document) document->setCanvasSize(size);
    return document;
}

std::shared_ptr<GVDocument> GVDocumentController::makeUntitledDocumentWithData(const QByteArray &data) {
    cg::ImageRef image = GVCreateImageFromData(data);
    if (!image) {
        // Only data the image decoder refused gets here. The signature is five bytes long, so the
        // size test demands at least one byte after it.
        if (data.size() < 6 || !data.startsWith("%PDF-")) return nullptr;
        image = GVCreateCGImageFromPDFData(data, 1, 144, QColor());
        if (!image) return nullptr;
    }
    return makeUntitledDocumentWithCGImage(image);
}

std::shared_ptr<GVDocument> GVDocumentController::newDocumentWithCGImage(const cg::ImageRef &image) {
    if (!image) {
        GVLog(QStringLiteral("Bad image passed to newDocumentWithCGImage:"));
        return nullptr;
    }
    return makeUntitledDocumentWithCGImage(image);
}

std::shared_ptr<GVDocument> GVDocumentController::newDocumentWithCIImage(const ci::CIImagePtr &image) {
    if (!image) {
        GVLog(QStringLiteral("Bad image passed to newDocumentWithCIImage:"));
        return nullptr;
    }
    return makeUntitledDocumentWithCIImage(image);
}

std::shared_ptr<GVDocument> GVDocumentController::newDocumentWithImageData(const QByteArray &data) {
    if (data.isEmpty()) {
        GVLog(QStringLiteral("Bad data passed to newDocumentWithImageData:"));
        return nullptr;
    }
    return makeUntitledDocumentWithData(data);
}

bool GVDocumentController::openDocumentWithContentsOfURL(const QString &path,
                                                         std::shared_ptr<GVDocument> *opened,
                                                         ns::Error *error) {
    // Cleared first, so that the caller never sees an old document after a failure or after a file
    // that makes none.
    if (opened) opened->reset();
    const QString type = typeForContentsOfURL(path);
    if (documentClassForType(type) != QLatin1String("GVMiscDocument")) {
        // Types no class opens also go this way; klOpenDocAtURL finds the type again and fills in
        // the error.
        auto document = klOpenDocAtURL(path, error);
        if (opened) *opened = document;
        return document != nullptr;
    }
    auto misc = GVMiscDocument::create();
    if (!misc->initWithContentsOfFile(QFileInfo(path).absoluteFilePath(), type, error)) {
        misc->close();
        return false;
    }
    if (opened) *opened = misc->openedDocument();
    return true;
}

// This method and openDocumentWithContentsOfURL call each other, each passing on what the other
// handles. That ends after one hand-over because both derive the type from the same path; keep
// their class tests in step.
std::shared_ptr<GVDocument> GVDocumentController::klOpenDocAtURL(const QString &path, ns::Error *error) {
    // Comes before any type detection, so a file that is already open is not read again and gets
    // no second document.
    if (auto open = documentForPath(path)) return open;
    const QString type = typeForContentsOfURL(path, error);
    if (documentClassForType(type) == QLatin1String("GVMiscDocument")) {
        std::shared_ptr<GVDocument> opened;
        openDocumentWithContentsOfURL(path, &opened, error);
        return opened;
    }
    if (documentClassForType(type) != QLatin1String("GVDocument")) {
        if (error)
            *error = ns::Error(QStringLiteral("Orvia"), 6,
                               QStringLiteral("Opening files of type %1 is not supported yet.").arg(type));
        return nullptr;
    }
    auto document = makeDocumentForType(type);
    // A failed load closes the document before it has a window or a place in either list, so
    // nothing needs to be taken back.
    if (!document->initWithContentsOfFile(QFileInfo(path).absoluteFilePath(), type, error)) {
        document->close();
        return nullptr;
    }
    document->makeWindowControllers();
    addDocument(document);
    noteNewRecentDocument(*document);
    return document;
}

void GVDocumentController::addDocument(const std::shared_ptr<GVDocument> &document) {
    if (document && std::find(documents_.begin(), documents_.end(), document) == documents_.end())
        documents_.push_back(document);
}

// The pointer is only compared, not followed, and a document that is not in the list changes
// nothing. The hook runs after the erasure and only if something was removed, so it finds the list
// already empty.
void GVDocumentController::removeDocument(const GVDocument *document) {
    const auto removed = std::erase_if(documents_, [&](const auto &open) { return open.get() == document; });
    if (removed && documents_.empty() && openWelcomeWindow_ &&
        ns::UserDefaults::standardUserDefaults().boolForKey(
            QStringLiteral("showStartWindowWhenNoDocumentsOpen")))
        openWelcomeWindow_();
}

// Both sides are made absolute, so a relative path finds its document too. Untitled documents have
// no path and are passed over.
std::shared_ptr<GVDocument> GVDocumentController::documentForPath(const QString &path) const {
    const QString absolute = QFileInfo(path).absoluteFilePath();
    for (const auto &document : documents_)
        if (!document->filePath().isEmpty() && QFileInfo(document->filePath()).absoluteFilePath() == absolute)
            return document;
    return nullptr;
}

void GVDocumentController::noteNewRecentDocument(const GVDocument &document) {
    const QString path = document.filePath();
    if (path.isEmpty() || path.endsWith(QLatin1String("ovbrush")) ||
        path.endsWith(QLatin1String("ovstyle")) || path.endsWith(QLatin1String("qtz")))
        return;
    // Removing before prepending keeps each path once: with a, b, c in the list, noting c gives c,
    // a, b. The hook runs last and so sees the finished list.
    recentDocumentPaths_.removeAll(path);
    recentDocumentPaths_.prepend(path);
    if (recentDocumentsDidChange_) recentDocumentsDidChange_();
}
