// The loader's fuzz target: image bytes in, through the magic search, the format
// and header checks, the sizes, the allocations, the reading, the relocation and
// the fingerprint check, out as a loaded image or a refusal. The fuzz build's
// fatal() jumps back here instead of ending the process, and everything the
// loader allocated or mapped is given back after each input, so that a long run
// measures the loader and not an ever-growing heap.
//
// Built as a libFuzzer target (clang, -fsanitize=fuzzer) and, in every build,
// as a replayer that feeds each file named on its command line through the
// same entry point (CTest replays the regression files and the seeds so).
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "startup/fatal.h"
#include "startup/image_format.h"
#include "startup/loader.h"
#include "startup/options.h"
#include "startup/stacks.h"
#include "vm/types.h"

// The sanitizer runtimes call these on every allocation; weak, so that a build
// without a sanitizer links too (and then keeps what the loader allocated).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, std::size_t),
                                                         void (*)(const volatile void*)) __attribute__((weak));

namespace {

using vm::Cell;
using vm::UCell;

// Blocks allocated by this thread while the loader runs and not yet freed.
constexpr int max_blocks = 64;
const volatile void* live[max_blocks];
int live_count = 0;
thread_local bool recording = false;

void on_malloc(const volatile void* p, std::size_t) {
    if (!recording || p == nullptr || live_count == max_blocks) return;
    live[live_count++] = p;
}
void on_free(const volatile void* p) {
    if (!recording) return;
    for (int i = 0; i < live_count; ++i)
        if (live[i] == p) {
            live[i] = live[--live_count];
            return;
        }
}

// The image bytes as a read-only stream; the loader closes it when it is done.
struct Input {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t pos;
    bool closed;
};
ssize_t input_read(void* c, char* buf, std::size_t n) {
    auto* in = static_cast<Input*>(c);
    std::size_t k = in->size - in->pos < n ? in->size - in->pos : n;
    std::memcpy(buf, in->data + in->pos, k);
    in->pos += k;
    return static_cast<ssize_t>(k);
}
int input_seek(void* c, off64_t* offset, int whence) {
    auto* in = static_cast<Input*>(c);
    off64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? static_cast<off64_t>(in->pos) : static_cast<off64_t>(in->size);
    off64_t to = base + *offset;
    if (to < 0) return -1;
    in->pos = static_cast<std::size_t>(to) > in->size ? in->size : static_cast<std::size_t>(to);
    *offset = to;
    return 0;
}
int input_close(void* c) {
    static_cast<Input*>(c)->closed = true;
    return 0;
}

void reset_options() {
    startup::dictsize = startup::dsize = startup::rsize = startup::fsize = startup::lsize = 0;
    startup::offset_image = startup::clear_dictionary = startup::debug = false;
}

// The image size as the file gives it, behind the first magic chunk. Memory
// may hold another value: a malformed image can mark header cell 2, and then
// relocation changes it (the loader decides on the file's values).
UCell file_image_size(const std::uint8_t* data, std::size_t size) {
    using namespace startup::image_format;
    for (std::size_t at = 0; at + chunk_bytes + 12 <= size; at += chunk_bytes)
        if (std::memcmp(data + at, magic, magic_length) == 0) {
            UCell v;
            std::memcpy(&v, data + at + chunk_bytes + 8, sizeof v);
            return v;
        }
    std::abort();  // loaded without a magic
}

// What a successful load promises, checked on the image in memory.
void check_loaded(const Cell* image, UCell file_size) {
    using namespace startup::image_format;
    bool sound = image[load_address] == vm::to_cell(image) && vm::to_cell(image) % 8 == 0;
    for (int cell = dict_size; cell <= locals_stack_size; ++cell) sound = sound && image[cell] % 8 == 0;
    sound = sound && static_cast<UCell>(image[dict_size]) >= file_size;
    for (int cell = data_stack_base; cell <= locals_stack_base; ++cell) sound = sound && image[cell] != 0;
    // Entries outside the image fault at once, and a throw entry that faults is
    // entered again by its own fault: the engine would spin for ever.
    for (int cell : {boot_entry, throw_entry})
        sound = sound && static_cast<UCell>(image[cell] - vm::to_cell(image)) < file_size;
    if (!sound) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool hooked = __sanitizer_install_malloc_and_free_hooks != nullptr &&
                               __sanitizer_install_malloc_and_free_hooks(on_malloc, on_free) != 0;
    (void)hooked;
    reset_options();
    Input in{data, size, 0, false};
    std::FILE* file = fopencookie(&in, "rb", {input_read, nullptr, input_seek, input_close});
    if (file == nullptr) return 0;

    std::jmp_buf refused;
    startup::fatal_return = &refused;
    live_count = 0;
    recording = true;
    if (setjmp(refused) == 0) check_loaded(startup::loader(file, "fuzz.fi"), file_image_size(data, size));
    startup::fatal_return = nullptr;
    // Still recording: closing frees the stream's buffer, which the loader's
    // first read allocated.
    if (!in.closed) std::fclose(file);
    recording = false;
    for (int i = 0; i < live_count; ++i) std::free(const_cast<void*>(live[i]));
    live_count = 0;
    startup::release_stacks();
    return 0;
}

#ifndef MORVAK_LIBFUZZER
// The replayer: each argument is a file of image bytes.
int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        std::FILE* f = std::fopen(argv[i], "rb");
        if (f == nullptr) {
            std::perror(argv[i]);
            return 2;
        }
        std::string bytes;
        char buf[65536];
        for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) bytes.append(buf, n);
        std::fclose(f);
        LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
        std::printf("%s: replayed\n", argv[i]);
    }
    return 0;
}
#endif
