// What scripts and plug-ins reach of a shape layer: the element collections of its graphics with
// their range and relative references, and the plug-in methods that add shapes, underline and align
// text and answer the layer's bounds. The refusals are the bridge's script errors, so a script can
// catch them.

#include "graphics/GVShapeLayerScripting.h"

#include "bezier/KLBezierPath.h"
#include "foundation/KLLocalizedString.h"
#include "graphics/GVBezierShape.h"
#include "graphics/GVBoxedShape.h"
#include "graphics/GVMockGraphic.h"
#include "graphics/GVShapeImage.h"
#include "graphics/GVShapeLayer.h"
#include "graphics/GVShapePaletteInterface.h"
#include "layers/GVDocumentInterface.h"
#include "layers/GVLayerScripting.h"
#include "ns/ObjectRuntime.h"
#include "ns/UndoManager.h"
#include "script/KJSNativeException.h"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace {

// Gives scripts filtered views of a shape layer's single list of graphics and turns an index in
// such a view into a position in the whole list before changing it. One table of kinds drives both
// the filtering and the selectors registered for each collection. Script calls arrive at the
// handlers set up by registerScriptMethods, which narrow the layer to a shape layer and call the
// static methods here. Views are built anew for each call, so an index holds only until the list
// changes. Refused values are thrown as script errors before the graphic or the list is touched.
struct CollectionKind {
    // Both the name scripts use and the stem of the selectors, whose first letter is raised at
    // registration.
    const char *key;
    const char *singular; // for "Could not find the given %1 in the graphics."
    // A plain function pointer, so the tests in the table cannot capture anything.
    bool (*contains)(const GVGraphic &graphic);
};

// The casts also accept subclasses, while text areas are recognised by asking the graphic. No
// graphic counts as a line, so that collection is always empty, yet its key remains valid. A new
// row here is enough to get a full set of selectors.
const CollectionKind kinds[] = {
    {"graphics", "graphic", [](const GVGraphic &) { return true; }},
    {"rectangles", "rectangle",
     [](const GVGraphic &g) { return dynamic_cast<const GVRectangle *>(&g) != nullptr; }},
    {"circles", "circle", [](const GVGraphic &g) { return dynamic_cast<const GVCircle *>(&g) != nullptr; }},
    {"lines", "line", [](const GVGraphic &) { return false; }},
    {"textAreas", "text area", [](const GVGraphic &g) { return g.isTextArea(); }},
    {"images", "image", [](const GVGraphic &g) { return dynamic_cast<const GVShapeImage *>(&g) != nullptr; }},
};

// The match is exact and case-sensitive; an unknown key gives null.
const CollectionKind *kindOf(const QString &key) {
    for (const CollectionKind &kind : kinds)
        if (key == QLatin1String(kind.key)) return &kind;
    return nullptr;
}

// Marked as not returning, so callers need no return value after a refusal.
[[noreturn]] void raise(const QString &name, const QString &reason) {
    throw KJSScriptError(name, reason);
}

// The view's graphic at the index (the array's own range error past it) and its position in the list
// (the member's own error when it is gone).
size_t positionOfViewGraphic(const GVShapeLayer &layer, const QString &key, qint64 index) {
    // Example: in the list circle, rectangle, circle, rectangle, index 1 of "rectangles" is the
    // last graphic, and the result is position 3.
    const std::vector<GVGraphicPtr> view = GVShapeLayerScripting::collection(layer, key);
    // For an empty view the message ends in "[0 .. -1]", as the upper bound is the count less one.
    if (index < 0 || index >= qint64(view.size()))
        raise(QStringLiteral("NSRangeException"),
              QStringLiteral("*** -[NSArray objectAtIndex:]: index %1 beyond bounds [0 .. %2]")
                  .arg(index)
                  .arg(qint64(view.size()) - 1));
    const std::ptrdiff_t position = layer.indexOfGraphic(view[size_t(index)].get());
    if (position < 0) {
        const CollectionKind *kind = kindOf(key);
        raise(QStringLiteral("NSRangeException"),
              QStringLiteral("Could not find the given %1 in the graphics.")
                  .arg(QLatin1String(kind ? kind->singular : "graphic")));
    }
    return size_t(position);
}

// A null graphic counts as not found, so callers have just one negative result to test.
std::ptrdiff_t positionInList(const GVShapeLayer &layer, const GVGraphicPtr &graphic) {
    return graphic ? layer.indexOfGraphic(graphic.get()) : -1;
}

std::optional<qint64> indexInCollection(const std::vector<GVGraphicPtr> &view, const GVGraphicPtr &graphic) {
    // Shared pointers compare by address, so two graphics that look alike stay distinct.
    const auto it = std::find(view.begin(), view.end(), graphic);
    if (it == view.end()) return std::nullopt;
    return qint64(it - view.begin());
}

// Styled like the tool palette's placeholder graphic, the gradient aside.
void styleLikePlaceholder(GVShapeLayer &layer, GVGraphic &graphic) {
    // Without a palette or a placeholder in it, the graphic keeps the values it was made with.
    if (GVShapePaletteInterface *palette = GVShapePaletteInterface::forDocument(layer.document().get()))
        if (const auto &placeholder = palette->placeholderGraphic())
            graphic.takeValuesFromGraphic(placeholder.get(), true);
}

// Keeps the order in which the layer returns its selection.
std::vector<GVGraphicPtr> selectedTextGraphics(const GVShapeLayer &layer) {
    std::vector<GVGraphicPtr> texts;
    for (const GVGraphicPtr &graphic : layer.orderedSelectedGraphics())
        if (graphic->isTextArea()) texts.push_back(graphic);
    return texts;
}

} // namespace

bool GVShapeLayerScripting::isCollectionKey(const QString &key) {
    return kindOf(key) != nullptr;
}

// The graphics of one kind in list order, so the first of the view is the frontmost of its kind.
// The view shares ownership: its graphics stay alive even if the layer drops them meanwhile.
std::vector<GVGraphicPtr> GVShapeLayerScripting::collection(const GVShapeLayer &layer, const QString &key) {
    const CollectionKind *kind = kindOf(key);
    std::vector<GVGraphicPtr> view;
    // An unknown key gives an empty view, not an error; callers that must tell the two apart ask
    // isCollectionKey.
    if (!kind) return view;
    for (const GVGraphicPtr &graphic : layer.graphics())
        if (kind->contains(*graphic)) view.push_back(graphic);
    return view;
}

// Always throws: a collection can be changed only item by item.
void GVShapeLayerScripting::setCollection(const QString &key) {
    raise(QStringLiteral("NSOperationNotSupportedForKeyException"),
          QStringLiteral("Setting '%1' key is not supported.").arg(key));
}

// The key is not consulted, so a circle added through "rectangles" joins the list and shows up
// under "circles".
void GVShapeLayerScripting::addIn(GVShapeLayer &layer, const QString &, const GVGraphicPtr &graphic) {
    if (graphic) layer.addInGraphics(graphic);
}

// A null graphic is ignored before the index is looked at, so it raises no range error.
void GVShapeLayerScripting::insertIn(GVShapeLayer &layer, const QString &key, const GVGraphicPtr &graphic,
                                     qint64 index) {
    if (!graphic) return;
    if (key == QLatin1String("graphics")) {
        // The count itself is allowed and appends: with 3 graphics, indexes 0 to 3 pass and 4 is
        // refused.
        if (index < 0 || index > qint64(layer.graphics().size()))
            raise(QStringLiteral("NSRangeException"),
                  QStringLiteral(
                      "*** -[NSMutableArray insertObject:atIndex:]: index %1 beyond bounds [0 .. %2]")
                      .arg(index)
                      .arg(qint64(layer.graphics().size())));
        layer.insertGraphic(graphic, size_t(index));
        return;
    }
    // At the view's count: appended at the back of the whole list.
    if (index == qint64(collection(layer, key).size())) return layer.addInGraphics(graphic);
    // The graphic goes directly in front of the view's graphic at that index, wherever this is in
    // the whole list. For circle, rectangle and index 0 of "rectangles", it lands at position 1,
    // between the two.
    layer.insertGraphic(graphic, positionOfViewGraphic(layer, key, index));
}

void GVShapeLayerScripting::removeFrom(GVShapeLayer &layer, const QString &key, qint64 index) {
    if (key == QLatin1String("graphics")) {
        // For the whole list an index out of range is silently ignored, whereas the filtered
        // collections raise a range error for it.
        if (index >= 0 && index < qint64(layer.graphics().size())) layer.removeGraphicAtIndex(size_t(index));
        return;
    }
    layer.removeGraphicAtIndex(positionOfViewGraphic(layer, key, index));
}

// The position is settled, or the index refused, before anything is removed, so a refused call
// leaves the list as it was. The new graphic need not be of the kind the key names.
void GVShapeLayerScripting::replaceIn(GVShapeLayer &layer, const QString &key, const GVGraphicPtr &graphic,
                                      qint64 index) {
    if (!graphic) return;
    size_t position = 0;
    if (key == QLatin1String("graphics")) {
        // Past the list the removal is skipped and the insertion refuses.
        if (index < 0 || index >= qint64(layer.graphics().size()))
            raise(QStringLiteral("NSRangeException"),
                  QStringLiteral(
                      "*** -[NSMutableArray insertObject:atIndex:]: index %1 beyond bounds [0 .. %2]")
                      .arg(index)
                      .arg(qint64(layer.graphics().size())));
        position = size_t(index);
    } else {
        position = positionOfViewGraphic(layer, key, index);
    }
    // Removing first keeps the position valid for the insertion: with 3 graphics and position 2,
    // two remain, and inserting at 2 puts the new one at the end again.
    layer.removeGraphicAtIndex(position);
    layer.insertGraphic(graphic, position);
}

// The lookup runs only when the reference is evaluated, against the list as it is then. Key and
// index are captured by value, so the reference may outlive the caller's variables.
GVShapeLayerScripting::Reference GVShapeLayerScripting::Reference::index(const QString &key, qint64 index) {
    return {key, [key, index](const GVShapeLayer &layer) {
                const std::vector<GVGraphicPtr> view = collection(layer, key);
                // An index outside the view finds nothing instead of raising; the range and
                // relative lookups then answer with no value.
                if (index < 0 || index >= qint64(view.size())) return std::vector<GVGraphicPtr>();
                return std::vector<GVGraphicPtr>{view[size_t(index)]};
            }};
}

// Finds the members of one collection lying between two references that may belong to other
// collections. No value means the request could not be resolved, while an empty list means it was
// resolved and nothing matched. Example: in rectangle A, circle B, rectangles C and D, from circle
// 0 to rectangle 2 spans positions 1 to 3, and for "rectangles" the result is 1, 2.
std::optional<QList<qint64>> GVShapeLayerScripting::indicesByRange(const GVShapeLayer &layer,
                                                                   const QString &key,
                                                                   const std::optional<Reference> &start,
                                                                   const std::optional<Reference> &end) {
    if (!isCollectionKey(key)) return std::nullopt;
    if (!start && !end) return std::nullopt;
    const auto &graphics = layer.graphics();
    // Tested before the references' keys, so an empty layer answers with an empty list even if one
    // of those is unknown.
    if (graphics.empty()) return QList<qint64>();
    if ((start && !isCollectionKey(start->key)) || (end && !isCollectionKey(end->key))) return std::nullopt;
    // A missing start means the front of the list and a missing end its back.
    std::ptrdiff_t from = 0;
    std::ptrdiff_t to = std::ptrdiff_t(graphics.size()) - 1;
    if (start) {
        const std::vector<GVGraphicPtr> found =
            start->evaluate ? start->evaluate(layer) : std::vector<GVGraphicPtr>();
        // A reference may find several graphics: the start takes the first and the end the last.
        from = found.empty() ? -1 : positionInList(layer, found.front());
        if (from < 0) return std::nullopt;
    }
    if (end) {
        const std::vector<GVGraphicPtr> found =
            end->evaluate ? end->evaluate(layer) : std::vector<GVGraphicPtr>();
        to = found.empty() ? -1 : positionInList(layer, found.back());
        if (to < 0) return std::nullopt;
    }
    const std::vector<GVGraphicPtr> view = collection(layer, key);
    QList<qint64> indices;
    // The ends may come in either order; the walk runs from the lower position to the higher.
    // Graphics of other kinds in between are skipped, as they have no index in the view.
    for (std::ptrdiff_t i = std::min(from, to); i <= std::max(from, to); ++i)
        if (const auto index = indexInCollection(view, graphics[size_t(i)])) indices.append(*index);
    return indices;
}

// Finds the nearest graphic of the wanted kind after or before the base, as an index in that
// kind's view. In rectangle A, circle B, rectangle C, the rectangle after circle 0 has index 1 and
// the one before it index 0. The result follows indicesByRange: no value for an unresolved base,
// an empty list for no neighbour.
std::optional<QList<qint64>> GVShapeLayerScripting::indicesByRelative(const GVShapeLayer &layer,
                                                                      const QString &key, bool after,
                                                                      const std::optional<Reference> &base) {
    if (!isCollectionKey(key) || !base) return std::nullopt;
    const auto &graphics = layer.graphics();
    if (graphics.empty()) return QList<qint64>();
    if (!isCollectionKey(base->key)) return std::nullopt;
    const std::vector<GVGraphicPtr> found =
        base->evaluate ? base->evaluate(layer) : std::vector<GVGraphicPtr>();
    if (found.empty()) return std::nullopt;
    // Measured from the outer edge of what the base found: from its last graphic going forward,
    // from its first going back.
    const std::ptrdiff_t position = positionInList(layer, after ? found.back() : found.front());
    if (position < 0) return std::nullopt;
    const std::vector<GVGraphicPtr> view = collection(layer, key);
    const std::ptrdiff_t step = after ? 1 : -1;
    // Starts one step beyond the base, so the base is not taken for its own neighbour, and stops
    // at the first match or at either end of the list.
    for (std::ptrdiff_t i = position + step; i >= 0 && i < std::ptrdiff_t(graphics.size()); i += step)
        if (const auto index = indexInCollection(view, graphics[size_t(i)])) return QList<qint64>{*index};
    return QList<qint64>();
}

// Returns null, with the layer unchanged, when the stored name has no factory or the factory makes
// nothing.
GVGraphicPtr GVShapeLayerScripting::addGraphicOfClass(GVShapeLayer &layer, const QString &storedClassName,
                                                      const QRectF &bounds) {
    const GVGraphicFactory factory = GVGraphicFactoryForStoredName(storedClassName);
    GVGraphicPtr graphic = factory ? factory() : nullptr;
    if (!graphic) return nullptr;
    styleLikePlaceholder(layer, *graphic);
    // Set after the styling, so the caller's bounds have the last word over anything taken from
    // the placeholder.
    graphic->setBounds(bounds);
    // Index 0 is the front: the layer draws its list from last to first.
    layer.insertGraphic(graphic, 0);
    return graphic;
}

// Only makes and styles the shape; it is not put into the layer. A caller can insert it later, as
// addBezierPath does. Null means the path could not be converted.
GVGraphicPtr GVShapeLayerScripting::makeBezierShapeWithPath(GVShapeLayer &layer, const cg::Path &path) {
    KLBezierPathRef converted = KLBezierPath::KLBezierPathWithPath(path);
    if (!converted) return nullptr;
    // The path is sanitized before the shape receives it, so the shape is never given the raw
    // conversion.
    converted->sanitize();
    auto shape = std::make_shared<GVBezierShape>();
    styleLikePlaceholder(layer, *shape);
    shape->setKLPath(converted);
    return shape;
}

// Beyond inserting the shape at the front, this makes it the layer's selection and the palette's
// selected graphic, steps that addGraphicOfClass does not take.
GVGraphicPtr GVShapeLayerScripting::addBezierPath(GVShapeLayer &layer, const cg::Path &path) {
    GVGraphicPtr shape = makeBezierShapeWithPath(layer, path);
    if (!shape) return nullptr;
    layer.insertGraphic(shape, 0);
    shape->setLayer(&layer);
    // Selected only once it is in the list and knows its layer.
    layer.selectGraphic(shape);
    if (GVShapePaletteInterface *palette = GVShapePaletteInterface::forDocument(layer.document().get()))
        palette->setSelectedGraphic(shape);
    return shape;
}

void GVShapeLayerScripting::underline(GVShapeLayer &layer) {
    layer.underline();
}

// Selected graphics that are not text areas are left alone, and with no text selected nothing
// happens.
void GVShapeLayerScripting::alignSelectedTextAreasTo(GVShapeLayer &layer, int alignment) {
    for (const GVGraphicPtr &text : selectedTextGraphics(layer))
        text->setTextAlignment(alignment);
}

// Whole numbers cut toward zero, not rounded: 10.9 becomes 10 and -3.7 becomes -3. An edge
// computed from them can therefore differ slightly from the real one.
QList<int> GVShapeLayerScripting::scriptingBounds(const GVShapeLayer &layer) {
    const QRectF bounds = GVShapeLayer::boundsForGraphics(layer.graphics());
    return {int(std::trunc(bounds.x())), int(std::trunc(bounds.y())), int(std::trunc(bounds.width())),
            int(std::trunc(bounds.height()))};
}

// Counts the canvas, not the area the graphics cover, and adds the mask's own count. A canvas of
// 800 by 600 gives 480000, and a mask reporting as many makes 960000. Without a document the
// canvas part is 0.
quint64 GVShapeLayerScripting::countOfPixels(GVShapeLayer &layer) {
    const auto document = layer.document();
    const QSizeF size = document ? document->canvasBounds().size() : QSizeF();
    // Each side is cut to a whole number and widened to 64 bits before multiplying, so a large
    // canvas does not overflow 32 bits.
    quint64 count = quint64(size.width()) * quint64(size.height());
    if (const auto &mask = layer.mask()) count += mask->countOfPixels();
    return count;
}

// Position first, then size, as unrounded numbers, in the order setGraphicBounds expects; the
// layer's scriptingBounds are whole numbers instead.
QVariantList GVShapeLayerScripting::graphicBounds(const GVGraphic &graphic) {
    const QRectF bounds = graphic.bounds();
    return {bounds.x(), bounds.y(), bounds.width(), bounds.height()};
}

// Everything is checked before the graphic is touched, so a refused list leaves its bounds
// unchanged.
void GVShapeLayerScripting::setGraphicBounds(GVGraphic &graphic, const QVariantList &bounds) {
    double values[4] = {};
    bool valid = bounds.size() == 4;
    // The flag is part of the loop condition: the first bad item ends the loop, so a good item
    // after it cannot set the flag back to true.
    for (int i = 0; valid && i < 4; ++i) {
        values[i] = bounds[i].toDouble(&valid);
        // A conversion can succeed and still give infinity or not-a-number, so finiteness is
        // tested separately.
        valid = valid && std::isfinite(values[i]);
    }
    if (!valid) raise(KLJavaScriptExceptionName, QStringLiteral("The bounds must be a list of 4 numbers"));
    // Only the size is limited: zero is allowed, and the position may be negative.
    if (values[2] < 0 || values[3] < 0)
        raise(KLJavaScriptExceptionName, QStringLiteral("The width and height must not be negative"));
    graphic.setBounds(QRectF(values[0], values[1], values[2], values[3]));
}

// Red, green, blue and alpha as integers from 0 to 65535, the same scale colorFromScripting reads.
QVariantList GVShapeLayerScripting::scriptingColor(const cg::Color &color) {
    // Converted to RGB first, so a colour held in another model also yields red, green and blue.
    const QColor rgb = color.toQColor().toRgb();
    // Clamped before scaling, then rounded: 1.0 becomes 65535 and 0.5 becomes 32768.
    auto component = [](double value) { return int(std::lround(std::clamp(value, 0.0, 1.0) * 65535.0)); };
    return {component(rgb.redF()), component(rgb.greenF()), component(rgb.blueF()), component(rgb.alphaF())};
}

// Reads three or four components and raises a script error for anything else. For example 65535,
// 0, 32768 gives red 1, green 0, blue about 0.5 and full opacity.
cg::Color GVShapeLayerScripting::colorFromScripting(const QVariant &components) {
    const QVariantList items = components.toList();
    // The fourth default is full alpha, which stands when only three components are given.
    double values[4] = {0, 0, 0, 65535};
    // The type is tested as well as the length, because toList also converts other kinds of list,
    // such as a list of strings.
    bool valid = components.metaType() == QMetaType::fromType<QVariantList>() &&
                 (items.size() == 3 || items.size() == 4);
    for (int i = 0; valid && i < int(items.size()); ++i) {
        values[i] = items[i].toDouble(&valid);
        valid = valid && std::isfinite(values[i]);
    }
    if (!valid)
        raise(KLJavaScriptExceptionName, QStringLiteral("Invalid color, must be a list of 3 or 4 integers"));
    // Numbers outside the scale are clamped, not refused: 70000 counts as 1 and -5 as 0.
    auto unit = [](double value) { return std::clamp(value / 65535.0, 0.0, 1.0); };
    return cg::Color::rgb(unit(values[0]), unit(values[1]), unit(values[2]), unit(values[3]));
}

void GVShapeLayerScripting::setGraphicStrokeWidth(GVGraphic &graphic, double width) {
    // Not-a-number passes the comparison with 0, so the finite test is what stops it. A width of 0
    // is accepted.
    if (!std::isfinite(width) || width < 0)
        raise(KLJavaScriptExceptionName, QStringLiteral("The stroke width must be 0 or more"));
    graphic.setStrokeWidth(width);
}

// Reading text from a graphic that has none gives an empty string, while writing it in
// setGraphicText raises an error.
QString GVShapeLayerScripting::graphicText(const GVGraphic &graphic) {
    return graphic.isTextArea() ? graphic.textString() : QString();
}

void GVShapeLayerScripting::setGraphicText(GVGraphic &graphic, const QString &text) {
    if (!graphic.isTextArea())
        raise(KLJavaScriptExceptionName, QStringLiteral("The %1 has no text").arg(graphic.className()));
    graphic.replaceTextWithAutomationString(text, QStringLiteral("plain"));
}

// Registers the selectors for graphics, paths and layers with the shared runtime. It may be called
// repeatedly and from several threads: the body runs once, and the other callers wait until it is
// done. Getters answer a null receiver with an empty or zero value, and most setters ignore it.
void GVShapeLayerScripting::registerScriptMethods() {
    static std::once_flag once;
    std::call_once(once, [] {
        ns::ObjectRuntime &runtime = ns::ObjectRuntime::shared();
        using Layer = std::shared_ptr<GVLayer>;
        using Graphic = std::shared_ptr<GVGraphic>;
        // The layer selectors are registered on the base layer class, so each handler narrows its
        // receiver here. For another kind of layer the result is null, and the handler returns
        // something empty or does nothing.
        auto shape = [](const Layer &layer) { return std::dynamic_pointer_cast<GVShapeLayer>(layer); };
        // Wraps each graphic as an object, so a script gets references to the layer's own graphics
        // and not copies of them.
        auto list = [](const std::vector<GVGraphicPtr> &graphics) {
            QVariantList out;
            for (const GVGraphicPtr &graphic : graphics)
                out.append(ns::Id::fromObject(graphic).toVariant());
            return out;
        };
        // The handlers pass the result on unchecked, because addIn, insertIn and replaceIn ignore
        // a null graphic themselves.
        auto graphicOf = [](const ns::Id &value) { return value.as<GVGraphic>(); };
        runtime.registerClass<GVGraphic>(QStringLiteral("GVGraphic"))
            .method("className", [](const Graphic &self) { return self ? self->className() : QString(); })
            .method("bounds", [](const Graphic &self) { return self ? self->bounds() : QRectF(); })
            .method("setBounds:",
                    [](const Graphic &self, QRectF bounds) {
                        if (self) self->setBounds(bounds);
                    })
            .method("textString", [](const Graphic &self) { return self ? self->textString() : QString(); })
            // The properties other programs read and set (the scripting dictionary's graphic class).
            .method("scriptingBounds",
                    [](const Graphic &self) { return self ? graphicBounds(*self) : QVariantList(); })
            .method("setScriptingBounds:",
                    [](const Graphic &self, const QVariantList &bounds) {
                        // Takes a list and goes through the checks of setGraphicBounds, whereas
                        // "setBounds:" hands its rectangle straight to the graphic.
                        if (self) setGraphicBounds(*self, bounds);
                    })
            .method(
                "scriptingFillColor",
                [](const Graphic &self) { return self ? scriptingColor(self->fillColor()) : QVariantList(); })
            .method("setScriptingFillColor:",
                    [](const Graphic &self, const QVariant &color) {
                        // The colour is parsed first, so an invalid one raises its error before
                        // the fill changes.
                        if (self) self->setFillColor(colorFromScripting(color));
                    })
            .method("scriptingStrokeColor",
                    [](const Graphic &self) {
                        return self ? scriptingColor(self->strokeColor()) : QVariantList();
                    })
            .method("setScriptingStrokeColor:",
                    [](const Graphic &self, const QVariant &color) {
                        if (self) self->setStrokeColor(colorFromScripting(color));
                    })
            .method("strokeWidth", [](const Graphic &self) { return self ? self->strokeWidth() : 0.0; })
            .method("setStrokeWidth:",
                    [](const Graphic &self, double width) {
                        if (self) setGraphicStrokeWidth(*self, width);
                    })
            .method("drawsFill", [](const Graphic &self) { return self && self->drawsFill(); })
            .method("setDrawsFill:",
                    [](const Graphic &self, bool flag) {
                        if (self) self->setDrawsFill(flag);
                    })
            .method("drawsStroke", [](const Graphic &self) { return self && self->drawsStroke(); })
            .method("setDrawsStroke:",
                    [](const Graphic &self, bool flag) {
                        if (self) self->setDrawsStroke(flag);
                    })
            .method("angle", [](const Graphic &self) { return self ? self->angle() : 0.0; })
            .method("setAngle:",
                    [](const Graphic &self, double angle) {
                        // Tested ahead of the receiver, so a value that is not finite raises an
                        // error even when there is no graphic.
                        if (!std::isfinite(angle))
                            raise(KLJavaScriptExceptionName, QStringLiteral("The rotation must be a number"));
                        if (self) self->setAngle(angle);
                    })
            .method("scriptingText",
                    [](const Graphic &self) { return self ? graphicText(*self) : QString(); })
            .method("setScriptingText:", [](const Graphic &self, const QString &text) {
                if (self) setGraphicText(*self, text);
            });
        // Lets a script build the path that the two bezier methods of the layer take. A path is a
        // shared object changed in place, so moves and lines added through one reference are seen
        // through the others.
        runtime.registerClass<cg::Path>(QStringLiteral("NSBezierPath"))
            .classMethod("bezierPath", []() { return ns::Id::fromObject(std::make_shared<cg::Path>()); })
            .classMethod("bezierPathWithRect:",
                         [](QRectF rect) {
                             return ns::Id::fromObject(
                                 std::make_shared<cg::Path>(cg::Path::bezierPathWithRect(rect)));
                         })
            .classMethod("bezierPathWithOvalInRect:",
                         [](QRectF rect) {
                             return ns::Id::fromObject(
                                 std::make_shared<cg::Path>(cg::Path::bezierPathWithOvalInRect(rect)));
                         })
            .method("moveToPoint:",
                    [](const std::shared_ptr<cg::Path> &self, QPointF point) {
                        if (self) self->moveTo(point);
                    })
            .method("lineToPoint:",
                    [](const std::shared_ptr<cg::Path> &self, QPointF point) {
                        if (self) self->lineTo(point);
                    })
            .method("closePath", [](const std::shared_ptr<cg::Path> &self) {
                if (self) self->closePath();
            });

        // A shape layer's scripting bounds are those of its graphics.
        GVLayerScripting::shapeBoundsProvider() = [](const GVLayer &layer) -> std::optional<QList<int>> {
            const auto *shapeLayer = dynamic_cast<const GVShapeLayer *>(&layer);
            // No value tells the caller that this is not a shape layer and that the bounds must
            // come from elsewhere.
            if (!shapeLayer) return std::nullopt;
            return scriptingBounds(*shapeLayer);
        };
        ns::Class &layerClass = runtime.registerClass<GVLayer>(QStringLiteral("GVLayer"));
        // Six selectors for each kind. For "rectangles" they are rectangles, setRectangles:,
        // addInRectangles:, insertInRectangles:atIndex:, removeFromRectanglesAtIndex: and
        // replaceInRectangles:atIndex:.
        for (const CollectionKind &kind : kinds) {
            // The handlers capture this string by value, since they are called long after the loop
            // has ended.
            const QString key = QLatin1String(kind.key);
            const QByteArray name = kind.key;
            QByteArray capital = name;
            // Only the first letter changes, so "textAreas" becomes "TextAreas". The copy is
            // altered and the plain name stays as it is for the getter.
            capital[0] = char(std::toupper(capital[0]));
            // The registry copies each selector; the texts live until the end of the chain.
            layerClass
                .method(name.constData(),
                        [shape, list, key](const Layer &self) {
                            auto layer = shape(self);
                            // The script receives a list built for this call; changing that list
                            // does not change the layer.
                            return layer ? list(collection(*layer, key)) : QVariantList();
                        })
                .method(QByteArray("set" + capital + ":").constData(),
                        [key](const Layer &, const QVariant &) { setCollection(key); })
                .method(QByteArray("addIn" + capital + ":").constData(),
                        [shape, graphicOf, key](const Layer &self, const ns::Id &graphic) {
                            if (auto layer = shape(self)) addIn(*layer, key, graphicOf(graphic));
                        })
                .method(QByteArray("insertIn" + capital + ":atIndex:").constData(),
                        [shape, graphicOf, key](const Layer &self, const ns::Id &graphic, qint64 index) {
                            if (auto layer = shape(self)) insertIn(*layer, key, graphicOf(graphic), index);
                        })
                .method(QByteArray("removeFrom" + capital + "AtIndex:").constData(),
                        [shape, key](const Layer &self, qint64 index) {
                            if (auto layer = shape(self)) removeFrom(*layer, key, index);
                        })
                .method(QByteArray("replaceIn" + capital + ":atIndex:").constData(),
                        [shape, graphicOf, key](const Layer &self, const ns::Id &graphic, qint64 index) {
                            if (auto layer = shape(self)) replaceIn(*layer, key, graphicOf(graphic), index);
                        });
        }
        // Makes a handler for one fixed stored name. The name is captured by value because the
        // parameter is gone by the time a script calls.
        auto adder = [shape](const QString &storedName) {
            return [shape, storedName](const Layer &self, QRectF bounds) -> ns::Id {
                auto layer = shape(self);
                return layer ? ns::Id::fromObject(addGraphicOfClass(*layer, storedName, bounds)) : ns::Id();
            };
        };
        // The script's words differ from the stored names in places: an oval is stored as "Circle"
        // and a text as "TextArea".
        layerClass.method("addRectangleWithBounds:", adder(QStringLiteral("Rectangle")))
            .method("addOvalWithBounds:", adder(QStringLiteral("Circle")))
            .method("addTextWithBounds:", adder(QStringLiteral("TextArea")))
            .method("addGraphicOfClass:withBounds:",
                    [shape](const Layer &self, const QString &className, QRectF bounds) -> ns::Id {
                        auto layer = shape(self);
                        return layer ? ns::Id::fromObject(addGraphicOfClass(*layer, className, bounds))
                                     : ns::Id();
                    })
            .method("makeBezierShapeWithPath:",
                    [shape](const Layer &self, const std::shared_ptr<cg::Path> &path) -> ns::Id {
                        auto layer = shape(self);
                        // A missing path gives an empty value, so the reference passed on is
                        // always to a real path.
                        return layer && path ? ns::Id::fromObject(makeBezierShapeWithPath(*layer, *path))
                                             : ns::Id();
                    })
            .method("addBezierPath:",
                    [shape](const Layer &self, const std::shared_ptr<cg::Path> &path) -> ns::Id {
                        auto layer = shape(self);
                        return layer && path ? ns::Id::fromObject(addBezierPath(*layer, *path)) : ns::Id();
                    })
            .method("underline:",
                    [shape](const Layer &self, const ns::Id &) {
                        // The second argument is accepted and ignored; the layer decides on its
                        // own what to underline.
                        if (auto layer = shape(self)) underline(*layer);
                    })
            .method("alignSelectedTextAreasTo:",
                    [shape](const Layer &self, qint64 alignment) {
                        if (auto layer = shape(self)) alignSelectedTextAreasTo(*layer, int(alignment));
                    })
            .method("countOfPixels", [shape](const Layer &self) {
                auto layer = shape(self);
                // Shape layers are counted by the method above, other layers by their own count,
                // and a null receiver gives 0.
                return layer ? qint64(countOfPixels(*layer)) : qint64(self ? self->countOfPixels() : 0);
            });
    });
}
