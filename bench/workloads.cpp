#include "bench/workloads.h"

#include <iconv.h>

#include <cerrno>
#include <map>
#include <stdexcept>

namespace {

std::u32string decode_utf8(const std::string& text)
{
    std::u32string out;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const int extra = lead < 0x80 ? 0 : lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : 3;
        char32_t code = extra == 0 ? lead : lead & (0x3F >> extra);
        for (int k = 1; k <= extra; ++k)
            code = code << 6 | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        out.push_back(code);
        i += static_cast<std::size_t>(extra) + 1;
    }
    return out;
}

Workload make_workload(const std::string& name, const std::string& utf8,
                       const std::shared_ptr<const FontFile>& font, int height)
{
    Workload workload;
    workload.name = name;
    workload.utf8 = utf8;
    workload.cp932 = to_cp932(utf8);
    workload.code_points = decode_utf8(utf8);
    workload.height = height;
    workload.ppem = ppem_for_cell_height(*font, height);
    workload.font = font;
    return workload;
}

} // namespace

std::string to_cp932(const std::string& utf8)
{
    const iconv_t converter = iconv_open("CP932", "UTF-8");
    if (converter == reinterpret_cast<iconv_t>(-1))
        throw std::runtime_error("iconv has no CP932");
    std::string out(utf8.size() * 2, '\0');
    char* in_next = const_cast<char*>(utf8.data());
    std::size_t in_left = utf8.size();
    char* out_next = out.data();
    std::size_t out_left = out.size();
    const std::size_t converted = iconv(converter, &in_next, &in_left, &out_next, &out_left);
    iconv_close(converter);
    if (converted == static_cast<std::size_t>(-1) || in_left != 0)
        throw std::runtime_error("text does not convert to CP932");
    out.resize(out.size() - out_left);
    return out;
}

std::vector<Workload> prepare_workloads()
{
    std::map<std::string, std::shared_ptr<const FontFile>> fonts;
    std::vector<Workload> workloads;
    for (const WorkloadText& text : workload_texts()) {
        auto& font = fonts[text.family];
        if (!font)
            font = std::make_shared<const FontFile>(find_font_file(text.family));
        workloads.push_back(make_workload(text.name, text.utf8, font, text.height));
        if (workloads.back().code_points.size() != text.characters)
            throw std::runtime_error("a workload text has the wrong length");
    }
    return workloads;
}
