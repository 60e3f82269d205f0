#include "filters/GVCanvasZoomFilter.h"

#include "ci/CIContext.h"

#include <benchmark/benchmark.h>
#include <vector>

// The canvas zoom filter magnifying a 4000 × 3000 image into a 1920 × 1080 view: the view shows the
// middle of the image at zoom 2, 4 and 8 and is rendered into 8-bit memory as the canvas does.
namespace {

ci::CIImagePtr sourceImage() {
    const int w = 4000, h = 3000;
    auto pixels = std::shared_ptr<uint8_t[]>(new uint8_t[size_t(w) * h * 4]);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t *p = pixels.get() + (size_t(y) * w + x) * 4;
            p[0] = uint8_t(x);
            p[1] = uint8_t(y);
            p[2] = uint8_t(x ^ y);
            p[3] = 255;
        }
    return ci::CIImage::imageWithBitmapData(std::shared_ptr<const void>(pixels, pixels.get()), size_t(w) * 4,
                                            w, h, ci::CIFormat::RGBA8, true, cg::ColorSpace::sRGB());
}

void BM_CanvasZoom(benchmark::State &state) {
    static const ci::CIImagePtr source = sourceImage();
    const double zoom = double(state.range(0));
    const ci::CIContextPtr context = ci::CIContext::context();
    std::vector<uint8_t> view(size_t(1920) * 1080 * 4);
    GVCanvasZoomFilter filter;
    filter.setValue(QVariant::fromValue(source), QStringLiteral("inputImage"));
    filter.setInputScale(zoom);
    // The view's rectangle in zoomed coordinates, centred on the image.
    const QRectF viewRect(2000 * zoom - 960, 1500 * zoom - 540, 1920, 1080);
    for (auto _ : state) {
        const ci::CIImagePtr zoomed = filter.outputImage();
        context->render(zoomed, view.data(), 1920 * 4, viewRect, ci::CIFormat::RGBA8, cg::ColorSpace::sRGB());
        benchmark::DoNotOptimize(view.data());
    }
    state.SetItemsProcessed(state.iterations() * 1920 * 1080);
}
BENCHMARK(BM_CanvasZoom)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
