/*
 * Lets tests exercise a real HTTP exchange without leaving the machine. Bytes arriving on a
 * connection are gathered per socket until the headers and the announced body are complete; then
 * the request is recorded, the reply written and the connection closed. A test sets the status and
 * answer beforehand and reads the recorded requests afterwards. Everything runs on the event loop
 * of the creating thread, so the test must keep that loop turning.
 */
#pragma once

#include <QByteArray>
#include <QHash>
#include <QTcpServer>
#include <QTcpSocket>

// A one-answer-at-a-time HTTP server on 127.0.0.1 standing in for the generative image service: it
// records each request (headers with lower-case names, body) and answers with the status and body
// it was given.
class FakeImageService : public QObject {
public:
    struct Request {
        QByteArray method, path;
        QHash<QByteArray, QByteArray> headers;
        QByteArray body;
    };
    int status = 200;
    QByteArray answer = "{}";
    QList<Request> requests;

    FakeImageService() {
        // Port 0 lets the system pick a free port, which url() then reads back.
        server_.listen(QHostAddress::LocalHost, 0);
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = server_.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { read(socket); });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    QString url() const {
        return QStringLiteral(
                   "http://127.0.0.1:%1/v1beta/models/gemini-2.5-flash-image-preview:generateContent")
            .arg(server_.serverPort());
    }

private:
    void read(QTcpSocket *socket) {
        QByteArray &buffer = buffers_[socket];
        buffer += socket->readAll();
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0) return;
        Request request;
        const QList<QByteArray> lines = buffer.left(end).split('\n');
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        request.method = first.value(0);
        request.path = first.value(1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon > 0)
                request.headers.insert(lines[i].left(colon).trimmed().toLower(),
                                       lines[i].mid(colon + 1).trimmed());
        }
        const qsizetype length = request.headers.value("content-length").toLongLong();
        // A request can arrive in pieces. With the header end at 200 and a length of 50, nothing
        // is answered before 254 bytes are in.
        if (buffer.size() < end + 4 + length) return;
        request.body = buffer.mid(end + 4, length);
        // This ends the life of the buffer reference, so the body is copied out first.
        buffers_.remove(socket);
        requests.append(request);
        const QByteArray reason = status == 200 ? "OK" : "Error";
        socket->write("HTTP/1.1 " + QByteArray::number(status) + " " + reason +
                      "\r\nContent-Type: application/json\r\nConnection: close\r\nContent-Length: " +
                      QByteArray::number(answer.size()) + "\r\n\r\n" + answer);
        socket->disconnectFromHost();
    }
    QTcpServer server_;
    QHash<QTcpSocket *, QByteArray> buffers_;
};
