/*
 * Keeps a document's edited state in step with its undo manager and its file. Undo notifications
 * reach the observers set up by observeUndoManager(), which turn them into updateChangeCount()
 * calls; loading, reverting and saving (except SaveTo) call the same method once the file work has
 * succeeded. Every count update ends in noteEditedState(), which posts only when the answer flips.
 * Changes in an undo group still open count as edits too, so that state can flip before the count
 * moves. Path and name changes are announced separately, through postDisplayNameChange().
 */
#include "ns/Document.h"

#include <QFileInfo>

namespace ns {

Document::Document() = default;

Document::~Document() {
    for (const ObserverToken &token : undoTokens_)
        NotificationCenter::defaultCenter().removeObserver(token);
}

QString Document::displayName() const {
    if (!displayName_.isEmpty()) return displayName_;
    return filePath_.isEmpty() ? QStringLiteral("Untitled") : QFileInfo(filePath_).fileName();
}

// An empty name removes the set one, and displayName() falls back to the file's name or
// "Untitled".
void Document::setDisplayName(const QString &name) {
    if (name == displayName_) return;
    displayName_ = name;
    postDisplayNameChange();
}

// The notification goes out even while a set name hides the file's name, so observers may read the
// same displayName() again.
void Document::setFilePath(const QString &path) {
    if (path == filePath_) return;
    filePath_ = path;
    postDisplayNameChange();
}

void Document::postDisplayNameChange() {
    NotificationCenter::defaultCenter().postNotificationName(DisplayNameDidChangeNotification, this);
}

void Document::noteEditedState() {
    const bool edited = isDocumentEdited();
    if (edited == editedTold_) return;
    // Stored before posting, so an observer that changes the document again is compared with the
    // state being told now.
    editedTold_ = edited;
    NotificationCenter::defaultCenter().postNotificationName(EditedStateDidChangeNotification, this);
}

// The count may go below zero: undoing one step after a save gives -1, which is still edited, and
// the redo brings it back to 0.
void Document::updateChangeCount(ChangeType change) {
    switch (change) {
    case ChangeType::ChangeDone:
    case ChangeType::ChangeRedone:
        ++changeCount_;
        break;
    case ChangeType::ChangeUndone:
        --changeCount_;
        break;
    case ChangeType::ChangeCleared:
        changeCount_ = autosavedChangeCount_ = 0;
        // Moves the baseline for the open group as well: what it recorded up to now no longer
        // makes the document edited, but the next recorded action does.
        recordedActionsAtClear_ = undoManager_ ? undoManager_->recordedActionCount() : 0;
        break;
    case ChangeType::ChangeAutosaved:
        // Leaves changeCount_ alone, so the document stays edited: at count 5 both become 5 and
        // nothing is left to autosave, until an undo to 4 makes them differ again.
        autosavedChangeCount_ = changeCount_;
        break;
    }
    noteEditedState();
}

UndoManager *Document::undoManager() {
    // Made through setUndoManager() so that the new manager is observed from its first group. The
    // result is null when none was set and hasUndoManager_ is false.
    if (!undoManager_ && hasUndoManager_) setUndoManager(std::make_shared<UndoManager>());
    return undoManager_.get();
}

void Document::setUndoManager(std::shared_ptr<UndoManager> manager) {
    auto &center = NotificationCenter::defaultCenter();
    for (const ObserverToken &token : undoTokens_)
        center.removeObserver(token);
    undoTokens_.clear();
    undoManager_ = std::move(manager);
    // Actions the new manager recorded before it came here are not counted as changes to this
    // document.
    recordedActionsAtClear_ = undoManager_ ? undoManager_->recordedActionCount() : 0;
    if (undoManager_) observeUndoManager();
    noteEditedState();
}

// Turning the flag off drops the present manager at once; turning it on makes none until
// undoManager() is called.
void Document::setHasUndoManager(bool flag) {
    hasUndoManager_ = flag;
    if (!flag) setUndoManager(nullptr);
}

void Document::observeUndoManager() {
    UndoManager *manager = undoManager_.get();
    undoCenter_ = &manager->notificationCenter();
    auto &center = *undoCenter_;
    // A top-level group closed outside undo and redo with something recorded is a new change (a group
    // left empty, for example by removeAllActions, adds no step); the replays count both ways.
    undoTokens_.push_back(center.addObserverForName(UndoManager::DidOpenUndoGroupNotification, manager,
                                                    [this, manager](const Notification &) {
                                                        // Level 1 just after an opening means the outermost
                                                        // group; nested groups must not overwrite the count
                                                        // taken there.
                                                        if (manager->groupingLevel() == 1)
                                                            undoCountAtOpen_ = manager->undoCount();
                                                    }));
    undoTokens_.push_back(center.addObserverForName(
        UndoManager::DidCloseUndoGroupNotification, manager, [this, manager](const Notification &) {
            // Only the close that returns to level 0 can add a step. Groups closed during undo or
            // redo are left to the two observers below, or one action would count twice.
            if (manager->groupingLevel() != 0 || manager->isUndoing() || manager->isRedoing()) return;
            // At the level limit the oldest step goes as the new one comes, so the count stays.
            const int levels = manager->levelsOfUndo();
            // For example, 3 steps at the opening and 4 at the close is one new step.
            const bool pushed = manager->undoCount() > undoCountAtOpen_ ||
                                (levels > 0 && manager->undoCount() == levels && undoCountAtOpen_ == levels);
            if (pushed) updateChangeCount(ChangeType::ChangeDone);
        }));
    undoTokens_.push_back(center.addObserverForName(
        UndoManager::DidUndoChangeNotification, manager,
        [this](const Notification &) { updateChangeCount(ChangeType::ChangeUndone); }));
    undoTokens_.push_back(center.addObserverForName(
        UndoManager::DidRedoChangeNotification, manager,
        [this](const Notification &) { updateChangeCount(ChangeType::ChangeRedone); }));
    // A change recorded into a group still open, or such changes gone without a step (discarded,
    // taken back, removed).
    undoTokens_.push_back(center.addObserverForName(UndoManager::OpenChangesDidChangeNotification, manager,
                                                    [this](const Notification &) { noteEditedState(); }));
}

bool Document::readFromFile(const QString &path, const QString &, Error *error) {
    if (error)
        *error = Error(QStringLiteral("NSCocoaErrorDomain"), 256,
                       QStringLiteral("The document could not be read from %1.").arg(path));
    return false;
}

bool Document::writeToFile(const QString &path, const QString &, SaveOperationType, const QString &,
                           Error *error) {
    if (error)
        *error = Error(QStringLiteral("NSCocoaErrorDomain"), 512,
                       QStringLiteral("The document could not be written to %1.").arg(path));
    return false;
}

// A failed read leaves path, type and count as they were. Clearing comes last, so steps recorded
// while reading do not leave the document edited.
bool Document::initWithContentsOfFile(const QString &path, const QString &type, Error *error) {
    if (!readFromFile(path, type, error)) return false;
    setFilePath(path);
    setFileType(type);
    updateChangeCount(ChangeType::ChangeCleared);
    return true;
}

bool Document::saveToFile(const QString &path, const QString &type, SaveOperationType operation,
                          Error *error) {
    willSave(operation);
    // Looked up before writing, since afterwards the new file itself would be found; empty when
    // nothing is being replaced.
    const QString original = QFileInfo::exists(path) ? path : QString();
    const bool ok = writeToFile(path, type, operation, original, error);
    if (ok) {
        switch (operation) {
        case SaveOperationType::Save:
        case SaveOperationType::SaveAs:
            // The document is now the file: its windows take the file's name.
            displayName_.clear();
            setFilePath(path);
            // setFilePath() is silent when the path is unchanged, so this post is what announces
            // the dropped name on a plain save.
            postDisplayNameChange();
            setFileType(type);
            updateChangeCount(ChangeType::ChangeCleared);
            break;
        case SaveOperationType::AutosaveInPlace:
            setFilePath(path);
            updateChangeCount(ChangeType::ChangeAutosaved);
            break;
        case SaveOperationType::AutosaveElsewhere:
            updateChangeCount(ChangeType::ChangeAutosaved);
            break;
        case SaveOperationType::SaveTo:
            break;
        }
    }
    // Runs after a failed write too, with ok false and the document's path, type and count
    // untouched by the switch above.
    didSave(operation, ok);
    return ok;
}

bool Document::saveDocument(Error *error) {
    if (filePath_.isEmpty()) {
        if (error)
            *error = Error(QStringLiteral("NSCocoaErrorDomain"), 512,
                           QStringLiteral("The document has no file to save to."));
        return false;
    }
    return saveToFile(filePath_, fileType(), SaveOperationType::Save, error);
}

bool Document::autosave(Error *error) {
    // An untitled document also returns true here, so true does not prove that a file was written.
    if (!autosavesInPlace() || filePath_.isEmpty() || !hasUnautosavedChanges()) return true;
    return saveToFile(filePath_, fileType(), SaveOperationType::AutosaveInPlace, error);
}

bool Document::revertToContentsOfFile(const QString &path, const QString &type, Error *error) {
    if (!readFromFile(path, type, error)) return false;
    setFilePath(path);
    setFileType(type);
    // Emptying the history does not reset the count, so the clear below has to follow. The member
    // is used directly to avoid making a manager just to empty it.
    if (undoManager_) undoManager_->removeAllActions();
    updateChangeCount(ChangeType::ChangeCleared);
    return true;
}

// Only sets the flag: it neither saves nor looks at isDocumentEdited().
void Document::close() {
    if (closed_) return;
    closed_ = true;
}

} // namespace ns
