#pragma once

// What the document's menu commands reach beyond the document: the editors, sheets and windows that
// other folders own (installed by them at start-up; an action whose hook is missing does nothing),
// and the state of the canvas view that validation and window restoration read and set.

#include "ci/CIImage.h"

#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class GVDocument;
class GVLayer;
namespace ns {
class Error;
}

// A file type a plug-in reads or writes: its identifier, a name for people and its file-name
// extensions, the preferred one first.
struct GVPluginFileType {
    QString type;
    QString name;
    QStringList extensions;
    // "PPMX image (*.ppmx *.ppx)", for file panels.
    QString nameFilter() const;
};

// The view of a document's canvas as its commands see it. The canvas answers it itself (a test
// canvas derives from it) or through the provider its folder installs; without either the defaults
// below apply (no accessory, scale 1, no rulers).
class GVDocumentViewState {
public:
    virtual ~GVDocumentViewState() = default;
    // A modal on-canvas operation (crop, transform, ...) is active.
    virtual bool hasActiveAccessory() const { return false; }
    virtual double zoomScale() const { return 1; }
    virtual void setZoomScale(double) {}
    // The scale at which the whole image fits the window.
    virtual double scaleToFit() const { return 1; }
    virtual bool shouldKeepScaleToFit() const { return false; }
    virtual void setShouldKeepScaleToFit(bool) {}
    virtual bool rulersVisible() const { return false; }
    virtual void setRulersVisible(bool) {}
    // The part of the canvas view the window shows (the view's coordinates).
    virtual QRectF visibleRect() const { return QRectF(); }
    virtual void centerImageInScrollView() {}
    // Starts transforming the layer on the canvas, fitted to the canvas; false when it cannot.
    virtual bool transformLayerToFitCanvas(const std::shared_ptr<GVLayer> &) { return false; }
};

struct GVDocumentActionHooks {
    // The filter editor of the palette for a new filter of the name on the current layer (or its
    // selected mask), with the filter's defaults.
    std::function<void(GVDocument &document, const QString &filterName)> showFilterEditor;
    // Asks the levels editor, when it is the palette's first filter editor, to set its levels from the
    // image; false when no levels editor is showing.
    std::function<bool(GVDocument &document, const ci::CIImagePtr &image)> setLevelsAutomatically;
    std::function<void(GVDocument &document)> showColorProfileSheet;
    std::function<void(GVDocument &document)> showFillSheet;
    std::function<void(GVDocument &document)> openNewView;
    std::function<void(GVDocument &document)> openCameraWindow;
    // Whether a video camera is available; none here, so the camera item stays disabled.
    std::function<bool()> cameraAvailable;
    // Whether the data-merge controller of the document has data to merge.
    std::function<bool(GVDocument &document)> hasDataToMerge;
    std::function<void(GVDocument &document)> dataMergeExport;
    // Whether a plug-in writer is registered for a file type.
    std::function<bool(const QString &type)> hasPluginWriterForType;
    // The file types the loaded plug-ins read (false) or write (true); none without plug-ins.
    std::function<QList<GVPluginFileType>(bool writing)> pluginFileTypes;
    // Reads the file into the document, or writes the document to the path, through the plug-in of
    // the type; asked only for a type pluginFileTypes lists. A failure always fills the error.
    std::function<bool(GVDocument &, const QString &path, const QString &type, ns::Error *)> readWithPlugin;
    std::function<bool(GVDocument &, const QString &path, const QString &type, int saveOperation,
                       ns::Error *)>
        writeWithPlugin;
    // The plug-in file types as listed by the hook (none when it is missing), and the one of them with
    // the identifier or with the file-name extension; an empty type when there is none.
    QList<GVPluginFileType> pluginTypes(bool writing) const;
    GVPluginFileType pluginType(const QString &type, bool writing) const;
    GVPluginFileType pluginTypeForExtension(const QString &extension, bool writing) const;
    // The add-layer panel: answers the chosen image files in order (empty when cancelled). The
    // default is a multi-selection file dialog on the document's window.
    std::function<QStringList(GVDocument &document)> runAddLayerPanel;
    // Makes the view state of a canvas that does not answer it itself.
    std::function<std::shared_ptr<GVDocumentViewState>(GVDocument &document)> viewStateProvider;

    static GVDocumentActionHooks &shared();
};
