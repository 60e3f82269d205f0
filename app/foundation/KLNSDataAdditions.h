#pragma once

#include <QByteArray>
#include <QString>
#include <cstdio>
#include <optional>

// Small data operations: digests, hex text, UTF-8 decoding, a difference report for tests, and zlib
// streams (with header and checksum). "nil" answers are std::nullopt.

// The 20-byte SHA-1 digest of all the bytes.
QByteArray sha1Hash(const QByteArray &data);
// Two lower-case hexadecimal digits per byte; empty for empty data.
QString hexString(const QByteArray &data);
// The bytes as UTF-8 (a leading byte-order mark is kept as U+FEFF); nullopt when not valid UTF-8.
std::optional<QString> utf8String(const QByteArray &data);

// True when the two are equal; otherwise false after printing a report of the differences (lengths,
// the first 32 differing bytes, the first difference and counts) to out. other = nullptr is "nil".
bool kl_isEqualToDataAndPrintDiffToStdout(const QByteArray &self, const QByteArray *other,
                                          FILE *out = stdout);

// Inflates one zlib stream. Empty data answers itself. The answer is nullopt when the stream is
// damaged or incomplete, or when it would inflate to more than maxLength bytes: data from outside
// cannot make it allocate beyond that (pass the expected size, or a cap). At most maxLength + 1
// bytes are ever allocated for the output.
std::optional<QByteArray> zlibInflate(const QByteArray &data, qsizetype maxLength);
// The bytes compressed as one zlib stream at the default level; nullopt when compression fails.
// Empty data gives the (8-byte) stream of no bytes, which inflates back to empty data.
std::optional<QByteArray> zlibCompress(const QByteArray &data);
