#include "Shortcut.h"

#include <windows.h>
#include <objbase.h>
#include <shlobj.h>

#include <vector>

#include "ComApartment.h"
#include "UniqueResource.h"

namespace {

void Put32(std::vector<unsigned char>& out, unsigned value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

void Patch32(std::vector<unsigned char>& out, size_t at, unsigned value)
{
    for (int i = 0; i < 4; ++i)
        out[at + i] = static_cast<unsigned char>(value >> (8 * i));
}

} // namespace

bool CreateShortcut(const std::wstring& path, const std::wstring& target)
{
    const ScopedComApartment apartment(COINIT_APARTMENTTHREADED);
    ComPtr<IShellLinkW> link;
    ComPtr<IPersistFile> file;
    return SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER,
                                      IID_IShellLinkW, link.put_void())) &&
           SUCCEEDED(link->SetPath(target.c_str())) &&
           SUCCEEDED(link->QueryInterface(IID_IPersistFile, file.put_void())) &&
           SUCCEEDED(file->Save(path.c_str(), TRUE));
}

bool WriteRawShortcut(const std::wstring& path, const std::string& storedTarget)
{
    std::vector<unsigned char> bytes;
    // Header: size, the shell link class, flags HasLinkInfo | IsUnicode, then zeroed
    // attributes, times, size and icon, show command 1, no hot key.
    Put32(bytes, 0x4C);
    const unsigned char shellLinkClass[16] = {0x01, 0x14, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                                              0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};
    bytes.insert(bytes.end(), shellLinkClass, shellLinkClass + 16);
    Put32(bytes, 0x02 | 0x80);
    bytes.resize(bytes.size() + 4 + 24 + 4 + 4, 0); // attributes, three times, size, icon
    Put32(bytes, 1);                                // show command
    bytes.resize(0x4C, 0);                          // hot key and reserved

    // Link info: a local volume and the local base path.
    const size_t infoStart = bytes.size();
    const unsigned headerSize = 0x1C;
    const unsigned volumeSize = 0x11; // size, type, serial, label offset, empty label
    Put32(bytes, 0);                  // total size, patched below
    Put32(bytes, headerSize);
    Put32(bytes, 1); // VolumeIDAndLocalBasePath
    Put32(bytes, headerSize);
    Put32(bytes, headerSize + volumeSize);
    Put32(bytes, 0);
    Put32(bytes, static_cast<unsigned>(headerSize + volumeSize + storedTarget.size() + 1));
    Put32(bytes, volumeSize);
    Put32(bytes, DRIVE_FIXED);
    Put32(bytes, 0x12345678);
    Put32(bytes, 0x10);
    bytes.push_back(0);
    bytes.insert(bytes.end(), storedTarget.begin(), storedTarget.end());
    bytes.push_back(0);
    bytes.push_back(0); // empty common path suffix
    Patch32(bytes, infoStart, static_cast<unsigned>(bytes.size() - infoStart));
    Put32(bytes, 0); // terminal extra-data block

    const UniqueHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                        FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file)
        return false;
    DWORD written = 0;
    return WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written,
                     nullptr) &&
           written == bytes.size();
}
