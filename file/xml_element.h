// A light XML element tree (SXMLElem) and its loader, writer and breadth-first finder (SXMLDoc).
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

class SOutput;

struct SXMLAttr {
    std::string m_Value;
};

// One element; it owns its children. Not thread-safe.
class SXMLElem {
public:
    SXMLElem() = default;
    ~SXMLElem() = default;
    SXMLElem(const SXMLElem&) = delete;
    SXMLElem& operator=(const SXMLElem&) = delete;

    void SetName(const std::string& name) { m_Name = name; }
    const std::string& GetName() const { return m_Name; }
    const std::string& GetText() const { return m_Text; }

    // Takes the child over and appends it.
    void AddChild(SXMLElem* child);
    // The child at index (from 0), or null.
    SXMLElem* GetChild(int index) const;
    int GetChildNum() const { return static_cast<int>(m_Children.size()); }
    SXMLElem* GetParent() const { return m_Parent; }

    // Adds or replaces; an empty name is ignored.
    void SetAttr(const std::string& name, const std::string& value);
    // The value, or the default when there is no such attribute.
    const char* GetAttr(const std::string& name, const char* def) const;
    // Read as a text stream reads a number; the default when missing or empty.
    int32_t GetAttrInt(const std::string& name, int32_t def) const;
    uint32_t GetAttrUInt(const std::string& name, uint32_t def) const;
    float GetAttrFloat(const std::string& name, float def) const;
    // Adds or replaces every attribute of this element in `attrs`.
    void GetAttrs(std::map<std::string, std::string>& attrs) const;
    const std::map<std::string, SXMLAttr>& GetAttrMap() const { return m_Attrs; }

    // Empties the name, removes the attributes and destroys the children.
    void Clear();

private:
    std::string m_Name;
    std::string m_Text;
    std::map<std::string, SXMLAttr> m_Attrs;
    std::vector<std::unique_ptr<SXMLElem>> m_Children;
    SXMLElem* m_Parent = nullptr;
};

// Loads and saves element trees and finds elements breadth-first from a root it does not own.
class SXMLDoc {
public:
    enum : uint8_t { kFindNone = 255, kFindTag = 0, kFindAttr = 1, kFindTagAttr = 2 };
    // Files nested deeper than this are refused before parsing (the parser recurses per level).
    enum { kMaxDepth = 256 };

    SXMLDoc() = default;
    ~SXMLDoc() = default;

    void SetRoot(SXMLElem* root) { m_Root = root; }
    SXMLElem* GetRoot() const { return m_Root; }

    // Reads the path through SFile and fills `elem` from the root element (attributes merged,
    // children appended). Failures are written to `log` when one is given.
    bool LoadFile(const char* path, SXMLElem* elem, SOutput* log = nullptr);
    // Writes the tree to a plain file, with a UTF-8 byte-order mark when asked. mode -1 keeps an
    // old file's permission bits (0664 for a new file); otherwise the file gets these bits.
    [[nodiscard]] bool SaveFile(const char* path, const SXMLElem* elem, bool utf8Mark, int mode = -1);

    SXMLElem* FindFirst(const std::string& tag);
    // A missing attribute counts as "".
    SXMLElem* FindFirstWithAttr(const std::string& attr, const std::string& value);
    SXMLElem* FindFirstByAttr(const std::string& tag, const std::string& attr, const std::string& value);

private:
    SXMLElem* Search();
    bool Matches(const SXMLElem* elem) const;

    SXMLElem* m_Root = nullptr;
    std::string m_Tag;
    std::string m_AttrName;
    std::string m_AttrValue;
    uint8_t m_Mode = kFindNone;
    std::deque<SXMLElem*> m_Queue;
};
