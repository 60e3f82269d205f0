#pragma once

#include "DKBundleAction.h"

#include <optional>

class QComboBox;

// Saves a copy of each input image in the chosen file type next to it, under the same base name with
// the type's extension, and answers the paths of the copies (also of copies that failed). The type
// is the parameter "fileUTI", else the menu's selection; a type without an extension is the error
// 101 of "Orvia Automator" and an empty answer, with nothing sent to the editor.
class DKAChangeType : public DKBundleAction {
public:
    using DKBundleAction::DKBundleAction;
    QString bundleName() const override { return QStringLiteral("FormatSwitch"); }

    QStringList runWithInput(const QStringList &input, DKActionError *error) override;

    void awakeFromNib() override;
    // The menu's action: the selection goes into the parameters.
    void fileTypeDidChange();
    void writeToDictionary(QVariantMap &dictionary) override;

    static std::optional<QString> extensionForUTI(const QString &typeIdentifier);
    static std::optional<QString> asSaveTypeForUTI(const QString &typeIdentifier);
    // The script with the save type in its fifth line.
    static QString scriptSource(const QString &saveType);
    // The menu's titles and type identifiers, in order.
    static const QList<std::pair<QString, QString>> &menuItems();

    static const QString ErrorDomain;
    static constexpr int NoExtensionError = 101;

    QComboBox *typeButton = nullptr;

protected:
    QWidget *makeView(QWidget *parent) override;

private:
    QString selectedTypeIdentifier() const;
};
