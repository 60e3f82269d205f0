/*
 * Compares fonts and the font manager with known figures of the DejaVu faces. The font tests scale
 * design units to point sizes and convert one face into another; the manager tests look faces up,
 * add files and folders, and count the change notifications that result. The manager and the
 * notification center are shared by the whole process, so fonts added by one test stay visible to
 * later ones, and each observer is removed before the counter it captured goes away.
 */
#include "TextTestSupport.h"

#include "ns/Font.h"
#include "ns/FontManager.h"
#include "ns/NotificationCenter.h"
#include "ns/Responder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>

using namespace ns;
using ns::testing::dejaVuSans;

TEST(Font, MetricsAreTheFacesDesignMetricsAtThePointSize) {
    const Font font = dejaVuSans(24);
    ASSERT_FALSE(font.isNull());
    // DejaVu Sans: 2048 units per em, hhea ascender 1901, descender -483, line gap 0.
    EXPECT_NEAR(font.ascender(), 24 * 1901.0 / 2048, 0.01);
    // The descender is negative because y grows upwards: 24 * 483 / 2048 is about 5.66 points
    // below the baseline.
    EXPECT_NEAR(font.descender(), -24 * 483.0 / 2048, 0.01);
    EXPECT_NEAR(font.leading(), 0, 0.01);
    EXPECT_GT(font.xHeight(), 0);
    EXPECT_GT(font.capHeight(), font.xHeight());
    EXPECT_LT(font.capHeight(), font.ascender());
    EXPECT_EQ(font.pointSize(), 24);
    EXPECT_EQ(font.familyName(), "DejaVu Sans");
    EXPECT_EQ(font.fontName(), "DejaVuSans");
    // head table box: xMin -2090, yMin -948, xMax 3673, yMax 2524 (units of 2048 per em).
    const QRectF box = font.boundingRectForFont();
    // QRectF names its edges for y down, so here top() is the lowest edge, about -11.11, and
    // bottom() the highest, about 29.58.
    EXPECT_NEAR(box.left(), 24 * -2090.0 / 2048, 0.01);
    EXPECT_NEAR(box.top(), 24 * -948.0 / 2048, 0.01);
    EXPECT_NEAR(box.bottom(), 24 * 2524.0 / 2048, 0.01);
}

TEST(Font, GlyphBoundsAndOutlinesStandUpright) {
    const Font font = dejaVuSans(100);
    const quint32 l = font.glyphForCharacter(U'l'), space = font.glyphForCharacter(U' ');
    // Glyph 0 is the missing-glyph slot, so any other number means the face really maps the
    // character.
    ASSERT_NE(l, 0u);
    const QRectF box = font.boundingRectForGlyph(l);
    // "l" stands on the baseline and reaches the ascender region: y up.
    EXPECT_NEAR(box.top(), 0, 0.5);
    EXPECT_GT(box.bottom(), 70);
    const QPainterPath outline = font.outlineForGlyph(l);
    EXPECT_NEAR(outline.boundingRect().bottom(), box.bottom(), 0.5);
    // A space draws nothing but must still move the pen, so an empty outline may not be taken for
    // a missing glyph.
    EXPECT_TRUE(font.outlineForGlyph(space).isEmpty());
    EXPECT_GT(font.advanceForGlyph(space), 0);
}

TEST(Font, ConvertsSizeFamilyAndTraits) {
    const Font font = dejaVuSans(12);
    const Font big = font.fontWithSize(30);
    EXPECT_EQ(big.pointSize(), 30);
    EXPECT_EQ(big.fontName(), font.fontName());
    // Metrics scale linearly with size: 30 / 12 = 2.5.
    EXPECT_NEAR(big.ascender() / font.ascender(), 2.5, 1e-3);
    const Font bold = font.fontWithTraits(BoldFontMask);
    EXPECT_EQ(bold.fontName(), "DejaVuSans-Bold");
    EXPECT_TRUE(bold.traits() & BoldFontMask);
    EXPECT_GE(bold.weight(), 8);
    // The second argument names traits to take away, which leads from the bold face back to the
    // regular one.
    EXPECT_EQ(bold.fontWithTraits(0, BoldFontMask).fontName(), "DejaVuSans");
    const Font serif = font.fontWithFamily("DejaVu Serif");
    EXPECT_EQ(serif.familyName(), "DejaVu Serif");
    EXPECT_EQ(serif.pointSize(), 12);
    // Equality goes by value, since these two fonts were made by separate calls.
    EXPECT_EQ(font, dejaVuSans(12));
    EXPECT_NE(font, big);
}

TEST(Font, MissingNamesResolveThroughSubstitution) {
    // The result is dropped: the call is made for its side effect, before faces are looked up by
    // name.
    dejaVuSans(12);
    // "Helvetica" is not installed here; fontconfig puts an installed face in its place.
    const Font helvetica = Font::fontWithName("Helvetica", 12);
    ASSERT_FALSE(helvetica.isNull());
    EXPECT_FALSE(helvetica.face().file.isEmpty());
    EXPECT_GT(helvetica.ascender(), 0);
    // A PostScript name finds its own face.
    EXPECT_EQ(Font::fontWithName("DejaVuSans-Bold", 9).fontName(), "DejaVuSans-Bold");
    const Font system = Font::systemFontOfSize(13);
    ASSERT_FALSE(system.isNull());
    EXPECT_EQ(system.pointSize(), 13);
    EXPECT_EQ(Font::userFontOfSize(13), system);
}

TEST(FontManager, ListsFamiliesAndMembers) {
    dejaVuSans(12);
    FontManager &manager = FontManager::sharedFontManager();
    const QStringList families = manager.availableFontFamilies();
    EXPECT_TRUE(families.contains("DejaVu Sans"));
    // The family has several faces but must appear once in the list.
    EXPECT_EQ(families.count("DejaVu Sans"), 1);
    const auto members = manager.availableMembersOfFontFamily("DejaVu Sans");
    ASSERT_GE(members.size(), 2u);
    bool book = false, bold = false;
    for (const FontFace &f : members) {
        // Either face may come at any position, so the flags gather over the whole loop. The
        // regular face has weight 5 on this scale.
        book |= f.postScriptName == "DejaVuSans" && f.weight == 5 && !(f.traits & BoldFontMask);
        bold |= f.postScriptName == "DejaVuSans-Bold" && (f.traits & BoldFontMask);
    }
    EXPECT_TRUE(book);
    EXPECT_TRUE(bold);
    // Members come sorted from light to heavy; equal weights, such as an upright and its oblique,
    // may stand side by side.
    for (size_t i = 1; i < members.size(); ++i)
        EXPECT_LE(members[i - 1].weight, members[i].weight);
    EXPECT_TRUE(manager.availableFonts().contains("DejaVuSans"));
    EXPECT_FALSE(manager.faceWithPostScriptName("No-Such-Face-Here").has_value());
}

TEST(FontManager, RegisteringAFilePostsTheChangeAndRefusesNonFonts) {
    // The count is read without running an event loop, so the notification has to arrive during
    // registerFontFile. The refused file must add no second one.
    int posts = 0;
    auto token = NotificationCenter::defaultCenter().addObserverForName(
        FontManager::RegisteredFontsChangedNotification, nullptr, [&](const Notification &) { ++posts; });
    EXPECT_TRUE(
        FontManager::sharedFontManager().registerFontFile(ns::testing::dejaVuFile("DejaVuSerif.ttf")));
    EXPECT_FALSE(FontManager::sharedFontManager().registerFontFile("/nonexistent/file.ttf"));
    NotificationCenter::defaultCenter().removeObserver(token);
    EXPECT_EQ(posts, 1);
}

TEST(FontManager, WeightScalesRoundTrip) {
    // Each weight goes to fontconfig's scale and back. If two of them shared one fontconfig value,
    // one of the two would come back wrong.
    for (int w : {2, 3, 4, 5, 6, 8, 9, 10, 11})
        EXPECT_EQ(FontManager::weightFromFontconfig(FontManager::fontconfigWeight(w)), w) << w;
}

TEST(FontManager, AFontCopiedIntoAWatchedFolderIsListedAndAnnouncedWhileRunning) {
    FontManager &manager = FontManager::sharedFontManager();
    // A font file of the program's own, outside every font folder, which a reload must keep.
    QTemporaryDir own;
    const QString ownFile = own.filePath(QStringLiteral("Own.ttf"));
    ASSERT_TRUE(QFile::copy(ns::testing::dejaVuFile("DejaVuSans-Bold.ttf"), ownFile));
    ASSERT_TRUE(manager.registerFontFile(ownFile));
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // The folder has to be watched before the copy is made, as it is the later change that should
    // be noticed.
    ASSERT_TRUE(manager.addFontFolder(folder.path()));
    int posts = 0;
    // Observing starts only after the first file and the folder are registered, so their own
    // notifications do not count.
    const ObserverToken token = NotificationCenter::defaultCenter().addObserverForName(
        FontManager::RegisteredFontsChangedNotification, nullptr, [&](const Notification &) { ++posts; });
    const QString copy = folder.filePath(QStringLiteral("Copied.ttf"));
    ASSERT_TRUE(QFile::copy(ns::testing::dejaVuFile("DejaVuSerif.ttf"), copy));
    // The path is compared because the same family may already be listed from another file.
    auto listed = [&] {
        for (const FontFace &face : manager.availableMembersOfFontFamily(QStringLiteral("DejaVu Serif")))
            if (face.file == copy) return true;
        return false;
    };
    QElapsedTimer timer;
    timer.start();
    // The change arrives through the event loop, so events are processed in steps of up to 50 ms,
    // for at most 10 seconds. Both conditions are awaited, since the first notification need not
    // coincide with the listing.
    while (!(posts > 0 && listed()) && timer.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    NotificationCenter::defaultCenter().removeObserver(token);
    EXPECT_GT(posts, 0);
    EXPECT_TRUE(listed());
    // The file registered before the reload is still listed.
    bool kept = false;
    for (const FontFace &face : manager.availableMembersOfFontFamily(QStringLiteral("DejaVu Sans")))
        kept |= face.file == ownFile;
    EXPECT_TRUE(kept);
}

// A trait request goes to the first responder of the window's chain that answers changeFont:, which
// converts its fonts through the manager while the request lasts; outside it fonts stay as they are.
TEST(FontManager, TraitRequestsReachTheChainsChangeFontAndLastWhileItRuns) {
    struct FontTaker : Responder {
        std::vector<QString> converted;
        bool respondsToAction(const QString &action) const override { return action == "changeFont:"; }
        bool performAction(const QString &action, QObject *) override {
            if (action != "changeFont:") return false;
            // The conversion runs inside the action, the only time the requested trait applies,
            // and starts from a plain font on each call.
            converted.push_back(FontManager::sharedFontManager().convertFont(dejaVuSans(12)).fontName());
            return true;
        }
    };
    FontManager &manager = FontManager::sharedFontManager();
    QWidget window;
    EXPECT_FALSE(manager.addFontTrait(BoldFontMask, &window)) << "nobody answers";
    auto taker = std::make_shared<FontTaker>();
    setWindowDocument(&window, taker);
    EXPECT_TRUE(manager.addFontTrait(BoldFontMask, &window));
    const Font bold = dejaVuSans(12).fontWithTraits(BoldFontMask);
    EXPECT_TRUE(manager.removeFontTrait(BoldFontMask, &window));
    ASSERT_EQ(taker->converted.size(), 2u);
    EXPECT_EQ(taker->converted[0], "DejaVuSans-Bold");
    EXPECT_EQ(taker->converted[1], "DejaVuSans") << "removing bold from a plain font keeps it plain";
    // The last request removed bold, so a bold result here shows that the request did not outlive
    // its call.
    EXPECT_EQ(manager.convertFont(bold).fontName(), "DejaVuSans-Bold") << "no request under way";
    // Detaches the responder while the window still exists.
    setWindowDocument(&window, {});
}
