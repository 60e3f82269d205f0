/*
 * Stores filter vectors as dictionaries relative to an image rectangle and turns them back into
 * vectors, so a position kept for one rectangle can be applied to another. vectorValue and
 * vectorWithValue choose the form by count, and the three and four component forms build on the
 * two component one. Storing divides by the rectangle's width and height, so both must be
 * non-zero.
 */
#include "foundation/GVCIVectorAdditions.h"

namespace {
QVariant single(double v) {
    return QVariant(float(v));
}
double number(const QVariantMap &m, const char *key) {
    return m.value(QString::fromLatin1(key)).toDouble();
}
double roundedSingle(double v) {
    return double(float(v));
}
} // namespace

ci::CIVector vectorWithPoint(const QPointF &point) {
    return ci::CIVector::vectorWithPoint(point);
}
ci::CIVector vectorWithRect(const QRectF &rect) {
    return ci::CIVector::vectorWithRect(rect);
}
QPointF pointValue(const ci::CIVector &vector) {
    return QPointF(vector.X(), vector.Y());
}
QRectF rectValue(const ci::CIVector &vector) {
    return QRectF(vector.X(), vector.Y(), vector.Z(), vector.W());
}

ci::CIVector multiply(const ci::CIVector &vector, double factor) {
    QVector<double> values = vector.values();
    for (double &v : values)
        v *= factor;
    return ci::CIVector(values);
}

QVariantMap vector2dValue(const ci::CIVector &v, const QRectF &r) {
    // With r = (10, 20, 200, 100), the point (60, 70) gives X = 50 / 200 = 0.25 and Y = 50 / 100 =
    // 0.5.
    return {{QStringLiteral("X"), single((v.X() - r.x()) / r.width())},
            {QStringLiteral("Y"), single((v.Y() - r.y()) / r.height())}};
}

QVariantMap vector3dValue(const ci::CIVector &v, const QRectF &r) {
    QVariantMap m = vector2dValue(v, r);
    m.insert(QStringLiteral("Z"), single(v.Z()));
    return m;
}

QVariantMap vector4dValue(const ci::CIVector &v, const QRectF &r) {
    QVariantMap m = vector2dValue(v, r);
    // These two are sizes, so they are scaled but the origin is not subtracted.
    m.insert(QStringLiteral("W"), single(v.Z() / r.width()));
    m.insert(QStringLiteral("H"), single(v.W() / r.height()));
    return m;
}

QVariantMap vectorValue(const ci::CIVector &v, const QRectF &r) {
    switch (v.count()) {
    case 4:
        return vector4dValue(v, r);
    case 3:
        return vector3dValue(v, r);
    case 2:
        return vector2dValue(v, r);
    default:
        return {};
    }
}

ci::CIVector vector2dWithValue(const QVariantMap &m, const QRectF &r) {
    // X = 0.25 in r = (10, 20, 200, 100) comes back as 0.25 * 200 + 10 = 60. A missing key reads
    // as 0 and so lands on the rectangle's origin.
    return ci::CIVector({roundedSingle(number(m, "X") * r.width() + r.x()),
                         roundedSingle(number(m, "Y") * r.height() + r.y())});
}

ci::CIVector vector3dWithValue(const QVariantMap &m, const QRectF &r) {
    ci::CIVector v = vector2dWithValue(m, r);
    return ci::CIVector({v.X(), v.Y(), number(m, "Z")});
}

ci::CIVector vector4dWithValue(const QVariantMap &m, const QRectF &r) {
    ci::CIVector v = vector2dWithValue(m, r);
    return ci::CIVector({v.X(), v.Y(), number(m, "W") * r.width(), number(m, "H") * r.height()});
}

ci::CIVector vectorWithValue(const QVariantMap &m, const QRectF &r) {
    // Entries are counted, not checked by name, so an extra key in the dictionary changes which
    // form is read.
    switch (m.size()) {
    case 4:
        return vector4dWithValue(m, r);
    case 3:
        return vector3dWithValue(m, r);
    case 2:
        return vector2dWithValue(m, r);
    default:
        return ci::CIVector::vectorWithX(0, 0, 0, 0);
    }
}
