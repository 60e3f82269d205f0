#pragma once

// Typed streams assembled by hand from the format's structure, for the tests of their readers.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <cstring>

// A small assembler of typed streams: integers, shared texts, classes and objects.
class StreamBuilder {
public:
    StreamBuilder() {
        data_.append("\x04\x0bstreamtyped", 13);
        integer(1000);
    }
    StreamBuilder &integer(qint64 v) {
        if (v >= -109 && v <= 127) {
            data_.append(char(v));
        } else {
            data_.append(char(0x81));
            data_.append(char(v & 0xff));
            data_.append(char((v >> 8) & 0xff));
        }
        return *this;
    }
    StreamBuilder &real(float f) {
        data_.append(char(0x83));
        char raw[4];
        std::memcpy(raw, &f, 4);
        data_.append(raw, 4);
        return *this;
    }
    // A shared text: new the first time, a back reference afterwards.
    StreamBuilder &text(const QByteArray &t) {
        const qsizetype index = texts_.indexOf(t);
        if (index >= 0) return reference(index);
        texts_ << t;
        data_.append(char(0x84));
        integer(t.size());
        data_.append(t);
        return *this;
    }
    StreamBuilder &reference(qsizetype index) { return integer(-110 + index); }
    // Begins a new object of the class (with NSObject as its superclass, described once).
    StreamBuilder &object(const QByteArray &className) {
        data_.append(char(0x84));
        ++entries_;
        if (const auto it = classes_.find(className); it != classes_.end()) return reference(it.value());
        data_.append(char(0x84));
        text(className);
        integer(0);
        classes_.insert(className, entries_++);
        if (const auto it = classes_.find("NSObject"); it != classes_.end()) return reference(it.value());
        data_.append(char(0x84));
        text("NSObject");
        integer(0);
        classes_.insert("NSObject", entries_++);
        data_.append(char(0x85));
        return *this;
    }
    StreamBuilder &end() {
        data_.append(char(0x86));
        return *this;
    }
    StreamBuilder &string(const QByteArray &utf8) {
        object("NSString").text("+").integer(utf8.size());
        data_.append(utf8);
        return end();
    }
    StreamBuilder &number(int v) { return object("NSNumber").text("*").text("i").text("i").integer(v).end(); }
    StreamBuilder &bytesObject(const QByteArray &bytes) {
        object("NSData").text("i").integer(bytes.size()).text("[" + QByteArray::number(bytes.size()) + "c]");
        data_.append(bytes);
        return end();
    }
    StreamBuilder &rgbColor(float r, float g, float b, float a = 1) {
        return object("NSColor").text("c").integer(1).text("ffff").real(r).real(g).real(b).real(a).end();
    }
    // A font: its name, its size and two flags.
    StreamBuilder &font(const QByteArray &name, float size) {
        object("NSFont").text("@").string(name).text("f").real(size);
        return text("cc").integer(0).integer(1).end();
    }
    // A URL, relative to `base` (a URL without a base of its own) when one is given.
    StreamBuilder &url(const QByteArray &relative, const QByteArray &base = {}) {
        object("NSURL").text("c").integer(base.isEmpty() ? 0 : 1);
        if (!base.isEmpty()) text("@").url(base);
        return text("@").string(relative).end();
    }
    // An attributed string whose characters all have one font and one colour.
    StreamBuilder &attributedString(const QByteArray &utf8, const QByteArray &fontName, float size, float r,
                                    float g, float b) {
        object("NSAttributedString").text("@").string(utf8);
        text("iI").integer(QString::fromUtf8(utf8).size()).integer(0);
        text("@").object("NSDictionary").text("i").integer(2);
        text("@").string("NSFont").text("@").font(fontName, size);
        text("@").string("NSColor").text("@").rgbColor(r, g, b);
        return end().end();
    }
    StreamBuilder &raw(const QByteArray &bytes) {
        data_.append(bytes);
        return *this;
    }
    const QByteArray &data() const { return data_; }

private:
    QByteArray data_;
    QList<QByteArray> texts_;
    QHash<QByteArray, qsizetype> classes_;
    qsizetype entries_ = 0;
};
