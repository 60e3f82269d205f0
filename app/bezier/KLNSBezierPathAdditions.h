#pragma once

#include "cg/Color.h"
#include "cg/Path.h"
#include "foundation/KLControlPaths.h"

#include <QPointF>
#include <QRectF>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace cg {
class BitmapContext;
class Context;
} // namespace cg

// What the system adds to the platform path types, as free functions on cg::Path (which stands for
// both the bezier path and the graphics path). Only what the path model needs lives here.

// A graphics path with the path's elements; an empty path for a path without elements.
cg::Path newQuartzPath(const cg::Path &path);
// A bezier path with the graphics path's elements (move, line, cubic, close).
cg::Path klbezierPathWithCGPath(const cg::Path &path);
// The outline of the path's stroke with its line width, cap and join and a miter limit of 180, to be
// filled with the non-zero rule. Empty for an empty path.
cg::Path bezierPathByStrokingPath(const cg::Path &path);
// Clips the context to the path (non-zero rule); the state is not saved.
void clipInContext(const cg::Path &path, cg::BitmapContext &context);
// Clears the inside of the path within its bounds to transparent; the context's state is kept.
void clearInContext(const cg::Path &path, cg::BitmapContext &context);

// ---- Stroking and drawing into a context ----
// Sets the path's line width to w and strokes it into the context.
void strokeWithWidth(cg::Path &path, double width, cg::Context &context);
// Makes the colour current, then fills / strokes (the context's colour stays set).
void KLFillWithColor(const cg::Path &path, const cg::Color &color, cg::Context &context);
void KLStrokeWithColor(const cg::Path &path, const cg::Color &color, cg::Context &context);
// Strokes / fills inside a saved graphics state of the context.
void strokeInContext(const cg::Path &path, cg::Context &context);
void fillInContext(const cg::Path &path, cg::Context &context);
// Intersects the context's clip with the outside of the path: the clip's bounding box with the path
// appended, under the even-odd rule.
void kl_addInverseClip(const cg::Path &path, cg::Context &context);
// Strokes the first ⌊element count × p⌋ elements (closes skipped) with the path's line attributes.
void strokeUpToPercent(const cg::Path &path, double percent, cg::Context &context);

// ---- Segments and elements ----
// A move to the end of the next-to-last element followed by the last element; none with fewer than
// two elements.
std::optional<cg::Path> lastSegment(const cg::Path &path);
// A move to element a's end (none for a close) and elements a + 1 … b; none unless both indexes
// are valid. With a not below b only the move.
std::optional<cg::Path> bezierCurveWithSegmentStart(const cg::Path &path, int start, int end);
// The points of a valid element: one for a move or line, three for a curve, none for a close.
std::vector<QPointF> associatedPointsAtIndex(const cg::Path &path, int index);
// Calls the block for every element (type, its points, index, stop flag) until it sets the flag.
using KLPathElementBlock =
    std::function<void(cg::PathElementType type, const QPointF *points, int index, bool *stop)>;
void enumerateElementsUsingBlock(const cg::Path &path, const KLPathElementBlock &block);
// Samples the path into chords of at most one unit and reports every sample at least `distance`
// from the last one reported (the first sample is the start): report index, point, direction of
// its chord in degrees, stop flag. The sample list grows as needed; a failed allocation logs and
// reports what was sampled.
using KLPathSampleBlock = std::function<void(int index, QPointF point, double angle, bool *stop)>;
void enumeratePointsAlongCurveWithDistance(const cg::Path &path, double distance,
                                           const KLPathSampleBlock &block);

// ---- Geometry edits ----
// Turns the path by a degrees about the centre of its bounds; nothing when |a| ≤ 2^-23.
void rotateByDegrees(cg::Path &path, double degrees);
// Turns the path by a degrees about p; nothing when |a| ≤ 1e-6.
void rotateAroundPoint(cg::Path &path, QPointF point, double degrees);
// Every point rounded down / up to whole units in single precision.
void floorPoints(cg::Path &path);
void ceilPoints(cg::Path &path);
void translatePointsByPoint(cg::Path &path, QPointF offset);
// A smooth curve through the move and line points of a polyline; the path itself with 2 elements
// or fewer. smoothCurve uses the scale 0.3333.
cg::Path smoothCurveWithScale(const cg::Path &path, double scale);
cg::Path smoothCurve(const cg::Path &path);

// ---- Rounded corners ----
// A copy in which every corner between two straight segments is an arc of the radius, clamped so
// that it stays inside the halves of its two segments; the path itself for a radius ≤ 0.
cg::Path bezierPathByRoundingCornersToRadius(const cg::Path &path, double radius);

// One segment of a subpath being rounded: 1 a line (start and end), 3 a cubic (control points and
// end; it starts where the previous segment ended).
struct KLBRCSegment {
    int type = 1;
    QPointF start, end, cp1, cp2;
    static KLBRCSegment segmentWithLineStart(QPointF start, QPointF end) { return {1, start, end, {}, {}}; }
    static KLBRCSegment segmentWithCubic(QPointF cp1, QPointF cp2, QPointF end) {
        return {3, {}, end, cp1, cp2};
    }
    QString description() const;
};
struct KLBRCSubpath {
    bool isClosed = false;
    std::vector<KLBRCSegment> segments;
    QPointF firstPoint;
    QString description() const;
};
// Appends the subpath to the path with its corners rounded.
void KLCGPathAppendSubpathWithCornerRadius(cg::Path &out, const KLBRCSubpath &subpath, double radius);
// The radius the corner may have so that its tangent points stay within the two midpoints: 0 for a
// degenerate corner, NaN where the second segment runs straight back along the first.
double KLBRCClampedRadius(QPointF corner, QPointF firstMidpoint, QPointF secondMidpoint, double radius);

// ---- Developer aids ----
// Prints statements that rebuild the path to standard error through the log, numbered by a
// process-wide counter.
void printBezierCode(const cg::Path &path);
// Writes the stroked path as a PDF into a private temporary folder and opens it with the desktop's
// default program. Answers the file written (empty on failure).
QString kf_inspect(const cg::Path &path);
// Labelled element markers in the current context: "%ld ct" at curves (with their control points
// circled in red and linked), "%ld lt" at lines and "%ld mt" at moves, each label placed near its
// point by nextDebugPoint and joined to it by a line; black text at size 3.
void drawDebugLines(const cg::Path &path, cg::Context &context);
// The point rounded down to whole units, moved by random steps of −5 … 5 while a used position lies
// closer than 5; appended to the used positions.
QPointF nextDebugPoint(QPointF point, std::vector<QPointF> &previous, class KLRandomNumberStream &stream);
// Replaces the program kf_inspect opens the file with (tests).
void KLSetInspectOpener(std::function<void(const QString &)> opener);
