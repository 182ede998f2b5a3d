#pragma once
// What the host is told about mouse buttons. Two encodings exist: the
// program's own (ESC [ 0x1F, a digit, P or R, two position characters), with a
// flag per button and direction, and the button-event form (ESC [ M, a button
// byte, two position characters) that most UNIX programs ask for with
// ESC [ ? 1000 h. Both carry a position as one byte, so a cell that does not
// fit in a byte is never reported: a clamped position would make the host act
// on a cell the user did not click.
#include <cstdint>
#include <string>

namespace qw::engine {

enum class MouseButton { Left, Middle, Right };

struct MouseModifiers {
    bool shift = false, ctrl = false, alt = false;
};

// The enables of the program's own reports (the bits of ESC [ Ps Y).
namespace mouse_enable {
inline constexpr uint16_t kLeftRelease = 1, kLeftPress = 2;
inline constexpr uint16_t kRightRelease = 32, kRightPress = 64;
inline constexpr uint16_t kMiddleRelease = 1024, kMiddlePress = 2048;
}  // namespace mouse_enable

class MouseReporting {
public:
    enum Mode { kOff = 0, kOwn = 1, kButtonEvents = 2 };

    // ESC [ Ps Y: the program's own reports when Ps has bit 0 or 1, else off.
    void SetOwnReports(int ps);
    // ESC [ ? 1000 h / l.
    void SetButtonEvents(bool on);
    void Reset() { *this = MouseReporting{}; }

    Mode mode() const { return mode_; }
    uint16_t enables() const { return enables_; }
    int lastColumn() const { return lastCol_; }
    int lastRow() const { return lastRow_; }

    // The report of a button press or release at a 1-based cell, empty when
    // none is due. The last event cell follows every button event, reported
    // or not.
    std::string Button(MouseButton b, bool press, int col, int row, MouseModifiers mods);

    // ESC [ 4 9 2 Z: the last event cell in the program's own form. The host
    // asked, so it always gets an answer; a cell beyond one byte is clamped.
    std::string PositionReply() const;

private:
    Mode mode_ = kOff;
    uint16_t enables_ = 0;
    int lastCol_ = 0, lastRow_ = 0;
};

}  // namespace qw::engine
