#pragma once

#include "cg/Image.h"
#include "ns/Document.h"

#include <QByteArray>
#include <QColor>
#include <QString>
#include <functional>
#include <memory>

class GVDocument;

extern const QString GVZaredaPresetsDidChangeNotification;

// The short-lived document that takes every file which is not opened as an image document: brush
// presets, layer-style files, brush sets, camera RAW files, scripts, PSD, SVG, PDF and vector
// drawings, icon files, desktop application entries and folders. It never shows a window and never
// saves: opening it does the file's job (installs a preset, runs a script after asking, hands the file
// to an import window, or makes a new untitled image document of it) and a successful open closes the
// document again at the next turn of the main loop. Main thread only.
class GVMiscDocument : public ns::Document, public std::enable_shared_from_this<GVMiscDocument> {
public:
    // What the document reaches in the parts of the program above it. Each hook may be empty: a file
    // that needs a missing hook fails to open with an error saying it is not supported yet (a PDF
    // without an import window opens page 1 as a raster image instead).
    struct Services {
        // The user's brushes folder (created when missing; empty when it cannot be).
        std::function<QString()> userBrushesFolder;
        // The brush designer: adds the preset file to its list; shows itself (when it is not the key
        // window) and selects the brush of that name.
        std::function<void(const QString &path)> loadBrushAtPath;
        std::function<void(const QString &brushName)> showBrushDesignerSelectingBrush;
        // Reads every brush of an ABR brush set and hands each, in file order, to the brush designer,
        // which saves it as a preset; false with the error when the set cannot be read.
        std::function<bool(const QString &path, ns::Error *error)> loadABRBrushesAtPath;
        // Runs script text; false with the error when it cannot.
        std::function<bool(const QString &script, ns::Error *error)> runScript;
        // Opens the camera RAW import window for the file.
        std::function<void(const QString &path)> showRawImportWindow;
        // SVG import: the options sheet that builds the document from the user's choice; the direct
        // build (scale, resolution in dots per inch, background or an invalid colour for none); the
        // rasteriser, which calls back once with an image or an error.
        std::function<bool(const QByteArray &data, const QString &path, ns::Error *error)> showSVGOptions;
        std::function<std::shared_ptr<GVDocument>(const QByteArray &data, const QString &path, double scale,
                                                  double resolution, const QColor &background,
                                                  ns::Error *error)>
            makeDocumentFromSVGData;
        std::function<void(const QByteArray &data,
                           std::function<void(const cg::ImageRef &image, const ns::Error &error)> completion)>
            renderSVGData;
        // Shows an image document made after the open has returned (the rasterised SVG), as the
        // program shows the documents an open makes.
        std::function<void(const std::shared_ptr<GVDocument> &document)> showDocument;
        // The PDF import window for the data of the file.
        std::function<void(const QByteArray &data, const QString &path)> showPDFImportWindow;
    };
    static Services &services();

    static std::shared_ptr<GVMiscDocument> create();
    ~GVMiscDocument() override;

    // The user's layer-style presets file: "LayerStyles.plist" in the application-support folder.
    static QString layerStylePresetPath();

    // Never autosaves and never writes.
    bool autosavesInPlace() const override { return false; }
    bool writeToFile(const QString &path, const QString &type, SaveOperationType operation,
                     const QString &originalPath, ns::Error *error) override;

    // Folders and desktop application entries are taken here; every other file is read whole and
    // goes to readFromData.
    bool readFromFile(const QString &path, const QString &type, ns::Error *error) override;
    bool readFromFileWrapper(const QString &path, const QString &type, ns::Error *error);
    // Does the file's job by its path and type. A true result schedules the document's close.
    bool readFromData(const QByteArray &data, const QString &type, ns::Error *error);

    // New untitled image documents, shown and registered with the document controller; none (with
    // the error) when the data cannot be read.
    std::shared_ptr<GVDocument> makeUntitledBitmapDocumentFromData(const QByteArray &data,
                                                                   const QString &type, ns::Error *error);
    std::shared_ptr<GVDocument> makeUntitledPSDDocumentFromData(const QByteArray &data, const QString &type,
                                                                ns::Error *error);
    // The SVG and PDF paths may hand the data to a sheet or window instead: true when the data went
    // somewhere that makes the document.
    bool makeUntitledSVGDocumentFromData(const QByteArray &data, const QString &type, ns::Error *error);
    void makeUntitledRasteredSVGDocumentFromData(const QByteArray &data);
    bool makeUntitledPDFDocumentFromData(const QByteArray &data, const QString &type, ns::Error *error);
    // Page 1 of the PDF rasterised at the resolution (dots per inch) as a new document.
    std::shared_ptr<GVDocument> oldMakeUntitledPDFDocumentFromData(const QByteArray &data, double resolution,
                                                                   ns::Error *error);
    bool loadABRData(const QByteArray &data, ns::Error *error);

    // The image documents this open made, for callers that want them afterwards.
    std::shared_ptr<GVDocument> psdDocument() const { return psdDocument_.lock(); }
    std::shared_ptr<GVDocument> svgDocument() const { return svgDocument_.lock(); }
    std::shared_ptr<GVDocument> gvDocument() const { return gvDocument_.lock(); }
    // Whichever image document the open made (also the bitmap and icon paths); none otherwise.
    std::shared_ptr<GVDocument> openedDocument() const { return openedDocument_.lock(); }

private:
    GVMiscDocument() = default;

    bool installBrushPreset(ns::Error *error);
    bool installLayerStyle(ns::Error *error);
    bool runScriptData(const QByteArray &data, ns::Error *error);
    bool openDesktopEntry(const QString &path);
    std::shared_ptr<GVDocument> finishUntitledDocument(const std::shared_ptr<GVDocument> &document);
    void scheduleClose();

    std::weak_ptr<GVDocument> psdDocument_, svgDocument_, gvDocument_, openedDocument_;
    bool closeScheduled_ = false;
};
