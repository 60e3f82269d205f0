#pragma once

#include "cg/Image.h"
#include "ns/Error.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>

// Turns SVG data into a bitmap inside the program, with librsvg. No script runs and nothing outside
// the data is loaded: only "data:" references resolve, never files or network addresses. One
// renderer object serves one rendering; it keeps itself alive until it has finished.
//
// The size is the one the SVG takes on its own: its width and height in absolute units; with only
// one of them, the other from the view box's aspect ratio; with neither, 300 wide and the view box's
// aspect ratio, or 300 × 150 without a view box. The bitmap measures ceil(scale × size) on each side
// (at least 1), 8-bit premultiplied sRGB over transparency.
class KLSVGWebKitRender : public std::enable_shared_from_this<KLSVGWebKitRender> {
public:
    using Completion = std::function<void(const cg::ImageRef &image, const ns::Error &error)>;

    static const QString ErrorDomain; // "KLSVGWebKitRender"
    enum ErrorCode : long long {
        NotUTF8 = 1,
        NoDimensionsScript = 2,
        NoDimensions = 3,
        SnapshotFailed = 4,
        OnMainThread = 5,
        InvalidScale = 6,
        NoBitmap = 7,
        TookTooLong = 8,
    };
    static ns::Error error(ErrorCode code);

    // The same as the scaled form with scale 1.
    static void renderSVGData(const QByteArray &data, Completion completion);
    // Starts a rendering and returns at once. The completion runs once on the main thread with an
    // image or an error, except for data that is not UTF-8 (code 1), reported at once on the caller's
    // thread. A rendering that has not finished after timeLimit() ends with code 8; its late result
    // is dropped.
    static void renderSVGData(const QByteArray &data, double scale, Completion completion);
    // Renders at scale 1 and blocks until the result is there. Not on the main thread (code 5 at
    // once), which has to be free to deliver the result.
    static cg::ImageRef renderSVGDataSynchronously(const QByteArray &data, ns::Error *error);

    // The rasterising itself, on the calling thread: the data must be UTF-8 text (not checked here).
    static cg::ImageRef rasterize(const QByteArray &data, double scale, ns::Error *error);

    // Seconds a rendering may take before it ends with code 8 (30; tests shorten it).
    static double timeLimit();
    static void setTimeLimit(double seconds);

    // The largest bitmap side and area (pixels) a rendering may make.
    static constexpr long long MaximumSide = 32767;
    static constexpr long long MaximumArea = 104857600;

    // Every path of a rendering ends here, once, on the main thread: calls the completion and lets
    // go of the renderer. A second call does nothing.
    void finishWithImage(const cg::ImageRef &image, const ns::Error &error);

private:
    KLSVGWebKitRender(double scale, Completion completion);

    Completion completionHandler_;
    double scale_ = 1;
    bool finished_ = false;
    std::shared_ptr<KLSVGWebKitRender> self_;
};
