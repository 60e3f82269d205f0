// Saving: the entry of every save, the native writer and the flat writer.
//
// A native save either updates the document's own file in place, inside one transaction with the
// rollback journal on disk, or writes a complete new file beside the target and renames it over the
// target once the transaction has committed. Whatever fails, the file on disk keeps its previous
// content, the document stays changed, and every layer is marked dirty again so that the next save
// writes what this one could not.

#include "database/KLDatabase.h"
#include "database/KLResultSet.h"
#include "document/GVDocument.h"
#include "document/GVDocumentActions.h"
#include "document/GVDocumentController.h"
#include "document/GVNativeFormat.h"
#include "document/GVPrintInfo.h"
#include "filters/GVBlendMode.h"
#include "foundation/GVLog.h"
#include "io/ImageTypes.h"
#include "layers/GVBitmapLayer.h"
#include "layers/GVCanvasInterface.h"
#include "layers/GVGroupLayer.h"
#include "ns/Error.h"
#include "ns/NotificationCenter.h"
#include "ns/PropertyList.h"
#include "ns/TypeIdentifier.h"
#include "ns/UserDefaults.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <cerrno>

namespace {

ns::UserDefaults &defaults() {
    return ns::UserDefaults::standardUserDefaults();
}

ns::Error orviaError(int code, const QString &description, const QString &suggestion = QString()) {
    ns::Error error(QStringLiteral("Orvia"), code, description);
    error.setUserInfoValue(QStringLiteral("NSLocalizedFailureReason"), description);
    if (!suggestion.isEmpty())
        error.setUserInfoValue(QStringLiteral("NSLocalizedRecoverySuggestion"), suggestion);
    return error;
}

bool sameFile(const QString &a, const QString &b) {
    return !a.isEmpty() && !b.isEmpty() && QFileInfo(a).absoluteFilePath() == QFileInfo(b).absoluteFilePath();
}

// Bitmap layers about to be written, with pixels: after the walk each must have data in its row.
void collectDirtyBitmaps(const GVGroupLayer &group, QStringList *ids) {
    for (const std::shared_ptr<GVLayer> &child : group.allLayers()) {
        if (!child->dirty() || !child->isBitmap()) continue;
        const QRectF bounds = child->bounds();
        if (bounds.width() >= 1 && bounds.height() >= 1) ids->append(child->layerId());
    }
}

// While a save's transaction is open no statement may commit on its own. When SQLite rolls the
// transaction back by itself (a full disk, an I/O error), each statement after that would otherwise
// run and commit alone, leaving the file half old and half new; the hook turns every such commit into
// a rollback, so only the save's own final commit can reach the file.
class SaveCommitGuard {
public:
    explicit SaveCommitGuard(KLDatabase &database) : handle_(database.sqliteHandle()) {
        sqlite3_commit_hook(handle_, &refuse, this);
    }
    ~SaveCommitGuard() { release(); }
    SaveCommitGuard(const SaveCommitGuard &) = delete;
    SaveCommitGuard &operator=(const SaveCommitGuard &) = delete;
    void allow() { allowed_ = true; }
    void release() {
        if (handle_) sqlite3_commit_hook(handle_, nullptr, nullptr);
        handle_ = nullptr;
    }

private:
    static int refuse(void *guard) { return static_cast<SaveCommitGuard *>(guard)->allowed_ ? 0 : 1; }
    sqlite3 *handle_;
    bool allowed_ = false;
};

} // namespace

// The error a failed statement of a save gives the user: the cause in plain words.
ns::Error GVDocument::saveFailureError(const ns::Error &failure) {
    const int code = int(failure.code()) & 0xff;
    const int systemError = failure.userInfo().value(QStringLiteral("KLDatabaseSystemErrno")).toInt();
    QString description, suggestion;
    if (code == SQLITE_FULL || systemError == ENOSPC || systemError == EDQUOT) {
        description = QStringLiteral("The document could not be saved because the disk is full.");
        suggestion = QStringLiteral("Free some space on the disk, or save the document to another disk. The "
                                    "file keeps its previous contents.");
    } else if (code == SQLITE_BUSY || code == SQLITE_LOCKED) {
        description =
            QStringLiteral("The document could not be saved because another program is using the file.");
        suggestion = QStringLiteral("Close the file in the other program and save again. The file keeps its "
                                    "previous contents.");
    } else if (code == SQLITE_READONLY || code == SQLITE_PERM || code == SQLITE_AUTH) {
        description = QStringLiteral("The document could not be saved because the file can not be written.");
    } else if (code == SQLITE_CORRUPT || code == SQLITE_NOTADB) {
        description = QStringLiteral("The document could not be saved because the file on disk is damaged.");
        suggestion = QStringLiteral("Use Save As to save the document to a new file.");
    } else if (code == SQLITE_IOERR) {
        description = QStringLiteral("The document could not be saved because the disk could not be written "
                                     "(%1).")
                          .arg(failure.description());
    } else {
        description = QStringLiteral("The document could not be saved (%1).").arg(failure.description());
    }
    ns::Error error(QStringLiteral("Orvia"), 9, description);
    error.setUserInfoValue(QStringLiteral("NSLocalizedFailureReason"), description);
    if (!suggestion.isEmpty())
        error.setUserInfoValue(QStringLiteral("NSLocalizedRecoverySuggestion"), suggestion);
    error.setUserInfoValue(ns::Error::UnderlyingErrorKey, failure.description());
    error.setUserInfoValue(QStringLiteral("KLDatabaseResultCode"), failure.code());
    return error;
}

// ---- The entry of every save ----------------------------------------------------------------------------

void GVDocument::didSave(SaveOperationType operation, bool succeeded) {
    if (succeeded && (operation == SaveOperationType::Save || operation == SaveOperationType::SaveAs))
        GVDocumentController::gvshared().noteNewRecentDocument(*this);
}

bool GVDocument::writeToFile(const QString &path, const QString &type, SaveOperationType operation,
                             const QString &, ns::Error *error) {
    currentSavingOperationTypeKL_ = quint64(operation);
    struct Reset {
        GVDocument *document;
        ~Reset() { document->currentSavingOperationTypeKL_ = ~quint64(0); }
    } reset{this};

    if (!isOrviaType(type) && QFileInfo(path).suffix() == QLatin1String("orvia")) {
        GVLog(QStringLiteral("Trying to save as %1 to an Orvia file! %2").arg(type, path));
        setFileType(GVOrviaTypeIdentifier);
        if (error)
            *error = orviaError(
                3, QStringLiteral("It looks like your .orvia file was about to be overwritten as flat "
                                  "data, so we'll keep that from happening.  Use the File ▸ Save As… "
                                  "menu to save a copy of your file."));
        return false;
    }
    if (operation == SaveOperationType::SaveAs || operation == SaveOperationType::SaveTo ||
        operation == SaveOperationType::AutosaveInPlace)
        if (baseGroup_) baseGroup_->markAllLayersAsDirty();

    bool ok = false;
    if (isOrviaType(type)) {
        ok = gvwriteOrviaFileToURL(path, operation, error);
    } else if (auto &hooks = GVDocumentActionHooks::shared();
               hooks.writeWithPlugin && !hooks.pluginType(type, true).type.isEmpty()) {
        // The plug-in writes a file of its own beside the target, which replaces the target only once
        // written: a writer that fails leaves what was there.
        const QString temporary = GVTemporaryPathBeside(path);
        ok = hooks.writeWithPlugin(*this, temporary, type, int(operation), error);
        if (ok && !GVReplaceFile(temporary, path)) {
            ok = false;
            if (error) *error = orviaError(2, QStringLiteral("Orvia could not replace the existing file"));
        }
        if (!ok) QFile::remove(temporary);
    } else if (ns::TypeIdentifier::conformsTo(type, QStringLiteral("com.adobe.photoshop-image"))) {
        // Layered PSD at 8 bits per channel; a deeper image asks first.
        if (!shouldContinueAfterPSDDepthWarning()) {
            if (error) *error = orviaError(6, QStringLiteral("The save was cancelled."));
        } else {
            ok = writePSDToURL(path, error);
        }
    } else if (ns::TypeIdentifier::conformsTo(type, QStringLiteral("public.svg-image"))) {
        // The visible layers as vectors through the installed SVG writer.
        ok = writeSVGToURL(path, error);
    } else {
        const QByteArray data = dataOfType(type, error);
        if (data.isEmpty()) {
            GVLog(QStringLiteral("Could not create data for bitmap of type: %1").arg(type));
            if (error && error->domain().isEmpty())
                *error =
                    orviaError(5, QStringLiteral("Could not create data for bitmap of type: %1").arg(type));
        } else {
            ok = GVWriteDataReplacingFile(data, path, error);
            if (!ok) GVLog(QStringLiteral("Could not write data of type %1 to %2").arg(type, path));
        }
    }
    hasHadSuccessfulSave_ = ok;
    // Smart layers follow only a successful save, and only into a folder confirmed on this machine.
    if (ok && (operation == SaveOperationType::Save || operation == SaveOperationType::SaveAs))
        smartExportAfterSave();
    if (ok) {
        if (!proposedSaveFileName_.isEmpty()) {
            proposedSaveFileName_.clear();
            proposedSaveDirectoryURL_.clear();
            proposedSaveUTI_.clear();
        }
        std::weak_ptr<GVDocumentInterface> weak = weak_from_this();
        ns::dispatchAfterMain(100, [weak] {
            if (auto document = weak.lock())
                ns::NotificationCenter::defaultCenter().postNotificationName(
                    QStringLiteral("GVDocumentProbablySavedNotification"), document.get());
        });
    }
    return ok;
}

// ---- Native save ------------------------------------------------------------------------------------------

bool GVDocument::gvwriteOrviaFileToURL(const QString &path, SaveOperationType operation, ns::Error *error) {
    const bool autosave =
        operation == SaveOperationType::AutosaveElsewhere || operation == SaveOperationType::AutosaveInPlace;
    if (!autosave && filePath().isEmpty())
        if (auto other = GVDocumentController::gvshared().documentForPath(path);
            other && other.get() != this) {
            if (error)
                *error = orviaError(
                    2, QStringLiteral("A document in that location is already open"),
                    QStringLiteral("Try saving the file to a different location, or use another name."));
            return false;
        }

    const QFileInfo target(path);
    const QFileInfo folder(target.absolutePath());
    if ((target.exists() && !target.isWritable()) || !folder.isDir() || !folder.isWritable()) {
        if (error) {
            *error = ns::Error(QString(), 0, QStringLiteral("Could not write the file."));
            error->setUserInfoValue(
                QStringLiteral("NSLocalizedFailureReason"),
                QStringLiteral("Orvia could not save the file because it can not write to the "
                               "location."));
            error->setUserInfoValue(
                QStringLiteral("NSLocalizedRecoverySuggestion"),
                QStringLiteral("Please save the document in a location where you have write "
                               "permissions."));
        }
        return false;
    }

    GVRemoveLeftoverTemporaryFiles(target.absolutePath());

    const bool inPlace =
        (operation == SaveOperationType::Save || operation == SaveOperationType::AutosaveInPlace) &&
        sameFile(filePath(), path) && !loadedOrviaLegacyFormat_ && isSqliteStore_ && target.exists();
    if (inPlace) {
        if (!writeOrviaDataToSQLiteURL(path, error)) return false;
        return true;
    }

    // A new file: written completely beside the target, then renamed over it.
    const bool ownFile = sameFile(filePath(), path) || operation == SaveOperationType::SaveAs ||
                         operation == SaveOperationType::Save;
    const QString previousStore = storeDb_ ? storeDb_->databasePath() : QString();
    if (storeDb_) storeDb_->close();
    storeDb_.reset();
    if (baseGroup_) baseGroup_->markAllLayersAsDirty();
    const QString temporary = GVTemporaryPathBeside(path);
    bool ok = writeOrviaDataToSQLiteURL(temporary, error);
    if (storeDb_) storeDb_->close();
    storeDb_.reset();
    if (ok && !GVReplaceFile(temporary, path)) {
        ok = false;
        if (error) *error = orviaError(2, QStringLiteral("Orvia could not replace the existing file"));
    }
    if (!ok) {
        QFile::remove(temporary);
        QFile::remove(temporary + QStringLiteral("-journal"));
        if (baseGroup_) baseGroup_->markAllLayersAsDirty();
        if (!previousStore.isEmpty()) setupDBAtURL(previousStore);
        return false;
    }
    loadedOrviaLegacyFormat_ = false;
    if (ownFile && !autosave) {
        // The document's file was just written whole: nothing in it to compact.
        vacuumNextSave_ = false;
        setupDBAtURL(path);
    } else {
        // The document's own file did not get these changes: the next save writes everything.
        if (baseGroup_) baseGroup_->markAllLayersAsDirty();
        if (!previousStore.isEmpty() && !sameFile(previousStore, path))
            setupDBAtURL(previousStore);
        else if (operation == SaveOperationType::AutosaveInPlace)
            setupDBAtURL(path);
    }
    return true;
}

void GVDocument::cullOrphanedLayersFromOrviaDatabase() {
    if (!storeDb_ || !baseGroup_) return;
    QSet<QString> known;
    for (const std::shared_ptr<GVLayer> &layer : baseGroup_->allLayers()) {
        known.insert(layer->layerId());
        if (layer->mask()) known.insert(layer->mask()->layerId());
    }
    // The stored canvas selection belongs to the canvas, which rewrites it itself.
    auto results = storeDb_->executeQuery(
        QStringLiteral("select id from layers where parent_id is null or parent_id != ?"),
        GVCanvasSelectionParentId);
    while (results && results->next()) {
        const QString id = results->stringForColumnIndex(0);
        if (!known.contains(id) && !layersToDeleteOnDatabaseSave_.contains(id))
            layersToDeleteOnDatabaseSave_.append(id);
    }
    if (results) results->close();
}

bool GVDocument::writeTreeToDatabase(KLDatabase &database) {
    if (!baseGroup_) return true;
    ns::Error error;
    if (baseGroup_->writeToDatabase(database, &error)) return true;
    GVLog(QStringLiteral("Could not write the layers: %1").arg(error.description()));
    return false;
}

bool GVDocument::writeOrviaDataToSQLiteURL(const QString &path, ns::Error *error) {
    auto fail = [&](const QString &message, const ns::Error &cause = ns::Error()) {
        GVLog(message);
        if (error && error->domain().isEmpty() && error->description().isEmpty())
            *error = cause.isNull() ? orviaError(1, message) : cause;
        return false;
    };
    // The pixels are encoded on the background pool while the statements below run; every return
    // from here on ends the encodings first, so that none runs on after the save.
    const std::shared_ptr<NativeSaveEncodings> encodings = startNativeFileEncodings(error);
    if (!encodings) return false;
    struct EndEncodings {
        GVDocument *document;
        NativeSaveEncodings &encodings;
        ~EndEncodings() { document->endNativeFileEncodings(encodings); }
    } endEncodings{this, *encodings};
    QElapsedTimer clock;
    clock.start();

    // A file created by this save was written whole: compacting it would only copy it again.
    const bool freshFile = !QFileInfo::exists(path);
    if (!setupDBAtURL(path)) return fail(QStringLiteral("Can't open the db at %1").arg(path));
    KLDatabase &db = *storeDb_;
    db.setMaxBusyRetryTimeInterval(saveBusyTimeout_);
    db.resetFirstFailure();
    if (!db.beginTransaction()) {
        const ns::Error cause = db.firstFailure() ? saveFailureError(*db.firstFailure()) : ns::Error();
        return fail(QStringLiteral("Could not begin the save transaction"), cause);
    }
    SaveCommitGuard guard(db);

    const QStringList deletionsBefore = layersToDeleteOnDatabaseSave_;
    auto abandon = [&](const QString &message) {
        // A transaction that SQLite already rolled back (a full disk, an I/O error) is gone; any other
        // is rolled back here. Nothing of this save reaches the file either way.
        const std::optional<ns::Error> cause = db.firstFailure();
        if (!sqlite3_get_autocommit(db.sqliteHandle())) db.rollback();
        guard.release();
        // A full disk can keep SQLite from rolling the save back at once: its journal then stays
        // beside the file, and the file keeps the pages the save had already written into it (it has
        // grown) until a reader plays the journal back. A fresh connection's first read does that,
        // truncating the file to its old length and deleting the journal, so that the file and its
        // folder are as they were. (The connection is not used after this; a file this save created
        // is removed by the caller.)
        const QString journal = path + QStringLiteral("-journal");
        if (!freshFile && QFileInfo::exists(journal)) {
            storeDb_->close();
            storeDb_.reset();
            if (!setupDBAtURL(path) || QFileInfo::exists(journal))
                GVLog(QStringLiteral("The journal of the failed save of %1 could not be played back yet; "
                                     "the next opening of the file does it")
                          .arg(path));
        }
        layersToDeleteOnDatabaseSave_ = deletionsBefore;
        if (baseGroup_) baseGroup_->markAllLayersAsDirty();
        if (cause)
            return fail(QStringLiteral("%1: %2").arg(message, cause->description()),
                        saveFailureError(*cause));
        return fail(message);
    };
    // Every statement of the save is checked: the first failure ends it, before anything else runs.
    auto failed = [&] { return db.firstFailure().has_value() || sqlite3_get_autocommit(db.sqliteHandle()); };

    isSqliteStore_ = true;
    db.executeUpdate(QStringLiteral("PRAGMA application_id = %1").arg(GVOrviaApplicationID));
    db.executeUpdate(QStringLiteral("PRAGMA user_version=%1").arg(GVOrviaUserVersion));

    setAttribute(GVImageSizeDatabaseTag, GVSizeString(canvasSize_));
    setAttribute(GVImageDPITag, GVSizeString(dpi_));
    setAttribute(GVImageBitsPerPixel, bitsPerPixel());
    setAttribute(GVImageBitsPerComponent, bitsPerComponent());
    setAttribute(GVImageShowsGridTag, int(showsGrid_));
    setAttribute(GVImageGridUsesDotsTag, int(gridDrawsDots_));
    setAttribute(GVImageScalesGridTag, int(scalesGrid_));
    setAttribute(GVImageGridBlendModeTag, GVStringForBlendMode(gridBlendMode_));
    setAttribute(GVImageGridSpacingTag, qint64(gridSpacing_));
    setAttribute(GVImageFileVersionTag, GVOrviaFileVersion);
    setAttribute(GVImageAppVersionTag, GVOrviaAppVersion);
    if (defaults().boolForKey(QStringLiteral("enableEDR")))
        setAttribute(GVEDREnabledTag, int(enableExtendedDynamicRange_));
    setAttribute(GVImageGridColorTag, GVStringFromNonColorMatchedColor(gridColor()));
    // Print settings and bookmarks have no counterpart here; rows written elsewhere are kept.
    // Print settings made here are written once the user has changed them.
    if (printInfo_) setAttributePropertyList(GVImagePrintInfoTag, printInfo_->propertyList());
    if (!guides_.empty())
        setAttributePropertyList(GVImageGuidesTag, guideDictionaries());
    else
        setAttribute(GVImageGuidesTag, QVariant());
    setAttribute(GVImageSmartExportURLTag,
                 smartExportFolder_.isEmpty() ? QVariant() : QVariant(smartExportFolder_));
    {
        // The CSV reference, relative to this file's folder when the CSV file lies inside it.
        QByteArray mergeData = pendingDataMergeURLData_;
        if (dataMergeController_ && dataMergeController_->hasMergableData())
            mergeData = dataMergeController_->dataMergeURLDataForDocumentAtPath(path);
        setAttribute(GVImageDataMergeMergeURLTag, mergeData.isEmpty() ? QVariant() : QVariant(mergeData));
    }
    setAttribute(GVImageGuidesVisibleTag, int(showGuides_));
    setAttribute(GVImageGuidesLockedTag, int(lockGuides_));
    setAttribute(GVImageSnapsToGridTag, int(snapsToGrid_));
    setAttribute(GVImageSnapToGuidesTag, int(snapsToGuides_));
    setAttribute(GVImageSnapToCanvasBoundsTag, int(snapsToCanvasBounds_));
    setAttribute(GVImageSnapLayerBoundsTag, int(snapsToLayerBounds_));
    setAttribute(GVImageSnapToShapesTag, int(snapsToShapes_));
    setAttribute(GVImageSnapToSelectionTag, int(snapsToSelection_));
    setAttribute(GVImageSnapToCanvasRulersTag, int(snapsToCanvasRulers_));
    setAttribute(GVImageSaveLayerCompositeTag, int(saveLayerCompositeImage_));
    if (!exifDictionary_.isEmpty()) {
        // Values that are not property-list values are left out rather than failing the save.
        if (!setAttributePropertyList(GVImageExifDataTag, exifDictionary_))
            setAttribute(GVImageExifDataTag, QVariant());
    } else {
        setAttribute(GVImageExifDataTag, QVariant());
    }

    if (failed()) return abandon(QStringLiteral("Could not write the image attributes"));

    cullOrphanedLayersFromOrviaDatabase();
    for (const QString &id : std::as_const(layersToDeleteOnDatabaseSave_)) {
        if (failed()) break;
        db.executeUpdate(QStringLiteral("delete from layers where id = ?"), id);
        db.executeUpdate(QStringLiteral("delete from layer_attributes where id = ?"), id);
    }
    if (failed()) return abandon(QStringLiteral("Could not delete the rows of removed layers"));
    const bool compact = !freshFile && (!layersToDeleteOnDatabaseSave_.isEmpty() || vacuumNextSave_);
    layersToDeleteOnDatabaseSave_.clear();

    QStringList bitmapsToCheck;
    if (baseGroup_) collectDirtyBitmaps(*baseGroup_, &bitmapsToCheck);
    if (!writeTreeToDatabase(db) || failed()) return abandon(QStringLiteral("Could not write the layers"));
    for (const QString &id : std::as_const(bitmapsToCheck))
        if (db.intForQuery(QStringLiteral("select count(*) from layers where id = ? and data is not null"),
                           id) != 1)
            return abandon(QStringLiteral("Could not encode the pixels of layer %1").arg(id));

    if (colorSpace_ && !colorSpace_->iccData().isEmpty())
        setAttribute(GVImageICCProfileData, colorSpace_->iccData());
    // The canvas selection's row is replaced on every save (GVDocument+CanvasSelection.cpp).
    writeCanvasSelectionToDatabase(db);
    // The measuring rulers' row (kept as it was when they cannot be written).
    if (auto shownOn = canvas()) shownOn->writeMeasuringRulersToDatabase(db);
    if (auto profileImage = createCGImageFromCIImage(ci::CIImage::imageWithColor(ci::CIColor(0, 0, 0, 0)),
                                                     QRectF(0, 0, 1, 1)))
        setAttribute(GVImageProfileData, saveableDataForImageComposite(profileImage));
    setAttribute(GVImageWorkingProfileName,
                 workingColorSpaceName_.isEmpty() ? QVariant() : QVariant(workingColorSpaceName_));

    if (failed()) return abandon(QStringLiteral("Could not write the colour profile"));

    // A thumbnail of an earlier, larger canvas would show the wrong picture: without one the row goes.
    EncodedImages encoded;
    if (QString failure; !takeEncodedImages(*encodings, &encoded, &failure)) return abandon(failure);
    setAttribute(GVImageCompositeTag, encoded.composite);
    setAttribute(GVImageThumbnailTag, encoded.thumbnail);
    nativeFileTimings_.write = double(clock.nsecsElapsed()) / 1e9;
    clock.restart();

    if (failed()) return abandon(QStringLiteral("Could not write the composite"));

    guard.allow();
    if (!db.commit()) return abandon(QStringLiteral("Could not commit save transaction"));
    guard.release();
    nativeFileTimings_.commit = double(clock.nsecsElapsed()) / 1e9;
    clock.restart();

    // Compacting rewrites the whole file: only worth it when an eighth of it is free pages, or to bring
    // an older file to the page size.
    const bool worthCompacting =
        compact && (qint64(db.intForQuery(QStringLiteral("pragma freelist_count"))) * 8 >=
                        qint64(db.intForQuery(QStringLiteral("pragma page_count"))) ||
                    db.intForQuery(QStringLiteral("pragma page_size")) != 8192);
    if (compact) vacuumNextSave_ = false;
    if (worthCompacting) {
        db.executeUpdate(QStringLiteral("PRAGMA page_size = 8192"));
        db.executeUpdate(QStringLiteral("vacuum"));
        const QString reopen = db.databasePath();
        storeDb_->close();
        storeDb_.reset();
        setupDBAtURL(reopen);
    }
    nativeFileTimings_.vacuum = worthCompacting ? double(clock.nsecsElapsed()) / 1e9 : 0;
    return true;
}
