// Reading typed values off a fuzzer's input, front to back. Once the bytes
// run out every read gives 0, so a decoder never needs to check the length.
#pragma once

#include <cstddef>
#include <cstdint>

struct FuzzInput {
    const std::uint8_t* data;
    std::size_t size;
};

inline bool input_left(const FuzzInput& in)
{
    return in.size > 0;
}

inline std::uint8_t take_u8(FuzzInput& in)
{
    if (in.size == 0)
        return 0;
    const std::uint8_t value = in.data[0];
    ++in.data;
    --in.size;
    return value;
}

inline std::uint16_t take_u16(FuzzInput& in)
{
    const std::uint16_t low = take_u8(in);
    return static_cast<std::uint16_t>(low | take_u8(in) << 8);
}

inline std::uint32_t take_u32(FuzzInput& in)
{
    const std::uint32_t low = take_u16(in);
    return low | static_cast<std::uint32_t>(take_u16(in)) << 16;
}

inline std::int32_t take_i32(FuzzInput& in)
{
    return static_cast<std::int32_t>(take_u32(in));
}
