#pragma once

#include <QPoint>
#include <QSizeF>
#include <QString>
#include <memory>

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
    // Whether a component of the file's path ends in ".photoslibrary".
    static bool isBeingEditedFromPhotos(const GVDocument &document);
    // The document's methods for scripts on the registered class "NSDocument", and the layer's
    // methods that need its document; idempotent.
    static void registerScriptMethods();
};
