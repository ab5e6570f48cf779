// The rights an elevated worker acts with. A worker started elevated by a window that runs
// without administrator rights does its user's work (files in the user's folders, its result,
// progress and log files) with the user's own rights: it impersonates the token of the window
// that started it, and goes back to its own rights only for the steps that need them. A worker
// whose parent is itself elevated (an administrator started it directly) keeps its own rights.
// The checks on the parent's token are plain functions; the system's answers come through a
// source that tests replace.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "core/unique_handle.h"

namespace orvane::core {

// What the checks read of a process and its token.
struct TokenFacts {
    std::wstring userSid;   // "S-1-5-21-..."
    bool elevated = false;  // TokenElevation
    DWORD integrity = 0;    // the integrity level's RID (SECURITY_MANDATORY_MEDIUM_RID ...)
    uint64_t startTime = 0; // the process's creation time, in FILETIME units
};

enum class RightsChoice {
    Own,     // the worker acts with its own token
    User,    // the worker acts with its parent's (the user's) token
    Refused, // the worker cannot tell whose rights to use: it does nothing and writes nothing
};

struct RightsDecision {
    RightsChoice choice = RightsChoice::Refused;
    std::wstring reason; // for Refused: the message the worker reports
};

// What the worker knows of the process that started it.
enum class ParentState {
    None,       // there is none: the worker was started from outside the system's process tree
    Unreadable, // it is gone, or its token cannot be read
    Known,      // its facts are known
};

// The decision for a worker with token `worker` started by a process in state `parent`, with
// token `parentFacts` when Known:
// - a worker that is not elevated has no rights to drop: Own;
// - a worker without a parent, or whose parent is elevated, does an administrator's work: Own;
// - a parent without administrator rights is adopted only when its user is known (the same
//   user, or the standard user whose window an administrator's password elevated), it is at
//   most of medium integrity, and it was started before the worker (its process id was not
//   reused): User; otherwise, and when the parent cannot be read, Refused.
RightsDecision DecideWorkerRights(const TokenFacts& worker, ParentState parent,
                                  const TokenFacts& parentFacts);

// Whether a worker runs at all. Not when its rights were refused, and not when it adopted its
// user's rights (it was elevated, from a window without administrator rights) for a mode that
// `modeNeedsElevation` says the window never elevates: something other than the window asked
// for that elevation. A worker that does not run writes nothing, not even its result.
bool WorkerMayRun(RightsChoice choice, bool modeNeedsElevation) noexcept;

// The parent's state, facts and (when Known) its token duplicated as an impersonation token.
struct ParentToken {
    ParentState state = ParentState::Unreadable;
    TokenFacts facts;
    UniqueHandle token;
};

// What the decision needs of the system.
struct TokenQueries {
    std::function<TokenFacts()> self;
    std::function<ParentToken()> parent;
};

// The real system: this process's token, and the token of the process that started it.
TokenQueries SystemTokens();

// The facts of a token opened with TOKEN_QUERY, and the start time of its process. Throws
// Error on failure.
TokenFacts ReadTokenFacts(HANDLE token, HANDLE process);

// Makes the calling thread act with `token` (an impersonation token; none: the process's own
// token) until the scope ends, then gives the thread back the token it had before. Fails closed:
// when the token the thread had cannot be read, or cannot be given back, the thread's rights are
// no longer known, so the process ends at once (exit code 1) without writing anything more.
// Throws Error when `token` itself cannot be taken (nothing changed then).
class ActingAs {
public:
    explicit ActingAs(HANDLE token);
    ~ActingAs();
    ActingAs(const ActingAs&) = delete;
    ActingAs& operator=(const ActingAs&) = delete;

private:
    UniqueHandle previous_;
};

// The token the calling thread acts with, kept so that a thread it starts can act with it
// too (an impersonation token does not pass to new threads by itself). Empty when the thread
// acts with the process's own token. Ends the process as ActingAs does when the thread's token
// cannot be read.
UniqueHandle CurrentThreadToken();

// Ends this process at once with exit code 1: no destructor, no handler, nothing written.
[[noreturn]] void EndWithoutWriting() noexcept;

// The rights a worker process works with: move-only owner of the user's impersonation token
// when the worker drops its administrator rights.
class UserRights {
public:
    // Decides with the source's answers. Never throws: a failure of the system's calls counts
    // as a parent that cannot be checked.
    static UserRights Establish(const TokenQueries& source);

    // Established once per process with the system's tokens.
    static const UserRights& OfThisWorker();

    RightsChoice choice() const noexcept { return choice_; }
    // Throws Error(reason) when the rights were refused.
    void RequireUsable() const;

    // The calling thread acts with the user's rights (nothing changes for Own) until the scope
    // ends. Throws Error when refused.
    ActingAs ActAsUser() const;
    // The calling thread acts with the worker's own rights until the scope ends.
    static ActingAs ActWithOwnRights();

    // A copy of the user's token when the worker adopted it (for access checks and for whose
    // profile the user's places are in); empty when the worker acts with its own rights.
    UniqueHandle AdoptedToken() const;

private:
    RightsChoice choice_ = RightsChoice::Refused;
    std::wstring reason_;
    UniqueHandle token_;
};

} // namespace orvane::core
