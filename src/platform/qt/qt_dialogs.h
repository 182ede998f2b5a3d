#pragma once
#include <optional>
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
    int Choose(const ListChoice& choice) override;
    std::optional<std::string> AskOpenFileName(std::string_view caption, std::string_view fileType,
                                               std::string_view pattern, std::string_view proposed) override;
    std::optional<std::string> AskFolder(std::string_view caption, std::string_view proposed) override;
    std::optional<std::string> AskSaveFileName(std::string_view caption, std::string_view fileType,
                                               std::string_view pattern, std::string_view proposed) override;
    std::optional<std::string> AskText(std::string_view caption, std::string_view prompt,
                                       std::string_view proposed) override;
    std::optional<std::string> AskSecret(std::string_view caption, std::string_view prompt) override;
    void* parent = nullptr;  // the window (a QWidget)
};

}  // namespace qw::platform::qt
