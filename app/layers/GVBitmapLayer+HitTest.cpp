// Whether a canvas point is over a visible pixel of a bitmap layer, and the colour there. Floating
// pixels under the point decide alone; a layer in the mask blend mode (508) is hit where it is not
// white; a layer whose mask or shown filters change its look is tested on one rendered pixel.

#include "foundation/GVBitmapContext.h"
#include "foundation/KLPixelValue.h"
#include "layers/GVBitmapLayer.h"
#include "layers/GVBitmapLayerEditing.h"

namespace {

constexpr int maskBlendMode = 508;

// The floating pixels' colour at a canvas point inside their frame, in their own space.
std::optional<cg::Color> floatingColor(const GVBitmapLayer &layer, const cg::ImageRef &image,
                                       QPointF canvasPoint) {
    if (!image) return cg::Color::rgb(0, 0, 0, 0);
    cg::BitmapContextRef context =
        layer.newContextOfSize(QSizeF(double(image->width()), double(image->height())));
    if (!context) return std::nullopt;
    GVCGContextCopyImage(context, image);
    const QPointF p = canvasPoint - layer.floatImageFrame().topLeft();
    return GVColorForPointInBitmapContext(context, p.x(), p.y());
}

} // namespace

bool GVBitmapLayer::hitTestCanvasPoint(QPointF canvasPoint) {
    if (floatImage() && floatImageFrame().contains(canvasPoint)) {
        const std::optional<cg::Color> color = floatingColor(*this, floatImage()->CGImage(), canvasPoint);
        return color && color->toQColor().alphaF() > 0;
    }
    const QPointF q = translateCanvasPointToLayerPoint(canvasPoint);
    if (!bounds().contains(q)) return false;
    GVImageAccumulator::Ptr main = drawableAccumulator();
    if (!main) return false;
    if (compositingMode() == maskBlendMode) {
        bool hit = false;
        main->readLock([&] {
            if (auto value = KLPixelValueForPointInContext(main->drawableContext(), q.x(), q.y())) {
                const KLPixel32 f = value->asPixel32F();
                hit = (f.r + f.g + f.b) / 3.0 < 0.999;
            }
        });
        return hit;
    }
    if (maskIsEnabled() || (showStyleChain() && !styleChain().empty())) {
        if (!hitTestAcc_) hitTestAcc_ = emptyAccumulatorWithExtent(QRectF(0, 0, 1, 1), true);
        if (!hitTestAcc_) return false;
        ci::CIImagePtr screen;
        {
            bitmap_editing::DocumentContextScope scope(document());
            screen = CIImageForScreenByBlendingOntoImage(nullptr, 1);
        }
        if (!screen) return false;
        hitTestAcc_->setImage(screen->imageByTranslating(1 - canvasPoint.x(), 1 - canvasPoint.y()));
        bool hit = false;
        hitTestAcc_->readLock([&] {
            if (auto value = KLPixelValueForPointInContext(hitTestAcc_->drawableContext(), 0, 0))
                hit = value->asPixel32F().a > 0.00001f;
        });
        return hit;
    }
    bool hit = false;
    main->readLock([&] {
        hit = GVPremultipliedAlphaForPointInBitmapContext(main->drawableContext(), q.x(), q.y()) > 0;
    });
    return hit;
}

std::optional<QColor> GVBitmapLayer::colorAtCanvasPoint(QPointF canvasPoint) {
    const std::optional<cg::Color> color = pixelColorAtCanvasPoint(canvasPoint);
    if (!color) return std::nullopt;
    return color->toQColor();
}

std::optional<cg::Color> GVBitmapLayer::pixelColorAtCanvasPoint(QPointF canvasPoint) {
    if (floatImage() && floatImageFrame().contains(canvasPoint))
        return floatingColor(*this, floatImage()->CGImage(), canvasPoint);
    const QPointF q = translateCanvasPointToLayerPoint(canvasPoint);
    if (!bounds().contains(q)) return cg::Color::rgb(0, 0, 0, 0);
    GVImageAccumulator::Ptr main = drawableAccumulator();
    if (!main) return cg::Color::rgb(0, 0, 0, 0);
    cg::Color color = cg::Color::rgb(0, 0, 0, 0);
    main->readWriteLock(
        [&] { color = GVColorForPointInBitmapContext(main->drawableContext(), q.x(), q.y()); });
    return color;
}
