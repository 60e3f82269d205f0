/*
 * Each override tests the switch first, so while it is set the base manager's undo state stays
 * untouched.
 */
#include "document/GVUndoManager.h"

bool GVUndoManager::canUndo() const {
    return !undoRedoDisabled_ && ns::UndoManager::canUndo();
}

bool GVUndoManager::canRedo() const {
    return !undoRedoDisabled_ && ns::UndoManager::canRedo();
}

void GVUndoManager::undo() {
    if (!undoRedoDisabled_) ns::UndoManager::undo();
}

void GVUndoManager::redo() {
    if (!undoRedoDisabled_) ns::UndoManager::redo();
}
