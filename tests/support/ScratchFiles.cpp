#include "ScratchFiles.h"

#include <stdexcept>

#include "LongPaths.h"
#include "UniqueResource.h"
#include "Waiting.h"

namespace {

const wchar_t kScratchRoot[] = L"C:\\kit-tests";
// How long a scratch folder's removal is tried again while files in it are held.
const DWORD kRemovalRetryMs = 30000;

void RemoveLiteralTree(const std::wstring& path)
{
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return;
    // Clear read-only bits first: deletion refuses them.
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        DeleteFileW(path.c_str());
        return;
    }
    WIN32_FIND_DATAW data;
    UniqueFindHandle listing(FindFirstFileW((path + L"\\*").c_str(), &data));
    if (listing) {
        do {
            const std::wstring name = data.cFileName;
            if (name == L"." || name == L"..")
                continue;
            const std::wstring child = path + L"\\" + name;
            if (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
                // A link: remove the link, never what it leads to.
                if (!RemoveDirectoryW(child.c_str()))
                    DeleteFileW(child.c_str());
                continue;
            }
            RemoveLiteralTree(child);
        } while (FindNextFileW(listing.get(), &data));
    }
    listing.reset();
    RemoveDirectoryW(path.c_str());
}

} // namespace

ScratchFolder::ScratchFolder(const std::wstring& name)
    : path_(std::wstring(kScratchRoot) + L"\\" + name)
{
    CreateDirectoryW(kScratchRoot, nullptr);
    RemoveTree(path_);
    if (!CreateDirectoryW(path_.c_str(), nullptr))
        throw std::runtime_error("cannot create a scratch folder");
}

ScratchFolder::~ScratchFolder()
{
    if (path_.empty())
        return;
    WaitUntil(
        [this] {
            RemoveTree(path_);
            return !PathExists(path_);
        },
        kRemovalRetryMs);
}

ScratchFolder::ScratchFolder(ScratchFolder&& other) noexcept : path_(std::move(other.path_))
{
    other.path_.clear();
}

std::wstring ExpandedPath(const std::wstring& path)
{
    const DWORD length = ExpandEnvironmentStringsW(path.c_str(), nullptr, 0);
    std::wstring expanded(length, L'\0');
    if (length == 0 || ExpandEnvironmentStringsW(path.c_str(), &expanded[0], length) != length)
        throw std::runtime_error("cannot expand a path");
    expanded.resize(length - 1);
    return expanded;
}

void RemoveTree(const std::wstring& path) { RemoveLiteralTree(ExtendedPath(path)); }

bool PathExists(const std::wstring& path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

void MakeFolder(const std::wstring& path)
{
    if (!CreateDirectoryW(ExtendedPath(path).c_str(), nullptr))
        throw std::runtime_error("cannot create a test folder");
}

void WriteTextFile(const std::wstring& path, const std::string& text, DWORD attributes)
{
    UniqueHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file)
        throw std::runtime_error("cannot write a test file");
    DWORD written = 0;
    WriteFile(file.get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    file.reset();
    if (attributes && !SetFileAttributesW(path.c_str(), attributes))
        throw std::runtime_error("cannot set a test file's attributes");
}

std::wstring ReadUtf16File(const std::wstring& path)
{
    UniqueHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, 0, nullptr));
    if (!file)
        return std::wstring();
    std::wstring text;
    wchar_t buffer[4096];
    DWORD read = 0;
    while (ReadFile(file.get(), buffer, sizeof(buffer), &read, nullptr) && read > 0)
        text.append(buffer, read / sizeof(wchar_t));
    return text;
}

std::vector<std::wstring> ReadLogLines(const std::wstring& path)
{
    std::vector<std::wstring> lines;
    const std::wstring text = ReadUtf16File(path);
    size_t start = 0;
    for (size_t end; (end = text.find(L'\n', start)) != std::wstring::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

void CopyFileOrFail(const std::wstring& from, const std::wstring& to)
{
    if (!CopyFileW(from.c_str(), to.c_str(), FALSE))
        throw std::runtime_error("cannot copy a test file");
}
