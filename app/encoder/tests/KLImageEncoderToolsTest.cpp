// The outside tools' argument lists, results, cancelling and temporary files, with recording stand-ins
// (tests/data/fake-encoder-tool.sh) placed beside this test program as pngquant, pngcrush, cwebp,
// cjxl and avifenc: the encoder finds a tool beside its executable before the system's, so these
// tests never run the real tools and do not depend on whether they are installed.

#include "EncoderTestSupport.h"
#include "encoder/KLImageEncoder.h"
#include "io/ImageProperties.h"
#include "io/ImageTypes.h"
#include "ns/Dispatch.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <signal.h>

using namespace encodertest;

namespace {

// Sets the stand-ins' log and mode for one test and reads back what they were called with.
struct FakeTools {
    // The settings travel to the tools through environment variables, which belong to the whole
    // process and are inherited by the programs it starts. The object must therefore exist before
    // an encoding begins. Each one has its own folder, so its log starts empty.
    explicit FakeTools(const QByteArray &mode = "copy") {
        log = dir.filePath("calls.log");
        qputenv("FAKE_TOOL_LOG", QFile::encodeName(log));
        qputenv("FAKE_TOOL_MODE", mode);
        qputenv("FAKE_TOOL_PIDFILE", QFile::encodeName(dir.filePath("pid")));
    }
    // The variables are removed, not set back to earlier values. Two objects alive at the same
    // time would disturb each other, so a test ends one before it makes the next.
    ~FakeTools() {
        qunsetenv("FAKE_TOOL_LOG");
        qunsetenv("FAKE_TOOL_MODE");
        qunsetenv("FAKE_TOOL_PIDFILE");
    }
    // Each call: the tool's name, then its arguments, temporary paths shown as their file names with
    // the random identifier as "U".
    std::vector<QStringList> calls() const {
        // With no log file the result is empty, meaning that no tool ran. Tests therefore check
        // the number of calls before they look at one.
        std::vector<QStringList> result;
        QFile file(log);
        if (!file.open(QIODevice::ReadOnly)) return result;
        static const QRegularExpression uuid(
            QStringLiteral("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}"));
        const QString temporary = KLImageEncoderTemporaryFolder() + QLatin1Char('/');
        // Each line is one call and its fields are separated by tabs. The newline at the end of
        // the log leaves an empty last piece, which is skipped so that it does not count as a
        // call.
        for (const QByteArray &line : file.readAll().split('\n')) {
            if (line.isEmpty()) continue;
            QStringList fields = QString::fromUtf8(line).split(QLatin1Char('\t'));
            for (QString &field : fields) {
                // The folder goes first and the identifier second:
                // "<folder>/pngquant-<identifier>-in.png" becomes "pngquant-U-in.png". Without
                // this the expected lists could not be fixed text, as the identifier changes with
                // each run.
                if (field.startsWith(temporary)) field = field.mid(temporary.size());
                field.replace(uuid, QStringLiteral("U"));
            }
            result.push_back(fields);
        }
        return result;
    }
    qint64 pid() const {
        QFile file(dir.filePath("pid"));
        // A missing file and one without a number yet both give 0, so a caller can poll until the
        // value is above 0.
        return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed().toLongLong() : 0;
    }
    // Holds the log and the process number file, and removes both when the object ends.
    QTemporaryDir dir;
    QString log;
};

// Tests take this list before and after an encoding and compare the two, so files that were
// already in the folder do not count as left behind.
QStringList temporaryFiles() {
    return QDir(KLImageEncoderTemporaryFolder()).entryList(QDir::Files | QDir::NoDotAndDotDot);
}

// Uses the factory, so the whole real path runs: preparing, writing the temporary files, starting
// the tool and reading its result.
std::shared_ptr<KLImageEncoder> encoderFor(const QString &type, const QVariantMap &options) {
    auto encoder = KLImageEncoder::encoderWithUTI(type);
    for (auto it = options.begin(); it != options.end(); ++it)
        encoder->setValueForEncodingOption(it.value(), it.key());
    return encoder;
}

// Keeps the stages in the order they were announced, as plain numbers. The tests below expect 1
// for the quantiser and 2 for the optimiser.
class StageRecorder : public KLImageEncoderProgressDelegate {
public:
    void imageEncoderBeganStage(KLImageEncoder &, KLImageEncoderStage stage) override {
        stages.push_back(int(stage));
    }
    std::vector<int> stages;
};

} // namespace

TEST(KLImageEncoderTools, TheStandInsBesideTheTestProgramAreTheToolsFound) {
    const QString here = QCoreApplication::applicationDirPath();
    EXPECT_EQ(KLImageEncoder::PNGQuantURL(), here + "/pngquant");
    EXPECT_EQ(KLImageEncoder::PNGCrushURL(), here + "/pngcrush");
    EXPECT_EQ(KLImageEncoder::WebPEncoderURL(), here + "/cwebp");
    EXPECT_EQ(KLImageEncoder::JPEGXLEncoderURL(), here + "/cjxl");
    EXPECT_EQ(KLImageEncoder::AVIFEncoderURL(), here + "/avifenc");
    EXPECT_TRUE(KLImageEncoder::canEncodeAVIF());
}

TEST(KLImageEncoderTools, QuantiserArguments) {
    struct Case {
        const char *name;
        QVariantMap options;
        QStringList arguments;
    };
    // The number of colours is 2 to the given power: 4 gives 16, and without a power it is 256.
    // Speed is held between 1 and 11, so 0 becomes 1 and 20 becomes 11. With no speed option the
    // argument is left out altogether, and dithering drops "--nofs".
    const Case cases[] = {
        {"power 4, speed 0",
         {{KLImageEncodePNGIndexColorPower, 4}, {KLImageEncodePNGIndexColorSpeed, 0}},
         {"--skip-if-larger", "--nofs", "--speed", "1", "--output", "pngquant-U-out.png", "16",
          "pngquant-U-in.png"}},
        {"speed 20",
         {{KLImageEncodePNGIndexColorSpeed, 20}},
         {"--skip-if-larger", "--nofs", "--speed", "11", "--output", "pngquant-U-out.png", "256",
          "pngquant-U-in.png"}},
        {"dithered, tool's speed",
         {{KLImageEncodePNGShouldDitherIndexed, true}},
         {"--skip-if-larger", "--output", "pngquant-U-out.png", "256", "pngquant-U-in.png"}},
    };
    for (const Case &c : cases) {
        FakeTools tools;
        QVariantMap options = c.options;
        options.insert(KLImageEncodePNGShouldIndex, true);
        auto encoder = encoderFor(io::kTypePNG, options);
        auto stages = std::make_shared<StageRecorder>();
        encoder->setProgressDelegate(stages);
        EXPECT_TRUE(encoder->encodeContext(gradientContext(20, 10, 8, true)).startsWith("\x89PNG")) << c.name;
        const auto calls = tools.calls();
        ASSERT_EQ(calls.size(), 1u) << c.name;
        EXPECT_EQ(calls[0], QStringList{"pngquant"} + c.arguments) << c.name;
        // Only the quantiser's stage is announced; the optimiser was not asked for and must not be
        // reported.
        EXPECT_EQ(stages->stages, std::vector<int>{1}) << c.name;
    }
}

TEST(KLImageEncoderTools, OptimiserArguments) {
    struct Case {
        const char *name;
        QVariantMap options;
        QStringList arguments;
    };
    // The lists are compared element by element, so the order of the chunks matters. Keeping the
    // profile turns the iCCP entry into "-keep" and leaves out sRGB, while gAMA and cHRM are
    // removed either way.
    const QStringList removeAll{"-rem", "gAMA", "-rem", "cHRM", "-rem", "iCCP", "-rem", "sRGB"};
    const QStringList keepProfile{"-rem", "gAMA", "-rem", "cHRM", "-keep", "iCCP"};
    const QStringList files{"crush-U-in.png", "crush-U-out.png"};
    // The resolution is cut to a whole number: 144.7 becomes "144".
    const Case cases[] = {
        {"plain", {}, QStringList{"-q"} + removeAll + files},
        {"profile kept", {{KLImageEncodeShouldEmbedProfile, true}}, QStringList{"-q"} + keepProfile + files},
        {"brute, resolution, indexed",
         {{KLImageEncodePNGShouldBruteCrush, true}, {KLImageEncodeDPI, 144.7}},
         QStringList{"-q", "-brute", "-res", "144"} + removeAll + files},
    };
    for (const Case &c : cases) {
        FakeTools tools;
        QVariantMap options = c.options;
        options.insert(KLImageEncodePNGShouldCrush, true);
        auto encoder = encoderFor(io::kTypePNG, options);
        EXPECT_FALSE(encoder->encodeContext(gradientContext(20, 10, 8, false)).isEmpty()) << c.name;
        const auto calls = tools.calls();
        ASSERT_EQ(calls.size(), 1u) << c.name;
        EXPECT_EQ(calls[0], QStringList{"pngcrush"} + c.arguments) << c.name;
    }
    // Quantised first: the optimiser keeps the palette.
    FakeTools tools;
    auto both =
        encoderFor(io::kTypePNG, {{KLImageEncodePNGShouldIndex, true}, {KLImageEncodePNGShouldCrush, true}});
    auto stages = std::make_shared<StageRecorder>();
    both->setProgressDelegate(stages);
    both->encodeContext(gradientContext(20, 10, 8, false));
    const auto calls = tools.calls();
    ASSERT_EQ(calls.size(), 2u);
    // The quantiser runs first, so the optimiser is the second call. Its extra "-noreduce_palette"
    // appears only when both steps are on; the plain cases above do not have it.
    EXPECT_EQ(calls[1], (QStringList{"pngcrush", "-q", "-noreduce_palette"} + removeAll + files));
    EXPECT_EQ(stages->stages, (std::vector<int>{1, 2}));
}

TEST(KLImageEncoderTools, WebPJPEGXLAndAVIFArguments) {
    struct Case {
        const char *name;
        QString type;
        QVariantMap options;
        size_t bits;
        QStringList call;
    };
    // Quality becomes a whole percentage first: 0.755 gives 75, 0.29 gives 29, none gives 80. AVIF
    // then turns it round on a scale of 0 to 63 as (100 - quality) × 63 / 100, rounded: 75 gives
    // 15.75, so 16; 58 gives 26.46, so 26; 80 gives 12.6, so 13. JPEG XL raises 2 to 5. Without a
    // depth option, AVIF uses 8 for an 8-bit picture and 12 for a float one.
    const Case cases[] = {
        {"WebP 0.755",
         io::kTypeWebP,
         {{KLImageEncodeCompressionQuality, 0.755}},
         8,
         {"cwebp", "-quiet", "-metadata", "all", "-q", "75", "U.png", "-o", "U.webp"}},
        {"WebP without quality",
         io::kTypeWebP,
         {},
         8,
         {"cwebp", "-quiet", "-metadata", "all", "-q", "80", "U.png", "-o", "U.webp"}},
        {"WebP lossless",
         io::kTypeWebP,
         {{KLImageEncodeCompressionQuality, 0.3}, {KLImageEncodeLosslessEncoding, true}},
         8,
         {"cwebp", "-quiet", "-metadata", "all", "-lossless", "U.png", "-o", "U.webp"}},
        {"JPEG XL lossless",
         kUTTypeKLJPEGXL,
         {{KLImageEncodeCompressionQuality, 0.5}, {KLImageEncodeLosslessEncoding, true}},
         8,
         {"cjxl", "-q", "100", "U.png", "U.jxl"}},
        {"WebP 0.29 (29, not the product's 28.999…)",
         io::kTypeWebP,
         {{KLImageEncodeCompressionQuality, 0.29}},
         8,
         {"cwebp", "-quiet", "-metadata", "all", "-q", "29", "U.png", "-o", "U.webp"}},
        {"JPEG XL below cjxl's lowest quality",
         kUTTypeKLJPEGXL,
         {{KLImageEncodeCompressionQuality, 0.02}},
         8,
         {"cjxl", "-q", "5", "U.png", "U.jxl"}},
        {"JPEG XL 0.57",
         kUTTypeKLJPEGXL,
         {{KLImageEncodeCompressionQuality, 0.57}},
         8,
         {"cjxl", "-q", "57", "U.png", "U.jxl"}},
        {"JPEG XL progressive",
         kUTTypeKLJPEGXL,
         {{KLImageEncodeCompressionQuality, 0.5}, {KLImageEncodeProgressiveEncoding, true}},
         8,
         {"cjxl", "--progressive", "-q", "50", "U.png", "U.jxl"}},
        {"AVIF 16-bit at depth 10",
         kUTTypeKLAVIF,
         {{KLImageEncodeBitsPerComponent, 10}, {KLImageEncodeCompressionQuality, 0.755}},
         16,
         {"avifenc", "--depth", "10", "--min", "16", "--max", "16", "U.png", "U.avif"}},
        {"AVIF best",
         kUTTypeKLAVIF,
         {{KLImageEncodeCompressionQuality, 1.0}},
         8,
         {"avifenc", "--depth", "8", "--min", "0", "--max", "0", "U.png", "U.avif"}},
        {"AVIF worst",
         kUTTypeKLAVIF,
         {{KLImageEncodeCompressionQuality, 0.0}},
         8,
         {"avifenc", "--depth", "8", "--min", "63", "--max", "63", "U.png", "U.avif"}},
        {"AVIF half",
         kUTTypeKLAVIF,
         {{KLImageEncodeCompressionQuality, 0.5}},
         8,
         {"avifenc", "--depth", "8", "--min", "32", "--max", "32", "U.png", "U.avif"}},
        {"AVIF 0.58",
         kUTTypeKLAVIF,
         {{KLImageEncodeCompressionQuality, 0.58}},
         8,
         {"avifenc", "--depth", "8", "--min", "26", "--max", "26", "U.png", "U.avif"}},
        {"AVIF lossless",
         kUTTypeKLAVIF,
         {{KLImageEncodeLosslessEncoding, true}},
         8,
         {"avifenc", "--depth", "8", "--lossless", "U.png", "U.avif"}},
        {"AVIF float picture",
         kUTTypeKLAVIF,
         {},
         32,
         {"avifenc", "--depth", "12", "--min", "13", "--max", "13", "U.png", "U.avif"}},
        {"AVIF with profile",
         kUTTypeKLAVIF,
         {{KLImageEncodeShouldEmbedProfile, true}},
         8,
         {"avifenc", "--icc", "U.icc", "--depth", "8", "--min", "13", "--max", "13", "U.png", "U.avif"}},
    };
    for (const Case &c : cases) {
        FakeTools tools;
        // Taken before the encoder runs, so the later comparison covers the input PNG, the output
        // and, in the last case, the profile file as well.
        const QStringList before = temporaryFiles();
        auto encoder = encoderFor(c.type, c.options);
        // The stand-in copies its input: the result is the temporary PNG's bytes.
        EXPECT_TRUE(encoder->encodeContext(gradientContext(12, 8, c.bits, false)).startsWith("\x89PNG"))
            << c.name;
        const auto calls = tools.calls();
        ASSERT_EQ(calls.size(), 1u) << c.name;
        EXPECT_EQ(calls[0], c.call) << c.name;
        EXPECT_EQ(temporaryFiles(), before) << c.name << ": no temporary file is left";
    }
}

// The two modes look the same from encodeContext(), which returns the plain PNG each time. Only
// the direct call to callPNGQuantWithData() shows the difference between them.
TEST(KLImageEncoderTools, QuantiserStatus98KeepsThePlainPNGAndOtherFailuresFallBackToIt) {
    for (const QByteArray mode : {"status98", "fail"}) {
        FakeTools tools(mode);
        // Encoded without the index option, so no tool takes part. These bytes are the reference
        // that the fallback must match exactly.
        auto plain = KLImageEncoder::encoderWithUTI(io::kTypePNG);
        const QByteArray unrefined = plain->encodeContext(gradientContext(20, 10, 8, false));
        auto encoder = encoderFor(io::kTypePNG, {{KLImageEncodePNGShouldIndex, true}});
        const QByteArray png = encoder->encodeContext(gradientContext(20, 10, 8, false));
        EXPECT_EQ(png, unrefined) << mode.constData();
        // Status 98 is how pngquant reports that its result would be larger, as "--skip-if-larger"
        // asks. That counts as success with the input unchanged, whereas any other failure gives
        // an empty array and leaves the fallback to the caller.
        EXPECT_EQ(encoder->callPNGQuantWithData("input bytes"),
                  mode == "status98" ? QByteArray("input bytes") : QByteArray())
            << mode.constData();
    }
}

// The order matters: start the encoding, wait until the tool runs, cancel, then wait for the
// return. Every tool is tried, since each has its own temporary files to clear.
TEST(KLImageEncoderTools, ACancelTerminatesTheRunningToolAndLeavesNoTemporaryFile) {
    struct Case {
        const char *name;
        QString type;
        QVariantMap options;
    };
    const Case cases[] = {
        {"pngquant", io::kTypePNG, {{KLImageEncodePNGShouldIndex, true}}},
        {"pngcrush", io::kTypePNG, {{KLImageEncodePNGShouldCrush, true}}},
        {"cwebp", io::kTypeWebP, {}},
        {"cjxl", kUTTypeKLJPEGXL, {}},
        {"avifenc", kUTTypeKLAVIF, {}},
    };
    for (const Case &c : cases) {
        FakeTools tools("sleep");
        const QStringList before = temporaryFiles();
        auto encoder = encoderFor(c.type, c.options);
        const auto picture = gradientContext(20, 10, 8, false);
        std::atomic<bool> done{false};
        // Starts as something other than empty, so an empty value at the end proves that the
        // encoding returned and stored its result.
        QByteArray result = "unset";
        // encodeContext() does not return while the tool is running, so it needs a thread of its
        // own; the main thread is then free to cancel it.
        ns::dispatchBackground([&] {
            result = encoder->encodeContext(picture);
            done = true;
        });
        // A process number in the file proves that the tool is running. Cancelling earlier could
        // stop the encoding before a tool was started and would leave the termination untested.
        ASSERT_TRUE(spinUntil([&] { return tools.pid() > 0; })) << c.name << ": the tool started";
        const qint64 pid = tools.pid();
        encoder->setCancelEncoding(true);
        ASSERT_TRUE(spinUntil([&] { return done.load(); }, 5000)) << c.name << ": the encoding returned";
        EXPECT_TRUE(result.isEmpty()) << c.name;
        // Signal 0 sends nothing and only asks whether the process exists. A process that has
        // ended but has not been waited for still exists for this call, so the encoder must also
        // have collected the tool's exit.
        EXPECT_NE(kill(pid_t(pid), 0), 0) << c.name << ": the tool is gone";
        EXPECT_EQ(temporaryFiles(), before) << c.name;
    }
}

TEST(KLImageEncoderTools, OlderHelpersRunTheSameToolsAndTheOptimiserHelperTellsFailure) {
    {
        // The inner block ends this object, and with it the variables, before the loop below makes
        // its own.
        FakeTools tools;
        const cg::ImageRef image = gradientContext(12, 8, 8, false)->createImage();
        EXPECT_TRUE(GVWebPDataFromImageRef(image, {{io::kDestinationLossyCompressionQuality, 0.5}})
                        .startsWith("\x89PNG"));
        EXPECT_TRUE(GVJPEGXLDataFromImageRef(image, {}).startsWith("\x89PNG"));
        const auto calls = tools.calls();
        ASSERT_EQ(calls.size(), 2u);
        EXPECT_EQ(calls[0],
                  (QStringList{"cwebp", "-quiet", "-metadata", "all", "-q", "50", "U.png", "-o", "U.webp"}));
        // With no quality in the properties the helper uses 80, the same default as the encoder.
        EXPECT_EQ(calls[1], (QStringList{"cjxl", "-q", "80", "U.png", "U.jxl"}));
    }
    struct Case {
        QByteArray mode;
        bool expected;
    };
    // The helper has to return false for "nothing" just as for "fail"; only a run that copies its
    // input counts as success.
    for (const Case &c : {Case{"copy", true}, Case{"fail", false}, Case{"nothing", false}}) {
        FakeTools tools(c.mode);
        const QStringList before = temporaryFiles();
        const QString out = tools.dir.filePath("out.png");
        EXPECT_EQ(GVCrushPNGDataToPath("\x89PNG data", out, true), c.expected) << c.mode.constData();
        EXPECT_EQ(temporaryFiles(), before);
        const auto calls = tools.calls();
        ASSERT_EQ(calls.size(), 1u);
        // Only the tool's name and the first nine arguments are compared. The paths come after
        // them, and the output lies in the test's own folder, so calls() does not shorten it to a
        // fixed name.
        EXPECT_EQ(calls[0].mid(0, 10), (QStringList{"pngcrush", "-q", "-rem", "gAMA", "-rem", "cHRM", "-rem",
                                                    "iCCP", "-rem", "sRGB"}));
    }
}

TEST(KLImageEncoderTools, APreferredToolPathIsTakenOnlyWhenNobodyElseCanChangeIt) {
    QTemporaryDir dir;
    // The permissions are set after the file is closed, so they are exactly the ones given and do
    // not depend on the process's default mask.
    const auto make = [&](const QString &name, QFile::Permissions permissions) {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n");
        file.close();
        QFile::setPermissions(path, permissions);
        return path;
    };
    const QFile::Permissions own = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    QString reason;
    // Reading and running by others is allowed; what matters is who can write. Write permission
    // for the group alone is already enough for a refusal.
    EXPECT_TRUE(KLIsTrustworthyToolPath(
        make("good", own | QFile::ReadGroup | QFile::ExeGroup | QFile::ExeOther), &reason));
    EXPECT_FALSE(KLIsTrustworthyToolPath(make("shared", own | QFile::WriteGroup), &reason));
    EXPECT_EQ(reason, "others may change it");
    EXPECT_FALSE(KLIsTrustworthyToolPath(make("world", own | QFile::WriteOther), &reason));
    EXPECT_FALSE(KLIsTrustworthyToolPath(make("plain", QFile::ReadOwner | QFile::WriteOwner), &reason));
    EXPECT_EQ(reason, "it is not executable");
    // The folder can be entered and changed only by its owner, so neither the permission check nor
    // the executable check would refuse it. The refusal has to come from the check for a regular
    // file.
    EXPECT_FALSE(KLIsTrustworthyToolPath(dir.path(), &reason));
    EXPECT_EQ(reason, "it is not a regular file");
    EXPECT_FALSE(KLIsTrustworthyToolPath(dir.filePath("missing"), &reason));
    EXPECT_EQ(reason, "it does not exist");
}

TEST(KLImageEncoderTools, TheTemporaryFolderIsPrivate) {
    const QString folder = KLImageEncoderTemporaryFolder();
    ASSERT_FALSE(folder.isEmpty());
    // Masks out the owner's bits and requires every bit for the group and for others to be clear,
    // so no one but the owner can list, enter or change the folder where the tools' files lie.
    EXPECT_EQ(QFileInfo(folder).permissions() & (QFile::ReadOther | QFile::WriteOther | QFile::ExeOther |
                                                 QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup),
              QFile::Permissions());
    EXPECT_FALSE(folder.startsWith(QDir::tempPath() + "/pngquant"));
}
