// The scripting entry's round trip over the session bus: do JavaScript "print(1)" with its printed
// output returned, through HandleEventWithReply, beside a D-Bus Peer.Ping to the same service in the
// same run (what the bus itself costs); "server_cpu_us" is the answering copy's processor time per
// call. And appending 10 000 entries to the script console, beside appending the same lines to a
// QPlainTextEdit.
//
// The bench starts a private session bus and a copy of itself ("--serve") as the running program
// that answers; it runs on Qt's offscreen platform.

#include "BenchPrivateBus.h"

#include "ae/AppleEvent.h"
#include "ns/Error.h"
#include "ns/UserDefaults.h"
#include "script/KJSConsoleController.h"
#include "script/KJSRegistration.h"
#include "shell/GVAppDelegate.h"
#include "shell/GVApplication.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QPlainTextEdit>

namespace {

void BM_DoJavaScriptPrintRoundTrip(benchmark::State &state) {
    const ae::AppleEvent event{"sfri", "dojs", {{"----", QStringLiteral("print(1)")}, {"rout", true}}};
    const BenchServerProcessorCounter server(state);
    for (auto _ : state) {
        QVariantMap reply;
        ns::Error error;
        if (!ae::EventManager::sendEvent(event, ae::OrviaServiceName, &error, 10000, &reply) ||
            reply.value(ae::DirectObjectKeyword).toString() != QStringLiteral("1\n")) {
            state.SkipWithError(error.localizedDescription().toUtf8().constData());
            return;
        }
    }
}
BENCHMARK(BM_DoJavaScriptPrintRoundTrip)->Unit(benchmark::kMicrosecond);

// The same road without a script: the sandopen event, which the main thread answers with nothing.
// What do JavaScript costs beyond it is the script's run.
void BM_EventWithoutScriptRoundTrip(benchmark::State &state) {
    const ae::AppleEvent event{"Orva", "Sand", {}};
    const BenchServerProcessorCounter server(state);
    for (auto _ : state) {
        QVariantMap reply;
        ns::Error error;
        if (!ae::EventManager::sendEvent(event, ae::OrviaServiceName, &error, 10000, &reply)) {
            state.SkipWithError(error.localizedDescription().toUtf8().constData());
            return;
        }
    }
}
BENCHMARK(BM_EventWithoutScriptRoundTrip)->Unit(benchmark::kMicrosecond);

void BM_PeerPingSameService(benchmark::State &state) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    const QDBusMessage ping =
        QDBusMessage::createMethodCall(ae::OrviaServiceName, QStringLiteral("/com/kestrelloom/Orvia"),
                                       QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping"));
    const BenchServerProcessorCounter server(state);
    for (auto _ : state) {
        const QDBusMessage reply = bus.call(ping, QDBus::Block, 10000);
        if (reply.type() != QDBusMessage::ReplyMessage) {
            state.SkipWithError(reply.errorMessage().toUtf8().constData());
            return;
        }
    }
}
BENCHMARK(BM_PeerPingSameService)->Unit(benchmark::kMicrosecond);

constexpr int kLines = 10000;

QString line(int i) {
    return QStringLiteral("line %1 of what a script printed while it ran").arg(i);
}

void BM_ConsoleAppend10000Entries(benchmark::State &state) {
    for (auto _ : state) {
        auto console = std::make_unique<KJSConsoleController>();
        console->window();
        for (int i = 0; i < kLines; ++i)
            console->appendToConsole(line(i));
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(console->entryViewControllers().size());
    }
}
BENCHMARK(BM_ConsoleAppend10000Entries)->Unit(benchmark::kMillisecond);

void BM_PlainTextEditAppend10000Lines(benchmark::State &state) {
    for (auto _ : state) {
        QPlainTextEdit edit;
        edit.setReadOnly(true);
        for (int i = 0; i < kLines; ++i)
            edit.appendPlainText(line(i));
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(edit.blockCount());
    }
}
BENCHMARK(BM_PlainTextEditAppend10000Lines)->Unit(benchmark::kMillisecond);

// The same with the console window and the text edit shown (laid out and scrolled as a person sees
// them).
void BM_ConsoleAppend10000EntriesShown(benchmark::State &state) {
    for (auto _ : state) {
        auto console = std::make_unique<KJSConsoleController>();
        console->window()->show();
        for (int i = 0; i < kLines; ++i)
            console->appendToConsole(line(i));
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(console->entryViewControllers().size());
    }
}
BENCHMARK(BM_ConsoleAppend10000EntriesShown)->Unit(benchmark::kMillisecond);

void BM_PlainTextEditAppend10000LinesShown(benchmark::State &state) {
    for (auto _ : state) {
        QPlainTextEdit edit;
        edit.setReadOnly(true);
        edit.resize(560, 380);
        edit.show();
        for (int i = 0; i < kLines; ++i)
            edit.appendPlainText(line(i));
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(edit.blockCount());
    }
}
BENCHMARK(BM_PlainTextEditAppend10000LinesShown)->Unit(benchmark::kMillisecond);

// The answering copy: the application with its scripting entry, scripts allowed.
int serve(int argc, char **argv) {
    QTemporaryDir home;
    GVApplication app(argc, argv);
    KJSRegisterScriptClasses();
    ns::UserDefaults defaults(home.filePath(QStringLiteral("bench.ini")));
    GVAppDelegate::setupDefaults(defaults);
    defaults.setBool(true, QStringLiteral("enableScriptRun"));
    GVAppDelegate delegate(defaults);
    app.installScriptingEntry(&delegate, defaults);
    ns::Error error;
    if (!ae::EventManager::sharedManager().registerService(ae::OrviaServiceName, &error)) return 1;
    return app.exec();
}

} // namespace

int main(int argc, char **argv) {
    return benchRunWithPrivateBus(argc, argv, serve);
}
