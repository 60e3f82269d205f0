#include "cg/BitmapContext.h"

#include "cg/ColorConverter.h"
#include "cg/GlyphMasks.h"
#include "cg/Image.h"
#include "cg/PixelCodec.h"
#include "cg/ShadowBlur.h"
#include "ns/Dispatch.h"
#include "ns/Log.h"

#include <QFont>
#include <QGlyphRun>
#include <QPainter>
#include <QPainterPathStroker>
#include <algorithm>
#include <array>
#include <clipper.hpp>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <list>
#include <mutex>
#include <new>
#include <optional>
#include <unordered_map>

namespace cg {

namespace {

const QString kErrorDomain = QStringLiteral("CGBitmapContextErrorDomain");
constexpr QImage::Format kWorkingFormat = QImage::Format_RGBA32FPx4_Premultiplied;

struct GState {
    QTransform ctm;                       // user space → y-up pixels
    std::optional<QPainterPath> clipPath; // y-up pixels; none = no clip
    std::shared_ptr<const QImage> mask;   // Alpha8 coverage in memory orientation (row 0 on top)
    QRect maskBounds;                     // Qt device pixels where the coverage is not 0
    double alpha = 1.0;
    BlendMode blend = BlendMode::Normal;
    InterpolationQuality interpolation = InterpolationQuality::Default;
    bool antialias = true;
    RenderingIntent intent = RenderingIntent::Default;
    Color fill;
    Color stroke;
    double lineWidth = 1.0;
    LineCap cap = LineCap::Butt;
    LineJoin join = LineJoin::Miter;
    double miterLimit = 10.0;
    double dashPhase = 0.0;
    std::vector<double> dashes;
    // The shadow every drawing casts while set: device units, y up; none without a colour.
    std::optional<Color> shadowColor;
    QSizeF shadowOffset;
    double shadowBlur = 0.0;
    TextDrawingMode textMode = TextDrawingMode::Fill;
};

// The clip as one axis-aligned rectangle on whole pixels (y-up pixels), when it is one: the bands and
// regions the layers draw in. Such a clip only cuts spans, with no partly covered pixel, so the toolkit
// takes it as a rectangle and fills keep their fast road under it. None for any other clip (more
// elements, a curve, a second subpath, an edge off the axes or off whole pixels).
std::optional<QRectF> pixelAlignedClipRect(const std::optional<QPainterPath> &clip) {
    if (!clip) return std::nullopt;
    const int count = clip->elementCount();
    // A rectangle traversed once: four corners, back to the first and perhaps a closing repeat.
    if (count < 4 || count > 6) return std::nullopt;
    const QRectF box = clip->controlPointRect();
    const auto whole = [](double v) { return std::isfinite(v) && v == std::round(v); };
    if (box.width() <= 0 || box.height() <= 0 || !whole(box.left()) || !whole(box.top()) ||
        !whole(box.right()) || !whole(box.bottom()))
        return std::nullopt;
    int corners = 0;
    QPointF first, previous;
    for (int i = 0; i < count; ++i) {
        const QPainterPath::Element e = clip->elementAt(i);
        if (e.isCurveTo() || e.type == QPainterPath::CurveToDataElement || (i > 0 && e.isMoveTo()))
            return std::nullopt;
        const QPointF point(e.x, e.y);
        const bool left = point.x() == box.left(), top = point.y() == box.top();
        if ((!left && point.x() != box.right()) || (!top && point.y() != box.bottom())) return std::nullopt;
        corners |= 1 << ((left ? 0 : 1) + (top ? 0 : 2));
        if (i == 0)
            first = point;
        else if (point.x() != previous.x() && point.y() != previous.y())
            return std::nullopt;
        previous = point;
    }
    if (corners != 0xF || (previous.x() != first.x() && previous.y() != first.y())) return std::nullopt;
    return box;
}

struct Layer {
    std::vector<QImage> planes;
    GState saved;
};

// The Qt image format of a layout that QPainter can paint on in place (RGB only).
std::optional<QImage::Format> directFormat(const BitmapFormat &f) {
    if (!f.colorSpace || f.colorSpace->model() != ColorSpaceModel::RGB) return std::nullopt;
    const AlphaInfo a = f.alphaInfo();
    const BitmapInfo order = byteOrderOf(f.bitmapInfo);
    if (f.bitsPerComponent == 8 && !f.isFloat()) {
        if (order == kBitmapByteOrder32Big || order == kBitmapByteOrderDefault) {
            if (a == AlphaInfo::PremultipliedLast) return QImage::Format_RGBA8888_Premultiplied;
            if (a == AlphaInfo::NoneSkipLast) return QImage::Format_RGBX8888;
        } else if (order == kBitmapByteOrder32Little) {
            if (a == AlphaInfo::PremultipliedFirst) return QImage::Format_ARGB32_Premultiplied;
            if (a == AlphaInfo::NoneSkipFirst) return QImage::Format_RGB32;
        }
    } else if (f.bitsPerComponent == 16 && order == kBitmapByteOrder16Little) {
        if (!f.isFloat()) {
            if (a == AlphaInfo::PremultipliedLast) return QImage::Format_RGBA64_Premultiplied;
            if (a == AlphaInfo::NoneSkipLast) return QImage::Format_RGBX64;
        } else {
            if (a == AlphaInfo::PremultipliedLast) return QImage::Format_RGBA16FPx4_Premultiplied;
            if (a == AlphaInfo::NoneSkipLast) return QImage::Format_RGBX16FPx4;
        }
    } else if (f.bitsPerComponent == 32 && f.isFloat() && order == kBitmapByteOrder32Little) {
        if (a == AlphaInfo::PremultipliedLast) return QImage::Format_RGBA32FPx4_Premultiplied;
        if (a == AlphaInfo::NoneSkipLast) return QImage::Format_RGBX32FPx4;
    }
    return std::nullopt;
}

std::optional<QPainter::CompositionMode> qtMode(BlendMode mode) {
    using M = QPainter::CompositionMode;
    switch (mode) {
    case BlendMode::Normal:
        return M::CompositionMode_SourceOver;
    case BlendMode::Multiply:
        return M::CompositionMode_Multiply;
    case BlendMode::Screen:
        return M::CompositionMode_Screen;
    case BlendMode::Overlay:
        return M::CompositionMode_Overlay;
    case BlendMode::Darken:
        return M::CompositionMode_Darken;
    case BlendMode::Lighten:
        return M::CompositionMode_Lighten;
    case BlendMode::ColorDodge:
        return M::CompositionMode_ColorDodge;
    case BlendMode::ColorBurn:
        return M::CompositionMode_ColorBurn;
    case BlendMode::SoftLight:
        return M::CompositionMode_SoftLight;
    case BlendMode::HardLight:
        return M::CompositionMode_HardLight;
    case BlendMode::Difference:
        return M::CompositionMode_Difference;
    case BlendMode::Exclusion:
        return M::CompositionMode_Exclusion;
    case BlendMode::Clear:
        return M::CompositionMode_Clear;
    case BlendMode::Copy:
        return M::CompositionMode_Source;
    case BlendMode::SourceIn:
        return M::CompositionMode_SourceIn;
    case BlendMode::SourceOut:
        return M::CompositionMode_SourceOut;
    case BlendMode::SourceAtop:
        return M::CompositionMode_SourceAtop;
    case BlendMode::DestinationOver:
        return M::CompositionMode_DestinationOver;
    case BlendMode::DestinationIn:
        return M::CompositionMode_DestinationIn;
    case BlendMode::DestinationOut:
        return M::CompositionMode_DestinationOut;
    case BlendMode::DestinationAtop:
        return M::CompositionMode_DestinationAtop;
    case BlendMode::XOR:
        return M::CompositionMode_Xor;
    case BlendMode::Hue:
    case BlendMode::Saturation:
    case BlendMode::Color:
    case BlendMode::Luminosity:
    case BlendMode::PlusDarker:
    // The toolkit's plus mode takes an antialiased edge as a mix of the destination and the clamped
    // sum; the platform's plus takes the edge's coverage off the source first, so that two edges that
    // complement each other add up to an opaque pixel. Drawn as an own mode for that.
    case BlendMode::PlusLighter:
        break;
    }
    return std::nullopt;
}

// Non-separable blend modes on straight colour (W3C compositing formulas).
float lum(const float *c) {
    return 0.3f * c[0] + 0.59f * c[1] + 0.11f * c[2];
}
void clipColor(float *c) {
    const float l = lum(c), n = std::min({c[0], c[1], c[2]}), x = std::max({c[0], c[1], c[2]});
    for (int i = 0; i < 3; ++i) {
        if (n < 0 && l - n > 1e-9f) c[i] = l + (c[i] - l) * l / (l - n);
        if (x > 1 && x - l > 1e-9f) c[i] = l + (c[i] - l) * (1 - l) / (x - l);
    }
}
void setLum(const float *c, float l, float *out) {
    const float d = l - lum(c);
    for (int i = 0; i < 3; ++i)
        out[i] = c[i] + d;
    clipColor(out);
}
float sat(const float *c) {
    return std::max({c[0], c[1], c[2]}) - std::min({c[0], c[1], c[2]});
}
void setSat(const float *c, float s, float *out) {
    int mx = 0, mn = 0;
    for (int i = 1; i < 3; ++i) {
        if (c[i] > c[mx]) mx = i;
        if (c[i] < c[mn]) mn = i;
    }
    if (mx == mn) {
        out[0] = out[1] = out[2] = 0;
        return;
    }
    const int mid = 3 - mx - mn;
    out[mid] = (c[mid] - c[mn]) * s / (c[mx] - c[mn]);
    out[mx] = s;
    out[mn] = 0;
}

void blendNonSeparable(BlendMode mode, const float *cb, const float *cs, float *out) {
    float t[3];
    switch (mode) {
    case BlendMode::Hue:
        setSat(cs, sat(cb), t);
        setLum(t, lum(cb), out);
        return;
    case BlendMode::Saturation:
        setSat(cb, sat(cs), t);
        setLum(t, lum(cb), out);
        return;
    case BlendMode::Color:
        setLum(cs, lum(cb), out);
        return;
    case BlendMode::Luminosity:
        setLum(cb, lum(cs), out);
        return;
    default:
        for (int i = 0; i < 3; ++i)
            out[i] = cs[i];
        return;
    }
}

// Composites the premultiplied float source onto the premultiplied float destination with one of
// the blend modes QPainter lacks.
void compositeOwnMode(BlendMode mode, QImage &dst, const QImage &src) {
    const int w = dst.width(), h = dst.height();
    ns::dispatchApply(size_t(h), [&](size_t row) {
        auto *d = reinterpret_cast<float *>(dst.scanLine(int(row)));
        const auto *s = reinterpret_cast<const float *>(src.constScanLine(int(row)));
        for (int x = 0; x < w; ++x, d += 4, s += 4) {
            const float as = s[3], ad = d[3];
            if (as <= 0) continue;
            if (mode == BlendMode::PlusLighter) {
                // R = min(1, S + D) on premultiplied values, the source's coverage already in S.
                for (int i = 0; i < 4; ++i)
                    d[i] = std::min(1.0f, d[i] + s[i]);
                continue;
            }
            if (mode == BlendMode::PlusDarker) {
                // R = max(0, 1 - ((1 - D) + (1 - S))) on premultiplied values.
                const float ao = std::min(1.0f, as + ad);
                for (int i = 0; i < 3; ++i)
                    d[i] = std::max(0.0f, ao - ((ad - d[i]) + (as - s[i])));
                d[3] = ao;
                continue;
            }
            float cb[3] = {0, 0, 0}, cs[3], b[3];
            for (int i = 0; i < 3; ++i) {
                cs[i] = s[i] / as;
                if (ad > 0) cb[i] = d[i] / ad;
            }
            blendNonSeparable(mode, cb, cs, b);
            for (int i = 0; i < 3; ++i)
                d[i] = s[i] * (1 - ad) + d[i] * (1 - as) + as * ad * b[i];
            d[3] = as + ad - as * ad;
        }
    });
}

// dst = dst + (painted − dst) × coverage over `region` (the bitmap's Qt device pixels); dst's pixel
// at dstTopLeft and painted's pixel (0, 0) lie at the region's top-left; coverage covers the bitmap.
void lerpByCoverage(QImage &dst, QPoint dstTopLeft, const QImage &painted, const QImage &coverage,
                    const QRect &region) {
    ns::dispatchApply(size_t(region.height()), [&](size_t i) {
        auto *d = reinterpret_cast<float *>(dst.scanLine(dstTopLeft.y() + int(i))) + dstTopLeft.x() * 4;
        const auto *p = reinterpret_cast<const float *>(painted.constScanLine(int(i)));
        const uchar *m = coverage.constScanLine(region.top() + int(i)) + region.left();
        for (int x = 0; x < region.width(); ++x, d += 4, p += 4) {
            const float t = m[x] * (1.0f / 255.0f);
            if (t <= 0) continue;
            for (int c = 0; c < 4; ++c)
                d[c] += (p[c] - d[c]) * t;
        }
    });
}

QImage transparentPlane(int w, int h) {
    QImage image(w, h, kWorkingFormat);
    if (!image.isNull()) image.fill(Qt::transparent);
    return image;
}

// The shadow of a premultiplied float plane (Qt device pixels, row 0 on top): its alpha blurred by a
// Gaussian of standard deviation blur ÷ 2, moved by the offset (y up) and tinted with the colour
// (straight sRGB components and alpha). Only the rows and columns that hold coverage are visited.
QImage shadowPlane(const QImage &plane, QSizeF offset, double blur, const float tint[4]) {
    const int w = plane.width(), h = plane.height();
    QImage result = transparentPlane(w, h);
    if (result.isNull()) return result;
    int minX = w, minY = h, maxX = -1, maxY = -1;
    for (int y = 0; y < h; ++y) {
        const auto *row = reinterpret_cast<const float *>(plane.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            if (row[x * 4 + 3] <= 0) continue;
            minX = std::min(minX, x);
            maxX = std::max(maxX, x);
            minY = std::min(minY, y);
            maxY = std::max(maxY, y);
        }
    }
    if (maxX < 0) return result;
    const double sigma = std::max(0.0, blur) / 2.0;
    const int radius = sigma > 0 ? int(std::ceil(sigma * 3)) : 0;
    // The working rectangle: the coverage grown by the kernel.
    const int x0 = std::max(0, minX - radius), x1 = std::min(w - 1, maxX + radius);
    const int y0 = std::max(0, minY - radius), y1 = std::min(h - 1, maxY + radius);
    const int rw = x1 - x0 + 1, rh = y1 - y0 + 1;
    std::vector<float> alpha(size_t(rw) * size_t(rh));
    for (int y = 0; y < rh; ++y) {
        const auto *row = reinterpret_cast<const float *>(plane.constScanLine(y0 + y));
        for (int x = 0; x < rw; ++x)
            alpha[size_t(y) * size_t(rw) + size_t(x)] = row[(x0 + x) * 4 + 3];
    }
    gaussianBlurCoverage(alpha, rw, rh, sigma);
    // y up: a positive offset moves the shadow towards row 0.
    const int dx = int(std::lround(offset.width())), dy = -int(std::lround(offset.height()));
    for (int y = 0; y < rh; ++y) {
        const int ty = y0 + y + dy;
        if (ty < 0 || ty >= h) continue;
        auto *out = reinterpret_cast<float *>(result.scanLine(ty));
        for (int x = 0; x < rw; ++x) {
            const int tx = x0 + x + dx;
            if (tx < 0 || tx >= w) continue;
            const float a = std::clamp(alpha[size_t(y) * size_t(rw) + size_t(x)], 0.0f, 1.0f) * tint[3];
            float *o = out + tx * 4;
            o[0] = tint[0] * a;
            o[1] = tint[1] * a;
            o[2] = tint[2] * a;
            o[3] = a;
        }
    }
    return result;
}

// The curves of a path replaced by polylines whose distance from the curve stays within
// `tolerance` (the units of the path). Closed subpaths stay closed.
void flattenCubic(QPainterPath &out, QPointF p0, QPointF p1, QPointF p2, QPointF p3, double tolerance,
                  int depth) {
    const QPointF chord = p3 - p0;
    const double length = std::hypot(chord.x(), chord.y());
    double deviation;
    if (length > 1e-12) {
        const double d1 = std::fabs((p1.x() - p0.x()) * chord.y() - (p1.y() - p0.y()) * chord.x()) / length;
        const double d2 = std::fabs((p2.x() - p0.x()) * chord.y() - (p2.y() - p0.y()) * chord.x()) / length;
        deviation = std::max(d1, d2);
    } else {
        deviation = std::max(std::hypot(p1.x() - p0.x(), p1.y() - p0.y()),
                             std::hypot(p2.x() - p0.x(), p2.y() - p0.y()));
    }
    // The curve lies within 3/4 of the control points' distance from the chord.
    if (deviation * 0.75 <= tolerance || depth >= 18) {
        out.lineTo(p3);
        return;
    }
    const QPointF a = (p0 + p1) / 2, b = (p1 + p2) / 2, c = (p2 + p3) / 2;
    const QPointF d = (a + b) / 2, e = (b + c) / 2, m = (d + e) / 2;
    flattenCubic(out, p0, a, d, m, tolerance, depth + 1);
    flattenCubic(out, m, e, c, p3, tolerance, depth + 1);
}

QPainterPath flattened(const QPainterPath &path, double tolerance) {
    QPainterPath out;
    out.setFillRule(path.fillRule());
    QPointF start, current;
    bool open = false;
    const auto endSubpath = [&] {
        if (open && current == start && out.elementCount() > 1) out.closeSubpath();
        open = false;
    };
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        switch (e.type) {
        case QPainterPath::MoveToElement:
            endSubpath();
            start = current = QPointF(e.x, e.y);
            out.moveTo(current);
            open = true;
            break;
        case QPainterPath::LineToElement:
            current = QPointF(e.x, e.y);
            out.lineTo(current);
            break;
        case QPainterPath::CurveToElement: {
            const QPainterPath::Element c2 = path.elementAt(i + 1), end = path.elementAt(i + 2);
            flattenCubic(out, current, QPointF(e.x, e.y), QPointF(c2.x, c2.y), QPointF(end.x, end.y),
                         tolerance, 0);
            current = QPointF(end.x, end.y);
            i += 2;
            break;
        }
        case QPainterPath::CurveToDataElement:
            break;
        }
    }
    endSubpath();
    return out;
}

// The dashes of a flattened path: open polylines following the pattern from the phase, measured
// exactly along the lines. Each subpath starts the pattern afresh.
QPainterPath dashed(const QPainterPath &path, std::vector<double> pattern, double phase) {
    for (double &len : pattern)
        len = std::isfinite(len) ? std::max(0.0, len) : 0.0;
    // An odd pattern repeats once more so that dashes and gaps alternate.
    if (pattern.size() % 2) pattern.insert(pattern.end(), pattern.begin(), pattern.end());
    double total = 0;
    for (double len : pattern)
        total += std::max(0.0, len);
    if (pattern.empty() || !(total > 0)) return path;
    QPainterPath out;
    // The dashes of one subpath as polylines. As in the platform and cairo, the dashes that meet at
    // the start of a closed subpath are capped there, not joined.
    const auto walkSubpath = [&](const std::vector<QPointF> &points) {
        if (points.size() < 2) return;
        std::vector<std::vector<QPointF>> dashes;
        size_t index = 0;
        double p = std::fmod(phase, total);
        if (p < 0) p += total;
        while (p >= pattern[index]) {
            p -= pattern[index];
            index = (index + 1) % pattern.size();
        }
        double left = pattern[index] - p; // what remains of the current dash or gap
        bool on = index % 2 == 0;
        if (on) dashes.push_back({points[0]});
        for (size_t i = 1; i < points.size(); ++i) {
            QPointF a = points[i - 1];
            const QPointF b = points[i];
            double segment = std::hypot(b.x() - a.x(), b.y() - a.y());
            while (segment > 0) {
                if (left >= segment) {
                    left -= segment;
                    if (on) dashes.back().push_back(b);
                    segment = 0;
                } else {
                    const QPointF at = a + (b - a) * (left / segment);
                    segment -= left;
                    a = at;
                    if (on) dashes.back().push_back(at);
                    index = (index + 1) % pattern.size();
                    left = pattern[index];
                    on = !on;
                    if (on) dashes.push_back({at});
                }
            }
        }
        for (const std::vector<QPointF> &dash : dashes) {
            out.moveTo(dash.front());
            for (size_t i = 1; i < dash.size(); ++i)
                out.lineTo(dash[i]);
        }
    };
    std::vector<QPointF> points;
    const auto finish = [&] {
        walkSubpath(points);
        points.clear();
    };
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        if (e.type == QPainterPath::MoveToElement) finish();
        points.push_back(QPointF(e.x, e.y));
    }
    finish();
    return out;
}

// The flattening tolerance in user units for 1/100 of a device pixel.
// The stroke outline with its overlaps merged: the toolkit's stroker gives every segment its own
// piece, and the pieces overlap at the inner side of joins and along bends. The antialiasing
// rasteriser adds up the coverage of overlapping pieces per pixel and only then applies the fill
// rule, so a pixel half covered twice drew as fully covered: the edge next to an overlap came out
// too heavy (a sharp mitre, the inside of a thick curve). Merged on a grid of 1/64 of the flattening
// tolerance (1/6400 device pixel); an outline beyond the grid's range is left as it is.
QPainterPath withoutOverlaps(const QPainterPath &outline, double tolerance) {
    const double scale = 64.0 / tolerance;
    const QRectF bounds = outline.controlPointRect();
    const double reach = std::max({std::fabs(bounds.left()), std::fabs(bounds.right()),
                                   std::fabs(bounds.top()), std::fabs(bounds.bottom())});
    if (!std::isfinite(scale) || !std::isfinite(reach) || reach * scale > 1e18) return outline;
    ClipperLib::Paths pieces;
    ClipperLib::Path piece;
    const auto endPiece = [&] {
        if (piece.size() >= 3) pieces.push_back(std::move(piece));
        piece.clear();
    };
    for (int i = 0; i < outline.elementCount(); ++i) {
        const QPainterPath::Element e = outline.elementAt(i);
        if (e.isMoveTo()) endPiece();
        piece.push_back(ClipperLib::IntPoint(ClipperLib::cInt(std::llround(e.x * scale)),
                                             ClipperLib::cInt(std::llround(e.y * scale))));
    }
    endPiece();
    ClipperLib::Paths merged;
    try {
        ClipperLib::Clipper clipper;
        clipper.AddPaths(pieces, ClipperLib::ptSubject, true);
        if (!clipper.Execute(ClipperLib::ctUnion, merged, ClipperLib::pftNonZero, ClipperLib::pftNonZero))
            return outline;
    } catch (...) {
        return outline;
    }
    QPainterPath out;
    out.setFillRule(Qt::WindingFill);
    for (const ClipperLib::Path &polygon : merged) {
        if (polygon.size() < 3) continue;
        out.moveTo(double(polygon[0].X) / scale, double(polygon[0].Y) / scale);
        for (size_t i = 1; i < polygon.size(); ++i)
            out.lineTo(double(polygon[i].X) / scale, double(polygon[i].Y) / scale);
        out.closeSubpath();
    }
    return out;
}

// Whether the stroke's pieces overlap next to its edge enough to show: at a join that turns more than
// a right angle (the inner wedge reaches past the other piece), and along bends, where the flattened
// segments' pieces overlap beside the inner edge by about width² × curvature / 8 of a pixel per pixel
// of length: merged from half a device pixel (a stroke thick for its bend; thinner strokes on gentle
// bends come out within a few levels). Elsewhere the outline is filled as it is: merging costs
// about as much again as the stroke.
bool strokeOverlapsShow(const QPainterPath &lines, double width, double deviceScale) {
    QPointF previous, direction;
    double previousLength = 0;
    bool hasDirection = false;
    for (int i = 0; i < lines.elementCount(); ++i) {
        const QPainterPath::Element e = lines.elementAt(i);
        const QPointF point(e.x, e.y);
        if (e.isMoveTo()) {
            previous = point;
            hasDirection = false;
            continue;
        }
        const QPointF step = point - previous;
        const double length = std::hypot(step.x(), step.y());
        if (!(length > 0)) continue;
        const QPointF unit = step / length;
        if (hasDirection) {
            const double turn = std::fabs(std::atan2(direction.x() * unit.y() - direction.y() * unit.x(),
                                                     direction.x() * unit.x() + direction.y() * unit.y()));
            if (turn > M_PI / 2 + 1e-6) return true;
            if (turn < 0.5 &&
                width * width * turn / (8 * std::max(length, previousLength)) * deviceScale > 0.5)
                return true;
        }
        direction = unit;
        previousLength = length;
        hasDirection = true;
        previous = point;
    }
    return false;
}

double userTolerance(const QTransform &ctm) {
    const double scale = std::sqrt(std::fabs(ctm.determinant()));
    return scale > 0 ? 0.01 / scale : 0.01;
}

// ---- Stroke outlines kept for strokes drawn again ----------------------------------------------------
// A stroke's outline (flattened, dashed, stroked, its overlaps merged) depends only on the path and the
// stroke's state, and a layer redrawing a region draws the same unchanged graphics again (every step of
// a drag redraws the graphics around the moved one, once for each band of rows they meet). Outlines
// are kept in a process-wide cache of limited size under exactly those inputs, the path's elements
// compared bit for bit, so that a hit is the outline the stroke would have made.
struct StrokeKey {
    QPainterPath path;
    double scale = 0, width = 0, miterLimit = 0, dashPhase = 0;
    int cap = 0, join = 0;
    bool antialias = true;
    std::vector<double> dashes;
    size_t hash = 0;
};

// A path with elements of its own, shared with no other copy. A path in the cache is only read, by
// every thread that finds it; the toolkit fills and measures a path through caches it makes in the
// shared data on first use, so every user of a cached path draws its own.
QPainterPath detached(QPainterPath path) {
    if (path.elementCount() > 0) {
        const QPainterPath::Element first = path.elementAt(0);
        path.setElementPositionAt(0, first.x, first.y);
    }
    return path;
}

uint64_t bitsOf(double value) {
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

size_t mixed(size_t hash, uint64_t value) {
    hash ^= size_t(value + 0x9e3779b97f4a7c15ull + (hash << 6) + (hash >> 2));
    return hash;
}

size_t hashOf(const StrokeKey &key) {
    size_t hash = size_t(key.path.elementCount());
    for (int i = 0; i < key.path.elementCount(); ++i) {
        const QPainterPath::Element e = key.path.elementAt(i);
        hash = mixed(mixed(mixed(hash, uint64_t(e.type)), bitsOf(e.x)), bitsOf(e.y));
    }
    for (double value : {key.scale, key.width, key.miterLimit, key.dashPhase})
        hash = mixed(hash, bitsOf(value));
    hash = mixed(hash, uint64_t(key.cap) << 8 | uint64_t(key.join) << 1 | uint64_t(key.antialias));
    for (double dash : key.dashes)
        hash = mixed(hash, bitsOf(dash));
    return hash;
}

bool sameKey(const StrokeKey &a, const StrokeKey &b) {
    if (a.hash != b.hash || a.path.elementCount() != b.path.elementCount() || a.cap != b.cap ||
        a.join != b.join || a.antialias != b.antialias || a.dashes.size() != b.dashes.size())
        return false;
    for (const auto &[x, y] : {std::pair{a.scale, b.scale}, std::pair{a.width, b.width},
                               std::pair{a.miterLimit, b.miterLimit}, std::pair{a.dashPhase, b.dashPhase}})
        if (bitsOf(x) != bitsOf(y)) return false;
    for (size_t i = 0; i < a.dashes.size(); ++i)
        if (bitsOf(a.dashes[i]) != bitsOf(b.dashes[i])) return false;
    for (int i = 0; i < a.path.elementCount(); ++i) {
        const QPainterPath::Element e = a.path.elementAt(i), f = b.path.elementAt(i);
        if (e.type != f.type || bitsOf(e.x) != bitsOf(f.x) || bitsOf(e.y) != bitsOf(f.y)) return false;
    }
    return true;
}

class StrokeOutlineCache {
public:
    static StrokeOutlineCache &shared() {
        static StrokeOutlineCache cache;
        return cache;
    }

    std::optional<QPainterPath> find(const StrokeKey &key) {
        std::lock_guard guard(lock_);
        const auto [begin, end] = index_.equal_range(key.hash);
        for (auto it = begin; it != end; ++it)
            if (sameKey(it->second->key, key)) {
                entries_.splice(entries_.begin(), entries_, it->second);
                return it->second->outline;
            }
        return std::nullopt;
    }

    void insert(StrokeKey key, const QPainterPath &outline) {
        const size_t bytes = (size_t(key.path.elementCount()) + size_t(outline.elementCount())) *
                                 sizeof(QPainterPath::Element) +
                             256;
        if (bytes > budget / 16) return;
        std::lock_guard guard(lock_);
        const auto [begin, end] = index_.equal_range(key.hash);
        for (auto it = begin; it != end; ++it)
            if (sameKey(it->second->key, key)) return;
        const size_t hash = key.hash;
        entries_.push_front(Entry{std::move(key), outline, bytes});
        index_.emplace(hash, entries_.begin());
        bytes_ += bytes;
        while (bytes_ > budget && !entries_.empty()) {
            const auto last = std::prev(entries_.end());
            const auto [from, to] = index_.equal_range(last->key.hash);
            for (auto it = from; it != to; ++it)
                if (it->second == last) {
                    index_.erase(it);
                    break;
                }
            bytes_ -= last->bytes;
            entries_.erase(last);
        }
    }

private:
    struct Entry {
        StrokeKey key;
        QPainterPath outline;
        size_t bytes;
    };
    static constexpr size_t budget = size_t(32) << 20;
    std::mutex lock_;
    std::list<Entry> entries_; // the most recently used first
    std::unordered_multimap<size_t, std::list<Entry>::iterator> index_;
    size_t bytes_ = 0;
};

// The filled outline of a stroke of the path in the state: flattened to the tolerance, dashed along the
// flattened lines, stroked, its overlaps merged where they show.
QPainterPath strokeOutline(const QPainterPath &path, const GState &s, double tolerance, double deviceScale) {
    QPainterPath lines = flattened(path, tolerance);
    if (!s.dashes.empty()) lines = dashed(lines, s.dashes, s.dashPhase);
    QPainterPathStroker stroker;
    stroker.setWidth(s.lineWidth);
    stroker.setCapStyle(s.cap == LineCap::Round    ? Qt::RoundCap
                        : s.cap == LineCap::Square ? Qt::SquareCap
                                                   : Qt::FlatCap);
    stroker.setJoinStyle(s.join == LineJoin::Round   ? Qt::RoundJoin
                         : s.join == LineJoin::Bevel ? Qt::BevelJoin
                                                     : Qt::SvgMiterJoin);
    stroker.setMiterLimit(s.miterLimit);
    stroker.setCurveThreshold(tolerance);
    QPainterPath outline = flattened(stroker.createStroke(lines), tolerance);
    outline.setFillRule(Qt::WindingFill);
    if (s.antialias && strokeOverlapsShow(lines, s.lineWidth, deviceScale))
        outline = withoutOverlaps(outline, tolerance);
    return outline;
}

PixelStorage allocateZeroed(size_t bytes) {
    // calloc takes a large block zeroed from the system without touching its pages; new[]() would
    // write zeros into every page first.
    auto *memory = static_cast<uint8_t *>(std::calloc(std::max<size_t>(bytes, 1), 1));
    if (!memory) return nullptr;
    adviseLargePixelMemory(memory, bytes);
    return PixelStorage(memory, [](uint8_t *p) { std::free(p); });
}

} // namespace

struct BitmapContext::Private {
    BitmapContext *q = nullptr;
    PixelStorage storage; // the context's own memory
    uint8_t *external = nullptr;
    GState state;
    std::vector<GState> stack;
    std::vector<Layer> layers;
    QPainterPath path; // the current path, y-up pixels

    uint8_t *memory() const { return external ? external : storage.get(); }
    int w() const { return int(q->format_.width); }
    int h() const { return int(q->format_.height); }
    size_t planeCount() const { return q->format_.colorComponents() == 4 ? 2 : 1; }
    QTransform flip() const { return QTransform(1, 0, 0, -1, 0, h()); }

    // Takes a private copy of the memory when an image shares it.
    void detach() {
        if (external || !storage || storage.use_count() <= 1) return;
        PixelStorage copy = allocateZeroed(q->format_.byteCount());
        if (!copy) throw std::bad_alloc();
        std::memcpy(copy.get(), storage.get(), q->format_.byteCount());
        storage = std::move(copy);
    }

    // The pixels of `region` (Qt device pixels, row 0 on top) as premultiplied float planes: one for
    // grey, RGB and alpha-only layouts (grey repeated in r, g and b), two for CMYK (c, m, y and k).
    std::vector<QImage> loadRegion(const QRect &region) const {
        const BitmapFormat &f = q->format_;
        const size_t planes = planeCount(), colors = f.colorComponents();
        std::vector<QImage> result;
        for (size_t i = 0; i < planes; ++i)
            result.push_back(QImage(region.width(), region.height(), kWorkingFormat));
        const PixelCodec codec(f);
        const uint8_t *mem = memory();
        const size_t width = size_t(region.width());
        ns::dispatchApply(size_t(region.height()), [&](size_t i) {
            const size_t y = size_t(region.top()) + i;
            std::vector<float> row(width * (colors + 1));
            codec.unpack(mem + y * f.bytesPerRow + size_t(region.left()) * f.bytesPerPixel(), row.data(),
                         width);
            auto *p0 = reinterpret_cast<float *>(result[0].scanLine(int(i)));
            float *p1 = planes > 1 ? reinterpret_cast<float *>(result[1].scanLine(int(i))) : nullptr;
            for (size_t x = 0; x < width; ++x) {
                const float *px = row.data() + x * (colors + 1);
                const float a = px[colors];
                float *o = p0 + x * 4;
                if (colors == 0) {
                    o[0] = o[1] = o[2] = 0;
                } else if (colors == 1) {
                    o[0] = o[1] = o[2] = px[0] * a;
                } else {
                    for (int c = 0; c < 3; ++c)
                        o[c] = px[c] * a;
                }
                o[3] = a;
                if (p1) {
                    float *k = p1 + x * 4;
                    k[0] = k[1] = k[2] = px[3] * a;
                    k[3] = a;
                }
            }
        });
        return result;
    }

    // Writes planes made by loadRegion back into the pixel memory.
    void storeRegion(const std::vector<QImage> &planes, const QRect &region) {
        detach();
        const BitmapFormat &f = q->format_;
        const size_t colors = f.colorComponents();
        const PixelCodec codec(f);
        uint8_t *mem = memory();
        const size_t width = size_t(region.width());
        ns::dispatchApply(size_t(region.height()), [&](size_t i) {
            const size_t y = size_t(region.top()) + i;
            std::vector<float> row(width * (colors + 1));
            const auto *p0 = reinterpret_cast<const float *>(planes[0].constScanLine(int(i)));
            const float *p1 = planes.size() > 1
                                  ? reinterpret_cast<const float *>(planes[1].constScanLine(int(i)))
                                  : nullptr;
            for (size_t x = 0; x < width; ++x) {
                const float *in = p0 + x * 4;
                const float a = in[3];
                const float inv = a > 0 ? 1.0f / a : 0.0f;
                float *px = row.data() + x * (colors + 1);
                if (colors == 1) {
                    px[0] = in[0] * inv;
                } else if (colors >= 3) {
                    for (int c = 0; c < 3; ++c)
                        px[c] = in[c] * inv;
                }
                if (p1) px[3] = p1[x * 4] * inv;
                px[colors] = a;
            }
            codec.pack(row.data(), mem + y * f.bytesPerRow + size_t(region.left()) * f.bytesPerPixel(),
                       width);
        });
    }

    // The colour for each plane as straight r, g, b, a, first matched into the context's space.
    std::vector<std::array<float, 4>> planeColors(const Color &color) const {
        const BitmapFormat &f = q->format_;
        std::vector<std::array<float, 4>> result;
        if (!f.colorSpace) {
            result.push_back({0, 0, 0, float(color.alpha())});
            return result;
        }
        const Color c = color.isValid() ? color.convertedTo(f.colorSpace, state.intent) : Color();
        const auto &v = c.components();
        if (v.empty()) {
            result.push_back({0, 0, 0, 1});
            if (planeCount() > 1) result.push_back({1, 1, 1, 1});
            return result;
        }
        const float a = float(v.back());
        switch (v.size() - 1) {
        case 1:
            result.push_back({float(v[0]), float(v[0]), float(v[0]), a});
            break;
        case 4:
            result.push_back({float(v[0]), float(v[1]), float(v[2]), a});
            result.push_back({float(v[3]), float(v[3]), float(v[3]), a});
            break;
        default:
            result.push_back({float(v[0]), float(v[1]), float(v[2]), a});
            break;
        }
        return result;
    }

    // A brush of the colour for each plane. Float layouts paint with a one-pixel float texture, which
    // QPainter carries at full float precision and outside 0...1 (its colours hold 16 bits, which
    // suit the integer layouts).
    std::vector<QBrush> planeBrushes(const Color &color) const {
        std::vector<QBrush> result;
        for (const auto &c : planeColors(color)) {
            if (!q->format_.isFloat()) {
                result.emplace_back(
                    QColor::fromRgbF(std::clamp(c[0], 0.0f, 1.0f), std::clamp(c[1], 0.0f, 1.0f),
                                     std::clamp(c[2], 0.0f, 1.0f), std::clamp(c[3], 0.0f, 1.0f)));
                continue;
            }
            QImage texture(1, 1, kWorkingFormat);
            auto *p = reinterpret_cast<float *>(texture.bits());
            const float a = std::clamp(c[3], 0.0f, 1.0f);
            for (int i = 0; i < 3; ++i)
                p[i] = c[i] * a;
            p[3] = a;
            result.emplace_back(texture);
        }
        return result;
    }

    // The image matched into the context's space as premultiplied Qt planes (memory orientation).
    std::vector<QImage> planeImages(const ImageRef &image) const {
        const BitmapFormat &f = q->format_;
        std::vector<QImage> result;
        if (!f.colorSpace) {
            // Alpha-only destination: only the source's coverage counts.
            result.push_back(image->toQImage(QImage::Format_RGBA8888_Premultiplied));
            return result;
        }
        const size_t colors = f.colorComponents();
        if (colors == 3 && f.colorSpace->model() == ColorSpaceModel::RGB) {
            // The narrowest Qt format that loses nothing: images of the context's own layout are
            // then copied without conversion.
            const bool halfFloats = f.bitsPerComponent == 16 && f.isFloat() &&
                                    image->bitsPerComponent() == 16 && image->format().isFloat();
            const QImage::Format fmt = f.bitsPerComponent == 8 && image->bitsPerComponent() == 8
                                           ? QImage::Format_RGBA8888_Premultiplied
                                       : halfFloats ? QImage::Format_RGBA16FPx4_Premultiplied
                                                    : kWorkingFormat;
            result.push_back(image->toQImage(fmt, f.colorSpace, state.intent));
            return result;
        }
        // Grey, CMYK and Lab: convert into the space at float and spread over the planes.
        const BitmapFormat straight =
            BitmapFormat::make(image->width(), image->height(), 32,
                               AlphaInfo::Last | kBitmapByteOrder32Little | kBitmapFloatComponents,
                               f.colorSpace, image->width() * 4 * (colors + 1));
        std::vector<float> pixels(straight.width * straight.height * (colors + 1));
        if (!image->copyPixels(straight, pixels.data(), state.intent)) return result;
        const size_t planes = planeCount();
        for (size_t i = 0; i < planes; ++i)
            result.push_back(QImage(int(straight.width), int(straight.height), kWorkingFormat));
        for (size_t y = 0; y < straight.height; ++y) {
            auto *p0 = reinterpret_cast<float *>(result[0].scanLine(int(y)));
            float *p1 = planes > 1 ? reinterpret_cast<float *>(result[1].scanLine(int(y))) : nullptr;
            for (size_t x = 0; x < straight.width; ++x) {
                const float *px = pixels.data() + (y * straight.width + x) * (colors + 1);
                const float a = px[colors];
                float *o = p0 + x * 4;
                if (colors == 1)
                    o[0] = o[1] = o[2] = px[0] * a;
                else
                    for (int c = 0; c < 3; ++c)
                        o[c] = px[c] * a;
                o[3] = a;
                if (p1) {
                    p1[x * 4] = p1[x * 4 + 1] = p1[x * 4 + 2] = px[3] * a;
                    p1[x * 4 + 3] = a;
                }
            }
        }
        return result;
    }

    // Antialiasing, interpolation, clip, transform and alpha of the state; `shift` maps Qt device
    // pixels of the bitmap into the painted image (a region copy).
    void setupPainter(QPainter &p, const GState &s, const QTransform &shift = QTransform()) const {
        p.setRenderHint(QPainter::Antialiasing, s.antialias);
        p.setRenderHint(QPainter::SmoothPixmapTransform, s.interpolation != InterpolationQuality::None);
        if (const std::optional<QRectF> rect = pixelAlignedClipRect(s.clipPath)) {
            // Whole device pixels, set as a rectangle: the toolkit clips spans without rasterising it.
            p.setClipRect((flip() * shift).mapRect(*rect).toAlignedRect());
        } else if (s.clipPath) {
            p.setTransform(flip() * shift);
            p.setClipPath(*s.clipPath);
        }
        p.setTransform(s.ctm * flip() * shift);
        p.setOpacity(std::clamp(s.alpha, 0.0, 1.0));
    }

    using PlaneOp = std::function<void(QPainter &, size_t plane)>;

    // The Qt device pixels an operation may touch: its bounds (y-up pixels; none = everything),
    // grown for antialiasing, within the bitmap, the clip and the mask.
    QRect affectedRegion(const std::optional<QRectF> &bounds) const {
        QRect region(0, 0, w(), h());
        // Limited to a little beyond the bitmap before the conversion to whole pixels: bounds far
        // outside (a shape at 1e13) would not fit in an int.
        const auto grownPixels = [this](const QRectF &r, int grow) {
            const double x0 = std::clamp(r.left(), -8.0, double(w()) + 8),
                         x1 = std::clamp(r.right(), -8.0, double(w()) + 8),
                         y0 = std::clamp(r.top(), -8.0, double(h()) + 8),
                         y1 = std::clamp(r.bottom(), -8.0, double(h()) + 8);
            return QRectF(QPointF(x0, y0), QPointF(x1, y1))
                .toAlignedRect()
                .adjusted(-grow, -grow, grow, grow);
        };
        if (bounds) region &= grownPixels(flip().mapRect(*bounds), 2);
        if (state.clipPath) region &= grownPixels(flip().mapRect(state.clipPath->boundingRect()), 1);
        if (state.mask) region &= state.maskBounds;
        return region;
    }

    // Whether a solid-colour fill may paint the bitmap's 8-bit premultiplied RGBA memory as Qt's
    // premultiplied ARGB32 (red and blue trade places in a little-endian word, alpha stays in the
    // fourth byte). Qt fills that layout on its own 32-bit road; for RGBA bytes it converts every span
    // to 64-bit colour and back, several times slower, with the same results for solid fills (checked
    // byte for byte, also translucent colours over translucent pixels). Only plain source-over fills
    // at full alpha, without mask or transparency layer and unclipped or clipped to a rectangle of
    // whole pixels (which only cuts spans), take it: glyphs and other operations blend with different
    // rounding on the two roads.
    bool fillsAsARGB32() const {
        const GState &s = state;
        return layers.empty() && !s.mask && (!s.clipPath || pixelAlignedClipRect(s.clipPath)) &&
               s.alpha == 1.0 && s.blend == BlendMode::Normal &&
               directFormat(q->format_) == QImage::Format_RGBA8888_Premultiplied;
    }
    // Upright glyphs of a solid colour at their size, filled source-over onto 8-bit premultiplied RGBA
    // or ARGB memory without clip, mask, shadow or transparency layer: each glyph's coverage comes from
    // the shared mask cache (the toolkit's rasteriser made it once) and is blended here. The toolkit
    // blends every glyph through its span machinery again at each draw, and into RGBA bytes through
    // 64-bit colour; the coverage is the same, the blend rounds partly covered pixels by at most one
    // level differently. False (nothing drawn) where these do not hold.
    bool blendCachedGlyphs(const quint32 *glyphs, const QPointF *positions, size_t count,
                           const QRawFont &font, const QTransform &linear, const QTransform &inverse) {
        const GState &s = state;
        if (!layers.empty() || s.mask || s.clipPath || s.shadowColor || !s.antialias ||
            s.blend != BlendMode::Normal)
            return false;
        const std::optional<QImage::Format> format = directFormat(q->format_);
        const bool rgba = format == QImage::Format_RGBA8888_Premultiplied;
        if (!rgba && format != QImage::Format_ARGB32_Premultiplied) return false;
        // The device transform of the glyph run: a whole translation of upright glyphs only.
        const QTransform device = linear * s.ctm * flip();
        if (device.type() > QTransform::TxTranslate) return false;
        const std::vector<QBrush> brushes = planeBrushes(s.fill);
        if (brushes.size() != 1) return false;
        const QColor c = brushes.front().color().toRgb();
        const double a = std::clamp(c.alphaF() * std::clamp(s.alpha, 0.0, 1.0), 0.0, 1.0);
        if (a <= 0) return true;
        const auto byte = [](double v) { return uint8_t(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
        const uint8_t r = byte(c.redF() * a), g = byte(c.greenF() * a), b = byte(c.blueF() * a);
        const uint8_t colour[4] = {rgba ? r : b, g, rgba ? b : r, byte(a)};
        std::vector<GlyphPlacement> placements(count);
        for (size_t i = 0; i < count; ++i) {
            const QPointF at = device.map(inverse.map(positions[i]));
            placements[i] = glyphPlacement(at.x(), at.y());
        }
        std::vector<std::shared_ptr<const GlyphMask>> masks;
        GlyphMaskCache::shared().masks(font, glyphs, placements.data(), count, masks);
        detach();
        blendGlyphMasks(memory(), q->format_.bytesPerRow, QRect(0, 0, w(), h()), masks.data(),
                        placements.data(), count, colour);
        return true;
    }

    // The brushes of a solid fill for the ARGB32 view of RGBA bytes: red and blue exchanged.
    static void exchangeRedAndBlue(std::vector<QBrush> &brushes) {
        for (QBrush &b : brushes) {
            const QRgba64 c = b.color().rgba64();
            b = QBrush(QColor::fromRgba64(c.blue(), c.green(), c.red(), c.alpha()));
        }
    }

    // Runs one drawing operation on the current target (the top transparency layer or the bitmap)
    // with the graphics state's clip, mask, alpha and blend mode. `bounds` (y-up pixels) limits the
    // pixels that are read and written where the layout needs a working copy. `asARGB32` (from
    // fillsAsARGB32) paints 8-bit RGBA memory as ARGB32.
    void paint(const PlaneOp &op, const std::optional<QRectF> &bounds,
               std::optional<BlendMode> modeOverride = std::nullopt, bool asARGB32 = false) {
        const GState &s = state;
        const BlendMode mode = modeOverride.value_or(s.blend);
        const std::optional<QPainter::CompositionMode> qt = qtMode(mode);
        const bool masked = s.mask != nullptr;
        const QRect region = affectedRegion(bounds);
        if (region.isEmpty()) return;

        // The planes painted on and where their pixel (0, 0) lies in the bitmap's Qt device pixels.
        std::vector<QImage> local;
        std::vector<QImage> *planes = &local;
        QPoint origin(0, 0);
        bool writeBack = false;
        if (!layers.empty()) {
            planes = &layers.back().planes;
        } else if (const std::optional<QImage::Format> fmt = directFormat(q->format_); fmt && qt && !masked) {
            detach();
            local.emplace_back(memory(), w(), h(), qsizetype(q->format_.bytesPerRow),
                               asARGB32 ? QImage::Format_ARGB32_Premultiplied : *fmt);
        } else {
            // Layouts QPainter cannot paint on, masks and own blend modes work on a float copy of the
            // region, written back at once, so that the memory stays the only copy of the pixels.
            local = loadRegion(region);
            origin = region.topLeft();
            writeBack = true;
        }

        for (size_t i = 0; i < planes->size(); ++i) {
            QImage &target = (*planes)[i];
            if (!masked && qt) {
                QPainter p(&target);
                setupPainter(p, s, QTransform::fromTranslate(-origin.x(), -origin.y()));
                p.setCompositionMode(*qt);
                op(p, i);
                continue;
            }
            // Paint into a scratch copy of the region, then bring it in by coverage.
            const QRect inTarget = region.translated(-origin);
            const QTransform shift = QTransform::fromTranslate(-region.left(), -region.top());
            QImage scratch;
            if (qt) {
                scratch = target.copy(inTarget);
                QPainter p(&scratch);
                setupPainter(p, s, shift);
                p.setCompositionMode(*qt);
                op(p, i);
            } else {
                QImage source = transparentPlane(region.width(), region.height());
                {
                    QPainter p(&source);
                    setupPainter(p, s, shift);
                    op(p, i);
                }
                scratch = target.copy(inTarget);
                compositeOwnMode(mode, scratch, source);
            }
            if (masked) {
                lerpByCoverage(target, inTarget.topLeft(), scratch, *s.mask, region);
            } else {
                QPainter p(&target);
                p.setCompositionMode(QPainter::CompositionMode_Source);
                p.drawImage(inTarget.topLeft(), scratch);
            }
        }
        if (writeBack) storeRegion(local, region);
    }
};

BitmapContext::BitmapContext() : d_(std::make_unique<Private>()) {
    d_->q = this;
}

BitmapContext::~BitmapContext() = default;

BitmapContextRef BitmapContext::create(void *data, size_t width, size_t height, size_t bitsPerComponent,
                                       size_t bytesPerRow, ColorSpaceRef space, BitmapInfo bitmapInfo,
                                       ns::Error *error) {
    if (alphaInfoOf(bitmapInfo) != AlphaInfo::Only && !space) {
        ns::log(QStringLiteral("cg::BitmapContext::create: no colour space"));
        ns::fail(error, ns::Error(kErrorDomain, 1, QStringLiteral("No colour space was given.")));
        return nullptr;
    }
    return create(
        BitmapFormat::make(width, height, bitsPerComponent, bitmapInfo, std::move(space), bytesPerRow), data,
        error);
}

BitmapContextRef BitmapContext::create(const BitmapFormat &given, void *data, ns::Error *error) {
    BitmapFormat format = given;
    if (format.bytesPerRow == 0) format.bytesPerRow = format.minimumBytesPerRow();
    QString why;
    if (!format.isValid(&why)) {
        ns::log(QStringLiteral(
                    "cg::BitmapContext::create: refused %1 × %2, %3 bits per component, bitmap info 0x%4: %5")
                    .arg(format.width)
                    .arg(format.height)
                    .arg(format.bitsPerComponent)
                    .arg(format.bitmapInfo, 0, 16)
                    .arg(why));
        ns::fail(error, ns::Error(kErrorDomain, 2, why));
        return nullptr;
    }
    if (format.colorSpace && !format.colorSpace->supportsOutput()) {
        ns::log(QStringLiteral("cg::BitmapContext::create: %1 cannot be an output space")
                    .arg(format.colorSpace->debugDescription()));
        ns::fail(error,
                 ns::Error(kErrorDomain, 3, QStringLiteral("The colour space cannot be an output space.")));
        return nullptr;
    }
    if (!data && format.byteCount() > kMaximumBitmapBytes) {
        ns::log(QStringLiteral("cg::BitmapContext::create: %1 bytes is more than a context allocates")
                    .arg(format.byteCount()));
        ns::fail(error, ns::Error(kErrorDomain, 4, QStringLiteral("The bitmap is too large.")));
        return nullptr;
    }
    auto context = BitmapContextRef(new BitmapContext);
    context->format_ = format;
    if (data) {
        context->d_->external = static_cast<uint8_t *>(data);
    } else {
        context->d_->storage = allocateZeroed(format.byteCount());
        if (!context->d_->storage) {
            ns::log(QStringLiteral("cg::BitmapContext::create: out of memory for %1 bytes")
                        .arg(format.byteCount()));
            ns::fail(error, ns::Error(kErrorDomain, 5, QStringLiteral("Out of memory.")));
            return nullptr;
        }
        context->ownsData_ = true;
    }
    const size_t colors = format.colorComponents();
    std::vector<double> black(colors, 0.0);
    if (format.colorSpace && format.colorSpace->model() == ColorSpaceModel::CMYK) black[3] = 1.0;
    black.push_back(1.0);
    if (format.colorSpace) {
        context->d_->state.fill = Color(format.colorSpace, black);
        context->d_->state.stroke = Color(format.colorSpace, black);
    } else {
        context->d_->state.fill = Color::gray(0, 1);
        context->d_->state.stroke = Color::gray(0, 1);
    }
    return context;
}

uint8_t *BitmapContext::data() {
    d_->detach();
    return d_->memory();
}

const uint8_t *BitmapContext::constData() const {
    return d_->memory();
}

ImageRef BitmapContext::createImage() const {
    if (d_->external) return Image::create(format_, d_->external);
    return Image::createWithStorage(format_, d_->storage);
}

// Graphics state.

void BitmapContext::saveGState() {
    d_->stack.push_back(d_->state);
}

void BitmapContext::restoreGState() {
    if (d_->stack.empty()) return;
    d_->state = std::move(d_->stack.back());
    d_->stack.pop_back();
}

void BitmapContext::translateCTM(double tx, double ty) {
    d_->state.ctm = QTransform::fromTranslate(tx, ty) * d_->state.ctm;
}
void BitmapContext::scaleCTM(double sx, double sy) {
    d_->state.ctm = QTransform::fromScale(sx, sy) * d_->state.ctm;
}
void BitmapContext::rotateCTM(double radians) {
    QTransform r;
    r.rotateRadians(radians);
    d_->state.ctm = r * d_->state.ctm;
}
void BitmapContext::concatCTM(const QTransform &transform) {
    d_->state.ctm = transform * d_->state.ctm;
}
QTransform BitmapContext::getCTM() const {
    return d_->state.ctm;
}
void BitmapContext::setAlpha(double alpha) {
    d_->state.alpha = std::clamp(alpha, 0.0, 1.0);
}
void BitmapContext::setBlendMode(BlendMode mode) {
    d_->state.blend = mode;
}
BlendMode BitmapContext::blendMode() const {
    return d_->state.blend;
}
void BitmapContext::setInterpolationQuality(InterpolationQuality quality) {
    d_->state.interpolation = quality;
}
InterpolationQuality BitmapContext::interpolationQuality() const {
    return d_->state.interpolation;
}
void BitmapContext::setShouldAntialias(bool antialias) {
    d_->state.antialias = antialias;
}
void BitmapContext::setRenderingIntent(RenderingIntent intent) {
    d_->state.intent = intent;
}
void BitmapContext::setFillColor(const Color &color) {
    d_->state.fill = color;
}
void BitmapContext::setStrokeColor(const Color &color) {
    d_->state.stroke = color;
}
void BitmapContext::setFillColor(std::vector<double> components) {
    d_->state.fill = format_.colorSpace ? Color(format_.colorSpace, std::move(components))
                                        : Color::gray(0, components.empty() ? 1.0 : components.back());
}
void BitmapContext::setStrokeColor(std::vector<double> components) {
    d_->state.stroke = format_.colorSpace ? Color(format_.colorSpace, std::move(components))
                                          : Color::gray(0, components.empty() ? 1.0 : components.back());
}
Color BitmapContext::fillColor() const {
    return d_->state.fill;
}
Color BitmapContext::strokeColor() const {
    return d_->state.stroke;
}
void BitmapContext::setLineWidth(double width) {
    d_->state.lineWidth = width;
}
void BitmapContext::setLineCap(LineCap cap) {
    d_->state.cap = cap;
}
void BitmapContext::setLineJoin(LineJoin join) {
    d_->state.join = join;
}
void BitmapContext::setMiterLimit(double limit) {
    d_->state.miterLimit = limit;
}
void BitmapContext::setShadowWithColor(QSizeF offset, double blur, const std::optional<Color> &color) {
    if (!color || (offset.isNull() && blur <= 0)) {
        d_->state.shadowColor.reset();
        d_->state.shadowOffset = QSizeF();
        d_->state.shadowBlur = 0;
        return;
    }
    d_->state.shadowColor = color;
    d_->state.shadowOffset = offset;
    d_->state.shadowBlur = blur;
}

void BitmapContext::setLineDash(double phase, std::vector<double> lengths) {
    d_->state.dashPhase = phase;
    d_->state.dashes = std::move(lengths);
}

// Paths.

void BitmapContext::beginPath() {
    d_->path = QPainterPath();
}
void BitmapContext::addPath(const QPainterPath &path) {
    d_->path.addPath(d_->state.ctm.map(path));
}
void BitmapContext::addRect(const QRectF &rect) {
    QPainterPath p;
    p.addRect(rect);
    addPath(p);
}
void BitmapContext::addEllipseInRect(const QRectF &rect) {
    QPainterPath p;
    p.addEllipse(rect);
    addPath(p);
}
void BitmapContext::moveToPoint(double x, double y) {
    d_->path.moveTo(d_->state.ctm.map(QPointF(x, y)));
}
void BitmapContext::addLineToPoint(double x, double y) {
    d_->path.lineTo(d_->state.ctm.map(QPointF(x, y)));
}
void BitmapContext::addCurveToPoint(double c1x, double c1y, double c2x, double c2y, double x, double y) {
    const QTransform &m = d_->state.ctm;
    d_->path.cubicTo(m.map(QPointF(c1x, c1y)), m.map(QPointF(c2x, c2y)), m.map(QPointF(x, y)));
}
void BitmapContext::closePath() {
    d_->path.closeSubpath();
}
bool BitmapContext::isPathEmpty() const {
    return d_->path.isEmpty();
}

void BitmapContext::drawPath(PathDrawingMode mode) {
    const QPainterPath device = d_->path;
    d_->path = QPainterPath();
    const QPainterPath user = d_->state.ctm.inverted().map(device);
    switch (mode) {
    case PathDrawingMode::Fill:
        fillPath(user, Qt::WindingFill);
        break;
    case PathDrawingMode::EOFill:
        fillPath(user, Qt::OddEvenFill);
        break;
    case PathDrawingMode::Stroke:
        strokePath(user);
        break;
    case PathDrawingMode::FillStroke:
        fillPath(user, Qt::WindingFill);
        strokePath(user);
        break;
    case PathDrawingMode::EOFillStroke:
        fillPath(user, Qt::OddEvenFill);
        strokePath(user);
        break;
    }
}
void BitmapContext::fillPath() {
    drawPath(PathDrawingMode::Fill);
}
void BitmapContext::eoFillPath() {
    drawPath(PathDrawingMode::EOFill);
}
void BitmapContext::strokePath() {
    drawPath(PathDrawingMode::Stroke);
}

// Painting.

void BitmapContext::fillPath(const QPainterPath &path, Qt::FillRule rule) {
    // Curves are flattened to 1/100 device pixel first: QPainter's own flattening is coarse enough
    // to show on large curves.
    QPainterPath filled = flattened(path, userTolerance(d_->state.ctm));
    filled.setFillRule(rule);
    std::vector<QBrush> brushes = d_->planeBrushes(d_->state.fill);
    const bool asARGB32 = d_->fillsAsARGB32();
    if (asARGB32) Private::exchangeRedAndBlue(brushes);
    d_->paint(
        [&](QPainter &p, size_t plane) { p.fillPath(filled, brushes[std::min(plane, brushes.size() - 1)]); },
        d_->state.ctm.mapRect(filled.boundingRect()), std::nullopt, asARGB32);
}

void BitmapContext::strokePath(const QPainterPath &path) {
    const GState &s = d_->state;
    const std::vector<QBrush> brushes = d_->planeBrushes(s.stroke);
    if (!(s.lineWidth > 0)) {
        // A zero width draws the thinnest line the device shows (a cosmetic pen).
        QPen pen(brushes[0], 0);
        pen.setCosmetic(true);
        d_->paint(
            [&](QPainter &p, size_t plane) {
                QPen planePen = pen;
                planePen.setBrush(brushes[std::min(plane, brushes.size() - 1)]);
                p.strokePath(path, planePen);
            },
            s.ctm.mapRect(path.boundingRect()).adjusted(-1, -1, 1, 1));
        return;
    }
    // The stroke is the filled outline of the path, flattened to 1/100 device pixel and dashed
    // along the flattened lines, so that dash lengths on curves are exact; the outline takes the
    // platform's miter rule (mitre while the miter length over the width stays within the limit,
    // else bevel).
    const double tolerance = userTolerance(s.ctm);
    const double deviceScale = std::sqrt(std::fabs(s.ctm.determinant()));
    StrokeKey key{path,       deviceScale, s.lineWidth, s.miterLimit, s.dashPhase,
                  int(s.cap), int(s.join), s.antialias, s.dashes};
    key.hash = hashOf(key);
    QPainterPath outline;
    if (std::optional<QPainterPath> cached = StrokeOutlineCache::shared().find(key)) {
        outline = detached(*std::move(cached));
    } else {
        outline = strokeOutline(path, s, tolerance, deviceScale);
        key.path = detached(std::move(key.path));
        StrokeOutlineCache::shared().insert(std::move(key), outline);
        outline = detached(std::move(outline));
    }
    std::vector<QBrush> outlineBrushes = brushes;
    const bool asARGB32 = d_->fillsAsARGB32();
    if (asARGB32) Private::exchangeRedAndBlue(outlineBrushes);
    d_->paint(
        [&](QPainter &p, size_t plane) {
            p.fillPath(outline, outlineBrushes[std::min(plane, outlineBrushes.size() - 1)]);
        },
        s.ctm.mapRect(outline.boundingRect()), std::nullopt, asARGB32);
}

void BitmapContext::drawString(const QString &text, QPointF point, const QString &family, double size) {
    if (text.isEmpty() || !(size > 0)) return;
    QFont font = family.isEmpty() ? QFont() : QFont(family);
    font.setPixelSize(std::max(1, int(std::lround(size))));
    QPainterPath glyphs;
    glyphs.addText(QPointF(0, 0), font, text);
    // Qt lays text out y-down: turn it upright at the point.
    const QPainterPath placed = QTransform(1, 0, 0, -1, point.x(), point.y()).map(glyphs);
    fillPath(placed, Qt::WindingFill);
}

void BitmapContext::setTextDrawingMode(TextDrawingMode mode) {
    d_->state.textMode = mode;
}
TextDrawingMode BitmapContext::textDrawingMode() const {
    return d_->state.textMode;
}

void BitmapContext::showGlyphs(const quint32 *glyphs, const QPointF *positions, size_t count,
                               const QRawFont &font, const QTransform &textMatrix) {
    const TextDrawingMode mode = d_->state.textMode;
    const bool fills = mode == TextDrawingMode::Fill || mode == TextDrawingMode::FillStroke ||
                       mode == TextDrawingMode::FillClip || mode == TextDrawingMode::FillStrokeClip;
    if (count == 0 || !font.isValid() || !fills || !textMatrix.isInvertible()) {
        Context::showGlyphs(glyphs, positions, count, font, textMatrix);
        return;
    }
    // QPainter draws glyphs upright in y-down coordinates: draw the run in the frame where the text
    // matrix with the y flip is the identity, positions mapped into that frame.
    const QTransform linear =
        QTransform(1, 0, 0, -1, 0, 0) *
        QTransform(textMatrix.m11(), textMatrix.m12(), textMatrix.m21(), textMatrix.m22(), 0, 0);
    const QTransform inverse = linear.inverted();
    if (mode == TextDrawingMode::Fill &&
        d_->blendCachedGlyphs(glyphs, positions, count, font, linear, inverse))
        return;
    QList<quint32> indexes(glyphs, glyphs + count);
    QList<QPointF> placed;
    placed.reserve(qsizetype(count));
    QRectF bounds;
    for (size_t i = 0; i < count; ++i) {
        placed.push_back(inverse.map(positions[i]));
        const QRectF box = font.boundingRect(glyphs[i]).translated(placed.back());
        if (!box.isEmpty()) bounds = bounds.isNull() ? box : bounds.united(box);
    }
    if (bounds.isNull()) return;
    QGlyphRun run;
    run.setRawFont(font);
    run.setGlyphIndexes(indexes);
    run.setPositions(placed);
    const std::vector<QBrush> brushes = d_->planeBrushes(d_->state.fill);
    d_->paint(
        [&](QPainter &p, size_t plane) {
            p.setTransform(linear * p.transform());
            p.setPen(QPen(brushes[std::min(plane, brushes.size() - 1)], 0));
            p.setRenderHint(QPainter::TextAntialiasing, d_->state.antialias);
            p.drawGlyphRun(QPointF(0, 0), run);
        },
        d_->state.ctm.mapRect(linear.mapRect(bounds)).adjusted(-1, -1, 1, 1));
    if (mode != TextDrawingMode::Fill) {
        // Stroke and clip parts of the combined modes.
        const TextDrawingMode rest = mode == TextDrawingMode::FillStroke       ? TextDrawingMode::Stroke
                                     : mode == TextDrawingMode::FillClip       ? TextDrawingMode::Clip
                                     : mode == TextDrawingMode::FillStrokeClip ? TextDrawingMode::StrokeClip
                                                                               : TextDrawingMode::Invisible;
        d_->state.textMode = rest;
        Context::showGlyphs(glyphs, positions, count, font, textMatrix);
        d_->state.textMode = mode;
    }
}

void BitmapContext::fillRect(const QRectF &rect) {
    QPainterPath p;
    p.addRect(rect.normalized());
    fillPath(p);
}

void BitmapContext::strokeRect(const QRectF &rect) {
    QPainterPath p;
    p.addRect(rect.normalized());
    strokePath(p);
}

void BitmapContext::fillEllipseInRect(const QRectF &rect) {
    QPainterPath p;
    p.addEllipse(rect.normalized());
    fillPath(p);
}

void BitmapContext::clearRect(const QRectF &rect) {
    QPainterPath area;
    area.addRect(rect.normalized());
    const double alpha = d_->state.alpha;
    d_->state.alpha = 1.0;
    d_->paint([&](QPainter &p, size_t) { p.fillPath(area, Qt::black); },
              d_->state.ctm.mapRect(rect.normalized()), BlendMode::Clear);
    d_->state.alpha = alpha;
}

void BitmapContext::fillAll() {
    const QRectF device(0, 0, double(width()), double(height()));
    fillRect(d_->state.ctm.inverted().mapRect(device));
}

void BitmapContext::drawImage(const QRectF &rect, const ImageRef &image) {
    if (!image || rect.isEmpty()) return;
    const GState &s = d_->state;
    // The image's top row goes to the top (largest y) of rect.
    const QTransform imageFlip(1, 0, 0, -1, 0, rect.top() + rect.bottom());
    const bool smooth = image->shouldInterpolate() && s.interpolation != InterpolationQuality::None;
    if (image->isMask()) {
        const QImage coverage = image->toQImage();
        std::vector<QImage> stencils;
        for (const auto &c : d_->planeColors(s.fill)) {
            QImage stencil(coverage.size(), kWorkingFormat);
            stencil.fill(Qt::transparent);
            const float r = c[0], g = c[1], b = c[2], a = std::clamp(c[3], 0.0f, 1.0f);
            for (int y = 0; y < coverage.height(); ++y) {
                const uchar *m = coverage.constScanLine(y);
                auto *o = reinterpret_cast<float *>(stencil.scanLine(y));
                for (int x = 0; x < coverage.width(); ++x) {
                    const float t = a * m[x] * (1.0f / 255.0f);
                    o[x * 4] = r * t;
                    o[x * 4 + 1] = g * t;
                    o[x * 4 + 2] = b * t;
                    o[x * 4 + 3] = t;
                }
            }
            stencils.push_back(std::move(stencil));
        }
        d_->paint(
            [&](QPainter &p, size_t plane) {
                p.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
                p.setTransform(imageFlip * p.transform());
                p.drawImage(rect, stencils[std::min(plane, stencils.size() - 1)]);
            },
            s.ctm.mapRect(rect));
        return;
    }
    const std::vector<QImage> planes = d_->planeImages(image);
    if (planes.empty() || planes[0].isNull()) return;
    d_->paint(
        [&](QPainter &p, size_t plane) {
            p.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
            p.setTransform(imageFlip * p.transform());
            p.drawImage(rect, planes[std::min(plane, planes.size() - 1)]);
        },
        s.ctm.mapRect(rect));
}

// Clipping.

void BitmapContext::clipToRect(const QRectF &rect) {
    QPainterPath p;
    p.addRect(rect.normalized());
    clipToPath(p);
}

// Clip paths are kept flattened to 1/100 device pixel, as fills and strokes are drawn: the toolkit
// flattens curves of a clip more coarsely, and an edge clipped along a curve then missed the same
// curve filled (an outside-aligned stroke left a seam along the rounded corners of its shape).
void BitmapContext::clipToPath(const QPainterPath &path, Qt::FillRule rule) {
    QPainterPath device = flattened(d_->state.ctm.map(path), 0.01);
    device.setFillRule(rule);
    auto &clip = d_->state.clipPath;
    if (clip) {
        // Two rectangles of whole pixels (a band, then the region in it) meet in a third, kept as a
        // plain rectangle: the toolkit's intersection adds points, which would cost the fast road.
        const std::optional<QRectF> a = pixelAlignedClipRect(clip), b = pixelAlignedClipRect(device);
        if (a && b) {
            QPainterPath meeting;
            meeting.addRect(a->intersected(*b));
            meeting.setFillRule(rule);
            clip = meeting;
            return;
        }
    }
    clip = clip ? clip->intersected(device) : device;
}

void BitmapContext::clip() {
    QPainterPath device = flattened(d_->path, 0.01);
    d_->path = QPainterPath();
    device.setFillRule(Qt::WindingFill);
    auto &clip = d_->state.clipPath;
    clip = clip ? clip->intersected(device) : device;
}

void BitmapContext::eoClip() {
    QPainterPath device = flattened(d_->path, 0.01);
    d_->path = QPainterPath();
    device.setFillRule(Qt::OddEvenFill);
    auto &clip = d_->state.clipPath;
    clip = clip ? clip->intersected(device) : device;
}

void BitmapContext::clipToMask(const QRectF &rect, const ImageRef &mask) {
    if (!mask) return;
    GState &s = d_->state;
    // The mask's coverage as alpha: image masks by their decoded samples, grey images without alpha
    // by their grey value, other images by their alpha.
    QImage source;
    if (mask->isMask()) {
        source = mask->toQImage();
    } else if (mask->colorSpace() && mask->colorSpace()->model() == ColorSpaceModel::Monochrome &&
               !hasAlpha(mask->alphaInfo())) {
        source = mask->toQImage(QImage::Format_Grayscale8, mask->colorSpace());
        source.reinterpretAsFormat(QImage::Format_Alpha8);
    } else {
        source = mask->toQImage(QImage::Format_RGBA8888_Premultiplied).convertToFormat(QImage::Format_Alpha8);
    }
    QImage coverage(d_->w(), d_->h(), QImage::Format_ARGB32_Premultiplied);
    coverage.fill(Qt::transparent);
    {
        QPainter p(&coverage);
        p.setRenderHint(QPainter::SmoothPixmapTransform, mask->shouldInterpolate());
        p.setRenderHint(QPainter::Antialiasing, true);
        const QTransform imageFlip(1, 0, 0, -1, 0, rect.top() + rect.bottom());
        p.setTransform(imageFlip * s.ctm * d_->flip());
        p.drawImage(rect, source.convertToFormat(QImage::Format_ARGB32_Premultiplied));
    }
    QImage alpha = coverage.convertToFormat(QImage::Format_Alpha8);
    if (s.mask) {
        for (int y = 0; y < alpha.height(); ++y) {
            uchar *a = alpha.scanLine(y);
            const uchar *b = s.mask->constScanLine(y);
            for (int x = 0; x < alpha.width(); ++x)
                a[x] = uchar((a[x] * b[x] + 127) / 255);
        }
    }
    // Bounds of the coverage.
    int top = alpha.height(), bottom = -1, left = alpha.width(), right = -1;
    for (int y = 0; y < alpha.height(); ++y) {
        const uchar *a = alpha.constScanLine(y);
        for (int x = 0; x < alpha.width(); ++x) {
            if (!a[x]) continue;
            top = std::min(top, y);
            bottom = std::max(bottom, y);
            left = std::min(left, x);
            right = std::max(right, x);
        }
    }
    s.maskBounds = bottom < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
    s.mask = std::make_shared<const QImage>(std::move(alpha));
}

QRectF BitmapContext::clipBoundingBox() const {
    QRectF device(0, 0, double(width()), double(height()));
    if (d_->state.clipPath) device = device.intersected(d_->state.clipPath->boundingRect());
    if (d_->state.mask)
        device = device.intersected(d_->flip().inverted().mapRect(QRectF(d_->state.maskBounds)));
    return d_->state.ctm.inverted().mapRect(device);
}

// Transparency layers.

void BitmapContext::beginTransparencyLayer(const QRectF &) {
    Layer layer;
    layer.saved = d_->state;
    for (size_t i = 0; i < d_->planeCount(); ++i)
        layer.planes.push_back(transparentPlane(d_->w(), d_->h()));
    d_->layers.push_back(std::move(layer));
    // Inside the layer: full alpha, normal blending, no clip (the clip applies when the layer ends)
    // and no shadow (the layer casts one shadow for all it holds when it ends).
    d_->state.shadowColor.reset();
    d_->state.alpha = 1.0;
    d_->state.blend = BlendMode::Normal;
    d_->state.clipPath.reset();
    d_->state.mask.reset();
    d_->state.maskBounds = QRect();
}

void BitmapContext::endTransparencyLayer() {
    if (d_->layers.empty()) return;
    Layer layer = std::move(d_->layers.back());
    d_->layers.pop_back();
    const QTransform ctm = d_->state.ctm;
    d_->state = layer.saved;
    d_->state.ctm = ctm;
    if (d_->state.shadowColor && d_->planeCount() == 1) {
        const QColor c = d_->state.shadowColor->toQColor().toRgb();
        const float tint[4] = {float(c.redF()), float(c.greenF()), float(c.blueF()), float(c.alphaF())};
        const QImage shadow =
            shadowPlane(layer.planes[0], d_->state.shadowOffset, d_->state.shadowBlur, tint);
        d_->paint(
            [&](QPainter &p, size_t) {
                p.setTransform((d_->state.ctm * d_->flip()).inverted() * p.transform());
                p.drawImage(QPointF(0, 0), shadow);
            },
            std::nullopt);
    }
    d_->paint(
        [&](QPainter &p, size_t plane) {
            // The painter maps user space; the layer is in the bitmap's Qt device pixels.
            p.setTransform((d_->state.ctm * d_->flip()).inverted() * p.transform());
            p.drawImage(QPointF(0, 0), layer.planes[plane]);
        },
        std::nullopt);
}

} // namespace cg
