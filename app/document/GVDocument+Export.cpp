// The document exported through encoder options: the multi-image files built from its layers
// (animated GIF and PNG, multi-page TIFF), layered PSD, PDF and the CMYK composite, and the export
// command that encodes in the background and writes the file. A write that fails is reported to the
// user and leaves no partial file; a cancelled export writes nothing.

#include "cg/BitmapContext.h"
#include "ci/CIImage.h"
#include "document/GVDocument.h"
#include "document/GVDocumentActions.h"
#include "document/GVExportEncoding.h"
#include "document/GVImageHelpers.h"
#include "document/GVPSDEntry.h"
#include "document/GVProgressSheet.h"
#include "foundation/GVAlertPanels.h"
#include "foundation/GVLog.h"
#include "foundation/KLAlert.h"
#include "foundation/KLLocalizedString.h"
#include "io/ImageDestination.h"
#include "io/ImageProperties.h"
#include "io/ImageTypes.h"
#include "layers/GVBitmapLayer.h"
#include "layers/GVGroupLayer.h"
#include "layers/GVLayerFileServices.h"
#include "ns/Dispatch.h"
#include "ns/TypeIdentifier.h"
#include "ns/UserDefaults.h"

#include <QFileInfo>
#include <QSaveFile>
#include <atomic>

// These identifiers stand for a way of exporting, not just a container. massageUTIToValidType lets
// them through unchanged so that dataForImageEncoder can still tell an animated or layered export
// from a flat one.
const QString GVAnimatedGIFType = QStringLiteral("com.kestrelloom.animated-gif");
const QString GVAnimatedPNGType = QStringLiteral("com.kestrelloom.animated-png");
const QString GVMultipageTIFFType = QStringLiteral("com.kestrelloom.multipage-tiff");
const QString GVLayeredPSDType = QStringLiteral("com.adobe.photoshop-image-layered");

namespace {

const QString svgType = QStringLiteral("public.svg-image");

ns::UserDefaults &defaults() {
    return ns::UserDefaults::standardUserDefaults();
}

// The codes tell the failures apart: 1 for PDF drawing, 2 for making a PSD document, 3 for
// encoding it, 4 for SVG, 5 for a cancelled export, 6 for encoding an image and 7 for writing the
// file.
ns::Error exportError(int code, const QString &description) {
    return ns::Error(QStringLiteral("GVDocumentExportErrorDomain"), code, description);
}

// `into` with `from` merged in: nested dictionaries are merged, any other value of `from` wins.
QVariantMap mergedRecursively(QVariantMap into, const QVariantMap &from) {
    // The target is taken by value, so the caller's map is untouched. Merging {GIF: {loop: 0}}
    // into {GIF: {delay: 1}} keeps both inner entries; if only one side held a dictionary, the
    // incoming value would replace the other whole.
    for (auto it = from.begin(); it != from.end(); ++it) {
        if (it.value().typeId() == QMetaType::QVariantMap &&
            into.value(it.key()).typeId() == QMetaType::QVariantMap)
            into.insert(it.key(), mergedRecursively(into.value(it.key()).toMap(), it.value().toMap()));
        else
            into.insert(it.key(), it.value());
    }
    return into;
}

// The layers of the group depth first in stacking order, a group before its own children.
void collectLayers(const std::shared_ptr<GVGroupLayer> &group, std::vector<std::shared_ptr<GVLayer>> &out) {
    if (!group) return;
    // For a group G holding a and b, listed after a layer x, the result is x, G, a, b. The list is
    // appended to, so the recursion can share it.
    for (const auto &layer : group->layers()) {
        if (!layer) continue;
        out.push_back(layer);
        if (auto child = layer->asGroup()) collectLayers(child, out);
    }
}

} // namespace

// ---- Composites of 4.111: CMYK and PDF -------------------------------------------------------------

cg::BitmapContextRef GVDocument::newCMKYContextRefUsingVisibleLayers() {
    // A CMYK context is made first, then the normal composite is drawn into it, which does the
    // conversion. It has the canvas size and the document's depth but no alpha channel.
    const size_t width = size_t(canvasSize_.width()), height = size_t(canvasSize_.height());
    const size_t depth = size_t(bitsPerComponent());
    cg::BitmapInfo info = static_cast<cg::BitmapInfo>(cg::AlphaInfo::None);
    // At 32 bits the components are floating point and at 16 they are integers, both in the
    // machine's byte order. At 8 bits neither line applies.
    if (depth == 32) info |= cg::kBitmapFloatComponents | cg::kBitmapByteOrder32Host;
    if (depth == 16) info |= cg::kBitmapByteOrder16Host;
    auto cmyk =
        cg::BitmapContext::create(nullptr, width, height, depth, 0, cg::ColorSpace::genericCMYK(), info);
    if (!cmyk) return nullptr;
    const cg::BitmapContextRef composite = newContextRefUsingVisibleLayersIncludeShape(true, true);
    if (!composite) return nullptr;
    cmyk->drawImage(canvasBounds(), composite->createImage());
    return cmyk;
}

// An empty result means there was nothing to draw; writePDFToURL turns that into an error and
// writes no file.
QByteArray GVDocument::PDFRepresentationWithOptions(const QVariantMap &options) {
    return baseGroup_ ? baseGroup_->mixedPDFRepresentationWithOptions(options) : QByteArray();
}

bool GVDocument::writePDFToURL(const QString &path, ns::Error *error) {
    const QByteArray data = PDFRepresentationWithOptions({});
    if (data.isEmpty())
        return ns::fail(error, exportError(1, QStringLiteral("The image could not be drawn as PDF")));
    return GVWriteDataAtomically(data, path, error);
}

// ---- Multi-image files -----------------------------------------------------------------------------

QByteArray GVDocument::multiPageImageRepresentation(const QString &containerType,
                                                    const QVariantMap &options) {
    // The file is built in memory and each failure returns empty data, so the caller gets a
    // complete file or nothing. The three format methods below differ only in the container they
    // pass.
    std::vector<std::shared_ptr<GVLayer>> all;
    collectLayers(baseGroup_, all);
    // "@compositetop" layers are never frames; the last one listed is drawn over every frame. The frame
    // list made here is the one added below, so the destination gets exactly the images it was made for.
    std::shared_ptr<GVLayer> top;
    std::vector<std::shared_ptr<GVLayer>> frames;
    for (const auto &layer : all) {
        if (layer->layerName().toLower() == QLatin1String("@compositetop")) {
            top = layer;
            continue;
        }
        // Hidden layers are left out. Groups are not frames themselves, but their children were
        // collected and can be.
        if (layer->visible() && (layer->isBitmap() || layer->isShape())) frames.push_back(layer);
    }
    // Checked before the destination is made, because that is created for a fixed number of
    // images.
    if (frames.empty()) return QByteArray();
    QByteArray data;
    ns::Error error;
    // The destination writes into the local array through its address, so the array must outlive
    // it. The content is complete only after finalize.
    auto destination = io::ImageDestination::createWithData(&data, containerType, frames.size(), &error);
    if (!destination) {
        GVLog(QStringLiteral("Could not make an image destination: %1").arg(error.description()));
        return QByteArray();
    }
    // Despite its name, the value is used as the delay of a frame, not as a rate: 0.25 is stored
    // as a delay of 0.25. Without it, PNG falls back to 0.1, while GIF keeps whatever delay the
    // properties carry.
    const QVariant fps = options.value(QStringLiteral("fps"));
    QVariantMap fileProperties = options.value(QStringLiteral("props")).toMap();
    if (containerType == io::kTypeGIF) {
        QVariantMap gif = fileProperties.value(io::kPropertyGIFDictionary).toMap();
        // A loop count of 0 means repeat forever. It replaces a count given in the props option,
        // while the other entries of that dictionary are kept.
        gif.insert(io::kPropertyGIFLoopCount, 0);
        fileProperties.insert(io::kPropertyGIFDictionary, gif);
    } else if (containerType == io::kTypePNG) {
        const double delay = fps.isValid() ? fps.toDouble() : 0.1;
        QVariantMap png = fileProperties.value(io::kPropertyPNGDictionary).toMap();
        png.insert(io::kPropertyAPNGLoopCount, 0);
        png.insert(io::kPropertyAPNGDelayTime, delay);
        png.insert(io::kPropertyAPNGUnclampedDelayTime, delay);
        fileProperties.insert(io::kPropertyPNGDictionary, png);
    }
    destination->setProperties(fileProperties);
    // The top layer is rendered once here and shared by all frames instead of being drawn again
    // for each.
    const ci::CIImagePtr topImage = top ? top->CIImage() : nullptr;
    QVariantMap renderOptions{{GVLayerShouldApplyLayerFiltersKey, true},
                              {QStringLiteral("applyMask"), true},
                              {GVLayerShouldRenderAtCanvasSizeKey, true}};
    // The matte may arrive as a Core Image colour, used as it is, or as a valid QColor. Any other
    // value is logged and the export goes on without a matte; a missing colour is passed over
    // silently.
    if (options.value(QStringLiteral("addMatte")).toBool()) {
        const QVariant matte = options.value(QStringLiteral("matteColor"));
        if (matte.canConvert<ci::CIColor>())
            renderOptions.insert(GVLayerBackgroundFillCIColorKey, matte);
        else if (matte.canConvert<QColor>() && matte.value<QColor>().isValid()) {
            // A QColor may be held in another model such as HSV, so it is brought to RGB before
            // its components are read.
            const QColor c = matte.value<QColor>().toRgb();
            renderOptions.insert(
                GVLayerBackgroundFillCIColorKey,
                QVariant::fromValue(ci::CIColor(c.redF(), c.greenF(), c.blueF(), c.alphaF())));
        } else if (matte.isValid())
            GVLog(QStringLiteral("The matte colour could not be read; exporting without a matte"));
    }
    if (topImage) renderOptions.insert(GVLayerCompositeTopImageKey, QVariant::fromValue(topImage));
    for (const auto &layer : frames) {
        // Where a layer's own frame properties and the file's properties share a key, the file's
        // value wins.
        QVariantMap properties = mergedRecursively(layer->imageIOFrameProperties(), fileProperties);
        // Applied after the merge so that the requested delay beats one from the layer or the
        // file. The plain delay entry is removed, leaving the unclamped one as the only delay in
        // the dictionary.
        if (fps.isValid()) {
            QVariantMap gif = properties.value(io::kPropertyGIFDictionary).toMap();
            gif.insert(io::kPropertyGIFUnclampedDelayTime, fps.toDouble());
            gif.remove(io::kPropertyGIFDelayTime);
            properties.insert(io::kPropertyGIFDictionary, gif);
        }
        const cg::ImageRef image = layer->newCGImageRefWithOptions(renderOptions);
        // One missing frame gives up the whole file, since the destination was made for exactly
        // frames.size() images.
        if (!image) {
            GVLog(QStringLiteral("Could not make the frame of %1").arg(layer->description()));
            return QByteArray();
        }
        destination->addImage(image, properties);
    }
    if (!destination->finalize(&error)) {
        GVLog(QStringLiteral("failed to finalize image destination: %1").arg(error.description()));
        return QByteArray();
    }
    return data;
}

QByteArray GVDocument::multipageTIFFRepresentationWithOptions(const QVariantMap &options) {
    return multiPageImageRepresentation(io::kTypeTIFF, options);
}

QByteArray GVDocument::animatedGifRepresentationWithOptions(const QVariantMap &options) {
    return multiPageImageRepresentation(io::kTypeGIF, options);
}

QByteArray GVDocument::animatedPNGRepresentationWithOptions(const QVariantMap &options) {
    return multiPageImageRepresentation(io::kTypePNG, options);
}

// A plain variant that writes straight to the path. It takes the document's layers as they are
// listed, without filtering by visibility or kind and without layer filters, and uses a fixed
// delay of 0.02 seconds with endless looping.
void GVDocument::writeAnimatedGIFToPath(const QString &path) {
    const auto layers = this->layers();
    if (layers.empty()) return;
    ns::Error error;
    auto destination = io::ImageDestination::createWithPath(path, io::kTypeGIF, layers.size(), &error);
    if (!destination) {
        GVLog(QStringLiteral("failed to finalize image destination"));
        return;
    }
    destination->setProperties({{io::kPropertyGIFDictionary, QVariantMap{{io::kPropertyGIFLoopCount, 0}}}});
    const QVariantMap frameProperties{
        {io::kPropertyGIFDictionary, QVariantMap{{io::kPropertyGIFDelayTime, 0.02}}}};
    for (const auto &layer : layers)
        destination->addImage(layer->newCGImageRefWithOptions({{GVLayerShouldApplyLayerFiltersKey, false}}),
                              frameProperties);
    if (!destination->finalize(&error)) GVLog(QStringLiteral("failed to finalize image destination"));
}

void GVDocument::writeTestCompositeToPath(const QString &path) {
    GVWriteCGImageToFile(newCGImage(), path);
}

// ---- Layered PSD, SVG ------------------------------------------------------------------------------

std::shared_ptr<GVPSDDocumentRecord> GVDocument::layeredPSDDocument(ns::Error *error) {
    // Builds the record that both layeredPSDRepresentation and writePSDToURL encode. The PSD code
    // is installed from outside, so its absence is an ordinary failure with code 2. The document's
    // own settings go in before the layers.
    const GVPSDEntry &entry = GVInstalledPSDEntry();
    if (!entry.create) {
        ns::fail(error, exportError(2, QStringLiteral("Writing PSD files is not available")));
        return nullptr;
    }
    auto psd = entry.create();
    if (!psd) {
        ns::fail(error, exportError(2, QStringLiteral("Could not make a PSD document")));
        return nullptr;
    }
    if (defaults().boolForKey(QStringLiteral("uncompressedPSDExport"))) psd->setCompressLayerData(false);
    psd->setColorSpace(colorSpace_);
    psd->setWidth(uint32_t(canvasSize_.width()));
    psd->setHeight(uint32_t(canvasSize_.height()));
    // Only the horizontal resolution is passed on.
    psd->setDpi(float(dpi_.width()));
    // The flat composite is stored beside the layers, for readers that show only the merged image.
    psd->setSavingCompositeImageRef(newCGImage());
    // PSD readers expect 8 bits per channel from us; deeper documents are reduced, and said so.
    psd->setDepth(8);
    if (bitsPerComponent() > 8)
        GVLog(QStringLiteral("The PSD file is written with 8 bits per channel; the image has %1.")
                  .arg(bitsPerComponent()));
    const auto base = psd->baseLayerGroupRecord();
    const auto layers = this->layers();
    for (auto it = layers.rbegin(); it != layers.rend(); ++it) {
        // A layer that yields no record is logged and skipped; the rest of the file is still
        // built.
        if (auto record = (*it)->psdLayerForPSD(*psd); record && base)
            base->addLayerToGroup(record);
        else
            GVLog(QStringLiteral("Could not add %1 to the PSD layer").arg((*it)->layerName()));
    }
    return psd;
}

QByteArray GVDocument::layeredPSDRepresentation() {
    auto psd = layeredPSDDocument(nullptr);
    return psd ? psd->PSDData() : QByteArray();
}

bool GVDocument::writePSDToURL(const QString &path, ns::Error *error) {
    auto psd = layeredPSDDocument(error);
    if (!psd) return false;
    const GVPSDEntry &entry = GVInstalledPSDEntry();
    // An installed writer does the whole job, including the file. Only without one is the PSD
    // encoded in memory and then written atomically.
    if (entry.write) return entry.write(*psd, path, error);
    const QByteArray data = psd->PSDData();
    if (data.isEmpty())
        return ns::fail(error, exportError(3, QStringLiteral("Could not encode the PSD file")));
    return GVWriteDataAtomically(data, path, error);
}

// Documents of 8 bits or less lose nothing and get no question. For deeper ones only the second
// button, Cancel, stops the save; every other answer counts as consent.
bool GVDocument::shouldContinueAfterPSDDepthWarning() {
    if (bitsPerComponent() <= 8) return true;
    const int answer = GVShowAlertPanelIfPrefNotSet(
        KLLocalizedString("The PSD file will have 8 bits per channel"),
        KLLocalizedString(
            "This image has %1 bits per channel. PSD files are written with 8 bits per channel, so "
            "some colour precision is lost in the file.")
            .arg(bitsPerComponent()),
        KLLocalizedString("Save"), KLLocalizedString("Cancel"),
        QStringLiteral("hidePSDDepthReductionWarning"));
    return answer != KLAlert::SecondButtonReturn;
}

// The writer is shared by all documents and starts out empty. Setting an empty one brings back the
// unsupported error in SVGRepresentation.
static GVDocument::SVGWriter &installedSVGWriter() {
    static GVDocument::SVGWriter writer;
    return writer;
}

void GVDocument::setSVGWriter(SVGWriter writer) {
    installedSVGWriter() = std::move(writer);
}

QByteArray GVDocument::SVGRepresentation(ns::Error *error) {
    if (const SVGWriter &writer = installedSVGWriter()) return writer(*this);
    ns::fail(error, exportError(4, QStringLiteral("Writing SVG files is not supported yet.")));
    return QByteArray();
}

bool GVDocument::writeSVGToURL(const QString &path, ns::Error *error) {
    const QByteArray data = SVGRepresentation(error);
    // Empty data is the sign of failure, so nothing is written and an existing file stays as it
    // was.
    if (data.isEmpty()) return false;
    return GVWriteDataAtomically(data, path, error);
}

// ---- The encoder's data provider and the export command ------------------------------------------

QByteArray GVDocument::dataForImageEncoder(const QString &type, const QVariantMap &options) {
    // Chooses the exports that need more than a flat image. Any other type gets empty data, which
    // writeToURL takes as the cue to make the flat composite instead.
    if (type == GVAnimatedGIFType) return animatedGifRepresentationWithOptions(options);
    if (type == GVAnimatedPNGType) return animatedPNGRepresentationWithOptions(options);
    if (type == GVMultipageTIFFType) return multipageTIFFRepresentationWithOptions(options);
    if (type == GVLayeredPSDType) return layeredPSDRepresentation();
    if (type == io::kTypePDF) return PDFRepresentationWithOptions(options);
    if (type == svgType) return SVGRepresentation(nullptr);
    return QByteArray();
}

// Maps a requested type to one that can be written. An empty result means it cannot, and
// askToExportWithEncoderOptions then stops before showing a panel.
QString GVDocument::massageUTIToValidType(const QString &type) {
    if (type.isEmpty()) return QString();
    static const QStringList own{GVAnimatedGIFType,
                                 GVAnimatedPNGType,
                                 GVMultipageTIFFType,
                                 GVLayeredPSDType,
                                 QStringLiteral("com.kestrelloom.mozjpeg"),
                                 svgType};
    // Checked ahead of the conformance search: a type of ours that also conforms to a general
    // container would otherwise be reduced to it, and its animated or layered meaning would be
    // lost.
    if (own.contains(type)) return type;
    if (type == QLatin1String("com.kestrelloom.orvia.flat-pdf")) return io::kTypePDF;
    // The first writable type that the request equals or conforms to wins, so the order of the
    // list matters when several fit.
    for (const QString &writable : io::ImageDestination::typeIdentifiers())
        if (ns::TypeIdentifier::conformsTo(type, writable) || type == writable) return writable;
    return QString();
}

// Sources are tried in order: the short forms if the preference asks for them, a plug-in's first
// extension for undeclared types, the type's preferred extension, and last its supertypes. The
// result can still be empty.
QString GVDocument::exportFileExtensionForType(const QString &type) {
    const bool shortExtensions = defaults().boolForKey(QStringLiteral("shortExtensions"));
    const bool jpeg = type == io::kTypeJPEG || type == QLatin1String("com.kestrelloom.mozjpeg");
    const bool tiff = type == io::kTypeTIFF || type == GVMultipageTIFFType;
    if (shortExtensions && jpeg) return QStringLiteral("jpg");
    if (shortExtensions && tiff) return QStringLiteral("tif");
    QString extension = ns::TypeIdentifier::preferredFilenameExtension(type);
    // A plug-in's type names its own extensions.
    if (!ns::TypeIdentifier::isDeclared(type))
        if (const GVPluginFileType plugin = GVDocumentActionHooks::shared().pluginType(type, true);
            !plugin.extensions.isEmpty())
            return plugin.extensions.front();
    if (extension.isEmpty()) {
        // Our own export types name no extension of their own: their container's.
        for (const QString &super : ns::TypeIdentifier::supertypes(type)) {
            extension = ns::TypeIdentifier::preferredFilenameExtension(super);
            // The search stops at the first supertype with an extension, so the order in which the
            // supertypes are listed decides.
            if (!extension.isEmpty()) break;
        }
    }
    return extension;
}

// The options come from the object attached to the command. A missing or empty map is logged and
// no panel is shown.
void GVDocument::exportWithEncoderAction(const QVariant &representedObject) {
    if (!representedObject.isValid() || representedObject.toMap().isEmpty()) {
        GVLog(QStringLiteral(
                  "Missing encoding options for exportWithEncoderAction:. Please report this problem "
                  "to %1.")
                  .arg(supportAddress()));
        return;
    }
    askToExportWithEncoderOptions(representedObject.toMap());
}

// A preference can replace the built-in address; an empty value counts as not set.
QString GVDocument::supportAddress() {
    const QString configured = defaults().stringForKey(QStringLiteral("supportEmailAddress"));
    return configured.isEmpty() ? QStringLiteral("support@kestrelloom.com") : configured;
}

// Checks the type before showing the save panel, so nobody is asked for a file name that could not
// be used. The options go on to writeToURL unchanged, still with the type as it was requested.
void GVDocument::askToExportWithEncoderOptions(const QVariantMap &options) {
    const QString uti = options.value(QStringLiteral("uti")).toString();
    if (uti.isEmpty()) {
        GVLog(QStringLiteral("Missing UTI for askToExportWithEncoderOptions."));
        return;
    }
    const QString type = massageUTIToValidType(uti);
    if (type.isEmpty()) {
        GVLog(QStringLiteral("Could not massage UTI to normal type."));
        return;
    }
    const QString extension = exportFileExtensionForType(type);
    const QString file =
        filePath().isEmpty() ? KLLocalizedString("Untitled") : QFileInfo(filePath()).completeBaseName();
    SavePanelRequest request;
    request.title = KLLocalizedString("Export");
    // Without a known extension the bare name is proposed, so it does not end in a dot.
    request.proposedName = extension.isEmpty() ? file : file + QLatin1Char('.') + extension;
    request.nameFilters = QStringList{QStringLiteral("*.%1").arg(extension)};
    request.directory = QFileInfo(filePath()).absolutePath();
    // An unsaved document has no folder of its own to suggest, so the directory is left empty.
    if (filePath().isEmpty()) request.directory.clear();
    request.defaultSuffix = extension;
    const QString chosen = runSavePanel(request);
    // An empty path means the panel was dismissed without a choice.
    if (chosen.isEmpty()) return;
    writeToURL(chosen, options, nullptr);
}

// Returns once the background work is queued, so the outcome is known only through the completion,
// which runs on the main thread and may be null. The type is mapped again here because callers can
// arrive without going through the panel.
void GVDocument::writeToURL(const QString &path, const QVariantMap &options, ExportCompletion completion) {
    const QString type = massageUTIToValidType(options.value(QStringLiteral("uti")).toString());
    // The flag is set by the sheet's Cancel and read by the background job, hence atomic. Shared
    // ownership keeps it alive for whichever of them finishes last.
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    QString label = KLLocalizedString("Exporting");
    const QString preset = options.value(QStringLiteral("presetTitle")).toString();
    if (!preset.isEmpty()) label += QStringLiteral(" with %1").arg(preset);

    // The image encoder, when one is installed: it takes every option and asks the document for the
    // data of the layered and animated types itself.
    const GVExportEncoderFactory factory = GVInstalledExportEncoderFactory();
    // A null encoding selects the built-in path below. Both paths meet again at the point where
    // the data is written.
    const std::shared_ptr<GVExportEncoding> encoding =
        factory ? factory(std::static_pointer_cast<GVDocument>(shared_from_this()), options,
                          exifPropertiesForSaving())
                : nullptr;

    // An indeterminate progress sheet whose Cancel stops the export before anything is written.
    const std::shared_ptr<GVProgressSheet> sheet = newProgressSheet();
    sheet->setMaximum(0);
    sheet->setLabel(label);
    // Besides setting the flag, Cancel tells the encoder directly, because the flag is read only
    // between steps and not during a long encode.
    sheet->setCancelHandler([cancelled, encoding] {
        *cancelled = true;
        if (encoding) encoding->cancel();
    });
    sheet->beginSheetProgressInDocument(*this);

    // The layers are the main thread's: the flat composite (and without an encoder the provider's
    // data) is made here; the encoding and the writing run in the background.
    const QByteArray provided = encoding ? QByteArray() : dataForImageEncoder(type, options);
    cg::BitmapContextRef flatContext;
    cg::ImageRef flat;
    // Rendering is skipped when the provider already returned data. With an encoder that data is
    // always empty, so the composite is made for it.
    if (provided.isEmpty() && !*cancelled) {
        flatContext = newContextRefUsingVisibleLayers();
        if (flatContext) flat = flatContext->createImage();
    }
    QVariantMap properties = exifPropertiesForSaving();
    // The quality option comes first, then a value under the destination's own key, and full
    // quality, 1.0, if neither is given.
    properties.insert(io::kDestinationLossyCompressionQuality,
                      options.value(QStringLiteral("quality"),
                                    options.value(io::kDestinationLossyCompressionQuality, 1.0)));
    // The built-in path writes the mozjpeg type as ordinary JPEG. The original type is kept for
    // the error message.
    QString encodeType = type;
    if (encodeType == QLatin1String("com.kestrelloom.mozjpeg")) encodeType = io::kTypeJPEG;
    // The job holds no strong reference through this pointer; it is used at the end to see whether
    // the document still exists.
    std::weak_ptr<GVDocumentInterface> weak = weak_from_this();
    // Everything is captured by value, so the job works on its own copies after this method has
    // returned.
    ns::dispatchBackground([=] {
        ns::Error error;
        bool ok = false;
        QByteArray data = provided;
        if (encoding) {
            if (flatContext && !*cancelled) data = encoding->encode(flatContext, &error);
        } else if (data.isEmpty() && flat) {
            data = GVImageDataFromImageRefWithType(flat, encodeType, properties);
        }
        // Cancellation is tested before empty data, because a cancelled encode may also produce
        // nothing and must not be reported as an encoding failure.
        if (*cancelled) {
            error = exportError(5, QStringLiteral("The export was cancelled"));
        } else if (data.isEmpty()) {
            // An error set by the encoder is more precise and is kept; code 6 fills in only when
            // there is none.
            if (error.isNull())
                error = exportError(6, QStringLiteral("The image could not be encoded as %1").arg(type));
        } else {
            // Written beside the target and renamed over it only when complete.
            QSaveFile file(path);
            // A short write counts as a failure just as a failed open does. Leaving without commit
            // discards the temporary file, so an existing target stays untouched.
            if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size())
                error =
                    exportError(7, QStringLiteral("Could not write %1: %2").arg(path, file.errorString()));
            else if (*cancelled)
                file.cancelWriting();
            else if (!file.commit())
                error =
                    exportError(7, QStringLiteral("Could not write %1: %2").arg(path, file.errorString()));
            else
                ok = true;
            // Covers a Cancel that arrived during the write. An error already recorded for the
            // file keeps its own text.
            if (!ok && *cancelled && error.description().isEmpty())
                error = exportError(5, QStringLiteral("The export was cancelled"));
        }
        // The sheet, the alert and the completion belong to the main thread, so the result is
        // handed back there.
        ns::dispatchAsyncMain([=] {
            sheet->closeSheetOrWindow();
            const bool wasCancelled = *cancelled;
            // The alert is for real failures only: the user's own cancel stays silent, and so does
            // a failure whose document has since gone away.
            if (!ok && !wasCancelled && weak.lock()) {
                GVLog(QStringLiteral("Could not export %1: %2").arg(path, error.description()));
                GVRunAlertPanel(KLLocalizedString("Could Not Export"),
                                KLLocalizedString("Sorry, but I could not export the image.") +
                                    QStringLiteral("\n\n%1").arg(error.description()),
                                KLLocalizedString("OK"));
            }
            // Called after success, failure and cancellation alike, even if the document is gone.
            // On a cancel that stopped the write, ok is false and the error has code 5.
            if (completion) completion(ok, error);
        });
    });
}
