// The document commands of other programs: crop, resize image and canvas, trim, flip, rotate,
// delete a layer, undo and redo, merge and auto levels, save; the workflow actions' export, scale,
// trim and watermark; the clipboard, selections and fill; filters and presets; text replacement and
// the command bar. Each reads its arguments by key, refuses bad ones with the error the sender sees
// and changes nothing then; the work is the menu command's, with its undo step. What lives above the
// document (canvas, window, presets, encoder, command bar) is reached through
// GVDocumentScriptingServices.

#include "document/GVDocumentScriptingCommands.h"

#include "ae/AppleEvent.h"
#include "ae/ObjectReference.h"
#include "ae/ScriptingDictionary.h"
#include "ci/CIColor.h"
#include "ci/CIFilter.h"
#include "ci/CIVector.h"
#include "document/GVDocument.h"
#include "document/GVDocumentScripting.h"
#include "document/GVDocumentScriptingServices.h"
#include "document/GVImageHelpers.h"
#include "foundation/GVLog.h"
#include "foundation/KLColorAdditions.h"
#include "layers/GVBitmapLayer.h"
#include "layers/GVCanvasInterface.h"
#include "layers/GVGroupLayer.h"
#include "layers/GVLayerCanvasServices.h"
#include "layers/GVLayerScripting.h"
#include "ns/Error.h"
#include "ns/UndoManager.h"
#include "ns/UserDefaults.h"

#include <QFileInfo>
#include <QUrl>
#include <cmath>
#include <optional>

namespace {

// Error number for failures that carry none of their own. The delete command sends 1 instead, and
// save prefers the code of the write error.
constexpr int kScriptError = -10000;

// Returns void, so a handler can write "return fail(...)" to record the error and stop in one
// statement. It does not stop the handler by itself.
void fail(ae::ScriptCommand &command, const QString &text, int number = kScriptError) {
    command.setScriptErrorNumber(number);
    command.setScriptErrorString(text);
}

// A list argument of integers; none when it is not a list.
std::optional<QList<int>> integers(const QVariant &value) {
    if (value.metaType() != QMetaType::fromType<QVariantList>()) return std::nullopt;
    QList<int> numbers;
    // Each item goes through a double and is cut toward zero, so 10.9 becomes 10 and -0.5 becomes
    // 0. An item that is not a number becomes 0 and does not reject the list, so callers check
    // only the length.
    for (const QVariant &item : value.toList())
        numbers.append(int(item.toDouble()));
    return numbers;
}

// The four numbers are x, y, width and height, in the order QRectF takes them, not two corners:
// 10, 20, 100, 50 crops to the area ending at 110, 70.
void crop(GVDocument &document, ae::ScriptCommand &command) {
    if (!command.hasArgument(QStringLiteral("rect")))
        return fail(command, QStringLiteral("Need to supply bounds for the crop"));
    const auto rect = integers(command.argument(QStringLiteral("rect")));
    if (!rect || rect->size() != 4)
        return fail(command, QStringLiteral("The bounds must be a list of 4 integers"));
    document.cropToRect(QRectF((*rect)[0], (*rect)[1], (*rect)[2], (*rect)[3]));
}

// Resolution may come alone or with a size. With both sides given the image takes exactly that
// size, even if it distorts; with one side, scaleImageToWidth or scaleImageToHeight derives the
// other in proportion.
void resizeImage(GVDocument &document, ae::ScriptCommand &command) {
    const bool hasWidth = command.hasArgument(QStringLiteral("width"));
    const bool hasHeight = command.hasArgument(QStringLiteral("height"));
    const bool hasResolution = command.hasArgument(QStringLiteral("resolution"));
    if (!hasWidth && !hasHeight && !hasResolution)
        return fail(command, QStringLiteral("You need to supply either a width, height, or resolution"));
    if (hasResolution) {
        // Cut to a whole number before the test, so 72.9 sets 72 and 0.9 is refused.
        const int resolution = int(command.argument(QStringLiteral("resolution")).toDouble());
        if (resolution < 1) return fail(command, QStringLiteral("The resolution needs to be greater than 0"));
        document.setDpi(QSizeF(resolution, resolution));
    }
    const double width = command.argument(QStringLiteral("width")).toDouble();
    const double height = command.argument(QStringLiteral("height")).toDouble();
    // The has-flags decide whether a side is judged at all, since a missing argument also reads as
    // 0. The scale methods would merely log a side below 1; testing here lets the sender see the
    // error.
    if (hasWidth && int(width) < 1) return fail(command, QStringLiteral("The width must be greater than 0"));
    if (!hasWidth && !hasHeight) return;
    if (hasHeight && int(height) < 1)
        return fail(command, QStringLiteral("The height must be greater than 0"));
    if (hasWidth && hasHeight)
        document.scaleImageToSize(QSizeF(float(width), float(height)));
    else if (hasHeight)
        document.scaleImageToHeight(height);
    else
        document.scaleImageToWidth(width);
}

// Changes the canvas and does not resample the image. A missing side keeps its present value and
// is not derived in proportion: width 1000 on an 800 x 600 canvas gives 1000 x 600.
void resizeCanvas(GVDocument &document, ae::ScriptCommand &command) {
    const bool hasWidth = command.hasArgument(QStringLiteral("width"));
    const bool hasHeight = command.hasArgument(QStringLiteral("height"));
    if (!hasWidth && !hasHeight)
        return fail(command, QStringLiteral("You need to supply either a width, height"));
    const double width = command.argument(QStringLiteral("width")).toDouble();
    const double height = command.argument(QStringLiteral("height")).toDouble();
    // The test is on the whole part, so 0.5 is refused as 0 while 1.5 passes and goes on
    // unrounded.
    if (hasWidth && int(width) <= 0) return fail(command, QStringLiteral("The width must be greater than 0"));
    if (hasHeight && int(height) <= 0)
        return fail(command, QStringLiteral("The height must be greater than 0"));
    const QSizeF size(hasWidth ? float(width) : document.canvasSize().width(),
                      hasHeight ? float(height) : document.canvasSize().height());
    // The same size again is no change, and no undo step.
    if (size == document.canvasSize()) return;
    // A missing anchor reads as 0 and is passed on as such.
    document.setCanvasSize(size, command.argument(QStringLiteral("anchor")).toInt());
}

void flipCanvas(GVDocument &document, ae::ScriptCommand &command) {
    // Only the exact text "vert" selects a vertical flip; a missing or different direction flips
    // horizontally.
    const bool vertical = command.argument(QStringLiteral("direction")).toString() == QLatin1String("vert");
    GVDocumentScripting::flipCanvasWithDirection(document, vertical ? QStringLiteral("vertical")
                                                                    : QStringLiteral("horizontal"));
}

void rotateCanvas(GVDocument &document, ae::ScriptCommand &command) {
    GVDocumentScripting::rotateCanvas(document, float(command.argument(QStringLiteral("angle")).toDouble()));
}

// Reduces three ways of naming a layer to a form and a selector: an object reference, a plain text
// taken as a name, or a number taken as an index. Text is tested before numbers, so "3" means the
// layer called 3 and not an index.
void deleteLayer(GVDocument &document, ae::ScriptCommand &command) {
    const QVariant target = command.directParameter();
    QString form;
    QVariant selector;
    if (const auto reference = ae::ObjectReference::fromDescriptor(target)) {
        form = reference->form();
        selector = reference->selector();
    } else if (target.metaType() == QMetaType::fromType<QString>()) {
        form = QStringLiteral("name"), selector = target;
    } else if (target.canConvert<qlonglong>() && target.isValid()) {
        form = QStringLiteral("indx"), selector = target;
    }
    const auto group = document.baseGroup();
    if (form == QLatin1String("indx")) {
        // Indexes count from 0 among the direct children of the base group: with three layers 0 to
        // 2 are accepted, and -1 or 3 is refused.
        const qint64 index = selector.toLongLong();
        const qint64 count = qint64(group->layers().size());
        // A negative index is as far out as one past the end.
        if (index < 0 || index >= count)
            return fail(command,
                        QStringLiteral("The index %1 is beyond the layer count (%2)").arg(index).arg(count),
                        1);
        group->removeLayerAtIndex(size_t(index));
    } else if (form == QLatin1String("name")) {
        const QString name = selector.toString();
        // With several layers of the same name only the first one found is deleted.
        const auto layer = group->firstLayerNamed(name);
        if (!layer) {
            const QString text = QStringLiteral("Can't find layer named '%1'").arg(name);
            GVLog(text);
            return fail(command, text, 1);
        }
        // The layer is removed through its own parent, which need not be the base group.
        if (auto parent = layer->parentGroup()) parent->removeLayer(layer);
    } else {
        GVLog(QStringLiteral("Not sure how to delete %1").arg(target.toString()));
    }
    if (auto canvas = document.canvas()) canvas->setNeedsDisplay();
}

// Tells from the arguments whether a save names a destination. It looks at the same two places as
// save below, so a new way of giving the path has to be added to both.
bool saveNamesFiles(const ae::ScriptCommand &command) {
    return command.directParameter().isValid() || command.hasArgument(QStringLiteral("File"));
}

// Writes a copy when a path is given and saves the document in place when none is. The result is
// the file's URL, or an empty value if nothing was written.
void save(GVDocument &document, ae::ScriptCommand &command) {
    // The direct parameter wins; the File argument is read only when the first yields no path.
    QString destination = ae::filePathFromValue(command.directParameter());
    if (destination.isEmpty()) destination = command.argument(QStringLiteral("File")).toString();
    const QString type = command.hasArgument(QStringLiteral("FileType"))
                             ? command.argument(QStringLiteral("FileType")).toString()
                             : document.fileType();
    ns::Error error;
    bool written = false;
    QString path = destination;
    if (!destination.isEmpty()) {
        // A copy: the document keeps its own file.
        written = document.writeToFile(destination, type, ns::Document::SaveOperationType::SaveTo, QString(),
                                       &error);
    } else if (!document.filePath().isEmpty()) {
        // A document that already has a file is saved under its own path, and that path becomes
        // the result.
        path = document.filePath();
        written = document.saveToFile(path, type, ns::Document::SaveOperationType::Save, &error);
    } else {
        GVLog(QStringLiteral("No valid save location provided."));
        command.setResult({});
        return;
    }
    if (!written) {
        // An error without a code would report 0, which reads as no error, so the general script
        // error number takes its place.
        fail(command, error.localizedDescription(), error.code() ? int(error.code()) : kScriptError);
        command.setResult({});
        return;
    }
    command.setResult(ae::fileURLDescriptor(QUrl::fromLocalFile(path)));
}

// For commands whose file paths lie inside a record or are a required argument, so there is no
// need to look at the arguments first.
bool always(const ae::ScriptCommand &) {
    return true;
}

// Short access to the shared services. Their members are callables that may be unset, so each use
// below tests the one it needs first.
GVDocumentScriptingServices &S() {
    return GVDocumentScriptingServices::shared();
}

// Calls a service that takes just the document; an unset one is skipped, and the sender gets no
// error.
template <class F> void callService(const F &service, GVDocument &document) {
    if (service) service(document);
}

// A record argument as a dictionary: a 'reco' descriptor by the record rule (texts, numbers and
// booleans as text, lists and records as their descriptors), a dictionary as it came.
QVariantMap recordArgument(const ae::ScriptCommand &command, const QString &key) {
    const QVariant value = command.argument(key);
    ae::Descriptor descriptor;
    if (ae::isDescriptor(value, &descriptor) && descriptor.type == QLatin1String("reco"))
        return GVLayerScripting::scriptingRecordWithDescriptor(value);
    return value.toMap();
}

// Compares keys without regard to case, because webExport lowers them too: "File", "FILE" and
// "file" all count.
bool webExportNamesFiles(const ae::ScriptCommand &command) {
    for (const QString &key : command.evaluatedArguments().keys())
        if (key.toLower() == QLatin1String("file")) return true;
    return false;
}

void webExport(GVDocument &document, ae::ScriptCommand &command) {
    QVariantMap options;
    const QVariantMap arguments = command.evaluatedArguments();
    // Keys are lowered so the export options match in whatever case the sender wrote them. If two
    // differ only in case, the later in map order wins: "File" sorts before "file", so the value
    // of "file" stays.
    for (auto it = arguments.begin(); it != arguments.end(); ++it)
        if (!it.key().isEmpty()) options.insert(it.key().toLower(), it.value());
    QString error;
    GVDocumentScripting::webExportWithOptions(document, options, &error);
    if (!error.isEmpty()) fail(command, error);
}

// The options travel as one record, and the document's own error text is what the sender sees on
// failure.
void automatorExport(GVDocument &document, ae::ScriptCommand &command) {
    ns::Error error;
    if (!document.exportAutomator(recordArgument(command, QStringLiteral("options")), &error))
        fail(command, error.localizedDescription());
}

void automatorScale(GVDocument &document, ae::ScriptCommand &command) {
    document.scaleAutomatorCommand(recordArgument(command, QStringLiteral("options")));
}

void automatorTrim(GVDocument &document, ae::ScriptCommand &command) {
    const QVariantMap options = recordArgument(command, QStringLiteral("options"));
    // Missing options read as 0, so an absent trimOptIndex passes false and an absent tolerance
    // passes 0.
    GVDocumentScripting::automatorTrim(document, options.value(QStringLiteral("trimOptIndex")).toInt() != 0,
                                       options.value(QStringLiteral("tolerance")).toInt());
}

void automatorWatermark(GVDocument &document, ae::ScriptCommand &command) {
    const QVariantMap options = recordArgument(command, QStringLiteral("options"));
    auto layer = GVDocumentScripting::addLayerWithImagePath(
        document, ae::filePathFromValue(options.value(QStringLiteral("watermarkFile"))),
        options.value(QStringLiteral("anchor")).toString());
    // Opacity is cut down to whole hundredths, so 0.759 becomes 0.75. Without the option, or when
    // no layer could be added, nothing is set.
    if (layer && options.contains(QStringLiteral("opacity")))
        layer->setOpacity(float(std::floor(options.value(QStringLiteral("opacity")).toDouble() * 100) / 100));
}

// Answers with a reference to the new layer, so a script can go on working with it; when nothing
// was pasted the result is empty.
void paste(GVDocument &document, ae::ScriptCommand &command) {
    auto layer = document.pasteReturningLayer();
    command.setResult(layer ? GVDocumentScripting::layerReference(document, layer) : QVariant());
}

// Acts on the current layer; with none there is nothing to clear and the command ends without an
// error.
void clearLayer(GVDocument &document, ae::ScriptCommand &) {
    if (auto layer = document.currentLayer()) layer->deleteAction();
}

void cutLayer(GVDocument &document, ae::ScriptCommand &) {
    if (auto layer = document.currentLayer()) layer->cut();
}

// Needs a bitmap as the current layer. On any other layer, or with a location that is not a list
// of two numbers, the selection stays as it is and the sender gets no script error.
void wandSelect(GVDocument &document, ae::ScriptCommand &command) {
    auto layer = document.currentLayer();
    if (!layer || !layer->isBitmap()) return;
    const auto location = integers(command.argument(QStringLiteral("location")));
    if (!location || location->size() != 2) {
        GVLog(
            QStringLiteral("Bad location: %1").arg(command.argument(QStringLiteral("location")).toString()));
        return;
    }
    // The tolerance is not part of the service call; it goes through the user defaults, so it has
    // to be stored before the call. Nothing here puts the old value back, so it outlasts the
    // command.
    if (command.hasArgument(QStringLiteral("tolerance")))
        ns::UserDefaults::standardUserDefaults().setObject(
            command.argument(QStringLiteral("tolerance")).toDouble(), QStringLiteral("magicTolerance"));
    if (S().magicWandSelect)
        S().magicWandSelect(document, QPoint((*location)[0], (*location)[1]),
                            command.argument(QStringLiteral("mode")).toInt());
}

// Without a colorlist the colour stays unset and GVDocumentScripting::fill gets an empty optional,
// which differs from being given black.
void fill(GVDocument &document, ae::ScriptCommand &command) {
    std::optional<QColor> color;
    if (command.hasArgument(QStringLiteral("colorlist"))) {
        const QVariantList items = command.argument(QStringLiteral("colorlist")).toList();
        if (items.size() != 3 && items.size() != 4)
            return fail(command, QStringLiteral("Invalid color, must be a list of 3 or 4 integers"));
        // Components run from 0 to 65535 and are mapped to 0 to 1: 65535 gives 1.0 and 13107 gives
        // 0.2. Values outside the range are clamped, as QColor::fromRgbF expects fractions.
        auto component = [&](int i) { return std::clamp(items[i].toDouble() / 65535.0, 0.0, 1.0); };
        // Three components mean an opaque colour; a fourth is the alpha, on the same scale.
        color = QColor::fromRgbF(float(component(0)), float(component(1)), float(component(2)),
                                 items.size() == 4 ? float(component(3)) : 1.0f);
    }
    GVDocumentScripting::fill(document, color);
}

// Selection rectangles come unresolved: a list of four integers.
std::optional<QRectF> frameArgument(ae::ScriptCommand &command, const QString &missing,
                                    const QString &notFour) {
    // Shared by the oval and frame commands, which pass in their own wording for the two errors.
    // An empty return means the error is already recorded, so the caller just stops.
    if (!command.hasArgument(QStringLiteral("rect"))) {
        fail(command, missing);
        return std::nullopt;
    }
    const auto rect = integers(command.arguments().value(QStringLiteral("rect")));
    if (!rect || rect->size() != 4) {
        fail(command, notFour);
        return std::nullopt;
    }
    return QRectF((*rect)[0], (*rect)[1], (*rect)[2], (*rect)[3]);
}

void selectOval(GVDocument &document, ae::ScriptCommand &command) {
    const auto rect = frameArgument(command, QStringLiteral("Need to supply oval frame for the select"),
                                    QStringLiteral("The oval frame must be a list of 4 integers"));
    // A missing mode reads as 0.
    if (rect)
        GVDocumentScripting::selectOval(document, *rect, command.argument(QStringLiteral("mode")).toInt());
}

void selectFrame(GVDocument &document, ae::ScriptCommand &command) {
    const auto rect = frameArgument(command, QStringLiteral("Need to supply frame for the select"),
                                    QStringLiteral("The frame must be a list of 4 integers"));
    if (rect)
        GVDocumentScripting::selectFrame(document, *rect, command.argument(QStringLiteral("mode")).toInt());
}

// Checks the file before touching the layers: it must be given as a file URL and exist as a
// regular file. A plain path such as /tmp/a.png is refused even if the file is there.
void insertImage(GVDocument &document, ae::ScriptCommand &command) {
    const QVariant file = command.arguments().value(QStringLiteral("file"));
    const QString path = ae::filePathFromValue(file);
    ae::Descriptor descriptor;
    // Two spellings are accepted, a "furl" descriptor and a text beginning with "file:".
    const bool isFileURL =
        (ae::isDescriptor(file, &descriptor) && descriptor.type == QLatin1String("furl")) ||
        file.toString().startsWith(QLatin1String("file:"));
    if (!isFileURL || path.isEmpty() || !QFileInfo(path).isFile()) {
        GVLog(QStringLiteral("scriptingInsertImageAtIndex: the file %1 is not a file URL")
                  .arg(file.toString()));
        // The beep is reached through the canvas, so a document without one only writes the log
        // line.
        if (auto canvas = document.canvas())
            if (auto *services = dynamic_cast<GVLayerCanvasServices *>(canvas.get())) services->beep();
        return;
    }
    const auto group = document.baseGroup();
    const qint64 count = qint64(group->layers().size());
    // Without an index the image goes after the last layer. A given index is pulled into range,
    // not refused as in the delete command: with three layers -5 becomes 0 and 99 becomes 3.
    const qint64 index =
        command.hasArgument(QStringLiteral("index"))
            ? std::clamp(command.argument(QStringLiteral("index")).toLongLong(), qint64(0), count)
            : count;
    const cg::ImageRef image = GVCreateImageFromFilePath(path);
    if (!image) {
        GVLog(QStringLiteral("Could not make an image out of '%1'").arg(path));
        return;
    }
    // Named after the file without its extension.
    group->insertCGImage(image, size_t(index), QFileInfo(path).completeBaseName());
}

// The text of a filter parameter value: a colour of a list of 3 or 4 reals or of "#rrggbb", else
// green.
ci::CIColor colorParameter(const QVariant &value) {
    if (value.metaType() == QMetaType::fromType<QVariantList>()) {
        const QVariantList list = value.toList();
        // These components are used as they stand, with 1.0 as full strength, unlike the 0 to
        // 65535 scale of the fill command. A missing fourth one means opaque.
        if (list.size() == 3 || list.size() == 4)
            return ci::CIColor(list[0].toDouble(), list[1].toDouble(), list[2].toDouble(),
                               list.size() == 4 ? list[3].toDouble() : 1.0);
    } else if (value.metaType() == QMetaType::fromType<QString>() && value.toString().startsWith(u'#')) {
        const cg::Color color = colorWithHex(value.toString());
        // A text that starts with # but does not parse falls through to the default at the end.
        if (color.isValid()) {
            const QColor q = color.toQColor();
            return ci::CIColor(q.redF(), q.greenF(), q.blueF(), q.alphaF());
        }
    }
    return ci::CIColor(0, 1, 0, 1);
}

// Checks the name and the parameters first, then converts each value to the type the filter
// declares for that key, and appends the filter to the current layer. With no current layer
// nothing is added.
void appendFilter(GVDocument &document, ae::ScriptCommand &command) {
    const QVariant nameValue = command.argument(QStringLiteral("name"));
    if (nameValue.metaType() != QMetaType::fromType<QString>())
        return fail(command, QStringLiteral("Filter name must be a string."));
    const QString name = nameValue.toString();
    // This instance serves to prove that the name exists and to read its attributes; the layer
    // receives the name and the converted values, not this object.
    const ci::CIFilterPtr filter = ci::CIFilter::filterWithName(name);
    if (!filter) return fail(command, QStringLiteral("The filter '%1' does not exist").arg(name));
    QVariantMap parameters;
    if (command.hasArgument(QStringLiteral("parameters"))) {
        const QVariant given = command.argument(QStringLiteral("parameters"));
        ae::Descriptor descriptor;
        const bool isRecord =
            ae::isDescriptor(given, &descriptor) && descriptor.type == QLatin1String("reco");
        // Tested before recordArgument, which would turn any other kind of value into an empty map
        // and so hide the mistake from the sender.
        if (!isRecord && given.metaType() != QMetaType::fromType<QVariantMap>())
            return fail(command, QStringLiteral("Filter parameters must be a record or dictionary."));
        parameters = recordArgument(command, QStringLiteral("parameters"));
    }
    QVariantMap converted;
    for (auto it = parameters.begin(); it != parameters.end(); ++it) {
        // A key the filter does not declare yields an empty attribute map, matches neither the
        // colour nor the vector case, and is passed on unchanged.
        const QVariantMap attribute = filter->attributes().value(it.key()).toMap();
        const QString attributeClass = attribute.value(ci::kCIAttributeClass).toString();
        const QString type = attribute.value(ci::kCIAttributeType).toString();
        if (attributeClass == QLatin1String("CIColor") || type == ci::kCIAttributeTypeColor ||
            type == ci::kCIAttributeTypeOpaqueColor) {
            converted.insert(it.key(), QVariant::fromValue(colorParameter(it.value())));
        } else if (attributeClass == QLatin1String("CIVector") || type == ci::kCIAttributeTypePosition ||
                   type == ci::kCIAttributeTypeOffset) {
            // Only a list of exactly two reals is a position; anything else is dropped.
            const QVariantList list = it.value().toList();
            if (it.value().metaType() == QMetaType::fromType<QVariantList>() && list.size() == 2)
                converted.insert(it.key(), QVariant::fromValue(ci::CIVector::vectorWithX(
                                               list[0].toDouble(), list[1].toDouble())));
        } else {
            converted.insert(it.key(), it.value());
        }
    }
    if (auto layer = document.currentLayer()) layer->appendFilterWithName(name, converted);
}

void callFilter(GVDocument &document, ae::ScriptCommand &command) {
    GVDocumentScripting::callFilterNamed(document, command.argument(QStringLiteral("name")).toString());
}

// A missing name is answered with a beep and a log line, not with a script error.
void loadFilterPreset(GVDocument &document, ae::ScriptCommand &command) {
    if (!command.hasArgument(QStringLiteral("name"))) {
        if (auto canvas = document.canvas())
            if (auto *services = dynamic_cast<GVLayerCanvasServices *>(canvas.get())) services->beep();
        GVLog(
            QStringLiteral("Required argument 'name' was missing for scriptingLoadFilterPresetFilterNamed"));
        return;
    }
    if (auto layer = document.currentLayer())
        GVDocumentScripting::loadFilterPreset(document, layer,
                                              command.argument(QStringLiteral("name")).toString());
}

void callFilterPreset(GVDocument &document, ae::ScriptCommand &command) {
    const QString name = command.argument(QStringLiteral("presetName")).toString().trimmed();
    const auto layer = document.currentLayer();
    // The service has the first try and returns true when it has dealt with the preset. With no
    // layer, no service or a false return, the document looks for the preset by the same trimmed
    // name.
    if (layer && S().loadPresetToLayer && S().loadPresetToLayer(document, name, layer)) return;
    document.automatorCallFilterPreset(name);
}

void addLayerMask(GVDocument &document, ae::ScriptCommand &) {
    if (auto layer = document.currentLayer()) layer->addMask();
}

// An empty search text is refused, while an empty replacement is allowed and deletes each match.
// Only a replaceText that is absent altogether is an error.
void replaceText(GVDocument &document, ae::ScriptCommand &command) {
    if (!command.hasArgument(QStringLiteral("searchText")))
        return fail(command, QStringLiteral("Missing search text"));
    const QString search = command.argument(QStringLiteral("searchText")).toString();
    if (search.isEmpty()) return fail(command, QStringLiteral("Empty search text"));
    if (!command.hasArgument(QStringLiteral("replaceText")))
        return fail(command, QStringLiteral("Missing replace text"));
    document.baseGroup()->replaceOccurrencesOfString(
        search, command.argument(QStringLiteral("replaceText")).toString());
}

// Addresses text boxes by their meta ID and not by their present text. As in replaceText, an empty
// new text is accepted; a missing format is passed on as an empty string.
void setTextWithMetaID(GVDocument &document, ae::ScriptCommand &command) {
    if (!command.hasArgument(QStringLiteral("shapeMetaID")))
        return fail(command, QStringLiteral("Missing Meta ID"));
    const QString metaID = command.argument(QStringLiteral("shapeMetaID")).toString();
    if (metaID.isEmpty()) return fail(command, QStringLiteral("Empty Meta ID"));
    if (!command.hasArgument(QStringLiteral("replaceText")))
        return fail(command, QStringLiteral("Missing replace text"));
    document.baseGroup()->setTextBoxContentsTo(command.argument(QStringLiteral("replaceText")).toString(),
                                               metaID, command.argument(QStringLiteral("format")).toString());
}

void runCommandBarAction(GVDocument &document, ae::ScriptCommand &command) {
    if (!command.hasArgument(QStringLiteral("actionName")))
        return fail(command, QStringLiteral("Missing named action"));
    const QString name = command.argument(QStringLiteral("actionName")).toString();
    const QString title = GVDocumentScripting::callActionBarWithCommandName(document, name);
    // Null, not merely empty, is the sign that no action matched, so an action whose title is an
    // empty string still counts as found.
    if (title.isNull())
        return fail(command, QStringLiteral("Could not find an action matching '%1'").arg(name));
    command.setResult(title);
}

} // namespace

// Maps each command name to its handler, with an optional third entry, a test on the command that
// concerns the files it names. Commands that need only one call are written in place as lambdas;
// the others point to the functions above.
const std::vector<GVDocumentScriptCommand> &GVDocumentScriptCommands() {
    // Built once on the first call and then shared, so callers may keep the reference for the life
    // of the program.
    static const std::vector<GVDocumentScriptCommand> commands = {
        {"crop", &crop},
        {"undo", [](GVDocument &d, ae::ScriptCommand &) { GVDocumentScripting::undo(d); }},
        {"redo", [](GVDocument &d, ae::ScriptCommand &) { GVDocumentScripting::redo(d); }},
        {"resize image", &resizeImage},
        {"resize canvas", &resizeCanvas},
        {"trim", [](GVDocument &d, ae::ScriptCommand &) { GVDocumentScripting::trimQuietly(d); }},
        {"flip canvas", &flipCanvas},
        {"rotate canvas", &rotateCanvas},
        {"delete", &deleteLayer},
        {"merge visible layers", [](GVDocument &d, ae::ScriptCommand &) { d.mergeVisibleLayers(); }},
        {"auto levels", [](GVDocument &d, ae::ScriptCommand &) { d.performAutoLevels(); }},
        {"save", &save, &saveNamesFiles},
        {"web export", &webExport, &webExportNamesFiles},
        {"autom export options", &automatorExport, &always},
        {"autom scale options", &automatorScale},
        {"autom trim options", &automatorTrim},
        {"autom watermark options", &automatorWatermark, &always},
        {"copy merged", [](GVDocument &d, ae::ScriptCommand &) { d.copyMerged(); }},
        {"copy", [](GVDocument &d, ae::ScriptCommand &) { callService(S().copy, d); }},
        {"paste", &paste},
        {"clear", &clearLayer},
        {"cut", &cutLayer},
        {"deselect", [](GVDocument &d, ae::ScriptCommand &) { GVDocumentScripting::deselect(d); }},
        {"magic wand select", &wandSelect},
        {"fill", &fill},
        {"select all", [](GVDocument &d, ae::ScriptCommand &) { GVDocumentScripting::selectAll(d); }},
        {"select oval", &selectOval},
        {"select frame", &selectFrame},
        {"invert selection",
         [](GVDocument &d, ae::ScriptCommand &) { GVDocumentScripting::invertSelection(d); }},
        {"insert image", &insertImage, &always},
        {"append filter", &appendFilter},
        {"call filter", &callFilter},
        {"load filter preset", &loadFilterPreset},
        {"call filter preset with name", &callFilterPreset},
        {"add layer mask", &addLayerMask},
        {"replace text", &replaceText},
        {"set text with meta id", &setTextWithMetaID},
        {"select layer", [](GVDocument &, ae::ScriptCommand &) {}},
        {"run command bar action", &runCommandBarAction},
    };
    return commands;
}
