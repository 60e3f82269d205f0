#pragma once

#include "ci/CIImage.h"

#include <QList>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <functional>
#include <optional>

class GVLayer;

// What scripts see of a layer (GVLayer+Scripting.cpp): its bounds and origin as whole numbers and its
// blend mode by number or name. Main thread.
struct GVLayerScripting {
    // The frame's x, y, width and height, each truncated to an integer.
    static QList<int> scriptingBounds(const GVLayer &layer);
    // The bounds of a kind of layer whose scripting bounds are not its frame (shape layers: their
    // graphics'); installed by that layer's folder, none for other layers.
    static std::function<std::optional<QList<int>>(const GVLayer &layer)> &shapeBoundsProvider();
    static QList<int> scriptingOrigin(const GVLayer &layer);
    // Bitmap layers only: two numbers become the draw delta; anything else is logged and changes
    // nothing.
    static void setScriptingOrigin(GVLayer &layer, const QVariantList &origin);
    // A blend mode by name, blanks and case aside ("Color Burn", "colorburn"); none or unknown is
    // normal.
    static void setBlendMode(GVLayer &layer, const QString &name);
    // The mask's pixels become the image (a layer without a mask first gets one of the canvas size)
    // and the mask is switched on; none logs "Error: null image given for setLayerMaskImage." and
    // changes nothing.
    static void setLayerMaskImage(GVLayer &layer, const ci::CIImagePtr &image);
    // A record ('reco' descriptor) as a dictionary: its user fields, keys and values alternating;
    // texts, numbers and booleans arrive as text, lists and records as their descriptors. Anything
    // that is not a record gives an empty dictionary.
    static QVariantMap scriptingRecordWithDescriptor(const QVariant &record);
    // The layer methods for scripts, on the registered class "GVLayer"; idempotent.
    static void registerScriptMethods();
};
