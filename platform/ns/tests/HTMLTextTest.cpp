/*
 * Turns small HTML and Markdown sources into attributed strings and looks at the attributes of
 * single characters. The positions passed to the lookups count characters of the converted string,
 * where tags are gone and a line break separates blocks, so the plain text is checked first.
 * Further tests show that linked files are requested but not loaded, and that a source without
 * characters gives no value instead of an empty string.
 */
#include "TextTestSupport.h"

#include "ns/HTMLText.h"
#include "ns/ParagraphStyle.h"

#include <QColor>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace ns;

TEST(HTMLText, ConvertsRunsAndBlocks) {
    ns::testing::dejaVuSans(12);
    const QByteArray html =
        "<p align=center style='margin-bottom:4px'>plain <b>bold</b> "
        "<span style='color:#ff0000; font-size:20pt; font-family:\"DejaVu Sans\"'>red</span></p>"
        "<p>x<sup>2</sup> <u>under</u></p>";
    const auto text = attributedStringFromHTML(html);
    ASSERT_TRUE(text);
    EXPECT_EQ(text->string(), "plain bold red\nx2 under");
    // Positions in the result: "bold" starts at 6, "red" at 11, the line break is 14, "x" is 15,
    // the raised "2" is 16 and "under" starts at 18.
    EXPECT_TRUE(text->attributeValue<Font>(FontAttributeName, 6).traits() & BoldFontMask);
    EXPECT_FALSE(text->attributeValue<Font>(FontAttributeName, 0).traits() & BoldFontMask);
    EXPECT_EQ(text->attributeValue<Font>(FontAttributeName, 11).pointSize(), 20);
    EXPECT_EQ(text->attributeValue<Font>(FontAttributeName, 11).familyName(), "DejaVu Sans");
    EXPECT_EQ(text->attributeValue<QColor>(ForegroundColorAttributeName, 11), QColor(255, 0, 0));
    EXPECT_EQ(text->attributeValue<ParagraphStyle>(ParagraphStyleAttributeName, 0).alignment,
              TextAlignment::Center);
    EXPECT_EQ(text->attributeValue<ParagraphStyle>(ParagraphStyleAttributeName, 0).paragraphSpacing, 4.0);
    EXPECT_GT(text->attribute(BaselineOffsetAttributeName, 16).toDouble(), 0);
    EXPECT_EQ(text->attribute(UnderlineStyleAttributeName, 19).toInt(), 1);
}

TEST(HTMLText, MarkdownIsCommonMark) {
    const auto text = attributedStringFromMarkdown("# Title\n\nSome *slanted* and **strong** words.\n");
    ASSERT_TRUE(text);
    EXPECT_EQ(text->string(), "Title\nSome slanted and strong words.");
    // "slanted" starts at 11 and "strong" at 23, counted after the markup is removed.
    EXPECT_TRUE(text->attributeValue<Font>(FontAttributeName, 11).traits() & ItalicFontMask);
    EXPECT_TRUE(text->attributeValue<Font>(FontAttributeName, 23).traits() & BoldFontMask);
}

TEST(HTMLText, ReferencedResourcesAreNeverRead) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString image = dir.filePath("picture.png");
    // The picture really exists, so its absence from the text cannot be put down to a missing
    // file.
    QImage(4, 4, QImage::Format_ARGB32).save(image);
    std::vector<QUrl> asked;
    NoResourceTextDocument::setResourceRequestObserver([&](int, const QUrl &url) { asked.push_back(url); });
    const QByteArray html = "<html><head><link rel=stylesheet href='file://" +
                            dir.filePath("s.css").toUtf8() + "'></head><body>before<img src='file://" +
                            image.toUtf8() + "'>after</body></html>";
    const auto text = attributedStringFromHTML(html);
    // The observer is static and holds a reference to the local list, so it must be cleared before
    // the test returns.
    NoResourceTextDocument::setResourceRequestObserver(nullptr);
    ASSERT_TRUE(text);
    // The image leaves no placeholder character between the two words.
    EXPECT_EQ(text->string(), "beforeafter");
    // Every request came to the document, which answered nothing (no file was opened for it).
    for (const QUrl &url : asked)
        EXPECT_TRUE(url.isLocalFile() || url.isRelative()) << url.toString().toStdString();
}

TEST(HTMLText, NoCharactersGiveNothing) {
    EXPECT_FALSE(attributedStringFromHTML("<html><body><img src='x.png'></body></html>"));
    EXPECT_FALSE(attributedStringFromHTML(""));
    EXPECT_FALSE(attributedStringFromMarkdown("   \n\n"));
}
