// Windows command lines: composing them by the C run-time quoting rules and splitting
// them the way every program built on that run-time reads them back.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::core {

// One argument as CommandLineToArgvW will read it back unchanged: wrapped in double
// quotes when empty or holding white space or a quote; a quote inside becomes \";
// backslashes before a quote, or before the closing quote, are doubled.
std::wstring QuoteArgument(std::wstring_view argument);

// The arguments, each quoted, separated by single spaces (ShellExecuteExW's parameters).
std::wstring JoinArguments(std::span<const std::wstring> arguments);

// The program followed by its arguments, each quoted, separated by single spaces.
std::wstring JoinCommandLine(std::wstring_view program, std::span<const std::wstring> arguments);

// The arguments of a command line, the program name first (CommandLineToArgvW).
std::vector<std::wstring> SplitCommandLine(std::wstring_view commandLine);

// The running process's own arguments, the program name first.
std::vector<std::wstring> ProcessArguments();

} // namespace orvane::core
