#include "tests/support/windows/cp932_text.h"

#include <windows.h>

#include <stdexcept>

namespace {

constexpr UINT CODE_PAGE_932 = 932;

std::wstring to_wide(UINT code_page, DWORD flags, const std::string& bytes)
{
    if (bytes.empty())
        return {};
    const int size = static_cast<int>(bytes.size());
    const int units = MultiByteToWideChar(code_page, flags, bytes.data(), size, nullptr, 0);
    if (units <= 0)
        throw std::runtime_error("text does not convert to UTF-16");
    std::wstring wide(static_cast<std::size_t>(units), L'\0');
    MultiByteToWideChar(code_page, flags, bytes.data(), size, wide.data(), units);
    return wide;
}

} // namespace

std::string utf8_to_cp932(const std::string& utf8, std::size_t* characters)
{
    const std::wstring wide = to_wide(CP_UTF8, MB_ERR_INVALID_CHARS, utf8);
    std::size_t low_surrogates = 0;
    for (const wchar_t unit : wide)
        low_surrogates += unit >= 0xDC00 && unit <= 0xDFFF;
    *characters = wide.size() - low_surrogates;
    if (wide.empty())
        return {};

    const int units = static_cast<int>(wide.size());
    const int size =
        WideCharToMultiByte(CODE_PAGE_932, 0, wide.data(), units, nullptr, 0, nullptr, nullptr);
    if (size <= 0)
        throw std::runtime_error("text does not convert to code page 932");
    std::string bytes(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CODE_PAGE_932, 0, wide.data(), units, bytes.data(), size, nullptr,
                        nullptr);
    // A best-fit or default character would change the text: only an exact
    // round trip counts.
    if (to_wide(CODE_PAGE_932, 0, bytes) != wide)
        throw std::runtime_error("text has characters outside code page 932");
    return bytes;
}
