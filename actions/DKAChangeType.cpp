/*
 * Has the editor open each input file and save it under a path made by swapping the extension. The
 * menu's choice is written to the parameter "fileUTI", which a run prefers to the menu itself, so
 * the action also works without a view. One table, DKSaveTypes(), supplies both the extension and
 * the save type, and the latter is built into the script text. A run therefore compiles one script
 * and uses it for all its files.
 */
#include "DKAChangeType.h"

#include "DKAppleScript.h"

#include "ns/Log.h"

#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QWidget>

const QString DKAChangeType::ErrorDomain = QStringLiteral("Orvia Automator");

const QList<std::pair<QString, QString>> &DKAChangeType::menuItems() {
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid.
    static const QList<std::pair<QString, QString>> items = {
        {QStringLiteral("Orvia"), QStringLiteral("com.kestrelloom.orvia")},
        {QStringLiteral("BMP"), QStringLiteral("com.microsoft.bmp")},
        {QStringLiteral("GIF"), QStringLiteral("com.compuserve.gif")},
        {QStringLiteral("HEIC"), QStringLiteral("public.heic")},
        {QStringLiteral("JPEG"), QStringLiteral("public.jpeg")},
        {QStringLiteral("JPEG 2000"), QStringLiteral("public.jpeg-2000")},
        {QStringLiteral("Microsoft Icon"), QStringLiteral("com.microsoft.ico")},
        {QStringLiteral("PNG"), QStringLiteral("public.png")},
        {QStringLiteral("TGA"), QStringLiteral("com.truevision.tga-image")},
        {QStringLiteral("TIFF"), QStringLiteral("public.tiff")},
    };
    return items;
}

// The first matching entry wins. An identifier missing from the table gives no value, which
// runWithInput turns into its error.
std::optional<QString> DKAChangeType::extensionForUTI(const QString &typeIdentifier) {
    for (const DKSaveType &type : DKSaveTypes())
        if (type.typeIdentifier == typeIdentifier) return type.extension;
    return std::nullopt;
}

// Searches the same table as extensionForUTI, so a type that has an extension also has a save
// type. runWithInput relies on this when it takes the value without a test.
std::optional<QString> DKAChangeType::asSaveTypeForUTI(const QString &typeIdentifier) {
    for (const DKSaveType &type : DKSaveTypes())
        if (type.typeIdentifier == typeIdentifier) return type.saveType;
    return std::nullopt;
}

// The save type becomes part of the source itself, so each type needs a script compiled for it.
QString DKAChangeType::scriptSource(const QString &saveType) {
    return QStringLiteral("on runOVMain(inputFile, newPath, fileType)\n"
                          "    tell application \"Orvia\"\n"
                          "        set doc to open inputFile\n"
                          "        tell doc\n"
                          "            save as %1 in newPath with newloc\n"
                          "        end tell\n"
                          "    end tell\n"
                          "end runOVMain\n")
        .arg(saveType);
}

QWidget *DKAChangeType::makeView(QWidget *parent) {
    auto *view = new QWidget(parent);
    auto *layout = new QHBoxLayout(view);
    typeButton = new QComboBox(view);
    layout->addWidget(typeButton);
    QObject::connect(typeButton, &QComboBox::activated, view, [this] { fileTypeDidChange(); });
    return view;
}

void DKAChangeType::awakeFromNib() {
    if (typeButton) {
        // Clearing first keeps the titles from appearing twice when this runs again.
        typeButton->clear();
        for (const auto &[title, type] : menuItems())
            typeButton->addItem(title, type);
        const QVariant chosen = parameters().value(QStringLiteral("fileUTI"));
        // A type that is not in the menu leaves the first item selected. Choosing an index from
        // code does not emit activated, so the parameters are not changed by loading.
        if (chosen.isValid())
            for (int i = 0; i < typeButton->count(); ++i)
                if (typeButton->itemData(i).toString() == chosen.toString()) typeButton->setCurrentIndex(i);
    }
    DKBundleAction::awakeFromNib();
}

QString DKAChangeType::selectedTypeIdentifier() const {
    return typeButton && typeButton->currentIndex() >= 0 ? typeButton->currentData().toString() : QString();
}

void DKAChangeType::fileTypeDidChange() {
    ns::log(QStringLiteral("%1:%2").arg(QStringLiteral("-[DKAChangeType fileTypeDidChange:]")).arg(64));
    // Stored before parametersUpdated(), so whatever reacts to the call finds the new type.
    mutableParameters().insert(QStringLiteral("fileUTI"), selectedTypeIdentifier());
    parametersUpdated();
}

void DKAChangeType::writeToDictionary(QVariantMap &dictionary) {
    // Writes the menu's current choice even if the user never touched it. Without a view the key
    // is not set here.
    if (typeButton) dictionary.insert(QStringLiteral("fileUTI"), selectedTypeIdentifier());
    DKBundleAction::writeToDictionary(dictionary);
}

QStringList DKAChangeType::runWithInput(const QStringList &input, DKActionError *error) {
    QStringList output;
    const QString type = parameters().contains(QStringLiteral("fileUTI"))
                             ? parameters().value(QStringLiteral("fileUTI")).toString()
                             : selectedTypeIdentifier();
    // Looked up before any script is compiled; a failure leaves the output empty.
    const std::optional<QString> extension = extensionForUTI(type);
    if (!extension) {
        if (error)
            *error = {ErrorDomain,
                      NoExtensionError,
                      QStringLiteral("Could not find the image extension for this type"),
                      {}};
        return output;
    }
    const QString saveType = *asSaveTypeForUTI(type);
    const auto script = compiledScript(scriptSource(saveType));
    for (const QString &path : input) {
        const QFileInfo info(path);
        // The path without its extension (a point in a folder's name is no extension).
        const QString suffix = info.suffix();
        // Removes the suffix and its point: "/a.b/cat.png" gives "/a.b/cat", and "x.tar.gz" loses
        // just ".gz". A name that is nothing but a point and a suffix, such as ".png", is kept
        // whole, as otherwise no base name would remain.
        const QString base =
            suffix.isEmpty() || info.fileName() == u'.' + suffix ? path : path.chopped(suffix.size() + 1);
        const QString newPath = base + u'.' + *extension;
        output.append(newPath);
        callHandler(*script, {path, newPath, saveType});
    }
    return output;
}
