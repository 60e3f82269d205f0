// The workflow scale over the session bus: 100 events "autom scale options" (50 % then 200 %, so the
// size comes back) to a 2000 × 1500 document of the running program, beside the same 100 scalings
// called directly on a document of the same size in this process, in the same run. What the event
// road adds is the difference. Both documents keep one undo level, so neither side's memory grows
// with the steps.
//
// The bench starts a private session bus and a copy of itself ("--serve") as the running program
// that answers; it runs on Qt's offscreen platform.

#include "BenchPrivateBus.h"

#include "GVStartup.h"
#include "ae/AppleEvent.h"
#include "document/GVDocument.h"
#include "document/GVDocumentController.h"
#include "layers/GVBitmapLayer.h"
#include "layers/GVGroupLayer.h"
#include "ns/Error.h"
#include "ns/UndoManager.h"
#include "ns/UserDefaults.h"
#include "script/KJSRegistration.h"
#include "shell/GVAppDelegate.h"
#include "shell/GVApplication.h"

#include <QApplication>

namespace {

constexpr int kScalings = 100;
const QSizeF kSize(2000, 1500);

QVariantMap scaleOptions(int step) {
    return {{QStringLiteral("scaleAmount"), step % 2 == 0 ? 50.0 : 200.0}, {QStringLiteral("scaleTag"), 1}};
}

// The document as the program makes it: one opaque layer of the canvas size, one undo level.
std::shared_ptr<GVDocument> makeDocument() {
    auto document = GVDocumentController::gvshared().makeUntitledDocumentWithSize(kSize);
    if (!document) return nullptr;
    document->undoManager()->setLevelsOfUndo(1);
    if (auto layer = std::dynamic_pointer_cast<GVBitmapLayer>(document->currentLayer()))
        layer->fillSelectionWithColor(QColor(30, 120, 200));
    return document;
}

void BM_AutomScaleEventsOverTheBus(benchmark::State &state) {
    for (auto _ : state) {
        for (int i = 0; i < kScalings; ++i) {
            const QVariantMap options = scaleOptions(i);
            const ae::AppleEvent event{
                "Orvd",
                "AScl",
                {{"Opts", ae::recordDescriptor({QStringLiteral("scaleAmount"), options.value("scaleAmount"),
                                                QStringLiteral("scaleTag"), 1})}}};
            QVariantMap reply;
            ns::Error error;
            if (!ae::EventManager::sendEvent(event, ae::OrviaServiceName, &error, 30000, &reply)) {
                state.SkipWithError(error.localizedDescription().toUtf8().constData());
                return;
            }
        }
    }
    state.counters["scalings"] = kScalings;
}
BENCHMARK(BM_AutomScaleEventsOverTheBus)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_AutomScaleCalledDirectly(benchmark::State &state) {
    auto document = makeDocument();
    if (!document) {
        state.SkipWithError("no document");
        return;
    }
    for (auto _ : state) {
        for (int i = 0; i < kScalings; ++i) {
            document->scaleAutomatorCommand(scaleOptions(i));
            // The program's event loop closes the step after each event; so does this side.
            QCoreApplication::processEvents();
        }
    }
    if (document->canvasSize() != kSize) state.SkipWithError("the size did not come back");
    state.counters["scalings"] = kScalings;
    document->close();
}
BENCHMARK(BM_AutomScaleCalledDirectly)->Unit(benchmark::kMillisecond)->Iterations(3);

// The answering copy: the application with its scripting entry and one document.
int serve(int argc, char **argv) {
    QTemporaryDir home;
    GVApplication app(argc, argv);
    GVRegisterAtStartup();
    KJSRegisterScriptClasses();
    ns::UserDefaults defaults(home.filePath(QStringLiteral("bench.ini")));
    GVAppDelegate::setupDefaults(defaults);
    GVAppDelegate delegate(defaults);
    app.installScriptingEntry(&delegate, defaults);
    auto document = makeDocument();
    if (!document) return 1;
    ns::Error error;
    if (!ae::EventManager::sharedManager().registerService(ae::OrviaServiceName, &error)) return 1;
    return app.exec();
}

} // namespace

int main(int argc, char **argv) {
    return benchRunWithPrivateBus(argc, argv, serve, [] { GVRegisterAtStartup(); });
}
