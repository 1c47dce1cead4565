// GetTextExtentExPointW: cumulative extents per UTF-16 unit from hinted
// advances, no kerning, and the cell height.
#include "platform/front/font_create.h"
#include "platform/glyphs/glyphs.h"

#include "platform/runs/runs.h"
#include "platform/shaping/shaping.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <new>
#include <vector>

namespace {

// Scripts draw the same text frame after frame: the extents of the last run
// measured are kept, and the same units in a font of the same face, size and
// style get them again without a glyph lookup. The key is the font's content,
// not its handle, which a later font may reuse. One per thread, at most
// KEPT_UNITS_MAX units, freed when the thread ends.
struct MeasuredRun {
    const FaceChoice* face = nullptr;
    int ppem = 0;
    int cell = 0;
    bool bold = false;
    bool italic = false;
    bool vertical = false;
    std::vector<WCHAR> text;
    std::vector<INT> extents;
};

// Longer runs are measured afresh each time.
constexpr int KEPT_UNITS_MAX = 4096;

MeasuredRun& last_run()
{
    thread_local MeasuredRun run;
    return run;
}

} // namespace

void forget_measured_run()
{
    last_run().face = nullptr;
}

namespace {

bool same_run(const MeasuredRun& run, const FontRecord& font, LPCWSTR text, int count)
{
    return run.face && run.face == font.face && run.ppem == font.ppem &&
           run.cell == cell_height(font) && run.bold == font.bold && run.italic == font.italic &&
           run.vertical == font.vertical && run.text.size() == static_cast<std::size_t>(count) &&
           std::equal(run.text.begin(), run.text.end(), text);
}

// An allocation that fails leaves no run kept rather than a half-made one,
// and the measurement stands.
void keep_run(const FontRecord& font, LPCWSTR text, int count, const INT* extents)
{
    MeasuredRun& run = last_run();
    run.face = nullptr;
    if (count > KEPT_UNITS_MAX)
        return;
    try {
        run.text.assign(text, text + count);
        run.extents.assign(extents, extents + count);
    } catch (const std::bad_alloc&) {
        return;
    }
    run.ppem = font.ppem;
    run.cell = cell_height(font);
    run.bold = font.bold;
    run.italic = font.italic;
    run.vertical = font.vertical;
    run.face = font.face;
}

BOOL fail(int count, INT* extents, SIZE* size)
{
    // No size that was not measured reaches the caller.
    if (extents)
        for (int i = 0; i < count; ++i)
            extents[i] = 0;
    if (size)
        *size = {0, 0};
    return FALSE;
}

// Units whose cumulative extent is within max_extent, from the start.
int fit_count(const INT* extents, int count, int max_extent)
{
    int fitted = 0;
    while (fitted < count && extents[fitted] <= max_extent)
        ++fitted;
    return fitted;
}

// False when a cumulative extent leaves the range of INT.
bool measure_glyphs(const FontRecord& font, LPCWSTR text, int count, INT* extents)
{
    if (run_needs_shaping(text, count)) {
        ShapedRun shaped;
        if (shape_run(font, text, count, &shaped))
            return shaped_extents(shaped, text, count, extents);
    }
    std::vector<std::uint8_t> scratch;
    std::int64_t total = 0;
    const FaceChoice* previous = nullptr;
    for (int i = 0; i < count;) {
        const CharGlyph c = resolve_char(font, text, count, i, &previous);
        int advance = 0;
        if (c.face) {
            GlyphImage image;
            if (char_image(font, c, GlyphMode::grey, nullptr, &image, &scratch))
                advance = char_advance(font, *c.face, image.advance);
        }
        for (int u = 0; u < c.units; ++u) {
            if (u == c.advance_unit)
                total += advance;
            if (total > INT_MAX || total < INT_MIN)
                return false;
            extents[i + u] = static_cast<INT>(total);
        }
        i += c.units;
    }
    return true;
}

BOOL measure(DcRecord* dc, LPCWSTR text, int count, int max_extent, INT* fit, INT* extents,
             SIZE* size)
{
    const FontRecord* font = selected_font(dc);
    if (!font)
        return fail(count, extents, size);
    // The fit count needs the extents even when the caller wants none.
    std::vector<INT> own_extents;
    INT* all = extents;
    if (!all) {
        own_extents.resize(static_cast<std::size_t>(count));
        all = own_extents.data();
    }
    const MeasuredRun& run = last_run();
    if (count > 0 && same_run(run, *font, text, count)) {
        std::copy(run.extents.begin(), run.extents.end(), all);
    } else {
        if (!measure_glyphs(*font, text, count, all))
            return fail(count, extents, size);
        if (count > 0)
            keep_run(*font, text, count, all);
    }
    if (fit)
        *fit = fit_count(all, count, max_extent);
    *size = {count > 0 ? static_cast<LONG>(all[count - 1]) : 0,
             count > 0 ? cell_height(*font) : 0};
    return TRUE;
}

} // namespace

BOOL GetTextExtentExPointW(HDC dc, LPCWSTR text, int count, int max_extent, INT* fit,
                           INT* extents, SIZE* size)
{
    DcRecord* record = dc_record(dc);
    if (!record || count < 0 || !size || (count > 0 && !text))
        return fail(count < 0 ? 0 : count, extents, size);
    const FacesInUse faces;
    try {
        return measure(record, text, count, max_extent, fit, extents, size);
    } catch (...) {
        // Out of memory in a cache: nothing may unwind into the caller.
        return fail(count, extents, size);
    }
}
