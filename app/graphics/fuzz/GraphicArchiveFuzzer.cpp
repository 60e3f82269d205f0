// The graphic dictionary loader over crafted dictionaries: the input is read as a property list and
// loaded as a graphic; it is also placed, as archived data, under every key that holds an archive
// (the colours, "Image2", "Image", the bezier shape's old "Path") of each registered graphic class, so that
// the restricted colour and image readers meet it too. Whatever loads must write back.

#include "graphics/GVGraphic.h"
#include "ns/PropertyList.h"

#include <QGuiApplication>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    GVRegisterGraphicClasses();
    return 0;
}

namespace {

void loadAndWriteBack(const QVariantMap &dictionary) {
    if (const GVGraphicPtr graphic =
            GVGraphic::graphicWithPropertyListRepresentation(dictionary, nullptr, nullptr)) {
        const QVariantMap written = graphic->propertyListRepresentation();
        (void)ns::PropertyList::dataWithPropertyList(written, ns::PropertyList::Format::Binary);
        (void)graphic->drawingBounds();
        (void)graphic->bezierPath();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QVariant list = ns::PropertyList::propertyListWithData(bytes);
    if (list.metaType().id() == QMetaType::QVariantMap) loadAndWriteBack(list.toMap());
    for (const QString &name : GVRegisteredGraphicClassNames()) {
        QVariantMap d{{QStringLiteral("Class"), name}};
        for (const char *key :
             {"FillColor", "FillColorV6", "StrokeColor", "StrokeColorV6", "Image2", "Image", "Path"})
            d.insert(QString::fromLatin1(key), bytes);
        d.insert(QStringLiteral("HasShadow"), QStringLiteral("YES"));
        d.insert(QStringLiteral("ShadowColor"), bytes);
        d.insert(QStringLiteral("ShadowColorV6"), bytes);
        loadAndWriteBack(d);
    }
    return 0;
}
