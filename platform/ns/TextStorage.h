#pragma once

#include "ns/AttributedString.h"

#include <vector>

namespace ns {

class LayoutManager;

// A mutable attributed string that tells its layout managers and observers about every change. Edits
// between beginEditing and endEditing (which nest) are gathered into one: the edited mask, the range
// they cover now and the change in length; at the outermost endEditing, or after each edit outside
// such a pair, the storage processes the editing: it posts WillProcessEditingNotification and
// DidProcessEditingNotification (object: the storage) on the default notification centre, then tells
// each attached layout manager, which lays out again when next asked. The storage object stays the
// same through every edit, so observers and layout managers stay valid. Main thread; other threads
// read a snapshot (a copy of the attributed string, which shares the characters until the next edit).
class TextStorage : public MutableAttributedString {
public:
    static const QString WillProcessEditingNotification;
    static const QString DidProcessEditingNotification;

    TextStorage() = default;
    explicit TextStorage(const QString &string, const AttributeDictionary &attributes = {})
        : MutableAttributedString(string, attributes) {}
    explicit TextStorage(const AttributedString &string) : MutableAttributedString(string) {}
    ~TextStorage() override;
    TextStorage(const TextStorage &) = delete;
    TextStorage &operator=(const TextStorage &) = delete;

    void beginEditing() override;
    void endEditing() override;
    bool isEditing() const { return editingDepth_ > 0; }

    // What the edit being gathered (or, while observers hear about it, just processed) changed.
    unsigned editedMask() const { return editedMask_; }
    Range editedRange() const { return editedRange_; }
    qsizetype changeInLength() const { return changeInLength_; }

    // Layout managers laid out from this text (not owned; a layout manager detaches itself when it is
    // destroyed, and the storage detaches its managers when it is).
    void addLayoutManager(LayoutManager *manager);
    void removeLayoutManager(LayoutManager *manager);
    const std::vector<LayoutManager *> &layoutManagers() const { return layoutManagers_; }

    // An immutable copy of the text as it is now.
    AttributedString snapshot() const { return AttributedString(*this); }

protected:
    void edited(unsigned mask, Range newRange, qsizetype changeInLength) override;

private:
    void processEditing();

    int editingDepth_ = 0;
    unsigned editedMask_ = 0;
    Range editedRange_;
    qsizetype changeInLength_ = 0;
    bool hasEdit_ = false;
    std::vector<LayoutManager *> layoutManagers_;
};

} // namespace ns
