// The texts, faces and heights every engine draws, prepared once up front.
#pragma once

#include "bench/font_files.h"
#include "bench/workload_texts.h"

#include <memory>
#include <string>
#include <vector>

struct Workload {
    std::string name;
    std::string utf8;
    std::string cp932;      // what a script hands to glyphkiln
    std::u32string code_points;
    int height;             // cell height, as glyphkiln is given it
    int ppem;               // the em size that makes that cell, for the other engines
    std::shared_ptr<const FontFile> font;
};

// Throws std::runtime_error when the text does not convert.
std::string to_cp932(const std::string& utf8);

// Throws std::runtime_error when a face is missing or a text does not convert.
std::vector<Workload> prepare_workloads();
