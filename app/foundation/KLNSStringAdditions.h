#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

// Small string operations used all over the application. "nil" answers are std::nullopt.

// True when s ends with any of the suffixes, tried in order.
bool hasSuffixFromArray(const QString &s, const QStringList &suffixes);
// s with every %XX escape replaced by the byte it stands for, the bytes read as UTF-8; nullopt when an
// escape is malformed or the result is not valid UTF-8.
std::optional<QString> klStringByReplacingPercentEscapes(const QString &s);
// s without leading and trailing white space and line breaks.
QString trim(const QString &s);
// A new random UUID: 36 characters, lower-case hexadecimal digits and hyphens.
QString klStringWithUUID();
// The file's contents as UTF-8; nullopt when it cannot be read or is not valid UTF-8.
std::optional<QString> stringWithContentsOfUTF8File(const QString &path);
// A copy with every "/" and ":" replaced by "_".
QString klFilenameFriendlyString(const QString &s);
// The data as UTF-8; nullopt when it is not valid UTF-8.
std::optional<QString> stringWithData(const QByteArray &data);
// For a symbolic link (this platform's alias), the canonical path of what it points to; otherwise, or
// when the link is broken, path itself.
QString stringByResolvingFinderAlias(const QString &path);
// True when one of s's UTF-16 code units equals c.
bool containsUnichar(const QString &s, char16_t c);
// The leading hexadecimal digits of s's UTF-8 text as an unsigned 32-bit number (higher digits are
// shifted out); 0 when s does not start with a digit. "1fZ" is 31.
uint32_t hexValue(const QString &s);
