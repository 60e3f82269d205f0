/*
 * Hashes, decodes, compares and packs byte arrays by way of Qt and zlib. The functions share no
 * state and none calls another, so they can be used in any order. The conversions that can fail
 * answer an empty optional instead of partial data. Inflating runs as a loop that refills input
 * and grows output until zlib reports the end of the stream or the size limit is reached.
 */
#include "foundation/KLNSDataAdditions.h"

#include <QCryptographicHash>
#include <QStringDecoder>
#include <algorithm>
#include <climits>
#include <zlib.h>

QByteArray sha1Hash(const QByteArray &data) {
    return QCryptographicHash::hash(data, QCryptographicHash::Sha1);
}

QString hexString(const QByteArray &data) {
    return QString::fromLatin1(data.toHex());
}

std::optional<QString> utf8String(const QByteArray &data) {
    // Stateless makes a sequence cut off at the end of the data an error instead of holding it
    // back for a next call: the lone byte 0xC3 gives nullopt.
    QStringDecoder decoder(QStringConverter::Utf8,
                           QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    QString text = decoder.decode(data);
    if (decoder.hasError()) return std::nullopt;
    // Keeps a successful answer from ever being a null string, whatever the decoder gives for no
    // bytes.
    if (text.isNull()) text = QString(QLatin1String(""));
    return text;
}

bool kl_isEqualToDataAndPrintDiffToStdout(const QByteArray &self, const QByteArray *other, FILE *out) {
    if (other && self == *other) return true;
    std::fprintf(out, "NSData comparison failed\n");
    if (!other) {
        std::fprintf(out, "otherData is nil\n");
        std::fflush(out);
        return false;
    }
    const auto selfLength = static_cast<unsigned long long>(self.size());
    const auto otherLength = static_cast<unsigned long long>(other->size());
    std::fprintf(out, "self length:  %llu\n", selfLength);
    std::fprintf(out, "other length: %llu\n", otherLength);

    // The byte loop covers only what both arrays have; the longer one's tail is reported by
    // length. For 01 02 03 against 01 05, shared is 2, one byte differs and the length differs by
    // 1.
    const unsigned long long shared = std::min(selfLength, otherLength);
    unsigned long long differing = 0, first = 0;
    bool haveFirst = false;
    for (unsigned long long i = 0; i < shared; ++i) {
        const auto a = static_cast<unsigned char>(self[qsizetype(i)]);
        const auto b = static_cast<unsigned char>((*other)[qsizetype(i)]);
        if (a == b) continue;
        if (!haveFirst) {
            first = i;
            haveFirst = true;
        }
        // Only the printing stops at 32; counting goes on, so 40 differences print 32 lines and "8
        // more".
        if (differing < 32) std::fprintf(out, "byte %llu: self 0x%02x, other 0x%02x\n", i, a, b);
        ++differing;
    }
    if (selfLength != otherLength) {
        const unsigned long long by = std::max(selfLength, otherLength) - shared;
        std::fprintf(out, "length differs by %llu byte%s\n", by, by == 1 ? "" : "s");
        // When the shared bytes agree, the first difference is the first byte past the shorter
        // array: "ab" against "abcd" gives 2.
        if (!haveFirst) {
            first = shared;
            haveFirst = true;
        }
    }
    if (haveFirst) std::fprintf(out, "first difference: byte %llu\n", first);
    std::fprintf(out, "different bytes in shared range: %llu\n", differing);
    if (differing > 32) {
        const unsigned long long more = differing - 32;
        std::fprintf(out, "... %llu more byte difference%s not shown\n", more, more == 1 ? "" : "s");
    }
    std::fflush(out);
    return false;
}

std::optional<QByteArray> zlibInflate(const QByteArray &data, qsizetype maxLength) {
    if (data.isEmpty()) return data;
    maxLength = std::max<qsizetype>(maxLength, 0);
    const qsizetype length = data.size();
    // One byte past the limit is room enough to notice a stream that goes beyond it.
    const qsizetype capacityLimit = maxLength + 1;
    const qsizetype growth = std::max<qsizetype>(length / 2, 1024);

    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) return std::nullopt;
    // Starts at one and a half times the input, within the limit. For 100 bytes and a maxLength of
    // 1000 the buffer is 150 bytes, and the first growth of 1024 is cut to 1001.
    QByteArray output(std::min(length + length / 2, capacityLimit), Qt::Uninitialized);
    qsizetype consumed = 0, produced = 0;
    bool ended = false;
    for (;;) {
        // avail_in is only a uInt, so longer input is handed over in pieces; consumed counts bytes
        // handed over, not bytes decoded.
        if (stream.avail_in == 0 && consumed < length) {
            const qsizetype chunk = std::min<qsizetype>(length - consumed, UINT_MAX);
            stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData())) + consumed;
            stream.avail_in = static_cast<uInt>(chunk);
            consumed += chunk;
        }
        if (produced == output.size()) {
            if (output.size() >= capacityLimit) break;
            output.resize(std::min(output.size() + growth, capacityLimit));
        }
        const qsizetype room = std::min<qsizetype>(output.size() - produced, UINT_MAX);
        // Computed afresh each round because resize may have moved the buffer.
        stream.next_out = reinterpret_cast<Bytef *>(output.data()) + produced;
        stream.avail_out = static_cast<uInt>(room);
        const int result = inflate(&stream, Z_SYNC_FLUSH);
        produced += room - static_cast<qsizetype>(stream.avail_out);
        if (result == Z_STREAM_END) {
            ended = true;
            break;
        }
        if (result == Z_OK) continue;
        // No progress: only more output room can help; with room left the input ran out early.
        if (result == Z_BUF_ERROR && stream.avail_out == 0) continue;
        break;
    }
    inflateEnd(&stream);
    // A stream can end exactly on the extra byte, so reaching its end is not enough: with a limit
    // of 10, 11 produced bytes are refused.
    if (!ended || produced > maxLength) return std::nullopt;
    output.truncate(produced);
    output.squeeze();
    return output;
}

std::optional<QByteArray> zlibCompress(const QByteArray &data) {
    // compressBound gives the worst-case size. compress2 takes size as the capacity and overwrites
    // it with the length actually used.
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    QByteArray output(static_cast<qsizetype>(size), Qt::Uninitialized);
    if (compress2(reinterpret_cast<Bytef *>(output.data()), &size,
                  reinterpret_cast<const Bytef *>(data.constData()), static_cast<uLong>(data.size()),
                  Z_DEFAULT_COMPRESSION) != Z_OK)
        return std::nullopt;
    output.truncate(static_cast<qsizetype>(size));
    return output;
}
