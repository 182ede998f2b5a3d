#pragma once
// The program's questions on the outer terminal: a framed box over the
// screen with the caption, the text and the answers (or a line to type in);
// the same answers and results as the window's message boxes and input
// dialogs. A secret's characters are not shown.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console/console_keys.h"
#include "platform/dialogs.h"

namespace qw::platform::console {

// What a dialog needs of the front end.
class DialogHost {
public:
    enum class Wait { kInput, kRedraw, kEnd };
    virtual ~DialogHost() = default;
    // Waits for the next input: kRedraw after the terminal was resized (the
    // screen under the box is drawn again), kEnd when the run must end.
    virtual Wait NextInput(ConsoleInput& in) = 0;
    // The screen under the box, after the box is gone.
    virtual void RepaintScreen() = 0;
};

// A line being typed into a dialog.
struct LineEntry {
    std::u32string text;
    // Applies one input: a character is added, Backspace removes the last
    // one, Ctrl-U all of them. False for inputs that are not editing.
    bool Edit(const ConsoleInput& in);
    std::string Utf8() const;
    void Wipe();  // a secret leaves nothing behind
};

// The answer a key chooses in a question with `answers` (Left and Right,
// Tab and Shift-Tab move the choice, a letter chooses the answer it begins):
// -2 while undecided (`selected` follows), else the index, or -1 for Esc.
int AnswerKey(const ConsoleInput& in, const std::vector<std::string>& answers, int& selected);

class BoxDialogs final : public platform::Dialogs {
public:
    explicit BoxDialogs(DialogHost& host) : host_(host) {}
    void Message(std::string_view caption, std::string_view text) override;
    int Ask(std::string_view caption, std::string_view text, const std::vector<std::string>& answers) override;
    int ChooseFromList(std::string_view title, const std::vector<std::string>& items) override;
    // The text above the list, and the list opened on the selected item.
    int Choose(const ListChoice& choice) override;
    std::optional<std::string> AskOpenFileName(std::string_view caption, std::string_view fileType,
                                               std::string_view pattern, std::string_view proposed) override {
        return AskSaveFileName(caption, fileType, pattern, proposed);
    }
    std::optional<std::string> AskFolder(std::string_view caption, std::string_view proposed) override;
    std::optional<std::string> AskSaveFileName(std::string_view caption, std::string_view fileType,
                                               std::string_view pattern, std::string_view proposed) override;
    std::optional<std::string> AskText(std::string_view caption, std::string_view prompt,
                                       std::string_view proposed) override;
    std::optional<std::string> AskSecret(std::string_view caption, std::string_view prompt) override;

private:
    std::optional<std::string> AskLine(std::string_view caption, std::string_view prompt, std::string_view proposed,
                                       bool secret);
    DialogHost& host_;
};

}  // namespace qw::platform::console
