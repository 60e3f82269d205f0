/*
 * Exercises the helpers that make support folders, store paths as bookmarks, archive plain values,
 * look up type identifiers, split URI text, describe file sizes, filter the clipboard and clip
 * ranges. Real files in temporary folders stand behind the path checks, and a captured log shows
 * which failures are reported and which stay silent. The user defaults, the log sink and the
 * environment's data folder are shared by the whole process, so a test that changes the first two
 * puts them back.
 */
#include "foundation/KLFileUtilities.h"
#include "foundation/KLFolders.h"
#include "ns/Log.h"
#include "ns/PropertyList.h"
#include "ns/UserDefaults.h"

#include <QClipboard>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
// Collects log lines for as long as it lives. The sink captures this, so the object has to stay
// where it was built. The destructor hands the former sink back, which also lets one capture nest
// inside another.
struct LogLines {
    QStringList lines;
    ns::LogSink previous;
    LogLines() {
        previous = ns::setLogSink([this](const QString &line) { lines.append(line); });
    }
    ~LogLines() { ns::setLogSink(std::move(previous)); }
};
} // namespace

TEST(KLFileUtilities, SupportFoldersAreMadeOrTakenAsTheyAre) {
    const QString root = KLUserApplicationSupportFolder();
    EXPECT_EQ(root, qEnvironmentVariable("XDG_DATA_HOME"));
    const QString folder = KLAppicationSupportFolder("Orvia", "Presets");
    EXPECT_EQ(folder, root + "/Orvia/Presets");
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_EQ(KLAppicationSupportFolder("Orvia"), KLApplicationSupportFolder());

    // An existing file at the path is returned as it is.
    QFile file(root + "/PlainFile");
    // Opening for writing is what creates the file, and closing it at once leaves an empty regular
    // file where a folder would be expected.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_EQ(KLAppicationSupportFolder("PlainFile"), root + "/PlainFile");

    LogLines log;
    // A regular file can't hold a subfolder, so creation fails here, and the caller gets a null
    // string plus one log line instead of a path that doesn't exist.
    EXPECT_TRUE(KLAppicationSupportFolder("PlainFile", "Below").isNull());
    EXPECT_EQ(log.lines, QStringList{"could not create the directory '" + root + "/PlainFile/Below'"});
}

// Three states of the stored path are tried in turn: unset gives an empty URL silently, a real
// folder is returned as a file URL, and a regular file gives an empty URL with a log line.
TEST(KLFileUtilities, DefaultSaveURLMustBeAFolder) {
    ns::UserDefaults &defaults = ns::UserDefaults::standardUserDefaults();
    QTemporaryDir dir;
    LogLines log;
    defaults.removeObjectForKey("defaultSavePath");
    EXPECT_TRUE(GVDefaultSaveURL().isEmpty());
    EXPECT_TRUE(log.lines.isEmpty()) << "unset is silent";
    defaults.setObject(dir.path(), "defaultSavePath");
    EXPECT_EQ(GVDefaultSaveURL(), QUrl::fromLocalFile(dir.path()));
    const QString file = dir.filePath("regular.txt");
    // The unnamed QFile creates the file and closes it at the end of the statement, so nothing
    // holds it open when the path is examined.
    QFile(file).open(QIODevice::WriteOnly);
    defaults.setObject(file, "defaultSavePath");
    EXPECT_TRUE(GVDefaultSaveURL().isEmpty());
    // The log was opened before the valid folder was tried, so exactly one line also proves that
    // the valid folder logged nothing.
    EXPECT_EQ(log.lines, QStringList{"Can't use '" + file + "' as a default save path"});
    // The defaults object outlives the test, and a leftover path into the deleted temporary folder
    // would reach whatever reads the key next.
    defaults.removeObjectForKey("defaultSavePath");
}

TEST(KLFileUtilities, BookmarksArePathsCheckedForExistence) {
    QTemporaryDir dir;
    const QString file = dir.filePath("doc.orvia");
    QFile(file).open(QIODevice::WriteOnly);
    const QByteArray bookmark = GVBookmarkDataFromURL(QUrl::fromLocalFile(file));
    // A bookmark is just the UTF-8 path, so it doesn't follow a file that is moved or renamed.
    EXPECT_EQ(bookmark, file.toUtf8());
    EXPECT_EQ(GVResoloveBookmarkData(bookmark), QUrl::fromLocalFile(file));
    // A relative bookmark is joined to the folder given as its base.
    EXPECT_EQ(GVResoloveBookmarkDataRelative("doc.orvia", QUrl::fromLocalFile(dir.path())),
              QUrl::fromLocalFile(file));

    LogLines log;
    EXPECT_TRUE(GVResoloveBookmarkData({}).isEmpty());
    EXPECT_TRUE(log.lines.isEmpty());
    QFile::remove(file);
    // The same bytes resolved a moment ago. Existence is checked at each resolve, not when the
    // bookmark is made.
    EXPECT_TRUE(GVResoloveBookmarkData(bookmark).isEmpty());
    // The explicit length of 8 is needed because the literal holds zero bytes; without it the
    // array would end after "book".
    EXPECT_TRUE(GVResoloveBookmarkData(QByteArray("book\0\0\x02\xff", 8)).isEmpty())
        << "platform bookmark bytes";
    // Two lines for three failed resolves: the empty bookmark is silent, while the removed file
    // and the foreign bytes log one each.
    EXPECT_EQ(log.lines.size(), 2);
    EXPECT_TRUE(log.lines[0].startsWith("Could not resolve URL data with relative URL: "));
    EXPECT_TRUE(GVBookmarkDataFromURL(QUrl("https://example.org/x")).isNull());
    ASSERT_EQ(log.lines.size(), 3);
    EXPECT_TRUE(log.lines[2].startsWith("Unknown type in GVBookmarkDataFromURL: 'https://example.org/x'."));
}

TEST(KLFileUtilities, ArchivesDecodeOnlyAllowedPlainTypes) {
    // One value of each supported kind, nested in a map, so that the round trip and the type check
    // both have to descend into containers.
    const QVariantMap value{{"name", "Layer"},
                            {"opacity", 0.5},
                            {"count", qint64(3)},
                            {"visible", true},
                            {"bytes", QByteArray("\x01\x02", 2)},
                            {"list", QVariantList{qint64(1), "two"}}};
    const QByteArray archived = GVArchiveObject(value);
    ASSERT_FALSE(archived.isEmpty());
    EXPECT_EQ(GVUnarchiveDataOfClasses(archived), QVariant(value));
    EXPECT_EQ(GVUnarchiveDataOfClasses(GVArchiveObject(QString("plain")), {QMetaType::fromType<QString>()}),
              QVariant(QString("plain")));

    // Every nested value must be of an allowed type.
    EXPECT_FALSE(GVUnarchiveDataOfClasses(
                     archived, {QMetaType::fromType<QVariantMap>(), QMetaType::fromType<QString>()})
                     .isValid());
    // The check covers a bare top-level value as well as the members of a container.
    EXPECT_FALSE(
        GVUnarchiveDataOfClasses(GVArchiveObject(qint64(7)), {QMetaType::fromType<QString>()}).isValid());
    // Allowing int also admits a qint64, so a caller needn't know which integer width the decoder
    // produces.
    EXPECT_EQ(GVUnarchiveDataOfClasses(GVArchiveObject(qint64(7)), {QMetaType::fromType<int>()}),
              QVariant(qint64(7)));

    // A platform keyed archive names classes to instantiate: treated as absent.
    const QVariantMap keyed{
        {"$archiver", "NSKeyedArchiver"},
        {"$version", qint64(100000)},
        {"$objects",
         QVariantList{"$null", QVariantMap{{"$class", QVariant::fromValue(ns::PropertyListUID{2})}}}},
        {"$top", QVariantMap{{"root", QVariant::fromValue(ns::PropertyListUID{1})}}}};
    const QByteArray keyedData =
        ns::PropertyList::dataWithPropertyList(keyed, ns::PropertyList::Format::Binary);
    ASSERT_FALSE(keyedData.isEmpty());
    EXPECT_FALSE(GVUnarchiveDataOfClasses(keyedData).isValid());
    // Even a list of allowed types covering maps, lists, strings and integers doesn't let the
    // keyed form through.
    EXPECT_FALSE(GVUnarchiveDataOfClasses(
                     keyedData, {QMetaType::fromType<QVariantMap>(), QMetaType::fromType<QVariantList>(),
                                 QMetaType::fromType<QString>(), QMetaType::fromType<qint64>()})
                     .isValid());

    EXPECT_FALSE(GVUnarchiveDataOfClasses("not an archive at all").isValid());
    // Half an archive gives an invalid value, not a partly filled map.
    EXPECT_FALSE(GVUnarchiveDataOfClasses(archived.left(archived.size() / 2)).isValid());

    LogLines log;
    // A point has no plain archive form, so archiving fails with null data and one log line.
    EXPECT_TRUE(GVArchiveObject(QVariant(QPointF(1, 2))).isNull());
    ASSERT_EQ(log.lines.size(), 1);
    EXPECT_TRUE(log.lines[0].startsWith("GVArchiveObject failure: '"));
}

TEST(KLFileUtilities, TypeIdentifiers) {
    EXPECT_TRUE(KLNTypeConformsTo("public.png", "public.image"));
    EXPECT_TRUE(KLTypeConformsTo("public.png", "public.png"));
    EXPECT_FALSE(KLNTypeConformsTo("public.png", "public.text"));
    // An empty identifier on either side conforms to nothing.
    EXPECT_FALSE(KLNTypeConformsTo({}, "public.image"));
    EXPECT_FALSE(KLNTypeConformsTo("public.png", {}));
    EXPECT_TRUE(KLUTIIsWebP("org.webmproject.webp") || KLUTIIsWebP("public.webp"));
    EXPECT_FALSE(KLUTIIsWebP("public.png"));
    EXPECT_EQ(KLExtensionForUTI("public.png"), "png");
    EXPECT_TRUE(KLExtensionForUTI("com.example.unknown-type").isNull());

    QTemporaryDir dir;
    const QString png = dir.filePath("picture.png");
    // The file has no content, so its type can only come from the name.
    QFile(png).open(QIODevice::WriteOnly);
    EXPECT_EQ(KLUTIForFileAtURL(QUrl::fromLocalFile(png)), "public.png");
    LogLines log;
    EXPECT_TRUE(KLUTIForFileAtURL(QUrl::fromLocalFile(dir.filePath("missing.png"))).isNull());
    // One failed lookup writes two log lines; the first names the URL.
    ASSERT_EQ(log.lines.size(), 2);
    EXPECT_TRUE(log.lines[0].startsWith("Error looking up UTI for URL "));
}

TEST(KLFileUtilities, UUIDsAndURLTexts) {
    const QString uuid = KLStringUUID();
    // 32 hexadecimal digits and 4 hyphens make 36 characters.
    EXPECT_EQ(uuid.size(), 36);
    EXPECT_EQ(uuid, uuid.toLower());
    EXPECT_NE(uuid, KLStringUUID());

    EXPECT_EQ(KLBreakupURI("default?k=eventHZ&v=30"),
              (QVariantMap{{"path", "default"}, {"k", "eventHZ"}, {"v", "30"}}));
    // A pair with a second equals sign is dropped whole, while the pairs after it are still read.
    EXPECT_EQ(KLBreakupURI("p?a=b=c&x=1"), (QVariantMap{{"path", "p"}, {"x", "1"}}));
    // Without a query the path is percent-decoded. With one, as in the next case, it stays as
    // typed.
    EXPECT_EQ(KLBreakupURI("x%20y"), (QVariantMap{{"path", "x y"}}));
    // Keys and values are decoded after the split, so %3D becomes part of the key and doesn't
    // separate anything. The later k wins, and the pairs with broken escapes are left out.
    EXPECT_EQ(KLBreakupURI("p%20q?k%3D=%E2%9C%93&k=1&k=2&bad=%zz&short=%4"),
              (QVariantMap{{"path", "p%20q"}, {"k=", QString::fromUtf8("✓")}, {"k", "2"}}));
    EXPECT_EQ(KLBreakupURI("bad%"), QVariantMap{});
    EXPECT_EQ(KLBreakupURI("bad%ff"), QVariantMap{}) << "not UTF-8";
    EXPECT_EQ(KLBreakupURI(QString()), QVariantMap{});
}

// Kilobytes are cut to whole numbers, so 1048575 / 1024 = 1023.999 shows as 1023. Megabytes and
// gigabytes are rounded to two decimals, so one byte below 2^40 shows as 1024.00 GB, and from 2^40
// on there is only a phrase.
TEST(KLFileUtilities, FileSizeTexts) {
    const std::pair<qint64, const char *> cases[] = {
        {-5, "-5 bytes"},
        {1023, "1023 bytes"},
        {1024, "1 KB (1024 bytes)"},
        {1048575, "1023 KB (1048575 bytes)"},
        {1572864, "1.50 MB (1572864 bytes)"},
        {3221225472LL, "3.00 GB (3221225472 bytes)"},
        {(qint64(1) << 40) - 1, "1024.00 GB (1099511627775 bytes)"},
        {qint64(1) << 40, "Very Large"},
    };
    for (const auto &[bytes, text] : cases)
        EXPECT_EQ(KLLocalizedDescriptionForFileSizeInBytes(bytes), text) << bytes;
}

TEST(KLFileUtilities, ClipboardTexts) {
    KLWriteStringToGeneralPasteboard("plain words");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "plain words");

    QMimeData rich;
    rich.setText("text");
    rich.setHtml("<b>text</b>");
    rich.setData("text/rtf", "{\\rtf1 text}");
    rich.setData("image/png", "PNG");
    // The result is a new object owned by the caller; the HTML and RTF forms are gone, and the
    // image is kept beside the text.
    const std::unique_ptr<QMimeData> plain = GVPasteboardByRemovingRichText(&rich);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->formats(), (QStringList{"text/plain", "image/png"}));
    EXPECT_EQ(plain->text(), "text");

    QMimeData onlyRich;
    onlyRich.setHtml("<i>x</i>");
    // Null means that no format is left, so callers must check before using the result.
    EXPECT_EQ(GVPasteboardByRemovingRichText(&onlyRich), nullptr);
    QMimeData empty;
    EXPECT_EQ(GVPasteboardByRemovingRichText(&empty), nullptr);
    EXPECT_EQ(GVPasteboardByRemovingRichText(nullptr), nullptr);
}

TEST(KLFileUtilities, RangeClipping) {
    struct Case {
        quint64 location, length, total;
        bool fits;
        quint64 outLocation, outLength;
    };
    // A start inside the total keeps its place and loses length: 5 + 10 exceeds 8, leaving 8 - 5 =
    // 3. A start past the end moves to the last index, 7, with length 0. The empty range at 8
    // still fits. With length ~0ULL, location plus length would wrap round to 0, and a total of 0
    // has no last index to move to.
    const Case cases[] = {
        {2, 3, 8, true, 2, 3},      {5, 3, 8, true, 5, 3}, {5, 10, 8, false, 5, 3},
        {9, 2, 8, false, 7, 0},     {8, 0, 8, true, 8, 0}, {8, 1, 8, false, 7, 0},
        {1, ~0ULL, 8, false, 1, 7}, {0, 0, 0, true, 0, 0}, {0, 1, 0, false, 0, 0},
    };
    for (const Case &c : cases) {
        // 99 is no expected result, so an output left unwritten fails the comparison.
        quint64 location = 99, length = 99;
        EXPECT_EQ(GVFitRangeInLength(c.location, c.length, c.total, &location, &length), c.fits)
            << c.location;
        EXPECT_EQ(location, c.outLocation) << c.location << " " << c.length << " " << c.total;
        EXPECT_EQ(length, c.outLength) << c.location << " " << c.length << " " << c.total;
    }
    // Both output pointers may be left out when only the answer matters.
    EXPECT_FALSE(GVFitRangeInLength(5, 10, 8));
}
