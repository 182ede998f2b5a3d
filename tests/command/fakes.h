#pragma once
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "command/interpreter.h"

namespace qw::command::testing {

struct FakeKeys : KeyMapPort {
    std::map<uint16_t, std::string> defs;
    std::vector<uint16_t> runs;
    std::optional<uint16_t> promptAnswer;
    std::vector<std::string> prompts;
    bool HasDefinition(uint16_t k) const override { return defs.count(k) != 0; }
    void StartRun(uint16_t k) override { runs.push_back(k); }
    void DefineUser(uint16_t k, const std::string& b, bool) override {
        if (b.empty()) defs.erase(k);
        else defs[k] = b;
    }
    std::optional<uint16_t> PromptKey(std::string_view p) override {
        prompts.emplace_back(p);
        return promptAnswer;
    }
};

struct FakeUser : UserPort {
    std::vector<std::string> status, messages, questions;
    bool answer = false;
    void Status(std::string_view t) override { status.emplace_back(t); }
    void Message(std::string_view t) override { messages.emplace_back(t); }
    bool YesNo(std::string_view t) override {
        questions.emplace_back(t);
        return answer;
    }
};

}  // namespace qw::command::testing
