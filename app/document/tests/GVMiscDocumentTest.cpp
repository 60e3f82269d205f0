// Files that are not images: presets installed, scripts confirmed, folders, desktop entries and PDF
// handed on by the short-lived document.

#include "document/GVMiscDocument.h"
#include "DocumentTestSupport.h"
#include "document/GVDocument.h"
#include "document/GVDocumentController.h"
#include "foundation/KLAlert.h"
#include "foundation/KLEventAdditions.h"
#include "layers/GVBitmapLayer.h"
#include "ns/Log.h"
#include "ns/NotificationCenter.h"
#include "ns/PropertyList.h"
#include "ns/tests/LogTestSupport.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// An assertion that fails here returns from this helper and not from the test that called it. The
// file is closed when the local object goes out of scope, so the bytes are on disk by the time the
// caller opens the path.
void writeFile(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A file that cannot be opened gives the same empty array as a file of no bytes, so a comparison
// with known contents also proves that the file exists.
QByteArray readFile(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The name goes into the property list under "brushName", separate from the file name, so a test
// can give the two different values and see which one is used.
void writeBrush(const QString &path, const QString &name) {
    ASSERT_TRUE(ns::PropertyList::writePropertyList(QVariantMap{{"brushName", name}, {"size", 12}}, path,
                                                    ns::PropertyList::Format::XML));
}

// Replaces the hooks and the alert answers with recorders, so that opening a file leaves a trace
// in the string lists instead of showing a window. Tests set `answer` before an open to choose the
// button that is pressed, and read `questions`, `lastButtons`, `loaded`, `selected` and `scripts`
// afterwards.
class MiscDocumentTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The hooks are shared by the whole process, so they are copied before being cleared and
        // put back in TearDown. Clearing them first leaves a hook that the fixture does not
        // install empty, and some tests below rely on that to reach the "not supported yet" error.
        saved = GVMiscDocument::services();
        auto &services = GVMiscDocument::services();
        services = {};
        services.userBrushesFolder = [this] { return brushes.path(); };
        services.loadBrushAtPath = [this](const QString &path) { loaded << path; };
        services.showBrushDesignerSelectingBrush = [this](const QString &name) { selected << name; };
        services.runScript = [this](const QString &script, ns::Error *) {
            scripts << script;
            return true;
        };
        // The lambda reads `answer` through the fixture at the moment the question is asked, so a
        // test may change it between two opens without installing another responder.
        previousResponder = KLAlert::setAutomaticResponder([this](const KLAlert::Request &request) {
            questions << request.messageText;
            lastButtons = request.buttonTitles;
            return KLAlert::Response{answer};
        });
        // The style list lies at a fixed path outside the temporary folders, so it would outlive a
        // test. It is removed before and after each one, otherwise a stored "Glow" would raise the
        // replace question where none is expected.
        QFile::remove(GVMiscDocument::layerStylePresetPath());
    }
    void TearDown() override {
        KLAlert::setAutomaticResponder(previousResponder);
        KLEventAdditions::setStateProvider({});
        GVMiscDocument::services() = saved;
        QFile::remove(GVMiscDocument::layerStylePresetPath());
    }

    // Opens the file through the document controller, as the desktop's open does.
    bool open(const QString &path, std::shared_ptr<GVDocument> *made = nullptr, ns::Error *error = nullptr) {
        std::shared_ptr<GVDocument> document;
        const bool ok =
            GVDocumentController::gvshared().openDocumentWithContentsOfURL(path, &document, error);
        // With an out pointer the caller owns the clean-up and has to call forget(). The pointer
        // is overwritten even when nothing was made, so a document left from an earlier open
        // cannot pass for a new one. Without it the document is dropped here.
        if (made)
            *made = document;
        else if (document)
            forget(document);
        return ok;
    }
    // The controller holds its own list of documents, which one test counts, so the document is
    // taken off that list as well as closed.
    static void forget(const std::shared_ptr<GVDocument> &document) {
        GVDocumentController::gvshared().removeDocument(document.get());
        document->close();
    }

    QTemporaryDir files, brushes;
    GVMiscDocument::Services saved;
    KLAlert::Responder previousResponder;
    int answer = KLAlert::FirstButtonReturn;
    QStringList questions, lastButtons, loaded, selected, scripts;
};

TEST_F(MiscDocumentTest, APresetInTheBrushesFolderIsSelectedWithoutAQuestion) {
    const QString preset = brushes.filePath("Soft.ovbrush");
    // The file is called "Soft" and the brush "Soft Round", so the expectation below shows that
    // the selected name comes from the property list and not from the file name.
    writeBrush(preset, "Soft Round");
    EXPECT_TRUE(open(preset));
    EXPECT_TRUE(questions.isEmpty());
    EXPECT_TRUE(loaded.isEmpty());
    EXPECT_EQ(selected, QStringList{"Soft Round"});
}

TEST_F(MiscDocumentTest, InstallingCopiesThePresetToTheFirstFreeName) {
    // Both "Soft" and "Soft-2" are taken, so the search for a free name has to go on to "Soft-3".
    // The different brush names inside make an overwritten file visible.
    writeBrush(brushes.filePath("Soft.ovbrush"), "Old");
    writeBrush(brushes.filePath("Soft-2.ovbrush"), "Older");
    const QString preset = files.filePath("Soft.ovbrush");
    writeBrush(preset, "Soft");
    const QByteArray original = readFile(preset);

    EXPECT_TRUE(open(preset));
    EXPECT_EQ(questions, QStringList{"Install Brush?"});
    EXPECT_EQ(lastButtons, (QStringList{"Load and Install", "Load"}));
    const QString installed = brushes.filePath("Soft-3.ovbrush");
    EXPECT_EQ(readFile(installed), original);
    EXPECT_EQ(readFile(preset), original); // the user's file stays where it was
    EXPECT_EQ(loaded, QStringList{installed});
    EXPECT_EQ(selected, QStringList{"Soft"});

    // "Load" leaves the folder alone and loads the file from where it is.
    answer = KLAlert::SecondButtonReturn;
    loaded.clear();
    EXPECT_TRUE(open(preset));
    EXPECT_EQ(loaded, QStringList{preset});
    // "Soft-4" is the name that a second installation would have used, since "Soft-3" was taken by
    // the first.
    EXPECT_FALSE(QFileInfo::exists(brushes.filePath("Soft-4.ovbrush")));
}

TEST_F(MiscDocumentTest, APresetWithoutNameOrWithoutADesignerFails) {
    const QString nameless = files.filePath("Nameless.ovbrush");
    ASSERT_TRUE(ns::PropertyList::writePropertyList(QVariantMap{{"size", 3}}, nameless,
                                                    ns::PropertyList::Format::XML));
    ns::Error error;
    EXPECT_FALSE(open(nameless, nullptr, &error));
    EXPECT_FALSE(error.isNull());

    // With the loading hook gone the open has to fail before the user is asked anything, which is
    // why `questions` is expected to be empty after both failures.
    GVMiscDocument::services().loadBrushAtPath = nullptr;
    const QString preset = files.filePath("Hard.ovbrush");
    writeBrush(preset, "Hard");
    error = ns::Error();
    EXPECT_FALSE(open(preset, nullptr, &error));
    EXPECT_TRUE(error.description().contains("not supported yet"));
    EXPECT_TRUE(questions.isEmpty());
}

// Each open of a style adds one to `announced`, whether or not the list changed: 1 after storing
// Glow, 2 after the cancelled replacement, 3 after the style without a chain, 4 after the odd
// chain and 5 after the unreadable list.
TEST_F(MiscDocumentTest, LayerStylesAreStoredReplacedOnlyOnRequestAndAlwaysAnnounced) {
    int announced = 0;
    auto token = ns::NotificationCenter::defaultCenter().addObserverForName(
        GVZaredaPresetsDidChangeNotification, nullptr, [&](const ns::Notification &) { ++announced; });
    const QVariantList chain{QVariantMap{{"class", "GVBlurFilter"}, {"enabled", true}}};
    const QString style = files.filePath("Glow.ovstyle");
    // The stored key is expected to be "Glow", the base name of the file, although the property
    // list carries a "name" of its own.
    ASSERT_TRUE(ns::PropertyList::writePropertyList(QVariantMap{{"name", "ignored"}, {"chain", chain}}, style,
                                                    ns::PropertyList::Format::XML));
    EXPECT_TRUE(open(style));
    const QString list = GVMiscDocument::layerStylePresetPath();
    EXPECT_EQ(ns::PropertyList::propertyListWithContentsOfFile(list).toMap(), (QVariantMap{{"Glow", chain}}));
    EXPECT_TRUE(questions.isEmpty());
    EXPECT_EQ(announced, 1);

    // The name is taken: Cancel leaves the list file as it was.
    const QByteArray before = readFile(list);
    // The same file now holds an empty chain, so a replacement made in spite of the Cancel would
    // change the bytes of the list.
    ASSERT_TRUE(ns::PropertyList::writePropertyList(QVariantMap{{"chain", QVariantList{}}}, style,
                                                    ns::PropertyList::Format::XML));
    answer = KLAlert::SecondButtonReturn;
    EXPECT_TRUE(open(style));
    EXPECT_EQ(questions, QStringList{"Replace Existing Style?"});
    EXPECT_EQ(readFile(list), before);
    EXPECT_EQ(announced, 2);

    // A style without "chain" rewrites the list unchanged.
    const QString empty = files.filePath("Plain.ovstyle");
    ASSERT_TRUE(ns::PropertyList::writePropertyList(QVariantMap{{"name", "Plain"}}, empty,
                                                    ns::PropertyList::Format::XML));
    EXPECT_TRUE(open(empty));
    EXPECT_EQ(ns::PropertyList::propertyListWithContentsOfFile(list).toMap(), (QVariantMap{{"Glow", chain}}));
    EXPECT_EQ(announced, 3);

    // A "chain" that is not a list of filter dictionaries is not stored.
    const QString odd = files.filePath("Odd.ovstyle");
    ASSERT_TRUE(ns::PropertyList::writePropertyList(QVariantMap{{"chain", "GVBlurFilter"}}, odd,
                                                    ns::PropertyList::Format::XML));
    EXPECT_TRUE(open(odd));
    EXPECT_EQ(ns::PropertyList::propertyListWithContentsOfFile(list).toMap(), (QVariantMap{{"Glow", chain}}));

    // A list file that cannot be read is never overwritten by the new style.
    writeFile(list, "not a property list");
    EXPECT_FALSE(open(files.filePath("Plain.ovstyle")));
    EXPECT_EQ(readFile(list), QByteArray("not a property list"));
    EXPECT_EQ(announced, 5);
    // The observer refers to the local counter, so it has to be gone before the test returns. A
    // later notification would otherwise write to a variable that no longer exists.
    ns::NotificationCenter::defaultCenter().removeObserver(token);
}

TEST_F(MiscDocumentTest, AStyleWhosePresetsFileCannotBeWrittenFails) {
    const QVariantList chain{QVariantMap{{"class", "GVBlurFilter"}, {"enabled", true}}};
    const QString style = files.filePath("Glow.ovstyle");
    ASSERT_TRUE(ns::PropertyList::writePropertyList(QVariantMap{{"chain", chain}}, style,
                                                    ns::PropertyList::Format::XML));
    // The presets file's folder is a plain file: the list cannot be written, whoever runs the test.
    const QString folder = QFileInfo(GVMiscDocument::layerStylePresetPath()).absolutePath();
    // The real folder is moved aside, not deleted, and moved back at the end, because the path is
    // shared with the other tests in the process.
    const QString aside = folder + ".aside";
    ASSERT_TRUE(QDir().rename(folder, aside));
    writeFile(folder, "in the way");
    ns::Error error;
    EXPECT_FALSE(open(style, nullptr, &error));
    EXPECT_TRUE(error.description().contains("could not be written")) << error.description().toStdString();
    QFile::remove(folder);
    ASSERT_TRUE(QDir().rename(aside, folder));
}

TEST_F(MiscDocumentTest, AFolderOpensNothingAndSucceeds) {
    // The count is compared with its earlier value and not with zero, as the controller is shared
    // and may already hold documents.
    const size_t before = GVDocumentController::gvshared().documents().size();
    std::shared_ptr<GVDocument> made;
    EXPECT_TRUE(open(files.path(), &made));
    EXPECT_FALSE(made);
    EXPECT_EQ(GVDocumentController::gvshared().documents().size(), before);
}

TEST_F(MiscDocumentTest, ADesktopEntryGivesANewImageOfItsIcon) {
    QImage icon(48, 48, QImage::Format_ARGB32);
    icon.fill(QColor(0, 0, 255));
    ASSERT_TRUE(icon.save(files.filePath("orvia-test-viewer.png")));
    // The themed icon in the user's own icon folder, where the desktop looks for it.
    const QString themed =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/icons/hicolor/48x48/apps";
    ASSERT_TRUE(QDir().mkpath(themed));
    QFile::remove(themed + "/orvia-test-viewer.png");
    ASSERT_TRUE(icon.save(themed + "/orvia-test-viewer.png"));
    const QString entry = files.filePath("viewer.desktop");
    // The action group comes first with an icon of its own, so a reader that took the first
    // "Icon=" line would look for "elsewhere". The Exec line is there to show that opening an
    // entry is about its icon; nothing in the test starts the command.
    writeFile(entry, "[Desktop Action New]\nIcon=elsewhere\n[Desktop Entry]\nType=Application\nName=Viewer\n"
                     "Exec=touch /tmp/should-never-run\nIcon=orvia-test-viewer\n");
    std::shared_ptr<GVDocument> made;
    ASSERT_TRUE(open(entry, &made));
    ASSERT_TRUE(made);
    // The themed icon is checked against a lower bound, while the icon given by absolute path
    // below must come out at exactly its 48 by 48 pixels.
    EXPECT_GE(made->canvasSize().width(), 48);
    EXPECT_EQ(made->layers().size(), 1u);
    forget(made);

    // An absolute icon path; and an entry without an icon opens nothing.
    writeFile(entry, "[Desktop Entry]\nIcon=" + files.filePath("orvia-test-viewer.png").toUtf8() + "\n");
    ASSERT_TRUE(open(entry, &made));
    ASSERT_TRUE(made);
    EXPECT_EQ(made->canvasSize(), QSizeF(48, 48));
    forget(made);
    // The open succeeds with no document, and since open() stores the null result, `made` does not
    // keep the document forgotten two lines earlier.
    writeFile(entry, "[Desktop Entry]\nName=Bare\n");
    EXPECT_TRUE(open(entry, &made));
    EXPECT_FALSE(made);
}

TEST_F(MiscDocumentTest, AScriptRunsOnlyOnAnExplicitRun) {
    const QString script = files.filePath("tool.js");
    writeFile(script, "document.flatten();");
    // The preference to skip the warning is switched on to show that it has no say here: the
    // question is still asked for each of the two declined opens.
    ScopedPreference skip("skipRunJavaScriptWarning", true);
    for (int declined : {int(KLAlert::FirstButtonReturn), KLAlert::AbortResponse}) {
        answer = declined; // Cancel (the default button), or Escape
        EXPECT_TRUE(open(script));
        EXPECT_TRUE(scripts.isEmpty());
    }
    EXPECT_EQ(questions.size(), 2);
    EXPECT_EQ(lastButtons, (QStringList{"Cancel", "Run"}));
    answer = KLAlert::SecondButtonReturn;
    EXPECT_TRUE(open(script));
    // The hook receives the text of the file and not its path, and it has run once in three opens.
    EXPECT_EQ(scripts, QStringList{"document.flatten();"});
}

TEST_F(MiscDocumentTest, AnUnknownTypeIsLoggedAndFails) {
    LogCapture log;
    // The object is used directly and not through the controller, so that a type of the test's
    // choice reaches readFromData.
    auto misc = GVMiscDocument::create();
    misc->setFilePath(files.filePath("thing.xyz"));
    ns::Error error;
    EXPECT_FALSE(misc->readFromData("data", "dyn.ext.xyz", &error));
    EXPECT_TRUE(log.lines.contains("Could not open up filetype: 'dyn.ext.xyz'"));
    EXPECT_FALSE(error.isNull());
    EXPECT_FALSE(misc->isClosed());
}

TEST_F(MiscDocumentTest, APDFOpensPageOneAt72DotsPerInchOrAt288WithAlt) {
    // The page is 72 by 36 points, one inch by half an inch. At 72 dots per inch that is 72 by 36
    // pixels, and at 288 it is 288 by 144.
    QByteArray pdf;
    QBuffer buffer(&pdf);
    buffer.open(QIODevice::WriteOnly);
    {
        // The inner block ends the painter and then the writer before the bytes are used, because
        // a PDF is complete only once its closing tables have been written.
        QPdfWriter writer(&buffer);
        writer.setPageSize(QPageSize(QSizeF(72, 36), QPageSize::Point));
        writer.setPageMargins(QMarginsF());
        QPainter painter(&writer);
        painter.fillRect(QRect(0, 0, 10, 10), Qt::red);
    }
    const QString path = files.filePath("page.pdf");
    writeFile(path, pdf);

    std::shared_ptr<GVDocument> made;
    ASSERT_TRUE(open(path, &made));
    ASSERT_TRUE(made);
    EXPECT_EQ(made->canvasSize(), QSizeF(72, 36));
    // The new document has no path and counts as edited, so it stands as unsaved work and is not
    // tied to the PDF it came from.
    EXPECT_TRUE(made->filePath().isEmpty());
    EXPECT_TRUE(made->isDocumentEdited());
    forget(made);

    // Stands in for a held Alt key. TearDown clears the provider too, so that a failed assertion
    // does not leave the key pressed for later tests.
    KLEventAdditions::setStateProvider([] {
        return KLEventAdditions::InputState{KLEventAdditions::OptionKeyBit, 0, true};
    });
    ASSERT_TRUE(open(path, &made));
    ASSERT_TRUE(made);
    EXPECT_EQ(made->canvasSize(), QSizeF(288, 144));
    EXPECT_DOUBLE_EQ(made->dpi().width(), 288);
    forget(made);

    // With the import window installed and no Alt, the window takes the data.
    KLEventAdditions::setStateProvider({});
    QString handed;
    // The hook refers to a local variable; TearDown puts the earlier hooks back before another
    // test can call it.
    GVMiscDocument::services().showPDFImportWindow = [&](const QByteArray &, const QString &file) {
        handed = file;
    };
    ASSERT_TRUE(open(path, &made));
    EXPECT_FALSE(made);
    EXPECT_EQ(handed, QFileInfo(path).absoluteFilePath());
}

TEST_F(MiscDocumentTest, ASuccessfulOpenClosesAtTheNextTurnAndAMissingHookSaysNotSupported) {
    const QString raw = files.filePath("shot.cr2");
    writeFile(raw, "raw bytes");
    auto misc = GVMiscDocument::create();
    ns::Error error;
    EXPECT_FALSE(misc->initWithContentsOfFile(raw, "com.canon.cr2-raw-image", &error));
    EXPECT_TRUE(error.description().contains("not supported yet"));

    QString shown;
    GVMiscDocument::services().showRawImportWindow = [&](const QString &path) { shown = path; };
    misc = GVMiscDocument::create();
    ASSERT_TRUE(misc->initWithContentsOfFile(raw, "com.canon.cr2-raw-image"));
    EXPECT_EQ(shown, raw);
    // Closing is left to the event loop, so the object is still open when the call returns and the
    // caller can go on using it. The test has to let the loop turn before it can see the document
    // closed.
    EXPECT_FALSE(misc->isClosed());
    EXPECT_TRUE(spinUntil([&] { return misc->isClosed(); }, 2000));
    EXPECT_FALSE(misc->autosavesInPlace());
    EXPECT_FALSE(
        misc->saveToFile(files.filePath("out"), "public.data", ns::Document::SaveOperationType::Save));
}

} // namespace
