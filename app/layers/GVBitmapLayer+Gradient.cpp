// The gradient tool on a bitmap layer: a press sets the start point, the drag moves the end point
// (Shift keeps 45° steps) while the canvas shows the gradient live, and the release merges it into
// the layer as one undo step "Gradient". The gradient is drawn into the main buffer when it simply
// covers the layer, else into a buffer of its own that is blended onto the pixels on release
// ("gradientBlendMode"). A canvas selection clips the gradient, soft edges included.

#include "layers/GVBitmapLayer.h"

#include "ci/CIContext.h"
#include "ci/CIFilter.h"
#include "ci/CIRect.h"
#include "filters/GVBlendMode.h"
#include "filters/GVGradientConfig.h"
#include "foundation/GVCoreImageHelpers.h"
#include "foundation/GVGeometry.h"
#include "foundation/GVRotation.h"
#include "foundation/KLGraphicsState.h"
#include "foundation/KLLocalizedString.h"
#include "layers/GVCanvasInterface.h"
#include "layers/GVDocumentInterface.h"
#include "layers/GVLayerCanvasServices.h"
#include "ns/UserDefaults.h"

namespace {

int gradientBlendMode() {
    return int(ns::UserDefaults::standardUserDefaults().integerForKey(QStringLiteral("gradientBlendMode")));
}

bool isOpaque(const GVGradientConfig &gradient) {
    for (const cg::Color &color : gradient.colors())
        if (color.alpha() < 1) return false;
    return true;
}

// The palette's gradient, or one from the stroke to the fill colour when the canvas has none.
std::shared_ptr<GVGradientConfig> paletteGradient(GVLayerCanvasServices &services) {
    if (auto gradient = services.gradientConfig()) return gradient->copy();
    auto gradient = GVGradientConfig::gradientConfig();
    gradient->addColor(cg::Color::fromQColor(services.paletteStrokeColor()), 0);
    gradient->addColor(cg::Color::fromQColor(services.paletteFillColor()), 1);
    return gradient;
}

} // namespace

bool GVBitmapLayer::gradientFollowsCanvasSelection() const {
    // The selection mask is the selection: a gradient on it (the quick mask) is not clipped by itself.
    return !isSelectionMask();
}

GVImageAccumulator::Ptr GVBitmapLayer::drawableAccumulatorForGradient() {
    const bool covers = drawingGradientConfig_ && isOpaque(*drawingGradientConfig_) &&
                        gradientBlendMode() == 0 &&
                        !(gradientFollowsCanvasSelection() && services().canvasSelectionMaskImage());
    if (covers) {
        gradientAccumulator_ = drawableAccumulator();
    } else {
        const QSizeF size = this->size();
        gradientAccumulator_ =
            emptyAccumulatorWithExtent(QRectF(0, 0, size.width(), size.height()), useIOSurface());
        if (gradientAccumulator_) {
            gradientAccumulator_->setIgnoreTrimOpts(true);
            gradientAccumulator_->setBlendMode(cg::BlendMode::Copy);
        }
    }
    return gradientAccumulator_;
}

// Draws the gradient over the layer's bounds into the context, only through the canvas selection
// when there is one (its soft edge weighting the gradient).
static void drawGradientWithSelectionClip(GVBitmapLayer &layer, const cg::BitmapContextRef &context,
                                          const GVGradientConfig &gradient, const ci::CIImagePtr &selection,
                                          const QRectF &selectionBounds) {
    if (!context) return;
    const cg::ColorSpaceRef space = layer.colorSpace();
    const QRectF bounds = layer.bounds();
    auto draw = [&] { gradient.drawInBounds(*context, bounds, nullptr, space, false); };
    cg::ImageRef mask;
    QRectF maskRect;
    if (selection && !ci::CIRectIsInfinite(selection->extent())) {
        // The selection's coverage as alpha, in the layer's coordinates.
        const QRectF extent = selection->extent();
        const ci::CIImagePtr alpha = selection->imageByApplyingFilter(QStringLiteral("CIMaskToAlpha"));
        // Rendered without colour management: the mask's stored grey is the coverage.
        static const ci::CIContextPtr unmanaged = ci::CIContext::context(
            {{ci::kCIContextWorkingColorSpace, QVariant::fromValue(cg::ColorSpaceRef())},
             {ci::kCIContextOutputColorSpace, QVariant::fromValue(cg::ColorSpaceRef())}});
        mask = unmanaged->createCGImage(alpha, extent);
        maskRect = layer.translateCanvasRectToLayerRect(extent);
    }
    if (selection && !mask) return; // a selection that cannot be drawn clips everything away
    KLDrawNSInContextAndClipToMaskUsingBounds(context, mask, draw, maskRect,
                                              layer.translateCanvasRectToLayerRect(selectionBounds));
}

ci::CIImagePtr GVBitmapLayer::imageWithLiveGradient(const ci::CIImagePtr &image, LiveGradient how) {
    const GVImageAccumulator::Ptr buffer = gradientAccumulator_;
    const std::shared_ptr<GVGradientConfig> gradient = drawingGradientConfig_;
    if (!buffer || !gradient) return image;
    ci::CIImagePtr selection;
    QRectF selectionBounds;
    if (gradientFollowsCanvasSelection()) {
        const GVBitmapLayerDocument &document = services();
        selection = document.canvasSelectionMaskImage();
        selectionBounds = document.canvasSelectionBounds();
    }
    buffer->drawCGInContextWithBlock([&](const cg::BitmapContextRef &context) {
        drawGradientWithSelectionClip(*this, context, *gradient, selection, selectionBounds);
    });
    const ci::CIImagePtr bufferImage = buffer->image();
    if (!bufferImage) return image;
    const QPointF delta = drawDelta();
    const ci::CIImagePtr drawn = bufferImage->imageByTranslating(delta.x(), delta.y());
    if (buffer == acc_) return drawn;
    if (how == LiveGradient::OnQuickMask) return drawn->imageByCompositingOverImage(image);
    const ci::CIFilterPtr blend = GVCIFilterForCGBlendMode(gradientBlendMode());
    if (!blend) return drawn->imageByCompositingOverImage(image);
    blend->setValue(QVariant::fromValue(drawn), ci::kCIInputImageKey);
    blend->setValue(QVariant::fromValue(image), ci::kCIInputBackgroundImageKey);
    const ci::CIImagePtr blended = blend->outputImage();
    return blended ? blended : image;
}

void GVBitmapLayer::commitFrameOfGradentAccumulator(const QRectF &layerRect) {
    drawableContextCheckedOut_ = false;
    if (!GVIntersectsRect(layerRect, bounds())) {
        // Nothing to merge; the buffer goes so that the screen shows no gradient any more.
        killDrawableContext();
        return;
    }
    if (gradientAccumulator_ && gradientAccumulator_ != acc_) {
        const ci::CIImagePtr gradient = gradientAccumulator_->image();
        const GVImageAccumulator::Ptr main = drawableAccumulator();
        const int mode = gradientBlendMode();
        if (mode != 0) main->setCompositeFilter(GVCIFilterForCGBlendMode(mode));
        main->compositeOverImage(gradient, layerRect);
        main->setCompositeFilter(nullptr);
    }
    killDrawableContext();
    commitFrameOfDrawableAccumulator(layerRect);
}

void GVBitmapLayer::makeGradientWithEvent(const ns::Event &event, GVLayerCanvasServices &canvasServices) {
    commitDelta();
    drawingGradientConfig_ = paletteGradient(canvasServices);
    const QPointF start = translateCanvasPointToLayerPoint(canvasServices.canvasPointForEvent(event));
    drawingGradientConfig_->setStartPoint(start);
    drawingGradientConfig_->setEndPoint(start);
    drawingGradientConfig_->setRadius(1);
    const GVImageAccumulator::Ptr buffer = drawableAccumulatorForGradient();

    const GVBitmapLayerDocument &document = services();
    const bool clipped = gradientFollowsCanvasSelection();
    const ci::CIImagePtr selection = clipped ? document.canvasSelectionMaskImage() : nullptr;
    const QRectF selectionBounds = clipped ? document.canvasSelectionBounds() : QRectF();
    const QRectF rect = selection ? translateCanvasRectToLayerRect(selectionBounds) : bounds();
    if (auto view = canvas()) view->setNeedsDisplay();

    const quint64 mask =
        ns::Event::maskForType(ns::Event::LeftMouseDragged) | ns::Event::maskForType(ns::Event::LeftMouseUp);
    for (;;) {
        QPointF point;
        std::optional<ns::Event> next = canvasServices.nextTrackingEventMatchingMask(mask, &point, 0);
        if (!next || next->type() == ns::Event::LeftMouseUp) break;
        QPointF end = translateCanvasPointToLayerPoint(point);
        if (next->modifierFlags() & ns::Event::ShiftKeyMask) end = GVSnapLine(start, end);
        drawingGradientConfig_->setEndPoint(end);
        drawingGradientConfig_->setRadius(GVDistanceBetweenPoints(start, end));
        setNeedsDisplayInRect(rect);
    }

    if (buffer) {
        buffer->discardCaches();
        // The final gradient, drawn whatever the screen last showed.
        buffer->drawCGInContextWithBlock([&](const cg::BitmapContextRef &context) {
            drawGradientWithSelectionClip(*this, context, *drawingGradientConfig_, selection,
                                          selectionBounds);
        });
        buffer->discardCaches();
    }
    commitFrameOfGradentAccumulator(rect);
    drawingGradientConfig_.reset();
    if (const auto &doc = this->document()) doc->setUndoActionName(KLLocalizedString("Gradient"));
}

void GVBitmapLayer::addGradient(const GVGradientConfig &gradient, QPointF canvasStartPoint,
                                QPointF canvasEndPoint) {
    commitDelta();
    const std::shared_ptr<GVGradientConfig> copy = gradient.copy();
    copy->setStartPoint(translateCanvasPointToLayerPoint(canvasStartPoint));
    copy->setEndPoint(translateCanvasPointToLayerPoint(canvasEndPoint));
    const GVBitmapLayerDocument &document = services();
    const ci::CIImagePtr selection = document.canvasSelectionMaskImage();
    const QRectF selectionBounds = document.canvasSelectionBounds();
    drawableAccumulator()->drawCGInContextWithBlock([&](const cg::BitmapContextRef &context) {
        context->setBlendMode(cg::BlendMode::Normal);
        drawGradientWithSelectionClip(*this, context, *copy, selection, selectionBounds);
    });
    commitFrameOfDrawableAccumulator(bounds());
}
