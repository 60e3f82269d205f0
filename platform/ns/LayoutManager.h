#pragma once

#include "ns/AttributedString.h"
#include "ns/Font.h"
#include "ns/ParagraphStyle.h"

#include <QPointF>
#include <QRawFont>
#include <QRectF>
#include <QSizeF>
#include <QTransform>
#include <functional>
#include <memory>
#include <vector>

class QTextLayout;

namespace cg {
class Context;
}

namespace ns {

class TextStorage;

enum class LineBreakMode { WordWrapping = 0, CharWrapping = 1 };

// A rectangle that text is laid into: its size in points, the padding kept free at both ends of
// every line, and how lines break. A size of the largest float means unlimited.
class TextContainer {
public:
    explicit TextContainer(QSizeF size = QSizeF(10000000, 10000000)) : size_(size) {}

    QSizeF size() const { return size_; }
    void setSize(QSizeF size);
    double lineFragmentPadding() const { return padding_; }
    void setLineFragmentPadding(double padding);
    LineBreakMode lineBreakMode() const { return breakMode_; }
    void setLineBreakMode(LineBreakMode mode);
    bool widthTracksTextView() const { return false; }
    bool heightTracksTextView() const { return false; }

private:
    friend class LayoutManager;
    QSizeF size_;
    double padding_ = 5.0;
    LineBreakMode breakMode_ = LineBreakMode::WordWrapping;
    class LayoutManager *manager_ = nullptr;
};

using TextContainerRef = std::shared_ptr<TextContainer>;

// The text's font when a run has none: the platform's default text font, "Helvetica" at 12 points
// (an installed face through fontconfig's substitution).
Font defaultTextFont();

// Lays the text of a storage (or of a fixed attributed string) into its containers, in order, and
// draws it. Glyph indices are character indices: one nominal glyph per UTF-16 code unit, so glyph
// ranges and character ranges are the same numbers (the shaped glyphs drawn for a stretch of text are
// found through it).
//
// Each paragraph is shaped and broken into lines by QTextLayout, in lines of the container's width less
// the padding at both ends and the paragraph's indents. A line's height is the largest unrounded
// ascender − descender + leading of its fonts (raised or lowered by baseline offsets), bounded by the
// paragraph's minimum and maximum line height, plus the line spacing; paragraph spacing before the first
// and after the last line. The baseline lies at the line's bottom less the descender, so a line made
// shorter than its fonts loses the tops of its glyphs. Kern is absolute letter spacing after each glyph.
// A line goes into a container only while it fits its height; what does not fit the last container is
// not laid out. Coordinates are the container's: origin top-left, y down.
//
// Layout runs when first asked for after a change (lazily). Not thread safe: one thread uses an
// instance at a time (a drawing thread makes its own, from a snapshot, through setAttributedString).
class LayoutManager {
public:
    LayoutManager();
    virtual ~LayoutManager();
    LayoutManager(const LayoutManager &) = delete;
    LayoutManager &operator=(const LayoutManager &) = delete;

    // The storage that lays out through this manager (set by TextStorage::addLayoutManager).
    TextStorage *textStorage() const { return storage_; }
    // Lays out a fixed text instead of a storage (detaches from any storage).
    void setAttributedString(const AttributedString &text);
    const AttributedString &attributedString() const { return text_; }

    void addTextContainer(const TextContainerRef &container);
    void insertTextContainer(const TextContainerRef &container, size_t index);
    void removeTextContainerAtIndex(size_t index);
    const std::vector<TextContainerRef> &textContainers() const { return containers_; }

    // ---- Layout results (laying out first when needed) ----
    Range glyphRangeForTextContainer(const TextContainer *container);
    QRectF usedRectForTextContainer(const TextContainer *container);
    TextContainer *textContainerForGlyphAtIndex(qsizetype glyphIndex, Range *effectiveRange = nullptr);
    qsizetype numberOfGlyphs();
    qsizetype firstUnlaidCharacterIndex();
    qsizetype firstUnlaidGlyphIndex() { return firstUnlaidCharacterIndex(); }
    Range characterRangeForGlyphRange(Range glyphRange, Range *actualGlyphRange = nullptr);
    Range glyphRangeForCharacterRange(Range characterRange, Range *actualCharacterRange = nullptr);
    void ensureLayoutForTextContainer(const TextContainer *container);
    // Lays out everything again at the next question (after attribute changes outside the storage,
    // or font changes).
    void invalidateLayout();

    // The line holding the glyph: its rectangle (full width of the container, spacing included) and
    // its used rectangle (from the padding before the first glyph to the padding after the last, the
    // line's height without spacing); `effectiveGlyphRange` gets the line's glyphs.
    QRectF lineFragmentRectForGlyphAtIndex(qsizetype glyphIndex, Range *effectiveGlyphRange = nullptr);
    QRectF lineFragmentUsedRectForGlyphAtIndex(qsizetype glyphIndex, Range *effectiveGlyphRange = nullptr);
    // Calls the block for each line of the glyph range with its rectangle, used rectangle, container
    // and glyph range; setting *stop ends the walk.
    void enumerateLineFragmentsForGlyphRange(
        Range glyphRange, const std::function<void(QRectF rect, QRectF usedRect, TextContainer *container,
                                                   Range glyphRange, bool *stop)> &block);
    // The extra line after a text that ends with a paragraph separator (empty when there is none).
    QRectF extraLineFragmentRect();
    QRectF extraLineFragmentUsedRect();
    // The glyph's position relative to its line's rectangle: x of its left edge, y of the baseline.
    QPointF locationForGlyphAtIndex(qsizetype glyphIndex);
    // The baseline of the line holding the glyph, from the line rectangle's top.
    double baselineOffsetForGlyphAtIndex(qsizetype glyphIndex);
    // Rectangles covering the characters, one per line, in container coordinates.
    std::vector<QRectF> rectArrayForCharacterRange(Range characterRange, Range selectedCharacterRange,
                                                   const TextContainer *container);
    // The union of the ink of the glyphs (container coordinates).
    QRectF boundingRectForGlyphRange(Range glyphRange, const TextContainer *container);
    // The ink bounds of each line of the container, in order (the lines' optical bounds).
    std::vector<QRectF> lineInkBoundsForTextContainer(const TextContainer *container);
    // The character under a point of the container (nearest in its line), and how far across that
    // character the point lies (0–1).
    qsizetype characterIndexForPoint(QPointF point, const TextContainer *container,
                                     double *fraction = nullptr);
    // The height a line of this font takes by default.
    double defaultLineHeightForFont(const Font &font) const { return font.defaultLineHeightForFont(); }

    // ---- Temporary attributes: drawing attributes laid over the text without changing it (colours) ----
    void addTemporaryAttribute(const QString &name, const QVariant &value, Range characterRange);
    void removeTemporaryAttribute(const QString &name, Range characterRange);
    AttributeDictionary temporaryAttributesAtCharacterIndex(qsizetype index,
                                                            Range *effectiveRange = nullptr) const;

    // ---- Drawing (into a y-up context whose transform the caller has flipped, as in a flipped view:
    // the glyphs of the range are placed at `origin` + their container positions, y down) ----
    void drawGlyphsForGlyphRange(Range glyphRange, QPointF origin, cg::Context &context);
    void drawBackgroundForGlyphRange(Range glyphRange, QPointF origin, cg::Context &context);

    // The one per-run hook of drawing: the glyphs of a run of equal attributes and font, at positions
    // (flipped coordinates), with the text matrix that stands the glyphs upright in them. The default
    // sets the run's foreground colour (black when none) as fill and stroke colour and shows the
    // glyphs in the context's text drawing mode. Subclasses replace it (to collect outlines, say).
    virtual void showCGGlyphs(const quint32 *glyphs, const QPointF *positions, size_t count, const Font &font,
                              const QTransform &textMatrix, const AttributeDictionary &attributes,
                              cg::Context &context);
    // Underlines of a run (after its glyphs): the default fills the line in the foreground colour.
    virtual void drawUnderline(QRectF rect, const AttributeDictionary &attributes, cg::Context &context);

    // How drawing reaches the drawing contexts, which live in a library above this one; the context
    // library installs it when its first context is made.
    struct ContextFunctions {
        std::function<void(cg::Context &, const quint32 *, const QPointF *, size_t, const QRawFont &,
                           const QTransform &, const QColor &)>
            showGlyphs;
        std::function<void(cg::Context &, const QRectF &, const QColor &)> fillRect;
    };
    static void setContextFunctions(ContextFunctions functions);
    static const ContextFunctions &contextFunctions();

    // Called by the storage.
    void setTextStorage(TextStorage *storage);
    void processEditingForTextStorage(TextStorage &storage, unsigned mask, Range newRange,
                                      qsizetype changeInLength);
    void containerChanged();

    struct Line;
    struct Paragraph;

private:
    void ensureLayout();
    void layoutParagraph(Paragraph &paragraph, qsizetype &containerIndex, double &y, bool &full);
    const Line *lineForGlyph(qsizetype glyphIndex);
    AttributeDictionary drawingAttributes(qsizetype index, Range *effective) const;
    void drawLine(const Line &line, Range glyphRange, QPointF origin, cg::Context &context);

    TextStorage *storage_ = nullptr;
    AttributedString text_;
    std::vector<TextContainerRef> containers_;
    std::vector<std::shared_ptr<Paragraph>> paragraphs_;
    std::vector<Line> lines_;
    std::optional<QRectF> extraLineRect_, extraLineUsedRect_;
    size_t extraLineContainer_ = 0;
    qsizetype firstUnlaid_ = 0;
    bool valid_ = false;
    MutableAttributedString temporary_;
};

} // namespace ns
