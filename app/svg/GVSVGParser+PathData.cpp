// The reader's own scanner of path data: it works in place on the UTF-8 bytes with a byte position,
// repeats commands implicitly (a repeated move becomes a line), draws quadratics as cubics and arcs
// as cubics of at most a quarter turn each. A command that makes no progress ends the scan; what was
// built so far is the result.
#include "svg/GVSVGNumbers.h"
#include "svg/GVSVGParser.h"

#include <algorithm>
#include <cmath>

namespace {

// A read position over bytes that the scanner does not own; the byte array behind them must
// outlive it.
struct Scanner {
    const char *bytes;
    size_t length;
    size_t pos = 0;
};

bool isSeparator(char c) {
    return c == '\t' || c == '\n' || c == '\r' || c == ' ' || c == ',';
}

void skipSeparators(Scanner &s) {
    while (s.pos < s.length && isSeparator(s.bytes[s.pos]))
        ++s.pos;
}

// Looks at the next byte after any separators without consuming it. The letters E and e are left
// out because they belong to a number's exponent.
bool svgScanIsCommand(Scanner &s) {
    skipSeparators(s);
    if (s.pos >= s.length) return false;
    const char c = s.bytes[s.pos];
    return ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) && c != 'E' && c != 'e';
}

// On failure the separators stay skipped, but no part of a number is consumed.
bool svgScanNumber(Scanner &s, double *value) {
    skipSeparators(s);
    if (s.pos >= s.length) return false;
    const size_t count = GVSVGDecimalLength(s.bytes, s.pos, s.length);
    if (count == 0) return false;
    *value = GVSVGDecimalValue(s.bytes + s.pos, count);
    s.pos += count;
    return true;
}

// Takes exactly one character, so flags may be written without a gap: in 'a5 5 0 01 10 0' the '01'
// is read as 0 and then 1.
bool svgScanFlag(Scanner &s, bool *flag) {
    skipSeparators(s);
    if (s.pos >= s.length || (s.bytes[s.pos] != '0' && s.bytes[s.pos] != '1')) return false;
    *flag = s.bytes[s.pos] == '1';
    ++s.pos;
    return true;
}

// Numbers read before a failure stay consumed, so an incomplete command draws nothing but still
// moves the position.
bool scanNumbers(Scanner &s, double *values, int count) {
    for (int i = 0; i < count; ++i)
        if (!svgScanNumber(s, &values[i])) return false;
    return true;
}

// The path refuses segments without a current point: such a segment starts at (0, 0), the scanning
// state's starting point.
void ensureCurrentPoint(cg::Path &path) {
    if (path.isEmpty()) path.moveTo(QPointF(0, 0));
}

// Finds the ellipse's centre and the start and sweep angles from the two end points, then draws
// the arc in cubic pieces. From (0, 0) to (10, 0) with radii 5, angle 0 and sweep set, the centre
// is (5, 0), the start angle 180 degrees and the sweep 180, which makes two cubics that meet at
// (5, -5).
void appendArc(cg::Path &path, QPointF from, double rx, double ry, double angle, bool largeArc, bool sweep,
               QPointF to) {
    const double x1 = from.x(), y1 = from.y(), x2 = to.x(), y2 = to.y();
    if (std::abs(x1 - x2) < 1e-10 && std::abs(y1 - y2) < 1e-10) return;
    rx = std::abs(rx), ry = std::abs(ry);
    ensureCurrentPoint(path);
    // A radius of nearly zero becomes a straight line; the divisions by rx and ry below depend on
    // this.
    if (rx < 1e-10 || ry < 1e-10) {
        path.lineTo(to);
        return;
    }
    const double phi = angle * M_PI / 180.0, cosPhi = std::cos(phi), sinPhi = std::sin(phi);
    const double dx = (x1 - x2) / 2, dy = (y1 - y2) / 2;
    // Half the chord, turned into the ellipse's own axes.
    const double x1p = cosPhi * dx + sinPhi * dy, y1p = -sinPhi * dx + cosPhi * dy;
    const double lambda = x1p * x1p / (rx * rx) + y1p * y1p / (ry * ry);
    // Radii too short to reach both points grow in proportion until they just do: radii of 5 for
    // points 20 apart give lambda 4 and become 10.
    if (lambda > 1) {
        rx *= std::sqrt(lambda);
        ry *= std::sqrt(lambda);
    }
    const double d = rx * rx * y1p * y1p + ry * ry * x1p * x1p;
    double c = 0;
    // Rounding can push the numerator slightly below zero, and the square root would then be NaN.
    if (d > 1e-10)
        c = std::sqrt(std::max(0.0, (rx * rx * ry * ry - rx * rx * y1p * y1p - ry * ry * x1p * x1p) / d));
    // Two ellipses pass through both points; the flags pick the centre through this sign.
    if (largeArc == sweep) c = -c;
    const double cxp = c * rx * y1p / ry, cyp = -c * ry * x1p / rx;
    const double cx = cosPhi * cxp - sinPhi * cyp + (x1 + x2) / 2;
    const double cy = sinPhi * cxp + cosPhi * cyp + (y1 + y2) / 2;
    const double ux = (x1p - cxp) / rx, uy = (y1p - cyp) / ry;
    const double vx = (-x1p - cxp) / rx, vy = (-y1p - cyp) / ry;
    const double lenU = std::hypot(ux, uy), lenV = std::hypot(vx, vy);
    double theta1 = 0;
    if (lenU >= 1e-10) {
        // Rounding can take the cosine just past 1, where acos gives NaN.
        theta1 = std::acos(std::clamp(ux / lenU, -1.0, 1.0));
        if (uy < 0) theta1 = -theta1;
    }
    double delta = 0;
    if (lenU * lenV >= 1e-10) {
        delta = std::acos(std::clamp((ux * vx + uy * vy) / (lenU * lenV), -1.0, 1.0));
        if (ux * vy - uy * vx < 0) delta = -delta;
    }
    // The sweep flag fixes the direction of the angle: -90 degrees with sweep set becomes 270.
    if (!sweep && delta > 0) delta -= 2 * M_PI;
    if (sweep && delta < 0) delta += 2 * M_PI;
    const int n = std::max(1, int(std::ceil(std::abs(delta) / (M_PI / 2))));
    const double step = delta / n;
    auto point = [&](double t) {
        return QPointF(cx + rx * std::cos(t) * cosPhi - ry * std::sin(t) * sinPhi,
                       cy + rx * std::cos(t) * sinPhi + ry * std::sin(t) * cosPhi);
    };
    auto derivative = [&](double t) {
        return QPointF(-rx * std::sin(t) * cosPhi - ry * std::cos(t) * sinPhi,
                       -rx * std::sin(t) * sinPhi + ry * std::cos(t) * cosPhi);
    };
    for (int k = 0; k < n; ++k) {
        const double a = theta1 + k * step, b = a + step;
        // This factor sizes the handles along the tangents, about 0.5523 for a quarter turn. A
        // falling angle makes it negative, so the handles still point along the direction of
        // travel.
        const double t = 4.0 / 3.0 * std::tan((b - a) / 4);
        path.curveTo(point(a) + t * derivative(a), point(b) - t * derivative(b), point(b));
    }
}

} // namespace

// Each turn of the outer loop picks a command; the inner loop runs it and repeats it while
// arguments follow. Coordinates are made absolute before they reach the path. Empty text, or data
// that draws nothing, gives null.
KLBezierPathRef GVSVGParser::bezierPathFromDAttribute(const QString &text) {
    if (text.isEmpty()) return nullptr;
    const QByteArray utf8 = text.toUtf8();
    Scanner s{utf8.constData(), size_t(utf8.size())};
    cg::Path path;
    char command = 0;
    // lastControl is meaningful only while previousWasCurve is set.
    QPointF current, subpathStart, lastControl;
    bool previousWasCurve = false;
    size_t lastTurnStart = size_t(-1);
    char lastTurnCommand = 0;

    while (true) {
        skipSeparators(s);
        if (s.pos >= s.length) break;
        const size_t turnStart = s.pos;
        if (svgScanIsCommand(s)) {
            command = s.bytes[s.pos++];
        } else {
            if (!command) break;
            // A close has no arguments: numbers after it make no progress.
            if (command == 'Z' || command == 'z') break;
            // No progress since the previous turn of this command: the scan ends here.
            if (lastTurnStart == turnStart && lastTurnCommand == command) break;
            if (command == 'M')
                command = 'L';
            else if (command == 'm')
                command = 'l';
        }
        lastTurnStart = turnStart;
        lastTurnCommand = command;

        // Handles the current command once, then repeats it while numbers follow.
        while (true) {
            const bool relative = command >= 'a' && command <= 'z';
            const char upper = char(relative ? command - 32 : command);
            // The offset is taken anew for each repetition, so 'l5 0 5 0' from the origin ends at
            // (10, 0).
            const QPointF offset = relative ? current : QPointF();
            const size_t before = s.pos;
            double v[7];
            bool known = true;
            switch (upper) {
            case 'M':
                if (scanNumbers(s, v, 2)) {
                    current = subpathStart = QPointF(v[0], v[1]) + offset;
                    path.moveTo(current);
                    previousWasCurve = false;
                }
                // Further pairs after a move are lines: 'M0 0 10 0 10 10' moves once and draws two
                // lines.
                command = relative ? 'l' : 'L';
                break;
            case 'L':
                if (scanNumbers(s, v, 2)) {
                    ensureCurrentPoint(path);
                    current = QPointF(v[0], v[1]) + offset;
                    path.lineTo(current);
                    previousWasCurve = false;
                }
                break;
            case 'H':
                if (scanNumbers(s, v, 1)) {
                    ensureCurrentPoint(path);
                    current = QPointF(v[0] + offset.x(), current.y());
                    path.lineTo(current);
                    previousWasCurve = false;
                }
                break;
            case 'V':
                if (scanNumbers(s, v, 1)) {
                    ensureCurrentPoint(path);
                    current = QPointF(current.x(), v[0] + offset.y());
                    path.lineTo(current);
                    previousWasCurve = false;
                }
                break;
            case 'C':
                if (scanNumbers(s, v, 6)) {
                    ensureCurrentPoint(path);
                    const QPointF c1 = QPointF(v[0], v[1]) + offset, c2 = QPointF(v[2], v[3]) + offset;
                    const QPointF end = QPointF(v[4], v[5]) + offset;
                    path.curveTo(c1, c2, end);
                    lastControl = c2, current = end, previousWasCurve = true;
                }
                break;
            case 'S':
                if (scanNumbers(s, v, 4)) {
                    ensureCurrentPoint(path);
                    // The first handle mirrors the last control point about the current point: (8,
                    // 3) about (10, 0) gives (12, -3). Without a curve before it, the handle is
                    // the current point itself.
                    const QPointF c1 = previousWasCurve ? 2 * current - lastControl : current;
                    const QPointF c2 = QPointF(v[0], v[1]) + offset, end = QPointF(v[2], v[3]) + offset;
                    path.curveTo(c1, c2, end);
                    lastControl = c2, current = end, previousWasCurve = true;
                }
                break;
            case 'Q':
            case 'T': {
                const int count = upper == 'Q' ? 4 : 2;
                if (scanNumbers(s, v, count)) {
                    ensureCurrentPoint(path);
                    const QPointF q = upper == 'Q' ? QPointF(v[0], v[1]) + offset
                                                   : (previousWasCurve ? 2 * current - lastControl : current);
                    const QPointF end =
                        upper == 'Q' ? QPointF(v[2], v[3]) + offset : QPointF(v[0], v[1]) + offset;
                    // Each cubic handle lies two thirds of the way from an end point to q. From
                    // (0, 0) by way of (3, 3) to (6, 0) the handles are (2, 2) and (4, 2).
                    path.curveTo(current + 2.0 / 3.0 * (q - current), end + 2.0 / 3.0 * (q - end), end);
                    // q is kept instead of a cubic handle, because a following T mirrors the
                    // quadratic's own control point.
                    lastControl = q, current = end, previousWasCurve = true;
                }
                break;
            }
            case 'A': {
                bool largeArc = false, sweep = false;
                // The operands are read in text order: radii and angle into v[0] to v[2], the two
                // flags, then the end point into v[3] and v[4].
                if (scanNumbers(s, v, 3) && svgScanFlag(s, &largeArc) && svgScanFlag(s, &sweep) &&
                    scanNumbers(s, v + 3, 2)) {
                    const QPointF end = QPointF(v[3], v[4]) + offset;
                    appendArc(path, current, v[0], v[1], v[2], largeArc, sweep, end);
                    current = end, previousWasCurve = false;
                }
                break;
            }
            case 'Z':
                if (!path.isEmpty()) path.closePath();
                // Closing returns to the start of the subpath, and a relative command that follows
                // counts from there.
                current = subpathStart, previousWasCurve = false;
                break;
            default:
                known = false; // unknown letters are consumed and add nothing
                break;
            }
            skipSeparators(s);
            if (s.pos >= s.length) break;
            if (upper == 'Z' || !known || svgScanIsCommand(s)) break;
            // Arguments follow: the command repeats, unless its turn consumed nothing.
            if (s.pos == before) {
                // Moving to the end stops the outer loop too, so a byte that no command can read
                // is not tried again.
                s.pos = s.length;
                break;
            }
        }
    }
    if (path.isEmpty()) return nullptr;
    return KLBezierPath::KLBezierPathWithPath(path);
}
