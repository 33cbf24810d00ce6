#pragma once
#include <windows.h>
#include <objbase.h>
#include <oleauto.h>

// Owners for the system's handles, keys, SIDs, memory blocks and COM interfaces: each
// releases what it holds on the path that acquired it. One template; its traits give the
// handle type, the value an empty owner holds, every value that means "none" for that type
// (never released; the owner then tests false) and how to release a handle. A call site
// wraps whatever a function returned and tests the owner, never the raw value.
template <typename Traits> class UniqueResource {
    using T = typename Traits::type;

  public:
    UniqueResource() = default;
    explicit UniqueResource(T value) : value_(value) {}
    ~UniqueResource() { reset(); }
    UniqueResource(const UniqueResource&) = delete;
    UniqueResource& operator=(const UniqueResource&) = delete;
    UniqueResource(UniqueResource&& other) noexcept : value_(other.release()) {}
    UniqueResource& operator=(UniqueResource&& other) noexcept
    {
        if (this != &other)
            reset(other.release());
        return *this;
    }

    T get() const { return value_; }
    explicit operator bool() const { return !Traits::is_none(value_); }
    // For functions that fill in a handle: releases what is held first.
    T* put()
    {
        reset();
        return &value_;
    }
    // Hands what is held over to the caller, unreleased.
    T release()
    {
        T value = value_;
        value_ = Traits::invalid();
        return value;
    }
    void reset(T value = Traits::invalid())
    {
        if (!Traits::is_none(value_))
            Traits::close(value_);
        value_ = value;
    }

  private:
    T value_ = Traits::invalid();
};

// Traits whose only "none" value is the null pointer of their type.
template <typename T> struct NullIsNone {
    using type = T;
    static T invalid() { return nullptr; }
    static bool is_none(T value) { return value == nullptr; }
};

// Kernel32 answers "no handle" with NULL in some functions (CreateThread, OpenProcess)
// and with INVALID_HANDLE_VALUE in others (CreateFileW, FindFirstFileW): both mean none.
struct AnyNoHandle {
    using type = HANDLE;
    static HANDLE invalid() { return nullptr; }
    static bool is_none(HANDLE h) { return h == nullptr || h == INVALID_HANDLE_VALUE; }
};

struct KernelHandleTraits : AnyNoHandle {
    static void close(HANDLE h) { CloseHandle(h); }
};
struct FindHandleTraits : AnyNoHandle {
    static void close(HANDLE h) { FindClose(h); }
};
struct RegKeyTraits : NullIsNone<HKEY> {
    static void close(HKEY k) { RegCloseKey(k); }
};
struct SidTraits : NullIsNone<PSID> {
    static void close(PSID s) { FreeSid(s); }
};
struct ModuleTraits : NullIsNone<HMODULE> {
    static void close(HMODULE m) { FreeLibrary(m); }
};
struct HeapBlockTraits : NullIsNone<void*> {
    static void close(void* p) { HeapFree(GetProcessHeap(), 0, p); }
};
struct BstrTraits : NullIsNone<BSTR> {
    static void close(BSTR s) { SysFreeString(s); }
};
struct CoTaskStringTraits : NullIsNone<PWSTR> {
    static void close(PWSTR s) { CoTaskMemFree(s); }
};
template <typename I> struct ComInterfaceTraits : NullIsNone<I*> {
    static void close(I* p) { p->Release(); }
};

// A kernel handle: thread, process, token, file or folder.
using UniqueHandle = UniqueResource<KernelHandleTraits>;
using UniqueFindHandle = UniqueResource<FindHandleTraits>;
using UniqueRegKey = UniqueResource<RegKeyTraits>;
// A SID made with AllocateAndInitializeSid.
using UniqueSid = UniqueResource<SidTraits>;
using UniqueHeapBlock = UniqueResource<HeapBlockTraits>;
// A DLL loaded with LoadLibraryW.
using UniqueModule = UniqueResource<ModuleTraits>;
// A string made with SysAllocString.
using UniqueBstr = UniqueResource<BstrTraits>;
// A string that the system allocated with CoTaskMemAlloc (SHGetKnownFolderPath).
using UniqueCoTaskString = UniqueResource<CoTaskStringTraits>;

// A COM interface pointer: the owner above, with -> to reach the interface.
template <typename I> class ComPtr : public UniqueResource<ComInterfaceTraits<I>> {
  public:
    I* operator->() const { return this->get(); }
    // For QueryInterface and CoCreateInstance, which fill in an interface through a void**.
    void** put_void() { return reinterpret_cast<void**>(this->put()); }
};
