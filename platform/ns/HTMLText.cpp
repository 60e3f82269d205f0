// HTML and Markdown into attributed text through Qt's readers, in a document that loads no resource.

#include "ns/HTMLText.h"

#include "ns/Font.h"
#include "ns/FontManager.h"
#include "ns/ParagraphStyle.h"

#include <QColor>
#include <QMutex>
#include <QTextBlock>
#include <QTextFragment>
#include <cmath>
#include <map>

namespace ns {

namespace {

// Guards the function that observer() holds. As a function-local static it is made on first use,
// and C++ makes that initialisation thread-safe.
QMutex &observerMutex() {
    static QMutex mutex;
    return mutex;
}

// Gives a reference into shared state, so observerMutex must be held for as long as the reference
// is read or written.
NoResourceTextDocument::ResourceObserver &observer() {
    static NoResourceTextDocument::ResourceObserver o;
    return o;
}

// Qt reports plain AlignLeft for a block that sets no alignment, so that reads as Natural. Left
// needs AlignAbsolute beside it, which marks the side as explicit rather than following the text
// direction.
TextAlignment alignmentOf(Qt::Alignment a) {
    if (a & Qt::AlignJustify) return TextAlignment::Justified;
    if (a & Qt::AlignHCenter) return TextAlignment::Center;
    if (a & Qt::AlignRight) return TextAlignment::Right;
    if ((a & Qt::AlignLeft) && (a & Qt::AlignAbsolute)) return TextAlignment::Left;
    return TextAlignment::Natural;
}

} // namespace

void NoResourceTextDocument::setResourceRequestObserver(ResourceObserver o) {
    QMutexLocker lock(&observerMutex());
    observer() = std::move(o);
}

// The observer is copied under the lock and called after its release. An observer that itself sets
// a new observer would otherwise deadlock, since QMutex is not recursive by default.
QVariant NoResourceTextDocument::loadResource(int type, const QUrl &name) {
    ResourceObserver o;
    {
        QMutexLocker lock(&observerMutex());
        o = observer();
    }
    if (o) o(type, name);
    return {};
}

// Walks the blocks in order and, within each, its fragments of uniform format. Each fragment
// becomes one run of attributes; the paragraph style is laid over the range once the block's text
// is in place.
AttributedString attributedStringFromTextDocument(const QTextDocument &document) {
    MutableAttributedString out;
    // Fonts already looked up in this call, so that runs of like format share one lookup. The key
    // holds all that the lookup depends on.
    std::map<std::tuple<QString, int, bool, double>, Font> fonts;
    auto fontFor = [&](const QTextCharFormat &f) {
        const QStringList families = f.fontFamilies().toStringList();
        QString family = families.isEmpty() ? document.defaultFont().family() : families.first();
        if (family.isEmpty()) family = QStringLiteral("Times");
        // A positive point size wins over a pixel size, and a pixel size is taken one for one as
        // points. With neither, 12 stands.
        double size = 12.0;
        if (f.hasProperty(QTextFormat::FontPointSize) && f.fontPointSize() > 0)
            size = f.fontPointSize();
        else if (f.hasProperty(QTextFormat::FontPixelSize) && f.intProperty(QTextFormat::FontPixelSize) > 0)
            size = f.intProperty(QTextFormat::FontPixelSize);
        // Relative sizes scale the size found above by 1.2 for each step: from 12, a step of +1
        // gives 14.4, +2 gives 17.28 and -1 gives 10.
        if (f.hasProperty(QTextFormat::FontSizeAdjustment))
            size *= std::pow(1.2, f.intProperty(QTextFormat::FontSizeAdjustment));
        const int weight = f.hasProperty(QTextFormat::FontWeight) ? f.fontWeight() : 400;
        // Weights are reduced to two faces for the lookup: 500 asks for the regular one, 600 and
        // above for the bold one.
        const bool bold = weight >= 600;
        const bool italic = f.fontItalic();
        const auto key = std::make_tuple(family, weight, italic, size);
        if (auto it = fonts.find(key); it != fonts.end()) return it->second;
        unsigned traits = (bold ? unsigned(BoldFontMask) : 0u) | (italic ? unsigned(ItalicFontMask) : 0u);
        Font font = FontManager::sharedFontManager().fontWithFamily(family, traits, bold ? 9 : 5, size);
        fonts.emplace(key, font);
        return font;
    };
    bool firstBlock = true;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const qsizetype blockStart = out.length();
        // The newline goes in front of each block after the first, so the text gets no extra one
        // at its end. It takes the attributes of the character before it, or none while the text
        // is empty.
        if (!firstBlock) {
            AttributeDictionary separator =
                out.length() > 0 ? out.attributesAtIndex(out.length() - 1) : AttributeDictionary();
            out.appendAttributedString(AttributedString(QStringLiteral("\n"), separator));
        }
        firstBlock = false;
        const qsizetype textStart = out.length();
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid()) continue;
            QString text = fragment.text();
            // Embedded objects such as images appear in the text as this character. A fragment
            // that held nothing else is then empty and adds no run.
            text.remove(QChar::ObjectReplacementCharacter);
            text.replace(QChar::LineSeparator, QChar(0x2028));
            if (text.isEmpty()) continue;
            const QTextCharFormat f = fragment.charFormat();
            AttributeDictionary a;
            const Font font = fontFor(f);
            if (!font.isNull()) a.insert(FontAttributeName, QVariant::fromValue(font));
            if (f.hasProperty(QTextFormat::ForegroundBrush) && f.foreground().style() != Qt::NoBrush)
                a.insert(ForegroundColorAttributeName, f.foreground().color());
            // Links are underlined even when their format does not ask for it; the link's address
            // is not carried over.
            if (f.fontUnderline() || f.isAnchor()) a.insert(UnderlineStyleAttributeName, 1);
            if (f.hasProperty(QTextFormat::FontLetterSpacing) &&
                f.fontLetterSpacingType() == QFont::AbsoluteSpacing && f.fontLetterSpacing() != 0)
                a.insert(KernAttributeName, f.fontLetterSpacing());
            // The shift follows the size of the font found: at 12 points a superscript rises by 4
            // and a subscript drops by 3.
            if (f.verticalAlignment() == QTextCharFormat::AlignSuperScript)
                a.insert(BaselineOffsetAttributeName, font.pointSize() / 3.0);
            else if (f.verticalAlignment() == QTextCharFormat::AlignSubScript)
                a.insert(BaselineOffsetAttributeName, -font.pointSize() / 4.0);
            out.appendAttributedString(AttributedString(text, a));
        }
        const QTextBlockFormat b = block.blockFormat();
        ParagraphStyle style;
        style.alignment = alignmentOf(b.alignment());
        style.paragraphSpacingBefore = std::max(0.0, b.topMargin());
        style.paragraphSpacing = std::max(0.0, b.bottomMargin());
        // With a left margin of 10, one indent level and an indent width of 40, the head indent is
        // 50; a text indent of -20 then starts the first line at 30. Negative results are held at
        // 0.
        style.headIndent = std::max(0.0, b.leftMargin() + b.indent() * document.indentWidth());
        style.firstLineHeadIndent = std::max(0.0, style.headIndent + b.textIndent());
        // A right margin becomes a negative tail indent: 15 gives -15.
        style.tailIndent = -std::max(0.0, b.rightMargin());
        // A block whose style equals the default gets no attribute, and one that added no
        // characters has no range to put it on.
        if (!(style == ParagraphStyle()) && out.length() > blockStart)
            out.addAttribute(ParagraphStyleAttributeName, QVariant::fromValue(style),
                             makeRange(blockStart, out.length() - blockStart));
        (void)textStart;
    }
    return AttributedString(out);
}

// Whitespace is trimmed only for the emptiness test; the text handed back keeps its own.
std::optional<AttributedString> attributedStringFromHTML(const QByteArray &utf8) {
    NoResourceTextDocument document;
    document.setHtml(QString::fromUtf8(utf8));
    AttributedString text = attributedStringFromTextDocument(document);
    if (text.string().trimmed().isEmpty()) return std::nullopt;
    return text;
}

std::optional<AttributedString> attributedStringFromMarkdown(const QString &markdown) {
    NoResourceTextDocument document;
    document.setMarkdown(markdown, QTextDocument::MarkdownDialectCommonMark);
    AttributedString text = attributedStringFromTextDocument(document);
    if (text.string().trimmed().isEmpty()) return std::nullopt;
    return text;
}

} // namespace ns
