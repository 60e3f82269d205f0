// Fonts as faces at a size. The face comes from fontconfig (FontManager); Qt's font stack loads it for
// shaping and metrics. Sizes are pixels at 72 dpi, so one point is one unit everywhere in the layout.

#include "ns/Font.h"

#include "ns/FontManager.h"
#include "ns/TextLayoutScale.h"

#include <QCoreApplication>
#include <QFile>
#include <QFontInfo>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QThread>
#include <cmath>
#include <mutex>
#include <thread>

namespace ns {

// Qt's font engines (what a QRawFont or a laid-out QFont draws and measures with) belong to the thread
// that loaded them: their glyph caches, the rasteriser's caches of turned glyphs kept on them and their
// FreeType faces are used without locks, and each thread keeps engines of its own in its font cache.
// A font value, though, is read on every thread (the drawing bands draw copies of one text at once),
// so no other thread uses the engine it keeps: each call takes the engine of the calling thread
// (`rawHere`), and what was read from it once (glyphs, advances, outlines) is kept here under the lock.
struct Font::Data {
    FontFace face;
    QFont qfont;
    double size = 0;
    bool valid = false;
    // Design metrics at the point size, read from the face's tables (y up; descender below 0), so
    // that no engine rounding reaches the layout.
    double ascender = 0, descender = 0, leading = 0, xHeight = 0, capHeight = 0;
    double underlinePosition = 0, underlineThickness = 0;
    QRectF fontBox;
    // The raw font of the thread that made the font, used on that thread only; other threads load
    // the face again from their own font caches. Kept for fonts made on the main thread, which lives as
    // long as the program (so the engine never outlives its thread's font data), and for a face a
    // layout chose for a character the run's font lacks (made and dropped in one drawing).
    QRawFont own;
    std::thread::id ownThread;

    mutable QMutex mutex;
    // The glyphs, advances and outlines asked for so far (outlines y down, as the engine gives them):
    // loading an outline runs the face's glyph program, and text on a curve asks for every glyph's
    // outline at each change.
    mutable QHash<char32_t, quint32> glyphs;
    mutable QHash<quint32, double> advances;
    mutable QHash<quint32, QPainterPath> outlines;
    mutable std::once_flag fileNoted;

    static void noteFileOf(const QRawFont &raw, const FontFace &face);

    // The raw font of this face and size with an engine of the calling thread, for use on this thread.
    QRawFont rawHere() const {
        if (own.isValid() && ownThread == std::this_thread::get_id()) return own;
        QRawFont raw = QRawFont::fromFont(qfont);
        if (raw.isValid() && !qFuzzyCompare(raw.pixelSize(), size)) raw.setPixelSize(size);
        std::call_once(fileNoted, [&] { noteFileOf(raw, face); });
        return raw;
    }
    QPainterPath outline(quint32 glyph) const {
        {
            QMutexLocker lock(&mutex);
            const auto it = outlines.constFind(glyph);
            if (it != outlines.constEnd()) return *it;
        }
        const QPainterPath path = Font::glyphOutline(rawHere(), glyph);
        QMutexLocker lock(&mutex);
        outlines.insert(glyph, path);
        return path;
    }
};

namespace {

// The files of the faces behind the raw fonts of our fonts (by what a raw font tells of itself), the
// bytes of each file, read once, and the outlines read so far from engines loaded from those bytes
// for the call (an engine is made for the glyphs not yet read, and dropped).
struct OutlineSources {
    QMutex mutex;
    QHash<QString, QString> files;
    QHash<QString, QByteArray> bytes;
    // By face file, pixel size and hinting: the glyphs' outlines. Emptied past a bound (fonts of many
    // sizes as a text is scaled).
    QHash<QString, QHash<quint32, QPainterPath>> outlines;
    size_t outlineCount = 0;
    static constexpr size_t maximumOutlines = 50000;
};

OutlineSources &outlineSources() {
    static OutlineSources sources;
    return sources;
}

QString rawFontKey(const QRawFont &raw) {
    return raw.familyName() + QLatin1Char('\n') + raw.styleName() + QLatin1Char('\n') +
           QString::number(raw.weight()) + QLatin1Char('\n') + QString::number(int(raw.style()));
}

} // namespace

void Font::Data::noteFileOf(const QRawFont &raw, const FontFace &face) {
    if (!raw.isValid() || face.file.isEmpty() || face.index != 0) return;
    OutlineSources &sources = outlineSources();
    QMutexLocker lock(&sources.mutex);
    sources.files.insert(rawFontKey(raw), face.file);
}

std::vector<QPainterPath> Font::glyphOutlines(const QRawFont &font, const quint32 *glyphs, size_t count) {
    std::vector<QPainterPath> paths(count);
    if (!font.isValid() || count == 0) return paths;
    OutlineSources &sources = outlineSources();
    QString key;
    QByteArray bytes;
    std::vector<size_t> missing;
    {
        QMutexLocker lock(&sources.mutex);
        const QString file = sources.files.value(rawFontKey(font));
        if (!file.isEmpty()) {
            key = file + QLatin1Char('\n') + QString::number(font.pixelSize(), 'g', 17) + QLatin1Char('\n') +
                  QString::number(int(font.hintingPreference()));
            const auto known = sources.outlines.constFind(key);
            const bool anyKnown = known != sources.outlines.constEnd();
            for (size_t i = 0; i < count; ++i) {
                if (anyKnown) {
                    const auto it = known->constFind(glyphs[i]);
                    if (it != known->constEnd()) {
                        paths[i] = *it;
                        continue;
                    }
                }
                missing.push_back(i);
            }
            if (!missing.empty()) {
                auto it = sources.bytes.find(file);
                if (it == sources.bytes.end()) {
                    QFile in(file);
                    it = sources.bytes.insert(file,
                                              in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray());
                }
                bytes = *it;
            }
        }
    }
    if (key.isEmpty() || (!missing.empty() && bytes.isEmpty())) {
        // A face of unknown file: the raw font's own outlines.
        for (size_t i = 0; i < count; ++i)
            paths[i] = font.pathForGlyph(glyphs[i]);
        return paths;
    }
    if (missing.empty()) return paths;
    const QRawFont own(bytes, font.pixelSize(), font.hintingPreference());
    for (size_t i : missing)
        paths[i] = (own.isValid() ? own : font).pathForGlyph(glyphs[i]);
    if (!own.isValid()) return paths;
    QMutexLocker lock(&sources.mutex);
    if (sources.outlineCount + missing.size() > OutlineSources::maximumOutlines) {
        sources.outlines.clear();
        sources.outlineCount = 0;
    }
    QHash<quint32, QPainterPath> &known = sources.outlines[key];
    for (size_t i : missing)
        if (!known.contains(glyphs[i])) {
            known.insert(glyphs[i], paths[i]);
            ++sources.outlineCount;
        }
    return paths;
}

QPainterPath Font::glyphOutline(const QRawFont &font, quint32 glyph) {
    return glyphOutlines(font, &glyph, 1).front();
}

namespace {

const FontFace &nullFace() {
    static const FontFace face;
    return face;
}

qint16 s16(const QByteArray &table, int offset) {
    return qint16((quint8(table[offset]) << 8) | quint8(table[offset + 1]));
}
quint16 u16(const QByteArray &table, int offset) {
    return quint16((quint8(table[offset]) << 8) | quint8(table[offset + 1]));
}

// The line metrics a shaping engine takes from the tables: the OS/2 typographic values when the face
// asks for them (USE_TYPO_METRICS), else the horizontal header's, else the OS/2 Windows values;
// x-height and cap height from OS/2 (version 2 and later), else from the glyphs of "x" and "H".
void readMetrics(Font::Data &d, const QRawFont &raw, double size) {
    const QByteArray head = raw.fontTable("head"), hhea = raw.fontTable("hhea"), os2 = raw.fontTable("OS/2");
    const double upem = head.size() >= 20 ? u16(head, 18) : 0;
    bool done = false;
    if (upem > 0) {
        const double k = size / upem;
        if (os2.size() >= 78 && (u16(os2, 62) & 0x80)) {
            d.ascender = s16(os2, 68) * k;
            d.descender = s16(os2, 70) * k;
            d.leading = s16(os2, 72) * k;
            done = true;
        } else if (hhea.size() >= 10 && (s16(hhea, 4) != 0 || s16(hhea, 6) != 0)) {
            d.ascender = s16(hhea, 4) * k;
            d.descender = s16(hhea, 6) * k;
            d.leading = s16(hhea, 8) * k;
            done = true;
        } else if (os2.size() >= 78) {
            d.ascender = u16(os2, 74) * k;
            d.descender = -double(u16(os2, 76)) * k;
            d.leading = 0;
            done = true;
        }
        if (os2.size() >= 90 && u16(os2, 0) >= 2) {
            d.xHeight = s16(os2, 86) * k;
            d.capHeight = s16(os2, 88) * k;
        }
    }
    if (!done) {
        d.ascender = raw.ascent();
        d.descender = -raw.descent();
        d.leading = raw.leading();
    }
    if (d.descender > 0) d.descender = -d.descender;
    d.leading = std::max(0.0, d.leading);
    auto inkTop = [&](char16_t c) {
        const QList<quint32> glyphs = raw.glyphIndexesForString(QString(QChar(c)));
        return glyphs.isEmpty() ? 0.0 : -raw.boundingRect(glyphs.first()).top();
    };
    if (!(d.xHeight > 0)) d.xHeight = inkTop(u'x');
    if (!(d.capHeight > 0)) d.capHeight = inkTop(u'H');
    d.underlinePosition = -raw.underlinePosition();
    d.underlineThickness = raw.lineThickness();
    // The face's header box: head table's xMin, yMin, xMax, yMax in font units.
    d.fontBox = QRectF(0, -raw.descent(), raw.maxCharWidth(), raw.ascent() + raw.descent());
    if (head.size() >= 44 && upem > 0) {
        const double k = size / upem;
        const double x0 = s16(head, 36) * k, y0 = s16(head, 38) * k, x1 = s16(head, 40) * k,
                     y1 = s16(head, 42) * k;
        d.fontBox = QRectF(x0, y0, x1 - x0, y1 - y0);
    }
}

} // namespace

Font Font::fontWithFace(const FontFace &face, double pointSize) {
    Font font;
    if (!(pointSize > 0) || !std::isfinite(pointSize)) pointSize = 12.0;
    auto data = std::make_shared<Data>();
    data->face = face;
    QFont q(face.familyName);
    if (!face.faceName.isEmpty()) q.setStyleName(face.faceName);
    // The weight on Qt's scale (100–900) from the platform's 0–15 scale.
    static const int qtWeights[16] = {100, 100, 200, 300, 350, 400, 500, 600,
                                      650, 700, 800, 850, 900, 900, 900, 900};
    q.setWeight(QFont::Weight(qtWeights[std::clamp(face.weight, 0, 15)]));
    q.setItalic(face.traits & ItalicFontMask);
    q.setPointSizeF(qtPointSizeForPixels(pointSize));
    q.setHintingPreference(QFont::PreferNoHinting);
    q.setKerning(true);
    data->qfont = q;
    data->size = pointSize;
    const QRawFont raw = data->rawHere();
    data->valid = raw.isValid();
    if (data->valid) readMetrics(*data, raw, pointSize);
    const QCoreApplication *application = QCoreApplication::instance();
    if (data->valid && application && QThread::currentThread() == application->thread()) {
        data->own = raw;
        data->ownThread = std::this_thread::get_id();
    }
    font.d_ = std::move(data);
    font.size_ = pointSize;
    return font;
}

Font Font::fontWithRawFont(const QRawFont &raw) {
    Font font;
    if (!raw.isValid()) return font;
    auto data = std::make_shared<Data>();
    data->face.familyName = raw.familyName();
    data->face.faceName = raw.styleName();
    data->face.postScriptName = QString(raw.familyName()).remove(QLatin1Char(' '));
    if (raw.style() != QFont::StyleNormal) data->face.traits |= ItalicFontMask;
    if (raw.weight() >= QFont::DemiBold) data->face.traits |= BoldFontMask;
    QFont q(raw.familyName());
    q.setStyleName(raw.styleName());
    q.setPointSizeF(qtPointSizeForPixels(raw.pixelSize()));
    q.setHintingPreference(QFont::PreferNoHinting);
    data->qfont = q;
    data->size = raw.pixelSize();
    data->own = raw;
    data->ownThread = std::this_thread::get_id();
    data->valid = true;
    readMetrics(*data, raw, raw.pixelSize());
    font.d_ = std::move(data);
    font.size_ = raw.pixelSize();
    return font;
}

Font Font::fontWithName(const QString &name, double pointSize) {
    FontManager &manager = FontManager::sharedFontManager();
    if (auto face = manager.faceWithPostScriptName(name)) return fontWithFace(*face, pointSize);
    if (auto face = manager.matchingFace(name)) return fontWithFace(*face, pointSize);
    return {};
}

Font Font::systemFontOfSize(double pointSize) {
    if (auto face = FontManager::sharedFontManager().defaultSansFace()) return fontWithFace(*face, pointSize);
    return {};
}

Font Font::userFontOfSize(double pointSize) {
    return systemFontOfSize(pointSize);
}

Font Font::boldSystemFontOfSize(double pointSize) {
    return systemFontOfSize(pointSize).fontWithTraits(BoldFontMask);
}

const FontFace &Font::face() const {
    return d_ ? d_->face : nullFace();
}

QString Font::displayName() const {
    if (!d_) return {};
    const FontFace &f = d_->face;
    if (f.faceName.isEmpty() || f.faceName == QLatin1String("Regular") || f.faceName == QLatin1String("Book"))
        return f.familyName;
    return f.familyName + QLatin1Char(' ') + f.faceName;
}

bool Font::isFixedPitch() const {
    return d_ && (d_->face.traits & FixedPitchFontMask);
}

double Font::ascender() const {
    return d_ ? d_->ascender : 0.0;
}
double Font::descender() const {
    return d_ ? d_->descender : 0.0;
}
double Font::leading() const {
    return d_ ? d_->leading : 0.0;
}
double Font::xHeight() const {
    return d_ ? d_->xHeight : 0.0;
}
double Font::capHeight() const {
    return d_ ? d_->capHeight : 0.0;
}
double Font::underlinePosition() const {
    return d_ && d_->valid ? d_->underlinePosition : 0.0;
}
double Font::underlineThickness() const {
    return d_ && d_->valid ? d_->underlineThickness : 0.0;
}

QRectF Font::boundingRectForFont() const {
    return d_ && d_->valid ? d_->fontBox : QRectF();
}

quint32 Font::glyphForCharacter(char32_t character) const {
    if (!d_ || !d_->valid) return 0;
    {
        QMutexLocker lock(&d_->mutex);
        const auto it = d_->glyphs.constFind(character);
        if (it != d_->glyphs.constEnd()) return *it;
    }
    const QList<quint32> found = d_->rawHere().glyphIndexesForString(QString::fromUcs4(&character, 1));
    const quint32 glyph = found.isEmpty() ? 0 : found.first();
    QMutexLocker lock(&d_->mutex);
    d_->glyphs.insert(character, glyph);
    return glyph;
}

double Font::advanceForGlyph(quint32 glyph) const {
    if (!d_ || !d_->valid) return 0;
    {
        QMutexLocker lock(&d_->mutex);
        const auto it = d_->advances.constFind(glyph);
        if (it != d_->advances.constEnd()) return *it;
    }
    const QList<QPointF> found =
        d_->rawHere().advancesForGlyphIndexes(QList<quint32>{glyph}, QRawFont::UseDesignMetrics);
    const double advance = found.isEmpty() ? 0 : found.first().x();
    QMutexLocker lock(&d_->mutex);
    d_->advances.insert(glyph, advance);
    return advance;
}

QRectF Font::boundingRectForGlyph(quint32 glyph) const {
    if (!d_ || !d_->valid) return {};
    const QRectF r = d_->outline(glyph).boundingRect();
    // y down in Qt's outline: flip to y up.
    return QRectF(r.x(), -r.bottom(), r.width(), r.height());
}

QPainterPath Font::outlineForGlyph(quint32 glyph) const {
    if (!d_ || !d_->valid) return {};
    return QTransform(1, 0, 0, -1, 0, 0).map(d_->outline(glyph));
}

Font Font::fontWithSize(double pointSize) const {
    if (!d_) return {};
    return fontWithFace(d_->face, pointSize);
}

Font Font::fontWithFamily(const QString &family) const {
    if (!d_) return {};
    FontManager &manager = FontManager::sharedFontManager();
    if (auto face = manager.matchingFace(family, d_->face.traits, d_->face.weight))
        return fontWithFace(*face, size_);
    return *this;
}

Font Font::fontWithTraits(unsigned addTraits, unsigned removeTraits) const {
    if (!d_) return {};
    unsigned traits = (d_->face.traits | addTraits) & ~removeTraits;
    int weight = d_->face.weight;
    if (addTraits & BoldFontMask) weight = std::max(weight, 9);
    if (removeTraits & BoldFontMask || addTraits & UnboldFontMask) {
        traits &= ~BoldFontMask;
        weight = 5;
    }
    if (addTraits & UnitalicFontMask) traits &= ~ItalicFontMask;
    traits &= ~(UnboldFontMask | UnitalicFontMask);
    if (auto face = FontManager::sharedFontManager().matchingFace(d_->face.familyName, traits, weight))
        return fontWithFace(*face, size_);
    return *this;
}

QFont Font::qFont() const {
    return d_ ? d_->qfont : QFont();
}

QRawFont Font::rawFont() const {
    return d_ ? d_->rawHere() : QRawFont();
}

bool Font::operator==(const Font &other) const {
    if (!d_ || !other.d_) return !d_ && !other.d_;
    return d_->face == other.d_->face && size_ == other.size_;
}

} // namespace ns
