#include "platform/headless/headless_services.h"

namespace qw::platform {

void QueueDialogs::Message(std::string_view caption, std::string_view text) {
    shown.push_back(std::string(caption) + ": " + std::string(text));
}

int QueueDialogs::Ask(std::string_view caption, std::string_view text,
                      const std::vector<std::string>& choices) {
    shown.push_back(std::string(caption) + ": " + std::string(text));
    if (answers.empty()) return -1;
    int a = answers.front();
    answers.pop_front();
    return (a >= 0 && size_t(a) < choices.size()) ? a : -1;
}

int QueueDialogs::ChooseFromList(std::string_view title, const std::vector<std::string>& items) {
    shown.push_back(std::string(title));
    if (answers.empty()) return -1;
    int a = answers.front();
    answers.pop_front();
    return (a >= 0 && size_t(a) < items.size()) ? a : -1;
}

int QueueDialogs::Choose(const ListChoice& choice) {
    choices.push_back(choice);
    return ChooseFromList(choice.caption, choice.items);
}

std::optional<std::string> QueueDialogs::AskSaveFileName(std::string_view caption,
                                                         std::string_view, std::string_view,
                                                         std::string_view proposed) {
    shown.push_back(std::string(caption) + ": " + std::string(proposed));
    if (fileNames.empty()) return std::nullopt;
    std::string name = fileNames.front();
    fileNames.pop_front();
    return name;
}

std::optional<std::string> QueueDialogs::AskText(std::string_view caption, std::string_view prompt,
                                                 std::string_view proposed) {
    shown.push_back(std::string(caption) + ": " + std::string(prompt) + " " + std::string(proposed));
    if (texts.empty()) return std::nullopt;
    std::string text = texts.front();
    texts.pop_front();
    return text;
}

}  // namespace qw::platform
