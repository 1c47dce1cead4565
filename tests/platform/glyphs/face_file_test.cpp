// A face's file changing under it: cut short in place, a glyph not loaded yet
// fails to load (no signal) and the face is reported damaged; written back,
// the same glyphs load as before. A file still being written does not open
// until it is whole. A removed file keeps loading. HarfBuzz's
// tables come through the same face and know when one could not be read.
#include "platform/faces/faces.h"
#include "platform/glyphs/glyphs.h"

#include <gtest/gtest.h>

#include <hb.h>

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr const char* ORIGINAL = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
// Past the table directory, short of every table the glyphs need.
constexpr long CUT_SIZE = 4096;

int open_descriptors()
{
    int count = 0;
    if (DIR* dir = opendir("/proc/self/fd")) {
        while (readdir(dir))
            ++count;
        closedir(dir);
    }
    return count;
}

std::string bytes_of(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A private copy of a DejaVu face, and a library of the test's own.
class FaceFile : public testing::Test {
protected:
    void SetUp() override
    {
        char folder[] = "/tmp/glyphkiln-face-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        folder_ = folder;
        source_.path = folder_ + "/face.ttf";
        source_.index = 0;
        original_ = bytes_of(ORIGINAL);
        ASSERT_GT(original_.size(), static_cast<std::size_t>(CUT_SIZE));
        write_back();
        ASSERT_EQ(FT_Init_FreeType(&library_), 0);
        drop_damaged_faces();
    }
    void TearDown() override
    {
        // The caches must keep nothing under this record's address.
        forget_faces(&source_);
        if (library_)
            FT_Done_FreeType(library_);
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    // In place, as cp does: the same file.
    void write_back()
    {
        std::fstream out(source_.path, std::ios::binary | std::ios::in | std::ios::out);
        if (!out.is_open())
            out.open(source_.path, std::ios::binary | std::ios::out);
        out.write(original_.data(), static_cast<std::streamsize>(original_.size()));
        ASSERT_TRUE(out.flush());
    }
    void cut() { ASSERT_EQ(truncate(source_.path.c_str(), CUT_SIZE), 0); }
    // The glyph's rendered coverage, empty when it fails to load.
    std::vector<unsigned char> render(FT_Face face, char c)
    {
        if (FT_Load_Char(face, static_cast<FT_ULong>(c), FT_LOAD_RENDER))
            return {};
        const FT_Bitmap& b = face->glyph->bitmap;
        std::vector<unsigned char> pixels(b.buffer, b.buffer + b.rows * std::abs(b.pitch));
        pixels.push_back(static_cast<unsigned char>(b.width));
        return pixels;
    }
    std::vector<FaceSource*> damaged()
    {
        FaceSource* sources[DAMAGED_FACES_MAX];
        bool more = false;
        const int count = take_damaged_faces(sources, &more);
        EXPECT_FALSE(more);
        return {sources, sources + count};
    }

    std::string folder_;
    std::string original_;
    FaceSource source_{};
    FT_Library library_ = nullptr;
};

TEST_F(FaceFile, CutShortFailsToLoadThenLoadsWhenWrittenBack)
{
    const int descriptors = open_descriptors();
    FT_Face face = nullptr;
    ASSERT_EQ(open_face_stream(library_, source_, &face), 0);
    ASSERT_EQ(FT_Set_Pixel_Sizes(face, 0, 40), 0);
    const std::vector<unsigned char> g = render(face, 'g');
    ASSERT_FALSE(g.empty());
    EXPECT_TRUE(damaged().empty());

    cut();
    EXPECT_TRUE(render(face, 'Q').empty());
    EXPECT_EQ(damaged(), std::vector<FaceSource*>{&source_});

    write_back();
    const std::vector<unsigned char> q = render(face, 'Q');
    EXPECT_FALSE(q.empty());
    EXPECT_EQ(render(face, 'g'), g);
    EXPECT_TRUE(damaged().empty());

    // A face opened afresh draws the same, and closing it closes the file.
    FT_Face again = nullptr;
    ASSERT_EQ(open_face_stream(library_, source_, &again), 0);
    ASSERT_EQ(FT_Set_Pixel_Sizes(again, 0, 40), 0);
    EXPECT_EQ(render(again, 'Q'), q);
    FT_Done_Face(again);
    FT_Done_Face(face);
    EXPECT_EQ(open_descriptors(), descriptors);
}

TEST_F(FaceFile, CutShortFileDoesNotOpenAndLeavesNothingOpen)
{
    const int descriptors = open_descriptors();
    cut();
    FT_Face face = nullptr;
    EXPECT_NE(open_face_stream(library_, source_, &face), 0);
    EXPECT_EQ(face, nullptr);
    // Only a face that opened can be damaged.
    EXPECT_TRUE(damaged().empty());
    EXPECT_EQ(open_descriptors(), descriptors);
}

// Where the table that lies last in the file begins.
long last_table_offset(const std::string& font)
{
    auto u32 = [&](std::size_t at) {
        return static_cast<long>(static_cast<unsigned char>(font[at])) << 24 |
               static_cast<unsigned char>(font[at + 1]) << 16 |
               static_cast<unsigned char>(font[at + 2]) << 8 |
               static_cast<unsigned char>(font[at + 3]);
    };
    const std::size_t tables = static_cast<std::size_t>(u32(4) >> 16);
    long last = 0;
    for (std::size_t t = 0; t < tables; ++t)
        last = std::max(last, u32(12 + 16 * t + 8));
    return last;
}

// Written but for its last table (DejaVu's is the hinting program, which
// FreeType would do without): the face waits until the file is whole, as a
// face opened meanwhile would draw unlike the font ever after.
TEST_F(FaceFile, FileWrittenButForItsLastTableOpensOnceWhole)
{
    FT_Face whole = nullptr;
    ASSERT_EQ(open_face_stream(library_, source_, &whole), 0);
    ASSERT_EQ(FT_Set_Pixel_Sizes(whole, 0, 62), 0);
    const std::vector<unsigned char> a = render(whole, 'a');
    FT_Done_Face(whole);

    const int descriptors = open_descriptors();
    ASSERT_EQ(truncate(source_.path.c_str(), last_table_offset(original_)), 0);
    FT_Face partial = nullptr;
    EXPECT_NE(open_face_stream(library_, source_, &partial), 0);
    EXPECT_EQ(partial, nullptr);
    EXPECT_EQ(open_descriptors(), descriptors);
    // Caches that held it, had it opened, forget what they made from it.
    EXPECT_EQ(damaged(), std::vector<FaceSource*>{&source_});

    write_back();
    FT_Face face = nullptr;
    ASSERT_EQ(open_face_stream(library_, source_, &face), 0);
    ASSERT_EQ(FT_Set_Pixel_Sizes(face, 0, 62), 0);
    EXPECT_EQ(render(face, 'a'), a);
    FT_Done_Face(face);
    EXPECT_TRUE(damaged().empty());
}

TEST_F(FaceFile, RemovedFileKeepsLoading)
{
    FT_Face face = nullptr;
    ASSERT_EQ(open_face_stream(library_, source_, &face), 0);
    ASSERT_EQ(FT_Set_Pixel_Sizes(face, 0, 33), 0);
    ASSERT_EQ(std::remove(source_.path.c_str()), 0);
    EXPECT_FALSE(render(face, 'W').empty());
    FT_Done_Face(face);
    FT_Face gone = nullptr;
    EXPECT_NE(open_face_stream(library_, source_, &gone), 0);
}

TEST_F(FaceFile, HarfBuzzTablesComeThroughTheFace)
{
    hb_face_t* whole = table_face(&source_);
    ASSERT_NE(whole, nullptr);
    FT_Face face = lookup_face(&source_);
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(hb_face_get_upem(whole), face->units_per_EM);
    EXPECT_EQ(hb_face_get_glyph_count(whole), static_cast<unsigned>(face->num_glyphs));
    // A table the font lacks is empty, and no fault.
    hb_blob_t* absent = hb_face_reference_table(whole, HB_TAG('C', 'F', 'F', ' '));
    EXPECT_EQ(hb_blob_get_length(absent), 0u);
    hb_blob_destroy(absent);
    EXPECT_FALSE(table_face_incomplete(whole));

    cut();
    hb_face_t* cut_face = table_face(&source_);
    ASSERT_NE(cut_face, nullptr);
    hb_blob_t* cmap = hb_face_reference_table(cut_face, HB_TAG('c', 'm', 'a', 'p'));
    EXPECT_EQ(hb_blob_get_length(cmap), 0u);
    hb_blob_destroy(cmap);
    EXPECT_TRUE(table_face_incomplete(cut_face));
    EXPECT_EQ(damaged(), std::vector<FaceSource*>{&source_});

    write_back();
    hb_face_t* again = table_face(&source_);
    cmap = hb_face_reference_table(again, HB_TAG('c', 'm', 'a', 'p'));
    EXPECT_GT(hb_blob_get_length(cmap), 0u);
    hb_blob_destroy(cmap);
    EXPECT_FALSE(table_face_incomplete(again));
    hb_face_destroy(again);
    hb_face_destroy(cut_face);
    hb_face_destroy(whole);
}

} // namespace
