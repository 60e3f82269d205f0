#include "BitmapEditingTestSupport.h"
#include "layers/GVCanvasSurfaceInterface.h"

using namespace accumulator_test;

namespace {

// A surface over a bitmap context of the canvas size.
class BitmapSurface : public GVCanvasSurfaceInterface {
public:
    explicit BitmapSurface(QSizeF size)
        : context_(cg::BitmapContext::create(
              nullptr, size_t(size.width()), size_t(size.height()), 8, 0, cg::ColorSpace::sRGB(),
              cg::AlphaInfo::PremultipliedLast | cg::kBitmapByteOrderDefault)) {}
    cg::Context &CGContext() override { return *context_; }
    QSizeF size() const override { return QSizeF(double(context_->width()), double(context_->height())); }
    cg::ColorSpaceRef colorSpace() const override { return context_->colorSpace(); }
    QColor pixel(int x, int y) const {
        return context_->createImage()
            ->toQImage(QImage::Format_RGBA8888)
            .pixelColor(x, int(context_->height()) - 1 - y);
    }

private:
    cg::BitmapContextRef context_;
};

QColor imagePixel(const cg::ImageRef &image, int x, int y) {
    return image->toQImage(QImage::Format_RGBA8888).pixelColor(x, int(image->height()) - 1 - y);
}

} // namespace

TEST(GVBitmapLayerPictures, OptionsChooseBetweenTheLayersOwnPixelsAndACanvasSizedPicture) {
    EditingFixture f(QSizeF(100, 80), QSizeF(100, 80));
    f.fill(QRectF(0, 0, 100, 80), 1, 0, 0);
    // An empty chain with filters asked: the layer's own pixels at its size.
    cg::ImageRef own = f.layer->newCGImageRefWithOptions({{GVLayerShouldApplyLayerFiltersKey, true}});
    ASSERT_TRUE(own);
    EXPECT_EQ(own->width(), 100u);
    // Exactly covering the canvas: the main buffer's own image, not a copy.
    cg::ImageRef sized = f.layer->newCGImageRefWithOptions({{GVLayerShouldRenderAtCanvasSizeKey, true}});
    ASSERT_TRUE(sized);
    EXPECT_EQ(sized->constData(), f.layer->drawableAccumulator()->CGImage()->constData());

    f.layer->setDrawDelta(QPointF(1, 0));
    cg::ImageRef shifted = f.layer->newCGImageRefWithOptions({{GVLayerShouldRenderAtCanvasSizeKey, true}});
    ASSERT_TRUE(shifted);
    EXPECT_EQ(shifted->width(), 100u);
    EXPECT_EQ(shifted->height(), 80u);
    EXPECT_EQ(imagePixel(shifted, 0, 10).alpha(), 0);
    EXPECT_EQ(imagePixel(shifted, 1, 10).red(), 255);

    // A top image alone still gives a canvas-sized picture.
    f.layer->setDrawDelta(QPointF(0, 0));
    cg::ImageRef topped = f.layer->newCGImageRefWithOptions(
        {{GVLayerCompositeTopImageKey, QVariant::fromValue(solidImage(QRectF(0, 0, 5, 5), 0, 0, 1))}});
    ASSERT_TRUE(topped);
    EXPECT_EQ(topped->width(), 100u);
    EXPECT_EQ(imagePixel(topped, 2, 2).blue(), 255);
    EXPECT_EQ(imagePixel(topped, 20, 20).red(), 255);
}

TEST(GVBitmapLayerPictures, AFrameOfCommittedPixelsCountsFromTheBottomLeft) {
    EditingFixture f(QSizeF(100, 100), QSizeF(100, 100));
    f.fill(QRectF(0, 0, 10, 10), 0, 1, 0);
    cg::ImageRef corner = f.layer->newImageRefFromFrame(QRectF(0, 0, 10, 10));
    ASSERT_TRUE(corner);
    EXPECT_EQ(corner->width(), 10u);
    EXPECT_EQ(imagePixel(corner, 0, 0).green(), 255);
    EXPECT_EQ(imagePixel(corner, 9, 9).green(), 255);
}

TEST(GVBitmapLayerPictures, MixedExportDrawsTheFinishedLayerWithItsBlendMode) {
    EditingFixture f(QSizeF(10, 10), QSizeF(20, 20));
    f.fill(QRectF(0, 0, 10, 10), 1, 1, 0);
    f.layer->setDrawDelta(QPointF(5, 5));
    f.layer->setOpacity(0.5f);
    f.layer->setCompositingMode(int(cg::BlendMode::Multiply));
    BitmapSurface surface(QSizeF(20, 20)), groupSurface(QSizeF(20, 20));
    for (BitmapSurface *s : {&surface, &groupSurface}) {
        s->CGContext().setFillColor(cg::Color::rgb(0, 0, 1));
        s->CGContext().fillRect(QRectF(0, 0, 20, 20));
    }
    // Outside the mixed mode the layer does not draw itself.
    EXPECT_FALSE(f.layer->drawSCTMRect(QRectF(0, 0, 20, 20), surface));
    GVDrawingContext::push()->setDrawingMode(3);
    EXPECT_TRUE(f.layer->drawSCTMRect(QRectF(0, 0, 20, 20), surface));
    EXPECT_TRUE(f.document->base->drawSCTMRect(QRectF(0, 0, 20, 20), groupSurface));
    GVDrawingContext::pop();
    // Yellow at half strength multiplied onto blue: half the blue stays, no red or green appears;
    // outside the layer the surface is untouched.
    for (BitmapSurface *s : {&surface, &groupSurface}) {
        EXPECT_EQ(s->pixel(1, 1).blue(), 255);
        EXPECT_NEAR(s->pixel(8, 8).blue(), 128, 3);
        EXPECT_EQ(s->pixel(8, 8).red(), 0);
    }
}
