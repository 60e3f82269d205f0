// Run JavaScript: the caller's script runs behind the scripting permission, and the intent never
// fails whatever the script does.

#include "intents/GVScriptRun.h"
#include "IntentTestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <gtest/gtest.h>

namespace {

// The permission is switched on for the length of one test. TearDown removes the key instead of
// writing false, so later tests meet the setting as unset.
class ScriptRunTest : public IntentTest {
protected:
    ns::UserDefaults &defaults = ns::UserDefaults::standardUserDefaults();
    void SetUp() override {
        IntentTest::SetUp();
        defaults.setBool(true, QStringLiteral("enableScriptRun"));
    }
    void TearDown() override {
        defaults.removeObjectForKey(QStringLiteral("enableScriptRun"));
        IntentTest::TearDown();
    }
    // The path as a script's string literal.
    static QString literal(const QString &text) {
        // The text is wrapped in an array to be serialized as JSON, which escapes the quotes, and
        // the brackets are then cut off. The text a"b becomes ["a\"b"] and then "a\"b", a valid
        // JavaScript literal with its quotes.
        return QString::fromUtf8(QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact))
            .mid(1)
            .chopped(1);
    }
};

TEST_F(ScriptRunTest, TheScriptRunsInTheProgramAndAThrowingOneStillEndsNormally) {
    // The name holds both kinds of quote, so a path put into the script without escaping would
    // break it.
    const QString file = writePNG(QStringLiteral("it's \"quoted\".png"), QSize(6, 6), Qt::red);
    GVScriptRun intent;
    intent.javascript = QStringLiteral("orvia.open(%1);").arg(literal(file));
    EXPECT_TRUE(intent.perform().succeeded());
    EXPECT_TRUE(openDocument(file)) << "the script opened the file";
    intent.javascript = QStringLiteral("throw new Error('on purpose');");
    const GVIntentResult thrown = intent.perform();
    EXPECT_TRUE(thrown.succeeded());
    EXPECT_TRUE(thrown.files.isEmpty());
    // The intent still holds the throwing script, so the text has to be taken out to test a run
    // without one.
    intent.javascript = std::nullopt;
    EXPECT_TRUE(intent.perform().succeeded()) << "no text runs nothing";
    EXPECT_TRUE(GVScriptRun::defaultScript().contains(u'\n'));
    EXPECT_FALSE(GVScriptRun::defaultScript().endsWith(u'\n'));
}

} // namespace
