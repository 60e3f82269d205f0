#pragma once

#include "ns/Menu.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <functional>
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

// The live preview of a blend-mode pop-up: while its menu is open, the highlighted item's mode shows
// on the document's selected layers (locked layers keep theirs), and closing the menu puts back the
// mode of the item that stays selected; choosing an item then sets it as usual. The preview leaves
// no undo steps, and while it runs the layers area does not touch the pop-up. Owned by the pop-up.
class GVBlendModeMenuPreview : public QObject, public ns::MenuDelegate {
    Q_OBJECT
public:
    GVBlendModeMenuPreview(ns::PopUpButton *popUp, std::function<std::shared_ptr<GVDocument>()> document);
    ~GVBlendModeMenuPreview() override;
    // True while some blend-mode menu previews a mode.
    static bool isPreviewing();

    void menuWillHighlightItem(ns::Menu *menu, ns::MenuItem *item) override;
    void menuDidClose(ns::Menu *menu) override;

private:
    void showMode(int mode);

    QPointer<ns::PopUpButton> popUp_;
    QPointer<ns::Menu> menu_;
    std::function<std::shared_ptr<GVDocument>()> document_;
};
