/*
 * Stores what one command shows and does, so that threads can share it. The getters hand out
 * copies taken under one mutex, and the setters change the fields under the same mutex. Script
 * functions are protected while they are stored here and released when replaced or when the entry
 * ends.
 */
#include "shell/KLABActionEntry.h"

#include "script/KJSValue.h"

// The bytes are made from the member, since the parameter has been moved from by then. This relies
// on title_ being declared before titleUTF8_ in the class.
KLABActionEntry::KLABActionEntry(QString uuid, QString title)
    : uuid_(std::move(uuid)), title_(std::move(title)), titleUTF8_(title_.toUtf8()) {}

// Balances the protect calls of replaceFunction. No lock is taken: nobody else may be using the
// entry by now.
KLABActionEntry::~KLABActionEntry() {
    if (kjsActionFunction_) kjsActionFunction_->unprotect();
    if (kjsValidateFunction_) kjsValidateFunction_->unprotect();
}

QVariant KLABActionEntry::representedObject() const {
    std::lock_guard lock(mutex_);
    return representedObject_;
}

void KLABActionEntry::setRepresentedObject(const QVariant &object) {
    std::lock_guard lock(mutex_);
    representedObject_ = object;
}

QString KLABActionEntry::title() const {
    std::lock_guard lock(mutex_);
    return title_;
}

QByteArray KLABActionEntry::titleUTF8() const {
    std::lock_guard lock(mutex_);
    return titleUTF8_;
}

void KLABActionEntry::setTitle(const QString &title) {
    std::lock_guard lock(mutex_);
    // Both forms change under one lock, so the matcher's bytes never lag behind a finished title
    // change.
    title_ = title;
    titleUTF8_ = title.toUtf8();
}

QString KLABActionEntry::shortcutText() const {
    std::lock_guard lock(mutex_);
    return shortcutText_;
}

void KLABActionEntry::setShortcutText(const QString &text) {
    std::lock_guard lock(mutex_);
    shortcutText_ = text;
}

QString KLABActionEntry::previewText() const {
    std::lock_guard lock(mutex_);
    return previewText_;
}

void KLABActionEntry::setPreviewText(const QString &text) {
    std::lock_guard lock(mutex_);
    previewText_ = text;
}

QUrl KLABActionEntry::openURL() const {
    std::lock_guard lock(mutex_);
    return openURL_;
}

void KLABActionEntry::setOpenURL(const QUrl &url) {
    std::lock_guard lock(mutex_);
    openURL_ = url;
}

KLABActionEntry::ValuePtr KLABActionEntry::kjsActionFunction() const {
    std::lock_guard lock(mutex_);
    return kjsActionFunction_;
}

KLABActionEntry::ValuePtr KLABActionEntry::kjsValidateFunction() const {
    std::lock_guard lock(mutex_);
    return kjsValidateFunction_;
}

// The caller holds mutex_, which is not recursive, so nothing called here may come back to the
// entry's accessors. The early return matters: releasing and protecting the same function again
// would leave it unprotected for a moment. A null function just clears the slot.
void KLABActionEntry::replaceFunction(ValuePtr &slot, const ValuePtr &function) {
    if (slot == function) return;
    if (slot) slot->unprotect();
    slot = function;
    if (slot) slot->protect();
}

// The runtime is not used; the function value is all that is stored.
void KLABActionEntry::setActionHandler(const ValuePtr &function, const RuntimePtr &) {
    std::lock_guard lock(mutex_);
    replaceFunction(kjsActionFunction_, function);
}

void KLABActionEntry::setValidateHandler(const ValuePtr &function, const RuntimePtr &) {
    std::lock_guard lock(mutex_);
    replaceFunction(kjsValidateFunction_, function);
}

// The caller gets a copy and runs it after the lock is released. Run under the lock, a block that
// calls setTitle on its own entry would block forever.
KLABActionEntry::ActionBlock KLABActionEntry::actionBlock() const {
    std::lock_guard lock(mutex_);
    return actionBlock_;
}

void KLABActionEntry::setActionBlock(ActionBlock block) {
    std::lock_guard lock(mutex_);
    actionBlock_ = std::move(block);
}

KLABActionEntry::ValidateBlock KLABActionEntry::validateBlock() const {
    std::lock_guard lock(mutex_);
    return validateBlock_;
}

void KLABActionEntry::setValidateBlock(ValidateBlock block) {
    std::lock_guard lock(mutex_);
    validateBlock_ = std::move(block);
}
