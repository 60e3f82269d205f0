#pragma once

#include "cg/Color.h"

#include <QList>
#include <QString>
#include <QTransform>
#include <memory>
#include <optional>

// One stop of an SVG gradient: the offset as the file gave it (a percentage already divided by 100).
struct GVSVGGradientStop {
    double offset = 0;
    cg::Color color = cg::Color::rgb(0, 0, 0);
    double opacity = 1.0;
};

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

class GVSVGLinearGradient : public GVSVGGradient {
public:
    std::shared_ptr<GVSVGGradient> copy() const override {
        return std::make_shared<GVSVGLinearGradient>(*this);
    }
    QString kindName() const override { return QStringLiteral("linearGradient"); }
    double x1 = 0, y1 = 0, x2 = 1, y2 = 0; // across the box from left to right
};

class GVSVGRadialGradient : public GVSVGGradient {
public:
    std::shared_ptr<GVSVGGradient> copy() const override {
        return std::make_shared<GVSVGRadialGradient>(*this);
    }
    QString kindName() const override { return QStringLiteral("radialGradient"); }
    double cx = 0.5, cy = 0.5, r = 0.5;
    double fx = 0, fy = 0;
    bool hasFocalPoint = false;
};
