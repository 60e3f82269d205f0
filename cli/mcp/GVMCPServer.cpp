/*
 * Answers JSON-RPC requests, one message or batch per line, so that a client can read the API
 * documents and call the editor's tools. GVRunMCPServer sets up the descriptors and GVServeMCP
 * gathers whole lines; handleLine parses a line and splits batches, handleMessage checks the
 * envelope, and dispatch picks the method. A method returns its result, or nothing after filling
 * in a code and a detail, which handleMessage wraps as an error answer. The script runner is
 * copied from process-wide storage when serving starts, so it must be set before that.
 */
#include "GVMCPServer.h"

#include "GVMCPResources.h"
#include "GVMCPTools.h"

#include <QCoreApplication>
#include <QFile>
#include <QIODevice>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <unistd.h>

namespace {

// Holds an empty function until GVSetMCPScriptRunner fills it.
GVScriptRunner &processRunner() {
    static GVScriptRunner runner;
    return runner;
}

// Sent to the client in the answer to initialize. It names two tools, so renaming either of them
// means changing this text too.
const QString instructions = QStringLiteral(
    "Drive Orvia, the macOS image editor, by running JavaScript against a running copy of the app. Call "
    "get_javascript_api first to fetch the full scripting API reference and skill guide, then use "
    "run_javascript to perform the work.");

// The protocol revisions this server speaks, the newest first: a client asking for one of them gets
// it, any other client the newest.
const QStringList protocolVersions = {QStringLiteral("2025-06-18"), QStringLiteral("2025-03-26"),
                                      QStringLiteral("2024-11-05")};

QString errorName(int code) {
    switch (code) {
    case GVMCPServer::ParseError:
        return QStringLiteral("Parse error");
    case GVMCPServer::InvalidRequest:
        return QStringLiteral("Invalid Request");
    case GVMCPServer::MethodNotFound:
        return QStringLiteral("Method not found");
    case GVMCPServer::InvalidParams:
        return QStringLiteral("Invalid params");
    default:
        return QStringLiteral("Internal error");
    }
}

// A JSON-RPC error answer: the message is the error's name and its detail, the data holds the detail.
QJsonObject errorAnswer(const QJsonValue &id, int code, const QString &detail) {
    // For code -32601 and detail "foo" the message is "Method not found: foo" and the data
    // {"detail":"foo"}; without a detail the message is the bare name and there is no data member.
    QJsonObject error{{QStringLiteral("code"), code},
                      {QStringLiteral("message"),
                       detail.isEmpty() ? errorName(code) : errorName(code) + QStringLiteral(": ") + detail}};
    if (!detail.isEmpty())
        error.insert(QStringLiteral("data"), QJsonObject{{QStringLiteral("detail"), detail}});
    return {{QStringLiteral("jsonrpc"), QStringLiteral("2.0")},
            {QStringLiteral("id"), id},
            {QStringLiteral("error"), error}};
}

// A null id counts as present: such a message is a request and gets an answer, while one with no
// id at all is a notification.
bool isValidId(const QJsonValue &id) {
    return id.isString() || id.isDouble() || id.isNull();
}

QJsonObject initializeResult(const QJsonObject &params) {
    // A missing or non-text version reads as an empty text, which is not in the list, so the
    // client is offered "2025-06-18". One that asks for "2024-11-05" gets just that.
    const QString asked = params.value(QStringLiteral("protocolVersion")).toString();
    return {
        {QStringLiteral("protocolVersion"),
         protocolVersions.contains(asked) ? asked : protocolVersions.first()},
        {QStringLiteral("capabilities"),
         QJsonObject{{QStringLiteral("resources"), QJsonObject{{QStringLiteral("subscribe"), false},
                                                               {QStringLiteral("listChanged"), false}}},
                     {QStringLiteral("tools"), QJsonObject{{QStringLiteral("listChanged"), false}}}}},
        {QStringLiteral("serverInfo"), QJsonObject{{QStringLiteral("name"), QStringLiteral("orvia")},
                                                   {QStringLiteral("version"), QStringLiteral("1.0.0")}}},
        {QStringLiteral("instructions"), instructions},
    };
}

QJsonObject resourceList() {
    QJsonArray resources;
    for (const GVAPIDoc &doc : GVAPIDocs())
        resources.append(QJsonObject{{QStringLiteral("uri"), doc.uri},
                                     {QStringLiteral("name"), doc.name},
                                     {QStringLiteral("title"), doc.title},
                                     {QStringLiteral("description"), doc.description},
                                     {QStringLiteral("mimeType"), QStringLiteral("text/markdown")}});
    return {{QStringLiteral("resources"), resources}};
}

// Each empty return is preceded by setting both `code` and `detail`, since the caller builds its
// error answer from them.
std::optional<QJsonObject> readResource(const QJsonObject &params, int *code, QString *detail) {
    const QJsonValue uri = params.value(QStringLiteral("uri"));
    if (!uri.isString()) {
        *code = GVMCPServer::InvalidParams;
        *detail = QStringLiteral("resources/read needs a \"uri\" text");
        return std::nullopt;
    }
    for (const GVAPIDoc &doc : GVAPIDocs()) {
        // The URI must match the table's exactly, letter case included; nothing is normalized and
        // no path is taken from the client.
        if (doc.uri != uri.toString()) continue;
        const std::optional<QString> text = GVReadAPIDoc(doc);
        // The client asked for a listed document, so the failure is the server's and gets
        // InternalError. A URI that is not in the table is the client's mistake and gets
        // InvalidParams.
        if (!text) {
            *code = GVMCPServer::InternalError;
            *detail = GVCouldNotReadAPIDoc(doc);
            return std::nullopt;
        }
        return QJsonObject{
            {QStringLiteral("contents"),
             QJsonArray{QJsonObject{{QStringLiteral("uri"), doc.uri},
                                    {QStringLiteral("mimeType"), QStringLiteral("text/markdown")},
                                    {QStringLiteral("text"), *text}}}}};
    }
    *code = GVMCPServer::InvalidParams;
    *detail = QStringLiteral("Unknown resource URI: ") + uri.toString();
    return std::nullopt;
}

std::optional<QJsonObject> callTool(const QJsonObject &params, const GVScriptRunner &runner, int *code,
                                    QString *detail) {
    const QJsonValue name = params.value(QStringLiteral("name"));
    const QJsonValue arguments = params.value(QStringLiteral("arguments"));
    if (!name.isString()) {
        *code = GVMCPServer::InvalidParams;
        *detail = QStringLiteral("tools/call needs a \"name\" text");
        return std::nullopt;
    }
    // Absent or null arguments are no arguments; anything else must be an object.
    if (!arguments.isUndefined() && !arguments.isNull() && !arguments.isObject()) {
        *code = GVMCPServer::InvalidParams;
        *detail = QStringLiteral("tools/call needs \"arguments\" to be an object");
        return std::nullopt;
    }
    // toObject turns absent or null arguments into an empty object. `code` and `detail` are not
    // touched from here on, so a failure inside the tool is not described through them.
    return GVCallMCPTool(name.toString(), arguments.toObject(), runner);
}

} // namespace

void GVSetMCPScriptRunner(GVScriptRunner runner) {
    processRunner() = std::move(runner);
}

// Answers a copy, so a runner set later does not reach a server that is already serving.
GVScriptRunner GVMCPScriptRunner() {
    return processRunner();
}

GVMCPServer::GVMCPServer(GVScriptRunner runner) : runner(std::move(runner)) {}

// Sorts the line into unparsable text, a batch or a single message, and gathers the outcome in
// `answer`. The early empty returns are the cases where the client must get no line at all, not
// even an empty one.
std::optional<QByteArray> GVMCPServer::handleLine(const QByteArray &line) {
    if (line.trimmed().isEmpty()) return std::nullopt;
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(line, &parseError);
    QJsonValue answer;
    if (parseError.error != QJsonParseError::NoError) {
        // The reader takes only objects and lists at the top; any other single JSON value is valid JSON
        // but no request.
        const QJsonDocument wrapped = QJsonDocument::fromJson('[' + line + ']');
        // "5" becomes the one-element list [5] and is an invalid request. "1, 2" becomes a list
        // only through the added brackets, so the size test keeps it a parse error, as is text
        // that still cannot be read.
        if (wrapped.isArray() && wrapped.array().size() == 1)
            answer =
                errorAnswer(QJsonValue::Null, InvalidRequest, QStringLiteral("a message is a JSON object"));
        else
            answer = errorAnswer(QJsonValue::Null, ParseError, parseError.errorString());
    } else if (document.isArray()) {
        // A batch: the answers to its requests, in their order, as one list.
        const QJsonArray batch = document.array();
        // An empty batch is answered with a single error object, not with a list.
        if (batch.isEmpty()) {
            answer = errorAnswer(QJsonValue::Null, InvalidRequest, QStringLiteral("empty batch"));
        } else {
            QJsonArray answers;
            // An element that is no object, a nested list for instance, gets its own error in the
            // list and does not stop the others.
            for (const QJsonValue &message : batch)
                if (const auto one = handleMessage(message)) answers.append(*one);
            // A batch made up of notifications leaves nothing to say, and an empty list must not
            // be sent in its place.
            if (answers.isEmpty()) return std::nullopt;
            answer = answers;
        }
    } else if (document.isObject()) {
        const auto one = handleMessage(document.object());
        if (!one) return std::nullopt;
        answer = *one;
    } else {
        answer = errorAnswer(QJsonValue::Null, InvalidRequest, QStringLiteral("a message is a JSON object"));
    }
    const QJsonDocument out =
        answer.isArray() ? QJsonDocument(answer.toArray()) : QJsonDocument(answer.toObject());
    // The compact form holds no line breaks, and those inside texts are escaped as \n, so the
    // answer stays one line of the transport.
    return out.toJson(QJsonDocument::Compact);
}

// The id is checked before the rest so that later errors can carry it and the client can match
// them to its request. An id of the wrong type is not echoed; null stands in its place.
std::optional<QJsonObject> GVMCPServer::handleMessage(const QJsonValue &value) {
    if (!value.isObject())
        return errorAnswer(QJsonValue::Null, InvalidRequest, QStringLiteral("a message is a JSON object"));
    const QJsonObject message = value.toObject();
    const bool hasId = message.contains(QStringLiteral("id"));
    const QJsonValue id = message.value(QStringLiteral("id"));
    if (hasId && !isValidId(id))
        return errorAnswer(QJsonValue::Null, InvalidRequest,
                           QStringLiteral("\"id\" must be a number or a text"));
    // A missing member reads as undefined, which differs from the text "2.0", so it is refused
    // here as well.
    if (message.value(QStringLiteral("jsonrpc")) != QJsonValue(QStringLiteral("2.0")))
        return errorAnswer(id, InvalidRequest, QStringLiteral("\"jsonrpc\" must be \"2.0\""));
    const QJsonValue method = message.value(QStringLiteral("method"));
    if (method.isUndefined()) {
        // A client's answer to a request of ours: the server sends none, so there is nothing to match.
        if (hasId &&
            (message.contains(QStringLiteral("result")) || message.contains(QStringLiteral("error"))))
            return std::nullopt;
        return errorAnswer(id, InvalidRequest, QStringLiteral("a request needs a \"method\""));
    }
    if (!method.isString())
        return errorAnswer(id, InvalidRequest, QStringLiteral("\"method\" must be a text"));
    // Notifications (initialized, cancelled, any other) are never answered, and start no work.
    if (!hasId) return std::nullopt;

    const QJsonValue params = message.value(QStringLiteral("params"));
    if (!params.isUndefined() && !params.isNull() && !params.isObject())
        return errorAnswer(id, InvalidParams, QStringLiteral("\"params\" must be an object"));
    // The starting value covers a method that returns nothing without setting a code: the client
    // then gets a plain "Internal error".
    int code = InternalError;
    QString detail;
    const std::optional<QJsonObject> result = dispatch(method.toString(), params.toObject(), &code, &detail);
    if (!result) return errorAnswer(id, code, detail);
    return QJsonObject{{QStringLiteral("jsonrpc"), QStringLiteral("2.0")},
                       {QStringLiteral("id"), id},
                       {QStringLiteral("result"), *result}};
}

// Reached only by messages that have an id and well-formed params. The server keeps no record of
// an earlier initialize, so the other methods are answered with or without it.
std::optional<QJsonObject> GVMCPServer::dispatch(const QString &method, const QJsonObject &params, int *code,
                                                 QString *detail) {
    if (method == QLatin1String("initialize")) return initializeResult(params);
    // An empty object is a successful result here; returning nothing would make it an error
    // answer.
    if (method == QLatin1String("ping")) return QJsonObject();
    if (method == QLatin1String("resources/list")) return resourceList();
    if (method == QLatin1String("resources/read")) return readResource(params, code, detail);
    if (method == QLatin1String("tools/list"))
        return QJsonObject{{QStringLiteral("tools"), GVMCPToolDefinitions()}};
    if (method == QLatin1String("tools/call")) return callTool(params, runner, code, detail);
    *code = MethodNotFound;
    *detail = method;
    return std::nullopt;
}

void GVServeMCP(QIODevice *in, QIODevice *out, const GVScriptRunner &runner) {
    GVMCPServer server(runner);
    // Once an answer cannot be written the client is gone: nothing more is read, so no further script
    // runs for nobody.
    const auto answer = [&](const QByteArray &line) {
        // Nothing to send still counts as success, so a notification does not end the serving
        // loop.
        const auto text = server.handleLine(line);
        if (!text) return true;
        const QByteArray framed = *text + '\n';
        // A short write counts as a failure, because the client would be left with a broken line.
        if (out->write(framed) != framed.size()) return false;
        // A file device buffers what is written. Without the flush the answer could stay in this
        // process while the client waits for it before sending more.
        if (auto *file = qobject_cast<QFileDevice *>(out)) return file->flush();
        return true;
    };
    // A line may arrive in pieces on a device that does not block; it is handled once it is whole, or
    // when the input ends.
    QByteArray pending;
    for (;;) {
        const QByteArray piece = in->readLine();
        if (piece.isEmpty()) {
            // Nothing buffered: wait for more where the device can, else the input has ended.
            if (in->waitForReadyRead(-1)) continue;
            // A last line without its line feed is still answered. Whether the write succeeds no
            // longer matters, as the loop ends either way.
            if (!pending.isEmpty()) answer(pending);
            break;
        }
        pending += piece;
        // With "{"id"" read first and ":1}" plus the line feed next, the first piece only waits in
        // `pending`, and the joined line is handled once.
        if (pending.endsWith('\n')) {
            if (!answer(pending)) break;
            pending.clear();
        }
    }
}

namespace {

// QCoreApplication keeps a reference to its argument count.
int applicationArgc = 0;

// Reads errno, so it must be called right after the failed call, before anything else can change
// it.
void reportStartFailure(const char *what) {
    const QByteArray line = QByteArray("orvia mcp: ") + what + ": " + std::strerror(errno) + '\n';
    const ssize_t written = write(2, line.constData(), size_t(line.size()));
    (void)written;
}

} // namespace

// This ordinary definition takes precedence over the weak one that refuses -mcp, whenever both are
// linked into the program.
int GVRunMCPServer(int argc, char **argv) {
    std::unique_ptr<QCoreApplication> application;
    // Qt allows one application object per process, so one made by the caller is used as it is.
    if (!QCoreApplication::instance()) {
        applicationArgc = argc;
        application = std::make_unique<QCoreApplication>(applicationArgc, argv);
    }
    // The protocol keeps the output the process started with; everything else printed goes to
    // standard error from now on.
    std::fflush(stdout);
    // The copy must be made before descriptor 1 is redirected, as afterwards nothing would lead to
    // the client any more. The flush before it sends text already buffered to the old target.
    const int protocolOutput = dup(1);
    if (protocolOutput < 0) {
        reportStartFailure("cannot keep standard output");
        return 1;
    }
    if (dup2(2, 1) < 0) {
        reportStartFailure("cannot point standard output at standard error");
        return 1;
    }
    QFile in, out;
    // Descriptor 0 stays open when `in` goes away, while the copied descriptor belongs to `out`
    // and is closed with it.
    if (!in.open(0, QIODevice::ReadOnly) ||
        !out.open(protocolOutput, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        // When `in` fails to open, `out` is never tried, so whether `in` is open tells which of
        // the two holds the error text.
        const QByteArray line = "orvia mcp: " + (in.isOpen() ? out : in).errorString().toUtf8() + '\n';
        const ssize_t written = write(2, line.constData(), size_t(line.size()));
        (void)written;
        return 1;
    }
    GVServeMCP(&in, &out, GVMCPScriptRunner());
    // The status is 0 both when the input ended and when an answer could not be written.
    return 0;
}
