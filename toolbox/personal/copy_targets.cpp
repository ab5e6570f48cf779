/*
 * Normalises the end of a path and finds the drive it lies on, by looking at its first characters
 * and without asking the disk.
 */
#include "personal/copy_targets.h"

#include "core/files.h"

namespace orvane::personal {

namespace {

bool IsDriveLetter(wchar_t c) noexcept {
    return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z');
}

} // namespace

std::wstring WithoutTrailingSeparators(std::wstring_view path) {
    std::wstring text(path);
    while (!text.empty() && core::IsPathSeparator(text.back()))
        text.pop_back();
    // "E:\\" was stripped to "E:", which Windows reads as the current folder of that drive; the
    // backslash makes it the root again.
    if (text.size() == 2 && text[1] == L':' && IsDriveLetter(text[0])) text.push_back(L'\\');
    return text;
}

std::wstring TargetDriveRoot(std::wstring_view target) {
    const bool rooted = (target.size() >= 2 && target[1] == L':' && IsDriveLetter(target[0])) ||
                        (!target.empty() && core::IsPathSeparator(target[0]));
    return rooted ? core::PathRoot(target) : std::wstring();
}

} // namespace orvane::personal
