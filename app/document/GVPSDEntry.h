#pragma once

#include "cg/Image.h"
#include "layers/GVPSDLayerRecord.h"
#include "ns/Error.h"

#include <QByteArray>
#include <functional>
#include <memory>

// The document's entry to the PSD reader and writer. The PSD library sits above the document and
// installs the entry with one registration call at start-up (the program and the tests make it);
// until then PSD files open flat through the image decoders and cannot be written.
struct GVPSDEntry {
    // The document read from the file's bytes, or none with the error.
    std::function<std::shared_ptr<GVPSDDocumentRecord>(const QByteArray &data, ns::Error *error)> read;
    // Only the merged composite of the file's bytes, for opening it flat.
    std::function<cg::ImageRef(const QByteArray &data, ns::Error *error)> readComposite;
    // A new, empty document to populate and write.
    std::function<std::shared_ptr<GVPSDDocumentRecord>()> create;
    // Writes the document's file at the path atomically; false and the error when it fails.
    std::function<bool(GVPSDDocumentRecord &psd, const QString &path, ns::Error *error)> write;
};

void GVInstallPSDEntry(GVPSDEntry entry);
// The installed entry; its functions are empty when none is installed.
const GVPSDEntry &GVInstalledPSDEntry();
