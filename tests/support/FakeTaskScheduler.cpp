/*
 * Fakes the Task Scheduler service by patching this program's CoCreateInstance import. While a
 * ScopedFakeTaskScheduler lives, requests for CLSID_TaskScheduler get a FakeService, whose
 * GetFolder hands out its one FakeFolder; other classes reach the real function. Both objects, and
 * the answers and call records they share, sit in one State owned by the scope object. A global
 * pointer to that State lets the free replacement function find it. Each used method records its
 * arguments and returns the HRESULT the test chose, while unused ones return E_NOTIMPL.
 */
#include "FakeTaskScheduler.h"

#include <objbase.h>
#include <taskschd.h>

#include <stdexcept>

#include "ImportPatch.h"

namespace {

// IDispatch, which no caller here uses.
template <typename Interface> class NoDispatch : public Interface {
  public:
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                                     UINT*) override
    {
        return E_NOTIMPL;
    }

    // Counting only: the object lives inside State and is never deleted here, so reaching zero
    // frees nothing. Tests read references to check that callers released what they took.
    ULONG STDMETHODCALLTYPE AddRef() override
    {
        return static_cast<ULONG>(InterlockedIncrement(&references));
    }
    ULONG STDMETHODCALLTYPE Release() override
    {
        return static_cast<ULONG>(InterlockedDecrement(&references));
    }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        // Answers for IUnknown, IDispatch and the one interface implemented. A successful answer
        // adds a reference, which the caller is expected to release.
        if (iid != IID_IUnknown && iid != IID_IDispatch && iid != __uuidof(Interface)) {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        *object = this;
        return S_OK;
    }

    volatile LONG references = 0;
};

class FakeFolder : public NoDispatch<ITaskFolder> {
  public:
    FakeFolder(const FakeSchedulerAnswers& answers, FakeSchedulerCalls& calls)
        : answers_(answers), calls_(calls)
    {
    }

    HRESULT STDMETHODCALLTYPE DeleteTask(BSTR name, LONG flags) override
    {
        // A wstring cannot be built from a null pointer, so a null BSTR is recorded as the text
        // "(null)".
        calls_.deletedNames.push_back(name ? name : L"(null)");
        calls_.deleteFlags.push_back(flags);
        return answers_.deleteTask;
    }

    HRESULT STDMETHODCALLTYPE get_Name(BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_Path(BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetFolder(BSTR, ITaskFolder**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetFolders(LONG, ITaskFolderCollection**) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE CreateFolder(BSTR, VARIANT, ITaskFolder**) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE DeleteFolder(BSTR, LONG) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetTask(BSTR, IRegisteredTask**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetTasks(LONG, IRegisteredTaskCollection**) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE RegisterTask(BSTR, BSTR, LONG, VARIANT, VARIANT, TASK_LOGON_TYPE,
                                           VARIANT, IRegisteredTask**) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE RegisterTaskDefinition(BSTR, ITaskDefinition*, LONG, VARIANT, VARIANT,
                                                     TASK_LOGON_TYPE, VARIANT,
                                                     IRegisteredTask**) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetSecurityDescriptor(LONG, BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetSecurityDescriptor(BSTR, LONG) override { return E_NOTIMPL; }

  private:
    const FakeSchedulerAnswers& answers_;
    FakeSchedulerCalls& calls_;
};

class FakeService : public NoDispatch<ITaskService> {
  public:
    FakeService(const FakeSchedulerAnswers& answers, FakeSchedulerCalls& calls, FakeFolder& folder)
        : answers_(answers), calls_(calls), folder_(folder)
    {
    }

    HRESULT STDMETHODCALLTYPE Connect(VARIANT server, VARIANT user, VARIANT domain,
                                      VARIANT password) override
    {
        ++calls_.connects;
        // Any argument whose type is not VT_EMPTY clears connectedLocally. Nothing sets it back,
        // so one such call is enough.
        for (const VARIANT& argument : {server, user, domain, password}) {
            if (argument.vt != VT_EMPTY)
                calls_.connectedLocally = false;
        }
        return answers_.connect;
    }

    HRESULT STDMETHODCALLTYPE GetFolder(BSTR path, ITaskFolder** folder) override
    {
        calls_.folderPaths.push_back(path ? path : L"(null)");
        // givesFolder is separate from getFolder, so GetFolder can fail yet still fill in a
        // folder, or succeed with none. When it is false, *folder is left untouched.
        if (answers_.givesFolder) {
            folder_.AddRef();
            *folder = &folder_;
        }
        return answers_.getFolder;
    }

    HRESULT STDMETHODCALLTYPE GetRunningTasks(LONG, IRunningTaskCollection**) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE NewTask(DWORD, ITaskDefinition**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_Connected(VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_TargetServer(BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_ConnectedUser(BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_ConnectedDomain(BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_HighestVersion(DWORD*) override { return E_NOTIMPL; }

  private:
    const FakeSchedulerAnswers& answers_;
    FakeSchedulerCalls& calls_;
    FakeFolder& folder_;
};

} // namespace

// Declaration order matters: answers and calls come before folder and service, which keep
// references to them, so they are built first and destroyed last.
struct ScopedFakeTaskScheduler::State {
    explicit State(const FakeSchedulerAnswers& given)
        : answers(given), folder(answers, calls), service(answers, calls, folder)
    {
    }
    FakeSchedulerAnswers answers;
    FakeSchedulerCalls calls;
    FakeFolder folder;
    FakeService service;
    std::unique_ptr<ScopedImportPatch> patch;
};

namespace {

// Null means no fake is active, and every CoCreateInstance call passes straight to the saved
// function.
ScopedFakeTaskScheduler::State* volatile g_fake = nullptr;
decltype(&CoCreateInstance) g_createInstance = nullptr;

HRESULT WINAPI CreateFakeScheduler(REFCLSID clsid, LPUNKNOWN outer, DWORD context, REFIID iid,
                                   LPVOID* object)
{
    if (clsid != CLSID_TaskScheduler || !g_fake)
        return g_createInstance(clsid, outer, context, iid, object);
    return g_fake->service.QueryInterface(iid, object);
}

} // namespace

ScopedFakeTaskScheduler::ScopedFakeTaskScheduler(const FakeSchedulerAnswers& answers)
    : state_(std::make_unique<State>(answers))
{
    // A second scope throws here after building its own State, which unique_ptr frees without
    // touching the first scope's patch or g_fake.
    if (g_fake)
        throw std::logic_error("one fake Task Scheduler at a time");
    state_->patch = std::make_unique<ScopedImportPatch>(
        "ole32.dll", "CoCreateInstance", reinterpret_cast<void*>(CreateFakeScheduler));
    g_createInstance = state_->patch->original<decltype(&CoCreateInstance)>();
    // g_fake is set last, so the replacement only uses the fake once the pass-through target is
    // known.
    g_fake = state_.get();
}

ScopedFakeTaskScheduler::~ScopedFakeTaskScheduler()
{
    // The import is restored before g_fake is cleared, so callers return to the real function
    // first.
    state_->patch.reset();
    g_fake = nullptr;
}

const FakeSchedulerCalls& ScopedFakeTaskScheduler::calls() const { return state_->calls; }
LONG ScopedFakeTaskScheduler::serviceReferences() const { return state_->service.references; }
LONG ScopedFakeTaskScheduler::folderReferences() const { return state_->folder.references; }
