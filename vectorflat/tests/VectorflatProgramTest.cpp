// The program run as the export window runs it: arguments, messages, exit status and output file.
#include "SVGDimensions.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// What one run leaves behind: its exit status and both output streams, kept apart so that tests
// can require one of them to be empty.
struct Outcome {
    int status = -1;
    QString out, err;
};

// Runs the built program to its end and collects the outcome. Relative arguments resolve against
// folder, or against the test's own working folder when it is empty. Entries of environment have
// the form NAME=value.
Outcome vectorflat(const QStringList &arguments, const QString &folder = {},
                   const QStringList &environment = {}) {
    QProcess process;
    if (!folder.isEmpty()) process.setWorkingDirectory(folder);
    if (!environment.isEmpty()) {
        // Setting an environment replaces the inherited one whole, so the additions go into a copy
        // of the current variables. Only the first "=" splits a pair, so a value may itself
        // contain one.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const QString &pair : environment)
            env.insert(pair.section('=', 0, 0), pair.section('=', 1));
        process.setProcessEnvironment(env);
    }
    process.start(QStringLiteral(VECTORFLAT_PROGRAM), arguments);
    // Four minutes is well above the program's own limit of one minute, so a slow rendering is
    // ended by the program and not by this wait. EXPECT is used because ASSERT cannot stand in a
    // function that returns a value.
    EXPECT_TRUE(process.waitForFinished(240000));
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

// A failed ASSERT leaves only this helper; the calling test is marked as failed but goes on. The
// file is flushed and closed on return, before a program run reads it.
void write(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

const QByteArray usage = "Usage: vectorflat <input.svg> <output.png> [scale: 1x, 2x, 3x, ...]\n";

// Gives each test a temporary folder of its own, deleted with the fixture, that already holds a
// valid drawing called red.svg.
class Vectorflat : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        write(path("red.svg"), R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="5">)"
                               R"(<rect width="10" height="5" fill="#ff0000"/></svg>)");
    }
    QString path(const QString &name) const { return dir.filePath(name); }
    QTemporaryDir dir;
};

TEST_F(Vectorflat, UsageWithFewerThanTwoArguments) {
    // With the program's name counted, these lists give an argc of 1 and 2, both below the 3 that
    // main demands.
    for (const QStringList &arguments : {QStringList{}, QStringList{QStringLiteral("red.svg")}}) {
        const Outcome run = vectorflat(arguments, dir.path());
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, usage);
        EXPECT_TRUE(run.out.isEmpty());
    }
}

TEST_F(Vectorflat, ScalesAndTheirOutputSizes) {
    // A null scale leaves the third argument out, which means a factor of 1. Products are
    // truncated: 1.5x turns 10 × 5 into 15 × 7.5 and so 15 × 7, while "1x5" loses its x and
    // becomes 15, giving 150 × 75.
    struct ScaleCase {
        const char *scale;
        QSize size;
    };
    // red.svg is 10 × 5; every "x" is removed wherever it stands.
    const ScaleCase scales[] = {{"2x", {20, 10}}, {"2X", {20, 10}},   {"2", {20, 10}},  {"1.5x", {15, 7}},
                                {"x3", {30, 15}}, {"1x5", {150, 75}}, {"0.5x", {5, 2}}, {nullptr, {10, 5}}};
    for (const ScaleCase &c : scales) {
        SCOPED_TRACE(c.scale ? c.scale : "none");
        // Several rows expect the same size, so a picture left by the previous row could hide a
        // run that wrote nothing.
        QFile::remove(path("out.png"));
        QStringList arguments{QStringLiteral("red.svg"), QStringLiteral("out.png")};
        if (c.scale) arguments << QString::fromLatin1(c.scale);
        const Outcome run = vectorflat(arguments, dir.path());
        EXPECT_EQ(run.status, 0) << run.err.toStdString();
        EXPECT_TRUE(run.err.isEmpty());
        EXPECT_TRUE(run.out.isEmpty());
        // A missing or unreadable file loads as a null image of size 0 × 0, so this also proves
        // that a PNG was written.
        EXPECT_EQ(QImage(path("out.png")).size(), c.size);
    }
}

TEST_F(Vectorflat, FourthArgumentChangesNothing) {
    // main reads no argument after the scale, so the extra word is neither used nor reported.
    const Outcome run = vectorflat({"red.svg", "out.png", "2x", "whatever"}, dir.path());
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(run.err.isEmpty());
    EXPECT_EQ(QImage(path("out.png")).size(), QSize(20, 10));
}

TEST_F(Vectorflat, FailuresReportOneLineAndWriteNothing) {
    // The folder's name ends in .svg so that it passes the checks for existence and suffix and
    // fails only at reading.
    QDir(dir.path()).mkdir(QStringLiteral("folder.svg"));
    // The content is a valid SVG, so only the suffix can cause the refusal.
    write(path("image.png"), R"(<svg xmlns="http://www.w3.org/2000/svg" width="4" height="4"/>)");
    // The bytes FF and FE never occur in UTF-8, so decoding fails although the tag itself is
    // readable.
    write(path("bad.svg"), "<svg width=\"4\" height=\"4\">\xff\xfe</svg>");
    // The length is given because the text contains zero bytes: 2 for the byte order mark and 2
    // for each of 5 characters make 12.
    write(path("utf16.svg"), QByteArray("\xff\xfe<\0s\0v\0g\0>\0", 12));
    // At 0.05x a side of 10 becomes 0.5, which truncates to 0, too small for a bitmap.
    write(path("tiny.svg"), R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10"/>)");
    write(path("empty.svg"), "not an svg at all");
    struct FailureCase {
        QStringList arguments;
        QString message;
    };
    // The bad scales name a missing input on purpose: the scale is checked first, so its message
    // must win. "0x" becomes "0", which is a number but not above zero, while "infx" becomes
    // "inf", which the pattern refuses. The path in a "not found" message appears as typed, not in
    // its resolved form. The last row expects two lines, one from the renderer about the size and
    // one from main.
    const FailureCase failures[] = {
        {{"missing.svg", "out.png", "0x"}, "Error: Invalid scale '0x'. Use 1x, 2x, 3x, etc.\n"},
        {{"missing.svg", "out.png", "-1x"}, "Error: Invalid scale '-1x'. Use 1x, 2x, 3x, etc.\n"},
        {{"missing.svg", "out.png", "ABC"}, "Error: Invalid scale 'ABC'. Use 1x, 2x, 3x, etc.\n"},
        {{"missing.svg", "out.png", " 2x"}, "Error: Invalid scale ' 2x'. Use 1x, 2x, 3x, etc.\n"},
        {{"missing.svg", "out.png", ""}, "Error: Invalid scale ''. Use 1x, 2x, 3x, etc.\n"},
        {{"missing.svg", "out.png", "infx"}, "Error: Invalid scale 'infx'. Use 1x, 2x, 3x, etc.\n"},
        {{"missing.svg", "out.png"}, "Error: File not found: missing.svg\n"},
        {{"./sub/../missing.svg", "out.png"}, "Error: File not found: ./sub/../missing.svg\n"},
        {{"~/surely-not-here-vectorflat.svg", "out.png"},
         "Error: File not found: ~/surely-not-here-vectorflat.svg\n"},
        {{"image.png", "out.png"}, "Error: Input file must be an SVG\n"},
        {{"folder.svg", "out.png"}, "Error: Could not read SVG file\n"},
        {{"bad.svg", "out.png"}, "Error: Could not read SVG file\n"},
        {{"utf16.svg", "out.png"}, "Error: Could not read SVG file\n"},
        {{"tiny.svg", "out.png", "0.05x"}, "Error: Could not create bitmap\n"},
        {{"empty.svg", "out.png"},
         "Error: Could not determine SVG dimensions\nError: Failed to render SVG\n"},
    };
    for (const FailureCase &c : failures) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const Outcome run = vectorflat(c.arguments, dir.path());
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, c.message);
        EXPECT_TRUE(run.out.isEmpty());
        // No row may create out.png, so it needs no removal between rounds.
        EXPECT_FALSE(QFileInfo::exists(path("out.png")));
    }
}

// The suffix is lowered before it is compared, so .SVG is accepted like .svg. The rectangle fills
// the whole drawing, so pixel (2, 2) must be pure red.
TEST_F(Vectorflat, UpperCaseExtensionPasses) {
    QFile::copy(path("red.svg"), path("drawing.SVG"));
    const Outcome run = vectorflat({"drawing.SVG", "out.png"}, dir.path());
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_EQ(QImage(path("out.png")).pixelColor(2, 2), QColor(255, 0, 0));
}

TEST_F(Vectorflat, UnwritableOutputLeavesNoPartialFile) {
    // The temporary output file is created beside the target, so a missing folder already fails at
    // opening.
    const Outcome missingFolder = vectorflat({"red.svg", "no/such/folder/out.png"}, dir.path());
    EXPECT_EQ(missingFolder.status, 1);
    EXPECT_TRUE(missingFolder.err.startsWith("Error: Could not write output file: "))
        << missingFolder.err.toStdString();
    // Being longer than the bare message shows that the system's reason was filled in between the
    // colon and the line break.
    EXPECT_GT(missingFolder.err.size(), QStringLiteral("Error: Could not write output file: \n").size());

    // A folder we may not write into: nothing appears in it (root may write anywhere, so only the
    // message is not checked then).
    QDir(dir.path()).mkdir(QStringLiteral("locked"));
    // Without write permission for the owner, no file can be created in the folder, not even the
    // temporary one.
    QFile::setPermissions(path("locked"), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    const Outcome locked = vectorflat({"red.svg", "locked/out.png"}, dir.path());
    if (locked.status == 1) {
        EXPECT_TRUE(locked.err.startsWith("Error: Could not write output file: "));
        EXPECT_TRUE(QDir(path("locked")).isEmpty());
    }
    // Write permission comes back so that the fixture can delete whatever is inside when it clears
    // its folder.
    QFile::setPermissions(path("locked"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    // An existing output is replaced whole.
    write(path("out.png"), "old");
    // "old" is not a picture, so the size below can only come from the new file.
    EXPECT_EQ(vectorflat({"red.svg", "out.png"}, dir.path()).status, 0);
    EXPECT_EQ(QImage(path("out.png")).size(), QSize(10, 5));
}

TEST_F(Vectorflat, OutputSizes) {
    struct SizeCase {
        const char *name;
        QByteArray svg;
        const char *scale;
        QSize size;
    };
    // Rows where the pixel size is not simply the attributes. 100.9 × 50.2 at 2x is 201.8 × 100.4,
    // cut to 201 × 100. 100% reads as 100 and beats the view box's 24. In the last row the text
    // yields no size, because "auto" is no number and "x" is no view box, so the library measures
    // it: 1in is 96 and the height falls back to 150.
    const SizeCase sizes[] = {
        {"truncated products",
         R"(<svg xmlns="http://www.w3.org/2000/svg" width="100.9" height="50.2"/>)",
         "2x",
         {201, 100}},
        {"each side of the view box on its own",
         R"(<svg xmlns="http://www.w3.org/2000/svg" width="400" height="50" viewBox="0 0 300 200"/>)",
         "1x",
         {400, 200}},
        {"no size at all",
         R"(<svg xmlns="http://www.w3.org/2000/svg"><rect width="5" height="5"/></svg>)",
         "1x",
         {300, 150}},
        {"percentages over a view box",
         R"(<svg xmlns="http://www.w3.org/2000/svg" width="100%" height="100%" viewBox="0 0 24 24"/>)",
         "1x",
         {100, 100}},
        {"absolute units measured when the text gives no size",
         R"(<svg xmlns="http://www.w3.org/2000/svg" width="1in" height="auto" viewBox="x"/>)",
         "1x",
         {96, 150}},
    };
    for (const SizeCase &c : sizes) {
        SCOPED_TRACE(c.name);
        // Both files are reused for each row. The expected sizes all differ, so a stale picture
        // would be noticed.
        write(path("size.svg"), c.svg);
        const Outcome run = vectorflat({"size.svg", "out.png", c.scale}, dir.path());
        EXPECT_EQ(run.status, 0) << run.err.toStdString();
        EXPECT_EQ(QImage(path("out.png")).size(), c.size);
    }
}

// Every pixel of both images within one level per channel.
int largestDifference(const QImage &a, const QImage &b) {
    // The shared format puts both pictures into four bytes per pixel in the same order, so they
    // can be compared byte by byte. The loops use the size of the first image, so the caller must
    // make sure that the sizes match. The result is the greatest gap found in a single channel:
    // 255 against 253 gives 2.
    const QImage x = a.convertToFormat(QImage::Format_RGBA8888),
                 y = b.convertToFormat(QImage::Format_RGBA8888);
    int largest = 0;
    for (int row = 0; row < x.height(); ++row) {
        const uchar *p = x.constScanLine(row), *q = y.constScanLine(row);
        for (int i = 0; i < x.width() * 4; ++i)
            largest = std::max(largest, std::abs(int(p[i]) - int(q[i])));
    }
    return largest;
}

TEST_F(Vectorflat, PixelsMatchTheCommandLineRendererOfTheSameLibrary) {
    const QString peer = QStandardPaths::findExecutable(QStringLiteral("rsvg-convert"));
    // A missing tool fails the test instead of skipping it, so the comparison cannot drop out
    // unnoticed.
    ASSERT_FALSE(peer.isEmpty()) << "rsvg-convert (librsvg2-bin, tools/install-deps.sh) is needed";
    int compared = 0;
    // Only SVG files directly in the fixture folder are visited, not those in subfolders.
    QDirIterator fixtures(QStringLiteral(VECTORFLAT_SVG_FIXTURES), {QStringLiteral("*.svg")}, QDir::Files);
    while (fixtures.hasNext()) {
        const QString fixture = fixtures.next();
        QFile file(fixture);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // Without a size in the text, the program would take the library's own, so such drawings
        // are left out.
        if (!parseSVGDimensions(QString::fromUtf8(file.readAll()))) continue;
        SCOPED_TRACE(QFileInfo(fixture).fileName().toStdString());
        // Both pictures go before each fixture; otherwise a failed run would be judged by the one
        // before it.
        QFile::remove(path("ours.png"));
        QFile::remove(path("peer.png"));
        const Outcome ours = vectorflat({fixture, path("ours.png"), "2x"});
        QProcess convert;
        // A zoom of 2 corresponds to the scale of 2x given to the program above.
        convert.start(peer, {QStringLiteral("-z"), QStringLiteral("2"), QStringLiteral("-o"),
                             path("peer.png"), fixture});
        ASSERT_TRUE(convert.waitForFinished(60000));
        const QImage expected(path("peer.png"));
        if (expected.isNull()) continue; // the library itself refuses the file
        // Success is demanded only here, after the peer has shown that the library can draw the
        // file.
        ASSERT_EQ(ours.status, 0) << ours.err.toStdString();
        const QImage actual(path("ours.png"));
        // The size comes from the text (the larger of the attributes and the view box, units dropped),
        // the peer's from the library: only drawings whose two sizes agree are compared pixel by pixel
        // (lengths.svg, in centimetres, is not).
        if (actual.size() != expected.size()) continue;
        // A gap of one level, such as 127 against 128, is tolerated; anything larger fails.
        EXPECT_LE(largestDifference(actual, expected), 1);
        ++compared;
    }
    // The loop can skip fixtures at several points, so without this minimum the test could pass
    // having compared nothing.
    EXPECT_GE(compared, 4);
}

// Puts the same red picture inside and beside the input's folder and checks which references reach
// the output.
TEST_F(Vectorflat, ReferencesOutsideTheInputFolderAreNotLoaded) {
    QDir(dir.path()).mkpath(QStringLiteral("drawing"));
    QDir(dir.path()).mkpath(QStringLiteral("sibling"));
    QImage red(8, 8, QImage::Format_ARGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(path("sibling/pic.png")));
    ASSERT_TRUE(red.save(path("drawing/inside.png")));
    struct HrefCase {
        const char *href;
        bool shows;
    };
    // The file in the sibling folder exists, so its absence from the output comes from where it
    // lies and not from a wrong path. The last row proves that loading works at all.
    const HrefCase hrefs[] = {
        {"../sibling/pic.png", false}, {"http://127.0.0.1:9/pic.png", false}, {"inside.png", true}};
    for (const HrefCase &c : hrefs) {
        SCOPED_TRACE(c.href);
        write(path("drawing/in.svg"),
              QByteArray(R"(<svg xmlns="http://www.w3.org/2000/svg" )") +
                  R"(xmlns:xlink="http://www.w3.org/1999/xlink" width="8" height="8">)" +
                  R"(<image width="8" height="8" xlink:href=")" + c.href + R"("/></svg>)");
        const Outcome run = vectorflat({path("drawing/in.svg"), path("out.png")});
        // A refused reference is not an error: the run still succeeds and just leaves the image
        // out.
        ASSERT_EQ(run.status, 0) << run.err.toStdString();
        const QImage out(path("out.png"));
        // The bitmap starts transparent and the image would cover all 8 × 8 pixels, so the alpha
        // at the centre tells whether it was drawn: 255 for yes, 0 for no.
        EXPECT_EQ(out.pixelColor(4, 4).alpha(), c.shows ? 255 : 0);
    }
}

TEST_F(Vectorflat, HostileInputEndsInTime) {
    // A million elements: a picture or an orderly failure, never a hang.
    QByteArray many = R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10">)";
    // Each "<rect/>" takes 7 bytes, about 7 million in all, so the reserved space spares the loop
    // from growing the array.
    many.reserve(12 * 1000000);
    for (int i = 0; i < 1000000; ++i)
        many += "<rect/>";
    many += "</svg>";
    write(path("many.svg"), many);
    const Outcome manyRun = vectorflat({"many.svg", "many.png"}, dir.path());
    // Either ending is accepted, but the two must agree: a file exists exactly when the status is
    // 0.
    EXPECT_EQ(QFileInfo::exists(path("many.png")), manyRun.status == 0) << manyRun.err.toStdString();

    // Declared enormous: refused before anything is allocated.
    write(path("huge.svg"), R"(<svg xmlns="http://www.w3.org/2000/svg" width="100000" height="100000"/>)");
    // A side of 100000 exceeds the renderer's MaximumSide of 32767, so it stops before asking the
    // page for a bitmap.
    const Outcome huge = vectorflat({"huge.svg", "huge.png"}, dir.path());
    EXPECT_EQ(huge.status, 1);
    EXPECT_EQ(huge.err, "Error: Could not create bitmap\n");
    EXPECT_FALSE(QFileInfo::exists(path("huge.png")));

    // Filters that would take minutes: the program ends itself after its time limit (shortened here).
    QByteArray slow = R"(<svg xmlns="http://www.w3.org/2000/svg" width="3000" height="3000"><defs>)";
    for (int i = 0; i < 40; ++i)
        slow += "<filter id=\"f" + QByteArray::number(i) +
                "\"><feGaussianBlur stdDeviation=\"300\"/>"
                "<feMorphology radius=\"200\" operator=\"dilate\"/></filter>";
    slow += "</defs>";
    for (int i = 0; i < 40; ++i)
        slow += "<rect width=\"3000\" height=\"3000\" filter=\"url(#f" + QByteArray::number(i) + ")\"/>";
    slow += "</svg>";
    write(path("slow.svg"), slow);
    // The variable cuts the limit to 2000 milliseconds, so the test need not sit through the full
    // minute.
    const Outcome slowRun =
        vectorflat({"slow.svg", "slow.png"}, dir.path(), {QStringLiteral("VECTORFLAT_TIME_LIMIT=2")});
    EXPECT_EQ(slowRun.status, 1);
    // This message comes from the wait in main running out; the process then exits at once,
    // without waiting for the busy rendering thread, and no PNG has been started.
    EXPECT_EQ(slowRun.err, "Error: Failed to render SVG\n");
    EXPECT_FALSE(QFileInfo::exists(path("slow.png")));
}

} // namespace
