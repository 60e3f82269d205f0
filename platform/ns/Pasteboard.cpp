#include "ns/Pasteboard.h"

#include "ns/Log.h"
#include "ns/PropertyList.h"
#include "ns/TypeIdentifier.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QUuid>

// The general pasteboard writes through to QClipboard: Qt's clipboard takes ownership of the MIME
// data it is given, so every change hands it a fresh copy of the whole contents, and reads always go
// to what the clipboard holds now (another program may have replaced it).

namespace ns {

namespace {

bool hasClipboard() {
    return qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr;
}

QMimeData *copyOf(const QMimeData *source) {
    auto *copy = new QMimeData;
    if (!source) return copy;
    for (const QString &format : source->formats())
        copy->setData(format, source->data(format));
    return copy;
}

} // namespace

Pasteboard::Pasteboard(Kind kind, QString name)
    : kind_(kind), name_(std::move(name)), local_(std::make_unique<QMimeData>()) {}

Pasteboard::~Pasteboard() = default;

Pasteboard &Pasteboard::generalPasteboard() {
    static Pasteboard *general = new Pasteboard(Kind::General, QStringLiteral("ns.pasteboard.general"));
    return *general;
}

Pasteboard &Pasteboard::dragPasteboard() {
    static Pasteboard *drag = new Pasteboard(Kind::Drag, QStringLiteral("ns.pasteboard.drag"));
    return *drag;
}

std::shared_ptr<Pasteboard> Pasteboard::pasteboardWithUniqueName() {
    const QString name =
        QStringLiteral("ns.pasteboard.") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    return std::shared_ptr<Pasteboard>(new Pasteboard(Kind::Private, name));
}

const QMimeData *Pasteboard::contents() const {
    if (kind_ == Kind::General && hasClipboard()) return QGuiApplication::clipboard()->mimeData();
    return local_.get();
}

void Pasteboard::publish() {
    ++changeCount_;
    if (kind_ == Kind::General && hasClipboard())
        QGuiApplication::clipboard()->setMimeData(copyOf(local_.get()));
}

long Pasteboard::clearContents() {
    local_ = std::make_unique<QMimeData>();
    declared_.clear();
    publish();
    return changeCount_;
}

long Pasteboard::declareTypes(const QStringList &types) {
    local_ = std::make_unique<QMimeData>();
    declared_ = types;
    publish();
    return changeCount_;
}

long Pasteboard::addTypes(const QStringList &types) {
    for (const QString &type : types)
        if (!declared_.contains(type)) declared_.append(type);
    return changeCount_;
}

bool Pasteboard::setData(const QByteArray &data, const QString &type) {
    if (type.isEmpty()) return false;
    // Start from what the pasteboard holds now, so that data set by the clipboard's owner survives.
    if (kind_ == Kind::General && hasClipboard() && contents() != local_.get()) {
        std::unique_ptr<QMimeData> current(copyOf(contents()));
        local_ = std::move(current);
    }
    local_->setData(mimeTypeForType(type), data);
    // UTF-8 text is offered as plain text too, so that other programs asking the clipboard for text
    // (the window system's UTF8_STRING, "text/plain") receive it, not only those asking for the charset.
    if (type == QLatin1String("public.utf8-plain-text")) local_->setData(QStringLiteral("text/plain"), data);
    if (!declared_.contains(type)) declared_.append(type);
    publish();
    return true;
}

bool Pasteboard::setString(const QString &string, const QString &type) {
    return setData(string.toUtf8(), type);
}

bool Pasteboard::setPropertyList(const QVariant &propertyList, const QString &type) {
    Error error;
    const QByteArray data =
        PropertyList::dataWithPropertyList(propertyList, PropertyList::Format::XML, &error);
    if (data.isEmpty()) {
        log(QStringLiteral("Pasteboard: the value for %1 is not a property list: %2")
                .arg(type, error.localizedDescription()));
        return false;
    }
    return setData(data, type);
}

QByteArray Pasteboard::dataForType(const QString &type) const {
    const QMimeData *data = contents();
    if (!data || type.isEmpty()) return {};
    const QString mime = mimeTypeForType(type);
    if (data->hasFormat(mime)) return data->data(mime);
    // Plain text offered without a charset by another program.
    if (type == QLatin1String("public.utf8-plain-text") && data->hasText()) return data->text().toUtf8();
    return {};
}

QString Pasteboard::stringForType(const QString &type) const {
    const QMimeData *data = contents();
    if (!data || !data->hasFormat(mimeTypeForType(type))) {
        if (type == QLatin1String("public.utf8-plain-text") && data && data->hasText()) return data->text();
        return {};
    }
    return QString::fromUtf8(dataForType(type));
}

QVariant Pasteboard::propertyListForType(const QString &type) const {
    const QByteArray data = dataForType(type);
    if (data.isEmpty()) return {};
    return PropertyList::propertyListWithData(data);
}

QStringList Pasteboard::types() const {
    QStringList result;
    const QMimeData *data = contents();
    if (data)
        for (const QString &format : data->formats()) {
            // The plain-text copy of UTF-8 text is that text, not a type of its own.
            if (format == QLatin1String("text/plain") &&
                data->hasFormat(mimeTypeForType(QStringLiteral("public.utf8-plain-text"))))
                continue;
            const QString type = typeForMimeType(format);
            if (!result.contains(type)) result.append(type);
        }
    // Announced types without data yet, on our own contents only.
    if (data == local_.get())
        for (const QString &type : declared_)
            if (!result.contains(type)) result.append(type);
    return result;
}

QString Pasteboard::availableTypeFromArray(const QStringList &types) const {
    const QStringList present = this->types();
    for (const QString &type : types)
        if (present.contains(type)) return type;
    return {};
}

const QMimeData *Pasteboard::mimeData() const {
    return contents();
}

QMimeData *Pasteboard::newMimeDataCopy() const {
    return copyOf(contents());
}

void Pasteboard::setMimeData(const QMimeData *data) {
    local_.reset(copyOf(data));
    declared_.clear();
    publish();
}

void Pasteboard::releaseGlobally() {
    local_ = std::make_unique<QMimeData>();
    declared_.clear();
    ++changeCount_;
}

QString Pasteboard::mimeTypeForType(const QString &type) {
    if (TypeIdentifier::isDeclared(type)) {
        const QString mime = TypeIdentifier::preferredMIMEType(type);
        if (!mime.isEmpty() && type != QLatin1String("public.data")) return mime;
    }
    return type;
}

QString Pasteboard::typeForMimeType(const QString &mimeType) {
    const QString type = TypeIdentifier::typeWithMIMEType(mimeType);
    if (TypeIdentifier::isDeclared(type) && mimeTypeForType(type).compare(mimeType, Qt::CaseInsensitive) == 0)
        return type;
    return mimeType;
}

} // namespace ns
