/*
 * Converts between Windows security structures and their text forms, to read who owns an object
 * and who may use it, or to set its list. Results are copied into strings, while the system's
 * buffers are held by owners that free them on return or throw. Pointers to a SID or a list point
 * inside such a buffer, so the buffer has to stay alive until they have been used. Failures are
 * thrown as SystemError.
 */
#include "core/access_list.h"

#include <aclapi.h>
#include <sddl.h>

#include <vector>

#include "core/error.h"

namespace orvane::core {

namespace {

[[noreturn]] void Fail(std::wstring_view operation, std::wstring_view path, DWORD code) {
    throw SystemError(code, FileErrorText(operation, path, code));
}

// The parts of the object's descriptor that `what` names, released with LocalFree.
UniqueLocal ReadSecurity(HANDLE handle, SECURITY_INFORMATION what, PSID* owner, PACL* dacl) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    const DWORD error =
        ::GetSecurityInfo(handle, SE_FILE_OBJECT, what, owner, nullptr, dacl, nullptr, &descriptor);
    // GetSecurityInfo returns its error code directly, so GetLastError is not consulted.
    if (error != ERROR_SUCCESS) throw SystemError(error);
    return UniqueLocal(descriptor);
}

} // namespace

std::wstring SidText(PSID sid) {
    LPWSTR text = nullptr;
    if (!::ConvertSidToStringSidW(sid, &text)) throw SystemError(::GetLastError());
    const UniqueLocal owner(text);
    // The string is built from `text` before `owner` frees it.
    return text;
}

std::wstring TokenUserSid(HANDLE token) {
    // The first call has no buffer and is expected to fail; it only reports the size needed.
    DWORD size = 0;
    ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<unsigned char> buffer(size);
    if (size == 0 || !::GetTokenInformation(token, TokenUser, buffer.data(), size, &size))
        throw SystemError(::GetLastError());
    return SidText(reinterpret_cast<const TOKEN_USER*>(buffer.data())->User.Sid);
}

std::wstring CurrentUserSid() {
    HANDLE raw = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &raw)) throw SystemError(::GetLastError());
    const UniqueHandle token(raw);
    return TokenUserSid(token.get());
}

void SetProtectedAccessList(HANDLE handle, const std::wstring& sddl, std::wstring_view path) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &descriptor,
                                                                nullptr))
        Fail(L"protéger", path, ::GetLastError());
    const UniqueLocal owner(descriptor);
    BOOL present = FALSE, defaulted = FALSE;
    PACL dacl = nullptr;
    // Text without a D: part, such as "O:BA", converts well but holds no list. It is refused here,
    // since a null list would grant everyone full access.
    if (!::GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted) || !present || !dacl)
        Fail(L"protéger", path, ERROR_INVALID_SECURITY_DESCR);
    // The P of the text is a flag of the descriptor, not of the list passed here, so the
    // protection has to be asked for again.
    const DWORD error = ::SetSecurityInfo(handle, SE_FILE_OBJECT,
                                          DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                                          nullptr, nullptr, dacl, nullptr);
    if (error != ERROR_SUCCESS) Fail(L"protéger", path, error);
}

NewObjectSecurity::NewObjectSecurity(const std::wstring& sddl) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &descriptor,
                                                                nullptr))
        throw SystemError(::GetLastError());
    descriptor_.reset(descriptor);
    // The attributes point into memory that descriptor_ owns, so this object must outlive the
    // creation call that uses them. FALSE keeps child processes from inheriting the handle.
    attributes_ = {sizeof attributes_, descriptor, FALSE};
}

std::wstring OwnerSid(HANDLE handle) {
    PSID owner = nullptr;
    // `owner` points into this descriptor, which must therefore live until SidText has run.
    const UniqueLocal descriptor = ReadSecurity(handle, OWNER_SECURITY_INFORMATION, &owner, nullptr);
    if (!owner) throw SystemError(ERROR_INVALID_SECURITY_DESCR);
    return SidText(owner);
}

std::wstring AccessListText(HANDLE handle) {
    PACL dacl = nullptr;
    const UniqueLocal descriptor = ReadSecurity(handle, DACL_SECURITY_INFORMATION, nullptr, &dacl);
    LPWSTR text = nullptr;
    if (!::ConvertSecurityDescriptorToStringSecurityDescriptorW(descriptor.get(), SDDL_REVISION_1,
                                                                DACL_SECURITY_INFORMATION, &text, nullptr))
        throw SystemError(::GetLastError());
    const UniqueLocal owner(text);
    return text;
}

} // namespace orvane::core
