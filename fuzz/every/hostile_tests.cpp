// Documents that name files and hosts in every way that XML and its relatives have: nothing is opened, no
// socket is made, and nothing of a file that is named comes out. check-hostile looks at the same from outside
// of the process.
#include "platform/TempDirectory.h"
#include "reliability/Extent.h"
#include "support/Documents.h"
#include "support/LogCapture.h"
#include "support/Messages.h"
#include "support/OpenTrace.h"
#include "support/ParserFeed.h"

#include <kwxml/model/YMMessageBase.h>
#include <kwxml/xml/MySAX2Handler.h>
#include <kwxml/xml/XMLSerializer.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <fstream>

using namespace kwxml::test;

namespace {

const std::string secret = "the secret";

/// Ways to name a place. FILE is a file with a secret. Nobody listens at the port, and nobody has the name.
constexpr const char* places[] = {
    "FILE",
    "file://FILE",
    "file://localhostFILE",
    "file://host.invalid/x",
    "FILE#part",
    "FILE?a=b",
    "secret.txt",
    "../secret.txt",
    "/proc/self/environ",
    "/dev/stdin",
    "http://127.0.0.1:9/x",
    "http://[::1]:9/x",
    "http://host.invalid/x",
    "http://user:word@127.0.0.1:9/x",
    "https://127.0.0.1:9/x",
    "ftp://127.0.0.1:9/x",
    "jar:file://FILE!/x",
    "netdoc:FILE",
    "php://filter/read=convert.base64-encode/resource=FILE",
    "expect://id",
    "data:text/plain,x",
    "&#x2F;etc/passwd",
    "\\\\host.invalid\\share\\x",
    "",
};

/// What stands in a document. PLACE is one of the places.
const struct Construct
{
  const char* name;
  const char* prolog;
  const char* attributes;
  const char* content;
} constructs[] = {
    {"external entity in content", "<!DOCTYPE Demo_Status [<!ENTITY x SYSTEM 'PLACE'>]>", "",
     "<errorMessage>&x;</errorMessage>"},
    {"external entity in an attribute", "<!DOCTYPE Demo_Status [<!ENTITY x SYSTEM 'PLACE'>]>",
     "errorMessage='&x;'", ""},
    {"public external entity", "<!DOCTYPE Demo_Status [<!ENTITY x PUBLIC '-//X//Y' 'PLACE'>]>", "",
     "<errorMessage>&x;</errorMessage>"},
    {"external entity that is not used", "<!DOCTYPE Demo_Status [<!ENTITY x SYSTEM 'PLACE'>]>", "", ""},
    {"entity in an entity", "<!DOCTYPE Demo_Status [<!ENTITY x SYSTEM 'PLACE'><!ENTITY y '&x;&x;'>]>", "",
     "<errorMessage>&y;</errorMessage>"},
    {"entity in a default",
     "<!DOCTYPE Demo_Status [<!ENTITY x SYSTEM 'PLACE'><!ATTLIST Demo_Status errorMessage CDATA '&x;'>]>", "",
     ""},
    {"parameter entity", "<!DOCTYPE Demo_Status [<!ENTITY % p SYSTEM 'PLACE'> %p;]>", "", ""},
    {"parameter entity that makes another",
     "<!DOCTYPE Demo_Status [<!ENTITY % p SYSTEM 'PLACE'><!ENTITY % q '<!ENTITY &#37; r SYSTEM \"PLACE\">'> "
     "%q; %r;]>",
     "", ""},
    {"parameter entity in the document type",
     "<!DOCTYPE Demo_Status SYSTEM 'PLACE' [<!ENTITY % p SYSTEM 'PLACE'> %p;]>", "", ""},
    {"unparsed entity",
     "<!DOCTYPE Demo_Status [<!NOTATION n SYSTEM 'PLACE'><!ENTITY x SYSTEM 'PLACE' NDATA n>"
     "<!ATTLIST Demo_Status e ENTITY #IMPLIED>]>",
     "e='x'", ""},
    {"external document type", "<!DOCTYPE Demo_Status SYSTEM 'PLACE'>", "", ""},
    {"public document type", "<!DOCTYPE Demo_Status PUBLIC '-//X//Y' 'PLACE'>", "", ""},
    {"document type with an entity from outside", "<!DOCTYPE Demo_Status SYSTEM 'PLACE'>", "",
     "<errorMessage>&x;</errorMessage>"},
    {"conditional section",
     "<!DOCTYPE Demo_Status SYSTEM 'PLACE' [<![INCLUDE[<!ENTITY x SYSTEM 'PLACE'>]]>]>", "", ""},
    {"included text", "", "xmlns:xi='http://www.w3.org/2001/XInclude'",
     "<errorMessage><xi:include href='PLACE' parse='text'/></errorMessage>"},
    {"included document", "", "xmlns:xi='http://www.w3.org/2001/XInclude'",
     "<xi:include href='PLACE' xpointer='x'><xi:fallback><xi:include "
     "href='PLACE'/></xi:fallback></xi:include>"},
    {"schema without a namespace", "",
     "xmlns:xsi='http://www.w3.org/2001/XMLSchema-instance' xsi:noNamespaceSchemaLocation='PLACE'", ""},
    {"schema of a namespace", "",
     "xmlns:xsi='http://www.w3.org/2001/XMLSchema-instance' xmlns='urn:x' xsi:schemaLocation='urn:x PLACE'",
     ""},
    {"schema within", "", "",
     "<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema'><xs:import namespace='urn:x' "
     "schemaLocation='PLACE'/>"
     "<xs:include schemaLocation='PLACE'/></xs:schema>"},
    {"style sheet", "<?xml-stylesheet type='text/xsl' href='PLACE'?>", "", ""},
    {"model and catalogue", "<?xml-model href='PLACE'?><?oasis-xml-catalog catalog='PLACE'?>", "",
     "<?include PLACE?>"},
    {"base and link", "",
     "xml:base='PLACE' xmlns:l='http://www.w3.org/1999/xlink' l:type='simple' l:href='PLACE'", ""},
};

constexpr const char* declarations[] = {"", "<?xml version='1.0' encoding='UTF-8' standalone='no'?>",
                                        "<?xml version='1.1' encoding='ISO-8859-1' standalone='yes'?>"};

/// Encodings that a document may say it has, whatever it has.
constexpr const char* encodings[] = {"US-ASCII",      "ISO-8859-15",     "windows-1252",
                                     "UTF-16",        "UTF-16BE",        "UTF-7",
                                     "UCS-4",         "IBM037",          "IBM1140",
                                     "Shift_JIS",     "EUC-JP",          "GB18030",
                                     "Big5",          "KOI8-R",          "UTF-32",
                                     "ISO-2022-JP",   "x-no-such",       "FILE",
                                     "../secret.txt", "file://FILE",     "http://127.0.0.1:9/x",
                                     "a/b",           "UTF-8//TRANSLIT", "%n%s"};

struct Document
{
  std::string name;
  std::string text;
};

void replaceAll(std::string& text, std::string_view what, const std::string& by)
{
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + by.size())) {
    text.replace(at, what.size(), by);
  }
}

std::vector<Document> documents(const std::string& file)
{
  std::vector<Document> result;
  const auto add = [&](std::string name, std::string text) {
    replaceAll(text, "FILE", file);
    result.push_back({std::move(name), std::move(text)});
  };
  for (const Construct& construct : constructs) {
    for (const char* place : places) {
      for (const char* declaration : declarations) {
        std::string text = declaration + std::string(construct.prolog) + "<Demo_Status errorCode='1' " +
                           construct.attributes + ">" + construct.content + "</Demo_Status>";
        replaceAll(text, "PLACE", place);
        add(construct.name + std::string(" at ") + place, text);
      }
    }
  }
  for (const char* encoding : encodings) {
    add(std::string("encoding ") + encoding, "<?xml version='1.0' encoding='" + std::string(encoding) +
                                                 "'?><Demo_Status errorMessage='\xC3\xA9'/>");
  }
  return result;
}

/// Each way in which the library takes a document.
void readInEveryWay(const std::string& xml)
{
  const std::wstring wide(xml.begin(), xml.end());
  const auto expectClean = [](const YMMessageBase* message) {
    YMMessageBase copy = message != nullptr ? *message : make("Demo_Status");
    EXPECT_EQ(toXml(copy).find(secret), std::string::npos);
  };
  expectClean(readXml(xml).get());
  expectClean(readByParser(xml).get());
  YMMessageBase used = make("Demo_Status");
  XMLDecoder().unSerialize(used, xml);
  XMLDecoder().unSerialize(used, wide.c_str());
  expectClean(&used);
  MySAX2Handler validating;
  XMLSerializer().parserHelperWideChar(&validating, wide.c_str(), true);
  const std::unique_ptr<YMMessageBase> validated(validating.takeMessage());
  expectClean(validated.get());
  std::string name;
  unsigned int tag = 0;
  XMLSerializer::GetTagAndTagIDFromXML(xml, name, tag);
  XMLSerializer::GetTagAndTagIDFromXML(wide, name, tag);
}

/// Opens a file that is not there, which a tracer sees.
void mark(const std::string& name)
{
  EXPECT_EQ(open(("/kwxml-mark/" + name).c_str(), O_RDONLY | O_CLOEXEC), -1);
}

class Hostile : public testing::TestWithParam<bool>
{
protected:
  Hostile()
  {
    skipValidation = GetParam();
    readXml("<Demo_Status/>");  // the library itself opens something at first
    readByParser("<Demo_Status/>");
  }
  ~Hostile() override { skipValidation = false; }

  const TempDirectory directory_;
  const std::string file_ = directory_.write("secret.txt", secret);
};

}  // namespace

TEST_P(Hostile, DocumentsOpenNothing)
{
  Figures figures(GetParam() ? "hostile documents without validation" : "hostile documents");
  for (const Document& document : documents(file_)) {
    LogCapture log;
    mark(document.name);
    {
      const OpenTrace trace;
      readInEveryWay(document.text);
      EXPECT_TRUE(trace.opened().empty()) << document.name << " opens " << trace.opened().front();
    }
    for (const LogLine& line : log.lines()) {
      EXPECT_EQ(line.text.find(secret), std::string::npos) << document.name;
    }
    ++figures.inputs;
  }
  mark("end");
}

/// Both ways of looking see what does open a file.
TEST_P(Hostile, TracersSeeAnOpenedFile)
{
  mark("a plain reader");
  const OpenTrace trace;
  const std::ifstream stream(file_);
  EXPECT_FALSE(trace.opened().empty());
  mark("end");
}

INSTANTIATE_TEST_SUITE_P(Of, Hostile, testing::Bool(), [](const testing::TestParamInfo<bool>& info) {
  return std::string(info.param ? "WithoutValidation" : "Usually");
});
