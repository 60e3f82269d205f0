// Linear and radial gradients with their stops, image patterns (which replace a rect by an image) and
// filters with their primitives. They are registered in the identifier table at their end tag
// (patterns at their start); elements pick them up through fill, stroke and filter.
#include "foundation/KLColorCSS.h"
#include "svg/GVSVGParser.h"

#include <QRegularExpression>

namespace {

// Tells an absent attribute (nullopt) from one that is present but empty; callers rely on this to
// leave a field's default alone when nothing was written.
std::optional<QString> attribute(const GVSVGAttributes &attributes, const char *name) {
    const auto it = attributes.constFind(QString::fromLatin1(name));
    if (it == attributes.constEnd()) return std::nullopt;
    return *it;
}

// A plain href wins over xlink:href whenever it is present, even if it is empty.
QString hrefOf(const GVSVGAttributes &attributes) {
    return attributes.contains(QStringLiteral("href")) ? attributes.value(QStringLiteral("href"))
                                                       : attributes.value(QStringLiteral("xlink:href"));
}

bool hasHref(const GVSVGAttributes &attributes) {
    return attributes.contains(QStringLiteral("href")) || attributes.contains(QStringLiteral("xlink:href"));
}

} // namespace

// ---- Gradients ----

void GVSVGParser::takeOverCommonGradientAttributes(const GVSVGAttributes &a, GVSVGGradient &gradient) {
    if (a.value(QStringLiteral("gradientUnits")) == u"userSpaceOnUse") gradient.gradientUnits = 1;
    if (auto transform = attribute(a, "gradientTransform"))
        gradient.gradientTransform = parseTransformAttribute(*transform);
    // Only the stops come from the referenced gradient, and only if it is registered by now.
    // Units, transform and coordinates are not taken from it.
    const QString href = hrefOf(a);
    if (href.startsWith(u'#'))
        if (auto earlier = definitionOfType<GVSVGGradient>(href.mid(1)))
            gradient.stops = earlier->stops; // stops are values: the list is a copy
}

void GVSVGParser::handleLinearGradientStart(const GVSVGAttributes &a) {
    auto gradient = std::make_shared<GVSVGLinearGradient>();
    gradient->identifier = a.value(QStringLiteral("id"));
    gradient->x1 = floatValue(attribute(a, "x1"));
    gradient->y1 = floatValue(attribute(a, "y1"));
    // An absent x2 means 1, which keeps the default direction from left to right across the box.
    gradient->x2 = a.contains(QStringLiteral("x2")) ? floatValue(attribute(a, "x2")) : 1.0;
    gradient->y2 = floatValue(attribute(a, "y2"));
    takeOverCommonGradientAttributes(a, *gradient);
    // The gradient stays open from here: each stop is collected in currentGradientStops_ until
    // finalizeCurrentGradient stores the list and registers the gradient.
    currentGradient_ = gradient;
    currentGradientStops_.clear();
}

void GVSVGParser::handleRadialGradientStart(const GVSVGAttributes &a) {
    auto gradient = std::make_shared<GVSVGRadialGradient>();
    gradient->identifier = a.value(QStringLiteral("id"));
    if (auto v = attribute(a, "cx")) gradient->cx = floatValue(v);
    if (auto v = attribute(a, "cy")) gradient->cy = floatValue(v);
    if (auto v = attribute(a, "r")) gradient->r = floatValue(v);
    const auto fx = attribute(a, "fx"), fy = attribute(a, "fy");
    // One focal coordinate is enough to set a focal point, and the other falls back to the centre:
    // with cx 0.5 and only fy given, fx becomes 0.5. This is why cx and cy are read first.
    if (fx || fy) {
        gradient->hasFocalPoint = true;
        gradient->fx = fx ? floatValue(fx) : gradient->cx;
        gradient->fy = fy ? floatValue(fy) : gradient->cy;
    }
    takeOverCommonGradientAttributes(a, *gradient);
    currentGradient_ = gradient;
    currentGradientStops_.clear();
}

// Adds one stop to the open gradient's list; a stop outside a gradient is ignored.
void GVSVGParser::handleGradientStop(const GVSVGAttributes &a) {
    if (!currentGradient_) return;
    GVSVGGradientStop stop;
    const QString offset = a.value(QStringLiteral("offset"));
    // '25%' loses its sign and becomes 25 / 100 = 0.25, while a plain '0.25' is taken as it is.
    // The result is not clamped here.
    stop.offset =
        offset.endsWith(u'%') ? double(leadingNumber(offset.chopped(1))) / 100 : leadingNumber(offset);
    // The style declarations are inserted over a copy of the attributes, so a stop-color in the
    // style replaces the attribute of that name, and a later declaration replaces an earlier one.
    GVSVGAttributes properties = a;
    if (a.contains(QStringLiteral("style"))) {
        for (const QString &piece : a.value(QStringLiteral("style")).split(u';')) {
            // The first colon separates name and value. A piece without one, such as the empty
            // piece after a final semicolon, is skipped.
            const qsizetype colon = piece.indexOf(u':');
            if (colon < 0) continue;
            auto trim = [](QString t) {
                while (!t.isEmpty() && (t.front() == u' ' || t.front() == u'\t'))
                    t.remove(0, 1);
                while (!t.isEmpty() && (t.back() == u' ' || t.back() == u'\t'))
                    t.chop(1);
                return t;
            };
            properties.insert(trim(piece.left(colon)), trim(piece.mid(colon + 1)));
        }
    }
    if (auto color = attribute(properties, "stop-color")) {
        // A colour that cannot be read leaves the stop at its default black.
        const cg::Color parsed = klColorFromCSSString(*color);
        if (parsed.isValid()) stop.color = parsed;
    }
    if (auto opacity = attribute(properties, "stop-opacity")) stop.opacity = leadingNumber(*opacity);
    currentGradientStops_.append(stop);
}

void GVSVGParser::finalizeCurrentGradient() {
    if (!currentGradient_) return;
    // A gradient without stops of its own keeps the ones taken over through its href, so an empty
    // list must not overwrite them.
    if (!currentGradientStops_.isEmpty()) currentGradient_->stops = currentGradientStops_;
    // Registration waits until the stops are in place, because a gradient that refers to this one
    // copies the list at its own start tag.
    registerDefinition(currentGradient_->identifier, currentGradient_);
    currentGradient_.reset();
    currentGradientStops_.clear();
}

// ---- Patterns ----

void GVSVGParser::handlePatternStart(const GVSVGAttributes &a) {
    auto pattern = std::make_shared<GVSVGPatternRecord>();
    if (auto units = attribute(a, "patternContentUnits")) {
        pattern->patternContentUnits = *units;
        pattern->hasPatternContentUnits = true;
    }
    // The table and currentPattern_ share one record, so what the child handlers add later is also
    // seen through the identifier.
    currentPattern_ = pattern;
    registerDefinition(a.value(QStringLiteral("id")), pattern);
}

// Records a use child of the open pattern. Both child handlers dereference currentPattern_ without
// a check, so they may be called only while it is set.
void GVSVGParser::handlePatternChildUse(const GVSVGAttributes &a) {
    if (hasHref(a)) currentPattern_->useHref = hrefOf(a);
    // A transform that yields nothing leaves the one stored before in place.
    if (auto transform = attribute(a, "transform"))
        if (auto composed = parseTransformAttribute(*transform)) currentPattern_->useTransform = composed;
}

void GVSVGParser::handlePatternChildImage(const GVSVGAttributes &a) {
    if (hasHref(a)) currentPattern_->directHref = hrefOf(a);
    if (auto width = attribute(a, "width")) currentPattern_->directWidth = floatValue(width);
    if (auto height = attribute(a, "height")) currentPattern_->directHeight = floatValue(height);
    // The image's transform goes into the same field as that of a use child; when both give one,
    // the later child wins.
    if (auto transform = attribute(a, "transform"))
        if (auto composed = parseTransformAttribute(*transform)) currentPattern_->useTransform = composed;
}

// Extracts the identifier between '#' and ')'. For 'url(#p1)' the hash is at 4 and the bracket at
// 7, so two characters from position 5 give 'p1'. Anything that does not start with 'url(' or
// lacks either mark gives nullopt.
std::optional<QString> GVSVGParser::patternIdFromFillString(const QString &fill) {
    if (!fill.startsWith(u"url(")) return std::nullopt;
    const qsizetype hash = fill.indexOf(u'#'), close = fill.indexOf(u')');
    if (hash < 0 || close < 0 || hash > close) return std::nullopt;
    return fill.mid(hash + 1, close - hash - 1);
}

// Replaces each queued rect by the image its pattern shows. The pattern is looked up here, so one
// registered after the rect was queued is found as well. A rect whose pattern or image cannot be
// found stays in the tree unchanged.
void GVSVGParser::resolvePendingPatternFills() {
    for (const PendingPattern &pending : pendingPatternFills_) {
        const auto pattern = definitionOfType<GVSVGPatternRecord>(pending.patternId);
        if (!pattern) continue;
        QString href;
        double w = 0, h = 0;
        // An image directly in the pattern wins over one reached through a use. A missing width or
        // height counts as 0, which rules out the transformed frame below.
        if (!pattern->directHref.isNull()) {
            href = pattern->directHref;
            w = pattern->directWidth.value_or(0);
            h = pattern->directHeight.value_or(0);
        } else if (pattern->useHref.startsWith(u'#')) {
            if (auto image = definitionOfType<GVSVGImage>(pattern->useHref.mid(1))) {
                href = image->href;
                w = image->width, h = image->height;
            }
        }
        if (href.isNull()) continue;
        const GVSVGRect &rect = *pending.rect;
        // Without a transform, or without a positive image size, the image simply fills the rect.
        QRectF frame(rect.x, rect.y, rect.width, rect.height);
        if (pattern->useTransform && w > 0 && h > 0) {
            // Translation and scale place the image. In user space, a shift of (5, 6) with scale
            // 0.5 puts a 100 by 80 image at (5, 6) with size 50 by 40. In the other case the
            // transform works in fractions of the rect: an image 200 wide with m11 0.005 in a rect
            // 50 wide gets 50 * 200 * 0.005 = 50, the full width.
            const QTransform &t = *pattern->useTransform;
            if (pattern->patternContentUnits == u"userSpaceOnUse")
                frame = QRectF(t.dx(), t.dy(), w * t.m11(), h * t.m22());
            else
                frame = QRectF(rect.x + t.dx() * rect.width, rect.y + t.dy() * rect.height,
                               rect.width * w * t.m11(), rect.height * h * t.m22());
        }
        auto image = std::make_shared<GVSVGImage>();
        image->href = href;
        image->x = frame.x(), image->y = frame.y(), image->width = frame.width(),
        image->height = frame.height();
        // The image takes over the rect's identifier, so a search of the tree for that name now
        // finds the image.
        image->identifier = rect.identifier;
        image->transform = rect.transform;
        image->transformEntries = rect.transformEntries;
        image->opacity = rect.opacity;
        image->fillOpacity = rect.fillOpacity;
        // The image goes into the rect's own slot, which keeps the order of the siblings; addChild
        // would put it last. The parent link therefore has to be set by hand. If the group no
        // longer holds the rect, the index is -1 and nothing is replaced.
        const qsizetype index = pending.parentGroup->children.indexOf(pending.rect);
        if (index >= 0) {
            pending.parentGroup->children[index] = image;
            image->parent = pending.parentGroup;
        }
    }
    pendingPatternFills_.clear();
}

// ---- Filters ----

void GVSVGParser::handleFilterStart(const GVSVGAttributes &a) {
    auto filter = std::make_shared<GVSVGFilter>();
    filter->identifier = a.value(QStringLiteral("id"));
    filter->filterUnits = a.value(QStringLiteral("filterUnits"));
    if (auto v = attribute(a, "x")) filter->x = floatValue(v);
    if (auto v = attribute(a, "y")) filter->y = floatValue(v);
    if (auto v = attribute(a, "width")) filter->width = floatValue(v);
    if (auto v = attribute(a, "height")) filter->height = floatValue(v);
    currentFilter_ = filter;
    // With -1 no merge is open, so a feMergeNode that comes before any feMerge of this filter is
    // dropped.
    currentMergeIndex_ = -1;
}

void GVSVGParser::handleFilterEnd() {
    if (!currentFilter_) return;
    // The filter is registered once its primitives are complete, and then closed so that later fe
    // elements are ignored.
    registerDefinition(currentFilter_->identifier, currentFilter_);
    currentFilter_.reset();
    currentMergeIndex_ = -1;
}

// Turns one fe element into a primitive at the end of the open filter. The order matters, as it is
// the document order of the effects. Merge nodes and merges return early because they are stored
// differently; unknown names add nothing.
void GVSVGParser::handleFilterPrimitive(const QString &name, const GVSVGAttributes &a) {
    if (!currentFilter_) return;
    GVSVGFilterPrimitive primitive;
    primitive.in1 = a.value(QStringLiteral("in"));
    primitive.in2 = a.value(QStringLiteral("in2"));
    primitive.result = a.value(QStringLiteral("result"));
    auto length = [&](const char *n) { return floatValue(attribute(a, n)); };
    if (name == u"feMergeNode") {
        // The merge is remembered by index and not by pointer, since appending to the list may
        // move its elements.
        if (currentMergeIndex_ < 0 || currentMergeIndex_ >= currentFilter_->primitives.size()) return;
        primitive.type = GVSVGFilterPrimitive::MergeNode;
        GVSVGFilterPrimitive node;
        node.type = GVSVGFilterPrimitive::MergeNode;
        node.in1 = primitive.in1;
        currentFilter_->primitives[currentMergeIndex_].mergeNodes.push_back(node);
        return;
    }
    if (name == u"feOffset") {
        primitive.type = GVSVGFilterPrimitive::Offset;
        primitive.dx = length("dx"), primitive.dy = length("dy");
    } else if (name == u"feGaussianBlur") {
        primitive.type = GVSVGFilterPrimitive::GaussianBlur;
        if (auto deviation = attribute(a, "stdDeviation")) {
            static const QRegularExpression separators(QStringLiteral("[, ]"));
            // '3,1.5' gives 3 across and 1.5 down; a single '3' is used for both directions.
            const QStringList pieces = deviation->split(separators);
            primitive.stdDeviationX = leadingNumber(pieces.value(0));
            primitive.stdDeviationY = pieces.size() >= 2 ? leadingNumber(pieces[1]) : primitive.stdDeviationX;
        }
    } else if (name == u"feColorMatrix") {
        primitive.type = GVSVGFilterPrimitive::ColorMatrix;
        primitive.matrixType = a.value(QStringLiteral("type"), QStringLiteral("matrix"));
        if (auto values = attribute(a, "values")) {
            static const QRegularExpression blanks(QStringLiteral("[ \\t\\r\\n]"));
            // Skipping empty parts keeps a run of blanks or a line break from adding extra values
            // to the matrix.
            for (const QString &piece : values->split(blanks, Qt::SkipEmptyParts))
                primitive.matrixValues.append(leadingNumber(piece));
        }
    } else if (name == u"feFlood") {
        primitive.type = GVSVGFilterPrimitive::Flood;
        if (auto color = attribute(a, "flood-color")) primitive.floodColor = klColorFromCSSString(*color);
        // An absent flood-opacity means fully opaque, although the field itself starts at 0.
        primitive.floodOpacity = a.contains(QStringLiteral("flood-opacity"))
                                     ? leadingNumber(a.value(QStringLiteral("flood-opacity")))
                                     : 1.0;
    } else if (name == u"feComposite") {
        primitive.type = GVSVGFilterPrimitive::Composite;
        primitive.operatorType = a.value(QStringLiteral("operator"), QStringLiteral("over"));
        // The four factors are read whatever the operator is.
        primitive.k1 = length("k1"), primitive.k2 = length("k2"), primitive.k3 = length("k3"),
        primitive.k4 = length("k4");
    } else if (name == u"feMerge") {
        primitive.type = GVSVGFilterPrimitive::Merge;
        primitive.hasMergeNodes = true;
        // The merge is appended here instead of at the end of the method because its index is
        // needed for the nodes that follow.
        currentFilter_->primitives.append(primitive);
        currentMergeIndex_ = currentFilter_->primitives.size() - 1;
        return;
    } else if (name == u"feBlend") {
        primitive.type = GVSVGFilterPrimitive::Blend;
        primitive.blendMode = a.value(QStringLiteral("mode"), QStringLiteral("normal"));
    } else if (name == u"feDropShadow") {
        primitive.type = GVSVGFilterPrimitive::DropShadow;
        primitive.shadowDx = length("dx"), primitive.shadowDy = length("dy");
        primitive.shadowStdDeviation = length("stdDeviation");
        if (auto color = attribute(a, "flood-color")) primitive.shadowColor = klColorFromCSSString(*color);
        primitive.shadowOpacity = a.contains(QStringLiteral("flood-opacity"))
                                      ? leadingNumber(a.value(QStringLiteral("flood-opacity")))
                                      : 1.0;
    } else {
        return; // feTurbulence, feMorphology and the rest make nothing
    }
    currentFilter_->primitives.append(primitive);
}
