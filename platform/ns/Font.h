#pragma once

#include <QFont>
#include <QMetaType>
#include <QPainterPath>
#include <QRawFont>
#include <QRectF>
#include <QString>
#include <memory>
#include <vector>

namespace ns {

// The platform's font traits (a bit mask).
enum FontTraitMask : unsigned {
    ItalicFontMask = 0x00000001,
    BoldFontMask = 0x00000002,
    UnboldFontMask = 0x00000004,
    NonStandardCharacterSetFontMask = 0x00000008,
    NarrowFontMask = 0x00000010,
    ExpandedFontMask = 0x00000020,
    CondensedFontMask = 0x00000040,
    SmallCapsFontMask = 0x00000080,
    PosterFontMask = 0x00000100,
    CompressedFontMask = 0x00000200,
    FixedPitchFontMask = 0x00000400,
    UnitalicFontMask = 0x01000000,
};

// One face of a font family as fontconfig lists it: the file and the face index in it, the PostScript
// name, the family and face names, the weight on the platform's scale (0–15, 5 regular, 9 bold) and
// the traits it has.
struct FontFace {
    QString file;
    int index = 0;
    QString postScriptName;
    QString familyName;
    QString faceName;
    int weight = 5;
    unsigned traits = 0;
    bool operator==(const FontFace &other) const {
        return file == other.file && index == other.index && postScriptName == other.postScriptName;
    }
};

// A font: a face at a point size. Sizes are in points, and one point is one unit of the text layout
// and of the drawing contexts (the layout runs at 72 dots per inch). Metrics are unrounded design
// metrics scaled to the size: y up, the descender negative. Values are immutable and cheap to copy;
// they may be read, measured and drawn from any thread at once.
class Font {
public:
    // The null font (isNull()): no face.
    Font() = default;

    // The font whose PostScript name, or else whose family (through fontconfig's substitution, so that
    // a family missing here gives an installed face), is `name`. Null only when fontconfig has no
    // face at all.
    static Font fontWithName(const QString &name, double pointSize);
    static Font fontWithFace(const FontFace &face, double pointSize);
    // The face a raw font was loaded from (a fallback face QTextLayout chose), at its pixel size.
    static Font fontWithRawFont(const QRawFont &raw);
    // The desktop's default sans-serif face (the user font and the system font are the same here).
    static Font systemFontOfSize(double pointSize);
    static Font userFontOfSize(double pointSize);
    static Font boldSystemFontOfSize(double pointSize);
    // The platform's default size of the system font.
    static double systemFontSize() { return 13.0; }

    bool isNull() const { return !d_; }
    const FontFace &face() const;
    QString fontName() const { return face().postScriptName; }
    QString familyName() const { return face().familyName; }
    QString displayName() const;
    double pointSize() const { return size_; }
    unsigned traits() const { return face().traits; }
    int weight() const { return face().weight; }
    bool isFixedPitch() const;

    // Metrics at the point size (y up; descender below 0).
    double ascender() const;
    double descender() const;
    double leading() const;
    double xHeight() const;
    double capHeight() const;
    double underlinePosition() const;
    double underlineThickness() const;
    // The union of all glyphs' bounds (y up), as the font's header states it.
    QRectF boundingRectForFont() const;
    // The line height of the layout: ascender − descender + leading, unrounded.
    double defaultLineHeightForFont() const { return ascender() - descender() + leading(); }

    // Glyphs (indices of the face).
    quint32 glyphForCharacter(char32_t character) const;
    double advanceForGlyph(quint32 glyph) const;
    // The ink bounds of the glyph (y up, origin on the baseline).
    QRectF boundingRectForGlyph(quint32 glyph) const;
    // The outline of the glyph with its origin at (0, 0), y up.
    QPainterPath outlineForGlyph(quint32 glyph) const;

    // The same face at another size; the member of another family closest in weight and traits; a
    // member of the same family with traits added or removed (closest in weight when bold changes).
    Font fontWithSize(double pointSize) const;
    Font fontWithFamily(const QString &family) const;
    Font fontWithTraits(unsigned addTraits, unsigned removeTraits = 0) const;

    // The Qt font and raw font of this face, sized to one pixel per point. The Qt font is for
    // QTextLayout; the raw font for glyph metrics and drawing. The raw font has a font engine of the
    // calling thread and is for use on that thread only: Qt's engines keep caches without locks, so
    // an engine shared by threads that draw at once corrupts the heap.
    QFont qFont() const;
    QRawFont rawFont() const;

    // The outline of a glyph of a raw font as QRawFont::pathForGlyph gives it (origin at (0, 0), y
    // down), read from a font engine of its own for the call that never draws. An engine that draws
    // glyphs leaves state on its FreeType face that changes the outlines it gives afterwards by up to
    // a tenth of a pixel, so the same text stroked or filled through its outlines would differ from
    // one drawing to the next with what was drawn before. Raw fonts of this class's fonts are read
    // from their face's file; others (a face loaded from data, a collection's later face) fall back to
    // the raw font itself.
    static QPainterPath glyphOutline(const QRawFont &font, quint32 glyph);
    static std::vector<QPainterPath> glyphOutlines(const QRawFont &font, const quint32 *glyphs, size_t count);

    // Same face and size.
    bool operator==(const Font &other) const;
    bool operator!=(const Font &other) const { return !(*this == other); }

    struct Data;

private:
    std::shared_ptr<const Data> d_;
    double size_ = 0;
};

} // namespace ns

Q_DECLARE_METATYPE(ns::Font)
