#pragma once

#include "GVMCPServer.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <optional>

// The server's seven tools: their definitions as listed to the client, and the call handler that
// checks a call's arguments, builds the tool's script, runs it in the editor and turns what it printed
// into the tool result. Every problem a call has (a missing argument, an unknown tool, a failed run)
// is answered as a result marked as an error.

// The definitions, in the order they are listed.
const QJsonArray &GVMCPToolDefinitions();

// The result of calling the tool `name` with `arguments`.
QJsonObject GVCallMCPTool(const QString &name, const QJsonObject &arguments, const GVScriptRunner &runner);

// A tool result of one text item.
QJsonObject GVToolResult(const QString &text, bool isError);
// The result for what a script printed: the output trimmed, or "(no output)" when nothing remains;
// marked as an error when it is one JSON object with an "error" member.
QJsonObject GVToolJSON(const QString &output);
// The type identifier of an export format word in any letter case (aliases included), or nothing.
std::optional<QString> GVUTIForFormat(const QString &format);
// An absolute, standardized path: a path beginning with "/" or "~" is kept ("~" expanded), any other is
// joined to the process's current folder; "." and ".." components and repeated separators are removed.
QString GVAbsolutePath(const QString &path);
// Both script-API documents under a header each, or the error result naming the first unreadable one.
QJsonObject GVGetJavaScriptAPI();
