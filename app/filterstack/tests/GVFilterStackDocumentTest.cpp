// Filter chains inside documents: saving and reopening, undo of a value change, group chains, and
// the last applied chain through the Filter menu's commands.

#include "FilterStackTestSupport.h"

#include "cg/Image.h"
#include "ci/CIVector.h"
#include "document/GVDocument.h"
#include "document/GVNativeFormat.h"
#include "filterstack/GVZaredaWindowController.h"
#include "layers/GVBitmapLayer.h"
#include "layers/GVGroupLayer.h"
#include "layers/GVImageAccumulator.h"
#include "ns/Error.h"
#include "ns/UndoManager.h"
#include "window/GVFilterCommands.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>

using namespace filterstacktest;

namespace {

// Canvas and fixture layers share this size, so a layer covers the whole canvas and a sample at
// (4, 4) lies well inside it.
constexpr int kSize = 16;

// The bytes go in unchanged as premultiplied RGBA, so no colour component may exceed alpha: {10,
// 30, 100, 128} is valid at half alpha.
cg::ImageRef solidImage(int w, int h, std::array<uint8_t, 4> rgba) {
    const cg::BitmapFormat format = cg::BitmapFormat::make(
        size_t(w), size_t(h), 8, cg::AlphaInfo::PremultipliedLast | cg::kBitmapByteOrderDefault,
        cg::ColorSpace::sRGB(), size_t(w) * 4);
    std::vector<uint8_t> pixels(format.byteCount());
    for (size_t i = 0; i < pixels.size(); i += 4)
        std::memcpy(&pixels[i], rgba.data(), 4);
    return cg::Image::create(format, pixels.data());
}

// Reads four bytes per pixel and checks neither null nor bounds; callers pass an 8-bit RGBA image
// and a position inside it. The bytes widen to int so that a failure message prints numbers, not
// characters.
std::array<int, 4> pixelAt(const cg::ImageRef &image, int x, int y) {
    const uint8_t *row = image->constScanLine(size_t(y));
    return {row[x * 4], row[x * 4 + 1], row[x * 4 + 2], row[x * 4 + 3]};
}

::testing::AssertionResult samePixels(const cg::ImageRef &a, const cg::ImageRef &b) {
    // Null is tested before the sizes are read, and equal sizes keep the loops below inside both
    // images.
    if (!a || !b || a->width() != b->width() || a->height() != b->height())
        return ::testing::AssertionFailure() << "no image or another size";
    for (int y = 0; y < int(a->height()); ++y)
        for (int x = 0; x < int(a->width()); ++x)
            if (pixelAt(a, x, y) != pixelAt(b, x, y)) {
                const auto p = pixelAt(a, x, y), q = pixelAt(b, x, y);
                return ::testing::AssertionFailure()
                       << "at " << x << "," << y << ": " << p[0] << " " << p[1] << " " << p[2] << " " << p[3]
                       << " against " << q[0] << " " << q[1] << " " << q[2] << " " << q[3];
            }
    return ::testing::AssertionSuccess();
}

// The sRGB byte of a colour inverted in the linear working space.
int invertedInLinear(int byte) {
    // These are the two halves of the sRGB transfer curve. Byte 200 is about 0.578 in linear
    // light, its inverse 0.422 encodes back to 174, whereas inverting the byte itself would give
    // 55.
    auto toLinear = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    auto toSRGB = [](double v) { return v <= 0.0031308 ? v * 12.92 : 1.055 * std::pow(v, 1 / 2.4) - 0.055; };
    return int(std::lround(toSRGB(1 - toLinear(byte / 255.0)) * 255));
}

// Uses EXPECT because gtest's ASSERT macros cannot be used in a function that returns a value.
// Callers use the result unchecked, so the name has to be a registered one.
std::shared_ptr<GVZaredaFilter> made(const char *name) {
    auto filter = GVZaredaFilter::imageFilterWithName(QString::fromLatin1(name));
    EXPECT_TRUE(filter) << name;
    return filter;
}

// Each test starts with a document holding one opaque bitmap layer and an empty undo stack.
// Documents made through open() or saveAndReopen() are closed in TearDown.
struct FilterStackDocumentTest : ::testing::Test {
    std::shared_ptr<GVDocument> document;
    std::shared_ptr<GVBitmapLayer> layer;
    QTemporaryDir folder;

    void SetUp() override {
        // Has to run before a test calls made(), which looks filters up by name.
        registerOnce();
        document = open();
        document->setCanvasSize(QSizeF(kSize, kSize));
        document->setColorSpace(cg::ColorSpace::sRGB());
        layer = bitmap(document, {200, 40, 20, 255});
        document->baseGroup()->addLayer(layer);
        // The undo group opened by the set-up closes with a turn of the event loop. Only then is
        // the stack cleared, so an undo in a test meets that test's own steps.
        QCoreApplication::processEvents();
        document->removeAllUndoActions();
    }
    void TearDown() override {
        for (auto &d : opened)
            d->close();
        // The last-filter record and the filter window's state are static and outlive the fixture;
        // without these resets one test's record would reach the next.
        GVFilterCommands::clearLastFilterSettings();
        GVZaredaWindowController::resetForTesting();
    }

    // Keeps the documents alive until TearDown. The drag test relies on it, as its scenes hand
    // back only a layer and a filter.
    std::vector<std::shared_ptr<GVDocument>> opened;
    std::shared_ptr<GVDocument> open() {
        auto d = GVDocument::create();
        d->makeWindowControllers();
        opened.push_back(d);
        return d;
    }
    // The new layer belongs to the given document but is in no group yet; the caller adds it where
    // the test needs it.
    static std::shared_ptr<GVBitmapLayer> bitmap(const std::shared_ptr<GVDocument> &d,
                                                 std::array<uint8_t, 4> rgba) {
        auto l = GVBitmapLayer::layerWithSize(QSizeF(kSize, kSize), d);
        EXPECT_TRUE(l->drawableAccumulator()->setCGImage(solidImage(kSize, kSize, rgba)));
        // Setting the accumulator's image is followed by a commit over the full layer rectangle,
        // here and wherever these tests replace pixels.
        l->commitFrameOfDrawableAccumulator(QRectF(0, 0, kSize, kSize));
        return l;
    }
    // Leaves the original document open, so a test can compare the two side by side. The file name
    // is fixed, but the temporary folder belongs to one fixture, so tests do not overwrite each
    // other's files.
    std::shared_ptr<GVDocument> saveAndReopen() {
        const QString file = folder.filePath(QStringLiteral("chains.orvia"));
        ns::Error error;
        EXPECT_TRUE(document->saveToFile(file, GVOrviaTypeIdentifier, ns::Document::SaveOperationType::SaveAs,
                                         &error))
            << error.description().toStdString();
        auto reopened = GVDocument::create();
        EXPECT_TRUE(reopened->initWithContentsOfFile(file, GVOrviaTypeIdentifier, &error))
            << error.description().toStdString();
        reopened->makeWindowControllers();
        // Recorded by hand because this document does not come from open(); otherwise TearDown
        // would not close it.
        opened.push_back(reopened);
        return reopened;
    }
};

TEST_F(FilterStackDocumentTest, ChainsOfABitmapLayerAndAGroupSaveReopenAndRenderTheSame) {
    auto levels = made("GVLevelsZaredaFilter");
    auto blur = made("CIGaussianBlur");
    // Radius, saturation and offset are set explicitly, so the parameter comparison after
    // reopening covers chosen values as well as the untouched ones of the levels filter.
    blur->setValue(1.5, QStringLiteral("inputRadius"));
    auto controls = made("CIColorControls");
    controls->setValue(1.4, QStringLiteral("inputSaturation"));
    layer->setStyleChain({levels, blur, controls});
    layer->setShowStyleChain(true);

    auto group = document->baseGroup()->addGroupLayer();
    auto inner = bitmap(document, {10, 30, 100, 128}); // premultiplied
    group->addLayer(inner);
    auto offset = made("GVMTranslateFilter");
    // A vector travels inside a QVariant, so this also takes a non-scalar value, with a negative
    // component, through the file.
    offset->setValue(QVariant::fromValue(ci::CIVector::vectorWithX(3, -2)), QStringLiteral("inputOffset"));
    auto invert = made("CIColorInvert");
    auto grid = made("GVGridGenerator");
    // This flag is set on the filter itself rather than through an input key, so it gets its own
    // check after reopening.
    grid->setPreserveTransparency(true);
    group->setStyleChain({invert, grid, offset});
    group->setShowStyleChain(true);
    QCoreApplication::processEvents();

    const cg::ImageRef before = document->newCGImage();
    ASSERT_TRUE(before);
    // Rendering must repeat exactly, or the comparison with the reopened document would say
    // nothing about saving.
    EXPECT_TRUE(samePixels(document->newCGImage(), before)) << "twice";
    // Takes a reference without the chains, then shows them again before saving, so that the
    // reopened document has to come up with both chains visible by itself.
    group->setShowStyleChain(false);
    layer->setShowStyleChain(false);
    const cg::ImageRef plain = document->newCGImage();
    group->setShowStyleChain(true);
    layer->setShowStyleChain(true);
    auto reopened = saveAndReopen();
    const auto layers = reopened->baseGroup()->layers();
    // The size checks are ASSERTs because the lines below index into these vectors.
    ASSERT_EQ(layers.size(), 2u);
    ASSERT_EQ(layers[0]->styleChain().size(), 3u);
    ASSERT_EQ(layers[1]->styleChain().size(), 3u);
    EXPECT_EQ(layers[0]->styleChain()[1]->name(), QStringLiteral("CIGaussianBlur"));
    EXPECT_EQ(layers[1]->styleChain()[0]->name(), QStringLiteral("CIColorInvert"));
    EXPECT_TRUE(layers[1]->styleChain()[1]->preserveTransparency());
    // Compares the parameters as well as the pixels, since a lost value need not change the
    // picture visibly.
    for (size_t i = 0; i < 2; ++i)
        EXPECT_EQ(GVZaredaFilter::filterParameterListFromFilterChain(layers[i]->styleChain()),
                  GVZaredaFilter::filterParameterListFromFilterChain(
                      document->baseGroup()->layers()[i]->styleChain()))
            << i;
    EXPECT_TRUE(samePixels(reopened->newCGImage(), before));
    // With the chains hidden the reopened layers must give the unfiltered picture, which shows
    // that saving did not bake the filters into the pixels.
    layers[0]->setShowStyleChain(false);
    layers[1]->setShowStyleChain(false);
    EXPECT_TRUE(samePixels(reopened->newCGImage(), plain)) << "plain";
}

TEST_F(FilterStackDocumentTest, UndoOfAValueChangeRestoresTheOldValueAndRedoBringsItBack) {
    auto blur = made("CIGaussianBlur");
    layer->insertStyleChainFilter(blur, 0);
    // Set directly on the filter and then cleared from the undo stack, so 2.0 is the starting
    // value and the change made through the layer is the only step to undo.
    blur->setValue(2.0, QStringLiteral("inputRadius"));
    document->removeAllUndoActions();
    layer->setStyleChainValue(6.0, QStringLiteral("inputRadius"), blur);
    EXPECT_DOUBLE_EQ(blur->valueForKey(QStringLiteral("inputRadius")).toDouble(), 6.0);
    // Lets the undo group of the change close before undo is called.
    QCoreApplication::processEvents();
    document->undoManager()->undo();
    // Reads the same filter object throughout: undo and redo write into it rather than putting
    // another filter in the chain.
    EXPECT_DOUBLE_EQ(blur->valueForKey(QStringLiteral("inputRadius")).toDouble(), 2.0);
    document->undoManager()->redo();
    EXPECT_DOUBLE_EQ(blur->valueForKey(QStringLiteral("inputRadius")).toDouble(), 6.0);
}

TEST_F(FilterStackDocumentTest, AGroupsChainAppliesToItsComposite) {
    auto group = document->baseGroup()->addGroupLayer();
    group->addLayer(bitmap(document, {200, 40, 20, 255}));
    // Hides the fixture's own layer so that the sampled pixel comes from the group alone.
    layer->setVisible(false);
    const auto plain = pixelAt(document->newCGImage(), 4, 4);
    group->setStyleChain({made("CIColorInvert")});
    group->setShowStyleChain(true);
    QCoreApplication::processEvents();
    // The expectation is derived from the rendered plain pixel, not from the bytes put in; a
    // difference of 1 allows for rounding.
    const auto inverted = pixelAt(document->newCGImage(), 4, 4);
    // The engine inverts in its linear working space.
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(inverted[size_t(c)], invertedInLinear(plain[size_t(c)]), 1) << c;
    // The screen's road (the compositor's post-processing) inverts too.
    const ci::CIImagePtr screen = group->postProcessImageForCompositor(
        ci::CIImage::imageWithCGImage(solidImage(kSize, kSize, {200, 40, 20, 255})), 1);
    // The input image is handed in directly, so this checks the group's chain apart from its
    // layers. Red 200 should come out near 174.
    const Pixel p = renderPixelSRGB(screen, 4, 4);
    EXPECT_NEAR(p[0] * 255, invertedInLinear(200), 1.5);
    // And after reopening.
    auto reopened = saveAndReopen();
    // Exact in all four channels, as both documents render by the same route.
    EXPECT_EQ(pixelAt(reopened->newCGImage(), 4, 4), inverted);
}

// The Filter menu's commands over this document.
struct Host : GVFilterCommandsHost {
    std::shared_ptr<GVDocument> document;
    int shown = 0;
    std::shared_ptr<GVDocument> filterDocument() const override { return document; }
    // There is no layer list to click in, so the document's selection decides which layer a
    // command works on.
    std::shared_ptr<GVLayer> layerListClickedOrCurrentRow() const override {
        return document->currentLayerOrMask();
    }
    void showLayerFiltersForLayer(const std::shared_ptr<GVLayer> &, bool) override { ++shown; }
};

// Covers both kinds of record, a single filter and a parameter list for several, each replayed
// onto the layer selected just before the command.
TEST_F(FilterStackDocumentTest, LastFilterRepeatsTheRecordedFilterOrChain) {
    Host host;
    host.document = document;
    GVFilterCommands commands(&host);
    document->selectLayer(layer);

    auto blur = made("CIGaussianBlur");
    blur->setValue(4.5, QStringLiteral("inputRadius"));
    GVZaredaWindowController::setLastFilter(blur);
    blur->setValue(9.0, QStringLiteral("inputRadius")); // later changes do not reach the record
    EXPECT_EQ(GVFilterCommands::lastFilterTitle(),
              ci::CIFilter::localizedNameForFilterName("CIGaussianBlur"));
    commands.callLastFilter();
    ASSERT_EQ(layer->styleChain().size(), 1u);
    EXPECT_DOUBLE_EQ(layer->styleChain()[0]->valueForKey(QStringLiteral("inputRadius")).toDouble(), 4.5);
    EXPECT_EQ(host.shown, 1);

    // Three recorded filters go after another layer's chain.
    auto other = bitmap(document, {10, 10, 10, 255});
    document->baseGroup()->addLayer(other);
    other->setStyleChain({made("CIColorInvert")});
    // Only the parameter list is kept; the three filters made here are temporaries, so the command
    // has to build new ones from the record.
    GVZaredaWindowController::setLastAppliedFilterChain(GVZaredaFilter::filterParameterListFromFilterChain(
        {made("GVLevelsZaredaFilter"), made("CIColorControls"), made("GVMTranslateFilter")}));
    // A single recorded filter lends its localized name to the title, while several get the
    // general wording.
    EXPECT_EQ(GVFilterCommands::lastFilterTitle(), QStringLiteral("Last Filter"));
    document->selectLayer(other);
    commands.callLastFilter();
    // One existing filter plus three recorded ones makes four: the inversion stays at index 0 and
    // the last recorded filter lands at index 3.
    ASSERT_EQ(other->styleChain().size(), 4u);
    EXPECT_EQ(other->styleChain()[0]->name(), QStringLiteral("CIColorInvert"));
    EXPECT_EQ(other->styleChain()[3]->name(), QStringLiteral("GVMTranslateFilter"));

    // Repeating a filter must neither show the filter window nor create its shared controller, and
    // asking for the controller returns null instead of making one.
    EXPECT_FALSE(GVZaredaWindowController::windowIsVisible());
    EXPECT_FALSE(GVZaredaWindowController::sharedZaredaWindowControllerExists());
    EXPECT_EQ(GVZaredaWindowController::sharedZaredaWindowController(), nullptr);
}

} // namespace

// A drag over the chain of a layer drawn scaled keeps the scaled picture between frames: every frame
// shows what a layer drawn for the first time with the same values shows, to the bit, and new pixels
// of the layer show at once.
TEST_F(FilterStackDocumentTest, AScaledFrameDuringADragShowsWhatAFirstFrameShows) {
    // Neither side scales to a whole number at 0.37: 611 gives 226.07 and 389 gives 143.93.
    constexpr int w = 611, h = 389;
    auto picture = [](int seed) {
        const cg::BitmapFormat format = cg::BitmapFormat::make(
            size_t(w), size_t(h), 8, cg::AlphaInfo::PremultipliedLast | cg::kBitmapByteOrderDefault,
            cg::ColorSpace::sRGB(), size_t(w) * 4);
        std::vector<uint8_t> pixels(format.byteCount());
        // Alpha stays 255, so every colour byte is valid as premultiplied. The noise depends only
        // on index and seed, so two scenes with the same seed start from identical pixels.
        for (size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = (i % 4 == 3) ? 255 : uint8_t((i * 2654435761u + size_t(seed) * 97) >> 13);
        return cg::Image::create(format, pixels.data());
    };
    // Builds a new document and layer on each call, so nothing kept from earlier frames can enter
    // the reference picture.
    auto scene = [&](int seed) {
        auto d = open();
        d->setCanvasSize(QSizeF(w, h));
        d->setColorSpace(cg::ColorSpace::sRGB());
        auto l = GVBitmapLayer::layerWithSize(QSizeF(w, h), d);
        EXPECT_TRUE(l->drawableAccumulator()->setCGImage(picture(seed)));
        l->commitFrameOfDrawableAccumulator(QRectF(0, 0, w, h));
        d->baseGroup()->addLayer(l);
        auto blur = made("CIGaussianBlur");
        blur->setValue(3.0, QStringLiteral("inputRadius"));
        auto levels = made("GVLevelsZaredaFilter");
        levels->setValue(0.2, QStringLiteral("inputInBlack"));
        l->setStyleChain({levels, blur});
        l->setShowStyleChain(true);
        return std::pair(l, blur);
    };
    // One context draws all the frames, so the layers compared differ in their history and not in
    // how they are rendered.
    const ci::CIContextPtr context = ci::CIContext::context();
    auto frame = [&](const std::shared_ptr<GVBitmapLayer> &l) {
        const ci::CIImagePtr image = l->CIImageForScreenByBlendingOntoImage(nullptr, 0.37);
        // Rounded down to 226 × 143, which leaves out the partly covered pixels at the far edges;
        // the buffer then has 904 bytes a row.
        const QRectF r(0, 0, std::floor(w * 0.37), std::floor(h * 0.37));
        std::vector<uint8_t> out(size_t(r.width() * r.height()) * 4);
        context->render(image, out.data(), ptrdiff_t(r.width()) * 4, r, ci::CIFormat::RGBA8,
                        cg::ColorSpace::sRGB());
        return out;
    };
    auto [dragged, blur] = scene(1);
    // The result is dropped on purpose: this frame at radius 3 gives the layer something to keep.
    // Without it the first comparison would be between two first frames.
    frame(dragged);
    for (double radius : {4.0, 5.5}) {
        // The dragged layer changes through its own setter after it has been drawn, while the
        // fresh one gets the radius on the filter before its first frame. The second radius
        // repeats this after an earlier drag step.
        dragged->setStyleChainValue(radius, QStringLiteral("inputRadius"), blur);
        auto [fresh, freshBlur] = scene(1);
        freshBlur->setValue(radius, QStringLiteral("inputRadius"));
        EXPECT_EQ(frame(dragged), frame(fresh)) << radius;
    }
    // New pixels: the next frame shows them.
    ASSERT_TRUE(dragged->drawableAccumulator()->setCGImage(picture(2)));
    dragged->commitFrameOfDrawableAccumulator(QRectF(0, 0, w, h));
    auto [other, otherBlur] = scene(2);
    // Matches the last radius of the drag, 5.5; a new scene starts at 3.0 and would differ for
    // that reason alone.
    otherBlur->setValue(5.5, QStringLiteral("inputRadius"));
    EXPECT_EQ(frame(dragged), frame(other));
}
