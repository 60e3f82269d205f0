#pragma once

#include <QString>
#include <QStringList>
#include <cstdio>
#include <functional>

// Runs `print` with a temporary FILE and answers the lines it wrote.
inline QStringList capturedLines(const std::function<void(FILE *)> &print) {
    FILE *out = std::tmpfile();
    print(out);
    std::rewind(out);
    QByteArray text;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, out)) > 0)
        text.append(buffer, qsizetype(n));
    std::fclose(out);
    QStringList lines = QString::fromUtf8(text).split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}
