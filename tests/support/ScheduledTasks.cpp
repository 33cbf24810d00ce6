#include "ScheduledTasks.h"

#include <taskschd.h>

#include <stdexcept>

#include "ComApartment.h"
#include "UniqueResource.h"

namespace {

const wchar_t kLogonTaskXml[] =
    L"<?xml version=\"1.0\" encoding=\"UTF-16\"?>"
    L"<Task version=\"1.2\" xmlns=\"http://schemas.microsoft.com/windows/2004/02/mit/task\">"
    L"<Triggers><LogonTrigger><Enabled>true</Enabled></LogonTrigger></Triggers>"
    L"<Actions Context=\"Author\"><Exec>"
    L"<Command>C:\\Program Files (x86)\\Quorvin\\Vantrelo\\Quillet.exe</Command>"
    L"</Exec></Actions></Task>";

// One connection to the local scheduler's root folder.
class RootFolderSession {
  public:
    RootFolderSession()
    {
        ComPtr<ITaskService> service;
        result_ = CoCreateInstance(CLSID_TaskScheduler, nullptr, CLSCTX_INPROC_SERVER,
                                   IID_ITaskService, service.put_void());
        VARIANT none;
        VariantInit(&none);
        if (SUCCEEDED(result_))
            result_ = service->Connect(none, none, none, none);
        UniqueBstr root(SysAllocString(L"\\"));
        if (SUCCEEDED(result_))
            result_ = service->GetFolder(root.get(), folder_.put());
    }
    RootFolderSession(const RootFolderSession&) = delete;
    RootFolderSession& operator=(const RootFolderSession&) = delete;

    HRESULT result() const { return result_; }
    ITaskFolder* folder() const { return folder_.get(); }

  private:
    // The apartment outlives the folder, which is released first.
    ScopedComApartment apartment_{COINIT_MULTITHREADED};
    HRESULT result_ = E_FAIL;
    ComPtr<ITaskFolder> folder_;
};

} // namespace

HRESULT RegisterRootTask(const std::wstring& name)
{
    RootFolderSession session;
    if (FAILED(session.result()))
        return session.result();
    UniqueBstr taskName(SysAllocString(name.c_str()));
    UniqueBstr xml(SysAllocString(kLogonTaskXml));
    VARIANT none;
    VariantInit(&none);
    ComPtr<IRegisteredTask> task;
    return session.folder()->RegisterTask(taskName.get(), xml.get(), TASK_CREATE_OR_UPDATE, none,
                                          none, TASK_LOGON_INTERACTIVE_TOKEN, none, task.put());
}

bool RootTaskExists(const std::wstring& name)
{
    // An unreachable scheduler must not pass for a missing task.
    RootFolderSession session;
    if (FAILED(session.result()))
        throw std::runtime_error("cannot reach the Task Scheduler");
    UniqueBstr taskName(SysAllocString(name.c_str()));
    ComPtr<IRegisteredTask> task;
    const HRESULT result = session.folder()->GetTask(taskName.get(), task.put());
    if (result == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND))
        return false;
    if (FAILED(result) || !task)
        throw std::runtime_error("cannot look up a scheduled task");
    return true;
}

void DeleteRootTask(const std::wstring& name)
{
    RootFolderSession session;
    if (FAILED(session.result()))
        return;
    UniqueBstr taskName(SysAllocString(name.c_str()));
    session.folder()->DeleteTask(taskName.get(), 0);
}

StagedRootTasks::StagedRootTasks(std::vector<std::wstring> names) : names_(std::move(names))
{
    for (const std::wstring& name : names_) {
        const HRESULT registered = RegisterRootTask(name);
        if (SUCCEEDED(result_) && FAILED(registered))
            result_ = registered;
    }
}

StagedRootTasks::~StagedRootTasks()
{
    for (const std::wstring& name : names_)
        DeleteRootTask(name);
}
