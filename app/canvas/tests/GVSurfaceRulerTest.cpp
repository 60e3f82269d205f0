/*
 * Checks the canvas rulers from four sides: the tick plan along a ruler's edge, the geometry of a
 * single ruler, the controller's list with its undo and database form, and the colours of the
 * read-out. The tick tests compare lists that two small helpers filter out of a plan. The storage
 * test shares a temporary database between several controllers and reads the row back with plain
 * SQL, so it sees what was really written and not what a controller remembers.
 */
#include "canvas/GVSurfaceRuler.h"
#include "database/KLDatabase.h"
#include "database/KLResultSet.h"
#include "ns/Application.h"
#include "ns/UndoManager.h"

#include <QApplication>
#include <QLabel>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>

namespace {
// Keeps the plan's own order, so the comparisons check the sequence of the labels as well as their
// text.
QStringList labels(const GVRulerTickPlan &plan, bool major) {
    QStringList list;
    for (const auto &label : plan.labels)
        if (label.major == major) list << label.text;
    return list;
}
std::vector<double> ticks(const GVRulerTickPlan &plan, int kind) {
    std::vector<double> list;
    for (const auto &tick : plan.ticks)
        if (tick.kind == kind) list.push_back(tick.x);
    return list;
}
// The database file lies inside the temporary directory, so the caller's QTemporaryDir has to
// outlive the returned database. The table has no unique key: one row per name is up to the code
// that writes.
std::shared_ptr<KLDatabase> attributesDatabase(const QTemporaryDir &dir) {
    auto database = KLDatabase::databaseWithPath(dir.filePath("doc.db"));
    EXPECT_TRUE(database->open());
    EXPECT_TRUE(database->executeUpdate("create table image_attributes (name text, value blob)"));
    return database;
}
// Gives a null array when there is no row, which lets a test tell "nothing stored" from stored
// bytes. With several rows of that name it reads just the first.
QByteArray storedRow(KLDatabase &database) {
    auto rows = database.executeQuery("select value from image_attributes where name = ?",
                                      GVSurfaceRulerController::attributeName);
    QByteArray value = rows && rows->next() ? rows->dataForColumnIndex(0) : QByteArray();
    if (rows) rows->close();
    return value;
}
} // namespace

TEST(SurfaceRuler, TicksAndLabelsByUnitAndScale) {
    // The length 301 reaches just past 300, so the third major label still falls inside the plan.
    const GVRulerTickPlan pixels = GVRulerTickPlan::plan(0, 72, 1, 301);
    EXPECT_EQ(ticks(pixels, 0)[1] - ticks(pixels, 0)[0], 5);
    EXPECT_EQ(ticks(pixels, 1)[1] - ticks(pixels, 1)[0], 20);
    EXPECT_EQ(labels(pixels, true), (QStringList{"100", "200", "300"}));
    EXPECT_TRUE(labels(pixels, false).isEmpty());
    // At scale 4 a length of 801 covers about 200 units. Minor labels now appear at steps of 20,
    // but 100 and 200 are left to the major list and must not show up twice.
    const GVRulerTickPlan zoomed = GVRulerTickPlan::plan(0, 72, 4, 801);
    EXPECT_EQ(labels(zoomed, false), (QStringList{"20", "40", "60", "80", "120", "140", "160", "180"}));
    EXPECT_EQ(labels(zoomed, true), (QStringList{"100", "200"}));

    // An inch is 72 long here, so 200 holds the marks at 72 and 144; the third, at 216, lies
    // outside.
    const GVRulerTickPlan inches = GVRulerTickPlan::plan(1, 72, 1, 200);
    EXPECT_TRUE(labels(inches, false).isEmpty());
    EXPECT_EQ(labels(inches, true), (QStringList{"1\"", "2\""}));
    // At scale 8 an inch is 576 long and an eighth is 72, so 600 ends shortly after the first
    // inch. The fractions stay in eighths: 4/8 is not reduced to 1/2.
    const GVRulerTickPlan eighths = GVRulerTickPlan::plan(1, 72, 8, 600);
    EXPECT_EQ(labels(eighths, false), (QStringList{"1/8", "2/8", "3/8", "4/8", "5/8", "6/8", "7/8"}));
    EXPECT_EQ(labels(eighths, true), (QStringList{"1\""}));
}

TEST(SurfaceRuler, LengthAngleAndDeletingUndoesToItsIndex) {
    // Equal end points have no direction; both the length and the angle must come out as 0.
    const GVSurfaceRuler flat({10, 10}, {10, 10});
    EXPECT_EQ(flat.length(), 0);
    EXPECT_EQ(flat.angle(), 0);
    EXPECT_NEAR(GVSurfaceRuler({0, 0}, {-5, 0}).angle(), 180, 1e-9);

    auto undo = std::make_shared<ns::UndoManager>();
    GVSurfaceRulerController controller(undo);
    // The additions are kept off the undo stack, so that the one undo below takes back the removal
    // and none of the set-up.
    undo->disableUndoRegistration();
    for (int i = 0; i < 3; ++i)
        controller.addRuler(std::make_shared<GVSurfaceRuler>(QPointF(i, 0), QPointF(i, 50)));
    undo->enableUndoRegistration();
    const auto middle = controller.rulers()[1];
    undo->beginUndoGrouping();
    controller.removeRulerAtIndex(1);
    // Two rulers are left by now, so index 7 is out of range. It must neither remove a ruler nor
    // disturb the undo of the removal before it.
    controller.removeRulerAtIndex(7);
    undo->endUndoGrouping();
    EXPECT_EQ(controller.rulers().size(), 2);
    undo->undo();
    ASSERT_EQ(controller.rulers().size(), 3);
    // Compares pointers: undo brings back the same ruler object at index 1, not a copy and not at
    // the end of the list.
    EXPECT_EQ(controller.rulers()[1], middle);
    // The rulers stand at x = 0, 1 and 2. The point lies exactly on the middle one, yet the last
    // one, a unit away, is found: order decides, not distance.
    EXPECT_EQ(controller.rulerUnderCanvasLocation({1, 25}, 1), controller.rulers()[2])
        << "the top-most first";
    EXPECT_FALSE(controller.rulerUnderCanvasLocation({100, 25}, 1));
}

TEST(SurfaceRuler, StoredFormRoundTripsAndAFailedWriteKeepsTheOldRow) {
    QTemporaryDir dir;
    auto database = attributesDatabase(dir);
    // Writing an empty list succeeds but leaves no row behind.
    GVSurfaceRulerController none;
    EXPECT_TRUE(none.writeToDatabase(*database));
    EXPECT_TRUE(storedRow(*database).isNull());

    GVSurfaceRulerController controller;
    controller.addRuler(std::make_shared<GVSurfaceRuler>(QPointF(1.5, 2), QPointF(300, 40)));
    ASSERT_TRUE(controller.writeToDatabase(*database));
    const QByteArray row = storedRow(*database);
    // The stored value is property list text with points written as strings, so these checks pin
    // the format itself, which a round trip alone would not.
    EXPECT_TRUE(row.contains("<key>rulers</key>"));
    EXPECT_TRUE(row.contains("<string>{1.5, 2}</string>"));
    GVSurfaceRulerController reread;
    reread.readFromDatabase(*database);
    ASSERT_EQ(reread.rulers().size(), 1);
    EXPECT_EQ(reread.rulers()[0]->endPoint, QPointF(300, 40));

    // From here on any insert into the table aborts. A save that deletes the old row before
    // inserting the new one passes only if it also takes back its delete.
    ASSERT_TRUE(database->executeUpdate("create trigger refuse before insert on image_attributes "
                                        "begin select raise(abort, 'refused'); end"));
    // The second ruler makes the new content differ from the stored row, so equality at the end
    // really shows the old bytes.
    controller.addRuler(std::make_shared<GVSurfaceRuler>(QPointF(0, 0), QPointF(9, 9)));
    ns::Error error;
    EXPECT_FALSE(controller.writeToDatabase(*database, &error));
    EXPECT_FALSE(error.description().isEmpty());
    EXPECT_EQ(storedRow(*database), row) << "the old row stays";
}

// The ruler's read-out takes the other appearance's colours when the appearance is switched while it
// shows: its rounded background and its labels.
TEST(SurfaceRuler, TheReadOutFollowsASwitchOfAppearance) {
    // The palette belongs to the whole application, so it is put back at the end for the tests
    // that follow.
    const QPalette before = QApplication::palette();
    QApplication::setPalette(ns::Application::lightPalette());
    GVSurfaceRulerController controller;
    QWidget *view = controller.view();
    view->show();
    // Lets the view finish showing in the light palette first, so that the dark one arrives as a
    // change to a visible widget.
    QCoreApplication::processEvents();
    QApplication::setPalette(ns::Application::darkPalette());
    QCoreApplication::processEvents();
    const QImage drawn = view->grab().toImage();
    auto *label = view->findChild<QLabel *>(QStringLiteral("xLabel"));
    ASSERT_TRUE(label);
    const QColor window = QApplication::palette().color(QPalette::Window);
    // Samples the middle of the width, three rows down, away from the rounded corners. Comparing
    // colour names leaves alpha out and makes a failure readable.
    EXPECT_EQ(QColor(drawn.pixel(view->width() / 2, 3)).name().toStdString(), window.name().toStdString());
    EXPECT_EQ(label->palette().color(QPalette::WindowText).name().toStdString(),
              QApplication::palette().color(QPalette::WindowText).name().toStdString());
    QApplication::setPalette(before);
}
