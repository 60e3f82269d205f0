// The ABR brush-set reader: the fixtures' tips byte for byte, descriptor rules, refusals of damaged
// and truncated files.

#include "brushes/KLABR.h"

#include <QFile>
#include <QImage>
#include <QRandomGenerator>
#include <gtest/gtest.h>

namespace {

// Names go through Latin-1, so fixture names have to be plain ASCII. The folder macro must expand
// to a string literal, because it is joined to "/abr/" at compile time.
QString fixture(const char *name) {
    return QStringLiteral(ORVIA_TEST_DATA_DIR "/abr/") + QLatin1String(name);
}

QByteArray bytes(const char *name) {
    // A fixture that cannot be opened gives an empty array. The truncation test asserts against
    // that first, since its cut loop over zero bytes would otherwise run no check.
    QFile file(fixture(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The fixture script's pixels: (x * 40 + y * 7) mod 256.
void expectTipPixels(const KLPSBrush &brush, int width, int height) {
    // An ASSERT here returns only from this helper; the calling test goes on with its next line
    // and is still marked as failed.
    ASSERT_TRUE(brush.image);
    const QImage image = brush.image->toQImage(QImage::Format_Grayscale8);
    // The size has to be settled before the loop, which reads scan lines by the expected width and
    // height. Column and row weigh differently, 40 against 7, so a transposed tip is noticed:
    // pixel (1,0) is 40 and (0,1) is 7. In the largest tip, 6 by 4, the last pixel is 200 + 21 =
    // 221.
    ASSERT_EQ(image.width(), width);
    ASSERT_EQ(image.height(), height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            ASSERT_EQ(image.constScanLine(y)[x], (x * 40 + y * 7) % 256) << x << "," << y;
}

} // namespace

TEST(KLABR, ReadsRawAndRunLengthTipsOfBothSubVersions) {
    ns::Error error;
    auto v1 = KLABR::brushesWithContetsOfURL(fixture("sampled-v1.abr"), &error);
    ASSERT_TRUE(v1) << error.localizedDescription().toStdString();
    EXPECT_EQ(v1->version, 6);
    EXPECT_EQ(v1->versionVersion, 1);
    EXPECT_EQ(v1->numberOfBrushes, 2);
    // An ASSERT rather than an EXPECT, because the lines below index brushes 0 and 1 and must not
    // run on a shorter list.
    ASSERT_EQ(v1->brushes.size(), 2u) << "descriptors naming a tip add no brush";
    expectTipPixels(*v1->brushes[0], 5, 3);
    expectTipPixels(*v1->brushes[1], 4, 2);
    EXPECT_EQ(v1->brushes[0]->name, "Later") << "the later of two descriptors wins";
    EXPECT_EQ(v1->brushes[0]->diameter, 30);
    EXPECT_EQ(v1->brushes[1]->name, "Item Name") << "the item's own name over the tip's";
    EXPECT_EQ(v1->brushes[1]->diameter, 20);
    EXPECT_EQ(v1->brushes[1]->scatterJitter, 12);
    EXPECT_EQ(v1->brushes[1]->angle, 15);
    EXPECT_FALSE(v1->brushes[1]->computed);

    auto v2 = KLABR::brushesWithContetsOfURL(fixture("sampled-v2.abr"), &error);
    ASSERT_TRUE(v2);
    EXPECT_EQ(v2->versionVersion, 2);
    ASSERT_EQ(v2->brushes.size(), 1u);
    expectTipPixels(*v2->brushes[0], 6, 4);

    auto computed = KLABR::brushesWithContetsOfURL(fixture("computed.abr"), &error);
    ASSERT_TRUE(computed);
    ASSERT_EQ(computed->brushes.size(), 2u);
    EXPECT_TRUE(computed->brushes[0]->computed && computed->brushes[1]->computed);
    EXPECT_EQ(computed->brushes[1]->name, "Round B");
    EXPECT_EQ(computed->brushes[1]->diameter, 9);
    // A computed brush has no tip bitmap, so its image is null. Code that walks a set has to test
    // for that, as the GIMP comparison below does.
    EXPECT_FALSE(computed->brushes[0]->image);
}

TEST(KLABR, RefusesBadFilesWithAReason) {
    // Messages are compared whole, numbers included. The widths -5 and 2147483648 (one above the
    // largest signed 32-bit value) both have to be printed as they are, so the reader needs a
    // signed type wider than 32 bits for the difference of right and left.
    const struct {
        const char *file;
        const char *reason; // empty: refused without an error object
    } cases[] = {
        {"tiny.abr", "Empty ABR file"},
        {"old.abr", "ABR format is too old"},
        {"ends-after-samples.abr", ""},
        {"bad-long-row.abr", "A run-length row decodes past the width"},
        {"bad-short-row.abr", "A run-length row decodes short of the width"},
        {"bad-right-left.abr", "A brush tip of -5 × 1 pixels is refused"},
        {"bad-huge-width.abr", "A brush tip of 2147483648 × 1 pixels is refused"},
        {"bad-row-table.abr", "A run-length row is longer than twice the width"},
        {"bad-row-count.abr", "A brush tip's rows run past its record"},
    };
    for (const auto &c : cases) {
        // A new error object for each row, so that a message left by the row before cannot satisfy
        // this one.
        ns::Error error;
        EXPECT_FALSE(KLABR::brushesWithContetsOfURL(fixture(c.file), &error)) << c.file;
        // An empty reason starts with the terminating zero, so for that row only the refusal is
        // checked and not the text.
        if (*c.reason) {
            EXPECT_EQ(error.localizedDescription().toStdString(), c.reason) << c.file;
        }
    }
    // Callers may pass no error object; a file that does not exist must then still be refused by
    // the return value alone.
    EXPECT_FALSE(KLABR::brushesWithContetsOfURL(fixture("missing.abr"), nullptr));
}

TEST(KLABR, EveryTruncationAndRandomDamageFailsOrReads) {
    for (const char *name : {"sampled-v1.abr", "sampled-v2.abr", "computed.abr"}) {
        const QByteArray data = bytes(name);
        ASSERT_FALSE(data.isEmpty()) << name;
        // Cuts fall at 0, 7, 14 and so on, below the full size, so the intact file is never among
        // them. Each shortened file has to be refused as a whole; a set holding just the brushes
        // before the cut would fail here.
        for (qsizetype cut = 0; cut < data.size(); cut += 7)
            EXPECT_FALSE(KLABR::brushesWithData(data.left(cut), nullptr)) << name << " cut at " << cut;
        // The fixed seed gives the same damage on every run, so a failing round can be repeated.
        // It starts afresh for each fixture.
        QRandomGenerator random(42);
        for (int round = 0; round < 300; ++round) {
            // The copy shares its bytes with data until the first write through the index detaches
            // it, so damage does not build up from round to round.
            QByteArray damaged = data;
            for (int n = 0; n < 4; ++n)
                damaged[random.bounded(int(damaged.size()))] = char(random.bounded(256));
            // The result is left unchecked because either outcome is allowed: a changed pixel byte
            // may still read, and the four writes may even land on one place or store the value
            // already there.
            KLABR::brushesWithData(damaged, nullptr); // must neither crash nor overrun
        }
    }
}

#include "brushes/GVBrushDesignerController.h"
#include "ns/UserDefaults.h"

#include <QDir>
#include <QTemporaryDir>

TEST(KLABR, ABrushSetBecomesUserPresets) {
    QTemporaryDir shipped, user;
    // The folders are redirected before the designer loads or imports anything, so the presets
    // written here go to temporary directories.
    GVBrushDesignerController::setPresetFoldersForTesting(shipped.path(), user.path());
    GVBrushDesignerController *designer = GVBrushDesignerController::sharedBrushDesigner();
    designer->loadBrushes();
    ns::Error error;
    ASSERT_TRUE(designer->loadABRBrushesAtPath(fixture("sampled-v1.abr"), &error));
    EXPECT_EQ(QDir(user.path()).entryList({"*.ovbrush"}).size(), 2);
    // The preset's name is made of the brush name and its diameter: "Later" with 30 becomes
    // "Later, 30 px".
    GVBrushStatePtr later = designer->brushWithName("Later, 30 px");
    ASSERT_TRUE(later);
    EXPECT_EQ(later->brushCategory(), "Imported");
    EXPECT_EQ(later->softness(), 50) << "110 - hardness 60";
    EXPECT_EQ(later->brushSquish(), 20) << "100 - roundness 80";
    ASSERT_TRUE(later->originalBrushImage());
    EXPECT_EQ(later->originalBrushImage()->width(), 5);
    EXPECT_FALSE(designer->loadABRBrushesAtPath(fixture("old.abr"), &error));
    EXPECT_EQ(error.localizedDescription(), "ABR format is too old");
    // The designer is shared by the whole process. It is dropped and the folders are cleared
    // before the two temporary directories are deleted at the end of this scope, so later tests do
    // not meet these presets.
    GVBrushDesignerController::resetSharedBrushDesignerForTesting();
    GVBrushDesignerController::setPresetFoldersForTesting({}, {});
}

#include <QTextStream>
#include <map>

TEST(KLABR, ListsTheSampledTipsAsGimp210Does) {
    // The fixture holds what GIMP 2.10 listed for each test file (tools/abr-fixtures/gimp-abr-listing.sh):
    // its brushes "<file>-NNN" in the order of the sample section with their sizes, or its refusal.
    QFile listing(fixture("gimp-2.10-listing.txt"));
    ASSERT_TRUE(listing.open(QIODevice::ReadOnly | QIODevice::Text));
    std::map<QString, std::vector<QSize>> listed;
    std::map<QString, QString> refused;
    QTextStream in(&listing);
    while (!in.atEnd()) {
        const QString line = in.readLine();
        if (line.startsWith(QLatin1Char('#')) || line.isEmpty()) continue;
        const QStringList fields = line.split(QLatin1Char(' '));
        // Both kinds of line use at least three fields: the kind, the file name, and then a brush
        // name or the first word of the reason.
        ASSERT_GE(fields.size(), 3) << line.toStdString();
        if (fields[0] == "brush") {
            ASSERT_EQ(fields.size(), 5) << line.toStdString();
            std::vector<QSize> &sizes = listed[fields[1]];
            // The number is taken before the size is appended, so the first brush of a file must
            // end in "-001" and the second in "-002". Moving the append up would shift every
            // expected name by one.
            EXPECT_EQ(fields[2],
                      QStringLiteral("%1-%2").arg(fields[1]).arg(sizes.size() + 1, 3, 10, QLatin1Char('0')))
                << "listed in order";
            sizes.emplace_back(fields[3].toInt(), fields[4].toInt());
        } else {
            ASSERT_EQ(fields[0], "refused") << line.toStdString();
            // The reason contains spaces and was split with the rest, so the words from the third
            // field on are joined again.
            refused[fields[1]] = fields.mid(2).join(QLatin1Char(' '));
        }
    }
    ASSERT_EQ(listed.size(), 5u);
    // The sum works because a file is either listed or refused, not both. A new .abr fixture
    // without an entry in the listing fails here.
    ASSERT_EQ(listed.size() + refused.size(), QDir(QStringLiteral(ORVIA_TEST_DATA_DIR "/abr"))
                                                  .entryList({QStringLiteral("*.abr")}, QDir::Files)
                                                  .size())
        << "every test file is in the fixture";

    // Where the two readers differ, on purpose: a run-length row that decodes short and a file that ends
    // after its sample section are damaged files here (all or nothing), while GIMP reads their tips;
    // GIMP decodes no computed brushes and refuses a file that has nothing else.
    const std::map<QString, const char *> refusedHereOnly = {{"bad-short-row.abr", "decodes short"},
                                                             {"ends-after-samples.abr", "ends after"}};
    for (const auto &[file, sizes] : listed) {
        ns::Error error;
        const auto set = KLABR::brushesWithContetsOfURL(fixture(file.toUtf8().constData()), &error);
        if (refusedHereOnly.count(file)) {
            EXPECT_FALSE(set) << file.toStdString() << " is refused here";
            continue;
        }
        ASSERT_TRUE(set) << file.toStdString() << ": " << error.localizedDescription().toStdString();
        std::vector<QSize> ours;
        // Brushes without an image are skipped, because GIMP's listing has no entry for computed
        // ones. The comparison below then covers number, sizes and order at once.
        for (const KLPSBrushPtr &brush : set->brushes)
            if (brush->image) ours.emplace_back(int(brush->image->width()), int(brush->image->height()));
        EXPECT_EQ(ours, sizes) << file.toStdString() << ": the same tips, sizes and order";
    }
    for (const auto &[file, reason] : refused) {
        const auto set = KLABR::brushesWithContetsOfURL(fixture(file.toUtf8().constData()), nullptr);
        // Refusing the file as well agrees with GIMP, so there is nothing more to compare; the two
        // readers' wording is not held against each other.
        if (!set) continue;
        for (const KLPSBrushPtr &brush : set->brushes)
            EXPECT_TRUE(brush->computed && !brush->image)
                << file.toStdString() << ": GIMP refused it (" << reason.toStdString()
                << "); only computed brushes may read here";
    }
}
