// The client mode hands its work to orviacli by replacing this process with it: one implementation
// of finding or starting the running copy, of the script and comparison events and of their error
// lines serves both programs. Nothing of the application is made before.

#include "shell/GVClientMode.h"

#include "shell/GVShellInfo.h"

#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <vector>

// Scans from the front and stops at the first match, so the position of an option settles what
// later words mean. For `orvia photo.png -js a.js -h` the match is -js at index 2: the result is
// HandToTool with {-js, a.js, -h}, -h travels along as a tool argument, and the words before the
// match are dropped. Matching is exact and case-sensitive.
GVClientModeRequest GVClientModeForArguments(const QStringList &arguments) {
    for (qsizetype index = 0; index < arguments.size(); ++index) {
        const QString &word = arguments.at(index);
        if (word == QLatin1String("-h") || word == QLatin1String("--help"))
            return {GVClientModeRequest::Kind::Help, {}};
        if (word == QLatin1String("-js") || word == QLatin1String("-javascript") ||
            word == QLatin1String("-jsa") || word == QLatin1String("-jsio") || word == QLatin1String("-diff"))
            return {GVClientModeRequest::Kind::HandToTool, arguments.mid(index)};
    }
    return {};
}

QString GVClientModeUsageText(const QString &programName) {
    const char *lines[] = {
        " -diff <file1> <file2>      Open up a diff window for the two image paths.",
        " -h                         Display this help information.",
        " -js, -javascript <file.js> Run the JavaScript code in the file for the given path.",
        " -jsa <file.js>             Activate Orvia and run the Javascript in the given file path.",
        " -jsio                      Run JavaScript code read from stdin.",
        "",
        "In addition, a Skill for automating Orvia via JavaScript can be found at:",
    };
    QString text = QStringLiteral("Usage: \n") + programName + QStringLiteral(" [options...]\n");
    for (const char *line : lines)
        text += QString::fromUtf8(line) + QLatin1Char('\n');
    // The resources folder is known only at run time, so this line is joined on after the fixed
    // ones, with the same leading space.
    return text + QLatin1Char(' ') + GVResourcesFolder() + QStringLiteral("/skills/orvia-javascript-api\n");
}

void GVCheckArguments(int argc, char **argv) {
    QStringList arguments;
    for (int index = 0; index < argc; ++index)
        arguments << QString::fromLocal8Bit(argv[index]);
    const GVClientModeRequest request = GVClientModeForArguments(arguments);
    if (request.kind == GVClientModeRequest::Kind::None) return;
    if (request.kind == GVClientModeRequest::Kind::Help) {
        const QString name = argc > 0 ? QFileInfo(QString::fromLocal8Bit(argv[0])).fileName() : QString();
        std::fputs(
            GVClientModeUsageText(name.isEmpty() ? QStringLiteral("orvia") : name).toUtf8().constData(),
            stdout);
        std::fflush(stdout);
        std::exit(0);
    }
    // The tool beside this program (the build folder, or the installed bin folder), else on PATH.
    const QString self = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    const QString beside = QFileInfo(self).path() + QStringLiteral("/orviacli");
    std::vector<QByteArray> words;
    // With a slash in the name execvp runs exactly that path; the bare name makes it search PATH.
    words.push_back(QFileInfo(beside).isExecutable() ? QFile::encodeName(beside) : QByteArray("orviacli"));
    for (const QString &word : request.toolArguments)
        words.push_back(word.toLocal8Bit());
    // These pointers reach into the byte arrays in `words`, so that list must be complete before
    // the first one is taken and must stay alive until execvp.
    std::vector<char *> pointers;
    for (QByteArray &word : words)
        pointers.push_back(word.data());
    // execvp finds the end of the argument list by this null pointer.
    pointers.push_back(nullptr);
    // Text still waiting in the stdio buffer would be lost when the process image is replaced.
    std::fflush(stdout);
    // Does not return on success, so the lines below run only when orviacli could not be started.
    execvp(pointers.front(), pointers.data());
    std::fputs("Error: could not locate orviacli to run JavaScript.\n", stdout);
    std::fflush(stdout);
    std::exit(1);
}
