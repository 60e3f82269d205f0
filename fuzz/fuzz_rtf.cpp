// Rich text as the native file stores it: bare RTF and the flat RTFD container, read by our own
// bounded reader; what was read must write back and read again.

#include "FuzzSupport.h"
#include "ns/RTF.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
    orviafuzz::initialize(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const std::optional<ns::AttributedString> text = ns::RTF::readRTFD(bytes);
    if (!text) return 0;
    // Our own writing of what was read is always readable again, with the same characters. RTF has one
    // paragraph mark (\par, read as a line feed): a carriage return, a return and line feed and the
    // paragraph separator are written as it, so they compare as one line feed.
    const std::optional<ns::AttributedString> again = ns::RTF::read(ns::RTF::write(*text));
    const auto paragraphs = [](QString s) {
        return s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
            .replace(QLatin1Char('\r'), QLatin1Char('\n'))
            .replace(QChar(0x2029), QLatin1Char('\n'));
    };
    if (!again || paragraphs(again->string()) != paragraphs(text->string())) {
        std::fprintf(stderr, "read:  %s\nagain: %s\n", qPrintable(text->string().toHtmlEscaped()),
                     again ? qPrintable(again->string().toHtmlEscaped()) : "(not read)");
        __builtin_trap();
    }
    return 0;
}
