/*
 * Builds the JavaScript sources that carry out document work in the editor. Each script is one
 * function called on the spot that prints a single JSON object, either the data asked for or,
 * where a step can be seen to fail, an object with an `error` member. Arguments are pasted into
 * the source as they come, so callers must pass finished JavaScript, with texts first put through
 * GVJSLiteral. The list, info and screenshot scripts open with the same preamble and so describe a
 * document with the same fields.
 */
#include "GVMCPToolScripts.h"

#include "ae/ScriptLiteral.h"

#include <QStringList>

// The literal brings its own quotation marks, so the builders paste it without adding any.
QString GVJSLiteral(const QString &text) {
    return ae::javaScriptStringLiteral(text);
}

namespace {

// Empty entries become blank lines, and the last line gets no line feed.
QString joined(const QStringList &lines) {
    return lines.join(QLatin1Char('\n'));
}

// The opening of the scripts that print documents: a function that turns one document and its
// position into the object printed for it.
QStringList documentInfoPreamble() {
    // Leaves the outer function open: a script that starts with these lines must end with "})();".
    // `path` is null for a document without a file URL, and String() turns the bridged path into a
    // plain JavaScript text for JSON.stringify. `index` is whatever position the caller counts, so
    // its meaning depends on the list being walked.
    return {
        QStringLiteral("(function() {"),
        QStringLiteral("    function documentInfo(doc, index) {"),
        QStringLiteral("        var size = doc.canvasSize();"),
        QStringLiteral("        var url = doc.fileURL();"),
        QStringLiteral("        return {"),
        QStringLiteral("            index: index,"),
        QStringLiteral("            path: url ? String(url.path()) : null,"),
        QStringLiteral("            width: size.width,"),
        QStringLiteral("            height: size.height,"),
        QStringLiteral("            layers: doc.layers().count(),"),
        QStringLiteral("            sessionUUID: doc.sessionUUID()"),
        QStringLiteral("        };"),
        QStringLiteral("    }"),
        QString(),
    };
}

} // namespace

QString GVOpenDocumentJS(const QString &pathLiteral) {
    // The surrounding function makes the early `return` legal and keeps `doc` and `size` out of
    // the global scope. The literal is pasted three times: to open the file, to name it in the
    // error, and as the printed path when the document has no file URL. For "/tmp/a.png" the
    // second line reads orvia.open("/tmp/a.png").
    return joined({
        QStringLiteral("(function() {"),
        QStringLiteral("    var doc = orvia.open(") + pathLiteral + QStringLiteral(");"),
        QStringLiteral("    if (!doc) { print(JSON.stringify({error: \"Could not open \" + ") + pathLiteral +
            QStringLiteral("})); return; }"),
        QStringLiteral("    var size = doc.canvasSize();"),
        QStringLiteral("    print(JSON.stringify({"),
        QStringLiteral("        path: String(doc.fileURL() ? doc.fileURL().path() : ") + pathLiteral +
            QStringLiteral("),"),
        QStringLiteral("        width: size.width,"),
        QStringLiteral("        height: size.height,"),
        QStringLiteral("        layers: doc.layers().count(),"),
        QStringLiteral("        sessionUUID: doc.sessionUUID()"),
        QStringLiteral("    }));"),
        QStringLiteral("})();"),
    });
}

// `quality` is pasted as bare source, a number or the word null. With 0.8 the script takes the web
// export; with null it asks the document for data of the given type and writes that. The test is
// against null and not for truth, so a quality of 0 still means a web export. An input literal of
// null or "" picks the first of the ordered documents instead of opening a file.
QString GVExportDocumentJS(const QString &inputLiteral, const QString &outputLiteral,
                           const QString &typeLiteral, const QString &quality) {
    // After either way of writing, the script looks for the output file and prints an error when
    // there is none. The width and height it prints are those of the document's canvas, not values
    // read back from the file.
    return joined({
        QStringLiteral("(function() {"),
        QStringLiteral("    var inputPath = ") + inputLiteral + QStringLiteral(";"),
        QStringLiteral("    var outputPath = ") + outputLiteral + QStringLiteral(";"),
        QStringLiteral("    var uti = ") + typeLiteral + QStringLiteral(";"),
        QStringLiteral("    var quality = ") + quality + QStringLiteral(";"),
        QStringLiteral("    var doc = inputPath ? orvia.open(inputPath) : orvia.orderedDocuments()[0];"),
        QStringLiteral(
            "    if (!doc) { print(JSON.stringify({error: \"No document to export\"})); return; }"),
        QStringLiteral("    if (quality !== null) {"),
        QStringLiteral("        doc.webExportWithOptions({uti: uti, file: outputPath, quality: quality});"),
        QStringLiteral("    } else {"),
        QStringLiteral("        var data = doc.dataOfType(uti);"),
        QStringLiteral(
            "        if (!data) { print(JSON.stringify({error: \"Could not encode as \" + uti})); return; }"),
        QStringLiteral("        data.writeToFile(outputPath);"),
        QStringLiteral("    }"),
        QStringLiteral("    if (!NSFileManager.defaultManager().fileExistsAtPath_(outputPath)) {"),
        QStringLiteral(
            "        print(JSON.stringify({error: \"Export produced no file at \" + outputPath}));"),
        QStringLiteral("        return;"),
        QStringLiteral("    }"),
        QStringLiteral("    var size = doc.canvasSize();"),
        QStringLiteral("    print(JSON.stringify({"),
        QStringLiteral("        output_path: String(outputPath),"),
        QStringLiteral("        format: String(uti),"),
        QStringLiteral("        width: size.width,"),
        QStringLiteral("        height: size.height,"),
        QStringLiteral("        sessionUUID: doc.sessionUUID()"),
        QStringLiteral("    }));"),
        QStringLiteral("})();"),
    });
}

QString GVListDocumentsJS() {
    // The document list is a bridged object, hence count() and not length in the loop. With
    // nothing open the script prints {"documents":[]}, which is a result and not an error.
    return joined(documentInfoPreamble() +
                  QStringList{
                      QStringLiteral("    var openDocuments = orvia.allDocuments();"),
                      QStringLiteral("    var documents = [];"),
                      QString(),
                      QStringLiteral("    for (var docIndex = 0; docIndex < "
                                     "openDocuments.count(); docIndex++) {"),
                      QStringLiteral("        documents.push(documentInfo("
                                     "openDocuments[docIndex], docIndex));"),
                      QStringLiteral("    }"),
                      QString(),
                      QStringLiteral("    print(JSON.stringify({"),
                      QStringLiteral("        documents: documents"),
                      QStringLiteral("    }));"),
                      QStringLiteral("})();"),
                  });
}

QString GVDocumentInfoJS(const QString &sessionLiteral) {
    // The comparison is strict, so String() is needed to turn the bridged identifier into a plain
    // text, and `sessionLiteral` must be a text literal as well. The first match prints and
    // returns; the error below is reached only when the loop finds none. `index` counts the same
    // list as in GVListDocumentsJS, but it can shift as documents open and close, which is why the
    // search goes by sessionUUID.
    return joined(
        documentInfoPreamble() +
        QStringList{
            QStringLiteral("    var sessionUUID = ") + sessionLiteral + QStringLiteral(";"),
            QStringLiteral("    var openDocuments = orvia.allDocuments();"),
            QString(),
            QStringLiteral("    for (var docIndex = 0; docIndex < openDocuments.count(); docIndex++) {"),
            QStringLiteral("        var doc = openDocuments[docIndex];"),
            QStringLiteral("        if (String(doc.sessionUUID()) === sessionUUID) {"),
            QStringLiteral("            print(JSON.stringify(documentInfo(doc, docIndex)));"),
            QStringLiteral("            return;"),
            QStringLiteral("        }"),
            QStringLiteral("    }"),
            QString(),
            QStringLiteral("    print(JSON.stringify({"),
            QStringLiteral("        error: \"No open document found for sessionUUID: \" + sessionUUID"),
            QStringLiteral("    }));"),
            QStringLiteral("})();"),
        });
}

QString GVLayeredScreenshotJS(bool hideShadows) {
    // The flag is pasted as a bare true or false; in quotes, even "false" would count as true in
    // JavaScript. `index` here counts the documents the screenshot returned, starting from 0, so
    // it is not a position among all open documents.
    return joined(
        documentInfoPreamble() +
        QStringList{
            QStringLiteral("    var screenshotDocuments = orvia.takeLayeredScreenshotWithOptions({"),
            QStringLiteral("        hideShadows: ") +
                (hideShadows ? QStringLiteral("true") : QStringLiteral("false")),
            QStringLiteral("    });"),
            QStringLiteral("    var documents = [];"),
            QString(),
            QStringLiteral("    for (var screenshotIndex = 0; screenshotIndex < "
                           "screenshotDocuments.count(); screenshotIndex++) {"),
            QStringLiteral("        documents.push(documentInfo(screenshotDocuments[screenshotIndex], "
                           "screenshotIndex));"),
            QStringLiteral("    }"),
            QString(),
            QStringLiteral("    print(JSON.stringify({"),
            QStringLiteral("        documents: documents"),
            QStringLiteral("    }));"),
            QStringLiteral("})();"),
        });
}
