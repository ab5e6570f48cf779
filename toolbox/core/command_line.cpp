/*
 * Builds Windows command lines by quoting each piece on its own and joining the results with
 * single spaces. Both joining functions go through QuoteArgument, so its loop alone decides the
 * escaping.
 */
#include "core/command_line.h"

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
            // One pending backslash before a quote becomes three: the first two read back as one
            // backslash, the third makes the quote literal.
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

std::wstring JoinArguments(std::span<const std::wstring> arguments) {
    std::wstring line;
    for (const auto& argument : arguments) {
        if (!line.empty()) line.push_back(L' ');
        line += QuoteArgument(argument);
    }
    return line;
}

std::wstring JoinCommandLine(std::wstring_view program, std::span<const std::wstring> arguments) {
    std::wstring line = QuoteArgument(program);
    if (arguments.empty()) return line;
    return line + L' ' + JoinArguments(arguments);
}

} // namespace orvane::core
