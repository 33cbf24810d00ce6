/*
 * Implements a growable wide string on a malloc'd buffer. data_ has room for capacity_ characters
 * plus a terminator, length_ counts the characters in use, and data_[length_] is zero once a
 * buffer exists. Every growth goes through Reserve. GetBuffer and ReleaseBuffer let a caller write
 * into the buffer directly, and Format retries _vsnwprintf in a buffer that doubles each time.
 */
#include "CString.h"

#include <stdarg.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

namespace {

// Where Format starts; it doubles from there until the text fits.
const int kFirstFormatCapacity = 256;

} // namespace

CString::CString(LPCWSTR text)
{
    if (text)
        Assign(text, static_cast<int>(wcslen(text)));
}

CString::CString(const CString& other) { Assign(other, other.length_); }

CString& CString::operator=(const CString& other)
{
    if (this != &other)
        Assign(other, other.length_);
    return *this;
}

CString& CString::operator=(LPCWSTR text)
{
    if (!text) {
        Empty();
        return *this;
    }
    // The text may lie inside this string's own buffer.
    CString copy(text);
    return *this = copy;
}

CString::~CString() { free(data_); }

void CString::Empty()
{
    length_ = 0;
    if (data_)
        data_[0] = L'\0';
}

void CString::Reserve(int capacity)
{
    if (capacity <= capacity_)
        return;
    void* grown = realloc(data_, (static_cast<size_t>(capacity) + 1) * sizeof(wchar_t));
    if (!grown)
        abort(); // out of memory: nothing sensible is left to do
    data_ = static_cast<wchar_t*>(grown);
    // A first allocation has no terminator yet, so one is set; data_ may still be null before
    // this, and realloc of null allocates.
    if (capacity_ == 0)
        data_[length_] = L'\0';
    capacity_ = capacity;
}

void CString::Assign(LPCWSTR text, int length)
{
    // Empty keeps any buffer, so an empty assignment neither frees nor allocates.
    if (length == 0) {
        Empty();
        return;
    }
    Reserve(length);
    memmove(data_, text, static_cast<size_t>(length) * sizeof(wchar_t));
    length_ = length;
    data_[length_] = L'\0';
}

LPWSTR CString::GetBuffer(int minLength)
{
    // At least one character is reserved, so GetBuffer(0) on a string that never allocated still
    // hands back a writable buffer.
    Reserve(minLength > length_ ? minLength : (length_ > 0 ? length_ : 1));
    return data_;
}

void CString::ReleaseBuffer(int newLength)
{
    if (!data_)
        return;
    // A negative length means the caller wrote terminated text: it is measured, stopping at
    // capacity_ when no terminator is found.
    if (newLength < 0) {
        newLength = 0;
        while (newLength < capacity_ && data_[newLength] != L'\0')
            ++newLength;
    }
    if (newLength > capacity_)
        newLength = capacity_;
    length_ = newLength;
    data_[length_] = L'\0';
}

void CString::Truncate(int length)
{
    if (length >= 0 && length < length_) {
        length_ = length;
        data_[length_] = L'\0';
    }
}

CString CString::Left(int count) const
{
    CString left;
    if (count > length_)
        count = length_;
    if (count > 0)
        left.Assign(data_, count);
    return left;
}

int CString::ReverseFind(wchar_t ch) const
{
    for (int i = length_ - 1; i >= 0; --i) {
        if (data_[i] == ch)
            return i;
    }
    return -1;
}

void CString::Format(LPCWSTR format, ...)
{
    // Grow until msvcrt's _vsnwprintf (wide %s) reports that the whole text fitted.
    CString result;
    for (int capacity = kFirstFormatCapacity;; capacity *= 2) {
        LPWSTR buffer = result.GetBuffer(capacity);
        va_list args;
        va_start(args, format);
        // _vsnwprintf may use the full capacity, since Reserve left one more place for the
        // terminator. For example, a 300-character text fails at 256 and fits at 512.
        const int written = _vsnwprintf(buffer, static_cast<size_t>(capacity), format, args);
        va_end(args);
        if (written >= 0 && written < capacity) {
            result.ReleaseBuffer(written);
            break;
        }
    }
    *this = result;
}
