// Opening by type and reverting.

#include "database/KLDatabase.h"
#include "document/GVDocument.h"
#include "document/GVDocumentActions.h"
#include "document/GVImageHelpers.h"
#include "document/GVNativeFormat.h"
#include "foundation/GVLog.h"
#include "foundation/KLDispatch.h"
#include "io/ImageSource.h"
#include "layers/GVGroupLayer.h"
#include "ns/Error.h"
#include "ns/NotificationCenter.h"
#include "ns/TypeIdentifier.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>

namespace {

// Makes the path absolute first, so a file named relative to the current folder is still
// recognised by its full location. The last pattern has no closing slash because trash folders on
// other volumes carry a user number: "/media/disk/.Trash-1000/files/a.png" matches it.
bool isInTrash(const QString &path) {
    const QString absolute = QFileInfo(path).absoluteFilePath();
    return absolute.contains(QStringLiteral("/.Trash/")) ||
           absolute.contains(QStringLiteral("/.local/share/Trash/")) ||
           absolute.contains(QStringLiteral("/.Trash-"));
}

// Builds the error shared by the paths that turn a format down. notSupported("SVG") reads "Opening
// SVG files is not supported yet."
ns::Error notSupported(const QString &what) {
    return ns::Error(QStringLiteral("Orvia"), 6,
                     QStringLiteral("Opening %1 files is not supported yet.").arg(what));
}

// Why a flat image did not open: the decoder's reason (every decoder gives one), else a general one.
ns::Error bitmapReadingError(const QByteArray &data) {
    // The data is handed to a decoder again just to ask for its status. If no source can be
    // created, the status stays an empty error and the general message below is used.
    const io::ImageSourceRef source = io::ImageSource::createWithData(data);
    const ns::Error status = source ? source->status() : ns::Error();
    if (!status.description().isEmpty()) return status;
    return ns::Error(QStringLiteral("Orvia"), 8, QStringLiteral("The image could not be read."));
}

// The whole file; files beyond this size are not read into memory as flat images.
constexpr qint64 kMaximumFlatFileSize = qint64(2) << 30;

} // namespace

// Looks for the folder names anywhere in the path as plain, case-sensitive text, so
// "/tmp/TemporaryItems/a.png" counts, and so does a file several folders deeper.
bool GVDocument::isInHandOffFolder(const QString &path) {
    static const QStringList folders{QStringLiteral("com.kestrelloom.Orvia6.editinorvia"),
                                     QStringLiteral("com.kestrelloom.Orvia7.editinorvia"),
                                     QStringLiteral("com.kestrelloom.Orvia8.editinorvia"),
                                     QStringLiteral("TemporaryItems")};
    for (const QString &folder : folders)
        if (path.contains(folder)) return true;
    return false;
}

// Reads the file, then, for a file handed over by another application, arranges for it to be saved
// under a target name and type. The return value and error tell about the reading alone; the later
// save reports its failures in the log.
bool GVDocument::readFromFile(const QString &path, const QString &type, ns::Error *error) {
    const bool ok = readFromFileByType(path, type, error);
    // A file that could not be read is not written back anywhere: the target keeps what it holds.
    if (!ok || !isInHandOffFolder(path)) return ok;
    QString targetType;
    QUrl target;
    // Without a target for this URL there is nothing to save back, and the document stays open as
    // it was read.
    if (!GVPhotosEditNewGetSaveFormatForURLAndName(QUrl::fromLocalFile(path), &targetType, &target))
        return ok;
    GVLog(QStringLiteral("Handed-over file of type %1 is saved back as %2").arg(type, targetType));
    // The callback holds a weak reference, so a document released before it runs is not kept alive
    // for the save; lock() then gives null and nothing is written.
    std::weak_ptr<GVDocument> weak = sharedDocument();
    // The save is put off to a later turn of the main loop, because at this point the document is
    // still in the middle of being opened and the caller has not yet received its result.
    KLDispatchOnMainThreadAfterNextLoop([weak, target, targetType] {
        const auto document = weak.lock();
        if (!document) return;
        ns::Error failure;
        if (!document->saveToFile(target.toLocalFile(), targetType, SaveOperationType::SaveAs, &failure)) {
            GVLog(QStringLiteral("Could not save to photos url: %1").arg(target.toString()));
            GVLog(failure.description());
        }
    });
    return ok;
}

// Turns down what can't be opened, then picks one of three routes: a database store is loaded from
// its path, a plug-in type is read by its plug-in, and the rest is read into memory for
// readFromData. The order matters, since a property-list Orvia file falls through the first route
// to the later ones.
bool GVDocument::readFromFileByType(const QString &path, const QString &type, ns::Error *error) {
    if (ns::TypeIdentifier::conformsTo(type, QStringLiteral("public.svg-image"))) {
        if (error) *error = notSupported(QStringLiteral("SVG"));
        return false;
    }
    if (isInTrash(path)) {
        GVLog(
            QStringLiteral(
                "Error Opening Image: The file “%1” is in the trash.  Please move it out of the trash before "
                "opening it up.")
                .arg(QFileInfo(path).fileName()));
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = ns::Error(
                QStringLiteral("NSCocoaErrorDomain"), 260,
                QStringLiteral("The file “%1” couldn’t be opened.").arg(QFileInfo(path).fileName()));
        return false;
    }
    if (isOrviaType(type)) {
        // A file of five bytes or fewer can't hold the six-byte signature compared below, so it is
        // reported as damaged before its kind is decided.
        if (file.size() <= 5) {
            if (error)
                *error =
                    ns::Error(QStringLiteral("Orvia"), 11,
                              QStringLiteral("The file “%1” could not be opened because it is damaged (it is "
                                             "too short to be an Orvia image).")
                                  .arg(QFileInfo(path).fileName()));
            return false;
        }
        // Tells the two Orvia formats apart by content, as both share a type. A binary or XML
        // property list begins with one of these six-byte marks; other content is taken for a
        // database. peek leaves the read position at the start, so readAll below still returns the
        // file from its first byte.
        const QByteArray head = file.peek(6);
        if (head != "bplist" && head != "<?xml ") {
            // The handle is closed before the database layer opens the same path for itself.
            file.close();
            isSqliteStore_ = true;
            loadedOrviaLegacyFormat_ = false;
            const bool ok = loadOrviaDocumentFromDatabaseAtURL(path, error);
            // Loading may record undo steps of its own. Clearing them keeps the user from undoing
            // the opening of the document; a failed load leaves the undo list alone.
            if (ok) removeAllUndoActions();
            return ok;
        }
        isSqliteStore_ = false;
        loadedOrviaLegacyFormat_ = true;
    }
    // A type a loaded plug-in reads: its reader fills the document.
    if (auto &hooks = GVDocumentActionHooks::shared();
        hooks.readWithPlugin && !hooks.pluginType(type, false).type.isEmpty()) {
        // The plug-in gets the path, not this handle. The document's path is set before the call
        // so that the reader can already ask the document for it.
        file.close();
        setFilePath(path);
        const bool ok = hooks.readWithPlugin(*this, path, type, error);
        if (ok) removeAllUndoActions();
        return ok;
    }
    // Checked before readAll, so an oversized file never takes up memory. The limit itself is
    // allowed: 2147483648 bytes pass, one more does not.
    if (file.size() > kMaximumFlatFileSize) {
        if (error)
            *error = ns::Error(QStringLiteral("Orvia"), 7, QStringLiteral("The file is too large to open."));
        return false;
    }
    const QByteArray data = file.readAll();
    // The path must be set before readFromData, which passes filePath() to the Photoshop loader.
    setFilePath(path);
    return readFromData(data, type, error);
}

// Fills the document from bytes already in memory, choosing the loader by type. Database stores
// don't come this way from readFromFileByType; the Orvia data it sends here is the property-list
// kind.
bool GVDocument::readFromData(const QByteArray &data, const QString &type, ns::Error *error) {
    if (data.isEmpty()) {
        if (error)
            *error = ns::Error(QStringLiteral("NSOSStatusErrorDomain"), 0,
                               QStringLiteral("The image appears to be a zero length file"));
        return false;
    }
    // The loaders start from an empty tree. This comes after the check for empty data, so a
    // zero-length file leaves the present layers in place, while a later decoding failure does not
    // bring them back.
    baseGroup_->removeAllLayers();
    auto conforms = [&](const char *super) {
        return ns::TypeIdentifier::conformsTo(type, QString::fromLatin1(super));
    };
    // Specific types are tested before general ones. Photoshop, camera RAW, SVG and WebP types are
    // themselves kinds of public.image, so testing that one earlier would send them to the flat
    // bitmap loader.
    bool ok = false;
    if (isOrviaType(type))
        ok = loadOrviaDocument(data, error);
    else if (conforms("com.adobe.photoshop-image"))
        ok = loadPSDDocument(data, filePath(), error);
    else if (type.contains(QStringLiteral("raw-image"))) {
        if (error) *error = notSupported(QStringLiteral("camera RAW"));
    } else if (conforms("public.svg-image")) {
        if (error) *error = notSupported(QStringLiteral("SVG"));
    } else if (conforms("org.webmproject.webp") || type == QLatin1String("public.webp"))
        ok = loadWebPDocument(data);
    else if (conforms("public.image")) {
        ok = loadBitmapDocument(data, error);
        // A reason already given by the loader is kept; the decoder is asked again only when the
        // caller wants an error and its description is still empty.
        if (!ok && error && error->description().isEmpty()) *error = bitmapReadingError(data);
    } else if (conforms("com.adobe.pdf"))
        ok = loadPDFDocument(data);
    if (ok) removeAllUndoActions();
    return ok;
}

bool GVDocument::revertToContentsOfFile(const QString &path, const QString &type, ns::Error *error) {
    // The file is read into a document of its own; only a complete read replaces this document's
    // contents, so a failed revert leaves everything as it was.
    std::shared_ptr<GVDocument> fresh = GVDocument::create();
    // Path and type are set before loading, so that a reader working on the fresh document finds
    // the same values as in an ordinary opening.
    fresh->setFilePath(path);
    fresh->setFileType(type);
    bool ok = false;
    auto &hooks = GVDocumentActionHooks::shared();
    if (isOrviaType(type)) {
        ok = fresh->loadOrviaDocumentFromDatabaseAtURL(path, error);
    } else if (hooks.readWithPlugin && !hooks.pluginType(type, false).type.isEmpty()) {
        ok = hooks.readWithPlugin(*fresh, path, type, error);
    } else if (ns::TypeIdentifier::conformsTo(type, QStringLiteral("public.image"))) {
        QFile file(path);
        // A file that can't be opened or is over the size limit leaves ok false, and the general
        // revert error is filled in at the end if none was set.
        if (file.open(QIODevice::ReadOnly) && file.size() <= kMaximumFlatFileSize)
            ok = fresh->loadBitmapDocument(file.readAll());
    }
    // From here on this document changes. The fresh one is closed only after its contents have
    // been moved out, and is closed after a failed read too.
    if (ok) ok = adoptContentsOf(*fresh);
    fresh->close();
    if (ok) {
        baseGroup_->markAllLayersAsDirty();
        // An in-place save after a revert rewrites every row from the restored tree.
        auto &center = ns::NotificationCenter::defaultCenter();
        // Posted after the new tree is in place, so observers that look at the document in
        // response see the restored layers.
        center.postNotificationName(GVLayerCountChangeNotification, this);
        center.postNotificationName(GVDocumentActiveLayerChangedNotification, this);
        // Old undo steps refer to layers that were just replaced. The change count is cleared as
        // well, since the contents now match the file.
        removeAllUndoActions();
        updateChangeCount(ChangeType::ChangeCleared);
    } else if (error && error->isNull()) {
        *error = ns::Error(QStringLiteral("Orvia"), 8, QStringLiteral("The document could not be reverted."));
    }
    return ok;
}

// Moves the layer tree and store out of the other document and copies its settings. Both documents
// must be owned by shared pointers, because shared_from_this is called on each. Returns false,
// with nothing changed, if the other has no tree.
bool GVDocument::adoptContentsOf(GVDocument &other) {
    std::shared_ptr<GVGroupLayer> tree = other.baseGroup_;
    if (!tree) return false;
    // The other document gets an empty base group in exchange, so closing it afterwards does not
    // reach the tree that now belongs here.
    other.baseGroup_ = GVGroupLayer::layerWithSize(QSizeF(), other.shared_from_this());
    other.baseGroup_->setIsBaseGroup(true);
    // The old tree is told that its document is going away before the last reference held here is
    // dropped.
    if (baseGroup_) baseGroup_->documentIsClosing();
    baseGroup_ = tree;
    baseGroup_->setIsBaseGroup(true);
    // The adopted layers were made for the other document and must point to this one before
    // anything draws or edits them.
    baseGroup_->setDocument(shared_from_this());

    canvasSize_ = other.canvasSize_;
    dpi_ = other.dpi_;
    bitDepthMode_ = other.bitDepthMode_;
    colorSpace_ = other.colorSpace_;
    originalColorProfile_ = other.originalColorProfile_;
    workingColorSpaceName_ = other.workingColorSpaceName_;
    enableExtendedDynamicRange_ = other.enableExtendedDynamicRange_;
    showsGrid_ = other.showsGrid_;
    gridDrawsDots_ = other.gridDrawsDots_;
    scalesGrid_ = other.scalesGrid_;
    showGuides_ = other.showGuides_;
    lockGuides_ = other.lockGuides_;
    snapsToGrid_ = other.snapsToGrid_;
    snapsToGuides_ = other.snapsToGuides_;
    snapsToCanvasBounds_ = other.snapsToCanvasBounds_;
    snapsToLayerBounds_ = other.snapsToLayerBounds_;
    snapsToShapes_ = other.snapsToShapes_;
    snapsToSelection_ = other.snapsToSelection_;
    snapsToCanvasRulers_ = other.snapsToCanvasRulers_;
    gridBlendMode_ = other.gridBlendMode_;
    gridSpacing_ = other.gridSpacing_;
    gridColor_ = other.gridColor_;
    setGuideDictionaries(other.guideDictionaries());
    exifDictionary_ = other.exifDictionary_;
    orviaFileFormatVersion_ = other.orviaFileFormatVersion_;
    majorVersionOfOrviaFileUgradedFrom_ = other.majorVersionOfOrviaFileUgradedFrom_;
    saveLayerCompositeImage_ = other.saveLayerCompositeImage_;
    // Deletions waiting for the next save concern layers of the replaced tree and must not be
    // applied to the adopted one.
    layersToDeleteOnDatabaseSave_.clear();
    // The open database changes hands: the old one is closed, and the other's pointer is reset so
    // that its close() has no store left to shut under this document.
    if (other.storeDb_) {
        if (storeDb_) storeDb_->close();
        storeDb_ = other.storeDb_;
        other.storeDb_.reset();
        isSqliteStore_ = true;
    }
    return true;
}
