// The runtime: globals, evaluation, exception reports, named values, modules and shutdown.

#include "KJSTestSupport.h"

#include "script/KJSConversions.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <chrono>

namespace {
// Takes a runtime through evaluation, exception reports, named values, modules and shutdown.
// text() and number() evaluate a script and bring its result back; evaluateScript() answers a null
// pointer when the script throws, and the reason arrives in reports. Evaluation has to start
// outside dispatchOnQueue, whereas the tests read a returned value's number or object inside it.
// The module tests write their sources with this helper into a QTemporaryDir, which deletes them
// at the end of the test, and then load them with require.
void writeFile(const QString &path, const QByteArray &text) {
    // Opening a file for writing does not create its folder, so a path such as lib/a.js needs this
    // first.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    // A failed ASSERT returns from this helper only; the calling test goes on without the file.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}
} // namespace

TEST_F(KJSTest, EvaluatesArithmetic) {
    EXPECT_EQ(number("1+1"), 2);
}

TEST_F(KJSTest, PrintWritesTheDescriptionOrNullToStandardOutputWithoutAHandler) {
    // With an empty handler the text goes to standard output, which the test reads from output.
    runtime->setPrintHandler({});
    struct Case {
        const char *script;
        const char *line;
    } cases[] = {{"print(null)", "<null>"},
                 {"print('hello')", "hello"},
                 {"console.log(12)", "12"},
                 {"print(undefined)", "<null>"}};
    for (const Case &c : cases) {
        // Each case is compared with a list of exactly one line, so lines of the case before must
        // go.
        output.clear();
        runtime->evaluateScript(QString::fromLatin1(c.script));
        EXPECT_EQ(output, QStringList{QString::fromLatin1(c.line)}) << c.script;
    }
}

TEST_F(KJSTest, PrintHandlerReceivesTheText) {
    runtime->evaluateScript(QStringLiteral("print('a'); printjsv(1)"));
    // The one entry shows that printjsv(1) does not pass through the print handler.
    EXPECT_EQ(printed, QStringList{QStringLiteral("a")});
}

TEST_F(KJSTest, HasFunctionNamedAnswersForObjectsOnly) {
    runtime->evaluateScript(QStringLiteral("var n = 3; function f() {}"));
    // Despite the method's name the answer is true for console, which is an object and not a
    // function; the number n gives false.
    EXPECT_TRUE(runtime->hasFunctionNamed(QStringLiteral("console")));
    EXPECT_TRUE(runtime->hasFunctionNamed(QStringLiteral("f")));
    EXPECT_FALSE(runtime->hasFunctionNamed(QStringLiteral("n")));
    EXPECT_FALSE(runtime->hasFunctionNamed(QStringLiteral("missing")));
}

TEST_F(KJSTest, CallingAnUnknownFunctionReportsAndAnswersUndefined) {
    KJSValuePtr result = runtime->callFunctionNamed(QStringLiteral("nope"), {});
    // An unknown function answers a value holding undefined, unlike a throwing script, whose
    // result is a null pointer.
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->isUndefined());
    EXPECT_EQ(lastReason(), QStringLiteral("Can't find function: 'nope'"));
}

TEST_F(KJSTest, CallFunctionNamedPassesNativeArguments) {
    runtime->evaluateScript(QStringLiteral("function twice(x) { return 2 * x; }"));
    // The native 21 arrives in the script as something it can multiply: 2 * 21 = 42.
    KJSValuePtr result = runtime->callFunctionNamed(QStringLiteral("twice"), {ns::Id::number(21)});
    ASSERT_TRUE(result);
    runtime->dispatchOnQueue([&] { EXPECT_EQ(result->toDouble(), 42); });
}

TEST_F(KJSTest, ExceptionReportsCarryReasonAndUserInformation) {
    EXPECT_FALSE(runtime->evaluateScript(QStringLiteral("throw 'plain'")));
    ASSERT_EQ(reports.size(), 1);
    EXPECT_EQ(reports[0].name(), KLJavaScriptExceptionName);
    EXPECT_EQ(reports[0].reason(), QStringLiteral("plain"));
    // A thrown string is no Error object, so it has no name, message or line to carry over.
    EXPECT_TRUE(reports[0].userInfo().isEmpty());

    EXPECT_FALSE(runtime->evaluateScript(QStringLiteral("\n\nthrow new TypeError('bad thing')")));
    ASSERT_EQ(reports.size(), 2);
    EXPECT_EQ(reports[1].reason(), QStringLiteral("TypeError: bad thing"));
    EXPECT_EQ(reports[1].userInfo().value(QStringLiteral("name")).toString(), QStringLiteral("TypeError"));
    EXPECT_EQ(reports[1].userInfo().value(QStringLiteral("message")).toString(), QStringLiteral("bad thing"));
    EXPECT_EQ(reports[1].userInfo().value(QStringLiteral("line")).toString(), QStringLiteral("3"));
}

TEST_F(KJSTest, WithoutAHandlerExceptionsAreLogged) {
    runtime->setExceptionHandler({});
    runtime->evaluateScript(QStringLiteral("throw 'x'"));
    // The notice is the last entry but one, so two entries must exist before the index is formed.
    ASSERT_GE(logged.size(), 2);
    EXPECT_EQ(logged[logged.size() - 2],
              QStringLiteral("Unhandled exception in KJSRuntime! Please assign an exception handler"));
}

TEST_F(KJSTest, FilenameAndDirnameAreHiddenWithoutAURLAndRestoredAfterwards) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("s.js"));
    // A value already stored under the name shows whether evaluation puts it back afterwards.
    runtime->setObjectForKeyedSubscript(ns::Id::fromValue(QStringLiteral("kept")),
                                        QStringLiteral("__filename"));
    // Without a URL there is no file to name, so the script sees neither a path nor the stored
    // value.
    EXPECT_EQ(text(QStringLiteral("typeof __filename")), QStringLiteral("undefined"));
    auto kept = [&] {
        // The value is fetched without evaluating a script, since a script would see __filename
        // hidden.
        KJSValuePtr value = runtime->objectForKeyedSubscript(QStringLiteral("__filename"));
        QString result;
        runtime->dispatchOnQueue([&] { result = value ? value->toObject().value().toString() : QString(); });
        return result;
    };
    EXPECT_EQ(kept(), QStringLiteral("kept"));
    // With a URL the same name holds the script's path, and __dirname the folder around it; the
    // stored value must be back once the evaluation ends.
    KJSValuePtr inside = runtime->evaluateScript(
        QStringLiteral("String(__filename) + '|' + String(__dirname)"), QUrl::fromLocalFile(path));
    ASSERT_TRUE(inside);
    runtime->dispatchOnQueue(
        [&] { EXPECT_EQ(inside->toObject().value().toString(), path + QLatin1Char('|') + dir.path()); });
    EXPECT_EQ(kept(), QStringLiteral("kept"));
}

TEST_F(KJSTest, SettingTheRuntimeAsItsOwnValueIsRefused) {
    runtime->setObjectForKeyedSubscript(ns::Id::fromObject(runtime), QStringLiteral("me"));
    // The refusal shows in two ways: this line on standard output, and no name me in the script.
    EXPECT_EQ(output, QStringList{QStringLiteral("Nice try.")});
    EXPECT_EQ(text(QStringLiteral("typeof me")), QStringLiteral("undefined"));
}

TEST_F(KJSTest, NamedValuesFromNativeCodeArriveAsBridgedObjectsAndCanBeRemoved) {
    runtime->setObjectForKeyedSubscript(ns::Id::fromValue(QStringLiteral("abc")), QStringLiteral("name"));
    EXPECT_EQ(text(QStringLiteral("name instanceof NSString")), QStringLiteral("true"));
    // The native string is a bridged NSString, so length is a method to call and not the property
    // of a script string.
    EXPECT_EQ(number(QStringLiteral("name.length()")), 3);
    EXPECT_TRUE(runtime->runtimeObjectNames().contains(QStringLiteral("name")));
    runtime->removeRuntimeValueWithName(QStringLiteral("name"));
    EXPECT_EQ(text(QStringLiteral("typeof name")), QStringLiteral("undefined"));
}

TEST_F(KJSTest, KljsAndObjectNeverReachTheBridge) {
    EXPECT_EQ(text(QStringLiteral("kljs instanceof KJSRuntime")), QStringLiteral("true"));
    // Object must remain JavaScript's own constructor, with keys still a function.
    EXPECT_EQ(text(QStringLiteral("typeof Object.keys")), QStringLiteral("function"));
    // The name kljs can be used but is not listed among the keys of the global object.
    EXPECT_EQ(text(QStringLiteral("Object.keys(this).indexOf('kljs')")), QStringLiteral("-1"));
    // The way back from a context must lead to the same runtime, not to a new one.
    EXPECT_EQ(KJSRuntime::runtimeInContext(runtime->contextRef()), runtime);
}

TEST_F(KJSTest, EvaluateAsModuleAnswersTheExports) {
    // The source sets a property on exports, and that object is the result, not the value of the
    // last expression.
    KJSValuePtr exports = runtime->evaluateAsModule(QStringLiteral("exports.a = 5;"));
    ASSERT_TRUE(exports);
    KJSValuePtr a = exports->objectForKeyedSubscript(QStringLiteral("a"));
    ASSERT_TRUE(a);
    runtime->dispatchOnQueue([&] { EXPECT_EQ(a->toDouble(), 5); });
}

TEST_F(KJSTest, RequireEvaluatesAModuleOnceAndAnswersTheSameExports) {
    QTemporaryDir dir;
    // The counter sits on globalThis because it has to outlive one evaluation of the module: a
    // second run would raise it to 2.
    writeFile(dir.filePath(QStringLiteral("m.js")),
              "globalThis.loads = (globalThis.loads || 0) + 1; exports.value = 7;");
    // The names with and without .js lead to the same file, so a === b must hold and loads must
    // stay at 1.
    const QString script =
        QStringLiteral(
            "var a = require('%1/m'); var b = require('%1/m.js'); [a === b, a.value, loads].join(',')")
            .arg(dir.path());
    EXPECT_EQ(text(script), QStringLiteral("true,7,1"));
}

TEST_F(KJSTest, RequireResolvesRelativePathsAgainstTheRequiringModule) {
    QTemporaryDir dir;
    // The text ./b must be looked up in lib, the folder of a.js; the script that requires a.js has
    // no URL of its own.
    writeFile(dir.filePath(QStringLiteral("lib/a.js")), "exports.b = require('./b').name;");
    writeFile(dir.filePath(QStringLiteral("lib/b.js")), "exports.name = 'b here';");
    EXPECT_EQ(text(QStringLiteral("require('%1/lib/a').b").arg(dir.path())), QStringLiteral("b here"));
}

TEST_F(KJSTest, PackageMainIsTakenInsideTheFolder) {
    QTemporaryDir dir;
    struct Case {
        const char *main;
        const char *file;
    } cases[] = {{"lib/x.js", "lib/x.js"}, {"/x.js", "x.js"}, {"./y", "y.js"}};
    // Each case gets its own folder, p0 to p2, so no package.json or loaded module of an earlier
    // case can answer for it.
    int n = 0;
    for (const Case &c : cases) {
        const QString folder = dir.filePath(QStringLiteral("p%1").arg(n++));
        writeFile(folder + QStringLiteral("/package.json"), QByteArray("{\"main\": \"") + c.main + "\"}");
        writeFile(folder + QLatin1Char('/') + QString::fromLatin1(c.file), "exports.where = __filename;");
        // A leading slash counts from the package folder, so /x.js means x.js inside it, and ./y
        // gains its .js ending. cleanPath removes the slash doubled by joining, as in p1//x.js,
        // before the comparison.
        EXPECT_EQ(text(QStringLiteral("require('%1').where").arg(folder)),
                  QDir::cleanPath(folder + QLatin1Char('/') + QString::fromLatin1(c.file)))
            << c.main;
    }
    // A main outside the folder is not followed.
    const QString outside = dir.filePath(QStringLiteral("q"));
    writeFile(outside + QStringLiteral("/package.json"), "{\"main\": \"../evil.js\"}");
    // The file exists, so undefined can only mean that the path was refused, not that nothing was
    // found.
    writeFile(dir.filePath(QStringLiteral("evil.js")), "exports.where = 'outside';");
    EXPECT_EQ(text(QStringLiteral("typeof require('%1')").arg(outside)), QStringLiteral("undefined"));
}

TEST_F(KJSTest, FolderIndexAndSearchPathsAndCoreModules) {
    QTemporaryDir dir;
    writeFile(dir.filePath(QStringLiteral("f/index.js")), "exports.kind = 'index';");
    writeFile(dir.filePath(QStringLiteral("search/found.js")), "exports.kind = 'search';");
    writeFile(dir.filePath(QStringLiteral("core.js")), "exports.kind = 'core';");
    runtime->addURLToModuleSearchPath(QUrl::fromLocalFile(dir.filePath(QStringLiteral("search"))));
    runtime->setCoreModuleMap(
        {{QStringLiteral("corething"), QUrl::fromLocalFile(dir.filePath(QStringLiteral("core.js")))}});
    // This folder has no package.json, so index.js is taken.
    EXPECT_EQ(text(QStringLiteral("require('%1/f').kind").arg(dir.path())), QStringLiteral("index"));
    // A bare name is found through the core module map or, like found below, as a file in a search
    // path folder.
    EXPECT_EQ(text(QStringLiteral("require('corething').kind")), QStringLiteral("core"));
    EXPECT_EQ(text(QStringLiteral("require('found').kind")), QStringLiteral("search"));
    // A name found nowhere makes require answer undefined.
    EXPECT_EQ(text(QStringLiteral("typeof require('nowhere')")), QStringLiteral("undefined"));
}

TEST_F(KJSTest, AnExceptionAtLineOneOfAModuleIsReportedAtLineThree) {
    QTemporaryDir dir;
    writeFile(dir.filePath(QStringLiteral("bad.js")), "throw new Error('module failed');");
    runtime->evaluateScript(QStringLiteral("require('%1/bad')").arg(dir.path()));
    // first() must not be called on an empty list, so the test stops here if nothing was reported.
    ASSERT_FALSE(reports.isEmpty());
    EXPECT_EQ(reports.first().userInfo().value(QStringLiteral("line")).toString(), QStringLiteral("3"));
    EXPECT_EQ(reports.first().userInfo().value(QStringLiteral("sourceURL")).toString(),
              dir.filePath(QStringLiteral("bad.js")));
}

TEST_F(KJSTest, AModuleCycleGetsTheExportsAsTheyStand) {
    QTemporaryDir dir;
    // The order matters: early is set before b.js is required. b.js then requires a.js, which is
    // still running, and gets its exports with early = 1 already in place. It copies that to
    // sawEarly, and a.js finishes with fromB = 1. Set after the require, early would still be
    // undefined in b.js.
    writeFile(dir.filePath(QStringLiteral("a.js")),
              "exports.early = 1; var b = require('./b'); exports.fromB = b.sawEarly;");
    writeFile(dir.filePath(QStringLiteral("b.js")), "var a = require('./a'); exports.sawEarly = a.early;");
    EXPECT_EQ(text(QStringLiteral("require('%1/a').fromB").arg(dir.path())), QStringLiteral("1"));
}

TEST_F(KJSTest, EvaluatingFromInsideTheRuntimeIsRefused) {
    KJSValuePtr inner;
    // The lambda runs inside the runtime, so this evaluation is refused at once with a null
    // result.
    runtime->dispatchOnQueue([&] { inner = runtime->evaluateScript(QStringLiteral("1")); });
    EXPECT_FALSE(inner);
    EXPECT_EQ(lastReason(), QStringLiteral("evaluateScript: called from inside its own runtime"));
    // The refusal must leave the runtime able to evaluate from outside.
    EXPECT_EQ(number("2"), 2);
}

TEST_F(KJSTest, ShutdownRemovesTheNamesAndASecondShutdownDoesNothing) {
    runtime->setObjectForKeyedSubscript(ns::Id::fromValue(1), QStringLiteral("one"));
    // The extra reference keeps the context alive past shutdown, so its global object can still be
    // examined; the release at the end balances it.
    JSGlobalContextRef context = JSGlobalContextRetain(runtime->contextRef());
    runtime->shutdown();
    JSObjectRef global = JSContextGetGlobalObject(context);
    // Both the name set by the test and those the runtime put there itself must be gone.
    for (const char *name : {"one", "print", "require", "kljs", "console", "DispatchQueue"})
        EXPECT_FALSE(JSObjectHasProperty(context, global, KJSString(name))) << name;
    runtime->shutdown();
    // After shutdown an evaluation answers null.
    EXPECT_FALSE(runtime->evaluateScript(QStringLiteral("1")));
    JSGlobalContextRelease(context);
}

TEST_F(KJSTest, ABareContextOffersNoNetworkOrTimerGlobals) {
    for (const char *name :
         {"fetch", "XMLHttpRequest", "WebSocket", "setTimeout", "setInterval", "importScripts"})
        EXPECT_EQ(text(QStringLiteral("typeof %1").arg(QLatin1String(name))), QStringLiteral("undefined"))
            << name;
}

TEST_F(KJSTest, ARunawayScriptIsStoppedAndTheRuntimeStaysUsable) {
    // The limit is in seconds. The loop never ends by itself, so only the limit can bring
    // evaluateScript back.
    runtime->setExecutionTimeLimit(1);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(runtime->evaluateScript(QStringLiteral("while(true){}")));
    // Stopped rather than run for ever: the bound leaves room for a loaded machine.
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(seconds, 30.0);
    EXPECT_EQ(lastReason(), QStringLiteral("The script ran longer than 1 seconds and was stopped."));
    // Stopping a script must not spoil the runtime: the next evaluation works, with the limit
    // still set.
    EXPECT_EQ(number("1+1"), 2);
}

TEST_F(KJSTest, AssertionsThrowIntoTheScript) {
    // The failure is an ordinary script exception that the script can catch; without a throw the
    // result would be 'no'.
    EXPECT_EQ(text(QStringLiteral("try { KJSAssert(false); 'no' } catch (e) { String(e.message) }")),
              QStringLiteral("KJSAssert failed"));
    EXPECT_EQ(text(QStringLiteral("try { KJSAssertObject(null); 'no' } catch (e) { String(e.message) }")),
              QStringLiteral("KJSAssert failed"));
    // Assertions that hold let the script run on to its last expression.
    EXPECT_EQ(text(QStringLiteral("KJSAssert(true); KJSAssertObject('x'); 'passed'")),
              QStringLiteral("passed"));
}

TEST_F(KJSTest, KjsimportReadsTheFolderTextOrLogs) {
    // A framework that cannot be loaded is reported in the log, with the path that was tried.
    runtime->evaluateScript(QStringLiteral("kjsimport('NoSuchKit')"));
    EXPECT_TRUE(logged.contains(QStringLiteral("ERROR: Could not load framework dylib: NoSuchKit, "
                                               "/System/Library/Frameworks/NoSuchKit.framework/NoSuchKit")));
    runtime->evaluateScript(QStringLiteral("kjsimport('AppKit')"));
    // After the import the framework's constants can be used as plain global names.
    EXPECT_EQ(number("NSAlertFirstButtonReturn"), 1000);
}
