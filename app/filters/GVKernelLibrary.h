#pragma once

#include "ci/CIBlendKernel.h"
#include "ci/CIImage.h"
#include "ci/CIKernel.h"
#include "ci/CISampler.h"

#include <QString>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

// The per-pixel programs of the own image filters: a table compiled into the program, looked up by
// function name. There is no graphics processor here; every kernel is C++ run by the image engine.
//
// A kernel belongs to one of three classes, as its filter asks for it: a general kernel (reads its
// inputs through samplers, anywhere inside the region its filter declares), a colour kernel (reads
// only the pixel it writes) or a blend kernel (a source over a destination). Arguments other than
// images (numbers, vectors, colours) are passed flattened to numbers in the order the filter gives.
// All pixel values are premultiplied working-space floats.
class GVKernel {
public:
    enum class Class { General, Color, Blend };
    using Arguments = std::vector<double>;
    // A general kernel that reads anywhere: the samplers of the images in argument order.
    using SamplerFunction = std::function<void(const std::vector<ci::CISampler> &samplers,
                                               const Arguments &args, ci::CIBuffer &out)>;
    // A kernel that reads the pixel it writes: rows of `count` pixels of each image, the output row,
    // and the position of the first pixel.
    using PixelFunction = std::function<void(const float *const *inputs, float *out, int count, int x, int y,
                                             const Arguments &args)>;

    GVKernel(QString name, Class kernelClass, SamplerFunction function);
    // `pointwise`: the function reads neither x nor y (see ci::CIColorKernel::pointwise).
    GVKernel(QString name, Class kernelClass, PixelFunction function, bool pointwise = false);
    GVKernel(QString name, std::shared_ptr<const ci::CIBlendKernel> blend);

    const QString &name() const { return name_; }
    Class kernelClass() const { return class_; }
    // The row function of a colour or pixel kernel (empty for sampler kernels) and the blend kernel of
    // a blend kernel, for code that runs a kernel's arithmetic on its own rows (the brush dabbers).
    const PixelFunction &pixelFunction() const { return pixelFunction_; }
    const std::shared_ptr<const ci::CIBlendKernel> &blendKernel() const { return blend_; }

    // General and colour kernels: an image over `extent` from the images and arguments. `roi` gives
    // the region of image i a destination rectangle needs (the destination itself when empty); the
    // sampler filter is linear unless asked otherwise.
    ci::CIImagePtr applyWithExtent(const QRectF &extent, const std::vector<ci::CIImagePtr> &images,
                                   const Arguments &args = {}, const ci::CIKernel::ROIFunction &roi = {},
                                   ci::CISampler::Filter filter = ci::CISampler::Filter::Linear) const;
    // Blend kernels: the foreground over the background, over the extent the kernel's rule gives.
    ci::CIImagePtr applyWithForeground(const ci::CIImagePtr &foreground,
                                       const ci::CIImagePtr &background) const;

private:
    QString name_;
    Class class_;
    SamplerFunction samplerFunction_;
    PixelFunction pixelFunction_;
    bool pointwise_ = false;
    std::shared_ptr<const ci::CIBlendKernel> blend_;
};

using GVKernelRef = std::shared_ptr<const GVKernel>;

// The kernel of that function name and class from the library; nullptr, after logging
// "Can't find Metal CI kernel '<name>':\n<reason>", when the name is missing or the kernel is of
// another class.
GVKernelRef GVMetalKernelNamedOfClass(const QString &name,
                                      GVKernel::Class kernelClass = GVKernel::Class::General);

// A kernel kept by a filter class for the process: fetched on first need, retried while it stays
// missing. Safe to use from several threads.
class GVKernelStatic {
public:
    GVKernelStatic(QString name, GVKernel::Class kernelClass) : name_(std::move(name)), class_(kernelClass) {}
    GVKernelRef fetch();

private:
    QString name_;
    GVKernel::Class class_;
    std::mutex mutex_;
    GVKernelRef kernel_;
};

// Helpers of the kernels' maths, on premultiplied pixels.
namespace GVKernelMath {
// The separable blend function B(cb, cs) of one unpremultiplied channel.
using Separable = float (*)(float cb, float cs);
// Composites with a separable blend function: s(1 − αd) + d(1 − αs) + αs·αd·B(cd, cs).
void blendSeparable(const float *s, const float *d, float *out, Separable blend);
// The same with a non-separable blend function on the three unpremultiplied channels.
using NonSeparable = void (*)(const float *cb, const float *cs, float *result);
void blendNonSeparable(const float *s, const float *d, float *out, NonSeparable blend);
// Luminosity of an unpremultiplied colour (0.3, 0.59, 0.11).
float lum(const float *c);
} // namespace GVKernelMath
