#pragma once

#include "ns/UndoManager.h"

// The document's undo manager: the platform manager with a switch that turns undo and redo off while
// a long interactive operation keeps one undo group open.
class GVUndoManager : public ns::UndoManager {
public:
    using ns::UndoManager::UndoManager;

    // While set, undo and redo do nothing and canUndo and canRedo answer false.
    bool undoRedoDisabled() const { return undoRedoDisabled_; }
    void setUndoRedoDisabled(bool disabled) { undoRedoDisabled_ = disabled; }

    bool canUndo() const override;
    bool canRedo() const override;
    void undo() override;
    void redo() override;

private:
    bool undoRedoDisabled_ = false;
};
