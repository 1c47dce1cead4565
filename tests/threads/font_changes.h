// Font files that change while threads draw with them: a face's file cut
// short in place and written back, a font installed and the first removed.
#pragma once

#include <string>

// Runs the case in a fresh process of this program with a private font
// folder, and checks that it ended with status 0 and no signal.
bool run_font_changes(const std::string& cpath, int threads);

// The case itself, in that process, before anything drew: it points
// fontconfig at a configuration of its own in the folder.
bool font_changes_run(const std::string& cpath, int threads, const std::string& folder);
