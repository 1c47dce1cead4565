#include "text/codepoint_escapes.h"

std::wstring expand_codepoint_escapes(std::wstring text)
{
    return text;
}

std::wstring decode_escape(const std::wstring&)
{
    return {};
}
