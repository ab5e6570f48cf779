/*
 * Decides whose rights this worker acts with and switches the calling thread between them.
 * UserRights::Establish reads the worker's own facts, then the parent's when the worker is
 * elevated, and DecideWorkerRights judges them from its arguments alone. When the answer is User,
 * the parent's duplicated token is kept, and ActingAs scopes put it on a thread and give back the
 * former one. A query that fails during the decision leads to refusal.
 */
#include "core/user_rights.h"

#include <windows.h>
#include <sddl.h>
#include <tlhelp32.h>

#include <vector>

#include "core/access_list.h"
#include "core/error.h"

namespace orvane::core {

namespace {

constexpr wchar_t kUncheckedParent[] =
    L"Les droits de l'utilisateur qui a lancé l'opération ne peuvent pas être vérifiés : opération refusée.";
constexpr wchar_t kUnknownUser[] =
    L"L'utilisateur qui a lancé l'opération ne peut pas être identifié : opération refusée.";
constexpr wchar_t kHighIntegrity[] =
    L"L'opération a été lancée par un programme d'intégrité élevée sans droits d'administrateur : opération "
    L"refusée.";
constexpr wchar_t kLaterParent[] =
    L"Le programme qui a lancé l'opération a démarré après elle : opération refusée.";

std::vector<BYTE> TokenInformation(HANDLE token, TOKEN_INFORMATION_CLASS kind) {
    DWORD size = 0;
    ::GetTokenInformation(token, kind, nullptr, 0, &size);
    // The sizing call is expected to fail while reporting the size needed; a size still at zero
    // means the query itself failed.
    if (size == 0) throw SystemError(::GetLastError());
    std::vector<BYTE> buffer(size);
    if (!::GetTokenInformation(token, kind, buffer.data(), size, &size)) throw SystemError(::GetLastError());
    return buffer;
}

uint64_t ProcessStartTime(HANDLE process) {
    FILETIME created{}, exited{}, kernel{}, user{};
    if (!::GetProcessTimes(process, &created, &exited, &kernel, &user)) throw SystemError(::GetLastError());
    // The two 32-bit halves are joined so that start times compare as plain integers.
    return (static_cast<uint64_t>(created.dwHighDateTime) << 32) | created.dwLowDateTime;
}

// The id was recorded when this process was created. That parent may have ended since and its id
// may belong to another process, which is why DecideWorkerRights compares start times.
std::optional<DWORD> ParentProcessId() {
    UniqueHandle snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot) return std::nullopt;
    PROCESSENTRY32W entry{};
    // Process32FirstW fails unless the structure's size is filled in beforehand.
    entry.dwSize = sizeof entry;
    const DWORD self = ::GetCurrentProcessId();
    for (BOOL more = ::Process32FirstW(snapshot.get(), &entry); more;
         more = ::Process32NextW(snapshot.get(), &entry))
        if (entry.th32ProcessID == self) return entry.th32ParentProcessID;
    return std::nullopt;
}

TokenFacts OwnFacts() {
    UniqueHandle token;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, token.put()))
        throw SystemError(::GetLastError());
    return ReadTokenFacts(token.get(), ::GetCurrentProcess());
}

ParentToken ParentOfThisProcess() {
    // The state starts as Unreadable, so each early return below that sets nothing else reports a
    // parent that could not be checked.
    ParentToken parent;
    const std::optional<DWORD> id = ParentProcessId();
    if (!id) return parent;
    // Process id 0 is no process: nothing in the system's process tree started this one.
    if (*id == 0) {
        parent.state = ParentState::None;
        return parent;
    }
    UniqueHandle process(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, *id));
    if (!process) return parent;
    UniqueHandle token;
    // TOKEN_DUPLICATE is needed for the copy made below: a process token is a primary token, and a
    // thread can only take an impersonation token.
    if (!::OpenProcessToken(process.get(), TOKEN_QUERY | TOKEN_DUPLICATE, token.put())) return parent;
    parent.facts = ReadTokenFacts(token.get(), process.get());
    if (!::DuplicateTokenEx(token.get(), TOKEN_IMPERSONATE | TOKEN_QUERY, nullptr, SecurityImpersonation,
                            TokenImpersonation, parent.token.put()))
        return parent;
    // Set last, so that Known implies both filled facts and a usable token.
    parent.state = ParentState::Known;
    return parent;
}

} // namespace

RightsDecision DecideWorkerRights(const TokenFacts& worker, ParentState parent,
                                  const TokenFacts& parentFacts) {
    // The order of the tests matters: parentFacts holds only defaults unless the state is Known,
    // so the first two tests must come before any look at it.
    if (!worker.elevated || parent == ParentState::None) return {RightsChoice::Own, {}};
    if (parent == ParentState::Unreadable) return {RightsChoice::Refused, kUncheckedParent};
    if (parentFacts.elevated) return {RightsChoice::Own, {}};
    // An administrator's name and password typed into the consent prompt of a standard user's
    // window elevate the worker as that administrator: the parent is then another user, whose
    // rights are still the ones the user's files must be handled with.
    if (parentFacts.userSid.empty()) return {RightsChoice::Refused, kUnknownUser};
    // Integrity RIDs grow with the level, so medium and anything lower pass, and anything above
    // medium is refused.
    if (parentFacts.integrity > SECURITY_MANDATORY_MEDIUM_RID) return {RightsChoice::Refused, kHighIntegrity};
    // A real parent starts before its child. With a worker started at 100, a parent at 99 passes,
    // while one at 100 or 101 is refused; 0 means the time was not filled in.
    if (parentFacts.startTime == 0 || parentFacts.startTime >= worker.startTime)
        return {RightsChoice::Refused, kLaterParent};
    return {RightsChoice::User, {}};
}

bool WorkerMayRun(RightsChoice choice, bool modeNeedsElevation) noexcept {
    if (choice == RightsChoice::Refused) return false;
    // Own runs in either mode; User runs only when the mode needs elevation.
    return choice != RightsChoice::User || modeNeedsElevation;
}

TokenFacts ReadTokenFacts(HANDLE token, HANDLE process) {
    TokenFacts facts;
    facts.userSid = TokenUserSid(token);
    TOKEN_ELEVATION elevation{};
    DWORD size = 0;
    if (!::GetTokenInformation(token, TokenElevation, &elevation, sizeof elevation, &size))
        throw SystemError(::GetLastError());
    facts.elevated = elevation.TokenIsElevated != 0;
    const std::vector<BYTE> label = TokenInformation(token, TokenIntegrityLevel);
    // The SID lies inside the label buffer, so the buffer must outlive the reads below.
    const PSID sid = reinterpret_cast<const TOKEN_MANDATORY_LABEL*>(label.data())->Label.Sid;
    const UCHAR count = *::GetSidSubAuthorityCount(sid);
    // The last sub-authority holds the level: S-1-16-8192 has one, so index 0 gives 8192, the
    // medium level.
    facts.integrity = count == 0 ? 0 : *::GetSidSubAuthority(sid, count - 1u);
    facts.startTime = ProcessStartTime(process);
    return facts;
}

TokenQueries SystemTokens() {
    return {OwnFacts, ParentOfThisProcess};
}

// The former token is saved before the switch. If the switch throws, the destructor does not run
// and the thread keeps what it had.
ActingAs::ActingAs(HANDLE token) : previous_(CurrentThreadToken()) {
    if (!::SetThreadToken(nullptr, token)) throw SystemError(::GetLastError());
}

ActingAs::~ActingAs() {
    // An empty previous_ passes null, which returns the thread to the process's token. Nested
    // scopes must end in reverse order, as local variables do.
    if (!::SetThreadToken(nullptr, previous_.get())) EndWithoutWriting();
}

UniqueHandle CurrentThreadToken() {
    UniqueHandle token;
    // TRUE has access to the token checked against the process's rights, not those of the user
    // being impersonated, who might not be allowed to open it.
    if (::OpenThreadToken(::GetCurrentThread(), TOKEN_IMPERSONATE | TOKEN_QUERY, TRUE, token.put()))
        return token;
    // No token of its own: the thread acts with the process's.
    if (::GetLastError() != ERROR_NO_TOKEN) EndWithoutWriting();
    token.reset();
    return token;
}

void EndWithoutWriting() noexcept {
    ::TerminateProcess(::GetCurrentProcess(), 1);
    // Keeps the noreturn promise should the termination call ever return.
    for (;;)
        ::Sleep(INFINITE);
}

UserRights UserRights::Establish(const TokenQueries& source) {
    UserRights rights;
    try {
        const TokenFacts self = source.self();
        ParentToken parent;
        // A worker that is not elevated gets Own whatever its parent is, so the parent is not
        // queried and its state stays at the default.
        if (self.elevated) parent = source.parent();
        const RightsDecision decision = DecideWorkerRights(self, parent.state, parent.facts);
        rights.choice_ = decision.choice;
        rights.reason_ = decision.reason;
        if (decision.choice == RightsChoice::User) rights.token_ = std::move(parent.token);
    } catch (...) {
        // Any exception, including one from reading the parent's facts, ends here as a refusal.
        rights.choice_ = RightsChoice::Refused;
        rights.reason_ = kUncheckedParent;
    }
    return rights;
}

const UserRights& UserRights::OfThisWorker() {
    // A static local is initialized once even when several threads arrive together, and they all
    // share the one decision.
    static const UserRights rights = Establish(SystemTokens());
    return rights;
}

void UserRights::RequireUsable() const {
    if (choice_ == RightsChoice::Refused) throw Error(reason_);
}

ActingAs UserRights::ActAsUser() const {
    RequireUsable();
    // Puts the thread's current token back on it, so Own returns the same kind of scope with no
    // change of rights. The caller must keep the returned object in a named variable: a discarded
    // one restores the thread at once.
    if (choice_ == RightsChoice::Own) return ActingAs(CurrentThreadToken().get());
    return ActingAs(token_.get());
}

ActingAs UserRights::ActWithOwnRights() {
    return ActingAs(nullptr);
}

UniqueHandle UserRights::AdoptedToken() const {
    UniqueHandle copy;
    if (choice_ != RightsChoice::User || !token_) return copy;
    // The caller owns the copy, so closing it leaves token_ open for later ActAsUser calls.
    if (!::DuplicateHandle(::GetCurrentProcess(), token_.get(), ::GetCurrentProcess(), copy.put(), 0, FALSE,
                           DUPLICATE_SAME_ACCESS))
        copy.reset();
    return copy;
}

} // namespace orvane::core
