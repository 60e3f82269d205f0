// The text commands: kerning, leading and baseline steps, size ramps, find and replace, text from
// automation (plain, Markdown, HTML), range replacement with undo and the glyph outline. All but the
// range replacement and the outline edit the transaction copy, so one commit makes one undo step.

#include "text/GVTextArea.h"

#include "cg/BitmapContext.h"
#include "foundation/GVLog.h"
#include "layers/GVDocumentInterface.h"
#include "ns/HTMLText.h"
#include "ns/ParagraphStyle.h"
#include "ns/UndoManager.h"
#include "text/GVTextBezierNSLayoutManager.h"

#include <QTextBoundaryFinder>

namespace {

// The words of a text as the platform's word enumeration finds them (runs of letters and digits).
std::vector<ns::Range> wordRanges(const QString &text) {
    std::vector<ns::Range> words;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Word, text);
    qsizetype start = -1;
    // The loop pairs each start of an item with the next end. In "ab cd" it stops at 2, where an
    // end has no recorded start and is passed over, then at 3 and 5, which gives the range {3, 2}.
    // The word at 0 is therefore left to the code after the loop.
    for (qsizetype at = finder.toNextBoundary(); at >= 0; at = finder.toNextBoundary()) {
        if (finder.boundaryReasons() & QTextBoundaryFinder::StartOfItem) start = at;
        if ((finder.boundaryReasons() & QTextBoundaryFinder::EndOfItem) && start >= 0) {
            words.push_back(ns::makeRange(start, at - start));
            start = -1;
        }
    }
    // The first word starts at 0, which the finder reports before its first move.
    finder.toStart();
    if (!text.isEmpty() && (finder.boundaryReasons() & QTextBoundaryFinder::StartOfItem)) {
        QTextBoundaryFinder again(QTextBoundaryFinder::Word, text);
        const qsizetype end = again.toNextBoundary();
        // Inserting at the front keeps the ranges in text order, which scaleFontSizeFrom relies on
        // to grow the sizes from the first word to the last.
        if (end > 0 && (words.empty() || words.front().location != 0))
            words.insert(words.begin(), ns::makeRange(0, end));
    }
    return words;
}

} // namespace

// Adds the step to each run's own kerning, so runs with different kerning keep their differences.
// A run without the attribute counts as 0. The stored value is narrowed to float before the step
// is added. Like the leading and baseline steps, this method neither begins nor commits a change
// transaction itself, whereas scaleFontSizeFrom does both.
void GVTextArea::stepKerningBy(double d) {
    if (contents().isEmpty()) return;
    ns::TextStorage &text = makeDirectContents();
    text.beginEditing();
    text.updateAttributes(ns::makeRange(0, text.length()), [&](ns::AttributeDictionary &a) {
        a.insert(ns::KernAttributeName, double(float(a.value(ns::KernAttributeName).toDouble())) + d);
    });
    text.endEditing();
}

void GVTextArea::stepLeadingBy(double d) {
    if (contents().isEmpty()) return;
    ns::TextStorage &text = makeDirectContents();
    text.beginEditing();
    text.updateAttributes(ns::makeRange(0, text.length()), [&](ns::AttributeDictionary &a) {
        // A run without a paragraph style starts from a default one. The whole style is read,
        // changed and put back, so its other settings survive the step.
        const QVariant v = a.value(ns::ParagraphStyleAttributeName);
        ns::ParagraphStyle style = v.canConvert<ns::ParagraphStyle>() && v.isValid()
                                       ? v.value<ns::ParagraphStyle>()
                                       : ns::ParagraphStyle();
        // Line spacing stops at 0, so a step down is not always undone by the same step up: 2 with
        // a step of -5 gives 0, and +5 then gives 5.
        style.lineSpacing = std::max(0.0, style.lineSpacing + d);
        a.insert(ns::ParagraphStyleAttributeName, QVariant::fromValue(style));
    });
    text.endEditing();
}

void GVTextArea::stepBaselineBy(double d) {
    if (contents().isEmpty()) return;
    ns::TextStorage &text = makeDirectContents();
    text.beginEditing();
    text.updateAttributes(ns::makeRange(0, text.length()), [&](ns::AttributeDictionary &a) {
        // Unlike the leading, the offset has no lower limit: negative values put the text below
        // the baseline. A missing attribute counts as 0.
        a.insert(ns::BaselineOffsetAttributeName, a.value(ns::BaselineOffsetAttributeName).toDouble() + d);
    });
    text.endEditing();
}

void GVTextArea::removeKerning() {
    if (contents().isEmpty()) return;
    ns::TextStorage &text = makeDirectContents();
    // The attribute is taken out rather than set to 0; a later stepKerningBy reads the missing
    // value as 0 and starts from there.
    text.removeAttribute(ns::KernAttributeName, ns::makeRange(0, text.length()));
}

// Spreads the font sizes evenly over the words, from a on the first to b on the last. Word ranges
// and fonts both come from the snapshot taken before the change; the ranges stay valid during the
// loop because only attributes change, not characters. Text between the words keeps its size.
void GVTextArea::scaleFontSizeFrom(double a, double b) {
    const ns::AttributedString stored = storage_->snapshot();
    const std::vector<ns::Range> words = wordRanges(stored.string());
    const qsizetype n = qsizetype(words.size());
    // Leaves before the transaction begins, so a text without words gets no undo step, and the
    // division below never sees n == 0.
    if (n == 0) return;
    beginChangeTransaction();
    ns::TextStorage &text = makeDirectContents();
    text.beginEditing();
    // There is one step fewer than there are words: three words from 10 to 20 give a step of 5 and
    // the sizes 10, 15 and 20. A single word would make n - 1 zero, hence the other branch; its
    // size is a, as k is only 0.
    const double step = n >= 2 ? (b - a) / double(n - 1) : (b - a) / double(n);
    for (qsizetype k = 0; k < n; ++k) {
        const double size = a + double(k) * step;
        // The font at the word's first character stands for the whole word, so a word with mixed
        // fonts ends up in one font.
        const QVariant v = stored.attribute(ns::FontAttributeName, qsizetype(words[size_t(k)].location));
        const ns::Font font = v.canConvert<ns::Font>() && v.isValid() && !v.value<ns::Font>().isNull()
                                  ? v.value<ns::Font>().fontWithSize(size)
                                  : ns::Font::systemFontOfSize(size);
        text.addAttribute(ns::FontAttributeName, QVariant::fromValue(font), words[size_t(k)]);
    }
    text.endEditing();
    commitChangeTransaction();
}

void GVTextArea::replaceOccurrencesOfString(const QString &search, const QString &replacement) {
    // An empty search string matches at every position, and the loop below would never end.
    if (search.isEmpty()) return;
    beginChangeTransaction();
    ns::TextStorage &text = makeDirectContents();
    text.beginEditing();
    qsizetype at = text.string().indexOf(search, 0, Qt::CaseSensitive);
    while (at >= 0) {
        text.replaceCharactersInRange(ns::makeRange(at, search.size()), replacement);
        // The search goes on behind the inserted text, so a replacement that contains the search
        // string is not replaced again. With "a" to "aa", "aba" becomes "aaba", the search resumes
        // at 2, and the result is "aabaa".
        at = text.string().indexOf(search, at + replacement.size(), Qt::CaseSensitive);
    }
    text.endEditing();
    commitChangeTransaction();
}

bool GVTextArea::toggleWholeTextUnderline() {
    const ns::TextStorage &text = contents();
    if (text.length() == 0) return false;
    ns::MutableAttributedString changed(text);
    const ns::Range whole = ns::makeRange(0, changed.length());
    // The first character decides for the whole text: if it is underlined, all underlines go;
    // otherwise everything is underlined. Partly underlined text thus becomes uniform. The empty
    // text has returned already, as it has no attributes at index 0.
    const QVariant first = text.attributesAtIndex(0).value(ns::UnderlineStyleAttributeName);
    if (first.isValid() && first.toInt() != 0)
        changed.removeAttribute(ns::UnderlineStyleAttributeName, whole);
    else
        changed.addAttribute(ns::UnderlineStyleAttributeName, 1, whole);
    setContents(changed);
    didChange();
    return true;
}

void GVTextArea::replaceTextWithAutomationString(const QString &s, const QString &format) {
    static const QString markdownPrefix = QStringLiteral(":markdown:"), htmlPrefix = QStringLiteral(":html:");
    // Used for plain input and as the fallback when parsing fails. The whole exchange lies in one
    // transaction, so it is one undo step.
    auto setPlain = [&](const QString &plain) {
        beginChangeTransaction();
        ns::TextStorage &text = makeDirectContents();
        text.replaceCharactersInRange(ns::makeRange(0, text.length()), plain);
        commitChangeTransaction();
    };
    // Markdown is tested before HTML, so a ":markdown:" prefix wins over the format "html", and
    // the format "markdown" wins over an ":html:" prefix, which then stays in the source. Only the
    // matching prefix is cut off: ":markdown:Hi" is parsed as "Hi".
    if (s.startsWith(markdownPrefix) || format == QLatin1String("markdown")) {
        const QString source = s.startsWith(markdownPrefix) ? s.mid(markdownPrefix.size()) : s;
        const auto parsed = ns::attributedStringFromMarkdown(source);
        if (!parsed) {
            GVLog(QStringLiteral("replaceTextWithAutomationString: Error parsing markdown: %1")
                      .arg(QStringLiteral("the Markdown yields no text")));
            setPlain(source);
            return;
        }
        ns::MutableAttributedString text(*parsed);
        const ns::AttributedString stored = storage_->snapshot();
        if (!stored.isEmpty()) {
            // The new text keeps the box's font and paragraph settings.
            for (const QString &key : {ns::FontAttributeName, ns::ParagraphStyleAttributeName}) {
                // The values at the first character are laid over the whole new text and replace
                // the parsed ones for these two keys; other parsed attributes stay. The HTML
                // branch does not do this and keeps the attributes it parsed.
                const QVariant v = stored.attribute(key, 0);
                if (v.isValid()) text.addAttribute(key, v, ns::makeRange(0, text.length()));
            }
        }
        beginChangeTransaction();
        makeDirectContents().setAttributedString(text);
        commitChangeTransaction();
        return;
    }
    if (s.startsWith(htmlPrefix) || format == QLatin1String("html")) {
        const QString source = s.startsWith(htmlPrefix) ? s.mid(htmlPrefix.size()) : s;
        const auto parsed = ns::attributedStringFromHTML(source.toUtf8());
        if (!parsed) {
            GVLog(QStringLiteral("replaceTextWithAutomationString: Error parsing html"));
            setPlain(source);
            return;
        }
        beginChangeTransaction();
        makeDirectContents().setAttributedString(*parsed);
        commitChangeTransaction();
        return;
    }
    setPlain(s);
}

void GVTextArea::klReplaceCharactersInRange(ns::Range range, const ns::AttributedString &text) {
    ns::TextStorage &target = contents();
    // The old text must be copied before the replacement, since it is what the undo puts back.
    const ns::AttributedString old = target.attributedSubstringFromRange(range);
    // The inverse range covers the new text, not the old: replacing {2, 3} with 5 characters gives
    // {2, 5}. The undo runs this same method, which registers its own inverse and so provides the
    // redo.
    const ns::Range inverseRange = ns::makeRange(qsizetype(range.location), text.length());
    registerUndo([inverseRange, old](GVGraphic &g) {
        static_cast<GVTextArea &>(g).klReplaceCharactersInRange(inverseRange, old);
    });
    EditingGuard guard(*this);
    target.replaceCharactersInRange(range, text);
}

namespace {

// The text laid out in a container of the box's size with the layout manager that records outlines
// instead of drawing: the outline of all glyphs together and each glyph's own. A tiny bitmap serves
// only as the drawing target.
struct RecordedOutlines {
    KLBezierPathRef all;
    std::vector<cg::Path> glyphs;
};

RecordedOutlines recordOutlines(const ns::AttributedString &text, QSizeF size, double padding,
                                const cg::ColorSpaceRef &space) {
    GVTextBezierNSLayoutManager outlines;
    auto container = std::make_shared<ns::TextContainer>(size);
    container->setLineFragmentPadding(padding);
    outlines.addTextContainer(container);
    outlines.setAttributedString(text);
    auto target = cg::BitmapContext::create(nullptr, 64, 64, 8, 0, space,
                                            cg::AlphaInfo::PremultipliedLast | cg::kBitmapByteOrder32Big);
    if (!target) return {};
    // The outlines exist only after this drawing call, so they are read afterwards. Drawing at (0,
    // 0) leaves them in layout coordinates, which placeRecordedOutline then converts. Only glyphs
    // laid out in the container are recorded.
    outlines.drawGlyphsForGlyphRange(outlines.glyphRangeForTextContainer(container.get()), QPointF(0, 0),
                                     *target);
    KLBezierPathRef all = outlines.bezierPath();
    // A text without visible shapes, such as spaces only, gives the same empty result as a failed
    // bitmap, so callers need to test only the common outline.
    if (!all || all->elementCount() == 0) return {};
    return {all, outlines.glyphsGenerated()};
}

// Upright in the y-up canvas (flipped in the bounds of all the glyphs together, so that each glyph
// stands where the whole outline has it), placed in the box and turned by the angle.
void placeRecordedOutline(KLBezierPath &path, const QRectF &allBounds, const QRectF &box, double angle) {
    // The order matters: the flip and the shift work on the unturned outline, and the rotation
    // about the box's centre comes last.
    path.flipInBounds(allBounds);
    path.translatePointsByPoint(QPointF(box.x(), box.y() + box.height() - allBounds.height()));
    path.setLineWidth(0);
    path.rotateAroundPoint(box.center(), angle);
}

} // namespace

std::shared_ptr<KLBezierPath> GVTextArea::textOutlineBezierPath() const {
    const ns::AttributedString text = storage_->snapshot();
    if (text.isEmpty()) return nullptr;
    const cg::ColorSpaceRef space = documentColorSpace() ? documentColorSpace() : cg::ColorSpace::sRGB();
    const RecordedOutlines recorded = recordOutlines(text, bounds().size(), textPadding_, space);
    if (!recorded.all) return nullptr;
    placeRecordedOutline(*recorded.all, recorded.all->bounds(), bounds(), angle());
    return recorded.all;
}

std::vector<cg::Path> GVTextArea::glyphOutlinePaths() const {
    std::vector<cg::Path> paths;
    const ns::AttributedString text = storage_->snapshot();
    if (text.isEmpty()) return paths;
    const cg::ColorSpaceRef space = documentColorSpace() ? documentColorSpace() : cg::ColorSpace::sRGB();
    const RecordedOutlines recorded = recordOutlines(text, bounds().size(), textPadding_, space);
    if (!recorded.all) return paths;
    const QRectF allBounds = recorded.all->bounds();
    // Every glyph is flipped in the common bounds. If these span 0 to 20, a glyph at 0 to 10 moves
    // to 10 to 20; flipped in its own bounds it would stay at 0 to 10 and lose its place in the
    // line.
    for (const cg::Path &glyph : recorded.glyphs) {
        KLBezierPathRef path = KLBezierPath::KLBezierPathWithPath(glyph);
        // Glyphs without a shape, such as spaces, are left out, so an index in the result is not a
        // glyph or character index.
        if (!path || path->elementCount() == 0) continue;
        placeRecordedOutline(*path, allBounds, bounds(), angle());
        paths.push_back(path->nspath());
    }
    return paths;
}
