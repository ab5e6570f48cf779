// rand_s: the C run-time's interface to the system's random generator.
#define _CRT_RAND_S
#include <stdlib.h>

#include "launcher/run_sequence.h"

#include <windows.h>

#include <atomic>
#include <thread>
#include <vector>

#include "core/command_line.h"
#include "core/error.h"
#include "core/files.h"
#include "core/held_program.h"
#include "core/parameters.h"
#include "core/text.h"
#include "core/timestamps.h"
#include "core/tool.h"
#include "core/unique_handle.h"
#include "launcher/run_folder_lock.h"
#include "launcher/startup_messages.h"

namespace orvane::launcher {

namespace {

using core::UniqueHandle;

constexpr std::wstring_view kRunFolderPrefix = L"Orvane-V16-";
constexpr std::wstring_view kReadyFileName = L"gui-visible.txt";
constexpr int kRunFolderAttempts = 10000;
constexpr LONGLONG kTickMs = 300;
constexpr LONGLONG kDeadlineMs = 18000;

// Ends the run with the error box text it carries; thrown after everything the box
// quotes (the log tail) has been read, so unwinding performs the clean-up.
struct LaunchFailure {
    std::string message;
};

std::string Utf8(std::wstring_view text) {
    return core::WideToUtf8(text);
}

std::string FileError(std::wstring_view operation, std::wstring_view path, DWORD code) {
    return Utf8(core::FileErrorText(operation, path, code));
}

unsigned RandomNumber() {
    unsigned value = 0;
    if (rand_s(&value) != 0) value = ::GetTickCount() ^ (::GetCurrentProcessId() << 16);
    return value;
}

// The run folder, removed with everything in it when the owner goes away. Removal
// failures are ignored; a file that the ended toolbox still held a moment ago is retried
// briefly.
class RunFolder {
public:
    RunFolder() {
        const std::wstring temp = core::TempFolder();
        for (int attempt = 0; attempt < kRunFolderAttempts; ++attempt) {
            std::wstring path =
                core::JoinPath(temp, std::wstring(kRunFolderPrefix) + std::to_wstring(RandomNumber()));
            if (::CreateDirectoryW(path.c_str(), nullptr)) {
                path_ = std::move(path);
                return;
            }
            const DWORD error = ::GetLastError();
            if (error != ERROR_ALREADY_EXISTS)
                throw LaunchFailure{RunFolderFailure(FileError(L"créer", path, error))};
        }
        throw LaunchFailure{RunFolderFailure(FileError(L"créer", temp, ERROR_ALREADY_EXISTS))};
    }
    RunFolder(const RunFolder&) = delete;
    RunFolder& operator=(const RunFolder&) = delete;
    ~RunFolder() {
        for (int attempt = 0; attempt < 20 && !core::RemoveTree(path_); ++attempt)
            ::Sleep(50);
    }

    const std::wstring& path() const noexcept { return path_; }
    // From now on the folder is known by its final path (the same folder, reached without the
    // links of the temporary folder's path).
    void Settle(std::wstring finalPath) { path_ = std::move(finalPath); }

private:
    std::wstring path_;
};

// Writes one carried file, then keeps it held, unchanged, for the rest of the run. Returns the
// held handle.
HANDLE Unpack(const std::wstring& folder, const CarriedFile& file, RunFolderLock& lock) {
    const std::wstring path = core::JoinPath(folder, file.name);
    const auto fail = [&](std::string text) {
        throw LaunchFailure{ExtractionFailure(Utf8(file.name), std::move(text))};
    };
    const auto failWith = [&](std::wstring_view operation, DWORD code) {
        fail(FileError(operation, path, code));
    };
    UniqueHandle out(
        ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!out) failWith(L"créer", ::GetLastError());
    std::string_view bytes = file.bytes();
    while (!bytes.empty()) {
        DWORD written = 0;
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size(), 1u << 20));
        if (!::WriteFile(out.get(), bytes.data(), chunk, &written, nullptr))
            failWith(L"écrire", ::GetLastError());
        bytes.remove_prefix(written);
    }
    if (!out.reset()) failWith(L"fermer", ::GetLastError());
    try {
        return lock.Hold(path, file.bytes());
    } catch (const core::Error& error) {
        fail(Utf8(error.message()));
    }
    return nullptr;
}

RunFolderLock LockRunFolder(const std::wstring& folder) {
    try {
        return RunFolderLock(folder);
    } catch (const core::Error& error) {
        throw LaunchFailure{RunFolderFailure(Utf8(error.message()))};
    }
}

std::wstring LogFolder() {
    const std::wstring localAppData = core::EnvironmentVariable(L"LOCALAPPDATA");
    const std::wstring relative = L"Orvane\\Logs";
    return localAppData.empty() ? core::FullPath(relative) : core::JoinPath(localAppData, relative);
}

std::wstring LogFileName() {
    return L"demarrage-V16-" + core::LogNameStamp(core::Now()) + L".log";
}

SECURITY_ATTRIBUTES Inheritable() {
    return SECURITY_ATTRIBUTES{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
}

// The start-up log. Its handle is inheritable: it becomes the toolbox's standard output
// and standard error.
class StartupLog {
public:
    explicit StartupLog(std::wstring path) : path_(std::move(path)) {
        SECURITY_ATTRIBUTES inherit = Inheritable();
        file_.reset(::CreateFileW(path_.c_str(), GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &inherit,
                                  CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file_) throw LaunchFailure{LogOpenFailure(FileError(L"ouvrir", path_, ::GetLastError()))};
        DWORD written = 0; // a failure to write the first line is ignored
        ::WriteFile(file_.get(), kLogFirstLine.data(), static_cast<DWORD>(kLogFirstLine.size()), &written,
                    nullptr);
    }

    HANDLE handle() const noexcept { return file_.get(); }
    std::string pathText() const { return Utf8(path_); }

    // Read while the log is still open; an unreadable log gives an empty tail.
    std::string Tail() const {
        try {
            return LogTail(core::ReadWholeFile(path_));
        } catch (const core::Error&) {
            return {};
        }
    }

private:
    std::wstring path_;
    UniqueHandle file_;
};

// Waits for the toolbox to end on its own thread and delivers the exit code into a
// single slot, signalled by an event. The thread never waits on anyone but the process.
class ExitWatcher {
public:
    explicit ExitWatcher(HANDLE process)
        : process_(process), delivered_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
        if (!delivered_) throw core::Error(core::SystemMessage(::GetLastError()));
        thread_ = std::thread([this] {
            ::WaitForSingleObject(process_, INFINITE);
            DWORD code = 1;
            ::GetExitCodeProcess(process_, &code);
            code_.store(code);
            ::SetEvent(delivered_.get());
        });
    }
    ExitWatcher(const ExitWatcher&) = delete;
    ExitWatcher& operator=(const ExitWatcher&) = delete;
    ~ExitWatcher() {
        // Every path of the run has the outcome by now; should one not, the toolbox is
        // ended so that no thread outlives the run.
        if (::WaitForSingleObject(delivered_.get(), 0) != WAIT_OBJECT_0) ::TerminateProcess(process_, 1);
        thread_.join();
    }

    HANDLE event() const noexcept { return delivered_.get(); }
    DWORD Outcome() const {
        ::WaitForSingleObject(delivered_.get(), INFINITE);
        return code_.load();
    }

private:
    HANDLE process_;
    UniqueHandle delivered_;
    std::atomic<DWORD> code_{1};
    std::thread thread_;
};

// A waitable timer that is cancelled before its handle is closed.
class Timer {
public:
    Timer() : timer_(::CreateWaitableTimerW(nullptr, FALSE, nullptr)) {
        if (!timer_) throw core::Error(core::SystemMessage(::GetLastError()));
    }
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;
    ~Timer() { ::CancelWaitableTimer(timer_.get()); }

    void Start(LONGLONG dueMs, LONG periodMs) {
        LARGE_INTEGER due;
        due.QuadPart = -dueMs * 10000; // relative, in 100 ns units
        if (!::SetWaitableTimer(timer_.get(), &due, periodMs, nullptr, nullptr, FALSE))
            throw core::Error(core::SystemMessage(::GetLastError()));
    }
    HANDLE handle() const noexcept { return timer_.get(); }

private:
    UniqueHandle timer_;
};

// The ready file is written: nothing else may be added to the run folder.
void CloseToNewFiles(RunFolderLock& lock) {
    try {
        lock.CloseToNewFiles(kReadyFileName);
    } catch (const core::Error& error) {
        throw LaunchFailure{RunFolderFailure(Utf8(error.message()))};
    }
}

UniqueHandle StartToolbox(const std::wstring& program, const std::wstring& readyPath,
                          const std::wstring& folder, const StartupLog& log) {
    core::WorkerRequest window;
    window.readyPath = readyPath;
    const std::vector<std::wstring> arguments = window.ToArguments();

    SECURITY_ATTRIBUTES inherit = Inheritable();
    UniqueHandle nul(::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    // Only the two standard handles are inherited, whatever else the process holds.
    try {
        return core::StartWithStandardHandles(program, arguments, nul.get(), log.handle(), log.handle(),
                                              folder);
    } catch (const core::SystemError& error) {
        throw LaunchFailure{StartFailure(FileError(L"démarrer", program, error.code()), log.pathText())};
    }
}

void RunSteps(std::span<const CarriedFile> files) {
    // Owners are declared in set-up order, so unwinding undoes them in the clean-up
    // order: deadline, tick, log, run folder.
    RunFolder runFolder;
    // Released (files and folder closed) before the folder is removed, after the toolbox ended.
    RunFolderLock lock = LockRunFolder(runFolder.path());
    try {
        runFolder.Settle(lock.FinalPath());
    } catch (const core::Error& error) {
        throw LaunchFailure{RunFolderFailure(Utf8(error.message()))};
    }
    std::vector<HANDLE> held;
    for (const CarriedFile& file : files)
        held.push_back(Unpack(runFolder.path(), file, lock));

    const std::wstring logFolder = LogFolder();
    try {
        core::CreateDirectories(logFolder);
    } catch (const core::Error& error) {
        throw LaunchFailure{LogFolderFailure(Utf8(error.message()))};
    }
    StartupLog log(core::JoinPath(logFolder, LogFileName()));

    const std::wstring readyPath = core::JoinPath(runFolder.path(), kReadyFileName);
    // The toolbox starts from the file held a moment ago, by its final path.
    std::wstring toolboxPath = core::JoinPath(runFolder.path(), files.front().name);
    try {
        toolboxPath = core::StartPathOf(held.front(), toolboxPath);
    } catch (const core::Error& error) {
        throw LaunchFailure{StartFailure(Utf8(error.message()), log.pathText())};
    }

    UniqueHandle toolbox = StartToolbox(toolboxPath, readyPath, runFolder.path(), log);
    ExitWatcher watcher(toolbox.get());
    Timer tick;
    Timer deadline;
    tick.Start(kTickMs, static_cast<LONG>(kTickMs));
    deadline.Start(kDeadlineMs, 0);

    // Waiting for the window. When several events are ready together, any may come first.
    const HANDLE events[] = {watcher.event(), tick.handle(), deadline.handle()};
    for (bool seen = false; !seen;) {
        switch (::WaitForMultipleObjects(3, events, FALSE, INFINITE)) {
        case WAIT_OBJECT_0: {
            const DWORD code = watcher.Outcome();
            if (!core::PathExists(readyPath))
                throw LaunchFailure{
                    StoppedBeforeDisplayFailure(ExitErrorText(code), log.pathText(), log.Tail())};
            if (code == 0) return;
            throw LaunchFailure{ExitErrorText(code)};
        }
        case WAIT_OBJECT_0 + 1:
            seen = core::PathExists(readyPath);
            if (seen) CloseToNewFiles(lock);
            break;
        case WAIT_OBJECT_0 + 2:
            ::TerminateProcess(toolbox.get(), 1);
            watcher.Outcome();
            throw LaunchFailure{TimeoutFailure(log.pathText(), log.Tail())};
        default:
            throw core::Error(core::SystemMessage(::GetLastError()));
        }
    }

    // Watching: the toolbox's window is on screen; wait for it to end, without limit.
    const DWORD code = watcher.Outcome();
    if (code != 0)
        throw LaunchFailure{InterfaceErrorFailure(ExitErrorText(code), log.pathText(), log.Tail())};
}

} // namespace

std::optional<std::string> RunSequence(std::span<const CarriedFile> files) noexcept {
    try {
        RunSteps(files);
        return std::nullopt;
    } catch (const LaunchFailure& failure) {
        return failure.message;
    } catch (const std::exception& error) {
        return std::string(error.what());
    } catch (...) {
        return std::string("Erreur inattendue du lanceur.");
    }
}

} // namespace orvane::launcher
