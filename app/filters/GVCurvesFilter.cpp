/*
 * Turns archived tone curves into a lookup table and hands it to Core Image's colour curves
 * filter. Editable paths are packed into a byte array for storage as an input value; on output the
 * array is unpacked, sampled at 256 levels and applied to the image. Unusable data falls back to
 * identity curves at several points, so a damaged value leaves tones alone instead of failing the
 * filter.
 */
#include "filters/GVCurvesFilter.h"

#include "filters/GVFilterDrawingContext.h"
#include "foundation/KLFileUtilities.h"
#include "ns/Log.h"

#include <QCoreApplication>
#include <cmath>
#include <cstring>

namespace {

const QString kName = QStringLiteral("GVCurvesFilter");
const QString kCurvesData = QStringLiteral("inputCurvesData");

QString tr(const char *text) {
    return QCoreApplication::translate("GVFilters", text);
}

std::vector<GVImageFilter::Input> filterInputs() {
    return {GVImageFilter::imageInput(ci::kCIInputImageKey),
            {kCurvesData, ci::CIFilterInputAttributes(QStringLiteral("NSData"), {},
                                                      GVCurvesFilter::identityCurvesData())}};
}

// The plain types a curves archive holds.
QList<QMetaType> curvesTypes() {
    return {QMetaType::fromType<QVariantList>(), QMetaType::fromType<QVariantMap>(),
            QMetaType::fromType<QString>(),      QMetaType::fromType<qint64>(),
            QMetaType::fromType<int>(),          QMetaType::fromType<double>(),
            QMetaType::fromType<bool>()};
}

} // namespace

GVCurvesFilter::GVCurvesFilter()
    : GVImageFilter(
          [] {
              // The shared attributes carry no filter name, so the instance adds its own here.
              QVariantMap attributes = classCustomAttributes();
              attributes.insert(ci::kCIAttributeFilterName, kName);
              return attributes;
          }(),
          keysOf(filterInputs())) {}

std::shared_ptr<GVCurvesFilter> GVCurvesFilter::filterWithName(const QString &) {
    return std::make_shared<GVCurvesFilter>();
}

QVariantMap GVCurvesFilter::classCustomAttributes() {
    QVariantMap attributes = classAttributes(kName, tr("Curves"), {ci::kCICategoryColorAdjustment},
                                             tr("Adjust the curves of an image."), filterInputs());
    // The name is dropped here and put back by the constructor for instances.
    attributes.remove(ci::kCIAttributeFilterName);
    return attributes;
}

KLBezierPathRef GVCurvesFilter::basePath() {
    KLBezierPathRef path = KLBezierPath::bezierPath();
    path->moveToPoint(QPointF(0, 0));
    path->lineToPoint(QPointF(255, 255));
    path->setLineWidth(1);
    return path;
}

QByteArray GVCurvesFilter::dataForCurvesArray(const QList<KLBezierPathRef> &curves) {
    if (curves.size() != 3) {
        ns::log(QStringLiteral("Wrong number of curves - got %1 expected 3").arg(curves.size()));
        return {};
    }
    QVariantList list;
    // A null curve is stored as an identity curve, so the list still has three entries and the
    // channels keep their positions.
    for (const KLBezierPathRef &curve : curves)
        list << (curve ? curve : basePath())->propertyListRepresentation();
    return GVArchiveObject(list);
}

QList<KLBezierPathRef> GVCurvesFilter::curvesArrayForData(const QByteArray &data) {
    // Empty data skips the archive reader and leaves an invalid variant, which fails the type
    // check below just as a wrong archive does.
    const QVariant value = data.isEmpty() ? QVariant() : GVUnarchiveDataOfClasses(data, curvesTypes());
    if (value.metaType().id() != QMetaType::QVariantList) {
        ns::log(QStringLiteral("Curves data isn't an array of rgb curves"));
        return {};
    }
    QList<KLBezierPathRef> curves;
    for (const QVariant &entry : value.toList()) {
        if (entry.metaType().id() == QMetaType::QVariantMap)
            curves << KLBezierPath::KLBezierPathWithDictionary(entry.toMap());
        else
            curves << basePath();
    }
    return curves;
}

// Samples each curve at every whole input level from 0 to 255. Curves beyond the third are
// ignored.
QByteArray GVCurvesFilter::colorCurvesDataForCurvesPathData(const QByteArray &data) {
    QList<KLBezierPathRef> curves = curvesArrayForData(data);
    // Missing channels (data of fewer curves) keep the identity.
    while (curves.size() < 3)
        curves << basePath();
    QByteArray table(256 * 3 * int(sizeof(float)), Qt::Uninitialized);
    auto *entries = reinterpret_cast<float *>(table.data());
    for (int x = 0; x < 256; ++x) {
        for (int c = 0; c < 3; ++c) {
            bool found = false;
            double y = curves[c] ? curves[c]->firstYForX(x, 0.5, &found) : double(x);
            // A level the curve does not reach, or a result that is not finite, maps to itself: at
            // x = 40 the entry becomes 40 / 255.
            if (!found || !std::isfinite(y)) y = x;
            // Channels are interleaved, so green at level 2 is entry 2 * 3 + 1 = 7. Results are
            // scaled from 0 to 255 down to 0 to 1 but not clamped.
            entries[x * 3 + c] = float(y / 255.0);
        }
    }
    return table;
}

QByteArray GVCurvesFilter::identityCurvesData() {
    // Built once on the first call and then shared by every filter that takes it as its default.
    static const QByteArray data = dataForCurvesArray({basePath(), basePath(), basePath()});
    return data;
}

ci::CIImagePtr GVCurvesFilter::outputImage() const {
    const ci::CIImagePtr image = imageValue(ci::kCIInputImageKey);
    const QByteArray data = values_.value(kCurvesData).toByteArray();
    // Without curves data the image passes through unchanged, and no table is built.
    if (data.isEmpty()) return image;
    if (!image) return nullptr;
    return image->imageByApplyingFilter(
        QStringLiteral("CIColorCurves"),
        {{QStringLiteral("inputCurvesData"), colorCurvesDataForCurvesPathData(data)},
         {QStringLiteral("inputCurvesDomain"), QVariant::fromValue(ci::CIVector::vectorWithX(0, 1))},
         {QStringLiteral("inputColorSpace"),
          QVariant::fromValue(GVFilterDrawingContextService::documentWorkingColorSpace())}});
}
