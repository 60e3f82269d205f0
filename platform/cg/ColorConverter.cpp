#include "cg/ColorConverter.h"

#include "cg/PixelCodec.h"
#include "ns/Dispatch.h"

#include <QThread>
#include <algorithm>
#include <cstring>
#include <deque>
#include <lcms2.h>
#include <memory>
#include <mutex>
#include <vector>

namespace cg {

namespace {

cmsUInt32Number floatFormatWithAlpha(ColorSpaceModel model) {
    switch (model) {
    case ColorSpaceModel::Monochrome:
        return COLORSPACE_SH(PT_GRAY) | CHANNELS_SH(1) | EXTRA_SH(1) | BYTES_SH(4) | FLOAT_SH(1);
    case ColorSpaceModel::RGB:
        return TYPE_RGBA_FLT;
    case ColorSpaceModel::CMYK:
        return COLORSPACE_SH(PT_CMYK) | CHANNELS_SH(4) | EXTRA_SH(1) | BYTES_SH(4) | FLOAT_SH(1);
    case ColorSpaceModel::Lab:
        return COLORSPACE_SH(PT_Lab) | CHANNELS_SH(3) | EXTRA_SH(1) | BYTES_SH(4) | FLOAT_SH(1);
    case ColorSpaceModel::Unknown:
        break;
    }
    return 0;
}

cmsUInt32Number lcmsIntent(RenderingIntent intent) {
    switch (intent) {
    case RenderingIntent::AbsoluteColorimetric:
        return INTENT_ABSOLUTE_COLORIMETRIC;
    case RenderingIntent::RelativeColorimetric:
        return INTENT_RELATIVE_COLORIMETRIC;
    case RenderingIntent::Saturation:
        return INTENT_SATURATION;
    case RenderingIntent::Perceptual:
    case RenderingIntent::Default:
        break;
    }
    return INTENT_PERCEPTUAL;
}

// The built-in device CMYK space is defined by the plain relation to sRGB (R = (1 − C)(1 − K), ...,
// with full grey component replacement the other way). Its profile's lookup table can only
// approximate that relation, so conversions from and to it compute the relation directly and let
// LittleCMS do only the sRGB leg.
bool isFormulaCMYK(const ColorSpace &space) {
    return space.model() == ColorSpaceModel::CMYK &&
           (space.name() == ColorSpaceName::DeviceCMYK || space.name() == ColorSpaceName::GenericCMYK);
}

// in: n pixels of C, M, Y, K, alpha (0…1); out: n pixels of R, G, B, alpha in sRGB.
void formulaCMYKToSRGB(const float *in, float *out, size_t n) {
    for (size_t i = 0; i < n; ++i, in += 5, out += 4) {
        const float k = 1 - std::clamp(in[3], 0.0f, 1.0f);
        for (int c = 0; c < 3; ++c)
            out[c] = (1 - std::clamp(in[c], 0.0f, 1.0f)) * k;
        out[3] = in[4];
    }
}

// in: n pixels of R, G, B, alpha in sRGB; out: n pixels of C, M, Y, K, alpha.
void formulaSRGBToCMYK(const float *in, float *out, size_t n) {
    for (size_t i = 0; i < n; ++i, in += 4, out += 5) {
        const float r = std::clamp(in[0], 0.0f, 1.0f), g = std::clamp(in[1], 0.0f, 1.0f),
                    b = std::clamp(in[2], 0.0f, 1.0f);
        const float k = 1 - std::max({r, g, b});
        if (k < 1) {
            out[0] = (1 - r - k) / (1 - k);
            out[1] = (1 - g - k) / (1 - k);
            out[2] = (1 - b - k) / (1 - k);
        } else {
            out[0] = out[1] = out[2] = 0;
        }
        out[3] = k;
        out[4] = in[3];
    }
}

// One transform shared by every band: without the one-pixel cache LittleCMS transforms may run on
// several threads at once.
struct Transform {
    cmsHTRANSFORM handle = nullptr;
    ColorSpaceModel fromModel = ColorSpaceModel::Unknown;
    ColorSpaceModel toModel = ColorSpaceModel::Unknown;
    bool fromFormula = false, toFormula = false;
    // True when the transform needs no LittleCMS leg (device CMYK to device CMYK).
    bool formulaOnly = false;
    // The profiles stay alive with the spaces the cache entry holds for as long as it is used.
    cmsHPROFILE fromProfile = nullptr, toProfile = nullptr;
    cmsUInt32Number lcmsIntentValue = INTENT_PERCEPTUAL;
    mutable std::once_flag onceBytes;
    mutable cmsHTRANSFORM bytes = nullptr;
    Transform(const ColorSpace &from, const ColorSpace &to, RenderingIntent intent)
        : fromModel(from.model()), toModel(to.model()), fromFormula(isFormulaCMYK(from)),
          toFormula(isFormulaCMYK(to)) {
        if (fromFormula && toFormula) {
            formulaOnly = true;
            return;
        }
        const ColorSpaceRef srgb = (fromFormula || toFormula) ? ColorSpace::sRGB() : nullptr;
        const ColorSpace &source = fromFormula ? *srgb : from;
        const ColorSpace &target = toFormula ? *srgb : to;
        fromProfile = source.lcmsProfile();
        toProfile = target.lcmsProfile();
        lcmsIntentValue = lcmsIntent(intent);
        handle =
            cmsCreateTransform(source.lcmsProfile(), floatFormatWithAlpha(source.model()),
                               target.lcmsProfile(), floatFormatWithAlpha(target.model()), lcmsIntent(intent),
                               cmsFLAGS_NOCACHE | cmsFLAGS_COPY_ALPHA | cmsFLAGS_BLACKPOINTCOMPENSATION);
    }
    ~Transform() {
        if (handle) cmsDeleteTransform(handle);
        if (bytes) cmsDeleteTransform(bytes);
    }
    Transform(const Transform &) = delete;
    Transform &operator=(const Transform &) = delete;
    bool valid() const { return handle || formulaOnly; }

    // For pictures of 8-bit components on both sides, values outside 0...1 cannot occur, and
    // LittleCMS's 8-bit transforms between matrix profiles are optimised into tables and a fixed-point
    // matrix instead of evaluating the profiles' curves (a power function per component) for every
    // pixel, which is what the float transform does. (Its 16-bit transforms are resampled into a
    // coarse grid instead, several levels off near black: not used.) Made on first use; RGB to RGB
    // only, the commonest conversion by far.
    cmsHTRANSFORM byteTransform() const {
        std::call_once(onceBytes, [&] {
            if (formulaOnly || fromFormula || toFormula || fromModel != ColorSpaceModel::RGB ||
                toModel != ColorSpaceModel::RGB)
                return;
            bytes =
                cmsCreateTransform(fromProfile, TYPE_RGBA_8, toProfile, TYPE_RGBA_8, lcmsIntentValue,
                                   cmsFLAGS_NOCACHE | cmsFLAGS_COPY_ALPHA | cmsFLAGS_BLACKPOINTCOMPENSATION);
        });
        return bytes;
    }

    // in and out hold n pixels of (components + alpha) floats in this module's ranges; CMYK is
    // 0...100 for LittleCMS.
    void run(const float *in, float *out, size_t n, std::vector<float> &scratch) const {
        if (formulaOnly) {
            scratch.resize(n * 4);
            formulaCMYKToSRGB(in, scratch.data(), n);
            formulaSRGBToCMYK(scratch.data(), out, n);
            return;
        }
        if (fromFormula) {
            scratch.resize(n * 4);
            formulaCMYKToSRGB(in, scratch.data(), n);
            cmsDoTransform(handle, scratch.data(), out, cmsUInt32Number(n));
            return;
        }
        if (toFormula) {
            scratch.resize(n * 4);
            cmsDoTransform(handle, in, scratch.data(), cmsUInt32Number(n));
            formulaSRGBToCMYK(scratch.data(), out, n);
            return;
        }
        const float *source = in;
        if (fromModel == ColorSpaceModel::CMYK) {
            scratch.assign(in, in + n * 5);
            for (size_t i = 0; i < n; ++i)
                for (int c = 0; c < 4; ++c)
                    scratch[i * 5 + c] *= 100.0f;
            source = scratch.data();
        }
        cmsDoTransform(handle, source, out, cmsUInt32Number(n));
        if (toModel == ColorSpaceModel::CMYK)
            for (size_t i = 0; i < n; ++i)
                for (int c = 0; c < 4; ++c)
                    out[i * 5 + c] *= 0.01f;
    }
};

// Recently made transforms, so that colours and images converted again and again between the same
// spaces do not build a new transform each time. Entries hold the spaces weakly.
std::shared_ptr<const Transform> transformFor(const ColorSpaceRef &from, const ColorSpaceRef &to,
                                              RenderingIntent intent) {
    struct Entry {
        std::weak_ptr<const ColorSpace> from, to;
        const ColorSpace *fromKey, *toKey;
        RenderingIntent intent;
        std::shared_ptr<const Transform> transform;
    };
    static std::mutex mutex;
    static std::deque<Entry> cache;
    constexpr size_t kCapacity = 32;
    {
        std::lock_guard lock(mutex);
        for (auto it = cache.begin(); it != cache.end(); ++it) {
            if (it->fromKey != from.get() || it->toKey != to.get() || it->intent != intent) continue;
            if (it->from.expired() || it->to.expired()) {
                cache.erase(it);
                break;
            }
            return it->transform;
        }
    }
    auto transform = std::make_shared<const Transform>(*from, *to, intent);
    if (!transform->valid()) return nullptr;
    std::lock_guard lock(mutex);
    cache.push_front({from, to, from.get(), to.get(), intent, transform});
    if (cache.size() > kCapacity) cache.pop_back();
    return transform;
}

// Spaces between which a conversion changes no colour: the same profile, or two matrix and curve
// profiles with the same numbers (the shipped sRGB profile and the built-in sRGB space, say).
bool sameProfile(const ColorSpaceRef &a, const ColorSpaceRef &b) {
    if (a == b) return true;
    if (!a || !b) return false;
    return a->hasSameProfile(*b) || a->hasSameColorimetry(*b);
}

// The same profile and the same extended range: pixels of one layout convert by a copy.
bool sameSpace(const ColorSpaceRef &a, const ColorSpaceRef &b) {
    return a == b || ColorSpace::equal(a, b) ||
           (a && b && a->isExtended() == b->isExtended() && sameProfile(a, b));
}

void clampColor(float *pixels, size_t n, size_t colorComponents) {
    const size_t channels = colorComponents + 1;
    for (size_t i = 0; i < n; ++i)
        for (size_t c = 0; c < colorComponents; ++c)
            pixels[i * channels + c] = std::clamp(pixels[i * channels + c], 0.0f, 1.0f);
}

} // namespace

bool ColorConverter::convertFloatPixels(const ColorSpaceRef &from, const float *in, const ColorSpaceRef &to,
                                        float *out, size_t count, RenderingIntent intent) {
    if (!from || !to) return false;
    const size_t inChannels = from->numberOfComponents() + 1, outChannels = to->numberOfComponents() + 1;
    if (sameProfile(from, to)) {
        if (in != out) std::memcpy(out, in, count * inChannels * sizeof(float));
    } else {
        if (in == out && inChannels != outChannels) return false;
        const auto transform = transformFor(from, to, intent);
        if (!transform) return false;
        std::vector<float> scratch;
        transform->run(in, out, count, scratch);
    }
    if (!to->isExtended() && to->model() != ColorSpaceModel::Lab) clampColor(out, count, outChannels - 1);
    return true;
}

namespace {

// 8-bit RGBA with alpha last, in one space, only changing between premultiplied and straight colour:
// the commonest conversion of all (every PNG written or read), done through a table per direction
// that gives exactly what the general float path gives, in parallel bands.
enum class AlphaChange { None, Unpremultiply, Premultiply };

AlphaChange alphaChangeBetween(const BitmapFormat &from, const BitmapFormat &to) {
    auto rgba8 = [](const BitmapFormat &f) {
        const BitmapInfo order = byteOrderOf(f.bitmapInfo);
        return f.bitsPerComponent == 8 && f.bitsPerPixel == 32 && !f.isFloat() &&
               (order == kBitmapByteOrderDefault || order == kBitmapByteOrder32Big) && f.colorSpace &&
               f.colorSpace->model() == ColorSpaceModel::RGB;
    };
    if (!rgba8(from) || !rgba8(to)) return AlphaChange::None;
    if (!sameSpace(from.colorSpace, to.colorSpace)) return AlphaChange::None;
    if (from.alphaInfo() == AlphaInfo::PremultipliedLast && to.alphaInfo() == AlphaInfo::Last)
        return AlphaChange::Unpremultiply;
    if (from.alphaInfo() == AlphaInfo::Last && to.alphaInfo() == AlphaInfo::PremultipliedLast)
        return AlphaChange::Premultiply;
    return AlphaChange::None;
}

// table[alpha * 256 + colour], computed with the float operations of the pixel codec.
const std::vector<uint8_t> &alphaTable(AlphaChange change) {
    auto make = [](bool unpremultiply) {
        std::vector<uint8_t> table(256 * 256);
        for (int a = 0; a < 256; ++a)
            for (int c = 0; c < 256; ++c) {
                const float alpha = float(a) * (1.0f / 255.0f), colour = float(c) * (1.0f / 255.0f);
                float v;
                if (unpremultiply)
                    v = alpha > 0 ? colour / alpha : 0.0f;
                else
                    v = colour * alpha;
                table[size_t(a) * 256 + size_t(c)] = uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
            }
        return table;
    };
    static const std::vector<uint8_t> unpremultiplied = make(true), premultiplied = make(false);
    return change == AlphaChange::Unpremultiply ? unpremultiplied : premultiplied;
}

void changeAlphaOfRow(const uint8_t *table, const uint8_t *in, uint8_t *out, size_t width) {
    // Opaque pixels keep their colour either way (the table's row for alpha 255 is the identity): runs
    // of eight are copied, or where the row changes in place left as they are, instead of looked up.
    const uint8_t *opaque = table + size_t(255) * 256;
    bool identity = true;
    for (int c = 0; c < 256 && identity; ++c)
        identity = opaque[c] == c;
    const auto changePixel = [table](const uint8_t *p, uint8_t *q) {
        const uint8_t a = p[3];
        const uint8_t *row = table + size_t(a) * 256;
        q[0] = row[p[0]];
        q[1] = row[p[1]];
        q[2] = row[p[2]];
        q[3] = a;
    };
    size_t x = 0;
    if (identity)
        for (; x + 8 <= width; x += 8, in += 32, out += 32) {
            bool allOpaque = true;
            for (int k = 0; k < 8; ++k)
                allOpaque = allOpaque && in[4 * k + 3] == 255;
            if (allOpaque) {
                if (in != out) std::memmove(out, in, 32);
                continue;
            }
            for (int k = 0; k < 8; ++k)
                changePixel(in + 4 * k, out + 4 * k);
        }
    for (; x < width; ++x, in += 4, out += 4)
        changePixel(in, out);
}

void changeAlpha(AlphaChange change, const BitmapFormat &from, const uint8_t *source, const BitmapFormat &to,
                 uint8_t *destination) {
    const uint8_t *table = alphaTable(change).data();
    const size_t width = from.width, height = from.height;
    const size_t threads = size_t(std::max(1, QThread::idealThreadCount()));
    const size_t bands = std::min(height, threads * 4);
    const size_t rowsPerBand = (height + bands - 1) / bands;
    ns::dispatchApply(bands, [&](size_t band) {
        const size_t first = band * rowsPerBand, last = std::min(height, first + rowsPerBand);
        for (size_t y = first; y < last; ++y)
            changeAlphaOfRow(table, source + y * from.bytesPerRow, destination + y * to.bytesPerRow, width);
    });
}

// Large pictures of 8-bit components converted through the byte transform: what the float path
// does around it (reading a component, undoing premultiplication and quantising it for the
// transform; then scaling the result back by its alpha and storing it) depends only on the component
// and its pixel's alpha byte, so it is looked up in tables made by the same codecs — the same bytes as
// the float path, without its per-pixel float work. Small pictures keep the float path: making the
// tables (65 536 pixels through each codec) would cost more than it saves.
constexpr size_t kByteTablePixels = size_t(1) << 18;

struct ByteTables {
    // [alpha byte × 256 + stored colour byte] → the byte given to the transform, and the alpha's own.
    std::vector<uint8_t> colourIn, alphaIn;
    // [alpha byte × 256 + transformed colour byte] → the stored byte, and the alpha stored.
    std::vector<uint8_t> colourOut, alphaOut;
};

ByteTables makeByteTables(const PixelCodec &reader, const BitmapFormat &from, const PixelCodec &writer,
                          const BitmapFormat &to) {
    ByteTables tables;
    const size_t n = 256 * 256;
    const size_t inStride = from.bytesPerPixel(), outStride = to.bytesPerPixel();
    std::vector<uint8_t> stored(n * inStride, 0);
    for (size_t i = 0; i < n; ++i) {
        uint8_t *pixel = &stored[i * inStride];
        for (size_t c = 0; c < 3; ++c)
            pixel[reader.componentOffset(reader.firstColorComponent() + c)] = uint8_t(i % 256);
        if (reader.extraComponent() >= 0)
            pixel[reader.componentOffset(size_t(reader.extraComponent()))] = uint8_t(i / 256);
    }
    std::vector<float> unpacked(n * 4);
    reader.unpack(stored.data(), unpacked.data(), n);
    auto quantise = [](float v) { return uint8_t(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
    tables.colourIn.resize(n);
    tables.alphaIn.resize(256);
    for (size_t i = 0; i < n; ++i)
        tables.colourIn[i] = quantise(unpacked[i * 4]);
    for (size_t a = 0; a < 256; ++a)
        tables.alphaIn[a] = quantise(unpacked[a * 256 * 4 + 3]);

    std::vector<float> transformed(n * 4);
    for (size_t i = 0; i < n; ++i) {
        for (size_t c = 0; c < 3; ++c)
            transformed[i * 4 + c] = float(i % 256) * (1.0f / 255.0f);
        transformed[i * 4 + 3] = float(i / 256) * (1.0f / 255.0f);
    }
    std::vector<uint8_t> packed(n * outStride, 0);
    writer.pack(transformed.data(), packed.data(), n);
    tables.colourOut.resize(n);
    tables.alphaOut.resize(256);
    const int outColour = writer.componentOffset(writer.firstColorComponent());
    for (size_t i = 0; i < n; ++i)
        tables.colourOut[i] = packed[i * outStride + size_t(outColour)];
    if (writer.extraComponent() >= 0)
        for (size_t a = 0; a < 256; ++a)
            tables.alphaOut[a] =
                packed[a * 256 * outStride + size_t(writer.componentOffset(size_t(writer.extraComponent())))];
    return tables;
}

} // namespace

void ColorConverter::unpremultiplyRGBA8(const uint8_t *in, uint8_t *out, size_t count) {
    changeAlphaOfRow(alphaTable(AlphaChange::Unpremultiply).data(), in, out, count);
}

void ColorConverter::premultiplyRGBA8(const uint8_t *in, uint8_t *out, size_t count) {
    changeAlphaOfRow(alphaTable(AlphaChange::Premultiply).data(), in, out, count);
}

bool ColorConverter::convert(const BitmapFormat &from, const void *src, const BitmapFormat &to, void *dst,
                             RenderingIntent intent) {
    if (!src || !dst || !from.isValid() || !to.isValid()) return false;
    if (from.width != to.width || from.height != to.height) return false;
    const auto *source = static_cast<const uint8_t *>(src);
    auto *destination = static_cast<uint8_t *>(dst);
    const size_t width = from.width, height = from.height;

    // The same layout in the same space: a copy of the rows. For 8-bit components in 32-bit pixels the
    // default byte order is the big-endian one: the bytes lie in the same order.
    const auto sameOrder = [&] {
        if (from.bitmapInfo == to.bitmapInfo) return true;
        if (from.bitsPerComponent != 8 || from.bitsPerPixel != 32 || from.isFloat() || to.isFloat() ||
            from.alphaInfo() != to.alphaInfo())
            return false;
        const auto bigEndian = [](BitmapInfo order) {
            return order == kBitmapByteOrderDefault || order == kBitmapByteOrder32Big;
        };
        return bigEndian(byteOrderOf(from.bitmapInfo)) && bigEndian(byteOrderOf(to.bitmapInfo));
    };
    if (from.bitsPerComponent == to.bitsPerComponent && from.bitsPerPixel == to.bitsPerPixel && sameOrder() &&
        sameSpace(from.colorSpace, to.colorSpace)) {
        if (source == destination && from.bytesPerRow == to.bytesPerRow) return true;
        const size_t rowLength = width * from.bytesPerPixel();
        for (size_t y = 0; y < height; ++y)
            std::memmove(destination + y * to.bytesPerRow, source + y * from.bytesPerRow, rowLength);
        return true;
    }

    if (const AlphaChange change = alphaChangeBetween(from, to); change != AlphaChange::None) {
        changeAlpha(change, from, source, to, destination);
        return true;
    }

    const PixelCodec reader(from), writer(to);
    const size_t inColors = reader.colorComponents(), outColors = writer.colorComponents();
    std::shared_ptr<const Transform> transform;
    if (inColors > 0 && outColors > 0 && !sameProfile(from.colorSpace, to.colorSpace)) {
        transform = transformFor(from.colorSpace, to.colorSpace, intent);
        if (!transform) return false;
    }
    const cmsHTRANSFORM integer = transform && !from.isFloat() && !to.isFloat() &&
                                          from.bitsPerComponent == 8 && to.bitsPerComponent == 8
                                      ? transform->byteTransform()
                                      : nullptr;
    const bool clampInput = inColors > 0 && from.isFloat() && !from.colorSpace->isExtended() &&
                            from.colorSpace->model() != ColorSpaceModel::Lab;
    const bool clampOutput = outColors > 0 && to.isFloat() && !to.colorSpace->isExtended() &&
                             to.colorSpace->model() != ColorSpaceModel::Lab;

    const size_t threads = size_t(std::max(1, QThread::idealThreadCount()));
    const size_t bands = std::min(height, threads * 4);
    const size_t rowsPerBand = (height + bands - 1) / bands;
    if (integer && inColors == 3 && outColors == 3 && width * height >= kByteTablePixels) {
        const ByteTables tables = makeByteTables(reader, from, writer, to);
        const size_t inStride = from.bytesPerPixel(), outStride = to.bytesPerPixel();
        int inColour[3], outColour[3];
        for (size_t c = 0; c < 3; ++c) {
            inColour[c] = reader.componentOffset(reader.firstColorComponent() + c);
            outColour[c] = writer.componentOffset(writer.firstColorComponent() + c);
        }
        const int inAlpha = reader.hasAlpha() ? reader.componentOffset(size_t(reader.extraComponent())) : -1;
        const int outExtra =
            writer.extraComponent() >= 0 ? writer.componentOffset(size_t(writer.extraComponent())) : -1;
        ns::dispatchApply(bands, [&](size_t band) {
            std::vector<uint8_t> bytes(width * 4);
            const size_t first = band * rowsPerBand, last = std::min(height, first + rowsPerBand);
            for (size_t y = first; y < last; ++y) {
                const uint8_t *pixel = source + y * from.bytesPerRow;
                for (size_t x = 0; x < width; ++x, pixel += inStride) {
                    const size_t alpha = inAlpha >= 0 ? pixel[inAlpha] : 255;
                    const uint8_t *row = &tables.colourIn[alpha * 256];
                    uint8_t *b = &bytes[x * 4];
                    b[0] = row[pixel[inColour[0]]];
                    b[1] = row[pixel[inColour[1]]];
                    b[2] = row[pixel[inColour[2]]];
                    b[3] = tables.alphaIn[alpha];
                }
                cmsDoTransform(integer, bytes.data(), bytes.data(), cmsUInt32Number(width));
                uint8_t *out = destination + y * to.bytesPerRow;
                for (size_t x = 0; x < width; ++x, out += outStride) {
                    const uint8_t *b = &bytes[x * 4];
                    const uint8_t *row = &tables.colourOut[size_t(b[3]) * 256];
                    out[outColour[0]] = row[b[0]];
                    out[outColour[1]] = row[b[1]];
                    out[outColour[2]] = row[b[2]];
                    if (outExtra >= 0) out[outExtra] = tables.alphaOut[b[3]];
                }
            }
        });
        return true;
    }
    ns::dispatchApply(bands, [&](size_t band) {
        std::vector<float> in(width * (inColors + 1)), out(width * (outColors + 1)), scratch;
        std::vector<uint8_t> bytes(integer ? width * 4 : 0);
        const size_t first = band * rowsPerBand, last = std::min(height, first + rowsPerBand);
        for (size_t y = first; y < last; ++y) {
            reader.unpack(source + y * from.bytesPerRow, in.data(), width);
            if (clampInput) clampColor(in.data(), width, inColors);
            if (integer) {
                for (size_t i = 0; i < width * 4; ++i)
                    bytes[i] = uint8_t(std::clamp(in[i], 0.0f, 1.0f) * 255.0f + 0.5f);
                cmsDoTransform(integer, bytes.data(), bytes.data(), cmsUInt32Number(width));
                for (size_t i = 0; i < width * 4; ++i)
                    out[i] = float(bytes[i]) * (1.0f / 255.0f);
            } else if (transform) {
                transform->run(in.data(), out.data(), width, scratch);
            } else if (inColors == outColors) {
                out.swap(in);
            } else {
                // Colour to alpha-only, or alpha-only to colour (black).
                for (size_t x = 0; x < width; ++x) {
                    for (size_t c = 0; c < outColors; ++c)
                        out[x * (outColors + 1) + c] = 0.0f;
                    out[x * (outColors + 1) + outColors] = in[x * (inColors + 1) + inColors];
                }
            }
            if (clampOutput) clampColor(out.data(), width, outColors);
            writer.pack(out.data(), destination + y * to.bytesPerRow, width);
            if (!transform && inColors == outColors) out.swap(in);
        }
    });
    return true;
}

} // namespace cg
