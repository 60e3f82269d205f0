#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>

class QMimeData;

namespace ns {

// A pasteboard: data under type identifiers ("public.png", "com.kestrelloom.orvia.sessionid"). The
// general pasteboard is the system clipboard (QClipboard), the drag pasteboard holds the data of the
// drag being started or dropped (QDrag/QDropEvent carry it as QMimeData), and a pasteboard with a
// unique name lives in memory only until its owner releases it.
//
// Types travel as MIME types: a declared type with a MIME type (PNG image/png, TIFF image/tiff, PDF
// application/pdf, SVG image/svg+xml, UTF-8 text text/plain;charset=utf-8, RTF text/rtf, file URLs
// text/uri-list, colours application/x-color) goes under it, any other type under its own name.
// Property lists travel as XML property-list data of plain values. Used on the main thread.
class Pasteboard {
public:
    ~Pasteboard();
    Pasteboard(const Pasteboard &) = delete;
    Pasteboard &operator=(const Pasteboard &) = delete;

    // The system clipboard. Without a running application it keeps its contents in memory.
    static Pasteboard &generalPasteboard();
    // The data of the current drag.
    static Pasteboard &dragPasteboard();
    // A new private pasteboard in memory, named "ns.pasteboard.<unique>".
    static std::shared_ptr<Pasteboard> pasteboardWithUniqueName();

    const QString &name() const { return name_; }
    // Raised by every change of the contents.
    long changeCount() const { return changeCount_; }

    // Empties the pasteboard; returns the new change count.
    long clearContents();
    // Empties the pasteboard and announces the types about to be set (the list answered by types()
    // until data arrives for them); returns the new change count.
    long declareTypes(const QStringList &types);
    // Adds announced types without emptying; returns the change count.
    long addTypes(const QStringList &types);

    // False for an empty type.
    bool setData(const QByteArray &data, const QString &type);
    bool setString(const QString &string, const QString &type);
    // False (and nothing set) for a value that is not a plain property list.
    bool setPropertyList(const QVariant &propertyList, const QString &type);

    // Empty / null / invalid when the type is absent.
    QByteArray dataForType(const QString &type) const;
    QString stringForType(const QString &type) const;
    QVariant propertyListForType(const QString &type) const;

    // The types present, in the order they were set (announced types included).
    QStringList types() const;
    // The first type of the list that is present; empty when none is.
    QString availableTypeFromArray(const QStringList &types) const;

    // The contents as MIME data, for the functions that read a clipboard; valid until the next change.
    const QMimeData *mimeData() const;
    // A new copy of the contents for a QDrag (which takes it).
    QMimeData *newMimeDataCopy() const;
    // Replaces the contents with a copy of the data (a drop arriving, a clipboard read).
    void setMimeData(const QMimeData *data);
    // Gives up a private pasteboard's contents.
    void releaseGlobally();

    // The MIME format a type travels under, and the type a MIME format stands for.
    static QString mimeTypeForType(const QString &type);
    static QString typeForMimeType(const QString &mimeType);

private:
    enum class Kind { General, Drag, Private };
    Pasteboard(Kind kind, QString name);
    // The contents: the clipboard's for the general pasteboard while an application runs.
    const QMimeData *contents() const;
    void publish();

    Kind kind_;
    QString name_;
    long changeCount_ = 0;
    QStringList declared_;
    std::unique_ptr<QMimeData> local_;
};

} // namespace ns
