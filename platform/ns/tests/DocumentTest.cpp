#include "ns/Document.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

// A document whose content is one line of text in its file.
class TextDocument : public ns::Document {
public:
    bool readFromFile(const QString &path, const QString &, ns::Error *error) override {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) return Document::readFromFile(path, {}, error);
        text = QString::fromUtf8(file.readAll());
        return true;
    }
    bool writeToFile(const QString &path, const QString &, SaveOperationType operation, const QString &,
                     ns::Error *error) override {
        operations.push_back(operation);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly)) return Document::writeToFile(path, {}, operation, {}, error);
        file.write(text.toUtf8());
        return true;
    }
    // Changes the text with an undo step, as a model setter does.
    void setText(const QString &value) {
        const QString old = text;
        undoManager()->registerUndoWithTarget(this, [this, old] { setText(old); });
        text = value;
    }

    QString text;
    std::vector<SaveOperationType> operations;
};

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
    EXPECT_FALSE(document.isDocumentEdited());
    EXPECT_EQ(document.text, QString());
    undo->redo();
    EXPECT_EQ(document.changeCount(), 1);
    EXPECT_EQ(document.text, QString("a"));
}

TEST(DocumentTest, SaveKindsDecidePathTypeAndChangeCount) {
    TextDocument document;
    document.text = "saved";
    document.updateChangeCount(ns::Document::ChangeType::ChangeDone);
    const QString path = tempFile("document-save.txt");
    const QString copyPath = tempFile("document-copy.txt");
    EXPECT_FALSE(document.saveDocument()); // no file yet
    ASSERT_TRUE(document.saveToFile(copyPath, "public.plain-text", ns::Document::SaveOperationType::SaveTo));
    EXPECT_TRUE(document.filePath().isEmpty());
    EXPECT_TRUE(document.isDocumentEdited());
    ASSERT_TRUE(document.saveToFile(path, "public.plain-text", ns::Document::SaveOperationType::SaveAs));
    EXPECT_EQ(document.filePath(), path);
    EXPECT_EQ(document.fileType(), QString("public.plain-text"));
    EXPECT_EQ(document.displayName(), QString("document-save.txt"));
    EXPECT_FALSE(document.isDocumentEdited());

    // Autosave writes in place only when something changed since the last one.
    EXPECT_TRUE(document.autosave());
    EXPECT_EQ(document.operations.size(), 2u);
    document.updateChangeCount(ns::Document::ChangeType::ChangeDone);
    EXPECT_TRUE(document.autosave());
    EXPECT_EQ(document.operations.back(), ns::Document::SaveOperationType::AutosaveInPlace);
    EXPECT_FALSE(document.hasUnautosavedChanges());
    EXPECT_TRUE(document.isDocumentEdited());

    ns::Error error;
    EXPECT_FALSE(document.saveToFile(tempFile("missing-folder/x.txt"), "public.plain-text",
                                     ns::Document::SaveOperationType::Save, &error));
    EXPECT_FALSE(error.domain().isEmpty());
    EXPECT_EQ(document.filePath(), path);
}

TEST(DocumentTest, RevertDropsChangesAndUndoHistory) {
    const QString path = tempFile("document-revert.txt");
    {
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
    EXPECT_FALSE(document.undoManager()->canUndo());
    EXPECT_FALSE(document.revertToContentsOfFile(tempFile("no-such-file"), "public.plain-text"));
}

TEST(DocumentTest, CloseRunsOnceAndDocumentsWithoutUndoManagerHaveNone) {
    TextDocument document;
    document.close();
    EXPECT_TRUE(document.isClosed());
    document.setHasUndoManager(false);
    EXPECT_EQ(document.undoManager(), nullptr);
}

} // namespace
