/*
 * Checks how CSV text is split into records and how a reader hands them out as headers, rows and
 * dictionaries. A table of cases drives the static parser directly; the later tests go through
 * reader objects built from a string or a path. The first record serves as the header, so row
 * indexes start at the record after it. Text that cannot be parsed gives no value and a log line,
 * which LogCapture records by replacing the process-wide sink for the length of a scope.
 */
#include "foundation/KLCSVReader.h"

#include "ns/Log.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Collects the lines of the system log while it lives.
struct LogCapture {
    // The sink holds a pointer to this object, so a capture must stay where it was built and must
    // not be copied. Nested captures have to end in reverse order, as scopes do, for the right
    // sink to come back.
    LogCapture() {
        previous = ns::setLogSink([this](const QString &line) { lines << line; });
    }
    ~LogCapture() { ns::setLogSink(previous); }
    int count(const QString &line) const { return int(lines.count(line)); }
    QStringList lines;
    ns::LogSink previous;
};

// An absent list and an empty one are different results: malformed text gives no value, while the
// empty text parses to zero records.
struct GrammarCase {
    const char *name;
    QByteArray text;
    // none: the text gives no records.
    std::optional<QList<QStringList>> records;
};

// GoogleTest finds this through the argument's namespace and prints the case name in failures;
// without it the raw bytes of the struct would be shown.
void PrintTo(const GrammarCase &c, std::ostream *os) {
    *os << c.name;
}

// Gives the nested braces of the table a definite type, so that they can fill the optional in
// GrammarCase.
QList<QStringList> R(std::initializer_list<QStringList> records) {
    return QList<QStringList>(records);
}

class KLCSVReaderGrammar : public testing::TestWithParam<GrammarCase> {};

TEST_P(KLCSVReaderGrammar, ParsesTheRecordsOfTheText) {
    const GrammarCase &c = GetParam();
    const auto parsed = KLCSVReader::parseCSVData(c.text);
    // Presence is compared first and stops the test on a difference, so the dereferences below
    // happen only when both sides hold a value.
    ASSERT_EQ(parsed.has_value(), c.records.has_value());
    if (c.records) EXPECT_EQ(*parsed, *c.records);
}

// Quoted fields keep their outer and doubled quotes, and blanks stay as well. A break ends a
// record but starts none at the end of the text: "a\n1\n" has two records, while "a\n1\n\n" has
// three, the last being one empty field. The U+2028 literal is split in two because a hex escape
// takes in all hex digits after it and would swallow the 1.
const GrammarCase grammarCases[] = {
    {"HeaderOnly", "a,b\n", R({{"a", "b"}})},
    {"LF", "a,b\n1,2\n3,4", R({{"a", "b"}, {"1", "2"}, {"3", "4"}})},
    {"CRLF", "a,b\r\n1,2\r\n", R({{"a", "b"}, {"1", "2"}})},
    {"CR", "a,b\r1,2\r", R({{"a", "b"}, {"1", "2"}})},
    {"MixedBreaks", "a\r\n1\n2\r3", R({{"a"}, {"1"}, {"2"}, {"3"}})},
    {"UnicodeLineSeparator",
     "a\xe2\x80\xa8"
     "1",
     R({{"a"}, {"1"}})},
    {"FinalBreakStartsNoRecord", "a\n1\n", R({{"a"}, {"1"}})},
    {"EmptyLineInTheMiddleIsOneEmptyField", "a\n\n1", R({{"a"}, {""}, {"1"}})},
    {"TwoBreaksAtTheEnd", "a\n1\n\n", R({{"a"}, {"1"}, {""}})},
    {"EmptyFields", ",\n,,", R({{"", ""}, {"", "", ""}})},
    {"QuotedFieldKeepsRawText", "n\n\"Smith, Jo\"", R({{"n"}, {"\"Smith, Jo\""}})},
    {"QuotedFieldHoldsBreakAndDoubledQuote", "n,m\n\"a\nb \"\"c\"\"\",x",
     R({{"n", "m"}, {"\"a\nb \"\"c\"\"\"", "x"}})},
    {"QuotedFieldHoldsCRLF", "n\n\"a\r\nb\"\n", R({{"n"}, {"\"a\r\nb\""}})},
    {"BlanksAroundFieldsStay", " a ,\t\"b\" \n", R({{" a ", "\t\"b\" "}})},
    {"QuoteInsideUnquotedField", "a\"b\"c,d", R({{"a\"b\"c", "d"}})},
    {"BackslashIsOrdinary", "a\\n,b\\", R({{"a\\n", "b\\"}})},
    {"QuotedFieldFollowedByText", "a,b\n\"x\"y,2", std::nullopt},
    {"QuotedFieldFollowedByBlanksThenText", "a\n\"x\" y", std::nullopt},
    {"UnterminatedQuotedField", "a\n\"x,2\n", std::nullopt},
    {"InvalidUTF8", "a,b\n\xff\xfe,1", std::nullopt},
    {"TruncatedUTF8", "a,\xc3", std::nullopt},
    {"ByteOrderMarkIsNotPartOfTheFirstName", "\xef\xbb\xbfName,b\n1,2", R({{"Name", "b"}, {"1", "2"}})},
    {"Empty", "", R({})},
};

INSTANTIATE_TEST_SUITE_P(Cases, KLCSVReaderGrammar, testing::ValuesIn(grammarCases),
                         [](const testing::TestParamInfo<GrammarCase> &info) {
                             // The returned text becomes part of the test name, so case names must
                             // be unique and free of spaces and punctuation.
                             return std::string(info.param.name);
                         });

TEST(KLCSVReader, AHeaderOnlyTextHasNoRows) {
    auto reader = KLCSVReader::CSVReaderWithString(QStringLiteral("Name,@photo\n"));
    EXPECT_EQ(reader->countOfRows(), 0u);
    EXPECT_EQ(reader->headers(), QStringList({"Name", "@photo"}));
    EXPECT_FALSE(reader->rowAtIndex(0));
    EXPECT_FALSE(reader->rowAtIndex(-1));
}

// Three accessors are called and two log lines are expected. The whole text is refused because of
// its second record, so even the well-formed header is unavailable.
TEST(KLCSVReader, AMalformedTextGivesNoRowsAndLogsOnEveryUse) {
    LogCapture log;
    auto reader = KLCSVReader::CSVReaderWithString(QStringLiteral("a,b\n\"x\"y,2\n"));
    EXPECT_FALSE(reader->headers());
    EXPECT_EQ(reader->countOfRows(), 0u);
    EXPECT_FALSE(reader->csvArray());
    EXPECT_EQ(log.count(QStringLiteral("KLCSVReader is missing file or data.")), 2);
}

TEST(KLCSVReader, RowsCountFromZeroAndAMismatchedRowGivesNoDictionary) {
    LogCapture log;
    // Against two headers, row 1 has too few fields and row 3 too many. Both still count as rows
    // and only lack a dictionary; index 9 lies past the end and gives none either. The log uses
    // the same zero-based numbers as the calls.
    auto reader = KLCSVReader::CSVReaderWithString(QStringLiteral("a,b\n1,2\n3\n4,5\n6,7,8\n"));
    EXPECT_EQ(reader->countOfRows(), 4u);
    EXPECT_EQ(reader->rowAtIndex(0), QStringList({"1", "2"}));
    const auto first = reader->rowDictionaryAtIndex(0);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->value("a"), "1");
    EXPECT_EQ(first->value("b"), "2");
    EXPECT_FALSE(reader->rowDictionaryAtIndex(1));
    EXPECT_FALSE(reader->rowDictionaryAtIndex(3));
    EXPECT_FALSE(reader->rowDictionaryAtIndex(9));
    EXPECT_EQ(log.count(QStringLiteral("Mismatched columns at row 3")), 1);
    EXPECT_EQ(log.count(QStringLiteral("Mismatched columns at row 1")), 1);
}

TEST(KLCSVReader, TheLaterOfTwoColumnsOfOneNameWins) {
    auto reader = KLCSVReader::CSVReaderWithString(QStringLiteral("a,b,a\n1,2,3\n"));
    const auto row = reader->rowDictionaryAtIndex(0);
    ASSERT_TRUE(row);
    // The three fields leave two entries: "a" is first 1 and is then overwritten by 3.
    EXPECT_EQ(row->size(), 2);
    EXPECT_EQ(row->value("a"), "3");
}

TEST(KLCSVReader, EnumeratesFromTheHeaderAndStopsWhenAsked) {
    auto reader = KLCSVReader::CSVReaderWithString(QStringLiteral("h\n1\n2\n3\n"));
    QList<qint64> seen;
    // Returning false stops the walk after the current record, so index 2 is still seen and index
    // 3 is not. Indexes here count the header as 0, so record 1 is what rowAtIndex calls row 0.
    reader->enumerateLines([&](qint64 index, const QStringList &record) {
        seen << index;
        return record.first() != QLatin1String("2");
    });
    EXPECT_EQ(seen, QList<qint64>({0, 1, 2}));
}

TEST(KLCSVReader, ReadsAFileOnFirstUseAndRetriesAMissingOne) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("rows.csv"));
    auto reader = KLCSVReader::CSVReaderWithPath(path);
    {
        // The inner scope ends the capture before the file is created. The failed read must not be
        // remembered, because the same reader is asked again below.
        LogCapture log;
        EXPECT_EQ(reader->countOfRows(), 0u);
        EXPECT_EQ(log.count(QStringLiteral("KLCSVReader is missing file or data.")), 1);
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("x,y\r\n1,2\r\n");
    // Closing flushes the buffered bytes, so that the reader finds the complete text on disk.
    file.close();
    EXPECT_EQ(reader->countOfRows(), 1u);
    EXPECT_EQ(reader->fileURL(), QUrl::fromLocalFile(path));
}

TEST(KLCSVReader, ANullTextHasNoData) {
    LogCapture log;
    // A null string counts as missing data and is logged, unlike the empty text in the table,
    // which parses to no records.
    auto reader = KLCSVReader::CSVReaderWithString(QString());
    EXPECT_FALSE(reader->headers());
    EXPECT_EQ(log.count(QStringLiteral("KLCSVReader is missing file or data.")), 1);
}

} // namespace
