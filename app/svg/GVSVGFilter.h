#pragma once

#include "svg/GVSVGFilterPrimitive.h"

#include <QList>
#include <QString>
#include <memory>

// A "filter" element with its primitives in document order (merge nodes hang under their merge).
class GVSVGFilter {
public:
    std::shared_ptr<GVSVGFilter> copy() const { return std::make_shared<GVSVGFilter>(*this); }

    QString identifier;
    QList<GVSVGFilterPrimitive> primitives;
    double x = 0, y = 0, width = 0, height = 0;
    QString filterUnits;
};
