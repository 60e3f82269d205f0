#include "ci/CIContext.h"

#include "cg/Image.h"
#include "ci/CIColorTransform.h"
#include "ci/CIPixelIO.h"
#include "ci/CIRect.h"
#include "ci/CIRenderPass.h"
#include "ns/Dispatch.h"
#include "ns/Log.h"

#include <QThread>
#include <algorithm>
#include <cstring>

namespace ci {

namespace {

// Tiles: wide enough for long vectorised rows, several per core for balance, and small enough that
// the buffers of a deep recipe (one per node along the chain) stay in the caches. Not fewer rows:
// kernels with wide margins (large blurs) would redo more of their neighbours' rows. A recipe with
// neighbourhood kernels (blurs, sharpening, shadows) renders each tile's margins again for every
// such kernel along its chain, so its region is cut into a grid of about one tile per core, at most
// 512 wide and 320 tall: a chain of blurs over a 1920 × 1080 view then computes its rows less than
// twice instead of three times, and every core has one tile.
QList<QRect> tilesFor(const QRect &r, bool wideReach) {
    const int cores = std::max(1, QThread::idealThreadCount());
    const qint64 area = qint64(r.width()) * r.height();
    QList<QRect> tiles;
    if (area <= 128 * 128) {
        tiles << r;
        return tiles;
    }
    int tw = std::min(r.width(), 512);
    int th = 0;
    if (wideReach) {
        const int columns = (r.width() + 511) / 512;
        const int rows = std::max((cores + columns - 1) / columns, (r.height() + 319) / 320);
        tw = (r.width() + columns - 1) / columns;
        th = std::max(32, (r.height() + rows - 1) / rows);
    } else {
        const qint64 perTile = std::clamp<qint64>(area / (qint64(cores) * 4), 64 * 64, 512 * 128);
        th = int(std::clamp<qint64>(perTile / tw, 32, 512));
    }
    for (int y = r.y(); y <= r.bottom(); y += th)
        for (int x = r.x(); x <= r.right(); x += tw)
            tiles << QRect(x, y, std::min(tw, r.right() + 1 - x), std::min(th, r.bottom() + 1 - y));
    return tiles;
}

void forEachTile(const QRect &r, const CIRenderJob &job, const std::function<void(const QRect &)> &body) {
    const QList<QRect> tiles = tilesFor(r, job.neighbourhoodKernels > 0);
    if (tiles.size() == 1) {
        body(tiles.front());
        return;
    }
    ns::dispatchApply(size_t(tiles.size()), [&](size_t i) { body(tiles[qsizetype(i)]); });
}

// A bitmap image written in its own layout, and in its own colour space or without colour management:
// the render would give back the same bytes, so they are copied.
bool copyBitmapRows(const CIImagePtr &image, uint8_t *base, ptrdiff_t rowBytes, const QRect &r,
                    CIFormat format, bool premultiplied, const cg::ColorSpaceRef &space,
                    const cg::ColorSpaceRef &working) {
    if (!image || format != CIFormat::RGBA8) return false;
    CIImage::BitmapView v;
    if (!image->bitmapView(&v) || v.format != format || v.premultiplied != premultiplied || !v.memory ||
        !v.valid.contains(r))
        return false;
    if (working && (!space || !v.colorSpace || !cg::ColorSpace::equal(v.colorSpace, space))) return false;
    const size_t length = size_t(r.width()) * 4;
    // In bands on all cores: large copies are bound by touching fresh pages.
    const int bands = std::clamp(int(qint64(r.height()) * r.width() / (256 * 1024)), 1, 64);
    const int rowsPerBand = (r.height() + bands - 1) / bands;
    ns::dispatchApply(size_t(bands), [&](size_t band) {
        const int first = r.y() + int(band) * rowsPerBand,
                  last = std::min(r.bottom(), first + rowsPerBand - 1);
        for (int y = first; y <= last; ++y) {
            const uint8_t *from = v.memory + size_t(v.height - 1 - (y - v.origin.y())) * v.bytesPerRow +
                                  size_t(r.x() - v.origin.x()) * 4;
            std::memcpy(base + ptrdiff_t(r.bottom() - y) * rowBytes, from, length);
        }
    });
    return true;
}

} // namespace

bool CIColorSpaceFromVariant(const QVariant &value, cg::ColorSpaceRef *space) {
    if (value.canConvert<cg::ColorSpaceRef>() &&
        value.metaType() == QMetaType::fromType<cg::ColorSpaceRef>()) {
        *space = value.value<cg::ColorSpaceRef>();
        return true;
    }
    *space = nullptr;
    return false;
}

CIContext::CIContext(const QVariantMap &options, cg::BitmapContextRef bitmap)
    : options_(options), bitmap_(std::move(bitmap)) {
    working_ = cg::ColorSpace::extendedLinearSRGB();
    output_ = bitmap_ ? bitmap_->colorSpace() : cg::ColorSpace::sRGB();
    if (options_.contains(kCIContextWorkingColorSpace))
        CIColorSpaceFromVariant(options_.value(kCIContextWorkingColorSpace), &working_);
    if (options_.contains(kCIContextOutputColorSpace))
        CIColorSpaceFromVariant(options_.value(kCIContextOutputColorSpace), &output_);
    if (options_.contains(kCIContextOutputPremultiplied))
        premultiplied_ = options_.value(kCIContextOutputPremultiplied).toBool();
}

CIContextPtr CIContext::context(const QVariantMap &options) {
    return std::make_shared<CIContext>(options, nullptr);
}

CIContextPtr CIContext::contextWithCGContext(const cg::BitmapContextRef &bitmap, const QVariantMap &options) {
    return std::make_shared<CIContext>(options, bitmap);
}

void CIContext::renderToBuffer(const CIImagePtr &image, CIBuffer &buffer) const {
    if (!image || buffer.isEmpty()) return;
    CIRenderJob job;
    job.workingSpace = working_;
    job.analyse(image);
    forEachTile(buffer.rect(), job, [&](const QRect &tile) {
        CIRenderPass pass(job);
        pass.plan(image, tile);
        if (tile == buffer.rect()) {
            pass.renderInto(image, buffer);
            return;
        }
        CIBuffer part(tile);
        pass.renderInto(image, part);
        buffer.copyFrom(part);
    });
}

void CIContext::render(const CIImagePtr &image, void *data, ptrdiff_t rowBytes, const QRectF &bounds,
                       CIFormat format, const cg::ColorSpaceRef &colorSpace) const {
    if (!data || CIRectIsEmpty(bounds) || CIRectIsInfinite(bounds)) return;
    const QRect r = CIRectIntegral(bounds);
    if (copyBitmapRows(image, static_cast<uint8_t *>(data), rowBytes, r, format,
                       CIFormatHasAlpha(format) && premultiplied_, colorSpace, working_))
        return;
    CIRenderJob job;
    job.workingSpace = working_;
    if (image) job.analyse(image);
    // Output matching only when both spaces are known; otherwise the working values are written.
    auto transform = working_ && colorSpace ? CIColorTransform::transform(working_, colorSpace) : nullptr;
    const bool hasAlpha = CIFormatHasAlpha(format);
    const bool unpremultiply = hasAlpha && !premultiplied_;
    const size_t bpp = CIFormatBytesPerPixel(format);
    auto *base = static_cast<uint8_t *>(data);
    // Linear working values to 8-bit sRGB: one fused pass, opaque pixels encoded by table.
    const bool toSRGB8 = format == CIFormat::RGBA8 && transform && transform->isLinearToSRGB();
    forEachTile(r, job, [&](const QRect &tile) {
        CIRenderPass pass(job);
        // Row by row when the recipe can (a chain of blends and colour kernels never fills a buffer of
        // the whole tile), else through a buffer of the tile.
        std::unique_ptr<CIRowReader> rows;
        if (image) {
            pass.plan(image, tile);
            rows = pass.rows(image, tile);
        }
        const int n = tile.width();
        std::vector<float> scratch(size_t(n) * 4);
        for (int y = tile.y(); y <= tile.bottom(); ++y) {
            if (!rows) std::fill(scratch.begin(), scratch.end(), 0.0f);
            const float *source = rows ? rows->row(y) : scratch.data();
            if (toSRGB8) {
                CIStoreLinearAsSRGB8(
                    source, base + ptrdiff_t(r.bottom() - y) * rowBytes + ptrdiff_t(tile.x() - r.x()) * 4, n,
                    !unpremultiply);
                continue;
            }
            float *row = scratch.data();
            if (source != row) std::memcpy(row, source, scratch.size() * sizeof(float));
            if (transform) {
                CIUnpremultiply(row, n);
                transform->apply(row, n);
                if (!unpremultiply) CIPremultiply(row, n);
            } else if (unpremultiply) {
                CIUnpremultiply(row, n);
            }
            uint8_t *dst =
                base + ptrdiff_t(r.bottom() - y) * rowBytes + ptrdiff_t(tile.x() - r.x()) * ptrdiff_t(bpp);
            CIStorePixels(row, format, dst, n);
        }
    });
}

bool CIContext::render(const CIImagePtr &image, cg::BitmapContext &bitmap, const QRectF &bounds) const {
    if (CIRectIsEmpty(bounds) || CIRectIsInfinite(bounds)) return false;
    const QRect r = CIRectIntegral(bounds);
    if (size_t(r.width()) > bitmap.width() || size_t(r.height()) > bitmap.height()) return false;
    const cg::ColorSpaceRef space = working_ ? bitmap.colorSpace() : nullptr;
    // The rectangle lands on the bitmap's bottom rows.
    const size_t top = bitmap.height() - size_t(r.height());
    CIFormat format;
    bool premultiplied = true;
    if (CIFormatForBitmapFormat(bitmap.format(), &format, &premultiplied)) {
        CIContext copy(options_, nullptr);
        copy.working_ = working_;
        copy.premultiplied_ = premultiplied;
        copy.render(image, bitmap.data() + top * bitmap.bytesPerRow(), ptrdiff_t(bitmap.bytesPerRow()),
                    bounds, format, space);
        return true;
    }
    // Layouts without a direct format: render floats in the bitmap's space (or sRGB for spaces the
    // engine cannot write, such as CMYK) and let the graphics layer convert.
    cg::ColorSpaceRef floatSpace = space;
    if (floatSpace && floatSpace->model() != cg::ColorSpaceModel::RGB)
        floatSpace = cg::ColorSpace::extendedSRGB();
    const bool prem = cg::isPremultiplied(bitmap.alphaInfo());
    cg::BitmapFormat ff =
        CIBitmapFormatForFormat(CIFormat::RGBAf, size_t(r.width()), size_t(r.height()), prem,
                                floatSpace ? floatSpace : cg::ColorSpace::extendedLinearSRGB());
    std::shared_ptr<uint8_t[]> pixels(new uint8_t[ff.byteCount()]);
    cg::adviseLargePixelMemory(pixels.get(), ff.byteCount());
    CIContext copy(options_, nullptr);
    copy.working_ = working_;
    copy.premultiplied_ = prem;
    copy.render(image, pixels.get(), ptrdiff_t(ff.bytesPerRow), bounds, CIFormat::RGBAf, floatSpace);
    cg::ImageRef tmp = cg::Image::createWithStorage(ff, pixels);
    if (!tmp) return false;
    cg::BitmapFormat target = bitmap.format();
    target.height = size_t(r.height());
    target.width = size_t(r.width());
    return tmp->copyPixels(target, bitmap.data() + top * bitmap.bytesPerRow());
}

void CIContext::drawImage(const CIImagePtr &image, const QRectF &inRect, const QRectF &fromRect) const {
    if (!bitmap_ || !image || CIRectIsEmpty(fromRect) || CIRectIsInfinite(fromRect)) return;
    const QRect from = CIRectIntegral(fromRect);
    const QRect in(CIRectIntegral(inRect).topLeft(), from.size());
    const QRect target = in.intersected(QRect(0, 0, int(bitmap_->width()), int(bitmap_->height())));
    if (target.isEmpty()) return;
    // The part of the source that lands inside the bitmap, rendered straight into its rows.
    const QRect src = target.translated(from.topLeft() - in.topLeft());
    CIFormat format;
    bool premultiplied = true;
    cg::BitmapContext &b = *bitmap_;
    const cg::ColorSpaceRef space = working_ ? b.colorSpace() : nullptr;
    if (CIFormatForBitmapFormat(b.format(), &format, &premultiplied)) {
        CIContext copy(options_, nullptr);
        copy.working_ = working_;
        copy.premultiplied_ = premultiplied;
        const size_t topRow = b.height() - size_t(target.y() + target.height());
        uint8_t *dst =
            b.data() + topRow * b.bytesPerRow() + size_t(target.x()) * CIFormatBytesPerPixel(format);
        copy.render(image, dst, ptrdiff_t(b.bytesPerRow()), QRectF(src), format, space);
        return;
    }
    cg::ImageRef img = createCGImage(image, QRectF(src), CIFormat::RGBAf, space ? space : nullptr);
    if (!img) return;
    cg::BitmapFormat target2 = b.format();
    target2.width = size_t(target.width());
    target2.height = size_t(target.height());
    const size_t topRow = b.height() - size_t(target.y() + target.height());
    img->copyPixels(target2,
                    b.data() + topRow * b.bytesPerRow() + size_t(target.x()) * b.format().bytesPerPixel());
}

cg::ImageRef CIContext::createCGImage(const CIImagePtr &image, const QRectF &fromRect) const {
    return createCGImage(image, fromRect, CIFormat::RGBA8, output_);
}

cg::ImageRef CIContext::createCGImage(const CIImagePtr &image, const QRectF &fromRect, CIFormat format,
                                      const cg::ColorSpaceRef &colorSpace) const {
    if (!image || CIRectIsEmpty(fromRect) || CIRectIsInfinite(fromRect)) return nullptr;
    const QRect r = CIRectIntegral(fromRect);
    if (size_t(r.width()) > cg::kMaximumBitmapDimension || size_t(r.height()) > cg::kMaximumBitmapDimension) {
        ns::log(QStringLiteral("CIContext: refusing to create an image of %1 x %2 pixels")
                    .arg(r.width())
                    .arg(r.height()));
        return nullptr;
    }
    // Colour must be in a space the layout can carry: without one (colour management off) the values
    // are tagged sRGB, as the platform does for untagged output.
    cg::ColorSpaceRef space = colorSpace;
    const bool greyFormat = CIFormatIsGrey(format);
    if (!space || (greyFormat != (space->model() == cg::ColorSpaceModel::Monochrome)))
        space = greyFormat ? cg::ColorSpace::linearGray() : cg::ColorSpace::sRGB();
    cg::BitmapFormat f = CIBitmapFormatForFormat(format, size_t(r.width()), size_t(r.height()),
                                                 CIFormatHasAlpha(format) ? premultiplied_ : true, space);
    const size_t bytes = f.byteCount();
    if (!bytes) return nullptr;
    std::shared_ptr<uint8_t[]> pixels(new uint8_t[bytes]);
    cg::adviseLargePixelMemory(pixels.get(), bytes);
    std::memset(pixels.get(), 0, bytes);
    render(image, pixels.get(), ptrdiff_t(f.bytesPerRow), QRectF(r), format, colorSpace);
    return cg::Image::createWithStorage(f, pixels);
}

} // namespace ci
