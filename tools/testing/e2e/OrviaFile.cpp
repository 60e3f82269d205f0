/*
 * Looks into a saved Orvia document, which is an SQLite database, and adds a layer to it, without
 * going through the program. Each public function opens its own connection by path and closes it
 * before returning, so no state is shared between calls. The whole-file reader and the layer
 * writer hand back SQLite's message when a step they check fails, while the two lookups by layer
 * name answer empty bytes instead.
 */
#include "OrviaFile.h"

#include <QRegularExpression>
#include <QUuid>
#include <sqlite3.h>

namespace {

QString columnText(sqlite3_stmt *statement, int column) {
    // SQLite owns this text and may free it at the next step or finalize, so a copy is returned; a
    // NULL column becomes an empty string.
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, column));
    return text ? QString::fromUtf8(text) : QString();
}

} // namespace

OrviaFile OrviaFile::read(const QString &path) {
    OrviaFile file;
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        // A failed open still leaves a handle that holds the message, so it is read before the
        // close, which is needed here too.
        file.error = QStringLiteral("cannot open: %1").arg(QString::fromUtf8(sqlite3_errmsg(db)));
        sqlite3_close(db);
        return file;
    }
    // Calls row once for each result row; the statement is valid only during that call. False
    // means the SQL could not be prepared, for example because a table is missing.
    auto query = [&](const char *sql, auto &&row) {
        sqlite3_stmt *statement = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK) {
            file.error =
                QStringLiteral("%1: %2").arg(QString::fromLatin1(sql), QString::fromUtf8(sqlite3_errmsg(db)));
            return false;
        }
        while (sqlite3_step(statement) == SQLITE_ROW)
            row(statement);
        sqlite3_finalize(statement);
        return true;
    };
    // The && skips the second query when the first fails, so error keeps the first message. Layers
    // with the same sequence are listed by rowid, which keeps their order fixed.
    const bool ok =
        query("select name, uti from layers order by sequence, rowid",
              [&](sqlite3_stmt *s) {
                  file.layers << QStringLiteral("%1 (%2)").arg(columnText(s, 0), columnText(s, 1));
              }) &&
        query("select name, value from image_attributes where name in ('imageSize', 'composite')",
              [&](sqlite3_stmt *s) {
                  const QString name = columnText(s, 0);
                  if (name == QLatin1String("imageSize")) {
                      // The size is stored as text: "{1600, 1199.6}" gives 1600 and 1199.6,
                      // rounded to 1600 × 1200. Text of another form leaves imageSize as it was.
                      const QRegularExpressionMatch match =
                          QRegularExpression(QStringLiteral("\\{\\s*([0-9.]+)\\s*,\\s*([0-9.]+)\\s*\\}"))
                              .match(columnText(s, 1));
                      if (match.hasMatch())
                          file.imageSize = QSize(qRound(match.captured(1).toDouble()),
                                                 qRound(match.captured(2).toDouble()));
                  } else {
                      // The query lets only two names through, so this row is the composite, an
                      // encoded image; bytes Qt cannot decode give a null QImage.
                      const auto *blob = static_cast<const uchar *>(sqlite3_column_blob(s, 1));
                      file.composite = QImage::fromData(blob, sqlite3_column_bytes(s, 1));
                  }
              });
    sqlite3_close(db);
    file.isValid = ok;
    return file;
}

namespace {

// Runs one statement with text and blob bindings in order; answers the error, empty on success.
QString execute(sqlite3 *db, const char *sql, const QList<QVariant> &bindings) {
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK)
        return QString::fromUtf8(sqlite3_errmsg(db));
    // SQLite counts parameters from 1, the list from 0. Only a QByteArray is bound as a blob and
    // only a qint64 as an integer; other types, a plain int included, are bound as text.
    for (int i = 0; i < bindings.size(); ++i) {
        const QVariant &value = bindings[i];
        if (value.typeId() == QMetaType::QByteArray) {
            const QByteArray bytes = value.toByteArray();
            sqlite3_bind_blob(statement, i + 1, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
        } else if (value.typeId() == QMetaType::LongLong) {
            sqlite3_bind_int64(statement, i + 1, value.toLongLong());
        } else {
            // The UTF-8 bytes are a temporary that is gone after this line, so SQLITE_TRANSIENT
            // makes SQLite take its own copy.
            sqlite3_bind_text(statement, i + 1, value.toString().toUtf8().constData(), -1, SQLITE_TRANSIENT);
        }
    }
    const int result = sqlite3_step(statement);
    sqlite3_finalize(statement);
    return result == SQLITE_DONE || result == SQLITE_ROW ? QString() : QString::fromUtf8(sqlite3_errmsg(db));
}

} // namespace

QString OrviaFile::addShapeLayer(const QString &path, const QString &name, const QByteArray &data) {
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        const QString error = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_close(db);
        return error;
    }
    QString top;
    qint64 sequence = 0;
    sqlite3_stmt *statement = nullptr;
    // Only the first row is read, the root layer with the highest sequence. If that is 4, the new
    // layer gets 5; with no root layer it gets 0 and top stays empty.
    if (sqlite3_prepare_v2(db,
                           "select id, sequence from layers where parent_id is null order by sequence desc",
                           -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW) {
        top = columnText(statement, 0);
        sequence = sqlite3_column_int64(statement, 1) + 1;
    }
    // Ends the read before the insert below; finalizing a null statement, left by a failed
    // prepare, does nothing.
    sqlite3_finalize(statement);
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    QString error = execute(
        db, "insert into layers (id, parent_id, sequence, uti, name, data) values (?, null, ?, ?, ?, ?)",
        {id, sequence, QStringLiteral("com.kestrelloom.orvia.shapelayer"), name, data});
    // The new layer takes its visibility, opacity and blending from the layer that was on top;
    // without one there is nothing to copy.
    if (error.isEmpty() && !top.isEmpty())
        error = execute(
            db,
            "insert into layer_attributes (id, name, value) select ?, name, value from layer_attributes "
            "where id = ? and name in ('visible', 'opacity', 'blendMode', 'compositingMode')",
            {id, top});
    sqlite3_close(db);
    return error;
}

// Empty bytes can mean an unreadable file, no layer of that name or a layer without data; the
// caller cannot tell which.
QByteArray OrviaFile::layerData(const QString &path, const QString &name) {
    sqlite3 *db = nullptr;
    QByteArray data;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt *statement = nullptr;
        if (sqlite3_prepare_v2(db, "select data from layers where name = ?", -1, &statement, nullptr) ==
            SQLITE_OK) {
            sqlite3_bind_text(statement, 1, name.toUtf8().constData(), -1, SQLITE_TRANSIENT);
            // The blob belongs to the statement, so its bytes are copied before the finalize.
            if (sqlite3_step(statement) == SQLITE_ROW)
                data = QByteArray(static_cast<const char *>(sqlite3_column_blob(statement, 0)),
                                  sqlite3_column_bytes(statement, 0));
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return data;
}

QByteArray OrviaFile::layerAttribute(const QString &path, const QString &layerName,
                                     const QString &attribute) {
    sqlite3 *db = nullptr;
    QByteArray value;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt *statement = nullptr;
        // Without a layer of that name the inner select yields NULL, which equals no id, so no row
        // comes back and the value stays empty. The attribute is bound first, then the layer.
        if (sqlite3_prepare_v2(db,
                               "select value from layer_attributes where name = ? and id = "
                               "(select id from layers where name = ? limit 1)",
                               -1, &statement, nullptr) == SQLITE_OK) {
            sqlite3_bind_text(statement, 1, attribute.toUtf8().constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(statement, 2, layerName.toUtf8().constData(), -1, SQLITE_TRANSIENT);
            if (sqlite3_step(statement) == SQLITE_ROW)
                value = QByteArray(static_cast<const char *>(sqlite3_column_blob(statement, 0)),
                                   sqlite3_column_bytes(statement, 0));
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return value;
}
