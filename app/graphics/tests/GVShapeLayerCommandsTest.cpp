/*
 * Drives a shape layer's editing commands (restacking, delete, cut, duplicate, nudge, copy and
 * paste, distribution, border, text spacing) against a fake document and checks the outcome. A
 * test builds a fixture that owns the document and the layer, selects graphics, and runs a command
 * directly, by action string or by key event, often inside recordsStep to see whether an undo step
 * appeared. It then reads back the order, bounds, selection and last action name, and in many
 * cases undoes the step. Setup fills the layer without undo, so a later undo() concerns the
 * command under test. User defaults and the general pasteboard are shared by the whole process, so
 * flags set in a test have to be removed again.
 */
#include "ShapeLayerTestSupport.h"
#include "ci/CIContext.h"
#include "document/GVImageHelpers.h"
#include "ns/Event.h"
#include "ns/Pasteboard.h"
#include "ns/UserDefaults.h"

#include <cstring>
#include <gtest/gtest.h>
#include <set>

namespace {

// Four rectangles A (front) … D (back) on a 400 × 300 canvas.
struct CommandsFixture {
    // Declaration order matters here: members are initialised from top to bottom, and the layer's
    // initialiser takes the document.
    std::shared_ptr<FakeDocument> document = FakeDocument::make(QSizeF(400, 300));
    std::shared_ptr<GVShapeLayer> layer = GVShapeLayer::layerWithSize(QSizeF(400, 300), document);
    // The rectangles are 20 wide with gaps of 10, so they never overlap: A covers x 10 to 30, B 40
    // to 60, C 70 to 90 and D 100 to 120. The redraw test relies on the gap between A and B.
    GVGraphicPtr a = rectangleAt(QRectF(10, 10, 20, 20), cg::Color::rgb(1, 0, 0));
    GVGraphicPtr b = rectangleAt(QRectF(40, 10, 20, 20), cg::Color::rgb(0, 1, 0));
    GVGraphicPtr c = rectangleAt(QRectF(70, 10, 20, 20), cg::Color::rgb(0, 0, 1));
    GVGraphicPtr d = rectangleAt(QRectF(100, 10, 20, 20), cg::Color::rgb(1, 1, 0));
    CommandsFixture() {
        registerGraphicClassesOnce();
        GVRegisterShapeLayer();
        document->base->addLayer(layer);
        // Filling the layer outside the undo history means this list is no step that an undo() in
        // a test could take back by mistake.
        layer->setGraphicsIgnoringUndo({a, b, c, d});
        // Lets events queued during setup run now, so they are not handled halfway through the
        // command a test is measuring.
        QCoreApplication::processEvents();
    }
    ~CommandsFixture() {
        // The standard defaults outlive the fixture, so a flag left set would change how the next
        // test's layer behaves. Doing this in the destructor also covers a test that returns early
        // from an ASSERT.
        ns::UserDefaults::standardUserDefaults().removeObjectForKey(QStringLiteral("skipPDFCopy"));
        ns::UserDefaults::standardUserDefaults().removeObjectForKey(QStringLiteral("suppressLockedWarning"));
        document->close();
    }
    ns::UndoManager &undo() { return *document->undoManager(); }
    // The list as letters, front first.
    QString order() const {
        // Graphics are told apart by pointer, not by geometry. A copy of A therefore reads as '?',
        // and a list with one pasted graphic in front would give "?ABCD".
        QString letters;
        for (const auto &graphic : layer->graphics())
            letters += graphic == a   ? 'A'
                       : graphic == b ? 'B'
                       : graphic == c ? 'C'
                       : graphic == d ? 'D'
                                      : '?';
        return letters;
    }
    // Any letter other than A, B or C yields D, so a mistyped letter in a test selects D instead
    // of failing.
    GVGraphicPtr byLetter(char letter) const {
        return letter == 'A' ? a : letter == 'B' ? b : letter == 'C' ? c : d;
    }
    // Adds to the current selection in the order of the letters and clears nothing first. Tests
    // that need a selection of exactly these graphics clear it beforehand.
    void select(const char *letters) {
        for (const char *p = letters; *p; ++p)
            layer->selectGraphic(byLetter(*p));
    }
};

// The event carries empty character strings, so the layer can recognise the arrow only by its key
// code. characterKey further down does the reverse.
ns::Event arrowKey(quint16 keyCode, quint64 modifiers) {
    return ns::Event::keyEvent(ns::Event::KeyDown, QPointF(), modifiers, 0, nullptr, QString(), QString(),
                               false, keyCode);
}

} // namespace

TEST(GVShapeLayerCommands, StackingMovesTheSelectedGraphicsAsOneNamedStep) {
    struct Case {
        const char *name;
        const char *selected;
        // A pointer to member lets one table hold the four stacking commands, which share a
        // signature.
        void (GVShapeLayer::*command)();
        // The order afterwards, front first. "ABCD" also stands for "nothing moved", from which
        // the loop derives that no undo step may appear.
        const char *expected;
        // Checked for the cases that move nothing as well: the command names its action even when
        // it records no step.
        const char *undoName;
    };
    // Selected graphics move singly and not as a block. Bringing A and B forward leaves A at the
    // front, where it can go no further, and then B passes it: ABCD becomes BACD. C and D going
    // backwards mirror this and give ABDC. Moves to the front or back keep the relative order of
    // the graphics, so selecting "DB" gives the same BDAC as "BD".
    const Case cases[] = {
        {"bring forward of A and B", "AB", &GVShapeLayer::bringForward, "BACD", "Bring Forward"},
        {"send backwards of C and D", "CD", &GVShapeLayer::sendBackwards, "ABDC", "Send Backward"},
        {"bring to front of B and D", "BD", &GVShapeLayer::bringToFront, "BDAC", "Bring to Front"},
        {"bring to front in the other selection order", "DB", &GVShapeLayer::bringToFront, "BDAC",
         "Bring to Front"},
        {"send to back of A and C", "AC", &GVShapeLayer::sendToBack, "BDAC", "Send To Back"},
        {"bring forward of the front one", "A", &GVShapeLayer::bringForward, "ABCD", "Bring Forward"},
        {"send backwards of the back one", "D", &GVShapeLayer::sendBackwards, "ABCD", "Send Backward"},
        {"send backwards of B", "B", &GVShapeLayer::sendBackwards, "ACBD", "Send Backward"},
    };
    for (const Case &each : cases) {
        SCOPED_TRACE(each.name);
        CommandsFixture f;
        f.select(each.selected);
        const bool moves = QString::fromLatin1(each.expected) != QLatin1String("ABCD");
        // Cleared so that the name read below must come from this command and not from the
        // fixture's setup.
        f.document->lastActionName.clear();
        EXPECT_EQ(recordsStep(f.undo(), [&] { (f.layer.get()->*each.command)(); }), moves)
            << "a step only when something moved";
        EXPECT_EQ(f.order(), QString::fromLatin1(each.expected));
        EXPECT_EQ(f.document->lastActionName, QString::fromLatin1(each.undoName));
        EXPECT_EQ(f.layer->selectedGraphics().size(), strlen(each.selected)) << "the selection stays";
        // In the two cases that move nothing the order is ABCD throughout, so the undo and redo
        // checks mean something only for the others.
        f.undo().undo();
        EXPECT_EQ(f.order(), QStringLiteral("ABCD")) << "undo restores the order";
        f.undo().redo();
        EXPECT_EQ(f.order(), QString::fromLatin1(each.expected)) << "redo repeats it";
    }
}

TEST(GVShapeLayerCommands, CommandsWithoutASelectionOrOnADeclinedLockChangeNothing) {
    // deleteAction is missing from this list on purpose: with nothing selected it empties the
    // layer, so it would not pass the first loop. The locked loop calls it separately.
    void (GVShapeLayer::*const commands[])() = {&GVShapeLayer::bringToFront, &GVShapeLayer::bringForward,
                                                &GVShapeLayer::sendBackwards, &GVShapeLayer::sendToBack,
                                                &GVShapeLayer::duplicateSelectedShapes};
    for (auto command : commands) {
        CommandsFixture f;
        f.document->lastActionName.clear();
        EXPECT_FALSE(recordsStep(f.undo(), [&] { (f.layer.get()->*command)(); }));
        EXPECT_EQ(f.order(), QStringLiteral("ABCD"));
        EXPECT_TRUE(f.document->lastActionName.isEmpty());
    }
    for (auto command : commands) {
        CommandsFixture f;
        f.select("BC");
        // With this default set, the tests count on a command that meets a locked layer being
        // declined. It has to be in place before the command runs.
        ns::UserDefaults::standardUserDefaults().setBool(true, QStringLiteral("suppressLockedWarning"));
        f.layer->setLocked(true);
        (f.layer.get()->*command)();
        // Runs on the same locked layer as the command before it, with B and C still selected, so
        // an unrefused delete would leave "AD".
        f.layer->deleteAction();
        EXPECT_EQ(f.order(), QStringLiteral("ABCD"));
        EXPECT_EQ(f.layer->graphics().size(), 4u);
        f.layer->setLocked(false);
    }
}

TEST(GVShapeLayerCommands, DeleteRemovesTheSelectionOrEveryGraphicUndoably) {
    CommandsFixture f;
    // B and D are not neighbours, so undo has to put them back at indexes 1 and 3. Appending them
    // at one end would give a different string.
    f.select("BD");
    EXPECT_TRUE(recordsStep(f.undo(), [&] { f.layer->deleteAction(); }));
    EXPECT_EQ(f.order(), QStringLiteral("AC"));
    EXPECT_TRUE(f.layer->selectedGraphics().empty());
    EXPECT_EQ(f.document->lastActionName, QStringLiteral("Delete"));
    f.undo().undo();
    EXPECT_EQ(f.order(), QStringLiteral("ABCD")) << "the graphics come back at their places";

    // With nothing selected the layer empties.
    f.layer->clearSelectionLight();
    EXPECT_TRUE(recordsStep(f.undo(), [&] { f.layer->deleteAction(); }));
    EXPECT_TRUE(f.layer->graphics().empty());
    f.undo().undo();
    EXPECT_EQ(f.order(), QStringLiteral("ABCD"));
}

TEST(GVShapeLayerCommands, CutCopiesThenDeletesAsOneStep) {
    CommandsFixture f;
    f.select("C");
    // cut takes no pasteboard argument, so its result is looked up on the general one. The copy
    // and paste tests pass a uniquely named pasteboard instead and leave the shared one alone.
    auto &general = ns::Pasteboard::generalPasteboard();
    // The copying adds no undo step of its own: a single undo() below is enough to bring C back.
    EXPECT_TRUE(recordsStep(f.undo(), [&] { f.layer->cut(); }));
    EXPECT_EQ(f.order(), QStringLiteral("ABD"));
    EXPECT_FALSE(general.dataForType(GVShapeLayerPasteboardType).isEmpty());
    f.undo().undo();
    EXPECT_EQ(f.order(), QStringLiteral("ABCD"));
}

TEST(GVShapeLayerCommands, DuplicateOffsetsTheCopiesAndKeepsThemOnTheCanvas) {
    struct Case {
        const char *name;
        QRectF source;
        QPointF expectedOffset;
    };
    // The usual shift is (10, -10), and since y grows upward that is right and down. The second
    // source spans y 4 to 9 and would land at -6 to -1, below the canvas, so its vertical shift is
    // dropped. The third would start at x 405 on a canvas 400 wide, so its horizontal shift is
    // dropped. The axes are corrected independently, which is why the other part of the shift
    // survives.
    const Case cases[] = {
        {"an ordinary graphic moves by (10, -10)", QRectF(50, 50, 20, 20), QPointF(10, -10)},
        {"a copy below the canvas comes back up", QRectF(50, 4, 20, 5), QPointF(10, 0)},
        {"a copy past the right edge comes back left", QRectF(395, 50, 20, 20), QPointF(0, -10)},
    };
    for (const Case &each : cases) {
        SCOPED_TRACE(each.name);
        CommandsFixture f;
        auto source = rectangleAt(each.source, cg::Color::rgb(0, 0, 0));
        // Index 2 puts the source between B and C. The copy then takes index 2 and pushes the
        // source to 3, giving six graphics in total.
        f.layer->insertGraphic(source, 2);
        f.layer->selectGraphic(source);
        EXPECT_TRUE(recordsStep(f.undo(), [&] { f.layer->duplicateSelectedShapes(); }));
        ASSERT_EQ(f.layer->graphics().size(), 6u);
        const GVGraphicPtr copy = f.layer->graphics()[2];
        EXPECT_NE(copy, source);
        EXPECT_EQ(f.layer->graphics()[3], source) << "the copy stands just in front of its source";
        EXPECT_TRUE(sameRect(copy->bounds(), each.source.translated(each.expectedOffset)))
            << copy->bounds().x() << ", " << copy->bounds().y();
        // Duplicating hands the selection over from the source to the copy, so a following command
        // acts on the copy alone.
        ASSERT_EQ(f.layer->selectedGraphics().size(), 1u);
        EXPECT_EQ(f.layer->selectedGraphic(), copy);
        EXPECT_EQ(f.document->lastActionName, QStringLiteral("Duplicate"));
        f.undo().undo();
        EXPECT_EQ(f.layer->graphics().size(), 5u);
        // The local shared pointer keeps the copy alive after undo has taken it out of the layer,
        // so its address can still be looked up. An index of -1 means it is not in the list.
        EXPECT_EQ(f.layer->indexOfGraphic(copy.get()), -1);
    }
}

TEST(GVShapeLayerCommands, ArrowKeysNudgeBy1Or10OrHalfAPointWithoutSnapping) {
    struct Case {
        const char *name;
        quint16 key;
        quint64 modifiers;
        QPointF offset;
    };
    const quint64 shift = ns::Event::ShiftKeyMask, option = ns::Event::OptionKeyMask;
    // Shift makes the step 10 and Shift with Option makes it 0.5, while Option alone leaves it at
    // 1. The half-point case moves B from x 40 to 40.5, which would fail if the nudge rounded to
    // whole points.
    const Case cases[] = {
        {"right", 124, 0, {1, 0}},
        {"shift right", 124, shift, {10, 0}},
        {"shift alt right", 124, shift | option, {0.5, 0}},
        {"left", 123, 0, {-1, 0}},
        {"up (y grows upward)", 126, 0, {0, 1}},
        {"shift down", 125, shift, {0, -10}},
        {"alt alone is a plain step", 123, option, {-1, 0}},
    };
    for (const Case &each : cases) {
        SCOPED_TRACE(each.name);
        CommandsFixture f;
        f.select("B");
        // Taken by value before the key press, because the nudge changes the bounds of the same
        // graphic object that f.b points to.
        const QRectF before = f.b->bounds();
        bool taken = false;
        // The key is handled inside the lambda so that recordsStep can observe it. The handler's
        // own answer is carried out through taken and checked separately.
        EXPECT_TRUE(recordsStep(f.undo(), [&] {
            taken = f.layer->keyDownInCanvasWithEvent(arrowKey(each.key, each.modifiers));
        }));
        EXPECT_TRUE(taken);
        EXPECT_TRUE(sameRect(f.b->bounds(), before.translated(each.offset)))
            << f.b->bounds().x() << ", " << f.b->bounds().y();
        EXPECT_TRUE(sameRect(f.a->bounds(), QRectF(10, 10, 20, 20))) << "unselected graphics stay";
        EXPECT_EQ(f.document->lastActionName, QStringLiteral("Nudge"));
        f.undo().undo();
        EXPECT_TRUE(sameRect(f.b->bounds(), before)) << "undo moves it back";
    }
}

namespace {

// The layer image as 8-bit sRGB pixels over the canvas.
std::vector<uint8_t> renderedLayer(GVShapeLayer &layer) {
    // Four one-byte channels for 400 × 300 pixels make 480,000 bytes, in rows of 1,600. The size
    // is fixed, so this helper fits only layers on the CommandsFixture canvas.
    std::vector<uint8_t> pixels(size_t(400) * 300 * 4);
    ci::CIContext::context()->render(layer.CIImage(), pixels.data(), 400 * 4, QRectF(0, 0, 400, 300),
                                     ci::CIFormat::RGBA8, cg::ColorSpace::sRGB());
    return pixels;
}

} // namespace

TEST(GVShapeLayerCommands, ANudgeRedrawsWhereTheGraphicWasAndIsAndNothingElse) {
    CommandsFixture f;
    // Drawing once fills the layer's cache and uses up the area left pending by setup. Without it,
    // the pending rectangle read later would contain more than the nudge.
    f.layer->CIImage();
    ASSERT_FALSE(f.layer->needsToClearCache());
    f.select("B");
    EXPECT_TRUE(f.layer->keyDownInCanvasWithEvent(arrowKey(124, ns::Event::ShiftKeyMask)));
    ASSERT_TRUE(f.layer->needsToClearCache());
    // Has to be read before the layer is drawn again, since drawing settles the pending area.
    const QRectF pending = f.layer->clearCacheRect();
    // Shift and the right arrow move B by 10, from x 40–60 to 50–70, so the union of both places
    // is x 40 to 70: a rectangle 30 wide and 20 high.
    EXPECT_TRUE(pending.contains(QRectF(40, 10, 30, 20))) << "the old and the new place";
    // A ends at x 30 and B starts at 40. Stopping at 35 leaves the pending area up to 5 points of
    // margin around B, yet still catches one that reaches A.
    EXPECT_FALSE(pending.intersects(QRectF(0, 0, 35, 300))) << "not A's place, not the whole layer";
    const std::vector<uint8_t> partly = renderedLayer(*f.layer);
    // Marks the whole canvas as pending so that the second rendering starts afresh. If the partial
    // redraw had left a trace of B at its old place, the two buffers would differ.
    f.layer->appendToClearCacheRect(QRectF(0, 0, 400, 300));
    EXPECT_TRUE(partly == renderedLayer(*f.layer)) << "the same pixels as drawing the whole layer";

    // Moving every graphic moves the layer's mask too: the whole layer changes.
    f.layer->selectAll();
    EXPECT_TRUE(f.layer->keyDownInCanvasWithEvent(arrowKey(124, 0)));
    EXPECT_TRUE(f.layer->clearCacheRect().contains(f.layer->frame()));
}

TEST(GVShapeLayerCommands, NudgingWithoutASelectionDependsOnTheSelectedLayers) {
    {
        // One layer selected: every graphic is selected and moves.
        CommandsFixture f;
        // The fixture selects no graphics, so what a nudge does here depends on the document's
        // list of selected layer ids.
        f.document->selected = {f.layer->layerId()};
        EXPECT_TRUE(f.layer->keyDownInCanvasWithEvent(arrowKey(124, 0)));
        EXPECT_EQ(f.layer->selectedGraphics().size(), 4u);
        EXPECT_TRUE(sameRect(f.a->bounds(), QRectF(11, 10, 20, 20)));
        EXPECT_TRUE(sameRect(f.d->bounds(), QRectF(101, 10, 20, 20)));
    }
    {
        // Two layers selected: every graphic moves and the selection stays empty.
        CommandsFixture f;
        // The second id belongs to no layer in this fixture. A second entry in the list is enough
        // to switch the behaviour, so the nudge moves the graphics without selecting them.
        f.document->selected = {f.layer->layerId(), QStringLiteral("another")};
        EXPECT_TRUE(f.layer->keyDownInCanvasWithEvent(arrowKey(126, 0)));
        EXPECT_TRUE(f.layer->selectedGraphics().empty());
        EXPECT_TRUE(sameRect(f.a->bounds(), QRectF(10, 11, 20, 20)));
        EXPECT_TRUE(sameRect(f.c->bounds(), QRectF(70, 11, 20, 20)));
    }
}

// The handler's return value says whether the layer took the key, not whether anything changed. On
// a locked layer an arrow is taken and has no effect, while other keys are handed back.
TEST(GVShapeLayerCommands, ALockedLayerConsumesOnlyTheArrowKeys) {
    CommandsFixture f;
    f.select("A");
    ns::UserDefaults::standardUserDefaults().setBool(true, QStringLiteral("suppressLockedWarning"));
    f.layer->setLocked(true);
    EXPECT_TRUE(f.layer->keyDownInCanvasWithEvent(arrowKey(124, 0))) << "the arrow is consumed";
    EXPECT_TRUE(sameRect(f.a->bounds(), QRectF(10, 10, 20, 20))) << "and nothing moves";
    const ns::Event letter = ns::Event::keyEvent(ns::Event::KeyDown, QPointF(), 0, 0, nullptr,
                                                 QStringLiteral("b"), QStringLiteral("b"), false, 11);
    EXPECT_FALSE(f.layer->keyDownInCanvasWithEvent(letter)) << "a tool shortcut goes on to the canvas";
    f.layer->setLocked(false);
}

TEST(GVShapeLayerCommands, CopyWritesTheGraphicsAndTheImageForms) {
    CommandsFixture f;
    auto pasteboard = ns::Pasteboard::pasteboardWithUniqueName();
    // Nothing selected: every graphic, with the session type.
    ASSERT_TRUE(f.layer->copyGraphicsToPasteboard(*pasteboard));
    QStringList types = pasteboard->types();
    for (const char *type :
         {"GVShapeLayer", "public.png", "public.tiff", "com.adobe.pdf", "com.kestrelloom.orvia.sessionid"})
        EXPECT_TRUE(types.contains(QString::fromLatin1(type))) << type;
    // The session id is written only when the whole layer is copied, that is, when nothing is
    // selected. The partial copy below must not carry it.
    EXPECT_EQ(pasteboard->stringForType(GVLayerSessionIdPasteboardType), f.layer->sessionId());
    // PDF and PNG data are recognised by their opening bytes, so these checks show real file
    // contents and not just a declared type. In the PNG literal the hex escape ends before the P,
    // which is not a hex digit.
    EXPECT_TRUE(pasteboard->dataForType(QStringLiteral("com.adobe.pdf")).startsWith("%PDF"));
    EXPECT_TRUE(pasteboard->dataForType(QStringLiteral("public.png")).startsWith("\x89PNG"));
    // Decodes the layer's private format with the class's own reader and counts the graphics in
    // it, so writing and reading are checked together.
    const QVariantList all =
        GVShapeLayer::shapeLayerDictionaryFromData(pasteboard->dataForType(GVShapeLayerPasteboardType))
            .value(GVGraphicsListKey)
            .toList();
    EXPECT_EQ(all.size(), 4);

    // Some selected, PDF skipped: no session type, no PDF.
    f.select("CA");
    ns::UserDefaults::standardUserDefaults().setBool(true, QStringLiteral("skipPDFCopy"));
    // Reuses the pasteboard from the first copy. The PDF and session types can be absent only if a
    // new copy replaces the old contents and does not add to them.
    ASSERT_TRUE(f.layer->copyGraphicsToPasteboard(*pasteboard));
    types = pasteboard->types();
    EXPECT_FALSE(types.contains(QStringLiteral("com.adobe.pdf")));
    EXPECT_FALSE(types.contains(GVLayerSessionIdPasteboardType));
    const QVariantList two =
        GVShapeLayer::shapeLayerDictionaryFromData(pasteboard->dataForType(GVShapeLayerPasteboardType))
            .value(GVGraphicsListKey)
            .toList();
    EXPECT_EQ(two.size(), 2);

    // An empty layer writes nothing and leaves the pasteboard as it was.
    CommandsFixture empty;
    empty.layer->setGraphicsIgnoringUndo({});
    // An unchanged count is stricter than unchanged data: the refused copy may not even clear the
    // pasteboard.
    const long count = pasteboard->changeCount();
    EXPECT_FALSE(empty.layer->copyGraphicsToPasteboard(*pasteboard));
    EXPECT_EQ(pasteboard->changeCount(), count);
    pasteboard->releaseGlobally();
}

TEST(GVShapeLayerCommands, PasteInsertsAtTheFrontSelectedAndCentresGraphicsOffTheCanvas) {
    struct Case {
        const char *name;
        QRectF copied;
        QRectF expected;
    };
    // Centring puts a 100 × 40 graphic at ((400 - 100) / 2, (300 - 40) / 2) = (150, 130), and a 40
    // × 40 one at (180, 130). It applies only when the graphic lies wholly outside. The second
    // case sticks out 50 points on the right but still overlaps the canvas, so it keeps its place.
    const Case cases[] = {
        {"wholly right of a 400 × 300 canvas: centred", QRectF(500, 20, 100, 40), QRectF(150, 130, 100, 40)},
        {"touching the canvas: kept", QRectF(350, 20, 100, 40), QRectF(350, 20, 100, 40)},
        {"wholly below: centred", QRectF(20, -90, 40, 40), QRectF(180, 130, 40, 40)},
    };
    for (const Case &each : cases) {
        SCOPED_TRACE(each.name);
        // Two separate documents are used, so the graphic has to travel through the pasteboard
        // data and cannot be shared by pointer.
        CommandsFixture source, target;
        source.layer->setGraphicsIgnoringUndo({rectangleAt(each.copied, cg::Color::rgb(0, 0, 0))});
        auto pasteboard = ns::Pasteboard::pasteboardWithUniqueName();
        ASSERT_TRUE(source.layer->copyGraphicsToPasteboard(*pasteboard));
        EXPECT_TRUE(
            recordsStep(target.undo(), [&] { target.layer->pasteGraphicsFromPasteboard(*pasteboard); }));
        ASSERT_EQ(target.layer->graphics().size(), 5u);
        EXPECT_TRUE(sameRect(target.layer->graphics().front()->bounds(), each.expected))
            << target.layer->graphics().front()->bounds().x() << ", "
            << target.layer->graphics().front()->bounds().y();
        EXPECT_EQ(target.document->lastActionName, QStringLiteral("Paste"));
        target.undo().undo();
        // Also shows that the pasted graphic is gone, since it would appear as a '?'.
        EXPECT_EQ(target.order(), QStringLiteral("ABCD"));
        pasteboard->releaseGlobally();
    }
}

TEST(GVShapeLayerCommands, PastedGraphicsKeepTheirOrderInFrontOfTheLayersOwn) {
    CommandsFixture source, target;
    auto pasteboard = ns::Pasteboard::pasteboardWithUniqueName();
    source.select("ABC");
    ASSERT_TRUE(source.layer->copyGraphicsToPasteboard(*pasteboard));
    // Reduces the target to its own D, so the result is three pasted graphics followed by one that
    // can be checked by pointer.
    target.layer->setGraphicsIgnoringUndo({target.d});
    ASSERT_TRUE(target.layer->pasteGraphicsFromPasteboard(*pasteboard));
    ASSERT_EQ(target.layer->graphics().size(), 4u);
    // Pasted graphics are new objects, so they are matched by bounds. That is enough to prove the
    // order because A, B and C have different x positions.
    const std::vector<QRectF> expected{source.a->bounds(), source.b->bounds(), source.c->bounds(),
                                       target.d->bounds()};
    for (size_t i = 0; i < 4; ++i)
        EXPECT_TRUE(sameRect(target.layer->graphics()[i]->bounds(), expected[i])) << i;
    EXPECT_EQ(target.layer->graphics()[3], target.d);
    // The pasted graphics become the selection and the layer's own D stays out of it.
    EXPECT_EQ(target.layer->selectedGraphics().size(), 3u);
    EXPECT_FALSE(target.layer->isGraphicSelected(*target.d));

    // Pasted into its own layer, a copy lands exactly on its source.
    source.layer->clearSelectionLight();
    // The pasteboard can be pasted again after its first use. Four graphics plus three copies make
    // seven, and unlike Duplicate, a paste shifts nothing.
    ASSERT_TRUE(source.layer->pasteGraphicsFromPasteboard(*pasteboard));
    EXPECT_EQ(source.layer->graphics().size(), 7u);
    EXPECT_TRUE(sameRect(source.layer->graphics()[0]->bounds(), source.a->bounds()));

    // A declined lock changes nothing; a pasteboard without graphics pastes nothing and names nothing.
    ns::UserDefaults::standardUserDefaults().setBool(true, QStringLiteral("suppressLockedWarning"));
    target.layer->setLocked(true);
    EXPECT_FALSE(target.layer->pasteGraphicsFromPasteboard(*pasteboard));
    EXPECT_EQ(target.layer->graphics().size(), 4u);
    target.layer->setLocked(false);
    // Holds plain text only, so the layer finds no graphics to read and must return false without
    // naming an action.
    auto other = ns::Pasteboard::pasteboardWithUniqueName();
    other->declareTypes({QStringLiteral("public.utf8-plain-text")});
    other->setString(QStringLiteral("words"), QStringLiteral("public.utf8-plain-text"));
    target.document->lastActionName.clear();
    EXPECT_FALSE(target.layer->pasteGraphicsFromPasteboard(*other));
    EXPECT_TRUE(target.document->lastActionName.isEmpty());
    pasteboard->releaseGlobally();
    other->releaseGlobally();
}

TEST(GVShapeLayerCommands, MenuValidationFollowsTheSelection) {
    CommandsFixture f;
    const QStringList needOne{QStringLiteral("bringToFront:"),
                              QStringLiteral("bringForward:"),
                              QStringLiteral("sendBackwards:"),
                              QStringLiteral("sendToBack:"),
                              QStringLiteral("duplicateSelectedShapes:"),
                              QStringLiteral("delete:"),
                              QStringLiteral("cut:")};
    for (const QString &action : needOne) {
        EXPECT_FALSE(f.layer->validateMenuItem(action)) << action.toStdString();
        // Answering an action and enabling its menu item are separate questions. With nothing
        // selected the layer still responds to delete: and cut:, although validateMenuItem refuses
        // both. For the other actions the two answers agree.
        EXPECT_EQ(f.layer->respondsToCanvasAction(action),
                  action == QLatin1String("delete:") || action == QLatin1String("cut:"))
            << action.toStdString();
    }
    f.select("B");
    for (const QString &action : needOne) {
        EXPECT_TRUE(f.layer->validateMenuItem(action)) << action.toStdString();
        EXPECT_TRUE(f.layer->respondsToCanvasAction(action)) << action.toStdString();
    }
    // Rotation stays disabled even with B selected, so a selection alone does not enable every
    // action.
    EXPECT_FALSE(f.layer->validateMenuItem(QStringLiteral("rotateRight:")));
    EXPECT_FALSE(f.layer->validateMenuItem(QStringLiteral("rotateLeft:")));
    // Goes through the action string, colon included, to show that it reaches the same command as
    // a direct call.
    f.layer->performCanvasAction(QStringLiteral("bringToFront:"));
    EXPECT_EQ(f.order(), QStringLiteral("BACD"));
}

TEST(GVShapeLayerCommands, ToolsAllowedOnAShapeLayer) {
    CommandsFixture f;
    const std::set<int> allowed{1,  2,  3,  4,  10, 11, 12, 13, 14, 16, 18, 19, 20,
                                21, 22, 24, 30, 31, 33, 34, 35, 39, 41, 42, 46};
    // The loop includes tags outside the set on purpose, -1 among them. A tag that becomes allowed
    // fails the test just as one that is dropped: 14 must be accepted and 15 refused.
    for (int tag = -1; tag <= 60; ++tag)
        EXPECT_EQ(f.layer->canUseTool(tag), allowed.count(tag) == 1) << tag;
}

namespace {

// Three rectangles on a 100 × 80 canvas at the given left edges and widths, all selected in that order.
struct SpreadFixture {
    std::shared_ptr<FakeDocument> document = FakeDocument::make(QSizeF(100, 80));
    std::shared_ptr<GVShapeLayer> layer = GVShapeLayer::layerWithSize(QSizeF(100, 80), document);
    std::vector<GVGraphicPtr> graphics;
    // The pairs give the left edge and the width, while y and the height are 10 throughout, so
    // only horizontal commands have something to do. The snap flag is applied before the layer
    // receives the graphics.
    SpreadFixture(std::initializer_list<std::pair<double, double>> edgesAndWidths, bool snap = false) {
        registerGraphicClassesOnce();
        GVRegisterShapeLayer();
        document->base->addLayer(layer);
        for (const auto &[left, width] : edgesAndWidths) {
            graphics.push_back(rectangleAt(QRectF(left, 10, width, 10), cg::Color::rgb(0, 0, 1)));
            graphics.back()->setSnapToPixels(snap);
        }
        layer->setGraphicsIgnoringUndo(graphics);
        for (const GVGraphicPtr &graphic : graphics)
            layer->selectGraphic(graphic);
        QCoreApplication::processEvents();
    }
    // Closes the document but leaves the user defaults alone, so a test that sets a flag with this
    // fixture has to remove it itself.
    ~SpreadFixture() { document->close(); }
};

} // namespace

TEST(GVShapeLayerCommands, DistributingThroughTheMenuMovesTheMiddleGraphicAsOneNamedStep) {
    struct Case {
        const char *name;
        const char *action;
        std::initializer_list<std::pair<double, double>> graphics;
        bool snap;
        double middleLeft;
        QString stepName; // empty: the command names no step
    };
    // Spacing left edges evenly between 0 and 30 puts the middle one at 15. With 31 the target is
    // 15.5, a shift of 8.5 from 7, which snapping then rounds. For even gaps, 100 - (10 + 20 + 10)
    // leaves 60, or 30 per gap, so the middle starts at 10 + 30 = 40. Centres at 5 and 35 put the
    // middle one at 20, and its left edge at 15.
    const Case cases[] = {
        {"left edges 0, 7, 30",
         "horizontalDistributeByLeftEdge:",
         {{0, 10}, {7, 10}, {30, 10}},
         false,
         15,
         {}},
        // 8.5 rounds to the even 8: the middle one ends at 15.
        {"left edges 0, 7, 31 snapping",
         "horizontalDistributeByLeftEdge:",
         {{0, 10}, {7, 10}, {31, 10}},
         true,
         15,
         {}},
        {"even gaps of widths 10, 20, 10 over 0 … 100",
         "horizontalDistributeBounds:",
         {{0, 10}, {20, 20}, {90, 10}},
         false,
         40,
         QStringLiteral("Horizontal Distribute Bounds")},
        {"centres",
         "horizontalDistributeByCenter:",
         {{0, 10}, {7, 10}, {30, 10}},
         false,
         15,
         QStringLiteral("Horizontal Distribute Center")},
    };
    for (const Case &c : cases) {
        SpreadFixture f(c.graphics, c.snap);
        ASSERT_TRUE(f.layer->respondsToCanvasAction(c.action)) << c.name;
        f.document->lastActionName.clear();
        EXPECT_TRUE(recordsStep(*f.document->undoManager(), [&] { f.layer->performCanvasAction(c.action); }))
            << c.name;
        EXPECT_NEAR(f.graphics[1]->bounds().x(), c.middleLeft, 1e-9) << c.name;
        // The outer graphics define the span being shared out, so the first must keep its exact
        // position, while the computed middle one is compared with a tolerance.
        EXPECT_EQ(f.graphics[0]->bounds().x(), c.graphics.begin()->first) << c.name << ": the first stays";
        EXPECT_EQ(f.document->lastActionName, c.stepName) << c.name;
        f.document->undoManager()->undo();
        EXPECT_EQ(f.graphics[1]->bounds().x(), (c.graphics.begin() + 1)->first) << c.name << ": undone";
    }
    // Two selected graphics are too few: nothing moves and nothing is named.
    SpreadFixture f({{0, 10}, {7, 10}, {30, 10}});
    f.layer->deselectGraphic(f.graphics[2].get());
    f.document->lastActionName.clear();
    EXPECT_FALSE(f.layer->respondsToCanvasAction(QStringLiteral("horizontalDistributeByLeftEdge:")));
    // Calls the command directly, bypassing the check the menu would make, to show that the
    // command itself also refuses fewer than three graphics.
    f.layer->distributeSelectedGraphics(0, 0);
    EXPECT_EQ(f.graphics[1]->bounds().x(), 7);
    EXPECT_TRUE(f.document->lastActionName.isEmpty());
}

TEST(GVShapeLayerCommands, TheBorderAroundTheCanvasIsAnUnfilledRectangleAtTheBackUnselected) {
    SpreadFixture f({{0, 10}, {20, 20}});
    // A graphic the person had selected keeps its place: only the border goes to the back.
    f.layer->clearSelection();
    f.layer->selectGraphic(f.graphics[0]);
    // Adding the rectangle and sending it to the back count as one step. The name left behind is
    // that of the stacking command, and one undo() removes the border altogether.
    EXPECT_TRUE(recordsStep(*f.document->undoManager(),
                            [&] { f.layer->performCanvasAction("applyBorderAroundCanvas:"); }));
    ASSERT_EQ(f.layer->graphics().size(), 3u);
    EXPECT_EQ(f.layer->graphics()[0], f.graphics[0]);
    EXPECT_EQ(f.layer->graphics()[1], f.graphics[1]);
    const GVGraphicPtr border = f.layer->graphics().back();
    EXPECT_TRUE(dynamic_cast<GVRectangle *>(border.get()));
    // On the 100 × 80 canvas the origin is moved in by 1 and the size reduced by 1, so the far
    // edges fall at 1 + 99 = 100 and 1 + 79 = 80, exactly on the canvas edge.
    EXPECT_EQ(border->bounds(), QRectF(1, 1, 99, 79));
    EXPECT_FALSE(border->drawsFill());
    EXPECT_TRUE(border->drawsStroke()) << "a border that draws";
    EXPECT_GE(border->strokeWidth(), 1);
    // The border is not selected, and the selection the person had before is dropped too.
    EXPECT_TRUE(f.layer->selectedGraphics().empty());
    EXPECT_EQ(f.document->lastActionName, QStringLiteral("Send To Back"));
    f.document->undoManager()->undo();
    EXPECT_EQ(f.layer->graphics().size(), 2u) << "one step takes the border away";

    // On a locked layer whose unlock is declined nothing is added.
    ns::UserDefaults::standardUserDefaults().setBool(true, QStringLiteral("suppressLockedWarning"));
    f.layer->setLocked(true);
    f.layer->applyBorderAroundCanvas();
    EXPECT_EQ(f.layer->graphics().size(), 2u);
    f.layer->setLocked(false);
    ns::UserDefaults::standardUserDefaults().removeObjectForKey(QStringLiteral("suppressLockedWarning"));
}

namespace {

// A text graphic that records the spacing steps it is asked for.
struct SpacingText : GVRectangle {
    // This answer is what makes the layer treat the object as a text box, although it is otherwise
    // a plain rectangle.
    bool isTextArea() const override { return true; }
    // The three step methods add up their amounts instead of storing the last one, so a step
    // applied twice would show as 2 and not 1.
    void stepKerningBy(double amount) override { kerning += amount; }
    void stepLeadingBy(double amount) override { leading += amount; }
    void stepBaselineBy(double amount) override { baseline += amount; }
    // Reports success without opening an editor and ignores both arguments, so a test needs no
    // canvas and just counts the calls.
    bool beginEditingWithEvent(const ns::Event &, GVLayerCanvasServices *) override {
        ++editingsBegun;
        return true;
    }
    double kerning = 0, leading = 0, baseline = 0;
    int editingsBegun = 0;
};

// The key code is the same for any text passed in, so Return, a letter and back tab can be told
// apart only by their characters.
ns::Event characterKey(const QString &characters) {
    return ns::Event::keyEvent(ns::Event::KeyDown, QPointF(), 0, 0, nullptr, characters, characters, false,
                               36);
}

} // namespace

TEST(GVShapeLayerCommands, AltArrowsStepTheTextSpacingOfASelectedTextBoxInsteadOfMovingIt) {
    CommandsFixture f;
    auto text = std::make_shared<SpacingText>();
    text->setBounds(QRectF(200, 100, 80, 30));
    f.layer->insertGraphic(text, 0);
    // Makes the text box the only selected graphic, which the spacing keys in this test depend on.
    f.layer->clearSelection();
    f.layer->selectGraphic(text);
    QCoreApplication::processEvents();
    constexpr quint16 left = 123, right = 124, down = 125, up = 126;
    const quint64 alt = ns::Event::OptionKeyMask, shift = ns::Event::ShiftKeyMask;
    struct Case {
        const char *name;
        quint16 key;
        quint64 modifiers;
        double kerning, leading, baseline; // after the key, from zero
        const char *step;
    };
    // On the horizontal arrows Shift only enlarges the kerning step from 1 to 10. On the vertical
    // ones it changes the property: Alt-Up gives leading -1, but Shift-Alt-Up gives baseline +10.
    // This differs from a rectangle, where Shift with Alt means a half-point nudge.
    const Case cases[] = {
        {"Alt-Left tightens the kerning by 1", left, alt, -1, 0, 0, "Kerning"},
        {"Shift-Alt-Left by 10", left, alt | shift, -10, 0, 0, "Kerning"},
        {"Alt-Right loosens it", right, alt, 1, 0, 0, "Kerning"},
        {"Alt-Up tightens the leading", up, alt, 0, -1, 0, "Line Spacing"},
        {"Alt-Down loosens it", down, alt, 0, 1, 0, "Line Spacing"},
        {"Shift-Alt-Up raises the baseline", up, alt | shift, 0, 0, 10, "Baseline"},
        {"Shift-Alt-Down lowers it", down, alt | shift, 0, 0, -10, "Baseline"},
    };
    for (const Case &c : cases) {
        // The same text object serves all the cases and its amounts accumulate, so they start
        // again from zero here.
        text->kerning = text->leading = text->baseline = 0;
        f.document->lastActionName.clear();
        EXPECT_TRUE(f.layer->keyDownInCanvasWithEvent(arrowKey(c.key, c.modifiers))) << c.name;
        EXPECT_EQ(text->kerning, c.kerning) << c.name;
        EXPECT_EQ(text->leading, c.leading) << c.name;
        EXPECT_EQ(text->baseline, c.baseline) << c.name;
        EXPECT_EQ(f.document->lastActionName, QLatin1String(c.step)) << c.name;
        EXPECT_EQ(text->bounds(), QRectF(200, 100, 80, 30)) << c.name << ": the box does not move";
    }
    // Without Alt the arrow nudges the box; a selected rectangle is nudged by Alt-arrows too.
    EXPECT_TRUE(f.layer->keyDownInCanvasWithEvent(arrowKey(right, 0)));
    EXPECT_EQ(text->bounds().x(), 201);
    f.layer->clearSelection();
    f.select("A");
    const double ax = f.a->bounds().x();
    EXPECT_TRUE(f.layer->keyDownInCanvasWithEvent(arrowKey(right, alt)));
    // For a rectangle Alt changes nothing, so the arrow moves it by the plain step of 1.
    EXPECT_EQ(f.a->bounds().x(), ax + 1);
    // The responder actions take the same steps.
    f.layer->clearSelection();
    f.layer->selectGraphic(text);
    text->kerning = 0;
    ASSERT_TRUE(f.layer->respondsToCanvasAction(QStringLiteral("tightenKerning:")));
    f.layer->performCanvasAction(QStringLiteral("tightenKerning:"));
    EXPECT_EQ(text->kerning, -1);
}

TEST(GVShapeLayerCommands, ReturnEditsTheOneSelectedTextBoxAndBackTabSelectsTheNextGraphic) {
    CommandsFixture f;
    auto text = std::make_shared<SpacingText>();
    text->setBounds(QRectF(200, 100, 80, 30));
    f.layer->insertGraphic(text, 0);
    f.layer->clearSelection();
    f.layer->selectGraphic(text);
    EXPECT_TRUE(f.layer->keyDownInCanvasWithEvent(characterKey(QStringLiteral("\r"))));
    EXPECT_EQ(text->editingsBegun, 1);
    // With a rectangle selected too, Return is not the layer's.
    f.select("A");
    EXPECT_FALSE(f.layer->keyDownInCanvasWithEvent(characterKey(QStringLiteral("\r"))));
    EXPECT_EQ(text->editingsBegun, 1);
    // Typed letters insert nothing and are not taken.
    EXPECT_FALSE(f.layer->keyDownInCanvasWithEvent(characterKey(QStringLiteral("x"))));
    EXPECT_EQ(f.layer->graphics().size(), 5u);
    // Back tab moves the selection on to the next graphic.
    f.layer->clearSelection();
    f.layer->selectGraphic(text);
    EXPECT_TRUE(f.layer->keyDownInCanvasWithEvent(characterKey(QString(QChar(0x19)))));
    ASSERT_EQ(f.layer->selectedGraphics().size(), 1u);
    // Checks only that the selection left the text box and leaves open which of the other four
    // graphics receives it.
    EXPECT_NE(f.layer->selectedGraphic(), text);
}

TEST(GVShapeLayerCommands, GraphicsPastedIntoAGroupBecomeAShapeLayerOfTheirOwnAtTheIndex) {
    CommandsFixture f;
    f.select("CA");
    auto pasteboard = ns::Pasteboard::pasteboardWithUniqueName();
    ASSERT_TRUE(f.layer->copyGraphicsToPasteboard(*pasteboard));
    GVGroupLayer &base = *f.document->base;
    ASSERT_EQ(base.layers().size(), 1u);
    // The copy also put PNG, TIFF and PDF forms on this pasteboard, so the group has to prefer the
    // graphics over an image for the cast below to succeed.
    const auto made = base.insertImageFromPasteboard(*pasteboard, 0, std::nullopt, false);
    const auto shapes = std::dynamic_pointer_cast<GVShapeLayer>(made);
    ASSERT_TRUE(shapes) << "a shape layer, not pixels";
    ASSERT_EQ(base.layers().size(), 2u);
    EXPECT_EQ(base.layers()[0], made) << "at the index given";
    EXPECT_EQ(base.layers()[1], f.layer);
    ASSERT_EQ(shapes->graphics().size(), 2u);
    // The bounds are sorted by x before comparing, so the test does not depend on the order in
    // which "CA" was copied: A at 10 comes first, then C at 70.
    QList<QRectF> bounds;
    for (const auto &graphic : shapes->graphics())
        bounds << graphic->bounds();
    std::sort(bounds.begin(), bounds.end(), [](const QRectF &l, const QRectF &r) { return l.x() < r.x(); });
    EXPECT_EQ(bounds, (QList<QRectF>{f.a->bounds(), f.c->bounds()}));
    EXPECT_NE(shapes->graphics()[0], f.a) << "copies, not the graphics themselves";
    // Unlike a paste into an existing shape layer, which selects what it adds, the new layer
    // starts with no graphic selected.
    EXPECT_TRUE(shapes->selectedGraphics().empty());
    EXPECT_EQ(f.layer->graphics().size(), 4u) << "the copied layer keeps its graphics";
    pasteboard->releaseGlobally();
}
