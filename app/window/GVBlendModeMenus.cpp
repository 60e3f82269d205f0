// The blend-mode pop-ups and the layers area's attribute controls. A pop-up remembers the options it
// was filled with, so it is refilled exactly when they change (a pop-up of the same size but another
// set is never left stale). Opacity and blend-mode changes honour locks like every other edit of a
// layer.

#include "window/GVBlendModeMenus.h"

#include "document/GVDocument.h"
#include "filters/GVBlendMode.h"
#include "foundation/KLLocalizedString.h"
#include "layers/GVGroupLayer.h"
#include "layers/GVMaskLayer.h"
#include "ns/Menu.h"
#include "ns/PopUpButton.h"
#include "ns/UndoManager.h"
#include "ns/UserDefaults.h"
#include "window/GVWindowImages.h"

#include <QAbstractSlider>
#include <QIcon>
#include <QLineEdit>
#include <QPixmap>
#include <QUuid>
#include <cmath>

namespace {

// An absent key gives the fallback, while a key that is present wins even when false: with a
// fallback of true, no "showMask" means true and "showMask" set to false means false.
bool option(const QVariantMap &options, const char *key, bool fallback) {
    const QVariant v = options.value(QString::fromLatin1(key));
    return v.isValid() ? v.toBool() : fallback;
}

void addMode(ns::PopUpButton *button, int mode, const char *title, bool showIcon) {
    // Added to the menu directly: a title may appear twice ("Copy" with the hidden modes).
    auto *item = new ns::MenuItem(KLLocalizedString(title));
    button->popUpMenu()->addItem(item);
    // The tag carries the mode number, and selection and preview work by tag, so the title is for
    // display only.
    item->setTag(mode);
    if (!showIcon) return;
    const auto &table = GVBlendModeLookupTable();
    // Looks the table up backwards, from number to name. Several names may share a number, so they
    // are sorted and the first one names the icon, whatever order the table iterates in.
    QStringList names;
    for (auto it = table.begin(); it != table.end(); ++it)
        if (it.value() == mode) names.append(it.key());
    if (names.isEmpty()) return;
    names.sort();
    const QImage image = GVWindowImageNamed(QStringLiteral("blend.") + names.front(), QSize(14, 14), 1);
    // Samples two pixels of the 14 × 14 icon. If both are fully transparent the image counts as
    // blank and the item stays without an icon.
    if (!image.isNull() && image.pixelColor(7, 7).alpha() + image.pixelColor(3, 3).alpha() > 0)
        item->setImage(QIcon(QPixmap::fromImage(image)));
}

// The default tag 0 is also the number of Normal. The one separator placed above Normal is given
// -4 instead, so a search from the top for tag 0 meets Normal first.
void addSeparator(ns::PopUpButton *button, qint64 tag = 0) {
    ns::MenuItem *separator = ns::MenuItem::separatorItem();
    separator->setTag(tag);
    button->popUpMenu()->addItem(separator);
}

} // namespace

// Fills the pop-up from top to bottom in menu order. Without "useBitmapModes" the mask,
// destination and brush options have no effect, because the items they govern are added only
// inside the bitmap branches. A null button is ignored.
void GVLoadCompositingModesToButton(ns::PopUpButton *button, const QVariantMap &options) {
    if (!button) return;
    const bool bitmap = option(options, "useBitmapModes", false);
    const bool passThrough = option(options, "showPassThrough", false);
    const bool copy = option(options, "showCopy", false);
    const bool copyOpaque = option(options, "showCopyOpaqueOnly", false);
    const bool brush = option(options, "isBrush", false);
    const bool icons = option(options, "showIcons", false);
    const bool mask = option(options, "showMask", true);
    const bool destination = option(options, "showDestinationModes", true);
    const bool all = bitmap && ns::UserDefaults::standardUserDefaults().boolForKey(
                                   QStringLiteral("showAllBlendModesForYorrin"));
    // Refilled only when the options (or the hidden preference) differ from the last filling.
    QVariantMap key = options;
    // The preference goes into the key, so switching it forces a refill although the caller's
    // options are the same.
    key.insert(QStringLiteral("_all"), all);
    const QVariant last = button->property("gvBlendModeOptions");
    // The item count is checked as well, so a pop-up emptied elsewhere is filled again even though
    // its remembered options still match.
    if (last.isValid() && last.toMap() == key && button->numberOfItems() > 0) return;
    button->setProperty("gvBlendModeOptions", key);
    // A refill discards the selected item too, so a caller that needs a particular mode shown must
    // select it afterwards, as updateLayerAttributes does.
    button->removeAllItems();
    if (passThrough) {
        addMode(button, -1, "Pass Through", false);
        addSeparator(button, -4);
    }
    addMode(button, 0, "Normal", icons);
    if (copy) addMode(button, 17, "Copy", icons);
    if (copyOpaque) addMode(button, 512, "Copy (Opaque Only)", icons);
    if (copy || copyOpaque) addSeparator(button);
    addMode(button, 4, "Darken", icons);
    addMode(button, 1, "Multiply", icons);
    addMode(button, 7, "Color Burn", icons);
    if (bitmap) {
        addMode(button, 26, "Linear Burn", icons);
        addMode(button, 505, "Darker Color", icons);
    }
    addSeparator(button);
    addMode(button, 5, "Lighten", icons);
    addMode(button, 2, "Screen", icons);
    addMode(button, 6, "Color Dodge", icons);
    if (bitmap) {
        addMode(button, 27, "Linear Dodge", icons);
        addMode(button, 504, "Lighter Color", icons);
    }
    addSeparator(button);
    addMode(button, 3, "Overlay", icons);
    addMode(button, 8, "Soft Light", icons);
    addMode(button, 9, "Hard Light", icons);
    addMode(button, 509, "Pin Light", icons);
    addMode(button, 510, "Vivid Light", icons);
    addMode(button, 511, "Linear Light", icons);
    addMode(button, 507, "Hard Mix", icons);
    addSeparator(button);
    addMode(button, 10, "Difference", icons);
    addMode(button, 11, "Exclusion", icons);
    if (bitmap) {
        addMode(button, 506, "Subtract", icons);
        addMode(button, 501, "Divide", icons);
    }
    addSeparator(button);
    addMode(button, 12, "Hue", icons);
    addMode(button, 13, "Saturation", icons);
    addMode(button, 14, "Color", icons);
    addMode(button, 15, "Luminosity", icons);
    if (bitmap) {
        addSeparator(button);
        if (all) {
            addMode(button, 16, "Clear", icons);
            addMode(button, 17, "Copy", icons);
            addMode(button, 18, "Source In", icons);
            addMode(button, 19, "Source Out", icons);
        }
        if (mask && !brush) addMode(button, 508, "Mask", icons);
        if (destination) {
            addSeparator(button);
            addMode(button, 20, "Source Atop", icons);
            addMode(button, 21, "Destination Over", icons);
            if (!brush) addMode(button, 22, "Destination In", icons);
            addMode(button, 23, "Destination Out", icons);
            if (all) addMode(button, 24, "Destination Atop", icons);
            addMode(button, 25, "XOR", icons);
        }
    }
    button->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

void GVLoadCompositingModesToButton(ns::PopUpButton *button) {
    // "showMask" and "showDestinationModes" are not given and default to true, so this menu
    // includes Mask and the destination modes.
    GVLoadCompositingModesToButton(button, {{QStringLiteral("useBitmapModes"), true},
                                            {QStringLiteral("showIcons"), true},
                                            {QStringLiteral("showPassThrough"), false},
                                            {QStringLiteral("showCopy"), false},
                                            {QStringLiteral("isBrush"), false}});
}

// ---- Layers area ----

float GVLayersAreaAttributes::opacityFromSender(double value, OpacitySender sender) {
    // A slider value is a fraction cut down to a whole percent: 0.678 becomes 67.8, then 67, then
    // 0.67. A field value is a percentage, so 45 becomes 0.45. A value from another sender is
    // taken as a fraction unchanged.
    float v = float(value);
    if (sender == OpacitySender::Slider)
        v = std::floor(v * 100.0f) / 100.0f;
    else if (sender == OpacitySender::Field)
        v = v / 100.0f;
    // This has to come before the clamp, which would hand NaN back unchanged. After it, a field
    // entry of 250 ends as 1 and one of -5 as 0.
    if (!std::isfinite(v)) v = 1;
    return std::clamp(v, 0.0f, 1.0f);
}

void GVLayersAreaAttributes::opacityChangeAction(GVDocument &document, double value, OpacitySender sender) {
    const float v = opacityFromSender(value, sender);
    for (const auto &layer : document.selectedLayersForHierarchicalInvoking()) {
        // A locked layer is passed over with a warning and the loop goes on, so the unlocked
        // layers of a mixed selection still change.
        if (layer->isLocked()) {
            layer->showLockedWarning();
            continue;
        }
        layer->setOpacity(v);
    }
}

void GVLayersAreaAttributes::blendModeChangeAction(GVDocument &document, int mode) {
    for (const auto &layer : document.selectedLayersForHierarchicalInvoking()) {
        if (layer->isLocked()) {
            layer->showLockedWarning();
            continue;
        }
        // The mode is the tag of a menu item, passed on as it is, including -1 for Pass Through.
        layer->setCompositingMode(mode);
    }
}

void GVLayersAreaAttributes::updateLayerAttributes(const std::shared_ptr<GVLayer> &layer,
                                                   QAbstractSlider *slider, QLineEdit *field,
                                                   ns::PopUpButton *popUp) {
    // With its mask selected, a layer's opacity controls show the mask instead. A null layer stays
    // null here, which gives opacity 0 and disabled controls.
    const std::shared_ptr<GVLayer> target =
        layer && layer->mask() && layer->maskIsSelected() ? layer->mask() : layer;
    const double opacity = target ? target->opacity() : 0;
    const bool visible = target && target->visible();
    if (slider) {
        // Without the blocker, setValue would emit valueChanged, and showing a value could come
        // back as an edit by the user.
        const QSignalBlocker blocker(slider);
        // Maps the fraction onto the slider's own range: with a range of 10 to 110, an opacity of
        // 0.5 gives 50 + 10 = 60.
        slider->setValue(int(std::lround(opacity * (slider->maximum() - slider->minimum()))) +
                         slider->minimum());
        slider->setEnabled(visible);
    }
    if (field) {
        field->setText(QString::asprintf("%3.0f%%", opacity * 100).trimmed());
        field->setEnabled(visible);
    }
    // While its menu previews a mode, the pop-up keeps the item the user sees selected.
    if (popUp && !GVBlendModeMenuPreview::isPreviewing()) {
        // Cheap to call on every update, because unchanged options return early. Moving between a
        // group and a plain layer changes "showPassThrough" and so refills the menu.
        GVLoadCompositingModesToButton(popUp, {{QStringLiteral("useBitmapModes"), true},
                                               {QStringLiteral("showPassThrough"), layer && layer->isGroup()},
                                               {QStringLiteral("showCopy"), false},
                                               {QStringLiteral("isBrush"), false},
                                               {QStringLiteral("showIcons"), true}});
        // The mode shown is that of the layer itself, even when the opacity above is its mask's.
        // This must follow the load, which may have replaced the items.
        popUp->selectItemWithTag(layer ? layer->compositingMode() : 0);
        // Disabled whenever the target is a mask, whether the layer is one itself or has its mask
        // selected.
        popUp->setEnabled(layer && layer->visible() && !(target && target->isMask()));
    }
}

// Duplicates the layer with this session id next to the original and selects the copy. An empty or
// unknown id, a layer that no group holds or a failed copy returns false before the document is
// changed.
bool GVLayersAreaAttributes::dropOnAddLayerButton(GVDocument &document, const QString &sessionId) {
    auto base = document.baseGroup();
    auto layer = base && !sessionId.isEmpty() ? base->layerForSessionId(sessionId) : nullptr;
    if (!layer) return false;
    auto group = base->groupForLayer(layer.get());
    if (!group) return false;
    std::shared_ptr<GVLayer> copy;
    // A mask is copied as a bitmap layer, so the result can stand in the group as a layer of its
    // own.
    if (layer->isMask())
        copy = std::static_pointer_cast<GVMaskLayer>(layer)->bitmapCopy();
    else
        copy = layer->copy();
    if (!copy) return false;
    // The position is searched by host, so the copy of a mask lands beside the layer that carries
    // the mask.
    const auto host = layer->hostIfMask();
    // The copy needs an id of its own, since the selection at the end is made by id.
    copy->setLayerId(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
    copy->setLayerName(KLLocalizedString("Copy of") + QLatin1Char(' ') + layer->layerName());
    copy->setDocument(document.baseGroup()->document());
    // With layers A, B, C and host B, the match at 1 gives index 2, so the copy goes between B and
    // C. If the host is not found the index stays 0.
    size_t index = 0;
    const auto &layers = group->layers();
    for (size_t i = 0; i < layers.size(); ++i)
        if (layers[i] == host) index = i + 1;
    group->addLayer(copy, index);
    document.setSelectedLayerId(copy->layerId());
    return true;
}

// ---- The live preview of the blend-mode menu ----

namespace {
// One flag serves the whole process, so updateLayerAttributes can ask whether a preview is running
// without knowing which pop-up runs it.
bool &previewing() {
    static bool flag = false;
    return flag;
}
} // namespace

GVBlendModeMenuPreview::GVBlendModeMenuPreview(ns::PopUpButton *popUp,
                                               std::function<std::shared_ptr<GVDocument>()> document)
    : QObject(popUp), popUp_(popUp), menu_(popUp ? popUp->popUpMenu() : nullptr),
      document_(std::move(document)) {
    // Being the menu's delegate is what brings the highlight and close calls here. The pop-up is
    // also the QObject parent, so it deletes this object along with itself.
    if (menu_) menu_->setDelegate(this);
}

GVBlendModeMenuPreview::~GVBlendModeMenuPreview() {
    // Clears the delegate only while it is still this object, so one installed later stays in
    // place.
    if (menu_ && menu_->delegate() == this) menu_->setDelegate(nullptr);
}

bool GVBlendModeMenuPreview::isPreviewing() {
    return previewing();
}

void GVBlendModeMenuPreview::showMode(int mode) {
    // The document is asked for at each call, so the preview follows whichever one the function
    // returns at that moment.
    auto document = document_ ? document_() : nullptr;
    if (!document) return;
    // The preview is no change of the user's: it leaves no undo step.
    ns::UndoManager *undo = document->undoManager();
    if (undo) undo->disableUndoRegistration();
    // Locked layers are skipped without the warning that blendModeChangeAction shows, as merely
    // moving over the menu would raise it again and again. Layers already in the mode are left
    // alone.
    for (const auto &layer : document->selectedLayersForHierarchicalInvoking())
        if (!layer->isLocked() && layer->compositingMode() != mode) layer->setCompositingMode(mode);
    if (undo) undo->enableUndoRegistration();
}

void GVBlendModeMenuPreview::menuWillHighlightItem(ns::Menu *menu, ns::MenuItem *item) {
    if (menu != menu_ || !popUp_) return;
    // On a separator or on no item, the selected item's mode is shown again. With Multiply
    // selected, pointing at Screen applies 2 and moving on to a separator brings back 1.
    ns::MenuItem *shown = item && !item->isSeparatorItem() ? item : popUp_->selectedItem();
    if (!shown) return;
    // Raised before the mode is applied, so an update of the controls set off by that change
    // leaves the pop-up's selection alone.
    previewing() = true;
    showMode(int(shown->tag()));
}

void GVBlendModeMenuPreview::menuDidClose(ns::Menu *menu) {
    // The flag is lowered before the last showMode, so updates it sets off may refresh the pop-up
    // again. If nothing was highlighted, the layers are not touched.
    const bool wasPreviewing = previewing();
    previewing() = false;
    if (menu != menu_ || !popUp_ || !wasPreviewing) return;
    // Applies the item selected at closing, so a mode that was only pointed at does not stay on
    // the layers.
    if (ns::MenuItem *selected = popUp_->selectedItem()) showMode(int(selected->tag()));
}
