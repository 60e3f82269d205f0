#pragma once

#include "cg/ColorSpace.h"
#include "cg/Image.h"
#include "ns/Document.h"

#include <QByteArray>
#include <QRectF>
#include <QStringList>
#include <memory>

class GVCanvasInterface;
class GVGroupLayer;

// The image document as the layers see it. The document subsystem sits above the layers, so the
// layers declare what they need of their document here and GVDocument implements it. Derived from
// ns::Document, so that a document has one address whichever of its classes it is seen through
// (notifications name it by that address). Documents are always owned by a std::shared_ptr.
class GVDocumentInterface : public ns::Document, public std::enable_shared_from_this<GVDocumentInterface> {
public:
    // The root of the layer tree.
    virtual std::shared_ptr<GVGroupLayer> baseGroup() const = 0;
    // The rectangle at the origin with the canvas size, in canvas pixels.
    virtual QRectF canvasBounds() const = 0;
    // Names the undo step being recorded; the name is applied when the undo group closes, so the last
    // name given wins.
    virtual void setUndoActionName(const QString &name) = 0;
    // The persistent identifiers of the selected layers.
    virtual QStringList selectedLayerIDs() const = 0;
    // Every layer stores its own rendered composite in the native file.
    virtual bool saveLayerCompositeImage() const = 0;
    // The image encoded for the native file's composite attributes; empty when it cannot be encoded.
    virtual QByteArray saveableDataForImageComposite(const cg::ImageRef &image) = 0;
    // Identifiers of layers whose rows the next native save deletes.
    virtual QStringList &layersToDeleteOnDatabaseSave() = 0;
    // The canvas showing the document; none without a window.
    virtual std::shared_ptr<GVCanvasInterface> canvas() const = 0;
    // The document's working colour space, into which colours read from files are converted; none
    // for a document without one.
    virtual cg::ColorSpaceRef colorSpace() const { return nullptr; }
};
