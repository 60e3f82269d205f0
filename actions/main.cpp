// orvia-action: runs one workflow action on files, as a workflow host runs one step.
//
//   orvia-action <action> [--parameters <file.plist|file.json>] [--edit] <file>...
//
// The action is named by its bundle ("FormatSwitch") or class ("DKAChangeType"). The parameters file
// holds the action's parameters dictionary (or a workflow entry with "ActionParameters"): a property
// list, or a JSON object when its name ends in ".json". The output list is printed one path a line;
// an error the action reports is printed on standard error and ends the program with status 1.
// With --edit the action's view is shown instead, and its parameters are written back to the file
// when the window closes.
#include "DKActionParametersFile.h"
#include "DKActionRegistry.h"

#include <QApplication>
#include <QFileInfo>
#include <QWidget>
#include <cstdio>
#include <memory>

namespace {

void printLine(FILE *stream, const QString &line) {
    std::fputs(line.toUtf8().constData(), stream);
    std::fputc('\n', stream);
}

int usage() {
    printLine(stderr,
              QStringLiteral(
                  "usage: orvia-action <action> [--parameters <file.plist|file.json>] [--edit] <file>..."));
    printLine(stderr, QStringLiteral("actions: %1").arg(DKActionNames().join(QStringLiteral(", "))));
    return 1;
}

} // namespace

int main(int argc, char **argv) {
    bool edit = false;
    for (int i = 1; i < argc; ++i)
        if (qstrcmp(argv[i], "--edit") == 0) edit = true;
    // Only the editing window needs a display.
    std::unique_ptr<QCoreApplication> application(edit ? new QApplication(argc, argv)
                                                       : new QCoreApplication(argc, argv));

    QStringList arguments = QCoreApplication::arguments().mid(1);
    if (arguments.isEmpty() || arguments.first() == QLatin1String("--help") ||
        arguments.first() == QLatin1String("-h"))
        return usage();
    const QString name = arguments.takeFirst();
    QString parametersPath;
    QStringList files;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        if (argument == QLatin1String("--parameters")) {
            if (i + 1 >= arguments.size()) return usage();
            parametersPath = arguments[++i];
        } else if (argument == QLatin1String("--edit")) {
            continue;
        } else if (argument == QLatin1String("--")) {
            files += arguments.mid(i + 1);
            break;
        } else {
            // The actions hand the editor absolute paths only.
            files << QFileInfo(argument).absoluteFilePath();
        }
    }

    QVariantMap parameters;
    QString error;
    if (!parametersPath.isEmpty() && !DKActionParametersFile::read(parametersPath, &parameters, &error)) {
        printLine(stderr, QStringLiteral("Error: %1").arg(error));
        return 1;
    }
    std::unique_ptr<DKBundleAction> action =
        DKMakeAction(name, {{QStringLiteral("ActionParameters"), parameters}}, !parametersPath.isEmpty());
    if (!action) {
        printLine(stderr, QStringLiteral("Error: there is no action named %1").arg(name));
        return usage();
    }

    if (edit) {
        if (parametersPath.isEmpty()) {
            printLine(stderr, QStringLiteral("Error: --edit needs --parameters"));
            return 1;
        }
        std::unique_ptr<QWidget> view(action->loadView());
        if (!view) {
            printLine(stderr,
                      QStringLiteral("Error: the action %1 has no settings").arg(action->bundleName()));
            return 1;
        }
        view->setWindowTitle(action->bundleName());
        view->show();
        QApplication::exec();
        action->updateParameters();
        if (!DKActionParametersFile::write(parametersPath, action->parameters(), &error)) {
            printLine(stderr, QStringLiteral("Error: %1").arg(error));
            return 1;
        }
        return 0;
    }

    DKActionError failure;
    const QStringList output = action->runWithInput(files, &failure);
    for (const QString &path : output)
        printLine(stdout, path);
    std::fflush(stdout);
    if (failure.isSet()) {
        const QString message =
            failure.description.isEmpty() ? failure.scriptErrorMessage : failure.description;
        printLine(stderr, QStringLiteral("Error: %1").arg(message));
        return 1;
    }
    return 0;
}
