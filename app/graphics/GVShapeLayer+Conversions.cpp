// Turning graphics into bezier shapes: the shape made of a platform path (the freehand tool, plug-ins),
// the conversion of the selection (a text graphic one shape per glyph), the question asked before a
// transform that needs bezier shapes, the in-place path commands, and the second click that converts
// a shape and switches to the anchor tool; Add Anchors, which halves every segment of the selection.

#include "bezier/KLBezierPath.h"
#include "bezier/KLNSBezierPathAdditions.h"
#include "foundation/KLAlert.h"
#include "foundation/KLLocalizedString.h"
#include "graphics/GVArrowShape.h"
#include "graphics/GVBezierShape.h"
#include "graphics/GVMockGraphic.h"
#include "graphics/GVShapeLayer.h"
#include "graphics/GVShapePaletteInterface.h"
#include "layers/GVDocumentInterface.h"
#include "layers/GVLayerCanvasServices.h"
#include "ns/Event.h"
#include "ns/NotificationCenter.h"
#include "ns/UserDefaults.h"

namespace {

// The tag handleMultipleClickWithEvent hands to the shape palette; it has to agree with the
// palette's own numbering of its tools.
constexpr int kAnchorSelectTool = 34;

// Names the undo step after a command has done its work. The name doubles as the localization key,
// and a layer without a document is left alone.
void nameStep(GVShapeLayer &layer, const char *name) {
    if (auto document = layer.document()) document->setUndoActionName(KLLocalizedString(name));
}

// Compares the class name rather than casting, so a class derived from GVBezierShape that reports
// another name still counts as convertible, although a dynamic_cast to GVBezierShape succeeds for
// it.
bool isExactlyBezierShape(const GVGraphic &graphic) {
    return graphic.className() == QLatin1String("BezierShape");
}

// The selected bezier shapes, front to back.
std::vector<GVBezierShape *> orderedSelectedBezierShapes(const GVShapeLayer &layer) {
    // The pointers are borrowed from the layer's graphics, so they suit immediate use and must not
    // be kept past a change that removes a graphic. Selected graphics of other kinds are dropped
    // silently, which is why callers test the result for emptiness before naming an undo step.
    std::vector<GVBezierShape *> shapes;
    for (const GVGraphicPtr &graphic : layer.orderedSelectedGraphics())
        if (auto *shape = dynamic_cast<GVBezierShape *>(graphic.get())) shapes.push_back(shape);
    return shapes;
}

// Every run drawn the other way round, in the same order of runs; a closed run stays closed.
KLBezierPathRef reversedPath(const KLBezierPath &path) {
    // The segments are collected first because the enumeration runs forward, while each run has to
    // be read from its end. Of the path's settings, the line width is the one carried over here.
    std::vector<KLBezierSegment> segments;
    path.enumerateSegmentsUsingBlock([&](KLBezierSegment s, uint64_t, bool *) { segments.push_back(s); });
    auto out = KLBezierPath::bezierPath();
    out->setLineWidth(path.lineWidth());
    size_t i = 0;
    while (i < segments.size()) {
        // A run reaches from i up to the next move or the end of the list. For move A, line B,
        // line C, close, end is i + 4 and last is i + 3, which leaves the close out; the result is
        // move C, line B, line A, close.
        size_t end = i + 1;
        while (end < segments.size() && segments[end].type != KLBezierMoveTo)
            ++end;
        const bool closed = segments[end - 1].type == KLBezierClose;
        const size_t last = closed ? end - 1 : end;
        // A run that is nothing but a close has no point to start from and is skipped; without
        // this, segments[last - 1] would read before the run.
        if (last <= i) {
            i = end;
            continue;
        }
        // From the run's last point back along each segment to its move; a close closes it again.
        out->moveToPoint(segments[last - 1].endPoint);
        for (size_t k = last - 1; k > i; --k) {
            const KLBezierSegment &s = segments[k];
            // A segment's end point becomes the start, so the target is the end point of the
            // segment before it. The control points change places too: a curve from A to B with
            // cp1 near A is now drawn from B and has to meet cp2 first.
            if (s.type == KLBezierCurveTo)
                out->curveToPoint(segments[k - 1].endPoint, s.cp2, s.cp1);
            else
                out->lineToPoint(segments[k - 1].endPoint);
        }
        if (closed) out->closePath();
        i = end;
    }
    return out;
}

} // namespace

// Returns null when the path can't be converted or has nothing left after sanitizing, which is why
// the count is taken after sanitize. The palette's placeholder graphic supplies the style if the
// document has a palette and the palette has a placeholder; otherwise the shape keeps its
// defaults. The shape gets the document but is not added to the layer; that is left to the caller.
GVGraphicPtr GVShapeLayer::makeBezierShapeWithPath(const cg::Path &path) const {
    KLBezierPathRef kl = KLBezierPath::KLBezierPathWithPath(path);
    if (!kl) return nullptr;
    kl->sanitize();
    if (kl->elementCount() == 0) return nullptr;
    auto shape = std::make_shared<GVBezierShape>();
    if (GVShapePaletteInterface *palette = GVShapePaletteInterface::forDocument(document().get()))
        if (const auto &placeholder = palette->placeholderGraphic())
            shape->takeValuesFromGraphic(placeholder.get(), true);
    shape->setKLPath(kl);
    shape->setDocument(document());
    return shape;
}

// Gives one shape per glyph outline, in the order the text lists them, and leaves the layer
// untouched. Glyphs without an outline yield no shape, so the result can be shorter than the text,
// or empty.
std::vector<GVGraphicPtr> GVShapeLayer::bezierShapesFromTextArea(const GVGraphicPtr &text) const {
    std::vector<GVGraphicPtr> shapes;
    if (!text) return shapes;
    for (const cg::Path &glyph : text->glyphOutlinePaths()) {
        KLBezierPathRef path = KLBezierPath::KLBezierPathWithPath(glyph);
        if (!path || path->elementCount() == 0) continue;
        path->setLineWidth(0);
        auto shape = std::make_shared<GVBezierShape>();
        shape->setDocument(document());
        shape->setKLPath(path);
        // The general values come first and the text's own fill, stroke, join and cap settings
        // after them, since those must win over whatever was copied from the graphic.
        shape->takeValuesFromGraphic(text.get(), false);
        shape->setDrawsFill(text->textDrawsFill());
        shape->setFillColor(text->textFillColor());
        shape->setDrawsStroke(text->textDrawsStroke());
        shape->setStrokeColor(text->textStrokeColor());
        shape->setStrokeWidth(text->textStroke());
        shape->setLineJoinStyle(text->lineJoinStyle());
        shape->setLineCapStyle(text->lineCapStyle());
        // A text drawn with neither fill nor a stroke still shows as filled shapes.
        if (!text->textDrawsFill() && std::abs(text->textStroke()) <= 1e-6) shape->setDrawsFill(true);
        shapes.push_back(shape);
    }
    return shapes;
}

// Works on a copy of the selection, because the loop deselects, removes and selects graphics as it
// goes. Graphics that are already plain bezier shapes stay as they are and remain selected, and
// the undo step is named only if something was replaced.
void GVShapeLayer::convertSelectedShapeToBezier() {
    const std::vector<GVGraphicPtr> selection = selectedGraphics();
    bool converted = false;
    for (const GVGraphicPtr &graphic : selection) {
        if (isExactlyBezierShape(*graphic)) continue;
        std::vector<GVGraphicPtr> replacements;
        if (graphic->isTextArea())
            replacements = bezierShapesFromTextArea(graphic);
        else if (GVGraphicPtr shape = bezierShapeFromGraphic(graphic))
            replacements.push_back(shape);
        if (replacements.empty()) break;
        // The index is looked up afresh for each graphic, since earlier replacements may have
        // shifted the list: a text turned into five shapes moves what follows it by four.
        const std::ptrdiff_t index = indexOfGraphic(graphic.get());
        if (index < 0) continue;
        // Editing has to end while the graphic is still in the layer, before it is deselected and
        // removed.
        if (editingGraphic_ == graphic) endEditing();
        deselectGraphic(graphic.get());
        removeGraphicAtIndex(size_t(index));
        for (const GVGraphicPtr &replacement : replacements) {
            insertGraphic(replacement, size_t(index));
            selectGraphic(replacement);
        }
        converted = true;
    }
    if (converted) nameStep(*this, "Convert to Bezier");
}

// Converts a single graphic: the first selected one that is unlocked and not already text on a
// path (type 42). Whatever can fail, from the outline to the text maker, is tried before the layer
// is changed, so an early return leaves the selection and the graphics as they were. On success
// the new text takes the graphic's place and goes straight into editing.
void GVShapeLayer::convertSelectedShapeToBezierText() {
    const std::vector<GVGraphicPtr> selection = selectedGraphics();
    const auto it = std::find_if(selection.begin(), selection.end(), [](const GVGraphicPtr &g) {
        return g->graphicType() != 42 && !g->isLocked();
    });
    if (it == selection.end()) return;
    const GVGraphicPtr graphic = *it;
    const auto shape = std::dynamic_pointer_cast<GVBezierShape>(bezierShapeFromGraphic(graphic));
    const KLBezierPathRef outline = shape ? shape->klPath() : nullptr;
    if (!outline || outline->elementCount() == 0 || !pathTextMaker()) return;
    // The text starts where the outline does.
    QPointF points[3];
    outline->elementAtIndex(0, points);
    const GVGraphicPtr text = pathTextMaker()(shape, points[0]);
    if (!text) return;
    if (editingGraphic_ == graphic) endEditing();
    if (ns::UndoManager *undo = undoManager()) undo->setActionIsDiscardable(false);
    clearSelection();
    replaceGraphic(graphic, text);
    nameStep(*this, "Convert to Path Text");
    startEditingGraphic(text, ns::Event());
}

// Returns true if the caller may go on with the transform, false if the user cancelled. An empty
// list passes without a question. The list serves only for the test; the conversion itself runs on
// the layer's selection, so the two should match, and afterwards the caller must read the
// selection again because its list may still hold replaced graphics.
bool GVShapeLayer::askToConvertGraphicsToBezierPaths(const std::vector<GVGraphicPtr> &graphics) {
    const bool allPaths = std::all_of(graphics.begin(), graphics.end(), [](const GVGraphicPtr &g) {
        return dynamic_cast<const GVBezierShape *>(g.get()) || g->className() == QLatin1String("BezierText");
    });
    if (allPaths) return true;
    ns::UserDefaults &defaults = ns::UserDefaults::standardUserDefaults();
    const QString key = QStringLiteral("alwaysConvertShapesToBezierWhenTransforming");
    if (!defaults.boolForKey(key)) {
        KLAlert alert;
        alert.setMessageText(KLLocalizedString("Convert Selected Shapes to Bézier"));
        alert.setInformativeText(KLLocalizedString(
            "In order to transform multiple shapes, they need to be converted to Bézier shapes."));
        alert.addButtonWithTitle(KLLocalizedString("Convert"));
        alert.addButtonWithTitle(KLLocalizedString("Cancel"));
        alert.addButtonWithTitle(KLLocalizedString("Always Convert"));
        const int answer = alert.runModal();
        // Both the first and the third button convert, but only the third stores the preference
        // that skips the question in later calls.
        if (answer != KLAlert::FirstButtonReturn && answer != KLAlert::ThirdButtonReturn) return false;
        if (answer == KLAlert::ThirdButtonReturn) defaults.setBool(true, key);
    }
    convertSelectedShapeToBezier();
    return true;
}

// ---- The in-place path commands ------------------------------------------------------------------------

void GVShapeLayer::reversePathsForSelectedShapes() {
    // A true result means the user declined to unlock, so the command stops before touching
    // anything. The other path commands below open with the same check.
    if (checkIfLockedAndStopIfUnlockDeclined()) return;
    const auto shapes = orderedSelectedBezierShapes(*this);
    for (GVBezierShape *shape : shapes) {
        const KLBezierPathRef path = shape->klPath();
        if (!path) continue;
        // The reversed path is a new object set on the shape, so the path being read is not
        // altered while it is walked.
        shape->setKLPath(reversedPath(*path));
    }
    if (!shapes.empty()) nameStep(*this, "Reverse Path");
}

void GVShapeLayer::simplifyPathsForSelectedShapes() {
    if (checkIfLockedAndStopIfUnlockDeclined()) return;
    const auto shapes = orderedSelectedBezierShapes(*this);
    for (GVBezierShape *shape : shapes)
        shape->simplify();
    if (!shapes.empty()) nameStep(*this, "Simplify Path");
}

void GVShapeLayer::smoothPathsForSelectedShapes() {
    if (checkIfLockedAndStopIfUnlockDeclined()) return;
    const auto shapes = orderedSelectedBezierShapes(*this);
    for (GVBezierShape *shape : shapes)
        shape->smooth();
    if (!shapes.empty()) nameStep(*this, "Smooth Path");
}

// Replaces each stroked graphic by a filled shape of its stroke's outline. The selection is
// cleared first and rebuilt in the loop: an outlined graphic is represented by its new shape,
// while one with no visible stroke or no usable outline is selected again unchanged.
void GVShapeLayer::outlinePathsForSelectedShapes() {
    if (checkIfLockedAndStopIfUnlockDeclined()) return;
    const std::vector<GVGraphicPtr> selection = selectedGraphics();
    clearSelection();
    bool outlined = false;
    for (const GVGraphicPtr &graphic : selection) {
        GVGraphicPtr shape =
            graphic->drawsStroke() && graphic->strokeWidth() > 0 ? bezierShapeFromGraphic(graphic) : nullptr;
        // bezierShapeFromGraphic may hand back the graphic itself. Working on a copy keeps the
        // original intact, both when no outline results and after it has been taken out of the
        // layer.
        if (shape == graphic) shape = graphic->copy();
        auto *bezier = dynamic_cast<GVBezierShape *>(shape.get());
        const std::optional<cg::Path> drawn = bezier ? bezier->bezierPath() : std::nullopt;
        const KLBezierPathRef outline =
            drawn ? KLBezierPath::KLBezierPathWithPath(bezierPathByStrokingPath(*drawn)) : nullptr;
        const std::ptrdiff_t index = indexOfGraphic(graphic.get());
        if (!outline || outline->elementCount() == 0 || index < 0) {
            selectGraphic(graphic);
            continue;
        }
        // The colours are read before the shape is restyled and then swapped: a blue shape with a
        // red stroke becomes a red filled outline, with blue kept as the colour of a stroke that
        // is not drawn.
        const cg::Color fill = graphic->fillColor(), stroke = graphic->strokeColor();
        bezier->setKLPath(outline);
        bezier->setStrokeWidth(0);
        bezier->setDrawsFill(true);
        bezier->setDrawsStroke(false);
        bezier->setFillColor(stroke);
        bezier->setStrokeColor(fill);
        removeGraphicAtIndex(size_t(index));
        insertGraphic(shape, size_t(index));
        selectGraphic(shape);
        outlined = true;
    }
    if (outlined) nameStep(*this, "Outline Path");
}

void GVShapeLayer::closePathAction() {
    if (checkIfLockedAndStopIfUnlockDeclined()) return;
    bool closed = false;
    for (GVBezierShape *shape : orderedSelectedBezierShapes(*this)) {
        const KLBezierPathRef path = shape->committedPath();
        // The element count is tested before lastSegment, so an empty path is never asked for its
        // last segment. Shapes whose path already ends in a close are passed over, and if that
        // holds for the whole selection no undo step is named.
        if (!path || path->elementCount() == 0 || path->lastSegment().type == KLBezierClose) continue;
        shape->closePath();
        closed = true;
    }
    if (closed) nameStep(*this, "Close Path");
}

void GVShapeLayer::openPathAction() {
    if (checkIfLockedAndStopIfUnlockDeclined()) return;
    const auto shapes = orderedSelectedBezierShapes(*this);
    for (GVBezierShape *shape : shapes)
        shape->openPath();
    if (!shapes.empty()) nameStep(*this, "Open Path");
}

// ---- The second click ----------------------------------------------------------------------------------

bool GVShapeLayer::handleMultipleClickWithEvent(const ns::Event &event, GVLayerCanvasServices &canvas) {
    if (event.clickCount() < 2) return false;
    GVGraphicPtr hit = graphicUnderPoint(canvas.canvasPointForEvent(event), true);
    if (!hit) return false;
    static const QStringList converted = {QStringLiteral("Rectangle"), QStringLiteral("Circle"),
                                          QStringLiteral("StarShape"), QStringLiteral("ArrowShape")};
    // These classes are matched by exact name and turned into bezier shapes first. A hit outside
    // the selection becomes the selection, because the conversion acts on the selection and not on
    // the hit.
    if (converted.contains(hit->className())) {
        if (!isGraphicSelected(*hit)) {
            clearSelection();
            selectGraphic(hit);
        }
        convertSelectedShapeToBezier();
        // The clicked graphic has been replaced by now, so the hit is taken again from the
        // selection.
        hit = selectedGraphic();
    }
    if (!hit || !hit->isEditable()) return false;
    clearSelection();
    selectGraphic(hit);
    // A bezier shape is edited through the palette's anchor tool, while other editable graphics,
    // such as text, start editing in place with the click's event. Without a palette the tool
    // stays as it is, but the click still counts as handled.
    if (dynamic_cast<GVBezierShape *>(hit.get())) {
        if (GVShapePaletteInterface *palette = GVShapePaletteInterface::forDocument(document().get()))
            palette->setSelectedToolTag(kAnchorSelectTool);
    } else {
        startEditingGraphic(hit, event);
    }
    ns::NotificationCenter::defaultCenter().postNotificationName(GVLayerChangeNotification,
                                                                 static_cast<const GVLayer *>(this));
    return true;
}

// Bezier shapes are changed in place and keep their selection. Other graphics are replaced at the
// same index by a bezier version, which then gets its anchors; a graphic that has no bezier
// version stays as it is.
void GVShapeLayer::addAnchorsAction() {
    if (checkIfLockedAndStopIfUnlockDeclined()) return;
    const std::vector<GVGraphicPtr> selection = selectedGraphics();
    if (selection.empty()) return;
    std::vector<GVGraphicPtr> replacements;
    bool changed = false;
    for (const GVGraphicPtr &graphic : selection) {
        if (auto shape = std::dynamic_pointer_cast<GVBezierShape>(graphic)) {
            shape->addAnchors();
            changed = true;
            continue;
        }
        // A text on a path would lose its text to a plain shape.
        if (graphic->graphicType() == 42) continue;
        const std::ptrdiff_t index = indexOfGraphic(graphic.get());
        auto bezier = std::dynamic_pointer_cast<GVBezierShape>(bezierShapeFromGraphic(graphic));
        if (index < 0 || !bezier) continue;
        removeGraphicAtIndex(size_t(index));
        insertGraphic(bezier, size_t(index));
        bezier->addAnchors();
        replacements.push_back(bezier);
        changed = true;
    }
    // The new shapes join the selection after the loop, next to the bezier shapes that never left
    // it, so a mixed selection stays selected as a whole.
    appendGraphicsToSelection(replacements);
    if (changed) nameStep(*this, "Add Anchors");
}
