// Each table is copied out of the file once per HarfBuzz face; an absent
// table is empty, as in a mapped file, and one that fails to read is empty
// too but marks the face for renewal.
#include "platform/glyphs/table_face.h"

#include "platform/glyphs/ft_cache.h"

#include <hb.h>

#include FT_TRUETYPE_TABLES_H

#include <cstdlib>
#include <new>

namespace {

struct TableSource {
    FaceSource* source;
    bool incomplete;
};

// Constant-initialised: only its address is the user-data key.
hb_user_data_key_t table_source_key;

void free_table_source(void* data)
{
    delete static_cast<TableSource*>(data);
}

hb_blob_t* reference_table(hb_face_t*, hb_tag_t tag, void* data)
{
    auto* table = static_cast<TableSource*>(data);
    // Tag 0 would be the whole file, which nothing here needs.
    if (tag == 0)
        return nullptr;
    FT_Face face = lookup_face(table->source);
    FT_ULong length = 0;
    const FT_Error error = face ? FT_Load_Sfnt_Table(face, tag, 0, nullptr, &length)
                                : FT_Err_Cannot_Open_Resource;
    if (error || length == 0) {
        const bool absent = !error || error == FT_Err_Table_Missing ||
                            error == FT_Err_Unimplemented_Feature;
        table->incomplete = table->incomplete || !absent;
        return nullptr;
    }
    auto* bytes = static_cast<FT_Byte*>(std::malloc(length));
    if (!bytes || FT_Load_Sfnt_Table(face, tag, 0, bytes, &length)) {
        std::free(bytes);
        table->incomplete = true;
        return nullptr;
    }
    return hb_blob_create_or_fail(reinterpret_cast<const char*>(bytes),
                                  static_cast<unsigned>(length), HB_MEMORY_MODE_WRITABLE, bytes,
                                  std::free);
}

} // namespace

hb_face_t* table_face(FaceSource* source)
{
    auto* table = new TableSource{source, false};
    // HarfBuzz frees the table itself when it cannot make the face.
    hb_face_t* face = hb_face_create_for_tables(reference_table, table, free_table_source);
    if (face == hb_face_get_empty())
        throw std::bad_alloc();
    hb_face_set_user_data(face, &table_source_key, table, nullptr, false);
    return face;
}

bool table_face_incomplete(hb_face_t* face)
{
    const auto* table =
        static_cast<const TableSource*>(hb_face_get_user_data(face, &table_source_key));
    return table && table->incomplete;
}
