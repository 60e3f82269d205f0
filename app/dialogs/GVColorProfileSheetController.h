#pragma once

#include "document/GVDocument.h"
#include "foundation/GVProfile.h"
#include "ns/PopUpButton.h"
#include "ns/WindowController.h"

#include <QCheckBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <functional>
#include <memory>

// The colour-profile sheet: assigns the document a new profile (the numbers kept, the picture
// changes) or converts it (the picture kept, the numbers change), with its working colour space and
// bit depth. Every choice is previewed on the canvas; OK commits them as one undo step, Cancel drops
// them. Its action menu imports a profile from an ICC file or an image and exports the document's
// profile. Kept in the open-object list while shown. Main thread.
class GVColorProfileSheetController : public ns::WindowController {
    Q_OBJECT
public:
    static GVColorProfileSheetController *colorProfileControllerForDocument(GVDocument &document);
    // Installs the sheet behind the document's "Assign Profile…" command.
    static void install();

    // The open panel of the import (a path, or empty when cancelled); tests replace it.
    using OpenPanelRunner = std::function<QString(QWidget *parent)>;
    static void setOpenPanelRunner(OpenPanelRunner runner);

    Q_INVOKABLE void okAction(QObject *sender = nullptr);
    Q_INVOKABLE void cancelAction(QObject *sender = nullptr);
    void profileDidChange(ns::MenuItem *item);
    void profileFullPathDidChange(ns::MenuItem *item);
    void workingProfileDidChange();
    void assignMatchMatrixDidChange();
    void edrDidChange();
    void imageDepthChangeAction();
    void chooseProfileAction();
    void exportDocumentProfileAction();
    // The chosen-file halves of the import and export; false after an alert.
    bool importProfileFromPath(const QString &path);
    bool exportDocumentProfileToPath(const QString &path);

    void reloadProfiles();
    void updateEDRButton();
    void updateDocumentPreview();

    // The profile of the chosen entry; none for the document's own or imported entry.
    GVProfile::Ref selectedProfile() const;
    bool profileHasChanged() const;
    QString originalProfileName() const;
    cg::ColorSpaceRef selectedProfileFromDisk() const { return selectedProfileFromDisk_; }
    QString selectedProfileFromDiskName() const { return selectedProfileFromDiskName_; }
    bool hasUnknownProfile() const { return hasUnknownProfile_; }
    bool shouldMatch() const;
    bool finished() const { return finished_; }

    ns::PopUpButton *workingProfilePopUpButton() const { return workingProfilePopUpButton_; }
    ns::PopUpButton *profilePopUpButton() const { return profilePopUpButton_; }
    ns::PopUpButton *imageDepthPopUpButton() const { return imageDepthPopUpButton_; }
    QToolButton *importExportButton() const { return importExportButton_; }
    QRadioButton *profileAssignButton() const { return assignButton_; }
    QRadioButton *profileMatchButton() const { return matchButton_; }
    QCheckBox *enableEDRButton() const { return enableEDRButton_; }
    QLabel *enableEDRInfoLabel() const { return enableEDRInfoLabel_; }
    QPushButton *okButton() const { return okButton_; }
    QPushButton *cancelButton() const { return cancelButton_; }

protected:
    QWidget *loadWindow() override;
    void awakeFromNib() override;

private:
    explicit GVColorProfileSheetController(GVDocument &document);
    void close();
    void chooseProfileEntry(ns::MenuItem *item);

    std::weak_ptr<GVDocument> document_;
    GVProfile::List listed_;
    bool hasUnknownProfile_ = false;
    GVProfile::Ref startProfile_;
    QString startWorkingProfile_;
    cg::ColorSpaceRef selectedProfileFromDisk_;
    QString selectedProfileFromDiskName_;
    bool finished_ = false;

    QPointer<ns::PopUpButton> workingProfilePopUpButton_, profilePopUpButton_, imageDepthPopUpButton_;
    QPointer<QToolButton> importExportButton_;
    QPointer<QRadioButton> assignButton_, matchButton_;
    QPointer<QCheckBox> enableEDRButton_;
    QPointer<QLabel> enableEDRInfoLabel_;
    QPointer<QPushButton> okButton_, cancelButton_;
};
