// The shared part of the PSD conversion of every layer: name, lock (as transparency protection),
// visibility, opacity, blend mode and mask travel between the layer and its PSD record.

#include "cg/ColorSpace.h"
#include "ci/CIColor.h"
#include "ci/CIImage.h"
#include "filters/GVBlendMode.h"
#include "foundation/GVLog.h"
#include "foundation/KLNSStringAdditions.h"
#include "layers/GVDocumentInterface.h"
#include "layers/GVLayer.h"
#include "layers/GVMaskLayer.h"
#include "layers/GVPSDLayerRecord.h"

#include <QSet>
#include <mutex>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {
constexpr GVPSDKey kPassThroughKey = GVPSDKeyFromChars("pass");

// A file's mask channel as coverage: the grey samples as they are, in an image the working space
// takes unconverted. None for a mask that is not grey.
ci::CIImagePtr coverageOfMaskChannel(const cg::ImageRef &mask) {
    const cg::ColorSpaceRef space = mask->colorSpace();
    if (!space || space->model() != cg::ColorSpaceModel::Monochrome) return nullptr;
    const size_t width = mask->width(), height = mask->height(), count = width * height;
    if (count == 0) return nullptr;
    // Same colour space: the copy changes the depth only.
    const auto grey = cg::BitmapFormat::make(
        width, height, 32, cg::AlphaInfo::None | cg::kBitmapFloatComponents | cg::kBitmapByteOrder32Host,
        space, width * sizeof(float));
    std::vector<float> values(count);
    if (!mask->copyPixels(grey, values.data())) return nullptr;
    QByteArray rgba(qsizetype(count * 4 * sizeof(float)), Qt::Uninitialized);
    auto *out = reinterpret_cast<float *>(rgba.data());
    for (size_t i = 0; i < count; ++i) {
        out[4 * i] = out[4 * i + 1] = out[4 * i + 2] = values[i];
        out[4 * i + 3] = 1.0f;
    }
    return ci::CIImage::imageWithData(rgba, width * 4 * sizeof(float), int(width), int(height),
                                      ci::CIFormat::RGBAf, true, nullptr);
}

// The mask layer's pixels as an 8-bit grey image of the values they store: a mask is coverage, so
// nothing is colour-converted on the way to the file. Rendered without colour management, which
// leaves the stored values as they are.
cg::ImageRef maskChannelForWriting(GVMaskLayer &mask) {
    cg::ImageRef pixels = mask.newCGImageRefWithOptions({{GVLayerShouldApplyLayerFiltersKey, true}});
    if (!pixels) return nullptr;
    const size_t width = pixels->width(), height = pixels->height();
    const cg::ColorSpaceRef space = pixels->colorSpace();
    if (!space || width == 0 || height == 0) return pixels;
    // Straight RGBA floats in the image's own space: the copy changes layout and depth, no colour.
    const auto straight = cg::BitmapFormat::make(
        width, height, 32, cg::AlphaInfo::Last | cg::kBitmapFloatComponents | cg::kBitmapByteOrder32Host,
        space, width * (space->numberOfComponents() + 1) * sizeof(float));
    if (space->model() != cg::ColorSpaceModel::RGB && space->model() != cg::ColorSpaceModel::Monochrome)
        return pixels;
    const size_t channels = space->numberOfComponents() + 1;
    std::vector<float> values(width * height * channels);
    if (!pixels->copyPixels(straight, values.data())) return pixels;
    const auto grey =
        cg::BitmapFormat::make(width, height, 8, cg::AlphaInfo::None | 0,
                               cg::ColorSpace::createWithName(cg::ColorSpaceName::GenericGray), width);
    cg::PixelStorage storage(new uint8_t[width * height]);
    for (size_t i = 0; i < width * height; ++i) {
        // Transparent mask pixels show the host, as outside the mask.
        const float alpha = values[i * channels + channels - 1];
        const float value = values[i * channels] * alpha + (1 - alpha);
        storage.get()[i] = uint8_t(std::lround(std::clamp(value, 0.0f, 1.0f) * 255));
    }
    return cg::Image::createWithStorage(grey, storage);
}

// A key the table has no mode for blends as Normal; each such key is reported once per run.
void reportUnknownBlendKey(GVPSDKey key) {
    if (GVPSBlendModeIsKnown(key)) return;
    static std::mutex guard;
    static QSet<GVPSDKey> reported;
    std::lock_guard lock(guard);
    if (reported.contains(key)) return;
    reported.insert(key);
    const char text[5] = {char(key >> 24), char(key >> 16), char(key >> 8), char(key), 0};
    GVLog(QStringLiteral("The PSD blend mode '%1' is not supported: its layers blend as Normal.")
              .arg(QString::fromLatin1(text)));
}

} // namespace

bool GVLayer::loadPSDLayer(const GVPSDLayerRecord &record) {
    setLayerName(record.layerName());
    setLocked(record.transparencyProtected());
    setVisible(record.visible());
    setOpacity(float(record.opacity() / 255.0));
    setCompositingMode(
        record.blendMode() == kPassThroughKey ? -1 : GVCGBlendModeForPSBlendMode(record.blendMode()));
    reportUnknownBlendKey(record.blendMode());

    const cg::ImageRef maskImage = record.mask();
    if (!maskImage || !document_) return true;
    const QRectF maskFrame = record.maskFrame();
    std::shared_ptr<GVMaskLayer> mask;
    // The mask channel's values are coverage: the mask layer stores them unchanged, in every depth.
    auto maskPixels = [&maskImage](GVMaskLayer &layer) {
        if (ci::CIImagePtr coverage = coverageOfMaskChannel(maskImage))
            return layer.CIImageFromCoverage(coverage);
        return ci::CIImage::imageWithCGImage(maskImage, layer.CIImageOptions());
    };
    if (record.maskColor() != 0) {
        // White outside: the mask keeps its own size and place.
        mask = GVMaskLayer::layerWithSize(QSizeF(maskImage->width(), maskImage->height()), document_);
        mask->setDrawDelta(maskFrame.topLeft());
        mask->setPixelBackedCIImage(maskPixels(*mask));
    } else {
        // Black outside: a canvas-sized mask that hides everything beyond the mask's rectangle.
        const QRectF canvas = document_->canvasBounds();
        mask = GVMaskLayer::layerWithSize(canvas.size(), document_);
        const ci::CIImagePtr placed = maskPixels(*mask)->imageByTranslating(maskFrame.x(), maskFrame.y());
        mask->setPixelBackedCIImage(
            placed->imageByCompositingOverImage(ci::CIImage::imageWithColor(ci::CIColor(0, 0, 0, 1)))
                ->imageByCroppingToRect(canvas));
    }
    mask->commitCIImageToBackingContext();
    mask->setLayerId(klStringWithUUID());
    mask->setParentLayerId(parentLayerId());
    mask->setDirty(false);
    // A mask switched off in the file is kept and shown switched off.
    setMaskIsEnabled(!record.maskDisabled());
    setMaskIsLinked(true);
    setMask(mask);
    return true;
}

std::shared_ptr<GVPSDLayerRecord> GVLayer::psdLayerForPSD(GVPSDDocumentRecord &psd) {
    auto record = psd.layerRecordWithSize(bounds().size());
    if (!record) return nullptr;
    record->setLayerName(layerName());
    record->setOpacity(uint8_t(std::clamp(opacity(), 0.0f, 1.0f) * 255.0f));
    record->setVisible(visible());
    record->setTransparencyProtected(locked());
    record->setBlendMode(GVPSBlendModeForCGBlendMode(compositingMode()));
    if (mask_) {
        record->setMaskFrame(mask_->frame());
        record->setMaskDisabled(!maskIsEnabledFlag());
        if (auto mask = std::dynamic_pointer_cast<GVMaskLayer>(mask_))
            record->setMask(maskChannelForWriting(*mask));
        else
            record->setMask(mask_->newCGImageRefWithOptions({{GVLayerShouldApplyLayerFiltersKey, true}}));
    }
    return record;
}
