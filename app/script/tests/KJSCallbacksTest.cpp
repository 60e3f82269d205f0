// What scripts see of native things: names, properties, calls, conversions and instance tests.

#include "KJSTestClasses.h"
#include "KJSTestSupport.h"

#include "script/KJSSymbolManager.h"

#include <QFile>
#include <QTemporaryDir>

// The two large constants are expected as script numbers print them. A double cannot hold
// 9223372036854775807, so it rounds to 2^63, which JavaScript writes as 9223372036854776000; the
// event mask, with all 64 bits set, rounds to 2^64 in the same way.
TEST_F(KJSTest, GlobalNamesResolveToClassesEnumerationsAndFunctions) {
    struct Case {
        const char *script;
        const char *expected;
    } cases[] = {
        {"typeof NSString", "function"},
        {"String(NSString)", "NSString"},
        {"NSNotFound", "9223372036854776000"},
        {"NSAnyEventMask", "18446744073709552000"},
        {"KJSTestColorRed", "7"},
        {"typeof CGPointMake", "function"},
        {"String(KJSTestAnswer)", "42"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(text(QString::fromLatin1(c.script)), QString::fromLatin1(c.expected)) << c.script;
}

// Both signs of failure are checked: the evaluation gives no value, and the report carries the
// engine's own error type rather than a message of the bridge.
TEST_F(KJSTest, AnUnknownNameRaisesTheEnginesReferenceError) {
    EXPECT_FALSE(runtime->evaluateScript(QStringLiteral("NoSuchClassAnywhere.alloc()")));
    EXPECT_TRUE(lastReason().startsWith(QStringLiteral("ReferenceError"))) << lastReason().toStdString();
}

// A real file serves as the witness: had the removal reached native code, the file would be gone.
// The `fileExistsAtPath_` call at the end shows that the class and the default manager do work in
// scripts, so the TypeError comes from the one method that is not there.
TEST_F(KJSTest, OnlyRegisteredMethodsExistForScripts) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("f"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Closed before the script runs, so the file is on disk and no handle of the test is involved
    // in what happens to it.
    file.close();
    runtime->evaluateScript(
        QStringLiteral("NSFileManager.defaultManager().removeItemAtPath_('%1')").arg(path));
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_TRUE(lastReason().startsWith(QStringLiteral("TypeError"))) << lastReason().toStdString();
    EXPECT_EQ(text(QStringLiteral("NSFileManager.defaultManager().fileExistsAtPath_('%1')").arg(path)),
              QStringLiteral("true"));
}

// Describing a function in bridge-support XML must not be enough to make it callable. The test
// looks at the effect and not at the error text: a `system` that really ran would have created the
// file `f`.
TEST_F(KJSTest, ABridgeSupportFunctionThatIsNotRegisteredGivesNothingToCall) {
    QTemporaryDir dir;
    KJSSymbolManager::sharedManager().parseBridgeString(
        "<signatures><function name='system'><arg type='*'/><retval type='i'/></function></signatures>");
    const QString target = dir.filePath(QStringLiteral("f"));
    runtime->evaluateScript(QStringLiteral("system('touch %1')").arg(target));
    EXPECT_FALSE(QFile::exists(target));
}

TEST_F(KJSTest, ForInOverANativeObjectEnumeratesNothingNative) {
    EXPECT_EQ(text(QStringLiteral("var n = []; for (var k in KJSTestThing.thing()) n.push(k); n.length")),
              QStringLiteral("0"));
}

// The same native list is read in each way a script may treat an array: by length and index, by
// its native methods, by iteration and through `join`. Its elements mix numbers and text, so the
// element conversions are covered too.
TEST_F(KJSTest, NativeArraysReadLikeScriptArrays) {
    runtime->setObjectForKeyedSubscript(ns::Id::fromValue(QVariantList{1, QStringLiteral("two"), 3}),
                                        QStringLiteral("list"));
    EXPECT_EQ(number("list.length"), 3);
    EXPECT_EQ(text(QStringLiteral("list[1]")), QStringLiteral("two"));
    EXPECT_EQ(number("list.count()"), 3);
    EXPECT_EQ(text(QStringLiteral("var seen = []; for (var x of list) seen.push(String(x)); seen.join('-')")),
              QStringLiteral("1-two-3"));
    // Three `next()` calls use up the three elements, so the fourth is the first that must report
    // `done`.
    EXPECT_EQ(text(QStringLiteral(
                  "var it = list[Symbol.iterator](); it.next(); it.next(); it.next(); it.next().done")),
              QStringLiteral("true"));
    EXPECT_EQ(text(QStringLiteral("list.join('+')")), QStringLiteral("1+two+3"));
    EXPECT_EQ(text(QStringLiteral("String(list.objectAtIndex_(2))")), QStringLiteral("3"));
}

// The expected text has `a` before `b` because a QVariantMap keeps its keys sorted.
TEST_F(KJSTest, JSONOfNativeObjects) {
    runtime->setObjectForKeyedSubscript(
        ns::Id::fromValue(QVariantMap{{QStringLiteral("a"), 1}, {QStringLiteral("b"), QStringLiteral("x")}}),
        QStringLiteral("dict"));
    EXPECT_EQ(text(QStringLiteral("JSON.stringify(dict)")), QStringLiteral("{\"a\":1,\"b\":\"x\"}"));
    EXPECT_EQ(text(QStringLiteral("JSON.stringify(NSString.stringWithString_('q'))")),
              QStringLiteral("\"q\""));
    // A script that gets through returns 'no'. Otherwise the first 15 characters, the length of
    // "toJSONException", are compared, which leaves the rest of the message free to change.
    EXPECT_EQ(
        text(QStringLiteral("try { JSON.stringify(KJSTestImage.image()); 'no' } catch (e) { String(e) }"))
            .left(15),
        QStringLiteral("toJSONException"));
}

TEST_F(KJSTest, CallingANativeObjectGivesItsPlainForm) {
    EXPECT_EQ(text(QStringLiteral("typeof NSString.stringWithString_('abc')()")), QStringLiteral("string"));
    EXPECT_EQ(text(QStringLiteral("NSString.stringWithString_('abc')()")), QStringLiteral("abc"));
}

// The keys of the one object argument, in order, make the selector and their values the arguments:
// {add: 2, to: 3} calls `add:to:` with 2 and 3 and gives 5. The other calls cover the three
// refusals: no keys, a selector the object lacks, and two plain arguments instead of one object.
TEST_F(KJSTest, DynamicCalls) {
    EXPECT_EQ(text(QStringLiteral("String(KJSTestThing.thing()['ƒ']({add: 2, to: 3}))")),
              QStringLiteral("5"));
    EXPECT_EQ(text(QStringLiteral("typeof KJSTestThing.thing()['ƒ']({})")), QStringLiteral("undefined"));
    EXPECT_EQ(lastReason(), QStringLiteral("objc() could not find any selector parts in its argument."));
    runtime->evaluateScript(QStringLiteral("KJSTestThing.thing()['ƒ']({nothing: 1})"));
    // Compared by its start, since the message goes on after "on " with text that depends on the
    // object.
    EXPECT_TRUE(
        lastReason().startsWith(QStringLiteral("objc() could not find Objective-C method nothing: on ")));
    runtime->evaluateScript(QStringLiteral("KJSTestThing.thing()['ƒ'](1, 2)"));
    EXPECT_EQ(
        lastReason(),
        QStringLiteral("objc() expects one object argument and must be called on an Objective-C instance."));
}

// The first two cases check that inheritance counts in one direction: a subclass instance is also
// a KJSTestThing, but a KJSTestThing is not an instance of the subclass. A plain script object
// must give false and not raise an error.
TEST_F(KJSTest, InstanceofWithBridgedClasses) {
    struct Case {
        const char *script;
        const char *expected;
    } cases[] = {{"KJSTestSubThing.subThing() instanceof KJSTestThing", "true"},
                 {"KJSTestThing.thing() instanceof KJSTestSubThing", "false"},
                 {"({}) instanceof KJSTestThing", "false"},
                 {"NSString.stringWithString_('a') instanceof NSObject", "true"}};
    for (const Case &c : cases)
        EXPECT_EQ(text(QString::fromLatin1(c.script)), QString::fromLatin1(c.expected)) << c.script;
}

// `t` is a script global, so the later evaluations work on the same native object. The call count
// catches an assignment that is handed to the native setter a second time, which the title alone
// would not show.
TEST_F(KJSTest, SettingAPropertyCallsTheSetterOnce) {
    runtime->evaluateScript(QStringLiteral("var t = KJSTestThing.thing(); t.title = 'Hello';"));
    EXPECT_EQ(text(QStringLiteral("t.title()")), QStringLiteral("Hello"));
    EXPECT_EQ(number("t.setTitleCalls()"), 1);
    // A name the object has no setter or key for lands on the script object.
    EXPECT_EQ(text(QStringLiteral("t.other = 4; t.other")), QStringLiteral("4"));
    // An empty name on a native object is refused with a report.
    runtime->evaluateScript(QStringLiteral("t[''] = 1"));
    EXPECT_TRUE(lastReason().startsWith(QStringLiteral("A property without a name cannot be set")));
}

// Multiplying needs a number and concatenating needs text, so the native string must answer both
// requests: '12' * 2 is 24, while 'ab' is inserted as it is. In the last case `ping` is read
// without being called, and the method itself turns into its name.
TEST_F(KJSTest, ConversionsOfNativeObjects) {
    EXPECT_EQ(text(QStringLiteral("NSString.stringWithString_('12') * 2")), QStringLiteral("24"));
    EXPECT_EQ(text(QStringLiteral("'[' + NSString.stringWithString_('ab') + ']'")), QStringLiteral("[ab]"));
    EXPECT_EQ(text(QStringLiteral("String(CGRectMake(0, 0, 10, 20))")), QStringLiteral("{{0, 0}, {10, 20}}"));
    EXPECT_EQ(text(QStringLiteral("String(KJSTestThing.thing().ping)")), QStringLiteral("ping"));
}

// The `typeof` around the call still yields a result, which shows that the native exception did
// not end the script; it is found through the report instead.
TEST_F(KJSTest, NativeExceptionsOfMethodsAreReportedAndTheScriptGetsUndefined) {
    EXPECT_EQ(text(QStringLiteral("typeof KJSTestThing.thing().fail()")), QStringLiteral("undefined"));
    EXPECT_EQ(lastReason(), QStringLiteral("the method failed"));
}

// `r` stays alive from one evaluation to the next, so each step builds on the one before.
TEST_F(KJSTest, StructureFieldsReadAndWrite) {
    EXPECT_EQ(number("var r = CGRectMake(1, 2, 3, 4); r.size.width"), 3);
    EXPECT_EQ(number("r.origin.y"), 2);
    // This writes through a nested structure. If `r.size` gave a detached copy, the 9 would be
    // lost; the text of the whole `r` on the next line shows that it reached the outer structure.
    EXPECT_EQ(number("r.size.height = 9; r.size.height"), 9);
    EXPECT_EQ(text(QStringLiteral("String(r)")), QStringLiteral("{{1, 2}, {3, 9}}"));
    // Assigning a whole inner structure replaces both of its fields and leaves `size` with the
    // earlier 3 and 9.
    EXPECT_EQ(text(QStringLiteral("r.origin = CGPointMake(5, 6); String(r)")),
              QStringLiteral("{{5, 6}, {3, 9}}"));
    EXPECT_EQ(number("var range = NSMakeRange(3, 4); range.length"), 4);
}
