// Access lists of files and folders in the system's text form (SDDL): the user of this process,
// a protected list given to an open object or to one being created, and what an object's
// owner and list read back as.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

#include "core/unique_handle.h"

namespace orvane::core {

// A SID as a string (S-1-5-21-...). Throws SystemError.
std::wstring SidText(PSID sid);

// The user of a token opened with TOKEN_QUERY, as a SID string. Throws SystemError.
std::wstring TokenUserSid(HANDLE token);

// The user of this process, as a SID string.
std::wstring CurrentUserSid();

// Gives the object behind `handle` (opened with WRITE_DAC) the list of `sddl` ("D:P(...)..."),
// protected: nothing is inherited from its parent. Throws SystemError naming `path`.
void SetProtectedAccessList(HANDLE handle, const std::wstring& sddl, std::wstring_view path);

// Security attributes that make a new file or folder with the descriptor of `sddl`.
class NewObjectSecurity {
public:
    explicit NewObjectSecurity(const std::wstring& sddl);
    SECURITY_ATTRIBUTES* get() noexcept { return &attributes_; }
    PSECURITY_DESCRIPTOR descriptor() const noexcept { return descriptor_.get(); }

private:
    UniqueLocal descriptor_;
    SECURITY_ATTRIBUTES attributes_{};
};

// The owner of the object behind `handle` (opened with READ_CONTROL), as a SID string.
std::wstring OwnerSid(HANDLE handle);

// The object's access list as text ("D:P(A;OICI;FA;;;S-1-5-...)..."), for checks and tests.
std::wstring AccessListText(HANDLE handle);

} // namespace orvane::core
