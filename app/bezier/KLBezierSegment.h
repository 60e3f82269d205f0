#pragma once

#include <QPointF>
#include <QString>
#include <cstdint>

// The segment record of a bezier path and the helpers that walk its runs. A path (KLBezierPath) owns
// its records; the links are raw and become invalid when the path adds, removes or frees segments.

// Segment types, numbered as the platform's path elements.
constexpr uint64_t KLBezierMoveTo = 0;
constexpr uint64_t KLBezierLineTo = 1;
constexpr uint64_t KLBezierCurveTo = 2;
constexpr uint64_t KLBezierClose = 3;
// "No element": an index outside the path, a missing segment (NSUIntegerMax).
constexpr uint64_t KLBezierNotFound = UINT64_MAX;

struct KLBezierSegment {
    QPointF startPoint; // a copy of the previous segment's end when linked in; (0, 0) for the head
    QPointF endPoint;   // for a close, the end of the nearest move before it
    QPointF cp1;        // a line made by lineToPoint has cp1 = start, cp2 = end
    QPointF cp2;
    uint64_t type = KLBezierMoveTo;
    double distanceStart = 0; // path length before the segment, as of the last sampling
    double distanceEnd = 0;
    uint64_t distanceStartIndex = 0; // first length sample of this segment
    uint64_t index = 0;
    KLBezierSegment *next = nullptr;
    KLBezierSegment *previous = nullptr;
};

// Line or curve.
bool KLBezierSegmentDraws(const KLBezierSegment *segment);
// Whether a close follows the segment before the next move or the end of the list.
bool KLBezierRunForSegmentIsClosed(const KLBezierSegment *segment);
// Steps forward while the next segment draws; the segment itself when its next does not draw.
KLBezierSegment *KLBezierLastDrawingSegmentInRun(KLBezierSegment *segment);
// The segment after the nearest move at or before the segment; null without a move.
KLBezierSegment *KLBezierFirstDrawingSegmentInRun(KLBezierSegment *segment);
// The segment itself when a move, else the nearest preceding move; null without one.
KLBezierSegment *KLBezierFirstMoveToSegmentInRun(KLBezierSegment *segment);

// "moveto", "lineto", "curveto", "close"; "unknown" for any other type.
QString KLBezierSegmentDescriptionFromType(uint64_t type);
// "<type> start: {x, y}, cp1: {x, y} cp2:{x, y} end:{x, y}".
QString KLBezierDescriptionFromSegment(const KLBezierSegment *segment);
// The platform's point text "{x, y}" (shortest exact digits, C locale).
QString KLStringFromPoint(QPointF p);
