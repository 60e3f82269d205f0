// Combining the selected graphics by their outlines: union, intersection, difference, division and
// exclusion. The results are new bezier shapes inserted in front of the front-most selected graphic,
// styled like one of the sources, and selected; the sources are deleted unless Alt is held when the
// command starts. Every failure leaves the layer as it was and says why (canvas message or log).

#include "bezier/KLBezierPath.h"
#include "bezier/KLBezierSegment.h"
#include "foundation/GVLog.h"
#include "foundation/KLEventAdditions.h"
#include "foundation/KLLocalizedString.h"
#include "graphics/GVArrowShape.h"
#include "graphics/GVBezierShape.h"
#include "graphics/GVShapeLayer.h"
#include "layers/GVDocumentInterface.h"
#include "layers/GVDrawingContext.h"
#include "layers/GVLayerCanvasServices.h"

#include <cmath>

namespace {

const char *noIntersectionMessage = "Sorry, but there is no intersection between the selected shapes.";
const char *engineFailureMessage = "The shapes could not be combined.";

bool usable(const GVGraphic &g) {
    const QRectF b = g.bounds();
    return std::abs(b.width()) > 1e-6 && std::abs(b.height()) > 1e-6;
}

bool isBezierShape(const GVGraphic &g) {
    return dynamic_cast<const GVBezierShape *>(&g) != nullptr;
}

// One maker shared by all layers, created empty on first use. Until setTextOutlineMaker() fills
// it, outlineForCombining() falls back to the text's own path.
GVShapeLayer::TextOutlineMaker &textOutlineMaker() {
    static GVShapeLayer::TextOutlineMaker maker;
    return maker;
}

} // namespace

void GVShapeLayer::setTextOutlineMaker(TextOutlineMaker maker) {
    textOutlineMaker() = std::move(maker);
}

// May answer none, or a path the graphic itself still holds, so callers test the result and copy
// it before changing it.
KLBezierPathRef GVShapeLayer::outlineForCombining(const GVGraphic &graphic) {
    // A text's own path is its box; what it shows, and what it is combined by, are its glyphs.
    if (graphic.isTextArea() && textOutlineMaker()) return textOutlineMaker()(graphic);
    return graphic.klBezierPath();
}

// Compares bounding boxes, and only against the front-most graphic, so true does not promise a
// common area. Circles 10 wide with their boxes at (0, 0) and (9, 9) have overlapping boxes, yet
// their centres are about 12.7 apart and they do not touch. This is why the intersection also
// checks its result.
bool GVShapeLayer::selectedShapesOverlap() const {
    const std::vector<GVGraphicPtr> ordered = orderedSelectedGraphics();
    if (ordered.size() < 2) return false;
    const QRectF front = ordered.front()->bounds();
    for (size_t i = 1; i < ordered.size(); ++i)
        if (usable(*ordered[i]) && ordered[i]->bounds().intersects(front)) return true;
    return false;
}

// Hands back the very same object for a graphic that is already a bezier shape, so callers compare
// pointers to see whether a conversion took place. No graphic or an empty outline gives none.
GVGraphicPtr GVShapeLayer::bezierShapeFromGraphic(const GVGraphicPtr &graphic) const {
    if (!graphic) return nullptr;
    if (isBezierShape(*graphic)) return graphic;
    // While converting, a bendable arrow answers its outline with the heads, not its centre line.
    GVDrawingContext::push()->setIsConvertingShapeToBeizer(true);
    KLBezierPathRef path = outlineForCombining(*graphic);
    GVDrawingContext::pop();
    if (!path || path->elementCount() == 0) return nullptr;
    // The copy is closed and handed to the new shape, so the source's own path is not altered.
    path = path->copy();
    if (graphic->className() == QLatin1String("Circle")) path->closePath();
    auto shape = std::make_shared<GVBezierShape>();
    shape->setDocument(graphic->document());
    shape->setKLPath(path);
    shape->takeValuesFromGraphic(graphic.get(), false);
    if (graphic->isTextArea()) {
        // These settings come after takeValuesFromGraphic(), which would otherwise override them.
        // A text stroke of 2 gives a width of 2 with the stroke on. A text stroke of 0 on a text
        // without fill turns the fill on, since the shape would otherwise show nothing.
        shape->setStrokeWidth(graphic->textStroke());
        if (graphic->textStroke() > 0.1) shape->setDrawsStroke(true);
        if (!graphic->drawsFill() && std::abs(graphic->textStroke()) <= 1e-6) shape->setDrawsFill(true);
    }
    if (const auto *arrow = dynamic_cast<const GVArrowShape *>(graphic.get());
        arrow && arrow->arrowShapeStyle() == 1) {
        // The bendable arrow's outline is what its stroke drew: filled in the stroke's colour.
        shape->setDrawsStroke(false);
        shape->setDrawsFill(true);
        shape->setFillColor(arrow->strokeColor());
    }
    return shape;
}

namespace {

// The result shape: the style of `source`, rounded corners off, the cleaned path.
GVGraphicPtr resultShape(GVShapeLayer &layer, const GVGraphicPtr &source, const KLBezierPathRef &path) {
    auto shape = std::make_shared<GVBezierShape>();
    shape->setDocument(layer.document());
    shape->takeValuesFromGraphic(source.get(), false);
    shape->setHasCornerRadius(false);
    // Both cleanups change the path that was passed in, so callers must give a path of their own
    // and not one still held by a source graphic.
    path->cleanupStraightSegments();
    path->fixObviouslyClosedSegmentRuns();
    shape->setKLPath(path);
    return shape;
}

QRectF canvasBoundsOf(const GVShapeLayer &layer) {
    const auto document = layer.document();
    return document ? document->canvasBounds() : QRectF();
}

void showMessage(GVShapeLayer &layer, const char *text) {
    if (GVLayerCanvasServices *canvas = layer.canvasServices())
        canvas->showNotificationWithString(KLLocalizedString(text), 2);
}

void nameStep(GVShapeLayer &layer, const char *name) {
    if (auto document = layer.document()) document->setUndoActionName(KLLocalizedString(name));
}

// An engine failure (not an empty result): logged, and told on the canvas. Answers whether there was one.
bool reportedEngineFailure(GVShapeLayer &layer, const ns::Error &error) {
    // A null error with an empty result is an ordinary outcome, which each command words for
    // itself; only a set error is reported here.
    if (error.isNull()) return false;
    GVLog(QStringLiteral("The shapes could not be combined: %1").arg(error.localizedDescription()));
    showMessage(layer, engineFailureMessage);
    return true;
}

// Inserts the results in front of the front-most selected graphic (each at that graphic's index as
// it then stands, so they keep their order), then deletes the sources or, with Alt, only lets them
// go from the selection, and selects the results.
void placeResults(GVShapeLayer &layer, const std::vector<GVGraphicPtr> &results, bool keepSources) {
    // Taken before the first insertion and before the selection is cleared, because afterwards the
    // selection no longer tells which graphics were the sources.
    const std::vector<GVGraphicPtr> sources = layer.orderedSelectedGraphics();
    const GVGraphicPtr front = sources.empty() ? nullptr : sources.front();
    for (const GVGraphicPtr &shape : results) {
        // Looked up again for each result, since every insertion pushes the front graphic back.
        // With it at index 3, the first result goes in at 3 and the graphic moves to 4; the second
        // goes in at 4, so the results stand at 3 and 4 in their given order. Without a front
        // graphic they start from index 0.
        const std::ptrdiff_t index = front ? layer.indexOfGraphic(front.get()) : 0;
        layer.insertGraphic(shape, size_t(std::max<std::ptrdiff_t>(0, index)));
    }
    if (keepSources) {
        layer.clearSelectionLight();
    } else {
        layer.clearSelectionLight();
        for (const GVGraphicPtr &g : sources)
            layer.removeGraphic(g);
    }
    // From here on the selection is exactly the results, which
    // breakupClosedPathsInSelectedBezierShapes() relies on after a difference.
    layer.appendGraphicsToSelection(results);
}

std::vector<GVGraphicPtr> usableInSelectionOrder(const GVShapeLayer &layer) {
    std::vector<GVGraphicPtr> graphics;
    for (const GVGraphicPtr &g : layer.selectedGraphics())
        if (usable(*g)) graphics.push_back(g);
    return graphics;
}

// The operation on the path of the first usable graphic (selection order) with the others' paths;
// none when fewer than two usable graphics have a path.
using Combination = KLBezierPathRef (KLBezierPath::*)(const QList<KLBezierPathRef> &, const QRectF &,
                                                      ns::Error *);
KLBezierPathRef combineUsable(const GVShapeLayer &layer, Combination operation, ns::Error *error) {
    QList<KLBezierPathRef> paths;
    for (const GVGraphicPtr &g : usableInSelectionOrder(layer)) {
        KLBezierPathRef path = GVShapeLayer::outlineForCombining(*g);
        // One usable graphic without an outline stops the whole combination; the others are not
        // combined without it. The error stays null, so the caller sees an empty result and not an
        // engine failure.
        if (!path || path->elementCount() == 0) return nullptr;
        paths.append(path);
    }
    if (paths.size() < 2) return nullptr;
    // Takes the receiver out of the list, so it is not combined with itself: three paths become
    // one receiver and two operands.
    const KLBezierPathRef receiver = paths.takeFirst();
    return ((*receiver).*operation)(paths, canvasBoundsOf(layer), error);
}

} // namespace

void GVShapeLayer::unionSelectedShapesAction() {
    if (checkIfLockedAndStopIfUnlockDeclined()) return;
    // Read before the work starts, so letting go of Alt while the paths are being combined does
    // not change what happens to the sources.
    const bool keep = KLEventAdditions::optionKeyDown();
    if (!selectedShapesOverlap()) {
        showMessage(*this, noIntersectionMessage);
        return;
    }
    ns::Error error;
    const KLBezierPathRef result = combineUsable(*this, &KLBezierPath::unionWithPaths, &error);
    // Comes before the test for an empty result, so that a failure is reported as one and not
    // logged as a union that found nothing.
    if (reportedEngineFailure(*this, error)) return;
    if (!result) {
        GVLog(QStringLiteral("Could not unite the paths"));
        return;
    }
    // A usable union has at least two elements and a segment at both its first and last index.
    // Anything else is refused before the sources are touched.
    if (result->elementCount() < 2 || !result->fsegmentAtIndex(0) ||
        !result->fsegmentAtIndex(int64_t(result->elementCount()) - 1)) {
        GVLog(QStringLiteral("Could not unite the paths because the result was malformed: %1")
                  .arg(QString::number(result->elementCount())));
        return;
    }
    // Fetched before placeResults() changes the selection. The overlap test above has already
    // shown that at least two graphics are selected, so front() has an element.
    const GVGraphicPtr front = orderedSelectedGraphics().front();
    placeResults(*this, {resultShape(*this, front, result)}, keep);
    nameStep(*this, "Shape Union");
}

void GVShapeLayer::intersectSelectedShapesAction() {
    if (checkIfLockedAndStopIfUnlockDeclined()) return;
    const bool keep = KLEventAdditions::optionKeyDown();
    if (!selectedShapesOverlap()) {
        showMessage(*this, noIntersectionMessage);
        return;
    }
    ns::Error error;
    const KLBezierPathRef result = combineUsable(*this, &KLBezierPath::intersectWithPaths, &error);
    if (reportedEngineFailure(*this, error)) return;
    // Reached when the boxes overlap but the outlines share nothing, so the user gets the same
    // message as when the boxes are apart.
    if (!result || result->elementCount() <= 1) {
        showMessage(*this, noIntersectionMessage);
        GVLog(QStringLiteral("intersectSelectedShapesAction: empty intersection."));
        return;
    }
    const GVGraphicPtr front = orderedSelectedGraphics().front();
    placeResults(*this, {resultShape(*this, front, result)}, keep);
    nameStep(*this, "Shape Intersect");
}

void GVShapeLayer::differenceSelectedShapesAction() {
    if (checkIfLockedAndStopIfUnlockDeclined()) return;
    const bool keep = KLEventAdditions::optionKeyDown();
    const bool frontFirst = KLEventAdditions::shiftKeyDown();
    std::vector<GVGraphicPtr> ordered = orderedSelectedGraphics();
    if (ordered.size() < 2) return;
    // Taken before the list is turned round, so the result has the back-most graphic's style with
    // or without Shift.
    const GVGraphicPtr back = ordered.back();
    // With A in front, then B, then C at the back, the plain command computes C minus B minus A.
    // With Shift the list stays front first and gives A minus B minus C.
    if (!frontFirst) std::reverse(ordered.begin(), ordered.end());
    KLBezierPathRef accumulator;
    for (const GVGraphicPtr &g : ordered) {
        if (!usable(*g)) continue;
        KLBezierPathRef path = outlineForCombining(*g);
        if (!path) continue;
        if (!accumulator) {
            // A copy, because resultShape() cleans its path in place. If just one graphic is
            // usable, this path goes there with nothing subtracted, and the source's own path
            // would be changed.
            accumulator = path->copy();
            continue;
        }
        ns::Error error;
        accumulator = accumulator->subtractWith(*path, canvasBoundsOf(*this), &error);
        if (reportedEngineFailure(*this, error)) return;
        // Nothing is left to subtract from. Without this stop the next graphic would be taken for
        // the first one and start a new result.
        if (!accumulator) break;
    }
    if (!accumulator || accumulator->elementCount() == 0) {
        beep();
        GVLog(QStringLiteral("Error in differenceSelectedShapesAction - empty path!"));
        return;
    }
    placeResults(*this, {resultShape(*this, back, accumulator)}, keep);
    // Works on the selection, which now holds only the result; sources kept with Alt are no longer
    // selected and so stay whole.
    breakupClosedPathsInSelectedBezierShapes();
    nameStep(*this, "Shape Difference");
}

void GVShapeLayer::divideSelectedShapesAction() {
    if (checkIfLockedAndStopIfUnlockDeclined()) return;
    const bool keep = KLEventAdditions::optionKeyDown();
    const std::vector<GVGraphicPtr> ordered = orderedSelectedGraphics();
    if (ordered.size() != 2) return;
    KLBezierPathRef first = outlineForCombining(*ordered[0]), second = outlineForCombining(*ordered[1]);
    if (!first || !second) {
        GVLog(QStringLiteral("Unable to divide the selected shapes"));
        return;
    }
    // Open paths are closed for dividing; the sources keep their own.
    first = first->copy();
    second = second->copy();
    for (const KLBezierPathRef &path : {first, second})
        if (path->elementCount() > 0 && !path->runForSegmentAtIndexIsClosed(0)) path->closePath();
    ns::Error error;
    const QList<KLBezierPathRef> fragments = first->paperDivideWith(*second, canvasBoundsOf(*this), &error);
    if (reportedEngineFailure(*this, error)) return;
    if (fragments.isEmpty()) {
        GVLog(QStringLiteral("Unable to divide the selected shapes"));
        return;
    }
    // Every contiguous part becomes a shape of its own: three fragments, one of them with two
    // parts, give four shapes. The exclusion differs here, keeping each fragment as one shape
    // whatever its parts.
    std::vector<GVGraphicPtr> results;
    for (const KLBezierPathRef &fragment : fragments)
        for (const KLBezierPathRef &part : fragment->contiguousPaths())
            results.push_back(resultShape(*this, ordered.front(), part));
    placeResults(*this, results, keep);
    nameStep(*this, "Shape Divide");
}

void GVShapeLayer::xorSelectedShapesAction() {
    if (checkIfLockedAndStopIfUnlockDeclined()) return;
    const bool keep = KLEventAdditions::optionKeyDown();
    const std::vector<GVGraphicPtr> ordered = orderedSelectedGraphics();
    if (ordered.size() != 2) return;
    // Used without copying or closing, unlike in the division. A missing outline leads to an empty
    // list with no error, so it ends in the log line below and not in a canvas message.
    const KLBezierPathRef first = outlineForCombining(*ordered[0]), second = outlineForCombining(*ordered[1]);
    ns::Error error;
    const QList<KLBezierPathRef> fragments =
        first && second ? first->paperExcludeWith(*second, canvasBoundsOf(*this), &error)
                        : QList<KLBezierPathRef>{};
    if (reportedEngineFailure(*this, error)) return;
    if (fragments.isEmpty()) {
        GVLog(QStringLiteral("Unable to xor selected shapes"));
        return;
    }
    std::vector<GVGraphicPtr> results;
    for (const KLBezierPathRef &fragment : fragments)
        results.push_back(resultShape(*this, ordered.front(), fragment));
    placeResults(*this, results, keep);
    nameStep(*this, "Shape Exclusion");
}

void GVShapeLayer::breakupClosedPathsInSelectedBezierShapes() {
    for (const GVGraphicPtr &g : orderedSelectedGraphics()) {
        auto *shape = dynamic_cast<GVBezierShape *>(g.get());
        if (!shape || !shape->klPath()) continue;
        const QList<KLBezierPathRef> parts = shape->klPath()->contiguousPaths();
        const std::ptrdiff_t index = indexOfGraphic(g.get());
        // Only a graphic outside the layer or a path without parts is skipped. A path with a
        // single part is still replaced, by one new shape at the same index.
        if (index < 0 || parts.isEmpty()) continue;
        std::vector<GVGraphicPtr> fragments;
        for (const KLBezierPathRef &part : parts) {
            auto fragment = std::make_shared<GVBezierShape>();
            fragment->setDocument(document());
            fragment->takeValuesFromGraphic(shape, false);
            fragment->setKLPath(part);
            fragments.push_back(fragment);
        }
        // Deselected while it is still in the layer, then removed by the index read above. The
        // fragments are inserted at the place this frees and selected in its stead.
        deselectGraphic(g.get());
        removeGraphicAtIndex(size_t(index));
        for (const GVGraphicPtr &fragment : fragments) {
            insertGraphic(fragment, size_t(index));
            selectGraphic(fragment);
        }
    }
}
