#pragma once

#include <QList>
#include <QTransform>

// One function of a "transform" list. Code that applies an entry applies its `transform`; the other
// fields only describe the function.
struct GVSVGTransformEntry {
    enum Type : unsigned { Matrix = 0, Translate = 1, Scale = 2, Rotate = 3, SkewX = 4, SkewY = 5 };
    unsigned type = Matrix;
    QTransform transform;
    double angle = 0; // degrees: rotate, skewX, skewY
    double cx = 0, cy = 0;
    bool hasRotationCenter = false;
    double tx = 0, ty = 0;
    double sx = 0, sy = 0;
};

// The composition of the entries with the first one outermost: for A then B a point p maps to A(B(p)).
QTransform GVSVGComposeTransformEntries(const QList<GVSVGTransformEntry> &entries);
