// Shape layers: a document saved with a shape layer holding a magenta rectangle opens with the
// rectangle drawn over the photo; Layer > New Shape Layer (through the command bar) adds a shape layer
// that the next save writes and Edit > Undo takes away; the file saved again and reopened keeps the
// shape layer and its rectangle.
#include "Journey.h"
#include "OrviaFile.h"

#include <QFile>
#include <QImage>
#include <poppler-document.h>
#include <poppler-image.h>
#include <poppler-page-renderer.h>
#include <poppler-page.h>

namespace {

// The row a shape layer of the program writes for one magenta rectangle at (200, 150), 500 × 300
// canvas pixels (the layer's property list, as the program's writer makes it).
const char *magentaRectangleLayer = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
	<key>GraphicsList</key>
	<array>
		<dict>
			<key>AntiAlias</key>
			<true/>
			<key>BlendMode</key>
			<integer>0</integer>
			<key>Bounds</key>
			<string>{{200, 150}, {500, 300}}</string>
			<key>Class</key>
			<string>Rectangle</string>
			<key>CornerRadius</key>
			<real>0.0</real>
			<key>CustomStrokeStyleDash</key>
			<real>0.0</real>
			<key>CustomStrokeStyleGap</key>
			<real>0.0</real>
			<key>DrawsFill</key>
			<string>YES</string>
			<key>DrawsStroke</key>
			<string>NO</string>
			<key>FillColor</key>
			<data>
			YnBsaXN0MDDUAQMGEQIEBxJZJGFyY2hpdmVyXxAPTlNLZXllZEFy
			Y2hpdmVyWCRvYmplY3RzoQVVJG51bGxUJHRvcNYICgsNDxAJCQwO
			CQ5RYSM/8AAAAAAAAFFiUWcjAAAAAAAAAABRbRABUXJRdlgkdmVy
			c2lvbhIAAYagCBEbLTY4PkNQUltdX2hqbG5weQAAAAAAAAEBAAAA
			AAAAABMAAAAAAAAAAAAAAAAAAAB+
			</data>
			<key>FillColorV6</key>
			<data>
			YnBsaXN0MDDUAQMGEQIEBxJZJGFyY2hpdmVyXxAPTlNLZXllZEFy
			Y2hpdmVyWCRvYmplY3RzoQVVJG51bGxUJHRvcNYICgsNDxAJCQwO
			CQ5RYSM/8AAAAAAAAFFiUWcjAAAAAAAAAABRbRABUXJRdlgkdmVy
			c2lvbhIAAYagCBEbLTY4PkNQUltdX2hqbG5weQAAAAAAAAEBAAAA
			AAAAABMAAAAAAAAAAAAAAAAAAAB+
			</data>
			<key>GVSnapToPixelsKey</key>
			<false/>
			<key>HasCornerRadius</key>
			<false/>
			<key>HasShadow</key>
			<string>NO</string>
			<key>LineCapStyle</key>
			<integer>0</integer>
			<key>LineJoinStyle</key>
			<integer>0</integer>
			<key>RotationAngle</key>
			<real>0.0</real>
			<key>ShadowBlurRadius</key>
			<real>5</real>
			<key>ShadowOffset</key>
			<string>{-1, -1}</string>
			<key>StrokeAlignStyle</key>
			<integer>0</integer>
			<key>StrokeColor</key>
			<data>
			YnBsaXN0MDDUAQMGDwIEBxBZJGFyY2hpdmVyXxAPTlNLZXllZEFy
			Y2hpdmVyWCRvYmplY3RzoQVVJG51bGxUJHRvcNQICgwOCQsNCVFh
			Iz/wAAAAAAAAUW0QAFF2EAFRd1gkdmVyc2lvbhIAAYagCBEbLTY4
			PkNMTldZW11fYWoAAAAAAAABAQAAAAAAAAARAAAAAAAAAAAAAAAA
			AAAAbw==
			</data>
			<key>StrokeColorV6</key>
			<data>
			YnBsaXN0MDDUAQMGDwIEBxBZJGFyY2hpdmVyXxAPTlNLZXllZEFy
			Y2hpdmVyWCRvYmplY3RzoQVVJG51bGxUJHRvcNQICgwOCQsNCVFh
			Iz/wAAAAAAAAUW0QAFF2EAFRd1gkdmVyc2lvbhIAAYagCBEbLTY4
			PkNMTldZW11fYWoAAAAAAAABAQAAAAAAAAARAAAAAAAAAAAAAAAA
			AAAAbw==
			</data>
			<key>StrokeLineWidth</key>
			<string>0.00</string>
			<key>StrokeStyle</key>
			<integer>0</integer>
			<key>SubPixelAntiAlias</key>
			<false/>
			<key>SuperellipseCornerRadius</key>
			<false/>
		</dict>
	</array>
	<key>class</key>
	<string>GVShapeLayer</string>
	<key>compositingMode</key>
	<integer>0</integer>
	<key>layerName</key>
	<string>Shapes</string>
	<key>opacity</key>
	<real>1</real>
	<key>visible</key>
	<true/>
</dict>
</plist>)";

class ShapeLayerJourney : public Journey {
protected:
    static QColor magenta() { return QColor(255, 0, 255); }

    // The rectangle shows over the photo in the window: a magenta area of at least 100 × 60 points.
    bool showsRectangle(const QString &title, QString *why = nullptr) {
        const QRect shown = waitForSolidRect(title, magenta(), QSize(100, 60), 15000);
        if (shown.isEmpty() && why) *why = session().screenshot(QStringLiteral("no-rectangle"));
        return !shown.isEmpty();
    }

    static int shapeLayerCount(const OrviaFile &file) {
        int count = 0;
        for (const QString &layer : file.layers)
            count += layer.endsWith(QStringLiteral("(com.kestrelloom.orvia.shapelayer)"));
        return count;
    }

    // A photo saved as "square.orvia", closed, given a shape layer with the magenta rectangle by
    // another session and opened again; answers the file's path (empty on failure, with a failure).
    QString openDocumentWithShapeLayer() {
        const QString photo = writeCameraJpeg(QStringLiteral("square.jpg"), QSize(800, 600), 6);
        if (!launchWithPhoto(photo, 6, 4.0 / 3.0, 0.1)) {
            ADD_FAILURE() << "the photo did not show";
            return {};
        }
        const QString saved = session().filePath(QStringLiteral("square.orvia"));
        if (!saveAs(saved)) return {};
        session().display().requestClose(session().windowTitled(QStringLiteral("square")).id);
        if (!session().waitForNoWindow(QStringLiteral("square"))) {
            ADD_FAILURE() << "the saved document's window stayed open";
            return {};
        }
        const QString added =
            OrviaFile::addShapeLayer(saved, QStringLiteral("Shapes"), QByteArray(magentaRectangleLayer));
        if (!added.isEmpty()) {
            ADD_FAILURE() << added.toStdString();
            return {};
        }
        if (!openFromFileManager({saved}) ||
            session().waitForWindow(QStringLiteral("^square\\.orvia")).id == 0) {
            ADD_FAILURE() << "the document with a shape layer did not open";
            return {};
        }
        return saved;
    }
};

TEST_F(ShapeLayerJourney, AShapeLayerDrawsItsRectangleNewShapeLayerUndoesAndTheFileKeepsIt) {
    const QString saved = openDocumentWithShapeLayer();
    ASSERT_FALSE(saved.isEmpty());
    const QString title = QStringLiteral("^square\\.orvia");
    QString why;
    ASSERT_TRUE(showsRectangle(title, &why))
        << "the shape layer's rectangle does not show: " << why.toStdString();
    session().screenshot(QStringLiteral("opened-with-rectangle"));

    // Layer > New Shape Layer: a second shape layer, written by the next save.
    ASSERT_TRUE(runCommand(QStringLiteral("new shape layer"), QStringLiteral("bar-new-shape-layer")))
        << "the command bar did not run New Shape Layer: "
        << session().screenshot(QStringLiteral("no-new-layer")).toStdString();
    E2ESession::waitUntil([] { return false; }, 800);
    session().screenshot(QStringLiteral("new-shape-layer"));
    const QString withNew = session().filePath(QStringLiteral("square-new.orvia"));
    ASSERT_TRUE(saveAs(withNew));
    const OrviaFile second = OrviaFile::read(withNew);
    ASSERT_TRUE(second.isValid) << second.error.toStdString();
    EXPECT_EQ(shapeLayerCount(second), 2) << second.layers.join(", ").toStdString();
    EXPECT_TRUE(second.layers.join(QLatin1Char('\n')).contains(QStringLiteral("Shape Layer")))
        << second.layers.join(", ").toStdString();

    // Edit > Undo takes the new layer away; the rectangle stays.
    session().key(QStringLiteral("ctrl+z"));
    const QString undone = session().filePath(QStringLiteral("square-undone.orvia"));
    ASSERT_TRUE(saveAs(undone));
    const OrviaFile third = OrviaFile::read(undone);
    ASSERT_TRUE(third.isValid) << third.error.toStdString();
    EXPECT_EQ(shapeLayerCount(third), 1) << third.layers.join(", ").toStdString();
    EXPECT_TRUE(showsRectangle(QStringLiteral("^square-undone\\.orvia|^square"), &why)) << why.toStdString();
    // The shape layer's row keeps its rectangle.
    const QByteArray row = OrviaFile::layerData(undone, QStringLiteral("Shapes"));
    EXPECT_TRUE(row.contains("Rectangle")) << "the rewritten row lost its graphic";

    // Closed and opened again: the rectangle is drawn from the saved file.
    const X11Display::Window window = session().windowTitled(QStringLiteral("square"));
    session().display().requestClose(window.id);
    ASSERT_TRUE(session().waitForNoWindow(QStringLiteral("square")));
    ASSERT_TRUE(openFromFileManager({undone}));
    ASSERT_NE(session().waitForWindow(QStringLiteral("^square-undone\\.orvia")).id, 0u);
    EXPECT_TRUE(showsRectangle(QStringLiteral("^square-undone\\.orvia"), &why))
        << "the reopened file does not show the rectangle: " << why.toStdString();
    session().screenshot(QStringLiteral("reopened"));
    EXPECT_TRUE(session().isRunning());
}

} // namespace

TEST_F(ShapeLayerJourney, TheVectorAndOutlineViewsShowTheShapeLayerDrawnOnTheCanvas) {
    ASSERT_FALSE(openDocumentWithShapeLayer().isEmpty());
    const QString title = QStringLiteral("^square\\.orvia");
    QString why;
    ASSERT_TRUE(showsRectangle(title, &why)) << why.toStdString();
    session().screenshot(QStringLiteral("normal-view"));
    // View > Draw Shape Vectors: the rectangle is drawn as vectors on the canvas, still magenta (the
    // view shows the shape layers alone).
    ASSERT_TRUE(runCommand(QStringLiteral("draw shape vectors"), QStringLiteral("bar-vectors")));
    EXPECT_TRUE(showsRectangle(title, &why)) << "the vector view lost the rectangle: " << why.toStdString();
    session().screenshot(QStringLiteral("vector-view"));
    // The same View item again (now titled Draw Shape Outlines; the command bar lists it by the title
    // it had when the bar learnt the menus): only a black hairline is left of the rectangle.
    ASSERT_TRUE(runCommand(QStringLiteral("draw shape vectors"), QStringLiteral("bar-outlines")));
    EXPECT_TRUE(E2ESession::waitUntil(
        [&] {
            const X11Display::Window window = session().windowTitled(title);
            // The layers list's thumbnail stays magenta; the rectangle's inside (some 70 000 points) not.
            return e2e::countColor(session().grabScreen().copy(window.geometry), magenta(), 12) < 2000;
        },
        10000))
        << "the outline view still fills the rectangle: "
        << session().screenshot(QStringLiteral("outline-filled")).toStdString();
    session().screenshot(QStringLiteral("outline-view"));
    EXPECT_TRUE(session().isRunning());
}

// The arrow keys nudge the selected graphics of the shape layer: Shift+Right moves the rectangle by
// 10 canvas pixels each time; Edit > Undo takes one nudge back.
TEST_F(ShapeLayerJourney, ArrowKeysNudgeTheShapesAndUndoTakesANudgeBack) {
    ASSERT_FALSE(openDocumentWithShapeLayer().isEmpty());
    const QString title = QStringLiteral("^square\\.orvia");
    const QRect rectangle = waitForSolidRect(title, magenta(), QSize(100, 60), 15000);
    ASSERT_FALSE(rectangle.isEmpty()) << session().screenshot(QStringLiteral("no-rectangle")).toStdString();
    // A click of the move tool on the rectangle selects it (and its layer) and puts the keyboard on
    // the canvas; a click on the photo beside it would choose the photo's layer.
    session().click(rectangle.center());
    QString why;
    E2ESession::waitUntil([] { return false; }, 500);
    for (int i = 0; i < 3; ++i) {
        session().key(QStringLiteral("shift+Right"));
        E2ESession::waitUntil([] { return false; }, 300);
    }
    session().screenshot(QStringLiteral("nudged"));
    const QString nudged = session().filePath(QStringLiteral("square-nudged.orvia"));
    ASSERT_TRUE(saveAs(nudged));
    const QByteArray moved = OrviaFile::layerData(nudged, QStringLiteral("Shapes"));
    EXPECT_TRUE(moved.contains("{{230, 150}, {500, 300}}"))
        << "three Shift+Right nudges did not move the rectangle by 30: "
        << session().screenshot(QStringLiteral("not-nudged")).toStdString();

    session().key(QStringLiteral("ctrl+z"));
    E2ESession::waitUntil([] { return false; }, 500);
    const QString undone = session().filePath(QStringLiteral("square-nudge-undone.orvia"));
    ASSERT_TRUE(saveAs(undone));
    EXPECT_TRUE(OrviaFile::layerData(undone, QStringLiteral("Shapes")).contains("{{220, 150}, {500, 300}}"))
        << "undo did not take one nudge back";
    EXPECT_TRUE(showsRectangle(QStringLiteral("^square-nudge-undone\\.orvia|^square"), &why))
        << why.toStdString();
    session().screenshot(QStringLiteral("nudge-undone"));
    EXPECT_TRUE(session().isRunning());
}

namespace {

// The PDF's first page drawn by poppler at 72 dots per inch over transparency (a null image when poppler
// cannot read it).
QImage renderedFirstPage(const QByteArray &pdf) {
    std::unique_ptr<poppler::document> document(
        poppler::document::load_from_raw_data(pdf.constData(), int(pdf.size())));
    if (!document || document->pages() < 1) return {};
    std::unique_ptr<poppler::page> page(document->create_page(0));
    if (!page) return {};
    poppler::page_renderer renderer;
    renderer.set_paper_color(0x00000000);
    renderer.set_render_hint(poppler::page_renderer::antialiasing, true);
    const poppler::image drawn = renderer.render_page(page.get(), 72, 72);
    if (!drawn.is_valid() || drawn.format() != poppler::image::format_argb32) return {};
    return QImage(reinterpret_cast<const uchar *>(drawn.const_data()), drawn.width(), drawn.height(),
                  drawn.bytes_per_row(), QImage::Format_ARGB32_Premultiplied)
        .convertToFormat(QImage::Format_ARGB32);
}

// How many pixels of two images of one size differ by more than `tolerance` in a channel.
int differingPixels(const QImage &a, const QImage &b, int tolerance) {
    int count = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            if (std::abs(qAlpha(p) - qAlpha(q)) > tolerance ||
                (qAlpha(p) > 0 &&
                 (std::abs(qRed(p) - qRed(q)) > tolerance || std::abs(qGreen(p) - qGreen(q)) > tolerance ||
                  std::abs(qBlue(p) - qBlue(q)) > tolerance)))
                ++count;
        }
    return count;
}

} // namespace

// The clipboard with other programs: the selected rectangle copied with Ctrl+C is offered as PNG,
// TIFF and PDF; the PNG read with xclip holds the rectangle drawn (magenta inside, transparent round
// it) and poppler draws the PDF the same; a picture another program puts on the clipboard (xclip
// again) comes in with Ctrl+V and shows on the canvas.
TEST_F(ShapeLayerJourney, CopiedGraphicsReachOtherProgramsAndTheirPicturesPasteIn) {
    ASSERT_FALSE(openDocumentWithShapeLayer().isEmpty());
    const QString title = QStringLiteral("^square\\.orvia");
    const QRect rectangle = waitForSolidRect(title, magenta(), QSize(100, 60), 15000);
    ASSERT_FALSE(rectangle.isEmpty()) << session().screenshot(QStringLiteral("no-rectangle")).toStdString();
    session().click(rectangle.center());
    E2ESession::waitUntil([] { return false; }, 500);
    session().key(QStringLiteral("ctrl+c"));
    QStringList types;
    ASSERT_TRUE(E2ESession::waitUntil(
        [&] {
            types = session().clipboardTypes();
            return types.contains(QStringLiteral("image/png"));
        },
        8000))
        << "nothing copied: " << types.join(", ").toStdString() << " "
        << session().screenshot(QStringLiteral("not-copied")).toStdString();
    session().screenshot(QStringLiteral("copied"));
    EXPECT_TRUE(types.contains(QStringLiteral("image/tiff"))) << types.join(", ").toStdString();
    EXPECT_TRUE(types.contains(QStringLiteral("application/pdf"))) << types.join(", ").toStdString();

    // The PNG: the rectangle's drawing bounds (its 500 × 300 grown by a pixel each side), magenta inside.
    const QImage png = QImage::fromData(session().clipboardData(QStringLiteral("image/png")), "PNG")
                           .convertToFormat(QImage::Format_ARGB32);
    ASSERT_FALSE(png.isNull()) << "the clipboard's PNG does not decode";
    EXPECT_EQ(png.size(), QSize(502, 302));
    const QColor inside = png.pixelColor(png.width() / 2, png.height() / 2);
    EXPECT_TRUE(near(inside, magenta(), 3) && inside.alpha() == 255)
        << inside.name(QColor::HexArgb).toStdString();
    EXPECT_EQ(png.pixelColor(0, 0).alpha(), 0) << "the margin round the rectangle is transparent";
    png.save(session().filePath(QStringLiteral("clipboard.png")));

    // The PDF, drawn by poppler, shows the same picture.
    const QByteArray pdf = session().clipboardData(QStringLiteral("application/pdf"));
    ASSERT_TRUE(pdf.startsWith("%PDF-")) << pdf.left(16).toStdString();
    const QImage page = renderedFirstPage(pdf);
    ASSERT_FALSE(page.isNull()) << "poppler cannot read the clipboard's PDF";
    page.save(session().filePath(QStringLiteral("clipboard-pdf.png")));
    ASSERT_EQ(page.size(), png.size());
    // Only the anti-aliased edge (one ring of some 1 600 pixels) may differ.
    EXPECT_LT(differingPixels(page, png, 8), 1700);

    // Another program's picture: a green 160 × 120 PNG offered by xclip, pasted with Ctrl+V.
    QImage green(160, 120, QImage::Format_ARGB32);
    green.fill(QColor(0, 200, 0));
    const QString greenFile = session().filePath(QStringLiteral("green.png"));
    ASSERT_TRUE(green.save(greenFile));
    ASSERT_TRUE(session().offerClipboardFile(greenFile, QStringLiteral("image/png")))
        << "xclip does not offer the picture";
    session().activate(session().windowTitled(title));
    session().key(QStringLiteral("ctrl+v"));
    const QRect pasted = waitForSolidRect(title, QColor(0, 200, 0), QSize(60, 45), 15000);
    EXPECT_FALSE(pasted.isEmpty()) << "the pasted picture does not show: "
                                   << session().screenshot(QStringLiteral("not-pasted")).toStdString();
    session().screenshot(QStringLiteral("pasted"));
    EXPECT_TRUE(session().isRunning());
}

// Layer > Merge Down of a bitmap layer onto the shape layer below it: the shape layer becomes a
// bitmap layer of its picture that takes the upper layer's pixels (one layer less, none of them a
// shape layer), and Edit > Undo gives both layers back, the shape layer with its rectangle.
TEST_F(ShapeLayerJourney, MergingABitmapLayerDownOntoTheShapeLayerRasterizesItAndUndoBringsItBack) {
    ASSERT_FALSE(openDocumentWithShapeLayer().isEmpty());
    const QString title = QStringLiteral("^square\\.orvia");
    const QRect rectangle = waitForSolidRect(title, magenta(), QSize(100, 60), 15000);
    ASSERT_FALSE(rectangle.isEmpty()) << session().screenshot(QStringLiteral("no-rectangle")).toStdString();
    // The rectangle's layer becomes the current one; a new layer above it gets Edit > Fill… (50% grey).
    session().click(rectangle.center());
    E2ESession::waitUntil([] { return false; }, 500);
    session().key(QStringLiteral("ctrl+alt+n"));
    const X11Display::Window fill = openFillWindow();
    ASSERT_NE(fill.id, 0u) << "Edit > Fill… showed no Fill window";
    ASSERT_TRUE(pressReturnIn(fill));
    E2ESession::waitUntil([] { return false; }, 800);
    session().screenshot(QStringLiteral("filled-above-the-shapes"));
    const QString filled = session().filePath(QStringLiteral("square-filled.orvia"));
    ASSERT_TRUE(saveAs(filled));
    const OrviaFile before = OrviaFile::read(filled);
    ASSERT_TRUE(before.isValid) << before.error.toStdString();
    ASSERT_EQ(shapeLayerCount(before), 1) << before.layers.join(", ").toStdString();

    ASSERT_TRUE(runCommand(QStringLiteral("merge down"), QStringLiteral("bar-merge-down")));
    E2ESession::waitUntil([] { return false; }, 800);
    session().screenshot(QStringLiteral("merged"));
    const QString merged = session().filePath(QStringLiteral("square-merged.orvia"));
    ASSERT_TRUE(saveAs(merged));
    const OrviaFile after = OrviaFile::read(merged);
    ASSERT_TRUE(after.isValid) << after.error.toStdString();
    EXPECT_EQ(after.layers.size(), before.layers.size() - 1) << after.layers.join(", ").toStdString();
    EXPECT_EQ(shapeLayerCount(after), 0)
        << "the shape layer was not rasterized: " << after.layers.join(", ").toStdString();

    session().key(QStringLiteral("ctrl+z"));
    E2ESession::waitUntil([] { return false; }, 800);
    const QString undone = session().filePath(QStringLiteral("square-merge-undone.orvia"));
    ASSERT_TRUE(saveAs(undone));
    const OrviaFile back = OrviaFile::read(undone);
    ASSERT_TRUE(back.isValid) << back.error.toStdString();
    EXPECT_EQ(back.layers.size(), before.layers.size()) << back.layers.join(", ").toStdString();
    EXPECT_EQ(shapeLayerCount(back), 1);
    EXPECT_TRUE(OrviaFile::layerData(undone, QStringLiteral("Shapes")).contains("Rectangle"));
    session().screenshot(QStringLiteral("merge-undone"));
    EXPECT_TRUE(session().isRunning());
}
