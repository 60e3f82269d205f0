#pragma once

#include "DKBundleAction.h"

#include <QByteArray>
#include <QUrl>
#include <mutex>

class QLineEdit;
class QSlider;

// Exports each input image into a folder, in one of twelve formats, with an optional prefix or suffix
// added to the file names; the documents stay open unless "closeWhenFinished". Answers its input.
//
// Parameters: "formatType" (a format name; PNG when absent or unknown), "compressionQuality" (0 to
// 1; the integer 1), "renameTag" (0 none, 1 prefix, 2 suffix), "prefixPostfixValue" (with the tokens
// "$count$" and "$number$"), "closeWhenFinished", "exportURLData" (the folder: a file URL text or a
// path, as data or text, or an archived URL) and, of older workflows, "destinationPath" (a path, read when
// the action is made).
//
// The folder's bookmark data, which the editor's export resolves, is the folder's absolute path in
// UTF-8.
class DKABatchExport : public DKBundleAction {
public:
    explicit DKABatchExport(const QVariantMap &definition = {}, bool fromArchive = false);
    QString bundleName() const override { return QStringLiteral("BatchExport"); }

    QStringList runWithInput(const QStringList &input, DKActionError *error) override;

    void awakeFromBundle() override;
    void parametersUpdated() override;
    // The path control picked a folder.
    void exportURLChangedAction();
    void fileTypeChanged();
    void fileNameChangeOptionChanged();

    QByteArray exportFolderBookmarkData() const;
    void setExportFolderBookmarkData(const QByteArray &data);

    // The type identifier of a format name (PNG for an unknown one) and the script.
    static QString utiForFileType(const QString &formatType);
    static const QString ScriptSource;
    // Bookmark data of a folder's URL (empty for a URL that is not a local path), and the URL back.
    static QByteArray bookmarkDataForURL(const QUrl &url);
    static QUrl urlByResolvingBookmarkData(const QByteArray &data);
    // The URL an "exportURLData" value holds: a file URL text or an absolute path (data or text), or
    // an archived URL (old or keyed archive form); nothing for a URL that is no local file.
    static QUrl urlFromArchivedData(const QVariant &value);
    // The file name an entry is exported under (the type's extension, the prefix or suffix).
    static QString exportFileName(const QString &entry, const QString &typeIdentifier, qint64 renameTag,
                                  const QString &prefixPostfix, qint64 count, qint64 number);

    QSlider *compressionQualitySlider = nullptr;
    QLineEdit *prefixPostfixTextField = nullptr;
    // Shows and picks the folder (its text is the folder's path).
    QLineEdit *pathControl = nullptr;

protected:
    QWidget *makeView(QWidget *parent) override;

private:
    mutable std::mutex bookmarkLock_;
    QByteArray exportFolderBookmarkData_;
};
