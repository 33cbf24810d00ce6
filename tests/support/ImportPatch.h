#pragma once
#include <vector>

// Points this program's own calls of one imported function (`dll`!`function`) at
// `replacement` for as long as the object lives, by rewriting the program's import
// address table. Code linked into the test program (the routines under test) calls
// through that table; the system DLLs themselves are not touched.
// Lets a test watch, step by step, which system calls a routine makes and with what.
class ScopedImportPatch {
  public:
    ScopedImportPatch(const char* dll, const char* function, void* replacement);
    ~ScopedImportPatch();
    ScopedImportPatch(const ScopedImportPatch&) = delete;
    ScopedImportPatch& operator=(const ScopedImportPatch&) = delete;

    // The function as it was before the patch; call this to reach the system.
    template <typename F> F original() const { return reinterpret_cast<F>(original_); }

  private:
    std::vector<void**> slots_;
    void* original_ = nullptr;
};
