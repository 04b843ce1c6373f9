/*
 * Stores the --NAME=PATH arguments in one map shared by the whole process, which the lookups read.
 * TakeTestPaths has to run first, or they return empty strings.
 */
#include "tests/support/test_paths.h"

#include <map>

#include "tests/support/dialog_support.h"

namespace {

std::map<std::wstring, std::wstring>& Paths() {
    static std::map<std::wstring, std::wstring> paths;
    return paths;
}

}  // namespace

void TakeTestPaths(int argc, wchar_t** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::wstring argument = argv[i];
        const size_t equals = argument.find(L'=');
        // In --program=x the sign is at 9, so the name is the 7 characters from 2; --=x has no
        // name and is passed over.
        if (argument.compare(0, 2, L"--") != 0 || equals == std::wstring::npos || equals == 2) continue;
        Paths()[argument.substr(2, equals - 2)] = WindowsPathOf(Narrow(argument.substr(equals + 1)));
    }
}

std::wstring TestPath(const std::wstring& name) {
    const auto found = Paths().find(name);
    return found == Paths().end() ? std::wstring() : found->second;
}

std::wstring ProgramPath() { return TestPath(L"program"); }

std::wstring ProgramFolder() {
    const std::wstring program = ProgramPath();
    const size_t slash = program.find_last_of(L'\\');
    return slash == std::wstring::npos ? std::wstring() : program.substr(0, slash);
}
