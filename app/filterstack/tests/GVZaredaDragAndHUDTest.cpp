// Dragging the filter palette's rows within a palette and between palettes of two documents, drops
// that cannot be taken, the HUD button and its fade-in on a manual animation clock, and the flatten
// question before a filter goes onto a layer with a selection.

#include "ZaredaPaletteTestSupport.h"

#include "canvas/GVCanvas.h"
#include "foundation/KLEventAdditions.h"
#include "ns/Clock.h"
#include "ns/Pasteboard.h"
#include "ns/UserDefaults.h"

#include <QMimeData>
#include <memory>

using namespace filterstacktest;
using namespace zaredatest;

namespace {

// Entries that are not a GVZaredaFilter are left out, so positions in the result match chain
// positions only while the chain holds nothing else.
QStringList names(const GVLayerFilterChain &chain) {
    QStringList out;
    for (const auto &entry : chain)
        if (auto *filter = dynamic_cast<GVZaredaFilter *>(entry.get())) out << filter->name();
    return out;
}

struct ZaredaDragTest : ZaredaPaletteTest {
    // The state provider is shared by the whole process. It is cleared here so that a held Alt
    // cannot leak into later tests, even when a test stops early at a failed ASSERT.
    void TearDown() override {
        KLEventAdditions::setStateProvider({});
        ZaredaPaletteTest::TearDown();
    }
    // Replaces the keyboard state with a fixed one that has the Option bit set. Letting go
    // installs an empty provider.
    void holdAlt(bool held) {
        if (!held) {
            KLEventAdditions::setStateProvider({});
            return;
        }
        KLEventAdditions::setStateProvider([] {
            return KLEventAdditions::InputState{KLEventAdditions::OptionKeyBit, 0, true};
        });
    }
    // Four filters: rows A, B, C, D.
    void addFour() {
        for (const char *name : {"CIColorControls", "CIExposureAdjust", "CIGaussianBlur", "CIColorInvert"})
            add(QString::fromLatin1(name));
    }
};

TEST_F(ZaredaDragTest, ASingleRowDragsOnlyWithAltAndThenCopies) {
    add(QStringLiteral("CIGaussianBlur"));
    // A lone row has no other position to move to, so without Alt there is no drag data at all.
    // With Alt the drag is a copy, which makes sense for one row too.
    EXPECT_EQ(palette->pasteboardWriterForRow(0), nullptr);
    holdAlt(true);
    // The caller owns the returned data. The drag pasteboard and acceptDrop() below only get the
    // raw pointer, so it has to live until the drop is done.
    std::unique_ptr<QMimeData> data(palette->pasteboardWriterForRow(0));
    ASSERT_TRUE(data);
    ns::Pasteboard::dragPasteboard().setMimeData(data.get());
    EXPECT_EQ(ns::Pasteboard::dragPasteboard().stringForType(GVZaredaViewController::filterIndexType), "0");
    EXPECT_EQ(ns::Pasteboard::dragPasteboard().stringForType(GVZaredaViewController::sourceDescriptionType),
              palette->paletteDescription());
    EXPECT_FALSE(
        ns::Pasteboard::dragPasteboard().dataForType(GVZaredaViewController::serializedFilterType).isEmpty());
    EXPECT_EQ(palette->validateDrop(false), Qt::CopyAction);
    EXPECT_EQ(palette->validateDrop(true), Qt::IgnoreAction);
    EXPECT_TRUE(palette->acceptDrop(data.get(), 1));
    endEvent();
    ASSERT_EQ(layer->styleChain().size(), 2u);
    // Equal names are not enough: if both rows shared one filter object, editing one would change
    // the other.
    EXPECT_NE(layer->styleChain()[0].get(), layer->styleChain()[1].get());
    EXPECT_EQ(names(layer->styleChain()),
              QStringList({QStringLiteral("CIGaussianBlur"), QStringLiteral("CIGaussianBlur")}));
}

TEST_F(ZaredaDragTest, MovesWithinThePaletteLandBeforeTheDropRow) {
    addFour();
    // The order is read from the chain, so the expectations below hold whichever end add() inserts
    // at.
    const QStringList start = names(layer->styleChain());
    ASSERT_EQ(start.size(), 4);
    // The same call answered with a copy in the single-row test. Here Alt is not held, so it
    // answers with a move.
    EXPECT_EQ(palette->validateDrop(false), Qt::MoveAction);
    // Just above or just below itself: no change and no reload (the editors stay).
    for (int dropRow : {1, 2}) {
        SCOPED_TRACE(dropRow);
        // Drop rows count the gaps between rows. For row 1, gap 1 lies just above it and gap 2
        // just below, so both leave it at index 1.
        std::unique_ptr<QMimeData> data(palette->pasteboardWriterForRow(1));
        // A reload would build new row controllers, so an unchanged pointer after the drop shows
        // that none took place.
        const auto *editorBefore = row(0);
        const int steps = undo()->undoCount();
        // A drop that changes nothing still counts as accepted, but it must not leave an undo
        // step.
        EXPECT_TRUE(palette->acceptDrop(data.get(), dropRow));
        EXPECT_EQ(names(layer->styleChain()), start);
        EXPECT_EQ(row(0), editorBefore);
        EXPECT_EQ(undo()->undoCount(), steps);
    }
    // Row 0 dropped between rows 2 and 3 lands at index 2.
    std::unique_ptr<QMimeData> data(palette->pasteboardWriterForRow(0));
    // The drop row is counted with the dragged row still in place. Taking row 0 out shifts the
    // others up by one, so gap 3 becomes index 2 and A B C D turns into B C A D.
    EXPECT_TRUE(palette->acceptDrop(data.get(), 3));
    endEvent();
    EXPECT_EQ(names(layer->styleChain()), QStringList({start[1], start[2], start[0], start[3]}));
    EXPECT_EQ(row(2)->filter()->name(), start[0]);
    // A row number that is not a row is refused.
    ns::Pasteboard &board = ns::Pasteboard::dragPasteboard();
    // The pasteboard is filled by hand with this palette's own description, so the drop is treated
    // as a move inside the palette and fails on the row number alone: 9 in a chain of four.
    board.clearContents();
    board.setString(QStringLiteral("9"), GVZaredaViewController::filterIndexType);
    board.setString(palette->paletteDescription(), GVZaredaViewController::sourceDescriptionType);
    std::unique_ptr<QMimeData> bad(board.newMimeDataCopy());
    EXPECT_FALSE(palette->acceptDrop(bad.get(), 0));
}

TEST_F(ZaredaDragTest, ARowFromAnotherDocumentsPaletteIsCopiedThere) {
    addFour();
    auto other = GVDocument::create();
    other->makeWindowControllers();
    other->setCanvasSize(QSizeF(50, 50));
    auto otherLayer = GVBitmapLayer::layerWithSize(QSizeF(50, 50), other);
    other->baseGroup()->addLayer(otherLayer);
    other->selectLayer(otherLayer);
    // Both insertions go to index 0, so the later one ends up first. The source chain is
    // CIExposureAdjust, CIColorInvert, and its row 1 is the CIColorInvert dragged below.
    otherLayer->insertStyleChainFilter(GVZaredaFilter::imageFilterWithName(QStringLiteral("CIColorInvert")),
                                       0);
    otherLayer->insertStyleChainFilter(
        GVZaredaFilter::imageFilterWithName(QStringLiteral("CIExposureAdjust")), 0);
    auto source = std::make_unique<GVZaredaViewController>();
    source->setDocument(other);
    source->view();
    // The palette shows the chain of the document's selected layer, so the layer is selected and
    // the document set before the rows are loaded.
    source->reloadStyleChain();
    ASSERT_EQ(source->filterControllers().size(), 2u);
    // Two palettes of one process are told apart.
    EXPECT_NE(source->paletteDescription(), palette->paletteDescription());

    std::unique_ptr<QMimeData> data(source->pasteboardWriterForRow(1));
    ASSERT_TRUE(data);
    // Alt is not held and the drop still copies, because the source description is not this
    // palette's own. Nothing is removed from the target chain, so the copy lands at the drop row
    // itself, index 2, and four filters become five.
    EXPECT_TRUE(palette->acceptDrop(data.get(), 2));
    endEvent();
    ASSERT_EQ(layer->styleChain().size(), 5u);
    EXPECT_EQ(names(layer->styleChain())[2], QStringLiteral("CIColorInvert"));
    // The source keeps its filter, and the copy is a filter of its own.
    EXPECT_EQ(otherLayer->styleChain().size(), 2u);
    EXPECT_NE(layer->styleChain()[2].get(), otherLayer->styleChain()[1].get());
    // The second palette goes first, then the event ends, and only then is the document it was
    // showing closed.
    source.reset();
    endEvent();
    other->close();
}

TEST_F(ZaredaDragTest, AForeignDropWithoutReadableFiltersInsertsNothingAndFails) {
    add(QStringLiteral("CIGaussianBlur"));
    struct Case {
        const char *name;
        QByteArray serialized;
    };
    // The source description used below names another palette, so the row index cannot be used for
    // a move and the filter has to come from the serialized data. The cases fail at successive
    // stages: no data, data that does not parse, and a readable list whose class is unknown.
    const Case cases[] = {
        {"no filter data", {}},
        {"not a property list", QByteArray("<plist><array><dict>")},
        {"a list of unknown classes",
         QByteArray("<?xml version=\"1.0\"?><plist version=\"1.0\"><array><dict><key>class</key>"
                    "<string>NoSuchFilterClass</string></dict></array></plist>")}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ns::Pasteboard &board = ns::Pasteboard::dragPasteboard();
        board.clearContents();
        board.setString(QStringLiteral("0"), GVZaredaViewController::filterIndexType);
        board.setString(QStringLiteral("GVZaredaViewController elsewhere 1"),
                        GVZaredaViewController::sourceDescriptionType);
        // An empty array leaves the type off the pasteboard altogether, which differs from
        // offering the type with no bytes.
        if (!c.serialized.isEmpty())
            board.setData(c.serialized, GVZaredaViewController::serializedFilterType);
        std::unique_ptr<QMimeData> data(board.newMimeDataCopy());
        EXPECT_FALSE(palette->acceptDrop(data.get(), 0));
        // The filter added at the start is still the only one, so a failed drop leaves the chain
        // as it was.
        EXPECT_EQ(layer->styleChain().size(), 1u);
    }
}

TEST_F(ZaredaDragTest, AHeightAskedOfAMissingRowIsADefault) {
    add(QStringLiteral("CIGaussianBlur"));
    // Row 5 lies past the only row and -1 before it. Both get the fixed height 34. The real row
    // must be taller, or the default could pass for a computed height.
    EXPECT_DOUBLE_EQ(palette->heightOfRow(5), 34);
    EXPECT_DOUBLE_EQ(palette->heightOfRow(-1), 34);
    EXPECT_GT(palette->heightOfRow(0), 34);
}

TEST_F(ZaredaPaletteTest, TheHUDButtonFollowsTheChainAndFadesTheHandlesIn) {
    EXPECT_FALSE(palette->hideHudButton()->isEnabled());
    EXPECT_EQ(palette->hudButtonImageName(), QStringLiteral("template.canvas.hud"));
    EXPECT_FALSE(palette->hudIsHidden());
    EXPECT_DOUBLE_EQ(palette->hudAnimationStep(), 1.0);
    add(QStringLiteral("CIGaussianBlur"));
    EXPECT_TRUE(palette->hideHudButton()->isEnabled());

    // On the manual clock time moves only through advance(), so the steps do not depend on how
    // fast the test runs. It is switched on before the first toggle so that the fade starts on it.
    ns::AnimationClock::setManual(true);
    palette->toggleHUDVisibiltiy();
    EXPECT_TRUE(palette->hudIsHidden());
    // Hiding is not animated: the flag and the image change at once and the step stays at 1.
    EXPECT_DOUBLE_EQ(palette->hudAnimationStep(), 1.0);
    EXPECT_EQ(palette->hudButtonImageName(), QStringLiteral("template.canvas.disabledhud"));
    // The editors hide the handles during a drag without touching the step or the image.
    palette->setShouldHideHUD(false);
    EXPECT_EQ(palette->hudButtonImageName(), QStringLiteral("template.canvas.disabledhud"));
    // Puts the flag back to hidden, so that the next toggle shows the HUD.
    palette->setShouldHideHUD(true);

    palette->toggleHUDVisibiltiy();
    EXPECT_FALSE(palette->hudIsHidden());
    // Showing restarts the step at 0, and the clock then carries it to 1.
    EXPECT_DOUBLE_EQ(palette->hudAnimationStep(), 0.0);
    EXPECT_EQ(palette->hudButtonImageName(), QStringLiteral("template.canvas.hud"));
    // After 0.125 the fade is under way. The bounds 0.2 and 0.8 are wide so that the easing curve
    // does not matter. Another 0.2 makes 0.325 in all, which is past the end, and there the step
    // is exactly 1.
    ns::AnimationClock::advance(0.125);
    const double halfway = palette->hudAnimationStep();
    EXPECT_GT(halfway, 0.2);
    EXPECT_LT(halfway, 0.8);
    ns::AnimationClock::advance(0.2);
    EXPECT_DOUBLE_EQ(palette->hudAnimationStep(), 1.0);
    // The clock mode is shared by the process, so later tests need the real clock back.
    ns::AnimationClock::setManual(false);
}

} // namespace

namespace {

// A new filter while the canvas has a selection: the existing filters are flattened first (after a
// question), and the new chain acts inside the selection.
TEST_F(ZaredaPaletteTest, WithASelectionTheBrowserAsksToFlattenTheExistingFilters) {
    // A canvas of the document (no window needed for its selection).
    auto canvasHolder = std::make_unique<GVCanvas>();
    GVCanvas *canvas = canvasHolder.get();
    canvas->setDocument(document);
    // The document holds the canvas through its interface, so the pointer is converted to that
    // type before the two are compared.
    ASSERT_EQ(document->canvas().get(), static_cast<GVCanvasInterface *>(canvas));
    add(QStringLiteral("CIColorInvert"));
    canvas->selectAll();
    endEvent();
    ASSERT_TRUE(canvas->hasSelection());
    QStringList questions;
    bool suppress = true;
    int answer = KLAlert::SecondButtonReturn;
    // The responder captures answer and suppress by reference, so changing these variables later
    // changes the reply without installing it again.
    KLAlert::Responder previous = KLAlert::setAutomaticResponder([&](const KLAlert::Request &request) {
        questions << request.messageText;
        return KLAlert::Response{answer, suppress};
    });
    const QString pref = QStringLiteral("hideZaredaCommitMessageOnFilterWithSelectionPref");
    // A stored value could keep the question from being asked, so one left by an earlier run is
    // removed first.
    ns::UserDefaults::standardUserDefaults().removeObjectForKey(pref);

    // "Cancel" opens no browser, keeps the chain and does not store the ticked box.
    palette->showAddNewFilterBrowser();
    EXPECT_EQ(questions, QStringList{QStringLiteral("Flatten Filters?")});
    EXPECT_FALSE(palette->addFilterPopover());
    EXPECT_EQ(layer->styleChain().size(), 1u);
    EXPECT_FALSE(ns::UserDefaults::standardUserDefaults().boolForKey(pref));

    // "OK" flattens (one step) and makes the new chain act inside the selection.
    answer = KLAlert::FirstButtonReturn;
    suppress = false;
    palette->showAddNewFilterBrowser();
    endEvent();
    // One question came from the cancelled attempt and one from this attempt.
    EXPECT_EQ(questions.size(), 2);
    EXPECT_TRUE(layer->styleChain().empty());
    EXPECT_TRUE(layer->shouldApplyStyleChainToSelection());
    ASSERT_TRUE(palette->addFilterPopover());
    palette->addFilterPopover()->close();
    // The responder refers to local variables of this test, so the previous one is put back before
    // they go out of scope.
    KLAlert::setAutomaticResponder(previous);
    // The document lets go of the canvas while it still exists. canvasHolder deletes it when the
    // test returns.
    canvas->jettisonFromDocument();
}

} // namespace

namespace {

TEST_F(ZaredaPaletteTest, TwoTypedValuesAreTwoUndoSteps) {
    add(QStringLiteral("CIExposureAdjust"));
    auto *ev = input<GVZaredaAttributeScalarViewController>(0, QStringLiteral("inputEV"));
    ASSERT_TRUE(ev);
    const int steps = undo()->undoCount();
    for (const char *typed : {"-100", "-200"}) {
        ev->textField()->setText(QString::fromLatin1(typed));
        ev->textFieldDidChange();
        // Ending the event after each value closes its undo step, which keeps the two values
        // apart.
        endEvent();
    }
    // Leaving the field ends its edit once more, with the same text: no new step.
    ev->textFieldDidChange();
    endEvent();
    EXPECT_EQ(undo()->undoCount(), steps + 2);
    undo()->undo();
    // The field shows percent, so "-100" is stored as -1. Undoing the second value returns the
    // filter to -1, and the text field has to follow with "-100%".
    EXPECT_DOUBLE_EQ(row(0)->filter()->valueForKey(QStringLiteral("inputEV")).toDouble(), -1);
    EXPECT_EQ(ev->textField()->text(), QStringLiteral("-100%"));
}

} // namespace
