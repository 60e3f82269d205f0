// Binding the values callers give to the parameters of a prepared statement, and turning printf-like
// formats into SQL with parameters.
#include "database/KLDatabase.h"

#include "database/KLDateFormatter.h"
#include "ns/Log.h"

namespace {

// Serves the log lines and also the default case of bindObject, so a change here changes what is
// stored. A value that cannot be turned into text is represented by the name of its type.
QString describe(const QVariant &value) {
    if (!value.isValid()) return QStringLiteral("(null)");
    if (KLIsNullValue(value)) return QStringLiteral("<null>");
    if (value.canConvert<QString>()) return value.toString();
    return QString::fromLatin1(value.typeName());
}

// The length is passed along, so the text needs no terminator, and SQLite must take a copy because
// `utf8` is gone when the function returns. A null QString binds empty text, not NULL.
int bindText(sqlite3_stmt *statement, int index, const QString &text) {
    const QByteArray utf8 = text.toUtf8();
    return sqlite3_bind_text64(statement, index, utf8.constData(), sqlite3_uint64(utf8.size()),
                               SQLITE_TRANSIENT, SQLITE_UTF8);
}

} // namespace

// Chooses the SQLite type from the value's exact type and returns SQLite's result code. `toColumn`
// is the parameter's index, counted from 1. An invalid value and the explicit null value both bind
// NULL.
int KLDatabase::bindObject(const QVariant &object, int toColumn, sqlite3_stmt *inStatement) {
    if (!object.isValid() || KLIsNullValue(object)) return sqlite3_bind_null(inStatement, toColumn);

    switch (object.typeId()) {
    case QMetaType::QByteArray: {
        const QByteArray data = object.toByteArray();
        // An update's large blob (a layer's pixels) stays where the caller's value holds it, which
        // outlives the statement's run; SQLite copies everything else.
        const bool inPlace = bindBlobsInPlace_ && data.size() >= (qsizetype(1) << 16);
        // constData() is never a null pointer, so empty data binds a zero-length blob, not NULL.
        return sqlite3_bind_blob64(inStatement, toColumn, data.constData(), sqlite3_uint64(data.size()),
                                   inPlace ? SQLITE_STATIC : SQLITE_TRANSIENT);
    }
    case QMetaType::QDateTime: {
        const QDateTime date = object.toDateTime();
        // The formatter decides the storage form: text with one, seconds since 1970 without, 1500
        // ms becoming 1.5. A column written under one setting does not match comparisons made
        // under the other.
        if (hasDateFormatter()) return bindText(inStatement, toColumn, stringFromDate(date));
        return sqlite3_bind_double(inStatement, toColumn, double(date.toMSecsSinceEpoch()) / 1000.0);
    }
    case QMetaType::Bool:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Int:
        // Booleans are stored as 0 or 1 and the character types as their numbers, not as text.
        return sqlite3_bind_int(inStatement, toColumn, object.toInt());
    case QMetaType::UInt:
        // Widened to 64 bits so that 4294967295 keeps its value; as a 32-bit int it would be
        // stored as -1.
        return sqlite3_bind_int64(inStatement, toColumn, sqlite3_int64(object.toUInt()));
    case QMetaType::Long:
    case QMetaType::LongLong:
        return sqlite3_bind_int64(inStatement, toColumn, object.toLongLong());
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        // The same 64 bits: values above the signed range become negative.
        return sqlite3_bind_int64(inStatement, toColumn, sqlite3_int64(object.toULongLong()));
    case QMetaType::Float:
    case QMetaType::Double:
        return sqlite3_bind_double(inStatement, toColumn, object.toDouble());
    default:
        // QString values arrive here too and are bound as their own text.
        return bindText(inStatement, toColumn, describe(object));
    }
}

// Binds from the dictionary when there is one, otherwise from the array. Each failure is recorded
// with noteFailure and clears isExecutingStatement_, so the connection is not left marked as busy.
// The statement is not finalized here; that stays with the caller.
bool KLDatabase::bindStatement(sqlite3_stmt *statement, const QVariantList *withArgumentsInArray,
                               const QVariantMap *orDictionary) {
    // A named parameter used several times counts once, which fits the dictionary, where one key
    // fills all its uses.
    const int queryCount = sqlite3_bind_parameter_count(statement);
    int bound = 0;

    auto bindOne = [&](const QVariant &value, int index) {
        const int rc = bindObject(value, index, statement);
        if (rc == SQLITE_OK) return true;
        noteFailure(rc);
        ns::log(QStringLiteral("Error: unable to bind (%1, %2").arg(rc).arg(lastErrorMessage()));
        isExecutingStatement_ = false;
        return false;
    };

    if (orDictionary) {
        for (auto it = orDictionary->cbegin(); it != orDictionary->cend(); ++it) {
            // Keys come without the colon: "id" fills :id. Parameters written as @id, $id or a
            // bare ? cannot be reached this way.
            const QString parameterName = ":" + it.key();
            if (traceExecution_) ns::log(QStringLiteral("%1 = %2").arg(parameterName, describe(it.value())));
            const int index = sqlite3_bind_parameter_index(statement, parameterName.toUtf8().constData());
            // Indexes start at 1, and 0 means the SQL has no such name. The entry is skipped and
            // not counted, so surplus keys do no harm, while a misspelt one leaves its parameter
            // unfilled and fails the count below.
            if (index < 1) {
                ns::log(QStringLiteral("Could not find index for %1").arg(it.key()));
                continue;
            }
            if (!bindOne(it.value(), index)) return false;
            ++bound;
        }
    } else {
        // The variadic forms arrive here as an array too; values beyond the parameter count are unused.
        while (bound < queryCount && withArgumentsInArray && bound < withArgumentsInArray->size()) {
            const QVariant &value = withArgumentsInArray->at(bound);
            if (traceExecution_) {
                // Only the size is logged: a byte array converts to text, so describe() would put
                // the whole blob into the log.
                if (value.typeId() == QMetaType::QByteArray)
                    ns::log(QStringLiteral("data: %1 bytes").arg(value.toByteArray().size()));
                else
                    ns::log(QStringLiteral("obj: %1").arg(describe(value)));
            }
            // The list counts from 0, SQLite's parameters from 1.
            if (!bindOne(value, bound + 1)) return false;
            ++bound;
        }
    }

    // Catches parameters without a value: three of them with two array values give 2 against 3. A
    // parameter left out would otherwise silently be NULL.
    if (bound != queryCount) {
        ns::log("Error: the bind count is not correct for the # of variables (executeQuery)");
        noteFailure(SQLITE_RANGE);
        isExecutingStatement_ = false;
        return false;
    }
    return true;
}

// Scans the format once, replacing each conversion by a ? and collecting its value in the same
// order: "a = %d and b = %@" becomes "a = ? and b = ?" with two arguments. Both outputs are
// appended to, not cleared, so they should come in empty.
bool KLDatabase::extractSQL(const QString &sql, const QVariantList &argumentsList, QString *intoString,
                            QVariantList *arguments) const {
    qsizetype nextValue = 0;
    bool missingValue = false;
    // Running out of values does not stop the scan; it sets the flag that makes the whole call
    // fail at the end. The outputs may therefore be filled even when the result is false.
    auto take = [&]() -> QVariant {
        if (nextValue < argumentsList.size()) return argumentsList.at(nextValue++);
        missingValue = true;
        return {};
    };
    // The mark and its value are added together, which keeps their number and order equal.
    auto bindValue = [&](const QVariant &value) {
        intoString->append(QLatin1Char('?'));
        arguments->append(value);
    };

    const qsizetype length = sql.size();
    // Past the end this gives a null character, which matches none of the letters compared, so
    // looking ahead from the last character is harmless.
    auto at = [&](qsizetype i) { return i < length ? sql.at(i) : QChar(); };
    bool afterPercent = false;
    for (qsizetype i = 0; i < length; ++i) {
        const QChar c = sql.at(i);
        if (!afterPercent) {
            if (c == QLatin1Char('%'))
                afterPercent = true;
            else
                intoString->append(c);
            continue;
        }
        // The character after a "%": a conversion. "%%" writes one "%" and ends the conversion, so the
        // character after it is plain text again.
        afterPercent = false;
        const QChar next = at(i + 1);
        switch (c.unicode()) {
        case '@': {
            const QVariant value = take();
            // An invalid value becomes the word NULL in the SQL itself and adds no argument.
            if (value.isValid())
                bindValue(value);
            else
                intoString->append(QStringLiteral("NULL"));
            break;
        }
        case 'c':
            // The value is a character code: 65 is bound as the text "A".
            bindValue(QString(QChar(char16_t(take().toInt()))));
            break;
        case 's':
            bindValue(take().toString());
            break;
        case 'd':
        case 'D':
        case 'i':
            // Narrowed to 32 bits, so 4294967297 is bound as 1; larger numbers need %qi or %lld.
            bindValue(QVariant(int(take().toLongLong())));
            break;
        case 'u':
        case 'U':
            bindValue(QVariant(uint(take().toULongLong())));
            break;
        case 'f':
            bindValue(QVariant(take().toDouble()));
            break;
        case 'g':
            // Rounded to float precision first: 0.1 is bound as about 0.100000001, while %f keeps
            // the full double.
            bindValue(QVariant(float(take().toDouble())));
            break;
        case 'h':
            if (next == QLatin1Char('i') || next == QLatin1Char('u')) {
                const QVariant value = take();
                // Cut to 16 bits: 70000 becomes 4464.
                bindValue(next == QLatin1Char('i') ? QVariant::fromValue(short(value.toInt()))
                                                   : QVariant::fromValue(ushort(value.toUInt())));
                // Steps over the second letter, which would otherwise be copied into the SQL as
                // plain text.
                ++i;
            } else {
                // A lone h is written without its percent sign, and the next character is then
                // plain text: "%hx" gives "hx".
                intoString->append(c);
            }
            break;
        case 'q':
            if (next == QLatin1Char('i') || next == QLatin1Char('u')) {
                const QVariant value = take();
                bindValue(next == QLatin1Char('i') ? QVariant(value.toLongLong())
                                                   : QVariant(value.toULongLong()));
                ++i;
            } else {
                intoString->append(c);
            }
            break;
        case 'l':
            if (next == QLatin1Char('d') || next == QLatin1Char('u')) {
                const QVariant value = take();
                // The width of long depends on the platform, 32 bits on Windows and 64 on other
                // common 64-bit systems; the ll and q forms are 64 bits everywhere.
                bindValue(next == QLatin1Char('d') ? QVariant::fromValue(long(value.toLongLong()))
                                                   : QVariant::fromValue(ulong(value.toULongLong())));
                ++i;
            } else if (next == QLatin1Char('l')) {
                const QChar third = at(i + 2);
                if (third == QLatin1Char('d') || third == QLatin1Char('u')) {
                    const QVariant value = take();
                    bindValue(third == QLatin1Char('d') ? QVariant(value.toLongLong())
                                                        : QVariant(value.toULongLong()));
                    // `i` stands on the first l, so two steps reach the d or u and the loop's own
                    // step moves past it.
                    i += 2;
                } else {
                    // Of an incomplete "ll" form only one "l" is written.
                    intoString->append(c);
                    // Skips the second l: "%llx" gives "lx".
                    ++i;
                }
            } else {
                intoString->append(c);
            }
            break;
        default:
            // The second sign of "%%" arrives here, as does an unknown letter, which is written
            // without its percent sign.
            intoString->append(c);
            break;
        }
    }

    // Only missing values are an error; values left over are ignored.
    if (missingValue) {
        ns::log(QStringLiteral("Error: the format \"%1\" asks for more values than the %2 given")
                    .arg(sql)
                    .arg(argumentsList.size()));
        return false;
    }
    return true;
}
