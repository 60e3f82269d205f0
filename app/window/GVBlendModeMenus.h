#pragma once

#include <QString>
#include <QVariantMap>
#include <memory>
#include <vector>

class GVDocument;
class GVLayer;
class QAbstractSlider;
class QLineEdit;
namespace ns {
class PopUpButton;
}

// Every blend-mode pop-up is filled from one ordered list of modes; an options dictionary chooses
// which parts appear ("useBitmapModes", "showPassThrough", "showCopy", "showCopyOpaqueOnly",
// "isBrush", "showIcons", "showMask", "showDestinationModes"; the hidden preference
// "showAllBlendModesForYorrin" adds five more with the bitmap modes). Each item's tag is its mode
// number (-1 pass-through; separators 0, the one after "Pass Through" -4). A pop-up is refilled
// unless it was filled with the same options (and preference) last time.
void GVLoadCompositingModesToButton(ns::PopUpButton *button, const QVariantMap &options);
// The tool palette's own set: bitmap modes with icons.
void GVLoadCompositingModesToButton(ns::PopUpButton *button);

// The layers area of the tool palette: the opacity slider and field and the blend-mode pop-up show
// the selected layer (its mask when the mask is selected) and change the selected layers.
struct GVLayersAreaAttributes {
    // The opacity a sender's value gives: the slider sets whole percents (0.456 → 0.45), the field is
    // in percent (45.6 → 0.456); always within [0, 1].
    enum class OpacitySender { Slider, Field, Other };
    static float opacityFromSender(double value, OpacitySender sender);
    // Sets the opacity on the document's selected layers (hierarchically); a locked layer shows its
    // warning and keeps its value.
    static void opacityChangeAction(GVDocument &document, double value, OpacitySender sender);
    // Sets the blend mode the same way.
    static void blendModeChangeAction(GVDocument &document, int mode);
    // Shows the layer (none: zeros, all disabled) in the controls; any control may be missing.
    static void updateLayerAttributes(const std::shared_ptr<GVLayer> &layer, QAbstractSlider *slider,
                                      QLineEdit *field, ns::PopUpButton *popUp);
    // A layer dragged onto the add button: a copy "Copy of <name>" right above it, selected. False
    // when the identifier names no layer of the document.
    static bool dropOnAddLayerButton(GVDocument &document, const QString &sessionId);
};
