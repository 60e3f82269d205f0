/*
 * Interprets a small part of the AppleScript language and sends its commands as Apple events.
 * tokenize cuts the source into tokens, Parser turns them into statements and named handlers, and
 * Runner walks those and sends one event per command. The command names and parameter labels come
 * from the scripting dictionary, so what parses depends on it. A script is compiled on first use
 * and the result is kept, while each execution gets a new Runner with its own variables. Errors
 * travel as a number and a message in a DKScriptError, whose pointer may be null.
 */
#include "DKAppleScript.h"

#include "ae/ApplicationFinder.h"
#include "ae/ScriptLiteral.h"
#include "ae/ScriptingDictionary.h"
#include "ns/Error.h"
#include "ns/Log.h"

#include <QHash>
#include <QSet>
#include <limits>
#include <optional>

// parseValue looks up the names a script uses for file types here and puts the type identifier in
// their place: JPEG 2000 in a script becomes the literal text "public.jpeg-2000". The order of the
// rows does not matter for that, since the longest matching name wins.
const QList<DKSaveType> &DKSaveTypes() {
    static const QList<DKSaveType> types = {
        {QStringLiteral("com.kestrelloom.orvia"), QStringLiteral("orvia"), QStringLiteral("ORVIA")},
        {QStringLiteral("com.microsoft.bmp"), QStringLiteral("bmp"), QStringLiteral("BMP")},
        {QStringLiteral("com.adobe.fxg"), QStringLiteral("fxg"), QStringLiteral("FXG")},
        {QStringLiteral("public.jpeg"), QStringLiteral("jpeg"), QStringLiteral("JPEG")},
        {QStringLiteral("public.jpeg-2000"), QStringLiteral("jp2"), QStringLiteral("JPEG 2000")},
        {QStringLiteral("com.microsoft.ico"), QStringLiteral("ico"), QStringLiteral("ICO")},
        {QStringLiteral("public.png"), QStringLiteral("png"), QStringLiteral("PNG")},
        {QStringLiteral("public.tiff"), QStringLiteral("tiff"), QStringLiteral("TIFF")},
        {QStringLiteral("com.compuserve.gif"), QStringLiteral("gif"), QStringLiteral("GIF")},
        {QStringLiteral("public.heic"), QStringLiteral("heic"), QStringLiteral("HEIC")},
        // The change-type menu offers TGA, which the editor writes: without its row every run with it
        // chosen failed.
        {QStringLiteral("com.truevision.tga-image"), QStringLiteral("tga"), QStringLiteral("TGA")},
    };
    return types;
}

namespace {

// These numbers go into DKScriptError. kNotUnderstood also serves as the fallback when a failed
// send brings no code of its own.
constexpr int kSyntaxError = -2741;
constexpr int kUndefinedVariable = -2753;
constexpr int kNoSuchObject = -1728;
constexpr int kNotUnderstood = -1708;
constexpr int kParameterCount = -1721;
constexpr int kApplicationNotRunning = -600;
// Thirty seconds, passed to the launch step in sendOverBus.
constexpr int kLaunchTimeoutMs = 30000;

const QString kApplicationName = QStringLiteral("Orvia");

// ---- Tokens ----

struct Token {
    // LineEnd is a token of its own because line breaks end statements in this language.
    enum Kind { Word, Text, Number, Open, Close, Comma, LineEnd, End };
    Kind kind = End;
    QString text;
    // For a text that runs over several lines, this is the line of its opening quote.
    int line = 1;
};

bool isWordStart(QChar c) {
    return c.isLetter() || c == u'_';
}
// Digits may continue a word but not start one: "x2" is one word, while "2x" becomes the number 2
// followed by the word x.
bool isWordPart(QChar c) {
    return c.isLetterOrNumber() || c == u'_';
}

// Appends to *tokens and stops at the first character it cannot place, so after a failure the list
// is incomplete and must not be parsed.
bool tokenize(const QString &source, QList<Token> *tokens, DKScriptError *error) {
    int line = 1;
    auto fail = [&](const QString &what) {
        if (error) *error = {kSyntaxError, QStringLiteral("Line %1: %2").arg(line).arg(what)};
        return false;
    };
    for (qsizetype i = 0; i < source.size();) {
        const QChar c = source.at(i);
        // Tested before the blank case, because a line break counts as a space too. CR followed by
        // LF is one break: i moves by 2 and line by 1.
        if (c == u'\n' || c == u'\r') {
            tokens->append({Token::LineEnd, {}, line});
            ++line;
            i += (c == u'\r' && i + 1 < source.size() && source.at(i + 1) == u'\n') ? 2 : 1;
        } else if (c.isSpace()) {
            ++i;
        } else if (c == u'-' && i + 1 < source.size() && source.at(i + 1) == u'-') {
            // Stops in front of the line break, so a statement with a comment behind it still gets
            // its LineEnd token.
            while (i < source.size() && source.at(i) != u'\n' && source.at(i) != u'\r')
                ++i;
        } else if (c == QChar(0x00AC)) {
            // A continuation mark joins the next line to this one.
            ++i;
            // The CR of a CR LF pair is skipped here as a space, which leaves the LF for the next
            // step.
            while (i < source.size() && source.at(i) != u'\n' && source.at(i).isSpace())
                ++i;
            // The line is counted, but no LineEnd is added, and so the parser sees one statement.
            if (i < source.size() && source.at(i) == u'\n') ++i, ++line;
        } else if (c == u'"') {
            // line goes on counting inside the text, so the start is kept for the token and for
            // the error about a missing quote.
            const int startLine = line;
            QString text;
            ++i;
            bool closed = false;
            while (i < source.size()) {
                const QChar d = source.at(i);
                if (d == u'"') {
                    closed = true;
                    ++i;
                    break;
                }
                if (d == u'\\') {
                    // A backslash as the last character leaves the text open, and the error below
                    // reports it.
                    if (i + 1 >= source.size()) break;
                    // The first two cases undo the escapes that stringLiteralBody adds. Other
                    // letters than n, r and t are refused rather than kept with their backslash.
                    const QChar e = source.at(i + 1);
                    if (e == u'"' || e == u'\\')
                        text += e;
                    else if (e == u'n')
                        text += u'\n';
                    else if (e == u'r')
                        text += u'\r';
                    else if (e == u't')
                        text += u'\t';
                    else
                        return fail(QStringLiteral("unknown escape \\%1 in a text").arg(e));
                    i += 2;
                    continue;
                }
                if (d == u'\n') ++line;
                text += d;
                ++i;
            }
            if (!closed) {
                line = startLine;
                return fail(QStringLiteral("a text is not closed"));
            }
            tokens->append({Token::Text, text, startLine});
        } else if (c.isDigit() || (c == u'-' && i + 1 < source.size() && source.at(i + 1).isDigit())) {
            // A minus belongs to the number only when a digit follows at once: "-5" is one token,
            // while "- 5" fails at the minus.
            qsizetype j = i + 1;
            while (j < source.size() && (source.at(j).isDigit() || source.at(j) == u'.'))
                ++j;
            tokens->append({Token::Number, source.mid(i, j - i), line});
            i = j;
        } else if (isWordStart(c)) {
            qsizetype j = i + 1;
            while (j < source.size() && isWordPart(source.at(j)))
                ++j;
            tokens->append({Token::Word, source.mid(i, j - i), line});
            i = j;
        } else if (c == u'(' || c == u')' || c == u',') {
            tokens->append({c == u'('   ? Token::Open
                            : c == u')' ? Token::Close
                                        : Token::Comma,
                            QString(c), line});
            ++i;
        } else {
            return fail(QStringLiteral("unexpected character \"%1\"").arg(c));
        }
    }
    // Parser::peek relies on this last token: a finished list has at least one entry, and reading
    // past the end finds End.
    tokens->append({Token::End, {}, line});
    return true;
}

// ---- The dictionary ----

// The editor's scripting dictionary, built into this program, and the standard commands it leaves to
// the platform.
const ae::ScriptingDictionary &dictionary() {
    // Loaded at the first call. A failed load is logged and does not stop the program; scripts are
    // then parsed with whatever commands the object holds.
    static const ae::ScriptingDictionary loaded = [] {
        ae::ScriptingDictionary d;
        ns::Error error;
        if (!d.loadFile(QStringLiteral(":/actions/Orvia.sdef"), &error))
            ns::log(QStringLiteral("The scripting dictionary was not loaded: %1")
                        .arg(error.localizedDescription()));
        return d;
    }();
    return loaded;
}

// A standard command of the platform's, on a file.
ae::CommandDescription standardCommand(const QString &name, const QString &eventClass,
                                       const QString &eventID) {
    // There are no labelled parameters here, so parseCommand takes a single value for such a
    // command.
    ae::CommandDescription command;
    command.name = name;
    command.eventClass = eventClass;
    command.eventID = eventID;
    command.hasDirectParameter = true;
    command.directParameterType = QStringLiteral("file");
    return command;
}

QList<ae::CommandDescription> knownCommands() {
    QList<ae::CommandDescription> commands{
        standardCommand(QStringLiteral("open"), QStringLiteral("aevt"), QStringLiteral("odoc")),
        standardCommand(QStringLiteral("close"), QStringLiteral("core"), QStringLiteral("clos"))};
    commands += dictionary().commands();
    return commands;
}

const QList<ae::CommandDescription> &commands() {
    static const QList<ae::CommandDescription> all = knownCommands();
    return all;
}

// ---- Statements ----

struct Value {
    // Says when the value is settled: a Literal is used as it stands, a File holds a local path
    // that Runner::evaluate turns into a file descriptor, and a Variable is looked up by name
    // during the run.
    enum Kind { Variable, Literal, File };
    Kind kind = Literal;
    QString name; // Variable: lower-case name
    QVariant value;
};

struct Argument {
    ae::ParameterDescription parameter; // empty code: the direct parameter
    Value value;
};

struct Command {
    ae::CommandDescription description;
    QList<Argument> arguments;
    int line = 0;
};

// One struct serves all kinds, and kind tells which fields are filled. TellApplication uses
// application and body, TellObject uses target and body, Set uses variable and command, Perform
// uses command, and Evaluate uses variable and value.
struct Statement {
    enum Kind { TellApplication, TellObject, Set, Perform, Evaluate };
    Kind kind = Perform;
    QString application;
    Value target;
    QList<Statement> body;
    QString variable;
    Command command;
    Value value;
    int line = 0;
};

struct Handler {
    QString name;
    QStringList parameters; // lower case
    QList<Statement> body;
};

} // namespace

struct DKAppleScript::Compiled {
    QHash<QString, Handler> handlers; // by lower-case name
    // The statements outside handlers. executeAndReturnError runs these, while a handler runs
    // through executeHandler alone.
    QList<Statement> statements;
};

namespace {

// Recursive descent without stepping back. Each parse method starts at the current token, consumes
// what belongs to it and returns false once an error is stored; the caller must then stop too.
// Names are settled here and not during the run: a word is taken as a command, label, variable or
// file type by what is known at that point.
class Parser {
public:
    Parser(const QList<Token> &tokens, DKScriptError *error) : tokens_(tokens), error_(error) {}

    bool parseScript(DKAppleScript::Compiled &script) {
        while (true) {
            skipLineEnds();
            if (peek().kind == Token::End) return true;
            // "on" is looked for at the top level alone, so handlers cannot be nested.
            if (isWord(peek(), "on")) {
                Handler handler;
                if (!parseHandler(&handler)) return false;
                // executeHandler searches in lower case, so two handlers whose names differ only
                // in case collide here.
                const QString key = handler.name.toLower();
                if (script.handlers.contains(key))
                    return fail(QStringLiteral("the handler %1 is defined twice").arg(handler.name));
                script.handlers.insert(key, handler);
                continue;
            }
            Statement statement;
            if (!parseStatement(&statement)) return false;
            script.statements.append(statement);
            if (!endOfStatement()) return false;
        }
    }

private:
    const Token &peek(int ahead = 0) const {
        // Clamped to the End token: with 5 tokens and position 3, peek(3) would be index 6 and
        // reads index 4.
        const int index = std::min<int>(position_ + ahead, int(tokens_.size()) - 1);
        return tokens_.at(index);
    }
    const Token &next() {
        const Token &token = peek();
        // The position stays on the End token, so loops that call next cannot run off the list.
        if (position_ < tokens_.size() - 1) ++position_;
        return token;
    }
    static bool isWord(const Token &token, const char *word) {
        return token.kind == Token::Word && token.text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
    }
    void skipLineEnds() {
        while (peek().kind == Token::LineEnd)
            next();
    }
    // Takes the line from the current token, so call it before consuming the token that is wrong.
    bool fail(const QString &what) {
        if (error_) *error_ = {kSyntaxError, QStringLiteral("Line %1: %2").arg(peek().line).arg(what)};
        return false;
    }
    static QString describe(const Token &token) {
        switch (token.kind) {
        case Token::LineEnd:
            return QStringLiteral("the end of the line");
        case Token::End:
            return QStringLiteral("the end of the script");
        case Token::Text:
            return QStringLiteral("a text");
        default:
            return QStringLiteral("\"%1\"").arg(token.text);
        }
    }
    bool expectWord(const char *word) {
        if (isWord(peek(), word)) {
            next();
            return true;
        }
        return fail(
            QStringLiteral("expected \"%1\" but found %2").arg(QLatin1String(word), describe(peek())));
    }
    // Looks without consuming; the line break is left to skipLineEnds at the start of the next
    // round.
    bool endOfStatement() {
        const Token::Kind kind = peek().kind;
        if (kind == Token::LineEnd || kind == Token::End) return true;
        return fail(QStringLiteral("expected the end of the line but found %1").arg(describe(peek())));
    }

    // Reads "on name(a, b)", the body and "end name". The closing line has to repeat the handler's
    // name, in any case of letters.
    bool parseHandler(Handler *handler) {
        next(); // on
        if (peek().kind != Token::Word) return fail(QStringLiteral("expected the handler's name"));
        handler->name = next().text;
        if (peek().kind != Token::Open)
            return fail(QStringLiteral("expected \"(\" after the handler's name"));
        next();
        // "()" gives no parameters. Line breaks are not skipped here, so the list has to stay on
        // one line unless a continuation mark joins the next.
        while (peek().kind != Token::Close) {
            if (peek().kind != Token::Word) return fail(QStringLiteral("expected a parameter name"));
            handler->parameters.append(next().text.toLower());
            if (peek().kind == Token::Comma) {
                next();
            } else if (peek().kind != Token::Close) {
                return fail(QStringLiteral("expected \",\" or \")\" but found %1").arg(describe(peek())));
            }
        }
        next();
        if (!endOfStatement()) return false;
        // A handler starts out knowing its parameters and nothing set outside it. That matches
        // executeHandler, which gives a new Runner the arguments alone.
        variables_ = QSet<QString>(handler->parameters.begin(), handler->parameters.end());
        if (!parseBody(&handler->body)) return false;
        if (!expectWord("end")) return false;
        if (peek().kind == Token::Word && peek().text.compare(handler->name, Qt::CaseInsensitive) == 0) {
            next();
        } else {
            return fail(QStringLiteral("expected \"end %1\"").arg(handler->name));
        }
        variables_.clear();
        return endOfStatement();
    }

    // Statements up to the "end" of the block (not consumed).
    bool parseBody(QList<Statement> *body) {
        while (true) {
            skipLineEnds();
            if (peek().kind == Token::End) return fail(QStringLiteral("a block has no \"end\""));
            // Left to the caller because the word after it differs: a handler expects its own
            // name, a tell block the word "tell".
            if (isWord(peek(), "end")) return true;
            Statement statement;
            if (!parseStatement(&statement)) return false;
            body->append(statement);
            if (!endOfStatement()) return false;
        }
    }

    bool parseStatement(Statement *statement) {
        statement->line = peek().line;
        if (isWord(peek(), "tell")) {
            next();
            if (isWord(peek(), "application") || isWord(peek(), "app")) {
                next();
                if (peek().kind != Token::Text)
                    return fail(QStringLiteral("expected the application's name"));
                statement->kind = Statement::TellApplication;
                statement->application = next().text;
            } else {
                statement->kind = Statement::TellObject;
                if (!parseValue(&statement->target)) return false;
            }
            // "tell x to y" has no "end": the one statement after "to" becomes the body. It may be
            // another tell, so the form can be chained on one line.
            if (isWord(peek(), "to")) {
                next();
                Statement inner;
                if (!parseStatement(&inner)) return false;
                statement->body.append(inner);
                return true;
            }
            if (!endOfStatement()) return false;
            if (!parseBody(&statement->body)) return false;
            next(); // end
            return expectWord("tell");
        }
        if (isWord(peek(), "set")) {
            next();
            if (peek().kind != Token::Word)
                return fail(QStringLiteral("expected a variable name after \"set\""));
            statement->variable = next().text.toLower();
            if (!expectWord("to")) return false;
            // The command test comes first, so a word that starts a command is read as that
            // command even when a variable has the same name.
            if (startsCommand()) {
                statement->kind = Statement::Set;
                if (!parseCommand(&statement->command)) return false;
            } else {
                statement->kind = Statement::Evaluate;
                if (!parseValue(&statement->value)) return false;
            }
            // Added after the right side was parsed: "set x to x" is an error unless x was defined
            // before.
            variables_.insert(statement->variable);
            return true;
        }
        statement->kind = Statement::Perform;
        return parseCommand(&statement->command);
    }

    // How many words from here spell one of the phrases (case-insensitive); the longest match.
    int matchWords(const QStringList &phrases, QString *matched = nullptr) const {
        // A phrase replaces the best one only if it has more words, and among equals the first
        // stays. For the tokens JPEG and 2000, "JPEG" sets best to 1 and "JPEG 2000" raises it to
        // 2.
        int best = 0;
        for (const QString &phrase : phrases) {
            const QStringList words = phrase.split(u' ', Qt::SkipEmptyParts);
            if (words.isEmpty() || words.size() <= best) continue;
            bool all = true;
            for (int k = 0; k < words.size() && all; ++k) {
                const Token &token = peek(k);
                // Numbers are allowed because the 2000 of "JPEG 2000" arrives as a Number token. A
                // LineEnd fits no phrase word, so a phrase cannot reach into the next line.
                all = (token.kind == Token::Word || token.kind == Token::Number) &&
                      token.text.compare(words[k], Qt::CaseInsensitive) == 0;
            }
            if (all) {
                best = int(words.size());
                if (matched) *matched = phrase;
            }
        }
        return best;
    }

    static QStringList commandTerms() {
        QStringList terms;
        for (const ae::CommandDescription &command : commands())
            terms << command.name;
        return terms;
    }

    bool startsCommand() const { return matchWords(commandTerms()) > 0; }

    // Reads the command's name and then its arguments in a loop. Each round takes a "with" or
    // "without" flag, a labelled value, or the one value that may stand without a label.
    bool parseCommand(Command *command) {
        command->line = peek().line;
        QString term;
        const int words = matchWords(commandTerms(), &term);
        if (words == 0) {
            if (peek().kind == Token::Word && !variables_.contains(peek().text.toLower()))
                return fail(QStringLiteral("\"%1\" is no command of the application").arg(peek().text));
            return fail(QStringLiteral("expected a command but found %1").arg(describe(peek())));
        }
        position_ += words;
        // The loop has no break, so of several commands with the same name the last one counts.
        // The dictionary's commands follow the standard ones in the list, and an "open" of its own
        // would replace the standard "open".
        for (const ae::CommandDescription &description : commands())
            if (description.name == term) command->description = description;
        // Refers to the copy just stored in *command, so the labels and both lambdas below depend
        // on the loop above having run.
        const ae::CommandDescription &description = command->description;
        QStringList labels;
        for (const ae::ParameterDescription &parameter : description.parameters)
            labels << parameter.name;
        auto parameterNamed = [&](const QString &name) {
            for (const ae::ParameterDescription &parameter : description.parameters)
                if (parameter.name == name) return parameter;
            return ae::ParameterDescription{};
        };
        auto given = [&](const QString &code) {
            for (const Argument &argument : command->arguments)
                if (argument.parameter.code == code) return true;
            return false;
        };
        bool directGiven = false;
        while (true) {
            const Token::Kind kind = peek().kind;
            // A closing bracket ends the command here without being consumed, and endOfStatement
            // then reports it.
            if (kind == Token::LineEnd || kind == Token::End || kind == Token::Close) return true;
            if (isWord(peek(), "with") || isWord(peek(), "without")) {
                const bool on = isWord(next(), "with");
                QString label;
                const int labelWords = matchWords(labels, &label);
                if (labelWords == 0) {
                    // A flag the dictionary does not know is read and dropped: the editor reads only
                    // the parameters it declares.
                    if (peek().kind != Token::Word)
                        return fail(QStringLiteral("expected a label after \"with\""));
                    next();
                    continue;
                }
                position_ += labelWords;
                // "with label" gives true, "without label" gives false, and "with label 5" gives
                // 5, because a value after the label replaces the true.
                Argument argument{parameterNamed(label), {Value::Literal, {}, on}};
                if (on && startsValue()) {
                    if (!parseValue(&argument.value)) return false;
                }
                command->arguments.append(argument);
                continue;
            }
            QString label;
            const int labelWords = matchWords(labels, &label);
            // A variable hides a label that begins with the same word, so a handler's parameter
            // can be passed as a value even if the command has a label of that name.
            if (labelWords > 0 && !variables_.contains(peek().text.toLower())) {
                position_ += labelWords;
                Argument argument{parameterNamed(label), {}};
                if (!parseValue(&argument.value)) return false;
                command->arguments.append(argument);
                continue;
            }
            // One unlabelled value is the limit; a second one mostly means a misspelt label, and
            // the message asks for a label.
            if (directGiven)
                return fail(
                    QStringLiteral("expected a parameter's label but found %1").arg(describe(peek())));
            directGiven = true;
            Argument argument;
            if (!description.hasDirectParameter) {
                // The workflow commands' names end in the word of their one parameter ("autom export
                // options", "call filter preset with name"): the value after the name is that
                // parameter.
                if (description.parameters.isEmpty() || given(description.parameters.first().code))
                    return fail(QStringLiteral("the command \"%1\" takes no direct parameter").arg(term));
                // Since the argument carries this parameter's code, perform sends it under that
                // code and not as the direct object.
                argument.parameter = description.parameters.first();
            }
            if (!parseValue(&argument.value)) return false;
            command->arguments.append(argument);
        }
    }

    bool startsValue() const {
        const Token &token = peek();
        if (token.kind == Token::Text || token.kind == Token::Number || token.kind == Token::Open)
            return true;
        if (token.kind != Token::Word) return false;
        // This lets "with a without b" set two flags; otherwise "without" would be read as the
        // value of a.
        if (isWord(token, "with") || isWord(token, "without")) return false;
        return true;
    }

    bool parseValue(Value *value) {
        const Token &token = peek();
        switch (token.kind) {
        // Brackets may be nested, but they hold a value and not a command.
        case Token::Open: {
            next();
            if (!parseValue(value)) return false;
            if (peek().kind != Token::Close)
                return fail(QStringLiteral("expected \")\" but found %1").arg(describe(peek())));
            next();
            return true;
        }
        case Token::Text:
            *value = {Value::Literal, {}, next().text};
            return true;
        case Token::Number: {
            const QString text = next().text;
            bool integral = false;
            // The conversion accepts whole numbers only, so "12" becomes an integer and "1.5"
            // falls through to a double.
            const qlonglong number = text.toLongLong(&integral);
            *value = {Value::Literal, {}, integral ? QVariant(number) : QVariant(text.toDouble())};
            return true;
        }
        case Token::Word:
            break;
        default:
            return fail(QStringLiteral("expected a value but found %1").arg(describe(token)));
        }
        // A literal text has to follow; a variable is not accepted after "POSIX file".
        if (isWord(token, "POSIX") && isWord(peek(1), "file")) {
            next(), next();
            if (peek().kind != Token::Text)
                return fail(QStringLiteral("expected a path after \"POSIX file\""));
            *value = {Value::File, {}, next().text};
            return true;
        }
        // Tested before the variables, so a variable called "true" could be set but not read.
        if (isWord(token, "true") || isWord(token, "false")) {
            *value = {Value::Literal, {}, isWord(next(), "true")};
            return true;
        }
        const QString name = token.text.toLower();
        // Variables come before file types: a handler parameter called png hides the type PNG.
        if (variables_.contains(name)) {
            next();
            *value = {Value::Variable, name, {}};
            return true;
        }
        QStringList saveTypes;
        for (const DKSaveType &type : DKSaveTypes())
            saveTypes << type.saveType;
        QString saveType;
        if (const int words = matchWords(saveTypes, &saveType)) {
            position_ += words;
            for (const DKSaveType &type : DKSaveTypes())
                if (type.saveType == saveType) *value = {Value::Literal, {}, type.typeIdentifier};
            return true;
        }
        return fail(QStringLiteral("the variable %1 is not defined").arg(token.text));
    }

    // Held by reference, so the token list has to outlive the parser.
    const QList<Token> &tokens_;
    DKScriptError *error_;
    int position_ = 0;
    // Lower-case names that may be used at this point of the parse. Their values come later, in
    // Runner::variables.
    QSet<QString> variables_;
};

// ---- Running ----

DKAppleScript::EventSender &installedSender() {
    // One sender for the whole program. While it is empty, send uses the bus.
    static DKAppleScript::EventSender sender;
    return sender;
}

bool sendOverBus(const QString &application, const ae::AppleEvent &event, QVariantMap *reply,
                 ns::Error *error) {
    // One application can be addressed over the bus, with its name in any case of letters; other
    // names fail before an attempt to start something.
    if (application.compare(kApplicationName, Qt::CaseInsensitive) != 0) {
        if (error)
            *error = ns::Error(QStringLiteral("DKAppleScript"), kNoSuchObject,
                               QStringLiteral("Can't find application %1.").arg(application));
        return false;
    }
    // Addressing the application starts it when no copy runs, as the scripts expect.
    const ae::LaunchOutcome outcome = ae::ensureApplicationRunning(ae::OrviaServiceName, kLaunchTimeoutMs);
    // A missing program and a failed start share the number kApplicationNotRunning and differ in
    // the message.
    if (outcome != ae::LaunchOutcome::Running) {
        if (error)
            *error = ns::Error(QStringLiteral("DKAppleScript"), kApplicationNotRunning,
                               outcome == ae::LaunchOutcome::NoProgram
                                   ? QStringLiteral("Can't find application %1.").arg(application)
                                   : QStringLiteral("Application %1 could not be started.").arg(application));
        return false;
    }
    return ae::EventManager::sendEvent(event, ae::OrviaServiceName, error, std::numeric_limits<int>::max(),
                                       reply);
}

bool send(const QString &application, const ae::AppleEvent &event, QVariantMap *reply, ns::Error *error) {
    const DKAppleScript::EventSender &sender = installedSender();
    // An installed sender gets the event directly, so neither the check of the application's name
    // nor the launch takes place.
    return sender ? sender(application, event, reply, error) : sendOverBus(application, event, reply, error);
}

// A local path from a value: a path text or a file.
QString pathOfValue(const QVariant &value) {
    return ae::filePathFromValue(value);
}

// Carries out statements in order and stops at the first failure; events sent before it are not
// taken back. application_ and target_ describe the innermost tell blocks, and *last holds the
// newest result, which ends up as the value of the script.
class Runner {
public:
    explicit Runner(DKScriptError *error) : error_(error) {}

    bool run(const QList<Statement> &statements, QVariant *last) {
        for (const Statement &statement : statements)
            if (!runStatement(statement, last)) return false;
        return true;
    }

    // Keyed by lower-case name, as the parser stores it. executeHandler puts the arguments in
    // before it calls run.
    QHash<QString, QVariant> variables;

private:
    bool fail(int number, const QString &message) {
        if (error_) *error_ = {number, message};
        return false;
    }

    bool evaluate(const Value &value, QVariant *result) {
        switch (value.kind) {
        case Value::Literal:
            *result = value.value;
            return true;
        case Value::File:
            *result = ae::fileURLDescriptor(QUrl::fromLocalFile(value.value.toString()));
            return true;
        case Value::Variable:
            if (!variables.contains(value.name))
                return fail(kUndefinedVariable,
                            QStringLiteral("The variable %1 is not defined.").arg(value.name));
            *result = variables.value(value.name);
            return true;
        }
        return false;
    }

    bool runStatement(const Statement &statement, QVariant *last) {
        switch (statement.kind) {
        case Statement::TellApplication: {
            // Both fields are saved and put back even when the body fails, so a command after an
            // inner block goes to the outer application again.
            const QString outer = application_;
            const QVariant outerTarget = target_;
            application_ = statement.application;
            // An object named by an outer tell does not carry over into the block of an
            // application.
            target_ = {};
            const bool ok = run(statement.body, last);
            application_ = outer;
            target_ = outerTarget;
            return ok;
        }
        case Statement::TellObject: {
            QVariant target;
            if (!evaluate(statement.target, &target)) return false;
            ae::Descriptor descriptor;
            // A missing object has two forms: an empty value, or a descriptor of the type "null".
            // Stopping here keeps the commands of the body from being sent without their target.
            if (!target.isValid() || target.isNull() ||
                (ae::isDescriptor(target, &descriptor) && descriptor.type == QLatin1String("null")))
                return fail(kNoSuchObject,
                            QStringLiteral("Line %1: the object to tell is missing.").arg(statement.line));
            const QVariant outer = target_;
            target_ = target;
            const bool ok = run(statement.body, last);
            target_ = outer;
            return ok;
        }
        case Statement::Evaluate:
            // The value also goes into *last, so a handler that ends with "set" answers what it
            // set.
            if (!evaluate(statement.value, last)) return false;
            variables.insert(statement.variable, *last);
            return true;
        case Statement::Set:
            if (!perform(statement.command, last)) return false;
            // When the reply has no direct object, an invalid value is stored. The variable still
            // counts as defined, and a later "tell" on it fails with kNoSuchObject.
            variables.insert(statement.variable, *last);
            return true;
        case Statement::Perform:
            return perform(statement.command, last);
        }
        return false;
    }

    // Turns one command into one event: it evaluates the arguments, fills in the parameters,
    // rewrites "open" and "close", sends, and takes the reply's direct object as the result.
    bool perform(const Command &command, QVariant *result) {
        const ae::CommandDescription &description = command.description;
        // A command outside a tell block parses without complaint and is refused here, before its
        // arguments are evaluated.
        if (application_.isEmpty())
            return fail(kNotUnderstood, QStringLiteral("Line %1: \"%2\" is not addressed to an application.")
                                            .arg(command.line)
                                            .arg(description.name));
        QVariant direct;
        ae::AppleEvent event{description.eventClass, description.eventID, {}};
        for (const Argument &argument : command.arguments) {
            QVariant value;
            if (!evaluate(argument.value, &value)) return false;
            // An empty code marks the direct parameter, which is held back because "open" and
            // "close" below need it in another form.
            if (argument.parameter.code.isEmpty())
                direct = value;
            else
                event.parameters.insert(argument.parameter.code, value);
        }
        if (direct.isValid()) event.parameters.insert(ae::DirectObjectKeyword, direct);
        // The object of the enclosing tell travels beside the command's own parameters.
        if (target_.isValid()) event.parameters.insert(QStringLiteral("subj"), target_);

        const bool isOpen =
            description.eventClass == QLatin1String("aevt") && description.eventID == QLatin1String("odoc");
        const bool isClose =
            description.eventClass == QLatin1String("core") && description.eventID == QLatin1String("clos");
        if (isOpen) {
            // The editor opens the absolute paths of a list and answers the documents it opened.
            QStringList paths;
            // A single file is wrapped into a list of one, so the event carries a list of paths in
            // either case.
            for (const QVariant &item : direct.metaType() == QMetaType::fromType<QVariantList>()
                                            ? direct.toList()
                                            : QVariantList{direct})
                paths << pathOfValue(item);
            // Overwrites the value put under the same key above.
            event.parameters.insert(ae::DirectObjectKeyword, paths);
        } else if (isClose) {
            // The editor has no close command of its own: its script interface closes the document
            // of the file, the path entering the script only as a string literal.
            const QString path = pathOfValue(direct);
            if (path.isEmpty())
                return fail(kNoSuchObject, QStringLiteral("Line %1: close needs a file.").arg(command.line));
            // Replaces the whole event, so parameters gathered above, "subj" among them, are not
            // sent with a close.
            event = {QStringLiteral("sfri"),
                     QStringLiteral("dojs"),
                     {{ae::DirectObjectKeyword, QStringLiteral("orvia.closeDocumentPathIfOpen_(%1);")
                                                    .arg(ae::javaScriptStringLiteral(path))}}};
        }
        QVariantMap reply;
        ns::Error error;
        if (!send(application_, event, &reply, &error)) {
            const QString text = error.localizedDescription();
            // A failure without a code is reported as kNotUnderstood, so that the number 0 does
            // not appear on an error.
            return fail(error.code() ? int(error.code()) : kNotUnderstood,
                        QStringLiteral("%1 got an error: %2").arg(application_, text));
        }
        *result = reply.value(ae::DirectObjectKeyword);
        return true;
    }

    DKScriptError *error_;
    QString application_;
    QVariant target_;
};

} // namespace

DKAppleScript::DKAppleScript(QString source) : source_(std::move(source)) {}
// Placed after the definition of Compiled, because deleting compiled_ needs the complete type.
DKAppleScript::~DKAppleScript() = default;

bool DKAppleScript::compileAndReturnError(DKScriptError *error) {
    // A second call returns at once and leaves *error as it is.
    if (compiled_) return true;
    QList<Token> tokens;
    if (!tokenize(source_, &tokens, error)) return false;
    auto compiled = std::make_unique<Compiled>();
    Parser parser(tokens, error);
    if (!parser.parseScript(*compiled)) return false;
    // Stored only when the whole source has parsed. After a failure compiled_ stays empty, so the
    // next call tries again and reports the error again.
    compiled_ = std::move(compiled);
    return true;
}

QVariant DKAppleScript::executeAndReturnError(DKScriptError *error) {
    if (!compileAndReturnError(error)) return {};
    Runner runner(error);
    QVariant last;
    // last may hold the result of an earlier statement when a later one fails, so it is dropped
    // then. An invalid result can also come from a reply without content, which means that callers
    // have to judge success by the error.
    return runner.run(compiled_->statements, &last) ? last : QVariant();
}

QVariant DKAppleScript::executeHandler(const QString &name, const QVariantList &arguments,
                                       DKScriptError *error) {
    if (!compileAndReturnError(error)) return {};
    const auto found = compiled_->handlers.constFind(name.toLower());
    if (found == compiled_->handlers.constEnd()) {
        if (error) *error = {kNotUnderstood, QStringLiteral("The script has no handler %1.").arg(name)};
        return {};
    }
    // The count has to match exactly; there are no default values and extra arguments are not
    // ignored.
    if (found->parameters.size() != arguments.size()) {
        if (error)
            *error = {kParameterCount, QStringLiteral("The handler %1 takes %2 parameters, not %3.")
                                           .arg(name)
                                           .arg(found->parameters.size())
                                           .arg(arguments.size())};
        return {};
    }
    Runner runner(error);
    // Arguments are matched by position. For a handler with (presetName, inputFile), the first one
    // is stored as "presetname" and the second as "inputfile". The Runner is new for each call, so
    // nothing remains from the call before.
    for (int i = 0; i < arguments.size(); ++i)
        runner.variables.insert(found->parameters[i], arguments[i]);
    QVariant last;
    return runner.run(found->body, &last) ? last : QVariant();
}

// Answers the inside of a text literal without the surrounding quotes, which the caller has to
// add.
QString DKAppleScript::stringLiteralBody(const QString &text) {
    QString body;
    body.reserve(text.size());
    for (const QChar c : text) {
        // The text a"b\c becomes a\"b\\c. Line breaks need no escape, because tokenize takes them
        // as they are inside a text.
        if (c == u'\\' || c == u'"') body += u'\\';
        body += c;
    }
    return body;
}

// Applies to every script in the program. The earlier sender is returned so that the caller can
// put it back, and passing an empty one switches to the bus.
DKAppleScript::EventSender DKAppleScript::setEventSender(EventSender sender) {
    EventSender previous = std::move(installedSender());
    installedSender() = std::move(sender);
    return previous;
}
