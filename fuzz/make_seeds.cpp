// Writes the seed corpus of every fuzz target, made by the project's own writers: a native file
// saved by the application, images encoded by every codec that encodes, property lists in both
// forms and a legacy document. Usage: orvia_fuzz_seeds <corpus folder>.

#include "FuzzSupport.h"
#include "bezier/KLBezierPath.h"
#include "graphics/GVBoxedShape.h"
#include "graphics/GVShapeImage.h"
#include "io/ImageDestination.h"
#include "io/ImageTypes.h"
#include "layers/GVBitmapLayer.h"
#include "ns/Font.h"
#include "ns/ParagraphStyle.h"
#include "ns/PropertyList.h"
#include "ns/RTF.h"
#include "psd/KLPSD.h"
#include "psd/KLPSDLayer.h"
#include "psd/KLPSDUtils.h"

#include <QDir>
#include <QFile>
#include <cstdio>

namespace {

// The emptiness test runs before open, so a writer that gave no bytes leaves no empty seed behind;
// a short write counts as a failure too. Callers add the negated result to failures.
bool write(const QString &folder, const QString &name, const QByteArray &bytes) {
    QDir().mkpath(folder);
    QFile file(QDir(folder).filePath(name));
    return !bytes.isEmpty() && file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Premultiplied RGBA pixels, 4 bytes each. Colours are scaled by the alpha a so that none exceeds
// it, as the format requires. With alpha and width 12, column 6 has a = 255 - 1530 / 12 = 255 -
// 127 = 128 and red 6 * 128 / 12 = 64.
cg::ImageRef gradient(size_t width, size_t height, bool alpha) {
    const cg::BitmapFormat format = cg::BitmapFormat::make(
        width, height, 8, cg::AlphaInfo::PremultipliedLast | cg::kBitmapByteOrderDefault,
        cg::ColorSpace::sRGB(), width * 4);
    std::vector<uint8_t> pixels(format.byteCount());
    for (size_t y = 0; y < height; ++y)
        for (size_t x = 0; x < width; ++x) {
            uint8_t *p = pixels.data() + y * format.bytesPerRow + x * 4;
            const uint8_t a = alpha ? uint8_t(255 - x * 255 / width) : 255;
            p[0] = uint8_t(x * a / width), p[1] = uint8_t(y * a / height), p[2] = uint8_t(a / 2), p[3] = a;
        }
    return cg::Image::create(format, pixels.data());
}

// A layered PSD file of our writer: a bottom layer and a group holding a translucent, masked layer in
// multiply mode; raw or compressed channels.
QByteArray layeredPSD(bool compress) {
    auto psd = KLPSD::create();
    psd->setWidth(16);
    psd->setHeight(12);
    psd->setColorSpace(cg::ColorSpace::sRGB());
    psd->setCompressLayerData(compress);
    auto bottom = KLPSDLayer::layerWithSize(QSizeF(16, 12), psd);
    bottom->setLayerName(QStringLiteral("bottom"));
    bottom->setImage(gradient(16, 12, false));
    auto group = KLPSDLayer::layerWithSize(QSizeF(), psd);
    group->setIsGroup(true);
    group->setLayerName(QStringLiteral("group"));
    auto masked = KLPSDLayer::layerWithSize(QSizeF(7, 5), psd);
    masked->setLayerName(QStringLiteral("masked"));
    // The frame covers x 3 to 10 and y 4 to 9 of the 16 by 12 canvas; the mask frame below, x 4 to
    // 8 and y 5 to 8, is smaller, so layer and mask differ in both origin and size.
    masked->setFrame(QRectF(3, 4, 7, 5));
    masked->setImage(gradient(7, 5, true));
    masked->setOpacity(153);
    masked->setBlendMode(KLPSDFourCC("mul "));
    // Twelve values from 0 to 11 * 20 = 220, within a byte; a larger mask would wrap after the
    // thirteenth value.
    std::vector<uint8_t> maskPixels(4 * 3);
    for (size_t i = 0; i < maskPixels.size(); ++i)
        maskPixels[i] = uint8_t(i * 20);
    masked->setMask(cg::Image::create(
        cg::BitmapFormat::make(4, 3, 8, cg::AlphaInfo::None | 0, cg::ColorSpace::deviceGray(), 4),
        maskPixels.data()));
    masked->setMaskFrame(QRectF(4, 5, 4, 3));
    group->addLayerToGroup(masked);
    psd->baseLayerGroup()->addLayer(group);
    psd->baseLayerGroup()->addLayer(bottom);
    return psd->PSDData();
}

} // namespace

// A seed that fails is counted and the rest are still made. The exit code is 0 for a full set, 1
// for failures and 2 when no folder was given.
int main(int argc, char **argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }
    orviafuzz::initialize(&argc, &argv);
    const QString root = QFile::decodeName(argv[1]);
    int failures = 0;

    const QByteArray native =
        orviafuzz::makeNativeFile(orviafuzz::temporaryPath(QStringLiteral("seed.orvia")));
    failures += !write(root + "/native_file", QStringLiteral("layered.orvia"), native);

    // Images: the first byte selects the type hint of the image-source target.
    const QString types[] = {io::kTypePNG,     io::kTypeJPEG,     io::kTypeTIFF, io::kTypeGIF,
                             io::kTypeWebP,    io::kTypeHEIC,     io::kTypeAVIF, io::kTypeJPEGXL,
                             io::kTypeOpenEXR, io::kTypeJPEG2000, io::kTypeBMP,  io::kTypeTGA};
    int images = 0;
    // The index i is written as the first byte, and fuzz_image_source.cpp takes that byte modulo
    // 12 as an index into its own table, so both tables must keep the same order. The seed image-7
    // starts with byte 7 and gets kTypeJPEGXL.
    for (size_t i = 0; i < sizeof types / sizeof types[0]; ++i) {
        // Two frames where the format holds several, else one.
        QByteArray data;
        bool made = false;
        for (size_t frames : {2, 1}) {
            // Drops what a failed two-frame attempt may have written before the one-frame attempt
            // starts.
            data.clear();
            auto destination = io::ImageDestination::createWithData(&data, types[i], frames);
            // This continue goes on to the single frame, not to the next type.
            if (!destination) continue;
            destination->addImage(gradient(12, 9, true));
            if (frames == 2) destination->addImage(gradient(7, 5, false));
            if ((made = destination->finalize())) break;
        }
        // A type that cannot be encoded here is passed over without counting as a failure; the
        // test after the loop sets the lower limit.
        if (!made) continue;
        images += write(root + "/image_source", QStringLiteral("image-%1").arg(i), char(i) + data);
    }
    // Adds one failure, however many are lacking, when fewer than 6 of the 12 types gave a seed.
    failures += images < 6;

    const QVariantMap list{{QStringLiteral("name"), QStringLiteral("layer")},
                           {QStringLiteral("size"), QStringLiteral("{24, 16}")},
                           {QStringLiteral("values"), QVariantList{1, 2.5, true, QByteArray("data")}},
                           {QStringLiteral("nested"), QVariantMap{{QStringLiteral("deep"), QVariantList{}}}}};
    failures += !write(root + "/property_list", QStringLiteral("list.xml"),
                       ns::PropertyList::dataWithPropertyList(list, ns::PropertyList::Format::XML));
    failures += !write(root + "/property_list", QStringLiteral("list.bplist"),
                       ns::PropertyList::dataWithPropertyList(list, ns::PropertyList::Format::Binary));

    // Rich text as the text areas store it: styled runs written by our RTF writer, bare and in the
    // flat RTFD container.
    {
        ns::ParagraphStyle centred;
        centred.alignment = ns::TextAlignment::Center;
        centred.minimumLineHeight = 30;
        centred.paragraphSpacing = 4;
        ns::MutableAttributedString text;
        text.appendAttributedString(ns::AttributedString(
            QStringLiteral("Bold red "),
            {{ns::FontAttributeName, QVariant::fromValue(ns::Font::boldSystemFontOfSize(24))},
             {ns::ForegroundColorAttributeName, QColor(200, 20, 20)},
             {ns::KernAttributeName, 1.5}}));
        // Braces are RTF syntax and must be escaped, the accented letter and the Chinese character
        // lie outside ASCII, and the line feeds become paragraph marks: cases where writing and
        // reading back can differ.
        text.appendAttributedString(ns::AttributedString(
            QStringLiteral("under\n{braces} \u00e9\u4f60\n"),
            {{ns::FontAttributeName, QVariant::fromValue(ns::Font::systemFontOfSize(12))},
             {ns::UnderlineStyleAttributeName, 1},
             {ns::BaselineOffsetAttributeName, 3.0},
             {ns::StrokeWidthAttributeName, -3.0},
             {ns::StrokeColorAttributeName, QColor(0, 0, 255, 128)},
             {ns::ParagraphStyleAttributeName, QVariant::fromValue(centred)}}));
        const QByteArray rtf = ns::RTF::write(text);
        failures += !write(root + "/rtf", QStringLiteral("styled.rtf"), rtf);
        failures += !write(root + "/rtf", QStringLiteral("styled.rtfd"),
                           ns::RTF::flatContainer({{QByteArray("TXT.rtf"), rtf}}));
        failures += !write(root + "/rtf", QStringLiteral("plain.rtf"),
                           ns::RTF::write(ns::AttributedString(QStringLiteral("Text"))));
    }

    // Graphic dictionaries as the graphics write them: a styled rectangle, an oval and an image.
    GVRegisterGraphicClasses();
    {
        auto rectangle = std::make_shared<GVRectangle>();
        rectangle->setBounds(QRectF(2, 3, 40, 30));
        rectangle->setCornerRadius(6);
        rectangle->setStrokeWidth(2);
        rectangle->setDrawsStroke(true);
        rectangle->setHasShadow(true);
        rectangle->setMetadataValue(QStringLiteral("v"), QStringLiteral("k"));
        auto oval = std::make_shared<GVCircle>();
        oval->setAngle(30);
        auto image = std::make_shared<GVShapeImage>();
        image->setImage(gradient(6, 4, true));
        const GVGraphicPtr graphics[] = {rectangle, oval, image};
        for (size_t i = 0; i < std::size(graphics); ++i)
            failures +=
                !write(root + "/graphic_archive", QStringLiteral("graphic-%1.bplist").arg(i),
                       ns::PropertyList::dataWithPropertyList(graphics[i]->propertyListRepresentation(),
                                                              ns::PropertyList::Format::Binary));
    }

    // A legacy document: raw pixels of one bitmap layer, rows of (4 × width + 15) / 16 × 16 bytes.
    const int width = 6, height = 4, rowBytes = (4 * width + 15) / 16 * 16;
    // For width 6 the row is (24 + 15) / 16 * 16 = 32 bytes: 24 of pixels and 8 of padding, so 128
    // bytes for the 4 rows.
    QByteArray pixels(rowBytes * height, '\0');
    // Steps over the padding as well as the pixels. The first byte of a pixel is 255 and the
    // second its offset, 4 for the second pixel; i stops at 124, so the modulo changes nothing at
    // this size. The other two bytes stay 0.
    for (int i = 0; i < pixels.size(); i += 4)
        pixels[i] = char(255), pixels[i + 1] = char(i % 251);
    // The size text must agree with width and height above, from which the pixel bytes were made;
    // it is written out separately and does not follow them.
    const QVariantMap layer{{QStringLiteral("class"), QStringLiteral("GVBitmapLayer")},
                            {QStringLiteral("visible"), true},
                            {QStringLiteral("opacity"), 0.5},
                            {QStringLiteral("compositingMode"), 1},
                            {QStringLiteral("layerName"), QStringLiteral("Legacy")},
                            {GVBitmapLayerImageDataKey, pixels},
                            {GVBitmapLayerSizeKey, QStringLiteral("{6, 4}")},
                            {GVBitmapLayerDrawDeltaKey, QStringLiteral("{2, 1}")}};
    const QVariantMap legacy{{QStringLiteral("canvasSize"), QStringLiteral("{16, 12}")},
                             {QStringLiteral("LayersList"), QVariantList{layer}},
                             {QStringLiteral("showsGrid"), 1},
                             {QStringLiteral("gridSpacing"), 8},
                             {QStringLiteral("dpi"), QStringLiteral("{144, 144}")}};
    const QByteArray legacyData =
        ns::PropertyList::dataWithPropertyList(legacy, ns::PropertyList::Format::Binary);
    failures += !write(root + "/legacy", QStringLiteral("legacy.bplist"), legacyData);
    failures += !write(root + "/legacy", QStringLiteral("legacy.xml"),
                       ns::PropertyList::dataWithPropertyList(legacy, ns::PropertyList::Format::XML));
    // These bytes are read by two routes: the legacy target hands them directly to readFromData,
    // while here they go through a file opened by its path.
    failures += !write(root + "/native_file", QStringLiteral("legacy.orvia"), legacyData);

    // Row edits: the structure-aware target reads these bytes as a list of changes.
    for (int i = 0; i < 4; ++i) {
        QByteArray edits;
        // Bytes are 37 apart between seeds and 11 apart within one. FuzzedDataProvider takes
        // integers from the end: edits-0 ends in 506 & 255 = 250 and 517 & 255 = 5, so its first
        // step is case 5, a delete, of rowid 1 + 250 % 8 = 3.
        for (int j = 0; j < 48; ++j)
            edits.append(char((i * 37 + j * 11) & 0xff));
        failures += !write(root + "/native_rows", QStringLiteral("edits-%1").arg(i), edits);
    }
    failures += !write(root + "/psd", QStringLiteral("layered-raw.psd"), layeredPSD(false));
    failures += !write(root + "/psd", QStringLiteral("layered-rle.psd"), layeredPSD(true));

    // Path data: the first byte picks the reader (even: a stored path dictionary, odd: SVG path data).
    auto path = KLBezierPath::bezierPath();
    path->moveToPoint(QPointF(1, 2));
    path->lineToPoint(QPointF(30, 4));
    path->curveToPoint(QPointF(10, 40), QPointF(35, 20), QPointF(20, 45));
    path->closePath();
    // The zero byte is made separately because a C string literal would end at it; the odd
    // selector 1 can stand in the literal below.
    failures +=
        !write(root + "/path_data", QStringLiteral("dictionary"),
               QByteArray(1, '\0') + ns::PropertyList::dataWithPropertyList(
                                         path->propertyListRepresentation(), ns::PropertyList::Format::XML));
    // Mixes absolute and relative commands, arc flags and numbers without separators: m1-1 holds 1
    // and -1, and 2e1.5-3 holds 20, 0.5 and -3. The hex escape ends at M, which is not a hex
    // digit.
    failures +=
        !write(root + "/path_data", QStringLiteral("svg"),
               QByteArray("\x01M10 10h20v5a4 3 30 1 0 8 8c1 2 3 4 5 6s7 8 9 10q1 1 2 2t3 3Z m1-1l2e1.5-3"));

    orviafuzz::drainEvents();
    if (failures) std::fprintf(stderr, "orvia_fuzz_seeds: %d seeds could not be made\n", failures);
    return failures ? 1 : 0;
}
