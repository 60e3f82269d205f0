#include "ns/UserDefaults.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPointF>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace {

class UserDefaultsTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path() const { return dir.filePath("prefs/test.ini"); }
    static void writeFile(const QString &path, const QByteArray &text) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
};

QVariantMap sampleValues() {
    QVariantMap nested{{"inner", QVariantList{qlonglong(1), 2.5, QString("x"), false}},
                       {"empty", QVariantMap()}};
    return {
        {"bool", true},
        {"int", qlonglong(-42)},
        {"bigInt", std::numeric_limits<qlonglong>::min()},
        {"bigUnsigned", std::numeric_limits<qulonglong>::max()},
        {"wholeDouble", 3.0},
        {"double", 0.1},
        {"tiny", 5e-324},
        {"infinity", std::numeric_limits<double>::infinity()},
        {"string", QString("line 1\nline \"2\"\t\\ é 😀 \u2028 = ; [x]")},
        {"emptyString", QString("")},
        {"numericString", QString("12")},
        {"data", QByteArray("\0\x01\xff<>", 5)},
        {"emptyData", QByteArray()},
        {"date", QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7, 890), Qt::UTC)},
        {"list", QVariantList{qlonglong(1), QVariantList{}, nested}},
        {"map", nested},
        {"key with spaces/and=slashes [x] ü", QString("odd key")},
    };
}

} // namespace

TEST_F(UserDefaultsTest, ValuesRoundTripTypeExactlyThroughTheFile) {
    const QVariantMap values = sampleValues();
    {
        ns::UserDefaults defaults(path());
        for (auto it = values.begin(); it != values.end(); ++it)
            ASSERT_TRUE(defaults.setObject(it.value(), it.key()));
        ns::Error error;
        ASSERT_TRUE(defaults.synchronize(&error)) << error.localizedDescription().toStdString();
    }
    ns::UserDefaults reread(path());
    const QVariantMap stored = reread.persistentDomain();
    ASSERT_EQ(stored.keys(), values.keys());
    for (auto it = values.begin(); it != values.end(); ++it) {
        const QVariant &got = stored.value(it.key());
        EXPECT_EQ(got.typeId(), it.value().typeId()) << it.key().toStdString();
        EXPECT_EQ(got, it.value()) << it.key().toStdString();
    }
    // Nested values keep their types as well.
    const QVariantList inner = reread.dictionaryForKey("map").value("inner").toList();
    ASSERT_EQ(inner.size(), 4);
    EXPECT_EQ(inner[0].typeId(), QMetaType::LongLong);
    EXPECT_EQ(inner[1].typeId(), QMetaType::Double);
    EXPECT_EQ(inner[3].typeId(), QMetaType::Bool);
}

TEST_F(UserDefaultsTest, NanSurvivesAndLocalDatesComeBackAsTheSameInstant) {
    const QDateTime local = QDateTime(QDate(2020, 7, 1), QTime(12, 0), Qt::LocalTime);
    {
        ns::UserDefaults defaults(path());
        defaults.setDouble(std::nan(""), "nan");
        defaults.setObject(local, "local");
    }
    ns::UserDefaults reread(path());
    EXPECT_TRUE(std::isnan(reread.doubleForKey("nan")));
    EXPECT_EQ(reread.objectForKey("local").toDateTime(), local);
}

TEST_F(UserDefaultsTest, NormalisesIntegerKindsAndRefusesOtherTypes) {
    ns::UserDefaults defaults(path());
    defaults.setObject(7, "int");
    defaults.setObject(7u, "uint");
    defaults.setObject(1.5f, "float");
    defaults.setObject(QStringList{"a", "b"}, "strings");
    EXPECT_EQ(defaults.objectForKey("int").typeId(), QMetaType::LongLong);
    EXPECT_EQ(defaults.objectForKey("uint").typeId(), QMetaType::LongLong);
    EXPECT_EQ(defaults.objectForKey("float").typeId(), QMetaType::Double);
    EXPECT_EQ(defaults.stringArrayForKey("strings"), QStringList({"a", "b"}));

    EXPECT_FALSE(defaults.setObject(QPointF(1, 2), "point"));
    EXPECT_FALSE(defaults.setObject(QVariantList{QPointF(1, 2)}, "nested point"));
    EXPECT_FALSE(defaults.objectForKey("point").isValid());
    EXPECT_FALSE(defaults.objectForKey("nested point").isValid());
}

TEST_F(UserDefaultsTest, PersistentValuesHideRegisteredOnes) {
    ns::UserDefaults defaults(path());
    defaults.registerDefaults({{"undoWriteFrequencySec", 10}, {"name", "registered"}});
    EXPECT_EQ(defaults.integerForKey("undoWriteFrequencySec"), 10);
    defaults.setInteger(3, "undoWriteFrequencySec");
    EXPECT_EQ(defaults.integerForKey("undoWriteFrequencySec"), 3);
    defaults.removeObjectForKey("undoWriteFrequencySec");
    EXPECT_EQ(defaults.integerForKey("undoWriteFrequencySec"), 10);
    EXPECT_EQ(defaults.dictionaryRepresentation().value("name"), QVariant("registered"));
    defaults.synchronize();

    // The registration domain is never written.
    ns::UserDefaults reread(path());
    EXPECT_FALSE(reread.objectForKey("name").isValid());
}

TEST_F(UserDefaultsTest, TypedGettersConvertLikeThePlatform) {
    ns::UserDefaults defaults(path());
    defaults.registerDefaults({{"true", true},
                               {"zero", qlonglong(0)},
                               {"real", 2.75},
                               {"yes", "YES"},
                               {"trueText", "True"},
                               {"numberText", " 12.5abc"},
                               {"word", "hello"},
                               {"hugeReal", 1e300},
                               {"data", QByteArray("d")},
                               {"list", QVariantList{"a", qlonglong(1)}}});
    struct Case {
        const char *key;
        bool b;
        qint64 i;
        double d;
        QString s;
    };
    const Case cases[] = {
        {"true", true, 1, 1, "1"},
        {"zero", false, 0, 0, "0"},
        {"real", true, 2, 2.75, "2.75"},
        {"yes", true, 0, 0, "YES"},
        {"trueText", true, 0, 0, "True"},
        {"numberText", true, 12, 12.5, " 12.5abc"},
        {"word", false, 0, 0, "hello"},
        {"hugeReal", true, std::numeric_limits<qint64>::max(), 1e300, "1e+300"},
        {"data", false, 0, 0, QString()},
        {"missing", false, 0, 0, QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(defaults.boolForKey(c.key), c.b);
        EXPECT_EQ(defaults.integerForKey(c.key), c.i);
        EXPECT_DOUBLE_EQ(defaults.doubleForKey(c.key), c.d);
        EXPECT_EQ(defaults.stringForKey(c.key), c.s);
    }
    EXPECT_EQ(defaults.dataForKey("data"), QByteArray("d"));
    EXPECT_TRUE(defaults.dataForKey("word").isEmpty());
    EXPECT_EQ(defaults.arrayForKey("list").size(), 2);
    EXPECT_TRUE(defaults.stringArrayForKey("list").isEmpty()); // not all strings
    EXPECT_TRUE(defaults.dictionaryForKey("list").isEmpty());
}

TEST_F(UserDefaultsTest, ObserversHearEffectiveChangesWithOldAndNewValues) {
    ns::UserDefaults defaults(path());
    QList<std::pair<QVariant, QVariant>> heard;
    auto token = defaults.addObserverForKey("k", [&](const QVariant &o, const QVariant &n) {
        heard.append({o, n});
    });
    defaults.registerDefaults({{"k", 1}});
    defaults.setInteger(2, "k");
    defaults.setInteger(2, "k"); // unchanged: no call
    defaults.setObject("other", "unrelated");
    defaults.removeObjectForKey("k");
    defaults.removeObserver(token);
    defaults.setInteger(5, "k");

    const QList<std::pair<QVariant, QVariant>> expected{{QVariant(), QVariant(qlonglong(1))},
                                                        {QVariant(qlonglong(1)), QVariant(qlonglong(2))},
                                                        {QVariant(qlonglong(2)), QVariant(qlonglong(1))}};
    EXPECT_EQ(heard, expected);
}

TEST_F(UserDefaultsTest, ObserverMayRemoveItselfWhileCalled) {
    ns::UserDefaults defaults(path());
    int calls = 0;
    ns::ObserverToken token;
    token = defaults.addObserverForKey("k", [&](const QVariant &, const QVariant &) {
        ++calls;
        defaults.removeObserver(token);
        defaults.setInteger(99, "other"); // re-entrant changes are fine
    });
    defaults.setBool(true, "k");
    defaults.setBool(false, "k");
    EXPECT_EQ(calls, 1);
}

TEST_F(UserDefaultsTest, ChangesAreWrittenAtTheNextEventLoopTurn) {
    ns::UserDefaults defaults(path());
    defaults.setObject("v", "k");
    EXPECT_FALSE(QFile::exists(path()));
    QCoreApplication::sendPostedEvents();
    ASSERT_TRUE(QFile::exists(path()));
    EXPECT_EQ(ns::UserDefaults(path()).stringForKey("k"), "v");
}

TEST_F(UserDefaultsTest, UnreadableLinesAreReportedAndKept) {
    writeFile(path(), "[Defaults]\n"
                      "good=12\n"
                      "broken=\"unterminated\n"
                      "deep=" +
                          QByteArray(500, '[') + QByteArray(500, ']') +
                          "\n"
                          "noequals\n"
                          "badDate=@not-a-date\n"
                          "[Other]\n"
                          "foreign=1\n");
    {
        ns::UserDefaults defaults(path());
        EXPECT_EQ(defaults.integerForKey("good"), 12);
        EXPECT_FALSE(defaults.objectForKey("broken").isValid());
        EXPECT_FALSE(defaults.objectForKey("deep").isValid());
        defaults.setInteger(13, "good");
        defaults.setObject("fixed", "badDate");
        ASSERT_TRUE(defaults.synchronize());
    }
    QFile file(path());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    EXPECT_TRUE(text.contains("broken=\"unterminated"));
    EXPECT_TRUE(text.contains("noequals"));
    EXPECT_TRUE(text.contains("foreign=1"));
    EXPECT_FALSE(text.contains("not-a-date"));
    ns::UserDefaults reread(path());
    EXPECT_EQ(reread.integerForKey("good"), 13);
    EXPECT_EQ(reread.stringForKey("badDate"), "fixed");
}

TEST_F(UserDefaultsTest, UnwritableFileFailsWithAnError) {
    writeFile(dir.filePath("blocker"), "a file, not a folder");
    ns::UserDefaults defaults(dir.filePath("blocker/prefs.ini"));
    defaults.setBool(true, "k");
    ns::Error error;
    EXPECT_FALSE(defaults.synchronize(&error));
    EXPECT_EQ(error.domain(), ns::UserDefaults::ErrorDomain);
    EXPECT_TRUE(defaults.boolForKey("k")); // the value is kept in memory
}

TEST(UserDefaults, StandardInstanceLivesInThePrivateConfigFolder) {
    const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    ASSERT_FALSE(config.isEmpty());
    EXPECT_EQ(ns::UserDefaults::standardFilePath(), config + "/Orvia/com.kestrelloom.Orvia.ini");
    EXPECT_EQ(ns::UserDefaults::standardUserDefaults().filePath(), ns::UserDefaults::standardFilePath());
}
