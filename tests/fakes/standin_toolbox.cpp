// standin-toolbox: takes the toolbox executable's place in the launcher tests. It reports how it
// was started and then behaves as the environment variable ORVANE_STANDIN says:
//
//   normal (default)                  show the window "Orvane stand-in", write the ready file,
//                                     run until the window is closed, exit 0
//   exit-before-ready:<code>          exit with <code> at once: no window, no ready file
//   never-ready                       show the window, never write the ready file
//   exit-after-ready:<code>:<delay>   as normal, then exit with <code> <delay> ms after the
//                                     ready file is written
//   slow-ready:<delay>                as normal, but write the ready file <delay> ms late
//
// and, for the tests of the worker harness, as a worker started with -Action ... -ResultPath <path>
// (no window):
//
//   worker-success                    write a record with Success true to -ResultPath, exit 0
//   worker-failure                    write a record with Success false and a message, exit 1
//   worker-exit-without-record:<code> exit with <code>, no record
//   worker-access-violation           write through a null pointer: no record, 0xC0000005
//   worker-abort                      abort(): no record, exit code 3
//   worker-record-then-crash          write a record with Success true, then the access violation
//
// Codes are decimal or 0x hexadecimal (0xC0000005); delays are decimal milliseconds. An unknown
// behaviour writes a line to stderr and exits 2.
//
// Command line: -ReadyPath <path> (name case-insensitive). The ready file holds exactly the 11
// bytes "GUI_VISIBLE" and replaces any file already there.
//
// At start, whatever the behaviour, the standard output handle (which the launcher may have
// set to a file) receives "standin: argv=<JSON array of the arguments after the program>" and
// "standin: cwd=<current folder>", and standard error "standin: stderr ok"; UTF-8, LF.

#include <windows.h>
#include <shellapi.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/exchange.h"
#include "core/result_record.h"
#include "core/parameters.h"
#include "core/records.h"
#include "core/text.h"
#include "core/unique_handle.h"
#include "std_output.h"

namespace {

using orvane::testbench::Utf8;
using orvane::testbench::WriteStd;

constexpr wchar_t kWindowClass[] = L"OrvaneStandinWindow";
constexpr wchar_t kWindowTitle[] = L"Orvane stand-in";
constexpr int kClientWidth = 400;
constexpr int kClientHeight = 200;
constexpr std::string_view kReadyContent = "GUI_VISIBLE";
constexpr UINT_PTR kReadyTimer = 1;
constexpr UINT_PTR kExitTimer = 2;
constexpr UINT kUnknownBehaviourExit = 2;

// ---------------------------------------------------------------------------------------------
// Owners

using UniqueHandle = orvane::core::UniqueHandle;

struct LocalFreeDeleter {
    void operator()(void* memory) const { LocalFree(memory); }
};

// ---------------------------------------------------------------------------------------------
// Arguments and folders (output: std_output.h, which ignores a missing handle: the launcher may
// hand us a file, a pipe or nothing at all)

std::vector<std::wstring> Arguments() {
    int argc = 0;
    const std::unique_ptr<LPWSTR, LocalFreeDeleter> argv(CommandLineToArgvW(GetCommandLineW(), &argc));
    if (!argv) return {};
    return std::vector<std::wstring>(argv.get() + std::min(argc, 1), argv.get() + argc);
}

std::wstring CurrentFolder() {
    const DWORD size = GetCurrentDirectoryW(0, nullptr);
    std::wstring folder(size, L'\0');
    folder.resize(std::min(GetCurrentDirectoryW(size, folder.data()), size));
    return folder;
}

std::optional<std::wstring> Environment(const wchar_t* name) {
    const DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
    if (size == 0) return std::nullopt;
    std::wstring value(size, L'\0');
    value.resize(std::min(GetEnvironmentVariableW(name, value.data(), size), size));
    return value;
}

void ReportStart(const std::vector<std::wstring>& args) {
    nlohmann::json argv = nlohmann::json::array();
    for (const auto& arg : args)
        argv.push_back(Utf8(arg));
    WriteStd(STD_OUTPUT_HANDLE,
             "standin: argv=" + argv.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n");
    WriteStd(STD_OUTPUT_HANDLE, "standin: cwd=" + Utf8(CurrentFolder()) + "\n");
    WriteStd(STD_ERROR_HANDLE, "standin: stderr ok\n");
}

std::wstring ReadyPath(const std::vector<std::wstring>& args) {
    for (size_t i = 0; i + 1 < args.size(); ++i)
        if (CompareStringOrdinal(args[i].c_str(), -1, L"-ReadyPath", -1, TRUE) == CSTR_EQUAL)
            return args[i + 1];
    return {};
}

// ---------------------------------------------------------------------------------------------
// Behaviour

struct Behaviour {
    enum class Kind {
        Normal,
        ExitBeforeReady,
        NeverReady,
        ExitAfterReady,
        SlowReady,
        WorkerSuccess,
        WorkerFailure,
        WorkerExitWithoutRecord,
        WorkerAccessViolation,
        WorkerAbort,
        WorkerRecordThenCrash,
    } kind = Kind::Normal;
    UINT exitCode = 0;
    UINT delayMs = 0;
};

// Decimal, or hexadecimal after "0x" when `allowHex`; 32 bits at most.
std::optional<UINT> ParseNumber(std::wstring_view text, bool allowHex) {
    unsigned base = 10;
    if (allowHex && (text.starts_with(L"0x") || text.starts_with(L"0X"))) {
        base = 16;
        text.remove_prefix(2);
    }
    if (text.empty()) return std::nullopt;
    uint64_t value = 0;
    for (wchar_t c : text) {
        unsigned digit = 16;
        if (c >= L'0' && c <= L'9')
            digit = unsigned(c - L'0');
        else if (c >= L'a' && c <= L'f')
            digit = unsigned(c - L'a' + 10);
        else if (c >= L'A' && c <= L'F')
            digit = unsigned(c - L'A' + 10);
        if (digit >= base) return std::nullopt;
        value = value * base + digit;
        if (value > 0xFFFFFFFFu) return std::nullopt;
    }
    return UINT(value);
}

std::vector<std::wstring_view> SplitColons(std::wstring_view text) {
    std::vector<std::wstring_view> parts;
    for (size_t start = 0;;) {
        const size_t colon = text.find(L':', start);
        parts.push_back(text.substr(start, colon - start));
        if (colon == std::wstring_view::npos) return parts;
        start = colon + 1;
    }
}

std::optional<Behaviour> ParseBehaviour(std::wstring_view text) {
    using Kind = Behaviour::Kind;
    // name, kind, takes an exit code, takes a delay
    struct Form {
        std::wstring_view name;
        Kind kind;
        bool code, delay;
    };
    constexpr Form kForms[] = {
        {L"normal", Kind::Normal, false, false},
        {L"exit-before-ready", Kind::ExitBeforeReady, true, false},
        {L"never-ready", Kind::NeverReady, false, false},
        {L"exit-after-ready", Kind::ExitAfterReady, true, true},
        {L"slow-ready", Kind::SlowReady, false, true},
        {L"worker-success", Kind::WorkerSuccess, false, false},
        {L"worker-failure", Kind::WorkerFailure, false, false},
        {L"worker-exit-without-record", Kind::WorkerExitWithoutRecord, true, false},
        {L"worker-access-violation", Kind::WorkerAccessViolation, false, false},
        {L"worker-abort", Kind::WorkerAbort, false, false},
        {L"worker-record-then-crash", Kind::WorkerRecordThenCrash, false, false},
    };
    const std::vector<std::wstring_view> parts = SplitColons(text);
    for (const Form& form : kForms) {
        if (parts[0] != form.name) continue;
        if (parts.size() != 1 + size_t(form.code) + size_t(form.delay)) return std::nullopt;
        Behaviour behaviour{form.kind, 0, 0};
        size_t next = 1;
        if (form.code) {
            const auto code = ParseNumber(parts[next++], true);
            if (!code) return std::nullopt;
            behaviour.exitCode = *code;
        }
        if (form.delay) {
            const auto delay = ParseNumber(parts[next++], false);
            if (!delay) return std::nullopt;
            behaviour.delayMs = *delay;
        }
        return behaviour;
    }
    return std::nullopt;
}

// Written beside the target and renamed over it, so that a reader never sees a partial file.
void WriteReadyFile(const std::wstring& path) {
    if (path.empty()) return;
    const std::wstring temporary = path + L".standin-" + std::to_wstring(GetCurrentProcessId()) + L".tmp";
    {
        const UniqueHandle file(CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                            FILE_ATTRIBUTE_NORMAL, nullptr));
        DWORD written = 0;
        if (!file ||
            !WriteFile(file.get(), kReadyContent.data(), DWORD(kReadyContent.size()), &written, nullptr) ||
            written != kReadyContent.size() || !FlushFileBuffers(file.get())) {
            WriteStd(STD_ERROR_HANDLE, "standin: cannot write the ready file\n");
            return;
        }
    }
    if (!MoveFileExW(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        WriteStd(STD_ERROR_HANDLE, "standin: cannot put the ready file in place\n");
        DeleteFileW(temporary.c_str());
    }
}

// ---------------------------------------------------------------------------------------------
// As a worker

// Ends the process with the exception's own code, as Windows does for an unhandled exception
// when no fault report is made. Wine otherwise starts its debugger (it ignores the error mode),
// which ends the process in a race that sometimes leaves exit code 0.
LONG WINAPI EndWithExceptionCode(EXCEPTION_POINTERS* exception) {
    ::TerminateProcess(::GetCurrentProcess(), exception->ExceptionRecord->ExceptionCode);
    return EXCEPTION_EXECUTE_HANDLER;
}

// A store through a null pointer that the compiler cannot see through or drop.
[[noreturn]] void AccessViolation() {
    ::SetUnhandledExceptionFilter(EndWithExceptionCode);
    volatile int* volatile nowhere = nullptr;
    *nowhere = 1;
    ExitProcess(kUnknownBehaviourExit); // not reached
}

void SaveRecord(const std::wstring& resultPath, bool success) {
    orvane::core::Record record;
    record["Success"] = success;
    record["Message"] = success ? "Travail simulé terminé." : "Échec simulé.";
    orvane::core::SaveWorkerResult(resultPath, record);
}

int RunAsWorker(const Behaviour& behaviour, const std::vector<std::wstring>& args) {
    std::wstring resultPath;
    try {
        resultPath = orvane::core::WorkerRequest::Parse(args).resultPath;
    } catch (const std::exception&) {
        WriteStd(STD_ERROR_HANDLE, "standin: not a worker's command line\n");
        return int(kUnknownBehaviourExit);
    }
    using Kind = Behaviour::Kind;
    switch (behaviour.kind) {
    case Kind::WorkerSuccess:
        SaveRecord(resultPath, true);
        return 0;
    case Kind::WorkerFailure:
        SaveRecord(resultPath, false);
        return 1;
    case Kind::WorkerExitWithoutRecord:
        ExitProcess(behaviour.exitCode);
    case Kind::WorkerAccessViolation:
        AccessViolation();
    case Kind::WorkerAbort:
        _set_error_mode(_OUT_TO_STDERR); // the run-time's message box would wait for a click
        std::abort();
    case Kind::WorkerRecordThenCrash:
        SaveRecord(resultPath, true);
        AccessViolation();
    default:
        return int(kUnknownBehaviourExit);
    }
}

bool IsWorker(Behaviour::Kind kind) {
    return kind >= Behaviour::Kind::WorkerSuccess;
}

// ---------------------------------------------------------------------------------------------
// The window

class StandinWindow {
public:
    StandinWindow(Behaviour behaviour, std::wstring readyPath)
        : behaviour_(behaviour), readyPath_(std::move(readyPath)) {}
    StandinWindow(const StandinWindow&) = delete;
    StandinWindow& operator=(const StandinWindow&) = delete;
    ~StandinWindow() {
        if (hwnd_) DestroyWindow(hwnd_);
    }

    bool Create(HINSTANCE instance) {
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = &StandinWindow::Procedure;
        windowClass.hInstance = instance;
        windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
        windowClass.lpszClassName = kWindowClass;
        if (!RegisterClassExW(&windowClass)) return false;
        constexpr DWORD style = WS_OVERLAPPEDWINDOW;
        RECT frame{0, 0, kClientWidth, kClientHeight};
        AdjustWindowRectEx(&frame, style, FALSE, 0);
        return CreateWindowExW(0, kWindowClass, kWindowTitle, style, CW_USEDEFAULT, CW_USEDEFAULT,
                               frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr, instance,
                               this) != nullptr;
    }

    // Shows the window and starts the behaviour's clock.
    void Start() {
        ShowWindow(hwnd_, SW_SHOW);
        UpdateWindow(hwnd_);
        switch (behaviour_.kind) {
        case Behaviour::Kind::Normal:
            WriteReadyFile(readyPath_);
            break;
        case Behaviour::Kind::ExitAfterReady:
            WriteReadyFile(readyPath_);
            SetTimer(hwnd_, kExitTimer, behaviour_.delayMs, nullptr);
            break;
        case Behaviour::Kind::SlowReady:
            SetTimer(hwnd_, kReadyTimer, behaviour_.delayMs, nullptr);
            break;
        default: // never ready; the others do not open the window
            break;
        }
    }

private:
    static LRESULT CALLBACK Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
        if (message == WM_NCCREATE) {
            auto* self =
                static_cast<StandinWindow*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
            self->hwnd_ = hwnd;
            SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        }
        auto* self = reinterpret_cast<StandinWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        if (!self) return DefWindowProcW(hwnd, message, wParam, lParam);
        try {
            return self->Handle(message, wParam, lParam);
        } catch (...) {
            return DefWindowProcW(hwnd, message, wParam, lParam);
        }
    }

    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam) {
        switch (message) {
        case WM_PAINT:
            OnPaint();
            return 0;
        case WM_TIMER:
            OnTimer(wParam);
            return 0;
        case WM_DESTROY:
            PostQuitMessage(0);
            return 0;
        case WM_NCDESTROY:
            SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
            hwnd_ = nullptr;
            break;
        }
        return DefWindowProcW(hwnd_, message, wParam, lParam);
    }

    // The title inside the client area, so that screenshots show which program this is.
    void OnPaint() {
        PAINTSTRUCT paint{};
        const HDC dc = BeginPaint(hwnd_, &paint);
        RECT client{};
        GetClientRect(hwnd_, &client);
        DrawTextW(dc, kWindowTitle, -1, &client, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        EndPaint(hwnd_, &paint);
    }

    void OnTimer(UINT_PTR timer) {
        KillTimer(hwnd_, timer);
        if (timer == kReadyTimer) WriteReadyFile(readyPath_);
        if (timer == kExitTimer) ExitProcess(behaviour_.exitCode);
    }

    Behaviour behaviour_;
    std::wstring readyPath_;
    HWND hwnd_ = nullptr;
};

int RunMessageLoop() {
    MSG message{};
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return int(message.wParam);
}

} // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    const std::vector<std::wstring> args = Arguments();
    ReportStart(args);

    std::wstring name = Environment(L"ORVANE_STANDIN").value_or(L"");
    if (name.empty()) name = L"normal";
    const auto behaviour = ParseBehaviour(name);
    if (!behaviour) {
        WriteStd(STD_ERROR_HANDLE, "standin: unknown ORVANE_STANDIN behaviour \"" + Utf8(name) + "\"\n");
        ExitProcess(kUnknownBehaviourExit);
    }
    if (behaviour->kind == Behaviour::Kind::ExitBeforeReady) ExitProcess(behaviour->exitCode);
    if (IsWorker(behaviour->kind)) return RunAsWorker(*behaviour, args);

    StandinWindow window(*behaviour, ReadyPath(args));
    if (!window.Create(instance)) {
        WriteStd(STD_ERROR_HANDLE, "standin: cannot create the window\n");
        return 1;
    }
    window.Start();
    return RunMessageLoop();
}
