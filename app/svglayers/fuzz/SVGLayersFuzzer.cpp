// libFuzzer target for the SVG import and the SVG writer: the input is SVG data; what the reader takes
// is converted into the shape layer of a new document (makeLayersForDocument), and the document with
// that layer is written as SVG again. Built by `make fuzz` as fuzz_svg_layers and run by
// `make fuzz-run`, seeded with the documents of app/svg/tests/data and app/svglayers/tests/data.
#include "document/GVDocument.h"
#include "graphics/GVGraphic.h"
#include "graphics/GVShapeLayer.h"
#include "layers/GVGroupLayer.h"
#include "svg/GVSVGParser.h"
#include "svglayers/GVSVGLayerConversion.h"
#include "svglayers/GVSVGWriter.h"
#include "text/GVTextArea.h"

#include <QApplication>
#include <QByteArray>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(*argc, *argv);
    GVRegisterGraphicClasses();
    GVRegisterShapeLayer();
    GVTextRegister();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    const auto tree = GVSVGParser::parseData(input);
    if (!tree) return 0;
    auto document = GVDocument::create();
    document->setCanvasSize(QSizeF(64, 48));
    for (const auto &layer : GVSVGLayerConversion(tree).makeLayersForDocument(*document))
        document->baseGroup()->addLayer(layer);
    (void)GVSVGWriter(document).SVGString();
    document->close();
    return 0;
}
