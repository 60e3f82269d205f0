#pragma once

#include "OVGraphic.h"
#include "cg/Image.h"

// An image graphic: its picture scaled into its bounds, mirrored when flipped; never stroked.
class OVShapeImage : public OVGraphic {
public:
    void loadPropertyListRepresentation(const QVariantMap &dictionary) override;
    void draw(cg::Context &context) override;
    bool drawsStroke() const override { return false; }
    void setBounds(const QRectF &bounds) override;

    const cg::ImageRef &image() const { return image_; }
    void setImage(cg::ImageRef image);
    bool flippedHorizontally() const { return flippedHorizontally_; }
    bool flippedVertically() const { return flippedVertically_; }
    void setFlippedHorizontally(bool flag);
    void setFlippedVertically(bool flag);
    void flipHorizontally() { setFlippedHorizontally(!flippedHorizontally_); }
    void flipVertically() { setFlippedVertically(!flippedVertically_); }

    // The picture as drawn: the bounds' size (whole pixels), flips applied; kept until the picture,
    // a flip or the size changes. Nothing for empty bounds.
    cg::ImageRef transformedImage();
    void OV_clearCachedImage() { cachedImage_.reset(); }

private:
    cg::ImageRef image_;
    cg::ImageRef cachedImage_;
    bool flippedHorizontally_ = false;
    bool flippedVertically_ = false;
};
