/*
 * Drives the tool switcher by key presses and checks the tool tag, brush size, layer state or
 * canvas message that results. A PaletteFixture supplies document, layer, palette and fake canvas;
 * keys go in through its key helper or, where event times or Qt keys matter, through
 * selectToolWithEvent. Time comes from a TestClock that the tests advance by hand, because a key
 * repeated within half a second means something else than the same key after a pause. Callbacks
 * placed in the shared GVWindowServices replace the brush, the beep and the keyboard layout.
 */
#include "WindowTestSupport.h"

#include "ns/Event.h"
#include "window/GVToolPaletteButtonsView.h"
#include "window/GVToolTags.h"

#include <QApplication>
#include <QKeyEvent>
#include <gtest/gtest.h>

namespace {

// Bits for Modifiers::set, joined with | when two keys are held. They are apart from the Qt
// modifiers inside a QKeyEvent, so a test that sends a Qt event sets both.
constexpr quint32 Shift = 0x0200, Option = 0x0800, Control = 0x1000;

TEST(GVToolSwitcher, TextKeyStepsThroughTheTextToolsWithinHalfASecondAndStartsAgainAfterAPause) {
    PaletteFixture f;
    TestClock clock;
    std::vector<qint64> tags;
    for (int i = 0; i < 5; ++i) {
        f.key(u't');
        tags.push_back(f.tag());
        clock.advance(0.3);
    }
    // The fifth press wraps to 39 and not to 20, so the repeat cycle leaves the first tool out.
    // The loop leaves the clock 0.3 past the last press; 0.5 more makes a pause of 0.8 seconds,
    // and the next t gives 20.
    EXPECT_EQ(tags, (std::vector<qint64>{20, 39, 42, 47, 39}));
    clock.advance(0.5);
    f.key(u't');
    EXPECT_EQ(f.tag(), 20);
}

// A double press is judged by when the keys were pressed, not by when the program got to them: two
// presses a fifth of a second apart still step to the circle-text tool when the second is handled
// late on a busy machine, and two presses a second apart handled at once do not.
TEST(GVToolSwitcher, ARepeatedKeyIsTimedByItsKeyEventsWhenTheyHaveTimes) {
    PaletteFixture f;
    TestClock clock;
    auto press = [&](double eventTime) {
        const ns::Event event = ns::Event::keyEvent(ns::Event::KeyDown, QPointF(), 0, eventTime, nullptr,
                                                    QStringLiteral("t"), QStringLiteral("t"), false, 17);
        EXPECT_TRUE(f.switcher()->selectToolWithEvent(event, f.document.get(), true));
        return f.tag();
    };
    EXPECT_EQ(press(500.0), 20);
    clock.advance(0.9); // handled late
    EXPECT_EQ(press(500.2), 39) << "a quick double press handled late";
    clock.advance(0.1);
    // The events are 501.4 - 500.2 = 1.2 seconds apart while the clock moved only 0.1, so the
    // event gap decides and the sequence starts again at 20.
    EXPECT_EQ(press(501.4), 20) << "presses a second apart handled at once";
    // A character without an event falls back to the moments the keys were handled.
    clock.advance(0.2);
    EXPECT_TRUE(f.key(u't'));
    EXPECT_EQ(f.tag(), 39);
}

// Keys pressed with Shift reach the rows of their capital letters: Shift-I is the measurement ruler,
// Shift-S the clone stamp, Shift-G the flood fill, while the plain letters keep their own rows (i picks
// a colour and leaves the tool, s steps the selection tools, g the gradient).
TEST(GVToolSwitcher, ShiftedLettersFromTheKeyboardSelectTheToolsOfTheirCapitals) {
    PaletteFixture f;
    Modifiers modifiers;
    QWidget window;
    using namespace GVToolTag;
    const struct {
        Qt::Key key;
        bool shift;
        qint64 expected;
    } cases[] = {
        {Qt::Key_I, true, MeasurementRuler},   {Qt::Key_I, false, Move},     {Qt::Key_S, true, Clone},
        {Qt::Key_S, false, RectangularSelect}, {Qt::Key_G, true, FloodFill}, {Qt::Key_G, false, Gradient}};
    for (const auto &c : cases) {
        TestClock clock; // a fresh time: no key repeats between cases
        // Starting from Move makes the plain i case meaningful: it expects Move because that key
        // must leave the tool as it was.
        f.palette->setSelectedToolTag(Move);
        modifiers.set(c.shift ? Shift : 0);
        // Qt numbers the letter keys in alphabetical order, so the offset from Key_A gives the
        // letter: Key_I is 8 after Key_A, and 'a' + 8 is 'i'.
        const QString letter = QString(QChar(char16_t('a' + (c.key - Qt::Key_A))));
        QKeyEvent press(QEvent::KeyPress, c.key, c.shift ? Qt::ShiftModifier : Qt::NoModifier,
                        c.shift ? letter.toUpper() : letter);
        f.switcher()->selectToolWithEvent(ns::Event::fromQt(&press, &window), f.document.get(), true);
        EXPECT_EQ(f.tag(), c.expected) << (c.shift ? "Shift-" : "") << letter.toStdString();
        modifiers.set(0);
    }
}

TEST(GVToolSwitcher, SelectionKeysStepThroughTheSelectionTools) {
    PaletteFixture f;
    Modifiers modifiers;
    // Repeated s walks 13, 24, 21, 10. Shift-M has its own steps, 19 to 10 and 10 to 21, and from
    // 16, which is Move, s begins at 10. Each case sets its start tag, so no row depends on the
    // one before.
    struct Case {
        qint64 from;
        char16_t key;
        quint32 modifiers;
        qint64 expected;
    } cases[] = {{13, u's', 0, 24},     {24, u's', 0, 21}, {21, u's', 0, 10}, {10, u'M', Shift, 21},
                 {19, u'M', Shift, 10}, {22, u'm', 0, 10}, {16, u's', 0, 10}};
    for (const Case &c : cases) {
        TestClock clock; // a fresh time: no key repeats between cases
        f.palette->setSelectedToolTag(c.from);
        modifiers.set(c.modifiers);
        EXPECT_TRUE(f.key(c.key));
        EXPECT_EQ(f.tag(), c.expected) << "from " << c.from << " key " << char(c.key);
        modifiers.set(0);
    }
}

TEST(GVToolSwitcher, CropThenSelectionKeyStartsASquareCropAndKeepsTheCropTool) {
    PaletteFixture f;
    TestClock clock;
    QSizeF ratio;
    GVWindowServices::shared().beginCropWithAspectRatio = [&](QSizeF r, GVDocument *) { ratio = r; };
    f.key(u'c');
    EXPECT_EQ(f.tag(), 23);
    clock.advance(0.2);
    // The s comes 0.2 seconds after the c, so it completes a crop shortcut instead of picking a
    // selection tool: the callback gets the ratio 1 by 1 and the tag stays 23.
    EXPECT_TRUE(f.key(u's'));
    EXPECT_EQ(ratio, QSizeF(1, 1));
    EXPECT_EQ(f.tag(), 23);
}

TEST(GVToolSwitcher, RepeatedMoveKeyLoadsTheMoveOptionArea) {
    PaletteFixture f;
    TestClock clock;
    f.palette->setSelectedToolTag(10);
    EXPECT_EQ(f.palette->selectedToolTitle(), "Select");
    // The first v changes only the tool, from 10 to 16, and leaves the option area titled Select.
    // The second, 0.1 seconds later, loads the Move area. The palette view may still be changing
    // when key returns, so the test waits for it.
    f.key(u'v', false);
    EXPECT_EQ(f.tag(), 16);
    EXPECT_EQ(f.palette->selectedToolTitle(), "Select");
    clock.advance(0.1);
    f.key(u'v', false);
    EXPECT_EQ(f.palette->selectedToolTitle(), "Move");
    EXPECT_TRUE(spinUntil([&] { return f.palette->currentPaletteView() == f.palette->zilchView(); }));
}

TEST(GVToolSwitcher, RepeatedZoomKeyTogglesScrubbyZoom) {
    PaletteFixture f;
    TestClock clock;
    auto &defaults = ns::UserDefaults::standardUserDefaults();
    const bool before = defaults.boolForKey("scrubbyZoom");
    f.key(u'z');
    clock.advance(0.2);
    f.key(u'z');
    EXPECT_EQ(f.tag(), 11);
    EXPECT_EQ(defaults.boolForKey("scrubbyZoom"), !before);
    defaults.removeObjectForKey("scrubbyZoom");
}

TEST(GVToolSwitcher, EraserKeyWithTheEraserSelectedGivesInstantAlpha) {
    PaletteFixture f;
    KLEventAdditions::installCurrentEventTracker();
    QWidget target;
    QKeyEvent press(QEvent::KeyPress, Qt::Key_E, Qt::NoModifier, QStringLiteral("e"));
    QApplication::sendEvent(&target, &press);
    f.palette->setSelectedToolTag(15);
    f.key(u'e');
    EXPECT_EQ(f.tag(), 32);
    f.palette->setSelectedToolTag(26);
    f.key(u'e');
    EXPECT_EQ(f.tag(), 15);
}

TEST(GVToolSwitcher, BracketsStepTheBrushSizeAndStopAtTheLargestSize) {
    PaletteFixture f;
    Modifiers modifiers;
    FakeBrush brush;
    GVWindowServices::shared().sharedBrush = [&] { return &brush; };
    int beeps = 0;
    GVWindowServices::shared().beep = [&] { ++beeps; };
    f.palette->setSelectedToolTag(26);
    // Plain brackets go to the next whole size, so 4.5 gives 4 or 5, and by 0.1 at small sizes, so
    // 1 gives 0.9. Control moves by a tenth, Shift by about ten to a whole size: 4.5 gives 14 and
    // 10.5 gives 1. A step that would reach zero or less, such as 10 with Shift, changes nothing
    // and beeps, while the upper end holds at 1440 silently.
    struct Case {
        double size;
        char16_t key;
        quint32 modifiers;
        double expected;
        bool beeps;
    } cases[] = {
        {4.5, u'[', 0, 4, false},         {1.05, u'[', 0, 1, false},        {1, u'[', 0, 0.9, false},
        {0.05, u'[', 0, 0.05, true},      {10, u'[', Shift, 10, true},      {10.5, u'[', Shift, 1, false},
        {0.95, u']', 0, 1.05, false},     {4.5, u']', 0, 5, false},         {4.5, u']', Shift, 14, false},
        {4.5, u']', Control, 4.6, false}, {1440, u']', Shift, 1440, false}, {1439.5, u']', 0, 1440, false},
    };
    for (const Case &c : cases) {
        brush.size = c.size;
        beeps = 0;
        modifiers.set(c.modifiers);
        EXPECT_TRUE(f.key(c.key));
        EXPECT_NEAR(brush.size, c.expected, 1e-9) << c.size << " " << char(c.key) << " " << c.modifiers;
        EXPECT_EQ(beeps > 0, c.beeps) << c.size << " " << char(c.key);
    }
}

TEST(GVToolSwitcher, PencilAtSizeOneKeepsOneAndStillTellsTheBrushes) {
    PaletteFixture f;
    ScopedPreference size("pixelBrushSize", 1.0);
    int posts = 0;
    ns::ScopedObserver observer(
        ns::NotificationCenter::defaultCenter(),
        ns::NotificationCenter::defaultCenter().addObserverForName(
            GVBrushAttributeDidChangeNotification, nullptr, [&](const ns::Notification &) { ++posts; }));
    // Tool 17 keeps its size in the pixelBrushSize preference, not in the shared brush. At 1 the
    // key leaves the value alone, yet the notification must still be posted once.
    f.palette->setSelectedToolTag(17);
    f.key(u'[');
    EXPECT_EQ(ns::UserDefaults::standardUserDefaults().doubleForKey("pixelBrushSize"), 1.0);
    EXPECT_EQ(posts, 1);
}

TEST(GVToolSwitcher, OptionBracketsChangeTheLayerExceptOnLayoutsWhereOptionTypesThem) {
    PaletteFixture f;
    Modifiers modifiers;
    FakeBrush brush;
    GVWindowServices::shared().sharedBrush = [&] { return &brush; };
    auto second = GVBitmapLayer::layerWithSize(QSizeF(200, 100), f.document);
    f.document->baseGroup()->addLayer(second);
    f.document->selectLayer(second);
    f.palette->setSelectedToolTag(26);
    modifiers.set(Option);
    GVWindowServices::shared().keyboardLayoutHasOptionProblems = [] { return false; };
    f.key(u'[');
    EXPECT_EQ(f.palette->selectedLayer(), f.layer);
    EXPECT_EQ(brush.size, 10);
    GVWindowServices::shared().keyboardLayoutHasOptionProblems = [] { return true; };
    // On a layout that needs Option to type a bracket, the same press is an ordinary [ and takes
    // the brush from 10 to 9. The selected layer is already f.layer, so it has to stay there.
    f.key(u'[');
    EXPECT_EQ(brush.size, 9);
    EXPECT_EQ(f.palette->selectedLayer(), f.layer);
}

TEST(GVToolSwitcher, OptionShiftLetterSetsTheBlendModeOfTheSelectedLayersWithoutRecordingTheKey) {
    PaletteFixture f;
    Modifiers modifiers;
    TestClock clock;
    f.layer->setCompositingMode(1);
    f.key(u'c');
    modifiers.set(Option | Shift);
    EXPECT_TRUE(f.key(u'N'));
    EXPECT_EQ(f.layer->compositingMode(), 0);
    // Still c: a blend mode shortcut must not take the place of the last tool key, which the next
    // key may be combined with.
    EXPECT_EQ(f.switcher()->lastPressedShortcutKey(), u'c');
    EXPECT_TRUE(f.key(u'M'));
    EXPECT_EQ(f.layer->compositingMode(), 1);
}

TEST(GVToolSwitcher, BlendModeSteppingReachesTheFirstModeAndWrapsOverSeparatorsBothWays) {
    PaletteFixture f;
    ns::PopUpButton *popUp = f.palette->compositingModePopUpButton();
    const int count = popUp->numberOfItems();
    // The checks below rely on a separator at index 1: from 2 a step back has to land on 0, and
    // from 0 a step forward on 2.
    ASSERT_TRUE(popUp->itemAtIndex(1)->isSeparatorItem());
    popUp->selectItemAtIndex(2);
    f.switcher()->cycleBendModeWithDirection(-1);
    EXPECT_EQ(popUp->indexOfSelectedItem(), 0);
    EXPECT_EQ(f.layer->compositingMode(), 0);
    f.switcher()->cycleBendModeWithDirection(-1);
    EXPECT_EQ(popUp->indexOfSelectedItem(), count - 1);
    f.switcher()->cycleBendModeWithDirection(1);
    EXPECT_EQ(popUp->indexOfSelectedItem(), 0);
    f.switcher()->cycleBendModeWithDirection(1);
    EXPECT_EQ(popUp->indexOfSelectedItem(), 2);
    EXPECT_EQ(f.layer->compositingMode(), int(popUp->selectedItem()->tag()));
}

TEST(GVToolSwitcher, AnAccessoryThatMustFinishRefusesOtherToolsWithAMessage) {
    PaletteFixture f;
    FakeAccessory accessory;
    f.palette->setSelectedToolTag(23);
    f.canvas.accessoryObject = &accessory;
    f.canvas.messages.clear();
    EXPECT_FALSE(f.key(u'b'));
    EXPECT_EQ(f.tag(), 23);
    EXPECT_EQ(f.canvas.lastMessage(), "Please finish the Crop operation before switching tools");
    EXPECT_EQ(f.canvas.messages.back().second, 2);
    EXPECT_TRUE(f.switcher()->shouldChangeToTool(23, f.document.get()));
    accessory.mustFinish = false;
    EXPECT_TRUE(f.switcher()->shouldChangeToTool(26, f.document.get()));
}

TEST(GVToolSwitcher, ToolChangeShowsTheToolNameOnlyForANewToolWithATitle) {
    PaletteFixture f;
    f.palette->setSelectedToolTag(26);
    EXPECT_EQ(f.canvas.lastMessage(), f.palette->toolButtonsView()->buttonWithTag(26)->toolTip());
    f.canvas.messages.clear();
    f.palette->setSelectedToolTag(26);
    EXPECT_TRUE(f.canvas.messages.empty());
    for (qint64 tag : {3, 25, 40, 5, 6, 7, 8, 9}) {
        f.palette->setSelectedToolTag(tag);
        EXPECT_TRUE(f.canvas.messages.empty()) << tag;
    }
    // Tag 37 has no button in the table, yet its name is shown, so the message does not depend on
    // a button tooltip.
    f.palette->setSelectedToolTag(37);
    EXPECT_EQ(f.canvas.lastMessage(), "Blur Brush");
}

TEST(GVToolSwitcher, ToolTableHasOneButtonPerToolAndTheTagSetsAreIndependent) {
    PaletteFixture f;
    GVToolPaletteButtonsView *view = f.palette->toolButtonsView();
    EXPECT_EQ(view->buttons().size(), 26u);
    EXPECT_EQ(view->unpackedButtons().size(), 37u);
    // If two buttons shared a tag, the lookup would return the same one for both and one
    // comparison would fail.
    for (auto *button : view->unpackedButtons())
        EXPECT_EQ(view->buttonWithTag(button->toolTag), button);
    for (qint64 tag : {36, 37, 38, 43, 48})
        EXPECT_EQ(view->buttonWithTag(tag), nullptr);
    EXPECT_EQ(view->buttonWithTag(42)->title, "Path Text (TTT)");
    EXPECT_FALSE(GVToolTagIsVector(41) || GVToolTagIsBitmap(41) || GVToolTagIsSelecting(41));
    EXPECT_FALSE(GVToolTagIsBitmap(49) || GVToolTagIsBitmap(50));
    EXPECT_TRUE(GVToolTagIsBitmap(32) && !GVToolTagIsBrushing(32));
    // The t key steps to 47, but the text set does not contain it.
    EXPECT_FALSE(GVToolTagIsText(47));
    f.palette->setSelectedToolTag(46);
    EXPECT_EQ(f.palette->currentGraphicClass(), "GVPolygonShape");
    f.palette->setSelectedToolTag(26);
    EXPECT_TRUE(f.palette->currentGraphicClass().isEmpty());
}

TEST(GVToolSwitcher, AStoredStartTagBelowOneGivesMove) {
    resetWindowTestState();
    // Set before the fixture exists, since the palette picks its start tool while it is being
    // built. 0 is below 1, so Move, tag 16, is used.
    ScopedPreference stored("selectedToolTag", 0);
    PaletteFixture f;
    EXPECT_EQ(f.tag(), 16);
}

} // namespace
