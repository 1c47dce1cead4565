// UTF-16 units (one per wchar_t) read as characters: surrogate pairs, and the
// variation selector that may follow a character.
#pragma once

#include "platform/platform.h"

#include <cstdint>

struct TextChar {
    std::uint32_t code_point;
    // 2 for a surrogate pair, else 1.
    int units;
    // The variation selector right after the character, 0 when none.
    std::uint32_t selector;
    int selector_units;
};

// The character starting at unit i < n. A lone surrogate is a character of
// its own.
TextChar read_char(const WCHAR* text, int n, int i);

bool is_variation_selector(std::uint32_t code_point);

// C0 and C1 controls, which a font's own .notdef stands for, never a fallback.
bool is_control(std::uint32_t code_point);

// Characters shown as emoji by default, which colour emoji fonts supply first.
bool prefers_emoji(std::uint32_t code_point);

// An emoji by default, or asked to be one by U+FE0F.
bool asks_for_emoji(const TextChar& c);
