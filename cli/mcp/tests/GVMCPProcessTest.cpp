// The server as a process on its standard input and output.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <gtest/gtest.h>

TEST(GVMCPProcess, OnlyTheProtocolReachesStandardOutputAndClosingInputEndsTheProcess) {
    QProcess server;
    server.start(QStringLiteral(MCP_PROBE_PROGRAM), {});
    ASSERT_TRUE(server.waitForStarted(10000));
    server.write(R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-06-18"}})"
                 "\n");
    // The first answer arrives while the input is still open: the server answers each line as it comes.
    ASSERT_TRUE(server.waitForReadyRead(10000));
    server.write("not json\n");
    server.write(
        R"({"jsonrpc":"2.0","id":2,"method":"tools/call","params":{"name":"run_javascript","arguments":{"javascript":"1+1"}}})"
        "\n");
    server.closeWriteChannel();
    ASSERT_TRUE(server.waitForFinished(10000));
    EXPECT_EQ(server.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(server.exitCode(), 0);

    const QList<QByteArray> lines = server.readAllStandardOutput().split('\n');
    ASSERT_EQ(lines.size(), 4); // three answers and the empty text after the last line feed
    EXPECT_TRUE(lines[3].isEmpty());
    EXPECT_EQ(QJsonDocument::fromJson(lines[0])
                  .object()
                  .value("result")
                  .toObject()
                  .value("serverInfo")
                  .toObject()
                  .value("name")
                  .toString(),
              "orvia");
    EXPECT_EQ(QJsonDocument::fromJson(lines[1]).object().value("error").toObject().value("code").toInt(),
              -32700);
    const QJsonObject result = QJsonDocument::fromJson(lines[2]).object().value("result").toObject();
    EXPECT_EQ(result.value("content").toArray().at(0).toObject().value("text").toString(), "1+1");
    EXPECT_TRUE(server.readAllStandardError().contains("noise printed while running a script"));
}
