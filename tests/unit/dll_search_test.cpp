// The DLL search of the Windows programs: a DLL lying beside the executable (as one dropped into
// Downloads would) is found before the search is narrowed and never after.
#ifdef _WIN32
#include <windows.h>

#include <gtest/gtest.h>

#include "platform/win32/dll_search.h"

namespace {

TEST(DllSearch, ADllBesideTheProgramIsNotLoadedOnceTheSearchIsNarrowed) {
    const wchar_t* planted = L"mv_planted_probe.dll";
    HMODULE before = LoadLibraryW(planted);
    ASSERT_NE(before, nullptr) << "the planted DLL should lie beside unit_tests.exe";
    ASSERT_NE(GetProcAddress(before, "planted_marker"), nullptr);
    FreeLibrary(before);
    ASSERT_EQ(GetModuleHandleW(planted), nullptr);

    EXPECT_TRUE(mv::win::restrict_dll_search_to_system_folder());
    HMODULE after = LoadLibraryW(planted);
    EXPECT_EQ(after, nullptr);
    if (after != nullptr) FreeLibrary(after);
    // System DLLs still load by name.
    HMODULE system = LoadLibraryW(L"version.dll");
    EXPECT_NE(system, nullptr);
    if (system != nullptr) FreeLibrary(system);

    // The rest of the suite runs with the usual search.
    using SetDefaultDllDirectoriesFn = BOOL(WINAPI*)(DWORD);
    auto set_default = reinterpret_cast<SetDefaultDllDirectoriesFn>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "SetDefaultDllDirectories")));
    if (set_default != nullptr) set_default(LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
    SetDllDirectoryW(nullptr);
}

}  // namespace
#endif
