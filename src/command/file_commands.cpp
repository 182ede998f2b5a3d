// Files and folders: the output file, and copying, renaming, deleting and
// making files for scripts. Every file a word creates, changes or deletes is
// taken through Interpreter::FileToChange, which holds the host's rule and
// the download lock; a file only read is taken through FileToSend.

#include <cerrno>
#include <cstdio>

#include "command/interpreter.h"
#include "command/text.h"
#include "platform/files.h"
#include "text/hex.h"

namespace qw::command {
namespace {

bool Quiet(const Invocation& inv) { return inv.entry->word.ends_with("/S"); }

// Success: "/S" words reply "00".
void Done(Interpreter& interp, const Invocation& inv) {
    if (Quiet(inv)) interp.SetLineReply("00");
}

// A failure with the word's own message: "/S" words reply the code instead,
// and the error key takes over from the message when one is set.
void Fail(Interpreter& interp, Invocation& inv, std::string_view code, std::string_view message) {
    if (Quiet(inv)) return interp.SetLineReply(std::string(code));
    if (interp.DivertToErrorKey()) {
        inv.result = kResultDiverted;
        return;
    }
    if (!message.empty()) interp.User().Message(message);
}

// A name refused by the host's rule, whose refusal is on the status line.
void Refused(Interpreter& interp, Invocation& inv, std::string_view code) {
    if (Quiet(inv)) interp.SetLineReply(std::string(code));
    else interp.Failed(inv);
}

// The arguments of a file word after substitution, read as words (a name
// with blanks is quoted).
ArgReader FileArgs(Interpreter& interp, Invocation& inv) {
    return ArgReader(interp.Substitute(inv, inv.args.RestOfLine()));
}

// A name the user gives is found without regard to case when the exact one
// is missing; the host's names are taken exactly.
std::string Existing(Interpreter& interp, const Invocation& inv, const std::string& name) {
    if (interp.HostLimited(inv)) return name;
    return platform::FindFile(platform::NormalizeSeparators(name)).value_or(name);
}

// The checked path of a file to change, or nullopt after the refusal was
// reported ("03" for the "/S" words).
std::optional<std::string> Changeable(Interpreter& interp, Invocation& inv, const std::string& name) {
    bool outsideLock = false;
    std::optional<std::string> path = interp.FileToChange(inv, name, outsideLock);
    if (path) return path;
    if (outsideLock) Fail(interp, inv, "03", "OUTPUT FILES ALLOWED ONLY IN: " + interp.DownloadLock());
    else Refused(interp, inv, "03");
    return std::nullopt;
}

bool Exists(const std::string& path) { return platform::PathExists(path); }

// OPENO and OPENE (step by step as the output file's rules give them).
void OpenOutput(Interpreter& interp, Invocation& inv, bool append, bool fresh) {
    ArgReader args = FileArgs(interp, inv);
    std::string name = args.NextWord();
    if (name.empty() || !args.AtEnd()) return inv.Invalid();
    OutputFile& out = interp.State().output;
    if (out.IsOpen()) return Fail(interp, inv, "02", "AN OUTPUT FILE IS OPEN");
    // "LST:" is the printer setting's device; "WPRN" the printer itself.
    if (AsciiUpper(name) == "LST:") name = interp.printerName ? interp.printerName() : std::string("WPRN");
    if (AsciiUpper(name) == "WPRN") {
        if (!interp.printText) return Fail(interp, inv, "03", "FILE OR SUBDIRECTORY ERROR");
        out.OpenPrinter(interp.printText);
        return Done(interp, inv);
    }
    const std::optional<std::string> path = Changeable(interp, inv, append && !fresh ? Existing(interp, inv, name) : name);
    if (!path) return;
    if (append && !fresh && !platform::FileExists(*path)) return Fail(interp, inv, "01", "FILE NOT FOUND: " + name);
    OutputFile::Mode mode = append ? (fresh ? OutputFile::Mode::kReplace : OutputFile::Mode::kAppend)
                                   : (fresh ? OutputFile::Mode::kReplace : OutputFile::Mode::kCreate);
    int error = 0;
    if (out.Open(*path, mode, error)) return Done(interp, inv);
    if (error == EEXIST) return Fail(interp, inv, "01", "FILE EXISTS");
    Fail(interp, inv, "03", "FILE OR SUBDIRECTORY ERROR");
}

void DoCloseOutput(Interpreter& interp, Invocation& inv) {
    if (!inv.args.AtEnd()) return inv.Invalid();
    OutputFile& out = interp.State().output;
    if (!out.IsOpen()) return Done(interp, inv);
    if (interp.outputClosed) interp.outputClosed(out.Path());
    if (out.Close()) return Done(interp, inv);
    Fail(interp, inv, "01", "DISK ERROR ON: CLOSEO");
}

// WRITE text and WRITELINE text: substituted text (a quoted text without its
// quotes, DLE and two hex digits for a byte), WRITELINE with a line end.
void DoWrite(Interpreter& interp, Invocation& inv, bool lineEnd) {
    std::string text = interp.Substitute(inv, inv.args.RestOfLine(true, false));
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"') text = text.substr(1, text.size() - 2);
    text = text::DecodeDleHex(text);
    if (lineEnd) text += "\r\n";
    OutputFile& out = interp.State().output;
    if (!out.IsOpen()) return Fail(interp, inv, "01", "NO OUTPUT FILE OPEN");
    if (!out.Write(text)) Fail(interp, inv, "01", "DISK ERROR ON: " + out.Path());
}

void DoDelete(Interpreter& interp, Invocation& inv, bool message) {
    ArgReader args = FileArgs(interp, inv);
    const std::string name = args.NextWord();
    if (name.empty() || !args.AtEnd()) return inv.Invalid();
    const std::optional<std::string> path = Changeable(interp, inv, Existing(interp, inv, name));
    if (!path) return;
    if (platform::RemoveFile(*path) == 0) return Done(interp, inv);
    Fail(interp, inv, "01", message ? "UNABLE TO DELETE: " + name : std::string());
}

void DoRename(Interpreter& interp, Invocation& inv) {
    ArgReader args = FileArgs(interp, inv);
    const std::string from = args.NextWord(), to = args.NextWord();
    if (from.empty() || to.empty() || !args.AtEnd()) return inv.Invalid();
    const std::optional<std::string> source = Changeable(interp, inv, Existing(interp, inv, from));
    if (!source) return;
    const std::optional<std::string> target = Changeable(interp, inv, to);
    if (!target) return;
    if (!Exists(*source)) return Fail(interp, inv, "01", "FILE NOT FOUND: " + from);
    if (Exists(*target)) return Fail(interp, inv, "01", "FILE EXISTS:" + to);
    // The new name is taken only while it is free: a file made there since
    // the check is never replaced.
    const int err = platform::RenameNoReplace(*source, *target);
    if (err == 0) return Done(interp, inv);
    Fail(interp, inv, "01", err == EEXIST ? "FILE EXISTS:" + to : std::string("DISK ERROR ON: RENAME"));
}

// Copies the source into `write` in blocks of `block` bytes: a file (only a
// regular one: a pipe would hold the program up), or a URL's document.
bool CopyFrom(Interpreter& interp, const std::string& source, bool url, size_t block,
              const std::function<bool(std::string_view)>& write) {
    if (url) return interp.readUrl && interp.readUrl(source, write);
    std::FILE* in = platform::FileExists(source) ? std::fopen(source.c_str(), "rb") : nullptr;
    if (!in) return false;
    std::string buffer(block, '\0');
    bool ok = true;
    for (;;) {
        const size_t n = std::fread(buffer.data(), 1, block, in);
        if (n > 0) ok = write(std::string_view(buffer.data(), n));
        if (!ok || n < block) {
            ok = ok && !std::ferror(in);
            break;
        }
    }
    std::fclose(in);
    return ok;
}

// COPY from to: the source is a file that goes out, or a URL (its document
// is fetched); the copy is made beside the destination and takes its place
// whole. A destination that is a folder receives the file under its own
// name; "WPRN" is the printer, which takes the file in blocks of 250 bytes.
void DoCopy(Interpreter& interp, Invocation& inv) {
    ArgReader args = FileArgs(interp, inv);
    const std::string from = args.NextWord();
    std::string to = args.NextWord();
    if (from.empty() || to.empty() || !args.AtEnd()) return inv.Invalid();
    const bool url = from.find("://") != std::string::npos;
    if (url && interp.HostLimited(inv)) return Refused(interp, inv, "01");  // the host fetches nothing through us
    std::optional<std::string> source = url ? std::optional<std::string>(from) : interp.FileToSend(inv, from);
    if (!source) return Refused(interp, inv, "01");
    if (AsciiUpper(to) == "WPRN") {
        if (interp.printText && CopyFrom(interp, *source, url, 250, interp.printText)) return Done(interp, inv);
        return Fail(interp, inv, "01", "CAN'T COPY FILE");
    }
    if (!interp.HostLimited(inv) && platform::DirectoryExists(to)) {
        std::string name = platform::BaseName(url ? from.substr(0, from.find_first_of("?#")) : *source);
        if (name.empty() || name.find("://") != std::string::npos) name = "index.html";
        to = platform::JoinPath(to, name);
    }
    const std::optional<std::string> target = Changeable(interp, inv, to);
    if (!target) return;
    platform::StagedFile copy;
    const bool ok = copy.Open(*target) &&
                    CopyFrom(interp, *source, url, 2048, [&copy](std::string_view b) { return copy.Append(b); });
    if (ok && copy.Finish()) return Done(interp, inv);
    copy.Discard();
    Fail(interp, inv, "01", "CAN'T COPY FILE");
}

void DoMkdir(Interpreter& interp, Invocation& inv) {
    ArgReader args = FileArgs(interp, inv);
    const std::string name = args.NextWord();
    if (name.empty() || !args.AtEnd()) return inv.Invalid();
    const std::optional<std::string> path = Changeable(interp, inv, name);
    if (!path) return;
    if (platform::MakeDirectory(*path) == 0) return Done(interp, inv);
    Fail(interp, inv, "01", "CAN'T MAKE DIRECTORY");
}

void DoCd(Interpreter& interp, Invocation& inv) {
    ArgReader args = FileArgs(interp, inv);
    const std::string name = args.NextWord();
    if (name.empty() || !args.AtEnd()) return inv.Invalid();
    const std::string dir = Existing(interp, inv, name);
    if (platform::ChangeDirectory(platform::NormalizeSeparators(dir)) != 0)
        Fail(interp, inv, "01", "FILE OR SUBDIRECTORY ERROR");
}

// DOWNLOAD-DIR [folder] and DOWNLOAD-LOCK [folder]: the folder (an existing
// one, kept with a final separator) for output files, or none. The host's
// files go there too.
void DoDownloadFolder(Interpreter& interp, Invocation& inv, uint8_t mode) {
    settings::Record* rec = interp.Record();
    if (!rec) return interp.Failed(inv);
    ArgReader args = FileArgs(interp, inv);
    std::string dir = args.NextWord();
    if (!args.AtEnd()) return inv.Invalid();
    if (dir.empty()) {
        settings::Set(*rec, settings::kDownloadDir, std::string());
        settings::Set(*rec, settings::kDownloadDirMode, uint8_t(0));
    } else {
        std::optional<std::string> real = platform::RealPath(platform::NormalizeSeparators(dir));
        if (!real || !platform::DirectoryExists(*real)) return Fail(interp, inv, "01", "FILE OR SUBDIRECTORY ERROR");
        if (real->back() != '/') *real += '/';
        if (!settings::Set(*rec, settings::kDownloadDir, *real)) return inv.Invalid();
        settings::Set(*rec, settings::kDownloadDirMode, mode);
    }
    const ProgramFacts& facts = interp.Facts();
    if (facts.downloadDir) interp.State().downloadDir = facts.downloadDir();
    else if (!dir.empty()) interp.State().downloadDir = settings::Get(*rec, settings::kDownloadDir);
}

}  // namespace

void RegisterFileCommands(Interpreter& interp) {
    interp.Register(Action::kOpeno, [](Interpreter& i, Invocation& inv) { OpenOutput(i, inv, false, false); });
    interp.Register(Action::kOpenoS, [](Interpreter& i, Invocation& inv) { OpenOutput(i, inv, false, false); });
    interp.Register(Action::kOpenoN, [](Interpreter& i, Invocation& inv) { OpenOutput(i, inv, false, true); });
    interp.Register(Action::kOpene, [](Interpreter& i, Invocation& inv) { OpenOutput(i, inv, true, false); });
    interp.Register(Action::kOpeneS, [](Interpreter& i, Invocation& inv) { OpenOutput(i, inv, true, false); });
    interp.Register(Action::kOpeneN, [](Interpreter& i, Invocation& inv) { OpenOutput(i, inv, true, true); });
    interp.Register(Action::kCloseo, DoCloseOutput);
    interp.Register(Action::kCloseoS, DoCloseOutput);
    interp.Register(Action::kWrite, [](Interpreter& i, Invocation& inv) { DoWrite(i, inv, false); });
    interp.Register(Action::kWriteline, [](Interpreter& i, Invocation& inv) { DoWrite(i, inv, true); });
    interp.Register(Action::kDelete, [](Interpreter& i, Invocation& inv) { DoDelete(i, inv, true); });
    interp.Register(Action::kDeleteS, [](Interpreter& i, Invocation& inv) { DoDelete(i, inv, true); });
    interp.Register(Action::kDeleteN, [](Interpreter& i, Invocation& inv) { DoDelete(i, inv, false); });
    interp.Register(Action::kRename, DoRename);
    interp.Register(Action::kCopy, DoCopy);
    interp.Register(Action::kCopyS, DoCopy);
    interp.Register(Action::kMkdir, DoMkdir);
    interp.Register(Action::kMkdirS, DoMkdir);
    interp.Register(Action::kCd, DoCd);
    interp.Register(Action::kDownloadDir, [](Interpreter& i, Invocation& inv) { DoDownloadFolder(i, inv, 1); });
    interp.Register(Action::kDownloadLock, [](Interpreter& i, Invocation& inv) { DoDownloadFolder(i, inv, 2); });
}

}  // namespace qw::command
