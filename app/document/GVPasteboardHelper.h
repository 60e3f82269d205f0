#pragma once

#include "cg/Image.h"

#include <QString>
#include <QUrl>
#include <functional>
#include <memory>

class GVDocument;
namespace ns {
class Pasteboard;
}

// Pasteboard types of layer copies.
extern const QString GVLayerSessionMultipleIdsPasteboardTypeUTI; // "com.kestrelloom.orvia.sessionids"

// Writes a document's selected layers or its merged picture to a pasteboard, and makes a new document
// from what the general pasteboard holds. One helper is made per command. Main thread only (the
// download of a clipboard URL runs in the background and reports back on the main thread).
class GVPasteboardHelper {
public:
    static std::shared_ptr<GVPasteboardHelper>
    pasteboardHelperForDocument(const std::shared_ptr<GVDocument> &doc);

    std::shared_ptr<GVDocument> doc() const { return doc_; }
    void setDoc(const std::shared_ptr<GVDocument> &doc) { doc_ = doc; }

    // One selected layer writes itself to the given pasteboard (a private pasteboard stays private);
    // several are merged into one TIFF image with, when all are shape layers, their identifiers.
    void copyToPasteboard(ns::Pasteboard &pasteboard);
    // The merged visible picture (of the selection, else of the crop frame, else of the canvas) as PNG
    // and TIFF with the document's metadata. False when no picture can be made.
    bool copyMergedToPasteboard(ns::Pasteboard &pasteboard);

    // A new document from the general pasteboard, shown in its window: copies of live layers, an
    // image, or, for clipboard text naming an https address, after the user agreed, the image
    // downloaded from it (the document then arrives later through the URL document handler). None when
    // nothing usable is there (a beep).
    static std::shared_ptr<GVDocument> makeNewDocumentFromClipboard();
    // Whether the general pasteboard holds something that makes an image: copied shape graphics or
    // layers, TIFF or PDF data (what this program's own copies write), or an image of another program.
    static bool canMakeNewDocumentFromClipboard();
    // A new document of the copied shape graphics: one shape layer holding them where they were, the
    // canvas trimmed and grown to them; no undo steps. None without the shape layer's registration.
    static std::shared_ptr<GVDocument> makeNewDocumentFromShapeGraphics(ns::Pasteboard &pasteboard);

    // Asked before a clipboard address is fetched; answers whether to fetch. Without one installed the
    // address is not fetched. The window subsystem installs a question whose default is Cancel.
    using URLFetchConfirmation = std::function<bool(const QUrl &url)>;
    static void setURLFetchConfirmation(URLFetchConfirmation confirmation);
    // Receives the document made from a downloaded image (the application shows it); none on failure
    // (the user has been told "Could not open URL").
    using URLDocumentHandler = std::function<void(const std::shared_ptr<GVDocument> &document)>;
    static void setURLDocumentHandler(URLDocumentHandler handler);
    // The sound when the clipboard holds nothing a document can be made of; the system's beep when none
    // is installed.
    static void setBeep(std::function<void()> beep);
    // Downloads wait at most this long and take at most this many bytes.
    static constexpr int URLFetchTimeoutMilliseconds = 30000;
    static constexpr qint64 URLFetchMaximumBytes = qint64(512) << 20;

private:
    std::shared_ptr<GVDocument> doc_;
};

// Installs the services through which the layers reach the open documents, the decoders and the
// native files (GVLayerInsertionServices, the image helpers' layer and native-file readers). Called at
// start-up; tests call it too.
void GVInstallClipboardServices();
