/*
 * Checks two ways of turning SVG data into an image: the asynchronous KLSVGWebKitRender and the
 * external program behind GVCGImageFromVectorflat. The first finishes its renderings on the main
 * thread, so those tests start a rendering and then turn the event loop until the completion has
 * filled a result. The second refuses to work on the main thread, so its fixture calls it from a
 * short-lived thread and puts a shell script in the program's place. Time limits, the program path
 * and TMPDIR are shared by the whole process, and a test that changes one has to put it back for
 * those that follow.
 */
#include "svg/KLSVGWebKitRender.h"
#include "svg/GVCGImageFromVectorflat.h"

#include "ns/Dispatch.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <optional>
#include <thread>
#include <unistd.h>

namespace {

struct Result {
    bool called = false;
    bool onMainThread = false;
    cg::ImageRef image;
    ns::Error error;
};

// Starts a rendering on this (main) thread and turns the event loop until it has finished.
Result render(const QByteArray &svg, double scale, int waitMilliseconds = 20000) {
    // The completion holds its own reference to the result. If the wait below gives up first, a
    // late completion still writes to live memory and not to a stack frame that has gone.
    auto result = std::make_shared<Result>();
    KLSVGWebKitRender::renderSVGData(svg, scale, [result](const cg::ImageRef &image, const ns::Error &error) {
        result->called = true;
        result->onMainThread = ns::isMainThread();
        result->image = image;
        result->error = error;
    });
    // A timeout is recorded as a failure but does not stop here: the caller then gets a result
    // with a null image and must check it before use.
    EXPECT_TRUE(QTest::qWaitFor([&] { return result->called; }, waitMilliseconds));
    return *result;
}

// Declares both namespaces on the root, so content may use xlink:href. The attributes are pasted
// in as written, quotes included.
QByteArray svg(const QByteArray &attributes, const QByteArray &content = {}) {
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" " +
           attributes + ">" + content + "</svg>";
}

TEST(KLSVGWebKitRender, InvalidScalesFailAtOnceWithCode6) {
    // NaN needs a case of its own, because every ordered comparison with it is false and a plain
    // "scale <= 0" check would let it through.
    for (const double scale : {0.0, -1.0, std::numeric_limits<double>::infinity(), std::nan("")}) {
        SCOPED_TRACE(scale);
        bool called = false;
        KLSVGWebKitRender::renderSVGData(
            svg("width=\"4\" height=\"4\""), scale, [&](const cg::ImageRef &image, const ns::Error &error) {
                called = true;
                EXPECT_FALSE(image);
                EXPECT_EQ(error.domain(), QStringLiteral("KLSVGWebKitRender"));
                EXPECT_EQ(error.code(), 6);
                EXPECT_EQ(error.description(),
                          QStringLiteral("SVG scale must be finite and greater than zero"));
            });
        EXPECT_TRUE(called); // on the main thread the completion runs before the call returns
    }
}

TEST(KLSVGWebKitRender, SizesAndScales) {
    struct SizeCase {
        const char *name;
        QByteArray svg;
        double scale;
        QSize size;
    };
    // Sizes are multiplied by the scale and then rounded up, not to the nearest: 10.2 × 2 = 20.4
    // gives 21, while 4.5 × 2 = 9 stays 9. A missing side follows from the view box: width 100
    // with a 50 × 25 box gives height 50. With neither side the width is 300, so a 30 × 60 box
    // gives height 600, and without a box the height is 150.
    const SizeCase cases[] = {
        {"half of 101 × 51 rounds up", svg("width=\"101\" height=\"51\""), 0.5, {51, 26}},
        {"fractions round up", svg("width=\"10.2\" height=\"4.5\""), 2, {21, 9}},
        {"absolute units", svg("width=\"1in\" height=\"72pt\""), 1, {96, 96}},
        {"width and the view box's ratio", svg("width=\"100\" viewBox=\"0 0 50 25\""), 1, {100, 50}},
        {"height and the view box's ratio", svg("height=\"30\" viewBox=\"0 0 20 10\""), 1, {60, 30}},
        {"no size, a view box", svg("viewBox=\"0 0 30 60\""), 1, {300, 600}},
        {"no size, no view box", svg(""), 1, {300, 150}},
        {"percentages count as absent", svg("width=\"50%\" height=\"100%\""), 1, {300, 150}},
        {"tiny result is at least one pixel", svg("width=\"1\" height=\"1\""), 0.01, {1, 1}},
    };
    for (const SizeCase &c : cases) {
        SCOPED_TRACE(c.name);
        const Result result = render(c.svg, c.scale);
        // Leaves the test before the null image is dereferenced below, and prints the renderer's
        // own message.
        ASSERT_TRUE(result.image) << result.error.description().toStdString();
        EXPECT_TRUE(result.onMainThread);
        EXPECT_EQ(QSize(int(result.image->width()), int(result.image->height())), c.size);
        EXPECT_EQ(result.image->bitsPerComponent(), 8u);
    }
}

TEST(KLSVGWebKitRender, PixelsArePremultipliedOverTransparency) {
    const Result result =
        render(svg("width=\"4\" height=\"2\"", "<rect width=\"2\" height=\"2\" fill=\"#ff0000\" "
                                               "fill-opacity=\"0.5\"/>"),
               1);
    ASSERT_TRUE(result.image);
    // RGBA8888 holds colour that is not multiplied by alpha, so half-opaque red must read as full
    // red with alpha 0.5. Red near 0.5 would mean the conversion had not divided the alpha out.
    const QImage image = result.image->toQImage(QImage::Format_RGBA8888);
    EXPECT_NEAR(image.pixelColor(0, 0).redF(), 1.0, 0.01);
    // Half of 255 has no exact 8-bit value: 127 and 128 give about 0.498 and 0.502, hence the
    // tolerance.
    EXPECT_NEAR(image.pixelColor(0, 0).alphaF(), 0.5, 0.01);
    EXPECT_EQ(image.pixelColor(3, 1).alpha(), 0);
}

TEST(KLSVGWebKitRender, FailuresAndTheirCodes) {
    struct FailureCase {
        const char *name;
        QByteArray svg;
        long long code;
    };
    // The second area case is 20000 × 20000, or 400 million pixels. A zero width shares code 3
    // with text that is not SVG at all.
    const FailureCase cases[] = {
        {"not SVG", "plain text", 3},
        {"declared enormous", svg("width=\"100000\" height=\"100000\""), 7},
        {"area too large", svg("width=\"20000\" height=\"20000\""), 7},
        {"zero width", svg("width=\"0\" height=\"10\""), 3},
    };
    for (const FailureCase &c : cases) {
        SCOPED_TRACE(c.name);
        const Result result = render(c.svg, 1);
        EXPECT_FALSE(result.image);
        EXPECT_EQ(result.error.code(), c.code);
        EXPECT_TRUE(result.onMainThread);
    }
}

TEST(KLSVGWebKitRender, NonUTF8FailsAtOnceOnTheCallersThread) {
    std::thread caller([] {
        bool called = false;
        const std::thread::id self = std::this_thread::get_id();
        // The byte 0xff cannot occur in valid UTF-8. The escape ends at "<", which is not a hex
        // digit. Capturing locals by reference relies on the completion running before the call
        // returns.
        KLSVGWebKitRender::renderSVGData("<svg width=\"4\" height=\"4\">\xff</svg>", 1,
                                         [&](const cg::ImageRef &image, const ns::Error &error) {
                                             called = true;
                                             EXPECT_EQ(std::this_thread::get_id(), self);
                                             EXPECT_FALSE(image);
                                             EXPECT_EQ(error.code(), 1);
                                             EXPECT_EQ(error.description(),
                                                       QStringLiteral("Could not decode SVG data as UTF-8"));
                                         });
        EXPECT_TRUE(called);
    });
    caller.join();
}

TEST(KLSVGWebKitRender, BlockingForm) {
    ns::Error error;
    // Waiting here would block the very thread that has to do the rendering, so the call is
    // refused with code 5.
    EXPECT_FALSE(KLSVGWebKitRender::renderSVGDataSynchronously(svg("width=\"4\" height=\"4\""), &error));
    EXPECT_EQ(error.code(), 5);
    EXPECT_EQ(error.description(),
              QStringLiteral("renderSVGDataSynchronously: must not be called on the main thread"));

    // Elsewhere it waits while the main thread renders.
    std::atomic<bool> done = false;
    // The worker writes these two and the main thread reads them after the join, so they need no
    // lock.
    cg::ImageRef image;
    ns::Error backgroundError;
    std::thread worker([&] {
        image =
            KLSVGWebKitRender::renderSVGDataSynchronously(svg("width=\"7\" height=\"3\""), &backgroundError);
        done = true;
    });
    // The event loop has to turn before the join. Joining first would deadlock, with the worker
    // waiting for the main thread and the main thread for the worker.
    EXPECT_TRUE(QTest::qWaitFor([&] { return done.load(); }, 20000));
    worker.join();
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width(), 7u);
    EXPECT_EQ(image->height(), 3u);
}

TEST(KLSVGWebKitRender, CompletionOfABackgroundCallRunsOnTheMainThread) {
    auto result = std::make_shared<Result>();
    // The join blocks the main thread, so the call must return without waiting for its completion,
    // which can run once the loop turns below.
    std::thread([result] {
        KLSVGWebKitRender::renderSVGData(svg("width=\"4\" height=\"4\""), 2,
                                         [result](const cg::ImageRef &image, const ns::Error &) {
                                             result->onMainThread = ns::isMainThread();
                                             result->image = image;
                                             result->called = true;
                                         });
    }).join();
    ASSERT_TRUE(QTest::qWaitFor([&] { return result->called; }, 20000));
    EXPECT_TRUE(result->onMainThread);
    ASSERT_TRUE(result->image);
    EXPECT_EQ(result->image->width(), 8u);
}

TEST(KLSVGWebKitRender, NothingOutsideTheDataIsLoaded) {
    QTemporaryDir dir;
    QImage red(8, 8, QImage::Format_ARGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(dir.filePath("pic.png")));
    const QByteArray absolute = QUrl::fromLocalFile(dir.filePath("pic.png")).toEncoded();
    // The picture exists on disk, so a file URL, a full path or a relative name that was followed
    // could paint red. The last entry tries the network through the loopback address.
    const QByteArray hrefs[] = {absolute, dir.filePath("pic.png").toUtf8(), "pic.png",
                                "http://127.0.0.1:9/pic.png"};
    for (const QByteArray &href : hrefs) {
        SCOPED_TRACE(href.toStdString());
        const Result result = render(
            svg("width=\"8\" height=\"8\"", "<image width=\"8\" height=\"8\" xlink:href=\"" + href + "\"/>"),
            1);
        ASSERT_TRUE(result.image);
        // The rendering itself succeeds; a transparent centre shows that the reference was left
        // undrawn.
        EXPECT_EQ(result.image->toQImage(QImage::Format_RGBA8888).pixelColor(4, 4).alpha(), 0);
    }
    // Data URLs inside the document still draw.
    QByteArray png;
    {
        QFile file(dir.filePath("pic.png"));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        png = file.readAll().toBase64();
    }
    const Result inline_ =
        render(svg("width=\"8\" height=\"8\"",
                   "<image width=\"8\" height=\"8\" xlink:href=\"data:image/png;base64," + png + "\"/>"),
               1);
    ASSERT_TRUE(inline_.image);
    // The same picture draws when embedded, so the transparent results above do not come from an
    // unreadable image.
    EXPECT_EQ(inline_.image->toQImage(QImage::Format_RGBA8888).pixelColor(4, 4), QColor(255, 0, 0));
}

TEST(KLSVGWebKitRender, ARenderingPastTheTimeLimitEndsWithCode8) {
    const double saved = KLSVGWebKitRender::timeLimit();
    KLSVGWebKitRender::setTimeLimit(0.05);
    QByteArray slow = "<defs><filter id=\"f\"><feGaussianBlur stdDeviation=\"200\"/>"
                      "<feMorphology radius=\"100\" operator=\"dilate\"/></filter></defs>";
    for (int i = 0; i < 3; ++i)
        slow += "<rect width=\"2000\" height=\"2000\" filter=\"url(#f)\"/>";
    const Result result = render(svg("width=\"2000\" height=\"2000\"", slow), 1);
    // Restored before the checks, so that later tests get the usual limit whatever the outcome
    // here.
    KLSVGWebKitRender::setTimeLimit(saved);
    EXPECT_FALSE(result.image);
    EXPECT_EQ(result.error.code(), 8);
    EXPECT_EQ(result.error.description(), QStringLiteral("SVG rendering took too long"));
    // The late result is dropped: the completion ran once.
}

// The rasteriser program, through stand-ins.
class Vectorflat : public ::testing::Test {
protected:
    // A temporary folder of this test's own, so that tests running side by side see only their files.
    void SetUp() override {
        savedTemp = qgetenv("TMPDIR");
        qputenv("TMPDIR", temp.path().toUtf8());
    }
    void TearDown() override {
        qputenv("TMPDIR", savedTemp);
        GVSetVectorflatPathForTesting(QString());
        GVSetVectorflatTimeLimitForTesting(90);
    }
    // Installs a shell script as the program. It receives the input path as $1, the output path as
    // $2 and the scale as $3.
    void standIn(const QByteArray &script) {
        const QString path = dir.filePath("vectorflat");
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n" + script);
        // Closed before it is run: the text must be flushed, and Linux refuses to execute a file
        // that is still open for writing.
        file.close();
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        GVSetVectorflatPathForTesting(path);
    }
    // The join comes before the return, so the image is complete when it is read.
    static cg::ImageRef inBackground(const QByteArray &data, long scale) {
        cg::ImageRef image;
        std::thread([&] { image = GVCGImageFromVectorflat(data, scale); }).join();
        return image;
    }
    // Relies on SetUp having pointed TMPDIR at this test's folder, which QDir::tempPath() follows.
    // A folder that does not exist gives an empty list.
    static QStringList leftovers() {
        return QDir(QDir::tempPath() + QStringLiteral("/orvia-vectorflat-%1").arg(getuid()))
            .entryList(QDir::Files);
    }
    QTemporaryDir dir, temp;
    QByteArray savedTemp;
};

TEST_F(Vectorflat, PassesTheScaleAndReadsTheOutput) {
    QImage red(3, 2, QImage::Format_ARGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(dir.filePath("picture.png")));
    // Records one argument per line, then copies the prepared picture to the output path.
    standIn("printf '%s\\n' \"$@\" > '" + dir.filePath("arguments").toUtf8() + "'\ncp '" +
            dir.filePath("picture.png").toUtf8() + "' \"$2\"\n");
    const cg::ImageRef image = inBackground("<svg/>", 3);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width(), 3u);
    QFile arguments(dir.filePath("arguments"));
    ASSERT_TRUE(arguments.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = arguments.readAll().split('\n');
    // The final newline adds an empty entry after the three arguments, so the count is a lower
    // bound.
    ASSERT_GE(lines.size(), 3);
    EXPECT_TRUE(lines[0].endsWith("-in.svg"));
    EXPECT_TRUE(lines[1].endsWith("-out.png"));
    EXPECT_EQ(lines[2], "3x");
    EXPECT_TRUE(leftovers().isEmpty());
    // The private folder is the user's own.
    const QFileInfo folder(QFileInfo(QString::fromUtf8(lines[0])).path());
    EXPECT_EQ(
        folder.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::ExeOther), 0);
}

TEST_F(Vectorflat, FailuresGiveNoneAndLeaveNoFile) {
    GVSetVectorflatPathForTesting(dir.filePath("missing"));
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(inBackground("<svg/>", 1));
    EXPECT_LT(timer.elapsed(), 5000);

    standIn("echo broken > \"$2\"\nexit 1\n");
    EXPECT_FALSE(inBackground("<svg/>", 1));
    EXPECT_TRUE(leftovers().isEmpty());

    // On the main thread it refuses at once.
    standIn("exit 0\n");
    EXPECT_FALSE(GVCGImageFromVectorflat("<svg/>", 1));
}

TEST_F(Vectorflat, AStandInThatNeverEndsIsStopped) {
    GVSetVectorflatTimeLimitForTesting(0.5);
    // With exec the sleep replaces the shell and keeps its process id, so stopping the program
    // leaves no child running. The extra ".tmp" file checks that partial output beside the real
    // path is removed too.
    standIn("echo partial > \"$2.tmp\"\nexec sleep 1000\n");
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(inBackground("<svg/>", 2));
    EXPECT_LT(timer.elapsed(), 10000);
    EXPECT_TRUE(leftovers().isEmpty());
}

} // namespace
