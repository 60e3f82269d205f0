#pragma once

#include "cg/Image.h"
#include "graphics/GVGraphic.h"

// A bitmap image placed on a shape layer: drawn scaled into the box, optionally mirrored, turned
// with the graphic's angle and casting its shadow. The transformed image (the source drawn at the
// box's size with the flips applied) is cached until the image, the box's size or a flip changes.
//
// Stored under "Image2" as a keyed archive whose root is the image as PNG data (lossless). A value
// under "Image2" or "Image" that does not decode is kept as it is, written back unchanged on the next
// save and drawn as nothing; the load reports it through the error (domain ErrorDomain, code
// UndecodableImageError) while still making the graphic. Main thread.
class GVShapeImage : public GVGraphic {
public:
    static const QString ErrorDomain;
    enum ErrorCode { UndecodableImageError = 1 };

    GVShapeImage();
    GVGraphicPtr copy() const override;
    QString className() const override { return QStringLiteral("ShapeImage"); }

    const cg::ImageRef &image() const { return image_; }
    // A different image object registers the old one as undo and clears the cache; the same does
    // nothing.
    void setImage(const cg::ImageRef &image);
    // The cached transformed image, made when absent; none for an empty box or without an image.
    cg::ImageRef transformedImage();
    bool hasCachedImage() const { return cachedImage_ != nullptr; }
    // How many times the transformed image was made (diagnostics and tests).
    int transformedImageBuildCount() const { return buildCount_; }
    void clearCachedImage() { cachedImage_.reset(); }

    bool flippedHorizontally() const { return flippedHorizontally_; }
    void setFlippedHorizontally(bool flag);
    bool flippedVertically() const { return flippedVertically_; }
    void setFlippedVertically(bool flag);
    void flipHorizontally() override { setFlippedHorizontally(!flippedHorizontally_); }
    void flipVertically() override { setFlippedVertically(!flippedVertically_); }
    bool isScreenShot() const { return isScreenShot_; }
    void setIsScreenShot(bool flag) { isScreenShot_ = flag; }
    // Reads an image from a file (scripting); a path without an image changes nothing. The getter
    // always answers "".
    void setImageFile(const QString &path);
    QString imageFile() const { return QString(); }
    // The stored value that did not decode, kept to be written back unchanged; none normally.
    const QVariant &undecodedImageValue() const { return undecodedValue_; }

    void setBounds(const QRectF &bounds) override;
    bool drawsStroke() const override { return false; }
    bool canDrawStroke() const override { return false; }
    bool isImage() const override { return true; }
    bool isLocked() const override { return false; }
    bool shouldKeepAspectRatioWhenShiftIsHeld() const override { return true; }
    int graphicType() const override { return 5; }
    void drawInCanvas(cg::Context &context) override;
    // The image's own size (10 × 10 without one) at the same origin, both flips off.
    void makeNaturalSize() override;
    void ovv2to3Upgrade(GVGraphicLayer *layer) override;

    QVariantMap propertyListRepresentation() const override;
    bool loadPropertyListRepresentation(const QVariantMap &dictionary,
                                        const std::shared_ptr<GVDocumentInterface> &document,
                                        ns::Error *error) override;

    // The value written under "Image2" for an image (empty when it cannot be encoded), and the image
    // of such a value (none when it does not decode).
    static QByteArray archivedImageData(const cg::ImageRef &image);
    static cg::ImageRef imageFromArchivedData(const QVariant &value);

private:
    cg::ImageRef image_;
    cg::ImageRef cachedImage_;
    bool flippedHorizontally_ = false;
    bool flippedVertically_ = false;
    bool isScreenShot_ = false;
    int buildCount_ = 0;
    QString undecodedKey_;
    QVariant undecodedValue_;
};
