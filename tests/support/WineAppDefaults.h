#pragma once
#include <string>

// Wine's settings for one program, by its file name, under
// HKEY_CURRENT_USER\Software\Wine\AppDefaults\<exe>, for as long as the object lives: one
// value in that key or in its subkey `subkey` (empty: the key itself). The value goes with
// the object, and the keys that it leaves empty. Throws std::runtime_error when it cannot be
// written.
class ScopedWineAppDefault {
  public:
    ScopedWineAppDefault(const std::wstring& exeName, const std::wstring& subkey,
                         const std::wstring& name, const std::wstring& value);
    ~ScopedWineAppDefault();
    ScopedWineAppDefault(const ScopedWineAppDefault&) = delete;
    ScopedWineAppDefault& operator=(const ScopedWineAppDefault&) = delete;

  private:
    std::wstring programKey_;
    std::wstring key_;
    std::wstring name_;
};

// Makes Wine report another Windows version ("winxp", "win7", ...) to one program.
class ScopedWindowsVersion : public ScopedWineAppDefault {
  public:
    ScopedWindowsVersion(const std::wstring& exeName, const std::wstring& version)
        : ScopedWineAppDefault(exeName, L"", L"Version", version)
    {
    }
};

// Makes Wine load, in one program, a DLL file named `dll` (without ".dll") that the search
// finds in place of its own built-in DLL of that name, as Windows would load any such file.
class ScopedNativeDllFirst : public ScopedWineAppDefault {
  public:
    ScopedNativeDllFirst(const std::wstring& exeName, const std::wstring& dll)
        : ScopedWineAppDefault(exeName, L"DllOverrides", dll, L"native,builtin")
    {
    }
};
