/*
 * Exercises the debug image viewers end to end: each call writes a TIFF, hands its path to an
 * opener and returns that path, and the timing helpers log what they measured. The opener and the
 * log sink are shared hooks, so a lambda that captures locals has to be replaced before those
 * locals go out of scope. The expected names contain a counter that starts at 0, so the image test
 * relies on no earlier unnamed view in the same process.
 */
#include "foundation/GVDebug.h"
#include "foundation/KLFolders.h"
#include "ns/Log.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <sys/stat.h>
#include <unistd.h>

namespace {
cg::ImageRef smallImage() {
    QImage q(3, 2, QImage::Format_RGBA8888_Premultiplied);
    q.fill(Qt::red);
    return cg::Image::createFromQImage(q);
}
} // namespace

TEST(GVDebug, ImagesGoToPrivateFilesInTheTemporaryFolder) {
    QStringList opened;
    // Recording the paths instead of showing the files lets the test compare returned and opened
    // paths in order, and the same list later drives the cleanup.
    GVSetDebugImageOpener([&](const QString &path) { opened << path; });
    const QString first = GVViewCGImage(smallImage());
    const QString second = GVViewCGImage(smallImage());
    ASSERT_FALSE(first.isEmpty());
    ASSERT_FALSE(second.isEmpty());
    EXPECT_NE(first, second);
    EXPECT_EQ(opened, (QStringList{first, second}));
    // Named after the process and the counter, in the private temporary folder, not a fixed /tmp path.
    const QString pid = QString::number(::getpid());
    EXPECT_TRUE(QFileInfo(first).fileName().startsWith(pid + QStringLiteral("-0-")));
    EXPECT_TRUE(QFileInfo(second).fileName().startsWith(pid + QStringLiteral("-1-")));
    EXPECT_EQ(QFileInfo(first).absolutePath(), QFileInfo(KLTemporaryFolder()).absoluteFilePath());
    EXPECT_TRUE(first.endsWith(QStringLiteral(".tiff")));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(first).constData(), &st), 0);
    // The mask drops the file type bits; 0600 means that only the owner can read and write.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    QFile f(first);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // TIFF starts with II or MM for the byte order, then 42 in that order. The explicit length
    // keeps the embedded zero byte.
    const QByteArray head = f.read(4);
    EXPECT_TRUE(head == QByteArray("II*\0", 4) || head == QByteArray("MM\0*", 4));

    // A name cannot lead out of the folder.
    const QString named = GVViewCGImage(smallImage(), QStringLiteral("../../etc/x"));
    EXPECT_EQ(QFileInfo(named).absolutePath(), QFileInfo(KLTemporaryFolder()).absoluteFilePath());

    QStringList lines;
    auto previous = ns::setLogSink([&](const QString &l) { lines << l; });
    EXPECT_TRUE(GVViewCIImage(nullptr).isEmpty());
    ns::setLogSink(previous);
    EXPECT_EQ(lines, QStringList{QStringLiteral("GVViewCIImage: img is nil.")});
    const QString fromCI =
        GVViewCIImage(ci::CIImage::imageWithCGImage(smallImage()), nullptr, QStringLiteral("recipe"));
    EXPECT_TRUE(QFileInfo(fromCI).fileName().startsWith(QStringLiteral("recipe-")));
    auto ctx = cg::BitmapContext::create(nullptr, 2, 2, 8, 0, cg::ColorSpace::sRGB(),
                                         cg::AlphaInfo::PremultipliedLast | cg::kBitmapByteOrder32Big);
    EXPECT_FALSE(GVViewCGContext(ctx).isEmpty());
    GVSetDebugImageOpener(nullptr);
    for (const QString &p : opened)
        QFile::remove(p);
}

TEST(GVDebug, Timing) {
    QStringList lines;
    auto previous = ns::setLogSink([&](const QString &l) { lines << l; });
    // Without a start the elapsed time runs from the reference date (2001): over 7e8 seconds.
    EXPECT_GT(GVTimeEnd(QStringLiteral("never started")), 7e8);
    const double start = GVTimeStart();
    EXPECT_GT(start, 7e8);
    const double elapsed = GVTimeEnd(QStringLiteral("work"));
    ns::setLogSink(previous);
    EXPECT_GE(elapsed, 0.0);
    // Each GVTimeEnd logs one line and GVTimeStart logs none, so lines[1] belongs to "work".
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("work ")));
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral("fps")));
}
