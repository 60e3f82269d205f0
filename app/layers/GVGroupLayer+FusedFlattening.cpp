// Flattening an 8-bit document in one pass over tiles.
//
// The general composite is a recipe of one node per layer step (source, move, fade, blend) that the
// engine renders tile by tile, converting every layer between its pixels and the working space on the
// way. Here the tree is turned into a short program instead, and each tile runs the whole program while
// it stays in cache: each layer's pixels are read straight from memory into linear light through one
// table, faded and blended with the kernel its blend mode names in the blend-mode table; the tile is
// converted out once. Every step repeats the general path's arithmetic, so the pixels are the same.
// Trees the program cannot express (masks, shown filters, floating pixels, other layer kinds, other
// colour spaces or depths) are left to the general path.

#include "ci/CIBlendKernel.h"
#include "ci/CIColorTransform.h"
#include "ci/CIFilter.h"
#include "ci/CIFormat.h"
#include "ci/CIPixelIO.h"
#include "filters/GVBlendMode.h"
#include "layers/GVBitmapLayer.h"
#include "layers/GVDocumentInterface.h"
#include "layers/GVDrawingContext.h"
#include "layers/GVGroupLayer.h"
#include "ns/Dispatch.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// table[alpha * 256 + colour]: the premultiplied linear value of an 8-bit premultiplied sRGB sample,
// computed with the operations of the engine's bitmap source (unpremultiply, decode, premultiply).
const std::vector<float> &linearTable() {
    static const std::vector<float> table = [] {
        std::vector<float> t(256 * 256);
        for (int a = 0; a < 256; ++a) {
            const float inv = a ? 1.0f / float(a) : 0.0f;
            const float alpha = float(a) * (1.0f / 255.0f);
            for (int c = 0; c < 256; ++c)
                t[size_t(a) * 256 + size_t(c)] = ci::CISRGBToLinear(float(c) * inv) * alpha;
        }
        return t;
    }();
    return table;
}

// table[alpha]: the alpha of an 8-bit sample.
const std::vector<float> &alphaTable() {
    static const std::vector<float> table = [] {
        std::vector<float> t(256);
        for (int a = 0; a < 256; ++a)
            t[size_t(a)] = float(a) * (1.0f / 255.0f);
        return t;
    }();
    return table;
}

struct Step {
    enum class Kind { Layer, BeginGroup, EndGroup };
    Kind kind = Kind::Layer;
    // Layer: its pixels and where their bottom-left pixel lies on the canvas.
    ci::CIImage::BitmapView view;
    // Layer: faded when below 1 (the colour-matrix fade of a bitmap layer). Group: the group's fade.
    float opacity = 1;
    bool fade = false;
    // Layer with a fade: per alpha level, the faded alpha, and per sample (alpha * 256 + colour) the
    // faded premultiplied linear value.
    std::vector<float> faded, fadedLinear;
    // The blend onto what lies below; none when nothing lies below yet (the image is taken as it is).
    std::shared_ptr<const ci::CIBlendKernel> blend;
    // EndGroup: no visible child, so the group leaves what lies below unchanged.
    bool empty = false;
};

std::shared_ptr<const ci::CIBlendKernel> kernelForMode(int mode) {
    const ci::CIFilterPtr filter = GVCIFilterForCGBlendMode(mode);
    if (!filter) return nullptr;
    auto kernel = ci::CIBlendKernel::kernelForFilterName(filter->name());
    // Only kernels that leave the background alone where the foreground has no pixels: the tiles then
    // skip the parts of a layer's rectangle that lie outside its bitmap.
    return kernel && kernel->extentRule() == ci::CIBlendKernel::ExtentRule::Union ? kernel : nullptr;
}

bool groupIsPlain(const GVLayer &group) {
    return !group.maskIsEnabled() && !group.zaredaPreviewFilter() &&
           !(group.showStyleChain() && !group.styleChain().empty());
}

// Appends the steps of the group's visible children; `below` says whether an image lies below them
// (the first child of a sub-composite is taken as it is) and is set once one does. False when a child
// needs the general path.
bool compile(GVGroupLayer &group, bool &below, std::vector<Step> *program) {
    const auto children = group.layers();
    for (const auto &child : children) {
        if (!child->visible()) continue;
        if (auto inner = std::dynamic_pointer_cast<GVGroupLayer>(child)) {
            if (inner->layers().empty()) continue;
            if (!inner->needsSubComposite()) {
                if (!compile(*inner, below, program)) return false;
                continue;
            }
            if (!groupIsPlain(*inner)) return false;
            Step begin;
            begin.kind = Step::Kind::BeginGroup;
            program->push_back(begin);
            const size_t first = program->size();
            bool inside = false;
            if (!compile(*inner, inside, program)) return false;
            Step end;
            end.kind = Step::Kind::EndGroup;
            end.empty = program->size() == first;
            end.opacity = inner->opacity();
            end.fade = std::fabs(1.0 - double(inner->opacity())) > std::ldexp(1.0, -23);
            if (below) {
                end.blend = kernelForMode(inner->compositingMode());
                if (!end.blend) return false;
            }
            program->push_back(end);
            below = below || !end.empty;
            continue;
        }
        if (!child->isBitmap()) return false;
        const ci::CIImagePtr image = child->imageForFusedFlattening();
        Step step;
        if (!image || !image->bitmapView(&step.view)) return false;
        const ci::CIImage::BitmapView &v = step.view;
        if (v.format != ci::CIFormat::RGBA8 || !v.premultiplied || !v.colorSpace || !v.memory) return false;
        const auto toWorking =
            ci::CIColorTransform::transform(v.colorSpace, cg::ColorSpace::extendedLinearSRGB());
        if (!toWorking || !toWorking->isSRGBToLinear()) return false;
        step.opacity = child->opacity();
        step.fade = child->opacity() < 1.0f;
        if (step.fade) {
            // The colour-matrix fade: unpremultiply, scale alpha (clamped), premultiply, computed once
            // per sample with the same operations.
            const float *linear = linearTable().data();
            step.faded.resize(256);
            step.fadedLinear.resize(256 * 256);
            for (int a = 0; a < 256; ++a) {
                const float alpha = float(a) * (1.0f / 255.0f);
                const float reciprocal = alpha > 0 ? 1.0f / alpha : 0.0f;
                const float faded = std::clamp(step.opacity * alpha, 0.0f, 1.0f);
                step.faded[size_t(a)] = faded;
                for (int c = 0; c < 256; ++c)
                    step.fadedLinear[size_t(a) * 256 + size_t(c)] =
                        linear[size_t(a) * 256 + size_t(c)] * reciprocal * faded;
            }
        }
        if (below) {
            step.blend = kernelForMode(child->compositingMode());
            if (!step.blend) return false;
        }
        program->push_back(std::move(step));
        below = true;
    }
    return true;
}

// One tile of the canvas: its pixels as premultiplied working-space floats, rows bottom first.
// `clear` while nothing has been drawn into it since it was reset to transparent.
struct TileBuffer {
    int width = 0, height = 0;
    bool clear = true;
    std::vector<float> pixels;
    void reset(int w, int h) {
        width = w;
        height = h;
        clear = true;
        pixels.assign(size_t(w) * size_t(h) * 4, 0.0f);
    }
    float *row(int y) { return pixels.data() + size_t(y) * size_t(width) * 4; }
};

// Loads the layer's pixels of row `y` (canvas), columns [x0, x1), faded as the bitmap layer fades:
// each sample is looked up in the step's tables (or the shared ones without a fade).
void loadRow(const Step &step, int y, int x0, int x1, float *out) {
    const ci::CIImage::BitmapView &v = step.view;
    const float *linear = step.fade ? step.fadedLinear.data() : linearTable().data();
    const float *alpha = step.fade ? step.faded.data() : alphaTable().data();
    const uint8_t *src =
        v.memory + size_t(v.height - 1 - (y - v.origin.y())) * v.bytesPerRow + size_t(x0 - v.origin.x()) * 4;
    for (int x = x0; x < x1; ++x, src += 4, out += 4) {
        const float *lin = linear + size_t(src[3]) * 256;
        out[0] = lin[src[0]];
        out[1] = lin[src[1]];
        out[2] = lin[src[2]];
        out[3] = alpha[src[3]];
    }
}

// Runs the program over the canvas in tiles on every core: the composite as an 8-bit image in the space.
cg::ImageRef renderFused(const std::vector<Step> &program, const ci::CIColorTransform &fromWorking,
                         const QRect &canvas, const cg::ColorSpaceRef &space) {
    const cg::BitmapFormat format = ci::CIBitmapFormatForFormat(ci::CIFormat::RGBA8, size_t(canvas.width()),
                                                                size_t(canvas.height()), true, space);
    const size_t bytes = format.byteCount();
    if (!bytes) return nullptr;
    std::shared_ptr<uint8_t[]> pixels(new (std::nothrow) uint8_t[bytes]);
    if (!pixels) return nullptr;

    constexpr int kTileWidth = 512, kTileHeight = 32;
    const int columns = (canvas.width() + kTileWidth - 1) / kTileWidth;
    const int rows = (canvas.height() + kTileHeight - 1) / kTileHeight;
    ns::dispatchApply(size_t(columns) * size_t(rows), [&](size_t index) {
        const QRect tile(canvas.x() + int(index % size_t(columns)) * kTileWidth,
                         canvas.y() + int(index / size_t(columns)) * kTileHeight, kTileWidth, kTileHeight);
        const QRect r = tile.intersected(canvas);
        // Buffers kept per thread from tile to tile: fresh ones of this size would each be new pages.
        thread_local std::vector<TileBuffer> stack;
        thread_local std::vector<float> source;
        if (stack.empty()) stack.emplace_back();
        stack[0].reset(r.width(), r.height());
        source.resize(size_t(r.width()) * 4);
        size_t depth = 0;
        for (const Step &step : program) {
            if (step.kind == Step::Kind::BeginGroup) {
                if (++depth == stack.size()) stack.emplace_back();
                stack[depth].reset(r.width(), r.height());
                continue;
            }
            if (step.kind == Step::Kind::EndGroup) {
                TileBuffer &group = stack[depth--];
                if (step.empty) continue;
                TileBuffer &below = stack[depth];
                below.clear = false;
                const int n = r.width();
                for (int y = 0; y < r.height(); ++y) {
                    float *g = group.row(y);
                    if (step.fade)
                        for (int i = 0; i < n * 4; ++i)
                            g[i] *= step.opacity;
                    if (!step.blend) {
                        std::memcpy(below.row(y), g, size_t(n) * 4 * sizeof(float));
                        continue;
                    }
                    step.blend->function()(g, below.row(y), below.row(y), n);
                }
                continue;
            }
            const ci::CIImage::BitmapView &v = step.view;
            const QRect part = v.valid.intersected(r);
            TileBuffer &below = stack[depth];
            if (part.isEmpty()) continue;
            const int n = part.width();
            // Source over a transparent tile gives the source's own values (s + 0 · (1 − as) is s for
            // the finite, non-negative samples the tables hold): the first layer of a tile is loaded.
            const bool load = !step.blend || (below.clear && step.blend == ci::CIBlendKernel::sourceOver());
            below.clear = false;
            for (int y = part.y(); y <= part.bottom(); ++y) {
                float *dst = below.row(y - r.y()) + size_t(part.x() - r.x()) * 4;
                if (load) {
                    loadRow(step, y, part.x(), part.right() + 1, dst);
                    continue;
                }
                loadRow(step, y, part.x(), part.right() + 1, source.data());
                step.blend->function()(source.data(), dst, dst, n);
            }
        }
        // Out of the working space once, as a render of the recipe writes its pixels; to sRGB in one
        // pass that gives the same bytes (opaque pixels encoded by table).
        const bool toSRGB8 = fromWorking.isLinearToSRGB();
        for (int y = 0; y < r.height(); ++y) {
            float *row = stack[0].row(y);
            uint8_t *out = pixels.get() + size_t(canvas.bottom() - (r.y() + y)) * format.bytesPerRow +
                           size_t(r.x() - canvas.x()) * 4;
            if (toSRGB8) {
                ci::CIStoreLinearAsSRGB8(row, out, r.width(), true);
                continue;
            }
            ci::CIUnpremultiply(row, r.width());
            fromWorking.apply(row, r.width());
            ci::CIPremultiply(row, r.width());
            ci::CIStorePixels(row, ci::CIFormat::RGBA8, out, r.width());
        }
    });
    return cg::Image::createWithStorage(format, pixels);
}

} // namespace

cg::ImageRef GVGroupLayer::newFusedFlattenedImage8(const QRect &canvas, const cg::ColorSpaceRef &space) {
    const FusedFlattening render = fusedFlattening8(canvas, space);
    return render ? render() : nullptr;
}

GVGroupLayer::FusedFlattening GVGroupLayer::fusedFlattening8(const QRect &canvas,
                                                             const cg::ColorSpaceRef &space) {
    if (canvas.isEmpty() || canvas.x() != 0 || canvas.y() != 0 || !space) return nullptr;
    if (auto context = GVDrawingContext::currentContext(); context && context->drawingMode() != 0)
        return nullptr;
    if (needsSubComposite() || !groupIsPlain(*this)) return nullptr;
    // Filters that follow the canvas selection take the general path.
    if (auto *services = dynamic_cast<GVBitmapLayerDocument *>(document().get());
        services && services->canvasSelectionMaskImage())
        return nullptr;
    const auto fromWorking = ci::CIColorTransform::transform(cg::ColorSpace::extendedLinearSRGB(), space);
    if (!fromWorking) return nullptr;

    // The program, with the layers' images that own the pixels it reads, is shared by the render,
    // which may run on another thread: it reads only memory nothing writes while it runs.
    auto program = std::make_shared<std::vector<Step>>();
    // The base group's children blend onto the document's empty base image: something lies below.
    bool below = true;
    if (!compile(*this, below, program.get())) return nullptr;
    return [program, fromWorking, canvas, space]() -> cg::ImageRef {
        return renderFused(*program, *fromWorking, canvas, space);
    };
}
