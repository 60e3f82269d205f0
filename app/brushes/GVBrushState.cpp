// The brush's fields, their setters (each with its clamp and tolerance) and the mask it stamps.
// Setters change nothing, and post nothing, when the new value equals the stored one within the
// setter's tolerance.

#include "brushes/GVBrushState.h"

#include "ns/NotificationCenter.h"
#include "ns/UserDefaults.h"

#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QThread>
#include <QTransform>
#include <algorithm>
#include <cmath>

const QString GVBrushState::AttributeDidChangeNotification =
    QStringLiteral("GVBrushAttributeDidChangeNotification");

namespace {

constexpr double kTolerance = 1e-6;
// This is 2 to the power -23, the spacing of single-precision numbers just above 1. Only
// setVelocityThinStrength uses it, so that setter notices finer steps than the others do.
constexpr double kFloatEpsilon = 1.1920928955078125e-07;
// The same tag that GVErasePaletteViewController maps to "Erase".
constexpr qint64 kEraserToolTag = 15;

// The comparison is strict, so a difference equal to the tolerance counts as a change.
bool same(double a, double b, double tolerance = kTolerance) {
    return std::fabs(a - b) < tolerance;
}

// A premultiplied white image whose alpha is the coverage function at each pixel centre (y up:
// row 0 of the image is the top row).
template <typename F> QImage coverageImage(int width, int height, F coverage) {
    QImage image(width, height, QImage::Format_RGBA8888_Premultiplied);
    for (int row = 0; row < height; ++row) {
        uchar *line = image.scanLine(row);
        // Turns the row into a y-up pixel centre: with a height of 4, row 0 gives 3.5 and row 3
        // gives 0.5.
        const double y = height - row - 0.5;
        for (int x = 0; x < width; ++x) {
            const double c = std::clamp(coverage(x + 0.5, y), 0.0, 1.0);
            // Premultiplied white has all four bytes equal to the alpha, so one value fills the
            // pixel: coverage 0.5 gives 127.5, rounded to 128.
            const uchar v = uchar(std::lround(c * 255));
            line[4 * x] = line[4 * x + 1] = line[4 * x + 2] = line[4 * x + 3] = v;
        }
    }
    return image;
}

} // namespace

GVBrushState::GVBrushState() = default;
GVBrushState::~GVBrushState() = default;

GVBrushStatePtr GVBrushState::brush() {
    return std::make_shared<GVBrushState>();
}

GVBrushStatePtr GVBrushState::brushWithDictionary(const QVariantMap &dictionary) {
    auto brush = GVBrushState::brush();
    brush->loadDictionaryRep(dictionary);
    return brush;
}

GVBrushStatePtr GVBrushState::pencilBrush() {
    const ns::UserDefaults &defaults = ns::UserDefaults::standardUserDefaults();
    auto brush = GVBrushState::brush();
    // Must come before the setters below, and is left on for the life of the brush. The
    // preferences are read once, here, so a later change in the pencil palette shows only in a
    // newly made pencil brush.
    brush->setHaltUpdates(true);
    brush->setIsPencil(true);
    brush->setSpacing(1);
    brush->setBrushSize(float(defaults.doubleForKey(QStringLiteral("pixelBrushSize"))));
    brush->setPressureCausesWidth(defaults.boolForKey(QStringLiteral("pencilTabletPressure")));
    brush->setAaPencil(defaults.boolForKey(QStringLiteral("antiAliasPencil")));
    brush->setIsRoundPencil(defaults.boolForKey(QStringLiteral("roundPencil")));
    brush->setCompositeMode(int(defaults.integerForKey(QStringLiteral("pencilCGBlendMode"))));
    return brush;
}

// The two images are assigned again after the load so that the copy points at the very same
// objects instead of a re-decoded PNG. Writing the fields directly is enough, because the new
// brush has not built a mask yet that would need dropping.
GVBrushStatePtr GVBrushState::copy() const {
    auto brush = brushWithDictionary(dictionaryRepShouldIncludePreviews(false));
    brush->brushToolTag_ = brushToolTag_;
    brush->originalBrushImage_ = originalBrushImage_;
    brush->preview_ = preview_;
    return brush;
}

// Bound controls hear the signal first, then observers get the notification. Without an
// application object there is no main thread to compare with, and the change is posted from
// whichever thread made it.
void GVBrushState::postChangeNotif() {
    if (haltUpdates_) return;
    if (QCoreApplication::instance() && QThread::currentThread() != QCoreApplication::instance()->thread())
        return;
    emit brushChanged();
    ns::NotificationCenter::defaultCenter().postNotificationName(AttributeDidChangeNotification, this);
}

// The caches go before anyone is told, so an observer that asks for brushMask() in its callback
// gets one built from the new value. The cached wide preview goes in either case, except when
// clearMask is false and updates are halted.
void GVBrushState::changed(bool clearMask) {
    if (clearMask) clearCaches();
    updateWidePreview();
    postChangeNotif();
}

void GVBrushState::clearCaches() {
    brushMaskCache_.reset();
    retinaWidePreview_.reset();
}

void GVBrushState::updateWidePreview() {
    if (!haltUpdates_) retinaWidePreview_.reset();
}

// ---- setters ----

void GVBrushState::setBrushSize(double size) {
    if (same(size, brushSize_)) return;
    // The lower bound keeps the radius above zero: asking for 0 stores 0.01.
    brushSize_ = std::max(size, 0.01);
    changed(true);
}

void GVBrushState::setBrushSquish(double squish) {
    if (same(squish, brushSquish_)) return;
    // Stopping at 99 always leaves some height: updateMask keeps (100 - squish) percent of it, and
    // raises a result below one pixel to 1.
    brushSquish_ = std::clamp(squish, 0.0, 99.0);
    changed(true);
}

void GVBrushState::setBrushRotateDeg(double degrees) {
    if (same(degrees, brushRotateDeg_)) return;
    brushRotateDeg_ = degrees;
    changed(true);
}

void GVBrushState::setSoftness(double softness) {
    if (same(softness, softness_)) return;
    softness_ = softness;
    changed(true);
}

void GVBrushState::setOpacity(double opacity) {
    if (same(opacity, opacity_)) return;
    opacity_ = opacity;
    // The mask carries the opacity in its alpha, so it has to be rebuilt. layerBlendOpacity below
    // does not enter updateMask, and its setter leaves the mask alone.
    changed(true);
}

void GVBrushState::setLayerBlendOpacity(double opacity) {
    if (same(opacity, layerBlendOpacity_)) return;
    layerBlendOpacity_ = opacity;
    changed(false);
}

void GVBrushState::setJitter(double jitter) {
    if (same(jitter, jitter_)) return;
    jitter_ = jitter;
    changed(false);
}

void GVBrushState::setBrushPressureLowerThreshold(double threshold) {
    if (same(threshold, brushPressureLowerThreshold_)) return;
    brushPressureLowerThreshold_ = threshold;
    changed(false);
}

void GVBrushState::setSpacing(double spacing) {
    if (same(spacing, spacing_)) return;
    // Keeps the spacing above zero, so it cannot become a step of no length.
    spacing_ = std::max(spacing, 0.001);
    changed(false);
}

void GVBrushState::setVelocityThinStrength(double strength) {
    if (same(strength, velocityThinStrength_, kFloatEpsilon)) return;
    velocityThinStrength_ = strength;
    changed(false);
}

void GVBrushState::setPressureCausesOpacity(bool on) {
    if (on == pressureCausesOpacity_) return;
    pressureCausesOpacity_ = on;
    changed(false);
}

void GVBrushState::setPressureCausesWidth(bool on) {
    if (on == pressureCausesWidth_) return;
    pressureCausesWidth_ = on;
    changed(false);
}

void GVBrushState::setVelocityCausesWidth(bool on) {
    if (on == velocityCausesWidth_) return;
    velocityCausesWidth_ = on;
    changed(false);
}

void GVBrushState::setSmoothLines(bool on) {
    if (on == smoothLines_) return;
    smoothLines_ = on;
    changed(false);
}

void GVBrushState::setRotateBrush(bool on) {
    if (on == rotateBrush_) return;
    rotateBrush_ = on;
    changed(false);
}

void GVBrushState::setColorize(bool on) {
    if (on == colorize_) return;
    colorize_ = on;
    changed(true);
}

void GVBrushState::setCompositeMode(int mode) {
    if (mode == compositeMode_) return;
    compositeMode_ = mode;
    changed(true);
}

void GVBrushState::setOriginalBrushImage(const cg::ImageRef &image) {
    // Compares the references, not the pixels: an equal picture decoded a second time counts as a
    // new image and drops the mask.
    if (image == originalBrushImage_) return;
    originalBrushImage_ = image;
    changed(true);
}

void GVBrushState::setAccumulativeDabs(bool on) {
    if (on == accumulativeDabs_) return;
    accumulativeDabs_ = on;
    emit brushChanged();
}

void GVBrushState::setBrushName(const QString &name) {
    if (name == brushName_) return;
    // The name affects no pixels, so the caches stay and only the signal goes out.
    brushName_ = name;
    emit brushChanged();
}

// ---- the mask ----

cg::ImageRef GVBrushState::brushMask() {
    // A null result is not remembered as such, so the next call tries to build the mask again.
    if (!brushMaskCache_) brushMaskCache_ = updateMask();
    return brushMaskCache_;
}

// The first shape that applies wins: square eraser, brush image, pencil, soft round tip. Squish
// and rotation follow, then the brush image is fitted to the size, and the opacity is multiplied
// in last. A setting newly used here needs a setter that clears the mask cache.
cg::ImageRef GVBrushState::updateMask() {
    const double r = brushSize_ / 2;
    QImage mask;
    const bool squareEraser =
        brushToolTag_ == kEraserToolTag &&
        ns::UserDefaults::standardUserDefaults().boolForKey(QStringLiteral("squareEraser"));
    bool fromImage = false;
    if (squareEraser) {
        // Raised directly: the square mask needs at least one pixel.
        if (brushSize_ < 1) brushSize_ = 1;
        // Subtracting 1e-9 keeps rounding noise from adding a row: 40.0000000001 still gives 40,
        // while 10.2 gives 11.
        const int side = std::max(1, int(std::ceil(brushSize_ - 1e-9)));
        mask = coverageImage(side, side, [](double, double) { return 1.0; });
    } else if (originalBrushImage_) {
        // The brush image's dark parts paint: the coverage is its alpha less its (premultiplied) grey.
        const QImage source = originalBrushImage_->toQImage(QImage::Format_RGBA8888_Premultiplied);
        mask = QImage(source.size(), QImage::Format_RGBA8888_Premultiplied);
        for (int y = 0; y < source.height(); ++y) {
            const uchar *in = source.constScanLine(y);
            uchar *out = mask.scanLine(y);
            for (int x = 0; x < source.width(); ++x) {
                // The weights add up to 1, so opaque black gives 255 - 0 = 255 and opaque white
                // 255 - 255 = 0. Half-transparent black, with alpha 128, gives 128.
                const double grey = 0.3 * in[4 * x] + 0.59 * in[4 * x + 1] + 0.11 * in[4 * x + 2];
                const uchar v = uchar(std::clamp(std::lround(in[4 * x + 3] - grey), 0L, 255L));
                out[4 * x] = out[4 * x + 1] = out[4 * x + 2] = out[4 * x + 3] = v;
            }
        }
        fromImage = true;
    } else if (isPencil_) {
        const int side = std::max(1, int(std::ceil(2 * r - 1e-9)));
        const bool aa = aaPencil_;
        mask = coverageImage(side, side, [r, aa](double x, double y) {
            const double d = std::hypot(x - r, y - r);
            // The smooth edge is a ramp one pixel wide centred on the radius: full at r - 0.5,
            // half at r, nothing at r + 0.5. Without it a pixel counts fully once its centre lies
            // within the radius.
            return aa ? std::clamp(r - d + 0.5, 0.0, 1.0) : (d <= r ? 1.0 : 0.0);
        });
    } else {
        const double R = std::max(0.4, r);
        const double s = softness_ / 100;
        // Softness is the share of the radius that fades: size 40 and softness 25 give R = 20 and
        // inner = 15, so a pixel 17.5 from the centre gets (20 - 17.5) / 5 = 0.5.
        double inner = R - s * R;
        // With softness 0 the two radii meet, and the edge then fades over a tenth of a pixel.
        // Written as a negation, the test also catches a NaN.
        if (!(inner < R)) inner = R - 0.1;
        const int side = std::max(1, int(std::ceil(2 * R - 1e-9)));
        mask = coverageImage(side, side, [R, inner](double x, double y) {
            const double d = std::hypot(x - R, y - R);
            if (d <= inner) return 1.0;
            if (d >= R) return 0.0;
            return (R - d) / (R - inner);
        });
    }
    if (mask.isNull()) return nullptr;

    // Tips of one pixel or less have no shape to flatten or turn.
    if (!squareEraser && r > 0.5) {
        if (brushSquish_ > 0) {
            // Squishing comes before rotating, so the flattened axis turns with the tip. A height
            // of 40 at squish 50 becomes 20.
            const int height = std::max(1, int(std::lround(mask.height() * (100 - brushSquish_) / 100)));
            mask = mask.scaled(mask.width(), height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        }
        if (brushRotateDeg_ > 0) {
            // Counter-clockwise in y-up pixels is clockwise in the image's y-down rows.
            mask = mask.transformed(QTransform().rotate(-brushRotateDeg_), Qt::SmoothTransformation)
                       .convertToFormat(QImage::Format_RGBA8888_Premultiplied);
        }
    }
    if (fromImage && std::fabs(mask.width() - brushSize_) > kTolerance) {
        const double longer = std::max(mask.width(), mask.height());
        // Fits the longer side to the brush size: a 200 x 100 image at size 40 has factor 0.2 and
        // becomes 40 x 20. The copy then widens it to 40 x 40, and QImage::copy fills the added
        // area with transparent pixels.
        const double factor = brushSize_ / longer;
        const int side = std::max(1, int(std::lround(brushSize_)));
        mask = mask.scaled(std::max(1, int(std::lround(mask.width() * factor))),
                           std::max(1, int(std::lround(mask.height() * factor))), Qt::IgnoreAspectRatio,
                           Qt::SmoothTransformation)
                   .copy(0, 0, side, side)
                   .convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    }
    if (opacity_ < 100) {
        const double factor = std::clamp(opacity_ / 100, 0.0, 1.0);
        for (int y = 0; y < mask.height(); ++y) {
            uchar *line = mask.scanLine(y);
            // All four bytes are scaled alike, which keeps the pixel premultiplied: at opacity 50
            // a byte of 255 becomes 128. The loop counts on four bytes per pixel, hence the
            // conversions above.
            for (int i = 0; i < 4 * mask.width(); ++i)
                line[i] = uchar(std::lround(line[i] * factor));
        }
    }
    return cg::Image::createFromQImage(mask, cg::ColorSpace::sRGB());
}
