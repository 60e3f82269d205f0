// The parse run, the dispatch of element names to their handlers, the group stack, the identifier
// table, the svg, g, symbol and defs elements, the basic shapes and use elements, and the passes
// after the last element. The tree is bounded in size and depth: a breach ends the parse with an
// error and nothing is kept.
#include "svg/GVSVGParser.h"

#include "foundation/KLColorCSS.h"
#include "ns/Log.h"
#include "svg/GVSVGNumbers.h"

#include <QFile>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

namespace {

// The inheritable attribute names, in order.
const QStringList &inheritableNames() {
    // copyInheritableAttributes passes these names from a group to what is inside it. display is
    // not among them, so handleGroupElement deals with a group that has display none by leaving it
    // out of the tree.
    static const QStringList names = {"fill",
                                      "stroke",
                                      "stroke-width",
                                      "stroke-linecap",
                                      "stroke-linejoin",
                                      "stroke-dasharray",
                                      "opacity",
                                      "fill-opacity",
                                      "stroke-opacity",
                                      "font-family",
                                      "font-size",
                                      "font-weight",
                                      "font-style",
                                      "text-anchor",
                                      "text-decoration",
                                      "visibility",
                                      "color"};
    return names;
}

// Sizes and offsets smaller than this count as zero. It is the step between 1 and the next float.
constexpr double kTwoToMinus23 = 1.1920928955078125e-07;

// A plain href wins over xlink:href whenever it is present.
QString hrefOf(const GVSVGAttributes &attributes) {
    return attributes.contains(QStringLiteral("href")) ? attributes.value(QStringLiteral("href"))
                                                       : attributes.value(QStringLiteral("xlink:href"));
}

std::optional<QString> attribute(const GVSVGAttributes &attributes, const char *name) {
    const auto it = attributes.constFind(QString::fromLatin1(name));
    if (it == attributes.constEnd()) return std::nullopt;
    return *it;
}

// The number of elements in the subtree (the element included) and its levels of groups (0 for a
// non-group, 1 for a group without groups inside), in one walk.
struct SubtreeMeasure {
    qsizetype size = 0;
    // The sum of contentSize() over the subtree, which admitCopiedContent charges when a use
    // copies it.
    qsizetype content = 0;
    int groupHeight = 0;
};

SubtreeMeasure measureSubtree(const GVSVGElement &element) {
    // A group holding a rect and a second group with one path measures 4 elements and 2 levels.
    // The recursion goes no deeper than the groups do, which admitDepth limits.
    SubtreeMeasure measure{1, element.contentSize(), 0};
    if (const GVSVGGroup *group = element.asGroup()) {
        int deepest = 0;
        for (const auto &child : group->children) {
            const SubtreeMeasure m = measureSubtree(*child);
            measure.size += m.size;
            measure.content += m.content;
            deepest = std::max(deepest, m.groupHeight);
        }
        measure.groupHeight = deepest + 1;
    }
    return measure;
}

// The levels of groups from the top of its chain down to the group (the top counts 1).
int chainDepth(const GVSVGGroupRef &group) {
    int depth = 0;
    // parent is a weak reference, so the walk ends at the first group without a live parent: the
    // document, or a symbol's group that was not attached to the tree. The document itself counts
    // 1 and a group directly in it 2.
    for (auto g = group; g; g = g->parent.lock())
        ++depth;
    return depth;
}

// The elements the data makes with every use element expanded, counted on the XML alone before any
// element is made: every element counts one, and every use that the reader resolves (outside defs, or
// inside a symbol) counts again the expanded count of what it names. Saturates just above `limit`; a
// use naming something that uses it back adds nothing more. Answers 0 when the chain of uses runs
// deeper than the group depth limit allows (the reader refuses that on its own).
qsizetype expandedElementCount(const QByteArray &data, qsizetype limit, int maximumDepth) {
    // count covers the element and what is inside it as written, before a use is expanded. The
    // range usesBegin to usesEnd, with the end excluded, marks the uses found inside it.
    struct Definition {
        qsizetype count = 0;
        qsizetype usesBegin = 0, usesEnd = 0; // its uses in `uses`
    };
    // One open element. Its count starts at 1 for itself and grows as its children close.
    struct Frame {
        QString id;
        qsizetype count = 1;
        qsizetype usesBegin = 0;
        bool defs = false, symbol = false;
    };
    QHash<QString, Definition> definitions;
    // Uses are appended in document order, so those inside an element lie together between the
    // list's size at its start tag and its size at its end tag. Definitions can therefore share
    // this list instead of holding their own.
    std::vector<QString> uses;
    std::vector<Frame> stack;
    qsizetype total = 0;
    int defsDepth = 0, symbolDepth = 0;
    QXmlStreamReader xml(data);
    xml.setNamespaceProcessing(false);
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            const QStringView qualified = xml.qualifiedName();
            // Without a prefix indexOf gives -1 and the name is taken from position 0; "svg:use"
            // becomes "use".
            const QStringView name = qualified.mid(qualified.indexOf(u':') + 1);
            const QXmlStreamAttributes attributes = xml.attributes();
            Frame frame;
            frame.id = attributes.value(QStringLiteral("id")).toString();
            frame.usesBegin = qsizetype(uses.size());
            frame.defs = name == u"defs";
            frame.symbol = name == u"symbol";
            // The same condition, the other way round, makes handleUseElement skip a use. The two
            // must change together, or the count no longer matches what the reader makes.
            if (name == u"use" && (defsDepth == 0 || symbolDepth > 0)) {
                QStringView href = attributes.value(QStringLiteral("href"));
                if (href.isEmpty()) href = attributes.value(QStringLiteral("xlink:href"));
                if (href.startsWith(u'#')) uses.push_back(href.mid(1).toString());
            }
            // The flags add 0 or 1 here and are taken off again at the end tag, so the depths
            // follow the nesting.
            defsDepth += frame.defs;
            symbolDepth += frame.symbol;
            stack.push_back(std::move(frame));
            ++total;
        } else if (token == QXmlStreamReader::EndElement && !stack.empty()) {
            Frame frame = std::move(stack.back());
            stack.pop_back();
            defsDepth -= frame.defs;
            symbolDepth -= frame.symbol;
            // The count is complete at the end tag, so this is where the definition is stored. A
            // later element with the same id replaces an earlier one.
            if (!frame.id.isEmpty())
                definitions.insert(frame.id, {frame.count, frame.usesBegin, qsizetype(uses.size())});
            if (!stack.empty()) stack.back().count += frame.count;
        }
    }
    QHash<QString, qsizetype> expanded; // -1 while being expanded
    bool tooDeep = false;
    const std::function<qsizetype(const QString &, int)> expand = [&](const QString &id,
                                                                      int depth) -> qsizetype {
        // This also bounds the recursion of expand itself.
        if (depth > maximumDepth) {
            tooDeep = true;
            return 0;
        }
        const auto known = expanded.constFind(id);
        // A finished id answers from the table, so it is expanded once however often it is used.
        // An id still being expanded holds -1 and answers 0, which ends a cycle.
        if (known != expanded.constEnd()) return std::max<qsizetype>(*known, 0);
        const auto definition = definitions.constFind(id);
        if (definition == definitions.constEnd()) return 0;
        expanded.insert(id, -1);
        // If a has 3 elements and b is a group with two uses of it, b starts at 3 (the group and
        // its uses) and grows by 3 twice, to 9.
        qsizetype count = definition->count;
        for (qsizetype k = definition->usesBegin; k < definition->usesEnd && count <= limit && !tooDeep; ++k)
            count += expand(uses[size_t(k)], depth + 1);
        // Capping at one above the limit keeps the sums small: an addition starts from at most the
        // limit and adds at most limit + 1, so nested doubling cannot overflow.
        count = std::min(count, limit + 1);
        expanded.insert(id, count);
        return count;
    };
    // Total already holds the elements as written; to these comes what each use in the list
    // expands to.
    for (size_t k = 0; k < uses.size() && total <= limit && !tooDeep; ++k)
        total += expand(uses[k], 1);
    return tooDeep ? 0 : std::min(total, limit + 1);
}

// The first number in an attribute value beyond the single-precision range the element tree keeps
// (so infinite once stored: "1e400", "scale(1e300)", a path through 1e308), or none. Names and
// references (id, class, href) are not numbers and are not looked at, nor are hex colours and
// fragment references inside a value ("#2e2895", "url(#g1e400)"): their digits are no exponent.
std::optional<QString> numberOutOfRange(const QString &name, const QString &value) {
    if (name == u"id" || name == u"class" || name.endsWith(u"href") || value.startsWith(u"data:"))
        return std::nullopt;
    static const QRegularExpression hashed(QStringLiteral("#[A-Za-z0-9_.:-]*"));
    // The lookbehind keeps a match from starting in the middle of a number, after a digit or a
    // dot.
    static const QRegularExpression number(
        QStringLiteral("(?<![0-9.])[+-]?(?:\\d+\\.?\\d*|\\.\\d+)(?:[eE][+-]?\\d+)?"));
    // Fragments are replaced by a blank rather than removed, so that the text on either side does
    // not join into one number.
    const QString numbers =
        value.contains(u'#') ? QString(value).replace(hashed, QStringLiteral(" ")) : value;
    for (auto it = number.globalMatch(numbers); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        const QString text = match.captured();
        // The largest float is about 3.4e38, a number of 39 digits. Shorter text without an
        // exponent stays below that and needs no conversion.
        if (text.size() < 39 && !text.contains(u'e') && !text.contains(u'E')) continue;
        const double v = GVSVGParser::leadingNumberAsDouble(text);
        if (!std::isfinite(v) || std::abs(v) > double(std::numeric_limits<float>::max())) return text;
    }
    return std::nullopt;
}

} // namespace

// The document exists before parsing starts because it is the bottom entry of the group stack.
GVSVGParser::GVSVGParser() : document_(std::make_shared<GVSVGDocument>()) {}

// A new parser is made for the call, so definitions, rules and counts do not carry over from one
// document to another.
GVSVGDocumentRef GVSVGParser::parseData(const QByteArray &data, ns::Error *error) {
    GVSVGParser parser;
    return parser.parse(data, error);
}

GVSVGDocumentRef GVSVGParser::parseURL(const QUrl &url, ns::Error *error) {
    // The file is opened from disk: a URL that is not local is used as a file name in its string
    // form, and nothing is fetched.
    QFile file(url.isLocalFile() ? url.toLocalFile() : url.toString());
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = ns::Error(QStringLiteral("NSCocoaErrorDomain"), 260,
                               QStringLiteral("The file “%1” couldn’t be opened: %2")
                                   .arg(file.fileName(), file.errorString()));
        return nullptr;
    }
    return parseData(file.readAll(), error);
}

GVSVGDocumentRef GVSVGParser::parse(const QByteArray &data, ns::Error *error) {
    // Use elements can multiply the tree: count what they would make before making any of it.
    if (data.contains("use") &&
        expandedElementCount(data, kMaximumElementCount, kMaximumGroupDepth) > kMaximumElementCount) {
        // Asking for one element more than the limit is refused and sets limitError_, so the error
        // is built in one place and can be read on the next line.
        admitElements(kMaximumElementCount + 1);
        if (error) *error = *limitError_;
        return nullptr;
    }
    QXmlStreamReader xml(data);
    // Names and attributes keep their prefixes as written, which is why the handlers look up
    // "xlink:href" and "xml:space".
    xml.setNamespaceProcessing(false);
    groupStack_ = {document_};
    // A handler that breaks a limit sets limitError_ and returns; the loop sees it here and reads
    // no further.
    while (!xml.atEnd() && !limitError_) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement: {
            GVSVGAttributes attributes;
            for (const QXmlStreamAttribute &a : xml.attributes())
                attributes.insert(a.qualifiedName().toString(), a.value().toString());
            // The numbers are checked before startElement, so no handler stores a value from an
            // attribute that was refused. The loop stops at the first bad one, and that is the one
            // reported.
            for (auto a = attributes.cbegin(); a != attributes.cend() && !limitError_; ++a)
                if (const auto bad = numberOutOfRange(a.key(), a.value()))
                    limitError_ =
                        ns::Error(GVSVGParserErrorDomain, int(GVSVGParserError::NumberOutOfRange),
                                  QStringLiteral("The SVG data has a number too large to be read: %1 in "
                                                 "the attribute “%2” of a “%3” element (line %4).")
                                      .arg(bad->left(40), a.key(), xml.qualifiedName().toString())
                                      .arg(xml.lineNumber()));
            if (limitError_) break;
            startElement(xml.qualifiedName().toString(), attributes);
            break;
        }
        case QXmlStreamReader::EndElement:
            endElement(xml.qualifiedName().toString());
            break;
        // Character data can arrive in several pieces, for example around a comment, so it is
        // appended and not assigned.
        case QXmlStreamReader::Characters:
            // CDATA sections are not delivered to the reader.
            if (!xml.isCDATA()) currentTextContent_ += xml.text();
            break;
        default:
            break;
        }
    }
    // Tested before the XML state, because the loop may have stopped in the middle of the data
    // without an XML error.
    if (limitError_) {
        if (error) *error = *limitError_;
        return nullptr;
    }
    // Malformed XML gives no document either, even though the elements before the fault were
    // already built.
    if (xml.hasError()) {
        if (error)
            *error = ns::Error(QStringLiteral("NSXMLParserErrorDomain"), int(xml.error()),
                               QStringLiteral("%1 (line %2, column %3)")
                                   .arg(xml.errorString())
                                   .arg(xml.lineNumber())
                                   .arg(xml.columnNumber()),
                               {{QStringLiteral("NSXMLParserErrorLineNumber"), xml.lineNumber()},
                                {QStringLiteral("NSXMLParserErrorColumn"), xml.columnNumber()},
                                {QStringLiteral("NSXMLParserErrorMessage"), xml.errorString()}});
        return nullptr;
    }
    // The order matters. Gradients come first so that elements copied by a pending use carry
    // theirs. The pending uses can still break a limit, hence the second check before the document
    // is handed out.
    resolvePendingGradientReferences();
    resolvePendingUseElements();
    if (limitError_) {
        if (error) *error = *limitError_;
        return nullptr;
    }
    resolvePendingPatternFills();
    return document_;
}

// ---- Limits ----

bool GVSVGParser::admitElements(qsizetype count) {
    // After one refusal the later requests fail too, and the first error is the one that is kept.
    if (limitError_) return false;
    // Reaching the limit exactly is allowed. Elements read from the data and elements copied by a
    // use share this counter.
    if (elementCount_ + count > kMaximumElementCount) {
        limitError_ =
            ns::Error(GVSVGParserErrorDomain, int(GVSVGParserError::TooManyElements),
                      QStringLiteral("The SVG data makes more than %1 elements (use elements included).")
                          .arg(kMaximumElementCount));
        return false;
    }
    elementCount_ += count;
    return true;
}

// Works like admitElements but counts path content. One path can be very long, so a few copied
// elements could take much memory without coming near the element limit. Just the copies made by
// uses are charged.
bool GVSVGParser::admitCopiedContent(qsizetype size) {
    if (limitError_) return false;
    if (copiedContentSize_ + size > kMaximumCopiedContentSize) {
        limitError_ =
            ns::Error(GVSVGParserErrorDomain, int(GVSVGParserError::TooMuchCopiedContent),
                      QStringLiteral("The use elements of the SVG data copy more than %1 path elements.")
                          .arg(kMaximumCopiedContentSize));
        return false;
    }
    copiedContentSize_ += size;
    return true;
}

// Compares without counting. Both callers measure in the same way: a group directly in the
// document has depth 1.
bool GVSVGParser::admitDepth(int depth) {
    if (limitError_) return false;
    if (depth > kMaximumGroupDepth) {
        limitError_ = ns::Error(
            GVSVGParserErrorDomain, int(GVSVGParserError::NestingTooDeep),
            QStringLiteral("The SVG data nests groups more than %1 levels deep.").arg(kMaximumGroupDepth));
        return false;
    }
    return true;
}

// ---- Group stack and identifiers ----

void GVSVGParser::pushGroup(const GVSVGGroupRef &group) {
    // The group is attached before it goes on the stack, while currentGroup() still answers its
    // parent.
    currentGroup()->addChild(group);
    groupStack_.append(group);
}

void GVSVGParser::popGroup() {
    // The document at the bottom is not removed, so there is still a group to add to after the
    // last end tag.
    if (groupStack_.size() > 1) groupStack_.removeLast();
}

void GVSVGParser::registerDefinition(const QString &identifier, const GVSVGDefinition &definition) {
    // Elements without an id would overwrite one another under the empty name, so they are left
    // out. With a repeated id the later definition replaces the earlier one.
    if (!identifier.isEmpty()) defs_.insert(identifier, definition);
}

template <class T> std::shared_ptr<T> GVSVGParser::definitionOfType(const QString &identifier) const {
    // T picks the kind of table entry at compile time. An id that is unknown, or that names
    // another kind or another class, gives nullptr, so callers have a single case to test.
    const auto it = defs_.constFind(identifier);
    if (it == defs_.constEnd()) return nullptr;
    if constexpr (std::is_base_of_v<GVSVGElement, T>) {
        if (auto element = std::get_if<GVSVGElementRef>(&*it)) return std::dynamic_pointer_cast<T>(*element);
    } else if constexpr (std::is_base_of_v<GVSVGGradient, T>) {
        if (auto gradient = std::get_if<GVSVGGradientRef>(&*it))
            return std::dynamic_pointer_cast<T>(*gradient);
    } else if constexpr (std::is_same_v<GVSVGFilter, T>) {
        if (auto filter = std::get_if<GVSVGFilterRef>(&*it)) return *filter;
    } else if constexpr (std::is_same_v<GVSVGPatternRecord, T>) {
        if (auto pattern = std::get_if<GVSVGPatternRecordRef>(&*it)) return *pattern;
    }
    return nullptr;
}

// The template body is in this source file, while the style and text sources call it too. These
// instantiations are what they link against; a further type used from another source needs its own
// line here.
template std::shared_ptr<GVSVGElement> GVSVGParser::definitionOfType<GVSVGElement>(const QString &) const;
template std::shared_ptr<GVSVGGradient> GVSVGParser::definitionOfType<GVSVGGradient>(const QString &) const;
template std::shared_ptr<GVSVGFilter> GVSVGParser::definitionOfType<GVSVGFilter>(const QString &) const;
template std::shared_ptr<GVSVGPatternRecord>
GVSVGParser::definitionOfType<GVSVGPatternRecord>(const QString &) const;
template std::shared_ptr<GVSVGImage> GVSVGParser::definitionOfType<GVSVGImage>(const QString &) const;
template std::shared_ptr<GVSVGPathPath> GVSVGParser::definitionOfType<GVSVGPathPath>(const QString &) const;

void GVSVGParser::copyInheritableAttributes(const GVSVGAttributes &resolved, GVSVGGroup &group) {
    // Names without a value are not copied, so they cannot cover a value from farther out. The
    // resolved map already includes the outer groups.
    for (const QString &name : inheritableNames())
        if (resolved.contains(name)) group.inheritableAttributes.insert(name, resolved.value(name));
}

// ---- Dispatch ----

void GVSVGParser::startElement(const QString &name, const GVSVGAttributes &attributes) {
    // Loose words before a tspan or textPath must survive until its handler turns them into a
    // span. Another start tag discards the buffer, so white space between elements does not reach
    // a later text or style.
    if (!(currentTextElement_ && (name == u"tspan" || name == u"textPath"))) currentTextContent_.clear();
    // Inside a pattern, use and image belong to the pattern and are not drawn. Other names go
    // through the usual dispatch.
    if (currentPattern_) {
        if (name == u"use") return handlePatternChildUse(attributes);
        if (name == u"image") return handlePatternChildImage(attributes);
    }
    // Unknown names end up in handleShapeElement, where createShapeElement answers nullptr and
    // nothing is made.
    if (name == u"svg")
        handleSVGElement(attributes);
    else if (name == u"g")
        handleGroupElement(attributes);
    else if (name == u"defs")
        isInDefs_ = true;
    else if (name == u"pattern")
        handlePatternStart(attributes);
    else if (name == u"style")
        isInStyle_ = true;
    else if (name == u"symbol")
        handleSymbolElement(attributes);
    else if (name == u"use")
        handleUseElement(attributes);
    else if (name == u"linearGradient")
        handleLinearGradientStart(attributes);
    else if (name == u"radialGradient")
        handleRadialGradientStart(attributes);
    else if (name == u"stop")
        handleGradientStop(attributes);
    else if (name == u"filter")
        handleFilterStart(attributes);
    else if (name.startsWith(u"fe"))
        handleFilterPrimitive(name, attributes);
    else if (name == u"text")
        handleTextStart(attributes);
    else if (name == u"tspan")
        handleTSpanStart(attributes);
    else if (name == u"textPath")
        handleTextPathStart(attributes);
    else
        handleShapeElement(name, attributes);
}

void GVSVGParser::endElement(const QString &name) {
    if (name == u"g")
        popGroup();
    else if (name == u"symbol") {
        // Mirrors handleSymbolElement, which put one group on the stack and raised the depth by
        // one.
        popGroup();
        if (symbolDepth_ > 0) --symbolDepth_;
    } else if (name == u"defs")
        isInDefs_ = false;
    else if (name == u"pattern")
        currentPattern_.reset();
    else if (name == u"style") {
        // The rules are read at the end tag, when their whole text has been gathered. They take
        // part in resolving the elements that follow.
        isInStyle_ = false;
        parseCSSFromAccumulatedText();
    } else if (name == u"linearGradient" || name == u"radialGradient")
        finalizeCurrentGradient();
    else if (name == u"filter")
        handleFilterEnd();
    else if (name == u"feMerge")
        currentMergeIndex_ = -1;
    else if (name == u"text")
        handleTextEnd();
    else if (name == u"tspan")
        handleTSpanEnd();
    else if (name == u"textPath")
        handleTextPathEnd();
}

// ---- svg, g, symbol ----

void GVSVGParser::handleSVGElement(const GVSVGAttributes &attributes) {
    applyStylesToElement(*document_, attributes);
    // The document is at the bottom of the group stack, so what is copied here reaches the
    // elements below as the weakest source.
    copyInheritableAttributes(resolvedAttributesForElement(attributes), *document_);
    if (auto width = attribute(attributes, "width")) document_->width = floatValue(width);
    if (auto height = attribute(attributes, "height")) document_->height = floatValue(height);
    if (auto viewBox = attribute(attributes, "viewBox")) {
        GVSVGNumberScanner scanner(*viewBox);
        float v[4] = {0, 0, 0, 0};
        // A number that cannot be read is 0, so a short viewBox still gives a rectangle.
        for (float &value : v)
            if (!scanner.scanFloat(&value)) value = 0;
        document_->viewBox = QRectF(v[0], v[1], v[2], v[3]);
        // This has to follow the reading of width and height, which take precedence. With
        // viewBox="0 0 24 24" and neither of them given, the document becomes 24 by 24.
        if (std::abs(document_->width) < kTwoToMinus23) document_->width = v[2];
        if (std::abs(document_->height) < kTwoToMinus23) document_->height = v[3];
    }
}

void GVSVGParser::handleGroupElement(const GVSVGAttributes &attributes) {
    // The stack still lacks the new group but holds the document, so its size is 1 for a group
    // directly in the document. Returning without a push does not upset the matching popGroup,
    // because a refusal ends the parse.
    if (!admitElements(1) || !admitDepth(int(groupStack_.size()))) return;
    auto group = std::make_shared<GVSVGGroup>();
    applyStylesToElement(*group, attributes);
    const GVSVGAttributes resolved = resolvedAttributesForElement(attributes);
    copyInheritableAttributes(resolved, *group);
    // Registered at the start tag. The table shares the group, so children added later are found
    // through it as well.
    registerDefinition(group->identifier, group);
    // A group with display none goes on the stack but not into the tree. Its children are still
    // read into it, the end tag finds an entry to pop, and a use can find it by its id.
    if (resolved.value(QStringLiteral("display")) == u"none")
        groupStack_.append(group);
    else
        pushGroup(group);
}

void GVSVGParser::handleSymbolElement(const GVSVGAttributes &attributes) {
    if (!admitElements(1) || !admitDepth(int(groupStack_.size()))) return;
    auto group = std::make_shared<GVSVGGroup>();
    applyStylesToElement(*group, attributes);
    copyInheritableAttributes(resolvedAttributesForElement(attributes), *group);
    registerDefinition(group->identifier, group);
    // The symbol is drawn only through use elements: its content goes into its own group, which is not
    // attached to the tree.
    SymbolViewport viewport;
    if (auto viewBox = attribute(attributes, "viewBox")) {
        GVSVGNumberScanner scanner(*viewBox);
        float v[4] = {0, 0, 0, 0};
        // The scan stands before "&& complete" so that it runs for each value. Unlike the
        // document's viewBox, this one counts only when complete and of positive size; otherwise
        // it stays empty and resolveUseElement does no scaling.
        bool complete = true;
        for (float &value : v)
            complete = scanner.scanFloat(&value) && complete;
        if (complete && v[2] > 0 && v[3] > 0) viewport.viewBox = QRectF(v[0], v[1], v[2], v[3]);
    }
    viewport.preserveAspectRatio = attributes.value(QStringLiteral("preserveAspectRatio")).simplified();
    // Kept as text, because a percentage can be worked out only when a use is resolved.
    viewport.width = attribute(attributes, "width");
    viewport.height = attribute(attributes, "height");
    // The key is the address of the original group, so resolveUseElement looks it up with the
    // referenced element and not with the copy.
    symbols_.insert(group.get(), viewport);
    // While this is above 0, shapes and uses are kept even inside defs.
    ++symbolDepth_;
    groupStack_.append(group);
}

namespace {

// The transform that puts a symbol's viewBox into the viewport of the given size, by the alignment of
// "preserveAspectRatio" (default "xMidYMid meet"; "none" stretches; "slice" fills and overflows).
QTransform viewBoxTransform(const QRectF &viewBox, const QString &preserveAspectRatio, double width,
                            double height) {
    // The viewBox must have a width and height above 0, which handleSymbolElement has made sure
    // of. Putting "0 0 10 20" into 100 by 100 gives factors 10 and 5; "meet" takes 5, the content
    // is 50 wide, and xMid moves it right by half of the free 50, which is 25.
    const double sx = width / viewBox.width(), sy = height / viewBox.height();
    const QStringList words = preserveAspectRatio.split(u' ', Qt::SkipEmptyParts);
    // An empty string has no words, so the default alignment applies.
    const QString align = words.value(0, QStringLiteral("xMidYMid"));
    if (align == u"none") return QTransform(sx, 0, 0, sy, -viewBox.x() * sx, -viewBox.y() * sy);
    const double s = words.value(1) == u"slice" ? std::max(sx, sy) : std::min(sx, sy);
    double tx = -viewBox.x() * s, ty = -viewBox.y() * s;
    // With "slice" the free space can be negative: in the same example the factor is 10, the
    // content is 200 high, and YMid moves it up by 50. The Min alignments add nothing.
    const double freeX = width - viewBox.width() * s, freeY = height - viewBox.height() * s;
    if (align.contains(u"xMid")) tx += freeX / 2;
    if (align.contains(u"xMax")) tx += freeX;
    if (align.contains(u"YMid")) ty += freeY / 2;
    if (align.contains(u"YMax")) ty += freeY;
    return QTransform(s, 0, 0, s, tx, ty);
}

} // namespace

// ---- Shapes ----

GVSVGElementRef GVSVGParser::createShapeElement(const QString &name, const GVSVGAttributes &a) {
    // Presence and value are separate questions: length gives 0 for a missing attribute, so the
    // checks below use has to decide whether there is a shape at all.
    auto has = [&](const char *n) { return a.contains(QString::fromLatin1(n)); };
    auto length = [&](const char *n) { return floatValue(attribute(a, n)); };
    if (name == u"rect") {
        // One of the two is enough; the other is then 0. The ellipse follows the same rule with
        // its radii, while a line needs its four coordinates.
        if (!has("width") && !has("height")) return nullptr;
        auto rect = std::make_shared<GVSVGRect>();
        rect->x = length("x"), rect->y = length("y"), rect->width = length("width"),
        rect->height = length("height");
        rect->rx = length("rx"), rect->ry = length("ry");
        return rect;
    }
    if (name == u"circle") {
        if (!has("r")) return nullptr;
        auto circle = std::make_shared<GVSVGCircle>();
        circle->cx = length("cx"), circle->cy = length("cy"), circle->r = length("r");
        return circle;
    }
    if (name == u"ellipse") {
        if (!has("rx") && !has("ry")) return nullptr;
        auto ellipse = std::make_shared<GVSVGEllipse>();
        ellipse->cx = length("cx"), ellipse->cy = length("cy"), ellipse->rx = length("rx"),
        ellipse->ry = length("ry");
        return ellipse;
    }
    if (name == u"line") {
        if (!has("x1") || !has("y1") || !has("x2") || !has("y2")) return nullptr;
        auto line = std::make_shared<GVSVGLine>();
        line->x1 = length("x1"), line->y1 = length("y1"), line->x2 = length("x2"), line->y2 = length("y2");
        return line;
    }
    if (name == u"path") {
        if (!has("d")) return nullptr;
        auto path = std::make_shared<GVSVGPathPath>();
        path->dAttribute = a.value(QStringLiteral("d"));
        // After this dAttribute is not null, even when d was given without content.
        if (path->dAttribute.isNull()) path->dAttribute = QStringLiteral("");
        path->parsedPath = bezierPathFromDAttribute(path->dAttribute);
        return path;
    }
    if (name == u"polygon" || name == u"polyline") {
        if (!has("points")) return nullptr;
        // With fewer than four readable pieces there is no list, and the element is not made.
        const auto points = parsePointsString(a.value(QStringLiteral("points")));
        if (!points || points->size() < 2) return nullptr;
        if (name == u"polygon") {
            auto polygon = std::make_shared<GVSVGPolygon>();
            polygon->points = *points;
            return polygon;
        }
        auto polyline = std::make_shared<GVSVGPolyline>();
        polyline->points = *points;
        return polyline;
    }
    if (name == u"image") {
        // An image is made without a check on its attributes; what is missing is 0 or an empty
        // reference.
        auto image = std::make_shared<GVSVGImage>();
        image->href = hrefOf(a);
        image->x = length("x"), image->y = length("y"), image->width = length("width"),
        image->height = length("height");
        return image;
    }
    return nullptr;
}

void GVSVGParser::handleShapeElement(const QString &name, const GVSVGAttributes &attributes) {
    auto element = createShapeElement(name, attributes);
    if (!element || !admitElements(1)) return;
    applyStylesToElement(*element, attributes);
    // Registration comes before the two returns below, so a use can find a shape that stands in
    // defs or has display none.
    registerDefinition(element->identifier, element);
    if (isInDefs_ && symbolDepth_ == 0) return;
    const GVSVGAttributes resolved = resolvedAttributesForElement(attributes);
    if (resolved.value(QStringLiteral("display")) == u"none") return;
    currentGroup()->addChild(element);
    // A rect with a pattern fill is queued with its group, and resolvePendingPatternFills handles
    // it once the whole document has been read.
    if (auto rect = std::dynamic_pointer_cast<GVSVGRect>(element))
        if (auto patternId = patternIdFromFillString(resolved.value(QStringLiteral("fill"))))
            pendingPatternFills_.append({rect, currentGroup(), *patternId});
}

// ---- use ----

void GVSVGParser::handleUseElement(const GVSVGAttributes &attributes) {
    if (isInDefs_ && symbolDepth_ == 0) return;
    const QString reference = hrefOf(attributes);
    // References that do not start with '#' point outside this document and are ignored.
    if (!reference.startsWith(u'#')) return;
    const QString identifier = reference.mid(1);
    const auto it = defs_.constFind(identifier);
    // A known target is copied at once. Otherwise the attributes and the parent group are saved,
    // since the stack will have moved on by the time the use is resolved.
    if (it != defs_.constEnd())
        resolveUseElement(attributes, *it, currentGroup());
    else
        pendingUseElements_.append({attributes, currentGroup()});
}

void GVSVGParser::resolveUseElement(const GVSVGAttributes &attributes, const GVSVGDefinition &referenced,
                                    const GVSVGGroupRef &parentGroup) {
    // An id that names a gradient, filter or pattern has no element to copy.
    const auto element = std::get_if<GVSVGElementRef>(&referenced);
    if (!element || !*element) return;
    // The copy must keep the tree within its limits: count it and its depth below the parent first.
    const SubtreeMeasure measure = measureSubtree(**element);
    if (!admitElements(measure.size) || !admitCopiedContent(measure.content)) return;
    // The copied group sits one level below the parent. A group without inner groups used directly
    // in the document gives 1 + 1 - 1 = 1, the same depth that handleGroupElement would pass for
    // it.
    if (!admitDepth(chainDepth(parentGroup) + measure.groupHeight - 1)) return;
    // The changes below go into the copy, so the definition stays as it was read for other uses.
    GVSVGElementRef copy = (*element)->copy();

    // The list is put together from the outside in: the use's transform, its x and y, the symbol's
    // viewport, then the element's own entries. A use with transform="scale(2)" and x="10"
    // composes like "scale(2) translate(10 0)" in front of what the element has.
    QList<GVSVGTransformEntry> entries;
    if (auto own = attribute(attributes, "transform")) parseTransformAttribute(*own, &entries);
    const double x = floatValue(attribute(attributes, "x")), y = floatValue(attribute(attributes, "y"));
    if (std::abs(x) >= kTwoToMinus23 || std::abs(y) >= kTwoToMinus23) {
        GVSVGTransformEntry translate;
        translate.type = GVSVGTransformEntry::Translate;
        translate.tx = x, translate.ty = y;
        translate.transform = QTransform::fromTranslate(x, y);
        entries.append(translate);
    }
    // A symbol's content goes into the use's viewport: its viewBox scaled to the use's width and height
    // (else the symbol's own, else 100 %).
    if (const auto symbol = symbols_.constFind(element->get());
        symbol != symbols_.constEnd() && !symbol->viewBox.isEmpty()) {
        // Picks the use's own value, then the symbol's, then the whole. A blank value counts as
        // missing. "50%" of a whole of 200 is 100, while "10mm" goes through floatValue.
        const auto size = [&](const char *name, const std::optional<QString> &own, double whole) {
            auto text = attribute(attributes, name);
            if (!text || text->trimmed().isEmpty()) text = own;
            if (!text || text->trimmed().isEmpty() || text->trimmed().endsWith(u'%'))
                return (text && text->trimmed().endsWith(u'%') ? leadingNumber(*text) / 100 : 1.0) * whole;
            return floatValue(text);
        };
        const double w = size("width", symbol->width,
                              document_->viewBox.isEmpty() ? document_->width : document_->viewBox.width());
        const double h = size("height", symbol->height,
                              document_->viewBox.isEmpty() ? document_->height : document_->viewBox.height());
        // Without a positive size there is no viewport entry, and the content keeps its own scale.
        if (w > 0 && h > 0) {
            GVSVGTransformEntry viewport;
            viewport.type = GVSVGTransformEntry::Matrix;
            viewport.transform = viewBoxTransform(symbol->viewBox, symbol->preserveAspectRatio, w, h);
            entries.append(viewport);
        }
    }
    entries.append(copy->transformEntries);
    // With nothing to add, the copy keeps the transform it came with.
    if (!entries.isEmpty()) {
        copy->transformEntries = entries;
        copy->transform = GVSVGComposeTransformEntries(entries);
    }

    const GVSVGAttributes resolved = resolvedAttributesForElement(attributes);
    // A name that is present is also marked on the copy as explicitly set, so this has to be asked
    // before the value is applied.
    auto present = [&](const char *name) {
        const QString key = QString::fromLatin1(name);
        if (!resolved.contains(key)) return false;
        copy->explicitAttributes.insert(key);
        return true;
    };
    // The copy may come from an element with fill "none", so a colour has to switch drawsFill on
    // again.
    if (present("fill")) {
        const QString fill = resolved.value(QStringLiteral("fill"));
        if (fill.startsWith(u"url("))
            resolveGradientReference(fill, *copy, true);
        else if (fill == u"none")
            copy->drawsFill = false, copy->fillColor = cg::Color();
        else
            copy->fillColor = paintColor(fill, resolved), copy->drawsFill = true;
    }
    if (present("stroke")) {
        const QString stroke = resolved.value(QStringLiteral("stroke"));
        if (stroke.startsWith(u"url(")) {
            resolveGradientReference(stroke, *copy, false);
            copy->drawsStroke = true;
        } else if (stroke == u"none")
            copy->drawsStroke = false, copy->strokeColor = cg::Color();
        else
            copy->drawsStroke = true, copy->strokeColor = paintColor(stroke, resolved);
    }
    // The values here replace what the copy carried, whereas applyStylesToElement multiplies the
    // opacities.
    if (present("stroke-width"))
        copy->strokeWidth = leadingNumber(resolved.value(QStringLiteral("stroke-width")));
    if (present("opacity")) copy->opacity = leadingNumber(resolved.value(QStringLiteral("opacity")));
    if (present("fill-opacity"))
        copy->fillOpacity = leadingNumber(resolved.value(QStringLiteral("fill-opacity")));
    if (present("stroke-opacity"))
        copy->strokeOpacity = leadingNumber(resolved.value(QStringLiteral("stroke-opacity")));
    if (present("filter")) {
        const QString value = resolved.value(QStringLiteral("filter"));
        if (value.startsWith(u"url(")) {
            const qsizetype hash = value.indexOf(u'#'), close = value.indexOf(u')');
            if (hash >= 0 && close > hash)
                if (auto filter = definitionOfType<GVSVGFilter>(value.mid(hash + 1, close - hash - 1)))
                    copy->filter = filter->copy();
        }
    }
    parentGroup->addChild(copy);
}

void GVSVGParser::resolvePendingUseElements() {
    // The list is taken over and emptied first, so the loop runs over its own copy.
    const QList<PendingUse> pending = pendingUseElements_;
    pendingUseElements_.clear();
    for (const PendingUse &use : pending) {
        // parse looks at limitError_ right after this call and reports it.
        if (limitError_) return;
        // handleUseElement queues just references that start with '#', so dropping the first
        // character leaves the id. An id that is still unknown is logged and skipped, and the
        // document is kept.
        const QString identifier = hrefOf(use.attrs).mid(1);
        const auto it = defs_.constFind(identifier);
        if (it != defs_.constEnd())
            resolveUseElement(use.attrs, *it, use.parentGroup);
        else
            ns::log(QStringLiteral("SVG <use> element references unknown id '%1'").arg(identifier));
    }
}
