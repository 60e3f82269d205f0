#pragma once

#include "cg/Color.h"
#include "cg/Path.h"
#include "graphics/GVGraphic.h"

#include <QList>
#include <QRectF>
#include <QString>
#include <QVariantList>
#include <functional>
#include <optional>
#include <vector>

class GVShapeLayer;

// What scripts and plug-ins reach of a shape layer (GVShapeLayer+Scripting.cpp): its graphics as
// element collections ("graphics", and the typed views "rectangles", "circles", "lines", "textAreas",
// "images", computed on each request from the one list, index 0 front-most), the range and relative
// references over them, and the plug-in methods (adding shapes, underline, alignment, bounds).
// Refusals reach the script as errors: KJSScriptError named "NSOperationNotSupportedForKeyException"
// or "NSRangeException" with the messages scripts read. Main thread.
struct GVShapeLayerScripting {
    // Whether the key is one of the six collections.
    static bool isCollectionKey(const QString &key);
    // The collection of that key (empty for an unknown key and for "lines").
    static std::vector<GVGraphicPtr> collection(const GVShapeLayer &layer, const QString &key);
    // Setting a whole collection is refused (an error naming the key).
    [[noreturn]] static void setCollection(const QString &key);
    // Appends at the back of the whole list.
    static void addIn(GVShapeLayer &layer, const QString &key, const GVGraphicPtr &graphic);
    // At the view's count: appended; otherwise in front of the view's graphic at the index. An index
    // past the view, or a view graphic no longer in the list, is an error.
    static void insertIn(GVShapeLayer &layer, const QString &key, const GVGraphicPtr &graphic, qint64 index);
    static void removeFrom(GVShapeLayer &layer, const QString &key, qint64 index);
    static void replaceIn(GVShapeLayer &layer, const QString &key, const GVGraphicPtr &graphic, qint64 index);

    // A reference of graphics: a collection key and how it evaluates on the layer (the graphics it
    // names, in order).
    struct Reference {
        QString key;
        std::function<std::vector<GVGraphicPtr>(const GVShapeLayer &)> evaluate;
        // The graphic at the index of the key's view.
        static Reference index(const QString &key, qint64 index);
    };
    // The indexes in the key's view of the graphics from the start's first to the end's last graphic
    // (either missing: the list's first or last position); none to let the caller evaluate it.
    static std::optional<QList<qint64>> indicesByRange(const GVShapeLayer &layer, const QString &key,
                                                       const std::optional<Reference> &start,
                                                       const std::optional<Reference> &end);
    // The index in the key's view of the graphic before (toward the front) or after the base's
    // graphic; empty when the walk leaves the list; none to let the caller evaluate it.
    static std::optional<QList<qint64>> indicesByRelative(const GVShapeLayer &layer, const QString &key,
                                                          bool after, const std::optional<Reference> &base);

    // ---- Plug-in methods ----
    // A new graphic of the stored class name styled like the palette's placeholder (gradient aside),
    // with the bounds, inserted at the front, not selected; none for an unknown class.
    static GVGraphicPtr addGraphicOfClass(GVShapeLayer &layer, const QString &storedClassName,
                                          const QRectF &bounds);
    // A bezier shape of the path (degenerate elements removed), styled like the placeholder; not added.
    static GVGraphicPtr makeBezierShapeWithPath(GVShapeLayer &layer, const cg::Path &path);
    // The same, inserted at the front and selected (and the palette's selected graphic).
    static GVGraphicPtr addBezierPath(GVShapeLayer &layer, const cg::Path &path);
    // Each selected text graphic with text toggles its whole underlining; one step "Underline".
    static void underline(GVShapeLayer &layer);
    // Every selected text graphic gets the alignment (0 left, 1 right, 2 centre, 3 justified).
    static void alignSelectedTextAreasTo(GVShapeLayer &layer, int alignment);
    // The bounds of all graphics as x, y, width, height, each truncated toward zero.
    static QList<int> scriptingBounds(const GVShapeLayer &layer);
    // The canvas width times height, plus the mask's own count.
    static quint64 countOfPixels(GVShapeLayer &layer);

    // ---- A graphic's properties for scripts and other programs ----
    // Its bounds as x, y, width and height (reals; canvas coordinates, y up).
    static QVariantList graphicBounds(const GVGraphic &graphic);
    // Four finite numbers with a width and height of 0 or more become the bounds (one undo step);
    // anything else is an error and changes nothing.
    static void setGraphicBounds(GVGraphic &graphic, const QVariantList &bounds);
    // A colour as red, green, blue and alpha in sRGB, whole numbers 0 … 65535.
    static QVariantList scriptingColor(const cg::Color &color);
    // The colour of 3 or 4 such numbers (alpha 65535 when absent, each clamped); an error otherwise.
    static cg::Color colorFromScripting(const QVariant &components);
    // A stroke width that is no finite number of 0 or more is an error.
    static void setGraphicStrokeWidth(GVGraphic &graphic, double width);
    // The text of a text graphic (empty for others); setting it replaces the whole text as plain
    // text, and is an error on a graphic without text.
    static QString graphicText(const GVGraphic &graphic);
    static void setGraphicText(GVGraphic &graphic, const QString &text);

    // The layer's methods and the graphics' for scripts (on "GVLayer" and "GVGraphic"), and the
    // platform bezier path "NSBezierPath" scripts build paths with; idempotent.
    static void registerScriptMethods();
};
