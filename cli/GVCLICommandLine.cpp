/*
 * Turns the tool's argument list into one GVCLICommand and carries it out, returning the process
 * exit status. Parsing touches neither files nor the editor: a usage mistake becomes a Fail
 * command whose message is printed later. Running a command means reading a script or resolving
 * paths, handing the work to the editor or the MCP server, and printing the result. Errors go to
 * stdout like ordinary output, and the status of 1 tells them apart.
 */
#include "GVOrviaCLI.h"

#include "cli/mcp/GVMCPResources.h"
#include "cli/mcp/GVMCPServer.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <locale.h>

QString GVOrviaBundleID;

namespace {

using Operation = GVCLICommand::Operation;

// Wraps a usage error as a command, so the parser has a single return type and GVRunCLICommand
// does the printing.
GVCLICommand failure(const QString &message) {
    GVCLICommand command;
    command.operation = Operation::Fail;
    command.message = message;
    return command;
}

const QString DelayMessage =
    QStringLiteral("Error: screenshot delay must be a non-negative number of seconds.");

// A delay word: a finite number that is not negative.
std::optional<double> delayValue(const QString &word) {
    // The number parser also accepts "inf" and "nan", so both have to be turned away here. NaN
    // needs its own test because it compares false with 0.
    const std::optional<double> value = GVParseCLINumber(word);
    if (!value || std::isnan(*value) || *value < 0 || !std::isfinite(*value)) return std::nullopt;
    return value;
}

// Reads the words after -screenshot in any order, a later value replacing an earlier one:
// "-screenshot 3 Maps" gives a delay of 3 and the app name Maps. Called with index at the
// -screenshot word itself.
GVCLICommand screenshotCommand(const QStringList &arguments, qsizetype index) {
    GVCLICommand command;
    command.operation = Operation::Screenshot;
    command.option = arguments[index];
    for (qsizetype at = index + 1; at < arguments.size(); ++at) {
        const QString &word = arguments[at];
        if (word == QLatin1String("-delay")) {
            // A missing value and an unusable one both end up as nullopt, so they share one
            // message.
            const std::optional<double> delay =
                at + 1 < arguments.size() ? delayValue(arguments[at + 1]) : std::nullopt;
            if (!delay) return failure(DelayMessage);
            command.delay = *delay;
            command.delayGiven = true;
            ++at;
        } else if (word == QLatin1String("-appname")) {
            if (at + 1 >= arguments.size())
                return failure(QStringLiteral("Error: missing app name argument to -appname."));
            // Takes the next word whatever it looks like, which makes this the way to name an app
            // that is a number or starts with a dash.
            command.appName = arguments[++at];
        } else if (word.startsWith(QLatin1Char('-'))) {
            // Any other dash word ends the scan and keeps what was gathered so far. The test comes
            // before the number test, so a negative number reaches delayValue only behind -delay.
            break;
        } else if (GVParseCLINumber(word)) {
            // Having parsed as a number, the word is held to the delay rules: a bare "inf" is an
            // error, not an app name.
            const std::optional<double> delay = delayValue(word);
            if (!delay) return failure(DelayMessage);
            command.delay = *delay;
            command.delayGiven = true;
        } else {
            command.appName = word;
        }
    }
    return command;
}

} // namespace

// Accepts a word only if all of it is a number: for "5s" strtod_l stops after one of two bytes, so
// the result is nullopt. Infinity and NaN pass, and callers that need a finite value must check.
std::optional<double> GVParseCLINumber(const QString &word) {
    const QByteArray bytes = word.toUtf8();
    // strtod_l skips leading white space, which would let " 5" through, so such words are refused
    // first.
    if (bytes.isEmpty() || std::isspace(static_cast<unsigned char>(bytes.front()))) return std::nullopt;
    // The C locale keeps the decimal point a dot whatever the user's settings. It is made once and
    // kept for the life of the process.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(0));
    char *end = nullptr;
    const double value = strtod_l(bytes.constData(), &end, cLocale);
    if (end != bytes.constData() + bytes.size()) return std::nullopt;
    return value;
}

// The first word that decides an operation wins, and words beyond its own arguments are ignored.
// Unknown dash words are passed over, so "orviacli -x a.png" still opens a.png.
GVCLICommand GVParseCLIArguments(const QStringList &arguments) {
    for (qsizetype index = 0; index < arguments.size(); ++index) {
        const QString &word = arguments[index];
        const bool hasNext = index + 1 < arguments.size();
        if (word == QLatin1String("-js") || word == QLatin1String("-javascript") ||
            word == QLatin1String("-jsa")) {
            // Only the presence of a path is checked here; whether it can be read is found out in
            // runScriptFile.
            if (!hasNext) return failure(QStringLiteral("Error: missing path argument to ") + word);
            GVCLICommand command;
            command.operation = Operation::RunScriptFile;
            command.option = word;
            command.path = arguments[index + 1];
            command.activate = word == QLatin1String("-jsa");
            return command;
        }
        if (word == QLatin1String("-jsio") || word == QLatin1String("-mcp")) {
            GVCLICommand command;
            command.operation =
                word == QLatin1String("-jsio") ? Operation::RunScriptStdin : Operation::Automation;
            command.option = word;
            return command;
        }
        if (word == QLatin1String("-diff")) {
            // With "orviacli -diff a b" index is 1 and the size 4, so 3 >= 4 is false and both
            // paths exist; without b the size is 3 and the command fails.
            if (index + 2 >= arguments.size())
                return failure(QStringLiteral("Error: diff needs two arguments."));
            GVCLICommand command;
            command.operation = Operation::Diff;
            command.option = word;
            command.path = arguments[index + 1];
            command.secondPath = arguments[index + 2];
            return command;
        }
        if (word == QLatin1String("-screenshot")) return screenshotCommand(arguments, index);
        if (word == QLatin1String("-h") || word == QLatin1String("--help")) return {};
        // Word 0 is never taken as an image, since in a list laid out like argv it is the program
        // name.
        if (index > 0 && !word.startsWith(QLatin1Char('-'))) {
            GVCLICommand command;
            command.operation = Operation::OpenImage;
            command.path = word;
            return command;
        }
    }
    // Nothing matched, so the result is the same default command that -h gives.
    return {};
}

QString GVCLIHelpText(const QString &programName) {
    const char *lines[] = {
        " -diff <file1> <file2>      Open up a diff window for the two image paths.",
        " -h                         Display this help information.",
        " -js, -javascript <file.js> Run the JavaScript code in the file for the given path.",
        " -jsa <file.js>             Activate Orvia and run the Javascript in the given file path.",
        " -jsio                      Run JavaScript code read from stdin.",
        " -mcp                       Run as a stdio MCP server exposing Orvia's JavaScript bridge.",
        " -screenshot [delay|app]    Take a layered screenshot, optionally after a delay or for an app.",
        "   -delay <seconds>         Set the screenshot delay.",
        "   -appname <name>          Only include windows from the named app.",
        " </path/to/image>           Open an image in Orvia with the given path.",
        "",
        "In addition, a Skill for automating Orvia via JavaScript can be found at:",
    };
    QString text = QStringLiteral("Usage: \n") + programName + QStringLiteral(" [options...]\n");
    for (const char *line : lines)
        text += QString::fromUtf8(line) + QLatin1Char('\n');
    // The folder the automation server reads the skill from, where it is on this machine.
    return text + QLatin1Char(' ') + GVMCPDocumentsFolder() + QLatin1Char('\n');
}

namespace {

// Returns the status it was given, so callers can print and return in one statement. The flush
// makes "Launching." visible before the wait for the editor begins.
int printLine(const QString &line, int status) {
    std::fputs((line + QLatin1Char('\n')).toUtf8().constData(), stdout);
    std::fflush(stdout);
    return status;
}

// Writes by length and adds no newline, so script output reaches stdout unchanged, embedded null
// characters included.
int printOutput(const QString &output) {
    const QByteArray bytes = output.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
    return 0;
}

// The text of UTF-8 bytes; none when they are not valid UTF-8.
std::optional<QString> utf8Text(const QByteArray &bytes) {
    // Stateless makes a sequence cut off at the end of the input an error instead of being held
    // back for a further call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // decode returns a proxy that converts only when it becomes a QString, so the type must be
    // spelled out for hasError to be meaningful below.
    QString text = decoder.decode(bytes);
    if (decoder.hasError()) return std::nullopt;
    return text;
}

// Blocks until the editor answers. On failure only the error is printed; any output collected is
// dropped.
int runScript(const QString &script) {
    QString output, error;
    if (!GVRunJavaScriptInApplication(script, &output, &error)) return printLine(error, 1);
    return printOutput(output);
}

int runScriptFile(const GVCLICommand &command) {
    if (command.activate) {
        QString error;
        // The check only decides whether to print the notice; GVEnsureApplicationRunning settles
        // by itself whether a launch is needed.
        if (!GVApplicationIsRunning()) printLine(QStringLiteral("Launching."), 0);
        if (!GVEnsureApplicationRunning(&error)) return printLine(error, 1);
        GVActivateApplication();
    }
    const QString path = GVAbsolutePathArgument(command.path);
    QFile file(path);
    std::optional<QString> script;
    if (file.open(QIODevice::ReadOnly)) script = utf8Text(file.readAll());
    // Unreadable files, invalid UTF-8 and directories share this message. An empty file does not
    // end here, as it yields an empty script rather than no script.
    if (!script || QFileInfo(path).isDir())
        return printLine(QStringLiteral("Error: could not read JavaScript from path: `%1`.").arg(path), 1);
    return runScript(*script);
}

// Reads up to the end of the input before anything runs, so at a terminal it waits until the user
// closes the input.
int runScriptStdin() {
    QFile input;
    if (!input.open(stdin, QIODevice::ReadOnly))
        return printLine(QStringLiteral("Error: could not read UTF-8 JavaScript from stdin."), 1);
    const std::optional<QString> script = utf8Text(input.readAll());
    if (!script) return printLine(QStringLiteral("Error: could not read UTF-8 JavaScript from stdin."), 1);
    return runScript(*script);
}

int openImage(const QString &word) {
    // The path is made absolute in this process, because the editor may have a different working
    // directory.
    const QString path = GVAbsolutePathArgument(word);
    const QFileInfo info(path);
    if (!info.exists() || info.isDir())
        return printLine(QStringLiteral("Error: image file does not exist: `%1`.").arg(path), 1);
    QString output, error;
    // The path enters the script as a string literal built by GVJavaScriptStringLiteral, not as
    // raw text. What the script outputs is not printed.
    if (!GVRunJavaScriptInApplication(QStringLiteral("orvia.open(") + GVJavaScriptStringLiteral(path) +
                                          QStringLiteral(");"),
                                      &output, &error))
        return printLine(error, 1);
    GVActivateApplication();
    return 0;
}

} // namespace

// Returns 0 on success and 1 on failure, except for Automation, which passes on the server's own
// result. argc and argv serve the help text and the server.
int GVRunCLICommand(const GVCLICommand &command, int argc, char **argv) {
    QString error;
    switch (command.operation) {
    case Operation::Help: {
        // Shows the tool under the name it was started by: "/usr/bin/orviacli" gives "orviacli".
        // The fixed name covers an empty argument vector or an empty file name.
        const QString name = argc > 0 ? QFileInfo(QString::fromLocal8Bit(argv[0])).fileName() : QString();
        return printOutput(GVCLIHelpText(name.isEmpty() ? QStringLiteral("orviacli") : name));
    }
    case Operation::Fail:
        return printLine(command.message, 1);
    case Operation::RunScriptFile:
        return runScriptFile(command);
    case Operation::RunScriptStdin:
        return runScriptStdin();
    case Operation::Automation:
        // The server's tools run their scripts in the editor, started when none runs.
        GVSetMCPScriptRunner(GVRunJavaScriptInApplication);
        return GVRunMCPServer(argc, argv);
    case Operation::Diff:
        if (!GVSendDiffPaths(GVAbsolutePathArgument(command.path), GVAbsolutePathArgument(command.secondPath),
                             &error))
            return printLine(error, 1);
        GVActivateApplication();
        return 0;
    case Operation::Screenshot:
        if (!GVSendScreenshot(true, command.appName, command.delay, &error)) return printLine(error, 1);
        // Tests whether a delay was given, not its value, so even "-delay 0" leaves the editor
        // unactivated.
        if (!command.delayGiven) GVActivateApplication();
        return 0;
    case Operation::OpenImage:
        return openImage(command.path);
    }
    return 1;
}
