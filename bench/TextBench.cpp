// Laying out and drawing a text box of 2 000 words (twenty paragraphs) 400 px wide in DejaVu Sans 24:
// the text system's layout manager into the bitmap context, fresh and again after one character is
// inserted into the middle paragraph, side by side with Pango laying out and cairo drawing the same
// text in-process (bench/peers/pango_paragraph.c).

#include "BenchMain.h"
#include "cg/BitmapContext.h"
#include "ns/FontManager.h"
#include "ns/LayoutManager.h"
#include "ns/TextStorage.h"
#include "peers/pango_paragraph.h"

#include <QGuiApplication>
#include <benchmark/benchmark.h>
#include <vector>

namespace {

// Both sides take their wrapping width and canvas width from this one value, so neither gets
// longer lines than the other.
constexpr int kWidth = 400;

// Since 7 and 20 share no factor, each run of 20 words uses the whole list once, and i / 20 starts
// the next run one word later: i = 0 gives "the", i = 1 "dog", i = 20 "quick". A run is 105
// characters with its separators, so a paragraph is 525 and the text 10 500. The last word gets a
// space instead of a newline, which leaves no empty paragraph at the end.
QString twoThousandWords() {
    static const char *words[] = {"the",    "quick", "brown", "fox",      "jumps", "over",  "lazy",
                                  "dog",    "pack",  "my",    "box",      "with",  "five",  "dozen",
                                  "liquor", "jugs",  "how",   "vexingly", "daft",  "zebras"};
    QString text;
    for (int i = 0; i < 2000; ++i) {
        text += QString::fromLatin1(words[(i * 7 + i / 20) % 20]);
        text += (i % 100 == 99 && i != 1999) ? QLatin1Char('\n') : QLatin1Char(' ');
    }
    return text;
}

ns::Font benchFont() {
    // Registration comes before the lookup by name and runs once, on the first call; later calls
    // return the same font.
    static const ns::Font font = [] {
        ns::FontManager::sharedFontManager().registerFontFile(ORVIA_TEST_FONTS_DIR "/DejaVuSans.ttf");
        return ns::Font::fontWithName("DejaVuSans", 24);
    }();
    return font;
}

// The storage is given the address of the manager member, so an object of this type must stay
// where it was built.
struct OurText {
    ns::TextStorage storage;
    ns::LayoutManager manager;
    // The huge height keeps the text from running out of room, so the used height depends on the
    // text alone.
    ns::TextContainerRef container = std::make_shared<ns::TextContainer>(QSizeF(kWidth, 1e7));
    OurText() : storage(twoThousandWords(), {{ns::FontAttributeName, QVariant::fromValue(benchFont())}}) {
        // Without padding the lines get the full 400 px.
        container->setLineFragmentPadding(0);
        manager.addTextContainer(container);
        storage.addLayoutManager(&manager);
    }
    // The benchmarks make no separate layout call; they rely on this query to bring the layout up
    // to date.
    double height() { return manager.usedRectForTextContainer(container.get()).height(); }
};

cg::BitmapContextRef whiteCanvas(int height) {
    auto c = cg::BitmapContext::create(nullptr, kWidth, size_t(height), 8, 0, cg::ColorSpace::sRGB(),
                                       cg::AlphaInfo::PremultipliedLast | cg::kBitmapByteOrder32Big);
    c->setFillColor(cg::Color::rgb(1, 1, 1));
    c->fillRect(QRectF(0, 0, kWidth, height));
    // The flip sends y to height - y, so y = 0 is the top edge and text runs downwards.
    c->translateCTM(0, height);
    c->scaleCTM(1, -1);
    return c;
}

void BM_LayoutManagerLayoutAndDraw(benchmark::State &state) {
    for (auto _ : state) {
        // A new object in each iteration means no layout is reused; building the string and the
        // storage is timed too.
        OurText text;
        // Rounding up keeps a fractional last pixel row on the canvas.
        const int h = int(std::ceil(text.height()));
        auto c = whiteCanvas(h);
        text.manager.drawGlyphsForGlyphRange(text.manager.glyphRangeForTextContainer(text.container.get()),
                                             QPointF(), *c);
        benchmark::DoNotOptimize(c->constData());
    }
}
BENCHMARK(BM_LayoutManagerLayoutAndDraw)->Unit(benchmark::kMillisecond);

// Drawing alone: the laid-out text drawn again over the same canvas.
void BM_LayoutManagerDrawOnly(benchmark::State &state) {
    OurText text;
    const int h = int(std::ceil(text.height()));
    auto c = whiteCanvas(h);
    for (auto _ : state) {
        text.manager.drawGlyphsForGlyphRange(text.manager.glyphRangeForTextContainer(text.container.get()),
                                             QPointF(), *c);
        benchmark::DoNotOptimize(c->constData());
    }
}
BENCHMARK(BM_LayoutManagerDrawOnly)->Unit(benchmark::kMillisecond);

void BM_LayoutManagerLayoutOnly(benchmark::State &state) {
    for (auto _ : state) {
        OurText text;
        benchmark::DoNotOptimize(text.height());
    }
}
BENCHMARK(BM_LayoutManagerLayoutOnly)->Unit(benchmark::kMillisecond);

void BM_LayoutManagerRelayoutAfterOneCharacter(benchmark::State &state) {
    OurText text;
    text.height();
    // The search starts at 5250, the first character of the eleventh paragraph, and finds its
    // newline at 5774; 40 back gives 5734, well inside that paragraph.
    const qsizetype middle = text.storage.string().indexOf(QLatin1Char('\n'), text.storage.length() / 2) - 40;
    bool insert = true;
    for (auto _ : state) {
        // Inserting and removing take turns at the same index, so the text never grows by more
        // than one character and the reported time averages both edits.
        if (insert)
            text.storage.replaceCharactersInRange(ns::makeRange(middle, 0), QStringLiteral("x"));
        else
            text.storage.replaceCharactersInRange(ns::makeRange(middle, 1), QString());
        insert = !insert;
        benchmark::DoNotOptimize(text.height());
    }
}
BENCHMARK(BM_LayoutManagerRelayoutAfterOneCharacter)->Unit(benchmark::kMillisecond);

void BM_PangoCairoLayoutAndDraw(benchmark::State &state) {
    const QByteArray utf8 = twoThousandWords().toUtf8();
    for (auto _ : state) {
        pango_paragraph *p = pango_paragraph_new(utf8.constData(), kWidth);
        const int h = pango_paragraph_height(p);
        // Four bytes a pixel and no row padding, matching the stride of kWidth * 4 passed below.
        std::vector<unsigned char> pixels(size_t(h) * kWidth * 4);
        pango_paragraph_draw(p, pixels.data(), kWidth, h, kWidth * 4);
        benchmark::DoNotOptimize(pixels.data());
        pango_paragraph_free(p);
    }
}
BENCHMARK(BM_PangoCairoLayoutAndDraw)->Unit(benchmark::kMillisecond);

void BM_PangoRelayoutAfterOneCharacter(benchmark::State &state) {
    QString text = twoThousandWords();
    pango_paragraph *p = pango_paragraph_new(text.toUtf8().constData(), kWidth);
    pango_paragraph_height(p);
    const qsizetype middle = text.indexOf(QLatin1Char('\n'), text.size() / 2) - 40;
    // Both versions are encoded before the loop, so only the text change and the new layout are
    // timed. The insertion works on a copy, which leaves text unchanged for the second version.
    const QByteArray with = QString(text).insert(middle, QLatin1Char('x')).toUtf8(), without = text.toUtf8();
    bool insert = true;
    for (auto _ : state) {
        pango_paragraph_set_text(p, insert ? with.constData() : without.constData());
        insert = !insert;
        benchmark::DoNotOptimize(pango_paragraph_height(p));
    }
    pango_paragraph_free(p);
}
BENCHMARK(BM_PangoRelayoutAfterOneCharacter)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
    return benchRunWithPrivateHome<QGuiApplication>(argc, argv);
}
