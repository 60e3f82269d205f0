// The outward faces of a group: the child collections scripts see and fill, the context menu of
// its children, its vector and mixed PDF renderings and its file export, smart-layer export of the
// group and everything inside it, the text and image replacement of data merge, and the descriptions
// used in diagnostics. All on the main thread.

#include "foundation/GVLog.h"
#include "foundation/KLLocalizedString.h"
#include "io/ImageProperties.h"
#include "io/ImageTypes.h"
#include "layers/GVBitmapLayer.h"
#include "layers/GVDocumentInterface.h"
#include "layers/GVDrawingContext.h"
#include "layers/GVGroupLayer.h"
#include "layers/GVLayerFileServices.h"
#include "layers/GVPDFCanvasSurface.h"
#include "ns/Menu.h"
#include "ns/TypeIdentifier.h"

#include <QUrl>
#include <cstdio>

namespace {

// Both modes are non-zero, which also makes fusedFlattening8 decline while a PDF is being drawn.
constexpr int vectorPDFDrawingMode = 2;
constexpr int mixedPDFDrawingMode = 3;

// The bottom child names the group's legacy export frame ("@frame" or "@bounds", any case).
bool marksExportFrame(const std::shared_ptr<GVLayer> &layer) {
    // The whole name must match after lowercasing: "@Frame" counts, "@frame 2" does not. A null
    // layer, which callers pass for a group without children, gives false.
    if (!layer) return false;
    const QString name = layer->layerName().toLower();
    return name == QLatin1String("@frame") || name == QLatin1String("@bounds");
}

} // namespace

// ---- Scripting collections ------------------------------------------------------------------------

std::vector<std::shared_ptr<GVLayer>> GVGroupLayer::scriptingLayersOfClass(const QString &className) const {
    // Looks at direct children only and returns them in stacking order, bottom first.
    std::vector<std::shared_ptr<GVLayer>> found;
    for (const auto &child : layers_) {
        if (!child) continue;
        // "GVLayer" matches every child. The three concrete names are tested by kind, so a child
        // whose className differs can still match. Any other name must equal className exactly.
        const bool matches = className == QLatin1String("GVLayer") ||
                             (className == QLatin1String("GVBitmapLayer") && child->isBitmap()) ||
                             (className == QLatin1String("GVGroupLayer") && child->isGroup()) ||
                             (className == QLatin1String("GVShapeLayer") && child->isShape()) ||
                             child->className() == className;
        if (matches) found.push_back(child);
    }
    return found;
}

void GVGroupLayer::insertInScriptingLayers(const std::shared_ptr<GVLayer> &layer, size_t index) {
    addLayer(layer, index);
}

// Makes bitmap and group layers; any other class name gives null. The new layer is returned
// without being inserted into this group.
std::shared_ptr<GVLayer> GVGroupLayer::newScriptingObjectOfClass(QString className, const QString &,
                                                                 const QVariant &,
                                                                 const QVariantMap &properties) {
    // A script that asks for a plain layer gets a bitmap layer.
    if (className == QLatin1String("GVLayer")) className = QStringLiteral("GVBitmapLayer");
    std::shared_ptr<GVLayer> layer;
    if (className == QLatin1String("GVBitmapLayer")) {
        // Without a document the size is a default QSizeF, which is invalid, and a null result
        // from layerWithSize is caught by the check below.
        const QSizeF canvas = document() ? document()->canvasBounds().size() : QSizeF();
        layer = GVBitmapLayer::layerWithSize(canvas, document());
    } else if (className == QLatin1String("GVGroupLayer")) {
        layer = std::make_shared<GVGroupLayer>();
    }
    if (!layer) return nullptr;
    // The properties are not applied here. A layerName among them just keeps the default name from
    // being set.
    if (!properties.contains(QStringLiteral("layerName")))
        layer->setLayerName(QStringLiteral("Layer created from AppleScript"));
    return layer;
}

// Turns a script's index into one within 0 and the child count. With three children, a missing
// index gives 3 (the top), 7 is cut to 3, and -1 becomes 0. A value that cannot be read as a
// number converts to 0, the bottom.
size_t GVGroupLayer::scriptingInsertionIndex(const QVariant &index) const {
    const long long count = static_cast<long long>(layers_.size());
    long long i = index.isValid() ? index.toLongLong() : count;
    i = std::min(count, i);
    if (i <= 0) i = 0;
    return size_t(i);
}

// ---- Code, menus, replacement, descriptions -------------------------------------------------------

void GVGroupLayer::writeCodeToString(QString &code) {
    for (const auto &child : childrenSnapshot())
        child->writeCodeToString(code);
}

void GVGroupLayer::addLayersToMenu(ns::Menu *menu) {
    if (!menu) return;
    // The list is stored bottom first, so walking it backwards puts the top layer first in the
    // menu, as in a layers list.
    for (auto it = layers_.rbegin(); it != layers_.rend(); ++it) {
        const auto &child = *it;
        if (!child) continue;
        const QString title = child->layerName().isEmpty() ? QStringLiteral("Unknown") : child->layerName();
        auto *item = new ns::MenuItem(title, QStringLiteral("selectLayerFromContextMenuAction:"), QString());
        // The item carries the layer's id rather than a pointer, so an open menu does not hold on
        // to the layer.
        item->setRepresentedObject(child->layerId());
        // A group's item keeps its own action and id beside the submenu, which is filled by the
        // same method one level down.
        if (auto group = child->asGroup()) {
            auto *submenu = new ns::Menu(title);
            group->addLayersToMenu(submenu);
            item->setSubmenu(submenu);
        }
        menu->addItem(item);
    }
}

void GVGroupLayer::replaceOccurrencesOfString(const QString &from, const QString &to) {
    for (const auto &child : childrenSnapshot())
        child->replaceOccurrencesOfString(from, to);
}

void GVGroupLayer::setTextBoxContentsTo(const QString &text, const QString &metaID, const QString &format) {
    for (const auto &child : childrenSnapshot())
        child->setTextBoxContentsTo(text, metaID, format);
}

void GVGroupLayer::replaceImageFrameWithImage(const std::shared_ptr<const ci::CIImage> &image,
                                              const QString &metaID) {
    for (const auto &child : childrenSnapshot())
        child->replaceImageFrameWithImage(image, metaID);
}

QString GVGroupLayer::description() const {
    return GVLayer::description() + (isBaseGroup_ ? QStringLiteral(" *base group*") : QString());
}

// Each level adds one to the indent. Line breaks go before each child's text, so the result has no
// trailing newline.
QString GVGroupLayer::descriptionForSupportWithIndent(int indent) const {
    QString text = GVLayer::descriptionForSupportWithIndent(indent);
    for (const auto &child : childrenSnapshot())
        text += QLatin1Char('\n') + child->descriptionForSupportWithIndent(indent + 1);
    return text;
}

// Filling both placeholders in one arg call keeps a "%1" inside a layer's name from being
// replaced. Starting from an empty prefix, the group prints as "-A", and its plain children and
// nested groups both as " -B", so siblings line up.
void GVGroupLayer::printTreeWithPrefix(const QString &prefix) const {
    std::printf("%s\n", qPrintable(QStringLiteral("%1-%2").arg(prefix, description())));
    for (const auto &child : childrenSnapshot()) {
        if (auto group = child->asGroup())
            group->printTreeWithPrefix(prefix + QLatin1Char(' '));
        else
            std::printf("%s\n", qPrintable(QStringLiteral("%1 -%2").arg(prefix, child->description())));
    }
    std::fflush(stdout);
}

// ---- PDF -----------------------------------------------------------------------------------------

bool GVGroupLayer::layersCanExportAsCleanPDF() const {
    // Hidden children are not drawn and so cannot spoil the PDF. Each visible child must be a
    // shape or a group that passes this same test, with no shown filters and compositing mode 0. A
    // group without visible children passes.
    for (const auto &child : layers_) {
        if (!child || !child->visible()) continue;
        if (auto group = child->asGroup(); group && !group->layersCanExportAsCleanPDF()) return false;
        if (!child->isShape() && !child->isGroup()) return false;
        if (child->showStyleChain() && !child->styleChain().empty()) return false;
        if (child->compositingMode() != 0) return false;
    }
    return true;
}

// Shared by both PDF forms: the scale maps canvas units to the points of the media box. An empty
// canvas or a context that cannot be created gives empty data, which callers treat as failure.
QByteArray GVGroupLayer::renderPDF(const QRectF &mediaBox, QSizeF scale, int drawingMode) {
    const QRectF bounds = document() ? document()->canvasBounds() : QRectF();
    if (bounds.isEmpty()) return QByteArray();
    const cg::PDFContextRef pdf = cg::PDFContext::create(mediaBox);
    if (!pdf) return QByteArray();
    pdf->beginPage(mediaBox);
    pdf->scaleCTM(scale.width(), scale.height());
    {
        // The push is matched by the pop at the end of this block. The block also ends the
        // surface's life before the page it draws on is closed.
        auto context = GVDrawingContext::push();
        context->setCurrentDocument(document());
        context->setDrawingInCanvas(false);
        context->setCanvasDrawRect(bounds);
        context->setDrawingMode(drawingMode);
        auto *services = dynamic_cast<GVBitmapLayerDocument *>(document().get());
        GVPDFCanvasSurface surface(pdf, bounds.size(),
                                   services ? services->colorSpace() : cg::ColorSpace::sRGB());
        drawSCTMRect(bounds, surface);
        GVDrawingContext::pop();
    }
    pdf->endPage();
    pdf->flush();
    pdf->close();
    return pdf->data();
}

QByteArray GVGroupLayer::PDFRepresentation() {
    const QRectF bounds = document() ? document()->canvasBounds() : QRectF();
    return renderPDF(bounds, QSizeF(1, 1), vectorPDFDrawingMode);
}

// Vertical resolution falls back to the horizontal one, and that to 72. A "dpi" option overrides
// both.
QByteArray GVGroupLayer::mixedPDFRepresentationWithOptions(const QVariantMap &options) {
    const QRectF bounds = document() ? document()->canvasBounds() : QRectF();
    auto *services = dynamic_cast<GVBitmapLayerDocument *>(document().get());
    const QVariantMap properties = services ? services->exifPropertiesForSaving() : QVariantMap();
    double resX = properties.value(io::kPropertyDPIWidth, 72.0).toDouble();
    double resY = properties.value(io::kPropertyDPIHeight, resX).toDouble();
    if (options.contains(QStringLiteral("dpi")))
        resX = resY = double(options.value(QStringLiteral("dpi")).toFloat());
    // Guards the divisions below. An option that is not a number converts to 0 and ends here too.
    if (resX <= 0.5 || resY <= 0.5 || bounds.isEmpty()) return QByteArray();
    // A canvas 600 wide at 300 dpi gives a media box 600 / 300 * 72 = 144 points wide. The scale
    // of 72 / 300 = 0.24 brings the 600 units to the same 144.
    const QRectF mediaBox(bounds.topLeft(), QSizeF(bounds.width() / resX * 72, bounds.height() / resY * 72));
    return renderPDF(mediaBox, QSizeF(72 / resX, 72 / resY), mixedPDFDrawingMode);
}

bool GVGroupLayer::exportToURL(const QUrl &url, const QString &type, ns::Error *error,
                               const QVariantMap &options) {
    // Vector PDF is used only when the type is PDF and every visible child can be drawn that way;
    // the rest goes to the base class. Once chosen, a failure here is reported and not retried as
    // a bitmap.
    if (layersCanExportAsCleanPDF() && ns::TypeIdentifier::conformsTo(type, io::kTypePDF)) {
        const QByteArray data = PDFRepresentation();
        const QString path = url.isLocalFile() ? url.toLocalFile() : url.toString();
        ns::Error failure;
        // Empty data skips the write, so no file is touched and the failure has to be filled in by
        // hand below.
        if (data.isEmpty() || !GVWriteDataAtomically(data, path, &failure)) {
            if (data.isEmpty())
                failure = ns::Error(QStringLiteral("NSCocoaErrorDomain"), 512,
                                    QStringLiteral("The group could not be drawn as PDF"));
            if (error) {
                GVLog(QStringLiteral("Error writing PDF for group layer: %1").arg(failure.description()));
                *error = failure;
            }
            return false;
        }
        return true;
    }
    return GVLayer::exportToURL(url, type, error, options);
}

// ---- Smart export ---------------------------------------------------------------------------------

bool GVGroupLayer::getSmartExportFrame(QRectF *frame) {
    // The marker is looked for only in the bottom child. The frame pointer may be null when the
    // caller just wants to know whether there is one.
    const auto bottom = layers_.empty() ? nullptr : layers_.front();
    if (!marksExportFrame(bottom)) return false;
    if (frame) *frame = bottom->opaqueFrame();
    return true;
}

// The frame marker is hidden while the group and its children are exported, so it does not show in
// the files. The NoUndo setter keeps this out of the undo history, and a marker that was already
// hidden stays hidden afterwards.
void GVGroupLayer::smartLayerExportToURLDirectory(const QString &directory) {
    const auto bottom = layers_.empty() ? nullptr : layers_.front();
    const bool wasVisible = bottom && bottom->visible();
    if (marksExportFrame(bottom)) bottom->setVisibleNoUndo(false);
    GVLayer::smartLayerExportToURLDirectory(directory);
    for (const auto &child : childrenSnapshot())
        child->smartLayerExportToURLDirectory(directory);
    if (bottom) bottom->setVisibleNoUndo(wasVisible);
}

bool GVGroupLayer::hasSmartLayers() const {
    if (isSmartLayer()) return true;
    for (const auto &child : layers_) {
        if (!child) continue;
        if (auto group = child->asGroup(); group && group->hasSmartLayers()) return true;
        if (child->isSmartLayer()) return true;
    }
    return false;
}

// Searches depth first: this group, then each child from the bottom up, with a nested group's
// contents searched before the next sibling. With duplicate names the first in that order wins.
std::shared_ptr<GVLayer> GVGroupLayer::firstLayerWithSmartExportName(const QString &name) {
    const QString key = QStringLiteral("name");
    if (smartLayerExportSettings().value(key).toString() == name) return shared_from_this();
    for (const auto &child : layers_) {
        if (!child) continue;
        if (child->smartLayerExportSettings().value(key).toString() == name) return child;
        if (auto group = child->asGroup())
            if (auto found = group->firstLayerWithSmartExportName(name)) return found;
    }
    return nullptr;
}
