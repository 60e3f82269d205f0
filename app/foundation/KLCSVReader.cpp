/*
 * Turns comma-separated text into records and answers header, row and column lookups from them. A
 * reader holds a file URL or a string; the lookups go through records(), which has loadCSVArray()
 * parse the source and then hands out a copy of the stored result. Bytes are first decoded as
 * strict UTF-8 and then split by one scan over the text. One mutex guards the source and the
 * stored records, and the lookups work on their copy after it has been released.
 */
#include "foundation/KLCSVReader.h"

#include "ns/Log.h"

#include <QFile>
#include <QStringDecoder>

namespace {

bool isLineBreak(QChar c) {
    const char16_t u = c.unicode();
    // The range covers LF, VT, FF and CR; the others are NEL, LINE SEPARATOR and PARAGRAPH
    // SEPARATOR.
    return (u >= 0x0A && u <= 0x0D) || u == 0x85 || u == 0x2028 || u == 0x2029;
}

bool isBlank(QChar c) {
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

// The records of the text, or none when a quoted field is malformed.
std::optional<QList<QStringList>> parseText(const QString &text) {
    QList<QStringList> records;
    const qsizetype n = text.size();
    qsizetype i = 0;
    QStringList record;
    auto endRecord = [&] {
        records.append(record);
        record.clear();
    };
    // Without this exit the loop would append one empty field and report a record for an empty
    // text.
    if (n == 0) return records;
    while (true) {
        // One field, starting at i.
        const qsizetype start = i;
        // Blanks are skipped with j while start stays put, so they only help to find an opening
        // quote and remain part of the field.
        qsizetype j = i;
        while (j < n && isBlank(text.at(j)))
            ++j;
        if (j < n && text.at(j) == QLatin1Char('"')) {
            // Quoted: up to the next quote that is not doubled.
            ++j;
            bool closed = false;
            while (j < n) {
                if (text.at(j) == QLatin1Char('"')) {
                    // A doubled quote is stepped over as a pair, so in "a""b" the scan closes at
                    // the last quote and not at the second.
                    if (j + 1 < n && text.at(j + 1) == QLatin1Char('"')) {
                        j += 2;
                        continue;
                    }
                    ++j;
                    closed = true;
                    break;
                }
                ++j;
            }
            if (!closed) return std::nullopt;
            while (j < n && isBlank(text.at(j)))
                ++j;
            if (j < n && text.at(j) != QLatin1Char(',') && !isLineBreak(text.at(j))) return std::nullopt;
        } else {
            while (j < n && text.at(j) != QLatin1Char(',') && !isLineBreak(text.at(j)))
                ++j;
        }
        record.append(text.mid(start, j - start));
        if (j >= n) {
            endRecord();
            break;
        }
        if (text.at(j) == QLatin1Char(',')) {
            // No end check is needed after a comma: for "a," the next pass starts at n, appends an
            // empty field and ends the record, giving two fields.
            i = j + 1;
            continue;
        }
        // A line break ends the record; CR LF is one break.
        if (text.at(j) == QLatin1Char('\r') && j + 1 < n && text.at(j + 1) == QLatin1Char('\n')) ++j;
        ++j;
        endRecord();
        // Stops before another pass could add an empty record: "a,b" plus a line feed gives one
        // record, not two.
        if (j >= n) break;
        i = j;
    }
    return records;
}

} // namespace

std::shared_ptr<KLCSVReader> KLCSVReader::CSVReaderWithURL(const QUrl &url) {
    std::shared_ptr<KLCSVReader> reader(new KLCSVReader);
    reader->fileURL_ = url;
    return reader;
}

std::shared_ptr<KLCSVReader> KLCSVReader::CSVReaderWithPath(const QString &path) {
    return CSVReaderWithURL(QUrl::fromLocalFile(path));
}

std::shared_ptr<KLCSVReader> KLCSVReader::CSVReaderWithString(const QString &text) {
    std::shared_ptr<KLCSVReader> reader(new KLCSVReader);
    reader->csvString_ = text;
    // Null and empty differ here: an empty text counts as a source, though parsing it yields no
    // records.
    reader->hasString_ = !text.isNull();
    return reader;
}

std::optional<QList<QStringList>> KLCSVReader::parseCSVData(const QByteArray &data) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // decode() does its work on conversion to QString, so the text must be a QString before
    // hasError() is asked.
    QString text = decoder.decode(data);
    if (decoder.hasError()) return std::nullopt;
    return parseText(text);
}

QUrl KLCSVReader::fileURL() const {
    std::lock_guard lock(mutex_);
    return fileURL_;
}

QString KLCSVReader::csvString() const {
    std::lock_guard lock(mutex_);
    return csvString_;
}

std::optional<QList<QStringList>> KLCSVReader::csvArray() const {
    std::lock_guard lock(mutex_);
    return csvArray_;
}

void KLCSVReader::loadCSVArray() {
    // The lock is held through reading and parsing, so threads that arrive together parse once.
    // The mutex is not recursive: nothing called from here may use the locking getters.
    std::lock_guard lock(mutex_);
    if (csvArray_) return;
    std::optional<QList<QStringList>> parsed;
    // A usable URL takes precedence; the string is not tried when the file fails to open.
    if (fileURL_.isValid() && !fileURL_.isEmpty()) {
        QFile file(fileURL_.toLocalFile());
        if (file.open(QIODevice::ReadOnly)) parsed = parseCSVData(file.readAll());
    } else if (hasString_) {
        parsed = parseCSVData(csvString_.toUtf8());
    }
    if (!parsed || parsed->isEmpty()) {
        ns::log(QStringLiteral("KLCSVReader is missing file or data."));
        return;
    }
    csvArray_ = std::move(parsed);
}

std::optional<QList<QStringList>> KLCSVReader::records() {
    loadCSVArray();
    return csvArray();
}

void KLCSVReader::enumerateLines(const std::function<bool(qint64, const QStringList &)> &block) {
    const auto all = records();
    if (!all || !block) return;
    // The block runs on a copy with the mutex released, so it may call back into the reader.
    for (qsizetype i = 0; i < all->size(); ++i)
        if (!block(qint64(i), all->at(i))) break;
}

std::optional<QStringList> KLCSVReader::headers() {
    const auto all = records();
    if (!all || all->isEmpty()) return std::nullopt;
    return all->first();
}

quint64 KLCSVReader::countOfRows() {
    const auto all = records();
    if (!all || all->isEmpty()) return 0;
    return quint64(all->size() - 1);
}

std::optional<QStringList> KLCSVReader::rowAtIndex(qint64 index) {
    const auto all = records();
    // With three records, indexes 0 and 1 are rows, while 2 gives 3 >= 3 and no row.
    if (!all || index < 0 || index + 1 >= qint64(all->size())) return std::nullopt;
    return all->at(qsizetype(index + 1));
}

std::optional<QMap<QString, QString>> KLCSVReader::rowDictionaryAtIndex(qint64 index) {
    const auto header = headers();
    const auto row = rowAtIndex(index);
    if (!header || !row || row->size() != header->size()) {
        ns::log(QStringLiteral("Mismatched columns at row %1").arg(index));
        return std::nullopt;
    }
    QMap<QString, QString> dictionary;
    for (qsizetype i = 0; i < header->size(); ++i)
        dictionary.insert(header->at(i), row->at(i));
    return dictionary;
}
