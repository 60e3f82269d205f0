// The diagnostics as scripts reach them: by name through the script bridge, the verdicts coming
// back as the script's values.

#include "GVStartup.h"
#include "diagnostics/GVDiagnosticsRegistration.h"
#include "diagnostics/tests/GVDiagnosticsTestSupport.h"
#include "document/GVDocument.h"
#include "ns/ObjectRuntime.h"
#include "ns/UndoManager.h"
#include "ns/UserDefaults.h"
#include "script/KJSNativeException.h"
#include "script/KJSRegistration.h"
#include "script/KJSRuntime.h"
#include "script/KJSValue.h"
#include "shell/GVDefaults.h"

#include <QCoreApplication>
#include <QFile>

#include <QLineEdit>

namespace {

// One runtime for the test program, never destroyed (the engine's own teardown of a runtime whose
// timers ran in the tests' event loops is not worth the trouble here).
KJSRuntime::Ptr sharedRuntime() {
    // The lambda runs on the first call only, so the script classes and the diagnostics are
    // registered before the one runtime is created. Later calls answer the same runtime, which
    // means that a global set by one test, such as `doc`, is still there for the next.
    static auto *held = new KJSRuntime::Ptr([] {
        KJSRegisterScriptClasses();
        GVDiagnosticsRegister();
        return KJSRuntime::create();
    }());
    return *held;
}

// Turns a path into a double-quoted script string. Backslashes must be doubled before quotes are
// escaped: in the other order the backslash put before a quote would itself be doubled, and the
// quote would end the string early. Line breaks are not escaped, so the text must not hold one.
QString literal(const QString &text) {
    QString quoted = text;
    quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
        .replace(QLatin1Char('"'), QStringLiteral("\\\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// The method names carry one underscore for each argument: `compare_to_tolerance_` takes two paths
// and a tolerance. The plain form answers a boolean, the longer one a failure text or nothing, and
// both are checked with a differing pair and an equal or tolerated one.
TEST(GVDiagnosticsScripting, AScriptComparesImagesOnTheApplicationObjectByName) {
    DiagnosticsRecorder r;
    QImage base = solidImage(5, 5, Qt::gray);
    QImage changed = base;
    // Qt::gray is 160, 160, 164, so only blue changes, by 4: too much for tolerance 0, well within
    // the 40 used below. Qt row 4 of 5 is the bottom row, hence the "1,0" in the expected text.
    changed.setPixelColor(1, 4, QColor(160, 160, 160));
    const QString a = literal(r.write("a.png", base)), b = literal(r.write("b.png", changed));
    KJSRuntime::Ptr runtime = sharedRuntime();
    QString error;
    // Keeps the reason of a script exception, so that the assertions below can print why an
    // evaluation gave no value.
    runtime->setExceptionHandler([&error](const KJSRuntime::Ptr &, const KJSNativeException &exception) {
        error = exception.reason();
    });

    const QString app = QStringLiteral("NSApplication.sharedApplication().");
    KJSValuePtr same = runtime->evaluateScript(app + "compare_to_tolerance_(" + a + ", " + a + ", 0)");
    ASSERT_TRUE(same) << error.toStdString();
    EXPECT_TRUE(same->toBOOL());
    EXPECT_FALSE(runtime->evaluateScript(app + "compare_to_tolerance_(" + a + ", " + b + ", 0)")->toBOOL());
    // String() makes the script hand back text whatever the method answers, so the value can be
    // compared as a string. The call with tolerance 40 leaves it out, because there the bare null
    // or undefined is what is checked.
    KJSValuePtr failure =
        runtime->evaluateScript("String(" + app + "compareImageAtPath_toImageAtPath_(" + a + ", " + b + "))");
    ASSERT_TRUE(failure) << error.toStdString();
    EXPECT_EQ(failure->toObject().value().toString(),
              QStringLiteral("Compare test fail: different pixel at: 1,0 (tolerance 0)"));
    KJSValuePtr passed = runtime->evaluateScript(app + "compareImageAtPath_toImageAtPath_withTolerance_(" +
                                                 a + ", " + b + ", 40)");
    ASSERT_TRUE(passed) << error.toStdString();
    EXPECT_TRUE(passed->isNull() || passed->isUndefined()) << "nothing for equal files";
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
}

// The self-test is called on the class itself, without an instance. The 4 passed by the script has
// to come back in the summary line, which shows that the argument reached the native method as a
// number.
TEST(GVDiagnosticsScripting, AScriptRunsAPixelBufferSelfTestOnTheBuffersClass) {
    KJSRuntime::Ptr runtime = sharedRuntime();
    LogCapture log;
    KJSValuePtr passed = runtime->evaluateScript(QStringLiteral("GVImageAccumulator.testLocks_(4)"));
    ASSERT_TRUE(passed);
    EXPECT_TRUE(passed->toBOOL());
    EXPECT_TRUE(log.contains(QStringLiteral("testLocks: passed 4 operations")));
}

// Hands a flipped document to the script as a global and runs the regression check on it twice:
// against the flipped reference, which must pass with undo and redo, and then against the
// unflipped picture, which must fail.
TEST(GVDiagnosticsScripting, AScriptRunsARegressionCheckOnADocumentItHolds) {
    DiagnosticsRecorder r;
    ns::UserDefaults::standardUserDefaults().registerDefaults(GVRegisteredDefaultsTable());
    GVRegisterAtStartup();
    ns::ObjectRuntime::shared().registerClass<GVDocument>(QStringLiteral("NSDocument"));
    for (const char *name : {"regression-base.png", "regression-flipped.png"})
        ASSERT_TRUE(QFile::copy(QStringLiteral(ORVIA_TEST_DATA_DIR "/") + name, r.path(name)));
    auto document = GVDocument::create();
    ns::Error error;
    ASSERT_TRUE(document->readFromFile(r.path("regression-base.png"), QStringLiteral("public.png"), &error));
    // With grouping by event off, the explicit begin and end below decide what one undo step is,
    // so the flip becomes a single group however the event loop turns.
    document->undoManager()->setGroupsByEvent(false);
    document->undoManager()->beginUndoGrouping();
    document->flipCanvasHorizontalAction();
    document->undoManager()->endUndoGrouping();
    // Gives events already queued a turn before the script looks at the document.
    QCoreApplication::processEvents();

    KJSRuntime::Ptr runtime = sharedRuntime();
    runtime->setObjectForKeyedSubscript(KJSValue::valueWithInstance(ns::Id::fromObject(document), runtime),
                                        QStringLiteral("doc"));
    // %1 is the reference's file name and %2 the undo check; tolerance 0 and no profile matching
    // stay fixed. The names go in without literal() because they hold neither quotes nor
    // backslashes. String() turns a null answer into the text "null", which the first expectation
    // relies on.
    const QString call = QStringLiteral(
        "String(NSApplication.sharedApplication().runDocument_toFileName_tolerance_checkUndo_matchProfiles_("
        "doc, \"%1\", 0, %2, false))");
    KJSValuePtr passed = runtime->evaluateScript(call.arg("regression-flipped.png", "true"));
    ASSERT_TRUE(passed);
    EXPECT_EQ(passed->toObject().value().toString(), QStringLiteral("null"))
        << "nothing when every check passed";
    // The first run undid and redid the flip, so the document is flipped again and must differ
    // from the base picture. Had that run left it undone, this comparison would pass and the test
    // would fail.
    KJSValuePtr failed = runtime->evaluateScript(call.arg("regression-base.png", "false"));
    ASSERT_TRUE(failed);
    EXPECT_TRUE(failed->toObject().value().toString().startsWith(QStringLiteral("Compare failure: ")));
    document->close();
}

// Searches from a script for text that does not fit its field, and expects both the count and a
// log line quoting the whole text.
TEST(GVDiagnosticsScripting, AScriptSearchesTheWindowsForTruncatedFields) {
    KJSRuntime::Ptr runtime = sharedRuntime();
    QWidget window;
    window.setWindowTitle(QStringLiteral("Truncation"));
    auto *field = new QLineEdit(QStringLiteral("Much too long for four points"), &window);
    // Four points cannot hold the text in any usual font, so the result does not hang on the
    // platform's font metrics.
    field->setFixedWidth(4);
    window.show();
    LogCapture log;
    // Only the window titled "Truncation" is searched, so windows left open by other tests cannot
    // add to the count. The closing `found;` is the script's last expression and therefore the
    // value that evaluateScript answers.
    KJSValuePtr found = runtime->evaluateScript(QStringLiteral(R"(
        var windows = NSWindow.windows(), found = 0;
        for (var i = 0; i < windows.count(); i++)
            if (windows[i].title() == "Truncation") found += windows[i].searchForTruncatedTextFields_(null);
        found;)"));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->toInt(), 1);
    EXPECT_TRUE(log.contains(QStringLiteral("Truncated: \"Much too long for four points\"")));
}

} // namespace
