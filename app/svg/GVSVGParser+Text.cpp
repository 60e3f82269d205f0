// Text, tspan and textPath elements and their character data: a text becomes a GVSVGText with an
// ordered list of spans (loose text between spans becomes a span of its own) and of text paths.
#include "foundation/KLColorCSS.h"
#include "svg/GVCSSRule.h"
#include "svg/GVSVGParser.h"

#include <QRegularExpression>

namespace {

// A missing attribute is nullopt, which floatValue turns into 0 and an "if (auto v = ...)" skips.
std::optional<QString> attribute(const GVSVGAttributes &attributes, const char *name) {
    const auto it = attributes.constFind(QString::fromLatin1(name));
    if (it == attributes.constEnd()) return std::nullopt;
    return *it;
}

// The own font fields and colours of a span or text path, from its resolved attributes.
template <class T> void readRunAttributes(const GVSVGAttributes &r, T &run) {
    // Fields without a value in the map stay unset, and so does a colour given as "none". The
    // enclosing text is not on the group stack, so its own attributes are not in r; those of the
    // groups are.
    if (auto v = attribute(r, "font-family")) run.fontFamily = *v;
    if (auto v = attribute(r, "font-weight")) run.fontWeight = *v;
    if (auto v = attribute(r, "font-style")) run.fontStyle = *v;
    if (auto v = attribute(r, "font-size")) run.fontSize = GVSVGParser::floatValue(v);
    if (auto v = attribute(r, "fill"); v && *v != u"none") run.fillColor = GVSVGParser::paintColor(*v, r);
    if (auto v = attribute(r, "stroke"); v && *v != u"none") run.strokeColor = GVSVGParser::paintColor(*v, r);
}

} // namespace

// White space at either end shrinks to one blank but is not removed, so the gap between loose text
// and a neighbouring span survives: "Hello \n " becomes "Hello ".
QString GVSVGParser::collapseWhitespace(const QString &text) {
    static const QRegularExpression whitespace(QStringLiteral("\\s+"));
    return QString(text).replace(whitespace, QStringLiteral(" "));
}

void GVSVGParser::handleTextStart(const GVSVGAttributes &attributes) {
    if (!admitElements(1)) return;
    auto text = std::make_shared<GVSVGText>();
    applyStylesToElement(*text, attributes);
    text->preserveWhitespace = attributes.value(QStringLiteral("xml:space")) == u"preserve";
    // The position comes from the attributes on the element itself, while the font fields below
    // use the resolved map.
    text->x = floatValue(attribute(attributes, "x"));
    text->y = floatValue(attribute(attributes, "y"));
    // Resolved again with the tag name, which brings in the rules for "text".
    const GVSVGAttributes r = resolvedAttributesForElement(attributes, QStringLiteral("text"));
    if (auto v = attribute(r, "font-family")) text->fontFamily = *v;
    if (auto v = attribute(r, "font-size")) text->fontSize = floatValue(v);
    if (auto v = attribute(r, "font-weight")) text->fontWeight = *v;
    if (auto v = attribute(r, "font-style")) text->fontStyle = *v;
    if (auto v = attribute(r, "text-anchor")) text->textAnchor = *v;
    if (auto v = attribute(r, "text-decoration")) text->textDecoration = *v;
    currentTextElement_ = text;
    currentTextContent_.clear();
}

// Called before a tspan or textPath starts and when the text ends, which keeps the spans in
// reading order. Loose text that is nothing but white space makes no span, but the buffer is
// emptied in either case.
void GVSVGParser::flushLooseTextAsSpan() {
    if (!currentTextElement_) return;
    const QString collapsed = collapseWhitespace(currentTextContent_);
    if (!GVCSSTrimBlanks(collapsed).isEmpty()) {
        GVSVGTSpan span;
        span.textContent = collapsed;
        currentTextElement_->spans.append(span);
    }
    currentTextContent_.clear();
}

void GVSVGParser::handleTSpanStart(const GVSVGAttributes &attributes) {
    // This must come first: startElement leaves the buffer alone for a tspan inside a text, and
    // the clear at the end of this method would lose the words before it.
    flushLooseTextAsSpan();
    const GVSVGAttributes r = resolvedAttributesForElement(attributes, QStringLiteral("tspan"));
    GVSVGTSpan span;
    if (auto v = attribute(r, "x")) span.x = floatValue(v);
    if (auto v = attribute(r, "y")) span.y = floatValue(v);
    if (auto v = attribute(r, "dx")) span.dx = floatValue(v);
    if (auto v = attribute(r, "dy")) span.dy = floatValue(v);
    readRunAttributes(r, span);
    currentTSpan_ = span;
    currentTextContent_.clear();
}

void GVSVGParser::handleTSpanEnd() {
    // A tspan outside a text adds nothing.
    if (!currentTSpan_ || !currentTextElement_) return;
    // Unlike loose text, a tspan is kept even when it holds just white space.
    currentTSpan_->textContent = currentTextElement_->preserveWhitespace
                                     ? currentTextContent_
                                     : collapseWhitespace(currentTextContent_);
    currentTextElement_->spans.append(*currentTSpan_);
    currentTSpan_.reset();
    currentTextContent_.clear();
}

void GVSVGParser::handleTextPathStart(const GVSVGAttributes &attributes) {
    flushLooseTextAsSpan();
    const GVSVGAttributes r = resolvedAttributesForElement(attributes, QStringLiteral("textPath"));
    auto path = std::make_shared<GVSVGTextPath>();
    QString href = attributes.contains(QStringLiteral("href"))
                       ? attributes.value(QStringLiteral("href"))
                       : attributes.value(QStringLiteral("xlink:href"));
    if (href.startsWith(u'#')) href.remove(0, 1);
    path->href = href;
    // A percentage is stored as a fraction with its flag set, so "50%" is 0.5; other values are
    // lengths, so "10mm" is about 37.8.
    if (auto offset = attribute(attributes, "startOffset")) {
        if (offset->endsWith(u'%')) {
            path->startOffset = double(leadingNumber(offset->chopped(1))) / 100;
            path->startOffsetIsPercent = true;
        } else {
            path->startOffset = floatValue(offset);
        }
    }
    readRunAttributes(r, *path);
    currentTextPath_ = path;
    currentTextContent_.clear();
}

void GVSVGParser::handleTextPathEnd() {
    if (!currentTextPath_ || !currentTextElement_) return;
    currentTextPath_->textContent = currentTextContent_.trimmed();
    // The path is looked up once, at the end tag, so it has to be registered by then. Otherwise
    // referencedBezierPath stays unset and the text path is still added.
    if (!currentTextPath_->href.isEmpty())
        if (auto element = definitionOfType<GVSVGElement>(currentTextPath_->href))
            currentTextPath_->referencedBezierPath = element->bezierPath();
    currentTextPath_->parentText = currentTextElement_;
    currentTextElement_->textPaths.append(currentTextPath_);
    currentTextPath_.reset();
    currentTextContent_.clear();
}

void GVSVGParser::handleTextEnd() {
    if (!currentTextElement_) return;
    auto text = currentTextElement_;
    // A text takes one of two forms. With spans or text paths, the words after the last of them
    // become a final span; without, the trimmed words go straight into textContent.
    if (!text->spans.isEmpty() || !text->textPaths.isEmpty()) {
        flushLooseTextAsSpan();
    } else {
        const QString trimmed = currentTextContent_.trimmed();
        if (!trimmed.isEmpty()) text->textContent = trimmed;
    }
    // Inside defs a text is registered for later use and not drawn.
    if (isInDefs_)
        registerDefinition(text->identifier, text);
    else
        currentGroup()->addChild(text);
    currentTextElement_.reset();
}
