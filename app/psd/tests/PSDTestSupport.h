#pragma once

#include "document/GVDocument.h"
#include "filters/GVFilterFrame.h"
#include "filterstack/GVZaredaFilter.h"
#include "psd/KLPSD.h"
#include "psd/KLPSDLayer.h"
#include "psd/KLPSDRegistration.h"
#include "psd/KLPSDStream.h"
#include "psd/KLPSDUtils.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

// Registrations the program makes at start-up.
inline void registerForPSDTests() {
    GVRegisterFilters();
    GVZaredaFilter::installLayerCoders();
    KLPSDRegister();
}

// Big-endian bytes assembled by hand.
struct Bytes {
    QByteArray data;
    Bytes &u8(uint8_t v) {
        data.append(char(v));
        return *this;
    }
    Bytes &u16(uint16_t v) { return u8(uint8_t(v >> 8)).u8(uint8_t(v)); }
    Bytes &u32(uint32_t v) { return u16(uint16_t(v >> 16)).u16(uint16_t(v)); }
    Bytes &key(const char (&k)[5]) {
        data.append(k, 4);
        return *this;
    }
    Bytes &raw(const QByteArray &bytes) {
        data.append(bytes);
        return *this;
    }
    Bytes &block(const QByteArray &bytes) { return u32(uint32_t(bytes.size())).raw(bytes); }
};

inline Bytes psdHeader(uint32_t width, uint32_t height, uint16_t channels = 3, uint16_t depth = 8,
                       uint16_t mode = 3) {
    Bytes b;
    b.key("8BPS").u16(1).u32(0).u16(0).u16(channels).u32(height).u32(width).u16(depth).u16(mode);
    return b;
}

// A whole file: header, no colour data, no resources, the given layer section (without its length)
// and a raw composite of the channels' constant values.
inline QByteArray psdFile(uint32_t width, uint32_t height, const QByteArray &layerSection,
                          const std::vector<uint8_t> &channelValues = {10, 20, 30}) {
    Bytes b = psdHeader(width, height, uint16_t(channelValues.size()));
    b.u32(0).u32(0).block(layerSection).u16(0);
    for (uint8_t value : channelValues)
        b.raw(QByteArray(qsizetype(width) * height, char(value)));
    return b.data;
}

// One layer record of the given bounds with raw channels (-1, 0, 1, 2) of constant values.
inline QByteArray layerRecord(int32_t top, int32_t left, int32_t bottom, int32_t right, const QString &name,
                              const QByteArray &extraBlocks = {}, uint32_t channelLength = 0) {
    Bytes b;
    b.u32(uint32_t(top)).u32(uint32_t(left)).u32(uint32_t(bottom)).u32(uint32_t(right)).u16(4);
    const uint32_t length = channelLength ? channelLength : uint32_t((right - left) * (bottom - top) + 2);
    for (int16_t id : {-1, 0, 1, 2})
        b.u16(uint16_t(id)).u32(length);
    b.key("8BIM").key("norm").u8(255).u8(0).u8(8).u8(0);
    Bytes extra;
    extra.u32(0).u32(0);
    const QByteArray latin = name.toLatin1();
    extra.u8(uint8_t(latin.size())).raw(latin);
    for (int pad = (latin.size() + 1) % 4; pad && pad < 4; ++pad)
        extra.u8(0);
    extra.raw(extraBlocks);
    b.block(extra.data);
    return b.data;
}

inline QByteArray sectionDivider(uint32_t type) {
    return Bytes().key("8BIM").key("lsct").u32(4).u32(type).data;
}

// The path of Debian's own interpreter, which sees the python3-psd-tools package.
inline const char *kDebianPython = "/usr/bin/python3";

// Runs a psd-tools script on the file; its standard output parsed as JSON (empty on failure).
inline QJsonObject psdToolsView(const QString &path, const QString &script) {
    QProcess process;
    process.start(QString::fromLatin1(kDebianPython), {QStringLiteral("-c"), script, path});
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        qWarning("psd-tools failed: %s", process.readAllStandardError().constData());
        return {};
    }
    return QJsonDocument::fromJson(process.readAllStandardOutput()).object();
}

inline bool psdToolsAvailable() {
    QProcess process;
    process.start(QString::fromLatin1(kDebianPython),
                  {QStringLiteral("-c"), QStringLiteral("import psd_tools")});
    return process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

// The fields of a record that psd-tools' view of it (data/psd_view.py, data/psd_reference.py) gives:
// name, kind, opacity, blend key and visibility.
inline void expectSameRecordFields(const KLPSDLayer &layer, const QJsonObject &other,
                                   const std::string &where) {
    EXPECT_EQ(layer.layerName(), other.value(QStringLiteral("name")).toString()) << where;
    EXPECT_EQ(layer.isGroup(), other.value(QStringLiteral("group")).toBool()) << where;
    EXPECT_EQ(layer.opacity(), other.value(QStringLiteral("opacity")).toInt()) << where;
    EXPECT_EQ(KLPSDStringForHFSTypeCode(layer.blendMode()), other.value(QStringLiteral("blend")).toString())
        << where;
    EXPECT_EQ(layer.visible(), other.value(QStringLiteral("visible")).toBool()) << where;
}
