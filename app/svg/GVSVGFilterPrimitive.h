#pragma once

#include "cg/Color.h"

#include <QList>
#include <QString>
#include <vector>

// One fe element of a filter: a type code and the fields that type uses; all start as 0 or empty.
struct GVSVGFilterPrimitive {
    enum Type : unsigned {
        Offset = 0,
        GaussianBlur = 1,
        ColorMatrix = 2,
        Flood = 3,
        Composite = 4,
        Merge = 5,
        MergeNode = 6,
        Blend = 7,
        DropShadow = 8,
    };
    unsigned type = Offset;
    QString in1, in2, result;
    double dx = 0, dy = 0;
    double stdDeviationX = 0, stdDeviationY = 0;
    QString matrixType;
    QList<double> matrixValues;
    cg::Color floodColor;
    double floodOpacity = 0;
    QString operatorType;
    double k1 = 0, k2 = 0, k3 = 0, k4 = 0;
    bool hasMergeNodes = false; // the node list exists (a merge primitive)
    std::vector<GVSVGFilterPrimitive> mergeNodes;
    QString blendMode;
    double shadowDx = 0, shadowDy = 0, shadowStdDeviation = 0;
    cg::Color shadowColor;
    double shadowOpacity = 0;
};
