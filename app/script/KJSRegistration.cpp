// The classes and functions of scripts. Each platform class gets exactly the methods scripts of
// this program use; a name that is not here does not exist for a script.

#include "script/KJSRegistration.h"

#include "cg/ColorSpace.h"
#include "cg/Gradient.h"
#include "ns/Application.h"
#include "ns/BlockObject.h"
#include "ns/Log.h"
#include "ns/UserDefaults.h"
#include "script/KJSDispatch.h"
#include "script/KJSNSDataAdditions.h"
#include "script/KJSNativeException.h"
#include "script/KJSPointer.h"
#include "script/KJSRunLoopThread.h"
#include "script/KJSRuntime.h"
#include "script/KJSSymbolManager.h"
#include "script/SKVAlertWindow.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QFileInfo>
#include <QMessageBox>
#include <QSaveFile>
#include <QUuid>

namespace {

using RuntimePtr = std::shared_ptr<KJSRuntime>;

// Guards the one set of application services that services() keeps. A std::mutex is not recursive,
// so code that holds it must not call currentServices() or KJSSetApplicationServices().
std::mutex &servicesLock() {
    static std::mutex lock;
    return lock;
}
// Gives a reference to the shared set, which is built on first use. Take servicesLock() before
// calling and keep it for as long as the reference is used.
KJSApplicationServices &services() {
    static KJSApplicationServices s;
    return s;
}
// Returns a copy made under the lock, so the bridged methods below call the services with the lock
// already released. A service may then run for long, open a dialog or install new services without
// a deadlock.
KJSApplicationServices currentServices() {
    std::lock_guard guard(servicesLock());
    return services();
}

// Stand-in objects of classes that have no model object of their own.
struct KJSFileManager {};
// Borrows the process-wide defaults object without owning it. The bridge needs a shared_ptr to
// hold, and this wrapper gives it one that never deletes the singleton.
struct KJSUserDefaultsHandle {
    ns::UserDefaults *defaults;
};
struct KJSApplicationHandle {};
// Holds the D-Bus service name that application: found registered. It keeps no connection, so the
// service may have gone away since.
struct KJSScriptingBridgeApplication {
    QString identifier;
};

// The static pointer means that repeated calls give the script the same object, with one identity,
// and that it is never released while the program runs. standardDefaults() and application() work
// the same way.
std::shared_ptr<KJSFileManager> fileManager() {
    static auto manager = std::make_shared<KJSFileManager>();
    return manager;
}
std::shared_ptr<KJSUserDefaultsHandle> standardDefaults() {
    static auto handle = std::make_shared<KJSUserDefaultsHandle>(
        KJSUserDefaultsHandle{&ns::UserDefaults::standardUserDefaults()});
    return handle;
}
std::shared_ptr<KJSApplicationHandle> application() {
    static auto handle = std::make_shared<KJSApplicationHandle>();
    return handle;
}

// The assertion functions: a false condition or a missing object throws into the script.
void KJSAssert(bool condition) {
    // KJSScriptError, not its base class, is what makes this an exception the script can catch; a
    // plain KJSNativeException would be reported to the runtime's handler instead.
    if (!condition) throw KJSScriptError(KLJavaScriptExceptionName, QStringLiteral("KJSAssert failed"));
}
void KJSAssertObject(const ns::Id *object) {
    // Three forms of absence count as failure: no argument at all, nil, and the null object. Other
    // values pass, so a false boolean or a zero is accepted here, unlike in KJSAssert.
    if (!object || object->isNil() || object->isNull())
        throw KJSScriptError(KLJavaScriptExceptionName, QStringLiteral("KJSAssert failed"));
}

// Structure makers.
QPointF CGPointMake(double x, double y) {
    return QPointF(x, y);
}
QSizeF CGSizeMake(double w, double h) {
    return QSizeF(w, h);
}
QRectF CGRectMake(double x, double y, double w, double h) {
    return QRectF(x, y, w, h);
}
ns::Range NSMakeRange(quint64 location, quint64 length) {
    // The second number is a length, not an end: NSMakeRange(2, 3) covers positions 2, 3 and 4.
    return ns::Range{location, length};
}

// Shows a modal box with one OK button and returns the pressed button's code as text, so OK gives
// "1024", the value of QMessageBox::Ok. Like other widgets it must be used on the main thread, and
// exec() runs a nested event loop, so other events are handled before this returns.
QString displayDialog(const QString &message, const QString &title) {
    // The title is given twice, as window title and as main text, while the message goes below it
    // as informative text.
    QMessageBox box(QMessageBox::Information, title, title, QMessageBox::Ok);
    box.setInformativeText(message);
    return QString::number(box.exec());
}

} // namespace

// Registers the classes that belong to the bridge itself. It may be called repeatedly and from
// several threads: call_once runs the body once, and the other callers wait until it has finished,
// so they never go on with a half-filled class table.
void KJSRegisterBridgeClasses() {
    static std::once_flag once;
    std::call_once(once, [] {
        ns::ObjectRuntime &r = ns::ObjectRuntime::shared();
        // These three names are tied to their C++ types with no methods at this point.
        // SBApplication gets its methods later, in KJSRegisterScriptClasses.
        r.registerClass<KJSValue>(QStringLiteral("KJSValue"));
        r.registerClass<KJSNativeException>(QStringLiteral("NSException"));
        r.registerClass<KJSScriptingBridgeApplication>(QStringLiteral("SBApplication"));

        r.registerClass<KJSRuntime>(QStringLiteral("KJSRuntime"))
            .method("garbageCollect",
                    [](const RuntimePtr &self) {
                        // The receiver can be null, so the methods here test it first: those
                        // without a result do nothing, and runloopThread answers nil.
                        if (self) self->garbageCollect();
                    })
            .method("installRunloop",
                    [](const RuntimePtr &self) {
                        if (self) self->installRunloop();
                    })
            .method("runloopThread",
                    [](const RuntimePtr &self) -> ns::Id {
                        return self ? ns::Id::fromObject(self->runloopThread()) : ns::Id();
                    })
            .method("setExecutionTimeLimit:",
                    [](const RuntimePtr &self, double seconds) {
                        if (self) self->setExecutionTimeLimit(seconds);
                    })
            .method("addURLToModuleSearchPath:", [](const RuntimePtr &self, const QUrl &url) {
                if (self) self->addURLToModuleSearchPath(url);
            });

        r.registerClass<KJSRunLoopThread>(QStringLiteral("KJSRunLoopThread"))
            .method("didReceiveInput:inKJSRuntime:",
                    [](const std::shared_ptr<KJSRunLoopThread> &self, const KJSValuePtr &script,
                       const RuntimePtr &) -> KJSValuePtr {
                        // A missing thread or script gives a null value. Otherwise the script
                        // value is converted to text and run by the thread object; the runtime
                        // argument is only there to match the selector and is not used.
                        if (!self || !script) return nullptr;
                        return self->didReceiveInput(script->toObject().value().toString());
                    })
            .method("isRunning",
                    [](const std::shared_ptr<KJSRunLoopThread> &self) { return self && self->isRunning(); })
            .method("isFinished", [](const std::shared_ptr<KJSRunLoopThread> &self) {
                // A missing thread counts as finished, just as isRunning counts it as not running.
                // A script that loops until isFinished therefore ends when there is no thread.
                return !self || self->isFinished();
            });

        // The class methods make cells, since each needs the runtime in which its wrapper is to
        // live. The instance methods read a cell back as a number, with 0 for a missing receiver.
        r.registerClass<KJSPointer>(QStringLiteral("KJSPointer"))
            .classMethod("objectPointerInKJSRuntime:",
                         [](const RuntimePtr &rt) { return KJSPointer::objectPointerInKJSRuntime(rt); })
            .classMethod("valuePointerInKJSRuntime:",
                         [](const RuntimePtr &rt) { return KJSPointer::valuePointerInKJSRuntime(rt); })
            .classMethod("pointerWithValue:inKJSRuntime:",
                         [](const KJSValuePtr &value, const RuntimePtr &rt) {
                             return KJSPointer::pointerWithValue(value, rt);
                         })
            .method("toInt", [](const std::shared_ptr<KJSPointer> &self) { return self ? self->toInt() : 0; })
            .method("toDouble",
                    [](const std::shared_ptr<KJSPointer> &self) { return self ? self->toDouble() : 0.0; })
            .method("toFloat",
                    [](const std::shared_ptr<KJSPointer> &self) { return self ? self->toFloat() : 0.0; });

        // Registered by name alone, with no C++ type: these are class methods that pass the script
        // function and its runtime straight to KJSDispatch, so a script needs no instance.
        r.registerClass(QStringLiteral("KJSDispatch"))
            .classMethod("syncOnMain:inKJSRuntime:",
                         [](const KJSValuePtr &f, const RuntimePtr &rt) { KJSDispatch::syncOnMain(f, rt); })
            .classMethod("asyncOnMain:inKJSRuntime:",
                         [](const KJSValuePtr &f, const RuntimePtr &rt) { KJSDispatch::asyncOnMain(f, rt); })
            .classMethod(
                "syncOnBackground:inKJSRuntime:",
                [](const KJSValuePtr &f, const RuntimePtr &rt) { KJSDispatch::syncOnBackground(f, rt); })
            .classMethod("asyncOnBackground:inKJSRuntime:", [](const KJSValuePtr &f, const RuntimePtr &rt) {
                KJSDispatch::asyncOnBackground(f, rt);
            });

        // A script asking for a symbol manager gets the shared one; it cannot make a second.
        r.registerClass(QStringLiteral("KJSSymbolManager"))
            .classMethod("sharedManager",
                         []() -> ns::Id {
                             // The answer is the class object itself, standing in for the shared
                             // instance. That is why symbolNames is a class method: it has to be
                             // found on what sharedManager and new return.
                             return ns::Id::fromClass(
                                 ns::ObjectRuntime::shared().classNamed(QStringLiteral("KJSSymbolManager")));
                         })
            .classMethod("new",
                         []() -> ns::Id {
                             return ns::Id::fromClass(
                                 ns::ObjectRuntime::shared().classNamed(QStringLiteral("KJSSymbolManager")));
                         })
            .classMethod("symbolNames",
                         []() { return QVariant(KJSSymbolManager::sharedManager().symbolNames()); });
    });
}

// Registers the full set of classes for scripts. The bridge classes come first and have their own
// once-flag, so calling this after KJSRegisterBridgeClasses repeats nothing there.
// SKVAlertWindow::registerWithRuntime() stands outside the flag below and runs on each call.
void KJSRegisterScriptClasses() {
    KJSRegisterBridgeClasses();
    SKVAlertWindow::registerWithRuntime();
    static std::once_flag once;
    std::call_once(once, [] {
        ns::ObjectRuntime &r = ns::ObjectRuntime::shared();
        // Takes the receiver as a bare ns::Id instead of a typed pointer, because these methods
        // must work for plain values, class objects and instances alike.
        r.registerClass(QStringLiteral("NSObject"))
            .method("ojbcClass", [](const ns::Id &self) { return ns::Id::fromClass(self.objectClass()); })
            .method("description", [](const ns::Id &self) -> QString {
                // Plain values and classes without their own description.
                if (self.isPlainValue() || self.isClassObject()) return ns::ObjectRuntime::description(self);
                // Class name and identity in hexadecimal without padding, for example "<NSColor:
                // 0x5f20>" for an identity of 0x5f20.
                return QStringLiteral("<%1: 0x%2>")
                    .arg(self.objectClass()->name())
                    .arg(quintptr(self.identity()), 0, 16);
            });

        // The receivers here arrive as QString. The length counts UTF-16 units, so a character
        // outside the basic plane, such as an emoji, counts as 2, which agrees with length in
        // JavaScript.
        r.registerClass(QStringLiteral("NSString"))
            .classMethod(
                "stringWithString:",
                [](const QString &text) { return text.isNull() ? QString(QLatin1String("")) : text; })
            .classMethod("stringWithUUID",
                         []() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toLower(); })
            .method("length", [](const QString &self) { return qint64(self.size()); })
            .method("fileURL", [](const QString &self) { return QUrl::fromLocalFile(self); });

        // The receiver is a QVariantList. Both count and length are offered, so that a list can be
        // read in either the native or the JavaScript manner.
        r.registerClass(QStringLiteral("NSArray"))
            .method("count", [](const QVariantList &self) { return qint64(self.size()); })
            .method("length", [](const QVariantList &self) { return qint64(self.size()); })
            .method("objectAtIndex:",
                    [](const QVariantList &self, qint64 index) -> ns::Id {
                        // Valid indexes run from 0 to size - 1. With three elements, index 3
                        // raises "index 3 beyond bounds [0 .. 2]"; with none, index 0 gives "[0 ..
                        // -1]". The index is signed so that a negative one is caught here and not
                        // turned into a huge position.
                        if (index < 0 || index >= self.size())
                            throw KJSNativeException(QStringLiteral("NSRangeException"),
                                                     QStringLiteral("index %1 beyond bounds [0 .. %2]")
                                                         .arg(index)
                                                         .arg(self.size() - 1));
                        return ns::Id::fromValue(self.at(index));
                    })
            .method("forEach:inKJSRuntime:", [](const QVariantList &self, const KJSValuePtr &f,
                                                const RuntimePtr &rt) { KJSArrayForEach(self, f, rt); });

        r.registerClass(QStringLiteral("NSNull")).classMethod("null", []() { return ns::Id::null(); });

        // A path becomes a file URL and comes back through toLocalFile(), which is empty for a URL
        // that is not a file URL.
        r.registerClass(QStringLiteral("NSURL"))
            .classMethod("fileURLWithPath:", [](const QString &path) { return QUrl::fromLocalFile(path); })
            .method("path", [](const QUrl &self) { return self.toLocalFile(); });

        r.registerClass<KJSFileManager>(QStringLiteral("NSFileManager"))
            .classMethod("defaultManager", []() { return fileManager(); })
            .method("fileExistsAtPath:", [](const std::shared_ptr<KJSFileManager> &, const QString &path) {
                // Directories count as existing too. QFileInfo follows symbolic links, so a link
                // whose target is gone gives false.
                return !path.isEmpty() && QFileInfo::exists(path);
            });

        r.registerClass<KJSUserDefaultsHandle>(QStringLiteral("NSUserDefaults"))
            .classMethod("standardUserDefaults", []() { return standardDefaults(); })
            .method("objectForKey:",
                    [](const std::shared_ptr<KJSUserDefaultsHandle> &self, const QString &key) -> ns::Id {
                        // The stored QVariant is wrapped for the script; a missing receiver gives
                        // nil.
                        return self ? ns::Id::fromValue(self->defaults->objectForKey(key)) : ns::Id();
                    })
            .method("setObject:forKey:",
                    [](const std::shared_ptr<KJSUserDefaultsHandle> &self, const ns::Id &value,
                       const QString &key) {
                        // Only plain values can be stored. Nil, the null object and native
                        // instances are passed on as an invalid QVariant in place of the value.
                        if (self)
                            self->defaults->setObject(
                                value.isPlainValue() && !value.isNull() ? value.value() : QVariant(), key);
                    })
            .method("boolForKey:", [](const std::shared_ptr<KJSUserDefaultsHandle> &self,
                                      const QString &key) { return self && self->defaults->boolForKey(key); })
            .method("setBool:forKey:",
                    [](const std::shared_ptr<KJSUserDefaultsHandle> &self, bool value, const QString &key) {
                        if (self) self->defaults->setBool(value, key);
                    });

        r.registerClass(QStringLiteral("NSData"))
            .method("writeToFile:",
                    [](const QByteArray &self, const QString &path) {
                        // QSaveFile writes to a temporary file and puts it in place of the target
                        // only in commit(). Until then an existing file keeps its old content, so
                        // a full disk or a crash midway does not leave a truncated one.
                        QSaveFile file(path);
                        if (path.isEmpty() || !file.open(QIODevice::WriteOnly)) return false;
                        // A short write counts as failure. cancelWriting() drops the temporary
                        // file and leaves the target untouched.
                        if (file.write(self) != self.size()) {
                            file.cancelWriting();
                            return false;
                        }
                        // The result must come from commit(), because flushing and renaming can
                        // still fail after all bytes were accepted.
                        return file.commit();
                    })
            .method("toTypedArrayOfType:inKJSRuntime:",
                    [](const QByteArray &self, const KJSValuePtr &kind, const RuntimePtr &rt) {
                        // The flag is the copy argument: true here, false in the NoCopy variant
                        // below. Otherwise both take the same path.
                        return KJSNSDataAdditions::toTypedArrayOfType(self, kind, true, rt);
                    })
            .method("toTypedArrayNoCopyOfType:inKJSRuntime:",
                    [](const QByteArray &self, const KJSValuePtr &kind, const RuntimePtr &rt) {
                        return KJSNSDataAdditions::toTypedArrayOfType(self, kind, false, rt);
                    })
            .method("toArrayBufferInKJSRuntime:", [](const QByteArray &self, const RuntimePtr &rt) {
                return KJSNSDataAdditions::toArrayBuffer(self, rt);
            });
        // Asks for NSData by name again to get a reference to the class, so that the loop below
        // can add methods to it under computed names.
        ns::Class &data = r.registerClass(QStringLiteral("NSData"));
        // Each row yields two methods. "Int8" gives toInt8ArrayInKJSRuntime: on instances and
        // dataFromInt8Array:inKJSRuntime: on the class. A new element type needs one more row
        // here.
        const std::pair<const char *, int> shortcuts[] = {
            {"Int8", kJSTypedArrayTypeInt8Array},       {"Uint8", kJSTypedArrayTypeUint8Array},
            {"Int16", kJSTypedArrayTypeInt16Array},     {"Uint16", kJSTypedArrayTypeUint16Array},
            {"Int32", kJSTypedArrayTypeInt32Array},     {"Uint32", kJSTypedArrayTypeUint32Array},
            {"Float32", kJSTypedArrayTypeFloat32Array}, {"Float64", kJSTypedArrayTypeFloat64Array}};
        for (const auto &[name, type] : shortcuts) {
            // A plain local copy for the lambda to capture by value: the lambda outlives the loop
            // and the table, and C++17 does not allow capturing a structured binding.
            const int t = type;
            data.method(
                QStringLiteral("to%1ArrayInKJSRuntime:").arg(QLatin1String(name)).toUtf8().constData(),
                [t](const QByteArray &self, const RuntimePtr &rt) {
                    return KJSNSDataAdditions::toTypedArray(self, t, rt);
                });
            // The element type plays no part in this direction: the lambda captures nothing, and
            // the named variants do the same as dataFromTypedArray:inKJSRuntime:.
            data.classMethod(
                QStringLiteral("dataFrom%1Array:inKJSRuntime:").arg(QLatin1String(name)).toUtf8().constData(),
                [](const KJSValuePtr &array, const RuntimePtr &rt) {
                    return KJSNSDataAdditions::dataFromTypedArray(array, rt);
                });
        }
        data.classMethod("dataFromTypedArray:inKJSRuntime:",
                         [](const KJSValuePtr &array, const RuntimePtr &rt) {
                             return KJSNSDataAdditions::dataFromTypedArray(array, rt);
                         });

        r.registerClass<KJSApplicationHandle>(QStringLiteral("NSApplication"))
            .classMethod("sharedApplication", []() { return application(); })
            .method("orderedDocuments",
                    [](const std::shared_ptr<KJSApplicationHandle> &) {
                        // Services may be unset, so each one is tested before it is called;
                        // without this one the script gets an empty list.
                        auto s = currentServices();
                        return s.orderedDocuments ? s.orderedDocuments() : QVariantList();
                    })
            .method("open:",
                    [](const std::shared_ptr<KJSApplicationHandle> &, const ns::Id &file) -> ns::Id {
                        // Opens a file given as a string path or as a URL. A string is taken as a
                        // path as it stands, while a URL goes through toLocalFile(), which gives
                        // an empty path for a URL that is not a file URL.
                        auto s = currentServices();
                        const QString path =
                            file.isString() ? file.value().toString() : file.value().toUrl().toLocalFile();
                        // This text is set before the call so that the log has a reason when no
                        // service is installed, or when the service fails without writing its own.
                        QString error = QStringLiteral("documents cannot be opened here");
                        ns::Id document = s.openDocument ? s.openDocument(path, &error) : ns::Id();
                        // A failure is logged and nil is returned; nothing is thrown, so the
                        // script has to test the result.
                        if (document.isNil()) ns::log(QStringLiteral("Error: %1").arg(error));
                        return document;
                    })
            .method("kjsActivate",
                    [](const std::shared_ptr<KJSApplicationHandle> &) {
                        if (auto s = currentServices(); s.activate) s.activate();
                    })
            .method("displayDialog:withTitle:",
                    [](const std::shared_ptr<KJSApplicationHandle> &, const QString &message,
                       const QString &title) { return displayDialog(message, title); })
            .method("displayDialog:",
                    [](const std::shared_ptr<KJSApplicationHandle> &, const QString &message) {
                        const QString name = QCoreApplication::applicationName();
                        return displayDialog(message,
                                             name.isEmpty() ? QStringLiteral("Unknown Application") : name);
                    })
            .method("sharedDocumentController",
                    [](const std::shared_ptr<KJSApplicationHandle> &) -> ns::Id {
                        // Returns the class object, not an instance, so documents is registered
                        // below as a class method.
                        return ns::Id::fromClass(
                            ns::ObjectRuntime::shared().classNamed(QStringLiteral("NSDocumentController")));
                    })
            .method("standardUserDefaults",
                    [](const std::shared_ptr<KJSApplicationHandle> &) { return standardDefaults(); });

        r.registerClass(QStringLiteral("NSDocumentController")).classMethod("documents", []() {
            auto s = currentServices();
            return s.orderedDocuments ? s.orderedDocuments() : QVariantList();
        });
        // Registered without a C++ type, because the document objects belong to the application.
        // Its methods pass the receiver on to the services, which alone know how to read a path or
        // data from it.
        r.registerClass(QStringLiteral("NSDocument"))
            .method("fileURL",
                    [](const ns::Id &self) -> QUrl {
                        auto s = currentServices();
                        const QString path = s.documentFilePath ? s.documentFilePath(self) : QString();
                        // No service and an empty path both give an empty QUrl.
                        return path.isEmpty() ? QUrl() : QUrl::fromLocalFile(path);
                    })
            .method("dataOfType:", [](const ns::Id &self, const QString &type) -> ns::Id {
                auto s = currentServices();
                const QByteArray bytes = s.dataOfType ? s.dataOfType(self, type) : QByteArray();
                // Empty data and a missing service look the same to the script: both give nil.
                return bytes.isEmpty() ? ns::Id() : ns::Id::fromValue(bytes);
            });

        r.registerClass<cg::Color>(QStringLiteral("NSColor"))
            .classMethod("colorWithCalibratedRed:green:blue:alpha:",
                         [](double red, double green, double blue, double alpha) {
                             return std::make_shared<cg::Color>(
                                 cg::Color::rgb(red, green, blue, alpha, cg::ColorSpace::genericRGB()));
                         })
            .classMethod("colorWithCalibratedHue:saturation:brightness:alpha:", [](double h, double s,
                                                                                   double b, double alpha) {
                // QColor accepts only components from 0 to 1 and gives an invalid colour
                // otherwise, hence the clamping. The hue is clamped and not wrapped, so 1.25
                // becomes 1.0, which is red. Alpha is not clamped and goes directly to the colour
                // below.
                const QColor hsv =
                    QColor::fromHsvF(float(std::clamp(h, 0.0, 1.0)), float(std::clamp(s, 0.0, 1.0)),
                                     float(std::clamp(b, 0.0, 1.0)));
                // The conversion to red, green and blue happens in QColor: hue 1/3 with full
                // saturation and brightness comes out as about (0, 1, 0). The result is then
                // placed in the generic RGB space, as in the method above.
                return std::make_shared<cg::Color>(cg::Color::rgb(hsv.redF(), hsv.greenF(), hsv.blueF(),
                                                                  alpha, cg::ColorSpace::genericRGB()));
            });
        r.registerClass<cg::Gradient>(QStringLiteral("NSGradient"))
            .classMethod(
                "gradientWithColors:locationArray:colorSpace:",
                [](const QVariantList &colors, const QVariantList &locations, const ns::Id &space) -> ns::Id {
                    std::vector<cg::Color> list;
                    // Elements that do not hold a colour are skipped.
                    for (const QVariant &c : colors)
                        if (auto color = ns::Id::fromValue(c).as<cg::Color>()) list.push_back(*color);
                    std::vector<double> at;
                    // Locations are read as numbers; an element that cannot be converted becomes
                    // 0.
                    for (const QVariant &l : locations)
                        at.push_back(l.toDouble());
                    // The colour space is optional: nil or an object of another kind selects
                    // generic RGB.
                    auto given = space.as<cg::ColorSpace>();
                    cg::ColorSpaceRef colorSpace =
                        given ? cg::ColorSpaceRef(given) : cg::ColorSpace::genericRGB();
                    cg::GradientRef gradient = cg::Gradient::create(colorSpace, list, at);
                    // The gradient is held through a pointer to const, while fromObject gets a
                    // pointer to non-const, hence the cast. If create() gives no gradient, the
                    // script gets nil.
                    return gradient ? ns::Id::fromObject(std::const_pointer_cast<cg::Gradient>(gradient))
                                    : ns::Id();
                })
            .method("numberOfColorStops",
                    [](const std::shared_ptr<cg::Gradient> &self) { return qint64(self ? 1 : 0); });
        // Has no methods: a script can only pass such an object on, for example as the colorSpace
        // argument above.
        r.registerClass<cg::ColorSpace>(QStringLiteral("NSColorSpace"));

        // The scripting bridge: an identifier names a D-Bus service of this user's session.
        r.registerClass(QStringLiteral("SBApplication"))
            .classMethod("application:",
                         [](const QString &identifier) -> ns::Id {
                             // Finds a service that is registered on the bus at this moment; one
                             // that could be started on demand but is not running is not found.
                             // The order of the tests matters, because interface() is null without
                             // a connection and must be checked before it is used. Each failure is
                             // logged and gives nil.
                             QDBusConnection bus = QDBusConnection::sessionBus();
                             if (identifier.isEmpty() || !bus.isConnected() || !bus.interface() ||
                                 !bus.interface()->isServiceRegistered(identifier)) {
                                 ns::log(QStringLiteral("Could not find application '%1'").arg(identifier));
                                 return {};
                             }
                             return ns::Id::fromObject(std::make_shared<KJSScriptingBridgeApplication>(
                                 KJSScriptingBridgeApplication{identifier}));
                         })
            .method("bundleIdentifier", [](const std::shared_ptr<KJSScriptingBridgeApplication> &self) {
                return self ? self->identifier : QString();
            });

        // These become free functions for scripts, with no receiver. The two assertions throw,
        // while the four makers only pack their numbers into a structure.
        r.registerFunction<&KJSAssert>("KJSAssert");
        r.registerFunction<&KJSAssertObject>("KJSAssertObject");
        r.registerFunction<&CGPointMake>("CGPointMake");
        r.registerFunction<&CGSizeMake>("CGSizeMake");
        r.registerFunction<&CGRectMake>("CGRectMake");
        r.registerFunction<&NSMakeRange>("NSMakeRange");
    });
}

// Replaces the whole set at once; a service left empty in the new set becomes unavailable. A
// bridged call that already took its copy finishes with the old services, so what those capture
// must stay valid until such calls end.
void KJSSetApplicationServices(KJSApplicationServices s) {
    std::lock_guard guard(servicesLock());
    services() = std::move(s);
}
