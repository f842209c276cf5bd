/* pngc: the yardstick of bench/against.py. A small C converter on libspng that prints, byte
 * for byte, what bitloom-convert prints for the requests the benchmark times:
 *
 *   pngc [--pad-ones] image PIC [--mask] [--name NAME] [-o FILE]
 *   pngc [--pad-ones] set PIC --size WxH [--borders none|separation|full] [--name NAME] [-o FILE]
 *   pngc [--pad-ones] map PIC --size WxH --tileset TILES [--borders ...] [--name NAME] [-o FILE]
 *   pngc [--pad-ones] manifest [-o FILE] PIC...   (the header of a manifest listing PIC...)
 *
 * It handles the bench pictures only: 8-bit RGBA and palette PNGs as ImageMagick or Pillow
 * writes them, names made of ASCII, element sizes that fit. A dark pixel is one whose
 * r + g + b is at most 383; opaque is alpha 128 or more. With --mask, the picture is clear
 * where it is transparent and NAME_mask is 1 there; --pad-ones sets the bits after a mask
 * row's last pixel, for a bitloom-convert whose AND masks pad with ones. A -o FILE is left
 * alone when it already holds the text, else written beside it and renamed over it.
 *
 *   cc -std=c99 -O2 -o pngc bench/c/pngc.c -lspng
 */
#define _XOPEN_SOURCE 700
#include <spng.h>

#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

typedef unsigned char byte;

/* One picture: one byte a pixel, bit 0 dark, bit 1 opaque. */
struct picture
{
    int w, h;
    byte* px;
};

/* A growing text. */
struct text
{
    char* at;
    size_t len, cap;
};

static const char* program_inputs[64];
static int input_count;
static int pad_ones;

static void die(int status, const char* what, const char* why)
{
    fprintf(stderr, "pngc: %s: %s\n", what, why);
    exit(status);
}

static void put(struct text* t, const char* s, size_t n)
{
    if (t->len + n > t->cap) {
        t->cap = (t->len + n) * 2 + 4096;
        t->at = realloc(t->at, t->cap);
        if (!t->at)
            die(1, "text", "out of memory");
    }
    memcpy(t->at + t->len, s, n);
    t->len += n;
}

static void addf(struct text* t, const char* format, ...)
{
    char b[8192];
    va_list list;
    va_start(list, format);
    const int n = vsnprintf(b, sizeof b, format, list);
    va_end(list);
    put(t, b, n < 0 ? 0 : n < (int)sizeof b ? (size_t)n : sizeof b - 1);
}

/* "{ 1, 2, 3 }": the initialiser bitloom-convert writes, blank after every comma. */
static void initializer(struct text* t, const byte* data, size_t n)
{
    static char digits[256][4];
    static byte lens[256];
    if (!lens[0])
        for (int i = 0; i < 256; ++i)
            lens[i] = (byte)snprintf(digits[i], 4, "%d", i);
    put(t, "{ ", 2);
    for (size_t i = 0; i < n; ++i) {
        if (i)
            put(t, ", ", 2);
        put(t, digits[data[i]], lens[data[i]]);
    }
    put(t, " }", 2);
}

static void declaration(struct text* t, const char* name, const char* suffix, const byte* data,
                        size_t n)
{
    addf(t, "static const unsigned char %s%s[%zu] = ", name, suffix, n);
    initializer(t, data, n);
    put(t, ";\n", 2);
}

static struct picture load(const char* path)
{
    program_inputs[input_count < 64 ? input_count++ : 63] = path;
    FILE* f = fopen(path, "rb");
    if (!f)
        die(1, path, strerror(errno));
    struct stat st;
    fstat(fileno(f), &st);
    byte* file = malloc((size_t)st.st_size + 1);
    if (!file || fread(file, 1, (size_t)st.st_size, f) != (size_t)st.st_size)
        die(1, path, "cannot read");
    fclose(f);

    spng_ctx* ctx = spng_ctx_new(0);
    struct spng_ihdr ihdr;
    size_t size;
    if (!ctx || spng_set_png_buffer(ctx, file, (size_t)st.st_size) || spng_get_ihdr(ctx, &ihdr))
        die(1, path, "not a PNG file");
    if (!((ihdr.color_type == SPNG_COLOR_TYPE_TRUECOLOR_ALPHA && ihdr.bit_depth == 8) ||
          ihdr.color_type == SPNG_COLOR_TYPE_INDEXED))
        die(1, path, "only 8-bit RGBA and palette PNGs are handled");
    if (spng_decoded_image_size(ctx, SPNG_FMT_RGBA8, &size))
        die(1, path, "cannot decode");
    byte* rgba = malloc(size);
    if (!rgba || spng_decode_image(ctx, rgba, size, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS))
        die(1, path, "cannot decode");
    spng_ctx_free(ctx);
    free(file);

    struct picture p = {(int)ihdr.width, (int)ihdr.height,
                        malloc((size_t)ihdr.width * ihdr.height)};
    for (size_t i = 0, n = (size_t)p.w * p.h; i < n; ++i) {
        const byte* q = rgba + 4 * i;
        p.px[i] = (byte)(((unsigned)q[0] + q[1] + q[2] <= 383u) | (q[3] >= 128 ? 2 : 0));
    }
    free(rgba);
    return p;
}

/* Packs a w x h window of the picture at (x0, y0), rows of whole bytes, leftmost pixel in
 * bit 7: bit 1 where (px & pick) == want; the bits after a row's last pixel are pad. */
static void pack(const struct picture* p, int x0, int y0, int w, int h, byte pick, byte want,
                 int pad, byte* out)
{
    const int row = (w + 7) / 8;
    memset(out, 0, (size_t)row * h);
    for (int y = 0; y < h; ++y) {
        const byte* line = p->px + (size_t)(y0 + y) * p->w + x0;
        byte* o = out + (size_t)y * row;
        for (int x = 0; x < w; ++x)
            if ((line[x] & pick) == want)
                o[x >> 3] |= (byte)(0x80 >> (x & 7));
        if (pad && (w & 7))
            o[row - 1] |= (byte)(0xff >> (w & 7));
    }
}

/* The grid of a tileset picture: columns, rows, origin and pitch, as bitloom-convert cuts. */
static void grid(const struct picture* p, int w, int h, const char* borders, int* columns,
                 int* rows, int* origin, int* px, int* py)
{
    if (!strcmp(borders, "none")) {
        *columns = p->w / w, *rows = p->h / h, *origin = 0, *px = w, *py = h;
    } else if (!strcmp(borders, "separation")) {
        *columns = (p->w + 1) / (w + 1), *rows = (p->h + 1) / (h + 1), *origin = 0;
        *px = w + 1, *py = h + 1;
    } else {
        *columns = (p->w - 1) / (w + 1), *rows = (p->h - 1) / (h + 1), *origin = 1;
        *px = w + 1, *py = h + 1;
    }
    if (*columns < 1 || *rows < 1)
        die(1, "tileset", "not one whole element fits");
}

/* Every element of a tileset, size bytes each, one after another. */
static byte* elements(const struct picture* p, int w, int h, const char* borders, int* count)
{
    int columns, rows, origin, px, py;
    grid(p, w, h, borders, &columns, &rows, &origin, &px, &py);
    const size_t size = (size_t)h * ((w + 7) / 8);
    byte* all = malloc(size * columns * rows);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            pack(p, origin + c * px, origin + r * py, w, h, 1, 1, 0,
                 all + size * (size_t)(r * columns + c));
    *count = columns * rows;
    return all;
}

static uint32_t fnv(const byte* d, size_t n)
{
    uint32_t x = 2166136261u;
    for (size_t i = 0; i < n; ++i)
        x = (x ^ d[i]) * 16777619u;
    return x;
}

/* The map's text: each cell's first equal element (modulo 256), 255 for none. Returns the
 * number of unmatched cells. */
static int map(struct text* t, const struct picture* level, const struct picture* tiles, int w,
               int h, const char* borders, const char* name)
{
    int count;
    const size_t size = (size_t)h * ((w + 7) / 8);
    byte* set = elements(tiles, w, h, borders, &count);
    size_t slots = 16;
    while (slots < 2 * (size_t)count)
        slots *= 2;
    int* table = malloc(slots * sizeof *table);
    memset(table, 0xff, slots * sizeof *table);
    for (int i = 0; i < count; ++i) {
        size_t s = fnv(set + size * i, size) & (slots - 1);
        while (table[s] >= 0 && memcmp(set + size * table[s], set + size * i, size))
            s = (s + 1) & (slots - 1);
        if (table[s] < 0)
            table[s] = i;
    }
    const int columns = level->w / w, rows = level->h / h;
    if (columns < 1 || rows < 1)
        die(1, "map", "not one whole cell fits");
    byte* cell = malloc(size);
    byte* indices = malloc((size_t)columns * rows);
    int unmatched = 0;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            pack(level, c * w, r * h, w, h, 1, 1, 0, cell);
            size_t s = fnv(cell, size) & (slots - 1);
            while (table[s] >= 0 && memcmp(set + size * table[s], cell, size))
                s = (s + 1) & (slots - 1);
            indices[r * columns + c] = table[s] >= 0 ? (byte)table[s] : 255;
            unmatched += table[s] < 0;
        }
    declaration(t, name, "", indices, (size_t)columns * rows);
    free(set), free(table), free(cell), free(indices);
    return unmatched;
}

static void set(struct text* t, const struct picture* p, int w, int h, const char* borders,
                const char* name)
{
    int count;
    const size_t size = (size_t)h * ((w + 7) / 8);
    byte* all = elements(p, w, h, borders, &count);
    addf(t, "static const unsigned char %s[%d][%zu] = {\n", name, count, size);
    for (int i = 0; i < count; ++i) {
        put(t, "\t", 1);
        initializer(t, all + size * i, size);
        put(t, ",\n", 2);
    }
    put(t, "};\n", 3);
    free(all);
}

static void image(struct text* t, const struct picture* p, int mask, const char* name)
{
    const size_t size = (size_t)p->h * ((p->w + 7) / 8);
    byte* bits = malloc(size);
    /* Dark; with a mask, dark and opaque. */
    pack(p, 0, 0, p->w, p->h, mask ? 3 : 1, mask ? 3 : 1, 0, bits);
    declaration(t, name, "", bits, size);
    if (mask) {
        pack(p, 0, 0, p->w, p->h, 2, 0, pad_ones, bits);
        declaration(t, name, "_mask", bits, size);
    }
    free(bits);
}

/* A C name from a file's name: the part before the last dot, other characters as one _. */
static void name_of(const char* path, char* out, size_t room)
{
    const char* base = strrchr(path, '/');
    base = base ? base + 1 : path;
    const char* dot = strrchr(base, '.');
    size_t n = 0;
    for (const char* c = base; c < (dot ? dot : base + strlen(base)) && n + 8 < room; ++c) {
        const int kept = (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') ||
                         (*c >= '0' && *c <= '9') || *c == '_';
        if (kept)
            out[n++] = *c;
        else if (n == 0 || out[n - 1] != '_')
            out[n++] = '_';
    }
    out[n] = 0;
    if (n == 0 || !((out[0] >= 'a' && out[0] <= 'z') || (out[0] >= 'A' && out[0] <= 'Z'))) {
        memmove(out + 6, out, n + 1);
        memcpy(out, "asset_", 6);
    }
    /* A C keyword, or main, gets a _ after it. */
    static const char keywords[] =
        " alignas asm alignof auto bool break case char const constexpr continue default do"
        " double else enum extern false float for goto if inline int long nullptr register"
        " restrict return short signed sizeof static static_assert struct switch thread_local"
        " true typedef typeof typeof_unqual union unsigned void volatile while main ";
    char word[64];
    if (strlen(out) < 60 && (snprintf(word, sizeof word, " %s ", out), strstr(keywords, word)))
        strcat(out, "_");
}

static void upper(const char* s, char* out)
{
    for (; *s; ++s)
        *out++ = (*s >= 'a' && *s <= 'z') ? (char)(*s - 32) : *s;
    *out = 0;
}

static int is_stdout(const char* path)
{
    return !path || !strcmp(path, "-") || !strcmp(path, "/dev/stdout");
}

/* Writes the text to path: standard output; a device in place; a regular file left as it is
 * when it holds the text already, else replaced by a new file renamed over it. */
static void write_out(const struct text* t, const char* path)
{
    if (is_stdout(path)) {
        if (fwrite(t->at, 1, t->len, stdout) != t->len || fflush(stdout))
            die(1, "standard output", "cannot write");
        return;
    }
    struct stat st;
    const int exists = stat(path, &st) == 0;
    if (exists) {
        for (int i = 0; i < input_count; ++i) {
            struct stat in;
            if (stat(program_inputs[i], &in) == 0 && in.st_dev == st.st_dev &&
                in.st_ino == st.st_ino)
                die(1, path, "is also an input; not overwritten");
        }
    }
    if (exists && !S_ISREG(st.st_mode)) {
        int fd = open(path, O_WRONLY | O_CLOEXEC);
        if (fd < 0 || write(fd, t->at, t->len) != (ssize_t)t->len || close(fd))
            die(1, path, strerror(errno));
        return;
    }
    if (exists && (size_t)st.st_size == t->len) {
        int fd = open(path, O_RDONLY | O_CLOEXEC);
        char* old = malloc(t->len + 1);
        const int same =
            fd >= 0 && read(fd, old, t->len) == (ssize_t)t->len && memcmp(old, t->at, t->len) == 0;
        free(old);
        if (fd >= 0)
            close(fd);
        if (same)
            return;
    }
    char target[4096], temporary[4200];
    struct stat link;
    if (lstat(path, &link) == 0 && S_ISLNK(link.st_mode) && realpath(path, target)) {
    } else {
        snprintf(target, sizeof target, "%s", path);
    }
    int fd = -1;
    srand((unsigned)getpid());
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        snprintf(temporary, sizeof temporary, "%s.%x.tmp", target, (unsigned)rand() & 0xffffff);
        fd = open(temporary, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            die(1, path, strerror(errno));
    }
    if (fd < 0 || write(fd, t->at, t->len) != (ssize_t)t->len ||
        (exists && fchmod(fd, st.st_mode & 07777)) || close(fd) || rename(temporary, target)) {
        unlink(temporary);
        die(1, path, strerror(errno));
    }
}

int main(int argc, char** argv)
{
    const char *command = NULL, *output = NULL, *name = NULL, *tileset = NULL;
    const char* borders = "full";
    const char* files[64];
    int nfiles = 0, mask = 0, w = 0, h = 0;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        const int more = i + 1 < argc;
        if (!strcmp(a, "--pad-ones"))
            pad_ones = 1;
        else if (!strcmp(a, "--mask"))
            mask = 1;
        else if ((!strcmp(a, "-o") || !strcmp(a, "--output")) && more)
            output = argv[++i];
        else if (!strcmp(a, "--name") && more)
            name = argv[++i];
        else if (!strcmp(a, "--tileset") && more)
            tileset = argv[++i];
        else if (!strcmp(a, "--borders") && more)
            borders = argv[++i];
        else if (!strcmp(a, "--size") && more) {
            if (sscanf(argv[++i], "%dx%d", &w, &h) != 2 || w < 1 || h < 1)
                die(64, a, "expected WxH");
        } else if (a[0] == '-' && a[1])
            die(64, a, "unknown option");
        else if (!command)
            command = a;
        else if (nfiles < 64)
            files[nfiles++] = a;
        else
            die(64, a, "at most 64 pictures");
    }
    if (!command || nfiles < 1)
        die(64, "usage", "pngc [--pad-ones] image|set|map|manifest PICTURE... (see its source)");

    struct text t = {0};
    int status = 0;
    if (!strcmp(command, "manifest")) {
        char guard[4000] = "", n[4000], prefix[4000];
        if (!is_stdout(output)) {
            name_of(output, n, sizeof n);
            upper(n, guard);
            addf(&t, "#ifndef %s_H\n#define %s_H\n\n", guard, guard);
        }
        for (int i = 0; i < nfiles; ++i) {
            struct picture p = load(files[i]);
            name_of(files[i], n, sizeof n);
            upper(n, prefix);
            addf(&t, "%s#define %s_WIDTH %d\n#define %s_HEIGHT %d\n", i ? "\n" : "", prefix, p.w,
                 prefix, p.h);
            image(&t, &p, mask, n);
            free(p.px);
        }
        if (guard[0])
            addf(&t, "\n#endif /* %s_H */\n", guard);
    } else if (nfiles != 1) {
        die(64, command, "one picture");
    } else if (!strcmp(command, "image")) {
        struct picture p = load(files[0]);
        image(&t, &p, mask, name ? name : "image");
    } else if (!strcmp(command, "set") || !strcmp(command, "map")) {
        if (w < 1)
            die(64, command, "needs --size WxH");
        struct picture p = load(files[0]);
        if (!strcmp(command, "set")) {
            set(&t, &p, w, h, borders, name ? name : "set");
        } else {
            if (!tileset)
                die(64, command, "needs --tileset");
            struct picture tiles = load(tileset);
            if (map(&t, &p, &tiles, w, h, borders, name ? name : "map") > 0) {
                fprintf(stderr, "pngc: %s: cells match no element\n", files[0]);
                status = 2;
            }
        }
    } else {
        die(64, command, "unknown command");
    }
    write_out(&t, output);
    return status;
}
