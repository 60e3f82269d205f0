/*
 * Checks how the words of the command line become a GVCLICommand, and what the program answers
 * when they are wrong. Most tests go through parse(), which puts a program path in front of the
 * words and hands the list to GVParseCLIArguments. The tests then compare the operation and its
 * values, or for a failed parse the message and the exit code of GVRunCLICommand. Number reading
 * and the usage text are tested on their own, since the screenshot delay relies on the first and
 * the second must name the real skill folder.
 */
#include "cli/GVOrviaCLI.h"
#include "cli/mcp/GVMCPResources.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using Operation = GVCLICommand::Operation;

// One row of the table. Rows are filled by position, so the order of the fields matters, and the
// defaults let a row stop after the last value it cares about.
struct ParseCase {
    QStringList words; // after the program's own path
    Operation operation;
    QString path = {};
    QString secondPath = {};
    double delay = 0;
    // Kept apart from the delay because a given 0 and no delay at all hold the same number.
    bool delayGiven = false;
    std::optional<QString> appName = std::nullopt;
};

GVCLICommand parse(const QStringList &words) {
    return GVParseCLIArguments(QStringList{QStringLiteral("/usr/local/bin/orviacli")} + words);
}

} // namespace

TEST(OrviaCLICommandLineTest, TheFirstOptionOrImagePathChoosesTheOperation) {
    // Unknown options are skipped and matching minds case, so -JS is passed over and a.js is
    // opened as an image. After -js the next word is the path even if it starts with a dash. After
    // -screenshot a word that reads wholly as a number is the delay, so 0x1p1 gives 1 times 2, or
    // 2, while "3 " with its blank is an app name. Of two names the last one wins.
    const ParseCase cases[] = {
        {{}, Operation::Help},
        {{"-h"}, Operation::Help},
        {{"--help", "-js", "a.js"}, Operation::Help},
        {{"-foo", "picture.png"}, Operation::OpenImage, "picture.png"},
        {{"picture.png", "-h"}, Operation::OpenImage, "picture.png"},
        {{"-foo", "--bar"}, Operation::Help},
        {{"-JS", "a.js"}, Operation::OpenImage, "a.js"},
        {{"-js", "a.js", "-h"}, Operation::RunScriptFile, "a.js"},
        {{"-javascript", "-weird name.js"}, Operation::RunScriptFile, "-weird name.js"},
        {{"-jsio", "ignored"}, Operation::RunScriptStdin},
        {{"-mcp"}, Operation::Automation},
        {{"-diff", "one.png", "two.png", "three.png"}, Operation::Diff, "one.png", "two.png"},
        {{"-screenshot"}, Operation::Screenshot},
        {{"-screenshot", "2", "Safari"}, Operation::Screenshot, {}, {}, 2, true, "Safari"},
        {{"-screenshot", "Finder"}, Operation::Screenshot, {}, {}, 0, false, "Finder"},
        {{"-screenshot", "0"}, Operation::Screenshot, {}, {}, 0, true},
        {{"-screenshot", "2", "-js", "a.js"}, Operation::Screenshot, {}, {}, 2, true},
        {{"-screenshot", "One", "Two"}, Operation::Screenshot, {}, {}, 0, false, "Two"},
        {{"-screenshot", "-delay", "1.5", "-appname", "-dash"},
         Operation::Screenshot,
         {},
         {},
         1.5,
         true,
         "-dash"},
        {{"-screenshot", "0x1p1"}, Operation::Screenshot, {}, {}, 2, true},
        {{"-screenshot", "3 "}, Operation::Screenshot, {}, {}, 0, false, "3 "},
    };
    for (const ParseCase &c : cases) {
        SCOPED_TRACE(c.words.join(QLatin1Char(' ')).toStdString());
        const GVCLICommand command = parse(c.words);
        EXPECT_EQ(command.operation, c.operation);
        EXPECT_EQ(command.path, c.path);
        EXPECT_EQ(command.secondPath, c.secondPath);
        EXPECT_EQ(command.delay, c.delay);
        EXPECT_EQ(command.delayGiven, c.delayGiven);
        EXPECT_EQ(command.appName, c.appName);
    }
    EXPECT_TRUE(parse({"-jsa", "a.js"}).activate);
    EXPECT_FALSE(parse({"-js", "a.js"}).activate);
    // The program's own path is never an image, whatever it is called.
    EXPECT_EQ(GVParseCLIArguments({"orviacli"}).operation, Operation::Help);
    // Even a list without the program's path must be accepted.
    EXPECT_EQ(GVParseCLIArguments({}).operation, Operation::Help);
}

TEST(OrviaCLICommandLineTest, WrongArgumentsGiveTheirMessage) {
    // After -delay a word must be a number, so "soon" fails there, though alone it would be an app
    // name. A bare nan or inf does read as a number, so it is refused as a delay and not taken for
    // a name.
    const std::pair<QStringList, QString> cases[] = {
        {{"-js"}, "Error: missing path argument to -js"},
        {{"-javascript"}, "Error: missing path argument to -javascript"},
        {{"-jsa"}, "Error: missing path argument to -jsa"},
        {{"-diff"}, "Error: diff needs two arguments."},
        {{"-diff", "one.png"}, "Error: diff needs two arguments."},
        {{"-screenshot", "-delay"}, "Error: screenshot delay must be a non-negative number of seconds."},
        {{"-screenshot", "-delay", "-1"},
         "Error: screenshot delay must be a non-negative number of seconds."},
        {{"-screenshot", "-delay", "soon"},
         "Error: screenshot delay must be a non-negative number of seconds."},
        {{"-screenshot", "nan"}, "Error: screenshot delay must be a non-negative number of seconds."},
        {{"-screenshot", "-delay", "NaN"},
         "Error: screenshot delay must be a non-negative number of seconds."},
        // An endless delay would never take the shot.
        {{"-screenshot", "inf"}, "Error: screenshot delay must be a non-negative number of seconds."},
        {{"-screenshot", "-appname"}, "Error: missing app name argument to -appname."},
    };
    for (const auto &[words, message] : cases) {
        SCOPED_TRACE(words.join(QLatin1Char(' ')).toStdString());
        const GVCLICommand command = parse(words);
        EXPECT_EQ(command.operation, Operation::Fail);
        EXPECT_EQ(command.message, message);
        // A failed command touches neither argc nor argv, so 0 and a null pointer will do.
        EXPECT_EQ(GVRunCLICommand(command, 0, nullptr), 1);
    }
}

TEST(OrviaCLICommandLineTest, NumbersReadInTheCLocaleAndWhole) {
    EXPECT_EQ(GVParseCLINumber("2"), 2.0);
    EXPECT_EQ(GVParseCLINumber("+2.5e1"), 25.0);
    EXPECT_EQ(GVParseCLINumber("-0.5"), -0.5);
    EXPECT_EQ(GVParseCLINumber("0x10"), 16.0);
    // Infinity and NaN are valid numbers at this level; refusing them is left to the delay check.
    EXPECT_TRUE(std::isinf(*GVParseCLINumber("INFINITY")));
    // NaN is not equal even to itself, so EXPECT_EQ could not test it.
    EXPECT_TRUE(std::isnan(*GVParseCLINumber("nAn")));
    for (const char *refused : {"", " 2", "2 ", "2,5", "2s", "e5", "--1"})
        EXPECT_FALSE(GVParseCLINumber(QString::fromLatin1(refused))) << refused;
}

TEST(OrviaCLICommandLineTest, TheUsageTextHasFifteenLines) {
    const QString text = GVCLIHelpText(QStringLiteral("orviacli"));
    const QStringList lines = text.split(QLatin1Char('\n'));
    // Splitting leaves an empty last entry after the final line feed. The test must stop here on a
    // wrong count, as the checks below read up to index 15.
    ASSERT_EQ(lines.size(), 16); // fifteen lines, each ended by a line feed
    EXPECT_EQ(lines[0], "Usage: ");
    EXPECT_EQ(lines[1], "orviacli [options...]");
    EXPECT_EQ(lines[2], " -diff <file1> <file2>      Open up a diff window for the two image paths.");
    EXPECT_EQ(lines[12], "");
    EXPECT_EQ(lines[14], " " + GVMCPDocumentsFolder()) << "the skill's folder on this machine";
    // The check above compares with the function's own answer; this one fixes the ending
    // independently of it.
    EXPECT_TRUE(lines[14].endsWith("/skills/orvia-javascript-api"));
    EXPECT_EQ(lines[15], "");
}
