#pragma once

#include "cg/Context.h"
#include "ns/Error.h"

#include <QSizeF>
#include <QUrl>
#include <functional>
#include <optional>

// A request for a thumbnail: the file, the largest size (points) and the pixels per point.
struct OVThumbnailRequest {
    QUrl fileURL;
    QSizeF maximumSize;
    double scale = 1;
};

// A thumbnail: the size it fills (points) and the task that draws it into a context of that size
// times the scale, run once.
struct OVThumbnailReply {
    QSizeF contextSize;
    std::function<bool(cg::Context &context, double scale)> drawingBlock;
};

// Thumbnails of native files for the desktop's file browsers (the program orvia-thumbnailer): the
// stored thumbnail, else the stored composite, fitted into the largest size and never enlarged.
class OVThumbnailProvider {
public:
    static const QString ErrorDomain;
    enum ErrorCode { NoPictureError = 1 };

    // Calls the handler exactly once, before returning: with a reply, or with no reply and an error.
    using CompletionHandler =
        std::function<void(std::optional<OVThumbnailReply> reply, const ns::Error &error)>;
    void provideThumbnailForFileRequest(const OVThumbnailRequest &request, const CompletionHandler &handler);

    // The size of a picture of `pixels` fitted into `maximum`: its own when it fits, else scaled by
    // the smaller of the two ratios, each side rounded down and at least 1.
    static QSizeF fittedSize(QSizeF pixels, QSizeF maximum);
};
