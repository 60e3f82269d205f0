// Pointers, typed arrays and the script conveniences.

#include "KJSTestSupport.h"

#include "script/KJSNSDataAdditions.h"

#include <QFile>
#include <QTemporaryDir>

// Checks what scripts can do with native bytes, pointers, strings, files, defaults, colours and
// application lookup. Native bytes are placed under a name with setObjectForKeyedSubscript, a
// script converts or writes them, and text() or number() brings the outcome back for comparison.
// Names and variables stay in the runtime, so later scripts of the same test build on earlier
// ones. Conversions and lookups that cannot be done answer undefined, null or false to the script,
// and some also log a line.
TEST_F(KJSTest, TypedArraysOfData) {
    // Ten bytes of value 1 hold two whole 32-bit elements, each 0x01010101 = 16843009 in either
    // byte order. The copying conversion drops the 2 bytes left over, while the no-copy one
    // answers undefined for Int32Array. In the subarray case only the 2 bytes the view covers are
    // taken, not the 3 of its buffer.
    runtime->setObjectForKeyedSubscript(ns::Id::fromValue(QByteArray(10, 1)), QStringLiteral("ten"));
    struct Case {
        const char *script;
        const char *expected;
    } cases[] = {
        {"ten.toInt32Array().length", "2"},
        {"ten.toInt32Array()[0]", "16843009"},
        {"ten.toUint8Array().length", "10"},
        {"ten.toTypedArrayOfType(Float64Array) instanceof Float64Array", "true"},
        {"typeof ten.toTypedArrayOfType({name: 'Foo'})", "undefined"},
        {"typeof ten.toTypedArrayOfType(5)", "undefined"},
        {"ten.toArrayBuffer().byteLength", "10"},
        {"ten.toTypedArrayNoCopyOfType(Uint8Array).length", "10"},
        {"typeof ten.toTypedArrayNoCopyOfType(Int32Array)", "undefined"},
        {"NSData.dataFromTypedArray(new Uint8Array([1, 2, 3]).subarray(1)).toUint8Array().length", "2"},
        {"NSData.dataFromUint8Array(new Uint8Array([7, 8])).toUint8Array()[1]", "8"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(text(QString::fromLatin1(c.script)), QString::fromLatin1(c.expected)) << c.script;
    // The type is found by the name property of what the script passes, so a plain object named
    // Foo gets as far as this message.
    EXPECT_TRUE(logged.contains(QStringLiteral("Unknown typed array function: Foo. Returning undefined.")));
}

TEST_F(KJSTest, ANoCopyTypedArrayNeverWritesIntoTheData) {
    runtime->setObjectForKeyedSubscript(ns::Id::fromValue(QByteArray(4, 0)), QStringLiteral("four"));
    // The script changes its own array and then makes a second one from the data. If the first
    // shared the data's bytes, the second would show 9 instead of 0.
    EXPECT_EQ(text(QStringLiteral(
                  "var a = four.toTypedArrayNoCopyOfType(Uint8Array); a[0] = 9; four.toUint8Array()[0]")),
              QStringLiteral("0"));
}

TEST(KJSTypedArrayTable, Names) {
    using namespace KJSNSDataAdditions;
    // The numbers are JavaScriptCore's JSTypedArrayType values. A null name and an unknown one
    // both give 10, the value for no typed array. Type 0 has elements of 1 byte, type 8 elements
    // of 8 bytes.
    EXPECT_EQ(JSTypedArrayTypeFromTypedArrayName(QString()), 10);
    EXPECT_EQ(JSTypedArrayTypeFromTypedArrayName(QStringLiteral("Nope")), 10);
    EXPECT_EQ(KJSTypedArrayNameNameFromJSTypedArray(7), QStringLiteral("Float32Array"));
    EXPECT_EQ(elementSize(0), 1u);
    EXPECT_EQ(elementSize(8), 8u);
}

TEST_F(KJSTest, PointersForOutParametersAndValues) {
    EXPECT_EQ(text(QStringLiteral("KJSPointer.objectPointer() instanceof KJSPointer")),
              QStringLiteral("true"));
    // A value pointer that nothing has written to yet reads as 0.
    EXPECT_EQ(number("KJSPointer.valuePointer().toInt()"), 0);
    // Both a structure and a plain number can be wrapped.
    EXPECT_EQ(text(QStringLiteral("KJSPointer.pointerWithValue(CGPointMake(1, 2)) instanceof KJSPointer")),
              QStringLiteral("true"));
    EXPECT_EQ(text(QStringLiteral("KJSPointer.pointerWithValue(3) instanceof KJSPointer")),
              QStringLiteral("true"));
}

TEST_F(KJSTest, StringAndFileConveniences) {
    // The text is kept in a variable because another evaluation would produce another UUID, and
    // the checks below must look at the same one.
    const QString uuid = text(QStringLiteral("NSString.stringWithUUID()"));
    // 32 hexadecimal digits and 4 hyphens make 36 characters.
    EXPECT_EQ(uuid.size(), 36);
    EXPECT_EQ(uuid, uuid.toLower());
    // The space must survive the way through the URL and come back as a space, not in its
    // percent-encoded form.
    EXPECT_EQ(text(QStringLiteral("NSString.stringWithString_('/tmp/a b').fileURL().path()")),
              QStringLiteral("/tmp/a b"));
    EXPECT_EQ(text(QStringLiteral("NSURL.fileURLWithPath_('/x/y').path()")), QStringLiteral("/x/y"));
    EXPECT_EQ(text(QStringLiteral("String(KJSTestThing.thing().ojbcClass())")),
              QStringLiteral("KJSTestThing"));
    // The folder and the written file are deleted when dir goes out of scope.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.bin"));
    runtime->setObjectForKeyedSubscript(ns::Id::fromValue(QByteArray("abc")), QStringLiteral("bytes"));
    EXPECT_EQ(text(QStringLiteral("bytes.writeToFile_('%1')").arg(path)), QStringLiteral("true"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("abc"));
    // Missing parent folders are not created; the script gets false rather than an exception.
    EXPECT_EQ(text(QStringLiteral("bytes.writeToFile_('%1/missing/folder/x')").arg(dir.path())),
              QStringLiteral("false"));
}

TEST_F(KJSTest, UserDefaultsThroughScripts) {
    runtime->evaluateScript(
        QStringLiteral("var d = NSUserDefaults.standardUserDefaults(); d.setBool_forKey_(true, "
                       "'KJSTestFlag'); d.setObject_forKey_('v', 'KJSTestText');"));
    EXPECT_EQ(text(QStringLiteral("d.boolForKey_('KJSTestFlag')")), QStringLiteral("true"));
    EXPECT_EQ(text(QStringLiteral("d.objectForKey_('KJSTestText')")), QStringLiteral("v"));
    // The flag was stored through d and is read here through the object the application hands out,
    // so both must reach the same defaults.
    EXPECT_EQ(text(QStringLiteral(
                  "NSApplication.sharedApplication().standardUserDefaults().boolForKey_('KJSTestFlag')")),
              QStringLiteral("true"));
}

TEST_F(KJSTest, GradientsAndColours) {
    // Two colours from different colour models go with two locations, 0 and 1, and null is
    // accepted as the colour space.
    EXPECT_EQ(text(QStringLiteral("var g = "
                                  "NSGradient.gradientWithColors_locationArray_colorSpace_([NSColor."
                                  "colorWithCalibratedRed_green_blue_alpha_(1, 0, 0, 1), "
                                  "NSColor.colorWithCalibratedHue_saturation_brightness_alpha_(0.5, 1, 1, "
                                  "1)], [0, 1], null); g instanceof NSGradient")),
              QStringLiteral("true"));
}

TEST_F(KJSTest, TheScriptingBridgeFindsOnlyRunningServices) {
    // A failed lookup answers null, which a script can test for, and the identifier appears in the
    // log.
    EXPECT_EQ(text(QStringLiteral("SBApplication.application_('com.example.NotRunning') === null")),
              QStringLiteral("true"));
    EXPECT_TRUE(logged.contains(QStringLiteral("Could not find application 'com.example.NotRunning'")));
}
