#pragma once

#include "cg/BitmapContext.h"
#include "cg/ColorSpace.h"
#include "cg/Image.h"
#include "ci/CIFormat.h"
#include "ci/CIImage.h"

#include <QRectF>
#include <QVariantMap>
#include <memory>

namespace ci {

// Context option keys. Colour-space options hold QVariant::fromValue(cg::ColorSpaceRef); a null
// value (QVariant::fromValue(nullptr) or a null reference) turns colour management off.
inline const QString kCIContextWorkingColorSpace = QStringLiteral("kCIContextWorkingColorSpace");
inline const QString kCIContextOutputColorSpace = QStringLiteral("kCIContextOutputColorSpace");
inline const QString kCIContextOutputPremultiplied = QStringLiteral("kCIContextOutputPremultiplied");
inline const QString kCIContextWorkingFormat = QStringLiteral("kCIContextWorkingFormat");
inline const QString kCIContextUseSoftwareRenderer = QStringLiteral("kCIContextUseSoftwareRenderer");
inline const QString kCIContextCacheIntermediates = QStringLiteral("kCIContextCacheIntermediates");
inline const QString kCIContextName = QStringLiteral("kCIContextName");

class CIContext;
using CIContextPtr = std::shared_ptr<CIContext>;

// Renders image recipes into pixel memory. Rendering works in tiles on all cores: each tile asks
// the recipe for exactly the region it needs, in the working space (linear extended sRGB floats,
// premultiplied, unless the options say otherwise), and converts the result into the output colour
// space and layout.
class CIContext {
public:
    // A context with the options (see the keys above). Absent colour-space options take the
    // defaults: working space extended linear sRGB, output space sRGB.
    static CIContextPtr context(const QVariantMap &options = {});
    // A context drawing into a bitmap context (see drawImage); its output space defaults to the
    // bitmap's own.
    static CIContextPtr contextWithCGContext(const cg::BitmapContextRef &bitmap,
                                             const QVariantMap &options = {});

    const QVariantMap &options() const { return options_; }
    // Null when colour management is off.
    const cg::ColorSpaceRef &workingColorSpace() const { return working_; }
    const cg::ColorSpaceRef &outputColorSpace() const { return output_; }
    bool outputPremultiplied() const { return premultiplied_; }
    CIFormat workingFormat() const { return CIFormat::RGBAf; }

    // Renders `bounds` (whole pixels; its origin lands on the bitmap's bottom-left pixel) into
    // memory of `format` whose first byte is the top row. `colorSpace` null: no output matching.
    void render(const CIImagePtr &image, void *data, ptrdiff_t rowBytes, const QRectF &bounds,
                CIFormat format, const cg::ColorSpaceRef &colorSpace) const;
    // Renders `bounds` into the whole of a bitmap context of any layout the graphics layer has, in
    // the bitmap's colour space (or none when colour management is off). False when the bounds are
    // empty or larger than the bitmap.
    bool render(const CIImagePtr &image, cg::BitmapContext &bitmap, const QRectF &bounds) const;
    // Renders `fromRect` of the image into `inRect` of the context's bitmap (same size; copy
    // semantics: the pixels are replaced). No-op for a context without a bitmap.
    void drawImage(const CIImagePtr &image, const QRectF &inRect, const QRectF &fromRect) const;
    // A new graphics image of `fromRect` in the format and colour space (default: RGBA8 in the
    // output space); nullptr for an empty or infinite rectangle.
    cg::ImageRef createCGImage(const CIImagePtr &image, const QRectF &fromRect) const;
    cg::ImageRef createCGImage(const CIImagePtr &image, const QRectF &fromRect, CIFormat format,
                               const cg::ColorSpaceRef &colorSpace) const;
    // Renders into a working-space buffer (no output conversion).
    void renderToBuffer(const CIImagePtr &image, CIBuffer &buffer) const;

    // This engine keeps nothing between renders; these exist for callers that ask.
    void clearCaches() const {}
    void reclaimResources() const {}

    CIContext(const QVariantMap &options, cg::BitmapContextRef bitmap);

private:
    QVariantMap options_;
    cg::BitmapContextRef bitmap_;
    cg::ColorSpaceRef working_;
    cg::ColorSpaceRef output_;
    bool premultiplied_ = true;
};

// The colour space held by an option value: false when the value holds none (null: off).
bool CIColorSpaceFromVariant(const QVariant &value, cg::ColorSpaceRef *space);

} // namespace ci
