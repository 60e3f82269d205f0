// The preprocessor of the older script dialect. Four passes run in order over the text: imports,
// triple-quoted strings, at-sign strings, bracket messages. Each pass is textual and keeps every
// character it does not rewrite, so line structure survives except where a multi-line string is
// folded into one line.

#include "script/KJSSkriventPreprocessor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// A nested group is rendered here by its own description(), so rendering an outer group
// recursively rewrites the message sends inside it. A null group pointer yields an empty text.
QString textOf(const KJSTPSymbolGroup::Element &element) {
    if (const auto *token = std::get_if<KJSTextToken>(&element)) return token->text;
    const auto &group = std::get<std::shared_ptr<KJSTPSymbolGroup>>(element);
    return group ? group->description() : QString();
}

// A text inside single quotes of a script: backslashes and single quotes escaped.
QString singleQuoted(const QString &text) {
    QString escaped = text;
    // Backslashes must go first: done second, this step would also double the backslash that the
    // next line puts before each quote.
    escaped.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    escaped.replace(QLatin1Char('\''), QLatin1String("\\'"));
    return escaped;
}

// A null string signals that the file could not be opened, and only then is *reason set;
// processImports tests isNull() for this.
QString readUTF8(const QUrl &url, QString *reason) {
    QFile file(url.toLocalFile());
    if (!file.open(QIODevice::ReadOnly)) {
        *reason = file.errorString();
        return QString();
    }
    return QString::fromUtf8(file.readAll());
}

} // namespace

qsizetype KJSTPSymbolGroup::nonWhitespaceCountInArray(const QStringList &texts) {
    qsizetype count = 0;
    for (const QString &text : texts)
        if (!text.trimmed().isEmpty()) ++count;
    return count;
}

// Renders a closed group as script text. A round group keeps its brackets; a square group becomes
// a method call if it reads as a message, otherwise it stays a bracket expression. For [a foo:1
// bar:2] the loop collects the selector "foo:bar:" and the arguments " ", "1  " and "2", giving
// a.foo_bar_( 1  ,2).
QString KJSTPSymbolGroup::description() const {
    QString joined;
    for (const Element &element : args)
        joined += textOf(element);
    if (openSymbol == u'(') return u'(' + joined + u')';

    // A message needs a word or a nested group as its receiver. Anything else in front, or nothing
    // at all as in [], leaves the brackets as they were.
    const bool receiverIsWordOrGroup =
        !args.empty() && (std::holds_alternative<std::shared_ptr<KJSTPSymbolGroup>>(args.front()) ||
                          std::get<KJSTextToken>(args.front()).isWord());
    if (!receiverIsWordOrGroup) return u'[' + joined + u']';

    const QString receiver = textOf(args.front());
    QString selector;
    QStringList part;
    QStringList arguments;
    QString last;
    // Tells [a foo], a message without arguments, from [a, b] or [i + 1], where a symbol token
    // shows an ordinary bracket expression.
    bool sawSymbol = false;
    for (size_t i = 1; i < args.size(); ++i) {
        const Element &element = args[i];
        const QString text = textOf(element);
        const auto *token = std::get_if<KJSTextToken>(&element);
        if (token && token->kind == KJSToken::Whitespace) {
            part.append(text);
            continue;
        }
        if (token && token->kind == KJSToken::Symbol) sawSymbol = true;
        if (text == u":") {
            // The piece just before a colon is a selector word, not part of the preceding
            // argument, so it is taken off again. What remains is that argument, or only the blank
            // after the receiver when this is the first colon.
            if (!part.isEmpty()) part.removeLast();
            if (!part.isEmpty()) arguments.append(part.join(u' '));
            part.clear();
            selector += last + u':';
        } else {
            part.append(text.trimmed());
        }
        last = text;
    }
    // No colon follows the last argument, so it is added here. Without any colon this is
    // everything after the receiver.
    if (!part.isEmpty()) arguments.append(part.join(QString()));

    // [a foo] arrives with the single piece " foo", which moves over to the selector and gives a.
    // foo(); the blank after the dot is harmless in a script.
    if (!sawSymbol && selector.isEmpty() && arguments.size() == 1) selector = arguments.takeFirst();
    // With no selector by now, the group was no message: [a, b] has the single piece ", b" and is
    // put back together unchanged.
    if (selector.isEmpty() && arguments.size() == 1) return u'[' + receiver + arguments.first() + u']';
    if (selector.isEmpty() && arguments.isEmpty()) return u'[' + receiver + u']';
    if (selector.isEmpty()) {
        selector = last;
        arguments.removeLast();
    }
    // Colons cannot stand in a script's method name, so "foo:bar:" is called as foo_bar_.
    selector.replace(u':', u'_');
    QString call = receiver + u'.' + selector + u'(';
    if (nonWhitespaceCountInArray(arguments) != 0) {
        for (qsizetype i = 0; i < arguments.size(); ++i) {
            call += arguments[i];
            // The blank piece collected before the first selector word is kept but gets no comma,
            // as a comma there would leave an empty first argument.
            if (!arguments[i].trimmed().isEmpty() && i != arguments.size() - 1) call += u',';
        }
    }
    return call + u')';
}

// Compares the whole token, case-sensitively, so a longer name such as "interval" is untouched.
QString KJSSkriventPreprocessor::fixTypeToVar(const QString &text) {
    static const QStringList types = {"double",     "float", "CGFloat", "long", "NSInteger",
                                      "NSUInteger", "id",    "bool",    "BOOL", "int"};
    return types.contains(text) ? QStringLiteral("var") : text;
}

// The order matters. Imported text must be in place before the other passes run over it, and the
// at-sign pass writes [NSString stringWithString:"x"], which the bracket pass then turns into
// NSString.stringWithString_( "x").
QString KJSSkriventPreprocessor::preprocessCode(const QString &code, const QUrl &baseURL) {
    QList<QUrl> imported;
    // Counting the top-level script as already imported keeps an imported file from pulling it in
    // again.
    if (baseURL.isValid() && !baseURL.isEmpty()) imported.append(baseURL);
    QString text = processImports(code, baseURL, imported);
    text = processMultilineStrings(text);
    text = preprocessForObjCStrings(text);
    return preprocessForObjCMessagesToJS(text);
}

// Calls itself for each imported file. importedURLs is shared by all levels, so a file that was
// read successfully is inserted once per run, wherever it is imported again.
QString KJSSkriventPreprocessor::processImports(const QString &code, const QUrl &baseURL,
                                                QList<QUrl> &importedURLs) {
    const auto tokens = KJSTokenizeText(code, {.reportWhitespace = true, .reportComments = true});
    const bool hasBase = baseURL.isValid() && baseURL.isLocalFile();
    QString out;
    size_t i = 0;
    while (i < tokens.size()) {
        const KJSTextToken &token = tokens[i];
        const bool importFollows = token.isSymbol(u'@') && i + 1 < tokens.size() && tokens[i + 1].isWord() &&
                                   tokens[i + 1].text == u"import";
        if (!importFollows) {
            // An "@" that begins no import is kept, also the last token and the first of two.
            out += token.text;
            ++i;
            continue;
        }
        // "@", "import", the blank, then the path token.
        const size_t pathIndex = i + 3;
        if (pathIndex >= tokens.size()) {
            i = tokens.size();
            break;
        }
        QString path = tokens[pathIndex].text;
        // Cuts off the quote marks around the path: 'lib.js' becomes lib.js.
        path = path.size() >= 2 ? path.mid(1, path.size() - 2) : QString();
        if (path.startsWith(u'~')) path = QDir::homePath() + path.mid(1);
        i = pathIndex + 1;

        if (!hasBase) {
            // Failures are written into the resulting script instead of being returned, so this
            // one surfaces when the script runs.
            out += QStringLiteral("throw new Error('Unable to import %1 because there is no base URL')")
                       .arg(singleQuoted(path));
            continue;
        }
        // A relative path is taken from the base script's folder: with /scripts/main.js, lib/a.js
        // becomes /scripts/lib/a.js.
        const QUrl url = path.isEmpty() || path.startsWith(u'/')
                             ? QUrl::fromLocalFile(path)
                             : QUrl::fromLocalFile(QFileInfo(baseURL.toLocalFile()).dir().filePath(path));
        if (importedURLs.contains(url)) {
            out += QStringLiteral("// skipping already imported file from %1\n").arg(path);
            continue;
        }
        QString reason;
        const QString contents = readUTF8(url, &reason);
        if (contents.isNull()) {
            // Both texts go into one arg() call, so a "%2" within the path is not mistaken for the
            // placeholder of the reason.
            out += QStringLiteral("'Unable to import %1 because %2'")
                       .arg(singleQuoted(path), singleQuoted(reason));
            continue;
        }
        // Recorded before the recursive call, so that two files importing each other end at the
        // skip above instead of recursing without end.
        importedURLs.append(url);
        // Nested imports resolve against the top-level script's folder.
        out += QStringLiteral("// imported from %1\n").arg(path) +
               processImports(contents, baseURL, importedURLs);
    }
    return out;
}

QString KJSSkriventPreprocessor::processMultilineStrings(const QString &code) {
    static const QString triple = QStringLiteral("\"\"\"");
    QString out;
    qsizetype position = 0;
    while (true) {
        const qsizetype open = code.indexOf(triple, position);
        if (open < 0) {
            out += code.mid(position);
            break;
        }
        out += code.mid(position, open - position);
        position = open + 3;
        if (code.mid(position, 3) == triple) {
            position += 3;
            continue;
        }
        const qsizetype close = code.indexOf(triple, position);
        if (close < 0) {
            out += QStringLiteral("throw new SyntaxError('Unclosed triple-quoted string')");
            break;
        }
        QString content = code.mid(position, close - position);
        // Must precede the replacement of single carriage returns, otherwise each Windows line end
        // would count as two line breaks.
        content.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        content.replace(u'\r', u'\n');
        // Backslashes are escaped before quotes and line breaks, whose replacements add
        // backslashes of their own. A backslash typed in a triple-quoted string thus stays a
        // literal one.
        content.replace(QLatin1String("\\"), QLatin1String("\\\\"));
        content.replace(QLatin1String("\""), QLatin1String("\\\""));
        content.replace(QLatin1String("\n"), QLatin1String("\\n"));
        out += u'"' + content + u'"';
        position = close + 3;
    }
    return out;
}

QString KJSSkriventPreprocessor::preprocessForObjCStrings(const QString &code) {
    const auto tokens = KJSTokenizeText(code, {.reportWhitespace = true, .reportComments = false});
    QString out;
    for (size_t i = 0; i < tokens.size(); ++i) {
        const KJSTextToken &token = tokens[i];
        if (token.isSymbol(u'@') && i + 1 < tokens.size()) {
            // Takes the following token together with the "@". Unless it is a quoted string, both
            // are written back as they were.
            const KJSTextToken &next = tokens[++i];
            if (next.kind == KJSToken::Quoted)
                out += QStringLiteral("[NSString stringWithString:%1]").arg(next.text);
            else
                out += u'@' + next.text;
            continue;
        }
        out += token.text;
    }
    return out;
}

// Keeps a stack of open groups. Tokens collect in the innermost one, a closed group becomes an
// element of the one around it, and text is produced only when the outermost group closes.
QString KJSSkriventPreprocessor::preprocessForObjCMessagesToJS(const QString &code) {
    const auto tokens = KJSTokenizeText(code, {.reportWhitespace = true, .reportComments = true});
    QString out;
    // The open groups, innermost last (the groups' parent links are weak).
    std::vector<std::shared_ptr<KJSTPSymbolGroup>> open;
    for (const KJSTextToken &token : tokens) {
        if (token.kind == KJSToken::Symbol && isOpenSymbol(token.text)) {
            auto group = std::make_shared<KJSTPSymbolGroup>();
            group->openSymbol = token.text[0];
            if (!open.empty()) group->parent = open.back();
            open.push_back(group);
        } else if (token.kind == KJSToken::Symbol && isCloseSymbol(token.text)) {
            if (open.empty()) continue;
            // This copy keeps the group alive once it is popped from the stack.
            auto closed = open.back();
            open.pop_back();
            if (!open.empty())
                open.back()->addSymbol(closed);
            else
                out += closed->description();
        } else if (!open.empty()) {
            open.back()->addSymbol(token);
        } else {
            // Only tokens outside all groups get here: int i becomes var i at the top level, while
            // a type name inside brackets, such as in (int i), is kept.
            out += fixTypeToVar(token.text);
        }
    }
    return out;
}
