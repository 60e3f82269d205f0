#include "layers/GVRenderFarm.h"
#include "GroupTestSupport.h"
#include "layers/GVRFComposite.h"

using namespace group_test;

namespace {

// The tree as text: a node is "[...]" (with "*" when it holds the active layer, "+acc" when it keeps
// an accumulator, "post:<name>" for a group's sub-composite), a layer is its name.
QString shape(const GVRFComposite &node) {
    QStringList parts;
    for (const auto &item : node.items())
        parts << (item.node ? shape(*item.node) : item.layer->layerName());
    QString text = QStringLiteral("[") + parts.join(QLatin1Char(' ')) + QStringLiteral("]");
    if (node.hasActive()) text += QLatin1Char('*');
    if (node.needsAcc()) text += QStringLiteral("+acc");
    if (auto group = node.postPocessor()) text = QStringLiteral("post:%1").arg(group->layerName()) + text;
    return text;
}

struct FarmFixture : GroupFixture {
    // Five layers L0 … L4 of different colours, bottom to top; L2 is active.
    FarmFixture() {
        const double colours[5][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0}, {0, 1, 1}};
        for (int i = 0; i < 5; ++i)
            layers.push_back(addBitmap(base(), colours[i][0], colours[i][1], colours[i][2], 0.5, 0,
                                       QStringLiteral("L%1").arg(i)));
        layers[2]->setActive(true);
    }
    std::shared_ptr<GVRenderFarm> farm() {
        auto farm = GVRenderFarm::renderFarmForDocument(document);
        farm->build();
        return farm;
    }
    std::vector<std::shared_ptr<GVBitmapLayer>> layers;
};

// The farm's nodes keep their pixels in colour-managed accumulators, so both pictures are rendered
// with colour management (compositing in the linear working space).
void expectSameAsDirect(GroupFixture &f, GVRenderFarm &farm, const char *what) {
    static const ci::CIContextPtr managed = ci::CIContext::context();
    const ci::CIImagePtr direct = f.screenComposite();
    const ci::CIImagePtr farmed = farm.compositeImage();
    for (QPoint p : {QPoint(0, 0), QPoint(3, 2), QPoint(7, 5)})
        EXPECT_TRUE(
            near(render(farmed, p.x(), p.y(), managed), render(direct, p.x(), p.y(), managed), 0.012f))
            << what;
}

} // namespace

TEST(GVRenderFarm, RunsBelowAndAboveTheActiveLayerAreCachedSeparately) {
    FarmFixture f;
    auto farm = f.farm();
    EXPECT_EQ(shape(*farm->baseComposite()), "[[L0 L1]+acc [L2]* [L3 L4]+acc]");
    EXPECT_TRUE(farm->baseComposite()->isBase());

    // With the top layer active, the empty node pushed above it is compacted away.
    f.layers[2]->setActive(false);
    f.layers[4]->setActive(true);
    EXPECT_EQ(shape(*f.farm()->baseComposite()), "[[L0 L1 L2 L3]+acc [L4]*]");
}

TEST(GVRenderFarm, BlendModesEndRunsAndGetTheirOwnNodes) {
    FarmFixture f;
    f.layers[3]->setCompositingMode(1);
    EXPECT_EQ(shape(*f.farm()->baseComposite()), "[[L0 L1]+acc [L2]* [L3] [L4]]");
    // Below the active layer too, a layer of another mode stands alone and the next starts a node.
    f.layers[3]->setCompositingMode(0);
    f.layers[1]->setCompositingMode(2);
    auto farm = f.farm();
    EXPECT_EQ(shape(*farm->baseComposite()), "[[L0] [L1] [L2]* [L3] [L4]]");
    EXPECT_EQ(farm->compositorForLayer(f.layers[1].get())->compositingMode(), 2);
    expectSameAsDirect(f, *farm, "screen below the active layer");
}

TEST(GVRenderFarm, GroupThatCompositesOnItsOwnGetsANodeWithTheGroupAsPostProcessor) {
    GroupFixture f;
    f.addBitmap(f.base(), 0.2, 0.4, 0.6, 1, 0, QStringLiteral("bottom"));
    auto group = f.addGroup(f.base(), -1, 0.5f, QStringLiteral("G"));
    f.addBitmap(*group, 1, 0, 0, 1, 0, QStringLiteral("in1"));
    f.addBitmap(*group, 0, 1, 0, 0.5, 1, QStringLiteral("in2"));
    f.addBitmap(f.base(), 0, 0, 1, 0.25, 0, QStringLiteral("above1"));
    f.addBitmap(f.base(), 1, 1, 1, 0.25, 0, QStringLiteral("above2"));
    auto farm = GVRenderFarm::renderFarmForDocument(f.document);
    farm->build();
    EXPECT_EQ(shape(*farm->baseComposite()), "[[bottom] post:G[[in1] [in2]]+acc [above1 above2]+acc]");
    EXPECT_EQ(farm->compositorForLayer(group.get())->postPocessor(), group);
    expectSameAsDirect(f, *farm, "group with opacity");

    // A pass-through group adds its children to the current node like any other layers.
    group->setOpacity(1.0f);
    auto flat = GVRenderFarm::renderFarmForDocument(f.document);
    flat->build();
    EXPECT_EQ(shape(*flat->baseComposite()), "[[bottom in1]+acc [in2] [above1 above2]+acc]");
    expectSameAsDirect(f, *flat, "pass-through group");
}

TEST(GVRenderFarm, ImageEqualsTheDirectCompositeOfMixedModesAndGroups) {
    GroupFixture f;
    f.addBitmap(f.base(), 0.9, 0.8, 0.7, 1, 0, QStringLiteral("paper"));
    f.addBitmap(f.base(), 0.2, 0.5, 0.9, 0.6, 1, QStringLiteral("multiply"));
    auto group = f.addGroup(f.base(), 2, 0.75f, QStringLiteral("screen group"));
    f.addBitmap(*group, 0.3, 0.1, 0.6, 1, 0, QStringLiteral("in"));
    auto active = f.addBitmap(*group, 0.7, 0.7, 0.1, 0.5, 10, QStringLiteral("difference"));
    active->setActive(true);
    auto inner = f.addGroup(*group, 0, 1, QStringLiteral("inner"));
    f.addBitmap(*inner, 0.1, 0.9, 0.3, 0.8, 4, QStringLiteral("darken"));
    f.addBitmap(f.base(), 0.4, 0.4, 0.4, 0.5, 0, QStringLiteral("top"));
    auto farm = GVRenderFarm::renderFarmForDocument(f.document);
    expectSameAsDirect(f, *farm, "mixed");

    // A change of one layer reaches its node: the next image follows it, the cached nodes stay.
    const auto before = farm->baseComposite()->items().front().node->lastImage();
    paint(*active, QRectF(0, 0, 4, 3), 0, 0, 0, 1);
    active->commitFrameOfDrawableAccumulator(QRectF(0, 0, 4, 3));
    EXPECT_EQ(farm->screenImageCache(), nullptr);
    expectSameAsDirect(f, *farm, "after a change");
    EXPECT_EQ(farm->baseComposite()->items().front().node->lastImage(), before);
}

TEST(GVRenderFarm, ZoomChangeDropsTheCachesAndDirtiesTheAccumulators) {
    FarmFixture f;
    auto farm = f.farm();
    farm->compositeImage();
    auto below = farm->baseComposite()->items().front().node;
    ASSERT_TRUE(below->needsAcc());
    EXPECT_FALSE(below->isDirty());
    const auto first = farm->screenImageCache();
    farm->screenImageAtScale(0.5, 1);
    EXPECT_NE(farm->screenImageCache(), first);
    EXPECT_DOUBLE_EQ(farm->lastScale(), 0.5);
    // The accumulator was redrawn over the whole canvas, and is clean again.
    EXPECT_FALSE(below->isDirty());
    below->setNeedsDisplayInRect(QRectF(1.5, 1.5, 1, 1));
    EXPECT_EQ(below->updateRect(), QRectF(1, 1, 2, 2));
    EXPECT_EQ(below->lastImage(), nullptr);
    EXPECT_EQ(farm->screenImageCache(), nullptr);
}

TEST(GVRenderFarm, NodeWhoseLayersWereHiddenAnswersTheImageBelow) {
    FarmFixture f;
    auto farm = f.farm();
    f.layers[3]->setVisibleNoUndo(false);
    f.layers[4]->setVisibleNoUndo(false);
    auto above = farm->baseComposite()->items().back().node;
    const ci::CIImagePtr below = ci::CIImage::imageWithColor(ci::CIColor(0, 0, 0, 1));
    EXPECT_EQ(above->CIImageForScreenByBlendingOntoImage(below, 1), below);
}

TEST(GVRenderFarm, PrintTreeLogsOneLinePerNodeAndLayer) {
    FarmFixture f;
    auto farm = f.farm();
    accumulator_test::LogCapture log;
    farm->printTree();
    const QStringList lines = log.lines();
    ASSERT_EQ(lines.size(), 4 + 5);
    EXPECT_TRUE(lines[0].startsWith("+<GVRFComposite 0x"));
    EXPECT_TRUE(lines[0].contains("(base)"));
    EXPECT_TRUE(lines[1].startsWith("  +<GVRFComposite"));
    EXPECT_TRUE(lines[1].contains("acc on"));
    EXPECT_EQ(lines[2], "      \"L0\" ");
    EXPECT_TRUE(lines[4].contains(" has active"));
    EXPECT_EQ(lines[5], "      \"L2\"  active");
}

TEST(GVRenderFarm, RebuildIsAskedOfTheCanvas) {
    FarmFixture f;
    auto farm = f.farm();
    const int rebuilds = f.document->canvasView->rebuilds;
    farm->compositorForLayer(f.layers[0].get())->setNeedsRebuild();
    EXPECT_EQ(f.document->canvasView->rebuilds, rebuilds + 1);
}
