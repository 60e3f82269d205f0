#pragma once

#include "cg/Image.h"
#include "ns/Error.h"

#include <QByteArray>
#include <QString>
#include <QVariantMap>
#include <functional>

class GVDocumentInterface;

// What the layers' file export needs of the document subsystem, which sits above them: the image
// encoder of the application (with its outside WebP and JPEG XL encoders) and the writer of a
// one-layer native file. The document installs them at start-up with one registration call (the
// program and the tests make it); until then images are encoded by io:: directly and the native type
// cannot be written. Used on the main thread.
struct GVLayerFileServices {
    // Encoded data of the image in the type with the image properties; empty (and logged) on failure.
    std::function<QByteArray(const cg::ImageRef &image, const QString &type, const QVariantMap &properties)>
        encodeImage;
    // Writes the image as a file of the type; false (logged) on failure.
    std::function<bool(const cg::ImageRef &image, const QString &path, const QString &type,
                       const QVariantMap &properties)>
        writeImage;
    // Writes the image as a native document of one layer with the document's size, resolution and
    // colour space; false on failure.
    std::function<bool(const cg::ImageRef &image, const QString &path, GVDocumentInterface *document)>
        writeNativeFile;
};

void GVInstallLayerFileServices(GVLayerFileServices services);
// The installed services, each falling back to io:: (or to failure for the native file) when empty.
const GVLayerFileServices &GVInstalledLayerFileServices();

// Writes the bytes to the path atomically (a temporary file renamed over it); false with an error of
// the file-writing kind when that fails, leaving any earlier file as it was.
bool GVWriteDataAtomically(const QByteArray &data, const QString &path, ns::Error *error = nullptr);

// A name of the user's (a layer name, a smart-export name) as one file name inside a folder: path
// separators become "-", a name of only dots and an empty name become "_", leading dots are dropped,
// so that the file never lies outside the folder whatever the name holds.
QString GVSafeFileName(const QString &name);
