#include "ci/CIRAWFilter.h"

#include "cg/BitmapFormat.h"
#include "cg/ColorSpace.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <libraw/libraw.h>

namespace ci {

namespace {

ns::Error unreadable(const QString &path) {
    return ns::Error(QStringLiteral("NSCocoaErrorDomain"), 259,
                     QStringLiteral("The file “%1” could not be opened.").arg(QFileInfo(path).fileName()));
}

void setUp(LibRaw &raw, bool draft) {
    libraw_output_params_t &params = raw.imgdata.params;
    params.output_bps = 16;
    // Linear output in sRGB primaries, no automatic brightening, the camera's own white balance.
    params.gamm[0] = 1;
    params.gamm[1] = 1;
    params.no_auto_bright = 1;
    params.output_color = 1;
    params.use_camera_wb = 1;
    params.user_qual = 3;
    params.half_size = draft ? 1 : 0;
}

} // namespace

CIRAWFilter::~CIRAWFilter() = default;

std::shared_ptr<CIRAWFilter> CIRAWFilter::filterWithImageURL(const QString &path, ns::Error *error) {
    auto raw = std::make_unique<LibRaw>();
    if (raw->open_file(QFile::encodeName(path).constData()) != LIBRAW_SUCCESS ||
        raw->imgdata.sizes.width == 0) {
        if (error) *error = unreadable(path);
        return nullptr;
    }
    std::shared_ptr<CIRAWFilter> filter(new CIRAWFilter);
    filter->path_ = path;
    const libraw_image_sizes_t &sizes = raw->imgdata.sizes;
    const bool turned = sizes.flip == 5 || sizes.flip == 6;
    filter->nativeSize_ = turned ? QSize(sizes.height, sizes.width) : QSize(sizes.width, sizes.height);
    filter->make_ = QString::fromUtf8(raw->imgdata.idata.make);
    filter->model_ = QString::fromUtf8(raw->imgdata.idata.model);
    const unsigned maximum = raw->imgdata.color.maximum;
    filter->bitsPerSample_ = maximum > 0 ? std::max(1, int(std::ceil(std::log2(double(maximum) + 1)))) : 16;
    filter->baselineExposure_ = raw->imgdata.color.dng_levels.baseline_exposure;
    if (!std::isfinite(filter->baselineExposure_)) filter->baselineExposure_ = 0;
    return filter;
}

QString CIRAWFilter::decoderVersion() {
    return QString::fromLatin1(LibRaw::version());
}

QVariantMap CIRAWFilter::properties() const {
    QVariantMap tiff;
    tiff.insert(QStringLiteral("Make"), make_);
    tiff.insert(QStringLiteral("Model"), model_);
    QVariantMap properties;
    properties.insert(QStringLiteral("{TIFF}"), tiff);
    properties.insert(QStringLiteral("Depth"), bitsPerSample_);
    properties.insert(QStringLiteral("PixelWidth"), nativeSize_.width());
    properties.insert(QStringLiteral("PixelHeight"), nativeSize_.height());
    return properties;
}

void CIRAWFilter::setDraftModeEnabled(bool draft) {
    draftMode_ = draft;
}

bool CIRAWFilter::decode(ns::Error *error) {
    if (!decoded_.empty() && decodedDraft_ == draftMode_) return true;
    decoded_.clear();
    auto raw = std::make_unique<LibRaw>();
    setUp(*raw, draftMode_);
    int status = raw->open_file(QFile::encodeName(path_).constData());
    if (status == LIBRAW_SUCCESS) status = raw->unpack();
    if (status == LIBRAW_SUCCESS) status = raw->dcraw_process();
    libraw_processed_image_t *made = status == LIBRAW_SUCCESS ? raw->dcraw_make_mem_image(&status) : nullptr;
    if (!made || made->type != LIBRAW_IMAGE_BITMAP || made->colors != 3 || made->bits != 16) {
        if (made) LibRaw::dcraw_clear_mem(made);
        if (error) *error = unreadable(path_);
        return false;
    }
    const auto *samples = reinterpret_cast<const uint16_t *>(made->data);
    decoded_.assign(samples, samples + size_t(made->width) * made->height * 3);
    decodedSize_ = QSize(made->width, made->height);
    decodedDraft_ = draftMode_;
    LibRaw::dcraw_clear_mem(made);
    return true;
}

cg::ImageRef CIRAWFilter::outputImage(int bitsPerComponent, ns::Error *error) {
    if (!decode(error)) return nullptr;
    const double gain = std::exp2(exposure_ + baselineExposure_);
    // The scale factor applies after decoding (nearest sample; the decode itself is full or half).
    const int width = std::max(1, int(std::lround(decodedSize_.width() * scaleFactor_)));
    const int height = std::max(1, int(std::lround(decodedSize_.height() * scaleFactor_)));
    const cg::ColorSpaceRef space =
        bitsPerComponent == 32 ? cg::ColorSpace::extendedLinearSRGB() : cg::ColorSpace::linearSRGB();
    const int bits = bitsPerComponent == 8 ? 8 : bitsPerComponent == 32 ? 32 : 16;
    cg::BitmapInfo info = cg::BitmapInfo(cg::AlphaInfo::NoneSkipLast);
    if (bits == 16) info |= cg::kBitmapByteOrder16Host;
    if (bits == 32) info |= cg::kBitmapByteOrder32Host | cg::kBitmapFloatComponents;
    const cg::BitmapFormat format =
        cg::BitmapFormat::make(size_t(width), size_t(height), size_t(bits), info, space);
    std::vector<uint8_t> pixels(format.bytesPerRow * size_t(height));
    for (int y = 0; y < height; ++y) {
        const int sy = std::min(decodedSize_.height() - 1, int(y / scaleFactor_));
        uint8_t *row = pixels.data() + size_t(y) * format.bytesPerRow;
        for (int x = 0; x < width; ++x) {
            const int sx = std::min(decodedSize_.width() - 1, int(x / scaleFactor_));
            const uint16_t *in = &decoded_[(size_t(sy) * decodedSize_.width() + sx) * 3];
            for (int c = 0; c < 4; ++c) {
                const double value = c < 3 ? in[c] / 65535.0 * gain : 1.0;
                if (bits == 32) {
                    reinterpret_cast<float *>(row)[x * 4 + c] = float(value);
                } else if (bits == 16) {
                    reinterpret_cast<uint16_t *>(row)[x * 4 + c] =
                        uint16_t(std::lround(std::clamp(value, 0.0, 1.0) * 65535.0));
                } else {
                    row[x * 4 + c] = uint8_t(std::lround(std::clamp(value, 0.0, 1.0) * 255.0));
                }
            }
        }
    }
    return cg::Image::create(format, pixels.data());
}

} // namespace ci
