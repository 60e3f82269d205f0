/*
 * Keeps a row of checkable tool buttons in step with one selected index. Every change of selected_
 * ends in updateChecks, which copies the index to the buttons' checked state. A click enters
 * performClickOnSegment, which selects first and then sends the action, so the target reads the
 * new selection. Per-segment getters return an empty, zero or null result for an index outside the
 * row, and the label, tool tip and tag setters ignore it.
 */
#include "ns/SegmentedControl.h"

#include <QHBoxLayout>
#include <QToolButton>

namespace ns {

SegmentedControl::SegmentedControl(QWidget *parent) : QWidget(parent) {
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

void SegmentedControl::setSegmentCount(int count) {
    count = std::max(0, count);
    while (segments_.size() > count)
        delete segments_.takeLast().button;
    while (segments_.size() < count) {
        auto *button = new QToolButton(this);
        button->setCheckable(true);
        button->setAutoRaise(false);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        // Segments are added and removed only at the end of the row, so the index captured here
        // stays right as long as the button exists.
        const int index = int(segments_.size());
        connect(button, &QToolButton::clicked, this, [this, index] { performClickOnSegment(index); });
        layout()->addWidget(button);
        segments_.append(Segment{button, 0});
    }
    // Shrinking past the selection clears it: going from 4 segments to 2 with segment 3 selected
    // leaves -1.
    if (selected_ >= count) selected_ = -1;
    updateChecks();
}

QString SegmentedControl::labelForSegment(int segment) const {
    return segment >= 0 && segment < segments_.size() ? segments_[segment].button->text() : QString();
}

void SegmentedControl::setLabel(const QString &label, int segment) {
    if (segment >= 0 && segment < segments_.size()) segments_[segment].button->setText(label);
}

QString SegmentedControl::toolTipForSegment(int segment) const {
    return segment >= 0 && segment < segments_.size() ? segments_[segment].button->toolTip() : QString();
}

void SegmentedControl::setToolTip(const QString &toolTip, int segment) {
    if (segment >= 0 && segment < segments_.size()) segments_[segment].button->setToolTip(toolTip);
}

qint64 SegmentedControl::tagForSegment(int segment) const {
    return segment >= 0 && segment < segments_.size() ? segments_[segment].tag : 0;
}

void SegmentedControl::setTag(qint64 tag, int segment) {
    if (segment >= 0 && segment < segments_.size()) segments_[segment].tag = tag;
}

void SegmentedControl::setSelectedSegment(int segment) {
    selected_ = segment >= 0 && segment < segments_.size() ? segment : -1;
    updateChecks();
}

bool SegmentedControl::selectSegmentWithTag(qint64 tag) {
    // The first match wins. New segments have tag 0, so a search for 0 can find one whose tag was
    // not set.
    for (int i = 0; i < segments_.size(); ++i)
        if (segments_[i].tag == tag) {
            setSelectedSegment(i);
            return true;
        }
    setSelectedSegment(-1);
    return false;
}

qint64 SegmentedControl::selectedTag() const {
    return selected_ >= 0 ? segments_[selected_].tag : TargetAction::tag();
}

QToolButton *SegmentedControl::buttonForSegment(int segment) const {
    return segment >= 0 && segment < segments_.size() ? segments_[segment].button : nullptr;
}

void SegmentedControl::performClickOnSegment(int segment) {
    if (segment < 0 || segment >= segments_.size() || !isEnabled()) return;
    setSelectedSegment(segment);
    if (!action().isEmpty()) TargetAction::sendAction(action(), target(), this);
}

void SegmentedControl::updateChecks() {
    for (int i = 0; i < segments_.size(); ++i) {
        // A checkable button toggles itself when clicked, so a click on the selected segment would
        // leave it unchecked without this pass. The blocker keeps the buttons from emitting
        // toggled meanwhile.
        const QSignalBlocker blocker(segments_[i].button);
        segments_[i].button->setChecked(i == selected_);
    }
}

} // namespace ns
