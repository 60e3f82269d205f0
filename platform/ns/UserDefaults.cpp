#include "ns/UserDefaults.h"

#include "ns/Dispatch.h"
#include "ns/Log.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QUrl>
#include <cmath>
#include <limits>

namespace ns {

const QString UserDefaults::ErrorDomain = QStringLiteral("OrviaUserDefaultsErrorDomain");

struct UserDefaults::Observer {
    quint64 id = 0;
    QString key;
    KeyObserver block;
    std::atomic<bool> removed{false};
};

namespace {

constexpr int MaximumDepth = 100;
const QString SectionName = QStringLiteral("Defaults");

// ---- The value text of the file --------------------------------------------------------------------
//
// One value per line, typed by its form:
//   "text"  string (escapes \" \\ \n \r \t \uXXXX)     true / false  bool
//   -12     integer        12u  unsigned integer above the signed range
//   1.5  1.0  2e-05  nan  inf  -inf   real (always with a '.', an exponent or a name)
//   <base64>  data         @2026-01-31T12:00:00.000Z  date (UTC)
//   [v, v]  array          {"key": v, ...}  dictionary

void encodeString(const QString &s, QByteArray &out) {
    out += '"';
    for (QChar c : s) {
        const char16_t u = c.unicode();
        switch (u) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (u < 0x20 || u == 0x7f || c.isSurrogate() || u == 0x2028 || u == 0x2029) {
                out += "\\u" + QByteArray::number(u, 16).rightJustified(4, '0');
            } else {
                out += QString(c).toUtf8();
            }
        }
    }
    out += '"';
}

QByteArray encodeReal(double d) {
    if (std::isnan(d)) return "nan";
    if (std::isinf(d)) return d > 0 ? "inf" : "-inf";
    QByteArray text = QByteArray::number(d, 'g', QLocale::FloatingPointShortest);
    if (!text.contains('.') && !text.contains('e')) text += ".0";
    return text;
}

void encodeValue(const QVariant &v, QByteArray &out) {
    switch (v.typeId()) {
    case QMetaType::Bool:
        out += v.toBool() ? "true" : "false";
        break;
    case QMetaType::LongLong:
        out += QByteArray::number(v.toLongLong());
        break;
    case QMetaType::ULongLong:
        out += QByteArray::number(v.toULongLong()) + 'u';
        break;
    case QMetaType::Double:
        out += encodeReal(v.toDouble());
        break;
    case QMetaType::QString:
        encodeString(v.toString(), out);
        break;
    case QMetaType::QByteArray:
        out += '<' + v.toByteArray().toBase64() + '>';
        break;
    case QMetaType::QDateTime:
        out += '@' + v.toDateTime().toUTC().toString(Qt::ISODateWithMs).toLatin1();
        break;
    case QMetaType::QVariantList: {
        out += '[';
        bool first = true;
        for (const QVariant &item : v.toList()) {
            if (!first) out += ", ";
            first = false;
            encodeValue(item, out);
        }
        out += ']';
        break;
    }
    case QMetaType::QVariantMap: {
        out += '{';
        const QVariantMap map = v.toMap();
        for (auto it = map.begin(); it != map.end(); ++it) {
            if (it != map.begin()) out += ", ";
            encodeString(it.key(), out);
            out += ": ";
            encodeValue(it.value(), out);
        }
        out += '}';
        break;
    }
    default:
        break; // never reached: values are normalised before they are stored
    }
}

class ValueParser {
public:
    explicit ValueParser(const QByteArray &text) : s_(text) {}

    // The whole text as one value, or an invalid QVariant.
    QVariant parseAll() {
        QVariant v = parse(0);
        skipSpace();
        return ok_ && pos_ == s_.size() ? v : QVariant();
    }

private:
    QVariant fail() {
        ok_ = false;
        return {};
    }
    void skipSpace() {
        while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\t'))
            ++pos_;
    }
    bool take(char c) {
        skipSpace();
        if (pos_ < s_.size() && s_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }
    bool takeWord(const char *word) {
        const qsizetype n = qstrlen(word);
        if (s_.mid(pos_, n) != word) return false;
        pos_ += n;
        return true;
    }

    QVariant parse(int depth) {
        if (!ok_ || depth > MaximumDepth) return fail();
        skipSpace();
        if (pos_ >= s_.size()) return fail();
        const char c = s_[pos_];
        if (c == '"') return parseString();
        if (c == '[') return parseList(depth);
        if (c == '{') return parseMap(depth);
        if (c == '<') return parseData();
        if (c == '@') return parseDate();
        if (takeWord("true")) return true;
        if (takeWord("false")) return false;
        if (takeWord("nan")) return std::numeric_limits<double>::quiet_NaN();
        if (takeWord("inf")) return std::numeric_limits<double>::infinity();
        if (takeWord("-inf")) return -std::numeric_limits<double>::infinity();
        return parseNumber();
    }

    QVariant parseString() {
        ++pos_; // opening quote
        QString result;
        QByteArray run; // UTF-8 bytes not yet converted
        auto flush = [&] {
            result += QString::fromUtf8(run);
            run.clear();
        };
        while (pos_ < s_.size()) {
            const char c = s_[pos_++];
            if (c == '"') {
                flush();
                return result;
            }
            if (c != '\\') {
                run += c;
                continue;
            }
            if (pos_ >= s_.size()) break;
            const char e = s_[pos_++];
            switch (e) {
            case '"':
                run += '"';
                break;
            case '\\':
                run += '\\';
                break;
            case 'n':
                run += '\n';
                break;
            case 'r':
                run += '\r';
                break;
            case 't':
                run += '\t';
                break;
            case 'u': {
                bool ok = false;
                const ushort u = s_.mid(pos_, 4).toUShort(&ok, 16);
                if (!ok || pos_ + 4 > s_.size()) return fail();
                pos_ += 4;
                flush();
                result += QChar(u);
                break;
            }
            default:
                return fail();
            }
        }
        return fail();
    }

    QVariant parseNumber() {
        const qsizetype start = pos_;
        while (pos_ < s_.size() && QByteArrayView("+-0123456789.eE").contains(s_[pos_]))
            ++pos_;
        const QByteArray token = s_.mid(start, pos_ - start);
        if (token.isEmpty()) return fail();
        bool ok = false;
        if (pos_ < s_.size() && s_[pos_] == 'u') {
            ++pos_;
            const qulonglong u = token.toULongLong(&ok);
            return ok ? QVariant(u) : fail();
        }
        if (token.contains('.') || token.contains('e') || token.contains('E')) {
            const double d = token.toDouble(&ok);
            return ok ? QVariant(d) : fail();
        }
        const qlonglong i = token.toLongLong(&ok);
        return ok ? QVariant(i) : fail();
    }

    QVariant parseData() {
        const qsizetype end = s_.indexOf('>', pos_);
        if (end < 0) return fail();
        const auto decoded = QByteArray::fromBase64Encoding(s_.mid(pos_ + 1, end - pos_ - 1),
                                                            QByteArray::AbortOnBase64DecodingErrors);
        pos_ = end + 1;
        return decoded ? QVariant(*decoded) : fail();
    }

    QVariant parseDate() {
        const qsizetype start = ++pos_;
        while (pos_ < s_.size() && QByteArrayView("0123456789-:.TZ+").contains(s_[pos_]))
            ++pos_;
        QDateTime date =
            QDateTime::fromString(QString::fromLatin1(s_.mid(start, pos_ - start)), Qt::ISODateWithMs);
        if (!date.isValid()) return fail();
        return date.toUTC();
    }

    QVariant parseList(int depth) {
        ++pos_;
        QVariantList list;
        if (take(']')) return list;
        do {
            list.append(parse(depth + 1));
            if (!ok_) return {};
        } while (take(','));
        return take(']') ? QVariant(list) : fail();
    }

    QVariant parseMap(int depth) {
        ++pos_;
        QVariantMap map;
        if (take('}')) return map;
        do {
            skipSpace();
            if (pos_ >= s_.size() || s_[pos_] != '"') return fail();
            const QString key = parseString().toString();
            if (!ok_ || !take(':')) return fail();
            map.insert(key, parse(depth + 1));
            if (!ok_) return {};
        } while (take(','));
        return take('}') ? QVariant(map) : fail();
    }

    const QByteArray &s_;
    qsizetype pos_ = 0;
    bool ok_ = true;
};

QVariant normalize(const QVariant &v, int depth) {
    if (depth > MaximumDepth) return {};
    switch (v.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Double:
    case QMetaType::QString:
    case QMetaType::QByteArray:
    case QMetaType::LongLong:
        return v;
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::Long:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::UChar:
        return QVariant(v.toLongLong());
    case QMetaType::ULong:
    case QMetaType::ULongLong: {
        const qulonglong u = v.toULongLong();
        if (u <= qulonglong(std::numeric_limits<qint64>::max())) return QVariant(qlonglong(u));
        return QVariant(u);
    }
    case QMetaType::Float:
        return QVariant(double(v.toFloat()));
    case QMetaType::QDateTime: {
        const QDateTime date = v.toDateTime();
        return date.isValid() ? QVariant(date) : QVariant();
    }
    case QMetaType::QStringList: {
        QVariantList list;
        for (const QString &s : v.toStringList())
            list.append(s);
        return list;
    }
    case QMetaType::QVariantList: {
        QVariantList list;
        for (const QVariant &item : v.toList()) {
            QVariant n = normalize(item, depth + 1);
            if (!n.isValid()) return {};
            list.append(n);
        }
        return list;
    }
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash: {
        QVariantMap map;
        const QVariantMap source = v.toMap();
        for (auto it = source.begin(); it != source.end(); ++it) {
            QVariant n = normalize(it.value(), depth + 1);
            if (!n.isValid()) return {};
            map.insert(it.key(), n);
        }
        return map;
    }
    default:
        return {};
    }
}

bool isNumber(const QVariant &v) {
    const int t = v.typeId();
    return t == QMetaType::LongLong || t == QMetaType::ULongLong || t == QMetaType::Double ||
           t == QMetaType::Bool;
}

// The leading number of a string, as the string's numeric value (C locale); 0 when there is none.
double leadingNumber(const QString &text) {
    const QByteArray s = text.trimmed().toLatin1();
    qsizetype end = 0;
    while (end < s.size() && QByteArrayView("+-0123456789.eE").contains(s[end]))
        ++end;
    for (; end > 0; --end) {
        bool ok = false;
        const double d = s.left(end).toDouble(&ok);
        if (ok) return d;
    }
    return 0;
}

QString configHome() {
    const QString value = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (!value.isEmpty() && QDir::isAbsolutePath(value)) return value;
    return QDir::homePath() + "/.config";
}

} // namespace

QVariant UserDefaults::normalizedValue(const QVariant &value) {
    return normalize(value, 0);
}

UserDefaults::UserDefaults(QString filePath) : filePath_(std::move(filePath)) {
    load();
}

UserDefaults::~UserDefaults() {
    *alive_ = false;
    std::lock_guard lock(mutex_);
    if (dirty_) writeLocked(nullptr);
    for (auto &observer : observers_)
        observer->removed = true;
}

UserDefaults &UserDefaults::standardUserDefaults() {
    // Kept for the life of the process; pending changes are written when the application quits.
    static UserDefaults *defaults = [] {
        auto *instance = new UserDefaults(standardFilePath());
        if (auto *app = QCoreApplication::instance())
            QObject::connect(app, &QCoreApplication::aboutToQuit, [instance] { instance->synchronize(); });
        return instance;
    }();
    return *defaults;
}

QString UserDefaults::standardFilePath() {
    return configHome() + "/Orvia/com.kestrelloom.Orvia.ini";
}

void UserDefaults::load() {
    QFile file(filePath_);
    if (!file.exists()) return;
    if (!file.open(QIODevice::ReadOnly)) {
        ns::log(
            QStringLiteral("Could not read the preferences at %1: %2").arg(filePath_, file.errorString()));
        return;
    }
    bool inSection = false;
    int lineNumber = 0;
    while (!file.atEnd()) {
        QByteArray line = file.readLine();
        ++lineNumber;
        while (line.endsWith('\n') || line.endsWith('\r'))
            line.chop(1);
        const QByteArray trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(';') || trimmed.startsWith('#')) continue;
        if (trimmed.startsWith('[')) {
            inSection = trimmed == '[' + SectionName.toLatin1() + ']';
            if (!inSection) unreadableLines_ << QString::fromUtf8(line);
            continue;
        }
        if (!inSection) {
            unreadableLines_ << QString::fromUtf8(line);
            continue;
        }
        const qsizetype eq = line.indexOf('=');
        const QString key =
            eq > 0 ? QString::fromUtf8(QByteArray::fromPercentEncoding(line.left(eq).trimmed())) : QString();
        const QVariant value = eq > 0 ? ValueParser(line.mid(eq + 1)).parseAll() : QVariant();
        if (key.isEmpty() || !value.isValid()) {
            ns::log(QStringLiteral("Ignoring unreadable line %1 of the preferences at %2")
                        .arg(lineNumber)
                        .arg(filePath_));
            if (key.isEmpty())
                unreadableLines_ << QString::fromUtf8(line);
            else
                unreadable_.insert(key, QString::fromUtf8(line));
            continue;
        }
        persistent_.insert(key, value);
    }
}

bool UserDefaults::writeLocked(Error *error) {
    QByteArray text = "; Orvia preferences\n[" + SectionName.toLatin1() + "]\n";
    for (auto it = persistent_.begin(); it != persistent_.end(); ++it) {
        text += QUrl::toPercentEncoding(it.key()) + '=';
        encodeValue(it.value(), text);
        text += '\n';
    }
    for (const QString &line : std::as_const(unreadable_))
        text += line.toUtf8() + '\n';
    if (!unreadableLines_.isEmpty()) {
        text += "; lines kept as found\n";
        for (const QString &line : std::as_const(unreadableLines_))
            text += "; " + line.toUtf8() + '\n';
    }
    QDir().mkpath(QFileInfo(filePath_).absolutePath());
    QSaveFile file(filePath_);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit()) {
        const QString message =
            QStringLiteral("Could not write the preferences at %1: %2").arg(filePath_, file.errorString());
        ns::log(message);
        return fail(error, Error(ErrorDomain, 1, message, {{Error::FilePathKey, filePath_}}));
    }
    // Lines kept as comments are written once; they are not repeated at every write.
    unreadableLines_.clear();
    dirty_ = false;
    return true;
}

void UserDefaults::scheduleWriteLocked() {
    dirty_ = true;
    if (writeScheduled_ || !QCoreApplication::instance()) return;
    writeScheduled_ = true;
    std::weak_ptr<bool> alive = alive_;
    dispatchAsyncMain([this, alive] {
        auto guard = alive.lock();
        if (!guard || !*guard) return;
        std::lock_guard lock(mutex_);
        writeScheduled_ = false;
        if (dirty_) writeLocked(nullptr);
    });
}

bool UserDefaults::synchronize(Error *error) {
    std::lock_guard lock(mutex_);
    if (!dirty_) return true;
    return writeLocked(error);
}

QVariant UserDefaults::effectiveLocked(const QString &key) const {
    auto it = persistent_.constFind(key);
    if (it != persistent_.constEnd()) return *it;
    return registered_.value(key);
}

void UserDefaults::registerDefaults(const QVariantMap &registrationDictionary) {
    std::vector<Change> changes;
    {
        std::lock_guard lock(mutex_);
        for (auto it = registrationDictionary.begin(); it != registrationDictionary.end(); ++it) {
            const QVariant value = normalize(it.value(), 0);
            if (!value.isValid()) {
                ns::log(QStringLiteral("Not registering the default \"%1\": not a property-list value")
                            .arg(it.key()));
                continue;
            }
            const QVariant before = effectiveLocked(it.key());
            registered_.insert(it.key(), value);
            const QVariant after = effectiveLocked(it.key());
            if (before != after) changes.push_back({it.key(), before, after});
        }
    }
    notify(changes);
}

QVariantMap UserDefaults::registeredDefaults() const {
    std::lock_guard lock(mutex_);
    return registered_;
}

QVariantMap UserDefaults::persistentDomain() const {
    std::lock_guard lock(mutex_);
    return persistent_;
}

QVariantMap UserDefaults::dictionaryRepresentation() const {
    std::lock_guard lock(mutex_);
    QVariantMap merged = registered_;
    merged.insert(persistent_);
    return merged;
}

QVariant UserDefaults::objectForKey(const QString &defaultName) const {
    std::lock_guard lock(mutex_);
    return effectiveLocked(defaultName);
}

bool UserDefaults::boolForKey(const QString &defaultName) const {
    const QVariant v = objectForKey(defaultName);
    if (isNumber(v)) return v.typeId() == QMetaType::Double ? v.toDouble() != 0 : v.toULongLong() != 0;
    if (v.typeId() == QMetaType::QString) {
        const QString s = v.toString().trimmed();
        if (s.compare("YES", Qt::CaseInsensitive) == 0 || s.compare("true", Qt::CaseInsensitive) == 0)
            return true;
        return qint64(leadingNumber(s)) != 0;
    }
    return false;
}

qint64 UserDefaults::integerForKey(const QString &defaultName) const {
    const QVariant v = objectForKey(defaultName);
    double d = 0;
    switch (v.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Bool:
        return v.toLongLong();
    case QMetaType::Double:
        d = v.toDouble();
        break;
    case QMetaType::QString:
        d = leadingNumber(v.toString());
        break;
    default:
        return 0;
    }
    if (std::isnan(d)) return 0;
    // Clamp before converting: out-of-range conversion of a double to an integer is undefined.
    if (d >= 9.2233720368547758e18) return std::numeric_limits<qint64>::max();
    if (d <= -9.2233720368547758e18) return std::numeric_limits<qint64>::min();
    return qint64(d);
}

double UserDefaults::doubleForKey(const QString &defaultName) const {
    const QVariant v = objectForKey(defaultName);
    if (isNumber(v)) return v.toDouble();
    if (v.typeId() == QMetaType::QString) return leadingNumber(v.toString());
    return 0;
}

QString UserDefaults::stringForKey(const QString &defaultName) const {
    const QVariant v = objectForKey(defaultName);
    switch (v.typeId()) {
    case QMetaType::QString:
        return v.toString();
    case QMetaType::Bool:
        return v.toBool() ? "1" : "0";
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return v.toString();
    case QMetaType::Double:
        return QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest);
    default:
        return {};
    }
}

QByteArray UserDefaults::dataForKey(const QString &defaultName) const {
    const QVariant v = objectForKey(defaultName);
    return v.typeId() == QMetaType::QByteArray ? v.toByteArray() : QByteArray();
}

QVariantList UserDefaults::arrayForKey(const QString &defaultName) const {
    const QVariant v = objectForKey(defaultName);
    return v.typeId() == QMetaType::QVariantList ? v.toList() : QVariantList();
}

QVariantMap UserDefaults::dictionaryForKey(const QString &defaultName) const {
    const QVariant v = objectForKey(defaultName);
    return v.typeId() == QMetaType::QVariantMap ? v.toMap() : QVariantMap();
}

QStringList UserDefaults::stringArrayForKey(const QString &defaultName) const {
    QStringList strings;
    for (const QVariant &item : arrayForKey(defaultName)) {
        if (item.typeId() != QMetaType::QString) return {};
        strings << item.toString();
    }
    return strings;
}

void UserDefaults::setPersistentLocked(const QString &key, const QVariant &value,
                                       std::vector<Change> &changes) {
    const QVariant before = effectiveLocked(key);
    const bool had = persistent_.contains(key);
    if (value.isValid()) {
        if (had && persistent_.value(key) == value && persistent_.value(key).typeId() == value.typeId())
            return;
        persistent_.insert(key, value);
    } else {
        if (!had && !unreadable_.contains(key)) return;
        persistent_.remove(key);
    }
    unreadable_.remove(key);
    scheduleWriteLocked();
    const QVariant after = effectiveLocked(key);
    if (before != after || before.typeId() != after.typeId()) changes.push_back({key, before, after});
}

bool UserDefaults::setObject(const QVariant &value, const QString &defaultName) {
    QVariant stored;
    if (value.isValid()) {
        stored = normalize(value, 0);
        if (!stored.isValid()) {
            ns::log(QStringLiteral("Not storing the preference \"%1\": not a property-list value")
                        .arg(defaultName));
            return false;
        }
    }
    std::vector<Change> changes;
    {
        std::lock_guard lock(mutex_);
        setPersistentLocked(defaultName, stored, changes);
    }
    notify(changes);
    return true;
}

void UserDefaults::setBool(bool value, const QString &defaultName) {
    setObject(value, defaultName);
}
void UserDefaults::setInteger(qint64 value, const QString &defaultName) {
    setObject(QVariant(qlonglong(value)), defaultName);
}
void UserDefaults::setDouble(double value, const QString &defaultName) {
    setObject(value, defaultName);
}
void UserDefaults::removeObjectForKey(const QString &defaultName) {
    setObject(QVariant(), defaultName);
}

ObserverToken UserDefaults::addObserverForKey(const QString &defaultName, KeyObserver observer) {
    if (!observer) return {};
    auto entry = std::make_shared<Observer>();
    entry->key = defaultName;
    entry->block = std::move(observer);
    std::lock_guard lock(mutex_);
    entry->id = nextObserverId_++;
    observers_.push_back(entry);
    return ObserverToken{entry->id};
}

void UserDefaults::removeObserver(ObserverToken token) {
    std::lock_guard lock(mutex_);
    std::erase_if(observers_, [&](const std::shared_ptr<Observer> &o) {
        if (o->id != token.id) return false;
        o->removed = true;
        return true;
    });
}

void UserDefaults::notify(const std::vector<Change> &changes) {
    if (changes.empty()) return;
    std::vector<std::shared_ptr<Observer>> snapshot;
    {
        std::lock_guard lock(mutex_);
        snapshot = observers_;
    }
    for (const Change &change : changes)
        for (const auto &observer : snapshot)
            if (!observer->removed && observer->key == change.key)
                observer->block(change.oldValue, change.newValue);
}

} // namespace ns
