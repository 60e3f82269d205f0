// The shared clone source: a source defined by a click, the series rule its fields carry, and a
// source layer that has gone away.

#include "tools/GVCloneSource.h"
#include "document/GVDocument.h"
#include "layers/GVBitmapLayer.h"
#include "tools/GVToolsCanvasOperations.h"

#include <gtest/gtest.h>

TEST(GVCloneSource, AClickDefinesTheSourceAtTheRoundedReleasePoint) {
    GVCloneSource &clone = GVCloneSource::sharedCloneSource();
    clone.reset();
    auto document = GVDocument::create();
    auto layer = GVBitmapLayer::layerWithSize(QSizeF(50, 50), document);
    clone.setHasDestLocation(true);
    clone.defineSourceAtPoint(QPointF(10.4, 20.6), layer);
    EXPECT_EQ(clone.sourceLocation(), QPointF(10, 21));
    EXPECT_TRUE(clone.hasSourceLocation());
    EXPECT_FALSE(clone.hasDestLocation()) << "the next stroke starts a new series";
    EXPECT_EQ(clone.sourceLayer(), layer);
    EXPECT_TRUE(GVToolsCanvasOperations().cloneSourceHasSourceLayer());
    // Once the layer itself goes away the next click defines a source again.
    layer.reset();
    document.reset();
    EXPECT_FALSE(clone.sourceLayer());
    EXPECT_FALSE(GVToolsCanvasOperations().cloneSourceHasSourceLayer());
    clone.reset();
}
