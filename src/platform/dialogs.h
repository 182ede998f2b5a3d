#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qw::platform {

// A choice from a list in a dialog of its own: lines of text above the
// list, the item selected when it opens, and the labels of its two buttons.
struct ListChoice {
    std::string caption;
    std::vector<std::string> text;
    std::vector<std::string> items;
    int selected = 0;
    std::string accept = "OK";
    std::string reject = "Cancel";
};

// Message boxes and questions. The window build shows real dialogs; the
// headless build answers from a queue and refuses when the queue is empty.
class Dialogs {
public:
    virtual ~Dialogs() = default;
    virtual void Message(std::string_view caption, std::string_view text) = 0;
    // Asks a question with the given answers; returns the index of the answer
    // chosen, or -1 when the user closed the dialog without answering.
    virtual int Ask(std::string_view caption, std::string_view text,
                    const std::vector<std::string>& answers) = 0;
    // Lets the user pick one of `items`; returns its index or -1 on Cancel.
    virtual int ChooseFromList(std::string_view title, const std::vector<std::string>& items) = 0;
    // The same with the choice's text, selection and buttons; a front end
    // that cannot show them asks with the list alone.
    virtual int Choose(const ListChoice& choice) { return ChooseFromList(choice.caption, choice.items); }
    // The save-file dialog: `fileType` names the kind of file ("Defaults
    // files"), `pattern` its names ("*.def"), `proposed` the name offered.
    // Returns the chosen path, or nullopt on Cancel.
    virtual std::optional<std::string> AskSaveFileName(std::string_view caption,
                                                       std::string_view fileType,
                                                       std::string_view pattern,
                                                       std::string_view proposed) {
        (void)caption, (void)fileType, (void)pattern, (void)proposed;
        return std::nullopt;
    }
    // The open-file dialog: the same arguments, for a file that must exist;
    // `proposed` may name a folder to start in.
    virtual std::optional<std::string> AskOpenFileName(std::string_view caption,
                                                       std::string_view fileType,
                                                       std::string_view pattern,
                                                       std::string_view proposed) {
        (void)caption, (void)fileType, (void)pattern, (void)proposed;
        return std::nullopt;
    }
    // The folder browser; nullopt on Cancel.
    virtual std::optional<std::string> AskFolder(std::string_view caption, std::string_view proposed) {
        (void)caption, (void)proposed;
        return std::nullopt;
    }
    // Asks for a line of text with `prompt`, offering `proposed`; nullopt on
    // Cancel.
    virtual std::optional<std::string> AskText(std::string_view caption, std::string_view prompt,
                                               std::string_view proposed) {
        (void)caption, (void)prompt, (void)proposed;
        return std::nullopt;
    }
    // Asks for a secret (a password or passphrase) with `prompt`; what is
    // typed is not shown. nullopt on Cancel.
    virtual std::optional<std::string> AskSecret(std::string_view caption, std::string_view prompt) {
        (void)caption, (void)prompt;
        return std::nullopt;
    }
};

}  // namespace qw::platform
