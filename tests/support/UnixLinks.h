#pragma once
#include <string>

// What no Windows API makes under Wine: symbolic links, hard links, drive letters and
// shares, made as Linux links in the test prefix. Each object removes what it made when
// it goes. Throws std::runtime_error when the link does not appear.

// A Linux link at `link` (a Windows path), removed when the object goes.
class ScopedUnixLink {
  public:
    ~ScopedUnixLink();
    ScopedUnixLink(const ScopedUnixLink&) = delete;
    ScopedUnixLink& operator=(const ScopedUnixLink&) = delete;

  protected:
    // `options` for ln, each followed by a blank. `replacingFolder`: `link` is an empty
    // folder, removed just before the link takes its name.
    ScopedUnixLink(const wchar_t* options, const std::wstring& link, const std::wstring& target,
                   bool replacingFolder = false);

  private:
    std::wstring unixLink_;
    std::wstring link_;
};

// A symbolic link at `link` to the folder or file `target` (Windows paths). Wine lists a
// link to a folder as a directory reparse point, a link to a file as a plain file.
class ScopedSymbolicLink : public ScopedUnixLink {
  public:
    ScopedSymbolicLink(const std::wstring& link, const std::wstring& target)
        : ScopedUnixLink(L"-s ", link, target)
    {
    }
};

// Turns the empty folder `folder` into a symbolic link to `target` without a rename, as
// Windows lets anyone who may write to a folder turn it into a junction while others hold
// it open (setting a reparse point needs no delete access). Here a Linux program removes
// the folder and puts the link in its place, which Wine's sharing rules do not see. The
// link goes with the object.
class ScopedFolderTurnedLink : public ScopedUnixLink {
  public:
    ScopedFolderTurnedLink(const std::wstring& folder, const std::wstring& target)
        : ScopedUnixLink(L"-s ", folder, target, true)
    {
    }
};

// A second name `link` for the existing file `existing` (Windows paths).
class ScopedHardLink : public ScopedUnixLink {
  public:
    ScopedHardLink(const std::wstring& link, const std::wstring& existing)
        : ScopedUnixLink(L"", link, existing)
    {
    }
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
