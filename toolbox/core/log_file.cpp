/*
 * Appends text to one log through a handle that stays open after its first use. The constructors
 * settle the path and the token, Open creates the handle under that token, and both Line and Write
 * pass through Ready, which opens if needed and moves to the end. With an empty path there is no
 * handle and these calls do nothing.
 */
#include "core/log_file.h"

#include <windows.h>

#include <utility>

#include "core/error.h"
#include "core/files.h"
#include "core/text.h"

namespace orvane::core {

namespace {

// Readers (the window, an indexer) may open the log while the worker writes it.
constexpr DWORD kLogSharing = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

} // namespace

LogFile::LogFile(std::wstring path) : rights_(CurrentThreadToken()) {
    if (!IsBlank(path)) path_ = std::move(path);
}

LogFile::LogFile(std::wstring path, const UserRights& rights) {
    // Must stay ahead of the next line, which captures whatever token the thread has at that
    // moment.
    const ActingAs asUser = rights.ActAsUser();
    rights_ = CurrentThreadToken();
    if (!IsBlank(path)) path_ = std::move(path);
}

void LogFile::Open() {
    if (file_ || path_.empty()) return;
    const ActingAs opening(rights_.get());
    file_ = OpenOwnFile(path_, GENERIC_WRITE, kLogSharing);
}

void LogFile::Replace() {
    Open();
    if (!file_) return;
    // SetEndOfFile cuts at the current position, so the pointer has to be at 0 first.
    if (!::SetFilePointerEx(file_.get(), LARGE_INTEGER{}, nullptr, FILE_BEGIN) ||
        !::SetEndOfFile(file_.get()))
        ThrowFileError(L"écrire", path_, ::GetLastError());
}

void LogFile::Ready() {
    Open();
    // Whatever this handle wrote before, a line goes after what the log holds.
    if (file_ && !::SetFilePointerEx(file_.get(), LARGE_INTEGER{}, nullptr, FILE_END))
        ThrowFileError(L"écrire", path_, ::GetLastError());
}

void LogFile::Line(std::wstring_view line) {
    Ready();
    if (file_) WriteLogLine(file_.get(), path_, line);
}

bool LogFile::TryLine(std::wstring_view line) noexcept {
    try {
        Line(line);
        // Also reached when there is no log.
        return true;
    } catch (...) {
        return false;
    }
}

void LogFile::Write(std::string_view bytes) {
    Ready();
    if (!file_) return;
    DWORD written = 0;
    if (!::WriteFile(file_.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ||
        written != bytes.size())
        ThrowFileError(L"écrire", path_, ::GetLastError());
}

} // namespace orvane::core
