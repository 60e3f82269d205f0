// Builds the help index: one full-text row per help page (its title, its file name, its text) and one
// per section heading with an id (the heading, "page.html#id", the page's text).
// Usage: orvia_help_indexer <output.db> <page.html>...
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QTextDocument>
#include <cstdio>
#include <sqlite3.h>

namespace {

// Lets the HTML reader drop the tags and decode the entities, then folds runs of white space:
// "<b>Zoom</b> &amp;\n pan" becomes "Zoom & pan". Titles, headings and page texts all pass through
// here.
QString plainText(const QString &html) {
    QTextDocument document;
    document.setHtml(html);
    return document.toPlainText().simplified();
}

// Prints the error and returns false on failure. SQLite allocates the message, so it must be
// released with its own function.
bool exec(sqlite3 *db, const char *sql) {
    char *message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) == SQLITE_OK) return true;
    std::fprintf(stderr, "help index: %s\n", message ? message : "error");
    sqlite3_free(message);
    return false;
}

} // namespace

int main(int argc, char **argv) {
    // Must be set before the application object is built, which is when the platform plugin is
    // chosen; this one needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: orvia_help_indexer <output.db> <page.html>...\n");
        return 2;
    }
    const QString output = QString::fromLocal8Bit(argv[1]);
    // A table left from an earlier run would make the create statement fail.
    QFile::remove(output);
    sqlite3 *db = nullptr;
    if (sqlite3_open(QFile::encodeName(output).constData(), &db) != SQLITE_OK) return 1;
    if (!exec(db, "create virtual table data using fts5(subject, url, body)")) return 1;
    sqlite3_stmt *insert = nullptr;
    sqlite3_prepare_v2(db, "insert into data(subject, url, body) values (?, ?, ?)", -1, &insert, nullptr);
    // Reuses one prepared statement for all rows. The byte arrays end with the call, so SQLite is
    // told to copy them, and the reset makes the statement ready for the next row.
    auto add = [&](const QString &subject, const QString &url, const QString &body) {
        const QByteArray s = subject.toUtf8(), u = url.toUtf8(), b = body.toUtf8();
        sqlite3_bind_text(insert, 1, s.constData(), int(s.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 2, u.constData(), int(u.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 3, b.constData(), int(b.size()), SQLITE_TRANSIENT);
        const bool ok = sqlite3_step(insert) == SQLITE_DONE;
        sqlite3_reset(insert);
        return ok;
    };
    // One transaction for all rows spares a disk commit per insert; an early return leaves them
    // uncommitted.
    exec(db, "begin");
    for (int i = 2; i < argc; ++i) {
        QFile file(QString::fromLocal8Bit(argv[i]));
        if (!file.open(QIODevice::ReadOnly)) return 1;
        const QString html = QString::fromUtf8(file.readAll());
        const QString page = QFileInfo(file).fileName();
        const QString body = plainText(html);
        // The title may run over several lines, and the lazy match stops at the first closing tag.
        // A page without one is listed under its file name.
        const auto title =
            QRegularExpression("<title>(.*?)</title>", QRegularExpression::DotMatchesEverythingOption)
                .match(html);
        if (!add(title.hasMatch() ? plainText(title.captured(1)) : page, page, body)) return 1;
        // Matches headings whose sole attribute is the id and which stand on one line. In
        // view.html, <h2 id="zoom">Zooming</h2> gives the row "Zooming", "view.html#zoom" and the
        // whole page's text.
        static const QRegularExpression heading("<h2 id=\"([^\"]+)\">(.*?)</h2>");
        for (auto it = heading.globalMatch(html); it.hasNext();) {
            const auto match = it.next();
            if (!add(plainText(match.captured(2)), page + "#" + match.captured(1), body)) return 1;
        }
    }
    exec(db, "commit");
    // The statement has to go first, since SQLite refuses to close a connection with open
    // statements.
    sqlite3_finalize(insert);
    sqlite3_close(db);
    return 0;
}
