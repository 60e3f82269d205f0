#pragma once

#include "ci/CIImage.h"

#include <QString>
#include <functional>
#include <memory>
#include <vector>

namespace ci {

// A kernel that computes each output pixel from the pixels at the same place in its inputs. The
// function receives one row at a time: `inputs[i]` points at `count` pixels of input i (four
// premultiplied floats each), `out` at the output row; (x, y) is the first pixel's position.
class CIColorKernel {
public:
    using Function = std::function<void(const float *const *inputs, float *out, int count, int x, int y)>;

    static std::shared_ptr<const CIColorKernel> kernelWithFunction(QString name, Function function);
    // An image of the kernel over the given extent, its inputs read at the output's pixels.
    CIImagePtr applyWithExtent(const QRectF &extent, const std::vector<CIImagePtr> &inputs) const;

    const QString &name() const { return name_; }
    const Function &function() const { return function_; }

    CIColorKernel(QString name, Function function) : name_(std::move(name)), function_(std::move(function)) {}

    // A kernel whose function reads neither x nor y (each output pixel depends on the input pixels at
    // its place alone, wherever that is): a nearest-neighbour shrink of its image then runs the kernel
    // on its shrunk inputs, at the pixels shown only.
    bool pointwise() const { return pointwise_; }
    void setPointwise(bool pointwise) { pointwise_ = pointwise; }

private:
    QString name_;
    Function function_;
    bool pointwise_ = false;
};

} // namespace ci
