/*
 * Connects KLImageEncoder to the hooks that the document and layer code offer. A document export
 * gets an object holding one encoder and a data provider; the encoder can ask that provider for
 * bytes which the document has to make itself, and a cancel goes to the same encoder that is doing
 * the work. Layer exports take a shorter road: one function builds a fresh encoder per call, and
 * the file-writing hook passes its bytes on to an atomic write. An empty byte array means failure
 * on both roads.
 */
#include "encoder/KLImageEncoderRegistration.h"

#include "document/GVDocument.h"
#include "document/GVExportEncoding.h"
#include "document/GVImageHelpers.h"
#include "encoder/KLImageEncoder.h"
#include "foundation/GVLog.h"
#include "io/ImageProperties.h"
#include "layers/GVLayerFileServices.h"
#include "ns/Dispatch.h"

namespace {

// The document as the encoder's data provider. The document's layers belong to the main thread, so
// its data is always made there; the encoding thread waits for it.
class DocumentDataProvider : public KLImageEncodingDataProvider {
public:
    // Held weakly, so a provider still in use by an encoder does not keep a closed document alive.
    explicit DocumentDataProvider(std::weak_ptr<GVDocument> document) : document_(std::move(document)) {}
    QByteArray dataForImageEncoder(KLImageEncoder &encoder) override {
        const QString type = encoder.uti();
        const QVariantMap options = encoder.options();
        QByteArray data;
        // The call blocks until the main thread has run the block, which is why the locals can be
        // captured by reference. If the document is already gone, data stays empty.
        ns::dispatchSyncMain([&] {
            if (const auto document = document_.lock()) data = document->dataForImageEncoder(type, options);
        });
        return data;
    }

private:
    std::weak_ptr<GVDocument> document_;
};

class DocumentExportEncoding : public GVExportEncoding {
public:
    DocumentExportEncoding(const std::shared_ptr<GVDocument> &document, const QVariantMap &options,
                           const QVariantMap &properties)
        : provider_(std::make_shared<DocumentDataProvider>(document)),
          encoder_(std::make_shared<KLImageEncoder>()) {
        encoder_->setOptions(options);
        encoder_->setProperties(properties);
        encoder_->setEncodingDataProvider(provider_);
        // Without a document the encoder keeps its own context properties, and the provider can
        // only return empty data.
        if (document) encoder_->setCIContextProperties(document->contextOptions());
    }
    QByteArray encode(const cg::BitmapContextRef &flattened, ns::Error *error) override {
        QByteArray data = encoder_->encodeContext(flattened);
        // The caller may pass no error pointer; the empty result alone then tells of the failure.
        if (data.isEmpty() && error) *error = encoder_->lastEncodingError();
        return data;
    }
    void cancel() override { encoder_->setCancelEncoding(true); }

private:
    std::shared_ptr<DocumentDataProvider> provider_;
    std::shared_ptr<KLImageEncoder> encoder_;
};

QByteArray encodeForLayers(const cg::ImageRef &image, const QString &type, const QVariantMap &properties) {
    // A missing image returns before the log line below, so only a real encoding failure is
    // logged.
    if (!image) return QByteArray();
    const auto encoder = KLImageEncoder::encoderWithUTI(type);
    encoder->setProperties(properties);
    // The caller's lossy quality is the quality of the file.
    if (properties.contains(io::kDestinationLossyCompressionQuality))
        encoder->setValueForEncodingOption(properties.value(io::kDestinationLossyCompressionQuality),
                                           KLImageEncodeCompressionQuality);
    if (properties.value(io::kDestinationLossless).toBool())
        encoder->setValueForEncodingOption(true, KLImageEncodeLosslessEncoding);
    const QByteArray data = encoder->encodeImage(image);
    if (data.isEmpty()) GVLog(QStringLiteral("Could not encode the image as %1").arg(type));
    return data;
}

} // namespace

void KLImageEncoderRegister() {
    GVSetExportEncoderFactory([](const std::shared_ptr<GVDocument> &document, const QVariantMap &options,
                                 const QVariantMap &properties) -> std::shared_ptr<GVExportEncoding> {
        return std::make_shared<DocumentExportEncoding>(document, options, properties);
    });

    // Works on a copy of the installed set and replaces two entries, so other services installed
    // earlier survive the reinstall.
    GVLayerFileServices services = GVInstalledLayerFileServices();
    services.encodeImage = encodeForLayers;
    services.writeImage = [](const cg::ImageRef &image, const QString &path, const QString &type,
                             const QVariantMap &properties) {
        const QByteArray data = encodeForLayers(image, type, properties);
        // Nothing is written for an empty result, so a file already at the path stays untouched.
        if (data.isEmpty()) return false;
        ns::Error error;
        if (GVWriteDataAtomically(data, path, &error)) return true;
        GVLog(error.description());
        return false;
    };
    GVInstallLayerFileServices(std::move(services));

    GVSetWebPDataEncoder(GVWebPDataFromImageRef);
    GVSetJPEGXLDataEncoder(GVJPEGXLDataFromImageRef);
}
