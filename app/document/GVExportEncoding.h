#pragma once

#include "cg/BitmapContext.h"
#include "ns/Error.h"

#include <QByteArray>
#include <QVariantMap>
#include <functional>
#include <memory>

class GVDocument;

// The image encoder of the document's export (writeToURL with encoder options). The encoder lives
// above the document and installs its factory at start-up with one registration call (the program
// and the tests make it); without one the export encodes through io:: with the lossy quality alone.
//
// One encoding serves one export: made on the main thread with the options whole, the document's
// export properties (metadata and resolution) and the document as the data provider of the layered,
// animated, multi-page, PDF and SVG types; encode() runs on a background thread with the flattened
// picture, cancel() may come from any thread.
class GVExportEncoding {
public:
    virtual ~GVExportEncoding() = default;
    // The file's bytes; empty data and the error (the encoder's message) on failure.
    virtual QByteArray encode(const cg::BitmapContextRef &flattened, ns::Error *error) = 0;
    virtual void cancel() = 0;
};

using GVExportEncoderFactory = std::function<std::shared_ptr<GVExportEncoding>(
    const std::shared_ptr<GVDocument> &document, const QVariantMap &options, const QVariantMap &properties)>;

void GVSetExportEncoderFactory(GVExportEncoderFactory factory);
// The installed factory, or an empty function.
GVExportEncoderFactory GVInstalledExportEncoderFactory();
