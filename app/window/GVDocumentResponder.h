#pragma once

// The document's link in its window's responder chain: the standard document commands (save, save as,
// revert, undo, redo) and the document's own commands of the Edit, Image and Layer menus, each known
// by its action name, enabled and titled before a menu shows it or its shortcut fires.

#include "ns/Responder.h"

#include <QStringList>
#include <memory>

class GVDocument;

class GVDocumentResponder : public ns::Responder {
public:
    explicit GVDocumentResponder(std::weak_ptr<GVDocument> document);

    bool respondsToAction(const QString &action) const override;
    bool performAction(const QString &action, QObject *sender) override;
    // Enables (and titles or checks) the item of an action the document performs; other items are
    // left to the rest of the chain.
    bool validateMenuItem(ns::MenuItem *item) override;

    // Every action the document answers.
    static QStringList actionNames();

private:
    std::weak_ptr<GVDocument> document_;
};
