#pragma once
#include <string>

// What no Windows API makes under Wine: symbolic links, hard links, drive letters and
// shares, made as Linux links in the test prefix. Each object removes what it made when
// it goes. Throws std::runtime_error when the link does not appear.

// A Windows path as Linux sees it (through wine_get_unix_file_name).
std::wstring UnixPathOf(const std::wstring& path);

// A symbolic link at `link` to the folder or file `target` (Windows paths). Wine lists a
// link to a folder as a directory reparse point, a link to a file as a plain file.
class ScopedSymbolicLink {
  public:
    ScopedSymbolicLink(const std::wstring& link, const std::wstring& target);
    ~ScopedSymbolicLink();
    ScopedSymbolicLink(const ScopedSymbolicLink&) = delete;
    ScopedSymbolicLink& operator=(const ScopedSymbolicLink&) = delete;

  private:
    std::wstring unixLink_;
    std::wstring link_;
};

// Turns the empty folder `folder` into a symbolic link to `target` without a rename, as
// Windows lets anyone who may write to a folder turn it into a junction while others hold
// it open (setting a reparse point needs no delete access). Here a Linux program removes
// the folder and puts the link in its place, which Wine's sharing rules do not see. The
// link goes with the object.
class ScopedFolderTurnedLink {
  public:
    ScopedFolderTurnedLink(const std::wstring& folder, const std::wstring& target);
    ~ScopedFolderTurnedLink();
    ScopedFolderTurnedLink(const ScopedFolderTurnedLink&) = delete;
    ScopedFolderTurnedLink& operator=(const ScopedFolderTurnedLink&) = delete;

  private:
    std::wstring unixLink_;
    std::wstring link_;
};

// A second name `link` for the existing file `existing` (Windows paths).
class ScopedHardLink {
  public:
    ScopedHardLink(const std::wstring& link, const std::wstring& existing);
    ~ScopedHardLink();
    ScopedHardLink(const ScopedHardLink&) = delete;
    ScopedHardLink& operator=(const ScopedHardLink&) = delete;

  private:
    std::wstring unixLink_;
    std::wstring link_;
};

// Drive `letter` ("W") as another name for the folder `target`, or every folder of
// `target` reached as a share of the server `name` ("\\name\<folder>"): the prefix's
// dosdevices entries, which are no reparse points to Windows.
class ScopedDeviceName {
  public:
    static ScopedDeviceName DriveLetter(wchar_t letter, const std::wstring& target);
    static ScopedDeviceName Server(const std::wstring& name, const std::wstring& target);
    ~ScopedDeviceName();
    ScopedDeviceName(ScopedDeviceName&& other) noexcept;
    ScopedDeviceName(const ScopedDeviceName&) = delete;
    ScopedDeviceName& operator=(const ScopedDeviceName&) = delete;

  private:
    ScopedDeviceName(const std::wstring& device, const std::wstring& target);

    std::wstring device_; // Linux path of the dosdevices entry
};
