#pragma once

#include "layers/GVBitmapLayer.h"

// The layer mask: a greyscale bitmap layer held by its host layer (white shows the host, black hides
// it). A mask is never a member of a group; the tree search answers its host's group for it, so lock
// checks, redraws and selection treat it as placed where its host is. Every change of the mask is
// announced for the host as well.
class GVMaskLayer : public GVBitmapLayer {
public:
    GVMaskLayer();
    ~GVMaskLayer() override;

    // A mask of the size for the document, without pixels yet.
    static std::shared_ptr<GVMaskLayer> layerWithSize(QSizeF size,
                                                      const std::shared_ptr<GVDocumentInterface> &document);

    QString className() const override { return QStringLiteral("GVMaskLayer"); }
    int layerType() const override { return MaskLayerType; }

    std::shared_ptr<GVLayer> hostLayer() const override { return hostLayer_.lock(); }
    void setHostLayer(const std::shared_ptr<GVLayer> &host) { hostLayer_ = host; }
    // Draw the mask from its committed copy instead of its working pixels (while a tool previews).
    bool generateCIImageFromUndoAccumulator() const { return generateCIImageFromUndoAccumulator_; }
    void setGenerateCIImageFromUndoAccumulator(bool flag) { generateCIImageFromUndoAccumulator_ = flag; }

    // The host hears every change first.
    void didChange() override;
    void didChangeInRect(const QRectF &canvasRect) override;
    // A group's mask is shown in the group's row: the host's thumbnail changes with it.
    void setThumbnail(const cg::ImageRef &thumbnail) override;
    // The mask's own picture, without its filter chain or opacity (the host applies both).
    ci::CIImagePtr CIImage() override;
    // The bounds of the pixels that hide something (not white), in canvas coordinates; zero when
    // every pixel is white.
    QRectF trimableBounds() override;
    std::shared_ptr<GVLayer> copy() const override;
    // A bitmap layer of the mask's picture named "<host> mask", with copies of the mask's filters.
    std::shared_ptr<GVBitmapLayer> bitmapCopy();

private:
    std::weak_ptr<GVLayer> hostLayer_;
    bool generateCIImageFromUndoAccumulator_ = false;
};
