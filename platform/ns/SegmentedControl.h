#pragma once

#include "ns/Control.h"

#include <QList>
#include <QString>
#include <QWidget>

class QToolButton;

namespace ns {

// A row of segments, each with a label, a tool tip and a tag, of which at most one is selected (the
// "select one" tracking mode). Clicking a segment selects it and sends the control's action to its
// target with the control as sender; setting the selection in code sends nothing. Main thread.
class SegmentedControl : public QWidget, public TargetAction {
    Q_OBJECT
public:
    explicit SegmentedControl(QWidget *parent = nullptr);

    int segmentCount() const { return int(segments_.size()); }
    // Grows or shrinks the row; new segments are empty with tag 0.
    void setSegmentCount(int count);
    QString labelForSegment(int segment) const;
    void setLabel(const QString &label, int segment);
    QString toolTipForSegment(int segment) const;
    void setToolTip(const QString &toolTip, int segment);
    qint64 tagForSegment(int segment) const;
    void setTag(qint64 tag, int segment);
    // The control's own tag.
    using TargetAction::setTag;

    // The selected segment, −1 for none.
    int selectedSegment() const { return selected_; }
    // Selects the segment (−1 or an index outside the row selects none).
    void setSelectedSegment(int segment);
    // Selects the segment with the tag; false (and none selected) when no segment has it.
    bool selectSegmentWithTag(qint64 tag);
    // The tag of the selected segment, or the control's own tag when none is selected.
    qint64 selectedTag() const;

    // The button standing for a segment (tests and accessibility).
    QToolButton *buttonForSegment(int segment) const;
    // Clicks the segment as the user does: selects it and sends the action.
    void performClickOnSegment(int segment);

private:
    struct Segment {
        QToolButton *button = nullptr;
        qint64 tag = 0;
    };
    void updateChecks();
    QList<Segment> segments_;
    int selected_ = -1;
};

} // namespace ns
