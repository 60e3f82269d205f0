// Structure-aware: a valid native file written by the application, whose rows the input changes
// (values of any type in any column of layers, layer_attributes and image_attributes, new and
// deleted rows) before it is opened. Reaches the readers of rows behind a well-formed database.

#include "FuzzSupport.h"
#include "database/KLDatabase.h"
#include "database/KLResultSet.h"

#include <QFile>
#include <cstddef>
#include <cstdint>
#include <fuzzer/FuzzedDataProvider.h>

namespace {

// Filled one time by LLVMFuzzerInitialize and copied to disk by the runs after it; the function
// returns a reference so that the initializer can assign to the static.
QByteArray &validFile() {
    static QByteArray bytes;
    return bytes;
}

// Draws a type and then a value of that type. When the input runs out, FuzzedDataProvider gives
// the low end of a range, so the draw is 0 and the result is the null value.
QVariant value(FuzzedDataProvider &input) {
    switch (input.ConsumeIntegralInRange<int>(0, 5)) {
    case 0:
        return KLNullValue();
    case 1:
        return QVariant::fromValue(input.ConsumeIntegral<qint64>());
    case 2:
        return QVariant::fromValue(input.ConsumeFloatingPoint<double>());
    case 3: {
        const std::string text = input.ConsumeRandomLengthString(64);
        return QString::fromUtf8(text.data(), qsizetype(text.size()));
    }
    case 4: {
        // A number the readers parse from text: sizes, rectangles, colours.
        return QStringLiteral("{{%1, %2}, {%3, %4}}")
            .arg(input.ConsumeFloatingPoint<double>())
            .arg(input.ConsumeFloatingPoint<double>())
            .arg(input.ConsumeIntegralInRange<int>(-70000, 70000))
            .arg(input.ConsumeIntegralInRange<int>(-70000, 70000));
    }
    default: {
        const std::string bytes = input.ConsumeRandomLengthString(512);
        return QByteArray(bytes.data(), qsizetype(bytes.size()));
    }
    }
}

// The index ranges below, 0 to 5 here and 0 to 6 for kUTIs, are written out by hand: an entry
// added to either table is not drawn until its range grows.
const char *const kColumns[] = {"id", "parent_id", "sequence", "uti", "name", "data"};
const char *const kUTIs[] = {
    "com.orvia.group", "public.png",         "public.tiff", "com.kestrelloom.orvia.shapelayer",
    "public.jpeg",     "com.compuserve.gif", "public.text"};

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
    orviafuzz::initialize(argc, argv);
    validFile() = orviafuzz::makeNativeFile(orviafuzz::temporaryPath(QStringLiteral("valid.orvia")));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (validFile().isEmpty()) return 0;
    static const QString path = orviafuzz::temporaryPath(QStringLiteral("rows.orvia"));
    // A new copy for the run, so the changes of one input do not carry over to the next.
    if (!orviafuzz::writeFile(path, validFile())) return 0;
    FuzzedDataProvider input(data, size);
    {
        auto db = KLDatabase::databaseWithPath(path);
        db->setLogsErrors(false);
        if (!db->open()) return 0;
        db->beginTransaction();
        // The identifiers already in the file, so that changes name real layers and parents.
        QStringList ids;
        // Read before the first change and not refreshed: an identifier whose row is deleted later
        // can still be used, which gives attributes and parents that name no layer.
        if (auto rows = db->executeQuery(QStringLiteral("select id from layers")))
            while (rows->next())
                ids << rows->stringForColumnIndex(0);
        // About half the calls give an arbitrary value. The others start from a stored identifier
        // and return it, its mask- form or the fixed selection name. The isEmpty test comes first
        // because the range 0 to size - 1 needs at least one entry.
        auto someId = [&]() -> QVariant {
            if (ids.isEmpty() || input.ConsumeBool()) return value(input);
            const QString id = ids.at(input.ConsumeIntegralInRange<qsizetype>(0, ids.size() - 1));
            switch (input.ConsumeIntegralInRange<int>(0, 2)) {
            case 0:
                return id;
            case 1:
                return QStringLiteral("mask-") + id;
            default:
                return QStringLiteral("document.canvasSelection");
            }
        };
        // Sixteen steps at most. An empty input makes none, and the valid file is opened as it is.
        // The single byte 2 gives 2 % 6 = 2, an attribute update; the input is then used up, so
        // the value is null and the rowid 1.
        for (int step = 0; step < 16 && input.remaining_bytes() > 0; ++step) {
            switch (input.ConsumeIntegralInRange<int>(0, 5)) {
            case 0: {
                const char *column = kColumns[input.ConsumeIntegralInRange<int>(0, 5)];
                // SQL parameters stand for values, not for names, so the column goes into the
                // statement text. The first letter sends id and parent_id to someId and the other
                // columns to value.
                db->executeUpdate(
                    QStringLiteral("update layers set %1 = ? where rowid = ?").arg(QLatin1String(column)),
                    column[0] == 'i' || column[0] == 'p' ? someId() : value(input),
                    input.ConsumeIntegralInRange<int>(1, 8));
                break;
            }
            case 1:
                db->executeUpdate(
                    QStringLiteral("insert into layers (id, parent_id, sequence, uti, name, data) "
                                   "values (?, ?, ?, ?, ?, ?)"),
                    someId(), someId(), value(input),
                    QString::fromLatin1(kUTIs[input.ConsumeIntegralInRange<int>(0, 6)]), value(input),
                    value(input));
                break;
            case 2:
                db->executeUpdate(QStringLiteral("update layer_attributes set value = ? where rowid = ?"),
                                  value(input), input.ConsumeIntegralInRange<int>(1, 64));
                break;
            case 3:
                db->executeUpdate(
                    QStringLiteral("insert into layer_attributes (id, name, value) values (?, ?, ?)"),
                    someId(), value(input), value(input));
                break;
            case 4:
                db->executeUpdate(QStringLiteral("update image_attributes set value = ? where rowid = ?"),
                                  value(input), input.ConsumeIntegralInRange<int>(1, 40));
                break;
            default:
                db->executeUpdate(QStringLiteral("delete from layers where rowid = ?"),
                                  input.ConsumeIntegralInRange<int>(1, 8));
                break;
            }
        }
        db->commit();
        // The changes must be committed and the connection closed before openNativeFile reads the
        // same path.
        db->close();
    }
    orviafuzz::openNativeFile(path);
    return 0;
}
