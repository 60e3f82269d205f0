#include "bezier/KLCurveFitting.h"

#include <algorithm>
#include <cmath>
#include <limits>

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
    Fitter(const std::vector<QPointF> &d, double error)
        : d_(d), error_(error * error), trackError_(4 * error * error) {}
    std::vector<Cubic> curves;

    void fit() {
        const int n = int(d_.size());
        fitCubic(0, n - 1, normalized(d_[1] - d_[0]), normalized(d_[n - 2] - d_[n - 1]), 0);
    }

private:
    void fitCubic(int first, int last, QPointF tHat1, QPointF tHat2, int depth) {
        const int nPts = last - first + 1;
        if (nPts == 2) {
            curves.push_back(twoPointCurve(first, last, tHat1, tHat2));
            return;
        }
        std::vector<double> u = chordLengthParameterize(first, last);
        Cubic bez = generateBezier(first, last, u, tHat1, tHat2);
        int split = 0;
        double maxError = computeMaxError(first, last, bez, u, &split);
        if (maxError < error_ && followsPolyline(first, last, bez)) {
            curves.push_back(bez);
            return;
        }
        if (maxError < error_ * 4) {
            for (int i = 0; i < 4; ++i) {
                u = reparameterize(first, last, u, bez);
                bez = generateBezier(first, last, u, tHat1, tHat2);
                maxError = computeMaxError(first, last, bez, u, &split);
                if (maxError < error_ && followsPolyline(first, last, bez)) {
                    curves.push_back(bez);
                    return;
                }
            }
        }
        // Every point close to the curve but the curve straying from the points between them (an
        // ill-conditioned fit through a few far-apart points): split in the middle instead.
        if (maxError < error_) split = first + (last - first) / 2;
        const QPointF center = normalized(d_[split - 1] - d_[split + 1]);
        fitCubic(first, split, tHat1, center, depth + 1);
        fitCubic(split, last, -center, tHat2, depth + 1);
    }

    // The curve between two neighbouring points leaves along the given tangents with handles of a
    // third of their distance, shortened (down to a straight line) until it stays close to the straight
    // line between them: far-apart points are joined smoothly where that stays near the track, with a
    // corner where it would not.
    Cubic twoPointCurve(int first, int last, QPointF tHat1, QPointF tHat2) const {
        const QPointF a = d_[first], b = d_[last];
        const double dist = std::hypot(b.x() - a.x(), b.y() - a.y()) / 3.0;
        for (double scale = 1.0; scale > 0.01; scale /= 2) {
            const Cubic bez{a, a + tHat1 * (dist * scale), b + tHat2 * (dist * scale), b};
            if (followsPolyline(first, last, bez)) return bez;
        }
        return {a, a + (b - a) / 3.0, b + (a - b) / 3.0, b};
    }

    // Whether the whole curve, not only the places of the points on it, stays close to the polyline
    // through d_[first..last]: sampled along the curve at most 2 units apart (the control polygon is
    // at least as long as the curve) for curves up to 512 long.
    bool followsPolyline(int first, int last, const Cubic &bez) const {
        double length = 0;
        for (size_t i = 1; i < 4; ++i)
            length += std::hypot(bez[i].x() - bez[i - 1].x(), bez[i].y() - bez[i - 1].y());
        const int samples = std::isfinite(length) ? std::clamp(int(std::ceil(length / 2)), 16, 256) : 16;
        for (int k = 1; k < samples; ++k) {
            const QPointF p = evaluate(bez.data(), 3, double(k) / samples);
            double nearest = std::numeric_limits<double>::infinity();
            for (int i = first; i < last && nearest >= trackError_; ++i)
                nearest = std::min(nearest, squaredDistanceToSegment(p, d_[i], d_[i + 1]));
            if (!(nearest < trackError_)) return false;
        }
        return true;
    }

    static double squaredDistanceToSegment(QPointF p, QPointF a, QPointF b) {
        const QPointF ab = b - a;
        const double len2 = dot(ab, ab);
        const double t = len2 > 0 ? std::clamp(dot(p - a, ab) / len2, 0.0, 1.0) : 0.0;
        const QPointF d = p - (a + t * ab);
        return dot(d, d);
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
        // Handles pointing backwards, not finite (a singular system) or crossing over each other along
        // the chord: the heuristic of handles a third of the chord long.
        const QPointF chord = d_[last] - d_[first];
        if (!std::isfinite(alphaL) || !std::isfinite(alphaR) || alphaL < epsilon || alphaR < epsilon ||
            dot(tHat1 * alphaL, chord) - dot(tHat2 * alphaR, chord) > segLength * segLength)
            alphaL = alphaR = segLength / 3.0;
        return {d_[first], d_[first] + tHat1 * alphaL, d_[last] + tHat2 * alphaR, d_[last]};
    }

    // One Newton step towards each point's nearest place on the curve, kept on the curve's own
    // parameter range.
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
            const double next = denominator == 0 ? t : t - numerator / denominator;
            out[size_t(i - first)] = std::isfinite(next) ? std::clamp(next, 0.0, 1.0) : t;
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
    // How far (squared) the curve may stray from the polyline between the points: twice the points'
    // error, so that a curve passing the points near the error on alternate sides of a noisy track is
    // not split for it.
    double trackError_;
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
