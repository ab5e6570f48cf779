#include "core/password_file.h"

#include <algorithm>
#include <utility>

#include "core/access_list.h"
#include "core/error.h"
#include "core/exchange.h"
#include "core/files.h"
#include "core/secret.h"

namespace orvane::core {

namespace {

// A leftover is a plain file of one link, older than the window; it goes through the handle
// that checked it. The open fails while a living window holds the file.
void RemoveIfLeftover(const std::wstring& path, const FILETIME& windowStart) {
    const UniqueHandle file(::CreateFileW(ExtendedLengthPath(path).c_str(), DELETE | FILE_READ_ATTRIBUTES,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                          FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file) return;
    BY_HANDLE_FILE_INFORMATION information{};
    if (!::GetFileInformationByHandle(file.get(), &information)) return;
    if (information.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) return;
    if (information.nNumberOfLinks != 1) return;
    if (::CompareFileTime(&information.ftCreationTime, &windowStart) >= 0) return;
    FILE_DISPOSITION_INFO disposition{TRUE};
    ::SetFileInformationByHandle(file.get(), FileDispositionInfo, &disposition, sizeof disposition);
}

} // namespace

PasswordFile PasswordFile::Write(std::wstring_view prefix, std::wstring_view password) {
    const std::wstring path = TempExchangePath(prefix, L".dat");
    const std::string bytes = ProtectOrvaneSecret(password);
    NewObjectSecurity security(PasswordFileAccessList(CurrentUserSid()));
    PasswordFile file;
    file.file_.reset(::CreateFileW(ExtendedLengthPath(path).c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_READ,
                                   security.get(), CREATE_NEW,
                                   FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
    if (!file.file_) ThrowFileError(L"écrire", path, ::GetLastError());
    file.path_ = path;
    // A failure leaves the function through the owner, whose handle takes the file with it.
    std::string_view rest = bytes;
    while (!rest.empty()) {
        DWORD written = 0;
        if (!::WriteFile(file.file_.get(), rest.data(), static_cast<DWORD>(rest.size()), &written, nullptr))
            ThrowFileError(L"écrire", path, ::GetLastError());
        rest.remove_prefix(written);
    }
    return file;
}

PasswordFile::PasswordFile(PasswordFile&& other) noexcept
    : path_(std::exchange(other.path_, {})), file_(std::move(other.file_)) {}

PasswordFile& PasswordFile::operator=(PasswordFile&& other) noexcept {
    if (this != &other) {
        file_ = std::move(other.file_); // the file held until now goes at once
        path_ = std::exchange(other.path_, {});
    }
    return *this;
}

std::wstring PasswordFileAccessList(std::wstring_view userSid) {
    return L"D:P(A;;FA;;;" + std::wstring(userSid) + L")";
}

bool IsPasswordFileName(std::wstring_view name) noexcept {
    constexpr std::wstring_view extension = L".dat";
    if (!name.ends_with(extension)) return false;
    name.remove_suffix(extension.size());
    for (const std::wstring_view prefix : {kWifiDialogKeyPrefix, kSequenceKeyPrefix})
        if (name.starts_with(prefix) && IsPrefixedGuidName(name.substr(prefix.size()), L"_")) return true;
    return false;
}

void RemoveLeftoverPasswordFiles(const std::wstring& tempFolder, const FILETIME& windowStart) noexcept {
    try {
        // The system picks the candidates out of a temporary folder that may hold many
        // thousands of entries; the names are then checked exactly.
        ForEachEntry(
            tempFolder,
            [&](const FolderEntry& entry) {
                if (!entry.IsFolder() && IsPasswordFileName(entry.name))
                    RemoveIfLeftover(JoinPath(tempFolder, entry.name), windowStart);
                return true;
            },
            L"Orvane_*Key_*.dat");
    } catch (...) {
    }
}

void RemoveLeftoverPasswordFiles() noexcept {
    try {
        FILETIME start{}, exit{}, kernel{}, user{};
        if (!::GetProcessTimes(::GetCurrentProcess(), &start, &exit, &kernel, &user)) return;
        RemoveLeftoverPasswordFiles(TempFolder(), start);
    } catch (...) {
    }
}

} // namespace orvane::core
