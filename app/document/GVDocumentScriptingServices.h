#pragma once

#include "cg/Image.h"
#include "cg/Path.h"

#include <QByteArray>
#include <QColor>
#include <QPoint>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>

class GVDocument;
class GVLayer;

// What the document's scripting commands and script methods ask of the folders above the document:
// the canvas, the document window and its palettes, the filter palette's presets, the image encoder
// and the command bar. Each folder fills its own entries from its registration call; tests install
// recording fakes. An entry that is not installed makes its command answer as for "not found" (or
// do nothing). Main thread.
struct GVDocumentScriptingServices {
    // ---- The canvas of the document ----
    // The canvas's copy: the selection (or the current layer) to the general pasteboard.
    std::function<void(GVDocument &document)> copy;
    std::function<void(GVDocument &document)> clearSelection;
    std::function<void(GVDocument &document)> invertSelection;
    // The magic wand at a canvas location (y up) combined with the selection by mode (0 new, 1 add,
    // 2 subtract, 3 intersect), with the preference "magicTolerance" as its tolerance.
    std::function<void(GVDocument &document, QPoint location, int mode)> magicWandSelect;
    // A path (canvas coordinates) placed on the selection by mode; none: the selection palette's mode.
    std::function<void(GVDocument &document, const cg::Path &path, std::optional<int> mode)>
        placeBezierPathOnMask;
    // The rectangle left after cutting edges that match the edge colour within the tolerance.
    std::function<QRectF(GVDocument &document, int tolerance)> trimBoundsWithTolerance;

    // ---- The document window ----
    // Runs the image filter of that name on the current layer; false when no filter has the name.
    std::function<bool(GVDocument &document, const QString &name)> callFilterWithName;
    // Runs the Filter menu's item of that title (a plug-in or a layer filter, also the title with
    // "…"); false when the menu has none.
    std::function<bool(GVDocument &document, const QString &title)> callFilterMenuItem;
    // The tool palette's front colour.
    std::function<QColor(GVDocument &document)> frontColor;
    // The tool palette selects the layer in the layers list.
    std::function<void(GVDocument &document, const std::shared_ptr<GVLayer> &layer)> selectLayer;
    // The palette shows the layer's filters.
    std::function<void(GVDocument &document, const std::shared_ptr<GVLayer> &layer)> showLayerFiltersForLayer;

    // ---- The filter palette's layer-style presets ----
    std::function<QStringList()> orderedLayerStylePresetNames;
    // Loads the preset onto the layer; false when there is no preset of that name.
    std::function<bool(GVDocument &document, const QString &name, const std::shared_ptr<GVLayer> &layer)>
        loadPresetToLayer;

    // ---- The image encoder ----
    // The image encoded as the type with the encoder options ("compressionAmount", "useProgresive");
    // empty when the type cannot be written.
    std::function<QByteArray(const cg::ImageRef &image, const QString &type, const QVariantMap &options)>
        encodeImage;

    // ---- The command bar ----
    // Runs the entry a script names (exact title, then "..." read as "…", then the first search
    // result) with the document's canvas as responder; its title, or a null text when none matched.
    std::function<QString(GVDocument &document, const QString &name)> runCommandBarEntry;

    // ---- The program ----
    // The contents of a file of the program's resources folder (a path below it); empty when it
    // cannot be read.
    std::function<QByteArray(const QString &path)> resourceData;
    // Whether a scripted test marked itself as running (the developer diagnostics' test context):
    // commands then end silently where they would show an alert that only tells the user.
    std::function<bool()> testContextIsCurrent;

    static GVDocumentScriptingServices &shared();
};
