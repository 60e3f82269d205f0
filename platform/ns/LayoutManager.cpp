// Laying text into containers on Qt's text layout, and drawing it through the per-run hook.
//
// QTextLayout shapes each paragraph and finds its line breaks; the line heights and baselines are
// ours (from the fonts' unrounded metrics and the paragraph style), so line placement does not take
// QTextLine's rounded heights. Glyph positions come from QTextLine's glyph runs, moved onto our
// baselines.

#include "ns/LayoutManager.h"

#include "ns/TextStorage.h"

#include <QGlyphRun>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <limits>

namespace ns {

// One paragraph of the text with its shaped layout. ensureLayout cuts the text into these and
// layoutParagraph turns them into Lines. They are held by shared pointer so that the next layout
// can take an unchanged one over whole, shaping and broken lines included, and correct just its
// place in the text.
struct LayoutManager::Paragraph {
    qsizetype start = 0;           // first character in the text
    qsizetype length = 0;          // characters without the separator
    qsizetype separatorLength = 0; // 0, 1 or 2 (CR LF)
    // Place in paragraphs_. It is written again on reuse because lines find their paragraph
    // through it.
    size_t index = 0;
    // The paragraph's characters and attributes; a paragraph equal to one of the last layout keeps
    // that one's shaped text (only its lines are broken again).
    AttributedString source;
    // Set once the text, font and formats are in the layout. While it holds, layoutParagraph
    // leaves all three alone, which is right only because a reused paragraph has an equal source.
    bool shaped = false;
    QTextLayout layout;
    // The lines of the last layout, kept while the paragraph is unchanged so that a layout after an
    // edit elsewhere sets them again instead of breaking the paragraph anew (breaking reshapes it):
    // valid for the container, its width, padding and wrapping and the first-paragraph rule they were
    // made in. Starts are relative to the paragraph; the separator is added to the last line again.
    struct LaidLine;
    std::vector<LaidLine> laid;
    size_t laidContainer = 0;
    double laidWidth = 0, laidPadding = 0;
    LineBreakMode laidMode = LineBreakMode::WordWrapping;
    bool laidFirst = false;
};

// A laid line in container coordinates. lines_ holds them in text order and their ranges follow
// one another without gaps, which the binary search in lineForGlyph relies on. The container,
// paragraph and qtLine indexes hold for the current layout only.
struct LayoutManager::Line {
    size_t container = 0;
    qsizetype start = 0;  // first character in the text
    qsizetype length = 0; // characters, with the paragraph separator on a paragraph's last line
    QRectF rect;          // the line fragment, spacing included
    QRectF used;          // the used part
    double baseline = 0;  // from rect's top
    size_t paragraph = 0;
    // Number of this line in its paragraph's QTextLayout. Drawing and measuring fetch the
    // QTextLine again through it, so the layout must not be broken anew while this Line is in use.
    int qtLine = 0;
    // Ascent QTextLine used for its own baseline. It is subtracted from glyph positions before our
    // baseline is added.
    double qtAscent = 0;
    double leftEdge = 0;  // x where the line's text starts (alignment applied)
    double rightEdge = 0; // x where it ends
};

// A line stripped of what depends on its surroundings: its start counts from the paragraph and its
// length leaves out the separator. The three heights are kept apart so that setLaidLines can
// repeat the sums of a fresh layout. It is defined after Line because it holds one by value.
struct LayoutManager::Paragraph::LaidLine {
    Line line;
    double before = 0, height = 0, after = 0;
    bool last = false;
};

namespace {

// U+2028 is not among these, so a line separator stays inside its paragraph. CR LF is two
// separators to this test; ensureLayout joins them into one.
bool isParagraphSeparator(QChar c) {
    return c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar(0x2029);
}

// One table for all layout managers, created on first use. Its functions start out empty, so the
// drawing methods test a function before they call it.
LayoutManager::ContextFunctions &contextFunctionsStorage() {
    static LayoutManager::ContextFunctions functions;
    return functions;
}

// A missing attribute, a value of another type and a null font all lead to the default font, so
// measuring and drawing have a font to work with even for plain text.
Font fontOf(const AttributeDictionary &attributes) {
    const QVariant v = attributes.value(FontAttributeName);
    if (v.canConvert<Font>()) {
        Font font = v.value<Font>();
        if (!font.isNull()) return font;
    }
    return defaultTextFont();
}

ParagraphStyle paragraphStyleOf(const AttributeDictionary &attributes) {
    const QVariant v = attributes.value(ParagraphStyleAttributeName);
    return v.canConvert<ParagraphStyle>() ? v.value<ParagraphStyle>() : ParagraphStyle();
}

// Gives 0 for a missing, non-numeric, infinite or NaN value. A NaN let through here would spread
// into the line heights and from there into the y of the lines that follow.
double numberOf(const AttributeDictionary &attributes, const QString &name) {
    const QVariant v = attributes.value(name);
    bool ok = false;
    const double d = v.toDouble(&ok);
    return ok && std::isfinite(d) ? d : 0.0;
}

// AlignAbsolute matters for left and right: without it Qt swaps the two in right-to-left text.
// Natural uses AlignLeading, which does follow the direction of the text.
Qt::Alignment qtAlignment(TextAlignment alignment) {
    switch (alignment) {
    case TextAlignment::Right:
        return Qt::AlignRight | Qt::AlignAbsolute;
    case TextAlignment::Center:
        return Qt::AlignHCenter;
    case TextAlignment::Justified:
        return Qt::AlignJustify;
    case TextAlignment::Left:
        return Qt::AlignLeft | Qt::AlignAbsolute;
    case TextAlignment::Natural:
        break;
    }
    return Qt::AlignLeading;
}

} // namespace

Font defaultTextFont() {
    static const Font font = Font::fontWithName(QStringLiteral("Helvetica"), 12.0);
    return font;
}

// ---- TextContainer ----

void TextContainer::setSize(QSizeF size) {
    // Setting the same value keeps the finished layout. A real change drops the layout of all the
    // manager's containers, since text that moves in one moves the start of the next.
    if (size == size_) return;
    size_ = size;
    if (manager_) manager_->containerChanged();
}

void TextContainer::setLineFragmentPadding(double padding) {
    if (padding == padding_) return;
    padding_ = padding;
    if (manager_) manager_->containerChanged();
}

void TextContainer::setLineBreakMode(LineBreakMode mode) {
    if (mode == breakMode_) return;
    breakMode_ = mode;
    if (manager_) manager_->containerChanged();
}

// ---- LayoutManager ----

LayoutManager::LayoutManager() = default;

// Containers are shared and may outlive the manager, so their back pointers are cleared. A
// container that has since been given to another manager points there and is left alone.
LayoutManager::~LayoutManager() {
    if (storage_) storage_->removeLayoutManager(this);
    for (auto &container : containers_)
        if (container->manager_ == this) container->manager_ = nullptr;
}

void LayoutManager::setContextFunctions(ContextFunctions functions) {
    contextFunctionsStorage() = std::move(functions);
}

const LayoutManager::ContextFunctions &LayoutManager::contextFunctions() {
    return contextFunctionsStorage();
}

// Takes a snapshot, so later changes to the storage reach the layout through
// processEditingForTextStorage. The temporary attributes live on a string of spaces as long as the
// text, because only their positions matter; setting a new text drops them.
void LayoutManager::setTextStorage(TextStorage *storage) {
    storage_ = storage;
    text_ = storage ? storage->snapshot() : AttributedString();
    temporary_ = MutableAttributedString(QString(text_.length(), QLatin1Char(' ')));
    invalidateLayout();
}

void LayoutManager::setAttributedString(const AttributedString &text) {
    if (storage_) storage_->removeLayoutManager(this);
    text_ = text;
    temporary_ = MutableAttributedString(QString(text_.length(), QLatin1Char(' ')));
    invalidateLayout();
}

void LayoutManager::processEditingForTextStorage(TextStorage &storage, unsigned mask, Range newRange,
                                                 qsizetype changeInLength) {
    text_ = storage.snapshot();
    // The range before the edit is worked out from the range after it. Typing 3 characters over 5
    // selected gives a new length of 3 and a change of -2, so 3 - (-2) = 5 old spaces are replaced
    // by 3. An edit of attributes alone leaves the temporary ones as they are.
    if (mask & TextStorageEditedCharacters) {
        // Temporary attributes follow the characters around the edit; the edited characters have none.
        const qsizetype oldLength = qsizetype(newRange.length) - changeInLength;
        temporary_.replaceCharactersInRange(
            makeRange(qsizetype(newRange.location), std::max<qsizetype>(0, oldLength)),
            AttributedString(QString(qsizetype(newRange.length), QLatin1Char(' '))));
        // If the lengths still disagree the positions can no longer be matched to characters, so
        // the temporary attributes are dropped and the two strings are brought back to equal
        // length.
        if (temporary_.length() != text_.length())
            temporary_ = MutableAttributedString(QString(text_.length(), QLatin1Char(' ')));
    }
    invalidateLayout();
}

void LayoutManager::addTextContainer(const TextContainerRef &container) {
    insertTextContainer(container, containers_.size());
}

// A null container is ignored and an index past the end appends. The container now reports its
// changes to this manager, even if it belonged to another one before.
void LayoutManager::insertTextContainer(const TextContainerRef &container, size_t index) {
    if (!container) return;
    container->manager_ = this;
    containers_.insert(containers_.begin() + qsizetype(std::min(index, containers_.size())), container);
    invalidateLayout();
}

// An index out of range does nothing. Lines store container indexes, which shift here, so the
// layout has to be invalidated before any of them is used again.
void LayoutManager::removeTextContainerAtIndex(size_t index) {
    if (index >= containers_.size()) return;
    if (containers_[index]->manager_ == this) containers_[index]->manager_ = nullptr;
    containers_.erase(containers_.begin() + qsizetype(index));
    invalidateLayout();
}

void LayoutManager::containerChanged() {
    invalidateLayout();
}

// Marks the layout as stale and keeps the old paragraphs, from which the next ensureLayout picks
// those it can reuse. Nothing is laid until a query needs it, so several changes in a row cost one
// layout.
void LayoutManager::invalidateLayout() {
    valid_ = false;
}

// Does the layout if it is stale: cuts the text into paragraphs, lays them one after another
// through the containers, then places the extra line. Methods that read lines_ or paragraphs_ must
// come through here first. Pointers into lines_ do not survive a new layout.
void LayoutManager::ensureLayout() {
    if (valid_) return;
    valid_ = true;
    lines_.clear();
    std::vector<std::shared_ptr<Paragraph>> previous = std::move(paragraphs_);
    paragraphs_.clear();
    size_t reuse = 0;
    extraLineRect_.reset();
    extraLineUsedRect_.reset();
    firstUnlaid_ = 0;

    const QString &s = text_.string();
    const qsizetype n = s.size();
    // The bound is i <= n so that the end of the text is looked at too. For "a\nb" the paragraphs
    // start at 0 and 2. For "a\n" the second pass starts at 2, finds an empty paragraph after a
    // separator and stops, leaving it to the extra line.
    for (qsizetype i = 0; i <= n;) {
        qsizetype j = i;
        while (j < n && !isParagraphSeparator(s[j]))
            ++j;
        auto p = std::make_shared<Paragraph>();
        p->start = i;
        p->length = j - i;
        p->index = paragraphs_.size();
        if (j < n)
            p->separatorLength =
                (s[j] == QLatin1Char('\r') && j + 1 < n && s[j + 1] == QLatin1Char('\n')) ? 2 : 1;
        // The empty paragraph after a final separator (or of an empty text) is the extra line, not a
        // paragraph of its own.
        if (j == n && p->length == 0 && (n == 0 || isParagraphSeparator(s[n - 1]))) break;
        // Without the separator, so a paragraph whose LF became CR LF still counts as equal. The
        // comparison covers attributes too, because they decide the shaping.
        p->source = text_.attributedSubstringFromRange(makeRange(p->start, p->length));
        // An edit usually changes one paragraph: look for this one at the next place or the one after.
        for (size_t k = reuse; k < std::min(previous.size(), reuse + 2); ++k) {
            if (previous[k] && previous[k]->source == p->source) {
                // The shaped text stays valid, but an edit further up may have moved the
                // paragraph, and its separator is not part of the comparison.
                previous[k]->start = p->start;
                previous[k]->separatorLength = p->separatorLength;
                previous[k]->index = p->index;
                p = std::move(previous[k]);
                reuse = k + 1;
                break;
            }
        }
        paragraphs_.push_back(std::move(p));
        if (j >= n) break;
        i = j + paragraphs_.back()->separatorLength;
    }

    // The position for the next line, as container and y. Both are passed by reference through the
    // paragraphs, so each one goes on where the last ended. Without containers nothing is laid and
    // firstUnlaid_ stays 0.
    qsizetype containerIndex = 0;
    double y = 0;
    bool full = containers_.empty();
    for (size_t k = 0; k < paragraphs_.size() && !full; ++k) {
        Paragraph &p = *paragraphs_[k];
        layoutParagraph(p, containerIndex, y, full);
        if (full) break;
    }
    if (!full) {
        // Everything found a place, so the first unlaid character is the end of the text. When the
        // containers run out, layoutParagraph has set this already.
        firstUnlaid_ = n;
        // The extra line after a final separator, in the font of the last character.
        if (n == 0 || isParagraphSeparator(s[n - 1])) {
            const AttributeDictionary attributes =
                n > 0 ? text_.attributesAtIndex(n - 1) : AttributeDictionary();
            const Font font = fontOf(attributes);
            const ParagraphStyle style = paragraphStyleOf(attributes);
            // The same height rules as for ordinary lines, so that the line does not change height
            // when the first character is typed into it with the same attributes.
            double h = font.ascender() - font.descender() + font.leading();
            if (style.lineHeightMultiple > 0) h *= style.lineHeightMultiple;
            if (style.minimumLineHeight > 0) h = std::max(h, style.minimumLineHeight);
            if (style.maximumLineHeight > 0) h = std::min(h, style.maximumLineHeight);
            while (size_t(containerIndex) < containers_.size()) {
                const TextContainer &c = *containers_[size_t(containerIndex)];
                // At the top of a container the line is taken even if it is too tall, unlike an
                // ordinary line, which moves on. The small tolerance absorbs rounding in the
                // summed heights: 0.1 added three times gives slightly more than 0.3.
                if (y + h <= c.size().height() + 1e-9 || y == 0) {
                    const double pad = c.lineFragmentPadding();
                    const double head = style.firstLineHeadIndent;
                    extraLineRect_ = QRectF(0, y, c.size().width(), h + style.lineSpacing);
                    // What an ordinary line without text would get: with padding 5 and indent 20
                    // its text would start at 25, and padding on both sides gives x 20 and width
                    // 10.
                    extraLineUsedRect_ = QRectF(head, y, 2 * pad, h);
                    extraLineContainer_ = size_t(containerIndex);
                    break;
                }
                ++containerIndex;
                y = 0;
            }
        }
    }
}

namespace {
// Sets the lines a paragraph kept from the last layout at y, when they still hold there.
bool setLaidLines(LayoutManager::Paragraph &p, const std::vector<TextContainerRef> &containers,
                  std::vector<LayoutManager::Line> &lines, qsizetype containerIndex, double &y) {
    using Paragraph = LayoutManager::Paragraph;
    using Line = LayoutManager::Line;
    // Lines are kept for a single container, so a paragraph that now begins in another one is
    // broken again. An empty list means there is nothing to reuse.
    if (p.laid.empty() || size_t(containerIndex) != p.laidContainer ||
        size_t(containerIndex) >= containers.size())
        return false;
    const TextContainer &c = *containers[size_t(containerIndex)];
    // Width, padding and wrapping decide the breaks. Whether the paragraph opens the text decides
    // if its first line has spacing before it, so a change there also makes the kept heights
    // wrong.
    if (c.size().width() != p.laidWidth || c.lineFragmentPadding() != p.laidPadding ||
        c.lineBreakMode() != p.laidMode || (p.start == 0) != p.laidFirst)
        return false;
    // Every line must fit again where it lands, with the same sums as a fresh layout makes.
    double at = y;
    // A trial run that changes neither y nor the lines, so that on failure the caller can lay the
    // paragraph from the same position with nothing to undo. The space after a line is left out of
    // the test, as in layoutParagraph.
    for (const Paragraph::LaidLine &laid : p.laid) {
        if (at + laid.before + laid.height > c.size().height() + 1e-9) return false;
        at += laid.before + laid.height + laid.after;
    }
    for (const Paragraph::LaidLine &laid : p.laid) {
        Line l = laid.line;
        l.container = size_t(containerIndex);
        // Back from paragraph to text positions. The separator is added from the paragraph's
        // present value, which may differ from the one the line was made with.
        l.start += p.start;
        if (laid.last) l.length += p.separatorLength;
        l.paragraph = p.index;
        l.rect.moveTop(y);
        l.used.moveTop(y + laid.before);
        lines.push_back(l);
        y += laid.before + laid.height + laid.after;
    }
    return true;
}
} // namespace

// Appends the paragraph's lines to lines_ and moves containerIndex and y past them. It reuses
// shaping and lines where it can. When the containers run out it sets full and firstUnlaid_, and
// the lines already placed stay.
void LayoutManager::layoutParagraph(Paragraph &p, qsizetype &containerIndex, double &y, bool &full) {
    const QString text = text_.string().mid(p.start, p.length);
    // The index is valid for an empty paragraph too, because one without a separator does not get
    // here; its separator then supplies the attributes. The style of this first character rules
    // the whole paragraph, whatever style later characters carry.
    const AttributeDictionary first = text_.attributesAtIndex(p.start);
    const ParagraphStyle style = paragraphStyleOf(first);
    const Font baseFont = fontOf(first);

    if (!p.shaped) {
        p.layout.setText(text);
        // The fonts are sized in pixels, one per point (Font::qFont).
        p.layout.setFont(baseFont.qFont());
    }
    QList<QTextLayout::FormatRange> formats;
    if (!p.shaped)
        text_.enumerateAttributes(makeRange(p.start, p.length),
                                  [&](const AttributeDictionary &a, Range r, bool *) {
                                      QTextLayout::FormatRange range;
                                      // Format ranges count from the start of the paragraph: bold
                                      // on characters 14 to 16 of the text, in a paragraph
                                      // starting at 10, becomes start 4 and length 3.
                                      range.start = int(qsizetype(r.location) - p.start);
                                      range.length = int(r.length);
                                      QFont font = fontOf(a).qFont();
                                      const double kern = numberOf(a, KernAttributeName);
                                      // An absolute distance added after each character. A kern of
                                      // 0 leaves the font's own spacing untouched.
                                      if (kern != 0) font.setLetterSpacing(QFont::AbsoluteSpacing, kern);
                                      range.format.setFont(font, QTextCharFormat::FontPropertiesAll);
                                      formats.push_back(range);
                                  });
    if (!p.shaped) p.layout.setFormats(formats);
    p.shaped = true;
    QTextOption option;
    // Design metrics keep the advances from being rounded to the device, matching the unrounded
    // heights used below.
    option.setUseDesignMetrics(true);
    option.setAlignment(qtAlignment(style.alignment));

    const size_t paragraphIndex = p.index;
    const bool firstParagraph = p.start == 0;

    auto containerAt = [&](qsizetype index) -> const TextContainer * {
        return size_t(index) < containers_.size() ? containers_[size_t(index)].get() : nullptr;
    };
    const TextContainer *container = containerAt(containerIndex);
    if (!container) {
        full = true;
        firstUnlaid_ = p.start;
        return;
    }
    // Taken from the container the paragraph starts in; lines that go on into later containers
    // keep it. With word wrapping a word wider than the line is still broken inside.
    option.setWrapMode(container->lineBreakMode() == LineBreakMode::CharWrapping
                           ? QTextOption::WrapAnywhere
                           : QTextOption::WrapAtWordBoundaryOrAnywhere);
    // Must come before beginLayout, which discards the QTextLayout lines that the kept ones refer
    // to by number.
    if (setLaidLines(p, containers_, lines_, containerIndex, y)) return;
    p.laid.clear();
    bool oneContainer = true;
    const qsizetype startContainer = containerIndex;
    p.layout.setTextOption(option);
    // Without the cache QTextLayout drops most of its results at endLayout, and later calls for
    // glyph runs and cursor positions would have to work them out again.
    p.layout.setCacheEnabled(true);

    p.layout.beginLayout();
    bool firstLine = true;
    while (true) {
        QTextLine line = p.layout.createLine();
        if (!line.isValid()) break;

        // Places the line in the current container; moves on to the next one while it does not fit.
        while (true) {
            const double W = container->size().width();
            const double pad = container->lineFragmentPadding();
            const double head = firstLine ? style.firstLineHeadIndent : style.headIndent;
            // A positive tail indent is measured from the left edge, zero or a negative one from
            // the right. With W 200, 150 ends the text at 150 and -20 at 180. With padding 5 and
            // head indent 10, the latter leaves x0 15 and a width of 180 - 5 - 15 = 160.
            const double right = style.tailIndent > 0 ? std::min(style.tailIndent, W) : W + style.tailIndent;
            const double x0 = pad + head;
            const double width = std::max(0.0, right - pad - x0);
            // Setting the width is what breaks the line, so its start, length and natural width
            // may be read only afterwards. The y stays 0 for all lines: their real height lives in
            // our Line, and a glyph's y in the layout is just QTextLine's ascent.
            line.setLineWidth(width);
            line.setPosition(QPointF(x0, 0));

            const qsizetype from = p.start + line.textStart();
            const qsizetype count = line.textLength();
            double ascent = 0, descent = 0, leading = 0;
            // A raised character needs more room above, a lowered one more below. With ascender 11
            // and descender -3, an offset of 4 gives ascent 15 and descent 3; an offset of -4
            // gives 11 and 7. The largest of each over the line's runs counts.
            auto measure = [&](const AttributeDictionary &a) {
                const Font f = fontOf(a);
                const double b = numberOf(a, BaselineOffsetAttributeName);
                ascent = std::max(ascent, f.ascender() + std::max(0.0, b));
                descent = std::max(descent, -f.descender() - std::min(0.0, b));
                leading = std::max(leading, f.leading());
            };
            // A line without characters would measure as 0 high, so it takes its height from the
            // attributes at the start of the paragraph.
            if (count > 0)
                text_.enumerateAttributes(makeRange(from, count),
                                          [&](const AttributeDictionary &a, Range, bool *) { measure(a); });
            else
                measure(p.length + p.separatorLength > 0 ? text_.attributesAtIndex(p.start) : first);
            // The order matters: the multiple is applied first and the maximum last, so the
            // maximum wins. A natural height of 14 with multiple 1.5 becomes 21, and a maximum of
            // 18 cuts it to 18.
            double h = ascent + descent + leading;
            if (style.lineHeightMultiple > 0) h *= style.lineHeightMultiple;
            if (style.minimumLineHeight > 0) h = std::max(h, style.minimumLineHeight);
            if (style.maximumLineHeight > 0) h = std::min(h, style.maximumLineHeight);
            // The first paragraph of the text has no space before it. Later ones keep theirs even
            // at the top of a container.
            const double before = (firstLine && !firstParagraph) ? style.paragraphSpacingBefore : 0;
            const bool lastLine = line.textStart() + line.textLength() >= p.length;

            // Only the space before and the line itself must fit; spacing after it may hang over
            // the bottom. On a move the loop runs again for the same QTextLine, since the next
            // container may have another width and so another break. Containers too short for the
            // line are passed over.
            if (y + before + h > container->size().height() + 1e-9) {
                ++containerIndex;
                y = 0;
                oneContainer = false;
                container = containerAt(containerIndex);
                if (!container) {
                    full = true;
                    // The line's start does not depend on the width tried, so this is the first
                    // character without a place. The layout is ended because earlier lines of this
                    // paragraph still read from it.
                    firstUnlaid_ = from;
                    p.layout.endLayout();
                    p.laid.clear();
                    return;
                }
                continue;
            }

            Line l;
            l.container = size_t(containerIndex);
            l.start = from;
            // The separator belongs to the last line, so that line ranges cover the text without
            // holes and a separator's index finds a line.
            l.length = count + (lastLine ? p.separatorLength : 0);
            l.paragraph = paragraphIndex;
            l.qtLine = line.lineNumber();
            l.qtAscent = line.ascent();
            const double after = style.lineSpacing + (lastLine ? style.paragraphSpacing : 0);
            l.rect = QRectF(0, y, W, before + h + after);
            // Measured up from the bottom, so height from a multiple or minimum goes above the
            // text. With ascent 11, descent 3 and a height raised from 14 to 21, the baseline is
            // at 18 instead of 11.
            l.baseline = before + h - descent;
            // The last line of a justified paragraph is not stretched, so its right edge comes
            // from its natural width and not from the full width.
            const bool justified = style.alignment == TextAlignment::Justified && !lastLine;
            l.leftEdge = line.cursorToX(line.textStart());
            l.rightEdge = justified ? x0 + width : l.leftEdge + line.naturalTextWidth();
            if (l.rightEdge < l.leftEdge) {
                l.leftEdge = std::min(l.leftEdge, l.rightEdge);
                l.rightEdge = l.leftEdge + line.naturalTextWidth();
            }
            // The padding counts as used: text from 5 to 85 with padding 5 gives x 0 and width 90.
            // Spacing before and after the line is left out.
            l.used = QRectF(l.leftEdge - pad, y + before, (l.rightEdge - l.leftEdge) + 2 * pad, h);
            lines_.push_back(l);
            Paragraph::LaidLine laid{l, before, h, after, lastLine};
            // Stored independently of the paragraph's place and separator, both of which may
            // change while its source stays equal. setLaidLines adds them back.
            laid.line.start -= p.start;
            if (lastLine) laid.line.length -= p.separatorLength;
            p.laid.push_back(laid);
            y += before + h + after;
            firstLine = false;
            break;
        }
    }
    p.layout.endLayout();
    // Kept only for a non-empty paragraph laid in one container (an empty one is measured by its
    // separator, which its source does not hold).
    if (!oneContainer || p.length == 0 || p.laid.empty()) {
        p.laid.clear();
        return;
    }
    // The conditions setLaidLines checks. As the paragraph stayed in one container, `container` is
    // still the one it began in.
    p.laidContainer = size_t(startContainer);
    p.laidWidth = container->size().width();
    p.laidPadding = container->lineFragmentPadding();
    p.laidMode = container->lineBreakMode();
    p.laidFirst = firstParagraph;
}

// Finds the first line starting after the index and steps back one: with starts 0, 6 and 12, index
// 8 finds 12 and returns the line at 6. Null for an index outside the laid lines, which includes
// the end of the text and unlaid characters. The pointer lasts until the next layout.
const LayoutManager::Line *LayoutManager::lineForGlyph(qsizetype glyphIndex) {
    ensureLayout();
    if (lines_.empty()) return nullptr;
    auto it = std::upper_bound(lines_.begin(), lines_.end(), glyphIndex,
                               [](qsizetype g, const Line &l) { return g < l.start; });
    if (it == lines_.begin()) return nullptr;
    --it;
    if (glyphIndex >= it->start + std::max<qsizetype>(it->length, 1)) return nullptr;
    return &*it;
}

// Glyph indexes here are character indexes, one for one, whatever glyphs the font really uses.
// Unlaid characters are counted too.
qsizetype LayoutManager::numberOfGlyphs() {
    return text_.length();
}

qsizetype LayoutManager::firstUnlaidCharacterIndex() {
    ensureLayout();
    return firstUnlaid_;
}

// The containers are laid together, since where one starts depends on those before it.
void LayoutManager::ensureLayoutForTextContainer(const TextContainer *) {
    ensureLayout();
}

Range LayoutManager::glyphRangeForTextContainer(const TextContainer *container) {
    ensureLayout();
    qsizetype from = -1, to = -1;
    for (const Line &l : lines_) {
        // Lines are in text order and containers are filled in turn, so one container's lines are
        // neighbours and its first start and last end give the range.
        if (containers_[l.container].get() != container) continue;
        if (from < 0) from = l.start;
        to = l.start + l.length;
    }
    if (from < 0) {
        // No line: the range is empty, where the container's text would begin.
        qsizetype at = firstUnlaid_;
        for (const Line &l : lines_)
            if (l.container < containers_.size()) {
                const auto index = size_t(std::find_if(containers_.begin(), containers_.end(),
                                                       [&](const auto &c) { return c.get() == container; }) -
                                          containers_.begin());
                if (l.container < index) at = l.start + l.length;
            }
        return makeRange(std::min(at, text_.length()), 0);
    }
    return makeRange(from, to - from);
}

QRectF LayoutManager::usedRectForTextContainer(const TextContainer *container) {
    ensureLayout();
    QRectF used;
    bool any = false;
    auto unite = [&](const QRectF &r) {
        used = any ? used.united(r) : r;
        any = true;
    };
    for (const Line &l : lines_)
        if (containers_[l.container].get() == container) unite(l.used);
    // Counting the extra line makes the used height grow as soon as a final separator is typed,
    // before any text follows it.
    if (extraLineUsedRect_ && extraLineContainer_ < containers_.size() &&
        containers_[extraLineContainer_].get() == container)
        unite(*extraLineUsedRect_);
    return any ? used : QRectF();
}

TextContainer *LayoutManager::textContainerForGlyphAtIndex(qsizetype glyphIndex, Range *effectiveRange) {
    const Line *l = lineForGlyph(glyphIndex);
    if (!l) return nullptr;
    TextContainer *c = containers_[l->container].get();
    if (effectiveRange) *effectiveRange = glyphRangeForTextContainer(c);
    return c;
}

// Both index kinds are the same, so converting only clamps to the text: location 8 with length 5
// in a text of 10 gives 8 and 2. glyphRangeForCharacterRange relies on this too.
Range LayoutManager::characterRangeForGlyphRange(Range glyphRange, Range *actualGlyphRange) {
    const qsizetype n = text_.length();
    const qsizetype from = std::clamp<qsizetype>(qsizetype(glyphRange.location), 0, n);
    const qsizetype to = std::clamp<qsizetype>(rangeEnd(glyphRange), from, n);
    if (actualGlyphRange) *actualGlyphRange = makeRange(from, to - from);
    return makeRange(from, to - from);
}

Range LayoutManager::glyphRangeForCharacterRange(Range characterRange, Range *actualCharacterRange) {
    return characterRangeForGlyphRange(characterRange, actualCharacterRange);
}

// The range includes the paragraph separator on a last line. Without a line the result is an empty
// rectangle and the range is left as the caller had it.
QRectF LayoutManager::lineFragmentRectForGlyphAtIndex(qsizetype glyphIndex, Range *effectiveGlyphRange) {
    const Line *l = lineForGlyph(glyphIndex);
    if (!l) return {};
    if (effectiveGlyphRange) *effectiveGlyphRange = makeRange(l->start, l->length);
    return l->rect;
}

QRectF LayoutManager::lineFragmentUsedRectForGlyphAtIndex(qsizetype glyphIndex, Range *effectiveGlyphRange) {
    const Line *l = lineForGlyph(glyphIndex);
    if (!l) return {};
    if (effectiveGlyphRange) *effectiveGlyphRange = makeRange(l->start, l->length);
    return l->used;
}

void LayoutManager::enumerateLineFragmentsForGlyphRange(
    Range glyphRange, const std::function<void(QRectF, QRectF, TextContainer *, Range, bool *)> &block) {
    ensureLayout();
    const qsizetype from = qsizetype(glyphRange.location), to = rangeEnd(glyphRange);
    bool stop = false;
    for (const Line &l : lines_) {
        const qsizetype end = l.start + std::max<qsizetype>(l.length, 1);
        // With from + 1 an empty range still finds the line it lies in: location 6, length 0
        // visits the line starting at 6. The block must not cause a new layout, as this loop is
        // walking lines_.
        if (end <= from || l.start >= std::max(to, from + 1)) continue;
        block(l.rect, l.used, containers_[l.container].get(), makeRange(l.start, l.length), &stop);
        if (stop) return;
    }
}

QRectF LayoutManager::extraLineFragmentRect() {
    ensureLayout();
    return extraLineRect_.value_or(QRectF());
}

QRectF LayoutManager::extraLineFragmentUsedRect() {
    ensureLayout();
    return extraLineUsedRect_.value_or(QRectF());
}

QPointF LayoutManager::locationForGlyphAtIndex(qsizetype glyphIndex) {
    const Line *l = lineForGlyph(glyphIndex);
    if (!l) return {};
    const Paragraph &p = *paragraphs_[l->paragraph];
    const QTextLine line = p.layout.lineAt(l->qtLine);
    // The layout does not contain the separator, so its position is capped to the end of the text,
    // just after the last character.
    const int cursor = int(std::min(glyphIndex - p.start, p.length));
    return QPointF(line.cursorToX(cursor) - l->rect.x(), l->baseline);
}

double LayoutManager::baselineOffsetForGlyphAtIndex(qsizetype glyphIndex) {
    const Line *l = lineForGlyph(glyphIndex);
    return l ? l->baseline : 0.0;
}

// Gives one rectangle per line touched, as high as the line's used part, so spacing between lines
// stays uncovered. A null container means all of them.
std::vector<QRectF> LayoutManager::rectArrayForCharacterRange(Range characterRange, Range,
                                                              const TextContainer *container) {
    ensureLayout();
    std::vector<QRectF> rects;
    const qsizetype from = qsizetype(characterRange.location), to = rangeEnd(characterRange);
    for (const Line &l : lines_) {
        if (container && containers_[l.container].get() != container) continue;
        const qsizetype a = std::max(from, l.start), b = std::min(to, l.start + l.length);
        // Lines outside the range are skipped. An empty range is let through where it lies in the
        // line and gives a rectangle of width 0.
        if (b < a || (b == a && !(from == to && a == from))) continue;
        const Paragraph &p = *paragraphs_[l.paragraph];
        const QTextLine line = p.layout.lineAt(l.qtLine);
        const double x1 = line.cursorToX(int(std::min(a - p.start, p.length)));
        // The layout has no position past the text, so a range that takes in the separator ends at
        // the line's right edge. For 5 characters and a line feed at the start of the text, range
        // 3 to 6 has b 6 > 5.
        const bool throughSeparator = b > p.start + p.length;
        const double x2 = throughSeparator ? std::max(line.cursorToX(int(p.length)), l.rightEdge)
                                           : line.cursorToX(int(std::min(b - p.start, p.length)));
        // In right-to-left text the end lies left of the start, hence the smaller x and the
        // absolute width.
        rects.emplace_back(std::min(x1, x2), l.used.y(), std::abs(x2 - x1), l.used.height());
    }
    return rects;
}

// Unites the outlines of the glyphs, not their line heights, so the box can be smaller than the
// line or stick out of it. Separators and glyphs without ink, such as spaces, add nothing; with no
// ink at all the result is an empty rectangle.
QRectF LayoutManager::boundingRectForGlyphRange(Range glyphRange, const TextContainer *container) {
    ensureLayout();
    QRectF box;
    bool any = false;
    const qsizetype from = qsizetype(glyphRange.location), to = rangeEnd(glyphRange);
    for (const Line &l : lines_) {
        if (container && containers_[l.container].get() != container) continue;
        const qsizetype a = std::max(from, l.start), b = std::min(to, l.start + l.length);
        if (b <= a) continue;
        const Paragraph &p = *paragraphs_[l.paragraph];
        const QTextLine line = p.layout.lineAt(l.qtLine);
        const qsizetype textEnd = std::min(b, p.start + p.length);
        if (textEnd <= a) continue;
        for (const QGlyphRun &run : line.glyphRuns(int(a - p.start), int(textEnd - a))) {
            const QRawFont raw = run.rawFont();
            const QList<quint32> glyphs = run.glyphIndexes();
            const QList<QPointF> positions = run.positions();
            for (qsizetype i = 0; i < glyphs.size(); ++i) {
                QRectF r = raw.boundingRect(glyphs[i]);
                if (r.isEmpty()) continue;
                // Swaps QTextLine's baseline for ours: a glyph at y 12 with qtAscent 12, in a line
                // at 40 with baseline 14, moves to 12 - 12 + 40 + 14 = 54.
                r.translate(positions[i].x(), positions[i].y() - l.qtAscent + l.rect.y() + l.baseline);
                box = any ? box.united(r) : r;
                any = true;
            }
        }
    }
    return any ? box : QRectF();
}

std::vector<QRectF> LayoutManager::lineInkBoundsForTextContainer(const TextContainer *container) {
    ensureLayout();
    std::vector<QRectF> bounds;
    for (const Line &l : lines_) {
        if (container && containers_[l.container].get() != container) continue;
        // A line without ink adds an empty rectangle, so the entries stay in step with the
        // container's lines.
        bounds.push_back(boundingRectForGlyphRange(makeRange(l.start, l.length), nullptr));
    }
    return bounds;
}

qsizetype LayoutManager::characterIndexForPoint(QPointF point, const TextContainer *container,
                                                double *fraction) {
    ensureLayout();
    const Line *best = nullptr;
    for (const Line &l : lines_) {
        if (container && containers_[l.container].get() != container) continue;
        // Takes the last line whose top is at or above the point. A point above the first line
        // gets the first and one below the last gets the last. Without any line the text length is
        // returned.
        if (!best || point.y() >= l.rect.top()) best = &l;
        if (point.y() < l.rect.bottom()) break;
    }
    if (fraction) *fraction = 0;
    if (!best) return text_.length();
    const Paragraph &p = *paragraphs_[best->paragraph];
    const QTextLine line = p.layout.lineAt(best->qtLine);
    const int cursor = line.xToCursor(point.x(), QTextLine::CursorBetweenCharacters);
    // Keeps the result on the chosen line: for a line of 6 characters starting at 6, a point right
    // of its end gives cursor 12, which would be the next line's start, so 11 is returned.
    qsizetype index = std::clamp<qsizetype>(p.start + cursor, best->start,
                                            best->start + std::max<qsizetype>(0, best->length - 1));
    if (fraction && index < p.start + p.length) {
        const double x1 = line.cursorToX(int(index - p.start)), x2 = line.cursorToX(int(index - p.start + 1));
        if (x2 > x1) *fraction = std::clamp((point.x() - x1) / (x2 - x1), 0.0, 1.0);
    }
    return std::min(index, text_.length());
}

// ---- Temporary attributes ----

void LayoutManager::addTemporaryAttribute(const QString &name, const QVariant &value, Range characterRange) {
    temporary_.addAttribute(name, value, characterRange);
}

void LayoutManager::removeTemporaryAttribute(const QString &name, Range characterRange) {
    temporary_.removeAttribute(name, characterRange);
}

AttributeDictionary LayoutManager::temporaryAttributesAtCharacterIndex(qsizetype index,
                                                                       Range *effectiveRange) const {
    return temporary_.attributesAtIndex(index, effectiveRange);
}

// The text's attributes with the temporary ones laid over them, a temporary value winning under
// the same name. The effective range is where both stay constant: runs 0 to 10 and 4 to 20 give 4
// to 10. It is at least 1 long, so a loop stepping by it moves on.
AttributeDictionary LayoutManager::drawingAttributes(qsizetype index, Range *effective) const {
    Range a, b;
    AttributeDictionary attributes = text_.attributesAtIndex(index, &a);
    const AttributeDictionary temporary = temporary_.attributesAtIndex(index, &b);
    for (auto it = temporary.begin(); it != temporary.end(); ++it)
        attributes.insert(it.key(), it.value());
    if (effective) {
        const qsizetype from = std::max(qsizetype(a.location), qsizetype(b.location));
        qsizetype to = std::min(rangeEnd(a), rangeEnd(b));
        if (b.length == 0) to = rangeEnd(a);
        *effective = makeRange(from, std::max<qsizetype>(to - from, 1));
    }
    return attributes;
}

// ---- Drawing ----

void LayoutManager::drawGlyphsForGlyphRange(Range glyphRange, QPointF origin, cg::Context &context) {
    ensureLayout();
    const qsizetype from = qsizetype(glyphRange.location), to = rangeEnd(glyphRange);
    for (const Line &l : lines_) {
        if (l.start + l.length <= from || l.start >= to) continue;
        drawLine(l, glyphRange, origin, context);
    }
}

void LayoutManager::drawLine(const Line &l, Range glyphRange, QPointF origin, cg::Context &context) {
    const Paragraph &p = *paragraphs_[l.paragraph];
    const QTextLine line = p.layout.lineAt(l.qtLine);
    const qsizetype from = std::max(qsizetype(glyphRange.location), l.start);
    // Stops before the separator, which has no glyph in the layout.
    const qsizetype to = std::min({rangeEnd(glyphRange), l.start + l.length, p.start + p.length});
    // y of this line's glyphs: our baseline in place of QTextLine's.
    const double dy = origin.y() + l.rect.y() + l.baseline - l.qtAscent;
    static const QTransform flipped(1, 0, 0, -1, 0, 0);
    // Each pass covers a stretch with constant attributes, so one font, offset, colour and
    // underline serve all of it.
    for (qsizetype at = from; at < to;) {
        Range segment;
        const AttributeDictionary attributes = drawingAttributes(at, &segment);
        const qsizetype end = std::min(to, rangeEnd(segment));
        const Font font = fontOf(attributes);
        const double baselineOffset = numberOf(attributes, BaselineOffsetAttributeName);
        for (const QGlyphRun &run : line.glyphRuns(int(at - p.start), int(end - at))) {
            const QList<quint32> glyphs = run.glyphIndexes();
            if (glyphs.isEmpty()) continue;
            QList<QPointF> positions = run.positions();
            for (QPointF &position : positions)
                position = QPointF(origin.x() + position.x(), dy + position.y() - baselineOffset);
            // A glyph from a fallback face (a character the run's font lacks) is shown in that face.
            const QRawFont raw = run.rawFont();
            // A glyph index means something only in the face it came from. If the run's face
            // differs from the attribute's font, that font would show other glyphs for the same
            // indexes.
            const QRawFont own = font.rawFont();
            Font runFont = font;
            if (raw.familyName() != own.familyName() || raw.styleName() != own.styleName())
                runFont = Font::fontWithRawFont(raw);
            showCGGlyphs(glyphs.constData(), positions.constData(), size_t(glyphs.size()), runFont, flipped,
                         attributes, context);
        }
        const int underline = attributes.value(UnderlineStyleAttributeName).toInt();
        if (underline != 0) {
            const double x1 = line.cursorToX(int(at - p.start)), x2 = line.cursorToX(int(end - p.start));
            // The low four bits choose the form: 2 doubles the thickness and 9 adds a second line
            // below. Other values that are not 0 give a single line. The thickness is at least 0.5
            // before doubling, so that it stays visible.
            const double thickness =
                std::max(0.5, font.underlineThickness()) * ((underline & 0xf) == 2 ? 2 : 1);
            // dy plus qtAscent is our baseline. y grows downwards, so a negative underline
            // position lands below the baseline and a positive baseline offset raises the line
            // along with the text.
            const double y = dy + l.qtAscent - font.underlinePosition() - baselineOffset;
            drawUnderline(
                QRectF(origin.x() + std::min(x1, x2), y - thickness / 2, std::abs(x2 - x1), thickness),
                attributes, context);
            // The second line leaves a gap of one thickness: with thickness 1 the first covers y -
            // 0.5 to y + 0.5 and the second y + 1.5 to y + 2.5.
            if ((underline & 0xf) == 9)
                drawUnderline(
                    QRectF(origin.x() + std::min(x1, x2), y + thickness * 1.5, std::abs(x2 - x1), thickness),
                    attributes, context);
        }
        at = end;
    }
}

void LayoutManager::drawBackgroundForGlyphRange(Range glyphRange, QPointF origin, cg::Context &context) {
    const auto &functions = contextFunctions();
    if (!functions.fillRect) return;
    ensureLayout();
    // Reads the text's own attributes; temporary ones are not looked at here. The rectangles cover
    // the lines of all containers and are moved by the same origin.
    text_.enumerateAttribute(BackgroundColorAttributeName, glyphRange,
                             [&](const QVariant &value, Range r, bool *) {
                                 if (!value.canConvert<QColor>() || !value.isValid()) return;
                                 const QColor color = value.value<QColor>();
                                 for (const QRectF &rect : rectArrayForCharacterRange(r, r, nullptr))
                                     functions.fillRect(context, rect.translated(origin), color);
                             });
}

// The last step before the hook. Without a showGlyphs function nothing is drawn, and without a
// usable colour the glyphs are black. The two arrays belong to the caller's loop and last only for
// the call, so the hook must not keep the pointers.
void LayoutManager::showCGGlyphs(const quint32 *glyphs, const QPointF *positions, size_t count,
                                 const Font &font, const QTransform &textMatrix,
                                 const AttributeDictionary &attributes, cg::Context &context) {
    const auto &functions = contextFunctions();
    if (!functions.showGlyphs) return;
    const QVariant colour = attributes.value(ForegroundColorAttributeName);
    const QColor fill =
        colour.canConvert<QColor>() && colour.isValid() ? colour.value<QColor>() : QColor(Qt::black);
    functions.showGlyphs(context, glyphs, positions, count, font.rawFont(), textMatrix, fill);
}

// Underlines take the text's foreground colour, with the same fallback to black as the glyphs, so
// the two match.
void LayoutManager::drawUnderline(QRectF rect, const AttributeDictionary &attributes, cg::Context &context) {
    const auto &functions = contextFunctions();
    if (!functions.fillRect) return;
    const QVariant colour = attributes.value(ForegroundColorAttributeName);
    const QColor fill =
        colour.canConvert<QColor>() && colour.isValid() ? colour.value<QColor>() : QColor(Qt::black);
    functions.fillRect(context, rect, fill);
}

} // namespace ns
