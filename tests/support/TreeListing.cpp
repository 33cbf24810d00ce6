/*
 * Lists and snapshots a folder tree so tests can compare its state before and after. Walk visits
 * entries depth first through extended-length paths and lets its visitor decline an entry, which
 * also keeps the walk out of it. Reparse-point folders are listed but not entered. Snapshot keeps
 * each entry's Describe text under its relative path, and Differences compares two such maps.
 */
#include "TreeListing.h"

#include <windows.h>

#include "LongPaths.h"
#include "SecurityView.h"
#include "UniqueResource.h"

namespace {

bool IsSkipped(const std::wstring& relative, const std::vector<std::wstring>& skipped)
{
    for (const std::wstring& prefix : skipped) {
        // A plain prefix test, so skipping logs also skips logs2 and everything under logs.
        if (relative.compare(0, prefix.size(), prefix) == 0)
            return true;
    }
    return false;
}

// Paths are read literally, so that names ending in dots or blanks are read as they are.
template <typename Visit>
void Walk(const std::wstring& root, const std::wstring& relative, const Visit& visit)
{
    WIN32_FIND_DATAW entry;
    const std::wstring folder = relative.empty() ? root : root + L"\\" + relative;
    UniqueFindHandle listing(FindFirstFileW(ExtendedPath(folder + L"\\*").c_str(), &entry));
    if (!listing)
        return;
    do {
        const std::wstring name = entry.cFileName;
        if (name == L"." || name == L"..")
            continue;
        const std::wstring path = relative.empty() ? name : relative + L"\\" + name;
        // A false from the visitor skips this entry's subtree; Snapshot uses it for skipped paths.
        if (!visit(path, entry))
            continue;
        if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
            !(entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
            Walk(root, path, visit);
    } while (FindNextFileW(listing.get(), &entry));
}

std::wstring Describe(const std::wstring& path, bool withSecurity)
{
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    // A failed query leaves the data zeroed, so the entry reads as 0 0 0:0. Only the low 32 bits
    // of the size are shown.
    GetFileAttributesExW(ExtendedPath(path).c_str(), GetFileExInfoStandard, &data);
    std::wstring text = std::to_wstring(data.dwFileAttributes) + L" " +
                        std::to_wstring(data.nFileSizeLow) + L" " +
                        std::to_wstring(data.ftLastWriteTime.dwHighDateTime) + L":" +
                        std::to_wstring(data.ftLastWriteTime.dwLowDateTime);
    if (withSecurity)
        text += L" " + ReadDescriptor(path).sddl;
    return text;
}

} // namespace

std::set<std::wstring> TreeBelow(const std::wstring& root)
{
    std::set<std::wstring> found;
    Walk(root, L"", [&](const std::wstring& path, const WIN32_FIND_DATAW&) {
        found.insert(path);
        return true;
    });
    return found;
}

std::map<std::wstring, std::wstring> Snapshot(const std::wstring& root, bool withSecurity,
                                              const std::vector<std::wstring>& skipped)
{
    std::map<std::wstring, std::wstring> state;
    // The root is kept under the empty path, so changes to its own attributes or security show
    // too.
    state[L""] = Describe(root, withSecurity);
    Walk(root, L"", [&](const std::wstring& path, const WIN32_FIND_DATAW&) {
        if (IsSkipped(path, skipped))
            return false;
        state[path] = Describe(root + L"\\" + path, withSecurity);
        return true;
    });
    return state;
}

std::vector<std::wstring> Differences(const std::map<std::wstring, std::wstring>& before,
                                      const std::map<std::wstring, std::wstring>& after)
{
    std::vector<std::wstring> differences;
    // Entries of before come in key order, with missing ones shown as (gone), then entries only in
    // after as (new). For example: "a.txt: 32 5 1:2 -> (gone)".
    for (const auto& entry : before) {
        const auto found = after.find(entry.first);
        const std::wstring now = found == after.end() ? L"(gone)" : found->second;
        if (now != entry.second)
            differences.push_back(entry.first + L": " + entry.second + L" -> " + now);
    }
    for (const auto& entry : after) {
        if (before.count(entry.first) == 0)
            differences.push_back(entry.first + L": (new) -> " + entry.second);
    }
    return differences;
}
