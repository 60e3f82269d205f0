#pragma once

// A canvas double for tests that watch only a little of what the layers ask of their canvas.

#include "layers/GVCanvasInterface.h"
#include "layers/GVLayerCanvasServices.h"

#include <QRectF>
#include <QString>

// A canvas that takes every redraw request and notice and does nothing with them, at scale 1. Tests
// override what they record.
class QuietCanvas : public GVCanvasInterface, public GVLayerCanvasServices {
public:
    void setCanvasNeedsDisplayInRect(const QRectF &) override {}
    void setNeedsDisplay() override {}
    void rebuildRF() override {}
    void setSurfaceNeedsDisplay() override {}
    void appendSurfaceNeedsDisplayInCanvasRect(const QRectF &) override {}
    void commitSurfaceNeedsDisplayInCanvasWithRect(const QRectF &) override {}
    double scale() const override { return 1; }
    void showNotificationWithString(const QString &, int) override {}
};
