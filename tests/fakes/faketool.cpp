// faketool: one program that the test bench installs into the test prefix's system folder under
// the names of Windows tools (pnputil.exe, dism.exe, sfc.exe, PrintBrm.exe, netsh.exe, ...).
// It records every call and then behaves as the test's scenario for that tool says.
//
// Tool name: the program's own file name without extension, in lower case ("pnputil").
// Folder:    %ORVANE_FAKE_DIR%; without it, the fake's own folder when that is a unit test's
//            scratch folder (named "orvane-test-..."), as a tool started with a clean
//            environment sees it; else C:\orvane-fakes.
// Scenario:  {folder}\{tool}.json (UTF-8). Missing: exit 0, no output.
// Call log:  {folder}\{tool}.calls.jsonl, one line per call:
//            {"tool","path","args","cmdline","cwd","elevated","pid","parent","env"}: "path" is
//            the program file that ran (which copy of the fake), "parent" the id of the process
//            that started it, "env" the environment it received (name: value; the hidden
//            "=C:" entries left out).
//
// Scenario keys, all optional:
//   "exit"      integer, or a string in decimal or "0x" hexadecimal ("0xC0000005")
//   "stdout", "stderr"   text
//   "repeat"    how many times stdout and stderr are written, taking turns (default 1): a
//               large count fills both pipes, so a reader that drains one before the other
//               makes the fake wait for ever
//   "encoding"  "utf8" (default), "utf16le" or "oem" (the OEM code page) for stdout and stderr
//   "delay_ms"  time to wait before exiting: a sleeping or hanging tool (up to 24 hours)
//   "moves"     [{"from", "to"}]: files or folders renamed first, as a program racing the
//               caller would; a rename the system refuses (a folder held open) is passed over
//   "dirs"      folders to create, with their parents
//   "files"     [{"path", "text"} or {"path", "base64"}], parents created
//   "copies"    [{"from", "into"}]: the file "from" copied into the folder "into" under its own
//               name (created with its parents), after the files are written; a missing "from"
//               is a bench fault
//   "digests"   paths whose SHA-256 the fake records after its wait (what the file holds when
//               the program that was started reads it late): one line per path appended to
//               {folder}\{tool}.digests.jsonl, {"path", "sha256"} (null for a missing file)
//   "terminate" a process id (usually "{argN}") that the fake ends with exit code 1, as a
//               process-ending tool would; exit code 128 when that process cannot be ended
//   "runs"      [objects]: call k (k = lines in the call log before this call) merges
//               runs[min(k, len - 1)] over the top level
//   "rules"     [objects with "match"]: the first rule whose "match" occurs in the arguments
//               joined by single spaces (case-insensitive) is merged over the result
// Merging replaces keys one by one: top level, then the run, then the rule (a run may bring
// its own "rules").
// Placeholders in stdout, stderr, terminate, dirs, file paths and file texts: {arg1}..{argN} (empty past
// the last argument), {cwd}, {tool}, {self} (this program's file); {argN.value} is the text after the first
// '=' of argument N
// ("folder=C:\x" gives "C:\x"; empty without '=').
//
// Order: log the call, rename, create the folders, write the files, write stdout, then stderr (the
// pair `repeat` times), wait, record the digests, exit with the code. A malformed scenario, or a call that
// cannot be logged, prints a line on stderr and exits 99.

#include <windows.h>
#include <shellapi.h>
#include <tlhelp32.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/digest.h"
#include "core/text.h"
#include "core/unique_handle.h"
#include "std_output.h"

namespace {

using orvane::testbench::Utf8;
using orvane::testbench::WriteStd;

using Json = nlohmann::ordered_json;

constexpr int kBenchFaultExit = 99;
constexpr DWORD kLogRetryMs = 5000;
constexpr DWORD kDelaySliceMs = 20;

// A fault of the bench rather than of the program under test: exit 99 with this message.
struct BenchFault {
    std::string message;
};

[[noreturn]] void Fault(std::string message) {
    throw BenchFault{std::move(message)};
}

// ---------------------------------------------------------------------------------------------
// Owners

using UniqueHandle = orvane::core::UniqueHandle;

struct LocalFreeDeleter {
    void operator()(void* memory) const { LocalFree(memory); }
};

std::wstring Wide(std::string_view text) {
    return orvane::core::Utf8ToWide(text);
}

std::wstring Lower(std::wstring_view text) {
    if (text.empty()) return {};
    std::wstring out(text.size(), L'\0');
    LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_LOWERCASE, text.data(), int(text.size()), out.data(),
                  int(out.size()), nullptr, nullptr, 0);
    return out;
}

std::string Encode(std::string_view utf8, std::string_view encoding) {
    if (encoding == "utf8") return std::string(utf8);
    const std::wstring wide = Wide(utf8);
    if (encoding == "utf16le")
        return std::string(reinterpret_cast<const char*>(wide.data()), wide.size() * sizeof(wchar_t));
    if (wide.empty()) return {};
    const int size =
        WideCharToMultiByte(CP_OEMCP, 0, wide.data(), int(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string out(size_t(size), '\0');
    WideCharToMultiByte(CP_OEMCP, 0, wide.data(), int(wide.size()), out.data(), size, nullptr, nullptr);
    return out;
}

std::optional<std::string> DecodeBase64(std::string_view text) {
    auto value = [](char c) -> int {
        if (c >= 'A' && c <= 'Z') return c - 'A';
        if (c >= 'a' && c <= 'z') return c - 'a' + 26;
        if (c >= '0' && c <= '9') return c - '0' + 52;
        if (c == '+') return 62;
        if (c == '/') return 63;
        return -1;
    };
    std::string out;
    uint32_t bits = 0;
    int count = 0;
    bool padding = false;
    for (char c : text) {
        if (c == ' ' || c == '\r' || c == '\n' || c == '\t') continue;
        if (c == '=') {
            padding = true;
            continue;
        }
        const int v = value(c);
        if (v < 0 || padding) return std::nullopt;
        bits = (bits << 6) | uint32_t(v);
        if (++count == 4) {
            out.push_back(char(bits >> 16));
            out.push_back(char(bits >> 8));
            out.push_back(char(bits));
            bits = 0;
            count = 0;
        }
    }
    if (count == 1) return std::nullopt;
    if (count == 2) out.push_back(char(bits >> 4));
    if (count == 3) {
        out.push_back(char(bits >> 10));
        out.push_back(char(bits >> 2));
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// Files

void WriteAll(HANDLE file, std::string_view bytes) {
    while (!bytes.empty()) {
        DWORD written = 0;
        if (!WriteFile(file, bytes.data(), DWORD(bytes.size()), &written, nullptr) || written == 0)
            Fault("write failed, error " + std::to_string(GetLastError()));
        bytes.remove_prefix(written);
    }
}

std::optional<std::string> ReadFileBytes(const std::wstring& path) {
    UniqueHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return std::nullopt;
        Fault("cannot open " + Utf8(path) + ", error " + std::to_string(error));
    }
    std::string bytes;
    char buffer[65536];
    DWORD read = 0;
    while (ReadFile(file.get(), buffer, sizeof buffer, &read, nullptr) && read)
        bytes.append(buffer, read);
    return bytes;
}

std::wstring WithBackslashes(std::wstring path) {
    std::replace(path.begin(), path.end(), L'/', L'\\');
    return path;
}

// Creates the folder and any missing parents; an existing folder is fine.
void CreateFolders(std::wstring path) {
    path = WithBackslashes(std::move(path));
    while (path.size() > 3 && path.back() == L'\\')
        path.pop_back();
    if (path.empty() || CreateDirectoryW(path.c_str(), nullptr)) return;
    DWORD error = GetLastError();
    if (error == ERROR_PATH_NOT_FOUND) {
        const size_t slash = path.rfind(L'\\');
        if (slash != std::wstring::npos && slash > 0) CreateFolders(path.substr(0, slash));
        if (CreateDirectoryW(path.c_str(), nullptr)) return;
        error = GetLastError();
    }
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) return;
    Fault("cannot create folder " + Utf8(path) + ", error " + std::to_string(error));
}

void CreateParentFolders(const std::wstring& path) {
    const std::wstring normal = WithBackslashes(path);
    const size_t slash = normal.rfind(L'\\');
    if (slash != std::wstring::npos && slash > 0) CreateFolders(normal.substr(0, slash));
}

void WriteWholeFile(const std::wstring& path, std::string_view bytes) {
    CreateParentFolders(path);
    UniqueHandle file(CreateFileW(WithBackslashes(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) Fault("cannot create " + Utf8(path) + ", error " + std::to_string(GetLastError()));
    WriteAll(file.get(), bytes);
}

std::wstring JoinPath(std::wstring folder, std::wstring_view name) {
    if (!folder.empty() && folder.back() != L'\\' && folder.back() != L'/') folder.push_back(L'\\');
    return folder.append(name);
}

// ---------------------------------------------------------------------------------------------
// The call

struct Call {
    std::wstring tool;
    std::wstring path;
    std::vector<std::wstring> args;
    std::wstring commandLine;
    std::wstring cwd;
    bool elevated = false;
    DWORD pid = 0;
    DWORD parent = 0;
    std::vector<std::pair<std::wstring, std::wstring>> environment;
};

std::wstring ModulePath() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), DWORD(path.size()));
        if (length == 0) Fault("GetModuleFileNameW failed");
        if (length < path.size()) return path.substr(0, length);
        path.resize(path.size() * 2);
    }
}

std::wstring ToolName() {
    std::wstring name = ModulePath();
    const size_t slash = name.find_last_of(L"\\/");
    if (slash != std::wstring::npos) name.erase(0, slash + 1);
    const size_t dot = name.rfind(L'.');
    if (dot != std::wstring::npos && dot > 0) name.erase(dot);
    return Lower(name);
}

std::wstring CurrentFolder() {
    const DWORD size = GetCurrentDirectoryW(0, nullptr);
    std::wstring folder(size, L'\0');
    const DWORD length = GetCurrentDirectoryW(size, folder.data());
    folder.resize(std::min(length, size));
    return folder;
}

std::optional<std::wstring> Environment(const wchar_t* name) {
    const DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
    if (size == 0) return std::nullopt;
    std::wstring value(size, L'\0');
    const DWORD length = GetEnvironmentVariableW(name, value.data(), size);
    value.resize(std::min(length, size));
    return value;
}

// The environment block this process received, in its order.
std::vector<std::pair<std::wstring, std::wstring>> ReceivedEnvironment() {
    std::vector<std::pair<std::wstring, std::wstring>> variables;
    wchar_t* block = GetEnvironmentStringsW();
    if (!block) return variables;
    for (const wchar_t* entry = block; *entry; entry += wcslen(entry) + 1) {
        const std::wstring_view text(entry);
        const size_t equals = text.find(L'=', 1);
        if (text.starts_with(L"=") || equals == std::wstring_view::npos) continue;
        variables.emplace_back(text.substr(0, equals), text.substr(equals + 1));
    }
    FreeEnvironmentStringsW(block);
    return variables;
}

// Elevated token, or membership of the Administrators group.
bool IsElevated() {
    HANDLE raw = nullptr;
    if (OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &raw)) {
        const UniqueHandle token(raw);
        TOKEN_ELEVATION elevation{};
        DWORD size = 0;
        if (GetTokenInformation(token.get(), TokenElevation, &elevation, sizeof elevation, &size) &&
            elevation.TokenIsElevated)
            return true;
    }
    BYTE sid[SECURITY_MAX_SID_SIZE];
    DWORD sidSize = sizeof sid;
    if (!CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, sid, &sidSize)) return false;
    BOOL member = FALSE;
    return CheckTokenMembership(nullptr, sid, &member) && member;
}

// The id of the process that started this one; 0 when the system does not say.
DWORD ParentProcessId() {
    const UniqueHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot) return 0;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot.get(), &entry); more;
         more = Process32NextW(snapshot.get(), &entry))
        if (entry.th32ProcessID == GetCurrentProcessId()) return entry.th32ParentProcessID;
    return 0;
}

Call ReadCall() {
    Call call;
    call.tool = ToolName();
    call.path = ModulePath();
    call.commandLine = GetCommandLineW();
    int argc = 0;
    const std::unique_ptr<LPWSTR, LocalFreeDeleter> argv(CommandLineToArgvW(call.commandLine.c_str(), &argc));
    if (argv)
        for (int i = 1; i < argc; ++i)
            call.args.emplace_back(argv.get()[i]);
    call.cwd = CurrentFolder();
    call.elevated = IsElevated();
    call.pid = GetCurrentProcessId();
    call.parent = ParentProcessId();
    call.environment = ReceivedEnvironment();
    return call;
}

Json CallRecord(const Call& call) {
    Json args = Json::array();
    for (const auto& arg : call.args)
        args.push_back(Utf8(arg));
    Json environment = Json::object();
    for (const auto& [name, value] : call.environment)
        environment[Utf8(name)] = Utf8(value);
    return Json{{"tool", Utf8(call.tool)},
                {"path", Utf8(call.path)},
                {"args", std::move(args)},
                {"cmdline", Utf8(call.commandLine)},
                {"cwd", Utf8(call.cwd)},
                {"elevated", call.elevated},
                {"pid", call.pid},
                {"parent", call.parent},
                {"env", std::move(environment)}};
}

// Appends the record under an exclusive open, so that concurrent calls neither interleave nor
// miscount. Returns the number of lines the log held before this call.
size_t AppendToCallLog(const std::wstring& path, const Call& call) {
    const std::string line = CallRecord(call).dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
    const ULONGLONG deadline = GetTickCount64() + kLogRetryMs;
    UniqueHandle log;
    for (;;) {
        log = UniqueHandle(CreateFileW(path.c_str(), GENERIC_READ | FILE_APPEND_DATA, 0, nullptr, OPEN_ALWAYS,
                                       FILE_ATTRIBUTE_NORMAL, nullptr));
        if (log) break;
        const DWORD error = GetLastError();
        if ((error != ERROR_SHARING_VIOLATION && error != ERROR_LOCK_VIOLATION) ||
            GetTickCount64() > deadline)
            Fault("cannot open the call log " + Utf8(path) + ", error " + std::to_string(error));
        Sleep(5 + GetCurrentProcessId() % 11);
    }
    size_t lines = 0;
    char last = '\n';
    char buffer[65536];
    DWORD read = 0;
    while (ReadFile(log.get(), buffer, sizeof buffer, &read, nullptr) && read) {
        lines += size_t(std::count(buffer, buffer + read, '\n'));
        last = buffer[read - 1];
    }
    // A log whose last line lacks its line feed still counts that line, and gets the feed.
    if (last != '\n') {
        ++lines;
        WriteAll(log.get(), "\n");
    }
    WriteAll(log.get(), line);
    return lines;
}

// ---------------------------------------------------------------------------------------------
// The scenario

struct FileToWrite {
    std::string path; // UTF-8, placeholders expanded
    std::string bytes;
};

struct FileToCopy {
    std::string from, into; // UTF-8, placeholders expanded
};

struct Outcome {
    std::vector<FileToCopy> moves; // from, into: the new name
    DWORD exitCode = 0;
    std::string out, err; // UTF-8, placeholders expanded
    std::string encoding = "utf8";
    DWORD repeat = 1;
    DWORD delayMs = 0;
    std::vector<std::string> dirs;
    std::vector<std::string> digests; // UTF-8, placeholders expanded
    std::vector<FileToWrite> files;
    std::vector<FileToCopy> copies;
    std::string terminate; // process id to end, placeholders expanded
};

std::string Expand(std::string_view text, const Call& call) {
    std::string out;
    for (size_t i = 0; i < text.size();) {
        const size_t open = text.find('{', i);
        const size_t close = open == std::string_view::npos ? open : text.find('}', open);
        if (close == std::string_view::npos) {
            out.append(text.substr(i));
            break;
        }
        out.append(text.substr(i, open - i));
        const std::string_view name = text.substr(open + 1, close - open - 1);
        const bool isValue = name.ends_with(".value");
        const std::string_view number = name.substr(0, isValue ? name.size() - 6 : name.size());
        const bool isArg =
            number.size() > 3 && number.starts_with("arg") &&
            std::all_of(number.begin() + 3, number.end(), [](char c) { return c >= '0' && c <= '9'; });
        if (name == "cwd") {
            out.append(Utf8(call.cwd));
        } else if (name == "tool") {
            out.append(Utf8(call.tool));
        } else if (name == "self") {
            out.append(Utf8(call.path));
        } else if (isArg) {
            const size_t n = number.size() > 9 ? SIZE_MAX : std::stoul(std::string(number.substr(3)));
            if (n >= 1 && n <= call.args.size()) {
                const std::wstring& arg = call.args[n - 1];
                const size_t equals = arg.find(L'=');
                if (!isValue)
                    out.append(Utf8(arg));
                else if (equals != std::wstring::npos)
                    out.append(Utf8(arg.substr(equals + 1)));
            }
        } else {
            // Not a placeholder: keep the brace and go on after it.
            out.push_back('{');
            i = open + 1;
            continue;
        }
        i = close + 1;
    }
    return out;
}

void MergeOver(Json& base, const Json& overlay, std::string_view what) {
    if (!overlay.is_object())
        Fault("scenario: every entry of \"" + std::string(what) + "\" must be an object");
    for (const auto& [key, value] : overlay.items())
        if (key != "match") base[key] = value;
}

// The top level with the run for this call and then the first matching rule merged over it.
Json Effective(const Json& scenario, const Call& call, size_t previousCalls) {
    Json effective = scenario;
    effective.erase("runs");
    if (scenario.contains("runs")) {
        const Json& runs = scenario["runs"];
        if (!runs.is_array()) Fault("scenario: \"runs\" must be a list");
        if (!runs.empty()) MergeOver(effective, runs[std::min(previousCalls, runs.size() - 1)], "runs");
        effective.erase("runs");
    }
    if (!effective.contains("rules")) return effective;
    const Json rules = effective["rules"];
    effective.erase("rules");
    if (!rules.is_array()) Fault("scenario: \"rules\" must be a list");
    std::wstring joined;
    for (const auto& arg : call.args)
        joined += (joined.empty() ? L"" : L" ") + arg;
    joined = Lower(joined);
    for (const auto& rule : rules) {
        if (!rule.is_object() || !rule.contains("match") || !rule["match"].is_string())
            Fault("scenario: every rule must be an object with a \"match\" text");
        if (joined.find(Lower(Wide(rule["match"].get<std::string>()))) == std::wstring::npos) continue;
        MergeOver(effective, rule, "rules");
        break;
    }
    return effective;
}

std::string TextField(const Json& object, const char* key) {
    if (!object.contains(key)) return {};
    if (!object[key].is_string()) Fault("scenario: \"" + std::string(key) + "\" must be a text");
    return object[key].get<std::string>();
}

std::optional<DWORD> ParseCode(std::string_view text) {
    int base = 10;
    bool negative = false;
    if (text.starts_with("0x") || text.starts_with("0X")) {
        base = 16;
        text.remove_prefix(2);
    } else if (text.starts_with("-")) {
        negative = true;
        text.remove_prefix(1);
    }
    if (text.empty() || text.size() > 10) return std::nullopt;
    uint64_t value = 0;
    for (char c : text) {
        int digit = -1;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        if (digit < 0) return std::nullopt;
        value = value * uint64_t(base) + uint64_t(digit);
    }
    if (value > (negative ? uint64_t(0x80000000) : uint64_t(0xFFFFFFFF))) return std::nullopt;
    return negative ? DWORD(0u - uint32_t(value)) : DWORD(value);
}

DWORD ExitCodeField(const Json& object) {
    if (!object.contains("exit")) return 0;
    const Json& exit = object["exit"];
    std::optional<DWORD> code;
    if (exit.is_number_integer())
        code = ParseCode(std::to_string(exit.get<int64_t>()));
    else if (exit.is_number_unsigned())
        code = ParseCode(std::to_string(exit.get<uint64_t>()));
    else if (exit.is_string())
        code = ParseCode(exit.get<std::string>());
    if (!code) Fault("scenario: \"exit\" must be a 32-bit integer or a text such as \"0xC0000005\"");
    return *code;
}

Outcome ReadOutcome(const Json& object, const Call& call) {
    Outcome outcome;
    outcome.exitCode = ExitCodeField(object);
    outcome.out = Expand(TextField(object, "stdout"), call);
    outcome.err = Expand(TextField(object, "stderr"), call);
    if (object.contains("encoding")) outcome.encoding = TextField(object, "encoding");
    if (outcome.encoding != "utf8" && outcome.encoding != "utf16le" && outcome.encoding != "oem")
        Fault("scenario: \"encoding\" must be utf8, utf16le or oem");
    if (object.contains("terminate")) outcome.terminate = Expand(TextField(object, "terminate"), call);
    if (object.contains("repeat")) {
        const Json& repeat = object["repeat"];
        if (!repeat.is_number_unsigned() || repeat.get<uint64_t>() > 1000000)
            Fault("scenario: \"repeat\" must be a count up to 1000000");
        outcome.repeat = DWORD(repeat.get<uint64_t>());
    }
    if (object.contains("delay_ms")) {
        const Json& delay = object["delay_ms"];
        if (!delay.is_number_unsigned() || delay.get<uint64_t>() > 24u * 3600 * 1000)
            Fault("scenario: \"delay_ms\" must be a number of milliseconds");
        outcome.delayMs = DWORD(delay.get<uint64_t>());
    }
    if (object.contains("moves")) {
        if (!object["moves"].is_array()) Fault("scenario: \"moves\" must be a list");
        for (const auto& move : object["moves"]) {
            if (!move.is_object() || !move.contains("from") || !move.contains("to"))
                Fault("scenario: every move needs a \"from\" and a \"to\"");
            outcome.moves.push_back(
                {Expand(TextField(move, "from"), call), Expand(TextField(move, "to"), call)});
        }
    }
    if (object.contains("dirs")) {
        if (!object["dirs"].is_array()) Fault("scenario: \"dirs\" must be a list of paths");
        for (const auto& dir : object["dirs"]) {
            if (!dir.is_string()) Fault("scenario: \"dirs\" must be a list of paths");
            outcome.dirs.push_back(Expand(dir.get<std::string>(), call));
        }
    }
    if (object.contains("digests")) {
        if (!object["digests"].is_array()) Fault("scenario: \"digests\" must be a list of paths");
        for (const auto& path : object["digests"]) {
            if (!path.is_string()) Fault("scenario: \"digests\" must be a list of paths");
            outcome.digests.push_back(Expand(path.get<std::string>(), call));
        }
    }
    if (object.contains("files")) {
        if (!object["files"].is_array()) Fault("scenario: \"files\" must be a list");
        for (const auto& file : object["files"]) {
            if (!file.is_object() || !file.contains("path") || !file["path"].is_string() ||
                file.contains("text") == file.contains("base64"))
                Fault("scenario: every file needs a \"path\" and either \"text\" or \"base64\"");
            FileToWrite entry{Expand(file["path"].get<std::string>(), call), {}};
            if (file.contains("text")) {
                entry.bytes = Expand(TextField(file, "text"), call);
            } else {
                const auto bytes = DecodeBase64(TextField(file, "base64"));
                if (!bytes) Fault("scenario: bad base64 for " + entry.path);
                entry.bytes = *bytes;
            }
            outcome.files.push_back(std::move(entry));
        }
    }
    if (object.contains("copies")) {
        if (!object["copies"].is_array()) Fault("scenario: \"copies\" must be a list");
        for (const auto& copy : object["copies"]) {
            if (!copy.is_object() || !copy.contains("from") || !copy.contains("into"))
                Fault("scenario: every copy needs a \"from\" and an \"into\"");
            outcome.copies.push_back(
                {Expand(TextField(copy, "from"), call), Expand(TextField(copy, "into"), call)});
        }
    }
    return outcome;
}

Outcome LoadOutcome(const std::wstring& scenarioPath, const Call& call, size_t previousCalls) {
    const auto bytes = ReadFileBytes(scenarioPath);
    if (!bytes) return {};
    std::string_view text = *bytes;
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    Json scenario = Json::parse(text, nullptr, false);
    if (scenario.is_discarded()) Fault("scenario " + Utf8(scenarioPath) + " is not valid JSON");
    if (!scenario.is_object()) Fault("scenario " + Utf8(scenarioPath) + " must be a JSON object");
    return ReadOutcome(Effective(scenario, call, previousCalls), call);
}

// Waits in short slices, so that the process stays responsive to being ended.
void Delay(DWORD milliseconds) {
    const ULONGLONG deadline = GetTickCount64() + milliseconds;
    for (ULONGLONG now = GetTickCount64(); now < deadline; now = GetTickCount64())
        Sleep(DWORD(std::min<ULONGLONG>(deadline - now, kDelaySliceMs)));
}

// Appends {"path", "sha256"} for each path to the digest log.
void RecordDigests(const std::vector<std::string>& paths, const std::wstring& log) {
    for (const auto& path : paths) {
        Json digest = nullptr;
        if (const auto bytes = ReadFileBytes(WithBackslashes(Wide(path)))) {
            orvane::core::Sha256 sha;
            sha.Add(bytes->data(), bytes->size());
            digest = orvane::core::DigestHex(sha.Finish());
        }
        const std::string line = Json{{"path", path}, {"sha256", digest}}.dump() + "\n";
        UniqueHandle file(CreateFileW(log.c_str(), FILE_APPEND_DATA, 0, nullptr, OPEN_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file)
            Fault("cannot open the digest log " + Utf8(log) + ", error " + std::to_string(GetLastError()));
        WriteAll(file.get(), line);
    }
}

DWORD Perform(const Outcome& outcome, const std::wstring& digestLog) {
    for (const auto& move : outcome.moves)
        MoveFileW(WithBackslashes(Wide(move.from)).c_str(), WithBackslashes(Wide(move.into)).c_str());
    for (const auto& dir : outcome.dirs)
        CreateFolders(Wide(dir));
    for (const auto& file : outcome.files)
        WriteWholeFile(Wide(file.path), file.bytes);
    for (const auto& copy : outcome.copies) {
        const std::wstring from = WithBackslashes(Wide(copy.from));
        const auto bytes = ReadFileBytes(from);
        if (!bytes) Fault("copies: cannot read " + copy.from);
        CreateFolders(Wide(copy.into));
        WriteWholeFile(JoinPath(Wide(copy.into), from.substr(from.find_last_of(L'\\') + 1)), *bytes);
    }
    const std::string out = Encode(outcome.out, outcome.encoding);
    const std::string err = Encode(outcome.err, outcome.encoding);
    for (DWORD turn = 0; turn < outcome.repeat; ++turn) {
        WriteStd(STD_OUTPUT_HANDLE, out);
        WriteStd(STD_ERROR_HANDLE, err);
    }
    Delay(outcome.delayMs);
    RecordDigests(outcome.digests, digestLog);
    if (!outcome.terminate.empty()) {
        const auto pid = ParseCode(outcome.terminate);
        const UniqueHandle process(pid ? OpenProcess(PROCESS_TERMINATE, FALSE, *pid) : nullptr);
        if (!process.get() || !TerminateProcess(process.get(), 1)) return 128;
    }
    return outcome.exitCode;
}

// Where the scenario and the call log are (see the top of this file).
std::wstring FakeFolder(const Call& call) {
    if (auto folder = Environment(L"ORVANE_FAKE_DIR")) return *folder;
    const size_t slash = call.path.find_last_of(L"\\/");
    if (slash != std::wstring::npos) {
        const std::wstring own = call.path.substr(0, slash);
        const size_t name = own.find_last_of(L"\\/");
        if (name != std::wstring::npos && Lower(own.substr(name + 1)).starts_with(L"orvane-test-"))
            return own;
    }
    return L"C:\\orvane-fakes";
}

} // namespace

int wmain(int, wchar_t**) {
    std::string tool = "faketool";
    try {
        const Call call = ReadCall();
        tool = Utf8(call.tool);
        const std::wstring folder = FakeFolder(call);
        CreateFolders(folder);
        const size_t previousCalls = AppendToCallLog(JoinPath(folder, call.tool + L".calls.jsonl"), call);
        const Outcome outcome = LoadOutcome(JoinPath(folder, call.tool + L".json"), call, previousCalls);
        // Through ExitProcess, so that codes such as 0xC0000005 pass unchanged.
        ExitProcess(Perform(outcome, JoinPath(folder, call.tool + L".digests.jsonl")));
    } catch (const BenchFault& fault) {
        WriteStd(STD_ERROR_HANDLE, "faketool (" + tool + "): " + fault.message + "\n");
    } catch (const std::exception& error) {
        WriteStd(STD_ERROR_HANDLE, "faketool (" + tool + "): " + error.what() + "\n");
    }
    return kBenchFaultExit;
}
