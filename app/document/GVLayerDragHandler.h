#pragma once

#include "document/GVNativeFormat.h"

#include <QByteArray>
#include <QImage>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <memory>
#include <mutex>

class GVLayer;
class QMimeData;
class QTemporaryDir;
class QWidget;
namespace ns {
class Error;
}

// Pasteboard types of a dragged layer.
extern const QString GVLayerDragDeltaPasteboardTypeUTI; // "com.kestrelloom.orvia.bitmaplayer.dragcanvasdelta"

// A file name for a layer's picture: the name made a single file name (path separators and parent
// references removed, empty → "Background") with the extension, unique in the folder (" 2", " 3", ...
// before the extension when the name is taken).
QString GVLayerDragFileName(const QString &layerName, const QString &extension, const QString &folder);

// A drag of a layer out of the canvas. The drag carries the layer's PNG data, its session identifier
// (not while the canvas has a selection, so a drop does not copy the whole layer), for a bitmap layer
// the pointer's offset from the layer's origin, and a file URL naming a PNG of the layer written at the
// start of the drag into a private temporary folder (mode 0700), which file managers copy. The
// canvas starts the QDrag with startDragWithLayer; the handler lives until the drag ends. Main thread.
class GVLayerDragHandler {
public:
    GVLayerDragHandler();
    ~GVLayerDragHandler();

    // Prepares the drag pasteboard for the layer grabbed at the canvas point and runs the drag from
    // the canvas view (QDrag::exec); returns when the drag has ended.
    static void startDragWithLayer(const std::shared_ptr<GVLayer> &layer, QWidget *canvas,
                                   QPointF canvasPoint);
    // Fills the drag pasteboard and makes the drag image; false when the layer is gone.
    bool runWithLayer(const std::shared_ptr<GVLayer> &layer, QPointF canvasPoint);
    // The data of one type of the drag; empty for an unknown type or a layer that is gone (logged).
    QByteArray provideDataForType(const QString &type);
    // The drag ended: the drag pasteboard is emptied and the temporary file removed.
    void draggingSessionEnded();

    std::shared_ptr<GVLayer> layer() const { return layer_.lock(); }
    // For a bitmap layer the grab point minus the layer's origin (canvas coordinates); (0, 0) otherwise.
    QPointF bitmapCanvasDelta() const;
    // The types the drag offers, in order.
    const QStringList &types() const { return types_; }
    // The drag image (layer at 0.6 opacity, scaled by the zoom up to 2) and the canvas point where its
    // bottom-left corner sits.
    const QImage &dragImage() const { return dragImage_; }
    double dragImageScale() const { return dragImageScale_; }
    QPointF dragOrigin() const { return dragOrigin_; }
    // The PNG written for file managers; empty when it could not be written.
    const QString &promisedFilePath() const { return promisedFilePath_; }

private:
    void writePromisedFile();

    std::weak_ptr<GVLayer> layer_;
    mutable std::mutex deltaMutex_;
    QPointF bitmapCanvasDelta_;
    QStringList types_;
    QImage dragImage_;
    double dragImageScale_ = 1;
    QPointF dragOrigin_;
    std::unique_ptr<QTemporaryDir> folder_;
    QString promisedFilePath_;
};

// The pasteboard writer of a layers-list row dragged out: the layer's session identifier and name,
// and a PNG of the layer (with its filters) written at the document's resolution, rounded up, in both
// directions. Main thread.
class GVLayerPromiseProvider {
public:
    static std::shared_ptr<GVLayerPromiseProvider> providerWithLayer(const std::shared_ptr<GVLayer> &layer);
    ~GVLayerPromiseProvider();

    std::shared_ptr<GVLayer> layer() const { return layer_.lock(); }
    // "<name>.png" ("Background.png" for an unnamed layer), a single file name.
    QString fileNameForType(const QString &type) const;
    // Writes the PNG to the file URL; when a file of that name exists a unique name beside it is used.
    // False, with the reason, when the layer is gone or the file cannot be written. The path written
    // goes to writtenPath.
    bool writePromiseToURL(const QUrl &url, QString *writtenPath = nullptr, ns::Error *error = nullptr);
    // The session identifier, the name, or none for another type.
    QVariant pasteboardPropertyListForType(const QString &type) const;
    QStringList writableTypesForPasteboard() const;
    // The drag data of the row: image/png, the identifier, the name, and a file URL naming the PNG
    // written into a private temporary folder. The caller (the QDrag) takes the data.
    QMimeData *newMimeData();

private:
    std::weak_ptr<GVLayer> layer_;
    std::unique_ptr<QTemporaryDir> folder_;
};
