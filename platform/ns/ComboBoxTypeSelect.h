#pragma once

class QComboBox;
class QKeyEvent;

namespace ns {

// Type-select in a closed pop-up menu (QComboBox): letters typed one after another pick the first item
// whose title starts with them; the same letter again steps to the next item starting with it. Letters
// belong to one search when they were pressed within the keyboard input interval of each other, judged
// by the key events' own times when both have one (so that a program busy between two keys still takes
// "PNG" as one search), by the moments they are handled otherwise. Answers whether the key was used;
// the pop-up sends `activated` when the selection changes, as when the user picks an item.
bool typeSelectInComboBox(QComboBox *comboBox, const QKeyEvent *event);

} // namespace ns
