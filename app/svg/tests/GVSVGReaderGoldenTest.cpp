// Every fixture in tests/data is parsed and its tree, written as text, compared with the golden dump
// beside it (<name>.txt). ORVIA_UPDATE_GOLDEN=1 rewrites the dumps instead.
#include "SVGTreeDump.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

// A failed parse becomes a line of text with the error's domain, code and description, so fixtures
// that must be refused have golden dumps as well.
QString dumpOrError(const QByteArray &data) {
    ns::Error error;
    const auto document = GVSVGParser::parseData(data, &error);
    if (!document)
        return QStringLiteral("error %1 %2: %3\n")
            .arg(error.domain())
            .arg(error.code())
            .arg(error.description());
    return SVGTreeDump(*document);
}

// Lists the fixtures by file name without the four characters of ".svg". Sorting by name keeps the
// order of the tests stable, and a new file becomes a test without a change here.
std::vector<std::string> fixtureNames() {
    std::vector<std::string> names;
    for (const QString &name : QDir(QStringLiteral(ORVIA_TEST_DATA_DIR))
                                   .entryList({QStringLiteral("*.svg")}, QDir::Files, QDir::Name))
        names.push_back(name.chopped(4).toStdString());
    return names;
}

class SVGFixture : public testing::TestWithParam<std::string> {};

} // namespace

TEST_P(SVGFixture, ParsedTreeMatchesGoldenDump) {
    const QString base = QStringLiteral(ORVIA_TEST_DATA_DIR "/") + QString::fromStdString(GetParam());
    QFile svg(base + QStringLiteral(".svg"));
    ASSERT_TRUE(svg.open(QIODevice::ReadOnly));
    const QString dump = dumpOrError(svg.readAll());
    QFile golden(base + QStringLiteral(".txt"));
    // An unset or non-numeric variable counts as 0 and leads to the comparison. An update run
    // returns after writing, so it compares nothing.
    if (qEnvironmentVariableIntValue("ORVIA_UPDATE_GOLDEN")) {
        ASSERT_TRUE(golden.open(QIODevice::WriteOnly | QIODevice::Truncate));
        golden.write(dump.toUtf8());
        return;
    }
    ASSERT_TRUE(golden.open(QIODevice::ReadOnly)) << "no golden dump for " << GetParam();
    // Compared as standard strings, which gtest can print readably when they differ.
    EXPECT_EQ(QString::fromUtf8(golden.readAll()).toStdString(), dump.toStdString());
}

INSTANTIATE_TEST_SUITE_P(Fixtures, SVGFixture, testing::ValuesIn(fixtureNames()),
                         [](const testing::TestParamInfo<std::string> &info) {
                             // gtest accepts only letters, digits and underscores in test names
                             // and needs them unique, so "a-b" and "a_b" could not both be
                             // fixtures.
                             std::string name = info.param;
                             for (char &c : name)
                                 if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });
