// Anchors as the path's editing sees them: the left segment enters the anchor (for the first anchor
// of a closed run, the run's last drawing segment), the right segment leaves it.
#include "bezier/KLBezierAnchor.h"

#include "bezier/KLBezierPath.h"
#include "foundation/GVRotation.h"
#include "ns/Log.h"

#include <cmath>

// Reads and edits one anchor directly in the path's linked segment records. An anchor stands on
// the record that ends at it, so its outgoing handle lives in the next record, while the move
// record of a closed run takes its incoming side from the run's last drawing segment. The anchor's
// setters write into these records and then clear the path's cache through the raw pointer, so the
// path must be alive when one runs; the weak pointer only serves path().
KLBezierAnchor::KLBezierAnchor(KLBezierPath *path, KLBezierSegment *segment, bool runIsClosed)
    : runIsClosed_(runIsClosed), segment_(segment), pathPointer_(path),
      path_(path ? path->weak_from_this() : std::weak_ptr<KLBezierPath>()) {}

// Null once the path is gone, or when no shared pointer owns it.
std::shared_ptr<KLBezierPath> KLBezierAnchor::path() const {
    return path_.lock();
}

void KLBezierAnchor::changed() const {
    if (pathPointer_) pathPointer_->clearCache();
}

QPointF KLBezierAnchor::location() const {
    return segment_->endPoint;
}

void KLBezierAnchor::setLocation(QPointF p) {
    KLBezierSegment *s = segment_;
    switch (s->type) {
    case KLBezierMoveTo:
        s->endPoint = p;
        // In a closed run the start point is also the end of the last drawing segment and both
        // points of the close record after it. Writing only the move would leave the outline's two
        // ends apart.
        if (KLBezierRunForSegmentIsClosed(s)) {
            KLBezierSegment *last = KLBezierLastDrawingSegmentInRun(s);
            if (last && last != s) {
                last->endPoint = p;
                if (last->next && last->next->type == KLBezierClose) {
                    last->next->startPoint = p;
                    last->next->endPoint = p;
                }
            }
        }
        break;
    case KLBezierLineTo:
    case KLBezierCurveTo:
        s->endPoint = p;
        break;
    case KLBezierClose:
        break;
    default:
        ns::log(QStringLiteral("Unknown segment type: %1").arg(qint64(s->type)));
        return;
    }
    // The next record repeats this point as its own start, so both copies must change together.
    if (s->next) s->next->startPoint = p;
    changed();
}

// setLocation() leaves the control points where they are, so both handles are moved by the same
// offset here to keep the curve's shape at the anchor.
void KLBezierAnchor::translateBy(QPointF d) {
    const QPointF l = leftCP() + d, r = rightCP() + d;
    setLocation(location() + d);
    setLeftCP(l);
    setRightCP(r);
}

bool KLBezierAnchor::isFirstAnchorInClosedSegment() const {
    return segment_->type == KLBezierMoveTo && KLBezierRunForSegmentIsClosed(segment_);
}

KLBezierSegment *KLBezierAnchor::leftSegment() const {
    if (isFirstAnchorInClosedSegment()) return KLBezierLastDrawingSegmentInRun(segment_);
    return segment_;
}

bool KLBezierAnchor::hasLeftSegment() const {
    return segment_->type != KLBezierMoveTo || KLBezierRunForSegmentIsClosed(segment_);
}

uint64_t KLBezierAnchor::leftSegmentType() const {
    return leftSegment()->type;
}

void KLBezierAnchor::setLeftSegmentType(uint64_t type) {
    leftSegment()->type = type;
    changed();
}

// Without a curve on the left there is no handle, and the anchor's own position stands in for it;
// setLeftCP() ignores such a segment.
QPointF KLBezierAnchor::leftCP() const {
    const KLBezierSegment *l = leftSegment();
    return l->type == KLBezierCurveTo ? l->cp2 : l->endPoint;
}

void KLBezierAnchor::setLeftCP(QPointF p) {
    KLBezierSegment *l = leftSegment();
    if (l->type == KLBezierCurveTo) l->cp2 = p;
    changed();
}

bool KLBezierAnchor::hasRightSegment() const {
    return segment_->next != nullptr;
}

uint64_t KLBezierAnchor::rightSegmentType() const {
    const KLBezierSegment *n = segment_->next;
    if (!n) return KLBezierNotFound;
    // At the end of a closed run the outline continues with the run's first drawing segment, so
    // that one gives the type instead of the close record.
    if (n->type == KLBezierClose) {
        const KLBezierSegment *first = KLBezierFirstDrawingSegmentInRun(segment_);
        return first ? first->type : KLBezierNotFound;
    }
    return n->type;
}

void KLBezierAnchor::setRightSegmentType(uint64_t type) {
    KLBezierSegment *n = segment_->next;
    if (!n) return;
    if (n->type == KLBezierClose) n = KLBezierFirstDrawingSegmentInRun(segment_);
    if (n) n->type = type;
    changed();
}

QPointF KLBezierAnchor::rightCP() const {
    return segment_->next ? segment_->next->cp1 : segment_->endPoint;
}

void KLBezierAnchor::setRightCP(QPointF p) {
    if (segment_->next) segment_->next->cp1 = p;
    changed();
}

// Compares directions only; the handles may differ in length. With the left handle at 30 degrees
// and the right at -150, the right one turned by 180 is also 30, so they count as mirrored.
bool KLBezierAnchor::controlPointsAreMirrored() const {
    if (leftSegmentType() != KLBezierCurveTo || rightSegmentType() != KLBezierCurveTo) return false;
    double a = GVAngleBetweenPoints(leftCP(), location());
    const double b = GVAngleBetweenPoints(rightCP(), location());
    if (a < 0) a += 360;
    double b2 = b + 180;
    if (b2 >= 360) b2 -= 360;
    const double d = std::abs(a - b2);
    // A difference near 360 is the same direction seen from both sides of the wrap, such as
    // 359.9999999 and 0.
    return d <= 1e-6 || std::abs(d - 360) <= 1e-6;
}

QString KLBezierAnchor::description() const {
    return QStringLiteral("<KLBezierAnchor:%1> %2 l:%3%4 r:%5%6")
        .arg(QString::asprintf("%p", static_cast<const void *>(this)), KLStringFromPoint(location()),
             KLBezierSegmentDescriptionFromType(leftSegmentType()), KLStringFromPoint(leftCP()),
             KLBezierSegmentDescriptionFromType(rightSegmentType()), KLStringFromPoint(rightCP()));
}

std::shared_ptr<KLBezierSegmentTrampoline>
KLBezierSegmentTrampoline::segmentWithSegment(KLBezierSegment *segment) {
    // Null in, null out: next() and previous() therefore end a walk along the records with a null
    // pointer.
    if (!segment) return nullptr;
    return std::make_shared<KLBezierSegmentTrampoline>(segment);
}

QString KLBezierSegmentTrampoline::description() const {
    return KLBezierDescriptionFromSegment(segment_);
}
