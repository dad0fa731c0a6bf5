// XML element tree over TinyXML: conversion both ways, breadth-first search, bounded loading.
#include "file/xml_element.h"

#include <cstdio>
#include <cstring>
#include <sstream>

#include <tinyxml.h>
#include <unistd.h>

#include "base/output.h"
#include "file/whole_file.h"
#include "file/xml_scan.h"
#include "system/filesys.h"

// ---------------------------------------------------------------------------------------------
// SXMLElem

void SXMLElem::AddChild(SXMLElem* child)
{
    if (child == nullptr)
        return;
    child->m_Parent = this;
    // The vector takes ownership, so the child must come from new and have no other owner;
    // m_Parent is only a plain back pointer.
    m_Children.emplace_back(child);
}

SXMLElem* SXMLElem::GetChild(int index) const
{
    if (index < 0 || static_cast<size_t>(index) >= m_Children.size())
        return nullptr;
    return m_Children[static_cast<size_t>(index)].get();
}

void SXMLElem::SetAttr(const std::string& name, const std::string& value)
{
    if (name.empty())
        return;
    m_Attrs[name].m_Value = value;
}

const char* SXMLElem::GetAttr(const std::string& name, const char* def) const
{
    auto it = m_Attrs.find(name);
    // The pointer leads into the stored string and holds only until that attribute is changed or
    // removed.
    return it == m_Attrs.end() ? def : it->second.m_Value.c_str();
}

namespace {

// The stream reader's rules: leading white space, longest valid prefix, 0 without one.
template <typename T>
T ReadNumber(const std::string& text)
{
    std::istringstream in(text);
    // A number out of range gives the type's limit: "3000000000" read as int32_t becomes
    // 2147483647. "12abc" gives 12.
    T value = T();
    in >> value;
    return value;
}

}  // namespace

int32_t SXMLElem::GetAttrInt(const std::string& name, int32_t def) const
{
    auto it = m_Attrs.find(name);
    // Without the test for an empty value, "" would read as 0 instead of the default.
    if (it == m_Attrs.end() || it->second.m_Value.empty())
        return def;
    return ReadNumber<int32_t>(it->second.m_Value);
}

uint32_t SXMLElem::GetAttrUInt(const std::string& name, uint32_t def) const
{
    auto it = m_Attrs.find(name);
    if (it == m_Attrs.end() || it->second.m_Value.empty())
        return def;
    return ReadNumber<uint32_t>(it->second.m_Value);
}

float SXMLElem::GetAttrFloat(const std::string& name, float def) const
{
    auto it = m_Attrs.find(name);
    if (it == m_Attrs.end() || it->second.m_Value.empty())
        return def;
    return ReadNumber<float>(it->second.m_Value);
}

void SXMLElem::GetAttrs(std::map<std::string, std::string>& attrs) const
{
    for (const auto& a : m_Attrs)
        attrs[a.first] = a.second.m_Value;
}

void SXMLElem::Clear()
{
    m_Name.clear();
    m_Attrs.clear();
    // Destroys the whole subtree, so pointers to elements below this one end here. m_Parent is
    // kept: a cleared child stays in its tree.
    m_Children.clear();
}

// ---------------------------------------------------------------------------------------------
// SXMLDoc

namespace {

void LogLine(SOutput* log, const char* head, const char* path)
{
    if (log == nullptr)
        return;
    *log << head << path << ".";
    log->EndLine(0);
}

void FillElem(SXMLElem* elem, const TiXmlElement* node)
{
    elem->SetName(node->ValueStr());
    for (const TiXmlAttribute* a = node->FirstAttribute(); a != nullptr; a = a->Next())
        elem->SetAttr(a->NameTStr(), a->ValueStr());
    // Only child elements are followed; text and comments between them are not carried into the
    // tree.
    for (const TiXmlElement* c = node->FirstChildElement(); c != nullptr; c = c->NextSiblingElement()) {
        SXMLElem* child = new SXMLElem();
        // Attached before it is filled, so the tree already owns the child if filling throws.
        elem->AddChild(child);
        // Recurses once per nesting level; LoadFile checks the depth first, which keeps the stack
        // use bounded.
        FillElem(child, c);
    }
}

TiXmlElement* BuildNode(const SXMLElem* elem)
{
    TiXmlElement* node = new TiXmlElement(elem->GetName());
    // The map is sorted by name, so attributes are written in that order and not in the order of
    // the file they were read from.
    for (const auto& a : elem->GetAttrMap())
        node->SetAttribute(a.first, a.second.m_Value);
    for (int i = 0; i < elem->GetChildNum(); ++i)
        node->LinkEndChild(BuildNode(elem->GetChild(i)));
    return node;
}

}  // namespace

bool SXMLDoc::LoadFile(const char* path, SXMLElem* elem, SOutput* log)
{
    if (path == nullptr || elem == nullptr)
        return false;
    std::string text;
    bool opened = false;
    if (!znvfile::ReadWholeFile(path, text, &opened)) {
        LogLine(log, opened ? "Null point of pRoot in file " : "Open pack file failed. File name is ", path);
        return false;
    }
    // The text ends at its first NUL, as the parser reads it; the NULs after it keep the parser's
    // multi-byte steps inside the buffer.
    text.resize(strlen(text.c_str()));
    text.append(znvxml::kTextPadding, '\0');
    // Has to run before Parse, which already recurses while reading. Passing means only that the
    // depth is acceptable: the scan also stops quietly at many errors, and Parse reports those.
    const znvxml::ScanResult scan = znvxml::ScanNesting(text.c_str(), kMaxDepth);
    if (scan == znvxml::kScanTooDeep) {
        LogLine(log, "XML elements nested too deep in file ", path);
        return false;
    }
    if (scan == znvxml::kScanMalformed) {
        LogLine(log, "Null point of pRoot in file ", path);
        return false;
    }
    TiXmlDocument doc;
    doc.Parse(text.c_str(), nullptr, TIXML_DEFAULT_ENCODING);
    // A file holding only a comment parses without error yet has no root element, so both cases
    // are tested.
    const TiXmlElement* root = doc.Error() ? nullptr : doc.RootElement();
    if (root == nullptr) {
        LogLine(log, "Null point of pRoot in file ", path);
        return false;
    }
    // Nothing touches `elem` before this point, so a failed load leaves it as it was.
    FillElem(elem, root);
    return true;
}

bool SXMLDoc::SaveFile(const char* path, const SXMLElem* elem, bool utf8Mark, int mode)
{
    if (path == nullptr || elem == nullptr)
        return false;
    TiXmlDocument doc;
    doc.LinkEndChild(BuildNode(elem));
    SFileReplacer out;
    if (!out.Begin(path, mode))
        return false;
    // The document prints to a stream of its own over the temporary file; the replacer keeps
    // the descriptor it syncs and renames.
    const int fd = dup(out.GetFd());
    FILE* fp = fd >= 0 ? fdopen(fd, "wb") : nullptr;
    if (fp == nullptr) {
        // fdopen takes the descriptor over only when it succeeds; after a failure it must be
        // closed by hand.
        if (fd >= 0)
            close(fd);
        return false;
    }
    if (utf8Mark) {
        static const unsigned char kBom[3] = {0xEF, 0xBB, 0xBF};
        fwrite(kBom, 1, sizeof(kBom), fp);
    }
    doc.Print(fp, 0);
    // Print returns no result, so errors are gathered here: fflush pushes out the buffered bytes
    // and ferror remembers earlier failed writes.
    const bool ok = fflush(fp) == 0 && ferror(fp) == 0;
    // fclose stands first in the condition so that the stream is closed even when `ok` is false.
    // It must also come before Commit, so that all bytes have left the buffer.
    if (fclose(fp) != 0 || !ok)
        return false;
    return out.Commit();
}

bool SXMLDoc::Matches(const SXMLElem* elem) const
{
    switch (m_Mode) {
    case kFindTag:
        return elem->GetName() == m_Tag;
    case kFindAttr:
        return m_AttrValue == elem->GetAttr(m_AttrName, "");
    case kFindTagAttr:
        return elem->GetName() == m_Tag && m_AttrValue == elem->GetAttr(m_AttrName, "");
    default:
        return false;
    }
}

SXMLElem* SXMLDoc::Search()
{
    m_Queue.clear();
    if (m_Root != nullptr)
        m_Queue.push_back(m_Root);
    while (!m_Queue.empty()) {
        SXMLElem* elem = m_Queue.front();
        m_Queue.pop_front();
        if (Matches(elem)) {
            // Drops the pointers still waiting, since their elements may be destroyed before the
            // next search.
            m_Queue.clear();
            return elem;
        }
        // Children join at the back, so one level is finished before the next: a root with
        // children A and B, and C below A, is visited as root, A, B, C.
        for (int i = 0; i < elem->GetChildNum(); ++i)
            m_Queue.push_back(elem->GetChild(i));
    }
    return nullptr;
}

SXMLElem* SXMLDoc::FindFirst(const std::string& tag)
{
    m_Tag = tag;
    m_Mode = kFindTag;
    return Search();
}

SXMLElem* SXMLDoc::FindFirstWithAttr(const std::string& attr, const std::string& value)
{
    m_AttrName = attr;
    m_AttrValue = value;
    // The mode picks which criteria Matches reads, so a tag left in m_Tag by an earlier search has
    // no effect here.
    m_Mode = kFindAttr;
    return Search();
}

SXMLElem* SXMLDoc::FindFirstByAttr(const std::string& tag, const std::string& attr, const std::string& value)
{
    m_Tag = tag;
    m_AttrName = attr;
    m_AttrValue = value;
    m_Mode = kFindTagAttr;
    return Search();
}
