#pragma once

#include <QList>
#include <QString>
#include <QVariantList>

class GVLayer;

// What scripts see of a layer (GVLayer+Scripting.cpp): its bounds and origin as whole numbers and its
// blend mode by number or name. Main thread.
struct GVLayerScripting {
    // The frame's x, y, width and height, each truncated to an integer.
    static QList<int> scriptingBounds(const GVLayer &layer);
    static QList<int> scriptingOrigin(const GVLayer &layer);
    // Bitmap layers only: two numbers become the draw delta; anything else is logged and changes
    // nothing.
    static void setScriptingOrigin(GVLayer &layer, const QVariantList &origin);
    // A blend mode by name, blanks and case aside ("Color Burn", "colorburn"); none or unknown is
    // normal.
    static void setBlendMode(GVLayer &layer, const QString &name);
    // The layer methods for scripts, on the registered class "GVLayer"; idempotent.
    static void registerScriptMethods();
};
