// Glyph drawing in the bitmap context, through the layout manager's per-run hook, and the layout and
// rendering of a paragraph against Pango's (the outside reference, committed as fixtures in data/: its
// Python binding's positions and pango-view's pixels).

#include "../../ns/tests/TextTestSupport.h"

#include "cg/BitmapContext.h"
#include "cg/GlyphMasks.h"
#include "cg/Gradient.h"
#include "ns/Dispatch.h"
#include "ns/LayoutManager.h"
#include "ns/TextStorage.h"

#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>

using namespace cg;
using ns::testing::dejaVuSans;

namespace {

const BitmapInfo kRGBA8 = AlphaInfo::PremultipliedLast | kBitmapByteOrder32Big;

BitmapContextRef canvas(int w, int h, bool white = false) {
    BitmapContextRef c =
        BitmapContext::create(nullptr, size_t(w), size_t(h), 8, 0, ColorSpace::sRGB(), kRGBA8);
    if (white) {
        c->setFillColor(Color::rgb(1, 1, 1));
        c->fillRect(QRectF(0, 0, w, h));
    }
    // Flipped, as a flipped view: origin top-left, y down.
    c->translateCTM(0, h);
    c->scaleCTM(1, -1);
    return c;
}

// Pixel (x, y) counted from the top row.
const uint8_t *pixel(BitmapContext &c, int x, int y) {
    return c.constData() + size_t(y) * c.bytesPerRow() + size_t(x) * 4;
}

double inkOf(BitmapContext &c, QRect area) {
    double ink = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            ink += pixel(c, x, y)[3] / 255.0;
    return ink;
}

struct Layout {
    ns::TextStorage storage;
    ns::LayoutManager manager;
    ns::TextContainerRef container = std::make_shared<ns::TextContainer>(QSizeF(400, 1000));
    explicit Layout(const ns::AttributedString &text, double width = 400) : storage(text) {
        container->setSize(QSizeF(width, 1000));
        container->setLineFragmentPadding(0);
        manager.addTextContainer(container);
        storage.addLayoutManager(&manager);
    }
    void draw(Context &c, QPointF origin = {}) {
        manager.drawGlyphsForGlyphRange(manager.glyphRangeForTextContainer(container.get()), origin, c);
    }
};

ns::AttributeDictionary inFont(const ns::Font &font) {
    return {{ns::FontAttributeName, QVariant::fromValue(font)}};
}

} // namespace

TEST(TextDrawing, GlyphsLandWhereTheLayoutPutsThemInTheirRunsColours) {
    const ns::Font font = dejaVuSans(40);
    ns::MutableAttributedString text;
    ns::AttributeDictionary red = inFont(font), blue = inFont(font);
    red.insert(ns::ForegroundColorAttributeName, QColor(255, 0, 0));
    blue.insert(ns::ForegroundColorAttributeName, QColor(0, 0, 255));
    text.appendAttributedString(ns::AttributedString("HH", red));
    text.appendAttributedString(ns::AttributedString("HH", blue));
    Layout layout(text);
    auto c = canvas(300, 80);
    layout.draw(*c, QPointF(10, 5));
    const double baseline = 5 + font.ascender();
    const double split = 10 + layout.manager.locationForGlyphAtIndex(2).x();
    // Ink lies between the baseline and the cap height, red before the split and blue after it.
    const QRect redArea(10, int(baseline - font.capHeight()), int(split - 10), int(font.capHeight()));
    const QRect blueArea(int(split) + 1, redArea.top(), int(split - 10), redArea.height());
    EXPECT_GT(inkOf(*c, redArea), 100);
    EXPECT_GT(inkOf(*c, blueArea), 100);
    EXPECT_NEAR(inkOf(*c, QRect(0, 0, 300, int(baseline - font.capHeight()) - 2)), 0, 1);
    EXPECT_NEAR(inkOf(*c, QRect(0, int(baseline) + 2, 300, 80 - int(baseline) - 2)), 0, 1);
    int reds = 0, blues = 0;
    for (int y = redArea.top(); y <= redArea.bottom(); ++y)
        for (int x = 0; x < 300; ++x) {
            const uint8_t *p = pixel(*c, x, y);
            if (p[3] < 250) continue;
            if (p[0] > 250 && p[2] < 5) reds += x < split ? 1 : -1000;
            if (p[2] > 250 && p[0] < 5) blues += x > split ? 1 : -1000;
        }
    EXPECT_GT(reds, 50);
    EXPECT_GT(blues, 50);
}

TEST(TextDrawing, StrokeModeOutlinesAndTheClipModeClips) {
    const ns::Font font = dejaVuSans(60);
    Layout layout(ns::AttributedString("O", inFont(font)));
    auto filled = canvas(100, 90), stroked = canvas(100, 90);
    layout.draw(*filled);
    stroked->setTextDrawingMode(TextDrawingMode::Stroke);
    stroked->setLineWidth(1);
    layout.draw(*stroked);
    const double fillInk = inkOf(*filled, QRect(0, 0, 100, 90)),
                 strokeInk = inkOf(*stroked, QRect(0, 0, 100, 90));
    EXPECT_GT(fillInk, 400);
    EXPECT_GT(strokeInk, 100);
    EXPECT_LT(strokeInk, fillInk * 0.6);
    // Wider strokes ink more.
    auto wide = canvas(100, 90);
    wide->setTextDrawingMode(TextDrawingMode::Stroke);
    wide->setLineWidth(6);
    layout.draw(*wide);
    EXPECT_GT(inkOf(*wide, QRect(0, 0, 100, 90)), strokeInk * 3);
    // Clip mode: a fill afterwards paints only inside the glyph.
    auto clipped = canvas(100, 90);
    clipped->setTextDrawingMode(TextDrawingMode::Clip);
    layout.draw(*clipped);
    clipped->setFillColor(Color::rgb(0, 1, 0));
    clipped->fillRect(QRectF(0, 0, 100, 90));
    EXPECT_NEAR(inkOf(*clipped, QRect(0, 0, 100, 90)), fillInk, fillInk * 0.05);
}

TEST(TextDrawing, AGradientInASourceInLayerPaintsOnlyTheGlyphs) {
    const ns::Font font = dejaVuSans(60);
    Layout layout(ns::AttributedString("I I", inFont(font)));
    auto c = canvas(160, 90);
    c->beginTransparencyLayer(QRectF(0, 0, 160, 90));
    layout.draw(*c);
    c->setBlendMode(BlendMode::SourceIn);
    const GradientRef gradient =
        Gradient::create(ColorSpace::sRGB(), {Color::rgb(1, 0, 0), Color::rgb(0, 0, 1)}, {0.0, 1.0});
    const double first = layout.manager.locationForGlyphAtIndex(0).x(),
                 second = layout.manager.locationForGlyphAtIndex(2).x();
    drawLinearGradient(*c, *gradient, QPointF(first, 0), QPointF(second + 15, 0), 0);
    c->endTransparencyLayer();
    auto reference = canvas(160, 90);
    layout.draw(*reference);
    // Same coverage as plain glyphs; colour from the gradient; the gap between the glyphs stays clear.
    EXPECT_NEAR(inkOf(*c, QRect(0, 0, 160, 90)), inkOf(*reference, QRect(0, 0, 160, 90)), 2);
    const double gapX = layout.manager.locationForGlyphAtIndex(1).x() + 2;
    EXPECT_NEAR(inkOf(*c, QRect(int(gapX), 0, 6, 90)), 0, 0.5);
    // The first glyph is redder than the second (the gradient runs red to blue across them).
    auto redness = [&](int from, int to) {
        double r = 0;
        for (int y = 0; y < 90; ++y)
            for (int x = from; x < to; ++x) {
                const uint8_t *p = pixel(*c, x, y);
                if (p[3] > 250) r += p[0] - p[2];
            }
        return r;
    };
    EXPECT_GT(redness(0, int(gapX)), 0);
    EXPECT_LT(redness(int(gapX) + 6, 160), 0);
}

TEST(TextDrawing, UnderlinesAndBaselineOffsetsMoveWithTheRun) {
    const ns::Font font = dejaVuSans(30);
    ns::AttributeDictionary under = inFont(font), raised = inFont(font);
    under.insert(ns::UnderlineStyleAttributeName, 1);
    raised.insert(ns::BaselineOffsetAttributeName, 10.0);
    Layout plain(ns::AttributedString("__", inFont(font)));
    Layout up(ns::AttributedString("__", raised));
    Layout line(ns::AttributedString("  ", under));
    auto a = canvas(100, 60), b = canvas(100, 60), u = canvas(100, 60);
    plain.draw(*a);
    up.draw(*b);
    line.draw(*u);
    auto lowestInkRow = [](BitmapContext &c) {
        for (int y = int(c.height()) - 1; y >= 0; --y)
            for (int x = 0; x < int(c.width()); ++x)
                if (pixel(c, x, y)[3] > 128) return y;
        return -1;
    };
    // The raised run's line is 10 taller at the top, so its glyphs sit at the same baseline offset
    // from the line's new baseline: 10 lower on the canvas, then raised by 10.
    EXPECT_EQ(lowestInkRow(*b), lowestInkRow(*a));
    EXPECT_GT(lowestInkRow(*u), int(font.ascender()));
}

TEST(TextDrawing, HookGetsOneCallPerRunAndSubclassesReplaceIt) {
    struct Recorder : ns::LayoutManager {
        std::vector<std::pair<size_t, QString>> calls;
        void showCGGlyphs(const quint32 *, const QPointF *, size_t count, const ns::Font &font,
                          const QTransform &, const ns::AttributeDictionary &, Context &) override {
            calls.emplace_back(count, font.fontName());
        }
    };
    ns::MutableAttributedString text;
    text.appendAttributedString(ns::AttributedString("abc", inFont(dejaVuSans(12))));
    text.appendAttributedString(ns::AttributedString("de", inFont(ns::testing::dejaVuSansBold(12))));
    ns::TextStorage storage(text);
    Recorder recorder;
    auto container = std::make_shared<ns::TextContainer>(QSizeF(500, 500));
    recorder.addTextContainer(container);
    storage.addLayoutManager(&recorder);
    auto c = canvas(10, 10);
    recorder.drawGlyphsForGlyphRange(ns::makeRange(0, 5), QPointF(), *c);
    ASSERT_EQ(recorder.calls.size(), 2u);
    EXPECT_EQ(recorder.calls[0], std::make_pair(size_t(3), QString("DejaVuSans")));
    EXPECT_EQ(recorder.calls[1], std::make_pair(size_t(2), QString("DejaVuSans-Bold")));
}

// ---- Against Pango ----

namespace {

const QString kPangrams = QStringLiteral(
    "The quick brown fox jumps over the lazy dog. Pack my box with five dozen liquor jugs. How vexingly "
    "quick "
    "daft zebras jump! Sphinx of black quartz, judge my vow. Jackdaws love my big sphinx of quartz.");

// Pango's layout and pango-view's rendering of the paragraph, written by data/make_pango_fixtures.py
// (which says how) and committed: the comparison needs neither Pango nor Python at test time.
QString pangoFixture(const char *name) {
    return QStringLiteral(ORVIA_TEST_DATA_DIR "/") + QLatin1String(name);
}

QJsonObject pangoLayout() {
    QFile file(pangoFixture("pango-layout.json"));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

} // namespace

// The bands of a layer are drawn at once, each from its own copy of a graphic whose text holds the same
// font values: every thread draws, outlines and measures glyphs of one font at once, each glyph turned
// by an angle of its own as text set around a circle is (so that every glyph is drawn at a new
// transform), in fonts new at each round (so that every glyph is loaded while the others load theirs),
// and each band gets what a lone drawing gets.
TEST(TextDrawing, OneFontDrawnOnSeveralThreadsAtOnceDrawsAsAloneAndSharesNoGlyphCache) {
    const ns::Font base = dejaVuSans(20);
    const QString line = QStringLiteral("Hello round the plaza, 0123456789 ÀÉÎÕÜ ŁŒŠŽ &%$#@!");
    constexpr size_t threads = 8;
    auto drawTurned = [&](Layout &layout, Context &c) {
        for (qsizetype i = 0; i < line.size(); ++i) {
            c.saveGState();
            c.translateCTM(200, 200);
            c.rotateCTM(0.11 * double(i) + 0.003 * double(line.size()));
            c.translateCTM(0, -150);
            layout.manager.drawGlyphsForGlyphRange(ns::makeRange(i, 1),
                                                   -layout.manager.locationForGlyphAtIndex(i), c);
            c.restoreGState();
        }
    };
    for (int round = 0; round < 40; ++round) {
        const ns::Font font = base.fontWithSize(14 + round * 0.37);
        const ns::AttributedString text(line, inFont(font));
        Layout loneLayout(text);
        auto lone = canvas(400, 400);
        drawTurned(loneLayout, *lone);
        std::vector<double> inks(threads, 0);
        ns::dispatchApply(threads, [&](size_t i) {
            Layout layout(text);
            auto c = canvas(400, 400);
            drawTurned(layout, *c);
            for (const QChar ch : line) {
                const quint32 glyph = font.glyphForCharacter(ch.unicode());
                (void)font.boundingRectForGlyph(glyph);
                (void)font.outlineForGlyph(glyph);
                (void)font.advanceForGlyph(glyph);
            }
            auto stroked = canvas(400, 400);
            stroked->setTextDrawingMode(i % 2 ? TextDrawingMode::Stroke : TextDrawingMode::Clip);
            drawTurned(layout, *stroked);
            inks[i] = inkOf(*c, QRect(0, 0, 400, 400));
        });
        const double alone = inkOf(*lone, QRect(0, 0, 400, 400));
        ASSERT_GT(alone, 500);
        for (size_t i = 0; i < threads; ++i)
            EXPECT_NEAR(inks[i], alone, alone * 0.01) << "round " << round << ", thread " << i;
    }
}

// A font engine that draws glyphs changes the outlines it gives afterwards (by up to a tenth of a pixel,
// after an upright fill; a turned drawing puts it back), so text stroked or filled through its outlines
// (a gradient, a clip) drew differently from one drawing to the next. The outlines come from an engine
// that never draws: the same as a face loaded afresh gives, whatever the font drew before.
TEST(TextDrawing, OutlinesAreTheSameWhateverTheFontDrewBefore) {
    const QString text = QStringLiteral("Hello wavy quartz, jumpy fox");
    const ns::Font font = dejaVuSans(20);
    Layout layout(ns::AttributedString(text, inFont(font)));
    auto drawUpright = [&] {
        auto c = canvas(400, 60);
        layout.draw(*c);
    };
    auto drawTurned = [&] {
        auto c = canvas(400, 60);
        c->rotateCTM(0.3);
        layout.draw(*c);
    };
    auto stroked = [&] {
        auto c = canvas(400, 60);
        c->setTextDrawingMode(TextDrawingMode::Stroke);
        layout.draw(*c);
        c->setTextDrawingMode(TextDrawingMode::Clip);
        layout.draw(*c, QPointF(0, 30));
        c->setFillColor(Color::rgb(0, 0, 0));
        c->fillRect(QRectF(0, 0, 400, 60));
        return std::vector<uint8_t>(c->constData(), c->constData() + c->bytesPerRow() * 60);
    };
    const QRawFont fresh(ns::testing::dejaVuFile("DejaVuSans.ttf"), 20, QFont::PreferNoHinting);
    ASSERT_TRUE(fresh.isValid());
    drawTurned();
    const std::vector<uint8_t> afterTurned = stroked();
    ASSERT_GT(std::count_if(afterTurned.begin(), afterTurned.end(), [](uint8_t b) { return b != 0; }), 1000);
    drawUpright();
    EXPECT_EQ(stroked(), afterTurned) << "stroked and clipped after an upright fill";
    for (const QChar ch : text) {
        const quint32 glyph = font.glyphForCharacter(ch.unicode());
        EXPECT_EQ(ns::Font::glyphOutline(font.rawFont(), glyph), fresh.pathForGlyph(glyph))
            << "'" << ch.toLatin1() << "'";
        EXPECT_EQ(font.outlineForGlyph(glyph), QTransform(1, 0, 0, -1, 0, 0).map(fresh.pathForGlyph(glyph)));
    }
}

// Upright glyphs of one colour are blended from the shared mask cache: the same pixels as the toolkit
// drawing them (the road taken under a clip), each byte within one level, at every quarter and
// fraction of a pixel, in both 8-bit layouts, opaque and translucent, over opaque and translucent
// pixels, and cut at the bitmap's edges.
TEST(TextDrawing, UprightGlyphsFromTheMaskCacheAreTheToolkitsWithinOneLevel) {
    Layout layout(ns::AttributedString(QStringLiteral("Quartz glyphs jump, vexed by fog 0123"),
                                       inFont(dejaVuSans(19))));
    struct Case {
        BitmapInfo info;
        Color colour;
        double alpha;
        Color background;
    };
    const Case cases[] = {
        {kRGBA8, Color::rgb(0, 0, 0), 1, Color::rgb(1, 1, 1)},
        {kRGBA8, Color::rgb(0.9, 0.2, 0.1, 0.7), 0.6, Color::rgb(0.1, 0.5, 0.9, 0.5)},
        {AlphaInfo::PremultipliedFirst | kBitmapByteOrder32Little, Color::rgb(0.2, 0.6, 0.3), 1,
         Color::rgb(1, 0.8, 0.4)},
        {AlphaInfo::PremultipliedFirst | kBitmapByteOrder32Little, Color::rgb(0.3, 0.3, 0.9, 0.5), 1,
         Color::rgb(0, 0, 0, 0)},
    };
    const QPointF origins[] = {{0, 0},      {0.1, 0.3},   {0.24, 0.7},   {0.26, 0.49}, {0.5, 0.51},
                               {0.74, 0.1}, {0.99, 0.45}, {-40.3, -9.6}, {250.6, 20.2}};
    int index = 0;
    for (const Case &c : cases) {
        for (const QPointF &origin : origins) {
            auto draw = [&](bool clipped) {
                BitmapContextRef b =
                    BitmapContext::create(nullptr, 320, 40, 8, 0, ColorSpace::sRGB(), c.info);
                b->setFillColor(c.background);
                b->fillRect(QRectF(0, 0, 320, 40));
                b->translateCTM(0, 40);
                b->scaleCTM(1, -1);
                if (clipped) b->clipToRect(QRectF(-10, -10, 400, 100));
                b->setFillColor(c.colour);
                b->setAlpha(c.alpha);
                layout.draw(*b, origin);
                return std::vector<uint8_t>(b->constData(), b->constData() + b->bytesPerRow() * 40);
            };
            const std::vector<uint8_t> cached = draw(false), toolkit = draw(true);
            ASSERT_EQ(cached.size(), toolkit.size());
            int worst = 0, inked = 0;
            for (size_t i = 0; i < cached.size(); ++i) {
                worst = std::max(worst, std::abs(int(cached[i]) - int(toolkit[i])));
                if (i % 4 == 0 && std::memcmp(&cached[i], &toolkit[i], 4) != 0) ++inked;
            }
            EXPECT_LE(worst, 1) << "case " << index << " at " << origin.x() << ", " << origin.y();
            // Not everything the same by chance: most differences are none at all.
            EXPECT_LT(inked, 2000) << "case " << index;
        }
        ++index;
    }
}

// The quarter-pixel placement of a glyph origin, as the toolkit's rasteriser chooses it.
TEST(TextDrawing, GlyphOriginsFallOnTheRasterisersQuarters) {
    struct Case {
        double x, y;
        int px, py, quarter;
    };
    for (const Case &c : std::initializer_list<Case>{{10, 3, 10, 3, 0},
                                                     {10 + 14.0 / 64, 3.49, 10, 3, 0},
                                                     {10 + 15.0 / 64, 3.5, 10, 4, 1},
                                                     {10.5, -2.5, 10, -2, 2},
                                                     {10 + 47.0 / 64, -2.51, 10, -3, 3},
                                                     {10 + 63.0 / 64, 0, 11, 0, 0},
                                                     {-0.3, 0, -1, 0, 2}}) {
        const GlyphPlacement p = glyphPlacement(c.x, c.y);
        EXPECT_EQ(p.x, c.px) << c.x;
        EXPECT_EQ(p.y, c.py) << c.y;
        EXPECT_EQ(p.quarter, c.quarter) << c.x;
    }
}

TEST(TextAgainstPango, SameLineBreaksPositionsAndBaselines) {
    const ns::Font font = dejaVuSans(24);
    const QJsonObject pango = pangoLayout();
    ASSERT_FALSE(pango.isEmpty()) << pangoFixture("pango-layout.json").toStdString();
    // The fixture is of this paragraph in this font and width.
    ASSERT_EQ(pango["text"].toString(), kPangrams);
    ASSERT_EQ(pango["font"].toString(), QStringLiteral("DejaVu Sans 24"));
    ASSERT_EQ(pango["width"].toInt(), 400);

    Layout layout(ns::AttributedString(kPangrams, inFont(font)));
    std::vector<std::pair<ns::Range, double>> ours;
    layout.manager.enumerateLineFragmentsForGlyphRange(
        ns::makeRange(0, kPangrams.size()),
        [&](QRectF rect, QRectF, ns::TextContainer *, ns::Range r, bool *) {
            ours.emplace_back(r,
                              rect.y() + layout.manager.baselineOffsetForGlyphAtIndex(qsizetype(r.location)));
        });
    const QJsonArray lines = pango["lines"].toArray();
    ASSERT_EQ(ours.size(), size_t(lines.size()));
    ASSERT_GE(ours.size(), 3u);
    for (size_t i = 0; i < ours.size(); ++i) {
        const QJsonObject l = lines[qsizetype(i)].toObject();
        EXPECT_EQ(ours[i].first.location, quint64(l["start"].toInt())) << "line " << i;
        EXPECT_EQ(ours[i].first.length, quint64(l["length"].toInt())) << "line " << i;
        EXPECT_NEAR(ours[i].second, l["baseline"].toDouble(), 0.25) << "line " << i;
    }
    const QJsonArray xs = pango["x"].toArray();
    double worst = 0;
    for (qsizetype i = 0; i < kPangrams.size(); ++i) {
        const double d = std::abs(layout.manager.locationForGlyphAtIndex(i).x() - xs[i].toDouble());
        worst = std::max(worst, d);
        EXPECT_LE(d, 0.25) << "character " << i << " '" << kPangrams[i].toLatin1() << "'";
    }
    RecordProperty("worstPositionDifference", QString::number(worst).toStdString());
}

TEST(TextAgainstPango, RendersLikePangoView) {
    const ns::Font font = dejaVuSans(24);
    ASSERT_EQ(pangoLayout()["text"].toString(), kPangrams) << "the fixtures are of another paragraph";
    QImage reference(pangoFixture("pango-view.png"));
    ASSERT_FALSE(reference.isNull()) << pangoFixture("pango-view.png").toStdString();
    reference = reference.convertToFormat(QImage::Format_Grayscale8);
    const int w = reference.width(), h = reference.height();

    Layout layout(ns::AttributedString(kPangrams, inFont(font)));
    auto c = canvas(w, h, true);
    layout.draw(*c);
    // Grey levels of ours (black on white: 255 − alpha of ink is the red channel, which is opaque).
    auto ours = [&](int x, int y) -> int {
        if (x < 0 || y < 0 || x >= w || y >= h) return 255;
        return pixel(*c, x, y)[0];
    };
    auto theirs = [&](int x, int y) -> int {
        if (x < 0 || y < 0 || x >= w || y >= h) return 255;
        return reference.constScanLine(y)[x];
    };
    auto blurred = [](auto &&at, int x, int y) {
        int s = 0;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                s += at(x + dx, y + dy);
        return s / 9.0;
    };
    double sumDiff = 0, inkOurs = 0, inkTheirs = 0;
    long pixels = 0, far = 0;
    std::vector<QRectF> lines;
    layout.manager.enumerateLineFragmentsForGlyphRange(
        ns::makeRange(0, kPangrams.size()),
        [&](QRectF rect, QRectF, ns::TextContainer *, ns::Range, bool *) { lines.push_back(rect); });
    for (size_t index = 0; index < lines.size(); ++index) {
        const QRectF &line = lines[index];
        const int top = int(std::floor(line.top())),
                  bottom = std::min(h - 1, int(std::ceil(line.bottom())) - 1);
        // pango-view's cairo backend sets lines on a whole-pixel pitch (29 pixels for this font where
        // the unrounded height is 27.94), so its lines drift down by up to a pixel a line: each of our
        // lines is matched to its band in the reference, then aligned within ±1 pixel.
        double best = 1e300;
        int bestDx = 0, bestDy = 0;
        const int reach = 2 + int(index) * 2;
        for (int dy = -reach; dy <= reach; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                double d = 0;
                for (int y = top; y <= bottom; ++y)
                    for (int x = 0; x < w; ++x)
                        d += std::abs(ours(x + dx, y) - theirs(x, y - dy));
                if (d < best) best = d, bestDx = dx, bestDy = dy;
            }
        if (qEnvironmentVariableIsSet("ORVIA_TEXT_DEBUG_DIR"))
            printf("line %d..%d best %d %d diff %f\n", top, bottom, bestDx, bestDy,
                   best / ((bottom - top + 1) * w));
        auto shifted = [&](int x, int y) { return theirs(x, y - bestDy); };
        for (int y = top; y <= bottom; ++y)
            for (int x = 0; x < w; ++x) {
                const double a = blurred(ours, x + bestDx, y), b = blurred(shifted, x, y);
                sumDiff += std::abs(a - b);
                if (std::abs(a - b) > 64) ++far;
                ++pixels;
                inkOurs += 255 - ours(x + bestDx, y);
                inkTheirs += 255 - shifted(x, y);
            }
    }
    if (qEnvironmentVariableIsSet("ORVIA_TEXT_DEBUG_DIR")) {
        c->createImage();
        QImage mine(w, h, QImage::Format_Grayscale8);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                mine.scanLine(y)[x] = uchar(ours(x, y));
        mine.save(qEnvironmentVariable("ORVIA_TEXT_DEBUG_DIR") + "/ours.png");
        reference.save(qEnvironmentVariable("ORVIA_TEXT_DEBUG_DIR") + "/pango.png");
    }
    ASSERT_GT(pixels, 0);
    const double mean = sumDiff / pixels;
    EXPECT_LE(mean, 12.0) << "mean blurred difference " << mean << "/255";
    EXPECT_LE(double(far) / pixels, 0.005) << far << " of " << pixels << " pixels differ by more than 64";
    EXPECT_LT(std::abs(inkOurs - inkTheirs) / inkTheirs, 0.02)
        << "ink " << inkOurs << " against " << inkTheirs;
    RecordProperty("meanBlurredDifference", QString::number(mean).toStdString());
}
