// Data merge of 100 cards: a 1200 × 800 document with two text boxes ("Name", "Title") and one picture
// layer ("@photo") merged with a 100-row CSV file and exported as PNG, one file per row, against
// ImageMagick rendering the same 100 cards from the same CSV (a shell loop of `convert` with -annotate
// and -composite, one process per card), in the same run:
//   BM_DataMergeExport100Cards  — the merge controller's export, until the last file is written;
//   BM_ImageMagickConvert100Cards — the peer.
#include "BenchMain.h"
#include "GVStartup.h"
#include "dialogs/GVDataMergeController.h"
#include "dialogs/GVDialogs.h"
#include "document/GVDocument.h"
#include "encoder/KLImageEncoder.h"
#include "graphics/GVShapeLayer.h"
#include "layers/GVBitmapLayer.h"
#include "layers/GVGroupLayer.h"
#include "ns/Font.h"
#include "ns/UserDefaults.h"
#include "text/GVTextArea.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <benchmark/benchmark.h>

namespace {

constexpr int Width = 1200, Height = 800, Rows = 100;

// One directory for the whole process, created on first use and removed with its contents when the
// static object is destroyed at exit. Inputs and the output of both benchmarks live in it.
QTemporaryDir &folder() {
    static QTemporaryDir dir;
    return dir;
}

// The CSV file lies beside the faces folder because its rows name the pictures by relative paths.
QString csvPath() {
    return folder().filePath(QStringLiteral("cards/cards.csv"));
}

// The CSV file, the card's background and ten pictures the rows name in turn.
void writeInputs() {
    // Creates cards and faces in one go. It has to come first, since saving an image does not
    // create missing folders.
    QDir().mkpath(folder().filePath(QStringLiteral("cards/faces")));
    QImage card(Width, Height, QImage::Format_RGB32);
    card.fill(QColor(245, 242, 230));
    card.save(folder().filePath(QStringLiteral("cards/card.png")));
    for (int i = 0; i < 10; ++i) {
        QImage face(300, 300, QImage::Format_RGB32);
        // Steps of 36 give the hues 0 to 324, so the ten pictures all differ.
        face.fill(QColor::fromHsv(i * 36, 180, 200));
        face.save(folder().filePath(QStringLiteral("cards/faces/%1.png").arg(i)));
    }
    QFile csv(csvPath());
    csv.open(QIODevice::WriteOnly);
    // The column names are a contract with makeCard: Name and Title match the text boxes'
    // identifiers and @photo the picture layer's name. The shell script reads the columns by
    // position, so their order matters too.
    csv.write("Name,Title,@photo,#Filename\n");
    for (int row = 0; row < Rows; ++row)
        csv.write(
            QStringLiteral("Person %1,Engineer %1,faces/%2.png,card-%1\n").arg(row).arg(row % 10).toUtf8());
}

// Builds the template card in the order background, picture, text. The background has the colour
// of card.png, so both benchmarks start from the same plain card.
std::shared_ptr<GVDocument> makeCard() {
    auto document = GVDocument::create();
    document->setCanvasSize(QSizeF(Width, Height));
    QImage background(Width, Height, QImage::Format_RGBA8888_Premultiplied);
    background.fill(QColor(245, 242, 230));
    document->baseGroup()->addLayer(
        GVBitmapLayer::layerWithImage(cg::Image::createFromQImage(background), QPointF(), document));
    // The placeholder has the size of the faces. At y = 250 a picture 300 high is centred in the
    // 800 of the card, so its place is the same counted from the top or from the bottom, and it
    // agrees with the +820+250 of the peer.
    QImage grey(300, 300, QImage::Format_RGBA8888_Premultiplied);
    grey.fill(Qt::gray);
    auto photo =
        GVBitmapLayer::layerWithImage(cg::Image::createFromQImage(grey), QPointF(820, 250), document);
    photo->setLayerName(QStringLiteral("@photo"));
    document->baseGroup()->addLayer(photo);
    auto shapes = GVShapeLayer::layerWithSize(QSizeF(Width, Height), document);
    document->baseGroup()->addLayer(shapes);
    const std::pair<const char *, QRectF> boxes[] = {{"Name", QRectF(80, 480, 700, 120)},
                                                     {"Title", QRectF(80, 360, 700, 90)}};
    for (const auto &[identifier, frame] : boxes) {
        auto box = std::make_shared<GVTextArea>();
        box->setDocument(document);
        box->setBounds(frame);
        ns::AttributeDictionary a{{ns::FontAttributeName, QVariant::fromValue(ns::Font::fontWithName(
                                                              QStringLiteral("DejaVu Sans"), 64))},
                                  {ns::ForegroundColorAttributeName, QColor(20, 20, 20)}};
        box->setContents(ns::AttributedString(QStringLiteral("Placeholder"), a));
        // The link to the data: this identifier equals a column name in the CSV header, while the
        // placeholder text plays no part in the match.
        box->setMetadataIdentifier(QString::fromLatin1(identifier));
        shapes->addInGraphics(box);
    }
    return document;
}

// The document and its merge controller are made once, outside the loop; an iteration covers the
// export of all 100 rows and the count of the files.
void BM_DataMergeExport100Cards(benchmark::State &state) {
    auto document = makeCard();
    document->makeMergeControllerWithURLData(
        GVDataMergeController::bookmarkDataForURL(QUrl::fromLocalFile(csvPath()), {}));
    auto controller = std::dynamic_pointer_cast<GVDataMergeController>(document->dataMergeController());
    int run = 0;
    for (auto _ : state) {
        // Every iteration writes to a folder of its own. In a shared one, files left by an earlier
        // iteration could make the count below come out right after an incomplete export.
        const QString out = folder().filePath(QStringLiteral("orvia-%1").arg(run++));
        QDir().mkpath(out);
        bool done = false;
        controller->batchExport(QUrl::fromLocalFile(out), {{KLImageEncodeUTI, QStringLiteral("public.png")}},
                                [&](const GVDataMergeController::ExportSummary &) { done = true; });
        // The export reports its end through the callback, so events are processed here until done
        // is set. The callback holds done by reference, which is why the loop must not be left
        // earlier.
        while (!done)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
        if (QDir(out).entryList({QStringLiteral("*.png")}, QDir::Files).size() != Rows)
            state.SkipWithError("the export did not write every card");
    }
    document->close();
}
BENCHMARK(BM_DataMergeExport100Cards)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_ImageMagickConvert100Cards(benchmark::State &state) {
    const QString convert = QStandardPaths::findExecutable(QStringLiteral("convert"));
    if (convert.isEmpty()) {
        state.SkipWithError("ImageMagick's convert is not installed");
        return;
    }
    // One `convert` per row, as a shell loop over the CSV file would run it.
    const QString script = QStringLiteral(
        "cd '%1' && tail -n +2 cards.csv | while IFS=, read name title photo file; do "
        "convert card.png -font DejaVu-Sans -pointsize 64 -fill '#141414' "
        "-annotate +80+300 \"$name\" -annotate +80+420 \"$title\" \"$photo\" -geometry +820+250 -composite "
        "\"$2/$file.png\"; done");
    int run = 0;
    for (auto _ : state) {
        const QString out = folder().filePath(QStringLiteral("magick-%1").arg(run++));
        QDir().mkpath(out);
        // The arguments after the script become $0 = sh, $1 = unused and $2 = the output folder,
        // and the script writes to "$2/$file.png". The %1 in it is replaced by the cards folder,
        // from which the relative picture paths resolve. The tail command skips the CSV header.
        QProcess::execute(QStringLiteral("/bin/sh"),
                          {QStringLiteral("-c"), script.arg(folder().filePath(QStringLiteral("cards"))),
                           QStringLiteral("sh"), QStringLiteral("unused"), out});
        if (QDir(out).entryList({QStringLiteral("*.png")}, QDir::Files).size() != Rows)
            state.SkipWithError("convert did not write every card");
    }
}
// Wall-clock time is essential here: the work is done in child processes, whose CPU time does not
// show up in this process's own.
BENCHMARK(BM_ImageMagickConvert100Cards)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

int main(int argc, char **argv) {
    // The inputs are written during set-up because both benchmarks read the cards folder and
    // neither creates it.
    return benchRunWithPrivateHome<QApplication>(argc, argv, [] {
        GVRegisterAtStartup();
        GVRegisterShapeLayer();
        GVTextRegister();
        GVInstallDialogs();
        writeInputs();
    });
}
