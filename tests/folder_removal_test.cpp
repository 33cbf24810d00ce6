// RemoveFolder on real trees in the test prefix, run through a probe program as Setup runs
// it, so that its trace is read as a debugger reads it.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>

#include "BuiltPrograms.h"
#include "DebugCapture.h"
#include "FolderRemoval.h"
#include "ImportPatch.h"
#include "LongPaths.h"
#include "ScratchFiles.h"
#include "SecurityView.h"
#include "TraceLines.h"
#include "TreeListing.h"
#include "UniqueResource.h"
#include "UnixLinks.h"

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

// A file named literally, as MakeFolder names folders.
void MakeFile(const std::wstring& path, DWORD attributes = 0)
{
    WriteTextFile(ExtendedPath(path), "text", attributes);
}

// --- A whole tree ------------------------------------------------------------------

TEST(RemoveFolder, RemovesWhatCanBeDeletedAndNeverGoesThroughALink)
{
    const ScratchFolder topFolder(L"removal");
    const ScratchFolder outsideFolder(L"removal-outside");
    const std::wstring& top = topFolder.path();
    const std::wstring& outside = outsideFolder.path();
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
        const ScopedSymbolicLink link(top + L"\\links\\out", outside);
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
}

// --- Refused and processed paths ---------------------------------------------------

struct PathCase {
    const wchar_t* path; // environment references are expanded
    bool refused;
    bool stage; // the test makes the folder (and removes it afterwards)
};

class RemoveFolderPaths : public testing::TestWithParam<PathCase> {};

TEST_P(RemoveFolderPaths, AreRefusedWithOneTraceLineOrProcessed)
{
    const std::wstring path = ExpandedPath(GetParam().path);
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

// Spellings that path parsing reads otherwise than they look: no installation folder is
// written that way.
INSTANTIATE_TEST_SUITE_P(
    UnusualSpellings, RemoveFolderPaths,
    testing::Values(PathCase{L"\\\\?\\C:\\kit-tests\\literal", true, false},
                    PathCase{L"\\\\.\\C:\\kit-tests\\device", true, false},
                    PathCase{L"//?/C:/kit-tests/literal", true, false},
                    PathCase{L"C:\\kit-tests\\stream:name", true, false},
                    PathCase{L"C:\\windows::$INDEX_ALLOCATION", true, false},
                    PathCase{L"C:\\kit-tests\\trailing dot.", true, false},
                    PathCase{L"C:\\kit-tests\\trailing blank ", true, false},
                    PathCase{L"C:\\kit-tests\\dot.\\inside", true, false}));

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
    const ScratchFolder scratchFolder(L"removal-link-top");
    const std::wstring& scratch = scratchFolder.path();
    const std::wstring outside = scratch + L"\\outside";
    MakeFolder(outside);
    MakeFolder(outside + L"\\sub");
    WriteTextFile(outside + L"\\sub\\kept.txt", "kept");
    {
        const ScopedSymbolicLink link(scratch + L"\\link", outside);
        for (const std::wstring& path : {scratch + L"\\link", scratch + L"\\link\\sub"}) {
            const CapturedRun run = RemoveWithProbe(path);
            EXPECT_EQ(std::vector<std::wstring>{IgnoreLine(path)}, KestruneLines(run)) << path;
            EXPECT_TRUE(PathExists(outside + L"\\sub\\kept.txt")) << path;
        }
    }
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
    const ScratchFolder rootFolder(L"drive-k");
    const std::wstring& root = rootFolder.path();
    WriteTextFile(root + L"\\kept.txt", "kept");
    {
        const ScopedDeviceName drive = ScopedDeviceName::DriveLetter(L'K', root);
        for (const wchar_t* path : {L"K:\\.", L"K:\\\\", L"K:\\kit\\.."}) {
            const CapturedRun run = RemoveWithProbe(path);
            EXPECT_EQ(std::vector<std::wstring>{IgnoreLine(path)}, KestruneLines(run)) << path;
            EXPECT_TRUE(PathExists(root + L"\\kept.txt")) << path;
        }
    }
}

// --- Other names of a file ---------------------------------------------------------

TEST(RemoveFolder, FileWithANameOutsideTheTreeKeepsItsAttributesOwnerAndDacl)
{
    // Attributes, owner and DACL belong to the file, not to one of its names: changing them
    // through the name in the tree would change the file outside too.
    for (const DWORD attributes : {DWORD(FILE_ATTRIBUTE_NORMAL), DWORD(FILE_ATTRIBUTE_READONLY)}) {
        const ScratchFolder topFolder(L"removal-hard-link");
        const ScratchFolder outsideFolder(L"removal-hard-link-outside");
        const std::wstring& top = topFolder.path();
        const std::wstring& outside = outsideFolder.path();
        WriteTextFile(outside + L"\\shared.txt", "shared");
        SetFileAttributesW((outside + L"\\shared.txt").c_str(), attributes);
        MakeFile(top + L"\\plain.txt");
        const std::wstring name = top + L"\\shared.txt";
        std::map<std::wstring, std::wstring> before, after;
        bool nameLeft = false;
        {
            const ScopedHardLink link(name, outside + L"\\shared.txt");
            before = Snapshot(outside);
            RemoveWithProbe(top);
            after = Snapshot(outside);
            nameLeft = PathExists(name);
        }
        EXPECT_EQ(std::vector<std::wstring>{}, Differences(before, after))
            << "attributes " << attributes;
        EXPECT_FALSE(PathExists(top + L"\\plain.txt"));
        // A read-only file cannot lose a name without losing its read-only bit first.
        EXPECT_EQ(attributes == FILE_ATTRIBUTE_READONLY, nameLeft) << "attributes " << attributes;
    }
}

// --- Swaps while the removal runs -------------------------------------------------------
// Another process could rename an entry and put a link in its place at any moment. The
// tests make that move at the worst moments, from inside the removal's own system calls
// (watched through this program's import table), and look at what lies outside the tree.

struct Swap {
    std::wstring entry; // the entry to be swapped
    std::wstring target; // what the link put in its place leads to
    bool tried = false;
    bool moved = false; // the entry could be renamed
    std::unique_ptr<ScopedSymbolicLink> link;

    void Try()
    {
        if (tried)
            return;
        tried = true;
        moved = MoveFileW(entry.c_str(), (entry + L"-aside").c_str()) != FALSE;
        if (moved)
            link = std::make_unique<ScopedSymbolicLink>(entry, target);
    }
};
Swap* g_swap = nullptr;
std::unique_ptr<ScopedImportPatch> g_setSecurity, g_findFirst, g_findNext;

BOOL WINAPI SwapBeforeSecurityChange(LPCWSTR path, SECURITY_INFORMATION what,
                                     PSECURITY_DESCRIPTOR descriptor)
{
    if (g_swap && g_swap->entry == path)
        g_swap->Try();
    return g_setSecurity->original<decltype(&SetFileSecurityW)>()(path, what, descriptor);
}

void SwapListed(const WIN32_FIND_DATAW& found)
{
    const std::wstring name = g_swap->entry.substr(g_swap->entry.rfind(L'\\') + 1);
    if (found.cFileName == name)
        g_swap->Try();
}

HANDLE WINAPI SwapAfterFindFirst(LPCWSTR pattern, LPWIN32_FIND_DATAW found)
{
    const HANDLE listing = g_findFirst->original<decltype(&FindFirstFileW)>()(pattern, found);
    if (listing != INVALID_HANDLE_VALUE && g_swap)
        SwapListed(*found);
    return listing;
}

BOOL WINAPI SwapAfterFindNext(HANDLE listing, LPWIN32_FIND_DATAW found)
{
    const BOOL more = g_findNext->original<decltype(&FindNextFileW)>()(listing, found);
    if (more && g_swap)
        SwapListed(*found);
    return more;
}

enum class SwapMoment {
    AfterListing,     // the entry is listed as a plain folder or file, then swapped
    BeforeOwnerChange // the entry was looked at and is about to get a new owner
};

struct SwapCase {
    const char* name;
    SwapMoment moment;
    bool folder; // the swapped entry is a folder (else a file)
};

void PrintTo(const SwapCase& c, std::ostream* out) { *out << c.name; }

class RemoveFolderSwaps : public testing::TestWithParam<SwapCase> {};

TEST_P(RemoveFolderSwaps, NeverReachOutsideTheTree)
{
    const SwapCase& c = GetParam();
    const ScratchFolder topFolder(L"removal-swap");
    const ScratchFolder outsideFolder(L"removal-swap-outside");
    const std::wstring& top = topFolder.path();
    const std::wstring& outside = outsideFolder.path();
    WriteTextFile(outside + L"\\kept.txt", "kept");
    MakeFolder(outside + L"\\sub");
    WriteTextFile(outside + L"\\sub\\kept too.txt", "kept");
    MakeFile(top + L"\\before.txt");
    Swap swap;
    if (c.folder) {
        swap.entry = top + L"\\swapped";
        swap.target = outside;
        MakeFolder(swap.entry);
        MakeFile(swap.entry + L"\\inside.txt");
    } else {
        swap.entry = top + L"\\swapped.txt";
        swap.target = outside + L"\\kept.txt";
        MakeFile(swap.entry);
    }
    const std::map<std::wstring, std::wstring> before = Snapshot(outside);

    g_swap = &swap;
    if (c.moment == SwapMoment::AfterListing) {
        g_findFirst = std::make_unique<ScopedImportPatch>(
            "kernel32.dll", "FindFirstFileW", reinterpret_cast<void*>(&SwapAfterFindFirst));
        g_findNext = std::make_unique<ScopedImportPatch>(
            "kernel32.dll", "FindNextFileW", reinterpret_cast<void*>(&SwapAfterFindNext));
    } else {
        g_setSecurity = std::make_unique<ScopedImportPatch>(
            "advapi32.dll", "SetFileSecurityW", reinterpret_cast<void*>(&SwapBeforeSecurityChange));
    }
    RemoveFolder(top.c_str());
    g_findFirst.reset();
    g_findNext.reset();
    g_setSecurity.reset();
    g_swap = nullptr;
    const std::map<std::wstring, std::wstring> after = Snapshot(outside);
    swap.link.reset();

    EXPECT_TRUE(swap.tried);
    EXPECT_EQ(std::vector<std::wstring>{}, Differences(before, after));
    // Once looked at, an entry is held in place until it is removed.
    if (c.moment == SwapMoment::BeforeOwnerChange) {
        EXPECT_FALSE(swap.moved);
    }
    EXPECT_FALSE(PathExists(top + L"\\before.txt"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RemoveFolderSwaps,
    // Wine shows a link to a file as the file itself, by handle and by name alike, so a
    // file swapped for a link after it was listed cannot be told from it here (Windows shows
    // the link on the handle); once held, a file cannot be swapped at all.
    testing::Values(SwapCase{"FolderAfterListing", SwapMoment::AfterListing, true},
                    SwapCase{"FolderBeforeOwnerChange", SwapMoment::BeforeOwnerChange, true},
                    SwapCase{"FileBeforeOwnerChange", SwapMoment::BeforeOwnerChange, false}),
    [](const testing::TestParamInfo<SwapCase>& info) { return std::string(info.param.name); });

// --- An entry that refuses to be read --------------------------------------------------
// Its DACL keeps even an administrator from listing or reading it until it has been taken
// over. Wine, running as the Linux superuser, grants every open, so the refusal is staged
// on this program's own calls of CreateFileW.

std::wstring g_locked;
bool g_lockedOpened = false; // its DACL has been replaced
std::unique_ptr<ScopedImportPatch> g_createFile, g_lockSecurity;

HANDLE WINAPI RefuseReadingLocked(LPCWSTR path, DWORD access, DWORD share,
                                  LPSECURITY_ATTRIBUTES security, DWORD disposition, DWORD flags,
                                  HANDLE model)
{
    if (g_locked == path && !g_lockedOpened && (access & (FILE_READ_DATA | GENERIC_READ))) {
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    return g_createFile->original<decltype(&CreateFileW)>()(path, access, share, security,
                                                            disposition, flags, model);
}

BOOL WINAPI NoteLockedOpened(LPCWSTR path, SECURITY_INFORMATION what,
                             PSECURITY_DESCRIPTOR descriptor)
{
    const BOOL written =
        g_lockSecurity->original<decltype(&SetFileSecurityW)>()(path, what, descriptor);
    if (written && g_locked == path && (what & DACL_SECURITY_INFORMATION))
        g_lockedOpened = true;
    return written;
}

TEST(RemoveFolder, EntryWhoseDaclRefusesReadingIsTakenOverAndRemoved)
{
    const ScratchFolder topFolder(L"removal-locked");
    const std::wstring& top = topFolder.path();
    for (const bool folder : {true, false}) {
        g_locked = top + (folder ? L"\\locked" : L"\\locked.txt");
        g_lockedOpened = false;
        if (folder) {
            MakeFolder(g_locked);
            MakeFile(g_locked + L"\\inside.txt");
        } else {
            MakeFile(g_locked);
        }
        // The top folder stays: a marker that cannot be deleted keeps it.
        const std::wstring marker = top + L"\\held.txt";
        MakeFile(marker);
        UniqueHandle holder(CreateFileW(marker.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                        OPEN_EXISTING, 0, nullptr));
        g_createFile = std::make_unique<ScopedImportPatch>(
            "kernel32.dll", "CreateFileW", reinterpret_cast<void*>(&RefuseReadingLocked));
        g_lockSecurity = std::make_unique<ScopedImportPatch>(
            "advapi32.dll", "SetFileSecurityW", reinterpret_cast<void*>(&NoteLockedOpened));
        RemoveFolder(top.c_str());
        g_lockSecurity.reset();
        g_createFile.reset();

        EXPECT_TRUE(g_lockedOpened) << folder;
        EXPECT_FALSE(PathExists(g_locked)) << folder;
        EXPECT_TRUE(PathExists(marker));
    }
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
    const ScratchFolder topFolder(L"removal-long");
    const std::wstring& top = topFolder.path();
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
    EXPECT_TRUE(PathExists(ExtendedPath(full + L"\\inside.txt")));
    EXPECT_TRUE(PathExists(ExtendedPath(tooLong)));
    EXPECT_FALSE(PathExists(ExtendedPath(fits)));
    EXPECT_FALSE(PathExists(top + L"\\short.txt"));
}

TEST(RemoveFolder, DeepestTreeThatFitsIsRemovedWhole)
{
    // One-letter folders down to the longest path there is room for.
    const ScratchFolder topFolder(L"removal-deep");
    const std::wstring& top = topFolder.path();
    std::wstring path = top;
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
}

} // namespace
