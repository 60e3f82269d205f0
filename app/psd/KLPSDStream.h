#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>
#include <stdexcept>

class QIODevice;

// Thrown by a reading stream when a read, skip or seek would leave the input. It never leaves the
// PSD code: the reader's entry points catch it and turn it into a failed read.
class KLPSDStreamOverrun : public std::runtime_error {
public:
    explicit KLPSDStreamOverrun(const QString &message) : std::runtime_error(message.toStdString()) {}
};

// The one reader and writer of big-endian binary data of the PSD code (and of the brush-file
// importer). A stream either reads bytes held in memory or writes onto a file or into memory; one
// object never does both. Every position is checked: a read, skip or seek outside 0 … length throws
// KLPSDStreamOverrun before anything is copied or moved. A writing stream remembers a short write;
// `close` and `failed` report it. A stream belongs to one thread at a time.
class KLPSDStream {
public:
    ~KLPSDStream();
    KLPSDStream(const KLPSDStream &) = delete;
    KLPSDStream &operator=(const KLPSDStream &) = delete;

    // ---- Construction ----
    // The whole file in memory; none (logged "err: '…'") when it cannot be read.
    static std::unique_ptr<KLPSDStream> PSDStreamForReadingURL(const QString &path);
    static std::unique_ptr<KLPSDStream> PSDStreamForReadingData(const QByteArray &data);
    // Writes onto the file (replacing it; the caller chooses a temporary name for atomic saves).
    static std::unique_ptr<KLPSDStream> PSDStreamForWritingToURL(const QString &path);
    static std::unique_ptr<KLPSDStream> PSDStreamForWritingToMemory();
    // Writes onto a device the caller owns and keeps open.
    static std::unique_ptr<KLPSDStream> PSDStreamForWritingToDevice(QIODevice *device);

    // ---- Reading ----
    qint64 length() const { return qint64(input_.size()); }
    bool hasLengthToRead(qint64 n) const { return n >= 0 && n <= length() - location_; }
    qint64 read(void *buffer, qint64 n);
    qint64 readChars(char *buffer, qint64 n) { return read(buffer, n); }
    uint8_t readInt8();
    uint16_t readInt16();
    uint32_t readInt32();
    int32_t readSInt32() { return int32_t(readInt32()); }
    uint64_t readInt64();
    double readDouble64();
    QString readPascalString();
    QString readPSDStringOfLength(qint64 n);
    QString readPSDString();
    // The text, or a null string with the four-character id stored through `fourByteID`.
    QString readPSDStringOrGetFourByteID(uint32_t *fourByteID);
    QString readPSDString16();
    QByteArray readDataOfLength(qint64 n);
    QByteArray readToEOF();
    // A view of the next n bytes without copying; valid while the stream lives. Advances.
    const uint8_t *readBytesInPlace(qint64 n);
    void skipLength(qint64 n);
    void seekToLocation(qint64 p);
    qint64 location() const { return location_; }

    // ---- Writing ----
    void writeInt8(uint8_t v);
    void writeInt16(uint16_t v);
    void writeSInt16(int16_t v) { writeInt16(uint16_t(v)); }
    void writeInt32(uint32_t v);
    void writeSInt32(int32_t v) { writeInt32(uint32_t(v)); }
    void writeInt64(uint64_t v);
    void writeDouble64(double v);
    void writeChars(const char *bytes, qint64 length);
    void writeData(const QByteArray &data) { writeChars(data.constData(), data.size()); }
    void writeDataWithLengthHeader(const QByteArray &data);
    void writePascalString(const QString &text, int padding);
    void writePSDStringOrFourByteID(uint32_t fourByteID);
    // Flushes and closes a file stream; false when any write fell short.
    bool close();
    bool failed() const { return failed_; }
    const QByteArray &outputData() const { return output_; }

    // Mac OS Roman text of the bytes up to the first zero byte.
    static QString macRomanString(const char *bytes, qint64 length);
    // The text in Mac OS Roman, unrepresentable characters replaced by '?'.
    static QByteArray macRomanBytes(const QString &text);

private:
    KLPSDStream() = default;
    [[noreturn]] void overrun(qint64 count) const;
    void put(const char *bytes, qint64 n);

    QByteArray input_;
    QByteArray output_;
    std::unique_ptr<QIODevice> ownedDevice_;
    QIODevice *device_ = nullptr;
    bool writing_ = false;
    bool toMemory_ = false;
    bool failed_ = false;
    qint64 location_ = 0;
};
