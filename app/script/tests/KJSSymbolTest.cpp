// The symbol tables: bridge-support reading, method lookup, ownership and structure layouts.

#include "KJSTestClasses.h"
#include "KJSTestSupport.h"

#include "script/KJSSymbolManager.h"

namespace {
// The table is shared by the whole process and keeps what earlier tests parsed, so the names made
// up for a test should not collide with those of another.
KJSSymbolManager &manager() {
    return KJSSymbolManager::sharedManager();
}
// Gives an empty pointer when no symbol has the name, which the tests for broken input rely on.
KJSSymbolPtr symbol(const char *name) {
    return manager().symbolNamed(QString::fromLatin1(name));
}
} // namespace

TEST_F(KJSTest, EnumerationsAndTypesAsRead) {
    manager().parseBridgeString("<signatures>"
                                "<enum name='NSNotFound' value='1' value64='5'/>"
                                "<enum name='KJSIgnored' value='3' ignore='true'/>"
                                "<enum name='KJSWide' value='1' value64='9'/>"
                                "<struct name='KJSRangeLike' type='{_NSRange=QQ}'/>"
                                "<cftype name='KJSStringRef' type='^{__CFString=}'/>"
                                "<struct name='KJS64' type='{A=ii}' type64='{A=qq}'/>"
                                "<struct name='KJSQualified' type='rn^v'/>"
                                "</signatures>");
    // This name is special: the text says 1 and 5, yet the answer is the largest signed 64-bit
    // number, 2 to the 63rd minus 1.
    EXPECT_EQ(symbol("NSNotFound")->runtimeValue(), QStringLiteral("9223372036854775807"));
    // An ignored entry still yields a symbol, since it is dereferenced here, but one without a
    // value.
    EXPECT_TRUE(symbol("KJSIgnored")->runtimeValue().isEmpty());
    // The value64 attribute wins over value, so the answer is 9 and not 1. The type64 attribute
    // wins over type in the same way below.
    EXPECT_EQ(symbol("KJSWide")->runtimeValue(), QStringLiteral("9"));
    // Leading underscores of a structure's name are dropped, one here and two in __CFString, so
    // that lookups by the plain name match.
    EXPECT_EQ(symbol("KJSRangeLike")->runtimeType(), QStringLiteral("{NSRange=QQ}"));
    EXPECT_EQ(symbol("KJSStringRef")->runtimeType(), QStringLiteral("^{CFString=}"));
    EXPECT_TRUE(symbol("KJSStringRef")->isCFType());
    EXPECT_EQ(symbol("KJS64")->runtimeType(), QStringLiteral("{A=qq}"));
    EXPECT_EQ(symbol("KJSQualified")->runtimeType(), QStringLiteral("^v"));
}

TEST_F(KJSTest, ClassElementsMergeAndFunctionsReplace) {
    manager().parseBridgeString(
        "<signatures><class name='KJSTestThing'><method selector='ping'/></class>"
        "<function name='KJSTwice'><arg type='i'/></function>"
        "<function name='KJSTwice'><arg type='d'/><arg type='d'/></function></signatures>");
    // Held so that the second parse can be shown to extend this very object. A new symbol under
    // the same name would leave earlier holders with an outdated one.
    KJSSymbolPtr first = symbol("KJSTestThing");
    manager().parseBridgeString(
        "<signatures><class name='KJSTestThing'><method selector='title'/></class></signatures>");
    EXPECT_EQ(symbol("KJSTestThing"), first);
    // Two arguments, not three: the second function element takes the place of the first instead
    // of adding to its arguments.
    EXPECT_EQ(symbol("KJSTwice")->arguments().size(), 2u);
    // Cleared because the comparison below is with the whole log: the first addSymbol must be
    // silent and the second must write exactly one line.
    logged.clear();
    auto a = std::make_shared<KJSSymbol>();
    a->setName(QStringLiteral("KJSTwiceAdded"));
    manager().addSymbol(a);
    manager().addSymbol(a);
    EXPECT_EQ(logged, QStringList{QStringLiteral("addSymbol: replacing symbol KJSTwiceAdded")});
}

TEST_F(KJSTest, BadBridgeSupportTextStopsAtTheErrorAndKeepsWhatWasRead) {
    logged.clear();
    // The KJSBroken element lacks its closing "/>", so the reader fails there. KJSBefore was
    // complete by then and stays in the table, as nothing is rolled back.
    EXPECT_FALSE(manager().parseBridgeString(
        "<signatures>\n<enum name='KJSBefore' value='1'/>\n<enum name='KJSBroken' value='2'\n</signatures>"));
    EXPECT_TRUE(symbol("KJSBefore"));
    EXPECT_FALSE(symbol("KJSBroken"));
    ASSERT_FALSE(logged.isEmpty());
    EXPECT_TRUE(logged.first().contains(QStringLiteral("at line"))) << logged.first().toStdString();
    logged.clear();
    // An element without a selector is well-formed XML, so it is logged and passed over and the
    // parse as a whole still succeeds.
    EXPECT_TRUE(manager().parseBridgeString(
        "<signatures><class name='KJSNoSelector'><method/></class></signatures>"));
    EXPECT_TRUE(
        logged.contains(QStringLiteral("bridge support: a method element without a selector is skipped")));
}

TEST_F(KJSTest, MethodLookupByScriptName) {
    KJSSymbolPtr array = KJSSymbol::symbolForName(QStringLiteral("NSArray"));
    ASSERT_TRUE(array);
    struct Case {
        const char *script;
        const char *selector;
    } cases[] = {
        {"count", "count"}, {"objectAtIndex", "objectAtIndex:"}, {"forEach", "forEach:inKJSRuntime:"}};
    for (const Case &c : cases) {
        KJSSymbolPtr method = array->instanceMethodNamed(QString::fromLatin1(c.script));
        ASSERT_TRUE(method) << c.script;
        EXPECT_EQ(method->name(), QString::fromLatin1(c.selector));
    }
    KJSSymbolPtr defaults = KJSSymbol::symbolForName(QStringLiteral("NSUserDefaults"));
    // Each underscore in the script's name stands for a colon of the selector.
    EXPECT_EQ(defaults->instanceMethodNamed(QStringLiteral("setObject_forKey_"))->name(),
              QStringLiteral("setObject:forKey:"));
    // Methods of superclasses are found; an underscore never names a selector's underscore.
    EXPECT_EQ(KJSSymbol::symbolForName(QStringLiteral("KJSTestSubThing"))
                  ->instanceMethodNamed(QStringLiteral("ping"))
                  ->name(),
              QStringLiteral("ping"));
    EXPECT_FALSE(array->instanceMethodNamed(QStringLiteral("no_such")));
    // An enumeration has no methods, and asking one for a method gives an empty pointer instead of
    // failing.
    EXPECT_FALSE(symbol("NSNotFound")->methodNamed(QStringLiteral("count"), false));
}

TEST_F(KJSTest, TheOwnershipRule) {
    // The rows show where a name family ends. After init, new and copy a lower-case letter means
    // another word: newThing is retained but newsletter is not, and initialize and copying fail
    // likewise. The create prefix has no such limit, so creator counts as retained.
    struct Case {
        const char *name;
        bool retained;
    } cases[] = {{"initWithString:", true},
                 {"newObject", true},
                 {"copy", true},
                 {"mutableCopyWithZone:", true},
                 {"createThing", true},
                 {"creator", true},
                 {"initialize", false},
                 {"newsletter", false},
                 {"copying", false},
                 {"newThing", true},
                 {"initWithFrame:", true}};
    for (const Case &c : cases) {
        KJSSymbol method;
        method.setSymbolType(QStringLiteral("method"));
        method.setName(QString::fromLatin1(c.name));
        EXPECT_EQ(method.returnsRetained(), c.retained) << c.name;
    }
    KJSSymbol other;
    other.setSymbolType(QStringLiteral("enum"));
    EXPECT_FALSE(other.returnsRetained());
}

TEST_F(KJSTest, RuntimeTypeQualifiers) {
    KJSSymbol s;
    s.setRuntimeType(QStringLiteral("rn^v"));
    EXPECT_EQ(s.runtimeType(), QStringLiteral("^v"));
    // Case matters: the capital V is a qualifier and is removed, while the small v is the void
    // type itself and must remain.
    s.setRuntimeType(QStringLiteral("Vv"));
    EXPECT_EQ(s.runtimeType(), QStringLiteral("v"));
}

TEST_F(KJSTest, NestedStructureLayouts) {
    KJSSymbolPtr rect = KJSSymbol::symbolForName(QStringLiteral("CGRect"));
    ASSERT_TRUE(rect);
    const auto fields = rect->structFields();
    ASSERT_EQ(fields.size(), 2u);
    EXPECT_EQ(fields[0].name, QStringLiteral("origin"));
    // An origin is two doubles of 8 bytes, hence 16. The size field therefore starts at offset 16,
    // and the whole takes 32 bytes.
    EXPECT_EQ(fields[0].size, 16u);
    EXPECT_EQ(fields[1].name, QStringLiteral("size"));
    EXPECT_EQ(fields[1].offset, 16u);
    EXPECT_EQ(rect->structSize(), 32u);
    // Names are looked up one level deep: x belongs to the structure inside origin and has to be
    // reached through that field.
    EXPECT_FALSE(rect->structFieldNamed(QStringLiteral("x")));
    // The quotes around field names are written as entities because the type itself sits in a
    // quoted XML attribute. The inner KJSMissing is described nowhere, so no size can be worked
    // out for it.
    manager().parseBridgeString("<signatures><struct name='KJSOrphan' "
                                "type='{KJSOrphan=&quot;a&quot;{KJSMissing=&quot;b&quot;d}}'/></signatures>");
    output.clear();
    // Asked twice on purpose: a failed layout is not remembered, so each call parses again and
    // prints the message again, giving the count of 2 below.
    EXPECT_EQ(symbol("KJSOrphan")->structSize(), 0u);
    EXPECT_EQ(symbol("KJSOrphan")->structSize(), 0u);
    EXPECT_EQ(output.count(QStringLiteral(
                  "-[KJSSymbol parseStruct]:126 Could not find symbol for KJSMissing. Aborting.")),
              2);
}

TEST_F(KJSTest, AScriptCannotMakeASecondSymbolManager) {
    EXPECT_EQ(text(QStringLiteral("String(KJSSymbolManager.new())")), QStringLiteral("KJSSymbolManager"));
    EXPECT_EQ(text(QStringLiteral("String(KJSSymbolManager.sharedManager())")),
              QStringLiteral("KJSSymbolManager"));
}
