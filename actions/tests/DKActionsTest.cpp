/*
 * Runs the workflow actions from their parameters to the events they send, with FakeEditor in the
 * editor's place. A typical case builds an action from a definition, calls runWithInput, and
 * compares the answered paths, the error and the recorded event codes and parameters. Cases that
 * load a view show when its controls take over from the stored parameters. The fake, the log sink,
 * the workflow log and the finder's environment are shared by the process, so whatever a case
 * replaces it puts back before its own locals die. The last cases cover the finder, the debug log
 * and the lookup of actions by name.
 */
#include "ActionTestSupport.h"

#include "DKABatchExport.h"
#include "DKAChangeType.h"
#include "DKAImageCloser.h"
#include "DKAImageCropper.h"
#include "DKAImageScaler.h"
#include "DKAImageTrimmer.h"
#include "DKAJSTextView.h"
#include "DKAOpenImage.h"
#include "DKAPresetApply.h"
#include "DKAScriptRun.h"
#include "DKAWatermarkImages.h"
#include "DKActionRegistry.h"

#include "ae/ScriptingDictionary.h"
#include "ns/KeyedArchive.h"
#include "ns/Log.h"
#include "ns/tests/TypedStreamTestSupport.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QSlider>
#include <QSpinBox>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Wraps the parameters as a workflow entry does, the form in which the actions' constructors take
// them.
QVariantMap definition(const QVariantMap &parameters) {
    return {{QStringLiteral("ActionParameters"), parameters}};
}

// Captures the system log's lines while it lives.
class LogLines {
public:
    // The lines go into the list and are not passed on to the former sink. The sink captures
    // `this`, so nested captures have to end in reverse order.
    LogLines() {
        previous_ = ns::setLogSink([this](const QString &line) { lines << line; });
    }
    ~LogLines() { ns::setLogSink(previous_); }
    QStringList lines;

private:
    ns::LogSink previous_;
};

} // namespace

// Follows one file through the action: the new path is the input path with the type's extension,
// the script opens the input, and the save is aimed at the document which that open answered. For
// "public.jpeg-2000", "/pics/photo.png" becomes "/pics/photo.jp2". The last row has a dot in the
// folder name, which must not be taken for the start of an extension.
TEST(DKAChangeTypeTest, SavesACopyBesideEachInputAndAnswersTheNewPaths) {
    struct Case {
        const char *uti;
        const char *input;
        const char *output;
        const char *saveTypeIdentifier;
    };
    const Case cases[] = {
        {"public.png", "/pics/photo.jpeg", "/pics/photo.png", "public.png"},
        {"public.jpeg-2000", "/pics/photo.png", "/pics/photo.jp2", "public.jpeg-2000"},
        {"com.microsoft.ico", "/pics/icon.png", "/pics/icon.ico", "com.microsoft.ico"},
        {"com.kestrelloom.orvia", "/pics/a.tiff", "/pics/a.orvia", "com.kestrelloom.orvia"},
        {"com.adobe.fxg", "/pics/a.tiff", "/pics/a.fxg", "com.adobe.fxg"},
        {"com.truevision.tga-image", "/pics/a.png", "/pics/a.tga", "com.truevision.tga-image"},
        // Already of that extension: the copy is the file itself; none: the extension is appended.
        {"public.png", "/pics/same.png", "/pics/same.png", "public.png"},
        {"public.tiff", "/pics/noext", "/pics/noext.tiff", "public.tiff"},
        {"public.tiff", "/pics.d/noext", "/pics.d/noext.tiff", "public.tiff"},
    };
    for (const Case &c : cases) {
        FakeEditor editor;
        DKAChangeType action(definition({{"fileUTI", c.uti}}));
        DKActionError error;
        EXPECT_EQ(action.runWithInput({c.input}, &error), QStringList{c.output}) << c.uti;
        EXPECT_FALSE(error.isSet());
        // The whole list is compared, so a further event, such as a close, would fail here. ASSERT
        // guards the indexing of `sent` below.
        ASSERT_EQ(editor.codes(), (QStringList{"aevtodoc", "coresave"})) << c.uti;
        EXPECT_EQ(editor.sent[0].event.directObject().toStringList(), QStringList{c.input});
        const auto &save = editor.sent[1];
        EXPECT_EQ(save.application, "Orvia");
        // "subj" has to be the reference the fake answered to the open, which ties the save to
        // that document and not to whichever one is in front.
        EXPECT_EQ(save.parameter("subj"), FakeEditor::documentReference(c.input));
        EXPECT_EQ(save.parameter("kfil").toString(), c.output);
        EXPECT_EQ(save.parameter("fltp").toString(), c.saveTypeIdentifier);
    }
    // The script names the type by its scripting term, without quotes, while the event carries the
    // type identifier: "JPEG 2000" in the source arrives as "public.jpeg-2000" in "fltp".
    EXPECT_TRUE(
        DKAChangeType::scriptSource("PNG").contains("\n            save as PNG in newPath with newloc\n"));
    EXPECT_EQ(DKAChangeType::asSaveTypeForUTI("public.jpeg-2000"), "JPEG 2000");
    EXPECT_EQ(DKAChangeType::asSaveTypeForUTI("com.microsoft.ico"), "ICO");
}

// A refused save is not an error of the action: the path it would have written is still answered,
// and the next file is still tried. The inputs lie in different folders so that a mix-up of folder
// or order would show.
TEST(DKAChangeTypeTest, TwoFoldersKeepTheirOrderAndAFailedSaveKeepsItsPath) {
    FakeEditor editor;
    editor.failing << "coresave";
    DKAChangeType action(definition({{"fileUTI", "public.jpeg"}}));
    DKActionError error;
    EXPECT_EQ(action.runWithInput({"/one/a.png", "/two/b.tif"}, &error),
              (QStringList{"/one/a.jpeg", "/two/b.jpeg"}));
    EXPECT_FALSE(error.isSet());
    EXPECT_EQ(editor.sentWithCode("coresave").size(), 2);
}

// Covers an identifier with no known extension and a missing parameter with no view to fall back
// on. The check comes before any script runs, so the editor receives no open either.
TEST(DKAChangeTypeTest, ATypeWithoutAnExtensionIsErrorOneHundredOneAndSendsNothing) {
    for (const QVariantMap &parameters : {QVariantMap{{"fileUTI", "org.example.unknown"}}, QVariantMap{}}) {
        FakeEditor editor;
        DKAChangeType action(definition(parameters));
        DKActionError error;
        EXPECT_TRUE(action.runWithInput({"/a.png"}, &error).isEmpty());
        EXPECT_EQ(error.domain, "Orvia Automator");
        EXPECT_EQ(error.code, 101);
        EXPECT_EQ(error.description, "Could not find the image extension for this type");
        EXPECT_TRUE(editor.sent.isEmpty());
    }
}

TEST(DKAChangeTypeTest, TheMenuListsTheTypesAndFollowsTheParameter) {
    FakeEditor editor;
    DKAChangeType action(definition({{"fileUTI", "public.tiff"}}));
    // The caller owns the widget that loadView answers, and typeButton is used only after that
    // call.
    std::unique_ptr<QWidget> view(action.loadView());
    ASSERT_NE(action.typeButton, nullptr);
    ASSERT_EQ(action.typeButton->count(), 10);
    EXPECT_EQ(action.typeButton->itemText(6), "Microsoft Icon");
    EXPECT_EQ(action.typeButton->currentText(), "TIFF");
    action.typeButton->setCurrentIndex(4);
    // Choosing a row is followed by this call, which copies the choice into the parameters. Row 4
    // is JPEG, so "public.tiff" becomes "public.jpeg".
    action.fileTypeDidChange();
    EXPECT_EQ(action.parameters().value("fileUTI"), "public.jpeg");
    QVariantMap saved;
    // The type is written twice, at the top level of the entry and inside "ActionParameters", and
    // both have to agree.
    action.writeToDictionary(saved);
    EXPECT_EQ(saved.value("fileUTI"), "public.jpeg");
    EXPECT_EQ(saved.value("ActionParameters").toMap().value("fileUTI"), "public.jpeg");

    // Without the parameter the menu's selection is the type.
    DKAChangeType fresh;
    std::unique_ptr<QWidget> freshView(fresh.loadView());
    // Row 7 is PNG. fileTypeDidChange is not called here, yet the run still answers "/x/a.png".
    fresh.typeButton->setCurrentIndex(7);
    DKActionError error;
    EXPECT_EQ(fresh.runWithInput({"/x/a.bmp"}, &error), QStringList{"/x/a.png"});
}

namespace {

// What one export run leaves behind, copied out so that it can be examined after the fake editor
// and the log capture are gone. `options` has one entry for each export event, in the order sent.
struct ExportRun {
    QStringList output;
    QList<QVariantMap> options;
    QStringList logLines;
    int beeps = 0;
};

// Runs one batch export under a fresh fake editor. A non-empty fullDefinition is used in place of
// the parameters; an empty one means that the parameters are wrapped as usual. Each run must end
// without an error, even one that exports nothing, so callers tell a refusal by the empty options,
// the log and the beeps.
ExportRun runExport(const QVariantMap &parameters, const QStringList &input,
                    const QVariantMap &fullDefinition = {}) {
    FakeEditor editor;
    LogLines log;
    DKABatchExport action(fullDefinition.isEmpty() ? definition(parameters) : fullDefinition);
    DKActionError error;
    ExportRun run;
    run.output = action.runWithInput(input, &error);
    EXPECT_FALSE(error.isSet());
    for (const auto &sent : editor.sentWithCode("OrvdAExp")) {
        // An export without a target document would still be recorded, so the target is checked
        // here for every caller.
        EXPECT_EQ(sent.parameter("subj").isValid(), true);
        run.options << sent.parameter("Opts").toMap();
    }
    run.logLines = log.lines;
    run.beeps = editor.beeps;
    return run;
}

QStringList fileNames(const ExportRun &run) {
    QStringList names;
    for (const QVariantMap &options : run.options)
        names << options.value("fileName").toString();
    return names;
}

} // namespace

// The name is built from the input's base name, the text and the extension of the export type,
// never the input's own extension. Tag 1 puts the text in front and tag 2 behind the base name.
// $number$ counts from 1 and $count$ is the length of the input list, so the second of three
// files, "b.tif", becomes "img-2-of-3-" + "b" + ".png".
TEST(DKABatchExportTest, NamesTheExportsWithPrefixOrSuffixAndTheTypesExtension) {
    const QStringList input{"/in/a.tif", "/in/b.tif", "/in/c.tif"};
    const QVariantMap folder{{"exportURLData", QByteArray("file:///out")}, {"formatType", "PNG"}};
    QVariantMap prefix = folder;
    prefix.insert({{"renameTag", 1}, {"prefixPostfixValue", "img-$number$-of-$count$-"}});
    EXPECT_EQ(fileNames(runExport(prefix, input)),
              (QStringList{"img-1-of-3-a.png", "img-2-of-3-b.png", "img-3-of-3-c.png"}));
    // The suffix goes before the extension: "a" + "_small" + ".png".
    QVariantMap suffix = folder;
    suffix.insert({{"renameTag", 2}, {"prefixPostfixValue", "_small"}});
    EXPECT_EQ(fileNames(runExport(suffix, input)),
              (QStringList{"a_small.png", "b_small.png", "c_small.png"}));
    // With tag 0 the text is ignored even though it is set.
    QVariantMap untagged = folder;
    untagged.insert({{"renameTag", 0}, {"prefixPostfixValue", "x"}});
    EXPECT_EQ(fileNames(runExport(untagged, input)), (QStringList{"a.png", "b.png", "c.png"}));
    QVariantMap empty = folder;
    empty.insert({{"renameTag", 1}, {"prefixPostfixValue", ""}});
    EXPECT_EQ(fileNames(runExport(empty, input)), (QStringList{"a.png", "b.png", "c.png"}));
    // A tag outside the known ones is logged, and the export goes on under the plain name.
    QVariantMap unknown = folder;
    unknown.insert({{"renameTag", 5}, {"prefixPostfixValue", "z"}});
    const ExportRun odd = runExport(unknown, {"/in/a.tif"});
    EXPECT_EQ(fileNames(odd), QStringList{"a.png"});
    EXPECT_TRUE(odd.logLines.contains("Unknown renameTag: 5"));
}

TEST(DKABatchExportTest, SendsTheTypeQualityFolderAndClosingOfEachFile) {
    const ExportRun plain = runExport({{"exportURLData", "/out"}}, {"/in/a.tif"});
    ASSERT_EQ(plain.options.size(), 1);
    // The whole map is compared, so this fixes the defaults when only the folder is given: PNG,
    // quality 1, document left open, and no "CMYK" key. The folder is given as a string but sent
    // as bytes.
    EXPECT_EQ(plain.options[0], (QVariantMap{{"uti", "public.png"},
                                             {"compressionQuality", 1},
                                             {"closeWhenFinished", false},
                                             {"bookmarkData", QByteArray("/out")},
                                             {"fileName", "a.png"}}));
    // The action answers its input and not the exported file, so a following step works on the
    // originals.
    EXPECT_EQ(plain.output, QStringList{"/in/a.tif"});

    // The format "WebP" is sent with the PNG type, and the "CMYK" key is absent rather than false.
    const ExportRun webp = runExport({{"exportURLData", "/out"}, {"formatType", "WebP"}}, {"/in/a.tif"});
    EXPECT_EQ(webp.options.value(0).value("uti"), "public.png");
    EXPECT_FALSE(webp.options.value(0).contains("CMYK"));

    // "TIFF (CMYK)" is split in two: the type "public.tiff", which also gives the extension, and a
    // separate flag. "a.png" is therefore exported as "a.tiff".
    const ExportRun cmyk = runExport({{"exportURLData", "/out"},
                                      {"formatType", "TIFF (CMYK)"},
                                      {"compressionQuality", 0.5},
                                      {"closeWhenFinished", true}},
                                     {"/in/a.png"});
    EXPECT_EQ(cmyk.options.value(0).value("uti"), "public.tiff");
    EXPECT_EQ(cmyk.options.value(0).value("CMYK"), true);
    EXPECT_EQ(cmyk.options.value(0).value("compressionQuality"), 0.5);
    EXPECT_EQ(cmyk.options.value(0).value("closeWhenFinished"), true);
    EXPECT_EQ(cmyk.options.value(0).value("fileName"), "a.tiff");

    // With a folder and no input the script is compiled and nothing is sent.
    const ExportRun none = runExport({{"exportURLData", "/out"}}, {});
    EXPECT_TRUE(none.options.isEmpty());
    EXPECT_TRUE(none.output.isEmpty());
}

// Tells two refusals apart: no folder parameter at all, and folder data that cannot be read as a
// folder. In both the input list is answered unchanged and no export event is sent, but the log
// lines differ.
TEST(DKABatchExportTest, WithoutAFolderNothingIsExported) {
    QStringList workflowLog;
    // The handler captures the local list by reference, so the former handler has to be back in
    // place before the test returns. It joins level and message, hence the "3 " in the expected
    // line.
    auto previous = DKBundleAction::setWorkflowLog(
        [&](int level, const QString &message) { workflowLog << QString::number(level) + ' ' + message; });
    const ExportRun missing = runExport({{"formatType", "PNG"}}, {"/in/a.tif"});
    EXPECT_TRUE(missing.options.isEmpty());
    EXPECT_EQ(missing.output, QStringList{"/in/a.tif"});
    EXPECT_EQ(missing.beeps, 1);
    EXPECT_EQ(workflowLog, QStringList{"3 No exportURLData given"});
    EXPECT_TRUE(missing.logLines.contains("No exportURLData given"));

    // Data that names no folder: stopped before the first file.
    const ExportRun unreadable =
        runExport({{"exportURLData", QByteArray("relative/folder")}}, {"/in/a.tif", "/in/b.tif"});
    EXPECT_TRUE(unreadable.options.isEmpty());
    EXPECT_EQ(unreadable.output, (QStringList{"/in/a.tif", "/in/b.tif"}));
    EXPECT_TRUE(unreadable.logLines.contains("I don't have bookmark data for export location"));
    DKBundleAction::setWorkflowLog(previous);
}

TEST(DKABatchExportTest, AnOldArchivedURLIsTheFolder) {
    // Builds an archive with a single URL object; without a base the URL stands alone.
    const auto archivedURL = [](const QByteArray &relative, const QByteArray &base = {}) {
        StreamBuilder b;
        return b.text("@").url(relative, base).data();
    };
    // A well-formed archive of another class whose string would itself name a folder, so a refusal
    // shows that the class decides and not the text inside.
    StreamBuilder unknownClass;
    unknownClass.text("@").object("NSFileWrapper").text("@").string("file:///out").end();
    const struct {
        const char *name;
        QByteArray data;
        QByteArray bookmark; // empty: nothing is exported
    } cases[] = {
        {"absolute", archivedURL("file:///out/pictures/"), "/out/pictures/"},
        {"relative to a base", archivedURL("pictures/", "file:///out/"), "/out/pictures/"},
        {"up from the base", archivedURL("../exports", "file:///out/work/"), "/out/exports"},
        {"not a local file", archivedURL("https://example.org/out/"), {}},
        {"relative without a base", archivedURL("pictures/"), {}},
        {"an unknown class", unknownClass.data(), {}},
        {"truncated", archivedURL("file:///out/").chopped(4), {}},
    };
    for (const auto &c : cases) {
        const ExportRun run = runExport({{"exportURLData", c.data}}, {"/in/a.tif"});
        // An empty bookmark marks the cases that must be refused, which also have to leave the log
        // line. The others must send the exact path, with its trailing slash where the URL has
        // one.
        if (c.bookmark.isEmpty()) {
            EXPECT_TRUE(run.options.isEmpty()) << c.name;
            EXPECT_TRUE(run.logLines.contains("I don't have bookmark data for export location")) << c.name;
        } else {
            ASSERT_EQ(run.options.size(), 1) << c.name;
            EXPECT_EQ(run.options[0].value("bookmarkData").toByteArray(), c.bookmark) << c.name;
            EXPECT_EQ(run.options[0].value("fileName"), "a.png") << c.name;
        }
    }
}

TEST(DKABatchExportTest, AnOlderWorkflowsDestinationPathWithATildeIsTheFolder) {
    // The folder is really made under the home folder, so it exists when the action runs.
    QDir().mkpath(QDir::home().filePath("Exports"));
    // There is no exportURLData here, so the folder comes from destinationPath. The "~" must be
    // expanded before sending: the event carries the full home path as UTF-8 bytes.
    const ExportRun run =
        runExport({}, {"/in/a.tif"}, definition({{"destinationPath", "~/Exports"}, {"formatType", "JPEG"}}));
    ASSERT_EQ(run.options.size(), 1);
    EXPECT_EQ(run.options[0].value("bookmarkData").toByteArray(), QDir::home().filePath("Exports").toUtf8());
    EXPECT_EQ(run.options[0].value("fileName"), "a.jpeg");
}

// Controls follow the parameters only after parametersUpdated, so each change to the map is
// followed by that call. Quality belongs to the three JPEG formats; "TIFF (CMYK)" shows that the
// color variant does not decide it. The text field is off for tag 0 and on for tag 2.
TEST(DKABatchExportTest, TheViewEnablesQualityForJPEGAndTheTextForRenaming) {
    DKABatchExport action(definition({{"destinationPath", "/tmp"}}));
    std::unique_ptr<QWidget> view(action.loadView());
    EXPECT_EQ(action.pathControl->text(), "/tmp");
    for (const auto &[format, enabled] : {std::pair{"JPEG", true},
                                          {"JPEG 2000", true},
                                          {"JPEG (CMYK)", true},
                                          {"PNG", false},
                                          {"TIFF (CMYK)", false}}) {
        action.mutableParameters().insert("formatType", format);
        action.parametersUpdated();
        EXPECT_EQ(action.compressionQualitySlider->isEnabled(), enabled) << format;
    }
    action.mutableParameters().insert("renameTag", 0);
    action.parametersUpdated();
    EXPECT_FALSE(action.prefixPostfixTextField->isEnabled());
    action.mutableParameters().insert("renameTag", 2);
    action.parametersUpdated();
    EXPECT_TRUE(action.prefixPostfixTextField->isEnabled());

    action.pathControl->setText("/srv/out");
    // This call carries the typed path into the parameters, from where exportFolderBookmarkData
    // answers it as bytes.
    action.exportURLChangedAction();
    EXPECT_EQ(action.exportFolderBookmarkData(), QByteArray("/srv/out"));
}

// Unlike the actions that send events for each file, this one sends a single event for the whole
// list: the program is the direct object and the paths travel in "Auin". The five inputs would
// show up as five events if the script looped.
TEST(DKAScriptRunTest, HandsTheProgramAndTheWholeListToTheEditorOnce) {
    FakeEditor editor;
    const QStringList input{"/a.png", "/b.png", "/c.png", "/d.png", "/e.png"};
    DKAScriptRun action(definition({{"source", "function main(input) { return input.length; }"}}));
    DKActionError error;
    EXPECT_EQ(action.runWithInput(input, &error), input);
    EXPECT_FALSE(error.isSet());
    ASSERT_EQ(editor.codes(), QStringList{"sfridojs"});
    EXPECT_EQ(editor.sent[0].event.directObject(), "function main(input) { return input.length; }");
    EXPECT_EQ(editor.sent[0].parameter("Auin").toStringList(), input);

    // Without a program nothing is sent.
    editor.sent.clear();
    // No view has been loaded, so the sample program has not been put into the parameters and
    // there is nothing to run.
    DKAScriptRun empty;
    EXPECT_EQ(empty.runWithInput(input, &error), input);
    EXPECT_TRUE(editor.sent.isEmpty());
}

// Loading the view, not constructing the action, stores the sample as the program when none is
// set; a program that is already there is kept. Later edits in the text view reach the parameters
// with no further call.
TEST(DKAScriptRunTest, ANewActionShowsTheSampleAndALoadedOneItsProgram) {
    DKAScriptRun fresh;
    std::unique_ptr<QWidget> view(fresh.loadView());
    EXPECT_EQ(fresh.sourceTextView->toPlainText(), DKAScriptRun::SampleProgram);
    EXPECT_EQ(fresh.parameters().value("source"), DKAScriptRun::SampleProgram);
    EXPECT_EQ(fresh.sourceTextView->font().pointSize(), 13);

    DKAScriptRun loaded(definition({{"source", "print(1)"}}));
    std::unique_ptr<QWidget> loadedView(loaded.loadView());
    EXPECT_EQ(loaded.sourceTextView->toPlainText(), "print(1)");
    loaded.sourceTextView->setPlainText("print(2)");
    EXPECT_EQ(loaded.parameters().value("source"), "print(2)");
}

// The scale is cut to a whole number, not rounded: 12.7 is sent as 12, where rounding would give
// 13. Each file is opened, scaled and saved before the next one is opened.
TEST(DKAImageScalerTest, SendsTheWholeScaleAndRefusesNoScale) {
    FakeEditor editor;
    DKAImageScaler action(definition({{"scale", 12.7}, {"scaleTag", 1}}));
    DKActionError error;
    EXPECT_EQ(action.runWithInput({"/a.png", "/b.png"}, &error), (QStringList{"/a.png", "/b.png"}));
    EXPECT_FALSE(error.isSet());
    const auto scales = editor.sentWithCode("OrvdAScl");
    ASSERT_EQ(scales.size(), 2);
    EXPECT_EQ(scales[0].parameter("Opts").toMap(), (QVariantMap{{"scaleTag", 1}, {"scaleAmount", 12.0}}));
    EXPECT_EQ(editor.codes(),
              (QStringList{"aevtodoc", "OrvdAScl", "coresave", "aevtodoc", "OrvdAScl", "coresave"}));

    // Zero, a negative scale and a missing one are refused before the first open.
    for (const QVariantMap &parameters :
         {QVariantMap{{"scale", 0}}, QVariantMap{{"scale", -3}}, QVariantMap{}}) {
        // This fake takes over from the outer one and hands back to it at the end of each pass.
        FakeEditor refusing;
        LogLines log;
        DKAImageScaler refused(definition(parameters));
        DKActionError refusal;
        EXPECT_EQ(refused.runWithInput({"/a.png"}, &refusal), QStringList{"/a.png"});
        EXPECT_TRUE(refusing.sent.isEmpty());
        EXPECT_EQ(refusing.beeps, 1);
        // The error text says "argument" and the log line says "amount", so the two are checked
        // separately.
        EXPECT_TRUE(refusal.scriptErrorMessage.startsWith("Invalid scale argument: "))
            << refusal.scriptErrorMessage.toStdString();
        EXPECT_TRUE(log.lines.value(0).startsWith("Invalid scale amount: "));
    }
}

// A single input that is a folder stands for its entries: hidden files count, and they come sorted
// by name, not in the order in which they were made. The action still answers the folder itself.
// The quotes in the watermark's name check that a path survives being put into a script.
TEST(DKAWatermarkImagesTest, HandsTheFileOverAndWatermarksAFoldersEntries) {
    QTemporaryDir dir;
    for (const char *name : {"one.png", "two.png", ".hidden.png"})
        QFile(dir.filePath(name)).open(QIODevice::WriteOnly);
    FakeEditor editor;
    DKAWatermarkImages action(definition({{"watermarkFile", "/marks/logo \"k\".png"}}));
    DKActionError error;
    EXPECT_EQ(action.runWithInput({dir.path()}, &error), QStringList{dir.path()});
    ASSERT_FALSE(editor.sent.isEmpty());
    // The watermark file has to be handed over first, before any event that uses it.
    EXPECT_EQ(editor.sent[0].code(), "OrvaSand");
    EXPECT_EQ(ae::filePathFromValue(editor.sent[0].event.directObject()), "/marks/logo \"k\".png");
    const auto marks = editor.sentWithCode("OrvdAWtr");
    ASSERT_EQ(marks.size(), 3);
    // Without a view and without parameters for them, the anchor falls back to "Middle Center" and
    // no opacity is sent.
    EXPECT_EQ(marks[0].parameter("Opts").toMap(),
              (QVariantMap{{"watermarkFile", "/marks/logo \"k\".png"}, {"anchor", "Middle Center"}}));
    QStringList opened;
    for (const auto &open : editor.sentWithCode("aevtodoc"))
        opened << open.event.directObject().toStringList();
    EXPECT_EQ(opened,
              (QStringList{dir.filePath(".hidden.png"), dir.filePath("one.png"), dir.filePath("two.png")}));

    // Two inputs, one of them the folder: handled as given.
    editor.sent.clear();
    // Only a lone folder is expanded. With two inputs the folder counts as one item, which gives
    // two watermark events and not four.
    action.runWithInput({dir.path(), "/x.png"}, &error);
    EXPECT_EQ(editor.sentWithCode("OrvdAWtr").size(), 2);
}

// An anchor name outside the menu's nine is passed on unchanged. Once the view is loaded, its
// controls supply the values, so opacity appears in the options, 1.0 by default.
TEST(DKAWatermarkImagesTest, OpacityAndAnchorComeFromTheParametersOrTheView) {
    FakeEditor editor;
    DKAWatermarkImages action(definition({{"watermarkFile", "/m.png"}, {"anchor", "Nowhere"}}));
    DKActionError error;
    action.runWithInput({"/a.png"}, &error);
    EXPECT_EQ(editor.sentWithCode("OrvdAWtr").value(0).parameter("Opts").toMap(),
              (QVariantMap{{"watermarkFile", "/m.png"}, {"anchor", "Nowhere"}}));

    editor.sent.clear();
    DKAWatermarkImages viewed(definition({{"watermarkFile", "/m.png"}}));
    std::unique_ptr<QWidget> view(viewed.loadView());
    EXPECT_EQ(viewed.anchorButton->count(), 9);
    EXPECT_EQ(viewed.anchorButton->currentText(), "Middle Center");
    viewed.runWithInput({"/a.png"}, &error);
    const QVariantMap options = editor.sentWithCode("OrvdAWtr").value(0).parameter("Opts").toMap();
    EXPECT_EQ(options.value("opacity").toDouble(), 1.0);
    EXPECT_EQ(options.value("anchor"), "Middle Center");

    // No watermark file: handed over all the same, and nothing else.
    editor.sent.clear();
    DKAWatermarkImages none;
    EXPECT_EQ(none.runWithInput({"/a.png"}, &error), QStringList{"/a.png"});
    EXPECT_EQ(editor.codes(), QStringList{"OrvaSand"});
}

// Three edits that differ in one command and its arguments. The trim is made to fail: the input is
// still answered, the failure is logged exactly once, and the arguments can still be read because
// the fake records an event before refusing it.
TEST(DKAEditAndSaveTest, TrimPresetAndCropSendTheirArgumentsAndSave) {
    FakeEditor editor;
    LogLines log;
    editor.failing << "OrvdATrm";
    DKAImageTrimmer trim(definition({{"trimOptIndex", 1}, {"tolerance", 12}}));
    DKActionError error;
    EXPECT_EQ(trim.runWithInput({"/a.png"}, &error), QStringList{"/a.png"});
    EXPECT_EQ(editor.sentWithCode("OrvdATrm").value(0).parameter("Opts").toMap(),
              (QVariantMap{{"trimOptIndex", 1}, {"tolerance", 12}}));
    EXPECT_TRUE(log.lines.filter("Trim Orvia Automator error: ").size() == 1);
    editor.failing.clear();

    editor.sent.clear();
    DKAPresetApply preset(definition({{"presetName", "Warm"}}));
    preset.runWithInput({"/a.png"}, &error);
    EXPECT_EQ(editor.codes(), (QStringList{"aevtodoc", "OrvdCPre", "coresave"}));
    EXPECT_EQ(editor.sent[0].event.directObject().toStringList(), QStringList{"/a.png"});
    EXPECT_EQ(editor.sent[1].parameter("PNam"), "Warm");
    editor.sent.clear();
    // Without a preset name the file is not even opened.
    DKAPresetApply unnamed;
    unnamed.runWithInput({"/a.png"}, &error);
    EXPECT_TRUE(editor.sent.isEmpty());

    DKAImageCropper crop(definition({{"x", 5}, {"y", -2}, {"width", 30}, {"height", 40}}));
    crop.runWithInput({"/a.png"}, &error);
    // The order is x, y, width, height; a negative y is sent as it is.
    EXPECT_EQ(editor.sentWithCode("OrvdCrop").value(0).parameter("Rect"), (QVariantList{5, -2, 30, 40}));
    // With its view loaded the fields' numbers count; width and height refuse 0, x and y take
    // negative numbers.
    editor.sent.clear();
    // The fields start from the parameters: 5, -2, 30, 40. Then x is set to -7, and width 0 is
    // raised to the field's minimum of 1. The height of 99 goes into the map only, so the field's
    // 40 wins and the rectangle is -7, -2, 1, 40.
    std::unique_ptr<QWidget> view(crop.loadView());
    crop.xField->setValue(-7);
    crop.widthField->setValue(0);
    crop.mutableParameters().insert("height", 99);
    crop.runWithInput({"/a.png"}, &error);
    EXPECT_EQ(editor.sentWithCode("OrvdCrop").value(0).parameter("Rect"), (QVariantList{-7, -2, 1, 40}));
}

// Opening sends one event a path. The quotes and the backslash in the inputs must come back
// unchanged, although each path passes through a string literal in a script.
TEST(DKAOpenAndCloseTest, OpenAndCloseEachPathAndStartTheEditorWhenNeeded) {
    FakeEditor editor;
    DKAOpenImage open;
    DKActionError error;
    const QStringList input{"/a.png", "/b \"q\".png", "/c\\d.png"};
    EXPECT_EQ(open.runWithInput(input, &error), input);
    EXPECT_EQ(editor.codes(), (QStringList{"aevtodoc", "aevtodoc", "aevtodoc"}));
    EXPECT_EQ(editor.sent[1].event.directObject().toStringList(), QStringList{"/b \"q\".png"});
    EXPECT_EQ(editor.sent[2].event.directObject().toStringList(), QStringList{"/c\\d.png"});
    EXPECT_EQ(editor.launches, 0);
    EXPECT_EQ(editor.beeps, 0);

    editor.sent.clear();
    DKAImageCloser close;
    EXPECT_EQ(close.runWithInput({"/a.png", "/b.png"}, &error), (QStringList{"/a.png", "/b.png"}));
    EXPECT_EQ(editor.codes(), (QStringList{"sfridojs", "sfridojs"}));
    // Closing runs a line of JavaScript in the editor, with the path as a JavaScript string in
    // which "/" is written "\/".
    EXPECT_EQ(editor.sent[1].event.directObject(), "orvia.closeDocumentPathIfOpen_(\"\\/b.png\");");
    // An empty list closes nothing.
    editor.sent.clear();
    EXPECT_TRUE(close.runWithInput({}, &error).isEmpty());
    EXPECT_TRUE(editor.sent.isEmpty());
}

// Goes through the finder's outcomes: a copy already running, a copy that answers late, one that
// never answers, and no program to start. No real time passes, since the fake only adds up the
// pauses.
TEST(DKGrabberTest, StartsTheEditorInTheBackgroundAndWaitsForItsConnection) {
    FakeEditor editor;
    EXPECT_EQ(DKGrabber::app(), ae::OrviaServiceName);
    EXPECT_EQ(editor.launches, 0);
    EXPECT_EQ(editor.slept, 0);

    // Not running: started once, then found when it answers.
    editor.running = false;
    int asked = 0;
    // The environment can be read only by replacing it. The empty one stands for a moment, until
    // the counting copy goes in; `environment` keeps the fake's own for later.
    DKGrabber::Environment environment = DKGrabber::setEnvironment({});
    DKGrabber::Environment counting = environment;
    // True from the fourth question on. The first one finds no running copy and leads to the
    // start; the second and third are failed tries with a pause of 1000 ms each; the fourth
    // succeeds, which gives the 2000 below.
    counting.isRunning = [&](const QString &) { return ++asked > 3; };
    DKGrabber::setEnvironment(counting);
    EXPECT_EQ(DKGrabber::app(), ae::OrviaServiceName);
    EXPECT_EQ(editor.launches, 1);
    EXPECT_EQ(editor.slept, 2000);

    // Never answering: ten tries a second apart, one beep, none.
    DKGrabber::setEnvironment(environment);
    editor.slept = 0;
    LogLines log;
    EXPECT_EQ(DKGrabber::app(), std::nullopt);
    // Ten tries of 1000 ms: the tenth failed try is followed by a pause too.
    EXPECT_EQ(editor.slept, 10000);
    EXPECT_EQ(editor.beeps, 1);
    EXPECT_EQ(log.lines, QStringList{"Could not find a Vokett connection to com.kestrelloom.Orvia"});

    // No program at all.
    DKGrabber::Environment missing = environment;
    // With an empty program path the finder gives up with a log line of its own.
    missing.programPath = [] { return QString(); };
    DKGrabber::setEnvironment(missing);
    log.lines.clear();
    EXPECT_EQ(DKGrabber::app(), std::nullopt);
    EXPECT_EQ(log.lines, QStringList{"Could not find Orvia"});
    DKGrabber::setEnvironment(environment);
}

// The file is removed first, because lines are appended and leftovers from an earlier run would
// spoil the count.
TEST(DKGrabberTest, KLALogMakesTheFileAndAppendsOneLineACall) {
    const QString path = QDir(QDir::tempPath()).filePath("autodebug.txt");
    QFile::remove(path);
    LogLines log;
    KLALog("first %d", 1);
    KLALog("second %s", "two");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split('\n');
    // Two lines, each ended by a line break, split into three pieces, the last one empty.
    ASSERT_EQ(lines.size(), 3);
    // Only the end is compared, because the line starts with the current date. The system log gets
    // the message after "LOG: " without a date.
    EXPECT_TRUE(lines[0].endsWith(": first 1"));
    EXPECT_TRUE(lines[1].endsWith(": second two"));
    EXPECT_EQ(lines[2], "");
    EXPECT_EQ(log.lines, (QStringList{"LOG: first 1", "LOG: second two"}));
}

// Each listed name must lead to the action that reports that same name. A class name works too,
// whatever its case: "dkachangetype" finds the action of the bundle "FormatSwitch". An unknown
// name answers null, which callers have to check.
TEST(DKActionRegistryTest, NamesBundlesAndClasses) {
    EXPECT_EQ(DKActionNames().size(), 10);
    for (const QString &name : DKActionNames())
        EXPECT_EQ(DKMakeAction(name)->bundleName(), name);
    EXPECT_EQ(DKMakeAction("dkachangetype")->bundleName(), "FormatSwitch");
    EXPECT_EQ(DKMakeAction("nothing"), nullptr);
}
