#pragma once

#include "cg/Image.h"

#include <QByteArray>
#include <QPointF>
#include <QString>
#include <QVariantMap>
#include <cstddef>
#include <functional>
#include <limits>
#include <memory>

class GVDocumentInterface;
class GVLayer;
namespace ns {
class Pasteboard;
}

// The index meaning "no index given": insertion goes just above the document's current layer.
constexpr size_t GVNotFoundIndex = std::numeric_limits<size_t>::max();

// What inserting outside content into a group needs of the subsystems above the layers: finding live
// layers across the open documents, decoding files and pasteboard data, opening native files without
// showing them, and the window's selection of a new layer. The document subsystem installs them at
// start-up (GVInstallClipboardServices); until then each missing service answers none, and insertion
// behaves as if the content could not be read. Used on the main thread.
struct GVLayerInsertionServices {
    // The layer with the session identifier in any open document, in window order; none when gone.
    std::function<std::shared_ptr<GVLayer>(const QString &sessionId)> layerForSessionId;
    // The image of a file (a native file gives its stored composite); none when it cannot be read.
    std::function<cg::ImageRef(const QString &path)> imageFromFilePath;
    // Data of a type decoded with its EXIF orientation applied, its image properties kept.
    std::function<cg::ImageRef(const QByteArray &data, const QString &typeHint, QVariantMap *properties)>
        imageFromDataRotating;
    // Data of any image type.
    std::function<cg::ImageRef(const QByteArray &data)> imageFromData;
    // The first page of PDF data at 72 dots per inch, on white or on transparency.
    std::function<cg::ImageRef(const QByteArray &data, bool whiteBackground)> imageFromPDFData;
    // The whole pasteboard taken as one image (the last resort of a paste).
    std::function<cg::ImageRef(const ns::Pasteboard &pasteboard)> imageFromPasteboard;
    // A native document opened from a file without a window; none when it cannot be opened. The
    // caller closes it with closeHiddenDocument.
    std::function<std::shared_ptr<GVDocumentInterface>(const QString &path)> openHiddenNativeDocument;
    std::function<void(const std::shared_ptr<GVDocumentInterface> &document)> closeHiddenDocument;
    // The palette controller selects the new layer alone.
    std::function<void(const std::shared_ptr<GVLayer> &layer)> selectLayer;
    // The reader of pasted shape graphics (the shape layer's registration installs it): a new shape
    // layer holding them, not yet in any group, or none when nothing could be read. Without a reader
    // the paste logs that the type is not supported yet.
    std::function<std::shared_ptr<GVLayer>(GVDocumentInterface &document, const ns::Pasteboard &pasteboard)>
        shapeGraphicsReader;
};

const GVLayerInsertionServices &GVLayerInsertion();

// Dropping an SVG file onto a group makes a shape layer of its graphics (the SVG import folder installs
// the reader): the layer, not yet in any group, or none when the data is no SVG. Without a reader the
// file is logged as not supported yet and skipped.
using GVSVGFileLayerReader = std::function<std::shared_ptr<GVLayer>(
    GVDocumentInterface &document, const QByteArray &data, const QString &path)>;
void GVSetSVGFileLayerReader(GVSVGFileLayerReader reader);
const GVSVGFileLayerReader &GVInstalledSVGFileLayerReader();
void GVSetLayerInsertionServices(GVLayerInsertionServices services);

// The icon a file would show in a file manager, as an image at the largest size the icon theme has:
// for a ".desktop" application entry its "Icon", for any other file the icon of its MIME type. None
// when the theme has no such icon.
cg::ImageRef GVCreateIconImageForFile(const QString &path);
