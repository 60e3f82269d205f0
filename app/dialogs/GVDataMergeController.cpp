/*
 * Turns a stored file reference into a CSV reader and shows its rows in the document, filling text
 * boxes and image frames by column name. Paging and export both go through `previewRow`, which
 * sets the current row and posts the page notification. Resolving the reference also records the
 * CSV's path in `lastResolvedPath_`; relative image paths and the check for images outside the
 * folder depend on it, so a resolve has to come first. The export loops on a background thread,
 * but goes to the main thread for each use of the document or the controller, and encodes and
 * writes the files off it.
 */
#include "dialogs/GVDataMergeController.h"

#include "ci/CIImage.h"
#include "dialogs/GVProgressWindowController.h"
#include "document/GVDocument.h"
#include "document/GVDocumentActions.h"
#include "document/GVUndoManager.h"
#include "encoder/KLImageEncoder.h"
#include "foundation/GVLog.h"
#include "foundation/KLAlert.h"
#include "foundation/KLCSVReader.h"
#include "foundation/KLDispatch.h"
#include "foundation/KLFileUtilities.h"
#include "foundation/KLLocalizedString.h"
#include "io/ImageSource.h"
#include "layers/GVGroupLayer.h"
#include "layers/GVLayerFileServices.h"
#include "ns/Error.h"
#include "ns/NotificationCenter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStringDecoder>

namespace {

// Removes one pair of quotes and no more: `"Anna"` becomes `Anna`, and `""Anna""` becomes
// `"Anna"`. The size test keeps a lone quote mark, which both starts and ends with itself, from
// being cut.
QString withoutEnclosingQuotes(const QString &value) {
    if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
        return value.mid(1, value.size() - 2);
    return value;
}

// The mark belongs to the column's header, not to the cell: `@photo` and `'@photo` are image
// columns, `photo@` is not.
bool isImageColumn(const QString &column) {
    return column.startsWith(QLatin1Char('@')) || column.startsWith(QLatin1String("'@"));
}

// `completeBaseName` drops just the last suffix, so a document at `/a/card.v2.ext` gives
// `card.v2`. An unsaved document falls back to its display name.
QString documentBaseName(const GVDocument &document) {
    if (!document.filePath().isEmpty()) return QFileInfo(document.filePath()).completeBaseName();
    return document.displayName();
}

QUrl documentFolderURL(const GVDocument &document) {
    if (document.filePath().isEmpty()) return {};
    return QUrl::fromLocalFile(QFileInfo(document.filePath()).absolutePath());
}

} // namespace

GVDataMergeController::GVDataMergeController(const std::shared_ptr<GVDocument> &document)
    : document_(document) {}

GVDataMergeController::~GVDataMergeController() = default;

void GVDataMergeController::registerWithDocument() {
    GVDocument::setDataMergeControllerMaker(
        [](GVDocument &document) -> std::shared_ptr<GVDataMergeControllerInterface> {
            return std::make_shared<GVDataMergeController>(document.sharedDocument());
        });
    // The hook lets the document's actions ask about merge data without knowing this class. A
    // document without a controller answers no.
    GVDocumentActionHooks::shared().hasDataToMerge = [](GVDocument &document) {
        auto controller = document.dataMergeController();
        return controller && controller->hasMergableData();
    };
}

// ---- The CSV file ----

void GVDataMergeController::setDataMergeURLData(const QByteArray &data) {
    // The remembered path belongs to the old reference. Kept after a change, it would make
    // `dataMergeURLDataForDocumentAtPath` store the former file again.
    if (data != dataMergeURLData_) lastResolvedPath_.clear();
    dataMergeURLData_ = data;
}

// Stores a CSV in or below the document's folder as a plain relative path, so both can be moved
// together, and any other file as a full bookmark. For a document in `/a/b`, `/a/b/data/list.csv`
// becomes `data/list.csv`, while `/a/list.csv` gives `../list.csv` and so takes the bookmark.
QByteArray GVDataMergeController::bookmarkDataForURL(const QUrl &url, const QString &documentPath) {
    if (!url.isLocalFile()) return GVBookmarkDataFromURL(url);
    const QString path = QDir::cleanPath(QFileInfo(url.toLocalFile()).absoluteFilePath());
    if (!documentPath.isEmpty()) {
        const QString folder = QFileInfo(documentPath).absolutePath();
        const QString relative = QDir(folder).relativeFilePath(path);
        // A relative path can still come back absolute, for instance between two drives. Testing
        // for `../` with its slash lets a file whose name merely begins with two dots count as
        // inside.
        if (!relative.isEmpty() && !QDir::isAbsolutePath(relative) && relative != QLatin1String("..") &&
            !relative.startsWith(QLatin1String("../")))
            return relative.toUtf8();
    }
    return GVBookmarkDataFromURL(QUrl::fromLocalFile(path));
}

// Rewrites the reference for the place where the document is about to be saved. The absolute path
// found earlier is preferred, because a relative reference means something only from the
// document's old folder. With the CSV at `/a/list.csv`, a save into `/a` gives `list.csv`, and one
// into `/b` gives a full bookmark.
QByteArray GVDataMergeController::dataMergeURLDataForDocumentAtPath(const QString &documentPath) {
    QString csv = lastResolvedPath_;
    if (csv.isEmpty() || !QFileInfo::exists(csv)) {
        const QUrl resolved = resolvedDataMergeURL();
        csv = resolved.isLocalFile() ? resolved.toLocalFile() : QString();
    }
    // A file that cannot be found now keeps its reference as it was, for when it is back.
    if (csv.isEmpty()) return dataMergeURLData_;
    return bookmarkDataForURL(QUrl::fromLocalFile(csv), documentPath);
}

QUrl GVDataMergeController::resolvedDataMergeURL() const {
    if (dataMergeURLData_.isEmpty()) return {};
    auto doc = document();
    const QUrl url =
        GVResoloveBookmarkDataRelative(dataMergeURLData_, doc ? documentFolderURL(*doc) : QUrl());
    // The method is const to its callers but remembers the path as a cache. A failed resolve
    // leaves the last good path in place.
    if (url.isLocalFile()) const_cast<GVDataMergeController *>(this)->lastResolvedPath_ = url.toLocalFile();
    return url;
}

void GVDataMergeController::loadDataMergeData() {
    // Does nothing once a reader exists, which keeps the current row. Use
    // `reloadAndPreviewDataMerge` to read the file again and go back to the first row.
    if (!reader_) reloadAndPreviewDataMerge();
}

// Reads the file again without touching the current row or the document's contents. If the
// reference does not resolve to a local file, the previous reader stays. If the file is found but
// cannot be opened or decoded, the reader is replaced by one made from a null string.
void GVDataMergeController::reloadDataMergeData() {
    const QUrl url = resolvedDataMergeURL();
    if (!url.isLocalFile()) {
        GVLogUp(QStringLiteral("DataMerge: Could not resolve Data Merge URL: %1")
                    .arg(QString::fromUtf8(dataMergeURLData_)));
        return;
    }
    QString text;
    QFile file(url.toLocalFile());
    if (file.open(QIODevice::ReadOnly)) {
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString decoded = decoder.decode(file.readAll());
        // Text that is not UTF-8 gives a reader without data rather than replacement characters.
        if (!decoder.hasError()) text = decoded.isNull() ? QString(QLatin1String("")) : decoded;
    } else {
        GVLogUp(
            QStringLiteral("DataMerge: Could not read %1: %2").arg(url.toLocalFile(), file.errorString()));
    }
    // The reader is replaced before the question, since the search for outside images reads its
    // rows. The question in turn comes before any preview, so the answer is known when the first
    // image is applied.
    reader_ = KLCSVReader::CSVReaderWithString(text);
    askAboutOutsideImages();
}

void GVDataMergeController::reloadAndPreviewDataMerge() {
    reloadDataMergeData();
    if (!reader_) return;
    // Set here as well as in `previewRow`, which returns before setting it when the file has no
    // rows. An index from a longer, earlier file would otherwise remain.
    currentRowIndex_ = 0;
    previewRow(0);
}

// ---- Rows ----

std::optional<QStringList> GVDataMergeController::headers() const {
    return reader_ ? reader_->headers() : std::nullopt;
}

quint64 GVDataMergeController::countOfRows() const {
    return reader_ ? reader_->countOfRows() : 0;
}

std::optional<QStringList> GVDataMergeController::rowAtIndex(qint64 index) const {
    return reader_ ? reader_->rowAtIndex(index) : std::nullopt;
}

std::optional<QMap<QString, QString>> GVDataMergeController::rowDictionaryAtIndex(qint64 index) const {
    return reader_ ? reader_->rowDictionaryAtIndex(index) : std::nullopt;
}

// Makes a row current, writes its cells into the document and announces it. An index out of range
// changes nothing and posts nothing. A row without a dictionary still becomes current and is
// announced, but the document keeps the values it had.
void GVDataMergeController::previewRow(qint64 index) {
    if (index < 0 || quint64(index) >= countOfRows()) return;
    currentRowIndex_ = index;
    auto doc = document();
    if (const auto row = rowDictionaryAtIndex(index); row && doc && doc->baseGroup()) {
        for (auto it = row->cbegin(); it != row->cend(); ++it) {
            QString value = withoutEnclosingQuotes(it.value());
            // The cell holds a backslash followed by the letter n, two characters, and they become
            // one real line break. `outsideImagePaths` repeats these same two conversions so that
            // it arrives at the same paths.
            value.replace(QLatin1String("\\n"), QLatin1String("\n"));
            doc->baseGroup()->setTextBoxContentsTo(value, it.key(), QString());
            // The column name is passed on with its mark, so the image frame is looked up by
            // `@photo`, not `photo`.
            if (isImageColumn(it.key())) applyImage(it.key(), value);
        }
    }
    ns::NotificationCenter::defaultCenter().postNotificationName(GVDataMergeControllerDidPageNotification,
                                                                 this);
}

// Gives the name a row asks for, without an extension and not yet fit for use as a file name;
// `batchExport` cleans it and makes it unique. Without a `#Filename` column, row index 0 of a
// document `card` gives `card-DataMerge-0`.
QString GVDataMergeController::filenameForRow(qint64 index) const {
    QString name;
    if (const auto row = rowDictionaryAtIndex(index); row && row->contains(QStringLiteral("#Filename")))
        name = row->value(QStringLiteral("#Filename"));
    else if (auto doc = document())
        name = QStringLiteral("%1-DataMerge-%2").arg(documentBaseName(*doc)).arg(index);
    return withoutEnclosingQuotes(name);
}

void GVDataMergeController::pageNext() {
    const quint64 n = countOfRows();
    if (n == 0) return;
    // Stops at the end instead of going round. With 3 rows and index 2, the smaller of 3 and 2 is
    // 2, so the last row is simply applied again.
    previewRow(std::min<qint64>(currentRowIndex_ + 1, qint64(n) - 1));
}

void GVDataMergeController::pagePrevious() {
    if (currentRowIndex_ > 0) previewRow(currentRowIndex_ - 1);
}

void GVDataMergeController::pageEnd() {
    const quint64 n = countOfRows();
    if (n > 0) previewRow(qint64(n) - 1);
}

void GVDataMergeController::pageStart() {
    previewRow(0);
}

// ---- Images ----

QString GVDataMergeController::imagePathForValue(const QString &value) const {
    if (value.startsWith(QLatin1Char('/'))) return value;
    const QString csv = lastResolvedPath_;
    if (csv.isEmpty()) return {};
    return QDir(QFileInfo(csv).absolutePath()).filePath(value);
}

bool GVDataMergeController::isInsideCSVFolder(const QString &path) const {
    if (lastResolvedPath_.isEmpty()) return false;
    // The folder is resolved through links like the image is. If just one side were resolved,
    // images beside a CSV in a linked folder would seem to lie elsewhere. `canonicalFilePath` is
    // empty for something that does not exist, hence the fallbacks.
    const QFileInfo folderInfo(QFileInfo(lastResolvedPath_).absolutePath());
    const QString folder = folderInfo.canonicalFilePath().isEmpty() ? folderInfo.absoluteFilePath()
                                                                    : folderInfo.canonicalFilePath();
    // Links are followed: a link inside the folder to a file elsewhere lies elsewhere.
    const QFileInfo info(path);
    const QString resolved =
        info.exists() ? info.canonicalFilePath() : QDir::cleanPath(info.absoluteFilePath());
    // The added slash makes the comparison end at a folder name. Without it, `/data/set2/a.png`
    // would count as inside `/data/set`.
    return resolved.startsWith(folder + QLatin1Char('/'));
}

// Collects the existing image files outside the CSV's folder, each path once, for the question to
// the user. It reads no image and grants nothing; `applyImage` makes its own check for each image.
QStringList GVDataMergeController::outsideImagePaths() const {
    QStringList outside;
    const auto header = headers();
    if (!header) return outside;
    const quint64 n = countOfRows();
    for (quint64 i = 0; i < n; ++i) {
        const auto row = rowAtIndex(qint64(i));
        // A row whose field count differs from the header's has no reliable match between cells
        // and columns, so its cells are not looked at.
        if (!row || row->size() != header->size()) continue;
        for (qsizetype c = 0; c < header->size(); ++c) {
            if (!isImageColumn(header->at(c))) continue;
            QString value = withoutEnclosingQuotes(row->at(c));
            value.replace(QLatin1String("\\n"), QLatin1String("\n"));
            if (value.isEmpty()) continue;
            const QString path = imagePathForValue(value);
            if (!path.isEmpty() && QFileInfo::exists(path) && !isInsideCSVFolder(path) &&
                !outside.contains(path))
                outside << path;
        }
    }
    return outside;
}

// Asks for permission for a whole CSV file at once rather than image by image. The file is marked
// as asked about before the alert runs, so a reload that arrives while the alert is open does not
// open a second one.
void GVDataMergeController::askAboutOutsideImages() {
    const QUrl url = QUrl::fromLocalFile(lastResolvedPath_);
    if (lastResolvedPath_.isEmpty() || url == askedAboutOutsideImagesFor_) return;
    askedAboutOutsideImagesFor_ = url;
    const QStringList outside = outsideImagePaths();
    if (outside.isEmpty()) return;
    KLAlert alert;
    alert.setMessageText(KLLocalizedString("Read images from outside the CSV file's folder?"));
    alert.setInformativeText(
        KLLocalizedString("The CSV file “%1” names images that lie outside its folder:\n%2\n\n"
                          "They are read only if you allow it.")
            .arg(QFileInfo(lastResolvedPath_).fileName(), outside.join(QLatin1Char('\n'))));
    alert.addButtonWithTitle(KLLocalizedString("Don't Allow"));
    alert.addButtonWithTitle(KLLocalizedString("Allow"));
    // Consent takes the second button; with any other result the permission stays as it was. It is
    // tied to this CSV's URL, so it does not carry over to another file chosen later.
    if (alert.runModal() == KLAlert::SecondButtonReturn) outsideImagesAllowedFor_ = url;
}

// Loads one image and puts it into the frame named by the column. Each failure is logged and
// leaves the frame's present image, and the other cells of the row are still applied.
void GVDataMergeController::applyImage(const QString &column, const QString &value) {
    auto doc = document();
    if (!doc || !doc->baseGroup()) return;
    const QString path = imagePathForValue(value);
    if (path.isEmpty()) {
        GVLogUp(QStringLiteral("DataMerge: Could not turn %1 into a valid file URL: %2").arg(column, value));
        return;
    }
    // `isLocalFile` matters when no CSV path is known: an unset permission and the unknown path
    // are both empty and would compare as equal, which would let an absolute path through.
    if (!isInsideCSVFolder(path) && !(outsideImagesAllowedFor_.isLocalFile() &&
                                      outsideImagesAllowedFor_.toLocalFile() == lastResolvedPath_)) {
        GVLogUp(QStringLiteral(
                    "DataMerge: Refused to read the image at %1: it lies outside the CSV file's folder")
                    .arg(path));
        return;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        GVLogUp(QStringLiteral("DataMerge: Could not read image at %1")
                    .arg(QUrl::fromLocalFile(path).toString()));
        GVLogUp(file.errorString());
        return;
    }
    const QByteArray data = file.readAll();
    const io::ImageSourceRef source = io::ImageSource::createWithData(data);
    // A file holding several images contributes its first one. A missing source and a failed
    // decode both end in a null image and share the error below.
    const cg::ImageRef image = source ? source->createImageAtIndex(0) : nullptr;
    if (!image) {
        GVLogUp(QStringLiteral("DataMerge: Could not turn data at the following path to an image: %1")
                    .arg(QUrl::fromLocalFile(path).toString()));
        return;
    }
    doc->baseGroup()->replaceImageFrameWithImage(ci::CIImage::imageWithCGImage(image), column);
}

// ---- Export ----

void GVDataMergeController::cancelExport() {
    // This just sets the flag. The row in progress is still finished, and the loop stops when it
    // next tests the flag. Outside an export there is no progress object and nothing happens.
    if (progress_) progress_->cancel();
}

// Writes one image file per row into the folder. The completion gets a summary on every path
// through here, with `started` still false when the export was refused because there is no
// document, another export is running or there are no rows.
void GVDataMergeController::batchExport(const QUrl &folderURL, const QVariantMap &options,
                                        ExportCompletion completion) {
    auto summary = std::make_shared<ExportSummary>();
    auto doc = document();
    if (!doc || exporting_) {
        if (completion) completion(*summary);
        return;
    }
    lastExportOptions_ = options;
    // The file is read again so that the export uses what is on disk now, not what the palette
    // loaded earlier. Any question about outside images also appears here, before the progress
    // sheet opens.
    reloadDataMergeData();
    const quint64 rows = countOfRows();
    if (rows == 0) {
        GVLogUp(QStringLiteral("Unable to export because there are no rows to merge"));
        if (completion) completion(*summary);
        return;
    }
    summary->started = true;
    exporting_ = true;
    const QString folder = folderURL.isLocalFile() ? folderURL.toLocalFile() : folderURL.toString();
    const QString type = options.value(KLImageEncodeUTI).toString();
    const QString extension = KLImageEncoder::encoderWithUTI(type)->fileExtension();
    // These are fetched while still on the main thread, because the background loop must not touch
    // the document directly.
    const QVariantMap properties = doc->exifPropertiesForSaving();
    const QVariantMap contextOptions = doc->contextOptions();

    progress_ = GVProgressWindowController::progressWindowController();
    // The background block captures this copy, which keeps the progress object alive after
    // `finishExport` has reset the member.
    auto progress = progress_;
    progress->progressIndicator()->setIndeterminate(false);
    progress->progressIndicator()->setMinValue(0);
    progress->progressIndicator()->setMaxValue(double(rows));
    progress->progressIndicator()->startAnimation();
    progress->setLabelText(KLLocalizedString("Data Merge Export"));
    progress->beginSheetProgressInDocument(*doc);
    // The button sets the flag and closes the sheet; the loop stops before its next row.
    progress->setCancelHandler([] {});

    // Every preview is one change inside this temporary group; its end takes all of them back and
    // leaves the undo and redo steps as they were, with no step of the export on either side.
    auto *undo = dynamic_cast<GVUndoManager *>(doc->undoManager());
    if (undo) {
        undo->setUndoRedoDisabled(true);
        undo->beginTemporaryGrouping();
    }
    // The export moves `currentRowIndex_` through its previews, so the user's row is kept for
    // `finishExport`.
    const qint64 rememberedRow = currentRowIndex_;
    // The export does not keep the controller alive. Each visit to the main thread locks the
    // pointer anew, and the loop ends if the controller or its document has gone.
    std::weak_ptr<GVDataMergeController> weak = weak_from_this();
    auto usedNames = std::make_shared<QSet<QString>>();

    // The block captures copies of the locals and reaches the controller through the weak pointer
    // alone. The summary needs no lock: the worker waits while the main thread changes it, so the
    // two never use it at the same time.
    KLDispatchInBackground([=] {
        for (qint64 i = 0;; ++i) {
            if (progress->canceled()) {
                summary->cancelled = true;
                break;
            }
            bool more = false, skip = false;
            cg::BitmapContextRef context;
            QString fileName;
            // Capturing by reference works because the call is synchronous: `more`, `skip`,
            // `context` and `fileName` stay alive while the worker waits. Preview and drawing
            // share one visit to the main thread, so no edit or page change can come between them.
            KJSDispatchSyncOnMainThread([&] {
                auto self = weak.lock();
                auto document = self ? self->document() : nullptr;
                // This is the loop's normal end. Leaving `more` false tells the worker to stop,
                // and the count is asked again for each row.
                if (!self || !document || quint64(i) >= self->countOfRows()) return;
                more = true;
                if (!self->rowDictionaryAtIndex(i)) {
                    // A row of the wrong field count would show the previous row's values.
                    GVLogUp(QStringLiteral("DataMerge: Mismatched columns at row %1; no file was written")
                                .arg(i));
                    summary->skippedRows << i;
                    skip = true;
                    return;
                }
                self->previewRow(i);
                progress->setLabelText(
                    KLLocalizedString("Data Merge Export (%1 of %2)").arg(i + 1).arg(self->countOfRows()));
                progress->setCurrentProgress(double(i + 1));
                context = document->newContextRefUsingVisibleLayersIncludeShape(true, QColor());

                // One file name inside the folder, never one this export already wrote.
                const QString wanted = self->filenameForRow(i);
                QString base = GVSafeFileName(wanted);
                // A blank name, or one that cleaning reduces to a single underscore, says nothing
                // about the row, so the document's name and row index take its place. A name that
                // was exactly `_` to begin with is kept.
                if (wanted.trimmed().isEmpty() || (base == QLatin1String("_") && wanted != base))
                    base = GVSafeFileName(
                        QStringLiteral("%1-DataMerge-%2").arg(documentBaseName(*document)).arg(i));
                QString candidate = base;
                // Three rows that all ask for `card` become `card`, `card 2` and `card 3`. The
                // name is reserved before anything is written, so it stays taken even if this row
                // fails later.
                for (int n = 2; usedNames->contains(candidate); ++n)
                    candidate = QStringLiteral("%1 %2").arg(base).arg(n);
                usedNames->insert(candidate);
                // The row number is filled in first and both names together in one call, so a name
                // containing something like `%3` is not taken for a placeholder.
                if (candidate != wanted)
                    summary->renamedRows << QStringLiteral("Row %1: “%2” was written as “%3”")
                                                .arg(i + 1)
                                                .arg(wanted, candidate);
                fileName = extension.isEmpty() ? candidate : candidate + QLatin1Char('.') + extension;
                if (self->exportRowHook) self->exportRowHook(i);
            });
            if (!more) break;
            if (skip || !context) continue;
            auto encoder = KLImageEncoder::encoderWithUTI(type);
            // The encoder's own options are the base and the caller's replace those with the same
            // key. An option the caller leaves out keeps the encoder's value.
            QVariantMap merged = encoder->options();
            for (auto it = options.cbegin(); it != options.cend(); ++it)
                merged.insert(it.key(), it.value());
            encoder->setOptions(merged);
            encoder->setProperties(properties);
            encoder->setCIContextProperties(contextOptions);
            const QByteArray data = encoder->encodeContext(context);
            // The bitmap can be large, so this reference is given up before the file is written
            // rather than at the end of the pass.
            context.reset();
            if (data.isEmpty()) {
                GVLogUp(QStringLiteral("Could not encode %1 for data merge").arg(fileName));
                summary->errors << QStringLiteral("Row %1: could not encode the image").arg(i + 1);
                continue;
            }
            const QString path = QDir(folder).filePath(fileName);
            ns::Error error;
            if (!GVWriteDataAtomically(data, path, &error)) {
                GVLogUp(QStringLiteral("DataMerge: Could not write to %1")
                            .arg(QUrl::fromLocalFile(path).toString()));
                GVLogUp(QStringLiteral("DataMerge: %1").arg(error.localizedDescription()));
                summary->errors << QStringLiteral("Row %1: could not write “%2”: %3")
                                       .arg(i + 1)
                                       .arg(fileName, error.localizedDescription());
                // A row that cannot be encoded or written is noted in the summary, and the export
                // goes on with the next one.
                continue;
            }
            summary->writtenFiles << path;
        }
        // Cancelling and running out of rows both arrive here, so the clean-up and the completion
        // run on the main thread. If the controller has gone, the completion still receives the
        // summary.
        KJSDispatchSyncOnMainThread([=] {
            if (auto self = weak.lock())
                self->finishExport(summary, rememberedRow, completion);
            else if (completion)
                completion(*summary);
        });
    });
}

// Ends what `batchExport` began: the temporary undo group, the progress sheet and the exporting
// state. Rows already written stay on disk after a cancel and are listed in the summary.
void GVDataMergeController::finishExport(const std::shared_ptr<ExportSummary> &summary, qint64 rememberedRow,
                                         const ExportCompletion &completion) {
    if (auto doc = document()) {
        if (auto *undo = dynamic_cast<GVUndoManager *>(doc->undoManager())) {
            undo->setUndoRedoDisabled(false);
            undo->endTemporaryGrouping();
        }
    }
    if (progress_) progress_->closeSheetOrWindow();
    progress_.reset();
    // The index is set directly, not through `previewRow`, because ending the temporary group is
    // what brings the old contents back. A preview here would write to the document again, outside
    // that group.
    currentRowIndex_ = rememberedRow;
    exporting_ = false;
    // The palette shows the row the document shows again.
    ns::NotificationCenter::defaultCenter().postNotificationName(GVDataMergeControllerDidPageNotification,
                                                                 this);
    // An export without errors, skipped rows or changed names ends without an alert, even if it
    // was cancelled. Errors are listed first, then skipped rows, then renamed ones.
    if (!summary->errors.isEmpty() || !summary->renamedRows.isEmpty() || !summary->skippedRows.isEmpty()) {
        QStringList lines = summary->errors;
        for (qint64 row : std::as_const(summary->skippedRows))
            lines << KLLocalizedString("Row %1 was skipped: its number of fields differs from the header's.")
                         .arg(row + 1);
        lines << summary->renamedRows;
        KLAlert alert;
        alert.setMessageText(
            summary->errors.isEmpty()
                ? KLLocalizedString("Data Merge Export finished")
                : KLLocalizedString("Data Merge Export finished with %1 errors").arg(summary->errors.size()));
        alert.setInformativeText(lines.join(QLatin1Char('\n')));
        alert.addButtonWithTitle(KLLocalizedString("OK"));
        alert.runModal();
    }
    // Called last, after the alert has been closed. By then `exporting_` is false again, so the
    // completion may start another export.
    if (completion) completion(*summary);
}
