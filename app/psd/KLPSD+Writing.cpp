// Writing of a layered RGB 8-bit PSD file: header, image resources (the colour space's profile,
// resolution, slices, group information), the layer records and channel data, and the raw composite.
// A file is written under a temporary name next to the target and renamed over it only when every
// byte was written.

#include "ci/CIContext.h"
#include "ci/CIFilter.h"
#include "ci/CIImage.h"
#include "foundation/GVLog.h"
#include "psd/KLPSD.h"
#include "psd/KLPSDLayer.h"
#include "psd/KLPSDStream.h"
#include "psd/KLPSDUtils.h"

#include <QSaveFile>
#include <QtConcurrent/QtConcurrentMap>
#include <cmath>
#include <functional>
#include <lcms2.h>

namespace {

// Appends one image resource block: signature, id, an empty name, then the data behind its length.
// The length counts the data alone, so 3 bytes of data are stored as length 3 followed by 4 bytes,
// and the next block starts at an even offset.
void putResource(QByteArray &resources, uint16_t id, const QByteArray &data) {
    auto stream = KLPSDStream::PSDStreamForWritingToMemory();
    stream->writeInt32(KLPSDFourCC("8BIM"));
    stream->writeInt16(id);
    stream->writePascalString(QString(), 2);
    stream->writeDataWithLengthHeader(data);
    if (data.size() % 2) stream->writeInt8(0);
    resources.append(stream->outputData());
}

// A display profile of the Apple RGB space (gamma 1.8), for documents without a colour space of their own.
QByteArray builtInProfile() {
    // Built once, on the first call, and shared by later ones. If the profile cannot be created,
    // the empty array is what stays cached.
    static const QByteArray profile = [] {
        const cmsCIExyY white = {0.3127, 0.3290, 1.0};
        const cmsCIExyYTRIPLE primaries = {{0.625, 0.340, 1.0}, {0.280, 0.595, 1.0}, {0.155, 0.070, 1.0}};
        cmsToneCurve *curve = cmsBuildGamma(nullptr, 1.8);
        // One curve serves all three channels. The profile keeps its own copies, which is why the
        // curve can be freed right after the call.
        cmsToneCurve *curves[3] = {curve, curve, curve};
        cmsHPROFILE handle = cmsCreateRGBProfile(&white, &primaries, curves);
        cmsFreeToneCurve(curve);
        QByteArray data;
        if (!handle) return data;
        cmsMLU *description = cmsMLUalloc(nullptr, 1);
        cmsMLUsetASCII(description, "en", "US", "Apple RGB");
        cmsWriteTag(handle, cmsSigProfileDescriptionTag, description);
        cmsMLUfree(description);
        cmsUInt32Number size = 0;
        // The first call, without a buffer, only reports the size needed; the second fills the
        // array resized to it.
        if (cmsSaveProfileToMem(handle, nullptr, &size) && size > 0) {
            data.resize(qsizetype(size));
            cmsSaveProfileToMem(handle, data.data(), &size);
        }
        cmsCloseProfile(handle);
        return data;
    }();
    return profile;
}

} // namespace

// The built-in profile is used both when there is no colour space and when the colour space yields
// no ICC bytes.
QByteArray KLPSD::iccProfileForWriting() {
    const QByteArray data = colorSpace_ ? colorSpace_->iccData() : QByteArray();
    return data.isEmpty() ? builtInProfile() : data;
}

QByteArray KLPSD::resoultionData() const {
    auto stream = KLPSDStream::PSDStreamForWritingToMemory();
    // The resolution is stored as 16.16 fixed point: 72 dpi becomes 72 * 65536 = 4718592. Values
    // from 32768 dpi up do not fit and are clamped first, because converting an out-of-range
    // double to int32_t is undefined.
    const double fixed = std::clamp(double(dpi_) * 65536.0, double(INT32_MIN), double(INT32_MAX));
    // The first pass writes the horizontal resolution, the second the vertical one; the two ones
    // after each value select pixels per inch and inches as display unit.
    for (int i = 0; i < 2; ++i) {
        stream->writeSInt32(int32_t(fixed));
        stream->writeInt16(1);
        stream->writeInt16(1);
    }
    return stream->outputData();
}

namespace {

// Renders a layer in document coordinates, calling itself for groups. Children are stored topmost
// first, so they are walked backwards and each is laid over the result of those below it.
ci::CIImagePtr imageForComposite(const KLPSDLayer &layer, const QRectF &documentRect) {
    if (!layer.visible()) return ci::CIImage::emptyImage();
    if (layer.isGroup()) {
        ci::CIImagePtr result = ci::CIImage::emptyImage()->imageByCroppingToRect(documentRect);
        for (auto it = layer.layers().rbegin(); it != layer.layers().rend(); ++it) {
            if (!(*it)->visible()) continue;
            result = imageForComposite(**it, documentRect)->imageByCompositingOverImage(result);
        }
        return result;
    }
    const QRectF frame = layer.frame();
    ci::CIImagePtr image =
        layer.image() ? ci::CIImage::imageWithCGImage(layer.image())
                      : ci::CIImage::emptyImage()->imageByCroppingToRect(QRectF(QPointF(), frame.size()));
    image = image->imageByTranslating(frame.x(), frame.y());
    // Scales alpha by opacity / 255, so 51 leaves 0.2 of it. Full opacity would change nothing, so
    // the filter is skipped.
    if (layer.opacity() != 255)
        image = image->imageByApplyingFilter(
            QStringLiteral("CIColorMatrix"),
            {{QStringLiteral("inputAVector"),
              QVariant::fromValue(ci::CIVector::vectorWithX(0, 0, 0, layer.opacity() / 255.0))}});
    if (layer.mask()) {
        const QRectF maskFrame = layer.maskFrame();
        ci::CIImagePtr mask =
            ci::CIImage::imageWithCGImage(layer.mask())->imageByTranslating(maskFrame.x(), maskFrame.y());
        // Beyond the mask's own rectangle maskColor decides: nonzero gives white, which keeps the
        // layer visible there, and zero gives black, which hides it. The colour has no bounds, so
        // the blended image is cropped back to the layer's frame below.
        const ci::CIImagePtr outside = ci::CIImage::imageWithColor(
            layer.maskColor() ? ci::CIColor(1, 1, 1, 1) : ci::CIColor(0, 0, 0, 1));
        mask = mask->imageByCompositingOverImage(outside);
        image = image
                    ->imageByApplyingFilter(
                        QStringLiteral("CIBlendWithMask"),
                        {{ci::kCIInputBackgroundImageKey, QVariant::fromValue(ci::CIImage::emptyImage())},
                         {ci::kCIInputMaskImageKey, QVariant::fromValue(mask)}})
                    ->imageByCroppingToRect(frame);
    }
    return image;
}

} // namespace

// The result is not cropped, so layers may reach past the document; writeToPSDStream cuts them off
// by rendering only the document rectangle.
std::shared_ptr<const ci::CIImage> KLPSD::compositeCIImage() {
    const QRectF rect(0, 0, width_, height_);
    return imageForComposite(*baseLayerGroup_, rect)
        ->imageByCompositingOverImage(ci::CIImage::emptyImage()->imageByCroppingToRect(rect));
}

// Writes the sections in the fixed order of the format. It also sets channels_ and colorMode_ on
// the object itself, and the object must be owned by a shared_ptr because of shared_from_this.
bool KLPSD::writeToPSDStream(KLPSDStream &stream) {
    channels_ = 4;
    colorMode_ = 3;
    stream.writeInt32(KLPSDFourCC("8BPS"));
    stream.writeInt16(1);
    stream.writeInt32(0);
    stream.writeInt16(0);
    stream.writeInt16(channels_);
    stream.writeInt32(height_);
    stream.writeInt32(width_);
    stream.writeInt16(depth_);
    stream.writeInt16(3);
    stream.writeInt32(0);

    QByteArray resources;
    putResource(resources, 1039, iccProfileForWriting());
    putResource(resources, 1005, resoultionData());
    if (!slices_.isEmpty()) putResource(resources, 1050, slices_);
    const long records = baseLayerGroup_->countOfSubLayers();
    // One 16-bit zero per layer record, so 5 records give 10 bytes. The same count heads the layer
    // info below.
    putResource(resources, 1026, QByteArray(qsizetype(records) * 2, '\0'));
    stream.writeDataWithLengthHeader(resources);

    // The channels of every layer are prepared first, on all cores, one layer per task (each task
    // encodes its rows on all cores too); the records and the data then only copy them in order.
    std::vector<KLPSDLayer *> everyLayer;
    std::function<void(const KLPSDLayer &)> collect = [&](const KLPSDLayer &group) {
        for (const auto &child : group.layers()) {
            everyLayer.push_back(child.get());
            if (child->isGroup()) collect(*child);
        }
    };
    collect(*baseLayerGroup_);
    // Blocks until every layer is prepared, so the writing loops below can rely on the channels
    // being ready. The raw pointers stay valid because the groups keep owning their layers.
    QtConcurrent::blockingMap(everyLayer, [compress = compressLayerData_](KLPSDLayer *layer) {
        layer->prepareChannelsForWriting(compress);
    });

    auto layerInfo = KLPSDStream::PSDStreamForWritingToMemory();
    layerInfo->writeSInt16(int16_t(records));
    const auto &layers = baseLayerGroup_->layers();
    for (auto it = layers.rbegin(); it != layers.rend(); ++it)
        (*it)->writeLayerInfoToStream(*layerInfo);
    // Channel data carries no layer id and is matched to the records by position, so this loop
    // must run in the same bottom-to-top order as the one above.
    for (auto it = layers.rbegin(); it != layers.rend(); ++it)
        (*it)->writeImageDataToStream(*layerInfo);
    QByteArray info = layerInfo->outputData();
    // Here the padding belongs to the counted length, unlike in putResource: 101 bytes are written
    // as length 102.
    if (info.size() % 2) info.append('\0');
    auto section = KLPSDStream::PSDStreamForWritingToMemory();
    section->writeDataWithLengthHeader(info);
    // An empty global layer mask section, counted in the outer length.
    section->writeInt32(0);
    stream.writeDataWithLengthHeader(section->outputData());

    // Compression 0, raw, stated once for all channels of the composite that follows.
    stream.writeInt16(0);
    auto composite = KLPSDLayer::layerWithSize(QSizeF(width_, height_), shared_from_this());
    composite->setIsComposite(true);
    // A composite supplied beforehand is used as it is; otherwise the layers are rendered in the
    // document's colour space.
    cg::ImageRef image = savingCompositeImageRef_;
    if (!image) {
        auto context = ci::CIContext::context();
        image = context->createCGImage(compositeCIImage(), QRectF(0, 0, width_, height_), ci::CIFormat::RGBA8,
                                       colorSpace());
    }
    composite->setImage(image);
    composite->writeImageDataToStream(stream);
    return stream.close();
}

QByteArray KLPSD::PSDData() {
    auto stream = KLPSDStream::PSDStreamForWritingToMemory();
    writeToPSDStream(*stream);
    return stream->outputData();
}

bool KLPSD::writeToFile(const QString &path, ns::Error *error) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = ns::Error(KLPSDErrorDomain, 2,
                               QStringLiteral("Could not write the PSD file: %1").arg(file.errorString()));
        return false;
    }
    // The stream writes through the local file, so it must not outlive it.
    auto stream = KLPSDStream::PSDStreamForWritingToDevice(&file);
    const bool written = writeToPSDStream(*stream);
    // commit() runs only after a complete write. On either failure the temporary file is discarded
    // and an existing target keeps its old contents.
    if (!written || !file.commit()) {
        file.cancelWriting();
        GVLog(QStringLiteral("Could not write the PSD file %1").arg(path));
        if (error)
            *error = ns::Error(KLPSDErrorDomain, 2,
                               QStringLiteral("Could not write the PSD file: %1").arg(file.errorString()));
        return false;
    }
    return true;
}
