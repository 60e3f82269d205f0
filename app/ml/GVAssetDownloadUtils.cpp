// The downloadable assets and the download sheet of a model: confirm, download with the sheet's
// progress, unpack, compile, tell the features. Only one download runs at a time.

#include "ml/GVAssetDownloadUtils.h"

#include "document/GVDocument.h"
#include "document/GVProgressSheet.h"
#include "document/GVSuperRes.h"
#include "foundation/GVAlertPanels.h"
#include "foundation/GVLog.h"
#include "foundation/KLLocalizedString.h"
#include "ns/NotificationCenter.h"
#include "ns/UserDefaults.h"

#include <QDir>
#include <QFileInfo>

// Each model path has three uses: it is appended to the download location, it is the key into
// "assetDownloadChecksums", and localNameForModel compares against it. Changing a path therefore
// also means changing the checksum setting.
const QString GVAssetDownloadUtils::GVAssetSegmentModelV1URL =
    QStringLiteral("models/segment-u2netfp8.mlmodel.zip");
const QString GVAssetDownloadUtils::GVAssetSegmentModelV1LocalName = QStringLiteral("u2netfp8.mlmodel");
// Must equal the local name's base plus ".mlmodelc", because compileModelAtURL derives the folder
// name from the model file. With any other name hasCompiledModel would not find the result.
const QString GVAssetDownloadUtils::GVAssetSegmentModelV1LocalCompiledName =
    QStringLiteral("u2netfp8.mlmodelc");
const QString GVAssetDownloadUtils::GVAssetSuperResolutionV1URL =
    QStringLiteral("models/superres-Beby-GANx4fp8.mlmodel.zip");
const QString GVAssetDownloadUtils::GVAssetSuperResolutionLocalName = QStringLiteral("Beby-GANx4fp8.mlmodel");
const QString GVAssetDownloadUtils::GVAssetSuperResolutionLocalCompiledName =
    QStringLiteral("Beby-GANx4fp8.mlmodelc");
const QString GVAssetDownloadUtils::GVAssetLaMaModelV1URL = QStringLiteral("models/LaMa.mlmodel.zip");
const QString GVAssetDownloadUtils::GVAssetLaMaModelV1LocalName = QStringLiteral("LaMa.mlmodel");
const QString GVAssetDownloadUtils::GVAssetLaMaModelV1LocalCompiledName = QStringLiteral("LaMa.mlmodelc");
const QString GVAssetDownloadUtils::GVAssetAVIFEncoderV1URL = QStringLiteral("tools/avifenc.zip");
const QString GVAssetDownloadUtils::GVAssetAVIFEncoderLocalName = QStringLiteral("avifenc");

namespace {

// The file in the archive of a model path; empty for any other path.
QString localNameForModel(const QString &path) {
    if (path == GVAssetDownloadUtils::GVAssetSegmentModelV1URL)
        return GVAssetDownloadUtils::GVAssetSegmentModelV1LocalName;
    if (path == GVAssetDownloadUtils::GVAssetSuperResolutionV1URL)
        return GVAssetDownloadUtils::GVAssetSuperResolutionLocalName;
    if (path == GVAssetDownloadUtils::GVAssetLaMaModelV1URL)
        return GVAssetDownloadUtils::GVAssetLaMaModelV1LocalName;
    // The encoder's path ends here too; an empty name makes downloadModel's completion stop before
    // compiling.
    return {};
}

} // namespace

GVAssetDownloadUtils &GVAssetDownloadUtils::sharedAssetHelper() {
    // Made on the first call and kept until the program ends, so the callbacks below can capture
    // this without owning the helper.
    static GVAssetDownloadUtils helper;
    return helper;
}

GVAssetDownloadUtils::GVAssetDownloadUtils() : assetStore_(KLAssetStore::create()) {}

QUrl GVAssetDownloadUtils::urlForAsset(const QString &path) {
    // Read on each call, so a changed setting takes effect without a restart. The lookups in the
    // store use the full URL and follow the change as well.
    QString base =
        ns::UserDefaults::standardUserDefaults().stringForKey(QStringLiteral("assetDownloadBaseURL"));
    if (base.isEmpty()) return {};
    // Without the slash a location ending in "assets" would give "assetsmodels/LaMa.mlmodel.zip"
    // instead of "assets/models/LaMa.mlmodel.zip".
    if (!base.endsWith(QLatin1Char('/'))) base += QLatin1Char('/');
    const QUrl url(base + path);
    // Just these two host spellings pass with plain HTTP; the IPv6 loopback address does not. An
    // empty QUrl is the refusal that callers test with isValid().
    const bool loopback =
        url.scheme() == QLatin1String("http") &&
        (url.host() == QLatin1String("127.0.0.1") || url.host() == QLatin1String("localhost"));
    return url.isValid() && (url.scheme() == QLatin1String("https") || loopback) ? url : QUrl();
}

// A downloaded archive is not enough: the compiled folder must exist inside the asset's folder. A
// model that was fetched but not compiled therefore counts as absent.
bool GVAssetDownloadUtils::hasCompiledModel(const QString &path, const QString &compiledName) const {
    const QUrl url = urlForAsset(path);
    if (!url.isValid()) return false;
    const QString folder = assetStore_->localFolderForURL(url);
    return !folder.isEmpty() && QFileInfo(QDir(folder).filePath(compiledName)).isDir();
}

bool GVAssetDownloadUtils::hasImageSegmentModel() const {
    return hasCompiledModel(GVAssetSegmentModelV1URL, GVAssetSegmentModelV1LocalCompiledName);
}
bool GVAssetDownloadUtils::hasSuperResModel() const {
    return hasCompiledModel(GVAssetSuperResolutionV1URL, GVAssetSuperResolutionLocalCompiledName);
}
bool GVAssetDownloadUtils::hasLaMaModel() const {
    return hasCompiledModel(GVAssetLaMaModelV1URL, GVAssetLaMaModelV1LocalCompiledName);
}

namespace {

// Builds the path without looking at the disk, so the callers below first ask the matching
// has...Model().
QString compiledFolder(const KLAssetStore &store, const QString &path, const QString &compiledName) {
    const QUrl url = GVAssetDownloadUtils::urlForAsset(path);
    const QString folder = url.isValid() ? store.localFolderForURL(url) : QString();
    return folder.isEmpty() ? QString() : QDir(folder).filePath(compiledName);
}

} // namespace

QString GVAssetDownloadUtils::imageSegmentModelURL() const {
    return hasImageSegmentModel() ? compiledFolder(*assetStore_, GVAssetSegmentModelV1URL,
                                                   GVAssetSegmentModelV1LocalCompiledName)
                                  : QString();
}
QString GVAssetDownloadUtils::superResModelURL() const {
    return hasSuperResModel() ? compiledFolder(*assetStore_, GVAssetSuperResolutionV1URL,
                                               GVAssetSuperResolutionLocalCompiledName)
                              : QString();
}
QString GVAssetDownloadUtils::laMaModelURL() const {
    return hasLaMaModel()
               ? compiledFolder(*assetStore_, GVAssetLaMaModelV1URL, GVAssetLaMaModelV1LocalCompiledName)
               : QString();
}

// Unlike the models, the tool has no compiled form, so the store's own answer decides.
bool GVAssetDownloadUtils::hasAVIFTool() const {
    const QUrl url = urlForAsset(GVAssetAVIFEncoderV1URL);
    return url.isValid() && assetStore_->isAssetDownloadedFromURL(url);
}

// Empty without a valid location or a local folder; whether the file exists in that folder is not
// checked here.
QString GVAssetDownloadUtils::avifToolURL() const {
    const QUrl url = urlForAsset(GVAssetAVIFEncoderV1URL);
    const QString folder = url.isValid() ? assetStore_->localFolderForURL(url) : QString();
    return folder.isEmpty() ? QString() : QDir(folder).filePath(GVAssetAVIFEncoderLocalName);
}

// Integer division drops the fraction: 47,900,000 of 95,200,000 bytes reads "47 of 95 MB", and
// anything under a million bytes reads 0.
QString GVAssetDownloadUtils::progressLabel(const QString &label, qint64 written, qint64 total) {
    return QStringLiteral("%1 (%2 of %3 MB)").arg(label).arg(written / 1000000).arg(total / 1000000);
}

void GVAssetDownloadUtils::downloadSegmentModelForDocument(GVDocument &document) {
    downloadModel(GVAssetSegmentModelV1URL, document);
}
void GVAssetDownloadUtils::downloadSuperResolutionModelForDocument(GVDocument &document) {
    downloadModel(GVAssetSuperResolutionV1URL, document);
}
void GVAssetDownloadUtils::downloadLaMaModelForDocument(GVDocument &document) {
    downloadModel(GVAssetLaMaModelV1URL, document);
}

void GVAssetDownloadUtils::downloadAVIFToolForDocument(GVDocument &) {
    GVLogUp(QStringLiteral("Orvia does not download programs: the AVIF encoder is the system's avifenc "
                           "(the Debian package libavif-bin)."));
}

// Compiles into a ".tmp" folder beside the destination and renames it at the end, so a
// half-written result does not appear under the name that hasCompiledModel looks for. The
// completion runs once on each path, before this method returns.
void GVAssetDownloadUtils::compileModelAtURL(
    const QString &modelPath,
    const std::function<void(const QString &compiled, const ns::Error &error)> &completion) {
    // For "x/LaMa.mlmodel" the base name is "LaMa" and the destination "x/LaMa.mlmodelc".
    const QString destination = QFileInfo(modelPath).path() + QLatin1Char('/') +
                                QFileInfo(modelPath).completeBaseName() + QStringLiteral(".mlmodelc");
    // Prepared for the case without a compiler; it is also what gets reported when a compiler
    // fails without setting its own error.
    ns::Error error(QStringLiteral("GVAssetDownloadUtils"), 1,
                    QStringLiteral("Downloaded models cannot be run on this system."));
    if (!compiler_) {
        GVLog(QStringLiteral("Core ML compile failed: %1").arg(error.localizedDescription()));
        completion({}, error);
        return;
    }
    // The old folder goes first because the rename below needs a free name. If the compile then
    // fails, no compiled model is left.
    if (QFileInfo::exists(destination) && !QDir(destination).removeRecursively()) {
        error = ns::Error(QStringLiteral("GVAssetDownloadUtils"), 2,
                          QStringLiteral("The old compiled model cannot be removed."));
        GVLog(QStringLiteral("Could not remove old compiled model: %1").arg(error.localizedDescription()));
        completion({}, error);
        return;
    }
    const QString staging = destination + QStringLiteral(".tmp");
    // Clears what an interrupted compile may have left, so that its files do not mix with the new
    // result.
    QDir(staging).removeRecursively();
    if (!compiler_(modelPath, staging, &error)) {
        GVLog(QStringLiteral("Core ML compile failed: %1").arg(error.localizedDescription()));
        QDir(staging).removeRecursively();
        completion({}, error);
        return;
    }
    // Both names lie in the same parent folder, so this renames the folder in place and copies no
    // contents.
    if (!QDir().rename(staging, destination)) {
        error = ns::Error(QStringLiteral("GVAssetDownloadUtils"), 3,
                          QStringLiteral("The compiled model cannot be moved into place."));
        GVLog(
            QStringLiteral("Could not move compiled model into place: %1").arg(error.localizedDescription()));
        QDir(staging).removeRecursively();
        completion({}, error);
        return;
    }
    completion(destination, {});
}

// Passes a series of gates before anything changes: no download running, a compiler installed, a
// valid address with a checksum, and the user's consent. After that the store downloads, and the
// completion compiles, notifies and cleans up. Each refusal returns before the sheet is made.
void GVAssetDownloadUtils::downloadModel(const QString &path, GVDocument &document) {
    // The handle doubles as the busy flag: it is set when the download starts and reset by finish
    // or by the cancel handler. A path that ends a download without resetting it would block later
    // ones.
    if (segmentDownloadHandle_) {
        GVLog(QStringLiteral("Already downloading model…"));
        return;
    }
    if (!canRunModels()) {
        GVRunAlertPanel(
            KLLocalizedString("Model Not Available"),
            KLLocalizedString("This feature needs an image model that Orvia cannot run on this system."));
        return;
    }
    const QUrl url = urlForAsset(path);
    // A path missing from the dictionary gives an empty array, which is refused below just like an
    // invalid address.
    const QByteArray checksum = ns::UserDefaults::standardUserDefaults()
                                    .dictionaryForKey(QStringLiteral("assetDownloadChecksums"))
                                    .value(path)
                                    .toByteArray();
    if (!url.isValid() || checksum.isEmpty()) {
        GVRunAlertPanel(KLLocalizedString("Model Not Available"),
                        KLLocalizedString("No verified download location is set up for this model."));
        return;
    }
    // 1 stands for the first button, "Download"; any other answer leaves the store untouched.
    if (GVRunAlertPanel(
            KLLocalizedString("Download Model?"),
            KLLocalizedString("Downloading a model requires an internet connection. After the download "
                              "occurs, please retry your operation again."),
            QStringLiteral("Download"), QStringLiteral("Cancel")) != 1)
        return;
    // From here the earlier copy is gone, even if the new download fails or is cancelled.
    if (assetStore_->isAssetDownloadedFromURL(url)) assetStore_->deleteAssetForURL(url);

    std::shared_ptr<GVProgressSheet> sheet = document.newProgressSheet();
    const QString label = KLLocalizedString("Downloading Model");
    // The store reports a fraction, which goes to the bar unscaled, so full is 1.
    sheet->setMaximum(1);
    sheet->setCurrentProgress(0);
    sheet->setLabel(label);
    sheet->beginSheetProgressInDocument(document);

    // Captures the sheet by value, which keeps it alive until the callbacks are released. Every
    // end of the completion must go through here, or the sheet stays open and the busy flag stays
    // set.
    auto finish = [this, sheet] {
        sheet->closeSheetOrWindow();
        segmentDownloadHandle_.reset();
    };
    // Phase 0 is the transfer, with byte counts in the label. Later phases change just the label
    // and leave the bar where it was.
    auto progress = [sheet, label](int phase, double fraction, qint64 written, qint64 total) {
        if (phase == 0) {
            sheet->setCurrentProgress(fraction);
            sheet->setLabel(progressLabel(label, written, total));
        } else {
            sheet->setLabel(KLLocalizedString("Unzipping"));
        }
    };
    auto completion = [this, path, url, sheet, finish](const QString &folder, const ns::Error &error) {
        // A download error ends here, before anything is compiled or any notification is posted.
        if (!error.isNull()) {
            finish();
            return;
        }
        sheet->setLabel(KLLocalizedString("Processing"));
        const QString localName = localNameForModel(path);
        if (localName.isEmpty()) {
            finish();
            return;
        }
        const QString modelPath = QDir(folder).filePath(localName);
        compileModelAtURL(modelPath, [this, url, modelPath, finish](const QString &,
                                                                    const ns::Error &compileError) {
            if (!compileError.isNull()) {
                // Deleting the asset as well keeps the store from listing a model that cannot be
                // loaded.
                assetStore_->deleteAssetForURL(url);
                GVRunAlertPanel(KLLocalizedString("Error processing"), compileError.localizedDescription());
            }
            // Posted after a failed compile too, so an observer has to ask hasLaMaModel() or its
            // siblings whether the model is there.
            ns::NotificationCenter::defaultCenter().postNotificationName(
                GVAssetDownloadUtilsModelDidDownloadNotification, nullptr);
            // The source is not needed once compiled. It may be a file or a folder, so both
            // removals run and the one that does not fit does nothing; the ".mlmodelc" folder
            // beside it stays.
            QFile::remove(modelPath);
            QDir(modelPath).removeRecursively();
            finish();
        });
    };
    // Kept as the busy flag and for cancelling. The checksum goes along so the store can check the
    // archive against it.
    segmentDownloadHandle_ = assetStore_->downloadAssetFromURL(url, progress, completion, {checksum, -1});
    // Does not capture the sheet, because a sheet that stores a handler owning itself would not be
    // freed.
    sheet->setCancelHandler([this, url] {
        if (segmentDownloadHandle_) segmentDownloadHandle_->cancel();
        // Covers a cancel that comes after the archive has already reached the store.
        if (assetStore_->isAssetDownloadedFromURL(url)) assetStore_->deleteAssetForURL(url);
        // Frees the busy flag here, without relying on the completion being called after a cancel.
        segmentDownloadHandle_.reset();
    });
}
