// Gathering edits and telling observers and layout managers about them.

#include "ns/TextStorage.h"

#include "ns/LayoutManager.h"
#include "ns/NotificationCenter.h"

#include <algorithm>

namespace ns {

// Merges edits into one record of mask, range and length change, then hands it to notification
// observers and to the attached layout managers. Each change arrives through edited(); at nesting
// depth zero it is processed at once, otherwise the endEditing that brings the depth back to zero
// does it. Attaching and detaching keep the manager list and each manager's back pointer in step.
const QString TextStorage::WillProcessEditingNotification =
    QStringLiteral("NSTextStorageWillProcessEditingNotification");
const QString TextStorage::DidProcessEditingNotification =
    QStringLiteral("NSTextStorageDidProcessEditingNotification");

TextStorage::~TextStorage() {
    // The loop walks a copy, so it holds even if detaching a manager changes the member list.
    const std::vector<LayoutManager *> managers = layoutManagers_;
    for (LayoutManager *manager : managers)
        manager->setTextStorage(nullptr);
}

void TextStorage::beginEditing() {
    ++editingDepth_;
}

void TextStorage::endEditing() {
    // An endEditing without a matching beginEditing is ignored, so the depth cannot go negative.
    if (editingDepth_ == 0) return;
    if (--editingDepth_ == 0 && hasEdit_) processEditing();
}

void TextStorage::edited(unsigned mask, Range newRange, qsizetype delta) {
    if (!hasEdit_) {
        editedMask_ = mask;
        editedRange_ = newRange;
        changeInLength_ = delta;
        hasEdit_ = true;
    } else {
        // The gathered range moves with the edit: the part after an edit that lies before it shifts.
        qsizetype from = qsizetype(editedRange_.location), to = rangeEnd(editedRange_);
        const qsizetype editFrom = qsizetype(newRange.location);
        // Where the edit ended before the text changed. With 2..5 gathered and one character
        // inserted at 0 (newRange 0..1, delta 1) this is 0, so the gathered end moves from 5 to 6
        // and the union becomes 0..6.
        const qsizetype editOldEnd = rangeEnd(newRange) - delta;
        if (to >= editOldEnd)
            to += delta;
        else if (to > editFrom)
            to = rangeEnd(newRange);
        from = std::min(from, editFrom);
        to = std::max(to, rangeEnd(newRange));
        to = std::clamp(to, from, length());
        editedRange_ = makeRange(from, to - from);
        editedMask_ |= mask;
        changeInLength_ += delta;
    }
    if (editingDepth_ == 0) processEditing();
}

void TextStorage::processEditing() {
    NotificationCenter &center = NotificationCenter::defaultCenter();
    center.postNotificationName(WillProcessEditingNotification, this);
    center.postNotificationName(DidProcessEditingNotification, this);
    const std::vector<LayoutManager *> managers = layoutManagers_;
    for (LayoutManager *manager : managers)
        manager->processEditingForTextStorage(*this, editedMask_, editedRange_, changeInLength_);
    // Cleared last, because observers read the record through the accessors while they are being
    // told.
    hasEdit_ = false;
    editedMask_ = 0;
    changeInLength_ = 0;
}

void TextStorage::addLayoutManager(LayoutManager *manager) {
    if (!manager) return;
    if (std::find(layoutManagers_.begin(), layoutManagers_.end(), manager) != layoutManagers_.end()) return;
    if (manager->textStorage() && manager->textStorage() != this)
        manager->textStorage()->removeLayoutManager(manager);
    layoutManagers_.push_back(manager);
    manager->setTextStorage(this);
}

void TextStorage::removeLayoutManager(LayoutManager *manager) {
    auto it = std::find(layoutManagers_.begin(), layoutManagers_.end(), manager);
    if (it == layoutManagers_.end()) return;
    layoutManagers_.erase(it);
    if (manager->textStorage() == this) manager->setTextStorage(nullptr);
}

} // namespace ns
