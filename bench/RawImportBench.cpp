// The import windows' Open, side by side with the decoders' own command-line tools on the same file:
//   BM_RawImportOpen — a 6000 × 4000 DNG (16-bit mosaic, written once with libtiff) opened in the RAW
//                      window (its draft preview) and Open pressed at 16 bits, full quality, scale 1:
//                      the decodes, our tone operations and the new document;
//   BM_DcrawEmu — LibRaw's `dcraw_emu -T -6 -q 3` developing the same file to a 16-bit TIFF (the
//                 process's run, wall time);
//   BM_PDFCommit — the PDF window's Open of a US Letter page at 300 pixels per inch;
//   BM_Pdftoppm — `pdftoppm -r 300` rendering the same page (the process's run, wall time).
#include "../platform/ci/tests/RAWTestFiles.h"
#include "BenchMain.h"
#include "BenchStartup.h"
#include "cg/PDFContext.h"
#include "dialogs/GVDialogs.h"
#include "dialogs/GVPDFReaderController.h"
#include "dialogs/GVRawImportController.h"
#include "document/GVDocumentController.h"

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sys/resource.h>

namespace {

struct Files {
    QTemporaryDir folder;
    QString dng, pdf;
    Files()
        : dng(folder.filePath(QStringLiteral("large.dng"))),
          pdf(folder.filePath(QStringLiteral("letter.pdf"))) {
        RAWTestFile raw;
        raw.width = 6000;
        raw.height = 4000;
        // A smooth colour field with some detail, so the demosaic has edges to follow.
        raw.scene = [](int x, int y) {
            const double fine = ((x / 7 + y / 5) % 2) * 0.05;
            return std::array<double, 3>{0.1 + 0.6 * x / 6000.0 + fine, 0.15 + 0.5 * y / 4000.0,
                                         0.6 - 0.4 * x / 6000.0 + fine};
        };
        raw.write(dng);
        auto context = cg::PDFContext::create(QRectF(0, 0, 612, 792));
        context->beginPage();
        for (int i = 0; i < 40; ++i) {
            context->setFillColor(cg::Color::rgb(i / 40.0, 0.3, 1 - i / 40.0));
            context->fillRect(QRectF(30 + i * 13, 40 + i * 17, 120, 90));
        }
        context->endPage();
        context->close();
        QFile file(pdf);
        if (file.open(QIODevice::WriteOnly)) file.write(context->data());
    }
};

Files &files() {
    static Files shared;
    return shared;
}

// Processor time in milliseconds, of every thread of this process or of its finished children: the
// benchmark's own CPU column counts the main thread alone, and a tool's run not at all.
double processorMilliseconds(int who) {
    rusage usage{};
    getrusage(who, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

void closeAllDocuments() {
    const auto documents = GVDocumentController::gvshared().documents();
    for (const auto &document : documents) {
        GVDocumentController::gvshared().removeDocument(document.get());
        document->close();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

void BM_RawImportOpen(benchmark::State &state) {
    benchStartupDocument(QSizeF(16, 16))->close();
    GVInstallDialogs();
    files();
    for (auto _ : state) {
        GVRawImportController *controller =
            GVRawImportController::showRawImportControllerForFileAtURL(files().dng);
        if (!controller) {
            state.SkipWithError("the RAW window did not open");
            break;
        }
        controller->depthPopUp()->selectItemWithTag(16);
        if (!controller->openDocument(false)) {
            state.SkipWithError("Open made no document");
            break;
        }
        state.PauseTiming();
        closeAllDocuments();
        state.ResumeTiming();
    }
    state.counters["megapixels"] = 24;
}

bool runTool(benchmark::State &state, const QString &name, const QStringList &arguments) {
    const QString tool = QStandardPaths::findExecutable(name);
    if (tool.isEmpty()) {
        state.SkipWithError(qPrintable(name + QStringLiteral(" is not installed")));
        return false;
    }
    QProcess process;
    process.start(tool, arguments);
    if (!process.waitForFinished(120000) || process.exitCode() != 0) {
        state.SkipWithError(qPrintable(name + QStringLiteral(" failed")));
        return false;
    }
    return true;
}

void BM_DcrawEmu(benchmark::State &state) {
    files();
    for (auto _ : state)
        if (!runTool(state, QStringLiteral("dcraw_emu"),
                     {QStringLiteral("-T"), QStringLiteral("-6"), QStringLiteral("-q"), QStringLiteral("3"),
                      files().dng}))
            break;
    state.counters["megapixels"] = 24;
}

void BM_PDFCommit(benchmark::State &state) {
    benchStartupDocument(QSizeF(16, 16))->close();
    GVInstallDialogs();
    QFile file(files().pdf);
    if (!file.open(QIODevice::ReadOnly)) {
        state.SkipWithError("no PDF");
        return;
    }
    const QByteArray data = file.readAll();
    double processor = 0;
    for (auto _ : state) {
        state.PauseTiming();
        GVPDFReaderController *controller =
            GVPDFReaderController::openReaderControllerWithData(data, files().pdf);
        if (!controller) {
            state.SkipWithError("the PDF window did not open");
            break;
        }
        controller->resolutionField()->setText(QStringLiteral("300"));
        emit controller->resolutionField()->textEdited(controller->resolutionField()->text());
        state.ResumeTiming();
        const double before = processorMilliseconds(RUSAGE_SELF);
        if (!controller->commit()) {
            state.SkipWithError("Open made no document");
            break;
        }
        processor += processorMilliseconds(RUSAGE_SELF) - before;
        state.PauseTiming();
        closeAllDocuments();
        state.ResumeTiming();
    }
    state.counters["processor_ms"] = benchmark::Counter(processor, benchmark::Counter::kAvgIterations);
}

void BM_Pdftoppm(benchmark::State &state) {
    const QString prefix = files().folder.filePath(QStringLiteral("page"));
    const double before = processorMilliseconds(RUSAGE_CHILDREN);
    for (auto _ : state)
        if (!runTool(state, QStringLiteral("pdftoppm"),
                     {QStringLiteral("-r"), QStringLiteral("300"), files().pdf, prefix}))
            break;
    state.counters["processor_ms"] = benchmark::Counter(processorMilliseconds(RUSAGE_CHILDREN) - before,
                                                        benchmark::Counter::kAvgIterations);
}

BENCHMARK(BM_RawImportOpen)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(BM_DcrawEmu)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(BM_PDFCommit)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1);
BENCHMARK(BM_Pdftoppm)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1);

} // namespace

int main(int argc, char **argv) {
    return benchRunWithPrivateHome<QApplication>(argc, argv);
}
