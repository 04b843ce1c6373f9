// The shipped program's file read as data, for the tests of what it carries:
// its bytes and PE kind, its resources, the extended dialog template field by
// field, and the elements of its manifest's XML. Nothing here judges: a reader
// says what it found, or why it found nothing. <windows.h> only.
#pragma once

#include <windows.h>

#include <cstddef>
#include <map>
#include <ostream>
#include <string>
#include <vector>

// A whole file; empty when it cannot be read.
std::vector<BYTE> FileBytes(const std::wstring& path);

// The machine (IMAGE_FILE_HEADER.Machine) and the optional header's magic (PE32
// or PE32+) of a PE file's bytes; both 0 when the bytes are no PE image.
struct PeKind {
    WORD machine = 0;
    WORD magic = 0;
};
PeKind KindOfImage(const std::vector<BYTE>& image);

// The bytes of one resource of a module (loaded as data or not); empty when
// there is no such resource.
std::vector<BYTE> ResourceBytes(HMODULE module, LPCWSTR type, LPCWSTR name);

// The types and the names of a module's resources as "#N" for an ordinal and
// the text itself for a name, in the order the module lists them.
std::vector<std::wstring> ResourceTypes(HMODULE module);
std::vector<std::wstring> ResourceNames(HMODULE module, LPCWSTR type);

// A resource name or class as a template stores it: a string or an ordinal.
struct NameOrOrdinal {
    bool isOrdinal = false;
    WORD ordinal = 0;
    std::wstring text;
};

struct DialogHeader {
    WORD version = 0, signature = 0;
    DWORD helpId = 0, exStyle = 0, style = 0;
    WORD itemCount = 0;
    short x = 0, y = 0, cx = 0, cy = 0;
    NameOrOrdinal menu, windowClass;
    std::wstring title;
    WORD pointSize = 0, weight = 0;
    BYTE italic = 0, charset = 0;
    std::wstring typeface;
};

struct DialogItem {
    DWORD helpId = 0, exStyle = 0, style = 0;
    short x = 0, y = 0, cx = 0, cy = 0;
    DWORD id = 0;
    NameOrOrdinal windowClass, title;
    WORD extraCount = 0;  // bytes of creation data, skipped
};

// An extended dialog template (DLGTEMPLATEEX with a font), as read.
struct DialogTemplate {
    DialogHeader header;
    std::vector<DialogItem> items;  // header.itemCount of them, in template order
    std::size_t end = 0;            // the offset after the last item, aligned to a DWORD
};

// Reads an extended template with its font and every item the header counts.
// False, with *error saying why ("not an extended template", "the template ends
// early at byte N"), when the bytes are not such a template.
bool ReadDialogTemplate(const std::vector<BYTE>& bytes, DialogTemplate* dialog, std::string* error);

// One element of a manifest: where it sits, its namespace, its local name and
// its attributes other than namespace declarations.
struct ManifestElement {
    int depth;
    std::string ns;
    std::string name;
    std::map<std::string, std::string> attributes;
    bool operator==(const ManifestElement& o) const {
        return depth == o.depth && ns == o.ns && name == o.name && attributes == o.attributes;
    }
};
std::ostream& operator<<(std::ostream& out, const ManifestElement& e);

// A small scanner for the flat XML of a manifest: elements and attributes, with
// namespaces resolved, in document order. Text other than white space is an
// element "#text", a comment an element "#comment".
std::vector<ManifestElement> ParseManifest(const std::string& xml);
