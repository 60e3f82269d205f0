/*
 * Checks that an image opened from a hand-off folder is saved back beside itself, and that other
 * targets are refused. The target comes either from a marker in the file name or from an extended
 * attribute on the file. Reading only schedules the save, which runs when the main loop turns, so
 * the tests spin the loop before looking for the result. HandOffFolder provides the temporary
 * folder and captures the log, where refusals and failed saves show up.
 */
#include "DocumentTestSupport.h"
#include "document/GVImageHelpers.h"
#include "foundation/GVLog.h"
#include "foundation/KLXAttributes.h"
#include "io/ImageSource.h"
#include "layers/GVGroupLayer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

// A small PNG in a folder named like the desktop's hand-off folder.
struct HandOffFolder {
    QTemporaryDir root;
    QString folder;
    QStringList log;
    GVLogConsoleHandler previous;
    // The handler captures this, so the object must stay where it was built. The destructor puts
    // the previous handler back before the log it writes to is destroyed.
    HandOffFolder() {
        folder = QDir(root.path()).filePath(QStringLiteral("TemporaryItems"));
        QDir().mkpath(folder);
        previous = GVSetLogConsoleHandler([this](const QString &text, bool) { log << text; });
    }
    ~HandOffFolder() { GVSetLogConsoleHandler(previous); }
    QString path(const QString &name) const { return QDir(folder).filePath(name); }
    QString writePNG(const QString &name) const {
        const cg::ImageRef image = noiseImage(6, 4, 7);
        EXPECT_TRUE(GVWriteCGImageToFileWithUTI(image, path(name), QStringLiteral("public.png")));
        return path(name);
    }
    // Opens the file as the document controller would and lets the main loop turn.
    std::shared_ptr<GVDocument> open(const QString &file) const {
        auto document = GVDocument::create();
        ns::Error error;
        EXPECT_TRUE(document->readFromFile(file, QStringLiteral("public.png"), &error))
            << error.description().toStdString();
        // The condition never holds, so the loop runs for the whole wait and a scheduled save gets
        // its chance to happen, or to be refused, before the document is returned.
        spinUntil([] { return false; }, 100);
        return document;
    }
    bool logged(const QString &start) const {
        // Matching only the start lets the rest of a message vary, such as a path or an error
        // text.
        for (const QString &line : log)
            if (line.startsWith(start)) return true;
        return false;
    }
};

// Sets an attribute and removes it again; both must work, and the file ends up without the probe
// attribute.
bool storesUserAttributes(const QString &file) {
    return KLXAttributes::setAttributeString(QStringLiteral("1"), QStringLiteral("orvia.test"), file) &&
           KLXAttributes::removeAttributeForKey(QStringLiteral("orvia.test"), file);
}

// Reads the type from the file's contents and not its extension, so a PNG merely named .tiff would
// be noticed. A file that cannot be opened or recognised gives an empty string.
QString typeOfFile(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    const auto source = io::ImageSource::createWithData(file.readAll(), {});
    return source ? source->type() : QString();
}

} // namespace

TEST(GVHandOff, TheNameMarkerSavesTheImageBesideItInTheMarkedType) {
    HandOffFolder f;
    const QString file = f.writePNG(QStringLiteral("IMG 7 (com.kestrelloom.photoedit.rawto.tiff).png"));
    QString type;
    QUrl target;
    ASSERT_TRUE(GVPhotosEditNewGetSaveFormatForURLAndName(QUrl::fromLocalFile(file), &type, &target));
    EXPECT_EQ(type, QStringLiteral("public.tiff"));
    // The bracketed marker is cut out and its last part, tiff, becomes the extension. The space
    // before the bracket stays, hence "IMG 7 .tiff".
    EXPECT_EQ(target.toLocalFile(), f.path(QStringLiteral("IMG 7 .tiff")));

    auto document = GVDocument::create();
    ns::Error error;
    ASSERT_TRUE(document->readFromFile(file, QStringLiteral("public.png"), &error));
    // Not during the read: at the next turn of the main loop.
    EXPECT_FALSE(QFile::exists(f.path(QStringLiteral("IMG 7 .tiff"))));
    EXPECT_TRUE(spinUntil([&] { return QFile::exists(f.path(QStringLiteral("IMG 7 .tiff"))); }, 2000));
    EXPECT_EQ(typeOfFile(f.path(QStringLiteral("IMG 7 .tiff"))), QStringLiteral("public.tiff"));
    document->close();
}

TEST(GVHandOff, FilesOutsideTheHandOffFoldersOrWithoutATargetOpenAsTheyAre) {
    HandOffFolder f;
    const QString plain = f.writePNG(QStringLiteral("IMG 8.png"));
    // Both output pointers may be null when only the yes or no answer is wanted.
    EXPECT_FALSE(GVPhotosEditNewGetSaveFormatForURLAndName(QUrl::fromLocalFile(plain), nullptr, nullptr));
    EXPECT_FALSE(GVPhotosEditNewGetSaveFormatForURLAndName(QUrl(), nullptr, nullptr));
    // A marker with an empty extension, and one of a type nothing writes.
    const QString empty = f.writePNG(QStringLiteral("A (com.kestrelloom.photoedit.rawto.).png"));
    EXPECT_FALSE(GVPhotosEditNewGetSaveFormatForURLAndName(QUrl::fromLocalFile(empty), nullptr, nullptr));
    const QString unknown = f.writePNG(QStringLiteral("B (com.kestrelloom.photoedit.rawto.zzq).png"));
    EXPECT_FALSE(GVPhotosEditNewGetSaveFormatForURLAndName(QUrl::fromLocalFile(unknown), nullptr, nullptr));

    // The same marked name outside a hand-off folder is only opened.
    QTemporaryDir elsewhere;
    const QString outside =
        QDir(elsewhere.path()).filePath(QStringLiteral("C (com.kestrelloom.photoedit.rawto.tiff).png"));
    ASSERT_TRUE(QFile::copy(f.writePNG(QStringLiteral("source.png")), outside));
    auto document = f.open(outside);
    // open() has already let the loop run, so a save would have left a second file by now.
    EXPECT_EQ(QDir(elsewhere.path()).entryList(QDir::Files).size(), 1);
    document->close();
}

TEST(GVHandOff, TheAttributeTargetIsTakenOnlyBesideTheFileAndNeverThroughALink) {
    HandOffFolder f;
    const QString probe = f.writePNG(QStringLiteral("probe.png"));
    // Without attribute support the target could not be attached to the file at all, so the test
    // is skipped instead of failing.
    if (!storesUserAttributes(probe))
        GTEST_SKIP() << "the test file system does not store user extended attributes";
    QTemporaryDir elsewhere;
    const QString away = QDir(elsewhere.path()).filePath(QStringLiteral("away.png"));
    const QString linkTarget = QDir(elsewhere.path()).filePath(QStringLiteral("victim.png"));
    {
        // The inner block closes the file, so its contents are on disk before anything can follow
        // the link to it.
        QFile victim(linkTarget);
        ASSERT_TRUE(victim.open(QIODevice::WriteOnly));
        victim.write("keep me");
    }
    ASSERT_TRUE(QFile::link(linkTarget, f.path(QStringLiteral("link.png"))));

    struct Case {
        const char *name;
        QString target;
        bool saved;
    };
    // A target is accepted only as an absolute path to a plain name in the same folder. The
    // "/../above.png" case starts with the folder's own path yet resolves to its parent, so
    // comparing prefixes would not be enough. The link case has an acceptable path but leads to a
    // file elsewhere.
    const Case cases[] = {
        {"beside the file", f.path(QStringLiteral("edited.png")), true},
        {"in another folder", away, false},
        {"in the folder above", f.folder + QStringLiteral("/../above.png"), false},
        {"through a symbolic link", f.path(QStringLiteral("link.png")), false},
        {"a relative path", QStringLiteral("edited2.png"), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each case, so that the refusal logged for one cannot satisfy the check of
        // the next.
        f.log.clear();
        const QString file = f.writePNG(QStringLiteral("handed.png"));
        ASSERT_TRUE(
            KLXAttributes::setAttributeString(c.target, QStringLiteral("KLPhotosEditSaveToPath"), file));
        auto document = f.open(file);
        if (c.saved) {
            EXPECT_TRUE(spinUntil([&] { return QFile::exists(c.target); }, 2000));
            EXPECT_EQ(typeOfFile(c.target), QStringLiteral("public.png"));
        } else {
            EXPECT_TRUE(f.logged(QStringLiteral("Not saving the handed-over file")))
                << f.log.join("\n").toStdString();
            // A refused target costs only the save: the image still opens as a document with one
            // layer.
            EXPECT_EQ(document->baseGroup()->layers().size(), 1u); // opened normally
        }
        document->close();
    }
    // The log alone does not prove that nothing was written, so the refused locations are checked
    // on disk, and the file behind the link must still hold its original bytes.
    EXPECT_FALSE(QFile::exists(away));
    EXPECT_FALSE(QFile::exists(QDir(f.root.path()).filePath(QStringLiteral("above.png"))));
    QFile victim(linkTarget);
    ASSERT_TRUE(victim.open(QIODevice::ReadOnly));
    EXPECT_EQ(victim.readAll(), QByteArray("keep me"));
}

TEST(GVHandOff, AFailingSaveBackIsLogged) {
    HandOffFolder f;
    const QString file = f.writePNG(QStringLiteral("IMG 9 (com.kestrelloom.photoedit.rawto.tiff).png"));
    // A folder where the target file should be: the save cannot replace it.
    QDir().mkpath(f.path(QStringLiteral("IMG 9 .tiff")));
    auto document = f.open(file);
    EXPECT_TRUE(spinUntil([&] { return f.logged(QStringLiteral("Could not save to photos url: ")); }, 2000))
        << f.log.join("\n").toStdString();
    // The failed save must also leave the directory in place and not replace it with a file.
    EXPECT_TRUE(QFileInfo(f.path(QStringLiteral("IMG 9 .tiff"))).isDir());
    document->close();
}
