/*
 * Builds one synthetic drawing in memory and times GVSVGParser::parseData over those same bytes in
 * each iteration, so generating the text stays outside the measured loop.
 */
#include "svg/GVSVGParser.h"

#include <benchmark/benchmark.h>
#include <random>

// Parsing a 5 MB SVG of 20 000 paths (curves, arcs, relative commands) inside groups with transforms,
// gradient fills and a style sheet: the time that opening or pasting a large drawing spends reading.
namespace {

QByteArray largeDrawing() {
    // The fixed seed repeats the same drawing on each run of a build, which keeps timings
    // comparable.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> coordinate(0, 1000);
    auto n = [&] { return QByteArray::number(coordinate(random), 'f', 3); };
    QByteArray svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"1000\" height=\"1000\">"
                     "<style>.a{stroke:#123456;stroke-width:2}.b{fill-opacity:0.5}</style><defs>";
    for (int g = 0; g < 50; ++g)
        svg += "<linearGradient id=\"g" + QByteArray::number(g) +
               "\" x1=\"0\" y1=\"0\" x2=\"1\" y2=\"1\">"
               "<stop offset=\"0%\" stop-color=\"#ff0000\"/><stop offset=\"100%\" style=\"stop-color:blue\"/>"
               "</linearGradient>";
    svg += "</defs>";
    for (int i = 0; i < 20000; ++i) {
        // A new group opens at every 100th path and closes the one before it, except at i = 0
        // where none is open. 20000 paths give 200 groups, and the return statement closes the
        // last.
        if (i % 100 == 0) {
            if (i) svg += "</g>";
            svg += "<g transform=\"translate(" + n() + " " + n() + ") rotate(" + n() +
                   ") scale(0.5)\" fill=\"red\">";
        }
        QByteArray d = "M" + n() + " " + n();
        // The length is tested before each round, so the data ends at 200 bytes or somewhat more.
        while (d.size() < 200)
            d += " C" + n() + " " + n() + " " + n() + " " + n() + " " + n() + " " + n() + " l" + n() + "," +
                 n() + " A 30 20 15 0 1 " + n() + " " + n();
        // The index wraps at 50 to match the ids g0 to g49 defined above: path 73 uses g23.
        svg += "<path class=\"a b\" d=\"" + d + "Z\" fill=\"url(#g" + QByteArray::number(i % 50) +
               ")\" transform=\"matrix(1 0 0 1 " + n() + " " + n() + ")\"/>";
    }
    return svg + "</g></svg>";
}

void BM_ParseLargeDrawing(benchmark::State &state) {
    const QByteArray data = largeDrawing();
    for (auto _ : state) {
        auto document = GVSVGParser::parseData(data);
        benchmark::DoNotOptimize(document);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * data.size());
    state.counters["MB"] = double(data.size()) / 1e6;
}
BENCHMARK(BM_ParseLargeDrawing)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
