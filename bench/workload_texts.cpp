#include "bench/workload_texts.h"

namespace {

// 33 characters.
constexpr char JAPANESE_SENTENCE[] =
    "「今日は良い天気ですね。明日も晴れるといいな、と私は思いました。」";
constexpr std::size_t JAPANESE_CHARACTERS = 33;
constexpr std::size_t LATIN_LINE_CHARACTERS = 4000;

// Scripts animate text one character at a time, a call per character.
constexpr char ONE_KANJI[] = "永";

constexpr char LATIN_FAMILY[] = "DejaVu Sans";
constexpr char CJK_FAMILY[] = "Noto Sans CJK JP";

std::string latin_line()
{
    // No backslash or tilde: code page 932 maps those bytes elsewhere.
    const std::string pangram = "The quick brown fox jumps over the lazy dog, 0123456789. ";
    std::string line;
    while (line.size() < LATIN_LINE_CHARACTERS)
        line += pangram;
    line.resize(LATIN_LINE_CHARACTERS);
    return line;
}

} // namespace

std::vector<WorkloadText> workload_texts()
{
    return {
        {"hello_dejavu_h32", "Hello, World", 12, LATIN_FAMILY, 32},
        {"japanese33_noto_h48", JAPANESE_SENTENCE, JAPANESE_CHARACTERS, CJK_FAMILY, 48},
        {"latin4000_dejavu_h24", latin_line(), LATIN_LINE_CHARACTERS, LATIN_FAMILY, 24},
        {"japanese33_noto_h200", JAPANESE_SENTENCE, JAPANESE_CHARACTERS, CJK_FAMILY, 200},
        {"kanji1_noto_h64", ONE_KANJI, 1, CJK_FAMILY, 64},
    };
}
