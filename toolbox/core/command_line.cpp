#include "core/command_line.h"

#include <windows.h>
#include <shellapi.h>

#include "core/unique_handle.h"

namespace orvane::core {

std::wstring QuoteArgument(std::wstring_view argument) {
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring_view::npos)
        return std::wstring(argument);

    std::wstring quoted = L"\"";
    size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        if (c == L'"') {
            quoted.append(backslashes * 2 + 1, L'\\');
        } else {
            quoted.append(backslashes, L'\\');
        }
        backslashes = 0;
        quoted.push_back(c);
    }
    quoted.append(backslashes * 2, L'\\');
    quoted.push_back(L'"');
    return quoted;
}

std::wstring JoinCommandLine(std::wstring_view program, std::span<const std::wstring> arguments) {
    std::wstring line = QuoteArgument(program);
    for (const auto& argument : arguments) {
        line.push_back(L' ');
        line += QuoteArgument(argument);
    }
    return line;
}

std::vector<std::wstring> SplitCommandLine(std::wstring_view commandLine) {
    const std::wstring text(commandLine);
    int count = 0;
    wchar_t** argv = ::CommandLineToArgvW(text.c_str(), &count);
    if (!argv) return {};
    UniqueLocal owner(reinterpret_cast<HLOCAL>(argv));
    return std::vector<std::wstring>(argv, argv + count);
}

std::vector<std::wstring> ProcessArguments() { return SplitCommandLine(::GetCommandLineW()); }

} // namespace orvane::core
