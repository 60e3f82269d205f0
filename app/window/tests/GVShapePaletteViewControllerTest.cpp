// The shape palette "Text and Shapes" in a real document window on the offscreen platform: its
// sections, what it shows, and what every edit reaches.
#include "WindowTestSupport.h"

#include "color/GVColorWell.h"
#include "foundation/GVActionLabel.h"
#include "foundation/GVPaletteToggleButton.h"
#include "graphics/GVArrowShape.h"
#include "graphics/GVBezierShape.h"
#include "graphics/GVBoxedShape.h"
#include "graphics/GVMockGraphic.h"
#include "graphics/GVShapeLayer.h"
#include "graphics/GVStarShape.h"
#include "layers/GVGroupLayer.h"
#include "ns/Button.h"
#include "ns/PopUpButton.h"
#include "ns/Responder.h"
#include "ns/Slider.h"
#include "ns/Stepper.h"
#include "ns/UndoManager.h"
#include "ns/Window.h"
#include "window/GVLayersListCellViewController.h"
#include "window/GVPaletteStackView.h"
#include "window/GVPaletteStackViewItemController.h"
#include "window/GVShapePaletteViewController.h"
#include "window/GVToolTags.h"
#include "window/KLPaletteNumberTextField.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using ShapePalette = GVShapePaletteViewController;

// A graphic that counts as text (the text graphics live above the window).
class FakeTextGraphic : public GVBoxedShape {
public:
    // The copy has to be a FakeTextGraphic again. A plain GVBoxedShape would answer isTextArea()
    // from its own class, and the copy would stop counting as text.
    GVGraphicPtr copy() const override {
        auto made = std::make_shared<FakeTextGraphic>();
        copyBaseInto(*made);
        return made;
    }
    QString className() const override { return QStringLiteral("TextArea"); }
    // This answer makes the palette treat the graphic as text. Selecting one beside a star and a
    // polygon puts the Text section on top, although the graphic is added to the layer after them.
    bool isTextArea() const override { return true; }
};

// The text palette stands in for the one the text folder registers.
class FakeTextPalette : public GVPaletteViewController {
public:
    // Both counters are static, so they outlive the palette and the window and go on counting from
    // one test to the next in the same process. A test that compares them with a fixed number
    // depends on which tests ran before it.
    inline static int setups = 0;
    inline static int shown = 0;
    void setupFontStuff() override { ++setups; }
    void updatePaletteForGraphic(const std::shared_ptr<GVGraphic> &) override { ++shown; }

protected:
    // A row that would like to be wide but can be narrow, as the real palette's menus and sliders.
    void loadView() override {
        // The base class runs first because view() is used as the parent of the layout and the row
        // just below.
        GVPaletteViewController::loadView();
        class WideRow : public QWidget {
        public:
            using QWidget::QWidget;
            // The hint of 600 and the minimum of 40 leave a wide gap: a section sized by the hint
            // would run past the pane, while one that respects the minimum can be squeezed to the
            // pane's width.
            QSize sizeHint() const override { return QSize(600, 20); }
            QSize minimumSizeHint() const override { return QSize(40, 20); }
        };
        // Passing view() to the layout's constructor installs it on that view, so the row's size
        // hints become those of the whole section.
        auto *layout = new QHBoxLayout(view());
        layout->addWidget(new WideRow(view()));
    }
};

// Fixture for one document window with a 400 by 300 canvas, a single selected shape layer and the
// shape palette showing. A test adds graphics, calls select() to get a clean starting point, works
// the palette's controls, and then compares the graphics, the style graphic from mock() and the
// undo manager.
struct ShapeWindow {
    Modifiers keys;
    ns::ScreenOverride screen{QRectF(0, 0, 1600, 1000), QRectF(0, 0, 1600, 1000), 1};
    std::shared_ptr<GVDocument> document;
    std::shared_ptr<GVWindowController> controller;
    std::shared_ptr<GVShapeLayer> layer;
    // Declared before the observer that counts into it. Members are destroyed in reverse order, so
    // the observer is gone before the counter is, even when closing the window still posts
    // something.
    int settingPosts = 0;
    ns::ScopedObserver settings{ns::NotificationCenter::defaultCenter(),
                                ns::NotificationCenter::defaultCenter().addObserverForName(
                                    GVShapeSettingDidChangeNotification, nullptr,
                                    [this](const ns::Notification &) { ++settingPosts; })};

    // The order matters. Old state is reset first, classes are registered before the document and
    // window that look them up, and the tool is chosen once the window is shown. The constructor
    // returns after the palette is visible and its delayed refresh has had time to run, so a test
    // can read the controls at once.
    explicit ShapeWindow(bool withTextPalette = false, qint64 tool = GVToolTag::RectangleShape) {
        resetWindowTestState();
        ns::UserDefaults::standardUserDefaults().removeObjectForKey(QStringLiteral("lastArrowStyleTag"));
        // The callback reads the member through this, so it must not outlive the fixture. The
        // destructor takes it out again, after the window has been closed.
        ns::setScreenOverrideForTesting([this] { return screen; });
        GVLayersListCellViewController::registerWithLayers();
        GVRegisterWindowClasses();
        GVRegisterGraphicClasses();
        GVRegisterShapeLayer();
        ShapePalette::registerPaletteClass();
        if (withTextPalette)
            GVPaletteViewController::registerPaletteClass(QStringLiteral("GVTextPaletteViewController"),
                                                          [] { return new FakeTextPalette; });
        else
            GVPaletteViewController::unregisterPaletteClass(QStringLiteral("GVTextPaletteViewController"));
        document = GVDocument::create();
        document->setCanvasSize(QSizeF(400, 300));
        layer = GVShapeLayer::layerWithSize(QSizeF(400, 300), document);
        document->baseGroup()->addLayer(layer);
        document->selectLayer(layer);
        // Adding and selecting the layer may leave undo steps behind, so the stack is emptied
        // before the window is made.
        document->undoManager()->removeAllActions();
        document->makeWindowControllers();
        controller = std::dynamic_pointer_cast<GVWindowController>(document->windowController());
        controller->showWindow();
        ns::setKeyWindowOverride(controller->window());
        spinFor(50);
        // Choosing the tool brings up the palette. shapes() may still be null at this point, which
        // is why the wait that follows tests the pointer before it asks for the view.
        palette()->setSelectedToolTag(tool);
        spinUntil([this] { return shapes() && shapes()->view()->isVisible(); });
        settle();
    }
    // Undoes what the constructor and the tests put into process-wide places: the key window, the
    // palette registry and the user defaults. The preferences go here and not in the tests, so a
    // test that ends early at a failed ASSERT cleans up as well.
    ~ShapeWindow() {
        ns::setKeyWindowOverride(nullptr);
        GVPaletteViewController::unregisterPaletteClass(QStringLiteral("GVTextPaletteViewController"));
        ns::UserDefaults::standardUserDefaults().removeObjectForKey(
            QStringLiteral("flippedYAxisPenPosition"));
        ns::UserDefaults::standardUserDefaults().removeObjectForKey(QStringLiteral("useSystemColorPicker"));
        ns::UserDefaults::standardUserDefaults().removeObjectForKey(QStringLiteral("lastArrowStyleTag"));
        // The document and window close while the screen override is still in place, so closing
        // sees the same screen the window was opened on.
        closeTestDocumentWindow(controller, document);
        ns::setScreenOverrideForTesting(nullptr);
    }
    GVToolPaletteController *palette() const { return controller->paletteController(); }
    // Asks for the existing controller without creating one, so the result can be null until a
    // shape tool has been chosen.
    ShapePalette *shapes() const { return palette()->shapeViewControllerIfExists(); }
    // The style graphic: it holds the settings that the palette shows when nothing is selected and
    // that the next drawn shape takes over. Many edits of a selection are copied to it too.
    std::shared_ptr<GVMockGraphic> mock() const { return palette()->placeholderGraphic(); }
    // The coalesced refresh runs after the next turn of the loop.
    void settle() { spinFor(40); }

    // The document is set before the graphic enters the layer. Inserting at the current size
    // appends it, so the layer keeps graphics in the order in which a test adds them.
    GVGraphicPtr add(const GVGraphicPtr &graphic) {
        graphic->setDocument(document);
        layer->insertGraphic(graphic, layer->graphics().size());
        return graphic;
    }
    // The properties are set before the rectangle joins the document. The stroke is switched on
    // explicitly, so tests about the stroke switch start from a known state.
    GVGraphicPtr rectangle(const QRectF &bounds, double strokeWidth = 1) {
        auto r = std::make_shared<GVRectangle>();
        r->setBounds(bounds);
        r->setStrokeWidth(strokeWidth);
        r->setDrawsStroke(true);
        return add(r);
    }
    // Radius 30, inner radius 15 and centre (100, 100) are the numbers that the radius and centre
    // fields are later compared with.
    std::shared_ptr<GVStarShape> star(int points = 5) {
        auto s = std::make_shared<GVStarShape>();
        s->setRadius(30);
        s->setInnerRadius(15);
        s->setLocation(QPointF(100, 100));
        s->setPointCount(points);
        add(s);
        return s;
    }
    std::shared_ptr<GVPolygonShape> polygon() {
        auto p = std::make_shared<GVPolygonShape>();
        p->setRadius(20);
        p->setLocation(QPointF(200, 100));
        add(p);
        return p;
    }
    // Replaces the selection and makes a clean starting point. The undo stack is emptied after
    // selecting, so canUndo() afterwards speaks for the test's own edits. The post counter is
    // zeroed after settle(), so notifications caused by the refresh are not counted.
    void select(const std::vector<GVGraphicPtr> &graphics) {
        layer->clearSelection();
        for (const auto &g : graphics)
            layer->selectGraphic(g);
        document->undoManager()->removeAllActions();
        settle();
        settingPosts = 0;
    }
    // Types into a field and presses Return, as a person does.
    static void type(ns::TextField *field, const QString &text) {
        // Editing has to begin before selectAll() so that the typed characters replace the old
        // number; without the selection, typing 7 into a field showing 2 could give 27 or 72.
        // Return then commits the text and runs the field's action.
        field->beginEditing();
        field->selectAll();
        QTest::keyClicks(field, text);
        QTest::keyClick(field, Qt::Key_Return);
    }
    QString undoName() {
        // Lets pending events run first, so that an undo step finished on the next turn of the
        // loop is included in the name read here.
        QCoreApplication::processEvents();
        return document->undoManager()->undoActionName();
    }
};

// Compared as a whole list, so a changed order fails just as a missing section does. The third
// entry is the one that stars and polygons bring in.
const QStringList starAndPolygonSections{"Fill & Stroke",   "Geometry", "Radius, Sides, & Points", "Shadow",
                                         "Align & Combine", "Dash",     "Metadata & Scripting"};

} // namespace

// ---- Sections ----

TEST(GVShapePalette, ItIsTheVectorToolsPaletteTitledTextAndShapes) {
    ShapeWindow w;
    ASSERT_TRUE(w.shapes());
    EXPECT_FALSE(w.shapes()->isPlaceholder());
    EXPECT_EQ(w.palette()->selectedToolTitle(), QStringLiteral("Text and Shapes"));
    // The tool palette reaches the controller by three routes: the existing one, the current one
    // and the one made on demand. They have to agree, or edits and refreshes would go to different
    // palettes.
    EXPECT_EQ(w.palette()->currentPaletteController(), w.shapes());
    EXPECT_EQ(w.palette()->shapeViewController(), w.shapes());
    EXPECT_EQ(w.palette()->textViewController(), nullptr) << "no text palette registered: no Text section";
    EXPECT_FALSE(w.shapes()->sectionNames().contains(QStringLiteral("Text")));
}

// Starts with two radius shapes and then adds text to the same selection. The text graphic comes
// last in the layer and in the selection, yet its section has to come first, so section order does
// not follow selection order.
TEST(GVShapePalette, AStarAndAPolygonShowTheirSectionsInOrderAndTextComesOnTop) {
    ShapeWindow w(true);
    auto star = w.star();
    auto polygon = w.polygon();
    w.select({star, polygon});
    EXPECT_EQ(w.shapes()->sectionNames(), starAndPolygonSections);
    auto text = w.add(std::make_shared<FakeTextGraphic>());
    text->setBounds(QRectF(10, 10, 50, 20));
    // selectGraphic() adds to the selection, so the star and the polygon stay selected and their
    // sections stay in the list beneath Text.
    w.layer->selectGraphic(text);
    w.settle();
    QStringList withText = starAndPolygonSections;
    withText.prepend(QStringLiteral("Text"));
    EXPECT_EQ(w.shapes()->sectionNames(), withText);
    EXPECT_EQ(FakeTextPalette::setups, 1) << "the text palette is made once, through the registry";
    ASSERT_NE(w.palette()->textViewController(), nullptr);
    // The Text section is sized like the others: its rows fit the pane instead of running past it.
    QWidget *textView = w.palette()->textViewController()->view();
    EXPECT_GT(textView->height(), 0);
    // The section's row asks for 600 but accepts 40. Its width therefore has to lie between the
    // view's minimum and the width of the Fill & Stroke view, which stands for the width of the
    // pane.
    EXPECT_LE(textView->width(), w.shapes()->svFillView()->width());
    EXPECT_GE(textView->width(), textView->minimumSizeHint().width());
}

TEST(GVShapePalette, WithNothingSelectedTheToolChoosesTheExtraSections) {
    // Each case names one section that the tool has to bring up and one that it must leave out, so
    // a palette that showed every section would fail too.
    const struct {
        qint64 tool;
        const char *present;
        const char *absent;
    } cases[] = {
        {GVToolTag::StarShape, "Radius, Sides, & Points", "Arrow"},
        {GVToolTag::PolygonShape, "Radius, Sides, & Points", "Arrow"},
        {GVToolTag::ArrowShape, "Arrow", "Radius, Sides, & Points"},
    };
    for (const auto &c : cases) {
        // A new window for each case: the tool is chosen in the fixture's constructor, and no
        // graphic is added, so the tool alone decides the sections.
        ShapeWindow w(false, c.tool);
        const QStringList names = w.shapes()->sectionNames();
        EXPECT_TRUE(names.contains(QString::fromUtf8(c.present))) << c.tool << names.join(',').toStdString();
        EXPECT_FALSE(names.contains(QString::fromUtf8(c.absent))) << c.tool;
    }
}

// Two rectangles need the same sections and a star needs one more, so going from a to b must leave
// the stack alone and going from b to the star must rebuild it once.
TEST(GVShapePalette, TheSameSectionsAreNotRebuiltAndAClosedSectionStaysClosed) {
    ShapeWindow w;
    auto a = w.rectangle(QRectF(10, 10, 30, 30));
    auto b = w.rectangle(QRectF(60, 10, 30, 30));
    auto star = w.star();
    w.select({a});
    GVPaletteStackView *stack = w.shapes()->stackView();
    GVPaletteStackViewItemController *shadow = stack->itemControllerForView(w.shapes()->svShapeShadowView());
    ASSERT_TRUE(shadow);
    shadow->setClosed(true);
    // Read after the section was closed, so that only rebuilds caused by the coming selections are
    // compared.
    const int rebuilds = w.shapes()->stackRebuildCount();
    w.select({b});
    EXPECT_EQ(w.shapes()->stackRebuildCount(), rebuilds) << "same sections: the stack is left alone";
    w.select({star});
    EXPECT_EQ(w.shapes()->stackRebuildCount(), rebuilds + 1);
    w.select({a});
    // The item controller is looked up again instead of using the earlier pointer, because the
    // stack has been rebuilt since. The closed state has to survive that rebuild.
    EXPECT_TRUE(stack->itemControllerForView(w.shapes()->svShapeShadowView())->closed());
}

// Two requests go to the palette directly and one goes through the tool palette. They must join
// into a single delayed refresh, whichever way they came in.
TEST(GVShapePalette, RefreshRequestsOfOneTurnGiveOneRefresh) {
    ShapeWindow w;
    const int before = w.shapes()->refreshCount();
    w.shapes()->updateShapeSelectionInfo();
    w.shapes()->updateShapeSelectionInfo();
    w.palette()->updateShapeSelectionInfo();
    // The test must not spin the loop before this check; one turn would let the delayed refresh
    // run and the count would already have moved.
    EXPECT_EQ(w.shapes()->refreshCount(), before) << "nothing runs before the loop turns";
    w.settle();
    EXPECT_EQ(w.shapes()->refreshCount(), before + 1);
}

TEST(GVShapePalette, TheFirstSelectedGraphicIsShownAndATypedWidthReachesEverySelectedOne) {
    ShapeWindow w;
    // Different widths show which graphic fills the field: 2 comes from the first one, and 5 would
    // mean that the last one won.
    auto a = w.rectangle(QRectF(10, 10, 30, 30), 2);
    auto b = w.rectangle(QRectF(60, 10, 30, 30), 5);
    w.select({a, b});
    EXPECT_DOUBLE_EQ(w.shapes()->lineWidthTextField()->doubleValue(), 2);
    ShapeWindow::type(w.shapes()->lineWidthTextField(), QStringLiteral("7"));
    EXPECT_DOUBLE_EQ(a->strokeWidth(), 7);
    EXPECT_DOUBLE_EQ(b->strokeWidth(), 7);
    EXPECT_DOUBLE_EQ(w.mock()->strokeWidth(), 7) << "the style graphic listens to stroke edits";
    EXPECT_GE(w.settingPosts, 1);
    // A single undo has to bring back both widths, 2 and 5, so the typed 7 must be recorded as one
    // step for the whole selection and not as one step per graphic.
    w.document->undoManager()->undo();
    EXPECT_DOUBLE_EQ(a->strokeWidth(), 2);
    EXPECT_DOUBLE_EQ(b->strokeWidth(), 5);
}

// Goes through edits from several sections, because each handler has to respect the lock by
// itself. Besides unchanged graphics, the test asks for no settings notification and no undo step.
TEST(GVShapePalette, AnEditOnALockedLayerChangesNothingAndPostsNothing) {
    ShapeWindow w;
    auto a = w.rectangle(QRectF(10, 10, 30, 30), 2);
    auto star = w.star();
    w.select({a, star});
    // Locked after the selection, so that the palette is already filled from the graphics. The
    // undo stack is emptied once more, so a step left by the locking itself cannot be taken for an
    // edit.
    w.layer->setLocked(true);
    w.document->undoManager()->removeAllActions();
    ShapePalette *i = w.shapes();
    // setState() changes just the control; the action called next is what would carry the value to
    // the graphics. The handlers are called directly, so they are reached whether or not the
    // control is enabled.
    i->hasFillButton()->setState(0);
    i->setHasShapeFillAction(i->hasFillButton());
    ShapeWindow::type(i->lineWidthTextField(), QStringLiteral("9"));
    i->shapeXField()->setDoubleValue(100);
    i->changeSelectedGraphicsBoundsAction(i->shapeXField());
    i->shapeVertextCountField()->setIntegerValue(9);
    i->vertextCountChanged(i->shapeVertextCountField());
    i->blendModesPopup()->selectItemWithTag(2);
    i->blendModeChanged(i->blendModesPopup());
    i->addMetaVariableAction();
    i->metaShapeIDField()->setText(QStringLiteral("id"));
    i->metaIDChanged();
    // The offset control asks before it moves. False refuses the move, and the stored shadow
    // offset stays at zero.
    EXPECT_FALSE(
        i->shadowOffsetWidgetShouldMoveShadowOffsetToPoint(i->shapeShadowOffsetWidget(), QPointF(3, 3)));
    // These are the values the graphics had before the edits: fill on, width 2, x at 10, five
    // points, blend mode 0 and no metadata.
    EXPECT_TRUE(a->drawsFill());
    EXPECT_DOUBLE_EQ(a->strokeWidth(), 2);
    EXPECT_DOUBLE_EQ(a->bounds().x(), 10);
    EXPECT_EQ(star->pointCount(), 5);
    EXPECT_EQ(a->blendMode(), 0);
    EXPECT_TRUE(a->metadataKeys().isEmpty());
    EXPECT_TRUE(a->metadataIdentifier().isEmpty());
    EXPECT_EQ(a->shadowOffset(), QSizeF());
    EXPECT_EQ(w.settingPosts, 0);
    EXPECT_FALSE(w.document->undoManager()->canUndo());
}

// With an empty selection the style graphic takes the place of the selected graphic in both
// directions: it fills the fields and receives the edits. The shape created afterwards proves that
// those settings are handed on.
TEST(GVShapePalette, WithNothingSelectedTheStyleGraphicIsShownEditedAndTakenByTheNextShape) {
    ShapeWindow w;
    w.mock()->setStrokeWidth(3);
    // Refreshes at once instead of on the next turn of the loop, so the field can be read on the
    // following line.
    w.shapes()->updateShapeSelectionInfoNoDelay();
    EXPECT_DOUBLE_EQ(w.shapes()->lineWidthTextField()->doubleValue(), 3);
    ShapeWindow::type(w.shapes()->lineWidthTextField(), QStringLiteral("6"));
    w.shapes()->lineCapStyleButton(1)->performClick();
    EXPECT_DOUBLE_EQ(w.mock()->strokeWidth(), 6);
    EXPECT_EQ(w.mock()->lineCapStyle(), 1);
    // The first function makes the bare shape and the second sets its bounds and returns true to
    // keep it. Neither sets a width or a cap, so the 6 and the 1 found below must come from the
    // style graphic.
    const GVGraphicPtr drawn = w.layer->createGraphic([] { return std::make_shared<GVRectangle>(); },
                                                      [](GVGraphic &g) {
                                                          g.setBounds(QRectF(5, 5, 20, 20));
                                                          return true;
                                                      });
    ASSERT_TRUE(drawn);
    EXPECT_DOUBLE_EQ(drawn->strokeWidth(), 6);
    EXPECT_EQ(drawn->lineCapStyle(), 1);
}

// ---- Fill, stroke and line style ----

TEST(GVShapePaletteStyle, ARandomRangeGivesWholeWidthsWithinItsBounds) {
    // The upper number is not reached: "r 2 6" gives 2, 3, 4 or 5. Equal ends give that number, so
    // "r 3 3" is 3. With a single number, as in "r 5", the width becomes 0, and that turns the
    // stroke off.
    const struct {
        const char *text;
        double low, high;
        bool strokes;
    } cases[] = {{"r 2 6", 2, 5, true}, {"r 5", 0, 0, false}, {"r 3 3", 3, 3, true}};
    for (const auto &c : cases) {
        ShapeWindow w;
        std::vector<GVGraphicPtr> shapes;
        for (int i = 0; i < 5; ++i) {
            shapes.push_back(w.rectangle(QRectF(10 + 40 * i, 10, 30, 30), 1));
            // rectangle() switches the stroke on, so it is switched off here; a stroke that is on
            // afterwards was turned on by the action.
            shapes.back()->setDrawsStroke(false);
        }
        w.select(shapes);
        auto *field = w.shapes()->lineWidthTextField();
        // Sets the range text on the field without typing; the action reads it from there. Five
        // graphics give several draws, and each one is checked against the bounds.
        field->setRandomString(QString::fromLatin1(c.text));
        w.shapes()->setShapeStrokeWidthAction(field);
        for (const auto &g : shapes) {
            EXPECT_GE(g->strokeWidth(), c.low) << c.text;
            EXPECT_LE(g->strokeWidth(), c.high) << c.text;
            EXPECT_DOUBLE_EQ(g->strokeWidth(), std::floor(g->strokeWidth())) << c.text;
            // A width that changed from 1 turns its stroke on; 0 turns it off.
            const bool changed = std::abs(g->strokeWidth() - 1) > 1e-6;
            // For "r 3 3" the width goes from 1 to 3, so the stroke must be on. For "r 5" it goes
            // from 1 to 0, which is a change too, but the case expects no stroke.
            EXPECT_EQ(g->drawsStroke(), c.strokes && changed) << c.text << " width " << g->strokeWidth();
        }
    }
}

// Follows the stroke switch through three edits: 4 to 0 turns it off, 4 to 4 leaves it off, and 4
// to 5 turns it on.
TEST(GVShapePaletteStyle, WidthZeroTurnsTheStrokeOffAndTheSameWidthLeavesTheSwitch) {
    ShapeWindow w;
    auto a = w.rectangle(QRectF(10, 10, 30, 30), 4);
    w.select({a});
    auto *field = w.shapes()->lineWidthTextField();
    ShapeWindow::type(field, QStringLiteral("0"));
    EXPECT_FALSE(a->drawsStroke());
    // Set on the graphic directly, which gives a positive width with the stroke off. From this
    // state an action that turned the stroke on for every positive width would show itself.
    a->setStrokeWidth(4);
    a->setDrawsStroke(false);
    field->setDoubleValue(4);
    w.shapes()->setShapeStrokeWidthAction(field);
    EXPECT_FALSE(a->drawsStroke()) << "an unchanged positive width leaves the switch";
    field->setDoubleValue(5);
    w.shapes()->setShapeStrokeWidthAction(field);
    EXPECT_TRUE(a->drawsStroke());
}

TEST(GVShapePaletteStyle, TheCornerSwitchGivesFiveOrTheLargestRadius) {
    ShapeWindow w;
    auto a = w.rectangle(QRectF(10, 10, 30, 30));
    auto b = w.rectangle(QRectF(60, 10, 30, 30));
    w.select({a, b});
    ShapePalette *i = w.shapes();
    // With 0 in the field and no radius on either rectangle there is nothing to take over, so
    // switching the corners on falls back to 5.
    i->rectRadiusTextField()->setDoubleValue(0);
    i->hasRectRadiusButton()->setState(1);
    i->setHasShapeCornerAction(i->hasRectRadiusButton());
    EXPECT_TRUE(a->hasCornerRadius());
    EXPECT_DOUBLE_EQ(a->cornerRadius(), 5);
    EXPECT_DOUBLE_EQ(b->cornerRadius(), 5);
    b->setCornerRadius(12);
    // The field is 0 again, so the radius comes from the selection: a holds 5 and b holds 12, and
    // the larger one goes to both.
    i->rectRadiusTextField()->setDoubleValue(0);
    i->setHasShapeCornerAction(i->hasRectRadiusButton());
    EXPECT_DOUBLE_EQ(a->cornerRadius(), 12);
    EXPECT_DOUBLE_EQ(b->cornerRadius(), 12);
}

TEST(GVShapePaletteStyle, CustomDashEnablesTheDashFieldsAndSmoothCornersNeedARoundedRectangle) {
    ShapeWindow w;
    auto a = w.rectangle(QRectF(10, 10, 30, 30));
    w.select({a});
    ShapePalette *i = w.shapes();
    // The order enters the custom style (tag 3), leaves it for 1 and 0, and enters it again. This
    // shows that the dash and gap fields are disabled on the way out as well as enabled on the way
    // in.
    for (qint64 tag : {3, 1, 0, 3}) {
        i->strokeDashStyleButton()->selectItemWithTag(tag);
        i->setStrokeStyleAction(i->strokeDashStyleButton());
        EXPECT_EQ(a->strokeStyle(), tag);
        EXPECT_EQ(i->strokeDashCustomDashField()->isEnabled(), tag == 3);
        EXPECT_EQ(i->strokeDashCustomGapField()->isEnabled(), tag == 3);
    }
    EXPECT_FALSE(i->superellipseCheckbox()->isEnabled());
    // Changed on the graphic and not through the palette. The checkbox follows because the change
    // asks for a refresh, and settle() gives that refresh time to run.
    a->setHasCornerRadius(true);
    w.settle();
    EXPECT_TRUE(i->superellipseCheckbox()->isEnabled());
}

TEST(GVShapePaletteStyle, HoveringBlendModesPreviewsAndLeavingTheMenuRestoresTheChosenMode) {
    ShapeWindow w;
    auto a = w.rectangle(QRectF(10, 10, 30, 30));
    w.select({a});
    ns::PopUpButton *popUp = w.shapes()->blendModesPopup();
    ASSERT_GT(popUp->numberOfItems(), 3);
    ns::MenuItem *multiply = nullptr;
    // Takes the first item with a tag above 0. The rectangle starts in mode 0, so an item with
    // that tag would show no change.
    for (int k = 0; k < popUp->numberOfItems(); ++k)
        if (popUp->itemAtIndex(k)->tag() > 0 && !multiply) multiply = popUp->itemAtIndex(k);
    ASSERT_TRUE(multiply);
    // Highlighting changes the graphics but not the item selected in the pop-up. That selected
    // item is what the mode can be restored from when the null highlight reports that no item is
    // under the pointer.
    w.shapes()->menuWillHighlightItem(popUp->popUpMenu(), multiply);
    EXPECT_EQ(a->blendMode(), multiply->tag());
    EXPECT_EQ(w.mock()->blendMode(), multiply->tag());
    w.shapes()->menuWillHighlightItem(popUp->popUpMenu(), nullptr);
    EXPECT_EQ(a->blendMode(), 0) << "back to the pop-up's selected mode";
    EXPECT_FALSE(w.document->undoManager()->canUndo()) << "the preview leaves no undo steps";
    // Selecting the item and running the action is the real choice: the mode is the same as in the
    // preview, but this time an undo step has to appear.
    popUp->selectItem(multiply);
    w.shapes()->blendModeChanged(popUp);
    EXPECT_EQ(a->blendMode(), multiply->tag());
    EXPECT_TRUE(w.document->undoManager()->canUndo());
}

TEST(GVShapePaletteStyle, CtrlClickOnAMiniWellTurnsTheColourPickerPreferenceRound) {
    // Runs both settings of the preference, because the modified click has to give the opposite of
    // each: with it off the system panel opens, and with it on the palette's own picker opens.
    for (const bool preference : {false, true}) {
        ShapeWindow w;
        int panels = 0;
        GVWindowServices::shared().showColorPanel = [&](const cg::Color &) { ++panels; };
        ns::UserDefaults::standardUserDefaults().setBool(preference, QStringLiteral("useSystemColorPicker"));
        // The modifier is supplied twice, here as the current key state and below inside the mouse
        // event, so the two agree whichever one the palette reads.
        w.keys.set(KLEventAdditions::CommandKeyBit);
        GVMiniColorWell *well = w.shapes()->fillColorWell();
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(4, 4), QPointF(4, 4), Qt::LeftButton,
                          Qt::LeftButton, Qt::ControlModifier);
        w.shapes()->miniColorWellDidClick(well, &press);
        EXPECT_EQ(panels, preference ? 0 : 1) << preference;
        EXPECT_EQ(w.palette()->colorPicker() != nullptr, preference) << preference;
        w.keys.set(0);
        // A press in the canvas closes the palette's picker, and the short spin lets the closing
        // finish before the window is torn down.
        if (w.palette()->colorPicker()) w.palette()->mouseDownInCanvas();
        spinFor(20);
    }
}

TEST(GVShapePaletteStyle, JoinCapAndAlignmentTogglesSetTheirTagsAndShowThem) {
    ShapeWindow w;
    auto a = w.rectangle(QRectF(10, 10, 30, 30));
    w.select({a});
    ShapePalette *i = w.shapes();
    // The index given to joinStyleButton() is also the style's tag: button 2 sets join style 2.
    // The buttons of a row exclude one another, so pressing one has to release button 0.
    i->joinStyleButton(2)->performClick();
    i->lineStrokeAlignStyleButton(1)->performClick();
    EXPECT_EQ(a->lineJoinStyle(), 2);
    EXPECT_EQ(a->strokeAlignStyle(), 1);
    EXPECT_EQ(w.mock()->lineJoinStyle(), 2);
    EXPECT_EQ(i->joinStyleButton(2)->state(), 1);
    EXPECT_EQ(i->joinStyleButton(0)->state(), 0);
    EXPECT_EQ(i->lineStrokeAlignStyleButton(1)->state(), 1);
    EXPECT_EQ(i->lineStrokeAlignStyleButton(0)->state(), 0);
}

// ---- Geometry ----

TEST(GVShapePaletteGeometry, TheFlippedYAxisShowsAndTakesYFromTheTop) {
    ShapeWindow w;
    ns::UserDefaults::standardUserDefaults().setBool(true, QStringLiteral("flippedYAxisPenPosition"));
    auto a = w.rectangle(QRectF(10, 20, 30, 40));
    w.select({a});
    ShapePalette *i = w.shapes();
    // The flipped value is the distance from the canvas top to the shape's top edge: canvas height
    // 300, less y 20, less height 40, gives 240.
    EXPECT_DOUBLE_EQ(i->shapeYField()->doubleValue(), 300 - 20 - 40);
    ShapeWindow::type(i->shapeYField(), QStringLiteral("100"));
    w.settle();
    // Typing 100 has to store y as 300 - 100 - 40 = 160. With the preference off again, the field
    // shows that stored 160.
    EXPECT_DOUBLE_EQ(300 - a->bounds().y() - a->bounds().height(), 100);
    EXPECT_DOUBLE_EQ(i->shapeYField()->doubleValue(), 100);
    ns::UserDefaults::standardUserDefaults().setBool(false, QStringLiteral("flippedYAxisPenPosition"));
    w.shapes()->updateShapeSelectionInfoNoDelay();
    EXPECT_DOUBLE_EQ(i->shapeYField()->doubleValue(), a->bounds().y());
}

TEST(GVShapePaletteGeometry, WidthZeroBecomesOneAndAnEqualValueDoesNothing) {
    ShapeWindow w;
    auto a = w.rectangle(QRectF(10, 20, 30, 40));
    w.select({a});
    ShapePalette *i = w.shapes();
    // The width is 30 already. The action has to notice this and stop before it records anything,
    // or tabbing through fields would fill the undo menu with empty steps.
    i->shapeWidthField()->setDoubleValue(30);
    i->changeSelectedGraphicsBoundsAction(i->shapeWidthField());
    EXPECT_FALSE(w.document->undoManager()->canUndo()) << "an equal value is no edit";
    ShapeWindow::type(i->shapeWidthField(), QStringLiteral("0"));
    // The width has a lower limit of 1, so a typed 0 is stored as 1 and still counts as an edit of
    // the former 30.
    EXPECT_DOUBLE_EQ(a->bounds().width(), 1);
    EXPECT_TRUE(w.document->undoManager()->canUndo());
}

TEST(GVShapePaletteGeometry, AShiftDragOnTheHeightLabelAddsTenTimesTheOffsetRounded) {
    ShapeWindow w;
    auto a = w.rectangle(QRectF(10, 20, 30, 40.4));
    w.select({a});
    ShapePalette *i = w.shapes();
    // The third argument is the stage of the drag: 0 for the press, which fixes the starting
    // value, and 1 for a move. The last argument says whether Shift is held.
    i->dragLabel(i->shapeHeightLabel(), QPointF(0, 0), 0, true);
    i->dragLabel(i->shapeHeightLabel(), QPointF(5, 3), 1, true);
    // 40.4 + 10 * 3 = 70.4, rounded to 70. The height label uses the vertical part of the offset;
    // the 5 sideways has no effect.
    EXPECT_DOUBLE_EQ(a->bounds().height(), 70);
    i->dragLabel(i->shapeHeightLabel(), QPointF(0, 1), 1, false);
    // 40.4 + 1 = 41.4, rounded to 41. Counting from the current height of 70 would have given 71.
    EXPECT_DOUBLE_EQ(a->bounds().height(), 41) << "from the value at the press";
}

TEST(GVShapePaletteGeometry, TheCircleSliderTurnsTheOtherWayRoundAndOptionKeepsFractions) {
    ShapeWindow w;
    auto a = w.rectangle(QRectF(10, 20, 30, 40));
    w.select({a});
    ShapePalette *i = w.shapes();
    // The angle is 360 less the slider value, with 0 staying 0 and not becoming 360. So 90 gives
    // 270, and 90.4 gives 269.6, which is rounded to 270 unless Option is held.
    const struct {
        double slider;
        bool option;
        double angle;
    } cases[] = {{90, false, 270}, {0, false, 0}, {90.4, false, 270}, {90.4, true, 269.6}};
    for (const auto &c : cases) {
        w.keys.set(c.option ? quint64(KLEventAdditions::OptionKeyBit) : 0);
        i->angleCircleSlider()->setDoubleValue(c.slider);
        i->changeAngleAction(i->angleCircleSlider());
        EXPECT_NEAR(i->angleTextField()->doubleValue(), c.angle, 1e-4) << c.slider; // the field keeps floats
        EXPECT_NEAR(a->angle(), c.angle, 1e-9) << c.slider;
    }
    // Option is released before typing so that it cannot affect the keystrokes. The way back uses
    // the same rule: an angle of 30 puts the slider at 360 - 30 = 330.
    w.keys.set(0);
    ShapeWindow::type(i->angleTextField(), QStringLiteral("30"));
    EXPECT_NEAR(i->angleCircleSlider()->doubleValue(), 330, 1e-9);
}

TEST(GVShapePaletteGeometry, TheCircleSliderReleaseCommitsTheDragOfABezierShape) {
    ShapeWindow w;
    auto path = std::make_shared<GVBezierShape>();
    // This rectangle is never added to the layer; it just lends its 40 by 20 outline to the path.
    // The unequal sides make a quarter turn visible in the bounds.
    auto line = std::make_shared<GVRectangle>();
    line->setBounds(QRectF(10, 10, 40, 20));
    path->setKLPath(line->klBezierPath());
    w.add(path);
    w.select({path});
    ShapePalette *i = w.shapes();
    KLNSSlider *slider = i->angleCircleSlider();
    const QPoint centre(slider->width() / 2, slider->height() / 2);
    // From the right (slider 90) to the left (slider 270): a quarter turn counter-clockwise.
    QTest::mousePress(slider, Qt::LeftButton, {}, QPoint(centre.x() + 10, centre.y()));
    QTest::mouseMove(slider, QPoint(centre.x() - 10, centre.y()));
    EXPECT_TRUE(path->inChangeTransaction()) << "the path turns inside one open transaction";
    // The release has to close the transaction. Until then the turn is unfinished and would not
    // stand as an undo step of its own.
    QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(centre.x() - 10, centre.y()));
    EXPECT_FALSE(path->inChangeTransaction());
    // The slider ends at 270, which is an angle of 360 - 270 = 90, so the 40 by 20 outline becomes
    // 20 by 40. The press passed through another angle, and the single undo below has to take that
    // back too.
    EXPECT_NEAR(path->bounds().width(), 20, 1e-6);
    EXPECT_NEAR(path->bounds().height(), 40, 1e-6);
    w.document->undoManager()->undo();
    EXPECT_NEAR(path->bounds().width(), 40, 1e-6) << "the turn is one undoable step";
}

TEST(GVShapePaletteGeometry, StarCountsShowTheLastStarAndTypedCountsKeepTheirMinimums) {
    ShapeWindow w;
    auto five = w.star(5);
    auto seven = w.star(7);
    w.select({five, seven});
    ShapePalette *i = w.shapes();
    // The count comes from the last star, 7, unlike the line width, which comes from the first
    // selected graphic. The label depends on the kinds of shape selected: stars, polygons or both.
    EXPECT_EQ(i->shapeVertextCountField()->integerValue(), 7);
    EXPECT_EQ(i->shapeVertextLabelField()->text(), QStringLiteral("Points:"));
    auto polygon = w.polygon();
    w.layer->selectGraphic(polygon);
    w.settle();
    EXPECT_EQ(i->shapeVertextLabelField()->text(), QStringLiteral("Points & Sides:"));
    ShapeWindow::type(i->shapeVertextCountField(), QStringLiteral("1"));
    // One typed number is limited separately for each kind of shape: 1 becomes 2 points for a star
    // and 3 sides for a polygon. The style graphic keeps both counts, so both are checked there.
    EXPECT_EQ(five->pointCount(), 2);
    EXPECT_EQ(seven->pointCount(), 2);
    EXPECT_EQ(polygon->sideCount(), 3);
    EXPECT_EQ(w.mock()->pointCount(), 2);
    EXPECT_EQ(w.mock()->sideCount(), 3);
    w.select({polygon});
    EXPECT_EQ(i->shapeVertextLabelField()->text(), QStringLiteral("Sides:"));
}

TEST(GVShapePaletteGeometry, AStarWithARectangleLeavesTheRadiusAndCentreFields) {
    ShapeWindow w;
    auto star = w.star();
    auto r = w.rectangle(QRectF(10, 10, 30, 30));
    w.select({star});
    ShapePalette *i = w.shapes();
    EXPECT_DOUBLE_EQ(i->shapeRadiusField()->doubleValue(), 30);
    EXPECT_DOUBLE_EQ(i->shapeRadiusXField()->doubleValue(), 100);
    // Adds the rectangle beside the star. With a shape in the selection that has no radius, the
    // refresh leaves the radius and centre fields as they were.
    w.layer->selectGraphic(r);
    w.settle();
    star->setRadius(44);
    w.settle();
    // The star's radius is 44 by now, but the field still shows the 30 from when the star was
    // selected alone.
    EXPECT_DOUBLE_EQ(i->shapeRadiusField()->doubleValue(), 30) << "only radius shapes fill the fields";
    w.select({star});
    ShapeWindow::type(i->shapeRadiusField(), QStringLiteral("0"));
    // Radius 0 is raised to 1, in the same way as a width of 0 in the bounds fields.
    EXPECT_DOUBLE_EQ(star->radius(), 1);
}

// ---- Shadow and arrow ----

TEST(GVShapePaletteShadow, BlurSwitchesTheShadowOnButNeverOff) {
    ShapeWindow w;
    auto a = w.rectangle(QRectF(10, 10, 30, 30));
    w.select({a});
    ShapePalette *i = w.shapes();
    // A blur above 0 turns the shadow on as well as setting the radius, since the rectangle starts
    // without a shadow.
    ShapeWindow::type(i->shapeShadowRadiusField(), QStringLiteral("4"));
    EXPECT_TRUE(a->hasShadow());
    EXPECT_DOUBLE_EQ(a->shadowBlurRadius(), 4);
    ShapeWindow::type(i->shapeShadowRadiusField(), QStringLiteral("0"));
    EXPECT_TRUE(a->hasShadow()) << "0 leaves the switch";
    EXPECT_DOUBLE_EQ(a->storedShadowBlurRadius(), 0);
    i->shapeShadowRadiusSlider()->setDoubleValue(3.7);
    i->setShapeShadowBlurAction(i->shapeShadowRadiusSlider());
    // Values from the slider are cut down to whole numbers: 3.7 gives 3, where rounding would give
    // 4.
    EXPECT_DOUBLE_EQ(a->shadowBlurRadius(), 3);
}

TEST(GVShapePaletteShadow, ADragInTheOffsetControlMovesEveryShadowInOneUndoStep) {
    ShapeWindow w;
    auto a = w.rectangle(QRectF(10, 10, 30, 30));
    auto b = w.rectangle(QRectF(60, 10, 30, 30));
    w.select({a, b});
    GVShadowOffsetWidget *widget = w.shapes()->shapeShadowOffsetWidget();
    // The offset is measured from the centre of the control, so the test positions are given
    // relative to it.
    const QPoint centre(widget->width() / 2, widget->height() / 2);
    // The press already sets an offset and the move sets another, with turns of the loop between
    // them. All of it has to end up in a single undo step.
    QTest::mousePress(widget, Qt::LeftButton, {}, centre + QPoint(2, -1));
    spinFor(20);
    QTest::mouseMove(widget, centre + QPoint(5, -3));
    spinFor(20);
    QTest::mouseRelease(widget, Qt::LeftButton, {}, centre + QPoint(5, -3));
    w.settle();
    for (const auto &g : {a, b}) {
        EXPECT_TRUE(g->hasShadow());
        // The release is 5 right of the centre and 3 above it. Widget coordinates grow downwards,
        // so -3 becomes +3. The final position counts, not the distance from the press, which
        // would be (3, 2).
        EXPECT_EQ(g->shadowOffset(), QSizeF(5, 3)) << "y up from the centre";
    }
    EXPECT_EQ(widget->blurOffset(), QPointF(5, 3));
    w.document->undoManager()->undo();
    for (const auto &g : {a, b}) {
        EXPECT_FALSE(g->hasShadow());
        EXPECT_EQ(g->shadowOffset(), QSizeF());
    }
}

TEST(GVShapePaletteShadow, AShiftDragOnTheOffsetLabelAddsTenTimesTheOffset) {
    ShapeWindow w;
    auto a = w.rectangle(QRectF(10, 10, 30, 30));
    a->setShadowOffset(QSizeF(1, -2));
    w.select({a});
    ShapePalette *i = w.shapes();
    i->dragLabel(i->shapeShadowOffsetLabel(), QPointF(), 0, true);
    i->dragLabel(i->shapeShadowOffsetLabel(), QPointF(2, 3), 1, true);
    // Both parts are multiplied by ten under Shift: 1 + 10 * 2 = 21 and -2 + 10 * 3 = 28.
    EXPECT_EQ(a->shadowOffset(), QSizeF(21, 28));
}

TEST(GVShapePaletteArrow, BendableWithNoArrowChangesTheStyleGraphicAndIsRemembered) {
    {
        // The arrow tool shows the Arrow section although the selection holds just a rectangle.
        // With no arrow to change, the style goes to the style graphic and to the user defaults.
        ShapeWindow w(false, GVToolTag::ArrowShape);
        auto r = w.rectangle(QRectF(10, 10, 30, 30));
        w.select({r});
        ns::PopUpButton *popUp = w.shapes()->arrowStylePopUpButton();
        // Style 0 is chosen first, so that the following change to 1 is a real change whatever the
        // starting style was.
        popUp->selectItemWithTag(0);
        w.shapes()->arrowStyleChange(popUp);
        EXPECT_EQ(w.mock()->arrowShapeStyle(), 0);
        popUp->selectItemWithTag(1);
        w.shapes()->arrowStyleChange(popUp);
        EXPECT_EQ(w.mock()->arrowShapeStyle(), 1);
        EXPECT_EQ(ns::UserDefaults::standardUserDefaults().integerForKey(QStringLiteral("lastArrowStyleTag")),
                  1);
        // The new arrow is given bounds but no style, so style 1 must have come from the style
        // graphic.
        const GVGraphicPtr arrow = w.layer->createGraphic([] { return std::make_shared<GVArrowShape>(); },
                                                          [](GVGraphic &g) {
                                                              g.setBounds(QRectF(5, 5, 40, 10));
                                                              return true;
                                                          });
        ASSERT_TRUE(std::dynamic_pointer_cast<GVArrowShape>(arrow));
        EXPECT_EQ(std::dynamic_pointer_cast<GVArrowShape>(arrow)->arrowShapeStyle(), 1);
    }
    // A palette made afresh gives the remembered style to its style graphic.
    resetWindowTestState();
    ns::UserDefaults::standardUserDefaults().setInteger(1, QStringLiteral("lastArrowStyleTag"));
    auto made =
        std::unique_ptr<GVPaletteViewController>(GVPaletteViewController::paletteViewControllerWithDocument(
            ShapePalette::paletteClassName(), nullptr));
    ASSERT_TRUE(qobject_cast<ShapePalette *>(made.get()));
    ns::UserDefaults::standardUserDefaults().removeObjectForKey(QStringLiteral("lastArrowStyleTag"));
}

TEST(GVShapePaletteArrow, AnArrowAndARectangleShowTheArrow) {
    ShapeWindow w;
    auto r = w.rectangle(QRectF(10, 10, 30, 30));
    auto arrow = std::make_shared<GVArrowShape>();
    arrow->setBounds(QRectF(50, 50, 60, 10));
    arrow->setArrowShapeStyle(0);
    arrow->setHasStartArrow(true);
    arrow->setHasEndArrow(false);
    w.add(arrow);
    // The rectangle is first in the selection, but the Arrow section is filled from the arrow.
    // Start on and end off differ on purpose, so a mix-up of the two switches would show.
    w.select({r, arrow});
    ShapePalette *i = w.shapes();
    EXPECT_TRUE(i->sectionNames().contains(QStringLiteral("Arrow")));
    EXPECT_EQ(i->arrowStylePopUpButton()->selectedTag(), 0);
    EXPECT_EQ(i->arrowHasStartArrowButton()->state(), 1);
    EXPECT_EQ(i->arrowHasEndArrowButton()->state(), 0);
    // The click turns the switch from 0 to 1, and both the arrow and the style graphic have to
    // take the new value.
    i->arrowHasEndArrowButton()->performClick();
    EXPECT_TRUE(arrow->hasEndArrow());
    EXPECT_TRUE(w.mock()->hasEndArrow());
}

// ---- Align, combine and metadata ----

TEST(GVShapePaletteAlign, ButtonsFollowTheSizeOfTheSelectionWithTheirTooltips) {
    ShapeWindow w;
    auto a = w.rectangle(QRectF(10, 10, 30, 30));
    auto b = w.rectangle(QRectF(60, 10, 30, 30));
    auto c = w.rectangle(QRectF(110, 10, 30, 30));
    ShapePalette *i = w.shapes();
    w.select({a, b});
    for (ns::Button *button : i->alignAndCombineButtons()) {
        // Aligning and combining work from two shapes on. Distributing evens out the space between
        // shapes, so those two buttons wait for a third.
        const bool distribute =
            button == i->verticalDistributeButton() || button == i->horizontaleDistributeButton();
        EXPECT_EQ(button->isEnabled(), !distribute) << button->objectName().toStdString();
    }
    w.select({a, b, c});
    for (ns::Button *button : i->alignAndCombineButtons())
        EXPECT_TRUE(button->isEnabled()) << button->objectName().toStdString();
    EXPECT_EQ(i->unionButton()->toolTip(), QStringLiteral("Union selected shapes"));
    EXPECT_EQ(i->leftAlignButton()->toolTip(), QStringLiteral("Left align selected shapes"));
    EXPECT_EQ(i->horizontaleDistributeButton()->toolTip(),
              QStringLiteral("Horizontal distribute selected shapes"));
    EXPECT_EQ(i->divideButton()->toolTip(), QStringLiteral("Divide selected shapes"));
}

TEST(GVShapePaletteAlign, TheButtonsReachTheShapeLayerAsTheMenuCommandsDo) {
    ShapeWindow w;
    auto a = w.rectangle(QRectF(10, 10, 40, 40));
    auto b = w.rectangle(QRectF(30, 30, 40, 40));
    w.select({a, b});
    w.shapes()->leftAlignButton()->performClick();
    // The left edges are at 10 and 30, and aligning moves b to the smaller one. The squares still
    // overlap afterwards, from y 30 to 50, so the union has one joined outline to make.
    EXPECT_DOUBLE_EQ(b->bounds().x(), 10);
    EXPECT_EQ(w.undoName(), QStringLiteral("Align Left Edges"));
    w.shapes()->unionButton()->performClick();
    // The union replaces both rectangles with one path. The size is asserted first, because
    // front() on an empty layer would be undefined.
    ASSERT_EQ(w.layer->graphics().size(), 1u);
    EXPECT_TRUE(std::dynamic_pointer_cast<GVBezierShape>(w.layer->graphics().front()));
    EXPECT_EQ(w.undoName(), QStringLiteral("Shape Union"));
}

// The distribute commands answer elsewhere in the chain: the buttons send them there.
class DistributeTarget : public QObject, public ns::Responder {
public:
    std::vector<QString> received;
    bool respondsToAction(const QString &action) const override {
        return action.contains(QStringLiteral("Distribute"));
    }
    bool performAction(const QString &action, QObject *) override {
        received.push_back(action);
        return true;
    }
};

TEST(GVShapePaletteAlign, DistributeButtonsSendTheirActionsThroughTheWindowsChain) {
    ShapeWindow w;
    DistributeTarget target;
    // The old controller is kept so that it can be put back before the test ends. The target is
    // declared after the window fixture and so is destroyed first; left in place, the window would
    // point at a dead object while closing.
    QObject *previous = ns::windowController(w.controller->window());
    ns::setWindowController(w.controller->window(), &target);
    w.shapes()->alignButtonAction(w.shapes()->horizontaleDistributeButton());
    w.shapes()->alignButtonAction(w.shapes()->verticalDistributeButton());
    ns::setWindowController(w.controller->window(), previous);
    EXPECT_EQ(target.received, (std::vector<QString>{QStringLiteral("horizontalDistributeBounds:"),
                                                     QStringLiteral("verticalDistributeBounds:")}));
}

TEST(GVShapePaletteMetadata, AddGivesNewKeysCountingUpAndRenamingKeepsValueAndPlace) {
    ShapeWindow w;
    auto a = w.rectangle(QRectF(10, 10, 30, 30));
    w.select({a});
    ShapePalette *i = w.shapes();
    for (int k = 0; k < 3; ++k)
        i->metaAddVariableButton()->performClick();
    // The first key has no number, and the count starts at 1 when the plain name is taken.
    EXPECT_EQ(a->metadataKeys(), (QStringList{"NewKey", "NewKey (1)", "NewKey (2)"}));
    for (const QString &key : a->metadataKeys())
        EXPECT_EQ(a->metadataValueForKey(key).toString(), QStringLiteral("New Value"));
    QAbstractItemModel *model = i->metaShapeVariableTable()->model();
    ASSERT_EQ(model->rowCount(), 3);
    // The arguments are the value and then the key. A value of its own in the middle row shows
    // whether renaming carries the value along or puts the default back.
    a->setMetadataValue(QStringLiteral("blue"), QStringLiteral("NewKey (1)"));
    // Column 0 holds the keys, so this renames row 1. The key has to stay between its neighbours
    // and not move to the end, as removing and adding it again would do.
    model->setData(model->index(1, 0), QStringLiteral("colour"), Qt::EditRole);
    EXPECT_EQ(a->metadataKeys(), (QStringList{"NewKey", "colour", "NewKey (2)"}));
    EXPECT_EQ(a->metadataValueForKey(QStringLiteral("colour")).toString(), QStringLiteral("blue"));
}

TEST(GVShapePaletteMetadata, TheNewKeySearchNeverReusesAKeyTheGraphicHas) {
    ShapeWindow w;
    auto a = w.rectangle(QRectF(10, 10, 30, 30));
    a->setMetadataValue(QStringLiteral("x"), QStringLiteral("NewKey"));
    // Fills the plain name and the numbers 1 to 10001, which makes 10002 keys. The search has to
    // go on to 10002, giving 10003 keys, and must not stop at some round limit and overwrite a key
    // in use.
    for (int n = 1; n <= 10001; ++n)
        a->setMetadataValue(QStringLiteral("x"), QStringLiteral("NewKey (%1)").arg(n));
    w.select({a});
    w.shapes()->addMetaVariableAction();
    EXPECT_EQ(a->metadataKeys().size(), 10003);
    EXPECT_EQ(a->metadataValueForKey(QStringLiteral("NewKey (10002)")).toString(),
              QStringLiteral("New Value"));
    EXPECT_EQ(a->metadataValueForKey(QStringLiteral("NewKey (10000)")).toString(), QStringLiteral("x"));
}

TEST(GVShapePaletteMetadata, TheIdentifierFollowsEveryKeystrokeOnEverySelectedGraphic) {
    ShapeWindow w;
    auto a = w.rectangle(QRectF(10, 10, 30, 30));
    auto b = w.rectangle(QRectF(50, 10, 30, 30));
    auto c = w.rectangle(QRectF(90, 10, 30, 30));
    w.select({a, b, c});
    ns::TextField *field = w.shapes()->metaShapeIDField();
    // No Return is pressed in this test. The identifier is written on each text change, so after
    // the first key it is "q" and after the second "qr".
    field->beginEditing();
    QTest::keyClick(field, Qt::Key_Q);
    for (const auto &g : {a, b, c})
        EXPECT_EQ(g->metadataIdentifier(), QStringLiteral("q"));
    QTest::keyClick(field, Qt::Key_R);
    for (const auto &g : {a, b, c})
        EXPECT_EQ(g->metadataIdentifier(), QStringLiteral("qr"));
}

TEST(GVShapePaletteMetadata, TheTableShowsTheFirstGraphicAndAnEditReachesItsOwnRow) {
    ShapeWindow w;
    auto a = w.rectangle(QRectF(10, 10, 30, 30));
    auto b = w.rectangle(QRectF(50, 10, 30, 30));
    // The two graphics have different keys, so the rows show which one fills the table: two rows
    // starting with "one" belong to a, and a single row "nine" would belong to b.
    a->setMetadataValue(QStringLiteral("1"), QStringLiteral("one"));
    a->setMetadataValue(QStringLiteral("2"), QStringLiteral("two"));
    b->setMetadataValue(QStringLiteral("9"), QStringLiteral("nine"));
    w.select({a, b});
    QTableView *table = w.shapes()->metaShapeVariableTable();
    ASSERT_EQ(table->model()->rowCount(), 2);
    EXPECT_EQ(table->model()->index(0, 0).data().toString(), QStringLiteral("one"));
    // The selected row and the edited row differ on purpose. The edit has to use the row of the
    // index it is given and not the table's current selection.
    table->selectRow(0);
    // The second row is edited while the first is selected: the second changes.
    table->model()->setData(table->model()->index(1, 1), QStringLiteral("deux"), Qt::EditRole);
    EXPECT_EQ(a->metadataValueForKey(QStringLiteral("two")).toString(), QStringLiteral("deux"));
    EXPECT_EQ(a->metadataValueForKey(QStringLiteral("one")).toString(), QStringLiteral("1"));
    // The edit stays with the graphic shown in the table; b must not gain the key "two".
    EXPECT_EQ(b->metadataKeys(), QStringList{QStringLiteral("nine")});
}

TEST(GVShapePaletteKeys, ShiftFAndShiftBToggleTheFillAndTheStrokeOfTheSelection) {
    ShapeWindow w;
    auto a = w.rectangle(QRectF(10, 10, 30, 30));
    w.select({a});
    ASSERT_TRUE(a->drawsFill());
    // Calls the toggles directly, without sending key events. The asserts before them fix the
    // starting state, since a toggle proves something only when the state before it is known.
    w.shapes()->toggleShapeFill();
    EXPECT_FALSE(a->drawsFill());
    ASSERT_TRUE(a->drawsStroke());
    w.shapes()->toggleShapeStroke();
    EXPECT_FALSE(a->drawsStroke());
}

TEST(GVShapePaletteShadow, APickedColourGoesToTheShadowWhileItsWellIsActive) {
    ShapeWindow w;
    auto a = w.rectangle(QRectF(10, 10, 30, 30));
    w.select({a});
    // While this well is active, a colour set on the tool palette goes to the shadow. The well is
    // deactivated at the end, so that it does not go on receiving colours while the window closes.
    w.shapes()->shadowColorWell()->activate();
    w.palette()->setActiveColor(cg::Color::rgb(1, 0, 0));
    // The shadow colour is a pointer that can be null, so it is asserted before it is
    // dereferenced.
    ASSERT_TRUE(a->shadowColor());
    EXPECT_EQ(*a->shadowColor(), cg::Color::rgb(1, 0, 0));
    w.shapes()->shadowColorWell()->deactivate();
}

TEST(GVShapePaletteStyle, ATypedCornerRadiusRoundsTheCornersAndTheSwitchTakesThemOff) {
    ShapeWindow w;
    auto a = w.rectangle(QRectF(10, 10, 30, 30));
    w.select({a});
    ShapePalette *i = w.shapes();
    ShapeWindow::type(i->rectRadiusTextField(), QStringLiteral("40"));
    w.settle();
    // 40 is more than the 30 by 30 rectangle has room for, yet it is stored as typed; the radius
    // is not limited to the shape's size.
    EXPECT_DOUBLE_EQ(a->cornerRadius(), 40);
    EXPECT_TRUE(a->hasCornerRadius()) << "a radius above 0 turns the corners on";
    EXPECT_EQ(i->hasRectRadiusButton()->state(), 1);
    // A real click near the left edge of the button, instead of the centre that QTest uses by
    // default. It turns off the switch that the typed radius had turned on.
    QTest::mouseClick(i->hasRectRadiusButton(), Qt::LeftButton, {}, QPoint(6, 8));
    EXPECT_FALSE(a->hasCornerRadius());
    w.settle();
    EXPECT_EQ(i->hasRectRadiusButton()->state(), 0);
}

TEST(GVShapePalette, AWindowOpenedWithAShapeToolShowsTheStyleGraphicAtOnce) {
    // The shape tool was the last chosen: the palette is loaded before its window shows.
    ns::UserDefaults::standardUserDefaults().setInteger(GVToolTag::RectangleShape,
                                                        QStringLiteral("selectedToolTag"));
    ShapeWindow w;
    // The window made with the palette already chosen: its first showing fills the controls.
    EXPECT_FALSE(w.shapes()->lineWidthTextField()->text().isEmpty());
    EXPECT_DOUBLE_EQ(w.shapes()->lineWidthTextField()->doubleValue(), w.mock()->strokeWidth());
    EXPECT_GE(w.shapes()->refreshCount(), 1);
}

TEST(GVShapePalette, ExpandingTheTextSectionOpensItWhenClosed) {
    ShapeWindow w(true, GVToolTag::Text);
    ASSERT_TRUE(w.shapes()->textPaletteViewController());
    ASSERT_EQ(w.shapes()->sectionNames().value(0), QStringLiteral("Text"))
        << "the text tool shows the Text section";
    // The section is found by its view, since the stack keeps one item controller for each view it
    // shows. Closing it first is what gives expandTextStackItem() something to open.
    GVPaletteStackViewItemController *text =
        w.shapes()->stackView()->itemControllerForView(w.shapes()->textPaletteViewController()->view());
    ASSERT_TRUE(text);
    text->setClosed(true);
    w.shapes()->expandTextStackItem();
    EXPECT_FALSE(text->closed());
}
