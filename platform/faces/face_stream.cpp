// FreeType's own stream maps the file, and touching a page past a new end of
// the file raises SIGBUS. This one reads with pread: a short read is the
// error FreeType reports for a malformed font.
#include "platform/faces/face_stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <new>

namespace {

struct FileStream {
    FT_StreamRec stream;
    FaceSource* source;
    bool fell_short;
};

// Constant-initialised, nothing to free when the thread ends.
struct DamagedFaces {
    FaceSource* sources[DAMAGED_FACES_MAX];
    int count;
    bool more;
};
thread_local DamagedFaces damaged{};

void note_damage(FaceSource* source)
{
    for (int i = 0; i < damaged.count; ++i)
        if (damaged.sources[i] == source)
            return;
    if (damaged.count < DAMAGED_FACES_MAX)
        damaged.sources[damaged.count++] = source;
    else
        damaged.more = true;
}

// A read of count 0 is FreeType's seek check: nonzero refuses the position.
unsigned long read_file(FT_Stream stream, unsigned long offset, unsigned char* buffer,
                        unsigned long count)
{
    if (count == 0)
        return offset > stream->size ? 1 : 0;
    const int fd = static_cast<int>(stream->descriptor.value);
    unsigned long done = 0;
    while (done < count) {
        const ssize_t n = pread(fd, buffer + done, count - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<unsigned long>(n);
    }
    // The stream is the first member of its FileStream.
    auto* file = reinterpret_cast<FileStream*>(stream);
    // Also while the face opens: one that opens all the same lacks what the
    // read asked for (an optional table, hinting).
    if (done < count) {
        file->fell_short = true;
        note_damage(file->source);
    }
    return done;
}

// FreeType calls it from FT_Done_Face, and from FT_Open_Face when that fails.
void close_file(FT_Stream stream)
{
    close(static_cast<int>(stream->descriptor.value));
    delete reinterpret_cast<FileStream*>(stream);
}

std::uint32_t big_endian(const unsigned char* bytes)
{
    return std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 |
           std::uint32_t{bytes[2]} << 8 | bytes[3];
}

bool read_whole(int fd, off_t offset, unsigned char* buffer, std::size_t count)
{
    return pread(fd, buffer, count, offset) == static_cast<ssize_t>(count);
}

// False when the face's table directory names bytes past the file's end: the
// file is being written or was cut short. FreeType would open it without
// those tables (hinting among them) and draw unlike the font.
bool tables_within(int fd, off_t size, FT_Long index)
{
    unsigned char header[12];
    if (!read_whole(fd, 0, header, sizeof header))
        return false;
    off_t directory = 0;
    if (big_endian(header) == 0x74746366) { // 'ttcf': the face's own directory
        const FT_Long face = index & 0xFFFF;
        unsigned char offset[4];
        if (face >= static_cast<FT_Long>(big_endian(header + 8)) ||
            !read_whole(fd, 12 + 4 * static_cast<off_t>(face), offset, sizeof offset))
            return false;
        directory = big_endian(offset);
        if (!read_whole(fd, directory, header, sizeof header))
            return false;
    }
    const std::uint32_t version = big_endian(header);
    if (version != 0x00010000 && version != 0x4F54544F && version != 0x74727565) // 'OTTO' 'true'
        return true; // not a table font: FreeType's own checks stand
    const unsigned tables = std::uint32_t{header[4]} << 8 | header[5];
    // The records in reads of up to 64, one read for most fonts.
    unsigned char records[64 * 16];
    for (unsigned t = 0; t < tables; t += 64) {
        const unsigned count = std::min(tables - t, 64u);
        if (!read_whole(fd, directory + 12 + 16 * static_cast<off_t>(t), records, 16 * count))
            return false;
        for (unsigned r = 0; r < count; ++r) {
            const unsigned char* record = records + 16 * r;
            const std::uint64_t end =
                std::uint64_t{big_endian(record + 8)} + big_endian(record + 12);
            if (end > static_cast<std::uint64_t>(size))
                return false;
        }
    }
    return true;
}

bool same_file_state(const struct stat& a, const struct stat& b)
{
    return a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec &&
           a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

} // namespace

FT_Error open_face_stream(FT_Library library, FaceSource& source, FT_Face* face, int descriptor)
{
    *face = nullptr;
    const int fd = descriptor >= 0 ? fcntl(descriptor, F_DUPFD_CLOEXEC, 0)
                             : open(source.path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return FT_Err_Cannot_Open_Resource;
    struct stat file {};
    if (fstat(fd, &file) != 0 || file.st_size <= 0) {
        close(fd);
        return FT_Err_Cannot_Open_Resource;
    }
    auto* file_stream = new (std::nothrow) FileStream{{}, &source, false};
    if (!file_stream) {
        close(fd);
        return FT_Err_Out_Of_Memory;
    }
    FT_Stream stream = &file_stream->stream;
    stream->size = static_cast<unsigned long>(file.st_size);
    stream->descriptor.value = fd;
    stream->read = read_file;
    stream->close = close_file;
    FT_Open_Args args{};
    args.flags = FT_OPEN_STREAM;
    args.stream = stream;
    if (!tables_within(fd, file.st_size, source.index))
        file_stream->fell_short = true;
    // On failure FreeType has closed the stream.
    const FT_Error error = FT_Open_Face(library, &args, source.index, face);
    if (error)
        return error;
    struct stat after {};
    if (fstat(fd, &after) != 0 || !same_file_state(file, after))
        file_stream->fell_short = true;
    if (!file_stream->fell_short)
        return 0;
    // FreeType opens a face without the optional tables it could not read
    // (hinting, gasp): once the file is whole again that face would draw, and
    // give the store, glyphs unlike the font's own. The next call opens it
    // afresh.
    note_damage(&source);
    FT_Done_Face(*face);
    *face = nullptr;
    return FT_Err_Invalid_Stream_Operation;
}

int take_damaged_faces(FaceSource** sources, bool* more)
{
    const int count = damaged.count;
    for (int i = 0; i < count; ++i)
        sources[i] = damaged.sources[i];
    *more = damaged.more;
    damaged.count = 0;
    damaged.more = false;
    return count;
}
