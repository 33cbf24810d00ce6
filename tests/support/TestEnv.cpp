/*
 * Helpers for tests that run under Wine: they turn Unix build paths into Z: drive paths and pick
 * the 32- or 64-bit builds by KIT_PROGRAMS. They also make and empty scratch folders under
 * C:\kit-tests, read and write files and HKEY_LOCAL_MACHINE values, and poll for conditions. The
 * registry readers fill RegValue and MachineKeyValues records that compare by type and bytes. This
 * lets ScopedMachineValuesRestore take a key's values when built and write them back when
 * destroyed. ScopedWindowsVersion likewise sets a per-program Wine setting and deletes it again.
 */
#include "TestEnv.h"

#include <shellapi.h>
#include <shlwapi.h>

#include <stdexcept>

#include "RegistryView.h"
#include "UniqueResource.h"

std::wstring WindowsPathOf(const std::string& unixPath)
{
    // Wine shows the Unix root as drive Z:, so each byte is widened on its own and each slash
    // becomes a backslash; for example /tmp/kit becomes Z:\tmp\kit.
    std::wstring path = L"Z:";
    for (char c : unixPath)
        path += (c == '/') ? L'\\' : static_cast<wchar_t>(static_cast<unsigned char>(c));
    return path;
}

bool ProgramsAre32Bit()
{
    // Worked out once and cached for the process. An unset or empty variable means 64-bit, and any
    // value other than x64 or i686 throws. A throw leaves the static uninitialised, so the next
    // call reads the variable again.
    static const bool is32Bit = [] {
        wchar_t build[16] = {};
        const DWORD length = GetEnvironmentVariableW(L"KIT_PROGRAMS", build, ARRAYSIZE(build));
        if (length == 0 || lstrcmpW(build, L"x64") == 0)
            return false;
        if (lstrcmpW(build, L"i686") == 0)
            return true;
        throw std::runtime_error("KIT_PROGRAMS is neither x64 nor i686");
    }();
    return is32Bit;
}

std::wstring SetupExe()
{
    // Both builds are known by Unix path; the one KIT_PROGRAMS selects is returned in its Z: form.
    return WindowsPathOf(ProgramsAre32Bit() ? KIT_I686_SETUP_EXE : KIT_SETUP_EXE);
}

std::wstring LauncherExe()
{
    return WindowsPathOf(ProgramsAre32Bit() ? KIT_I686_LAUNCHER_EXE : KIT_LAUNCHER_EXE);
}

std::wstring StandInExe(const wchar_t* name)
{
    return WindowsPathOf(ProgramsAre32Bit() ? KIT_I686_STAND_IN_DIR : KIT_STAND_IN_DIR) + L"\\" +
           name;
}

std::wstring StandIn64Exe(const wchar_t* name)
{
    return WindowsPathOf(KIT_STAND_IN_DIR) + L"\\" + name;
}
std::wstring SamplePackage() { return WindowsPathOf(KIT_SAMPLE_PACKAGE); }

void RemoveTree(const std::wstring& path)
{
    // Failures below are not reported. A caller that needs the tree gone checks afterwards, as
    // MakeScratchFolder does by creating the folder again.
    if (!PathExists(path))
        return;
    // Clear read-only bits first: the shell's delete refuses them.
    const DWORD attributes = GetFileAttributesW(path.c_str());
    // Folders are emptied depth first, because RemoveDirectoryW removes only an empty folder.
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        WIN32_FIND_DATAW data;
        HANDLE find = FindFirstFileW((path + L"\\*").c_str(), &data);
        if (find != INVALID_HANDLE_VALUE) {
            do {
                const std::wstring name = data.cFileName;
                if (name == L"." || name == L"..")
                    continue;
                const std::wstring child = path + L"\\" + name;
                // The find data's attributes tell a link from a real folder without opening it. A
                // folder link goes with RemoveDirectoryW and a file link with DeleteFileW, so the
                // recursion never enters the target.
                if (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
                    // A link: remove the link, never what it leads to.
                    if (!RemoveDirectoryW(child.c_str()))
                        DeleteFileW(child.c_str());
                    continue;
                }
                RemoveTree(child);
            } while (FindNextFileW(find, &data));
            FindClose(find);
        }
        SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        RemoveDirectoryW(path.c_str());
    } else {
        SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileW(path.c_str());
    }
}

std::wstring MakeScratchFolder(const std::wstring& name)
{
    // Its result is ignored, since this fails whenever C:\kit-tests is already there.
    CreateDirectoryW(L"C:\\kit-tests", nullptr);
    const std::wstring path = L"C:\\kit-tests\\" + name;
    // What an earlier run left is removed, so each test starts from an empty folder. If anything
    // remains, CreateDirectoryW fails and the throw reports it.
    RemoveTree(path);
    if (!CreateDirectoryW(path.c_str(), nullptr))
        throw std::runtime_error("cannot create a scratch folder");
    return path;
}

bool PathExists(const std::wstring& path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

void WriteTextFile(const std::wstring& path, const std::string& text)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        throw std::runtime_error("cannot write a test file");
    DWORD written = 0;
    WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(file);
}

std::wstring ReadUtf16File(const std::wstring& path)
{
    // The sharing flags let a log be read while its writer still holds it open. A missing file
    // gives an empty string.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return std::wstring();
    std::wstring text;
    wchar_t buffer[4096];
    DWORD read = 0;
    // Reads up to 8192 bytes at a time and keeps whole UTF-16 units. A byte-order mark, if
    // present, stays as the first character.
    while (ReadFile(file, buffer, sizeof(buffer), &read, nullptr) && read > 0)
        text.append(buffer, read / sizeof(wchar_t));
    CloseHandle(file);
    return text;
}

std::vector<std::wstring> ReadLogLines(const std::wstring& path)
{
    std::vector<std::wstring> lines;
    const std::wstring text = ReadUtf16File(path);
    // Splits on \n only, so a preceding \r stays in the line. Text after the last \n is not
    // returned, and an empty file gives no lines.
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

bool SetMachineValue(const std::wstring& subkey, const std::wstring& name, DWORD type,
                     const std::wstring& text, REGSAM view)
{
    HKEY key = nullptr;
    // `view` joins the access mask to pick the registry view, and the key is created when missing.
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, subkey.c_str(), 0, nullptr, 0, KEY_SET_VALUE | view,
                        nullptr, &key, nullptr) != ERROR_SUCCESS)
        return false;
    // The size counts the terminating null, so "ab" is stored as 6 bytes.
    const LONG result =
        RegSetValueExW(key, name.c_str(), 0, type, reinterpret_cast<const BYTE*>(text.c_str()),
                       static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
    return result == ERROR_SUCCESS;
}

bool SetMachineString(const std::wstring& subkey, const std::wstring& name,
                      const std::wstring& text)
{
    return SetMachineValue(subkey, name, REG_SZ, text);
}

std::wstring RegValue::text() const
{
    // The bytes are read as UTF-16 and cut at the first null, so 6 bytes holding a, b and a null
    // give "ab". An odd last byte is dropped by the division.
    std::wstring value(reinterpret_cast<const wchar_t*>(data.data()), data.size() / sizeof(wchar_t));
    const size_t end = value.find(L'\0');
    return end == std::wstring::npos ? value : value.substr(0, end);
}

bool operator==(const RegValue& a, const RegValue& b)
{
    return a.exists == b.exists && a.type == b.type && a.data == b.data;
}

RegValue ReadMachineValue(const std::wstring& subkey, const std::wstring& name)
{
    RegValue value;
    HKEY key = nullptr;
    // Always reads the 32-bit view. A missing key or value gives a record with exists false and no
    // data.
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, subkey.c_str(), 0, KEY_QUERY_VALUE | KEY_WOW64_32KEY,
                      &key) != ERROR_SUCCESS)
        return value;
    DWORD size = 0;
    // The first query only learns the size. The second fills the buffer, and the size it returns
    // trims the data.
    if (RegQueryValueExW(key, name.c_str(), nullptr, &value.type, nullptr, &size) ==
        ERROR_SUCCESS) {
        value.data.resize(size);
        if (RegQueryValueExW(key, name.c_str(), nullptr, &value.type, value.data.data(), &size) ==
            ERROR_SUCCESS) {
            value.exists = true;
            value.data.resize(size);
        }
    }
    RegCloseKey(key);
    return value;
}

bool MachineKeyExists(const std::wstring& subkey)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, subkey.c_str(), 0, KEY_QUERY_VALUE | KEY_WOW64_32KEY,
                      &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

void DeleteMachineValue(const std::wstring& subkey, const std::wstring& name)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, subkey.c_str(), 0, KEY_SET_VALUE | KEY_WOW64_32KEY,
                      &key) != ERROR_SUCCESS)
        return;
    RegDeleteValueW(key, name.c_str());
    RegCloseKey(key);
}

void DeleteMachineTree(const std::wstring& subkey, REGSAM view)
{
    // Splits at the last backslash, so Software\A\B opens Software\A and deletes B with all below
    // it. Without a backslash the parent path is empty, which opens HKEY_LOCAL_MACHINE itself, and
    // a missing parent means nothing is deleted.
    const size_t slash = subkey.rfind(L'\\');
    const std::wstring parentPath = slash == std::wstring::npos ? L"" : subkey.substr(0, slash);
    const std::wstring child = slash == std::wstring::npos ? subkey : subkey.substr(slash + 1);
    HKEY parent = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, parentPath.c_str(), 0, KEY_ALL_ACCESS | view, &parent) !=
        ERROR_SUCCESS)
        return;
    SHDeleteKeyW(parent, child.c_str());
    RegCloseKey(parent);
}

// Sets Version under Software\Wine\AppDefaults\<exeName> for the current user, so only programs
// with that file name are affected. Only failing to make the key throws.
ScopedWindowsVersion::ScopedWindowsVersion(const std::wstring& exeName,
                                           const std::wstring& version)
    : key_(L"Software\\Wine\\AppDefaults\\" + exeName)
{
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, key_.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                        &key, nullptr) != ERROR_SUCCESS)
        throw std::runtime_error("cannot set Wine's Windows version");
    RegSetValueExW(key, L"Version", 0, REG_SZ, reinterpret_cast<const BYTE*>(version.c_str()),
                   static_cast<DWORD>((version.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
}

// Deletes the whole AppDefaults key of the program, including values it held before the
// constructor ran.
ScopedWindowsVersion::~ScopedWindowsVersion() { SHDeleteKeyW(HKEY_CURRENT_USER, key_.c_str()); }

bool WaitUntil(const std::function<bool()>& condition, DWORD timeoutMs)
{
    // Polls every 50 ms. The condition is checked before the deadline, so even a timeout of 0
    // checks it at least once.
    const ULONGLONG deadline = GetTickCount64() + timeoutMs;
    for (;;) {
        if (condition())
            return true;
        if (GetTickCount64() > deadline)
            return false;
        Sleep(50);
    }
}

std::vector<std::wstring> LinesTagged(const std::vector<std::wstring>& lines,
                                      const std::wstring& tag)
{
    std::vector<std::wstring> tagged;
    for (const std::wstring& line : lines) {
        // A line shorter than the tag never matches. An empty tag matches every line and returns
        // it unchanged.
        if (line.compare(0, tag.size(), tag) == 0)
            tagged.push_back(line.substr(tag.size()));
    }
    return tagged;
}

bool operator==(const MachineKeyValues& a, const MachineKeyValues& b)
{
    return a.keyExists == b.keyExists && a.values == b.values;
}

MachineKeyValues ReadMachineKeyValues(const std::wstring& subkey, REGSAM view)
{
    MachineKeyValues key;
    UniqueRegKey handle;
    // For a missing key, keyExists stays false and values stays empty.
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, subkey.c_str(), 0, KEY_QUERY_VALUE | view,
                      handle.put()) != ERROR_SUCCESS)
        return key;
    key.keyExists = true;
    for (DWORD index = 0;; ++index) {
        // 16384 characters hold the longest value name the registry allows plus its null. Each
        // index is queried twice, first for the data size and then for the data.
        wchar_t name[16384];
        DWORD nameLength = ARRAYSIZE(name);
        RegValue value;
        DWORD size = 0;
        // Any failure ends the listing, including ERROR_NO_MORE_ITEMS after the last value.
        if (RegEnumValueW(handle.get(), index, name, &nameLength, nullptr, &value.type, nullptr,
                          &size) != ERROR_SUCCESS)
            break;
        value.data.resize(size);
        nameLength = ARRAYSIZE(name);
        if (RegEnumValueW(handle.get(), index, name, &nameLength, nullptr, &value.type,
                          value.data.data(), &size) != ERROR_SUCCESS)
            break;
        value.data.resize(size);
        value.exists = true;
        key.values[std::wstring(name, nameLength)] = value;
    }
    return key;
}

ScopedMachineValuesRestore::ScopedMachineValuesRestore(const std::wstring& subkey)
    : subkey_(subkey), saved_(ReadMachineKeyValues(subkey))
{
    // The destructor only rewrites values and never recreates the key, so the key has to exist
    // now.
    if (!saved_.keyExists)
        throw std::runtime_error("no key to restore");
}

ScopedMachineValuesRestore::~ScopedMachineValuesRestore()
{
    UniqueRegKey key;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, subkey_.c_str(), 0,
                      KEY_QUERY_VALUE | KEY_SET_VALUE | KEY_WOW64_32KEY, key.put()) != ERROR_SUCCESS)
        return;
    // Values added since the snapshot are deleted, then every saved value is written back, changed
    // or not. If the key was deleted meanwhile, nothing is restored.
    for (const auto& now : ReadMachineKeyValues(subkey_).values) {
        if (!saved_.values.count(now.first))
            RegDeleteValueW(key.get(), now.first.c_str());
    }
    for (const auto& before : saved_.values) {
        const RegValue& value = before.second;
        RegSetValueExW(key.get(), before.first.c_str(), 0, value.type, value.data.data(),
                       static_cast<DWORD>(value.data.size()));
    }
}
