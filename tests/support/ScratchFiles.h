#pragma once
#include <windows.h>

#include <string>
#include <vector>

// Folders and files that the tests make and read in the test prefix.

// A folder C:\kit-tests\<name> for one test: made new and empty (what was there before is
// removed first), and removed with everything in it when the object goes, however deep.
// Files of programs that have just ended may stay held a moment, so the removal is tried
// again for a while. Throws std::runtime_error when the folder cannot be made.
class ScratchFolder {
  public:
    explicit ScratchFolder(const std::wstring& name);
    ~ScratchFolder();
    ScratchFolder(ScratchFolder&& other) noexcept;
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::wstring& path() const { return path_; }

  private:
    std::wstring path_;
};

// `path` with its environment references ("%USERPROFILE%") expanded. Throws
// std::runtime_error when it cannot be expanded.
std::wstring ExpandedPath(const std::wstring& path);

// Removes the file or folder `path` with everything in it, read-only entries too; a link is
// removed, never what it leads to. Paths deeper than MAX_PATH are fine.
void RemoveTree(const std::wstring& path);
bool PathExists(const std::wstring& path);
// Makes the folder `path`, taken literally (as a "\\?\" path), so that a name that ends in
// a dot or a blank is made as written. Throws std::runtime_error when it cannot be made (it
// exists already, or the folder above it does not).
void MakeFolder(const std::wstring& path);
// Writes `text` as the whole file; then sets `attributes` unless they are 0. Throws
// std::runtime_error when either fails.
void WriteTextFile(const std::wstring& path, const std::string& text, DWORD attributes = 0);
std::wstring ReadUtf16File(const std::wstring& path); // as the stand-ins write their logs
// A stand-in's log as lines, without their line ends; a line not yet ended is left out.
std::vector<std::wstring> ReadLogLines(const std::wstring& path);
void CopyFileOrFail(const std::wstring& from, const std::wstring& to);
