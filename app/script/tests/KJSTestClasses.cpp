/*
 * Supplies the bridge tests with native things to call: classes whose methods are lambdas, plain C
 * functions, a constant, and the table text that describes a structure and an enumeration.
 * KJSRegisterTestClasses enters them into the shared object runtime and the shared symbol manager,
 * after which they are reached by their registered names. The structure reader also stores what it
 * received in the global atomics, so a test can tell that the C code ran and with which values.
 * Those atomics are not reset here, so their contents carry over from one test to the next.
 */
#include "KJSTestClasses.h"

#include "script/KJSRuntime.h"
#include "script/KJSSymbolManager.h"

#include <mutex>

std::atomic<int> KJSTestReadCount{0};
std::atomic<int> KJSTestLastInt{0};
std::atomic<double> KJSTestLastDouble{0};

namespace {

KJSTestIntDouble makeIntDouble(int i, double d) {
    return KJSTestIntDouble{i, d};
}
double readIntDouble(KJSTestIntDouble value) {
    ++KJSTestReadCount;
    KJSTestLastInt = value.i;
    KJSTestLastDouble = value.d;
    return value.i + value.d;
}
// The same layout under a structure name no table describes.
KJSTestIntDouble makeUnknown(int i, double d) {
    return KJSTestIntDouble{i, d};
}
// Leaves the counters alone, unlike readIntDouble, so a call through the undescribed structure
// never shows up in them.
double readUnknown(KJSTestIntDouble value) {
    return value.i + value.d;
}
int addInts(int a, int b) {
    return a + b;
}
// Returns a null pointer to an object, which is a different case from a pointer to an object that
// is nil.
const ns::Id *nullObject() {
    return nullptr;
}
void nothing() {}

// Its address is registered below, so it needs static storage that outlives every runtime.
const int answerConstant = 42;

} // namespace

namespace ns::detail {
// Gives the structure its type code for templates that derive signatures. The specialization has
// to come before any use that would instantiate the general template for this type, and its text
// must agree with the signatures written by hand below.
template <> struct Encoding<KJSTestIntDouble> {
    static QByteArray code() { return QByteArrayLiteral("{KJSTestIntDouble=id}"); }
};
} // namespace ns::detail

void KJSRegisterTestClasses() {
    static std::once_flag once;
    // The fixture calls this before each test, but the shared registries outlive a test, so the
    // body runs only for the first call.
    std::call_once(once, [] {
        ns::ObjectRuntime &r = ns::ObjectRuntime::shared();
        using Thing = std::shared_ptr<KJSTestThing>;
        // Methods that read the object's state check self first and answer an empty string or zero
        // without it. The yes/no results come in two C forms: isBig: gives a signed char and
        // isSmall: a bool. The method named fail throws a C++ exception so that its way through
        // the bridge can be tested.
        r.registerClass<KJSTestThing>(QStringLiteral("KJSTestThing"))
            .classMethod("thing", []() { return std::make_shared<KJSTestThing>(); })
            .classMethod("newThing", []() { return std::make_shared<KJSTestThing>(); })
            .method("title", [](const Thing &self) { return self ? self->title : QString(); })
            .method("setTitle:",
                    [](const Thing &self, const QString &title) {
                        if (!self) return;
                        self->title = title;
                        // Counting the calls lets a test tell one native call from two that leave
                        // the same title.
                        ++self->setTitleCalls;
                    })
            .method("setTitleCalls", [](const Thing &self) { return self ? self->setTitleCalls : 0; })
            .method("add:to:", [](const Thing &, double a, double b) { return a + b; })
            .method("intValueOf:", [](const Thing &, double a) { return int(a); })
            .method("half:", [](const Thing &, double a) { return a / 2; })
            .method("isBig:", [](const Thing &, double a) -> signed char { return a > 10 ? 1 : 0; })
            .method("isSmall:", [](const Thing &, double a) { return a < 10; })
            .method("describe:",
                    [](const Thing &, const QString &text) { return QStringLiteral("<%1>").arg(text); })
            .method("ping", [](const Thing &) { return QStringLiteral("pong"); })
            .method("plain",
                    [](const Thing &) {
                        return QVariant(QVariantMap{{QStringLiteral("a"), 1},
                                                    {QStringLiteral("b"), QStringLiteral("x")}});
                    })
            .method("runtimeEcho:inKJSRuntime:",
                    [](const Thing &, const KJSValuePtr &value, const std::shared_ptr<KJSRuntime> &rt)
                        -> KJSValuePtr { return rt && value ? value : nullptr; })
            .method("width", [](const Thing &self) { return self ? self->width : 0; })
            .method("fail", [](const Thing &) -> int { throw std::runtime_error("the method failed"); });
        // The second name is the superclass. It is what lets ping, registered only on
        // KJSTestThing, be found on this class.
        r.registerClass<KJSTestSubThing>(QStringLiteral("KJSTestSubThing"), QStringLiteral("KJSTestThing"))
            .classMethod("subThing", []() { return std::make_shared<KJSTestSubThing>(); });
        r.registerClass<KJSTestImage>(QStringLiteral("KJSTestImage")).classMethod("image", []() {
            return std::make_shared<KJSTestImage>();
        });

        // A signature gives the result first and then the arguments: this one returns the
        // structure and takes an int and a double. The template form used for addInts is given no
        // signature text.
        r.registerFunction(QByteArrayLiteral("KJSTestMakeIntDouble"),
                           reinterpret_cast<void *>(&makeIntDouble), "{KJSTestIntDouble=id}id");
        r.registerFunction(QByteArrayLiteral("KJSTestReadIntDouble"),
                           reinterpret_cast<void *>(&readIntDouble), "d{KJSTestIntDouble=id}");
        r.registerFunction<&addInts>("KJSTestAddInts");
        // The C function handles the same 16 bytes as makeIntDouble, but the signature names
        // KJSTestUnknownPair, which the table text below does not describe.
        r.registerFunction(QByteArrayLiteral("KJSTestMakeUnknown"), reinterpret_cast<void *>(&makeUnknown),
                           "{KJSTestUnknownPair=id}id");
        r.registerFunction(QByteArrayLiteral("KJSTestReadUnknown"), reinterpret_cast<void *>(&readUnknown),
                           "d{KJSTestUnknownPair=id}");
        r.registerFunction<&nullObject>("KJSTestNullObject");
        r.registerFunction<&nothing>("KJSTestNothing");
        r.registerConstant("KJSTestAnswer", &answerConstant, "i");
        KJSSymbolManager::sharedManager().parseBridgeString(
            "<signatures><struct name='KJSTestIntDouble' "
            "type='{KJSTestIntDouble=&quot;i&quot;i&quot;d&quot;d}'/>"
            "<enum name='KJSTestColorRed' value='7'/></signatures>");
    });
}
