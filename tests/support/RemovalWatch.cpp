#include "RemovalWatch.h"

#include <winternl.h>

#include <memory>
#include <stdexcept>

#include "ImportPatch.h"
#include "UniqueResource.h"

namespace {

using CreateFileCall = NTSTATUS(NTAPI*)(PHANDLE, ACCESS_MASK, POBJECT_ATTRIBUTES, PIO_STATUS_BLOCK,
                                        PLARGE_INTEGER, ULONG, ULONG, ULONG, ULONG, PVOID, ULONG);
using QueryDirectoryCall = NTSTATUS(NTAPI*)(HANDLE, HANDLE, PIO_APC_ROUTINE, PVOID,
                                            PIO_STATUS_BLOCK, PVOID, ULONG, FILE_INFORMATION_CLASS,
                                            BOOLEAN, PUNICODE_STRING, BOOLEAN);
using SetSecurityCall = BOOL(WINAPI*)(HANDLE, SECURITY_INFORMATION, PSECURITY_DESCRIPTOR);
using RemoveByNameCall = BOOL(WINAPI*)(LPCWSTR);

struct Watch {
    RemovalMoments moments;
    std::unique_ptr<ScopedImportPatch> create, query, security, deleteFile, removeDirectory;
};
std::unique_ptr<Watch> g_watch;

NTSTATUS NTAPI WatchedCreateFile(PHANDLE handle, ACCESS_MASK access, POBJECT_ATTRIBUTES object,
                                 PIO_STATUS_BLOCK status, PLARGE_INTEGER size, ULONG attributes,
                                 ULONG share, ULONG disposition, ULONG options, PVOID ea,
                                 ULONG eaLength)
{
    if (g_watch->moments.open && object->RootDirectory) {
        const std::wstring name(object->ObjectName->Buffer,
                                object->ObjectName->Length / sizeof(wchar_t));
        if (!g_watch->moments.open(name, access))
            return static_cast<NTSTATUS>(0xC0000022L); // STATUS_ACCESS_DENIED
    }
    return g_watch->create->original<CreateFileCall>()(handle, access, object, status, size,
                                                       attributes, share, disposition, options, ea,
                                                       eaLength);
}

NTSTATUS NTAPI WatchedQueryDirectory(HANDLE folder, HANDLE event, PIO_APC_ROUTINE routine,
                                     PVOID context, PIO_STATUS_BLOCK status, PVOID records,
                                     ULONG size, FILE_INFORMATION_CLASS kind, BOOLEAN single,
                                     PUNICODE_STRING pattern, BOOLEAN restart)
{
    if (g_watch->moments.list)
        g_watch->moments.list(folder);
    const NTSTATUS listed = g_watch->query->original<QueryDirectoryCall>()(
        folder, event, routine, context, status, records, size, kind, single, pattern, restart);
    if (NT_SUCCESS(listed) && g_watch->moments.listed && kind == FileDirectoryInformation) {
        for (const BYTE* at = static_cast<const BYTE*>(records);;) {
            const auto* record = reinterpret_cast<const FILE_DIRECTORY_INFORMATION*>(at);
            g_watch->moments.listed(
                std::wstring(record->FileName, record->FileNameLength / sizeof(wchar_t)));
            if (record->NextEntryOffset == 0)
                break;
            at += record->NextEntryOffset;
        }
    }
    return listed;
}

BOOL WINAPI WatchedSetSecurity(HANDLE object, SECURITY_INFORMATION what,
                               PSECURITY_DESCRIPTOR descriptor)
{
    if (g_watch->moments.security)
        g_watch->moments.security(object, what);
    const BOOL written = g_watch->security->original<SetSecurityCall>()(object, what, descriptor);
    if (g_watch->moments.secured)
        g_watch->moments.secured(object, what, written != FALSE);
    return written;
}

BOOL WINAPI WatchedDeleteFile(LPCWSTR path)
{
    if (g_watch->moments.removeByName)
        g_watch->moments.removeByName(path);
    return g_watch->deleteFile->original<RemoveByNameCall>()(path);
}

BOOL WINAPI WatchedRemoveDirectory(LPCWSTR path)
{
    if (g_watch->moments.removeByName)
        g_watch->moments.removeByName(path);
    return g_watch->removeDirectory->original<RemoveByNameCall>()(path);
}

} // namespace

ScopedRemovalWatch::ScopedRemovalWatch(RemovalMoments moments)
{
    if (g_watch)
        throw std::runtime_error("one removal watch at a time");
    auto watch = std::make_unique<Watch>();
    watch->moments = std::move(moments);
    watch->create = std::make_unique<ScopedImportPatch>(
        "ntdll.dll", "NtCreateFile", reinterpret_cast<void*>(&WatchedCreateFile));
    watch->query = std::make_unique<ScopedImportPatch>(
        "ntdll.dll", "NtQueryDirectoryFile", reinterpret_cast<void*>(&WatchedQueryDirectory));
    watch->security = std::make_unique<ScopedImportPatch>(
        "advapi32.dll", "SetKernelObjectSecurity", reinterpret_cast<void*>(&WatchedSetSecurity));
    watch->deleteFile = std::make_unique<ScopedImportPatch>(
        "kernel32.dll", "DeleteFileW", reinterpret_cast<void*>(&WatchedDeleteFile));
    watch->removeDirectory = std::make_unique<ScopedImportPatch>(
        "kernel32.dll", "RemoveDirectoryW", reinterpret_cast<void*>(&WatchedRemoveDirectory));
    g_watch = std::move(watch);
}

ScopedRemovalWatch::~ScopedRemovalWatch() { g_watch.reset(); }

ObjectKey KeyOf(HANDLE object)
{
    ObjectKey key;
    BY_HANDLE_FILE_INFORMATION information;
    if (GetFileInformationByHandle(object, &information)) {
        key.volume = information.dwVolumeSerialNumber;
        key.indexHigh = information.nFileIndexHigh;
        key.indexLow = information.nFileIndexLow;
    }
    return key;
}

ObjectKey KeyOf(const std::wstring& path)
{
    const UniqueHandle object(CreateFileW(
        path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!object)
        throw std::runtime_error("cannot open a test object");
    return KeyOf(object.get());
}
