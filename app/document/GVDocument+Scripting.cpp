// The document commands of other programs: crop, resize image and canvas, trim, flip, rotate,
// delete a layer, undo and redo, merge and auto levels, save. Each reads its arguments by key,
// refuses bad ones with the error the sender sees and changes nothing then; the work is the menu
// command's, with its undo step.

#include "document/GVDocumentScriptingCommands.h"

#include "ae/AppleEvent.h"
#include "ae/ScriptingDictionary.h"
#include "document/GVDocument.h"
#include "document/GVDocumentScripting.h"
#include "foundation/GVLog.h"
#include "layers/GVCanvasInterface.h"
#include "layers/GVGroupLayer.h"
#include "ns/Error.h"
#include "ns/UndoManager.h"

#include <QUrl>
#include <optional>

namespace {

constexpr int kScriptError = -10000;

void fail(ae::ScriptCommand &command, const QString &text, int number = kScriptError) {
    command.setScriptErrorNumber(number);
    command.setScriptErrorString(text);
}

// A list argument of integers; none when it is not a list.
std::optional<QList<int>> integers(const QVariant &value) {
    if (value.metaType() != QMetaType::fromType<QVariantList>()) return std::nullopt;
    QList<int> numbers;
    for (const QVariant &item : value.toList())
        numbers.append(int(item.toDouble()));
    return numbers;
}

void crop(GVDocument &document, ae::ScriptCommand &command) {
    if (!command.hasArgument(QStringLiteral("rect")))
        return fail(command, QStringLiteral("Need to supply bounds for the crop"));
    const auto rect = integers(command.argument(QStringLiteral("rect")));
    if (!rect || rect->size() != 4)
        return fail(command, QStringLiteral("The bounds must be a list of 4 integers"));
    document.cropToRect(QRectF((*rect)[0], (*rect)[1], (*rect)[2], (*rect)[3]));
}

void resizeImage(GVDocument &document, ae::ScriptCommand &command) {
    const bool hasWidth = command.hasArgument(QStringLiteral("width"));
    const bool hasHeight = command.hasArgument(QStringLiteral("height"));
    const bool hasResolution = command.hasArgument(QStringLiteral("resolution"));
    if (!hasWidth && !hasHeight && !hasResolution)
        return fail(command, QStringLiteral("You need to supply either a width, height, or resolution"));
    if (hasResolution) {
        const int resolution = int(command.argument(QStringLiteral("resolution")).toDouble());
        if (resolution < 1) return fail(command, QStringLiteral("The resolution needs to be greater than 0"));
        document.setDpi(QSizeF(resolution, resolution));
    }
    const double width = command.argument(QStringLiteral("width")).toDouble();
    const double height = command.argument(QStringLiteral("height")).toDouble();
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

void resizeCanvas(GVDocument &document, ae::ScriptCommand &command) {
    const bool hasWidth = command.hasArgument(QStringLiteral("width"));
    const bool hasHeight = command.hasArgument(QStringLiteral("height"));
    if (!hasWidth && !hasHeight)
        return fail(command, QStringLiteral("You need to supply either a width, height"));
    const double width = command.argument(QStringLiteral("width")).toDouble();
    const double height = command.argument(QStringLiteral("height")).toDouble();
    if (hasWidth && int(width) <= 0) return fail(command, QStringLiteral("The width must be greater than 0"));
    if (hasHeight && int(height) <= 0)
        return fail(command, QStringLiteral("The height must be greater than 0"));
    const QSizeF size(hasWidth ? float(width) : document.canvasSize().width(),
                      hasHeight ? float(height) : document.canvasSize().height());
    // The same size again is no change, and no undo step.
    if (size == document.canvasSize()) return;
    document.setCanvasSize(size, command.argument(QStringLiteral("anchor")).toInt());
}

void flipCanvas(GVDocument &document, ae::ScriptCommand &command) {
    const bool vertical = command.argument(QStringLiteral("direction")).toString() == QLatin1String("vert");
    GVDocumentScripting::flipCanvasWithDirection(document, vertical ? QStringLiteral("vertical")
                                                                    : QStringLiteral("horizontal"));
}

void rotateCanvas(GVDocument &document, ae::ScriptCommand &command) {
    GVDocumentScripting::rotateCanvas(document, float(command.argument(QStringLiteral("angle")).toDouble()));
}

void deleteLayer(GVDocument &document, ae::ScriptCommand &command) {
    const QVariant target = command.directParameter();
    ae::Descriptor reference;
    QString form;
    QVariant selector;
    if (ae::isDescriptor(target, &reference) && reference.type == QLatin1String("obj ")) {
        const QVariantMap fields = reference.value.toMap();
        form = fields.value(QStringLiteral("form")).toString();
        selector = fields.value(QStringLiteral("seld"));
    } else if (target.metaType() == QMetaType::fromType<QString>()) {
        form = QStringLiteral("name"), selector = target;
    } else if (target.canConvert<qlonglong>() && target.isValid()) {
        form = QStringLiteral("indx"), selector = target;
    }
    const auto group = document.baseGroup();
    if (form == QLatin1String("indx")) {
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
        const auto layer = group->firstLayerNamed(name);
        if (!layer) {
            const QString text = QStringLiteral("Can't find layer named '%1'").arg(name);
            GVLog(text);
            return fail(command, text, 1);
        }
        if (auto parent = layer->parentGroup()) parent->removeLayer(layer);
    } else {
        GVLog(QStringLiteral("Not sure how to delete %1").arg(target.toString()));
    }
    if (auto canvas = document.canvas()) canvas->setNeedsDisplay();
}

bool saveNamesFiles(const ae::ScriptCommand &command) {
    return command.directParameter().isValid() || command.hasArgument(QStringLiteral("File"));
}

void save(GVDocument &document, ae::ScriptCommand &command) {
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
        path = document.filePath();
        written = document.saveToFile(path, type, ns::Document::SaveOperationType::Save, &error);
    } else {
        GVLog(QStringLiteral("No valid save location provided."));
        command.setResult({});
        return;
    }
    if (!written) {
        fail(command, error.localizedDescription(), error.code() ? int(error.code()) : kScriptError);
        command.setResult({});
        return;
    }
    command.setResult(ae::fileURLDescriptor(QUrl::fromLocalFile(path)));
}

} // namespace

const std::vector<GVDocumentScriptCommand> &GVDocumentScriptCommands() {
    static const std::vector<GVDocumentScriptCommand> commands = {
        {"crop", &crop},
        {"undo", [](GVDocument &d, ae::ScriptCommand &) { GVDocumentScripting::undo(d); }},
        {"redo", [](GVDocument &d, ae::ScriptCommand &) { GVDocumentScripting::redo(d); }},
        {"resize image", &resizeImage},
        {"resize canvas", &resizeCanvas},
        {"trim", [](GVDocument &d, ae::ScriptCommand &) { d.trimToEdges(); }},
        {"flip canvas", &flipCanvas},
        {"rotate canvas", &rotateCanvas},
        {"delete", &deleteLayer},
        {"merge visible layers", [](GVDocument &d, ae::ScriptCommand &) { d.mergeVisibleLayers(); }},
        {"auto levels", [](GVDocument &d, ae::ScriptCommand &) { d.performAutoLevels(); }},
        {"save", &save, &saveNamesFiles},
    };
    return commands;
}
