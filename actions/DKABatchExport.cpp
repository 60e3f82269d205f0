/*
 * Sends each input file to the editor with one options map, which holds the format, the file name
 * and the destination folder. The folder is kept as bytes behind a mutex and can come from
 * "destinationPath" at construction, from the path field, or from "exportURLData" at the start of
 * a run; a folder already stored wins over that parameter. The same bytes fill the path field when
 * the view loads or the parameters change. The view's widgets exist once makeView has run, so the
 * methods that touch them test the pointers first.
 */
#include "DKABatchExport.h"

#include "DKAppleScript.h"
#include "DKGrabber.h"

#include "ns/KeyedArchive.h"
#include "ns/Log.h"
#include "ns/TypeIdentifier.h"

#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QLineEdit>
#include <QSlider>
#include <QWidget>

// The handler's two arguments match the list {entry, options} that runWithInput passes, in that
// order. The options travel as one record, so a new option needs a new key in the map but no
// change to this text.
const QString DKABatchExport::ScriptSource = QStringLiteral("on runOVMain(inputFile, passedOptions)\n"
                                                            "    tell application \"Orvia\"\n"
                                                            "        set doc to open inputFile\n"
                                                            "        tell doc\n"
                                                            "            autom export options passedOptions\n"
                                                            "        end tell\n"
                                                            "    end tell\n"
                                                            "end runOVMain\n");

namespace {

QString expandTilde(const QString &path) {
    // "~" and "~/Pictures" are expanded; mid(1) keeps the slash, so a home of "/Users/me" gives
    // "/Users/me/Pictures". A form such as "~other/x" is returned as it is.
    if (path == QLatin1String("~")) return QDir::homePath();
    if (path.startsWith(QLatin1String("~/"))) return QDir::homePath() + path.mid(1);
    return path;
}

} // namespace

DKABatchExport::DKABatchExport(const QVariantMap &definition, bool fromArchive)
    : DKBundleAction(definition, fromArchive) {
    const QVariantMap parameters = definition.value(QStringLiteral("ActionParameters")).toMap();
    const QVariant destination = parameters.value(QStringLiteral("destinationPath"));
    // The mere presence of "exportURLData" turns the older key off, whatever its value holds. An
    // empty text gives an empty URL and so stores empty data, the same state as having no folder.
    if (destination.metaType() == QMetaType::fromType<QString>() &&
        !parameters.contains(QStringLiteral("exportURLData")))
        setExportFolderBookmarkData(
            bookmarkDataForURL(QUrl::fromLocalFile(expandTilde(destination.toString()))));
}

QString DKABatchExport::utiForFileType(const QString &formatType) {
    // The names match exactly, case included. The two CMYK names share the identifier of their
    // plain format, so the colour mode cannot be told from the result and runWithInput takes it
    // from the name.
    static const QHash<QString, QString> types = {
        {QStringLiteral("Orvia"), QStringLiteral("com.kestrelloom.orvia")},
        {QStringLiteral("BMP"), QStringLiteral("com.microsoft.bmp")},
        {QStringLiteral("GIF"), QStringLiteral("com.compuserve.gif")},
        {QStringLiteral("JPEG"), QStringLiteral("public.jpeg")},
        {QStringLiteral("JPEG 2000"), QStringLiteral("public.jpeg-2000")},
        {QStringLiteral("PDF"), QStringLiteral("com.adobe.pdf")},
        {QStringLiteral("PNG"), QStringLiteral("public.png")},
        {QStringLiteral("PSD"), QStringLiteral("com.adobe.photoshop-image")},
        {QStringLiteral("TGA"), QStringLiteral("com.truevision.tga-image")},
        {QStringLiteral("TIFF"), QStringLiteral("public.tiff")},
        {QStringLiteral("JPEG (CMYK)"), QStringLiteral("public.jpeg")},
        {QStringLiteral("TIFF (CMYK)"), QStringLiteral("public.tiff")},
    };
    return types.value(formatType, QStringLiteral("public.png"));
}

QByteArray DKABatchExport::bookmarkDataForURL(const QUrl &url) {
    if (!url.isLocalFile() || url.toLocalFile().isEmpty()) return {};
    // A relative path is completed from the process's current directory, because
    // urlByResolvingBookmarkData refuses anything that is not absolute. Whether the folder exists
    // is not checked here.
    return QFileInfo(url.toLocalFile()).absoluteFilePath().toUtf8();
}

QUrl DKABatchExport::urlByResolvingBookmarkData(const QByteArray &data) {
    const QString path = QString::fromUtf8(data);
    // Callers test the result with isValid(), so unusable data must give an invalid URL instead of
    // one for a relative path.
    if (path.isEmpty() || !QDir::isAbsolutePath(path)) return {};
    return QUrl::fromLocalFile(path);
}

QUrl DKABatchExport::urlFromArchivedData(const QVariant &value) {
    if (value.metaType() == QMetaType::fromType<QByteArray>()) {
        // An archived URL object (older workflows wrote the old typed-stream form): its relative text
        // resolved against its base, read as plain values.
        const QByteArray data = value.toByteArray();
        // Bytes in neither archive form are kept as the value itself. The type comparison below
        // then finds no difference, and they are read as UTF-8 text further down.
        QVariant archived;
        if (ns::TypedStream::isTypedStream(data))
            archived = ns::TypedStream::unarchivedRootObject(data);
        else if (ns::KeyedArchive::isKeyedArchive(data))
            archived = ns::KeyedArchive::unarchivedRootObject(data);
        else
            archived = value;
        if (archived.metaType() == QMetaType::fromType<ns::ArchivedURL>()) {
            const QUrl url = archived.value<ns::ArchivedURL>().url();
            return url.isLocalFile() ? url : QUrl();
        }
        // An archive of a plain string is handled like that string given directly. The recursion
        // ends after one step, since a QString does not enter this branch; a root without a text
        // form becomes an empty string and so an invalid URL.
        if (archived.metaType() != value.metaType()) return urlFromArchivedData(archived.toString());
    }
    const QString text = value.metaType() == QMetaType::fromType<QByteArray>()
                             ? QString::fromUtf8(value.toByteArray())
                             : value.toString();
    if (text.startsWith(QLatin1String("file:"))) {
        const QUrl url(text);
        return url.isLocalFile() ? url : QUrl();
    }
    return QDir::isAbsolutePath(text) ? QUrl::fromLocalFile(text) : QUrl();
}

QByteArray DKABatchExport::exportFolderBookmarkData() const {
    // The copy is made under the lock, so the caller can go on using it while another folder is
    // stored.
    std::lock_guard lock(bookmarkLock_);
    return exportFolderBookmarkData_;
}

void DKABatchExport::setExportFolderBookmarkData(const QByteArray &data) {
    std::lock_guard lock(bookmarkLock_);
    exportFolderBookmarkData_ = data;
}

// Swaps the extension first and adds the text afterwards, so a suffix lands before the new
// extension. With "cat.png", a type whose extension is "jpg", the suffix "_$number$_$count$",
// number 2 and count 3, the result is "cat_2_3.jpg".
QString DKABatchExport::exportFileName(const QString &entry, const QString &typeIdentifier, qint64 renameTag,
                                       const QString &prefixPostfix, qint64 count, qint64 number) {
    QString name = QFileInfo(entry).fileName();
    const QString extension = ns::TypeIdentifier::preferredFilenameExtension(typeIdentifier);
    // A type without a known extension leaves the entry's own extension in place.
    if (!extension.isEmpty()) {
        const qsizetype dot = name.lastIndexOf(u'.');
        // Only the last extension goes: "a.b.png" becomes "a.b". A point at position 0 starts a
        // hidden file's name, so ".hidden" is kept whole and gets the new extension after it.
        if (dot > 0) name.truncate(dot);
        name += u'.' + extension;
    }
    if (prefixPostfix.isEmpty()) return name;
    QString text = prefixPostfix;
    text.replace(QLatin1String("$count$"), QString::number(count));
    text.replace(QLatin1String("$number$"), QString::number(number));
    if (renameTag == 1) return text + name;
    if (renameTag == 2) {
        const qsizetype dot = name.lastIndexOf(u'.');
        // With no extension to stay in front of, the text goes at the very end.
        if (dot <= 0) return name + text;
        return name.left(dot) + text + u'.' + name.mid(dot + 1);
    }
    // A run passes an empty text for tags of 0 or less, so from there this is reached just for
    // tags above 2. The name is still usable, only without the text.
    ns::log(QStringLiteral("Unknown renameTag: %1").arg(renameTag));
    return name;
}

QStringList DKABatchExport::runWithInput(const QStringList &input, DKActionError *) {
    const QVariantMap &p = parameters();
    const bool closeWhenFinished = p.value(QStringLiteral("closeWhenFinished")).toBool();
    const qint64 renameTag = p.value(QStringLiteral("renameTag")).toLongLong();
    const QVariant quality = p.value(QStringLiteral("compressionQuality"), 1);
    const bool hasURLData = p.contains(QStringLiteral("exportURLData"));
    // Dropping the text when no renaming is chosen makes exportFileName return before it looks at
    // the tag.
    const QString prefixPostfix =
        renameTag > 0 ? p.value(QStringLiteral("prefixPostfixValue")).toString() : QString();
    const QString formatType = p.value(QStringLiteral("formatType")).toString();

    // Tested before the script is compiled, so a run without any folder sends nothing to the
    // editor.
    if (!hasURLData && exportFolderBookmarkData().isEmpty()) {
        DKGrabber::beep();
        logMessageWithLevel(3, QStringLiteral("No exportURLData given"));
        ns::log(QStringLiteral("No exportURLData given"));
        return input;
    }
    // The folder found here stays stored, so a later run of the same object uses it without
    // reading the parameter again.
    if (hasURLData && exportFolderBookmarkData().isEmpty())
        setExportFolderBookmarkData(
            bookmarkDataForURL(urlFromArchivedData(p.value(QStringLiteral("exportURLData")))));

    DKScriptError compileError;
    const auto script = compiledScript(ScriptSource, &compileError);
    const qint64 count = input.size();
    qint64 number = 1;
    for (const QString &entry : input) {
        QVariantMap options{{QStringLiteral("uti"), utiForFileType(formatType)}};
        // "TIFF (CMYK)" yields "public.tiff" plus this flag. For other formats the key is left
        // out, not set to false.
        if (formatType.contains(QLatin1String("CMYK"))) options.insert(QStringLiteral("CMYK"), true);
        const QString fileName = exportFileName(entry, options.value(QStringLiteral("uti")).toString(),
                                                renameTag, prefixPostfix, count, number);
        // Read again for each entry, so a folder changed during the run applies to the entries
        // still to come. An "exportURLData" that gave no usable folder is also caught here, at the
        // first entry.
        const QByteArray bookmark = exportFolderBookmarkData();
        if (bookmark.isEmpty()) {
            DKGrabber::beep();
            ns::log(QStringLiteral("I don't have bookmark data for export location"));
            ns::log(compileError.message);
            return input;
        }
        options.insert(QStringLiteral("compressionQuality"), quality);
        options.insert(QStringLiteral("closeWhenFinished"), closeWhenFinished);
        options.insert(QStringLiteral("bookmarkData"), bookmark);
        options.insert(QStringLiteral("fileName"), fileName);
        callHandler(*script, {entry, options});
        // Counts positions in the input from 1, whatever the handler's outcome, so "$number$" runs
        // up to "$count$".
        ++number;
    }
    return input;
}

QWidget *DKABatchExport::makeView(QWidget *parent) {
    auto *view = new QWidget(parent);
    auto *layout = new QFormLayout(view);
    pathControl = new QLineEdit(view);
    pathControl->setObjectName(QStringLiteral("pathControl"));
    // With the view as context object the connection ends when the view is destroyed. The signal
    // comes on Return or loss of focus, not at each typed character.
    QObject::connect(pathControl, &QLineEdit::editingFinished, view, [this] { exportURLChangedAction(); });
    compressionQualitySlider = new QSlider(Qt::Horizontal, view);
    compressionQualitySlider->setRange(0, 100);
    prefixPostfixTextField = new QLineEdit(view);
    layout->addRow(QStringLiteral("Folder:"), pathControl);
    layout->addRow(QStringLiteral("Quality:"), compressionQualitySlider);
    layout->addRow(QStringLiteral("Prefix or suffix:"), prefixPostfixTextField);
    return view;
}

void DKABatchExport::awakeFromBundle() {
    const QByteArray bookmark = exportFolderBookmarkData();
    if (bookmark.isEmpty() || !pathControl) return;
    const QUrl url = urlByResolvingBookmarkData(bookmark);
    // Setting the text from code does not emit editingFinished, so loading the view does not store
    // the folder again.
    if (url.isValid()) pathControl->setText(url.toLocalFile());
}

void DKABatchExport::exportURLChangedAction() {
    if (!pathControl) return;
    const QByteArray bookmark = bookmarkDataForURL(QUrl::fromLocalFile(pathControl->text()));
    // Stored even when empty: clearing the field forgets the folder, and the next run falls back
    // on "exportURLData" or stops.
    setExportFolderBookmarkData(bookmark);
    if (bookmark.isEmpty()) ns::log(QStringLiteral("Couldn't make bookmark data"));
}

void DKABatchExport::parametersUpdated() {
    // Just an empty field is filled, so a path already shown or typed is not overwritten.
    if (pathControl && pathControl->text().isEmpty()) {
        const QByteArray bookmark = exportFolderBookmarkData();
        ns::log(QStringLiteral("need to set the URL. to: %1").arg(QString::fromUtf8(bookmark)));
        const QUrl url = urlByResolvingBookmarkData(bookmark);
        if (url.isValid()) {
            pathControl->setText(url.toLocalFile());
            // The parameter receives the plain path bytes, a form that urlFromArchivedData reads
            // back as an absolute path.
            mutableParameters().insert(QStringLiteral("exportURLData"), bookmark);
        } else {
            ns::log(QStringLiteral("Couldn't create URL data."));
        }
    }
    fileTypeChanged();
    fileNameChangeOptionChanged();
}

void DKABatchExport::fileTypeChanged() {
    if (!compressionQualitySlider) {
        ns::log(QStringLiteral("Cant' find _compressionQualitySlider"));
        return;
    }
    // The prefix test takes in "JPEG", "JPEG 2000" and "JPEG (CMYK)".
    compressionQualitySlider->setEnabled(
        parameters().value(QStringLiteral("formatType")).toString().startsWith(QLatin1String("JPEG")));
}

void DKABatchExport::fileNameChangeOptionChanged() {
    if (prefixPostfixTextField)
        prefixPostfixTextField->setEnabled(parameters().value(QStringLiteral("renameTag")).toLongLong() != 0);
}
