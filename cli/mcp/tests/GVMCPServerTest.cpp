// The protocol over a pair of devices: the handshake, the lists, resources and tool calls, and the
// answers to malformed messages, after each of which the server goes on serving.
#include "GVMCPServer.h"
#include "GVMCPResources.h"
#include "GVMCPToolScripts.h"
#include "MCPTestSupport.h"

#include <QBuffer>
#include <QJsonArray>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Serves the given input and answers the lines written, one JSON value each.
QList<QJsonDocument> serve(const QByteArray &input, const GVScriptRunner &runner = GVScriptRunner()) {
    // Both devices live in memory, so the whole conversation is laid down beforehand and
    // GVServeMCP returns once it has read to the end of the input. The default runner is an empty
    // one, for tests that run no script.
    QBuffer in, out;
    in.setData(input);
    in.open(QIODevice::ReadOnly);
    out.open(QIODevice::WriteOnly);
    GVServeMCP(&in, &out, runner);
    QList<QJsonDocument> answers;
    const QByteArray written = out.data();
    // Checks the framing: whatever was written has to end with a line feed, so no answer is left
    // unfinished.
    EXPECT_TRUE(written.isEmpty() || written.endsWith('\n'));
    // The split leaves an empty piece after the last line feed, which is skipped. An answer spread
    // over two lines would fail the parse check below, as neither half is a JSON value.
    for (const QByteArray &line : written.split('\n')) {
        if (line.isEmpty()) continue;
        QJsonParseError error;
        answers << QJsonDocument::fromJson(line, &error);
        EXPECT_EQ(error.error, QJsonParseError::NoError) << line.toStdString();
    }
    return answers;
}

// For input that must give exactly one answer. value(0) yields an empty document when there is
// none, so the test reports failed expectations instead of reading past the end of the list.
QJsonObject only(const QByteArray &input, const GVScriptRunner &runner = GVScriptRunner()) {
    const QList<QJsonDocument> answers = serve(input, runner);
    EXPECT_EQ(answers.size(), 1);
    return answers.value(0).object();
}

// Sent after a message under test: an answer with the id "after" proves that the server read on
// past it.
const QByteArray ping = R"({"jsonrpc":"2.0","id":"after","method":"ping"})"
                        "\n";

} // namespace

TEST(GVMCPServer, InitializeAnswersTheIdentityInstructionsAndCapabilities) {
    const QJsonObject answer = only(R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{)"
                                    R"("protocolVersion":"2025-03-26","capabilities":{},)"
                                    R"("clientInfo":{"name":"t","version":"0"}}})"
                                    "\n");
    EXPECT_EQ(answer.value("jsonrpc").toString(), "2.0");
    EXPECT_EQ(answer.value("id").toInt(), 1);
    const QJsonObject result = answer.value("result").toObject();
    // The revision asked for is older than the newest one but known, so it is given back
    // unchanged.
    EXPECT_EQ(result.value("protocolVersion").toString(), "2025-03-26");
    EXPECT_EQ(result.value("serverInfo").toObject(), (QJsonObject{{"name", "orvia"}, {"version", "1.0.0"}}));
    EXPECT_EQ(
        result.value("instructions").toString(),
        "Drive Orvia, the macOS image editor, by running JavaScript against a running copy of the app. Call "
        "get_javascript_api first to fetch the full scripting API reference and skill guide, then use "
        "run_javascript to perform the work.");
    EXPECT_EQ(result.value("capabilities").toObject(),
              parsedObject(
                  R"({"resources":{"subscribe":false,"listChanged":false},"tools":{"listChanged":false}})"));

    // A revision the server does not know is answered with the newest it speaks.
    const QJsonObject other =
        only(R"({"jsonrpc":"2.0","id":2,"method":"initialize","params":{"protocolVersion":"1999-01-01"}})");
    // The request above has no line feed at its end, so this also shows that a last line cut off
    // by the end of the input is still served.
    EXPECT_EQ(other.value("result").toObject().value("protocolVersion").toString(), "2025-06-18");
}

// Five lines go in and two answers come out. The blank line is passed over, the "\r" before a line
// feed does no harm, and the tools/call without an id is a notification, so even its unknown tool
// name brings no answer.
TEST(GVMCPServer, NotificationsAreNeverAnsweredAndRequestsAnsweredInOrder) {
    const QList<QJsonDocument> answers =
        serve(R"({"jsonrpc":"2.0","method":"notifications/initialized"})"
              "\n\n"
              R"({"jsonrpc":"2.0","id":"a","method":"ping"})"
              "\r\n"
              R"({"jsonrpc":"2.0","method":"tools/call","params":{"name":"x"}})"
              "\n"
              R"({"jsonrpc":"2.0","id":7,"method":"tools/list"})");
    ASSERT_EQ(answers.size(), 2);
    EXPECT_EQ(answers[0].object().value("id").toString(), "a");
    EXPECT_EQ(answers[0].object().value("result").toObject(), QJsonObject());
    EXPECT_EQ(answers[1].object().value("id").toInt(), 7);
    const QJsonArray tools = answers[1].object().value("result").toObject().value("tools").toArray();
    // The count and the two end positions pin the order of GVMCPToolDefinitions; a tool added
    // there changes the numbers here.
    ASSERT_EQ(tools.size(), 7);
    EXPECT_EQ(tools.at(0).toObject().value("name").toString(), "get_javascript_api");
    EXPECT_EQ(tools.at(6).toObject().value("name").toString(), "get_document_info");
}

TEST(GVMCPServer, BadMessagesGetTheirErrorAndTheServerGoesOn) {
    // `id` is what the answer must carry: the request's own id where one could be read, and null
    // where the line did not parse, was no object or had an id of a wrong type.
    const struct {
        const char *name;
        QByteArray line;
        int code;
        QJsonValue id;
    } cases[] = {
        {"not JSON", "{\"jsonrpc\": \"2.0\", \"id\": 1, \"method\": ", -32700, QJsonValue::Null},
        {"a number", "5", -32600, QJsonValue::Null},
        {"a text", "\"ping\"", -32600, QJsonValue::Null},
        {"two values", "1, 2", -32700, QJsonValue::Null},
        {"a message over two lines", "{\"jsonrpc\": \"2.0\",", -32700, QJsonValue::Null},
        {"not an object", "[1]", -32600, QJsonValue::Null},
        {"empty batch", "[]", -32600, QJsonValue::Null},
        {"no method", R"({"jsonrpc":"2.0","id":3})", -32600, 3},
        {"method not a text", R"({"jsonrpc":"2.0","id":3,"method":4})", -32600, 3},
        {"id an object", R"({"jsonrpc":"2.0","id":{},"method":"ping"})", -32600, QJsonValue::Null},
        {"wrong version", R"({"jsonrpc":"1.0","id":3,"method":"ping"})", -32600, 3},
        {"unknown method", R"({"jsonrpc":"2.0","id":"u","method":"prompts/list"})", -32601, "u"},
        {"params a list", R"({"jsonrpc":"2.0","id":3,"method":"tools/call","params":[1]})", -32602, 3},
        {"tool call without name", R"({"jsonrpc":"2.0","id":3,"method":"tools/call","params":{}})", -32602,
         3},
        {"tool name a number", R"({"jsonrpc":"2.0","id":3,"method":"tools/call","params":{"name":1}})",
         -32602, 3},
        {"arguments a text",
         R"({"jsonrpc":"2.0","id":3,"method":"tools/call","params":{"name":"run_javascript","arguments":"x"}})",
         -32602, 3},
        {"read without uri", R"({"jsonrpc":"2.0","id":3,"method":"resources/read","params":{}})", -32602, 3},
    };
    // Each case gets a server run and a runner of its own, so nothing carries over from the case
    // before.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FakeRunner fake;
        // The broken line and the ping must give two answers. For the message over two lines just
        // its first line is sent, which has to fail alone instead of waiting for more.
        const QList<QJsonDocument> answers = serve(c.line + "\n" + ping, fake.runner());
        ASSERT_EQ(answers.size(), 2);
        // A batch may be answered with a list, so [1] can come back as a list holding one error.
        // Its first entry is then checked like a plain answer.
        const QJsonObject answer =
            answers[0].isArray() ? answers[0].array().at(0).toObject() : answers[0].object();
        EXPECT_EQ(answer.value("error").toObject().value("code").toInt(), c.code);
        EXPECT_FALSE(answer.value("error").toObject().value("message").toString().isEmpty());
        EXPECT_EQ(answer.value("id"), c.id);
        EXPECT_FALSE(answer.contains("result"));
        EXPECT_EQ(answers[1].object().value("id").toString(), "after");
        // A refused message must not have reached the editor, which matters for the tools/call
        // cases.
        EXPECT_TRUE(fake.scripts.isEmpty());
    }
}

// Four entries give three answers: the ping its result, the notification nothing, the bare 7 an
// invalid request (-32600) and the unknown method -32601. One bad entry does not spoil the others.
TEST(GVMCPServer, ABatchIsAnsweredAsOneListWithoutItsNotifications) {
    const QList<QJsonDocument> answers = serve(
        R"([{"jsonrpc":"2.0","id":1,"method":"ping"},{"jsonrpc":"2.0","method":"notifications/initialized"},)"
        R"(7,{"jsonrpc":"2.0","id":2,"method":"nope"}])");
    ASSERT_EQ(answers.size(), 1);
    const QJsonArray list = answers[0].array();
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(list.at(0).toObject().value("id").toInt(), 1);
    EXPECT_EQ(list.at(1).toObject().value("error").toObject().value("code").toInt(), -32600);
    EXPECT_EQ(list.at(2).toObject().value("error").toObject().value("code").toInt(), -32601);
}

// A message with a "result" and no method is a response, not a broken request. It differs from the
// "no method" case above, which has just an id and is answered with -32600.
TEST(GVMCPServer, AClientsResponseIsNotAnswered) {
    const QList<QJsonDocument> answers = serve(R"({"jsonrpc":"2.0","id":9,"result":{}})"
                                               "\n" +
                                               ping);
    ASSERT_EQ(answers.size(), 1);
    EXPECT_EQ(answers[0].object().value("id").toString(), "after");
}

TEST(GVMCPServer, ToolCallsRunTheirScriptsInOrderAndAnswerToolResults) {
    FakeRunner fake;
    // The fake gives this same output to each script it is handed. The line feed at its end is
    // there to be trimmed by GVToolJSON.
    fake.output = "{\"error\": \"No open document found for sessionUUID: x\"}\n";
    const QList<QJsonDocument> answers = serve(
        R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"get_document_info","arguments":{"sessionUUID":"x"}}})"
        "\n"
        R"({"jsonrpc":"2.0","id":2,"method":"tools/call","params":{"name":"list_open_documents","_meta":{"progressToken":1}}})"
        "\n"
        R"({"jsonrpc":"2.0","id":3,"method":"tools/call","params":{"name":"open_document","arguments":null}})"
        "\n"
        R"({"jsonrpc":"2.0","id":4,"method":"tools/call","params":{"name":"no_such_tool","arguments":{}}})",
        fake.runner());
    ASSERT_EQ(answers.size(), 4);
    // Two scripts for four calls: open_document stops at its missing path and the unknown tool has
    // no script. The second call has no "arguments" member at all and still runs, and the
    // identifier x arrives as the literal "x" with its quotes.
    EXPECT_EQ(fake.scripts, (QStringList{GVDocumentInfoJS("\"x\""), GVListDocumentsJS()}));
    const auto result = [&](int i) { return answers[i].object().value("result").toObject(); };
    const auto text = [&](int i) {
        return result(i).value("content").toArray().at(0).toObject().value("text").toString();
    };
    EXPECT_EQ(result(0).value("content").toArray().at(0).toObject().value("type").toString(), "text");
    EXPECT_EQ(text(0), "{\"error\": \"No open document found for sessionUUID: x\"}");
    EXPECT_TRUE(result(0).value("isError").toBool());
    // Null arguments are taken as none given, so the call reaches the tool and is answered with a
    // result marked as an error. A text in their place is refused by the protocol with -32602, as
    // the table of bad messages shows.
    EXPECT_EQ(text(2), "Missing required argument: path");
    EXPECT_TRUE(result(2).value("isError").toBool());
    EXPECT_EQ(text(3), "Unknown tool: no_such_tool");
    EXPECT_TRUE(result(3).value("isError").toBool());
    // Matching ids in order show that failed calls neither drop nor reorder answers.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(answers[i].object().value("id").toInt(), i + 1);
}

TEST(GVMCPServer, AnswersStayOneLineWhateverTheTextHolds) {
    FakeRunner fake;
    // Holds what could break a line or its quoting: line feeds, the line separator U+2028,
    // quotation marks and a letter outside ASCII.
    fake.output = "line one\nline two \u2028 \"quoted\" \u00e9\n";
    const QList<QJsonDocument> answers = serve(
        R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"run_javascript","arguments":{"javascript":"x"}}})"
        "\n" +
            ping,
        fake.runner());
    // serve() cuts the output at line feeds, so a raw one inside the first answer would give more
    // than two pieces. The text is compared whole, with its last line feed, because run_javascript
    // does not trim.
    ASSERT_EQ(answers.size(), 2);
    EXPECT_EQ(answers[0]
                  .object()
                  .value("result")
                  .toObject()
                  .value("content")
                  .toArray()
                  .at(0)
                  .toObject()
                  .value("text")
                  .toString(),
              fake.output);
}

// Points the server at a new temporary folder for each test, empty until the test writes to it.
// The setting is global and would outlast the test, so TearDown replaces it while the folder still
// exists; the folder is removed later, when the fixture is destroyed.
class GVMCPServerResources : public ::testing::Test {
protected:
    void SetUp() override { GVSetMCPDocumentsFolder(folder.path()); }
    void TearDown() override { GVSetMCPDocumentsFolder(QString()); }
    QTemporaryDir folder;
};

// Nothing is written to the folder here, so the list cannot depend on the files being there.
TEST_F(GVMCPServerResources, ListNamesBothDocumentsWhetherOrNotTheyExist) {
    const QJsonObject answer =
        only(R"({"jsonrpc":"2.0","id":1,"method":"resources/list","params":{"cursor":"c"}})");
    const QJsonObject result = answer.value("result").toObject();
    // "resources" is the sole key: the cursor sent by the client is accepted, and no further page
    // is announced.
    EXPECT_EQ(result.keys(), QStringList{"resources"});
    const QJsonArray resources = result.value("resources").toArray();
    ASSERT_EQ(resources.size(), 2);
    EXPECT_EQ(
        resources.at(0).toObject(),
        (QJsonObject{{"uri", "orvia://javascript-api/skill"},
                     {"name", "orvia-javascript-api-skill"},
                     {"title", QStringLiteral("Orvia JavaScript API \u2014 Skill Guide")},
                     {"description", "Orientation for driving Orvia from JavaScript: when to use it, how to "
                                     "invoke it, and the JS-to-Objective-C bridging conventions."},
                     {"mimeType", "text/markdown"}}));
    EXPECT_EQ(resources.at(1).toObject().value("uri").toString(), "orvia://javascript-api/reference");
    EXPECT_EQ(resources.at(1).toObject().value("title").toString(),
              QStringLiteral("Orvia JavaScript API \u2014 Full Reference"));
}

TEST_F(GVMCPServerResources, ReadServesTheFileAsItIsNow) {
    const auto writeSkill = [&](const QByteArray &bytes) {
        QFile file(folder.filePath("SKILL.md"));
        // A failed ASSERT in a lambda leaves just the lambda, not the test. The file is closed
        // when it goes out of scope, so the bytes are on disk before the next read.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    };
    const QByteArray read =
        R"({"jsonrpc":"2.0","id":1,"method":"resources/read","params":{"uri":"orvia://javascript-api/skill"}})"
        "\n";
    // The bytes c3 a9 are é in UTF-8 and must come back as that one letter.
    writeSkill("# Skill \xc3\xa9\n");
    QJsonObject answer = only(read);
    EXPECT_EQ(
        answer.value("result").toObject(),
        (QJsonObject{{"contents", QJsonArray{QJsonObject{{"uri", "orvia://javascript-api/skill"},
                                                         {"mimeType", "text/markdown"},
                                                         {"text", QStringLiteral("# Skill \u00e9\n")}}}}}));
    // Same request, new content: a text remembered from the first read would show up here as the
    // old one.
    writeSkill("replaced");
    answer = only(read);
    EXPECT_EQ(answer.value("result")
                  .toObject()
                  .value("contents")
                  .toArray()
                  .at(0)
                  .toObject()
                  .value("text")
                  .toString(),
              "replaced");
}

// Two kinds of failure. A URI has to match exactly, so a slash at the end or a scheme in capitals
// makes it unknown (-32602); a known URI whose file is absent from the empty folder is an internal
// error (-32603).
TEST_F(GVMCPServerResources, ReadErrors) {
    const struct {
        const char *uri;
        int code;
        const char *detail;
    } cases[] = {
        {"orvia://javascript-api/skill/", -32602, "Unknown resource URI: orvia://javascript-api/skill/"},
        {"ORVIA://javascript-api/skill", -32602, "Unknown resource URI: ORVIA://javascript-api/skill"},
        {"orvia://javascript-api/skill", -32603, "Could not read SKILL.md from the Orvia app bundle."},
        {"orvia://javascript-api/reference", -32603,
         "Could not read JavascriptAPI.md from the Orvia app bundle."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.uri);
        const QByteArray request = R"({"jsonrpc":"2.0","id":5,"method":"resources/read","params":{"uri":")" +
                                   QByteArray(c.uri) + "\"}}\n";
        const QList<QJsonDocument> answers = serve(request + ping);
        ASSERT_EQ(answers.size(), 2);
        const QJsonObject error = answers[0].object().value("error").toObject();
        EXPECT_EQ(error.value("code").toInt(), c.code);
        // The message is the general name, a colon and the detail, as in "Invalid params: Unknown
        // resource URI: …", while `data` carries the detail alone.
        const QString name = c.code == -32602 ? "Invalid params" : "Internal error";
        EXPECT_EQ(error.value("message").toString(), name + ": " + c.detail);
        EXPECT_EQ(error.value("data").toObject(), (QJsonObject{{"detail", c.detail}}));
    }
}

// The ping comes first so that its answer is the one that fails. The tool call behind it must then
// not run, since a script could change documents with nobody left to hear the result.
TEST(GVMCPServer, StopsWhenAnAnswerCannotBeWritten) {
    FakeRunner fake;
    QBuffer in, out;
    in.setData(R"({"jsonrpc":"2.0","id":1,"method":"ping"})"
               "\n"
               R"({"jsonrpc":"2.0","id":2,"method":"tools/call","params":{"name":"list_open_documents"}})"
               "\n");
    in.open(QIODevice::ReadOnly);
    out.open(QIODevice::ReadOnly); // writes fail
    GVServeMCP(&in, &out, fake.runner());
    EXPECT_TRUE(fake.scripts.isEmpty());
}

// The documents shipped in the resources folder: both read through the server as they are on disk,
// as the build tree and an installed copy find them.
TEST(GVMCPServerShippedDocuments, BothDocumentsAreShippedAndServed) {
    GVSetMCPDocumentsFolder(QString());
    // The variable is read before it is cleared so that it can be put back at the end. With it
    // unset and no folder given, the server has to find the documents by itself.
    const QByteArray saved = qgetenv("ORVIA_RESOURCES");
    qunsetenv("ORVIA_RESOURCES");
    for (const GVAPIDoc &doc : GVAPIDocs()) {
        const QJsonObject answer =
            only(QByteArray(R"({"jsonrpc":"2.0","id":1,"method":"resources/read","params":{"uri":")") +
                 doc.uri.toUtf8() + "\"}}\n");
        ASSERT_TRUE(answer.contains("result"))
            << doc.file.toStdString() << " is not served from " << GVMCPDocumentsFolder().toStdString();
        const QString text = answer.value("result")
                                 .toObject()
                                 .value("contents")
                                 .toArray()
                                 .at(0)
                                 .toObject()
                                 .value("text")
                                 .toString();
        // An unreadable document counts as an empty text here, and the length check below then
        // fails. That check also catches a file shipped as a mere stub.
        EXPECT_EQ(text, GVReadAPIDoc(doc).value_or(QString()));
        EXPECT_GT(text.size(), 2000) << doc.file.toStdString();
    }
    // The reference names the classes scripts reach.
    const QString reference = GVReadAPIDoc(GVAPIDocs().at(1)).value_or(QString());
    // The search minds letter case, so a class renamed in the reference has to be renamed here
    // too.
    for (const char *name : {"NSApplication", "NSDocument", "GVLayer", "GVGraphic", "CIImage", "NSBezierPath",
                             "NSUserDefaults", "SKVAlertWindow", "KLABController", "OVIsAction"})
        EXPECT_TRUE(reference.contains(QLatin1String(name))) << name;
    // Put back for tests that run later in this process.
    if (!saved.isEmpty()) qputenv("ORVIA_RESOURCES", saved);
}
