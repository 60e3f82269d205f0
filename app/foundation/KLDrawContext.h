#pragma once

#include "cg/BitmapContext.h"

#include <QByteArray>
#include <QImage>
#include <QSizeF>
#include <functional>
#include <memory>

// A one-shot offscreen canvas: an 8-bit premultiplied BGRA bitmap (bitmap info 0x2002) in the
// generic RGB colour space of size × scale pixels, whose transform is scaled by the scale once, so
// that drawing is in y-up points. Draw into it through a block or between lockFocus and
// unlockFocus, then take out images or encoded data; each of those takes a fresh snapshot.
class KLDrawContext {
public:
    static std::shared_ptr<KLDrawContext> drawContextWithSize(const QSizeF &size);
    // nullptr (and a log line) when the bitmap is refused, for example for a zero size.
    static std::shared_ptr<KLDrawContext> drawContextWithSize(const QSizeF &size, double scale);

    const cg::BitmapContextRef &context() const { return context_; }
    // A draw context takes one context only: a second one throws std::logic_error("There's already a
    // draw context!  This guy is meant to be one-shot.") and the first stays.
    void setContext(cg::BitmapContextRef context);

    // Makes the bitmap the current context, saves its graphics state, runs the block with it,
    // restores the state and the previous current context.
    void drawInContextWithBlock(const std::function<void(cg::BitmapContext &)> &block);
    // Makes the bitmap the calling thread's current context (saving its graphics state) until
    // unlockFocus.
    void lockFocus();
    void unlockFocus();

    cg::ImageRef CGImage() const;
    // A Qt image of the snapshot in sRGB whose size is the pixel size.
    QImage NSImage() const;
    // The same with the scale as device pixel ratio, so that its size in points is the unscaled size.
    QImage NSRetinaImage() const;
    QImage bitmapImageRep() const;
    // The snapshot encoded as one image of the type ("public.tiff", "public.png", "public.jpeg",
    // "com.microsoft.bmp"); empty for any other type.
    QByteArray dataOfType(const QString &typeIdentifier) const;
    QByteArray TIFFRepresentation() const;

    QSizeF unscaledSize() const { return unscaledSize_; }
    QSizeF size() const { return unscaledSize_ * scale_; }
    QRectF bounds() const { return QRectF(QPointF(0, 0), unscaledSize_); }
    double contextScale() const { return scale_; }

private:
    KLDrawContext() = default;
    cg::BitmapContextRef context_;
    QSizeF unscaledSize_;
    double scale_ = 1.0;
    int focusDepth_ = 0;
};
