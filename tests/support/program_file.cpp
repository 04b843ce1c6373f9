/*
 * Turns a program file's bytes and a module's resources into plain values that can be compared.
 * FileBytes supplies the input of KindOfImage, and ResourceBytes copies out a resource that
 * ReadDialogTemplate can take apart through the bounds-checked Reader. ParseManifest works on text
 * alone, keeping a stack of namespace scopes as it goes. No state outlives a call, and only the
 * dialog reader explains a failure in words.
 */
#include "tests/support/program_file.h"

#include <cctype>
#include <cstdio>
#include <cstring>

std::vector<BYTE> FileBytes(const std::wstring& path) {
    std::vector<BYTE> bytes;
    // Binary mode, because text mode would turn CR LF pairs into LF and change the bytes.
    FILE* file = _wfopen(path.c_str(), L"rb");
    if (file == nullptr) return bytes;
    BYTE buffer[4096];
    // Appends only the n bytes just read, as the last block is usually short: a file of 5000 bytes
    // arrives as 4096 and then 904.
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) bytes.insert(bytes.end(), buffer, buffer + n);
    std::fclose(file);
    return bytes;
}

PeKind KindOfImage(const std::vector<BYTE>& image) {
    const size_t size = image.size();
    PeKind kind;
    IMAGE_DOS_HEADER dos;
    if (size < sizeof dos) return kind;
    // Copied out rather than cast, since a byte vector promises no alignment for the header
    // structures.
    std::memcpy(&dos, image.data(), sizeof dos);
    const size_t nt = static_cast<size_t>(dos.e_lfanew);
    // Room is needed for the 4-byte signature, the 20-byte file header and the magic. With
    // e_lfanew at 128, the machine is at 132 and the magic at 152, so at least 154 bytes are
    // required.
    if (dos.e_magic != IMAGE_DOS_SIGNATURE || nt + 4 + sizeof(IMAGE_FILE_HEADER) + sizeof(WORD) > size) return kind;
    std::memcpy(&kind.machine, image.data() + nt + 4 + offsetof(IMAGE_FILE_HEADER, Machine), sizeof kind.machine);
    // The magic is the first word of the optional header in PE32 and PE32+ alike, so it can be
    // read before knowing which one this is.
    std::memcpy(&kind.magic, image.data() + nt + 4 + sizeof(IMAGE_FILE_HEADER), sizeof kind.magic);
    return kind;
}

std::vector<BYTE> ResourceBytes(HMODULE module, LPCWSTR type, LPCWSTR name) {
    // FindResourceW takes the name before the type, the reverse of this function's own order.
    HRSRC found = FindResourceW(module, name, type);
    if (found == nullptr) return {};
    HGLOBAL loaded = LoadResource(module, found);
    const BYTE* bytes = static_cast<const BYTE*>(LockResource(loaded));
    if (bytes == nullptr) return {};
    // The locked bytes belong to the module, so they are copied and the result may outlive it.
    // Nothing has to be freed here.
    return std::vector<BYTE>(bytes, bytes + SizeofResource(module, found));
}

namespace {

// A resource id is either a string pointer or a small number stored in the pointer itself, which
// must not be dereferenced. The number 24 becomes "#24".
std::wstring ResourceId(LPCWSTR id) {
    return IS_INTRESOURCE(id) ? L"#" + std::to_wstring(reinterpret_cast<ULONG_PTR>(id)) : std::wstring(id);
}

// The last argument is the caller's vector, passed through as an integer. Returning FALSE would
// end the enumeration early.
BOOL CALLBACK CollectType(HMODULE, LPWSTR type, LONG_PTR out) {
    reinterpret_cast<std::vector<std::wstring>*>(out)->push_back(ResourceId(type));
    return TRUE;
}

BOOL CALLBACK CollectName(HMODULE, LPCWSTR, LPWSTR name, LONG_PTR out) {
    reinterpret_cast<std::vector<std::wstring>*>(out)->push_back(ResourceId(name));
    return TRUE;
}

// Walks the bytes of a resource; a read past the end gives zeros and is
// remembered, with the offset it happened at.
class Reader {
public:
    // Borrows the bytes, which must outlive the reader.
    Reader(const BYTE* data, size_t size) : data_(data), size_(size) {}

    template <typename T>
    T read() {
        T value{};
        // Only the first overrun is remembered, and moving to the end makes later reads fail too.
        // With 10 bytes and the offset at 8, a DWORD read gives 0 and records 8.
        if (offset_ + sizeof(T) > size_) {
            if (!overran_) overrunAt_ = offset_;
            overran_ = true;
            offset_ = size_;
            return value;
        }
        std::memcpy(&value, data_ + offset_, sizeof(T));
        offset_ += sizeof(T);
        return value;
    }
    std::wstring readString() {
        std::wstring text;
        // The terminating zero is consumed as well, so the offset ends on the field that follows.
        for (WORD c = read<WORD>(); c != 0 && offset_ < size_; c = read<WORD>()) text += static_cast<wchar_t>(c);
        return text;
    }
    NameOrOrdinal readNameOrOrdinal() {
        NameOrOrdinal name;
        const WORD first = read<WORD>();
        // The first word decides: 0xFFFF announces an ordinal in the next word, 0 means nothing is
        // given, and any other value is already the first character of a string.
        if (first == 0xFFFF) {
            name.isOrdinal = true;
            name.ordinal = read<WORD>();
        } else if (first != 0) {
            // Steps back so that readString sees that first character again. A read past the end
            // gives 0 and so never gets here.
            offset_ -= sizeof(WORD);
            name.text = readString();
        }
        return name;
    }
    // Rounds up from the start of the data: 13 becomes 16, and 16 stays 16.
    void alignToDword() { offset_ = (offset_ + 3) & ~static_cast<size_t>(3); }
    void skip(size_t bytes) { offset_ += bytes; }
    size_t offset() const { return offset_; }
    bool overran() const { return overran_; }
    size_t overrunAt() const { return overrunAt_; }

private:
    const BYTE* data_;
    size_t size_;
    size_t offset_ = 0;
    bool overran_ = false;
    size_t overrunAt_ = 0;
};

}  // namespace

std::vector<std::wstring> ResourceTypes(HMODULE module) {
    std::vector<std::wstring> types;
    // The callback runs before this call returns, so handing it the address of a local vector is
    // sound.
    EnumResourceTypesW(module, CollectType, reinterpret_cast<LONG_PTR>(&types));
    return types;
}

std::vector<std::wstring> ResourceNames(HMODULE module, LPCWSTR type) {
    std::vector<std::wstring> names;
    // A type the module does not have leaves the list empty.
    EnumResourceNamesW(module, type, CollectName, reinterpret_cast<LONG_PTR>(&names));
    return names;
}

bool ReadDialogTemplate(const std::vector<BYTE>& bytes, DialogTemplate* dialog, std::string* error) {
    *dialog = DialogTemplate{};
    Reader r(bytes.data(), bytes.size());
    DialogHeader& h = dialog->header;
    h.version = r.read<WORD>();
    h.signature = r.read<WORD>();
    // These two words mark the extended layout. The older template has its style in this place, so
    // reading on would give meaningless fields.
    if (h.version != 1 || h.signature != 0xFFFF) {
        *error = "not an extended template (version " + std::to_string(h.version) + ", signature " +
                 std::to_string(h.signature) + ")";
        return false;
    }
    // The reads follow the stored layout exactly. Each one moves the offset, so none can be left
    // out or reordered.
    h.helpId = r.read<DWORD>();
    h.exStyle = r.read<DWORD>();
    h.style = r.read<DWORD>();
    h.itemCount = r.read<WORD>();
    // The comma operator evaluates from left to right, which keeps the four reads in stored order.
    h.x = r.read<short>(), h.y = r.read<short>(), h.cx = r.read<short>(), h.cy = r.read<short>();
    h.menu = r.readNameOrOrdinal();
    h.windowClass = r.readNameOrOrdinal();
    h.title = r.readString();
    // The font fields are read without looking at the style, so the template must carry them.
    h.pointSize = r.read<WORD>();
    h.weight = r.read<WORD>();
    h.italic = r.read<BYTE>();
    h.charset = r.read<BYTE>();
    h.typeface = r.readString();

    // The overrun test keeps a large item count over short data from adding thousands of zero
    // items; the item in which the data ran out is still added.
    for (WORD i = 0; i < h.itemCount && !r.overran(); ++i) {
        // Each item starts on a DWORD boundary, while the strings before it may end on any word.
        r.alignToDword();
        DialogItem item;
        item.helpId = r.read<DWORD>();
        item.exStyle = r.read<DWORD>();
        item.style = r.read<DWORD>();
        item.x = r.read<short>(), item.y = r.read<short>(), item.cx = r.read<short>(), item.cy = r.read<short>();
        item.id = r.read<DWORD>();
        item.windowClass = r.readNameOrOrdinal();
        item.title = r.readNameOrOrdinal();
        item.extraCount = r.read<WORD>();
        r.skip(item.extraCount);
        dialog->items.push_back(item);
    }
    r.alignToDword();
    dialog->end = r.offset();
    // On failure the dialog keeps what was read up to then, with zeros for the rest.
    if (r.overran()) {
        *error = "the template ends early at byte " + std::to_string(r.overrunAt());
        return false;
    }
    return true;
}

std::ostream& operator<<(std::ostream& out, const ManifestElement& e) {
    out << std::string(static_cast<size_t>(e.depth) * 2, ' ') << "{" << e.ns << "}" << e.name;
    // The attributes sit in a map, so they print sorted by name and not in document order.
    for (const auto& a : e.attributes) out << " " << a.first << "=\"" << a.second << "\"";
    return out;
}

std::vector<ManifestElement> ParseManifest(const std::string& xml) {
    std::vector<ManifestElement> elements;
    // One scope for each open element on top of an empty base, so the depth is the size less one:
    // 0 for the root, 1 for its children.
    std::vector<std::map<std::string, std::string>> scopes{{}};  // prefix -> namespace
    size_t i = 0;
    while (i < xml.size()) {
        if (xml[i] != '<') {
            if (!isspace(static_cast<unsigned char>(xml[i]))) {
                // A run of text up to the next tag gives one entry, however long it is.
                elements.push_back({static_cast<int>(scopes.size()) - 1, "", "#text", {}});
                while (i < xml.size() && xml[i] != '<') ++i;
                continue;
            }
            ++i;
            continue;
        }
        if (xml.compare(i, 2, "<?") == 0) {
            i = xml.find("?>", i);
            // A declaration without its end takes the scan to the end of the text, as do an
            // unclosed comment and an unclosed end tag below.
            i = (i == std::string::npos) ? xml.size() : i + 2;
            continue;
        }
        if (xml.compare(i, 4, "<!--") == 0) {
            elements.push_back({static_cast<int>(scopes.size()) - 1, "", "#comment", {}});
            i = xml.find("-->", i);
            i = (i == std::string::npos) ? xml.size() : i + 3;
            continue;
        }
        if (xml.compare(i, 2, "</") == 0) {
            i = xml.find('>', i);
            i = (i == std::string::npos) ? xml.size() : i + 1;
            // The base scope is never popped, so a stray end tag cannot leave the stack empty for
            // the back() call below.
            if (scopes.size() > 1) scopes.pop_back();
            continue;
        }
        const size_t end = xml.find('>', i);
        // A start tag that is never closed ends the scan; the elements found so far are returned.
        if (end == std::string::npos) break;
        std::string tag = xml.substr(i + 1, end - i - 1);
        i = end + 1;
        const bool selfClosing = !tag.empty() && tag.back() == '/';
        if (selfClosing) tag.pop_back();
        size_t p = 0;
        while (p < tag.size() && !isspace(static_cast<unsigned char>(tag[p]))) ++p;
        const std::string qualified = tag.substr(0, p);
        std::map<std::string, std::string> attributes;
        // A copy of the parent's scope, so declarations made here reach this element and its
        // children and vanish when it closes.
        std::map<std::string, std::string> scope = scopes.back();
        for (;;) {
            while (p < tag.size() && isspace(static_cast<unsigned char>(tag[p]))) ++p;
            if (p >= tag.size()) break;
            const size_t equals = tag.find('=', p);
            if (equals == std::string::npos) break;
            std::string key = tag.substr(p, equals - p);
            while (!key.empty() && isspace(static_cast<unsigned char>(key.back()))) key.pop_back();
            const size_t open = tag.find_first_of("\"'", equals);
            if (open == std::string::npos) break;
            // Looks for the same quote that opened the value, so the other kind may appear inside
            // it.
            const size_t close = tag.find(tag[open], open + 1);
            if (close == std::string::npos) break;
            const std::string value = tag.substr(open + 1, close - open - 1);
            p = close + 1;
            // Namespace declarations go into the scope and not among the attributes; an empty key
            // holds the default namespace.
            if (key == "xmlns") scope[""] = value;
            else if (key.compare(0, 6, "xmlns:") == 0) scope[key.substr(6)] = value;
            else attributes[key] = value;
        }
        // Resolved only after all attributes are read, because an element may declare its own
        // prefix: with xmlns:a="u", the tag a:b gives namespace u and name b. An undeclared prefix
        // gives an empty namespace.
        const size_t colon = qualified.find(':');
        const std::string prefix = colon == std::string::npos ? "" : qualified.substr(0, colon);
        const std::string local = colon == std::string::npos ? qualified : qualified.substr(colon + 1);
        elements.push_back({static_cast<int>(scopes.size()) - 1, scope[prefix], local, attributes});
        // Pushed after the element is recorded, so its own depth does not count itself. A
        // self-closing one has no end tag to pop a scope and pushes none.
        if (!selfClosing) scopes.push_back(scope);
    }
    return elements;
}
