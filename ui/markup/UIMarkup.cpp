// XML documents, nodes and attributes over pugixml, read through the skin lookup.
#include "ui/markup/UIMarkup.h"

#include "ui/markup/UISkinFile.h"

#include <cwchar>
#include <string>

namespace {

// Converts pugixml's UTF-8 text to a wide CUIString. Null or empty input returns an empty string
// without calling the converter. With length -1 the count n includes the terminating zero, so the
// buffer holds it and c_str stops there.
CUIString FromUtf8(const char* text) {
    if (text == nullptr || *text == 0) return CUIString();
    int n = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
    if (n <= 0) return CUIString();
    std::wstring wide(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text, -1, wide.data(), n);
    return CUIString(wide.c_str());
}

// The reverse conversion, used for every name and value handed to pugixml. Here n also counts the
// terminating zero, so the string is cut back by one: "ab" gives n = 3 and a final size of 2.
// Null, empty or unconvertible text becomes an empty string.
std::string ToUtf8(LPCTSTR text) {
    if (text == nullptr || *text == 0) return std::string();
    int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (n <= 0) return std::string();
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), n, nullptr, nullptr);
    out.resize(static_cast<size_t>(n - 1));
    return out;
}

// Reads decimal integers separated by one character each; a missing number reads as 0.
void ReadNumbers(LPCTSTR text, LONG* values, int count) {
    LPCTSTR p = text;
    for (int i = 0; i < count; i++) {
        values[i] = 0;
        // A null or used-up text leaves this value at 0. Setting p to null keeps every later round
        // there too.
        if (p == nullptr || *p == 0) {
            p = nullptr;
            continue;
        }
        wchar_t* end = nullptr;
        values[i] = static_cast<LONG>(wcstol(p, &end, 10));
        // Exactly one character after each number is skipped, whatever it is, and wcstol skips
        // leading spaces. For example, "10,20" read as 4 values gives 10, 20, 0, 0: after 20, end
        // is at the terminator, so p becomes null.
        p = (end != nullptr && *end != 0) ? end + 1 : nullptr;
    }
}

} // namespace

// ---- attributes ----

CUIString CXmlAttributeUI::name() const {
    return FromUtf8(m_attr.name());
}

CUIString CXmlAttributeUI::value() const {
    return FromUtf8(m_attr.value());
}

CUIString CXmlAttributeUI::as_string(LPCTSTR def) const {
    return empty() ? CUIString(def) : value();
}

// An empty attribute, or a value with no hex digit after the skipped prefix, reads as 0. Leading
// control characters, spaces and one '#' are skipped before reading base 16. wcstoul also accepts
// a 0x prefix, so "#FF0000FF" and "0xFF0000FF" both give 0xFF0000FF.
DWORD CXmlAttributeUI::as_uicolor(DWORD) const {
    if (empty()) return 0;
    CUIString text = value();
    LPCTSTR p = text;
    while (*p != 0 && *p <= L' ')
        p++;
    if (*p == L'#') p++;
    wchar_t* end = nullptr;
    unsigned long v = wcstoul(p, &end, 16);
    if (end == p) return 0;
    return static_cast<DWORD>(v);
}

POINT CXmlAttributeUI::as_point(LONG x, LONG y) const {
    CUIString text = value();
    // Only an empty value gives the defaults. In a partial value the missing numbers read as 0, so
    // "5" gives (5, 0), not (5, y).
    if (text.IsEmpty()) return POINT{x, y};
    LONG v[2];
    ReadNumbers(text, v, 2);
    return POINT{v[0], v[1]};
}

SIZE CXmlAttributeUI::as_size(LONG cx, LONG cy) const {
    CUIString text = value();
    if (text.IsEmpty()) return SIZE{cx, cy};
    LONG v[2];
    ReadNumbers(text, v, 2);
    return SIZE{v[0], v[1]};
}

RECT CXmlAttributeUI::as_rect(LONG left, LONG top, LONG right, LONG bottom) const {
    CUIString text = value();
    // The same rule applies with four numbers: "1,2,3" gives a rect of 1, 2, 3, 0.
    if (text.IsEmpty()) return RECT{left, top, right, bottom};
    LONG v[4];
    ReadNumbers(text, v, 4);
    return RECT{v[0], v[1], v[2], v[3]};
}

bool CXmlAttributeUI::set_name(LPCTSTR rhs) {
    // The UTF-8 temporary lives until the end of the full expression, which is long enough because
    // pugixml copies the text it is given.
    return m_attr.set_name(ToUtf8(rhs).c_str());
}

bool CXmlAttributeUI::set_value(LPCTSTR rhs) {
    return m_attr.set_value(ToUtf8(rhs).c_str());
}

bool CXmlAttributeUI::set_value(const POINT& rhs) {
    CUIString s;
    // Writes comma-separated decimals, the form that ReadNumbers reads back in as_point.
    s.Format(L"%ld,%ld", rhs.x, rhs.y);
    return set_value(s.GetData());
}

bool CXmlAttributeUI::set_value(const SIZE& rhs) {
    CUIString s;
    s.Format(L"%ld,%ld", rhs.cx, rhs.cy);
    return set_value(s.GetData());
}

bool CXmlAttributeUI::set_value(const RECT& rhs) {
    CUIString s;
    s.Format(L"%ld,%ld,%ld,%ld", rhs.left, rhs.top, rhs.right, rhs.bottom);
    return set_value(s.GetData());
}

bool CXmlAttributeUI::set_uicolor(DWORD rhs) {
    CUIString s;
    // Writes eight hex digits with a 0x prefix, which as_uicolor reads back because base-16
    // wcstoul accepts the prefix.
    s.Format(L"0x%08X", rhs);
    return set_value(s.GetData());
}

// ---- nodes ----

CUIString CXmlNodeUI::name() const {
    return FromUtf8(m_node.name());
}

CUIString CXmlNodeUI::value() const {
    return FromUtf8(m_node.value());
}

CXmlNodeUI CXmlNodeUI::next_sibling(LPCTSTR name) const {
    return CXmlNodeUI(m_node.next_sibling(ToUtf8(name).c_str()));
}

CXmlNodeUI CXmlNodeUI::previous_sibling(LPCTSTR name) const {
    return CXmlNodeUI(m_node.previous_sibling(ToUtf8(name).c_str()));
}

CXmlNodeUI CXmlNodeUI::child(LPCTSTR name) const {
    return CXmlNodeUI(m_node.child(ToUtf8(name).c_str()));
}

CXmlAttributeUI CXmlNodeUI::attribute(LPCTSTR name) const {
    return CXmlAttributeUI(m_node.attribute(ToUtf8(name).c_str()));
}

bool CXmlNodeUI::set_name(LPCTSTR rhs) {
    return m_node.set_name(ToUtf8(rhs).c_str());
}

bool CXmlNodeUI::set_value(LPCTSTR rhs) {
    return m_node.set_value(ToUtf8(rhs).c_str());
}

CXmlAttributeUI CXmlNodeUI::append_attribute(LPCTSTR name) {
    return CXmlAttributeUI(m_node.append_attribute(ToUtf8(name).c_str()));
}

CXmlAttributeUI CXmlNodeUI::prepend_attribute(LPCTSTR name) {
    return CXmlAttributeUI(m_node.prepend_attribute(ToUtf8(name).c_str()));
}

bool CXmlNodeUI::remove_attribute(LPCTSTR name) {
    return m_node.remove_attribute(ToUtf8(name).c_str());
}

CXmlNodeUI CXmlNodeUI::append_child(LPCTSTR name) {
    return CXmlNodeUI(m_node.append_child(ToUtf8(name).c_str()));
}

CXmlNodeUI CXmlNodeUI::prepend_child(LPCTSTR name) {
    return CXmlNodeUI(m_node.prepend_child(ToUtf8(name).c_str()));
}

CXmlNodeUI CXmlNodeUI::child_auto(LPCTSTR name) {
    // Returns the first existing child of that name and appends one only when none is found, so
    // repeated calls add no duplicates.
    CXmlNodeUI found = child(name);
    return found ? found : append_child(name);
}

CXmlAttributeUI CXmlNodeUI::attribute_auto(LPCTSTR name) {
    CXmlAttributeUI found = attribute(name);
    return found ? found : append_attribute(name);
}

// ---- documents ----

CXmlDocumentUI::CXmlDocumentUI() : m_doc(std::make_unique<pugi::xml_document>()) {
    // Points m_node at the document node, so node calls on the document reach the whole tree.
    m_node = *m_doc;
}

CXmlDocumentUI::~CXmlDocumentUI() = default;

void CXmlDocumentUI::reset() {
    m_doc->reset();
    // pugixml's reset discards the tree, so m_node is pointed at the document node again.
    m_node = *m_doc;
}

bool CXmlDocumentUI::_Failed(LPCTSTR pstrError) {
    m_strError = pstrError;
    return false;
}

bool CXmlDocumentUI::load_file(LPCTSTR pstrFilename) {
    // The name is stored before reading, even if the read then fails, and save_to_default_file
    // later writes to it.
    m_strFileName = pstrFilename;
    SkinFileData data;
    CUIString error;
    // The bytes come through the skin lookup, from the resource folder or the archive. On failure
    // the tree is emptied and the lookup's reason becomes the error text.
    if (!ReadSkinFile(pstrFilename, data, error)) {
        reset();
        return _Failed(error);
    }
    // data.size leaves out the extra zero byte, so only the file's bytes are parsed. pugixml's
    // load_buffer copies them, so data may be freed on return. encoding_auto picks the encoding
    // from a BOM or the first bytes.
    return load_buffer(data.bytes.get(), data.size);
}

bool CXmlDocumentUI::load_buffer(const void* contents, size_t size) {
    reset();
    // A null buffer is parsed as zero bytes rather than read with the given size.
    if (contents == nullptr) size = 0;
    pugi::xml_parse_result result = m_doc->load_buffer(contents, size, pugi::parse_full, pugi::encoding_auto);
    if (!result) {
        reset();
        // pugixml's description is plain narrow text, so the UTF-8 path converts it.
        return _Failed(FromUtf8(result.description()));
    }
    return true;
}

bool CXmlDocumentUI::load_string(LPCTSTR contents) {
    reset();
    // The size handed to pugixml is in bytes: L"<a/>" is 4 characters, so 8 bytes. Null contents
    // parse as empty text.
    size_t length = contents != nullptr ? wcslen(contents) : 0;
    pugi::xml_parse_result result =
        m_doc->load_buffer(contents != nullptr ? contents : L"", length * sizeof(wchar_t), pugi::parse_full,
                           pugi::encoding_wchar);
    if (!result) {
        reset();
        CUIString error;
        error = result.description(); // narrow text in the ANSI code page
        return _Failed(error);
    }
    return true;
}

bool CXmlDocumentUI::save_file(LPCTSTR path) const {
    // A null or empty path is refused before any serializing.
    if (path == nullptr || *path == 0) return false;
    // The whole output is collected in memory first, so the file is created only once serializing
    // is done.
    struct StringWriter : pugi::xml_writer {
        std::string out;
        void write(const void* data, size_t size) override {
            out.append(static_cast<const char*>(data), size);
        }
    } writer;
    // An empty indent string with format_indent puts each node on its own line with no leading
    // indentation. The output is UTF-8 without a BOM.
    m_doc->save(writer, "", pugi::format_indent, pugi::encoding_utf8);
    // CREATE_ALWAYS creates the file or truncates an existing one. Share mode 0 keeps other opens
    // out while it is written.
    HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    // A short write counts as failure, and the handle is closed in either case.
    bool ok = WriteFile(file, writer.out.data(), static_cast<DWORD>(writer.out.size()), &written, nullptr) &&
              written == writer.out.size();
    CloseHandle(file);
    return ok;
}

bool CXmlDocumentUI::save_to_default_file() const {
    return save_file(m_strFileName);
}
