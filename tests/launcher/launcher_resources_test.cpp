// The launcher's resources, read back from the built executable: icon group 1 and icons
// 1 to 6 in language 1033, the icons being the PNG images of Orvane.ico; no version block,
// no manifest, nothing else.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// Both paths are set by wmain before the tests run; the test only reads them.
std::wstring gLauncher;
std::wstring gIcon;

// Gives an absolute Unix path the drive letter under which Wine shows the Unix root by default:
// "/out/a.ico" becomes "Z:\out\a.ico". A path that does not start with "/" only has its slashes
// turned.
std::wstring WindowsPath(std::wstring path) {
    if (!path.empty() && path[0] == L'/') path = L"Z:" + path;
    for (auto& c : path)
        if (c == L'/') c = L'\\';
    return path;
}

// type -> name -> languages
using ResourceTable = std::map<std::wstring, std::map<std::wstring, std::set<WORD>>>;

// An integer identifier is a small number stored in the pointer itself, so it must be recognised
// before anything reads it as text. The number 1 becomes "#1"; a real name is copied as it stands.
std::wstring ResourceId(LPCWSTR id) {
    return IS_INTRESOURCE(id) ? L"#" + std::to_wstring(reinterpret_cast<ULONG_PTR>(id)) : std::wstring(id);
}

// Fills the table through three nested enumerations: types, names, languages. The callbacks are
// plain function pointers and cannot capture, so each level passes the address of a local through
// the LONG_PTR argument. This works because each enumeration finishes before the local goes out of
// scope.
ResourceTable ReadResources(HMODULE module) {
    ResourceTable table;
    ::EnumResourceTypesW(
        module,
        [](HMODULE m, LPWSTR type, LONG_PTR typesParam) -> BOOL {
            auto& table = *reinterpret_cast<ResourceTable*>(typesParam);
            // Enters the type even if it turns out to have no names, so that the table's size
            // counts it too.
            table[ResourceId(type)];
            struct Context {
                ResourceTable* table;
                std::wstring type;
            } context{&table, ResourceId(type)};
            ::EnumResourceNamesW(
                m, type,
                [](HMODULE m2, LPCWSTR type2, LPWSTR name, LONG_PTR namesParam) -> BOOL {
                    auto& ctx = *reinterpret_cast<Context*>(namesParam);
                    auto& languages = (*ctx.table)[ctx.type][ResourceId(name)];
                    ::EnumResourceLanguagesW(
                        m2, type2, name,
                        [](HMODULE, LPCWSTR, LPCWSTR, WORD language, LONG_PTR langsParam) -> BOOL {
                            reinterpret_cast<std::set<WORD>*>(langsParam)->insert(language);
                            return TRUE;
                        },
                        reinterpret_cast<LONG_PTR>(&languages));
                    // FALSE would end the enumeration early and leave resources out of the table.
                    return TRUE;
                },
                reinterpret_cast<LONG_PTR>(&context));
            return TRUE;
        },
        reinterpret_cast<LONG_PTR>(&table));
    return table;
}

std::vector<unsigned char> ReadFileBytes(const std::wstring& path) {
    std::ifstream in(std::filesystem::path(path), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The image streams of an icon file, in directory order.
std::vector<std::vector<unsigned char>> IconImages(const std::vector<unsigned char>& ico) {
    std::vector<std::vector<unsigned char>> images;
    // Icon files are little-endian: the bytes 00 01 read as 256.
    const auto u16 = [&](size_t at) { return ico[at] | (ico[at + 1] << 8); };
    const auto u32 = [&](size_t at) { return static_cast<size_t>(u16(at) | (u16(at + 2) << 16)); };
    const size_t count = u16(4);
    for (size_t i = 0; i < count; ++i) {
        // The header takes 6 bytes, with the image count at offset 4, and each directory entry
        // takes 16. For i = 1 the entry starts at 22, its image size is at 30 and its image offset
        // at 34.
        const size_t entry = 6 + 16 * i;
        const size_t size = u32(entry + 8), offset = u32(entry + 12);
        images.emplace_back(ico.begin() + offset, ico.begin() + offset + size);
    }
    return images;
}

TEST(LauncherResources, OnlyIconGroupOneAndSixIconsInLanguage1033) {
    // Mapped as data, so none of the launcher's code runs.
    HMODULE module = ::LoadLibraryExW(gLauncher.c_str(), nullptr,
                                      LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(module, nullptr) << "cannot load the launcher as data";
    const ResourceTable table = ReadResources(module);

    // As the table's keys these are "#14" and "#3".
    const std::wstring groupIcon = ResourceId(RT_GROUP_ICON), icon = ResourceId(RT_ICON);
    EXPECT_EQ(table.size(), 2u) << "resource types other than icons are present";
    ASSERT_TRUE(table.count(groupIcon));
    ASSERT_TRUE(table.count(icon));
    EXPECT_EQ(table.at(groupIcon).size(), 1u);
    // Asserted rather than expected, because at() throws on a missing key.
    ASSERT_TRUE(table.at(groupIcon).count(L"#1"));
    EXPECT_EQ(table.at(groupIcon).at(L"#1"), std::set<WORD>{1033});
    ASSERT_EQ(table.at(icon).size(), 6u);

    const auto images = IconImages(ReadFileBytes(gIcon));
    ASSERT_EQ(images.size(), 6u);
    for (int id = 1; id <= 6; ++id) {
        const std::wstring name = L"#" + std::to_wstring(id);
        ASSERT_TRUE(table.at(icon).count(name)) << "icon " << id;
        EXPECT_EQ(table.at(icon).at(name), std::set<WORD>{1033});
        HRSRC found = ::FindResourceExW(module, RT_ICON, MAKEINTRESOURCEW(id), 1033);
        ASSERT_NE(found, nullptr);
        // The pointer leads into the mapped module, so the comparisons must come before
        // FreeLibrary.
        const auto* data = static_cast<const unsigned char*>(::LockResource(::LoadResource(module, found)));
        const DWORD size = ::SizeofResource(module, found);
        // Resource numbers start at 1 and the images at 0: icon 1 must equal the first image in
        // the directory.
        const auto& expected = images[id - 1];
        // Ends the test on a different size, which keeps memcmp within the expected image.
        ASSERT_EQ(size, expected.size()) << "icon " << id;
        EXPECT_EQ(std::memcmp(data, expected.data(), size), 0) << "icon " << id << " differs from Orvane.ico";
        EXPECT_EQ(std::memcmp(data, "\x89PNG", 4), 0) << "icon " << id << " is not stored as PNG";
    }
    ::FreeLibrary(module);
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    // Takes GoogleTest's own options out of argv first, so that the count below sees only the
    // program and the two paths.
    testing::InitGoogleTest(&argc, argv);
    if (argc != 3) {
        fprintf(stderr, "usage: launcher_resources_tests LAUNCHER ICON\n");
        return 2;
    }
    gLauncher = WindowsPath(argv[1]);
    gIcon = WindowsPath(argv[2]);
    return RUN_ALL_TESTS();
}
