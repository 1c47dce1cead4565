#include "platform/shaping/shaping_faces.h"

namespace {

struct ShapingFace {
    const FaceSource* source;
    hb_font_t* font;
};

struct ShapingFaces {
    ShapingFace faces[SHAPING_FACES_MAX] = {};
    int count = 0;
    ShapingFaces() = default;
    ShapingFaces(const ShapingFaces&) = delete;
    ShapingFaces& operator=(const ShapingFaces&) = delete;
    ~ShapingFaces() { clear(); }
    void clear()
    {
        for (int i = 0; i < count; ++i)
            hb_font_destroy(faces[i].font);
        count = 0;
    }
};

} // namespace

hb_font_t* shaping_font(FaceSource* source)
{
    thread_local ShapingFaces kept;
    for (int i = 0; i < kept.count; ++i)
        if (kept.faces[i].source == source)
            return kept.faces[i].font;
    hb_blob_t* blob = hb_blob_create_from_file_or_fail(source->path.c_str());
    if (!blob)
        return nullptr;
    hb_face_t* face = hb_face_create(blob, static_cast<unsigned>(source->index));
    hb_blob_destroy(blob);
    // Glyphs only: positions come from the hinted advances, as GDI's do.
    hb_font_t* font = hb_font_create(face);
    hb_face_destroy(face);
    if (kept.count == SHAPING_FACES_MAX)
        kept.clear();
    kept.faces[kept.count++] = {source, font};
    return font;
}
