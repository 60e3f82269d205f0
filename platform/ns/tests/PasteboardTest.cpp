/*
 * Checks how pasteboards keep typed contents on top of Qt's MIME data. Types are translated to
 * MIME types and back, and strings and property lists are stored under a type beside raw data. The
 * general pasteboard is shared between tests, so they compare with the change count they found and
 * clear the contents at the end, while pasteboards with unique names stay apart.
 */
#include "ns/Pasteboard.h"

#include <QMimeData>
#include <QPointF>
#include <gtest/gtest.h>

using ns::Pasteboard;

TEST(Pasteboard, TypesTravelUnderTheirMimeTypesAndOwnTypesUnderTheirNames) {
    struct Case {
        const char *type, *mime;
    };
    // Looked up in both directions, so two types must not share a MIME type. A type without a MIME
    // equivalent travels under its own name, as the last two do.
    const Case cases[] = {
        {"public.png", "image/png"},
        {"public.tiff", "image/tiff"},
        {"com.adobe.pdf", "application/pdf"},
        {"public.svg-image", "image/svg+xml"},
        {"public.utf8-plain-text", "text/plain;charset=utf-8"},
        {"public.rtf", "text/rtf"},
        {"public.file-url", "text/uri-list"},
        {"com.apple.cocoa.pasteboard.color", "application/x-color"},
        {"com.kestrelloom.orvia.sessionid", "com.kestrelloom.orvia.sessionid"},
        {"GVBitmapLayerCopyFramePasteboardType", "GVBitmapLayerCopyFramePasteboardType"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(Pasteboard::mimeTypeForType(c.type), c.mime);
        EXPECT_EQ(Pasteboard::typeForMimeType(c.mime), c.type);
    }
}

TEST(Pasteboard, GeneralPasteboardReadsBackDataStringsAndPropertyLists) {
    Pasteboard &pb = Pasteboard::generalPasteboard();
    // Earlier use may have left any count, so the test asks only that it grows.
    const long before = pb.changeCount();
    pb.declareTypes({"public.png", "com.kestrelloom.orvia.sessionid"});
    EXPECT_GT(pb.changeCount(), before);
    EXPECT_TRUE(pb.setData(QByteArray("\x89PNG", 4), "public.png"));
    EXPECT_TRUE(pb.setString("abc", "com.kestrelloom.orvia.sessionid"));
    // This type was not among the declared ones, yet setting it still succeeds.
    EXPECT_TRUE(pb.setPropertyList(QVariantMap{{"x", 1}}, "GVBitmapLayerCopyFramePasteboardType"));
    EXPECT_EQ(pb.dataForType("public.png"), QByteArray("\x89PNG", 4));
    EXPECT_EQ(pb.stringForType("com.kestrelloom.orvia.sessionid"), "abc");
    EXPECT_EQ(pb.propertyListForType("GVBitmapLayerCopyFramePasteboardType").toMap().value("x").toInt(), 1);
    // The caller's order decides, not the order of declaration: the first type is absent, so the
    // second wins over public.png, which is present too.
    EXPECT_EQ(pb.availableTypeFromArray({"public.tiff", "com.kestrelloom.orvia.sessionid", "public.png"}),
              "com.kestrelloom.orvia.sessionid");
    EXPECT_TRUE(pb.types().contains("public.png"));
    ASSERT_NE(pb.mimeData(), nullptr);
    EXPECT_TRUE(pb.mimeData()->hasFormat("image/png"));

    // Not a property list: nothing set.
    EXPECT_FALSE(pb.setPropertyList(QVariant::fromValue(QPointF(1, 2)), "bad"));
    EXPECT_FALSE(pb.types().contains("bad"));
    pb.clearContents();
    EXPECT_TRUE(pb.dataForType("public.png").isEmpty());
    EXPECT_TRUE(pb.availableTypeFromArray({"public.png"}).isEmpty());
}

TEST(Pasteboard, PrivatePasteboardsAreSeparateAndReleased) {
    auto a = Pasteboard::pasteboardWithUniqueName();
    auto b = Pasteboard::pasteboardWithUniqueName();
    EXPECT_NE(a->name(), b->name());
    a->setString("one", "public.utf8-plain-text");
    EXPECT_TRUE(b->stringForType("public.utf8-plain-text").isEmpty());
    EXPECT_EQ(a->stringForType("public.utf8-plain-text"), "one");
    // The caller owns this copy and goes on owning it, since the drag pasteboard is handed just
    // the raw pointer.
    std::unique_ptr<QMimeData> copy(a->newMimeDataCopy());
    Pasteboard::dragPasteboard().setMimeData(copy.get());
    EXPECT_EQ(Pasteboard::dragPasteboard().stringForType("public.utf8-plain-text"), "one");
    a->releaseGlobally();
    EXPECT_TRUE(a->types().isEmpty());
}

// Text copied as UTF-8 is also plain text, which other programs ask the clipboard for.
TEST(Pasteboard, UTF8TextIsOfferedAsPlainTextToo) {
    Pasteboard &pb = Pasteboard::generalPasteboard();
    pb.declareTypes({"public.utf8-plain-text"});
    // The line break and the letter outside ASCII would show any change made to the text on its
    // way.
    ASSERT_TRUE(pb.setString(QString::fromUtf8("HELLO\nWÖRLD"), "public.utf8-plain-text"));
    ASSERT_NE(pb.mimeData(), nullptr);
    EXPECT_TRUE(pb.mimeData()->hasText());
    EXPECT_EQ(pb.mimeData()->text(), QString::fromUtf8("HELLO\nWÖRLD"));
    EXPECT_EQ(pb.stringForType("public.utf8-plain-text"), QString::fromUtf8("HELLO\nWÖRLD"));
    // The plain text is offered in the MIME data alone and adds no second entry to the types.
    EXPECT_EQ(pb.types(), QStringList{"public.utf8-plain-text"});
    pb.clearContents();
}
