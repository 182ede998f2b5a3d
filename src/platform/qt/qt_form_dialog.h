#pragma once
// A settings form shown as a Qt dialog: one page as a plain dialog, more as
// a tabbed sheet. The controls work on the shadow record only.
#include <functional>
#include <optional>

#include "settings/forms.h"

class QWidget;

namespace qw::platform::qt {

// Shows `form` at `page`; each page the user saw is written into `shadow`
// when it is left and on OK. Returns the page shown last on OK, nullopt on
// Cancel (the shadow may then hold half an edit: drop it).
std::optional<int> RunFormDialog(QWidget* parent, const settings::Form& form, settings::Record& shadow, int page);

// For tests: the dialog is built, shown, handed to `drive` (which sets the
// controls and presses a button), and its result returned as above.
std::optional<int> RunFormDialogDriven(QWidget* parent, const settings::Form& form, settings::Record& shadow,
                                       int page, const std::function<void(QWidget& dialog)>& drive);

}  // namespace qw::platform::qt
