// A PSD with a text layer opens with the text as text: the text layer comes in as a shape layer whose
// text area holds the words (drawn in dark glyphs), and Save As keeps it as a shape layer; Shape >
// Convert to Circle Text then lays the words round a circle.
#include "Journey.h"
#include "OrviaFile.h"
#include "TestFonts.h"

#include <QFile>
#include <algorithm>

namespace {

QByteArray u16(quint16 v) {
    return QByteArray(1, char(v >> 8)) + QByteArray(1, char(v & 0xff));
}
QByteArray u32(quint32 v) {
    return u16(quint16(v >> 16)) + u16(quint16(v & 0xffff));
}
QByteArray block(const QByteArray &bytes) {
    return u32(quint32(bytes.size())) + bytes;
}
QByteArray utf16(const QString &text) {
    QByteArray bytes("\xFE\xFF", 2);
    for (QChar c : text)
        bytes += u16(c.unicode());
    return bytes;
}

// A 600 × 300 PSD, light grey, with one text layer "Greeting" over (60, 100) … (540, 200) whose engine
// data holds "Hello" in DejaVu Sans at 72 points (the pixels the file keeps for it are transparent).
QByteArray psdWithTextLayer() {
    QByteArray engine("\n\n<<\n\t/EngineDict\n\t<<\n\t\t/Editor\n\t\t<<\n\t\t\t/Text (");
    engine += utf16(QStringLiteral("Hello\r")) + ")\n\t\t>>\n";
    engine +=
        "\t\t/StyleRun\n\t\t<<\n\t\t\t/RunArray\n\t\t\t[\n\t\t\t<<\n\t\t\t\t/StyleSheet\n\t\t\t\t<<\n"
        "\t\t\t\t\t/StyleSheetData\n\t\t\t\t\t<<\n\t\t\t\t\t\t/FontSize 72.0\n\t\t\t\t\t>>\n\t\t\t\t>>\n"
        "\t\t\t>>\n\t\t\t]\n\t\t>>\n\t>>\n";
    engine += "\t/ResourceDict\n\t<<\n\t\t/FontSet\n\t\t[\n\t\t\t<<\n\t\t\t\t/Name (" +
              utf16(QStringLiteral("DejaVuSans")) + ")\n\t\t\t>>\n\t\t]\n\t>>\n>>\n";
    QByteArray text = u16(1) + QByteArray(48, '\0') + u16(50) + u32(16) + u32(0) + u32(0) + "TxLr" + u32(1) +
                      u32(10) + "EngineData" + "tdta" + block(engine);
    if (text.size() % 2) text += '\0';
    const QByteArray tysh = QByteArray("8BIMTySh") + block(text);

    const quint32 width = 600, height = 300, top = 100, left = 60, bottom = 200, right = 540;
    const quint32 pixels = (right - left) * (bottom - top);
    QByteArray record = u32(top) + u32(left) + u32(bottom) + u32(right) + u16(4);
    for (quint16 channel : {quint16(0xFFFF), quint16(0), quint16(1), quint16(2)})
        record += u16(channel) + u32(pixels + 2);
    record += QByteArray("8BIMnorm") + QByteArray("\xFF\x00\x08\x00", 4);
    const QByteArray name("Greeting");
    QByteArray pascal = QByteArray(1, char(name.size())) + name;
    while (pascal.size() % 4)
        pascal += '\0';
    record += block(u32(0) + u32(0) + pascal + tysh);
    QByteArray info = u16(1) + record;
    for (int channel = 0; channel < 4; ++channel)
        info += u16(0) + QByteArray(qsizetype(pixels), '\0');
    if (info.size() % 2) info += '\0';

    QByteArray file = QByteArray("8BPS") + u16(1) + QByteArray(6, '\0') + u16(3) + u32(height) + u32(width) +
                      u16(8) + u16(3);
    file += u32(0) + u32(0) + block(block(info) + u32(0)) + u16(0);
    for (int channel = 0; channel < 3; ++channel)
        file += QByteArray(qsizetype(width) * height, char(230));
    return file;
}

// The bounds of the dark points of an image (empty without any).
QRect darkBounds(const QImage &image) {
    QRect bounds;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 60) bounds |= QRect(x, y, 1, 1);
    return bounds;
}

class PSDTextJourney : public Journey {};

TEST_F(PSDTextJourney, APSDTextLayerOpensAsTextOnAShapeLayerThatSaveAsKeeps) {
    const QString psd = session().filePath(QStringLiteral("greeting.psd"));
    {
        QFile file(psd);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(psdWithTextLayer());
    }
    // The font the text names, among the fonts of the program's home (fontconfig's user folder), so that
    // it draws in the committed face whatever fonts the machine has.
    const QString fonts = session().homeDir() + QStringLiteral("/.local/share/fonts");
    ASSERT_TRUE(QDir().mkpath(fonts));
    ASSERT_TRUE(QFile::copy(orviaTestFontFile(QStringLiteral("DejaVuSans.ttf")), fonts + "/DejaVuSans.ttf"));
    const QString title = QStringLiteral("^greeting\\.psd");
    ASSERT_NE(launchAndWaitForWindow({psd}, title).id, 0u);
    // The words show in dark glyphs over the transparent canvas (a window not drawn yet is black all
    // over, far more than the glyphs' few thousand points).
    int glyphs = 0;
    EXPECT_TRUE(E2ESession::waitUntil(
        [&] {
            const X11Display::Window window = session().windowTitled(title);
            glyphs = e2e::countColor(session().grabScreen().copy(window.geometry), QColor(0, 0, 0), 60);
            return glyphs > 1000 && glyphs < 40000;
        },
        15000))
        << "the text does not show (" << glyphs
        << " dark points): " << session().screenshot(QStringLiteral("no-text")).toStdString();
    session().screenshot(QStringLiteral("opened-with-text"));

    const QString saved = session().filePath(QStringLiteral("greeting.orvia"));
    ASSERT_TRUE(saveAs(saved));
    const OrviaFile file = OrviaFile::read(saved);
    ASSERT_TRUE(file.isValid) << file.error.toStdString();
    const bool shapeLayer = std::any_of(file.layers.begin(), file.layers.end(), [](const QString &layer) {
        return layer.startsWith(QStringLiteral("Greeting")) &&
               layer.endsWith(QStringLiteral("(com.kestrelloom.orvia.shapelayer)"));
    });
    EXPECT_TRUE(shapeLayer) << file.layers.join(", ").toStdString();
    const QByteArray row = OrviaFile::layerData(saved, QStringLiteral("Greeting"));
    EXPECT_TRUE(row.contains("TextArea")) << "the shape layer holds no text area";
    EXPECT_TRUE(row.contains("Hello")) << "the text area lost its words";

    // Shape > Convert to Circle Text with the text selected (a click on its words): the words run
    // round a circle now, and the saved row holds a circle text.
    const X11Display::Window window = session().windowTitled(QStringLiteral("^greeting"));
    // The canvas's part of the window: right of the tools, left of the palettes, below the bars.
    const QRect view(110, 90, window.geometry.width() - 110 - 340, window.geometry.height() - 90 - 80);
    const QRect words = darkBounds(session().grabScreen().copy(window.geometry).copy(view));
    ASSERT_FALSE(words.isEmpty()) << session().screenshot(QStringLiteral("no-words")).toStdString();
    session().click(window.geometry.topLeft() + view.topLeft() + words.center());
    E2ESession::waitUntil([] { return false; }, 500);
    ASSERT_TRUE(runCommand(QStringLiteral("convert to circle text")))
        << session().screenshot(QStringLiteral("no-command-bar")).toStdString();
    E2ESession::waitUntil([] { return false; }, 800);
    session().screenshot(QStringLiteral("circle-text"));
    const QString circled = session().filePath(QStringLiteral("greeting-circle.orvia"));
    ASSERT_TRUE(saveAs(circled));
    const QByteArray circle = OrviaFile::layerData(circled, QStringLiteral("Greeting"));
    EXPECT_TRUE(circle.contains("CircleText")) << "the text did not become a circle text";
    EXPECT_TRUE(circle.contains("Hello"));
    EXPECT_TRUE(session().isRunning());
}

} // namespace
