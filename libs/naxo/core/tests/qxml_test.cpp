/*
 * Tests QXml from both sides: parsing text into nodes that are reached by dotted paths, and
 * writing nodes back as text. Most parsing goes through ParseExact, which gives the parser no byte
 * beyond the text, and most writing through Written, which also frees the buffer. Where the
 * project's own reader might share a mistake with its writer, the external xmllint program judges
 * the document or supplies it. Parse errors go to the process-wide qerr handler, which
 * ErrorCapture borrows for its lifetime.
 */
#include "naxo/core/qxml.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "naxo/core/qdebug.h"
#include "naxo/core/qmemory.h"
#include "testsupport/tempdir.h"

namespace {

using ::testing::HasSubstr;
using ::testing::StrEq;

// Shared by every ErrorCapture, since the handler lambda cannot capture an object. Creating a
// second capture therefore wipes the text of the first.
std::string& Errors() {
  static std::string errors;
  return errors;
}

// Collects what qerr reports while it lives.
class ErrorCapture {
 public:
  // The old handler is kept so that the destructor can put it back, which makes captures nest in
  // scope order.
  ErrorCapture() : previous(qerr_set_handler([](const char* text) { Errors() += text; })) {
    Errors().clear();
  }
  ~ErrorCapture() { qerr_set_handler(previous); }
  // A copy would put the old handler back a second time, possibly while the other object is still
  // capturing.
  ErrorCapture(const ErrorCapture&) = delete;
  ErrorCapture& operator=(const ErrorCapture&) = delete;
  const std::string& Text() const { return Errors(); }

 private:
  QDbgHandler previous;
};

// Parses from a buffer of exactly the text's size, so that a read past the
// end shows under the address sanitizer.
const char* ParseExact(QXml* xml, const std::string& text) {
  // The vector holds no terminating null, so the parser has to go by the length it is given. The
  // result is moved from this short-lived copy to the same offset in the caller's text, and is
  // usable only as long as that string lives.
  std::vector<char> exact(text.begin(), text.end());
  const char* stop = xml->Parse(exact.data(), static_cast<int>(exact.size()));
  return stop ? text.c_str() + (stop - exact.data()) : nullptr;
}

std::string Written(QXml* xml) {
  // Write without a buffer hands over memory that the caller must release with qfree, so the text
  // is copied first.
  char* text = xml->Write();
  EXPECT_NE(text, nullptr);
  std::string result = text ? text : "";
  qfree(text);
  return result;
}

bool WellFormedToXmllint(const std::string& document) {
  TempDir dir;
  if (!TempDir::WriteFile(dir.File("doc.xml"), document)) return false;
  const std::string command = "/usr/bin/xmllint --noout '" + dir.File("doc.xml") + "' 2>/dev/null";
  // xmllint exits with 0 for a well-formed document. A file that could not be written counts as
  // not well-formed.
  return std::system(command.c_str()) == 0;
}

TEST(QXml, ParsesElementsAttributesAndText) {
  QXml xml;
  const std::string text = "<?xml version=\"1.0\"?><a><b n='1'>x</b></a>";
  EXPECT_NE(ParseExact(&xml, text), nullptr);
  EXPECT_THAT(xml.GetValue("a.b"), StrEq("x"));
  EXPECT_THAT(xml.GetAttribute("a.b", "n"), StrEq("1"));
  EXPECT_EQ(xml.GetAttribute("a.b", "m"), nullptr);
  EXPECT_EQ(xml.GetValue("a.c"), nullptr);
  EXPECT_EQ(xml.CountChildren("a"), 1);
  // The root is an unnamed node above the document's top element: its one child is a, and the XML
  // declaration is not counted.
  EXPECT_EQ(xml.GetRoot()->GetChildCount(), 1);
  EXPECT_THAT(xml.GetRoot()->GetName(), StrEq(""));
}

TEST(QXml, PathsWithIndices) {
  QXml xml;
  ParseExact(&xml,
             "<a><b><c>first</c></b><b><c>second</c></b><x/><b><c>third</c><c>fourth</c></b></a>");
  struct Case {
    const char* path;
    const char* value;
  };
  // An index counts from 0 among the siblings of the same name, and no index means the first. The
  // x between the b elements is not counted, so b[2] is the one after it. Malformed, negative and
  // too large indices find nothing.
  const Case cases[] = {
      {"a.b.c", "first"},
      {"a.b[0].c", "first"},
      {"a.b[1].c", "second"},
      {"a.b[2].c", "third"},
      {"a.b[2].c[1]", "fourth"},
      {"a.b[3].c", nullptr},
      {"a.b[2].c[2]", nullptr},
      {"a.b[", nullptr},
      {"a.b[x]", nullptr},
      {"a.b[-1]", nullptr},
      {"a..b", nullptr},
      {"", nullptr},
      {"a.b[99999999999]", nullptr},
  };
  for (const Case& c : cases) {
    const char* value = xml.GetValue(c.path);
    if (c.value) {
      EXPECT_THAT(value, StrEq(c.value)) << c.path;
    } else {
      EXPECT_EQ(value, nullptr) << c.path;
    }
  }
  EXPECT_EQ(xml.CountNamed("a.b"), 3);
  EXPECT_EQ(xml.CountNamed("a.b[2].c"), 2);
  EXPECT_EQ(xml.CountNamed("a"), 1);
  EXPECT_EQ(xml.CountNamed("a.nothing"), 0);
  EXPECT_EQ(xml.CountNamed("q.b"), 0);
  // CountChildren takes children of every name, so three b and one x make 4, where CountNamed
  // gives 3.
  EXPECT_EQ(xml.CountChildren("a"), 4);
  EXPECT_EQ(xml.CountChildren("a.zz"), 0);
}

TEST(QXml, WritesCompactXml) {
  QXml xml;
  xml.SetValue("x.y", 5);
  EXPECT_EQ(Written(&xml), "<?xml version=\"1.0\"?><x><y>5</y></x>");

  QXml parsed;
  // Whitespace between elements is dropped, an element without content is written as "<c />", and
  // values come out in double quotes whatever the source used. Attributes keep their order.
  ParseExact(&parsed, "<a>\n  <b/>\n  <c k=\"v\"></c>\n  <d k='1' j=\"2\">t</d>\n</a>\n");
  EXPECT_EQ(Written(&parsed),
            "<?xml version=\"1.0\"?><a><b /><c k=\"v\" /><d k=\"1\" j=\"2\">t</d></a>");
}

TEST(QXml, ChangesNodesAlongPaths) {
  QXml xml;
  ParseExact(&xml, "<car><wheel n='1'>front</wheel><wheel n='2'>rear</wheel></car>");
  xml.SetValue("car.wheel[1]", "back");
  xml.SetAttribute("car.wheel[1]", "n", 7);
  xml.SetAttribute("car.wheel[1]", "side", "left");
  // A missing index adds one child, whatever the index.
  xml.SetValue("car.wheel[5].size", 17);
  xml.SetValue("car.body", "red");
  xml.GetRoot()->GetChild(0)->AddAttribute("id", 3);
  EXPECT_EQ(xml.CountNamed("car.wheel"), 3);
  EXPECT_EQ(Written(&xml),
            "<?xml version=\"1.0\"?><car id=\"3\"><wheel n=\"1\">front</wheel>"
            "<wheel n=\"7\" side=\"left\">back</wheel><wheel><size>17</size></wheel>"
            "<body>red</body></car>");
}

TEST(QXml, EscapesTextAndValuesAndReadsThemBack) {
  QXml xml;
  const char* text = "a < b && c > \"d\" 'e'";
  xml.SetValue("doc.note", text);
  xml.SetAttribute("doc.note", "expr", "x<\"y\"&'z'>");
  xml.SetAttribute("doc.note", "empty", "");
  const std::string written = Written(&xml);
  EXPECT_EQ(written,
            "<?xml version=\"1.0\"?><doc><note expr=\"x&lt;&quot;y&quot;&amp;&apos;z&apos;&gt;\" "
            "empty=\"\">a &lt; b &amp;&amp; c &gt; &quot;d&quot; &apos;e&apos;</note></doc>");
  EXPECT_TRUE(WellFormedToXmllint(written));

  QXml again;
  EXPECT_NE(ParseExact(&again, written), nullptr);
  EXPECT_THAT(again.GetValue("doc.note"), StrEq(text));
  EXPECT_THAT(again.GetAttribute("doc.note", "expr"), StrEq("x<\"y\"&'z'>"));
  EXPECT_THAT(again.GetAttribute("doc.note", "empty"), StrEq(""));
  // Writing the reread document gives the same text, so entities are decoded on reading and not
  // escaped twice.
  EXPECT_EQ(Written(&again), written);
}

TEST(QXml, WrittenDocumentsAreWellFormed) {
  QXml xml;
  xml.SetValue("track.name", "Long & winding");
  for (int i = 0; i < 1000; i++) {
    xml.SetAttribute("track.points.p[100000]", "x", i);  // appends a new point each time
  }
  xml.SetValue("track.info.empty", "");
  const std::string written = Written(&xml);
  // Makes sure the document is longer than one write chunk; if the constant ever outgrew it, this
  // fails instead of the test quietly losing its point.
  EXPECT_GT(written.size(), static_cast<std::size_t>(QXml::kWriteChunk));
  EXPECT_EQ(xml.CountNamed("track.points.p"), 1000);
  EXPECT_TRUE(WellFormedToXmllint(written));
}

TEST(QXml, ReadsWhatXmllintFormats) {
  TempDir dir;
  TempDir::WriteFile("in.xml",
                     "<?xml version=\"1.0\" encoding=\"UTF-8\"?><cfg><item id=\"1\">one</item>"
                     "<item id=\"2\"/><tag a=\"x &amp; y\"></tag></cfg>");
  // Formatting puts line breaks and indentation between the elements, which must not show up as
  // children: cfg still has 3.
  ASSERT_EQ(std::system("/usr/bin/xmllint --format in.xml > out.xml"), 0);
  QXml xml;
  ASSERT_TRUE(xml.Load("out.xml"));
  EXPECT_THAT(xml.GetValue("cfg.item"), StrEq("one"));
  EXPECT_THAT(xml.GetAttribute("cfg.item[1]", "id"), StrEq("2"));
  EXPECT_THAT(xml.GetRoot()->GetChild(0)->GetChild(1)->GetName(), StrEq("item"));
  EXPECT_THAT(xml.GetAttribute("cfg.tag", "a"), StrEq("x & y"));
  EXPECT_EQ(xml.CountChildren("cfg"), 3);
}

TEST(QXml, ValueInDoubleQuotesEndsAtAnApostrophe) {
  ErrorCapture errors;
  QXml xml;
  ParseExact(&xml, "<a v=\"it's\"></a>");
  // Either quote character ends a value, whichever one opened it. The writer turns both into
  // entities, so values written by QXml do not run into this.
  EXPECT_THAT(xml.GetAttribute("a", "v"), StrEq("it"));
}

TEST(QXml, ParseErrorsAreReportedAndStop) {
  struct Case {
    std::string text;
    const char* message;
  };
  // The last two cases sit one character over the limit of 1023, and longName below sits exactly
  // on it.
  const Case cases[] = {
      {"<a", "QXml: Error during xml parsing.\n"},
      {"<a b", "QXml: No tag end for tag: a.\n"},
      {"<a b>", "QXml: Expected a parameter.\n"},
      {"<a b=>", "QXml: Expected parameter value.\n"},
      {"<a b='>", "QXml: Expected parameter value.\n"},
      {"<a b=\"x>", "QXml: Could not determine parameter value ending.\n"},
      {"<r><a b=\"1\" c", "QXml: No tag end for tag: a.\n"},
      {std::string(1024, 'n').insert(0, "<") + ">", "longer than 1023"},
      {"<a v=\"" + std::string(1024, 'v') + "\"/>", "longer than 1023"},
  };
  for (const Case& c : cases) {
    ErrorCapture errors;
    QXml xml;
    EXPECT_EQ(ParseExact(&xml, c.text), nullptr) << c.text;
    EXPECT_THAT(errors.Text(), HasSubstr(c.message)) << c.text;
  }
  // The nodes read before the error stay.
  ErrorCapture errors;
  QXml xml;
  EXPECT_EQ(ParseExact(&xml, "<r><ok>1</ok><bad x></r>"), nullptr);
  EXPECT_THAT(xml.GetValue("r.ok"), StrEq("1"));
  // Names of exactly 1023 characters are fine.
  QXml longName;
  const std::string name(1023, 'n');
  EXPECT_NE(ParseExact(&longName, "<" + name + ">v</" + name + ">"), nullptr);
  EXPECT_THAT(longName.GetValue(name.c_str()), StrEq("v"));
}

TEST(QXml, DeepNestingIsRefused) {
  std::string deep;
  for (int i = 0; i < 100000; i++)
    deep += "<a>";
  ErrorCapture errors;
  QXml xml;
  EXPECT_EQ(ParseExact(&xml, deep), nullptr);
  EXPECT_THAT(errors.Text(), HasSubstr("nested too deeply"));

  std::string fine;
  // None of these elements is closed, which is no error in itself, so only the depth decides:
  // kMaxDepth levels pass, while the 100000 above are refused.
  for (int i = 0; i < QXml::kMaxDepth; i++)
    fine += "<a>";
  QXml ok;
  EXPECT_NE(ParseExact(&ok, fine), nullptr);
}

TEST(QXml, StopsAtTheEndOfTheText) {
  QXml xml;
  const std::string text = "<a>x</a>";
  // Only "<a>x" is given: the text ends inside a.
  std::vector<char> part(text.begin(), text.begin() + 4);
  EXPECT_NE(xml.Parse(part.data(), 4), nullptr);
  EXPECT_EQ(xml.CountNamed("a"), 1);
  EXPECT_EQ(xml.Parse(nullptr, 0), nullptr);
  QXml declarationOnly;
  EXPECT_NE(ParseExact(&declarationOnly, "<?xml version=\"1.0\"?>"), nullptr);
  EXPECT_EQ(declarationOnly.CountChildren(""), 0);
}

TEST(QXml, FixedBufferThatIsTooSmall) {
  QXml xml;
  xml.SetValue("a.b", "some text");
  // The document takes 44 characters and a null, 21 of them for the declaration, so 30 bytes are
  // too few. Even then the buffer must hold a terminated string, which the strlen check relies on.
  char small[30];
  ErrorCapture errors;
  EXPECT_EQ(xml.Write(small, sizeof(small)), nullptr);
  EXPECT_THAT(errors.Text(), HasSubstr("QXmlNode: OutputXml; Buffer not large enough!\n"));
  EXPECT_LT(std::strlen(small), sizeof(small));
  char big[100];
  EXPECT_EQ(xml.Write(big, sizeof(big)), big);
  EXPECT_THAT(big, StrEq("<?xml version=\"1.0\"?><a><b>some text</b></a>"));
}

TEST(QXml, LoadsFilesAndReportsMissingOnes) {
  TempDir dir;
  TempDir::WriteFile("doc.xml", "<?xml version=\"1.0\"?>\n<a><b>x</b></a>\n");
  QXml xml;
  EXPECT_TRUE(xml.Load("doc.xml"));
  EXPECT_THAT(xml.GetValue("a.b"), StrEq("x"));
  // A missing file is reported on stdout and not through qerr, so ErrorCapture would not see it.
  testing::internal::CaptureStdout();
  QXml missing;
  EXPECT_FALSE(missing.Load("nope.xml"));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "QXml: Error opening file: nope.xml\n");
}

}  // namespace
