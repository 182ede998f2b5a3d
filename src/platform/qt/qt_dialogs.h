#pragma once
#include <string>

#include "platform/dialogs.h"

namespace qw::platform::qt {

// Real message boxes and choices, modal to the terminal window.
class QtDialogs final : public Dialogs {
public:
    void Message(std::string_view caption, std::string_view text) override;
    int Ask(std::string_view caption, std::string_view text,
            const std::vector<std::string>& answers) override;
    int ChooseFromList(std::string_view title, const std::vector<std::string>& items) override;
    void* parent = nullptr;  // the window (a QWidget)
};

}  // namespace qw::platform::qt
