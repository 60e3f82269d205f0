// Attribute resolution (inherited group attributes, style-sheet rules, own attributes, the style
// attribute, the font shorthand), applying the resolved attributes to an element, lengths with
// units, point lists, gradient references and the transform-list grammar. Nothing here reports an
// error: what cannot be read is 0, nothing, or dropped.
#include "foundation/KLColorCSS.h"
#include "svg/GVCSSRule.h"
#include "svg/GVSVGNumbers.h"
#include "svg/GVSVGParser.h"

#include <QRegularExpression>
#include <cmath>

namespace {

// Names outside this set end up in unsupportedAttributes at the end of applyStylesToElement; color
// and display are among them. When a handler starts to read a new attribute, its name has to be
// added here too, or it is still recorded as unsupported.
const QSet<QString> &knownAttributeNames() {
    static const QSet<QString> names = {"id",
                                        "class",
                                        "transform",
                                        "fill",
                                        "stroke",
                                        "stroke-width",
                                        "stroke-linecap",
                                        "stroke-linejoin",
                                        "stroke-dasharray",
                                        "opacity",
                                        "fill-opacity",
                                        "stroke-opacity",
                                        "style",
                                        "visibility",
                                        "x",
                                        "y",
                                        "width",
                                        "height",
                                        "rx",
                                        "ry",
                                        "cx",
                                        "cy",
                                        "r",
                                        "x1",
                                        "y1",
                                        "x2",
                                        "y2",
                                        "d",
                                        "points",
                                        "href",
                                        "xlink:href",
                                        "font-family",
                                        "font-size",
                                        "font-weight",
                                        "font-style",
                                        "text-anchor",
                                        "text-decoration",
                                        "viewBox",
                                        "filter",
                                        "fill-rule",
                                        "font"};
    return names;
}

// Empty pieces are dropped, so a run of blanks counts as one separator. Line breaks do not split.
QStringList splitAtBlanks(const QString &text) {
    static const QRegularExpression blanks(QStringLiteral("[ \\t]"));
    return text.split(blanks, Qt::SkipEmptyParts);
}

// insert replaces a value that is already there, so the order of the calls in
// resolvedAttributesForElement is the order of priority, weakest first.
void mergeDeclarations(GVSVGAttributes &into, const QMap<QString, QString> &declarations) {
    for (auto it = declarations.cbegin(); it != declarations.cend(); ++it)
        into.insert(it.key(), it.value());
}

} // namespace

// ---- Resolution ----

GVSVGAttributes GVSVGParser::resolvedAttributesForElement(const GVSVGAttributes &attributes,
                                                          const QString &tagName) const {
    // The map is built from the weakest source to the strongest: groups, tag rules, class rules,
    // id rules, own attributes, style pieces. With fill red on a group, blue in a class rule and
    // green in the style attribute, the element gets green. Moving a step changes which source
    // wins.
    GVSVGAttributes result;
    // The stack runs from the document to the innermost group, so a nearer group overwrites a
    // farther one.
    for (const GVSVGGroupRef &group : groupStack_)
        mergeDeclarations(result, group->inheritableAttributes);
    if (hasCSSRules_) {
        // Type selectors are tried when the caller passes a tag name, as the text, tspan and
        // textPath handlers do.
        if (!tagName.isEmpty())
            for (const GVCSSRule &rule : cssRules_)
                if (rule.selector == tagName) mergeDeclarations(result, rule.declarations);
        // Selectors are compared as whole strings. Classes are taken in the order written in the
        // attribute and the rules in list order within each class, so for class="a b" a fill in .b
        // replaces one in .a wherever the two rules stand.
        if (attributes.contains(QStringLiteral("class")))
            for (const QString &name : splitAtBlanks(attributes.value(QStringLiteral("class"))))
                for (const GVCSSRule &rule : cssRules_)
                    if (rule.selector == u'.' + name) mergeDeclarations(result, rule.declarations);
        if (attributes.contains(QStringLiteral("id"))) {
            const QString selector = u'#' + attributes.value(QStringLiteral("id"));
            for (const GVCSSRule &rule : cssRules_)
                if (rule.selector == selector) mergeDeclarations(result, rule.declarations);
        }
    }
    mergeDeclarations(result, attributes);
    // The style text comes from the element's own map. A group's style attribute does not reach
    // its children as such; the inheritable properties in it do, through inheritableAttributes.
    if (attributes.contains(QStringLiteral("style"))) {
        for (const QString &piece : attributes.value(QStringLiteral("style")).split(u';')) {
            // Cutting at the first colon leaves later colons in the value. A piece without a
            // colon, such as the empty one after a closing semicolon, is skipped.
            const qsizetype colon = piece.indexOf(u':');
            if (colon < 0) continue;
            result.insert(GVCSSTrimBlanks(piece.left(colon)), GVCSSTrimBlanks(piece.mid(colon + 1)));
        }
    }
    // This has to come last: expandFontShorthand fills in what is absent, so the longhands from
    // the other sources must already be in the map.
    if (result.contains(QStringLiteral("font")))
        expandFontShorthand(result.value(QStringLiteral("font")), result);
    return result;
}

// Reads the tokens from left to right, with position at the next unread one: optional style,
// optional small-caps, optional weight, size, family. "italic bold 12px/14px Arial" gives style
// italic, weight bold, size 12px (the line height is dropped) and family Arial. A single word adds
// nothing.
void GVSVGParser::expandFontShorthand(const QString &font, GVSVGAttributes &into) {
    const QStringList tokens = splitAtBlanks(GVCSSTrimBlanks(font));
    if (tokens.size() < 2) return;
    qsizetype position = 0;
    QString style, weight;
    const QString first = tokens[0].toLower();
    // A "normal" in first place is taken as the style; a second one can still be read as the
    // weight.
    if (first == u"italic" || first == u"oblique" || first == u"normal") {
        style = tokens[0];
        position = 1;
    }
    if (position < tokens.size() && tokens[position].toLower() == u"small-caps") ++position;
    // Nothing has been written to the map up to here, so a shorthand that ends early leaves it as
    // it was.
    if (position >= tokens.size()) return;
    static const QSet<QString> weights = {"bold", "bolder", "lighter", "normal", "100", "200", "300",
                                          "400",  "500",    "600",     "700",    "800", "900"};
    if (weights.contains(tokens[position].toLower())) weight = tokens[position++];
    auto setIfMissing = [&](const QString &name, const QString &value) {
        if (!into.contains(name)) into.insert(name, value);
    };
    // A style or weight that the shorthand leaves out is set to normal, unless a longhand has
    // already given it.
    setIfMissing(QStringLiteral("font-style"), style.isEmpty() ? QStringLiteral("normal") : style);
    setIfMissing(QStringLiteral("font-weight"), weight.isEmpty() ? QStringLiteral("normal") : weight);
    if (position < tokens.size()) {
        const QString size = tokens[position].section(u'/', 0, 0);
        setIfMissing(QStringLiteral("font-size"), size);
        ++position;
        if (position < tokens.size()) {
            // The family was split at its blanks, so the rest is joined again: a quoted "Helvetica
            // Neue" comes out as the bare name. The trimming works from both ends, and b < e stops
            // it when the rest holds nothing but commas and quotes.
            QString family = tokens.mid(position).join(u' ');
            static const QString trimmed = QStringLiteral(",\"'");
            qsizetype b = 0, e = family.size();
            while (b < e && trimmed.contains(family[b]))
                ++b;
            while (e > b && trimmed.contains(family[e - 1]))
                --e;
            setIfMissing(QStringLiteral("font-family"), family.mid(b, e - b));
        }
    }
}

// ---- Applying ----

cg::Color GVSVGParser::paintColor(const QString &paint, const GVSVGAttributes &resolved) {
    // "currentColor" is the inherited "color" property (black where none is set, as in browsers).
    if (paint.trimmed().compare(u"currentColor", Qt::CaseInsensitive) == 0) {
        // "color" is one of the inheritable names, so the value may come from a group. A color
        // that is itself currentColor has nothing further to point at and falls to black as well.
        const QString color = resolved.value(QStringLiteral("color")).trimmed();
        if (color.isEmpty() || color.compare(u"currentColor", Qt::CaseInsensitive) == 0)
            return cg::Color::rgb(0, 0, 0, 1, cg::ColorSpace::sRGB());
        return klColorFromCSSString(color);
    }
    return klColorFromCSSString(paint);
}

// Writes the properties present in the resolved map and leaves the element's own defaults for the
// rest. The element must already be owned by a shared_ptr, because resolveGradientReference
// remembers it through shared_from_this when the gradient is not defined yet.
void GVSVGParser::applyStylesToElement(GVSVGElement &element, const GVSVGAttributes &attributes) {
    const GVSVGAttributes r = resolvedAttributesForElement(attributes);
    // Names that came from groups or rules are recorded here as well, not just those written on
    // the element.
    for (auto it = r.cbegin(); it != r.cend(); ++it)
        element.explicitAttributes.insert(it.key());
    // Absent is told apart from empty: a missing name gives nullopt, and the property below is
    // skipped.
    auto value = [&](const char *name) -> std::optional<QString> {
        const auto it = r.constFind(QString::fromLatin1(name));
        if (it == r.constEnd()) return std::nullopt;
        return *it;
    };
    if (auto id = value("id")) element.identifier = *id;
    if (auto classes = value("class")) element.cssClasses = splitAtBlanks(*classes);
    // The entries are kept beside the composed transform because resolveUseElement puts its own
    // entries in front of them and composes the list again.
    if (auto transform = value("transform")) {
        QList<GVSVGTransformEntry> entries;
        element.transform = parseTransformAttribute(*transform, &entries);
        element.transformEntries = entries;
    }
    // A colour or gradient leaves drawsFill as it is, while for the stroke below either one
    // switches drawsStroke on. "none" also resets the colour.
    if (auto fill = value("fill")) {
        if (fill->startsWith(u"url("))
            resolveGradientReference(*fill, element, true);
        else if (*fill == u"none")
            element.drawsFill = false, element.fillColor = cg::Color();
        else
            element.fillColor = paintColor(*fill, r);
    }
    if (auto stroke = value("stroke")) {
        if (stroke->startsWith(u"url(")) {
            resolveGradientReference(*stroke, element, false);
            element.drawsStroke = true;
        } else if (*stroke == u"none")
            element.drawsStroke = false, element.strokeColor = cg::Color();
        else
            element.drawsStroke = true, element.strokeColor = paintColor(*stroke, r);
    }
    if (auto width = value("stroke-width")) element.strokeWidth = leadingNumber(*width);
    if (auto cap = value("stroke-linecap")) element.strokeLineCap = *cap;
    if (auto join = value("stroke-linejoin")) element.strokeLineJoin = *join;
    if (auto rule = value("fill-rule")) element.fillRule = rule->trimmed();
    // Splitting "5, 3" at both the comma and the blank leaves an empty piece between them, which
    // is dropped, so the list is 5 and 3. A value with no pieces left keeps the element's present
    // dash array.
    if (auto dashes = value("stroke-dasharray"); dashes && *dashes != u"none") {
        static const QRegularExpression separators(QStringLiteral("[, ]"));
        QList<float> list;
        for (const QString &piece : dashes->split(separators)) {
            const QString trimmed = piece.trimmed();
            if (!trimmed.isEmpty()) list.append(leadingNumber(trimmed));
        }
        if (!list.isEmpty()) element.strokeDashArray = list;
    }
    // The three opacities multiply into what the element already holds. Text that cannot be read
    // as a number counts as 0 and so makes the product 0.
    if (auto v = value("opacity")) element.opacity *= leadingNumber(*v);
    if (auto v = value("fill-opacity")) element.fillOpacity *= leadingNumber(*v);
    if (auto v = value("stroke-opacity")) element.strokeOpacity *= leadingNumber(*v);
    if (auto visibility = value("visibility");
        visibility && (*visibility == u"hidden" || *visibility == u"collapse"))
        element.hidden = true;
    if (auto filter = value("filter"); filter && filter->startsWith(u"url(")) {
        // The id lies between the hash and the bracket: in "url(#blur)" they stand at 4 and 9, so
        // four characters from position 5 are taken. The filter must be registered by now; there
        // is no pending list for filters as there is for gradients.
        const qsizetype hash = filter->indexOf(u'#'), close = filter->indexOf(u')');
        if (hash >= 0 && close > hash)
            if (auto found = definitionOfType<GVSVGFilter>(filter->mid(hash + 1, close - hash - 1)))
                element.filter = found->copy();
    }
    for (auto it = r.cbegin(); it != r.cend(); ++it)
        if (!knownAttributeNames().contains(it.key()))
            element.unsupportedAttributes.insert(it.key(), it.value());
}

// ---- Gradient references ----

void GVSVGParser::resolveGradientReference(const QString &value, GVSVGElement &element, bool isFill) {
    // The wrapper goes by removing its characters, so url('#g1') and url(#g1) both become g1.
    QString identifier = value;
    identifier.remove(QStringLiteral("url(")).remove(u')').remove(u'#').remove(u'\'').remove(u'"');
    identifier = GVCSSTrimBlanks(identifier);
    if (auto gradient = definitionOfType<GVSVGGradient>(identifier)) {
        (isFill ? element.fillGradient : element.strokeGradient) = gradient->copy();
    } else if (!defs_.contains(identifier)) {
        // An id that is not known yet may be defined further down, so the element is queued. An id
        // that names something other than a gradient is dropped at once.
        pendingGradientReferences_.append({identifier, element.shared_from_this(), isFill});
    }
}

// parse calls this after the last element and before the pending uses, so that the copies those
// uses make already hold their gradients. An id that is still unknown leaves the element without a
// gradient.
void GVSVGParser::resolvePendingGradientReferences() {
    for (const PendingGradient &pending : pendingGradientReferences_)
        if (auto gradient = definitionOfType<GVSVGGradient>(pending.id))
            (pending.isFill ? pending.element->fillGradient : pending.element->strokeGradient) =
                gradient->copy();
    pendingGradientReferences_.clear();
}

// ---- Numbers, lengths and points ----

double GVSVGParser::leadingNumberAsDouble(const QString &text) {
    // Skips white space, reads the decimal number at that point and ignores what follows it, so "
    // 12.5px" gives 12.5. Text without a number there gives 0. The result stays a double so that
    // numberOutOfRange can compare it with the float range before it is narrowed.
    const QByteArray bytes = text.toUtf8();
    size_t pos = 0;
    while (pos < size_t(bytes.size()) && (bytes[pos] == ' ' || bytes[pos] == '\t' || bytes[pos] == '\n' ||
                                          bytes[pos] == '\r' || bytes[pos] == '\f' || bytes[pos] == '\v'))
        ++pos;
    const size_t count = GVSVGDecimalLength(bytes.constData(), pos, size_t(bytes.size()));
    return count ? GVSVGDecimalValue(bytes.constData() + pos, count) : 0.0;
}

float GVSVGParser::leadingNumber(const QString &text) {
    return float(leadingNumberAsDouble(text));
}

double GVSVGParser::floatValue(const std::optional<QString> &text) {
    if (!text) return 0;
    struct Unit {
        const char16_t *suffix;
        double factor;
    };
    // The factors turn a length into pixels at 96 to the inch: "12pt" is 16 and "10mm" about 37.8.
    // A percentage keeps its bare number, so "50%" is 50; callers that need a fraction test for
    // the sign themselves, as handleTextPathStart does.
    static const Unit units[] = {{u"cm", 37.79527559055118},
                                 {u"mm", 3.7795275590551185},
                                 {u"pt", 1.3333333333333333},
                                 {u"px", 1},
                                 {u"in", 96},
                                 {u"%", 1}};
    for (const Unit &unit : units) {
        const QString suffix = QString::fromUtf16(unit.suffix);
        if (text->endsWith(suffix)) return double(leadingNumber(text->chopped(suffix.size()))) * unit.factor;
    }
    // No suffix from the table was found, so the number is taken as pixels.
    return leadingNumber(*text);
}

std::optional<QList<QPointF>> GVSVGParser::parsePointsString(const QString &text) {
    QString spaced = text;
    // Commas, tabs and line breaks become blanks, so one split handles "0,0 10,5" and lists spread
    // over several lines. The trim below takes off white space that is not replaced here, such as
    // a carriage return.
    spaced.replace(u',', u' ').replace(u'\t', u' ').replace(u'\n', u' ');
    QList<float> numbers;
    for (const QString &piece : spaced.split(u' ', Qt::SkipEmptyParts)) {
        const QString trimmed = piece.trimmed();
        if (!trimmed.isEmpty()) numbers.append(leadingNumber(trimmed));
    }
    // Two points need four numbers; with fewer there is no list at all.
    if (numbers.size() <= 3) return std::nullopt;
    QList<QPointF> points;
    // An odd number at the end has no partner and is left out: "0,0 10,5 20" gives the two points
    // (0,0) and (10,5).
    for (qsizetype i = 0; i + 1 < numbers.size(); i += 2)
        points.append(QPointF(numbers[i], numbers[i + 1]));
    return points;
}

// ---- Transform lists ----

std::optional<QTransform> GVSVGParser::parseTransformAttribute(const QString &text,
                                                               QList<GVSVGTransformEntry> *entriesOut) {
    // Empty text gives nullopt and leaves *entriesOut untouched, so callers pass in a fresh list.
    // Text in which no function can be read still returns the composition of an empty list.
    if (text.isEmpty()) return std::nullopt;
    QList<GVSVGTransformEntry> entries;
    // The closing brackets serve as separators: "translate(10 20) rotate(45)" gives "translate(10
    // 20", " rotate(45" and an empty rest, which is skipped.
    for (const QString &rawPiece : text.split(u')')) {
        const QString piece = rawPiece.trimmed();
        if (piece.isEmpty()) continue;
        struct Function {
            const char *prefix;
            unsigned type;
        };
        // These numbers are stored as the entry's type and compared with the GVSVGTransformEntry
        // constants in the switch, so the two must agree.
        static const Function functions[] = {{"matrix(", 0}, {"translate(", 1}, {"scale(", 2},
                                             {"rotate(", 3}, {"skewX(", 4},     {"skewY(", 5}};
        const Function *function = nullptr;
        for (const Function &f : functions)
            if (piece.startsWith(QLatin1String(f.prefix))) function = &f;
        if (!function) continue;
        GVSVGNumberScanner scanner(piece.mid(qsizetype(strlen(function->prefix))));
        GVSVGTransformEntry entry;
        entry.type = function->type;
        // The array is not initialised. Each case may read just the slots that were scanned
        // successfully or given a default.
        float v[6];
        switch (function->type) {
        case GVSVGTransformEntry::Matrix: {
            // A matrix needs its six numbers; scanning stops at the first failure. The continue
            // then moves on to the next piece, so one unreadable function is dropped and the
            // others in the list still count.
            bool ok = true;
            for (float &value : v)
                ok = ok && scanner.scanFloat(&value);
            if (!ok) continue;
            // The order a, b, c, d, e, f of the SVG matrix is also the order of QTransform's
            // arguments, so the numbers go in unchanged.
            entry.transform = QTransform(v[0], v[1], v[2], v[3], v[4], v[5]);
            break;
        }
        case GVSVGTransformEntry::Translate:
            if (!scanner.scanFloat(&v[0])) continue;
            // A missing second number is 0: translate(10) moves along x alone.
            if (!scanner.scanFloat(&v[1])) v[1] = 0;
            entry.tx = v[0], entry.ty = v[1];
            entry.transform = QTransform::fromTranslate(v[0], v[1]);
            break;
        case GVSVGTransformEntry::Scale:
            if (!scanner.scanFloat(&v[0])) continue;
            // A missing second number repeats the first: scale(2) is uniform.
            if (!scanner.scanFloat(&v[1])) v[1] = v[0];
            entry.sx = v[0], entry.sy = v[1];
            entry.transform = QTransform::fromScale(v[0], v[1]);
            break;
        case GVSVGTransformEntry::Rotate: {
            if (!scanner.scanFloat(&v[0])) continue;
            entry.angle = v[0];
            // A centre needs both numbers. With one, as in rotate(45 10), the number is kept in cx
            // but the rotation is about the origin.
            const bool hasCX = scanner.scanFloat(&v[1]);
            const bool hasCY = hasCX && scanner.scanFloat(&v[2]);
            entry.cx = hasCX ? v[1] : 0;
            entry.cy = hasCY ? v[2] : 0;
            entry.hasRotationCenter = hasCX && hasCY;
            const double radians = entry.angle * M_PI / 180.0;
            const QTransform rotation(std::cos(radians), std::sin(radians), -std::sin(radians),
                                      std::cos(radians), 0, 0);
            // QTransform products apply from left to right: move the centre to the origin, turn,
            // move back. For rotate(90 10 0) the point (20,0) goes to (10,0), then (0,10), then
            // (10,10).
            if (entry.hasRotationCenter)
                entry.transform = QTransform::fromTranslate(-entry.cx, -entry.cy) * rotation *
                                  QTransform::fromTranslate(entry.cx, entry.cy);
            else
                entry.transform = rotation;
            break;
        }
        case GVSVGTransformEntry::SkewX:
        case GVSVGTransformEntry::SkewY: {
            if (!scanner.scanFloat(&v[0])) continue;
            entry.angle = v[0];
            // The tangent goes into the term that adds y to x for skewX, and x to y for skewY:
            // skewX(45) takes (0,10) to (10,10).
            const double t = std::tan(entry.angle * M_PI / 180.0);
            entry.transform = function->type == GVSVGTransformEntry::SkewX ? QTransform(1, 0, t, 1, 0, 0)
                                                                           : QTransform(1, t, 0, 1, 0, 0);
            break;
        }
        }
        entries.append(entry);
    }
    if (entriesOut) *entriesOut = entries;
    return GVSVGComposeTransformEntries(entries);
}
