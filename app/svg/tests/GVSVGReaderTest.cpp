// The reader beyond the golden dumps: style-sheet parsers, exact path-data numbers, the
// limits on size and depth, truncated and hostile input, a decimal-comma locale, the outside oracle
// for path bounds and real files.
#include "SVGTreeDump.h"
#include "ns/Log.h"
#include "ns/tests/LogTestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QXmlStreamReader>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>
#include <iostream>

namespace {

QStringList fixturePaths() {
    QStringList paths;
    const QDir dir(QStringLiteral(ORVIA_TEST_DATA_DIR));
    for (const QString &name : dir.entryList({QStringLiteral("*.svg")}, QDir::Files, QDir::Name))
        paths << dir.filePath(name);
    return paths;
}

QByteArray readFile(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(GVCSSParsers, PatternAndCharacterReaders) {
    const auto rules =
        GVXCSSParser::parseCSS(QStringLiteral("/* x\n y */ .a { fill: red ; stroke: blue }\n#b{fill:red}"
                                              "\n.two\nlines{fill:a:b;stroke:c}"));
    ASSERT_EQ(rules.size(), 3);
    EXPECT_EQ(rules[0].selector, ".a");
    EXPECT_EQ(rules[0].declarations.value("stroke"), "blue");
    EXPECT_EQ(rules[1].selector, "#b");
    EXPECT_EQ(rules[2].selector, ".twolines");
    EXPECT_FALSE(rules[2].declarations.contains("fill")); // a second colon drops the declaration
    EXPECT_EQ(rules[2].declarations.value("stroke"), "c");
    EXPECT_EQ(rules[0].description(), "Selector: .a, Declarations: {fill = red; stroke = blue}");

    const auto character = GVCSSParser::parseCSS(QStringLiteral(".a { fill: red }\n.b { fill: blue"));
    ASSERT_EQ(character.size(), 1);
    EXPECT_EQ(character[0].selector, ".a");
    EXPECT_EQ(character[0].declarations.value("fill"), "red");
    const auto spaced =
        GVCSSParser::parseCSS(QStringLiteral("/**/ g   rect {font : 12px  Times ; fill:url(data:x)}"));
    ASSERT_EQ(spaced.size(), 1);
    // One pass joins pairs of blanks in the selector; blanks inside a value stay as written.
    EXPECT_EQ(spaced[0].selector, "g  rect");
    EXPECT_EQ(spaced[0].declarations.value("font"), "12px  Times");
    EXPECT_EQ(spaced[0].declarations.value("fill"), "url(data:x)"); // later colons belong to the value
    EXPECT_TRUE(GVXCSSParser::parseCSS(QStringLiteral("no braces")).isEmpty());
    EXPECT_TRUE(GVCSSParser::parseCSS(QStringLiteral("no braces")).isEmpty());
}

TEST(GVSVGPathData, ExactNumbers) {
    const auto q = GVSVGParser::bezierPathFromDAttribute(QStringLiteral("M0 0 Q 10 0 20 20"));
    ASSERT_TRUE(q);
    const cg::PathElement curve = q->nspath().element(1);
    ASSERT_EQ(curve.type, cg::PathElementType::CurveTo);
    EXPECT_DOUBLE_EQ(curve.points[0].x(), 20.0 / 3);
    EXPECT_DOUBLE_EQ(curve.points[0].y(), 0);
    EXPECT_DOUBLE_EQ(curve.points[1].x(), 40.0 / 3);
    EXPECT_DOUBLE_EQ(curve.points[1].y(), 20.0 / 3);
    // Radii too small for the end points are scaled so that the arc just reaches: a half circle.
    const auto arc = GVSVGParser::bezierPathFromDAttribute(QStringLiteral("M0 0 A 1 2 0 0 1 10 0"));
    ASSERT_TRUE(arc);
    const QRectF bounds = arc->nspath().bounds();
    EXPECT_NEAR(bounds.width(), 10, 1e-9);
    EXPECT_NEAR(bounds.height(), 10, 1e-3); // ry scaled with rx: 2 · 2.5
    EXPECT_EQ(arc->nspath().elements().back().points[2], QPointF(10, 0));
    EXPECT_FALSE(GVSVGParser::bezierPathFromDAttribute(QString()));
}

TEST(GVSVGParserLimits, NestingDepth) {
    auto nested = [](int depth) {
        QByteArray svg = "<svg xmlns=\"http://www.w3.org/2000/svg\">";
        for (int i = 0; i < depth; ++i)
            svg += "<g>";
        svg += "<rect width=\"1\" height=\"1\"/>";
        for (int i = 0; i < depth; ++i)
            svg += "</g>";
        return svg + "</svg>";
    };
    EXPECT_TRUE(GVSVGParser::parseData(nested(GVSVGParser::kMaximumGroupDepth)));
    ns::Error error;
    EXPECT_FALSE(GVSVGParser::parseData(nested(GVSVGParser::kMaximumGroupDepth + 1), &error));
    EXPECT_EQ(error.domain(), GVSVGParserErrorDomain);
    EXPECT_EQ(error.code(), int(GVSVGParserError::NestingTooDeep));
    EXPECT_FALSE(GVSVGParser::parseData(nested(100000), &error));
    EXPECT_EQ(error.code(), int(GVSVGParserError::NestingTooDeep));
    EXPECT_TRUE(error.description().contains(QStringLiteral("512")));

    // Use elements cannot stack copies past the limit either.
    QByteArray uses =
        "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\">";
    QByteArray close;
    for (int i = 0; i < 300; ++i)
        uses += "<g id=\"a" + QByteArray::number(i) + "\">", close += "</g>";
    uses += close + "<g id=\"b\"><use xlink:href=\"#a0\"/><use xlink:href=\"#a0\"/></g>";
    uses += "<g><g><use xlink:href=\"#b\"/></g></g><use xlink:href=\"#b\"/></svg>";
    EXPECT_TRUE(GVSVGParser::parseData(uses.replace("<g><g><use xlink:href=\"#b\"/></g></g>", "")));
    EXPECT_FALSE(GVSVGParser::parseData(QByteArray("<svg xmlns:xlink=\"http://www.w3.org/1999/xlink\">") +
                                            QByteArray("<g id=\"a\">") + QByteArray("<g>").repeated(299) +
                                            QByteArray("</g>").repeated(300) +
                                            QByteArray("<g>").repeated(300) + "<use xlink:href=\"#a\"/>" +
                                            QByteArray("</g>").repeated(300) + "</svg>",
                                        &error));
    EXPECT_EQ(error.code(), int(GVSVGParserError::NestingTooDeep));
}

TEST(GVSVGParserLimits, UseBombEndsWithAnError) {
    // Ten uses of the level below on each of seven levels: 10^7 rects from under a kilobyte.
    QByteArray svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\">"
                     "<g id=\"l0\"><rect width=\"1\" height=\"1\"/></g>";
    for (int level = 1; level <= 7; ++level) {
        svg += "<g id=\"l" + QByteArray::number(level) + "\">";
        for (int i = 0; i < 10; ++i)
            svg += "<use xlink:href=\"#l" + QByteArray::number(level - 1) + "\"/>";
        svg += "</g>";
    }
    svg += "</svg>";
    ASSERT_LT(svg.size(), 4096);
    ns::Error error;
    EXPECT_FALSE(GVSVGParser::parseData(svg, &error));
    EXPECT_EQ(error.domain(), GVSVGParserErrorDomain);
    EXPECT_EQ(error.code(), int(GVSVGParserError::TooManyElements));
    EXPECT_TRUE(error.description().contains(QStringLiteral("1000000")));
}

TEST(GVSVGParserLimits, PendingUseBombEndsWithAnError) {
    // Uses that name a group of 111 111 elements before it exists: they wait for the end of the parse
    // and then pass the limit there.
    QByteArray svg =
        "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\">";
    for (int i = 0; i < 10; ++i)
        svg += "<use xlink:href=\"#l5\"/>";
    svg += "<g id=\"l0\"><rect width=\"1\" height=\"1\"/></g>";
    for (int level = 1; level <= 5; ++level) {
        svg += "<g id=\"l" + QByteArray::number(level) + "\">";
        for (int i = 0; i < 10; ++i)
            svg += "<use xlink:href=\"#l" + QByteArray::number(level - 1) + "\"/>";
        svg += "</g>";
    }
    svg += "</svg>";
    ns::Error error;
    EXPECT_FALSE(GVSVGParser::parseData(svg, &error));
    EXPECT_EQ(error.code(), int(GVSVGParserError::TooManyElements));
}

TEST(GVSVGParserLimits, UsesCannotMultiplyALongPath) {
    // A path of 1000 segments in a few hundred bytes, used through three levels of ten uses each.
    QByteArray svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\">"
                     "<g id=\"l0\"><path d=\"M0 0" +
                     QByteArray(" 1 1").repeated(1000) + "\"/></g>";
    for (int level = 1; level <= 4; ++level) {
        svg += "<g id=\"l" + QByteArray::number(level) + "\">";
        for (int i = 0; i < 10; ++i)
            svg += "<use xlink:href=\"#l" + QByteArray::number(level - 1) + "\"/>";
        svg += "</g>";
    }
    svg += "</svg>";
    ASSERT_LT(svg.size(), 8192);
    ns::Error error;
    EXPECT_FALSE(GVSVGParser::parseData(svg, &error));
    EXPECT_EQ(error.code(), int(GVSVGParserError::TooMuchCopiedContent));
}

TEST(GVSVGParserHostile, TruncationsNeverCrash) {
    for (const QString &path : fixturePaths()) {
        const QByteArray data = readFile(path);
        for (qsizetype cut = 0; cut < data.size(); cut += 50) {
            LogCapture log;
            ns::Error error;
            const auto document = GVSVGParser::parseData(data.left(cut), &error);
            // A cut file is malformed XML: it ends with the parser's message and position.
            if (!document) {
                EXPECT_FALSE(error.description().isEmpty());
            }
        }
    }
}

TEST(GVSVGParserHostile, ErrorsCarryMessageLineAndColumn) {
    ns::Error error;
    EXPECT_FALSE(GVSVGParser::parseData("<svg>\n  <rect></svg>", &error));
    EXPECT_EQ(error.domain(), "NSXMLParserErrorDomain");
    EXPECT_EQ(error.userInfo().value("NSXMLParserErrorLineNumber").toLongLong(), 2);
    EXPECT_GT(error.userInfo().value("NSXMLParserErrorColumn").toLongLong(), 0);
    const auto empty = GVSVGParser::parseData("<root><child/></root>");
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->children.size(), 0);
    EXPECT_EQ(empty->width, 0);
}

TEST(GVSVGParserHostile, OutsideImageReferencesAreNotLoaded) {
    const auto document = GVSVGParser::parseData(
        "<svg xmlns=\"http://www.w3.org/2000/svg\"><image id=\"net\" href=\"http://192.0.2.1/x.png\"/>"
        "<image id=\"file\" href=\"/etc/passwd\"/><image id=\"up\" href=\"../../x.png\"/></svg>");
    ASSERT_TRUE(document);
    const QUrl base = QUrl::fromLocalFile(QStringLiteral(ORVIA_TEST_DATA_DIR "/file.svg"));
    LogCapture log;
    for (const auto &child : document->children)
        EXPECT_FALSE(std::static_pointer_cast<GVSVGImage>(child)->imageRelativeToURL(base));
    EXPECT_EQ(log.lines.size(), 3);
}

TEST(GVSVGParserLocale, DecimalCommaLocaleGivesTheSameNumbers) {
    QStringList before;
    for (const QString &path : fixturePaths())
        if (auto d = GVSVGParser::parseData(readFile(path))) before << SVGTreeDump(*d);
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const std::string cLocale = setlocale(LC_NUMERIC, nullptr);
    // The C library's German locale, compiled into a private folder when the system has none.
    QTemporaryDir localeFolder;
    bool commaLocale = setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    if (!commaLocale && localeFolder.isValid() &&
        QProcess::execute(QStringLiteral("localedef"),
                          {QStringLiteral("-i"), QStringLiteral("de_DE"), QStringLiteral("-f"),
                           QStringLiteral("UTF-8"), localeFolder.filePath(QStringLiteral("de_DE.UTF-8"))}) >=
            0) {
        qputenv("LOCPATH", localeFolder.path().toLocal8Bit());
        commaLocale = setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    }
    if (commaLocale)
        EXPECT_EQ(strtod("1.5", nullptr), 1.0) << "the decimal-comma locale is in force";
    else
        std::cerr << "no decimal-comma C locale here: only Qt's default locale is German\n";
    QStringList after;
    for (const QString &path : fixturePaths())
        if (auto d = GVSVGParser::parseData(readFile(path))) after << SVGTreeDump(*d);
    setlocale(LC_NUMERIC, cLocale.c_str());
    qunsetenv("LOCPATH");
    QLocale::setDefault(previous);
    EXPECT_EQ(before, after);
    EXPECT_GT(before.size(), 20);
}

namespace {

// The paths of a parsed tree with their "d" text and their bounds here.
void collectPaths(const GVSVGElement &element, QList<std::pair<QString, QRectF>> &out) {
    if (auto path = dynamic_cast<const GVSVGPathPath *>(&element))
        if (path->parsedPath && path->parsedPath->nspath().elementCount() > 1)
            out.append({path->dAttribute, path->parsedPath->nspath().bounds()});
    if (auto group = dynamic_cast<const GVSVGGroup *>(&element))
        for (const auto &child : group->children)
            collectPaths(*child, out);
}

// The SVG files under the folders named in ORVIA_SVG_SWEEP_FOLDERS (colon-separated): the sweep over
// installed files that tools/svg-sweep/sweep.sh runs. Empty in a normal test run.
QStringList sweepFiles() {
    QStringList files;
    for (const QString &folder :
         qEnvironmentVariable("ORVIA_SVG_SWEEP_FOLDERS").split(u':', Qt::SkipEmptyParts)) {
        QDirIterator it(folder, {QStringLiteral("*.svg")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << it.next();
    }
    files.sort();
    return files;
}

// Paths whose reading here differs from the standard on purpose (implicit commands after a close,
// bytes that end the scan, segments before the first move).
const QSet<QString> kDeliberateDifferences = {
    QStringLiteral("M 0 0 L 10 10 Z 5 5"), QStringLiteral("L 5 5 10 0"), QStringLiteral("M0 0 L 1 1 2 # 3 3"),
    QStringLiteral("M0 0 X L10 10"), QStringLiteral("M1e1 2E-1 L 1e 5")};

} // namespace

// The bounds of every path of the fixtures agree with those the outside reader (python3-svgelements)
// gave, kept in data/path-bounds.tsv ("x0 y0 x1 y1" or "none", a tab, the "d" text). The table is
// made by tools/svg-sweep/make-path-bounds.sh; nothing outside the tree is read here.
TEST(GVSVGOracle, PathBoundsMatchTheOutsideReader) {
    QFile table(QStringLiteral(ORVIA_TEST_DATA_DIR "/path-bounds.tsv"));
    ASSERT_TRUE(table.open(QIODevice::ReadOnly | QIODevice::Text));
    QHash<QString, QString> theirBoxes;
    for (const QString &line : QString::fromUtf8(table.readAll()).split(u'\n', Qt::SkipEmptyParts)) {
        const qsizetype tab = line.indexOf(u'\t');
        if (tab > 0) theirBoxes.insert(line.mid(tab + 1), line.left(tab));
    }
    QList<std::pair<QString, QRectF>> paths;
    LogCapture log;
    for (const QString &file : fixturePaths())
        if (auto d = GVSVGParser::parseData(readFile(file))) collectPaths(*d, paths);
    int compared = 0;
    for (const auto &[text, ours] : paths) {
        const QString d = QString(text).replace(u'\n', u' ');
        ASSERT_TRUE(theirBoxes.contains(d)) << "no committed box for " << d.left(120).toStdString();
        const QString box = theirBoxes.value(d);
        if (box == u"none" || kDeliberateDifferences.contains(text)) continue;
        const QStringList v = box.split(u' ');
        const QRectF theirs(QPointF(v[0].toDouble(), v[1].toDouble()),
                            QPointF(v[2].toDouble(), v[3].toDouble()));
        const double tolerance = 1e-3 * std::max({1.0, theirs.width(), theirs.height()});
        EXPECT_NEAR(ours.left(), theirs.left(), tolerance) << d.left(120).toStdString();
        EXPECT_NEAR(ours.top(), theirs.top(), tolerance) << d.left(120).toStdString();
        EXPECT_NEAR(ours.right(), theirs.right(), tolerance) << d.left(120).toStdString();
        EXPECT_NEAR(ours.bottom(), theirs.bottom(), tolerance) << d.left(120).toStdString();
        ++compared;
    }
    EXPECT_GT(compared, 15);
}

// The sweep over installed files (tools/svg-sweep/sweep.sh sets the folders): every file parses and
// its paths' "d" texts and bounds are written to ORVIA_SVG_SWEEP_OUTPUT for the tool to compare.
// Skipped in a normal test run.
TEST(GVSVGSweep, InstalledFiles) {
    const QStringList files = sweepFiles();
    if (files.isEmpty()) GTEST_SKIP() << "no sweep folders named (tools/svg-sweep/sweep.sh runs this)";
    QFile output(qEnvironmentVariable("ORVIA_SVG_SWEEP_OUTPUT"));
    ASSERT_TRUE(output.open(QIODevice::WriteOnly | QIODevice::Truncate));
    LogCapture log;
    int failed = 0;
    for (const QString &file : files) {
        ns::Error error;
        const auto document = GVSVGParser::parseURL(QUrl::fromLocalFile(file), &error);
        if (!document) {
            ++failed;
            std::cout << "not read: " << file.toStdString() << ": " << error.description().toStdString()
                      << "\n";
            continue;
        }
        QList<std::pair<QString, QRectF>> paths;
        collectPaths(*document, paths);
        for (const auto &[d, box] : paths)
            output.write(QStringLiteral("%1 %2 %3 %4\t%5\t%6\n")
                             .arg(box.left(), 0, 'g', 17)
                             .arg(box.top(), 0, 'g', 17)
                             .arg(box.right(), 0, 'g', 17)
                             .arg(box.bottom(), 0, 'g', 17)
                             .arg(file, QString(d).replace(u'\n', u' '))
                             .toUtf8());
    }
    std::cout << files.size() << " files, " << failed << " not read\n";
}

// Numbers beyond what the element tree holds (single precision) would arrive as infinities and
// infinite matrices: the data is refused with a message naming the attribute. Large finite numbers
// within the range, and digits in names and references, are read.
TEST(GVSVGParserHostile, NumbersOutOfRangeAreRefused) {
    const auto svg = [](const QByteArray &body) {
        return "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\">" +
               body + "</svg>";
    };
    const struct {
        const char *body, *attribute;
    } refused[] = {
        {"<rect width=\"1e400\" height=\"1\"/>", "width"},
        {"<g transform=\"scale(1e300)\"><rect width=\"1\" height=\"1\"/></g>", "transform"},
        {"<path d=\"M0 0L1e308 0L-1e308 1Z\"/>", "d"},
        {"<path d=\"M0,0L1e39,5\"/>", "d"},
        {"<rect width=\"1\" height=\"1\" style=\"stroke-width: 1e400\"/>", "style"},
        {"<circle r=\"100000000000000000000000000000000000000000000000000\"/>", "r"},
    };
    for (const auto &c : refused) {
        ns::Error error;
        EXPECT_FALSE(GVSVGParser::parseData(svg(c.body), &error)) << c.body;
        EXPECT_EQ(error.domain(), GVSVGParserErrorDomain) << c.body;
        EXPECT_EQ(error.code(), int(GVSVGParserError::NumberOutOfRange)) << c.body;
        EXPECT_TRUE(error.description().contains(QString::fromLatin1(c.attribute))) << c.body;
    }
    for (const char *body :
         {"<rect id=\"a1e400\" class=\"b1e99\" width=\"1e38\" height=\"1\"/>",
          "<use xlink:href=\"#a1e400\"/>", "<path d=\"M0 0L3e38 0L-3e38 1Z\"/>",
          // Hex colours and fragment references whose digits read like an exponent.
          "<rect width=\"1\" height=\"1\" fill=\"#2e2895\" stroke=\"#9E99AA\"/>",
          "<rect width=\"1\" height=\"1\" style=\"fill:#4e4444\" filter=\"url(#f1e400)\"/>",
          "<linearGradient id=\"g\"><stop offset=\"0\" stop-color=\"#2e2895\"/></linearGradient>",
          "<image width=\"1\" height=\"1\" xlink:href=\"data:image/png;base64,AA1e999A\"/>"}) {
        ns::Error error;
        const auto document = GVSVGParser::parseData(svg(body), &error);
        EXPECT_TRUE(document) << body << ": " << error.description().toStdString();
    }
}
