#pragma once

#include "ci/CIImage.h"

#include <QPointF>
#include <QRectF>
#include <QString>
#include <functional>
#include <memory>

namespace ci {

// A kernel that moves pixels: for each output pixel centre it answers the point of the input to
// sample (linear or nearest). The region-of-interest function answers the input rectangle a
// destination rectangle needs.
class CIWarpKernel {
public:
    using Function = std::function<QPointF(const QPointF &destination)>;
    using ROIFunction = std::function<QRectF(const QRectF &destination)>;

    static std::shared_ptr<const CIWarpKernel> kernelWithFunction(QString name, Function function);
    CIImagePtr applyWithExtent(const QRectF &extent, const ROIFunction &roi, const CIImagePtr &image,
                               bool nearest = false) const;

    const QString &name() const { return name_; }
    const Function &function() const { return function_; }
    CIWarpKernel(QString name, Function function) : name_(std::move(name)), function_(std::move(function)) {}

private:
    QString name_;
    Function function_;
};

} // namespace ci
