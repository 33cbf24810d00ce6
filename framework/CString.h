#pragma once
#include <windows.h>

// A growable wide string. Empty strings share no allocation; every other string owns
// its own heap block.
class CString {
  public:
    CString() = default;
    CString(LPCWSTR text);
    CString(const CString& other);
    CString& operator=(const CString& other);
    CString& operator=(LPCWSTR text);
    ~CString();

    operator LPCWSTR() const { return data_ ? data_ : L""; }
    int GetLength() const { return length_; }
    bool IsEmpty() const { return length_ == 0; }
    void Empty();

    // Room for at least minLength characters and a terminator; ReleaseBuffer(-1) then
    // takes the length from the first terminator.
    LPWSTR GetBuffer(int minLength);
    void ReleaseBuffer(int newLength = -1);

    // Keeps the first `length` characters.
    void Truncate(int length);
    CString Left(int count) const;
    // Index of the last occurrence of `ch`, or -1.
    int ReverseFind(wchar_t ch) const;

    // %s is a wide string, %u an unsigned 32-bit number.
    void Format(LPCWSTR format, ...);

  private:
    void Assign(LPCWSTR text, int length);
    void Reserve(int capacity);

    wchar_t* data_ = nullptr;
    int length_ = 0;
    int capacity_ = 0; // characters, terminator excluded
};
