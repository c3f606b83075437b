// Icons: decoding .ico and PNG data into premultiplied ARGB, window icons.
#include "ui/platform/base/handle_table.h"
#include "ui/platform/host.h"
#include "ui/platform/window/manager.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace uiplatform::wm {

namespace {

// No icon is larger: a side beyond this is a mistake or an attack, and its pixels would take
// gigabytes.
constexpr int kMaxIconSide = 1024;

HandleTable<IconObject>& iconTable() {
    static auto* table = new HandleTable<IconObject>(kIconHandleTag); // windows may outlive statics
    return *table;
}

// A cursor over an in-memory buffer, used by readPng for cairo's PNG stream reader.
struct Reader {
    const unsigned char* data;
    size_t size;
    size_t pos = 0;
};

// A request past the end fails with a read error. cairo reports that through the surface status
// that decodePng checks.
cairo_status_t readPng(void* closure, unsigned char* out, unsigned int length) {
    auto* r = static_cast<Reader*>(closure);
    if (r->pos + length > r->size) return CAIRO_STATUS_READ_ERROR;
    memcpy(out, r->data + r->pos, length);
    r->pos += length;
    return CAIRO_STATUS_SUCCESS;
}

// Decodes a PNG into the icon as premultiplied ARGB32 rows packed without stride padding. Width
// and height are read from IHDR, which must be the first chunk at byte 12, and both are checked
// against kMaxIconSide before cairo decodes anything.
bool decodePng(const unsigned char* data, size_t size, IconObject& icon) {
    static const unsigned char sig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (size < 8 || memcmp(data, sig, 8) != 0) return false;
    // The header tells the size before anything is decoded: a small file may claim a huge image.
    if (size < 24 || memcmp(data + 12, "IHDR", 4) != 0) return false;
    auto be32 = [](const unsigned char* p) {
        return (static_cast<uint32_t>(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
    };
    if (be32(data + 16) > kMaxIconSide || be32(data + 20) > kMaxIconSide) return false;
    Reader r{data, size};
    cairo_surface_t* s = cairo_image_surface_create_from_png_stream(readPng, &r);
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return false;
    }
    // Painting onto a fresh ARGB32 surface gives one pixel layout, whatever format cairo decoded
    // into.
    int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
    cairo_surface_t* argb = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(argb);
    cairo_set_source_surface(cr, s, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(argb);
    icon.width = w;
    icon.height = h;
    // Rows are copied one at a time because the cairo stride may be wider than w*4.
    icon.pixels.resize(static_cast<size_t>(w) * h);
    const unsigned char* px = cairo_image_surface_get_data(argb);
    int stride = cairo_image_surface_get_stride(argb);
    for (int y = 0; y < h; ++y)
        memcpy(&icon.pixels[static_cast<size_t>(y) * w], px + y * stride, static_cast<size_t>(w) * 4);
    cairo_surface_destroy(argb);
    cairo_surface_destroy(s);
    return true;
}

// Little-endian readers for the ICO and BMP header fields.
uint32_t Le32(const unsigned char* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
uint16_t Le16(const unsigned char* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

// A 32-bit BMP icon image (header, XOR bitmap bottom-up with doubled height, AND mask).
bool decodeBmpIcon(const unsigned char* data, size_t size, IconObject& icon) {
    // The height field counts the colour rows and the mask together, so h is half of it. Only the
    // colour rows are read, so transparency comes from the alpha bytes alone. The compression
    // field at offset 16 must be 0. Example: 16 wide and 32 high with a 40-byte header gives 16
    // rows and needs 40 + 16*16*4 = 1064 bytes.
    if (size < 40 || Le32(data) < 40) return false;
    int32_t w = static_cast<int32_t>(Le32(data + 4)), h2 = static_cast<int32_t>(Le32(data + 8));
    uint16_t bpp = Le16(data + 14);
    uint32_t headerSize = Le32(data);
    if (w <= 0 || w > kMaxIconSide || h2 <= 0 || h2 > 2 * kMaxIconSide || bpp != 32 || Le32(data + 16) != 0)
        return false;
    int h = h2 / 2;
    size_t need = headerSize + static_cast<size_t>(w) * h * 4;
    if (size < need) return false;
    icon.width = w;
    icon.height = h;
    icon.pixels.resize(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y) {
        // Rows are stored bottom-up: output row y reads stored row h-1-y.
        const unsigned char* row = data + headerSize + static_cast<size_t>(h - 1 - y) * w * 4;
        for (int x = 0; x < w; ++x) {
            uint32_t b = row[x * 4], g = row[x * 4 + 1], r = row[x * 4 + 2], a = row[x * 4 + 3];
            // Each colour channel is multiplied by alpha/255 to premultiply it. b = 200 with a =
            // 128 becomes 100.
            icon.pixels[static_cast<size_t>(y) * w + x] =
                (a << 24) | ((r * a / 255) << 16) | ((g * a / 255) << 8) | (b * a / 255);
        }
    }
    return true;
}

} // namespace

// An .ico file (the entry closest to the wanted size) or a PNG image.
bool decodeIcon(const unsigned char* data, size_t size, int wantW, int wantH, IconObject& icon) {
    // A whole PNG is tried first. Otherwise the data must be an ICONDIR: reserved 0, type 1, a
    // count, then 16-byte entries. A width or height byte of 0 in an entry means 256.
    if (!data) return false;
    if (decodePng(data, size, icon)) return true;
    if (size < 6 || Le16(data) != 0 || Le16(data + 2) != 1) return false;
    int count = Le16(data + 4);
    if (count <= 0 || size < 6 + static_cast<size_t>(count) * 16) return false;
    int best = -1;
    long bestScore = 0;
    // Picks the entry with the smallest |w-wantW| + |h-wantH|, and ties keep the earlier entry.
    // Example: wanting 32x32 from 16, 32 and 48 pixel entries scores 32, 0 and 32, so the second
    // entry wins.
    for (int i = 0; i < count; ++i) {
        const unsigned char* e = data + 6 + i * 16;
        int w = e[0] ? e[0] : 256, h = e[1] ? e[1] : 256;
        long score = std::abs(w - wantW) + std::abs(h - wantH);
        if (best < 0 || score < bestScore) {
            best = i;
            bestScore = score;
        }
    }
    // Tries the best entry first, then the rest in file order. With four entries and best 2, the
    // passes visit 2, 0, 1, 3. An entry that is out of bounds or fails to decode falls through to
    // the next.
    for (int pass = 0; pass < count; ++pass) {
        int i = pass == 0 ? best : pass - (pass <= best ? 1 : 0);
        if (pass > 0 && i == best) continue;
        const unsigned char* e = data + 6 + i * 16;
        uint32_t bytes = Le32(e + 8), offset = Le32(e + 12);
        // Written as bytes > size - offset so the check cannot overflow, since offset < size is
        // already known.
        if (offset >= size || bytes > size - offset) continue;
        if (decodePng(data + offset, bytes, icon) || decodeBmpIcon(data + offset, bytes, icon)) return true;
    }
    return false;
}

// The table key is the handle. LoadImageW treats a null result as failure.
HICON registerIcon(std::shared_ptr<IconObject> icon) {
    return reinterpret_cast<HICON>(iconTable().insert(std::move(icon)));
}

// A null handle never reaches the table. The returned shared_ptr keeps the object alive even if
// DestroyIcon removes the handle in the meantime.
std::shared_ptr<IconObject> iconFromHandle(HICON h) {
    return h ? iconTable().find(reinterpret_cast<uintptr_t>(h)) : nullptr;
}

// A window keeps whatever icon handle it was given; only a live icon reaches the display.
void applyIcon(Window* w) {
    // Prefers the big icon and falls back to the small one. Nothing happens without a surface or
    // backend. Objects without pixels, such as the system cursors, are skipped.
    if (!w->surface || !manager().backend) return;
    std::shared_ptr<IconObject> o = iconFromHandle(w->iconBig ? w->iconBig : w->iconSmall);
    if (o && !o->pixels.empty())
        manager().backend->setIcon(w->surface, o->width, o->height, o->pixels.data());
}

} // namespace uiplatform::wm

using namespace uiplatform::wm;

// Cursors and LR_SHARED icons are refused. Shared handles stay in sharedIcons and are handed out
// again by later loads.
BOOL WINAPI DestroyIcon(HICON h) {
    std::shared_ptr<IconObject> o = iconFromHandle(h);
    if (!o || o->isCursor || o->shared) {
        SetLastError(ERROR_INVALID_CURSOR_HANDLE);
        return FALSE;
    }
    // Another thread may have destroyed it in the meantime.
    if (!iconTable().remove(reinterpret_cast<uintptr_t>(h))) {
        SetLastError(ERROR_INVALID_CURSOR_HANDLE);
        return FALSE;
    }
    return TRUE;
}

namespace {

// Maps an instance and name key to the one handle that LR_SHARED loads return. Entries are only
// ever added, by LoadImageW.
std::map<std::pair<HINSTANCE, std::wstring>, HICON>& sharedIcons() {
    static auto* map = new std::map<std::pair<HINSTANCE, std::wstring>, HICON>();
    return *map;
}

std::wstring nameKey(LPCWSTR name) {
    // Integer resource ids become "#" followed by the number, so id 32512 keys as #32512, the same
    // key as the string name "#32512".
    if (IS_INTRESOURCE(name)) return L"#" + std::to_wstring(reinterpret_cast<uintptr_t>(name));
    return name;
}

bool resourceBytes(HINSTANCE inst, LPCWSTR name, LPCWSTR type, const unsigned char** data, size_t* size) {
    // False when the resource is not found or its data cannot be locked. Otherwise size is
    // whatever SizeofResource reports.
    HRSRC r = FindResourceW(inst, name, type);
    if (!r) return false;
    HGLOBAL g = LoadResource(inst, r);
    *data = static_cast<const unsigned char*>(LockResource(g));
    *size = SizeofResource(inst, r);
    return *data != nullptr;
}

// A group directory (as resource compilers write it) names the RT_ICON entries by id.
bool decodeGroup(HINSTANCE inst, const unsigned char* data, size_t size, int w, int h, IconObject& icon) {
    // A group directory has the same six-byte header as an .ico, but 14-byte entries whose last
    // two bytes hold the RT_ICON id. The closest entry is chosen with the same size score as
    // decodeIcon, and only that one is loaded.
    if (size < 6 || data[0] || data[1] || data[2] != 1 || data[3]) return false;
    int count = data[4] | (data[5] << 8);
    if (count <= 0 || size < 6 + static_cast<size_t>(count) * 14) return false;
    int best = -1;
    long bestScore = 0;
    for (int i = 0; i < count; ++i) {
        const unsigned char* e = data + 6 + i * 14;
        int ew = e[0] ? e[0] : 256, eh = e[1] ? e[1] : 256;
        long score = std::abs(ew - w) + std::abs(eh - h);
        if (best < 0 || score < bestScore) {
            best = i;
            bestScore = score;
        }
    }
    const unsigned char* e = data + 6 + best * 14;
    WORD id = static_cast<WORD>(e[12] | (e[13] << 8));
    const unsigned char* bytes;
    size_t n;
    if (!resourceBytes(inst, MAKEINTRESOURCEW(id), RT_ICON, &bytes, &n)) return false;
    return decodeIcon(bytes, n, w, h, icon);
}

// Only a regular file is an icon file: a pipe would block the open and a device never end.
FILE* openRegularFile(const std::string& path) {
    // O_NONBLOCK lets open return at once on a FIFO, and it has no effect on reads of a regular
    // file. After fdopen succeeds, the FILE owns the descriptor and fclose closes it.
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return nullptr;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return nullptr;
    }
    FILE* f = fdopen(fd, "rb");
    if (!f) close(fd);
    return f;
}

// Resamples to w by h with cairo's good filter. Nothing changes when the size already matches or a
// side is not positive. Example: 16x16 to 32x32 scales by 2 on each axis.
void scaleIcon(IconObject& icon, int w, int h) {
    if ((w == icon.width && h == icon.height) || w <= 0 || h <= 0) return;
    // The source wraps the current pixel buffer without copying, with a stride of width*4 that
    // matches the packed vector. That is why icon.pixels is replaced only after src is destroyed.
    cairo_surface_t* src =
        cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(icon.pixels.data()),
                                            CAIRO_FORMAT_ARGB32, icon.width, icon.height, icon.width * 4);
    cairo_surface_t* dst = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(dst);
    cairo_scale(cr, static_cast<double>(w) / icon.width, static_cast<double>(h) / icon.height);
    cairo_set_source_surface(cr, src, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(dst);
    std::vector<uint32_t> out(static_cast<size_t>(w) * h);
    const unsigned char* px = cairo_image_surface_get_data(dst);
    int stride = cairo_image_surface_get_stride(dst);
    for (int y = 0; y < h; ++y)
        memcpy(&out[static_cast<size_t>(y) * w], px + y * stride, static_cast<size_t>(w) * 4);
    cairo_surface_destroy(dst);
    cairo_surface_destroy(src);
    icon.pixels = std::move(out);
    icon.width = w;
    icon.height = h;
}

// The system's application icon: a blue rounded square with a white bar.
void systemIcon(IconObject& icon, int size) {
    // The square is inset by size/8 on each side. The bar starts at row size/4 and is max(1,
    // size/8) rows tall. Example: size 32 fills 4..27 on both axes, with the bar on rows 8..11.
    // Pixels outside stay fully transparent.
    icon.width = icon.height = size;
    icon.pixels.assign(static_cast<size_t>(size) * size, 0);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            bool inside = x >= size / 8 && x < size - size / 8 && y >= size / 8 && y < size - size / 8;
            bool bar = y >= size / 4 && y < size / 4 + std::max(1, size / 8) && inside;
            if (inside) icon.pixels[static_cast<size_t>(y) * size + x] = bar ? 0xffffffffu : 0xff2a6fd0u;
        }
    }
}

} // namespace

HANDLE WINAPI LoadImageW(HINSTANCE inst, LPCWSTR name, UINT type, int cx, int cy, UINT flags) {
    if (!name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Cursor requests go to LoadCursorW, with the size and every flag except LR_LOADFROMFILE
    // ignored. Bitmaps report ERROR_NOT_SUPPORTED, and any other type is invalid.
    if (type == IMAGE_CURSOR) {
        if (flags & LR_LOADFROMFILE) {
            SetLastError(ERROR_NOT_SUPPORTED);
            return nullptr;
        }
        return LoadCursorW(inst, name);
    }
    if (type != IMAGE_ICON) {
        SetLastError(type == IMAGE_BITMAP ? ERROR_NOT_SUPPORTED : ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (cx < 0 || cy < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (cx > kMaxIconSide || cy > kMaxIconSide) { // no such image can be made
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    // A zero size means the system icon metric. LoadIconW passes 0, 0 and so asks for SM_CXICON by
    // SM_CYICON.
    int wantW = cx ? cx : GetSystemMetrics(SM_CXICON), wantH = cy ? cy : GetSystemMetrics(SM_CYICON);
    // A file name gets a "|file" suffix, so it never shares a cache entry with a resource of the
    // same name and instance.
    auto key = std::make_pair(inst, nameKey(name) + ((flags & LR_LOADFROMFILE) ? L"|file" : L""));
    // A cached shared handle is returned before any decoding, whatever size this call asks for.
    if (flags & LR_SHARED) {
        Lock lock(manager().mutex);
        auto it = sharedIcons().find(key);
        if (it != sharedIcons().end()) return it->second;
    }
    auto icon = std::make_shared<IconObject>();
    bool ok = false;
    if (flags & LR_LOADFROMFILE) {
        std::string path = uiplatform::HostPathFromWindows(name);
        FILE* f = path.empty() ? nullptr : openRegularFile(path);
        if (f) {
            std::vector<unsigned char> bytes;
            unsigned char buffer[65536];
            size_t n;
            // Reading stops once 64 MiB are gathered, so a larger file is decoded from its first
            // 64 MiB. An empty file reaches decodeIcon with no bytes and ends as
            // ERROR_INVALID_DATA.
            while ((n = fread(buffer, 1, sizeof buffer, f)) > 0 && bytes.size() < (64u << 20))
                bytes.insert(bytes.end(), buffer, buffer + n);
            fclose(f);
            ok = decodeIcon(bytes.data(), bytes.size(), wantW, wantH, *icon);
        } else {
            SetLastError(ERROR_FILE_NOT_FOUND);
            return nullptr;
        }
    } else if (!inst && IS_INTRESOURCE(name)) {
        int id = static_cast<int>(reinterpret_cast<uintptr_t>(name));
        if (id < 32512 || id > 32518) {
            SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
            return nullptr;
        }
        systemIcon(*icon, wantW);
        ok = true;
    } else {
        const unsigned char* data;
        size_t size;
        // A group resource is tried first as whole-file data, then as a group directory. A lone
        // RT_ICON resource is decoded directly.
        if (resourceBytes(inst, name, RT_GROUP_ICON, &data, &size)) {
            ok = decodeIcon(data, size, wantW, wantH, *icon) ||
                 decodeGroup(inst, data, size, wantW, wantH, *icon);
        } else if (resourceBytes(inst, name, RT_ICON, &data, &size)) {
            ok = decodeIcon(data, size, wantW, wantH, *icon);
        } else {
            SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
            return nullptr;
        }
    }
    if (!ok) {
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    // Scaling happens only when a size was asked for or LR_DEFAULTSIZE is set. Otherwise the
    // decoded entry keeps its own size.
    if (cx || cy || (flags & LR_DEFAULTSIZE)) scaleIcon(*icon, wantW, wantH);
    // Set before registering, so DestroyIcon refuses the handle from the moment it exists.
    icon->shared = (flags & LR_SHARED) != 0;
    HICON h = registerIcon(icon);
    if (!h) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    // The lookup and the insert are separate locked steps, so two threads may both decode. The one
    // that loses the insert removes its own handle and returns the winner's.
    if (flags & LR_SHARED) {
        Lock lock(manager().mutex);
        auto [it, added] = sharedIcons().emplace(key, h);
        if (!added) { // another thread loaded it meanwhile: one handle for everybody
            iconTable().remove(reinterpret_cast<uintptr_t>(h));
            return it->second;
        }
    }
    return h;
}

// Always a shared, default-sized load, so repeated calls with the same instance and name return
// the same handle.
HICON WINAPI LoadIconW(HINSTANCE inst, LPCWSTR name) {
    return static_cast<HICON>(LoadImageW(inst, name, IMAGE_ICON, 0, 0, LR_DEFAULTSIZE | LR_SHARED));
}
