// The scripting commands' work that goes through the services of the folders above the document,
// with a recording fake in their place: selections by frame and oval, fill, filters by name (image
// filter, menu item, preset, in that order), the workflow trim, the web export's sizes, the test
// hooks, masks from image files and the record rule.

#include "GeometryTestSupport.h"

#include "ae/AppleEvent.h"
#include "document/GVDocument.h"
#include "document/GVDocumentScripting.h"
#include "document/GVDocumentScriptingServices.h"
#include "foundation/tests/ConsoleTestSupport.h"
#include "layers/GVGroupLayer.h"
#include "layers/GVLayerScripting.h"

#include <QBuffer>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Records what the commands ask; each entry answers as a test sets it.
struct RecordingServices {
    // The shared table is copied aside and reset to its default state before the entries are set,
    // so a test reaches these recorders and not whatever was installed earlier. The lambdas
    // capture this, so the object must stay at one address while they are installed.
    RecordingServices() {
        GVDocumentScriptingServices &s = GVDocumentScriptingServices::shared();
        saved = s;
        s = {};
        // Keeps the bounds of the path, not its shape, so a frame and an oval over the same
        // rectangle leave equal records.
        s.placeBezierPathOnMask = [this](GVDocument &, const cg::Path &path, std::optional<int> mode) {
            placed.push_back({path.bounds(), mode});
        };
        s.trimBoundsWithTolerance = [this](GVDocument &, int tolerance) {
            tolerances.push_back(tolerance);
            return trimBounds;
        };
        // The name is recorded before the answer is worked out, so a refused name still shows up
        // in the order of calls. The menu and preset entries work the same way.
        s.callFilterWithName = [this](GVDocument &, const QString &name) {
            calls << QStringLiteral("filter ") + name;
            return imageFilters.contains(name);
        };
        s.callFilterMenuItem = [this](GVDocument &, const QString &title) {
            calls << QStringLiteral("menu ") + title;
            return menuTitles.contains(title);
        };
        // Listing the presets leaves no trace in calls; loading one does. A test can therefore
        // tell that a name was looked up in the list without a load being tried.
        s.orderedLayerStylePresetNames = [this] { return presets; };
        s.loadPresetToLayer = [this](GVDocument &, const QString &name, const std::shared_ptr<GVLayer> &) {
            calls << QStringLiteral("preset ") + name;
            return presets.contains(name);
        };
        s.showLayerFiltersForLayer = [this](GVDocument &, const std::shared_ptr<GVLayer> &) {
            calls << QStringLiteral("show filters");
        };
        s.frontColor = [](GVDocument &) { return QColor(0, 0, 255); };
        // Writes PNG and answers other types with an empty byte array, which is how the export
        // test provokes its encoding error.
        s.encodeImage = [](const cg::ImageRef &image, const QString &type, const QVariantMap &) {
            if (type != QLatin1String("public.png")) return QByteArray();
            QByteArray data;
            QBuffer buffer(&data);
            buffer.open(QIODevice::WriteOnly);
            image->toQImage(QImage::Format_ARGB32).save(&buffer, "PNG");
            return data;
        };
    }
    // Puts the earlier table back. Without this the shared table would keep lambdas that point at
    // a destroyed recorder, and the next test to run a scripting command would call them.
    ~RecordingServices() { GVDocumentScriptingServices::shared() = saved; }

    struct Placed {
        QRectF bounds;
        // Kept optional so that a mode left out stays distinct from mode 0.
        std::optional<int> mode;
    };
    std::vector<Placed> placed;
    std::vector<int> tolerances;
    // Starts as a zero rectangle, which the trim test uses as the answer for nothing to trim.
    QRectF trimBounds;
    QStringList calls;
    QStringList imageFilters;
    QStringList menuTitles;
    QStringList presets;
    GVDocumentScriptingServices saved;
};

// Members are built in the order they stand: the recorder is installed before the document exists,
// and the document is destroyed before the earlier services come back. Moving services below d
// would break both.
class ScriptingServices : public ::testing::Test {
protected:
    RecordingServices services;
    QTemporaryDir dir;
    GeometryDocument d{100, 50};
};

// Runs the same rectangles through both commands. An accepted one reaches the mask service with
// its bounds and mode unchanged; a refused one places nothing and beeps once.
TEST_F(ScriptingServices, FramesAndOvalsNeedAWidthAndHeightOfOneAndKeepTheirMode) {
    struct Case {
        QRectF rect;
        std::optional<int> mode;
        bool placed;
    };
    // The limit is inclusive: 1 by 1 is placed. One short side is enough to refuse, as with 0.5 by
    // 10, where the height would do, and a negative height is refused like a zero one.
    const Case cases[] = {
        {QRectF(10, 10, 20, 5), 2, true},  {QRectF(0, 0, 1, 1), std::nullopt, true},
        {QRectF(10, 10, 0, 5), 0, false},  {QRectF(10, 10, 5, -1), 1, false},
        {QRectF(0, 0, 0.5, 10), 0, false},
    };
    for (bool oval : {false, true})
        for (const Case &c : cases) {
            services.placed.clear();
            // The canvas keeps counting over the whole loop, so the check compares with the count
            // before this case and not with a fixed number.
            const int beeps = d.canvas->beeps;
            ConsoleCapture console;
            if (oval)
                GVDocumentScripting::selectOval(*d.doc(), c.rect, c.mode);
            else
                GVDocumentScripting::selectFrame(*d.doc(), c.rect, c.mode);
            // An assertion and not an expectation, because placed[0] is read next and must exist.
            ASSERT_EQ(services.placed.size(), c.placed ? 1u : 0u) << oval;
            if (c.placed) {
                EXPECT_EQ(services.placed[0].bounds, c.rect);
                EXPECT_EQ(services.placed[0].mode, c.mode);
            } else {
                EXPECT_EQ(d.canvas->beeps, beeps + 1) << "a frame too small beeps";
                // The log line is checked for the oval command; for the frame command the beep is
                // the sign tested.
                if (oval)
                    EXPECT_TRUE(
                        console.lines.join(u'\n').contains(QStringLiteral("selectOval: An oval frame of")));
            }
        }
}

TEST_F(ScriptingServices, FillUsesTheColourGivenOrTheFrontColourAndLeavesThePaletteAlone) {
    auto layer = d.addSolid(QStringLiteral("white"), QRectF(0, 0, 100, 50), ci::CIColor(1, 1, 1, 1));
    // Ends the event that added the layer, so the single undo further down has to take back the
    // fill while the white layer stays.
    d.endEvent();
    // The alpha is 32768 of 65535, just over one half. Over opaque white, red stays 255 and green
    // falls to about 255 * 0.5 = 127, hence the tolerance of 2.
    GVDocumentScripting::fill(*d.doc(), QColor::fromRgbF(1, 0, 0, 32768.0f / 65535.0f));
    d.endEvent();
    const std::array<int, 4> half = pixelAt(d->newCGImage(), 50, 25);
    EXPECT_EQ(half[0], 255) << "half-transparent red over white stays full red";
    EXPECT_NEAR(half[1], 127, 2);
    EXPECT_NEAR(half[3], 255, 1);
    d.undo().undo();
    EXPECT_EQ(pixelAt(d->newCGImage(), 50, 25), (std::array<int, 4>{255, 255, 255, 255}));
    // Without a colour: the palette's front colour.
    GVDocumentScripting::fill(*d.doc(), std::nullopt);
    // The fake's front colour is opaque blue, so it replaces the white completely and the
    // comparison can be exact.
    EXPECT_EQ(pixelAt(d->newCGImage(), 50, 25), (std::array<int, 4>{0, 0, 255, 255}));
}

// Each row says which of the three sources know the name Blur, and the recorded calls show where
// the search stopped.
TEST_F(ScriptingServices, AFilterByNameTriesTheImageFilterThenTheMenuThenThePresets) {
    d.addSolid(QStringLiteral("a"), QRectF(0, 0, 100, 50), ci::CIColor(1, 1, 1, 1));
    struct Case {
        QStringList imageFilters, menuTitles, presets;
        QStringList calls;
        bool logged;
    };
    // A match ends the search, so the first row records one call although the name is in all
    // lists. A loaded preset is followed by showing the layer's filters. When nothing matches, no
    // preset load is tried and the message is logged.
    const Case cases[] = {
        {{"Blur"}, {"Blur"}, {"Blur"}, {"filter Blur"}, false},
        // A name that is both a menu title and a preset runs the menu item.
        {{}, {"Blur"}, {"Blur"}, {"filter Blur", "menu Blur"}, false},
        {{}, {}, {"Blur"}, {"filter Blur", "menu Blur", "preset Blur", "show filters"}, false},
        {{}, {}, {}, {"filter Blur", "menu Blur"}, true},
    };
    for (const Case &c : cases) {
        // The recorder lives as long as the test, so calls from the case before would otherwise be
        // compared too.
        services.calls.clear();
        services.imageFilters = c.imageFilters;
        services.menuTitles = c.menuTitles;
        services.presets = c.presets;
        ConsoleCapture console;
        GVDocumentScripting::callFilterNamed(*d.doc(), QStringLiteral("Blur"));
        EXPECT_EQ(services.calls, c.calls);
        EXPECT_EQ(
            console.lines.contains(QStringLiteral("callFilterNamed: Can't find the filter named 'Blur'")),
            c.logged);
    }
}

// With the flag false the 100 by 50 canvas shrinks to the layer's 30 by 20 frame. With it true the
// trim service supplies the rectangle.
TEST_F(ScriptingServices, TheWorkflowTrimCropsToTheDrawnFrameOrTheToleranceBounds) {
    d.addSolid(QStringLiteral("middle"), QRectF(20, 10, 30, 20), ci::CIColor(1, 0, 0, 1));
    GVDocumentScripting::automatorTrim(*d.doc(), false, 0);
    EXPECT_EQ(d->canvasSize(), QSizeF(30, 20));
    // By tolerance: the canvas's bounds; a zero rectangle changes nothing.
    GVDocumentScripting::automatorTrim(*d.doc(), true, 7);
    // Holding 7 alone also proves that the first trim, made without the flag, did not ask the
    // service.
    EXPECT_EQ(services.tolerances, std::vector<int>{7});
    EXPECT_EQ(d->canvasSize(), QSizeF(30, 20));
    services.trimBounds = QRectF(0, 0, 10, 10);
    GVDocumentScripting::automatorTrim(*d.doc(), true, 3);
    EXPECT_EQ(d->canvasSize(), QSizeF(10, 10));
}

// The canvas is 100 by 50, so a single given side sets the other at a ratio of two to one.
TEST_F(ScriptingServices, TheWebExportSizes) {
    d.addSolid(QStringLiteral("all"), QRectF(0, 0, 100, 50), ci::CIColor(0, 1, 0, 1));
    struct Case {
        QVariantMap options;
        QSize size;
    };
    // Width 50 gives height 25, and height 10 gives width 20. Width 1 would give height 0.5, but a
    // side does not go below one pixel, so the result is 1 by 1; width 0 ends there as well. Two
    // given sides are taken as they are, even when 30 by 7 distorts the picture.
    const Case cases[] = {
        {{}, {100, 50}},
        {{{"width", 0}}, {1, 1}},
        {{{"width", 1}}, {1, 1}},
        {{{"width", 50}}, {50, 25}},
        {{{"height", 10}}, {20, 10}},
        {{{"width", 30}, {"height", 7}}, {30, 7}},
    };
    int n = 0;
    for (const Case &c : cases) {
        QVariantMap options = c.options;
        // A new name for each case, so a picture left by an earlier one cannot pass the size
        // check.
        const QString path = dir.filePath(QStringLiteral("web%1.png").arg(n++));
        options.insert(QStringLiteral("file"), QUrl::fromLocalFile(path).toString());
        EXPECT_TRUE(GVDocumentScripting::webExportWithOptions(*d.doc(), options));
        // An unreadable or absent picture loads as a null QImage of size 0 by 0, so this also
        // catches an export that returned true without writing.
        EXPECT_EQ(QImage(path).size(), c.size) << QVariant(c.options).toString().toStdString();
    }
    // The older form writes the same; its PNG pass leaves nothing in the shared temporary folder.
    const QString old = dir.filePath(QStringLiteral("old.png"));
    EXPECT_TRUE(GVDocumentScripting::oldWebExportWithOptions(
        *d.doc(), {{QStringLiteral("width"), 50}, {QStringLiteral("file"), old}}));
    EXPECT_EQ(QImage(old).size(), QSize(50, 25));
    EXPECT_FALSE(QFileInfo::exists(QDir::temp().filePath(QStringLiteral("orvia-webexport.png"))));
    // A type the encoder cannot write.
    QString error;
    // The fake encoder returns no bytes for this type, and the export turns that into a false
    // result with an error text.
    EXPECT_FALSE(GVDocumentScripting::webExportWithOptions(
        *d.doc(), {{QStringLiteral("uti"), QStringLiteral("public.jpeg")}, {QStringLiteral("file"), old}},
        &error));
    EXPECT_EQ(error, QStringLiteral("Could not create the image type."));
}

// Uses a small document of its own, so that the expected numbers can be worked out from two 20 by
// 20 squares.
TEST_F(ScriptingServices, TheTestHooksMeasureTheVisibleComposite) {
    GeometryDocument two{40, 20};
    // A white half on the left and a half-transparent black one on the right.
    two.addSolid(QStringLiteral("white"), QRectF(0, 0, 20, 20), ci::CIColor(1, 1, 1, 1));
    two.addSolid(QStringLiteral("shade"), QRectF(20, 0, 20, 20), ci::CIColor(0, 0, 0, 0.5));
    EXPECT_TRUE(GVDocumentScripting::testHasAlpha(*two.doc()));
    EXPECT_TRUE(GVDocumentScripting::testHasAtLeastOneNotFullyTransparentPixel(*two.doc()));
    // The white square has 20 * 20 = 400 pixels above half light. The black one adds none.
    EXPECT_EQ(GVDocumentScripting::testCountOfPixelsAboveHalfLight(*two.doc()), 400);
    // The mask is the composite's light: the white half.
    EXPECT_EQ(GVDocumentScripting::testMaskBounds(*two.doc()), QRectF(0, 0, 20, 20));
    // The shade layer reaches the right border with half alpha, so the edges are not opaque
    // throughout.
    EXPECT_FALSE(GVDocumentScripting::testEdgesAreOpaque(*two.doc()));
    EXPECT_FALSE(GVDocumentScripting::testEdgePixelValue(*two.doc()).isEmpty());
    GeometryDocument empty{10, 10};
    EXPECT_FALSE(GVDocumentScripting::testHasAtLeastOneNotFullyTransparentPixel(*empty.doc()));
}

TEST_F(ScriptingServices, AMaskFromAMissingFileIsLoggedAndAnImageBecomesTheMask) {
    auto layer = d.addSolid(QStringLiteral("masked"), QRectF(0, 0, 100, 50), ci::CIColor(1, 0, 0, 1));
    ConsoleCapture console;
    // A null image is reported and leaves the layer as it was, without a mask.
    GVLayerScripting::setLayerMaskImage(*layer, nullptr);
    EXPECT_TRUE(console.lines.contains(QStringLiteral("Error: null image given for setLayerMaskImage.")));
    EXPECT_FALSE(layer->mask());
    // A colour image has no bounds of its own, so it is cropped to give the mask a finite frame,
    // the 100 by 50 checked below.
    GVLayerScripting::setLayerMaskImage(
        *layer,
        ci::CIImage::imageWithColor(ci::CIColor(0, 0, 0, 1))->imageByCroppingToRect(QRectF(0, 0, 100, 50)));
    ASSERT_TRUE(layer->mask());
    EXPECT_TRUE(layer->maskIsEnabled());
    EXPECT_EQ(layer->mask()->frame().size(), QSizeF(100, 50));
}

// A reference is a chain: its "from" field holds the reference of the container, and following it
// leads from the layer through its group to the document.
TEST_F(ScriptingServices, ALayerNamesItselfInsideItsGroupOrTheDocument) {
    auto top = d.addSolid(QStringLiteral("top"), QRectF(0, 0, 10, 10), ci::CIColor(1, 0, 0, 1));
    auto group = d.addGroup(QStringLiteral("group"));
    d.addSolid(QStringLiteral("first"), QRectF(0, 0, 10, 10), ci::CIColor(0, 1, 0, 1), group);
    auto inner = d.addSolid(QStringLiteral("inner"), QRectF(0, 0, 10, 10), ci::CIColor(0, 0, 1, 1), group);
    // Unwraps one link of the chain. The checks inside are expectations because gtest's fatal
    // assertions cannot be used in a function that returns a value.
    auto fields = [](const QVariant &reference) {
        ae::Descriptor descriptor;
        EXPECT_TRUE(ae::isDescriptor(reference, &descriptor));
        EXPECT_EQ(descriptor.type, QStringLiteral("obj "));
        return descriptor.value.toMap();
    };
    const QVariantMap innerRef = fields(GVDocumentScripting::objectReferenceForLayer(inner));
    EXPECT_EQ(innerRef.value("key"), QVariant(QStringLiteral("scriptingLayers")));
    EXPECT_EQ(innerRef.value("form"), QVariant(QStringLiteral("indx")));
    // The group received first and then inner, and inner is numbered 1.
    EXPECT_EQ(innerRef.value("seld").toLongLong(), 1);
    const QVariantMap groupRef = fields(innerRef.value("from"));
    EXPECT_EQ(groupRef.value("key"), QVariant(QStringLiteral("scriptingLayers")));
    EXPECT_EQ(groupRef.value("seld").toLongLong(), qint64(group->indexInGroup()));
    const QVariantMap documentRef = fields(groupRef.value("from"));
    EXPECT_EQ(documentRef.value("key"), QVariant(QStringLiteral("documents")));
    // The document is named by its session identifier, not by a position as the layers are.
    EXPECT_EQ(documentRef.value("seld"), QVariant(d->sessionUUID()));
    // A top-level layer names itself inside the document.
    const QVariantMap topRef = fields(GVDocumentScripting::objectReferenceForLayer(top));
    EXPECT_EQ(fields(topRef.value("from")).value("key"), QVariant(QStringLiteral("documents")));
    EXPECT_FALSE(GVDocumentScripting::objectReferenceForLayer(nullptr).isValid());
}

// The flat list passed in alternates keys and values. Numbers and booleans come out as text, so 1
// becomes "1" and true becomes "true", while the list and the nested record pass through
// unchanged.
TEST(GVLayerScriptingRecord, TextsNumbersAndBooleansBecomeTextListsAndRecordsStay) {
    const QVariant inner = ae::recordDescriptor({QStringLiteral("k"), QStringLiteral("v")});
    const QVariantMap dictionary = GVLayerScripting::scriptingRecordWithDescriptor(
        ae::recordDescriptor({QStringLiteral("one"), 1, QStringLiteral("pair"), QVariantList{0.5, 2.0},
                              QStringLiteral("flag"), true, QStringLiteral("name"), QStringLiteral("x"),
                              QStringLiteral("real"), 2.5, QStringLiteral("inner"), inner}));
    EXPECT_EQ(dictionary.value(QStringLiteral("one")), QVariant(QStringLiteral("1")));
    EXPECT_EQ(dictionary.value(QStringLiteral("pair")), QVariant(QVariantList{0.5, 2.0}));
    EXPECT_EQ(dictionary.value(QStringLiteral("flag")), QVariant(QStringLiteral("true")));
    EXPECT_EQ(dictionary.value(QStringLiteral("name")), QVariant(QStringLiteral("x")));
    // Read back as a number, so the test does not depend on how the text spells 2.5.
    EXPECT_EQ(dictionary.value(QStringLiteral("real")).toString().toDouble(), 2.5);
    EXPECT_EQ(dictionary.value(QStringLiteral("inner")), inner);
    // A value that is no record gives an empty map, just like a record without entries.
    EXPECT_TRUE(GVLayerScripting::scriptingRecordWithDescriptor(QVariant(42)).isEmpty());
    EXPECT_TRUE(GVLayerScripting::scriptingRecordWithDescriptor(ae::recordDescriptor({})).isEmpty());
}

} // namespace
