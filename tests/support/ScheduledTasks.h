#pragma once
#include <windows.h>

#include <string>
#include <vector>

// Tasks in the Task Scheduler's root folder, staged and checked by the tests. Each call
// opens its own connection; COM is initialised around it on the calling thread, in the
// apartment the thread already has if it has one.

// Registers (or replaces) a task that starts a program at logon, as the product's own.
HRESULT RegisterRootTask(const std::wstring& name);
bool RootTaskExists(const std::wstring& name);
// Deletes the task if it exists.
void DeleteRootTask(const std::wstring& name);

// Registers the named tasks and deletes them again when it goes out of scope, so that no
// test leaves one behind.
class StagedRootTasks {
  public:
    explicit StagedRootTasks(std::vector<std::wstring> names);
    ~StagedRootTasks();
    StagedRootTasks(const StagedRootTasks&) = delete;
    StagedRootTasks& operator=(const StagedRootTasks&) = delete;

    // S_OK when every task was registered, else the first failure.
    HRESULT result() const { return result_; }

  private:
    std::vector<std::wstring> names_;
    HRESULT result_ = S_OK;
};
