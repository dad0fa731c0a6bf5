// XML element tree, document load/save and search, and the key/value configuration files.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "base/output.h"
#include "file/xml_config.h"
#include "file/xml_element.h"
#include "tests/support/temp_dir.h"

using znvtest::ReadFile;
using znvtest::WriteFile;

namespace {

// Builds element trees in memory or writes small XML texts to a temporary directory, then checks
// the tree, search result, log line or configuration value that comes back. Child makes a new
// element, names it, sets an attribute when one is given and hands it to the parent; no test
// deletes what it returns. Roots live on the stack and must outlive the SXMLDoc that points at
// them. Load tests fill an element the caller owns, so reusing one element across loads shows
// whether content was added or left alone. Configuration tests go through typed setters and
// getters and then look at the tree beneath.
SXMLElem* Child(SXMLElem* parent, const char* name, const char* attr = nullptr, const char* value = nullptr)
{
    SXMLElem* e = new SXMLElem();
    e->SetName(name);
    if (attr)
        e->SetAttr(attr, value);
    parent->AddChild(e);
    return e;
}

TEST(XmlElem, ChildrenAndAttributes)
{
    SXMLElem root;
    SXMLElem* a = Child(&root, "a");
    EXPECT_EQ(a->GetParent(), &root);
    EXPECT_EQ(root.GetChildNum(), 1);
    EXPECT_EQ(root.GetChild(0), a);
    // With one child only index 0 is valid; an index past the end or below zero gives null instead
    // of reading outside the list.
    EXPECT_EQ(root.GetChild(1), nullptr);
    EXPECT_EQ(root.GetChild(-1), nullptr);

    // An attribute with an empty name is dropped without an error, so the map stays empty.
    root.SetAttr("", "ignored");
    EXPECT_TRUE(root.GetAttrMap().empty());
    root.SetAttr("k", "1");
    // Setting an existing name replaces its value; no second entry appears.
    root.SetAttr("k", "2");
    EXPECT_STREQ(root.GetAttr("k", "d"), "2");
    EXPECT_STREQ(root.GetAttr("missing", "d"), "d");

    // GetAttrs merges into the caller's map: "k" is overwritten by the element's "2", while
    // "other", which the element lacks, survives. Hence two entries, not one.
    std::map<std::string, std::string> attrs{{"k", "old"}, {"other", "x"}};
    root.GetAttrs(attrs);
    EXPECT_EQ(attrs.size(), 2u);
    EXPECT_EQ(attrs["k"], "2");

    root.Clear();
    EXPECT_EQ(root.GetChildNum(), 0);
    EXPECT_TRUE(root.GetName().empty());
    EXPECT_TRUE(root.GetAttrMap().empty());
}

TEST(XmlElem, NumbersReadLikeAStream)
{
    struct Case {
        const char* value;  // null: attribute missing
        int32_t i;
        uint32_t u;
        float f;
    };
    // A missing or empty value gives the caller's default, but text without a leading number gives
    // 0. Reading stops at the first character that does not fit, so "7x" is 7 and "2.75" as an
    // integer is 2. "-5" read as unsigned wraps to 4294967296 - 5 = 4294967291.
    const Case cases[] = {
        {nullptr, 11, 12u, 1.5f}, {"", 11, 12u, 1.5f}, {" 42", 42, 42u, 42.0f},
        {"abc", 0, 0u, 0.0f},     {"7x", 7, 7u, 7.0f}, {"-5", -5, 4294967291u, -5.0f},
        {"2.75", 2, 2u, 2.75f},
    };
    for (const Case& c : cases) {
        SXMLElem e;
        // A null value leaves the attribute unset, which keeps the missing case apart from the
        // empty string.
        if (c.value)
            e.SetAttr("v", c.value);
        EXPECT_EQ(e.GetAttrInt("v", 11), c.i) << (c.value ? c.value : "(missing)");
        EXPECT_EQ(e.GetAttrUInt("v", 12u), c.u) << (c.value ? c.value : "(missing)");
        EXPECT_FLOAT_EQ(e.GetAttrFloat("v", 1.5f), c.f) << (c.value ? c.value : "(missing)");
    }
}

TEST(XmlDoc, FindFirstIsBreadthFirst)
{
    // root > x > y > target(deep)   and   root > z > target(shallow)
    SXMLElem root;
    root.SetName("root");
    SXMLElem* x = Child(&root, "x");
    SXMLElem* z = Child(&root, "z");
    SXMLElem* y = Child(x, "y");
    SXMLElem* deep = Child(y, "target", "id", "deep");
    SXMLElem* shallow = Child(z, "target", "id", "shallow");
    SXMLElem* second = Child(z, "target", "id", "second");
    (void)deep;

    SXMLDoc doc;
    EXPECT_EQ(doc.FindFirst("target"), nullptr);  // no root yet
    // The document is declared after the root and so is destroyed first; the pointer it holds
    // stays valid for its whole life.
    doc.SetRoot(&root);
    // The shallow target is two levels below the root and the deep one three. A depth-first walk
    // would go down through x first and return the deep one.
    EXPECT_EQ(doc.FindFirst("target"), shallow);
    EXPECT_EQ(doc.FindFirst("root"), &root);
    EXPECT_EQ(doc.FindFirst("none"), nullptr);
    // Both children of z share a name, so only the attribute value can pick out the second.
    EXPECT_EQ(doc.FindFirstWithAttr("id", "second"), second);
    // Name and value must match on the same element: the two targets under z are passed over
    // because their id differs.
    EXPECT_EQ(doc.FindFirstByAttr("target", "id", "deep"), deep);
    // A missing attribute counts as "": the first element named y matches.
    EXPECT_EQ(doc.FindFirstByAttr("y", "id", ""), y);
    // The root has no id either and is visited first, so it wins over every element below it.
    EXPECT_EQ(doc.FindFirstWithAttr("id", ""), &root);
}

TEST(XmlDoc, SameDepthPrefersEarlierAncestors)
{
    SXMLElem root;
    SXMLElem* a = Child(&root, "a");
    SXMLElem* b = Child(&root, "b");
    // The child of b is created before the child of a, so creation order cannot produce the
    // expected result. Only the order of a and b under the root decides.
    SXMLElem* underB = Child(b, "t");
    SXMLElem* underA = Child(a, "t");
    (void)underB;
    SXMLDoc doc;
    doc.SetRoot(&root);
    EXPECT_EQ(doc.FindFirst("t"), underA);
}

TEST(XmlDoc, LoadSkipsTextAndCommentsAndKeepsAttributes)
{
    znvtest::TempDir dir;
    const std::string path = dir / "a.xml";
    WriteFile(path, "<?xml version=\"1.0\"?>\n<root b=\"2\" a=\"1\" e=\"\">text<!-- c --><k n=\"x\"/>"
                    "<k n=\"y\"><deep/></k></root>");
    SXMLElem e;
    SXMLDoc doc;
    ASSERT_TRUE(doc.LoadFile(path.c_str(), &e));
    EXPECT_EQ(e.GetName(), "root");
    EXPECT_STREQ(e.GetAttr("a", ""), "1");
    // A present but empty attribute is returned as "" and not as the default, unlike the numeric
    // getters, which fall back to the default on an empty value.
    EXPECT_STREQ(e.GetAttr("e", "d"), "");
    // Only the two k elements count; the text and the comment between the root's tags make no
    // children, and the text is not kept on the element either.
    ASSERT_EQ(e.GetChildNum(), 2);
    EXPECT_STREQ(e.GetChild(1)->GetAttr("n", ""), "y");
    EXPECT_EQ(e.GetChild(1)->GetChild(0)->GetName(), "deep");
    EXPECT_TRUE(e.GetText().empty());

    // Loading again merges: children are appended.
    ASSERT_TRUE(doc.LoadFile(path.c_str(), &e));
    EXPECT_EQ(e.GetChildNum(), 4);

    // An element holding nothing but text and a comment is still a valid root, so the load
    // succeeds with no children.
    WriteFile(dir / "t.xml", "<r>only text<!-- and a comment --></r>");
    SXMLElem t;
    ASSERT_TRUE(doc.LoadFile((dir / "t.xml").c_str(), &t));
    EXPECT_EQ(t.GetChildNum(), 0);
}

TEST(XmlDoc, LoadFailuresWriteTheirLine)
{
    znvtest::TempDir dir;
    const std::string missing = dir / "missing.xml";
    SStrOutput log;
    SXMLElem e;
    SXMLDoc doc;
    EXPECT_FALSE(doc.LoadFile(missing.c_str(), &e, &log));
    EXPECT_EQ(log.GetString(), "Open pack file failed. File name is " + missing + ".\n");
    EXPECT_FALSE(doc.LoadFile(missing.c_str(), &e));  // no log stream given

    // An empty file, plain text, a mismatched closing tag and a file without a root element all
    // end in the same log line, so the line does not tell these causes apart.
    const char* bad[] = {"", "not xml", "<a><b></a>", "<!-- only a comment -->"};
    for (const char* text : bad) {
        const std::string path = dir / "bad.xml";
        WriteFile(path, text);
        // The log stream appends, so it is emptied before each load to let the comparison cover
        // exactly one line.
        log.Clear();
        EXPECT_FALSE(doc.LoadFile(path.c_str(), &e, &log)) << text;
        EXPECT_EQ(log.GetString(), "Null point of pRoot in file " + path + ".\n") << text;
    }
    // The same element went through every failed load, so this shows that a failure leaves the
    // target untouched.
    EXPECT_EQ(e.GetChildNum(), 0);
    EXPECT_TRUE(e.GetName().empty());
}

TEST(XmlDoc, DeepNestingIsRefusedBeforeParsing)
{
    znvtest::TempDir dir;
    std::string text;
    // The quoted value contains "/>", so a scan that ignored quotes would take each tag as
    // self-closing and see no depth at all. In truth 100000 elements are opened and none is
    // closed.
    for (int i = 0; i < 100000; ++i)
        text += "<a x='/>'>";
    const std::string path = dir / "deep.xml";
    WriteFile(path, text);
    SStrOutput log;
    SXMLElem e;
    SXMLDoc doc;
    EXPECT_FALSE(doc.LoadFile(path.c_str(), &e, &log));
    EXPECT_NE(log.GetString().find("nested too deep"), std::string::npos);

    // Within the limit a nested file loads.
    text.clear();
    // Exactly kMaxDepth nested elements must load: the limit itself is still allowed.
    for (int i = 0; i < SXMLDoc::kMaxDepth; ++i)
        text += "<a>";
    for (int i = 0; i < SXMLDoc::kMaxDepth; ++i)
        text += "</a>";
    WriteFile(path, text);
    EXPECT_TRUE(doc.LoadFile(path.c_str(), &e, &log));
}

// Texts the parser reads deeper, or further, than a simple tag count would see; each is refused
// with one line before the parser runs.
TEST(XmlDoc, HostileTextIsRefusedWithOneLine)
{
    auto repeat = [](const char* piece, int n) {
        std::string s;
        for (int i = 0; i < n; ++i)
            s += piece;
        return s;
    };
    // A declaration inside an element ends at a '>' outside its quoted values, so the closing
    // tags between the quotes are no closing tags.
    std::string declaration = "<r>";
    // Each round opens 200 elements, and the 200 closing tags inside the quotes close nothing, so
    // two rounds reach 400 below r. A scan ending the declaration at the first '>' would count
    // them as closing and never see more than 201 levels.
    for (int i = 0; i < 2; ++i)
        declaration += repeat("<a>", 200) + "<?xml version=\">" + repeat("</a>", 200) + "\"?>";
    // These are the real closing tags, which balance the 400 openings and r.
    declaration += repeat("</a>", 400) + "</r>";
    // An unknown tag ends at the first '>', quotes or not.
    const std::string unknown = "<r><1 \">" + repeat("<a>", 300) + "\"" + repeat("</a>", 300) + "</r>";
    // A byte-order mark between '<' and the name of an element in a UTF-8 document is white space.
    const std::string mark = "\xEF\xBB\xBF<r>" + repeat("<\xEF\xBB\xBF" "a>", 300) + repeat("</a>", 300) + "</r>";
    // A character reference runs to the first ';' when only digits stand between it and the last
    // 'x' (or '#') before it, whatever comes first: in text and in quoted values.
    const std::string reference = "<r>" + repeat("<a>", 200) + "&#x" + repeat("</a>", 200) + "x;" + repeat("<a>", 200) +
                                  repeat("</a>", 400) + "</r>";
    // The quote after "&#" is swallowed by the reference, so the value runs on and the 200 closing
    // tags stay inside it. The next 200 openings then stand on top of the first 200.
    const std::string quoted = "<r>" + repeat("<a>", 200) + "<b v=\"&#\"" + repeat("</a>", 200) + "#;\"/>" +
                               repeat("<a>", 200) + repeat("</a>", 400) + "</r>";
    // The line field holds the log text up to the file name; the path and the final ".\n" are
    // added in the comparison below.
    struct Case {
        const char* name;
        std::string text;
        const char* line;
    } cases[] = {
        {"reference", reference, "XML elements nested too deep in file "},
        {"quoted", quoted, "XML elements nested too deep in file "},
        {"declaration", declaration, "XML elements nested too deep in file "},
        {"unknown", unknown, "XML elements nested too deep in file "},
        {"mark", mark, "XML elements nested too deep in file "},
        // A cut-off UTF-8 sequence at the end: the parser would step over the terminator.
        {"cut", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><a b=\"\xE6", "Null point of pRoot in file "},
        // A cut-off sequence before a quote: the parser would step over the quote.
        {"swallowed", "<?xml version=\"1.0\"?><a b=\"\xE6\"><c/></a>", "Null point of pRoot in file "},
    };
    znvtest::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir / (std::string(c.name) + ".xml");
        WriteFile(path, c.text);
        SStrOutput log;
        SXMLElem e;
        SXMLDoc doc;
        EXPECT_FALSE(doc.LoadFile(path.c_str(), &e, &log));
        // Comparing the whole log, not searching in it, proves that one line was written and
        // nothing else.
        EXPECT_EQ(log.GetString(), std::string(c.line) + path + ".\n");
        EXPECT_EQ(e.GetChildNum(), 0);
    }
}

// What the depth check follows must not refuse what the parser reads well.
TEST(XmlDoc, QuotedMarkupAndEncodingsStillLoad)
{
    // The children field counts the elements directly under r. In the first case the "</r>" in the
    // value, the comment and the CDATA section close nothing, so x and y are both counted.
    struct Case {
        const char* name;
        std::string text;
        int children;
    } cases[] = {
        {"quoted", "<r a='<b>' c=\"</r>\"><x/><!-- </r> --><![CDATA[</r>]]><?pi >?><y/></r>", 2},
        {"declared", "<?xml version='1.0' encoding='UTF-8'?><r><x t='\xE4\xB8\xAD'/></r>", 1},
        {"mark", "\xEF\xBB\xBF<r><x/></r>", 1},
        {"references", "<r a=\"&lt;&amp;&#65;&#x42;&quot;\">&#x43; &#68; &gt;<x/></r>", 1},
        // In a local code page the parser reads byte by byte: an ASCII second byte is fine.
        {"local", "<?xml version=\"1.0\" encoding=\"GBK\"?><r><x t=\"\xE6\\\"/></r>", 1},
    };
    znvtest::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir / (std::string(c.name) + ".xml");
        WriteFile(path, c.text);
        SStrOutput log;
        SXMLElem e;
        SXMLDoc doc;
        EXPECT_TRUE(doc.LoadFile(path.c_str(), &e, &log)) << log.GetString();
        EXPECT_EQ(e.GetName(), "r");
        EXPECT_EQ(e.GetChildNum(), c.children);
    }
}

TEST(XmlDoc, SaveWritesSortedAttributesAndOptionalMark)
{
    znvtest::TempDir dir;
    SXMLElem root;
    root.SetName("root");
    // The attributes are set with b first while the file must have a first, so the order comes
    // from sorting and not from insertion.
    root.SetAttr("b", "2");
    // These three characters are markup inside a quoted value; the reload below gets them back
    // only if saving escapes them.
    root.SetAttr("a", "<&\"");
    Child(&root, "child", "n", "v");
    SXMLDoc doc;
    const std::string path = dir / "out.xml";
    ASSERT_TRUE(doc.SaveFile(path.c_str(), &root, false));
    const std::string text = ReadFile(path);
    // Without the mark the file starts directly with the root tag, with no XML declaration before
    // it.
    EXPECT_EQ(text.compare(0, 5, "<root"), 0) << text;
    EXPECT_LT(text.find("a="), text.find("b=")) << text;

    SXMLElem back;
    ASSERT_TRUE(doc.LoadFile(path.c_str(), &back));
    EXPECT_STREQ(back.GetAttr("a", ""), "<&\"");
    ASSERT_EQ(back.GetChildNum(), 1);
    EXPECT_STREQ(back.GetChild(0)->GetAttr("n", ""), "v");

    ASSERT_TRUE(doc.SaveFile(path.c_str(), &root, true));
    // The last argument puts the three-byte UTF-8 mark in front, and the loader must accept it
    // again.
    EXPECT_EQ(ReadFile(path).compare(0, 3, "\xEF\xBB\xBF"), 0);
    SXMLElem withMark;
    EXPECT_TRUE(doc.LoadFile(path.c_str(), &withMark));
    EXPECT_EQ(withMark.GetName(), "root");

    EXPECT_FALSE(doc.SaveFile((dir / "no/such/dir.xml").c_str(), &root, false));
}

TEST(XmlConfigs, TypedValuesAndSections)
{
    SXMLConfigs cfg;
    // Values are kept as text: the signed -5 is stored as "-5", and reading that as unsigned wraps
    // to 4294967291.
    cfg.SetInt("S", "neg", -5);
    EXPECT_EQ(cfg.GetStr("S", "neg"), "-5");
    EXPECT_EQ(cfg.GetUInt("S", "neg"), 4294967291u);
    EXPECT_EQ(cfg.GetInt("S", "neg"), -5);
    // 4000000000 is above the signed 32-bit maximum of 2147483647, so it survives only if it is
    // written and read as unsigned.
    cfg.SetUInt("S", "big", 4000000000u);
    EXPECT_EQ(cfg.GetUInt("S", "big"), 4000000000u);
    cfg.SetStr("T", "s", "text");

    // The getter with an output argument reports a missing key by returning false and leaves the
    // argument alone, while the forms returning a value give 0 or "".
    uint32_t u = 77;
    EXPECT_FALSE(cfg.GetUInt("S", "missing", u));
    EXPECT_EQ(u, 77u);
    EXPECT_EQ(cfg.GetInt("Nope", "neg"), 0);
    EXPECT_EQ(cfg.GetStr("S", "missing"), "");
    EXPECT_TRUE(cfg.IsSecExist("S"));
    EXPECT_FALSE(cfg.IsSecExist(""));
    EXPECT_TRUE(cfg.IsKeyExist("T", "s"));
    EXPECT_FALSE(cfg.IsKeyExist("T", ""));
    EXPECT_FALSE(cfg.IsKeyExist("", "s"));

    std::map<std::string, std::string> values;
    cfg.GetSection("S", values);
    EXPECT_EQ(values.size(), 2u);
    EXPECT_EQ(values["neg"], "-5");

    // Sections sit under the root, keys under their section.
    const SXMLElem& root = cfg.GetRootElem();
    EXPECT_EQ(root.GetName(), "Root");
    ASSERT_EQ(root.GetChildNum(), 2);
    EXPECT_EQ(root.GetChild(0)->GetName(), "Section");
    EXPECT_EQ(root.GetChild(0)->GetChildNum(), 2);

    // Clear removes the sections but leaves a root named "Root", so the object can be filled
    // again.
    cfg.Clear();
    EXPECT_EQ(cfg.GetRootElem().GetName(), "Root");
    EXPECT_FALSE(cfg.IsSecExist("S"));
}

TEST(XmlConfigs, NestedKeysAndLooseChildren)
{
    znvtest::TempDir dir;
    const std::string path = dir / "c.cfg";
    // The root's name does not matter to the loader. One key stands outside the section, one is
    // buried two groups deep, and one is a direct child.
    WriteFile(path, "<Any><Key Name=\"outside\" Value=\"1\"/>"
                    "<Section Name=\"S\"><Group><Group><Key Name=\"deep\" Value=\"9\"/></Group></Group>"
                    "<Key Name=\"a\" Value=\"1\"/><Other Value=\"z\"/></Section></Any>");
    SXMLConfigs cfg;
    ASSERT_TRUE(cfg.Load(path.c_str(), false));
    EXPECT_TRUE(cfg.IsLoaded());
    EXPECT_EQ(cfg.GetInt("S", "deep"), 9);
    EXPECT_FALSE(cfg.IsKeyExist("S", "outside"));
    // GetSection lists direct children only, so "deep" is absent here although GetInt finds it
    // through the groups.
    std::map<std::string, std::string> values;
    cfg.GetSection("S", values);
    EXPECT_EQ(values.size(), 2u);  // Group and Other both land under "", the later wins
    EXPECT_EQ(values[""], "z");
    EXPECT_EQ(values["a"], "1");

    // A second Load reads nothing.
    WriteFile(path, "<Root/>");
    // The object is already loaded, so this call returns true without looking at the changed file,
    // and the old value of "a" remains.
    EXPECT_TRUE(cfg.Load(path.c_str(), false));
    EXPECT_EQ(cfg.GetInt("S", "a"), 1);
}

TEST(XmlConfigs, KeepPathCreatesTheFileOnSave)
{
    znvtest::TempDir dir;
    const std::string path = dir / "new.cfg";
    {
        // A new object has no remembered path, so an empty or null path leaves Save nowhere to
        // write.
        SXMLConfigs fresh;
        EXPECT_FALSE(fresh.Save("", false));
        EXPECT_FALSE(fresh.Save(nullptr, false));
    }
    IXmlConfigs* cfg = new SXMLConfigs();
    // The load fails because the file does not exist, but the true flag keeps the path. The later
    // Save with an empty path writes there.
    EXPECT_FALSE(cfg->Load(path.c_str(), true, nullptr));
    EXPECT_FALSE(cfg->IsLoaded());
    cfg->SetStr("Sec", "k", "v");
    ASSERT_TRUE(cfg->Save("", false));
    EXPECT_EQ(cfg->Release(), 0);

    SXMLConfigs back;
    ASSERT_TRUE(back.Load(path.c_str(), false));
    EXPECT_EQ(back.GetStr("Sec", "k"), "v");

    // Without the flag a failed load remembers nothing.
    SXMLConfigs other;
    EXPECT_FALSE(other.Load((dir / "other.cfg").c_str(), false));
    other.SetStr("a", "b", "c");
    // The value was set, yet saving fails because the failed load kept no path to fall back on.
    EXPECT_FALSE(other.Save("", false));
}

}  // namespace
