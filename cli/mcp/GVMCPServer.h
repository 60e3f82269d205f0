#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <functional>
#include <optional>

class QIODevice;

// Runs one script in the running editor. On success it fills `output` with everything the script
// printed (possibly empty) and returns true; on failure it fills `error` with a line a person can read
// and returns false.
using GVScriptRunner = std::function<bool(const QString &script, QString *output, QString *error)>;

// The runner the server's tools use, process-wide; set it before serving. Without one every tool that
// needs the editor answers an error result.
void GVSetMCPScriptRunner(GVScriptRunner runner);
GVScriptRunner GVMCPScriptRunner();

// The automation-protocol server over the process's standard input and output. The output the process
// started with is kept for the protocol alone: descriptor 1 is pointed at standard error first, so that
// anything else the process prints lands there. Serves until standard input ends, then returns 0;
// returns 1 (with a line on standard error) when the descriptors cannot be set up.
int GVRunMCPServer(int argc, char **argv);

// Serves the protocol on a pair of devices: one JSON message per line read from `in`, one answer per
// line written to `out`, until `in` ends or an answer cannot be written. Messages are handled in the order
// they arrive, one at a time.
void GVServeMCP(QIODevice *in, QIODevice *out, const GVScriptRunner &runner = GVMCPScriptRunner());

// The protocol's message handling without any transport. Used on one thread at a time.
class GVMCPServer {
public:
    explicit GVMCPServer(GVScriptRunner runner);

    // Answers one line of the transport: the answer's JSON text without a line break, or nothing for a
    // notification, a response or a blank line.
    std::optional<QByteArray> handleLine(const QByteArray &line);

    // The error codes of JSON-RPC.
    enum ErrorCode {
        ParseError = -32700,
        InvalidRequest = -32600,
        MethodNotFound = -32601,
        InvalidParams = -32602,
        InternalError = -32603,
    };

private:
    // The answer to one request object, or nothing.
    std::optional<QJsonObject> handleMessage(const QJsonValue &message);
    // The result of one request, or fills `code` and `detail` with its error.
    std::optional<QJsonObject> dispatch(const QString &method, const QJsonObject &params, int *code,
                                        QString *detail);

    GVScriptRunner runner;
};
