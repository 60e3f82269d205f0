/*
 * Draws shape layers into bitmaps and reads the pixels, or the handles the canvas recorded, to
 * check what each viewing mode shows. A Pass sets the mode for its scope, and drawSCTMRect draws
 * into a BitmapSurface under it and answers whether it drew. The counting helpers then measure
 * colour and coverage in the result. Later tests add a processor that moves the shapes, and
 * require the overlay, the handles, the layer's picture and the exported graphics to follow the
 * processed shapes while the layer's own stay unchanged.
 */
#include "ShapeLayerTestSupport.h"
#include "ci/CIVector.h"
#include "filters/GVGradientConfig.h"
#include "graphics/GVShapeGeometryProcessors.h"
#include "layers/GVCanvasSurfaceInterface.h"
#include "layers/GVDrawingContext.h"

#include <gtest/gtest.h>

namespace {

// An overlay surface over a bitmap.
class BitmapSurface : public GVCanvasSurfaceInterface {
public:
    BitmapSurface(int width, int height) : context(makeTestContext(width, height)) {}
    cg::Context &CGContext() override { return *context; }
    QSizeF size() const override { return QSizeF(double(context->width()), double(context->height())); }
    cg::ColorSpaceRef colorSpace() const override { return cg::ColorSpace::sRGB(); }
    cg::BitmapContextRef context;
};

// The drawing context of one pass: the viewing mode, whether it goes to the canvas.
struct Pass {
    // Pushes a drawing context that stays current until this object goes out of scope. It must be
    // a named local that outlives the drawing it governs, as a temporary would be popped at once.
    Pass(int mode, bool inCanvas) {
        auto context = GVDrawingContext::push();
        context->setDrawingMode(mode);
        context->setDrawingInCanvas(inCanvas);
    }
    ~Pass() { GVDrawingContext::pop(); }
};

struct SurfaceFixture : ShapeLayerFixture {
    std::shared_ptr<ServicesCanvas> canvas = std::make_shared<ServicesCanvas>();
    // The canvas is attached before any drawing, since the zoom, the hidden selection and the
    // recorded handles are set and read there.
    SurfaceFixture() {
        document->canvasView = canvas;
        QCoreApplication::processEvents();
    }
};

struct Counts {
    int coloured = 0; // pixels with a channel differing from the others by more than 40
    int dark = 0;     // covered pixels that are near black
    int covered = 0;
};

// Transparent pixels are skipped, so the other counts concern covered ones only. Pure red has a
// spread of 255 and counts as coloured; a faint edge pixel of a black line has low channels and
// still counts as dark.
Counts countsOf(const RGBAImage &image) {
    Counts counts;
    for (int i = 0; i < image.width * image.height; ++i) {
        const uint8_t *p = &image.pixels[size_t(i) * 4];
        if (p[3] == 0) continue;
        ++counts.covered;
        const int spread = std::max({p[0], p[1], p[2]}) - std::min({p[0], p[1], p[2]});
        if (spread > 40) ++counts.coloured;
        if (std::max({p[0], p[1], p[2]}) < 60) ++counts.dark;
    }
    return counts;
}

} // namespace

TEST(GVShapeLayerSurface, TheOutlineViewDrawsBlackHairlinesAndTextAsText) {
    // Three zooms show that the line width is measured in pixels and does not grow with the view.
    // The surface is scaled to match, from 60 by 45 at 0.5 to 960 by 720 at 8.
    for (const double zoom : {0.5, 1.0, 8.0}) {
        SurfaceFixture f;
        f.canvas->zoom = zoom;
        auto rectangle = rectangleAt(QRectF(10, 10, 20, 10), cg::Color::rgb(1, 0, 0));
        auto text = std::make_shared<TestTextGraphic>();
        text->setBounds(QRectF(50, 50, 10, 10));
        text->setFillColor(cg::Color::rgb(0, 0.8, 0));
        f.layer->setGraphicsIgnoringUndo({rectangle, text});
        BitmapSurface surface(int(120 * zoom), int(90 * zoom));
        {
            Pass pass(1, true);
            EXPECT_TRUE(f.layer->drawSCTMRect(QRectF(0, 0, 120 * zoom, 90 * zoom), surface));
        }
        EXPECT_EQ(text->draws, 1) << "the text graphic draws itself";
        // Only the rectangle's outline: black, about one pixel wide along its perimeter.
        auto outlineOnly = makeTestContext(int(120 * zoom), int(90 * zoom));
        const RGBAImage drawn = imageOfContext(*surface.context);
        RGBAImage rectanglePart = drawn;
        // The text starts at 50 and the rectangle ends at 30, so a cut at 48 takes out the text
        // with 2 units to spare and leaves the outline whole.
        const int textFrom = int(48 * zoom);
        for (int y = 0; y < drawn.height; ++y)
            for (int x = 0; x < drawn.width; ++x) {
                // Rows count from the top: the canvas's y runs up.
                const int canvasY = drawn.height - 1 - y;
                // Blanks the text's corner so that its green does not count as coloured and its
                // pixels do not add to the outline's.
                if (x >= textFrom && canvasY >= textFrom)
                    std::fill_n(&rectanglePart.pixels[(size_t(y) * drawn.width + x) * 4], 4, uint8_t(0));
            }
        const Counts counts = countsOf(rectanglePart);
        // The outline's length in pixels: 60 at zoom 1 and 480 at zoom 8.
        const double perimeter = 2 * (20 + 10) * zoom;
        EXPECT_EQ(counts.coloured, 0) << "zoom " << zoom;
        EXPECT_GT(counts.covered, perimeter * 0.6) << "zoom " << zoom;
        // At zoom 8 the limits are 288 and 1256 pixels. A line that grew with the zoom would cover
        // about 8 × 480 = 3840 and fail, and so would a filled rectangle, with 160 × 80 = 12800.
        EXPECT_LT(counts.covered, perimeter * 2.6 + 8) << "zoom " << zoom;
        EXPECT_GT(counts.dark, 0) << "zoom " << zoom;
        (void)outlineOnly;
    }
}

TEST(GVShapeLayerSurface, TheVectorViewDrawsAtTheLayerOpacityAndLeavesTheComposite) {
    SurfaceFixture f;
    f.layer->setGraphicsIgnoringUndo({rectangleAt(QRectF(10, 10, 40, 40), cg::Color::rgb(0, 0, 1))});
    f.layer->setOpacity(0.5f);
    BitmapSurface surface(120, 90);
    const auto background = ci::CIImage::imageWithColor(ci::CIColor(1, 1, 1, 1));
    {
        Pass pass(2, true);
        EXPECT_TRUE(f.layer->drawSCTMRect(QRectF(0, 0, 120, 90), surface));
        // In the vector view the layer is already on the overlay, so it hands the background back
        // unchanged. If it blended itself in as well, it would show twice.
        EXPECT_EQ(f.layer->CIImageForScreenByBlendingOntoImage(background, 1), background);
    }
    const RGBAImage drawn = imageOfContext(*surface.context);
    // Row 59 from the top is canvas y 30, so this is the point (30, 30), inside the square from 10
    // to 50.
    const uint8_t *middle = &drawn.pixels[(size_t(90 - 1 - 30) * 120 + 30) * 4];
    // Half opacity gives an alpha of about 128 out of 255, and the full blue is scaled down with
    // it.
    EXPECT_NEAR(middle[3], 128, 3);
    EXPECT_NEAR(middle[2], 128, 3);
    {
        Pass pass(0, true);
        // In normal viewing the layer does take part in the composite, so the result is another
        // image than the background.
        EXPECT_NE(f.layer->CIImageForScreenByBlendingOntoImage(background, 1), background);
    }
}

TEST(GVShapeLayerSurface, NormalViewingWithNothingSelectedAnswersNoAndANarrowRectDrawsNothing) {
    SurfaceFixture f;
    auto graphic = rectangleAt(QRectF(10, 10, 40, 40), cg::Color::rgb(0, 0, 1));
    f.layer->setGraphicsIgnoringUndo({graphic});
    BitmapSurface surface(120, 90);
    Pass pass(0, true);
    // In normal viewing the shapes reach the screen through the composite, so with nothing
    // selected the overlay has nothing to draw and the answer is no.
    EXPECT_FALSE(f.layer->drawSCTMRect(QRectF(0, 0, 120, 90), surface));
    f.layer->selectGraphic(graphic);
    f.layer->updateSelectionRect();
    EXPECT_TRUE(f.layer->drawSCTMRect(QRectF(0, 0, 120, 90), surface)) << "the selection draws";
    // The selection is still there and drew a line earlier, so the no comes from the rect alone,
    // only half a unit wide.
    EXPECT_FALSE(f.layer->drawSCTMRect(QRectF(0, 0, 0.5, 90), surface)) << "not even the selection";
    f.canvas->hidden = true;
    EXPECT_FALSE(f.layer->drawSCTMRect(QRectF(0, 0, 120, 90), surface)) << "the user hid the selection";
}

TEST(GVShapeLayerSurface, OneGraphicThatIgnoresTheLayersHandlesDrawsItsOwnFrame) {
    SurfaceFixture f;
    auto graphic = rectangleAt(QRectF(10, 10, 40, 40), cg::Color::rgb(0, 0, 1));
    auto other = rectangleAt(QRectF(60, 10, 20, 20), cg::Color::rgb(0, 0, 1));
    f.layer->setGraphicsIgnoringUndo({graphic, other});
    f.layer->selectGraphic(graphic);
    f.layer->updateSelectionRect();
    // A rectangle alone draws its own frame and knobs.
    ASSERT_TRUE(graphic->ignoreShapeLayerHandlesWhenAlone());
    EXPECT_FALSE(f.layer->shouldDrawMutiShapeTransformHandles());
    BitmapSurface own(120, 90);
    f.canvas->handles.clear();
    EXPECT_TRUE(f.layer->drawSelectedHandlesInSurface(own.CGContext()));
    EXPECT_FALSE(f.canvas->handles.empty()) << "the rectangle's own knobs";
    // Even for one selected graphic, the layer's shared frame takes over once the graphic stops
    // asking for its own.
    graphic->setIgnoreShapeLayerHandlesWhenAlone(false);
    EXPECT_TRUE(f.layer->shouldDrawMutiShapeTransformHandles());
    graphic->setIgnoreShapeLayerHandlesWhenAlone(true);
    // This adds to the selection. Both rectangles ignore the layer's handles when alone, but with
    // two selected neither is alone.
    f.layer->selectGraphic(other);
    f.layer->updateSelectionRect();
    EXPECT_TRUE(f.layer->shouldDrawMutiShapeTransformHandles()) << "two graphics share one frame";
    f.canvas->handles.clear();
    BitmapSurface surface(120, 90);
    f.layer->drawSelectedHandlesInSurface(surface.CGContext());
    EXPECT_EQ(f.canvas->handles.size(), 9u) << "the frame's eight knobs and its rotation handle";
}

TEST(GVShapeLayerSurface, TransparentGradientsAreFound) {
    SurfaceFixture f;
    auto graphic = rectangleAt(QRectF(10, 10, 40, 40), cg::Color::rgb(0, 0, 1));
    f.layer->setGraphicsIgnoringUndo({graphic});
    EXPECT_FALSE(f.layer->hasTransparentShapeGradients());
    auto gradient = GVGradientConfig::gradientConfig();
    gradient->addColor(cg::Color::rgb(1, 0, 0), 0);
    // One half transparent colour out of two is enough for the gradient to count as transparent;
    // the plain fill above does not.
    gradient->addColor(cg::Color::rgb(0, 0, 1, 0.5), 1);
    graphic->setGradientConfig(gradient);
    EXPECT_TRUE(f.layer->hasTransparentShapeGradients());
}

TEST(GVShapeLayerSurface, TheGroupsMixedPDFWritesVectorsOrTheCompositeImage) {
    SurfaceFixture f;
    auto graphic = rectangleAt(QRectF(10, 10, 40, 40), cg::Color::rgb(0, 0, 1));
    f.layer->setGraphicsIgnoringUndo({graphic});
    const QByteArray vectors = f.document->base->mixedPDFRepresentationWithOptions({});
    ASSERT_FALSE(vectors.isEmpty());
    // A picture in a PDF is an object whose dictionary names the subtype /Image, so looking for
    // that word in the bytes tells a drawn page from one holding an image.
    EXPECT_FALSE(vectors.contains("/Image")) << "vectors";

    auto gradient = GVGradientConfig::gradientConfig();
    gradient->addColor(cg::Color::rgb(1, 0, 0), 0);
    gradient->addColor(cg::Color::rgb(0, 0, 1, 0.5), 1);
    graphic->setGradientConfig(gradient);
    // The same square now has a transparent gradient, and that alone switches the output from
    // vectors to an image.
    const QByteArray composite = f.document->base->mixedPDFRepresentationWithOptions({});
    EXPECT_TRUE(composite.contains("/Image")) << "the layer's composite image";
}

// ---- Processed layers ----------------------------------------------------------------------------------

namespace {

// Covered pixels whose canvas x lies in [from, to).
int coveredInColumns(const RGBAImage &image, int from, int to) {
    // The range is clamped to the image, and whole columns are counted, so it does not matter
    // whether rows run up or down.
    int covered = 0;
    for (int y = 0; y < image.height; ++y)
        for (int x = std::max(0, from); x < std::min(image.width, to); ++x)
            if (image.pixels[(size_t(y) * image.width + x) * 4 + 3] > 0) ++covered;
    return covered;
}

// A layer holding one square at x 5 … 25 under a translate of (60, 0): what it shows lies at 65 … 85.
struct ProcessedSurfaceFixture : SurfaceFixture {
    ProcessedSurfaceFixture() {
        layer->setGraphicsIgnoringUndo({rectangleAt(QRectF(5, 10, 20, 20), cg::Color::rgb(0, 0, 1))});
        auto translate = std::make_shared<GVShapeTranslateProcessor>();
        translate->setValueForKey(QVariant::fromValue(ci::CIVector::vectorWithX(60, 0)),
                                  QStringLiteral("inputOffset"));
        // The offset is set before the processor joins the layer. From here on, the graphic's own
        // bounds and what the layer shows differ by 60.
        layer->addProcessor(translate);
    }
};

} // namespace

TEST(GVShapeLayerSurface, TheViewingModesDrawTheProcessedShapesNotTheLayersOwn) {
    struct Case {
        int mode;
        bool inCanvas;
        const char *name;
    };
    // The outline and vector views go to the canvas and the two PDF modes do not; each of the four
    // has to pick up the processed copy.
    for (const Case &c : {Case{1, true, "outline view"}, Case{2, true, "vector view"},
                          Case{2, false, "vector PDF"}, Case{3, false, "mixed PDF"}}) {
        ProcessedSurfaceFixture f;
        BitmapSurface surface(120, 90);
        {
            Pass pass(c.mode, c.inCanvas);
            EXPECT_TRUE(f.layer->drawSCTMRect(QRectF(0, 0, 120, 90), surface)) << c.name;
        }
        const RGBAImage drawn = imageOfContext(*surface.context);
        // Columns 0 to 40 would hold the layer's own square at 5 to 25, and columns 60 to 90 hold
        // the moved one at 65 to 85. A filled square covers 400 pixels but an outline only about
        // 80, hence the low limit of 20.
        EXPECT_EQ(coveredInColumns(drawn, 0, 40), 0) << c.name << ": the unprocessed square drew";
        EXPECT_GT(coveredInColumns(drawn, 60, 90), 20) << c.name << ": the processed square is missing";
        // Processing must work on a copy: the graphic in the layer still starts at 5 after
        // drawing.
        EXPECT_DOUBLE_EQ(f.layer->graphics().front()->bounds().x(), 5) << c.name;
    }
}

TEST(GVShapeLayerSurface, WhileProcessorsWorkTheSelectedGraphicsShowNoHandles) {
    ProcessedSurfaceFixture f;
    const GVGraphicPtr graphic = f.layer->graphics().front();
    f.layer->selectGraphic(graphic);
    f.layer->updateSelectionRect();
    BitmapSurface surface(120, 90);
    // Draws once in normal viewing and tells whether the canvas recorded any handle. The record is
    // emptied first, so that handles from an earlier draw do not count.
    auto knobsDrawn = [&] {
        f.canvas->handles.clear();
        Pass pass(0, true);
        f.layer->drawSCTMRect(QRectF(0, 0, 120, 90), surface);
        return !f.canvas->handles.empty();
    };
    EXPECT_FALSE(knobsDrawn()) << "the knobs of a square that is not what shows";
    // Only the processor is switched off; the selection and its box stay as they were, so the
    // return of the knobs is due to this alone.
    f.layer->processors().front()->setEnabled(false);
    EXPECT_TRUE(knobsDrawn()) << "with the processor off the square is what shows, knobs and all";
}

TEST(GVShapeLayerSurface, TheLayersPictureAndWhatItExportsAreTheProcessedShapes) {
    ProcessedSurfaceFixture f;
    const cg::ImageRef picture = f.layer->imageWithTransparentBackground();
    ASSERT_TRUE(picture);
    // The loop below steps four bytes per pixel and reads the last as alpha, which only holds for
    // 32 bits.
    ASSERT_EQ(picture->bitsPerPixel(), 32u);
    // Column 40 divides the layer's own place, 5 to 25, from the moved one, 65 to 85. Only pixels
    // more than half opaque count, so a faint edge would not disturb the exact 20 × 20 = 400.
    int left = 0, right = 0;
    for (size_t y = 0; y < picture->height(); ++y) {
        const uint8_t *row = picture->constScanLine(y);
        for (size_t x = 0; x < picture->width(); ++x)
            if (row[x * 4 + 3] > 128) ++(x < 40 ? left : right);
    }
    EXPECT_EQ(left, 0);
    EXPECT_EQ(right, 400) << "one 20 × 20 square";
    // What the PDF and SVG exports write: the processed copy.
    const std::vector<GVGraphicPtr> shown = f.layer->shownGraphics();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_DOUBLE_EQ(shown.front()->bounds().x(), 65);
    EXPECT_NE(shown.front(), f.layer->graphics().front()) << "a copy, the layer's own graphic untouched";
    f.layer->setEnableProcessingChain(false);
    // The lists hold shared pointers, so equality means the very same graphics and not copies that
    // look alike.
    EXPECT_EQ(f.layer->shownGraphics(), f.layer->graphics()) << "processing off shows the graphics";
}
