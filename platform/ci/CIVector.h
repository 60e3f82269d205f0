#pragma once

#include <QMetaType>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QVector>

namespace ci {

// A short vector of numbers, as filters take positions, rectangles and coefficients.
class CIVector {
public:
    CIVector() = default;
    explicit CIVector(QVector<double> values) : values_(std::move(values)) {}
    static CIVector vectorWithX(double x) { return CIVector({x}); }
    static CIVector vectorWithX(double x, double y) { return CIVector({x, y}); }
    static CIVector vectorWithX(double x, double y, double z) { return CIVector({x, y, z}); }
    static CIVector vectorWithX(double x, double y, double z, double w) { return CIVector({x, y, z, w}); }
    static CIVector vectorWithPoint(const QPointF &p) { return CIVector({p.x(), p.y()}); }
    static CIVector vectorWithRect(const QRectF &r) {
        return CIVector({r.x(), r.y(), r.width(), r.height()});
    }
    // The numbers of a text "[a b c ...]" or plain "a b c ..." (C locale; spaces, tabs, new lines or
    // commas between them). A token that is not a number counts as 0, so later values keep their
    // positions; an empty text gives an empty vector.
    static CIVector vectorWithString(const QString &text);

    int count() const { return int(values_.size()); }
    // The value at the index; 0 beyond the count.
    double valueAtIndex(int i) const { return i >= 0 && i < values_.size() ? values_[i] : 0.0; }
    double X() const { return valueAtIndex(0); }
    double Y() const { return valueAtIndex(1); }
    double Z() const { return valueAtIndex(2); }
    double W() const { return valueAtIndex(3); }
    QPointF pointValue() const { return QPointF(X(), Y()); }
    QRectF rectValue() const { return QRectF(X(), Y(), Z(), W()); }
    const QVector<double> &values() const { return values_; }
    // "[x y ...]" in the C locale.
    QString stringRepresentation() const;
    bool operator==(const CIVector &o) const { return values_ == o.values_; }

private:
    QVector<double> values_;
};

} // namespace ci

Q_DECLARE_METATYPE(ci::CIVector)
