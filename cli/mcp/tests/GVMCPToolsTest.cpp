// The tools' call handler: argument checks, the script each tool sends (with every value a client sends
// carried as a string literal), and how what the script printed becomes the result.
#include "GVMCPTools.h"
#include "GVMCPResources.h"
#include "GVMCPToolScripts.h"
#include "MCPTestSupport.h"

#include <QDir>
#include <QJsonArray>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Qt's JSON getters give empty defaults for missing members, so a result of the wrong shape reads
// as an empty text instead of crashing the test.
QString resultText(const QJsonObject &result) {
    return result.value("content").toArray().at(0).toObject().value("text").toString();
}
// The type is checked first because toBool() would turn a missing isError into false, which looks
// just like success.
bool resultIsError(const QJsonObject &result) {
    EXPECT_TRUE(result.value("isError").isBool());
    return result.value("isError").toBool();
}
// Arguments are written as JSON text so that a case can hold what a client could send, such as
// null, a list or a number where a string belongs.
QJsonObject arguments(const char *json) {
    return parsedObject(json);
}

} // namespace

// The order of the tools is part of what is checked, and the schema checks further down pick tools
// by position, for example 3 for export_document. A tool added or moved shifts those numbers too.
TEST(GVMCPTools, DefinitionsListTheSevenToolsWithTheirSchemas) {
    const QJsonArray tools = GVMCPToolDefinitions();
    const QStringList names = {"get_javascript_api", "run_javascript",          "open_document",
                               "export_document",    "take_layered_screenshot", "list_open_documents",
                               "get_document_info"};
    // This has to stop the test on a mismatch, since the loop reads names at every index of tools.
    ASSERT_EQ(tools.size(), names.size());
    for (int i = 0; i < tools.size(); ++i) {
        const QJsonObject tool = tools.at(i).toObject();
        EXPECT_EQ(tool.value("name").toString(), names[i]);
        // keys() comes back sorted, so the expected list is alphabetical, and an extra member in a
        // tool fails as surely as a missing one.
        EXPECT_EQ(tool.keys(), (QStringList{"description", "inputSchema", "name"}));
        EXPECT_EQ(tool.value("inputSchema").toObject().value("type").toString(), "object");
        EXPECT_TRUE(tool.value("inputSchema").toObject().value("properties").isObject());
    }
    const auto schema = [&](int i) { return tools.at(i).toObject().value("inputSchema").toObject(); };
    EXPECT_TRUE(schema(0).value("properties").toObject().isEmpty());
    // A tool with no mandatory argument leaves the member out altogether; an empty list would fail
    // here.
    EXPECT_FALSE(schema(0).contains("required"));
    EXPECT_EQ(schema(1).value("required").toArray(), QJsonArray{"javascript"});
    EXPECT_EQ(schema(2).value("required").toArray(), QJsonArray{"path"});
    EXPECT_EQ(schema(3).value("required").toArray(), QJsonArray{"output_path"});
    EXPECT_EQ(schema(6).value("required").toArray(), QJsonArray{"sessionUUID"});
    EXPECT_FALSE(schema(4).contains("required"));
    const QJsonObject exportProperties = schema(3).value("properties").toObject();
    EXPECT_EQ(exportProperties.keys(), (QStringList{"format", "input_path", "output_path", "quality"}));
    // The schema offers one word for each format. The call handler also takes the aliases jpg, jp2
    // and tif and ignores case, but those are not listed here.
    EXPECT_EQ(exportProperties.value("format").toObject().value("enum").toArray(),
              (QJsonArray{"png", "jpeg", "jpeg2000", "gif", "tiff", "heic", "orvia"}));
    EXPECT_EQ(exportProperties.value("quality").toObject().value("type").toString(), "integer");
    EXPECT_TRUE(exportProperties.value("quality")
                    .toObject()
                    .value("description")
                    .toString()
                    .contains(QStringLiteral("1\u2013100")));
    EXPECT_EQ(
        schema(4).value("properties").toObject().value("hide_shadows").toObject().value("type").toString(),
        "boolean");
    EXPECT_TRUE(tools.at(3).toObject().value("description").toString().contains("`input_path`"));
}

TEST(GVMCPTools, MissingOrWrongTypedArgumentsAreErrorResultsAndReachNoScript) {
    // For paths and session ids, an argument that is absent, of the wrong type or empty gives the
    // same message. An empty format is different: it counts as given and is refused, and the
    // message repeats the word just as the client wrote it. Tool names must match in case, unlike
    // format words.
    const struct {
        const char *tool;
        const char *arguments;
        const char *message;
    } cases[] = {
        {"run_javascript", "{}", "Missing required argument: javascript"},
        {"run_javascript", R"({"javascript": 5})", "Missing required argument: javascript"},
        {"open_document", R"({"path": ""})", "Missing required argument: path"},
        {"open_document", R"({"path": ["a"]})", "Missing required argument: path"},
        {"export_document", R"({"format": "png"})", "Missing required argument: output_path"},
        {"export_document", R"({"output_path": null})", "Missing required argument: output_path"},
        {"export_document", R"({"output_path": "/o.bmp", "format": "bmp"})", "Unsupported format: bmp"},
        {"export_document", R"({"output_path": "/o", "format": ""})", "Unsupported format: "},
        {"export_document", R"({"output_path": "/o", "format": "BMP"})", "Unsupported format: BMP"},
        {"get_document_info", R"({"sessionUUID": ""})", "Missing required argument: sessionUUID"},
        {"get_document_info", R"({"sessionUUID": true})", "Missing required argument: sessionUUID"},
        {"Run_JavaScript", R"({"javascript": "1"})", "Unknown tool: Run_JavaScript"},
        {"", "{}", "Unknown tool: "},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.tool) + " " + c.arguments);
        // A new fake for each case keeps the recorded scripts apart. The runner holds a pointer to
        // the fake, so the fake must live until the call is over.
        FakeRunner fake;
        const QJsonObject result = GVCallMCPTool(c.tool, arguments(c.arguments), fake.runner());
        EXPECT_EQ(resultText(result).toStdString(), c.message);
        EXPECT_TRUE(resultIsError(result));
        EXPECT_TRUE(fake.scripts.isEmpty());
    }
}

TEST(GVMCPTools, RunJavaScriptSendsTheTextAndAnswersTheOutputExactly) {
    FakeRunner fake;
    fake.output = "  not json {\n";
    QJsonObject result =
        GVCallMCPTool("run_javascript", arguments(R"({"javascript": "print(\"é\")\n"})"), fake.runner());
    // The raw string holds JSON escapes, so the backslash-n becomes a real line feed in the
    // script. It must arrive there, since the text goes to the runner untrimmed and without being
    // turned into a literal.
    EXPECT_EQ(fake.scripts, QStringList{QStringLiteral("print(\"\u00e9\")\n")});
    // The leading blanks and the final line feed survive here, whereas the other script tools trim
    // what was printed.
    EXPECT_EQ(resultText(result), "  not json {\n");
    EXPECT_FALSE(resultIsError(result));

    // An empty script is sent; an empty answer stays empty, with no placeholder.
    fake.output.clear();
    result = GVCallMCPTool("run_javascript", arguments(R"({"javascript": ""})"), fake.runner());
    // The fake is reused and its list grows with each call, so last() picks the script of this
    // call.
    EXPECT_EQ(fake.scripts.last(), QString());
    EXPECT_EQ(resultText(result), QString());
    EXPECT_FALSE(resultIsError(result));
    // Even a printed error object is passed on unmarked: the output is not parsed.
    fake.output = R"({"error": 1})";
    EXPECT_FALSE(
        resultIsError(GVCallMCPTool("run_javascript", arguments(R"({"javascript": "x"})"), fake.runner())));
}

// The expected scripts come from the same builders the handler uses, so this test covers the
// choice of builder and its arguments. The exact text of the scripts is fixed by the GVToolScripts
// tests.
TEST(GVMCPTools, EachToolSendsItsScriptWithTheArgumentsAsLiterals) {
    const QString here = QDir::currentPath();
    // Optional arguments of the wrong type fall back to their default instead of failing: format 7
    // becomes PNG, and the string "true" leaves hide_shadows false. Quality goes through only as a
    // whole number in range: 80 and 80.0 both give 80, and -5 stays -5, while 80.5, the string
    // "80" and 1e20, which is beyond 64 bits, give null. An empty input_path also becomes null, so
    // the script exports the first ordered document.
    const struct {
        const char *tool;
        const char *arguments;
        QString script;
    } cases[] = {
        {"open_document", R"({"path": "/img/a\"b\n.png"})", GVOpenDocumentJS(GVJSLiteral("/img/a\"b\n.png"))},
        {"open_document", R"({"path": "sub/../x.png"})", GVOpenDocumentJS(GVJSLiteral(here + "/x.png"))},
        {"export_document", R"({"output_path": "/o/x.png"})",
         GVExportDocumentJS("null", GVJSLiteral("/o/x.png"), "\"public.png\"", "null")},
        {"export_document",
         R"({"output_path": "/o/x.jpg", "format": "JPG", "quality": 80, "input_path": "/i/a.png"})",
         GVExportDocumentJS(GVJSLiteral("/i/a.png"), GVJSLiteral("/o/x.jpg"), "\"public.jpeg\"", "80")},
        {"export_document", R"({"output_path": "/o", "format": 7, "quality": 80.5, "input_path": ""})",
         GVExportDocumentJS("null", GVJSLiteral("/o"), "\"public.png\"", "null")},
        {"export_document", R"({"output_path": "/o", "format": "orvia", "quality": "80"})",
         GVExportDocumentJS("null", GVJSLiteral("/o"), "\"com.kestrelloom.orvia.image\"", "null")},
        {"export_document", R"({"output_path": "/o", "quality": -5})",
         GVExportDocumentJS("null", GVJSLiteral("/o"), "\"public.png\"", "-5")},
        {"export_document", R"({"output_path": "/o", "quality": 80.0})",
         GVExportDocumentJS("null", GVJSLiteral("/o"), "\"public.png\"", "80")},
        {"export_document", R"({"output_path": "/o", "quality": 1e20})",
         GVExportDocumentJS("null", GVJSLiteral("/o"), "\"public.png\"", "null")},
        {"take_layered_screenshot", "{}", GVLayeredScreenshotJS(false)},
        {"take_layered_screenshot", R"({"hide_shadows": true})", GVLayeredScreenshotJS(true)},
        {"take_layered_screenshot", R"({"hide_shadows": "true"})", GVLayeredScreenshotJS(false)},
        {"list_open_documents", R"({"anything": 1})", GVListDocumentsJS()},
        {"get_document_info", R"({"sessionUUID": "x\"; orvia.quit(); \""})",
         GVDocumentInfoJS("\"x\\\"; orvia.quit(); \\\"\"")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.tool) + " " + c.arguments);
        FakeRunner fake;
        GVCallMCPTool(c.tool, arguments(c.arguments), fake.runner());
        // Stops this test if nothing was sent, because the next line reads the first entry.
        ASSERT_EQ(fake.scripts.size(), 1);
        EXPECT_EQ(fake.scripts[0].toStdString(), c.script.toStdString());
    }
}

TEST(GVMCPTools, ScriptOutputBecomesTheResult) {
    // The output is trimmed, then counts as an error only if the whole of it is one JSON object
    // with an error member. The member's value does not matter, so null still marks an error. A
    // list, two objects in a row or a log line before the object stay ordinary text. U+2028 is
    // trimmed as a blank, so blanks alone become the placeholder.
    const struct {
        const char *name;
        QString output;
        QString text;
        bool isError;
    } cases[] = {
        {"object", "{\"documents\": []}\n", "{\"documents\": []}", false},
        {"error object, padded", "  \n{\"error\": \"No document to export\"}\n ",
         "{\"error\": \"No document to export\"}", true},
        {"null error member", "{\"error\": null}", "{\"error\": null}", true},
        {"list", "[{\"error\": 1}]", "[{\"error\": 1}]", false},
        {"two objects", "{\"error\": 1}\n{\"error\": 2}\n", "{\"error\": 1}\n{\"error\": 2}", false},
        {"text around", "log\n{\"error\": 1}", "log\n{\"error\": 1}", false},
        {"refusal text", "Orvia JavaScript automation is disabled.\n",
         "Orvia JavaScript automation is disabled.", false},
        {"empty", "", "(no output)", false},
        {"blanks only", " \n\t\u2028", "(no output)", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QJsonObject direct = GVToolJSON(c.output);
        EXPECT_EQ(resultText(direct), c.text);
        EXPECT_EQ(resultIsError(direct), c.isError);
        FakeRunner fake;
        fake.output = c.output;
        const QJsonObject called = GVCallMCPTool("list_open_documents", {}, fake.runner());
        // Comparing whole objects shows that the handler adds nothing to and drops nothing from
        // what GVToolJSON makes.
        EXPECT_EQ(called, direct);
    }
}

TEST(GVMCPTools, AFailedRunIsAnErrorResultWithItsReason) {
    FakeRunner fake;
    fake.succeeds = false;
    fake.error = "Error: could not locate Orvia.app to run JavaScript.";
    // Two tools stand for the two ways of treating output, passed on raw or read by GVToolJSON. A
    // failed run must skip both and give the runner's own reason.
    for (const char *tool : {"run_javascript", "list_open_documents"}) {
        const QJsonObject result = GVCallMCPTool(tool, arguments(R"({"javascript": "1"})"), fake.runner());
        EXPECT_EQ(resultText(result), fake.error);
        EXPECT_TRUE(resultIsError(result));
    }
    // Without any runner nothing is sent and the call still answers.
    const QJsonObject result = GVCallMCPTool("list_open_documents", {}, GVScriptRunner());
    EXPECT_TRUE(resultIsError(result));
    // The wording is left open here; the client just has to get some reason.
    EXPECT_FALSE(resultText(result).isEmpty());
}

TEST(GVMCPTools, FormatWordsInAnyCaseAndTheirAliases) {
    const std::pair<const char *, const char *> cases[] = {
        {"png", "public.png"},
        {"PNG", "public.png"},
        {"jpeg", "public.jpeg"},
        {"Jpg", "public.jpeg"},
        {"jpeg2000", "public.jpeg-2000"},
        {"JP2", "public.jpeg-2000"},
        {"gif", "com.compuserve.gif"},
        {"tiff", "public.tiff"},
        {"tif", "public.tiff"},
        {"heic", "public.heic"},
        {"ORVIA", "com.kestrelloom.orvia.image"},
    };
    for (const auto &[word, type] : cases)
        EXPECT_EQ(GVUTIForFormat(word), QString(type)) << word;
    // An unknown word gives no value rather than a default type, which lets the handler answer
    // that the format is unsupported. The word is not trimmed, so "png " with its blank is
    // unknown.
    for (const char *word : {"", "bmp", "png ", "webp"})
        EXPECT_EQ(GVUTIForFormat(word), std::nullopt) << word;
}

TEST(GVMCPTools, PathsAreMadeAbsoluteAndStandardized) {
    const QString here = QDir::currentPath();
    // Paths are tidied as text, so neither the files nor the folders need to exist: /a/b/../c
    // becomes /a/c. A tilde with an unknown user name is left alone and is not placed under the
    // current folder either.
    const std::pair<QString, QString> cases[] = {
        {"/a//b/./c/", "/a/b/c"},
        {"/a/b/../c", "/a/c"},
        {"x.png", here + "/x.png"},
        {"./d/../x.png", here + "/x.png"},
        {"~", QDir::homePath()},
        {"~/p.png", QDir::homePath() + "/p.png"},
        {"~nosuchuser-here/p.png", "~nosuchuser-here/p.png"},
    };
    for (const auto &[path, absolute] : cases)
        EXPECT_EQ(GVAbsolutePath(path), absolute) << path.toStdString();
}

// Points the document lookup at a temporary folder for the length of one test. The setting belongs
// to the whole process, so TearDown must undo it; otherwise later tests would look in a folder
// that is already deleted.
class GVMCPDocuments : public ::testing::Test {
protected:
    void SetUp() override { GVSetMCPDocumentsFolder(folder.path()); }
    void TearDown() override { GVSetMCPDocumentsFolder(QString()); }
    // A failed ASSERT leaves only this helper, not the test that called it. The file closes when
    // the helper returns, so its bytes are on disk before the tool reads them.
    void write(const QString &name, const QByteArray &bytes) {
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    QTemporaryDir folder;
};

TEST_F(GVMCPDocuments, TheApiToolJoinsBothDocumentsUnderTheirHeaders) {
    write("SKILL.md", "skill \xe2\x80\x94 text\n");
    write("JavascriptAPI.md", "# Reference");
    // The tool reads files and runs no script, so it succeeds with an empty runner, and it ignores
    // arguments it does not know.
    const QJsonObject result =
        GVCallMCPTool("get_javascript_api", arguments(R"({"ignored": 1})"), GVScriptRunner());
    // SKILL.md keeps its own final line feed and two more follow it, which makes three before the
    // second header. The bytes e2 80 94 must come back as one dash, which shows the file is read
    // as UTF-8.
    EXPECT_EQ(resultText(result), QStringLiteral("===== SKILL.md =====\n\nskill \u2014 text\n\n\n"
                                                 "===== JavascriptAPI.md =====\n\n# Reference"));
    EXPECT_FALSE(resultIsError(result));
}

TEST_F(GVMCPDocuments, TheApiToolNamesTheFirstDocumentItCannotRead) {
    write("JavascriptAPI.md", "# Reference");
    QJsonObject result = GVGetJavaScriptAPI();
    EXPECT_EQ(resultText(result), "Could not read SKILL.md from the Orvia app bundle.");
    EXPECT_TRUE(resultIsError(result));
    write("SKILL.md", "ok");
    // The bytes ff and fe can never occur in UTF-8. Such a file counts as unreadable, so the
    // client gets an error instead of text with replaced characters.
    write("JavascriptAPI.md", "bad \xff\xfe utf-8");
    result = GVGetJavaScriptAPI();
    EXPECT_EQ(resultText(result), "Could not read JavascriptAPI.md from the Orvia app bundle.");
    EXPECT_TRUE(resultIsError(result));
}

TEST(GVMCPDocumentsFolder, ShippedDocumentsAreLookedForInTheResourcesSkillsFolder) {
    qputenv("ORVIA_RESOURCES", "/some/resources");
    EXPECT_EQ(GVMCPDocumentsFolder(), "/some/resources/skills/orvia-javascript-api");
    // Removed again so that the variable does not leak into later tests. From here only the end of
    // the path is fixed, because its start depends on the machine.
    qunsetenv("ORVIA_RESOURCES");
    EXPECT_TRUE(GVMCPDocumentsFolder().endsWith("/skills/orvia-javascript-api"));
}
