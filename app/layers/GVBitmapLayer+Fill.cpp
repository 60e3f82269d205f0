// Clearing and filling a bitmap layer or its selection. Both work on the committed pixels, honour a
// soft selection (partial clearing or filling at its edge) and end with one commit and a named undo
// step. Reading the selection's corner pixels commits a pending move first and treats a corner outside
// the pixels as transparent.

#include "ci/CIColor.h"
#include "ci/CIFilter.h"
#include "foundation/GVAlertPanels.h"
#include "foundation/GVGeometry.h"
#include "foundation/GVLog.h"
#include "foundation/KLLocalizedString.h"
#include "foundation/KLPixelValue.h"
#include "layers/GVBitmapLayer.h"
#include "layers/GVBitmapLayerEditing.h"
#include "layers/GVLayerCanvasServices.h"

#include <algorithm>
#include <cmath>

namespace {

// A colour as a Core Image colour in sRGB components.
ci::CIColor ciColorOf(const QColor &color) {
    // Colours held in another model, such as HSV, are converted first so that the components read
    // below are true RGB values.
    const QColor rgb = color.toRgb();
    return ci::CIColor(rgb.redF(), rgb.greenF(), rgb.blueF(), rgb.alphaF());
}

} // namespace

// Runs from the checks that can stop or redirect it to the clearing itself. A pending move is
// committed and a float image dropped before either the selection or the whole layer is cleared.
void GVBitmapLayer::deleteAction(const void *sender, bool shouldIgnoreFillShortcut) {
    if (checkIfLockedAndStopIfUnlockDeclined()) return;
    // A layer that passes itself as sender skips the fill shortcut, so its own deletes can't turn
    // into fills while Option is held.
    if (!shouldIgnoreFillShortcut && optionKeyDownForCanvas() && sender != this) {
        fillSelection(sender);
        return;
    }
    if (auto overlay = firstOverlayGeneratingZaredaFilter()) {
        const int answer = GVRunAlertPanel(
            KLLocalizedString("Flatten Layer Filters?"),
            KLLocalizedString("The %1 filter is drawing over your layer. Deleting will have no effect unless "
                              "you flatten your layer filters.")
                .arg(overlay->localizedName()),
            KLLocalizedString("Flatten"), KLLocalizedString("Ignore"));
        // Ignore doesn't cancel: the delete goes on under the filter that hides its effect.
        if (answer == 1) commitLayerStyleAction();
    }
    // Comes before the selection is translated below, so that its rectangle and mask are worked
    // out for the layer's settled position.
    commitDelta();
    if (floatImage()) {
        // Dropped without being placed.
        setFloatImageFrame(QRectF());
        setFloatImage(nullptr);
    }
    willUseUndoAccumulator();
    if (hasCanvasSelection()) {
        // One extra pixel on each side takes in the selection's soft edge, so (10, 10, 20, 20)
        // becomes (9, 9, 22, 22) before it is clipped to the layer.
        const QRectF r = GVExpandRect(translatedCanvasSelectionRectForLayer(), 1).intersected(bounds());
        if (!r.isEmpty()) {
            ci::CIImagePtr mask = translatedSelectionMaskForLayer()->imageByCroppingToRect(r);
            ci::CIImagePtr committed = CIImageFromUndoContext()->imageByCroppingToRect(r);
            // The mask weighs the empty image against the committed one. A pixel with alpha 0.8
            // that is a quarter selected keeps three quarters of it, 0.6.
            ci::CIImagePtr cleared = committed->imageByApplyingFilter(
                QStringLiteral("CIBlendWithMask"),
                {{ci::kCIInputImageKey, QVariant::fromValue(emptyBaseImage())},
                 {ci::kCIInputBackgroundImageKey, QVariant::fromValue(committed)},
                 {ci::kCIInputMaskImageKey, QVariant::fromValue(mask)}});
            // The pixels are replaced, not composited: laying a transparent picture over them
            // would erase nothing.
            drawableAccumulator()->setImage(cleared->imageByCroppingToRect(r), r);
            commitFrameOfDrawableAccumulator(r);
        }
    } else {
        GVImageAccumulator::Ptr main = drawableAccumulator();
        // Only the area that holds paint is cleared and committed. An empty layer makes no commit,
        // though the action is still named.
        const QRectF opaque = main->trimExtent();
        if (opaque.width() > 0 && opaque.height() > 0) {
            main->clearRect(opaque);
            commitFrameOfDrawableAccumulator(opaque);
        }
    }
    setActionName(KLLocalizedString("Delete"));
}

// Returns true only after pixels were committed. An invalid colour, a declined unlock or an empty
// area gives false.
bool GVBitmapLayer::fillWithColor(const QColor &color, bool shouldClipToSelection) {
    if (!color.isValid()) {
        GVLog(QStringLiteral("Passed color %1 is not a NSColor. Bailing.").arg(color.name(QColor::HexArgb)));
        return false;
    }
    if (checkIfLockedAndStopIfUnlockDeclined()) return false;
    // Unlike deleteAction, which drops the float image, a fill first places it, so the colour
    // lands on top of it.
    placeFloatImageAndDestroyCache(true);
    commitDelta();
    willUseUndoAccumulator();
    // This image has no edges of its own; the crop to r further down limits it.
    ci::CIImagePtr fill = ci::CIImage::imageWithColor(ciColorOf(color));
    QRectF r = bounds();
    if (shouldClipToSelection && hasCanvasSelection()) {
        r = translatedCanvasSelectionRectForLayer().intersected(bounds());
        // Outside the selection the colour fades to the empty image, so a half-selected pixel
        // receives half the fill.
        fill = fill->imageByApplyingFilter(
            QStringLiteral("CIBlendWithMask"),
            {{ci::kCIInputBackgroundImageKey, QVariant::fromValue(ci::CIImage::emptyImage())},
             {ci::kCIInputMaskImageKey, QVariant::fromValue(translatedSelectionMaskForLayer())}});
    }
    r = GVIntegralRect(r);
    if (r.isEmpty()) return false;
    // Composited over what is there, so a translucent colour lets the old pixels show through.
    drawableAccumulator()->compositeOverImage(fill->imageByCroppingToRect(r), r);
    commitFrameOfDrawableAccumulator(r);
    setActionName(KLLocalizedString("Fill"));
    return true;
}

void GVBitmapLayer::fillSelection(const void *) {
    GVLayerCanvasServices *canvas = canvasServices();
    // Shift picks the stroke colour instead of the fill colour. Without canvas services these fall
    // back to white and black.
    const QColor color = shiftKeyDownForCanvas()
                             ? (canvas ? canvas->paletteStrokeColor() : QColor(255, 255, 255))
                             : (canvas ? canvas->paletteFillColor() : QColor(0, 0, 0));
    fillSelectionWithColor(color);
}

void GVBitmapLayer::uiFillSelection() {
    // A pending move is committed first, so that the buffer covers what the corners are read from.
    commitDelta();
    willUseUndoAccumulator();
    const QRectF b = hasCanvasSelection() ? translatedCanvasSelectionRectForLayer() : bounds();
    const double x = b.x(), y = b.y(), w = b.width(), h = b.height();
    // These are the centre-most addresses of the outer pixels, so the far edge is one less than
    // origin plus size: x = 10 with width 20 gives columns 10 and 29. The order is top left,
    // bottom left, top right, bottom right.
    const QPointF corners[4] = {{x, y + h - 1}, {x, y}, {x + w - 1, y + h - 1}, {x + w - 1, y}};
    KLPixelValue pixels[4];
    drawableAccumulator()->readCGContextWithBlock([&](const cg::BitmapContextRef &context) {
        for (int i = 0; i < 4; ++i) {
            const QPointF p(std::floor(corners[i].x()), std::floor(corners[i].y()));
            std::optional<KLPixelValue> value;
            // Checked before the read because a selection can reach past the layer's pixels.
            if (p.x() >= 0 && p.y() >= 0 && p.x() < double(context->width()) &&
                p.y() < double(context->height()))
                value = KLPixelValueForPointInContext(context, p.x(), p.y());
            // Outside the pixels: transparent.
            pixels[i] = value ? *value : KLPixelValue::pixelValueWith32(KLPixel32{});
        }
    });
    QColor color;
    // Four equal corners keep their exact colour, read in the layer's colour space. Otherwise the
    // components are averaged: red at 1 in two corners and 0 in the others gives 0.5, and a corner
    // outside the pixels pulls the alpha down.
    if (pixels[2] == pixels[0] && pixels[0] == pixels[3] && pixels[3] == pixels[1]) {
        color = pixels[0].colorWithCGColorSpace(colorSpace()).toQColor();
    } else {
        KLPixel32 sum{};
        for (const KLPixelValue &p : pixels) {
            const KLPixel32 f = p.asPixel32F();
            sum.r += f.r;
            sum.g += f.g;
            sum.b += f.b;
            sum.a += f.a;
        }
        color = QColor::fromRgbF(sum.r * 0.25f, sum.g * 0.25f, sum.b * 0.25f, sum.a * 0.25f);
    }
    if (!color.isValid()) return;
    // The action is renamed only when something was filled, so a failed fill doesn't relabel an
    // earlier step.
    if (fillSelectionWithColor(color)) setActionName(KLLocalizedString("UI Fill Selection"));
}

void GVBitmapLayer::fillSelectionWithAverageSelectedColor() {
    willUseUndoAccumulator();
    cg::BitmapContextRef selected = newContextRefFromSelectionWithOptions({});
    if (!selected) return;
    ci::CIImagePtr image = ci::CIImage::imageWithCGImage(selected->createImage(), CIImageOptions());
    ci::CIImagePtr average =
        image->imageByApplyingFilter(QStringLiteral("CIAreaAverage"),
                                     {{QStringLiteral("inputExtent"),
                                       QVariant::fromValue(ci::CIVector::vectorWithRect(image->extent()))}});
    if (!average) return;
    float rgba[4] = {0, 0, 0, 0};
    // The average is a single pixel, so one row is four floats of four bytes, the 16 passed here.
    // The results are clamped below because float rendering can leave the range 0 to 1.
    services().metalContext()->render(average, rgba, 16, QRectF(0, 0, 1, 1), ci::CIFormat::RGBAf,
                                      colorSpace());
    // The average's alpha is dropped: the fill is opaque.
    fillSelectionWithColor(QColor::fromRgbF(std::clamp(rgba[0], 0.f, 1.f), std::clamp(rgba[1], 0.f, 1.f),
                                            std::clamp(rgba[2], 0.f, 1.f), 1.0f));
}
