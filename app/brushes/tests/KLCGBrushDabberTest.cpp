// The graphics-layer dabber: its rectangles and refusals, and its pixels beside the main dabber's.

#include "brushes/KLCGBrushDabber.h"
#include "brushes/GVBrushState.h"
#include "cg/BitmapContext.h"
#include "cg/ColorSpace.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

constexpr int S = 64;

// With no memory and a row length of 0 given, the context chooses both itself, so the tests ask
// for bytesPerRow(). The opaque middle grey leaves room for a blend mode to lighten as well as
// darken.
cg::BitmapContextRef greyContext() {
    cg::BitmapContextRef context =
        cg::BitmapContext::create(nullptr, S, S, 8, 0, cg::ColorSpace::sRGB(),
                                  cg::AlphaInfo::PremultipliedLast | cg::kBitmapByteOrderDefault);
    context->setFillColor(cg::Color::rgb(0.5, 0.5, 0.5, 1));
    context->fillRect(QRectF(0, 0, S, S));
    return context;
}

// A surface holding the context's pixels (rows top-down, both).
GVIOSurfaceRef surfaceLike(const cg::BitmapContextRef &context) {
    auto surface = GVIOSurface::create(S, S, 4, GVFourCC("RGBA"));
    // Copied row by row, because the two may pad their rows differently.
    for (int row = 0; row < S; ++row)
        std::memcpy(surface->baseAddress() + size_t(row) * surface->bytesPerRow(),
                    context->scanLine(size_t(row)), S * 4);
    return surface;
}

// Answers the largest difference of any single byte. The place is that of the first byte to reach
// it, and it is left as it was when both are equal.
int largestDifference(const cg::BitmapContextRef &context, const GVIOSurfaceRef &surface, QString *where) {
    int most = 0;
    for (int row = 0; row < S; ++row)
        for (int x = 0; x < 4 * S; ++x) {
            const int d =
                std::abs(int(context->scanLine(size_t(row))[x]) -
                         int(surface->baseAddress()[size_t(row) * surface->bytesPerRow() + size_t(x)]));
            if (d > most) {
                most = d;
                *where = QStringLiteral("row %1 byte %2").arg(row).arg(x);
            }
        }
    return most;
}

// Makes a new brush on each call, so a test that needs one and the same image has to keep the
// result.
cg::ImageRef mask() {
    auto brush = GVBrushState::brush();
    brush->setBrushSize(30);
    return brush->brushMask();
}

} // namespace

TEST(KLCGBrushDabber, RectanglesCountsAndRefusals) {
    KLCGBrushDabber dabber(greyContext());
    EXPECT_FALSE(dabber.rectanglesAreTopDown());
    ns::Error error;
    // Dodging is refused with an error and not quietly painted as a normal batch.
    EXPECT_FALSE(dabber.beginDodgeBatchWithMask(mask(), 0.5, 1, true, &error));
    EXPECT_EQ(error.domain(), "KLCGBrushDabberErrorDomain");
    EXPECT_EQ(error.description(), "KLCGBrushDabber does not support dodge.");
    EXPECT_FALSE(dabber.updateSurface(nullptr, &error));
    EXPECT_EQ(error.code(), 2);
    ASSERT_TRUE(dabber.beginBatchWithMask(mask(), nullptr));
    dabber.addDabAtPoint(QPointF(500, 500), QSizeF(30, 30), 0, 1);
    EXPECT_EQ(dabber.pendingDabCount(), 1u);
    EXPECT_TRUE(dabber.flush().isEmpty()) << "a dab outside is counted but changes nothing";
    dabber.addDabAtPoint(QPointF(20, 30), QSizeF(30, 30), 0, 1);
    // A 30 px dab around (20, 30) spans x 5 to 35 and y 15 to 45. Measured from the top of the 64
    // px context, its y would be 19 instead.
    EXPECT_EQ(dabber.flush(), QRectF(5, 15, 30, 30)) << "y up";
    EXPECT_TRUE(dabber.flush().isEmpty()) << "the second flush in a row";
    // A dabber without a context can be made, and the refusal with code 1 comes only when a batch
    // begins.
    KLCGBrushDabber none(nullptr);
    EXPECT_FALSE(none.beginBatchWithMask(mask(), nullptr, &error));
    EXPECT_EQ(error.code(), 1);
}

TEST(KLCGBrushDabber, AgreesWithTheMainDabber) {
    struct Case {
        int mode;
        double angle;
    };
    // Only normal painting is also tried at an angle. The other modes run unturned.
    std::vector<Case> cases = {{0, 0}, {0, 30}};
    for (int mode : {501, 504, 505, 506, 507, 508, 509, 510, 511, 512})
        cases.push_back({mode, 0});
    for (const Case &c : cases) {
        cg::BitmapContextRef context = greyContext();
        GVIOSurfaceRef surface = surfaceLike(context);
        const cg::Color colour = cg::Color::rgb(0.8, 0.3, 0.1, 1);
        const cg::ImageRef shared = mask();
        KLCGBrushDabber cgDabber(context);
        cgDabber.setBlendMode(c.mode);
        ASSERT_TRUE(cgDabber.beginBatchWithMask(shared, &colour));
        auto main = KLMetalBrushDabber::create(nullptr, nullptr, surface);
        main->setBlendMode(c.mode);
        ASSERT_TRUE(main->beginBatchWithMask(shared, &colour));
        // Both dabbers are driven through the base class with the same calls. Each waits for its
        // pass, so the pixels are final before they are compared.
        for (KLMetalBrushDabber *d : {static_cast<KLMetalBrushDabber *>(&cgDabber), main.get()}) {
            d->addDabAtPoint(QPointF(32, 32), QSizeF(30, 30), c.angle, 0.8);
            d->flushAndWait();
        }
        QString where;
        // Allows 2 steps of 255 in any byte, as the two reach their results by different
        // arithmetic.
        EXPECT_LE(largestDifference(context, surface, &where), 2)
            << "mode " << c.mode << " angle " << c.angle << " at " << where.toStdString();
    }
}

TEST(KLCGBrushDabber, ASmudgeWithoutOffsetLeavesThePixels) {
    cg::BitmapContextRef context = greyContext();
    std::vector<uint8_t> before(context->scanLine(0), context->scanLine(0) + context->bytesPerRow() * S);
    KLCGBrushDabber dabber(context);
    ASSERT_TRUE(dabber.beginSmudgeBatchWithMask(mask()));
    // With a zero offset each pixel is mixed with itself, so even at full opacity every byte must
    // be the same as before.
    dabber.addSmudgeDabAtPoint(QPointF(32, 32), QSizeF(30, 30), 0, 1, QPointF());
    dabber.flushAndWait();
    EXPECT_EQ(std::vector<uint8_t>(context->scanLine(0), context->scanLine(0) + context->bytesPerRow() * S),
              before);
}
