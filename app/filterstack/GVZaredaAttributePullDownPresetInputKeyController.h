#pragma once

#include "filterstack/GVZaredaAttributeViewController.h"
#include "ns/Menu.h"
#include "ns/PopUpButton.h"

#include <QPointer>
#include <QPushButton>
#include <QUrl>
#include <functional>

// The look-up-table row: a pull-down of the tables in the program's "LUT" resource folder and the
// user's "LUTs" folder (sub-folders as submenus), "Other…" for any table file, and a button that shows
// the current table's file. The input holds the table file's bookmark data. Moving over the open menu
// previews each table without an undo step; closing it without a choice puts the chosen table back;
// a choice is one undo step. Main thread.
class GVZaredaAttributePullDownPresetInputKeyController : public GVZaredaAttributeViewController,
                                                          public ns::MenuDelegate {
    Q_OBJECT
public:
    using GVZaredaAttributeViewController::GVZaredaAttributeViewController;
    ~GVZaredaAttributePullDownPresetInputKeyController() override;
    QString className() const override {
        return QStringLiteral("GVZaredaAttributePullDownPresetInputKeyController");
    }
    void loadView() override;
    void cleanup() override;

    ns::PopUpButton *popUpButton() const { return popUpButton_; }
    QPushButton *showInFinderButton() const { return showInFinderButton_; }
    quint32 menuIsOpen() const { return menuIsOpen_; }

    // The folders the tables are listed from (the program's, then the user's; tests replace them).
    static QStringList lutFolders();
    using FolderProvider = std::function<QStringList()>;
    static void setLUTFolderProvider(FolderProvider provider);
    // Shows a file (or folder) in the desktop's file manager; tests replace it.
    using Revealer = std::function<void(const QString &path)>;
    static void setRevealer(Revealer revealer);

    // Fills a menu with the files of a folder: sorted case-insensitively, sub-folders as submenus, no
    // hidden files, each item titled with the file name without its extension (repeated titles
    // numbered "Name (2)") and carrying the file's URL.
    static void loadItemsAtFolder(ns::Menu *menu, const QString &folder);

    void selectCurrentObject();
    // Writes the table file as the input (one undo step); anything but a local file is logged.
    void assignURLToAttribute(const QVariant &object);
    Q_INVOKABLE void selectLUTFromFinderAction(QObject *sender = nullptr);
    Q_INVOKABLE void revealInFinderAction(QObject *sender = nullptr);
    static QStringList acceptableLUTSuffixes();

    // ---- ns::MenuDelegate ----
    void menuWillOpen(ns::Menu *menu) override;
    void menuDidClose(ns::Menu *menu) override;
    void menuWillHighlightItem(ns::Menu *menu, ns::MenuItem *item) override;

private:
    void itemChosen(ns::MenuItem *item);
    void preview(const QVariant &bookmark);
    void assignDelegate(ns::Menu *menu);

    QPointer<ns::PopUpButton> popUpButton_;
    QPointer<QPushButton> showInFinderButton_;
    quint32 menuIsOpen_ = 0;
    QVariant valueBeforeMenu_;
    bool previewed_ = false;
};
