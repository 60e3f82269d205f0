/*
 * Builds a fresh bridge for each test and runs scripts in it. SetUp makes the registrations,
 * points the output and log sinks at the fixture's lists, and then creates the runtime whose
 * reports and printed lines are collected too. The helpers evaluate a script and convert its
 * result on the runtime's queue.
 */
#include "KJSTestSupport.h"

#include "KJSTestClasses.h"
#include "ns/Log.h"
#include "script/KJSConversions.h"

#include <iostream>

void KJSTest::SetUp() {
    KJSRuntime::setBridgeSupportFolder(QStringLiteral(ORVIA_BRIDGESUPPORT_DIR));
    KJSRegisterScriptClasses();
    KJSRegisterTestClasses();
    KJSSetStandardOutputSink([this](const QString &line) { output.append(line); });
    ns::setLogSink([this](const QString &line) { logged.append(line); });
    runtime = KJSRuntime::create();
    runtime->setExceptionHandler(
        [this](const KJSRuntime::Ptr &, const KJSNativeException &e) { reports.append(e); });
    runtime->setPrintHandler([this](const KJSRuntime::Ptr &, const QString &line) { printed.append(line); });
}

void KJSTest::TearDown() {
    if (HasFailure())
        for (const KJSNativeException &e : reports)
            std::cerr << "reported: " << e.description().toStdString() << "\n";
    // The runtime goes first, while the sinks still work. They capture this fixture and are
    // process-wide, so they must be emptied before it is destroyed.
    runtime.reset();
    KJSSetStandardOutputSink({});
    ns::setLogSink({});
}

ns::Id KJSTest::evaluate(const QString &script) {
    KJSValuePtr value = runtime->evaluateScript(script);
    if (!value) return {};
    ns::Id object;
    // The result is written through a reference to a local, which relies on the block finishing
    // before this call returns.
    runtime->dispatchOnQueue([&] { object = value->toObject(); });
    return object;
}

double KJSTest::number(const QString &script) {
    return evaluate(script).value().toDouble();
}

QString KJSTest::text(const QString &script) {
    KJSValuePtr value = runtime->evaluateScript(script);
    if (!value) return {};
    QString result;
    runtime->dispatchOnQueue([&] {
        JSValueRef ref = value->JSValueRef_();
        result = ref ? KJSStringFromJSValue(ref, runtime->contextRef()) : QString();
    });
    return result;
}
