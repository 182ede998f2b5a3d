#include "comm/connection_settings.h"

#include "comm/connection.h"
#include "settings/charset_settings.h"

namespace qw::comm {

void ReadConnectionSettings(const settings::Record& r, ConnectionSettings& s) {
    using namespace settings;
    s.statusLine = Get(r, kStatusLine);
    s.charDelay = Get(r, kCharDelay);
    s.lineDropPolicy = Get(r, kLineDropAction);
    s.hostName = Get(r, kHostName);
    s.kind = Get(r, kConnectionType);
    s.socksServer = Get(r, kSocksServer);
    s.keepAlive = Get(r, kKeepAlive);
    s.srpAuthentication = Get(r, kSrpAuthentication);
    s.encryption = Get(r, kSrpEncryption);
    s.stayaliveSeconds = Get(r, kStayAlive);
    s.debugWindow = Get(r, kCommDebug);
    s.telnetBareCr = Get(r, kTelnetCrNoNul);
    s.fullDuplex = Get(r, kFullDuplex);
    s.terminalType = Get(r, kTerminalType);
    s.termName = Get(r, kTerminalName);
    s.environment = Get(r, kEnvironment);
    s.loginUser = Get(r, kUserName);
    s.listSeparator = Get(r, kListSeparator);
    s.sendWindowSize = Get(r, kSendWindowSize);
    s.negotiateAtConnect = Get(r, kTelnetNegotiation);
    s.requestBinary = Get(r, kTelnetBinary);
    s.oldStyleScoansi = Get(r, kOldScoansi);
    s.localCommand = Get(r, kLocalCommand);
    s.backspace = BackspaceCharacter(r);
    charset::CharsetId text = charset::ScreenCharset(r);
    s.utf8Text = text == charset::kUtf8 || text == 65001;
    s.parity = Get(r, kParity);
    s.dataBits = Get(r, kDataBits);
    s.stopBits = Get(r, kStopBits);
    s.baud = Get(r, kBaud);
    s.port = Get(r, kPort);
    s.modemName = Get(r, kModemName);
    s.dialNumber = Get(r, kDialNumber);
    s.dialWaitTenths = Get(r, kDialWait);
    s.dialRetries = Get(r, kDialRetries);
    s.receiveQuiet = Get(r, kReceiveQuiet);
    s.modem = ModemConfigOf(Get(r, kModemConfig));
}

void WriteConnectionSettings(const ConnectionSettings& s, settings::Record& r) {
    using namespace settings;
    if (Get(r, kFullDuplex) != s.fullDuplex) Set(r, kFullDuplex, s.fullDuplex);
    if (Get(r, kCommDebug) != s.debugWindow) Set(r, kCommDebug, s.debugWindow);
    if (Get(r, kUserName) != s.loginUser) Set(r, kUserName, s.loginUser);
    if (Get(r, kBaud) != s.baud) Set(r, kBaud, s.baud);
}

}  // namespace qw::comm
