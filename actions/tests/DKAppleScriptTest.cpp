/*
 * Runs the actions' script sources through DKAppleScript and checks compile results, error texts
 * and numbers, and the events sent towards the editor. A script is made from source text, then
 * either run whole with executeAndReturnError or entered through a named handler with arguments;
 * both report through a DKScriptError. Where a script is executed, a FakeEditor is built first and
 * records the events in its sent list, which the checks then read by code, direct object and
 * parameters.
 */
#include "ActionTestSupport.h"

#include "DKABatchExport.h"
#include "DKAChangeType.h"
#include "DKAImageCropper.h"
#include "DKAImageScaler.h"
#include "DKAImageTrimmer.h"
#include "DKAPresetApply.h"
#include "DKAScriptRun.h"
#include "DKAWatermarkImages.h"

#include "ae/ScriptingDictionary.h"

#include <gtest/gtest.h>

// Every script the actions send compiles.
TEST(DKAppleScriptTest, EveryActionScriptCompiles) {
    QStringList sources{DKABatchExport::ScriptSource,  DKAScriptRun::ScriptSource,
                        DKAImageScaler::ScriptSource,  DKAWatermarkImages::ScriptSource,
                        DKAImageTrimmer::ScriptSource, DKAPresetApply::ScriptSource,
                        DKAImageCropper::ScriptSource, DKGrabber::openScript("/a"),
                        DKGrabber::closeScript("/a"),  DKGrabber::sandOpenScript("/a")};
    // The change-type source is built per save type, so each entry of DKSaveTypes() adds its own
    // script to the list.
    for (const DKSaveType &type : DKSaveTypes())
        sources << DKAChangeType::scriptSource(type.saveType);
    for (const QString &source : sources) {
        DKAppleScript script(source);
        DKScriptError error;
        EXPECT_TRUE(script.compileAndReturnError(&error))
            << source.toStdString() << error.message.toStdString();
    }
}

TEST(DKAppleScriptTest, BadSourcesAreCompileErrorsNamingTheLine) {
    const std::pair<const char *, const char *> cases[] = {
        {"tell application \"Orvia\"\n    open \"/a\n", "Line 2: a text is not closed"},
        {"tell application \"Orvia\"\n    frobnicate x\nend tell\n", "Line 2: \"frobnicate\" is no command"},
        {"on runOVMain(a)\n    tell application \"Orvia\"\n        open b\n    end tell\nend runOVMain\n",
         "Line 3: the variable b is not defined"},
        {"on runOVMain(a)\n    open a\n", "a block has no \"end\""},
        {"tell application \"Orvia\" to open \"\\q\"", "unknown escape"},
    };
    for (const auto &[source, message] : cases) {
        DKAppleScript script(QString::fromUtf8(source));
        DKScriptError error;
        EXPECT_FALSE(script.compileAndReturnError(&error)) << source;
        EXPECT_TRUE(error.message.contains(QString::fromUtf8(message))) << error.message.toStdString();
        EXPECT_NE(error.number, 0);
    }
}

// A path with quotes, backslashes or line breaks enters the one-line scripts as a string literal
// and reaches the editor as exactly that one path.
TEST(DKAppleScriptTest, PathsReachTheEditorUnchangedWhateverTheyHold) {
    const QStringList paths{"/tmp/plain.png",          "/tmp/say \"cheese\".png", "/tmp/back\\slash.png",
                            "/tmp/both\\\".png",       "/tmp/two\nlines.png",     "/tmp/end\\",
                            "/tmp/\") to quit --.png", "/tmp/ünïcode ✓.png"};
    for (const QString &path : paths) {
        // A fresh editor per path starts with an empty sent list, so the sizes 1 and 2 below count
        // this path's events alone.
        FakeEditor editor;
        DKAppleScript open(DKGrabber::openScript(path));
        DKScriptError error;
        open.executeAndReturnError(&error);
        EXPECT_FALSE(error.isSet()) << path.toStdString() << error.message.toStdString();
        ASSERT_EQ(editor.sent.size(), 1);
        EXPECT_EQ(editor.sent[0].code(), "aevtodoc");
        // Comparing with a one-element list also catches a path that was split, for example
        // "/tmp/two\nlines.png" arriving as two entries.
        EXPECT_EQ(editor.sent[0].event.directObject().toStringList(), QStringList{path});

        DKAppleScript sand(DKGrabber::sandOpenScript(path));
        sand.executeAndReturnError(&error);
        ASSERT_EQ(editor.sent.size(), 2);
        EXPECT_EQ(editor.sent[1].code(), "OrvaSand");
        // This direct object is turned back into a path by ae::filePathFromValue before the
        // comparison, while the open event's object is read as a list of texts.
        EXPECT_EQ(ae::filePathFromValue(editor.sent[1].event.directObject()), path);
    }
}

TEST(DKAppleScriptTest, StringLiteralBodyEscapesOnlyBackslashesAndQuotes) {
    // The backslash and the quote each gain one backslash; the line break and the tab stay raw
    // characters inside the literal.
    EXPECT_EQ(DKAppleScript::stringLiteralBody("a\\b\"c\nd\t"), "a\\\\b\\\"c\nd\t");
    EXPECT_EQ(DKGrabber::openScript("/x/\"y\".png"),
              "tell application \"Orvia\" to open (POSIX file \"/x/\\\"y\\\".png\")");
}

// The editor has no close command: the close script reaches it as a script of its interface, with the
// path only as a string literal.
TEST(DKAppleScriptTest, CloseGoesThroughTheScriptInterfaceWithTheQuotedPath) {
    FakeEditor editor;
    const QString path = "/tmp/a\"); orvia.quit(); (\"\n.png";
    DKAppleScript close(DKGrabber::closeScript(path));
    DKScriptError error;
    close.executeAndReturnError(&error);
    ASSERT_EQ(editor.codes(), QStringList{"sfridojs"});
    // The path is quoted as a script-interface string: each slash becomes \/, the quote \" and the
    // line break the two characters \n. The orvia.quit() in the file name therefore stays text
    // inside the argument and is not a call.
    EXPECT_EQ(editor.sent[0].event.directObject().toString(),
              "orvia.closeDocumentPathIfOpen_(\"\\/tmp\\/a\\\"); orvia.quit(); (\\\"\\n.png\");");
}

TEST(DKAppleScriptTest, HandlersTakeTheirArgumentsAndStopAtTheFirstFailure) {
    FakeEditor editor;
    DKAppleScript script(DKAImageCropper::ScriptSource);
    DKScriptError error;
    script.executeHandler("runOVMain", {"/p/a.png", QVariantList{1, 2, 3, 4}}, &error);
    EXPECT_FALSE(error.isSet()) << error.message.toStdString();
    ASSERT_EQ(editor.codes(), (QStringList{"aevtodoc", "OrvdCrop", "coresave"}));
    const QVariant document = FakeEditor::documentReference("/p/a.png");
    // Crop and save both carry the document that the open answered with as "subj", so they act on
    // that one and not on a document picked some other way.
    EXPECT_EQ(editor.sent[1].parameter("subj"), document);
    EXPECT_EQ(editor.sent[1].parameter("Rect"), (QVariantList{1, 2, 3, 4}));
    EXPECT_EQ(editor.sent[2].parameter("subj"), document);
    // The save event has no parameter but its target, so no destination or type goes along with
    // it.
    EXPECT_EQ(editor.sent[2].event.parameters.keys(), QStringList{"subj"});

    editor.sent.clear();
    // From here the fake refuses the crop. The open before it still succeeds, and the save after
    // it must not be sent.
    editor.failing << "OrvdCrop";
    script.executeHandler("runOVMain", {"/p/b.png", QVariantList{1, 2, 3, 4}}, &error);
    EXPECT_EQ(error.number, -10000);
    EXPECT_TRUE(error.message.contains("refused"));
    EXPECT_EQ(editor.codes(), (QStringList{"aevtodoc", "OrvdCrop"}));

    // One argument where the handler takes two gives -1721, and a handler name the script lacks
    // gives -1708. Neither is the -10000 of the refused crop, which is still set to fail.
    script.executeHandler("runOVMain", {"/p/c.png"}, &error);
    EXPECT_EQ(error.number, -1721);
    script.executeHandler("other", {}, &error);
    EXPECT_EQ(error.number, -1708);
}

// An open the editor answers without a document (it could not open the file) sends nothing to a
// document: no command lands on whichever document is in front.
TEST(DKAppleScriptTest, NoCommandGoesToAMissingDocument) {
    FakeEditor editor;
    // Setting an empty sender hands back the one installed before, the fake's, which the wrapper
    // below calls.
    DKAppleScript::EventSender inner = DKAppleScript::setEventSender({});
    DKAppleScript::setEventSender(
        [&](const QString &application, const ae::AppleEvent &event, QVariantMap *reply, ns::Error *error) {
            // The fake still records the event and reports its result, but gets no reply map, so
            // the caller's reply stays unfilled, as with an open that yields no document.
            return inner(application, event, nullptr, error);
        });
    DKAppleScript script(DKAImageTrimmer::ScriptSource);
    DKScriptError error;
    script.executeHandler("runOVMain", {"/p/a.png", QVariantMap{}}, &error);
    EXPECT_EQ(error.number, -1728);
    EXPECT_EQ(editor.codes(), QStringList{"aevtodoc"});
    // The wrapper refers to local variables of this test, so it must be replaced before they go
    // out of scope.
    DKAppleScript::setEventSender(inner);
}
