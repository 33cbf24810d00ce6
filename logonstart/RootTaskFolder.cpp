#include "RootTaskFolder.h"

#include <taskschd.h>

#include "LogonStart.h"
#include "UniqueResource.h"

namespace {

// What the scheduler answers for a task that is not there: the name, or a folder on its
// path, does not exist. Either way there is nothing left to delete.
bool IsMissingTask(HRESULT result)
{
    return result == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) ||
           result == HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND);
}

} // namespace

HRESULT DeleteTaskFromRootFolder(const wchar_t* taskName)
{
    // The folder is declared first so that leaving this function releases the service
    // before the folder.
    ComPtr<ITaskFolder> folder;
    ComPtr<ITaskService> service;

    HRESULT result = CoCreateInstance(CLSID_TaskScheduler, nullptr, CLSCTX_INPROC_SERVER,
                                      IID_ITaskService, service.put_void());
    if (FAILED(result)) {
        LogonStartTrace(L"<LogonStart> DisableLogonStartup - Failed to CoCreate an instance of "
                        L"the TaskService class: %x",
                        result);
        return result;
    }

    // No server, user, domain or password: this machine, as the calling thread's user.
    VARIANT none[4];
    for (VARIANT& argument : none)
        VariantInit(&argument);
    result = service->Connect(none[0], none[1], none[2], none[3]);
    for (VARIANT& argument : none)
        VariantClear(&argument);
    if (FAILED(result)) {
        LogonStartTrace(L"<LogonStart> DisableLogonStartup - ITaskService::Connect failed: %x",
                        result);
        return result;
    }

    {
        UniqueBstr rootPath(SysAllocString(L"\\"));
        if (!rootPath)
            return E_OUTOFMEMORY;
        result = service->GetFolder(rootPath.get(), folder.put());
    }
    // Only the pointer tells whether there is a folder to work in; a success code without
    // one is still a failure.
    if (!folder) {
        LogonStartTrace(L"<LogonStart> DisableLogonStartup - Cannot get Root Folder pointer: %x",
                        result);
        return FAILED(result) ? result : E_POINTER;
    }

    {
        UniqueBstr name(SysAllocString(taskName));
        if (!name)
            return E_OUTOFMEMORY;
        result = folder->DeleteTask(name.get(), 0);
    }
    return FAILED(result) && !IsMissingTask(result) ? result : S_OK;
}
