// Our own RTF reader and writer for the rich text the native file and the clipboard carry. The reader
// walks the bytes once with a stack of group states (character and paragraph properties and the
// destination), checking its bounds as it goes: it refuses what is not RTF, what is larger than
// 16 MiB, nested deeper than 256 groups or has more than 4096 font or colour table entries.

#include "ns/RTF.h"

#include "ns/Font.h"
#include "ns/LayoutManager.h"
#include "ns/ParagraphStyle.h"

#include <QColor>
#include <QSet>
#include <QtEndian>
#include <cmath>
#include <map>

namespace ns {

const QString RTF::ErrorDomain = QStringLiteral("RTFReadingErrorDomain");

namespace {

// Windows-1252 in the range where it differs from Latin-1.
const char16_t kCp1252[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                              0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                              0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                              0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Bytes below 0x80 and from 0xA0 up equal their Unicode code points, so only the 32 values between
// go through the table: 0x93 takes entry 0x13 and gives U+201C.
QChar fromCp1252(unsigned char byte) {
    if (byte >= 0x80 && byte < 0xA0) return QChar(kCp1252[byte - 0x80]);
    return QChar(byte);
}

// Says where the bytes of a group go. A nested group starts with its parent's value, so whatever
// is opened inside a Skip group is skipped too.
enum class Destination { Text, FontTable, ColorTable, OwnColorTable, Skip };

// Character properties as the control words leave them. The defaults are what \plain restores, and
// the comparison decides in Reader::put() whether a character continues the current run, so a new
// property must be a member here to split runs.
struct CharState {
    // -1 means that no \f was seen; fontFor() then uses the font named by \deff.
    int font = -1;
    // Font size in half points, so 24 is 12 points.
    int halfPoints = 24;
    // Index into the colour tables; 0 stands for no explicit colour.
    int color = 0;
    bool bold = false, italic = false;
    int underline = 0;
    double kern = 0;
    double baseline = 0;
    bool outline = false;
    double strokeWidth = 0;
    int strokeColor = 0;
    bool operator==(const CharState &) const = default;
};

// Paragraph properties, with lengths already in points except for sl. They persist from one
// paragraph to the next until \pard resets them.
struct ParaState {
    TextAlignment alignment = TextAlignment::Natural;
    // Kept raw because its unit depends on slmult, which may arrive after it: 240ths of a line
    // when slmult is set, twentieths of a point otherwise.
    int sl = 0;
    bool slmult = false;
    double li = 0, fi = 0, ri = 0, sb = 0, sa = 0;
    double maximum = 0, minimum = 0, leading = 0;
    bool operator==(const ParaState &) const = default;

    // Resolves the collected words into a style once the paragraph ends, when the order in which
    // they came no longer matters.
    ParagraphStyle style() const {
        ParagraphStyle s;
        s.alignment = alignment;
        s.headIndent = li;
        // RTF gives the first line relative to the left indent, the style gives it absolutely:
        // \li720\fi-360 is li 36 and fi -18, hence a head indent of 36 and a first line at 18.
        s.firstLineHeadIndent = li + fi;
        s.tailIndent = -ri;
        s.paragraphSpacingBefore = sb;
        s.paragraphSpacing = sa;
        s.lineSpacing = leading;
        // With slmult, 360 gives a multiple of 1.5. Without it, 280 gives a minimum height of 14
        // points, and -480 fixes the height at exactly 24 by setting both limits.
        if (sl != 0) {
            if (slmult)
                s.lineHeightMultiple = sl / 240.0;
            else if (sl > 0)
                s.minimumLineHeight = sl / 20.0;
            else
                s.minimumLineHeight = s.maximumLineHeight = -sl / 20.0;
        }
        // These come after \sl so that an explicit \slminimum or \slmaximum replaces the limit
        // derived from it.
        if (minimum > 0) s.minimumLineHeight = minimum;
        if (maximum > 0) s.maximumLineHeight = maximum;
        return s;
    }
};

// Everything that a closing brace undoes. The reader copies the whole struct at an opening brace
// and drops the copy at the closing one, so state that must outlive a group belongs in Reader
// instead.
struct Group {
    CharState c;
    ParaState p;
    Destination destination = Destination::Text;
    int uc = 1;
};

// Destinations whose content is not text.
const QSet<QByteArray> &skippedDestinations() {
    // Built on the first call and shared afterwards. Matching is exact and case-sensitive, and a
    // word found here turns the group that contains it to Skip even without a preceding \*.
    static const QSet<QByteArray> set = {"stylesheet",
                                         "info",
                                         "pict",
                                         "header",
                                         "footer",
                                         "headerl",
                                         "headerr",
                                         "headerf",
                                         "footerl",
                                         "footerr",
                                         "footerf",
                                         "footnote",
                                         "object",
                                         "fldinst",
                                         "listtable",
                                         "listoverridetable",
                                         "revtbl",
                                         "rsidtbl",
                                         "generator",
                                         "themedata",
                                         "colorschememapping",
                                         "datastore",
                                         "latentstyles",
                                         "xmlnstbl",
                                         "filetbl",
                                         "pgdsctbl",
                                         "author",
                                         "operator",
                                         "title",
                                         "subject",
                                         "keywords",
                                         "comment",
                                         "doccomm",
                                         "company",
                                         "nonshppict",
                                         "bkmkstart",
                                         "bkmkend",
                                         "falt",
                                         "panose",
                                         "fname",
                                         "annotation",
                                         "atnid",
                                         "atnauthor"};
    return set;
}

// Parses one document into result. Call run() once, then check its return value and
// tableOverflow() before using result, which may hold partial text after a failure.
class Reader {
public:
    // The data must start just after the outermost opening brace, because the stack already holds
    // that group.
    explicit Reader(const QByteArray &data) : d_(data) {}

    // Dispatches on one byte at a time: braces move the stack, a backslash goes to control(), and
    // the remaining bytes go to character() according to the current destination. Returns false
    // for too deep nesting and for a missing closing brace.
    bool run(Error *error) {
        const qsizetype n = d_.size();
        qsizetype i = 0;
        while (i < n) {
            const char ch = d_[i];
            if (ch == '{') {
                // The stack size counts the outermost group too. The test comes before the push,
                // so the stack cannot grow past the limit.
                if (int(stack_.size()) >= RTF::kMaximumDepth)
                    return fail(error, RTF::TooDeep, "the text's groups are nested too deeply");
                stack_.push_back(stack_.back());
                ++i;
                continue;
            }
            if (ch == '}') {
                // This brace closes the outermost group. It ends the parse, so bytes after it are
                // ignored, and the group stays on the stack because endParagraph() still needs its
                // paragraph properties.
                if (stack_.size() <= 1) {
                    ++i;
                    closed_ = true;
                    break;
                }
                // An entry such as {\f0 Arial} may lack its semicolon; closing its group inside
                // the font table then completes it. After a semicolon the name is already empty
                // and nothing is added twice.
                const Destination leaving = stack_.back().destination;
                stack_.pop_back();
                if (leaving == Destination::FontTable &&
                    stack_.back().destination == Destination::FontTable && !fontName_.isEmpty())
                    finishFontEntry();
                pendingSkip_ = 0;
                ++i;
                continue;
            }
            if (ch == '\\') {
                if (!control(i, error)) return false;
                continue;
            }
            // Raw line breaks only wrap the source. A paragraph ends at \par or at a backslash
            // directly before a line break.
            if (ch == '\r' || ch == '\n') {
                ++i;
                continue;
            }
            character(static_cast<unsigned char>(ch));
            ++i;
        }
        if (!closed_) return fail(error, RTF::Unbalanced, "the text ends inside a group");
        // The last paragraph usually has no \par, so its text is still pending and its style not
        // yet applied.
        endParagraph(false);
        flush();
        return true;
    }

    // Grows by one run with each flush(); endParagraph() adds paragraph styles over text already
    // in it.
    MutableAttributedString result;

private:
    bool fail(Error *error, RTF::ErrorCode code, const char *what) {
        return ns::fail(
            error, Error(RTF::ErrorDomain, code,
                         QString::fromLatin1("Could not read the rich text: %1").arg(QLatin1String(what))));
    }

    // The innermost group. run() keeps at least one on the stack, so this has something to return,
    // but the reference is invalid after a push or pop.
    Group &g() { return stack_.back(); }

    // Handles one control symbol or control word. On entry i is at the backslash, on return just
    // past the control with its parameter and delimiting space. Unknown or malformed controls are
    // stepped over without an error.
    bool control(qsizetype &i, Error *error) {
        const qsizetype n = d_.size();
        ++i; // the backslash
        // A backslash as the last byte ends the loop in run(), which then reports the group that
        // was left open.
        if (i >= n) return true;
        const char c = d_[i];
        // The cast matters: the character functions are undefined for negative values, which a
        // plain char above 0x7F can have.
        if (!std::isalpha(static_cast<unsigned char>(c))) {
            ++i;
            switch (c) {
            case '\\':
            case '{':
            case '}':
                // Goes through character() so that an escaped brace or backslash also lands in a
                // font name when the font table is being read.
                character(static_cast<unsigned char>(c));
                break;
            case '\'': {
                // Two hex digits form one Windows-1252 byte: \'e9 is 14 * 16 + 9 = 233. With fewer
                // than two digits, those present are consumed and nothing is shown.
                int value = 0, digits = 0;
                while (digits < 2 && i < n && std::isxdigit(static_cast<unsigned char>(d_[i]))) {
                    value = value * 16 + QByteArray(1, d_[i]).toInt(nullptr, 16);
                    ++i;
                    ++digits;
                }
                if (digits == 2) byteCharacter(static_cast<unsigned char>(value));
                break;
            }
            case '*':
                // Remembered until the next control word, which then opens a destination that may
                // be ignored when it is not known.
                starred_ = true;
                break;
            case '~':
                put(QChar(0x00A0));
                break;
            case '_':
                put(QChar(0x2011));
                break;
            case '\n':
            case '\r':
                // For a CR LF pair only the CR is consumed here; run() drops the LF as a raw line
                // break.
                paragraph();
                break;
            default:
                break; // \- \| \: and others show nothing
            }
            return true;
        }
        qsizetype start = i;
        // Keeps at most 32 letters of the word. The loop after it consumes the rest, which would
        // otherwise appear as text.
        while (i < n && i - start < 32 && std::isalpha(static_cast<unsigned char>(d_[i])))
            ++i;
        const QByteArray word = d_.mid(start, i - start);
        while (i < n && std::isalpha(static_cast<unsigned char>(d_[i])))
            ++i; // overlong words are cut
        bool hasParameter = false;
        long long parameter = 0;
        bool negative = false;
        // The hyphen belongs to the word only when a digit follows; otherwise it is left in place
        // and becomes text.
        if (i < n && d_[i] == '-' && i + 1 < n && std::isdigit(static_cast<unsigned char>(d_[i + 1]))) {
            negative = true;
            ++i;
        }
        int digits = 0;
        while (i < n && std::isdigit(static_cast<unsigned char>(d_[i]))) {
            // Ten digits stay far below the limit of long long. Further digits are consumed
            // without being counted, so a long number can neither overflow nor leak into the text.
            if (digits < 10) parameter = parameter * 10 + (d_[i] - '0');
            ++digits;
            ++i;
            hasParameter = true;
        }
        // The range is symmetric so that the value fits an int and can still be negated.
        parameter = std::clamp<long long>(negative ? -parameter : parameter, -2147483647LL, 2147483647LL);
        // One space is the delimiter and part of the control word; a second one is text.
        if (i < n && d_[i] == ' ') ++i;
        // Cleared before the dispatch, so the mark applies to this word alone.
        const bool starred = starred_;
        starred_ = false;
        controlWord(word, hasParameter, int(parameter), starred);
        (void)error;
        return true;
    }

    // The order of the tests matters: destinations first, then the words that the tables
    // understand, and only then formatting and special characters, which therefore act in Text
    // groups alone.
    void controlWord(const QByteArray &w, bool has, int p, bool starred) {
        Group &s = g();
        if (s.destination == Destination::Skip) return;
        // Destinations.
        if (w == "fonttbl") {
            s.destination = Destination::FontTable;
            return;
        }
        if (w == "colortbl") {
            s.destination = Destination::ColorTable;
            // Starts the first entry with no component set, whatever was read before.
            colorEntry_ = {};
            return;
        }
        if (w == "orviacolors") {
            // Recognised before the test for starred below, because write() puts \* in front of
            // this word and the group would otherwise be skipped.
            s.destination = Destination::OwnColorTable;
            ownEntry_.clear();
            return;
        }
        // A starred word that is none of the tables above hides the rest of its group.
        if (starred || skippedDestinations().contains(w)) {
            s.destination = Destination::Skip;
            return;
        }
        // The table needs only the index from here. The name arrives as plain bytes through
        // character(), and words such as \fnil are ignored.
        if (s.destination == Destination::FontTable) {
            if (w == "f") fontIndex_ = p;
            return;
        }
        if (s.destination == Destination::ColorTable) {
            // Marking the entry as set tells a real black, \red0\green0\blue0, from an empty
            // entry. Components not given stay 0.
            if (w == "red") colorEntry_.r = std::clamp(p, 0, 255), colorEntry_.set = true;
            if (w == "green") colorEntry_.g = std::clamp(p, 0, 255), colorEntry_.set = true;
            if (w == "blue") colorEntry_.b = std::clamp(p, 0, 255), colorEntry_.set = true;
            return;
        }
        if (s.destination == Destination::OwnColorTable) {
            // Components are stored in 100000ths: \c50000 becomes 0.5.
            if (w == "c") ownEntry_.push_back(std::clamp(p, 0, 100000) / 100000.0);
            return;
        }
        // Character properties.
        CharState &c = s.c;
        ParaState &q = s.p;
        // A toggle without a parameter switches on: \b and \b1 set bold, \b0 clears it.
        auto on = [&] { return !has || p != 0; };
        if (w == "f")
            c.font = p;
        else if (w == "fs")
            c.halfPoints = has ? std::clamp(p, 1, 32767) : 24;
        else if (w == "cf")
            c.color = p;
        else if (w == "b")
            c.bold = on();
        else if (w == "i")
            c.italic = on();
        else if (w == "ul")
            c.underline = on() ? 1 : 0;
        else if (w == "uld" || w == "uldash" || w == "ulw" || w == "ulwave")
            c.underline = 1;
        else if (w == "ulth")
            c.underline = 2;
        else if (w == "uldb")
            c.underline = 9;
        else if (w == "ulnone")
            c.underline = 0;
        else if (w == "expnd")
            c.kern = p / 4.0;
        else if (w == "expndtw")
            c.kern = p / 20.0;
        else if (w == "up")
            c.baseline = (has ? p : 6) / 2.0;
        else if (w == "dn")
            c.baseline = -(has ? p : 6) / 2.0;
        else if (w == "outl")
            c.outline = on();
        else if (w == "strokewidth")
            c.strokeWidth = p;
        else if (w == "strokec")
            c.strokeColor = p;
        else if (w == "plain")
            c = CharState{};
        else if (w == "uc")
            s.uc = std::clamp(p, 0, 16);
        else if (w == "u") {
            // The parameter is a signed 16-bit number, so -10179 stands for 55357, or 0xD83D.
            // Characters beyond 16 bits come as two such words, one for each surrogate, and are
            // appended one unit at a time.
            int code = p;
            if (code < 0) code += 65536;
            put(QChar(char16_t(std::clamp(code, 0, 65535))));
            pendingSkip_ = s.uc;
        } else if (w == "deff")
            defaultFont_ = p;
        // Paragraph properties.
        else if (w == "pard")
            q = ParaState{};
        else if (w == "ql")
            q.alignment = TextAlignment::Left;
        else if (w == "qr")
            q.alignment = TextAlignment::Right;
        else if (w == "qc")
            q.alignment = TextAlignment::Center;
        else if (w == "qj")
            q.alignment = TextAlignment::Justified;
        else if (w == "qn" || w == "qnatural")
            q.alignment = TextAlignment::Natural;
        else if (w == "sl")
            q.sl = p;
        else if (w == "slmult")
            q.slmult = p != 0;
        else if (w == "slmaximum")
            q.maximum = p / 20.0;
        else if (w == "slminimum")
            q.minimum = p / 20.0;
        else if (w == "slleading")
            q.leading = p / 20.0;
        else if (w == "sa")
            q.sa = p / 20.0;
        else if (w == "sb")
            q.sb = p / 20.0;
        else if (w == "li")
            q.li = p / 20.0;
        else if (w == "fi")
            q.fi = p / 20.0;
        else if (w == "ri")
            q.ri = p / 20.0;
        // Special characters.
        else if (w == "par")
            paragraph();
        else if (w == "line")
            put(QChar(0x2028));
        else if (w == "tab")
            put(QChar('\t'));
        else if (w == "emdash")
            put(QChar(0x2014));
        else if (w == "endash")
            put(QChar(0x2013));
        else if (w == "lquote")
            put(QChar(0x2018));
        else if (w == "rquote")
            put(QChar(0x2019));
        else if (w == "ldblquote")
            put(QChar(0x201C));
        else if (w == "rdblquote")
            put(QChar(0x201D));
        else if (w == "bullet")
            put(QChar(0x2022));
    }

    // Sends a literal byte where the current group wants it. In both colour tables only the
    // semicolon counts, as the components come from controlWord().
    void character(unsigned char byte) {
        Group &s = g();
        switch (s.destination) {
        case Destination::Text:
            byteCharacter(byte);
            break;
        case Destination::FontTable:
            if (byte == ';')
                finishFontEntry();
            else
                fontName_.append(char(byte));
            break;
        case Destination::ColorTable:
            if (byte == ';') {
                // An entry without components still takes a place, because \cf and \strokec refer
                // to entries by position. The usual first entry is empty like this and has index
                // 0.
                colors_.push_back(colorEntry_.set ? std::optional<QColor>(
                                                        QColor(colorEntry_.r, colorEntry_.g, colorEntry_.b))
                                                  : std::nullopt);
                colorEntry_ = {};
                // Only noted here; read() turns the flag into an error once the parse is over.
                if (colors_.size() > size_t(RTF::kMaximumTableEntries)) tableOverflow_ = true;
            }
            break;
        case Destination::OwnColorTable:
            if (byte == ';') {
                // Needs red, green and blue; alpha is 1 when the fourth value is missing. An
                // incomplete entry is kept as an empty one so that later indexes still match the
                // standard colour table.
                if (ownEntry_.size() >= 3)
                    ownColors_.push_back(QColor::fromRgbF(float(ownEntry_[0]), float(ownEntry_[1]),
                                                          float(ownEntry_[2]),
                                                          float(ownEntry_.size() >= 4 ? ownEntry_[3] : 1.0)));
                else
                    ownColors_.push_back(std::nullopt);
                ownEntry_.clear();
                if (ownColors_.size() > size_t(RTF::kMaximumTableEntries)) tableOverflow_ = true;
            }
            break;
        case Destination::Skip:
            break;
        }
    }

    // Takes literal bytes and \'hh escapes alike. The escapes come straight from control(), which
    // is why the destination is tested again here; an escaped semicolon thus joins a font name
    // instead of ending it.
    void byteCharacter(unsigned char byte) {
        if (g().destination == Destination::FontTable) {
            fontName_.append(char(byte));
            return;
        }
        if (g().destination != Destination::Text) return;
        if (pendingSkip_ > 0) {
            --pendingSkip_;
            return;
        }
        put(fromCp1252(byte));
    }

    // Files the collected name under the last \f index and starts a new one. A later entry with
    // the same index replaces the earlier; an entry without a name or index is dropped.
    void finishFontEntry() {
        const QString name = QString::fromLatin1(fontName_).trimmed();
        if (fontIndex_ >= 0 && !name.isEmpty()) fontNames_[fontIndex_] = name;
        if (fontNames_.size() > size_t(RTF::kMaximumTableEntries)) tableOverflow_ = true;
        fontName_.clear();
    }

    // Looks in our own table first, which has full precision and alpha, then in the standard one.
    // Both count their empty first entry as 0, so one index serves for both.
    std::optional<QColor> colorAt(int index) const {
        if (index <= 0) return std::nullopt;
        if (size_t(index) < ownColors_.size() && ownColors_[size_t(index)]) return ownColors_[size_t(index)];
        if (size_t(index) < colors_.size()) return colors_[size_t(index)];
        return std::nullopt;
    }

    // Resolves the font once per combination of index, size and styles, since documents switch
    // among a few of them again and again.
    Font fontFor(const CharState &c) {
        const auto key = std::make_tuple(c.font, c.halfPoints, c.bold, c.italic);
        if (auto it = fontCache_.find(key); it != fontCache_.end()) return it->second;
        const double size = c.halfPoints / 2.0;
        int index = c.font >= 0 ? c.font : defaultFont_;
        Font font;
        if (auto it = fontNames_.find(index); it != fontNames_.end())
            font = Font::fontWithName(it->second, size);
        // Covers both an index missing from the table and a name that yields no font. The size is
        // kept either way.
        if (font.isNull()) font = defaultTextFont().fontWithSize(size);
        // The named face may be bold or italic already, since write() stores the face name
        // together with \b and \i; a trait is added only where it is lacking.
        if (c.bold && !(font.traits() & BoldFontMask)) font = font.fontWithTraits(BoldFontMask);
        if (c.italic && !(font.traits() & ItalicFontMask)) font = font.fontWithTraits(ItalicFontMask);
        fontCache_.emplace(key, font);
        return font;
    }

    // Properties at their default are left out rather than stored as zero. The font is the
    // exception and is present on every run.
    AttributeDictionary attributesFor(const CharState &c) {
        AttributeDictionary a;
        a.insert(FontAttributeName, QVariant::fromValue(fontFor(c)));
        if (auto colour = colorAt(c.color)) a.insert(ForegroundColorAttributeName, *colour);
        if (c.kern != 0) a.insert(KernAttributeName, c.kern);
        if (c.baseline != 0) a.insert(BaselineOffsetAttributeName, c.baseline);
        if (c.underline != 0) a.insert(UnderlineStyleAttributeName, c.underline);
        double stroke = c.strokeWidth;
        // \outl alone gets a width of 3; an explicit \strokewidth wins, negative values included.
        if (c.outline && stroke == 0) stroke = 3.0;
        if (stroke != 0) a.insert(StrokeWidthAttributeName, stroke);
        if (auto colour = colorAt(c.strokeColor)) a.insert(StrokeColorAttributeName, *colour);
        return a;
    }

    // Collects characters that share one state into a single run. The flush must come before the
    // new attributes are stored, because it appends the old text with the old ones.
    void put(QChar ch) {
        if (g().destination != Destination::Text) return;
        const CharState &c = g().c;
        if (!pendingValid_ || !(c == pendingState_)) {
            flush();
            pendingState_ = c;
            pendingAttributes_ = attributesFor(c);
            pendingValid_ = true;
        }
        pending_.append(ch);
        paragraphState_ = g().p;
    }

    // Leaves the attributes in place, so text that continues in the same state after a paragraph
    // end need not work them out again.
    void flush() {
        if (pending_.isEmpty()) return;
        result.appendAttributedString(AttributedString(pending_, pendingAttributes_));
        pending_.clear();
    }

    // The separator is appended before the paragraph is closed, so it falls inside the styled
    // range and carries the character attributes in effect.
    void paragraph() {
        if (g().destination != Destination::Text) return;
        put(QChar('\n'));
        paragraphState_ = g().p;
        endParagraph(true);
    }

    // The paragraph properties in effect at its end apply to the whole paragraph.
    void endParagraph(bool withSeparator) {
        // Pending text must reach result first, otherwise the length below would miss the end of
        // the paragraph.
        flush();
        const qsizetype end = result.length();
        if (end > paragraphStart_) {
            const ParagraphStyle style = (withSeparator ? paragraphState_ : g().p).style();
            // A default style is not stored, so plain paragraphs carry no style attribute.
            if (!(style == ParagraphStyle()))
                result.addAttribute(ParagraphStyleAttributeName, QVariant::fromValue(style),
                                    makeRange(paragraphStart_, end - paragraphStart_));
        }
        paragraphStart_ = end;
    }

public:
    bool tableOverflow() const { return tableOverflow_; }

private:
    // A reference, so the caller's array must outlive the reader.
    const QByteArray &d_;
    // Starts with the outermost group, whose opening brace read() has taken off.
    std::vector<Group> stack_{Group{}};
    bool closed_ = false;
    bool starred_ = false;
    int pendingSkip_ = 0;
    int defaultFont_ = 0;
    int fontIndex_ = -1;
    QByteArray fontName_;
    std::map<int, QString> fontNames_;
    struct {
        int r = 0, g = 0, b = 0;
        bool set = false;
    } colorEntry_;
    std::vector<std::optional<QColor>> colors_;
    std::vector<double> ownEntry_;
    std::vector<std::optional<QColor>> ownColors_;
    // Keyed by font index, half points, bold and italic.
    std::map<std::tuple<int, int, bool, bool>, Font> fontCache_;
    bool tableOverflow_ = false;
    QString pending_;
    CharState pendingState_;
    AttributeDictionary pendingAttributes_;
    // False until the first character, when pendingState_ and pendingAttributes_ do not yet
    // describe anything.
    bool pendingValid_ = false;
    ParaState paragraphState_;
    // Position in result where the current paragraph begins.
    qsizetype paragraphStart_ = 0;
};

// ---- Writing ----

QByteArray escaped(const QString &text) {
    QByteArray out;
    out.reserve(text.size());
    for (QChar ch : text) {
        const char16_t u = ch.unicode();
        if (u == '\\' || u == '{' || u == '}') {
            out += '\\';
            out += char(u);
        } else if (u == '\t') {
            // The trailing space is the delimiter that the reader swallows, not a space in the
            // text.
            out += "\\tab ";
        } else if (u == 0x2028) {
            out += "\\line ";
        } else if (u >= 0x20 && u < 0x80) {
            out += char(u);
        } else {
            // Everything else, control characters too (written raw they would be dropped on reading),
            // as a Unicode escape.
            out += "\\u" + QByteArray::number(int(qint16(u))) + ' ';
        }
    }
    return out;
}

// Twentieths of a point, rounded: 12.5 points give 250.
QByteArray twips(double points) {
    return QByteArray::number(qint64(std::llround(points * 20)));
}

// Inverse of ParaState::style(). It opens with \pard because properties carry over from the
// paragraph before, so only those that differ from the default need to follow.
QByteArray paragraphProperties(const ParagraphStyle &s) {
    QByteArray out = "\\pard";
    switch (s.alignment) {
    case TextAlignment::Left:
        out += "\\ql";
        break;
    case TextAlignment::Right:
        out += "\\qr";
        break;
    case TextAlignment::Center:
        out += "\\qc";
        break;
    case TextAlignment::Justified:
        out += "\\qj";
        break;
    // Needs no word, since \pard has just restored it.
    case TextAlignment::Natural:
        break;
    }
    if (s.headIndent != 0) out += "\\li" + twips(s.headIndent);
    // Written relative to the head indent, as style() expects: a head indent of 36 with a first
    // line at 18 gives \li720\fi-360.
    if (s.firstLineHeadIndent != s.headIndent) out += "\\fi" + twips(s.firstLineHeadIndent - s.headIndent);
    if (s.tailIndent < 0) out += "\\ri" + twips(-s.tailIndent);
    if (s.paragraphSpacingBefore != 0) out += "\\sb" + twips(s.paragraphSpacingBefore);
    if (s.paragraphSpacing != 0) out += "\\sa" + twips(s.paragraphSpacing);
    if (s.lineHeightMultiple > 0)
        out += "\\sl" + QByteArray::number(qint64(std::llround(s.lineHeightMultiple * 240))) + "\\slmult1";
    // Equal limits mean an exact height, which RTF writes as a negative \sl: 24 points give
    // \sl-480\slmult0. Differing limits use words of their own below.
    if (s.minimumLineHeight > 0 && s.minimumLineHeight == s.maximumLineHeight)
        out += "\\sl-" + twips(s.minimumLineHeight) + "\\slmult0";
    else {
        if (s.minimumLineHeight > 0) out += "\\slminimum" + twips(s.minimumLineHeight);
        if (s.maximumLineHeight > 0) out += "\\slmaximum" + twips(s.maximumLineHeight);
    }
    if (s.lineSpacing != 0) out += "\\slleading" + twips(s.lineSpacing);
    return out + ' ';
}

// Text without a paragraph style gets the default one, so the caller can write properties in
// either case.
ParagraphStyle styleAt(const AttributedString &text, qsizetype index) {
    const QVariant v = text.attribute(ParagraphStyleAttributeName, index);
    return v.canConvert<ParagraphStyle>() && v.isValid() ? v.value<ParagraphStyle>() : ParagraphStyle();
}

} // namespace

// Checks size and signature before parsing, then runs a Reader over the rest. Returns nothing,
// with the error set, on failure; text parsed up to that point is discarded.
std::optional<AttributedString> RTF::read(const QByteArray &rtf, Error *error) {
    if (rtf.size() > kMaximumInput) {
        ns::fail(error, Error(ErrorDomain, TooLarge,
                              QStringLiteral("Could not read the rich text: it is larger than 16 MiB")));
        return std::nullopt;
    }
    qsizetype start = 0;
    // White space before the opening brace is tolerated.
    while (start < rtf.size() && std::isspace(static_cast<unsigned char>(rtf[start])))
        ++start;
    if (!rtf.mid(start, 5).startsWith("{\\rtf")) {
        ns::fail(error,
                 Error(ErrorDomain, NotRTF, QStringLiteral("Could not read the rich text: it is not RTF")));
        return std::nullopt;
    }
    // Held in a variable because the reader keeps only a reference to it.
    const QByteArray body = rtf.mid(start + 1); // inside the outermost group
    Reader reader(body);
    if (!reader.run(error)) return std::nullopt;
    // Table limits do not stop the parse, so they have to be checked separately after a successful
    // run.
    if (reader.tableOverflow()) {
        ns::fail(error, Error(ErrorDomain, TableTooLarge,
                              QStringLiteral(
                                  "Could not read the rich text: its font or colour table is too large")));
        return std::nullopt;
    }
    return AttributedString(reader.result);
}

// Goes over the text twice: the tables stand before the text in the file, so fonts and colours are
// gathered first and referred to by index in the second pass.
QByteArray RTF::write(const AttributedString &text) {
    // Tables of the fonts and colours in use, in order of first use.
    QStringList fonts;
    std::vector<QColor> colours;
    // Returns the index of a colour, adding it if it is new. Indexes start at 1 because entry 0 of
    // both written tables is empty.
    auto colourIndex = [&](const QColor &c) {
        for (size_t i = 0; i < colours.size(); ++i)
            if (colours[i] == c) return int(i) + 1;
        colours.push_back(c);
        return int(colours.size());
    };
    for (const auto &run : text.runs()) {
        const QVariant f = run.attributes.value(FontAttributeName);
        if (f.canConvert<Font>() && !f.value<Font>().isNull() && !fonts.contains(f.value<Font>().fontName()))
            fonts << f.value<Font>().fontName();
        for (const QString &key : {ForegroundColorAttributeName, StrokeColorAttributeName}) {
            const QVariant c = run.attributes.value(key);
            if (c.canConvert<QColor>() && c.isValid()) colourIndex(c.value<QColor>());
        }
    }
    // The header names \f0 as the default font, so the table needs at least one entry.
    if (fonts.isEmpty()) fonts << defaultTextFont().fontName();

    QByteArray out = "{\\rtf1\\ansi\\ansicpg1252\\uc0\\deff0{\\fonttbl";
    for (int i = 0; i < fonts.size(); ++i)
        out += "\\f" + QByteArray::number(i) + "\\fnil\\fcharset0 " + escaped(fonts[i]) + ';';
    // The semicolon right after the word is the empty entry 0, which \cf0 refers to.
    out += "}\n{\\colortbl;";
    for (const QColor &c : colours) {
        // A colour may be held in another model, such as HSV, so it is converted before its
        // components are taken.
        const QColor rgb = c.toRgb();
        out += "\\red" + QByteArray::number(rgb.red()) + "\\green" + QByteArray::number(rgb.green()) +
               "\\blue" + QByteArray::number(rgb.blue()) + ';';
    }
    out += "}\n";
    if (!colours.empty()) {
        // Full precision and alpha, for our own reader.
        out += "{\\*\\orviacolors;";
        for (const QColor &c : colours) {
            const QColor rgb = c.toRgb();
            // Red, green, blue and alpha in that order, scaled so that 0.5 is written as \c50000;
            // the reader goes by position. The table opens with an empty entry as well, to keep
            // the indexes equal.
            for (float v : {rgb.redF(), rgb.greenF(), rgb.blueF(), rgb.alphaF()})
                out += "\\c" +
                       QByteArray::number(qint64(std::llround(std::clamp(double(v), 0.0, 1.0) * 100000)));
            out += ';';
        }
        out += "}\n";
    }

    const QString &s = text.string();
    qsizetype paragraphStart = 0;
    bool atParagraphStart = true;
    text.enumerateAttributes(makeRange(0, text.length()), [&](const AttributeDictionary &a, Range r, bool *) {
        const QVariant f = a.value(FontAttributeName);
        const Font font = f.canConvert<Font>() ? f.value<Font>() : Font();
        // \plain clears what the previous run set, so each run states its own properties in full
        // and does not depend on the one before.
        QByteArray props =
            "\\plain\\f" +
            QByteArray::number(font.isNull() ? 0 : std::max<qsizetype>(0, fonts.indexOf(font.fontName())));
        // Matches the reader's default of 24 half points.
        const double size = font.isNull() ? 12.0 : font.pointSize();
        props += "\\fs" + QByteArray::number(qint64(std::llround(size * 2)));
        if (!font.isNull() && (font.traits() & BoldFontMask)) props += "\\b";
        if (!font.isNull() && (font.traits() & ItalicFontMask)) props += "\\i";
        const QVariant fg = a.value(ForegroundColorAttributeName);
        props += "\\cf" + QByteArray::number(
                              fg.canConvert<QColor>() && fg.isValid() ? colourIndex(fg.value<QColor>()) : 0);
        const double kern = a.value(KernAttributeName).toDouble();
        if (kern != 0) props += "\\expndtw" + twips(kern);
        const double baseline = a.value(BaselineOffsetAttributeName).toDouble();
        // Both words take a positive number of half points, the direction being in the word: a
        // baseline offset of -2.5 gives \dn5.
        if (baseline > 0) props += "\\up" + QByteArray::number(qint64(std::llround(baseline * 2)));
        if (baseline < 0) props += "\\dn" + QByteArray::number(qint64(std::llround(-baseline * 2)));
        const int underline = a.value(UnderlineStyleAttributeName).toInt();
        if (underline == 2)
            props += "\\ulth";
        else if (underline == 9)
            props += "\\uldb";
        else if (underline != 0)
            props += "\\ul";
        const double strokeWidth = a.value(StrokeWidthAttributeName).toDouble();
        if (strokeWidth != 0) {
            props += (strokeWidth > 0 ? "\\outl" : "\\outl0");
            props += "\\strokewidth" + QByteArray::number(qint64(std::llround(strokeWidth)));
        }
        const QVariant sc = a.value(StrokeColorAttributeName);
        if (sc.canConvert<QColor>() && sc.isValid())
            props += "\\strokec" + QByteArray::number(colourIndex(sc.value<QColor>()));
        // Ends the last control word. Without it, text beginning with a digit would be taken as
        // part of the parameter.
        props += ' ';

        // Split the run at paragraph ends; each paragraph opens with its properties.
        qsizetype at = qsizetype(r.location);
        const qsizetype end = rangeEnd(r);
        while (at < end) {
            // The flag lives outside the callback because a paragraph may span several runs; its
            // properties are written once, taken from its first character.
            if (atParagraphStart) {
                out += paragraphProperties(styleAt(text, at));
                paragraphStart = at;
                atParagraphStart = false;
            }
            qsizetype stop = at;
            // Three characters end a paragraph here, and all come back as a newline on reading.
            // U+2028 is not among them; it stays inside the paragraph as \line.
            while (stop < end && s[stop] != QLatin1Char('\n') && s[stop] != QChar(0x2029) &&
                   s[stop] != QLatin1Char('\r'))
                ++stop;
            out += props + escaped(s.mid(at, stop - at));
            if (stop < end) {
                // The properties are repeated so that the separator keeps its attributes even when
                // the paragraph is empty.
                out += props + "\\par\n";
                atParagraphStart = true;
                ++stop;
                // A CR LF pair within the run counts as one paragraph end.
                if (s[stop - 1] == QLatin1Char('\r') && stop < end && s[stop] == QLatin1Char('\n')) ++stop;
            }
            at = stop;
        }
    });
    (void)paragraphStart;
    out += "}";
    return out;
}

// Packs named files in the layout that readRTFD() takes apart, all numbers as 32-bit
// little-endian. One file called TXT.rtf with 100 bytes makes 4 + 4 + 4 + 4 + 7 + 4 + 100 = 127
// bytes.
QByteArray RTF::flatContainer(const std::vector<std::pair<QByteArray, QByteArray>> &files) {
    QByteArray out = "rtfd";
    auto u32 = [&](quint32 v) {
        char b[4];
        qToLittleEndian(v, b);
        out.append(b, 4);
    };
    u32(3);
    u32(quint32(files.size()));
    for (const auto &f : files)
        u32(quint32(f.first.size()));
    for (const auto &f : files)
        out += f.first;
    for (const auto &f : files)
        u32(quint32(f.second.size()));
    for (const auto &f : files)
        out += f.second;
    return out;
}

// Data without the container's signature is handed to read(), so plain RTF is accepted here as
// well.
std::optional<AttributedString> RTF::readRTFD(const QByteArray &data, Error *error) {
    if (!data.startsWith("rtfd")) return read(data, error);
    // The flat container: "rtfd", a version, the number of files, their name lengths, the names, their
    // data lengths and the data. Every count and length is checked against what is left.
    auto damaged = [&](const char *what) -> std::optional<AttributedString> {
        ns::fail(error, Error(ErrorDomain, DamagedContainer,
                              QString::fromLatin1("Could not read the rich text: the container %1")
                                  .arg(QLatin1String(what))));
        return std::nullopt;
    };
    qsizetype at = 4;
    auto u32 = [&](quint32 &v) {
        // Compares with what is left instead of adding to the position, which stays within the
        // data throughout. On failure the position does not move.
        if (data.size() - at < 4) return false;
        v = qFromLittleEndian<quint32>(data.constData() + at);
        at += 4;
        return true;
    };
    quint32 version = 0, count = 0;
    if (!u32(version) || !u32(count)) return damaged("is truncated");
    // Each file needs two 4-byte lengths, so 100 files need at least 800 more bytes. Testing this
    // first keeps a false count from causing a large allocation below.
    if (count == 0 || count > quint32(kMaximumTableEntries) || qsizetype(count) * 8 > data.size() - at)
        return damaged("holds an impossible number of files");
    std::vector<quint32> nameLengths(count), dataLengths(count);
    for (auto &l : nameLengths)
        if (!u32(l)) return damaged("is truncated");
    std::vector<QByteArray> names;
    for (quint32 l : nameLengths) {
        // Checked before the slice, because mid() would silently return a shorter name.
        if (qsizetype(l) > data.size() - at) return damaged("names a file beyond its end");
        names.push_back(data.mid(at, l));
        at += l;
    }
    for (auto &l : dataLengths)
        if (!u32(l)) return damaged("is truncated");
    // The contents lie one after another in the order of the names, so earlier files are stepped
    // over by their length. The search ends at the first TXT.rtf, and files after it are not
    // looked at.
    for (quint32 i = 0; i < count; ++i) {
        if (qsizetype(dataLengths[i]) > data.size() - at) return damaged("holds a file beyond its end");
        if (names[i] == "TXT.rtf") return read(data.mid(at, dataLengths[i]), error);
        at += dataLengths[i];
    }
    return damaged("has no TXT.rtf");
}

} // namespace ns
