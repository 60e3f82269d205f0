#pragma once

#include <QString>
#include <functional>

namespace ns {
class Menu;
class MenuItem;
} // namespace ns

// The application's main menu, built in code. Every item without a target goes through the
// responder chain, so an item works in whichever window (document, start or preferences window) is
// key and is disabled when nobody answers it. Later parts of the program add their items to the
// menus found here by title. Command is Ctrl. Main thread.
namespace GVMainMenu {

// Titles of the top-level menus.
inline const QString ApplicationMenuTitle = QStringLiteral("Orvia");
inline const QString FileMenuTitle = QStringLiteral("File");
inline const QString EditMenuTitle = QStringLiteral("Edit");
inline const QString FilterMenuTitle = QStringLiteral("Filter");
inline const QString LayerMenuTitle = QStringLiteral("Layer");
inline const QString ViewMenuTitle = QStringLiteral("View");
inline const QString WindowMenuTitle = QStringLiteral("Window");
inline const QString HelpMenuTitle = QStringLiteral("Help");
inline const QString DebugMenuTitle = QStringLiteral("Debug");

// Builds the main menu and makes it the application's main menu (replacing an earlier one).
ns::Menu *build();

// What fills the Filter and Process menus (and adds the plug-ins' file actions) of each main menu
// built, once the rest of it is there: the plug-in manager installs it at start-up. Without it both
// menus stay empty.
using PluginMenusBuilder = std::function<void(ns::Menu *mainMenu)>;
void setPluginMenusBuilder(PluginMenusBuilder builder);
// The submenu of the main menu with the title, or null.
ns::Menu *submenuWithTitle(const QString &title);
// The submenu of the main menu (at any depth) with the object name ("recentItemsMenu",
// "exportPresetsMenu", "shareMenu", "legacyActionsMenu", "actionsMenu", "textStylesMenu",
// "filterMenu", "processMenu", "sanityMenu"), or null.
ns::Menu *submenuNamed(const QString &objectName);
// The dock menu: "New Image…", "New Image from Clipboard", "Show Start Window".
ns::Menu *buildDockMenu();
// The action names the dock menu (and so the desktop entry's actions) may run.
bool isDockMenuAction(const QString &actionName);

} // namespace GVMainMenu
