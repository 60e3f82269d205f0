#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

class KJSValue;
class KJSRuntime;

// One command of the command bar: a title, an optional shortcut and preview text, and what to do when
// it is chosen (a block or a script function, then an optional URL). The controller's entry table owns
// it; whoever registers it finishes it (blocks, texts, URL) right after registering. The responder the
// blocks receive is the object the bar was opened for (the key window's focus widget), possibly null.
// The fields may be read and written from any thread; blocks and script functions run on the main
// thread.
class KLABActionEntry {
public:
    using ActionBlock = std::function<void(QObject *responder)>;
    using ValidateBlock = std::function<bool(QObject *responder)>;
    using ValuePtr = std::shared_ptr<KJSValue>;
    using RuntimePtr = std::shared_ptr<KJSRuntime>;

    KLABActionEntry(QString uuid, QString title);
    // Releases the protection of both stored script functions.
    ~KLABActionEntry();
    KLABActionEntry(const KLABActionEntry &) = delete;
    KLABActionEntry &operator=(const KLABActionEntry &) = delete;

    // The score of the last fuzzy match that succeeded (0 at creation).
    int32_t lastScore() const { return lastScore_.load(std::memory_order_relaxed); }
    void setLastScore(int32_t score) { lastScore_.store(score, std::memory_order_relaxed); }

    QVariant representedObject() const;
    void setRepresentedObject(const QVariant &object);
    // The key of the entry in the index; fixed at registration.
    QString uuid() const { return uuid_; }
    QString title() const;
    // The title as UTF-8 bytes, what the fuzzy matcher reads.
    QByteArray titleUTF8() const;
    // A new title shows in the list and is matched in fuzzy mode and by the title lookups; the
    // full-text index keeps the title the entry was registered with.
    void setTitle(const QString &title);
    QString shortcutText() const;
    void setShortcutText(const QString &text);
    QString previewText() const;
    void setPreviewText(const QString &text);
    QUrl openURL() const;
    void setOpenURL(const QUrl &url);

    ValuePtr kjsActionFunction() const;
    ValuePtr kjsValidateFunction() const;
    // Nothing when the function is the one stored; otherwise the previous one's protection is released
    // and the new one is stored and protected.
    void setActionHandler(const ValuePtr &function, const RuntimePtr &runtime);
    void setValidateHandler(const ValuePtr &function, const RuntimePtr &runtime);

    ActionBlock actionBlock() const;
    void setActionBlock(ActionBlock block);
    ValidateBlock validateBlock() const;
    void setValidateBlock(ValidateBlock block);

private:
    static void replaceFunction(ValuePtr &slot, const ValuePtr &function);

    std::atomic<int32_t> lastScore_{0};
    const QString uuid_;
    mutable std::mutex mutex_; // guards every field below
    QVariant representedObject_;
    QString title_;
    QByteArray titleUTF8_;
    QString shortcutText_;
    QString previewText_;
    QUrl openURL_;
    ValuePtr kjsActionFunction_;
    ValuePtr kjsValidateFunction_;
    ActionBlock actionBlock_;
    ValidateBlock validateBlock_;
};

using KLABActionEntryPtr = std::shared_ptr<KLABActionEntry>;
