#pragma once

#include "GVBitmapLayerTestSupport.h"
#include "ci/CIContext.h"
#include "layers/GVGroupLayer.h"

#include <array>
#include <memory>

namespace group_test {

using accumulator_test::Pixel; // red, green, blue, alpha, premultiplied

// Renders the pixel at (x, y) without colour management, so that the expected values are plain
// arithmetic on the stored component values.
inline Pixel render(const ci::CIImagePtr &image, int x, int y, ci::CIContextPtr context = nullptr) {
    static const ci::CIContextPtr unmanaged =
        ci::CIContext::context({{ci::kCIContextWorkingColorSpace, QVariant::fromValue(cg::ColorSpaceRef())},
                                {ci::kCIContextOutputColorSpace, QVariant::fromValue(cg::ColorSpaceRef())}});
    if (!context) context = unmanaged;
    Pixel out{-1, -1, -1, -1};
    if (image) context->render(image, out.data(), 16, QRectF(x, y, 1, 1), ci::CIFormat::RGBAf, nullptr);
    return out;
}

using accumulator_test::near;

// The layers' names in list order.
inline QStringList names(const std::vector<std::shared_ptr<GVLayer>> &layers) {
    QStringList result;
    for (const auto &layer : layers)
        result << layer->layerName();
    return result;
}

// A document of a small canvas whose undo history starts empty; closed at the end.
struct GroupFixture {
    explicit GroupFixture(QSizeF canvasSize = QSizeF(8, 6), int mode = 0) {
        document = BitmapTestDocument::make(canvasSize, mode);
    }
    ~GroupFixture() { document->close(); }
    GroupFixture(const GroupFixture &) = delete;
    GroupFixture &operator=(const GroupFixture &) = delete;

    GVGroupLayer &base() { return *document->base; }

    // A bitmap layer covering the canvas, filled with one straight colour, appended to the group.
    std::shared_ptr<GVBitmapLayer> addBitmap(GVGroupLayer &group, double r, double g, double b, double a = 1,
                                             int blendMode = 0, const QString &name = QString()) {
        auto layer = GVBitmapLayer::layerWithSize(document->size, document);
        const QRectF all(QPointF(0, 0), document->size);
        paint(*layer, all, r, g, b, a);
        layer->commitFrameOfDrawableAccumulator(all);
        layer->setCompositingMode(blendMode);
        if (!name.isNull()) layer->setLayerName(name);
        group.addLayer(layer);
        return layer;
    }
    std::shared_ptr<GVGroupLayer> addGroup(GVGroupLayer &parent, int blendMode = -1, float opacity = 1,
                                           const QString &name = QString()) {
        auto group = GVGroupLayer::layerWithSize(QSizeF(), document);
        group->setCompositingMode(blendMode);
        group->setOpacity(opacity);
        if (!name.isNull()) group->setLayerName(name);
        parent.addLayer(group);
        return group;
    }
    // The document's layers composited onto nothing, file and screen variants.
    ci::CIImagePtr composite() { return base().CIImageByBlendingOntoImage(nullptr, 1.0); }
    ci::CIImagePtr screenComposite() { return base().CIImageForScreenByBlendingOntoImage(nullptr, 1.0); }

    std::shared_ptr<BitmapTestDocument> document;
};

} // namespace group_test
