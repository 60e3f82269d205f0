// Text on a path on the canvas: made from a shape by the path-text tool, moved along its path by the
// start-offset handle (one undoable drag), shown with its path, its handle and the red path while the
// text does not fit, and edited in place with a caret and a selection that follow the path. Main
// thread.

#include "text/GVBezierText.h"

#include "foundation/GVRotation.h"
#include "foundation/KLLocalizedString.h"
#include "layers/GVDocumentInterface.h"
#include "layers/GVLayerCanvasServices.h"
#include "ns/Cursor.h"
#include "ns/Event.h"
#include "text/GVTextView.h"

#include <QPainterPathStroker>
#include <cmath>

namespace {

constexpr int kZoomTool = 11;

constexpr quint64 kDragOrUp =
    ns::Event::maskForType(ns::Event::LeftMouseDragged) | ns::Event::maskForType(ns::Event::LeftMouseUp);

void refreshOnCanvas(const GVBezierText &text, GVLayerCanvasServices &canvas) {
    const double zoom = text.layer() ? std::max(text.layer()->canvasZoom(), 1e-6) : 1.0;
    const double margin = 12 * canvas.retinaScale() / zoom + std::max(0.0, text.maxGlyphHeight());
    canvas.setSurfaceNeedsDisplayInCanvasRect(
        text.drawingBounds().adjusted(-margin, -margin, margin, margin));
}

cg::Path scaled(const cg::Path &path, double zoom) {
    return cg::Path::fromQPainterPath(QTransform::fromScale(zoom, zoom).map(path.toQPainterPath()));
}

} // namespace

// ---- Moving along with the path ----

void GVBezierText::moveBy(QPointF offset, bool shouldIgnoreSnapPref) {
    if (const auto shape = pathShape()) shape->moveBy(offset, shouldIgnoreSnapPref);
    clearCaches();
}

void GVBezierText::rotateToAngle(double angle) {
    if (const auto shape = pathShape()) shape->rotateToAngle(angle);
    clearCaches();
}

void GVBezierText::rotateAroundPoint(QPointF point, double angle) {
    if (const auto shape = pathShape()) shape->rotateAroundPoint(point, angle);
    clearCaches();
}

void GVBezierText::applyTransform(const QTransform &transform, const QVariantMap &info) {
    GVTextArea::applyTransform(transform, info);
    if (const auto shape = pathShape()) shape->applyTransform(transform, info);
    clearCaches();
}

// ---- Made by the path-text tool ----

std::shared_ptr<GVBezierText> GVBezierText::bezierTextAlongShape(const GVGraphicPtr &bezierShape,
                                                                 QPointF click) {
    const auto source = std::dynamic_pointer_cast<GVBezierShape>(bezierShape);
    if (!source || !source->klPath()) return nullptr;
    auto path = std::dynamic_pointer_cast<GVBezierShape>(source->copy());
    if (!path) return nullptr;
    auto text = std::make_shared<GVBezierText>();
    text->setDocument(source->document());
    text->setBounds(source->bounds());
    text->setPathShape(path);
    QPointF onPath;
    const double offset = path->klPath()->distanceOnPathClosestToPoint(click, 1.0, &onPath);
    text->startOffset_ = std::isfinite(offset) && offset > 0 ? offset : 0;
    text->setNeedsToSetParagraphStyleProperties(true);
    return text;
}

// ---- The start-offset handle ----

QPointF GVBezierText::offsetHandleLocation(double *angle) const {
    double a = 0;
    QPointF p;
    if (const auto shape = pathShape())
        if (const KLBezierPathRef path = shape->klPath())
            p = path->locationAlongPathAtDistance(startOffset(), 1.0, &a);
    if (angle) *angle = a;
    const double lift = std::ceil(std::max(0.0, maxGlyphHeight()) * 0.5);
    return GVRotatePointAroundCenterPointWithAngle(p + QPointF(0, lift), p, a);
}

void GVBezierText::beginMovingOffsetLocation(GVLayerCanvasServices &canvas) {
    const auto shape = pathShape();
    const KLBezierPathRef path = shape ? shape->klPath() : nullptr;
    if (!path) return;
    storeEditingState();
    beginChangeTransaction();
    for (;;) {
        QPointF point;
        std::optional<ns::Event> next = canvas.nextTrackingEventMatchingMask(kDragOrUp, &point, 0);
        if (!next || next->type() == ns::Event::LeftMouseUp) break;
        QPointF onPath;
        const double distance = path->distanceOnPathClosestToPoint(point, 1.0, &onPath);
        refreshOnCanvas(*this, canvas);
        didChange();
        setStartOffset(std::isfinite(distance) ? distance : 0);
        clearCaches();
        didChange();
        refreshOnCanvas(*this, canvas);
    }
    commitChangeTransaction();
    if (auto doc = document()) doc->setUndoActionName(KLLocalizedString("Start Offset Change"));
    refreshOnCanvas(*this, canvas);
    restoreEditingState();
}

std::vector<GVGraphicHandleRegion> GVBezierText::handleRegions(const GVLayerCanvasServices &canvas) {
    std::vector<GVGraphicHandleRegion> regions;
    if (canvas.selectedToolTag() == kZoomTool || inChangeTransaction() || !pathShape()) return regions;
    ensureBezierPathCacheExists(); // the handle stands off the path by half the tallest glyph
    const double zoom = layer() ? std::max(layer()->canvasZoom(), 1e-6) : 1.0;
    const double half = 7 * canvas.retinaScale() / zoom;
    const QPointF at = offsetHandleLocation();
    static const ns::CursorPtr leftRight = std::make_shared<ns::Cursor>(QCursor(Qt::SizeHorCursor));
    std::weak_ptr<GVGraphic> weak = weak_from_this();
    regions.push_back({QRectF(at.x() - half, at.y() - half, 2 * half, 2 * half), leftRight,
                       [weak](QPointF, quint64, GVLayerCanvasServices &services) {
                           if (auto self = std::dynamic_pointer_cast<GVBezierText>(weak.lock()))
                               self->beginMovingOffsetLocation(services);
                       }});
    return regions;
}

void GVBezierText::drawSurfaceInCanvas(cg::Context &context, bool drawRect, bool, const cg::Color &) {
    const auto shape = pathShape();
    const auto line = shape ? shape->bezierPath() : std::nullopt;
    if (!line) return;
    const double zoom = layer() ? layer()->canvasZoom() : 1.0;
    const double rs = canvas() ? canvas()->retinaScale() : 1.0;
    const double alpha = handleAnimationValue();
    context.saveGState();
    // The path, red and wide while the text does not fit on it.
    if (clipped()) {
        context.setStrokeColor(cg::Color::rgb(1, 0, 0));
        context.setLineWidth(3);
        context.strokePath(scaled(*line, zoom).toQPainterPath());
    }
    // The path's own decoration on this text's layer: its outline (unless the red one stands for it)
    // and anchors (the selected ones with their handles), and where the pen would add an anchor while
    // Shift is held over it.
    shape->drawSurfaceForLayer(context, layer(), drawRect && !clipped(), drawRect);
    // The start-offset handle: a tick across the path and a disc at the text's start.
    ensureBezierPathCacheExists();
    double angle = 0;
    const QPointF q = offsetHandleLocation(&angle);
    const double k = std::max(0.0, maxGlyphHeight()) * 0.25;
    const QPointF a = GVRotatePointAroundCenterPointWithAngle(q + QPointF(0, k), q, angle) * zoom;
    const QPointF b = GVRotatePointAroundCenterPointWithAngle(q + QPointF(0, -1 - k), q, angle) * zoom;
    QPainterPath tick;
    tick.moveTo(a);
    tick.lineTo(b);
    context.setStrokeColor(cg::Color::rgb(0, 0, 0).withAlpha(alpha));
    context.setLineWidth(rs);
    context.strokePath(tick);
    const QPointF m = q * zoom;
    const double r = 4 * rs;
    context.setFillColor(cg::Color::rgb(0, 0, 0).withAlpha(alpha));
    context.fillEllipseInRect(QRectF(m.x() - r, m.y() - r, 2 * r, 2 * r));
    cg::Path ring = cg::Path::bezierPathWithOvalInRect(QRectF(m.x() - r, m.y() - r, 2 * r, 2 * r));
    ring.setLineWidth(rs);
    context.setStrokeColor(cg::Color::rgb(1, 1, 1).withAlpha(alpha));
    ring.stroke(context);
    context.restoreGState();
}

// ---- Editing ----

bool GVBezierText::beginEditingWithEvent(const ns::Event &event, GVLayerCanvasServices *canvas) {
    const bool began = GVTextArea::beginEditingWithEvent(event, canvas);
    // The path and the start-offset handle show while the text is typed.
    if (canvas) refreshOnCanvas(*this, *canvas);
    return began;
}

bool GVBezierText::mouseDown(const ns::Event &event, GVLayerCanvasServices &canvas) {
    return curveMouseDown(event, canvas);
}

void GVBezierText::scaleEditor(GVLayerCanvasServices *canvas) {
    GVTextArea::scaleEditor(canvas);
    fitEditorLineToThePath();
}

void GVBezierText::fitEditorLineToThePath() {
    GVTextView *view = editor();
    if (!view) return;
    // The line drawing lays out: from the start offset to the path's end, or unlimited when the text
    // wraps round a closed path; so that a centred or right-aligned text has its caret and selection
    // where its glyphs are.
    const double width = canWrapTextOnPath() ? 3.4028234663852886e38 : pathLength() - startOffset();
    view->textContainer().setSize(QSizeF(std::max(1.0, width), 10000000));
    view->textContainer().setLineFragmentPadding(0);
}

void GVBezierText::textDidChange() {
    // The first character typed may let the text wrap round a closed path.
    fitEditorLineToThePath();
    // Measured after every change, so the red path goes as soon as the text fits again.
    glyphPlacements();
    setClipped(textDoesNotFit());
    curveTextDidChange();
}

std::optional<cg::Path> GVBezierText::insertionPointPath() {
    GVTextView *view = editor();
    const auto shape = pathShape();
    const KLBezierPathRef path = shape ? shape->klPath() : nullptr;
    if (!view || !path || view->selectedRange().length > 0) return std::nullopt;
    const QRectF caret = view->caretRect();
    const double h = caret.height() > 0 ? caret.height() : fontExpansion();
    const double L = path->lengthWithFidelity(1.0);
    double d = caret.x() + startOffset();
    if (d > L) d -= L;
    double angle = 0;
    const QPointF p = path->locationAlongPathAtDistance(d, 1.0, &angle);
    const ns::AttributedString text = textSnapshot();
    double b = text.isEmpty() ? 0.0 : float(text.attribute(ns::BaselineOffsetAttributeName, 0).toDouble());
    if (invert()) b = -b;
    QTransform t;
    t.translate(p.x(), p.y());
    t.rotate(angle);
    t.translate(0, b);
    cg::Path bar;
    bar.moveTo(t.map(QPointF(-1, 0)));
    bar.lineTo(t.map(QPointF(1, 0)));
    bar.lineTo(t.map(QPointF(1, h)));
    bar.lineTo(t.map(QPointF(-1, h)));
    bar.closePath();
    return bar;
}

std::vector<cg::Path> GVBezierText::selectionBackgroundPaths() {
    std::vector<cg::Path> paths;
    GVTextView *view = editor();
    const auto shape = pathShape();
    const KLBezierPathRef path = shape ? shape->klPath() : nullptr;
    if (!view || !path || view->selectedRange().length == 0) return paths;
    const ns::Range selected = view->selectedRange();
    const std::vector<QRectF> rects =
        view->layoutManager().rectArrayForCharacterRange(selected, selected, &view->textContainer());
    if (rects.empty() || !(rects.front().width() > 0)) return paths;
    const double L = path->lengthWithFidelity(1.0);
    const double s = rects.front().x() + startOffset();
    double e = s + rects.front().width();
    QPainterPath band;
    if (const KLBezierPathRef sub = path->subPathWithStartAtLengthLocation(s, std::min(e, L), 1.0))
        band = sub->nspath().toQPainterPath();
    if (e > L && path->runForSegmentAtIndexIsClosed(0))
        if (const KLBezierPathRef rest = path->subPathWithStartAtLengthLocation(0, e - L, 1.0))
            band.addPath(rest->nspath().toQPainterPath());
    QPainterPathStroker stroker;
    stroker.setWidth(fontExpansion());
    stroker.setJoinStyle(Qt::MiterJoin);
    stroker.setCapStyle(Qt::FlatCap);
    paths.push_back(cg::Path::fromQPainterPath(stroker.createStroke(band).simplified()));
    return paths;
}
