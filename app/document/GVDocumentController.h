#pragma once

#include "cg/Image.h"
#include "ci/CIImage.h"

#include <QByteArray>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class GVDocument;
namespace ns {
class Error;
}

// The application's one document controller: which document class opens a type, the open documents,
// and the single place where new untitled image documents are made from images, sizes and data.
// Main thread only.
class GVDocumentController {
public:
    static GVDocumentController &gvshared();

    // "GVMiscDocument", "GVDocument", or an empty string for a type no document class opens.
    QString documentClassForType(const QString &type) const;
    // The type of a file's contents: by extension, else what the image decoder recognises.
    QString typeForContentsOfURL(const QString &path, ns::Error *error = nullptr) const;
    // The preference "defaultType" when set, else the native type.
    QString defaultType() const;

    // New untitled documents, changed, with one layer named "Background".
    std::shared_ptr<GVDocument> makeUntitledDocumentWithCGImage(const cg::ImageRef &image);
    std::shared_ptr<GVDocument> makeUntitledDocumentWithCIImage(const ci::CIImagePtr &image);
    std::shared_ptr<GVDocument> makeUntitledDocumentWithSize(QSizeF size);
    std::shared_ptr<GVDocument> makeUntitledDocumentWithData(const QByteArray &data);
    std::shared_ptr<GVDocument> newDocumentWithCGImage(const cg::ImageRef &image);
    // A new empty untitled document of the type (sized by "directSize" or the proposed size); none
    // with the error when the type is not one of the image types.
    std::shared_ptr<GVDocument> makeUntitledDocumentOfType(const QString &type, ns::Error *error = nullptr);
    std::shared_ptr<GVDocument> newDocumentWithCIImage(const ci::CIImagePtr &image);
    std::shared_ptr<GVDocument> newDocumentWithImageData(const QByteArray &data);

    // Opens the file as an image document (the one already open for it when there is one). A file
    // of the short-lived document's types does its job there (GVMiscDocument); the answer is then
    // the image document it made, or none (with the error when the open failed).
    std::shared_ptr<GVDocument> klOpenDocAtURL(const QString &path, ns::Error *error = nullptr);
    // Opens any file the program takes: true when the open did the file's job. *opened receives the
    // image document that was opened or made, none for files that make none (a preset, a folder).
    bool openDocumentWithContentsOfURL(const QString &path, std::shared_ptr<GVDocument> *opened,
                                       ns::Error *error = nullptr);

    // ---- Open documents ----
    const std::vector<std::shared_ptr<GVDocument>> &documents() const { return documents_; }
    void addDocument(const std::shared_ptr<GVDocument> &document);
    // Removes the document; when none is left and the preference "showStartWindowWhenNoDocumentsOpen"
    // is on, the start window opens (through the hook the application installs).
    void removeDocument(const GVDocument *document);
    void setOpenWelcomeWindowHook(std::function<void()> hook) { openWelcomeWindow_ = std::move(hook); }
    std::shared_ptr<GVDocument> documentForPath(const QString &path) const;
    // Recent files, newest first; brush presets, layer styles and compositions are left out. Each
    // document opened or saved is noted; the hook the application installs keeps the list on disk
    // at once, so that a session that ends without quitting keeps it too.
    void noteNewRecentDocument(const GVDocument &document);
    void setRecentDocumentsDidChangeHook(std::function<void()> hook) {
        recentDocumentsDidChange_ = std::move(hook);
    }
    const QStringList &recentDocumentPaths() const { return recentDocumentPaths_; }
    void clearRecentDocuments() { recentDocumentPaths_.clear(); }

private:
    GVDocumentController() = default;
    std::shared_ptr<GVDocument> makeDocumentForType(const QString &type);

    std::vector<std::shared_ptr<GVDocument>> documents_;
    QStringList recentDocumentPaths_;
    std::function<void()> openWelcomeWindow_;
    std::function<void()> recentDocumentsDidChange_;
};
