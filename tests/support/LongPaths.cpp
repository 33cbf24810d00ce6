/*
 * Helpers for paths beyond MAX_PATH: adding the extended prefix, building a folder chain whose
 * path has an exact length, and finding a running process by its image path.
 */
#include "LongPaths.h"

#include <windows.h>
#include <psapi.h>

#include <stdexcept>
#include <vector>

#include "UniqueResource.h"

std::wstring ExtendedPath(const std::wstring& path)
{
    static const std::wstring kPrefix = L"\\\\?\\";
    return path.compare(0, kPrefix.size(), kPrefix) == 0 ? path : kPrefix + path;
}

std::wstring MakeDeepFolder(const std::wstring& parent, size_t length, size_t lastNameLength)
{
    const size_t kLongestName = 100;
    // Worked example: parent "C:\t" (4 characters), length 20, lastNameLength 5 leaves between =
    // 10. That becomes one 9-letter folder plus its backslash, giving C:\t\aaaaaaaaa\bbbbb, 4+10+6
    // = 20 characters.
    if (lastNameLength == 0 || lastNameLength > kLongestName ||
        length < parent.size() + 1 + lastNameLength)
        throw std::runtime_error("no such deep folder");
    // Room for the folders between `parent` and the last one, each a backslash and a name.
    size_t between = length - parent.size() - 1 - lastNameLength;
    // One leftover character could hold a backslash but no name, so that length cannot be reached.
    if (between == 1)
        throw std::runtime_error("no such deep folder");
    std::wstring path = parent;
    std::vector<size_t> names;
    while (between > 0) {
        size_t take = between < kLongestName + 1 ? between : kLongestName + 1;
        // Never leave one character over: a folder needs a backslash and a name.
        if (between - take == 1)
            --take;
        names.push_back(take - 1);
        between -= take;
    }
    names.push_back(lastNameLength);
    wchar_t letter = L'a';
    for (size_t name : names) {
        path += L"\\" + std::wstring(name, letter);
        // Letters rotate so neighbouring folders differ, and ERROR_ALREADY_EXISTS is accepted so
        // the same chain can be made twice.
        letter = letter == L'z' ? L'a' : letter + 1;
        if (!CreateDirectoryW(ExtendedPath(path).c_str(), nullptr) &&
            GetLastError() != ERROR_ALREADY_EXISTS)
            throw std::runtime_error("cannot make a deep folder");
    }
    return path;
}

std::wstring ParentOf(const std::wstring& path) { return path.substr(0, path.rfind(L'\\')); }

bool ProgramRunning(const std::wstring& path)
{
    std::vector<DWORD> ids(4096);
    DWORD bytes = 0;
    if (!EnumProcesses(ids.data(), static_cast<DWORD>(ids.size() * sizeof(DWORD)), &bytes))
        return false;
    ids.resize(bytes / sizeof(DWORD));
    // Processes that cannot be opened are skipped. The comparison ignores case but needs the whole
    // text to match, so `path` must be in the form the system reports.
    for (DWORD id : ids) {
        UniqueHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id));
        if (!process)
            continue;
        std::vector<wchar_t> image(32768);
        DWORD size = static_cast<DWORD>(image.size());
        if (QueryFullProcessImageNameW(process.get(), 0, image.data(), &size) &&
            lstrcmpiW(image.data(), path.c_str()) == 0)
            return true;
    }
    return false;
}
