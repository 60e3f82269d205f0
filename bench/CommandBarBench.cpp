// The command bar's search at every keystroke: the index filled with every harvested main-menu
// command and 5 000 further titles (the filter and preset names of a large installation), searched for
// the keystrokes of "gauss", "gb" and "new l" in fuzzy and in full-text mode. Beside it, the same
// keystrokes over the same titles through `fzf --filter` (one process per keystroke, as a person's
// shell would run it), timed the same way.
#include "BenchMain.h"
#include "commandbar/GVABLoader.h"
#include "ns/Menu.h"
#include "ns/UserDefaults.h"
#include "shell/GVMainMenu.h"
#include "shell/KLABController.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryFile>

namespace {

const char *const keystrokes[] = {"g", "ga", "gau", "gaus", "gauss", "gb", "new l"};

// Filled once by fillIndex and read by the fzf benchmark, so that both searches run over the same
// titles.
QStringList &allTitles() {
    static QStringList titles;
    return titles;
}

// Empties the shared controller first, then adds the menu's commands and the made-up titles. The
// order matters: the index is optimized after the last title is added, and the titles are copied
// out at the very end.
void fillIndex() {
    KLABController *bar = KLABController::sharedController();
    bar->removeAllEntriesFromIndex();
    GVABLoader::resetHarvestedItemsForTesting();
    GVMainMenu::build();
    GVABLoader::addItemsFromMenu(ns::Menu::mainMenu());
    static const char *const first[] = {"Gaussian",  "Motion",   "Box",      "Zoom",    "Color",
                                        "Hue",       "Sharpen",  "Noise",    "Vintage", "Glow",
                                        "Posterize", "Halftone", "Crystal",  "Pixel",   "Edge",
                                        "Bloom",     "Gloom",    "Vignette", "Sepia",   "Comic"};
    static const char *const second[] = {"Blur",   "Adjust", "Effect", "Preset", "Style", "Tone",  "Filter",
                                         "Curve",  "Map",    "Mix",    "Fade",   "Boost", "Light", "Shadow",
                                         "Detail", "Grain",  "Tint",   "Wash",   "Pop",   "Matte", "Film",
                                         "Glass",  "Paper",  "Ink",    "Paint"};
    // The 20 first and 25 second words give 500 pairs, and the number goes up after each full
    // round, so the 5000 titles are all different. For i = 1234: first[14], second[61 % 25 = 11]
    // and 1234 / 500 + 1 make "Edge Boost 3".
    for (int i = 0; i < 5000; ++i) {
        const QString title =
            QStringLiteral("%1 %2 %3")
                .arg(QString::fromLatin1(first[i % 20]), QString::fromLatin1(second[(i / 20) % 25]))
                .arg(i / 500 + 1);
        bar->addActionName(title);
    }
    bar->optimizeIndex();
    // Read back from the controller instead of collected in the loop above, so the list also holds
    // the harvested menu commands.
    for (const KLABActionEntryPtr &entry : bar->allEntries())
        allTitles() << entry->title();
}

// The mode is a user default, set here before the loop, so neither benchmark depends on which one
// ran before it. The summed result counts keep the searches from being optimized away.
void searchAllKeystrokes(benchmark::State &state, bool fuzzy) {
    KLABController *bar = KLABController::sharedController();
    ns::UserDefaults::standardUserDefaults().setBool(fuzzy, "fuzzyAB");
    qint64 found = 0;
    for (auto _ : state)
        for (const char *term : keystrokes)
            found += bar->actionsForTerm(QString::fromLatin1(term)).size();
    // The inverted rate is time / (iterations × value). With 7 keystrokes the value is 0.007, so
    // an iteration of 14 ms gives 0.014 / 0.007 = 2 ms per keystroke.
    state.counters["ms_per_keystroke"] =
        benchmark::Counter(double(std::size(keystrokes)) / 1000.0,
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["entries"] = double(bar->allEntries().size());
    benchmark::DoNotOptimize(found);
}

void BM_CommandBarFuzzy(benchmark::State &state) {
    searchAllKeystrokes(state, true);
}
BENCHMARK(BM_CommandBarFuzzy)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_CommandBarFullText(benchmark::State &state) {
    searchAllKeystrokes(state, false);
}
BENCHMARK(BM_CommandBarFullText)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_FzfFilterSameTitles(benchmark::State &state) {
    const QString fzf = QStandardPaths::findExecutable(QStringLiteral("fzf"));
    if (fzf.isEmpty()) {
        state.SkipWithError("fzf is not installed (tools/install-deps.sh installs it)");
        return;
    }
    QTemporaryFile titles;
    if (!titles.open()) {
        state.SkipWithError("no temporary file");
        return;
    }
    // One title per line. The flush is needed because each fzf process opens the file by its name
    // and would miss bytes still held in this object's buffer.
    titles.write(allTitles().join(QLatin1Char('\n')).toUtf8());
    titles.write("\n");
    titles.flush();
    for (auto _ : state) {
        // The clock spans all seven processes of an iteration: starting each one, its search and
        // the reading of its output.
        QElapsedTimer clock;
        clock.start();
        for (const char *term : keystrokes) {
            QProcess process;
            process.setStandardInputFile(titles.fileName());
            process.start(fzf, {QStringLiteral("--filter"), QString::fromLatin1(term)});
            process.waitForFinished(10000);
            benchmark::DoNotOptimize(process.readAllStandardOutput());
        }
        // The library expects seconds. UseManualTime at the registration makes this the reported
        // time, and the counter below is computed from it, so it compares directly with the
        // command bar's.
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
    }
    state.counters["ms_per_keystroke"] =
        benchmark::Counter(double(std::size(keystrokes)) / 1000.0,
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FzfFilterSameTitles)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
    return benchRunWithPrivateHome<QApplication>(argc, argv, fillIndex);
}
