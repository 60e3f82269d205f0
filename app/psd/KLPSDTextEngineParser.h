#pragma once

#include <QByteArray>
#include <QMetaType>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <memory>

// Parses the text engine data of a PSD text layer (the "EngineData" bytes): a line-oriented scanner of
// dictionaries ("<<" … ">>"), arrays ("[" … "]"), keys ("/Name") and values into nested maps and lists
// of strings. Malformed data gives a partial result, never an error; every read is bounded by the
// data's length and nesting deeper than kMaximumDepth ends the parse.
class KLPSDTextEngineParser {
public:
    static constexpr int kMaximumDepth = 64;

    void parseData(const QByteArray &data);
    const QVariantMap &parsedProperties() const { return parsedProperties_; }
    const QString &attString() const { return attString_; }

private:
    void scanTillNextRealChar();
    int peekToNextRealChar() const;
    QString scanNextWord();
    QVariantMap parseDictionary(int depth);
    QVariantList parseArray(int depth);
    QString scanSingleLineWithTag(const QString &key);
    QString scanToEndOfLine();
    QString parseTextTag();

    QByteArray engineData_;
    const uint8_t *base_ = nullptr;
    qint64 len_ = 0;
    qint64 loc_ = 0;
    bool tooDeep_ = false;
    QVariantMap parsedProperties_;
    QString attString_;
};

using KLPSDTextEngineParserPtr = std::shared_ptr<KLPSDTextEngineParser>;
Q_DECLARE_METATYPE(KLPSDTextEngineParserPtr)
