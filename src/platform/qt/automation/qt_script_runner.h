#pragma once
// The script runner window on Qt: the script file (with an open dialog),
// the time-out and the language, then the list of procedures to start.
#include <memory>

#include "script/script_commands.h"

namespace qw::platform::qt {

class QtScriptRunner final : public script::ScriptRunnerView {
public:
    QtScriptRunner();
    ~QtScriptRunner() override;
    std::optional<script::ScriptRequest> AskScript() override;
    std::optional<std::size_t> ChooseProcedure(const std::vector<script::ScriptProcedure>& procedures) override;
    // The window while it is open (a QDialog), else nullptr.
    void* Window() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

}  // namespace qw::platform::qt
