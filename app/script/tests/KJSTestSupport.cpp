#include "KJSTestSupport.h"

#include "ns/Log.h"

void KJSTest::SetUp() {
    KJSRuntime::setBridgeSupportFolder(QStringLiteral(ORVIA_BRIDGESUPPORT_DIR));
    KJSRegisterScriptClasses();
    KJSSetStandardOutputSink([this](const QString &line) { output.append(line); });
    ns::setLogSink([this](const QString &line) { logged.append(line); });
    runtime = KJSRuntime::create();
    runtime->setExceptionHandler([this](const KJSRuntime::Ptr &, const KJSNativeException &e) { reports.append(e); });
    runtime->setPrintHandler([this](const KJSRuntime::Ptr &, const QString &line) { printed.append(line); });
}

void KJSTest::TearDown() {
    runtime.reset();
    KJSSetStandardOutputSink({});
    ns::setLogSink({});
}

ns::Id KJSTest::evaluate(const QString &script) {
    KJSValuePtr value = runtime->evaluateScript(script);
    if (!value) return {};
    ns::Id object;
    runtime->dispatchOnQueue([&] { object = value->toObject(); });
    return object;
}

double number(const QString &) = delete;

double KJSTest::number(const QString &script) { return evaluate(script).value().toDouble(); }

QString KJSTest::text(const QString &script) { return evaluate(QStringLiteral("String(%1)").arg(script)).value().toString(); }
