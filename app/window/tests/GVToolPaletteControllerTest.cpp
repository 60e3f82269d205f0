/*
 * Checks a document's tool palette: the option view and title each tool brings up, how stroke and
 * fill colours travel to graphics, other palettes and stored preferences, the placeholder graphic
 * that holds the style of new shapes, and the image information rows. The tests act on the palette
 * of a PaletteFixture and put their own callbacks into the shared GVWindowServices to say which
 * layer is a shape layer and what is selected on it. Changing the option view starts a fade, so
 * tests that look at the container's final children first wait for it to end. Palette classes are
 * registered globally by name, so whoever registers one also removes it.
 */
#include "WindowTestSupport.h"

#include "cg/ColorSpace.h"
#include "document/GVActionContext.h"
#include "foundation/KLColorArchive.h"
#include "graphics/GVBoxedShape.h"
#include "graphics/GVMockGraphic.h"
#include "layers/GVCanvasInterface.h"
#include "layers/GVLayerCanvasServices.h"
#include "layers/tests/QuietCanvasTestSupport.h"
#include "window/GVPaletteViewController.h"
#include "window/GVToolPaletteButtonsView.h"

#include <QApplication>
#include <QClipboard>
#include <gtest/gtest.h>
#include <lcms2.h>

namespace {

using Palette = GVToolPaletteController::Palette;

// A palette class that records its load hooks and its jettison.
class RecordingPalette : public GVPaletteViewController {
public:
    // Borrowed, and dereferenced unchecked by each hook, so the factory sets it before the palette
    // is handed out.
    std::vector<QString> *log = nullptr;
    QString name;
    void willLoadInPalette() override { log->push_back(name + " will-load"); }
    void didLoadInPalette() override { log->push_back(name + " did-load"); }
    void willUnloadInPalette() override { log->push_back(name + " will-unload"); }
    void didUnloadInPalette() override { log->push_back(name + " did-unload"); }
    void jettison() override {
        log->push_back(name + " jettison");
        // The base class still does its own teardown, so recording the call does not replace it.
        GVPaletteViewController::jettison();
    }
};

// Registers a recording class under each palette class name and removes the names again when it
// goes. The factories and the palettes they make point into this object's log, so it must outlive
// them; tests therefore declare it before their PaletteFixture.
struct RegisteredPalettes {
    std::vector<QString> log;
    std::vector<QString> names;
    RegisteredPalettes() {
        for (int i = 0; i < GVToolPaletteController::PaletteCount; ++i) {
            const QString name = GVToolPaletteController::paletteClassName(Palette(i));
            names.push_back(name);
            // The name is captured by value because the loop's string is gone by the time the
            // factory runs.
            GVPaletteViewController::registerPaletteClass(name, [this, name] {
                auto *p = new RecordingPalette;
                p->log = &log;
                p->name = name;
                return p;
            });
        }
    }
    ~RegisteredPalettes() {
        for (const QString &name : names)
            GVPaletteViewController::unregisterPaletteClass(name);
    }
};

// A graphic of a test shape layer; one that says it is text stands for the text graphics.
class TestGraphic : public GVRectangle {
public:
    // Set by a test to make this rectangle answer as a text area, so the palette's text rules can
    // be tried without a real text graphic.
    bool text = false;
    bool isTextArea() const override { return text; }
};

// The document's canvas as far as the layers' locked warning reaches it.
class WarningCanvas : public QuietCanvas {
public:
    // One entry for each notification shown, so tests can check how many warnings an action caused
    // as well as that it warned.
    std::vector<QString> warnings;
    void showNotificationWithString(const QString &text, int) override { warnings.push_back(text); }
};

// Compares component values only and ignores the colour space. The small tolerance allows for
// rounding when a colour has been archived and read back.
bool sameColor(const cg::Color &a, const cg::Color &b) {
    if (a.numberOfComponents() != b.numberOfComponents()) return false;
    for (size_t i = 0; i < a.numberOfComponents(); ++i)
        if (std::abs(a.components()[i] - b.components()[i]) > 1e-6) return false;
    return true;
}

bool fadeDone() {
    // The loading state is a static of the controller, so this waits for the fade without needing
    // a particular palette. It gives false if the wait runs out, which is why callers assert it.
    return spinUntil([] { return !GVToolPaletteController::paletteViewIsLoading(); });
}

TEST(GVOptionPalettes, MoveShowsTheInformationViewUnderItsTitleAndTagsWithoutOptionsKeepTheTitle) {
    PaletteFixture f;
    f.palette->setSelectedToolTag(16);
    ASSERT_TRUE(fadeDone());
    EXPECT_EQ(f.palette->selectedToolTitle(), "Move");
    EXPECT_EQ(f.palette->currentPaletteView(), f.palette->zilchView());
    for (qint64 tag : {3, 44, 45, 47}) {
        // Going back to tool 10 before each tag brings up another view and the title "Select", so
        // neither check can pass on what the previous tag left behind.
        f.palette->setSelectedToolTag(10);
        ASSERT_TRUE(fadeDone());
        f.palette->setSelectedToolTag(tag);
        ASSERT_TRUE(fadeDone());
        EXPECT_EQ(f.palette->currentPaletteView(), f.palette->zilchView()) << tag;
        EXPECT_EQ(f.palette->selectedToolTitle(), "Select") << tag;
    }
    // These tags leave the current view as it is, whatever it happens to be. The first pass starts
    // with the information view left by tag 47.
    for (qint64 tag : {25, 40}) {
        QWidget *before = f.palette->currentPaletteView();
        f.palette->setSelectedToolTag(tag);
        ASSERT_TRUE(fadeDone());
        EXPECT_EQ(f.palette->currentPaletteView(), before) << tag;
        EXPECT_EQ(f.palette->selectedToolTitle(), "Select") << tag;
    }
}

TEST(GVOptionPalettes, TouchupToolsShareOnePaletteAndTheZoomPaletteIsTitledByTool) {
    PaletteFixture f;
    f.palette->setSelectedToolTag(28);
    GVPaletteViewController *touchup = f.palette->paletteIfExists(Palette::Touchup);
    ASSERT_NE(touchup, nullptr);
    // Even a placeholder palette is kept and shared: tag 27 must find the same object that tag 28
    // made, with only the title changing.
    EXPECT_TRUE(touchup->isPlaceholder());
    EXPECT_EQ(f.palette->selectedToolTitle(), "Dodge");
    f.palette->setSelectedToolTag(27);
    EXPECT_EQ(f.palette->paletteIfExists(Palette::Touchup), touchup);
    EXPECT_EQ(f.palette->selectedToolTitle(), "Smudge");
    f.palette->setSelectedToolTag(22);
    EXPECT_EQ(f.palette->selectedToolTitle(), "Pan");
    // The current controller is already the new one when the call returns, so no wait for the fade
    // is needed here.
    EXPECT_EQ(f.palette->currentPaletteController(), f.palette->paletteIfExists(Palette::Zoom));
    f.palette->setSelectedToolTag(11);
    EXPECT_EQ(f.palette->selectedToolTitle(), "Magnify");
}

TEST(GVOptionPalettes, PaintingToolsFocusTheFillWellAndBezierToolsSelectTheirButtonWithoutLoading) {
    PaletteFixture f;
    for (qint64 tag : {26, 17, 12}) {
        // The focus is moved to 1 before each tool, so a 0 afterwards comes from that tool and not
        // from the round before.
        f.palette->colorWell()->setWellFocusState(1);
        f.switcher()->selectToolWithTag(tag, f.document.get(), false);
        EXPECT_EQ(f.palette->colorWell()->wellFocusState(), 0) << tag;
    }
    // With false as the last argument the tool is selected without making its options, so the
    // brush palette is still missing although tag 26 was chosen.
    EXPECT_EQ(f.palette->paletteIfExists(Palette::Brush), nullptr);
    f.switcher()->selectToolWithTag(41, f.document.get(), false);
    EXPECT_TRUE(f.palette->toolButtonsView()->buttonWithTag(41)->selected);
    EXPECT_EQ(f.palette->paletteIfExists(Palette::Shape), nullptr);
}

TEST(GVOptionPalettes, TwoToolChangesWithinTheFadeLeaveOnlyTheSecondView) {
    PaletteFixture f;
    ASSERT_TRUE(fadeDone());
    f.palette->setSelectedToolTag(10);
    // There is no wait after tool 10, so this change arrives while the first fade is still
    // running.
    f.palette->setSelectedToolTag(14);
    ASSERT_TRUE(fadeDone());
    // Only direct children count, because an option view's own controls are also widgets below the
    // container.
    const auto children = f.palette->toolInspectorContainerView()->findChildren<QWidget *>(
        QString(), Qt::FindDirectChildrenOnly);
    ASSERT_EQ(children.size(), 1);
    EXPECT_EQ(children.first(), f.palette->paletteIfExists(Palette::Gradient)->view());
}

TEST(GVOptionPalettes, AToolChosenAgainWhileItsViewFadesOutGetsItsViewBack) {
    // Move, then the brush, then Move again before the fade ends: the option area answers the Move
    // view at once and still shows it, alone, once the fade is over.
    PaletteFixture f;
    f.palette->setSelectedToolTag(16);
    ASSERT_TRUE(fadeDone());
    QWidget *move = f.palette->currentPaletteView();
    f.palette->setSelectedToolTag(26);
    // The brush view becomes the current one as soon as its tool is chosen, not when the fade
    // ends, so it can be read here without waiting.
    QWidget *brush = f.palette->currentPaletteView();
    ASSERT_NE(brush, move);
    f.palette->setSelectedToolTag(16);
    EXPECT_EQ(f.palette->currentPaletteView(), move) << "within the fade";
    ASSERT_TRUE(fadeDone());
    const auto children = f.palette->toolInspectorContainerView()->findChildren<QWidget *>(
        QString(), Qt::FindDirectChildrenOnly);
    ASSERT_EQ(children.size(), 1);
    EXPECT_EQ(children.first(), move) << "after the fade";
}

TEST(GVOptionPalettes, ViewsOutOfSightOutliveThePalettesOwnWindow) {
    PaletteFixture f;
    f.palette->setSelectedToolTag(10);
    spinFor(50); // the palette's own window goes once the views are placed
    ASSERT_NE(f.palette->zilchView(), nullptr);
    // Even passes choose Move and odd ones the brush. The last pass is 199, which is odd, so the
    // brush view is expected afterwards. None of the changes waits for the fade before it.
    for (int i = 0; i < 200; ++i)
        f.palette->setSelectedToolTag(i % 2 ? 26 : 16);
    ASSERT_TRUE(fadeDone());
    EXPECT_EQ(f.palette->currentPaletteView(), f.palette->paletteIfExists(Palette::Brush)->view());
    f.palette->setSelectedToolTag(16);
    ASSERT_TRUE(fadeDone());
    EXPECT_EQ(f.palette->currentPaletteView(), f.palette->zilchView());
}

TEST(GVOptionPalettes, LoadHooksArriveInOrderAndEveryMadePaletteIsJettisoned) {
    RegisteredPalettes registered;
    {
        PaletteFixture f;
        f.palette->setSelectedToolTag(10);
        // Drops the hooks caused by loading tool 10, so the log holds only the change from 10 to
        // 23.
        registered.log.clear();
        f.palette->setSelectedToolTag(23);
        const QString sel = "GVSelectionPaletteViewController", crop = "GVCropPaletteViewController";
        // The two palettes' hooks interleave: the outgoing and incoming ones are both told
        // beforehand, and only then are both told that it has happened.
        EXPECT_EQ(registered.log, (std::vector<QString>{sel + " will-unload", crop + " will-load",
                                                        sel + " did-unload", crop + " did-load"}));
        // Makes a third palette, so that two of the three are out of sight when the palette is
        // jettisoned.
        f.palette->setSelectedToolTag(49);
        registered.log.clear();
        f.palette->jettison();
        // Only the presence of each entry is checked, so the order in which palettes are
        // jettisoned stays free.
        for (const QString &name : {sel, crop, QString("GVInpaintingPaletteViewController")})
            EXPECT_NE(std::find(registered.log.begin(), registered.log.end(), name + " jettison"),
                      registered.log.end())
                << name.toStdString();
    }
}

TEST(GVOptionPalettes, LazyLoadingListsOnlyThePalettesMade) {
    {
        PaletteFixture f;
        // A fresh palette has made no option palettes, and choosing one tool makes just the one it
        // needs.
        EXPECT_TRUE(f.palette->paletteViewControllers().empty());
        f.palette->setSelectedToolTag(26);
        EXPECT_EQ(f.palette->paletteViewControllers().size(), 1u);
    }
    resetWindowTestState();
    // Set before the fixture builds its palette, which then makes all twelve option palettes
    // without a tool being chosen.
    ScopedPreference eager("lazyLoadPalettes", false);
    PaletteFixture f;
    EXPECT_EQ(f.palette->paletteViewControllers().size(), 12u);
}

TEST(GVOptionPalettes, TheTextToolsShowTheTextPaletteUntilAShapePaletteEmbedsIt) {
    const QString textClass = QStringLiteral("GVTextPaletteViewController");
    // Counts the factory's runs. Two text tools and repeated lookups must end with a count of 1.
    int made = 0;
    GVPaletteViewController::registerPaletteClass(textClass, [&] {
        ++made;
        return new GVPaletteViewController;
    });
    {
        PaletteFixture f;
        EXPECT_EQ(f.palette->textViewControllerIfExists(), nullptr);
        f.palette->setSelectedToolTag(20); // the text tool
        GVPaletteViewController *text = f.palette->textViewController();
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->className(), textClass);
        EXPECT_EQ(f.palette->currentPaletteController(), text);
        EXPECT_EQ(f.palette->selectedToolTitle(), "Text");
        f.palette->setSelectedToolTag(42); // text on a path: the same palette
        EXPECT_EQ(f.palette->currentPaletteController(), text);
        EXPECT_EQ(f.palette->textViewControllerIfExists(), text);
        EXPECT_EQ(made, 1);
    }
    {
        // A shape palette that makes the text palette as its own section hands that one out.
        RegisteredPalettes registered;
        // Registering the shape class again replaces the recording factory under the same name,
        // and the name is still removed when registered goes.
        const QString shapeClass = GVToolPaletteController::paletteClassName(Palette::Shape);
        GVPaletteViewController::registerPaletteClass(shapeClass, [&] {
            auto *shape = new GVPaletteViewController;
            // The text palette becomes a child of the shape palette, and that parent link is what
            // the check below uses to tell the embedded palette from a separate one.
            GVPaletteViewController::paletteViewControllerWithDocument(textClass, nullptr)->setParent(shape);
            return shape;
        });
        PaletteFixture f;
        GVPaletteViewController *text = f.palette->textViewController();
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->parent(), f.palette->paletteIfExists(Palette::Shape));
        f.palette->setSelectedToolTag(20);
        // The text tool now shows the whole shape palette, because the text palette lives inside
        // it.
        EXPECT_EQ(f.palette->currentPaletteController(), f.palette->paletteIfExists(Palette::Shape));
    }
    // The factory counts into a local variable, so it must not stay registered after this test
    // returns.
    GVPaletteViewController::unregisterPaletteClass(textClass);
}

TEST(GVOptionPalettes, AToolChangeEndsTheEditingOfTheShapeLayer) {
    PaletteFixture f;
    int ended = 0;
    // Callbacks go in after the fixture is built, so only the tool change below is counted. The
    // layer is recognised by its address.
    GVWindowServices::shared().isShapeLayer = [&](const GVLayer &layer) { return &layer == f.layer.get(); };
    GVWindowServices::shared().endEditingOfLayer = [&](GVLayer &) { ++ended; };
    f.palette->setSelectedToolTag(26);
    EXPECT_EQ(ended, 1);
}

TEST(GVPaletteColors, SwapTwiceRestoresBothColoursAndKeepsTheFocus) {
    PaletteFixture f;
    const cg::Color red = cg::Color::rgb(1, 0, 0), blue = cg::Color::rgb(0, 0, 1);
    f.palette->setStrokeColor(red);
    f.palette->setFillColor(blue);
    // Puts the focus on the stroke well. Each swap exchanges the colours but must leave the focus
    // there.
    f.palette->setActiveColorWell(1);
    f.palette->swapColors();
    EXPECT_EQ(f.palette->strokeColor(), blue);
    EXPECT_EQ(f.palette->fillColor(), red);
    EXPECT_EQ(f.canvas.lastMessage(), "Color Swap");
    f.palette->swapColors();
    EXPECT_EQ(f.palette->strokeColor(), red);
    EXPECT_EQ(f.palette->fillColor(), blue);
    EXPECT_TRUE(f.palette->strokeIsActiveColorWell());
}

TEST(GVPaletteColors, ResetGivesWhiteStrokeAndBlackFillAndNamesTheStep) {
    PaletteFixture f;
    f.palette->setStrokeColor(cg::Color::rgb(1, 0, 0));
    f.palette->resetColors();
    EXPECT_EQ(f.palette->strokeColor(), cg::Color::rgb(1, 1, 1));
    EXPECT_EQ(f.palette->fillColor(), cg::Color::rgb(0, 0, 0));
    // The reset is registered with the document's undo under this name, as well as being shown on
    // the canvas.
    EXPECT_EQ(f.document->undoActionName(), "Reset Colors");
    EXPECT_EQ(f.canvas.lastMessage(), "Reset Colors");
}

TEST(GVPaletteColors, AStrokeChangeReachesTheOtherPalettesWellButNotItsGraphics) {
    PaletteFixture one;
    auto other = std::make_unique<PaletteFixture>();
    auto graphic = std::make_shared<TestGraphic>();
    graphic->setStrokeColor(cg::Color::rgb(0, 1, 0));
    // Only the other document's layer counts as a shape layer, and only it has a selected graphic.
    // A change leaking across documents would therefore show up in that graphic's stroke.
    GVWindowServices::shared().isShapeLayer = [&](const GVLayer &layer) {
        return &layer == other->layer.get();
    };
    GVWindowServices::shared().selectedGraphicsOfLayer = [&](const GVLayer &layer) {
        return &layer == other->layer.get() ? GVSelectedGraphics{graphic} : GVSelectedGraphics{};
    };
    one.palette->setStrokeColor(cg::Color::rgb(1, 0, 0));
    // The well follows a colour set in another document's palette, while the graphic selected
    // there keeps its own green.
    EXPECT_EQ(other->palette->strokeColor(), cg::Color::rgb(1, 0, 0));
    EXPECT_EQ(graphic->strokeColor(), cg::Color::rgb(0, 1, 0));
}

TEST(GVPaletteColors, ApplyingAStrokeTurnsStrokeOnOnlyWhenNoSelectedGraphicDrawsOne) {
    PaletteFixture f;
    auto a = std::make_shared<TestGraphic>(), b = std::make_shared<TestGraphic>();
    GVSelectedGraphics selected{a, b};
    GVWindowServices::shared().isShapeLayer = [](const GVLayer &) { return true; };
    GVWindowServices::shared().selectedGraphicsOfLayer = [&](const GVLayer &) { return selected; };
    a->setDrawsStroke(false);
    // One width is below 1 and the other above, to show that switching the stroke on raises only
    // the thin one: 0.2 becomes 1 and 3 stays 3.
    a->setStrokeWidth(0.2);
    b->setDrawsStroke(false);
    b->setStrokeWidth(3);
    f.palette->setStrokeColor(cg::Color::rgb(1, 0, 0));
    EXPECT_TRUE(a->drawsStroke() && b->drawsStroke());
    EXPECT_EQ(a->strokeWidth(), 1);
    EXPECT_EQ(b->strokeWidth(), 3);
    // Graphic b still draws its stroke, so this time a stays switched off and keeps its width of
    // 0.2. Its stroke colour is changed all the same.
    a->setDrawsStroke(false);
    a->setStrokeWidth(0.2);
    f.palette->setStrokeColor(cg::Color::rgb(0, 1, 0));
    EXPECT_FALSE(a->drawsStroke());
    EXPECT_EQ(a->strokeWidth(), 0.2);
    EXPECT_EQ(a->strokeColor(), cg::Color::rgb(0, 1, 0));
}

TEST(GVPaletteColors, TextColoursChangeOnlyInsideAnActionContextThatAsksForIt) {
    PaletteFixture f;
    auto text = std::make_shared<TestGraphic>();
    text->text = true;
    GVWindowServices::shared().isShapeLayer = [](const GVLayer &) { return true; };
    GVWindowServices::shared().selectedGraphicsOfLayer = [&](const GVLayer &) {
        return GVSelectedGraphics{text};
    };
    f.palette->setFillColor(cg::Color::rgb(1, 0, 0));
    // Outside such a context the text graphic is left without a stored text colour, although it is
    // selected.
    EXPECT_FALSE(text->storedTextFillColor());
    GVActionContext::push()->setShouldApplyColorChangeToText(true);
    f.palette->setFillColor(cg::Color::rgb(0, 0, 1));
    // Each push needs its pop, otherwise later colour changes would still run under this context
    // and reach text as well.
    GVActionContext::pop();
    EXPECT_EQ(text->storedTextFillColor(), cg::Color::rgb(0, 0, 1));
}

TEST(GVPaletteColors, AColourChangeOnALockedLayersGraphicsWarnsAndLeavesThem) {
    PaletteFixture f;
    auto warnings = std::make_shared<WarningCanvas>();
    // The warning travels through the document's canvas, so this one stands in to record it.
    f.document->setCanvas(warnings);
    auto g = std::make_shared<TestGraphic>();
    g->setFillColor(cg::Color::rgb(0, 1, 0));
    GVWindowServices::shared().isShapeLayer = [](const GVLayer &) { return true; };
    GVWindowServices::shared().selectedGraphicsOfLayer = [&](const GVLayer &) {
        return GVSelectedGraphics{g};
    };
    f.layer->setLocked(true);
    f.palette->setFillColor(cg::Color::rgb(1, 0, 0));
    EXPECT_EQ(g->fillColor(), cg::Color::rgb(0, 1, 0));
    // The palette takes the new colour even though the locked layer's graphic refuses it.
    EXPECT_EQ(f.palette->fillColor(), cg::Color::rgb(1, 0, 0));
    EXPECT_EQ(warnings->warnings.size(), 1u);
    f.palette->resetColors();
    EXPECT_EQ(g->fillColor(), cg::Color::rgb(0, 1, 0));
    // Resetting changes both stroke and fill but warns only once, taking the count from 1 to 2.
    EXPECT_EQ(warnings->warnings.size(), 2u);
    f.document->setCanvas(nullptr);
}

TEST(GVPaletteColors, MatchingKeepsColoursOfTheDocumentSpaceAndConvertsOthers) {
    PaletteFixture f;
    const cg::Color srgb = cg::Color::rgb(1, 0, 0, 1, cg::ColorSpace::sRGB());
    f.document->setColorSpace(cg::ColorSpace::sRGB());
    // The colour is already in the document's space, so it comes back unchanged, without a
    // conversion that could shift its values.
    EXPECT_EQ(GVToolPaletteController::matchColor(srgb, f.document.get(), true), srgb);
    bool panelVisible = true;
    std::vector<cg::Color> panelColors;
    GVWindowServices::shared().colorPanelExists = [] { return true; };
    GVWindowServices::shared().colorPanelIsVisible = [&] { return panelVisible; };
    GVWindowServices::shared().setColorPanelColor = [&](const cg::Color &c) { panelColors.push_back(c); };
    EXPECT_EQ(GVToolPaletteController::matchColor(srgb, f.document.get(), true), srgb);
    f.document->setColorSpace(cg::ColorSpace::createWithName(cg::ColorSpaceName::DisplayP3));
    const cg::Color p3 = GVToolPaletteController::matchColor(srgb, f.document.get(), true);
    EXPECT_EQ(*p3.colorSpace(), *f.document->colorSpace());
    // Display P3 is wider than sRGB, so pure sRGB red needs a red component of only about 0.92
    // there. A value near 1 would mean the space was relabelled without converting.
    EXPECT_LT(p3.components()[0], 0.95);
    // The visible colour panel is updated later from the event loop, not inside the call, so
    // nothing has arrived yet.
    EXPECT_TRUE(panelColors.empty());
    EXPECT_TRUE(spinUntil([&] { return !panelColors.empty(); }));
    // The first colour to arrive is the converted one, which also shows that the earlier
    // same-space matches sent nothing to the panel.
    EXPECT_EQ(panelColors.front(), p3);
}

TEST(GVPaletteColors, AScreenSampleReachesTheWellConvertedIntoTheDocumentsSpace) {
    PaletteFixture f;
    f.noModifiers.set(KLEventAdditions::OptionKeyBit); // Option alone: the screen sampler
    f.document->setColorSpace(cg::ColorSpace::displayP3());
    // Stands in for the screen sampler and answers at once with pure sRGB red, so no waiting is
    // needed after selectColor.
    GVWindowServices::shared().sampleScreenColor = [](std::function<void(const cg::Color &)> done) {
        done(cg::Color::rgb(1, 0, 0, 1, cg::ColorSpace::sRGB()));
    };
    f.palette->setActiveColorWell(1);
    f.palette->selectColor(nullptr);

    // The same colour converted by LittleCMS directly, from the two profiles' data.
    const QByteArray srgbData = cg::ColorSpace::sRGB()->iccData();
    const QByteArray p3Data = cg::ColorSpace::displayP3()->iccData();
    cmsHPROFILE from = cmsOpenProfileFromMem(srgbData.constData(), cmsUInt32Number(srgbData.size()));
    cmsHPROFILE to = cmsOpenProfileFromMem(p3Data.constData(), cmsUInt32Number(p3Data.size()));
    // Works on doubles from 0 to 1, the same range as the colour's components, so the results can
    // be compared without scaling.
    cmsHTRANSFORM transform =
        cmsCreateTransform(from, TYPE_RGB_DBL, to, TYPE_RGB_DBL, INTENT_PERCEPTUAL, cmsFLAGS_NOCACHE);
    const double red[3] = {1, 0, 0};
    double expected[3] = {};
    cmsDoTransform(transform, red, expected, 1);
    cmsDeleteTransform(transform);
    cmsCloseProfile(from);
    cmsCloseProfile(to);

    const cg::Color stroke = f.palette->strokeColor();
    ASSERT_TRUE(stroke.colorSpace());
    EXPECT_TRUE(cg::ColorSpace::equal(stroke.colorSpace(), cg::ColorSpace::displayP3()));
    // Red, green, blue and alpha. The loop below compares only the first three, as the transform
    // carries no alpha.
    ASSERT_EQ(stroke.numberOfComponents(), 4u);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(stroke.components()[size_t(i)], expected[i], 2e-3) << "component " << i;
    EXPECT_LT(stroke.components()[0], 0.95); // not the sRGB values handed on as they were
}

TEST(GVPalettePlaceholder, WakesWithTheStyleOfNewShapesAndANonNegativeDefaultWidth) {
    resetWindowTestState();
    clearStoredPaletteSettings();
    // Stored before the fixture is built, because the palette reads the default width as it wakes.
    // The negative value must come out as 0, not as -3.
    ns::UserDefaults::standardUserDefaults().setObject(-3.0, "defaultStrokeWidth");
    PaletteFixture f;
    const auto placeholder = f.palette->placeholderGraphic();
    ASSERT_NE(placeholder, nullptr);
    EXPECT_EQ(placeholder->bounds(), QRectF());
    EXPECT_TRUE(placeholder->drawsStroke());
    EXPECT_EQ(placeholder->strokeWidth(), 0);
    EXPECT_EQ(placeholder->pointCount(), 5);
    EXPECT_EQ(placeholder->sideCount(), 8);
    EXPECT_FALSE(placeholder->hasStartArrow());
    EXPECT_EQ(placeholder->arrowShapeStyle(), 1);
    // With no selected graphic provided, the palette offers the placeholder in its place.
    EXPECT_EQ(f.palette->selectedGraphic(), placeholder);
}

TEST(GVPalettePlaceholder, TheLastGraphicSettingsComeBackInANewPalette) {
    {
        PaletteFixture f;
        const auto placeholder = f.palette->placeholderGraphic();
        // Each value differs from the defaults seen in the test above (5 points, 8 sides, no start
        // arrow, arrow style 1), so finding them again proves that they were stored.
        placeholder->setPointCount(11);
        placeholder->setSideCount(5);
        placeholder->setHasStartArrow(true);
        placeholder->setArrowShapeStyle(0);
        placeholder->setStrokeWidth(7);
        f.palette->saveCurrentSettings();
        // A palette woken after the save starts from what was stored.
        auto *second = GVToolPaletteController::paletteControllerForDocument(f.document);
        // Asking for the window is what wakes the palette. It comes after the save, so the
        // placeholder is built from the stored settings.
        second->window();
        const auto woken = second->placeholderGraphic();
        ASSERT_NE(woken, nullptr);
        EXPECT_NE(woken, placeholder);
        EXPECT_EQ(woken->pointCount(), 11);
        EXPECT_EQ(woken->sideCount(), 5);
        EXPECT_TRUE(woken->hasStartArrow());
        EXPECT_EQ(woken->arrowShapeStyle(), 0);
        EXPECT_EQ(woken->strokeWidth(), 7);
        // The fixture does not own this second palette, so the test jettisons and deletes it
        // itself.
        second->jettison();
        delete second;
    }
}

TEST(GVPalettePlaceholder, FollowsThePalettesColoursAsAListeningGraphic) {
    PaletteFixture f;
    f.palette->setFillColor(cg::Color::rgb(0, 1, 0));
    EXPECT_EQ(f.palette->placeholderGraphic()->fillColor(), cg::Color::rgb(0, 1, 0));
    GVRectangle rectangle;
    // A plain rectangle that takes its values from the placeholder receives the palette's current
    // fill.
    rectangle.takeValuesFromGraphic(f.palette->placeholderGraphic().get(), true);
    EXPECT_EQ(rectangle.fillColor(), cg::Color::rgb(0, 1, 0));
}

TEST(GVPaletteColors, ColoursAreStoredHalfASecondAfterTheLastChangeOnce) {
    PaletteFixture f;
    auto &defaults = ns::UserDefaults::standardUserDefaults();
    int writes = 0;
    const auto token =
        defaults.addObserverForKey("strokeColor6", [&](const QVariant &, const QVariant &) { ++writes; });
    // Lets any write still pending from the fixture's setup happen first, so the count can start
    // from zero.
    spinFor(600);
    writes = 0;
    f.palette->setStrokeColor(cg::Color::rgb(1, 0, 0));
    spinFor(300);
    // The second change restarts the half second. After the next 300 the first change is 600 old
    // but the second only 300, so nothing is written yet. Another 400 makes it 700, and the single
    // write has happened.
    f.palette->setStrokeColor(cg::Color::rgb(0, 0, 1));
    spinFor(300);
    EXPECT_EQ(writes, 0);
    spinFor(400);
    EXPECT_EQ(writes, 1);
    EXPECT_TRUE(sameColor(gvColorFromArchivedData(defaults.dataForKey("strokeColor6"), nullptr),
                          cg::Color::rgb(0, 0, 1)));
    // The observer refers to a local counter, so it is removed before the counter goes. The stored
    // colours are removed too, so that later palettes do not start from them.
    defaults.removeObserver(token);
    defaults.removeObjectForKey("strokeColor6");
    defaults.removeObjectForKey("fillColor6");
}

TEST(GVPaletteColors, MissingOrUnreadableColoursGiveWhiteAndBlack) {
    resetWindowTestState();
    // Covers two failures at once: the stroke has data that cannot be read, while the fill has
    // nothing stored. Each falls back to its own default.
    ScopedPreference stroke("strokeColor6", QByteArray("not an archive"));
    PaletteFixture f;
    EXPECT_EQ(f.palette->strokeColor(), cg::Color::rgb(1, 1, 1));
    EXPECT_EQ(f.palette->fillColor(), cg::Color::rgb(0, 0, 0));
}

TEST(GVImageInformation, RowsShowDepthPixelsMemoryAndFrames) {
    // The expected texts use a comma between thousands and a point before decimals, so the locale
    // is fixed instead of taken from the machine.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    PaletteFixture f(QSizeF(4000, 3000));
    f.palette->updateImageInfoViewNow();
    std::map<QString, QString> rows;
    for (const auto &[label, value] : f.palette->zilchRows())
        rows[label] = value;
    EXPECT_EQ(rows["Depth:"], "32 bits/pixel, 8 bits/channel");
    EXPECT_EQ(rows["Pixels:"], "12,000,000");
    // 4000 × 3000 pixels at 4 bytes each are 48,000,000 bytes, and divided by 1,048,576 that gives
    // 45.8.
    EXPECT_EQ(rows["Memory:"], "45.8 MB");
    // Rows that do not apply are left out entirely, not shown empty. Using count here avoids
    // adding the key, as the map's index operator would.
    EXPECT_EQ(rows.count("EDR:"), 0u);
    EXPECT_EQ(rows.count("Mask frame:"), 0u);
    f.document->setBitDepthMode(1);
    f.palette->updateImageInfoViewNow();
    // Depth is the first row. Four channels of 16 bits make the 64 bits per pixel.
    EXPECT_EQ(f.palette->zilchRows().front().second, "64 bits/pixel, 16 bits/channel");
}

TEST(GVImageInformation, TheProfileAndTheRendererAreNamedAsUsersKnowThem) {
    PaletteFixture f;
    // Rebuilding the space from its profile data drops the identifier, so "Display P3" must be
    // found from the profile itself in the last case.
    const cg::ColorSpaceRef fromProfile = cg::ColorSpace::createWithICCData(
        cg::ColorSpace::createWithName(cg::ColorSpaceName::DisplayP3)->iccData());
    const std::pair<cg::ColorSpaceRef, QString> cases[] = {
        {cg::ColorSpace::createWithName(cg::ColorSpaceName::SRGB), "sRGB IEC61966-2.1"},
        {cg::ColorSpace::createWithName(cg::ColorSpaceName::DisplayP3), "Display P3"},
        {cg::ColorSpace::createWithName(cg::ColorSpaceName::GenericRGB), "Generic RGB Profile"},
        {fromProfile, "Display P3"},
    };
    for (const auto &[space, shown] : cases) {
        SCOPED_TRACE(shown.toStdString());
        f.document->setColorSpace(space);
        f.palette->updateImageInfoViewNow();
        std::map<QString, QString> rows;
        for (const auto &[label, value] : f.palette->zilchRows()) {
            rows[label] = value;
            EXPECT_FALSE(value.startsWith("kCG")) << label.toStdString() << " shows an internal name";
            EXPECT_FALSE(label.contains("Metal")) << "there is no GPU renderer here";
        }
        EXPECT_EQ(rows["Profile:"], shown);
        EXPECT_EQ(rows["Render:"], "Software");
    }
    // The loop's last case leaves the rebuilt space in the document, so this confirms that it
    // really had no identifier to show.
    EXPECT_EQ(f.document->colorSpace()->name(), QString()) << "a profile's space has no identifier";
}

TEST(GVImageInformation, FlippedYMeasuresTheLayerFromTheTop) {
    PaletteFixture f(QSizeF(100, 1000));
    auto small = GVBitmapLayer::layerWithSize(QSizeF(50, 100), f.document);
    f.document->baseGroup()->addLayer(small);
    f.document->selectLayer(small);
    // Set after the palette has been built, so the update below must pick up the preference as it
    // is at that moment.
    ScopedPreference flipped("flippedYAxisPenPosition", true);
    f.palette->updateImageInfoViewNow();
    for (const auto &[label, value] : f.palette->zilchRows())
        if (label == "Layer frame:") {
            // The document is 1000 high and the layer 100 high at the origin, so measured from the
            // top it starts at 1000 - 0 - 100 = 900.
            EXPECT_EQ(value, "0,900 50 × 100");
        }
}

TEST(GVImageInformation, AGroupHasAnEmptyFrame) {
    PaletteFixture f;
    auto group = GVGroupLayer::layerWithSize(QSizeF(), f.document);
    f.document->baseGroup()->addLayer(group);
    f.document->selectLayer(group);
    f.palette->updateImageInfoViewNow();
    // Counts the matching rows, because without it the test would also pass if the frame row were
    // missing.
    int rows = 0;
    for (const auto &[label, value] : f.palette->zilchRows())
        if (label == "Layer frame:") {
            EXPECT_EQ(value, "0,0 0 × 0");
            ++rows;
        }
    EXPECT_EQ(rows, 1);
}

TEST(GVImageInformation, CopyPutsTheRowsAndTheLayerTreeOnTheClipboard) {
    PaletteFixture f;
    f.palette->updateImageInfoViewNow();
    f.palette->copyZilchLabelsToCliboardAction();
    const QString text = QApplication::clipboard()->text();
    // Each row begins with a line break, so the copied text does too, with the depth row first.
    // The layer tree follows under its own heading.
    EXPECT_TRUE(text.startsWith("\nDepth: 32 bits/pixel"));
    EXPECT_TRUE(text.contains("\nLayers:\n"));
    EXPECT_EQ(f.canvas.lastMessage(), "Copied to Clipboard");
}

} // namespace
