// The Filter menu's commands. One "Last Filter" record is kept: whichever filter ran most recently (a
// layer-filter chain or an image-mode plug-in) is what the item names and repeats. The colour wells
// feed a filter's colour inputs whether or not a selection limits it, and a plug-in's thread entries
// are removed however the plug-in returns.

#include "window/GVFilterCommands.h"

#include "foundation/KLFileUtilities.h"
#include <QUrl>

#include "ci/CIRect.h"
#include "document/GVDocument.h"
#include "foundation/GVLog.h"
#include "foundation/KLLocalizedString.h"
#include "layers/GVBitmapLayer.h"
#include "layers/GVLayerCanvasServices.h"
#include "layers/GVSelectionMask.h"
#include "window/GVPluginInvoker.h"
#include "window/GVWindowServices.h"

#include <QtMath>

namespace {

// The one "Last Filter" record.
struct LastFilterRecord {
    // Chain carries no data here, since the chain itself is kept by
    // GVLayer::lastAppliedFilterChain(); Plugin fills both the invoker and the title.
    enum class Kind { None, Chain, Plugin } kind = Kind::None;
    std::shared_ptr<GVPluginInvoker> invoker;
    QString title;
};
LastFilterRecord &lastRecord() {
    static LastFilterRecord record;
    return record;
}

// Null when the layer has no canvas or its canvas does not offer these services; the callers then
// work as if there were no selection. The raw pointer keeps nothing alive, so use it only within
// the call.
GVLayerCanvasServices *servicesOf(const GVLayer &layer) {
    return dynamic_cast<GVLayerCanvasServices *>(layer.canvas().get());
}

ci::CIColor ciColor(const cg::Color &color) {
    const auto &c = color.components();
    if (c.size() >= 4) return ci::CIColor(c[0], c[1], c[2], c[3]);
    // Two components are grey and alpha, so (0.5, 1) becomes (0.5, 0.5, 0.5, 1).
    if (c.size() == 2) return ci::CIColor(c[0], c[0], c[0], c[1]);
    const QColor q = color.toQColor();
    return ci::CIColor(q.redF(), q.greenF(), q.blueF(), q.alphaF());
}

// "r g b a" in the C locale.
std::optional<ci::CIColor> colorFromString(const QString &text) {
    // Brackets and repeated spaces are dropped first, so "[1 0.5 0]" gives three parts.
    const QStringList parts = text.simplified()
                                  .remove(QLatin1Char('['))
                                  .remove(QLatin1Char(']'))
                                  .split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (parts.size() < 3) return std::nullopt;
    // Alpha starts at 1 for text with three numbers: "1 0.5 0" is opaque. A part that is not a
    // number rejects the whole colour, and parts after the fourth are ignored.
    double v[4] = {0, 0, 0, 1};
    for (int i = 0; i < std::min<int>(4, int(parts.size())); ++i) {
        bool ok = false;
        v[i] = QLocale::c().toDouble(parts[i], &ok);
        if (!ok) return std::nullopt;
    }
    return ci::CIColor(v[0], v[1], v[2], v[3]);
}

void recordChainAsLastFilter() {
    // A layer filter is the most recent filter now: the plug-in record gives way.
    lastRecord() = LastFilterRecord{LastFilterRecord::Kind::Chain, nullptr, QString()};
}

} // namespace

std::shared_ptr<GVLayer> GVFilterCommands::currentLayerOrMask() const {
    auto doc = host_->filterDocument();
    return doc ? doc->currentLayerOrMask() : nullptr;
}

// ---- Layer filters ----

bool GVFilterCommands::chooseFilesForFilter(const QString &name, GVLayerFilterInterface &filter) {
    // A file input edited by the preset pull-down (a look-up-table file) is chosen when the filter is
    // added: its file reference is stored in the input. Cancelling adds nothing.
    const ci::CIFilterPtr described = ci::CIFilter::filterWithName(name);
    // A name with no description has no file inputs to ask about, which is not a cancel, so the
    // caller goes on.
    if (!described) return true;
    // Only inputs with both this controller class and the NSData class ask for a file; the other
    // inputs keep the values they already have.
    for (const QString &key : described->inputKeys()) {
        const QVariantMap attributes = described->attributes().value(key).toMap();
        if (attributes.value(QStringLiteral("GVInputKeyControllerClassName")).toString() !=
                QLatin1String("GVZaredaAttributePullDownPresetInputKeyController") ||
            attributes.value(ci::kCIAttributeClass).toString() != QLatin1String("NSData"))
            continue;
        const QString path = host_->chooseFileForFilterInput(
            ci::CIFilter::localizedNameForFilterName(name),
            QStringLiteral("Look-up tables (*.cube *.3dl *.csp *.spi3d *.png *.tif *.tiff)"));
        if (path.isEmpty()) return false;
        filter.setValue(GVBookmarkDataFromURL(QUrl::fromLocalFile(path)), key);
    }
    return true;
}

namespace {
// One hook for the whole program, empty until setNewFilterDefaults() fills it, so callers test it
// before the call.
GVFilterCommands::NewFilterDefaults &newFilterDefaults() {
    static GVFilterCommands::NewFilterDefaults hook;
    return hook;
}
} // namespace

void GVFilterCommands::setNewFilterDefaults(NewFilterDefaults hook) {
    newFilterDefaults() = std::move(hook);
}

// Adds a new filter to the current layer or mask. The filter is fully prepared before the document
// is touched, so an unknown name or a cancelled file choice leaves the selection and the style
// chain as they were.
void GVFilterCommands::zaredaFilterSelected(const QString &name) {
    auto layer = currentLayerOrMask();
    auto doc = host_->filterDocument();
    if (!layer || !doc) return;
    if (layer->isLocked()) {
        layer->showLockedWarning();
        return;
    }
    const auto &coders = GVLayer::installedFilterChainCoders();
    auto filter = coders.imageFilterWithName ? coders.imageFilterWithName(name) : nullptr;
    if (!filter) {
        GVLog(QStringLiteral("Could not find the filter '%1'").arg(name));
        return;
    }
    filter->setDefaults();
    // Runs after setDefaults(), which would otherwise overwrite the values the hook sets.
    if (newFilterDefaults()) newFilterDefaults()(*filter, *layer);
    if (!chooseFilesForFilter(name, *filter)) return;
    // For a mask the host layer is selected, but the filter still goes into the mask, because
    // layer was fetched before the selection changes.
    doc->selectLayer(layer->hostIfMask());
    layer->insertStyleChainFilter(filter, 0);
    layer->setShowStyleChain(true);
    // Stores a chain of one, which applyLastZaredaFilter() later rebuilds through its
    // single-filter branch.
    GVLayer::setLastAppliedFilterChain({filter});
    recordChainAsLastFilter();
    host_->showLayerFiltersForLayer(layer, false);
}

// Rebuilds the stored chain from its parameters, so the layer receives new filter objects and does
// not share those of the layer filtered before. Nothing happens when no chain is stored, no coder
// is installed or nothing can be rebuilt.
void GVFilterCommands::applyLastZaredaFilter() {
    auto layer = currentLayerOrMask();
    if (!layer) return;
    if (layer->isLocked()) {
        layer->showLockedWarning();
        return;
    }
    const std::optional<QVariantList> stored = GVLayer::lastAppliedFilterChain();
    const auto &coders = GVLayer::installedFilterChainCoders();
    if (!stored || !coders.filterChainFromParameterList) return;
    GVLayerFilterChain rebuilt = coders.filterChainFromParameterList(*stored);
    if (rebuilt.empty()) return;
    if (rebuilt.size() == 1) {
        // Through the palette with its recorded values.
        if (auto doc = host_->filterDocument()) doc->selectLayer(layer->hostIfMask());
        layer->insertStyleChainFilter(rebuilt.front(), 0);
        layer->setShowStyleChain(true);
        host_->showLayerFiltersForLayer(layer, false);
        return;
    }
    GVLayerFilterChain chain = layer->styleChain();
    // Several filters go behind the existing ones and keep their order: [A, B] with a stored [C,
    // D] becomes [A, B, C, D]. A single filter goes to the front instead, as when it is first
    // chosen.
    chain.insert(chain.end(), rebuilt.begin(), rebuilt.end());
    layer->setStyleChain(chain);
    layer->setShowStyleChain(true);
}

void GVFilterCommands::showLayerFilters() {
    if (auto layer = currentLayerOrMask()) host_->showLayerFiltersForLayer(layer, false);
}

// ---- Plug-in filters ----

void GVFilterCommands::callFilter(const std::shared_ptr<GVPluginInvoker> &invoker, const QString &itemTitle) {
    if (!invoker) return;
    host_->askToCommitCurrentAccessory();
    // A missing capability callback counts as no. A plug-in that works on neither layers nor shape
    // layers takes the image road, which must first pass the host's shape-layer check.
    const bool onLayer = invoker->worksOnLayer && invoker->worksOnLayer(invoker->userObject);
    const bool onShapes = invoker->worksOnShapeLayers && invoker->worksOnShapeLayers(invoker->userObject);
    if (!onLayer && !onShapes && !host_->checkForShapeLayer()) return;
    auto layer = currentLayerOrMask();
    auto doc = host_->filterDocument();
    if (!layer || !doc) return;
    if (layer->isLocked()) {
        layer->showLockedWarning();
        return;
    }
    // Must come before the plug-in runs, since the image road reads the layer's CIImage() below.
    layer->commitDelta();
    auto *bitmap = dynamic_cast<GVBitmapLayer *>(layer.get());
    ci::CIImagePtr result;
    {
        // The entries live only for this block, so they are gone before the result is stored, and
        // also when an exception leaves through a return. Exceptions end here and a failed plug-in
        // changes neither the bitmap nor the Last Filter record.
        GVPluginInvoker::ThreadEntries entries(doc, layer);
        try {
            result = (onLayer || onShapes) ? invoker->invokeWithLayer(layer)
                                           : invoker->invokeWithImage(layer->CIImage());
        } catch (const std::exception &e) {
            GVLog(QStringLiteral("The plug-in filter failed: %1").arg(QString::fromUtf8(e.what())));
            return;
        } catch (...) {
            GVLog(QStringLiteral("The plug-in filter failed."));
            return;
        }
    }
    // A null result, or a layer that is not a bitmap, leaves the image alone and names no undo
    // step.
    if (result && bitmap) {
        bitmap->setCIImage(result);
        // Edit > Undo names the command, as it does for the program's own filters.
        doc->setUndoActionName(lastFilterNameFromTitle(itemTitle));
    }
    // Only image-mode plug-ins that are not file actions become the Last Filter. One that returned
    // no image is still recorded, because it ran without throwing.
    if (!(onLayer || onShapes) && !invoker->isFileAction)
        lastRecord() =
            LastFilterRecord{LastFilterRecord::Kind::Plugin, invoker, lastFilterNameFromTitle(itemTitle)};
}

// ---- Last Filter ----

QString GVFilterCommands::lastFilterNameFromTitle(QString title) {
    // Both endings go, in whichever order they were typed.
    for (bool changed = true; changed;) {
        // Repeats until a pass removes nothing. A title of "Blur", three dots and an ellipsis
        // character loses the ellipsis in the first pass and the dots in the second; the third
        // pass ends the loop.
        changed = false;
        if (title.endsWith(QLatin1String("..."))) title.chop(3), changed = true;
        if (title.endsWith(QChar(0x2026))) title.chop(1), changed = true;
    }
    return title;
}

bool GVFilterCommands::hasLastFilter() {
    const auto &record = lastRecord();
    // A plug-in record is enough by itself; otherwise the answer rests on the chain stored by
    // GVLayer.
    if (record.kind == LastFilterRecord::Kind::Plugin) return true;
    return GVLayer::lastAppliedFilterChain().has_value();
}

QString GVFilterCommands::lastFilterTitle() {
    const auto &record = lastRecord();
    if (record.kind == LastFilterRecord::Kind::Plugin && !record.title.isEmpty()) return record.title;
    // A chain of exactly one filter shows that filter's localized name. Longer chains, unnamed
    // filters and plug-ins with an empty title fall through to the generic title.
    if (record.kind != LastFilterRecord::Kind::Plugin)
        if (auto chain = GVLayer::lastAppliedFilterChain(); chain && chain->size() == 1) {
            const QString name = chain->front().toMap().value(QStringLiteral("name")).toString();
            const QString localized = ci::CIFilter::localizedNameForFilterName(name);
            if (!localized.isEmpty()) return localized;
        }
    return KLLocalizedString("Last Filter");
}

void GVFilterCommands::clearLastFilterSettings() {
    lastRecord() = LastFilterRecord{};
}

void GVFilterCommands::callLastFilter() {
    // Copied, because callFilter() takes the invoker and title by reference and replaces the
    // shared record while it still uses them.
    const LastFilterRecord record = lastRecord();
    if (record.kind == LastFilterRecord::Kind::Plugin && record.invoker) {
        callFilter(record.invoker, record.title);
        return;
    }
    if (GVLayer::lastAppliedFilterChain()) applyLastZaredaFilter();
}

// ---- Filters by name ----

void GVFilterCommands::callFilterWithName(const QString &name) {
    // This road runs a filter on bitmap layers only and writes the pixels, whereas
    // zaredaFilterSelected() adds to the style chain. It does not touch the Last Filter record.
    auto layer = currentLayerOrMask();
    auto bitmap = std::dynamic_pointer_cast<GVBitmapLayer>(layer);
    if (!bitmap) return;
    if (bitmap->isLocked()) {
        bitmap->showLockedWarning();
        return;
    }
    ci::CIFilterPtr filter = ci::CIFilter::filterWithName(name);
    if (!filter) {
        GVLog(QStringLiteral("Could not find the filter '%1'").arg(name));
        return;
    }
    bitmap->willUseUndoAccumulator();
    filter->setDefaults();
    // The colour wells feed the colour inputs, with or without a selection.
    const QStringList keys = filter->inputKeys();
    // Read after setDefaults(), so the wells win over the filter's default colours. The front
    // colour feeds inputColor0 and inputColor alike, the back colour only inputColor1.
    const ci::CIColor front = ciColor(host_->frontColor());
    const ci::CIColor back = ciColor(host_->backColor());
    for (const char *key : {"inputColor0", "inputColor"})
        if (keys.contains(QLatin1String(key)))
            filter->setValue(QVariant::fromValue(front), QString::fromLatin1(key));
    if (keys.contains(QLatin1String("inputColor1")))
        filter->setValue(QVariant::fromValue(back), QStringLiteral("inputColor1"));
    auto *services = servicesOf(*bitmap);
    // With a selection the input image has to come from the selected part, so that method sets
    // inputImage and applies the output itself.
    if (services && services->shouldRestrictToSelection()) {
        applyFilterToLayerWithSelection(filter);
        return;
    }
    const QPointF delta = bitmap->drawDelta();
    ci::CIImagePtr output;
    if (keys.contains(QLatin1String("inputImage"))) {
        filter->setValue(QVariant::fromValue(bitmap->CIImage()), QStringLiteral("inputImage"));
        output = filter->outputImage();
        // Cancels the shift that applyImageToLayer() adds: with a delta of (10, 5) the output
        // moves by (-10, -5) here and by (10, 5) there, and stays in place.
        if (output) output = output->imageByTranslating(-delta.x(), -delta.y());
    } else {
        output = filter->outputImage();
        // A filter without an input image may fill the infinite plane, which has to be cut to a
        // finite rectangle before it can become the layer's image.
        if (output && ci::CIRectIsInfinite(output->extent()))
            output = output->imageByCroppingToRect(bitmap->unionWithCanvasFrame());
        // With the delta at zero applyImageToLayer() adds no shift, so the generated image needs
        // no opposite translation.
        bitmap->setDrawDelta(QPointF());
    }
    if (output) applyImageToLayer(output);
}

void GVFilterCommands::applyFilterToLayerWithSelection(const ci::CIFilterPtr &filter) {
    auto bitmap = std::dynamic_pointer_cast<GVBitmapLayer>(currentLayerOrMask());
    if (!bitmap || !filter) return;
    if (bitmap->isLocked()) {
        bitmap->showLockedWarning();
        return;
    }
    // A generator has no inputImage and is run as it is; the mask in the compositing step then
    // limits it to the selection.
    if (filter->inputKeys().contains(QLatin1String("inputImage")))
        filter->setValue(QVariant::fromValue(bitmap->CIImageFromSelection()), QStringLiteral("inputImage"));
    if (auto output = filter->outputImage()) applyImageToLayer(output);
}

// Stores a filter's output as the bitmap's image. Without a selection the image is expected with
// the draw delta already taken off, since the delta is added here; with one, the compositing step
// does the placing.
void GVFilterCommands::applyImageToLayer(const ci::CIImagePtr &image) {
    auto bitmap = std::dynamic_pointer_cast<GVBitmapLayer>(currentLayerOrMask());
    if (!bitmap || !image) return;
    if (bitmap->isLocked()) {
        bitmap->showLockedWarning();
        return;
    }
    auto *services = servicesOf(*bitmap);
    ci::CIImagePtr result;
    if (services && services->shouldRestrictToSelection()) {
        result = compositedImageFromFilterWithSelect(image);
    } else {
        const QPointF delta = bitmap->drawDelta();
        result = image->imageByTranslating(delta.x(), delta.y());
    }
    // A composite that yields no image leaves the bitmap unchanged.
    if (result) bitmap->setCIImage(result);
}

ci::CIImagePtr GVFilterCommands::compositedImageFromFilterWithSelect(const ci::CIImagePtr &image) {
    auto bitmap = std::dynamic_pointer_cast<GVBitmapLayer>(currentLayerOrMask());
    if (!bitmap || !image) return nullptr;
    // The origin of this rectangle places the filtered piece back over the selection; its size is
    // not used.
    const QRectF rect = bitmap->translatedCanvasSelectionRectForLayer();
    // During a replay the cut-out taken before the filters ran is the background; at other times
    // it is made from the bitmap now.
    ci::CIImagePtr background = replayCutOut_ ? replayCutOut_ : bitmap->CIImageWithSelectionCutOut();
    const QPointF delta = bitmap->drawDelta();
    // Both shifts add up: a selection at (40, 30) with a delta of (10, 5) moves the image by (50,
    // 35).
    ci::CIImagePtr moved =
        image->imageByTranslating(rect.x(), rect.y())->imageByTranslating(delta.x(), delta.y());
    auto *services = servicesOf(*bitmap);
    auto mask = services ? services->selectionMaskLayer() : nullptr;
    ci::CIImagePtr maskImage = mask ? mask->CIImageForMasking() : nullptr;
    // Without a mask or a background there is nothing to blend, so the moved image alone is the
    // result.
    if (!maskImage || !background) return moved;
    ci::CIFilterPtr blend = ci::CIFilter::filterWithName(QStringLiteral("CIBlendWithMask"));
    if (!blend) return moved;
    // CIBlendWithMask shows the filtered image where the mask is white and the background where it
    // is black, with a mix between, so soft selection edges stay soft.
    blend->setValue(QVariant::fromValue(moved), QStringLiteral("inputImage"));
    blend->setValue(QVariant::fromValue(background), QStringLiteral("inputBackgroundImage"));
    blend->setValue(QVariant::fromValue(maskImage), QStringLiteral("inputMaskImage"));
    return blend->outputImage();
}

// ---- Replaying ----

QTransform GVFilterCommands::transformFromSavedParameters(const QVariantMap &saved, const QRectF &start) {
    // A missing key reads as 0, which suits offsets and angles but not scales.
    auto f = [&](const char *key) { return saved.value(QString::fromLatin1(key)).toDouble(); };
    // Offsets are saved as fractions of the starting extent, so they fit images of another size:
    // tx 0.5 with a width of 200 and x of 10 gives 110.
    const double tx = f("tx") * start.width() + start.x();
    const double ty = f("ty") * start.height() + start.y();
    // The skew angle is in degrees; the matrix takes its tangent.
    const QTransform skew(1, 0, std::tan(qDegreesToRadians(f("sk"))), 1, 0, 0);
    QTransform t;
    t.translate(tx, ty);
    // A missing scale has to be 1, as 0 would collapse the image.
    t.scale(saved.contains(QStringLiteral("sx")) ? f("sx") : 1,
            saved.contains(QStringLiteral("sy")) ? f("sy") : 1);
    // Order matters. QTransform's own translate, scale and rotate act before what is already
    // there, while this product acts after it, so a point is rotated, scaled, moved and finally
    // skewed.
    t = t * skew;
    // Turns the saved angle the other way round: 90 becomes 270.
    t.rotate(360 - f("r"));
    return t;
}

// Turns one saved value into the type the filter input expects. An invalid QVariant means the
// value could not be read, and the replay then keeps the filter's default.
QVariant GVFilterCommands::valueFromSavedParameter(const QString &attributeClass, const QVariant &saved) {
    if (attributeClass == QLatin1String("CIColor")) {
        auto color = colorFromString(saved.toString());
        return color ? QVariant::fromValue(*color) : QVariant();
    }
    if (attributeClass == QLatin1String("NSNumber"))
        return saved.canConvert<double>() ? QVariant(saved.toDouble()) : QVariant();
    if (attributeClass == QLatin1String("CIVector")) {
        const QVariantMap map = saved.toMap();
        auto v = [&](const char *key) { return map.value(QString::fromLatin1(key)).toDouble(); };
        // The number of saved entries picks the vector's length, so a map with X and Y gives a
        // two-part vector; an empty map or more than four entries gives no value.
        switch (map.size()) {
        case 1:
            return QVariant::fromValue(ci::CIVector::vectorWithX(v("X")));
        case 2:
            return QVariant::fromValue(ci::CIVector::vectorWithX(v("X"), v("Y")));
        case 3:
            return QVariant::fromValue(ci::CIVector::vectorWithX(v("X"), v("Y"), v("Z")));
        case 4:
            return QVariant::fromValue(ci::CIVector::vectorWithX(v("X"), v("Y"), v("Z"), v("W")));
        default:
            return {};
        }
    }
    GVLog(QStringLiteral("don't know how to handle: %1").arg(attributeClass));
    return {};
}

// Runs the saved filters one after another on the bitmap, or on its selected part, each taking the
// output of the one before. The bitmap is written once, at the end, by applyImageToLayer().
void GVFilterCommands::replaySavedParameterList(const QVariantList &list) {
    if (!host_->checkForShapeLayer()) return;
    auto bitmap = std::dynamic_pointer_cast<GVBitmapLayer>(currentLayerOrMask());
    if (!bitmap) return;
    if (bitmap->isLocked()) {
        bitmap->showLockedWarning();
        return;
    }
    auto *services = servicesOf(*bitmap);
    const bool selection = services && services->hasSelection();
    ci::CIImagePtr running;
    if (selection) {
        replayCutOut_ = bitmap->CIImageWithSelectionCutOut();
        running = bitmap->CIImageFromSelection();
    } else {
        running = bitmap->CIImage();
    }
    if (!running) return;
    // Kept from before the first filter, so saved offsets and crops refer to the original extent
    // even after a filter has enlarged the image.
    const QRectF start = running->extent();
    // Starts at 1: the first element of the list is not run as a filter.
    for (qsizetype i = 1; i < list.size(); ++i) {
        const QVariantMap element = list[i].toMap();
        ci::CIFilterPtr filter =
            ci::CIFilter::filterWithName(element.value(ci::kCIAttributeFilterName).toString());
        // An element whose filter is not available is passed over, and the next one works on the
        // same running image.
        if (!filter) continue;
        filter->setDefaults();
        for (const QString &key : filter->inputKeys()) {
            const QVariant attribute = filter->attributes().value(key);
            // Entries of the attributes that are not maps do not describe an input, so they name
            // no class to convert to.
            if (attribute.typeId() != QMetaType::QVariantMap) continue;
            const QString cls = attribute.toMap().value(ci::kCIAttributeClass).toString();
            QVariant value;
            if (cls == QLatin1String("CIImage")) {
                // Only inputImage receives the running image; other image inputs keep their
                // defaults.
                if (key == QLatin1String("inputImage")) value = QVariant::fromValue(running);
            } else if (cls == QLatin1String("NSAffineTransform")) {
                value = QVariant::fromValue(transformFromSavedParameters(element.value(key).toMap(), start));
            } else {
                value = valueFromSavedParameter(cls, element.value(key));
            }
            // Setting an invalid value would wipe out the default from setDefaults().
            if (value.isValid()) filter->setValue(value, key);
        }
        ci::CIImagePtr output = filter->outputImage();
        // An infinite output would give the following filters and the final image no usable
        // bounds.
        if (output && ci::CIRectIsInfinite(output->extent())) output = output->imageByCroppingToRect(start);
        // A filter without output is skipped in effect, since the previous image stays the running
        // one.
        if (output) running = output;
    }
    if (!selection) {
        // Taken off because applyImageToLayer() adds the delta again. The selected part needs no
        // such shift, as it is placed by the selection's rectangle.
        const QPointF delta = bitmap->drawDelta();
        running = running->imageByTranslating(-delta.x(), -delta.y());
    }
    applyImageToLayer(running);
    replayCutOut_.reset();
}
