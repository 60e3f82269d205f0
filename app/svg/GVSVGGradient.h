#pragma once

#include "svg/GVSVGGradientStop.h"

#include <QList>
#include <QString>
#include <QTransform>
#include <memory>
#include <optional>

// Base of the two gradient kinds. Units: 0 object bounding box (default), 1 user space on use.
class GVSVGGradient {
public:
    virtual ~GVSVGGradient() = default;
    // A new gradient of the receiver's class with every field (the stops as copies).
    virtual std::shared_ptr<GVSVGGradient> copy() const = 0;
    virtual QString kindName() const = 0;

    QString identifier;
    std::optional<QList<GVSVGGradientStop>> stops;
    unsigned gradientUnits = 0;
    std::optional<QTransform> gradientTransform;
};
