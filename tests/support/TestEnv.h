#pragma once
#include <windows.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

// What the tests need of the test prefix: built programs, scratch folders, registry
// values in the programs' (32-bit) view, and Wine's per-program Windows version.

// A Linux path as the prefix sees it (through drive Z:).
std::wstring WindowsPathOf(const std::string& unixPath);

// The build of the programs under test: the 64-bit test build, or the shipped 32-bit one
// when the environment variable KIT_PROGRAMS is "i686" (CTest sets it for the tests named
// *.i686; "x64" or nothing means the 64-bit build). Throws std::runtime_error on any other
// value.
bool ProgramsAre32Bit();
std::wstring SetupExe();
std::wstring LauncherExe();
// A stand-in program of the same build, e.g. L"Recorder.exe". The 32-bit build has only
// Recorder, Sleeper, OsProbe and TraceProbe.
std::wstring StandInExe(const wchar_t* name);
// A stand-in program of the 64-bit build, whichever build the programs are.
std::wstring StandIn64Exe(const wchar_t* name);
// The sample Windows Installer package that plays the new version.
std::wstring SamplePackage();

// A new empty folder C:\kit-tests\<name>; what was there before is removed first.
std::wstring MakeScratchFolder(const std::wstring& name);
void RemoveTree(const std::wstring& path);
bool PathExists(const std::wstring& path);
void WriteTextFile(const std::wstring& path, const std::string& text);
std::wstring ReadUtf16File(const std::wstring& path); // as the stand-ins write their logs
// A stand-in's log as lines, without their line ends; a line not yet ended is left out.
std::vector<std::wstring> ReadLogLines(const std::wstring& path);
void CopyFileOrFail(const std::wstring& from, const std::wstring& to);

// HKEY_LOCAL_MACHINE\<subkey> in the 32-bit registry view (the programs' view) unless
// another is asked for.
bool SetMachineValue(const std::wstring& subkey, const std::wstring& name, DWORD type,
                     const std::wstring& text, REGSAM view = KEY_WOW64_32KEY);
bool SetMachineString(const std::wstring& subkey, const std::wstring& name,
                      const std::wstring& text);
struct RegValue {
    bool exists = false;
    DWORD type = 0;
    std::vector<BYTE> data;
    std::wstring text() const; // data as a wide string, up to its first null
};
bool operator==(const RegValue& a, const RegValue& b);
RegValue ReadMachineValue(const std::wstring& subkey, const std::wstring& name);
bool MachineKeyExists(const std::wstring& subkey);
void DeleteMachineValue(const std::wstring& subkey, const std::wstring& name);
void DeleteMachineTree(const std::wstring& subkey, REGSAM view = KEY_WOW64_32KEY);

// Every value of HKEY_LOCAL_MACHINE\<subkey> in one registry view: KEY_WOW64_32KEY (the
// programs' view) or KEY_WOW64_64KEY.
struct MachineKeyValues {
    bool keyExists = false;
    std::map<std::wstring, RegValue> values; // by name as the registry gives it
};
bool operator==(const MachineKeyValues& a, const MachineKeyValues& b);
MachineKeyValues ReadMachineKeyValues(const std::wstring& subkey, REGSAM view = KEY_WOW64_32KEY);

// Puts the values of an existing key HKEY_LOCAL_MACHINE\<subkey> (32-bit view) back as
// they were when the object was made: values added since are deleted, the others
// rewritten.
class ScopedMachineValuesRestore {
  public:
    explicit ScopedMachineValuesRestore(const std::wstring& subkey);
    ~ScopedMachineValuesRestore();
    ScopedMachineValuesRestore(const ScopedMachineValuesRestore&) = delete;
    ScopedMachineValuesRestore& operator=(const ScopedMachineValuesRestore&) = delete;

  private:
    std::wstring subkey_;
    MachineKeyValues saved_;
};

// Makes Wine report another Windows version ("winxp", "win7", ...) to one program,
// by its file name, for as long as the object lives.
class ScopedWindowsVersion {
  public:
    ScopedWindowsVersion(const std::wstring& exeName, const std::wstring& version);
    ~ScopedWindowsVersion();
    ScopedWindowsVersion(const ScopedWindowsVersion&) = delete;
    ScopedWindowsVersion& operator=(const ScopedWindowsVersion&) = delete;

  private:
    std::wstring key_;
};

// Polls `condition` until it holds or `timeoutMs` has passed; returns its last answer.
bool WaitUntil(const std::function<bool()>& condition, DWORD timeoutMs);

// The lines of a captured trace that begin with `tag`, with the tag removed.
std::vector<std::wstring> LinesTagged(const std::vector<std::wstring>& lines,
                                      const std::wstring& tag);
