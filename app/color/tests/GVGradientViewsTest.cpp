// The gradient editor view and the gradient preset grid, driven by synthetic mouse and drop events.

#include "color/GVColorDrag.h"
#include "color/GVColorPickerController.h"
#include "color/GVGradientPresetGridView.h"
#include "color/GVGradientPreview.h"

#include "foundation/KLAlert.h"
#include "ns/UserDefaults.h"

#include <QApplication>
#include <QDir>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <gtest/gtest.h>

namespace {

// The owner of the view: records every model it is sent and the colour editors it is asked for.
struct RecordingOwner : GVGradientPreviewDelegate {
    // Keeps the pointers it is sent, in order; the tests read the newest with back() and use the
    // count to show that an action sent nothing.
    std::vector<GVGradientConfigPtr> changes;
    int pickers = 0;
    int panels = 0;
    void gradientPreviewDidChangeWithGradientConfig(const GVGradientConfigPtr &config) override {
        changes.push_back(config);
    }
    bool gradientPreviewShouldContinueFocusingColorChanges(GVGradientPreview *) override { return true; }
    // Equal to the blue constant below, which is how the test that adds a stop recognises that its
    // colour came from the owner.
    cg::Color gradientPreviewFillColor() const override { return cg::Color::rgb(0, 0, 1, 1); }
    // Counts the request and returns no controller, so a click on a handle can be tested without
    // opening a picker.
    GVColorPickerController *gradientPreviewShowColorPicker(GVGradientPreview *, const cg::Color &,
                                                            QMouseEvent *) override {
        ++pickers;
        return nullptr;
    }
    void gradientPreviewShowColorPanel(GVGradientPreview *, const cg::Color &) override { ++panels; }
};

// Builds a model with the stops in the order listed. The tests index stops by that order, which is
// the order of adding and not of location.
GVGradientConfigPtr gradient(std::initializer_list<std::pair<double, cg::Color>> stops) {
    auto config = GVGradientConfig::gradientConfig();
    for (const auto &[location, color] : stops)
        config->addColor(color, location);
    return config;
}

const cg::Color red = cg::Color::rgb(1, 0, 0, 1), green = cg::Color::rgb(0, 1, 0, 1),
                blue = cg::Color::rgb(0, 0, 1, 1);

// A view 228 wide: its strip is 200 wide from x 15, its handles' row at y 52.
struct GradientPreviewTest : ::testing::Test {
    GVGradientPreview view;
    RecordingOwner owner;
    static constexpr double kHandleY = 52;

    // The preference lives in shared defaults, so it is set back before each test here; left at
    // true, plain clicks would go to the panel and the picker counts would fail.
    void SetUp() override {
        ns::UserDefaults::standardUserDefaults().setBool(false, QStringLiteral("useSystemColorPicker"));
        view.resize(228, GVGradientPreview::kPreferredHeight);
        view.setGradientPreviewDelegate(&owner);
        view.show();
    }
    // Gives the x of a handle's centre, in the middle of a pixel: 0 gives 15.5 and 0.5 gives
    // 115.5. The handle at location 1 sits one further in, at 214.5 instead of 215.5.
    double handleX(double location) const {
        return std::floor(200 * location) + 15.5 - (location == 1 ? 1 : 0);
    }

    // Delivers the event synchronously, so a test can check the model right after the call, even
    // in the middle of a drag.
    void send(QEvent::Type type, QPointF at, Qt::KeyboardModifiers modifiers = {},
              Qt::MouseButtons buttons = Qt::LeftButton) {
        // A release reports no held buttons, because Qt gives the state after the event; presses
        // and moves report the left button as held.
        QMouseEvent event(type, at, view.mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::MouseButtons() : buttons, modifiers);
        QApplication::sendEvent(&view, &event);
    }
    void press(QPointF at, Qt::KeyboardModifiers modifiers = {}) {
        send(QEvent::MouseButtonPress, at, modifiers);
    }
    void move(QPointF at) { send(QEvent::MouseMove, at); }
    void release(QPointF at, Qt::KeyboardModifiers modifiers = {}) {
        send(QEvent::MouseButtonRelease, at, modifiers);
    }
    // Reads the view's current model. A stop added later comes last whatever its location, so
    // back() is the newest one.
    std::vector<double> locations() const { return view.gradientConfig()->locations(); }
};

} // namespace

// Runs the same downward drag on two stops and then on three. The stop is removed during the move,
// before the release, and can still be brought back while the button is down.
TEST_F(GradientPreviewTest, AHandleDraggedFarBelowIsDeletedOnlyFromThreeStopsOn) {
    view.setGradientConfig(gradient({{0, red}, {1, blue}}));
    press({handleX(1), kHandleY});
    move({handleX(1), 300});
    release({handleX(1), 300});
    EXPECT_EQ(locations().size(), 2u) << "two stops: the handle cannot be dragged off";

    view.setGradientConfig(gradient({{0, red}, {0.5, green}, {1, blue}}));
    press({handleX(0.5), kHandleY});
    move({handleX(0.5), 300});
    EXPECT_EQ(locations().size(), 2u) << "three stops: dragged off, the stop is gone";
    // Back over the view: the stop returns with its colour at the pointer (150 of the strip's 200).
    move({165.5, kHandleY});
    ASSERT_EQ(locations().size(), 3u);
    // (165.5 - 15.5) / 200 = 0.75. The stop was in the middle of the list before, but comes back
    // at its end, hence back() here and for the colour.
    EXPECT_NEAR(locations().back(), 0.75, 1e-9);
    EXPECT_TRUE(view.gradientConfig()->colors().back() == green);
    move({handleX(0.5), 300});
    release({handleX(0.5), 300});
    EXPECT_EQ(locations().size(), 2u) << "released off the view, the stop stays deleted";
    // With the focused stop gone the focus falls back to the first one, and the view no longer
    // takes colours for it.
    EXPECT_EQ(view.focusedGradientIndex(), 0);
    EXPECT_FALSE(view.focusOnTakingColor());
    EXPECT_EQ(owner.changes.back()->locations().size(), 2u);
}

// Alt at the press leaves the grabbed stop where it is and drags a duplicate, which is appended as
// index 2.
TEST_F(GradientPreviewTest, AltDragMovesACopyThatCannotBeDraggedOffFromTwoStops) {
    view.setGradientConfig(gradient({{0, red}, {1, blue}}));
    press({handleX(0), kHandleY}, Qt::AltModifier);
    move({handleX(0) + 50, kHandleY});
    EXPECT_EQ(locations().size(), 3u);
    EXPECT_DOUBLE_EQ(locations()[0], 0) << "the original stays";
    // The copy moved 50 of the strip's 200 points, which makes 0.25; the tolerance leaves room for
    // half a point of rounding.
    EXPECT_NEAR(locations()[2], 0.25, 0.01) << "the copy follows the pointer";
    // The count before the copy (two) decides: the copy cannot be dragged off.
    move({handleX(0) + 50, 300});
    release({handleX(0) + 50, 300});
    EXPECT_EQ(locations().size(), 3u);
    // Index 2 is the copy, so it is still there after the drag below the view and has kept the
    // colour of the stop it was made from.
    EXPECT_TRUE(view.gradientConfig()->colors()[2] == red);
}

// Takes the stop at 0.2 past each end. By the strip's geometry x -5 would give about -0.10 and x
// 240 about 1.12, so both the bubble and the model have to show the clamped value.
TEST_F(GradientPreviewTest, AStopDraggedPastEitherEndIsStoredAtThatEnd) {
    struct Case {
        double toX;
        double stored;
        const char *bubble;
    };
    for (const Case &c : {Case{-5, 0, "0.00%"}, Case{240, 1, "100.00%"}}) {
        view.setGradientConfig(gradient({{0.2, red}, {0.8, blue}}));
        press({handleX(0.2), kHandleY});
        move({c.toX, kHandleY});
        // Checked before the release, since the bubble has text only while the drag lasts.
        EXPECT_EQ(view.bubbleText(), QString::fromLatin1(c.bubble));
        release({c.toX, kHandleY});
        // Index 0 holds even when the stop has passed the other one at 0.8, because moving does
        // not reorder the stops.
        EXPECT_DOUBLE_EQ(locations()[0], c.stored);
        EXPECT_TRUE(view.bubbleText().isEmpty()) << "the bubble goes at the release";
    }
}

// Follows one view through a series of clicks. The counts in the owner add up from step to step
// unless they are set back, and the last focused stop matters for the final colour change.
TEST_F(GradientPreviewTest, AClickOpensThePickerCtrlClickThePanelAndADoubleClickNothingMore) {
    view.setGradientConfig(gradient({{0, red}, {1, blue}}));
    press({handleX(1), kHandleY});
    release({handleX(1), kHandleY});
    EXPECT_EQ(owner.pickers, 1);
    EXPECT_EQ(owner.panels, 0);
    EXPECT_TRUE(view.focusOnTakingColor());
    EXPECT_EQ(view.focusedGradientIndex(), 1);
    // The click moved the focus and opened the picker, yet sent no model: changes are reported for
    // edits alone.
    EXPECT_TRUE(owner.changes.empty()) << "a click changes nothing";

    press({handleX(1), kHandleY}, Qt::ControlModifier);
    release({handleX(1), kHandleY}, Qt::ControlModifier);
    EXPECT_EQ(owner.panels, 1);

    // The second press of a double click opens nothing more.
    owner.pickers = 0;
    press({handleX(0), kHandleY});
    release({handleX(0), kHandleY});
    // Qt sends this event in place of the second press, so a real double click is press, release,
    // double click, release. The one picker counted below comes from the first pair.
    send(QEvent::MouseButtonDblClick, {handleX(0), kHandleY});
    release({handleX(0), kHandleY});
    EXPECT_EQ(owner.pickers, 1);

    // With the preference every click opens the shared panel.
    ns::UserDefaults::standardUserDefaults().setBool(true, QStringLiteral("useSystemColorPicker"));
    owner.pickers = owner.panels = 0;
    press({handleX(0), kHandleY});
    release({handleX(0), kHandleY});
    press({handleX(0), kHandleY}, Qt::ControlModifier);
    release({handleX(0), kHandleY}, Qt::ControlModifier);
    // One panel for the plain click and one for the Ctrl click. The view existed before the
    // preference was changed, so the setting is read at the time of the click.
    EXPECT_EQ(owner.panels, 2);
    EXPECT_EQ(owner.pickers, 0);
    ns::UserDefaults::standardUserDefaults().setBool(false, QStringLiteral("useSystemColorPicker"));

    // The picked colour goes to the focused stop.
    view.changeColor(green);
    // The last clicks were on the handle at 0, so stop 0 has the focus and takes the green.
    EXPECT_TRUE(view.gradientConfig()->colors()[0] == green);
}

// The press at y 44 lies above the handles' row at 52 and far from both handles. Neither stop is
// blue at the start, so a blue one can only come from the owner's fill colour.
TEST_F(GradientPreviewTest, APressUnderTheStripAddsAStopInTheFillColourAtThePointer) {
    view.setGradientConfig(gradient({{0, red}, {1, green}}));
    press({115, 44});
    release({115, 44});
    ASSERT_EQ(locations().size(), 3u);
    // (115 - 15) / 200 = 0.5, and the new stop is appended behind the two given ones.
    EXPECT_NEAR(locations()[2], 0.5, 1e-9);
    EXPECT_TRUE(view.gradientConfig()->colors()[2] == blue);
    EXPECT_EQ(owner.pickers, 0) << "adding is not a click on a handle";
}

TEST_F(GradientPreviewTest, DroppedColoursAddStopsClampedToTheStripAndWinOverAGradient) {
    view.setGradientConfig(gradient({{0, red}, {1, blue}}));
    // Hands the drop straight to event(), with no drag enter before it. The cast is needed because
    // event() is public in QObject but protected in QWidget. The result tells whether the view
    // took the data, which stays owned by the caller.
    auto drop = [&](QMimeData *data, QPointF at) {
        QDropEvent event(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        static_cast<QObject &>(view).event(&event);
        return event.isAccepted();
    };
    // Colour and gradient together: the colour is taken.
    std::unique_ptr<QMimeData> both(GVMimeDataWithColor(green));
    gradient({{0, blue}, {0.5, blue}, {1, blue}})->writeToPasteboard(*both);
    EXPECT_TRUE(drop(both.get(), {115, 20}));
    ASSERT_EQ(locations().size(), 3u);
    // The count alone proves nothing, as the dropped gradient has three stops too. Its third stop
    // is at 1, so 0.5 shows that the colour was added instead.
    EXPECT_NEAR(locations()[2], 0.5, 1e-9);
    // Beyond either end of the strip the stop lands on that end.
    std::unique_ptr<QMimeData> left(GVMimeDataWithColor(green));
    EXPECT_TRUE(drop(left.get(), {3, 20}));
    // x 3 lies 12 points before the strip and would give -0.06; x 225 below would give 1.05.
    EXPECT_DOUBLE_EQ(locations().back(), 0);
    std::unique_ptr<QMimeData> right(GVMimeDataWithColor(green));
    EXPECT_TRUE(drop(right.get(), {225, 20}));
    EXPECT_DOUBLE_EQ(locations().back(), 1);
    // A gradient alone replaces the model; text is refused.
    std::unique_ptr<QMimeData> alone(new QMimeData);
    gradient({{0, green}, {1, green}})->writeToPasteboard(*alone);
    EXPECT_TRUE(drop(alone.get(), {115, 20}));
    // The model had grown to five stops by now, so two means that it was replaced and not added
    // to.
    EXPECT_EQ(locations().size(), 2u);
    std::unique_ptr<QMimeData> text(new QMimeData);
    text->setText(QStringLiteral("not a gradient"));
    // Taken before the refused drop, to show that a refusal sends the owner no change.
    const size_t before = owner.changes.size();
    EXPECT_FALSE(drop(text.get(), {115, 20}));
    EXPECT_EQ(owner.changes.size(), before);
}

// The view writes the gradient's end points into the model it is given, so the test reads them
// from its own pointer. It then checks that drawing and setting the same model again leave that
// model alone.
TEST_F(GradientPreviewTest, TheForcedRadialDisplayLeavesTheStoredTypeAndTheSameModelKeepsItsPoints) {
    auto config = gradient({{0, red}, {1, blue}});
    view.setGradientConfig(config);
    EXPECT_EQ(config->startPoint(), QPointF(1, 0));
    EXPECT_EQ(config->endPoint(), QPointF(198, 0));
    const QImage linear = view.grab().toImage();
    view.setForcedGradientType(1);
    const QImage radial = view.grab().toImage();
    EXPECT_EQ(config->gradientType(), 0) << "drawing leaves the stored type";
    // The radial swatch: the strip's middle is red, its left end blue-ish, unlike the linear ramp.
    const QColor middle = radial.pixelColor(QPoint(115, 15));
    // Halfway along a linear ramp from red to blue the red part is about half of 255, so more than
    // 200 is reached only if the radial form was drawn.
    EXPECT_GT(middle.red(), 200);
    EXPECT_NE(linear.pixelColor(QPoint(115, 15)), radial.pixelColor(QPoint(115, 15)));
    // The same model again changes nothing.
    config->setStartPoint(QPointF(7, 3));
    view.setGradientConfig(config);
    // If the view had set the points up again, this would read (1, 0).
    EXPECT_EQ(config->startPoint(), QPointF(7, 3));
}

// Takes a gradient the whole way: dragged out of the strip, carried as mime data, dropped on the
// grid, written to the file and read back with its three stops.
TEST_F(GradientPreviewTest, TheStripDraggedOntoThePresetGridAddsTheGradientThere) {
    QTemporaryDir folder;
    GVGradientPresetGridView grid;
    grid.setGradientConfigsPath(folder.filePath(QStringLiteral("Gradients.plist")));
    grid.resize(320, 200);
    view.setGradientConfig(gradient({{0, red}, {0.3, green}, {1, blue}}));
    std::unique_ptr<QMimeData> dragged;
    // Receives the drag in place of a system one. The formats are copied into a QMimeData of the
    // test's own, because the drop below needs them after this call has returned.
    GVGradientPreview::setDragStarter([&](QMimeData *data, const QImage &image) {
        EXPECT_EQ(image.deviceIndependentSize(), QSizeF(32, 32));
        dragged.reset(new QMimeData);
        for (const QString &format : data->formats())
            dragged->setData(format, data->data(format));
    });
    // Starts inside the strip and moves 30 points sideways, which the view takes as dragging the
    // whole gradient.
    press({100, 20});
    move({130, 20});
    release({130, 20});
    // The starter is static and captures locals by reference, so it is cleared before the ASSERT
    // below, which could leave the test early.
    GVGradientPreview::setDragStarter({});
    ASSERT_TRUE(dragged);
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, dragged.get(), Qt::LeftButton, Qt::NoModifier);
    static_cast<QObject &>(grid).event(&drop);
    EXPECT_TRUE(drop.isAccepted());
    ASSERT_EQ(grid.configs().size(), 1);
    // The drop has to reach the file as well as the grid's own list.
    EXPECT_EQ(GVGradientConfig::presetDictionaries(grid.gradientConfigsPath()).size(), 1);
    auto stored = GVGradientConfig::gradientConfigWithDictionary(grid.configs().first().toMap(), nullptr);
    EXPECT_EQ(stored->locations().size(), 3u);
}

// ---- The preset grid ----

namespace {

// Stands in for the palette: supplies the gradient that the add action stores, and records the
// presets chosen by clicks.
struct ChoosingPalette : GVGradientPresetGridDelegate {
    GVGradientConfigPtr current;
    std::vector<GVGradientConfigPtr> chosen;
    GVGradientConfigPtr gradientPresetGridCurrentGradient() const override { return current; }
    void gradientPresetGridDidChooseGradient(const GVGradientConfigPtr &config, bool) override {
        chosen.push_back(config);
    }
};

struct PresetGridTest : ::testing::Test {
    QTemporaryDir folder;
    ChoosingPalette palette;
    QString path() const { return folder.filePath(QStringLiteral("Gradients.plist")); }
    // A two-stop gradient from the colour to white, as a dictionary. The same colour gives equal
    // dictionaries, which the test with two equal presets relies on.
    QVariantMap preset(const cg::Color &color) const {
        return gradient({{0, color}, {1, cg::Color::gray(1, 1)}})
            ->propertyListRepresentationIncludeColorSpace(true);
    }
    // Writes count presets whose first grey is i / count, so no two are equal. It returns void
    // because ASSERT_TRUE requires it; a failure leaves this helper but not the test that called
    // it.
    void writePresets(int count) {
        QVariantList list;
        for (int i = 0; i < count; ++i)
            list.append(preset(cg::Color::gray(i / double(count), 1)));
        ASSERT_TRUE(GVGradientConfig::writePresetDictionaries(list, path()));
    }
};

} // namespace

// With cells of 35, nine columns take 315 of the 320 points and a tenth would not fit. 33 presets
// then fill three rows of nine and leave six for the fourth.
TEST_F(PresetGridTest, ThirtyThreePresetsIn320PointsMakeNineColumnsAndFourRows) {
    writePresets(33);
    GVGradientPresetGridView grid;
    grid.resize(320, 400);
    grid.setGradientConfigsPath(path());
    EXPECT_EQ(grid.numberOfColumns(), 9);
    EXPECT_EQ(grid.numberOfRows(), 4);
    int lastRow = 0;
    for (int i = 0; i < int(grid.configs().size()); ++i)
        if (grid.frameForSwatchAtIndex(i).y() == 3 * GVGradientPresetGridView::kCell) ++lastRow;
    EXPECT_EQ(lastRow, 6);

    // In its scroll area the grid is as tall as its rows, or the area's height less 2.
    QScrollArea area;
    area.resize(340, 100);
    // The scroll area takes ownership in setWidget, hence the plain new. No width is set here, so
    // the check below asks the grid for its rows and does not assume four.
    auto *inArea = new GVGradientPresetGridView;
    inArea->setGradientConfigsPath(path());
    area.setWidget(inArea);
    area.show();
    // Loaded again once the area is shown, so that the height is worked out from the viewport as
    // it now is.
    inArea->loadSwatches();
    EXPECT_EQ(inArea->height(), std::max(inArea->numberOfRows() * GVGradientPresetGridView::kCell,
                                         area.viewport()->height() - 2));
}

// Index is row * 9 + column in cells of 35: (40, 40) is row 1, column 1, so 10, and (10, 115) is
// row 3, column 0, so 27. x 317 is right of the columns' end at 315. Row 3, column 6 would be 33,
// one past the last preset.
TEST_F(PresetGridTest, AClickChoosesThePresetUnderItAndNothingRightOfTheLastColumn) {
    writePresets(33);
    GVGradientPresetGridView grid;
    grid.resize(320, 400);
    grid.setGradientConfigsPath(path());
    grid.setPaletteViewController(&palette);
    QTest::mouseClick(&grid, Qt::LeftButton, {}, QPoint(317, 10));
    EXPECT_TRUE(palette.chosen.empty());
    EXPECT_EQ(grid.indexOfGradientUnderPoint({317, 10}), -1);
    QTest::mouseClick(&grid, Qt::LeftButton, {}, QPoint(40, 40));
    ASSERT_EQ(palette.chosen.size(), 1u);
    EXPECT_EQ(grid.indexOfGradientUnderPoint({40, 40}), 10);
    EXPECT_EQ(grid.indexOfGradientUnderPoint({10, 3 * 35 + 10 + 0.0}), 27);
    EXPECT_EQ(grid.indexOfGradientUnderPoint({6 * 35 + 1, 3 * 35 + 1}), -1) << "past the last preset";
}

TEST_F(PresetGridTest, DeletingOneOfTwoEqualPresetsLeavesTheOther) {
    QVariantList list{preset(red), preset(red), preset(blue)};
    ASSERT_TRUE(GVGradientConfig::writePresetDictionaries(list, path()));
    GVGradientPresetGridView grid;
    grid.resize(320, 200);
    grid.setGradientConfigsPath(path());
    // Building the menu is what picks the preset to delete, here index 1, the second red one. The
    // delete action takes no argument, so this call has to come first.
    grid.menuForPoint({40, 10});
    ASSERT_TRUE(grid.deleteGradientItem()->isEnabled());
    grid.deleteGradientAction();
    EXPECT_EQ(grid.configs().size(), 2);
    const QVariantList stored = GVGradientConfig::presetDictionaries(path());
    ASSERT_EQ(stored.size(), 2);
    // One red is left in the file, so the deletion goes by position and not by equal content.
    EXPECT_EQ(stored[0], preset(red));
    EXPECT_EQ(stored[1], preset(blue));
    // Over empty space the delete item is disabled.
    grid.menuForPoint({200, 150});
    EXPECT_FALSE(grid.deleteGradientItem()->isEnabled());
}

TEST_F(PresetGridTest, AnUnwritableFileShowsAnAlertAndTheFilesListAgain) {
    // A folder where the file should be: the file cannot be replaced, whoever runs the test.
    ASSERT_TRUE(QDir().mkpath(path() + QStringLiteral("/blocked")));
    QStringList alerts;
    // Answers the alert in code, so the test does not wait for a user. The former responder is put
    // back before the checks, as this one refers to the local list.
    auto previous = KLAlert::setAutomaticResponder([&](const KLAlert::Request &request) {
        alerts << request.messageText;
        return KLAlert::Response{};
    });
    GVGradientPresetGridView grid;
    grid.resize(320, 200);
    grid.setGradientConfigsPath(path());
    // The add action asks the palette for its current gradient, so this must be set before the
    // action runs.
    palette.current = gradient({{0, red}, {1, blue}});
    grid.setPaletteViewController(&palette);
    grid.addCurrentGradientAction();
    KLAlert::setAutomaticResponder(previous);
    EXPECT_EQ(alerts.size(), 1);
    // The gradient that could not be written must not stay in the grid's list either.
    EXPECT_TRUE(grid.configs().isEmpty()) << "the grid shows what the file holds";
}

// Checks the file and not just the event, since a refused drop must leave the two stored presets
// as they were.
TEST_F(PresetGridTest, ADropOfTextFailsAndAddsNothing) {
    writePresets(2);
    GVGradientPresetGridView grid;
    grid.resize(320, 200);
    grid.setGradientConfigsPath(path());
    QMimeData text;
    text.setText(QStringLiteral("no gradient here"));
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    static_cast<QObject &>(grid).event(&drop);
    EXPECT_FALSE(drop.isAccepted());
    EXPECT_EQ(GVGradientConfig::presetDictionaries(path()).size(), 2);
    // A gradient without stops is not stored either.
    EXPECT_FALSE(grid.addGradientDictionary(
        GVGradientConfig::gradientConfig()->propertyListRepresentationIncludeColorSpace(true)));
    EXPECT_EQ(GVGradientConfig::presetDictionaries(path()).size(), 2);
}
