#pragma once

#include "document/GVDataMergeControllerInterface.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>

class GVDocument;
class GVProgressWindowController;
class KLCSVReader;

// Posted, with the controller as object, after every preview of a valid row.
inline const QString GVDataMergeControllerDidPageNotification =
    QStringLiteral("GVDataMergeControllerDidPageNotification");

// The data merge of one document: the CSV file that belongs to it, the reader over the file's text and
// the row shown. Previewing a row writes its values into the document (text columns into the text boxes
// of that metadata identifier, "@…" columns into the bitmap layers of that name) as ordinary undoable
// changes; the export writes one image per row into a folder and afterwards takes every preview back, so
// the document and its undo history are as before. Names from the CSV file are made into one file name
// inside the folder, a name this export already wrote gets " 2", " 3", a row of the wrong field count is
// skipped, and image paths outside the CSV file's folder are read only after the user has allowed it for
// that file. Main thread (the export encodes and writes on the pool).
class GVDataMergeController : public GVDataMergeControllerInterface,
                              public std::enable_shared_from_this<GVDataMergeController> {
public:
    explicit GVDataMergeController(const std::shared_ptr<GVDocument> &document);
    ~GVDataMergeController() override;

    // Installs the document's controller maker and the menu hook `hasDataToMerge`.
    static void registerWithDocument();

    // ---- The CSV file ----
    QByteArray dataMergeURLData() const override { return dataMergeURLData_; }
    void setDataMergeURLData(const QByteArray &data) override;
    bool hasMergableData() const override { return !dataMergeURLData_.isEmpty(); }
    QByteArray dataMergeURLDataForDocumentAtPath(const QString &documentPath) override;
    // The reference of a CSV file for a document at `documentPath` (empty for an unsaved document): a
    // path relative to the document's folder when the file lies inside it, else the absolute path.
    static QByteArray bookmarkDataForURL(const QUrl &url, const QString &documentPath);
    // The CSV file, resolved against the document's folder; empty when it cannot be resolved.
    QUrl resolvedDataMergeURL() const;

    std::shared_ptr<GVDocument> document() const { return document_.lock(); }
    std::shared_ptr<KLCSVReader> reader() const { return reader_; }
    void setReader(const std::shared_ptr<KLCSVReader> &reader) { reader_ = reader; }
    qint64 currentRowIndex() const { return currentRowIndex_; }
    void setCurrentRowIndex(qint64 index) { currentRowIndex_ = index; }

    // Reads and previews row 0 when no reader exists yet.
    void loadDataMergeData();
    // Reads the file again into a new reader; an unresolvable file keeps the old reader (logged).
    void reloadDataMergeData();
    void reloadAndPreviewDataMerge();

    // ---- Rows ----
    std::optional<QStringList> headers() const;
    quint64 countOfRows() const;
    std::optional<QStringList> rowAtIndex(qint64 index) const;
    std::optional<QMap<QString, QString>> rowDictionaryAtIndex(qint64 index) const;
    // Applies the row to the document; nothing for an index out of range.
    void previewRow(qint64 index);
    // The output base name before it is made safe: "#Filename" without enclosing quotes, or
    // "<document>-DataMerge-<row>".
    QString filenameForRow(qint64 index) const;
    void pageNext();
    void pagePrevious();
    void pageEnd();
    void pageStart();

    // ---- Images outside the CSV file's folder ----
    // The image paths of the file's rows that lie outside the CSV file's folder (links followed).
    QStringList outsideImagePaths() const;
    bool allowsOutsideImages() const { return outsideImagesAllowedFor_ == resolvedDataMergeURL(); }

    // ---- Export ----
    struct ExportSummary {
        QStringList writtenFiles;
        // "row N: name → new name" for every name that was changed to stay unique or safe.
        QStringList renamedRows;
        // Rows skipped for their field count (row indexes from 0).
        QList<qint64> skippedRows;
        QStringList errors;
        bool cancelled = false;
        bool started = false;
    };
    using ExportCompletion = std::function<void(const ExportSummary &)>;
    // Writes every row into the folder with the encoder options (their "uti" chooses the type). The rows
    // are previewed and flattened on the main thread, encoded and written on the pool; the completion
    // runs on the main thread at the end (also when nothing was exported).
    void batchExport(const QUrl &folder, const QVariantMap &options, ExportCompletion completion = {});
    // The options of the last export started (tests).
    QVariantMap lastExportOptions() const { return lastExportOptions_; }
    bool isExporting() const { return exporting_; }
    // Cancels a running export before its next row (the progress sheet's button does the same).
    void cancelExport();
    // Called on the main thread after each row of an export was previewed (tests).
    std::function<void(qint64 row)> exportRowHook;

private:
    void applyImage(const QString &column, const QString &value);
    QString imagePathForValue(const QString &value) const;
    bool isInsideCSVFolder(const QString &path) const;
    void askAboutOutsideImages();
    void finishExport(const std::shared_ptr<ExportSummary> &summary, qint64 rememberedRow,
                      const ExportCompletion &completion);

    std::weak_ptr<GVDocument> document_;
    QByteArray dataMergeURLData_;
    // The CSV file as last resolved, so that a save elsewhere can make its reference anew.
    QString lastResolvedPath_;
    std::shared_ptr<KLCSVReader> reader_;
    qint64 currentRowIndex_ = 0;
    QUrl outsideImagesAllowedFor_;
    QUrl askedAboutOutsideImagesFor_;
    bool exporting_ = false;
    QVariantMap lastExportOptions_;
    std::shared_ptr<GVProgressWindowController> progress_;
};
