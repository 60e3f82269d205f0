#include "OrviaFile.h"

#include <QRegularExpression>
#include <sqlite3.h>

namespace {

QString columnText(sqlite3_stmt *statement, int column) {
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, column));
    return text ? QString::fromUtf8(text) : QString();
}

} // namespace

OrviaFile OrviaFile::read(const QString &path) {
    OrviaFile file;
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        file.error = QStringLiteral("cannot open: %1").arg(QString::fromUtf8(sqlite3_errmsg(db)));
        sqlite3_close(db);
        return file;
    }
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
    const bool ok =
        query("select name, uti from layers order by sequence, rowid",
              [&](sqlite3_stmt *s) {
                  file.layers << QStringLiteral("%1 (%2)").arg(columnText(s, 0), columnText(s, 1));
              }) &&
        query("select name, value from image_attributes where name in ('imageSize', 'composite')",
              [&](sqlite3_stmt *s) {
                  const QString name = columnText(s, 0);
                  if (name == QLatin1String("imageSize")) {
                      const QRegularExpressionMatch match =
                          QRegularExpression(QStringLiteral("\\{\\s*([0-9.]+)\\s*,\\s*([0-9.]+)\\s*\\}"))
                              .match(columnText(s, 1));
                      if (match.hasMatch())
                          file.imageSize = QSize(qRound(match.captured(1).toDouble()),
                                                 qRound(match.captured(2).toDouble()));
                  } else {
                      const auto *blob = static_cast<const uchar *>(sqlite3_column_blob(s, 1));
                      file.composite = QImage::fromData(blob, sqlite3_column_bytes(s, 1));
                  }
              });
    sqlite3_close(db);
    file.isValid = ok;
    return file;
}
