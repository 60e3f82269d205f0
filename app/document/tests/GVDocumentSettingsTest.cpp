/*
 * Exercises the grid, snapping, guide, resolution and ruler settings of a GVDocument, checking
 * each change through its getters, its undo steps, its notifications and what it asks of the
 * canvas. The fixture gives each test an open document with a recording canvas attached. Undo
 * steps and their names settle only when the event's undo group closes, so tests call endEvent()
 * between a change and the check or undo that depends on it. Recorders are reset, or created late,
 * so that setup work is not counted. The last test sends the settings through a native save and
 * reopen.
 */
#include "DocumentTestSupport.h"
#include "document/GVCanvasGuide.h"
#include "document/GVDocument.h"
#include "document/GVNativeFormat.h"
#include "document/GVWindowControllerInterface.h"
#include "foundation/GVUnits.h"
#include "foundation/KLMeasurementFormatter.h"
#include "layers/GVCanvasInterface.h"
#include "layers/GVLayerCanvasServices.h"
#include "layers/GVSnapShapeInterface.h"
#include "layers/tests/QuietCanvasTestSupport.h"
#include "ns/Error.h"
#include "ns/NotificationCenter.h"
#include "ns/UndoManager.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The switches the tests read back, such as snapToGrid(), come from the base class; only the rect
// sink needs a body here.
class TestSnapShape : public GVSnapShapeInterface {
public:
    void addSnapRect(const QRectF &) override {}
};

// A canvas that records what the settings ask of it.
class SettingsCanvas : public QuietCanvas {
public:
    void setSurfaceNeedsDisplay() override { ++overlayRedraws; }
    void setSurfaceNeedsDisplayInViewRect(const QRectF &rect) override { viewRects.push_back(rect); }
    // Covers the old and new guide positions in one rect, with 4 units of margin before the lower
    // and 5 past the higher. A horizontal guide staying at 40 gives QRectF(-4, 36, 108, 9), so y
    // runs from 36 to 45 and x from -4 to 104. The min and max make the direction of the move
    // irrelevant.
    QRectF updateRectForGuideMove(qint64 from, qint64 to, bool vertical) const override {
        const double low = double(std::min(from, to)), high = double(std::max(from, to));
        return vertical ? QRectF(low - 4, -4, high - low + 9, 108) : QRectF(-4, low - 4, 108, high - low + 9);
    }
    std::shared_ptr<GVSnapShapeInterface> newSnapShape() override {
        return std::make_shared<TestSnapShape>();
    }
    // Both lists grow together, so kinds[i] belongs to notices[i].
    void showNotificationWithString(const QString &text, int kind) override {
        notices.push_back(text);
        kinds.push_back(kind);
    }
    void updateCursorRects() override { ++cursorRebuilds; }

    int overlayRedraws = 0;
    int cursorRebuilds = 0;
    std::vector<QRectF> viewRects;
    QStringList notices;
    std::vector<int> kinds;
};

class CountingWindow : public GVWindowControllerInterface {
public:
    void documentUpdate() override { ++updates; }
    void updateDepthDisplay() override { ++depthUpdates; }
    int updates = 0;
    int depthUpdates = 0;
};

// Counts a notification's posts while alive.
struct PostCounter {
    // The null object means posts from any sender are counted. The callback captures this, so a
    // counter must not be copied or moved, and the destructor removes the observer before count
    // goes away.
    explicit PostCounter(const QString &name) {
        token = ns::NotificationCenter::defaultCenter().addObserverForName(
            name, nullptr, [this](const ns::Notification &) { ++count; });
    }
    ~PostCounter() { ns::NotificationCenter::defaultCenter().removeObserver(token); }
    int count = 0;
    ns::ObserverToken token;
};

struct SettingsTest : ::testing::Test {
    OpenDocument document;
    std::shared_ptr<SettingsCanvas> canvas = std::make_shared<SettingsCanvas>();
    void SetUp() override {
        document->setCanvas(canvas);
        // The fractions matter to the canvas size test, which expects 200 and 100 back through
        // valueForKey().
        document->setCanvasSize(QSizeF(200.7, 100.2));
    }
    ns::UndoManager &undo() { return *document->undoManager(); }
    // Ends the event's undo group, as the event loop does.
    void endEvent() { QCoreApplication::processEvents(); }
};

TEST_F(SettingsTest, GridSpacingIsAtLeastOneUndoesAndIsAnnounced) {
    for (qint64 asked : {qint64(0), qint64(-3)}) {
        // Setting 25 in a group of its own, before the counter exists, keeps its notification out
        // of the count and gives the later undo a known value to return to. Zero and a negative
        // number both end up as 1.
        document->setGridSpacing(25);
        endEvent();
        PostCounter posts(GVDocumentDidChangeGridSpacingNotification);
        document->setGridSpacing(asked);
        endEvent();
        EXPECT_EQ(document->gridSpacing(), 1);
        EXPECT_EQ(posts.count, 1);
        undo().undo();
        EXPECT_EQ(document->gridSpacing(), 25);
    }
}

TEST_F(SettingsTest, SettersNameTheirUndoSteps) {
    struct Case {
        std::function<void(GVDocument &)> change;
        const char *name;
    };
    // The order matters, because every case runs on the document the previous one left. Hiding the
    // grid needs it shown first, the two guide toggles start from visible guides and end there,
    // and Remove Guide takes away the guide that Add Guide has just put in.
    const std::vector<Case> cases{
        {[](GVDocument &d) { d.setShowsGrid(true); }, "Show Grid"},
        {[](GVDocument &d) { d.setShowsGrid(false); }, "Hide Grid"},
        {[](GVDocument &d) { d.toggleSnapToGuides(); }, "Snap to Guides"},
        {[](GVDocument &d) { d.toggleSnapToCanvasBounds(); }, "Snap to Canvas Bounds"},
        {[](GVDocument &d) { d.toggleSnapToLayers(); }, "Snap to Layer Bounds"},
        {[](GVDocument &d) { d.toggleSnapToShapes(); }, "Snap to Shapes"},
        {[](GVDocument &d) { d.toggleSnapToSelection(); }, "Snap to Selection"},
        {[](GVDocument &d) { d.toggleSnapToCanvasRulers(); }, "Snap to Canvas Rulers"},
        {[](GVDocument &d) { d.toggleGuidesAction(); }, "Hide Guides"},
        {[](GVDocument &d) { d.toggleGuidesAction(); }, "Show Guides"},
        {[](GVDocument &d) { d.addGuideAtLocation(5, true); }, "Add Guide"},
        {[](GVDocument &d) { d.removeGuide(d.guides().front()); }, "Remove Guide"},
    };
    for (const Case &c : cases) {
        c.change(*document.document);
        // The name reaches the undo manager only when the group closes, so the events must run
        // before it is read.
        endEvent();
        EXPECT_EQ(undo().undoActionName(), QString::fromLatin1(c.name));
    }
}

TEST_F(SettingsTest, HiddenGridNeverSnapsAndTheShapeCarriesTheSwitches) {
    document->setSnapsToGrid(true);
    // Grid snapping stays switched on in the document, yet the shape reports it off while the grid
    // is hidden. Showing the grid again is enough to bring it back.
    document->setShowsGrid(false);
    document->setSnapsToShapes(false);
    document->setSnapsToCanvasRulers(true);
    auto shape = document->snapShape();
    ASSERT_TRUE(shape);
    EXPECT_FALSE(shape->snapToGrid());
    EXPECT_FALSE(shape->snapToShapes());
    EXPECT_TRUE(shape->snapToCanvasRulers());
    // This switch is not set above, so it is compared with the document's own value instead of a
    // fixed one.
    EXPECT_EQ(shape->snapToGuides(), document->snapsToGuides());
    document->setShowsGrid(true);
    EXPECT_TRUE(document->snapShape()->snapToGrid());
    EXPECT_NE(document->snapShape(), shape); // one for every drag
    // The snap shape depends on a canvas; without one the document returns null, which callers
    // have to expect.
    document->setCanvas(nullptr);
    EXPECT_FALSE(document->snapShape());
}

TEST_F(SettingsTest, TemporarySnappingSwitchIsNeitherUndoableNorAChange) {
    // Closes any group still open from SetUp, so that the step count taken next cannot grow on its
    // own.
    endEvent();
    const int steps = undo().undoCount();
    document->toggleDisableSnapping();
    EXPECT_TRUE(document->shouldDisableSnapping());
    document->toggleDisableSnapping();
    endEvent();
    EXPECT_FALSE(document->shouldDisableSnapping());
    EXPECT_EQ(canvas->notices, QStringList({"Snapping temporarily disabled", "Snapping enabled"}));
    EXPECT_EQ(canvas->kinds, std::vector<int>({2, 2}));
    EXPECT_EQ(undo().undoCount(), steps);
    EXPECT_FALSE(document->isDocumentEdited());
}

TEST_F(SettingsTest, GuidesAreFoundAcrossTheirOwnLine) {
    auto vertical = document->addGuideAtLocation(100, true);
    auto horizontal = document->addGuideAtLocation(100, false);
    struct Case {
        QPointF point;
        double slop;
        std::shared_ptr<GVCanvasGuide> expected;
    };
    // Only the coordinate across the guide counts: x for a vertical one, y for a horizontal one.
    // The slop is exclusive, so with slop 3 a point at 102 (distance 2) hits the guide at 100
    // while 103 (distance 3) misses. At (100, 100) both guides match and the vertical one, added
    // first, is returned.
    const std::vector<Case> cases{
        {{102, 500}, 3, vertical}, {{500, 98}, 3, horizontal},   {{500, 101}, 3, horizontal},
        {{103, 500}, 3, nullptr},  {{112, 500}, 12.5, vertical}, {{100, 100}, 3, vertical},
    };
    for (const Case &c : cases)
        EXPECT_EQ(document->guideUnderLocation(c.point, c.slop), c.expected)
            << c.point.x() << "," << c.point.y();
    document->removeGuide(vertical);
    EXPECT_FALSE(document->guideUnderLocation(QPointF(500, 500)));
    // This point is also only 2 away from where the removed vertical guide stood, so the
    // horizontal guide must be found at distance 1 with the default slop.
    EXPECT_EQ(document->guideUnderLocation(QPointF(102, 101)), horizontal);
}

TEST_F(SettingsTest, OfTwoGuidesWithinTheSlopTheFirstAddedWins) {
    auto first = document->addGuideAtLocation(101, true);
    document->addGuideAtLocation(100, true);
    // The point lies exactly on the second guide and 1 away from the first, so the order of adding
    // decides, not the distance.
    EXPECT_EQ(document->guideUnderLocation(QPointF(100, 0)), first);
}

TEST_F(SettingsTest, AddingAGuideShowsGuidesAndOneUndoTakesBothBack) {
    document->setShowGuides(false);
    // Hiding the guides gets its own undo step; otherwise the undo below would take it back too,
    // and showGuides() would end up true.
    endEvent();
    canvas->cursorRebuilds = 0;
    auto guide = document->addGuideAtLocation(40, false);
    endEvent();
    EXPECT_TRUE(document->showGuides());
    EXPECT_EQ(guide->document(), document.document);
    EXPECT_GT(canvas->cursorRebuilds, 0);
    ASSERT_FALSE(canvas->viewRects.empty());
    // The last redraw request must include the new guide's line at y = 40.
    EXPECT_TRUE(canvas->viewRects.back().contains(QPointF(50, 40)));
    undo().undo();
    EXPECT_TRUE(document->guides().empty());
    EXPECT_FALSE(document->showGuides());
    // The test still holds the guide, so it outlives its removal from the document; undo must
    // clear its link back to the document.
    EXPECT_EQ(guide->document(), nullptr);
    undo().redo();
    EXPECT_EQ(document->guides().size(), 1u);
    EXPECT_TRUE(document->showGuides());
}

TEST_F(SettingsTest, RemovingAllGuidesUndoesInOneStep) {
    // Gives a vertical guide at 0, a horizontal one at 10 and a vertical one at 20, all within one
    // undo group.
    for (int i = 0; i < 3; ++i)
        document->addGuideAtLocation(10 * i, i % 2 == 0);
    endEvent();
    const QVariantList before = document->guideDictionaries();
    document->removeGuidesAction();
    endEvent();
    EXPECT_TRUE(document->guides().empty());
    undo().undo();
    // Comparing the dictionary lists checks the order of the restored guides as well as their
    // contents.
    EXPECT_EQ(document->guideDictionaries(), before);
    document->removeGuideAction(QVariant::fromValue(document->guides().front()));
    // The action accepts any QVariant and ignores one that holds no guide, so three guides drop to
    // two, not one.
    document->removeGuideAction(QStringLiteral("not a guide"));
    EXPECT_EQ(document->guides().size(), 2u);
}

TEST_F(SettingsTest, GuideMovesUndoAndScaleWithTheImage) {
    auto guide = document->addGuideAtLocation(101, true);
    endEvent();
    canvas->viewRects.clear();
    // Setting the location it already has must not ask for a redraw.
    guide->setLocation(101);
    EXPECT_TRUE(canvas->viewRects.empty());
    // The vertical guide uses only the first factor: 101 * 0.5 = 50.5, kept as the whole number
    // 50. The 3 has no effect on it, and the move makes a single redraw request.
    guide->scaleXBy(0.5, 3);
    EXPECT_EQ(guide->location(), 50);
    EXPECT_EQ(canvas->viewRects.size(), 1u);
    endEvent();
    undo().undo();
    EXPECT_EQ(guide->location(), 101);
    auto copy = GVCanvasGuide::guideWithDictionaryRepresentation(guide->dictionaryRepresentation());
    EXPECT_EQ(copy->location(), 101);
    EXPECT_TRUE(copy->isVertical());
    EXPECT_FALSE(copy->isHit());
}

TEST_F(SettingsTest, UnchangedResolutionDoesNothingAChangeIsAnnounced) {
    auto window = std::make_shared<CountingWindow>();
    document->setWindowController(window);
    endEvent();
    const int steps = undo().undoCount();
    {
        // The block ends the counter before the undo below, so only posts from the two setter
        // calls are counted.
        PostCounter posts(GVCanvasBorderRulerUnitsDidChangeNotification);
        // Assigning the current resolution must leave no trace: no post and no undo step.
        document->setDpi(document->dpi());
        endEvent();
        EXPECT_EQ(posts.count, 0);
        EXPECT_EQ(undo().undoCount(), steps);
        // The single number sets both axes, and one undo later brings both back to 72.
        document->setDPI(300);
        endEvent();
        EXPECT_EQ(posts.count, 1);
        EXPECT_EQ(window->updates, 1);
    }
    EXPECT_EQ(document->dpi(), QSizeF(300, 300));
    EXPECT_EQ(document->measurementFormatter()->dpi(), 300);
    undo().undo();
    EXPECT_EQ(document->dpi(), QSizeF(72, 72));
}

TEST_F(SettingsTest, RulerUnitIsTheApplicationsAndCanvasSizeIsTruncated) {
    OpenDocument other;
    GVDocument::setRulerUnit(2);
    // The unit is set through a static method and read from another document, which shows that it
    // is shared and not kept per document.
    EXPECT_EQ(other->rulerUnit(), 2);
    EXPECT_EQ(document->measurementFormatter()->measurementFormat(), 2u);
    // Put back because the static unit would otherwise carry over into later tests in the same
    // process.
    GVDocument::setRulerUnit(0);
    EXPECT_EQ(document->valueForKey(QStringLiteral("canvasWidth")).toInt(), 200);
    EXPECT_EQ(document->valueForKey(QStringLiteral("canvasHeight")).toInt(), 100);
}

TEST_F(SettingsTest, SettingsSurviveANativeSaveAndReopen) {
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("settings.orvia"));
    document->setShowsGrid(true);
    document->setGridSpacing(17);
    document->setGridDrawsDots(true);
    document->setScalesGrid(false);
    document->setGridBlendMode(3);
    document->setGridColor(QColor(10, 20, 30));
    document->setSnapsToGrid(true);
    document->setSnapsToGuides(false);
    document->setSnapsToDocumentBounds(false);
    document->setSnapsToLayerBounds(false);
    document->setSnapsToShapes(true);
    document->setSnapsToSelection(false);
    document->setSnapsToCanvasRulers(true);
    document->addGuideAtLocation(12, true);
    // A guide may lie outside the canvas; its negative location has to survive the file as well.
    document->addGuideAtLocation(-7, false);
    document->setLockGuides(true);
    // Different values per axis show that the two resolutions are stored separately and not
    // swapped.
    document->setDpi(QSizeF(300, 150));
    ns::Error error;
    ASSERT_TRUE(
        document->saveToFile(file, GVOrviaTypeIdentifier, ns::Document::SaveOperationType::SaveAs, &error))
        << error.description().toStdString();

    auto reopened = GVDocument::create();
    ASSERT_TRUE(reopened->initWithContentsOfFile(file, GVOrviaTypeIdentifier, &error));
    reopened->makeWindowControllers();
    EXPECT_TRUE(reopened->showsGrid());
    EXPECT_EQ(reopened->gridSpacing(), 17);
    EXPECT_TRUE(reopened->gridDrawsDots());
    EXPECT_FALSE(reopened->scalesGrid());
    EXPECT_EQ(reopened->gridBlendMode(), 3);
    // rgb() leaves out the alpha, so only the three colour channels are compared.
    EXPECT_EQ(reopened->gridColor().rgb(), QColor(10, 20, 30).rgb());
    EXPECT_TRUE(reopened->snapsToGrid());
    EXPECT_FALSE(reopened->snapsToGuides());
    EXPECT_FALSE(reopened->snapsToDocumentBounds());
    EXPECT_FALSE(reopened->snapsToLayerBounds());
    EXPECT_TRUE(reopened->snapsToShapes());
    EXPECT_FALSE(reopened->snapsToSelection());
    EXPECT_TRUE(reopened->snapsToCanvasRulers());
    EXPECT_EQ(reopened->guideDictionaries(), document->guideDictionaries());
    ASSERT_EQ(reopened->guides().size(), 2u);
    // Guides read from the file must be tied to the reopened document, as added ones are to
    // theirs.
    EXPECT_EQ(reopened->guides().front()->document(), reopened);
    EXPECT_TRUE(reopened->showGuides());
    EXPECT_TRUE(reopened->lockGuides());
    EXPECT_EQ(reopened->dpi(), QSizeF(300, 150));
    // Loading goes through without leaving undo steps, so the user cannot undo the opening of a
    // file.
    EXPECT_FALSE(reopened->undoManager()->canUndo());
    // This document was created directly and not through OpenDocument, so the test closes it
    // itself.
    reopened->close();
}

} // namespace
