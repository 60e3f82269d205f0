/*
 * Exercises a graphic's stored values from several sides: setting, undo and redo, change
 * transactions, style transfer and copying. One table of setter cases drives the first two tests,
 * once with a document and layer attached and once with neither. Where undo is measured, the
 * set-up edits come first, the event loop is run, and only then is the edit under test wrapped in
 * recordsStep, so that earlier changes don't count. The later copy tests build a second copy
 * through the public setters and compare both as value maps, so the expected result is computed
 * and not written out by hand.
 */
#include "GraphicsTestSupport.h"

#include "filters/GVGradientConfig.h"
#include "graphics/GVBoxedShape.h"
#include "ns/NotificationCenter.h"

#include <gtest/gtest.h>

namespace {

// One undoable setter: how to give it a new value, how to read what it stores, and the name of its
// undo step ("" when it names none).
struct SetterCase {
    const char *name;
    // Must give a value that differs from a new graphic's, or the before and after texts are equal
    // and the case fails. It is also called twice on the same graphic, and the second call has to
    // count as no change.
    std::function<void(GVGraphic &)> set;
    // Returns text so that numbers, flags, colours and rectangles can share one table and one
    // comparison.
    std::function<QString(const GVGraphic &)> read;
    const char *actionName;
};

// Puts the four numbers in one string, so QRectF(3, 4, 5, 6) reads as "3 4 5 6" and a change in a
// single edge shows up.
QString rect(const QRectF &r) {
    return QStringLiteral("%1 %2 %3 %4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}
// Keeps an unset colour apart from a set one: no value gives "none", opaque red gives "#ffff0000".
// Alpha is part of the text, so a change of opacity alone is seen too.
QString color(const std::optional<cg::Color> &c) {
    return c ? c->toQColor().name(QColor::HexArgb) : QStringLiteral("none");
}

// Hands out the same object on every call. The gradient case is set twice, and the second call
// must bring the same pointer to count as the same value; a new gradient each time would be a
// different object.
std::shared_ptr<GVGradientConfig> oneGradient() {
    static const std::shared_ptr<GVGradientConfig> gradient = GVGradientConfig::gradientConfig();
    return gradient;
}

// Each entry works alone on a new graphic, so the order of the entries doesn't matter. A new
// undoable setter is covered by adding an entry here, with its undo name exactly as the setter
// registers it.
std::vector<SetterCase> setterCases() {
    return {
        {"bounds", [](GVGraphic &g) { g.setBounds(QRectF(3, 4, 5, 6)); },
         [](const GVGraphic &g) { return rect(g.bounds()); }, ""},
        {"angle", [](GVGraphic &g) { g.setAngle(30); },
         [](const GVGraphic &g) { return QString::number(g.angle()); }, "Rotate"},
        {"location", [](GVGraphic &g) { g.setLocation(QPointF(2, 3)); },
         [](const GVGraphic &g) { return QString::number(g.location().x()); }, ""},
        {"anti-alias", [](GVGraphic &g) { g.setShouldAntiAlias(false); },
         [](const GVGraphic &g) { return QString::number(g.shouldAntiAlias()); }, ""},
        {"sub-pixel anti-alias", [](GVGraphic &g) { g.setShouldSubPixelAntiAlias(true); },
         [](const GVGraphic &g) { return QString::number(g.shouldSubPixelAntiAlias()); }, ""},
        {"has shadow", [](GVGraphic &g) { g.setHasShadow(true); },
         [](const GVGraphic &g) { return QString::number(g.hasShadow()); }, ""},
        {"shadow offset", [](GVGraphic &g) { g.setShadowOffset(QSizeF(4, -2)); },
         [](const GVGraphic &g) { return QString::number(g.shadowOffset().width()); }, ""},
        {"shadow colour", [](GVGraphic &g) { g.setShadowColor(cg::Color::rgb(1, 0, 0)); },
         [](const GVGraphic &g) { return color(g.shadowColor()); }, ""},
        {"shadow blur", [](GVGraphic &g) { g.setShadowBlurRadius(9); },
         [](const GVGraphic &g) { return QString::number(g.storedShadowBlurRadius()); }, ""},
        {"draws stroke", [](GVGraphic &g) { g.setDrawsStroke(true); },
         [](const GVGraphic &g) { return QString::number(g.drawsStroke()); }, "Draw Stroke"},
        {"draws fill", [](GVGraphic &g) { g.setDrawsFill(false); },
         [](const GVGraphic &g) { return QString::number(g.drawsFill()); }, "Draw Fill"},
        {"fill colour", [](GVGraphic &g) { g.setFillColor(cg::Color::rgb(0, 1, 0)); },
         [](const GVGraphic &g) { return color(g.storedFillColor()); }, "Set Fill Color"},
        {"stroke colour", [](GVGraphic &g) { g.setStrokeColor(cg::Color::rgb(0, 0, 1)); },
         [](const GVGraphic &g) { return color(g.storedStrokeColor()); }, "Set Stroke Color"},
        {"stroke width", [](GVGraphic &g) { g.setStrokeWidth(3); },
         [](const GVGraphic &g) { return QString::number(g.strokeWidth()); }, "Set Stroke Width"},
        {"text stroke", [](GVGraphic &g) { g.setTextStroke(2); },
         [](const GVGraphic &g) { return QString::number(g.textStroke()); }, ""},
        {"text draws fill", [](GVGraphic &g) { g.setTextDrawsFill(false); },
         [](const GVGraphic &g) { return QString::number(g.textDrawsFill()); }, "Draw Text Fill"},
        {"text draws stroke", [](GVGraphic &g) { g.setTextDrawsStroke(true); },
         [](const GVGraphic &g) { return QString::number(g.textDrawsStroke()); }, "Draw Text Stroke"},
        {"text fill colour", [](GVGraphic &g) { g.setTextFillColor(cg::Color::rgb(1, 1, 0)); },
         [](const GVGraphic &g) { return color(g.storedTextFillColor()); }, "Set Text Fill Color"},
        {"text stroke colour", [](GVGraphic &g) { g.setTextStrokeColor(cg::Color::rgb(0, 1, 1)); },
         [](const GVGraphic &g) { return color(g.storedTextStrokeColor()); }, "Set Text Stroke Color"},
        {"line join", [](GVGraphic &g) { g.setLineJoinStyle(1); },
         [](const GVGraphic &g) { return QString::number(g.lineJoinStyle()); }, ""},
        {"line cap", [](GVGraphic &g) { g.setLineCapStyle(2); },
         [](const GVGraphic &g) { return QString::number(g.lineCapStyle()); }, ""},
        {"stroke alignment", [](GVGraphic &g) { g.setStrokeAlignStyle(2); },
         [](const GVGraphic &g) { return QString::number(g.strokeAlignStyle()); }, ""},
        {"has corner radius", [](GVGraphic &g) { g.setHasCornerRadius(true); },
         [](const GVGraphic &g) {
             // Joins the flag and the radius because switching the flag on can change the radius
             // as well. Undo then has to bring back both before the text matches again.
             return QString::number(g.hasCornerRadius()) + QString::number(g.cornerRadius());
         },
         ""},
        {"corner radius", [](GVGraphic &g) { g.setCornerRadius(4); },
         [](const GVGraphic &g) {
             // The radius setter also moves the flag, so both go into the text: radius 4 with the
             // flag on reads "41". An undo that restored only the number would leave a different
             // string.
             return QString::number(g.cornerRadius()) + QString::number(g.hasCornerRadius());
         },
         ""},
        {"superellipse", [](GVGraphic &g) { g.setUseSuperellipseCornerRadius(true); },
         [](const GVGraphic &g) { return QString::number(g.useSuperellipseCornerRadius()); }, ""},
        {"snap to pixels", [](GVGraphic &g) { g.setSnapToPixels(true); },
         [](const GVGraphic &g) { return QString::number(g.snapToPixels()); }, ""},
        {"blend mode", [](GVGraphic &g) { g.setBlendMode(1); },
         [](const GVGraphic &g) { return QString::number(g.blendMode()); }, ""},
        {"stroke style", [](GVGraphic &g) { g.setStrokeStyle(3); },
         [](const GVGraphic &g) { return QString::number(g.strokeStyle()); }, ""},
        {"custom dash", [](GVGraphic &g) { g.setCustomStrokeStyleDash(5); },
         [](const GVGraphic &g) { return QString::number(g.customStrokeStyleDash()); }, ""},
        {"custom gap", [](GVGraphic &g) { g.setCustomStrokeStyleGap(6); },
         [](const GVGraphic &g) { return QString::number(g.customStrokeStyleGap()); }, ""},
        {"gradient", [](GVGraphic &g) { g.setGradientConfig(oneGradient()); },
         [](const GVGraphic &g) { return QString::number(g.gradientConfig() != nullptr); }, "Gradient"},
        {"shader", [](GVGraphic &g) { g.setShader("return 1;"); },
         [](const GVGraphic &g) { return g.shader(); }, ""},
        {"metadata identifier", [](GVGraphic &g) { g.setMetadataIdentifier("id"); },
         [](const GVGraphic &g) { return g.metadataIdentifier(); }, ""},
        {"graphic dictionary", [](GVGraphic &g) { g.setGraphicDictionaryObject(3, "k"); },
         [](const GVGraphic &g) { return g.objectForGraphicDictionaryKey("k").toString(); }, ""},
        {"metadata value", [](GVGraphic &g) { g.setMetadataValue("v", "key"); },
         [](const GVGraphic &g) { return g.metadataKeys().join(","); }, ""},
    };
}

} // namespace

// Runs the whole life of one edit per case: set, undo, redo, then set the same value again. The
// graphic and its document are made anew inside the loop, which is why the undo count can be
// compared with exactly 1.
TEST(GVGraphicModel, EverySetterRegistersOneNamedStepThatUndoesAndRedoes) {
    for (const SetterCase &c : setterCases()) {
        SCOPED_TRACE(c.name);
        AttachedGraphic<GVGraphic> a;
        const QString before = c.read(*a.graphic);
        // Wipes any name left from building the graphic, so what is read afterwards can only come
        // from the setter under test.
        a.document->lastActionName.clear();
        // Stops the test here on failure, since undoing and redoing mean nothing when no step was
        // recorded.
        ASSERT_TRUE(recordsStep(a.undo(), [&] { c.set(*a.graphic); }));
        const QString after = c.read(*a.graphic);
        // Guards the table itself: a case that sets the value a new graphic already has would make
        // the undo checks below pass without proving anything.
        EXPECT_NE(before, after);
        EXPECT_EQ(a.document->lastActionName, QString(c.actionName));
        // Holds for setters that change two values as well, such as the corner radius and its
        // flag: the user gets one step to undo, not two.
        EXPECT_EQ(a.undo().undoCount(), 1);
        a.undo().undo();
        EXPECT_EQ(c.read(*a.graphic), before);
        a.undo().redo();
        EXPECT_EQ(c.read(*a.graphic), after);
        // The same value again registers nothing.
        EXPECT_FALSE(recordsStep(a.undo(), [&] { c.set(*a.graphic); }));
    }
}

// Uses the same table on graphics that stand alone. The setters must cope with having no document
// and no layer to call.
TEST(GVGraphicModel, WithoutADocumentNothingRegistersAndWithoutALayerNothingNotifies) {
    int notifications = 0;
    // Passing no sender makes the observer hear this notification from any graphic, which is
    // needed because a new one is made for each case. The callback holds a reference to the local
    // counter, so it has to be removed before the test returns.
    const auto token = ns::NotificationCenter::defaultCenter().addObserverForName(
        GVGraphicDidChangeNotification, nullptr, [&](const ns::Notification &) { ++notifications; });
    for (const SetterCase &c : setterCases()) {
        SCOPED_TRACE(c.name);
        auto graphic = std::make_shared<GVGraphic>();
        c.set(*graphic); // no document, no layer: stores without registering or notifying
    }
    EXPECT_EQ(notifications, 0);
    ns::NotificationCenter::defaultCenter().removeObserver(token);
}

// The inverse a setter hands to the undo registration is made into a kept function only when there is
// an undo manager to keep it: without a document nothing is copied or moved out of it (a setter of a
// graphic outside a document allocates nothing for undo); with one it is kept and undoes.
TEST(GVGraphicModel, TheUndoInverseIsKeptOnlyWhenThereIsADocument) {
    // Counts how often it is copied or moved. The count lives outside and is reached by pointer,
    // so a transfer made from any later copy adds to the same number.
    struct Probe {
        int *transfers;
        explicit Probe(int *count) : transfers(count) {}
        Probe(const Probe &other) : transfers(other.transfers) { ++*transfers; }
        Probe(Probe &&other) noexcept : transfers(other.transfers) { ++*transfers; }
        Probe &operator=(const Probe &) = delete;
    };
    int transfers = 0;
    int undone = 0;
    // Makes a new closure on each call, because a closure that has been moved into a registration
    // can't be used for the second half of the test.
    const auto inverse = [&] {
        // The probe is captured by value, so copying or moving the closure copies or moves the
        // probe with it. That turns the building of a kept function into something countable.
        return [probe = Probe(&transfers), &undone](GVGraphic &) {
            (void)probe;
            ++undone;
        };
    };
    auto loose = std::make_shared<GVGraphic>();
    auto lambda = inverse();
    // Drops whatever was counted while the closure was made; from here on the count belongs to
    // registerUndo alone.
    transfers = 0;
    // std::move is only a cast and transfers nothing by itself. The count stays 0 only if
    // registerUndo takes the closure by reference and doesn't build a function from it; a by-value
    // parameter would already make it 1.
    loose->registerUndo(std::move(lambda), "Probe");
    EXPECT_EQ(transfers, 0) << "the inverse was made into a function without a document";

    AttachedGraphic<GVGraphic> attached;
    auto kept = inverse();
    transfers = 0;
    ASSERT_TRUE(
        recordsStep(attached.undo(), [&] { attached.graphic->registerUndo(std::move(kept), "Probe"); }));
    // Asks for more than zero and not for an exact number, because how many moves it takes to
    // store a closure depends on the standard library and on how many hands it passes through.
    EXPECT_GT(transfers, 0);
    attached.undo().undo();
    // Shows that the kept closure is the one that runs, and that a single undo runs it once.
    EXPECT_EQ(undone, 1);
}

// The invalidation count is a running total: 1 after the fill change, 1 + 2 = 3 after the bounds
// change, and 3 + 1 = 4 after the change made while suppress is set.
TEST(GVGraphicModel, ChangesWithALayerInvalidateAndNotifyUnlessSuppressed) {
    AttachedGraphic<GVGraphic> a;
    int notifications = 0;
    // Listens to this one graphic only, so changes posted by others can't disturb the count.
    const auto token = ns::NotificationCenter::defaultCenter().addObserverForName(
        GVGraphicDidChangeNotification, a.graphic.get(), [&](const ns::Notification &) { ++notifications; });
    a.graphic->setDrawsFill(false);
    EXPECT_EQ(a.layer.invalidations, 1);
    EXPECT_EQ(notifications, 1);
    a.graphic->setBounds(QRectF(0, 0, 5, 5)); // old and new area
    EXPECT_EQ(a.layer.invalidations, 3);
    a.layer.suppress = true;
    a.graphic->setDrawsFill(true);
    // The redraw request still arrives while suppress is set, so the layer can't rely on that flag
    // to avoid repainting. The notification total is left one behind the invalidations.
    EXPECT_EQ(a.layer.invalidations, 4);
    EXPECT_EQ(notifications, 3);
    ns::NotificationCenter::defaultCenter().removeObserver(token);
}

// Setting the colour a graphic already has is not always a no-op. Red over red with a gradient in
// place takes the gradient away, and the step is named after the gradient because that is the
// value that changed.
TEST(GVGraphicModel, TheSameFillColourAgainRemovesOnlyTheGradient) {
    AttachedGraphic<GVGraphic> a;
    const cg::Color red = cg::Color::rgb(1, 0, 0);
    a.graphic->setFillColor(red);
    a.graphic->setGradientConfig(GVGradientConfig::gradientConfig());
    // Lets the event loop handle anything the two set-up edits left queued, so it can't fall into
    // the step measured below.
    QCoreApplication::processEvents();
    a.document->lastActionName.clear();
    EXPECT_TRUE(recordsStep(a.undo(), [&] { a.graphic->setFillColor(red); }));
    EXPECT_EQ(a.graphic->gradientConfig(), nullptr);
    // The colour itself must come through untouched, since only the gradient was in its way.
    EXPECT_EQ(a.graphic->fillColor(), red);
    EXPECT_EQ(a.document->lastActionName, "Gradient");
    a.undo().undo();
    EXPECT_NE(a.graphic->gradientConfig(), nullptr);
}

// The two values are kept in step in both directions: switching the flag on for a new rectangle
// gives a radius of 10, a radius of 0 switches the flag off, and a radius of 4 switches it on
// again. Code that sets both therefore has to mind the order.
TEST(GVGraphicModel, CornerRadiusAndItsFlagFollowEachOther) {
    auto g = std::make_shared<GVRectangle>();
    g->setHasCornerRadius(true);
    EXPECT_DOUBLE_EQ(g->cornerRadius(), 10);
    // The radius that came from the flag, never set directly, has to reach a copy too.
    EXPECT_DOUBLE_EQ(g->copy()->cornerRadius(), 10);
    g->setCornerRadius(0);
    EXPECT_FALSE(g->hasCornerRadius());
    g->setCornerRadius(4);
    EXPECT_TRUE(g->hasCornerRadius());
}

// Whole turns are removed and the sign is kept: 370 - 360 = 10, -400 + 360 = -40, and -30 stays as
// it is instead of becoming 330.
TEST(GVGraphicModel, AnglesAreNormalised) {
    const struct {
        double given, stored;
    } cases[] = {{720, 0}, {-30, -30}, {359.99999999, 0}, {370, 10}, {-400, -40}};
    for (const auto &c : cases) {
        auto g = std::make_shared<GVGraphic>();
        g->setAngle(c.given);
        // 359.99999999 is 1e-8 short of a full turn, and the tolerance here is ten times smaller.
        // The angle must therefore be snapped to 0; a result of -1e-8 would fail.
        EXPECT_NEAR(g->angle(), c.stored, 1e-9) << c.given;
    }
}

TEST(GVGraphicModel, NegativeStrokeWidthsAreStoredAsZero) {
    auto g = std::make_shared<GVGraphic>();
    // Starts from 3 so that the 0 read below must come from the negative value being clamped, and
    // not from the setter ignoring it.
    g->setStrokeWidth(3);
    g->setStrokeWidth(-2);
    EXPECT_EQ(g->strokeWidth(), 0);
    g->setTextStroke(-1);
    EXPECT_EQ(g->textStroke(), 0);
}

// Between begin and commit the edits go to working values, and the commit turns them into a single
// undo step. Readers differ meanwhile: bounds() answers with the working rectangle, while angle()
// keeps the committed 15 and directAngle() gives the working 45.
TEST(GVGraphicModel, ATransactionWorksOnCopiesAndCommitsOnce) {
    AttachedGraphic<GVRectangle> a;
    a.graphic->setBounds(QRectF(10, 10, 20, 20));
    a.graphic->setAngle(15);
    QCoreApplication::processEvents();
    // The set-up edits have their own steps, so the check after the commit is relative to this
    // count.
    const int before = a.undo().undoCount();

    a.graphic->beginChangeTransaction();
    a.graphic->setBounds(QRectF(0, 0, 50, 40));
    a.graphic->setAngle(45);
    EXPECT_EQ(a.graphic->bounds(), QRectF(0, 0, 50, 40));
    EXPECT_EQ(a.graphic->angle(), 15); // the committed angle
    EXPECT_EQ(a.graphic->directAngle(), 45);
    // While committing is disabled, the commit call leaves the transaction open and the working
    // values in place. The later commit, after enabling it again, is the one that counts.
    a.graphic->disableCommitTransaction();
    a.graphic->commitChangeTransaction();
    EXPECT_TRUE(a.graphic->inChangeTransaction());
    a.graphic->enableCommitTransaction();
    EXPECT_TRUE(recordsStep(a.undo(), [&] { a.graphic->commitChangeTransaction(); }));
    // Two values changed and a commit was refused on the way, yet the count rises by one only.
    EXPECT_EQ(a.undo().undoCount(), before + 1);
    EXPECT_EQ(a.graphic->bounds(), QRectF(0, 0, 50, 40));
    EXPECT_EQ(a.graphic->angle(), 45);
    a.undo().undo();
    // One undo has to restore the rectangle and the angle together.
    EXPECT_EQ(a.graphic->bounds(), QRectF(10, 10, 20, 20));
    EXPECT_EQ(a.graphic->angle(), 15);

    // Nothing changed: nothing registers.
    EXPECT_FALSE(recordsStep(a.undo(), [&] {
        a.graphic->beginChangeTransaction();
        a.graphic->commitChangeTransaction();
    }));
}

// Two geometry edits of different kinds inside one transaction build on each other. The move takes
// the origin from 10 to 15 with the size still 20, then the knob drags the far corner to (60, 60),
// which leaves 60 - 15 = 45 for both width and height.
TEST(GVGraphicModel, AMovedAndResizedGraphicCommitsAsOneStep) {
    AttachedGraphic<GVRectangle> a;
    a.graphic->setBounds(QRectF(10, 10, 20, 20));
    QCoreApplication::processEvents();
    const int before = a.undo().undoCount();
    EXPECT_TRUE(recordsStep(a.undo(), [&] {
        a.graphic->beginChangeTransaction();
        a.graphic->moveBy(QPointF(5, 5));
        a.graphic->resizeByMovingKnob(8, QPointF(60, 60), {});
        a.graphic->commitChangeTransaction();
    }));
    EXPECT_EQ(a.graphic->bounds(), QRectF(15, 15, 45, 45));
    a.undo().undo();
    // Returns to the rectangle from before the move, not to the halfway state between move and
    // resize.
    EXPECT_EQ(a.graphic->bounds(), QRectF(10, 10, 20, 20));
    EXPECT_EQ(a.undo().undoCount(), before);
}

// Works without a document or layer, so giving up a transaction needs neither. The committed
// rectangle was never overwritten and simply becomes visible again.
TEST(GVGraphicModel, RollbackAbandonsTheWorkingValues) {
    auto g = std::make_shared<GVGraphic>();
    g->setBounds(QRectF(1, 2, 3, 4));
    g->beginChangeTransaction();
    g->setBounds(QRectF(9, 9, 9, 9));
    g->rollbackTransaction();
    EXPECT_EQ(g->bounds(), QRectF(1, 2, 3, 4));
}

// A source that draws neither fill nor stroke would leave the target with nothing to see, so the
// target ends up with a stroke of width 1. The fill stays off and the line join of 2 still
// arrives, so the repair touches only the stroke.
TEST(GVGraphicModel, StyleTransferRepairsAnInvisibleResult) {
    auto source = std::make_shared<GVGraphic>();
    source->setDrawsFill(false);
    source->setDrawsStroke(false);
    source->setLineJoinStyle(2);
    auto target = std::make_shared<GVGraphic>();
    target->takeValuesFromGraphic(source.get(), true);
    EXPECT_EQ(target->strokeWidth(), 1);
    EXPECT_TRUE(target->drawsStroke());
    EXPECT_FALSE(target->drawsFill());
    EXPECT_EQ(target->lineJoinStyle(), 2);
    target->takeValuesFromGraphic(nullptr, false); // nothing happens
    EXPECT_EQ(target->strokeWidth(), 1);
}

// Entries are addressed by position, so each index below refers to the order at that moment: z, a,
// b after the set-up.
TEST(GVGraphicModel, MetadataKeepsOrderAndRefusesOutOfRangeRenames) {
    AttachedGraphic<GVGraphic> a;
    a.graphic->setMetadataValue("1", "a");
    a.graphic->setMetadataValue("2", "b");
    // The index puts the new entry in front; the two calls without one added theirs at the end.
    a.graphic->setMetadataValue("0", "z", 0);
    EXPECT_EQ(a.graphic->metadataKeys(), QStringList({"z", "a", "b"}));
    QCoreApplication::processEvents();
    // With three entries the last valid index is 2, so 3 is the first one out of range. It must
    // change nothing and leave no empty undo step behind.
    EXPECT_FALSE(recordsStep(a.undo(), [&] { a.graphic->setMetadataKey("c", 3); }));
    EXPECT_EQ(a.graphic->metadataKeys(), QStringList({"z", "a", "b"}));
    EXPECT_TRUE(recordsStep(a.undo(), [&] { a.graphic->setMetadataKey("c", 1); }));
    EXPECT_EQ(a.graphic->metadataKeys(), QStringList({"z", "c", "b"}));
    // Renaming keeps both the position and the value: what was stored under "a" is now found under
    // "c".
    EXPECT_EQ(a.graphic->metadataValueForKey("c").toString(), "1");
    a.undo().undo();
    EXPECT_EQ(a.graphic->metadataKeys(), QStringList({"z", "a", "b"}));
    a.graphic->removeMetadataEntryAtIndex(7); // nothing
    a.graphic->removeMetadataEntryAtIndex(0);
    EXPECT_EQ(a.graphic->metadataKeys(), QStringList({"a", "b"}));
}

// Removing a key must remember its value, because undo has to put back the 1 and not just the key.
TEST(GVGraphicModel, GraphicDictionaryEditsUndo) {
    AttachedGraphic<GVGraphic> a;
    a.graphic->setGraphicDictionaryObject(QVariant(), "k"); // logged, nothing stored
    EXPECT_TRUE(a.graphic->graphicDictionary().isEmpty());
    a.graphic->setGraphicDictionaryObject(1, "k");
    QCoreApplication::processEvents();
    EXPECT_TRUE(recordsStep(a.undo(), [&] { a.graphic->removeObjectForGraphicDictionaryKey("k"); }));
    // A missing key answers with an invalid QVariant, which is how callers tell it from a stored
    // value.
    EXPECT_FALSE(a.graphic->objectForGraphicDictionaryKey("k").isValid());
    a.undo().undo();
    EXPECT_EQ(a.graphic->objectForGraphicDictionaryKey("k").toInt(), 1);
}

// Not everything set here travels: the shader comes out empty and the text stroke 0, although the
// original has "x" and 3. A new property therefore needs a decision on whether copies take it.
TEST(GVGraphicModel, ACopyCarriesStyleButNotLinks) {
    auto g = std::make_shared<GVRectangle>();
    g->setBounds(QRectF(1, 2, 3, 4));
    g->setStrokeWidth(2);
    g->setDrawsStroke(true);
    g->setShader("x");
    g->setTextStroke(3);
    g->setMetadataValue("v", "k");
    g->setGradientConfig(GVGradientConfig::gradientConfig());
    auto c = g->copy();
    EXPECT_EQ(c->className(), "Rectangle");
    EXPECT_EQ(c->bounds(), g->bounds());
    EXPECT_EQ(c->strokeWidth(), 2);
    EXPECT_TRUE(c->drawsStroke());
    EXPECT_TRUE(c->shader().isEmpty());
    EXPECT_EQ(c->textStroke(), 0);
    EXPECT_EQ(c->metadataKeys(), QStringList{"k"});
    ASSERT_NE(c->gradientConfig(), nullptr);
    // The copy has a gradient object of its own, so editing the gradient of one graphic can't
    // change the other.
    EXPECT_NE(c->gradientConfig(), g->gradientConfig());
}

// Walks through three states: a gradient set while unselected asks for no update, one set while
// selected asks for exactly one, and removing it while selected adds none.
TEST(GVGraphicModel, ANewGradientOnASelectedGraphicRefreshesTheShapeSelectionFields) {
    AttachedGraphic<GVRectangle> a;
    a.graphic->setGradientConfig(GVGradientConfig::gradientConfig());
    EXPECT_TRUE(a.layer.selectionBoundsUpdates.empty()); // not selected
    a.layer.selected = true;
    a.graphic->setGradientConfig(GVGradientConfig::gradientConfig());
    EXPECT_EQ(a.layer.selectionBoundsUpdates, std::vector<bool>{false});
    a.graphic->setGradientConfig(nullptr); // removing one does not
    EXPECT_EQ(a.layer.selectionBoundsUpdates.size(), 1u);
}

namespace {

// What a copy was when it was made through the public setters, in the order the copy takes them: the
// reference the direct copy must match, tolerances and paired values included.
GVGraphicPtr copiedThroughSetters(const GVGraphic &g) {
    // The result is a rectangle whatever class comes in, so the comparison is meaningful only for
    // rectangles.
    auto c = std::make_shared<GVRectangle>();
    c->setBounds(g.bounds());
    c->setFillColor(g.storedFillColor());
    c->setDrawsFill(g.drawsFillValue());
    c->setStrokeColor(g.storedStrokeColor());
    c->setStrokeWidth(g.strokeWidth());
    c->setDrawsStroke(g.drawsStroke());
    c->setTextDrawsStroke(g.textDrawsStroke());
    c->setTextDrawsFill(g.textDrawsFill());
    c->setTextFillColor(g.storedTextFillColor());
    c->setTextStrokeColor(g.storedTextStrokeColor());
    // During a transaction angle() still gives the committed value, so the working one has to be
    // read separately. With a committed 0 and a working 30, the copy has to get 30.
    c->setAngle(g.inChangeTransaction() ? g.directAngle() : g.angle());
    c->setBlendMode(g.blendMode());
    // The radius goes before the flag because a radius other than 0 switches the flag on. The
    // other way round, a graphic with a radius but its corners off would come out with them on.
    c->setCornerRadius(g.cornerRadius());
    c->setHasCornerRadius(g.hasCornerRadius());
    c->setUseSuperellipseCornerRadius(g.useSuperellipseCornerRadius());
    c->setStrokeStyle(g.strokeStyle());
    c->setCustomStrokeStyleDash(g.customStrokeStyleDash());
    c->setCustomStrokeStyleGap(g.customStrokeStyleGap());
    c->setShadowOffset(g.shadowOffset());
    c->setShadowColor(g.shadowColor());
    c->setShadowBlurRadius(g.storedShadowBlurRadius());
    c->setHasShadow(g.hasShadow());
    c->setShouldAntiAlias(g.shouldAntiAlias());
    c->setShouldSubPixelAntiAlias(g.shouldSubPixelAntiAlias());
    c->setLineJoinStyle(g.lineJoinStyle());
    c->setLineCapStyle(g.lineCapStyle());
    c->setStrokeAlignStyle(g.strokeAlignStyle());
    c->setSnapToPixels(g.snapToPixels());
    // Adding the entries in key order keeps that order in the copy, since new ones go at the end.
    for (const QString &key : g.metadataKeys())
        c->setMetadataValue(g.metadataValueForKey(key), key);
    c->setMetadataIdentifier(g.metadataIdentifier());
    c->setGraphicDictionary(g.graphicDictionary());
    // Comes after the fill colour, because setting a colour removes a gradient. The gradient is
    // copied first so that the two graphics don't share one object.
    if (g.committedGradientConfig()) c->setGradientConfig(g.committedGradientConfig()->copy());
    return c;
}

// Every value a copy carries, the working ones of a transaction included.
QVariantMap copiedValues(GVGraphic &g) {
    QVariantMap v = g.propertyListRepresentation();
    v.remove(QStringLiteral("Gradient")); // a copy of the gradient, compared below by its own archive
    // Remembered before a transaction is opened below, so that one the caller had already begun
    // isn't thrown away at the end.
    const bool inTransaction = g.inChangeTransaction();
    g.beginChangeTransaction(); // the working values start from the committed ones
    // Inside a transaction these getters answer from the working values, which a direct copy could
    // leave out of date while the committed ones look right.
    v["directStrokeWidth"] = g.strokeWidth();
    v["directShadowOffset"] = g.shadowOffset();
    v["directShadowBlur"] = g.shadowBlurRadius();
    v["directCorner"] = g.cornerRadius();
    // Puts a graphic that had no open transaction back as it was, so that looking at it doesn't
    // change what later checks see.
    if (!inTransaction) g.rollbackTransaction();
    v["storedBlur"] = g.storedShadowBlurRadius();
    v["storedStroke"] = g.storedStrokeWidth();
    // Records only whether there is one, because two separate copies never hold the same pointer.
    v["hasGradient"] = g.committedGradientConfig() != nullptr;
    return v;
}

} // namespace

// The copy and the reference are made from the same source in the same state, then compared value
// by value. A case only has to describe how to prepare the source.
TEST(GVGraphicModel, ACopyHoldsWhatCopyingThroughTheSettersGave) {
    struct Case {
        const char *name;
        std::function<void(GVGraphic &)> make;
    };
    const std::vector<Case> cases = {
        {"default", [](GVGraphic &) {}},
        {"styled",
         [](GVGraphic &g) {
             g.setBounds(QRectF(3.5, -2, 40, 12.25));
             g.setStrokeWidth(4);
             g.setDrawsStroke(true);
             g.setDrawsFill(false);
             g.setStrokeColor(cg::Color::rgb(0.2, 0.4, 0.6, 0.8));
             g.setTextFillColor(cg::Color::rgb(1, 0, 0));
             g.setTextStrokeColor(cg::Color::gray(0.5));
             g.setTextDrawsStroke(true);
             g.setTextDrawsFill(false);
             // More than a full turn backwards: the source stores -412 + 360 = -52, and that is
             // what both copies have to carry.
             g.setAngle(-412);
             g.setBlendMode(7);
             g.setCornerRadius(6);
             g.setUseSuperellipseCornerRadius(true);
             g.setStrokeStyle(3);
             g.setCustomStrokeStyleDash(4);
             g.setCustomStrokeStyleGap(2);
             g.setShadowOffset(QSizeF(3, -4));
             g.setShadowColor(cg::Color::gray(0, 0.5));
             g.setShadowBlurRadius(9);
             g.setHasShadow(true);
             g.setShouldAntiAlias(false);
             g.setShouldSubPixelAntiAlias(true);
             g.setLineJoinStyle(1);
             g.setLineCapStyle(2);
             g.setStrokeAlignStyle(1);
             g.setSnapToPixels(true);
             g.setMetadataValue("one", "a");
             g.setMetadataValue(2, "b");
             g.setMetadataIdentifier("id");
             g.setGraphicDictionaryObject(5, "k");
             g.setGradientConfig(GVGradientConfig::gradientConfig());
         }},
        // Values within the setters' tolerance of the new graphic's stay the new graphic's.
        {"hair's breadth values",
         [](GVGraphic &g) {
             g.setStrokeWidth(4e-7);
             g.setShadowBlurRadius(5 + 4e-7);
             g.setCustomStrokeStyleDash(5e-7);
             g.setCornerRadius(3e-7);
         }},
        {"corners off with a radius",
         [](GVGraphic &g) {
             // The flag is cleared after the radius is set, since the radius call would switch it
             // back on.
             g.setCornerRadius(8);
             g.setHasCornerRadius(false);
         }},
        {"negative radius", [](GVGraphic &g) { g.setCornerRadius(-3); }},
        {"shadow without blur",
         [](GVGraphic &g) {
             g.setHasShadow(true);
             g.setShadowBlurRadius(0);
         }},
        // During a drag the working angle and geometry are copied.
        {"in a transaction",
         [](GVGraphic &g) {
             // Set before the transaction begins and therefore committed, while the rectangle and
             // angle below exist only as working values. The copy has to gather from both.
             g.setStrokeWidth(2);
             g.beginChangeTransaction();
             g.setBounds(QRectF(10, 10, 5, 5));
             g.setDirectAngle(30);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto source = std::make_shared<GVRectangle>();
        c.make(*source);
        const GVGraphicPtr copy = source->copy();
        const GVGraphicPtr reference = copiedThroughSetters(*source);
        EXPECT_EQ(copiedValues(*copy), copiedValues(*reference));
        // The working angle isn't among the values copiedValues adds, so it is compared on its
        // own.
        EXPECT_EQ(copy->directAngle(), reference->directAngle());
        // A source in the middle of a drag must give a finished copy, or later edits to the copy
        // would wait for a commit that nobody makes.
        EXPECT_FALSE(copy->inChangeTransaction());
        if (source->committedGradientConfig()) {
            // Checked first, because a null pointer would also differ from the source's gradient
            // and pass the next line.
            ASSERT_TRUE(copy->committedGradientConfig());
            EXPECT_NE(copy->committedGradientConfig(), source->committedGradientConfig());
        }
    }
}

// A copy of a graphic that lives in a document and on a layer records no undo step, posts no change
// and redraws nothing; it belongs to neither.
TEST(GVGraphicModel, CopyingAnAttachedGraphicLeavesItsDocumentAndLayerAlone) {
    AttachedGraphic<GVRectangle> a;
    a.graphic->setBounds(QRectF(1, 1, 20, 20));
    a.graphic->setStrokeWidth(3);
    a.graphic->setShadowOffset(QSizeF(2, 2));
    QCoreApplication::processEvents();
    // Taken after the set-up has invalidated the layer, so the later comparison sees only what
    // copying adds.
    const int invalidations = a.layer.invalidations;
    int posted = 0;
    // Listens to any sender, so a change posted by the new copy would be caught as well as one
    // from the original.
    const auto observer = ns::NotificationCenter::defaultCenter().addObserverForName(
        GVGraphicDidChangeNotification, nullptr, [&](const ns::Notification &) { ++posted; });
    // Read before the stack is cleared. It proves that edits to this graphic do reach the undo
    // manager, without which an empty stack after copying would say nothing.
    const bool couldUndo = a.undo().canUndo();
    a.undo().removeAllActions();
    const GVGraphicPtr copy = a.graphic->copy();
    // Runs anything the copying might have queued before the counters are read, so a delayed
    // notification can't slip past.
    QCoreApplication::processEvents();
    ns::NotificationCenter::defaultCenter().removeObserver(observer);
    EXPECT_TRUE(couldUndo);
    EXPECT_FALSE(a.undo().canUndo());
    EXPECT_EQ(posted, 0);
    EXPECT_EQ(a.layer.invalidations, invalidations);
    EXPECT_EQ(copy->document(), nullptr);
    EXPECT_EQ(copy->layer(), nullptr);
    EXPECT_EQ(copy->bounds(), a.graphic->bounds());
    EXPECT_EQ(copy->strokeWidth(), 3);
}
