#pragma once
// "Macro and Key Edit": one key's definition at a time, shown as a script.
#include <functional>

#include "keyboard/key_map.h"

class QWidget;

namespace qw::platform::qt {

// Edits `map` in place (OK defines the selected key from the script,
// Delete removes its definition); `play` runs a key. For tests, `drive`
// gets the dialog once it shows.
void RunKeyEditor(QWidget* parent, keyboard::KeyMap& map, const std::function<void(keyboard::KeyCode)>& play,
                  const std::function<void(QWidget& dialog)>& drive = {});

}  // namespace qw::platform::qt
