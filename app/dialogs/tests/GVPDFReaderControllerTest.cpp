/*
 * Builds PDFs in memory, opens them in the reader window, works its fields and buttons, and checks
 * the window, the committed document, the stored defaults, the log and the alerts. A test begins
 * with a PDFFixture, then goes through its open or openFile, which write or take the bytes, open a
 * controller and remember it for closing. Committing ends in a document whose bottom layer
 * layerImage turns into pixels for comparison. User defaults, the document list, the clipboard and
 * the log sink are shared by the whole process, so the fixture resets them around each test.
 */
#include "DialogTestSupport.h"

#include "cg/Color.h"
#include "cg/PDFContext.h"
#include "dialogs/GVPDFReaderController.h"
#include "document/GVDocumentController.h"
#include "document/GVPasteboardHelper.h"
#include "foundation/GVOpenObjects.h"
#include "layers/GVBitmapLayer.h"
#include "ns/Log.h"
#include "ns/Pasteboard.h"

#include <QBuffer>
#include <QClipboard>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <poppler-document.h>
#include <poppler-page-renderer.h>
#include <poppler-page.h>

namespace {

// Cleared before and after a test, so that values from one commit don't become the starting values
// of the next test. ThePreferences also walks this list to show that Cancel stored nothing, so a
// newly stored key belongs here too.
const char *const touchedKeys[] = {"lastPDFOpenResolution", "lastPDFOpenBackgroundColor",
                                   "lastPDFOpenAddBackgroundColor", "preferPDFCliboard"};

// A US Letter PDF of the given number of pages; each page has a blue square of 100 points, its
// lower-left corner at (100, 100), and nothing else.
QByteArray letterPDF(int pages) {
    // 612 x 792 points are 8.5 x 11 inches at 72 points to the inch.
    auto context = cg::PDFContext::create(QRectF(0, 0, 612, 792));
    for (int i = 0; i < pages; ++i) {
        context->beginPage();
        context->setFillColor(cg::Color::rgb(0, 0, 1));
        context->fillRect(QRectF(100, 100, 100, 100));
        context->endPage();
    }
    context->close();
    return context->data();
}

// The destructor body runs before the members are destroyed, so the controllers and documents are
// closed while the temporary folder and its files still exist.
struct PDFFixture {
    Modifiers modifiers;
    AlertRecorder alerts;
    QTemporaryDir folder;
    QStringList logged;
    ns::LogSink previousSink;
    PDFFixture() {
        resetWindowTestState();
        GVRegisterWindowClasses();
        // Document windows get a plain widget and a fake canvas, so a commit can put up a window
        // without real drawing.
        GVWindowController::setCanvasFactory([](GVWindowController *, QWidget *parent) {
            return GVWindowCanvas{new QWidget(parent), std::make_shared<FakeCanvas>(), {}, {}};
        });
        GVInstallDialogs();
        clearKeys();
        // The sink captures this and appends to a member, so it must not outlive the fixture; the
        // destructor puts the previous one back first.
        previousSink = ns::setLogSink([this](const QString &line) { logged << line; });
    }
    ~PDFFixture() {
        ns::setLogSink(previousSink);
        // An entry is null when no reader was opened, and becomes null when its controller has
        // been deleted, for instance after a cancel.
        for (const auto &controller : opened)
            if (controller) controller->closeDown();
        // The loop walks a copy, because removeDocument changes the controller's own list; the
        // copied element is also what close() is called on after the removal.
        auto documents = GVDocumentController::gvshared().documents();
        for (const auto &document : documents) {
            GVDocumentController::gvshared().removeDocument(document.get());
            document->close();
        }
        // Deferred deletions normally wait for an event loop, which may not run again before the
        // next test. Sending them here lets the closed windows go while the factories and services
        // below are still in place.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        GVSetWindowControllerFactory(nullptr);
        GVWindowController::setCanvasFactory(nullptr);
        GVWindowServices::shared().reset();
        clearStoredPaletteSettings();
        clearKeys();
        QGuiApplication::clipboard()->clear();
    }
    static void clearKeys() {
        for (const char *key : touchedKeys)
            ns::UserDefaults::standardUserDefaults().removeObjectForKey(key);
    }
    // Writing a name again truncates the old file, which ThePreferences uses to damage a PDF under
    // an open window. The QFile flushes and closes on return, so the path can be read at once.
    QString write(const QString &name, const QByteArray &data) {
        const QString path = folder.filePath(name);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(data);
        return path;
    }
    // The result is recorded even when it is null, and returned for the test to check.
    GVPDFReaderController *open(const QByteArray &data, const QString &path) {
        auto *controller = GVPDFReaderController::openReaderControllerWithData(data, path);
        opened.push_back(controller);
        return controller;
    }
    // The same bytes go to the window and to the disk, because a commit reads the file again by
    // its path. The name is fixed, so every call overwrites the previous letter.pdf.
    GVPDFReaderController *openFile(int pages) {
        const QByteArray data = letterPDF(pages);
        return open(data, write(QStringLiteral("letter.pdf"), data));
    }
    std::vector<QPointer<GVPDFReaderController>> opened;
};

// In Qt, setText emits textChanged but not textEdited, so the signal that typing would cause is
// emitted by hand.
void typeResolution(GVPDFReaderController *c, int resolution) {
    c->resolutionField()->setText(QString::number(resolution));
    emit c->resolutionField()->textEdited(c->resolutionField()->text());
}

// Expects at least one layer. If the bottom one is no bitmap layer or yields no image, the result
// is a null QImage, which callers check before reading pixels. ARGB32 keeps colours unmultiplied
// by alpha, as the blending in the Poppler comparison needs.
QImage layerImage(const std::shared_ptr<GVDocument> &document) {
    auto layer = std::dynamic_pointer_cast<GVBitmapLayer>(document->baseGroup()->layers().front());
    const cg::ImageRef image = layer ? layer->newCGImageRefWithOptions({}) : nullptr;
    return image ? image->toQImage(QImage::Format_ARGB32) : QImage();
}

} // namespace

TEST(GVPDFReaderController, TheSizeLabelFollowsTheResolution) {
    PDFFixture f;
    auto *c = f.openFile(1);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->window()->windowTitle(), "Open letter.pdf");
    EXPECT_EQ(c->currentPageBounds(), QRectF(0, 0, 612, 792));
    // Pixels are points x resolution / 72: at 300, 612 x 300 / 72 = 2550 and 792 x 300 / 72 =
    // 3300. All three rows come out whole, so they say nothing about rounding.
    const struct {
        int resolution;
        const char *label;
    } cases[] = {
        {72, "DPI, 612 x 792 pixels"}, {144, "DPI, 1224 x 1584 pixels"}, {300, "DPI, 2550 x 3300 pixels"}};
    for (const auto &row : cases) {
        typeResolution(c, row.resolution);
        EXPECT_EQ(c->resolution(), row.resolution);
        EXPECT_EQ(c->dpiAndPixelLabel()->text(), row.label);
    }
}

TEST(GVPDFReaderController, PageNavigation) {
    PDFFixture f;
    auto *single = f.openFile(1);
    ASSERT_TRUE(single);
    EXPECT_FALSE(single->nextPageButton()->isEnabled());
    EXPECT_FALSE(single->previousPageButton()->isEnabled());
    EXPECT_FALSE(single->pageTextField()->isEnabled());
    single->cancelOperation();

    auto *five = f.openFile(5);
    ASSERT_TRUE(five);
    EXPECT_EQ(five->numberOfPDFPages(), 5);
    EXPECT_EQ(five->currentPageNumber(), 1);
    EXPECT_TRUE(five->nextPageButton()->isEnabled());
    EXPECT_FALSE(five->previousPageButton()->isEnabled());
    EXPECT_TRUE(five->pageTextField()->isEnabled());
    // Four clicks lead from page 1 to page 5, the last, where the next button must go off.
    for (int i = 0; i < 4; ++i)
        five->nextPageButton()->click();
    EXPECT_EQ(five->currentPageNumber(), 5);
    EXPECT_FALSE(five->nextPageButton()->isEnabled());
    EXPECT_TRUE(five->previousPageButton()->isEnabled());
    five->previousPageButton()->click();
    EXPECT_EQ(five->currentPageNumber(), 4);

    // Emptied so that the message below can only come from loadPage(9). A page out of range is
    // logged and the current page, 4, stays.
    f.logged.clear();
    five->loadPage(9);
    EXPECT_TRUE(f.logged.contains("Page number out of range: 9 (of 5)"));
    EXPECT_EQ(five->currentPageNumber(), 4);
    five->pageTextField()->setIntegerValue(2);
    five->changePageNumber(five->pageTextField());
    EXPECT_EQ(five->currentPageNumber(), 2);
    EXPECT_FALSE(five->previewImage().isNull());
}

TEST(GVPDFReaderController, OpenRendersThePageAsPopplerDoes) {
    PDFFixture f;
    auto *c = f.openFile(1);
    ASSERT_TRUE(c);
    // A commit may hide the window or delete it; the QPointer lets the check below accept either.
    QPointer<QWidget> window = c->window();
    typeResolution(c, 300);
    auto document = c->commit();
    ASSERT_TRUE(document);
    EXPECT_EQ(document->canvasSize(), QSizeF(2550, 3300));
    EXPECT_EQ(document->dpi(), QSizeF(300, 300));
    // The new document counts as unsaved although there is nothing to undo: opening the PDF is not
    // itself an undoable step.
    EXPECT_TRUE(document->isDocumentEdited());
    EXPECT_FALSE(document->undoManager()->canUndo());
    {
        const auto documents = GVDocumentController::gvshared().documents();
        EXPECT_NE(std::find(documents.begin(), documents.end(), document), documents.end());
    }
    EXPECT_TRUE(!window || !window->isVisible());

    // The library's own rendering of the page on white paper, composited as the layer over white.
    std::unique_ptr<poppler::document> pdf(
        poppler::document::load_from_file(f.folder.filePath("letter.pdf").toStdString()));
    // Poppler counts pages from 0, the controller from 1.
    std::unique_ptr<poppler::page> page(pdf->create_page(0));
    poppler::page_renderer renderer;
    renderer.set_render_hints(poppler::page_renderer::antialiasing |
                              poppler::page_renderer::text_antialiasing);
    // This format has four bytes per pixel in the layout of QRgb, so both images can be read
    // through the same pointer type.
    renderer.set_image_format(poppler::image::format_argb32);
    const poppler::image reference = renderer.render_page(page.get(), 300, 300);
    // These sizes guard the loop below, which uses the same coordinates in both images.
    ASSERT_EQ(reference.width(), 2550);
    ASSERT_EQ(reference.height(), 3300);
    const QImage layer = layerImage(document);
    ASSERT_EQ(layer.size(), QSize(2550, 3300));
    int worst = 0;
    // Looks at every 7th row and every 3rd column: 472 x 850 = 401,200 of about 8.4 million
    // pixels.
    for (int y = 0; y < layer.height(); y += 7) {
        const auto *ref =
            reinterpret_cast<const QRgb *>(reference.const_data() + qsizetype(y) * reference.bytes_per_row());
        const auto *ours = reinterpret_cast<const QRgb *>(layer.constScanLine(y));
        for (int x = 0; x < layer.width(); x += 3) {
            // Blending over white gives 255 for alpha 0, whatever the colour, and the colour
            // itself for alpha 255. Black at alpha 128 gives 0 + 127 = 127.
            const int a = qAlpha(ours[x]);
            // Over white.
            auto over = [a](int c) { return c * a / 255 + (255 - a); };
            worst = std::max({worst, std::abs(over(qRed(ours[x])) - qRed(ref[x])),
                              std::abs(over(qGreen(ours[x])) - qGreen(ref[x])),
                              std::abs(over(qBlue(ours[x])) - qBlue(ref[x]))});
        }
    }
    // The worst difference in a single channel; two levels leave room for rounding in the blend
    // and the alpha conversion.
    EXPECT_LE(worst, 2);
}

TEST(GVPDFReaderController, TheBackgroundFillsWhatThePageLeavesUncovered) {
    PDFFixture f;
    // Off: transparent outside the square, blue inside (the square spans 100..200 points up from
    // the bottom, so rows 592..692 from the top at 72 pixels per inch).
    auto *off = f.openFile(1);
    ASSERT_TRUE(off);
    EXPECT_FALSE(off->addBackgroundColor());
    QImage image = layerImage(off->commit());
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(qAlpha(image.pixel(10, 10)), 0);
    // The centre of the square: halfway between 100 and 200 across, and between 592 and 692 down.
    EXPECT_EQ(image.pixel(150, 642), qRgb(0, 0, 255));

    auto *on = f.openFile(1);
    ASSERT_TRUE(on);
    // The commit above has stored its settings and this window starts from them, so both values
    // are set explicitly.
    on->setBackgroundColor(Qt::red);
    on->setAddBackgroundColor(true);
    // The preview shows the background too.
    EXPECT_EQ(on->previewImage().pixel(2, 2), qRgb(255, 0, 0));
    image = layerImage(on->commit());
    ASSERT_FALSE(image.isNull());
    int notRed = 0;
    for (int y = 0; y < image.height(); y += 4)
        for (int x = 0; x < image.width(); x += 4) {
            // At 72 pixels per inch the square's edges fall between whole pixels, so there is no
            // blended rim. The sampled column 200 and row 692 lie just outside and must already be
            // pure red.
            const bool inSquare = x >= 100 && x < 200 && y >= 592 && y < 692;
            if (!inSquare && image.pixel(x, y) != qRgb(255, 0, 0)) ++notRed;
        }
    EXPECT_EQ(notRed, 0);
}

TEST(GVPDFReaderController, ThePreferences) {
    PDFFixture f;
    auto &defaults = ns::UserDefaults::standardUserDefaults();
    // First use.
    auto *c = f.openFile(1);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->resolution(), 72);
    EXPECT_EQ(c->backgroundColor(), QColor(Qt::white));
    EXPECT_FALSE(c->addBackgroundColor());
    EXPECT_EQ(c->resolutionField()->text(), "72");

    // Cancel stores nothing.
    typeResolution(c, 150);
    c->setAddBackgroundColor(true);
    c->setBackgroundColor(Qt::green);
    c->cancelButton()->click();
    EXPECT_TRUE(c->isClosed());
    for (const char *key : touchedKeys)
        EXPECT_FALSE(defaults.objectForKey(key).isValid()) << key;

    // A commit stores them even when the rendering fails: the file has been damaged meanwhile.
    auto *failing = f.openFile(1);
    ASSERT_TRUE(failing);
    typeResolution(failing, 150);
    failing->setBackgroundColor(Qt::green);
    failing->setAddBackgroundColor(true);
    // The window opened from the bytes in memory, but the commit reads the path again and now
    // finds no PDF.
    f.write(QStringLiteral("letter.pdf"), QByteArray("not a pdf any more"));
    f.logged.clear();
    EXPECT_FALSE(failing->commit());
    EXPECT_TRUE(f.logged.contains("Could not read PDF"));
    EXPECT_FALSE(failing->isClosed());
    EXPECT_TRUE(failing->window()->isVisible());
    EXPECT_TRUE(GVDocumentController::gvshared().documents().empty());
    EXPECT_EQ(defaults.integerForKey("lastPDFOpenResolution"), 150);
    EXPECT_TRUE(defaults.boolForKey("lastPDFOpenAddBackgroundColor"));

    // The next window starts where the commit left off.
    auto *next = f.openFile(1);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->resolution(), 150);
    EXPECT_TRUE(next->addBackgroundColor());
    EXPECT_EQ(next->backgroundColor(), QColor(Qt::green));
    EXPECT_TRUE(next->backgroundCheckbox()->isChecked());
}

TEST(GVPDFReaderController, DataThatIsNoPDF) {
    PDFFixture f;
    // A PNG opens as a new document at once.
    QImage picture(8, 6, QImage::Format_ARGB32);
    picture.fill(Qt::yellow);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    // The name ends in .pdf, yet the PNG content decides: no reader is returned and the document
    // is made directly, one canvas unit per pixel.
    EXPECT_EQ(f.open(png, f.write("picture.pdf", png)), nullptr);
    ASSERT_EQ(GVDocumentController::gvshared().documents().size(), 1u);
    EXPECT_EQ(GVDocumentController::gvshared().documents().front()->canvasSize(), QSizeF(8, 6));
    EXPECT_TRUE(f.alerts.seen.empty());

    // Damaged data: an alert and nothing else.
    QByteArray damaged = letterPDF(1).left(40);
    EXPECT_EQ(f.open(damaged, f.write("damaged.pdf", damaged)), nullptr);
    // Still the one document from the PNG.
    EXPECT_EQ(GVDocumentController::gvshared().documents().size(), 1u);
    ASSERT_EQ(f.alerts.seen.size(), 1u);
    EXPECT_EQ(f.alerts.lastMessage(), "The file “damaged.pdf” could not be opened.");
}

TEST(GVPDFReaderController, NewFromClipboardWithPDFData) {
    PDFFixture f;
    ns::UserDefaults::standardUserDefaults().setBool(true, QStringLiteral("preferPDFCliboard"));
    ns::Pasteboard &pasteboard = ns::Pasteboard::generalPasteboard();
    pasteboard.declareTypes({QStringLiteral("com.adobe.pdf")});
    pasteboard.setData(letterPDF(2), QStringLiteral("com.adobe.pdf"));
    // Null because the reader window comes first; a document would only follow from a commit
    // there.
    EXPECT_EQ(GVPasteboardHelper::makeNewDocumentFromClipboard(), nullptr);
    // No controller is handed back, so the window is found by its object name. It isn't in the
    // fixture's list either, and the Escape below is what closes it.
    QDialog *window = nullptr;
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (widget->isVisible() && widget->objectName() == "GVPDFReaderController")
            window = qobject_cast<QDialog *>(widget);
    ASSERT_TRUE(window);
    EXPECT_EQ(window->windowTitle(), "Open Clipboard PDF");
    EXPECT_TRUE(GVDocumentController::gvshared().documents().empty());
    // Escape cancels, also while a field is being edited.
    auto *field = window->findChild<ns::TextField *>(QStringLiteral("pageTextField"));
    ASSERT_TRUE(field);
    field->beginEditing();
    // The key goes to the field being edited, not to the window, so it has to get through the
    // field to cancel.
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_FALSE(window->isVisible());
}
