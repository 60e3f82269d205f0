#pragma once

#include "OVLayer.h"
#include "cg/Image.h"

#include <QByteArray>
#include <QPointF>
#include <QSizeF>

// Keys of a legacy bitmap layer's dictionary. In the framework's namespace: the editor's layers
// export the same names, and a program may link both.
namespace OrviaImage {
extern const QString GVBitmapLayerImageDataKey;
extern const QString GVBitmapLayerCompressedImageDataKey;
extern const QString GVBitmapLayerSizeKey;
extern const QString GVBitmapLayerDrawDelta;
extern const QString GVBitmapLayerSaveFrameKey;
} // namespace OrviaImage

// A legacy bitmap layer: rows of 32-bit pixels (alpha, red, green, blue; premultiplied; device RGB),
// each row padded to a multiple of 16 bytes, stored plain or as one zlib stream.
class OVBitmapLayer : public OVLayer {
public:
    void loadPropertyListRepresentation(const QVariantMap &dictionary) override;
    void drawInContext(cg::Context &context) override;

    const cg::ImageRef &imageRef() const { return imageRef_; }
    QSizeF size() const { return size_; }
    // Where the layer's lower-left corner lies in the canvas.
    QPointF drawDelta() const { return drawDelta_; }

    // The inflated bytes of one complete zlib stream; empty input is given back as it is. Nothing
    // (a null array) for a damaged or truncated stream, or one that inflates beyond `maximumLength`.
    static QByteArray zlibInflateData(const QByteArray &data, qsizetype maximumLength);

private:
    cg::ImageRef imageRef_;
    QSizeF size_;
    QPointF drawDelta_;
};
