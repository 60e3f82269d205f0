/*
 * Drives the image metadata window through its real document, checking what the window shows, what
 * an edit writes and what undo brings back. Most tests build a MetaFixture, which puts a generated
 * photo in a temporary folder and loads it into a document; open() then shows the window. Edits go
 * in through the window's widgets and are read back by key path, through other widgets, by undo
 * count, or from a saved file with exiftool. The fixtures share process-wide state (user defaults,
 * log sink, canvas factory), so each sets it up before the window exists and puts it back
 * afterwards. An undo group closes only when events are processed, so undo counts are compared
 * after that.
 */
#include "DialogTestSupport.h"

#include "dialogs/GVImageMetaWindowController.h"
#include "document/GVDocument.h"
#include "io/ImageProperties.h"
#include "io/ImageTypes.h"
#include "ns/Log.h"
#include "ns/Menu.h"
#include "ns/Responder.h"
#include "ns/UndoManager.h"
#include "ns/UserDefaults.h"

#include <QBuffer>
#include <QContextMenuEvent>
#include <QFile>
#include <QMenu>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <exiv2/exiv2.hpp>

namespace {

// Defaults key holding the title of the section to reopen. The fixture seeds or clears it before
// the window opens and removes it at the end, so one test's choice of section can't reach the
// next.
const QString TabKey = QStringLiteral("lastIMSelectedTab");

// A small JPEG with camera entries, a date, an IPTC object name and (optionally) a GPS position,
// written with exiv2 over Qt's encoder.
QByteArray photoJPEG(bool withGPS) {
    // The size and the 8-bit channels come back in the tests as "64 × 48" and "8 bits per
    // component"; changing them here means changing those texts.
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(QColor(40, 120, 200));
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 90);
    // exiv2 gets a bare pointer into jpeg, so jpeg must stay alive and unchanged while file is in
    // use. The result is read back from the exiv2 side, not from jpeg.
    auto file =
        Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte *>(jpeg.constData()), long(jpeg.size()));
    Exiv2::ExifData exif;
    exif["Exif.Image.Make"] = "Kestrel";
    exif["Exif.Photo.DateTimeOriginal"] = "2024:05:17 14:03:09";
    // 1/250 is 0.004 seconds, which the Camera section shows as "1/250 (0.0040)".
    exif["Exif.Photo.ExposureTime"] = Exiv2::URational(1, 250);
    exif["Exif.Photo.FNumber"] = Exiv2::URational(28, 10);
    exif["Exif.Photo.LensModel"] = "Test Lens 35mm";
    // The C++ type picks the Exif type: uint16_t gives an unsigned short, which this tag calls
    // for, while a plain int would be stored as a long.
    exif["Exif.Photo.ISOSpeedRatings"] = uint16_t(200);
    if (withGPS) {
        exif["Exif.GPSInfo.GPSLatitudeRef"] = "N";
        Exiv2::URationalValue lat;
        // Degrees, minutes and seconds as fractions: 48 + 51/60 + 30.24/3600 = 48.8584, the
        // latitude the GPS test expects.
        lat.read("48/1 51/1 3024/100");
        // add() copies the value, so a local that ends with this block is enough.
        exif.add(Exiv2::ExifKey("Exif.GPSInfo.GPSLatitude"), &lat);
        exif["Exif.GPSInfo.GPSLongitudeRef"] = "E";
        Exiv2::URationalValue lon;
        // 2 + 21/60 + 0 = 2.35 degrees east.
        lon.read("2/1 21/1 0/1");
        exif.add(Exiv2::ExifKey("Exif.GPSInfo.GPSLongitude"), &lon);
    }
    Exiv2::IptcData iptc;
    iptc["Iptc.Application2.ObjectName"] = "Harbour";
    // Reading has to come before the two set calls, because it replaces the metadata held by the
    // image object and would throw the new entries away.
    file->readMetadata();
    file->setExifData(exif);
    file->setIptcData(iptc);
    file->writeMetadata();
    Exiv2::BasicIo &io = file->io();
    // Opening again puts the read position at the start, so the read below returns the whole file,
    // size() bytes of it.
    io.open();
    Exiv2::DataBuf data = io.read(long(io.size()));
    io.close();
    // The size is passed explicitly because JPEG data contains zero bytes. The bytes are copied,
    // so they outlive the exiv2 buffer.
    return QByteArray(reinterpret_cast<const char *>(data.pData_), qsizetype(data.size_));
}

// What exiftool reads of a file, one "Tag: value" line each; empty when it is not installed.
QStringList exiftool(const QString &path, const QStringList &tags) {
    const QString program = QStandardPaths::findExecutable(QStringLiteral("exiftool"));
    if (program.isEmpty()) return {};
    QProcess process;
    // -s prints tag names instead of descriptions, which the lookup by name needs; -n leaves
    // values unconverted, so coordinates can be parsed as plain numbers.
    QStringList arguments{QStringLiteral("-s"), QStringLiteral("-n")};
    // Each tag becomes an option of its own, "Artist" turning into "-Artist", and the file path
    // goes last.
    for (const QString &tag : tags)
        arguments << QLatin1Char('-') + tag;
    process.start(program, arguments << path);
    // A run that does not finish within ten seconds also yields an empty list.
    if (!process.waitForFinished(10000)) return {};
    return QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QString exiftoolValue(const QStringList &lines, const QString &tag) {
    for (const QString &line : lines)
        if (line.startsWith(tag + QLatin1Char(' ')) || line.startsWith(tag + QLatin1Char(':')))
            return line.section(QLatin1Char(':'), 1).trimmed();
    return QString();
}

// Owns everything one test needs and undoes it on destruction. Members go in reverse order, so the
// document reference is released before the temporary folder is removed. The log sink captures
// this, so the fixture has to stay where it was built.
struct MetaFixture {
    Modifiers modifiers;
    AlertRecorder alerts;
    QTemporaryDir folder;
    std::shared_ptr<GVDocument> document;
    QStringList logged;
    ns::LogSink previousSink;

    // The order matters: state is reset and classes, canvas factory and dialogs are installed
    // before the document makes its window controllers, and the section key is set before anything
    // can open the metadata window.
    explicit MetaFixture(bool withGPS = false, const QString &tab = QString()) {
        resetWindowTestState();
        GVRegisterWindowClasses();
        // The document window gets a plain widget and a FakeCanvas, so these tests do not depend
        // on real image drawing.
        GVWindowController::setCanvasFactory([](GVWindowController *, QWidget *parent) {
            return GVWindowCanvas{new QWidget(parent), std::make_shared<FakeCanvas>(), {}, {}};
        });
        GVInstallDialogs();
        // An empty tab means that no entry is stored at all, not that an empty title is stored.
        if (tab.isEmpty())
            ns::UserDefaults::standardUserDefaults().removeObjectForKey(TabKey);
        else
            ns::UserDefaults::standardUserDefaults().setObject(tab, TabKey);
        // Setting a sink hands back the one it replaces, which the destructor reinstalls.
        previousSink = ns::setLogSink([this](const QString &line) { logged << line; });
        const QString path = folder.filePath(QStringLiteral("photo.jpg"));
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(photoJPEG(withGPS));
        // Closing flushes the bytes to disk before the document reads the same path.
        file.close();
        document = GVDocument::create();
        ns::Error error;
        // A failed load is reported with the document's own error text, but the test goes on,
        // since EXPECT does not return.
        EXPECT_TRUE(document->readFromFile(path, io::kTypeJPEG, &error)) << error.description().toStdString();
        document->setFilePath(path);
        document->setFileType(io::kTypeJPEG);
        document->makeWindowControllers();
        // Drops whatever loading and window creation may have registered, so undo counts and
        // undo() concern only the test's own edits.
        document->undoManager()->removeAllActions();
    }
    // Tears down from the window outwards: the metadata window while its document is still open,
    // then the document, then the global hooks. A test may already have closed either one, hence
    // the lookup first and the need for close() to accept a second call.
    ~MetaFixture() {
        if (auto *controller = GVImageMetaWindowController::metaWindowForDocument(*document))
            controller->closeUp();
        // Must happen before the members die, because the installed sink appends to logged.
        ns::setLogSink(previousSink);
        document->close();
        // Objects given to deleteLater() are deleted only when such events are delivered, and no
        // event loop runs between tests, so delivery is forced here while the shared services
        // still stand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        GVWindowController::setCanvasFactory(nullptr);
        GVWindowServices::shared().reset();
        clearStoredPaletteSettings();
        // Comes after closeUp(), because the selected section is in the defaults once a window has
        // been closed; removing the key earlier could leave an entry for the next test.
        ns::UserDefaults::standardUserDefaults().removeObjectForKey(TabKey);
    }
    // Shows the metadata window by way of the document and looks it up again; null when none was
    // made, which callers check with ASSERT_TRUE. The window is activated and events are processed
    // so that focus and key events in the tests reach its fields.
    GVImageMetaWindowController *open() {
        document->showExifWindow();
        auto *controller = GVImageMetaWindowController::metaWindowForDocument(*document);
        if (controller) {
            QApplication::setActiveWindow(controller->window());
            QCoreApplication::processEvents();
        }
        return controller;
    }
    // Ends the event, as the next one would: the undo group closes.
    static void endEvent() { QCoreApplication::processEvents(); }
    // Paths have the form "{Group}.Key", as in "{TIFF}.Artist". An entry that is not there gives
    // an invalid QVariant, which is how tests tell removed from empty.
    QVariant at(const QString &keyPath) const { return document->exifValueForKeyPath(keyPath); }
    int undoCount() const { return document->undoManager()->undoCount(); }
};

// Types into a field as a person would and presses Return.
void type(QWidget *field, const QString &text) {
    // Taking the focus also takes it from the field edited before, and that commits a text view's
    // pending text.
    field->setFocus(Qt::OtherFocusReason);
    // Only a line edit has its old text selected, so typing replaces it; in another kind of widget
    // the keys add to what is there.
    if (auto *line = qobject_cast<QLineEdit *>(field)) line->selectAll();
    QTest::keyClicks(field, text);
    QTest::keyClick(field, Qt::Key_Return);
}

} // namespace

// Opening the window fills it from the file's metadata, and a second request reuses the same
// controller.
TEST(GVImageMetaWindowController, OpensOnceTitledAfterTheDocumentWithTheFileEntries) {
    MetaFixture f;
    GVImageMetaWindowController *controller = f.open();
    ASSERT_TRUE(controller);
    EXPECT_EQ(controller->window()->windowTitle(), QStringLiteral("Image Metadata for photo.jpg"));
    EXPECT_TRUE(controller->window()->isVisible());
    // Asking again must not build a second window, so the lookup has to return the very same
    // pointer.
    f.document->showExifWindow();
    EXPECT_EQ(GVImageMetaWindowController::metaWindowForDocument(*f.document), controller);
    EXPECT_EQ(controller->selectedSectionTitle(), QStringLiteral("General"));
    // Made from the stored "2024:05:17 14:03:09": 14:03 becomes 2:03 PM and the seconds are
    // dropped.
    EXPECT_EQ(controller->creationDateField()->text(), QStringLiteral("May 17, 2024    2:03 PM"));
    EXPECT_EQ(controller->pixelDimensionsField()->text(), QStringLiteral("64 × 48"));
    EXPECT_EQ(controller->depthField()->text(), QStringLiteral("8 bits per component"));
    EXPECT_FALSE(controller->fileSizeField()->text().isEmpty());
    // The fixture's photo has a title only as its IPTC object name, so the title field and the
    // object name field show the same entry.
    EXPECT_EQ(controller->titleField()->text(), QStringLiteral("Harbour"));
    EXPECT_EQ(controller->objectNameField()->text(), QStringLiteral("Harbour"));
    // The window lends out the document's undo manager, so undo in either window works on one
    // history.
    EXPECT_EQ(controller->windowWillReturnUndoManager(), f.document->undoManager());
}

TEST(GVImageMetaWindowController, ExposureTimesShowTruthfully) {
    // Up to one second the time is written as a fraction, 1/0.004 = 250 giving "1/250", and 1
    // still reads "1/1"; 2 is written in seconds. The exact value follows in brackets with four
    // decimals. Zero and negative times have no sensible fraction and give a dash.
    const struct {
        double seconds;
        const char *text;
    } cases[] = {{0.004, "1/250 (0.0040)"},
                 {0.5, "1/2 (0.5000)"},
                 {1, "1/1 (1.0000)"},
                 {2, "2 s (2.0000)"},
                 {0, "—"},
                 {-1, "—"}};
    for (const auto &c : cases)
        EXPECT_EQ(GVImageMetaWindowController::exposureTimeText(c.seconds), QString::fromUtf8(c.text))
            << c.seconds;
}

TEST(GVImageMetaWindowController, RowTitlesAndValueTexts) {
    // Each capital gets a space before it, which is where the leading space of the row labels
    // comes from and why "GPS" is split into letters. "ISO" is kept together, and a key without
    // capitals is unchanged.
    const struct {
        const char *key, *title;
    } titles[] = {{"GPSVersion", " G P S Version"},
                  {"ISOSpeedRatings", " ISO Speed Ratings"},
                  {"LensModel", " Lens Model"},
                  {"lowercase", "lowercase"}};
    for (const auto &t : titles)
        EXPECT_EQ(GVImageMetaWindowController::fixExifTitle(QString::fromLatin1(t.key)),
                  QString::fromLatin1(t.title));
    using C = GVImageMetaWindowController;
    // A floating-point value gets three decimals, while an integer is printed as it stands.
    EXPECT_EQ(C::textForValue(2.5, QStringLiteral("FNumber")), QStringLiteral("2.500"));
    EXPECT_EQ(C::textForValue(qlonglong(200), QStringLiteral("ISO")), QStringLiteral("200"));
    // List items are joined with a comma and a space, the separator that massageValue splits on.
    EXPECT_EQ(C::textForValue(QVariantList{QStringLiteral("a"), 3}, QStringLiteral("K")),
              QStringLiteral("a, 3"));
    // Maps and raw bytes have no text form, and the missing result differs from an empty string.
    EXPECT_FALSE(C::textForValue(QVariantMap{{QStringLiteral("x"), 1}}, QStringLiteral("K")));
    EXPECT_FALSE(C::textForValue(QByteArray("x"), QStringLiteral("K")));
    // Only the list-valued paths split a text.
    EXPECT_EQ(C::massageValue(QStringLiteral("a, b"), QStringLiteral("{IPTC}.Keywords")).toStringList(),
              QStringList({"a", "b"}));
    // The same text stays whole under a single-valued path. This is why one author entry reads
    // back as a string from TIFF and as a list from IPTC.
    EXPECT_EQ(C::massageValue(QStringLiteral("a, b"), QStringLiteral("{TIFF}.Artist")).toString(),
              QStringLiteral("a, b"));
}

// One edit of the author field fans out to four metadata entries, and the whole fan-out is a
// single step for undo and redo.
TEST(GVImageMetaWindowController, AuthorWritesEveryEntryTheCreatorFollowsAndOneUndoRestores) {
    MetaFixture f;
    GVImageMetaWindowController *controller = f.open();
    ASSERT_TRUE(controller);
    // The baseline is taken after opening, so only the edit below is counted.
    const int before = f.undoCount();
    type(controller->authorField(), QStringLiteral("red, blue"));
    // The undo group must be closed before the count is compared or undo() is called.
    MetaFixture::endEvent();
    EXPECT_EQ(f.at(QStringLiteral("{TIFF}.Artist")).toString(), QStringLiteral("red, blue"));
    EXPECT_EQ(f.at(QStringLiteral("{PNG}.Author")).toString(), QStringLiteral("red, blue"));
    EXPECT_EQ(f.at(QStringLiteral("{IPTC}.Byline")).toStringList(), QStringList({"red", "blue"}));
    EXPECT_EQ(f.at(QStringLiteral("{Exif}.CameraOwnerName")).toString(), QStringLiteral("red, blue"));
    // The creator field was not typed into; it shows the new author because the window refreshes
    // from the document.
    EXPECT_EQ(controller->creatorField()->text(), QStringLiteral("red, blue"));
    // The Everything rows follow as well.
    const auto rows = controller->rowsOfSection(QStringLiteral("Everything"));
    // A row label is the spaced-out key plus a colon: "Artist" becomes " Artist:".
    EXPECT_TRUE(rows.contains(qMakePair(QStringLiteral(" Artist:"), QStringLiteral("red, blue"))));
    // Four entries were written, yet the count rises by one.
    EXPECT_EQ(f.undoCount(), before + 1);

    f.document->undoManager()->undo();
    MetaFixture::endEvent();
    // Undo has to remove the entries, as they did not exist before; leaving them behind with empty
    // texts would fail here.
    for (const char *path : {"{TIFF}.Artist", "{PNG}.Author", "{IPTC}.Byline", "{Exif}.CameraOwnerName"})
        EXPECT_FALSE(f.at(QString::fromLatin1(path)).isValid()) << path;
    EXPECT_EQ(controller->creatorField()->text(), QString());
    EXPECT_EQ(controller->authorField()->text(), QString());
    f.document->undoManager()->redo();
    MetaFixture::endEvent();
    // Redo must bring back the list form too, not just the typed text.
    EXPECT_EQ(f.at(QStringLiteral("{IPTC}.Byline")).toStringList(), QStringList({"red", "blue"}));
    EXPECT_EQ(controller->authorField()->text(), QStringLiteral("red, blue"));
}

TEST(GVImageMetaWindowController, ClearingTheTitleRemovesBothEntries) {
    MetaFixture f;
    // The photo has the title only under IPTC, so a PNG title is added before the window opens;
    // otherwise the removal of the second entry would prove nothing.
    QVariantMap dictionary = f.document->exifDictionary();
    dictionary.insert(io::kPropertyPNGDictionary,
                      QVariantMap{{QStringLiteral("Title"), QStringLiteral("Harbour")}});
    f.document->setExifDictionary(dictionary);
    GVImageMetaWindowController *controller = f.open();
    ASSERT_TRUE(controller);
    controller->titleField()->setFocus();
    controller->titleField()->selectAll();
    // Deleting the selected text leaves the field empty, and Return commits that. Committing an
    // empty text removes the entries instead of storing blanks.
    QTest::keyClick(controller->titleField(), Qt::Key_Delete);
    QTest::keyClick(controller->titleField(), Qt::Key_Return);
    MetaFixture::endEvent();
    EXPECT_FALSE(f.at(QStringLiteral("{IPTC}.ObjectName")).isValid());
    EXPECT_FALSE(f.at(QStringLiteral("{PNG}.Title")).isValid());
    // The object name field shares the IPTC entry, so it has to become empty as well.
    EXPECT_EQ(controller->objectNameField()->text(), QString());
}

// A multi-line field writes its text on losing the focus, without Return, and Tab acts as
// navigation instead of as a character.
TEST(GVImageMetaWindowController, ATextViewCommitsWhenTheFocusLeavesAndTabMovesOn) {
    MetaFixture f;
    GVImageMetaWindowController *controller = f.open();
    ASSERT_TRUE(controller);
    GVIMTextView *description = controller->descriptionField();
    description->setFocus();
    QTest::keyClicks(description, QStringLiteral("Boats at dawn"));
    QTest::keyClick(description, Qt::Key_Tab);
    EXPECT_FALSE(description->hasFocus());
    // The text ends without a tab character, so the key was used for moving on and not inserted.
    EXPECT_EQ(description->toPlainText(), QStringLiteral("Boats at dawn"));
    // One description goes to two entries, under TIFF and under PNG.
    EXPECT_EQ(f.at(QStringLiteral("{TIFF}.ImageDescription")).toString(), QStringLiteral("Boats at dawn"));
    EXPECT_EQ(f.at(QStringLiteral("{PNG}.Description")).toString(), QStringLiteral("Boats at dawn"));
}

// The text view turns addresses and phone numbers into link targets, according to the detection
// mode set before the text.
TEST(GVImageMetaWindowController, LinksAndNumbersAreDetected) {
    GVIMTextView view;
    view.setDetection(GVIMTextView::Detection::Links);
    view.setString(QStringLiteral("me@example.org, www.example.org/x"));
    EXPECT_EQ(view.anchors(), QStringList({"mailto:me@example.org", "https://www.example.org/x"}));
    view.setDetection(GVIMTextView::Detection::Numbers);
    view.setString(QStringLiteral("+33 1 23 45 67 89"));
    // Spaces are dropped and the leading plus is kept, so the digits form one number.
    EXPECT_EQ(view.anchors(), QStringList({"tel:+33123456789"}));
}

TEST(GVImageMetaWindowController, TheRememberedSection) {
    // With nothing stored, or with a title that matches no section, the window falls back to
    // General.
    const struct {
        const char *stored, *opens;
    } cases[] = {{"", "General"}, {"GPS", "GPS"}, {"Nowhere", "General"}, {"IPTC", "IPTC"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored);
        // Built anew on each pass, so the previous window and its stored section are gone before
        // the next case seeds its own.
        MetaFixture f(false, QString::fromLatin1(c.stored));
        GVImageMetaWindowController *controller = f.open();
        ASSERT_TRUE(controller);
        EXPECT_EQ(controller->selectedSectionTitle(), QString::fromLatin1(c.opens));
        EXPECT_EQ(controller->currentSectionView(), controller->sectionView(QString::fromLatin1(c.opens)));
    }
    // The other direction: a section chosen in the window ends up in the defaults.
    MetaFixture f;
    GVImageMetaWindowController *controller = f.open();
    // Rows count from zero in the order General, Camera, IPTC, GPS, Everything, so 3 is GPS.
    controller->selectRow(3);
    controller->closeUp();
    // The title is stored and not the row number.
    EXPECT_EQ(ns::UserDefaults::standardUserDefaults().stringForKey(TabKey), QStringLiteral("GPS"));
    // After closeUp() the document has no metadata window any more, so controller is not used past
    // this point.
    EXPECT_FALSE(GVImageMetaWindowController::metaWindowForDocument(*f.document));
}

// Sections can be reached through zoom tags, through the forward and backward commands, and
// through Ctrl with a digit.
TEST(GVImageMetaWindowController, KeyboardNavigationOfTheSourceList) {
    MetaFixture f;
    GVImageMetaWindowController *controller = f.open();
    ASSERT_TRUE(controller);
    // Tags are not row numbers: 3 and 4 both select IPTC, the third row, and 8 selects GPS, the
    // fourth.
    const struct {
        qint64 tag;
        const char *selects;
    } tags[] = {{1, "General"}, {2, "Camera"}, {3, "IPTC"}, {4, "IPTC"}, {8, "GPS"}};
    for (const auto &t : tags) {
        controller->scaleToTag(t.tag);
        EXPECT_EQ(controller->selectedSectionTitle(), QString::fromLatin1(t.selects)) << t.tag;
    }
    // Cleared so that the message found below can only come from the next call.
    f.logged.clear();
    // A tag without a section is logged and leaves the selection where it was, on GPS.
    controller->scaleToTag(16);
    EXPECT_EQ(controller->selectedSectionTitle(), QStringLiteral("GPS"));
    EXPECT_TRUE(f.logged.join(QLatin1Char('\n'))
                    .contains(QStringLiteral("Invalid zoom selection shortcut for file info: 16")));

    controller->selectRow(0);
    // Forward means up the list and wraps from the first row to the last; backwards moves down and
    // wraps from the last row to the first.
    controller->bringForward();
    EXPECT_EQ(controller->selectedSectionTitle(), QStringLiteral("Everything"));
    controller->sendBackwards();
    EXPECT_EQ(controller->selectedSectionTitle(), QStringLiteral("General"));
    controller->sendBackwards();
    EXPECT_EQ(controller->selectedSectionTitle(), QStringLiteral("Camera"));

    // Holding Ctrl numbers the rows; releasing it restores them.
    QListWidget *list = controller->sourceList();
    list->setFocus();
    QTest::keyPress(list, Qt::Key_Control, Qt::ControlModifier);
    QStringList shown;
    for (int row = 0; row < list->count(); ++row)
        shown << list->item(row)->text();
    EXPECT_EQ(shown, QStringList({"Ctrl+1 General", "Ctrl+2 Camera", "Ctrl+3 IPTC", "Ctrl+4 GPS",
                                  "Ctrl+5 Everything"}));
    // Sent without a modifier, since Ctrl no longer counts as held once it has been released.
    QTest::keyRelease(list, Qt::Key_Control, Qt::NoModifier);
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("General"));
    EXPECT_EQ(list->item(4)->text(), QStringLiteral("Everything"));
    // Ctrl+5 picks the fifth section.
    QTest::keyClick(list, Qt::Key_5, Qt::ControlModifier);
    EXPECT_EQ(controller->selectedSectionTitle(), QStringLiteral("Everything"));
}

// The Camera section has a fixed set of rows whether or not the photo fills them, while Everything
// lists only groups that contain something.
TEST(GVImageMetaWindowController, CameraShowsItsTenRowsSortedAndEverythingSkipsEmptyGroups) {
    MetaFixture f;
    QVariantMap dictionary = f.document->exifDictionary();
    // An empty GIF group is planted in the dictionary; the headings compared at the end must not
    // include it.
    dictionary.insert(io::kPropertyGIFDictionary, QVariantMap());
    f.document->setExifDictionary(dictionary);
    GVImageMetaWindowController *controller = f.open();
    ASSERT_TRUE(controller);
    const auto camera = controller->rowsOfSection(QStringLiteral("Camera"));
    QStringList labels;
    for (const auto &row : camera)
        labels << row.first;
    EXPECT_EQ(labels, QStringList({" Aperture Value:", " Brightness Value:", " Exposure Bias Value:",
                                   " Exposure Index:", " Exposure Mode:", " Exposure Program:",
                                   " Exposure Time:", " ISO Speed Ratings:", " Lens Make:", " Lens Model:"}));
    EXPECT_TRUE(
        camera.contains(qMakePair(QStringLiteral(" Exposure Time:"), QStringLiteral("1/250 (0.0040)"))));
    EXPECT_TRUE(camera.contains(qMakePair(QStringLiteral(" Lens Model:"), QStringLiteral("Test Lens 35mm"))));
    // The photo names a camera make but no lens make, so this row is present with an empty value.
    EXPECT_TRUE(camera.contains(qMakePair(QStringLiteral(" Lens Make:"), QString())));

    QStringList titles;
    for (const auto &row : controller->rowsOfSection(QStringLiteral("Everything")))
        if (row.second.isNull()) titles << row.first;
    EXPECT_EQ(titles, QStringList({"TIFF", "JPEG", "EXIF", "IPTC"}));
}

TEST(GVImageMetaWindowController, ResetEmptiesTheMetadataAsOneUndoableStep) {
    MetaFixture f;
    GVImageMetaWindowController *controller = f.open();
    ASSERT_TRUE(controller);
    // A full copy to compare with after undo, so a group or entry that is not restored shows up.
    const QVariantMap before = f.document->exifDictionary();
    const int steps = f.undoCount();
    QTest::mouseClick(controller->resetButton(), Qt::LeftButton);
    MetaFixture::endEvent();
    EXPECT_TRUE(f.document->exifDictionary().isEmpty());
    EXPECT_EQ(controller->titleField()->text(), QString());
    // Without a date entry the field says "Unknown" instead of staying blank.
    EXPECT_EQ(controller->creationDateField()->text(), QStringLiteral("Unknown"));
    // However many entries were dropped, the reset counts as one step.
    EXPECT_EQ(f.undoCount(), steps + 1);
    f.document->undoManager()->undo();
    MetaFixture::endEvent();
    EXPECT_EQ(f.document->exifDictionary(), before);
    EXPECT_EQ(controller->titleField()->text(), QStringLiteral("Harbour"));
}

TEST(GVImageMetaWindowController, ClosingTheDocumentClosesTheWindow) {
    MetaFixture f;
    // Closing the document may delete the controller and its window, and a QPointer becomes null
    // then where a raw pointer would dangle.
    QPointer<GVImageMetaWindowController> controller = f.open();
    ASSERT_TRUE(controller);
    QPointer<QWidget> window = controller->window();
    f.document->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Either outcome will do: the window has been deleted, or it still exists but is hidden.
    EXPECT_TRUE(!window || !window->isVisible());
    EXPECT_FALSE(GVImageMetaWindowController::metaWindowForDocument(*f.document));
}

// Edits made in the window must reach the saved bytes, which an independent tool reads back from a
// separate file.
TEST(GVImageMetaWindowController, TheSavedJPEGHoldsTheEdits) {
    MetaFixture f;
    GVImageMetaWindowController *controller = f.open();
    ASSERT_TRUE(controller);
    type(controller->authorField(), QStringLiteral("red, blue"));
    controller->copyrightField()->setFocus();
    // No Return is sent here; the text is committed when the next call moves the focus to another
    // field.
    QTest::keyClicks(controller->copyrightField(), QStringLiteral("(c) Harbour Office"));
    type(controller->supplementalCategoryField(), QStringLiteral("Harbours"));
    type(controller->cityField(), QStringLiteral("Marseille"));
    // Moves the focus once more, ending any edit still open before the document is encoded.
    controller->authorField()->setFocus();
    MetaFixture::endEvent();
    ns::Error error;
    const QByteArray data = f.document->dataOfType(io::kTypeJPEG, &error);
    ASSERT_FALSE(data.isEmpty()) << error.description().toStdString();
    const QString saved = f.folder.filePath(QStringLiteral("saved.jpg"));
    QFile file(saved);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data);
    file.close();
    const QStringList lines = exiftool(saved, {"By-line", "Artist", "CopyrightNotice", "Copyright",
                                               "DateTimeOriginal", "SupplementalCategories", "CreatorCity"});
    // The expectations above have already run; the skip leaves out only the comparison with
    // exiftool.
    if (lines.isEmpty()) GTEST_SKIP() << "exiftool (libimage-exiftool-perl) is not installed";
    // IPTC holds two by-lines, and exiftool joins list items with a comma and a space, so this
    // looks the same as the single Artist string below.
    EXPECT_EQ(exiftoolValue(lines, QStringLiteral("By-line")), QStringLiteral("red, blue"));
    EXPECT_EQ(exiftoolValue(lines, QStringLiteral("Artist")), QStringLiteral("red, blue"));
    EXPECT_EQ(exiftoolValue(lines, QStringLiteral("CopyrightNotice")), QStringLiteral("(c) Harbour Office"));
    EXPECT_EQ(exiftoolValue(lines, QStringLiteral("Copyright")), QStringLiteral("(c) Harbour Office"));
    EXPECT_EQ(exiftoolValue(lines, QStringLiteral("SupplementalCategories")), QStringLiteral("Harbours"));
    EXPECT_EQ(exiftoolValue(lines, QStringLiteral("CreatorCity")), QStringLiteral("Marseille"));
    // Writing the file keeps the photo's capture date.
    EXPECT_EQ(
        lines.filter(QStringLiteral("DateTimeOriginal")).value(0).section(QLatin1String(": "), 1).trimmed(),
        QStringLiteral("2024:05:17 14:03:09"));
}

// ---- GPS ----

TEST(GVImageMetaWindowController, WithoutAPositionNoPinShowsAndTypingSetsTheFirst) {
    // The stored section makes the window open straight on GPS, so the map is in place without a
    // click.
    MetaFixture f(false, QStringLiteral("GPS"));
    GVImageMetaWindowController *controller = f.open();
    ASSERT_TRUE(controller);
    EXPECT_TRUE(controller->gpsIsSetUp());
    EXPECT_FALSE(controller->gpsCoordinate());
    EXPECT_FALSE(controller->mapView()->pin());
    // With nothing to centre on, the map shows its widest span.
    EXPECT_DOUBLE_EQ(controller->mapView()->spanDegrees(), GVIMMapView::MaximumSpanDegrees);
    EXPECT_EQ(controller->latitudeField()->text(), QString());
    // Looked up by object name, so renaming the button breaks this test.
    auto *openInMaps = controller->window()->findChild<QPushButton *>(QStringLiteral("openInMapsButton"));
    ASSERT_TRUE(openInMaps);
    EXPECT_FALSE(openInMaps->isEnabled()) << "no place to show";

    const int steps = f.undoCount();
    type(controller->latitudeField(), QStringLiteral("48.8584"));
    // The typed latitude waits in its field; nothing goes to the document until a longitude joins
    // it.
    EXPECT_EQ(f.undoCount(), steps) << "one coordinate is not a position yet";
    // This completes the pair, and latitude, longitude and both reference letters are written as
    // one undo step.
    type(controller->longitudeField(), QStringLiteral("2.2945"));
    MetaFixture::endEvent();
    const QVariantMap gps = f.document->exifDictionary().value(io::kPropertyGPSDictionary).toMap();
    EXPECT_NEAR(gps.value(io::kPropertyGPSLatitude).toDouble(), 48.8584, 1e-9);
    EXPECT_EQ(gps.value(io::kPropertyGPSLatitudeRef).toString(), QStringLiteral("N"));
    EXPECT_NEAR(gps.value(io::kPropertyGPSLongitude).toDouble(), 2.2945, 1e-9);
    EXPECT_EQ(gps.value(io::kPropertyGPSLongitudeRef).toString(), QStringLiteral("E"));
    ASSERT_TRUE(controller->mapView()->pin());
    // Coordinates are kept as points with the latitude in x and the longitude in y, the reverse of
    // how they lie on screen.
    EXPECT_NEAR(controller->mapView()->pin()->x(), 48.8584, 1e-9);
    EXPECT_EQ(controller->mapView()->pinTitle(), QStringLiteral("Photo Location"));
    EXPECT_TRUE(openInMaps->isEnabled());
    EXPECT_EQ(f.undoCount(), steps + 1);

    // The same values again write nothing.
    type(controller->latitudeField(), QStringLiteral("48.8584"));
    type(controller->longitudeField(), QStringLiteral("2.2945"));
    MetaFixture::endEvent();
    // Committing unchanged values must not register another undo step.
    EXPECT_EQ(f.undoCount(), steps + 1);
}

// Positions are signed numbers in the window but a value plus a hemisphere letter in the metadata,
// and both directions must agree.
TEST(GVImageMetaWindowController, TheFilePositionAndTheSouthernHemisphereRoundTrip) {
    MetaFixture f(true, QStringLiteral("GPS"));
    GVImageMetaWindowController *controller = f.open();
    ASSERT_TRUE(controller);
    ASSERT_TRUE(controller->gpsCoordinate());
    // The values worked out from the fractions in photoJPEG: 48°51'30.24" is 48.8584 and 2°21' is
    // 2.35.
    EXPECT_NEAR(controller->gpsCoordinate()->x(), 48.8584, 1e-6);
    EXPECT_NEAR(controller->gpsCoordinate()->y(), 2.35, 1e-6);
    // A photo that has a position opens zoomed in as far as the map allows.
    EXPECT_LE(controller->mapView()->spanDegrees(), GVIMMapView::MinimumSpanDegrees + 1e-9);

    type(controller->latitudeField(), QStringLiteral("-33.8568"));
    type(controller->longitudeField(), QStringLiteral("151.2153"));
    MetaFixture::endEvent();
    const QVariantMap gps = f.document->exifDictionary().value(io::kPropertyGPSDictionary).toMap();
    // The minus sign turns into the letter S, while gpsCoordinate() still reports -33.8568.
    EXPECT_EQ(gps.value(io::kPropertyGPSLatitudeRef).toString(), QStringLiteral("S"));
    EXPECT_EQ(gps.value(io::kPropertyGPSLongitudeRef).toString(), QStringLiteral("E"));
    EXPECT_NEAR(controller->gpsCoordinate()->x(), -33.8568, 1e-9);
    EXPECT_NEAR(controller->gpsCoordinate()->y(), 151.2153, 1e-9);

    const QByteArray data = f.document->dataOfType(io::kTypeJPEG);
    const QString saved = f.folder.filePath(QStringLiteral("sydney.jpg"));
    QFile file(saved);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data);
    file.close();
    const QStringList lines = exiftool(saved, {"GPSLatitude", "GPSLongitude"});
    if (lines.isEmpty()) GTEST_SKIP() << "exiftool (libimage-exiftool-perl) is not installed";
    // The tolerance is wider than for the in-memory values because Exif stores coordinates as
    // fractions of degrees, minutes and seconds.
    EXPECT_NEAR(exiftoolValue(lines, QStringLiteral("GPSLatitude")).toDouble(), -33.8568, 1e-4);
    EXPECT_NEAR(exiftoolValue(lines, QStringLiteral("GPSLongitude")).toDouble(), 151.2153, 1e-4);
}

TEST(GVImageMetaWindowController, TheMapMenuSetsThePositionOfTheClickedPoint) {
    MetaFixture f(false, QStringLiteral("GPS"));
    GVImageMetaWindowController *controller = f.open();
    ASSERT_TRUE(controller);
    GVIMMapView *map = controller->mapView();
    // Three quarters across and one quarter down lies north-east of the centre, so both
    // coordinates should be positive on a map centred on zero.
    const QPointF point(map->width() * 0.75, map->height() * 0.25);
    // Worked out before the menu action runs, because setting a position can move or zoom the map
    // and the same point would then mean another place.
    const QPointF expected = map->coordinateForPoint(point);
    QMenu *menu = controller->mapMenuForPoint(point);
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions().front()->text(), QStringLiteral("Set Photo Location Here"));
    menu->actions().front()->trigger();
    // The menu belongs to the caller, which deletes it after use.
    delete menu;
    ASSERT_TRUE(controller->gpsCoordinate());
    EXPECT_NEAR(controller->gpsCoordinate()->x(), expected.x(), 1e-9);
    EXPECT_NEAR(controller->gpsCoordinate()->y(), expected.y(), 1e-9);
    // Confirms that the chosen point really is north and east, so mixed-up signs can't pass
    // unnoticed.
    EXPECT_GT(expected.x(), 0);
    EXPECT_GT(expected.y(), 0);
    // The right click itself asks for the menu at that point.
    bool asked = false;
    // Takes the place of the handler on the map, so the event below sets the flag and checks the
    // point.
    map->menuRequested = [&](QPointF at, QPoint) {
        asked = true;
        EXPECT_EQ(at, QPointF(10, 12));
    };
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(10, 12), map->mapToGlobal(QPoint(10, 12)));
    // sendEvent delivers at once, so the flag can be tested on the next line.
    QCoreApplication::sendEvent(map, &event);
    EXPECT_TRUE(asked);
}

TEST(GVImageMetaWindowController, MapCoordinatesAndZoomLimits) {
    GVIMMapView map;
    map.setEarthImagePath(QString());
    // At the full span of 360 degrees, 720 pixels give half a degree each. The point (540, 90) is
    // 180 pixels right of the centre and 90 above it, hence 90 east and 45 north.
    map.resize(720, 360);
    EXPECT_FALSE(map.hasEarthImage());
    EXPECT_EQ(map.coordinateForPoint(QPointF(360, 180)), QPointF(0, 0));
    EXPECT_NEAR(map.coordinateForPoint(QPointF(540, 90)).x(), 45, 1e-9);
    EXPECT_NEAR(map.coordinateForPoint(QPointF(540, 90)).y(), 90, 1e-9);
    const QPointF paris(48.8584, 2.2945);
    map.setRegion(paris, 1000, false);
    // A region this small would need a closer zoom than allowed, so the span stops at the minimum.
    EXPECT_DOUBLE_EQ(map.spanDegrees(), GVIMMapView::MinimumSpanDegrees);
    // The region's centre lands in the middle of the view, 720 / 2 = 360.
    EXPECT_NEAR(map.pointForCoordinate(paris).x(), 360, 1e-6);
    map.setSpanDegrees(10000);
    // The upper limit is enforced in the same way.
    EXPECT_DOUBLE_EQ(map.spanDegrees(), GVIMMapView::MaximumSpanDegrees);
    // Painting without the picture draws the grid and says there is no location.
    QImage picture(map.size(), QImage::Format_ARGB32);
    map.render(&picture);
    EXPECT_NE(picture.pixelColor(10, 10), QColor(Qt::black));
}

// A PNG made by another program goes through reading, editing and saving, with its title and
// author kept under the PNG group.
TEST(GVImageMetaWindowController, APNGFromImageMagickTakesTheAuthorUnderItsPNGEntry) {
    const QString convert = QStandardPaths::findExecutable(QStringLiteral("convert"));
    if (convert.isEmpty()) GTEST_SKIP() << "ImageMagick's convert is not installed";
    // Supplies the environment and the temporary folder; the document under test is a second one,
    // created below.
    MetaFixture f;
    const QString path = f.folder.filePath(QStringLiteral("drawing.png"));
    QProcess process;
    process.start(convert, {QStringLiteral("-size"), QStringLiteral("40x30"), QStringLiteral("xc:#3366cc"),
                            QStringLiteral("-density"), QStringLiteral("144"), QStringLiteral("-units"),
                            QStringLiteral("PixelsPerInch"), QStringLiteral("-set"), QStringLiteral("Title"),
                            QStringLiteral("Blue Drawing"), QStringLiteral("png:") + path});
    ASSERT_TRUE(process.waitForFinished(15000));
    ASSERT_EQ(process.exitCode(), 0);
    auto document = GVDocument::create();
    ns::Error error;
    ASSERT_TRUE(document->readFromFile(path, io::kTypePNG, &error)) << error.description().toStdString();
    document->setFilePath(path);
    document->makeWindowControllers();
    document->showExifWindow();
    GVImageMetaWindowController *controller = GVImageMetaWindowController::metaWindowForDocument(*document);
    ASSERT_TRUE(controller);
    EXPECT_EQ(controller->window()->windowTitle(), QStringLiteral("Image Metadata for drawing.png"));
    EXPECT_EQ(controller->pixelDimensionsField()->text(), QStringLiteral("40 × 30"));
    // PNG keeps resolution in whole pixels per metre, so 144 per inch is stored as 5669, or about
    // 143.99 per inch, and the field still has to read 144.
    EXPECT_EQ(controller->resolutionField()->text(), QStringLiteral("144"));
    EXPECT_EQ(controller->creationDateField()->text(), QStringLiteral("Unknown"));
    EXPECT_EQ(controller->titleField()->text(), QStringLiteral("Blue Drawing"));
    // The title field is bound to the entry that actually holds the title, which is the PNG one
    // for this file.
    EXPECT_EQ(controller->titleField()->exifKey, QStringLiteral("{PNG}.Title"));
    controller->authorField()->setStringValue(QStringLiteral("red, blue"));
    // Calls the commit handler directly instead of sending keys, so no focus is needed.
    controller->textFieldChanged(controller->authorField());
    EXPECT_EQ(document->exifValueForKeyPath(QStringLiteral("{PNG}.Author")).toString(),
              QStringLiteral("red, blue"));
    EXPECT_EQ(document->exifValueForKeyPath(QStringLiteral("{IPTC}.Byline")).toStringList(),
              QStringList({"red", "blue"}));
    // Saved as a PNG, the text entries are in the file.
    const QString saved = f.folder.filePath(QStringLiteral("saved.png"));
    QFile file(saved);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(document->dataOfType(io::kTypePNG));
    file.close();
    // The fixture cleans up only its own document, so this one is closed here, ahead of the skip
    // that may leave the function early.
    controller->closeUp();
    document->close();
    const QStringList lines = exiftool(saved, {"Title", "Author"});
    if (lines.isEmpty()) GTEST_SKIP() << "exiftool (libimage-exiftool-perl) is not installed";
    EXPECT_EQ(exiftoolValue(lines, QStringLiteral("Title")), QStringLiteral("Blue Drawing"));
    EXPECT_EQ(exiftoolValue(lines, QStringLiteral("Author")), QStringLiteral("red, blue"));
}

TEST(GVImageMetaWindowController, TheCoordinateOfImageProperties) {
    const auto gps = [](QVariantMap group) { return QVariantMap{{io::kPropertyGPSDictionary, group}}; };
    const QString lat = io::kPropertyGPSLatitude, lon = io::kPropertyGPSLongitude;
    const QString latRef = io::kPropertyGPSLatitudeRef, lonRef = io::kPropertyGPSLongitudeRef;
    // A position needs both numbers. Missing letters mean north and east; an exact "S" or "W"
    // negates, so 33.5 S and 70.25 W give (-33.5, -70.25), while a lowercase "s" changes nothing.
    // A value that is not a number voids the whole position.
    const struct {
        const char *what;
        QVariantMap properties;
        std::optional<QPointF> expected;
    } cases[] = {
        {"no group", QVariantMap(), std::nullopt},
        {"latitude only", gps({{lat, 10.0}}), std::nullopt},
        {"no references count as north and east", gps({{lat, 10.0}, {lon, 20.0}}), QPointF(10, 20)},
        {"south and west negate", gps({{lat, 33.5}, {latRef, "S"}, {lon, 70.25}, {lonRef, "W"}}),
         QPointF(-33.5, -70.25)},
        {"only an exact S negates", gps({{lat, 1.0}, {latRef, "s"}, {lon, 2.0}, {lonRef, "E"}}),
         QPointF(1, 2)},
        {"not a number", gps({{lat, "north"}, {lon, 2.0}}), std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(KLCoordinateFromImageProperties(c.properties), c.expected);
    }
}

// The button widens for the longer German label while its right edge stays put, so the extra width
// goes to the left.
TEST(GVImageMetaWindowController, TheResetButtonIsWiderInGermanGrowingLeft) {
    int englishRight = 0, englishWidth = 0;
    {
        MetaFixture f;
        GVImageMetaWindowController *controller = f.open();
        ASSERT_TRUE(controller);
        // Kept as plain numbers, since the English window is gone by the time the German one is
        // measured.
        englishRight = controller->resetButton()->geometry().right();
        englishWidth = controller->resetButton()->width();
    }
    // A default-constructed QLocale is a copy of the current default, kept here for restoring it.
    const QLocale previous;
    // Has to be set before the window is built, as the button is laid out for the language in
    // force at that moment.
    QLocale::setDefault(QLocale(QStringLiteral("de_DE")));
    MetaFixture f;
    GVImageMetaWindowController *controller = f.open();
    // Restored before the assertion, which returns from the test on failure and would otherwise
    // leave German on for later tests.
    QLocale::setDefault(previous);
    ASSERT_TRUE(controller);
    EXPECT_EQ(controller->resetButton()->width(), 245);
    EXPECT_LT(englishWidth, 245);
    EXPECT_EQ(controller->resetButton()->geometry().right(), englishRight);
}

// The Close command acts on the metadata window alone; the document and its own window stay open.
TEST(GVImageMetaWindowController, CloseInTheWindowClosesItAndLeavesTheDocument) {
    MetaFixture f;
    GVImageMetaWindowController *controller = f.open();
    ASSERT_TRUE(controller);
    QWidget *window = controller->window();
    // The menu action looks for its target through the key window, so that is fixed to the
    // metadata window and does not depend on what the desktop has activated.
    ns::setKeyWindowOverride(window);
    ns::MenuItem close(QStringLiteral("Close"), QStringLiteral("performClose:"));
    EXPECT_TRUE(close.sendAction());
    // The override is global and points at a window that has just been closed, so it is cleared
    // before anything else uses it.
    ns::setKeyWindowOverride(nullptr);
    EXPECT_FALSE(GVImageMetaWindowController::metaWindowForDocument(*f.document));
    EXPECT_FALSE(f.document->isClosing());
    EXPECT_TRUE(f.document->windowController());
}
