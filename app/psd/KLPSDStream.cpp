// The PSD byte stream: big-endian reads that never leave the input, and writes that remember a short
// write so that a save can fail instead of leaving a damaged file behind.

#include "psd/KLPSDStream.h"
#include "foundation/GVLog.h"

#include <QFile>
#include <cstring>

namespace {

// Entry i is the UTF-16 unit for byte 128 + i. It serves both directions: macRomanString indexes
// it and macRomanBytes searches it, so one changed entry alters reading and writing alike.
const char16_t kMacRomanHigh[128] = {
    0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1, 0x00E0, 0x00E2, 0x00E4, 0x00E3, 0x00E5,
    0x00E7, 0x00E9, 0x00E8, 0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF, 0x00F1, 0x00F3, 0x00F2, 0x00F4,
    0x00F6, 0x00F5, 0x00FA, 0x00F9, 0x00FB, 0x00FC, 0x2020, 0x00B0, 0x00A2, 0x00A3, 0x00A7, 0x2022, 0x00B6,
    0x00DF, 0x00AE, 0x00A9, 0x2122, 0x00B4, 0x00A8, 0x2260, 0x00C6, 0x00D8, 0x221E, 0x00B1, 0x2264, 0x2265,
    0x00A5, 0x00B5, 0x2202, 0x2211, 0x220F, 0x03C0, 0x222B, 0x00AA, 0x00BA, 0x03A9, 0x00E6, 0x00F8, 0x00BF,
    0x00A1, 0x00AC, 0x221A, 0x0192, 0x2248, 0x2206, 0x00AB, 0x00BB, 0x2026, 0x00A0, 0x00C0, 0x00C3, 0x00D5,
    0x0152, 0x0153, 0x2013, 0x2014, 0x201C, 0x201D, 0x2018, 0x2019, 0x00F7, 0x25CA, 0x00FF, 0x0178, 0x2044,
    0x20AC, 0x2039, 0x203A, 0xFB01, 0xFB02, 0x2021, 0x00B7, 0x201A, 0x201E, 0x2030, 0x00C2, 0x00CA, 0x00C1,
    0x00CB, 0x00C8, 0x00CD, 0x00CE, 0x00CF, 0x00CC, 0x00D3, 0x00D4, 0xF8FF, 0x00D2, 0x00DA, 0x00DB, 0x00D9,
    0x0131, 0x02C6, 0x02DC, 0x00AF, 0x02D8, 0x02D9, 0x02DA, 0x00B8, 0x02DD, 0x02DB, 0x02C7};

} // namespace

// Closes a file this stream owns; a device passed in by the caller stays open. A failure at this
// point is reported to nobody, so a save must call `close` first and look at its result.
KLPSDStream::~KLPSDStream() {
    if (writing_ && ownedDevice_ && ownedDevice_->isOpen()) ownedDevice_->close();
}

std::unique_ptr<KLPSDStream> KLPSDStream::PSDStreamForReadingURL(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        GVLog(QStringLiteral("err: '%1'").arg(file.errorString()));
        return nullptr;
    }
    QByteArray data = file.readAll();
    // readAll returns whatever it got before an error, so without this test a partly read file
    // would pass as a complete one.
    if (file.error() != QFileDevice::NoError) {
        GVLog(QStringLiteral("err: '%1'").arg(file.errorString()));
        return nullptr;
    }
    return PSDStreamForReadingData(data);
}

std::unique_ptr<KLPSDStream> KLPSDStream::PSDStreamForReadingData(const QByteArray &data) {
    std::unique_ptr<KLPSDStream> stream(new KLPSDStream);
    stream->input_ = data;
    return stream;
}

std::unique_ptr<KLPSDStream> KLPSDStream::PSDStreamForWritingToURL(const QString &path) {
    auto file = std::make_unique<QFile>(path);
    if (!file->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        GVLog(QStringLiteral("err: '%1'").arg(file->errorString()));
        return nullptr;
    }
    std::unique_ptr<KLPSDStream> stream(new KLPSDStream);
    stream->writing_ = true;
    // The raw pointer has to be taken before the move on the next line, which leaves `file` empty.
    stream->device_ = file.get();
    stream->ownedDevice_ = std::move(file);
    return stream;
}

std::unique_ptr<KLPSDStream> KLPSDStream::PSDStreamForWritingToMemory() {
    std::unique_ptr<KLPSDStream> stream(new KLPSDStream);
    stream->writing_ = true;
    stream->toMemory_ = true;
    return stream;
}

std::unique_ptr<KLPSDStream> KLPSDStream::PSDStreamForWritingToDevice(QIODevice *device) {
    std::unique_ptr<KLPSDStream> stream(new KLPSDStream);
    stream->writing_ = true;
    stream->device_ = device;
    return stream;
}

// ---- reading

void KLPSDStream::overrun(qint64 count) const {
    // Callers get here before changing `location_`, so the message shows the position where the
    // failed request began, and the stream still stands there.
    const QString message =
        QStringLiteral("Buffer overrun, trying to read to %1 bytes of %2 (%3 length at location %4)")
            .arg(location_ + count)
            .arg(length())
            .arg(count)
            .arg(location_);
    GVLog(message);
    throw KLPSDStreamOverrun(message);
}

// The typed reads all come through here, which makes this their one bounds check. With 10 bytes of
// input at location 8, a request for 4 exceeds the 2 left and throws with the location still 8.
// Comparing with the remainder, not adding to the location, keeps a huge n from overflowing.
const uint8_t *KLPSDStream::readBytesInPlace(qint64 n) {
    if (!hasLengthToRead(n)) overrun(n);
    const uint8_t *p = reinterpret_cast<const uint8_t *>(input_.constData()) + location_;
    location_ += n;
    return p;
}

qint64 KLPSDStream::read(void *buffer, qint64 n) {
    const uint8_t *p = readBytesInPlace(n);
    if (n > 0) std::memcpy(buffer, p, size_t(n));
    return n;
}

uint8_t KLPSDStream::readInt8() {
    return *readBytesInPlace(1);
}

uint16_t KLPSDStream::readInt16() {
    const uint8_t *p = readBytesInPlace(2);
    return uint16_t((p[0] << 8) | p[1]);
}

uint32_t KLPSDStream::readInt32() {
    const uint8_t *p = readBytesInPlace(4);
    // Each byte is widened first, because a top byte of 0x80 or more shifted by 24 as a signed int
    // would not fit.
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

uint64_t KLPSDStream::readInt64() {
    const uint8_t *p = readBytesInPlace(8);
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i)
        v = (v << 8) | p[i];
    return v;
}

double KLPSDStream::readDouble64() {
    const uint64_t bits = readInt64();
    double v;
    // Copying the bits reinterprets them without breaking aliasing rules; a cast would convert the
    // integer's value instead.
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

// Returns a null string, not just an empty one, when the length is 0 or the first byte is zero,
// since nothing is ever appended.
QString KLPSDStream::macRomanString(const char *bytes, qint64 length) {
    QString text;
    for (qint64 i = 0; i < length && bytes[i]; ++i) {
        const uint8_t c = uint8_t(bytes[i]);
        text.append(c < 128 ? QChar(c) : QChar(kMacRomanHigh[c - 128]));
    }
    return text;
}

QByteArray KLPSDStream::macRomanBytes(const QString &text) {
    QByteArray bytes;
    for (QChar ch : text) {
        const char16_t u = ch.unicode();
        if (u < 128) {
            bytes.append(char(u));
            continue;
        }
        char out = '?';
        // Works on one UTF-16 unit at a time, so a character stored as a surrogate pair comes out
        // as two question marks.
        for (int i = 0; i < 128; ++i)
            if (kMacRomanHigh[i] == u) {
                out = char(128 + i);
                break;
            }
        bytes.append(out);
    }
    return bytes;
}

QString KLPSDStream::readPascalString() {
    const uint8_t n = readInt8();
    // Length byte plus text fill an even number of bytes: n = 4 reads 5 more (6 in all), n = 5
    // also reads 5, and n = 0 still reads one pad byte. This matches writePascalString with a
    // padding of 2.
    const qint64 size = n | 1;
    const char *p = reinterpret_cast<const char *>(readBytesInPlace(size));
    return macRomanString(p, n);
}

QString KLPSDStream::readPSDStringOfLength(qint64 n) {
    const char *p = reinterpret_cast<const char *>(readBytesInPlace(n));
    return macRomanString(p, n);
}

QString KLPSDStream::readPSDString() {
    uint32_t n = readInt32();
    // A zero length announces a four-character id, so four bytes follow even then.
    if (n == 0) n = 4;
    return readPSDStringOfLength(qint64(n));
}

QString KLPSDStream::readPSDStringOrGetFourByteID(uint32_t *fourByteID) {
    const int32_t n = readSInt32();
    if (n <= 0) {
        const uint32_t id = readInt32();
        if (fourByteID) *fourByteID = id;
        return QString();
    }
    QString text = readPSDStringOfLength(n);
    // A null result means "an id was read", so text that starts with a zero byte must become empty
    // but not null.
    if (text.isNull()) text = QStringLiteral("");
    return text;
}

QString KLPSDStream::readPSDString16() {
    const int32_t count = readSInt32();
    QString text = QStringLiteral("");
    // `count` is in 16-bit units and comes from the input, so nothing is reserved for it up front:
    // a huge count ends in an overrun, a negative one gives empty text.
    for (int32_t i = 0; i < count; ++i) {
        const uint16_t unit = readInt16();
        if (unit == 0) break;
        text.append(QChar(unit));
    }
    return text;
}

QByteArray KLPSDStream::readDataOfLength(qint64 n) {
    if (n == 0) return QByteArray("");
    const uint8_t *p = readBytesInPlace(n);
    return QByteArray(reinterpret_cast<const char *>(p), n);
}

QByteArray KLPSDStream::readToEOF() {
    return readDataOfLength(length() - location_);
}

void KLPSDStream::skipLength(qint64 n) {
    // A negative n steps back. At location 8 of 10 the accepted range is -8 to 2.
    if (n < -location_ || n > length() - location_) overrun(n);
    location_ += n;
}

void KLPSDStream::seekToLocation(qint64 p) {
    // p equal to the length is allowed and leaves the stream at its end, where a read of one byte
    // or more throws.
    if (p < 0 || p > length()) overrun(p - location_);
    location_ = p;
}

// ---- writing

void KLPSDStream::put(const char *bytes, qint64 n) {
    if (n <= 0) return;
    // The location advances even if the bytes are lost below, so offsets taken from `location`
    // during a save don't depend on whether writing works.
    location_ += n;
    if (toMemory_) {
        output_.append(bytes, n);
        return;
    }
    // Failure is sticky: after one short write nothing more reaches the device, and `failed_`
    // stays set until `close` reports it.
    if (!device_ || failed_) {
        failed_ = true;
        return;
    }
    if (device_->write(bytes, n) != n) {
        GVLog(QStringLiteral("didn't write enough data!"));
        failed_ = true;
    }
}

void KLPSDStream::writeInt8(uint8_t v) {
    const char c = char(v);
    put(&c, 1);
}

void KLPSDStream::writeInt16(uint16_t v) {
    const char b[2] = {char(v >> 8), char(v)};
    put(b, 2);
}

void KLPSDStream::writeInt32(uint32_t v) {
    const char b[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    put(b, 4);
}

void KLPSDStream::writeInt64(uint64_t v) {
    char b[8];
    for (int i = 0; i < 8; ++i)
        b[i] = char(v >> (56 - 8 * i));
    put(b, 8);
}

void KLPSDStream::writeDouble64(double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    writeInt64(bits);
}

void KLPSDStream::writeChars(const char *bytes, qint64 length) {
    put(bytes, length);
}

void KLPSDStream::writeDataWithLengthHeader(const QByteArray &data) {
    writeInt32(uint32_t(data.size()));
    writeData(data);
}

void KLPSDStream::writePascalString(const QString &text, int padding) {
    QByteArray bytes = macRomanBytes(text);
    // The length is stored in one byte, so longer text is logged and cut to 255 bytes instead of
    // wrapping around.
    if (bytes.size() > 255) {
        GVLog(QStringLiteral("Could not write layer name!"));
        bytes.truncate(255);
    }
    const qint64 size = bytes.size() + 1;
    writeInt8(uint8_t(bytes.size()));
    writeData(bytes);
    // Padding counts the length byte too: a 5-byte name with padding 4 makes 6 bytes and gets 2
    // zeros, 8 in all. A padding of 0 adds nothing and must not reach the remainder.
    if (padding > 0)
        for (qint64 total = size; total % padding != 0; ++total)
            writeInt8(0);
}

// The zero length is what makes readPSDStringOrGetFourByteID take the next four bytes as an id.
void KLPSDStream::writePSDStringOrFourByteID(uint32_t fourByteID) {
    writeInt32(0);
    writeInt32(fourByteID);
}

bool KLPSDStream::close() {
    if (ownedDevice_ && ownedDevice_->isOpen()) {
        // Buffered bytes may fail only when they reach the disk, so the flush has to come before
        // closing for that to count. For memory or a caller's device this function just returns
        // the state so far.
        if (auto *file = dynamic_cast<QFile *>(ownedDevice_.get()); file && !file->flush()) failed_ = true;
        ownedDevice_->close();
    }
    return !failed_;
}
