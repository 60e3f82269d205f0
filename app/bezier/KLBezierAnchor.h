#pragma once

#include "bezier/KLBezierSegment.h"

#include <QPointF>
#include <QString>
#include <memory>

class KLBezierPath;

// A short-lived view of one anchor of a path: valid while the path's segments are unchanged. The
// setters write into the path's records and drop the path's caches.
class KLBezierAnchor {
public:
    KLBezierAnchor(KLBezierPath *path, KLBezierSegment *segment, bool runIsClosed);

    std::shared_ptr<KLBezierPath> path() const;
    bool runIsClosed() const { return runIsClosed_; }
    bool isHangingSegment() const { return isHangingSegment_; }
    KLBezierSegment *segment() const { return segment_; }

    QPointF location() const;
    void setLocation(QPointF p);
    void translateBy(QPointF offset);
    QPointF leftCP() const;
    void setLeftCP(QPointF p);
    QPointF rightCP() const;
    void setRightCP(QPointF p);
    bool hasLeftSegment() const;
    uint64_t leftSegmentType() const;
    void setLeftSegmentType(uint64_t type);
    bool hasRightSegment() const;
    uint64_t rightSegmentType() const;
    void setRightSegmentType(uint64_t type);
    bool isFirstAnchorInClosedSegment() const;
    bool controlPointsAreMirrored() const;
    QString description() const;

private:
    // The segment entering the anchor: its own, or the run's last drawing one for a closed run's move.
    KLBezierSegment *leftSegment() const;
    void changed() const;

    bool runIsClosed_ = false;
    bool isHangingSegment_ = false;
    KLBezierSegment *segment_ = nullptr;
    KLBezierPath *pathPointer_ = nullptr;
    std::weak_ptr<KLBezierPath> path_;
};

// Object access to one segment record; the setters write straight into it and drop no cache.
class KLBezierSegmentTrampoline {
public:
    explicit KLBezierSegmentTrampoline(KLBezierSegment *segment) : segment_(segment) {}
    static std::shared_ptr<KLBezierSegmentTrampoline> segmentWithSegment(KLBezierSegment *segment);

    KLBezierSegment *segment() const { return segment_; }
    QPointF startPoint() const { return segment_->startPoint; }
    void setStartPoint(QPointF p) { segment_->startPoint = p; }
    QPointF endPoint() const { return segment_->endPoint; }
    void setEndPoint(QPointF p) { segment_->endPoint = p; }
    QPointF cp1() const { return segment_->cp1; }
    void setCP1(QPointF p) { segment_->cp1 = p; }
    QPointF cp2() const { return segment_->cp2; }
    void setCP2(QPointF p) { segment_->cp2 = p; }
    uint64_t type() const { return segment_->type; }
    void setType(uint64_t t) { segment_->type = t; }
    std::shared_ptr<KLBezierSegmentTrampoline> next() const { return segmentWithSegment(segment_->next); }
    std::shared_ptr<KLBezierSegmentTrampoline> previous() const {
        return segmentWithSegment(segment_->previous);
    }
    QString description() const;

private:
    KLBezierSegment *segment_ = nullptr;
};
