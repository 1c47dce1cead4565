#include "platform/shaping/shaping_faces.h"

#include "platform/glyphs/glyphs.h"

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
    // A face whose file failed a read is made again; the last takes its place.
    void drop(int i)
    {
        hb_font_destroy(faces[i].font);
        faces[i] = faces[--count];
    }
};

} // namespace

hb_font_t* shaping_font(FaceSource* source)
{
    thread_local ShapingFaces kept;
    for (int i = 0; i < kept.count; ++i) {
        if (kept.faces[i].source != source)
            continue;
        if (!table_face_incomplete(hb_font_get_face(kept.faces[i].font)))
            return kept.faces[i].font;
        kept.drop(i);
        break;
    }
    hb_face_t* face = table_face(source);
    // Glyphs only: positions come from the hinted advances, as GDI's do.
    hb_font_t* font = hb_font_create(face);
    hb_face_destroy(face);
    if (kept.count == SHAPING_FACES_MAX)
        kept.clear();
    kept.faces[kept.count++] = {source, font};
    return font;
}
