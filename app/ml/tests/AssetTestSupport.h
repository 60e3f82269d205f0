/*
 * Builds archives in memory and serves them over loopback from within the test's own process.
 * zipArchive turns ZipEntry values into bytes, damaged or odd ones included, and a test puts them
 * as a body into FakeServer's table under a path. The server answers from the event loop of its
 * thread, so the table must be filled before the request arrives. The test then has to turn that
 * loop, which waitFor does; blocking the thread would hold back the answers too.
 */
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

// One entry of a test archive: deflated or stored, a Unix mode in the directory (0: none), and a CRC
// written off by `crcDelta`.
struct ZipEntry {
    QByteArray name, data;
    bool deflate = false;
    uint32_t unixMode = 0;
    uint32_t crcDelta = 0;
};

// Negative window bits leave out the zlib header, giving the raw stream a zip entry holds. The
// buffer has room for the worst case, so one Z_FINISH call completes, and the array is then cut to
// the bytes written.
inline QByteArray rawDeflate(const QByteArray &data) {
    QByteArray out(qsizetype(compressBound(uLong(data.size())) + 64), '\0');
    z_stream stream{};
    deflateInit2(&stream, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    stream.avail_in = uInt(data.size());
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = uInt(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(qsizetype(stream.total_out));
    deflateEnd(&stream);
    return out;
}

// Local headers with their data go to `out` while the directory grows beside it, as each directory
// record needs the offset of its local header. With a first entry "a" holding "hi", the second
// starts at 30 + 1 + 2 = 33. Names are written unchecked, so refused ones can be built.
inline QByteArray zipArchive(const std::vector<ZipEntry> &entries) {
    QByteArray out, directory;
    auto le16 = [](QByteArray &b, uint16_t v) { b.append(char(v & 0xFF)).append(char(v >> 8)); };
    auto le32 = [&](QByteArray &b, uint32_t v) {
        le16(b, uint16_t(v & 0xFFFF));
        le16(b, uint16_t(v >> 16));
    };
    for (const ZipEntry &entry : entries) {
        const uint32_t crc = uint32_t(crc32(0, reinterpret_cast<const Bytef *>(entry.data.constData()),
                                            uInt(entry.data.size()))) +
                             entry.crcDelta;
        const QByteArray stored = entry.deflate ? rawDeflate(entry.data) : entry.data;
        const uint16_t method = entry.deflate ? 8 : 0;
        const uint32_t offset = uint32_t(out.size());
        le32(out, 0x04034b50);
        le16(out, 20), le16(out, 0), le16(out, method), le16(out, 0), le16(out, 0);
        le32(out, crc), le32(out, uint32_t(stored.size())), le32(out, uint32_t(entry.data.size()));
        le16(out, uint16_t(entry.name.size())), le16(out, 0);
        out.append(entry.name).append(stored);
        le32(directory, 0x02014b50);
        // The high byte 3 in 0x0314 marks a Unix maker, which gives the mode below its meaning;
        // the low byte is 20, as in the plain case.
        le16(directory, entry.unixMode ? 0x0314 : 20), le16(directory, 20), le16(directory, 0),
            le16(directory, method), le16(directory, 0), le16(directory, 0);
        le32(directory, crc), le32(directory, uint32_t(stored.size())),
            le32(directory, uint32_t(entry.data.size()));
        le16(directory, uint16_t(entry.name.size())), le16(directory, 0), le16(directory, 0),
            le16(directory, 0), le16(directory, 0);
        le32(directory, entry.unixMode << 16), le32(directory, offset);
        directory.append(entry.name);
    }
    // Taken before the directory is appended, because the end record must give the directory's
    // start.
    const uint32_t start = uint32_t(out.size());
    out.append(directory);
    le32(out, 0x06054b50);
    le16(out, 0), le16(out, 0), le16(out, uint16_t(entries.size())), le16(out, uint16_t(entries.size()));
    le32(out, uint32_t(directory.size())), le32(out, start), le16(out, 0);
    return out;
}

// A zip archive of stored (uncompressed) files.
inline QByteArray storedZip(const std::vector<std::pair<QByteArray, QByteArray>> &files) {
    std::vector<ZipEntry> entries;
    for (const auto &[name, data] : files)
        entries.push_back({name, data});
    return zipArchive(entries);
}

// Answers GET requests from a table of paths: status, body, and whether to hold the body back (the
// connection then stays open until the test ends). Counts the requests per path.
class FakeServer {
public:
    // Without a length, the closing of the connection marks the end of the body.
    struct Answer {
        int status = 200;
        QByteArray body;
        bool withLength = true;
        bool stall = false;
    };
    FakeServer() {
        // No port is given, so the system picks a free one and url() reads it back.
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
        // "GET /a.zip HTTP/1.1" gives "/a.zip"; the keys of both maps therefore start with a slash
        // and include any query.
        const QString path = QString::fromLatin1(request.split(' ').value(1));
        ++requests[path];
        const Answer a = answers.count(path) ? answers[path] : Answer{404, "missing"};
        QByteArray head = "HTTP/1.1 " + QByteArray::number(a.status) + " X\r\nConnection: close\r\n";
        if (a.withLength) head += "Content-Length: " + QByteArray::number(a.body.size()) + "\r\n";
        socket->write(head + "\r\n");
        if (a.stall) {
            // A 10-byte body sends 5 bytes while the header may still promise 10, so the client
            // keeps waiting.
            socket->write(a.body.left(a.body.size() / 2));
            return;
        }
        socket->write(a.body);
        socket->disconnectFromHost();
    }
    QTcpServer server_;
};

// The condition is tested again after the loop, so success in the last slice counts. It runs at
// least twice and should have no side effects.
inline bool waitFor(const std::function<bool()> &condition, int ms = 10000) {
    QElapsedTimer timer;
    timer.start();
    while (!condition() && timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return condition();
}

} // namespace asset_test
