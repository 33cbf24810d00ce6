/*
 * Makes Unix symbolic links inside the Wine prefix and removes them again, for links, drive
 * letters and servers that tests need. Each step starts a Linux program and then polls, up to 10
 * seconds, for its result to show on the Windows side. ScopedUnixLink and ScopedDeviceName make
 * their link when built, throwing if it does not appear, and remove it when destroyed.
 */
#include "UnixLinks.h"

#include <windows.h>

#include <stdexcept>

#include "ScratchFiles.h"
#include "UniqueResource.h"
#include "UnixPaths.h"
#include "Waiting.h"

namespace {

const DWORD kLinkTimeoutMs = 10000;

// Starts a Linux program. Wine runs it but gives the caller no handle to wait on, so the
// callers wait for what it makes.
void StartUnixProgram(const wchar_t* program, const std::wstring& arguments)
{
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info = {};
    std::wstring commandLine = std::wstring(program) + L" " + arguments;
    // The program is taken from Z:\bin while its argv[0] is the bare name. Both handles close on
    // return, as there is nothing to wait on.
    if (!CreateProcessW((L"Z:\\bin\\" + std::wstring(program)).c_str(), &commandLine[0], nullptr,
                        nullptr, FALSE, 0, nullptr, nullptr, &startup, &info))
        throw std::runtime_error("cannot start a Linux program");
    UniqueHandle process(info.hProcess);
    UniqueHandle thread(info.hThread);
}

std::wstring Quoted(const std::wstring& text) { return L"\"" + text + L"\""; }

void MakeLink(const wchar_t* options, const std::wstring& unixTarget, const std::wstring& unixLink,
              const std::wstring& windowsLink)
{
    StartUnixProgram(L"ln", std::wstring(options) + Quoted(unixTarget) + L" " + Quoted(unixLink));
    if (!WaitUntil([&] { return PathExists(windowsLink); }, kLinkTimeoutMs))
        throw std::runtime_error("the link did not appear");
}

bool IsLink(const std::wstring& path)
{
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

void RemoveLink(const std::wstring& unixLink, const std::wstring& windowsLink)
{
    StartUnixProgram(L"rm", L"-f " + Quoted(unixLink));
    WaitUntil([&] { return !PathExists(windowsLink); }, kLinkTimeoutMs);
}

std::wstring PrefixDevices()
{
    wchar_t prefix[MAX_PATH] = {};
    const DWORD length = GetEnvironmentVariableW(L"WINEPREFIX", prefix, MAX_PATH);
    // A missing or too long WINEPREFIX throws.
    if (length == 0 || length >= MAX_PATH)
        throw std::runtime_error("no WINEPREFIX");
    return std::wstring(prefix) + L"/dosdevices/";
}

} // namespace

ScopedUnixLink::ScopedUnixLink(const wchar_t* options, const std::wstring& link,
                               const std::wstring& target, bool replacingFolder)
    : unixLink_(UnixPathOf(link)), link_(link)
{
    if (!replacingFolder) {
        MakeLink(options, UnixPathOf(target), unixLink_, link_);
        return;
    }
    // One shell removes the folder and then makes the link. The path existed before, so the wait
    // is for the reparse-point attribute instead of existence.
    StartUnixProgram(L"sh", L"-c \"rmdir '" + unixLink_ + L"' && ln " + options + L"'" +
                                UnixPathOf(target) + L"' '" + unixLink_ + L"'\"");
    if (!WaitUntil([&] { return IsLink(link_); }, kLinkTimeoutMs))
        throw std::runtime_error("the folder did not become a link");
}

ScopedUnixLink::~ScopedUnixLink() { RemoveLink(unixLink_, link_); }

ScopedDeviceName ScopedDeviceName::DriveLetter(wchar_t letter, const std::wstring& target)
{
    // The letter is lowered, so Q gives <prefix>/dosdevices/q:.
    const std::wstring drive(1, static_cast<wchar_t>(towlower(letter)));
    return ScopedDeviceName(PrefixDevices() + drive + L":", target);
}

ScopedDeviceName ScopedDeviceName::Server(const std::wstring& name, const std::wstring& target)
{
    const std::wstring servers = PrefixDevices() + L"unc";
    // The unc folder is made first, so a server named files becomes <prefix>/dosdevices/unc/files.
    StartUnixProgram(L"mkdir", L"-p " + Quoted(servers));
    if (!WaitUntil([&] { return PathExists(WindowsPathOf(servers)); }, kLinkTimeoutMs))
        throw std::runtime_error("no folder for servers");
    return ScopedDeviceName(servers + L"/" + name, target);
}

ScopedDeviceName::ScopedDeviceName(const std::wstring& device, const std::wstring& target)
    : device_(device)
{
    // A name in use throws, so an existing drive or server is never replaced or later removed.
    if (PathExists(WindowsPathOf(device_)))
        throw std::runtime_error("the device name is taken");
    MakeLink(L"-s ", UnixPathOf(target), device_, WindowsPathOf(device_));
}

ScopedDeviceName::ScopedDeviceName(ScopedDeviceName&& other) noexcept
    : device_(std::move(other.device_))
{
    // Emptying the source leaves only one destructor to remove the link.
    other.device_.clear();
}

ScopedDeviceName::~ScopedDeviceName()
{
    if (!device_.empty())
        RemoveLink(device_, WindowsPathOf(device_));
}
