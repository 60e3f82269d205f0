#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

// A reader of comma-separated text: the first record is the header, every further record a data row
// (rows count from 0). The values are the fields' raw text: blanks around a field, a quoted field's
// enclosing quotes and the doubled quotes inside it all stay. A record ends at CR LF or at any single
// line-break character; a line break at the very end starts no further record, an empty line in the
// middle is a record of one empty field. A quoted field may hold commas, line breaks and doubled quotes;
// a quoted field followed by anything but blanks before the comma, line break or end, an unterminated
// quoted field, or text that is not UTF-8 makes the whole text give no records. The text is parsed on
// first use and once only; a parse that gives nothing is tried again on the next use. Safe from any
// thread (the state is guarded).
class KLCSVReader {
public:
    static std::shared_ptr<KLCSVReader> CSVReaderWithURL(const QUrl &url);
    static std::shared_ptr<KLCSVReader> CSVReaderWithPath(const QString &path);
    // A null text gives a reader without data (no records).
    static std::shared_ptr<KLCSVReader> CSVReaderWithString(const QString &text);

    // The records of UTF-8 bytes; none when the bytes are not UTF-8 or the text is malformed (an empty
    // text also gives an empty list).
    static std::optional<QList<QStringList>> parseCSVData(const QByteArray &data);

    QUrl fileURL() const;
    QString csvString() const;
    // The parsed records; none until parsed and after a failed parse.
    std::optional<QList<QStringList>> csvArray() const;

    // Parses once; when that gives no records, logs "KLCSVReader is missing file or data." and leaves
    // the records unset, so that the next use tries again.
    void loadCSVArray();
    // Calls the block for every record in order, the header first with index 0, while it answers true.
    void enumerateLines(const std::function<bool(qint64 index, const QStringList &record)> &block);
    // The first record; none without records.
    std::optional<QStringList> headers();
    // Records minus one; 0 without records.
    quint64 countOfRows();
    // Data row i (record i + 1); none when i is out of range.
    std::optional<QStringList> rowAtIndex(qint64 index);
    // The row's values by column name (a later column of the same name wins); none, with the log line
    // "Mismatched columns at row i", when the row is missing or its field count differs from the
    // header's.
    std::optional<QMap<QString, QString>> rowDictionaryAtIndex(qint64 index);

private:
    KLCSVReader() = default;
    std::optional<QList<QStringList>> records();

    mutable std::mutex mutex_;
    QUrl fileURL_;
    QString csvString_;
    bool hasString_ = false;
    std::optional<QList<QStringList>> csvArray_;
};
