#include "bezier/KLCurveFitting.h"

#include <cmath>

namespace {

using Cubic = std::array<QPointF, 4>;

double dot(QPointF a, QPointF b) {
    return a.x() * b.x() + a.y() * b.y();
}

QPointF normalized(QPointF v) {
    const double l = std::hypot(v.x(), v.y());
    return l > 0 ? v / l : v;
}

QPointF evaluate(const QPointF *q, int degree, double t) {
    QPointF v[4];
    for (int i = 0; i <= degree; ++i)
        v[i] = q[i];
    for (int i = 1; i <= degree; ++i)
        for (int j = 0; j <= degree - i; ++j)
            v[j] = (1 - t) * v[j] + t * v[j + 1];
    return v[0];
}

double B0(double u) {
    return (1 - u) * (1 - u) * (1 - u);
}
double B1(double u) {
    return 3 * u * (1 - u) * (1 - u);
}
double B2(double u) {
    return 3 * u * u * (1 - u);
}
double B3(double u) {
    return u * u * u;
}

class Fitter {
public:
    Fitter(const std::vector<QPointF> &d, double error) : d_(d), error_(error * error) {}
    std::vector<Cubic> curves;

    void fit() {
        const int n = int(d_.size());
        fitCubic(0, n - 1, normalized(d_[1] - d_[0]), normalized(d_[n - 2] - d_[n - 1]), 0);
    }

private:
    void fitCubic(int first, int last, QPointF tHat1, QPointF tHat2, int depth) {
        const int nPts = last - first + 1;
        if (nPts == 2) {
            const double dist = std::hypot(d_[last].x() - d_[first].x(), d_[last].y() - d_[first].y()) / 3.0;
            curves.push_back({d_[first], d_[first] + tHat1 * dist, d_[last] + tHat2 * dist, d_[last]});
            return;
        }
        std::vector<double> u = chordLengthParameterize(first, last);
        Cubic bez = generateBezier(first, last, u, tHat1, tHat2);
        int split = 0;
        double maxError = computeMaxError(first, last, bez, u, &split);
        if (maxError < error_) {
            curves.push_back(bez);
            return;
        }
        if (maxError < error_ * 4) {
            for (int i = 0; i < 4; ++i) {
                u = reparameterize(first, last, u, bez);
                bez = generateBezier(first, last, u, tHat1, tHat2);
                maxError = computeMaxError(first, last, bez, u, &split);
                if (maxError < error_) {
                    curves.push_back(bez);
                    return;
                }
            }
        }
        const QPointF center = normalized(d_[split - 1] - d_[split + 1]);
        fitCubic(first, split, tHat1, center, depth + 1);
        fitCubic(split, last, -center, tHat2, depth + 1);
    }

    std::vector<double> chordLengthParameterize(int first, int last) const {
        std::vector<double> u(size_t(last - first + 1), 0.0);
        for (int i = first + 1; i <= last; ++i)
            u[size_t(i - first)] =
                u[size_t(i - first - 1)] + std::hypot(d_[i].x() - d_[i - 1].x(), d_[i].y() - d_[i - 1].y());
        const double total = u.back();
        for (double &v : u)
            v = total > 0 ? v / total : 0;
        return u;
    }

    Cubic generateBezier(int first, int last, const std::vector<double> &u, QPointF tHat1,
                         QPointF tHat2) const {
        double C[2][2] = {{0, 0}, {0, 0}}, X[2] = {0, 0};
        for (size_t i = 0; i < u.size(); ++i) {
            const QPointF A0 = tHat1 * B1(u[i]), A1 = tHat2 * B2(u[i]);
            C[0][0] += dot(A0, A0);
            C[0][1] += dot(A0, A1);
            C[1][1] += dot(A1, A1);
            const QPointF tmp =
                d_[first + int(i)] - (d_[first] * (B0(u[i]) + B1(u[i])) + d_[last] * (B2(u[i]) + B3(u[i])));
            X[0] += dot(A0, tmp);
            X[1] += dot(A1, tmp);
        }
        C[1][0] = C[0][1];
        const double detC0C1 = C[0][0] * C[1][1] - C[1][0] * C[0][1];
        const double detC0X = C[0][0] * X[1] - C[1][0] * X[0];
        const double detXC1 = X[0] * C[1][1] - X[1] * C[0][1];
        double alphaL = detC0C1 == 0 ? 0 : detXC1 / detC0C1;
        double alphaR = detC0C1 == 0 ? 0 : detC0X / detC0C1;
        const double segLength = std::hypot(d_[last].x() - d_[first].x(), d_[last].y() - d_[first].y());
        const double epsilon = 1.0e-6 * segLength;
        if (alphaL < epsilon || alphaR < epsilon) alphaL = alphaR = segLength / 3.0;
        return {d_[first], d_[first] + tHat1 * alphaL, d_[last] + tHat2 * alphaR, d_[last]};
    }

    std::vector<double> reparameterize(int first, int last, const std::vector<double> &u,
                                       const Cubic &bez) const {
        std::vector<double> out(u.size());
        QPointF q1[3], q2[2];
        for (int i = 0; i < 3; ++i)
            q1[i] = 3 * (bez[size_t(i + 1)] - bez[size_t(i)]);
        for (int i = 0; i < 2; ++i)
            q2[i] = 2 * (q1[i + 1] - q1[i]);
        for (int i = first; i <= last; ++i) {
            const double t = u[size_t(i - first)];
            const QPointF q = evaluate(bez.data(), 3, t), d1 = evaluate(q1, 2, t), d2 = evaluate(q2, 1, t);
            const double numerator = dot(q - d_[i], d1);
            const double denominator = dot(d1, d1) + dot(q - d_[i], d2);
            out[size_t(i - first)] = denominator == 0 ? t : t - numerator / denominator;
        }
        return out;
    }

    double computeMaxError(int first, int last, const Cubic &bez, const std::vector<double> &u,
                           int *split) const {
        *split = (last - first + 1) / 2 + first;
        double maxDist = 0;
        for (int i = first + 1; i < last; ++i) {
            const QPointF p = evaluate(bez.data(), 3, u[size_t(i - first)]) - d_[i];
            const double dist = dot(p, p);
            if (dist >= maxDist) {
                maxDist = dist;
                *split = i;
            }
        }
        return maxDist;
    }

    const std::vector<QPointF> &d_;
    double error_;
};

} // namespace

std::vector<Cubic> KLFitCubicCurves(const std::vector<QPointF> &input, double maxError) {
    std::vector<QPointF> points;
    for (QPointF p : input)
        if (points.empty() || points.back() != p) points.push_back(p);
    if (points.size() < 2) return {};
    Fitter fitter(points, maxError);
    fitter.fit();
    return fitter.curves;
}
