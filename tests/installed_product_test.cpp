// The search for an earlier installation, on real uninstall entries that each case writes
// in the prefix's registry (in the 32-bit view, where the 32-bit Setup looks).
#include <gtest/gtest.h>

#include <windows.h>
#include <winternl.h>

#include <string>
#include <vector>

#include "EveryoneDescriptor.h"
#include "InstalledProduct.h"
#include "ModuleFunction.h"
#include "RegistryValues.h"
#include "UniqueResource.h"

namespace {

// Subkey path under HKEY_LOCAL_MACHINE, without the root. Each entry is written below it, and the
// full key path that the search reports is compared against it plus a backslash and the entry's
// name.
const std::wstring kUninstall = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
const wchar_t kUninstallParent[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion";

struct Value {
    std::wstring name;
    DWORD type;
    std::vector<BYTE> data;
};

// A text value as the installers write it: with its terminating null, or, for `bytes`
// other than 0, exactly that many bytes of the text padded with nulls.
Value Text(const wchar_t* name, const std::wstring& text, DWORD type = REG_SZ, size_t bytes = 0)
{
    // The text comes back with its terminating null. For example, "2.0.4" gives 12 bytes.
    std::vector<BYTE> data = RegValue::Text(type, text).data;
    // A resize to a smaller size drops bytes from the end, which can include the terminating null.
    // A larger size pads with zero bytes.
    if (bytes != 0)
        data.resize(bytes, 0);
    return Value{name, type, data};
}
Value Name(const std::wstring& text) { return Text(L"DisplayName", text); }
Value Version(const std::wstring& text) { return Text(L"DisplayVersion", text); }

// Readable entries go into the 32-bit view. DeniedToReaders entries are written there, then closed
// to value queries. OtherView entries go only into the 64-bit view.
enum class Access { Readable, DeniedToReaders, OtherView };

// One uninstall subkey: its name, the values written into it, and where it lives or who may read
// it.
struct Entry {
    std::wstring subkey;
    std::vector<Value> values;
    Access access = Access::Readable;
};

REGSAM ViewOf(const Entry& entry)
{
    // Every registry call for an entry uses this view flag, so creating, opening and deleting it
    // all reach the same key.
    return entry.access == Access::OtherView ? KEY_WOW64_64KEY : KEY_WOW64_32KEY;
}

// Sets a key's DACL: Everyone may do everything, except query values when `denyQuery`.
bool SetEveryoneAccess(HKEY key, bool denyQuery)
{
    // Grants Everyone full access, and denies KEY_QUERY_VALUE as well when `denyQuery` is set.
    EveryoneOnlyDescriptor descriptor(KEY_ALL_ACCESS, denyQuery ? KEY_QUERY_VALUE : 0);
    return RegSetKeySecurity(key, DACL_SECURITY_INFORMATION, descriptor.get()) == ERROR_SUCCESS;
}

// Stores a value's bytes exactly as given. Wine's RegSetValueExW adds a terminating null
// to a text that lacks one, which Windows does not, so the value is written one level down.
LONG SetExactValue(HKEY key, const Value& value)
{
    using SetValueKey = NTSTATUS(NTAPI*)(HANDLE, UNICODE_STRING*, ULONG, ULONG, void*, ULONG);
    // Looked up once per process. The handle of the ntdll module that is already loaded needs no
    // release.
    static const auto setValueKey =
        ModuleFunction<SetValueKey>(GetModuleHandleW(L"ntdll.dll"), "NtSetValueKey");
    // Copied because UNICODE_STRING::Buffer takes a non-const pointer.
    std::wstring name = value.name;
    UNICODE_STRING unicodeName;
    unicodeName.Buffer = &name[0];
    // The length is in bytes and leaves out any terminator. A 14-character name gives 28.
    unicodeName.Length = static_cast<USHORT>(name.size() * sizeof(wchar_t));
    unicodeName.MaximumLength = unicodeName.Length;
    // The call takes a non-const pointer, so the bytes are copied first.
    std::vector<BYTE> data = value.data;
    // Any nonzero NTSTATUS becomes one Win32 error. That is enough for the ASSERT in WriteEntry.
    return setValueKey(key, &unicodeName, 0, value.type, data.data(),
                       static_cast<ULONG>(data.size())) == 0
               ? ERROR_SUCCESS
               : ERROR_WRITE_FAULT;
}

void WriteEntry(const Entry& entry)
{
    UniqueRegKey key;
    // A failed ASSERT returns from this function at once. The caller wraps it in
    // ASSERT_NO_FATAL_FAILURE so the test stops too.
    ASSERT_EQ(ERROR_SUCCESS,
              RegCreateKeyExW(HKEY_LOCAL_MACHINE, (kUninstall + L"\\" + entry.subkey).c_str(), 0,
                              nullptr, 0, KEY_ALL_ACCESS | ViewOf(entry), nullptr, key.put(),
                              nullptr));
    for (const Value& value : entry.values)
        ASSERT_EQ(ERROR_SUCCESS, SetExactValue(key.get(), value));
    // The access list is changed last, after every value is in place.
    if (entry.access == Access::DeniedToReaders) {
        ASSERT_TRUE(SetEveryoneAccess(key.get(), true));
    }
}

// Every failure here is ignored. TearDown can therefore call it for entries that were never fully
// written.
void RemoveEntry(const Entry& entry)
{
    const std::wstring path = kUninstall + L"\\" + entry.subkey;
    UniqueRegKey key;
    // Readers were denied: give access back first, so that the key can be deleted whole.
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, WRITE_DAC | ViewOf(entry), key.put()) ==
        ERROR_SUCCESS)
        SetEveryoneAccess(key.get(), false);
    // The handle is closed before the key is deleted.
    key.reset();
    UniqueRegKey parent;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kUninstall.c_str(), 0, KEY_ALL_ACCESS | ViewOf(entry),
                      parent.put()) == ERROR_SUCCESS)
        RegDeleteKeyExW(parent.get(), entry.subkey.c_str(), ViewOf(entry), 0);
}

// Counts subkeys in the 32-bit view. It returns 0xFFFFFFFF when the key cannot be opened or
// queried, so a missing key never passes as empty.
DWORD SubkeyCount(const std::wstring& path)
{
    UniqueRegKey key;
    DWORD count = 0;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ | KEY_WOW64_32KEY, key.put()) !=
            ERROR_SUCCESS ||
        RegQueryInfoKeyW(key.get(), nullptr, nullptr, nullptr, &count, nullptr, nullptr, nullptr,
                         nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
        return 0xFFFFFFFF;
    return count;
}

// One scenario: entries written in order, then FindInstalledProduct's expected return, version and
// key path.
struct SearchCase {
    const char* name;
    std::vector<Entry> entries; // subkeys enumerate in the order of their names
    int result;
    std::wstring version;
    std::wstring keyPathEntry; // the entry that the key path names; empty: left as passed
};

// gtest prints a case by its name alone, not by its byte contents.
void PrintTo(const SearchCase& c, std::ostream* out) { *out << c.name; }

class InstalledProductSearch : public testing::TestWithParam<SearchCase> {
  protected:
    void SetUp() override
    {
        // Only the case's own entries may be seen by the search. Stray entries would change which
        // entry comes first.
        ASSERT_EQ(0u, SubkeyCount(kUninstall))
            << "the machine must start without uninstall entries (32-bit view)";
    }
    void TearDown() override
    {
        // Runs even when a write failed partway, so a half-written entry is removed too.
        for (const Entry& entry : GetParam().entries)
            RemoveEntry(entry);
        EXPECT_EQ(0u, SubkeyCount(kUninstall));
    }
};

// Writes the entries, runs the search once, then checks the return value and both outputs.
TEST_P(InstalledProductSearch, FindsTheFirstEntryOfTheProduct)
{
    const SearchCase& c = GetParam();
    for (const Entry& entry : c.entries)
        ASSERT_NO_FATAL_FAILURE(WriteEntry(entry));

    // Both outputs start non-empty. The cases then show that version is reset even when nothing is
    // found, while keyPath is kept.
    CString version = L"stale";
    CString keyPath = L"untouched";
    EXPECT_EQ(c.result, FindInstalledProduct(version, keyPath));
    EXPECT_EQ(c.version, static_cast<LPCWSTR>(version));
    // An empty keyPathEntry means the search must not touch keyPath at all.
    EXPECT_EQ(c.keyPathEntry.empty() ? L"untouched" : kUninstall + L"\\" + c.keyPathEntry,
              static_cast<LPCWSTR>(keyPath));
}

// 16 characters. The lengths below are counted from it.
const std::wstring kProduct = L"Quorvin Vantrelo";
const std::wstring k29 = L"2.0.4.0000000000000000000000a";        // 29 characters
const std::wstring k30 = L"2.0.4.0000000000000000000000ab";       // 30 characters
// 16 + 83 = 99 characters. With the terminator that is 100 characters, or 200 bytes, and the case
// expects it read and matched.
const std::wstring k99 = kProduct + std::wstring(99 - 16, L'\0'); // with nulls behind it
// 101 characters with the terminator, or 202 bytes. The case expects the name not to be read.
const std::wstring k100 = kProduct + std::wstring(100 - 16, L'\0');
// 100 characters. When written as 200 bytes, no null remains in the value.
const std::wstring k100Blanks = kProduct + std::wstring(100 - 16, L' '); // no null in it

// One case a row, as the cases read best.
// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Cases, InstalledProductSearch,
    testing::Values(
        SearchCase{"NoEntries", {}, 0, L"", L""},
        SearchCase{"EntryOfVersion204AfterAnotherProduct",
                   {{L"Kit A", {Name(L"Other Product"), Version(L"9.9")}},
                    {L"Kit B", {Name(kProduct), Version(L"2.0.4")}}},
                   1, L"2.0.4", L"Kit B"},
        SearchCase{"NameComparedWithoutRegardToCase",
                   {{L"Kit A", {Name(L"qUORVIN VANTRELO"), Version(L"2.0.5")}}}, 1, L"2.0.5",
                   L"Kit A"},
        SearchCase{"NameWithTrailingBlankIsAnotherName",
                   {{L"Kit A", {Name(kProduct + L" "), Version(L"2.0.4")}}}, 0, L"", L""},
        SearchCase{"NameStoredAsExpandableTextIsNotTaken",
                   {{L"Kit A", {Text(L"DisplayName", kProduct, REG_EXPAND_SZ), Version(L"2.0.4")}},
                    {L"Kit B", {Name(kProduct), Version(L"2.0.5")}}},
                   1, L"2.0.5", L"Kit B"},
        SearchCase{"NameFillingItsBufferIsRead",
                   {{L"Kit A", {Text(L"DisplayName", k99), Version(L"2.0.4")}}}, 1, L"2.0.4",
                   L"Kit A"},
        // All 200 bytes text, no terminating null: a name of 100 characters, not the
        // product's, and the search goes on.
        SearchCase{"NameFillingAllItsBytesWithoutNullIsAnotherName",
                   {{L"Kit A", {Text(L"DisplayName", k100Blanks, REG_SZ, 200), Version(L"2.0.4")}},
                    {L"Kit B", {Name(kProduct), Version(L"2.0.5")}}},
                   1, L"2.0.5", L"Kit B"},
        SearchCase{"NameLargerThanItsBufferIsNotRead",
                   {{L"Kit A", {Text(L"DisplayName", k100), Version(L"2.0.4")}}}, 0, L"", L""},
        SearchCase{"FirstOfTwoEntriesIsTakenEvenWithoutVersion",
                   {{L"Kit A", {Name(kProduct)}}, {L"Kit B", {Name(kProduct), Version(L"2.0.4")}}},
                   0, L"", L"Kit A"},
        SearchCase{"FirstOfTwoEntriesIsTaken",
                   {{L"Kit A", {Name(kProduct), Version(L"2.0.5")}},
                    {L"Kit B", {Name(kProduct), Version(L"2.0.4")}}},
                   1, L"2.0.5", L"Kit A"},
        SearchCase{"VersionOf29CharactersIsTaken",
                   {{L"Kit A", {Name(kProduct), Version(k29)}}}, 1, k29, L"Kit A"},
        SearchCase{"VersionOf30CharactersIsNotTaken",
                   {{L"Kit A", {Name(kProduct), Version(k30)}}}, 0, L"", L"Kit A"},
        SearchCase{"VersionFillingItsBufferWithoutNullIsCutThere",
                   {{L"Kit A", {Name(kProduct), Text(L"DisplayVersion", k30, REG_SZ, 60)}}}, 1,
                   k30, L"Kit A"},
        SearchCase{"VersionStoredAsExpandableTextIsNotTaken",
                   {{L"Kit A",
                     {Name(kProduct), Text(L"DisplayVersion", L"2.0.4", REG_EXPAND_SZ)}}},
                   0, L"", L"Kit A"},
        SearchCase{"EmptyVersionIsNoVersion",
                   {{L"Kit A", {Name(kProduct), Version(L"")}}}, 0, L"", L"Kit A"},
        SearchCase{"MissingVersionIsNoVersion", {{L"Kit A", {Name(kProduct)}}}, 0, L"",
                   L"Kit A"},
        SearchCase{"EntryThatCannotBeReadIsPassedOver",
                   {{L"Kit A", {Name(kProduct), Version(L"2.0.4")}, Access::DeniedToReaders},
                    {L"Kit B", {Name(kProduct), Version(L"2.0.5")}}},
                   1, L"2.0.5", L"Kit B"},
        SearchCase{"EntryOfTheOtherRegistryViewIsNotSeen",
                   {{L"Kit A", {Name(kProduct), Version(L"2.0.4")}, Access::OtherView}}, 0, L"",
                   L""}),
    [](const testing::TestParamInfo<SearchCase>& info) { return std::string(info.param.name); });
// clang-format on

// Puts the (empty) Uninstall key of the 32-bit view out of the way, and back again.
class WithoutUninstallKey {
  public:
    // Deletes only a key with zero subkeys. An absent key or an unreadable one gives 0xFFFFFFFF
    // and is left alone, so removed_ stays false.
    WithoutUninstallKey() { removed_ = SubkeyCount(kUninstall) == 0 && Delete(); }
    // Recreates the key only when this object deleted it.
    ~WithoutUninstallKey()
    {
        if (removed_)
            SetMachineString(kUninstall, L"", L""); // creates it again, as the prefix had it
    }
    bool removed() const { return removed_; }

  private:
    // Opens the parent in the 32-bit view and removes Uninstall from that same view.
    static bool Delete()
    {
        UniqueRegKey parent;
        return RegOpenKeyExW(HKEY_LOCAL_MACHINE, kUninstallParent, 0,
                             KEY_ALL_ACCESS | KEY_WOW64_32KEY, parent.put()) == ERROR_SUCCESS &&
               RegDeleteKeyExW(parent.get(), L"Uninstall", KEY_WOW64_32KEY, 0) == ERROR_SUCCESS;
    }
    // True only after a successful delete. It decides whether the destructor restores the key.
    bool removed_ = false;
};

// With no Uninstall key at all, the search returns 0, clears version and leaves keyPath as passed.
TEST(InstalledProductSearchWithoutParent, FindsNothingAndLeavesTheKeyPath)
{
    {
        WithoutUninstallKey gone;
        // A failed ASSERT leaves the block, so the destructor still runs.
        ASSERT_TRUE(gone.removed()) << "the machine must start without uninstall entries";
        ASSERT_FALSE(MachineKeyExists(kUninstall));

        CString version = L"stale";
        CString keyPath = L"untouched";
        EXPECT_EQ(0, FindInstalledProduct(version, keyPath));
        EXPECT_EQ(std::wstring(), static_cast<LPCWSTR>(version));
        EXPECT_EQ(std::wstring(L"untouched"), static_cast<LPCWSTR>(keyPath));
    }
    // The inner scope has ended, and the destructor must have created the key again.
    EXPECT_TRUE(MachineKeyExists(kUninstall));
}

} // namespace
