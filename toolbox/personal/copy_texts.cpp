/*
 * Fills the {name} marks of a text pattern in one pass from left to right, copying the plain
 * stretches between them.
 */
#include "personal/copy_texts.h"

namespace orvane::personal::copy_text {

std::wstring Fill(std::wstring_view pattern,
                  std::initializer_list<std::pair<std::wstring_view, std::wstring_view>> values) {
    std::wstring out;
    out.reserve(pattern.size() + 64);
    size_t pos = 0;
    while (pos < pattern.size()) {
        const size_t open = pattern.find(L'{', pos);
        if (open == std::wstring_view::npos) break;
        const size_t close = pattern.find(L'}', open);
        // An unclosed brace ends the loop, and the final append keeps the rest as written.
        if (close == std::wstring_view::npos) break;
        out.append(pattern.substr(pos, open - pos));
        const std::wstring_view name = pattern.substr(open + 1, close - open - 1);
        const auto* found = values.begin();
        while (found != values.end() && found->first != name)
            ++found;
        if (found != values.end())
            out.append(found->second);
        else
            out.append(pattern.substr(open, close - open + 1));
        // The scan moves on in the pattern, not in the output, so braces inside an inserted value,
        // such as a path, are never expanded.
        pos = close + 1;
    }
    out.append(pattern.substr(pos));
    return out;
}

} // namespace orvane::personal::copy_text
