/*
 * Checks where a picked colour goes: to the active colour well if there is one, else to the
 * application delegate as changeColor. Both tests use the one shared panel and close it when done,
 * and activating a well also hands the panel that well's colour.
 */
#include "ns/ColorPanel.h"
#include "ns/NotificationCenter.h"
#include "ns/Responder.h"

#include <QColorDialog>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class ColorTarget : public QObject {
    Q_OBJECT
public:
    int changes = 0;
    QColor last;
    // Only this action counts; wellChanged leaves the counter alone, so a pick taken by a well can
    // be told from one sent to the delegate.
    Q_INVOKABLE void changeColor(QObject *sender) {
        ++changes;
        last = qobject_cast<ns::ColorPanel *>(sender)->color();
    }
    Q_INVOKABLE void wellChanged(QObject *sender) { last = qobject_cast<ns::ColorWell *>(sender)->color(); }
};

// Picks through the dialog behind the panel, as a user's choice would change its current colour.
// The cast relies on the panel's window being a QColorDialog.
void pick(const QColor &color) {
    static_cast<QColorDialog *>(ns::ColorPanel::sharedColorPanel()->window())->setCurrentColor(color);
}

TEST(ColorPanel, PickedColoursGoToTheActiveWellElseThroughTheChain) {
    ColorTarget delegate;
    ns::setApplicationDelegate(&delegate);
    int notifications = 0;
    auto token = ns::NotificationCenter::defaultCenter().addObserverForName(
        ns::ColorPanelColorDidChangeNotification, nullptr,
        [&](const ns::Notification &) { ++notifications; });

    ns::ColorPanel *panel = ns::ColorPanel::sharedColorPanel();
    EXPECT_TRUE(ns::ColorPanel::sharedColorPanelExists());
    panel->orderFront();
    EXPECT_TRUE(panel->isVisible());

    pick(QColor(10, 20, 30));
    EXPECT_EQ(delegate.changes, 1);
    EXPECT_EQ(delegate.last, QColor(10, 20, 30));

    ns::ColorWell well;
    ColorTarget wellTarget;
    well.setTarget(&wellTarget);
    well.setAction("wellChanged:");
    well.setColor(Qt::red);
    well.activate(true);
    EXPECT_TRUE(well.isActive());
    EXPECT_EQ(panel->activeWell(), &well);
    EXPECT_EQ(panel->color(), QColor(Qt::red));

    pick(QColor(1, 2, 3));
    EXPECT_EQ(well.color(), QColor(1, 2, 3));
    EXPECT_EQ(wellTarget.last, QColor(1, 2, 3));
    // Still 1: the active well took this pick, so the delegate did not hear of it.
    EXPECT_EQ(delegate.changes, 1);

    // A second exclusive well takes over; a deactivated well no longer follows.
    ns::ColorWell other;
    other.activate(true);
    EXPECT_FALSE(well.isActive());
    other.deactivate();
    pick(QColor(4, 5, 6));
    EXPECT_EQ(well.color(), QColor(1, 2, 3));
    // With both wells inactive, the pick goes to the delegate again, and its count rises from 1 to
    // 2.
    EXPECT_EQ(other.color(), QColor(Qt::white));
    EXPECT_EQ(delegate.changes, 2);
    // At least one for each of the three picks; a lower bound leaves room for other colour
    // changes, such as taking over a well's colour.
    EXPECT_GE(notifications, 3);

    panel->close();
    EXPECT_FALSE(panel->isVisible());
    // The observer captures a local counter and the delegate is a local too, so both registrations
    // must end before the test returns.
    ns::NotificationCenter::defaultCenter().removeObserver(token);
    ns::setApplicationDelegate(nullptr);
}

TEST(ColorWell, ClickTogglesActivationAndDisablingDeactivates) {
    ns::ColorWell well;
    well.resize(44, 23);
    well.show();
    QTest::mouseClick(&well, Qt::LeftButton);
    EXPECT_TRUE(well.isActive());
    EXPECT_TRUE(ns::ColorPanel::sharedColorPanel()->isVisible());
    QTest::mouseClick(&well, Qt::LeftButton);
    EXPECT_FALSE(well.isActive());
    // Activated again, since the second click switched the well off and disabling needs an active
    // one to act on.
    well.activate();
    well.setEnabled(false);
    EXPECT_FALSE(well.isActive());
    ns::ColorPanel::sharedColorPanel()->close();
}

} // namespace

#include "ColorPanelTest.moc"
