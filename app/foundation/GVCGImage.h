#pragma once

#include "cg/Image.h"

#include <QImage>
#include <QRectF>
#include <memory>
#include <mutex>

class GVCGImage;
using GVCGImagePtr = std::shared_ptr<GVCGImage>;

// The carrier the layer and undo code pass around: one graphics image with the extent it occupies in
// the canvas, and a weak link to whatever object its creator associates with it.
class GVCGImage {
public:
    // Extent (0, 0, pixel width, pixel height).
    static GVCGImagePtr imageWithCGImage(const cg::ImageRef &image);
    static GVCGImagePtr imageWithCGImage(const cg::ImageRef &image, const QRectF &extent);

    cg::ImageRef image() const;
    // Setting the held image again is safe; nullptr clears it.
    void setImage(const cg::ImageRef &image);
    // Safe to read and set from any thread.
    QRectF extent() const;
    void setExtent(const QRectF &extent);
    // Not kept alive by the carrier.
    std::shared_ptr<void> userInfo() const { return userInfo_.lock(); }
    void setUserInfo(const std::shared_ptr<void> &userInfo) { userInfo_ = userInfo; }
    // A window image of the held image at its natural size, for the debugger.
    QImage debugQuickLookObject() const;

    GVCGImage(cg::ImageRef image, const QRectF &extent) : image_(std::move(image)), extent_(extent) {}

private:
    mutable std::mutex mutex_;
    cg::ImageRef image_;
    QRectF extent_;
    std::weak_ptr<void> userInfo_;
};
