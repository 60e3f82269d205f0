// The script plug-ins: their header, their commands and their runs. A run never asks permission (the
// user installed the file), reads the file again each time (edits to its body take effect at once)
// and leaves the layer alone whatever goes wrong, saying why in the log.

#include "plugins/GVVKZEnabler.h"

#include "document/GVDocument.h"
#include "foundation/GVLog.h"
#include "layers/GVDrawingContext.h"
#include "layers/GVLayer.h"
#include "ns/ObjectRuntime.h"
#include "ns/UserDefaults.h"
#include "plugins/GVPluginManager.h"
#include "script/KJSNativeException.h"
#include "script/KJSSkriventPreprocessor.h"
#include "script/KJSValue.h"
#include "shell/GVApplication.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

namespace {

// fromText matches these keys as prefixes of a line, so text may stand between the key and the
// "=": "OVScriptMenuTitleX = A" still sets the menu title to "A". No key here is the beginning of
// another, so the order in which they are tried does not matter; a new key must keep that true.
const QString MenuTitleKey = QStringLiteral("OVScriptMenuTitle");
const QString SuperMenuTitleKey = QStringLiteral("OVScriptSuperMenuTitle");
const QString ShortcutKeyKey = QStringLiteral("OVShortcutKey");
const QString IsActionKey = QStringLiteral("OVIsAction");
const QString ShortcutMaskKey = QStringLiteral("OVShortcutMask");

// The truth of a text as the platform's strings read it: blanks, a sign and zeros skipped, then
// "Y", "y", "T", "t" or a digit 1 to 9.
bool boolValueOf(const QString &text) {
    // Traced: "007" skips two zeros and stops at 7, true; "no" stops at "n", false; "+-1" is
    // false, since one sign at most is skipped and "-" then stands where the letter or digit
    // should be.
    qsizetype i = 0;
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    if (i < text.size() && (text.at(i) == u'+' || text.at(i) == u'-')) ++i;
    while (i < text.size() && text.at(i) == u'0')
        ++i;
    // Texts such as "0" or "+00" are used up by now; without this return the next line would read
    // past the end.
    if (i >= text.size()) return false;
    const QChar c = text.at(i);
    return c == u'Y' || c == u'y' || c == u'T' || c == u't' || (c >= u'1' && c <= u'9');
}

// None means that the file could not be opened. An empty file gives an empty text, which is a
// value, so callers can tell the two apart; the error is written only on failure. Bytes that are
// not UTF-8 become replacement characters instead of failing the read.
std::optional<QString> readUTF8(const QString &path, QString *error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error) *error = file.errorString();
        return std::nullopt;
    }
    return QString::fromUtf8(file.readAll());
}

// Catches the script exceptions reported while it lives (and passes them on to the handler that was
// set before), so that a run knows its script threw.
class ExceptionWatch {
public:
    // The handler set here holds a plain pointer to this object, so a watch must stay where it was
    // made. Nested watches on one runtime must end in the reverse order, as each puts back the
    // handler it found.
    explicit ExceptionWatch(const KJSRuntime::Ptr &runtime) : runtime_(runtime) {
        previous_ = runtime->exceptionHandler();
        runtime->setExceptionHandler([this](const KJSRuntime::Ptr &rt, const KJSNativeException &exception) {
            // The first exception is kept, since later ones may only follow from it; the earlier
            // handler still hears of each.
            if (description_.isEmpty()) description_ = exception.description();
            if (previous_) previous_(rt, exception);
        });
    }
    // Puts the earlier handler back before the members go; afterwards the runtime would call into
    // a dead object. The shared pointer keeps the runtime alive until then.
    ~ExceptionWatch() { runtime_->setExceptionHandler(previous_); }
    const QString &description() const { return description_; }

private:
    KJSRuntime::Ptr runtime_;
    KJSRuntime::ExceptionHandler previous_;
    QString description_;
};

} // namespace

GVScriptPluginHeader GVScriptPluginHeader::fromText(QString text) {
    // CR LF is replaced before the lone CR; the other way round each CR LF would turn into two
    // line ends.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    GVScriptPluginHeader header;
    for (const QString &line : text.split(u'\n')) {
        // Tested before the "=", so "ZREndConfig = x" ends the header too. In a file without such
        // a line the whole script is searched, and a line of its body that begins with a key
        // counts.
        if (line.startsWith(QLatin1String("ZREndConfig"))) break;
        // Only the first "=" divides the line: "OVScriptMenuTitle=a = b" gives "a = b".
        const qsizetype equals = line.indexOf(u'=');
        if (equals < 0) continue;
        const QString value = line.mid(equals + 1).trimmed();
        // Skipped before any key is looked at, so a key with an empty value leaves the earlier
        // value standing instead of clearing it.
        if (value.isEmpty()) continue;
        if (line.startsWith(MenuTitleKey)) {
            header.menuTitle = value;
        } else if (line.startsWith(SuperMenuTitleKey)) {
            header.superMenuTitle = value;
        } else if (line.startsWith(ShortcutKeyKey)) {
            header.shortcutKey = value;
        } else if (line.startsWith(IsActionKey)) {
            header.isAction = boolValueOf(value);
        } else if (line.startsWith(ShortcutMaskKey)) {
            const QString words = value.toLower();
            // The words are searched anywhere in the lowered value and need no particular
            // separator: "Shift+Command" gives 0x20000 | 0x100000 = 0x120000. The bits are or-ed
            // into the mask, so a second mask line can add modifiers but not take one away.
            const std::pair<const char *, quint64> bits[] = {
                {"command", 0x100000}, {"option", 0x80000}, {"shift", 0x20000}, {"control", 0x40000}};
            for (const auto &[word, bit] : bits)
                if (words.contains(QLatin1String(word))) header.modifierMask |= bit;
        }
    }
    return header;
}

GVVKZEnabler::GVVKZEnabler(QString scriptFolder, RuntimeProvider runtime)
    : scriptFolder_(std::move(scriptFolder)), runtime_(std::move(runtime)) {
    // The default provider looks up the application at each run, not here, so the plug-in can be
    // made before there is an application. It gives null without one, which executeScriptForImage
    // logs.
    if (!runtime_)
        runtime_ = [] {
            auto *app = GVApplication::sharedApplication();
            return app ? app->kljsRuntime() : nullptr;
        };
}

std::optional<GVScriptPluginHeader> GVVKZEnabler::propertiesFromScriptAtPath(const QString &path) {
    QString error;
    const std::optional<QString> text = readUTF8(path, &error);
    if (!text) {
        GVLog(QStringLiteral("Error reading %1: %2").arg(path, error));
        return std::nullopt;
    }
    return GVScriptPluginHeader::fromText(*text);
}

bool GVVKZEnabler::isScriptPluginFileName(const QString &fileName) {
    // One exact name is left out, whatever the file contains; the same name ending in ".js" is
    // accepted. All these comparisons mind the case, so "f.JS" is no script plug-in.
    if (fileName == QLatin1String("New Image With Curved Drop Shadow.vokett")) return false;
    return fileName.endsWith(QLatin1String(".js")) || fileName.endsWith(QLatin1String(".jscocoa")) ||
           fileName.endsWith(QLatin1String(".vokett"));
}

void GVVKZEnabler::willRegister(GVPluginManager &manager) {
    const QFileInfo folder(scriptFolder_);
    // A folder that is not there is no error: nothing is registered and nothing logged.
    if (scriptFolder_.isEmpty() || !folder.isDir()) return;
    const QDir dir(scriptFolder_);
    // Sorted by name, so the commands are registered in the same order each time. Hidden files are
    // listed too, subfolders are not entered.
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden, QDir::Name)) {
        if (!isScriptPluginFileName(name)) continue;
        const QString path = dir.filePath(name);
        QString why;
        // Checked here and again before each run, because the file or its permissions may change
        // in between.
        if (!GVPluginManager::isSafeToLoad(path, &why)) {
            GVLog(QStringLiteral("Refusing to load the script plug-in %1: %2").arg(path, why));
            continue;
        }
        // A file that cannot be read still gets a command, with an empty header and so under its
        // file name; choosing it later reports the reading error.
        const GVScriptPluginHeader header = propertiesFromScriptAtPath(path).value_or(GVScriptPluginHeader());
        // Only the last extension is dropped: "a.b.js" becomes "a.b".
        const QString title = header.menuTitle.value_or(QFileInfo(name).completeBaseName());
        auto invoker = std::make_shared<GVPluginInvoker>();
        invoker->target = QStringLiteral("GVVKZEnabler");
        invoker->action = QStringLiteral("executeScriptForImage:scriptPath:");
        invoker->worksOnShapeLayers = [](const QVariant &) { return true; };
        // The user object is the script's path, given to the manager below, and the text is not
        // kept. The call holds a plain pointer to this plug-in, which must therefore outlive the
        // commands it registered.
        invoker->layerCall = [this](const std::shared_ptr<GVLayer> &layer, const QVariant &userObject) {
            return executeScriptForImage(layer, userObject.toString());
        };
        if (header.isAction)
            manager.addActionMenuTitle(title, header.superMenuTitle.value_or(QString()), invoker,
                                       header.shortcutKey, header.modifierMask, path);
        else
            manager.addFilterMenuTitle(title, header.superMenuTitle.value_or(QString()), invoker,
                                       header.shortcutKey, header.modifierMask, path);
    }
}

// Null is the one answer for "leave the layer alone", whatever the reason. The steps run in the
// order read, preprocess, draw the layer's image, call the script, judge its result, so a script
// that cannot be read costs no drawing.
ci::CIImagePtr GVVKZEnabler::executeScriptForImage(const std::shared_ptr<GVLayer> &layer,
                                                   const QString &scriptPath) {
    if (!layer) return nullptr;
    QString error;
    std::optional<QString> source;
    // A file that is gone skips the safety check and goes to the reader, so that the log gives the
    // reason the file could not be opened. A refused file leaves the source empty and is reported
    // by the same branch below.
    if (QFileInfo::exists(scriptPath) && !GVPluginManager::isSafeToLoad(scriptPath, &error))
        error = QStringLiteral("refused, %1").arg(error);
    else
        source = readUTF8(scriptPath, &error);
    if (!source) {
        QApplication::beep();
        GVLog(QStringLiteral("Could not read the script plug-in %1: %2").arg(scriptPath, error));
        return nullptr;
    }
    const KJSRuntime::Ptr runtime = runtime_ ? runtime_() : nullptr;
    if (!runtime) {
        GVLog(QStringLiteral("Could not create a JavaScript runtime for %1").arg(scriptPath));
        return nullptr;
    }
    const QUrl url = QUrl::fromLocalFile(scriptPath);
    // The two dialect extensions are preprocessed whatever the preference says; a ".js" or
    // ".jscocoa" file only when "preprocessJS" is on.
    if (ns::UserDefaults::standardUserDefaults().boolForKey(QStringLiteral("preprocessJS")) ||
        scriptPath.endsWith(QLatin1String(".vokett")) || scriptPath.endsWith(QLatin1String(".skrivent"))) {
        source = KJSSkriventPreprocessor::preprocessCode(*source, url);
        // Gives preprocessed code a global "nil" before it runs. As a global it stays in the
        // runtime for later scripts that share it.
        runtime->evaluateScript(QStringLiteral("nil = null;"));
    }

    // Null when the layer's document is not a GVDocument; main then receives null in its place.
    const auto document = std::dynamic_pointer_cast<GVDocument>(layer->document());
    ci::CIImagePtr image;
    {
        // The layer's image as it looks on its own: no draw handlers, not for the canvas.
        auto context = GVDrawingContext::push();
        // These settings belong to the context just pushed, so the image must be asked for before
        // the pop takes them away again.
        context->setIgnoreDrawHandlers(true);
        context->setCurrentDocument(layer->document());
        context->setDrawingInCanvas(false);
        image = layer->CIImage();
        GVDrawingContext::pop();
    }

    // Declared outside the block, because the result is judged after the watch has ended and the
    // garbage has been collected.
    ns::Id result;
    QString thrown;
    {
        ExceptionWatch watch(runtime);
        try {
            runtime->evaluateScript(*source, url);
            // An error in the script's top level may reach only the watch and not arrive as a C++
            // exception. Without this test main would be called on a half evaluated script.
            if (watch.description().isEmpty()) {
                const std::vector<ns::Id> arguments{
                    image ? ns::Id::fromObject(std::const_pointer_cast<ci::CIImage>(image)) : ns::Id::null(),
                    document ? ns::Id::fromObject(document) : ns::Id::null(), ns::Id::fromObject(layer)};
                const KJSValuePtr value = runtime->callFunctionNamed(QStringLiteral("main"), arguments);
                // The script's value is turned into a native object on the runtime's own queue.
                // The lambda writes to the local result by reference, so this relies on the call
                // being finished when it returns.
                if (value) runtime->dispatchOnQueue([&] { result = value->toObject(); });
            }
        } catch (const std::exception &exception) {
            thrown = QString::fromUtf8(exception.what());
        }
        // Must stand inside the block, as the watch and its text end with it. The text of a C++
        // exception goes first.
        if (thrown.isEmpty()) thrown = watch.description();
    }
    // Runs after failures too, once the script's value has gone out of scope, so that what the run
    // left behind can be freed.
    runtime->garbageCollect();
    if (!thrown.isEmpty()) {
        GVLog(QStringLiteral("Exception trying to call a script: %1").arg(thrown));
        return nullptr;
    }
    // Null from main is a valid silent answer, for scripts that change the layer themselves; a
    // number such as 42 is logged as not an image.
    if (const auto output = result.as<ci::CIImage>()) return output;
    if (!result.isNil())
        GVLog(QStringLiteral("The script plug-in %1 returned something that is not an image; the layer is "
                             "unchanged")
                  .arg(QFileInfo(scriptPath).fileName()));
    return nullptr;
}

void GVVKZEnabler::registerImageClasses() {
    // Callers may ask for the registration as often as they like, as each test's SetUp does; the
    // class is set up once in the process.
    static std::once_flag once;
    std::call_once(once, [] {
        using Self = std::shared_ptr<ci::CIImage>;
        // The runtime's Id holds objects that are not const, hence the cast; a null image becomes
        // an empty Id.
        const auto object = [](const ci::CIImagePtr &image) {
            return image ? ns::Id::fromObject(std::const_pointer_cast<ci::CIImage>(image)) : ns::Id();
        };
        // A script's parameters: images it holds become the filter's image inputs.
        const auto parameters = [](QVariantMap map) {
            // Only values that are an Id holding a CIImage are replaced; numbers, texts and other
            // objects pass unchanged. The map is a copy, so the caller's values stay as they were.
            for (auto it = map.begin(); it != map.end(); ++it)
                if (it->metaType() == QMetaType::fromType<ns::Id>())
                    if (const auto image = it->value<ns::Id>().as<ci::CIImage>())
                        *it = QVariant::fromValue(ci::CIImagePtr(image));
            return map;
        };
        ns::ObjectRuntime::shared()
            .registerClass<ci::CIImage>(QStringLiteral("CIImage"))
            .method("extent", [](const Self &self) { return self ? self->extent() : QRectF(); })
            .method("imageByApplyingFilter:",
                    [object](const Self &self, const QString &name) {
                        return self ? object(self->imageByApplyingFilter(name)) : ns::Id();
                    })
            .method("imageByApplyingFilter:withInputParameters:",
                    [object, parameters](const Self &self, const QString &name, const QVariantMap &values) {
                        return self ? object(self->imageByApplyingFilter(name, parameters(values)))
                                    : ns::Id();
                    })
            .method("imageByCroppingToRect:", [object](const Self &self, QRectF rect) {
                return self ? object(self->imageByCroppingToRect(rect)) : ns::Id();
            });
    });
}
