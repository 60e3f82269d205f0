#pragma once

#include "ci/CIFilter.h"
#include "ci/CIImage.h"

class GVBitmapLayer;
class GVLayerCanvasServices;
namespace ns {
class Event;
}

// The bitmap layer's painting entries: the layer's mouse-down calls the one of the selected tool
// (while the preference "velocityBrush" is on); each runs one stroke to the mouse-up.
namespace GVBitmapLayerVelocityBrushing {
// Registers the ten entries on GVBitmapLayer (tags 26, 15, 17, 27, 28, 29, 37, 38, 36, 30).
void install();
void beginVelocityBrushingWithEvent(GVBitmapLayer &layer, const ns::Event &event,
                                    GVLayerCanvasServices &services);
void beginVelocityErasingWithEvent(GVBitmapLayer &layer, const ns::Event &event,
                                   GVLayerCanvasServices &services);
void beginVelocityPixelDrawingWithEvent(GVBitmapLayer &layer, const ns::Event &event,
                                        GVLayerCanvasServices &services);
void beginVelocitySmudgingWithEvent(GVBitmapLayer &layer, const ns::Event &event,
                                    GVLayerCanvasServices &services);
void beginVelocityDodgingWithEvent(GVBitmapLayer &layer, const ns::Event &event,
                                   GVLayerCanvasServices &services);
void beginVelocityBurningWithEvent(GVBitmapLayer &layer, const ns::Event &event,
                                   GVLayerCanvasServices &services);
void beginVelocityBlurWithEvent(GVBitmapLayer &layer, const ns::Event &event,
                                GVLayerCanvasServices &services);
void beginVelocitySharpenWithEvent(GVBitmapLayer &layer, const ns::Event &event,
                                   GVLayerCanvasServices &services);
void beginVelocityRedEyeWithEvent(GVBitmapLayer &layer, const ns::Event &event,
                                  GVLayerCanvasServices &services);
void beginVelocityCloningWithEvent(GVBitmapLayer &layer, const ns::Event &event,
                                   GVLayerCanvasServices &services);

// With a filter: the filter's input is `other` and its background `image`; without one, `image`
// composited source-over onto `other`.
ci::CIImagePtr imageByCompositingOverImage(const ci::CIImagePtr &image, const ci::CIImagePtr &other,
                                           const ci::CIFilterPtr &filter);
} // namespace GVBitmapLayerVelocityBrushing
