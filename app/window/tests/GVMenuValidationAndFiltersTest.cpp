/*
 * Checks the titles and enabling of menu items, and what the filter commands do to a layer,
 * against a real document. One fixture plays the host of both command objects: they ask it for the
 * document, the layer list, the canvas scale, colours and files, and it answers from plain fields
 * that a test can change. A test sets up layers and a selection or a clicked row, validates an
 * item or calls a command, then reads the title, the layer's pixels, its style chain or the undo
 * name. The last filter and the list cell factory are shared by the whole process, so the fixture
 * clears them around a test.
 */
#include "WindowTestSupport.h"

#include "ci/CIContext.h"
#include "filters/GVFilterFrame.h"
#include "filterstack/GVZaredaFilter.h"
#include "filterstack/GVZaredaWindowController.h"
#include "layers/GVLayerListCellInterface.h"
#include "ns/Menu.h"
#include "window/GVFilterCommands.h"
#include "window/GVLayerCommands.h"
#include "window/GVLayersListCellViewController.h"
#include "window/GVLayersListController.h"
#include "window/GVPluginInvoker.h"

#include <gtest/gtest.h>

namespace {

// Plays the window for both command objects, so that no real window has to answer them. The
// commands hold a pointer back to this object, which ties their use to its lifetime. The fields
// are the state that the host methods report, so assigning one changes what the next validation or
// command sees.
struct Fixture : GVLayerCommandsHost, GVFilterCommandsHost {
    Modifiers modifiers;
    std::shared_ptr<GVDocument> document;
    GVLayersListOutlineView outline;
    GVLayersListController *list = nullptr;
    // The base classes are already built when these two initialisers run, so the casts are valid,
    // but the fields declared further down, such as the scale and the colours, have no value yet
    // at that moment.
    GVLayerCommands commands{static_cast<GVLayerCommandsHost *>(this)};
    GVFilterCommands filters{static_cast<GVFilterCommandsHost *>(this)};
    double scale = 1;
    bool fullScreen = false;
    cg::Color front = cg::Color::fromQColor(QColor(255, 0, 0));
    cg::Color back = cg::Color::fromQColor(QColor(0, 0, 255));
    // Layers in the order in which a command asked for their filter palette. No palette opens; a
    // test reads the requests from here.
    std::vector<std::shared_ptr<GVLayer>> paletteShownFor;

    // The shared state is reset before the document exists, so that nothing left by an earlier
    // test shows up in its titles or its last filter.
    Fixture() {
        resetWindowTestState();
        GVZaredaFilter::installLayerCoders();
        GVZaredaWindowController::installLastAppliedFilterChainHooks();
        GVZaredaWindowController::resetForTesting();
        GVFilterCommands::clearLastFilterSettings();
        GVLayersListCellViewController::registerWithLayers();
        document = GVDocument::create();
        document->setCanvasSize(QSizeF(8, 4));
        document->makeWindowControllers();
        // The list gets a weak pointer, because a shared one held in its callback would keep the
        // document alive for as long as the callback exists. Once the document is gone the
        // callback answers null.
        std::weak_ptr<GVDocument> weak = document;
        list =
            GVLayersListController::layersListControllerWithOutline(&outline, [weak] { return weak.lock(); });
    }
    // The body runs before the members are destroyed, so the document can still be closed here.
    // The cell factory and both records of the last filter outlive the fixture unless they are
    // cleared.
    ~Fixture() override {
        document->close();
        GVSetLayerListCellFactory(nullptr);
        GVZaredaWindowController::resetForTesting();
        GVFilterCommands::clearLastFilterSettings();
    }
    std::shared_ptr<GVDocument> commandDocument() const override { return document; }
    GVLayersListController *commandLayersList() const override { return list; }
    double canvasScale() const override { return scale; }
    bool isInFullScreen() const override { return fullScreen; }
    std::shared_ptr<GVDocument> filterDocument() const override { return document; }
    // Passes the question on to the layer commands, so that filters and layer menu items agree on
    // their target, a right-clicked row included.
    std::shared_ptr<GVLayer> layerListClickedOrCurrentRow() const override {
        return commands.layerListClickedOrCurrentRow();
    }
    cg::Color frontColor() const override { return front; }
    cg::Color backColor() const override { return back; }
    void showLayerFiltersForLayer(const std::shared_ptr<GVLayer> &layer, bool) override {
        paletteShownFor.push_back(layer);
    }
    // Takes the place of a file dialog: it notes what was asked and returns at once with the
    // prepared answer. While a test has not set chosenFile, the answer counts as a cancelled
    // dialog.
    QString chooseFileForFilterInput(const QString &title, const QString &nameFilter) override {
        chooserTitles << title;
        chooserFilters << nameFilter;
        return chosenFile;
    }
    QString chosenFile;
    QStringList chooserTitles, chooserFilters;

    // Makes a layer as large as the canvas, 8 by 4, filled with one colour. A later layer lies
    // above the earlier ones, so the last one added is row 0 of the outline.
    std::shared_ptr<GVBitmapLayer> add(const QString &name, QColor fill = Qt::white) {
        QImage image(8, 4, QImage::Format_RGBA8888_Premultiplied);
        image.fill(fill);
        auto layer = GVBitmapLayer::layerWithImage(cg::Image::createFromQImage(image), QPointF(), document);
        layer->setLayerName(name);
        document->baseGroup()->addLayer(layer);
        return layer;
    }
    // Validation both returns the enabled state and rewrites the item's title, so one call yields
    // both. The item starts out as "x", which makes a title that validation left alone easy to
    // spot in a failure.
    QString title(const char *action, qint64 tag = 0, bool *enabled = nullptr) {
        ns::MenuItem item(QStringLiteral("x"), QString::fromLatin1(action));
        item.setTag(tag);
        const bool on = commands.validateMenuItem(&item);
        if (enabled) *enabled = on;
        return item.title();
    }
    bool enabled(const char *action, qint64 tag = 0) {
        bool on = false;
        title(action, tag, &on);
        return on;
    }
};

// Renders the layer and reads one pixel, with y counted down from the top row. If no image comes
// back the result is an invalid colour, which equals none of the expected ones, so the comparison
// fails instead of crashing.
QColor pixelOf(const std::shared_ptr<GVBitmapLayer> &layer, int x, int y) {
    const cg::ImageRef image = layer->newCGImageRefWithOptions({});
    return image ? image->toQImage().pixelColor(x, y) : QColor();
}

TEST(GVMenuValidation, TitlesNameTheLayerTheGroupOrTheCount) {
    Fixture f;
    auto sky = f.add(QStringLiteral("Sky"));
    f.document->selectLayer(sky);
    EXPECT_EQ(f.title("toggleLockLayer:"), QStringLiteral("Lock Layer “Sky”"));
    EXPECT_EQ(f.title("toggleLayerVisibility:"), QStringLiteral("Hide Layer “Sky”"));
    EXPECT_EQ(f.title("removeSelectedLayers:"), QStringLiteral("Delete Layer “Sky”"));
    EXPECT_EQ(f.title("duplicateLayer:"), QStringLiteral("Duplicate Layer “Sky”"));
    // An empty name drops the quoted part altogether, so no pair of empty quotes is left in the
    // title.
    sky->setLayerName(QString(""));
    EXPECT_EQ(f.title("toggleLockLayer:"), QStringLiteral("Lock Layer"));
    EXPECT_EQ(f.title("removeSelectedLayers:"), QStringLiteral("Delete Layer"));

    auto trees = GVGroupLayer::layerWithSize(QSizeF(), f.document);
    trees->setLayerName(QStringLiteral("Trees"));
    f.document->baseGroup()->addLayer(trees);
    f.document->selectLayer(trees);
    // For the same group, deleting and duplicating say "Group" while locking still says "Layer".
    EXPECT_EQ(f.title("removeSelectedLayers:"), QStringLiteral("Delete Group “Trees”"));
    EXPECT_EQ(f.title("duplicateLayer:"), QStringLiteral("Duplicate Group “Trees”"));
    EXPECT_EQ(f.title("toggleLockLayer:"), QStringLiteral("Lock Layer “Trees”"));

    auto c = f.add(QStringLiteral("C"));
    // A group in a mixed selection counts as one layer: two bitmap layers and one group make
    // three.
    f.document->selectLayers({sky, trees, c});
    EXPECT_EQ(f.title("removeSelectedLayers:"), QStringLiteral("Delete 3 Layers"));
    EXPECT_EQ(f.title("duplicateLayer:"), QStringLiteral("Duplicate Selected Layers"));
    EXPECT_EQ(f.title("toggleLockLayer:"), QStringLiteral("Lock Selected Layers"));
    // One locked layer among three is enough to turn the title to "Unlock".
    c->setLocked(true);
    EXPECT_EQ(f.title("toggleLockLayer:"), QStringLiteral("Unlock Selected Layers"));
}

TEST(GVMenuValidation, MaskItemsFollowTheRightClickedRowOrTheSelection) {
    Fixture f;
    auto a = f.add(QStringLiteral("A"));
    auto sky = f.add(QStringLiteral("Sky"));
    // A is selected in both the list and the document while the clicked row points at Sky. A title
    // that names Sky therefore shows that the clicked row wins over the selection.
    f.list->selectLayer(a);
    f.document->selectLayer(a);
    f.outline.setClickedRow(0); // Sky
    EXPECT_EQ(f.title("toggleLayerMaskAction:"), QStringLiteral("Add Layer Mask to “Sky”"));
    EXPECT_FALSE(f.enabled("toggleLayerMaskEnabledAction:"));
    EXPECT_FALSE(f.enabled("ejectLayerMaskAction:"));
    // The mask turns the same item from adding to deleting, and it is also what enables the two
    // items that were off before.
    sky->addMask();
    EXPECT_EQ(f.title("toggleLayerMaskAction:"), QStringLiteral("Delete Layer Mask from “Sky”"));
    EXPECT_EQ(f.title("toggleLayerMaskEnabledAction:"), QStringLiteral("Disable Layer Mask"));
    EXPECT_TRUE(f.enabled("ejectLayerMaskAction:"));
    // Row -1 means that no row was clicked, so the selection decides again. Sky has a mask and A
    // has none, and this mix still offers to add masks, while switching a mask on or off is
    // disabled.
    f.outline.setClickedRow(-1);
    f.document->selectLayers({a, sky});
    EXPECT_EQ(f.title("toggleLayerMaskAction:"), QStringLiteral("Add Layer Masks"));
    EXPECT_FALSE(f.enabled("toggleLayerMaskEnabledAction:"));
}

TEST(GVMenuValidation, ZoomFullScreenRasterizeAndLastFilterItems) {
    Fixture f;
    auto a = f.add(QStringLiteral("A"));
    f.document->selectLayer(a);
    // The titles do not follow one fixed factor. With tag 50, a scale of 0.5 leads to 25%, yet
    // 0.499 leads to 50%, so these two cases hold the boundary in place. With tag 8, a scale of 2
    // leads to 800%, four times as much, but 8 leads to 3500% and not 3200%.
    struct Case {
        double scale;
        qint64 tag;
        const char *title;
    };
    for (const Case c :
         {Case{0.5, 50, "25%"}, Case{0.499, 50, "50%"}, Case{8, 8, "3500%"}, Case{2, 8, "800%"}}) {
        // Validation reads the scale through canvasScale(), so setting the field is all that is
        // needed to change the zoom.
        f.scale = c.scale;
        EXPECT_EQ(f.title("scaleToTag:", c.tag), QString::fromLatin1(c.title)) << c.scale;
    }
    // At a scale of exactly 1 the canvas already has its actual size, so the item is off; at 0.5
    // it is on.
    f.scale = 1;
    EXPECT_FALSE(f.enabled("scaleToActualSize:"));
    f.scale = 0.5;
    EXPECT_TRUE(f.enabled("scaleToActualSize:"));
    EXPECT_EQ(f.title("gvtoggleFullScreen:"), QStringLiteral("Enter Full Screen"));
    f.fullScreen = true;
    EXPECT_EQ(f.title("gvtoggleFullScreen:"), QStringLiteral("Exit Full Screen"));
    // The selected layer is a bitmap, so the item keeps its general title and stays disabled.
    EXPECT_EQ(f.title("rasterizeShapeLayer:"), QStringLiteral("Rasterize Shape Layer"));
    EXPECT_FALSE(f.enabled("rasterizeShapeLayer:"));
    GVInstallShapeLayerFactory();
    EXPECT_TRUE(f.enabled("addNewShapeLayer:")) << "with the window's maker of shape layers";

    // These two checks must come before a filter is applied, since they rely on the empty record
    // that the constructor left.
    EXPECT_EQ(f.title("callLastFilter:"), QStringLiteral("Last Filter"));
    EXPECT_FALSE(f.enabled("callLastFilter:"));
    f.filters.zaredaFilterSelected(QStringLiteral("CIColorInvert"));
    EXPECT_EQ(f.title("callLastFilter:"),
              ci::CIFilter::localizedNameForFilterName(QStringLiteral("CIColorInvert")));
    EXPECT_TRUE(f.enabled("callLastFilter:"));
    // A chain of two filters has no single name to show, so the title falls back to the general
    // one, even though both entries are the same filter.
    GVZaredaWindowController::setLastAppliedFilterChain(
        QVariantList{QVariantMap{{"name", "CIColorInvert"}}, QVariantMap{{"name", "CIColorInvert"}}});
    EXPECT_EQ(f.title("callLastFilter:"), QStringLiteral("Last Filter"));
}

TEST(GVMenuValidation, TheLockToggleOnARightClickedRowNamesItsStep) {
    Fixture f;
    auto a = f.add(QStringLiteral("A"));
    auto b = f.add(QStringLiteral("B"));
    f.list->selectLayer(a);
    f.document->selectLayer(a);
    // The click is on B while A is selected, so the lock has to land on B and leave A as it was.
    f.outline.setClickedRow(0); // B
    // Events still pending from adding the layers are handled first, so that they cannot run
    // between the toggle and the undo name read at the end.
    QCoreApplication::processEvents();
    f.commands.toggleLockLayer();
    EXPECT_TRUE(b->locked());
    EXPECT_FALSE(a->locked());
    QCoreApplication::processEvents();
    EXPECT_EQ(f.document->undoManager()->undoActionName(), QStringLiteral("Lock Layer"));
}

TEST(GVFilterCommandsTest, ALayerFilterGoesToTheFrontOfTheChainAndLastFilterAppliesItAgain) {
    Fixture f;
    auto a = f.add(QStringLiteral("A"));
    f.document->selectLayer(a);
    f.filters.zaredaFilterSelected(QStringLiteral("CIColorInvert"));
    ASSERT_EQ(a->styleChain().size(), 1u);
    EXPECT_TRUE(a->showStyleChain());
    ASSERT_EQ(f.paletteShownFor.size(), 1u);
    EXPECT_EQ(f.paletteShownFor.front(), a);
    // Repeating the filter adds a second entry to the chain and does not replace the first, so the
    // size goes from 1 to 2.
    f.filters.callLastFilter();
    EXPECT_EQ(a->styleChain().size(), 2u);
}

TEST(GVFilterCommandsTest, APluginTitledWithAnEllipsisNamesLastFilterAndTheMostRecentFilterWins) {
    Fixture f;
    auto a = f.add(QStringLiteral("A"));
    f.document->selectLayer(a);
    f.filters.zaredaFilterSelected(QStringLiteral("CIColorInvert"));
    int runs = 0;
    auto blur = std::make_shared<GVPluginInvoker>();
    // Returns the image it was given, so the layer keeps its look and the counter is the evidence
    // that the plug-in ran.
    blur->imageCall = [&](const ci::CIImagePtr &image, const QVariant &) {
        ++runs;
        return image;
    };
    // Three dots, the single ellipsis character and a mix of both are all stripped from the end,
    // so the three titles give the same name.
    for (const QString &title :
         {QStringLiteral("Blur..."), QStringLiteral("Blur…"), QStringLiteral("Blur...…")}) {
        f.filters.callFilter(blur, title);
        EXPECT_EQ(GVFilterCommands::lastFilterTitle(), QStringLiteral("Blur")) << title.toStdString();
    }
    // The loop ran the plug-in three times, and Last Filter makes it four. The unchanged chain
    // length shows that the earlier layer filter was not applied again instead.
    const size_t chain = a->styleChain().size();
    f.filters.callLastFilter();
    EXPECT_EQ(runs, 4) << "the plug-in ran after the layer filter, so it is what Last Filter repeats";
    EXPECT_EQ(a->styleChain().size(), chain);
}

TEST(GVFilterCommandsTest, AThrowingPluginLeavesNoThreadEntriesAndTheLayerUnchanged) {
    Fixture f;
    auto a = f.add(QStringLiteral("A"), Qt::green);
    f.document->selectLayer(a);
    auto bad = std::make_shared<GVPluginInvoker>();
    bool sawEntries = false;
    // The return type is spelled out because the body only throws; left to deduction it would be
    // void and would not fit imageCall. The entries are compared during the call, as they are
    // expected to be gone afterwards.
    bad->imageCall = [&](const ci::CIImagePtr &, const QVariant &) -> ci::CIImagePtr {
        sawEntries = GVPluginInvoker::threadCurrentDocument() == f.document &&
                     GVPluginInvoker::threadCurrentLayer() == a;
        throw std::runtime_error("broken plug-in");
    };
    f.filters.callFilter(bad, QStringLiteral("Broken"));
    // Reaching this line already shows that callFilter let no exception out. The next checks make
    // sure that the entries set for the call are cleared after a throw too, so a later plug-in on
    // this thread does not see an old document or layer.
    EXPECT_TRUE(sawEntries);
    EXPECT_FALSE(GVPluginInvoker::threadCurrentDocument());
    EXPECT_FALSE(GVPluginInvoker::threadCurrentLayer());
    EXPECT_EQ(pixelOf(a, 1, 1), QColor(Qt::green));
}

TEST(GVFilterCommandsTest, FilterByNameChangesTheCurrentLayerAndGeneratorsTakeTheWellColours) {
    Fixture f;
    auto below = f.add(QStringLiteral("Below"), Qt::white);
    auto a = f.add(QStringLiteral("A"), Qt::white);
    f.document->selectLayer(a);
    // This path changes the pixels of the current layer: white inverts to black, while the layer
    // below stays white.
    f.filters.callFilterWithName(QStringLiteral("CIColorInvert"));
    EXPECT_EQ(pixelOf(a, 2, 2), QColor(Qt::black));
    EXPECT_EQ(pixelOf(below, 2, 2), QColor(Qt::white));
    // A checkerboard generator has no natural edge, so the zero offset checks that the result
    // still starts at the layer's origin.
    f.filters.callFilterWithName(QStringLiteral("CICheckerboardGenerator"));
    EXPECT_EQ(a->drawDelta(), QPointF());
    // Which square covers the corner is left open, so either of the fixture's two colours passes.
    // A different colour would mean that the wells were not used.
    const QColor first = pixelOf(a, 0, 0);
    EXPECT_TRUE(first == QColor(255, 0, 0) || first == QColor(0, 0, 255)) << first.name().toStdString();
}

TEST(GVFilterCommandsTest, ALockedLayerIsNotFiltered) {
    Fixture f;
    // Keeps the warning about locked layers from appearing, so that the refusal itself can be
    // tested without a message to answer.
    ScopedPreference quiet(QStringLiteral("suppressLockedWarning"), true);
    auto a = f.add(QStringLiteral("A"), Qt::white);
    f.document->selectLayer(a);
    a->setLocked(true);
    f.filters.callFilterWithName(QStringLiteral("CIColorInvert"));
    EXPECT_EQ(pixelOf(a, 2, 2), QColor(Qt::white));
    // The style chain is a second way to filter a layer and must refuse a locked one as well, so
    // both commands are tried.
    f.filters.zaredaFilterSelected(QStringLiteral("CIColorInvert"));
    EXPECT_TRUE(a->styleChain().empty());
}

TEST(GVFilterCommandsTest, AReplayedSkewOfFortyFiveDegreesIsATangentOfOne) {
    // The saved skew is in degrees and ends up as its tangent: tan 45° is 1, which lands in m21.
    const QTransform t = GVFilterCommands::transformFromSavedParameters(
        QVariantMap{{"tx", 0.5}, {"ty", 0.5}, {"sx", 1}, {"sy", 1}, {"sk", 45}, {"r", 0}},
        QRectF(10, 20, 100, 50));
    EXPECT_NEAR(t.m21(), 1.0, 1e-9);
    // With no skew or rotation and a scale of 1, just the shift is left: 10 + 0.5 × 100 = 60
    // across and 20 + 0.5 × 50 = 45 up.
    const QTransform moved = GVFilterCommands::transformFromSavedParameters(
        QVariantMap{{"tx", 0.5}, {"ty", 0.5}, {"sx", 1}, {"sy", 1}, {"sk", 0}, {"r", 0}},
        QRectF(10, 20, 100, 50));
    EXPECT_NEAR(moved.dx(), 60, 1e-9) << "tx is a fraction of the start extent from its origin";
    EXPECT_NEAR(moved.dy(), 45, 1e-9);
    // A vector of five entries gives nothing.
    EXPECT_FALSE(
        GVFilterCommands::valueFromSavedParameter(
            QStringLiteral("CIVector"), QVariantMap{{"X", 1}, {"Y", 1}, {"Z", 1}, {"W", 1}, {"V", 1}})
            .isValid());
}

} // namespace

TEST(GVFilterCommandsTest, ALookUpTableFilterAsksForItsFileAndCancellingAddsNothing) {
    GVRegisterFilters();
    Fixture f;
    auto a = f.add(QStringLiteral("A"));
    f.document->selectLayer(a);
    // With no file prepared the chooser is asked once and the command stops there, so no filter
    // without its table enters the chain.
    f.filters.zaredaFilterSelected(QStringLiteral("GVLUTFilter"));
    ASSERT_EQ(f.chooserTitles.size(), 1);
    EXPECT_EQ(f.chooserTitles[0], QStringLiteral("Lookup Table (LUT)"));
    EXPECT_TRUE(f.chooserFilters[0].contains(QLatin1String("*.cube")));
    EXPECT_TRUE(a->styleChain().empty()) << "cancelled";

    // The test does not create this file; the filter joins the chain as soon as a path is chosen.
    // The second request brings the count of titles to 2.
    f.chosenFile = QStringLiteral("/tmp/grade.cube");
    f.filters.zaredaFilterSelected(QStringLiteral("GVLUTFilter"));
    ASSERT_EQ(a->styleChain().size(), 1u);
    EXPECT_EQ(f.chooserTitles.size(), 2);
    // A filter without a file input asks nothing.
    f.filters.zaredaFilterSelected(QStringLiteral("CIColorInvert"));
    EXPECT_EQ(f.chooserTitles.size(), 2);
    EXPECT_EQ(a->styleChain().size(), 2u);
}
