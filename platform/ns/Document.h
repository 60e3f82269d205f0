#pragma once

#include "ns/Error.h"
#include "ns/NotificationCenter.h"
#include "ns/UndoManager.h"

#include <QString>
#include <memory>

namespace ns {

// The base of the application's documents: a file path and type, a change count kept in step with the
// undo manager, and the save, autosave, revert and close operations, whose reading and writing the
// subclass supplies by overriding readFromFile and writeToFile.
//
// The change count rises by one for every undo step recorded and every redo, falls by one for every
// undo, and returns to zero when the document is saved, reverted or told ChangeCleared; so undoing
// back to the saved state leaves the document unedited again. Used on the main thread.
class Document {
public:
    // The kinds of save, with the platform's numbers.
    enum class SaveOperationType {
        Save = 0,
        SaveAs = 1,
        SaveTo = 2,
        AutosaveElsewhere = 3,
        AutosaveInPlace = 4
    };
    enum class ChangeType { ChangeDone, ChangeUndone, ChangeRedone, ChangeCleared, ChangeAutosaved };

    Document();
    virtual ~Document();
    Document(const Document &) = delete;
    Document &operator=(const Document &) = delete;

    // ---- File and type ----
    // The absolute path of the document's file; empty for an untitled document.
    const QString &filePath() const { return filePath_; }
    virtual void setFilePath(const QString &path);
    virtual QString fileType() const { return fileType_; }
    virtual void setFileType(const QString &type) { fileType_ = type; }
    // The name the document's windows show: the name set with setDisplayName (a document made from a
    // file it does not save back to, such as an imported one), else the file's last path component,
    // else "Untitled". Saving to a file (Save, Save As) drops a set name, so the windows follow the file.
    QString displayName() const;
    void setDisplayName(const QString &name);
    // Posted on the default centre, with the document as object, whenever displayName may have changed
    // (a new file, a set name); window controllers retitle their windows.
    static inline const QString DisplayNameDidChangeNotification =
        QStringLiteral("NSDocumentDisplayNameDidChangeNotification");
    // Posted on the default centre, with the document as object, whenever isDocumentEdited changes
    // (a change, an undo back to the saved state, a redo, a save, a revert, a change recorded into an
    // open undo group); window controllers mark their windows modified or not.
    static inline const QString EditedStateDidChangeNotification =
        QStringLiteral("NSDocumentEditedStateDidChangeNotification");

    // ---- Changes ----
    void updateChangeCount(ChangeType change);
    int changeCount() const { return changeCount_; }
    // Edited: changes since the last save, or changes recorded in an undo group not closed yet (a
    // change is never lost for want of its group's end).
    // EditedStateDidChangeNotification tells when the answer changes.
    bool isDocumentEdited() const {
        return changeCount_ != 0 || (undoManager_ && undoManager_->hasOpenChanges() &&
                                     undoManager_->recordedActionCount() != recordedActionsAtClear_);
    }

    // ---- Undo ----
    // The document's undo manager; made on first use unless one was set (hasUndoManager decides).
    UndoManager *undoManager();
    // The same manager as a shared object, for helpers that keep it (a transform box's undo).
    std::shared_ptr<UndoManager> sharedUndoManager() {
        undoManager();
        return undoManager_;
    }
    // Replaces the undo manager (nullptr drops it) and follows the new one's steps in the change count.
    void setUndoManager(std::shared_ptr<UndoManager> manager);
    bool hasUndoManager() const { return hasUndoManager_; }
    void setHasUndoManager(bool flag);

    // ---- Reading and writing (the subclass's part) ----
    // Reads the file into the document. The base class fails.
    virtual bool readFromFile(const QString &path, const QString &type, Error *error);
    // Writes the document to the file. `originalPath` is the file being replaced, when there is one.
    // The base class fails.
    virtual bool writeToFile(const QString &path, const QString &type, SaveOperationType operation,
                             const QString &originalPath, Error *error);

    // Reads a document from a file: the path and type become the document's, the change count is
    // zero. False (with the error) when reading fails.
    bool initWithContentsOfFile(const QString &path, const QString &type, Error *error = nullptr);

    // Writes the document to `path`. Save and SaveAs make the path and type the document's and clear
    // the change count; SaveTo leaves them alone; the autosave kinds mark the changes autosaved.
    // The save hooks run around the writing (willSave, didSave with the result).
    bool saveToFile(const QString &path, const QString &type, SaveOperationType operation,
                    Error *error = nullptr);
    // Saves to the document's own file with the Save operation; false without a file.
    bool saveDocument(Error *error = nullptr);

    // Autosave: whether the document saves itself in its own file. The class answer (true) until a
    // subclass or the caller changes it for the document.
    virtual bool autosavesInPlace() const { return autosavesInPlace_; }
    void setAutosavesInPlace(bool flag) { autosavesInPlace_ = flag; }
    bool hasUnautosavedChanges() const { return changeCount_ != autosavedChangeCount_; }
    // Saves in place when the document autosaves in place, has a file and changes not autosaved yet.
    // True when nothing needed saving.
    bool autosave(Error *error = nullptr);

    // Reads the file again, dropping every change and the undo history.
    virtual bool revertToContentsOfFile(const QString &path, const QString &type, Error *error = nullptr);

    // Closes the document once; a second call does nothing. Subclasses extend it and call it last.
    virtual void close();
    bool isClosed() const { return closed_; }

protected:
    // Called around every save.
    virtual void willSave(SaveOperationType) {}
    virtual void didSave(SaveOperationType, bool) {}

private:
    void observeUndoManager();

    void postDisplayNameChange();
    // Posts EditedStateDidChangeNotification when isDocumentEdited differs from what was last told.
    void noteEditedState();

    QString filePath_;
    QString displayName_;
    QString fileType_;
    int changeCount_ = 0;
    int autosavedChangeCount_ = 0;
    int undoCountAtOpen_ = 0;
    // The undo manager's recorded actions when the changes were last cleared (saved, reverted).
    quint64 recordedActionsAtClear_ = 0;
    bool autosavesInPlace_ = true;
    bool hasUndoManager_ = true;
    bool closed_ = false;
    bool editedTold_ = false;
    std::shared_ptr<UndoManager> undoManager_;
    std::vector<ObserverToken> undoTokens_;
    NotificationCenter *undoCenter_ = &NotificationCenter::defaultCenter();
};

} // namespace ns
