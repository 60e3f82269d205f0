/*
 * Checks that action parameters survive the trip between a file and a map, in JSON and as a
 * property list. The cases write small files into a temporary folder, read them through
 * DKActionParametersFile and compare the maps or the error texts. The ending of the file name
 * selects the format, so the names in the cases matter.
 */
#include "DKActionParametersFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// EXPECT rather than ASSERT, because ASSERT needs a function without a result. The file is flushed
// and closed when `file` goes out of scope, before a caller reads the path.
QString write(const QTemporaryDir &dir, const char *name, const QByteArray &text) {
    const QString path = dir.filePath(QString::fromLatin1(name));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
    return path;
}

// Left open: a case that uses it adds the body and the closing tag.
const QByteArray plistHeader = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">";

} // namespace

TEST(DKActionParametersFileTest, ReadsPropertyListsAndJSONWithOrWithoutTheWorkflowEntry) {
    QTemporaryDir dir;
    const std::pair<QString, QVariantMap> cases[] = {
        {write(dir, "p.json", R"({"scale": 50, "scaleTag": 1})"), {{"scale", 50}, {"scaleTag", 1}}},
        {write(dir, "entry.json", R"({"ActionParameters": {"presetName": "Warm"}, "other": 1})"),
         {{"presetName", "Warm"}}},
        {write(dir, "p.plist",
               plistHeader + "<dict><key>exportURLData</key><data>L291dA==</data><key>closeWhenFinished</key>"
                             "<true/></dict></plist>"),
         {{"exportURLData", QByteArray("/out")}, {"closeWhenFinished", true}}},
    };
    for (const auto &[path, expected] : cases) {
        QVariantMap parameters;
        QString error;
        ASSERT_TRUE(DKActionParametersFile::read(path, &parameters, &error)) << error.toStdString();
        // keys() is sorted, so the order in the file does not matter. For the workflow entry this
        // also shows that "other", outside the inner dictionary, is dropped.
        EXPECT_EQ(parameters.keys(), expected.keys());
        // Compared as text, so 50 matches whether it was read as an integer or as a double.
        for (auto it = expected.begin(); it != expected.end(); ++it)
            EXPECT_EQ(parameters.value(it.key()).toString(), it.value().toString()) << it.key().toStdString();
    }
}

TEST(DKActionParametersFileTest, RefusesFilesThatHoldNoDictionary) {
    QTemporaryDir dir;
    const std::pair<QString, const char *> cases[] = {
        {write(dir, "list.json", "[1, 2]"), "holds no JSON object"},
        {write(dir, "broken.json", "{\"a\": "), "holds no JSON object: "},
        {write(dir, "array.plist", plistHeader + "<array><string>x</string></array></plist>"),
         "holds no dictionary"},
        {write(dir, "text.plist", "not a property list"), "could not read"},
        {dir.filePath("missing.json"), "could not read"},
    };
    for (const auto &[path, message] : cases) {
        // A failed read must leave the caller's entry as it was, hence the one put in beforehand.
        QVariantMap parameters{{"kept", 1}};
        QString error;
        EXPECT_FALSE(DKActionParametersFile::read(path, &parameters, &error)) << path.toStdString();
        EXPECT_TRUE(error.contains(QString::fromLatin1(message))) << error.toStdString();
        EXPECT_EQ(parameters.value("kept"), 1);
    }
}

TEST(DKActionParametersFileTest, WritesWhatItReadsBack) {
    QTemporaryDir dir;
    // Line breaks, quotes and a non-ASCII letter have to survive the escaping of both formats.
    const QVariantMap parameters{{"source", "function main(input) {\n    print(\"é\");\n}\n"}, {"scale", 3}};
    for (const char *name : {"round.json", "round.plist"}) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        QString error;
        ASSERT_TRUE(DKActionParametersFile::write(path, parameters, &error)) << error.toStdString();
        QVariantMap read;
        ASSERT_TRUE(DKActionParametersFile::read(path, &read, &error)) << error.toStdString();
        EXPECT_EQ(read.value("source"), parameters.value("source")) << name;
        EXPECT_EQ(read.value("scale").toInt(), 3) << name;
    }
    QString error;
    // Writing does not make missing folders: it fails and fills in the error.
    EXPECT_FALSE(DKActionParametersFile::write(dir.filePath("no/such/folder/p.json"), parameters, &error));
    EXPECT_FALSE(error.isEmpty());
}
