#pragma once

#include "ml/KLAssetStore.h"
#include "ns/Error.h"

#include <QString>
#include <functional>
#include <memory>

class GVDocument;

// The one place that knows the downloadable assets: three image models (subject segmentation,
// four-times super resolution, inpainting) and the AVIF encoder tool. It answers whether each is
// present and where, and downloads a model on the user's request: a confirmation, a progress sheet on
// the document, the download through the asset store and the conversion into the form the model
// runtime loads.
//
// What this system supplies: the download location is the setting "assetDownloadBaseURL" (an HTTPS
// address; none is built in) and each archive's SHA-256 the setting "assetDownloadChecksums" (asset
// path → hex); an archive without a checksum is not downloaded. No model runtime ships here, so no
// model compiler is installed and every model download is refused with an alert; a runtime installs
// its compiler with setModelCompiler. Programs are never downloaded: the AVIF encoder is the system's
// own (avifenc), so downloadAVIFToolForDocument only tells so. Main thread.
class GVAssetDownloadUtils {
public:
    static GVAssetDownloadUtils &sharedAssetHelper();

    // The assets: path below the download location, file in the archive, compiled model folder.
    static const QString GVAssetSegmentModelV1URL, GVAssetSegmentModelV1LocalName,
        GVAssetSegmentModelV1LocalCompiledName;
    static const QString GVAssetSuperResolutionV1URL, GVAssetSuperResolutionLocalName,
        GVAssetSuperResolutionLocalCompiledName;
    static const QString GVAssetLaMaModelV1URL, GVAssetLaMaModelV1LocalName,
        GVAssetLaMaModelV1LocalCompiledName;
    static const QString GVAssetAVIFEncoderV1URL, GVAssetAVIFEncoderLocalName;

    // The asset's full URL (the download location + path); invalid unless the location is HTTPS (or
    // plain HTTP on this machine's loopback address, for a local mirror).
    static QUrl urlForAsset(const QString &path);

    bool hasCompiledModel(const QString &path, const QString &compiledName) const;
    bool hasImageSegmentModel() const;
    bool hasSuperResModel() const;
    bool hasLaMaModel() const;
    // The compiled model folder, or empty while the asset is absent.
    QString imageSegmentModelURL() const;
    QString superResModelURL() const;
    QString laMaModelURL() const;
    bool hasAVIFTool() const;
    QString avifToolURL() const;

    // Converts a downloaded model file into a compiled folder at `destination`; false with the error.
    using ModelCompiler =
        std::function<bool(const QString &modelPath, const QString &destination, ns::Error *error)>;
    void setModelCompiler(ModelCompiler compiler) { compiler_ = std::move(compiler); }
    bool canRunModels() const { return bool(compiler_); }

    void downloadSegmentModelForDocument(GVDocument &document);
    void downloadSuperResolutionModelForDocument(GVDocument &document);
    void downloadLaMaModelForDocument(GVDocument &document);
    void downloadAVIFToolForDocument(GVDocument &document);
    void downloadModel(const QString &path, GVDocument &document);
    // The model file compiled next to itself (extension "mlmodelc"); the completion runs on the main
    // thread with the compiled folder or the error.
    void
    compileModelAtURL(const QString &modelPath,
                      const std::function<void(const QString &compiled, const ns::Error &error)> &completion);

    // "Downloading Model (47 of 95 MB)": the label with the bytes in whole megabytes.
    static QString progressLabel(const QString &label, qint64 written, qint64 total);

    std::shared_ptr<KLAssetStore> assetStore() const { return assetStore_; }
    void setAssetStore(std::shared_ptr<KLAssetStore> store) { assetStore_ = std::move(store); }
    // The download in progress, or none: the guard that allows one download at a time.
    std::shared_ptr<KLAssetDownloadHandle> segmentDownloadHandle() const { return segmentDownloadHandle_; }

private:
    GVAssetDownloadUtils();
    std::shared_ptr<KLAssetStore> assetStore_;
    std::shared_ptr<KLAssetDownloadHandle> segmentDownloadHandle_;
    ModelCompiler compiler_;
};
