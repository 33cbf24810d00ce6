/*
 * Redirects one named function of one DLL in the running program's main module. It finds every
 * import address table slot for that function, saves the address the first slot held, and writes
 * the replacement into all of them; the destructor writes the saved address back. Matching goes
 * through the descriptors' name tables, so imports by ordinal are never patched.
 */
#include "ImportPatch.h"

#include <windows.h>

#include <stdexcept>
#include <string>
#include <string.h>

namespace {

void WriteSlot(void** slot, void* value)
{
    DWORD previous = 0;
    // Table pages may be read-only after loading, so protection is lifted for the one pointer and
    // then restored to its earlier value.
    VirtualProtect(slot, sizeof(void*), PAGE_READWRITE, &previous);
    *slot = value;
    VirtualProtect(slot, sizeof(void*), previous, &previous);
}

} // namespace

ScopedImportPatch::ScopedImportPatch(const char* dll, const char* function, void* replacement)
{
    BYTE* const base = reinterpret_cast<BYTE*>(GetModuleHandleW(nullptr));
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& imports =
        nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    // A DLL may have more than one descriptor (one per import library that names it).
    for (auto* descriptor =
             reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
         descriptor->Name != 0; ++descriptor) {
        // Without OriginalFirstThunk there is no separate name table, since FirstThunk already
        // holds addresses, so such descriptors cannot be matched by name.
        if (lstrcmpiA(reinterpret_cast<const char*>(base + descriptor->Name), dll) != 0 ||
            descriptor->OriginalFirstThunk == 0)
            continue;
        auto* names =
            reinterpret_cast<const IMAGE_THUNK_DATA*>(base + descriptor->OriginalFirstThunk);
        auto* addresses = reinterpret_cast<IMAGE_THUNK_DATA*>(base + descriptor->FirstThunk);
        for (; names->u1.AddressOfData != 0; ++names, ++addresses) {
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal))
                continue;
            const auto* byName =
                reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
            if (strcmp(reinterpret_cast<const char*>(byName->Name), function) == 0)
                slots_.push_back(reinterpret_cast<void**>(&addresses->u1.Function));
        }
    }
    if (slots_.empty())
        throw std::runtime_error(std::string("the program does not import ") + function);
    // Only the first slot's address is kept, and the destructor writes that one address into every
    // slot.
    original_ = *slots_.front();
    for (void** slot : slots_)
        WriteSlot(slot, replacement);
}

ScopedImportPatch::~ScopedImportPatch()
{
    for (void** slot : slots_)
        WriteSlot(slot, original_);
}
