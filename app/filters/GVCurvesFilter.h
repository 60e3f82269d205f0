#pragma once

#include "bezier/KLBezierPath.h"
#include "filters/GVFilterFrame.h"

#include <QByteArray>
#include <QList>

// "Curves": Adjust the curves of an image. One tone curve per channel (red, green, blue), each a path
// in curve units (0 to 255 on both axes, x the input level), sampled into a 256-entry table that the
// colour-curves filter applies in the document's working colour space.
//
// Curves data (the value of "inputCurvesData") is the archive of a list of three path property lists,
// red, green, blue. It is read only by the restricted archive readers (lists, dictionaries, texts,
// numbers): data never chooses what is instantiated.
class GVCurvesFilter : public GVImageFilter {
public:
    GVCurvesFilter();
    // A new instance; the name is ignored.
    static std::shared_ptr<GVCurvesFilter> filterWithName(const QString &name = {});

    // Display name, description, categories and the two inputs.
    static QVariantMap classCustomAttributes();
    QVariantMap customAttributes() const override { return classCustomAttributes(); }

    // A new identity curve: (0, 0) to (255, 255), line width 1.
    static KLBezierPathRef basePath();
    // The data of exactly three curves; otherwise logs "Wrong number of curves - got N expected 3" and
    // gives a null byte array.
    static QByteArray dataForCurvesArray(const QList<KLBezierPathRef> &curves);
    // The curves of the data, rebuilt from their property lists (an entry that is no dictionary gives
    // an identity curve in its place); data that is no list logs "Curves data isn't an array of rgb
    // curves" and gives an empty list.
    static QList<KLBezierPathRef> curvesArrayForData(const QByteArray &data);
    // The 256 × 3 single-precision table of the curves (entry x: the red, green and blue output at
    // input x over 255), 3,072 bytes. Channels the data lacks keep the identity.
    static QByteArray colorCurvesDataForCurvesPathData(const QByteArray &data);
    // The data of three identity curves (the default of "inputCurvesData").
    static QByteArray identityCurvesData();

    ci::CIImagePtr outputImage() const override;
};
