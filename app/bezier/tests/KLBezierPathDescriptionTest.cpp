/*
 * Compares the text forms of a path with exact strings: the debug description, the script form,
 * the segment type names and the SVG document. The last is written to a file and handed to an
 * opener that the test replaces, so no viewer starts.
 */
#include "BezierTestSupport.h"
#include "bezier/KLBezierAnchor.h"
#include "svg/GVSVGPath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

TEST(KLBezierPathDescription, HeadlessAndSegmentLines) {
    auto p = KLBezierPath::bezierPath();
    // The description contains the object's own address, so the expected text is built at run time
    // from the same pointer.
    const QString address = QString::asprintf("%p", static_cast<const void *>(p.get()));
    EXPECT_EQ(p->description(), "<KLBezierPath:" + address + "> headless");
    p->moveToPoint({1, 2});
    p->curveToPoint({5, 6}, {2, 3}, {4, 5});
    p->closePath();
    EXPECT_EQ(p->description(),
              "<KLBezierPath:" + address +
                  "> 3 segments\n  moveto: {1, 2}\n  curveto: {5, 6} cp1: {2, 3}, cp2: {4, 5} (sp: "
                  "{1, 2})\n  close");
}

TEST(KLBezierPathDescription, ScriptForm) {
    auto p = KLBezierPath::bezierPath();
    EXPECT_EQ(p->jsDescription(), "var p = KLBezierPath.alloc().init();\n// empty path\n");
    p->moveToPoint({1, 2});
    p->lineToPoint({3, 4});
    p->closePath();
    EXPECT_EQ(p->jsDescription(),
              "var p = KLBezierPath.alloc().init();\np.moveToPoint(NSMakePoint(1.000000, 2.000000));\n"
              "p.lineToPoint(NSMakePoint(3.000000, 4.000000));\np.closePath();");
}

TEST(KLBezierPathDescription, TypeNames) {
    EXPECT_EQ(KLBezierPath::stringFromType(2), "curveto");
    EXPECT_EQ(KLBezierPath::stringFromType(7), "?");
    EXPECT_EQ(KLBezierSegmentDescriptionFromType(7), "unknown");
    auto p = polygon({{0, 0}, {10, 0}}, false);
    EXPECT_EQ(KLBezierDescriptionFromSegment(p->fsegmentAtIndex(1)),
              "lineto start: {0, 0}, cp1: {0, 0} cp2:{10, 0} end:{10, 0}");
    // Nothing follows the last anchor of an open path, so its right side reads unknown.
    EXPECT_TRUE(p->anchorAtIndex(1)->description().endsWith("{10, 0} l:lineto{10, 0} r:unknown{10, 0}"));
}

TEST(KLBezierPathDescription, SVGDocumentGoesIntoAPrivateFolderUnderItsBaseName) {
    GVSVGRegisterPathData();
    QStringList opened;
    KLBezierPathSetSVGOpener([&](const QString &file) { opened << file; });
    auto p = rectPath(0, 0, 10, 10);
    // Only the last component of the name survives: "../../etc/evil" gives evil.svg.
    const QString file = p->openAsSVGDocument("../../etc/evil");
    ASSERT_FALSE(file.isEmpty());
    EXPECT_EQ(QFileInfo(file).fileName(), "evil.svg");
    EXPECT_EQ(opened, QStringList{file});
    const QFileInfo folder(QFileInfo(file).absolutePath());
    // No permission bit for group or others may be set on the folder that holds the file.
    EXPECT_EQ(folder.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                      QFile::ReadOther | QFile::WriteOther | QFile::ExeOther),
              QFile::Permissions());
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(f.readAll()), p->SVGDocument());
    f.close();
    QDir(folder.absoluteFilePath()).removeRecursively();
    // ".." leaves no usable base name, so nothing is written and the answer is empty.
    EXPECT_TRUE(p->openAsSVGDocument("..").isEmpty());
    // The opener holds a reference to the local list, so it must be gone before the list is.
    KLBezierPathSetSVGOpener(nullptr);
}
