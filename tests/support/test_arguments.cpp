/*
 * Keeps the command line's --NAME=VALUE arguments in one map and answers lookups from it, turning
 * paths into Windows form. TakeTestArguments has to run before the lookups, which otherwise find
 * nothing and return an empty path or the fallback.
 */
#include "tests/support/test_arguments.h"

#include <windows.h>

#include <cwchar>
#include <map>

#include "tests/support/narrow.h"

namespace {

// Each value as the command line gave it.
std::map<std::wstring, std::wstring>& Arguments() {
    static std::map<std::wstring, std::wstring> arguments;
    return arguments;
}

}  // namespace

void TakeTestArguments(int argc, wchar_t** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::wstring argument = argv[i];
        const size_t equals = argument.find(L'=');
        if (argument.compare(0, 2, L"--") != 0 || equals == std::wstring::npos || equals == 2) continue;
        // For --program=/b/a.exe the equals sign is at 9, so the name is the 7 characters from 2.
        // Later equals signs stay in the value, and a repeated name keeps its last value.
        Arguments()[argument.substr(2, equals - 2)] = argument.substr(equals + 1);
    }
}

std::wstring TestPath(const std::wstring& name) {
    const auto found = Arguments().find(name);
    return found == Arguments().end() ? std::wstring() : WindowsPathOf(Narrow(found->second));
}

std::uint32_t TestNumber(const std::wstring& name, std::uint32_t fallback) {
    const auto found = Arguments().find(name);
    if (found == Arguments().end()) return fallback;
    // Base 0 reads 0x10 as 16 and 010 as octal 8; text that is no number gives 0, not the
    // fallback.
    return static_cast<std::uint32_t>(std::wcstoul(found->second.c_str(), nullptr, 0));
}

std::wstring ProgramPath() { return TestPath(L"program"); }

std::wstring ProgramFolder() {
    const std::wstring program = ProgramPath();
    const size_t slash = program.find_last_of(L'\\');
    return slash == std::wstring::npos ? std::wstring() : program.substr(0, slash);
}

std::wstring ThisExecutable() {
    wchar_t path[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    return std::wstring(path, length);
}

std::wstring ThisExecutableFolder() {
    const std::wstring path = ThisExecutable();
    return path.substr(0, path.find_last_of(L"\\/") + 1);
}

std::wstring WindowsPathOf(const std::string& path) {
    std::wstring result;
    if (!path.empty() && path[0] == '/') result = L"Z:";
    // Going through unsigned char keeps byte 0xE9 as 0x00E9 instead of sign-extending it.
    for (char c : path) result += c == '/' ? L'\\' : static_cast<wchar_t>(static_cast<unsigned char>(c));
    return result;
}
