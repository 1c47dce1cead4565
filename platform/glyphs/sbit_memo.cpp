#include "platform/glyphs/sbit_memo.h"

#include <cstdint>

namespace {

unsigned slot_of(const FaceSource* source, FT_UInt glyph, int ppem)
{
    const auto face = static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(source) >> 4);
    return (glyph + static_cast<unsigned>(ppem) * 97u + face) % SbitMemo::SIZE;
}

} // namespace

const GlyphImage* find_memo_image(const SbitMemo& memo, const FaceSource* source,
                                  FT_UInt glyph, int ppem, GlyphMode mode)
{
    const SbitMemoEntry& entry = memo.entries[slot_of(source, glyph, ppem)];
    if (entry.source == source && entry.glyph == glyph && entry.ppem == ppem &&
        entry.mode == mode)
        return &entry.image;
    return nullptr;
}

const GlyphImage& keep_memo_image(SbitMemo& memo, FTC_Manager manager, FaceSource* source,
                                  FT_UInt glyph, int ppem, GlyphMode mode, FTC_Node node,
                                  const GlyphImage& image)
{
    SbitMemoEntry& entry = memo.entries[slot_of(source, glyph, ppem)];
    // The new node is referenced before the old one is let go, so a node
    // that serves both stays.
    if (entry.source)
        FTC_Node_Unref(entry.node, manager);
    entry.source = source;
    entry.glyph = glyph;
    entry.ppem = ppem;
    entry.mode = mode;
    entry.node = node;
    entry.image = image;
    // The blended pixels were another glyph's; their memory serves the next.
    entry.blended.ready = false;
    entry.image.blended = &entry.blended;
    return entry.image;
}

void release_memo(SbitMemo& memo, FTC_Manager manager)
{
    for (SbitMemoEntry& entry : memo.entries) {
        if (entry.source)
            FTC_Node_Unref(entry.node, manager);
        entry.source = nullptr;
        entry.node = nullptr;
        entry.blended = BlendedGlyph{};
    }
}
