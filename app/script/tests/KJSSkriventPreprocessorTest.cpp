// The older dialect's preprocessor: bracket messages, at-sign and triple-quoted strings, imports,
// type names and comments, with golden texts.

#include "script/KJSSkriventPreprocessor.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// One row gives one test. The name becomes the test's suffix, so it must be unique and made of
// letters, digits or underscores, as GoogleTest requires.
struct Case {
    const char *name;
    const char *source;
    const char *expected;
};

// Rows are compared character for character, so odd spacing such as that in "( x  ,y)" is part of
// the expected text. Brackets are rewritten only when they hold a message: [obj setValue:x
// forKey:y] changes, while [1, 2, 3] and a[i + 1] stay as they are. A C type becomes var at top
// level but is kept inside the parentheses of a for loop. In a triple-quoted string both a CRLF
// pair and a lone CR come out as the two characters of an escaped newline, so the literal ends up
// on one line.
const Case kGoldenCases[] = {
    {"TwoKeywordSend", "[obj setValue:x forKey:y]", "obj.setValue_forKey_( x  ,y)"},
    {"AllocInit", "[[NSString alloc] init]", "NSString. alloc(). init()"},
    {"ArrayOfNumbers", "var a = [1, 2, 3];", "var a = [1, 2, 3];"},
    {"ArrayOfWords", "var a = [b, c, d];", "var a = [b, c, d];"},
    {"EmptyArray", "var a = [];", "var a = [];"},
    {"IndexExpression", "a[i + 1]", "a[i + 1]"},
    {"AtSignString", "var s = @\"hi\";", "var s = NSString.stringWithString_( \"hi\");"},
    {"TripleQuotedTwoLines", "var s = \"\"\"one\ntwo\"\"\";", "var s = \"one\\ntwo\";"},
    {"TripleQuotedCRLF", "s = \"\"\"a\r\nb\rc\"\"\"", "s = \"a\\nb\\nc\""},
    {"EmptyTripleQuoted", "x(\"\"\"\"\"\");", "x();"},
    {"TripleQuotedEscapesQuotesAndBackslashes", "s = \"\"\"a\\b\"c\"\"\"", "s = \"a\\\\b\\\"c\""},
    {"UnclosedTripleQuote", "a = 1; s = \"\"\"never\nclosed",
     "a = 1; s = throw new SyntaxError('Unclosed triple-quoted string')"},
    {"IntAtTopLevel", "int i = 3;", "var i = 3;"},
    {"IntInsideForLoop", "for (int i = 0; i < 2; i++) {}", "for (int i = 0; i < 2; i++) {}"},
    {"CommentsGone", "a = 1; // note\nb = 2; /* more */", "a = 1; \nb = 2; "},
    {"AtSignAtTheEnd", "a = b @", "a = b @"},
    {"TwoAtSigns", "x = @@y", "x = @@y"},
    {"ImportWithoutBaseURL", "@import 'lib.js'\nx();",
     "throw new Error('Unable to import lib.js because there is no base URL')\nx();"},
    {"AbsoluteImportWithoutBaseURL", "@import '/tmp/lib.js'\n",
     "throw new Error('Unable to import /tmp/lib.js because there is no base URL')\n"},
    {"UnmatchedCloseVanishes", "a = 1)]", "a = 1"},
    {"UnclosedGroupDropped", "f(1, 2", "f"},
};

class KJSSkriventPreprocessorGolden : public ::testing::TestWithParam<Case> {};

TEST_P(KJSSkriventPreprocessorGolden, RewritesAsExpected) {
    const Case &c = GetParam();
    EXPECT_EQ(KJSSkriventPreprocessor::preprocessCode(QString::fromUtf8(c.source)).toStdString(),
              std::string(c.expected));
}

INSTANTIATE_TEST_SUITE_P(Cases, KJSSkriventPreprocessorGolden, ::testing::ValuesIn(kGoldenCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(KJSSkriventPreprocessor, FixTypeToVarNamesTheCTypes) {
    // Each listed name must turn into var, while the char check below shows that any name outside
    // the set is handed back unchanged.
    for (const char *type :
         {"double", "float", "CGFloat", "long", "NSInteger", "NSUInteger", "id", "bool", "BOOL", "int"})
        EXPECT_EQ(KJSSkriventPreprocessor::fixTypeToVar(QString::fromLatin1(type)), QStringLiteral("var"))
            << type;
    EXPECT_EQ(KJSSkriventPreprocessor::fixTypeToVar(QStringLiteral("char")), QStringLiteral("char"));
}

TEST(KJSSkriventPreprocessor, DoubleImportWritesOneCopyAndASkippingLine) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile lib(dir.filePath(QStringLiteral("lib.js")));
    ASSERT_TRUE(lib.open(QIODevice::WriteOnly));
    lib.write("var fromLib = 1;");
    lib.close();
    const QUrl base = QUrl::fromLocalFile(dir.filePath(QStringLiteral("main.skrivent")));
    // The list is read and extended by processImports. It starts with the importing file itself,
    // and the first import adds lib.js to it, which is how the second import is recognised.
    QList<QUrl> imported{base};
    const QString out = KJSSkriventPreprocessor::processImports(
        QStringLiteral("@import 'lib.js'\n@import 'lib.js'\ngo();"), base, imported);
    // The newline that ended each import line survives. The skipping line also brings its own,
    // which is why a blank line stands before go().
    EXPECT_EQ(out,
              QStringLiteral("// imported from lib.js\nvar fromLib = 1;\n// skipping already imported file "
                             "from lib.js\n\ngo();"));
}

TEST(KJSSkriventPreprocessor, TheBaseURLItselfCountsAsImported) {
    // No file is written at this path. Getting the skipping line rather than a read error shows
    // that the list is consulted before the file is opened.
    QTemporaryDir dir;
    const QString main = dir.filePath(QStringLiteral("main.skrivent"));
    QList<QUrl> imported{QUrl::fromLocalFile(main)};
    const QString out = KJSSkriventPreprocessor::processImports(QStringLiteral("@import '%1'\n").arg(main),
                                                                QUrl::fromLocalFile(main), imported);
    EXPECT_EQ(out, QStringLiteral("// skipping already imported file from %1\n\n").arg(main));
}

TEST(KJSSkriventPreprocessor, AnUnreadableImportBecomesAMessageStatement) {
    QTemporaryDir dir;
    const QString out = KJSSkriventPreprocessor::preprocessCode(
        QStringLiteral("@import 'missing.js'\n"), QUrl::fromLocalFile(dir.filePath(QStringLiteral("m.js"))));
    // Only the start is compared, because the reason after "because" depends on the failed read.
    // Unlike an import without a base URL, which becomes a throw, this one becomes a plain string
    // statement.
    EXPECT_TRUE(out.startsWith(QStringLiteral("'Unable to import missing.js because "))) << out.toStdString();
}

TEST(KJSSkriventPreprocessor, NestedImportsResolveAgainstTheTopLevelFolder) {
    QTemporaryDir dir;
    QDir(dir.path()).mkdir(QStringLiteral("sub"));
    // An ASSERT inside the lambda returns from the lambda only, not from the test. The QFile
    // destructor closes and flushes the file, so the text is on disk before the imports are
    // processed.
    auto write = [&](const QString &name, const QByteArray &text) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    };
    // This import is the deciding one: resolved against its own folder it would be sub/b.js, which
    // does not exist, and resolved against the folder of m.js it finds the b.js written next.
    write(QStringLiteral("sub/a.js"), "@import 'b.js'\nA;");
    write(QStringLiteral("b.js"), "B;");
    QList<QUrl> imported;
    const QString out = KJSSkriventPreprocessor::processImports(
        QStringLiteral("@import 'sub/a.js'\n"), QUrl::fromLocalFile(dir.filePath(QStringLiteral("m.js"))),
        imported);
    EXPECT_TRUE(out.contains(QStringLiteral("// imported from b.js\nB;"))) << out.toStdString();
}

} // namespace
