// The scripts the tools run, as text: their exact lines, and the string literals that carry every value
// a client sends.
#include "GVMCPToolScripts.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

namespace {

// Reads a literal back the way a JavaScript engine would for these escapes: as one JSON string.
QString readBack(const QString &literal) {
    // Qt's parser takes only an object or an array at the top level, so the bare literal is
    // wrapped in brackets and read back as element 0. A literal that does not parse fails the
    // check below, yet the function goes on and returns an empty string.
    const QJsonDocument document = QJsonDocument::fromJson(("[" + literal + "]").toUtf8());
    EXPECT_TRUE(document.isArray()) << literal.toStdString();
    return document.array().at(0).toString();
}

} // namespace

// Each text is checked twice, against its exact literal and by reading that literal back. U+2028
// and U+2029 are escaped because older JavaScript engines take them as line ends inside a string.
// The lone surrogate is escaped because UTF-8 cannot hold it, so the raw character would be lost
// in conversion; a proper pair, as in U+1F600, stays as it is.
TEST(GVJSLiteral, EscapesWhatWouldEndOrBendTheLiteralAndKeepsTheRest) {
    const struct {
        const char *name;
        QString text;
        QString literal;
    } cases[] = {
        {"plain letters", QStringLiteral("abc"), QStringLiteral("\"abc\"")},
        {"empty", QString(), QStringLiteral("\"\"")},
        {"quote backslash solidus", QStringLiteral("a\"b\\c/d"), QStringLiteral("\"a\\\"b\\\\c\\/d\"")},
        {"control characters", QStringLiteral("\n\t\r\b\f"), QStringLiteral("\"\\n\\t\\r\\b\\f\"")},
        {"other controls", QString(QChar(0x01)) + QChar(0x1f), QStringLiteral("\"\\u0001\\u001f\"")},
        {"line and paragraph separators", QString(QChar(0x2028)) + QChar(0x2029),
         QStringLiteral("\"\\u2028\\u2029\"")},
        {"non-ASCII kept", QStringLiteral("Bild \u00e4\u2014\U0001F600"),
         QStringLiteral("\"Bild \u00e4\u2014\U0001F600\"")},
        {"lone surrogate", QString(QChar(0xd800)) + QLatin1Char('x'), QStringLiteral("\"\\ud800x\"")},
        {"script breaking out", QStringLiteral("\"); orvia.quit(); (\""),
         QStringLiteral("\"\\\"); orvia.quit(); (\\\"\"")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString literal = GVJSLiteral(c.text);
        EXPECT_EQ(literal.toStdString(), c.literal.toStdString());
        // A raw line feed inside a quoted JavaScript string is a syntax error, so the literal has
        // to stay on one line.
        EXPECT_FALSE(literal.contains(QLatin1Char('\n')));
        // The empty case passes although its text is a null QString, because Qt's == treats null
        // and empty strings as equal.
        EXPECT_EQ(readBack(literal), c.text);
    }
}

// The builder takes JavaScript source, not a plain path: it pastes its argument as it stands and
// adds no quotes or escapes, so callers must run the path through GVJSLiteral first. The quote in
// the file name would show a place that was given the raw path instead.
TEST(GVToolScripts, OpenScriptInsertsThePathLiteralThreeTimes) {
    const QString expected = QStringLiteral(R"((function() {
    var doc = orvia.open("\/tmp\/a\"b.png");
    if (!doc) { print(JSON.stringify({error: "Could not open " + "\/tmp\/a\"b.png"})); return; }
    var size = doc.canvasSize();
    print(JSON.stringify({
        path: String(doc.fileURL() ? doc.fileURL().path() : "\/tmp\/a\"b.png"),
        width: size.width,
        height: size.height,
        layers: doc.layers().count(),
        sessionUUID: doc.sessionUUID()
    }));
})();)");
    EXPECT_EQ(GVOpenDocumentJS(GVJSLiteral(QStringLiteral("/tmp/a\"b.png"))).toStdString(),
              expected.toStdString());
}

// Input path and quality may each be the bare word null, and the script branches on that. A null
// input takes the first ordered document. Quality is compared with null rather than tested for
// truth, so 0 would still count as given and take the web export branch.
TEST(GVToolScripts, ExportScriptHoldsItsFourValues) {
    const QString expected = QStringLiteral(R"((function() {
    var inputPath = null;
    var outputPath = "\/out\/x.jpg";
    var uti = "public.jpeg";
    var quality = 80;
    var doc = inputPath ? orvia.open(inputPath) : orvia.orderedDocuments()[0];
    if (!doc) { print(JSON.stringify({error: "No document to export"})); return; }
    if (quality !== null) {
        doc.webExportWithOptions({uti: uti, file: outputPath, quality: quality});
    } else {
        var data = doc.dataOfType(uti);
        if (!data) { print(JSON.stringify({error: "Could not encode as " + uti})); return; }
        data.writeToFile(outputPath);
    }
    if (!NSFileManager.defaultManager().fileExistsAtPath_(outputPath)) {
        print(JSON.stringify({error: "Export produced no file at " + outputPath}));
        return;
    }
    var size = doc.canvasSize();
    print(JSON.stringify({
        output_path: String(outputPath),
        format: String(uti),
        width: size.width,
        height: size.height,
        sessionUUID: doc.sessionUUID()
    }));
})();)");
    // All four arguments are pasted as source in the order input, output, type, quality. That is
    // why null and 80 go in unquoted while the two strings go through GVJSLiteral.
    EXPECT_EQ(GVExportDocumentJS(QStringLiteral("null"), GVJSLiteral(QStringLiteral("/out/x.jpg")),
                                 GVJSLiteral(QStringLiteral("public.jpeg")), QStringLiteral("80"))
                  .toStdString(),
              expected.toStdString());
}

namespace {

// Shared start of the list, info and screenshot scripts. It opens the outer function and leaves it
// open; the text each test appends closes it, so neither half is valid JavaScript alone. A
// document without a file URL reports a null path.
const char *preamble = R"((function() {
    function documentInfo(doc, index) {
        var size = doc.canvasSize();
        var url = doc.fileURL();
        return {
            index: index,
            path: url ? String(url.path()) : null,
            width: size.width,
            height: size.height,
            layers: doc.layers().count(),
            sessionUUID: doc.sessionUUID()
        };
    }

)";

} // namespace

TEST(GVToolScripts, DocumentListScript) {
    const QString expected =
        QString::fromUtf8(preamble) + QStringLiteral(R"(    var openDocuments = orvia.allDocuments();
    var documents = [];

    for (var docIndex = 0; docIndex < openDocuments.count(); docIndex++) {
        documents.push(documentInfo(openDocuments[docIndex], docIndex));
    }

    print(JSON.stringify({
        documents: documents
    }));
})();)");
    EXPECT_EQ(GVListDocumentsJS().toStdString(), expected.toStdString());
}

TEST(GVToolScripts, DocumentInfoScriptComparesTheSessionLiteral) {
    // The id is wrapped in String() because === is false between a string object and a plain
    // string. The return inside the loop leaves the whole script, so the error is printed only
    // after no document matched.
    const QString expected = QString::fromUtf8(preamble) + QStringLiteral(R"(    var sessionUUID = "A\"B";
    var openDocuments = orvia.allDocuments();

    for (var docIndex = 0; docIndex < openDocuments.count(); docIndex++) {
        var doc = openDocuments[docIndex];
        if (String(doc.sessionUUID()) === sessionUUID) {
            print(JSON.stringify(documentInfo(doc, docIndex)));
            return;
        }
    }

    print(JSON.stringify({
        error: "No open document found for sessionUUID: " + sessionUUID
    }));
})();)");
    EXPECT_EQ(GVDocumentInfoJS(GVJSLiteral(QStringLiteral("A\"B"))).toStdString(), expected.toStdString());
}

TEST(GVToolScripts, ScreenshotScriptCarriesTheShadowWord) {
    // Here the index counts within the list the screenshot call returned, not within all open
    // documents.
    const QString expected =
        QString::fromUtf8(preamble) +
        QStringLiteral(R"(    var screenshotDocuments = orvia.takeLayeredScreenshotWithOptions({
        hideShadows: true
    });
    var documents = [];

    for (var screenshotIndex = 0; screenshotIndex < screenshotDocuments.count(); screenshotIndex++) {
        documents.push(documentInfo(screenshotDocuments[screenshotIndex], screenshotIndex));
    }

    print(JSON.stringify({
        documents: documents
    }));
})();)");
    EXPECT_EQ(GVLayeredScreenshotJS(true).toStdString(), expected.toStdString());
    // The second expectation is made from the first, so the two scripts may differ in this one
    // word and nowhere else.
    QString withoutShadows = expected;
    withoutShadows.replace(QStringLiteral("hideShadows: true"), QStringLiteral("hideShadows: false"));
    EXPECT_EQ(GVLayeredScreenshotJS(false).toStdString(), withoutShadows.toStdString());
}
