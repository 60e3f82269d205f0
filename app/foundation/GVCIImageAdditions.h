#pragma once

#include "cg/BitmapContext.h"
#include "cg/Image.h"
#include "ci/CIFilter.h"
#include "ci/CIImage.h"

#include <QPointF>
#include <QRectF>
#include <functional>

// The image operations every layer, tool and filter uses. Each answers a new image and leaves the
// receiver alone. "Over" is source-over with the argument on top of the receiver unless stated.

// An infinite transparent image (one shared generator).
ci::CIImagePtr klClearImage();
// The graphics image moved so that its origin is the extent's origin (the size is not used).
ci::CIImagePtr imageWithCGImage(const cg::ImageRef &image, const QRectF &extent,
                                const QVariantMap &options = {});
// The bitmap context's current pixels.
ci::CIImagePtr imageWithCGBitmapContext(const cg::BitmapContextRef &context, const QVariantMap &options = {});
ci::CIImagePtr imageWithCGBitmapContextRaw(const cg::BitmapContextRef &context,
                                           const QVariantMap &options = {});

ci::CIImagePtr klImageByUnionWithExtent(const ci::CIImagePtr &self, const QRectF &rect);
ci::CIImagePtr imageByReassigningExtent(const ci::CIImagePtr &self, const QRectF &rect);
ci::CIImagePtr imageByApplyingBlendWithCGBlendMode(const ci::CIImagePtr &self, int mode,
                                                   const ci::CIImagePtr &image);
ci::CIImagePtr imageByApplyingImageSourceOver(const ci::CIImagePtr &self, const ci::CIImagePtr &image);
ci::CIImagePtr imageByApplyingImageSourceOut(const ci::CIImagePtr &self, const ci::CIImagePtr &image);
ci::CIImagePtr imageByApplyingImageSourceAtop(const ci::CIImagePtr &self, const ci::CIImagePtr &image);
ci::CIImagePtr imageByApplyingDestinationIn(const ci::CIImagePtr &self, const ci::CIImagePtr &image);
ci::CIImagePtr imageByApplyingImageAtopWhiteWithExtent(const ci::CIImagePtr &self, const QRectF &rect);
ci::CIImagePtr imageByBlendingOnImage(const ci::CIImagePtr &self, const ci::CIImagePtr &image,
                                      const ci::CIImagePtr &mask);
ci::CIImagePtr imageByApplyingMask(const ci::CIImagePtr &self, const ci::CIImagePtr &mask);
ci::CIImagePtr imageByInvertingColors(const ci::CIImagePtr &self);
// The receiver itself when |1 − opacity| ≤ 2^−23.
ci::CIImagePtr imageWithOpacity(const ci::CIImagePtr &self, double opacity);
// Rendered into an accumulator of the extent in the format; the receiver unchanged (logged) for an
// infinite extent or one narrower or lower than 1.
ci::CIImagePtr imageByFlatteningWithFormat(const ci::CIImagePtr &self, ci::CIFormat format);
ci::CIImagePtr imageWithPassThrough(const ci::CIImagePtr &self);
ci::CIImagePtr imageByRotatingAroundCenterWithAngle(const ci::CIImagePtr &self, double degrees);
ci::CIImagePtr imageByRotatingAroundPoint(const ci::CIImagePtr &self, const QPointF &point, double degrees);
// The transform imageByRotatingAroundPoint applies (the point lands on its rounded-up position).
QTransform transformRotatingAroundPoint(const QPointF &point, double degrees);
// The transforms imageByFlippingHorizontal and imageByFlippingVertical apply to an image of `extent`.
QTransform transformFlippingHorizontal(const QRectF &extent);
QTransform transformFlippingVertical(const QRectF &extent);
ci::CIImagePtr imageByFlatRotate(const ci::CIImagePtr &self, double degrees);
ci::CIImagePtr imageByCentering(const ci::CIImagePtr &self);
ci::CIImagePtr imageByTranslating(const ci::CIImagePtr &self, const QPointF &delta);
ci::CIImagePtr imageByApplyingNNScale(const ci::CIImagePtr &self, double scale);
ci::CIImagePtr imageByApplyingClampedLancozsScale(const ci::CIImagePtr &self, double scale);
ci::CIImagePtr klImageByClampingToExtent(const ci::CIImagePtr &self);
ci::CIImagePtr klImageByCropingToRect(const ci::CIImagePtr &self, const QRectF &rect);
ci::CIImagePtr imageByFlippingHorizontal(const ci::CIImagePtr &self);
ci::CIImagePtr imageByFlippingVertical(const ci::CIImagePtr &self);

// The compositing filter of a drawing blend-mode number (`inputImage` over `inputBackgroundImage`).
// The blend-mode subsystem installs its own table; until then the platform's blend modes are
// mapped to the built-in filters, and numbers outside the table give source-over.
using GVBlendFilterProvider = std::function<ci::CIFilterPtr(int mode)>;
void GVSetCIFilterForCGBlendModeProvider(GVBlendFilterProvider provider);
ci::CIFilterPtr GVCIFilterForCGBlendModeOrDefault(int mode);
