// FreeType's own stream maps the file, and touching a page past a new end of
// the file raises SIGBUS. This one reads with pread: a short read is the
// error FreeType reports for a malformed font.
#include "platform/faces/face_stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <new>

namespace {

struct FileStream {
    FT_StreamRec stream;
    FaceSource* source;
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
    if (done < count)
        note_damage(file->source);
    return done;
}

// FreeType calls it from FT_Done_Face, and from FT_Open_Face when that fails.
void close_file(FT_Stream stream)
{
    close(static_cast<int>(stream->descriptor.value));
    delete reinterpret_cast<FileStream*>(stream);
}

} // namespace

FT_Error open_face_stream(FT_Library library, FaceSource& source, FT_Face* face)
{
    *face = nullptr;
    const int fd = open(source.path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return FT_Err_Cannot_Open_Resource;
    struct stat file {};
    if (fstat(fd, &file) != 0 || file.st_size <= 0) {
        close(fd);
        return FT_Err_Cannot_Open_Resource;
    }
    auto* file_stream = new (std::nothrow) FileStream{{}, &source};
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
    // On failure FreeType has closed the stream.
    return FT_Open_Face(library, &args, source.index, face);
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
