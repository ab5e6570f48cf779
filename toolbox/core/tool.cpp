#include "core/tool.h"

#include <algorithm>
#include <cstring>
#include <cwctype>
#include <optional>
#include <thread>
#include <vector>

#include "core/command_line.h"
#include "core/error.h"
#include "core/files.h"
#include "core/process.h"
#include "core/text.h"
#include "core/unique_handle.h"

namespace orvane::core {

namespace {

struct AttributeList {
    std::vector<unsigned char> buffer;
    LPPROC_THREAD_ATTRIBUTE_LIST list = nullptr;
    ~AttributeList() {
        if (list) ::DeleteProcThreadAttributeList(list);
    }
};

bool WellFormedUtf8(std::string_view bytes) noexcept {
    size_t pos = 0;
    while (pos < bytes.size()) {
        const size_t at = pos;
        if (DecodeUtf8At(bytes, pos) == kReplacementChar) {
            // A real U+FFFD is three bytes EF BF BD; a broken byte advances by one.
            if (pos - at != 3) return false;
        }
    }
    return true;
}

struct StartedProcess {
    UniqueHandle process;
    UniqueHandle thread;
};

// CreateProcessW with the given standard handles, only those inherited, no window, and the
// extra creation flags (CREATE_SUSPENDED); `environment` an environment block, or empty to
// inherit this process's; `job`, when given, the Job object the process is made in (it is in it
// from its creation, so nothing can end this process between the two and leave it outside).
// Throws SystemError with the code of the failed call.
StartedProcess StartProcess(const std::wstring& program, std::span<const std::wstring> arguments,
                            HANDLE input, HANDLE output, HANDLE error, const std::wstring& folder,
                            DWORD flags, const std::wstring& environment = {}, HANDLE job = nullptr) {
    HANDLE inherited[3] = {input, output, error};
    size_t count = 1;
    for (HANDLE handle : {output, error})
        if (std::find(inherited, inherited + count, handle) == inherited + count) inherited[count++] = handle;

    const DWORD attributeCount = job ? 2 : 1;
    AttributeList attributes;
    SIZE_T size = 0;
    ::InitializeProcThreadAttributeList(nullptr, attributeCount, 0, &size);
    attributes.buffer.resize(size);
    auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attributes.buffer.data());
    if (!::InitializeProcThreadAttributeList(list, attributeCount, 0, &size))
        throw SystemError(::GetLastError());
    attributes.list = list;
    if (!::UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited,
                                     count * sizeof(HANDLE), nullptr, nullptr))
        throw SystemError(::GetLastError());
    if (job && !::UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_JOB_LIST, &job, sizeof job,
                                            nullptr, nullptr))
        throw SystemError(::GetLastError());

    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = input;
    startup.StartupInfo.hStdOutput = output;
    startup.StartupInfo.hStdError = error;
    startup.lpAttributeList = list;
    std::wstring commandLine = JoinCommandLine(program, arguments);
    PROCESS_INFORMATION info{};
    if (!environment.empty()) flags |= CREATE_UNICODE_ENVIRONMENT;
    if (!::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                          CREATE_NO_WINDOW | EXTENDED_STARTUPINFO_PRESENT | flags,
                          environment.empty() ? nullptr : const_cast<wchar_t*>(environment.data()),
                          folder.empty() ? nullptr : folder.c_str(), &startup.StartupInfo, &info))
        throw SystemError(::GetLastError());
    return {UniqueHandle(info.hProcess), UniqueHandle(info.hThread)};
}

// A Job object whose processes all end when its last handle closes: the one this process
// holds, so a tool in it cannot outlive the worker, however the worker ends.
class ToolJob {
public:
    ToolJob() : job_(::CreateJobObjectW(nullptr, nullptr)) {
        if (!job_) throw SystemError(::GetLastError());
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
        limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
        if (!::SetInformationJobObject(job_.get(), JobObjectExtendedLimitInformation, &limits, sizeof limits))
            throw SystemError(::GetLastError());
    }

    HANDLE get() const noexcept { return job_.get(); }

    // Ends every process still in the job.
    bool End(DWORD exitCode) noexcept { return ::TerminateJobObject(job_.get(), exitCode) != FALSE; }

private:
    UniqueHandle job_;
};

// One pipe: the read end stays here, the write end (inheritable) goes to the tool.
struct Pipe {
    UniqueHandle read;
    UniqueHandle write;
};

// Reads a pipe to its end on a thread of its own from the moment it is made, so that the
// tool never waits on a full pipe whatever it writes where. The destructor waits for the end
// of the pipe, which comes once every process holding its write end is gone.
class PipeDrain {
public:
    PipeDrain(UniqueHandle pipe, std::string& sink)
        : pipe_(std::move(pipe)), thread_([this, &sink]() noexcept { Drain(sink); }) {}
    PipeDrain(const PipeDrain&) = delete;
    PipeDrain& operator=(const PipeDrain&) = delete;

private:
    void Drain(std::string& sink) noexcept {
        char chunk[16384];
        DWORD got = 0;
        bool keeping = true;
        while (::ReadFile(pipe_.get(), chunk, sizeof chunk, &got, nullptr) && got > 0) {
            // Out of memory: what is read from then on is dropped, but still read.
            if (!keeping) continue;
            try {
                sink.append(chunk, got);
            } catch (...) {
                keeping = false;
            }
        }
    }

    UniqueHandle pipe_;
    std::jthread thread_;
};

// Waits for the tool's process to end, for the time-out to pass, or for the stop file to
// appear, whichever comes first. Throws SystemError when the wait itself fails.
ToolEnd AwaitTool(HANDLE process, const ToolOptions& options) {
    using std::chrono::milliseconds;
    const ULONGLONG started = ::GetTickCount64();
    for (;;) {
        if (::WaitForSingleObject(process, 0) == WAIT_OBJECT_0) return ToolEnd::Exited;
        DWORD waitMs = INFINITE;
        if (options.timeout) {
            const milliseconds elapsed(::GetTickCount64() - started);
            if (elapsed >= *options.timeout) return ToolEnd::TimedOut;
            waitMs =
                static_cast<DWORD>(std::min<long long>((*options.timeout - elapsed).count(), INFINITE - 1));
        }
        if (!options.stopPath.empty()) {
            if (PathExists(options.stopPath)) return ToolEnd::Stopped;
            waitMs = std::min<DWORD>(waitMs, static_cast<DWORD>(kToolStopSlice.count()));
        }
        const DWORD waited = ::WaitForSingleObject(process, waitMs);
        if (waited == WAIT_OBJECT_0) return ToolEnd::Exited;
        if (waited != WAIT_TIMEOUT) throw SystemError(::GetLastError());
    }
}

} // namespace

// ---- where Windows and its tools are ----------------------------------------------------------

std::wstring WindowsFolder() {
    std::wstring folder =
        GrowingBuffer([](wchar_t* buffer, DWORD size) { return ::GetSystemWindowsDirectoryW(buffer, size); });
    if (folder.empty()) throw SystemError(::GetLastError());
    return folder;
}

std::wstring DriveOf(std::wstring_view windowsFolder) {
    if (windowsFolder.size() < 2 || windowsFolder[1] != L':' || !std::iswalpha(windowsFolder[0])) return {};
    return std::wstring(windowsFolder.substr(0, 2));
}

std::wstring SystemDrive() {
    return DriveOf(WindowsFolder());
}

std::wstring WindowsTempFolder() {
    return JoinPath(WindowsFolder(), L"Temp");
}

std::wstring SystemToolPath(std::wstring_view relative) {
    return JoinPath(SystemFolder(), relative);
}

// ---- the environment of a tool started with administrator rights ----------------------------

EnvironmentVariables CleanToolVariables(const ToolEnvironmentPlaces& places) {
    const std::wstring& windows = places.windowsFolder;
    const std::wstring& system = places.systemFolder;
    const std::wstring temp = places.tempFolder.empty() ? JoinPath(windows, L"Temp") : places.tempFolder;
    EnvironmentVariables variables{
        {L"ComSpec", JoinPath(system, L"cmd.exe")},
        {L"PATH", system + L';' + windows + L';' + JoinPath(system, L"Wbem")},
        {L"PATHEXT", L".COM;.EXE;.BAT;.CMD;.VBS;.VBE;.JS;.JSE;.WSF;.WSH;.MSC"},
        {L"PROCESSOR_ARCHITECTURE", places.processorArchitecture},
        {L"SystemDrive", DriveOf(windows)},
        {L"SystemRoot", windows},
        {L"TEMP", temp},
        {L"TMP", temp},
        {L"windir", windows},
    };
    // A variable the system cannot fill is left out rather than passed empty.
    std::erase_if(variables, [](const auto& variable) { return variable.second.empty(); });
    std::sort(variables.begin(), variables.end(), [](const auto& a, const auto& b) {
        return ::CompareStringOrdinal(a.first.data(), static_cast<int>(a.first.size()), b.first.data(),
                                      static_cast<int>(b.first.size()), TRUE) == CSTR_LESS_THAN;
    });
    return variables;
}

std::wstring EnvironmentBlock(const EnvironmentVariables& variables) {
    std::wstring block;
    for (const auto& [name, value] : variables) {
        block += name + L'=' + value;
        block += L'\0';
    }
    block += L'\0';
    return block;
}

ToolEnvironmentPlaces SystemToolPlaces(std::wstring_view tempFolder) {
    SYSTEM_INFO info{};
    ::GetNativeSystemInfo(&info);
    std::wstring architecture;
    switch (info.wProcessorArchitecture) {
    case PROCESSOR_ARCHITECTURE_AMD64:
        architecture = L"AMD64";
        break;
    case PROCESSOR_ARCHITECTURE_ARM64:
        architecture = L"ARM64";
        break;
    case PROCESSOR_ARCHITECTURE_INTEL:
        architecture = L"x86";
        break;
    default:
        break;
    }
    return {WindowsFolder(), SystemFolder(), std::wstring(tempFolder), architecture};
}

// ---- running a tool ---------------------------------------------------------------------------

UniqueHandle StartWithStandardHandles(const std::wstring& program, std::span<const std::wstring> arguments,
                                      HANDLE input, HANDLE output, HANDLE error, const std::wstring& folder) {
    return StartProcess(program, arguments, input, output, error, folder, 0).process;
}

ToolRun RunTool(const std::wstring& program, std::span<const std::wstring> arguments,
                const ToolOptions& options) {
    const auto fail = [&](DWORD code) { throw Error(L"démarrer " + program + L" : " + SystemMessage(code)); };
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    const auto newPipe = [&] {
        Pipe pipe;
        if (!::CreatePipe(pipe.read.put(), pipe.write.put(), &inherit, 0)) fail(::GetLastError());
        ::SetHandleInformation(pipe.read.get(), HANDLE_FLAG_INHERIT, 0);
        return pipe;
    };
    UniqueHandle nul(::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!nul) fail(::GetLastError());
    Pipe out = newPipe();
    Pipe err;
    if (options.streams == ToolStreams::Separate) err = newPipe();
    const std::wstring folder = options.folder.empty() ? SystemFolder() : options.folder;
    // With administrator rights, nothing of this process's environment (the user's) goes on.
    std::wstring environment;
    if (TestOrvaneAdmin()) {
        try {
            environment = EnvironmentBlock(CleanToolVariables(SystemToolPlaces(options.privateFolder)));
        } catch (const SystemError& error) {
            fail(error.code());
        }
    }

    ToolRun run;
    // Declared before the job, so that on every way out the job is closed first (ending the
    // tool) and the drains then find the ends of their pipes.
    std::optional<PipeDrain> outDrain, errDrain;
    std::optional<ToolJob> job;
    StartedProcess tool;
    try {
        job.emplace();
        // Made in the job, and suspended until the pipes' drains run: nothing it starts escapes
        // the job, and a worker that ends at any moment of the start takes the tool with it.
        tool = StartProcess(program, arguments, nul.get(), out.write.get(),
                            err.write ? err.write.get() : out.write.get(), folder, CREATE_SUSPENDED,
                            environment, job->get());
    } catch (const SystemError& error) {
        fail(error.code());
    }
    // Our copies of the write ends go: each pipe ends when the tool's last process holding it does.
    out.write.reset();
    err.write.reset();
    nul.reset();
    outDrain.emplace(std::move(out.read), run.output);
    if (err.read) errDrain.emplace(std::move(err.read), run.errors);
    if (::ResumeThread(tool.thread.get()) == static_cast<DWORD>(-1)) fail(::GetLastError());
    tool.thread.reset();

    run.end = AwaitTool(tool.process.get(), options);
    // The tool itself on a time-out or stop; otherwise only what it left running.
    const DWORD endCode = run.end == ToolEnd::TimedOut ? kToolTimedOutCode : kToolStoppedCode;
    if (!job->End(endCode)) ::TerminateProcess(tool.process.get(), endCode);
    ::WaitForSingleObject(tool.process.get(), INFINITE);
    outDrain.reset();
    errDrain.reset();
    ::GetExitCodeProcess(tool.process.get(), &run.exitCode);
    return run;
}

ToolRun RunTool(const std::wstring& program, std::span<const std::wstring> arguments) {
    return RunTool(program, arguments, ToolOptions{});
}

std::wstring ToolOutputText(std::string_view bytes) {
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
        static_cast<unsigned char>(bytes[1]) == 0xFE) {
        std::wstring text((bytes.size() - 2) / 2, L'\0');
        if (!text.empty()) std::memcpy(text.data(), bytes.data() + 2, text.size() * sizeof(wchar_t));
        return text;
    }
    if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
    if (WellFormedUtf8(bytes)) return Utf8ToWide(bytes);
    const int length =
        ::MultiByteToWideChar(CP_OEMCP, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    std::wstring text(static_cast<size_t>(length), L'\0');
    if (length > 0)
        ::MultiByteToWideChar(CP_OEMCP, 0, bytes.data(), static_cast<int>(bytes.size()), text.data(), length);
    return text;
}

} // namespace orvane::core
