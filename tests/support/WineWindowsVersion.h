#pragma once
#include <string>

// Makes Wine report another Windows version ("winxp", "win7", ...) to one program, by its
// file name, for as long as the object lives. Throws std::runtime_error when it cannot.
class ScopedWindowsVersion {
  public:
    ScopedWindowsVersion(const std::wstring& exeName, const std::wstring& version);
    ~ScopedWindowsVersion();
    ScopedWindowsVersion(const ScopedWindowsVersion&) = delete;
    ScopedWindowsVersion& operator=(const ScopedWindowsVersion&) = delete;

  private:
    std::wstring key_;
};
