#pragma once

#include "ci/CIImage.h"

#include <QString>
#include <functional>
#include <memory>

namespace ci {

// A kernel combining a foreground (source) over a background (destination) pixel by pixel. The
// function receives rows of premultiplied pixels. The extent rule says which area the result covers.
// The kernels made here read each pixel of both rows before writing that pixel, so `out` may be the
// destination row itself (a blend in place).
class CIBlendKernel {
public:
    using Function =
        std::function<void(const float *source, const float *destination, float *out, int count)>;
    enum class ExtentRule { Union, Intersection, Source, Destination };

    static std::shared_ptr<const CIBlendKernel> kernelWithFunction(QString name, Function function,
                                                                   ExtentRule rule = ExtentRule::Union);
    // foreground blended onto background (a null image counts as empty).
    CIImagePtr applyWithForeground(const CIImagePtr &foreground, const CIImagePtr &background) const;

    const QString &name() const { return name_; }
    const Function &function() const { return function_; }
    ExtentRule extentRule() const { return rule_; }

    // Porter-Duff operators.
    static std::shared_ptr<const CIBlendKernel> sourceOver();
    static std::shared_ptr<const CIBlendKernel> sourceIn();
    static std::shared_ptr<const CIBlendKernel> sourceOut();
    static std::shared_ptr<const CIBlendKernel> sourceAtop();
    static std::shared_ptr<const CIBlendKernel> destinationOver();
    static std::shared_ptr<const CIBlendKernel> destinationIn();
    static std::shared_ptr<const CIBlendKernel> destinationOut();
    static std::shared_ptr<const CIBlendKernel> destinationAtop();
    static std::shared_ptr<const CIBlendKernel> exclusiveOr();
    static std::shared_ptr<const CIBlendKernel> clear();
    // Sums of premultiplied values.
    static std::shared_ptr<const CIBlendKernel> componentAdd();
    static std::shared_ptr<const CIBlendKernel> componentMultiply();
    static std::shared_ptr<const CIBlendKernel> componentMin();
    static std::shared_ptr<const CIBlendKernel> componentMax();
    // The separable and non-separable blend modes, composited source-over.
    static std::shared_ptr<const CIBlendKernel> multiply();
    static std::shared_ptr<const CIBlendKernel> screen();
    static std::shared_ptr<const CIBlendKernel> overlay();
    static std::shared_ptr<const CIBlendKernel> darken();
    static std::shared_ptr<const CIBlendKernel> lighten();
    static std::shared_ptr<const CIBlendKernel> colorDodge();
    static std::shared_ptr<const CIBlendKernel> colorBurn();
    static std::shared_ptr<const CIBlendKernel> softLight();
    static std::shared_ptr<const CIBlendKernel> hardLight();
    static std::shared_ptr<const CIBlendKernel> difference();
    static std::shared_ptr<const CIBlendKernel> exclusion();
    static std::shared_ptr<const CIBlendKernel> hue();
    static std::shared_ptr<const CIBlendKernel> saturation();
    static std::shared_ptr<const CIBlendKernel> color();
    static std::shared_ptr<const CIBlendKernel> luminosity();
    static std::shared_ptr<const CIBlendKernel> linearDodge();
    static std::shared_ptr<const CIBlendKernel> linearBurn();
    static std::shared_ptr<const CIBlendKernel> pinLight();
    static std::shared_ptr<const CIBlendKernel> subtract();
    static std::shared_ptr<const CIBlendKernel> divide();

    // The kernel of one of the engine's compositing and blend-mode filters, by filter name
    // ("CIMultiplyBlendMode"); null for any other name.
    static std::shared_ptr<const CIBlendKernel> kernelForFilterName(const QString &filterName);

    CIBlendKernel(QString name, Function function, ExtentRule rule)
        : name_(std::move(name)), function_(std::move(function)), rule_(rule) {}

private:
    QString name_;
    Function function_;
    ExtentRule rule_;
};

} // namespace ci
