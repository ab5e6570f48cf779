// Reading an address for WinHTTP, and WinHTTP's own texts for its failure codes.
#include <gtest/gtest.h>

#include <windows.h>

#include "core/error.h"
#include "core/unique_handle.h"
#include "core/winhttp.h"

namespace {

using namespace orvane::core;

TEST(CrackHttpAddress, GivesHostPortObjectAndSchemeOrNothing) {
    struct Case {
        const wchar_t* address;
        bool read;
        const wchar_t* host;
        INTERNET_PORT port;
        const wchar_t* object;
        bool secure;
    };
    // The defaults are in these rows: with no port given, https reads as 443, and with no path the
    // object is "/". The query stays part of the object, as in "/connecttest.txt?x=1&y=2".
    const Case cases[] = {
        {L"https://ninite.com/brave-chrome-vlc/ninite.exe", true, L"ninite.com", 443,
         L"/brave-chrome-vlc/ninite.exe", true},
        {L"http://localhost:8080/connecttest.txt?x=1&y=2", true, L"localhost", 8080,
         L"/connecttest.txt?x=1&y=2", false},
        {L"https://www.msftconnecttest.com", true, L"www.msftconnecttest.com", 443, L"/", true},
        {L"https:///sans-hote", false, L"", 0, L"", false}, // no host: nothing to connect to
        {L"ftp://serveur/fichier", false, L"", 0, L"", false},
        {L"pas une adresse", false, L"", 0, L"", false},
        {L"", false, L"", 0, L"", false},
    };
    for (const Case& c : cases) {
        const std::optional<HttpAddress> cracked = CrackHttpAddress(c.address);
        // A mismatch ends the test here, since the lines below may only read through an address
        // that was really given.
        ASSERT_EQ(cracked.has_value(), c.read) << c.address;
        // Refused addresses stop here, so the empty host and the port 0 in their rows are never
        // compared.
        if (!cracked) continue;
        EXPECT_EQ(cracked->host, c.host) << c.address;
        EXPECT_EQ(cracked->port, c.port) << c.address;
        EXPECT_EQ(cracked->object, c.object) << c.address;
        EXPECT_EQ(cracked->secure, c.secure) << c.address;
    }
}

TEST(UniqueInternet, ClosesTheSessionOnce) {
    UniqueInternet session(::WinHttpOpen(L"Orvane-Test", WINHTTP_ACCESS_TYPE_NO_PROXY, WINHTTP_NO_PROXY_NAME,
                                         WINHTTP_NO_PROXY_BYPASS, 0));
    ASSERT_TRUE(session);
    // The move must empty its source: two owners of one handle would both close it.
    UniqueInternet moved(std::move(session));
    EXPECT_FALSE(session);
    EXPECT_TRUE(moved.reset());
    EXPECT_FALSE(moved);
}

// WinHTTP's codes have their texts in winhttp.dll, not in the system's table: the one message
// reader gives what winhttp.dll holds for them (where it holds nothing, as under some platforms,
// the common fallback), and the system's table for every other code.
TEST(SystemMessage, ReadsWinHttpCodesFromWinHttp) {
    const HMODULE winhttp = ::LoadLibraryExW(L"winhttp.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    ASSERT_TRUE(winhttp);
    for (const DWORD code :
         {static_cast<DWORD>(ERROR_WINHTTP_TIMEOUT), static_cast<DWORD>(ERROR_WINHTTP_CANNOT_CONNECT),
          static_cast<DWORD>(ERROR_WINHTTP_SECURE_FAILURE)}) {
        // With FORMAT_MESSAGE_ALLOCATE_BUFFER the function stores a pointer to its own block here,
        // hence the cast of the address; it stays null when no text is found.
        wchar_t* buffer = nullptr;
        const DWORD length = ::FormatMessageW(
            FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_IGNORE_INSERTS,
            winhttp, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
        // FormatMessageW allocates the block with LocalAlloc, so it needs a local-memory owner;
        // the string below is a copy of the text.
        const UniqueLocal owner(buffer);
        std::wstring expected = length ? std::wstring(buffer, length) : L"";
        // Message texts usually end with a line break, which the reader is expected to drop.
        while (!expected.empty() &&
               (expected.back() == L'\r' || expected.back() == L'\n' || expected.back() == L' '))
            expected.pop_back();
        // For a time-out without a text, this gives "Erreur 12002".
        if (expected.empty()) expected = L"Erreur " + std::to_wstring(code);
        EXPECT_EQ(SystemMessage(code), expected) << code;
    }
    // The system's text depends on the Windows language, so only the absence of the fallback is
    // checked.
    EXPECT_EQ(SystemMessage(ERROR_FILE_NOT_FOUND).find(L"Erreur "), std::wstring::npos);
    // 0xDEAD is written in decimal: "Erreur 57005".
    EXPECT_EQ(SystemMessage(0xDEADu), L"Erreur " + std::to_wstring(0xDEADu));
}

} // namespace
