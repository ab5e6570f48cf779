#include <gtest/gtest.h>

#include "core/machine_address.h"
#include "core/text.h"

namespace orvane::core {
namespace {

// WinHTTP's reading decides: the host after an '@' is the one it connects to.
TEST(MachineAddress, OnlyLocalhostOr127001WithoutUserInfo) {
    const struct {
        const wchar_t* address;
        bool taken;
    } cases[] = {
        {L"https://localhost:8443/x", true},
        {L"https://127.0.0.1:8443/x", true},
        {L"http://localhost/x", true},
        {L"HTTPS://LOCALHOST:1", true},
        {L"https://127.0.0.1", true},
        // user-info forms: the host is the one after the '@'
        {L"https://localhost:1@elsewhere.example/", false},
        {L"https://127.0.0.1@elsewhere.example/", false},
        {L"https://localhost:1@127.0.0.1:8443/setup.exe", false},
        {L"https://user@localhost/", false},
        {L"https://user:secret@127.0.0.1/", false},
        // other hosts
        {L"https://localhost.example/", false},
        {L"https://127.0.0.2/", false},
        {L"https://127.0.0.1.example.com/", false},
        {L"https://elsewhere.example/", false},
        {L"https://[::1]/", false},
        // not a web address WinHTTP reads
        {L"", false},
        {L"ftp://127.0.0.1/", false},
        {L"file://127.0.0.1/c$/x.exe", false},
        {L"localhost", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsThisMachineAddress(c.address), c.taken) << WideToUtf8(c.address);
}

TEST(MachineAddress, TheDecisionFromTheParts) {
    const auto parts = [](const wchar_t* host, bool userInfo) {
        HttpAddress address;
        address.host = host;
        address.userInfo = userInfo;
        return address;
    };
    const struct {
        HttpAddress address;
        bool taken;
    } cases[] = {
        {parts(L"localhost", false), true}, {parts(L"LocalHost", false), true},
        {parts(L"127.0.0.1", false), true}, {parts(L"localhost", true), false},
        {parts(L"127.0.0.1", true), false}, {parts(L"localhost.", false), false},
        {parts(L"", false), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NamesThisMachine(c.address), c.taken)
            << WideToUtf8(c.address.host) << " " << c.address.userInfo;

    const std::optional<HttpAddress> read = CrackHttpAddress(L"https://localhost:1@elsewhere.example/");
    ASSERT_TRUE(read);
    EXPECT_EQ(read->host, L"elsewhere.example");
    EXPECT_TRUE(read->userInfo);
}

} // namespace
} // namespace orvane::core
