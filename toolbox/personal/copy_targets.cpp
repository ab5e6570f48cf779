#include "personal/copy_targets.h"

#include <windows.h>

#include "core/files.h"

namespace orvane::personal {

namespace {

bool IsSeparator(wchar_t c) noexcept {
    return c == L'\\' || c == L'/';
}

bool IsDriveLetter(wchar_t c) noexcept {
    return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z');
}

} // namespace

std::vector<std::wstring> AllowedRoots() {
    std::vector<std::wstring> roots = {
        L"D:\\Sauvegarde Tools Orvane", // the backup root a worker starts with
        L"D:\\Sauvegardes Orvane",
        L"D:\\Sauvegardes_Pilotes",
    };
    for (const wchar_t* letter : {L"D:", L"E:", L"F:", L"G:", L"H:"})
        roots.push_back(std::wstring(letter) + L"\\Sauvegarde Tools Orvane");
    return roots;
}

std::wstring WithoutTrailingSeparators(std::wstring_view path) {
    std::wstring text(path);
    while (!text.empty() && IsSeparator(text.back()))
        text.pop_back();
    if (text.size() == 2 && text[1] == L':' && IsDriveLetter(text[0])) text.push_back(L'\\');
    return text;
}

std::wstring AbsoluteWithSeparator(std::wstring_view path) {
    std::wstring text = core::FullPath(path);
    while (!text.empty() && IsSeparator(text.back()))
        text.pop_back();
    text.push_back(L'\\');
    return text;
}

bool StartsWithIgnoringCase(std::wstring_view text, std::wstring_view prefix) noexcept {
    if (prefix.size() > text.size()) return false;
    return ::CompareStringOrdinal(text.data(), static_cast<int>(prefix.size()), prefix.data(),
                                  static_cast<int>(prefix.size()), TRUE) == CSTR_EQUAL;
}

bool IsInsideAllowedRoot(std::wstring_view target, const std::vector<std::wstring>& roots) {
    const std::wstring candidate = AbsoluteWithSeparator(target);
    for (const std::wstring& root : roots)
        if (StartsWithIgnoringCase(candidate, AbsoluteWithSeparator(root))) return true;
    return false;
}

std::wstring TargetDriveRoot(std::wstring_view target) {
    const bool rooted = (target.size() >= 2 && target[1] == L':' && IsDriveLetter(target[0])) ||
                        (!target.empty() && IsSeparator(target[0]));
    return rooted ? core::PathRoot(target) : std::wstring();
}

} // namespace orvane::personal
