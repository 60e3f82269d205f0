#pragma once

// A local HTTP server answering from a table of paths, a builder of stored zip archives and a wait
// that turns the event loop: what the asset tests download from.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>
#include <functional>
#include <map>
#include <vector>
#include <zlib.h>

namespace asset_test {

// A zip archive of stored (uncompressed) files.
inline QByteArray storedZip(const std::vector<std::pair<QByteArray, QByteArray>> &files) {
    QByteArray out, directory;
    auto le16 = [](QByteArray &b, uint16_t v) { b.append(char(v & 0xFF)).append(char(v >> 8)); };
    auto le32 = [&](QByteArray &b, uint32_t v) {
        le16(b, uint16_t(v & 0xFFFF));
        le16(b, uint16_t(v >> 16));
    };
    for (const auto &[name, data] : files) {
        const uint32_t crc =
            uint32_t(crc32(0, reinterpret_cast<const Bytef *>(data.constData()), uInt(data.size())));
        const uint32_t offset = uint32_t(out.size());
        le32(out, 0x04034b50);
        le16(out, 20), le16(out, 0), le16(out, 0), le16(out, 0), le16(out, 0);
        le32(out, crc), le32(out, uint32_t(data.size())), le32(out, uint32_t(data.size()));
        le16(out, uint16_t(name.size())), le16(out, 0);
        out.append(name).append(data);
        le32(directory, 0x02014b50);
        le16(directory, 20), le16(directory, 20), le16(directory, 0), le16(directory, 0), le16(directory, 0),
            le16(directory, 0);
        le32(directory, crc), le32(directory, uint32_t(data.size())), le32(directory, uint32_t(data.size()));
        le16(directory, uint16_t(name.size())), le16(directory, 0), le16(directory, 0), le16(directory, 0),
            le16(directory, 0);
        le32(directory, 0), le32(directory, offset);
        directory.append(name);
    }
    const uint32_t start = uint32_t(out.size());
    out.append(directory);
    le32(out, 0x06054b50);
    le16(out, 0), le16(out, 0), le16(out, uint16_t(files.size())), le16(out, uint16_t(files.size()));
    le32(out, uint32_t(directory.size())), le32(out, start), le16(out, 0);
    return out;
}

// Answers GET requests from a table of paths: status, body, and whether to hold the body back (the
// connection then stays open until the test ends). Counts the requests per path.
class FakeServer {
public:
    struct Answer {
        int status = 200;
        QByteArray body;
        bool withLength = true;
        bool stall = false;
    };
    FakeServer() {
        server_.listen(QHostAddress::LocalHost);
        QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
            while (QTcpSocket *socket = server_.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { answer(socket); });
            }
        });
    }
    QUrl url(const QString &path) const {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path));
    }
    std::map<QString, Answer> answers;
    std::map<QString, int> requests;

private:
    void answer(QTcpSocket *socket) {
        const QByteArray request = socket->readAll();
        const QString path = QString::fromLatin1(request.split(' ').value(1));
        ++requests[path];
        const Answer a = answers.count(path) ? answers[path] : Answer{404, "missing"};
        QByteArray head = "HTTP/1.1 " + QByteArray::number(a.status) + " X\r\nConnection: close\r\n";
        if (a.withLength) head += "Content-Length: " + QByteArray::number(a.body.size()) + "\r\n";
        socket->write(head + "\r\n");
        if (a.stall) {
            socket->write(a.body.left(a.body.size() / 2));
            return;
        }
        socket->write(a.body);
        socket->disconnectFromHost();
    }
    QTcpServer server_;
};

inline bool waitFor(const std::function<bool()> &condition, int ms = 10000) {
    QElapsedTimer timer;
    timer.start();
    while (!condition() && timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return condition();
}

} // namespace asset_test
