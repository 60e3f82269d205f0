#pragma once

#include "cg/ColorSpace.h"

#include <QColor>
#include <QPoint>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QVariantMap>
#include <memory>
#include <optional>

class GVDocument;
class GVLayer;

// The anchor number of a name for placing and canvas resizing: "top left" 1, "top center" 2, "top
// right" 3, "middle left" 4, "middle right" 5, "bottom left" 6, "bottom center" 7, "bottom right" 8,
// "middle center" 10 (lower-cased and trimmed first); anything else 0.
int GVKnobForString(const QString &name);
// Where a layer of `layer` size goes on a canvas of `canvas` size for the anchor: the offset from the
// canvas's lower-left corner, y up, in whole pixels (0 places like 10; 9 and above 10 like 6).
QPoint GVScriptAnchorOffset(int anchor, QSizeF layer, QSizeF canvas);

// What scripts call on a document (GVDocument+ScriptingModel.cpp). Every change makes the undo step
// its menu command makes. Main thread.
struct GVDocumentScripting {
    // The image file as a layer above the current layer, pinned to the canvas at the anchor (its
    // name); one undo step removes it. None (logged) when the file does not read.
    static std::shared_ptr<GVLayer> addLayerWithImagePath(GVDocument &document, const QString &path,
                                                          const QString &anchorName);
    static void setCanvasSize(GVDocument &document, QSizeF size, const QString &anchorName);
    // "vertical" or "horizontal" (any case) flips the whole image; anything else is logged.
    static void flipCanvasWithDirection(GVDocument &document, const QString &direction);
    // ±90° (within 1e-6) turns the image a quarter turn; any other angle rotates every layer about
    // the canvas's centre.
    static void rotateCanvas(GVDocument &document, double degrees);
    static void undo(GVDocument &document);
    static void redo(GVDocument &document);
    // Writes a copy to the path in the type; the document keeps its own file and change count.
    static bool writeToFile(GVDocument &document, const QString &path, const QString &typeIdentifier);
    // The same, after a notice (once per process) that it is deprecated.
    static bool saveTo(GVDocument &document, const QString &path, const QString &typeIdentifier);
    // trimToEdges as a script's: nothing to trim shows no alert.
    static void trimQuietly(GVDocument &document);
    // Crops to the opaque frame of every layer (tolerance NO) or to the canvas's trim bounds with the
    // tolerance; a zero rectangle changes nothing.
    static void automatorTrim(GVDocument &document, bool useTolerance, int tolerance);
    // The layer's reference for a reply: its position among the document's layers under "layers" of
    // the document; none when the document does not hold it.
    static QVariant layerReference(GVDocument &document, const std::shared_ptr<GVLayer> &layer);
    // An object reference ('obj '): the element key, the form ('indx', 'name', 'ID  ', 'prop' ...), the
    // selector and the container's reference (none: the application).
    static QVariant objectReference(const QString &key, const QString &form, const QVariant &selector,
                                    const QVariant &container);
    // The document's own reference: its session identifier under "documents".
    static QVariant documentReference(const GVDocument &document);
    // How a layer names itself: its index in its group under "scriptingLayers", inside the group's
    // reference, or inside the document's for a top-level layer; none outside a document.
    static QVariant objectReferenceForLayer(const std::shared_ptr<GVLayer> &layer);

    // ---- Properties ----
    // A width or height below 1 is refused (false, nothing changes); otherwise the canvas takes it,
    // the layers keeping their place.
    static bool setScriptingWidth(GVDocument &document, double width);
    static bool setScriptingHeight(GVDocument &document, double height);

    // ---- Selections ----
    static void selectAll(GVDocument &document);
    static void deselect(GVDocument &document);
    static void invertSelection(GVDocument &document);
    // A rectangle or oval placed on the selection by mode (none: the selection palette's mode);
    // a width or height below 1 beeps, logs and selects nothing.
    static void selectFrame(GVDocument &document, const QRectF &rect, std::optional<int> mode = {});
    static void selectOval(GVDocument &document, const QRectF &rect, std::optional<int> mode = {});
    static void setSelectedLayer(GVDocument &document, const std::shared_ptr<GVLayer> &layer);
    // The current bitmap layer's selection (the whole layer without one) filled with the colour, or
    // with the palette's front colour when none is given. The palette's colours are not touched.
    static void fill(GVDocument &document, std::optional<QColor> color);

    // ---- Filters, presets and the command bar ----
    // An image filter of that name, else the Filter menu's item of that title (also with "…"), else
    // a layer-style preset of that name (the palette then shows the layer's filters); else logged.
    static void callFilterNamed(GVDocument &document, const QString &name);
    // The layer loads the layer-style preset; logged when there is none of that name.
    static void loadFilterPreset(GVDocument &document, const std::shared_ptr<GVLayer> &layer,
                                 const QString &name);
    // The command-bar entry the name finds, run with the canvas as responder: its title, or a null
    // text when none matched.
    static QString callActionBarWithCommandName(GVDocument &document, const QString &name);

    // ---- Web export ----
    // The flattened image ("width"/"height": exact, or one side with the other in proportion; values
    // below 2 are 1) encoded as "filetype" or "uti" (PNG) with "quality" (percent) and "progressive",
    // written to "file" (a path or a file URL). A failure is logged and, with an error text to fill,
    // described there. False when nothing was written.
    static bool webExportWithOptions(GVDocument &document, const QVariantMap &options,
                                     QString *error = nullptr);
    // The older form: the same sizes; PNG goes through a private temporary folder that is removed
    // afterwards.
    static bool oldWebExportWithOptions(GVDocument &document, const QVariantMap &options,
                                        QString *error = nullptr);

    // ---- Test hooks of scripted regression runs: measures of the visible composite ----
    static QString testEdgePixelValue(GVDocument &document);
    static bool testHasAlpha(GVDocument &document);
    static bool testHasAtLeastOneNotFullyTransparentPixel(GVDocument &document);
    static qint64 testCountOfPixelsAboveHalfLight(GVDocument &document);
    static QRectF testMaskBounds(GVDocument &document);
    static bool testEdgesAreOpaque(GVDocument &document);
    // The wide-gamut RGB space of 1998 and sRGB, each made once and kept; and the odd RGB space of the
    // resource "profiles/testWonkyProfile.icc", kept once made. When that file cannot be read the
    // alert "Couldn't load file" shows and the answer is none.
    static cg::ColorSpaceRef testAdobeRGBColorSpace();
    static cg::ColorSpaceRef testSRGBColorSpace();
    static cg::ColorSpaceRef testWonkyColorSpace();

    // Whether a component of the file's path ends in ".photoslibrary".
    static bool isBeingEditedFromPhotos(const GVDocument &document);
    // The document's methods for scripts on the registered class "NSDocument", and the layer's
    // methods that need its document; idempotent.
    static void registerScriptMethods();
};
