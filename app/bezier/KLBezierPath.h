#pragma once

#include "bezier/KLBezierSegment.h"
#include "cg/Path.h"
#include "ns/Error.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QTransform>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class KLBezierPath;
class KLBezierAnchor;
class KLBezierSegmentTrampoline;
using KLBezierPathRef = std::shared_ptr<KLBezierPath>;
using KLBezierAnchorRef = std::shared_ptr<KLBezierAnchor>;

namespace cg {
class BitmapContext;
}

// One length sample: the end of a chord of the flattened path.
struct KLBezierBucketLocation {
    QPointF location;
    double angle = 0;    // chord direction in degrees, atan2(dy, dx)
    double distance = 0; // path length from the start to `location`
    uint64_t segmentIndex = 0;
};

// Error domain and codes of the path operations that can fail (the boolean operations).
inline const QString KLBezierPathErrorDomain = QStringLiteral("KLBezierPathErrorDomain");
enum class KLBezierPathError : int {
    CoordinatesOutOfRange = 1, // a point too far out (or not finite) for the exact integer grid
    EngineFailed = 2,          // the polygon engine refused the operation
    UnknownCommand = 3,        // a boolean command name that is not one of the five
};

// The system's own vector path: a doubly linked list of segments (move, line, cubic curve, close)
// with stroke attributes, a cached platform path for drawing and caches for measuring. Runs go from a
// move up to the next move; anchors are the segments that are neither a close nor followed by one.
// Coordinates are y-up doubles. A path is changed by one thread at a time (as a rule the main thread).
// A path nobody changes any more may be shared between threads (graphic copies share their committed
// path until one of them writes): copying it, drawing it and the const measuring questions fill the
// caches they need under a lock of the path's own. The length samples are for a path's one user.
// Held by std::shared_ptr; anchors keep a weak link.
// Replaces how openAsSVGDocument opens the file it wrote (by default this program, started with the
// file as its one argument); tests install a recorder.
void KLBezierPathSetSVGOpener(std::function<void(const QString &)> opener);

class KLBezierPath : public std::enable_shared_from_this<KLBezierPath> {
public:
    KLBezierPath();
    ~KLBezierPath();
    KLBezierPath(const KLBezierPath &) = delete;
    KLBezierPath &operator=(const KLBezierPath &) = delete;

    // ---- Creation and copying ----
    static KLBezierPathRef bezierPath();
    // Null for a null path; otherwise the platform path's elements, then sanitize.
    static KLBezierPathRef KLBezierPathWithPath(const cg::Path *path);
    static KLBezierPathRef KLBezierPathWithPath(const cg::Path &path) { return KLBezierPathWithPath(&path); }
    static KLBezierPathRef KLBezierPathWithDictionary(const QVariantMap &dictionary);
    // Every segment, the stroke attributes and the platform caches; no length samples. The segments
    // are those appendKLPath gives an empty path, made in one pass.
    KLBezierPathRef copy() const;
    // As copy, without the platform caches: for a caller that changes the points next.
    KLBezierPathRef copyWithoutCaches() const;
    // Makes this path what source.copy() answers, taking this path's own segment records again (no
    // allocation when the lengths agree); without `withCaches` the copy has no platform caches, for a
    // caller that changes the points next.
    void assignCopyOf(const KLBezierPath &source, bool withCaches = true);
    // When copy() would keep every segment (no move after a move, nothing but a move first, no close
    // after a close), makes the segments exactly those of the copy (starts at the ends before them,
    // closes at their run's move point, the control points of moves, lines and closes at their ends,
    // indexes in order, no length fields), drops what a copy does not carry and answers true: the
    // path then stands for its own copy. Otherwise changes nothing and answers false.
    bool takeCopiedForm();
    // Drops the length samples, the sampling state and the debug flag, which a copy does not carry.
    void dropLengthSamples();

    // ---- Building (appends at the end) ----
    void moveToPoint(QPointF p);
    void lineToPoint(QPointF p);
    void curveToPoint(QPointF end, QPointF controlPoint1, QPointF controlPoint2);
    void closePath();
    void closePathWithStitch();
    void relativeMoveToPoint(QPointF offset);
    void relativeLineToPoint(QPointF offset);
    void relativeCurveToPoint(QPointF end, QPointF controlPoint1, QPointF controlPoint2);
    void appendKLPath(const KLBezierPath &other);
    void appendBezierPath(const cg::Path &path);
    void removeAllPoints();
    void trim();
    void sanitize();

    // ---- Elements (the element index is the segment index) ----
    uint64_t elementCount() const { return segmentCount_; }
    uint64_t lastEffectiveIndex() const { return segmentCount_; }
    uint64_t elementAtIndex(uint64_t index) const;
    uint64_t elementAtIndex(uint64_t index, QPointF *points) const;
    void setAssociatedPoints(const QPointF *points, uint64_t index);
    QPointF pointOfElementAtIndex(uint64_t index) const;
    QPointF locationOfElementAtIndex(uint64_t index) const;
    KLBezierSegment *fsegmentAtIndex(int64_t index) const;
    KLBezierSegment *flastSegment() const;
    KLBezierSegment *fhead() const { return head_; }
    int64_t indexOfFSegment(const KLBezierSegment *segment) const;
    KLBezierSegment segmentAtIndex(uint64_t index) const;
    KLBezierSegment lastSegment() const;
    void setSegment(const KLBezierSegment &segment, uint64_t index);
    std::shared_ptr<KLBezierSegmentTrampoline> segmentTAtIndex(uint64_t index) const;
    uint64_t lastIndexOfContinuousSegmentsStartingWithIndex(uint64_t index) const;
    bool isIndexLast(uint64_t index) const;
    uint64_t runCount() const;
    KLBezierSegment *lastDrawingSegmentInRun(KLBezierSegment *segment) const;
    bool runForSegmentAtIndexIsClosed(uint64_t index) const;
    KLBezierSegment *previousSegmentOfType(uint64_t type, KLBezierSegment *segment) const;

    // ---- Anchors ----
    uint64_t anchorCount() const;
    KLBezierAnchorRef anchorAtIndex(uint64_t index);
    KLBezierAnchorRef lastAnchor();
    QList<KLBezierAnchorRef> anchors();
    uint64_t segmentIndexForAnchorAtIndex(uint64_t index) const;
    void
    enumerateAnchorTsUsingBlock(const std::function<void(const KLBezierAnchorRef &, uint64_t, bool *)> &block,
                                bool shouldClearCache = false);
    QPointF locationForAnchorAtIndex(uint64_t index) const;
    void setLocation(QPointF location, uint64_t anchorIndex);
    void moveAnchorAtIndex(int64_t index, QPointF location, bool shouldMoveControlPoints);
    void offsetPointAtIndex(int64_t index, QPointF delta, bool shouldMoveControlPoints);
    bool controlsForAnchorAtIndexAreMirrored(uint64_t index);
    void convertAnchorAtIndexToCurve(uint64_t index);
    // Side code 11: the right handle reflected through the anchor; any other code: the left one.
    static QPointF mirroredControlPoint(int side, const KLBezierAnchor &anchor);
    static QPointF mirroredControlPointAngle(int side, const KLBezierAnchor &anchor);

    // ---- Enumeration (always sequential, on the calling thread) ----
    void enumeratefSegmentsUsingBlock(const std::function<void(KLBezierSegment *, uint64_t, bool *)> &block,
                                      bool shouldClearCache = true, bool parallel = false);
    void enumeratefSegmentsUsingBlock(const std::function<void(KLBezierSegment *, uint64_t, bool *)> &block,
                                      bool shouldClearCache, bool parallel) const;
    void
    enumerateSegmentsUsingBlock(const std::function<void(KLBezierSegment, uint64_t, bool *)> &block) const;

    // ---- Platform path and drawing ----
    // The cached platform path (one element per segment) with the path's current stroke attributes.
    const cg::Path &nspath() const;
    // Fill or stroke into the current context (GVCurrentCGContext), or into the one given.
    void fill() const;
    void stroke() const;
    void fill(cg::Context &context) const;
    void stroke(cg::Context &context) const;
    double lineWidth() const { return lineWidth_; }
    void setLineWidth(double w) { lineWidth_ = w; }
    double miterLimit() const { return miterLimit_; }
    void setMiterLimit(double m) { miterLimit_ = m; }
    uint64_t lineCapStyle() const { return lineCapStyle_; }
    void setLineCapStyle(uint64_t s) { lineCapStyle_ = s; }
    uint64_t lineJoinStyle() const { return lineJoinStyle_; }
    void setLineJoinStyle(uint64_t s) { lineJoinStyle_ = s; }
    bool debugP() const { return debugP_; }
    void setDebugP(bool d) { debugP_ = d; }
    // The path has no dash: the pattern is accepted and not kept.
    void setLineDash(const double *pattern, long count, double phase) {}

    // ---- Caches ----
    void clearCache();
    void invalidateLength();
    void updateIndexes();
    void segmentWasAdded();
    void segmentWasRemoved();

    // Same types and points within 1e-6 on each axis, segment by segment.
    bool isEqualToPath(const KLBezierPath &other) const;

    // ---- Property list {"v": 1, "elements": [...]} ----
    QVariantMap propertyListRepresentation() const;
    // Replaces the segments by those of the dictionary; elements without a readable end point are
    // skipped with a log line.
    void loadDictionary(const QVariantMap &dictionary);

    // ---- Measuring and hit testing ----
    QRectF bounds() const;
    QRectF controlPointBounds() const;
    QRectF boundsWithControlPoints() const;
    const cg::Path &outlineCache() const;
    QRectF boundsWithStroke() const;
    // As boundsWithStroke on a copy of the path stroked `width` wide, without the copy: measured once
    // for a width (and join, cap and miter limit) until the path changes.
    QRectF boundsWithStrokeOfWidth(double width) const;
    double miterExpansion() const;
    QRectF klBounds() const;
    static QRectF boundsForSegment(KLBezierSegment segment);
    static QRectF controlPointBoundsForSegment(const KLBezierSegment &segment);
    void clearInContext(cg::BitmapContext &context) const;
    bool containsPoint(QPointF p, bool considerStroke = false) const;
    int64_t segmentIndexForPoint(QPointF p, double tolerance) const;
    int64_t indexOfAnchorClosestToPoint(QPointF p, double radius) const;
    bool intersectsWithRect(const QRectF &rect);
    int64_t subpathStartingElementForElement(int64_t index) const;
    QRectF boundingBoxForElement(int64_t index) const;
    int64_t elementBoundsContainsPoint(QPointF p, float tolerance) const;
    int64_t elementHitByPoint(QPointF p, double tolerance, double *tValue, QPointF *nearestPoint,
                              int64_t hintSegment) const;

    // Length samples at a fidelity (the longest chord, > 0). When the samples cannot be stored the
    // sampling fails with a log line: the samples stay invalid and the measuring answers its
    // "nothing" values (length 0, no samples) rather than a short length.
    bool updateBrushPointsWithFidelity(double fidelity);
    double lengthWithFidelity(double fidelity);
    void enumeratePathWithFidelty(
        double fidelity,
        const std::function<void(const KLBezierBucketLocation &, uint64_t, bool *)> &handler);
    QPointF locationAlongPathAtDistance(double distance, double fidelity, double *angle = nullptr);
    double angleOfFirstSegmentWithFidelity(double fidelity);
    double angleOfLastSegmentWithFidelity(double fidelity);
    double distanceOnPathClosestToPoint(QPointF p, double fidelity, QPointF *curvePoint);
    QPointF locationOnPathClosestToPoint(QPointF p, double fidelity, double tolerance, int64_t *foundSegment);
    double firstYForX(double x, double fidelity, bool *found);
    KLBezierPathRef subPathWithStartAtLengthLocation(double start, double end, double fidelity);
    const std::vector<KLBezierBucketLocation> &brushPoints() const { return brushPts_; }
    bool lengthIsValid() const { return lastDistanceIsValid_; }
    // The most samples one path may hold (a guard against runaway sampling; adjustable for tests).
    static inline uint64_t maximumSampleCount = uint64_t(1) << 22;
    // About the most samples the sampling makes for one path: on a path longer than the fidelity asked
    // times half this, the chords are as long as the path over half this, so that measuring a very long
    // path stays quick (a few milliseconds) and small. The samples still belong to the fidelity asked.
    static constexpr uint64_t sampleBudget = uint64_t(1) << 17;

    // ---- Editing and cleanup ----
    int64_t insertAnchorAtPoint(QPointF p, int64_t inSegmentIndex, double tolerance);
    void removeAnchorAtIndex(uint64_t index);
    void duplicateAnchorAtIndex(uint64_t index);
    void removeSegmentAtIndex(int64_t index);
    void removeLastSegment();
    void deleteAndUnlinkSegmentAtIndex(uint64_t index);
    void cleanup();
    void removeEmptyRuns();
    void cleanupStraightSegments();
    void convertAllCurveSegmentsToLineTo();
    void resetAnchors();
    void fixObviouslyClosedSegmentRuns();
    void smoothWithBias(double bias);
    void movingAverageWithCount(uint64_t count);
    QPointF averageSegment(const KLBezierSegment *segment, uint64_t distance) const;
    void smoothOutForRamp();
    KLBezierPathRef smoothOutForCurvesRamp(double bias) const;
    void nearByIntAllPoints();
    void nearByIntHalfAllPoints();
    void translatePointsByPoint(QPointF offset);
    void transformUsingAffineTransform(const QTransform &transform);
    void rotateAroundPoint(QPointF centre, double angle);
    void flipInBounds(const QRectF &bounds);
    void iRenameThisPleaseButFixTheXYUpTo(const QRectF &rect);
    void offsetPathByLength(double length);
    QList<KLBezierPathRef> contiguousPaths() const;
    uint64_t countOfMoveToSegments() const;

    // ---- Boolean operations ----
    // The operations never change the receiver or the operands. A failure (coordinates too far out
    // for the exact grid, engine error) answers null with a log line and fills the error; an empty
    // combination is a path without elements (platform-engine forms) or null without an error (the
    // paper… forms).
    KLBezierPathRef unionWithPaths(const QList<KLBezierPathRef> &paths, const QRectF &bounds,
                                   ns::Error *error = nullptr);
    KLBezierPathRef intersectWithPaths(const QList<KLBezierPathRef> &paths, const QRectF &bounds,
                                       ns::Error *error = nullptr);
    KLBezierPathRef subtractWith(const KLBezierPath &path, const QRectF &bounds, ns::Error *error = nullptr);
    KLBezierPathRef paperUniteWithPaths(const QList<KLBezierPathRef> &paths, const QRectF &bounds,
                                        ns::Error *error = nullptr);
    KLBezierPathRef paperIntersectWithPaths(const QList<KLBezierPathRef> &paths, const QRectF &bounds,
                                            ns::Error *error = nullptr);
    KLBezierPathRef paperSubtractWith(const KLBezierPath &path, const QRectF &bounds,
                                      ns::Error *error = nullptr);
    // The receiver outside the other, the other outside the receiver and the overlap; empty when any
    // of the three is empty.
    QList<KLBezierPathRef> paperDivideWith(const KLBezierPath &path, const QRectF &bounds,
                                           ns::Error *error = nullptr);
    QList<KLBezierPathRef> paperExcludeWith(const KLBezierPath &path, const QRectF &bounds,
                                            ns::Error *error = nullptr);
    // Cubic curves fitted through the path's points with a maximum error of 2.5 canvas units.
    KLBezierPathRef paperSimplifyInBounds(const QRectF &bounds) const;
    KLBezierPathRef paperSimpleBoolCommand(const QString &command, const KLBezierPath &path,
                                           const QRectF &bounds, ns::Error *error = nullptr);
    KLBezierPathRef paperSimpleBoolCommand(const QString &command, const QList<KLBezierPathRef> &paths,
                                           const QRectF &bounds, ns::Error *error = nullptr);
    QList<KLBezierPathRef> paperComplexBoolCommand(const QString &command, const KLBezierPath &path,
                                                   const QRectF &bounds, ns::Error *error = nullptr);
    QString flippedPaperPathDataInBounds(const QRectF &bounds) const;
    QString paperExportJSON() const;

    // ---- Text forms and debugging aids ----
    QString description() const;
    QString jsDescription() const;
    QString SVGDocument() const;
    // Writes the SVG document into a private temporary folder and opens it with this program; answers
    // the file written (empty on failure).
    QString openAsSVGDocument(const QString &name) const;
    const cg::Path &debugQuickLookObject() const;
    void drawControlPoints() const;
    static QString stringFromType(uint64_t type);

    // Neither a close nor followed by one.
    static bool isAnchor(const KLBezierSegment *segment);

private:
    KLBezierSegment *newSegmentAfterLast(uint64_t type, QPointF end, KLBezierSegment *record = nullptr);
    // Segment records come from blocks the path owns: a fresh record (all fields their defaults) from
    // the spare list, which gets a new block when empty; a released record goes back to the list. The
    // records live until the path drops its blocks (when destroyed or emptied), so a path of n
    // segments costs a few allocations instead of n.
    KLBezierSegment *takeRecord();
    void releaseRecord(KLBezierSegment *record);
    // Makes sure the spare list holds at least `count` records, adding blocks for the shortfall.
    void reserveRecords(uint64_t count);
    void dropAllRecords();
    void appendToCache(const cg::PathElement &element);
    void linkAfter(KLBezierSegment *after, KLBezierSegment *segment);
    void unlink(KLBezierSegment *segment);
    bool appendSample(const KLBezierBucketLocation &sample);
    double samplingFidelity(double fidelity) const;
    void bucket(QPointF p0, QPointF p1, QPointF p2, QPointF p3, double fidelity, uint64_t segmentIndex,
                double &total, int depth = 0);
    // nspath with cacheLock_ held by the caller.
    const cg::Path &nspathLocked() const;
    // Calls visit(const cg::PathElement &) with the elements nspath would hold, in order.
    template <class Visit> void visitElements(const Visit &visit) const;

    uint64_t segmentCount_ = 0;
    KLBezierSegment *head_ = nullptr;
    KLBezierSegment *tail_ = nullptr; // the last segment, so that appending does not walk the list
    struct RecordBlock {
        std::unique_ptr<KLBezierSegment[]> records;
        uint64_t size = 0;
    };
    std::vector<RecordBlock> recordBlocks_;
    KLBezierSegment *spareRecords_ = nullptr; // linked through `next`
    uint64_t spareCount_ = 0;
    // Guards the filling of the four caches below by the const questions (see the class comment).
    mutable std::mutex cacheLock_;
    mutable std::optional<cg::Path> cache_;
    // The tight bounds once measured (cleared with cache_ whenever the segments change).
    mutable std::optional<QRectF> boundsCache_;
    mutable std::optional<cg::Path> outlineCache_;
    struct StrokedBounds {
        double width, miterLimit;
        uint64_t join, cap;
        QRectF bounds;
    };
    mutable std::optional<StrokedBounds> strokedBoundsCache_;
    std::vector<KLBezierBucketLocation> brushPts_;
    bool samplingFailed_ = false;
    double lastDistancedFidelity_ = 0;
    double lastDistance_ = 0;
    bool lastDistanceIsValid_ = false;
    bool debugP_ = false;
    double lineWidth_ = 0;
    double miterLimit_ = 0;
    uint64_t lineCapStyle_ = 0;
    uint64_t lineJoinStyle_ = 0;
};
