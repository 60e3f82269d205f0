/*
 * Checks how a document's change count, path, type and display name move with undo, saving,
 * autosaving and reverting. TextDocument supplies the reading and writing, notes the kind of each
 * write and edits its text with undo steps. The tests that edit turn off grouping by event and
 * open undo groups by hand, so that each step ends at a known place without an event loop. Files
 * are written to the system's temporary folder.
 */
#include "ns/Document.h"
#include "ns/NotificationCenter.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

// A document whose content is one line of text in its file.
class TextDocument : public ns::Document {
public:
    bool readFromFile(const QString &path, const QString &, ns::Error *error) override {
        QFile file(path);
        // A file that can't be opened is left to the base class, whose result is returned; the
        // revert from a missing file expects false.
        if (!file.open(QIODevice::ReadOnly)) return Document::readFromFile(path, {}, error);
        text = QString::fromUtf8(file.readAll());
        return true;
    }
    bool writeToFile(const QString &path, const QString &, SaveOperationType operation, const QString &,
                     ns::Error *error) override {
        // Noted before the file is opened, so a failed write is listed as well.
        operations.push_back(operation);
        QFile file(path);
        // The base class reports the failure: the save into a missing folder expects false and an
        // error with a domain.
        if (!file.open(QIODevice::WriteOnly)) return Document::writeToFile(path, {}, operation, {}, error);
        file.write(text.toUtf8());
        return true;
    }
    // Changes the text with an undo step, as a model setter does.
    void setText(const QString &value) {
        const QString old = text;
        // The old text is captured before it is replaced. Undoing calls setText again, which
        // registers the opposite step, and that one becomes the redo.
        undoManager()->registerUndoWithTarget(this, [this, old] { setText(old); });
        text = value;
    }

    QString text;
    std::vector<SaveOperationType> operations;
};

// The name is used as given, so each test picks names that the others don't use.
QString tempFile(const QString &name) {
    return QDir::temp().filePath(name);
}

TEST(DocumentTest, ChangeCountFollowsUndoAndRedo) {
    TextDocument document;
    auto *undo = document.undoManager();
    undo->setGroupsByEvent(false);
    EXPECT_FALSE(document.isDocumentEdited());
    undo->beginUndoGrouping();
    document.setText("a");
    undo->endUndoGrouping();
    // The count rises when the group closes, by one for the whole group.
    EXPECT_EQ(document.changeCount(), 1);
    // A nested group is part of its parent's step.
    undo->beginUndoGrouping();
    undo->beginUndoGrouping();
    document.setText("b");
    undo->endUndoGrouping();
    undo->endUndoGrouping();
    EXPECT_EQ(document.changeCount(), 2);
    // A group that records nothing is no change.
    undo->beginUndoGrouping();
    undo->endUndoGrouping();
    EXPECT_EQ(document.changeCount(), 2);
    undo->undo();
    undo->undo();
    // Two undos take the count from 2 back to 0, which is the unedited state, and the text back to
    // empty.
    EXPECT_FALSE(document.isDocumentEdited());
    EXPECT_EQ(document.text, QString());
    // Redoes only the first step, so the count is 1 and the text "a", not "b".
    undo->redo();
    EXPECT_EQ(document.changeCount(), 1);
    EXPECT_EQ(document.text, QString("a"));
}

TEST(DocumentTest, SaveKindsDecidePathTypeAndChangeCount) {
    TextDocument document;
    document.text = "saved";
    // Marks an edit without an undo step, so the saves below have a change to keep or to clear.
    document.updateChangeCount(ns::Document::ChangeType::ChangeDone);
    const QString path = tempFile("document-save.txt");
    const QString copyPath = tempFile("document-copy.txt");
    EXPECT_FALSE(document.saveDocument()); // no file yet
    // SaveTo only writes a copy: the document takes over neither the path nor a clean state from
    // it.
    ASSERT_TRUE(document.saveToFile(copyPath, "public.plain-text", ns::Document::SaveOperationType::SaveTo));
    EXPECT_TRUE(document.filePath().isEmpty());
    EXPECT_TRUE(document.isDocumentEdited());
    // SaveAs makes the file the document's own, so path, type and name follow it and the change
    // count is cleared.
    ASSERT_TRUE(document.saveToFile(path, "public.plain-text", ns::Document::SaveOperationType::SaveAs));
    EXPECT_EQ(document.filePath(), path);
    EXPECT_EQ(document.fileType(), QString("public.plain-text"));
    EXPECT_EQ(document.displayName(), QString("document-save.txt"));
    EXPECT_FALSE(document.isDocumentEdited());

    // Autosave writes in place only when something changed since the last one.
    EXPECT_TRUE(document.autosave());
    // The two writes are SaveTo and SaveAs; the autosave reported success without a third.
    EXPECT_EQ(document.operations.size(), 2u);
    document.updateChangeCount(ns::Document::ChangeType::ChangeDone);
    EXPECT_TRUE(document.autosave());
    EXPECT_EQ(document.operations.back(), ns::Document::SaveOperationType::AutosaveInPlace);
    EXPECT_FALSE(document.hasUnautosavedChanges());
    // Autosaving in place settles only the unautosaved changes; the document still counts as
    // edited.
    EXPECT_TRUE(document.isDocumentEdited());

    ns::Error error;
    EXPECT_FALSE(document.saveToFile(tempFile("missing-folder/x.txt"), "public.plain-text",
                                     ns::Document::SaveOperationType::Save, &error));
    EXPECT_FALSE(error.domain().isEmpty());
    // A failed save leaves the document on its earlier file.
    EXPECT_EQ(document.filePath(), path);
}

TEST(DocumentTest, RevertDropsChangesAndUndoHistory) {
    const QString path = tempFile("document-revert.txt");
    {
        // The inner scope closes the file, which flushes the text to disk before the document
        // reads it.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("on disk");
    }
    TextDocument document;
    ASSERT_TRUE(document.initWithContentsOfFile(path, "public.plain-text"));
    EXPECT_EQ(document.text, QString("on disk"));
    document.undoManager()->setGroupsByEvent(false);
    document.undoManager()->beginUndoGrouping();
    document.setText("edited");
    document.undoManager()->endUndoGrouping();
    ASSERT_TRUE(document.isDocumentEdited());
    ASSERT_TRUE(document.revertToContentsOfFile(path, "public.plain-text"));
    EXPECT_EQ(document.text, QString("on disk"));
    EXPECT_FALSE(document.isDocumentEdited());
    // The undo steps belong to the text that was dropped, so they go with it.
    EXPECT_FALSE(document.undoManager()->canUndo());
    EXPECT_FALSE(document.revertToContentsOfFile(tempFile("no-such-file"), "public.plain-text"));
}

TEST(DocumentTest, CloseRunsOnceAndDocumentsWithoutUndoManagerHaveNone) {
    TextDocument document;
    document.close();
    EXPECT_TRUE(document.isClosed());
    document.setHasUndoManager(false);
    // Without an undo manager the getter returns null, which callers have to expect.
    EXPECT_EQ(document.undoManager(), nullptr);
}

} // namespace

// A change recorded in a group that has not closed yet (its event has not ended, or the group was
// left open) already makes the document edited, so closing asks about it.
TEST(DocumentTest, AChangeInAGroupStillOpenIsAnEdit) {
    TextDocument document;
    auto *undo = document.undoManager();
    undo->setGroupsByEvent(false);
    undo->beginUndoGrouping();
    EXPECT_FALSE(document.isDocumentEdited()) << "an open group without actions is no change";
    document.setText("a");
    // The count waits for the group to close, while isDocumentEdited() already looks at the open
    // group: 0 changes, yet edited.
    EXPECT_EQ(document.changeCount(), 0);
    EXPECT_TRUE(document.isDocumentEdited());
    undo->endUndoGrouping();
    EXPECT_EQ(document.changeCount(), 1);
    undo->undo();
    EXPECT_FALSE(document.isDocumentEdited());
}

// Saving under a new name retitles: the display name follows the file, a set name gives way to it.
TEST(DocumentTest, TheDisplayNameFollowsTheFile) {
    TextDocument document;
    int changes = 0;
    // Passing the document as the object limits the observer to its own name changes.
    auto token = ns::NotificationCenter::defaultCenter().addObserverForName(
        ns::Document::DisplayNameDidChangeNotification, &document,
        [&](const ns::Notification &) { ++changes; });
    // The name of a document with neither a file nor a set name.
    EXPECT_EQ(document.displayName(), QStringLiteral("Untitled"));
    document.setDisplayName(QStringLiteral("Imported.psd"));
    EXPECT_EQ(document.displayName(), QStringLiteral("Imported.psd"));
    EXPECT_GE(changes, 1);
    const QString path = tempFile(QStringLiteral("display-name-test.txt"));
    ASSERT_TRUE(document.saveToFile(path, QStringLiteral("public.plain-text"),
                                    ns::Document::SaveOperationType::SaveAs));
    // The file name replaces the set name "Imported.psd", and the observer must have heard of this
    // change too.
    EXPECT_EQ(document.displayName(), QStringLiteral("display-name-test.txt"));
    EXPECT_GE(changes, 2);
    // The observer captures a local counter, so it is removed before the test returns.
    ns::NotificationCenter::defaultCenter().removeObserver(token);
    QFile::remove(path);
}
