#pragma once
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

// A stand-in for the Task Scheduler 2.0 service, for the answers that the real one cannot
// be made to give: while a ScopedFakeTaskScheduler lives, this program's CoCreateInstance
// hands it out for CLSID_TaskScheduler (every other class is created as usual). It answers
// as the test tells it and records what it was asked.

struct FakeSchedulerAnswers {
    HRESULT connect = S_OK;
    HRESULT getFolder = S_OK;
    bool givesFolder = true; // GetFolder fills in a folder, whatever it returns
    HRESULT deleteTask = S_OK;
};

struct FakeSchedulerCalls {
    int connects = 0;
    bool connectedLocally = true;          // every Connect argument was VT_EMPTY
    std::vector<std::wstring> folderPaths; // what GetFolder was asked for
    std::vector<std::wstring> deletedNames;
    std::vector<LONG> deleteFlags;
};

class ScopedFakeTaskScheduler {
  public:
    explicit ScopedFakeTaskScheduler(const FakeSchedulerAnswers& answers);
    ~ScopedFakeTaskScheduler();
    ScopedFakeTaskScheduler(const ScopedFakeTaskScheduler&) = delete;
    ScopedFakeTaskScheduler& operator=(const ScopedFakeTaskScheduler&) = delete;

    const FakeSchedulerCalls& calls() const;
    // The references that callers hold on the service object and on the folder object.
    LONG serviceReferences() const;
    LONG folderReferences() const;

    struct State;

  private:
    std::unique_ptr<State> state_;
};
