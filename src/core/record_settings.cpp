#include "core/record_settings.h"

#include "comm/connection_settings.h"
#include "comm/serial_line.h"
#include "platform/codepage.h"

namespace qw::core {
namespace {

// The record keeps its prompt lists with their own separator character;
// the spine speaks of "|".
std::string WithBars(std::string list, char separator) {
    if (separator && separator != '|')
        for (auto& c : list)
            if (c == separator) c = '|';
    return list;
}

}  // namespace

void RecordSettings::Load(const StartupOptions& o) {
    settings::Lookup where = settings::LookUpSettingsFile(o.settingsName, o.settingsOrigin, o.settingsNamed, dirs_);
    settings::LoadResult r = settings::LoadSettings(state_, where);
    if (!r.message.empty()) dialogs_.Message("QuillWin", r.message);
    keysFile_ = r.keysFile;
    if (settings::NeedsFirstRun(r, state_)) {
        // Without a window as well: text in the user's code set is what
        // the local programs and hosts of this desktop send.
        settings::ApplyLocaleCodeSet(state_.record, platform::LocaleCodeSet());
        if (interactive_) {
            firstRun_ = true;
            continue_ = settings::RunFirstRun(state_.record, dialogs_, display ? display() : std::nullopt);
        }
    }
}

void RecordSettings::StartupDone() {
    if (firstRun_) return;
    if (state_.collectLive) state_.collectLive(state_.record);
    state_.loaded = settings::DiskImage(state_);
}

SpineSettings RecordSettings::Values() const {
    using namespace settings;
    const Record& rec = state_.record;
    SpineSettings v;
    v.autoConnect = Get(rec, kAutoConnect);
    v.connectionKind = Get(rec, kConnectionType);
    v.hostName = Get(rec, kHostName);
    v.phoneNumber = Get(rec, kDialNumber);
    int16_t startup = Get(rec, kStartupKey);
    v.startupKey = (startup > 0 && startup < 256) ? char(startup) : 0;
    v.runTimeLimitSeconds = Get(rec, kRunTimeLimit);
    v.terminalType = Get(rec, kTerminalType);
    v.printerName = Get(rec, kPrinterName);
    v.reviewLines = Get(rec, kReviewLines);
    v.autoLogin = Get(rec, kLoginWizard);
    char sep = Get(rec, kPromptSeparator);
    v.loginPrompts = WithBars(Get(rec, kLoginPrompts), sep);
    v.passwordPrompt = WithBars(Get(rec, kPasswordPrompts), sep);
    v.userName = Get(rec, kUserName);
    v.password = CurrentPassword(state_);
    v.autoLineFeed = Get(rec, kAutoLineFeed);
    v.halfDuplexLine = Get(rec, kHalfDuplexLine);
    v.inputDelayTenths = Get(rec, kInputDelay);
    v.keyboardLock = !Get(rec, kKeyboardLockDisabled);
    v.lockAfterReturn = v.keyboardLock && Get(rec, kHostSystem) == kHostImos;
    return v;
}

void RecordSettings::ApplyOverrides(const StartupOptions& o) {
    using namespace settings;
    Record& rec = state_.record;
    if (o.connectionKind != kKindNone) Set(rec, kConnectionType, o.connectionKind);
    if (!o.terminalType.empty()) Set(rec, kTerminalType, o.terminalType);
    if (o.localProgramNamed) {
        Set(rec, comm::kLocalCommand, o.localCommand);
    } else if (o.hostNamed) {
        const uint8_t kind = Get(rec, kConnectionType);
        if (kind == kKindModem) Set(rec, kDialNumber, o.host);
        else if (kind == kKindSerial) comm::StoreSerialTarget(comm::ParseSerialTarget(o.host), rec);
        else Set(rec, kHostName, o.host);
    }
    if (!o.credentials.empty()) {
        Set(rec, kUserName, o.UserName());
        // A password from the command line serves this run; it is never saved.
        if (o.credentials.find(':') != std::string::npos) SetPassword(state_, o.Password(), false);
    }
    if (afterOverrides) afterOverrides();
}

bool RecordSettings::ExitCheck(bool canCancel) {
    settings::ExitCheckOptions opts;
    // Without a person to answer, an unanswered question must not keep the
    // program from ending.
    opts.canCancel = canCancel && interactive_ && !unattended;
    opts.askPerson = !unattended;
    return settings::ExitCheck(state_, dialogs_, opts);
}

}  // namespace qw::core
