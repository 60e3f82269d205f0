#pragma once

#include "ci/CIImage.h"

#include <QPointF>
#include <QRectF>
#include <functional>
#include <memory>

class GVBitmapLayer;

// The region finder the bitmap layer's flood fill and instant alpha use: the pixels of a layer that
// belong with a start pixel, answered as a mask image (white where chosen, transparent elsewhere).
// One object serves one gesture: set the start, the source, the tolerance and the options, ask for
// outputImage(), and while the user drags set a new tolerance and ask again; later runs reuse what
// the first one made.
//
// The tools folder supplies the implementation and installs its maker at start-up
// (setMaker); without one, make() answers none and the callers do nothing. Main thread.
class GVSeedFill {
public:
    virtual ~GVSeedFill() = default;

    using Maker = std::function<std::unique_ptr<GVSeedFill>()>;
    static void setMaker(Maker maker);
    // A new seed fill from the installed maker; none when nothing is installed.
    static std::unique_ptr<GVSeedFill> make();

    std::shared_ptr<GVBitmapLayer> sourceLayer() const { return sourceLayer_; }
    void setSourceLayer(const std::shared_ptr<GVBitmapLayer> &layer) { sourceLayer_ = layer; }
    // The start pixel in layer pixels (y up from the bottom-left pixel); truncated to whole pixels.
    QPointF startLocationInSourceLayer() const { return startLocation_; }
    void setStartLocationInSourceLayer(QPointF point) { startLocation_ = point; }
    // In 8-bit levels: 0 to 254 run a fill, 255 or more chooses every pixel.
    int tolerance() const { return tolerance_; }
    void setTolerance(int tolerance) { tolerance_ = tolerance; }
    // Matching pixels anywhere in the layer instead of only those connected to the start.
    bool nonContiguous() const { return nonContiguous_; }
    void setNonContiguous(bool flag) { nonContiguous_ = flag; }
    // The mask's edge is softened (and the change bounds grow by one pixel on every side).
    bool smoothEdges() const { return smoothEdges_; }
    void setSmoothEdges(bool flag) { smoothEdges_ = flag; }

    // The mask in canvas coordinates (moved by the layer's draw delta). Runs the fill when needed.
    virtual ci::CIImagePtr outputImage() = 0;
    // After a run: the rectangle of the layer (layer coordinates) the mask covers.
    QRectF changeBounds() const { return changeBounds_; }

protected:
    void setChangeBounds(const QRectF &bounds) { changeBounds_ = bounds; }

private:
    std::shared_ptr<GVBitmapLayer> sourceLayer_;
    QPointF startLocation_;
    int tolerance_ = 0;
    bool nonContiguous_ = false;
    bool smoothEdges_ = false;
    QRectF changeBounds_;
};
