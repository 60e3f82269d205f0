// Text along a path: the path shape, the start offset and invert flag with their working copies, the
// placement of the first line's glyphs along the path (wrapping round a closed path for left-aligned
// text), their drawing, the glyph outline cache for hit testing and outline export, and the archive.

#include "text/GVBezierText.h"

#include "cg/BitmapContext.h"
#include "filters/GVGradientConfig.h"
#include "foundation/GVGeometry.h"
#include "foundation/GVRotation.h"
#include "ns/ParagraphStyle.h"

#include <cmath>

namespace {

// These three keys are the saved format. A file lacking one loads with no path, a start offset of
// 0 or no inversion, so renaming a key loses that setting from existing files.
const QString kPathDict = QStringLiteral("PathDict");
const QString kStartOffset = QStringLiteral("StartOffset");
const QString kInvert = QStringLiteral("Invert");

} // namespace

GVBezierText::GVBezierText() {
    setIgnoreShapeLayerHandlesWhenAlone(false);
}

GVGraphicPtr GVBezierText::copy() const {
    auto c = std::make_shared<GVBezierText>();
    copyBaseInto(*c);
    copyTextInto(*c);
    // During a drag the copy (the drawing pass's snapshot) shows the working path, offset and side.
    if (const auto shape = pathShape()) {
        auto path = std::dynamic_pointer_cast<GVBezierShape>(shape->copy());
        if (path && shape->inChangeTransaction())
            if (const KLBezierPathRef working = shape->klPath()) path->setKLPath(working->copy());
        c->setPathShape(path);
    }
    // Written straight to the fields, since the setters would register undo and announce a change
    // for a copy that has only just been made.
    c->startOffset_ = startOffset();
    c->invert_ = invert();
    return c;
}

QString GVBezierText::displayNameForContextMenu() const {
    return QStringLiteral("Bezier Text (“%1”)").arg(plainText());
}

// ---- The path ----

std::shared_ptr<GVBezierShape> GVBezierText::pathShape() const {
    // The mutex guards the pointer, not the shape behind it. Callers get their own shared pointer,
    // so the shape stays alive for them even if setPathShape() swaps it meanwhile.
    std::lock_guard lock(pathMutex_);
    return path_;
}

void GVBezierText::setPathShape(const std::shared_ptr<GVBezierShape> &shape) {
    {
        // Held for the assignment alone, so that the calls below may use pathShape(), which takes
        // the same mutex.
        std::lock_guard lock(pathMutex_);
        path_ = shape;
    }
    if (shape) {
        shape->setDocument(document());
        // The compound parent is held weakly; a text not owned by a shared pointer has none to give.
        if (const auto self = weak_from_this().lock()) shape->setCompoundParentGraphic(self);
    }
    clearCaches();
}

double GVBezierText::pathLength() const {
    const auto shape = pathShape();
    if (!shape) return 0;
    const KLBezierPathRef path = shape->klPath();
    return path ? path->lengthWithFidelity(1.0) : 0.0;
}

QRectF GVBezierText::bounds() const {
    const auto shape = pathShape();
    return shape ? shape->bounds() : QRectF();
}

// ---- Settings ----

void GVBezierText::setStartOffset(double offset) {
    // Written as a negated test so that NaN also becomes 0; a plain offset <= 0 would let it
    // through.
    if (!(offset > 0)) offset = 0;
    // Within a transaction only the working value moves, with no undo step, cache clearing or
    // change notice, so the drag loop does the last two itself. The commit calls this setter again
    // with the final value.
    if (inChangeTransaction()) {
        directStartOffset_ = offset;
        return;
    }
    if (std::abs(offset - startOffset_) <= 1e-6) return;
    const double old = startOffset_;
    // Undo goes through the setter, which in turn registers the value it replaces.
    registerUndo([old](GVGraphic &g) { static_cast<GVBezierText &>(g).setStartOffset(old); });
    didChange();
    startOffset_ = offset;
    clearCaches();
    didChange();
}

void GVBezierText::setInvert(bool flag) {
    if (inChangeTransaction()) {
        directInvert_ = flag;
        return;
    }
    if (flag == invert_) return;
    const bool old = invert_;
    registerUndo([old](GVGraphic &g) { static_cast<GVBezierText &>(g).setInvert(old); });
    didChange();
    invert_ = flag;
    clearCaches();
    didChange();
}

// Wrapping needs a closed first run and text whose first character is left or naturally aligned; a
// missing paragraph style counts as left. Other alignments need a line of finite width to align
// within, which a wrapping line does not have.
bool GVBezierText::canWrapTextOnPath() const {
    const auto shape = pathShape();
    if (!shape) return false;
    const KLBezierPathRef path = shape->klPath();
    if (!path || !path->runForSegmentAtIndexIsClosed(0)) return false;
    const ns::AttributedString text = textSnapshot();
    if (text.isEmpty()) return false;
    const QVariant v = text.attribute(ns::ParagraphStyleAttributeName, 0);
    if (!v.canConvert<ns::ParagraphStyle>() || !v.isValid()) return true;
    const ns::TextAlignment a = v.value<ns::ParagraphStyle>().alignment;
    return a == ns::TextAlignment::Left || a == ns::TextAlignment::Natural;
}

double GVBezierText::fontExpansion() const {
    // A negative value means not yet computed; clearCaches() puts it back to -1.
    const double cached = fontSizeExpansionCache_.load();
    if (cached >= 0) return cached;
    const ns::AttributedString text = textSnapshot();
    // The largest font size in the text times 1.2: runs of 12 and 20 points give 24. Runs without
    // a font are passed over, and if no run has one, the default font's size is taken unscaled.
    double expansion = -1;
    for (qsizetype i = 0; i < text.length();) {
        ns::Range run;
        const QVariant v = text.attribute(ns::FontAttributeName, i, &run);
        if (v.canConvert<ns::Font>() && v.isValid())
            expansion = std::max(expansion, v.value<ns::Font>().pointSize() * 1.2);
        // Advancing by at least one character keeps the loop from standing still on an empty run.
        i = std::max(i + 1, qsizetype(ns::rangeEnd(run)));
    }
    if (expansion < 0) expansion = ns::defaultTextFont().pointSize();
    fontSizeExpansionCache_ = expansion;
    return expansion;
}

// ---- Placement ----

std::vector<GVBezierText::GlyphPlacement> GVBezierText::placementsFor(const ns::AttributedString &text,
                                                                      ns::LayoutManager &lm) const {
    std::vector<GlyphPlacement> out;
    // A second result beside the returned placements, read through textDoesNotFit(). It stays
    // false when there is no text, path or glyph to place, and turns true when text exists but the
    // path has no room for all of it.
    notFitting_ = false;
    const auto shape = pathShape();
    if (text.isEmpty() || !shape) return out;
    const KLBezierPathRef path = shape->klPath();
    if (!path) return out;
    const double L = path->lengthWithFidelity(1.0);
    const double s0 = startOffset();
    const bool wraps = canWrapTextOnPath();
    // A wrapping line is practically unlimited (the largest float). Otherwise it runs from the
    // start offset to the path's end: a path of 300 with an offset of 40 leaves 260.
    const double width = wraps ? 3.4028234663852886e38 : L - s0;
    if (!(width > 0)) {
        notFitting_ = true;
        return out;
    }
    // The layout stays in the caller's layout manager, which drawing needs again together with the
    // placements.
    GVCurveTextLayOutOneLine(text, lm, width);
    if (lm.numberOfGlyphs() == 0) return out;
    ns::Range line;
    const QRectF fragment = lm.lineFragmentRectForGlyphAtIndex(0, &line);
    if (line.length == 0) {
        notFitting_ = true;
        return out;
    }
    notFitting_ = qsizetype(ns::rangeEnd(line)) < text.length();

    // The first character's baseline offset serves for the whole text, and changes sign with the
    // side of the path.
    double b = float(text.attribute(ns::BaselineOffsetAttributeName, 0).toDouble());
    if (invert()) b = -b;
    maxGlyphHeight_ = GVCurveTextPlaceInkedGlyphs(
        text, lm, line, fragment, maxGlyphHeight_.load(), out, [&](GlyphPlacement &p, QPointF l) {
            // Each glyph is located by the centre of its ink, not its left edge. On a closed path
            // of 300, an offset of 280, a line position of 50 and an ink centre of 4 give 334,
            // which wraps to 34. The subtraction repeats because long text may go round more than
            // once, and L > 0 keeps it from looping forever on a path without length.
            double d = s0 + l.x() + p.inkCentre;
            if (wraps && L > 0)
                while (d > L)
                    d -= L;
            p.distance = d;
            p.point = path->locationAlongPathAtDistance(d, 1.0, &p.angle);
            // QTransform applies the last call first: a glyph is shifted by the baseline offset,
            // turned to the path's angle, then moved to its point. The shift is therefore across
            // the path: at 90 degrees, an offset of 5 at (100, 50) lands on (95, 50).
            QTransform t;
            t.translate(p.point.x(), p.point.y());
            t.rotate(p.angle);
            t.translate(0, b);
            p.transform = t;
        });
    return out;
}

std::vector<GVBezierText::GlyphPlacement> GVBezierText::glyphPlacements() const {
    ns::LayoutManager lm;
    return placementsFor(textSnapshot(), lm);
}

bool GVBezierText::textDoesNotFit() const {
    // Answers for the most recent placement run and measures nothing itself, so call
    // glyphPlacements() first after a change, as textDidChange() does.
    return notFitting_.load();
}

// ---- Outlines and hit testing ----

void GVBezierText::ensureBezierPathCacheExists() const {
    // Building the outlines also sets maxGlyphHeight_, which the start-offset handle relies on.
    // Returning early is sound because clearCaches() drops both together.
    if (outlines_.isBuilt()) return;
    const ns::AttributedString text = textSnapshot();
    // The placements are in canvas coordinates already.
    outlines_.store(GVCurveTextGlyphOutlines(text, glyphPlacements()));
}

std::vector<GVCircleTextGlyph> GVBezierText::glyphsAsPaths() const {
    ensureBezierPathCacheExists();
    return outlines_.glyphs();
}

bool GVBezierText::pointInGraphic(QPointF point) const {
    // A glyph is hit anywhere in its outline's bounding box, so the hole of an “o” counts too. The
    // path is tried last.
    for (const GVCircleTextGlyph &g : glyphsAsPaths())
        if (g.path.bounds().contains(point)) return true;
    const auto shape = pathShape();
    return shape && shape->pointInGraphic(point);
}

std::optional<qint64> GVBezierText::glyphIndexNearPoint(QPointF point) const {
    return GVCurveTextGlyphNearPoint(glyphsAsPaths(), point);
}

// ---- Drawing ----

void GVBezierText::clearCaches() {
    GVTextArea::clearCaches();
    // Both use -1 for unknown. Whatever alters the path, offset, side or text must come through
    // here, or outlines, handle and bounds keep their old places.
    fontSizeExpansionCache_ = -1;
    maxGlyphHeight_ = -1;
    outlines_.clear();
}

QRectF GVBezierText::drawingBounds() const {
    // The path's bounds widened by the font expansion are a first estimate; the real outlines then
    // extend it where glyphs reach further. A zero width means there are no outlines to add.
    QRectF r = GVExpandRect(bounds(), fontExpansion());
    ensureBezierPathCacheExists();
    const QRectF united = outlines_.unionBounds();
    if (united.width() > 0) r = GVUnionRect(r, united);
    return r;
}

void GVBezierText::drawInCanvas(cg::Context &context) {
    const auto shape = pathShape();
    if (!shape) return;
    // 1. The path line with this graphic's own fill and stroke settings.
    if (const KLBezierPathRef line = shape->klPath()) {
        if (const auto cgPath = shape->bezierPath()) {
            cg::Path drawn = *cgPath;
            drawn.setLineWidth(strokeWidth());
            // The path line is drawn without a gradient; the earlier setting is put back so that
            // the text passes below still see it.
            const bool suppressed = suppressGradientDrawing();
            setSuppressGradientDrawing(true);
            drawPath(drawn, context);
            setSuppressGradientDrawing(suppressed);
        }
    }
    // Checked after the path line is drawn, so the path stays visible while the editor shows the
    // text.
    if (editingPleaseDontDraw() > 0) return;
    const ns::AttributedString text = textSnapshot();
    if (text.isEmpty()) return;
    ns::LayoutManager lm;
    const std::vector<GlyphPlacement> placements = placementsFor(text, lm);
    // Must follow placementsFor(), which has just set the flag for this text.
    setClipped(notFitting_.load());
    if (placements.empty()) return;
    context.saveGState();
    context.setShouldAntialias(shouldAntiAlias());
    beginShadow(context);
    setTextLineJoin(context);
    const auto drawGlyphs = [&] { GVCurveTextDrawPlacedGlyphs(context, lm, placements); };
    drawTextStrokeAndFillPasses(context, lm, text.length(), drawGlyphs,
                                {drawingBounds(), unrotatedBounds(), QPointF(), false});
    endShadow(context);
    context.restoreGState();
}

// ---- Transactions ----

void GVBezierText::beginChangeTransaction() {
    if (const auto shape = pathShape()) shape->beginChangeTransaction();
    // Only the outermost begin seeds the working values; a nested one would otherwise throw away
    // what has been dragged so far. The test has to precede the base call, which starts the
    // transaction.
    if (!inChangeTransaction()) {
        directStartOffset_ = startOffset_;
        directInvert_ = invert_;
    }
    GVTextArea::beginChangeTransaction();
}

void GVBezierText::commitChangeTransaction() {
    if (isDisablingCommitTransactions()) return;
    const bool wasRunning = inChangeTransaction();
    // Taken before the base commit ends the transaction. After it the setters take their undoable
    // branch: with 10 stored and 55 dragged to, setStartOffset(55) registers a return to 10 as a
    // single step. Without a running transaction the working values are stale and are not applied.
    const double offset = directStartOffset_;
    const bool invert = directInvert_;
    if (const auto shape = pathShape()) shape->commitChangeTransaction();
    GVTextArea::commitChangeTransaction();
    if (!wasRunning) return;
    setInvert(invert);
    setStartOffset(offset);
    clearCaches();
}

void GVBezierText::rollbackTransaction() {
    // The stored offset and side were untouched during the transaction, so they need no restoring;
    // the next begin overwrites the working values.
    if (const auto shape = pathShape()) shape->rollbackTransaction();
    GVTextArea::rollbackTransaction();
    clearCaches();
}

// ---- Archive ----

QVariantMap GVBezierText::propertyListRepresentation() const {
    QVariantMap d = GVTextArea::propertyListRepresentation();
    if (const auto shape = pathShape()) d.insert(kPathDict, shape->propertyListRepresentation());
    // The stored values are archived, not the working ones, so a save during a drag keeps the
    // offset from before it.
    d.insert(kStartOffset, startOffset_);
    // Kept so a saved text stays on its side of the path; files without it open uninverted.
    d.insert(kInvert, invert_);
    return d;
}

bool GVBezierText::loadPropertyListRepresentation(const QVariantMap &d,
                                                  const std::shared_ptr<GVDocumentInterface> &document,
                                                  ns::Error *error) {
    const bool loaded = GVTextArea::loadPropertyListRepresentation(d, document, error);
    // Rotation belongs to the path shape, to which rotateToAngle() passes it, so the text keeps no
    // angle of its own.
    setAngle(0);
    const QVariantMap pathDict = d.value(kPathDict).toMap();
    auto shape = std::dynamic_pointer_cast<GVBezierShape>(
        GVGraphic::graphicWithPropertyListRepresentation(pathDict, document, nullptr));
    // A path that cannot be read is reported but does not fail the load: the text remains without
    // a path, with empty bounds and nothing drawn, and the base class's result is returned.
    if (!shape) GVGraphicReportFailedPListCreation(document, pathDict, QString());
    setPathShape(shape);
    const double offset = float(d.value(kStartOffset).toDouble());
    // Negative and non-finite offsets from a file become 0. The field is set directly, so loading
    // leaves no undo step.
    startOffset_ = std::isfinite(offset) && offset > 0 ? offset : 0;
    invert_ = d.value(kInvert).toBool();
    clearCaches();
    return loaded;
}

std::vector<cg::Path> GVBezierText::glyphOutlinePaths() const {
    return GVCurveTextOutlinePaths(glyphsAsPaths());
}
