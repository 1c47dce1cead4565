// The face's vertical glyph forms: the lookups of the vrt2 feature (vert when
// the face has no vrt2) of the kana, han or default script's default
// language, found through HarfBuzz and applied in order as the single
// substitutions they are.
#include "platform/vertical/vertical_forms.h"

#include "platform/glyphs/glyphs.h"

#include <hb-ot.h>

#include <cstdint>
#include <new>
#include <unordered_map>
#include <vector>

namespace {

struct VerticalFace {
    hb_face_t* face = nullptr;
    // Read once: each reference to a table of the face copies it from the file.
    hb_blob_t* gsub = nullptr;
    std::vector<unsigned> lookups;
    std::unordered_map<FT_UInt, FT_UInt> forms;
};

// One per thread, released when the thread ends.
struct VerticalFaces {
    std::unordered_map<const FaceSource*, VerticalFace> faces;
    VerticalFaces() = default;
    VerticalFaces(const VerticalFaces&) = delete;
    VerticalFaces& operator=(const VerticalFaces&) = delete;
    ~VerticalFaces()
    {
        for (auto& entry : faces)
            release(entry.second);
    }
    static void release(VerticalFace& face)
    {
        hb_blob_destroy(face.gsub);
        hb_face_destroy(face.face);
    }
};

// Bounds on what a thread keeps: faces are few, forms are per glyph.
constexpr std::size_t FACES_MAX = 64;
constexpr std::size_t FORMS_MAX = 16384;

std::vector<unsigned> feature_lookups(hb_face_t* face)
{
    const hb_tag_t scripts[] = {HB_TAG('k', 'a', 'n', 'a'), HB_TAG('h', 'a', 'n', 'i'),
                                HB_OT_TAG_DEFAULT_SCRIPT};
    const hb_tag_t features[] = {HB_TAG('v', 'r', 't', '2'), HB_TAG('v', 'e', 'r', 't')};
    std::vector<unsigned> lookups;
    for (hb_tag_t script : scripts) {
        unsigned script_index = 0;
        if (!hb_ot_layout_table_find_script(face, HB_OT_TAG_GSUB, script, &script_index))
            continue;
        for (hb_tag_t feature : features) {
            unsigned feature_index = 0;
            if (!hb_ot_layout_language_find_feature(face, HB_OT_TAG_GSUB, script_index,
                                                    HB_OT_LAYOUT_DEFAULT_LANGUAGE_INDEX,
                                                    feature, &feature_index))
                continue;
            unsigned count = hb_ot_layout_feature_get_lookups(face, HB_OT_TAG_GSUB,
                                                              feature_index, 0, nullptr, nullptr);
            lookups.resize(count);
            hb_ot_layout_feature_get_lookups(face, HB_OT_TAG_GSUB, feature_index, 0, &count,
                                             lookups.data());
            lookups.resize(count);
            return lookups;
        }
        return lookups;
    }
    return lookups;
}

VerticalFace* vertical_face(FaceSource* source)
{
    thread_local VerticalFaces thread_faces;
    auto& faces = thread_faces.faces;
    auto found = faces.find(source);
    if (found != faces.end()) {
        // A face whose file failed a read is read again, its forms with it.
        if (!table_face_incomplete(found->second.face))
            return &found->second;
        VerticalFaces::release(found->second);
        faces.erase(found);
    }
    if (faces.size() >= FACES_MAX) {
        for (auto& entry : faces)
            VerticalFaces::release(entry.second);
        faces.clear();
    }
    hb_face_t* face = table_face(source);
    VerticalFace entry;
    entry.face = face;
    entry.gsub = hb_face_reference_table(face, HB_OT_TAG_GSUB);
    try {
        entry.lookups = feature_lookups(face);
        return &faces.emplace(source, std::move(entry)).first->second;
    } catch (...) {
        // Any exception, not only a failed allocation, would leave it open.
        VerticalFaces::release(entry);
        throw;
    }
}

// Big-endian reads that give 0 past the end of the table.
struct TableBytes {
    const std::uint8_t* data;
    unsigned size;
    unsigned u16(unsigned at) const
    {
        return at + 2 <= size ? (data[at] << 8) | data[at + 1] : 0;
    }
    unsigned long u32(unsigned at) const
    {
        return at + 4 <= size ? (static_cast<unsigned long>(u16(at)) << 16) | u16(at + 2) : 0;
    }
};

constexpr unsigned SINGLE_SUBSTITUTION = 1;
constexpr unsigned EXTENSION = 7;
constexpr long NOT_COVERED = -1;

long coverage_index(const TableBytes& t, unsigned coverage, FT_UInt glyph)
{
    const unsigned format = t.u16(coverage);
    const unsigned count = t.u16(coverage + 2);
    for (unsigned i = 0; i < count; ++i) {
        if (format == 1 && t.u16(coverage + 4 + 2 * i) == glyph)
            return i;
        if (format == 2) {
            const unsigned record = coverage + 4 + 6 * i;
            const unsigned first = t.u16(record);
            if (glyph >= first && glyph <= t.u16(record + 2))
                return t.u16(record + 4) + (glyph - first);
        }
    }
    return NOT_COVERED;
}

// The substitute of a single substitution subtable, or 0 when it does not
// cover the glyph.
FT_UInt single_substitute(const TableBytes& t, unsigned subtable, FT_UInt glyph)
{
    const unsigned format = t.u16(subtable);
    const long index = coverage_index(t, subtable + t.u16(subtable + 2), glyph);
    if (index == NOT_COVERED)
        return 0;
    if (format == 1)
        return (glyph + t.u16(subtable + 4)) & 0xFFFF;
    if (format == 2 && index < static_cast<long>(t.u16(subtable + 4)))
        return t.u16(subtable + 6 + 2 * static_cast<unsigned>(index));
    return 0;
}

FT_UInt apply_lookup(const TableBytes& t, unsigned lookup_index, FT_UInt glyph)
{
    const unsigned list = t.u16(8);
    if (!list || lookup_index >= t.u16(list))
        return glyph;
    const unsigned lookup = list + t.u16(list + 2 + 2 * lookup_index);
    const unsigned type = t.u16(lookup);
    const unsigned subtables = t.u16(lookup + 4);
    for (unsigned i = 0; i < subtables; ++i) {
        unsigned subtable = lookup + t.u16(lookup + 6 + 2 * i);
        if (type == EXTENSION) {
            if (t.u16(subtable + 2) != SINGLE_SUBSTITUTION)
                continue;
            subtable += static_cast<unsigned>(t.u32(subtable + 4));
        } else if (type != SINGLE_SUBSTITUTION) {
            return glyph;
        }
        // The first subtable that covers the glyph is the one that applies.
        if (const FT_UInt substitute = single_substitute(t, subtable, glyph))
            return substitute;
    }
    return glyph;
}

FT_UInt substitute(const VerticalFace& face, FT_UInt glyph)
{
    unsigned size = 0;
    const char* data = hb_blob_get_data(face.gsub, &size);
    const TableBytes table{reinterpret_cast<const std::uint8_t*>(data), data ? size : 0};
    for (unsigned lookup : face.lookups)
        glyph = apply_lookup(table, lookup, glyph);
    return glyph;
}

} // namespace

FT_UInt vertical_form(FaceSource* source, FT_UInt glyph)
{
    if (!glyph)
        return glyph;
    VerticalFace* face = vertical_face(source);
    if (!face || face->lookups.empty())
        return glyph;
    auto found = face->forms.find(glyph);
    if (found != face->forms.end())
        return found->second;
    const FT_UInt form = substitute(*face, glyph);
    if (face->forms.size() >= FORMS_MAX)
        face->forms.clear();
    face->forms.emplace(glyph, form);
    return form;
}
