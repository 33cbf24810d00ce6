// RemoveFolder on real trees in the test prefix, run through a probe program as Setup runs
// it, so that its trace is read as a debugger reads it.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <stdexcept>

#include "SecurityView.h"
#include "SetupStage.h"
#include "TestEnv.h"
#include "UniqueResource.h"

namespace {

const wchar_t kEveryone[] = L"S-1-1-0";

CapturedRun RemoveWithProbe(const std::wstring& path)
{
    return RunCaptured(L"\"" + StandInExe(L"RemoveFolderProbe.exe") + L"\" " + path);
}

std::wstring IgnoreLine(const std::wstring& path)
{
    return L"RemoveFolder, ignore \"" + path + L"\" folder\n";
}

std::wstring Literal(const std::wstring& path) { return L"\\\\?\\" + path; }

void MakeFolder(const std::wstring& path)
{
    if (!CreateDirectoryW(Literal(path).c_str(), nullptr))
        throw std::runtime_error("cannot create a test folder");
}

void MakeFile(const std::wstring& path, DWORD attributes = 0)
{
    WriteTextFile(Literal(path), "text");
    if (attributes && !SetFileAttributesW(Literal(path).c_str(), attributes))
        throw std::runtime_error("cannot set a test file's attributes");
}

// What is left below `root`, as paths relative to it; links are listed, not entered.
void CollectTree(const std::wstring& root, const std::wstring& relative,
                 std::set<std::wstring>& found)
{
    WIN32_FIND_DATAW entry;
    const std::wstring folder = relative.empty() ? root : root + L"\\" + relative;
    UniqueFindHandle listing(FindFirstFileW(Literal(folder + L"\\*").c_str(), &entry));
    if (!listing)
        return;
    do {
        const std::wstring name = entry.cFileName;
        if (name == L"." || name == L"..")
            continue;
        const std::wstring path = relative.empty() ? name : relative + L"\\" + name;
        found.insert(path);
        if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
            !(entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
            CollectTree(root, path, found);
    } while (FindNextFileW(listing.get(), &entry));
}

std::set<std::wstring> TreeBelow(const std::wstring& root)
{
    std::set<std::wstring> found;
    CollectTree(root, L"", found);
    return found;
}

// Everything that can be seen of a tree: each entry's attributes, descriptor and size.
std::map<std::wstring, std::wstring> Snapshot(const std::wstring& root)
{
    std::map<std::wstring, std::wstring> state;
    std::set<std::wstring> entries = TreeBelow(root);
    entries.insert(L"");
    for (const std::wstring& relative : entries) {
        const std::wstring path = relative.empty() ? root : root + L"\\" + relative;
        WIN32_FILE_ATTRIBUTE_DATA data = {};
        GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data);
        state[relative] = std::to_wstring(data.dwFileAttributes) + L" " +
                          std::to_wstring(data.nFileSizeLow) + L" " + ReadDescriptor(path).sddl;
    }
    return state;
}

// --- Links -------------------------------------------------------------------------
// No Windows API makes a link in this Wine, so the test makes a Linux symbolic link in
// the prefix's drive tree, which Wine lists as a directory reparse point.

std::wstring UnixPathOf(const std::wstring& path)
{
    using ToUnix = char*(CDECL*)(const wchar_t*);
    const auto toUnix = reinterpret_cast<ToUnix>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    if (!toUnix)
        throw std::runtime_error("not running under Wine");
    char* unixPath = toUnix(path.c_str());
    if (!unixPath)
        throw std::runtime_error("no Unix path");
    const std::string narrow = unixPath;
    HeapFree(GetProcessHeap(), 0, unixPath);
    return std::wstring(narrow.begin(), narrow.end());
}

// Starts a Linux program. Wine runs it but gives the caller no handle to wait on.
void StartUnixProgram(const wchar_t* program, const std::wstring& arguments)
{
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info = {};
    std::wstring commandLine = std::wstring(program) + L" " + arguments;
    if (!CreateProcessW((L"Z:\\bin\\" + std::wstring(program)).c_str(), &commandLine[0],
                        nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info))
        throw std::runtime_error("cannot start a Linux program");
    UniqueHandle process(info.hProcess);
    UniqueHandle thread(info.hThread);
}

class ScopedFolderLink {
  public:
    ScopedFolderLink(const std::wstring& link, const std::wstring& target)
        : unixLink_(UnixPathOf(link))
    {
        StartUnixProgram(L"ln", L"-s \"" + UnixPathOf(target) + L"\" \"" + unixLink_ + L"\"");
        const bool listed = WaitUntil(
            [&] {
                return GetFileAttributesW(link.c_str()) ==
                       (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT);
            },
            10000);
        if (!listed)
            throw std::runtime_error("the link did not appear as a reparse point");
        link_ = link;
    }
    ~ScopedFolderLink()
    {
        StartUnixProgram(L"rm", L"-f \"" + unixLink_ + L"\"");
        WaitUntil([&] { return !PathExists(link_); }, 10000);
    }
    ScopedFolderLink(const ScopedFolderLink&) = delete;
    ScopedFolderLink& operator=(const ScopedFolderLink&) = delete;

  private:
    std::wstring unixLink_;
    std::wstring link_;
};

// --- A whole tree ------------------------------------------------------------------

TEST(RemoveFolder, RemovesWhatCanBeDeletedAndNeverGoesThroughALink)
{
    const std::wstring top = MakeScratchFolder(L"removal");
    const std::wstring outside = MakeScratchFolder(L"removal-outside");
    MakeFile(outside + L"\\kept.txt");
    MakeFolder(outside + L"\\sub");
    MakeFile(outside + L"\\sub\\kept too.txt", FILE_ATTRIBUTE_READONLY);

    MakeFile(top + L"\\plain.txt");
    MakeFile(top + L"\\read-only.txt", FILE_ATTRIBUTE_READONLY);
    MakeFolder(top + L"\\.settings");
    MakeFile(top + L"\\.settings\\settings.ini");
    // Path parsing strips trailing dots: "top\..." names top itself unless written
    // literally.
    MakeFolder(top + L"\\...");
    MakeFile(top + L"\\...\\inside dots.txt");
    MakeFolder(top + L"\\nested");
    MakeFolder(top + L"\\nested\\deeper");
    MakeFolder(top + L"\\nested\\deeper\\deepest");
    MakeFile(top + L"\\nested\\deeper\\deepest\\leaf.txt", FILE_ATTRIBUTE_READONLY);
    MakeFile(top + L"\\nested\\...", FILE_ATTRIBUTE_HIDDEN);
    MakeFolder(top + L"\\nested\\empty");
    MakeFolder(top + L"\\read-only folder");
    MakeFile(top + L"\\read-only folder\\note.txt");
    SetFileAttributesW((top + L"\\read-only folder").c_str(), FILE_ATTRIBUTE_READONLY);
    SetFileAttributesW(top.c_str(), FILE_ATTRIBUTE_READONLY);
    MakeFolder(top + L"\\links");
    MakeFolder(top + L"\\held");
    MakeFolder(top + L"\\held\\inner");
    const std::wstring held = top + L"\\held\\inner\\held.txt";
    MakeFile(held, FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE);
    ASSERT_EQ(FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE,
              GetFileAttributesW(held.c_str()));
    ASSERT_NE(0u, ReadDescriptor(held).AllowedMask(kEveryone)) << "new files are readable by all";

    CapturedRun run;
    std::map<std::wstring, std::wstring> outsideBefore, outsideAfter;
    std::set<std::wstring> left;
    {
        const ScopedFolderLink link(top + L"\\links\\out", outside);
        outsideBefore = Snapshot(outside);
        // Held open without delete sharing, as by another program.
        UniqueHandle holder(CreateFileW(held.c_str(), GENERIC_READ,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                        OPEN_EXISTING, 0, nullptr));
        ASSERT_NE(INVALID_HANDLE_VALUE, holder.get());

        run = RemoveWithProbe(top);

        outsideAfter = Snapshot(outside);
        left = TreeBelow(top);
    }

    ASSERT_TRUE(run.finished);
    EXPECT_EQ(0u, run.exitCode);
    EXPECT_TRUE(run.lines.empty()) << "nothing is traced";

    // The link's target, its contents, their attributes and descriptors are untouched.
    EXPECT_EQ(outsideBefore, outsideAfter);
    EXPECT_EQ(4u, outsideAfter.size()) << "the folder, two files and a subfolder";

    // What is left: the held file, its folders and the top folder. On Windows the link
    // goes; Wine's RemoveDirectoryW on a link to a folder that is not empty fails (145)
    // instead of removing the link, so there the link and its folder stay.
    if (left.erase(L"links\\out") == 1) {
        EXPECT_EQ(1u, left.erase(L"links"));
    }
    const std::set<std::wstring> expected = {L"held", L"held\\inner", L"held\\inner\\held.txt"};
    EXPECT_EQ(expected, left);

    // The held file lost only its read-only bit, and no longer allows every user anything.
    EXPECT_EQ(FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE, GetFileAttributesW(held.c_str()));
    const DescriptorView heldSecurity = ReadDescriptor(held);
    EXPECT_EQ(0u, heldSecurity.AllowedMask(kEveryone)) << heldSecurity.sddl;
    EXPECT_EQ(FILE_ALL_ACCESS,
              heldSecurity.AllowedMask(TokenUserSid()) & FILE_ALL_ACCESS)
        << heldSecurity.sddl;
    // Its folders likewise.
    for (const wchar_t* folder : {L"", L"\\held", L"\\held\\inner"}) {
        const DescriptorView security = ReadDescriptor(top + folder);
        EXPECT_EQ(0u, security.AllowedMask(kEveryone)) << security.sddl;
    }

    RemoveTree(top);
    RemoveTree(outside);
}

// --- Refused and processed paths ---------------------------------------------------

struct PathCase {
    const wchar_t* path; // environment references are expanded
    bool refused;
    bool stage; // the test makes the folder (and removes it afterwards)
};

std::wstring Expanded(const wchar_t* path)
{
    wchar_t expanded[2048];
    const DWORD length = ExpandEnvironmentStringsW(path, expanded, ARRAYSIZE(expanded));
    if (length == 0 || length > ARRAYSIZE(expanded))
        throw std::runtime_error("cannot expand a path");
    return expanded;
}

class RemoveFolderPaths : public testing::TestWithParam<PathCase> {};

TEST_P(RemoveFolderPaths, AreRefusedWithOneTraceLineOrProcessed)
{
    const std::wstring path = Expanded(GetParam().path);
    const std::wstring marker = path + L"\\kit-marker.txt";
    if (GetParam().stage)
        MakeFolder(path);
    const bool exists = PathExists(path);
    if (exists)
        WriteTextFile(marker, "marker");

    const CapturedRun run = RemoveWithProbe(path);

    ASSERT_TRUE(run.finished);
    EXPECT_EQ(0u, run.exitCode);
    if (GetParam().refused) {
        EXPECT_EQ(std::vector<std::wstring>{IgnoreLine(path)}, KestruneLines(run));
        EXPECT_EQ(exists, PathExists(marker)) << "left untouched";
    } else {
        EXPECT_TRUE(run.lines.empty()) << "nothing is traced";
        EXPECT_FALSE(PathExists(path)) << "removed (or never there)";
    }
    DeleteFileW(marker.c_str());
    if (GetParam().stage)
        RemoveTree(path);
}

INSTANTIATE_TEST_SUITE_P(
    ShortPaths, RemoveFolderPaths,
    testing::Values(PathCase{L"", true, false}, PathCase{L"C", true, false},
                    PathCase{L"C:", true, false}, PathCase{L"C:\\", true, false},
                    // Four characters are enough.
                    PathCase{L"C:\\a", false, true}));

INSTANTIATE_TEST_SUITE_P(
    SystemFolders, RemoveFolderPaths,
    testing::Values(
        PathCase{L"C:\\windows", true, false}, PathCase{L"c:\\WINDOWS\\", true, false},
        PathCase{L"C:/Windows", true, false}, PathCase{L"C:\\kit-tests\\..\\windows", true, false},
        PathCase{L"\\\\?\\C:\\windows", true, false},
        PathCase{L"C:\\windows\\system32", true, false},
        PathCase{L"C:\\windows\\syswow64", true, false},
        PathCase{L"C:\\windows\\kit-inside", true, true},
        PathCase{L"C:\\Program Files", true, false},
        PathCase{L"C:\\Program Files (x86)\\", true, false},
        PathCase{L"C:\\Program Files\\Common Files", true, false},
        PathCase{L"C:\\Program Files (x86)\\Common Files", true, false},
        PathCase{L"C:\\ProgramData", true, false}, PathCase{L"C:\\users", true, false},
        PathCase{L"%USERPROFILE%", true, false},
        PathCase{L"C:\\ProgramData\\Microsoft\\Windows\\Start Menu", true, false},
        PathCase{L"C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs", true, false},
        PathCase{L"%APPDATA%\\Microsoft\\Windows\\Start Menu", true, false},
        PathCase{L"%APPDATA%\\Microsoft\\Windows\\Start Menu\\Programs\\", true, false},
        // Folders that hold one of them.
        PathCase{L"C:\\ProgramData\\Microsoft", true, false},
        PathCase{L"%USERPROFILE%\\AppData", true, false},
        // Another user's profile.
        PathCase{L"C:\\users\\kit-other-user", true, true}));

// A path that is not fully qualified would be resolved against the current folder.
INSTANTIATE_TEST_SUITE_P(
    RelativePaths, RemoveFolderPaths,
    testing::Values(PathCase{L"kit-tests\\relative", true, false},
                    PathCase{L"C:kit-tests\\relative", true, false},
                    PathCase{L"\\kit-tests\\relative", true, false}));

INSTANTIATE_TEST_SUITE_P(
    OrdinaryFolders, RemoveFolderPaths,
    testing::Values(PathCase{L"C:\\kit-tests\\no such folder", false, false},
                    PathCase{L"C:\\Program Files\\Kit Removal Test", false, true},
                    PathCase{L"C:\\ProgramData\\Kit Removal Test", false, true},
                    PathCase{L"%APPDATA%\\Microsoft\\Windows\\Start Menu\\Programs\\Kit Test",
                             false, true},
                    // A name that merely begins like the Windows folder's.
                    PathCase{L"C:\\windows-kit", false, true}));

TEST(RemoveFolder, FolderReachedThroughALinkIsRefused)
{
    // The link could lead anywhere, a system folder included: neither it nor anything
    // reached through it is touched.
    const std::wstring scratch = MakeScratchFolder(L"removal-link-top");
    const std::wstring outside = scratch + L"\\outside";
    MakeFolder(outside);
    MakeFolder(outside + L"\\sub");
    WriteTextFile(outside + L"\\sub\\kept.txt", "kept");
    {
        const ScopedFolderLink link(scratch + L"\\link", outside);
        for (const std::wstring& path : {scratch + L"\\link", scratch + L"\\link\\sub"}) {
            const CapturedRun run = RemoveWithProbe(path);
            EXPECT_EQ(std::vector<std::wstring>{IgnoreLine(path)}, KestruneLines(run)) << path;
            EXPECT_TRUE(PathExists(outside + L"\\sub\\kept.txt")) << path;
        }
    }
    RemoveTree(scratch);
}

TEST(RemoveFolder, ShortNameOfASystemFolderIsRefused)
{
    wchar_t shortName[MAX_PATH] = {};
    ASSERT_NE(0u, GetShortPathNameW(L"C:\\Program Files", shortName, MAX_PATH));
    ASSERT_NE(std::wstring(L"C:\\Program Files"), shortName);
    const CapturedRun run = RemoveWithProbe(shortName);
    EXPECT_EQ(std::vector<std::wstring>{IgnoreLine(shortName)}, KestruneLines(run));
}

TEST(RemoveFolder, RootOfAnyDriveIsRefusedHoweverItIsWritten)
{
    // Drive K: is a scratch folder here, so that nothing of value is at stake.
    const std::wstring root = MakeScratchFolder(L"drive-k");
    WriteTextFile(root + L"\\kept.txt", "kept");
    wchar_t prefix[1024] = {};
    ASSERT_NE(0u, GetEnvironmentVariableW(L"WINEPREFIX", prefix, ARRAYSIZE(prefix)));
    const std::wstring device = std::wstring(prefix) + L"/dosdevices/k:";
    ASSERT_FALSE(PathExists(L"K:\\"));
    StartUnixProgram(L"ln", L"-s \"" + UnixPathOf(root) + L"\" \"" + device + L"\"");
    ASSERT_TRUE(WaitUntil([] { return PathExists(L"K:\\kept.txt"); }, 10000));

    for (const wchar_t* path : {L"K:\\.", L"K:\\\\", L"K:\\kit\\.."}) {
        const CapturedRun run = RemoveWithProbe(path);
        EXPECT_EQ(std::vector<std::wstring>{IgnoreLine(path)}, KestruneLines(run)) << path;
        EXPECT_TRUE(PathExists(root + L"\\kept.txt")) << path;
    }

    StartUnixProgram(L"rm", L"-f \"" + device + L"\"");
    WaitUntil([] { return !PathExists(L"K:\\"); }, 10000);
    RemoveTree(root);
}

// --- Long paths --------------------------------------------------------------------

// Appends folders below `path` until it is exactly `length` characters long.
std::wstring MakeFoldersUpTo(std::wstring path, size_t length)
{
    while (path.size() < length) {
        const size_t room = length - path.size() - 1;
        // Leave no remainder too short for a name.
        const size_t name = room > 240 ? 200 : room;
        path += L"\\" + std::wstring(name, L'n');
        MakeFolder(path);
    }
    return path;
}

TEST(RemoveFolder, EntriesWhosePathWouldNotFitAreLeftWhole)
{
    const std::wstring top = MakeScratchFolder(L"removal-long");
    // A folder of exactly 1023 characters: its search pattern does not fit, and cut short
    // it would name the folder itself.
    const std::wstring full = MakeFoldersUpTo(top, 1023);
    MakeFile(full + L"\\inside.txt");
    // Beside it, a file whose path is one character too long, and one that fits.
    const std::wstring parent = full.substr(0, full.rfind(L'\\'));
    const std::wstring tooLong = parent + L"\\" + std::wstring(1023 - parent.size(), L'f');
    ASSERT_EQ(1024u, tooLong.size());
    MakeFile(tooLong);
    const std::wstring fits = parent + L"\\" + std::wstring(1022 - parent.size(), L'g');
    MakeFile(fits);
    MakeFile(top + L"\\short.txt");

    const CapturedRun run = RemoveWithProbe(top);

    ASSERT_TRUE(run.finished);
    EXPECT_EQ(0u, run.exitCode);
    EXPECT_TRUE(run.lines.empty());
    EXPECT_TRUE(PathExists(Literal(full + L"\\inside.txt")));
    EXPECT_TRUE(PathExists(Literal(tooLong)));
    EXPECT_FALSE(PathExists(Literal(fits)));
    EXPECT_FALSE(PathExists(top + L"\\short.txt"));
    RemoveTree(top);
}

TEST(RemoveFolder, DeepestTreeThatFitsIsRemovedWhole)
{
    // One-letter folders down to the longest path there is room for.
    std::wstring path = MakeScratchFolder(L"removal-deep");
    const std::wstring top = path;
    // The deepest folder's search pattern ("\\*.*") must fit in 1023 characters too.
    while (path.size() + 2 + 4 <= 1023) {
        path += L"\\d";
        MakeFolder(path);
    }
    MakeFile(path + L"\\f", FILE_ATTRIBUTE_READONLY);

    const CapturedRun run = RemoveWithProbe(top);

    ASSERT_TRUE(run.finished);
    EXPECT_EQ(0u, run.exitCode);
    EXPECT_FALSE(PathExists(top));
    RemoveTree(top);
}

} // namespace
