#pragma once
#include <windows.h>

#include <functional>
#include <string>

// Lets a test act, as another process would, at one exact moment of a folder removal that
// runs in this test program: the removal's own system calls are watched through the
// program's import table. The calls still reach the system unless a watcher refuses them.
struct RemovalMoments {
    // Before an entry is opened by its name in a held folder. Answering false refuses the
    // open, as a DACL that denies `access` would.
    std::function<bool(const std::wstring& name, ACCESS_MASK access)> open;
    // Before a held folder is read for its next entries.
    std::function<void(HANDLE folder)> list;
    // For each entry read, before the removal sees it.
    std::function<void(const std::wstring& name)> listed;
    // Before and after an owner or DACL is written through a handle.
    std::function<void(HANDLE object, SECURITY_INFORMATION what)> security;
    std::function<void(HANDLE object, SECURITY_INFORMATION what, bool written)> secured;
    // Before a file or folder is deleted by its whole path (DeleteFileW, RemoveDirectoryW).
    std::function<void(const std::wstring& path)> removeByName;
};

// Watches for as long as it lives. One at a time.
class ScopedRemovalWatch {
  public:
    explicit ScopedRemovalWatch(RemovalMoments moments);
    ~ScopedRemovalWatch();
    ScopedRemovalWatch(const ScopedRemovalWatch&) = delete;
    ScopedRemovalWatch& operator=(const ScopedRemovalWatch&) = delete;
};

// Tells files and folders apart whatever names lead to them: the volume and file index
// that a handle is open on.
struct ObjectKey {
    DWORD volume = 0;
    DWORD indexHigh = 0;
    DWORD indexLow = 0;
    bool operator==(const ObjectKey& other) const
    {
        return volume == other.volume && indexHigh == other.indexHigh && indexLow == other.indexLow;
    }
};
// Of what `path` names (throws std::runtime_error when it cannot be read), and of what
// `object` is open on (all zero when it cannot be read).
ObjectKey KeyOf(const std::wstring& path);
ObjectKey KeyOf(HANDLE object);
