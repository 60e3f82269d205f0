// The PDF context: pages of the media box, y-up drawing, state, masks and transparency layers that
// leave a well-formed document.

#include "cg/PDFContext.h"
#include "cg/BitmapContext.h"
#include "cg/ColorSpace.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

TEST(PDFContext, refusesAnEmptyMediaBox) {
    ns::Error error;
    // A zero in one dimension is enough for refusal, even with a height of 10. The caller gets
    // null together with a description in the error.
    EXPECT_EQ(cg::PDFContext::create(QRectF(0, 0, 0, 10), &error), nullptr);
    EXPECT_FALSE(error.description().isEmpty());
}

TEST(PDFContext, writesEveryPageWithItsMediaBox) {
    auto pdf = cg::PDFContext::create(QRectF(0, 0, 100, 50));
    ASSERT_TRUE(pdf);
    pdf->beginPage();
    pdf->setFillColor(cg::Color::rgb(1, 0, 0));
    pdf->fillRect(QRectF(10, 10, 20, 20));
    // Everything set from here on, the blend mode, alpha, translation and mask clip, must be
    // undone by the one restoreGState below. The transparency layer opens and closes inside this
    // pair, so the two kinds of nesting don't cross.
    pdf->saveGState();
    pdf->setBlendMode(cg::BlendMode::Multiply);
    pdf->setAlpha(0.5);
    pdf->translateCTM(5, 5);
    EXPECT_EQ(pdf->getCTM(), QTransform::fromTranslate(5, 5));
    auto mask = cg::BitmapContext::create(nullptr, 4, 4, 8, 0, cg::ColorSpace::genericGrayGamma22(),
                                          static_cast<cg::BitmapInfo>(cg::AlphaInfo::None));
    ASSERT_TRUE(mask);
    pdf->clipToMask(QRectF(0, 0, 40, 40), mask->createImage());
    pdf->beginTransparencyLayer();
    pdf->fillEllipseInRect(QRectF(0, 0, 30, 30));
    pdf->endTransparencyLayer();
    pdf->restoreGState();
    EXPECT_EQ(pdf->getCTM(), QTransform());
    EXPECT_EQ(pdf->blendMode(), cg::BlendMode::Normal);
    pdf->endPage();
    // A box passed here applies to this page alone, while the first page took the one given to
    // create. Both are looked for in the output.
    pdf->beginPage(QRectF(0, 0, 30, 40));
    auto bitmap = cg::BitmapContext::create(nullptr, 3, 4, 8, 0, cg::ColorSpace::sRGB(),
                                            static_cast<cg::BitmapInfo>(cg::AlphaInfo::PremultipliedLast));
    pdf->drawImage(QRectF(0, 0, 30, 40), bitmap->createImage());
    // The bytes are read only after closing, since the end marker checked below belongs to a
    // finished document.
    pdf->close();
    EXPECT_EQ(pdf->pageCount(), 2);
    const QByteArray &data = pdf->data();
    ASSERT_TRUE(data.startsWith("%PDF-"));
    EXPECT_TRUE(data.trimmed().endsWith("%%EOF"));
    // The pattern tolerates white space inside the brackets, so only the four numbers and their
    // order matter.
    EXPECT_TRUE(QString::fromLatin1(data).contains(QRegularExpression("/MediaBox \\[\\s*0 0 100 50\\s*\\]")));
    EXPECT_TRUE(QString::fromLatin1(data).contains(QRegularExpression("/MediaBox \\[\\s*0 0 30 40\\s*\\]")));
    // Drawing after closing changes nothing.
    pdf->fillRect(QRectF(0, 0, 1, 1));
    EXPECT_EQ(pdf->data(), data);
}
