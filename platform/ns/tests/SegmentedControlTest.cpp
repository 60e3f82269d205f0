#include "ns/SegmentedControl.h"

#include <QToolButton>
#include <gtest/gtest.h>

namespace {

class SegmentTarget : public QObject {
    Q_OBJECT
public:
    QList<qint64> tags;
    Q_INVOKABLE void choose(QObject *sender) {
        tags << qobject_cast<ns::SegmentedControl *>(sender)->selectedTag();
    }
};

} // namespace

TEST(SegmentedControl, AClickSelectsOneSegmentAndSendsTheActionButCodeDoesNot) {
    ns::SegmentedControl control;
    SegmentTarget target;
    control.setSegmentCount(3);
    for (int i = 0; i < 3; ++i)
        control.setTag(10 + i, i);
    control.setTarget(&target);
    control.setAction(QStringLiteral("choose:"));
    EXPECT_EQ(control.selectedSegment(), -1);

    control.buttonForSegment(2)->click();
    EXPECT_EQ(target.tags, QList<qint64>{12});
    EXPECT_EQ(control.selectedSegment(), 2);
    EXPECT_TRUE(control.buttonForSegment(2)->isChecked());
    // Clicking the selected segment again keeps it selected (and sends again).
    control.buttonForSegment(2)->click();
    EXPECT_TRUE(control.buttonForSegment(2)->isChecked());
    EXPECT_EQ(target.tags.size(), 2);

    // Selecting in code sends nothing; an unknown tag selects none, and the control's own tag stands.
    EXPECT_TRUE(control.selectSegmentWithTag(10));
    EXPECT_EQ(control.selectedSegment(), 0);
    EXPECT_FALSE(control.buttonForSegment(2)->isChecked());
    control.setTag(99);
    EXPECT_FALSE(control.selectSegmentWithTag(4));
    EXPECT_EQ(control.selectedSegment(), -1);
    EXPECT_EQ(control.selectedTag(), 99);
    EXPECT_EQ(target.tags.size(), 2);

    // Shrinking drops a selection beyond the row.
    control.setSelectedSegment(2);
    control.setSegmentCount(2);
    EXPECT_EQ(control.selectedSegment(), -1);
    EXPECT_FALSE(control.buttonForSegment(2));
}

#include "SegmentedControlTest.moc"
