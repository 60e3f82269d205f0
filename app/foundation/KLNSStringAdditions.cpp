/*
 * Stateless helpers that turn strings, files and bytes into text or numbers. Whatever arrives as
 * raw bytes (decoded escapes, file contents, plain data) passes through utf8String last, so a
 * single decoder chooses between text and nullopt. The percent decoder and hexValue share hexDigit
 * but treat a bad digit differently: the first refuses the whole string, the second keeps what it
 * has read.
 */
#include "foundation/KLNSStringAdditions.h"

#include "foundation/KLNSDataAdditions.h"

#include <QFile>
#include <QFileInfo>
#include <QUuid>

namespace {
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
} // namespace

bool hasSuffixFromArray(const QString &s, const QStringList &suffixes) {
    for (const QString &suffix : suffixes)
        if (s.endsWith(suffix)) return true;
    return false;
}

std::optional<QString> klStringByReplacingPercentEscapes(const QString &s) {
    const QByteArray utf8 = s.toUtf8();
    QByteArray bytes;
    bytes.reserve(utf8.size());
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        if (utf8[i] != '%') {
            bytes.append(utf8[i]);
            continue;
        }
        // Both digits must exist: in "ab%4" the sign is at index 2 and 2 + 2 >= 4, so the string
        // is refused instead of being read past its end.
        if (i + 2 >= utf8.size()) return std::nullopt;
        const int high = hexDigit(utf8[i + 1]), low = hexDigit(utf8[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        bytes.append(static_cast<char>(high << 4 | low));
        i += 2;
    }
    // Decoded only once complete, because "%C3%A9" is two bytes that form one character together.
    return utf8String(bytes);
}

QString trim(const QString &s) {
    return s.trimmed();
}

QString klStringWithUUID() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
}

std::optional<QString> stringWithContentsOfUTF8File(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray bytes = file.readAll();
    // readAll also returns what it got before a failure, so a partial read shows only here.
    if (file.error() != QFileDevice::NoError) return std::nullopt;
    return utf8String(bytes);
}

QString klFilenameFriendlyString(const QString &s) {
    QString copy = s;
    copy.replace(QLatin1Char('/'), QLatin1Char('_'));
    copy.replace(QLatin1Char(':'), QLatin1Char('_'));
    return copy;
}

std::optional<QString> stringWithData(const QByteArray &data) {
    return utf8String(data);
}

QString stringByResolvingFinderAlias(const QString &path) {
    const QFileInfo info(path);
    if (!info.isSymLink()) return path;
    const QString target = info.canonicalFilePath();
    return target.isEmpty() ? path : target;
}

bool containsUnichar(const QString &s, char16_t c) {
    return s.contains(QChar(c));
}

uint32_t hexValue(const QString &s) {
    const QByteArray utf8 = s.toUtf8();
    uint32_t value = 0;
    for (char c : utf8) {
        const int digit = hexDigit(c);
        if (digit < 0) break;
        // A ninth digit pushes out the first: "123456789" gives 0x23456789.
        value = value << 4 | static_cast<uint32_t>(digit);
    }
    return value;
}
