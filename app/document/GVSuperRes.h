#pragma once

#include "ci/CIImage.h"

#include <QMap>
#include <QString>
#include <QVariantMap>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

class GVDocument;

// The machine-learning upscaler the document's super-resolution job drives: it scales one image by
// `scale` tile by tile, calling the progress handler once per tile, and answers none once cancelled.
// The job keeps each layer's result in userInfo under the layer's identifier, where the layers find it
// while they scale with algorithm 5. scaleImage runs on the job's working thread.
//
// No model ships here: the super-resolution subsystem installs its model (installModel) with the
// maker of its resizer, the tile count of a document and the download. Until then super resolution
// is unavailable, and the image-size sheet's choice of it falls back to Lanczos.
class GVSuperRes {
public:
    virtual ~GVSuperRes() = default;

    double scale() const { return scale_; }
    void setScale(double scale) { scale_ = scale; }
    const QVariantMap &contextOptions() const { return contextOptions_; }
    void setContextOptions(const QVariantMap &options) { contextOptions_ = options; }
    // Called once per tile, from the working thread.
    using ProgressHandler = std::function<void()>;
    void setProgressHandler(ProgressHandler handler) { progressHandler_ = std::move(handler); }
    void setCancel(bool flag) { cancel_ = flag; }
    bool cancel() const { return cancel_; }

    // The image scaled by `scale` at the origin (alpha too when asked); none when cancelled or failed.
    virtual ci::CIImagePtr scaleImage(const ci::CIImagePtr &image, bool shouldScaleAlpha) = 0;

    // The prepared images by layer identifier (any thread).
    void setUserInfoImage(const QString &layerId, const ci::CIImagePtr &image);
    ci::CIImagePtr userInfoImage(const QString &layerId) const;

    // ---- The installed model ----
    struct Model {
        std::function<std::shared_ptr<GVSuperRes>()> make;
        // The machine can run the model at all.
        std::function<bool()> isAvailable;
        // The model's files are on disk.
        std::function<bool()> hasModel;
        // Offers and runs the download, with its own sheet.
        std::function<void(GVDocument &document)> download;
        // The number of model tiles over every bitmap and mask layer of the document.
        std::function<qint64(GVDocument &document)> totalScaleSteps;
    };
    static void installModel(Model model);
    static std::shared_ptr<GVSuperRes> create();
    static bool superResIsAvaialble();
    static bool hasSuperResModel();
    static void downloadSuperResolutionModelForDocument(GVDocument &document);
    static qint64 totalScaleStepsInDocument(GVDocument &document);

protected:
    void reportProgress() {
        if (progressHandler_) progressHandler_();
    }

private:
    double scale_ = 1;
    QVariantMap contextOptions_;
    ProgressHandler progressHandler_;
    std::atomic<bool> cancel_{false};
    mutable std::mutex mutex_;
    QMap<QString, ci::CIImagePtr> userInfo_;
};

// Posted (on the main thread) when the super-resolution model has been downloaded.
inline const QString GVAssetDownloadUtilsModelDidDownloadNotification =
    QStringLiteral("GVAssetDownloadUtilsModelDidDownloadsNotification");
