/*
 * Resolves an asset path to a disk file or to embedded bytes, then serves it as text, bytes, a
 * stream or a real file. Every public reader goes through Locate, which tries a rooted file, then
 * the relative path under the assets root, then the embedded table; the resulting Located picks
 * the reading route. The assets root is computed lazily and kept under a mutex, and
 * OverrideAssetsRootDir can replace it at any time. Text is converted from any byte-order mark to
 * UTF-8, embedded streams read the bytes in place, and embedded assets become real files through
 * exclusively created temporary copies.
 */
#include "platform/AssetLoader.h"

#include "platform/EmbeddedAssets.h"
#include "core/Numeric.h"
#include "platform/Utf8.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <streambuf>
#include <system_error>

namespace Orvanti::Core {

namespace fs = std::filesystem;

namespace {

// Stored embedded names start with this; FindResourceName prepends it before comparing.
constexpr std::string_view kResourcePrefix = "Orvanti.Assets.";
// How many folders FindAssetsRoot inspects, starting with the executable's own.
constexpr int kRootSearchDepth = 8;

// Guards g_root, which stays empty until the first GetAssetsRootDir call or an override.
std::mutex g_rootMutex;
std::optional<std::string> g_root;

using Num::EqualsIgnoreCase;

// Both separators become '.', the form stored names are compared in.
std::string DottedName(std::string_view name) {
    std::string out(name);
    for (char& c : out)
        if (c == '\\' || c == '/') c = '.';
    return out;
}

// Only a leading '/' counts as rooted; a Windows drive path is treated as relative.
bool IsRooted(std::string_view path) { return !path.empty() && path.front() == '/'; }

// Errors such as a missing entry or no permission are absorbed by the error_code and count as
// false.
bool IsRegularFile(const fs::path& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

bool IsDirectory(const fs::path& path) {
    std::error_code ec;
    return fs::is_directory(path, ec);
}

// Follows the /proc/self/exe link to the real executable; if that fails, the search starts at the
// working directory.
fs::path ExecutableDir() {
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec || exe.empty()) return fs::path(".");
    return exe.parent_path();
}

// Where a found asset lives: a disk file or embedded bytes.
struct Located {
    // The relative form used for lookups and error messages; it is the rooted path itself when a
    // rooted file was found.
    std::string Relative;
    std::optional<fs::path> File;
    std::optional<std::span<const std::byte>> Bytes;
    bool Found() const { return File.has_value() || Bytes.has_value(); }
};

// When found, exactly one of File or Bytes is set; when nothing matched, neither is.
Located Locate(std::string_view path) {
    Located result;
    if (IsRooted(path) && IsRegularFile(fs::path(path))) {
        result.Relative = std::string(path);
        result.File = fs::path(path);
        return result;
    }
    // A rooted path outside the assets root stays rooted here, and fs::path's / then yields that
    // path alone, so the disk check below repeats on it before the resource lookup.
    result.Relative = AssetLoader::ToRelative(path);
    // Scene files written on Windows use '\'; on disk here only '/' separates folders.
    std::string diskRelative = result.Relative;
    for (char& c : diskRelative)
        if (c == '\\') c = '/';
    const fs::path candidate = fs::path(AssetLoader::GetAssetsRootDir()) / diskRelative;
    // An empty relative path would name the root folder itself, so it goes straight to the
    // embedded lookup.
    if (!result.Relative.empty() && IsRegularFile(candidate)) {
        result.File = candidate;
        return result;
    }
    result.Bytes = AssetLoader::OpenResource(result.Relative);
    return result;
}

AssetTooLargeError TooLarge(const fs::path& file, uintmax_t size, uintmax_t limit) {
    return AssetTooLargeError("Bestand te groot: " + file.string() + " (" + std::to_string(size) + " bytes, grens " +
                              std::to_string(limit) + ")");
}

std::vector<uint8_t> ReadFileBytes(const fs::path& file, uintmax_t limit) {
    AssetLoader::CheckFileSize(file, limit);
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::system_error(errno, std::generic_category(), "kan '" + file.string() + "' niet openen");
    std::vector<uint8_t> bytes;
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    in.seekg(0, std::ios::beg);
    // The file may have grown since it was measured.
    if (size > 0 && static_cast<uintmax_t>(size) > limit) throw TooLarge(file, static_cast<uintmax_t>(size), limit);
    // An empty file gives an empty vector without any read call.
    if (size > 0) bytes.resize(static_cast<size_t>(size));
    if (size > 0 && !in.read(reinterpret_cast<char*>(bytes.data()), size))
        throw std::runtime_error("kan '" + file.string() + "' niet lezen");
    return bytes;
}

// Embedded bytes are copied without a size check; only disk files are held to the limit.
std::vector<uint8_t> ReadLocated(const Located& where, uintmax_t limit) {
    if (where.File) return ReadFileBytes(*where.File, limit);
    const auto* begin = reinterpret_cast<const uint8_t*>(where.Bytes->data());
    return std::vector<uint8_t>(begin, begin + where.Bytes->size());
}

// UTF-16/32 text behind a byte-order mark, re-encoded as UTF-8.
std::string DecodeWide(const uint8_t* data, size_t size, int unitBytes, bool bigEndian) {
    std::string out;
    out.reserve(size);
    const auto unitAt = [&](size_t i) {
        uint32_t v = 0;
        for (int b = 0; b < unitBytes; ++b) {
            const uint32_t byte = data[i + static_cast<size_t>(b)];
            v |= bigEndian ? byte << (8 * (unitBytes - 1 - b)) : byte << (8 * b);
        }
        return v;
    };
    const size_t step = static_cast<size_t>(unitBytes);
    for (size_t i = 0; i + step <= size; i += step) {
        uint32_t cp = unitAt(i);
        // A high surrogate joins the next unit when that is a low surrogate: D83D then DE00 gives
        // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. Without one, including at the end of the data,
        // it becomes the replacement character and the next unit is decoded on its own.
        if (unitBytes == 2 && cp >= 0xD800 && cp <= 0xDBFF) {
            const uint32_t low = (i + 2 * step <= size) ? unitAt(i + step) : 0;
            if (low >= 0xDC00 && low <= 0xDFFF) {
                cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                i += step;
            } else {
                cp = Platform::kReplacementChar;
            }
        }
        Platform::AppendUtf8(out, static_cast<char32_t>(cp));
    }
    // Leftover bytes that do not fill a unit add one replacement character, e.g. 5 bytes of UTF-16
    // give two units and one mark.
    if (size % step != 0) Platform::AppendUtf8(out, Platform::kReplacementChar);
    return out;
}

std::string DecodeText(const std::vector<uint8_t>& bytes) {
    const uint8_t* d = bytes.data();
    const size_t n = bytes.size();
    // UTF-32 LE first: its mark starts with the UTF-16 LE mark.
    if (n >= 4 && d[0] == 0xFF && d[1] == 0xFE && d[2] == 0 && d[3] == 0) return DecodeWide(d + 4, n - 4, 4, false);
    if (n >= 4 && d[0] == 0 && d[1] == 0 && d[2] == 0xFE && d[3] == 0xFF) return DecodeWide(d + 4, n - 4, 4, true);
    // A UTF-8 mark is dropped and the rest passed through unchecked; with no mark at all, the
    // bytes are taken as UTF-8 as they are.
    if (n >= 3 && d[0] == 0xEF && d[1] == 0xBB && d[2] == 0xBF) return std::string(bytes.begin() + 3, bytes.end());
    if (n >= 2 && d[0] == 0xFF && d[1] == 0xFE) return DecodeWide(d + 2, n - 2, 2, false);
    if (n >= 2 && d[0] == 0xFE && d[1] == 0xFF) return DecodeWide(d + 2, n - 2, 2, true);
    return std::string(bytes.begin(), bytes.end());
}

// A read-only, seekable stream buffer over embedded bytes (no copy).
class MemoryStreamBuf : public std::streambuf {
public:
    // The get area spans the whole span; const_cast is needed because streambuf takes char*, and
    // no put area is set, so only reads use it.
    explicit MemoryStreamBuf(std::span<const std::byte> bytes) {
        char* begin = const_cast<char*>(reinterpret_cast<const char*>(bytes.data()));
        setg(begin, begin, begin + bytes.size());
    }

protected:
    // Only the read position moves, as an offset from the start: with 10 bytes, off -3 from end
    // gives 7, and a target before 0 or past the end returns -1 without moving.
    pos_type seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode which) override {
        if (!(which & std::ios_base::in)) return pos_type(off_type(-1));
        off_type base = 0;
        if (dir == std::ios_base::cur) base = gptr() - eback();
        else if (dir == std::ios_base::end) base = egptr() - eback();
        const off_type target = base + off;
        if (target < 0 || target > egptr() - eback()) return pos_type(off_type(-1));
        setg(eback(), eback() + target, egptr());
        return pos_type(target);
    }
    pos_type seekpos(pos_type pos, std::ios_base::openmode which) override {
        return seekoff(off_type(pos), std::ios_base::beg, which);
    }
};

class EmbeddedAssetStream : public std::istream {
public:
    // The istream base is built before m_buffer exists, so it starts with no buffer and init
    // attaches m_buffer once that is constructed.
    explicit EmbeddedAssetStream(std::span<const std::byte> bytes) : std::istream(nullptr), m_buffer(bytes) {
        init(&m_buffer);
    }

private:
    MemoryStreamBuf m_buffer;
};

// Only the last path component is searched, so a dot in a folder name gives no extension:
// img/logo.png gives .png, a.b/file gives an empty string.
std::string ExtensionOf(std::string_view relative) {
    const size_t slash = relative.find_last_of("/\\");
    const std::string_view name = slash == std::string_view::npos ? relative : relative.substr(slash + 1);
    const size_t dot = name.rfind('.');
    return dot == std::string_view::npos ? std::string() : std::string(name.substr(dot));
}

// write may store fewer bytes than asked, so the loop continues from where it stopped, and an
// interrupted call is retried.
void WriteAll(int fd, const std::byte* data, size_t size, const std::string& path) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            throw std::system_error(errno, std::generic_category(), "kan '" + path + "' niet schrijven");
        }
        data += written;
        size -= static_cast<size_t>(written);
    }
}

} // namespace

// Each level checks the shipped layout first, then a development tree's lowercase folder before
// the capitalised one; the climb stops at the filesystem root. The fallback is returned even when
// that folder does not exist.
std::string AssetLoader::FindAssetsRoot(const fs::path& executableDir) {
    fs::path dir = executableDir;
    for (int i = 0; i < kRootSearchDepth; ++i) {
        if (IsDirectory(dir / "Skelbrin.Core" / "Assets")) return (dir / "Skelbrin.Core" / "Assets").string();
        if (IsRegularFile(dir / "CMakeLists.txt")) {
            for (const char* name : {"assets", "Assets"})
                if (IsDirectory(dir / name)) return (dir / name).string();
        }
        const fs::path parent = dir.parent_path();
        if (parent.empty() || parent == dir) break;
        dir = parent;
    }
    return (executableDir / "Assets").string();
}

std::string AssetLoader::GetAssetsRootDir() {
    std::lock_guard lock(g_rootMutex);
    // Computed only on the first call; the returned copy stays valid even if another thread
    // overrides the root afterwards.
    if (!g_root) g_root = FindAssetsRoot(ExecutableDir());
    return *g_root;
}

void AssetLoader::OverrideAssetsRootDir(std::string root) {
    std::lock_guard lock(g_rootMutex);
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    g_root = std::move(root);
}

std::string AssetLoader::ToRelative(std::string_view path) {
    if (!IsRooted(path)) return std::string(path);
    const std::string root = GetAssetsRootDir();
    // Example: root /x/assets and path /X/Assets/img/a.png give img/a.png, since the prefix is
    // matched regardless of case.
    if (path.size() < root.size() || !EqualsIgnoreCase(path.substr(0, root.size()), root)) return std::string(path);
    // The prefix must end at a folder boundary: /x/assets2/a is not under /x/assets.
    if (path.size() == root.size()) return ".";
    if (path[root.size()] != '/') return std::string(path);
    return std::string(path.substr(root.size() + 1));
}

std::optional<std::string> AssetLoader::FindResourceName(std::string_view relativePath) {
    // E.g. img/a.png becomes Orvanti.Assets.img.a.png; every stored name is dotted the same way
    // before the case-insensitive compare, so each lookup scans the whole table until a match.
    const std::string wanted = DottedName(std::string(kResourcePrefix) + std::string(relativePath));
    for (const EmbeddedAsset& asset : EmbeddedAssets())
        if (EqualsIgnoreCase(DottedName(asset.Name), wanted)) return std::string(asset.Name);
    return std::nullopt;
}

std::optional<std::span<const std::byte>> AssetLoader::OpenResource(std::string_view relativePath) {
    const std::optional<std::string> name = FindResourceName(relativePath);
    if (!name) return std::nullopt;
    // The name came from this same table, so this exact-match scan returns the first asset stored
    // under that name.
    for (const EmbeddedAsset& asset : EmbeddedAssets())
        if (asset.Name == *name) return asset.Bytes;
    return std::nullopt;
}

void AssetLoader::CheckFileSize(const fs::path& file, uintmax_t limit) {
    std::error_code ec;
    const uintmax_t size = fs::file_size(file, ec);
    if (!ec && size > limit) throw TooLarge(file, size, limit);
}

bool AssetLoader::Exists(std::string_view path) {
    if (path.empty()) return false;
    // Found() covers both disk and embedded hits; no bytes are read.
    return Locate(path).Found();
}

std::string AssetLoader::ReadAllText(std::string_view path) {
    const Located where = Locate(path);
    if (!where.Found()) throw AssetNotFoundError("Asset niet gevonden (disk noch resource): " + where.Relative);
    // Text gets the smaller cap, and decoding starts only after the whole file is in memory.
    return DecodeText(ReadLocated(where, kMaxTextFileBytes));
}

std::vector<uint8_t> AssetLoader::ReadAllBytes(std::string_view path) {
    const Located where = Locate(path);
    if (!where.Found()) throw AssetNotFoundError("Asset niet gevonden: " + where.Relative);
    return ReadLocated(where, kMaxBinaryFileBytes);
}

std::unique_ptr<std::istream> AssetLoader::OpenStream(std::string_view path) {
    const Located where = Locate(path);
    if (!where.Found()) throw AssetNotFoundError("Asset niet gevonden: " + where.Relative);
    // Embedded assets are served by EmbeddedAssetStream, which reads straight from the program's
    // bytes without a copy.
    if (where.Bytes) return std::make_unique<EmbeddedAssetStream>(*where.Bytes);
    auto file = std::make_unique<std::ifstream>(*where.File, std::ios::binary);
    if (!*file)
        throw std::system_error(errno, std::generic_category(), "kan '" + where.File->string() + "' niet openen");
    return file;
}

AssetFile AssetLoader::MaterializeToFile(std::string_view path) {
    const Located where = Locate(path);
    if (!where.Found()) throw AssetNotFoundError("Asset niet gevonden: " + where.Relative);
    // A disk file is handed back as is, marked non-temporary so the AssetFile never deletes it.
    if (where.File) return AssetFile(where.File->string(), false);

    // Created exclusively by mkstemps (O_EXCL, mode 0600): no other user can pre-create,
    // swap or read the copy, unlike a guessed name opened with a plain create.
    std::error_code ec;
    fs::path tempDir = fs::temp_directory_path(ec);
    if (ec || tempDir.empty()) tempDir = "/tmp";
    const std::string extension = ExtensionOf(where.Relative);
    // The extension follows the six X's, so mkstemps is given its length to leave it untouched;
    // the X's are replaced inside pattern itself, which then names the created file.
    std::string pattern = (tempDir / "orvanti_XXXXXX").string() + extension;
    const int fd = ::mkstemps(pattern.data(), static_cast<int>(extension.size()));
    if (fd < 0) throw std::system_error(errno, std::generic_category(), "kan geen tijdelijk bestand maken in " + tempDir.string());
    AssetFile file(pattern, true); // deletes the copy again if writing fails
    try {
        ::fchmod(fd, S_IRUSR | S_IWUSR);
        WriteAll(fd, where.Bytes->data(), where.Bytes->size(), pattern);
    } catch (...) {
        ::close(fd);
        throw;
    }
    // A failed close throws, and the AssetFile going out of scope then deletes the copy.
    if (::close(fd) != 0) throw std::system_error(errno, std::generic_category(), "kan '" + pattern + "' niet sluiten");
    // Returning moves ownership to the caller, whose AssetFile decides when the copy is deleted.
    return file;
}

} // namespace Orvanti::Core
