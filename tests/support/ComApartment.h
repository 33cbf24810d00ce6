#pragma once
#include <windows.h>
#include <objbase.h>

// Joins the calling thread to a COM apartment of `model` (COINIT_APARTMENTTHREADED or
// COINIT_MULTITHREADED) for as long as the object lives. A thread that is in an apartment
// already keeps it; each success is balanced with one CoUninitialize.
class ScopedComApartment {
  public:
    explicit ScopedComApartment(DWORD model) : joined_(SUCCEEDED(CoInitializeEx(nullptr, model))) {}
    ~ScopedComApartment()
    {
        if (joined_)
            CoUninitialize();
    }
    ScopedComApartment(const ScopedComApartment&) = delete;
    ScopedComApartment& operator=(const ScopedComApartment&) = delete;

  private:
    bool joined_;
};
