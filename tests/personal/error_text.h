// The message of the core::Error a call throws, for tests that compare the user's texts.
#pragma once

#include <string>

#include "core/error.h"

namespace orvane::test {

// The message of the core::Error the call throws, or "(no error)".
template <typename F> std::wstring MessageOf(F&& call) {
    try {
        call();
    } catch (const core::Error& error) {
        return error.message();
    }
    return L"(no error)";
}

} // namespace orvane::test
