#include "core/tool.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/command_line.h"
#include "core/error.h"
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

} // namespace

UniqueHandle StartWithStandardHandles(const std::wstring& program, std::span<const std::wstring> arguments,
                                      HANDLE input, HANDLE output, HANDLE error, const std::wstring& folder) {
    HANDLE inherited[3] = {input, output, error};
    size_t count = 1;
    for (HANDLE handle : {output, error})
        if (std::find(inherited, inherited + count, handle) == inherited + count) inherited[count++] = handle;

    AttributeList attributes;
    SIZE_T size = 0;
    ::InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    attributes.buffer.resize(size);
    auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attributes.buffer.data());
    if (!::InitializeProcThreadAttributeList(list, 1, 0, &size)) throw SystemError(::GetLastError());
    attributes.list = list;
    if (!::UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited, count * sizeof(HANDLE),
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
    if (!::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                          CREATE_NO_WINDOW | EXTENDED_STARTUPINFO_PRESENT, nullptr,
                          folder.empty() ? nullptr : folder.c_str(), &startup.StartupInfo, &info))
        throw SystemError(::GetLastError());
    UniqueHandle thread(info.hThread);
    return UniqueHandle(info.hProcess);
}

ToolRun RunTool(const std::wstring& program, std::span<const std::wstring> arguments) {
    const auto fail = [&](DWORD code) {
        throw Error(L"démarrer " + program + L" : " + SystemMessage(code));
    };
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    if (!::CreatePipe(&readEnd, &writeEnd, &inherit, 0)) fail(::GetLastError());
    UniqueHandle reader(readEnd), writer(writeEnd);
    ::SetHandleInformation(reader.get(), HANDLE_FLAG_INHERIT, 0);
    UniqueHandle nul(::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!nul) fail(::GetLastError());
    UniqueHandle process;
    try {
        process = StartWithStandardHandles(program, arguments, nul.get(), writer.get(), writer.get(), {});
    } catch (const SystemError& error) {
        fail(error.code());
    }
    // Our copy of the write end goes, so the pipe ends when the tool (and whatever it
    // started with the handle) is done.
    writer.reset();
    nul.reset();

    ToolRun run;
    char chunk[16384];
    DWORD got = 0;
    while (::ReadFile(reader.get(), chunk, sizeof chunk, &got, nullptr) && got > 0) run.output.append(chunk, got);
    ::WaitForSingleObject(process.get(), INFINITE);
    ::GetExitCodeProcess(process.get(), &run.exitCode);
    return run;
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
    const int length = ::MultiByteToWideChar(CP_OEMCP, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    std::wstring text(static_cast<size_t>(length), L'\0');
    if (length > 0)
        ::MultiByteToWideChar(CP_OEMCP, 0, bytes.data(), static_cast<int>(bytes.size()), text.data(), length);
    return text;
}

} // namespace orvane::core
