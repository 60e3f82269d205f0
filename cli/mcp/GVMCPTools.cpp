/*
 * Lists the tools a client may call and answers a call by name. For a tool that needs the editor,
 * the arguments are read out of the JSON, a missing required one ends in an error result, the
 * script is built or taken as given, and the runner's output is wrapped as a text result. The
 * names and argument keys in the definitions must match those the call handler compares, as
 * nothing else links the two. Apart from two constant tables built on first use, no state is kept
 * between calls.
 */
#include "GVMCPTools.h"

#include "GVMCPResources.h"
#include "GVMCPToolScripts.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QMetaType>
#include <QStringList>
#include <QVariant>
#include <pwd.h>
#include <unistd.h>

namespace {

QJsonObject property(const QString &type, const QString &description) {
    return {{QStringLiteral("type"), type}, {QStringLiteral("description"), description}};
}

// A tool can name at most one required argument. Without one the schema has no "required" member
// at all, rather than an empty list.
QJsonObject tool(const QString &name, const QString &description, const QJsonObject &properties,
                 const QString &required = QString()) {
    QJsonObject schema{{QStringLiteral("type"), QStringLiteral("object")},
                       {QStringLiteral("properties"), properties}};
    if (!required.isEmpty()) schema.insert(QStringLiteral("required"), QJsonArray{required});
    return {{QStringLiteral("name"), name},
            {QStringLiteral("description"), description},
            {QStringLiteral("inputSchema"), schema}};
}

// A text argument: present and a JSON string; the non-empty ones must hold something too.
enum class Empty { Allowed, Refused };
// An absent key reads as an undefined value, so it fails the string test just as null or 5 does.
// With Empty::Refused, "" gives nothing too, and the caller cannot tell these cases apart.
std::optional<QString> textArgument(const QJsonObject &arguments, const QString &key, Empty empty) {
    const QJsonValue value = arguments.value(key);
    if (!value.isString()) return std::nullopt;
    const QString text = value.toString();
    if (empty == Empty::Refused && text.isEmpty()) return std::nullopt;
    return text;
}

// Also the answer to a wrongly typed argument: {"path": 5} gives "Missing required argument:
// path".
QJsonObject missing(const QString &key) {
    return GVToolResult(QStringLiteral("Missing required argument: ") + key, true);
}

// A whole number: 80 and 80.0 are one; 80.5, a number too large for 64 bits and the text "80" are not.
std::optional<qint64> integerArgument(const QJsonValue &value) {
    // isDouble holds for whole and fractional numbers alike. The variant tells them apart: Qt
    // makes it a LongLong for a value held as a 64-bit integer and a double otherwise.
    if (!value.isDouble()) return std::nullopt;
    const QVariant variant = value.toVariant();
    if (variant.typeId() != QMetaType::LongLong) return std::nullopt;
    return variant.toLongLong();
}

// Runs a script; a run that fails becomes an error result holding its reason.
std::optional<QString> run(const GVScriptRunner &runner, const QString &script, QJsonObject *failure) {
    QString output, error;
    // Tested first because a default-constructed runner has nothing to call. `failure` is written
    // just on the two failing paths, so callers read it only when no value comes back.
    if (!runner) {
        *failure = GVToolResult(QStringLiteral("No connection to Orvia is set up to run scripts."), true);
        return std::nullopt;
    }
    if (!runner(script, &output, &error)) {
        *failure = GVToolResult(
            error.isEmpty() ? QStringLiteral("Could not run the script in Orvia.") : error, true);
        return std::nullopt;
    }
    return output;
}

// For scripts that print one line of JSON, from which GVToolJSON decides whether the answer is an
// error. run_javascript stays out, as its output may be any text.
QJsonObject runForJSON(const GVScriptRunner &runner, const QString &script) {
    QJsonObject failure;
    const std::optional<QString> output = run(runner, script, &failure);
    return output ? GVToolJSON(*output) : failure;
}

} // namespace

// Built on the first call and kept until the process ends, so the returned reference stays valid.
// A new tool needs an entry here and a branch in GVCallMCPTool.
const QJsonArray &GVMCPToolDefinitions() {
    static const QJsonArray definitions = {
        tool(QStringLiteral("get_javascript_api"),
             QStringLiteral(
                 "Return Orvia's JavaScript scripting API reference and skill guide. Call this first to "
                 "learn what run_javascript can do: how to open, edit, and export documents; work with "
                 "layers, shapes, selections, and filters; and the JS-to-Objective-C bridging "
                 "conventions."),
             {}),
        tool(QStringLiteral("run_javascript"),
             QStringLiteral(
                 "Run JavaScript inside Orvia and return whatever it writes to the console. Use the "
                 "orvia-javascript-api skill for the API."),
             {{QStringLiteral("javascript"),
               property(QStringLiteral("string"),
                        QStringLiteral("The JavaScript source to evaluate inside Orvia."))}},
             QStringLiteral("javascript")),
        tool(QStringLiteral("open_document"),
             QStringLiteral("Open an image file in Orvia and return its canvas size and layer count."),
             {{QStringLiteral("path"),
               property(QStringLiteral("string"),
                        QStringLiteral("Path to the image file to open (absolute, or "
                                       "relative to orviacli's working directory)."))}},
             QStringLiteral("path")),
        tool(QStringLiteral("export_document"),
             QStringLiteral(
                 "Export an Orvia document to an image file. Opens `input_path` if given, otherwise "
                 "exports the frontmost open document."),
             {{QStringLiteral("output_path"),
               property(QStringLiteral("string"),
                        QStringLiteral("Destination file path for the exported image."))},
              {QStringLiteral("format"),
               [] {
                   // Offers one word per format; GVUTIForFormat also takes jpg, jp2 and tif. A
                   // word added here needs an entry there, or the call is refused as unsupported.
                   QJsonObject format =
                       property(QStringLiteral("string"), QStringLiteral("Output format. Defaults to png."));
                   format.insert(QStringLiteral("enum"),
                                 QJsonArray{"png", "jpeg", "jpeg2000", "gif", "tiff", "heic", "orvia"});
                   return format;
               }()},
              {QStringLiteral("input_path"),
               property(QStringLiteral("string"),
                        QStringLiteral("Optional source document to open and export. If "
                                       "omitted, the frontmost open document is used."))},
              {QStringLiteral("quality"),
               property(QStringLiteral("integer"),
                        QStringLiteral("Compression quality 1\u2013100, for lossy formats "
                                       "such as jpeg. Omit for lossless export."))}},
             QStringLiteral("output_path")),
        tool(QStringLiteral("take_layered_screenshot"),
             QStringLiteral("Take a layered screenshot in Orvia using the JavaScript API and return the new "
                            "documents it created."),
             {{QStringLiteral("hide_shadows"),
               property(
                   QStringLiteral("boolean"),
                   QStringLiteral("Hide window shadows in the layered screenshot. Defaults to false."))}}),
        tool(QStringLiteral("list_open_documents"),
             QStringLiteral("List the open Orvia documents, including each document's sessionUUID."), {}),
        tool(QStringLiteral("get_document_info"),
             QStringLiteral("Return information about an open Orvia document, given its sessionUUID."),
             {{QStringLiteral("sessionUUID"),
               property(QStringLiteral("string"),
                        QStringLiteral("The sessionUUID of the open Orvia document."))}},
             QStringLiteral("sessionUUID")),
    };
    return definitions;
}

QJsonObject GVCallMCPTool(const QString &name, const QJsonObject &arguments, const GVScriptRunner &runner) {
    if (name == QLatin1String("get_javascript_api")) return GVGetJavaScriptAPI();

    if (name == QLatin1String("run_javascript")) {
        const auto javascript = textArgument(arguments, QStringLiteral("javascript"), Empty::Allowed);
        if (!javascript) return missing(QStringLiteral("javascript"));
        // What the script printed, exactly, even when empty.
        QJsonObject failure;
        // The client's text is the script itself, so it is not made into a literal. GVToolJSON
        // would trim the output and mark a printed {"error": …} as a failed call, so the result is
        // built directly.
        const std::optional<QString> output = run(runner, *javascript, &failure);
        return output ? GVToolResult(*output, false) : failure;
    }

    if (name == QLatin1String("open_document")) {
        const auto path = textArgument(arguments, QStringLiteral("path"), Empty::Refused);
        if (!path) return missing(QStringLiteral("path"));
        // The path is made absolute on this side because a relative one refers to this process's
        // current folder, while the script runs in the editor. With /tmp as that folder, a.png is
        // sent as /tmp/a.png.
        return runForJSON(runner, GVOpenDocumentJS(GVJSLiteral(GVAbsolutePath(*path))));
    }

    if (name == QLatin1String("export_document")) {
        const auto outputPath = textArgument(arguments, QStringLiteral("output_path"), Empty::Refused);
        if (!outputPath) return missing(QStringLiteral("output_path"));
        // png applies when the format is absent or not a text. An empty text is not absent: it is
        // looked up, not found and refused.
        const QString format =
            textArgument(arguments, QStringLiteral("format"), Empty::Allowed).value_or(QStringLiteral("png"));
        const std::optional<QString> type = GVUTIForFormat(format);
        if (!type) return GVToolResult(QStringLiteral("Unsupported format: ") + format, true);
        const auto inputPath = textArgument(arguments, QStringLiteral("input_path"), Empty::Refused);
        // An empty input_path counts as omitted. The word null must stay unquoted: passed through
        // GVJSLiteral it would reach the script as a text, and so as a path.
        const QString input = inputPath ? GVJSLiteral(GVAbsolutePath(*inputPath)) : QStringLiteral("null");
        // A value that is not a whole number does not end the call; it becomes null, as an omitted
        // one does.
        const std::optional<qint64> quality = integerArgument(arguments.value(QStringLiteral("quality")));
        return runForJSON(
            runner, GVExportDocumentJS(input, GVJSLiteral(GVAbsolutePath(*outputPath)), GVJSLiteral(*type),
                                       quality ? QString::number(*quality) : QStringLiteral("null")));
    }

    if (name == QLatin1String("take_layered_screenshot")) {
        const QJsonValue hideShadows = arguments.value(QStringLiteral("hide_shadows"));
        return runForJSON(runner, GVLayeredScreenshotJS(hideShadows.isBool() && hideShadows.toBool()));
    }

    if (name == QLatin1String("list_open_documents")) return runForJSON(runner, GVListDocumentsJS());

    if (name == QLatin1String("get_document_info")) {
        const auto session = textArgument(arguments, QStringLiteral("sessionUUID"), Empty::Refused);
        if (!session) return missing(QStringLiteral("sessionUUID"));
        return runForJSON(runner, GVDocumentInfoJS(GVJSLiteral(*session)));
    }

    return GVToolResult(QStringLiteral("Unknown tool: ") + name, true);
}

QJsonObject GVToolResult(const QString &text, bool isError) {
    return {
        {QStringLiteral("content"), QJsonArray{QJsonObject{{QStringLiteral("type"), QStringLiteral("text")},
                                                           {QStringLiteral("text"), text}}}},
        {QStringLiteral("isError"), isError}};
}

QJsonObject GVToolJSON(const QString &output) {
    const QString trimmed = output.trimmed();
    QJsonParseError parseError;
    const QJsonDocument parsed = QJsonDocument::fromJson(trimmed.toUtf8(), &parseError);
    // All three conditions must hold. {"error": "x"} is marked, while [{"error": "x"}] and plain
    // text go out as ordinary answers: failing to parse is not an error here.
    const bool isError = parseError.error == QJsonParseError::NoError && parsed.isObject() &&
                         parsed.object().contains(QStringLiteral("error"));
    return GVToolResult(trimmed.isEmpty() ? QStringLiteral("(no output)") : trimmed, isError);
}

std::optional<QString> GVUTIForFormat(const QString &format) {
    // Keys must be lower case, because the word is lowered before the lookup: JPG becomes jpg and
    // finds public.jpeg.
    static const QHash<QString, QString> types = {
        {QStringLiteral("png"), QStringLiteral("public.png")},
        {QStringLiteral("jpeg"), QStringLiteral("public.jpeg")},
        {QStringLiteral("jpg"), QStringLiteral("public.jpeg")},
        {QStringLiteral("jpeg2000"), QStringLiteral("public.jpeg-2000")},
        {QStringLiteral("jp2"), QStringLiteral("public.jpeg-2000")},
        {QStringLiteral("gif"), QStringLiteral("com.compuserve.gif")},
        {QStringLiteral("tiff"), QStringLiteral("public.tiff")},
        {QStringLiteral("tif"), QStringLiteral("public.tiff")},
        {QStringLiteral("heic"), QStringLiteral("public.heic")},
        {QStringLiteral("orvia"), QStringLiteral("com.kestrelloom.orvia.image")},
    };
    const auto found = types.constFind(format.toLower());
    if (found == types.constEnd()) return std::nullopt;
    return *found;
}

// The path need not exist and symbolic links are not resolved, so an export target can be named
// before it is written. In /tmp, a/../b.png becomes /tmp/a/../b.png and then /tmp/b.png.
QString GVAbsolutePath(const QString &path) {
    QString full = path;
    if (!path.startsWith(QLatin1Char('/')) && !path.startsWith(QLatin1Char('~')))
        full = QDir::currentPath() + QLatin1Char('/') + path;
    if (full.startsWith(QLatin1Char('~'))) {
        // "~" or "~/…" is our home folder, "~name/…" that user's; an unknown user stays as written.
        const qsizetype slash = full.indexOf(QLatin1Char('/'));
        // For ~ann/x the slash is at 4, so three letters from index 1 give ann; for ~/x it is at 1
        // and the name is empty. Without a slash, -1 takes all the rest.
        const QString user = full.mid(1, slash < 0 ? -1 : slash - 1);
        QString home;
        if (user.isEmpty()) {
            home = QDir::homePath();
        } else if (const passwd *entry = getpwnam(QFile::encodeName(user).constData());
                   entry && entry->pw_dir) {
            // getpwnam returns storage that a later call may overwrite, so the folder is copied
            // into a QString at once.
            home = QFile::decodeName(entry->pw_dir);
        }
        // With no home found the text keeps its "~", so the steps below treat it as a relative
        // path.
        if (!home.isEmpty()) full = home + (slash < 0 ? QString() : full.mid(slash));
    }
    // "." and repeated separators go, ".." goes up but never above "/".
    const bool absolute = full.startsWith(QLatin1Char('/'));
    QStringList parts;
    for (const QString &part : full.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part == QLatin1String(".")) continue;
        if (part == QLatin1String("..")) {
            // An absolute path drops ".." at the root: /../a becomes /a. A relative one keeps it,
            // and a kept ".." must not be removed by the next: for an unknown user,
            // ~nobody/../../../x ends as ../../x.
            if (!parts.isEmpty() && parts.last() != QLatin1String(".."))
                parts.removeLast();
            else if (!absolute)
                parts << part;
            continue;
        }
        parts << part;
    }
    const QString joined = parts.join(QLatin1Char('/'));
    // The split removed the leading slash, so it is put back; /a/.. leaves no parts and comes out
    // as "/".
    return absolute ? QLatin1Char('/') + joined : joined;
}

QJsonObject GVGetJavaScriptAPI() {
    QStringList sections;
    // One unreadable document fails the whole call and drops the sections gathered so far; a
    // partial text is not returned.
    for (const GVAPIDoc &doc : GVAPIDocs()) {
        const std::optional<QString> text = GVReadAPIDoc(doc);
        if (!text) return GVToolResult(GVCouldNotReadAPIDoc(doc), true);
        sections << QStringLiteral("===== ") + doc.file + QStringLiteral(" =====\n\n") + *text;
    }
    return GVToolResult(sections.join(QStringLiteral("\n\n")), false);
}
