#include "transfer/progress.h"

#include "platform/files.h"

namespace qw::transfer {

std::string FormatElapsed(uint64_t ticks) {
    const uint64_t seconds = (ticks + 9) * 92 / 1675;
    std::string s = std::to_string(seconds / 60) + ":";
    if (seconds % 60 < 10) s += '0';
    return s + std::to_string(seconds % 60);
}

int PercentDone(const EngineRecord& r) {
    if (r.fileSize == 0) return 0;
    const uint64_t done = std::min(r.bytesTransferred, r.fileSize);
    return int((done * 100 + r.fileSize / 2) / r.fileSize);
}

uint64_t BytesPerSecond(const EngineRecord& r, uint64_t elapsedMs) {
    return elapsedMs ? r.bytesTransferred * 1000 / elapsedMs : 0;
}

long SecondsLeft(const EngineRecord& r, uint64_t elapsedMs) {
    const uint64_t rate = BytesPerSecond(r, elapsedMs);
    if (r.fileSize == 0 || rate == 0) return -1;
    return long((r.RemainingBytes() + rate - 1) / rate);
}

std::vector<std::pair<std::string, std::string>> ProgressLines(const ProgressFields& f) {
    const EngineRecord& r = f.record;
    std::string name = r.fileName;
    // A long path keeps its end, where the file's own name is.
    if (name.size() > 40) name = "..." + name.substr(name.size() - 40);
    const uint64_t bs = r.blockSize > 0 ? uint64_t(r.blockSize) : 0;
    const auto blocks = [bs](uint64_t n) { return bs ? (n + bs - 1) / bs : 0; };
    const long left = SecondsLeft(r, f.elapsedMs);
    std::string leftText = left < 0 ? "" : std::to_string(left / 60) + ":" + (left % 60 < 10 ? "0" : "") +
                                                std::to_string(left % 60);
    return {
        {"Protocol", std::string(ProtocolName(f.protocol))},
        {"Block check", std::string(BlockCheckName(r.blockCheck))},
        {"File name", name},
        {"File size", std::to_string(r.fileSize)},
        {"Block size", std::to_string(r.blockSize)},
        {"Total Blocks", std::to_string(bs ? r.fileSize / bs : 0)},
        {"Bytes transferred", std::to_string(r.bytesTransferred)},
        {"Bytes remaining", std::to_string(r.RemainingBytes())},
        {"Blocks transferred", std::to_string(bs ? r.bytesTransferred / bs : 0)},
        {"Blocks remaining", std::to_string(blocks(r.RemainingBytes()))},
        {"Block errors", std::to_string(r.blockErrors)},
        {"Total errors", std::to_string(r.totalErrors)},
        {"Elapsed time", FormatElapsed(MillisToTicks(f.elapsedMs))},
        {"Rate", std::to_string(BytesPerSecond(r, f.elapsedMs)) + " bytes/s"},
        {"Time left", leftText},
        {"Status", r.status},
    };
}

std::string ConsoleProgress::Line(const ProgressFields& f) {
    const EngineRecord& r = f.record;
    std::string s = std::string(ProtocolName(f.protocol)) + " " + platform::BaseName(r.fileName) + " " +
                    std::to_string(r.bytesTransferred);
    if (r.fileSize) s += "/" + std::to_string(r.fileSize) + " " + std::to_string(PercentDone(r)) + "%";
    s += " " + std::to_string(BytesPerSecond(r, f.elapsedMs)) + " B/s " + FormatElapsed(MillisToTicks(f.elapsedMs));
    if (r.totalErrors) s += " errors " + std::to_string(r.totalErrors);
    return s + " " + r.status;
}

void ConsoleProgress::Open(const ProgressFields& f) {
    open_ = true;
    lastLength_ = 0;
    Show(f);
}

void ConsoleProgress::Show(const ProgressFields& f) {
    if (!open_) return;
    std::string line = Line(f);
    const std::size_t length = line.size();
    if (length < lastLength_) line.append(lastLength_ - length, ' ');
    lastLength_ = length;
    platform::ConsoleWrite("\r" + line);
}

void ConsoleProgress::Close() {
    if (open_) platform::ConsoleWrite("\n");
    open_ = false;
}

}  // namespace qw::transfer
