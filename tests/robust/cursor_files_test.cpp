// Damaged, odd and missing cursor files in the working folder: the shipped
// program must start, draw, answer and exit with 0 whatever Cursors\ holds.
// The runs go side by side, since each close waits out Wine's hide.
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/robust/storm_seed.h"
#include "tests/support/dialog_checks.h"
#include "tests/support/program_process.h"
#include "tests/support/test_arguments.h"

namespace {

typedef std::vector<unsigned char> Bytes;

// A file that cannot be opened gives the same empty result as a file of no bytes; the test's size
// assertions turn away both.
Bytes ReadWholeFile(const std::wstring& path) {
    Bytes bytes;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return bytes;
    bytes.resize(GetFileSize(file, nullptr));
    DWORD read = 0;
    if (!bytes.empty()) ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr);
    // Cuts the buffer to what ReadFile delivered. The count starts at 0, so skipping the read for
    // an empty file leaves the result empty.
    bytes.resize(read);
    CloseHandle(file);
    return bytes;
}

// Replaces whatever the path held. With no bytes and zerosAfter of 64u << 20 the file is
// 67,108,864 zeros and nothing else. The total has to fit a positive LONG, since SetFilePointer
// gets no high half here.
bool WriteWholeFile(const std::wstring& path, const Bytes& bytes, DWORD zerosAfter = 0) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    bool ok = bytes.empty() || WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    if (ok && zerosAfter > 0) {
        // The length set in one step: the file system fills it with zeros.
        ok = SetFilePointer(file, static_cast<LONG>(bytes.size() + zerosAfter), nullptr, FILE_BEGIN) !=
                 INVALID_SET_FILE_POINTER &&
             SetEndOfFile(file);
    }
    CloseHandle(file);
    return ok;
}

// Works depth first, because RemoveDirectoryW takes only an empty folder. A path that does not
// exist is left at once, so a first run with nothing to clear is fine. Failed deletions are not
// reported; in the test they show when the root cannot be created again.
void RemoveTree(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return;
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        DeleteFileW(path.c_str());
        return;
    }
    WIN32_FIND_DATAW entry;
    HANDLE search = FindFirstFileW((path + L"\\*").c_str(), &entry);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = entry.cFileName;
            // Every listing holds the folder itself and its parent under these two names;
            // following them would recurse without end or climb out of the tree.
            if (name != L"." && name != L"..") RemoveTree(path + L"\\" + name);
        } while (FindNextFileW(search, &entry));
        // The search ends before the folder is removed, since an open search handle keeps the
        // folder in use.
        FindClose(search);
    }
    RemoveDirectoryW(path.c_str());
}

// Low byte first, the order of cursor files whatever the host's own. The vector must already reach
// at + 1, as nothing here grows it.
void PutWord(Bytes& bytes, std::size_t at, std::uint16_t value) {
    bytes[at] = static_cast<unsigned char>(value);
    bytes[at + 1] = static_cast<unsigned char>(value >> 8);
}
// Two words, the low one first: 0x7FFFFF00 at 18 becomes 00 FF FF 7F in bytes 18 to 21, the last
// four of a 22-byte directory.
void PutLong(Bytes& bytes, std::size_t at, std::uint32_t value) {
    PutWord(bytes, at, static_cast<std::uint16_t>(value));
    PutWord(bytes, at + 2, static_cast<std::uint16_t>(value >> 16));
}

// A cursor file's directory (type 2, `count` entries) with one entry, whose
// image is `size` bytes at `offset`.
Bytes CursorDirectory(std::uint16_t count, std::uint32_t size, std::uint32_t offset) {
    // 22 bytes are a 6-byte header and one 16-byte entry, so the entry's size and offset fields
    // lie at 6 + 8 = 14 and 6 + 12 = 18. The count is written as given: 0xFFFF promises 65535
    // entries, 1,048,566 bytes of directory, while one entry is there.
    Bytes bytes(22, 0);
    PutWord(bytes, 2, 2);
    PutWord(bytes, 4, count);
    bytes[6] = 32;  // 32 x 32
    bytes[7] = 32;
    PutLong(bytes, 14, size);
    PutLong(bytes, 18, offset);
    return bytes;
}

// A directory that is sound, and an image header that claims 2^30 x 2^30 pixels.
Bytes EnormousImage() {
    // Size 56 and offset 22 match the header appended below, so the file is 78 bytes and its
    // directory holds true; only the dimensions in the image header are out of proportion.
    Bytes bytes = CursorDirectory(1, 40 + 16, 22);
    Bytes header(40 + 16, 0);
    PutLong(header, 0, 40);
    PutLong(header, 4, 0x40000000u);
    // A cursor's header counts the colour rows and the mask rows together, so the height is given
    // doubled: 0x7FFFFFFE stands for 2^30 - 1 rows. It is also the largest even value that stays
    // positive as a signed 32-bit number.
    PutLong(header, 8, 0x7FFFFFFEu);
    PutWord(header, 12, 1);
    PutWord(header, 14, 32);
    bytes.insert(bytes.end(), header.begin(), header.end());
    return bytes;
}

// Takes one generator step per byte, so a changed count or an added call shifts all the noise
// drawn after it for the same seed.
Bytes RandomBytes(std::mt19937& random, std::size_t count) {
    Bytes bytes(count);
    for (unsigned char& b : bytes) b = static_cast<unsigned char>(random());
    return bytes;
}

// A count beyond the end gives the whole input, so the fixed lengths asked for in Cases suit a
// cursor file of any size.
Bytes Prefix(const Bytes& bytes, std::size_t count) {
    return Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(std::min(count, bytes.size())));
}

// The shape decides whether the rest counts: MakeFolder reads the two contents and zerosAfter for
// Files alone.
struct FolderCase {
    std::string name;
    enum Shape { Files, NoFolder, FolderIsAFile, FilesAreFolders } shape;
    Bytes pencil;
    Bytes colorPicker;
    DWORD zerosAfter;  // appended to both files
};

// The pencil must have at least 22 bytes, or the subtraction for the noise would wrap to a huge
// length; the test asserts more than that. The seed fixes all random content, because the noise is
// drawn first and the braced list is then evaluated from left to right.
std::vector<FolderCase> Cases(const Bytes& pencil, const Bytes& colorPicker, std::uint32_t seed) {
    std::mt19937 random(seed);
    Bytes headerThenNoise = Prefix(pencil, 22);
    const Bytes noise = RandomBytes(random, pencil.size() - 22);
    // The result is as long as the real pencil, so the size and offset in its directory still fit
    // the file and only the image is noise.
    headerThenNoise.insert(headerThenNoise.end(), noise.begin(), noise.end());
    return {
        {"no Cursors folder", FolderCase::NoFolder, {}, {}, 0},
        {"real cursors", FolderCase::Files, pencil, colorPicker, 0},
        {"empty files", FolderCase::Files, {}, {}, 0},
        {"first 10 bytes", FolderCase::Files, Prefix(pencil, 10), Prefix(colorPicker, 10), 0},
        {"first half", FolderCase::Files, Prefix(pencil, pencil.size() / 2), Prefix(colorPicker, colorPicker.size() / 2), 0},
        {"random bytes", FolderCase::Files, RandomBytes(random, 326), RandomBytes(random, 5000), 0},
        {"real directory, random image", FolderCase::Files, headerThenNoise, headerThenNoise, 0},
        {"64 MiB of zeros", FolderCase::Files, {}, {}, 64u << 20},
        {"real cursor then 64 MiB of zeros", FolderCase::Files, pencil, colorPicker, 64u << 20},
        {"image of 2 GiB past the end", FolderCase::Files, CursorDirectory(1, 0x7FFFFFFFu, 0x7FFFFF00u),
         CursorDirectory(1, 0xFFFFFFFFu, 22), 0},
        {"image of 2^30 x 2^30 pixels", FolderCase::Files, EnormousImage(), EnormousImage(), 0},
        {"65535 images in 22 bytes", FolderCase::Files, CursorDirectory(0xFFFF, 16, 22),
         CursorDirectory(0xFFFF, 0, 0), 0},
        {"one real, one truncated", FolderCase::Files, pencil, Prefix(colorPicker, 100), 0},
        {"folders in place of the files", FolderCase::FilesAreFolders, {}, {}, 0},
        {"Cursors is a file", FolderCase::FolderIsAFile, {}, {}, 0},
    };
}

// The folder must not exist yet, as CreateDirectoryW fails on one that does. Each chain of &&
// stops at the first step that fails, and the test then names the case.
bool MakeFolder(const std::wstring& folder, const FolderCase& c) {
    if (!CreateDirectoryW(folder.c_str(), nullptr)) return false;
    const std::wstring cursors = folder + L"\\Cursors";
    switch (c.shape) {
        case FolderCase::NoFolder:
            // The case's own folder has been made by now and serves as the working folder; only
            // Cursors inside it is absent.
            return true;
        case FolderCase::FolderIsAFile:
            // A plain file takes the name Cursors, so a path such as Cursors\Pencil.cur leads
            // through something that is not a folder.
            return WriteWholeFile(cursors, Bytes(326, 0));
        case FolderCase::FilesAreFolders:
            return CreateDirectoryW(cursors.c_str(), nullptr) &&
                   CreateDirectoryW((cursors + L"\\Pencil.cur").c_str(), nullptr) &&
                   CreateDirectoryW((cursors + L"\\ColorPicker.cur").c_str(), nullptr);
        case FolderCase::Files:
            return CreateDirectoryW(cursors.c_str(), nullptr) &&
                   WriteWholeFile(cursors + L"\\Pencil.cur", c.pencil, c.zerosAfter) &&
                   WriteWholeFile(cursors + L"\\ColorPicker.cur", c.colorPicker, c.zerosAfter);
    }
    return false;
}

}  // namespace

// Goes through all cases once per phase: launch, drive, ask to close, collect exit codes. cases[i]
// and programs[i] belong together throughout, and a failed launch keeps its entry so that the
// indices stay in step.
TEST(CursorFiles, ProgramStartsDrawsAndExitsWithZeroWhateverTheFolderHolds) {
    ASSERT_FALSE(ProgramPath().empty()) << "run with --program=PATH";
    const std::wstring buildCursors = ProgramFolder() + L"\\Cursors\\";
    const Bytes pencil = ReadWholeFile(buildCursors + L"Pencil.cur");
    const Bytes colorPicker = ReadWholeFile(buildCursors + L"ColorPicker.cur");
    ASSERT_GT(pencil.size(), 22u) << "the build's cursors are needed as a start";
    ASSERT_GT(colorPicker.size(), 22u);
    const std::uint32_t stormSeed = StormSeed();
    std::printf("seed %u (rerun with --seed=%u)\n", stormSeed, stormSeed);

    const std::wstring root = L"cursor-folders";
    // Folders left by a run that was cut short would make the creation below fail.
    RemoveTree(root);
    ASSERT_TRUE(CreateDirectoryW(root.c_str(), nullptr));
    const std::vector<FolderCase> cases = Cases(pencil, colorPicker, stormSeed);
    std::vector<std::unique_ptr<ProgramProcess>> programs;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const std::wstring folder = root + L"\\case" + std::to_wstring(i);
        ASSERT_TRUE(MakeFolder(folder, cases[i])) << cases[i].name;
        wchar_t full[MAX_PATH] = {};
        // Resolved against the test's own current folder, so the program is given an absolute
        // path.
        GetFullPathNameW(folder.c_str(), MAX_PATH, full, nullptr);
        programs.emplace_back(new ProgramProcess);
        std::string error;
        EXPECT_TRUE(programs.back()->Launch(L"\"" + ProgramPath() + L"\"", full, &error)) << cases[i].name << ": " << error;
    }

    int answered = 0;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        std::string error;
        if (!programs[i]->WaitForDialog(&error)) {
            ADD_FAILURE() << error;
            // A program without a dialog is left out of the stroke check and the answered count,
            // but it is still asked to close and its exit code still judged.
            continue;
        }
        ExpectPresetAndStroke(*programs[i], StrokeShows::Drawn);
        ++answered;
    }
    // All are asked before the first wait, so the closing times overlap instead of adding up over
    // fifteen cases.
    for (auto& program : programs) program->RequestClose();
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const DWORD code = programs[i]->WaitForExit();
        EXPECT_EQ(code, 0u) << cases[i].name << ": exit code " << code;
    }
    // The processes go before the folders, since Windows does not delete a folder that is a
    // running process's current directory.
    programs.clear();
    RemoveTree(root);
    std::printf("cursor folders tried: %u (%d answered); every file written twice, Pencil and ColorPicker\n",
                static_cast<unsigned>(cases.size()), answered);
}
