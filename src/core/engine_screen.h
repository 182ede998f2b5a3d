#pragma once
// The spine's port onto the terminal engine: the screen buffer, the host
// stream interpreter and the receive loop that feeds it from the link.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "charset/charset_state.h"
#include "comm/connection.h"
#include "core/services.h"
#include "core/tick_clock.h"
#include "engine/host_io.h"
#include "engine/interpreter.h"
#include "engine/screen_buffer.h"
#include "settings/settings_record.h"

namespace qw::core {

// The receive step with the host-invoked functions around it: the
// settings they read taken again, then the engine's step; and the tokens
// the engine hands off. The program's comes from the composition root;
// without one the engine's plain step runs and hand-offs are dropped.
class ReceivePort {
public:
    virtual ~ReceivePort() = default;
    virtual std::size_t Receive(engine::Interpreter& in, const std::function<bool()>& stop) = 0;
    virtual engine::HostFunctions& Invoked() = 0;
};

// What the screen asks of the program around it.
class ScreenEvents {
public:
    virtual ~ScreenEvents() = default;
    // The settings came from a file (the type then keeps the file's colours and tabs).
    virtual bool SettingsFileRead() const = 0;
    // True while the automatic login listens to every received printable
    // byte; each one then goes to ReceivedPrintable.
    virtual bool PrintablesWanted() const = 0;
    virtual void ReceivedPrintable(char c) = 0;
};

// Host bytes straight from the connection's receive ring.
class RingInput final : public engine::HostInput {
public:
    explicit RingInput(comm::Connection& c) : c_(c) {}
    std::span<const uint8_t> Peek() override;
    void Consume(std::size_t n) override { comm::ConsumeInput(c_, n); }

private:
    comm::Connection& c_;
};

class EngineScreen final : public ScreenPort, public engine::HostFunctions {
public:
    // Status texts and the host's soft characters go to `window` when it
    // takes them.
    EngineScreen(comm::Connection& link, const settings::Record& record, TickClock clock,
                 platform::DisplaySink& sink, WindowPort& window);

    bool InitMemory(long bytes, uint32_t reviewLines) override;
    bool SelectTerminalType(const std::string& name) override;
    void ClearAndHome() override;
    void ReceiveLoop() override;
    // The ring's unread bytes and those the engine gave back to read again.
    size_t BytesWaiting() const override { return link_.ring.Unread() + engine_.giveBack.size(); }
    void Bell() override;
    void StatusMessage(std::string_view text) override;
    void RefreshStatus(bool full) override;
    int Rows() const override { return screen_.buf.rows; }
    std::string RowText(int row) const override;
    int CursorRow() const override { return screen_.term.cursorRow; }
    int CursorCol() const override { return screen_.term.cursorCol; }
    uint64_t ChangeCount() const override { return changes_; }
    void ResetWriter() override;
    void ReleaseSavedRects() override { screen_.savedRects.clear(); }
    bool HostReady() const override { return engine_.hostReady; }
    void SetHostReady(bool ready) override { engine_.hostReady = ready; }
    uint64_t PromptCount() const override { return engine_.bells; }
    std::optional<int> ShownPage() const override {
        return screen_.pageSwitched ? std::optional<int>(screen_.currentPage) : std::nullopt;
    }

    // Replies the engine made for the host, whole, within `budget` bytes.
    std::string TakeReplies(std::size_t budget) override;
    bool RepliesWaiting() const override { return !replies_.Empty(); }
    // The program around the screen (none: no settings file, nobody listens).
    ScreenEvents* events = nullptr;

    // The program's character-set layer: the host's 8-bit set is decoded
    // through it as the settings say (set when the screen is made).
    charset::CharsetState* charsets = nullptr;
    // Takes the character-set settings again (after CHARSET changed them).
    void ApplyCharsets();

    engine::Screen& Screen() { return screen_; }
    engine::Interpreter& Engine() { return engine_; }
    bool Ready() const { return ready_; }

    // The host-invoked functions: they take the engine's hand-offs and run
    // the receive step (set by the program).
    ReceivePort* hostFunctions = nullptr;

    // engine::HostFunctions
    void Bell(engine::Interpreter& in, int when) override;
    void HostToken(engine::Interpreter& in, engine::Token token, const engine::ScanMatch& m,
                   std::span<const uint8_t> text) override;
    void ControlStringData(engine::Interpreter& in, std::span<const uint8_t> data) override;
    void ControlStringEnd(engine::Interpreter& in) override;

    // The engine and screen follow the record again (after a settings dialog).
    void ApplyConfig();

private:
    // The engine returned to the text screen (any text or cursor change): the
    // window is told once the step is over.
    void FollowGraphics();

    // The window's display sink, through which the link also learns every
    // new size of the screen (telnet NAWS, rlogin, the pty, SSH).
    class SizeReportingSink final : public platform::DisplaySink {
    public:
        SizeReportingSink(platform::DisplaySink& sink, comm::Connection& link) : sink_(sink), link_(link) {}
        void Resize(int columns, int totalRows) override;
        void DrawCells(int row, int col, const platform::Cell* cells, int count, const uint16_t* colours) override {
            sink_.DrawCells(row, col, cells, count, colours);
        }
        void ScrollRows(int top, int bottom, int n) override { sink_.ScrollRows(top, bottom, n); }
        void SetCursor(int row, int col, bool visible) override { sink_.SetCursor(row, col, visible); }
        void Beep() override { sink_.Beep(); }

    private:
        platform::DisplaySink& sink_;
        comm::Connection& link_;
    };

    comm::Connection& link_;
    const settings::Record& record_;
    WindowPort& window_;
    TickClock clock_;
    SizeReportingSink sink_;
    engine::Screen screen_;
    engine::Interpreter engine_;
    RingInput input_;
    engine::PendingReplies replies_;
    uint64_t changes_ = 0;
    bool ready_ = false;  // the screen memory exists
    bool loadingSoftChars_ = false;
    bool graphicsShown_ = false;  // what the window was last told
    bool sixelData_ = false;      // the control string being read is a picture
    int failedReplies_ = 0;
    std::string pendingStatus_;
    bool bellPending_ = false;
};

}  // namespace qw::core
